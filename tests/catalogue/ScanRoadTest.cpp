// The new-archive road on the fixture carrier: the whole file to the byte, the update with
// carried-over descriptions, Abort, a failed save, the dialog's rules and the carrier's icon.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "catalogue/NeueDatei_road.h"
#include "catalogue/NeueDatei_scan.h"
#include "platform/system/HostFile.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "tests/catalogue/fixtures/ContainerFixtures.h"
#include "tests/catalogue/fixtures/scan/ScanFixture.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/MountFixture.h"

using namespace scantest;

namespace {

std::string Join(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

const char* const kInfo =
    "Source:Q:\\|ID:1A2B-3C4D|Label:Urlaub 2003|TYPE:5|Free:1000|Size:5000|"
    "Create:24.03.2003  9:05:07|Kat:Fotos|FilIn:*.TXT;*.JPG;*.ZIP;*.DIZ|FilEx:TEMP*.*;ALT*.ZIP|"
    "EmptyDir:0|Changed:1";

struct Road : Carrier {
  void SetUp() override {
    Carrier::SetUp();
    // Each case counts the log lines of its own scan only.
    ProgrammInfo.LogList.reset();
    ResetLogState();
    archiveDir = testsupport::ScratchDir("archive");
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "https://www.pelorin.de";
    settings.CDDateiPfad = AnsiToWide(WinPath(archiveDir)) + u"\\";
    settings.Scanpfad = u"q:\\";
    settings.Aufnehmen = " *.txt; *.jpg;*.zip;*.diz";
    settings.NAufnehmen = "temp*.*; alt*.zip";
    settings.Dateihinzu = kDescMasks;
    host.Categories = {"Arbeit", "Fotos", "Neu"};
    host.EnterIndex = [this](const AnsiString& n, const AnsiString& k) {
      events.push_back("index:" + n + "|" + k);
    };
    host.ShowArchive = [this](const WideString& t) { events.push_back("show:" + WideToAnsi(t)); };
    host.ArchiveSaved = [this] { events.push_back("saved"); };
    ui.Ask = [this](TRoadQuestion, const AnsiString& text) {
      events.push_back("ask:" + text);
      return answer;
    };
    ui.ShowInfoMessage = [this](const AnsiString& t) { events.push_back("info:" + t); };
    ui.ShowError = [this](const AnsiString& t) { events.push_back("error:" + t); };
    ui.WaitStart = [this](const AnsiString& t) { events.push_back("wait:" + t); };
    ui.WaitStep = [this](const AnsiString&) { ++steps; };
    ui.WaitText = [this](const AnsiString& t) { events.push_back("text:" + t); };
    ui.WaitStop = [this] { events.push_back("stop"); };
    ui.Beep = [this] { events.push_back("beep"); };
    SetCDTrayHook([this](const std::string& dev, bool open) {
      events.push_back("tray:" + dev + (open ? " auf" : " zu"));
      return true;
    });
  }
  void TearDown() override {
    SetCDTrayHook(nullptr);
    Carrier::TearDown();
  }
  // The user's part of a new archive: masks left, category Fotos, CD tray on.
  void ScriptNewDialog() {
    host.ShowDialog = [this](TNeueDateiForm& d) {
      d.FormShow();
      EXPECT_EQ(u"Q:\\", d.starttxt);
      EXPECT_EQ(u"Urlaub 2003", d.Edit2);  // the volume label
      EXPECT_EQ((std::vector<AnsiString>{"Neu", "Arbeit", "Fotos"}), d.KatItems);
      EXPECT_EQ("Neu", d.KatText);
      d.filter1Exit();
      d.filter2Exit();
      d.SetKatIndex(2);
      d.Edit2Change();
      d.cdcheck = true;
      return d.OkEnter();
    };
  }
  std::string ArchiveFile() const { return archiveDir + "/Urlaub 2003.plr"; }
  Lines ExpectedFile(const Lines& descriptions) const {
    Lines l{"PLR-Datei erstellt mit Pelorin https://www.pelorin.de", kInfo};
    for (const auto& b : ExpectedBlocks()) l.push_back(b);
    l.push_back("-------- https://www.pelorin.de");
    for (const auto& d : descriptions) l.push_back(d);
    return l;
  }

  std::string archiveDir;
  TRoadSettings settings;
  TRoadHost host;
  TRoadUi ui;
  TModalResult answer = mrYes;
  Lines events;
  int steps = 0;
};

}  // namespace

TEST_F(Road, NewArchiveIsWrittenToTheByteAndEntered) {
  ScriptNewDialog();
  ASSERT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  EXPECT_EQ(Join(ExpectedFile(ExpectedDescriptions())), testsupport::ReadBytes(ArchiveFile()));
  EXPECT_EQ((Lines{"wait:Verzeichnisse durchsuchen", "saved", A("text:CD-Laufwerk öffnen..."),
                   "tray:/dev/sr9 auf", "index:URLAUB 2003|FOTOS", "show:Urlaub 2003", "stop",
                   "beep", "info:Fertig."}),
            events);
  EXPECT_EQ(8, steps);  // once per container and folder, .cache included
  EXPECT_EQ(u"Q:\\", settings.Scanpfad);
  EXPECT_TRUE(settings.CDauswurf);  // the dialog's box, taken back when it closed
  EXPECT_FALSE(std::filesystem::exists(archiveDir + "/Urlaub 2003.ICO"));
}

TEST_F(Road, UpdateCarriesOldDescriptionsOverOnceAndDoesNotPileUp) {
  // The old archive: a description of BILD1.JPG (which the QMV.DIZ describes too) and keys
  // written twice by earlier updates.
  const Lines oldDesc = {"\\FOTOS\\BILD1.JPG", " alte Beschreibung", "\\OLD.TXT", " eins",
                         "\\OLD.TXT",          " zwei",              "\\FOTOS\\BILD1.JPG",
                         " noch einmal"};
  testsupport::WriteBytes(ArchiveFile(), Join(ExpectedFile(oldDesc)));
  host.Update = true;
  host.SelectedTitle = u"Urlaub 2003";
  host.SelectedKat = "Fotos";
  host.ShowDialog = [this](TNeueDateiForm& d) {
    EXPECT_EQ("Archiv aktualisieren", d.Caption);
    EXPECT_EQ(u"Q:\\", d.starttxt);
    EXPECT_EQ(kFilIn, d.filter1);
    EXPECT_EQ(kFilEx, d.filter2);
    EXPECT_EQ("Fotos", d.KatText);
    d.FormShow();
    EXPECT_EQ(u"Urlaub 2003", d.Edit2);
    return true;
  };
  const Lines wanted = {"\\FOTOS\\BILD1.JPG", " alte Beschreibung", "\\OLD.TXT", " eins",
                        "\\LIESMICH.TXT",     " Erste Zeile",        A(" eingerückt"), " ",
                        " Letzte",            "\\FOTOS\\BILD2.JPG",  " "};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    events.clear();
    ASSERT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
    EXPECT_EQ(Join(ExpectedFile(wanted)), testsupport::ReadBytes(ArchiveFile()));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(A("ask:Das Archiv %a existiert schon. Beschreibungen übernehmen?\aUrlaub 2003.plr"),
              events.front());
  }
}

TEST_F(Road, AbortOnTheExistingArchiveLeavesItUntouched) {
  const std::string old = "PLR-Datei erstellt mit Alt\r\n\r\n\\\r\n\r\n-------- x\r\n\\A\r\n a\r\n";
  testsupport::WriteBytes(ArchiveFile(), old);
  ScriptNewDialog();
  for (TModalResult a : {mrAbort, mrCancel}) {
    answer = a;
    events.clear();
    EXPECT_EQ(TRoadResult::Ended, NeueDateierstellen(settings, host, ui));
    EXPECT_EQ(old, testsupport::ReadBytes(ArchiveFile()));
    EXPECT_EQ(1u, events.size());  // the question only: no wait window, no "Fertig."
  }
  // No: nothing is carried over.
  answer = mrNo;
  EXPECT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  EXPECT_EQ(Join(ExpectedFile(ExpectedDescriptions())), testsupport::ReadBytes(ArchiveFile()));
}

TEST_F(Road, FailedSaveKeepsTheOldArchiveAndIsReported) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  if (::mount("tmpfs", archiveDir.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "mount failed: " << errno;
  struct Unmount {
    std::string d;
    ~Unmount() { ::umount2(d.c_str(), MNT_DETACH); }
  } guard{archiveDir};
  ClearPathCache();
  const std::string old = "PLR-Datei erstellt mit Alt\r\n\r\n\\\r\n\r\n";
  testsupport::WriteBytes(ArchiveFile(), old);
  {
    FILE* f = std::fopen((archiveDir + "/filler").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::string chunk(1024, 'f');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  ScriptNewDialog();
  answer = mrNo;
  EXPECT_EQ(TRoadResult::Failed, NeueDateierstellen(settings, host, ui));
  EXPECT_EQ(old, testsupport::ReadBytes(ArchiveFile()));
  ASSERT_EQ(4u, events.size());
  EXPECT_EQ("wait:Verzeichnisse durchsuchen", events[1]);
  EXPECT_EQ("stop", events[2]);
  EXPECT_EQ(A("error:Das Archiv %a konnte nicht gespeichert werden.\a") + WinPath(ArchiveFile()),
            events[3]);
}

TEST_F(Road, MissingArchiveFolderOpensTheSettings) {
  settings.CDDateiPfad = u"Q:\\GIBTESNICHT\\";
  bool opened = false, dialog = false;
  host.OpenSettings = [&] { opened = true; };
  host.ShowDialog = [&](TNeueDateiForm&) { return dialog = true; };
  EXPECT_EQ(TRoadResult::Ended, NeueDateierstellen(settings, host, ui));
  EXPECT_TRUE(opened);
  EXPECT_FALSE(dialog);
}

TEST_F(Road, DialogPathTitleAndMaskRules) {
  TNeueDateiForm d;
  d.Ui = &ui;
  d.KatText = "Neu";
  struct PathCase {
    const char16_t* typed;
    bool valid;
    const char16_t* path;
  };
  for (const PathCase& c : {PathCase{u"Q:", false, u"Q:"}, PathCase{u"Q\\x", false, u"Q\\x"},
                            PathCase{u"Q:FOTOS", false, u"Q:FOTOS"},
                            PathCase{u"q:\\fotos", true, u"Q:\\fotos\\"}}) {
    SCOPED_TRACE(WideToAnsi(c.typed));
    d.starttxt = c.typed;
    d.Edit2.clear();
    d.starttxtExit();
    EXPECT_EQ(c.path, d.starttxt);
    EXPECT_EQ(c.valid, d.OkEnabled);
    EXPECT_EQ(c.valid ? u"Urlaub 2003" : u"", d.Edit2);
  }
  struct MaskCase {
    const char* typed;
    const char* include;
    const char* exclude;
  };
  for (const MaskCase& c : {MaskCase{"", "*.*", ""}, MaskCase{"ab", "*.*", ""},
                            MaskCase{" *.txt ; *.doc", "*.TXT;*.DOC", "*.TXT;*.DOC"}}) {
    d.filter1 = d.filter2 = c.typed;
    d.filter1Exit();
    d.filter2Exit();
    EXPECT_EQ(c.include, d.filter1);
    EXPECT_EQ(c.exclude, d.filter2);
  }

  // A drive that does not answer: Retry asks again, the drive comes back, the label is taken;
  // Cancel closes the dialog.
  WriteDriveFile(false);
  int asked = 0;
  ui.Ask = [&](TRoadQuestion q, const AnsiString& text) {
    EXPECT_EQ(TRoadQuestion::DriveNotReady, q);
    EXPECT_EQ("Laufwerk %a: nicht bereit.|Q", text);
    if (++asked == 2) WriteDriveFile(true);
    return mrRetry;
  };
  d.starttxt = u"q:\\";
  d.Edit2.clear();
  d.starttxtExit();
  EXPECT_EQ(2, asked);
  EXPECT_EQ(u"Urlaub 2003", d.Edit2);
  EXPECT_EQ(mrNone, d.ModalResult);
  WriteDriveFile(false);
  ui.Ask = [&](TRoadQuestion, const AnsiString&) { return mrCancel; };
  d.Edit2.clear();
  d.starttxtExit();
  EXPECT_EQ(mrCancel, d.ModalResult);

  // Shown with a path on a drive that does not answer: the path is emptied and the folder
  // dialog opens at once.
  bool browsed = false;
  d.DirDialog = [&](WideString& p) {
    browsed = true;
    EXPECT_TRUE(p.empty());
    return false;
  };
  d.starttxt = u"Q:\\";
  d.FormShow();
  EXPECT_TRUE(browsed);
  EXPECT_TRUE(d.starttxt.empty());
}

TEST_F(Road, TitleBecomesASafeFileNameInsideTheArchiveFolder) {
  EXPECT_EQ(u"abc", ArchiveFileTitle(u"a/b:c*?"));
  EXPECT_EQ(u"....böse", ArchiveFileTitle(W("..\\..\\böse")));
  EXPECT_EQ(u"", ArchiveFileTitle(u" .. "));
  EXPECT_EQ(u"\u0416", ArchiveFileTitle(u"\u0416"));  // no 1252 byte: kept, as archive names are

  TNeueDateiForm d;
  d.starttxt = u"Q:\\FOTOS\\2003\\";
  d.Edit2 = W("..\\..\\böse");
  d.KatText = "Neu";
  d.filter1 = "*.*";
  settings.Kategorie = false;
  answer = mrNo;
  ASSERT_EQ(TRoadResult::Done, CreateArchiveFromDialog(d, settings, host, ui));
  EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(archiveDir),
                              std::filesystem::directory_iterator()));
  EXPECT_TRUE(std::filesystem::exists(archiveDir + "/....b\xC3\xB6se.plr"));
  EXPECT_EQ(A("index:....BÖSE|NEU"), events[events.size() - 5]);

  d.Edit2 = u"???";
  events.clear();
  EXPECT_EQ(TRoadResult::Failed, CreateArchiveFromDialog(d, settings, host, ui));
  ASSERT_EQ(1u, events.size());
  EXPECT_TRUE(events[0].starts_with("error:"));
}

TEST_F(Road, CarrierIconCopiesOnlyWhatLiesInsideThePath) {
  const std::string target = archiveDir + "/T.ICO";
  const WideString targetW = AnsiToWide(WinPath(target));
  testsupport::WriteBytes(root + "/icons/ok.ico", "ICON");
  testsupport::WriteBytes(root + "/big.ico", "");
  std::filesystem::resize_file(root + "/big.ico", 50u << 20);  // 50 MiB, sparse
  std::filesystem::create_symlink("/etc/passwd", root + "/link.ico");
  for (const char* value : {"..\\..\\etc\\passwd", "C:\\x", "\\etc\\passwd", "/etc/passwd",
                            "icons\\..\\..\\x", "big.ico", "link.ico", "", "fehlt.ico"}) {
    SCOPED_TRACE(value);
    testsupport::WriteBytes(root + "/autorun.inf", std::string("[Autorun]\r\nIcon=") + value + "\r\n");
    EXPECT_FALSE(CopyCarrierIcon(u"Q:\\", targetW));
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  testsupport::WriteBytes(root + "/autorun.inf", "[autorun]\r\nopen=x.exe\r\nicon=icons/ok.ico,0\r\n");
  EXPECT_TRUE(CopyCarrierIcon(u"Q:\\", targetW));
  EXPECT_EQ("ICON", testsupport::ReadBytes(target));
  // autorun.ico comes first and overwrites.
  testsupport::WriteBytes(root + "/autorun.ico", "ICO2");
  EXPECT_TRUE(CopyCarrierIcon(u"Q:\\", targetW));
  EXPECT_EQ("ICO2", testsupport::ReadBytes(target));
  std::filesystem::remove(root + "/autorun.ico");
  std::filesystem::create_symlink("/etc/passwd", root + "/autorun.ico");
  std::filesystem::remove(target);
  EXPECT_FALSE(CopyCarrierIcon(u"Q:\\", targetW));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(Road, UnreadableDescriptionFileIsSkippedAndCounted) {
  // Listed as a file, but it leads out of the carrier and reading it would fail anyway.
  std::filesystem::create_symlink("/proc/self/mem", root + "/FOTOS/2003/liesmich.txt");
  ScriptNewDialog();
  EXPECT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  const std::string file = testsupport::ReadBytes(ArchiveFile());
  EXPECT_NE(std::string::npos, file.find("\\FOTOS\\2003\\\r\n"));
  EXPECT_NE(std::string::npos, file.find(" liesmich.txt\r\n          700"));
  // The message names the file: a log exists only when the program was started to write one.
  EXPECT_EQ(A("info:Fertig. 1 Beschreibungsdatei wurde nicht übernommen: "
              "Q:\\FOTOS\\2003\\liesmich.txt (Verweis aus dem Pfad hinaus)."),
            events.back());
}

TEST_F(Road, UpdateOfAPathThatNoLongerResolvesLeavesTheArchiveWhole) {
  // A folder whose name has no 1252 form: the new archive scans the wide path; its
  // information line can only hold "?" for it.
  const std::string cyr = "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE";  // Фото
  testsupport::WriteBytes(root + "/" + cyr + "/bild.txt", "x");
  TNeueDateiForm d;
  d.starttxt = u"Q:\\\u0424\u043E\u0442\u043E\\";
  d.Edit2 = u"Fotos";
  d.KatText = "Neu";
  d.filter1 = "*.*";
  answer = mrNo;
  ASSERT_EQ(TRoadResult::Done, CreateArchiveFromDialog(d, settings, host, ui));
  const std::string file = archiveDir + "/Fotos.plr";
  const std::string saved = testsupport::ReadBytes(file);
  EXPECT_NE(std::string::npos, saved.find("Source:Q:\\????\\|"));
  EXPECT_NE(std::string::npos, saved.find(" bild.txt\r\n"));

  // The update takes the source from the information line: it does not resolve.
  host.Update = true;
  host.SelectedTitle = u"Fotos";
  host.SelectedKat = "Neu";
  host.ShowDialog = [](TNeueDateiForm&) { return true; };
  answer = mrYes;
  events.clear();
  EXPECT_EQ(TRoadResult::Failed, NeueDateierstellen(settings, host, ui));
  EXPECT_EQ(saved, testsupport::ReadBytes(file));
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(A("error:Der Pfad %a wurde nicht gefunden. Das Archiv wurde nicht geschrieben.\aQ:\\????\\"),
            events[0]);

  // A path that resolves but now holds nothing the old archive listed: asked, No keeps it.
  std::filesystem::remove(root + "/" + cyr + "/bild.txt");
  d.Edit2 = u"Fotos";
  for (TModalResult a : {mrNo, mrYes}) {
    events.clear();
    TModalResult existing = mrYes;
    ui.Ask = [&](TRoadQuestion q, const AnsiString& text) {
      events.push_back("ask:" + text);
      return q == TRoadQuestion::EmptyScan ? a : existing;
    };
    const TRoadResult r = CreateArchiveFromDialog(d, settings, host, ui);
    if (a == mrNo) {
      EXPECT_EQ(TRoadResult::Ended, r);
      EXPECT_EQ(saved, testsupport::ReadBytes(file));
      EXPECT_EQ("stop", events.back());
    } else {
      EXPECT_EQ(TRoadResult::Done, r);
      EXPECT_EQ(std::string::npos, testsupport::ReadBytes(file).find("bild.txt"));
    }
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(A("ask:Im Pfad %a wurde keine Datei gefunden, das bisherige Archiv listet %b Dateien. "
                "Archiv trotzdem überschreiben?\aQ:\\????\\\a1"),
              events[2]);
  }
}

TEST_F(Road, FailedConversionOfAnOldArchiveLeavesItWhole) {
  const std::string old =
      "Daten von Alt\r\n\r\nVerz Q:\\FOTOS\r\n==\r\n           10 01.01.80  0:00  bild1.jpg\r\n"
      "----\r\nbild1.jpg\r\n alte Beschreibung\r\n";
  testsupport::WriteBytes(ArchiveFile(), old);
  std::filesystem::create_directory(archiveDir + "/Urlaub 2003.bak");  // the copy cannot be written
  ScriptNewDialog();
  answer = mrYes;
  EXPECT_EQ(TRoadResult::Failed, NeueDateierstellen(settings, host, ui));
  EXPECT_EQ(old, testsupport::ReadBytes(ArchiveFile()));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(A("error:Das Archiv %a konnte nicht in das neue Format umgewandelt werden und bleibt "
              "unverändert.\aUrlaub 2003.plr"),
            events.back());
  // Once the copy can be written, the old description is carried over.
  std::filesystem::remove(archiveDir + "/Urlaub 2003.bak");
  events.clear();
  EXPECT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  EXPECT_NE(std::string::npos,
            testsupport::ReadBytes(ArchiveFile()).find("\\FOTOS\\BILD1.JPG\r\n alte Beschreibung"));
}

// Three copies of a 4 MB zip whose 1,000 entries each open 64 new folder levels in names of
// 4,000 bytes: each copy alone would make a listing of some 130 MB. The scan holds one total
// for every container, lists as much as fits and names the containers it cut in its message.
TEST_F(Road, ContainerListingsOfOneScanShareOneTotalAndTheMessageNamesTheCutOnes) {
  std::string zip;
  const uint32_t dos = ctest::Dos(2003, 3, 24, 9, 5, 0);
  for (int n = 0; n < 1000; ++n) {
    std::string name;
    for (int level = 0; level < 64; ++level) {
      std::string part = "e" + std::to_string(n) + "l" + std::to_string(level);
      name += part + std::string(61 - part.size(), 'x') + "/";
    }
    name += "datei.txt";
    zip += ctest::ZipLocal(name, "", dos);
  }
  ASSERT_GT(zip.size(), 4000000u);
  for (const char* copy : {"PACK/kopie1.zip", "PACK/kopie2.zip", "PACK/kopie3.zip"})
    testsupport::WriteBytes(root + "/" + copy, zip);
  ClearPathCache();
  ScriptNewDialog();
  ASSERT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  EXPECT_LT(std::filesystem::file_size(ArchiveFile()), kMaxScanContainerBytes + (1u << 20));
  const std::string why = A(" (128 MiB für alle Zip- und ARJ-Inhalte erreicht)");
  EXPECT_EQ(A("info:Fertig. 3 Zip- oder ARJ-Dateien wurden nur teilweise aufgenommen: ") + "Q:\\PACK\\kopie1.zip" +
                why + ", Q:\\PACK\\kopie2.zip" + why + ", Q:\\PACK\\kopie3.zip" + why + ".",
            events.back());
  // The first copy is listed as far as the total allows; the rest of the carrier whole.
  const std::string file = testsupport::ReadBytes(ArchiveFile());
  EXPECT_NE(std::string::npos, file.find("\\PACK\\kopie1.zip\\e0l0"));
  EXPECT_NE(std::string::npos, file.find("\\PACK\\kopie3.zip\\\r\n"));
  EXPECT_NE(std::string::npos, file.find("\\FOTOS\\2003\\\r\n"));
}

namespace {

// Lines of the in-memory log that hold the text.
size_t LogLinesWith(const std::string& part) {
  size_t n = 0;
  if (!ProgrammInfo.LogList) return n;
  for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i)
    if (std::string(ProgrammInfo.LogList->Get(i)).find(part) != std::string::npos) ++n;
  return n;
}

bool HasEvent(const Lines& events, const std::string& head) {
  for (const auto& e : events)
    if (e.rfind(head, 0) == 0) return true;
  return false;
}

}  // namespace

// The stick's FUSE driver dies while the scan runs: the folders not read yet are logged, the
// user is told the archive is incomplete instead of "Fertig.", and No leaves the old archive
// and the collection as they were.
TEST_F(Road, ACarrierWhoseDriverDiesDuringTheScanIsNotTakenForWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount the stick";
  const std::string image = testsupport::ScratchDir("stick") + "/stick.img";
  const std::string media = testsupport::ScratchDir("media-stick");
  testsupport::TestMount stick;
  std::string why;
  if (!testsupport::TestMount::MakeExt2ImageFrom(image, root, why) || !stick.Fuse(image, media, why))
    GTEST_SKIP() << why;
  std::filesystem::remove(media + "/lost+found");
  root = media;
  WriteDriveFile(true);
  const std::string old = Join(ExpectedFile(ExpectedDescriptions()));
  testsupport::WriteBytes(ArchiveFile(), old);

  bool ended = false;
  ui.WaitStep = [&](const AnsiString& text) {
    // The first folder is done (".cache"): the driver goes.
    if (text.empty() && !ended) {
      stick.EndDriver();
      ended = true;
    }
  };
  // No to the old descriptions, No to the incomplete archive.
  ui.Ask = [this](TRoadQuestion, const AnsiString& text) {
    events.push_back("ask:" + text);
    return mrNo;
  };
  ScriptNewDialog();
  EXPECT_EQ(TRoadResult::Ended, NeueDateierstellen(settings, host, ui));
  ASSERT_TRUE(ended);
  EXPECT_EQ(old, testsupport::ReadBytes(ArchiveFile()));
  EXPECT_FALSE(HasEvent(events, "index:"));
  EXPECT_FALSE(HasEvent(events, "info:"));
  EXPECT_FALSE(HasEvent(events, "saved"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ("stop", events.back());
  EXPECT_TRUE(HasEvent(events, A("ask:Das Archiv ist unvollständig: %a Verzeichnisse konnten nicht gelesen "
                                 "werden, zuerst %b. Unvollständiges Archiv trotzdem behalten?\a3\aQ:\\ALT\\")))
      << testing::PrintToString(events);
  for (const char* folder : {"Q:\\ALT\\", "Q:\\FOTOS\\", "Q:\\LEER\\"})
    EXPECT_EQ(1u, LogLinesWith(A("Verzeichnis nicht lesbar: ") + folder)) << folder;
}

// A folder the user may not read (mode 000, without root's override): logged, asked about; Yes
// keeps the archive without it and without "Fertig.", No leaves nothing behind.
TEST_F(Road, AFolderTheUserMayNotReadMakesTheArchiveIncompleteAndIsAskedAbout) {
  const std::string locked = root + "/FOTOS/2003";
  ASSERT_EQ(0, ::chmod(locked.c_str(), 0));
  testsupport::Unlock unlock{locked};
  if (!testsupport::LockHolds(locked)) GTEST_SKIP() << "file modes do not hold here";
  for (TModalResult a : {mrNo, mrYes}) {
    SCOPED_TRACE(a == mrNo ? "No" : "Yes");
    events.clear();
    std::filesystem::remove(ArchiveFile());
    ui.Ask = [&](TRoadQuestion q, const AnsiString& text) {
      events.push_back("ask:" + text);
      return q == TRoadQuestion::IncompleteScan ? a : mrCancel;
    };
    ScriptNewDialog();
    const TRoadResult r = NeueDateierstellen(settings, host, ui);
    EXPECT_EQ(A("ask:Das Archiv ist unvollständig: Das Verzeichnis %a konnte nicht gelesen werden. "
                "Unvollständiges Archiv trotzdem behalten?\aQ:\\FOTOS\\2003\\"),
              events.size() > 1 ? events[1] : "") << testing::PrintToString(events);
    EXPECT_FALSE(HasEvent(events, "info:"));
    if (a == mrNo) {
      EXPECT_EQ(TRoadResult::Ended, r);
      EXPECT_FALSE(std::filesystem::exists(ArchiveFile()));
      EXPECT_FALSE(HasEvent(events, "index:"));
    } else {
      EXPECT_EQ(TRoadResult::Done, r);
      const std::string file = testsupport::ReadBytes(ArchiveFile());
      EXPECT_NE(std::string::npos, file.find("\\FOTOS\\\r\n"));
      EXPECT_EQ(std::string::npos, file.find("strand.jpg"));
      EXPECT_TRUE(HasEvent(events, "index:URLAUB 2003|FOTOS"));
    }
  }
  EXPECT_EQ(2u, LogLinesWith(A("Verzeichnis nicht lesbar: Q:\\FOTOS\\2003\\")));
}

// A folder removed from the carrier after its parent was listed (a live disk) is no loss: the
// archive lists the carrier as it now is, with "Fertig." and no question.
TEST_F(Road, AFolderRemovedDuringTheScanIsNoLoss) {
  bool removed = false;
  ui.WaitStep = [&](const AnsiString& text) {
    if (text.empty() && !removed) {
      std::filesystem::remove_all(root + "/FOTOS");
      removed = true;
    }
  };
  ScriptNewDialog();
  EXPECT_EQ(TRoadResult::Done, NeueDateierstellen(settings, host, ui));
  ASSERT_TRUE(removed);
  EXPECT_FALSE(HasEvent(events, "ask:"));
  EXPECT_EQ("info:Fertig.", events.back());
  const std::string file = testsupport::ReadBytes(ArchiveFile());
  EXPECT_EQ(std::string::npos, file.find("FOTOS"));
  EXPECT_NE(std::string::npos, file.find(" liesmich.txt\r\n"));
  EXPECT_EQ(0u, LogLinesWith(A("Verzeichnis nicht lesbar: ")));
}
