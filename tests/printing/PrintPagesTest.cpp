// Printing from the print window through the PDF printer hook: the print dialog's range and
// copies, the wait window with its "&Abbruch", no printer, rotation of pages across the sheet.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/WartenForm_.h"
#include "controls/tool_button_.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/printing/ThreePageJob.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::Shell;

bool HavePoppler() { return testsupport::HaveTool("pdftoppm"); }

// A grey image of one PDF page (pdftoppm at 20 dpi).
struct Grey {
  int w = 0, h = 0;
  std::string px;
  int at(int x, int y) const { return uint8_t(px[size_t(y) * w + x]); }
};

Grey RenderPage(const std::string& pdf, int page, const std::string& dir) {
  const std::string base = dir + "/page" + std::to_string(page);
  Shell("pdftoppm -r 20 -gray -singlefile -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " '" + pdf + "' '" + base + "'");
  Grey g;
  const std::string img = testsupport::ReadBytes(base + ".pgm");
  int maxv = 0, used = 0;
  if (std::sscanf(img.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &maxv, &used) == 3)
    g.px = img.substr(size_t(used) + 1);
  return g;
}

// Answers the print dialog: range, from, to, copies; records what the dialog was given.
struct DialogAnswer {
  TPrintRange range = prAllPages;
  int from = 0, to = 0, copies = 1;
  bool accept = true;
  TPrintDialog given{nullptr};
};

class PrintPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    dir = testsupport::ScratchDir("print");
    ProgrammInfo.TempDir = WinPath(dir) + "\\";
    ProgrammInfo.PrintKeepSettings = false;
    ProgrammInfo.Title = "Pelorin";
    testhooks::PrintToPdf(dir + "/out%d.pdf");
    testhooks::ClearPrintedDocuments();
    testhooks::ClearModalHooks();
    FreePrinter();
    wait = new TWartenForm(nullptr);
    form = std::make_unique<TDruck>(nullptr);
    form->ShowInfo = [this](const WideString& t) { infos.push_back(WideToAnsi(t)); };
  }
  void TearDown() override {
    form.reset();
    delete wait;
    testhooks::ClearModalHooks();
    FreePrinter();
    testhooks::PrintToDevice();
  }

  // A job of three pages, rendered as showing does.
  void ThreePages() {
    testsupport::FillThreePageJob(*form);
    ASSERT_EQ(form->PP.GetTotalPages(), 3);
  }

  void Answer(DialogAnswer& a) {
    testhooks::PushModalAnswer([&a](TModalRequest& r) {
      auto* d = static_cast<TPrintDialog*>(r.Dialog);
      a.given.MinPage = d->MinPage;
      a.given.MaxPage = d->MaxPage;
      a.given.FromPage = d->FromPage;
      a.given.ToPage = d->ToPage;
      a.given.Copies = d->Copies;
      a.given.Collate = d->Collate;
      a.given.Options = d->Options;
      d->PrintRange = a.range;
      d->FromPage = a.from;
      d->ToPage = a.to;
      d->Copies = a.copies;
      return a.accept ? mrOk : mrCancel;
    });
  }

  std::string dir;
  TWartenForm* wait = nullptr;
  std::unique_ptr<TDruck> form;
  std::vector<AnsiString> infos;
};

TEST_F(PrintPages, TheButtonPrintsAllPagesThroughTheDialog) {
  ThreePages();
  DialogAnswer a;
  Answer(a);
  testhooks::Click(form->Druckenbtn, 5, 5);
  // The dialog offers every page, one copy, collated, with page numbers and selection.
  EXPECT_EQ(a.given.MinPage, 1);
  EXPECT_EQ(a.given.MaxPage, 3);
  EXPECT_EQ(a.given.FromPage, 1);
  EXPECT_EQ(a.given.ToPage, 3);
  EXPECT_EQ(a.given.Copies, 1);
  EXPECT_TRUE(a.given.Collate);
  EXPECT_TRUE(a.given.Options & poPageNums);
  EXPECT_TRUE(a.given.Options & poSelection);
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  const testhooks::TPrintedDocument& d = testhooks::PrintedDocuments()[0];
  EXPECT_EQ(d.Title, "Pelorin");
  EXPECT_EQ(d.Pages, 3);
  EXPECT_FALSE(d.Aborted);
  EXPECT_FALSE(d.Landscape);
  EXPECT_EQ(d.PaperWidth, 2100);
  EXPECT_EQ(d.PaperHeight, 2970);
  EXPECT_FALSE(wait->Running());
  EXPECT_FALSE(wait->Visible());
  EXPECT_FALSE(form->PrintingPages());
  EXPECT_TRUE(infos.empty());
}

TEST_F(PrintPages, RangeAndCopies) {
  ThreePages();
  form->PP.SetCurrentPage(2);
  struct Case {
    TPrintRange range;
    int from, to, copies;
    std::vector<int> firstPages;  // per document: the pages printed (count)
  } cases[] = {
      {prAllPages, 0, 0, 1, {3}},
      {prSelection, 0, 0, 1, {1}},       // the current page
      {prPageNums, 2, 3, 1, {2}},
      {prPageNums, 3, 9, 1, {1}},        // "to" beyond the last page is the last
      {prPageNums, 3, 2, 1, {}},         // from above to: nothing
      {prAllPages, 0, 0, 2, {3, 3}},     // one document per copy
      {prPageNums, 1, 2, 0, {2}},        // no copies at all still prints once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.from) + "-" + std::to_string(c.to) +
                 " x" + std::to_string(c.copies));
    testhooks::ClearPrintedDocuments();
    DialogAnswer a;
    a.range = c.range;
    a.from = c.from;
    a.to = c.to;
    a.copies = c.copies;
    Answer(a);
    form->DruckenbtnClick();
    ASSERT_EQ(testhooks::PrintedDocuments().size(), c.firstPages.size());
    for (size_t i = 0; i < c.firstPages.size(); ++i) {
      EXPECT_EQ(testhooks::PrintedDocuments()[i].Pages, c.firstPages[i]);
      EXPECT_FALSE(testhooks::PrintedDocuments()[i].Aborted);
    }
  }
}

TEST_F(PrintPages, CancelledDialogPrintsNothing) {
  ThreePages();
  DialogAnswer a;
  a.accept = false;
  Answer(a);
  form->DruckenbtnClick();
  EXPECT_TRUE(testhooks::PrintedDocuments().empty());
  EXPECT_FALSE(wait->Visible());
  // Nothing to print: no dialog at all.
  form->ResetJob();
  form->KeptCopy.clear();
  form->PP.ClearPages();
  testhooks::ClearModalLog();
  form->DruckenbtnClick();
  EXPECT_TRUE(testhooks::ModalLog().empty());
}

// A list of pages none of which exists prints nothing and says so.
TEST_F(PrintPages, PagesPastTheEndPrintNothingAndSaySo) {
  ThreePages();
  testhooks::PushModalAnswer([](TModalRequest& r) {
    auto* d = static_cast<TPrintDialog*>(r.Dialog);
    d->PrintRange = prPageNums;
    d->PageRanges = {{9, 12}, {99, 99}};
    return mrOk;
  });
  testhooks::Click(form->Druckenbtn, 5, 5);
  EXPECT_TRUE(testhooks::PrintedDocuments().empty());
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], A("Keine der gewählten Seiten ist vorhanden."));
}

TEST_F(PrintPages, AbbruchStopsTheRunAndTheFurtherCopies) {
  ThreePages();
  DialogAnswer a;
  a.copies = 3;
  Answer(a);
  std::vector<int> seen;
  form->OnPrintProgress = [&](int page, int percent) {
    seen.push_back(page * 1000 + percent);
    if (page == 2) testhooks::Click(wait->Abbruchbutton1, 5, 5);
  };
  form->DruckenbtnClick();
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(testhooks::PrintedDocuments()[0].Aborted);
  EXPECT_TRUE(testhooks::PrintedDocuments()[0].File.empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/out1.pdf"));
  EXPECT_FALSE(wait->Running());
  EXPECT_FALSE(wait->Visible());
  // Reports before and after each page: 0 %, 33 %, then page 2 at 33 % and the stop.
  EXPECT_EQ(seen, (std::vector<int>{1000, 1033, 2033}));
  EXPECT_FALSE(form->PrintingPages());
}

TEST_F(PrintPages, NoPrinterGivesTheMessageAndNoDialog) {
  ThreePages();
  testhooks::PrintToPdf(dir + "/x.pdf", {});
  testhooks::ClearModalLog();
  form->DruckenbtnClick();
  EXPECT_EQ(infos, (std::vector<AnsiString>{"Es ist kein Drucker installiert."}));
  EXPECT_TRUE(testhooks::ModalLog().empty());
  EXPECT_TRUE(testhooks::PrintedDocuments().empty());
}

// A page across the sheet is turned a quarter clockwise: a landscape page on a portrait
// sheet, and a portrait page on a landscape sheet.
TEST_F(PrintPages, PageAcrossTheSheetIsTurned) {
  struct Case {
    TPrinterOrientation sheet;
    bool squareRight[2];  // where the top-left square of page 1 (portrait), page 2 (landscape) lands
  } cases[] = {{poPortrait, {false, true}}, {poLandscape, {true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet == poPortrait ? "portrait sheet" : "landscape sheet");
    testhooks::ClearPrintedDocuments();
    // Page 1 portrait, page 2 landscape, each with a black square at its top-left corner.
    TPrintPreview& pp = form->PP;
    pp.SetOrientation(poPortrait);
    pp.BeginDoc();
    pp.GetCanvas()->Brush()->SetColor(clBlack);
    pp.GetCanvas()->FillRect(TRect{0, 0, 400, 400});
    pp.NewPage();
    pp.SetOrientation(poLandscape);
    pp.GetCanvas()->Brush()->SetColor(clBlack);
    pp.GetCanvas()->FillRect(TRect{0, 0, 400, 400});
    pp.EndDoc();
    pp.SetOrientation(c.sheet);
    ASSERT_EQ(pp.GetTotalPages(), 2);
    ASSERT_LT(pp.GetPage(1)->Width(), pp.GetPage(1)->Height());
    ASSERT_GT(pp.GetPage(2)->Width(), pp.GetPage(2)->Height());
    DialogAnswer a;
    Answer(a);
    form->DruckenbtnClick();
    ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
    EXPECT_EQ(testhooks::PrintedDocuments()[0].Landscape, c.sheet == poLandscape);
    const std::string pdf = testhooks::PrintedDocuments()[0].File;
    ASSERT_FALSE(pdf.empty());
    if (!HavePoppler()) GTEST_SKIP() << "poppler tools missing";
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      const Grey g = RenderPage(pdf, page, dir);
      ASSERT_GT(g.w, 0);
      EXPECT_EQ(g.w < g.h, c.sheet == poPortrait);  // the sheet's shape
      const bool right = c.squareRight[page - 1];
      EXPECT_LT(g.at(right ? g.w - 8 : 8, 8), 80);
      EXPECT_GT(g.at(right ? 8 : g.w - 8, 8), 200);
    }
  }
}

// Another orientation or paper chosen in the print dialog: the job is laid out again for the
// sheet, printed that way and shown that way in the preview; nothing is stretched.
TEST_F(PrintPages, OrientationAndPaperChosenInThePrintDialogLayThePagesOutAgain) {
  struct Case {
    const char* what;
    TPrinterOrientation orientation;
    int paperId, w, h;  // portrait order
  } cases[] = {
      {"landscape A4", poLandscape, 9, 2100, 2970},
      {"portrait A5", poPortrait, 11, 1480, 2100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testhooks::ClearPrintedDocuments();
    form->StartOrientation = poPortrait;
    ThreePages();
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      auto* d = static_cast<TPrintDialog*>(r.Dialog);
      d->Choice.Orientation = c.orientation;
      d->Choice.PaperId = c.paperId;
      d->Choice.PaperWidth = c.w;
      d->Choice.PaperHeight = c.h;
      return mrOk;
    });
    testhooks::Click(form->Druckenbtn, 5, 5);
    ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
    const testhooks::TPrintedDocument& d = testhooks::PrintedDocuments()[0];
    EXPECT_EQ(d.Landscape, c.orientation == poLandscape);
    EXPECT_EQ(d.PaperWidth, c.w);
    // The preview holds the pages that were printed, in the sheet's shape.
    const int sheetW = c.orientation == poLandscape ? c.h : c.w, sheetH = c.orientation == poLandscape ? c.w : c.h;
    ASSERT_GT(form->PP.GetTotalPages(), 3);
    EXPECT_EQ(form->PP.GetPage(1)->Width(), sheetW);
    EXPECT_EQ(form->PP.GetPage(1)->Height(), sheetH);
    EXPECT_EQ(d.Pages, form->PP.GetTotalPages());
  }
}

// "Print to file" in the print dialog writes the pages and copies the dialog chose into the
// PDF file through the program's own PDF output; the printer gets nothing.
TEST_F(PrintPages, PrintToFileInTheDialogWritesTheChosenPagesAndPrintsNoPaper) {
  ThreePages();
  if (!HavePoppler()) GTEST_SKIP() << "poppler tools missing";
  // Each page's text, from a PDF of all pages.
  ASSERT_TRUE(form->SavePdfTo(WinPathW(dir + "/alle.pdf")));
  auto pageText = [](const std::string& pdf, int n) {
    return Shell("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf + "' -");
  };
  const std::string texts[] = {"", pageText(dir + "/alle.pdf", 1), pageText(dir + "/alle.pdf", 2),
                               pageText(dir + "/alle.pdf", 3)};
  ASSERT_NE(texts[1], texts[2]);
  struct Case {
    const char* what;
    TPrintRange range;
    int from, to, copies;
    bool collate;
    std::vector<int> want;
  } cases[] = {
      {"all", prAllPages, 1, 3, 1, true, {1, 2, 3}},
      {"page 2 to 2", prPageNums, 2, 2, 1, true, {2}},
      {"the shown page", prSelection, 1, 3, 1, true, {3}},
      {"two copies of 2 to 3", prPageNums, 2, 3, 2, true, {2, 3, 2, 3}},
      {"uncollated", prPageNums, 2, 3, 2, false, {2, 2, 3, 3}},
  };
  form->PP.SetCurrentPage(3);
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir + "/datei" + std::to_string(k++) + ".pdf";
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      auto* d = static_cast<TPrintDialog*>(r.Dialog);
      d->PrintToFile = true;
      d->PrintFileName = WinPathW(out);
      d->PrintRange = c.range;
      d->FromPage = c.from;
      d->ToPage = c.to;
      d->Copies = c.copies;
      d->Collate = c.collate;
      return mrOk;
    });
    testhooks::Click(form->Druckenbtn, 5, 5);
    EXPECT_TRUE(testhooks::PrintedDocuments().empty());
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(infos.empty());
    const std::string info = Shell("pdfinfo '" + out + "'");
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), int(c.want.size())) << info;
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(pageText(out, int(i) + 1), texts[c.want[i]]) << "page " << i + 1;
  }
}

// The menu's printer setup: the printer, paper and orientation chosen there reach the
// program's printer, the preview reads them back and renders again; the print dialog's
// choice reaches the printer as well.
TEST_F(PrintPages, PrinterChosenInTheDialogsIsThePrinterThatPrints) {
  testhooks::PrintToPdf(dir + "/out%d.pdf", {"PDF", "Zweiter"});
  FreePrinter();
  ThreePages();
  TPrinterChoice offered;
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Drucker einrichten..."));
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* d = static_cast<TPrinterSetupDialog*>(r.Dialog);
    offered = d->Choice;
    d->Choice.PrinterIndex = 1;
    d->Choice.Orientation = poLandscape;
    d->Choice.PaperId = 11;  // A5
    d->Choice.PaperWidth = 1480;
    d->Choice.PaperHeight = 2100;
    return mrOk;
  });
  testhooks::Click(form->menubtn, 5, 5);
  // The dialog was offered the preview's paper.
  EXPECT_EQ(offered.PrinterIndex, 0);
  EXPECT_EQ(offered.Orientation, poPortrait);
  EXPECT_EQ(offered.PaperWidth, 2100);
  EXPECT_EQ(Printer()->PrinterName(), "Zweiter");
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  EXPECT_EQ(Printer()->PaperWidth(), 1480);
  // Rendered again on landscape A5.
  ASSERT_GE(form->PP.GetTotalPages(), 1);
  EXPECT_EQ(form->PP.GetPage(1)->Width(), 2100);
  EXPECT_EQ(form->PP.GetPage(1)->Height(), 1480);
  EXPECT_GT(form->PP.GetTotalPages(), 3);  // smaller pages: more of them
  // The print limits: the whole sheet of this printer, which has no margins.
  EXPECT_NEAR(form->PP.PrintableArea().Right, 1480, 3);
  EXPECT_NEAR(form->PP.PrintableArea().Bottom, 2100, 3);

  DialogAnswer a;
  Answer(a);
  testhooks::Click(form->Druckenbtn, 5, 5);
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  const testhooks::TPrintedDocument& d = testhooks::PrintedDocuments()[0];
  EXPECT_EQ(d.PrinterName, "Zweiter");
  EXPECT_TRUE(d.Landscape);
  EXPECT_EQ(d.PaperWidth, 1480);
  EXPECT_EQ(d.PaperHeight, 2100);

  // The print dialog picks the first printer again.
  testhooks::ClearPrintedDocuments();
  testhooks::PushModalAnswer([](TModalRequest& r) {
    static_cast<TPrintDialog*>(r.Dialog)->Choice.PrinterIndex = 0;
    return mrOk;
  });
  testhooks::Click(form->Druckenbtn, 5, 5);
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  EXPECT_EQ(testhooks::PrintedDocuments()[0].PrinterName, "PDF");
}

// ---------------------------------------------------------------- a real print queue

TEST_F(PrintPages, TwoPagesThroughARealQueueArriveAsPdf) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private cupsd";
  if (!std::filesystem::exists("/usr/sbin/cupsd") || !std::filesystem::exists("/usr/lib/cups/backend/cups-pdf") ||
      !std::filesystem::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") || !HavePoppler())
    GTEST_SKIP() << "cups, printer-driver-cups-pdf and poppler-utils needed";
  // The scheduler's filters run as another user, who must reach the spool wherever the checkout lies.
  const testsupport::OpenTempDir spool("cups");
  testsupport::PrivateCups cups;
  if (!cups.Start(spool.Path() + "/cups")) GTEST_SKIP() << "cupsd did not start";
  ASSERT_TRUE(cups.AddQueue("PelorinPDF", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "", "cups-pdf:/")) << cups.ErrorLog();
  ::setenv("CUPS_SERVER", cups.Server().c_str(), 1);
  testhooks::PrintToDevice();
  FreePrinter();
  const int index = Printer()->Printers()->IndexOf("PelorinPDF");
  if (index < 0) GTEST_SKIP() << "the queue is not seen";
  Printer()->SetPrinterIndex(index);
  // cups-pdf writes into the PDF folder of the job's user, which other runs of this test share;
  // the file is named after the document, so a title of this process's own finds it.
  const passwd* pw = ::getpwuid(::geteuid());
  const std::string out = std::string(pw ? pw->pw_dir : "/root") + "/PDF";
  const std::string title = "Pelorin-" + std::to_string(::getpid());
  ProgrammInfo.Title = title;

  form->ResetJob();
  form->SetHeaderTexts("Pelorin", "", "", "???");
  form->AddTableSpec("0,50,*");
  for (int k = 0; k < 70; ++k) form->AddLine("Bild" + std::to_string(k) + ".jpg|" + std::to_string(k * 1024));
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  ASSERT_EQ(form->PP.GetTotalPages(), 2);
  testhooks::PushModalAnswer(testhooks::AnswerWith(mrOk));
  testhooks::Click(form->Druckenbtn, 5, 5);
  EXPECT_TRUE(infos.empty());

  // Done once the queue has no job left and the file ends; the count only guards against a hang.
  std::string arrived;
  for (int k = 0; k < 1200 && arrived.empty(); ++k) {
    ::usleep(100000);
    if (!cups.WaitIdle("PelorinPDF")) break;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(out, ec)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".pdf" && name.rfind(title, 0) == 0) arrived = e.path().string();
    }
    if (!arrived.empty()) {
      const std::string b = testsupport::ReadBytes(arrived);
      if (b.find("%%EOF", b.size() > 64 ? b.size() - 64 : 0) == std::string::npos) arrived.clear();
    }
  }
  ASSERT_FALSE(arrived.empty()) << cups.ErrorLog();
  const std::string info = Shell("pdfinfo '" + arrived + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // The queue's own chain (PostScript and back) re-encodes the fonts, so the names do not come
  // back letter for letter; every page still carries its text as text.
  EXPECT_NE(Shell("pdffonts '" + arrived + "' 2>/dev/null").find("yes"), std::string::npos);
  for (int page : {1, 2}) {
    const std::string p = std::to_string(page);
    const std::string text = Shell("pdftotext -f " + p + " -l " + p + " '" + arrived + "' - 2>/dev/null");
    EXPECT_GT(text.size(), 200u) << "page " << page;
  }
  if (!getenv("KEEP_PRINTED")) std::filesystem::remove(arrived);
}

}  // namespace
