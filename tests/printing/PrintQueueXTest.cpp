// Printing from the print window to real queues of a private CUPS scheduler through the host's
// own printer-setup and print dialogs under a real X server: a raw queue and a queue with a
// printer driver file whose default paper (Letter) is not the job's. Each job's options are
// read back from the spool and its output's pages and sheet size from the file the queue
// printed into. Skipped where Xvfb, cupsd, the driver file or poppler are missing, or not root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "platform/gui/Printers.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "services/Utili2_start.h"
#include "tests/printing/ThreePageJob.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::Shell;

const char* const kDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

bool HostDialogOpen() {
  for (const testhooks::THostWindow& w : testhooks::HostWindows())
    if (w.Modal && !w.Form && w.Visible) return true;
  return false;
}

// What a user does in a host dialog, one step at a time from the program's event loop while
// the dialog runs; each step waits until its control is there. A step that never can be done
// ends the dialogs with Escape and names itself in Failed.
class DialogScript {
 public:
  using Step = std::function<bool()>;  // true when done
  static Step Click(const std::string& name) {
    return [name] {
      const testhooks::THostControl c = testhooks::HostDialogControl(name);
      return c.Visible && c.Enabled && testhooks::HostDialogClick(name);
    };
  }
  static Step Key(uint32_t key, unsigned mods = testhooks::hmNone) {
    return [key, mods] {
      testhooks::HostKeyEvent(nullptr, key, mods, {});
      return true;
    };
  }
  static Step Type(const std::string& text) {
    return [text] {
      for (char c : text) testhooks::HostKeyEvent(nullptr, uint32_t(uint8_t(c)), 0, WideString(1, char16_t(c)));
      return true;
    };
  }
  // An entry of a list: the list opened with a click, the entry found by typing its start.
  static std::vector<Step> Choose(const std::string& list, const std::string& start) {
    return {Click(list), Type(start), Key(testhooks::hkReturn)};
  }

  void Run(std::vector<std::pair<std::string, Step>> steps) {
    state_ = std::make_shared<State>();
    state_->steps = std::move(steps);
    Arm(state_);
  }
  ~DialogScript() {
    if (state_) state_->over = true;
  }
  bool Finished() const { return state_->next >= state_->steps.size(); }
  const std::string& Failed() const { return state_->failed; }

 private:
  // Shared with the ticks still waiting in the event loop, which end once the script is over.
  struct State {
    std::vector<std::pair<std::string, Step>> steps;
    size_t next = 0;
    std::string failed;
    bool over = false;
    std::chrono::steady_clock::time_point deadline;
  };
  static void Arm(const std::shared_ptr<State>& s) {
    s->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::XServer::kGuardMs);
    Again(s, 50);
  }
  static void Again(const std::shared_ptr<State>& s, unsigned ms) {
    testhooks::RunOnHostLoop(ms, [s] { Tick(s); });
  }
  static void Tick(const std::shared_ptr<State>& s) {
    if (s->over) return;
    if (!s->failed.empty()) {
      if (HostDialogOpen()) {
        testhooks::HostKeyEvent(nullptr, testhooks::hkEscape, 0, {});
        Again(s, 100);
      }
      return;
    }
    if (s->next >= s->steps.size()) return;
    if (s->steps[s->next].second()) {
      if (++s->next < s->steps.size()) Arm(s);
      return;
    }
    if (std::chrono::steady_clock::now() > s->deadline) s->failed = s->steps[s->next].first;
    Again(s, 50);
  }
  std::shared_ptr<State> state_;
};

using Steps = std::vector<std::pair<std::string, DialogScript::Step>>;

Steps Named(const std::string& what, const std::vector<DialogScript::Step>& steps) {
  Steps out;
  for (size_t i = 0; i < steps.size(); ++i) out.emplace_back(what + " #" + std::to_string(i + 1), steps[i]);
  return out;
}
Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The output of a job: pages, the first sheet's size in mm, the text of each page.
struct Output {
  int pages = 0;
  double w = 0, h = 0;
  std::vector<std::string> texts;
};

Output ReadOutput(const std::string& file, const std::string& dir) {
  // A driver's job may begin with printer commands before the PDF.
  const std::string bytes = testsupport::ReadBytes(file);
  const size_t at = bytes.find("%PDF");
  Output o;
  if (at == std::string::npos) return o;
  const std::string pdf = dir + "/job.pdf";
  testsupport::WriteBytes(pdf, bytes.substr(at));
  const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
  if (const size_t p = info.find("Pages:"); p != std::string::npos) o.pages = std::atoi(info.c_str() + p + 6);
  if (const size_t p = info.find("Page size:"); p != std::string::npos)
    if (std::sscanf(info.c_str() + p + 10, " %lf x %lf", &o.w, &o.h) == 2) {
      o.w = o.w * 25.4 / 72;
      o.h = o.h * 25.4 / 72;
    }
  for (int n = 1; n <= o.pages; ++n)
    o.texts.push_back(Shell("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf + "' - 2>/dev/null"));
  return o;
}

class PrintQueueX : public testsupport::XSuite {
 protected:
  // One scheduler for the suite: the host's printing library keeps the server it met first.
  static void SetUpTestSuite() {
    StartX();
    testsupport::StartProgramParts();
    if (::geteuid() != 0) {
      why = "needs root for a private cupsd";
    } else if (!std::filesystem::exists("/usr/sbin/cupsd") || !std::filesystem::exists(kDriver) ||
               !testsupport::HaveTool("pdfinfo") || !testsupport::HaveTool("pdftotext")) {
      why = "cups, the driver files of cups-filters and poppler-utils needed";
    } else {
      spool = new testsupport::OpenTempDir("cups");
      cups = new testsupport::PrivateCups;
      if (!cups->Start(spool->Path() + "/cups")) why = "cupsd did not start: " + cups->ErrorLog();
      else if (!cups->AddQueue("Roh", "") || !cups->AddQueue("Treiber", kDriver, "-o PageSize=Letter"))
        why = "the queues were not set up: " + cups->ErrorLog();
      ::setenv("CUPS_SERVER", cups->Server().c_str(), 1);
    }
  }
  static void TearDownTestSuite() {
    delete cups;
    delete spool;
    cups = nullptr;
    spool = nullptr;
    testsupport::StopProgramParts();
    StopX();
  }
  void SetUp() override {
    if (const std::string x = NotHere(); !x.empty()) GTEST_SKIP() << x;
    if (!why.empty()) GTEST_SKIP() << why;
    dir = testsupport::ScratchDir("queue");
    ProgrammInfo.TempDir = WinPath(dir) + "\\";
    ProgrammInfo.PrintKeepSettings = false;
    ProgrammInfo.Title = "Pelorin";
    testhooks::PrintToDevice();
    testhooks::ClearModalHooks();
  }
  void TearDown() override {
    form.reset();
    testhooks::ClearModalHooks();
    FreePrinter();
  }

  // A fresh print window with a job of three A4 pages, the queue chosen.
  void ThreePagesOn(const std::string& queue) {
    form.reset();
    FreePrinter();
    const int index = Printer()->Printers()->IndexOf(queue);
    ASSERT_GE(index, 0) << "the queue is not seen";
    Printer()->SetPrinterIndex(index);
    form = std::make_unique<TDruck>(nullptr);
    form->ShowInfo = [this](const WideString& t) { infos.push_back(WideToAnsi(t)); };
    testsupport::FillThreePageJob(*form);
    ASSERT_EQ(form->PP.GetTotalPages(), 3);
  }

  // The steps in the host dialog the action opens.
  void InDialog(const Steps& steps, const std::function<void()>& action) {
    DialogScript script;
    script.Run(steps);
    action();
    EXPECT_TRUE(script.Failed().empty()) << "step not possible: " << script.Failed();
    EXPECT_TRUE(script.Finished());
  }

  static inline testsupport::OpenTempDir* spool = nullptr;
  static inline testsupport::PrivateCups* cups = nullptr;
  static inline std::string why;
  std::string dir;
  std::unique_ptr<TDruck> form;
  std::vector<AnsiString> infos;
};

using S = DialogScript;

// Paper and orientation from "Drucker einrichten...", pages, their order and set, sides and
// colour from the print dialog: each arrives in the job and on the paper, on both queues.
TEST_F(PrintQueueX, EveryChoiceOfTheDialogsReachesTheJob) {
  const Steps options = Named("options", {S::Click("Einstellungen >>")});
  const Steps print = Named("print", {S::Click("Drucken")});
  struct Case {
    const char* what;
    Steps setup;  // in "Drucker einrichten..."; none: the menu is not used
    Steps dialog;  // in the print dialog
    double w, h;   // the sheet in mm
    std::vector<int> pages;  // the job's pages printed, in order; empty: all of the preview
    std::map<std::string, std::string> options;  // in the job ("" for: not there)
    bool raw = true, driver = true;  // the queues it runs on
  } cases[] = {
      {"A4 as laid out", {}, print, 210, 297, {1, 2, 3}, {{"sides", "one-sided"}, {"print-color-mode", "color"}}},
      {"A5 from the setup", Named("a5", S::Choose("pageSizeCombo", "A5")) + Named("ok", {S::Click("OK")}), print,
       148, 210, {}, {}},
      {"A5 landscape from the setup",
       Named("a5", S::Choose("pageSizeCombo", "A5")) + Named("landscape", {S::Click("landscape"), S::Click("OK")}),
       print, 210, 148, {}, {}},
      {"pages 1,3", {},
       options + Named("pages", {S::Click("pagesRadioButton"), S::Click("pagesLineEdit"), S::Key('A', testhooks::hmCtrl),
                                 S::Type("1,3")}) + print,
       210, 297, {1, 3}, {{"page-ranges", ""}}},
      {"odd pages, last first", {},
       options + Named("reverse", {S::Click("reverse")}) + Named("odd", S::Choose("pageSetCombo", "U")) + print, 210,
       297, {3, 1}, {{"page-set", ""}, {"outputorder", ""}}},
      // Both sides only where the queue can.
      {"long edge", {}, options + Named("sides", {S::Click("Optionen"), S::Click("duplexLong")}) + print, 210, 297,
       {1, 2, 3}, {{"sides", "two-sided-long-edge"}}, false, true},
  };
  for (const std::string queue : {"Treiber", "Roh"}) {
    for (const Case& c : cases) {
      if (!(queue == "Roh" ? c.raw : c.driver)) continue;
      SCOPED_TRACE(queue + ": " + c.what);
      ASSERT_NO_FATAL_FAILURE(ThreePagesOn(queue));
      if (!c.setup.empty()) {
        testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Drucker einrichten..."));
        InDialog(c.setup, [&] { testhooks::Click(form->menubtn, 5, 5); });
      }
      const int laidOut = form->PP.GetTotalPages();
      const int before = cups->LastJob(queue);
      InDialog(c.dialog, [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
      EXPECT_TRUE(infos.empty());
      ASSERT_TRUE(cups->WaitIdle(queue));
      const int job = cups->LastJob(queue);
      ASSERT_GT(job, before) << "no job arrived\n" << cups->ErrorLog();
      std::map<std::string, std::string> got = cups->JobOptions(job);
      EXPECT_EQ(got["job-state"], "9") << "the job did not complete\n" << cups->ErrorLog();
      for (const auto& [key, value] : c.options) EXPECT_EQ(got[key], value) << key;
      // The preview keeps the paper that was printed.
      const TMetafile* first = form->PP.GetPage(1);
      ASSERT_NE(first, nullptr);
      EXPECT_NEAR(first->Width(), c.w * 10, 10);
      EXPECT_NEAR(first->Height(), c.h * 10, 10);
      EXPECT_EQ(form->PP.GetTotalPages(), laidOut);

      // A driver's queue turns a landscape page onto its paper: the sheet's sides.
      const Output out = ReadOutput(cups->Output(queue), dir);
      EXPECT_NEAR(std::min(out.w, out.h), std::min(c.w, c.h), 2);
      EXPECT_NEAR(std::max(out.w, out.h), std::max(c.w, c.h), 2);
      if (c.pages.empty()) {
        EXPECT_EQ(out.pages, laidOut);
        EXPECT_GT(laidOut, 3);  // smaller sheets: more pages
        continue;
      }
      ASSERT_EQ(out.pages, int(c.pages.size()));
      // Page 1 holds "Bild1.jpg", page 3 the last line ("Bild0.jpg" heads every page).
      for (size_t i = 0; i < c.pages.size(); ++i) {
        const std::string& text = out.texts[i];
        EXPECT_EQ(text.find("Bild1.jpg") != std::string::npos, c.pages[i] == 1) << "page " << i + 1;
        EXPECT_EQ(text.find("Bild109.jpg") != std::string::npos, c.pages[i] == 3) << "page " << i + 1;
      }
    }
  }
}

// A queue that cannot print on both sides: the print dialog does not offer it, and the job
// asks for one side.
TEST_F(PrintQueueX, ARawQueueOffersNoSecondSide) {
  ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
  bool offered = true;
  InDialog(Named("look", {S::Click("Einstellungen >>"), S::Click("Optionen"),
                          [&] {
                            const testhooks::THostControl c = testhooks::HostDialogControl("duplexLong");
                            if (!c.Visible) return false;
                            offered = c.Enabled;
                            return true;
                          },
                          S::Click("Drucken")}),
           [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
  EXPECT_FALSE(offered);
  ASSERT_TRUE(cups->WaitIdle("Roh"));
  EXPECT_EQ(cups->JobOptions(cups->LastJob("Roh"))["sides"], "one-sided");
}

// "Print to file" proposes "print.pdf" where the PDFs are saved, and the pages go there.
TEST_F(PrintQueueX, PrintToFileProposesThePdfFolder) {
  const std::string pdfs = dir + "/pdfs";
  std::filesystem::create_directories(pdfs);
  ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
  for (const bool remembered : {false, true}) {
    SCOPED_TRACE(remembered ? "a PDF saved before" : "none saved yet");
    ProgrammInfo.PersonalDir = remembered ? "C:\\" : WinPath(pdfs) + "\\";
    form->PdfFileName = remembered ? WinPath(pdfs) + "\\bericht.pdf" : AnsiString();
    form->PdfFileNameW.clear();
    std::filesystem::remove(pdfs + "/print.pdf");
    WideString proposed;
    // The file printer is the list's last entry.
    InDialog(Named("file", {S::Click("printers"), S::Key(testhooks::hkEnd), S::Key(testhooks::hkReturn)}) +
                 Named("look", {[&] {
                                  const testhooks::THostControl c = testhooks::HostDialogControl("filename");
                                  if (!c.Visible || !c.Enabled) return false;
                                  proposed = c.Text;
                                  return true;
                                },
                                S::Click("Drucken")}),
             [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    EXPECT_EQ(WideToAnsi(proposed), pdfs + "/print.pdf");
    EXPECT_TRUE(std::filesystem::exists(pdfs + "/print.pdf"));
  }
}

}  // namespace
