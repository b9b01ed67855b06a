// Saves survive a kill: a child process saves an archive, the collection's ini file or a PDF
// and is killed (SIGKILL) at a random moment; the file is then always the whole old or the
// whole new version, and nothing is left that a later start would read as data.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelor_save.h"
#include "catalogue/einstell_settings.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_job.h"
#include "printing/druck_pdf_.h"
#include "printing/druck_preview_.h"
#include "services/tool_inifile_.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs save() in a child and returns how long it took when not killed (kill = false), or kills
// it after delay.
double RunChild(const std::function<void()>& save, bool kill, std::chrono::microseconds delay) {
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    save();
    _exit(0);
  }
  if (kill) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!kill) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Files of the folder other than the target that a program start could take for data: visible
// ones, or hidden ones not ending in ".tmp".
std::vector<std::string> Strays(const std::string& dir, const std::string& target) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n == target) continue;
    bool hiddenTemp = n[0] == '.' && n.size() > 4 && n.ends_with(".tmp");
    if (!hiddenTemp) r.push_back(n);
  }
  return r;
}

struct KillRun {
  std::string dir, name;
  // Writes version v (0 or 1) of the file in the child.
  std::function<void(int v)> save;
  // Whether bytes are the whole version v.
  std::function<bool(const std::string& bytes, int v)> whole;
};

struct KillCounts {
  int kills = 0, keptOld = 0, gotNew = 0;
};

// Kills up to `rounds` saves; the file holds one version before each save and the child writes
// the other one. On a loaded machine every save takes longer: once a minute has gone by, the
// loop ends after a quarter of the rounds, so the test keeps its meaning and ends in time
// (unless every round must run).
KillCounts KillLoop(KillRun& run, int rounds, unsigned seed, bool everyRound = false) {
  const auto started = Clock::now();
  const std::string host = run.dir + "/" + run.name;
  RunChild([&] { run.save(0); }, false, {});
  std::string bytes = testsupport::ReadBytes(host);
  EXPECT_TRUE(run.whole(bytes, 0));
  // The time of an uninterrupted save sets the range of kill moments.
  double full = 0;
  for (int i = 0; i < 3; ++i) full = std::max(full, RunChild([&] { run.save(1); }, false, {}));
  RunChild([&] { run.save(0); }, false, {});
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> at(0, long(full * 1.3e6));
  int have = 0, keptOld = 0, gotNew = 0, i = 0;
  for (; i < rounds; ++i) {
    if (!everyRound && i >= rounds / 4 && Clock::now() - started > std::chrono::seconds(60)) break;
    int next = 1 - have;
    RunChild([&] { run.save(next); }, true, std::chrono::microseconds(at(rng)));
    bytes = testsupport::ReadBytes(host);
    if (run.whole(bytes, have)) {
      ++keptOld;
    } else if (run.whole(bytes, next)) {
      ++gotNew;
      have = next;
    } else {
      ADD_FAILURE() << run.name << ": torn file after kill " << i << " (" << bytes.size() << " bytes)";
      break;
    }
    std::vector<std::string> strays = Strays(run.dir, run.name);
    if (!strays.empty()) {
      ADD_FAILURE() << run.name << ": left behind " << strays.front();
      break;
    }
  }
  std::printf("%s: %d kills, %d left the old version, %d the new one\n", run.name.c_str(), i, keptOld,
              gotNew);
  return {i, keptOld, gotNew};
}

plr::ArchiveLines ArchiveVersion(int v) {
  plr::ArchiveLines lines = {"PLR-Datei erstellt mit Pelorin http://h", "Source:D:\\|Changed:1", "\\"};
  for (int i = 0; i < 20000; ++i)
    lines.push_back(plr::FileEntryLine(1000 + i + v, "01.01.2020 12:00", "DATEI" + std::to_string(i) + ".TXT"));
  lines.push_back(v ? "-Version B" : "-Version A");
  return lines;
}

TEST(SaveKill, ArchiveIsAlwaysTheOldOrTheNewFile) {
  KillRun run;
  run.dir = testsupport::ScratchDir("killarchive");
  run.name = "URLAUB.plr";
  std::string want[2] = {JoinArchiveLines(ArchiveVersion(0)), JoinArchiveLines(ArchiveVersion(1))};
  run.save = [&](int v) { SaveArchiveLines(WinPath(run.dir + "/" + run.name), ArchiveVersion(v)); };
  run.whole = [&](const std::string& b, int v) { return b == want[v]; };
  const KillCounts n = KillLoop(run, 450, 1);
  EXPECT_GE(n.kills, 450 / 4);
  EXPECT_EQ(n.keptOld + n.gotNew, n.kills);
  // The archive folder lists the archive and nothing else.
  EXPECT_TRUE(IsValidArchive(WinPath(run.dir + "/" + run.name)));
}

TEST(SaveKill, CollectionIniIsAlwaysTheOldOrTheNewFile) {
  KillRun run;
  run.dir = testsupport::ScratchDir("killini");
  run.name = "Pelorin.ini";
  auto collection = [](int v) {
    TArchiveCollection c;
    c.SetCategories("FOTOS#MUSIK#TEXTE#");
    std::vector<TDatinf> idx;
    for (int i = 0; i < 3000; ++i) {
      TDatinf d;
      d.Name = "ARCHIV" + std::to_string(i) + (v ? "B" : "A");
      d.Kategorie = i % 2 ? "FOTOS" : "MUSIK";
      idx.push_back(d);
    }
    c.SetIndex(idx);
    return c;
  };
  auto write = [&](int v, const std::string& host) {
    TIniFile2 ini(WinPath(host));
    collection(v).Save(ini);
    ini.Save();
  };
  // The bytes of each version as written over the other one, once outside the loop.
  std::string want[2];
  for (int v = 0; v < 2; ++v) {
    std::string ref = testsupport::ScratchDir("killiniref" + std::to_string(v)) + "/Pelorin.ini";
    write(1 - v, ref);
    write(v, ref);
    want[v] = testsupport::ReadBytes(ref);
  }
  run.save = [&](int v) { write(v, run.dir + "/" + run.name); };
  write(1, run.dir + "/" + run.name);
  run.whole = [&](const std::string& b, int v) { return b == want[v]; };
  const KillCounts n = KillLoop(run, 450, 2);
  EXPECT_GE(n.kills, 450 / 4);
  EXPECT_EQ(n.keptOld + n.gotNew, n.kills);
  TIniFile2 back(WinPath(run.dir + "/" + run.name));
  TArchiveCollection c;
  c.Load(back);
  EXPECT_EQ(c.Index().size(), 3000u);
}

// The running program's saves: the ini file read afresh, the settings, the window's keys and
// the collection filled in and written on the background thread. Killed at any moment, the file
// holds the state before or after, and the sections of other windows stay.
TEST(SaveKill, RunningSavesLeaveTheStateBeforeOrAfter) {
  KillRun run;
  run.dir = testsupport::ScratchDir("killsaver");
  run.name = "Pelorin.ini";
  const std::string host = run.dir + "/" + run.name;
  const std::string others =
      "[FensterMainform]\r\nLinks=60\r\nVonOben=40\r\n\r\n[Suchen]\r\nSuchtext=Br\xfc" "cke\r\n\r\n"
      "[Abzieh]\r\nZiel=D:\\NEU\\\r\n\r\n";
  auto fill = [](int v, TIniFile2& ini) {
    TEinstellungen settings;
    settings.CDDateiPfad = v ? "D:\\ARCHIV\\" : "C:\\ARCHIV\\";
    settings.SaveSettings(ini);
    TMainSettings main;
    main.SortierSpalte = v;
    main.Baumbreite = 150 + 50 * v;
    main.Save(ini);
    TArchiveCollection c;
    c.SetCategories(v ? "Kino#Musik#Neu#" : "Filme#Musik#Neu#");
    for (int i = 0; i < 1500; ++i) {
      TDatinf& e = c.AddEntry("ARCHIV" + std::to_string(i), i % 3 ? "MUSIK" : (v ? "KINO" : "FILME"));
      if (i % 7 == 0) e.Orttext = v ? "Regal 2" : "Regal 1";
    }
    c.Save(ini);
  };
  auto save = [&](int v, const std::string& file) {
    TCollectionSaver saver;
    saver.FileName = WinPath(file);
    saver.Take = [&fill, v]() -> TCollectionSaver::TFill { return [&fill, v](TIniFile2& ini) { fill(v, ini); }; };
    saver.Changed();
    saver.Flush();
    saver.Wait();
  };
  std::string want[2], refs[2];
  for (int v = 0; v < 2; ++v) {
    const std::string ref = refs[v] = testsupport::ScratchDir("killsaverref" + std::to_string(v)) + "/Pelorin.ini";
    testsupport::WriteBytes(ref, others);
    save(1 - v, ref);
    save(v, ref);
    want[v] = testsupport::ReadBytes(ref);
  }
  ASSERT_NE(want[0], want[1]);
  // Both states load as what they were, beside the other sections.
  for (int v = 0; v < 2; ++v) {
    TIniFile2 ini(WinPath(refs[v]));
    TArchiveCollection c;
    c.Load(ini);
    EXPECT_EQ(1500u, c.Index().size());
    EXPECT_EQ(v ? "KINO" : "FILME", c.Index()[0].Kategorie);
    EXPECT_EQ(v, ini.ReadInteger("Einstellungen", "SortierSpalte", -1));
    EXPECT_EQ("Br\xfc" "cke", ini.ReadString("Suchen", "Suchtext", ""));
    EXPECT_EQ("D:\\NEU\\", ini.ReadString("Abzieh", "Ziel", ""));
    EXPECT_EQ(60, ini.ReadInteger("FensterMainform", "Links", -1));
  }
  testsupport::WriteBytes(host, others);
  save(1, host);
  run.save = [&](int v) { save(v, host); };
  run.whole = [&](const std::string& b, int v) { return b == want[v]; };
  const KillCounts n = KillLoop(run, 1000, 4, true);
  EXPECT_EQ(1000, n.kills);
  EXPECT_EQ(n.keptOld + n.gotNew, n.kills);
  // Kills both before and after the rename.
  EXPECT_GT(n.keptOld, 0);
  EXPECT_GT(n.gotNew, 0);
}

TEST(SaveKill, PdfIsAlwaysTheOldOrTheNewFile) {
  KillRun run;
  run.dir = testsupport::ScratchDir("killpdf");
  run.name = "liste.pdf";
  run.save = [&](int v) {
    TPrintPreview pp;
    TPreviewPages pages(pp);
    TDruckJob job;
    job.Lines.push_back(v ? "Version B" : "Version A");
    for (int k = 0; k < 150 + 60 * v; ++k) job.Lines.push_back("Bild" + std::to_string(k) + ".jpg");
    job.RunScript(pages);
    pages.EndDoc();
    AnsiString err;
    SaveAsPDF(pp, WinPath(run.dir + "/" + run.name), &err);
  };
  // A PDF carries its creation time, so a version is a whole PDF of its page count.
  auto pagesOf = [](const std::string& b) {
    int n = 0;
    for (size_t at = b.find("/Type /Page"); at != std::string::npos; at = b.find("/Type /Page", at + 1))
      n += b.compare(at, 12, "/Type /Pages") != 0;
    return n;
  };
  int count[2] = {0, 0};
  run.whole = [&](const std::string& b, int v) {
    bool complete = b.starts_with("%PDF-") && b.find("%%EOF", b.size() > 16 ? b.size() - 16 : 0) != std::string::npos;
    return complete && pagesOf(b) == count[v];
  };
  for (int v = 0; v < 2; ++v) {
    RunChild([&] { run.save(v); }, false, {});
    count[v] = pagesOf(testsupport::ReadBytes(run.dir + "/" + run.name));
  }
  ASSERT_NE(count[0], count[1]);
  const KillCounts n = KillLoop(run, 150, 3);
  EXPECT_GE(n.kills, 150 / 4);
  EXPECT_EQ(n.keptOld + n.gotNew, n.kills);
}

}  // namespace
