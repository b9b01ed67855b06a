#pragma once
// Data carried inside a window: the bytes of a file kept as stored (one LZH block when
// Compressed is on, else plain), read back as a stream, as text lines or one text, or written
// out to a file. The stored form of a window is the binary property "TheData": a signed 32-bit
// little-endian byte count and that many bytes; it comes from a byte buffer or a data resource.
#include <cstdint>

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Component.h"
#include "platform/text/AnsiText.h"

class TBinaryData : public TComponent {
  PELORIN_CLASS(TBinaryData, TComponent)
 public:
  explicit TBinaryData(TComponent* owner);
  ~TBinaryData() override;

  // Stream at position 0: packed data are unpacked into the cache (again at every call),
  // plain data are the stored stream itself.
  TMemoryStream& GetStream();

  bool Compressed() const { return compressed_; }
  // Packs or unpacks the stored data; while loading only the flag changes. A block that does
  // not unpack leaves data and flag as they were.
  void SetCompressed(bool value);
  AnsiString Extension;  // "DLL", "EXE", "TXT", "txt": for information

  // Stored size as percent of the kept unpacked size, with "%"; "100%" when not known.
  AnsiString ratio() const;
  virtual int64_t GetDataSize();
  virtual int64_t GetDataSizeUnKomprimiert();
  int64_t DataSize() { return GetDataSize(); }
  int64_t DataSizeUnKomprimiert() { return GetDataSizeUnKomprimiert(); }

  // The data as lines (the own list, valid until the next call).
  TStringList& Lines();
  // Replaces the data by the lines (CR LF after each), Extension "txt", packed when Compressed.
  void SetLines(const TStrings& lines);
  AnsiString GetFullText();
  // Empty when the stored data exceed 9999 bytes; else the first 2000 characters.
  AnsiString Text();

  // Writes the unpacked data to FileName (Windows form) through a temporary file and a rename.
  // False when the data do not unpack, the target is read-only or writing fails.
  bool SaveToFile(const AnsiString& FileName);

  // The "TheData" property: a count below 1 leaves the stored data as they were.
  void ReadTheData(TStream& Stream);
  void WriteTheData(TStream& Stream);
  // Loading as a window does: Compressed and Extension first, then "TheData" from the data
  // resource ResourceName. False when there is no such resource.
  bool LoadFromResource(const AnsiString& ResourceName, bool compressed, const AnsiString& extension);
  // The bytes as stored.
  TMemoryStream& StoredData() { return data_; }

  // Hidden panel properties: always 0.
  uint8_t Cursor() const { return 0; }
  uint8_t Helpcontext() const { return 0; }
  uint8_t hint() const { return 0; }

 private:
  void DataChanged() { unpackedSize_ = -1; }
  TMemoryStream data_;
  TMemoryStream* cache_ = nullptr;
  TStringList lines_;
  bool compressed_ = false;
  int64_t unpackedSize_ = -1;
};
