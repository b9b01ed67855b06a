// The main window's print command: the overview of the collection as a print job, and the
// job interface over the print window.
#include "catalogue/Archivinfo_.h"
#include "catalogue/Pelor_.h"
#include "catalogue/SuchText_search.h"
#include "listview/tool_view_.h"
#include "platform/text/DateTime.h"
#include "printing/Druckerform_.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_translate.h"

namespace {

class TPrintWindowJob : public TSuchPrintJob {
 public:
  void ResetJob() override { Druck->ResetJob(); }
  void SetHeaderTexts(const AnsiString& l1, const AnsiString& l2, const AnsiString& l3,
                      const AnsiString& footer) override {
    Druck->SetHeaderTexts(l1, l2, l3, footer);
  }
  void AddHeading(const AnsiString& t) override { Druck->AddHeading(t); }
  void AddLine(const AnsiString& t) override { Druck->AddLine(t); }
  void AddEmptyLine() override { Druck->AddEmptyLine(); }
  void AddBlockStart() override { Druck->AddBlockStart(); }
  void AddTableSpec(const AnsiString& s) override { Druck->AddTableSpec(s); }
  void ShowModal() override { Druck->ShowModal(); }
};

AnsiString Tr(const char* text) { return WideToAnsi(TranslateText(W(text))); }

// Name, size with thousands separators and the date with hours and minutes (the date alone
// at midnight).
AnsiString ArchiveRowLine(const Tname& n) {
  return n.Name + "|" + FormatInt(false, RowSize(n)) + "|" + DateTimeToStr(n.Date).substr(0, 16);
}

AnsiString CountLine(int count) { return Tr("Archive") + ": " + FormatInt(false, count); }

const Tname* RecordOf(tmylistitem* r) { return r ? static_cast<const Tname*>(r->Data) : nullptr; }

}  // namespace

TSuchPrintJob* PrintWindowJob() {
  static TPrintWindowJob job;
  return Druck ? &job : nullptr;
}

void PrintInfoJob(TSuchPrintJob& Job, const TInfoPrintJob& Info) {
  Job.ResetJob();
  Job.SetHeaderTexts(Info.Header1, Info.Header2, Info.Header3, Info.Footer);
  for (const TInfoPrintItem& item : Info.Items) {
    switch (item.Type) {
      case TInfoPrintItem::Heading: Job.AddHeading(item.Text); break;
      case TInfoPrintItem::TableSpec: Job.AddTableSpec(item.Text); break;
      case TInfoPrintItem::Line: Job.AddLine(item.Text); break;
      case TInfoPrintItem::EmptyLine: Job.AddEmptyLine(); break;
    }
  }
  Job.ShowModal();
}

void TMainform::DruckbtnClick() {
  if (viewMode_ == kViewArchive && !QuerySaveArchive()) return;
  if (viewMode_ == kViewArchive) {
    // The archive's jobs need the print-choice dialog.
    NotYetAvailable(A("Drucken"));
    return;
  }
  TSuchPrintJob* job = PrintJob ? PrintJob() : PrintWindowJob();
  if (!job) {
    NotYetAvailable(A("Drucken"));
    return;
  }
  const char* const kSpec = "0,50,-20,-25";
  if (main_.Kategorie) {
    if (tree->RowList().empty()) return;
    job->ResetJob();
    job->SetHeaderTexts(ProgrammInfo.Title + A(".      Archivübersicht"), "", "", "???");
    bool open = false, printed = false;
    int count = 0;
    for (tmylistitem* r : tree->RowList()) {
      const int level = r->GetLevel();
      if (level == 0) {
        open = false;
        continue;
      }
      const Tname* n = RecordOf(r);
      if (level != 1 || !n) continue;
      if (!open) {
        if (printed) {
          job->AddEmptyLine();
          job->AddLine(CountLine(count));
          job->AddEmptyLine();
          job->AddBlockStart();
        }
        const AnsiString category = r->Parent() ? WideToAnsi(r->Parent()->GetCaption()) : AnsiString();
        job->AddHeading("Kategorie: " + category);
        job->AddTableSpec(kSpec);
        job->AddLine(A("Dateiname|Grösse [Byte]|Letzte Änderung"));
        open = printed = true;
        count = 0;
      }
      job->AddLine(ArchiveRowLine(*n));
      ++count;
    }
    if (printed && count > 0) {
      job->AddEmptyLine();
      job->AddLine(CountLine(count));
    }
  } else {
    job->ResetJob();
    job->SetHeaderTexts(ProgrammInfo.Title + A(".      Archivübersicht"), "", "", "???");
    job->AddTableSpec(kSpec);
    job->AddLine(Tr("Dateiname") + "|" + Tr("Grösse") + " [Byte]|" + Tr("Letzte Änderung"));
    int rows = 0;
    for (tmylistitem* r : list->RowList()) {
      if (const Tname* n = RecordOf(r)) job->AddLine(ArchiveRowLine(*n));
      ++rows;
    }
    job->AddEmptyLine();
    job->AddLine(CountLine(rows));
  }
  job->ShowModal();
}
