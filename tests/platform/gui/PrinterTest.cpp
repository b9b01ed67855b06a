// The printer over the PDF hook: documents, pages, geometry of paper and orientation, the
// printer list and choice, abort, and the errors of calls out of order.
#include "platform/gui/Printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

using testsupport::Shell;

using testsupport::HaveTool;

class PrinterPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDir("printer");
    testhooks::PrintToPdf(dir + "/doc%d.pdf");
    testhooks::ClearPrintedDocuments();
    FreePrinter();
  }
  void TearDown() override {
    FreePrinter();
    testhooks::PrintToDevice();
  }
  std::string dir;
};

TEST_F(PrinterPdf, DocumentOfTwoPagesIsWrittenAndLogged) {
  TPrinter* p = Printer();
  p->Title = "Liste";
  p->SetCopies(2);
  p->BeginDoc();
  EXPECT_TRUE(p->Printing());
  EXPECT_EQ(p->PageNumber(), 1);
  EXPECT_EQ(p->Canvas()->Font()->PixelsPerInch(), 300);
  p->Canvas()->Brush()->SetColor(clBlack);
  p->Canvas()->FillRect(TRect{0, 0, 300, 300});
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  p->Canvas()->TextOut(100, 100, A("Größe"));
  p->EndDoc();
  EXPECT_FALSE(p->Printing());

  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  const testhooks::TPrintedDocument& d = testhooks::PrintedDocuments()[0];
  EXPECT_EQ(d.Title, "Liste");
  EXPECT_EQ(d.PrinterName, "PDF");
  EXPECT_EQ(d.Pages, 2);
  EXPECT_EQ(d.Copies, 2);
  EXPECT_FALSE(d.Aborted);
  EXPECT_EQ(d.File, dir + "/doc1.pdf");
  EXPECT_EQ(testsupport::ReadBytes(d.File).substr(0, 5), "%PDF-");
  EXPECT_FALSE(std::filesystem::exists(d.File + ".part"));

  if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
  EXPECT_NE(Shell("pdfinfo '" + d.File + "'").find("Pages:           2"), std::string::npos);
  // One inch square in black at the top-left corner of page 1 (no margin under the hook).
  const std::string ppm = dir + "/p1";
  Shell("pdftoppm -r 20 -f 1 -l 1 -gray '" + d.File + "' '" + ppm + "'");
  std::string img;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("p1", 0) == 0) img = testsupport::ReadBytes(e.path());
  ASSERT_FALSE(img.empty());
  // PGM: "P5\n<w> <h>\n255\n" then bytes.
  int w = 0, h = 0, maxv = 0, consumed = 0;
  ASSERT_EQ(std::sscanf(img.c_str(), "P5 %d %d %d%n", &w, &h, &maxv, &consumed), 3);
  const std::string px = img.substr(size_t(consumed) + 1);
  auto at = [&](int x, int y) { return uint8_t(px[size_t(y) * w + x]); };
  EXPECT_LT(at(10, 10), 60);   // inside the inch
  EXPECT_GT(at(40, 40), 200);  // well outside it
}

TEST_F(PrinterPdf, GeometryFollowsPaperAndOrientation) {
  struct Case {
    int id, w, h;
    TPrinterOrientation o;
    int pageW, pageH;
  } cases[] = {
      {kPaperA4, 2100, 2970, poPortrait, 2480, 3508},
      {kPaperA4, 2100, 2970, poLandscape, 3508, 2480},
      // A size of its own, given either way round.
      {kPaperCustom, 1500, 1000, poPortrait, 1181, 1772},
      {kPaperCustom, 1000, 1500, poLandscape, 1772, 1181},
  };
  TPrinter* p = Printer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.o));
    p->SetPaper(c.id, c.w, c.h);
    p->SetOrientation(c.o);
    EXPECT_EQ(p->PaperWidth(), std::min(c.w, c.h));
    EXPECT_EQ(p->XDPI(), 300);
    // Sizes pass through whole points on the PDF side: a few pixels at 300 dpi.
    EXPECT_NEAR(p->PageWidth(), c.pageW, 3);
    EXPECT_NEAR(p->PageHeight(), c.pageH, 3);
    EXPECT_NEAR(p->PhysicalWidth(), c.pageW, 3);
    EXPECT_EQ(p->PhysicalOffsetX(), 0);
    // The document's page has the same size.
    p->BeginDoc();
    EXPECT_NEAR(p->PageWidth(), c.pageW, 3);
    p->EndDoc();
    EXPECT_EQ(testhooks::PrintedDocuments().back().Landscape, c.o == poLandscape);
  }
}

TEST_F(PrinterPdf, SettingsWaitWhilePrintingAndCopiesStayPositive) {
  TPrinter* p = Printer();
  p->SetCopies(0);
  EXPECT_EQ(p->Copies(), 1);
  p->SetPaper(kPaperCustom, 0, 40000);
  EXPECT_EQ(p->PaperWidth(), 1);
  EXPECT_EQ(p->PaperHeight(), 32767);
  p->SetPaper(kPaperA4, 2100, 2970);
  p->BeginDoc();
  p->SetOrientation(poLandscape);
  p->SetCopies(3);
  p->SetPaper(kPaperCustom, 1000, 1000);
  EXPECT_EQ(p->Orientation(), poPortrait);
  EXPECT_EQ(p->Copies(), 1);
  EXPECT_EQ(p->PaperWidth(), 2100);
  p->EndDoc();
}

TEST_F(PrinterPdf, CallsOutOfOrderRaise) {
  TPrinter* p = Printer();
  EXPECT_THROW(p->NewPage(), EPrinter);
  EXPECT_THROW(p->EndDoc(), EPrinter);
  p->Abort();  // nothing open: nothing happens
  EXPECT_FALSE(p->Aborted());
  p->BeginDoc();
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_TRUE(p->Printing());
  p->EndDoc();
}

TEST_F(PrinterPdf, AbortLeavesNoFile) {
  TPrinter* p = Printer();
  p->BeginDoc();
  p->Canvas()->TextOut(10, 10, "x");
  p->NewPage();
  p->Abort();
  EXPECT_FALSE(p->Printing());
  EXPECT_TRUE(p->Aborted());
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(testhooks::PrintedDocuments()[0].Aborted);
  EXPECT_TRUE(testhooks::PrintedDocuments()[0].File.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The next document starts clean and gets the next number.
  p->BeginDoc();
  EXPECT_FALSE(p->Aborted());
  p->EndDoc();
  EXPECT_EQ(testhooks::PrintedDocuments().back().File, dir + "/doc2.pdf");
}

TEST_F(PrinterPdf, PrinterListAndChoice) {
  testhooks::PrintToPdf(dir + "/x.pdf", {"Laser", "Tinte"});
  TPrinter* p = Printer();
  EXPECT_EQ(p->Printers()->Count(), 2);
  EXPECT_EQ(p->PrinterIndex(), 0);  // the default is the first
  p->SetPrinterIndex(1);
  EXPECT_EQ(p->PrinterIndex(), 1);
  EXPECT_EQ(p->PrinterName(), "Tinte");
  EXPECT_THROW(p->SetPrinterIndex(2), EPrinter);
  EXPECT_EQ(p->PrinterName(), "Tinte");
  p->BeginDoc();
  p->EndDoc();
  EXPECT_EQ(testhooks::PrintedDocuments().back().PrinterName, "Tinte");
  p->SetPrinterIndex(-1);
  EXPECT_EQ(p->PrinterName(), "Laser");
}

TEST_F(PrinterPdf, NoPrinterInstalled) {
  testhooks::PrintToPdf(dir + "/x.pdf", {});
  TPrinter* p = Printer();
  EXPECT_FALSE(p->HasPrinters());
  EXPECT_EQ(p->PrinterIndex(), -1);
  EXPECT_EQ(p->PrinterName(), "");
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_FALSE(p->Printing());
  EXPECT_TRUE(testhooks::PrintedDocuments().empty());
}

}  // namespace
