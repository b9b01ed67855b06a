// An archive file as a stranger may make it: validity check, reading, the old-layout
// conversion and the line parsers.
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/classes/Classes.h"
#include "services/Utili2_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnsiString file = fuzz::WriteScratch("fuzz.plr", data, size);
  ArchiveInfoMessage = [](const AnsiString&) {};
  bool valid = IsValidArchive(file);
  plr::ArchiveLines lines;
  if (!LoadArchiveLines(file, lines)) return 0;
  for (const auto& l : lines) {
    (void)plr::ClassifyListingLine(l);
    (void)plr::ParseEntryLine(l);
    (void)plr::ParseInfoLine(l);
    (void)plr::EntryName(l);
    (void)plr::EntrySize(l);
  }
  if (valid && !lines.empty() && lines[0].starts_with("Daten")) {
    plr::ArchiveLines old = lines;
    ConvertOldArchive(old, file, ArchiveCreator{"Pelorin", "Autor", "http://example.org"});
  }
  ProgrammInfo.LogList.reset();  // the log of one input is not kept for the next
  return 0;
}
