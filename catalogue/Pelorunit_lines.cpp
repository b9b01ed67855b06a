#include "catalogue/Pelorunit_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/Utili2_dates.h"

namespace plr {

namespace {

// Gregorian date of a day number counted from 30.12.1899 (day 0).
void CivilFromDays(int64_t dayNo, int& y, int& m, int& d) {
  int64_t z = dayNo - 25569 + 719468;  // shift to days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

inline void Two(char* p, int v) {
  v %= 100;
  if (v < 0) v += 100;
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// Right-aligned decimal in 13 columns.
inline void PutSize(char* p, int64_t size) {
  if (size < 0) size = 0;
  if (size > kMaxEntrySize) size = kMaxEntrySize;
  for (size_t i = 0; i < kSizeWidth; ++i) p[i] = ' ';
  size_t i = kSizeWidth;
  do {
    p[--i] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0 && i > 0);
}

inline char SafeChar(char c) {
  return (static_cast<unsigned char>(c) < 0x20 || c == '|') ? '?' : c;
}

void AppendSafe(AnsiString& out, std::string_view s) {
  const size_t at = out.size();
  out.append(s);
  for (char *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p) *p = SafeChar(*p);
}

void AppendDate(AnsiString& out, std::string_view date14) {
  if (date14.size() == kDateWidth) {
    out.append(date14);
  } else {  // keep the columns even for a malformed date
    AnsiString d(date14.substr(0, kDateWidth));
    d.resize(kDateWidth, ' ');
    out.append(d);
  }
}

}  // namespace

// ---- lines of the file ---------------------------------------------------------------------

AnsiString HeaderLine(const AnsiString& title, const AnsiString& homepage) {
  AnsiString s(kHeaderPrefix);
  s += title;
  s += ' ';
  s += homepage;
  return s;
}

AnsiString EndMarkerLine(const AnsiString& homepage) {
  AnsiString s(kEndMarkerPrefix);
  s += homepage;
  return s;
}

AnsiString BlockHeader(std::string_view path) {
  AnsiString s;
  s.reserve(path.size() + 2);
  if (path.empty() || path.front() != '\\') s += '\\';
  s.append(path);
  if (s.back() != '\\') s += '\\';
  return s;
}

std::string_view StripDrive(std::string_view winPath) {
  if (winPath.size() >= 2 && winPath[1] == ':') return winPath.substr(2);
  return winPath;
}

LineKind ClassifyListingLine(std::string_view line) {
  if (line.empty()) return LineKind::Empty;
  if (line[0] == '\\') return LineKind::BlockHeader;
  if (line[0] == '-') return LineKind::EndMarker;
  if (IsFolderEntry(line)) return LineKind::FolderEntry;
  return LineKind::FileEntry;
}

// ---- entry lines ---------------------------------------------------------------------------

AnsiString SafeName(std::string_view name) {
  AnsiString s;
  AppendSafe(s, name);
  return s;
}

void MakeSafeName(AnsiString& name) {
  for (char& c : name) c = SafeChar(c);
}

void FormatEntryDate(int year, int month, int day, int hour, int minute, char out[14]) {
  Two(out, day);
  out[2] = '.';
  Two(out + 3, month);
  out[5] = '.';
  Two(out + 6, year);  // year modulo 100: 14 characters for every year
  out[8] = ' ';
  Two(out + 9, hour);
  out[11] = ':';
  Two(out + 12, minute);
}

TDateTime EntryDateValue(std::string_view d) {
  auto digit = [&](size_t k) { return d[k] >= '0' && d[k] <= '9'; };
  auto two = [&](size_t k) { return (d[k] - '0') * 10 + (d[k + 1] - '0'); };
  if (d.size() != kDateWidth || d[2] != '.' || d[5] != '.' || d[8] != ' ' || d[11] != ':')
    return StrToDateTimeSafe(AnsiString(d), AnsiString());
  for (size_t k : {0, 1, 3, 4, 6, 7, 9, 10, 12, 13})
    if (!digit(k)) return StrToDateTimeSafe(AnsiString(d), AnsiString());
  const int yy = two(6);
  TDateTime day = 0, time = 0;
  if (!TryEncodeDateZ(yy < 50 ? yy + 2000 : yy + 1900, two(3), two(0), day)) day = 0;
  if (!TryEncodeTimeZ(two(9), two(12), 0, 0, time)) time = 0;
  return day + time;
}

AnsiString EntryDateText(int year, int month, int day, int hour, int minute) {
  AnsiString s(kDateWidth, ' ');
  FormatEntryDate(year, month, day, hour, minute, s.data());
  return s;
}

AnsiString EntryDateText(TDateTime t) {
  // Milliseconds rounded as the class library decodes a date-time value.
  const double msAll = std::round(t * MSecsPerDay);
  int64_t ms = static_cast<int64_t>(msAll);
  int64_t dayNo = ms / 86400000;
  int64_t msOfDay = ms % 86400000;
  if (msOfDay < 0) msOfDay = -msOfDay;  // times before 1899 count their fraction as positive
  int y, m, d;
  CivilFromDays(dayNo, y, m, d);
  const int hour = static_cast<int>(msOfDay / 3600000);
  const int minute = static_cast<int>(msOfDay / 60000 % 60);
  return EntryDateText(y, m, d, hour, minute);
}

void AppendFileEntryLine(AnsiString& out, int64_t size, std::string_view date14,
                         std::string_view name) {
  const size_t at = out.size();
  out.resize(at + kSizeWidth + 1);
  PutSize(out.data() + at, size);
  out[at + kSizeWidth] = ' ';
  AppendDate(out, date14);
  out += ' ';
  AppendSafe(out, name);
}

void AppendFolderEntryLine(AnsiString& out, std::string_view date14, std::string_view name) {
  out.append(kFolderTag);
  out.append(8, ' ');
  AppendDate(out, date14);
  out += ' ';
  AppendSafe(out, name);
}

AnsiString FileEntryLine(int64_t size, std::string_view date14, std::string_view name) {
  AnsiString s;
  s.reserve(kNameColumn + name.size());
  AppendFileEntryLine(s, size, date14, name);
  return s;
}

AnsiString FolderEntryLine(std::string_view date14, std::string_view name) {
  AnsiString s;
  s.reserve(kNameColumn + name.size());
  AppendFolderEntryLine(s, date14, name);
  return s;
}

std::string_view EntryName(std::string_view line) {
  return line.size() > kNameColumn ? line.substr(kNameColumn) : std::string_view();
}

std::string_view EntryDate(std::string_view line) {
  return line.size() > kDateColumn ? line.substr(kDateColumn, kDateWidth) : std::string_view();
}

int64_t EntrySize(std::string_view line) {
  std::string_view f = line.substr(0, kSizeWidth);
  uint64_t v = 0;
  bool any = false;
  for (char c : f) {
    if (c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    any = true;
  }
  return static_cast<int64_t>(v);
}

EntryFields ParseEntryLine(std::string_view line) {
  EntryFields f;
  f.folder = IsFolderEntry(line);
  f.size = f.folder ? 0 : EntrySize(line);
  f.date = EntryDate(line);
  f.name = EntryName(line);
  return f;
}

// ---- description section -------------------------------------------------------------------

AnsiString DescriptionKey(std::string_view path) {
  AnsiString s;
  if (path.empty() || path.front() != '\\') s += '\\';
  s.append(path);
  return AnsiUpperCase(s);
}

AnsiString DescriptionTextLine(std::string_view text) {
  AnsiString s(" ");
  s.append(text);
  return s;
}

// ---- information line ----------------------------------------------------------------------

namespace {
void AddPair(AnsiString& out, std::string_view key, std::string_view value, bool first = false) {
  if (!first) out += '|';
  out.append(key);
  out += ':';
  AppendSafe(out, value);
}
}  // namespace

AnsiString ArchivInfoText(const Tarchivinfo& info) {
  AnsiString s;
  s.reserve(160 + info.Source.size() + info.FilIn.size() + info.FilEx.size());
  AddPair(s, "Source", info.Source, true);
  AddPair(s, "ID", info.ID);
  AddPair(s, "Label", info.Label);
  AddPair(s, "TYPE", std::to_string(info.DriveType));
  AddPair(s, "Free", std::to_string(info.Free));
  AddPair(s, "Size", std::to_string(info.Size));
  AddPair(s, "Create", info.Create);
  AddPair(s, "Kat", info.Kat);
  AddPair(s, "FilIn", info.FilIn);
  AddPair(s, "FilEx", info.FilEx);
  AddPair(s, "EmptyDir", info.EmptyDir ? "1" : "0");
  AddPair(s, "Changed", info.Changed ? "1" : "0");
  return s;
}

std::vector<InfoPair> SplitInfoLine(std::string_view rest) {
  std::vector<InfoPair> out;
  while (rest.find(':') != std::string_view::npos) {
    const size_t bar = rest.find('|');
    std::string_view piece = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;  // a piece without ":" carries nothing
    out.push_back({piece.substr(0, colon), piece.substr(colon + 1)});
  }
  return out;
}

InfoValues ParseInfoLine(std::string_view line) {
  InfoValues v;
  for (const InfoPair& p : SplitInfoLine(line)) {
    const AnsiString key = UpperCase(AnsiString(p.key));
    const AnsiString val(p.value);
    if (key == "SOURCE") {
      v.Source = val;
      v.hasSource = true;
    } else if (key == "ID") {
      v.ID = val;
    } else if (key == "LABEL") {
      v.Label = val;
    } else if (key == "TYPE") {
      v.DriveType = LeadingNumber(val);
    } else if (key == "FREE") {
      v.Free = LeadingNumber(val);
    } else if (key == "SIZE") {
      v.Size = LeadingNumber(val);
    } else if (key == "CREATE") {
      v.Create = val;
    } else if (key == "KAT") {
      v.Kat = val;
    } else if (key == "FILIN") {
      v.FilIn = val;
    } else if (key == "FILEX") {
      v.FilEx = val;
    } else if (key == "EMPTYDIR") {
      v.EmptyDir = LeadingNumber(val) != 0;
    } else if (key == "CHANGED") {
      v.Changed = LeadingNumber(val) != 0;
    }
  }
  return v;
}

// ---- small text helpers --------------------------------------------------------------------

int64_t LeadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint64_t v = 0;
  bool any = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    if (v > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) return 0;  // out of range
    v = v * 10 + digit;
    any = true;
  }
  if (!any) return 0;
  return neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

std::vector<std::string_view> SplitLines(std::string_view text) { return SplitLines(text, SIZE_MAX); }

bool LineReader::Next(std::string_view& line) {
  const char* const base = text_.data();
  const size_t n = text_.size();
  if (start_ >= n) return false;
  // CR LF, LF and a lone CR each end a line. The next LF is looked for only once the reader
  // has passed the last one found, and a lone CR only up to that LF, so every byte is looked
  // at a bounded number of times whatever the line ends are.
  if (!haveNl_ || nl_ < start_) {
    const void* hit = std::memchr(base + start_, '\n', n - start_);
    nl_ = hit ? size_t(static_cast<const char*>(hit) - base) : n;
    haveNl_ = true;
    searched_ += nl_ - start_;
  }
  const size_t nl = nl_;
  const size_t end = nl > start_ && base[nl - 1] == '\r' ? nl - 1 : nl;
  if (const void* cr = std::memchr(base + start_, '\r', end - start_)) {
    const size_t at = size_t(static_cast<const char*>(cr) - base);
    searched_ += at - start_;
    line = text_.substr(start_, at - start_);
    start_ = at + 1;
    return true;
  }
  searched_ += end - start_;
  line = text_.substr(start_, end - start_);
  start_ = nl + 1;
  return true;
}

namespace {
thread_local uint64_t t_lineBytesSearched = 0;
}

uint64_t LineBytesSearched() { return t_lineBytesSearched; }

LineReader::~LineReader() { t_lineBytesSearched += searched_; }

namespace {
// Lines between two progress calls of a split.
constexpr size_t kSplitProgressLines = 16384;
}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text, size_t maxLines, const SplitProgressProc& progress) {
  std::vector<std::string_view> lines;
  lines.reserve(std::min(text.size() / 40 + 1, maxLines));
  LineReader reader(text);
  std::string_view line;
  while (lines.size() < maxLines && reader.Next(line)) {
    lines.push_back(line);
    if (progress && lines.size() % kSplitProgressLines == 0) progress(size_t(line.data() - text.data()));
  }
  return lines;
}

void SplitLinesInto(std::string_view text, ArchiveLines& lines, const SplitProgressProc& progress) {
  lines.clear();
  // One line per LF (a lone CR adds one more now and then).
  size_t count = 1;
  for (const char *p = text.data(), *end = p + text.size(); p != end; ++p, ++count) {
    p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!p) break;
  }
  lines.reserve(count);
  LineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line);
    if (progress && lines.size() % kSplitProgressLines == 0) progress(size_t(line.data() - text.data()));
  }
}

}  // namespace plr
