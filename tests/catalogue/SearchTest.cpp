// The search over all archives: text and mask hits with folder, description and date, the
// hit limit, the cancel of the wait window, skipped files, the row cells and the print job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "tests/catalogue/VectorLevels.h"
#include "catalogue/SuchText_search.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "services/tool_inifile_.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/TestSupport.h"

namespace {

const char* kHome = "http://h";

std::vector<AnsiString> g_archiveMessages;
void CaptureArchiveMessage(const AnsiString& text) { g_archiveMessages.push_back(text); }

plr::ArchiveLines Head() { return {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1"}; }

// Folders \, \FOTOS\ and \URLAUB\; descriptions for three files and one that the listing lacks.
plr::ArchiveLines Cd1() {
  plr::ArchiveLines l = Head();
  const plr::ArchiveLines rest = {
      "\\", "",
      plr::FolderEntryLine("04.04.04 04:04", "FOTOS"),
      plr::FileEntryLine(43, "24.03.03 09:05", "Readme.txt"),
      "",
      "\\FOTOS\\", "",
      plr::FolderEntryLine("02.02.02 02:02", ".."),
      plr::FileEntryLine(1234, "04.07.99 23:59", "bild1.jpg"),
      plr::FileEntryLine(5, "15.08.03 12:00", "urlaub.TXT"),
      plr::FileEntryLine(9, "xx.xx.xx xx:xx", "kaputt.jpg"),
      "",
      "\\URLAUB\\", "",
      plr::FileEntryLine(7, "01.02.03 04:05", "strand.jpg"),
      "",
      plr::EndMarkerLine(kHome),
      "\\README.TXT", " Allgemeines zum Urlaub",
      "\\FOTOS\\BILD1.JPG", " Am See", " zweite Zeile",
      "\\URLAUB\\STRAND.JPG", " Sonne",
      "\\FOTOS\\FEHLT.JPG", " Urlaub ohne Datei",
  };
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

TDateTime At(int y, int mo, int d, int h, int mi) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, 0, 0); }

struct Hit {
  std::string archive;
  std::string folder;
  std::string name;
  std::string text;
  TDateTime date;
  uint16_t attr;
};

struct Search : ::testing::Test {
  std::string root, drives;
  AnsiString dir = "Q:\\PLR\\";
  TSuchSearch search;
  std::vector<AnsiString> status, infos, waits;
  int positions = 0;
  int cancelAfter = -1;  // positions seen before "&Abbruch"
  bool filled = false;

  void SetUp() override {
    root = testsupport::ScratchDir("searchdrive");
    drives = testsupport::ScratchDir("searchdrives") + "/drives.ini";
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\n");
    std::system(("mkdir -p '" + root + "/PLR'").c_str());
    g_archiveMessages.clear();
    ArchiveInfoMessage = &CaptureArchiveMessage;
    search.Ui.Status = [this](const AnsiString& t) { status.push_back(t); };
    search.Ui.ShowInfo = [this](const AnsiString& t) { infos.push_back(t); };
    search.Ui.WaitStart = [this](const AnsiString& t) { waits.push_back("start " + t); };
    search.Ui.WaitText = [this](const AnsiString& t) { waits.push_back("text " + t); };
    search.Ui.WaitStop = [this] { waits.push_back("stop"); };
    search.Ui.WaitPosition = [this](float) { ++positions; };
    search.Ui.WaitRunning = [this] { return cancelAfter < 0 || positions < cancelAfter; };
    search.Ui.FillRows = [this] { filled = true; };
  }
  void TearDown() override {
    ArchiveInfoMessage = &LogArchiveMessage;
    testsupport::DropDriveFile();
  }
  void Write(const std::string& name, const plr::ArchiveLines& lines) {
    testsupport::WriteBytes(root + "/PLR/" + name, JoinArchiveLines(lines));
    ClearPathCache();
  }
  void Expect(const std::vector<Hit>& want) {
    const auto& hits = search.Hits();
    ASSERT_EQ(want.size(), hits.size());
    for (size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE(want[k].name);
      EXPECT_EQ(want[k].archive, hits[k].Archive());
      EXPECT_EQ(want[k].folder, hits[k].Folder());
      EXPECT_EQ(want[k].name, hits[k].Name);
      EXPECT_EQ(want[k].text, hits[k].Text());
      EXPECT_NEAR(want[k].date, hits[k].Date, 1e-7);
      EXPECT_EQ(want[k].attr, hits[k].Attr);
    }
  }
};

}  // namespace

TEST(SearchStart, NeedsTwoCharactersAndTellsMasks) {
  EXPECT_FALSE(TSuchSearch::CanStart(u""));
  EXPECT_FALSE(TSuchSearch::CanStart(u"a"));
  EXPECT_TRUE(TSuchSearch::CanStart(u"ab"));
  EXPECT_TRUE(TSuchSearch::IsMaskTerm("*.TXT"));
  EXPECT_TRUE(TSuchSearch::IsMaskTerm("A?C"));
  EXPECT_FALSE(TSuchSearch::IsMaskTerm("URLAUB"));
}

TEST_F(Search, TextHitsComeFromListingAndDescriptions) {
  Write("CD1.plr", Cd1());
  struct Case {
    const char* term;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      // In an entry, in a description only (folder as the key spells it, name and date from the
      // listing), in a folder path only (found through the key); a key without entry gives none.
      {"urlaub",
       {{"CD1", "\\FOTOS\\", "urlaub.TXT", "", At(2003, 8, 15, 12, 0), 0},
        {"CD1", "\\", "Readme.txt", "Allgemeines zum Urlaub  ", At(2003, 3, 24, 9, 5), 0},
        {"CD1", "\\URLAUB\\", "strand.jpg", "Sonne  ", At(2003, 2, 1, 4, 5), 0}}},
      // Name and description of the same file: one row with the description.
      {"Bild1", {{"CD1", "\\FOTOS\\", "bild1.jpg", "Am See  zweite Zeile  ", At(1999, 7, 4, 23, 59), 0}}},
      // A folder entry, and a described file below a folder of that name.
      {"fotos",
       {{"CD1", "\\", "FOTOS", "", At(2004, 4, 4, 4, 4), kAttrFolder},
        {"CD1", "\\FOTOS\\", "bild1.jpg", "Am See  zweite Zeile  ", At(1999, 7, 4, 23, 59), 0}}},
      // Masks: entries of any case, descriptions attached to them, no hit from a key alone.
      {"*.txt",
       {{"CD1", "\\", "Readme.txt", "Allgemeines zum Urlaub  ", At(2003, 3, 24, 9, 5), 0},
        {"CD1", "\\FOTOS\\", "urlaub.TXT", "", At(2003, 8, 15, 12, 0), 0}}},
      {"*.JPG",
       {{"CD1", "\\FOTOS\\", "bild1.jpg", "Am See  zweite Zeile  ", At(1999, 7, 4, 23, 59), 0},
        {"CD1", "\\FOTOS\\", "kaputt.jpg", "", 0, 0},
        {"CD1", "\\URLAUB\\", "strand.jpg", "Sonne  ", At(2003, 2, 1, 4, 5), 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TSuchResult r = search.Search(dir, c.term, 1);
    Expect(c.hits);
    EXPECT_EQ(static_cast<int>(c.hits.size()) - 1, r.Counter);
    EXPECT_FALSE(r.LimitReached);
    EXPECT_EQ(AnsiUpperCase(c.term), LastSearchTerm);
  }
  EXPECT_EQ(A("Der Suchbegriff wurde 3 Mal gefunden"), status.back());
  EXPECT_TRUE(filled);
  EXPECT_TRUE(infos.empty());
}

TEST_F(Search, DescriptionTextIsCutNearEightyCharactersAndTheWalkGoesOn) {
  plr::ArchiveLines l = Head();
  const std::string fill(22, 'x');
  const plr::ArchiveLines rest = {
      "\\", "", plr::FileEntryLine(1, "01.01.05 10:00", "a.txt"), plr::FileEntryLine(2, "01.01.05 10:00", "b.txt"),
      "", plr::EndMarkerLine(kHome),
      "\\A.TXT", " treffer1" + fill, " treffer2" + fill, " treffer3" + fill, " treffer4" + fill, " treffer5",
      "\\B.TXT", " auch treffer",
  };
  l.insert(l.end(), rest.begin(), rest.end());
  Write("LANG.plr", l);
  search.Search(dir, "treffer", 1);
  const std::string part = fill + "  ";
  Expect({{"LANG", "\\", "a.txt", "treffer1" + part + "treffer2" + part + "treffer3" + part, At(2005, 1, 1, 10, 0), 0},
          {"LANG", "\\", "b.txt", "auch treffer  ", At(2005, 1, 1, 10, 0), 0}});
}

TEST_F(Search, NoHitTellsTheUserAndSkipsWhatIsNoArchive) {
  Write("A.plr", Cd1());
  Write("FREMD.plr", {"Hallo", "\\", "", plr::FileEntryLine(1, "01.01.05 10:00", "suchmich.txt")});
  // The only header too near the end.
  Write("KURZ.plr", {plr::HeaderLine("Pelorin", kHome), "", "\\", ""});
  std::system(("mkdir -p '" + root + "/PLR/ORDNER.plr'").c_str());
  const TSuchResult r = search.Search(dir, "suchmich", 4);
  EXPECT_EQ(-1, r.Counter);
  EXPECT_TRUE(search.Hits().empty());
  EXPECT_FALSE(search.CanPrint());
  EXPECT_EQ(1, r.FilesSearched);
  EXPECT_EQ(2, r.FilesSkipped);
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ("Suchtext nicht gefunden.", infos[0]);
  EXPECT_EQ("stop", waits.back());
  EXPECT_FALSE(filled);
  // The status bar named each file while it was read, with the hits so far.
  ASSERT_EQ(3u, status.size());
  EXPECT_EQ("0   A.plr", status[0]);
}

TEST_F(Search, OlderLayoutIsConvertedOnTheWay) {
  Write("ALT.plr", {"Daten des Archivs", "", "Verz C:\\ALT", "====", "           12  01.01.05 10:00 altdatei.txt",
                    "----", "altdatei.txt", " alte Beschreibung"});
  search.Search(dir, "altdatei", 1);
  Expect({{"ALT", "\\ALT\\", "altdatei.txt", "alte Beschreibung  ", At(2005, 1, 1, 10, 0), 0}});
  EXPECT_FALSE(testsupport::ReadBytes(root + "/PLR/ALT.bak").empty());
  EXPECT_EQ(0u, testsupport::ReadBytes(root + "/PLR/ALT.plr").find("PLR-Datei"));
}

TEST_F(Search, StopsWithOneThousandAndOneHits) {
  struct Case {
    int lines;     // matching lines per archive
    int archives;
    size_t hits;
    bool limit;
  };
  for (const Case c : {Case{1000, 1, 1000, false}, Case{1200, 1, 1001, true}, Case{1000, 2, 1001, true}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.archives));
    std::system(("rm -f '" + root + "/PLR/'*.plr").c_str());
    plr::ArchiveLines l = Head();
    l.push_back("\\");
    l.push_back("");
    for (int k = 0; k < c.lines; ++k) l.push_back(plr::FileEntryLine(k, "01.01.05 10:00", "treffer" + std::to_string(k)));
    l.push_back("");
    l.push_back(plr::EndMarkerLine(kHome));
    for (int a = 0; a < c.archives; ++a) Write(std::string(1, static_cast<char>('A' + a)) + ".plr", l);
    const TSuchResult r = search.Search(dir, "treffer", c.archives);
    ASSERT_EQ(c.hits, search.Hits().size());
    EXPECT_EQ(c.limit, r.LimitReached);
    EXPECT_EQ(static_cast<int>(c.hits) - 1, r.Counter);
    const AnsiString count = c.hits == 1000 ? "1.000" : "1.001";
    const AnsiString text = A("Der Suchbegriff wurde ") + count + " Mal gefunden";
    EXPECT_EQ(c.limit ? "Abbruch. " + text : text, status.back());
    EXPECT_EQ(c.archives == 2 ? "B" : "A", search.Hits().back().Archive());
  }
}

TEST_F(Search, AbbruchStopsAfterTheCurrentArchive) {
  Write("A.plr", Cd1());
  Write("B.plr", Cd1());
  cancelAfter = 1;
  const TSuchResult r = search.Search(dir, "urlaub", 2);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_FALSE(r.LimitReached);
  ASSERT_EQ(3u, search.Hits().size());
  EXPECT_EQ("A", search.Hits().back().Archive());
  EXPECT_EQ(A("Abbruch. Der Suchbegriff wurde 3 Mal gefunden"), status.back());
  EXPECT_EQ(1, positions);
}

TEST(SearchRows, CellsReplaceDatesBefore1902) {
  auto Cells = [](const char* date) {
    return std::vector<AnsiString>{"CD1", "\\FOTOS\\", "bild1.jpg", "Am See  ", date};
  };
  Tname hit;
  hit.SetArchive("CD1");
  hit.SetFolder("\\FOTOS\\");
  hit.Name = "bild1.jpg";
  hit.SetText("Am See  ");
  hit.Date = At(1999, 7, 4, 23, 59);
  EXPECT_EQ(Cells("04.07.1999 23:59:00"), TSuchSearch::HitCells(hit));
  hit.Date = EncodeDate(2003, 3, 24);  // midnight: no time
  EXPECT_EQ(Cells("24.03.2003"), TSuchSearch::HitCells(hit));
  for (TDateTime before : {0.0, 999.0, -5.0}) {
    hit.Date = before;
    EXPECT_EQ(Cells("04.08.2001 22:12:00"), TSuchSearch::HitCells(hit));
  }
  hit.Date = 1000;  // 26.09.1902 stays
  EXPECT_EQ(Cells("26.09.1902"), TSuchSearch::HitCells(hit));
}

namespace {
struct RecordingJob : TSuchPrintJob {
  std::vector<std::string> calls;
  void ResetJob() override { calls.push_back("reset"); }
  void SetHeaderTexts(const AnsiString& a, const AnsiString& b, const AnsiString& c, const AnsiString& f) override {
    calls.push_back("header " + a + "/" + b + "/" + c + "/" + f);
  }
  void AddHeading(const AnsiString& t) override { calls.push_back("heading " + t); }
  void AddLine(const AnsiString& t) override { calls.push_back("line " + t); }
  void AddEmptyLine() override { calls.push_back("empty"); }
  void AddBlockStart() override { calls.push_back("block"); }
  void AddTableSpec(const AnsiString& s) override { calls.push_back("table " + s); }
  void ShowModal() override { calls.push_back("show"); }
};
}  // namespace

TEST(SearchPrint, OneBlockPerArchiveRunAndNothingForAnEmptyList) {
  RecordingJob job;
  EXPECT_FALSE(PrintSearchHits(job, {}, "X", "s", "Pelorin", "12:00:00"));
  EXPECT_TRUE(job.calls.empty());
  const std::vector<TSuchPrintRow> rows = {
      {"CD1", "\\", "a.txt"}, {"CD1", "\\F\\", "b.txt"}, {"CD2", "\\", "c.txt"}, {"CD1", "\\", "d.txt"}};
  EXPECT_TRUE(PrintSearchHits(job, rows, "TXT", "Der Suchbegriff wurde 4 Mal gefunden", "Pelorin", "12:00:00"));
  const std::vector<std::string> block = {"empty", "block", "heading PLR-Datei: ", "table 0,70,30",
                                          "line Pfad|Dateiname"};
  std::vector<std::string> want = {"reset", "header Pelorin/Suchergebnis. 12:00:00//???", "heading Suchergebnis",
                                   "line Suchbegriff: TXT"};
  auto addBlock = [&](const std::string& archive) {
    for (std::string s : block) want.push_back(s == "heading PLR-Datei: " ? s + archive : s);
  };
  addBlock("CD1");
  want.push_back("line \\|a.txt");
  want.push_back("line \\F\\|b.txt");
  addBlock("CD2");
  want.push_back("line \\|c.txt");
  addBlock("CD1");
  want.push_back("line \\|d.txt");
  want.insert(want.end(), {"empty", "line Der Suchbegriff wurde 4 Mal gefunden", "show"});
  EXPECT_EQ(want, job.calls);

  // A "°" of a hit is data: written doubled, so the print window prints it.
  job.calls.clear();
  EXPECT_TRUE(PrintSearchHits(job, {{A("CD°1"), "\\", A("30°Abwärts.jpg")}}, A("°A"), "1", "Pelorin", "12:00:00"));
  EXPECT_EQ(job.calls[3], "line Suchbegriff: " + A("°°A"));
  EXPECT_EQ(job.calls[6], "heading PLR-Datei: " + A("CD°°1"));
  EXPECT_EQ(job.calls[9], "line \\|" + A("30°°Abwärts.jpg"));
}

TEST(SearchSettings, IniSectionRoundTrip) {
  TIniFile2 ini("");
  TSuchSettings s;
  s.Load(ini);
  EXPECT_TRUE(s.Beschreib);
  EXPECT_TRUE(s.Zeit);
  EXPECT_EQ("", LastSearchTerm);
  LastSearchTerm = "URLAUB";
  s.Zeit = false;
  s.Save(ini);
  EXPECT_EQ("URLAUB", ini.ReadString("Suchen", "Text", ""));
  LastSearchTerm.clear();
  TSuchSettings t;
  t.Load(ini);
  EXPECT_FALSE(t.Zeit);
  EXPECT_TRUE(t.Beschreib);
  EXPECT_EQ("URLAUB", LastSearchTerm);
}

TEST_F(Search, TermIsFoundInAnyCaseAtAnyPlaceOfTheFile) {
  // Names holding the term in other cases at every offset (across the 16-byte steps of the
  // scan), and as the file's very last bytes.
  struct Case {
    const char* term;         // as typed (UTF-8)
    std::vector<std::string> forms;  // how names spell it (UTF-8)
  };
  const Case cases[] = {
      {"ärger", {"ÄRGER", "ärger", "ÄrGeR"}},
      {"qz9", {"QZ9", "qz9", "Qz9"}},
      {"ÿes", {"ŸES", "ÿes"}},
      {"e.t", {"E.T", "e.t"}},  // the key byte is a common one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    plr::ArchiveLines l = Head();
    l.push_back("\\");
    l.push_back("");
    int want = 0;
    for (int off = 0; off < 40; ++off)
      for (const auto& f : c.forms) {
        l.push_back(plr::FileEntryLine(off, "01.01.05 10:00", std::string(off, 'x') + Utf8ToAnsi(f) + "y"));
        ++want;
      }
    l.push_back(plr::FileEntryLine(1, "01.01.05 10:00", "ohne"));
    l.push_back(plr::FileEntryLine(1, "01.01.05 10:00", Utf8ToAnsi(c.forms[0])));
    ++want;
    std::string bytes = JoinArchiveLines(l);
    bytes.resize(bytes.size() - 2);  // no line break after the last name
    testsupport::WriteBytes(root + "/PLR/CASE.plr", bytes);
    ClearPathCache();
    const TSuchResult r = search.Search(dir, Utf8ToAnsi(c.term), 1);
    EXPECT_EQ(want, r.Counter + 1);
  }
}

TEST_F(Search, FileWithoutTheTermIsStillTestedAsAnArchive) {
  // A header far down (past the first lines) and one too near the end of a longer file.
  plr::ArchiveLines far = Head();
  for (int k = 0; k < 80; ++k) far.push_back("Kommentar " + std::to_string(k));
  far.insert(far.end(), {"\\", "", plr::FileEntryLine(1, "01.01.05 10:00", "a.txt")});
  Write("FERN.plr", far);
  plr::ArchiveLines late = Head();
  for (int k = 0; k < 61; ++k) late.push_back("Kommentar " + std::to_string(k));
  late.insert(late.end(), {"\\", ""});
  Write("SPAET.plr", late);
  const TSuchResult r = search.Search(dir, "nirgends", 2);
  EXPECT_EQ(1, r.FilesSearched);
  EXPECT_EQ(1, r.FilesSkipped);
}

// Archive files whose names have no 1252 form (both "??????" as 8-bit text): each is read, its
// hits keep its own title, and the title names the file again for the opening of a hit.
TEST_F(Search, ArchivesNamedOutside1252AreSearchedAndTheirHitsLeadBackToThem) {
  Write("Привет.plr", Cd1());
  Write("Мирный.plr", Cd1());
  const TSuchResult r = search.Search(dir, "urlaub", 2);
  EXPECT_EQ(2, r.FilesSearched);
  ASSERT_EQ(6u, search.Hits().size());
  int privet = 0;
  for (const Tname& h : search.Hits()) {
    ASSERT_TRUE(h.Archive() == ArchiveTitleOf(u"Привет") || h.Archive() == ArchiveTitleOf(u"Мирный")) << h.Archive();
    if (h.Archive() == ArchiveTitleOf(u"Привет")) ++privet;
    EXPECT_EQ("??????", TSuchSearch::HitCells(h)[0]);
    const std::string file = h.Archive() == ArchiveTitleOf(u"Привет") ? "Привет.plr" : "Мирный.plr";
    EXPECT_EQ(root + "/PLR/" + file, HostPath(ArchiveFileName(dir, h.Archive())));
  }
  EXPECT_EQ(3, privet);
}

// Files with hits are walked through their buffer, looking only at the lines that hold the
// term, with the header above each hit found backwards: the hits are those of the walk over
// every line, for generated files full of the cases that walk treats apart (the line after a
// header, runs of headers, a header or marker holding the term, "-" and "\\" inside lines, LF and
// CR LF ends, lone CRs, descriptions whose key or text holds the term, keys without a listed
// file, text without a key, no end marker, the hit limit), for terms whose bytes are rare or
// frequent, and for files larger than the pieces they are read in.
TEST_F(Search, WalkOverTheBufferGivesTheHitsOfTheLineWalk) {
  ForEachVectorLevel([&] {
    std::mt19937 rng(44);
    const char* pieces[] = {"\\A\\",   "\\ab\\x\\", "--",     "-- ab",  "-ab",  "",       " ab",
                            "x\\ab",   "ab",        "xAbx",   "a-b",    "\\",   "<Verz> ab"};
    const char* terms[] = {"ab", "ab.jpg", "b", "-- ab", "\\a"};
    for (int round = 0; round < 330; ++round) {
      SCOPED_TRACE(round);
      const bool large = round >= 300;  // beyond the read's pieces
      std::uniform_int_distribution<int> kind(0, 20), count(0, large ? 30000 : round % 7 == 0 ? 2500 : 60);
      std::string text = std::string(plr::kHeaderPrefix) + "Pelorin http://h\r\nSource:AB\r\n";
      const char* end = round % 3 == 0 ? "\n" : "\r\n";
      const int lines = large ? 12000 + count(rng) : count(rng);
      for (int k = 0; k < lines; ++k) {
        const int c = kind(rng);
        if (c < 13 && !(large && c != 0 && c != 1 && c != 5 && kind(rng) < 17)) {
          text += pieces[c];
        } else {
          const char* names[] = {"datei.txt", "ab.jpg", "fotoAB", "Ab", "x"};
          text += plr::FileEntryLine(k, "24.03.03 09:05", names[c % 5]);
        }
        text += (round % 11 == 5 || large) && k % 997 == lines / 2 % 997 ? "\r" : end;  // now and then a lone CR
      }
      if (round % 2 || large) {  // descriptions of listed files, some holding the term
        text += std::string("-------- http://h") + end;
        const char* desc[] = {"\\A\\AB.JPG", "\\A\\DATEI.TXT", " Am See ab", " nichts", "\\AB\\X\\FOTOAB",
                              "\\A\\X",      "--",              "\\AB\\X\\DATEI.TXT", "\\ab\\x\\x", ""};
        for (int k = count(rng) / 4; k > 0; --k)
          text += std::string(desc[kind(rng) % 10]) + (k % 101 == 50 ? "\r" : end);
      }
      testsupport::WriteBytes(root + "/PLR/T.plr", text);
      ClearPathCache();
      const char* term = terms[round % 5];
      search.Search(dir, term, 0);
      const std::vector<Tname> fast = search.Hits();
      TSuchSearch lineWalk;
      const std::vector<std::string_view> split = plr::SplitLines(text);
      lineWalk.SearchLines(split, "T", AnsiUpperCase(term));
      const std::vector<Tname>& want = lineWalk.Hits();
      ASSERT_EQ(want.size(), fast.size());
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(want[k].Folder(), fast[k].Folder()) << k;
        EXPECT_EQ(want[k].Name, fast[k].Name) << k;
        EXPECT_EQ(want[k].Text(), fast[k].Text()) << k;
        EXPECT_EQ(want[k].Attr, fast[k].Attr) << k;
        EXPECT_EQ(want[k].Date, fast[k].Date) << k;
        EXPECT_EQ(want[k].Archive(), fast[k].Archive()) << k;
      }
    }
  });
}

// A term across the place where two pieces of the read meet, or a header or the end marker
// there, is found as anywhere else.
TEST_F(Search, TermWherePiecesOfTheReadMeetIsFound) {
  // Filled with names that never hold the term: without its letters (the rarest one alone finds
  // the candidates), and with all of them, its first or its last one the least often (two bytes
  // tested together, in the same look as the line starts and NUL bytes).
  for (const std::string name : {"datei.txt", "gZaunkoeni.txt", "zzaauunnkkooeeiig.txt"})
    ForEachVectorLevel([&] {
      SCOPED_TRACE(name);
      const size_t piece = 256 * 1024;
      const std::string head = std::string(plr::kHeaderPrefix) + "Pelorin http://h\r\nSource:AB\r\n\\ORDNER\\\r\n\r\n";
      std::string body;
      while (head.size() + body.size() < piece - 400) body += plr::FileEntryLine(1, "24.03.03 09:05", name) + "\r\n";
      // The hit line's name starts at column 30: the term starts `shift` bytes before the piece's end.
      for (int shift = -2; shift <= 12; ++shift) {
        SCOPED_TRACE(shift);
        const size_t before = head.size() + body.size();
        const size_t fill = piece - static_cast<size_t>(shift) - plr::kNameColumn - before - plr::kNameColumn - 2;
        std::string text = head + body + plr::FileEntryLine(2, "24.03.03 09:05", std::string(fill, 'f')) + "\r\n" +
                           plr::FileEntryLine(3, "25.03.03 10:05", "Zaunkoenig.jpg") + "\r\n";
        // A header after a lone CR and the end marker at the next pieces' ends.
        while (text.size() < 2 * piece - 1 - static_cast<size_t>(shift + 2)) text += "\r\n";
        text += "\r\\NEST\\\r\n\r\n" + plr::FileEntryLine(4, "26.03.03 11:05", "zaunkoenig2.jpg") + "\r\n" +
                plr::FileEntryLine(5, "27.03.03 12:05", "ei.jpg") + "\r\n";
        while (text.size() < 3 * piece - static_cast<size_t>(shift + 2)) text += "\r\n";
        // The text of a file whose name does not hold the term: its entry is found through the headers.
        text += plr::EndMarkerLine(kHome) + "\r\n\\ORDNER\\ZAUNKOENIG.JPG\r\n Vogel\r\n\\NEST\\EI.JPG\r\n vom Zaunkoenig\r\n";
        testsupport::WriteBytes(root + "/PLR/T.plr", text);
        ClearPathCache();
        search.Search(dir, "ZAUNKOENIG", 0);
        ASSERT_EQ(3u, search.Hits().size());
        EXPECT_EQ("\\ORDNER\\", search.Hits()[0].Folder());
        EXPECT_EQ("Zaunkoenig.jpg", search.Hits()[0].Name);
        EXPECT_EQ("Vogel  ", search.Hits()[0].Text());
        EXPECT_EQ("\\NEST\\", search.Hits()[1].Folder());
        EXPECT_EQ("zaunkoenig2.jpg", search.Hits()[1].Name);
        EXPECT_EQ("\\NEST\\", search.Hits()[2].Folder());
        EXPECT_EQ("ei.jpg", search.Hits()[2].Name);
        EXPECT_EQ("vom Zaunkoenig  ", search.Hits()[2].Text());
      }
    });
}

// A NUL byte anywhere refuses the file, also where the read's pieces meet and in the last bytes,
// which the look for the term's matches leaves for the end.
TEST_F(Search, FileWithANulByteAnywhereIsSkipped) {
  ForEachVectorLevel([&] {
    std::string text = std::string(plr::kHeaderPrefix) + "Pelorin http://h\r\nSource:AB\r\n";
    for (int block = 0; text.size() < 700000; ++block) {
      text += "\\ORDNER " + std::to_string(block) + "\\\r\n\r\n";
      for (int k = 0; k < 40; ++k) text += plr::FileEntryLine(k, "24.03.03 09:05", "zaunkoenig_" + std::to_string(k) + ".jpg") + "\r\n";
      text += "\r\n";
    }
    text += plr::EndMarkerLine(kHome) + "\r\n\\ORDNER 0\\ZAUNKOENIG_1.JPG\r\n Nest\r\n";
    const size_t piece = 256 * 1024;
    const size_t positions[] = {100, piece - 1, piece, piece + 1, 2 * piece + 63, text.size() - 70,
                                text.size() - 2, text.size() - 1};
    for (const size_t at : positions) {
      SCOPED_TRACE(at);
      std::string bad = text;
      bad[at] = '\0';
      testsupport::WriteBytes(root + "/PLR/NUL.plr", bad);
      testsupport::WriteBytes(root + "/PLR/ZUM.plr", text.substr(0, 2000));
      ClearPathCache();
      const TSuchResult r = search.Search(dir, "zaunkoenig_1.", 0);
      EXPECT_EQ(1, r.FilesSkipped);
      EXPECT_EQ(1, r.FilesSearched);
      for (const Tname& h : search.Hits()) EXPECT_EQ("ZUM", h.Archive());
      EXPECT_FALSE(search.Hits().empty());
    }
  });
}
