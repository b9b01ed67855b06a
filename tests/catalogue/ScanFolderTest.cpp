// The folder scan on the fixture carrier: exact archive lines and descriptions, pruning of
// folders without accepted files, container blocks, "QMV.DIZ" and description files.
#include <gtest/gtest.h>

#include "catalogue/NeueDatei_scan.h"
#include "platform/text/Exceptions.h"
#include "tests/catalogue/fixtures/scan/ScanFixture.h"

using namespace scantest;

namespace {

struct ScanFolder : Carrier {
  TScanOptions Options() const {
    TScanOptions o;
    o.FilIn = kFilIn;
    o.FilEx = kFilEx;
    o.Dateihinzu = kDescMasks;
    return o;
  }
  bool Scan(const TScanOptions& o, Lines& lines, Lines& desc, Lines* steps = nullptr) {
    TFolderScan scan(o, lines, desc);
    if (steps) scan.OnStep = [steps](const AnsiString& t) { steps->push_back(t); };
    return scan.ScanFolder(u"Q:\\");
  }
};

}  // namespace

TEST_F(ScanFolder, FixtureTreeGivesExactBlocksDescriptionsAndSteps) {
  ASSERT_EQ(43u, kRootReadme.size());
  ASSERT_EQ(134u, kDiz.size());
  Lines lines{"line 0"}, desc, steps;
  EXPECT_TRUE(Scan(Options(), lines, desc, &steps));
  Lines expected = ExpectedBlocks();
  expected.insert(expected.begin(), "line 0");
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(ExpectedDescriptions(), desc);
  // Each container before it is read, then once per folder (root last).
  EXPECT_EQ((Lines{"daten.zip", "alt1.zip", "", "", "", "", ""}), steps);
}

TEST_F(ScanFolder, KeptEmptyFoldersKeepTheirBlocksAndLines) {
  TScanOptions o = Options();
  o.LeereVerz = true;
  Lines lines, desc;
  EXPECT_TRUE(Scan(o, lines, desc));
  Lines expected = ExpectedBlocks();
  // Root block: the <Verz> lines of ALT and LEER stay.
  expected.insert(expected.begin() + 3, "<Verz>        06.05.02 07:08 ALT");
  expected.insert(expected.begin() + 6, "<Verz>        06.05.02 07:08 LEER");
  // ALT with its refused zip's block, after the root's zip blocks and before FOTOS.
  const Lines alt = {"\\ALT\\", "", "<Verz>        02.02.02 02:02 ..", "",
                     "\\ALT\\alt1.zip\\", "", "            5 24.03.03 09:05 B.TXT", ""};
  auto fotos = std::find(expected.begin(), expected.end(), "\\FOTOS\\");
  expected.insert(fotos, alt.begin(), alt.end());
  const Lines leer = {"\\LEER\\", "", "<Verz>        02.02.02 02:02 ..", ""};
  expected.insert(expected.end(), leer.begin(), leer.end());
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(ExpectedDescriptions(), desc);
}

TEST_F(ScanFolder, NothingAcceptedLeavesNoBlock) {
  TScanOptions o = Options();
  o.FilIn = "*.XYZ";
  Lines lines{"line 0"}, desc;
  EXPECT_FALSE(Scan(o, lines, desc));
  EXPECT_EQ(Lines{"line 0"}, lines);
  EXPECT_TRUE(desc.empty());
}

TEST_F(ScanFolder, PrunedSiblingsKeepTheRightParentLines) {
  // Many folders in a row, only every third one holding an accepted file: each pruned folder
  // takes exactly its own <Verz> line out of the parent's block.
  const std::string base = root + "/REIHE";
  for (int i = 0; i < 30; ++i) {
    const std::string d = base + "/D" + std::to_string(100 + i);
    testsupport::WriteBytes(d + (i % 3 == 0 ? "/ok.txt" : "/no.doc"), "x");
    if (i % 6 == 0) testsupport::WriteBytes(d + "/INNER/no.doc", "x");  // pruned below a kept one
  }
  TScanOptions o;
  o.FilIn = "*.TXT";
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  EXPECT_TRUE(scan.ScanFolder(u"Q:\\REIHE\\"));
  Lines verz, headers;
  for (const auto& l : lines) {
    if (l.starts_with("<Verz>") && l.substr(29) != "..") verz.push_back(l.substr(29));
    if (l.starts_with("\\")) headers.push_back(l);
  }
  Lines wantVerz, wantHeaders{"\\REIHE\\"};
  for (int i = 0; i < 30; i += 3) wantVerz.push_back("D" + std::to_string(100 + i));
  for (int i = 0; i < 30; i += 3) wantHeaders.push_back("\\REIHE\\D" + std::to_string(100 + i) + "\\");
  EXPECT_EQ(wantVerz, verz);
  EXPECT_EQ(wantHeaders, headers);
}

TEST_F(ScanFolder, DescriptionFiles) {
  Lines lines, desc;
  TFolderScan scan(TScanOptions{}, lines, desc);
  // An empty file leaves its key alone; trailing empty lines go, inner ones stay as " ".
  testsupport::WriteBytes(root + "/leer.txt", "");
  testsupport::WriteBytes(root + "/Text.txt", "\tA\x94\r\n\r\nB\nC\r\r\n");
  scan.AddFileAsDescription(u"Q:\\leer.txt");
  scan.AddFileAsDescription(u"Q:\\Text.txt");
  EXPECT_EQ((Lines{"\\LEER.TXT", "\\TEXT.TXT", A(" Aö"), " ", " B", " C"}), desc);
  try {
    scan.AddFileAsDescription(u"Q:\\FEHLT.TXT");
    FAIL() << "no error for a missing file";
  } catch (const EInOutError& e) {
    EXPECT_EQ("Die Datei Q:\\FEHLT.TXT konnte nicht gelesen werden.", e.Message);
  }
}

TEST_F(ScanFolder, DizWithoutAcceptedFileIsNotRead) {
  // The folder holds no accepted file (the DIZ itself is refused by the mask): its block is
  // pruned and its QMV.DIZ is not read.
  testsupport::WriteBytes(root + "/DIZONLY/QMV.DIZ", "X.JPG       text\r\n");
  testsupport::WriteBytes(root + "/DIZONLY/X.JPG.bak", "x");
  TScanOptions o;
  o.FilIn = "*.JPG";
  o.Zipadd = false;
  Lines lines, desc;
  TFolderScan scan(o, lines, desc);
  scan.ScanFolder(u"Q:\\DIZONLY\\");
  EXPECT_TRUE(desc.empty());
  EXPECT_TRUE(lines.empty());
}
