#include "catalogue/tool_zip_.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "services/Utili2_log.h"

void (*CompProcessMessages)() = nullptr;

namespace {

constexpr uint32_t kZipLocalSig = 0x04034b50;
constexpr uint32_t kZipCentralSig = 0x02014b50;
constexpr uint32_t kZipEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZipDescriptorSig = 0x08074b50;
constexpr uint16_t kArjId = 0xEA60;
constexpr uint16_t kArjMaxHeader = 2600;  // largest basic header ARJ writes
constexpr int kArjHostUnix = 2;          // such hosts store times as seconds since 1970
constexpr int64_t kMinContainerSize = 50;
// Entry names longer or deeper than this end the walk of their container: every folder part
// of a name becomes a block whose header holds the whole path, so a deep name costs memory
// with its depth times its length.
constexpr size_t kMaxEntryName = 4096;
constexpr size_t kMaxEntryDepth = 128;

bool NameTooDeep(const unsigned char* p, size_t n) {
  if (n > kMaxEntryName) return true;
  size_t parts = 0;
  for (size_t i = 0; i < n; ++i) parts += p[i] == '/' || p[i] == '\\';
  return parts > kMaxEntryDepth;
}

// Day number (from 30.12.1899) of a Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

bool ValidDate(int y, int m, int d) {
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= len[m - 1] + (m == 2 && leap ? 1 : 0);
}

TDateTime MakeDateTime(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<double>(DaysFromCivil(y, mo, d)) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// DOS date (high word) and time (low word); 0 for a value that is no date.
TDateTime DosToDateTime(uint32_t v) {
  const unsigned date = v >> 16, time = v & 0xFFFF;
  const int y = 1980 + static_cast<int>(date >> 9), mo = (date >> 5) & 15, d = date & 31;
  const int h = static_cast<int>(time >> 11), mi = (time >> 5) & 63, s = (time & 31) * 2;
  if (!ValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59) return 0;
  return MakeDateTime(y, mo, d, h, mi, s);
}

TDateTime UnixToDateTime(uint32_t secs) {
  const FILETIME utc = UnixTimeToFileTime(secs);
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  return MakeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                      std::min<int>(st.wSecond, 59));
}

int64_t ClampSize(uint64_t v) {
  return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
}

// Container names: "/" becomes "\\", control characters and "|" become "?". A part ".." would
// lead out of the container in the view: it is kept as a name of its own, "\x85" (an ellipsis).
AnsiString ContainerName(const unsigned char* p, size_t n) {
  AnsiString s(reinterpret_cast<const char*>(p), n);
  for (char& c : s)
    if (c == '/') c = '\\';
  plr::MakeSafeName(s);
  for (size_t at = 0; (at = s.find("..", at)) != AnsiString::npos;) {
    const bool alone = (at == 0 || s[at - 1] == '\\') && (at + 2 == s.size() || s[at + 2] == '\\');
    if (alone) s.replace(at, 2, 1, '\x85');
    at += alone ? 1 : 2;
  }
  return s;
}

uint32_t Crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

// Whether the bytes are well-formed UTF-8 with at least one character beyond ASCII.
bool IsUtf8Beyond7Bit(const unsigned char* p, size_t n) {
  bool beyond = false;
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    beyond = true;
    i += len;
  }
  return beyond;
}

// Windows-1252 bytes of a UTF-8 name; "?" for what 1252 lacks.
std::string FromUtf8(const unsigned char* p, size_t n) {
  return Utf8ToAnsi(std::string(reinterpret_cast<const char*>(p), n));
}

// An entry's name; utf8: its bytes are UTF-8 (checked by the caller).
AnsiString EntryName(const unsigned char* p, size_t n, bool utf8) {
  if (!utf8) return ContainerName(p, n);
  const std::string a = FromUtf8(p, n);
  return ContainerName(reinterpret_cast<const unsigned char*>(a.data()), a.size());
}

bool HasSignature(const AnsiString& fileName, const unsigned char* sig, size_t n) {
  plr::HostByteFile f;
  if (!f.Open(HostPath(fileName)) || f.Size() < kMinContainerSize) return false;
  unsigned char b[4];
  return f.Read(b, n) && std::memcmp(b, sig, n) == 0;
}

// A window of at most kCentralChunk bytes onto the range [from, end) of a file.
class CentralChunks {
 public:
  CentralChunks(plr::HostByteFile& f, uint64_t from, uint64_t end) : f_(f), at_(from), end_(end) {}
  // n bytes at pos (inside the range), or null when the range or the file ends first.
  const unsigned char* Get(uint64_t pos, size_t n) {
    if (pos < at_ || pos > end_ || n > end_ - pos) return nullptr;
    if (pos + n > at_ + buf_.size()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kCentralChunk), end_ - pos));
      buf_.resize(want);
      buf_.resize(f_.ReadAt(static_cast<int64_t>(pos), buf_.data(), want));
      at_ = pos;
      if (buf_.size() < n) return nullptr;
    }
    return buf_.data() + (pos - at_);
  }

 private:
  static constexpr size_t kCentralChunk = 256 * 1024;
  plr::HostByteFile& f_;
  uint64_t at_, end_;
  std::vector<unsigned char> buf_;
};

ZipDirReader g_zip;
ArjDirReader g_arj;

}  // namespace

// ---- zip ----------------------------------------------------------------------------------

bool IsZipFile(const AnsiString& fileName) {
  static const unsigned char sig[4] = {'P', 'K', 3, 4};
  return HasSignature(fileName, sig, 4);
}

int ZipDirReader::FindFirst(const std::string& hostPath, tcompdata& entry) {
  Close();
  file_.Open(hostPath);
  return Begin(entry);
}

int ZipDirReader::FindFirst(const TOpenFolder& folder, const TFolderEntry& file,
                            tcompdata& entry) {
  Close();
  file_.Open(folder, file);
  return Begin(entry);
}

int ZipDirReader::Begin(tcompdata& entry) {
  static const unsigned char sig[4] = {'P', 'K', 3, 4};
  unsigned char b[4];
  if (!file_.IsOpen() || file_.Size() < kMinContainerSize || !file_.Read(b, 4) ||
      std::memcmp(b, sig, 4) != 0) {
    Close();
    return kCompNotContainer;
  }
  file_.Seek(0);
  return FindNext(entry);
}

void ZipDirReader::Close() {
  file_.Close();
  endedAtLongName_ = false;
  centralLoaded_ = false;
  central_.clear();
}

void ZipDirReader::LoadCentral() {
  centralLoaded_ = true;
  const int64_t size = file_.Size();
  // End record: the last "PK\5\6" within the final 64 KiB + 22 bytes.
  const int64_t tailLen = std::min<int64_t>(size, 65535 + 22);
  std::vector<unsigned char> tail(static_cast<size_t>(tailLen));
  if (file_.ReadAt(size - tailLen, tail.data(), tail.size()) != tail.size()) return;
  int64_t endAt = -1;
  for (int64_t i = tailLen - 22; i >= 0; --i) {
    if (plr::Le32(&tail[static_cast<size_t>(i)]) == kZipEndSig) {
      endAt = size - tailLen + i;
      break;
    }
  }
  if (endAt < 0) return;
  const unsigned char* e = &tail[static_cast<size_t>(endAt - (size - tailLen))];
  uint64_t count = plr::Le16(e + 10), cdSize = plr::Le32(e + 12), cdOffset = plr::Le32(e + 16);
  if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    unsigned char loc[20], rec[56];
    if (endAt >= 20 && file_.ReadAt(endAt - 20, loc, 20) == 20 &&
        plr::Le32(loc) == kZip64LocatorSig &&
        file_.ReadAt(static_cast<int64_t>(plr::Le64(loc + 8)), rec, 56) == 56 &&
        plr::Le32(rec) == kZip64EndSig) {
      count = plr::Le64(rec + 32);
      cdSize = plr::Le64(rec + 40);
      cdOffset = plr::Le64(rec + 48);
    }
  }
  if (cdOffset > static_cast<uint64_t>(size) || cdSize > static_cast<uint64_t>(size) - cdOffset)
    return;
  // The directory is read in bounded chunks and walked only as far as real headers go, so a
  // forged end record that claims a huge directory costs what the file really holds.
  CentralChunks cd(file_, cdOffset, cdOffset + cdSize);
  uint64_t p = cdOffset;
  for (uint64_t n = 0; n < count; ++n) {
    const unsigned char* h = cd.Get(p, 46);
    if (!h || plr::Le32(h) != kZipCentralSig) break;
    uint64_t packed = plr::Le32(h + 20), unpacked = plr::Le32(h + 24);
    uint64_t offset = plr::Le32(h + 42);
    const size_t nameLen = plr::Le16(h + 28), extraLen = plr::Le16(h + 30),
                 commentLen = plr::Le16(h + 32);
    h = cd.Get(p, 46 + nameLen + extraLen);
    if (!h) break;
    // zip64 extra: the 8-byte forms of the fields that hold 0xFFFFFFFF, in this order.
    const unsigned char* x = h + 46 + nameLen;
    for (size_t q = 0; q + 4 <= extraLen;) {
      const unsigned id = plr::Le16(x + q), len = plr::Le16(x + q + 2);
      if (q + 4 + len > extraLen) break;
      if (id == 1) {
        const unsigned char* f = x + q + 4;
        size_t left = len;
        auto take = [&](uint64_t& field) {
          if (field == 0xFFFFFFFF && left >= 8) {
            field = plr::Le64(f);
            f += 8;
            left -= 8;
          }
        };
        take(unpacked);
        take(packed);
        take(offset);
      }
      q += 4 + len;
    }
    central_.emplace(offset, Sizes{unpacked, packed, static_cast<unsigned>(h[5])});
    p += 46 + nameLen + extraLen + commentLen;
  }
}

bool ZipDirReader::MadeOnUnix(uint64_t localOffset) {
  Sizes s{};
  return LookUpCentral(localOffset, s) && s.madeBy == 3;
}

bool ZipDirReader::LookUpCentral(uint64_t localOffset, Sizes& out) {
  if (!centralLoaded_) LoadCentral();
  auto it = central_.find(localOffset);
  if (it == central_.end()) return false;
  out = it->second;
  return true;
}

int ZipDirReader::FindNext(tcompdata& entry) {
  for (;;) {
    if (!file_.IsOpen() || file_.Remaining() < 30) return kCompNoMore;
    const int64_t at = file_.Pos();
    unsigned char h[30];
    if (!file_.Read(h, 30) || plr::Le32(h) != kZipLocalSig) return kCompNoMore;
    const unsigned flags = plr::Le16(h + 6);
    const uint32_t dos = plr::Le32(h + 10);
    uint64_t packed = plr::Le32(h + 18), unpacked = plr::Le32(h + 22);
    const size_t nameLen = plr::Le16(h + 26), extraLen = plr::Le16(h + 28);
    if (nameLen > kMaxEntryName) {
      endedAtLongName_ = true;
      return kCompNoMore;
    }
    std::vector<unsigned char> name(nameLen);
    if (nameLen && !file_.Read(name.data(), nameLen)) return kCompNoMore;  // cut off
    if (NameTooDeep(name.data(), name.size())) {
      endedAtLongName_ = true;
      return kCompNoMore;
    }
    // zip64 sizes of the local header (used only without a central directory).
    bool zip64 = false;
    uint64_t local64Size = 0, local64Packed = 0;
    std::string unicodeName;  // of an Info-ZIP Unicode path field that still fits the name
    bool haveUnicode = false;
    if (extraLen) {
      std::vector<unsigned char> x(extraLen);
      if (!file_.Read(x.data(), extraLen)) return kCompNoMore;
      for (size_t q = 0; q + 4 <= extraLen;) {
        const unsigned id = plr::Le16(&x[q]), len = plr::Le16(&x[q + 2]);
        if (q + 4 + len > extraLen) break;
        if (id == 1 && len >= 16) {
          zip64 = true;
          local64Size = plr::Le64(&x[q + 4]);
          local64Packed = plr::Le64(&x[q + 12]);
        } else if (id == 0x7075 && len >= 5 && x[q + 4] == 1 &&
                   plr::Le32(&x[q + 5]) == Crc32(name.data(), name.size())) {
          unicodeName = FromUtf8(&x[q + 9], len - 5);
          haveUnicode = true;
        }
        q += 4 + len;
      }
    }
    const bool descriptor = (flags & 8) != 0;
    if (descriptor || packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF) {
      Sizes s{};
      if (LookUpCentral(static_cast<uint64_t>(at), s)) {
        unpacked = s.size;
        packed = s.packed;
      } else if (zip64 && !descriptor) {
        unpacked = local64Size;
        packed = local64Packed;
      } else {
        return kCompNoMore;  // the sizes are nowhere to be found: stop rather than derail
      }
    }
    file_.Skip(static_cast<int64_t>(std::min<uint64_t>(packed, INT64_MAX / 2)));
    if (descriptor) {
      unsigned char d[4];
      if (file_.ReadAt(file_.Pos(), d, 4) == 4 && plr::Le32(d) == kZipDescriptorSig)
        file_.Skip(4);
      file_.Skip(zip64 ? 20 : 12);  // crc and the two sizes
    }
    // Names: UTF-8 when the entry says so (flag 11 or the Unicode path field), or when a Unix
    // packer wrote well-formed UTF-8 without saying so; else the bytes as they are.
    AnsiString n;
    if (haveUnicode) {
      if (NameTooDeep(reinterpret_cast<const unsigned char*>(unicodeName.data()), unicodeName.size())) {
        endedAtLongName_ = true;
        return kCompNoMore;
      }
      n = ContainerName(reinterpret_cast<const unsigned char*>(unicodeName.data()), unicodeName.size());
    } else {
      n = EntryName(name.data(), name.size(),
                    IsUtf8Beyond7Bit(name.data(), name.size()) &&
                        ((flags & 0x800) != 0 || MadeOnUnix(static_cast<uint64_t>(at))));
    }
    if (!n.empty() && n.back() == '\\') continue;  // folder entries are passed over
    entry.Name = std::move(n);
    entry.Date = DosToDateTime(dos);
    entry.Size = ClampSize(unpacked);
    entry.PackedSize = ClampSize(packed);
    return kCompFound;
  }
}

int ZipFindFirst(const AnsiString& fileName, tcompdata& entry) {
  return g_zip.FindFirst(HostPath(fileName), entry);
}
int ZipFindFirst(const WideString& fileName, tcompdata& entry) {
  return g_zip.FindFirst(HostPathW(fileName), entry);
}
int ZipFindNext(tcompdata& entry) { return g_zip.FindNext(entry); }
void ZipFindClose() { g_zip.Close(); }

// ---- ARJ ----------------------------------------------------------------------------------

bool IsArjFile(const AnsiString& fileName) {
  static const unsigned char sig[2] = {0x60, 0xEA};
  return HasSignature(fileName, sig, 2);
}

bool ArjDirReader::SkipExtendedHeaders() {
  // Header CRC, then extended headers (size, data, CRC) until a size of 0.
  file_.Skip(4);
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char b[2];
    if (!file_.Read(b, 2)) return false;
    const uint16_t n = plr::Le16(b);
    if (n == 0) return true;
    file_.Skip(static_cast<int64_t>(n) + 4);
  }
  return false;
}

int ArjDirReader::FindFirst(const std::string& hostPath, tcompdata& entry) {
  Close();
  file_.Open(hostPath);
  return Begin(entry);
}

int ArjDirReader::FindFirst(const TOpenFolder& folder, const TFolderEntry& file,
                            tcompdata& entry) {
  Close();
  file_.Open(folder, file);
  return Begin(entry);
}

int ArjDirReader::Begin(tcompdata& entry) {
  unsigned char b[4];
  if (!file_.IsOpen() || file_.Size() < kMinContainerSize || !file_.Read(b, 4) ||
      plr::Le16(b) != kArjId) {
    Close();
    return kCompNotContainer;
  }
  // Main header: id, basic header size, the basic header, then CRC and extended headers.
  const uint16_t size = plr::Le16(b + 2);
  if (size == 0 || size > kArjMaxHeader) {
    Close();
    return kCompNoMore;
  }
  file_.Skip(size);
  if (!SkipExtendedHeaders()) {
    Close();
    return kCompNoMore;
  }
  return FindNext(entry);
}

void ArjDirReader::Close() {
  file_.Close();
  endedAtLongName_ = false;
}

int ArjDirReader::FindNext(tcompdata& entry) {
  unsigned char b[4];
  if (!file_.IsOpen() || !file_.Read(b, 4) || plr::Le16(b) != kArjId) {
    Close();
    return kCompNoMore;
  }
  const uint16_t size = plr::Le16(b + 2);
  if (size == 0 || size > kArjMaxHeader) {  // end of the archive, or an over-long header
    Close();
    return kCompNoMore;
  }
  header_.resize(size);
  if (!file_.Read(header_.data(), size)) {
    Close();
    return kCompNoMore;
  }
  // header_[0] is the first header size; the fields below sit at fixed offsets behind the id
  // and the basic header size (offset 12 of the header is header_[8]).
  const size_t first = header_[0];
  if (first < 20 || first > size) {
    Close();
    return kCompNoMore;
  }
  const int host = header_[3];
  const uint32_t stamp = plr::Le32(&header_[8]);
  const uint32_t packed = plr::Le32(&header_[12]);
  const uint32_t unpacked = plr::Le32(&header_[16]);
  // The name starts where the first header ends; zero bytes before it are passed over.
  size_t p = first;
  while (p < size && header_[p] == 0) ++p;
  size_t e = p;
  while (e < size && header_[e] != 0) ++e;
  if (NameTooDeep(&header_[p], e - p)) {
    Close();
    endedAtLongName_ = true;
    return kCompNoMore;
  }
  if (!SkipExtendedHeaders()) {
    Close();
    return kCompNoMore;
  }
  file_.Skip(packed);
  // Unix packers write UTF-8 names.
  entry.Name = EntryName(&header_[p], e - p, host == kArjHostUnix && IsUtf8Beyond7Bit(&header_[p], e - p));
  entry.Date = host == kArjHostUnix ? UnixToDateTime(stamp) : DosToDateTime(stamp);
  entry.Size = unpacked;
  entry.PackedSize = packed;
  return kCompFound;
}

int ArjFindFirst(const AnsiString& fileName, tcompdata& entry) {
  return g_arj.FindFirst(HostPath(fileName), entry);
}
int ArjFindFirst(const WideString& fileName, tcompdata& entry) {
  return g_arj.FindFirst(HostPathW(fileName), entry);
}
int ArjFindNext(tcompdata& entry) { return g_arj.FindNext(entry); }
void ArjFindClose() { g_arj.Close(); }

// ---- blocks -------------------------------------------------------------------------------

CompBlockBuilder::CompBlockBuilder(std::string_view containerPath) {
  blocks_.push_back({plr::BlockHeader(containerPath), {}});
  bytes_ = blocks_.back().header.size();
}

size_t CompBlockBuilder::BlockFor(size_t parent, std::string_view part) {
  AnsiString key(reinterpret_cast<const char*>(&parent), sizeof parent);
  key.append(part);
  auto it = byParentAndName_.find(key);
  if (it != byParentAndName_.end()) return it->second;
  const size_t index = blocks_.size();
  byParentAndName_.emplace(std::move(key), index);
  blocks_[parent].lines.push_back(plr::FolderEntryLine(plr::kDateInnerFolder, part));
  AnsiString header = blocks_[parent].header;
  header.append(part);
  header += '\\';
  bytes_ += header.size() + blocks_[parent].lines.back().size();
  lines_ += 4;  // its folder line, its header and two empty lines
  blocks_.push_back({std::move(header), {}});
  return index;
}

bool CompBlockBuilder::AddCompEntry(const tcompdata& entry) {
  // What the entry's folders would add at most: a header per part not met before.
  std::string_view rest = entry.Name;
  size_t parts = 0;
  for (char c : rest) parts += c == '\\';
  input_ += entry.Name.size() + 30;
  const size_t limit = kCompBlockBase + kCompBlockFactor * input_;
  const size_t longest = blocks_[0].header.size() + entry.Name.size() + plr::kNameColumn + 16;
  if (bytes_ + (parts + 1) * longest > limit) return false;
  if (Cost() + (parts + 1) * (longest + 4 * sizeof(AnsiString)) > budget_) {
    budgetReached_ = true;
    return false;
  }
  size_t block = 0;
  for (size_t cut; (cut = rest.find('\\')) != std::string_view::npos; rest.remove_prefix(cut + 1)) {
    if (cut == 0) continue;  // empty parts ("\A" or "A\\B") name no folder
    block = BlockFor(block, rest.substr(0, cut));
  }
  const AnsiString date =
      entry.Date == 0 ? AnsiString(plr::kDateNone) : plr::EntryDateText(entry.Date);
  blocks_[block].lines.push_back(plr::FileEntryLine(entry.Size, date, rest));
  bytes_ += blocks_[block].lines.back().size();
  ++lines_;
  return true;
}

void CompBlockBuilder::AppendTo(plr::ArchiveLines& lines) {
  size_t total = 0;
  for (const Block& b : blocks_) total += b.lines.size() + 3;
  lines.reserve(lines.size() + total);
  for (Block& b : blocks_) {
    lines.push_back(std::move(b.header));
    lines.emplace_back();
    for (auto it = b.lines.rbegin(); it != b.lines.rend(); ++it) lines.push_back(std::move(*it));
    lines.emplace_back();
  }
  blocks_.clear();
  byParentAndName_.clear();
}

namespace {

// The blocks of one container; firstZip and firstArj start the walk of each kind.
template <typename FirstZip, typename FirstArj>
size_t AddContents(plr::ArchiveLines& lines, std::string_view header, FirstZip firstZip,
                   FirstArj firstArj, size_t* budget = nullptr, TCompCut* cut = nullptr) {
  if (cut) *cut = TCompCut::None;
  tcompdata e;
  bool zip = true;
  int r = firstZip(e);
  if (r == kCompNotContainer) {
    ZipFindClose();
    zip = false;
    r = firstArj(e);
    if (r == kCompNotContainer) {
      ArjFindClose();
      return 0;
    }
  }
  CompBlockBuilder blocks(header);
  if (budget) blocks.SetBudget(*budget);
  size_t count = 0;
  auto last = std::chrono::steady_clock::now();
  bool full = false;
  while (r == kCompFound) {
    if (!blocks.AddCompEntry(e)) {
      full = true;
      break;
    }
    ++count;
    if (CompProcessMessages) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last > std::chrono::milliseconds(1000)) {
        last = now;
        CompProcessMessages();
      }
    }
    r = zip ? ZipFindNext(e) : ArjFindNext(e);
  }
  const bool longName = zip ? g_zip.EndedAtLongName() : g_arj.EndedAtLongName();
  if (zip)
    ZipFindClose();
  else
    ArjFindClose();
  TCompCut why = TCompCut::None;
  if (longName) {
    why = TCompCut::LongName;
    LogLine(A("Container nur bis zu einem zu langen oder zu tiefen Namen aufgenommen: ") +
                AnsiString(header),
            0);
  } else if (full && blocks.BudgetReached()) {
    why = TCompCut::Total;
    LogLine(A("Container nur teilweise aufgenommen (Grenze für alle Zip- und ARJ-Inhalte erreicht): ") +
                AnsiString(header),
            0);
  } else if (full) {
    why = TCompCut::Depth;
    LogLine(A("Container nur teilweise aufgenommen (zu viele Verzeichnisebenen): ") +
                AnsiString(header),
            0);
  }
  if (cut) *cut = why;
  if (budget) *budget -= std::min(*budget, blocks.Cost());
  blocks.AppendTo(lines);
  return count;
}

}  // namespace

size_t AddCompressedContents(plr::ArchiveLines& lines, const AnsiString& containerFileName) {
  return AddContents(
      lines, plr::StripDrive(containerFileName),
      [&](tcompdata& e) { return ZipFindFirst(containerFileName, e); },
      [&](tcompdata& e) { return ArjFindFirst(containerFileName, e); });
}

size_t AddCompressedContents(plr::ArchiveLines& lines, const WideString& containerFileName) {
  const AnsiString shown = WideToAnsi(containerFileName);
  return AddContents(
      lines, plr::StripDrive(shown),
      [&](tcompdata& e) { return ZipFindFirst(containerFileName, e); },
      [&](tcompdata& e) { return ArjFindFirst(containerFileName, e); });
}

size_t AddCompressedContents(plr::ArchiveLines& lines, const TOpenFolder& folder,
                             const TFolderEntry& file, std::string_view header) {
  return AddContents(
      lines, header, [&](tcompdata& e) { return g_zip.FindFirst(folder, file, e); },
      [&](tcompdata& e) { return g_arj.FindFirst(folder, file, e); });
}

size_t AddCompressedContents(plr::ArchiveLines& lines, const TOpenFolder& folder,
                             const TFolderEntry& file, std::string_view header, size_t& budget,
                             TCompCut& cut) {
  return AddContents(
      lines, header, [&](tcompdata& e) { return g_zip.FindFirst(folder, file, e); },
      [&](tcompdata& e) { return g_arj.FindFirst(folder, file, e); }, &budget, &cut);
}

size_t AddCompressedContents(TStringList& lines, const AnsiString& containerFileName) {
  plr::ArchiveLines blocks;
  const size_t count = AddCompressedContents(blocks, containerFileName);
  lines.BeginUpdate();
  for (auto& l : blocks) lines.Add(l);
  lines.EndUpdate();
  return count;
}
