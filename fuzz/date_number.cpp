// Dates and numbers typed by users or read from stored files: the parsers never fail but by
// their documented exceptions.
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string all(reinterpret_cast<const char*>(data), size);
  // Text, then optionally a format after a NUL byte.
  size_t nul = all.find('\0');
  AnsiString text = all.substr(0, nul);
  AnsiString format = nul == std::string::npos ? AnsiString() : all.substr(nul + 1);
  static const char* kFormats[] = {"", "dd.mm.yyyy", "dd.mm.yy hh:nn", "yyyymmdd", "hh:nn:ss"};
  for (const char* f : kFormats) {
    try {
      TDateTime x = StrToDateTimeEx(text, f);
      (void)FormatDateTimeMode(6, x);
      (void)WeekOfYear(x);
    } catch (const Exception&) {
    }
  }
  try {
    (void)StrToDateTimeEx(text, format);
  } catch (const Exception&) {
  }
  try {
    (void)ParseDateTimeText(text);
  } catch (const Exception&) {
  }
  try {
    (void)StrToInt64Safe(text, false);
    (void)StrToInt64Safe(text, true);
  } catch (const Exception&) {
  }
  try {
    (void)StrToIntSafe(text);
  } catch (const Exception&) {
  }
  try {
    (void)StrToFloatSafe(text, false, ',');
    (void)StrToFloatSafe(text, true, '.');
  } catch (const Exception&) {
  }
  return 0;
}
