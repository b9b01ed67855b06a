/*
 * Holds the engine behind the find-new-files window, run in four steps that share state through
 * member fields. FormShow lists the archive files as rows. ScanSource fills source_ with every
 * file below the source folder, sorted by upper-case name. ReadArchives loads the file lists of
 * ticked, not yet read rows into archives_. Compare removes every source file whose compare key
 * also appears in a ticked archive and leaves the indices of the rest in remaining_. Start then
 * copies or moves those files, or writes them to a list. The Steps, Busy, Running and Progress
 * fields and the Ui callbacks carry state and progress to the window, and each loop stops early
 * once Running turns false.
 */
#include "catalogue/abziehen_logic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "platform/classes/Streams.h"
#include "platform/system/Files.h"
#include "platform/system/FolderCopy.h"
#include "platform/classes/Classes.h"
#include "platform/system/ByteFile.h"
#include "platform/system/Paths.h"
#include "platform/system/WinTypes.h"
#include "platform/system/WriteBatch.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_translate.h"

namespace {

constexpr const char* kSection = "Abzieh";
// A progress callback fires on every kScanStep-th counted entry, so 450 entries show progress
// twice, at 200 and 400; the other two steps count the same way.
constexpr int kScanStep = 200;      // directory entries between two progress shows
constexpr int kArchiveStep = 2000;  // archive lines
constexpr int kCompareStep = 1000;  // files compared

// Gives an empty result for empty input, so the callers' empty checks still hold. Any other result
// gets a trailing backslash if NormalizeDir left none, so folder and file names can be appended
// directly.
WideString Normalized(const WideString& path) {
  WideString p = NormalizeDir(path);
  if (!p.empty() && p.back() != u'\\') p += u'\\';
  return p;
}

// Label texts: translated, templates filled. Message-box texts go to the seams as templates.
AnsiString Tr(const AnsiString& text) { return WideToAnsi(TranslateTextZ(AnsiToWide(text))); }

// Used with stable_sort, so files with equal upper-case names keep the order they were added in.
bool ByUpperName(const TAbziehName& a, const TAbziehName& b) { return a.Upper < b.Upper; }

// Running stays true after a step that ran through, so the suffix shows only once something has
// cleared it.
AnsiString Cancelled(const AnsiString& text, bool running) {
  return running ? text : text + "  " + Tr("abgebrochen");
}

// std::lround rounds halves away from zero, so 12.5 gives 13.
int RoundPercent(double x) { return static_cast<int>(std::lround(x)); }

// Appends the value's 8 raw bytes in host byte order. The fixed width keeps the fields of a key
// from running into each other, and std::string holds any zero bytes among them.
void AppendBytes(std::string& key, int64_t v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  key.append(b, sizeof v);
}

// The compare key of a file under the chosen options; the folder key is given by the caller.
std::string CompareKey(const TAbziehName& f, std::string_view folderKey, const TAbziehOptions& o) {
  // The '\0' ends the name, so the optional fields follow at fixed offsets. Both sides of a
  // compare must build their keys with the same options, so equal keys mean the chosen fields
  // match.
  std::string key = o.ExactCase ? f.Name : f.Upper;
  key += '\0';
  if (o.Size) AppendBytes(key, f.Size);
  if (o.Date) AppendBytes(key, f.DateKey);
  if (o.Folder) key.append(folderKey);
  return key;
}

// Equal bytes, read in blocks.
bool SameContent(const WideString& a, const WideString& b) {
  // Opening failure on either file, or unequal sizes, count as different. Two empty files count as
  // equal, because the loop below never runs.
  TByteFile fa, fb;
  if (!fa.Open(HostPathW(a)) || !fb.Open(HostPathW(b)) || fa.Size() != fb.Size()) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (int64_t at = 0; at < fa.Size();) {
    const size_t na = fa.ReadAt(at, ba.data(), ba.size());
    const size_t nb = fb.ReadAt(at, bb.data(), bb.size());
    // A short read that differs between the files, or a read of zero bytes before the size is
    // reached, ends the compare as unequal rather than looping forever.
    if (na != nb || na == 0 || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    at += static_cast<int64_t>(na);
  }
  return true;
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

void TAbziehSettings::Load(TIniFile2& Ini) {
  // Missing keys give these defaults: source "C:\", all compare options off, no target folder, and
  // list file "C:\liste.txt". Save writes the same keys back.
  Quellpfad = Ini.ReadStringW(kSection, "Quellpfad", u"C:\\");
  Size = Ini.ReadBool(kSection, "Size", false);
  Datum = Ini.ReadBool(kSection, "Datum", false);
  Verzeichnis = Ini.ReadBool(kSection, "Verzeichnis", false);
  Capital = Ini.ReadBool(kSection, "Capital", false);
  Zielpfad = Ini.ReadStringW(kSection, "Zielpfad", WideString());
  Zieldatei = Ini.ReadString(kSection, "Zieldatei", "C:\\liste.txt");
}

void TAbziehSettings::Save(TIniFile2& Ini) const {
  Ini.WriteStringW(kSection, "Quellpfad", Quellpfad);
  Ini.WriteBool(kSection, "Size", Size);
  Ini.WriteBool(kSection, "Datum", Datum);
  Ini.WriteBool(kSection, "Verzeichnis", Verzeichnis);
  Ini.WriteBool(kSection, "Capital", Capital);
  Ini.WriteStringW(kSection, "Zielpfad", Zielpfad);
  Ini.WriteString(kSection, "Zieldatei", Zieldatei);
}

// ---- dates ---------------------------------------------------------------------------------

int64_t TAbziehLogic::DateKeyOf(std::string_view d) {
  // "dd.mm.yy hh:mm", the hour may be led by a blank ("01.01.80  0:00").
  if (d.size() < 14) return -1;
  // Reads two digits at a position. With blankLead a leading blank counts as '0', so " 0" gives 0.
  // Any other non-digit gives -1.
  auto num = [&](size_t at, bool blankLead) -> int {
    char a = d[at], b = d[at + 1];
    if (blankLead && a == ' ') a = '0';
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  // Fixed positions: day 0, month 3, year 6, hour 9, minute 12. The separators between them are
  // not checked.
  const int day = num(0, false), month = num(3, false), year = num(6, false);
  const int hour = num(9, true), minute = num(12, false);
  if (day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0) return -1;
  // The key packs the fields as yymmddhhmm, so "31.12.99 23:59" gives 9912312359. CompareKey uses
  // it only for equality.
  return (((static_cast<int64_t>(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute;
}

// A source file's time goes through the same date text as the archive entries, so both sides yield
// comparable keys. A time of 0 takes the date text plr::kDateDosZero.
int64_t TAbziehLogic::DateKeyOf(double Time) {
  if (Time == 0) return DateKeyOf(plr::kDateDosZero);
  return DateKeyOf(plr::EntryDateText(Time));
}

// ---- rows ----------------------------------------------------------------------------------

void TAbziehLogic::EnableStep(int n, bool on, bool show) {
  // Steps is indexed by step number 1..4. Only steps above 1 change their Shown flag here.
  Steps.Enabled[n] = on;
  if (n > 1) Steps.Shown[n] = show;
}

// Resets the archive data and rows, then makes a row for each file in ArchiveDir that ends in
// ".PLR" in any case. The search pattern is ArchiveDir + "*.*", so ArchiveDir must end with a
// backslash. A folder that cannot be listed leaves no rows.
void TAbziehLogic::FormShow() {
  archives_.clear();
  archiveCount_ = archiveSize_ = 0;
  Rows.clear();
  EnableStep(1, true, true);
  for (int n = 2; n <= 4; ++n) EnableStep(n, false, false);
  TSearchRecW rec;
  if (FindFirstW(AnsiToWide(ArchiveDir + "*.*"), rec)) {
    do {
      const AnsiString name = WideToAnsi(rec.Name);
      if (name == ".") continue;
      if (rec.Attr & (FILE_ATTRIBUTE_SYSTEM | 0x8 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (name.size() < 4 || AnsiUpperCase(name.substr(name.size() - 4)) != ".PLR") continue;
      TAbziehRow row;
      // The caption is the file name without its 4-character extension, passed through
      // ArchiveTitleOf. ReadArchives later rebuilds the file name from this caption.
      row.Caption = ArchiveTitleOf(rec.Name.substr(0, rec.Name.size() - 4));
      Rows.push_back(std::move(row));
    } while (FindNextW(rec));
    FindCloseW(rec);
  }
  std::stable_sort(Rows.begin(), Rows.end(), [](const TAbziehRow& a, const TAbziehRow& b) {
    return ArchiveTitleLess(a.Caption, b.Caption);
  });
}

void TAbziehLogic::CheckAll() {
  for (TAbziehRow& r : Rows) r.Checked = true;
}

void TAbziehLogic::InvertChecks() {
  for (TAbziehRow& r : Rows) r.Checked = !r.Checked;
}

// ---- step 1 --------------------------------------------------------------------------------

WideString TAbziehLogic::SourcePath(const TAbziehName& f) const {
  // WFolder begins with the upper-case root, so that many characters are cut and the root is put
  // back as typed. Example: typed "d:\Bilder\" and WFolder "D:\BILDER\2020\" give
  // "d:\Bilder\2020\" plus the name.
  return rootTyped_ + f.WFolder.substr(std::min(rootUpper_.size(), f.WFolder.size())) + f.WName;
}

// A folder whose listing failed or was cut: its files are missing from the source list. One
// that is gone while the source still answers was removed during the scan and is no loss; a
// source that no longer answers (a carrier pulled) is.
void TAbziehLogic::FolderNotRead(const WideString& access, const TSearchRecW& rec) {
  // Counts a folder as unreadable when FindFailed reports the record. A path-not-found error also
  // counts, but only once the root itself is gone; while the root still exists it is only logged
  // as vanished. Any other error is ignored. The first unreadable folder is kept for the message.
  if (!FindFailed(rec)) {
    if (rec.Error != ERROR_PATH_NOT_FOUND) return;
    if (PathExists(rootTyped_)) {
      LogLine(A("Verzeichnis verschwunden: ") + LogTextOf(access), 0);
      return;
    }
  }
  if (unreadable_++ == 0) firstUnreadable_ = access;
  LogLine(A("Verzeichnis nicht lesbar: ") + LogTextOf(access), 0);
}

// Recursive. access is the real path, used for reading. shown is the upper-case root plus the
// folder names as found, and is stored with each file. entries is shared across the recursion, so
// progress is paced over the whole tree.
void TAbziehLogic::ScanFolder(const WideString& access, const WideString& shown, int& entries) {
  TSearchRecW rec;
  if (!FindFirstW(access + u"*.*", rec)) {
    FolderNotRead(access, rec);
    return;
  }
  // Running is tested before each FindNextW, so a cancel stops the listing before its next read.
  for (bool more = true; more; more = Running && FindNextW(rec)) {
    // Every entry counts toward progress here, including ".", ".." and folders.
    if (++entries % kScanStep == 0 && Ui.ShowSourceProgress) Ui.ShowSourceProgress();
    const WideString& wname = rec.Name;
    // Hidden names and folders too, as the scan takes them.
    if (wname.empty() || wname == u"." || wname == u"..") continue;
    if (rec.Attr & FILE_ATTRIBUTE_DIRECTORY) {
      ScanFolder(access + wname + u"\\", shown + wname + u"\\", entries);
      continue;
    }
    const AnsiString name = WideToAnsi(wname);
    TAbziehName f;
    f.Name = name;
    f.Upper = AnsiUpperCase(name);
    f.Folder = WideToAnsi(shown);
    f.WName = wname;
    f.WFolder = shown;
    f.Size = rec.Size;
    f.Date = rec.Time;
    f.DateKey = DateKeyOf(rec.Time);
    ++sourceCount_;
    sourceSize_ += f.Size;
    source_.push_back(std::move(f));
  }
  // Reached only after FindNextW returned false while still running, so FolderNotRead decides
  // whether that end was an error. A cancelled listing is not reported.
  if (Running) FolderNotRead(access, rec);  // the listing's end: a read error cuts it
  FindCloseW(rec);
}

// Writes the normalized path back through the reference, and refuses an empty or missing folder
// without touching any state. A run that exists returns true even when cancelled. It keeps the
// files found so far, and step 2 opens if any were found.
bool TAbziehLogic::ScanSource(WideString& Path) {
  Path = Normalized(Path);
  if (Path.empty() || !DirectoryExists(Path)) {
    if (Ui.ShowInfo) Ui.ShowInfo(TemplateText(AnsiString("Der Pfad %a existiert nicht."), WideToAnsi(Path)));
    return false;
  }
  EnableStep(1, false, true);
  EnableStep(2, false, Steps.Shown[2]);
  EnableStep(3, false, false);
  EnableStep(4, false, false);
  Busy = true;
  // StatusBarBar treats 200 as "no bar", so the scan shows no percent.
  Progress = 200;
  source_.clear();
  // A new scan voids the earlier compare result. Step 3 and step 4 are hidden to match.
  remaining_.clear();
  left_ = 0;
  sourceCount_ = sourceSize_ = remainingSize_ = 0;
  Running = true;
  rootTyped_ = Path;
  rootUpper_ = WideUpperCase(Path);
  unreadable_ = 0;
  firstUnreadable_.clear();
  int entries = 0;
  ScanFolder(rootTyped_, rootUpper_, entries);
  // Equal names keep the order of the file system.
  std::stable_sort(source_.begin(), source_.end(), ByUpperName);
  if (Ui.ShowSourceProgress) Ui.ShowSourceProgress();
  Busy = false;
  EnableStep(1, true, true);
  EnableStep(2, sourceCount_ > 0, sourceCount_ > 0);
  if (unreadable_ > 0 && Ui.ShowInfo)
    Ui.ShowInfo(unreadable_ == 1
                    ? TemplateText(A("Das Verzeichnis %a konnte nicht gelesen werden. Seine Dateien fehlen in "
                                     "der Liste."),
                                   WideToAnsi(firstUnreadable_))
                    : TemplateText(A("%a Verzeichnisse konnten nicht gelesen werden, zuerst %b. Ihre Dateien "
                                     "fehlen in der Liste."),
                                   std::to_string(unreadable_), WideToAnsi(firstUnreadable_)));
  return true;
}

// ---- step 2 --------------------------------------------------------------------------------

bool TAbziehLogic::ReadArchiveFileList(const AnsiString& FileName, TAbziehArchiv& A) {
  // Returns false when the file fails IsValidArchive or cannot be loaded. On a cancel it also
  // returns false and leaves its partial entries in A, for the caller to drop.
  if (!IsValidArchive(FileName)) return false;
  std::string bytes;
  if (!LoadArchiveText(FileName, bytes)) {
    LogLine("Archiv kann nicht gelesen werden: " + FileName, 0);
    return false;
  }
  std::vector<std::string_view> lines = plr::SplitLines(bytes);
  plr::ArchiveLines converted;
  // converted owns the text that the rebuilt views point into, so it must live as long as lines;
  // it does, until the function returns.
  if (!lines.empty() && lines[0].starts_with(plr::kOldPrefix)) {
    converted.assign(lines.begin(), lines.end());
    ConvertOldArchive(converted, FileName);
    lines.assign(converted.begin(), converted.end());
  }
  AnsiString folder;
  int walked = 0;
  // The first two lines are skipped, and file entries are read from the third line on. A block
  // header sets the upper-cased folder for the entries that follow. An end marker or a line
  // starting with "Bytes" ends the list.
  for (size_t i = 2; i < lines.size() && Running; ++i) {
    std::string_view line = lines[i];
    if (line.empty()) continue;
    if (plr::IsBlockHeader(line)) {
      folder = AnsiUpperCase(AnsiString(line));
      continue;
    }
    if (plr::IsEndMarker(line) || line.starts_with("Bytes")) break;
    // Folder entries count toward progress but are not stored.
    if (++walked % kArchiveStep == 0 && Ui.ShowArchiveProgress) Ui.ShowArchiveProgress();
    if (plr::IsFolderEntry(line)) continue;
    TAbziehName f;
    f.Name = AnsiString(plr::EntryName(line));
    f.Upper = AnsiUpperCase(f.Name);
    f.Folder = folder;
    f.Size = plr::EntrySize(line);
    const std::string_view date = plr::EntryDate(line);
    f.Date = StrToDateTimeSafe(AnsiString(date), AnsiString());
    f.DateKey = DateKeyOf(date);
    // Adds each file both to this archive and to the running totals, so ReadArchives can take a
    // cancelled archive back out of the totals.
    ++A.Count;
    A.Size += f.Size;
    ++archiveCount_;
    archiveSize_ += f.Size;
    A.Files.push_back(std::move(f));
  }
  if (!Running) return false;
  std::stable_sort(A.Files.begin(), A.Files.end(), ByUpperName);
  return true;
}

bool TAbziehLogic::ReadArchives() {
  EnableStep(1, false, true);
  EnableStep(2, false, true);
  EnableStep(3, false, Steps.Shown[3]);
  EnableStep(4, false, Steps.Shown[4]);
  Busy = true;
  Progress = 0;
  Running = true;
  // Only ticked rows whose Dateien still reads "-" are read. A read row gets its count there, so a
  // later run skips it and keeps its files in archives_.
  for (size_t r = 0; r < Rows.size() && Running; ++r) {
    TAbziehRow& row = Rows[r];
    if (row.Checked && row.Dateien == "-") {
      archives_.emplace_back();
      TAbziehArchiv& a = archives_.back();
      a.Name = row.Caption;
      const bool whole = ReadArchiveFileList(ArchiveFileName(ArchiveDir, row.Caption), a);
      // An archive that fails to load while the step is still running takes the else branch. It
      // keeps its entry and shows the count read so far, so it is not tried again.
      if (!whole && !Running) {
        // Cancelled inside the file: forget the part so a later run reads it whole.
        archiveCount_ -= a.Count;
        archiveSize_ -= a.Size;
        archives_.pop_back();
      } else {
        row.Dateien = FormatInt(true, a.Count);
        row.KByte = FormatInt(true, a.Size / 1000);
        if (Ui.RowsChanged) Ui.RowsChanged();
      }
    }
    // Progress runs over all rows, ticked or not. With 4 rows it reads 75 after the third.
    Progress = RoundPercent(static_cast<double>(r + 1) * 100.0 / static_cast<double>(Rows.size()));
    if (Ui.StatusRepaint) Ui.StatusRepaint();
  }
  if (Ui.ShowArchiveProgress) Ui.ShowArchiveProgress();
  Busy = false;
  EnableStep(1, true, true);
  EnableStep(2, true, true);
  // Counts files from every archive read so far, including earlier runs, so step 3 opens whenever
  // any archive data exists.
  const bool files = archiveCount_ > 0;
  EnableStep(3, files, files);
  return files;
}

// ---- step 3 --------------------------------------------------------------------------------

void TAbziehLogic::Compare(const TAbziehOptions& Options) {
  EnableStep(1, false, true);
  EnableStep(2, false, true);
  EnableStep(3, false, true);
  EnableStep(4, false, false);
  Busy = true;
  Progress = 0;
  Running = true;

  // The source files by compare key; a matched key leaves the map with all its files.
  std::vector<bool> saved(source_.size(), false);
  size_t left = source_.size();
  left_ = left;
  remainingSize_ = sourceSize_;
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  byKey.reserve(source_.size());
  for (size_t k = 0; k < source_.size(); ++k) {
    const TAbziehName& f = source_[k];
    // Drops the first two characters of the folder, the drive letter and colon, so a folder keys
    // alike whatever drive it sits on. Example: "D:\BILDER\" gives "\BILDER\".
    const AnsiString folderKey = Options.Folder ? AnsiUpperCase(f.Folder.substr(std::min<size_t>(2, f.Folder.size())))
                                                : AnsiString();
    // Several source files can share a key, for example the same name in two folders when the
    // folder option is off. They are all matched together.
    byKey[CompareKey(f, folderKey, Options)].push_back(k);
  }

  // Only archives whose row is ticked now are compared, even though archives_ may hold lists read
  // in earlier runs. For a duplicate caption, emplace keeps the first row's tick.
  std::unordered_map<AnsiString, bool> ticked;
  int tickedCount = 0;
  for (const TAbziehRow& r : Rows) {
    ticked.emplace(r.Caption, r.Checked);
    if (r.Checked) ++tickedCount;
  }
  int done = 0;
  size_t compared = 0;
  // Builds remaining_ in source order, which is sorted by name. It runs after a cancel too, so
  // remaining_ then holds every file not matched so far.
  auto publish = [&] {
    remaining_.clear();
    for (size_t k = 0; k < source_.size(); ++k)
      if (!saved[k]) remaining_.push_back(k);
    left_ = remaining_.size();
  };
  // Stops early once every source file is matched.
  for (size_t a = 0; a < archives_.size() && left > 0 && Running; ++a) {
    const TAbziehArchiv& arch = archives_[a];
    auto row = ticked.find(arch.Name);
    if (row == ticked.end() || !row->second) continue;
    ++done;
    for (size_t e = 0; e < arch.Files.size() && left > 0 && Running; ++e) {
      if (++compared % kCompareStep == 0 && Ui.ShowCompareProgress) {
        left_ = left;
        Ui.ShowCompareProgress();
      }
      const TAbziehName& entry = arch.Files[e];
      auto it = byKey.find(CompareKey(entry, entry.Folder, Options));
      if (it == byKey.end()) continue;
      for (size_t k : it->second) {
        saved[k] = true;
        remainingSize_ -= source_[k].Size;
        --left;
      }
      // Erasing the key makes a second archive entry with the same key match nothing, so no file
      // is counted twice.
      byKey.erase(it);
    }
    // Example: after 2 of 4 ticked archives, Progress is 50.
    if (tickedCount > 0) Progress = RoundPercent(static_cast<double>(done) / tickedCount * 100.0);
    if (Ui.StatusRepaint) Ui.StatusRepaint();
  }
  publish();
  if (Ui.ShowCompareProgress) Ui.ShowCompareProgress();
  Busy = false;
  EnableStep(1, true, true);
  EnableStep(2, true, true);
  EnableStep(3, true, true);
  EnableStep(4, !remaining_.empty(), !remaining_.empty());
}

// ---- step 4 --------------------------------------------------------------------------------

bool TAbziehLogic::MoveFileVerified(const AnsiString& Src, const AnsiString& Dst, bool AllowRename) {
  return MoveFileVerified(AnsiToWide(Src), AnsiToWide(Dst), AllowRename);
}

bool TAbziehLogic::MoveFileVerified(const WideString& Src, const WideString& Dst, bool AllowRename) {
  // Refuses when the source is missing, or when the destination already exists as a file or
  // folder.
  if (!FileExists(Src) || FileExists(Dst) || DirectoryExists(Dst)) return false;
  if (AllowRename) {
    // MoveFileEx with flags 0 is a plain rename. It does not replace and does not copy across
    // volumes, so only a different-volume error falls through to copying.
    if (MoveFileEx(Src, Dst, 0)) return true;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
  }
  // Copies with failIfExists set, then checks the bytes, and deletes the source only after they
  // match. A mismatch removes the copy and keeps the source.
  if (!CopyFile(Src, Dst, true)) return false;
  if (!SameContent(Src, Dst)) {
    DeleteFile(Dst);
    return false;
  }
  return DeleteFile(Src);  // a failed delete leaves both copies
}

bool TAbziehLogic::ActOnFile(TAbziehAction action, const TAbziehName& f, const WideString& target,
                             TFolderCopy& copies) {
  // A copy goes through the shared TFolderCopy, with the source folder rebuilt under the root as
  // typed. A move uses the verified move on the full paths.
  if (action == TAbziehAction::Copy)
    return copies.Copy(rootTyped_ + f.WFolder.substr(std::min(rootUpper_.size(), f.WFolder.size())), target, f.WName);
  return MoveFileVerified(SourcePath(f), target + f.WName);
}

bool TAbziehLogic::WriteList(const AnsiString& path) {
  // The string list writes through a temporary file and a rename: a failed write leaves an
  // existing file whole.
  TStringList list;
  for (size_t k : remaining_) list.Add(source_[k].Folder + source_[k].Name);
  try {
    list.SaveToFile(path);
  } catch (const Exception& e) {
    LogLine("Liste nicht geschrieben: " + path + " " + e.Message, 0);
    return false;
  }
  return true;
}

// Does nothing when remaining_ is empty. While it runs, every step is disabled but shown, and
// allOn reopens them on each way out. The list and target paths are written back to the caller
// trimmed or normalized.
TAbziehStartResult TAbziehLogic::Start(TAbziehAction Action, WideString& Zieltxt, AnsiString& Dateitxt) {
  TAbziehStartResult res;
  if (remaining_.empty()) return res;
  auto allOn = [&] {
    for (int n = 1; n <= 4; ++n) EnableStep(n, true, true);
  };
  for (int n = 1; n <= 4; ++n) EnableStep(n, false, true);

  if (Action == TAbziehAction::List) {
    Dateitxt = Trim(Dateitxt);
    if (Dateitxt.empty()) {
      allOn();
      res.FocusListFile = true;
      return res;
    }
    // A folder at the list path is refused. An existing file is overwritten only when AskOverwrite
    // exists and confirms; otherwise focus goes back to the field.
    if (DirectoryExists(Dateitxt) ||
        (FileExists(Dateitxt) &&
         !(Ui.AskOverwrite &&
           Ui.AskOverwrite(TemplateText(A("Die Datei %a existiert schon. Überschreiben?"), Dateitxt))))) {
      allOn();
      res.FocusListFile = true;
      return res;
    }
    if (WriteList(Dateitxt)) {
      res.Ran = true;
      res.Done = static_cast<int>(remaining_.size());
      if (Ui.WaitMs) Ui.WaitMs(1000);
    } else if (Ui.ShowInfo) {
      Ui.ShowInfo(TemplateText("Die Datei %a kann nicht geschrieben werden.", Dateitxt));
    }
    allOn();
    return res;
  }

  if (Trim(Zieltxt).empty()) {
    allOn();
    res.FocusTarget = true;
    return res;
  }
  Zieltxt = Normalized(Zieltxt);
  if (!DirectoryExists(Zieltxt)) {
    if (Ui.ShowInfo) Ui.ShowInfo(TemplateText(AnsiString("Der Pfad %a existiert nicht."), WideToAnsi(Zieltxt)));
    allOn();
    res.FocusTarget = true;
    return res;
  }
  Running = true;
  Busy = true;
  Progress = 0;
  const AnsiString failText = Action == TAbziehAction::Copy
                                  ? AnsiString("Die Datei \"%a\" kann nicht kopiert werden.")
                                  : AnsiString("Die Datei \"%a\" kann nicht verschoben werden.");
  const size_t total = remaining_.size();
  // Copies reach the disk together at the end of the step; a move flushes each copy before it
  // deletes the source.
  std::optional<TWriteBatch> batch;
  // Only a copy collects its writes in a batch. Closing the batch decides Unsynced below.
  if (Action == TAbziehAction::Copy) batch.emplace();
  std::unordered_set<WideString> madeFolders;
  TFolderCopy copies;
  for (size_t k = 0; k < total && Running && !res.Aborted; ++k) {
    const TAbziehName& f = source_[remaining_[k]];
    // The source path below the drive, rebuilt under the target.
    const WideString target = Zieltxt + f.WFolder.substr(std::min<size_t>(3, f.WFolder.size()));
    auto failed = [&] {
      // Only the first kFailedFilesShown names are kept, but Failed counts all of them.
      if (res.FailedFiles.size() < kFailedFilesShown) res.FailedFiles.push_back(f.Folder + f.Name);
      ++res.Failed;
    };
    // A target folder is made and checked once a step.
    const bool ready = madeFolders.count(target) || ((ForceDir(target) && DirectoryExists(target)) &&
                                                     madeFolders.insert(target).second);
    if (!ready) {
      failed();
    } else {
      for (;;) {
        if (ActOnFile(Action, f, target, copies)) {
          ++res.Done;
          break;
        }
        // Without an AskFileFailure callback the answer is mrAbort. Any answer other than mrAbort
        // or mrIgnore tries the same file again. An aborted file is counted neither as done nor as
        // failed.
        const TModalResult answer = Ui.AskFileFailure ? Ui.AskFileFailure(TemplateText(failText, f.Name)) : mrAbort;
        if (answer == mrAbort) {
          res.Aborted = true;
          break;
        }
        if (answer == mrIgnore) {
          failed();
          break;
        }
      }
    }
    // Progress counts files handled, failed ones included: 3 of 12 gives 25.
    Progress = RoundPercent(static_cast<double>(k + 1) * 100.0 / static_cast<double>(total));
    if (Ui.StatusRepaint) Ui.StatusRepaint();
  }
  if (batch && !batch->Close() && res.Done > 0) {
    res.Unsynced = true;
    LogLine("Kopien nicht auf dem Datentr\xE4ger: " + WideToAnsi(Zieltxt), 0);
  }
  if (!Running) res.Aborted = true;
  Busy = false;
  res.Ran = true;
  allOn();
  if (res.Unsynced && Ui.ShowInfo)
    Ui.ShowInfo(TemplateText(A("Die kopierten Dateien konnten nicht vollständig auf %a geschrieben werden."),
                             WideToAnsi(Zieltxt)));
  if (res.Failed > 0 && Ui.ShowInfo) {
    // Which files stayed behind; the window stays open for another run.
    const bool copy = Action == TAbziehAction::Copy;
    AnsiString list;
    for (const AnsiString& name : res.FailedFiles) list += "\r\n" + name;
    // "..." marks that more files failed than are listed.
    if (res.Failed > static_cast<int>(res.FailedFiles.size())) list += "\r\n...";
    const AnsiString head =
        res.Failed == 1 ? AnsiString(copy ? "Eine Datei konnte nicht kopiert werden:" : "Eine Datei konnte nicht verschoben werden:")
                        : FormatInt(true, res.Failed) +
                              (copy ? " Dateien konnten nicht kopiert werden:" : " Dateien konnten nicht verschoben werden:");
    Ui.ShowInfo(TemplateText("%a%b", head, list));
  }
  // Only a move with no failure and no abort asks the window to close. A copy always leaves it
  // open.
  res.Close = Action == TAbziehAction::Move && res.Failed == 0 && !res.Aborted;
  return res;
}

// ---- texts ---------------------------------------------------------------------------------

AnsiString TAbziehLogic::SourceProgressText() const {
  return Cancelled(Tr("Dateien") + ": " + FormatInt(true, sourceCount_) + "  " +
                       Tr("belegen") + ": " + FormatByteSize(sourceSize_),
                   Running);
}

AnsiString TAbziehLogic::ArchiveProgressText() const {
  // Shows the GByte value as the byte total divided by 1e9, so 2 500 000 000 bytes show as 2.5
  // with one decimal.
  return Cancelled(FormatInt(true, archiveCount_) + "    " + FormatByteSize(archiveSize_) + "   " +
                       FormatNumber(1, false, true, static_cast<double>(archiveSize_) / 1e9) + " GByte",
                   Running);
}

AnsiString TAbziehLogic::SavedText() const {
  // Saved counts are source totals minus what is left. Example: 1000 files with 40 left show 960.
  return FormatInt(true, sourceCount_ - static_cast<int64_t>(left_)) + "  " +
         FormatByteSize(sourceSize_ - remainingSize_);
}

AnsiString TAbziehLogic::RemainingText() const {
  return Cancelled(FormatInt(true, static_cast<int64_t>(left_)) + "   " + FormatByteSize(remainingSize_),
                   Running);
}

AnsiString TAbziehLogic::RemainingCaption() const {
  // Counts remaining_, which changes only at the end of Compare, whereas RemainingText follows the
  // live left_.
  return Tr("Neue Dateien...") + " " + FormatInt(true, static_cast<int64_t>(remaining_.size()));
}

std::vector<AnsiString> TAbziehLogic::RemainingLines() const {
  std::vector<AnsiString> lines;
  lines.reserve(remaining_.size());
  for (size_t k : remaining_) lines.push_back(source_[k].Folder + source_[k].Name);
  return lines;
}

// The Progress parameter hides the member of the same name. Width 0 or the marker 200 give no text
// and 0.
int TAbziehLogic::StatusBarBar(int StatusBarWidth, int Progress, AnsiString& Text) {
  if (Progress == 200 || StatusBarWidth <= 0) {
    Text.clear();
    return 0;
  }
  Text = std::to_string(Progress) + " %";
  // Scales the percent by (width - 20) / width. Example: width 220 and 50 % give 200/220*50 =
  // 45.45, rounded to 45.
  return RoundPercent(static_cast<double>(StatusBarWidth - 20) / StatusBarWidth * Progress);
}
