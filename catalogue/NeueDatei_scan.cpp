#include "catalogue/NeueDatei_scan.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue/tool_zip_.h"
#include "platform/system/Files.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"

namespace {

// Stands in for a line that is removed when the scan ends; no archive line holds a line feed.
const AnsiString kRemovedLine = "\n";

constexpr uint32_t kVolumeAttr = 8;

bool EndsWithUpper(const WideString& name, std::u16string_view ext) {
  if (name.size() < ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (WideUpperChar(name[name.size() - ext.size() + i]) != ext[i]) return false;
  return true;
}

// A name as the mask match sees it: blanks and control characters trimmed.
std::u16string_view Trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32) ++b;
  while (e > b && s[e - 1] <= 32) --e;
  return s.substr(b, e - b);
}

// Folders below this depth keep their handle open while the walk is below them; deeper ones
// give it up and take it again from the child, so a deep chain needs few handles.
constexpr size_t kHeldFolders = 64;

// " " + the text trimmed, DOS umlauts turned into ANSI ones unless the text came from UTF-8;
// control bytes become "?".
AnsiString TextLine(std::string_view raw, bool utf8) {
  AnsiString text = Trim(AnsiString(raw));
  if (!utf8) text = DosUmlautsToAnsi(text);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return plr::DescriptionTextLine(text);
}

// A description file written as UTF-8 (on a Linux desktop) becomes 1252 in place; true then.
bool TakeUtf8(std::string& bytes, bool cut) {
  AnsiString text;
  if (!Utf8TextToAnsi(bytes, text, cut)) return false;
  bytes = std::move(text);
  return true;
}

const char* ReadProblem(TCarrierRead r) {
  switch (r) {
    case TCarrierRead::Missing: return "nicht gefunden";
    case TCarrierRead::NotRegular: return "keine normale Datei";
    case TCarrierRead::Outside: return "Verweis aus dem Pfad hinaus";
    case TCarrierRead::TooLarge: return "zu gross";
    default: return "nicht lesbar";
  }
}

}  // namespace

struct TFolderScan::Entry {
  TFolderEntry f;
  AnsiString nameA;
  const WideString& name() const { return f.Name; }
  bool folder() const { return (f.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

TFolderScan::TFolderScan(const TScanOptions& options, plr::ArchiveLines& lines,
                         plr::ArchiveLines& descriptions)
    : options_(options), lines_(lines), desc_(descriptions) {
  filIn_ = AnsiToWide(options_.FilIn);
  filEx_ = AnsiToWide(options_.FilEx);
  const WideString masks = AnsiToWide(options_.Dateihinzu);
  size_t start = 0;
  while (start <= masks.size()) {
    size_t end = masks.find(u';', start);
    if (end == WideString::npos) end = masks.size();
    if (end > start) descMasks_.push_back(masks.substr(start, end - start));
    start = end + 1;
  }
  // A mask without wildcards whose last dot has something after it matches only names of its
  // own trimmed length.
  for (const WideString& m : descMasks_) {
    const size_t dot = m.rfind(u'.');
    const bool plain = m.find_first_of(u"*?") == WideString::npos && dot != WideString::npos &&
                       !Trimmed(std::u16string_view(m).substr(dot + 1)).empty();
    descLengths_.push_back(plain ? Trimmed(m).size() : 0);
  }
  allFiles_ = filIn_ == u"*.*";
}

void TFolderScan::Step(const AnsiString& text) {
  if (OnStep) OnStep(text);
}

bool TFolderScan::IsDescriptionFile(const WideString& name) const {
  const size_t n = Trimmed(name).size();
  for (size_t i = 0; i < descMasks_.size(); ++i)
    if ((descLengths_[i] == 0 || descLengths_[i] == n) && MatchFileMask(descMasks_[i], name))
      return true;
  return false;
}

// The include and exclude masks; "*.*" matches every name that is not blank or "..", unless a
// part of it starts with "*" (no Windows-form name holds one).
bool TFolderScan::Accepted(const WideString& name) const {
  bool in;
  if (allFiles_ && name.find(u'*') == WideString::npos) {
    const std::u16string_view t = Trimmed(name);
    in = !t.empty() && t != u"..";
  } else {
    in = MatchFileMasks(filIn_, name);
  }
  return in && (filEx_.empty() || !MatchFileMasks(filEx_, name));
}

void TFolderScan::Skipped(const WideString& fileName, const char* why) {
  ++skipped_;
  if (skippedNames_.size() < kSkippedNames)
    skippedNames_.push_back(WideToAnsi(fileName) + " (" + why + ")");
  LogLine(A("Beschreibung nicht übernommen (") + why + "): " + WideToAnsi(fileName), 0);
}

// The date column of a file time, converted to local time once per distinct second: many
// entries of a carrier share their times, and the conversion is most of an entry's cost.
std::string_view TFolderScan::EntryDate(const FILETIME& ft) {
  const uint64_t key = (static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000;
  if (dates_.empty()) dates_.resize(kDateSlots);
  DateSlot& slot = dates_[key % kDateSlots];
  if (!slot.used || slot.second != key) {
    slot.used = true;
    slot.second = key;
    const TDateTime t = FileTimeToDateTimeLocal(ft);
    if (t == 0) {
      std::copy(plr::kDateDosZero.begin(), plr::kDateDosZero.end(), slot.text);
    } else {
      int y, mo, d, h, mi, sec, ms;
      DecodeDate(t, y, mo, d);
      DecodeTime(t, h, mi, sec, ms);
      plr::FormatEntryDate(y, mo, d, h, mi, slot.text);
    }
  }
  return std::string_view(slot.text, plr::kDateWidth);
}

bool TFolderScan::TakeDescription(size_t lines, size_t bytes) {
  const size_t cost = bytes + lines * sizeof(AnsiString);
  if (cost > kMaxScanDescriptionBytes - descBytes_) return false;
  descBytes_ += cost;
  return true;
}

// One folder of the walk: its listing and the next sub-folder to enter. Its path is the
// first lenW and lenA characters of the scan's one path.
struct TFolderScan::Frame {
  TOpenFolder dir;
  size_t lenW = 0, lenA = 0;
  size_t parentLine = static_cast<size_t>(-1);  // its "<Verz>" line in the parent's block
  size_t blockStart = 0;
  std::vector<Entry> entries;
  std::vector<size_t> folderLine;  // per entry: index of its "<Verz>" line
  size_t next = 0;
  bool marked = false;
};

bool TFolderScan::ScanFolder(const WideString& folder) {
  folders_ = files_ = skipped_ = unreadable_ = 0;
  skippedNames_.clear();
  unreadableNames_.clear();
  removed_ = 0;
  descBytes_ = 0;
  containerBudget_ = kMaxScanContainerBytes;
  cut_ = 0;
  cutNames_.clear();
  // Depth first with a stack of its own: a chain of any depth needs no call stack. The frames
  // share one path, cut back to a frame's length when the walk returns to it.
  std::vector<Frame> stack;
  pathW_ = folder;
  pathA_ = WideToAnsi(folder);
  {
    Frame& top = stack.emplace_back();
    top.dir.Open(folder);  // a folder that cannot be opened lists nothing
    top.lenW = pathW_.size();
    top.lenA = pathA_.size();
    OpenBlock(top);
  }
  bool marked = false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const size_t depth = stack.size() - 1;
    Frame sub;
    bool found = false;
    while (!found && f.next < f.entries.size()) {
      const size_t i = f.next++;
      const Entry& e = f.entries[i];
      // Every listed folder is scanned, hidden ones (".git") too; only "." and ".." are not.
      if (!e.folder() || e.name().empty() || e.name() == u"." || e.name() == u"..") continue;
      if (!f.dir.IsOpen() && !f.dir.Suspended()) continue;
      if (f.dir.IsOpen()) sub.dir.OpenSub(f.dir, e.f);
      if (depth >= kHeldFolders && sub.dir.IsOpen()) f.dir.Suspend();
      pathW_.resize(f.lenW);
      pathW_ += e.name();
      pathW_ += u'\\';
      pathA_.resize(f.lenA);
      pathA_ += e.nameA;
      pathA_ += '\\';
      sub.lenW = pathW_.size();
      sub.lenA = pathA_.size();
      sub.parentLine = f.folderLine[i];
      found = true;
    }
    if (found) {
      OpenBlock(stack.emplace_back(std::move(sub)));  // f is gone from here
      continue;
    }
    pathW_.resize(f.lenW);
    pathA_.resize(f.lenA);
    const bool m = CloseBlock(f);
    if (stack.size() == 1) {
      marked = m;
    } else {
      Frame& parent = stack[stack.size() - 2];
      if (m) parent.marked = true;
      if (parent.dir.Suspended()) parent.dir.Resume(f.dir);
    }
    stack.pop_back();
  }
  pathW_.clear();
  pathA_.clear();
  if (removed_ > 0) {
    lines_.erase(std::remove(lines_.begin(), lines_.end(), kRemovedLine), lines_.end());
    removed_ = 0;
  }
  return marked;
}

bool TFolderScan::ReadDescriptionFile(const TOpenFolder& dir, const TFolderEntry& entry,
                                      const WideString& fileName, std::string& bytes, bool& utf8) {
  const TCarrierRead r = dir.ReadFile(entry, kMaxDescriptionBytes, true, bytes);
  if (r == TCarrierRead::Cut)
    LogLine(A("Beschreibung nach 1 MiB abgeschnitten: ") + WideToAnsi(fileName), 0);
  if (r == TCarrierRead::Ok || r == TCarrierRead::Cut) {
    utf8 = TakeUtf8(bytes, r == TCarrierRead::Cut);
    return true;
  }
  Skipped(fileName, ReadProblem(r));
  return false;
}

void TFolderScan::OpenBlock(Frame& fr) {
  ++folders_;
  fr.blockStart = lines_.size();
  // The header is written when the block is closed and kept: a chain of folders without
  // accepted files then never holds a header per level.
  lines_.emplace_back();
  lines_.emplace_back();
  const WideString& folderW = pathW_;
  const AnsiString& folderA = pathA_;

  // The one listing of the folder: entry lines now, containers and sub-folders below.
  std::vector<TFolderEntry> listed;
  // A folder removed since its parent was listed is no loss; one that cannot be read is.
  if (fr.dir.Gone()) {
    LogLine(A("Verzeichnis verschwunden: ") + LogTextOf(folderW), 0);
  } else if (!fr.dir.IsOpen() || !fr.dir.List(listed)) {
    ++unreadable_;
    if (unreadableNames_.size() < kSkippedNames) unreadableNames_.push_back(WideToAnsi(folderW));
    LogLine(A("Verzeichnis nicht lesbar: ") + LogTextOf(folderW), 0);
  }
  std::vector<Entry>& entries = fr.entries;
  entries.reserve(listed.size());
  std::vector<size_t>& folderLine = fr.folderLine;
  size_t dizIndex = static_cast<size_t>(-1);
  bool marked = false;
  std::string bytes;
  for (TFolderEntry& f : listed) {
    if ((f.Attr & kVolumeAttr) != 0 || f.Name == u".") continue;
    Entry e;
    e.f = std::move(f);
    e.nameA = WideToAnsi(e.name());
    const FILETIME& ft = FileTimeIsSet(e.f.Written) ? e.f.Written : e.f.Created;
    const std::string_view date14 = EntryDate(ft);
    if (e.folder()) {
      AnsiString& line = lines_.emplace_back();
      line.reserve(plr::kNameColumn + e.nameA.size());
      plr::AppendFolderEntryLine(line, date14, e.nameA);
      folderLine.resize(entries.size() + 1, static_cast<size_t>(-1));
      folderLine.back() = lines_.size() - 1;
    } else if (Accepted(e.name())) {
      AnsiString& line = lines_.emplace_back();
      line.reserve(plr::kNameColumn + e.nameA.size());
      plr::AppendFileEntryLine(line, static_cast<int64_t>(e.f.Size), date14, e.nameA);
      ++files_;
      marked = true;
      bool utf8 = false;
      if (IsDescriptionFile(e.name()) &&
          ReadDescriptionFile(fr.dir, e.f, folderW + e.name(), bytes, utf8))
        AppendFileDescription(folderA + e.nameA, bytes, utf8);
    }
    if (!e.folder() && dizIndex == static_cast<size_t>(-1) && e.name().size() == 7 &&
        WideSameText(e.name(), u"QMV.DIZ"))
      dizIndex = entries.size();
    entries.push_back(std::move(e));
  }
  listed.clear();
  lines_.emplace_back();
  folderLine.resize(entries.size(), static_cast<size_t>(-1));
  fr.marked = marked;

  if (marked && dizIndex != static_cast<size_t>(-1)) ReadDiz(fr.dir, folderA, entries, dizIndex);

  if (options_.Zipadd) {
    for (std::u16string_view ext : {std::u16string_view(u".ZIP"), std::u16string_view(u".ARJ")}) {
      for (const Entry& e : entries) {
        if (e.folder() || !EndsWithUpper(e.name(), ext)) continue;
        Step(e.nameA);
        TCompCut cut = TCompCut::None;
        AddCompressedContents(lines_, fr.dir, e.f, plr::StripDrive(folderA + e.nameA), containerBudget_, cut);
        if (cut == TCompCut::None) continue;
        ++cut_;
        if (cutNames_.size() < kSkippedNames) {
          const char* why = cut == TCompCut::LongName ? "Name zu lang oder zu tief"
                            : cut == TCompCut::Depth  ? "zu viele Verzeichnisebenen"
                                                      : "128 MiB f\xfcr alle Zip- und ARJ-Inhalte erreicht";
          cutNames_.push_back(folderA + e.nameA + " (" + why + ")");
        }
      }
    }
  }
}

bool TFolderScan::CloseBlock(Frame& fr) {
  Step(AnsiString());
  if (!fr.marked && !options_.LeereVerz) {
    lines_.resize(fr.blockStart);
    if (fr.parentLine < lines_.size()) {
      lines_[fr.parentLine] = kRemovedLine;
      ++removed_;
    }
  } else {
    lines_[fr.blockStart] = plr::BlockHeader(plr::StripDrive(pathA_));
  }
  return fr.marked;
}

void TFolderScan::ReadDiz(const TOpenFolder& dir, const AnsiString& folderA,
                          const std::vector<Entry>& entries, size_t dizIndex) {
  std::string bytes;
  bool utf8 = false;
  if (!ReadDescriptionFile(dir, entries[dizIndex].f, AnsiToWide(folderA) + entries[dizIndex].name(),
                           bytes, utf8))
    return;
  // Files of the folder by their upper-cased name, then by their short alias; the first of
  // case variants wins.
  std::unordered_map<AnsiString, size_t> files;
  files.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].folder()) files.emplace(AnsiUpperCase(entries[i].nameA), i);
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].folder() && !entries[i].f.ShortName.empty())
      files.emplace(AnsiUpperCase(WideToAnsi(entries[i].f.ShortName)), i);

  bool current = false;  // the last named file exists
  for (std::string_view line : plr::SplitLines(bytes)) {
    if (Trim(AnsiString(line)).empty()) continue;
    if (!TakeDescription(2, line.size() + folderA.size() + 2)) {
      Skipped(AnsiToWide(folderA) + entries[dizIndex].name(),
              "64 MiB f\xfcr alle Beschreibungen erreicht");
      break;
    }
    if (line[0] != ' ') {
      const AnsiString name = Trim(AnsiString(line.substr(0, 12)));
      const auto it = files.find(AnsiUpperCase(name));
      current = it != files.end();
      if (!current) continue;
      if (!desc_.empty() && !plr::IsDescriptionTextLine(desc_.back())) desc_.pop_back();
      desc_.push_back(plr::DescriptionKey(plr::StripDrive(folderA + entries[it->second].nameA)));
      desc_.push_back(TextLine(line.size() > 12 ? line.substr(12) : std::string_view(), utf8));
    } else if (current) {
      desc_.push_back(TextLine(line, utf8));
    }
  }
}

void TFolderScan::AppendFileDescription(const AnsiString& fileNameA, const std::string& bytes,
                                        bool utf8) {
  const std::vector<std::string_view> lines = plr::SplitLines(bytes);
  if (!TakeDescription(lines.size() + 1, bytes.size() + fileNameA.size() + lines.size())) {
    Skipped(AnsiToWide(fileNameA), "64 MiB f\xfcr alle Beschreibungen erreicht");
    return;
  }
  desc_.push_back(plr::DescriptionKey(plr::StripDrive(fileNameA)));
  for (std::string_view line : lines) desc_.push_back(TextLine(line, utf8));
  while (!desc_.empty() && desc_.back() == " ") desc_.pop_back();
}

bool TFolderScan::AddFileAsDescription(const WideString& fileName) {
  const size_t cut = fileName.rfind(u'\\');
  std::string bytes;
  const TCarrierRead r = ReadCarrierFile(
      cut == WideString::npos ? fileName : fileName.substr(0, cut + 1), fileName,
      kMaxDescriptionBytes, true, bytes);
  if (r != TCarrierRead::Ok && r != TCarrierRead::Cut) {
    Skipped(fileName, ReadProblem(r));
    return false;
  }
  const bool utf8 = TakeUtf8(bytes, r == TCarrierRead::Cut);
  AppendFileDescription(WideToAnsi(fileName), bytes, utf8);
  return true;
}
