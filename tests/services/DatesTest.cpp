/*
 * Tests the German date and time helpers: formatting a tDatumZeit record in numbered modes;
 * converting between that record, TDateTime serials, packed dates and FILETIMEs; computing spans
 * with borrows; ISO weeks and weekday names; and reading dates back from free text or a format
 * string. Reference serials come from Date, which records a failure for an invalid date but still
 * returns so the test goes on. Failure messages from TimeSpan are gathered by MessageCapture,
 * which installs Collect as InfoMessageProc only while it lives.
 */
#include <gtest/gtest.h>

#include <limits>

#include <vector>

#include "platform/system/Files.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_dates.h"

namespace {

// Shared reference instant for several tests. Its TDateTime form elsewhere is Date(2005, 7, 3)
// plus 9 h 5 min 7 s as a fraction of 86400 seconds.
const tDatumZeit kExample = MakeDatumZeit(2005, 7, 3, 9, 5, 7, 0);  // a Sunday, week 26

// Starts from 0, so an invalid date yields serial 0 along with the non-fatal test failure.
TDateTime Date(int y, int m, int d) {
  TDateTime x = 0;
  EXPECT_TRUE(TryEncodeDateZ(y, m, d, x));
  return x;
}

// One entry per info message; MessageCapture clears it so the counts apply to one test section.
std::vector<WideString> g_messages;
// Matches the InfoMessageProc signature and stores title followed by text as one string, so a
// whole message can be compared at once.
void Collect(const WideString& title, const WideString& text) { g_messages.push_back(title + text); }

// RAII scope for message capture. The destructor resets InfoMessageProc to nullptr so later tests
// do not write into g_messages.
struct MessageCapture {
  MessageCapture() {
    g_messages.clear();
    InfoMessageProc = Collect;
  }
  ~MessageCapture() { InfoMessageProc = nullptr; }
};

}  // namespace

// Each mode is run on kExample and on a value-initialised record. Most modes render the empty
// record as "-", but duration mode 4 and time-only modes 10 and 11 render zeros. Modes 18 and -1
// expect the same text as mode 0.
TEST(FormatDatumZeit, EveryModeOnTheExampleAndOnTheEmptyDate) {
  struct Case {
    int mode;
    const char* example;
    const char* empty;
  };
  const Case cases[] = {
      {0, "9:05  3.07.2005", "-"},
      {1, "9:05:07  3.07.2005", "-"},
      {2, "3.07.2005  9:05:07", "-"},
      {3, "3.07.2005 9:05", "-"},
      {4, "2005 Jahre, 7 Mon, 3 Tage, 9 Stunden, 5 Min, 7 Sek", "0 Sek"},
      {5, "20050703", "-"},
      {6, "03.07.2005", "-"},
      {7, "03.07.2005 09:05", "-"},
      {8, "03.07.05 09:05", "-"},
      {9, "2005 Jahre, 7 Monate, 3 Tage", "-"},
      {10, "09:05:07", "00:00:00"},
      {11, "09:05", "00:00"},
      {12, "Sonntag, 3. Juli 2005", "-"},
      {13, "Sonntag, 3. Juli 2005   26. KW", "-"},
      {14, "03.07.2005 09:05:07", "-"},
      {15, "03.07.", "-"},
      {16, "03.07.05", "-"},
      {17, "3.7.05", "-"},
      {18, "9:05  3.07.2005", "-"},
      {-1, "9:05  3.07.2005", "-"},
  };
  for (const Case& c : cases) {
    // The mode is streamed because all rows share one loop and a failure must name its row.
    EXPECT_EQ(FormatDatumZeit(kExample, c.mode), A(c.example)) << "mode " << c.mode;
    EXPECT_EQ(FormatDatumZeit(tDatumZeit{}, c.mode), A(c.empty)) << "empty, mode " << c.mode;
  }
}

TEST(FormatDatumZeit, YearRulesAndDurations) {
  // The year 1899 counts as no date as well.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1899, 12, 30, 10, 0, 0, 0), 6), "-");
  // Mode 11 shows only the time, so the 1899 no-date rule does not hide it.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1899, 12, 30, 10, 0, 0, 0), 11), "10:00");
  // Mode 8 drops the century.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1999, 1, 1, 0, 0, 0, 0), 8), "01.01.99 00:00");
  // The year 2000 is also cut to two digits, giving "00".
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(2000, 1, 1, 0, 0, 0, 0), 8), "01.01.00 00:00");
  // 1850 keeps all four digits, so the two-digit form applies only to some years, here 1999 and
  // 2000.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1850, 1, 1, 0, 0, 0, 0), 8), "01.01.1850 00:00");
  // Singular words.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1, 1, 1, 1, 1, 1, 0), 4),
            "1 Jahr, 1 Mon, 1 Tag, 1 Stunde, 1 Min, 1 Sek");
  // Mode 4 prints no milliseconds, so 900 ms alone gives "0 Sek".
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(0, 0, 0, 0, 0, 0, 900), 4), "0 Sek");
  // A duration under one year in mode 9.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(0, 3, 2, 0, 0, 0, 0), 9), "3 Monate, 2 Tage");
  // Zero months and days are left out in mode 9 rather than printed as 0.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1, 0, 0, 0, 0, 0, 0), 9), "1 Jahr");
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(1, 2, 0, 0, 0, 0, 0), 9), "1 Jahr, 2 Monate");
  // Mode 12 with an umlaut in the month.
  EXPECT_EQ(FormatDatumZeit(MakeDatumZeit(2005, 3, 1, 0, 0, 0, 0), 12), A("Dienstag, 1. März 2005"));
}

TEST(DateTimeToDatumZeit, DatesDurationsAndBack) {
  // Below 10000 a value is a duration.
  const tDatumZeit d = DateTimeToDatumZeit(1.5);
  // The whole part 1 fills the day field and the fraction 0.5 × 24 fills the hour field with 12.
  EXPECT_EQ(d, MakeDatumZeit(0, 0, 1, 12, 0, 0, 0));
  // Mode 4 drops zero fields, so only the day and the hours appear.
  EXPECT_EQ(FormatDatumZeit(d, 4), "1 Tag, 12 Stunden");
  // Negative and zero serials both map to the empty record.
  EXPECT_EQ(DateTimeToDatumZeit(-1), tDatumZeit{});
  EXPECT_EQ(DateTimeToDatumZeit(0), tDatumZeit{});

  // (32400 + 300 + 7) / 86400 = 32707 / 86400 ≈ 0.37855 of a day.
  const TDateTime x = Date(2005, 7, 3) + (9 * 3600 + 5 * 60 + 7) / 86400.0;
  EXPECT_EQ(DateTimeToDatumZeit(x), kExample);
  // EXPECT_DOUBLE_EQ allows for rounding when the fraction is rebuilt from the record's fields.
  EXPECT_DOUBLE_EQ(DatumZeitToDateTime(kExample), x);
  EXPECT_EQ(FormatDateTimeMode(6, x), "03.07.2005");
  // Years 1001 to 1899 give 0, an invalid part counts 0.
  EXPECT_EQ(DatumZeitToDateTime(MakeDatumZeit(1899, 12, 31, 12, 0, 0, 0)), 0);
  // Hour 25 is invalid, so only the date part counts and the result is that day at midnight.
  EXPECT_DOUBLE_EQ(DatumZeitToDateTime(MakeDatumZeit(2005, 7, 3, 25, 0, 0, 0)), Date(2005, 7, 3));
  // 30 February is invalid, so the date counts 0 and only the 12:00 half day remains.
  EXPECT_DOUBLE_EQ(DatumZeitToDateTime(MakeDatumZeit(2005, 2, 30, 12, 0, 0, 0)), 0.5);

  // Packed date: day in bits 0-4, month in 5-8, year from 2000 in steps of 512.
  EXPECT_EQ(PackedDateToDatumZeit(5 * 512 + (7 << 5) + 3), MakeDatumZeit(2005, 7, 3, 0, 0, 0, 0));
}

TEST(DateTimeToDatumZeit, EncodeChecks) {
  TDateTime x = 0;
  EXPECT_TRUE(TryEncodeDateZ(2000, 2, 29, x));
  // 36585 is the day count from 30.12.1899, the zero of TDateTime, which the next check confirms.
  EXPECT_DOUBLE_EQ(x, 36585);
  EXPECT_TRUE(TryEncodeDateZ(1899, 12, 30, x));
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_TRUE(TryEncodeDateZ(1, 1, 1, x));
  // Year 1 gives a negative serial, so the range reaches back past the epoch; years 0 and 10000
  // are refused below.
  EXPECT_DOUBLE_EQ(x, -693593);
  // 1900 is divisible by 100 but not by 400, so it has no 29 February.
  EXPECT_FALSE(TryEncodeDateZ(1900, 2, 29, x));
  EXPECT_FALSE(TryEncodeDateZ(2005, 13, 1, x));
  EXPECT_FALSE(TryEncodeDateZ(0, 1, 1, x));
  EXPECT_FALSE(TryEncodeDateZ(10000, 1, 1, x));
  // Times are valid up to 23:59:59.999; each field one past its maximum fails.
  EXPECT_TRUE(TryEncodeTimeZ(23, 59, 59, 999, x));
  EXPECT_FALSE(TryEncodeTimeZ(24, 0, 0, 0, x));
  EXPECT_FALSE(TryEncodeTimeZ(0, 60, 0, 0, x));
  EXPECT_FALSE(TryEncodeTimeZ(0, 0, 0, 1000, x));
}

TEST(FileTimeToDateTimeLocal, LocalTimeInTwoSecondSteps) {
  // An all-zero FILETIME counts as not set and converts to 0.
  EXPECT_FALSE(FileTimeIsSet(FILETIME{}));
  EXPECT_EQ(FileTimeToDateTimeLocal(FILETIME{}), 0);
  // 3.7.2005 07:05:07 UTC is 09:05:07 summer time in Berlin; DOS keeps even seconds.
  const FILETIME ft = DateTimeToFileTime(Date(2005, 7, 3) + (7 * 3600 + 5 * 60 + 7) / 86400.0);
  EXPECT_TRUE(FileTimeIsSet(ft));
  EXPECT_EQ(FormatDateTimeMode(14, FileTimeToDateTimeLocal(ft)), "03.07.2005 09:05:06");
  // Before 1980 there is no DOS date.
  EXPECT_EQ(FileTimeToDateTimeLocal(DateTimeToFileTime(Date(1970, 6, 1))), 0);
}

TEST(TimeSpan, BorrowsAndFailure) {
  tDatumZeit span;
  // The hour borrow moves the earlier day to the 29th, the day borrow counts 30 days.
  ASSERT_TRUE(TimeSpan(MakeDatumZeit(2005, 3, 1, 10, 0, 0, 0), MakeDatumZeit(2005, 2, 28, 12, 0, 0, 0),
                       span));
  // Worked: 10 − 12 h borrows 24 h, giving 22 h, and raises the earlier day from 28 to 29. Then 1
  // − 29 borrows 30, giving 2 days, and the months 3 − 2 − 1 leave 0.
  EXPECT_EQ(span, MakeDatumZeit(0, 0, 2, 22, 0, 0, 0));
  // A 31st moves to the 1st of the next month.
  ASSERT_TRUE(TimeSpan(MakeDatumZeit(2005, 2, 1, 10, 0, 0, 0), MakeDatumZeit(2005, 1, 31, 12, 0, 0, 0),
                       span));
  // The hour borrow takes 31.1. to 1.2. Days and months then match, so only 22 h remain.
  EXPECT_EQ(span, MakeDatumZeit(0, 0, 0, 22, 0, 0, 0));
  // Millisecond, second and minute borrows.
  ASSERT_TRUE(TimeSpan(MakeDatumZeit(2005, 1, 1, 1, 0, 0, 0), MakeDatumZeit(2005, 1, 1, 0, 59, 59, 500),
                       span));
  // 1:00:00.000 minus 0:59:59.500 borrows through seconds, minutes and hours and leaves 500 ms.
  EXPECT_EQ(span, MakeDatumZeit(0, 0, 0, 0, 0, 0, 500));
  // Year and month borrow.
  ASSERT_TRUE(TimeSpan(MakeDatumZeit(2006, 2, 5, 0, 0, 0, 0), MakeDatumZeit(2004, 11, 20, 0, 0, 0, 0),
                       span));
  // Worked: days 5 − 20 borrows 30, giving 15. Months 2 − 11 − 1 borrows 12, giving 2. Years 2006
  // − 2004 − 1 gives 1.
  EXPECT_EQ(span, MakeDatumZeit(1, 2, 15, 0, 0, 0, 0));

  MessageCapture capture;
  const tDatumZeit before = MakeDatumZeit(9, 9, 9, 9, 9, 9, 9);
  span = before;
  // A start later than the end fails, leaves span as it was and reports once through
  // InfoMessageProc.
  EXPECT_FALSE(TimeSpan(MakeDatumZeit(2004, 1, 1, 0, 0, 0, 0), MakeDatumZeit(2005, 1, 1, 0, 0, 0, 0),
                        span));
  EXPECT_EQ(span, before);
  // A field that would overflow 16 bits.
  EXPECT_FALSE(TimeSpan(MakeDatumZeit(2005, 1, 1, 0, 0, 0, 65000), MakeDatumZeit(2004, 1, 1, 0, 0, 0, 65001),
                        span));
  EXPECT_EQ(span, before);
  // Both failure paths report, one message each.
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], u"Kann Zeit nicht berechnen.");
}

TEST(WeekOfYear, IsoWeeksAcrossYearEnds) {
  struct Case {
    int y, m, d, week;
  };
  const Case cases[] = {
      {2005, 1, 1, 53},   {2005, 1, 2, 53},  {2005, 1, 3, 1},    {2005, 7, 3, 26},
      {2004, 12, 31, 53}, {2008, 12, 29, 1}, {2009, 12, 31, 53}, {2010, 1, 3, 53},
      {2010, 1, 4, 1},    {2012, 12, 31, 1}, {2015, 12, 28, 53}, {2016, 1, 1, 53},
  };
  // Adding 0.75, that is 18:00, checks that the time of day never moves a date into another week.
  for (const Case& c : cases)
    EXPECT_EQ(WeekOfYear(Date(c.y, c.m, c.d) + 0.75), c.week) << c.y << "-" << c.m << "-" << c.d;
  // Serials in the 1899 range are refused: -1 here, "-" from WeekText and WeekdayText below.
  EXPECT_EQ(WeekOfYear(1.9), -1);
  // The week text takes the calendar year, not the week's.
  EXPECT_EQ(WeekText(Date(2005, 1, 1)), "53. KW 2005");
  EXPECT_EQ(WeekText(Date(2005, 7, 3)), "26. KW 2005");
  EXPECT_EQ(WeekText(1), "-");
}

TEST(WeekOfYear, WeekdaysMondaysAndMonthStarts) {
  EXPECT_EQ(WeekdayName(1), u"Sonntag");
  EXPECT_EQ(WeekdayName(7), u"Samstag");
  // Day numbers wrap: 0 acts as 7, Saturday, and 8 as 1, Sunday.
  EXPECT_EQ(WeekdayName(0), u"Samstag");
  EXPECT_EQ(WeekdayName(8), u"Sonntag");
  EXPECT_EQ(WeekdayShort(5), u"Do");
  EXPECT_EQ(WeekdayText(false, Date(2005, 7, 3)), u"Sonntag");
  EXPECT_EQ(WeekdayText(true, Date(2005, 7, 4)), u"Mo");
  EXPECT_EQ(WeekdayText(true, 1.5), u"-");
  // The time is dropped and an integral serial comes back; a Monday maps to itself.
  EXPECT_EQ(MondayOfWeek(Date(2005, 7, 3) + 0.5), static_cast<int>(Date(2005, 6, 27)));
  EXPECT_EQ(MondayOfWeek(Date(2005, 6, 27)), static_cast<int>(Date(2005, 6, 27)));
  // The 21:36 time on 31.7. is cut off and the serial of the 1st comes back.
  EXPECT_EQ(FirstOfMonth(Date(2005, 7, 31) + 0.9), static_cast<int>(Date(2005, 7, 1)));
  EXPECT_EQ(FirstOfMonth(0.5), -1);
  // Beyond the date range (31.12.9999 is the last day) every week function refuses.
  EXPECT_EQ(WeekOfYear(Date(9999, 12, 31)), 52);
  // NaN, infinities and huge magnitudes each must yield the refusal value of every function.
  for (double x : {1e20, -1e20, 2958466.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(WeekOfYear(x), -1);
    EXPECT_EQ(WeekText(x), "-");
    EXPECT_EQ(WeekdayText(false, x), u"-");
    EXPECT_EQ(MondayOfWeek(x), -1);
    EXPECT_EQ(FirstOfMonth(x), -1);
  }
}

TEST(DateTexts, LocaleAndPlainForms) {
  const TDateTime x = Date(2005, 7, 3) + (9 * 3600 + 5 * 60) / 86400.0;
  EXPECT_EQ(LongDateText(false, x), u"3. Juli 2005");
  // The locale flag false or true gives the same German short forms here.
  EXPECT_EQ(ShortDateText(false, x), "03.07.2005");
  EXPECT_EQ(ShortDateText(true, x), "03.07.2005");
  EXPECT_EQ(ShortTimeText(false, x), "09:05");
  EXPECT_EQ(ShortTimeText(true, x), "09:05");
}

TEST(ParseDateTimeText, FreeFormsAndArchiveForms) {
  struct Case {
    const char* text;
    tDatumZeit z;
  };
  const Case cases[] = {
      {"2005-07-03", MakeDatumZeit(2005, 7, 3, 0, 0, 0, 0)},
      {"03.07.05", MakeDatumZeit(2005, 7, 3, 0, 0, 0, 0)},
      {"03.07.51", MakeDatumZeit(1951, 7, 3, 0, 0, 0, 0)},
      {"9:05", MakeDatumZeit(0, 0, 0, 9, 5, 0, 0)},
      {"9:05:07", MakeDatumZeit(0, 0, 0, 9, 5, 7, 0)},
      // The archive forms.
      {"24.03.03 09:05", MakeDatumZeit(2003, 3, 24, 9, 5, 0, 0)},
      {"01.01.80  0:00", MakeDatumZeit(1980, 1, 1, 0, 0, 0, 0)},
      {"24.03.2003  9:05:07", MakeDatumZeit(2003, 3, 24, 9, 5, 7, 0)},
      {"  9:05:07  3.07.2005 ", MakeDatumZeit(2005, 7, 3, 9, 5, 7, 0)},
      // Bad text: nothing readable gives the year 2000.
      {"", MakeDatumZeit(2000, 0, 0, 0, 0, 0, 0)},
      {"heute", MakeDatumZeit(2000, 0, 0, 0, 0, 0, 0)},
      {"1.2.3.4", MakeDatumZeit(2000, 0, 0, 0, 0, 0, 0)},
      {"ab.cd.ef", MakeDatumZeit(2000, 0, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDateTimeText(c.text), c.z) << c.text;
  // A five-digit year raises ERangeError instead of falling back to the year-2000 result.
  EXPECT_THROW(ParseDateTimeText("1.1.70000"), ERangeError);
}

TEST(ParseDateTimeFormat, ByFormat) {
  tDatumZeit z;
  EXPECT_TRUE(ParseDateTimeFormat("03.07.2005", "tt.mm.jjjj", z));
  EXPECT_EQ(z, MakeDatumZeit(2005, 7, 3, 0, 0, 0, 0));
  // Separators in the format must match the text literally, so dashes fail on dotted text.
  EXPECT_FALSE(ParseDateTimeFormat("03.07.2005", "dd-mm-yyyy", z));
  // yyyy needs four digits, so a three-digit year fails.
  EXPECT_FALSE(ParseDateTimeFormat("03.07.200", "dd.mm.yyyy", z));
  // "m" after "h" is the minute, after "d" or "y" again the month.
  EXPECT_TRUE(ParseDateTimeFormat(" 24.03.03 09:05 ", "dd.mm.yy hh:mm", z));
  EXPECT_EQ(z, MakeDatumZeit(2003, 3, 24, 9, 5, 0, 0));
  EXPECT_TRUE(ParseDateTimeFormat("09:05:07 24.03.2003", "hh:mm:ss dd.mm.yyyy", z));
  EXPECT_EQ(z, MakeDatumZeit(2003, 3, 24, 9, 5, 7, 0));
  // Day 32 is refused, so the format path checks the date instead of zeroing the part.
  EXPECT_FALSE(ParseDateTimeFormat("32.01.2005", "dd.mm.yyyy", z));
  EXPECT_FALSE(ParseDateTimeFormat("xx.yy.zzzz", "dd.mm.yyyy", z));
}

TEST(StrToDateTimeEx, BothReaders) {
  const TDateTime day = Date(2003, 3, 24);
  // An empty format selects the free reader; 9:05 is 545 / 1440 of a day.
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("24.03.03 09:05", ""), day + (9 * 60 + 5) / 1440.0);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("24.03.2003  9:05:07", ""), day + (9 * 3600 + 5 * 60 + 7) / 86400.0);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("01.01.80  0:00", ""), Date(1980, 1, 1));
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("24.03.03 09:05", "dd.mm.yy hh:mm"), day + (9 * 60 + 5) / 1440.0);
  // Bad text: each invalid part counts 0.
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("Unsinn", ""), 0);
  // 31.02. is invalid, so the date counts 0 and 10 h remain: 10 / 24 of a day.
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("31.02.2003 10:00", ""), 10 / 24.0);
  // Hour 25 is invalid, leaving the date at midnight.
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("24.03.2003 25:00", ""), day);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("xx.03.2003", "dd.mm.yyyy"), 0);
}
