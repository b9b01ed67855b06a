#pragma once
// LZH block format: one self-describing block (header, optional name, CRC) around an LZHUF
// code stream (LZSS over a 4096-byte ring, adaptive Huffman coding of the symbols).
//
// Streams are byte buffers (std::string holding raw bytes). A block is written at the end of
// the destination buffer; a read starts at a given position and reports where the block ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"
#include "platform/text/Exceptions.h"

// Failures of the coder's memory.
PELORIN_EXCEPTION(ElzhException, Exception);

// Six ANSI characters; readers test only the first one ("t"), the ini file the first three.
inline constexpr char LzhMagic[7] = "tiolzh";
inline constexpr size_t LzhHeaderSize = 32;    // version 1
inline constexpr size_t LzhHeaderSizeV0 = 28;  // version 0, read only
inline constexpr uint8_t LzhLongFormTag = 0xFE;

// A read header, every form converted to version 1.
struct tmyHeadintern {
  char Magic[6] = {'t', 'i', 'o', 'l', 'z', 'h'};
  uint8_t Version = 1;
  uint8_t Reserved1 = 0;
  uint32_t TotalLength = 0;     // header + name + terminator + code
  uint32_t UnpackedLength = 0;
  double Date = 0.0;            // TDateTime, 0 when none was given
  uint16_t Reserved2 = 0;
  uint16_t NameLength = 0;
  uint32_t Crc = 0;             // 0: no CRC stored
  AnsiString Name;
  bool LongForm = false;        // read from the 0xFE form (never CRC-checked)
};

// CRC-32 (reflected 0xEDB88320), initial value 0, no final inversion. "abc" gives 0xCA6598D0.
uint32_t StreamCRC32(const std::string& data);
uint32_t StreamCRC32(const char* data, size_t len);

// Raw LZHUF code of data, appended to code. Identical to the classic coder's output.
void LzhEncode(const char* data, size_t len, std::string& code);

enum class LzhDecodeResult {
  Ok,
  Truncated,     // the code ends before the unpacked length is reached
  Damaged,       // a copy runs past the unpacked length
  BadLength,     // the unpacked length is impossible for the code size
};
// Decodes exactly unpackedLen bytes from code[0, codeLen) and appends them to out; on failure
// out keeps what was decoded. codeUsed receives the number of code bytes the symbols occupy.
LzhDecodeResult LzhDecode(const char* code, size_t codeLen, size_t unpackedLen, std::string& out,
                          size_t* codeUsed = nullptr);
// Largest unpacked length that codeLen code bytes can carry.
uint64_t LzhMaxUnpacked(uint64_t codeLen);

// Packs the whole source into one version-1 block at the end of dest (dest is emptied first
// unless append is set). False (with a message) when the source or name is too large.
bool LzhWriteBlock(const std::string& source, std::string& dest, bool append, TDateTime date,
                   const AnsiString& name);
// Same with date 0 and no name.
bool LzhPack(const std::string& source, std::string& dest, bool append);

// Reads a header at pos (advanced past the terminator, or past the length of the long form).
// Header faults show a message and give false.
bool LzhReadHeader(const std::string& source, size_t& pos, tmyHeadintern& head);

// Unpacks the block at pos into dest (emptied first) and sets pos to the block's end. A source
// of fewer than 5 bytes gives false without message; a stored CRC other than 0 must match.
bool LzhReadBlock(const std::string& source, size_t& pos, std::string& dest, AnsiString& name);
// From position 0, the name discarded.
bool LzhUnpack(const std::string& source, std::string& dest);
// From pos (continue mode), the name discarded.
bool LzhUnpackAt(const std::string& source, size_t& pos, std::string& dest);

// The same on the class library's streams. The source is read whole from position 0; in
// continue mode the block starts at its current position, which is left at the block's end.
// A block is written at dest's end (dest emptied first unless append is set).
class TStream;
class TMemoryStream;
bool LzhWriteBlock(TStream& source, TMemoryStream& dest, bool append, TDateTime date, const AnsiString& name);
bool LzhPack(TStream& source, TMemoryStream& dest, bool append);
bool LzhReadBlock(TStream& source, TMemoryStream& dest, bool cont, AnsiString& name);
bool LzhUnpack(TStream& source, TMemoryStream& dest, bool cont);

// Where the codec's messages go (the plain message box once it exists; a log line until then).
using LzhMessageProc = void (*)(const AnsiString& text);
extern LzhMessageProc LzhMessageHook;
