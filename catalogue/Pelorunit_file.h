#pragma once
// Buffered read-only access to one host file, for the container readers and the quick tests of
// archive files that look at the first bytes only.
#include <cstdint>
#include <string>
#include <vector>

namespace plr {

class HostByteFile {
 public:
  HostByteFile() = default;
  ~HostByteFile();
  HostByteFile(const HostByteFile&) = delete;
  HostByteFile& operator=(const HostByteFile&) = delete;

  // Opens a host path read-only (no symlink check: the caller decides what it opens).
  bool Open(const std::string& hostPath);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  int64_t Size() const { return size_; }
  int64_t Pos() const { return pos_; }
  int64_t Remaining() const { return size_ > pos_ ? size_ - pos_ : 0; }
  bool AtEnd() const { return pos_ >= size_; }
  // Moves the position; beyond the end is allowed (later reads fail).
  void Seek(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
  void Skip(int64_t n) { Seek(pos_ + n); }

  // Reads exactly n bytes at the position and moves on; false (position unchanged) when the
  // file holds fewer.
  bool Read(void* out, size_t n);
  // Reads up to n bytes at an absolute position without moving; returns the count.
  size_t ReadAt(int64_t at, void* out, size_t n);

 private:
  bool Fill(int64_t at);
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::vector<unsigned char> buf_;
  int64_t bufStart_ = 0;
  size_t bufLen_ = 0;
};

// Little-endian fields.
inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const unsigned char* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

// Size of a host file; -1 when it is missing or not a regular file.
int64_t HostFileSize(const std::string& hostPath);

}  // namespace plr
