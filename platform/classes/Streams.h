#pragma once
// Streams of the class library's shape: memory, string and file streams.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/Exceptions.h"

// Seek origins (both spellings).
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Bytes actually read or written (0 at the end or on failure).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // New position from the start.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  // All or an exception: EReadError "Stream-Lesefehler", EWriteError "Stream-Schreibfehler".
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soFromBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);
  // Copies count bytes from source's position; count 0 copies the whole source from its start.
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TCustomMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  void SaveToStream(TStream& stream);
  void SaveToFile(const AnsiString& fileName);  // Windows form; EFCreateError, EWriteError

 protected:
  std::vector<unsigned char> data_;
  int64_t pos_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override;
  void SetSize(int64_t size) override;  // the position stays, clamped to the new size
  void Clear();
  void LoadFromStream(TStream& stream);           // the whole source, position 0 afterwards
  void LoadFromFile(const AnsiString& fileName);  // Windows form; EFOpenError
};

// A stream over a byte string. Writing overwrites and extends; it never cuts the rest.
class TStringStream : public TStream {
 public:
  explicit TStringStream(const AnsiString& s = AnsiString()) : data_(s) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  const AnsiString& DataString() const { return data_; }
  AnsiString ReadString(int64_t count);
  void WriteString(const AnsiString& s) { Write(s.data(), static_cast<int64_t>(s.size())); }

 private:
  AnsiString data_;
  int64_t pos_ = 0;
};

// File modes. Share flags are accepted and have no effect.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
 public:
  // fileName is a Windows-form path (1252). fmCreate creates or truncates (EFCreateError
  // "Datei %s kann nicht erstellt werden"); the open modes raise EFOpenError
  // "Datei %s kann nicht geöffnet werden". Folders and pipes are refused.
  TFileStream(const AnsiString& fileName, uint16_t mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;  // EWriteError on failure
  int Handle() const { return fd_; }
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
  int fd_ = -1;
};
