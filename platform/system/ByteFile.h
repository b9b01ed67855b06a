#pragma once
// Buffered read-only access to one regular host file, for readers of outside data (container
// directories, the first lines of archive files) that look at a part of a file only.
#include <cstdint>
#include <string>
#include <vector>

class TOpenFolder;
struct TFolderEntry;

class TByteFile {
 public:
  TByteFile() = default;
  ~TByteFile();
  TByteFile(const TByteFile&) = delete;
  TByteFile& operator=(const TByteFile&) = delete;

  // Opens a host path read-only; false for anything but a regular file (never blocks on a pipe
  // or a device).
  bool Open(const std::string& hostPath);
  // Opens an entry of an open folder the same way; a link only when its target lies inside the
  // folder walk's start (TOpenFolder::Resolve).
  bool Open(const TOpenFolder& folder, const TFolderEntry& entry);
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
  bool Adopt(int fd);
  bool Fill(int64_t at);
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::vector<unsigned char> buf_;
  int64_t bufStart_ = 0;
  size_t bufLen_ = 0;
};

// Size of a regular host file; -1 when it is missing or not a regular file.
int64_t HostFileSize(const std::string& hostPath);
