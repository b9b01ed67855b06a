// Archive files: the validity test, the conversion of the older layout and the archive reader
// of the information window.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "catalogue/Archivinfo_reader.h"
#include "catalogue/Pelor_model.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/SuchText_search.h"
#include "catalogue/abziehen_logic.h"
#include "catalogue/tool_zip_.h"
#include "platform/system/Paths.h"
#include "tests/catalogue/VectorLevels.h"
#include "tests/catalogue/fixtures/ContainerFixtures.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<AnsiString> g_messages;
void Capture(const AnsiString& text) { g_messages.push_back(text); }

struct ArchiveFile : ::testing::Test {
  std::string dir = testsupport::ScratchDir("plr");
  void SetUp() override {
    g_messages.clear();
    ArchiveInfoMessage = &Capture;
  }
  void TearDown() override { ArchiveInfoMessage = &LogArchiveMessage; }
  std::string Host(const std::string& name) const { return dir + "/" + name; }
  AnsiString Win(const std::string& name) const { return WinPath(Host(name)); }
  AnsiString Write(const std::string& name, const plr::ArchiveLines& lines) {
    testsupport::WriteBytes(Host(name), JoinArchiveLines(lines));
    return Win(name);
  }
};

plr::ArchiveLines Nine(const char* first) {
  plr::ArchiveLines l{first};
  for (int i = 1; i < 10; ++i) l.push_back("line " + std::to_string(i));
  return l;
}

}  // namespace

TEST_F(ArchiveFile, ValidityTestLooksAtTenLinesAndTellsOnlyAboutBrokenArchives) {
  struct Case {
    const char* name;
    plr::ArchiveLines lines;
    bool valid;
    bool message;
  };
  plr::ArchiveLines at9 = Nine("PLR-Datei erstellt mit Pelorin http://h");
  at9[9] = "\\";
  plr::ArchiveLines at10 = Nine("PLR-Datei erstellt mit Pelorin http://h");
  at10.push_back("\\");  // line 10 is not looked at
  const Case cases[] = {
      {"good.plr", {"PLR-Datei erstellt mit Pelorin http://h", "Source:C:\\|Changed:1", "\\"}, true, false},
      // Only a "Verz" line within the first lines makes a file beginning "Daten" the older
      // layout; any other text that happens to begin so is no archive.
      {"daten.plr", {"Daten von Pelorin", "", "\\FOTOS\\"}, false, true},
      {"liste.plr", {"Daten 2003;Umsatz", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Verz"}, false, true},
      // The older layout has its folders on "Verz" lines: the conversion reads it.
      {"oldverz.plr", {"Daten von Pelorin", "", "Verz C:\\FOTOS", "==", "           10 01.01.80  0:00  a"}, true, false},
      {"at9.plr", at9, true, false},
      {"at10.plr", at10, false, true},
      {"short.plr", {"PLR-Datei erstellt mit Pelorin http://h", "Source:C:\\"}, false, true},
      {"foreign.txt", {"Hello", "\\"}, false, false},
      {"lower.plr", {"plr-datei erstellt", "\\"}, false, false},  // case as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    const AnsiString file = Write(c.name, c.lines);
    EXPECT_EQ(c.valid, IsValidArchive(file));
    ASSERT_EQ(c.message ? 1u : 0u, g_messages.size());
    if (c.message) {
      EXPECT_EQ(file + A(" ist keine gültiges Archiv."), g_messages[0]);
    }
    // Nothing but the older layout is rewritten (with a copy ending "bak").
    plr::ArchiveLines lines = c.lines;
    const bool old = std::string_view(c.lines[0]).starts_with("Daten") && c.valid;
    if (std::string_view(c.lines[0]).starts_with("Daten")) {
      EXPECT_EQ(old, ConvertOldArchive(lines, file));
      const std::string name(c.name);
      EXPECT_EQ(old, std::filesystem::exists(Host(name.substr(0, name.size() - 3) + "bak")));
    }
  }
  // A huge file whose first part holds few line ends is judged by its head alone.
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header);
    g_messages.clear();
    const std::string name = header ? "hugeok.plr" : "huge.plr";
    testsupport::WriteBytes(Host(name), std::string("PLR-Datei erstellt\r\n") + (header ? "\\\r\n" : "") + "x");
    std::filesystem::resize_file(Host(name), 256u << 20);  // sparse, no further line end
    EXPECT_EQ(header, IsValidArchive(Win(name)));
    EXPECT_EQ(header ? 0u : 1u, g_messages.size());
    EXPECT_EQ(header, ReadArchiveInfo(Win(name), false).Valid);
  }
  g_messages.clear();
  EXPECT_FALSE(IsValidArchive(Win("missing.plr")));
  EXPECT_TRUE(g_messages.empty());
  testsupport::WriteBytes(Host("empty.plr"), "");
  EXPECT_FALSE(IsValidArchive(Win("empty.plr")));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(ArchiveFile, OldLayoutIsConvertedWithBackup) {
  const plr::ArchiveLines old = {
      "Daten des Archivs",
      "alte zweite Zeile",
      "Verz C:\\FOTOS",
      "===========",
      "         1234  24.03.03 09:05 A.TXT",
      "<Verz>         24.03.03 09:05 2003",
      " ",
      "",
      "Verz C:\\FOTOS\\2003\\",
      "===========",
      "           17  01.01.99 00:00 a.txt",
      " ",
      "Bytes frei: 12345",
      "----",
      "a.txt",
      " erste Zeile",
      " ",
      "UNBEKANNT.TXT",
      " verloren",
      "2003",
      " Ordner",
  };
  const ArchiveCreator creator{"Pelorin", "Anna", "http://h"};
  const plr::ArchiveLines expected = {
      "PLR-Datei erstellt mit Pelorin von Anna",
      "",
      "\\FOTOS\\",
      "",
      "         1234 24.03.03 09:05 A.TXT",
      "<Verz>        24.03.03 09:05 2003",
      "",
      "\\FOTOS\\2003\\",
      "",
      "           17 01.01.99 00:00 a.txt",
      "",
      "Bytes frei: 12345",
      "-------- http://h",
      "\\FOTOS\\A.TXT",  // the first entry of that name, in FOTOS
      " erste Zeile",
      " ",
      "\\FOTOS\\2003",
      " Ordner",
  };
  EXPECT_EQ(expected, ConvertOldLines(old, creator));

  const AnsiString file = Write("ALT.plr", old);
  plr::ArchiveLines lines = old;
  ASSERT_TRUE(ConvertOldArchive(lines, file, creator));
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(JoinArchiveLines(old), testsupport::ReadBytes(Host("ALT.bak")));
  EXPECT_EQ(JoinArchiveLines(expected), testsupport::ReadBytes(Host("ALT.plr")));
  EXPECT_TRUE(IsValidArchive(file));

  // Current layout: nothing happens.
  plr::ArchiveLines current = {"PLR-Datei erstellt mit Pelorin http://h", "Source:C:\\", "\\"};
  const AnsiString cur = Write("NEU.plr", current);
  EXPECT_FALSE(ConvertOldArchive(current, cur, creator));
  EXPECT_EQ("", testsupport::ReadBytes(Host("NEU.bak")));
  EXPECT_EQ("C:\\A\\NAME.bak", BackupFileName("C:\\A\\NAME.plr"));
  EXPECT_EQ("C:\\A.B\\NAME.bak", BackupFileName("C:\\A.B\\NAME"));
}

TEST_F(ArchiveFile, ConversionThatCannotWriteLeavesEverythingAsItWas) {
  const plr::ArchiveLines old = {"Daten", "", "Verz C:\\X", "==", "            1  24.03.03 09:05 A"};
  const AnsiString file = WinPath(dir + "/missing-folder/ALT.plr");
  plr::ArchiveLines lines = old;
  EXPECT_FALSE(ConvertOldArchive(lines, file, {"P", "A", "http://h"}));
  EXPECT_EQ(old, lines);
}

TEST_F(ArchiveFile, FullReaderCountsAndReadsTheInformationLineUpperCased) {
  testsupport::WriteBytes(Host("IN.ZIP"), ctest::ZipLocal("SUB/A.TXT", "12345", ctest::Dos(2003, 3, 24, 9, 5, 0)) +
                                              ctest::ZipLocal("B.TXT", "123", ctest::Dos(2003, 3, 24, 9, 5, 0)));
  plr::Tarchivinfo info;
  info.Source = "c:\\daten\\";
  info.ID = "ab-cd";
  info.Label = "Urlaub";
  info.DriveType = 3;
  info.Free = 1000;
  info.Size = 5000;
  info.Create = "24.03.2003  9:05:07";
  info.Kat = "Neu";
  info.FilIn = "*.jpg";
  info.FilEx = "*.tmp";
  info.Changed = true;
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin 1.0", "http://h"), plr::ArchivInfoText(info),
                             "\\", "", plr::FolderEntryLine("24.03.03 09:05", "DATEN"),
                             plr::FileEntryLine(100, "24.03.03 09:05", "A.TXT"),
                             plr::FileEntryLine(23, "24.03.03 09:05", "IN.ZIP"), ""};
  {
    plr::ArchiveLines blocks;
    AddCompressedContents(blocks, Win("IN.ZIP"));
    ASSERT_EQ(9u, blocks.size());  // \..\IN.ZIP\ with B.TXT and SUB, \..\SUB\ with A.TXT
    blocks[0] = "\\IN.ZIP\\";
    blocks[5] = "\\IN.ZIP\\SUB\\";
    lines.insert(lines.end(), blocks.begin(), blocks.end());
  }
  lines.insert(lines.end(), {"\\DATEN\\", "", plr::FileEntryLine(1000, "24.03.03 09:05", "C.TXT"),
                             "", plr::EndMarkerLine("http://h"), "\\A.TXT", " text"});
  const AnsiString file = Write("VOLL.plr", lines);

  const TArchiveInfo full = ReadArchiveInfo(file, true);
  EXPECT_TRUE(full.Valid);
  EXPECT_EQ(u"VOLL", full.ArchiveName);
  EXPECT_EQ(AnsiToWide(WinPath(dir) + "\\"), full.Location);
  EXPECT_EQ(static_cast<int64_t>(JoinArchiveLines(lines).size()), full.FileSize);
  EXPECT_NE("-", full.ChangedText);
  EXPECT_EQ(4, full.Folders);                 // \, \IN.ZIP\, \IN.ZIP\SUB\, \DATEN\ .
  EXPECT_EQ(5, full.Files);                   // A.TXT, IN.ZIP, B.TXT, A.TXT, C.TXT
  EXPECT_EQ(100 + 23 + 3 + 5 + 1000, full.Bytes);
  EXPECT_EQ("Pelorin 1.0", full.CreatedWith);
  EXPECT_EQ("C:\\DATEN\\", full.Source);
  EXPECT_EQ("AB-CD", full.ID);
  EXPECT_EQ("URLAUB", full.Label);
  EXPECT_EQ("NEU", full.Kat);
  EXPECT_EQ("*.JPG", full.FilIn);
  EXPECT_EQ("*.TMP", full.FilEx);
  EXPECT_EQ(3, full.DriveType);
  EXPECT_EQ("Festplatte", full.TypeText);
  EXPECT_EQ(1000, full.Free);
  EXPECT_EQ(5000, full.Capacity);
  EXPECT_TRUE(full.Changed);
  EXPECT_EQ("24.03.2003 09:05", full.CreatedText);

  const TArchiveInfo brief = ReadArchiveInfo(file, false);
  EXPECT_GT(0, brief.Folders);  // the short mode counts nothing
  EXPECT_GT(0, brief.Files);
  EXPECT_EQ(full.Source, brief.Source);
  EXPECT_EQ(full.FilIn, brief.FilIn);
  EXPECT_EQ(full.CreatedWith, brief.CreatedWith);
}

TEST_F(ArchiveFile, ReaderOfTheOlderLayoutTakesTheBytesLine) {
  const AnsiString file = Write("ALT.plr", {"PLR-Datei erstellt mit Pelorin von Anna", "",
                                            "\\FOTOS\\", "", "          100 24.03.03 09:05 A.TXT",
                                            "", "Bytes frei: 12.345 777", "          999 24.03.03 09:05 B",
                                            "-------- http://h"});
  const TArchiveInfo r = ReadArchiveInfo(file, true);
  EXPECT_EQ("Pelorin", r.CreatedWith);
  EXPECT_EQ("\\FOTOS\\", r.Source);
  EXPECT_EQ("*.*", r.FilIn);
  EXPECT_EQ("", r.FilEx);
  EXPECT_EQ("-", r.Kat);
  EXPECT_EQ(777, r.Free);  // the number after the last blank; counting stops there
  EXPECT_EQ(1, r.Folders);
  EXPECT_EQ(1, r.Files);
  EXPECT_EQ(100, r.Bytes);
  EXPECT_EQ("-", ReadArchiveInfo(file, false).Source);  // short mode reads lines 0 and 1
}

TEST_F(ArchiveFile, ReaderOfAMissingOrForeignFileKeepsDashes) {
  const TArchiveInfo missing = ReadArchiveInfo(Win("WEG.plr"), true);
  EXPECT_FALSE(missing.Valid);
  EXPECT_EQ(u"WEG", missing.ArchiveName);
  EXPECT_EQ("-", missing.ChangedText);
  EXPECT_EQ("-", missing.Source);
  EXPECT_EQ("-", missing.TypeText);
  EXPECT_GT(0, missing.FileSize);  // unknown
  const TArchiveInfo foreign = ReadArchiveInfo(Write("X.plr", {"Hallo", "Source:C:\\", "\\"}), true);
  EXPECT_FALSE(foreign.Valid);
  EXPECT_GT(0, foreign.Folders);  // not counted
  EXPECT_EQ("-", foreign.Source);
  EXPECT_NE("-", foreign.ChangedText);
}

namespace {
int64_t PeakRssBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return int64_t(u.ru_maxrss) * 1024;
}
}  // namespace

// Line ends are counted exactly on every vector level: a file of 40,000,000 line ends (and some
// text between them, at every alignment) is read, one more line end refuses it.
TEST_F(ArchiveFile, LineEndsAreCountedExactlyUpToTheLimit) {
  std::string bytes;
  bytes.reserve(kMaxArchiveLines + 3000);
  for (size_t k = 0; k < 3000; ++k) {
    bytes.append(12000 + k % 97, '\n');
    bytes += 'x';
  }
  bytes.append(kMaxArchiveLines - (bytes.size() - 3000), '\n');
  const std::string path = Host("GRENZE.plr");
  testsupport::WriteBytes(path, bytes);
  ForEachVectorLevel([&] {
    std::string read;
    EXPECT_EQ(TArchiveRead::Ok, ReadArchiveText(Win("GRENZE.plr"), read));
    EXPECT_EQ(bytes.size(), read.size());
  });
  testsupport::WriteBytes(path, bytes + "\n");
  ForEachVectorLevel([&] {
    std::string read;
    EXPECT_EQ(TArchiveRead::TooManyLines, ReadArchiveText(Win("GRENZE.plr"), read));
  });
}

// Files named like archives whose first lines pass the archive test but whose rest is none: a
// sparse run of NUL bytes, a size far beyond any archive, line ends only. Opening, the
// information window, the search and find-new-files refuse each without loading it.
TEST_F(ArchiveFile, FilesThatCannotBeArchivesAreRefusedUnloadedWithAMessage) {
  const std::string head = JoinArchiveLines({plr::HeaderLine("Pelorin", "http://h"), "Source:D:\\|Changed:1", "\\",
                                             "", plr::FileEntryLine(1, "01.01.05 10:00", "suchmich.txt"), ""});
  struct Case {
    const char* name;
    int64_t size;     // sparse up to this size
    size_t newlines;  // or this many line ends after the head
    const char* says;
  } cases[] = {
      {"NULL.plr", int64_t(300) << 20, 0, " ist keine Textdatei und damit kein Archiv. Sie wird nicht gelesen."},
      {"GROSS.plr", int64_t(2) << 30, 0, " ist mit 2.147 MByte zu groß für ein Archiv (höchstens 500 MByte). Sie wird nicht gelesen."},
      {"ZEILEN.plr", 0, kMaxArchiveLines + 1, " hat mehr als 40.000.000 Zeilen und ist damit kein Archiv. Sie wird nicht gelesen."},
  };
  const int64_t peakBefore = PeakRssBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
      FILE* f = std::fopen(Host(c.name).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(head.data(), 1, head.size(), f);
      const std::string ends(1 << 20, '\n');
      for (size_t left = c.newlines; left > 0; left -= std::min(left, ends.size()))
        std::fwrite(ends.data(), 1, std::min(left, ends.size()), f);
      std::fclose(f);
      if (c.size > 0) {
        ASSERT_EQ(0, truncate(Host(c.name).c_str(), c.size));
      }
    }
    Write("ECHT.plr", {plr::HeaderLine("Pelorin", "http://h"), "Source:D:\\|Changed:1", "\\", "",
                       plr::FileEntryLine(1, "01.01.05 10:00", "suchmich.txt"), "", plr::EndMarkerLine("http://h")});
    const AnsiString file = Win(c.name);
    const AnsiString said = A((std::string("Die Datei ") + std::string(file) + c.says).c_str());
    ASSERT_TRUE(IsValidArchive(file));
    g_messages.clear();

    std::vector<AnsiString> errors;
    TArchiveModel model{TModelPrompts{[](const AnsiString&) { return TSaveAnswer::Abort; },
                                      [&](const AnsiString& t) { errors.push_back(t); }},
                        TModelProgress{}, "http://h"};
    EXPECT_EQ(TOpenResult::Invalid, model.Open(file));
    EXPECT_EQ((std::vector<AnsiString>{said}), errors);

    EXPECT_EQ(-1, ReadArchiveInfo(file, true).Folders);  // not counted

    TSuchSearch search;
    const TSuchResult r = search.Search(WinPath(dir) + "\\", "suchmich", 2);
    ASSERT_EQ(1u, search.Hits().size());
    EXPECT_EQ("ECHT", search.Hits()[0].Archive());
    EXPECT_EQ(1, r.FilesSkipped);

    TAbziehLogic logic;
    logic.Running = true;
    TAbziehArchiv archive;
    EXPECT_FALSE(logic.ReadArchiveFileList(file, archive));
    EXPECT_TRUE(archive.Files.empty());

    // The readers in the background name the file once.
    EXPECT_EQ((std::vector<AnsiString>{said}), g_messages);
  }
  // The refused files were never held whole (the largest real part is 40 MB of line ends).
  // AddressSanitizer keeps freed pieces in its quarantine, so the figure means nothing there.
  if (!testsupport::kAddressSanitizer) {
    EXPECT_LT(PeakRssBytes() - peakBefore, int64_t(100) << 20);
  }
}

// A refused file whose name holds "%b" or "%c" is named as it is: the message's own figures
// go to the message's places, not into the name.
TEST_F(ArchiveFile, RefusalNamesAFileWhoseNameHoldsAPlaceholderAsItIs) {
  const std::string head = JoinArchiveLines({plr::HeaderLine("Pelorin", "http://h"), "Source:D:\\|Changed:1", "\\",
                                             "", plr::FileEntryLine(1, "01.01.05 10:00", "suchmich.txt"), ""});
  testsupport::WriteBytes(Host("Rabatt%b%c.plr"), head + std::string(1, '\0'));
  TSuchSearch search;
  const TSuchResult r = search.Search(WinPath(dir) + "\\", "suchmich", 1);
  EXPECT_EQ(1, r.FilesSkipped);
  EXPECT_EQ((std::vector<AnsiString>{
                A((std::string("Die Datei ") + std::string(Win("Rabatt%b%c.plr")) +
                   " ist keine Textdatei und damit kein Archiv. Sie wird nicht gelesen.").c_str())}),
            g_messages);
  EXPECT_EQ(A((std::string("Die Datei D:\\%c.plr hat mehr als 40.000.000 Zeilen und ist damit kein Archiv. Sie "
                           "wird nicht gelesen."))
                  .c_str()),
            ArchiveRefusalText(TArchiveRead::TooManyLines, "D:\\%c.plr"));
}
