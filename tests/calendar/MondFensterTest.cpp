/*
 * Tests for the sun and moon window (TMondform) and its helpers: turning place-list lines into
 * rows, reading coordinates, finding zodiac signs, and the window's fields, keys, messages and
 * layout. Before each test the fixture fixes the clock at 21.6.2021 10:30 and remembers Berlin, so
 * every expected value is computed for that moment. RecordBoxes and InShownWindow hook modal
 * requests: the first collects every message box text in said, the second runs a check while the
 * window is shown modally. The hooks must be set before the form is built or the window is opened.
 * TearDown clears them so none outlives its test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_Time_.h"
#include "calendar/tool_kalender_mond.h"
#include "calendar/tool_kalender_picker.h"
#include "controls/tool_edit_.h"
#include "listview/tool_view_.h"
#include "listview/tool_view_combo.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "resources/Resources_.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_start.h"
#include "services/tool_binarydata_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds a midnight date through EncodeDate; the short name keeps the case tables readable.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// As the window shows a time: to the nearest minute.
WideString Clock(TDateTime t) {
  // Adding 30 seconds (30/86400 of a day) before a format that drops the seconds rounds to the
  // nearest minute: 04:42:31 becomes 04:43:01, shown as 04:43.
  t += 30.0 / 86400;
  // t - floor(t) keeps only the time of day, so a full date-time and a bare span such as a day
  // length both format as a clock.
  return AnsiToWide(FormatDateTimeMode(11, t - std::floor(t)));
}

// Minutes of an "hh:mm" text.
int Minutes(const WideString& t) {
  // Only a five-character text counts, so "-" or an empty field gives -1; neither the digits nor
  // the colon are checked. Example: "16:50" gives (1*10+6)*60 + 5*10+0 = 1010.
  return t.size() == 5 ? ((t[0] - u'0') * 10 + (t[1] - u'0')) * 60 + (t[3] - u'0') * 10 + (t[4] - u'0') : -1;
}

// The text of a library box shown by a modal request.
AnsiString BoxText(TModalRequest& r) {
  // Library boxes carry their text in a component named lblText. If the request has no form, or
  // that component is missing or is no TControl, the request's own Text is used.
  auto* l = r.Form ? dynamic_cast<TControl*>(r.Form->FindComponent("lblText")) : nullptr;
  return l ? l->Caption() : r.Text;
}

// Fixture for tests that need the fixed clock, the remembered city, or recorded boxes.
class MondFensterTest : public ::testing::Test {
 protected:
  // Every box shown from now on answers OK and leaves its text in said.
  void RecordBoxes() {
    // The lambda captures this, so it may only run while the fixture lives; TearDown clears it.
    // Answering mrOk closes each box at once, so nothing blocks.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      said.push_back(BoxText(r));
      return mrOk;
    });
  }
  // Opens the window as the program does (for today, or for a date) and runs check while it
  // is shown.
  void InShownWindow(const std::function<void(TMondform*)>& check, TDateTime date = -1) {
    // ran is set only when the modal request was the window itself, so a box shown first, or no
    // window at all, fails the test.
    bool ran = false;
    // A pushed answer serves the next modal request. ShowMondFenster returns only after it has
    // run, so the captured locals are still alive when it runs.
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      auto* m = dynamic_cast<TMondform*>(r.Form);
      EXPECT_NE(m, nullptr);
      if (m) check(m);
      ran = m != nullptr;
      return mrOk;
    });
    // The default -1 means "no date": the window opens for today, as it does from the program's
    // menu.
    if (date < 0) ShowMondFenster();
    else ShowMondFenster(date);
    EXPECT_TRUE(ran);
  }
  // Box texts in the order shown; tests clear it between steps to check one action at a time.
  std::vector<AnsiString> said;

  // Runs once per suite. The form's icon and images come from these resources.
  static void SetUpTestSuite() {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.Images = ToolImages;
  }
  void SetUp() override {
    // These values decide many expected results: Berlin's row, day 172 of 365, a Monday, and 10:30
    // as the present time.
    ProgrammInfo.Homepage = "https://pelorin.example";
    ProgrammInfo.MoonCity = "Deutschland - Berlin";
    // 10.5/24 of a day is 10:30.
    SetFakeNow(D(2021, 6, 21) + 10.5 / 24);
  }
  void TearDown() override {
    // Resets every shared setting so no test sees another's clock, hooks or city. An empty
    // MoonCity is the case where the sample place is chosen.
    testhooks::ClearModalHooks();
    SetFakeNow(0);
    ProgrammInfo.MoonCity.clear();
  }
};

// A list line holds country, an empty field, name, longitude d/m/s and side, latitude d/m/s and
// side, zone and height. The cases show that surrounding spaces are dropped and minutes and
// seconds are padded to two digits. A non-number such as "x" or an empty field counts 0, and the
// zone keeps its sign and gains "h". A missing zone or height leaves its column empty, and a line
// with only a name still gives five columns.
TEST(MondCityLine, RowsFromListLines) {
  struct Case {
    const char* line;
    const char* row;
  } cases[] = {
      {"\"DE\",\"\",\"Aachen\",6,5,4,\"O\",50,46,34,\"N\",1,173",
       "DE - Aachen|6° 05' 04\" O|50° 46' 34\" N|+1h|173"},
      {"  \"US\",\"\",\"New York\",74,0,23,\"W\",40,42,51,\"N\",-5  ",
       "US - New York|74° 00' 23\" W|40° 42' 51\" N|-5h|"},
      {"\"ZA\",\"\",\"Johannesburg\",28,x,0,\"O\",26,15,,\"S\",+2", "ZA - Johannesburg|28° 00' 00\" O|26° 15' 00\" S|+2h|"},
      {"\"DE\",\"\",\"Berlin\",13,22,0,\"O\",52,30,0,\"N\",", "DE - Berlin|13° 22' 00\" O|52° 30' 00\" N||"},
      {"\"XX\",\"\",\"Nirgendwo\"", "XX - Nirgendwo||||"},
  };
  // Streaming the line names the failing case.
  for (const Case& c : cases) EXPECT_EQ(CityLineToRow(c.line), W(c.row)) << c.line;
}

// A coordinate is degrees + minutes/60 + seconds/3600, negative for O (east) and S. Example: 6°
// 05' 04" O is -(6 + 0.08333 + 0.00111) = -6.0844.
TEST(MondCityLine, CoordinatesParseWithTheirSide) {
  EXPECT_NEAR(ParseCoordinate(W("6° 05' 04\" O")), -(6 + 5 / 60.0 + 4 / 3600.0), 1e-12);
  EXPECT_NEAR(ParseCoordinate(W("6° 05' 04\" O")), -6.0844, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("50° 46' 34\" N")), 50.7761, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("74° 00' 23\" W")), 74.0064, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("33° 55' 00\" S")), -33.9167, 1e-4);
  // Missing fields and text that is no number count 0.
  EXPECT_EQ(ParseCoordinate(WideString()), 0.0);
  // "abc" and "x" count 0, leaving 30' = 0.5.
  EXPECT_NEAR(ParseCoordinate(W("abc° 30' x\" N")), 0.5, 1e-12);
}

// Each sign is checked on both sides of its border; day 0 and month 13 give the fallback text
// passed as the third argument.
TEST(MondZodiac, SignsAtTheirBorders) {
  struct Case {
    int day, month;
    const char* sign;
  } cases[] = {{20, 1, "Steinbock"}, {21, 1, "Wassermann"}, {22, 12, "Steinbock"}, {21, 12, "Schütze"},
               {23, 11, "Schütze"},  {22, 11, "Skorpion"},  {23, 7, "Löwe"},       {1, 1, "Steinbock"},
               {19, 2, "Wassermann"}, {20, 2, "Fische"},    {0, 5, "?"},           {5, 13, "?"}};
  // The date is streamed as day.month for the failure message.
  for (const Case& c : cases) EXPECT_EQ(ZodiacSign(c.day, c.month, u"?"), W(c.sign)) << c.day << "." << c.month;
  EXPECT_EQ(ZodiacSignOfDate(u"?", 999), u"?");
  // The time part (0.9 of a day) does not move the date: 21 January is still Wassermann.
  EXPECT_EQ(ZodiacSignOfDate(u"?", D(2021, 1, 21) + 0.9), u"Wassermann");
}

// Builds the form directly, without showing it; the constructor already fills every field for the
// remembered city and the fixed clock.
TEST_F(MondFensterTest, BerlinShowsTheDataOfTheDay) {
  TMondform form(nullptr);
  EXPECT_EQ(form.GetText(), "Mond- und Sonnendaten  -  https://pelorin.example");
  EXPECT_EQ(form.datum->Image(), bi_none);
  EXPECT_EQ(form.ClientWidth(), 457);
  EXPECT_EQ(form.ClientHeight(), 486);
  EXPECT_FALSE(form.Icon()->Empty());
  // The list is carried packed and read up to the empty line.
  EXPECT_TRUE(form.citydat->Compressed());
  EXPECT_LT(form.citydat->DataSize(), form.citydat->DataSizeUnKomprimiert());
  const std::string list = kMondCityList;
  // find returns the start of the blank-line pair, and +2 keeps the line break ending the last
  // place, so each place counts one '\n'. Example: "a\r\nb\r\n\r\n" gives find = 4 and range
  // [0,6), which counts 2 places.
  const size_t places = static_cast<size_t>(std::count(list.begin(), list.begin() + list.find("\r\n\r\n") + 2, '\n'));
  EXPECT_GT(places, 1150u);
  EXPECT_EQ(static_cast<size_t>(form.city->GetItemCount()), places);
  EXPECT_TRUE(form.city->ReadOnly());

  EXPECT_EQ(form.city->Text(), u"Deutschland - Berlin");
  EXPECT_EQ(form.laengetxt->Text(), W("13° 24' 38\" O"));
  EXPECT_EQ(form.breitetxt->Text(), W("52° 31' 28\" N"));

  // A separate calculation with Berlin's row values, east stored negative as ParseCoordinate does.
  // Each time field must equal its result rounded to the minute.
  tSonnenMond sm;
  sm.Laenge = -(13 + 24 / 60.0L + 38 / 3600.0L);
  sm.Breite = 52 + 31 / 60.0L + 28 / 3600.0L;
  sm.Calculate(Now());
  EXPECT_EQ(form.sonnenauf->Text(), Clock(sm.SonneAuf));
  EXPECT_EQ(form.sonnenunter->Text(), Clock(sm.SonneUnter));
  EXPECT_EQ(form.sonnenmax->Text(), Clock(sm.SonneMax));
  EXPECT_EQ(form.tageslaenge->Text(), Clock(sm.Tageslaenge));
  EXPECT_EQ(form.mondauf->Text(), Clock(sm.MondAuf));
  EXPECT_EQ(form.mondunter->Text(), Clock(sm.MondUnter));
  EXPECT_EQ(form.mondmax->Text(), Clock(sm.MondMax));
  EXPECT_EQ(form.mondphase->Text(), AnsiToWide(sm.GetMondphaseText()));
  EXPECT_EQ(form.sonnenauf->Text(), u"04:43");  // summer solstice in Berlin
  EXPECT_EQ(form.sonnenunter->Text(), u"21:33");
  EXPECT_EQ(form.tageslaenge->Text(), u"16:50");
  EXPECT_EQ(form.Uhrzeit->Text(), u"10:30");
  EXPECT_EQ(form.restzeit->Text(), u"13:30");
  EXPECT_EQ(form.wochentag->Text(), u"Montag");
  // 31+28+31+30+31+21 = 172.
  EXPECT_EQ(form.xteTag->val(), 172);
  EXPECT_EQ(form.tageimjahr->val(), 365);
  // 365 - 172 = 193 days left.
  EXPECT_EQ(form.jahresende->val(), 193);
  EXPECT_EQ(form.jahreszeit->Text(), u"Sommer");  // the solstice was at 05:32 this day
  EXPECT_EQ(form.sterntxt->Text(), u"Zwilling");  // Krebs from 22 June
  EXPECT_TRUE(form.bisheute->Text().empty());  // no date chosen

  // A date in the field: that day at the present time of day.
  form.datum->SetDateTime(D(2021, 12, 25));
  // Days from 21.6 to 25.12: 9+31+31+30+31+30+25 = 187.
  EXPECT_EQ(form.bisheute->val(), 187);
  EXPECT_EQ(form.sterntxt->Text(), u"Steinbock");
  EXPECT_EQ(form.jahreszeit->Text(), u"Winter");
  sm.Calculate(D(2021, 12, 25) + 10.5 / 24);
  EXPECT_EQ(form.sonnenauf->Text(), Clock(sm.SonneAuf));
  EXPECT_EQ(form.mondauf->Text(), Clock(sm.MondAuf));
  // Days before today count as a positive number too.
  form.datum->SetDateTime(D(2021, 6, 1));
  // |1.6 - 21.6| = 20.
  EXPECT_EQ(form.bisheute->val(), 20);
}

TEST_F(MondFensterTest, ThePlacesCarryGermanNamesAndTheirZone) {
  TMondform form(nullptr);
  struct Case {
    const char* row;
  } cases[] = {
      {"Deutschland - Aachen|6° 05' 00\" O|50° 46' 36\" N|+1h|"},
      {"Deutschland - Köln|6° 57' 00\" O|50° 56' 00\" N|+1h|"},
      {"Österreich - Wien|16° 22' 19\" O|48° 12' 31\" N|+1h|"},
      {"Deutschland - München|11° 34' 32\" O|48° 08' 15\" N|+1h|"},
      {"Vereinigte Staaten - New York City|74° 00' 21\" W|40° 42' 51\" N|-5h|"},
      {"Australien - Sydney|151° 12' 26\" O|33° 52' 04\" S|+10h|"},
      {"Indien - Mumbai|72° 52' 57\" O|19° 04' 22\" N|+5.5h|"},
      {"Norwegen - Tromsø|18° 57' 18\" O|69° 38' 56\" N|+1h|"},
      {"Niederlande - Amsterdam|4° 53' 23\" O|52° 22' 27\" N|+1h|"},
  };
  for (const Case& c : cases) {
    const WideString want = W(c.row);
    bool found = false;
    // Exact match on the full row text, including coordinates and zone.
    for (int i = 0; i < form.city->GetItemCount() && !found; ++i) found = form.city->GetItemText(i) == want;
    EXPECT_TRUE(found) << c.row;
  }
  // Germany, Luxembourg and the polar places are there, every row with its GMT difference.
  int german = 0;
  for (int i = 0; i < form.city->GetItemCount(); ++i) {
    const WideString d = form.city->GetItemDisplay(i);
    // rfind with position 0 is a starts-with test.
    german += d.rfind(u"Deutschland - ", 0) == 0;
    // Every row has its five columns: no comma inside a name shifts the fields.
    const WideString row = form.city->GetItemText(i);
    std::vector<WideString> cols;
    size_t start = 0;
    // Splits the row on '|'; the last column is pushed after the loop.
    for (size_t p; (p = row.find(u'|', start)) != WideString::npos; start = p + 1) cols.push_back(row.substr(start, p - start));
    cols.push_back(row.substr(start));
    ASSERT_EQ(cols.size(), 5u) << WideToAnsi(row);
    const double lon = ParseCoordinate(cols[1]), lat = ParseCoordinate(cols[2]);
    EXPECT_TRUE(cols[1].ends_with(u" O") || cols[1].ends_with(u" W")) << WideToAnsi(row);
    EXPECT_TRUE(cols[2].ends_with(u" N") || cols[2].ends_with(u" S")) << WideToAnsi(row);
    // A longitude of 0 would mean an unparsed field, so the test rejects it.
    EXPECT_TRUE(lon != 0 && std::fabs(lon) <= 180 && std::fabs(lat) <= 90) << WideToAnsi(row);
    EXPECT_TRUE(cols[3].ends_with(u"h") && cols[3].size() >= 2) << WideToAnsi(row);
  }
  EXPECT_GT(german, 150);
  for (const char* place : {"Luxemburg - Luxemburg", "Svalbard und Jan Mayen - Longyearbyen",
                            "Russische Föderation - Murmansk", "Vereinigte Staaten - Fairbanks"}) {
    form.city->SetText(W(place));
    // Setting a display name selects the matching item; -1 would mean the place is missing.
    EXPECT_GE(form.city->ItemIndex(), 0) << place;
  }
}

TEST_F(MondFensterTest, CityChoiceIsRemembered) {
  {
    TMondform form(nullptr);
    // Down opens the list on the chosen row; one row down and Enter take the next place.
    const int berlin = form.city->ItemIndex();
    testhooks::SendKey(form.city, VK_DOWN);
    ASSERT_TRUE(form.city->DroppedDown());
    testhooks::SendKey(form.city->List(), VK_DOWN);
    testhooks::SendKey(form.city->List(), VK_RETURN);
    EXPECT_FALSE(form.city->DroppedDown());
    EXPECT_EQ(form.city->ItemIndex(), berlin + 1);
    // The choice is written back to MoonCity at once, not when the window closes.
    EXPECT_EQ(AnsiToWide(ProgrammInfo.MoonCity), form.city->Text());
    EXPECT_NE(form.laengetxt->Text(), W("13° 24' 38\" O"));

    form.city->SetText(u"Vereinigte Staaten - New York City");
    EXPECT_EQ(ProgrammInfo.MoonCity, "Vereinigte Staaten - New York City");
    EXPECT_EQ(form.laengetxt->Text(), W("74° 00' 21\" W"));
    EXPECT_NE(form.sonnenauf->Text(), u"04:43");
  }
  // A new form reads MoonCity, so the choice made above survives.
  TMondform again(nullptr);
  EXPECT_EQ(again.city->Text(), u"Vereinigte Staaten - New York City");
}

TEST_F(MondFensterTest, WithoutARememberedCityTheSamplePlaceIsChosenByName) {
  // An empty name, an unknown name, and a list-line name that is not a display name ("DE -
  // Berlin") all fall back to Aachen, which is then written back.
  for (const char* remembered : {"", "Atlantis - Poseidonis", "DE - Berlin"}) {
    ProgrammInfo.MoonCity = remembered;
    TMondform form(nullptr);
    EXPECT_EQ(form.city->Text(), u"Deutschland - Aachen") << remembered;
    EXPECT_EQ(ProgrammInfo.MoonCity, "Deutschland - Aachen");
    EXPECT_EQ(form.laengetxt->Text(), W("6° 05' 00\" O"));
    EXPECT_EQ(form.sonnenauf->Text(), u"05:22");  // 21.6.2021, as published for Aachen
  }
}

TEST_F(MondFensterTest, DayLengthAcrossMidnightUT) {
  // Sydney's and New York's daylight spans 0 h UT: 14:08 and 15:06 (PyEphem).
  struct Case {
    const char* place;
    TDateTime day;
    double minutes;
  } cases[] = {
      {"Australien - Sydney", D(2021, 1, 15), 14 * 60 + 8.6},
      {"Vereinigte Staaten - New York City", D(2021, 6, 21), 15 * 60 + 6.3},
  };
  TMondform form(nullptr);
  // The same form serves both cases, so changing both city and date must recompute; the tolerance
  // is one minute.
  for (const Case& c : cases) {
    form.city->SetText(W(c.place));
    form.datum->SetDateTime(c.day);
    EXPECT_NEAR(Minutes(form.tageslaenge->Text()), c.minutes, 1) << c.place;
  }
}

TEST_F(MondFensterTest, PolarDayAndNightSayItInTheFields) {
  // Any box is answered, so none can block; the log then has to stay empty.
  testhooks::SetModalHandler(testhooks::AnswerWith(mrOk));
  testhooks::ClearModalLog();
  TMondform form(nullptr);
  form.city->SetText(W("Norwegen - Tromsø"));  // 21.6.2021: midnight sun
  EXPECT_EQ(form.sonnenauf->Text(), u"-");
  EXPECT_EQ(form.sonnenunter->Text(), u"-");
  EXPECT_NEAR(Minutes(form.sonnenmax->Text()), 12 * 60 + 46, 1);  // 10:46 UT (PyEphem)
  // With no sunrise or sunset the day length is the whole day.
  EXPECT_EQ(form.tageslaenge->Text(), u"24:00");
  EXPECT_EQ(form.xteTag->val(), 172);
  // Polar night, and days without moonrise or moonset: the Moon's age stays (10.10.2020).
  form.datum->SetDateTime(D(2021, 12, 21));
  EXPECT_EQ(form.tageslaenge->Text(), u"00:00");
  EXPECT_NE(form.sonnenmax->Text(), u"-");
  form.datum->SetDateTime(D(2020, 10, 10));
  EXPECT_EQ(form.mondauf->Text(), u"-");
  EXPECT_EQ(form.mondunter->Text(), u"-");
  EXPECT_GT(form.mondalter->valr(), 20.0);
  EXPECT_NE(form.mondphase->Text(), u"-");
  // Five more date changes, to check that none of them raises a box.
  for (int d = 1; d <= 5; ++d) form.datum->SetDateTime(D(2021, 6, 20 + d));
  EXPECT_TRUE(testhooks::ModalLog().empty()) << "no box per date change";
}

TEST_F(MondFensterTest, SeasonAtTheEquinoxInLocalTime) {
  // 20.3.2024: equinox 04:06 CET.
  for (const auto& [hour, minute, season] : {std::tuple{3, 30, "Winter"}, {4, 10, "Frühling"}}) {
    SetFakeNow(D(2024, 3, 20) + (hour + minute / 60.0) / 24);
    // A new form per case, since the season is read when the form is built under the new clock.
    TMondform form(nullptr);
    EXPECT_EQ(form.jahreszeit->Text(), W(season)) << hour << ":" << minute;
  }
}

TEST_F(MondFensterTest, DatesOutsideTheRangeAreSaid) {
  RecordBoxes();
  TMondform form(nullptr);
  // A date inside the range raises no box.
  form.datum->SetDateTime(D(2021, 1, 2));
  EXPECT_TRUE(said.empty());
  form.datum->SetText(u"01.01.1850");
  ASSERT_EQ(said.size(), 1u);
  // The message says the date is outside the range and names its first valid day.
  EXPECT_NE(said[0].find(A("außerhalb")), AnsiString::npos) << said[0];
  EXPECT_NE(said[0].find("02.01.1900"), AnsiString::npos) << said[0];
  // Today's data, and the message says so.
  EXPECT_EQ(form.sonnenauf->Text(), u"04:43");
  EXPECT_EQ(form.wochentag->Text(), u"Montag");
}

TEST_F(MondFensterTest, DateTypedKeyByKeyOrPastedShowsItsDataWithoutABox) {
  RecordBoxes();
  tSonnenMond sm;
  sm.Laenge = -(13 + 24 / 60.0L + 38 / 3600.0L);
  sm.Breite = 52 + 31 / 60.0L + 28 / 3600.0L;
  // Expected times for 15.7.2000 at the present time of day, 10:30.
  sm.Calculate(D(2000, 7, 15) + 10.5 / 24);
  InShownWindow([&](TMondform* m) {
    testhooks::Click(m->datum, 5, 5);
    EXPECT_TRUE(m->datum->Focused());
    struct Way {
      const char* name;
      std::function<void()> enter;
    } ways[] = {
        {"typed digits", [&] { testhooks::HostType(m, u"15072000"); }},
        {"typed with dots", [&] { testhooks::HostType(m, u"15.07.2000"); }},
        {"Ctrl+V", [&] {
           Clipboard()->SetAsWideText(u"15.07.2000");
           testhooks::HostKey(m, 'V', ssCtrl);
         }},
        {"Shift+Insert", [&] {
           Clipboard()->SetAsWideText(u"15.07.2000");
           testhooks::HostKey(m, VK_INSERT, ssShift);
         }},
    };
    for (const Way& w : ways) {
      // Ctrl+A and Delete empty the field before each way, so every way starts from the same
      // state.
      testhooks::HostKey(m, 'A', ssCtrl);
      testhooks::HostKey(m, VK_DELETE);
      w.enter();
      EXPECT_TRUE(said.empty()) << w.name << ": " << (said.empty() ? "" : said[0]);
      said.clear();
      EXPECT_EQ(m->datum->Text(), u"15.07.2000") << w.name;
      EXPECT_EQ(m->wochentag->Text(), u"Samstag") << w.name;
      // 21 years from 15.7.2000 to 15.7.2021 with 5 leap days is 7670 days, minus the 24 days from
      // 21.6 to 15.7, giving 7646.
      EXPECT_EQ(m->bisheute->val(), 7646) << w.name;
      EXPECT_EQ(m->sonnenauf->Text(), Clock(sm.SonneAuf)) << w.name;
      EXPECT_EQ(m->mondauf->Text(), Clock(sm.MondAuf)) << w.name;
    }
    // A partial date is no date yet: while it is typed the last whole date's data stay; left,
    // the data are today's. No box, also when the city changes.
    testhooks::HostKey(m, 'A', ssCtrl);
    // One digit leaves the rest of the mask as placeholders.
    testhooks::HostType(m, u"0");
    EXPECT_EQ(m->datum->Text(), u"0_.__.____");
    testhooks::HostType(m, u"3");
    EXPECT_EQ(m->datum->Text(), u"03.__.____") << "the second digit goes on, it does not replace";
    EXPECT_EQ(m->wochentag->Text(), u"Samstag");
    EXPECT_EQ(m->bisheute->val(), 7646);
    m->city->SetFocus();
    EXPECT_EQ(m->wochentag->Text(), u"Montag");
    // With a partial date left, the weekday is today's and bisheute is expected to be -1.
    EXPECT_EQ(m->bisheute->val(), -1);
    testhooks::SendKey(m->city, VK_DOWN);
    testhooks::SendKey(m->city->List(), VK_DOWN);
    testhooks::SendKey(m->city->List(), VK_RETURN);
    EXPECT_NE(m->city->Text(), u"Deutschland - Berlin");
    EXPECT_TRUE(said.empty()) << (said.empty() ? "" : said[0]);
  });
}

// Keys typed over the date the window opens with: the mask overwrites one digit at a time, so
// a key may leave a date the window does not compute. No box while typing; the data follow the
// last whole date and are the typed day's after the last key.
TEST_F(MondFensterTest, DateTypedOverTheShownDateSaysNothingWhileTyping) {
  RecordBoxes();
  struct Step {
    // Number of Right keys after Home; it sets the mask position the keys overwrite.
    int rights;  // after Home
    const char16_t* keys;
  };
  struct Case {
    TDateTime opens;
    std::vector<Step> steps;
    const char16_t* want;
    const char16_t* weekday;
  };
  const Case cases[] = {
      {D(2024, 7, 29), {{6, u"1985"}}, u"29.07.1985", u"Montag"},
      {D(2024, 6, 14), {{0, u"31121999"}}, u"31.12.1999", u"Freitag"},
      {D(2024, 12, 31), {{3, u"06"}, {0, u"30"}}, u"30.06.2024", u"Sonntag"},
      {D(2012, 12, 12), {{6, u"1901"}}, u"12.12.1901", u"Donnerstag"},
  };
  const TDateTime today = D(2021, 6, 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.want));
    said.clear();
    InShownWindow([&](TMondform* m) {
      ASSERT_TRUE(m->datum->Focused());
      TDateTime last = c.opens;
      for (const Step& step : c.steps) {
        testhooks::HostKey(m, VK_HOME);
        for (int i = 0; i < step.rights; ++i) testhooks::HostKey(m, VK_RIGHT);
        for (const char16_t* k = step.keys; *k; ++k) {
          testhooks::HostType(m, WideString(1, *k));
          const WideString shown = m->datum->Text();
          SCOPED_TRACE(WideToAnsi(shown));
          EXPECT_TRUE(said.empty()) << (said.empty() ? "" : said[0]);
          // The day the field names, when it is one the window computes.
          auto digits = [&shown](size_t at, size_t n) {
            int v = 0;
            // A non-digit adds a large negative amount, so TryEncodeDate rejects that field.
            for (size_t i = at; i < at + n; ++i) v = shown[i] >= u'0' && shown[i] <= u'9' ? v * 10 + (shown[i] - u'0') : -1000000;
            return v;
          };
          TDateTime day = 0;
          // Only a complete date inside 2.1.1900 to 31.12.2999 replaces last. Example: 31.12.2024
          // with "06" typed at position 3 passes through 31.02 and 31.06, both invalid. The data
          // stay at 31.12.2024 until "30" at position 0 gives 30.06.2024.
          if (shown.size() == 10 && TryEncodeDate(digits(6, 4), digits(3, 2), digits(0, 2), day) &&
              day >= D(1900, 1, 2) && day <= D(2999, 12, 31))
            last = day;
          int ly, lm, ld;
          DecodeDate(last, ly, lm, ld);
          // The day of the year, counting 1 January as day 1.
          EXPECT_EQ(m->xteTag->val(), static_cast<int64_t>(last - D(ly, 1, 1)) + 1);
          // Distance to today in whole days, direction ignored.
          EXPECT_EQ(m->bisheute->val(), static_cast<int64_t>(std::fabs(last - today)));
        }
      }
      EXPECT_EQ(m->datum->Text(), WideString(c.want));
      EXPECT_EQ(m->wochentag->Text(), WideString(c.weekday));
      // Left with a whole date, nothing is said either.
      testhooks::HostKey(m, VK_TAB);
      EXPECT_FALSE(m->datum->Focused());
      EXPECT_TRUE(said.empty()) << (said.empty() ? "" : said[0]);
    }, c.opens);
  }
}

// A typed date the window cannot compute is said when the field is left or Enter confirms it,
// once, in its own words; the data then are today's.
TEST_F(MondFensterTest, ImpossibleAndOutOfRangeDatesAreSaidOnceInTheirOwnWords) {
  RecordBoxes();
  InShownWindow([&](TMondform* m) {
    ASSERT_TRUE(m->datum->Focused());
    // 31 April does not exist, but no box shows while typing.
    testhooks::HostType(m, u"31.04.2021");
    EXPECT_TRUE(said.empty());
    testhooks::HostKey(m, VK_TAB);
    ASSERT_EQ(said.size(), 1u);
    // The message names the date as impossible, not as out of range.
    EXPECT_NE(said[0].find(A("\"31.04.2021\" gibt es nicht")), AnsiString::npos) << said[0];
    EXPECT_EQ(said[0].find(A("außerhalb")), AnsiString::npos) << said[0];
    EXPECT_EQ(m->wochentag->Text(), u"Montag");  // today's data
    said.clear();
    // Shift+Tab returns to the date field so the next text can be typed.
    testhooks::HostKey(m, VK_TAB, ssShift);
    ASSERT_TRUE(m->datum->Focused());
    testhooks::HostKey(m, 'A', ssCtrl);
    testhooks::HostType(m, u"01.01.1900");
    EXPECT_TRUE(said.empty());
    // Enter says it and leaves the window open; a second Enter closes it.
    testhooks::HostKey(m, VK_RETURN);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(A("\"01.01.1900\" liegt außerhalb")), AnsiString::npos) << said[0];
    // The first Enter only reports the date; the window stays open.
    EXPECT_EQ(m->ModalResult(), mrNone);
    EXPECT_TRUE(m->datum->Focused());
    // Another city for the same date says nothing new.
    m->city->SetFocus();
    testhooks::SendKey(m->city, VK_DOWN);
    testhooks::SendKey(m->city->List(), VK_DOWN);
    testhooks::SendKey(m->city->List(), VK_RETURN);
    EXPECT_NE(m->city->Text(), u"Deutschland - Berlin");
    // The same bad date is not reported again after the city changes.
    EXPECT_EQ(said.size(), 1u);
    m->datum->SetFocus();
    // The second Enter on the already reported date closes the window without a new box.
    testhooks::HostKey(m, VK_RETURN);
    EXPECT_EQ(m->ModalResult(), mrOk);
    EXPECT_EQ(said.size(), 1u);
  });
}

TEST_F(MondFensterTest, TheLastDateOfTheMessageIsOneTheFieldHolds) {
  RecordBoxes();
  TMondform form(nullptr);
  form.datum->SetText(u"01.01.1850");
  ASSERT_EQ(said.size(), 1u);
  // The message gives the range as "first bis last"; each date is 10 characters, dd.mm.yyyy.
  const size_t p = said[0].find(" bis ");
  ASSERT_NE(p, AnsiString::npos) << said[0];
  const WideString first = AnsiToWide(said[0].substr(p - 10, 10)), last = AnsiToWide(said[0].substr(p + 5, 10));
  for (const WideString& d : {first, last}) {
    said.clear();
    // Both range ends must be accepted without a box and give a distance of zero or more.
    form.datum->SetText(d);
    EXPECT_EQ(form.datum->Text(), d);
    EXPECT_TRUE(said.empty()) << WideToAnsi(d) << ": " << (said.empty() ? "" : said[0]);
    EXPECT_GE(form.bisheute->val(), 0) << WideToAnsi(d);
  }
  // The last date applied is 31.12.2999.
  EXPECT_EQ(form.wochentag->Text(), u"Dienstag");  // 31.12.2999
}

// The calendar's button opens the window for the calendar's date; a date the window does not
// compute is said once the window is up, and today's data show.
TEST_F(MondFensterTest, CalendarButtonOpensTheWindowForItsDate) {
  InstallDatePicker();
  // Hooks the date picker and the window into the calendar, so its moon button opens the window.
  InstallMondFenster();
  TForm host(nullptr, 0);
  auto* k = new tKalender(&host);
  k->SetParent(&host);
  struct Case {
    TDateTime date;
    const char16_t* field;
    const char* said;  // nullptr: nothing
  };
  const Case cases[] = {
      {D(2021, 8, 10), u"10.08.2021", nullptr},
      {D(1800, 1, 1), u"", "\"01.01.1800\""},
      {D(1899, 12, 30), u"", "\"30.12.1899\""},
      {D(1900, 1, 1), u"", "\"01.01.1900\""},
      {D(3000, 1, 1), u"", "\"01.01.3000\""},
      {D(9999, 12, 31), u"", "\"31.12.9999\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.field) + " " + (c.said ? c.said : ""));
    WideString shown, weekday;
    bool windowUp = false, boxOverWindow = false;
    said.clear();
    // One handler tells the window from boxes. For each box it notes whether a TMondform is
    // visible, which shows that the box appeared over the window, not before it.
    testhooks::SetModalHandler([&](TModalRequest& r) {
      if (auto* m = dynamic_cast<TMondform*>(r.Form)) {
        windowUp = true;
        shown = m->datum->Text();
        weekday = m->wochentag->Text();
      } else {
        said.push_back(BoxText(r));
        for (int i = 0; i < Screen()->FormCount(); ++i)
          if (dynamic_cast<TMondform*>(Screen()->Forms(i)) && Screen()->Forms(i)->Visible()) boxOverWindow = true;
      }
      return mrOk;
    });
    k->SetDatum(c.date);
    ASSERT_EQ(k->Datum(), c.date);
    // The button is clicked directly; the window runs modally inside this call.
    k->BtnMond()->Click(k->BtnMond());
    EXPECT_TRUE(windowUp);
    // A date outside the range leaves the field empty.
    EXPECT_EQ(shown, WideString(c.field));
    if (!c.said) {
      EXPECT_TRUE(said.empty()) << (said.empty() ? "" : said[0]);
      continue;
    }
    EXPECT_EQ(weekday, u"Montag");  // today's data
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(AnsiString(c.said) + A(" liegt außerhalb")), AnsiString::npos) << said[0];
    EXPECT_NE(said[0].find("02.01.1900 bis 31.12.2999"), AnsiString::npos) << said[0];
    EXPECT_TRUE(boxOverWindow);
  }
  // Clears MondFensterProc so the calendar hook does not carry over into later tests.
  MondFensterProc = nullptr;
}

TEST_F(MondFensterTest, FieldsHoldTheirLongestTexts) {
  TMondform form(nullptr);
  // Styles and shows the form as the program does, so fonts and sizes are the final ones.
  ApplyFormStyle(&form);
  form.FormShow(&form);
  form.datum->SetDateTime(D(2021, 6, 21));
  for (size_t i = 0; i < form.Samples.size(); ++i) {
    TEdit2* e = form.Samples[i].Field;
    TRect inner;
    e->GetTextRect(inner);
    TCanvas* c = e->Canvas();
    c->SetFont(*e->Font());
    for (const WideString& t : {form.Samples[i].Text, e->Text()})
      EXPECT_LE(CanvasTextWidthW(c, t), inner.Right - inner.Left - 2) << e->Name() << " " << WideToAnsi(t);
    // Inside its box, right caption included.
    EXPECT_LE(e->Left() + e->Width(), e->Parent()->ClientWidth() - 4) << e->Name();
  }
  EXPECT_TRUE(testhooks::RenderToPNG(&form, testsupport::ScreenshotDir() + "/mondfenster_berlin.png"));
  // The list: every column as wide as its texts, header included.
  testhooks::SendKey(form.city, VK_DOWN);
  ASSERT_TRUE(form.city->DroppedDown());
  TmyColumns* cols = form.city->Columns();
  ASSERT_EQ(cols->Count(), 5);
  EXPECT_EQ(cols->GetColumn(4)->Caption(), W("Höhe über NN"));
  TCanvas* lc = form.city->List()->Canvas();
  lc->SetFont(*form.city->List()->Font());
  for (int k = 0; k < cols->Count(); ++k) {
    // Each column must be at least as wide as its header text in the list's font.
    EXPECT_GE(cols->GetColumn(k)->Width, CanvasTextWidthW(lc, cols->GetColumn(k)->Caption())) << k;
  }

  EXPECT_TRUE(testhooks::RenderToPNG(form.city->DropDownForm(), testsupport::ScreenshotDir() + "/mondfenster_orte.png"));
  // Closes the list opened above.
  form.city->CloseUp(true);
}

}  // namespace
