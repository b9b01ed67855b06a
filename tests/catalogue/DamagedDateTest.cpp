// An archive line whose date column holds a number beyond 16 bits: the folder listing, the
// search, the find-new compare and the information reader keep every line and lose only the
// damaged date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/Archivinfo_reader.h"
#include "catalogue/Pelor_model.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/SuchText_search.h"
#include "catalogue/abziehen_logic.h"
#include "platform/system/Paths.h"
#include "services/Utili2_dates.h"
#include "tests/support/TestSupport.h"

namespace {

const char* const kHome = "http://h";
// The year 70000 does not fit in 16 bits. kGood uses the two-digit year the archive lines hold.
const char* const kBad = "01.01.70000 0:";
const char* const kGood = "24.03.03 09:05";

// The root holds a folder and three files of sizes 10, 20 and 30, the middle one with the damaged
// date. The information line's Create date is damaged as well.
plr::ArchiveLines Damaged() {
  plr::Tarchivinfo info;
  info.Source = "D:\\";
  info.Create = kBad;
  return {plr::HeaderLine("Pelorin", kHome),
          plr::ArchivInfoText(info),
          "\\",
          "",
          plr::FolderEntryLine(kBad, "FOTOS"),
          plr::FileEntryLine(10, kGood, "VORHER.TXT"),
          plr::FileEntryLine(20, kBad, "KAPUTT.TXT"),
          plr::FileEntryLine(30, kGood, "NACHHER.TXT"),
          "",
          "\\FOTOS\\",
          "",
          plr::FolderEntryLine(kGood, ".."),
          "",
          plr::EndMarkerLine(kHome)};
}

// Each test writes the damaged archive as CD1.plr in a scratch folder and keeps its Windows path.
struct DamagedDate : ::testing::Test {
  std::string dir = testsupport::ScratchDir("damageddate");
  AnsiString file;
  void SetUp() override {
    testsupport::WriteBytes(dir + "/CD1.plr", JoinArchiveLines(Damaged()));
    file = WinPath(dir + "/CD1.plr");
  }
};

}  // namespace

TEST(DamagedDateReader, SafeReaderGivesTheEmptyDate) {
  // The plain reader throws ERangeError on the damaged date. The safe reader gives 0 instead and
  // agrees with the plain reader on a good date.
  EXPECT_THROW(StrToDateTimeEx(kBad, ""), ERangeError);
  EXPECT_DOUBLE_EQ(0, StrToDateTimeSafe(kBad, ""));
  EXPECT_DOUBLE_EQ(StrToDateTimeEx(kGood, ""), StrToDateTimeSafe(kGood, ""));
}

TEST_F(DamagedDate, ListingKeepsEveryRow) {
  // Every prompt answers Abort and every progress callback does nothing, so opening runs without a
  // user.
  TArchiveModel model{TModelPrompts{[](const AnsiString&) { return TSaveAnswer::Abort; },
                                    [](const AnsiString&) {}},
                      TModelProgress{[](const AnsiString&) {}, TReadWait{[](const AnsiString&) {}, [](int) {}, [] {}}}, kHome};
  ASSERT_EQ(TOpenResult::Opened, model.Open(file));
  // "?:\\" asks for the archive's root folder.
  const TFolderListing root = model.ListFolder("?:\\");
  ASSERT_TRUE(root.Found);
  std::vector<AnsiString> names;
  for (const auto& r : root.Rows) names.push_back(r->Name);
  EXPECT_EQ((std::vector<AnsiString>{"FOTOS", "VORHER.TXT", "KAPUTT.TXT", "NACHHER.TXT", ".."}), names);
  // The FOTOS row has the damaged date and gets 0, as does KAPUTT.TXT below. The rows around them
  // keep their dates.
  EXPECT_DOUBLE_EQ(0, root.Rows[0]->Date);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx(kGood, ""), root.Rows[1]->Date);
  EXPECT_DOUBLE_EQ(0, root.Rows[2]->Date);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx(kGood, ""), root.Rows[3]->Date);
  // 60 is 10 + 20 + 30, so the file with the damaged date still counts toward the bytes.
  EXPECT_EQ(60, root.Bytes);
}

TEST_F(DamagedDate, SearchFindsTheDamagedLine) {
  const std::string bytes = JoinArchiveLines(Damaged());
  const std::vector<std::string_view> lines = plr::SplitLines(bytes);
  TSuchSearch search;
  // "*.TXT" matches the three files. Hits come in line order, so index 1 is KAPUTT.TXT.
  ASSERT_TRUE(search.SearchLines(lines, "CD1", "*.TXT"));
  ASSERT_EQ(3u, search.Hits().size());
  EXPECT_EQ("KAPUTT.TXT", search.Hits()[1].Name);
  EXPECT_DOUBLE_EQ(0, search.Hits()[1].Date);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx(kGood, ""), search.Hits()[2].Date);
}

TEST_F(DamagedDate, FindNewAndInformationReadTheRest) {
  TAbziehLogic logic;
  logic.Running = true;
  TAbziehArchiv a;
  ASSERT_TRUE(logic.ReadArchiveFileList(file, a));
  // Three files and 60 bytes: the folder entries are not counted, and the damaged line is.
  EXPECT_EQ(3, a.Count);
  EXPECT_EQ(60, a.Size);

  const TArchiveInfo info = ReadArchiveInfo(file, true);
  // The damaged Create date does not make the information invalid, and the source and file count
  // are still read.
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ("D:\\", info.Source);
  EXPECT_EQ(3, info.Files);
}
