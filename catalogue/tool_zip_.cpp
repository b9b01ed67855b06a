#include "catalogue/tool_zip_.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/system/Files.h"
#include "platform/system/Paths.h"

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

// Container names: "/" becomes "\", control characters and "|" become "?".
AnsiString ContainerName(const unsigned char* p, size_t n) {
  AnsiString s(reinterpret_cast<const char*>(p), n);
  for (char& c : s)
    if (c == '/') c = '\\';
  plr::MakeSafeName(s);
  return s;
}

bool HasSignature(const AnsiString& fileName, const unsigned char* sig, size_t n) {
  plr::HostByteFile f;
  if (!f.Open(HostPath(fileName)) || f.Size() < kMinContainerSize) return false;
  unsigned char b[4];
  return f.Read(b, n) && std::memcmp(b, sig, n) == 0;
}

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
  std::vector<unsigned char> cd(static_cast<size_t>(cdSize));
  if (file_.ReadAt(static_cast<int64_t>(cdOffset), cd.data(), cd.size()) != cd.size()) return;
  size_t p = 0;
  for (uint64_t n = 0; n < count && p + 46 <= cd.size(); ++n) {
    const unsigned char* h = &cd[p];
    if (plr::Le32(h) != kZipCentralSig) break;
    uint64_t packed = plr::Le32(h + 20), unpacked = plr::Le32(h + 24);
    uint64_t offset = plr::Le32(h + 42);
    const size_t nameLen = plr::Le16(h + 28), extraLen = plr::Le16(h + 30),
                 commentLen = plr::Le16(h + 32);
    if (p + 46 + nameLen + extraLen > cd.size()) break;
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
    central_.emplace(offset, Sizes{unpacked, packed});
    p += 46 + nameLen + extraLen + commentLen;
  }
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
    std::vector<unsigned char> name(nameLen);
    if (nameLen && !file_.Read(name.data(), nameLen)) return kCompNoMore;  // cut off
    // zip64 sizes of the local header (used only without a central directory).
    bool zip64 = false;
    uint64_t local64Size = 0, local64Packed = 0;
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
    AnsiString n = ContainerName(name.data(), name.size());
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

void ArjDirReader::Close() { file_.Close(); }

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
  if (!SkipExtendedHeaders()) {
    Close();
    return kCompNoMore;
  }
  file_.Skip(packed);
  entry.Name = ContainerName(&header_[p], e - p);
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
  byHeader_.emplace(blocks_.back().header, 0);
}

size_t CompBlockBuilder::BlockFor(size_t parent, std::string_view part) {
  AnsiString header = blocks_[parent].header;
  header.append(part);
  header += '\\';
  auto it = byHeader_.find(header);
  if (it != byHeader_.end()) return it->second;
  blocks_[parent].lines.push_back(plr::FolderEntryLine(plr::kDateInnerFolder, part));
  const size_t index = blocks_.size();
  byHeader_.emplace(header, index);
  blocks_.push_back({std::move(header), {}});
  return index;
}

void CompBlockBuilder::AddCompEntry(const tcompdata& entry) {
  std::string_view rest = entry.Name;
  size_t block = 0;
  for (size_t cut; (cut = rest.find('\\')) != std::string_view::npos; rest.remove_prefix(cut + 1)) {
    if (cut == 0) continue;  // empty parts ("\A" or "A\\B") name no folder
    block = BlockFor(block, rest.substr(0, cut));
  }
  const AnsiString date =
      entry.Date == 0 ? AnsiString(plr::kDateNone) : plr::EntryDateText(entry.Date);
  blocks_[block].lines.push_back(plr::FileEntryLine(entry.Size, date, rest));
}

void CompBlockBuilder::AppendTo(plr::ArchiveLines& lines) const {
  size_t total = 0;
  for (const Block& b : blocks_) total += b.lines.size() + 3;
  lines.reserve(lines.size() + total);
  for (const Block& b : blocks_) {
    lines.push_back(b.header);
    lines.emplace_back();
    for (auto it = b.lines.rbegin(); it != b.lines.rend(); ++it) lines.push_back(*it);
    lines.emplace_back();
  }
}

namespace {

// The blocks of one container; firstZip and firstArj start the walk of each kind.
template <typename FirstZip, typename FirstArj>
size_t AddContents(plr::ArchiveLines& lines, std::string_view header, FirstZip firstZip,
                   FirstArj firstArj) {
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
  size_t count = 0;
  auto last = std::chrono::steady_clock::now();
  while (r == kCompFound) {
    blocks.AddCompEntry(e);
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
  if (zip)
    ZipFindClose();
  else
    ArjFindClose();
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

size_t AddCompressedContents(TStringList& lines, const AnsiString& containerFileName) {
  plr::ArchiveLines blocks;
  const size_t count = AddCompressedContents(blocks, containerFileName);
  lines.BeginUpdate();
  for (auto& l : blocks) lines.Add(l);
  lines.EndUpdate();
  return count;
}
