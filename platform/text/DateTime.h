#pragma once
// TDateTime as the class library has it: days since 30.12.1899 as a double, time as the fraction.
#include <cstdint>

#include "platform/text/AnsiText.h"

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);             // EConvertError on bad values
TDateTime EncodeTime(int hour, int min, int sec, int msec);     // EConvertError on bad values
void DecodeDate(TDateTime d, int& year, int& month, int& day);  // millisecond rounding as Delphi
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime d);  // 1 = Sunday .. 7 = Saturday

// Delphi pattern letters (d dd ddd dddd ddddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz,
// am/pm, "quoted", 'quoted', / and : as the locale's separators) on the German profile.
AnsiString FormatDateTime(const AnsiString& format, TDateTime d);
AnsiString DateToStr(TDateTime d);  // ShortDateFormat
AnsiString TimeToStr(TDateTime d);  // LongTimeFormat
AnsiString DateTimeToStr(TDateTime d);
