/*
 * Tests the tKalender calendar control without an X server, on a 750 by 520 form it fills. Each
 * check sets the control up through its setters, and Aufbauen, DayRect or a render lays it out.
 * The checks then read back cell rects, dates, tag texts and colours, or drive keys, clicks and
 * drags through the test hooks. Week numbers are checked twice: once as counted by WeekNumberOf,
 * and once by comparing the pixels of the week column with the number drawn alone. The fixture
 * fakes today as 17.3.2021, counts OnChangeDatum calls and resets the global hooks after each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/tool_kalender_.h"
#include "controls/tool_start_bild.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "platform/text/Format.h"
#include "resources/Resources_.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// A rect without width or without height is empty; DayRect returns one for a day that has no place
// in the current layout.
bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The integer midpoint of a cell, so clicks and DayAt lookups land inside it and away from its
// borders.
TPoint Centre(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Whether the week column beside the row of a day shows `week`, read from what the calendar
// drew: its pixels against the number alone, drawn with the calendar's font on its background.
bool DrawsWeek(tKalender* k, TBitmap& shot, TDateTime day, int week) {
  // A day that is not laid out has no row beside it, so there is no number to read.
  const TRect cell = k->DayRect(day);
  if (IsEmptyRect(cell)) return false;
  // Cell i of Zellen holds ErsterTag + i, so the offset from ErsterTag is the index; with
  // ErsterTag on 25.12.2000, 1.1.2001 is cell 7.
  const size_t i = static_cast<size_t>(day - k->ErsterTag());
  // The cell's Block picks the rect whose left edge holds the week column for that day's row.
  const TRect& b = k->Blocks()[static_cast<size_t>(k->Zellen()[i].Block)];
  // The reference image has the shot's size and the calendar's background, so every pixel outside
  // the glyphs matches an unchanged shot.
  TBitmap want(shot.Width(), shot.Height());
  TCanvas* c = want.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(k->FarbeBack());
  c->FillRect(TRect{0, 0, shot.Width(), shot.Height()});
  // The calendar's own font in grey with a clear brush, so only the digits' pixels are set.
  c->SetFont(*k->Font());
  c->Font()->SetColor(clGray);
  c->Brush()->SetStyle(bsClear);
  const WideString text = AnsiToWide(IntToStr(week));
  const TSize s = c->TextExtentW(text);
  // Centred on 15 px right of the block's left edge and vertically in the day's row; the
  // comparison only succeeds where this matches the calendar's own placement.
  c->TextOutW(b.Left + 15 - s.cx / 2, cell.Top + (cell.Height() - s.cy) / 2, text);
  // Between the block's frame and the line that parts the week numbers from the days.
  const int bottom = std::min(cell.Bottom, static_cast<int>(b.Bottom) - 1);
  // Any differing pixel in the strip from one past the block's left edge to 23 px in, over the
  // day's row, means the drawn number is not `week`.
  for (int y = cell.Top; y < bottom; ++y)
    for (int x = b.Left + 1; x < b.Left + 24; ++x)
      if (shot.Canvas()->Pixels(x, y) != want.Canvas()->Pixels(x, y)) return false;
  return true;
}

// Each test gets a fresh form with one calendar, owned by the form, so deleting the form in
// TearDown also deletes the calendar.
class KalenderTest : public ::testing::Test {
 protected:
  // The style images are loaded once for the suite and freed after its last test.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    // Today is fixed at noon of 17.3.2021, so the default date, the key back to today and the
    // green frame in PaintedDayColours do not depend on the clock; the half day is a time part
    // that the calendar drops.
    SetFakeNow(D(2021, 3, 17) + 0.5);
    // The holiday hook is global; it is cleared so that no tags reach the days unless a test sets
    // its own hook.
    ProgrammInfo.HolidayHook = nullptr;
    form = new TForm(nullptr);
    // The calendar gets no bounds of its own, yet Defaults finds it 750 by 520, the form's client
    // size.
    form->SetClientSize(750, 520);
    k = new tKalender(form);
    k->SetParent(form);
    // Counts every date change the control reports; DatumWriter traces this count step by step.
    k->OnChangeDatum = [this](TObject*) { ++changes; };
  }
  // The form goes first, taking the calendar with it; then the global hooks and the fake clock are
  // reset, because they would otherwise carry over into the next test.
  void TearDown() override {
    delete form;
    ProgrammInfo.HolidayHook = nullptr;
    MondFensterProc = nullptr;
    testhooks::ClearModalHooks();
    SetFakeNow(0);
  }
  // Clicks through the hooks at the centre of the day's current cell, so the day must be laid out
  // and visible.
  void ClickDay(TDateTime day) {
    const TPoint p = Centre(k->DayRect(day));
    testhooks::Click(k, p.X, p.Y);
  }
  TForm* form = nullptr;
  tKalender* k = nullptr;
  int changes = 0;
};

TEST_F(KalenderTest, Defaults) {
  EXPECT_EQ(k->Width(), 750);
  EXPECT_EQ(k->Height(), 520);
  EXPECT_EQ(k->Datum(), D(2021, 3, 17));
  // With no date set, the range end holds KalenderKeinTag; any SetDatum makes it follow the date,
  // as DatumWriter shows.
  EXPECT_EQ(k->DatumEnde(), KalenderKeinTag);
  EXPECT_TRUE(k->GanzesJahr());
  EXPECT_TRUE(k->WochenZahlen());
  EXPECT_FALSE(k->WochenBalken());
  EXPECT_FALSE(k->Zeitraum);
  EXPECT_TRUE(k->CanAuswahl);
  EXPECT_EQ(k->InfoZeileHoehe(), 40);
  EXPECT_EQ(k->FarbeListeTagBack(), clRed);
  EXPECT_EQ(k->Color(), k->FarbeKopfBack());
  EXPECT_EQ(k->BtnBack()->BoundsRect(), (TRect{10, 2, 40, 27}));
  EXPECT_EQ(k->BtnBack()->Image(), bi_back);
  EXPECT_EQ(k->BtnNext()->Image(), bi_next);
  EXPECT_TRUE(k->BtnBack()->Timer());
  EXPECT_TRUE(k->BtnNext()->Timer());
  EXPECT_EQ(k->BtnNext()->GetRight(), 740);
  EXPECT_EQ(k->BtnMond()->Caption(), W("Mond-Daten"));
  EXPECT_EQ(k->BtnMond()->Height(), 19);
  EXPECT_EQ(k->BtnOk()->Height(), 19);
  EXPECT_EQ(k->BtnOk()->ModalResult, mrOk);
  EXPECT_FALSE(k->BtnOk()->Cancel);
  // The Mond button ends 5 px left of the Ok button, which sits at the right edge of the 750 px
  // control.
  EXPECT_EQ(k->BtnMond()->GetRight(), 750 - k->BtnOk()->Width() - 5);
  EXPECT_GT(k->BtnOk()->Left(), k->BtnMond()->Left());
}

// Month view of months whose first day falls on each weekday.
TEST_F(KalenderTest, MonthGridStartsOnMonday) {
  // Month view: only the month of Datum is laid out.
  k->SetGanzesJahr(false);
  struct Case { int y, m; int col; int rows; };
  // Columns: 0 = Monday. Rows: weeks holding days of the month.
  for (Case c : {Case{2021, 2, 0, 4}, Case{2021, 6, 1, 5}, Case{2021, 9, 2, 5},
                 Case{2021, 4, 3, 5}, Case{2021, 10, 4, 5}, Case{2021, 5, 5, 6},
                 Case{2021, 8, 6, 6}, Case{2015, 2, 6, 5}}) {
    // Day 10 lies in every month, so only the month decides the grid.
    k->SetDatum(D(c.y, c.m, 10));
    k->Aufbauen();
    const TDateTime first = D(c.y, c.m, 1);
    // The grid starts on the Monday of the week that holds the 1st. For example, 1.6.2021 is a
    // Tuesday in column 1, so ErsterTag is 31.5.2021.
    EXPECT_EQ(k->ErsterTag(), first - c.col) << c.y << "-" << c.m;
    // DayOfWeek counts Sunday as 1, so 2 is Monday.
    EXPECT_EQ(DayOfWeek(k->ErsterTag()), 2);
    // The month view still keeps 44 cells, one per day from ErsterTag on; only the month's rows
    // get rects.
    ASSERT_EQ(k->Zellen().size(), 44u);
    const TRect r1 = k->DayRect(first);
    // Days start 40 px right of the edge, behind the week-number column, and step by ColWidth.
    EXPECT_EQ(r1.Left, 40 + c.col * k->ColWidth());
    EXPECT_EQ(r1.Top, 30 + 24);
    int shownRows = 0;
    // A row counts as shown when its Monday cell, at indexes 0, 7 and so on up to 42, has width.
    // For example, February 2015 starts on a Sunday in column 6, so its rows begin on 26.1, 2.2,
    // 9.2, 16.2 and 23.2, which makes five rows.
    for (size_t i = 0; i < 44; i += 7)
      if (k->Zellen()[i].R.Right > k->Zellen()[i].R.Left) ++shownRows;
    EXPECT_EQ(shownRows, c.rows) << c.y << "-" << c.m;
    const TDateTime last = D(c.y, c.m, DaysInMonth(c.y, c.m));
    // DayAt maps the centre of a cell back to its day, including the month's last day in its last
    // row.
    EXPECT_EQ(k->DayAt(Centre(k->DayRect(last)).X, Centre(k->DayRect(last)).Y), last);
  }
  // Sizes of the month view: (d - 30 - 24) / 6 and (width - 20) / 7 - 2.
  EXPECT_EQ(k->RowHeight(), (520 - 0 - 24 - 30 - 24) / 6);
  // (width - 20) / 7 - 2, narrowed so that Sunday fits beside the week numbers.
  EXPECT_EQ(k->ColWidth(), std::min((750 - 20) / 7 - 2, (750 - 40 - 2) / 7));
}

// Year view, the default: twelve month blocks for the year of Datum.
TEST_F(KalenderTest, YearViewLayout) {
  k->SetDatum(D(2001, 6, 1));
  k->Aufbauen();
  EXPECT_EQ(k->ShownYear(), 2001);
  // 1.1.2001 is a Monday, yet January's block starts a week earlier, on 25.12.2000, so the week
  // before the year shows in its first row.
  EXPECT_EQ(k->ErsterTag(), D(2000, 12, 25));
  // 380 cells, one per day from ErsterTag on, whether or not the day gets a rect.
  ASSERT_EQ(k->Zellen().size(), 380u);
  ASSERT_EQ(k->Blocks().size(), 12u);
  // Four blocks across and three down; the height is split over 520 less 24 px, the strip that
  // InfoLineHeight shows goes with the legend. Block 5 is row 1, column 1: {187, 165, 374, 330}.
  const int bw = 750 / 4, bh = (520 - 24) / 3;
  EXPECT_EQ(k->Blocks()[5], (TRect{bw, bh, 2 * bw, 2 * bh}));
  // The last column of blocks is stretched to the full width, 750 rather than 4 × 187 = 748.
  EXPECT_EQ(k->Blocks()[11].Right, 750);
  // With bh = 165, rows are (165 - 54) / 6 = 18 px high.
  EXPECT_EQ(k->RowHeight(), (bh - 30 - 24) / 6);
  // With bw = 187, this is min(142 / 7 + 2, 145 / 7) = min(22, 20) = 20, so 40 + 7 × 20 = 180 fits
  // within 187.
  EXPECT_EQ(k->ColWidth(), std::min((bw - 20 - 20 - 5) / 7 + 2, (bw - 40 - 2) / 7));
  EXPECT_LE(40 + 7 * k->ColWidth(), bw);

  struct Case { TDateTime day; int block, row, col; };
  const int w = k->ColWidth(), h = k->RowHeight();
  // Each case gives a day, its block, its row and its column. For example, April 2001 starts on a
  // Sunday, so its row 0 is the week of 26.3, and 30.4, a Monday, falls in row 5, column 0.
  // December's row 5 runs from 31.12.2001 to 6.1.2002.
  for (Case c : {Case{D(2000, 12, 25), 0, 0, 0}, Case{D(2001, 1, 1), 0, 1, 0},
                 Case{D(2001, 1, 31), 0, 5, 2}, Case{D(2001, 2, 1), 1, 0, 3},
                 Case{D(2001, 4, 30), 3, 5, 0}, Case{D(2001, 12, 31), 11, 5, 0},
                 Case{D(2002, 1, 6), 11, 5, 6}}) {
    const TRect& b = k->Blocks()[static_cast<size_t>(c.block)];
    const TRect r = k->DayRect(c.day);
    // Positions are relative to the block: 40 px for the week column and 54 px below its top
    // before the first row.
    EXPECT_EQ(r.Left, b.Left + 40 + c.col * w) << DateToStr(c.day);
    EXPECT_EQ(r.Top, b.Top + 54 + c.row * h) << DateToStr(c.day);
    EXPECT_EQ(k->DayAt(Centre(r).X, Centre(r).Y), c.day);
  }
  // Next year's days past the week of 31 December are not shown.
  EXPECT_TRUE(k->DayRect(D(2002, 1, 7)).Right <= k->DayRect(D(2002, 1, 7)).Left);
  // The top left corner lies in no day, so DayAt returns KalenderKeinTag.
  EXPECT_EQ(k->DayAt(5, 5), KalenderKeinTag);
}

TEST_F(KalenderTest, WeekNumbersAtYearEnds) {
  // The view fixes the shown year in year view, so a neighbour year's day is checked where it
  // shows in that year's first or last row. For example, 29.12.2014 appears in the first row of
  // 2015 as week 1.
  struct Case { TDateTime view, day; int week; };
  for (Case c : {Case{D(2015, 1, 1), D(2014, 12, 29), 1}, Case{D(2015, 1, 1), D(2015, 1, 4), 1},
                 Case{D(2021, 1, 1), D(2021, 1, 1), 53}, Case{D(2021, 1, 1), D(2021, 1, 3), 53},
                 Case{D(2021, 1, 1), D(2021, 1, 4), 1}, Case{D(2020, 12, 1), D(2020, 12, 31), 53},
                 Case{D(2020, 12, 1), D(2021, 1, 2), 53}, Case{D(2026, 6, 1), D(2026, 12, 28), 53},
                 Case{D(2019, 6, 1), D(2019, 12, 30), 1}, Case{D(2010, 6, 1), D(2010, 1, 3), 53},
                 // Before 1900 and in the first year the weeks count as anywhere else.
                 Case{D(1900, 1, 1), D(1899, 12, 31), 52}, Case{D(1899, 6, 1), D(1899, 1, 1), 52},
                 Case{D(1898, 7, 1), D(1898, 7, 14), 28}, Case{D(1, 1, 1), D(1, 1, 1), 1},
                 Case{D(1, 5, 1), D(1, 5, 5), 18}, Case{D(1, 12, 1), D(1, 12, 31), 1}}) {
    // Each case is run in both views; in month view the view moves to the day's own month, so the
    // day is laid out.
    for (bool year : {true, false}) {
      k->SetGanzesJahr(year);
      k->SetDatum(c.view);
      if (!year) {
        int y, m, d;
        DecodeDate(c.day, y, m, d);
        k->SetDatum(D(y, m, d));
      }
      EXPECT_EQ(k->WeekNumberOf(c.day), c.week) << DateToStr(c.day) << (year ? " year" : " month");
      // The number drawn is the one counted.
      auto shot = testhooks::RenderToBitmap(k);
      ASSERT_TRUE(shot);
      EXPECT_TRUE(DrawsWeek(k, *shot, c.day, c.week)) << DateToStr(c.day) << (year ? " year" : " month")
                                                     << ": week " << c.week << " is not drawn";
      // The next number, with 53 wrapping to 1, must not match, which shows the pixel reading can
      // tell numbers apart.
      EXPECT_FALSE(DrawsWeek(k, *shot, c.day, c.week % 53 + 1)) << "the reading tells no numbers apart";
    }
  }
}

// Dates before 30.12.1899 (negative) and in the first year are shown, picked by the mouse and
// stepped through as any other.
TEST_F(KalenderTest, DatesBefore1900AndInTheFirstYearWorkAsAnyOther) {
  // Covers the first year, dates before 30.12.1899 and day 0 itself, in both views.
  for (bool year : {true, false}) {
    k->SetGanzesJahr(year);
    for (TDateTime day : {D(1, 1, 1), D(1, 5, 5), D(1850, 2, 3), D(1899, 12, 29), D(1899, 12, 30)}) {
      SCOPED_TRACE(DateToStr(day) + (year ? " year" : " month"));
      k->SetDatum(day);
      const TRect r = k->DayRect(day);
      ASSERT_FALSE(IsEmptyRect(r));
      EXPECT_EQ(k->DayAt(Centre(r).X, Centre(r).Y), day);
      int y, m, d;
      DecodeDate(day, y, m, d);
      // The neighbour stays in the same month: the next day before the 15th, the previous day from
      // the 15th on. For example, 30.12.1899 gives 29.12.1899.
      const TDateTime other = d < 15 ? day + 1 : day - 1;
      ClickDay(other);
      EXPECT_EQ(k->Datum(), other);
      // One step moves a year in year view and a month in month view. For example, from 28.12.1899
      // in month view the step lands in January 1900, so the shown year becomes 1900.
      k->Blaettern(1);
      EXPECT_EQ(k->ShownYear(), year ? y + 1 : (m == 12 ? y + 1 : y));
      // Stepping back returns to the clicked day.
      k->Blaettern(-1);
      EXPECT_EQ(k->Datum(), other);
    }
  }
  // Nothing before the first year: the step back stays.
  k->SetDatum(D(1, 3, 1));
  k->SetGanzesJahr(true);
  k->Blaettern(-1);
  EXPECT_EQ(k->Datum(), D(1, 3, 1));
}

TEST_F(KalenderTest, TheLastYearEndsOn31December9999) {
  // Days after the last date the calendar counts are neither laid out nor numbered "0", and
  // no row carries a week number of its own invention.
  const TDateTime last = D(9999, 12, 31);
  for (bool year : {true, false}) {
    k->SetGanzesJahr(year);
    k->SetDatum(last);
    // The call is made for its side effect: DayRect lays the view out before Zellen is read.
    k->DayRect(last);  // lays out
    const TDateTime first = k->ErsterTag();
    int shown = 0;
    for (size_t i = 0; i < k->Zellen().size(); ++i) {
      const tKalenderZelle& z = k->Zellen()[i];
      if (IsEmptyRect(z.R)) continue;
      ++shown;
      // A cell with a rect is never later than 31.12.9999 and never carries the text "0".
      EXPECT_LE(first + static_cast<double>(i), last) << i << (year ? " year" : " month");
      EXPECT_NE(z.Text, u"0") << i;
      const int week = k->WeekNumberOf(first + static_cast<double>(i));
      EXPECT_GE(week, 1) << i;
      EXPECT_LE(week, 53) << i;
    }
    // At least 28 days in month view, for the 31 days of December, and more than 360 in year view.
    EXPECT_GT(shown, year ? 360 : 27);
    EXPECT_EQ(k->WeekNumberOf(last), 52);
    // The day after 31.12.9999 has no rect.
    EXPECT_TRUE(IsEmptyRect(k->DayRect(last + 1)));
    EXPECT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + (year ? "/kalender_jahr_9999.png" : "/kalender_monat_9999_12.png")));
  }
}

TEST_F(KalenderTest, DatumWriter) {
  // The time part .75 is dropped, and the end follows the date outside range mode: the first
  // change.
  k->SetDatum(D(2021, 5, 3) + 0.75);
  EXPECT_EQ(k->Datum(), D(2021, 5, 3));
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 3));
  EXPECT_EQ(changes, 1);
  // The same date again reports no change.
  k->SetDatum(D(2021, 5, 3));
  EXPECT_EQ(changes, 1);
  // Outside range mode the end follows the date and cannot be set.
  k->SetDatumEnde(D(2021, 5, 9));
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 3));
  EXPECT_EQ(changes, 1);
  // The view follows any date, also the first ones after 1899 and those before.
  k->SetDatum(200);
  EXPECT_EQ(k->Datum(), 200);
  EXPECT_EQ(k->AnsichtDatum(), 200);
  k->SetDatum(D(1850, 7, 1));
  EXPECT_EQ(k->AnsichtDatum(), D(1850, 7, 1));
  EXPECT_GT(k->DayRect(D(1850, 7, 1)).Width(), 0);
  k->SetDatum(200);

  // Values outside the calendar are passed over.
  for (TDateTime bad : {1e12, -1e9, std::nan("")}) k->SetDatum(bad);
  EXPECT_EQ(k->Datum(), 200);
  EXPECT_EQ(changes, 4);

  k->Zeitraum = true;
  // In range mode the date moves on its own: the fifth change. The end remains at 200 from before.
  k->SetDatum(D(2021, 6, 1));
  EXPECT_EQ(k->DatumEnde(), 200);  // range mode leaves the end alone
  // An end outside the calendar is ignored; a valid end is taken and counts as the sixth change.
  k->SetDatumEnde(1e12);
  EXPECT_EQ(k->DatumEnde(), 200);
  k->SetDatumEnde(D(2021, 6, 9));
  EXPECT_EQ(k->DatumEnde(), D(2021, 6, 9));
  EXPECT_EQ(changes, 6);
}

TEST_F(KalenderTest, WeekBarSelectsMondayToSunday) {
  k->SetWochenBalken(true);
  // 7.3.2001 is a Wednesday; the week bar widens the choice to Monday 5.3 through Sunday 11.3.
  k->SetDatum(D(2001, 3, 7));
  EXPECT_EQ(k->Datum(), D(2001, 3, 5));
  EXPECT_EQ(k->DatumEnde(), D(2001, 3, 11));
  // Keys step by whole weeks.
  testhooks::SendKey(k, 39);
  EXPECT_EQ(k->Datum(), D(2001, 3, 12));
  testhooks::SendKey(k, 37);
  EXPECT_EQ(k->Datum(), D(2001, 3, 5));
  // This code moves the end by a week, from 11.3 to 18.3.
  testhooks::SendKey(k, 40);
  EXPECT_EQ(k->DatumEnde(), D(2001, 3, 18));
}

TEST_F(KalenderTest, BackAndNextButtons) {
  k->SetDatum(D(2001, 1, 31));
  // In year view the button steps a year and keeps the day and month.
  testhooks::Click(k->BtnNext(), 10, 10);
  EXPECT_EQ(k->Datum(), D(2002, 1, 31));
  EXPECT_EQ(k->ShownYear(), 2002);
  testhooks::Click(k->BtnBack(), 10, 10);
  EXPECT_EQ(k->Datum(), D(2001, 1, 31));

  k->SetGanzesJahr(false);
  // In month view a step to a shorter month clamps to its last day: 31.1.2001 becomes 28.2.2001,
  // and 31.3.2000 goes back to the leap day 29.2.2000.
  testhooks::Click(k->BtnNext(), 10, 10);
  EXPECT_EQ(k->Datum(), D(2001, 2, 28));
  k->SetDatum(D(2000, 3, 31));
  testhooks::Click(k->BtnBack(), 10, 10);
  EXPECT_EQ(k->Datum(), D(2000, 2, 29));
  // 30.12.1899, the date value 0, is a date as any other.
  k->SetDatum(0);
  // Still in month view, day 0, 30.12.1899, steps one month to 30.1.1900.
  k->Blaettern(1);
  EXPECT_EQ(k->Datum(), D(1900, 1, 30));
}

TEST_F(KalenderTest, Keys) {
  struct Case { uint16_t key; TDateTime expected; };
  const TDateTime start = D(2020, 12, 31);
  // Each key code is paired with the date it must lead to from 31.12.2020 in year view. Some codes
  // step by a day or a week, some by a month or a year, and one returns to the fake today,
  // 17.3.2021.
  for (Case c : {Case{37, start - 1}, Case{45, start - 1}, Case{39, start + 1}, Case{38, start - 7},
                 Case{40, start + 7}, Case{72, D(2021, 3, 17)}, Case{74, D(2021, 12, 31)},
                 Case{77, D(2021, 1, 31)}, Case{106, D(2019, 12, 31)}, Case{109, D(2020, 11, 30)},
                 Case{33, D(2019, 12, 31)}, Case{34, D(2021, 12, 31)}}) {
    k->SetDatum(start);
    testhooks::SendKey(k, c.key);
    EXPECT_EQ(k->Datum(), c.expected) << "key " << c.key;
  }
  // In month view code 34 steps by a month, clamping 31.1.2021 to 28.2.2021.
  k->SetGanzesJahr(false);
  k->SetDatum(D(2021, 1, 31));
  testhooks::SendKey(k, 34);
  EXPECT_EQ(k->Datum(), D(2021, 2, 28));
}

TEST_F(KalenderTest, EnterPressesOk) {
  form->SetModalResult(mrNone);
  // The Ok button carries mrOk, which the key passes to the owning form.
  testhooks::SendKey(k, 13);
  EXPECT_EQ(form->ModalResult(), mrOk);
  // A hidden button is not pressed.
  form->SetModalResult(mrNone);
  k->ShowCloseBtn = false;
  // The render comes first because the button's visibility follows ShowCloseBtn once the control
  // has painted; after that, the key leaves the form's result alone.
  testhooks::RenderToBitmap(k);
  testhooks::SendKey(k, 13);
  EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST_F(KalenderTest, ShiftKeysSelectRange) {
  k->Zeitraum = true;
  k->SetDatum(D(2021, 5, 10));
  // The first Shift key anchors the end at the old date, 10.5, and moves the date; the second
  // moves it on to 12.5.
  testhooks::SendKey(k, 39, ssShift);
  testhooks::SendKey(k, 39, ssShift);
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 10));
  EXPECT_EQ(k->Datum(), D(2021, 5, 12));
  // With Shift this code adds a week, 12.5 to 19.5, while the anchor holds.
  testhooks::SendKey(k, 40, ssShift);
  EXPECT_EQ(k->Datum(), D(2021, 5, 19));
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 10));
  // A key without Shift drops the range; the next Shift key starts a new one.
  testhooks::SendKey(k, 39);
  EXPECT_EQ(k->DatumEnde(), KalenderKeinTag);
  EXPECT_EQ(k->Datum(), D(2021, 5, 20));
  testhooks::SendKey(k, 37, ssShift);
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 20));
  EXPECT_EQ(k->Datum(), D(2021, 5, 19));
  // Leaving the control forgets the anchor: the next Shift key anchors anew.
  k->Perform(CM_MOUSELEAVE);
  testhooks::SendKey(k, 37, ssShift);
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 19));
  EXPECT_EQ(k->Datum(), D(2021, 5, 18));
}

TEST_F(KalenderTest, MouseSelection) {
  k->SetDatum(D(2021, 3, 1));
  changes = 0;
  // A click sets both the date and the end to the clicked day, with a single change reported.
  ClickDay(D(2021, 7, 14));
  EXPECT_EQ(k->Datum(), D(2021, 7, 14));
  EXPECT_EQ(k->DatumEnde(), D(2021, 7, 14));
  EXPECT_EQ(changes, 1);
  // Clicks beside the days, in the top strip or with selection off change nothing.
  testhooks::Click(k, 60, 15);
  testhooks::Click(k, 3, 200);
  EXPECT_EQ(k->Datum(), D(2021, 7, 14));
  // With selection off a click changes nothing and leaves no mouse capture.
  k->CanAuswahl = false;
  ClickDay(D(2021, 8, 2));
  EXPECT_EQ(k->Datum(), D(2021, 7, 14));
  EXPECT_FALSE(k->MouseCapture());
}

TEST_F(KalenderTest, RangeByDragging) {
  k->Zeitraum = true;
  k->SetGanzesJahr(false);
  k->SetDatum(D(2021, 5, 3));
  const TPoint a = Centre(k->DayRect(D(2021, 5, 5)));
  const TPoint b = Centre(k->DayRect(D(2021, 5, 20)));
  // Pressing captures the mouse and anchors both the end and the day under the mouse at 5.5.
  testhooks::MouseDown(k, a.X, a.Y);
  EXPECT_TRUE(k->MouseCapture());
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 5));
  EXPECT_EQ(k->TagUnterMaus(), D(2021, 5, 5));
  // The midway move and the move to 20.5 carry the date along; the end stays at the anchor.
  testhooks::MouseMove(k, (a.X + b.X) / 2, b.Y);
  testhooks::MouseMove(k, b.X, b.Y);
  EXPECT_EQ(k->Datum(), D(2021, 5, 20));
  // Release ends the capture and keeps the range 5.5 to 20.5.
  testhooks::MouseUp(k, b.X, b.Y);
  EXPECT_FALSE(k->MouseCapture());
  EXPECT_EQ(k->Datum(), D(2021, 5, 20));
  EXPECT_EQ(k->DatumEnde(), D(2021, 5, 5));
  // Moving without a pressed button selects nothing.
  const TPoint c = Centre(k->DayRect(D(2021, 5, 25)));
  testhooks::MouseMove(k, c.X, c.Y);
  EXPECT_EQ(k->Datum(), D(2021, 5, 20));
}

TEST_F(KalenderTest, HeaderStripSelectsMonth) {
  k->Zeitraum = true;
  k->SetDatum(D(2004, 6, 1));
  k->Aufbauen();
  const TRect feb = k->Blocks()[1];
  // A click 15 px into a block's top, in range mode, selects its whole month: 1.2 to 29.2 in the
  // leap year 2004.
  testhooks::Click(k, (feb.Left + feb.Right) / 2, feb.Top + 15);
  EXPECT_EQ(k->Datum(), D(2004, 2, 1));
  EXPECT_EQ(k->DatumEnde(), D(2004, 2, 29));
  const TRect dec = k->Blocks()[11];
  testhooks::Click(k, dec.Left + 31, dec.Bottom - 1 - (dec.Height() - 4));  // 3 px inside the top
  EXPECT_EQ(k->Datum(), D(2004, 12, 1));
  EXPECT_EQ(k->DatumEnde(), D(2004, 12, 31));
  // Outside range mode the header does nothing.
  k->Zeitraum = false;
  // Outside range mode the same click leaves the date at 1.12.
  testhooks::Click(k, (feb.Left + feb.Right) / 2, feb.Top + 15);
  EXPECT_EQ(k->Datum(), D(2004, 12, 1));
}

TEST_F(KalenderTest, TagsAndHolidays) {
  k->SetDatum(D(2021, 4, 1));
  tKalenderTag easter;
  easter.Text = W("Ostern");
  easter.Datum = D(2021, 4, 4);
  // A two-day holiday becomes two one-day entries, each prefixed with "Feiertag ".
  easter.Tage = 2;
  easter.Feiertag = true;
  k->AddDayTag(easter);
  ASSERT_EQ(k->DayTags().size(), 2u);
  EXPECT_EQ(k->DayTags()[0].Text, W("Feiertag Ostern"));
  EXPECT_EQ(k->DayTags()[1].Text, W("Feiertag Ostern"));
  EXPECT_EQ(k->DayTags()[1].Datum, D(2021, 4, 5));
  EXPECT_EQ(k->DayTags()[1].Tage, 1);

  tKalenderTag other;
  other.Datum = D(2022, 1, 1);
  other.Text = W("anderes Jahr");
  // A tag outside the shown year 2021 is not kept.
  k->AddDayTag(other);
  EXPECT_EQ(k->DayTags().size(), 2u);
  // A run over the year's end keeps only the shown year's days; a huge run stays cheap.
  tKalenderTag ferien;
  ferien.Datum = D(2021, 12, 23);
  // Only 23.12 to 31.12.2021 are kept, so nine one-day entries are added however long the run.
  ferien.Tage = 2000000000;
  ferien.Ferien = true;
  ferien.Text = W("Weihnachtsferien");
  k->AddDayTag(ferien);
  EXPECT_EQ(k->DayTags().size(), 2u + 9u);
  EXPECT_EQ(k->DayTags().back().Datum, D(2021, 12, 31));
}

TEST_F(KalenderTest, DayColourAndText) {
  k->SetDatum(D(2021, 6, 1));
  const TColor back = k->FarbeBack();
  // Builds a one-day tag in June 2021; a colour of -1 means the tag has no colour of its own.
  auto tag = [](int day, TColor colour, bool holiday, bool school, const char* text) {
    tKalenderTag t;
    t.Datum = D(2021, 6, day);
    t.Farbe = colour;
    t.Feiertag = holiday;
    t.Ferien = school;
    t.Text = W(text);
    return t;
  };
  k->AddDayTag(tag(1, clYellow, false, false, "Treffen"));
  k->AddDayTag(tag(2, -1, false, true, "Ferien"));
  k->AddDayTag(tag(2, clAqua, false, false, "Ausflug"));
  k->AddDayTag(tag(3, clAqua, false, false, "Ausflug"));
  k->AddDayTag(tag(3, clLime, false, false, "später"));
  k->AddDayTag(tag(4, clAqua, true, false, "Fronleichnam"));
  k->AddDayTag(tag(5, -1, true, false, "Feier"));
  k->AddDayTag(tag(5, -1, false, true, "Ferien"));
  k->AddDayTag(tag(6, -1, false, true, "Ferien"));
  struct Case { int day; TColor colour; const char* text; };
  // The cases trace the rules. A tag's own colour wins over school holidays. When two tags have
  // colours, the first added wins. A holiday overrides any colour and any school holiday. Texts
  // join in the order added with a comma and three spaces. A day without tags has the background
  // colour and no text.
  for (Case c : {Case{1, clYellow, "Treffen"}, Case{2, clAqua, "Ferien,   Ausflug"},
                 Case{3, clAqua, "Ausflug,   später"},
                 Case{4, KalenderFarbeFeiertag, "Feiertag Fronleichnam"},
                 Case{5, KalenderFarbeFeiertag, "Feiertag Feier,   Ferien"},
                 Case{6, KalenderFarbeFerien, "Ferien"}, Case{8, back, ""}}) {
    EXPECT_EQ(k->DayColor(D(2021, 6, c.day)), c.colour) << c.day;
    EXPECT_EQ(k->DayText(D(2021, 6, c.day)), W(c.text)) << c.day;
  }
  k->AddDayTag(tag(7, -1, false, false, "Zahnarzt"));
  // Only a plain tag, with no colour, holiday or school holiday, counts as an event.
  EXPECT_TRUE(k->DayHasEvent(D(2021, 6, 7)));
  EXPECT_FALSE(k->DayHasEvent(D(2021, 6, 1)));  // shown by its colour
  EXPECT_FALSE(k->DayHasEvent(D(2021, 6, 6)));
}

TEST_F(KalenderTest, TagsAskedOncePerYear) {
  std::vector<int> years;
  // The hook receives the calendar as void* and adds New Year's Day for whichever year is shown.
  ProgrammInfo.HolidayHook = [&](void* calendar) {
    auto* cal = static_cast<tKalender*>(calendar);
    years.push_back(cal->ShownYear());
    tKalenderTag t;
    t.Datum = EncodeDate(cal->ShownYear(), 1, 1);
    t.Text = W("Neujahr");
    t.Feiertag = true;
    cal->AddDayTag(t);
  };
  k->SetGanzesJahr(false);
  k->SetDatum(D(2021, 1, 15));
  k->Aufbauen();
  // Another month of the same year does not call the hook again.
  k->SetDatum(D(2021, 2, 15));  // same year: the tags stay
  k->Aufbauen();
  EXPECT_EQ(k->ErsterTag(), D(2021, 2, 1));
  // A colour change makes the calendar lay out anew, but it keeps the year's tags, so the hook is
  // still asked only once.
  k->SetFarbeBack(clWhite);  // forgets the positions, not the tags
  k->Aufbauen();
  EXPECT_EQ(years, (std::vector<int>{2021}));
  EXPECT_EQ(k->DayText(D(2021, 1, 1)), W("Feiertag Neujahr"));
  // A new year drops the old year's tags and asks the hook again, leaving only the 2022 tag.
  k->SetDatum(D(2022, 3, 1));
  k->Aufbauen();
  EXPECT_EQ(years, (std::vector<int>{2021, 2022}));
  EXPECT_EQ(k->DayTags().size(), 1u);
  EXPECT_FALSE(k->DayHasTags(D(2021, 1, 1)));
  EXPECT_TRUE(k->DayHasTags(D(2022, 1, 1)));

  // The own event comes first and is called with the calendar.
  TObject* sender = nullptr;
  // With the calendar's own event set, the global hook is not asked for 2023, so the list of years
  // stays at two.
  k->onJahraufbauen = [&](TObject* s) { sender = s; };
  k->SetDatum(D(2023, 3, 1));
  k->Aufbauen();
  EXPECT_EQ(sender, k);
  EXPECT_EQ(years.size(), 2u);
}

TEST_F(KalenderTest, HintLineShowsTagsOfDayUnderMouse) {
  k->SetShowHint(true);
  k->SetDatum(D(2021, 10, 1));
  tKalenderTag t;
  t.Datum = D(2021, 10, 3);
  t.Text = W("Tag der Einheit");
  t.Feiertag = true;
  k->AddDayTag(t);
  TPoint p = Centre(k->DayRect(D(2021, 10, 3)));
  testhooks::MouseMove(k, p.X, p.Y);
  // The info line shows the date, two spaces and the day's tag texts; a day without tags leaves it
  // empty.
  EXPECT_EQ(k->InfoText(), W("03.10.2021  Feiertag Tag der Einheit"));
  p = Centre(k->DayRect(D(2021, 10, 4)));
  testhooks::MouseMove(k, p.X, p.Y);
  EXPECT_EQ(k->InfoText(), WideString());
}

TEST_F(KalenderTest, InfoLineHeight) {
  k->SetShowHint(false);
  // With hints off there is no info line, and the days take all but the 24 px legend strip.
  EXPECT_EQ(k->InfoHeight(), 0);
  k->Aufbauen();
  EXPECT_EQ(k->DayAreaHeight(), 520 - 24);
  k->SetShowHint(true);
  // The positions are forgotten so that Aufbauen lays out anew with the 40 px info line.
  k->VergissPositionen();
  k->Aufbauen();
  EXPECT_EQ(k->DayAreaHeight(), 520 - 24 - 40);
  // Without the legend, only the info line is taken from the height.
  k->ShowLegende = false;
  k->Aufbauen();
  EXPECT_EQ(k->DayAreaHeight(), 520 - 40);
  // The buttons stay below the days.
  testhooks::RenderToBitmap(k);
  // The buttons are placed when the control paints, below the day area and inside the control.
  EXPECT_GE(k->BtnMond()->Top(), k->DayAreaHeight());
  EXPECT_LE(k->BtnMond()->GetBottom(), 520);
}

TEST_F(KalenderTest, MondButton) {
  TDateTime shown = 0;
  // The global Mond proc receives the calendar and its current date.
  MondFensterProc = [&](tKalender* cal, TDateTime d) {
    EXPECT_EQ(cal, k);
    shown = d;
  };
  k->SetDatum(D(2021, 8, 12));
  testhooks::Click(k->BtnMond(), 5, 5);
  EXPECT_EQ(shown, D(2021, 8, 12));
  k->ShowMondBtn = false;
  // The button's visibility follows ShowMondBtn once the control has painted.
  testhooks::RenderToBitmap(k);
  EXPECT_FALSE(k->BtnMond()->Visible());
}

// Pixels of the painted calendar: holiday, school holiday, selection and today.
TEST_F(KalenderTest, PaintedDayColours) {
  k->SetGanzesJahr(false);
  k->SetDatum(D(2021, 3, 10));
  tKalenderTag h;
  h.Datum = D(2021, 3, 8);
  h.Feiertag = true;
  k->AddDayTag(h);
  tKalenderTag f;
  f.Datum = D(2021, 3, 9);
  f.Ferien = true;
  k->AddDayTag(f);
  auto bmp = testhooks::RenderToBitmap(k);
  ASSERT_TRUE(bmp);
  auto at = [&](TDateTime day, int dx, int dy) {
    const TRect r = k->DayRect(day);
    return bmp->Canvas()->Pixels(r.Left + dx, r.Top + dy);
  };
  // Pixels a few px inside each cell show the fill, while today, 17.3 on the fake clock, has a
  // green frame at its edge.
  EXPECT_EQ(at(D(2021, 3, 8), 4, 4), KalenderFarbeFeiertag);
  EXPECT_EQ(at(D(2021, 3, 9), 4, 4), KalenderFarbeFerien);
  // The calendar's selection and background colours are passed through ColorToRGB before
  // comparing, because the rendered pixels are plain RGB values.
  EXPECT_EQ(at(D(2021, 3, 10), 6, 6), ColorToRGB(k->FarbeAuswahlBack()));
  EXPECT_EQ(at(D(2021, 3, 17), 2, 4), clGreen);  // today's frame
  EXPECT_EQ(at(D(2021, 3, 11), 4, 4), ColorToRGB(k->FarbeBack()));
}

TEST_F(KalenderTest, Screenshots) {
  k->SetShowHint(true);
  // The hook adds the same tags for whichever year is shown, among them runs of several days, a
  // school holiday over the year's end and one tag with an image.
  auto tags = [](void* calendar) {
    auto* cal = static_cast<tKalender*>(calendar);
    const int y = cal->ShownYear();
    auto add = [&](int m, int d, int days, bool holiday, bool school, TColor c, tbild b,
                   const char* text) {
      tKalenderTag t;
      t.Datum = EncodeDate(y, m, d);
      t.Tage = days;
      t.Feiertag = holiday;
      t.Ferien = school;
      t.Farbe = c;
      t.Bild = b;
      t.Text = W(text);
      cal->AddDayTag(t);
    };
    add(1, 1, 1, true, false, -1, bi_none, "Neujahr");
    add(4, 2, 4, true, false, -1, bi_none, "Ostern");
    add(5, 1, 1, true, false, -1, bi_none, "Tag der Arbeit");
    add(7, 22, 42, false, true, -1, bi_none, "Sommerferien");
    add(10, 3, 1, true, false, -1, bi_none, "Tag der Einheit");
    add(3, 25, 1, false, false, -1, bi_Mond, "Vollmond");
    add(12, 24, 3, true, false, -1, bi_none, "Weihnachten");
    add(12, 20, 14, false, true, -1, bi_none, "Weihnachtsferien");
    add(3, 5, 1, false, false, clYellow, bi_none, "Geburtstag");
    add(3, 12, 1, false, false, -1, bi_none, "Zahnarzt");
  };
  ProgrammInfo.HolidayHook = tags;
  k->Zeitraum = true;
  k->SetDatum(D(2021, 3, 1));
  k->SetDatumEnde(D(2021, 3, 10));
  tKalenderLegende extra;
  extra.Bild = bi_Mond;
  extra.Text = W("Vollmond");
  k->AddLegende(extra);
  // The mouse rests over 5.4.2021, so the info line in the picture shows that day's tags.
  const TPoint p = Centre(k->DayRect(D(2021, 4, 5)));
  testhooks::MouseMove(k, p.X, p.Y);
  EXPECT_TRUE(testhooks::RenderToPNG(k, testsupport::ScreenshotDir() + "/kalender_jahr_2021.png"));

  k->SetGanzesJahr(false);
  k->ShowGitter = true;
  k->SetDatum(D(2021, 3, 12));
  k->SetDatumEnde(D(2021, 3, 12));
  // The day under the mouse is set directly, because there is no mouse move in this step.
  k->SetTagUnterMaus(D(2021, 3, 24));
  EXPECT_TRUE(testhooks::RenderToPNG(k, testsupport::ScreenshotDir() + "/kalender_monat_2021_03.png"));

  // Three months around a year end, side by side.
  TForm three(nullptr);
  three.SetClientSize(3 * 380, 340);
  int i = 0;
  for (TDateTime d : {D(2020, 12, 15), D(2021, 1, 15), D(2021, 2, 15)}) {
    // Each calendar is owned by the stack form `three`, which frees them all at the end of the
    // test.
    auto* m = new tKalender(&three);
    m->SetParent(&three);
    m->SetBounds(i++ * 380, 0, 380, 340);
    m->SetGanzesJahr(false);
    m->ShowLegende = false;
    m->SetShowHint(false);
    m->ShowMondBtn = false;
    m->ShowCloseBtn = false;
    m->SetDatum(d);
  }
  EXPECT_TRUE(testhooks::RenderToPNG(&three, testsupport::ScreenshotDir() + "/kalender_drei_monate.png"));

  // The last picture shows a year view without week numbers and outside range mode.
  k->SetGanzesJahr(true);
  k->SetWochenZahlen(false);
  k->Zeitraum = false;
  k->SetDatum(D(2015, 1, 2));
  EXPECT_TRUE(testhooks::RenderToPNG(k, testsupport::ScreenshotDir() + "/kalender_jahr_2015.png"));
}

}  // namespace
