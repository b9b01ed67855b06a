#pragma once
// Scan of a folder tree into the lines of an archive: folder blocks with their entry lines,
// descriptions from "QMV.DIZ" files and from text files named by mask, the blocks of zip and
// ARJ files, and the pruning of folders without accepted files. Needs no window: the wait
// window is only stepped through OnStep.
//
// The scan is linear in the number of entries: each folder is listed once through a handle
// held open from its parent (no path is resolved again from the drive letter), a pruned folder
// is cut off at the line index where its block began, and its "<Verz>" line in the parent's
// block is found by the index remembered while the parent was written.
//
// A folder that cannot be read (no right to it, a carrier pulled or whose driver died) is
// logged and counted, so the road can tell the archive is not whole.
//
// Description files are carrier data: read only as regular files inside the scanned folder,
// at most kMaxDescriptionBytes of each and kMaxScanDescriptionBytes in all, control bytes
// shown as "?"; one in UTF-8 (valid, with a multi-byte sequence) is read as UTF-8, any other
// as 1252 with DOS umlauts. One that cannot be read is
// skipped with a log line and counted; the scan goes on.
#include <cstddef>
#include <functional>
#include <vector>

#include "catalogue/Pelorunit_lines.h"
#include "platform/system/Find.h"
#include "platform/text/AnsiText.h"

inline constexpr size_t kMaxDescriptionBytes = 1 << 20;
// What the descriptions found by one scan may take in memory in all: their text plus a
// string's size per line. Description files beyond it are left out with a log line.
inline constexpr size_t kMaxScanDescriptionBytes = size_t{64} << 20;
// The same for the blocks of every zip and ARJ file of one scan (some 1.5 million entry lines
// of ordinary names). A container beyond it is listed as far as it fits.
inline constexpr size_t kMaxScanContainerBytes = size_t{128} << 20;

// What a scan takes, besides the start folder.
struct TScanOptions {
  AnsiString FilIn = "*.*";  // include masks, ";"-separated
  AnsiString FilEx;          // exclude masks, ";"-separated, may be empty
  // Settings of the collection, named by their ini keys (section "Einstellungen").
  AnsiString Dateihinzu = "Readme.txt";  // masks of text files whose contents become descriptions
  bool LeereVerz = false;                // keep folders without accepted files
  bool Zipadd = true;                    // list the contents of zip and ARJ files
};

class TFolderScan {
 public:
  // Lines: the archive lines (line 0 already written); the scan appends its blocks.
  // Descriptions: the description lines the scan appends to.
  TFolderScan(const TScanOptions& options, plr::ArchiveLines& lines,
              plr::ArchiveLines& descriptions);

  // Steps the wait window: once per folder (empty text) and before each container (its name).
  std::function<void(const AnsiString& text)> OnStep;

  // Scans folder F (Windows form with trailing "\", as "D:\" or "C:\DATEN\") and its
  // sub-folders; true when F or a folder below it holds an accepted file.
  bool ScanFolder(const WideString& folder);

  // Appends the contents of one text file (Windows form) as its description: the key, then
  // each line trimmed and with DOS umlauts turned into ANSI ones, led by one blank; empty lines
  // at the end are dropped. A file that is no regular file inside its own folder or cannot be
  // read adds nothing, is logged and counted; false then.
  bool AddFileAsDescription(const WideString& fileName);

  // Counts of the last scan.
  size_t FolderCount() const { return folders_; }
  size_t FileCount() const { return files_; }
  // Description files (masks and "QMV.DIZ") that were not read.
  size_t SkippedDescriptions() const { return skipped_; }
  // The first kSkippedNames of them, each with the reason ("Q:\\A\\README.TXT (zu gross)").
  const std::vector<AnsiString>& SkippedNames() const { return skippedNames_; }
  static constexpr size_t kSkippedNames = 5;
  // Folders that could not be opened or read to their end (each logged with its path), and the
  // first kSkippedNames of them; their blocks hold what was read.
  size_t UnreadableFolders() const { return unreadable_; }
  const std::vector<AnsiString>& UnreadableNames() const { return unreadableNames_; }
  // Zip and ARJ files listed only in part (a name too long or too deep, too many folder
  // levels, the total of the scan reached), and the first kSkippedNames of them with the reason.
  size_t CutContainers() const { return cut_; }
  const std::vector<AnsiString>& CutContainerNames() const { return cutNames_; }

 private:
  struct Entry;
  struct Frame;
  // Writes the folder's block (entry lines, then its containers' blocks); CloseBlock, after
  // its sub-folders, prunes the block when nothing below it was accepted.
  void OpenBlock(Frame& fr);
  bool CloseBlock(Frame& fr);
  void ReadDiz(const TOpenFolder& dir, const AnsiString& folderA,
               const std::vector<Entry>& entries, size_t dizIndex);
  // Reads a description file; a UTF-8 one is turned into 1252 and utf8 set.
  bool ReadDescriptionFile(const TOpenFolder& dir, const TFolderEntry& entry,
                           const WideString& fileName, std::string& bytes, bool& utf8);
  void AppendFileDescription(const AnsiString& fileNameA, const std::string& bytes, bool utf8);
  void Skipped(const WideString& fileName, const char* why);
  // Takes the cost of n more description lines of the given bytes; false when they do not fit
  // (a smaller file later may still fit).
  bool TakeDescription(size_t lines, size_t bytes);
  std::string_view EntryDate(const FILETIME& ft);
  bool IsDescriptionFile(const WideString& name) const;
  bool Accepted(const WideString& name) const;
  void Step(const AnsiString& text);

  TScanOptions options_;
  WideString filIn_, filEx_;
  std::vector<WideString> descMasks_;
  // Per description mask: the only trimmed name length it can match, 0 when it has wildcards.
  std::vector<size_t> descLengths_;
  bool allFiles_ = false;  // FilIn is "*.*"
  plr::ArchiveLines& lines_;
  plr::ArchiveLines& desc_;
  WideString pathW_;  // the folder being walked
  AnsiString pathA_;
  struct DateSlot {
    uint64_t second = 0;
    bool used = false;
    char text[plr::kDateWidth];
  };
  static constexpr size_t kDateSlots = 4096;
  std::vector<DateSlot> dates_;  // date texts by the second of the file time
  size_t descBytes_ = 0;  // cost of the descriptions this scan added
  size_t containerBudget_ = kMaxScanContainerBytes;  // what container blocks may still cost
  size_t cut_ = 0;
  std::vector<AnsiString> cutNames_;
  size_t removed_ = 0;  // lines marked for removal (parents' "<Verz>" lines of pruned folders)
  size_t folders_ = 0, files_ = 0, skipped_ = 0;
  std::vector<AnsiString> skippedNames_;
  size_t unreadable_ = 0;
  std::vector<AnsiString> unreadableNames_;
};
