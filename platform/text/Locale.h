#pragma once
// The one fixed German locale profile, whatever the host. Tests may change fields and restore them.
#include <array>

#include "platform/text/AnsiText.h"

struct TFormatSettings {
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  AnsiString ShortDateFormat = "dd.MM.yyyy";
  AnsiString LongDateFormat = "dddd, d. mmmm yyyy";
  AnsiString ShortTimeFormat = "hh:mm";
  AnsiString LongTimeFormat = "hh:nn:ss";
  AnsiString TimeAMString = "";
  AnsiString TimePMString = "";
  AnsiString CurrencyString = "\x80";  // the euro sign in 1252
  int CurrencyFormat = 3;              // "1,00 €"
  int NegCurrFormat = 8;               // "-1,00 €"
  int CurrencyDecimals = 2;
  std::array<AnsiString, 12> ShortMonthNames;  // 1252 text
  std::array<AnsiString, 12> LongMonthNames;
  std::array<AnsiString, 7> ShortDayNames;     // Sunday first
  std::array<AnsiString, 7> LongDayNames;
  TFormatSettings();
};

// The program-wide profile (German defaults).
extern TFormatSettings FormatSettings;
// Puts the German defaults back.
void ResetFormatSettings();
