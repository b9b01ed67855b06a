// The open archive model: opening, folder index, rows of a folder, descriptions, the memo
// write-back, removal of entries and saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "catalogue/Pelor_model.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Paths.h"
#include "services/Utili2_dates.h"
#include "tests/support/TestSupport.h"

namespace {

const char* const kHome = "http://h";
const AnsiString kDate = plr::EntryDateText(2003, 3, 24, 9, 5);

plr::ArchiveLines Listing() {
  plr::Tarchivinfo info;
  info.Source = "D:\\";
  info.Kat = "Neu";
  info.FilIn = "*.*";
  info.Changed = true;
  return {
      plr::HeaderLine("Pelorin", kHome),             // 0
      plr::ArchivInfoText(info),                     // 1
      plr::BlockHeader("\\"),                        // 2
      "",                                            // 3
      plr::FolderEntryLine(kDate, "FOTOS"),          // 4
      plr::FolderEntryLine(kDate, "FOTOSALT"),       // 5
      plr::FileEntryLine(1234, kDate, "README.TXT"), // 6
      plr::FileEntryLine(500, kDate, "A.zip"),       // 7
      plr::FileEntryLine(77, kDate, "B.ZIP"),        // 8 (no block of its own)
      "",                                            // 9
      "\\A.zip\\",                                   // 10
      "",
      plr::FolderEntryLine(plr::kDateInnerFolder, "SUB"),
      plr::FileEntryLine(10, plr::kDateNone, "IN.TXT"),
      "",
      "\\A.zip\\SUB\\",                              // 15
      "",
      plr::FileEntryLine(5, plr::kDateNone, "X.TXT"),
      "",
      "\\FOTOS\\",                                   // 19
      "",
      plr::FolderEntryLine(kDate, ".."),
      plr::FolderEntryLine(kDate, "2003"),
      plr::FileEntryLine(2000, kDate, "BILD.JPG"),
      "",
      "\\FOTOS\\2003\\",                             // 25
      "",
      plr::FolderEntryLine(kDate, ".."),
      plr::FileEntryLine(3000, plr::EntryDateText(1989, 3, 15, 12, 0), "P1.JPG"),
      "",
      "\\FOTOSALT\\",                                // 30
      "",
      plr::FolderEntryLine(kDate, ".."),
      plr::FileEntryLine(1, kDate, "ALT.TXT"),
      "",
  };
}

plr::ArchiveLines Descriptions() {
  return {
      plr::EndMarkerLine(kHome),
      "\\README.TXT", " Hallo", " Welt",
      "\\FOTOS\\BILD.JPG", " Ein Bild",
      "\\FOTOS\\2003\\P1.JPG", " Erstes",
      "\\A.ZIP\\IN.TXT", " innen",
      "\\FOTOS", " Ordner",
      "\\FOTOSALT\\ALT.TXT", " bleibt",
  };
}

plr::ArchiveLines Sample() {
  plr::ArchiveLines l = Listing();
  for (auto& d : Descriptions()) l.push_back(d);
  return l;
}

std::vector<AnsiString> Names(const TFolderListing& f) {
  std::vector<AnsiString> n;
  for (const auto& r : f.Rows) n.push_back(r->Name);
  return n;
}

bool HasLine(const plr::ArchiveLines& lines, const AnsiString& s) {
  return std::find(lines.begin(), lines.end(), s) != lines.end();
}

struct Model : ::testing::Test {
  std::string dir = testsupport::ScratchDir("model");
  std::vector<AnsiString> asked, errors;
  TSaveAnswer answer = TSaveAnswer::Abort;
  std::vector<AnsiString> waits;
  std::vector<int> percents;
  int stops = 0;
  TArchiveModel model{
      TModelPrompts{[this](const AnsiString& t) {
                      asked.push_back(t);
                      return answer;
                    },
                    [this](const AnsiString& t) { errors.push_back(t); }},
      TModelProgress{[this](const AnsiString& t) { waits.push_back(t); },
                     TReadWait{[this](const AnsiString& t) { waits.push_back(t); },
                               [this](int p) { percents.push_back(p); }, [this] { ++stops; }}},
      kHome};

  std::string Host(const std::string& name) const { return dir + "/" + name; }
  AnsiString Write(const std::string& name, const plr::ArchiveLines& lines) {
    testsupport::WriteBytes(Host(name), JoinArchiveLines(lines));
    return WinPath(Host(name));
  }
  AnsiString OpenSample(const std::string& name = "CD1.plr") {
    const AnsiString file = Write(name, Sample());
    EXPECT_EQ(TOpenResult::Opened, model.Open(file));
    return file;
  }
};

}  // namespace

TEST_F(Model, OpeningIndexesBlocksAndBuildsTheTree) {
  const AnsiString file = OpenSample();
  EXPECT_TRUE(model.IsOpen());
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(Sample(), model.Lines());  // nothing added to a complete file
  EXPECT_EQ(static_cast<int>(Listing().size()) + 1, model.EndIndex());
  EXPECT_EQ("CD1.plr", model.FileName());
  EXPECT_EQ("CD1", model.Title());
  EXPECT_EQ("?:\\", model.TopFolder());
  EXPECT_EQ("?:\\", model.CurrentFolder());
  EXPECT_EQ(file.substr(0, file.size() - 3) + "ICO", ArchiveIconFile(file));

  ASSERT_EQ(6, model.FolderCount());
  const std::pair<const char*, int> blocks[] = {{"\\", 4},        {"\\A.zip\\", 12},
                                               {"\\A.zip\\SUB\\", 17}, {"\\FOTOS\\", 21},
                                               {"\\FOTOS\\2003\\", 27}, {"\\FOTOSALT\\", 32}};
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(blocks[p - 1].first, model.Folder(p).Header);
    EXPECT_EQ(blocks[p - 1].second, model.Folder(p).FirstEntry);
  }
  EXPECT_EQ(4, model.FindFolder("?:\\fotos\\"));
  EXPECT_EQ(4, model.FindFolder("\\FOTOS"));
  EXPECT_EQ(0, model.FindFolder("?:\\NICHTDA\\"));

  const std::vector<TTreeFolder> tree = model.TreeFolders();
  ASSERT_EQ(6u, tree.size());
  EXPECT_EQ("CD1.plr\\", tree[0].Path);
  EXPECT_EQ("CD1.plr\\FOTOS\\2003\\", tree[4].Path);
  EXPECT_EQ(kTreeImageFolder, tree[0].Image);
  EXPECT_EQ(kTreeImageContainer, tree[1].Image);  // the zip block
  EXPECT_EQ(kTreeImageFolder, tree[2].Image);     // a folder inside it

  // Opening the same file again reloads nothing.
  model.MemoChanged({"x"});
  EXPECT_EQ(TOpenResult::AlreadyOpen, model.Open(file));
  EXPECT_TRUE(model.Modified());
}

TEST_F(Model, RowsOfAFolderMarkEnterableContainers) {
  OpenSample();
  TFolderListing root = model.ListFolder("?:\\");
  ASSERT_TRUE(root.Found);
  EXPECT_EQ((std::vector<AnsiString>{"FOTOS", "FOTOSALT", "README.TXT", "A.zip", "B.ZIP", ".."}),
            Names(root));
  EXPECT_FALSE(root.HasDotDot);  // the ".." row was added
  EXPECT_EQ(2, root.Folders);
  EXPECT_EQ(3, root.Files);
  EXPECT_EQ(1234 + 500 + 77, root.Bytes);
  EXPECT_TRUE(IsFolderRow(*root.Rows[0]));
  EXPECT_EQ(0, root.Rows[0]->Size);
  EXPECT_EQ(1234, root.Rows[2]->Size);
  EXPECT_DOUBLE_EQ(StrToDateTimeEx("24.03.03 09:05", ""), root.Rows[2]->Date);
  EXPECT_EQ(-500, root.Rows[3]->Size);  // A.zip has a block: enterable
  EXPECT_TRUE(IsEnterableRow(*root.Rows[3]));
  EXPECT_EQ(500, RowSize(*root.Rows[3]));
  EXPECT_EQ(77, root.Rows[4]->Size);  // B.ZIP has none: a plain file

  model.EnterFolder("A.zip");
  EXPECT_EQ("?:\\A.zip\\", model.CurrentFolder());
  TFolderListing zip = model.ListFolder(model.CurrentFolder());
  EXPECT_EQ((std::vector<AnsiString>{"SUB", "IN.TXT", ".."}), Names(zip));
  AnsiString select;
  ASSERT_TRUE(model.FolderUp(select));
  EXPECT_EQ("A.ZIP", select);
  EXPECT_EQ("?:\\", model.CurrentFolder());
  EXPECT_FALSE(model.FolderUp(select));  // the top folder

  model.SetCurrentFolder("?:\\fotos");  // found case-blind, "\" added
  TFolderListing fotos = model.ListFolder(model.CurrentFolder());
  EXPECT_TRUE(fotos.HasDotDot);
  EXPECT_EQ((std::vector<AnsiString>{"..", "2003", "BILD.JPG"}), Names(fotos));
  EXPECT_EQ(1, fotos.Folders);

  TFolderListing none = model.ListFolder("?:\\NICHTDA\\");
  EXPECT_FALSE(none.Found);
  EXPECT_EQ((std::vector<AnsiString>{".."}), Names(none));
}

TEST_F(Model, SummariesJoinLinesUpToEightyCharacters) {
  const AnsiString fifty(50, 'x');
  plr::ArchiveLines lines = Listing();
  for (const AnsiString& l :
       plr::ArchiveLines{plr::EndMarkerLine(kHome), "\\README.TXT", " " + fifty, " " + fifty,
                         " " + fifty, "\\FOTOS\\BILD.JPG", " a", " ", " b", "",
                         " nach Leerzeile", "\\FOTOSALT\\ALT.TXT", " eins", "\\NEXT", " zwei"})
    lines.push_back(l);
  ASSERT_EQ(TOpenResult::Opened, model.Open(Write("S.plr", lines)));
  const struct {
    const char* path;
    AnsiString summary;
  } cases[] = {
      {"?:\\README.TXT", fifty + "  " + fifty + "  "},       // the line crossing 80 is whole
      {"?:\\readme.txt", fifty + "  " + fifty + "  "},       // keys are upper-cased
      {"?:\\FOTOS\\BILD.JPG", "a    b  "},                  // stops before the empty line
      {"?:\\FOTOSALT\\ALT.TXT", "eins  "},                  // stops at the next key
      {"?:\\FOTOS\\2003\\P1.JPG", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.summary, model.GetDescriptionSummary(c.path));
  }
  EXPECT_EQ((std::vector<AnsiString>{"a", "", "b"}), model.Description("?:\\FOTOS\\BILD.JPG"));
  model.Close();
  EXPECT_EQ("", model.GetDescriptionSummary("?:\\README.TXT"));
}

TEST_F(Model, EditedDescriptionIsSavedWithOnlyItsSectionChanged) {
  const AnsiString file = OpenSample();
  std::vector<bool> flags;
  model.OnModifiedChanged = [&](bool f) { flags.push_back(f); };

  EXPECT_EQ((std::vector<AnsiString>{"Ein Bild"}), model.LoadMemo("?:\\FOTOS\\BILD.JPG"));
  EXPECT_EQ("\\FOTOS\\BILD.JPG", model.MemoKey());
  EXPECT_FALSE(model.Modified());  // showing is not editing
  model.MemoChanged({"a ", ""});
  EXPECT_TRUE(model.Modified());
  EXPECT_TRUE(model.MemoModified());
  // Filling the list's summaries does not lose the pending edit.
  EXPECT_EQ("Ein Bild  ", model.GetDescriptionSummary("?:\\FOTOS\\BILD.JPG"));
  EXPECT_TRUE(model.MemoModified());
  // Clicking another row writes the memo back.
  EXPECT_EQ((std::vector<AnsiString>{"Hallo", "Welt"}), model.LoadMemo("?:\\README.TXT"));
  EXPECT_FALSE(model.MemoModified());
  EXPECT_EQ("\\FOTOS\\BILD.JPG", model.LastCommittedKey());
  EXPECT_EQ("a    ", model.GetDescriptionSummary("?:\\FOTOS\\BILD.JPG"));

  ASSERT_TRUE(model.SaveArchive());
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ((std::vector<bool>{true, false}), flags);

  plr::ArchiveLines expected = Listing();
  for (const AnsiString& l : plr::ArchiveLines{
           plr::EndMarkerLine(kHome), "\\README.TXT", " Hallo", " Welt",
           "\\FOTOS\\2003\\P1.JPG", " Erstes", "\\A.ZIP\\IN.TXT", " innen", "\\FOTOS", " Ordner",
           "\\FOTOSALT\\ALT.TXT", " bleibt", "\\FOTOS\\BILD.JPG", " a", " "})
    expected.push_back(l);
  EXPECT_EQ(JoinArchiveLines(expected), testsupport::ReadBytes(HostPath(file)));
  EXPECT_EQ(expected, model.Lines());
  // No temporary file is left beside the archive.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(1, files);
}

TEST_F(Model, EmptyMemoRemovesTheDescriptionAndEveryOlderKeyOfTheFile) {
  plr::ArchiveLines lines = Sample();
  lines.push_back("\\README.TXT");  // a second key of the same file (kept and found texts)
  lines.push_back(" gefunden");
  ASSERT_EQ(TOpenResult::Opened, model.Open(Write("D.plr", lines)));

  model.LoadMemo("?:\\README.TXT");
  model.MemoChanged({"neu"});
  ASSERT_TRUE(model.CommitMemo());
  EXPECT_EQ("neu  ", model.GetDescriptionSummary("?:\\README.TXT"));
  EXPECT_FALSE(HasLine(model.Lines(), " gefunden"));
  EXPECT_FALSE(model.CommitMemo());  // nothing pending

  for (const std::vector<AnsiString>& empty : {std::vector<AnsiString>{}, {""}}) {
    model.LoadMemo("?:\\README.TXT");
    model.MemoChanged(empty);
    model.CommitMemo();
    EXPECT_EQ("", model.GetDescriptionSummary("?:\\README.TXT"));
    EXPECT_EQ(0, std::count(model.Lines().begin(), model.Lines().end(), "\\README.TXT"));
  }
  // Folder rows carry descriptions too.
  EXPECT_EQ((std::vector<AnsiString>{"Ordner"}), model.LoadMemo("?:\\FOTOS"));
}

TEST_F(Model, SaveOfferAndChangedFlag) {
  const AnsiString file = OpenSample();
  const std::string before = testsupport::ReadBytes(HostPath(file));
  EXPECT_TRUE(model.QuerySaveArchive());  // unchanged: no question
  EXPECT_TRUE(asked.empty());

  model.LoadMemo("?:\\README.TXT");
  model.MemoChanged({A("geändert")});
  answer = TSaveAnswer::Abort;
  EXPECT_FALSE(model.QuerySaveArchive());
  answer = TSaveAnswer::No;
  EXPECT_TRUE(model.QuerySaveArchive());
  ASSERT_EQ(2u, asked.size());
  EXPECT_EQ(A("Archiv wurde verändert. Sichern?"), asked[0]);
  EXPECT_EQ(before, testsupport::ReadBytes(HostPath(file)));
  EXPECT_TRUE(model.Modified());

  // Opening another archive offers the changed one first; Abort keeps it open.
  const AnsiString other = Write("CD2.plr", Sample());
  answer = TSaveAnswer::Abort;
  EXPECT_EQ(TOpenResult::Cancelled, model.Open(other));
  EXPECT_EQ(file, model.Path());
  EXPECT_TRUE(model.Modified());

  answer = TSaveAnswer::Yes;
  EXPECT_EQ(TOpenResult::Opened, model.Open(other));
  EXPECT_EQ(other, model.Path());
  EXPECT_FALSE(model.Modified());
  EXPECT_NE(before, testsupport::ReadBytes(HostPath(file)));
  EXPECT_EQ(A("geändert  "), [&] {
    TArchiveModel again({}, {}, kHome);
    again.Open(file);
    return again.GetDescriptionSummary("?:\\README.TXT");
  }());
}

TEST_F(Model, FailedSaveKeepsTheFlagAndTheQuestionFails) {
  const std::string sub = dir + "/weg";
  std::filesystem::create_directory(sub);
  testsupport::WriteBytes(sub + "/CD.plr", JoinArchiveLines(Sample()));
  ASSERT_EQ(TOpenResult::Opened, model.Open(WinPath(sub + "/CD.plr")));
  model.LoadMemo("?:\\README.TXT");
  model.MemoChanged({"x"});
  std::filesystem::remove_all(sub);

  answer = TSaveAnswer::Yes;
  EXPECT_FALSE(model.QuerySaveArchive());
  EXPECT_TRUE(model.Modified());
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(AnsiString::npos, errors[0].find("konnte nicht gespeichert werden"));
}

TEST_F(Model, MissingInvalidAndMarkerlessFiles) {
  const AnsiString file = OpenSample();
  EXPECT_EQ(TOpenResult::Missing, model.Open(WinPath(Host("nichtda.plr"))));
  EXPECT_TRUE(model.IsOpen());  // nothing changed
  EXPECT_EQ(file, model.Path());

  const AnsiString bad = Write("BAD.plr", {"PLR-Datei erstellt mit Pelorin http://h", "x"});
  EXPECT_EQ(TOpenResult::Invalid, model.Open(bad));
  EXPECT_FALSE(model.IsOpen());
  EXPECT_EQ(bad, model.Path());  // the overview takes its folder from it

  // Without an end marker one is appended (in memory only).
  const AnsiString open = Write("OFFEN.plr", Listing());
  ASSERT_EQ(TOpenResult::Opened, model.Open(open));
  EXPECT_EQ(plr::EndMarkerLine(kHome), model.Lines().back());
  EXPECT_EQ(static_cast<int>(model.Lines().size()), model.EndIndex());
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(JoinArchiveLines(Listing()), testsupport::ReadBytes(Host("OFFEN.plr")));

  // A marker on the last line is found: no second one.
  plr::ArchiveLines ended = Listing();
  ended.push_back(plr::EndMarkerLine(kHome));
  ASSERT_EQ(TOpenResult::Opened, model.Open(Write("ENDE.plr", ended)));
  EXPECT_EQ(ended, model.Lines());
}

TEST_F(Model, FolderNamesAreTakenAsWritten) {
  const AnsiString file = Write("E.plr", {plr::HeaderLine("P", kHome), "", "\\%HOME%\\", "",
                                          plr::FileEntryLine(1, kDate, "A"), ""});
  ASSERT_EQ(TOpenResult::Opened, model.Open(file));
  EXPECT_EQ("?:\\%HOME%\\", model.TopFolder());
  EXPECT_EQ((std::vector<AnsiString>{"A", ".."}), Names(model.ListFolder(model.CurrentFolder())));
}

TEST_F(Model, OldLayoutIsConvertedOnOpening) {
  const plr::ArchiveLines old = {
      "Daten des Archivs",
      "",
      "Verz C:\\FOTOS",
      "\\FOTOS",
      "         1234  24.03.03 09:05 A.TXT",
      "----",
      "A.TXT",
      " alt",
  };
  const AnsiString file = Write("ALT.plr", old);
  ASSERT_EQ(TOpenResult::Opened, model.Open(file));
  EXPECT_TRUE(std::string_view(model.Lines()[0]).starts_with("PLR-Datei erstellt mit "));
  EXPECT_EQ(JoinArchiveLines(old), testsupport::ReadBytes(Host("ALT.bak")));
  EXPECT_EQ(JoinArchiveLines(model.Lines()), testsupport::ReadBytes(Host("ALT.plr")));
  EXPECT_EQ("?:\\FOTOS\\", model.CurrentFolder());
  TFolderListing rows = model.ListFolder(model.CurrentFolder());
  EXPECT_EQ((std::vector<AnsiString>{"A.TXT", ".."}), Names(rows));
  EXPECT_EQ(1234, rows.Rows[0]->Size);
  EXPECT_EQ("alt  ", model.GetDescriptionSummary("?:\\FOTOS\\A.TXT"));

  // When the conversion cannot write its files, the old text is not shown as an archive.
  const AnsiString locked = Write("ZU.plr", old);
  std::filesystem::create_directory(Host("ZU.bak"));
  EXPECT_EQ(TOpenResult::Unreadable, model.Open(locked));
  EXPECT_FALSE(model.IsOpen());
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(JoinArchiveLines(old), testsupport::ReadBytes(Host("ZU.plr")));
}

TEST_F(Model, RemovingAFileEntryShiftsLaterFoldersAndDropsItsDescription) {
  OpenSample();
  std::vector<int> before;
  for (int p = 1; p <= model.FolderCount(); ++p) before.push_back(model.Folder(p).FirstEntry);
  const int end = model.EndIndex();

  const int fotos = model.FindFolder("?:\\FOTOS\\");
  EXPECT_FALSE(model.DeleteFileEntry(fotos, "bild.jpg").Done);  // names as written
  EXPECT_FALSE(model.Modified());
  model.SetCurrentFolder("?:\\FOTOS\\");
  TDeleteResult r = model.DeleteFileEntry(fotos, "BILD.JPG");
  ASSERT_TRUE(r.Done);
  EXPECT_TRUE(r.RemovedTreePaths.empty());
  EXPECT_TRUE(model.Modified());
  EXPECT_EQ(end - 1, model.EndIndex());
  for (int p = 1; p <= model.FolderCount(); ++p)
    EXPECT_EQ(before[p - 1] - (p > fotos ? 1 : 0), model.Folder(p).FirstEntry) << p;
  EXPECT_EQ((std::vector<AnsiString>{"..", "2003"}), Names(model.ListFolder("?:\\FOTOS\\")));
  EXPECT_EQ((std::vector<AnsiString>{"..", "P1.JPG"}),
            Names(model.ListFolder("?:\\FOTOS\\2003\\")));
  EXPECT_FALSE(HasLine(model.Lines(), "\\FOTOS\\BILD.JPG"));
  EXPECT_FALSE(HasLine(model.Lines(), " Ein Bild"));
  EXPECT_EQ("Erstes  ", model.GetDescriptionSummary("?:\\FOTOS\\2003\\P1.JPG"));
}

TEST_F(Model, RemovingAnEnterableContainerTakesItsBlocksAlong) {
  OpenSample();
  TDeleteResult r = model.DeleteFileEntry(1, "A.zip");
  ASSERT_TRUE(r.Done);
  EXPECT_EQ((std::vector<AnsiString>{"CD1.plr\\A.zip\\"}), r.RemovedTreePaths);
  EXPECT_EQ(4, model.FolderCount());
  EXPECT_EQ(0, model.FindFolder("?:\\A.zip\\"));
  EXPECT_EQ(0, model.FindFolder("?:\\A.zip\\SUB\\"));
  EXPECT_FALSE(HasLine(model.Lines(), "\\A.ZIP\\IN.TXT"));
  EXPECT_EQ((std::vector<AnsiString>{"FOTOS", "FOTOSALT", "README.TXT", "B.ZIP", ".."}),
            Names(model.ListFolder("?:\\")));
  // A zip without a block goes alone.
  EXPECT_TRUE(model.DeleteFileEntry(1, "B.ZIP").RemovedTreePaths.empty());
  EXPECT_EQ(4, model.FolderCount());
}

TEST_F(Model, RemovingAFolderRemovesItsSubtreeAndDescriptions) {
  OpenSample();
  model.LoadMemo("?:\\FOTOS\\2003\\P1.JPG");
  model.MemoChanged({"wird verworfen"});  // the memo's file goes with the folder

  TDeleteResult r = model.DeleteFolderEntry("\\fotos");
  ASSERT_TRUE(r.Done);
  EXPECT_EQ((std::vector<AnsiString>{"CD1.plr\\FOTOS\\", "CD1.plr\\FOTOS\\2003\\"}),
            r.RemovedTreePaths);
  EXPECT_TRUE(model.Modified());
  EXPECT_FALSE(model.MemoModified());
  EXPECT_EQ("", model.MemoKey());
  EXPECT_EQ((std::vector<AnsiString>{"FOTOSALT", "README.TXT", "A.zip", "B.ZIP", ".."}),
            Names(model.ListFolder("?:\\")));
  ASSERT_EQ(4, model.FolderCount());
  EXPECT_EQ(0, model.FindFolder("?:\\FOTOS\\"));
  EXPECT_EQ(0, model.FindFolder("?:\\FOTOS\\2003\\"));
  // The sibling with the same beginning stays, and so does its description.
  EXPECT_EQ((std::vector<AnsiString>{"..", "ALT.TXT"}), Names(model.ListFolder("?:\\FOTOSALT\\")));
  EXPECT_EQ("bleibt  ", model.GetDescriptionSummary("?:\\FOTOSALT\\ALT.TXT"));
  for (const char* gone : {"\\FOTOS", "\\FOTOS\\BILD.JPG", "\\FOTOS\\2003\\P1.JPG", " wird verworfen"})
    EXPECT_FALSE(HasLine(model.Lines(), gone)) << gone;
  EXPECT_EQ("Hallo  Welt  ", model.GetDescriptionSummary("?:\\README.TXT"));
  // Every line that is left is a line of the file before.
  for (const AnsiString& l : model.Lines()) EXPECT_TRUE(HasLine(Sample(), l)) << l;

  // The block index is consistent with the lines after the edit.
  for (int p = 1; p <= model.FolderCount(); ++p)
    EXPECT_EQ(model.Folder(p).Header, model.Lines()[model.Folder(p).FirstEntry - 2]);
  EXPECT_TRUE(plr::IsEndMarker(model.Lines()[model.EndIndex() - 1]));

  EXPECT_FALSE(model.DeleteFolderEntry("\\NICHTDA").Done);
  EXPECT_FALSE(model.DeleteFolderEntry("\\").Done);
}

TEST_F(Model, LargeArchivesAndFoldersShowTheWaitWindow) {
  plr::ArchiveLines lines = {plr::HeaderLine("P", kHome), "", "\\", ""};
  for (int i = 0; i < 12000; ++i)
    lines.push_back(plr::FileEntryLine(i, kDate, "DATEI" + std::to_string(i) + ".TXT"));
  lines.push_back("");
  lines.push_back(plr::EndMarkerLine(kHome));
  ASSERT_EQ(TOpenResult::Opened, model.Open(Write("GROSS.plr", lines)));
  ASSERT_EQ(1u, waits.size());
  EXPECT_EQ("Archiv einlesen", waits[0]);
  // The bar moves on as the bytes are read, split and indexed, once per percent at most.
  ASSERT_FALSE(percents.empty());
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
  EXPECT_GT(percents.front(), 0);
  EXPECT_LE(percents.back(), 100);
  EXPECT_EQ(1, stops);

  TFolderListing rows = model.ListFolder("?:\\");
  EXPECT_TRUE(rows.WaitStarted);
  ASSERT_EQ(2u, waits.size());
  EXPECT_EQ("Verzeichnis einlesen...", waits[1]);
  EXPECT_EQ(12001u, rows.Rows.size());
  EXPECT_EQ(12000, rows.Files);
}

TEST(HeaderLookup, FindsFirstCaseBlindAndLastAsWrittenLikeAMap) {
  // Many headers (a table of thousands of slots), repeated in other cases, with Windows-1252
  // letters whose upper case is another byte.
  std::vector<TFolderIndexEntry> folders{TFolderIndexEntry{}};
  const char* stems[] = {"\\Bilder", "\\BILDER", "\\bilder", "\\M\xE4rz", "\\M\xC4RZ", "\\\xFF"};
  for (int i = 0; i < 3000; ++i)
    folders.push_back({std::string(stems[i % 6]) + std::to_string(i / 7) + "\\", 2 * i});
  std::unordered_map<AnsiString, int> firstUpper, lastExact;
  for (int p = 1; p < static_cast<int>(folders.size()); ++p) {
    firstUpper.emplace(AnsiUpperCase(folders[p].Header), p);
    lastExact[folders[p].Header] = p;
  }
  THeaderLookup blind(true), exact(false);
  blind.Build(folders, true);
  exact.Build(folders, false);
  for (const auto& [key, p] : firstUpper) EXPECT_EQ(p, blind.Find(folders, key)) << key;
  for (const auto& [key, p] : lastExact) EXPECT_EQ(p, exact.Find(folders, key)) << key;
  EXPECT_EQ(firstUpper.at("\\M\xC4RZ0\\"), blind.Find(folders, "\\m\xE4rz0\\"));
  EXPECT_EQ(-1, exact.Find(folders, "\\bilder0"));
  EXPECT_EQ(-1, exact.Find(folders, "\\BILDEr0\\"));
  EXPECT_EQ(-1, blind.Find(folders, "\\BILDER9999\\"));
  blind.Clear();
  EXPECT_EQ(-1, blind.Find(folders, "\\BILDER0\\"));
}
