#pragma once
// The find-new-files window's work without the window: scan a source folder (step 1), read the
// ticked archives (step 2), drop the files that an archive holds (step 3), copy, move or list
// the files that are left (step 4).
//
// TAbziehForm calls, from its handlers:
//   FormShow           -> TAbziehLogic::FormShow (archive rows), TAbziehSettings::Load
//   scan1btnClick      -> ScanSource            allebtnClick   -> CheckAll
//   PLRbtnClick        -> ReadArchives           invertbtnClick -> InvertChecks
//   vergleichbtnClick  -> Compare (also after ReadArchives when it says so)
//   startbtnClick      -> Start                  viewbtnClick   -> RemainingLines/Caption
//   StatusBarClick     -> StatusBarClick         StatusBarDrawPanel -> StatusBarBar
//   FormClose          -> TAbziehSettings::Save
// and shows Steps, Rows and the progress texts after each call and in the progress seams.
//
// Long work stays linear: the source list is sorted once after the scan; step 3 hashes the
// source files by the chosen compare key once and walks each ticked archive once.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/text/AnsiText.h"

class TFolderCopy;

class TIniFile2;
struct TSearchRecW;

// One file, of the source folder or of an archive.
struct TAbziehName {
  AnsiString Name;    // as found
  AnsiString Upper;   // the name upper-cased
  AnsiString Folder;  // ends with "\": "D:\DATEN\Briefe\" (source), "\DATEN\BRIEFE\" (archive)
  // A source file's name and folder as the file system has them (names outside 1252 too); the
  // copy and the move reach the file through them.
  WideString WName, WFolder;
  int64_t Size = 0;
  double Date = 0;      // local last-write time (source) or the entry's date (archive)
  int64_t DateKey = 0;  // the date as an entry line writes it, to the minute (see DateKeyOf)
};

// One archive read in step 2.
struct TAbziehArchiv {
  std::vector<TAbziehName> Files;  // sorted by upper name
  int64_t Count = 0;
  int64_t Size = 0;
  AnsiString Name;  // the row caption (file name without ".plr")
};

// One row of the archive list `view`.
struct TAbziehRow {
  AnsiString Caption;
  bool Checked = false;
  AnsiString Dateien = "-";  // "-" until read
  AnsiString KByte = "-";
};

// Ini section "Abzieh". The folders are kept wide (names outside 1252 too).
struct TAbziehSettings {
  WideString Quellpfad = u"C:\\";  // starttxt
  bool Size = false;              // sizechk
  bool Datum = false;             // datumchk
  bool Verzeichnis = false;       // dirchk
  bool Capital = false;           // bigchk
  WideString Zielpfad;            // zieltxt
  AnsiString Zieldatei = "C:\\liste.txt";  // dateitxt
  void Load(TIniFile2& Ini);
  void Save(TIniFile2& Ini) const;
};

// What must agree for a file to count as saved (step 3).
struct TAbziehOptions {
  bool Size = false;
  bool Date = false;
  bool Folder = false;
  bool ExactCase = false;
};

enum class TAbziehAction { Copy, Move, List };

// Enabled and shown state of the four group boxes (index 1..4; step 1 is always shown).
struct TAbziehSteps {
  bool Enabled[5] = {false, true, false, false, false};
  bool Shown[5] = {false, true, false, false, false};
};

// The window around the logic. Every progress seam refreshes the window and processes pending
// messages; a status-bar click seen there calls StatusBarClick. Unset seams do nothing; an unset
// AskFileFailure counts as Abort, an unset AskOverwrite as No. Message texts are templates with
// their "|" argument ("Der Pfad %a existiert nicht.|E:\X\"); the boxes translate and fill them.
struct TAbziehUi {
  std::function<void()> ShowSourceProgress;   // Label7 := SourceProgressText()
  std::function<void()> ShowArchiveProgress;  // Label10 := ArchiveProgressText()
  std::function<void()> ShowCompareProgress;  // Label8, Label11, viewbtn
  std::function<void()> StatusRepaint;        // the status bar shows Progress
  std::function<void()> RowsChanged;          // a row's cells changed (repaint the list)
  std::function<void(const AnsiString& text)> ShowInfo;  // information box
  // Copy or move failed: Abort, Retry or Ignore (mrAbort, mrRetry, mrIgnore; mrNone = closed).
  std::function<TModalResult(const AnsiString& text)> AskFileFailure;
  // The list file exists: replace it?
  std::function<bool(const AnsiString& text)> AskOverwrite;
  std::function<void(int ms)> WaitMs;  // a wait that processes messages
};

// What step 4 did and what the window does next.
struct TAbziehStartResult {
  bool Ran = false;         // files were copied, moved or listed
  bool FocusTarget = false;   // focus zieltxt (empty or missing folder)
  bool FocusListFile = false; // focus dateitxt (empty)
  bool Close = false;       // move mode without a failure: the window closes
  bool Aborted = false;     // Abort in the failure box, or cancelled
  int Done = 0;             // files copied, moved or listed
  int Failed = 0;           // files skipped after a failure (Ignore, folder not made)
  bool Unsynced = false;    // the copies did not all reach the disk (reported)
  std::vector<AnsiString> FailedFiles;  // the first few of them, folder + name
};
// Failed files a step-4 report names.
constexpr size_t kFailedFilesShown = 5;

class TAbziehLogic {
 public:
  TAbziehUi Ui;
  AnsiString ArchiveDir;  // set by the main window, with trailing "\"
  std::vector<TAbziehRow> Rows;
  TAbziehSteps Steps;
  bool Running = false;  // cleared by a status-bar click
  bool Busy = false;     // the status bar paints Progress only while busy
  int Progress = 0;      // 0..100, 200: no percentage

  // FormShow: empties the archive table, lists the archive files as unchecked rows sorted by
  // caption; step 1 on, steps 2-4 off and hidden. The source list stays.
  void FormShow();
  void CheckAll();
  void InvertChecks();
  void StatusBarClick() { Running = false; }

  // Step 1: Path (starttxt) is normalised in place; false when the folder does not exist
  // (information box "Der Pfad %a existiert nicht.|"). Folders that cannot be read are logged
  // one by one and named in one information box at the end.
  bool ScanSource(WideString& Path);
  // Step 2: reads the ticked rows not read yet; true when step 3 is to run now (the read
  // archives hold files). A cancelled archive is dropped whole and its row stays unread.
  bool ReadArchives();
  // One archive file into A (appends); false when it is not an archive (the archive test shows
  // its own message) or the read was cancelled. Walks only while Running is set (ReadArchives
  // sets it); an older-layout file is converted first.
  bool ReadArchiveFileList(const AnsiString& FileName, TAbziehArchiv& A);
  // Step 3.
  void Compare(const TAbziehOptions& Options);
  // Step 4. Zieltxt and Dateitxt are normalised in place.
  TAbziehStartResult Start(TAbziehAction Action, WideString& Zieltxt, AnsiString& Dateitxt);

  // ---- state ----
  const std::vector<TAbziehName>& Source() const { return source_; }
  const std::vector<TAbziehArchiv>& Archives() const { return archives_; }
  size_t RemainingCount() const { return remaining_.size(); }
  const TAbziehName& Remaining(size_t k) const { return source_[remaining_[k]]; }
  int64_t SourceCount() const { return sourceCount_; }
  int64_t SourceSize() const { return sourceSize_; }
  size_t UnreadableFolders() const { return unreadable_; }
  int64_t ArchiveFileCount() const { return archiveCount_; }
  int64_t ArchiveFileSize() const { return archiveSize_; }
  int64_t RemainingSize() const { return remainingSize_; }

  // ---- texts ----
  AnsiString SourceProgressText() const;   // Label7
  AnsiString ArchiveProgressText() const;  // Label10
  AnsiString SavedText() const;            // Label8
  AnsiString RemainingText() const;        // Label11
  bool ViewEnabled() const { return left_ > 0; }  // viewbtn
  // viewbtnClick: the caption and one line per remaining file (folder + name).
  AnsiString RemainingCaption() const;
  std::vector<AnsiString> RemainingLines() const;

  // The status bar painter: text and the blue part in percent of the panel.
  static int StatusBarBar(int StatusBarWidth, int Progress, AnsiString& Text);

  // The key of a date as the entry lines write it (dd.mm.yy hh:mm, to the minute): the same for
  // a source file's time and the archive entry the scan wrote from it. 0 in a source file's
  // time is the file system's "no time" and keys as "01.01.80  0:00".
  static int64_t DateKeyOf(double Time);
  static int64_t DateKeyOf(std::string_view Date14);  // -1 when the text is not a date

  // A move that never loses the file: a rename, else a copy that is compared with the source
  // before the source is deleted. False when the target exists or anything fails (the source
  // then stays). AllowRename false forces the copy road (tests).
  static bool MoveFileVerified(const WideString& Src, const WideString& Dst, bool AllowRename = true);
  static bool MoveFileVerified(const AnsiString& Src, const AnsiString& Dst, bool AllowRename = true);

 private:
  void EnableStep(int n, bool on, bool show);
  void ScanFolder(const WideString& access, const WideString& shown, int& entries);
  void FolderNotRead(const WideString& access, const TSearchRecW& rec);
  WideString SourcePath(const TAbziehName& f) const;  // the file as the file system reaches it
  bool ActOnFile(TAbziehAction action, const TAbziehName& f, const WideString& target, TFolderCopy& copies);
  bool WriteList(const AnsiString& path);

  std::vector<TAbziehName> source_;
  std::vector<size_t> remaining_;  // indexes into source_, in source order
  std::vector<TAbziehArchiv> archives_;
  int64_t sourceCount_ = 0, sourceSize_ = 0;
  int64_t archiveCount_ = 0, archiveSize_ = 0;
  int64_t remainingSize_ = 0;
  size_t left_ = 0;  // files not found in an archive so far
  WideString rootTyped_, rootUpper_;  // the scanned folder as typed and upper-cased
  size_t unreadable_ = 0;             // folders of step 1 that could not be read
  WideString firstUnreadable_;
};
