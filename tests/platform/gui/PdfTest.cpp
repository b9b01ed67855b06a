#include "platform/gui/Pdf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/Metafile.h"
#include "platform/gui/QtApp.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

std::string PageBytes(int w, int h, TColor c) {
  TMetafile mf;
  mf.SetUnitsPerInch(254);
  mf.SetSize(w, h);
  TMetafileCanvas cv(mf);
  cv.Brush()->SetColor(c);
  cv.Rectangle(100, 100, w - 100, h - 100);
  cv.Close();
  return mf.SaveToBytes();
}

using testsupport::Shell;

// The value of a pdfinfo line ("Pages:", "Page    1 size:"), trimmed.
std::string Field(const std::string& info, const std::string& key) {
  size_t at = info.find(key);
  if (at == std::string::npos) return "";
  at = info.find_first_not_of(' ', at + key.size());
  return info.substr(at, info.find('\n', at) - at);
}

bool HavePdfInfo() { return std::system("command -v pdfinfo >/dev/null 2>&1") == 0; }

class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    dir = testsupport::ScratchDir("pdf");
  }
  std::string dir;
};

TEST_F(PdfDocumentTest, PagesKeepTheirOwnSizeAndOrientation) {
  const std::string host = dir + "/zwei.pdf";
  TPdfDocument doc;
  doc.BeginDoc(WinPath(host));
  ASSERT_TRUE(doc.Active()) << doc.LastError();
  doc.SetDocumentInfo(pdfInfoAuthor, A("Jörg Müller"));
  doc.SetDocumentInfo(pdfInfoTitle, "Liste");
  doc.SetPage(2, 0, 21000, 29700);
  std::string p1 = PageBytes(2100, 2970, clRed);
  EXPECT_TRUE(doc.PrintPageM(p1.data(), int(p1.size())));
  doc.NewPage();
  doc.SetPage(2, 1, 29700, 21000);
  std::string p2 = PageBytes(2970, 2100, clBlue);
  EXPECT_TRUE(doc.PrintPageM(p2.data(), int(p2.size())));
  EXPECT_TRUE(doc.EndDoc()) << doc.LastError();
  EXPECT_EQ(doc.PageCount(), 2);
  const std::string bytes = testsupport::ReadBytes(host);
  ASSERT_EQ(bytes.substr(0, 4), "%PDF");
  EXPECT_NE(bytes.find(AnsiToUtf8(A("Jörg Müller"))), std::string::npos);
  if (!HavePdfInfo()) GTEST_SKIP() << "pdfinfo not installed";
  const std::string info = Shell("pdfinfo -f 1 -l 2 '" + host + "'");
  EXPECT_EQ(Field(info, "Pages:"), "2") << info;
  EXPECT_EQ(Field(info, "Page    1 size:").substr(0, 9), "595 x 842") << info;
  EXPECT_EQ(Field(info, "Page    2 size:").substr(0, 9), "842 x 595") << info;
  EXPECT_EQ(Field(info, "Title:"), "Liste") << info;
}

TEST_F(PdfDocumentTest, FailuresLeaveNoFileAndKeepAnOlderOne) {
  // A folder that does not exist.
  {
    TPdfDocument doc;
    doc.BeginDoc(WinPath(dir + "/fehlt/x.pdf"));
    EXPECT_FALSE(doc.Active());
    std::string p = PageBytes(2100, 2970, clRed);
    EXPECT_FALSE(doc.PrintPageM(p.data(), int(p.size())));
    EXPECT_FALSE(doc.EndDoc());
    EXPECT_FALSE(doc.LastError().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/fehlt"));
  }
  // A damaged page: the older file stays as it was.
  const std::string host = dir + "/alt.pdf";
  testsupport::WriteBytes(host, "alte Datei");
  {
    TPdfDocument doc;
    doc.BeginDoc(WinPath(host));
    doc.SetPage(2, 0, 21000, 29700);
    std::string bad = "kein Bild";
    EXPECT_FALSE(doc.PrintPageM(bad.data(), int(bad.size())));
    EXPECT_FALSE(doc.EndDoc());
    EXPECT_FALSE(doc.LastError().empty());
  }
  EXPECT_EQ(testsupport::ReadBytes(host), "alte Datei");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(PdfDocumentTest, DocumentWithoutPagesIsStillReadable) {
  const std::string host = dir + "/leer.pdf";
  TPdfDocument doc;
  doc.BeginDoc(WinPath(host));
  EXPECT_TRUE(doc.EndDoc());
  EXPECT_EQ(testsupport::ReadBytes(host).substr(0, 4), "%PDF");
  if (HavePdfInfo()) {
    EXPECT_EQ(Field(Shell("pdfinfo '" + host + "'"), "Pages:"), "1");
  }
}

}  // namespace
