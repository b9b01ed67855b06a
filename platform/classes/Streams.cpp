/*
 * Implements the declared streams: a base TStream whose ReadBuffer, WriteBuffer, Size and CopyFrom
 * are built only on the virtual Read, Write and Seek, memory and string streams that keep their
 * bytes in a container with their own position, and a file stream over a POSIX descriptor. Loading
 * and saving go through HostPath to turn Windows-form names into host paths, read files whole,
 * replace them atomically, and report failures as the library's German-worded file exceptions.
 */
#include "platform/classes/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/text/Format.h"

namespace {

// Turns a seek request into an absolute position without clamping, and an unknown origin keeps
// pos. Example: pos 4, size 10, offset -3 from soFromEnd gives 7.
int64_t NewPosition(int64_t offset, int origin, int64_t pos, int64_t size) {
  switch (origin) {
    case soFromBeginning: return offset;
    case soFromCurrent: return pos + offset;
    case soFromEnd: return size + offset;
    default: return pos;
  }
}

[[noreturn]] void RaiseCreate(const AnsiString& name) {
  throw EFCreateError(Format(A("Datei %s kann nicht erstellt werden"), {name}));
}

[[noreturn]] void RaiseOpen(const AnsiString& name) {
  throw EFOpenError(Format(A("Datei %s kann nicht geöffnet werden"), {name}));
}

void SaveBytes(const AnsiString& fileName, const std::string& bytes) {
  std::string host = HostPath(fileName);
  std::string error;
  // An empty host path is handled as a failed create, so the caller sees EFCreateError, not
  // EWriteError.
  AtomicWriteResult r = host.empty() ? AtomicWriteResult::CreateFailed : WriteFileAtomicEx(host, bytes, &error);
  if (r == AtomicWriteResult::CreateFailed) RaiseCreate(fileName);
  if (r == AtomicWriteResult::WriteFailed)
    throw EWriteError(Format(A("Fehler beim Schreiben der Datei %s"), {fileName}));
}

// Copies up to count bytes of the size bytes at data from pos on and moves pos past them.
int64_t ReadAt(const void* data, int64_t size, int64_t& pos, void* buffer, int64_t count) {
  // A position before the start or at or after the end reads nothing. Example: size 10, pos 8,
  // count 5 copies 2 bytes and leaves pos at 10.
  if (pos < 0 || count <= 0 || pos >= size) return 0;
  int64_t n = std::min(count, size - pos);
  std::memcpy(buffer, static_cast<const char*>(data) + pos, static_cast<size_t>(n));
  pos += n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 succeeds without calling Read, while a negative count or any short read raises.
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError(A("Stream-Lesefehler"));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError(A("Stream-Schreibfehler"));
}

int64_t TStream::Size() {
  // The current position is saved, the stream is sought to its end to learn the size, and then it
  // goes back, so callers see no change of position.
  int64_t pos = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

// A base stream cannot change its size, so the request is ignored.
void TStream::SetSize(int64_t size) {}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source, so the source is rewound and its full size is taken.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // The buffer holds at most 1 MiB and at least 1 byte, so an empty source still gets a valid
  // buffer. A 3 MiB copy runs three rounds, and ReadBuffer and WriteBuffer raise on any short
  // transfer instead of leaving bytes behind.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count > 0 ? count : 1, 1 << 20)));
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// Memory streams

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  // Seek does not clamp, so pos_ may lie outside the data, and ReadAt then returns 0.
  return ReadAt(data_.data(), Size(), pos_, buffer, count);
}

int64_t TCustomMemoryStream::Seek(int64_t offset, int origin) {
  // The position may become negative or pass the end, and a later Write past the end extends the
  // data.
  pos_ = NewPosition(offset, origin, pos_, Size());
  return pos_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_.data(), Size());
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) {
  SaveBytes(fileName, std::string(data_.begin(), data_.end()));
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (pos_ < 0 || count <= 0) return 0;
  int64_t end = pos_ + count;
  try {
    // Writing past the end grows the vector to end and zero-fills any gap between the old size and
    // pos_. Both allocation failures, bad_alloc and length_error, become EOutOfMemory.
    if (end > Size()) data_.resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(A("Zu wenig Speicher für den Memory-Stream"));
  } catch (const std::length_error&) {
    throw EOutOfMemory(A("Zu wenig Speicher für den Memory-Stream"));
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::exception&) {
    throw EOutOfMemory(A("Zu wenig Speicher für den Memory-Stream"));
  }
  // The position is pulled back to the new end when the stream shrinks below it.
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector also frees the capacity, which clear() would keep.
  std::vector<unsigned char>().swap(data_);
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // The source is rewound and exactly Size bytes are read. A short read raises EReadError after
  // the data has already been resized.
  stream.SetPosition(0);
  int64_t size = stream.Size();
  SetSize(size);
  if (size > 0) stream.ReadBuffer(data_.data(), size);
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  std::string host = HostPath(fileName);
  std::string bytes;
  // The data is replaced only after the whole file has been read, so a failure leaves the content
  // and the position unchanged.
  if (host.empty() || !ReadWholeFile(host, bytes)) RaiseOpen(fileName);
  data_.assign(bytes.begin(), bytes.end());
  pos_ = 0;
}

// ---------------------------------------------------------------------------------------------
// TStringStream

int64_t TStringStream::Read(void* buffer, int64_t count) {
  return ReadAt(data_.data(), Size(), pos_, buffer, count);
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
  if (pos_ < 0 || count <= 0) return 0;
  int64_t end = pos_ + count;
  // Writing at a position inside the string overwrites bytes and grows the string only past its
  // end, never cutting the rest.
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

int64_t TStringStream::Seek(int64_t offset, int origin) {
  int64_t p = NewPosition(offset, origin, pos_, Size());
  // Unlike the memory stream, the result is clamped to 0..Size. Example: size 10, Seek(-3,
  // soFromBeginning) gives 0 and Seek(5, soFromEnd) gives 10.
  pos_ = std::clamp<int64_t>(p, 0, Size());
  return pos_;
}

void TStringStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(size < 0 ? 0 : size));
  if (pos_ > Size()) pos_ = Size();
}

AnsiString TStringStream::ReadString(int64_t count) {
  // Follows the same bounds as ReadAt, but returns the bytes as a string.
  if (pos_ < 0 || count <= 0 || pos_ >= Size()) return AnsiString();
  int64_t n = std::min(count, Size() - pos_);
  AnsiString r = data_.substr(static_cast<size_t>(pos_), static_cast<size_t>(n));
  pos_ += n;
  return r;
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : fileName_(fileName) {
  std::string host = HostPath(fileName);
  // fmCreate is compared as a whole value before any masking, because 0xFFFF & 3 would look like
  // access mode 3.
  if (mode == fmCreate) {
    if (host.empty()) RaiseCreate(fileName);
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end. It is cleared again
    // below, once fstat has refused such files.
    fd_ = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) RaiseCreate(fileName);
  } else {
    if (host.empty()) RaiseOpen(fileName);
    // Only the low two bits pick the access, and share flags in the higher bits are ignored.
    // Example: fmOpenReadWrite | fmShareDenyNone is 0x42, whose low bits give 2, so O_RDWR; low
    // bits 3 fall back to read-only.
    int access = (mode & 3) == fmOpenWrite ? O_WRONLY : ((mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY);
    fd_ = ::open(host.c_str(), access | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) RaiseOpen(fileName);
  }
  // no folders, pipes or sockets: a stream never blocks on them
  struct stat st {};
  // The descriptor is closed here because a destructor does not run when a constructor throws.
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (mode == fmCreate) RaiseCreate(fileName);
    RaiseOpen(fileName);
  }
  int flags = ::fcntl(fd_, F_GETFL);
  // Clearing O_NONBLOCK makes later reads and writes block normally, and a failing F_GETFL leaves
  // the flags as they were.
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// Moves count bytes with step(offset, size) in pieces of at most 1 GiB, again after a signal,
// until an error or the end; the bytes moved.
template <class Step>
int64_t InPieces(int64_t count, Step step) {
  int64_t done = 0;
  while (done < count) {
    // Requests are capped at 1 GiB each and a short transfer just continues with the rest. EINTR
    // is retried, while 0 or another error stops with the bytes done so far, e.g. 10 bytes asked
    // at a file's last 4 give 4.
    ssize_t r = step(done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += r;
  }
  return done;
}
}  // namespace

int64_t TFileStream::Read(void* buffer, int64_t count) {
  char* p = static_cast<char*>(buffer);
  return InPieces(count, [&](int64_t at, size_t n) { return ::read(fd_, p + at, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const char* p = static_cast<const char*>(buffer);
  return InPieces(count, [&](int64_t at, size_t n) { return ::write(fd_, p + at, n); });
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
  // Any origin other than current or end seeks from the start.
  int whence = origin == soFromCurrent ? SEEK_CUR : (origin == soFromEnd ? SEEK_END : SEEK_SET);
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TFileStream::Size() {
  struct stat st {};
  // A failing fstat reports size 0.
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t size) {
  // The position is read before truncating because ftruncate does not move the file offset.
  // Example: pos 100 and SetSize(40) move to 40, while SetSize(200) keeps 100.
  int64_t pos = Seek(0, soFromCurrent);
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EWriteError(Format(A("Fehler beim Schreiben der Datei %s"), {fileName_}));
  if (pos > size) Seek(size, soFromBeginning);
}
