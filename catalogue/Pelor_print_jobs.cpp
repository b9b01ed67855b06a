// The list jobs of the main window's print command (catalogue/Pelor_print.h).
#include <algorithm>
#include <memory>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelor_print.h"
#include "controls/WartenForm_.h"
#include "controls/tools_radiobutton.h"
#include "listview/tool_view_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/DateTime.h"
#include "printing/Druckerform_.h"
#include "printing/WasDruck_.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_translate.h"

namespace {

// Table specs handed unchanged to AddTableSpec, each just before its table's caption line.
const char* const kOverviewTable = "0,50,-20,-25";
const char* const kTreeTable = "0,100";
const char* const kFolderTable = "0,37,30,-13,20";

// A text through the translation (German in, German out while no language is loaded).
AnsiString Tr(const char* utf8) { return TranslateTextA(A(utf8)); }

void Header(TDruck& Job, const AnsiString& Line1) { Job.SetHeaderTexts(Line1, "", "", "???"); }

// A folder of the archive as the folder tree's print shows it: "\" for the carrier's root,
// "\FOTOS\" below it; the "?:" that stands for the carrier's drive is not printed.
AnsiString ShownFolder(const AnsiString& Folder) {
  // "?:\FOTOS\" gives "\FOTOS\" and a bare "?:" gives "\". Any other folder, including one on a
  // real drive letter, is returned as it is.
  if (Folder.size() >= 2 && Folder[0] == '?' && Folder[1] == ':') return Folder.size() > 2 ? Folder.substr(2) : "\\";
  return Folder;
}

}  // namespace

AnsiString OverviewPrintHeader() { return ProgrammInfo.Title + A(".      Archivübersicht"); }

AnsiString ListPrintHeader(TListPrintChoice Choice) {
  // The memo choice gets the description title; Tree and Folder share the directory title.
  return ProgrammInfo.Title + (Choice == TListPrintChoice::Memo ? "      Beschreibung" : "      Verzeichnis");
}

// An archive row's name is its title: printed with the characters of its file name.
AnsiString ArchivePrintLine(const Tname& Row) {
  // RowSize prints the absolute value, so an enterable row stored with Size -1234 shows 1.234; the
  // date text is cut to its first 16 characters.
  return JobDataW(ArchiveTitleWide(Row.Name)) + "|" + FormatInt(false, RowSize(Row)) + "|" + DateTimeToStr(Row.Date).substr(0, 16);
}

// ---------------------------------------------------------------- overview

bool PrintOverviewByCategory(TDruck& Job, const std::vector<TPrintTreeRow>& TreeRows) {
  // An empty tree returns before anything, the header included, is written.
  if (TreeRows.empty()) return false;
  Header(Job, OverviewPrintHeader());
  // groupOpen means a heading is written for the current category, anyGroup means one was ever
  // written, and count holds the archives of the open group.
  bool groupOpen = false, anyGroup = false;
  int count = 0;
  AnsiString category;
  auto trailer = [&] {
    Job.AddEmptyLine();
    Job.AddLine(Tr("Archive") + ": " + FormatInt(false, count));
  };
  for (const TPrintTreeRow& r : TreeRows) {
    // A level-0 row only remembers its category. Its heading is written when its first archive row
    // arrives, so a category without archives prints nothing.
    if (r.Level == 0) {
      groupOpen = false;
      category = r.Caption;
      continue;
    }
    // Rows deeper than level 1 are skipped.
    if (r.Level != 1) continue;
    if (!groupOpen) {
      // Every group but the first starts by closing the previous one: its count, a blank line and
      // a block start.
      if (anyGroup) {
        trailer();
        Job.AddEmptyLine();
        Job.AddBlockStart();
      }
      Job.AddHeading("Kategorie: " + JobData(category));
      Job.AddTableSpec(kOverviewTable);
      Job.AddLine(A("Dateiname|Grösse [Byte]|Letzte Änderung"));
      groupOpen = true;
      anyGroup = true;
      count = 0;
    }
    // A row without a record prints its caption with the size and date of a default Tname, both 0.
    Tname fallback;
    fallback.Name = r.Caption;  // escaped by ArchivePrintLine
    Job.AddLine(ArchivePrintLine(r.Record ? *r.Record : fallback));
    ++count;
  }
  // The last printed group gets its count even when empty categories follow it.
  if (anyGroup && count > 0) trailer();
  // True even when no category had an archive; the job then holds only the header.
  return true;
}

// Writes rows in the given order. The trailer counts all rows, including those built from a
// caption alone.
void PrintOverviewList(TDruck& Job, const std::vector<Tname>& Rows) {
  Header(Job, OverviewPrintHeader());
  Job.AddTableSpec(kOverviewTable);
  Job.AddLine(Tr("Dateiname") + "|" + Tr("Grösse") + " [Byte]|" + Tr("Letzte Änderung"));
  for (const Tname& r : Rows) Job.AddLine(ArchivePrintLine(r));
  Job.AddEmptyLine();
  Job.AddLine(Tr("Archive") + ": " + std::to_string(Rows.size()));
}

// ---------------------------------------------------------------- archive

void PrintTreeLevel(TDruck& Job, const AnsiString& Prefix, const std::vector<TPrintTreeRow>& TreeRows) {
  // Walks the rows after TreeRows[0] until one at or above the root's level. Each row is printed
  // as its escaped caption after its parent's path, which prefixes keeps per depth.
  if (TreeRows.empty()) return;
  const int root = TreeRows[0].Level;
  // prefixes[d]: the path before a caption at depth d + 1 below the root.
  std::vector<AnsiString> prefixes{Prefix};
  for (size_t i = 1; i < TreeRows.size(); ++i) {
    const TPrintTreeRow& r = TreeRows[i];
    if (r.Level <= root) break;  // the root's subtree ends
    const size_t depth = size_t(r.Level - root - 1);
    // A row more than one level below its predecessor has no parent path and is dropped; its own
    // descendants are dropped with it, since they lie deeper still.
    if (depth >= prefixes.size()) continue;  // a level skipped: not a tree row
    // With root level 0, rows A(1), B(2), C(1) and Prefix "\": A prints "\A" and pushes "\A\". B
    // prints "\A\B". C cuts prefixes back to one entry and prints "\C".
    prefixes.resize(depth + 1);
    const AnsiString caption = JobData(r.Caption);
    Job.AddLine(prefixes[depth] + caption);
    // After the resize, this push makes prefixes[depth + 1] the path for this row's children.
    prefixes.push_back(prefixes[depth] + caption + "\\");
  }
}

void PrintFolderTree(TDruck& Job, const AnsiString& ArchivePath, const std::vector<TPrintTreeRow>& TreeRows) {
  Header(Job, ListPrintHeader(TListPrintChoice::Tree));
  Job.AddHeading(Tr("PLR-Datei") + ": " + JobDataW(ArchiveTitleWide(ArchivePath)));
  Job.AddEmptyLine();
  Job.AddTableSpec(kTreeTable);
  Job.AddLine("Verzeichnis");
  // The root row itself is not printed, only its descendants below a leading "\".
  PrintTreeLevel(Job, "\\", TreeRows);
  Job.AddEmptyLine();
}

namespace {
// Progress is reported at rows 0, 4096, 8192 and so on, so any non-empty list reports at least
// once.
constexpr size_t kProgressRows = 4096;
}  // namespace

bool PrintCurrentFolder(TDruck& Job, const AnsiString& ArchivePath, const AnsiString& Folder,
                        const AnsiString& ColumnCaptions, const std::vector<TFolderPrintRow>& Rows,
                        const AnsiString& StatusText, const TPrintRowsProgress& progress) {
  Header(Job, ListPrintHeader(TListPrintChoice::Folder));
  Job.AddHeading("PLR-Datei: " + JobDataW(ArchiveTitleWide(ArchivePath)));
  Job.AddLine("Verzeichnis: " + JobData(ShownFolder(Folder)));
  Job.AddFontSize(10);
  Job.AddTableSpec(kFolderTable);
  Job.AddLine(ColumnCaptions);
  for (size_t k = 0; k < Rows.size(); ++k) {
    // Checked before row k is written; false returns at once, leaving a partly written job without
    // the blank line and status text.
    if (progress && k % kProgressRows == 0 && !progress(k, Rows.size())) return false;
    const TFolderPrintRow& r = Rows[k];
    // The second cell is the record's description summary, empty when the row has none.
    Job.AddLine(JobData(r.Record.Name) + "|" + JobData(r.Record.Text()) + "|" + JobData(r.SizeText) + "|" +
                JobData(r.TimeText));
  }
  Job.AddEmptyLine();
  // The status text closes the job after a blank line.
  Job.AddLine(JobData(StatusText));
  return true;
}

void PrintMemo(TDruck& Job, const AnsiString& ArchivePath, const AnsiString& Folder,
               const AnsiString& FileCaption, const AnsiString& MemoText) {
  Header(Job, ListPrintHeader(TListPrintChoice::Memo));
  Job.AddHeading(Tr("Beschreibung"));
  Job.AddLine(Tr("PLR-Datei") + ": " + JobDataW(ArchiveTitleWide(ArchivePath)));
  Job.AddLine(Tr("Verzeichnis") + ": " + JobData(ShownFolder(Folder)));
  Job.AddHeading(Tr("Dateiname") + ": " + JobData(FileCaption));
  Job.AddEmptyLine();
  Job.AddText(JobData(MemoText), true);
}

// ---------------------------------------------------------------- the views

std::vector<TPrintTreeRow> PrintTreeRowsOf(const Tmylistview& Tree) {
  // Record points at the view row's Data as it is, so the result is good only while the view keeps
  // those records.
  std::vector<TPrintTreeRow> rows;
  rows.reserve(Tree.RowList().size());
  for (const tmylistitem* r : Tree.RowList())
    rows.push_back(TPrintTreeRow{r->GetLevel(), WideToAnsi(r->GetCaption()), static_cast<const Tname*>(r->Data)});
  return rows;
}

// Copies each row's record; a row without Data gets a Tname holding only its caption as Name.
std::vector<Tname> PrintListRecordsOf(const Tmylistview& List) {
  std::vector<Tname> rows;
  rows.reserve(List.RowList().size());
  for (const tmylistitem* r : List.RowList()) {
    if (const auto* n = static_cast<const Tname*>(r->Data)) {
      rows.push_back(*n);
    } else {
      Tname t;
      t.Name = WideToAnsi(r->GetCaption());
      rows.push_back(t);
    }
  }
  return rows;
}

std::vector<TFolderPrintRow> FolderPrintRowsOf(const Tmylistview& List, const TPrintRowsProgress& progress) {
  std::vector<TFolderPrintRow> rows;
  const size_t total = List.RowList().size();
  rows.reserve(total);
  for (const tmylistitem* r : List.RowList()) {
    // Checked whenever the count of rows collected is a multiple of kProgressRows; stopping
    // returns the rows collected so far.
    if (progress && rows.size() % kProgressRows == 0 && !progress(rows.size(), total)) break;
    TFolderPrintRow p;
    if (const auto* n = static_cast<const Tname*>(r->Data)) p.Record = *n;
    else p.Record.Name = WideToAnsi(r->GetCaption());
    const tmyListZellen* cells = r->Cells();
    // A missing size or date cell leaves that text empty.
    if (const tmyListZelle* c = cells->Items(kColSize)) p.SizeText = WideToAnsi(c->Text());
    if (const tmyListZelle* c = cells->Items(kColDate)) p.TimeText = WideToAnsi(c->Text());
    rows.push_back(std::move(p));
  }
  return rows;
}

// ---------------------------------------------------------------- the command

bool AskListPrintChoice(TWasDruckform& Choice, bool MemoAllowed, TListPrintChoice& Result) {
  // The folder tree is checked on every call, so an earlier run's choice does not carry over.
  Choice.radio3->SetEnabled(MemoAllowed);
  Choice.radio1->SetChecked(true);
  // Any result other than mrOk counts as cancelled and leaves Result unchanged.
  if (Choice.ShowModal() != mrOk) return false;
  // A checked but disabled memo button is ignored, and the choice falls through to folder or tree.
  if (Choice.radio3->Checked() && MemoAllowed) Result = TListPrintChoice::Memo;
  else if (Choice.radio2->Checked()) Result = TListPrintChoice::Folder;
  else Result = TListPrintChoice::Tree;
  return true;
}

bool BuildListPrintJob(TMainform& Main, TDruck& Job, TWasDruckform& Choice) {
  // Outside the archive view, or with no archive open, the collection overview is printed.
  const bool archiveOpen = Main.ViewMode() == kViewArchive && Main.Model().IsOpen();
  // Saving is asked before the reset, so declining leaves the previous job as it was.
  if (archiveOpen && !Main.QuerySaveArchive()) return false;
  Job.ResetJob();
  if (!archiveOpen) {
    // Only the category overview can return false, on an empty tree; the flat list always gives a
    // job.
    if (Main.UseCategories()) return PrintOverviewByCategory(Job, PrintTreeRowsOf(*Main.tree));
    PrintOverviewList(Job, PrintListRecordsOf(*Main.list));
    return true;
  }
  tmylistitem* selected = Main.list->GetSelected();
  // The memo is offered only when a list row is selected and the memo has at least one line.
  const bool memoAllowed = selected && Main.Memo1->Lines()->Count() > 0;
  TListPrintChoice what = TListPrintChoice::Tree;
  if (!AskListPrintChoice(Choice, memoAllowed, what)) return false;
  const AnsiString path = Main.Model().KeptPath();
  const AnsiString folder = Main.CurrentFolder();
  switch (what) {
    case TListPrintChoice::Tree:
      PrintFolderTree(Job, path, PrintTreeRowsOf(*Main.tree));
      break;
    case TListPrintChoice::Folder: {
      // A large folder's lines are written under the wait window; "&Abbruch" ends the command.
      std::unique_ptr<TWartenForm> ownWait;
      TWartenForm* wait = nullptr;
      // The wait window depends on the row count of the view, checked before any row is read.
      if (Main.list->RowList().size() >= kFolderPrintWaitRows) {
        wait = WaitWindow(ownWait);
        wait->StartPercent(TranslateText(u"Druckauftrag wird erstellt..."), true);
      }
      // Maps done/total onto a 50-point range starting at from: gathering covers 0 to 50 and
      // writing covers 50 to 100. With 10000 rows and 4096 written, 50 + 50*4096/10000 gives 70.
      // Without a wait window, the callback always continues; max(1, total) keeps an empty list
      // from dividing by zero.
      auto step = [wait](int from) {
        return [wait, from](size_t done, size_t total) {
          if (!wait) return true;
          wait->SetPercent(from + int(50 * done / std::max<size_t>(1, total)));
          return wait->Running();
        };
      };
      const std::vector<TFolderPrintRow> rows = FolderPrintRowsOf(*Main.list, step(0));
      // A cancel during gathering skips PrintCurrentFolder altogether.
      const bool whole = (!wait || wait->Running()) &&
                         PrintCurrentFolder(Job, path, folder, WideToAnsi(Main.list->GetColumnCaptions("", false)),
                                            rows, Main.statuscpt->Caption(), step(50));
      if (wait) wait->Stop();
      if (!whole) {
        // The incomplete job is reset so no partial list stays behind, and false keeps the print
        // window closed.
        Job.ResetJob();
        return false;
      }
      break;
    }
    case TListPrintChoice::Memo:
      // selected is set here, because the memo choice needs memoAllowed.
      PrintMemo(Job, path, folder, WideToAnsi(selected->GetCaption()), Main.Memo1->Lines()->Text());
      break;
  }
  return true;
}
