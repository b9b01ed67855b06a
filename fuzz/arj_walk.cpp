// An ARJ file found on a scanned carrier: the directory walk and the block builder.
#include "catalogue/tool_zip_.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/classes/Classes.h"
#include "services/Utili2_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnsiString file = fuzz::WriteScratch("FUZZ.ARJ", data, size);
  tcompdata e;
  int n = 0;
  for (int r = ArjFindFirst(file, e); r == kCompFound && n < 1000000; r = ArjFindNext(e)) ++n;
  ArjFindClose();
  plr::ArchiveLines lines;
  AddCompressedContents(lines, file);
  ProgrammInfo.LogList.reset();  // the log of one input is not kept for the next
  return 0;
}
