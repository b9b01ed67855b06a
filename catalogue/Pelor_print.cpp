// The main window's print command, and the job interface over the print window.
#include <string>
#include <vector>

#include "catalogue/Archivinfo_.h"
#include "catalogue/Pelor_.h"
#include "catalogue/Pelor_print.h"
#include "catalogue/SuchText_search.h"
#include "printing/Druckerform_.h"
#include "printing/WasDruck_.h"

namespace {

// Forwards each job call to the print window Druck; PrintWindowJob hands this object out only
// while Druck is set.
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

// Hands the lines of a built print window job to another job interface.
void ReplayJob(const TDruck& From, TSuchPrintJob& To) {
  // Each line of From's job is matched by its leading marker, and the text after the marker goes
  // to the matching call on To. Any other non-empty line goes to AddLine unchanged.
  const std::vector<AnsiString>& lines = From.Job.Lines;
  // Gives the text after head when the line starts with it, else nullptr; a line that is exactly
  // head yields an empty text, not nullptr.
  auto rest = [](const AnsiString& line, const char* head) -> const char* {
    const size_t n = std::char_traits<char>::length(head);
    return line.compare(0, n, head) == 0 ? line.c_str() + n : nullptr;
  };
  To.ResetJob();
  for (size_t i = 0; i < lines.size(); ++i) {
    const AnsiString& line = lines[i];
    if (const char* l1 = rest(line, "\xB0KS1_0_")) {
      AnsiString l2, l3;
      // Moves i past a consumed line so the outer loop does not replay it as a plain line.
      auto next = [&](const char* head, AnsiString& text) {
        const char* t = i + 1 < lines.size() ? rest(lines[i + 1], head) : nullptr;
        if (!t) return;
        text = t;
        ++i;
      };
      next("\xB0KS1_1_", l2);
      next("\xB0KS1_2_", l3);
      const AnsiString& footer = From.Job.Kopf1.Footer;
      To.SetHeaderTexts(l1, l2, l3, footer == "\xB0" ? AnsiString("???") : footer);
    } else if (const char* h = rest(line, "\xB0\xDC")) {
      To.AddHeading(h);
    } else if (const char* t = rest(line, "\xB0T")) {
      To.AddTableSpec(t);
    } else if (line == "\xB0XB") {
      To.AddBlockStart();
    } else if (line.empty()) {
      To.AddEmptyLine();
    } else {
      To.AddLine(line);
    }
  }
}

}  // namespace

// Returns nullptr while no print window exists; the static object holds no state of its own, so
// one instance serves every call.
TSuchPrintJob* PrintWindowJob() {
  static TPrintWindowJob job;
  return Druck ? &job : nullptr;
}

// Resets the job, writes the header texts and then the items in their order, and shows the job
// modally last.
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
  // The print window and the print-choice dialog, made on first use when the main block made none.
  if (!Druck) (new TDruck(Application()))->AfterConstruction();
  if (!WasDruckform) (new TWasDruckform(Application()))->AfterConstruction();
  // A false result (save declined, empty category tree, dialog cancelled) ends the command before
  // any window is shown.
  if (!BuildListPrintJob(*this, *Druck, *WasDruckform)) return;
  // When PrintJob is set, the lines built in the print window are replayed into the job it returns
  // and shown there, and the print window itself stays hidden. If it returns nullptr, nothing is
  // shown.
  if (PrintJob) {
    if (TSuchPrintJob* job = PrintJob()) {
      ReplayJob(*Druck, *job);
      job->ShowModal();
    }
    return;
  }
  Druck->ShowModal();
}
