// Printing from the print window to real queues of a private CUPS scheduler through the host's
// own printer-setup and print dialogs under a real X server: a raw queue and a queue with a
// printer driver file whose default paper (Letter) is not the job's. Each job's options are
// read back from the spool and its output's pages and sheet size from the file the queue
// printed into. Skipped where Xvfb, cupsd, the driver file or poppler are missing, or not root.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "controls/WartenForm_.h"
#include "controls/tool_button_.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Printers.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "printing/druck_Diagramm_.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "tests/printing/PictureLine.h"
#include "tests/printing/ThreePageJob.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"
#include "tests/support/XSuite.h"

namespace {

using testsupport::Shell;

const char* const kDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// A black-and-white laser: the driver file above without colour.
std::string MonoDriver(const std::string& dir) {
  std::string ppd = testsupport::ReadBytes(kDriver);
  auto replace = [&ppd](const std::string& from, const std::string& to) {
    if (const size_t at = ppd.find(from); at != std::string::npos) ppd.replace(at, from.size(), to);
  };
  replace("*ColorDevice:\tTrue", "*ColorDevice:\tFalse");
  replace("*DefaultColorSpace: CMYK", "*DefaultColorSpace: Gray");
  const size_t from = ppd.find("*JCLOpenUI *ColorModel"), to = ppd.find("*JCLCloseUI: *ColorModel");
  if (from != std::string::npos && to != std::string::npos) ppd.erase(from, to + 24 - from);
  const std::string file = dir + "/laser.ppd";
  testsupport::WriteBytes(file, ppd);
  return file;
}

// A PostScript printer that prints on both sides unless told otherwise.
std::string DuplexDriver(const std::string& dir) {
  const std::string file = dir + "/duplex.ppd";
  testsupport::WriteBytes(file, R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "DUPLEX.PPD"
*Manufacturer: "Pelorin"
*Product: "(Duplex Laser)"
*ModelName: "Duplex Laser"
*ShortNickName: "Duplex Laser"
*NickName: "Duplex Laser"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "20"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea A5/A5: "18 18 402 577"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*OpenUI *Duplex/Double-Sided Printing: PickOne
*OrderDependency: 50 AnySetup *Duplex
*DefaultDuplex: DuplexNoTumble
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD");
  return file;
}

// The colour spaces of the images in a PDF ("rgb", "gray", ...), one per image.
std::vector<std::string> ImageColours(const std::string& pdf) {
  std::vector<std::string> out;
  const std::string list = Shell("pdfimages -list '" + pdf + "' 2>/dev/null");
  size_t line = list.find('\n', list.find("-----"));
  while (line != std::string::npos && line + 1 < list.size()) {
    const size_t end = list.find('\n', line + 1);
    char type[32], colour[32];
    int page, num, w, h;
    if (std::sscanf(list.c_str() + line + 1, "%d %d %31s %d %d %31s", &page, &num, type, &w, &h, colour) == 6)
      out.push_back(colour);
    line = end;
  }
  return out;
}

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
  // A click that opens a dialog of its own: made from the event loop, so that the steps in
  // that dialog run while it is open.
  static Step ClickOpening(const std::string& name) {
    return [name] {
      const testhooks::THostControl c = testhooks::HostDialogControl(name);
      if (!c.Visible || !c.Enabled) return false;
      testhooks::RunOnHostLoop(0, [name] { testhooks::HostDialogClick(name); });
      return true;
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
  // Characters outside 1252 (a Greek layout's keys).
  static Step TypeW(const WideString& text) {
    return [text] {
      for (char16_t c : text) testhooks::HostKeyEvent(nullptr, uint32_t(c), 0, WideString(1, c));
      return true;
    };
  }
  // An entry of a list: the list opened with a click, the entry found by typing its start.
  static std::vector<Step> Choose(const std::string& list, const std::string& start) {
    return {Click(list), Type(start), Key(testhooks::hkReturn)};
  }
  static std::vector<Step> ChooseW(const std::string& list, const WideString& start) {
    return {Click(list), TypeW(start), Key(testhooks::hkReturn)};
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

// A page with a green picture and a line of text.
void PictureJob(TDruck& form) {
  form.ResetJob();
  form.SetHeaderTexts("Pelorin", "", "", "???");
  form.AddLine(testsupport::PictureLine("bild", 40, 40));
  form.AddLine(A("°GNbild"));
  form.AddLine("Bild1.jpg");
  form.KeptCopy = form.Job.Lines;
  form.RenderJob();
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
      else if (!cups->AddQueue("Roh", "") || !cups->AddQueue("Treiber", kDriver, "-o PageSize=Letter") ||
               !cups->AddQueue("Laser", MonoDriver(spool->Path())) ||
               !cups->AddQueue("Duplex", DuplexDriver(spool->Path())))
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
      {"the current page", {}, options + Named("current", {S::Click("printSelection")}) + print, 210, 297, {1}, {}},
      {"pages past the end", {},
       options + Named("pages", {S::Click("pagesRadioButton"), S::Click("pagesLineEdit"), S::Key('A', testhooks::hmCtrl),
                                 S::Type("2-3,9")}) + print,
       210, 297, {2, 3}, {}},
      {"two copies, not collated", {},
       options + Named("copies", {S::Click("copies"), S::Key('A', testhooks::hmCtrl), S::Type("2"), S::Click("collate")}) +
           print,
       210, 297, {1, 1, 2, 2, 3, 3}, {{"copies", ""}}},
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
      EXPECT_TRUE(infos.empty()) << (infos.empty() ? AnsiString() : infos[0]);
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

// Each print takes its colour from the queue chosen in the list, whatever the queue before
// it could: a black-and-white laser prints grey, the colour queue after it colour again.
TEST_F(PrintQueueX, TheColourFollowsTheQueueChosenEachTime) {
  struct Print {
    const char* queue;
    bool colour;
    bool toggle = false;  // "Ansicht und Druck farbig" clicked before
  };
  const std::vector<std::vector<Print>> runs = {
      {{"Treiber", true}, {"Laser", false}, {"Treiber", true}},
      // A queue without a driver says nothing about the device: the program's colour holds.
      {{"Treiber", true}, {"Roh", true}, {"Treiber", true}},
      // The window's own grey, and back.
      {{"Treiber", false, true}, {"Treiber", true, true}},
  };
  for (const std::vector<Print>& run : runs) {
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
    PictureJob(*form);
    for (size_t k = 0; k < run.size(); ++k) {
      const Print& p = run[k];
      SCOPED_TRACE(std::string(run[1].queue) + " run, print " + std::to_string(k + 1) + " on " + p.queue);
      if (p.toggle) {
        testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Ansicht und Druck farbig"));
        testhooks::Click(form->menubtn, 5, 5);
        ASSERT_EQ(DiaSW, !p.colour);
      }
      const int before = cups->NewestJob();
      InDialog(Named("queue", S::Choose("printers", p.queue)) + Named("print", {S::Click("Drucken")}),
               [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
      EXPECT_TRUE(infos.empty());
      ASSERT_TRUE(cups->WaitIdle(p.queue));
      const int job = cups->LastJob(p.queue);
      ASSERT_GT(job, before) << "no job arrived\n" << cups->ErrorLog();
      EXPECT_EQ(cups->JobOptions(job)["print-color-mode"], p.colour ? "color" : "monochrome");
      const std::vector<std::string> images = ImageColours(cups->JobFile(job));
      ASSERT_FALSE(images.empty());
      for (const std::string& c : images) EXPECT_EQ(c, p.colour ? "rgb" : "gray");
    }
  }
}

// A queue whose default is both sides: the print dialog shows it, and "Aus" prints one side.
TEST_F(PrintQueueX, AQueueThatPrintsBothSidesShowsItsDefault) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "Aus" : "as shown");
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
    bool shownLong = false;
    InDialog(Named("queue", S::Choose("printers", "Duplex")) +
                 Named("look", {S::Click("Einstellungen >>"), S::Click("Optionen"),
                                [&] {
                                  const testhooks::THostControl c = testhooks::HostDialogControl("duplexLong");
                                  if (!c.Visible || !c.Enabled) return false;
                                  shownLong = c.Checked;
                                  return true;
                                }}) +
                 (off ? Named("off", {S::Click("noDuplex")}) : Steps{}) + Named("print", {S::Click("Drucken")}),
             [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    EXPECT_TRUE(shownLong);
    EXPECT_TRUE(infos.empty());
    ASSERT_TRUE(cups->WaitIdle("Duplex"));
    const int job = cups->LastJob("Duplex");
    ASSERT_GT(job, 0);
    EXPECT_EQ(cups->JobOptions(job)["sides"], off ? "one-sided" : "two-sided-long-edge");
    // The PostScript the printer got: its pages and the sides it was told.
    const std::string ps = testsupport::ReadBytes(cups->Output("Duplex"));
    int pages = 0;
    for (size_t at = ps.find("%%Page:"); at != std::string::npos; at = ps.find("%%Page:", at + 1)) ++pages;
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(ps.find("/Duplex true") != std::string::npos, !off);
  }
}

// "Drucker einrichten..." shows only what reaches the job: paper and orientation, not pages
// per sheet, their order or margins.
TEST_F(PrintQueueX, ThePrinterSetupShowsOnlyWhatReachesTheJob) {
  ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Treiber"));
  std::map<std::string, bool> shown;
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Drucker einrichten..."));
  InDialog(Named("look", {[&] {
                            if (!testhooks::HostDialogControl("pageSizeCombo").Visible) return false;
                            for (const char* name : {"pageSizeCombo", "portrait", "landscape", "pagesPerSheetCombo",
                                                     "pagesPerSheetLayoutCombo", "topMargin", "leftMargin"})
                              shown[name] = testhooks::HostDialogControl(name).Visible;
                            return true;
                          },
                          S::Click("OK")}),
           [&] { testhooks::Click(form->menubtn, 5, 5); });
  EXPECT_TRUE(shown["pageSizeCombo"]);
  EXPECT_TRUE(shown["portrait"]);
  EXPECT_TRUE(shown["landscape"]);
  EXPECT_FALSE(shown["pagesPerSheetCombo"]);
  EXPECT_FALSE(shown["pagesPerSheetLayoutCombo"]);
  EXPECT_FALSE(shown["topMargin"]);
  EXPECT_FALSE(shown["leftMargin"]);
}

// A queue that refuses jobs, and one removed while the dialog is open: the program says in
// German that the printer did not take the job, logs it, and no queue gets a job.
TEST_F(PrintQueueX, AQueueThatRefusesOrVanishesPrintsNowhere) {
  ASSERT_TRUE(cups->AddQueue("Gesperrt", ""));
  Shell("cupsreject -h " + cups->Server() + " -r Wartung Gesperrt 2>&1");
  ASSERT_TRUE(cups->AddQueue("Weg", ""));
  ASSERT_TRUE(cups->AddQueue("Mitten", ""));
  struct Case {
    const char* queue;
    Steps before;  // after the queue is chosen
    const char* reason;  // in the message
    bool stopWhilePrinting = false;  // the queue refuses once the first page is out
  } cases[] = {
      {"Gesperrt", {}, "Wartung"},
      {"Weg", Named("remove", {[] {
                      Shell("lpadmin -h " + cups->Server() + " -x Weg 2>&1");
                      return true;
                    }}),
       ""},
      {"Mitten", {}, "Papierstau", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
    infos.clear();
    bool stopped = false;
    if (c.stopWhilePrinting)
      form->OnPrintProgress = [&](int, int) {
        if (!stopped) Shell("cupsreject -h " + cups->Server() + " -r Papierstau Mitten 2>&1");
        stopped = true;
      };
    Terminating = false;  // the window before ended the trace log
    const int before = cups->NewestJob();
    InDialog(Named("queue", S::Choose("printers", c.queue)) + c.before + Named("print", {S::Click("Drucken")}),
             [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find(std::string("Der Drucker \x84") + c.queue + "\x93 hat den Druckauftrag nicht angenommen"),
              std::string::npos)
        << infos[0];
    EXPECT_NE(infos[0].find(c.reason), std::string::npos) << infos[0];
    ASSERT_NE(ProgrammInfo.LogList, nullptr);
    EXPECT_NE(ProgrammInfo.LogList->Text().find(infos[0]), std::string::npos);
    for (const char* q : {"Roh", "Treiber", "Laser", "Duplex"}) ASSERT_TRUE(cups->WaitIdle(q));
    EXPECT_EQ(cups->NewestJob(), before) << "a job was sent";
  }
}

// An instance of a queue ("QP/zwei", its own options in lpoptions), chosen in the list or the
// user's default from the start, prints on its queue with its options; so does a queue whose
// name is not 1252 ("Ωmega").
TEST_F(PrintQueueX, InstancesAndNamesOutside1252PrintOnTheirQueue) {
  ASSERT_TRUE(cups->AddQueue("QP", kDriver));
  const WideString omega = u"\u03A9mega";
  const std::string omegaHost = "\xCE\xA9mega";
  // lpstat finds no queue by such a name, and the device's file is named in ASCII.
  const std::string omegaOut = cups->Root() + "/out/omega.prn";
  cups->AddQueue(omegaHost, "", "", "tofile:" + omegaOut);
  ASSERT_NE(Shell("lpstat -h " + cups->Server() + " -p 2>&1").find("printer " + omegaHost + " is idle"), std::string::npos);
  const std::string lpoptions = "lpoptions -h " + cups->Server();
  Shell(lpoptions + " -p QP/zwei -o sides=two-sided-long-edge -o job-priority=77 2>&1");
  struct Case {
    const char* what;
    Steps choose;  // in the print dialog; none: the default
    std::string queue;  // as the spooler's addresses write it
    bool asDefault = false;
    const char* sides = "one-sided";
    bool instance = false;
  } cases[] = {
      {"the instance chosen", Named("queue", S::Choose("printers", "QP/z")), "QP", false, "two-sided-long-edge", true},
      {"the queue itself", Named("queue", S::Choose("printers", "QP")), "QP"},
      {"the instance as the default", {}, "QP", true, "two-sided-long-edge", true},
      {"a name outside 1252", Named("queue", S::ChooseW("printers", omega)), "%CE%A9mega"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asDefault) Shell(lpoptions + " -d QP/zwei 2>&1");
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
    // The first print after a start: the printer has chosen nothing yet.
    if (c.asDefault) {
      form.reset();
      FreePrinter();
      form = std::make_unique<TDruck>(nullptr);
      form->ShowInfo = [this](const WideString& t) { infos.push_back(WideToAnsi(t)); };
      testsupport::FillThreePageJob(*form);
    }
    infos.clear();
    const int before = cups->NewestJob();
    InDialog(c.choose + Named("print", {S::Click("Drucken")}), [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    EXPECT_TRUE(infos.empty()) << (infos.empty() ? AnsiString() : infos[0]);
    // lpstat knows no queue by the Greek name: the newest job, and its queue.
    ASSERT_TRUE(cups->WaitIdle(""));
    const int job = cups->NewestJob();
    EXPECT_GT(job, before) << "no job arrived";
    if (job <= before) continue;
    std::map<std::string, std::string> got = cups->JobOptions(job);
    EXPECT_EQ(got["job-state"], "9") << cups->ErrorLog();
    const std::string uri = got["printer-uri"];
    EXPECT_EQ(uri.substr(uri.find("/printers/") + 10), c.queue);
    EXPECT_EQ(got["sides"], c.sides);
    EXPECT_EQ(got["job-priority"], c.instance ? "77" : "50");
    EXPECT_EQ(ReadOutput(c.queue == "QP" ? cups->Output("QP") : omegaOut, dir).pages, 3);
    if (c.queue == "QP") {
      EXPECT_EQ(testsupport::ReadBytes(cups->Output("QP")).find("DUPLEX=ON") != std::string::npos,
                std::string(c.sides) != "one-sided");
    }
  }
  // The user's instances and default ("lpoptions" in the test's home) go again.
  std::filesystem::remove(std::string(std::getenv("HOME")) + "/.cups/lpoptions");
}

// What one print chose holds for the next in the same window: the sides chosen on a queue that
// prints both sides by default ("Aus" too), shown and printed again as shown; and after a
// queue that vanished, the next dialog opens on the default queue.
TEST_F(PrintQueueX, TheChoicesOfOnePrintHoldForTheNext) {
  const auto print = [this] { testhooks::Click(form->Druckenbtn, 5, 5); };
  const auto sidesOfNewJob = [](int before) {
    if (!cups->WaitIdle("")) return std::string("busy");
    const int job = cups->NewestJob();
    return job > before ? cups->JobOptions(job)["sides"] : std::string("no job");
  };
  const Steps options = Named("options", {S::Click("Einstellungen >>"), S::Click("Optionen")});
  struct Case {
    const char* button;
    const char* sides;
  } cases[] = {{"noDuplex", "one-sided"}, {"duplexLong", "two-sided-long-edge"}, {"duplexShort", "two-sided-short-edge"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Duplex"));
    int before = cups->NewestJob();
    InDialog(options + Named("sides", {S::Click(c.button), S::Click("Drucken")}), print);
    EXPECT_EQ(sidesOfNewJob(before), c.sides);
    std::string shown;
    before = cups->NewestJob();
    InDialog(options + Named("again", {[&] {
                                         for (const char* b : {"noDuplex", "duplexLong", "duplexShort"}) {
                                           const testhooks::THostControl h = testhooks::HostDialogControl(b);
                                           if (!h.Visible) return false;
                                           if (h.Checked) shown = b;
                                         }
                                         return true;
                                       },
                                       S::Click("Drucken")}),
             print);
    EXPECT_EQ(shown, c.button);
    EXPECT_EQ(sidesOfNewJob(before), c.sides);
    EXPECT_TRUE(infos.empty());
  }

  Shell("lpadmin -h " + cups->Server() + " -d Laser 2>&1");
  ASSERT_TRUE(cups->AddQueue("Fort", ""));
  ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Roh"));
  InDialog(Named("queue", S::Choose("printers", "Fort")) + Named("remove", {[] {
                                                                   Shell("lpadmin -h " + cups->Server() + " -x Fort 2>&1");
                                                                   return true;
                                                                 }}) +
               Named("print", {S::Click("Drucken")}),
           print);
  ASSERT_EQ(infos.size(), 1u);
  WideString shown;
  const int before = cups->NewestJob();
  InDialog(Named("look", {[&] {
                            const testhooks::THostControl list = testhooks::HostDialogControl("printers");
                            if (!list.Visible) return false;
                            shown = list.Text;
                            return true;
                          },
                          S::Click("Drucken")}),
           print);
  EXPECT_EQ(WideToAnsi(shown), "Laser");
  ASSERT_TRUE(cups->WaitIdle("Laser"));
  EXPECT_GT(cups->LastJob("Laser"), before);
}

// The print dialog's "Eigenschaften", page by page: each control the pages show reaches the
// job or its paper; the margins, which the program's own layout fixes, are not shown.
TEST_F(PrintQueueX, EveryControlOfThePropertiesReachesTheJob) {
  const Steps open = Named("open", {S::ClickOpening("properties")});
  const Steps ok = Named("ok", {S::Click("OK")});
  const Steps print = Named("print", {S::Click("Drucken")});
  const Steps job = Named("job", {S::Click("Einstellungen zum Druckauftrag")});
  struct Case {
    const char* what;
    Steps steps;  // in the properties
    std::map<std::string, std::string> options;  // in the job
    int sheets = 3;
    double w = 210, h = 297;  // the sheet in mm
    bool held = false;  // the job waits to be released
  } cases[] = {
      {"A5 on the page", Named("a5", S::Choose("pageSizeCombo", "A5")), {}, 0, 148, 210},
      {"landscape on the page", Named("landscape", {S::Click("landscape")}), {}, 0, 297, 210},
      {"two pages per sheet", Named("up", S::Choose("pagesPerSheetCombo", "2")), {{"number-up", "2"}}, 2},
      {"priority", job + Named("priority", {S::Click("jobPrioritySpinBox"), S::Key('A', testhooks::hmCtrl), S::Type("80")}),
       {{"job-priority", "80"}}},
      {"billing", job + Named("billing", {S::Click("jobBillingLineEdit"), S::Type("Abt7")}), {{"job-billing", "Abt7"}}},
      {"held", job + Named("hold", {S::Click("jobHoldComboBox"), S::Key(testhooks::hkDown), S::Key(testhooks::hkReturn)}),
       {{"job-hold-until", "indefinite"}}, 3, 210, 297, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Treiber"));
    infos.clear();
    std::map<std::string, bool> shown;
    const Steps look = Named("look", {[&] {
                                        if (!testhooks::HostDialogControl("pageSizeCombo").Visible) return false;
                                        for (const char* name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin",
                                                                 "pagesPerSheetCombo"})
                                          shown[name] = testhooks::HostDialogControl(name).Visible;
                                        return true;
                                      }});
    const int laidOut = form->PP.GetTotalPages();
    const int before = cups->LastJob("Treiber");
    InDialog(open + look + c.steps + ok + print, [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    EXPECT_TRUE(infos.empty());
    EXPECT_FALSE(shown["topMargin"]);
    EXPECT_FALSE(shown["bottomMargin"]);
    EXPECT_FALSE(shown["leftMargin"]);
    EXPECT_FALSE(shown["rightMargin"]);
    EXPECT_TRUE(shown["pagesPerSheetCombo"]);
    int id = 0;
    for (int k = 0; k < 600 && (id = cups->LastJob("Treiber")) <= before; ++k) ::usleep(100000);
    ASSERT_GT(id, before) << "no job arrived";
    if (c.held) {
      EXPECT_EQ(cups->JobOptions(id)["job-state"], "4");
      Shell("cancel -h " + cups->Server() + " Treiber-" + std::to_string(id) + " 2>&1");
    }
    ASSERT_TRUE(cups->WaitIdle("Treiber"));
    std::map<std::string, std::string> got = cups->JobOptions(id);
    for (const auto& [key, value] : c.options) EXPECT_EQ(got[key], value) << key;
    if (c.held) continue;
    EXPECT_EQ(got["job-state"], "9");
    // The queue turns a landscape page, and two pages on a sheet, onto its paper: the sides.
    const Output out = ReadOutput(cups->Output("Treiber"), dir);
    EXPECT_NEAR(std::min(out.w, out.h), std::min(c.w, c.h), 2);
    EXPECT_NEAR(std::max(out.w, out.h), std::max(c.w, c.h), 2);
    // Other paper: the pages laid out again for it.
    if (c.sheets) EXPECT_EQ(out.pages, c.sheets);
    else EXPECT_GT(out.pages, laidOut);
  }
}

// A spooler that stops answering while the print dialog is open, or while the pages go out:
// the window goes on taking its events and keys, the wait window shows, and after a few
// seconds the program says in German that the spooler does not answer. Once the spooler goes
// on nothing of that print comes out, and the next print goes out once.
TEST_F(PrintQueueX, AStoppedSpoolerLeavesTheWindowAnswering) {
  using Clock = std::chrono::steady_clock;
  ASSERT_GT(cups->Pid(), 0);
  const pid_t pid = cups->Pid();
  for (const bool whilePrinting : {false, true}) {
    SCOPED_TRACE(whilePrinting ? "stopped while the pages go out" : "stopped in the dialog");
    ASSERT_NO_FATAL_FAILURE(ThreePagesOn("Treiber"));
    // The wait window the print shows, with the keys it gets.
    auto wait = std::make_shared<TWartenForm>(nullptr);
    TWartenForm* const formerWait = WartenForm;
    WartenForm = wait.get();
    wait->KeyPreview = true;
    int keys = 0;
    wait->OnKeyDown = [&keys](TObject*, uint16_t& key, TShiftState) {
      if (key == 'K') ++keys;
    };
    // Whatever the program does, the spooler goes on after a minute: a frozen window fails.
    std::atomic<bool> over{false};
    std::thread watchdog([&over, pid] {
      for (int k = 0; k < 600 && !over; ++k) ::usleep(100000);
      ::kill(pid, SIGCONT);
    });
    // From the spooler's stop on, the program's loop every 100 ms: the longest gap, the wait
    // window seen, a key to it.
    struct Seen {
      bool on = false, shown = false, png = false;
      Clock::time_point last;
      long gapMs = 0;
    };
    auto seen = std::make_shared<Seen>();
    const std::string png = dir + (whilePrinting ? "/wait-printing.png" : "/wait-dialog.png");
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [seen, tick = std::weak_ptr<std::function<void()>>(tick), wait, png] {
      if (!seen->on) return;
      const Clock::time_point now = Clock::now();
      seen->gapMs =
          std::max<long>(seen->gapMs, long(std::chrono::duration_cast<std::chrono::milliseconds>(now - seen->last).count()));
      seen->last = now;
      if (wait->Visible() && wait->Running()) {
        seen->shown = true;
        testhooks::HostKeyEvent(wait.get(), 'K', 0, u"k");
        if (!seen->png) seen->png = testhooks::RenderToPNG(wait.get(), png);
      }
      if (auto again = tick.lock()) testhooks::RunOnHostLoop(100, *again);
    };
    const auto stop = [pid, seen, tick] {
      if (::kill(pid, SIGSTOP) != 0) return false;
      seen->on = true;
      seen->last = Clock::now();
      testhooks::RunOnHostLoop(100, *tick);
      return true;
    };
    if (whilePrinting)
      form->OnPrintProgress = [&stop](int page, int percent) {
        if (page == 3 && percent == 100) stop();
      };
    infos.clear();
    Terminating = false;
    const int before = cups->NewestJob();
    const std::string printedBefore = testsupport::ReadBytes(cups->Output("Treiber"));
    const Clock::time_point start = Clock::now();
    InDialog((whilePrinting ? Steps{} : Named("stop", {stop})) + Named("print", {S::Click("Drucken")}),
             [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    const long tookMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    seen->on = false;
    over = true;
    watchdog.join();
    ::kill(pid, SIGCONT);
    form->OnPrintProgress = nullptr;
    WartenForm = formerWait;
    EXPECT_LT(seen->gapMs, 2000) << "the window took no event for that long";
    EXPECT_TRUE(seen->shown) << "no wait window";
    EXPECT_GT(keys, 0) << "the wait window took no key";
    EXPECT_LT(tookMs, 30000);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], A("Der Druckdienst antwortet nicht. Es wurde nichts gedruckt."));
    ASSERT_NE(ProgrammInfo.LogList, nullptr);
    EXPECT_NE(ProgrammInfo.LogList->Text().find(infos[0]), std::string::npos);
    // The box the window shows it in, for a look.
    testhooks::PushModalAnswer([this, whilePrinting](TModalRequest& r) {
      EXPECT_TRUE(r.Form && testhooks::RenderToPNG(r.Form, dir + (whilePrinting ? "/message-printing.png" : "/message.png")));
      return mrOk;
    });
    ShowInfoMessage(AnsiToWide(infos[0]));
    // The spooler goes on: a job of the print given up is cancelled, nothing comes out.
    EXPECT_TRUE(testsupport::WaitFor([] { return testhooks::SpoolerJobsPending() == 0; }, 60000));
    ASSERT_TRUE(cups->WaitIdle("Treiber"));
    for (int job = before + 1; job <= cups->NewestJob(); ++job)
      EXPECT_NE(cups->JobOptions(job)["job-state"], "9") << "job " << job << " of the print given up was printed";
    EXPECT_EQ(testsupport::ReadBytes(cups->Output("Treiber")), printedBefore);
    // The next print comes out once.
    infos.clear();
    const int again = cups->NewestJob();
    InDialog(Named("print", {S::Click("Drucken")}), [&] { testhooks::Click(form->Druckenbtn, 5, 5); });
    EXPECT_TRUE(infos.empty()) << (infos.empty() ? AnsiString() : infos[0]);
    ASSERT_TRUE(cups->WaitIdle("Treiber"));
    EXPECT_EQ(cups->NewestJob(), again + 1);
    EXPECT_EQ(cups->JobOptions(again + 1)["job-state"], "9");
    EXPECT_EQ(ReadOutput(cups->Output("Treiber"), dir).pages, 3);
  }
}

}  // namespace
