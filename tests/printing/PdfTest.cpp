/*
 * Checks the PDF export of the print preview in three ways. SaveAsPDFTo is driven against a
 * recording target so the exact call sequence can be compared. The paper tables and file-name
 * helpers the export relies on are checked directly. SaveAsPDF writes a real file from a job laid
 * out by the interpreter. Pages reach the exporter only through a TPrintPreview filled beforehand,
 * either by AddPages or by TDruckJob::RunScript through a TPreviewPages adapter. pdfinfo and
 * pdftoppm are used only where they are installed, with a byte scan of the file as the fallback.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/Pdf.h"
#include "platform/gui/QtApp.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_job.h"
#include "printing/druck_paper_.h"
#include "printing/druck_pdf_.h"
#include "printing/druck_preview_.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes down every call.
class RecTarget : public TPdfTarget {
 public:
  // Each override appends one readable line to calls, so a test can compare the whole sequence
  // with a single vector equality; numbers are written in decimal and the file name is converted
  // to ANSI.
  void BeginDoc(const WideString& f) override { calls.push_back("BeginDoc " + WideToAnsi(f)); }
  void SetDocumentInfo(int i, const AnsiString& t) override {
    calls.push_back("Info " + std::to_string(i) + " " + t);
  }
  void NewPage() override { calls.push_back("NewPage"); }
  void SetPage(int c, int o, int w, int h) override {
    calls.push_back("SetPage " + std::to_string(c) + " " + std::to_string(o) + " " +
                    std::to_string(w) + " " + std::to_string(h));
  }
  // The page data is ignored; only whether its size is positive matters, giving "Page" or "Page
  // empty". With throwOnPage set, the call is recorded first and then throws, so the log shows how
  // far the export got.
  bool PrintPageM(const void*, int n) override {
    calls.push_back(n > 0 ? "Page" : "Page empty");
    if (throwOnPage) throw std::runtime_error("kaputt");
    return true;
  }
  bool EndDoc() override {
    calls.push_back("EndDoc");
    return true;
  }
  std::vector<std::string> calls;
  bool throwOnPage = false;
};

// BeginDoc opens the first page, so only n - 1 NewPage calls follow, and the rectangle lands on
// the last page only. For n = 2: BeginDoc, one NewPage, a rectangle on page 2, EndDoc.
void AddPages(TPrintPreview& pp, int n) {
  pp.BeginDoc();
  for (int k = 1; k < n; ++k) pp.NewPage();
  if (TCanvas* c = pp.GetCanvas()) c->Rectangle(10, 10, 100, 100);
  pp.EndDoc();
}

using testsupport::Shell;

bool Have(const char* tool) { return testsupport::HaveTool(tool); }

class PdfSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
};

TEST_F(PdfSaveTest, CallOrderAndPaperOfEveryPage) {
  struct Case {
    int pages;
    int w, h;  // 0.1 mm
    TPrinterOrientation o;
    std::vector<std::string> want;
  } cases[] = {
      {0, 2100, 2970, poPortrait, {}},
      {1, 2100, 2970, poPortrait, {"SetPage 2 0 21000 29700", "Page"}},
      {2, 2100, 2970, poLandscape,
       {"SetPage 2 1 29700 21000", "Page", "NewPage", "SetPage 2 1 29700 21000", "Page"}},
      {1, 1234, 2345, poPortrait, {"SetPage 0 0 12340 23450", "Page"}},   // own size
      {1, 1000, 1480, poPortrait, {"SetPage 0 0 10000 14800", "Page"}},   // postcard: no code
      {1, 1100, 2200, poPortrait, {"SetPage 15 0 11000 22000", "Page"}},  // DL envelope
  };
  // Sizes go in as 0.1 mm and reach SetPage ten times larger (2100 gives 21000); landscape swaps
  // the two sides and passes orientation 1. The first SetPage number is the paper's PdfPaperCode,
  // 0 where no coded paper matches. With zero pages, only the begin, info and end calls remain.
  for (const Case& c : cases) {
    TPrintPreview pp;
    pp.SetUnits(mmLoMetric);
    pp.SetPaperSize(c.w, c.h);
    pp.SetOrientation(c.o);
    if (c.pages) AddPages(pp, c.pages);  // a rendering empties the document information
    pp.info_Producer = u"P";
    pp.info_Author = W("Jörg");
    pp.info_Subject = u"S";
    RecTarget t;
    EXPECT_TRUE(SaveAsPDFTo(pp, t, u"C:\\x.pdf"));
    // Info calls come in the order 0, 2, 1, 3, 4, and fields left unset are still sent with an
    // empty text.
    std::vector<std::string> want = {"BeginDoc C:\\x.pdf", "Info 0 P", "Info 2 ", "Info 1 " + A("Jörg"),
                                     "Info 3 S", "Info 4 "};
    want.insert(want.end(), c.want.begin(), c.want.end());
    want.push_back("EndDoc");
    EXPECT_EQ(t.calls, want) << c.pages << " " << c.w;
  }
}

// The target throws on the first page; the exception leaves SaveAsPDFTo, yet EndDoc is still
// called on the target, so the document is closed.
TEST_F(PdfSaveTest, FailingPageStillEndsTheDocument) {
  TPrintPreview pp;
  AddPages(pp, 2);
  RecTarget t;
  t.throwOnPage = true;
  EXPECT_THROW(SaveAsPDFTo(pp, t, u"C:\\x.pdf"), std::runtime_error);
  ASSERT_FALSE(t.calls.empty());
  EXPECT_EQ(t.calls.back(), "EndDoc");
  // The program's save reports it as a failure with a reason.
  AnsiString err;
  // SaveAsPDF reports the failure instead of throwing: saving below a subfolder of the scratch
  // directory returns false and fills err.
  EXPECT_FALSE(SaveAsPDF(pp, WinPath(testsupport::ScratchDir("pdffail") + "/no/x.pdf"), &err));
  EXPECT_FALSE(err.empty());
}

// There are 67 paper types whose IDs strictly increase and skip 48 and 49; an unused ID such as 48
// maps back to pCustom.
TEST(PaperTableTest, IdsSizesAndCodes) {
  EXPECT_EQ(kPaperTypeCount, 67);
  int last = 0;
  for (int t = 0; t < kPaperTypeCount; ++t) {
    const int id = PaperSizeInfo(TPaperType(t)).ID;
    EXPECT_GT(id, last) << t;
    EXPECT_NE(id, 48);
    EXPECT_NE(id, 49);
    last = id;
  }
  EXPECT_EQ(PaperSizeInfo(pLetterExtra).ID, 50);
  EXPECT_EQ(PaperSizeInfo(pA3ExtraTransverse).ID, 68);
  EXPECT_EQ(PaperSizeInfo(pCustom).ID, 256);
  EXPECT_EQ(PaperSizeInfo(pEnvB6).Width, 1760);
  EXPECT_EQ(PaperSizeInfo(pFanfoldUSStd).Width, 14875);
  EXPECT_EQ(PaperSizeInfo(pA4Extra).Height, 12690);
  EXPECT_EQ(PaperTypeOfId(9), pA4);
  EXPECT_EQ(PaperTypeOfId(48), pCustom);
  // The size lookup accepts either orientation: 2970 x 2100 in 0.1 mm is still pA4, and 21590 x
  // 27940 in 0.01 mm is pLetter.
  EXPECT_EQ(PaperTypeOfSize(2970, 2100, mmLoMetric), pA4);
  EXPECT_EQ(PaperTypeOfSize(21590, 27940, mmHiMetric), pLetter);
  int w = 0, h = 0;
  // PaperSizeIn swaps the sides for landscape (A5 becomes 2100 x 1480) and returns false for
  // pCustom, which has no fixed size.
  ASSERT_TRUE(PaperSizeIn(pA5, mmLoMetric, poLandscape, w, h));
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(h, 1480);
  EXPECT_FALSE(PaperSizeIn(pCustom, mmLoMetric, poPortrait, w, h));
  // Codes of the PDF writer: no paper gives 7.
  for (int t = 0; t < kPaperTypeCount; ++t) EXPECT_NE(PdfPaperCode(TPaperType(t)), 7);
  EXPECT_EQ(PdfPaperCode(pA4), 2);
  EXPECT_EQ(PdfPaperCode(pEnv11), 19);
  EXPECT_EQ(PdfPaperCode(pCustom), 0);
  // pA2 gets code 0, the same as pCustom.
  EXPECT_EQ(PdfPaperCode(pA2), 0);
}

// MailPdfName trims the name, falls back to "brief.pdf" when it is blank, and replaces ':', '/'
// and '?' with '-'. PdfSaveName trims and drops a trailing dot before adding ".pdf", but keeps a
// name that already ends in ".pdf". PdfDialogStart returns the default folder for an empty name,
// returns a pdf file name unchanged in any letter case, and otherwise returns only its folder.
TEST(PdfNamesTest, MailAndSaveNames) {
  EXPECT_EQ(MailPdfName(""), "brief.pdf");
  EXPECT_EQ(MailPdfName("   "), "brief.pdf");
  EXPECT_EQ(MailPdfName(" CD: Fotos/2004? "), "CD- Fotos-2004-.pdf");
  EXPECT_EQ(PdfSaveName(" report. "), "report.pdf");
  EXPECT_EQ(PdfSaveName("C:\\a\\b.pdf"), "C:\\a\\b.pdf");
  EXPECT_EQ(PdfDialogStart("", "C:\\Eigene\\"), "C:\\Eigene\\");
  EXPECT_EQ(PdfDialogStart("C:\\a\\b.PdF", "C:\\Eigene\\"), "C:\\a\\b.PdF");
  EXPECT_EQ(PdfDialogStart("C:\\a\\b.txt", "C:\\Eigene\\"), "C:\\a\\");
}

// A two-page job laid out by the interpreter, saved and looked at.
TEST_F(PdfSaveTest, InterpretedJobBecomesATwoPagePdf) {
  TPrintPreview pp;
  TPreviewPages pages(pp);
  TDruckJob job;
  job.Kopf1.Footer = "Seite [seite]/[seiten]";
  std::vector<std::string> lines = {"°KS1_0_Pelorin||Archivliste", "°KS1_1_-", "°ÜFotos 2004",
                                    "°T1,50,25,*", "Name|Größe|Datum"};
  // Five heading and table lines plus 60 rows are expected to fill exactly two pages.
  for (int k = 0; k < 60; ++k)
    lines.push_back("Bild" + std::to_string(k) + ".jpg|" + std::to_string(k * 1024) + "|01.03.2004");
  for (const auto& l : lines) job.Lines.push_back(Utf8ToAnsi(l));
  job.RunScript(pages);
  pages.EndDoc();
  ASSERT_EQ(pp.GetTotalPages(), 2);
  const std::string dir = testsupport::ScratchDir("pdfjob");
  const std::string host = dir + "/liste.pdf";
  AnsiString err;
  ASSERT_TRUE(SaveAsPDF(pp, WinPath(host), &err)) << err;
  const std::string bytes = testsupport::ReadBytes(host);
  ASSERT_EQ(bytes.substr(0, 4), "%PDF");
  if (Have("pdfinfo")) {
    const std::string info = Shell("pdfinfo '" + host + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;
  } else {
    // Counts "/Type /Page" occurrences but compares 12 characters, so the page-tree entries "/Type
    // /Pages" are not counted.
    size_t n = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
      n += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(n, 2u);
  }
  if (Have("pdftoppm")) {
    const std::string shots = testsupport::BuildDir() + "/screenshots";
    std::filesystem::create_directories(shots);
    const std::string out = shots + "/pdf_job_page1";
    // Renders only page 1, at 60 dpi, into one PNG named after out; only its existence is checked.
    std::system(("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + host + "' '" + out + "'").c_str());
    EXPECT_TRUE(std::filesystem::exists(out + ".png"));
  }
}

}  // namespace
