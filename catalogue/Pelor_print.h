#pragma once
// List printing: the main window's "&Drucken..." turns what it shows into a print job.
//
// The command handler calls it like this (Druck and WasDruckform are the program's print
// window and print-choice dialog):
//
//   void TMainform::DruckbtnClick() {
//     if (BuildListPrintJob(*this, *Druck, *WasDruckform)) Druck->ShowModal();
//   }
//
// BuildListPrintJob asks to save a changed archive first, resets the job and writes header
// texts and job lines: the collection overview when no archive is open, else what the
// print-choice dialog asks for. False means: show no print window (declined to save, empty
// category tree, dialog cancelled).
//
// The functions below it write one kind of job each from plain data, into a job the caller
// has reset. They live in Pelor_print_jobs.cpp.
#include <functional>
#include <vector>

#include "catalogue/Pelor_model_row.h"
#include "platform/text/AnsiText.h"

class TDruck;
class TWasDruckform;
class TMainform;
class Tmylistview;

enum class TListPrintChoice { Tree, Folder, Memo };

// A row of a tree in tree order (collapsed rows included): its level and caption; Record is
// the row's Tname (nullptr when it has none).
struct TPrintTreeRow {
  int Level = 0;
  AnsiString Caption;
  const Tname* Record = nullptr;
};

// A row of the current folder's list: its record and the texts of its size and time cells.
struct TFolderPrintRow {
  Tname Record;
  AnsiString SizeText, TimeText;
};

bool BuildListPrintJob(TMainform& Main, TDruck& Job, TWasDruckform& Choice);

// Shows the print-choice dialog, the folder tree preselected and the memo choice enabled as
// given. False unless confirmed with OK.
bool AskListPrintChoice(TWasDruckform& Choice, bool MemoAllowed, TListPrintChoice& Result);

// Header line 1: the display name and the fixed text of the job.
AnsiString ListPrintHeader(TListPrintChoice Choice);
AnsiString OverviewPrintHeader();

// "NAME|1.234|dd.MM.yyyy hh:nn" (only the date at midnight).
AnsiString ArchivePrintLine(const Tname& Row);

// The overview grouped by category from the collection tree (categories at level 0, their
// archives at level 1). False, and nothing written, when the tree has no rows.
bool PrintOverviewByCategory(TDruck& Job, const std::vector<TPrintTreeRow>& TreeRows);
// The flat overview from the list rows in list order.
void PrintOverviewList(TDruck& Job, const std::vector<Tname>& Rows);
// The archive's folders from its tree (row 0 is the archive's root), one line per folder with
// its path from the root: \A, \A\B, \C.
void PrintFolderTree(TDruck& Job, const AnsiString& ArchivePath, const std::vector<TPrintTreeRow>& TreeRows);
// Lines of PrintTreeLevel: each descendant of TreeRows[0], its path after Prefix.
void PrintTreeLevel(TDruck& Job, const AnsiString& Prefix, const std::vector<TPrintTreeRow>& TreeRows);
// Told every few thousand rows how many of all are done; false stops the work there.
using TPrintRowsProgress = std::function<bool(size_t done, size_t total)>;
// Rows of a folder from this many on are written under the wait window, with "&Abbruch".
constexpr size_t kFolderPrintWaitRows = 5000;
// The current folder's list. ColumnCaptions: the printable columns' captions, each followed
// by "|". False when progress stopped it (the job is then incomplete).
bool PrintCurrentFolder(TDruck& Job, const AnsiString& ArchivePath, const AnsiString& Folder,
                        const AnsiString& ColumnCaptions, const std::vector<TFolderPrintRow>& Rows,
                        const AnsiString& StatusText, const TPrintRowsProgress& progress = nullptr);
// The description memo of the selected file.
void PrintMemo(TDruck& Job, const AnsiString& ArchivePath, const AnsiString& Folder,
               const AnsiString& FileCaption, const AnsiString& MemoText);

// The rows of a view as the functions above read them.
std::vector<TPrintTreeRow> PrintTreeRowsOf(const Tmylistview& Tree);
std::vector<Tname> PrintListRecordsOf(const Tmylistview& List);
// Stopped by progress, the rows so far.
std::vector<TFolderPrintRow> FolderPrintRowsOf(const Tmylistview& List, const TPrintRowsProgress& progress = nullptr);
