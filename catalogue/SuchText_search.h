#pragma once
// The search window's work without the window: the walk over every archive file of the archive
// folder for a text or a file-name mask, the hit records, the hit limit, the status texts, the
// cells of the hit rows and the print job of the hits.
//
// TSuchForm calls, from its handlers:
//   SuchtextChange   -> TSuchSearch::CanStart
//   suchbtnClick     -> TSuchSearch::Search (the wait window and the rows through TSuchUi)
//   FillResultRows   -> TSuchSearch::HitCells for each row
//   DruckbtnClick    -> PrintSearchHits on the print window's job interface
//   FormCreate/Close -> TSuchSettings::Load/Save
//
// Archives are read whole, once each, into one reused buffer; a file is walked in one pass.
// Hits of a file are found again through a hash map (folder and name), and the listing entry
// of a description-only hit through an index built at most once per file, so the walk stays
// linear in the number of lines.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/Pelor_model_row.h"
#include "catalogue/Pelorunit_lines.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

class TIniFile2;

// The last search term (upper case), kept between searches and in the ini file.
extern AnsiString LastSearchTerm;

// Ini section "Suchen": "Text" (the last term), "Beschreib" and "Zeit" (the check boxes).
struct TSuchSettings {
  bool Beschreib = true;  // DescChk
  bool Zeit = true;       // Zeitchk
  void Load(TIniFile2& Ini);        // also sets LastSearchTerm
  void Save(TIniFile2& Ini) const;  // also writes LastSearchTerm
};

// The hit limit: the counter starts at -1 and the walk goes on while it is below this value,
// so a search stops with kSearchHitLimit + 1 hits.
inline constexpr int kSearchHitLimit = 1000;

// The windows around the search. Unset seams do nothing; an unset WaitRunning counts as running.
struct TSuchUi {
  // Wait window in percent mode with its "&Abbruch" button.
  std::function<void(const AnsiString& text)> WaitStart;
  // Sets the position (0..1); the wait window processes pending messages here, which is where
  // its "&Abbruch" is seen.
  std::function<void(float position)> WaitPosition;
  std::function<bool()> WaitRunning;  // false once "&Abbruch" was pressed
  std::function<void(const AnsiString& text)> WaitText;
  std::function<void()> WaitStop;
  std::function<void(const AnsiString& text)> Status;    // status bar Statuscpt
  std::function<void(const AnsiString& text)> ShowInfo;  // information box (the box translates)
  // Runs between the wait text "Sortieren" and the stop of the wait window: the window's
  // FillResultRows (row images, cells, name column width).
  std::function<void()> FillRows;
};

struct TSuchResult {
  int Counter = -1;        // index of the newest hit; hits = Counter + 1
  bool LimitReached = false;
  bool Cancelled = false;  // "&Abbruch" on the wait window
  int FilesSearched = 0;   // archive files walked
  int FilesSkipped = 0;    // not archives, too short or unreadable
  AnsiString StatusText;   // the final status bar text (empty after a whole search without hits)
};

class TSuchSearch {
 public:
  TSuchUi Ui;

  // The Start button is enabled from the second character of the term on.
  static bool CanStart(const WideString& Suchtext) { return Suchtext.size() >= 2; }
  // Mask mode: the term holds "*" or "?".
  static bool IsMaskTerm(std::string_view Term);

  // The search of suchbtnClick. ArchiveDir is the archive folder with trailing "\"; Term the
  // field's text (upper-cased here and kept as LastSearchTerm); ProgressTotal the number of
  // archives of the last overview (0: no progress). The hits of an earlier search are cleared.
  TSuchResult Search(const AnsiString& ArchiveDir, const AnsiString& Term, int ProgressTotal);

  // The hits in the order found (the rows of the list before any sorting).
  const std::vector<Tname>& Hits() const { return hits_; }
  int Counter() const { return static_cast<int>(hits_.size()) - 1; }
  bool CanPrint() const { return !hits_.empty(); }  // druckbtn

  // The cells of a hit row: archive "|" folder "|" name "|" description "|" date "|". A date
  // below 1000 (before 26.09.1902) is shown as 04.08.2001 22:12:00.
  static std::vector<AnsiString> HitCells(const Tname& Hit);
  static TDateTime ShownDate(TDateTime Date);

  // Walks one archive's lines (already loaded and converted) as the search does; public for the
  // window-free tests of single files. Returns false when the lines are not an archive the
  // search takes (line 0 not "PLR-Datei", no folder header with two lines after it).
  bool SearchLines(const std::vector<std::string_view>& Lines, const AnsiString& ArchiveName,
                   const AnsiString& UpperTerm);
  void ClearHits() { hits_.clear(); }

 private:
  struct Walk;
  bool SearchFile(const AnsiString& FileName, const AnsiString& ArchiveName, const AnsiString& UpperTerm);

  std::vector<Tname> hits_;
  std::string bytes_;                    // the line buffer: one archive's bytes
  plr::ArchiveLines converted_;          // lines of a converted older-layout file
  std::vector<std::string_view> lines_;  // views into bytes_ or converted_
  std::string_view buffer_;              // bytes_ while lines_ are views into it
  // Offsets of the term's matches and of the lines beginning with "\\", found while reading.
  std::vector<size_t> matches_, headers_;
  // The term's finder, made from the first archive of a search and kept for the others.
  struct TermFinder;
  std::shared_ptr<const TermFinder> termFinder_;
};

// The print window's job interface as the search uses it.
class TSuchPrintJob {
 public:
  virtual ~TSuchPrintJob() = default;
  virtual void ResetJob() = 0;
  virtual void SetHeaderTexts(const AnsiString& Line1, const AnsiString& Line2,
                              const AnsiString& Line3, const AnsiString& Footer) = 0;
  virtual void AddHeading(const AnsiString& Text) = 0;
  virtual void AddLine(const AnsiString& Text) = 0;
  virtual void AddEmptyLine() = 0;
  virtual void AddBlockStart() = 0;
  virtual void AddTableSpec(const AnsiString& Spec) = 0;
  virtual void ShowModal() = 0;
};

// One row of the list as printed: the archive's title (as the collection keeps it), the folder
// and the name.
struct TSuchPrintRow {
  AnsiString Archive, Folder, Name;
};

// DruckbtnClick: one block per run of rows of the same archive, folder and name per line, the
// status text at the end. Nothing happens for an empty list (false). Title is the program's
// display name, TimeText the current time as text.
bool PrintSearchHits(TSuchPrintJob& Job, const std::vector<TSuchPrintRow>& Rows,
                     const AnsiString& Term, const AnsiString& StatusText,
                     const AnsiString& Title, const AnsiString& TimeText);
