#pragma once
// Date and time helpers: the date record tDatumZeit, its conversions to and from TDateTime,
// the fixed format modes, weekday and week names, durations and the date readers.
#include <cstdint>

#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

// A date with clock time, or a duration (years, months, days, ...). All zero: the empty date.
struct tDatumZeit {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Millisecond = 0;
  bool operator==(const tDatumZeit&) const = default;
};

// Gateways to the text templates and the message boxes. Unset, texts keep their wording with
// "%a", "%b", "%c" filled from the "|" arguments, and messages go to the trace log.
using TTranslateProc = WideString (*)(const WideString& text, const AnsiString& context);
using TMessageProc = void (*)(const WideString& title, const WideString& text);
extern TTranslateProc TranslateTextProc;
extern TMessageProc InfoMessageProc;
// Through TranslateTextProc, else the template filling alone.
WideString TranslateTextZ(const WideString& text, const AnsiString& context = AnsiString());
// Shows an information message (title may be empty) through InfoMessageProc.
void ShowInfoMessageZ(const WideString& title, const WideString& text);

// Conversion.
void ClearDatumZeit(tDatumZeit& z);
tDatumZeit MakeDatumZeit(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                         uint16_t minute, uint16_t second, uint16_t millisecond);
// Below 0: empty; below 10000: a duration (the span from 1.1.2000 to 1.1.2000 + x).
tDatumZeit DateTimeToDatumZeit(TDateTime x);
TDateTime DatumZeitToDateTime(const tDatumZeit& z);
tDatumZeit NowDatumZeit();
tDatumZeit PackedDateToDatumZeit(uint16_t w);
bool TryEncodeDateZ(int year, int month, int day, TDateTime& x);
bool TryEncodeTimeZ(int hour, int minute, int second, int millisecond, TDateTime& x);
bool FileTimeIsSet(const FILETIME& ft);
// Local time in DOS resolution (2 s, 1980-2107); 0 for a zero or unconvertible file time.
TDateTime FileTimeToDateTimeLocal(const FILETIME& ft);
// Later - Earlier field by field with borrows (30-day months). False (and a message, Span
// untouched) when Earlier lies after Later or a field overflows.
bool TimeSpan(tDatumZeit Later, tDatumZeit Earlier, tDatumZeit& Span);

// Formatting (1252 text unless wide).
AnsiString FormatDatumZeit(const tDatumZeit& z, int Mode);
AnsiString FormatDateTimeMode(int Mode, TDateTime x);
WideString LongDateText(bool UseLocale, TDateTime x);
AnsiString ShortDateText(bool UseLocale, TDateTime x);
AnsiString ShortTimeText(bool UseLocale, TDateTime x);
WideString WeekdayName(int n);  // 1 = Sonntag .. 7 = Samstag
WideString WeekdayShort(int n);
WideString WeekdayText(bool Short, TDateTime x);
int WeekOfYear(TDateTime x);  // ISO 8601; -1 for x < 2
AnsiString WeekText(TDateTime x);
// Outside 1.1.0001 to 31.12.9999 the week functions give -1 or "-".
int MondayOfWeek(TDateTime x);
int FirstOfMonth(TDateTime x);

// Parsing. A field above 65535 raises ERangeError.
tDatumZeit ParseDateTimeText(const AnsiString& Text);
bool ParseDateTimeFormat(const AnsiString& Text, const AnsiString& Format, tDatumZeit& z);
TDateTime StrToDateTimeEx(const AnsiString& Text, const AnsiString& Format);
// StrToDateTimeEx without the range error: a field beyond 16 bits gives the empty date (0).
TDateTime StrToDateTimeSafe(const AnsiString& Text, const AnsiString& Format);
