/*
 * Reads parts of one regular file through a 64 KiB window. Adopt checks a descriptor with fstat,
 * keeps it and records the size that bounds every later read. ReadAt serves bytes from the window
 * and refills it with pread at the asked offset, and Read adds a moving position on top. Close
 * resets descriptor, size, position and window, so one object can be opened again.
 */
#include "platform/system/ByteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/system/Find.h"

namespace {
constexpr size_t kBufSize = 64 * 1024;
}

TByteFile::~TByteFile() { Close(); }

bool TByteFile::Adopt(int fd) {
  Close();
  if (fd < 0) return false;
  struct stat st {};
  // A descriptor that cannot be stat'ed or is not a regular file is closed here, so a failed Adopt
  // never leaves it open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = st.st_size;
  pos_ = 0;
  bufStart_ = 0;
  bufLen_ = 0;
  return true;
}

bool TByteFile::Open(const std::string& hostPath) {
  Close();
  if (hostPath.empty()) return false;
  return Adopt(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

bool TByteFile::Open(const TOpenFolder& folder, const TFolderEntry& entry) {
  Close();
  return Adopt(folder.OpenFileFd(entry));
}

void TByteFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  pos_ = 0;
  bufLen_ = 0;
}

// Loops because pread may return fewer bytes than asked, stopping at end of file or on error;
// false only when nothing at all was read.
bool TByteFile::Fill(int64_t at) {
  if (buf_.size() < kBufSize) buf_.resize(kBufSize);
  bufStart_ = at;
  bufLen_ = 0;
  while (bufLen_ < kBufSize) {
    const ssize_t got = ::pread(fd_, buf_.data() + bufLen_, kBufSize - bufLen_,
                                static_cast<off_t>(at + static_cast<int64_t>(bufLen_)));
    if (got <= 0) break;
    bufLen_ += static_cast<size_t>(got);
  }
  return bufLen_ > 0;
}

size_t TByteFile::ReadAt(int64_t at, void* out, size_t n) {
  // size_ is the size at open time: bytes the file gains afterwards are never returned.
  if (fd_ < 0 || at < 0 || at >= size_) return 0;
  auto* dst = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < n) {
    const int64_t p = at + static_cast<int64_t>(done);
    if (p >= size_) break;
    if (p < bufStart_ || p >= bufStart_ + static_cast<int64_t>(bufLen_)) {
      // Example: with 200 KiB still wanted and p outside the window, the bytes go straight into
      // dst and the window keeps its old contents.
      if (n - done >= kBufSize) {  // large reads go straight to the file
        const ssize_t got = ::pread(fd_, dst + done, n - done, static_cast<off_t>(p));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        continue;
      }
      if (!Fill(p)) break;
    }
    const size_t off = static_cast<size_t>(p - bufStart_);
    const size_t take = std::min(n - done, bufLen_ - off);
    std::memcpy(dst + done, buf_.data() + off, take);
    done += take;
  }
  return done;
}

bool TByteFile::Read(void* out, size_t n) {
  if (static_cast<uint64_t>(Remaining()) < n) return false;
  if (ReadAt(pos_, out, n) != n) return false;
  pos_ += static_cast<int64_t>(n);
  return true;
}

int64_t HostFileSize(const std::string& hostPath) {
  struct stat st {};
  if (hostPath.empty() || ::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}
