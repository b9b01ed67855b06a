/*
 * Checks the calendar arithmetic and the text forms of dates and times. Day numbers count from 30
 * December 1899 as day 0, and the fraction of a day is the time. The tests cover leap-year rules,
 * rounding to the millisecond when a value is split into date and time, the weekday numbering, the
 * FormatDateTime pattern letters, the short Str forms and the German names of the default
 * settings. Tests that change the global FormatSettings call ResetFormatSettings before they end,
 * because later tests expect the defaults.
 */
#include "platform/text/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/text/Exceptions.h"
#include "platform/text/Locale.h"

namespace {

TEST(DateTime, EncodeDateAroundEpochAndLeapYears) {
  // 1900-02-28 is day 60 (2 days to New Year plus 31 plus 27) and 1900-03-01 is day 61, so 1900
  // has no 29 February. 1 January 0001 is the lowest value, at -693593.
  struct Case {
    int y, m, d;
    double value;
  } cases[] = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},        {1900, 2, 28, 60},
      {1900, 3, 1, 61},     {1899, 12, 29, -1},  {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
      {2000, 2, 29, 36585}, {2004, 2, 29, 38046}, {2005, 7, 3, 38536},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    // Packing the date as yyyymmdd lets one assertion show all three parts when it fails.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.value;
  }
  TDateTime t;
  // 1900 and 2100 are centuries not divisible by 400, so they are not leap years; 2400 is.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(2100, 2, 29, t));
  EXPECT_TRUE(TryEncodeDate(2400, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(2005, 13, 1, t));
  // Year 0 lies outside 1..9999 and is refused.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
  EXPECT_FALSE(TryEncodeDate(2005, 4, 31, t));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // Where TryEncodeDate returns false, EncodeDate raises EConvertError with a fixed German
  // message.
  try {
    EncodeDate(2005, 2, 30);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, A("Ungültiges Argument zum Codieren des Datums"));
  }
  // Hour 24 and millisecond 1000 are each one past their range.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
  TDateTime t = EncodeDate(2005, 7, 3) + EncodeTime(10, 20, 30, 456);
  int h, n, s, ms;
  DecodeTime(t, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 102030456);

  // 0.4 ms before midnight still belongs to 23:59:59.999, 0.6 ms before it is the next day.
  TDateTime end = EncodeDate(2005, 7, 4);
  // 1.4 ms before midnight rounds to the nearest millisecond, 1 ms before it, which is
  // 23:59:59.999.
  DecodeTime(end - 1.4 / MSecsPerDay, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
  int y, m, d;
  // 0.4 ms before midnight rounds up to midnight itself, so the date moves to 4 July and every
  // time part is 0.
  DecodeDate(end - 0.4 / MSecsPerDay, y, m, d);
  DecodeTime(end - 0.4 / MSecsPerDay, h, n, s, ms);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(h + n + s + ms, 0);

  // Before the epoch the day counts back and the time forward.
  DecodeDate(-1.25, y, m, d);
  // The whole part -1 gives 29 December 1899, and the fraction's size 0.25 gives 06:00.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // -0.5 has whole part 0, so it falls on 30 December 1899 at 12:00.
  DecodeDate(-0.5, y, m, d);
  DecodeTime(-0.5, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
  EXPECT_EQ(h, 12);
  // Outside 1..9999 the date is empty.
  DecodeDate(-693594, y, m, d);
  // -693594 is one below 1 January 0001, so year, month and day all come back as 0.
  EXPECT_EQ(y + m + d, 0);
}

// Weekdays run from Sunday as 1 to Saturday as 7. 3 July 2005 is a Sunday and 29 February 2000 a
// Tuesday.
TEST(DateTime, DayOfWeekSundayIsOne) {
  EXPECT_EQ(DayOfWeek(0), 7);  // 30.12.1899 was a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2005, 7, 3)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2000, 2, 29)), 3);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);
}

TEST(DateTime, FormatDateTimePatterns) {
  const TDateTime t = EncodeDate(2005, 7, 3) + EncodeTime(9, 5, 7, 8);
  const TDateTime evening = EncodeDate(2005, 3, 1) + EncodeTime(21, 0, 0, 0);
  // Letters are read without regard to case. "mm" right after an hour means minutes ("h:mm" gives
  // "9:05") and elsewhere means the month. '/' prints the current DateSeparator, and quoted text
  // is copied as it stands. am/pm, AM/PM and a/p switch to a 12-hour clock and keep the case
  // given. "c" and the empty pattern drop the time of a whole day.
  struct Case {
    const char* format;
    TDateTime value;
    AnsiString text;
  } cases[] = {
      {"dd.mm.yyyy", t, "03.07.2005"},
      {"d.m.yy", t, "3.7.05"},
      {"dd.MM.yyyy", t, "03.07.2005"},
      {"ddd, dd. mmm", t, "So, 03. Jul"},
      {"dddd", t, "Sonntag"},
      {"mmmm yyyy", evening, A("März 2005")},
      {"mmm", evening, A("Mär")},
      {"hh:nn:ss.zzz", t, "09:05:07.008"},
      {"h:mm", t, "9:05"},
      {"hh:mm:ss", t, "09:05:07"},
      {"z", t, "8"},
      {"ddddd", t, "03.07.2005"},
      {"dddddd", t, "Sonntag, 3. Juli 2005"},
      {"c", t, "03.07.2005 09:05:07"},
      {"", t, "03.07.2005 09:05:07"},
      {"c", EncodeDate(2005, 7, 3), "03.07.2005"},
      {"t", t, "09:05"},
      {"tt", t, "09:05:07"},
      {"yyyy/mm/dd", t, "2005.07.03"},
      {"'Heute' dd", t, "Heute 03"},
      {"\"mm\" mm", t, "mm 07"},
      {"h am/pm", evening, "9 pm"},
      {"h:nn AM/PM", t, "9:05 AM"},
      {"hh a/p", evening, "09 p"},
      {"dd.mm.yyyy", 0, "30.12.1899"},
      {"yyyy-mm-dd", -1.25, "1899-12-29"},
      {"dd.mm.yyyy", EncodeDate(1, 1, 1), "01.01.0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value), c.text) << c.format;
}

// The date-time text is the "c" form for every value: whole days, times rounded to the next
// second or day, the edges of the calendar, values outside it, other separators and forms.
TEST(DateTime, DateTimeTextIsTheShortForm) {
  std::vector<TDateTime> values = {0, -1.25, -0.5, 0.5, 1e-9, 36526, 36526.999999, 36526.9999999, 2958465.99999,
                                   2958466, -693594, -693595, 1e300, -1e300, std::nan(""), EncodeDate(1, 1, 1),
                                   EncodeDate(999, 12, 31) + EncodeTime(23, 59, 59, 999)};
  // Steps of 7.123456789 days from 33000 give many times of day, each with a fraction of a
  // millisecond.
  for (int k = 0; k < 2000; ++k) values.push_back(33000 + k * 7.123456789);
  // Run 1 changes the time separator, and run 2 keeps that change and also sets the long time
  // format. Both functions must read the same settings in each run.
  for (int settings = 0; settings < 3; ++settings) {
    if (settings == 1) FormatSettings.TimeSeparator = '.';
    if (settings == 2) FormatSettings.LongTimeFormat = "hh:nn";
    for (TDateTime v : values) EXPECT_EQ(FormatDateTime("c", v), DateTimeToStr(v)) << v << " settings " << settings;
  }
  ResetFormatSettings();
}

TEST(DateTime, StrForms) {
  const TDateTime t = EncodeDate(2005, 7, 3) + EncodeTime(9, 5, 7, 0);
  EXPECT_EQ(DateToStr(t), "03.07.2005");
  EXPECT_EQ(TimeToStr(t), "09:05:07");
  EXPECT_EQ(DateTimeToStr(t), "03.07.2005 09:05:07");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2005, 7, 3)), "03.07.2005");
  // The separator written as '/' in ShortDateFormat is replaced by DateSeparator, giving
  // 2005-07-03.
  FormatSettings.ShortDateFormat = "yyyy/mm/dd";
  FormatSettings.DateSeparator = '-';
  EXPECT_EQ(DateToStr(t), "2005-07-03");
  ResetFormatSettings();
  EXPECT_EQ(DateToStr(t), "03.07.2005");
}

TEST(Locale, GermanNamesIn1252) {
  // Month names start with January and day names with Sunday at index 0, so [2] is March and [9]
  // is October.
  EXPECT_EQ(FormatSettings.LongMonthNames[2], A("März"));
  EXPECT_EQ(FormatSettings.LongMonthNames[11], "Dezember");
  EXPECT_EQ(FormatSettings.ShortMonthNames[9], "Okt");
  EXPECT_EQ(FormatSettings.LongDayNames[0], "Sonntag");
  EXPECT_EQ(FormatSettings.ShortDayNames[6], "Sa");
  EXPECT_EQ(FormatSettings.CurrencyString, A("€"));
}

}  // namespace
