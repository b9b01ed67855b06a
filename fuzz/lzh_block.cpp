// Packed data from a stranger's ini file: the block format and the raw decoder.
#include "fuzz/support/FuzzSupport.h"
#include "services/tool_pack_.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LzhMessageHook = [](const AnsiString&) {};
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  LzhUnpack(in, out);
  // The raw decoder with the wanted length taken from the first two bytes.
  if (size >= 2) {
    size_t want = (size_t(data[0]) << 8 | data[1]) * 4;
    std::string raw;
    LzhDecode(in.data() + 2, size - 2, want, raw);
  }
  return 0;
}
