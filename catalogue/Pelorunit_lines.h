#pragma once
// The text of an archive file (".plr"): header line, information line, folder blocks with
// fixed-column entry lines, end marker and description section. Every reader and writer of
// archives builds and takes apart its lines here.
//
//   line 0   "PLR-Datei erstellt mit " title " " homepage
//   line 1   information line "Source:...|ID:...|...|Changed:1" (empty in converted files)
//   blocks   "\FOLDER\"  ""  entry lines  ""
//   marker   "-------- " homepage
//   keys     "\FOLDER\FILE.TXT" followed by text lines led by one blank
//
// Entry line columns (1-based): 1-13 size right-aligned (or "<Verz>" + 8 blanks for a folder,
// columns 1-14), 15-28 date and time, 30- the name. All parsing works on string_view without
// copying, so a reader can walk a loaded file of a million lines in one pass.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

namespace plr {

// The lines of one archive, as a writer builds them.
using ArchiveLines = std::vector<AnsiString>;

// ---- fixed texts ---------------------------------------------------------------------------
inline constexpr std::string_view kHeaderPrefix = "PLR-Datei erstellt mit ";
inline constexpr std::string_view kValidPrefix = "PLR-Datei";   // test of line 0
inline constexpr std::string_view kOldPrefix = "Daten";         // first line of the old layout
inline constexpr std::string_view kEndMarkerPrefix = "-------- ";
inline constexpr std::string_view kFolderTag = "<Verz>";

// Date fields of entry lines (always 14 characters).
inline constexpr std::string_view kDateDosZero = "01.01.80  0:00";      // scanned, DOS value 0
inline constexpr std::string_view kDateNone = "01.01.00  0:00";         // container entry, no date
inline constexpr std::string_view kDateInnerFolder = "01.01.00 00:00";  // made-up container folders

// ---- entry line layout (0-based offsets) ---------------------------------------------------
inline constexpr size_t kSizeWidth = 13;
inline constexpr size_t kDateColumn = 14;
inline constexpr size_t kDateWidth = 14;
inline constexpr size_t kNameColumn = 29;
// Largest size the 13 columns hold; larger values are written as this so the name never moves.
inline constexpr int64_t kMaxEntrySize = 9999999999999LL;

// ---- lines of the file ---------------------------------------------------------------------
AnsiString HeaderLine(const AnsiString& title, const AnsiString& homepage);
AnsiString EndMarkerLine(const AnsiString& homepage);
// Header line of a folder block from a path without drive: "\" in front and at the end are
// added when missing ("" and "\" give "\").
AnsiString BlockHeader(std::string_view pathWithoutDrive);
// The path of a Windows path without its drive ("C:\FOTOS\A.ZIP" gives "\FOTOS\A.ZIP").
std::string_view StripDrive(std::string_view winPath);

// What a line of the listing is. Header lines begin with "\", the end marker with "-".
enum class LineKind { Empty, BlockHeader, EndMarker, FolderEntry, FileEntry };
LineKind ClassifyListingLine(std::string_view line);

inline bool IsBlockHeader(std::string_view line) { return !line.empty() && line[0] == '\\'; }
inline bool IsEndMarker(std::string_view line) { return !line.empty() && line[0] == '-'; }
// Folder entries carry "<Verz>" at column 1 (a name holding the tag is still a file).
inline bool IsFolderEntry(std::string_view line) { return line.starts_with(kFolderTag); }

// ---- entry lines ---------------------------------------------------------------------------
// Replaces control characters (below 0x20) and "|" by "?": names taken from outside can neither
// break a line nor forge a header, an end marker or a column.
AnsiString SafeName(std::string_view name);
void MakeSafeName(AnsiString& name);

// 14-character date of an entry: "dd.mm.yy hh:mm", the year as two digits (2003 gives 03,
// 1999 gives 99, 2105 gives 05).
void FormatEntryDate(int year, int month, int day, int hour, int minute, char out[14]);
AnsiString EntryDateText(int year, int month, int day, int hour, int minute);
AnsiString EntryDateText(TDateTime t);

// Whole entry lines; the name is made safe. `date14` must be 14 characters.
AnsiString FileEntryLine(int64_t size, std::string_view date14, std::string_view name);
AnsiString FolderEntryLine(std::string_view date14, std::string_view name);
// Appending forms for writers that build one large buffer.
void AppendFileEntryLine(AnsiString& out, int64_t size, std::string_view date14,
                         std::string_view name);
void AppendFolderEntryLine(AnsiString& out, std::string_view date14, std::string_view name);

// Parts of an entry line (views into the line).
std::string_view EntryName(std::string_view line);  // from column 30; empty when shorter
std::string_view EntryDate(std::string_view line);  // the 14 characters at column 15
// The value of an entry's date ("24.03.03 09:05"), as StrToDateTimeSafe reads it: the fixed
// form directly, anything else through the general reader; 0 for a date that is none.
TDateTime EntryDateValue(std::string_view date14);
// The number in the first 13 characters, blanks ignored; 0 without a number.
int64_t EntrySize(std::string_view line);

struct EntryFields {
  bool folder = false;
  int64_t size = 0;  // 0 for folders
  std::string_view date;
  std::string_view name;
};
EntryFields ParseEntryLine(std::string_view line);

// ---- description section -------------------------------------------------------------------
// Key line of a described file: its path without drive, upper-cased ("\FOTOS\README.TXT").
AnsiString DescriptionKey(std::string_view pathWithoutDrive);
// Text line of a description: one blank + the text (an empty text gives " ").
AnsiString DescriptionTextLine(std::string_view text);
inline bool IsDescriptionTextLine(std::string_view line) { return !line.empty() && line[0] == ' '; }
// The text of a description text line (the line without its leading blank).
inline std::string_view DescriptionText(std::string_view line) {
  return IsDescriptionTextLine(line) ? line.substr(1) : line;
}

// ---- information line ----------------------------------------------------------------------
// The record a scan fills; ArchivInfoText turns it into line 1.
struct Tarchivinfo {
  AnsiString Create = "-";  // "24.03.2003  9:05:07"
  bool Changed = false;
  bool EmptyDir = false;
  int64_t DriveType = 0;
  int64_t Size = 0;
  int64_t Free = 0;
  AnsiString FilIn;
  AnsiString FilEx;
  AnsiString Source;
  AnsiString Kat;
  AnsiString ID;
  AnsiString Label;
};

// "Source:..|ID:..|Label:..|TYPE:..|Free:..|Size:..|Create:..|Kat:..|FilIn:..|FilEx:..|
// EmptyDir:0|Changed:1". Values lose "|" and control characters (they become "?").
AnsiString ArchivInfoText(const Tarchivinfo& info);

// One "key:value" piece of an information line, in the order of the line.
struct InfoPair {
  std::string_view key;
  std::string_view value;
};
// Splits an information line: while the rest holds ":", the piece up to the next "|" (or the
// whole rest) is cut off; key = text before its first ":", value = text after it. The caller
// decides about case (the information window upper-cases the line first).
std::vector<InfoPair> SplitInfoLine(std::string_view line);

// The values of an information line by key (keys compared case-blind; a later piece of the
// same key wins). Numbers read as text to number (0 without a number).
struct InfoValues {
  AnsiString Source, ID, Label, Create, Kat, FilIn, FilEx;
  int64_t DriveType = 0, Free = 0, Size = 0;
  bool EmptyDir = false, Changed = false;
  bool hasSource = false;  // the line held a "Source" piece
};
InfoValues ParseInfoLine(std::string_view line);

// ---- small text helpers used by readers ----------------------------------------------------
// Leading (optionally signed) decimal number after blanks; 0 without a number.
int64_t LeadingNumber(std::string_view s);
// Splits a loaded file into lines at CR LF, LF or CR, as a string list loads a file. A last
// line without line end counts; a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);
// Told now and then how many bytes of the text a split has passed.
using SplitProgressProc = std::function<void(size_t Done)>;
// The first maxLines lines only.
std::vector<std::string_view> SplitLines(std::string_view text, size_t maxLines,
                                         const SplitProgressProc& progress = {});
// The same lines one at a time, without a list of them.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  size_t start_ = 0;
  size_t nl_ = 0;  // the next LF at or after start_ (the end when there is none)
  bool haveNl_ = false;
  uint64_t searched_ = 0;
};
// Bytes the line readers of this thread have looked at so far: a work bound for the tests.
uint64_t LineBytesSearched();
// Lines of a loaded file as SplitLines gives them, stored as strings (reserved up front).
void SplitLinesInto(std::string_view text, ArchiveLines& lines, const SplitProgressProc& progress = {});

}  // namespace plr
