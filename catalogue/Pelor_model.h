#pragma once
// The open archive of the main window: the whole file as lines, the index of its folder
// blocks, the current folder, the description shown in the memo and the edits (description
// write-back, removal of file and folder entries), saved only on request.
//
// The main window holds one TArchiveModel and wires it:
//   OpenArchive        -> Open(file); on Opened fill the tree from TreeFolders(),
//                         LoadArchiveLogo (Pelor_model_logo.h) for the logo
//   RefreshView        -> CommitMemo(); ListFolder(CurrentFolder()) gives the rows
//   FillListRows       -> GetDescriptionSummary(CurrentFolder() + row name)
//   ListClick          -> LoadMemo(CurrentFolder() + row name) fills the memo (with its
//                         change event held back while the text is set)
//   Memo1Change        -> MemoChanged(memo lines)
//   Lschen1Click       -> DeleteFileEntry(FindFolder(..), name) / DeleteFolderEntry(path)
//   SaveBtnClick       -> SaveArchive(); QuerySaveArchive() before leaving the archive
//   savebtn.Enabled    <- OnModifiedChanged
//   SetViewMode(0)     -> Close()
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/Pelor_model_row.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "platform/text/AnsiText.h"

enum class TSaveAnswer { Yes, No, Abort };

// Questions and messages to the user. Texts are complete (arguments filled in).
struct TModelPrompts {
  // "Archiv wurde verändert. Sichern?" with Yes, No and Abort. Unset: Abort (nothing is lost).
  std::function<TSaveAnswer(const AnsiString& Text)> AskSave;
  // An error the user should know about. Unset: the trace log.
  std::function<void(const AnsiString& Text)> ShowError;
};

// The wait windows: the read of a large archive (a percent bar), and the listing of a large
// folder (Start; the main window stops it once the rows are shown).
struct TModelProgress {
  std::function<void(const AnsiString& Text)> Start;
  TReadWait Read;
};

// One folder block: its header as written ("\FOTOS\2003\") and the index of its first entry
// line (header index + 2).
struct TFolderIndexEntry {
  AnsiString Header;
  int FirstEntry = -1;
};

// Folder positions by header, as positions into the folder list (the headers are not copied):
// an open-addressing table of hash and position.
class THeaderLookup {
 public:
  // CaseBlind: headers equal when their upper-cased bytes are equal.
  explicit THeaderLookup(bool CaseBlind) : caseBlind_(CaseBlind) {}
  void Clear();
  // The table of Folders[1..]; KeepFirst: a repeated key keeps its first position, else its last.
  void Build(const std::vector<TFolderIndexEntry>& Folders, bool KeepFirst);
  // Position of Key, -1 when none.
  int Find(const std::vector<TFolderIndexEntry>& Folders, std::string_view Key) const;

 private:
  struct Slot {
    uint32_t hash = 0;
    int pos = -1;
  };
  uint32_t Hash(std::string_view s) const;
  void Place(const std::vector<TFolderIndexEntry>& folders, int pos, uint32_t hash, bool keepFirst);
  bool Same(std::string_view a, std::string_view b) const;
  bool caseBlind_;
  std::vector<Slot> slots_;
};

// A folder of the tree: the item path ("NAME.plr\FOTOS\2003\") and its image.
struct TTreeFolder {
  AnsiString Path;
  int Image = 0;
};
inline constexpr int kTreeImageFolder = 0;
inline constexpr int kTreeImageContainer = 4;

// The rows of one folder, each record made where the list row keeps it.
struct TFolderListing {
  bool Found = false;  // a block of the folder exists
  std::vector<std::unique_ptr<Tname>> Rows;
  int Folders = 0;  // folder rows but ".."
  int Files = 0;
  int64_t Bytes = 0;
  bool HasDotDot = false;    // the block brought its own ".."
  bool WaitStarted = false;  // the wait window was started at the 500th row
};

enum class TOpenResult {
  Opened,       // loaded and indexed
  AlreadyOpen,  // this file is open already; nothing reloaded
  Missing,      // no such file; nothing changed
  Invalid,      // not an archive; the model is closed
  Unreadable,   // could not be read or converted; the model is closed
  Cancelled,    // the changed archive open before was neither saved nor given up
};
inline bool OpenSucceeded(TOpenResult r) {
  return r == TOpenResult::Opened || r == TOpenResult::AlreadyOpen;
}

// What a removal did.
struct TDeleteResult {
  bool Done = false;
  // Tree items to remove ("NAME.plr\A\B\"), outermost first.
  std::vector<AnsiString> RemovedTreePaths;
};

class TArchiveModel {
 public:
  // End markers that the model adds carry ProgrammInfo.Homepage, or Homepage when given.
  explicit TArchiveModel(TModelPrompts Prompts = {}, TModelProgress Progress = {});
  TArchiveModel(TModelPrompts Prompts, TModelProgress Progress, AnsiString Homepage);
  const TModelProgress& Progress() const { return progress_; }

  // ---- opening ----
  TOpenResult Open(const AnsiString& FileName);
  // Leaves archive mode; the path stays (the overview takes its folder from it).
  void Close();
  bool IsOpen() const { return open_; }
  const AnsiString& Path() const { return path_; }
  // The path names a file whose name has no 1252 form by its short alias ("~1A2B3C4D");
  // FileNameW gives the real name, Title keeps its characters ("?{XXXX}", as the collection).
  AnsiString FileName() const;  // "NAME.plr"
  WideString FileNameW() const;
  // Path() as the file is named, characters without a 1252 form kept as in titles ("?{XXXX}").
  AnsiString KeptPath() const;
  AnsiString Title() const;     // "NAME"
  const plr::ArchiveLines& Lines() const { return lines_; }
  int EndIndex() const { return endIndex_; }  // first line after the end marker, -1: none

  // ---- folders ----
  // Elements 1..FolderCount(); element 0 holds the top folder ("?:\...\") and -1.
  int FolderCount() const { return static_cast<int>(folders_.size()) - 1; }
  const TFolderIndexEntry& Folder(int Position) const { return folders_.at(Position); }
  // Position of the first block whose header equals Header case-blind ("\FOTOS\" or
  // "?:\FOTOS\"); 0 when none.
  int FindFolder(const AnsiString& Folder) const;
  std::vector<TTreeFolder> TreeFolders() const;
  const AnsiString& TopFolder() const { return folders_[0].Header; }
  const AnsiString& CurrentFolder() const { return current_; }
  void SetCurrentFolder(const AnsiString& Folder);  // "?:\A\B\" (a trailing "\" is added)
  // Into a folder row or an enterable container.
  void EnterFolder(const AnsiString& Name);
  // One level up; false (nothing changed) in the top folder. Select gets the upper-cased
  // name of the folder left, for the row to select.
  bool FolderUp(AnsiString& Select);

  // ---- entries ----
  TFolderListing ReadFolderEntries(int FirstEntryLine) const;
  // The rows of a folder ("?:\A\"), with a ".." row added when the block has none.
  TFolderListing ListFolder(const AnsiString& Folder) const;

  // ---- descriptions ----
  // Whether any entry has a description.
  bool HasDescriptions() const;
  // Frees the description look-up of the folder last asked (a folder left); the next question
  // builds it again.
  void ReleaseDescriptionLookup() const;
  // Path "?:\FOTOS\README.TXT". One line, at least 80 characters when the text is longer.
  AnsiString GetDescriptionSummary(const AnsiString& Path) const;
  // The text lines of a description (without their blank); empty when none.
  std::vector<AnsiString> Description(const AnsiString& Path) const;
  // The memo follows a row: writes back a changed memo, then binds the memo to Path and
  // returns the text to show. The archive-changed flag keeps its value.
  std::vector<AnsiString> LoadMemo(const AnsiString& Path);
  void ClearMemo();
  // The user changed the memo.
  void MemoChanged(std::vector<AnsiString> MemoLines);
  // Writes a changed memo back as the description of the memo's file; true when it did.
  bool CommitMemo();
  const AnsiString& MemoKey() const { return memoKey_; }
  // Key of the last write-back, for the row whose description cell needs the new summary.
  const AnsiString& LastCommittedKey() const { return lastCommitted_; }
  bool MemoModified() const { return memoChanged_; }

  // ---- edits ----
  // Removes the entry Name (case as written) of the folder at Position, its description
  // and, for an enterable container, the container's blocks and their descriptions.
  TDeleteResult DeleteFileEntry(int Position, const AnsiString& Name);
  // Removes a folder "\A\B" (without drive and trailing "\"): its entry in \A\, the blocks of
  // the folder and everything below it, and their descriptions.
  TDeleteResult DeleteFolderEntry(const AnsiString& FolderPath);

  // ---- changed flag and saving ----
  bool Modified() const { return modified_; }
  void SetModified(bool Flag);
  std::function<void(bool Modified)> OnModifiedChanged;
  // A changed description was written into the archive's lines (key: folder and name upper case).
  std::function<void(const AnsiString& Key)> OnMemoCommitted;
  // Writes the memo back and, when changed, saves the lines (temporary file + rename).
  // False when the file could not be written (the flag stays set).
  bool SaveArchive();
  // True when the caller may go on: nothing changed, saved, or given up with No.
  bool QuerySaveArchive();

 private:
  struct Index;
  bool BuildIndex(plr::ArchiveLines& lines, Index& out, TArchiveReadWait* wait);
  void Reindex();
  void ShowError(const AnsiString& text) const;
  AnsiString Homepage() const;
  void ResetState();
  void AppendEndMarker();
  // The key line of a description key, -1 when none.
  int KeyLine(const AnsiString& key) const;
  // Drops lines in one pass: listing blocks whose upper-cased header begins with one of
  // blockPrefixes, the entry line dropLine, and description keys that equal one of keys or
  // begin with one of keyPrefixes, with their text lines.
  // Only headers after blocksAfter are looked at.
  void Compact(int dropLine, int blocksAfter, const std::vector<AnsiString>& blockPrefixes,
               const std::vector<AnsiString>& keys, const std::vector<AnsiString>& keyPrefixes);
  void ForgetMemoUnder(const std::vector<AnsiString>& keys,
                       const std::vector<AnsiString>& keyPrefixes);

  TModelPrompts prompts_;
  TModelProgress progress_;
  AnsiString homepage_;
  bool ownHomepage_ = false;

  bool open_ = false;
  AnsiString path_;
  WideString aliasedName_;  // the real name when path_ ends in a short alias
  plr::ArchiveLines lines_;
  int firstHeader_ = -1;
  int endIndex_ = -1;
  std::vector<TFolderIndexEntry> folders_{TFolderIndexEntry{}};
  // Header case-blind -> first position; header as written -> last position.
  THeaderLookup byUpper_{true};
  THeaderLookup lastByHeader_{false};
  // Description keys of the folder keysFolder_ -> their first key line; rebuilt after every
  // change and for another folder.
  mutable std::unordered_map<std::string_view, int> keys_;
  mutable AnsiString keysFolder_;
  mutable bool keysDirty_ = true;
  mutable int described_ = -1;  // whether any entry has a description; -1 not known yet
  void ForgetKeys() const {
    keysDirty_ = true;
    described_ = -1;
  }

  AnsiString current_;
  AnsiString memoKey_;
  std::vector<AnsiString> memoLines_;
  bool memoChanged_ = false;
  AnsiString lastCommitted_;
  bool modified_ = false;
};

// The archive's icon beside it: the name with its last three characters replaced by "ICO".
// A path ending in a short alias gives the 8-bit path of the icon beside the real file.
AnsiString ArchiveIconFile(const AnsiString& ArchivePath);
// The real name of the file when an 8-bit path names it by its short alias; empty otherwise.
WideString AliasedFileName(const AnsiString& Path);
// A folder in the form of the current folder: "?:" + the header, ending with "\".
AnsiString ModelFolder(const AnsiString& Header);
