#pragma once
// Read-only access to one file for the container readers and the quick tests of archive files
// that look at the first bytes only, and the little-endian fields they read.
#include <cstdint>

#include "platform/system/ByteFile.h"

namespace plr {

using HostByteFile = TByteFile;
using ::HostFileSize;

// Little-endian fields.
inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const unsigned char* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

}  // namespace plr
