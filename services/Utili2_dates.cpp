/*
 * Converts between the record tDatumZeit, the floating day count TDateTime (day 0 is 30.12.1899,
 * the fraction the time of day), packed and file-system dates, and text. Parsing runs through
 * ParseDateTimeText or ParseDateTimeFormat into a tDatumZeit, which StrToDateTimeEx then encodes
 * with TryEncodeDateZ and TryEncodeTimeZ. Formatting goes the other way, through
 * DateTimeToDatumZeit and FormatDatumZeit. The same record also holds durations: TimeSpan
 * subtracts field by field, and DateTimeToDatumZeit reads small values as a span. Texts and
 * messages pass through two optional hooks, which fall back to FillTemplate and the log when
 * unset.
 */
#include "services/Utili2_dates.h"

#include <algorithm>
#include <cmath>

#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Locale.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tools_translate.h"

// Optional translation hook; while it is null, TranslateTextZ only runs FillTemplate over the
// text.
TTranslateProc TranslateTextProc = nullptr;
TMessageProc InfoMessageProc = nullptr;

WideString TranslateTextZ(const WideString& text, const AnsiString& context) {
  if (TranslateTextProc) return TranslateTextProc(text, context);
  return FillTemplate(text);
}

void ShowInfoMessageZ(const WideString& title, const WideString& text) {
  if (InfoMessageProc) {
    InfoMessageProc(title, text);
    return;
  }
  // Without a hook the message goes to the log as "title: text", or as the text alone when the
  // title is empty.
  LogLine(WideToAnsi(title.empty() ? text : title + u": " + text), 0);
}

namespace {

AnsiString Tr(const char* utf8, const char* context) {
  return WideToAnsi(TranslateTextZ(W(utf8), context));
}

AnsiString N(unsigned v) { return std::to_string(v); }

// Pads with leading zeros and never shortens: Pad(7, 2) gives "07", while Pad(2024, 2) stays
// "2024".
AnsiString Pad(unsigned v, size_t width) {
  AnsiString s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Trims and drops one final ",".
AnsiString FinishWords(const AnsiString& s) {
  AnsiString t = Trim(s);
  // "3 Jahre, 2 Monate, " trims to "3 Jahre, 2 Monate," and ends as "3 Jahre, 2 Monate".
  if (!t.empty() && t.back() == ',') t.pop_back();
  return t;
}

AnsiString LongMonthName(unsigned month) {
  // Months are 1-based; 0 or anything above 12 gives an empty name instead of indexing outside the
  // twelve names.
  if (month < 1 || month > 12) return AnsiString();
  return FormatSettings.LongMonthNames[month - 1];
}

// ISO weekday, Monday = 1 .. Sunday = 7, of a day number.
int IsoWeekday(int64_t day) {
  // 30.12.1899 (day 0) was a Saturday.
  int64_t r = (day + 5) % 7;
  // C++ % keeps the sign of the dividend, so negative days need the correction. Day -6 gives (-6 +
  // 5) % 7 = -1, then 6, ISO weekday 7, a Sunday. Day 0 gives 5 + 1 = 6, a Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

// floor, not truncation, so a time before day 0 such as -0.25 belongs to day -1.
int64_t DayNumber(TDateTime x) { return static_cast<int64_t>(std::floor(x)); }

// 1.1.0001 up to 31.12.9999 (also false for NaN and infinities).
bool InDateRange(TDateTime x) { return x >= -693593.0 && x < 2958466.0; }

AnsiString Mode12(const tDatumZeit& z) {
  TDateTime d = 0;
  WideString wd;
  // An invalid date leaves the weekday empty, so the text then starts with ", ".
  if (TryEncodeDateZ(z.Year, z.Month, z.Day, d)) wd = WeekdayName(DayOfWeek(d));
  return WideToAnsi(wd) + ", " + N(z.Day) + ". " + LongMonthName(z.Month) + " " + N(z.Year);
}

}  // namespace

void ClearDatumZeit(tDatumZeit& z) { z = tDatumZeit{}; }

tDatumZeit MakeDatumZeit(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                         uint16_t minute, uint16_t second, uint16_t millisecond) {
  return tDatumZeit{year, month, day, hour, minute, second, millisecond};
}

namespace {
tDatumZeit CalendarOf(TDateTime x) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(x, y, mo, d);
  DecodeTime(x, h, mi, s, ms);
  return MakeDatumZeit(static_cast<uint16_t>(y), static_cast<uint16_t>(mo),
                       static_cast<uint16_t>(d), static_cast<uint16_t>(h),
                       static_cast<uint16_t>(mi), static_cast<uint16_t>(s),
                       static_cast<uint16_t>(ms));
}
}  // namespace

tDatumZeit DateTimeToDatumZeit(TDateTime x) {
  tDatumZeit z;
  if (!(x >= 0)) return z;  // also NaN
  // Values from 10000 on are read as calendar dates, while smaller non-negative values are
  // durations, measured as the span from 1.1.2000 to 1.1.2000 plus x. x = 1.5 gives Later 2.1.2000
  // 12:00 and Earlier 1.1.2000 0:00, a span of 1 day and 12 hours.
  if (x >= 10000) return CalendarOf(x);
  constexpr TDateTime kBase = 36526;  // 1.1.2000
  TimeSpan(CalendarOf(kBase + x), CalendarOf(kBase), z);
  return z;
}

TDateTime DatumZeitToDateTime(const tDatumZeit& z) {
  // Years 1001 to 1899 give 0 without looking at the other fields. Year 0 fails TryEncodeDateZ, so
  // only the time of day is returned; 6:00 then gives 0.25.
  if (z.Year >= 1001 && z.Year <= 1899) return 0;
  TDateTime d = 0, t = 0;
  if (!TryEncodeDateZ(z.Year, z.Month, z.Day, d)) d = 0;
  if (!TryEncodeTimeZ(z.Hour, z.Minute, z.Second, 0, t)) t = 0;
  return d + t;
}

tDatumZeit NowDatumZeit() { return DateTimeToDatumZeit(Now()); }

// Bits 9 and up hold the years after 2000, bits 5 to 8 the month and bits 0 to 4 the day: w = 24 *
// 512 + 3 * 32 + 15 = 12399 gives 15.3.2024.
tDatumZeit PackedDateToDatumZeit(uint16_t w) {
  return MakeDatumZeit(static_cast<uint16_t>(w / 512 + 2000), static_cast<uint16_t>((w >> 5) & 15),
                       static_cast<uint16_t>(w & 31), 0, 0, 0, 0);
}

bool TryEncodeDateZ(int year, int month, int day, TDateTime& x) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int len = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > len) return false;
  // Days from 1.1.0001 to the date, then shifted to 30.12.1899.
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t y = year - 1;
  // Counts whole days from 1.1.0001 with the Gregorian leap rule; subtracting 693593 puts
  // 30.12.1899 at 0 and 1.1.2000 at 730119 - 693593 = 36526.
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + kBefore[month - 1] + day - 1;
  // kBefore is for a non-leap year, so a leap year adds its extra day only to dates after
  // February.
  if (month > 2 && leap) ++n;
  x = static_cast<TDateTime>(n - 693593);
  return true;
}

bool TryEncodeTimeZ(int hour, int minute, int second, int millisecond, TDateTime& x) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  // Fraction of a day from milliseconds: 12:00:00 gives 43200000 / 86400000 = 0.5.
  x = (((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond) / MSecsPerDay;
  return true;
}

bool FileTimeIsSet(const FILETIME& ft) { return FileTimeToU64(ft) != 0; }

TDateTime FileTimeToDateTimeLocal(const FILETIME& ft) {
  if (!FileTimeIsSet(ft)) return 0;
  FILETIME local;
  WORD dosDate = 0, dosTime = 0;
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime))
    return 0;
  TDateTime d = 0, t = 0;
  // The local time is taken in its DOS form: the year since 1980 in bits 9 and up, the month in
  // bits 5 to 8, the day in bits 0 to 4. Seconds are stored halved, so odd seconds come back as
  // the even second below. An invalid date gives 0; an invalid time keeps the date alone.
  if (!TryEncodeDateZ((dosDate >> 9) + 1980, (dosDate >> 5) & 15, dosDate & 31, d)) return 0;
  if (!TryEncodeTimeZ(dosTime >> 11, (dosTime >> 5) & 63, (dosTime & 31) * 2, 0, t)) t = 0;
  return d + t;
}

// Subtracts field by field from milliseconds up. When the earlier field is larger, the later one
// borrows (1000 ms, 60 s, 60 min, 24 h, 30 days, 12 months) and the earlier next-higher field
// grows by one. Later 10.5 8:15 minus Earlier 9.5 22:45: minutes give 75 - 45 = 30 and the earlier
// hour becomes 23; hours give 32 - 23 = 9 and the earlier day becomes 10; the span is 9 hours 30
// minutes.
bool TimeSpan(tDatumZeit Later, tDatumZeit Earlier, tDatumZeit& Span) {
  // Wide fields so that a borrow cannot wrap; any result outside 16 bits is an overflow.
  int64_t l[7] = {Later.Year,   Later.Month,  Later.Day,        Later.Hour,
                  Later.Minute, Later.Second, Later.Millisecond};
  int64_t e[7] = {Earlier.Year,   Earlier.Month,  Earlier.Day,        Earlier.Hour,
                  Earlier.Minute, Earlier.Second, Earlier.Millisecond};
  int64_t s[7] = {};
  bool overflow = false;
  auto step = [&](int i, int64_t borrow) {
    if (e[i] > l[i]) {
      e[i - 1] += 1;
      l[i] += borrow;
    }
    s[i] = l[i] - e[i];
    if (s[i] < 0 || s[i] > 0xFFFF || l[i] > 0xFFFF || e[i - 1] > 0xFFFF) overflow = true;
  };
  step(6, 1000);  // milliseconds
  step(5, 60);    // seconds
  step(4, 60);    // minutes
  // Hours: the earlier day moves on, a 31st to the 1st of the next month.
  if (e[3] > l[3]) {
    if (e[2] == 31) {
      e[2] = 1;
      e[1] += 1;
    } else {
      e[2] += 1;
    }
    l[3] += 24;
  }
  s[3] = l[3] - e[3];
  if (s[3] < 0 || s[3] > 0xFFFF || e[2] > 0xFFFF || e[1] > 0xFFFF) overflow = true;
  // A day borrow always adds 30, whatever the month's length.
  step(2, 30);  // days
  step(1, 12);  // months
  // On overflow, or when the earlier year is after the later one, a translated message is shown
  // and Span is left as it was.
  if (overflow || e[0] > l[0]) {
    ShowInfoMessageZ(WideString(), TranslateTextZ(W("Kann Zeit nicht berechnen."), "system"));
    return false;
  }
  s[0] = l[0] - e[0];
  Span = MakeDatumZeit(static_cast<uint16_t>(s[0]), static_cast<uint16_t>(s[1]),
                       static_cast<uint16_t>(s[2]), static_cast<uint16_t>(s[3]),
                       static_cast<uint16_t>(s[4]), static_cast<uint16_t>(s[5]),
                       static_cast<uint16_t>(s[6]));
  return true;
}

AnsiString FormatDatumZeit(const tDatumZeit& z, int Mode) {
  // Modes outside 0 to 17 fall back to mode 0, e.g. 9:07 on 5.3.2024 as "9:07  5.03.2024".
  if (Mode < 0 || Mode > 17) Mode = 0;
  // Year 0 or 1899 means no date is set; most modes then print "-", but the duration mode 4 and
  // the time-only modes 10 and 11 still print.
  const bool noDate = z.Year == 0 || z.Year == 1899;
  if (Mode == 9) {
    // A duration of years, months and days; under a year is still a duration.
    if (z.Year == 1899) return "-";
    AnsiString s;
    if (z.Year != 0) s += N(z.Year) + " " + Tr(z.Year == 1 ? "Jahr" : "Jahre", "zeit") + ", ";
    if (z.Month != 0) s += N(z.Month) + " " + Tr("Monate", "zeit") + ", ";
    if (z.Day != 0) s += N(z.Day) + " " + Tr("Tage", "zeit");
    s = FinishWords(s);
    return s.empty() ? AnsiString("-") : s;
  }
  if (noDate && Mode != 4 && Mode != 10 && Mode != 11) return "-";
  switch (Mode) {
    case 1:
      return N(z.Hour) + ":" + Pad(z.Minute, 2) + ":" + Pad(z.Second, 2) + "  " + N(z.Day) + "." +
             Pad(z.Month, 2) + "." + Pad(z.Year, 4);
    case 2:
      return N(z.Day) + "." + Pad(z.Month, 2) + "." + Pad(z.Year, 4) + "  " + N(z.Hour) + ":" +
             Pad(z.Minute, 2) + ":" + Pad(z.Second, 2);
    case 3:
      return N(z.Day) + "." + Pad(z.Month, 2) + "." + Pad(z.Year, 4) + " " + N(z.Hour) + ":" +
             Pad(z.Minute, 2);
    case 4: {
      AnsiString s;
      if (z.Year) s += N(z.Year) + " " + Tr(z.Year == 1 ? "Jahr" : "Jahre", "zeit") + ", ";
      if (z.Month) s += N(z.Month) + " " + Tr("Mon", "zeit") + ", ";
      if (z.Day) s += N(z.Day) + " " + Tr(z.Day == 1 ? "Tag" : "Tage", "zeit") + ", ";
      if (z.Hour) s += N(z.Hour) + " " + Tr(z.Hour == 1 ? "Stunde" : "Stunden", "zeit") + ", ";
      if (z.Minute) s += N(z.Minute) + " " + Tr("Min", "zeit") + ", ";
      if (z.Second) s += N(z.Second) + " " + Tr("Sek", "zeit");
      s = FinishWords(s);
      return s.empty() ? "0 " + Tr("Sek", "zeit") : s;
    }
    case 5:
      return Pad(z.Year, 4) + Pad(z.Month, 2) + Pad(z.Day, 2);
    case 6:
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + "." + Pad(z.Year, 4);
    case 7:
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + "." + Pad(z.Year, 4) + " " + Pad(z.Hour, 2) +
             ":" + Pad(z.Minute, 2);
    case 8: {
      unsigned y = z.Year;
      // Years from 2000 lose 2000 and years 1900 to 1999 lose 1900, so 2024 gives 24 and 1985
      // gives 85; earlier years stay whole, since Pad never shortens.
      if (y > 1999)
        y -= 2000;
      else if (y >= 1900)
        y -= 1900;
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + "." + Pad(y, 2) + " " + Pad(z.Hour, 2) + ":" +
             Pad(z.Minute, 2);
    }
    case 10:
      return Pad(z.Hour, 2) + ":" + Pad(z.Minute, 2) + ":" + Pad(z.Second, 2);
    case 11:
      return Pad(z.Hour, 2) + ":" + Pad(z.Minute, 2);
    case 12:
      return Mode12(z);
    case 13: {
      TDateTime d = 0;
      // The week is -1 when the fields are not a valid date.
      const int week = TryEncodeDateZ(z.Year, z.Month, z.Day, d) ? WeekOfYear(d) : -1;
      return Mode12(z) + "   " + std::to_string(week) + ". KW";
    }
    case 14:
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + "." + Pad(z.Year, 4) + " " + Pad(z.Hour, 2) +
             ":" + Pad(z.Minute, 2) + ":" + Pad(z.Second, 2);
    case 15:
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + ".";
    case 16: {
      const AnsiString y = N(z.Year);
      // Keeps the last two digits of the year, so "2024" gives "24"; a one-digit year stays as it
      // is.
      return Pad(z.Day, 2) + "." + Pad(z.Month, 2) + "." + y.substr(y.size() > 2 ? y.size() - 2 : 0);
    }
    case 17: {
      const AnsiString y = N(z.Year);
      return N(z.Day) + "." + N(z.Month) + "." + y.substr(y.size() > 2 ? y.size() - 2 : 0);
    }
    default:  // 0
      return N(z.Hour) + ":" + Pad(z.Minute, 2) + "  " + N(z.Day) + "." + Pad(z.Month, 2) + "." +
             Pad(z.Year, 4);
  }
}

AnsiString FormatDateTimeMode(int Mode, TDateTime x) {
  return FormatDatumZeit(DateTimeToDatumZeit(x), Mode);
}

WideString LongDateText(bool UseLocale, TDateTime x) {
  if (UseLocale) return AnsiToWide(FormatDateTime(FormatSettings.LongDateFormat, x));
  int y, m, d;
  DecodeDate(x, y, m, d);
  return AnsiToWide(std::to_string(d) + ". " + LongMonthName(static_cast<unsigned>(m)) + " " +
                    std::to_string(y));
}

AnsiString ShortDateText(bool UseLocale, TDateTime x) {
  if (UseLocale) return FormatDateTime(FormatSettings.ShortDateFormat, x);
  int y, m, d;
  DecodeDate(x, y, m, d);
  return Pad(static_cast<unsigned>(d), 2) + "." + Pad(static_cast<unsigned>(m), 2) + "." +
         std::to_string(y);
}

AnsiString ShortTimeText(bool UseLocale, TDateTime x) {
  if (UseLocale) return FormatDateTime(FormatSettings.ShortTimeFormat, x);
  int h, mi, s, ms;
  DecodeTime(x, h, mi, s, ms);
  return Pad(static_cast<unsigned>(h), 2) + ":" + Pad(static_cast<unsigned>(mi), 2);
}

WideString WeekdayName(int n) {
  static const char* const kNames[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                        "Donnerstag", "Freitag", "Samstag"};
  // Numbering starts on Sunday: 1 is Sonntag and 7 Samstag; 0 also gives Samstag, and any other
  // value Sonntag.
  const char* name = kNames[0];
  if (n >= 1 && n <= 7)
    name = kNames[n - 1];
  else if (n == 0)
    name = kNames[6];
  return TranslateTextZ(W(name), "wochentag");
}

WideString WeekdayShort(int n) { return WeekdayName(n).substr(0, 2); }

WideString WeekdayText(bool Short, TDateTime x) {
  if (!(x >= 2) || !InDateRange(x)) return u"-";
  const int n = DayOfWeek(x);
  return Short ? WeekdayShort(n) : WeekdayName(n);
}

int WeekOfYear(TDateTime x) {
  if (!(x >= 2) || !InDateRange(x)) return -1;
  const int64_t day = DayNumber(x);
  // An ISO week belongs to the year of its Thursday. A Wednesday 1 January has its Thursday on 2
  // January, so the week is 1 / 7 + 1 = 1. A Friday 1 January has its Thursday on 31 December and
  // counts in the previous year's last week.
  const int64_t thursday = day - IsoWeekday(day) + 4;
  int y, m, d;
  DecodeDate(static_cast<TDateTime>(thursday), y, m, d);
  TDateTime jan1 = 0;
  TryEncodeDateZ(y, 1, 1, jan1);
  return static_cast<int>((thursday - static_cast<int64_t>(jan1)) / 7 + 1);
}

AnsiString WeekText(TDateTime x) {
  if (!(x >= 2) || !InDateRange(x)) return "-";
  int y, m, d;
  DecodeDate(x, y, m, d);
  // The template and its two values, week and year, are joined with "|" and handed whole to
  // translation under the context "kalenderwoche".
  const WideString t = u"%a. KW %b|" + AnsiToWide(std::to_string(WeekOfYear(x))) + u"|" +
                       AnsiToWide(std::to_string(y));
  return WideToAnsi(TranslateTextZ(t, "kalenderwoche"));
}

int MondayOfWeek(TDateTime x) {
  if (!InDateRange(x)) return -1;
  const int64_t day = DayNumber(x);
  // Steps back to Monday as a day number; a Sunday, ISO weekday 7, goes back 6 days.
  return static_cast<int>(day - (IsoWeekday(day) - 1));
}

int FirstOfMonth(TDateTime x) {
  if (!(x >= 1) || !InDateRange(x)) return -1;
  int y, m, d;
  DecodeDate(x, y, m, d);
  // Day number of the 1st: the 15th of a month goes back 14 days.
  return static_cast<int>(DayNumber(x)) - (d - 1);
}

namespace {

// Reads one numeric field; anything outside 0 to 65535 throws ERangeError, which StrToDateTimeSafe
// turns into 0.
uint16_t Field(const AnsiString& text) {
  const int64_t v = StrToInt64Safe(text, false);
  if (v < 0 || v > 0xFFFF) throw ERangeError(A("Fehler bei Bereichsprüfung"));
  return static_cast<uint16_t>(v);
}

// Splits at any of the separator characters; empty pieces are kept.
void SplitAt(const AnsiString& s, const char* seps, AnsiString* out, int count) {
  int i = 0;
  AnsiString cur;
  for (char c : s) {
    bool isSep = false;
    for (const char* p = seps; *p; ++p) isSep = isSep || *p == c;
    // At most count fields are filled. "1.2.2024" with "." and count 3 gives "1", "2", "2024",
    // while count 2 gives "1" and "2.2024". Neighbouring separators give empty fields.
    if (isSep && i < count - 1) {
      out[i++] = cur;
      cur.clear();
    } else if (!isSep) {
      cur += c;
    } else {
      // Beyond the last wanted field: the rest stays with it.
      cur += c;
    }
  }
  // Slots after the last field found are left as they were.
  if (i < count) out[i] = cur;
}

size_t CountOf(const AnsiString& s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

// Two-digit years: 0 to 49 become 2000 to 2049 and 50 to 99 become 1950 to 1999; larger years
// stay.
uint16_t Widen(uint16_t year) {
  if (year < 50) return static_cast<uint16_t>(year + 2000);
  if (year < 100) return static_cast<uint16_t>(year + 1900);
  return year;
}

}  // namespace

tDatumZeit ParseDateTimeText(const AnsiString& Text) {
  AnsiString t;
  {
    const AnsiString trimmed = Trim(Text);
    t.reserve(trimmed.size());
    // Runs of spaces shrink to one, so "1.2.2024   10:30" splits into the same fields as with a
    // single space.
    for (char c : trimmed)
      if (!(c == ' ' && !t.empty() && t.back() == ' ')) t += c;
  }
  tDatumZeit z;
  const size_t colons = CountOf(t, ':');
  const size_t dots = CountOf(t, '.');
  const size_t firstColon = t.find(':');
  const size_t firstDot = t.find('.');
  auto readDateFirst = [&]() {  // day.month.year hour:minute[:second]
    AnsiString f[6];
    SplitAt(t, ". :", f, 6);
    z.Day = Field(f[0]);
    z.Month = Field(f[1]);
    z.Year = Field(f[2]);
    z.Hour = Field(f[3]);
    z.Minute = Field(f[4]);
    z.Second = Field(f[5]);
  };
  // Exactly "yyyy-mm-dd", e.g. "2024-03-05", is read by position.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    z.Year = Field(t.substr(0, 4));
    z.Month = Field(t.substr(5, 2));
    z.Day = Field(t.substr(8, 2));
  } else if (firstDot != AnsiString::npos) {
    // Time before date, e.g. "10:30:00 1.2.2024", with two colons and two dots.
    if (colons == 2 && dots == 2 && firstColon < firstDot) {
      AnsiString f[6];
      SplitAt(t, ": .", f, 6);
      z.Hour = Field(f[0]);
      z.Minute = Field(f[1]);
      z.Second = Field(f[2]);
      z.Day = Field(f[3]);
      z.Month = Field(f[4]);
      z.Year = Field(f[5]);
    } else if ((colons == 1 || colons == 2) && dots == 2 && firstDot < firstColon) {
      readDateFirst();
    } else if (colons > 0 && CountOf(t, '-') == 2 && t.find('-') < firstColon) {
      readDateFirst();
    } else if (dots == 2) {
      AnsiString f[3];
      SplitAt(t, ".", f, 3);
      z.Day = Field(f[0]);
      z.Month = Field(f[1]);
      z.Year = Field(f[2]);
    }
  } else if (firstColon != AnsiString::npos) {
    AnsiString f[3];
    SplitAt(t, ":", f, 3);
    z.Hour = Field(f[0]);
    z.Minute = Field(f[1]);
    z.Second = Field(f[2]);
    return z;  // a pure time: no year widening
  }
  z.Year = Widen(z.Year);
  return z;
}

bool ParseDateTimeFormat(const AnsiString& Text, const AnsiString& Format, tDatumZeit& z) {
  const AnsiString t = Trim(Text);
  ClearDatumZeit(z);
  // Positional: the trimmed text must be as long as the format, and each '.', '-' or ':' in the
  // format must stand at the same place in the text.
  if (t.size() != Format.size()) return false;
  AnsiString f = LowerCase(Format);
  for (char& c : f) {
    // 'j' is read as 'y' and 't' as 'd', so "tt.mm.jjjj" works like "dd.mm.yyyy".
    if (c == 'j') c = 'y';
    if (c == 't') c = 'd';
  }
  for (size_t i = 0; i < f.size(); ++i)
    if ((f[i] == '.' || f[i] == '-' || f[i] == ':') && t[i] != f[i]) return false;
  // 'm' means month or minute by context. It starts as month when 'y' comes before 'h', or when
  // there is a 'y' and no 'h'. Afterwards 'd' and 'y' switch it to month, and 'h' and 's' to
  // minute. "dd.mm.yyyy hh:mm" on "05.03.2024 09:15" reads month 3 and minute 15.
  const size_t h = f.find('h'), y = f.find('y');
  bool mIsMonth;
  if (h != AnsiString::npos && y != AnsiString::npos)
    mIsMonth = y < h;
  else
    mIsMonth = y != AnsiString::npos;
  // Accumulate in wide integers; values beyond 16 bits cannot be valid.
  uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Each value stops growing at 1000000, so long digit runs cannot overflow 32 bits; a non-digit
  // at a digit place counts as 0.
  auto add = [](uint32_t& v, int digit) { v = std::min<uint32_t>(v * 10 + digit, 1000000); };
  for (size_t i = 0; i < f.size(); ++i) {
    const int digit = (t[i] >= '0' && t[i] <= '9') ? t[i] - '0' : 0;
    switch (f[i]) {
      case 'd': add(day, digit); mIsMonth = true; break;
      case 'm': add(mIsMonth ? month : minute, digit); break;
      case 'y': add(year, digit); mIsMonth = true; break;
      case 'h': add(hour, digit); mIsMonth = false; break;
      case 's': add(second, digit); mIsMonth = false; break;
      default: break;
    }
  }
  if (year < 50)
    year += 2000;
  else if (year < 100)
    year += 1900;
  auto clip = [](uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); };
  z = MakeDatumZeit(clip(year), clip(month), clip(day), clip(hour), clip(minute), clip(second), 0);
  // z is filled even when false is returned; only day 1 to 31 and month 1 to 12 are checked.
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

TDateTime StrToDateTimeEx(const AnsiString& Text, const AnsiString& Format) {
  tDatumZeit z;
  // ParseDateTimeFormat fills z even when it returns false, and the fields are encoded either way;
  // a date part that fails encoding becomes 0, and so does a time part.
  if (Format.empty())
    z = ParseDateTimeText(Text);
  else
    ParseDateTimeFormat(Text, Format, z);
  TDateTime d = 0, t = 0;
  if (!TryEncodeDateZ(z.Year, z.Month, z.Day, d)) d = 0;
  if (!TryEncodeTimeZ(z.Hour, z.Minute, z.Second, 0, t)) t = 0;
  return d + t;
}

TDateTime StrToDateTimeSafe(const AnsiString& Text, const AnsiString& Format) {
  try {
    return StrToDateTimeEx(Text, Format);
  } catch (const ERangeError&) {
    return 0;
  }
}
