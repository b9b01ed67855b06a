#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Info_setup.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_translate.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Scratch world: a program folder with a small stand-in program file, its own registry store,
// hooks that record every question, message, start and halt.
class SetupCheckTest : public ::testing::Test {
 public:
  void SetUp() override {
    root = testsupport::ScratchDir("setup");
    SetRegistryFile(root + "/registry");
    SetRegistryDesktopMirror(false);
    ReloadRegistry();
    CreateSprachcollector();
    exeHost = root + "/cd";
    fs::create_directories(exeHost);
    Program(exeHost, "PROGRAM v2");
    f = FactsFor(exeHost);
    h.Confirm = [this](const WideString& t) {
      questions.push_back(Text(t));
      return answerYes;
    };
    h.Inform = [this](const WideString& t) { messages.push_back(Text(t)); };
    h.Start = [this](const WideString& file, const WideString& params) {
      starts.push_back(WideToAnsi(file) + (params.empty() ? "" : " " + WideToAnsi(params)));
      return true;
    };
    h.Halt = [this] { ++halts; };
    h.ShowWizard = [this] { ++wizards; };
    Starting = true;
  }
  void TearDown() override {
    FreeSprachcollector();
    SetRegistryFile("");
  }

  static AnsiString Text(const WideString& t) { return WideToAnsi(FillTemplate(t)); }
  static void Program(const std::string& dir, const std::string& bytes) {
    testsupport::WriteBytes(dir + "/pelorin", bytes);
    fs::permissions(dir + "/pelorin", fs::perms::owner_all);
  }
  TSetupFacts FactsFor(const std::string& dir) const {
    TSetupFacts x;
    x.Name = "pelorin";
    x.Title = "Pelorin Katalog";
    x.TitleVersion = "Pelorin Katalog 4.8";
    x.VersionShort = "4.8";
    x.Version = 408;
    x.Company = "Nordlicht";
    x.Author = "Anna Beispiel";
    x.ExeDir = UpperStr(WinPath(dir) + "\\");
    x.ProgramFile = WinPath(dir + "/pelorin");
    x.ProgramFileName = "pelorin";
    x.DataDir = WinPath(dir) + "\\";
    x.ProgramFilesDir = WinPath(root + "/opt") + "\\";
    return x;
  }
  // An installed copy as an earlier install step left it.
  void InstalledCopy(const std::string& dir, int version, const std::string& bytes = "PROGRAM old") {
    fs::create_directories(dir);
    Program(dir, bytes);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Nordlicht\\Pelorin", true));
    reg.WriteString("Lizenzvertrag", "akzeptiert");
    reg.WriteInteger("Version", version);
    reg.WriteString("Pfad", WinPath(dir) + "\\");
  }
  AnsiString RegValue(const AnsiString& key, const AnsiString& name) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(key)) return "<none>";
    if (!reg.ValueExists(name)) return "<missing>";
    if (reg.GetDataType(name) == rdInteger) return std::to_string(reg.ReadInteger(name));
    return reg.ReadString(name);
  }
  bool KeyExists(const AnsiString& key) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    return reg.KeyExists(key);
  }
  AnsiString UninstallKey() const { return SetupUninstallKey(f); }
  std::string LinkHost(const AnsiString& link) const { return ShellLinkHostPath(AnsiToWide(link)); }

  std::string root, exeHost;
  TSetupFacts f;
  TSetupHooks h;
  bool answerYes = true;
  std::vector<AnsiString> questions, messages, starts;
  int halts = 0, wizards = 0;
};

TEST_F(SetupCheckTest, VersionOrderUsesMagnitudesAndNegativeCountsOlder) {
  struct Case {
    int stored, current, order;
  } cases[] = {{407, 408, -1}, {408, 408, 0}, {409, 408, 1}, {-408, 408, -1}, {-409, 408, 1}, {-407, 408, -1}, {0, 408, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.order, CompareSetupVersion(c.stored, c.current)) << c.stored;
}

// The decision of a start, case by case: what it asks, shows, starts and whether the run goes on.
TEST_F(SetupCheckTest, DecisionTable) {
  struct Case {
    const char* name;
    std::function<void(SetupCheckTest&)> prepare;
    const char* tail;
    TSetupOutcome outcome;
    std::vector<std::string> messageStarts;  // prefixes, in order (questions and messages)
    bool startsInstalledCopy;
    bool registryMarker;
  };
  const std::string other = "/elsewhere";
  std::vector<Case> cases = {
      {"not installed", nullptr, "", TSetupOutcome::Wizard, {}, false, false},
      {"ini with other text", nullptr, "/ini x", TSetupOutcome::Wizard, {}, false, false},
      {"uninstall behind other text, any case", nullptr, "archiv.plr /UnInstall", TSetupOutcome::Uninstalled,
       {"Möchten Sie Pelorin Katalog", "Pelorin Katalog wurde"}, false, false},
      {"same version elsewhere", [&](SetupCheckTest& t) { t.InstalledCopy(t.root + other, 408); }, "",
       TSetupOutcome::HandedOver, {"Sie haben bereits dieses Produkt in Pfad \""}, true, true},
      {"newer version elsewhere", [&](SetupCheckTest& t) { t.InstalledCopy(t.root + other, 501); }, "",
       TSetupOutcome::HandedOver, {"Neuere Version existiert schon in Pfad \""}, true, false},
      {"older version elsewhere", [&](SetupCheckTest& t) { t.InstalledCopy(t.root + other, 305); }, "",
       TSetupOutcome::HandedOver, {"Sie haben bereits eine ältere Version", "Ihr Produkt wurde aktualisiert."}, true,
       false},
      {"newer version whose copy is gone", [&](SetupCheckTest& t) {
         t.InstalledCopy(t.root + other, 501);
         fs::remove(t.root + other + "/pelorin");
       }, "", TSetupOutcome::Wizard, {}, false, false},
      {"same version, copy gone", [&](SetupCheckTest& t) {
         t.InstalledCopy(t.root + other, 408);
         fs::remove_all(t.root + other);
       }, "", TSetupOutcome::Wizard, {}, false, true},
      {"installed here", [&](SetupCheckTest& t) {
         t.InstalledCopy(t.exeHost, 300, "PROGRAM v2");
         ASSERT_TRUE(WriteIniMarker(t.f));
       }, "", TSetupOutcome::GoOn, {}, false, true},
      {"ini marker only", [&](SetupCheckTest& t) { ASSERT_TRUE(WriteIniMarker(t.f)); }, "/ini", TSetupOutcome::GoOn, {},
       false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    questions.clear();
    messages.clear();
    starts.clear();
    halts = wizards = 0;
    if (c.prepare) c.prepare(*this);
    f.Tail = AnsiToWide(A(c.tail));
    TSetupState state;
    EXPECT_EQ(c.outcome, RunSetupCheck(f, h, &state));
    std::vector<AnsiString> seen;
    // Questions and messages interleave in the order asked; both lists are short.
    for (auto& q : questions) seen.push_back(q);
    for (auto& m : messages) seen.push_back(m);
    ASSERT_EQ(c.messageStarts.size(), seen.size()) << (seen.empty() ? "" : seen[0]);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(0u, seen[i].rfind(A(c.messageStarts[i].c_str()), 0)) << seen[i];
    const bool goesOn = c.outcome == TSetupOutcome::GoOn;
    EXPECT_EQ(goesOn ? 0 : 1, halts);
    EXPECT_EQ(!goesOn, Starting);
    EXPECT_EQ(c.outcome == TSetupOutcome::Wizard ? 1 : 0, wizards);
    EXPECT_EQ(c.registryMarker, state.RegistryMarker);
    if (c.startsInstalledCopy) {
      ASSERT_EQ(1u, starts.size());
      EXPECT_EQ(UpperStr(WinPath(root + other + "/pelorin")), UpperStr(starts[0]));
    } else {
      EXPECT_TRUE(starts.empty()) << starts[0];
    }
  }
}

TEST_F(SetupCheckTest, OlderCopyIsUpdatedOnYesAndOnlyStartedOnNo) {
  const std::string other = root + "/alt";
  InstalledCopy(other, 305);
  answerYes = false;
  EXPECT_EQ(TSetupOutcome::HandedOver, RunSetupCheck(f, h));
  EXPECT_EQ("PROGRAM old", testsupport::ReadBytes(other + "/pelorin"));
  ASSERT_EQ(1u, questions.size());
  EXPECT_NE(AnsiString::npos, questions[0].find("auf 4.8 aktualisieren?")) << questions[0];
  EXPECT_EQ(1u, starts.size());

  answerYes = true;
  questions.clear();
  starts.clear();
  EXPECT_EQ(TSetupOutcome::HandedOver, RunSetupCheck(f, h));
  EXPECT_EQ("PROGRAM v2", testsupport::ReadBytes(other + "/pelorin"));
  EXPECT_EQ(1u, starts.size());
}

TEST_F(SetupCheckTest, OlderCopyBehindALinkIsNotOverwritten) {
  // The stored folder holds a link named like the program that points at a foreign file.
  const std::string other = root + "/alt";
  InstalledCopy(other, 305);
  testsupport::WriteBytes(root + "/foreign", "FOREIGN");
  fs::remove(other + "/pelorin");
  fs::create_symlink(root + "/foreign", other + "/pelorin");
  EXPECT_EQ(TSetupOutcome::Wizard, RunSetupCheck(f, h));
  EXPECT_EQ("FOREIGN", testsupport::ReadBytes(root + "/foreign"));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(UpperStr(f.ExeDir), UpperStr(RegValue(SetupProgramKey(f), "Pfad")));
}

TEST_F(SetupCheckTest, InstalledCopyRefreshesTitleVersionAndUninstallEntry) {
  InstalledCopy(exeHost, 300, "PROGRAM v2");
  ASSERT_TRUE(WriteIniMarker(f));
  {
    TIniFile2 ini(SetupIniFile(f));
    ini.WriteString("FensterMainform", "Titel", "Alter Titel");
    ini.WriteString("FensterMainform", "Left", "10");
    ASSERT_TRUE(ini.Save());
  }
  EXPECT_EQ(TSetupOutcome::GoOn, RunSetupCheck(f, h));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ("408", RegValue(SetupProgramKey(f), "Version"));
  EXPECT_EQ("Pelorin Katalog", RegValue(SetupProgramKey(f), "Titel"));
  EXPECT_EQ("Pelorin Katalog", RegValue(UninstallKey(), "DisplayName"));
  EXPECT_EQ("\"" + f.ProgramFile + "\" /uninstall", RegValue(UninstallKey(), "UninstallString"));
  EXPECT_EQ(FormatDatumZeit(NowDatumZeit(), 6), RegValue(UninstallKey(), "Installiert"));
  TIniFile2 ini(SetupIniFile(f));
  EXPECT_EQ("Pelorin Katalog", ini.ReadString("FensterMainform", "Titel", ""));
  EXPECT_EQ("10", ini.ReadString("FensterMainform", "Left", ""));

  // A kept date stays; a changed name and command are written again.
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(UninstallKey(), false));
    reg.WriteString("Installiert", "01.02.2003");
    reg.WriteString("DisplayName", "Anders");
    reg.WriteString("UninstallString", "C:\\X.EXE /uninstall");
  }
  EXPECT_EQ(TSetupOutcome::GoOn, RunSetupCheck(f, h));
  EXPECT_EQ("01.02.2003", RegValue(UninstallKey(), "Installiert"));
  EXPECT_EQ("Pelorin Katalog", RegValue(UninstallKey(), "DisplayName"));
  EXPECT_EQ("\"" + f.ProgramFile + "\" /uninstall", RegValue(UninstallKey(), "UninstallString"));
}

TEST_F(SetupCheckTest, SilentInstallIntoOwnFolderWritesLinksEntryAndMarker) {
  f.Tail = u"/ini";
  TSetupState state;
  EXPECT_EQ(TSetupOutcome::SilentInstall, RunSetupCheck(f, h, &state));
  EXPECT_EQ(3, state.Page);
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(UpperStr(f.ExeDir + "pelorin"), UpperStr(starts[0]));
  EXPECT_EQ(1, halts);
  EXPECT_TRUE(IniMarkerSet(f));
  TIniFile2 ini(SetupIniFile(f));
  EXPECT_EQ("akzeptiert", ini.ReadString("Lizenzvertrag", "Lizenzvertrag", ""));
  for (const AnsiString& link : {StartMenuLinkName(f), DesktopLinkName(f)}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(".desktop", fs::path(LinkHost(link)).extension());
    const std::string text = testsupport::ReadBytes(LinkHost(link));
    EXPECT_NE(std::string::npos, text.find("Name=Pelorin Katalog\n"));
    EXPECT_NE(std::string::npos, text.find("Exec=\"" + (fs::path(exeHost) / "pelorin").string() + "\"\n")) << text;
  }
  EXPECT_EQ("akzeptiert", RegValue(SetupProgramKey(f), "Lizenzvertrag"));
  EXPECT_EQ("Anna Beispiel", RegValue(SetupProgramKey(f), "von"));
  EXPECT_EQ("Nordlicht", RegValue(SetupProgramKey(f), "Firma"));
  EXPECT_EQ("408", RegValue(SetupProgramKey(f), "Version"));
  EXPECT_EQ("0", RegValue(UninstallKey(), "Kopiert"));  // it runs from there: nothing copied
}

TEST_F(SetupCheckTest, InstallCopiesIntoChosenFolderAndUninstallRemovesExactlyThat) {
  const std::string target = root + "/opt/Pelorin";
  TInstallResult r = InstallProgram(f, WinPath(target), true, true, h);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ("PROGRAM v2", testsupport::ReadBytes(target + "/pelorin"));
  EXPECT_EQ(WinPath(target) + "\\pelorin", r.Target);
  EXPECT_EQ(WinPath(target) + "\\", RegValue(SetupProgramKey(f), "Pfad"));
  EXPECT_EQ("\"" + r.Target + "\" /uninstall", RegValue(UninstallKey(), "UninstallString"));
  EXPECT_EQ(r.Target, RegValue(UninstallKey(), "Programmdatei"));
  EXPECT_EQ("1", RegValue(UninstallKey(), "Kopiert"));
  ASSERT_EQ(2u, r.Links.size());
  for (auto& l : r.Links) {
    WideString t, wd;
    ASSERT_TRUE(ReadShellLink(AnsiToWide(l), t, nullptr, &wd));
    EXPECT_EQ(r.Target, WideToAnsi(t));
    EXPECT_EQ(WinPath(target), WideToAnsi(wd));
  }
  // The marker is where the installed copy looks: its own folder, not beside the running one.
  EXPECT_TRUE(IniMarkerSet(FactsFor(target)));
  EXPECT_FALSE(fs::exists(exeHost + "/pelorin.ini"));

  // Neighbours the install did not write stay: a file in the install folder, a foreign link
  // in the start menu, the archives in the data folder.
  testsupport::WriteBytes(target + "/notes.txt", "mine");
  const AnsiString foreignLink = WinPath(fs::path(LinkHost(r.Links[0])).parent_path().string()) + "\\Anderes.lnk";
  ASSERT_TRUE(CreateShellLink(AnsiToWide(foreignLink), AnsiToWide(WinPath(root + "/foreign")), u"", u"", u"", u""));
  RecordSetupLink(f, foreignLink);  // even when listed, it points elsewhere
  testsupport::WriteBytes(exeHost + "/CD1.plr", "archive");

  f.Tail = u"/uninstall";
  answerYes = true;
  EXPECT_EQ(TSetupOutcome::Uninstalled, RunSetupCheck(f, h));
  EXPECT_FALSE(fs::exists(target + "/pelorin"));
  EXPECT_TRUE(fs::exists(target + "/notes.txt"));
  for (auto& l : r.Links) EXPECT_FALSE(fs::exists(LinkHost(l))) << l;
  EXPECT_TRUE(fs::exists(LinkHost(foreignLink)));
  EXPECT_FALSE(KeyExists(UninstallKey()));
  EXPECT_FALSE(KeyExists(SetupProgramKey(f)));
  EXPECT_TRUE(KeyExists("\\Software\\Nordlicht"));
  EXPECT_FALSE(fs::exists(target + "/pelorin.ini"));
  EXPECT_TRUE(fs::exists(exeHost + "/CD1.plr"));
  EXPECT_TRUE(fs::exists(exeHost + "/pelorin"));  // the running program was not installed by us
  EXPECT_EQ(1, halts);
  ASSERT_EQ(2u, questions.size());
  EXPECT_EQ(0u, questions[1].rfind(A("Sollen auch Ihre Einstellungen im Verzeichnis ") + WinPath(target) + "\\", 0));
}

TEST_F(SetupCheckTest, UninstallKeepingSettingsDropsOnlyTheMarkerAndIgnoresForeignPaths) {
  ASSERT_TRUE(InstallProgram(f, WinPath(root + "/opt/P"), false, false, h).Ok);
  const TSetupFacts installed = FactsFor(root + "/opt/P");
  {
    TIniFile2 ini(SetupIniFile(installed));
    ini.WriteString("Einstellungen", "Archiv", "D:\\ARCHIV\\");
    ASSERT_TRUE(ini.Save());
  }
  // Someone points the entry at a foreign file of another name.
  testsupport::WriteBytes(root + "/foreign", "FOREIGN");
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(UninstallKey(), false));
    reg.WriteString("Programmdatei", WinPath(root + "/foreign"));
  }
  int asked = 0;
  h.Confirm = [&](const WideString&) { return ++asked == 1; };  // yes to uninstall, no to settings
  EXPECT_TRUE(RunUninstall(f, h));
  EXPECT_EQ(2, asked);
  EXPECT_EQ("FOREIGN", testsupport::ReadBytes(root + "/foreign"));
  EXPECT_TRUE(fs::exists(root + "/opt/P/pelorin"));  // not the recorded file any more: left alone
  EXPECT_FALSE(IniMarkerSet(installed));
  TIniFile2 ini(SetupIniFile(installed));
  EXPECT_EQ("D:\\ARCHIV\\", ini.ReadString("Einstellungen", "Archiv", ""));

  // Declined: nothing changes.
  ASSERT_TRUE(InstallProgram(f, WinPath(root + "/opt/Q"), false, false, h).Ok);
  h.Confirm = [](const WideString&) { return false; };
  EXPECT_FALSE(RunUninstall(f, h));
  EXPECT_TRUE(KeyExists(UninstallKey()));
  EXPECT_TRUE(fs::exists(root + "/opt/Q/pelorin"));
}

TEST_F(SetupCheckTest, InstallFailuresStayOnThePageWithAMessage) {
  // A folder that cannot be made (a file stands in its way).
  testsupport::WriteBytes(root + "/blocked", "x");
  TInstallResult r = InstallProgram(f, WinPath(root + "/blocked/sub"), true, true, h);
  EXPECT_FALSE(r.Ok);
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(A("Konnte das Verzeichnis ") + WinPath(root + "/blocked/sub") + "\\ nicht erstellen", messages[0]);
  EXPECT_FALSE(IniMarkerSet(f));

  // A target that is a link to a foreign file is not written through.
  fs::create_directories(root + "/t");
  testsupport::WriteBytes(root + "/foreign", "FOREIGN");
  fs::create_symlink(root + "/foreign", root + "/t/pelorin");
  messages.clear();
  r = InstallProgram(f, WinPath(root + "/t"), false, false, h);
  EXPECT_FALSE(r.Ok);
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(0u, messages[0].rfind("Das Programm konnte nicht nach ", 0));
  EXPECT_EQ("FOREIGN", testsupport::ReadBytes(root + "/foreign"));
  EXPECT_FALSE(IniMarkerSet(f));
  EXPECT_FALSE(KeyExists(SetupProgramKey(f)));
}

}  // namespace
