/*
 * Holds an open archive as one vector of lines: block headers, each followed by its entry lines,
 * then an end marker, then description keys, each followed by its text lines. Open reads and
 * converts the file, and BuildIndex fills a separate Index with the first header, the line after
 * the marker and one TFolderIndexEntry per header. Two THeaderLookup tables are built over those
 * entries, one case-blind keeping the first of equal headers and one exact keeping the last. Only
 * after success does ResetState clear the old state and the index move in. Navigation changes
 * current_, and ListFolder finds the folder's header and reads its rows. Descriptions after
 * endIndex_ are found through a per-folder map of string views, built lazily by KeyLine and
 * dropped whenever the lines change or another folder asks.
 */
#include "catalogue/Pelor_model.h"

#include <string_view>
#include <utility>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_file.h"
#include "platform/system/Paths.h"
#include "platform/system/Slabs.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"

namespace {

// While the index is built, progress is reported once every 10000 lines.
constexpr size_t kWaitLineStep = 10000;
// The wait's bar: the split into lines ends here, the index fills the rest.
constexpr int kSplitPercent = 90;
// A listing that reaches 500 rows starts the progress display, once.
constexpr size_t kWaitRows = 500;

// "%a" of a message filled with its argument.
AnsiString Fill(const char* utf8Template, const AnsiString& arg) {
  // Only the first "%a" is replaced.
  AnsiString s = A(utf8Template);
  const size_t at = s.find("%a");
  if (at != AnsiString::npos) s.replace(at, 2, arg);
  return s;
}

// Extension (upper-cased) of the last component of a path without its trailing "\".
AnsiString UpperExtension(std::string_view path) {
  // E.g. "\A\B.ZIP\" is cut to "\A\B.ZIP" and gives "ZIP"; a dot before the last backslash, as in
  // "\A.B\C", gives an empty extension.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const size_t slash = path.find_last_of('\\');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return AnsiString();
  return AnsiUpperCase(AnsiString(path.substr(dot + 1)));
}

// Containers of the file-type icon 18.
bool IsContainerIconExtension(const AnsiString& ext) {
  return ext == "ZIP" || ext == "ARJ" || ext == "RAR" || ext == "CAB" || ext == "ACE";
}

// Zip and ARJ files whose contents the scan lists as blocks of their own.
bool IsListedContainer(std::string_view name) {
  // The last four characters are compared upper-cased, so "x.zip" counts; shorter names never do.
  if (name.size() < 4) return false;
  const AnsiString tail = AnsiUpperCase(AnsiString(name.substr(name.size() - 4)));
  return tail == ".ZIP" || tail == ".ARJ";
}

}  // namespace

// Only names beginning with "~" are considered. The host file's short alias must equal that name
// case-blind, and then the host's long name is returned in Windows form; otherwise the result is
// empty.
WideString AliasedFileName(const AnsiString& path) {
  const size_t slash = path.find_last_of("\\:");
  const AnsiString name = slash == AnsiString::npos ? path : path.substr(slash + 1);
  if (name.empty() || name[0] != '~') return WideString();
  const std::string host = HostPath(path);
  // Without a "/", find_last_of returns npos, and npos + 1 wraps to 0, so the whole host string is
  // taken as the name.
  const std::string hostName = host.substr(host.find_last_of('/') + 1);
  const AnsiString alias = hostName.empty() ? AnsiString() : ShortAliasOf(hostName);
  return !alias.empty() && AnsiSameText(alias, name) ? HostNameToWin(hostName) : WideString();
}

// The last three characters are replaced by "ICO", e.g. "D:\A\CD1.plr" becomes "D:\A\CD1.ICO". An
// aliased archive uses its long name in the same directory instead, and a path shorter than three
// characters gives just "ICO".
AnsiString ArchiveIconFile(const AnsiString& archivePath) {
  const WideString real = AliasedFileName(archivePath);
  if (real.size() >= 3) {
    const AnsiString dir = archivePath.substr(0, archivePath.find_last_of("\\:") + 1);
    return WinPathA(AnsiToWide(dir) + real.substr(0, real.size() - 3) + u"ICO");
  }
  if (archivePath.size() < 3) return "ICO";
  return archivePath.substr(0, archivePath.size() - 3) + "ICO";
}

AnsiString ModelFolder(const AnsiString& header) {
  // E.g. the header "\DATEN" becomes "?:\DATEN\"; a header already ending in "\" gets no second
  // one.
  AnsiString s = "?:" + header;
  if (s.back() != '\\') s += '\\';
  return s;
}

// ---- the index of a loaded file ------------------------------------------------------------

void THeaderLookup::Clear() { slots_.clear(); }

uint32_t THeaderLookup::Hash(std::string_view s) const {
  // FNV-1a over the bytes, upper-cased when case-blind.
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(caseBlind_ ? AnsiUpperChar(c) : c);
    h *= 16777619u;
  }
  return h;
}

// Equal bytes skip the upper-casing. Like Hash, the comparison goes through AnsiUpperChar, so
// names that compare equal also hash equal.
bool THeaderLookup::Same(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (!caseBlind_) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

void THeaderLookup::Build(const std::vector<TFolderIndexEntry>& folders, bool keepFirst) {
  Clear();
  size_t capacity = 16;
  while (3 * capacity < 4 * folders.size()) capacity *= 2;  // at most three quarters full
  slots_.assign(capacity, Slot{});
  std::vector<uint32_t> hashes(folders.size());
  // Slot 0, the top folder, is never inserted. The hashes are computed in advance so the slot
  // eight inserts ahead is known for the prefetch.
  for (size_t p = 1; p < folders.size(); ++p) hashes[p] = Hash(folders[p].Header);
  // The slots are met in random order: each is fetched a few inserts ahead.
  constexpr size_t kAhead = 8;
  const size_t mask = slots_.size() - 1;
  for (size_t p = 1; p < folders.size(); ++p) {
    // __builtin_prefetch is only a hint to the processor and does not change the result.
    if (p + kAhead < folders.size()) __builtin_prefetch(&slots_[hashes[p + kAhead] & mask]);
    Place(folders, static_cast<int>(p), hashes[p], keepFirst);
  }
}

// Linear probing. An equal header keeps the earlier position when keepFirst is set and takes the
// new one otherwise. The loop ends at an empty slot (pos < 0), and at most three-quarters fill
// leaves one free.
void THeaderLookup::Place(const std::vector<TFolderIndexEntry>& folders, int pos, uint32_t h,
                          bool keepFirst) {
  const std::string_view key = folders[static_cast<size_t>(pos)].Header;
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  for (; slots_[i].pos >= 0; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.hash == h && Same(folders[static_cast<size_t>(s.pos)].Header, key)) {
      if (!keepFirst) s.pos = pos;
      return;
    }
  }
  slots_[i] = {h, pos};
}

// A cleared table has no slots and finds nothing. Probing stops at the first empty slot.
int THeaderLookup::Find(const std::vector<TFolderIndexEntry>& folders, std::string_view key) const {
  if (slots_.empty()) return -1;
  const uint32_t h = Hash(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask; slots_[i].pos >= 0; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == h && Same(folders[static_cast<size_t>(s.pos)].Header, key)) return s.pos;
  }
  return -1;
}

// Built locally by BuildIndex and moved into the model's fields only once the whole build has
// succeeded.
struct TArchiveModel::Index {
  int firstHeader = -1;
  int endIndex = -1;
  // Starts with one entry, slot 0, which is the top folder.
  std::vector<TFolderIndexEntry> folders{TFolderIndexEntry{}};
  THeaderLookup byUpper{true};
  THeaderLookup lastByHeader{false};
};

TArchiveModel::TArchiveModel(TModelPrompts prompts, TModelProgress progress)
    : prompts_(std::move(prompts)), progress_(std::move(progress)) {}

TArchiveModel::TArchiveModel(TModelPrompts prompts, TModelProgress progress, AnsiString homepage)
    : prompts_(std::move(prompts)),
      progress_(std::move(progress)),
      homepage_(std::move(homepage)),
      ownHomepage_(true) {}

// The model's own homepage when one was given to the constructor; otherwise the program's.
AnsiString TArchiveModel::Homepage() const {
  return ownHomepage_ ? homepage_ : ProgrammInfo.Homepage;
}

void TArchiveModel::ShowError(const AnsiString& text) const {
  LogLine(text, 0);
  if (prompts_.ShowError) prompts_.ShowError(text);
}

// endIndex_ points past the new marker, where descriptions begin. The keys are forgotten because
// the lines changed.
void TArchiveModel::AppendEndMarker() {
  lines_.push_back(plr::EndMarkerLine(Homepage()));
  endIndex_ = static_cast<int>(lines_.size());
  ForgetKeys();
}

// One pass from the first header to the end marker (the last line included: a file without
// descriptions ends with its marker). Without a marker one is appended.
bool TArchiveModel::BuildIndex(plr::ArchiveLines& lines, Index& out, TArchiveReadWait* wait) {
  const size_t n = lines.size();
  size_t i = 1;
  while (i < n && !plr::IsBlockHeader(lines[i])) ++i;
  if (i >= n) return false;
  out.firstHeader = static_cast<int>(i);
  // Slot 0 is the first header in "?:" form, with no entry lines of its own (FirstEntry -1).
  out.folders[0] = {ModelFolder(lines[i]), -1};
  for (; i < n; ++i) {
    if (wait && i % kWaitLineStep == 0) wait->Progress(kSplitPercent, 100, i, n);
    const AnsiString& line = lines[i];
    if (plr::IsBlockHeader(line)) {
      out.folders.push_back({line, static_cast<int>(i) + 2});
    } else if (plr::IsEndMarker(line)) {
      // endIndex is the line after the marker, where the description keys start.
      out.endIndex = static_cast<int>(i) + 1;
      break;
    }
  }
  // Both lookups are built after the whole pass, over the same entries.
  out.byUpper.Build(out.folders, true);
  out.lastByHeader.Build(out.folders, false);
  out.folders.shrink_to_fit();
  // With no marker found, one is appended, and endIndex becomes lines.size(), just past it.
  if (out.endIndex < 0) {
    lines.push_back(plr::EndMarkerLine(Homepage()));
    out.endIndex = static_cast<int>(lines.size());
  }
  return true;
}

// Rebuilds all positions after the lines have changed. When no block header is left, slot 0 is
// kept so the top folder survives.
void TArchiveModel::Reindex() {
  Index idx;
  if (BuildIndex(lines_, idx, nullptr)) {
    firstHeader_ = idx.firstHeader;
    endIndex_ = idx.endIndex;
    folders_ = std::move(idx.folders);
    byUpper_ = std::move(idx.byUpper);
    lastByHeader_ = std::move(idx.lastByHeader);
  } else {  // no block left: keep the top folder, find the marker
    firstHeader_ = -1;
    TFolderIndexEntry top = folders_[0];
    folders_.assign(1, top);
    byUpper_.Clear();
    lastByHeader_.Clear();
    endIndex_ = -1;
    for (size_t i = 2; i < lines_.size(); ++i)
      if (plr::IsEndMarker(lines_[i])) {
        endIndex_ = static_cast<int>(i) + 1;
        break;
      }
    if (endIndex_ < 0) AppendEndMarker();
  }
  ForgetKeys();
}

// Folders shrink back to a single empty top slot, and the memo and description lookup go. path_
// and the modified flag are left as they are.
void TArchiveModel::ResetState() {
  open_ = false;
  lines_.clear();
  firstHeader_ = -1;
  endIndex_ = -1;
  folders_.assign(1, TFolderIndexEntry{});
  byUpper_.Clear();
  lastByHeader_.Clear();
  ReleaseDescriptionLookup();
  described_ = -1;
  current_.clear();
  ClearMemo();
  lastCommitted_.clear();
}

// ---- opening -------------------------------------------------------------------------------

TOpenResult TArchiveModel::Open(const AnsiString& fileName) {
  // A file that cannot be sized reports Missing, even when it is the one already open.
  const std::string host = HostPath(fileName);
  const int64_t size = host.empty() ? -1 : plr::HostFileSize(host);
  if (size < 0) return TOpenResult::Missing;
  // The same path, compared case-blind, is not read again.
  if (open_ && AnsiSameText(path_, fileName)) return TOpenResult::AlreadyOpen;
  // Another archive with unsaved edits is offered for saving before it is replaced.
  if (open_ && !QuerySaveArchive()) return TOpenResult::Cancelled;

  // The path and alias are set before validation, so they stay set even when the open fails
  // further on.
  path_ = fileName;
  aliasedName_ = AliasedFileName(fileName);
  if (!IsValidArchive(fileName)) {
    ResetState();
    SetModified(false);
    return TOpenResult::Invalid;
  }
  TArchiveReadWait wait(progress_.Read, size);
  // Every return after the wait has been created goes through finish, which stops the wait.
  auto finish = [&](TOpenResult r) {
    wait.Stop();
    return r;
  };

  plr::ArchiveLines lines;
  const TArchiveRead read = LoadArchiveLinesEx(fileName, lines, &wait, kSplitPercent);
  if (read != TArchiveRead::Ok) {
    ResetState();
    SetModified(false);
    if (read == TArchiveRead::Failed) {
      ShowError(Fill("Das Archiv %a kann nicht gelesen werden.", fileName));
      return finish(TOpenResult::Unreadable);
    }
    LogLine(ArchiveRefusalText(read, fileName), 0);
    ShowError(ArchiveRefusalText(read, fileName));
    return finish(TOpenResult::Invalid);
  }
  ConvertOldArchive(lines, fileName,
                    ArchiveCreator{ProgrammInfo.Title, ProgrammInfo.Author, Homepage()});
  // A conversion that could not write its files leaves the old layout, which must not be
  // shown (or saved) as if it were the current one.
  if (!lines.empty() && std::string_view(lines[0]).starts_with(plr::kOldPrefix)) {
    ResetState();
    SetModified(false);
    ShowError(Fill("Das Archiv %a konnte nicht umgewandelt werden.", fileName));
    return finish(TOpenResult::Unreadable);
  }
  // The index goes into a local first, so a failure leaves nothing half-installed; ResetState then
  // clears the previous archive before the new lines move in.
  Index idx;
  if (!BuildIndex(lines, idx, &wait)) {
    ResetState();
    SetModified(false);
    ShowError(Fill("%a ist keine gültiges Archiv.", fileName));
    return finish(TOpenResult::Invalid);
  }

  ResetState();
  lines_ = std::move(lines);
  firstHeader_ = idx.firstHeader;
  endIndex_ = idx.endIndex;
  folders_ = std::move(idx.folders);
  byUpper_ = std::move(idx.byUpper);
  lastByHeader_ = std::move(idx.lastByHeader);
  // Browsing starts at the top folder.
  current_ = folders_[0].Header;
  open_ = true;
  SetModified(false);
  return finish(TOpenResult::Opened);
}

void TArchiveModel::Close() {
  ResetState();
  SetModified(false);
}

AnsiString TArchiveModel::FileName() const {
  // The part after the last "\" or ":", e.g. "D:\A\CD1.plr" and "D:CD1.plr" both give "CD1.plr".
  const size_t slash = path_.find_last_of("\\:");
  return slash == AnsiString::npos ? path_ : path_.substr(slash + 1);
}

WideString TArchiveModel::FileNameW() const {
  return aliasedName_.empty() ? AnsiToWide(FileName()) : aliasedName_;
}

AnsiString TArchiveModel::KeptPath() const { return ArchiveTitleOf(RealPathW(path_)); }

// The aliased long name without its extension goes through ArchiveTitleOf. Otherwise the file name
// loses its last dot part, e.g. "CD1.plr" gives "CD1".
AnsiString TArchiveModel::Title() const {
  if (!aliasedName_.empty()) {
    const size_t dot = aliasedName_.find_last_of(u'.');
    return ArchiveTitleOf(dot == WideString::npos ? aliasedName_ : aliasedName_.substr(0, dot));
  }
  AnsiString name = FileName();
  const size_t dot = name.find_last_of('.');
  if (dot != AnsiString::npos) name.resize(dot);
  return name;
}

// ---- folders -------------------------------------------------------------------------------

int TArchiveModel::FindFolder(const AnsiString& folder) const {
  // The part from the first "\" is upper-cased and ends in "\", e.g. "?:\Daten\Bilder" gives
  // "\DATEN\BILDER\". No "\" or no match gives 0, the top folder.
  const size_t slash = folder.find('\\');
  if (slash == AnsiString::npos) return 0;
  AnsiString key = AnsiUpperCase(folder.substr(slash));
  if (key.back() != '\\') key += '\\';
  const int pos = byUpper_.Find(folders_, key);
  return pos < 0 ? 0 : pos;
}

// Slot 0 is left out. Each row is the file name plus its header, with a container icon when the
// last component's extension is one of the archive types.
std::vector<TTreeFolder> TArchiveModel::TreeFolders() const {
  std::vector<TTreeFolder> out;
  out.reserve(folders_.size());
  const AnsiString name = FileName();
  for (size_t p = 1; p < folders_.size(); ++p) {
    const AnsiString& header = folders_[p].Header;
    const bool container = IsContainerIconExtension(UpperExtension(header));
    out.push_back({name + header, container ? kTreeImageContainer : kTreeImageFolder});
  }
  return out;
}

void TArchiveModel::SetCurrentFolder(const AnsiString& folder) {
  current_ = folder;
  if (!current_.empty() && current_.back() != '\\') current_ += '\\';
}

// No check is made that the folder exists; ListFolder falls back to an empty listing.
void TArchiveModel::EnterFolder(const AnsiString& name) { current_ += name + "\\"; }

// E.g. "?:\A\B\" becomes "?:\A\" and selects "B". At the top folder (case-blind) or without a "\",
// nothing changes and the result is false.
bool TArchiveModel::FolderUp(AnsiString& select) {
  if (AnsiSameText(current_, TopFolder())) return false;
  AnsiString f = current_;
  if (!f.empty() && f.back() == '\\') f.pop_back();
  const size_t prev = f.find_last_of('\\');
  if (prev == AnsiString::npos) return false;
  select = AnsiUpperCase(f.substr(prev + 1));
  current_ = f.substr(0, prev + 1);
  return true;
}

// ---- entries -------------------------------------------------------------------------------

TFolderListing TArchiveModel::ReadFolderEntries(int firstEntry) const {
  TFolderListing out;
  if (firstEntry < 0) return out;
  out.Found = true;
  // The block's own header decides which container blocks belong to its rows.
  AnsiString header;
  // The block's header is the line two above its first entry; failing that, current_ without its
  // "?:" is used.
  if (firstEntry >= 2 && static_cast<size_t>(firstEntry - 2) < lines_.size() &&
      plr::IsBlockHeader(lines_[firstEntry - 2]))
    header = lines_[firstEntry - 2];
  else if (current_.size() > 2)
    header = current_.substr(2);
  auto blockEnd = [](const AnsiString& line) {
    // Entry lines never begin with "\" or "-": a block without its closing empty line ends at
    // the next header or the marker.
    return line.empty() || plr::IsBlockHeader(line) || plr::IsEndMarker(line);
  };
  // last becomes the first line that ends the block, so the rows are lines firstEntry to last - 1.
  size_t last = static_cast<size_t>(firstEntry);
  while (last < lines_.size() && !blockEnd(lines_[last])) ++last;
  out.Rows.reserve(last - static_cast<size_t>(firstEntry) + 1);  // and ".." when it is missing
  for (size_t i = static_cast<size_t>(firstEntry); i < last; ++i) {
    const AnsiString& line = lines_[i];
    const plr::EntryFields f = plr::ParseEntryLine(line);
    auto row = std::make_unique<Tname>();
    row->Name = AnsiString(f.name);
    row->Date = plr::EntryDateValue(f.date);
    if (f.folder) {
      row->Attr = kAttrFolder;
      if (row->Name == "..")
        out.HasDotDot = true;
      else
        ++out.Folders;
    } else {
      row->Size = f.size;
      ++out.Files;
      out.Bytes += f.size;
      if (IsListedContainer(row->Name)) {
        // A listed zip or ARJ row looks up its own block, header + name + "\", taking the last of
        // equal headers. When that block's header lies below the row, the row's size is stored
        // negated.
        const int pos = lastByHeader_.Find(folders_, header + row->Name + "\\");
        if (pos >= 0 && folders_[pos].FirstEntry - 2 > static_cast<int>(i))
          row->Size = -row->Size;
      }
    }
    out.Rows.push_back(std::move(row));
    // The size check is for exactly 500, so the progress starts once, and WaitStarted tells the
    // caller to end it.
    if (out.Rows.size() == kWaitRows && progress_.Start) {
      progress_.Start("Verzeichnis einlesen...");
      out.WaitStarted = true;
    }
  }
  return out;
}

TFolderListing TArchiveModel::ListFolder(const AnsiString& folder) const {
  const int pos = FindFolder(folder);
  // Position 0, the top folder or an unknown one, reads no rows and leaves Found false.
  TFolderListing out = pos > 0 ? ReadFolderEntries(folders_[pos].FirstEntry) : TFolderListing{};
  if (!out.HasDotDot) {
    auto up = std::make_unique<Tname>();
    up->Name = "..";
    up->Attr = kAttrFolder;
    out.Rows.push_back(std::move(up));
  }
  return out;
}

// ---- descriptions --------------------------------------------------------------------------

// The look-up holds the keys of one folder, the one whose rows ask: a folder of a million
// described files costs its memory while it is shown, not for as long as the archive is open.
int TArchiveModel::KeyLine(const AnsiString& key) const {
  if (endIndex_ < 0) return -1;
  const size_t cut = key.find_last_of('\\');
  // The folder part is the key up to and including its last "\"; a key without "\" has an empty
  // folder.
  const std::string_view folder = cut == AnsiString::npos ? std::string_view() : std::string_view(key).substr(0, cut + 1);
  // The map is rebuilt when the lines have changed or another folder asks.
  if (keysDirty_ || folder != keysFolder_) {
    ReleaseDescriptionLookup();
    keysFolder_ = folder;
    // The keys are views of the lines: any change of the lines forgets them (ForgetKeys).
    for (size_t i = static_cast<size_t>(endIndex_); i < lines_.size(); ++i) {
      const AnsiString& line = lines_[i];
      if (line.empty() || plr::IsDescriptionTextLine(line)) continue;
      // Only keys directly in the folder are taken: with folder "\A\", "\A\X.TXT" is in and
      // "\A\B\X.TXT" is out.
      if (line.size() > folder.size() && line.compare(0, folder.size(), folder) == 0 &&
          line.find('\\', folder.size()) == AnsiString::npos)
        keys_.emplace(std::string_view(line), static_cast<int>(i));  // the first of equal keys
    }
    keysDirty_ = false;
  }
  auto it = keys_.find(std::string_view(key));
  return it == keys_.end() ? -1 : it->second;
}

void TArchiveModel::ReleaseDescriptionLookup() const {
  // Swapping with an empty map frees the buckets, where clear() would keep them allocated.
  std::unordered_map<std::string_view, int>().swap(keys_);
  keysFolder_.clear();
  keysDirty_ = true;
}

bool TArchiveModel::HasDescriptions() const {
  if (!open_ || endIndex_ < 0) return false;
  // described_ caches three states (-1 unknown, 0 none, 1 some); the scan stops at the first key
  // line.
  if (described_ < 0) {
    described_ = 0;
    for (size_t i = static_cast<size_t>(endIndex_); i < lines_.size() && !described_; ++i)
      if (!lines_[i].empty() && !plr::IsDescriptionTextLine(lines_[i])) described_ = 1;
  }
  return described_ == 1;
}

AnsiString TArchiveModel::GetDescriptionSummary(const AnsiString& path) const {
  if (!open_ || endIndex_ < 0 || path.size() < 3) return AnsiString();
  // Without any described entry no key is made (a folder's rows ask once each).
  if (!HasDescriptions()) return AnsiString();
  // The first two characters are dropped and the rest upper-cased, because key lines are matched
  // byte for byte.
  const int at = KeyLine(AnsiUpperCase(path.substr(2)));
  if (at < 0) return AnsiString();
  AnsiString s;
  for (size_t i = static_cast<size_t>(at) + 1; i < lines_.size(); ++i) {
    const AnsiString& line = lines_[i];
    if (!plr::IsDescriptionTextLine(line)) break;
    // Each text line adds its text from the second character on plus two blanks. The loop stops
    // once 80 characters are reached, so the last line can carry the summary past 80.
    s.append(line, 1);
    s += "  ";
    if (s.size() >= 80) break;
  }
  return s;
}

std::vector<AnsiString> TArchiveModel::Description(const AnsiString& path) const {
  std::vector<AnsiString> out;
  if (!open_ || endIndex_ < 0 || path.size() < 3) return out;
  const int at = KeyLine(AnsiUpperCase(path.substr(2)));
  if (at < 0) return out;
  for (size_t i = static_cast<size_t>(at) + 1; i < lines_.size(); ++i) {
    if (!plr::IsDescriptionTextLine(lines_[i])) break;
    // Unlike the summary, all text lines are returned, each through DescriptionText.
    out.emplace_back(plr::DescriptionText(lines_[i]));
  }
  return out;
}

std::vector<AnsiString> TArchiveModel::LoadMemo(const AnsiString& path) {
  // The memo being edited is committed before another path replaces it.
  CommitMemo();
  if (!open_ || endIndex_ < 0 || path.size() < 3) {
    ClearMemo();
    return {};
  }
  memoKey_ = AnsiUpperCase(path.substr(2));
  memoLines_ = Description(path);
  memoChanged_ = false;
  return memoLines_;
}

void TArchiveModel::ClearMemo() {
  memoKey_.clear();
  memoLines_.clear();
  memoChanged_ = false;
}

void TArchiveModel::MemoChanged(std::vector<AnsiString> memoLines) {
  memoLines_ = std::move(memoLines);
  memoChanged_ = true;
  // The archive counts as modified as soon as the memo text changes.
  SetModified(true);
}

void TArchiveModel::SetModified(bool flag) {
  modified_ = flag;
  // The callback is told on every call, even when the flag is unchanged.
  if (OnModifiedChanged) OnModifiedChanged(flag);
}
