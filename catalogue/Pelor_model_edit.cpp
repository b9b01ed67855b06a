// Edits of the open archive: description write-back, removal of entries, saving.
#include <algorithm>
#include <string_view>

#include "catalogue/Pelor_model.h"
#include "catalogue/Pelorunit_.h"
#include "services/Utili2_log.h"

namespace {

// True when s begins with any of the prefixes, compared byte for byte. Callers that want a
// case-blind test upper-case s and pass upper-case prefixes.
bool StartsWithAny(std::string_view s, const std::vector<AnsiString>& prefixes) {
  for (const AnsiString& p : prefixes)
    if (s.starts_with(p)) return true;
  return false;
}

bool EqualsAny(std::string_view s, const std::vector<AnsiString>& texts) {
  for (const AnsiString& t : texts)
    if (s == t) return true;
  return false;
}

// A name counts only if it ends in ".ZIP" or ".ARJ", in any case. A name shorter than four
// characters never counts.
bool IsListedContainer(std::string_view name) {
  if (name.size() < 4) return false;
  const AnsiString tail = AnsiUpperCase(AnsiString(name.substr(name.size() - 4)));
  return tail == ".ZIP" || tail == ".ARJ";
}

}  // namespace

// Kept lines move down over dropped ones in place, with w trailing r, so one pass costs one move
// per kept line. Reindex then rebuilds the folder index from the shorter lines.
void TArchiveModel::Compact(int dropLine, int blocksAfter,
                            const std::vector<AnsiString>& blockPrefixes,
                            const std::vector<AnsiString>& keys,
                            const std::vector<AnsiString>& keyPrefixes) {
  const size_t n = lines_.size();
  // marker is the end-marker line. Without one, every line counts as listing and there is no
  // description section.
  const size_t marker = endIndex_ > 0 ? static_cast<size_t>(endIndex_ - 1) : n;
  // Only the description section changes when no listing line goes.
  size_t start = (dropLine < 0 && blockPrefixes.empty()) ? std::min(marker + 1, n) : 0;
  size_t w = start;
  bool dropping = false;
  for (size_t r = start; r < n; ++r) {
    const AnsiString& line = lines_[r];
    bool drop = false;
    if (r < marker) {
      // A header sets the drop state for itself and every line up to the next header, so a block
      // goes whole. Headers at or before blocksAfter leave the state as it was.
      if (static_cast<int>(r) > blocksAfter && firstHeader_ >= 0 &&
          static_cast<int>(r) >= firstHeader_ && plr::IsBlockHeader(line))
        dropping = !blockPrefixes.empty() && StartsWithAny(AnsiUpperCase(line), blockPrefixes);
      drop = dropping || static_cast<int>(r) == dropLine;
    } else if (r == marker) {
      dropping = false;
    } else {
      // A key line decides for itself and the text lines after it. Keys are matched as written,
      // key prefixes against the upper-cased line, and an empty line stops dropping.
      if (!plr::IsDescriptionTextLine(line))
        dropping = !line.empty() && (EqualsAny(line, keys) ||
                                     (!keyPrefixes.empty() &&
                                      StartsWithAny(AnsiUpperCase(line), keyPrefixes)));
      drop = dropping;
    }
    if (!drop) {
      if (w != r) lines_[w] = std::move(lines_[r]);
      ++w;
    }
  }
  lines_.resize(w);
  Reindex();
}

// A pending memo of a file that goes is dropped with it; any other is written back first.
void TArchiveModel::ForgetMemoUnder(const std::vector<AnsiString>& keys,
                                    const std::vector<AnsiString>& keyPrefixes) {
  if (memoKey_.empty()) return;
  const AnsiString upper = AnsiUpperCase(memoKey_);
  if (EqualsAny(memoKey_, keys) || StartsWithAny(upper, keyPrefixes))
    ClearMemo();
  else
    CommitMemo();
}

bool TArchiveModel::CommitMemo() {
  // The flag is cleared first, so a change made while no archive is open or no file is bound is
  // thrown away, not kept for later.
  if (!memoChanged_) return false;
  memoChanged_ = false;
  if (!open_ || memoKey_.empty()) return false;
  // Descriptions lie after the end marker, so one is added before a key can be written.
  if (endIndex_ < 0) AppendEndMarker();
  // Every key of the file goes, so that no older one shows up in place of the new text.
  Compact(-1, -1, {}, {memoKey_}, {});
  // A memo of one empty line counts as no text: the old description goes and no key is written.
  const bool hasText = memoLines_.size() > 1 || (memoLines_.size() == 1 && !memoLines_[0].empty());
  if (hasText) {
    lines_.reserve(lines_.size() + memoLines_.size() + 1);
    lines_.push_back(memoKey_);
    for (const AnsiString& l : memoLines_) lines_.push_back(plr::DescriptionTextLine(TrimRight(l)));
  }
  // Lines were appended after Compact's Reindex, so the key look-up and the described flag are
  // marked stale.
  ForgetKeys();
  lastCommitted_ = memoKey_;
  if (!modified_) SetModified(true);
  if (OnMemoCommitted) OnMemoCommitted(memoKey_);
  return true;
}

TDeleteResult TArchiveModel::DeleteFileEntry(int position, const AnsiString& name) {
  TDeleteResult result;
  // Position 0 is the top folder, which has no block of its own, so it is refused.
  if (!open_ || position < 1 || position > FolderCount() || name.empty()) return result;
  const TFolderIndexEntry folder = folders_[position];
  int found = -1;
  // Scans the block's entries up to the next header or the end marker, skipping blank lines; the
  // first name that matches exactly, case included, wins.
  for (int i = folder.FirstEntry; i >= 0 && i < endIndex_ && static_cast<size_t>(i) < lines_.size();
       ++i) {
    const AnsiString& line = lines_[i];
    if (line.empty()) continue;
    if (plr::IsBlockHeader(line) || plr::IsEndMarker(line)) break;
    if (plr::EntryName(line) == name) {
      found = i;
      break;
    }
  }
  if (found < 0) return result;

  // Example: header "\FOTOS\" and name "a.txt" give the key "\FOTOS\A.TXT".
  const std::vector<AnsiString> keys{AnsiUpperCase(folder.Header + name)};
  std::vector<AnsiString> prefixes;
  if (!plr::IsFolderEntry(lines_[found]) && IsListedContainer(name)) {
    // An enterable container takes its blocks and their descriptions along.
    const AnsiString inner = folder.Header + name + "\\";
    const int pos = lastByHeader_.Find(folders_, inner);
    // FirstEntry - 2 is the header line. The container's blocks go only when the last block with
    // that exact header lies after the entry line.
    if (pos >= 0 && folders_[pos].FirstEntry - 2 > found) {
      prefixes.push_back(AnsiUpperCase(inner));
      result.RemovedTreePaths.push_back(FileName() + inner);
    }
  }
  ForgetMemoUnder(keys, prefixes);  // touches the description section only
  // Passing found as blocksAfter keeps every block before the entry line out of reach.
  Compact(found, found, prefixes, keys, prefixes);
  SetModified(true);
  result.Done = true;
  return result;
}

TDeleteResult TArchiveModel::DeleteFolderEntry(const AnsiString& folderPath) {
  TDeleteResult result;
  if (!open_) return result;
  // Example: "\a\b\" becomes "\A\B", with parent "\A\" and name "B".
  AnsiString path = AnsiUpperCase(folderPath);
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.size() < 2 || path[0] != '\\') return result;
  const size_t slash = path.find_last_of('\\');
  const AnsiString parent = path.substr(0, slash + 1);
  const AnsiString name = path.substr(slash + 1);
  // The parent is looked up case-blind, and its first position is used.
  const int parentPos = byUpper_.Find(folders_, parent);
  if (parentPos < 0) return result;
  const TFolderIndexEntry parentBlock = folders_[parentPos];

  int found = -1;
  for (int i = parentBlock.FirstEntry;
       i >= 0 && i < endIndex_ && static_cast<size_t>(i) < lines_.size(); ++i) {
    const AnsiString& line = lines_[i];
    if (line.empty()) continue;
    if (plr::IsBlockHeader(line) || plr::IsEndMarker(line)) break;
    if (AnsiUpperCase(AnsiString(plr::EntryName(line))) == name) {
      found = i;
      break;
    }
  }
  const AnsiString below = path + "\\";
  const int parentHeaderLine = parentBlock.FirstEntry - 2;
  // Every block after the parent's header whose upper-cased header begins with "\A\B\" goes. Its
  // tree path keeps the header as written.
  for (size_t p = 1; p < folders_.size(); ++p) {
    const TFolderIndexEntry& f = folders_[p];
    if (f.FirstEntry - 2 > parentHeaderLine && AnsiUpperCase(f.Header).starts_with(below))
      result.RemovedTreePaths.push_back(FileName() + f.Header);
  }
  // Goes on when either the entry or a block below exists. If no entry was found, found stays -1
  // and Compact drops no entry line.
  if (found < 0 && result.RemovedTreePaths.empty()) return result;

  // The folder's own description goes as well as those below it.
  const std::vector<AnsiString> keys{path};
  const std::vector<AnsiString> prefixes{below};
  ForgetMemoUnder(keys, prefixes);
  Compact(found, parentHeaderLine, prefixes, keys, prefixes);
  SetModified(true);
  result.Done = true;
  return result;
}

bool TArchiveModel::SaveArchive() {
  if (!open_) return true;
  // The memo is written back first, so a pending memo edit is saved too and sets the changed flag
  // itself.
  CommitMemo();
  if (!modified_) return true;
  std::string error;
  if (!SaveArchiveLines(path_, lines_, &error)) {
    LogLine("SaveArchive: " + path_ + " " + Utf8ToAnsi(error), 0);
    AnsiString text = A("Das Archiv %a konnte nicht gespeichert werden.");
    text.replace(text.find("%a"), 2, path_);
    if (prompts_.ShowError) prompts_.ShowError(text);
    return false;
  }
  SetModified(false);
  return true;
}

bool TArchiveModel::QuerySaveArchive() {
  // A pending memo edit counts as a change, since SaveArchive would commit it.
  if (!open_ || (!modified_ && !memoChanged_)) return true;
  const TSaveAnswer answer = prompts_.AskSave
                                 ? prompts_.AskSave(A("Archiv wurde verändert. Sichern?"))
                                 : TSaveAnswer::Abort;
  // With no AskSave handler the answer is Abort, so the caller stays where it is.
  if (answer == TSaveAnswer::Abort) return false;
  if (answer == TSaveAnswer::No) return true;
  return SaveArchive();
}
