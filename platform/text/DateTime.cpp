/*
 * Converts between TDateTime day counts and calendar fields, and renders them as text. Split turns
 * a value into a day number counted from 1.1.0001 plus the milliseconds of the day. DecodeAll
 * breaks that into a Fields record, and the decode, day-of-week and format entry points all read
 * from it. FormatInto walks a pattern letter by letter and takes names, separators and nested
 * short and long formats from the global FormatSettings. Encoding goes the other way through
 * TryEncodeDate and TryEncodeTime, and their throwing wrappers raise EConvertError.
 */
#include "platform/text/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text/Exceptions.h"
#include "platform/text/Locale.h"

namespace {

// Adding this to a TDateTime day count makes 1.1.0001 day 1, so the cycle arithmetic in DecodeAll
// starts on a 400-year boundary.
constexpr int kDateDelta = 693594;  // days from 1.1.0001 to 30.12.1899
constexpr int64_t kMSecsPerDay = 86400000;

// Month lengths indexed [leap][month]. Index 0 is a placeholder so months count from 1. The rows
// differ only in February.
constexpr int kDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number since 1.1.0001 (day 1) and milliseconds of the day, rounded to the millisecond.
// Negative values count the date towards the past and the time forwards (trunc/abs frac).
void Split(TDateTime d, int64_t& date, int64_t& msec) {
  // NaN and infinities return before the offset is added, so the date is 0, which DecodeAll treats
  // as outside the calendar.
  if (!std::isfinite(d)) { date = 0; msec = 0; return; }
  // Rounding to whole milliseconds first lets a value a hair below midnight carry into
  // 00:00:00.000 of the next day instead of showing 23:59:59.999.
  double total = std::nearbyint(d * MSecsPerDay);
  // Clamping keeps the conversion to int64_t in range.
  if (total > 9.2e18) total = 9.2e18;
  if (total < -9.2e18) total = -9.2e18;
  int64_t t = static_cast<int64_t>(total);
  // Worked example: -1.25 gives t = -108000000, so date = -1 and msec = 21600000. That is the day
  // before day 0 at 06:00, not 18:00.
  if (t < 0) {
    int64_t a = -t;
    date = -(a / kMSecsPerDay);
    msec = a % kMSecsPerDay;
  } else {
    date = t / kMSecsPerDay;
    msec = t % kMSecsPerDay;
  }
  date += kDateDelta;
}

// Outside the calendar, only the time fields are set and the rest stay 0. dow runs from 1 for
// Sunday to 7.
struct Fields {
  int year = 0, month = 0, day = 0, dow = 0;
  int hour = 0, min = 0, sec = 0, msec = 0;
};

Fields DecodeAll(TDateTime dt) {
  Fields f;
  int64_t date, ms;
  Split(dt, date, ms);
  f.hour = static_cast<int>(ms / 3600000);
  f.min = static_cast<int>(ms / 60000 % 60);
  f.sec = static_cast<int>(ms / 1000 % 60);
  f.msec = static_cast<int>(ms % 1000);
  if (date <= 0 || date > 3652059) return f;  // outside 1.1.0001..31.12.9999
  // Day 1 (1.1.0001, a Monday) gives 1 % 7 + 1 = 2, which matches 1 = Sunday.
  f.dow = static_cast<int>(date % 7) + 1;
  int64_t t = date - 1;
  int y = 1;
  // Trace for 30.12.1899, date 693594, so t = 693593. There are 4 cycles (y = 1601, rest 109205),
  // then 2 centuries (y = 1801, rest 36157), 24 four-year blocks (y = 1897, rest 1093) and 2 years
  // (y = 1899, rest 363). The month loop then leaves December, day 30.
  y += static_cast<int>(t / 146097) * 400; t %= 146097;
  int64_t i = t / 36524, r = t % 36524;
  // The last day of a 400-year cycle would count as a fifth century. It stays in the fourth as its
  // day 36525, which is 31 December of a leap year. The same clamp follows below for four-year
  // blocks.
  if (i == 4) { i = 3; r += 36524; }
  y += static_cast<int>(i) * 100; t = r;
  y += static_cast<int>(t / 1461) * 4; t %= 1461;
  i = t / 365; r = t % 365;
  if (i == 4) { i = 3; r += 365; }
  y += static_cast<int>(i);
  int leap = IsLeapYear(y) ? 1 : 0;
  int m = 1;
  // r is the zero-based day of the year. Subtracting month lengths until it fits leaves the month
  // and the zero-based day.
  while (r >= kDays[leap][m]) { r -= kDays[leap][m]; ++m; }
  f.year = y;
  f.month = m;
  f.day = static_cast<int>(r) + 1;
  return f;
}

// Digits are collected least significant first and written reversed. (7, 2) gives 07, (-5, 3)
// gives -05 and (123, 2) gives 123, because the width only pads and never cuts. Unsigned negation
// also covers the most negative int.
void AppendNumber(AnsiString& out, int v, int digits) {
  char buf[16];
  int n = 0;
  const bool negative = v < 0;
  unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  // As printf's "%0*d": the sign first, zeros up to the width.
  const int width = std::min(digits, 14);
  if (negative) out += '-';
  for (int k = n + (negative ? 1 : 0); k < width; ++k) out += '0';
  while (n > 0) out += buf[--n];
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// word must be upper case, since only the text side is folded. Running off the end of s returns
// false.
bool StartsCaseBlind(const AnsiString& s, size_t at, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (at + k >= s.size() || Upper(s[at + k]) != word[k]) return false;
  return true;
}

// Whether an am/pm marker follows at or after `from` (quoted text skipped).
bool AmPmAhead(const AnsiString& f, size_t from) {
  // A quote of either kind opens a literal that only the same character closes. An unclosed quote
  // hides the rest of the pattern.
  char quote = 0;
  for (size_t i = from; i < f.size(); ++i) {
    char c = f[i];
    if (quote) { if (c == quote) quote = 0; continue; }
    if (c == '"' || c == '\'') { quote = c; continue; }
    if (StartsCaseBlind(f, i, "AM/PM") || StartsCaseBlind(f, i, "A/P") || StartsCaseBlind(f, i, "AMPM"))
      return true;
  }
  return false;
}

// level counts nesting through the composite letters (ddddd, dddddd, c, t, tt), which expand
// profile formats. A profile format that names itself therefore ends after two nested levels
// instead of recursing without end.
void FormatInto(AnsiString& out, const AnsiString& f, const Fields& t, int level) {
  if (level > 2) return;  // nested ddddd/c/t stop here
  char last = 0;
  size_t i = 0;
  const size_t n = f.size();
  while (i < n) {
    char c = f[i];
    char token = Upper(c);
    if (token >= 'A' && token <= 'Z') {
      // An m run right after an h run means minutes, as in hh:mm. last records only letters, so
      // separators between them don't break the link.
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    // count consumes the run of the same letter in either case, moves i past it and returns its
    // length. Each case calls it once.
    auto count = [&]() {
      size_t k = i;
      while (k < n && Upper(f[k]) == Upper(c)) ++k;
      int r = static_cast<int>(k - i);
      i = k;
      return r;
    };
    switch (token) {
      case 'Y': {
        int k = count();
        // y and yy give the year modulo 100 in two digits, and three or more y give four digits.
        // For example 2024 becomes 24 or 2024.
        if (k <= 2) AppendNumber(out, t.year % 100, 2); else AppendNumber(out, t.year, 4);
        break;
      }
      case 'M': {
        int k = count();
        if (k == 1) AppendNumber(out, t.month, 1);
        else if (k == 2) AppendNumber(out, t.month, 2);
        else if (t.month >= 1) out += (k == 3 ? FormatSettings.ShortMonthNames : FormatSettings.LongMonthNames)[t.month - 1];
        break;
      }
      case 'D': {
        int k = count();
        // d and dd give the day with width 1 or 2. ddd and dddd name the weekday. ddddd and longer
        // expand the short or long date format.
        if (k <= 2) AppendNumber(out, t.day, k);
        else if (k <= 4) { if (t.dow >= 1) out += (k == 3 ? FormatSettings.ShortDayNames : FormatSettings.LongDayNames)[t.dow - 1]; }
        else if (k == 5) FormatInto(out, FormatSettings.ShortDateFormat, t, level + 1);
        else FormatInto(out, FormatSettings.LongDateFormat, t, level + 1);
        break;
      }
      case 'H': {
        size_t at = i;
        int k = count();
        int h = t.hour;
        // AmPmAhead scans from this hour run to the end of the whole pattern, so any later marker
        // switches to 12-hour form. Hour 0 becomes 12 and 13 becomes 1.
        if (AmPmAhead(f, at)) { h %= 12; if (h == 0) h = 12; }
        AppendNumber(out, h, k >= 2 ? 2 : 1);
        break;
      }
      case 'N': {
        int k = count();
        AppendNumber(out, t.min, k >= 2 ? 2 : 1);
        break;
      }
      case 'S': {
        int k = count();
        AppendNumber(out, t.sec, k >= 2 ? 2 : 1);
        break;
      }
      case 'Z': {
        int k = count();
        // z and zz write milliseconds unpadded, zzz and longer in three digits. For example 7
        // becomes 7 or 007.
        AppendNumber(out, t.msec, k <= 2 ? 1 : 3);
        break;
      }
      case 'T': {
        int k = count();
        FormatInto(out, k == 1 ? FormatSettings.ShortTimeFormat : FormatSettings.LongTimeFormat, t, level + 1);
        break;
      }
      case 'C': {
        count();
        FormatInto(out, FormatSettings.ShortDateFormat, t, level + 1);
        // The time is shown only when hours, minutes or seconds are nonzero; milliseconds alone
        // don't count.
        if (t.hour != 0 || t.min != 0 || t.sec != 0) {
          out.push_back(' ');
          FormatInto(out, FormatSettings.LongTimeFormat, t, level + 1);
        }
        break;
      }
      case 'A': {
        // No count here, because the marker spellings are matched in full. AM/PM copies the
        // pattern's own two letters, and A/P copies one of its letters. AMPM writes the profile
        // strings. A lone a is written unchanged.
        bool pm = t.hour >= 12;
        if (StartsCaseBlind(f, i, "AM/PM")) {
          out.append(f, pm ? i + 3 : i, 2);
          i += 5;
        } else if (StartsCaseBlind(f, i, "A/P")) {
          out.push_back(f[pm ? i + 2 : i]);
          i += 3;
        } else if (StartsCaseBlind(f, i, "AMPM")) {
          out += pm ? FormatSettings.TimePMString : FormatSettings.TimeAMString;
          i += 4;
        } else {
          out.push_back(c);
          ++i;
        }
        break;
      }
      // The separators come from the profile. Other punctuation passes through the default case.
      case '/':
        out.push_back(FormatSettings.DateSeparator);
        ++i;
        break;
      case ':':
        out.push_back(FormatSettings.TimeSeparator);
        ++i;
        break;
      // Quoted text is copied without the quotes. An unclosed quote copies the rest of the
      // pattern.
      case '"': case '\'': {
        size_t k = i + 1;
        while (k < n && f[k] != c) ++k;
        out.append(f, i + 1, k - i - 1);
        i = k < n ? k + 1 : k;
        break;
      }
      default:
        out.push_back(c);
        ++i;
    }
  }
}

}  // namespace

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Returns 0 for a month outside 1..12.
int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kDays[IsLeapYear(year) ? 1 : 0][month];
}

// The result is the days before 1 January of the year plus the day of the year, minus the offset.
// Example 1.1.1900: y = 1899 gives 693135 + 474 - 18 + 4 = 693595. Adding day 1 gives 693596, and
// subtracting 693594 gives 2.0.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  int leap = IsLeapYear(year) ? 1 : 0;
  for (int m = 1; m < month; ++m) day += kDays[leap][m];
  int y = year - 1;
  out = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + day - kDateDelta);
  return true;
}

// The result is the fraction of a day: 12:00:00.000 gives 0.5, and 23:59:59.999 stays below 1.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError(A("Ungültiges Argument zum Codieren des Datums"));
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError(A("Ungültiges Argument zum Codieren der Uhrzeit"));
  return r;
}

// Values outside the calendar give year, month and day 0.
void DecodeDate(TDateTime d, int& year, int& month, int& day) {
  Fields f = DecodeAll(d);
  year = f.year;
  month = f.month;
  day = f.day;
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec) {
  Fields f = DecodeAll(d);
  hour = f.hour;
  min = f.min;
  sec = f.sec;
  msec = f.msec;
}

// Returns 0 for non-finite values and for dates outside 1.1.0001..31.12.9999.
int DayOfWeek(TDateTime d) { return DecodeAll(d).dow; }

AnsiString FormatDateTime(const AnsiString& format, TDateTime d) {
  Fields f = DecodeAll(d);
  AnsiString out;
  // An empty pattern is treated as c, the short date plus the long time when the time is nonzero.
  FormatInto(out, format.empty() ? AnsiString("c") : format, f, 0);
  return out;
}

AnsiString DateToStr(TDateTime d) { return FormatDateTime("ddddd", d); }
AnsiString TimeToStr(TDateTime d) { return FormatDateTime("tt", d); }
AnsiString DateTimeToStr(TDateTime d) {
  // The default forms directly: list views write one date text a row.
  if (FormatSettings.ShortDateFormat != "dd.MM.yyyy" || FormatSettings.LongTimeFormat != "hh:nn:ss")
    return FormatDateTime("c", d);
  // The fixed buffer produces the same text c would give for these two profile formats. That is 10
  // characters for a date alone and 19 with a time, and the time is omitted at midnight.
  const Fields f = DecodeAll(d);
  char s[19];
  // put writes exactly digits places from right to left, so values are zero-padded. Out-of-range
  // fields come out as zeros.
  auto put = [&s](size_t at, int v, int digits) {
    for (int k = digits - 1; k >= 0; --k, v /= 10) s[at + size_t(k)] = static_cast<char>('0' + v % 10);
  };
  put(0, f.day, 2);
  s[2] = '.';
  put(3, f.month, 2);
  s[5] = '.';
  put(6, f.year, 4);
  if (f.hour == 0 && f.min == 0 && f.sec == 0) return AnsiString(s, 10);
  s[10] = ' ';
  put(11, f.hour, 2);
  s[13] = FormatSettings.TimeSeparator;
  put(14, f.min, 2);
  s[16] = FormatSettings.TimeSeparator;
  put(17, f.sec, 2);
  return AnsiString(s, 19);
}
