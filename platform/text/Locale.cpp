#include "platform/text/Locale.h"

// Names are written as 1252 bytes so that the profile needs no conversion at start.
TFormatSettings::TFormatSettings()
    : ShortMonthNames{"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun",
                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
      LongMonthNames{"Januar", "Februar", "M\xE4rz", "April",   "Mai",      "Juni",
                     "Juli",   "August",  "September", "Oktober", "November", "Dezember"},
      ShortDayNames{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
      LongDayNames{"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"} {}

TFormatSettings FormatSettings;

void ResetFormatSettings() { FormatSettings = TFormatSettings(); }
