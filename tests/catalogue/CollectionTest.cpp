// The collection: the index in the ini file, the category list and the overview of the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "catalogue/Pelor_collection.h"
#include "platform/system/Paths.h"
#include "services/tool_inifile_.h"
#include "tests/support/TestSupport.h"

namespace {

// Joins a host folder and a file name with a forward slash. The result is a host path for the test
// support helpers, not a Windows path.
std::string Host(const std::string& dir, const std::string& name) { return dir + "/" + name; }
// Turns a host folder into its Windows form and appends a backslash unless one is already there,
// so an empty result becomes a lone backslash. The overview fixture assigns this to ArchiveDir,
// which expects a folder ending in a backslash.
AnsiString WinDir(const std::string& hostDir) {
  AnsiString w = WinPath(hostDir);
  if (w.empty() || w.back() != '\\') w += '\\';
  return w;
}

// An ini file held in memory with the given text.
std::unique_ptr<TIniFile2> IniOf(const std::string& text) {
  // With an empty file name there is no disk file behind the ini object. Its lines are set
  // directly, so Load and Save can be checked on text alone.
  auto ini = std::make_unique<TIniFile2>("");
  ini->Lines()->SetText(text);
  return ini;
}

// Builds an index entry in field order: name, category, place number, since-text, place text. The
// defaults give a plain entry with place 0 and empty texts, which is what a scan leaves behind.
TDatinf Entry(const char* name, const char* cat, uint8_t ort = 0, const char* seit = "",
              const char* orttext = "") {
  return {A(name), A(cat), ort, A(seit), A(orttext)};
}

// Names and categories are upper case, as the collection stores them, umlauts included. The last
// entry has no category and only a since-text, so the empty keys are exercised on save and load.
std::vector<TDatinf> SampleIndex() {
  return {Entry("CD1", "MUSIK"), Entry("FOTOS 2003", "HÖRBÜCHER", 1, "März 2004", "bei Jürgen"),
          Entry("ÄRGER", "NEU", 0, "", "Regal 3"), Entry("SICHERUNG", "", 0, "gestern")};
}

// The collection of the ini file loaded and saved again holds the sample index and categories.
void ExpectSampleAfterLoadAndSave(const AnsiString& file) {
  // A fresh collection, so nothing of the caller's collection can reach the result. The inner
  // block closes the ini file before the index and categories are compared.
  TArchiveCollection back;
  {
    TIniFile2 ini(file);
    back.Load(ini);
    // Saving right after loading writes the file back, which lets each caller compare its bytes
    // with those written before.
    back.Save(ini);
    EXPECT_TRUE(ini.Save());
  }
  EXPECT_EQ(back.Index(), SampleIndex());
  // The categories come back in the order and spelling they were set in before the first save,
  // each item ending with '#'.
  EXPECT_EQ(back.Categories(), A("Arbeit#Hörbücher#Musik#Neu#"));
}

}  // namespace

// Lets gtest print a TDatinf in failure messages. The texts are converted from 1252 to UTF-8 so
// umlauts stay readable. Ort is cast to int so the uint8_t is not printed as a character.
void PrintTo(const TDatinf& e, std::ostream* os) {
  *os << "{" << AnsiToUtf8(e.Name) << " | " << AnsiToUtf8(e.Kategorie) << " | " << int(e.Ort) << " | "
      << AnsiToUtf8(e.Seit) << " | " << AnsiToUtf8(e.Orttext) << "}";
}

TEST(CollectionIni, IndexSurvivesSaveAndLoadByteForByte) {
  const std::string dir = testsupport::ScratchDir("coll-ini");
  const AnsiString file = WinPath(Host(dir, "pelorin.ini"));
  // The file's own sections come first, so the check below can see that the collection's sections
  // are appended after them and the earlier lines stay untouched.
  testsupport::WriteBytes(Host(dir, "pelorin.ini"),
                          "[Einstellungen]\r\nCDDateiPfad=C:\\ARCHIV\\\r\n\r\n[FensterMainform]\r\nLeft=3\r\n");
  TArchiveCollection c;
  c.SetCategories(A("Arbeit#Hörbücher#Musik#Neu#"));
  c.SetIndex(SampleIndex());
  {
    TIniFile2 ini(file);
    c.Save(ini);
    ASSERT_TRUE(ini.Save());
  }
  const std::string first = testsupport::ReadBytes(Host(dir, "pelorin.ini"));
  // The file's own sections keep their bytes, and [Gruppe] follows them after one blank line.
  EXPECT_NE(first.find("[Einstellungen]\r\nCDDateiPfad=C:\\ARCHIV\\\r\n\r\n[FensterMainform]\r\nLeft=3\r\n\r\n"
                       "[Gruppe]\r\n"),
            std::string::npos);
  // Within a File section the keys are written as Name, Gruppe, Ort, Orttext, Seit. This is not
  // the field order of the entry.
  EXPECT_NE(first.find(A("[File1]\r\nName=FOTOS 2003\r\nGruppe=HÖRBÜCHER\r\nOrt=1\r\nOrttext=bei Jürgen\r\n"
                         "Seit=März 2004\r\n")),
            std::string::npos);
  // Keys are written only when they carry something.
  EXPECT_NE(first.find("[File0]\r\nName=CD1\r\nGruppe=MUSIK\r\n\r\n[File1]"), std::string::npos);

  // Loading and saving the written file must reproduce it byte for byte, and the next line
  // compares exactly that.
  ExpectSampleAfterLoadAndSave(file);
  EXPECT_EQ(testsupport::ReadBytes(Host(dir, "pelorin.ini")), first);
}

// The settings file opened and saved by another editor as UTF-16 or as UTF-8 without a mark
// keeps its categories and index, and the program's next save writes the same 1252 file again.
TEST(CollectionIni, AFileSavedByAnotherEditorKeepsItsIndexAndIsWrittenAs1252Again) {
  const std::string dir = testsupport::ScratchDir("coll-editor");
  const std::string host = Host(dir, "pelorin.ini");
  const AnsiString file = WinPath(host);
  TArchiveCollection c;
  c.SetCategories(A("Arbeit#Hörbücher#Musik#Neu#"));
  c.SetIndex(SampleIndex());
  {
    TIniFile2 ini(file);
    c.Save(ini);
    ASSERT_TRUE(ini.Save());
  }
  const std::string ansi = testsupport::ReadBytes(host);
  // The same text in UTF-8 without a byte order mark, and below in UTF-16 LE behind the mark FF
  // FE. Each char16_t is split low byte first, for example 0x00FC gives FC 00.
  const std::string utf8 = AnsiToUtf8(ansi);
  std::string utf16 = "\xFF\xFE";
  for (char16_t ch : AnsiToWide(ansi)) utf16 += std::string{char(ch & 0xFF), char(ch >> 8)};
  // What loading and saving the program's own file gives.
  std::string again;
  // The 1252 form runs first, so again is taken from the program's own output. The UTF-8 and
  // UTF-16 forms must then save to those same bytes.
  for (const std::string& edited : {ansi, utf8, utf16}) {
    SCOPED_TRACE(edited == ansi ? "1252" : edited == utf8 ? "UTF-8" : "UTF-16");
    testsupport::WriteBytes(host, edited);
    ExpectSampleAfterLoadAndSave(file);
    // Empty only before the first pass, so the bytes of the first save are the reference for all
    // three.
    if (again.empty()) again = testsupport::ReadBytes(host);
    EXPECT_EQ(testsupport::ReadBytes(host), again);
  }
}

// Save walks the lines once; it must leave them exactly as erasing and writing key by key does.
TEST(CollectionIni, SaveMatchesKeyByKeyWriting) {
  // Each text is a starting state of the ini lines: an empty file, a last line without a line
  // break, stale File sections, and sections whose names differ only in case.
  const char* files[] = {
      "",
      "[Einstellungen]\r\nA=1\r\n",
      "[Einstellungen]\r\nA=1",
      // An earlier, longer index; sections in another order, without blank lines between.
      "[Gruppe]\r\nNamen=X#\r\nAnzahl=5\r\n\r\n[File3]\r\nName=D\r\n[File0]\r\nName=A\r\n\r\n\r\n[Other]\r\nk=v\r\n"
      "[File1]\r\nName=B\r\n\r\n[File5]\r\nName=F\r\n\r\n[file2]\r\nName=C\r\n",
      // A section with an empty line inside, a "[" line inside, blank runs.
      "[File0]\r\nName=A\r\n\r\nOrphan=1\r\n\r\n\r\n[File1]\r\nName=B\r\n[x\r\nGruppe=Y\r\n\r\n[Zeta]\r\nz=1\r\n",
      "\r\n\r\n[Gruppe]\r\n\r\n[File2]\r\n\r\n",
      "[Alpha]\r\na=1\r\n[Gruppe]\r\nNamen=X#\r\nAnzDat=1\r\nDatei0=Musik*cd1\r\nDatei1=*cd2\r\n[Beta]\r\nb=2\r\n",
      // Twice the same section: the second one takes the new keys.
      "[File0]\r\nName=A\r\n\r\n[Mid]\r\nm=1\r\n\r\n[FILE0]\r\nName=Z\r\nOrt=1\r\n",
  };
  // One collection saves into every starting text. Its categories are never set.
  TArchiveCollection c;
  c.SetIndex(SampleIndex());
  for (const char* text : files) {
    SCOPED_TRACE(text);
    // Two identical copies, one for each way of writing, so only the writing differs between them.
    auto fast = IniOf(text), slow = IniOf(text);
    c.Save(*fast);
    c.SaveKeyByKey(*slow);
    EXPECT_EQ(fast->Lines()->Text(), slow->Lines()->Text());
    // Save replaces the lines in one go, but must still mark the ini file as modified so that a
    // later save writes it.
    EXPECT_TRUE(fast->Modified());
    // The ini file still finds its sections after the lines were replaced.
    EXPECT_EQ(fast->ReadString("File1", "Seit", ""), A("März 2004"));
  }

  // Larger shuffled files.
  std::mt19937 rng(7);
  // The fixed seed 7 gives the same shuffles on every run. Twelve File sections, [Gruppe] and
  // [Einstellungen] are shuffled in each of the 20 rounds.
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> sections;
    // There are twelve old entries against four in the sample index, so Save must drop File4 to
    // File11 and rewrite File0 to File3.
    for (int n = 0; n < 12; ++n) sections.push_back("[File" + std::to_string(n) + "]\r\nName=N" + std::to_string(n) + "\r\n");
    sections.push_back("[Gruppe]\r\nNamen=a#b#\r\nAnzahl=11\r\n");
    sections.push_back("[Einstellungen]\r\nMemo=1\r\n");
    std::shuffle(sections.begin(), sections.end(), rng);
    std::string text;
    // rng() % 3 == 0 gives no separator, about one time in three. Otherwise a second draw picks
    // one or two line breaks, so sections sometimes touch with no blank line between them.
    for (const std::string& s : sections) text += s + (rng() % 3 == 0 ? "" : rng() % 2 ? "\r\n" : "\r\n\r\n");
    SCOPED_TRACE(text);
    auto fast = IniOf(text), slow = IniOf(text);
    c.Save(*fast);
    c.SaveKeyByKey(*slow);
    EXPECT_EQ(fast->Lines()->Text(), slow->Lines()->Text());
  }
}

TEST(CollectionIni, LoadRules) {
  // One case per starting text: the category list and the index that Load must give from it.
  struct Case {
    const char* name;
    std::string text;
    AnsiString categories;
    std::vector<TDatinf> index;
  };
  // A list of one item falls back to kDefaultCategories, and Anzahl=-1 gives an empty index. In
  // the third case keys match case-blind: File2 has no Name and is dropped, Ort=300 comes back as
  // 1, and a missing Gruppe becomes NEU. File4 and the zero-padded File04 are not read. In the
  // fourth case the Datei keys win over File0: spaces are trimmed, the part before '*' becomes the
  // category, and Datei2 is not read.
  const Case cases[] = {
      {"nothing", "", kDefaultCategories, {}},
      {"short list gives the default", "[Gruppe]\r\nNamen=Arbeit#\r\nAnzahl=-1\r\n", kDefaultCategories, {}},
      {"gap and defaults",
       "[Gruppe]\r\nNamen=Musik#Spiele#Neu#\r\nAnzahl=3\r\n\r\n[File0]\r\nName=cd1\r\nGruppe=musik\r\n\r\n"
       "[File1]\r\nname=Ärger\r\nORT=1\r\n\r\n[File2]\r\nGruppe=MUSIK\r\n\r\n[File3]\r\nName=cd3\r\nOrt=300\r\n"
       "Orttext=Keller\r\nSeit=2004\r\n\r\n[File4]\r\nName=beyond\r\n\r\n[File04]\r\nName=padded\r\n",
       "Musik#Spiele#Neu#",
       {Entry("CD1", "MUSIK"), Entry("ÄRGER", "NEU", 1), Entry("CD3", "NEU", 1, "2004", "Keller")}},
      {"older layout replaces the index",
       "[Gruppe]\r\nNamen=Musik#Spiele#Neu#\r\nAnzahl=0\r\nAnzDat=1\r\nDatei0= Musik*cd1 \r\nDatei1=*cd2\r\n"
       "Datei2=Spiele*cd3\r\n\r\n[File0]\r\nName=gone\r\n",
       "Musik#Spiele#Neu#",
       {Entry("CD1", "MUSIK"), Entry("CD2", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are UTF-8 source text and are converted to 1252 before they become ini lines.
    auto ini = IniOf(A(c.text.c_str()));
    TArchiveCollection coll;
    coll.Load(*ini);
    EXPECT_EQ(coll.Categories(), c.categories);
    EXPECT_EQ(coll.Index(), c.index);
  }
}

TEST(CollectionIni, OlderLayoutIsRewrittenWithoutItsKeys) {
  // Here the index sits only in Datei keys of [Gruppe] as category*name, and a further section
  // follows.
  auto ini = IniOf("[Gruppe]\r\nNamen=Musik#Spiele#Neu#\r\nAnzDat=1\r\nDatei0=Musik*cd1\r\nDatei1=*cd2\r\n\r\n"
                   "[Anzeigen]\r\nDatum=1\r\n");
  TArchiveCollection c;
  c.Load(*ini);
  // Save drops the old [Gruppe] and appends a new one after the other sections. It writes Anzahl=1
  // for the two entries, the same count rule by which Anzahl=3 in the load rules reads through
  // File3. AnzDat and the Datei keys are gone.
  c.Save(*ini);
  // The blank line before "[Anzeigen]" stays, as erasing the section leaves it.
  EXPECT_EQ(ini->Lines()->Text(),
            "\r\n[Anzeigen]\r\nDatum=1\r\n\r\n[Gruppe]\r\nNamen=Musik#Spiele#Neu#\r\nAnzahl=1\r\n\r\n"
            "[File0]\r\nName=CD1\r\nGruppe=MUSIK\r\n\r\n[File1]\r\nName=CD2\r\nGruppe=\r\n");
  // Reloading the rewritten lines must give the same index, so the change of layout loses nothing.
  TArchiveCollection back;
  back.Load(*ini);
  EXPECT_EQ(back.Index(), c.Index());
}

TEST(CollectionIndex, TitlesAreFoundCaseBlindAndStoredUpperCased) {
  TArchiveCollection c;
  // AddEntry upper-cases both name and category, umlauts included.
  c.AddEntry(A("Fotos ärger"), A("Hörbücher"));
  ASSERT_EQ(c.Index().size(), 1u);
  EXPECT_EQ(c.Index()[0].Name, A("FOTOS ÄRGER"));
  EXPECT_EQ(c.Index()[0].Kategorie, A("HÖRBÜCHER"));
  EXPECT_NE(c.FindEntry(A("fotos Ärger")), nullptr);
  // Lookup compares whole names case-blind. The prefix "fotos" finds nothing.
  EXPECT_EQ(c.FindEntry("fotos"), nullptr);

  // The scan road: found or appended, reset to the inventory.
  c.SetPlace(A("FOTOS ÄRGER"), 1, "Keller", "2003");
  // An existing entry takes the scanned category upper-cased. An unknown name is appended
  // upper-cased, and an empty category becomes NEU.
  c.EnterScannedArchive(A("fotos ärger"), "Musik");
  c.EnterScannedArchive("neu1", "");
  EXPECT_EQ(c.Index(), (std::vector<TDatinf>{Entry("FOTOS ÄRGER", "MUSIK"), Entry("NEU1", "NEU")}));
  // With categories off, a rescan keeps the stored category, so NEU1 stays NEU instead of becoming
  // MUSIK.
  c.UseCategories = false;
  c.EnterScannedArchive("Neu1", "Musik");
  EXPECT_EQ(c.Index()[1].Kategorie, "NEU");

  // Renaming keeps one entry per name.
  c.AddEntry("old", "SPIELE");
  // OLD is renamed onto the existing NEU1. The two merge into one entry that keeps the renamed
  // entry's category SPIELE, and the result is true.
  EXPECT_TRUE(c.RenameEntries("OLD", "neu1"));
  EXPECT_EQ(c.Index(), (std::vector<TDatinf>{Entry("FOTOS ÄRGER", "MUSIK"), Entry("NEU1", "SPIELE")}));
  EXPECT_EQ(c.FindEntry("Neu1")->Kategorie, "SPIELE");
  EXPECT_FALSE(c.RenameEntries("missing", "x"));
}

TEST(CategoryList, CleaningKeepsTheLastOfEqualWholeNames) {
  // Each pair is an input list and its cleaned form. Of the case-blind doubles the later one
  // stays, umlauts compare case-blind too, empty items vanish, and a missing final '#' is added.
  const std::pair<const char*, const char*> cases[] = {
      {"Spiele#Lernspiele#", "Spiele#Lernspiele#"},
      {"Musik#Video#musik#", "Video#musik#"},
      {"Musik#Video", "Musik#Video#"},
      {"##Neu###", "Neu#"},
      {"Hörbücher#HÖRBÜCHER#Filme#", "HÖRBÜCHER#Filme#"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanCategoryList(A(in)), A(out)) << in;

  TArchiveCollection c;
  // AlteFilme and Filme2 contain the name but are not equal to it, so only the two whole-name
  // matches are touched.
  c.SetCategories("Filme#AlteFilme#Filme2#filme#");
  // The match is case-blind and the result is the count of replaced items, here the first and the
  // last.
  EXPECT_EQ(c.ReplaceCategory("FILME", "Movies"), 2);
  EXPECT_EQ(c.Categories(), "Movies#AlteFilme#Filme2#Movies#");
  EXPECT_EQ(c.RemoveCategory("movies"), 2);
  EXPECT_EQ(c.Categories(), "AlteFilme#Filme2#");
  // SpelledCategory gives the list's own spelling of a name, or an empty text when no item matches
  // the whole name.
  EXPECT_EQ(c.SpelledCategory("ALTEFILME"), "AlteFilme");
  EXPECT_EQ(c.SpelledCategory("Filme"), "");
  // Each word gets an upper-case first letter and lower-case rest, umlauts included.
  EXPECT_EQ(CapitalizedCategory(A("HÖRSPIELE FÜR KINDER")), A("Hörspiele Für Kinder"));
}

// Each test gets its own scratch folder and a collection whose ArchiveDir points there in Windows
// form.
class Overview : public ::testing::Test {
 protected:
  std::string dir = testsupport::ScratchDir("coll-folder");
  TArchiveCollection c;
  void SetUp() override { c.ArchiveDir = WinDir(dir); }
  // Writes a file into the archive folder, by default with a short non-empty content.
  void File(const std::string& name, const std::string& bytes = "PLR-Datei\r\n") {
    testsupport::WriteBytes(Host(dir, name), bytes);
  }
  // Titles of the rows a category points at, sorted so the order of the folder listing does not
  // matter. A null category gives an empty list.
  static std::vector<AnsiString> Titles(const TOverview& ov, const TOverviewCategory* cat) {
    std::vector<AnsiString> t;
    if (cat)
      for (size_t i : cat->Rows) t.push_back(ov.Rows[i].Title);
    std::sort(t.begin(), t.end());
    return t;
  }
};

TEST_F(Overview, FolderIndexAndListAreReconciled) {
  // Five bytes here, so the Size of cd1's row can be checked as 5.
  File("cd1.plr", "12345");
  File("Hörspiel.PLR");  // host names are UTF-8
  File("Neue.plr");
  // Only files ending in .plr count, in any case as Hörspiel.PLR shows. The .txt file, the .ICO
  // file and the folder named ordner.plr are not archives.
  File("liesmich.txt");
  File("cd1.ICO");
  std::filesystem::create_directories(Host(dir, "ordner.plr"));
  c.SetCategories(A("Musik#Video#musik#Hörbücher#Neu#"));
  // HOERSPIELE is not in the category list, and GONE has no file in the folder.
  c.SetIndex({Entry("CD1", "MUSIK", 1), Entry("HÖRSPIEL", "HOERSPIELE"), Entry("GONE", "HÖRBÜCHER")});

  const TOverview ov = c.BuildOverview();
  // Three archives: cd1.plr, Hörspiel.PLR and Neue.plr.
  EXPECT_EQ(ov.ArchiveCount(), 3);
  // Doubles cleaned, the index's missing category appended in capitalised form.
  EXPECT_EQ(c.Categories(), A("Video#musik#Hörbücher#Neu#Hoerspiele#"));
  // Five categories: the four left after cleaning plus the appended Hoerspiele.
  ASSERT_EQ(ov.Categories.size(), 5u);
  EXPECT_EQ(Titles(ov, ov.FindCategory("MUSIK")), std::vector<AnsiString>{"cd1"});
  // FindCategory matches case-blind, and the category keeps the spelling of the double that was
  // kept, the later "musik".
  EXPECT_EQ(ov.FindCategory("Musik")->Name, "musik");
  EXPECT_EQ(Titles(ov, ov.FindCategory("Hoerspiele")), std::vector<AnsiString>{A("Hörspiel")});
  EXPECT_EQ(Titles(ov, ov.FindCategory("neu")), std::vector<AnsiString>{"Neue"});
  // A category with an index entry but no file still shows, with no rows.
  EXPECT_TRUE(Titles(ov, ov.FindCategory(A("HÖRBÜCHER"))).empty());
  // The new file got its entry at once; the entry of a missing file stays.
  ASSERT_NE(c.FindEntry("neue"), nullptr);
  EXPECT_EQ(c.FindEntry("neue")->Kategorie, "NEU");
  EXPECT_NE(c.FindEntry("gone"), nullptr);

  // Row indices of a category point into ov.Rows.
  const TOverviewRow& cd1 = ov.Rows[ov.FindCategory("musik")->Rows[0]];
  EXPECT_EQ(cd1.Size, 5);
  EXPECT_EQ(cd1.Category, "MUSIK");
  // Ort 1 in the index gives the elsewhere image. The entry made for Neue.plr has place 0 and gets
  // the inventory image.
  EXPECT_EQ(cd1.Image, kImageElsewhere);
  EXPECT_GT(cd1.Date, 36000.0);
  EXPECT_EQ(ov.Rows[ov.FindCategory("neu")->Rows[0]].Image, kImageInInventory);
}

TEST_F(Overview, EntryWithoutCategoryAndFlatList) {
  File("cd2.plr");
  File("cd3.plr");
  c.SetCategories("Musik#Neu#");
  c.SetIndex({Entry("CD2", "")});
  c.UseCategories = false;
  // The flat list is built without categories and adds no index entries.
  TOverview flat = c.BuildOverview();
  EXPECT_EQ(flat.ArchiveCount(), 2);
  EXPECT_TRUE(flat.Categories.empty());
  EXPECT_EQ(c.Index().size(), 1u);  // the flat list adds no entries
  // A row whose entry has no category shows the list's spelling "Neu".
  EXPECT_EQ(flat.Rows[0].Category, "Neu");

  c.UseCategories = true;
  // With categories on, cd3 gets an entry and cd2's empty category becomes NEU. Both land in Neu,
  // and the list itself stays as it was.
  const TOverview ov = c.BuildOverview();
  EXPECT_EQ(c.Categories(), "Musik#Neu#");
  EXPECT_EQ(Titles(ov, ov.FindCategory("Neu")), (std::vector<AnsiString>{"cd2", "cd3"}));
  EXPECT_EQ(c.FindEntry("cd2")->Kategorie, "NEU");
}

TEST_F(Overview, MissingFolderGivesAnEmptyOverview) {
  // A folder that does not exist.
  c.ArchiveDir = WinDir(dir + "/nicht-da");
  const TOverview ov = c.BuildOverview();
  EXPECT_EQ(ov.ArchiveCount(), 0);
  // The overview still holds one category for each item of the default list, all without rows.
  EXPECT_EQ(ov.Categories.size(), SplitCategories(kDefaultCategories).size());
}

TEST(ArchivePlace, FromAndToTheIndex) {
  TArchiveCollection c;
  c.SetCategories(A("Hörbücher#Neu#"));
  // A name without an entry gives HasEntry false, category text "-" and place 0.
  TArchivePlace none = c.PlaceOf("cd1");
  EXPECT_FALSE(none.HasEntry);
  EXPECT_EQ(none.CategoryText, "-");
  EXPECT_EQ(none.Ort, 0);

  // SetPlace creates a missing entry with category NEU and returns the image for the place: 1
  // gives the elsewhere image, 0 the inventory image.
  EXPECT_EQ(c.SetPlace("cd1", 1, A("bei Jürgen"), "2004"), kImageElsewhere);
  TArchivePlace p = c.PlaceOf("CD1");
  EXPECT_TRUE(p.HasEntry);
  // The stored upper-case NEU is shown in the category list's spelling.
  EXPECT_EQ(p.CategoryText, "Neu");
  EXPECT_EQ(p.Ort, 1);
  EXPECT_EQ(p.Orttext, A("bei Jürgen"));
  EXPECT_EQ(p.Seit, "2004");

  // FindEntry returns a pointer into the index, so a change made through it is seen by PlaceOf.
  c.FindEntry("cd1")->Kategorie = A("HÖRBÜCHER");
  EXPECT_EQ(c.PlaceOf("cd1").CategoryText, A("Hörbücher"));
  EXPECT_EQ(c.SetPlace("cd1", 0, "", ""), kImageInInventory);
}
