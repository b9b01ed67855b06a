#include "catalogue/NeueDatei_scan.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue/tool_zip_.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_files.h"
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

// " " + the text trimmed with DOS umlauts turned into ANSI ones.
AnsiString TextLine(std::string_view raw) {
  return plr::DescriptionTextLine(DosUmlautsToAnsi(Trim(AnsiString(raw))));
}

[[noreturn]] void ReadFailed(const WideString& fileName) {
  throw EInOutError(A("Die Datei ") + WideToAnsi(fileName) + A(" konnte nicht gelesen werden."),
                    5);
}

}  // namespace

struct TFolderScan::Entry {
  WideString name;
  AnsiString nameA;
  uint32_t attr = 0;
  bool folder() const { return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0; }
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
}

void TFolderScan::Step(const AnsiString& text) {
  if (OnStep) OnStep(text);
}

bool TFolderScan::IsDescriptionFile(const WideString& name) const {
  for (const WideString& m : descMasks_)
    if (MatchFileMask(m, name)) return true;
  return false;
}

bool TFolderScan::ScanFolder(const WideString& folder) {
  folders_ = files_ = 0;
  removed_ = 0;
  const bool marked = ScanOne(folder, WideToAnsi(folder), static_cast<size_t>(-1));
  if (removed_ > 0) {
    lines_.erase(std::remove(lines_.begin(), lines_.end(), kRemovedLine), lines_.end());
    removed_ = 0;
  }
  return marked;
}

bool TFolderScan::ScanOne(const WideString& folderW, const AnsiString& folderA,
                          size_t parentLine) {
  ++folders_;
  const size_t blockStart = lines_.size();
  lines_.push_back(plr::BlockHeader(plr::StripDrive(folderA)));
  lines_.emplace_back();

  // The one listing of the folder: entry lines now, containers and sub-folders below.
  std::vector<Entry> entries;
  std::vector<size_t> folderLine;  // per entry: index of its "<Verz>" line
  size_t dizIndex = static_cast<size_t>(-1);
  bool marked = false;
  TSearchRecW rec;
  if (FindFirstW(folderW + u"*.*", rec)) {
    do {
      if ((rec.Attr & kVolumeAttr) != 0 || rec.Name == u".") continue;
      Entry e;
      e.name = std::move(rec.Name);
      e.nameA = WideToAnsi(e.name);
      e.attr = rec.Attr;
      char date[plr::kDateWidth];
      std::string_view date14 = plr::kDateDosZero;
      if (rec.Time != 0) {
        int y, mo, d, h, mi, s, ms;
        DecodeDate(rec.Time, y, mo, d);
        DecodeTime(rec.Time, h, mi, s, ms);
        plr::FormatEntryDate(y, mo, d, h, mi, date);
        date14 = std::string_view(date, sizeof date);
      }
      if (e.folder()) {
        AnsiString& line = lines_.emplace_back();
        line.reserve(plr::kNameColumn + e.nameA.size());
        plr::AppendFolderEntryLine(line, date14, e.nameA);
        folderLine.resize(entries.size() + 1, static_cast<size_t>(-1));
        folderLine.back() = lines_.size() - 1;
      } else if (MatchFileMasks(filIn_, e.name) && !MatchFileMasks(filEx_, e.name)) {
        AnsiString& line = lines_.emplace_back();
        line.reserve(plr::kNameColumn + e.nameA.size());
        plr::AppendFileEntryLine(line, rec.Size, date14, e.nameA);
        ++files_;
        marked = true;
        if (IsDescriptionFile(e.name)) AddFileAsDescription(folderW + e.name);
      }
      if (!e.folder() && dizIndex == static_cast<size_t>(-1) && e.name.size() == 7 &&
          WideSameText(e.name, u"QMV.DIZ"))
        dizIndex = entries.size();
      entries.push_back(std::move(e));
    } while (FindNextW(rec));
    FindCloseW(rec);
  }
  lines_.emplace_back();
  folderLine.resize(entries.size(), static_cast<size_t>(-1));

  if (marked && dizIndex != static_cast<size_t>(-1)) ReadDiz(folderW, folderA, entries, dizIndex);

  if (options_.Zipadd) {
    for (std::u16string_view ext : {std::u16string_view(u".ZIP"), std::u16string_view(u".ARJ")}) {
      for (const Entry& e : entries) {
        if (e.folder() || !EndsWithUpper(e.name, ext)) continue;
        Step(e.nameA);
        AddCompressedContents(lines_, folderA + e.nameA);
      }
    }
  }

  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.folder() || e.name.empty() || e.name[0] == u'.') continue;
    if (ScanOne(folderW + e.name + u"\\", folderA + e.nameA + "\\", folderLine[i])) marked = true;
  }

  Step(AnsiString());

  if (!marked && !options_.LeereVerz) {
    lines_.resize(blockStart);
    if (parentLine < lines_.size()) {
      lines_[parentLine] = kRemovedLine;
      ++removed_;
    }
  }
  return marked;
}

void TFolderScan::ReadDiz(const WideString& folderW, const AnsiString& folderA,
                          const std::vector<Entry>& entries, size_t dizIndex) {
  const WideString dizName = folderW + entries[dizIndex].name;
  std::string bytes;
  if (!ReadWholeFile(HostPathW(dizName), bytes)) ReadFailed(dizName);
  // Files of the folder by their upper-cased name; the first of case variants wins.
  std::unordered_map<AnsiString, size_t> files;
  files.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].folder()) files.emplace(AnsiUpperCase(entries[i].nameA), i);

  bool current = false;  // the last named file exists
  for (std::string_view line : plr::SplitLines(bytes)) {
    if (Trim(AnsiString(line)).empty()) continue;
    if (line[0] != ' ') {
      const AnsiString name = Trim(AnsiString(line.substr(0, 12)));
      const auto it = files.find(AnsiUpperCase(name));
      current = it != files.end();
      if (!current) continue;
      if (!desc_.empty() && !plr::IsDescriptionTextLine(desc_.back())) desc_.pop_back();
      desc_.push_back(plr::DescriptionKey(plr::StripDrive(folderA + entries[it->second].nameA)));
      desc_.push_back(TextLine(line.size() > 12 ? line.substr(12) : std::string_view()));
    } else if (current) {
      desc_.push_back(TextLine(line));
    }
  }
}

void TFolderScan::AddFileAsDescription(const WideString& fileName) {
  std::string bytes;
  if (!ReadWholeFile(HostPathW(fileName), bytes)) ReadFailed(fileName);
  desc_.push_back(plr::DescriptionKey(plr::StripDrive(WideToAnsi(fileName))));
  for (std::string_view line : plr::SplitLines(bytes)) desc_.push_back(TextLine(line));
  while (!desc_.empty() && desc_.back() == " ") desc_.pop_back();
}
