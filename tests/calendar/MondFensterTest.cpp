#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_Time_.h"
#include "calendar/tool_kalender_mond.h"
#include "calendar/tool_kalender_picker.h"
#include "controls/tool_edit_.h"
#include "listview/tool_view_.h"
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

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

std::string ShotDir() {
  std::string dir = testsupport::BuildDir() + "/screenshots";
  std::filesystem::create_directories(dir);
  return dir;
}

WideString Cell(tmylistitem* row, int i) {
  const tmyListZelle* c = row ? row->Cells()->Items(i) : nullptr;
  return c ? c->Text() : WideString();
}

WideString Clock(TDateTime t) { return AnsiToWide(FormatDateTimeMode(11, t - std::floor(t))); }

class MondFensterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.Images = ToolImages;
  }
  void SetUp() override {
    ProgrammInfo.Homepage = "https://pelorin.example";
    ProgrammInfo.MoonCity = "DE - Berlin";
    SetFakeNow(D(2021, 6, 21) + 10.5 / 24);
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    SetFakeNow(0);
    ProgrammInfo.MoonCity.clear();
  }
};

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
  for (const Case& c : cases) EXPECT_EQ(CityLineToRow(c.line), W(c.row)) << c.line;
}

TEST(MondCityLine, CoordinatesParseWithTheirSide) {
  EXPECT_NEAR(ParseCoordinate(W("6° 05' 04\" O")), -(6 + 5 / 60.0 + 4 / 3600.0), 1e-12);
  EXPECT_NEAR(ParseCoordinate(W("6° 05' 04\" O")), -6.0844, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("50° 46' 34\" N")), 50.7761, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("74° 00' 23\" W")), 74.0064, 1e-4);
  EXPECT_NEAR(ParseCoordinate(W("33° 55' 00\" S")), -33.9167, 1e-4);
  // Missing fields and text that is no number count 0.
  EXPECT_EQ(ParseCoordinate(WideString()), 0.0);
  EXPECT_NEAR(ParseCoordinate(W("abc° 30' x\" N")), 0.5, 1e-12);
}

TEST(MondZodiac, SignsAtTheirBorders) {
  struct Case {
    int day, month;
    const char* sign;
  } cases[] = {{20, 1, "Steinbock"}, {21, 1, "Wassermann"}, {22, 12, "Steinbock"}, {21, 12, "Schütze"},
               {23, 11, "Schütze"},  {22, 11, "Skorpion"},  {23, 7, "Löwe"},       {1, 1, "Steinbock"},
               {19, 2, "Wassermann"}, {20, 2, "Fische"},    {0, 5, "?"},           {5, 13, "?"}};
  for (const Case& c : cases) EXPECT_EQ(ZodiacSign(c.day, c.month, u"?"), W(c.sign)) << c.day << "." << c.month;
  EXPECT_EQ(ZodiacSignOfDate(u"?", 999), u"?");
  EXPECT_EQ(ZodiacSignOfDate(u"?", D(2021, 1, 21) + 0.9), u"Wassermann");
}

TEST_F(MondFensterTest, BerlinShowsTheDataOfTheDay) {
  TMondform form(nullptr);
  EXPECT_EQ(form.GetText(), "Mond- und Sonnendaten  -  https://pelorin.example");
  EXPECT_EQ(form.datum->Image(), bi_none);
  // The list is carried packed and read up to the empty line.
  EXPECT_TRUE(form.citydat->Compressed());
  EXPECT_LT(form.citydat->DataSize(), form.citydat->DataSizeUnKomprimiert());
  EXPECT_EQ(form.city->GetCount(), 312);

  EXPECT_EQ(Cell(form.city->GetSelected(), 0), u"DE - Berlin");
  EXPECT_EQ(form.laengetxt->Text(), W("13° 22' 00\" O"));
  EXPECT_EQ(form.breitetxt->Text(), W("52° 30' 00\" N"));

  tSonnenMond sm;
  sm.Laenge = -(13 + 22 / 60.0L);
  sm.Breite = 52.5L;
  sm.Calculate(Now());
  EXPECT_EQ(form.sonnenauf->Text(), Clock(sm.SonneAuf));
  EXPECT_EQ(form.sonnenunter->Text(), Clock(sm.SonneUnter));
  EXPECT_EQ(form.sonnenmax->Text(), Clock(sm.SonneMax));
  EXPECT_EQ(form.tageslaenge->Text(), Clock(sm.SonneUnter - sm.SonneAuf));
  EXPECT_EQ(form.mondauf->Text(), Clock(sm.MondAuf));
  EXPECT_EQ(form.mondunter->Text(), Clock(sm.MondUnter));
  EXPECT_EQ(form.mondmax->Text(), Clock(sm.MondMax));
  EXPECT_EQ(form.mondphase->Text(), AnsiToWide(sm.GetMondphaseText()));
  EXPECT_EQ(form.sonnenauf->Text(), u"04:43");  // summer solstice in Berlin
  EXPECT_EQ(form.sonnenunter->Text(), u"21:33");
  EXPECT_EQ(form.Uhrzeit->Text(), u"10:30");
  EXPECT_EQ(form.restzeit->Text(), u"13:30");
  EXPECT_EQ(form.wochentag->Text(), u"Montag");
  EXPECT_EQ(form.xteTag->val(), 172);
  EXPECT_EQ(form.tageimjahr->val(), 365);
  EXPECT_EQ(form.jahresende->val(), 193);
  EXPECT_EQ(form.jahreszeit->Text(), u"Sommer");  // the solstice was at 05:32 this day
  EXPECT_EQ(form.sterntxt->Text(), u"Zwilling");  // Krebs from 22 June
  EXPECT_TRUE(form.bisheute->Text().empty());  // no date chosen

  // A date in the field: that day at the present time of day.
  form.datum->SetDateTime(D(2021, 12, 25));
  EXPECT_EQ(form.bisheute->val(), 187);
  EXPECT_EQ(form.sterntxt->Text(), u"Steinbock");
  EXPECT_EQ(form.jahreszeit->Text(), u"Winter");
  sm.Calculate(D(2021, 12, 25) + 10.5 / 24);
  EXPECT_EQ(form.sonnenauf->Text(), Clock(sm.SonneAuf));
  EXPECT_EQ(form.mondauf->Text(), Clock(sm.MondAuf));
  // Days before today count as a positive number too.
  form.datum->SetDateTime(D(2021, 6, 1));
  EXPECT_EQ(form.bisheute->val(), 20);
}

TEST_F(MondFensterTest, CityChoiceIsRemembered) {
  {
    TMondform form(nullptr);
    tmylistitem* other = form.city->FindCaption(u"US - New York", 0);
    ASSERT_NE(other, nullptr);
    form.city->SetSelected(other);
    EXPECT_EQ(ProgrammInfo.MoonCity, "US - New York");
    EXPECT_EQ(form.laengetxt->Text(), W("74° 00' 23\" W"));
    EXPECT_NE(form.sonnenauf->Text(), u"04:43");
  }
  TMondform again(nullptr);
  EXPECT_EQ(Cell(again.city->GetSelected(), 0), u"US - New York");
}

TEST_F(MondFensterTest, WithoutARememberedCityRow178IsChosen) {
  for (const char* remembered : {"", "Atlantis - Poseidonis"}) {
    ProgrammInfo.MoonCity = remembered;
    TMondform form(nullptr);
    EXPECT_EQ(form.city->ItemIndex(), kMondDefaultCityRow) << remembered;
    EXPECT_EQ(AnsiToWide(ProgrammInfo.MoonCity), Cell(form.city->GetSelected(), 0));
    EXPECT_FALSE(form.laengetxt->Text().empty());
  }
}

TEST_F(MondFensterTest, PolarNightShowsNoStaleTimes) {
  testhooks::SetModalHandler(testhooks::AnswerWith(mrOk));
  testhooks::ClearModalLog();
  TMondform form(nullptr);  // Berlin first
  ASSERT_EQ(form.sonnenauf->Text(), u"04:43");
  testhooks::ClearModalLog();
  tmylistitem* vostok = form.city->FindCaption(u"AQ - Vostok", 0);
  ASSERT_NE(vostok, nullptr);
  form.city->SetSelected(vostok);  // June: polar night
  EXPECT_EQ(form.sonnenauf->Text(), u"-");
  EXPECT_EQ(form.sonnenunter->Text(), u"-");
  EXPECT_EQ(form.tageslaenge->Text(), u"-");
  // The day facts still belong to the day.
  EXPECT_EQ(form.xteTag->val(), 172);
  EXPECT_EQ(form.wochentag->Text(), u"Montag");
  EXPECT_FALSE(testhooks::ModalLog().empty());  // the user is told
}

TEST_F(MondFensterTest, CalendarButtonOpensTheWindowForItsDate) {
  InstallDatePicker();
  TForm host(nullptr, 0);
  auto* k = new tKalender(&host);
  k->SetParent(&host);
  k->SetDatum(D(2021, 8, 10));
  WideString shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* m = dynamic_cast<TMondform*>(r.Form);
    EXPECT_NE(m, nullptr);
    if (m) shown = m->datum->Text();
    return mrOk;
  });
  k->BtnMond()->Click(k->BtnMond());
  EXPECT_EQ(shown, u"10.08.2021");
}

TEST_F(MondFensterTest, ScreenshotBerlin) {
  TMondform form(nullptr);
  ApplyFormStyle(&form);
  form.FormShow(&form);
  form.datum->SetDateTime(D(2021, 6, 21));
  EXPECT_TRUE(testhooks::RenderToPNG(&form, ShotDir() + "/mondfenster_berlin.png"));
}

}  // namespace
