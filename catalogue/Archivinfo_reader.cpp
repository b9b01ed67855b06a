#include "catalogue/Archivinfo_reader.h"

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_file.h"
#include "catalogue/Pelorunit_lines.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/text/DateTime.h"
#include "platform/text/Locale.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"

namespace {

AnsiString Translated(const AnsiString& text, const char* context = "") {
  return WideToAnsi(TranslateTextZ(AnsiToWide(text), context));
}

AnsiString ShortDateTime(TDateTime t) {
  return FormatDateTime(FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat, t);
}

// Lines 0 and 1 of a file, read from its head only.
std::vector<AnsiString> HeadLines(const AnsiString& fileName, size_t count) {
  return ReadHeadLines(fileName, count);
}

// The wait's bar: the split into lines ends here, the walk over them fills the rest.
constexpr int kSplitPercent = 55;
constexpr size_t kWalkStep = 16384;

std::string_view Between(std::string_view s, std::string_view from, std::string_view to) {
  const size_t a = s.find(from);
  if (a == std::string_view::npos) return {};
  s.remove_prefix(a + from.size());
  return s.substr(0, s.find(to));
}

}  // namespace

AnsiString DriveTypeText(int64_t type) {
  switch (type) {
    case 2: return Translated("Floppy");
    case 3: return Translated("Festplatte");
    case 4: return Translated("Netzwerk");
    case 5: return Translated("CD");
    case 6: return Translated("RAM-Disk");
    default: return Translated("-");
  }
}

TArchiveInfo ReadArchiveInfo(const AnsiString& fileName, bool full, const TReadWait& readWait) {
  TArchiveInfo r;
  const WideString wide = RealPathW(fileName);
  const size_t slash = wide.find_last_of(u'\\');
  WideString name = slash == WideString::npos ? wide : wide.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  if (dot != WideString::npos) name.erase(dot);
  r.ArchiveName = name;
  r.Location = slash == WideString::npos ? WideString() : wide.substr(0, slash + 1);
  TSearchRecW rec;
  if (FindFirstW(wide, rec)) {
    r.FileSize = rec.Size;
    r.ChangedText = ShortDateTime(FileTimeToDateTimeLocal(rec.FindData.ftLastWriteTime));
    FindCloseW(rec);
  } else if (FindFailed(rec)) {
    // Its folder cannot be listed: the file itself still gives its facts.
    LogLine(A("Verzeichnis nicht lesbar: ") + LogTextOf(r.Location), 0);
    r.FileSize = GetFileSize64(wide);
    FILETIME written;
    if (GetFileTimes(wide, nullptr, nullptr, &written)) r.ChangedText = ShortDateTime(FileTimeToDateTimeLocal(written));
  }
  if (!IsValidArchive(fileName)) return r;
  r.Valid = true;

  std::string bytes;
  std::vector<AnsiString> head;
  std::vector<std::string_view> lines;
  TArchiveReadWait wait(full ? readWait : TReadWait{}, r.FileSize);
  if (full) {
    if (!LoadArchiveText(fileName, bytes, wait.Load())) return r;
    lines = plr::SplitLines(bytes, SIZE_MAX,
                            [&](size_t done) { wait.Progress(kLoadedPercent, kSplitPercent, done, bytes.size()); });
    r.Folders = r.Files = r.Bytes = 0;
    // Lines 2 up to the last but one: blocks, entries, the "Bytes" line of the older layout.
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
      if (i % kWalkStep == 0) wait.Progress(kSplitPercent, 100, i, lines.size());
      const std::string_view l = lines[i];
      if (l.empty()) continue;
      if (l[0] == '\\') {
        ++r.Folders;
      } else if (l.starts_with("Bytes")) {
        r.Free = plr::LeadingNumber(l.substr(l.find_last_of(' ') + 1));
        break;
      } else if (l[0] == '-') {
        break;
      } else if (l[0] != '<') {
        ++r.Files;
        r.Bytes += plr::EntrySize(l);
      }
    }
  } else {
    head = HeadLines(fileName, 2);
    for (auto& h : head) lines.emplace_back(h);
  }
  const std::string_view line0 = lines.empty() ? std::string_view() : lines[0];
  const std::string_view line1 = lines.size() > 1 ? lines[1] : std::string_view();

  if (line1.empty()) {  // converted older layout
    r.CreatedWith = AnsiString(Between(line0, "mit ", " von "));
    if (full && lines.size() > 2) r.Source = AnsiString(lines[2]);
    r.FilIn = "*.*";
    r.FilEx.clear();
    r.Kat = "-";
    return r;
  }
  // Creator: after "mit " up to the blank before the first "http".
  if (const size_t mit = line0.find("mit "); mit != std::string_view::npos) {
    std::string_view rest = line0.substr(mit + 4);
    const size_t http = rest.find("http");
    if (http != std::string_view::npos) rest = rest.substr(0, http == 0 ? 0 : http - 1);
    r.CreatedWith = AnsiString(rest);
  }
  const AnsiString info = AnsiUpperCase(AnsiString(line1));
  for (const plr::InfoPair& p : plr::SplitInfoLine(info)) {
    const AnsiString value(p.value);
    if (p.key == "CHANGED") {
      r.Changed = plr::LeadingNumber(value) != 0;
    } else if (p.key == "CREATE") {
      r.CreatedText = ShortDateTime(StrToDateTimeSafe(value, ""));
    } else if (p.key == "FILIN") {
      r.FilIn = value;
    } else if (p.key == "FILEX") {
      r.FilEx = value;
    } else if (p.key == "FREE") {
      r.Free = plr::LeadingNumber(value);
    } else if (p.key == "ID") {
      r.ID = value;
    } else if (p.key == "LABEL") {
      r.Label = value;
    } else if (p.key == "SIZE") {
      r.Capacity = plr::LeadingNumber(value);
    } else if (p.key == "SOURCE") {
      r.Source = value;
    } else if (p.key == "KAT") {
      r.Kat = Translated(value);
    } else if (p.key == "TYPE") {
      r.DriveType = plr::LeadingNumber(value);
      r.TypeText = DriveTypeText(r.DriveType);
    }
  }
  return r;
}
