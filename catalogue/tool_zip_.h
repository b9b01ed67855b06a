#pragma once
// Directory readers for zip and ARJ files (headers only, nothing is unpacked) and the builder
// that turns a container's entries into folder blocks of an archive.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/Pelorunit_file.h"
#include "catalogue/Pelorunit_lines.h"
#include "platform/classes/Classes.h"
#include "platform/system/Find.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

// One entry of a container.
struct tcompdata {
  AnsiString Name;        // path inside the container, "\" as separator, made safe
  TDateTime Date = 0;     // 0 when the entry has no valid date
  int64_t Size = 0;       // unpacked size
  int64_t PackedSize = 0;
};

// Results of the find operations.
inline constexpr int kCompFound = 0;
inline constexpr int kCompNotContainer = 8;
inline constexpr int kCompNoMore = 16;

// File names are Windows-form paths; the wide forms reach names outside 1252.
bool IsZipFile(const AnsiString& fileName);
bool IsArjFile(const AnsiString& fileName);

// One open container of the unit at a time: find-first, find-next while 0, find-close.
int ZipFindFirst(const AnsiString& fileName, tcompdata& entry);
int ZipFindFirst(const WideString& fileName, tcompdata& entry);
int ZipFindNext(tcompdata& entry);
void ZipFindClose();
int ArjFindFirst(const AnsiString& fileName, tcompdata& entry);
int ArjFindFirst(const WideString& fileName, tcompdata& entry);
int ArjFindNext(tcompdata& entry);
void ArjFindClose();

// Walks the local headers of a zip file. Sizes of entries that keep them in a data descriptor
// or in zip64 fields come from the central directory.
class ZipDirReader {
 public:
  int FindFirst(const std::string& hostPath, tcompdata& entry);
  int FindFirst(const TOpenFolder& folder, const TFolderEntry& file, tcompdata& entry);
  int FindNext(tcompdata& entry);
  void Close();
  // The walk ended at an entry whose name is longer than the readers take.
  bool EndedAtLongName() const { return endedAtLongName_; }

 private:
  struct Sizes {
    uint64_t size, packed;
    unsigned madeBy;  // host system of "version made by" (3: Unix)
  };
  int Begin(tcompdata& entry);
  bool LookUpCentral(uint64_t localOffset, Sizes& out);
  bool MadeOnUnix(uint64_t localOffset);
  void LoadCentral();
  plr::HostByteFile file_;
  bool centralLoaded_ = false;
  bool endedAtLongName_ = false;
  std::unordered_map<uint64_t, Sizes> central_;
};

// Walks the headers of an ARJ file. A truncated or broken file ends the walk quietly.
class ArjDirReader {
 public:
  int FindFirst(const std::string& hostPath, tcompdata& entry);
  int FindFirst(const TOpenFolder& folder, const TFolderEntry& file, tcompdata& entry);
  int FindNext(tcompdata& entry);
  void Close();
  bool EndedAtLongName() const { return endedAtLongName_; }

 private:
  int Begin(tcompdata& entry);
  bool SkipExtendedHeaders();
  plr::HostByteFile file_;
  bool endedAtLongName_ = false;
  std::vector<unsigned char> header_;
};

// Builds the blocks of one container: the container's block first, then a block per inner
// folder in the order the folders are met. Each block lists its lines newest first (reverse
// order of the container's directory), as the archive layout has it.
class CompBlockBuilder {
 public:
  // containerPath without drive, e.g. "\FOTOS\BILDER.ZIP".
  explicit CompBlockBuilder(std::string_view containerPath);
  // False (and nothing placed) once the blocks would outgrow kCompBlockBase plus
  // kCompBlockFactor times the bytes of the entries placed, or their cost the budget: the walk
  // should end there.
  bool AddCompEntry(const tcompdata& entry);
  // Moves the blocks to the end of lines; the builder is empty afterwards.
  void AppendTo(plr::ArchiveLines& lines);
  size_t BlockCount() const { return blocks_.size(); }
  // Bytes of the headers and lines built so far.
  size_t Bytes() const { return bytes_; }
  // What the blocks take in memory as archive lines: their bytes and a string per line.
  size_t Cost() const { return bytes_ + lines_ * sizeof(AnsiString); }
  // The most Cost() may reach; unlimited unless set.
  void SetBudget(size_t budget) { budget_ = budget; }
  // The last refused entry would have passed the budget (not the bound of the builder).
  bool BudgetReached() const { return budgetReached_; }

  static constexpr size_t kCompBlockBase = 16u << 20;
  static constexpr size_t kCompBlockFactor = 64;

 private:
  struct Block {
    AnsiString header;
    std::vector<AnsiString> lines;  // in insertion order; written reversed
  };
  size_t BlockFor(size_t parent, std::string_view part);
  std::vector<Block> blocks_;
  // Sub-folder blocks by the parent block's index and the folder's name.
  std::unordered_map<AnsiString, size_t> byParentAndName_;
  size_t bytes_ = 0, input_ = 0;
  size_t lines_ = 3;  // the container's header and its two empty lines
  size_t budget_ = SIZE_MAX;
  bool budgetReached_ = false;
};

// Why a listing ended before the container's last entry.
enum class TCompCut { None, LongName, Depth, Total };

// Appends the blocks of one container (tried as zip, then as ARJ) to the archive lines.
// Returns the number of entries listed; a file that is neither adds nothing.
size_t AddCompressedContents(plr::ArchiveLines& lines, const AnsiString& containerFileName);
size_t AddCompressedContents(plr::ArchiveLines& lines, const WideString& containerFileName);
size_t AddCompressedContents(TStringList& lines, const AnsiString& containerFileName);
// The same for a file of an open folder; header is the container's path without the drive.
size_t AddCompressedContents(plr::ArchiveLines& lines, const TOpenFolder& folder,
                             const TFolderEntry& file, std::string_view header);
// The scan's form: the blocks cost (CompBlockBuilder::Cost) at most budget, which is reduced
// by what they cost; cut tells why the listing ended early.
size_t AddCompressedContents(plr::ArchiveLines& lines, const TOpenFolder& folder,
                             const TFolderEntry& file, std::string_view header, size_t& budget,
                             TCompCut& cut);

// Called between entries at most every 1000 ms, so windows stay alive during long listings.
// Unset until the class library's message loop is wired in.
extern void (*CompProcessMessages)();
