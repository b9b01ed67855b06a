// The road of a downloaded program: the wizard installs it from one folder into another, the
// installed copy starts up to its main window, and its uninstall leaves nothing of it behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Info_.h"
#include "catalogue/Pelor_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "platform/system/SingleInstance.h"
#include "resources/Resources_.h"
#include "services/Utili2_files.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "services/tool_inifile_.h"
#include "services/tools_translate.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class SetupRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    home = std::getenv("HOME");
    // No install of an earlier case in this process: its registry, program folder, links,
    // associations and data folder go, as in a home of the case's own.
    for (const char* left : {"registry", "opt", "Desktop", ".local"}) fs::remove_all(home + "/" + left);
    // R: is the home folder: program folders, start menu and desktop all have a drive.
    const std::string drives = testsupport::ScratchDir("drives") + "/drives.ini";
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[R]\nPath=" + home + "\nType=3\nReady=1\n");
    SetRegistryFile(home + "/registry");
    SetRegistryDesktopMirror(true);
    ReloadRegistry();
    download = testsupport::ScratchDir("Download");
    testsupport::WriteBytes(download + "/pelorin", "PROGRAM");
    fs::permissions(download + "/pelorin", fs::perms::owner_all);
    target = home + "/opt/Pelorin";
    h.Confirm = [this](const WideString& t) {
      questions.push_back(WideToAnsi(FillTemplate(t)));
      return true;
    };
    h.Inform = [this](const WideString& t) { messages.push_back(WideToAnsi(FillTemplate(t))); };
    h.Start = [this](const WideString& file, const WideString&) {
      starts.push_back(WideToAnsi(file));
      lockHeldAtStart.push_back(InstanceLockHeld("Pelorin"));
      return true;
    };
    h.Halt = [this] { ++halts; };
    Starting = true;
    Terminating = false;
    CommandTail.clear();
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    ReleaseInstanceLock();
    SetRegistryDesktopMirror(false);
    SetRegistryFile("");
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
    Terminating = false;
    // The database tools the associations started in the background are done before the
    // next case empties their folders.
    int status = 0;
    while (waitpid(-1, &status, 0) > 0) {
    }
  }
  // A copy of the program in a folder.
  TSetupFacts FactsFor(const std::string& dir) const {
    TSetupFacts f;
    f.Name = "Pelorin";
    f.Title = "Pelorin";
    f.TitleVersion = "Pelorin 4.8";
    f.VersionShort = "4.8";
    f.Version = 408;
    f.Company = "Pelorin";
    f.Author = "Pelorin-Team";
    f.ExeDir = UpperStr(WinPath(dir) + "\\");
    f.ProgramFile = WinPath(dir + "/pelorin");
    f.ProgramFileName = "pelorin";
    // The data folder as the copy's start chooses it.
    f.DataDir = ProgramDataDir(WinPath(dir) + "\\");
    f.ProgramFilesDir = WinPath(home + "/opt") + "\\";
    return f;
  }
  static std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  bool KeyExists(HKEY root, const AnsiString& key) {
    TRegistry reg(root);
    return reg.KeyExists(key);
  }
  std::string Association(const char* name) const { return home + "/.local/share/" + name; }
  // The desktop's default application of the ".plr" type as gio reads it; "" for none.
  static std::string DefaultApplication() {
    FILE* p = popen("gio mime application/x-plrfile 2>/dev/null", "r");
    if (!p) return "?";
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    const size_t colon = out.find(": ");
    if (out.find("Default application") != 0 || colon == std::string::npos) return "";
    return out.substr(colon + 2, out.find('\n') - colon - 2);
  }

  std::string home, download, target;
  TSetupHooks h;
  std::vector<AnsiString> questions, messages, starts;
  std::vector<bool> lockHeldAtStart;
  int halts = 0;
};

TEST_F(SetupRoad, InstallFromOneFolderStartTheInstalledCopyAndUninstallIt) {
  // The downloaded copy runs and holds the single-instance lock.
  ASSERT_TRUE(AcquireInstanceLock("Pelorin"));
  const TSetupFacts downloaded = FactsFor(download);
  std::vector<int> pages;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = dynamic_cast<TInfoForm*>(r.Form);
    if (!form) return int(mrCancel);
    for (int step = 0; step < 2; ++step) {
      pages.push_back(form->Page());
      testhooks::Click(form->weiterbtn, 5, 5);
    }
    pages.push_back(form->Page());
    form->Pfadtxt->SetText(WinPath(target) + "\\");
    testhooks::Click(form->weiterbtn, 5, 5);  // install
    pages.push_back(form->Page());
    testhooks::Click(form->weiterbtn, 5, 5);  // start the installed copy
    return int(mrNone);
  });
  {
    TInfoForm wizard(nullptr, &downloaded, &h);
    EXPECT_EQ(TSetupOutcome::Wizard, wizard.Outcome());
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), pages);
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(WinPath(target) + "\\pelorin", starts[0]);
  // The installed copy starts after the lock was given up.
  EXPECT_FALSE(lockHeldAtStart[0]);
  // Nothing lands beside the downloaded program.
  EXPECT_EQ((std::vector<std::string>{"pelorin"}), Files(download));
  EXPECT_EQ((std::vector<std::string>{"Pelorin.ini", "pelorin"}), Files(target));

  // The installed copy: no wizard, the setup check goes on and the main window opens.
  const TSetupFacts installed = FactsFor(target);
  ProgrammInfo.Name = installed.Name;
  ProgrammInfo.Title = installed.Title;
  ProgrammInfo.TitleVersion = installed.TitleVersion;
  ProgrammInfo.ExeDir = installed.ExeDir;
  ProgrammInfo.DataDir = installed.DataDir;
  starts.clear();
  halts = 0;
  int unexpected = 0;
  testhooks::SetModalHandler([&](TModalRequest&) {
    ++unexpected;
    return int(mrCancel);
  });
  Starting = true;
  {
    TInfoForm check(nullptr, &installed, &h);
    EXPECT_EQ(TSetupOutcome::GoOn, check.Outcome());
  }
  EXPECT_EQ(0, unexpected);
  EXPECT_EQ(0, halts);
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(Starting);
  auto* w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  EXPECT_TRUE(w->Started());
  EXPECT_TRUE(w->Showing());
  EXPECT_EQ(kViewOverview, w->ViewMode());
  EXPECT_EQ(0, unexpected);
  // The start registered the ".plr" association, mirrored on the desktop.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "\\.plr"));
  EXPECT_TRUE(fs::exists(Association("mime/packages/pelorin-plrfile.xml")));
  EXPECT_TRUE(fs::exists(Association("applications/pelorin-plrfile-open.desktop")));
  // A double click opens: the desktop's default for the type is the "open" entry, not the
  // "add" entry beside it.
  EXPECT_EQ("pelorin-plrfile-open.desktop", DefaultApplication());
  // The links of the start menu and the desktop show the program's icon from the theme.
  for (const AnsiString& link : {StartMenuLinkName(installed), DesktopLinkName(installed)}) {
    const std::string entry = testsupport::ReadBytes(ShellLinkHostPath(AnsiToWide(link)));
    EXPECT_NE(std::string::npos, entry.find("\nIcon=pelorin\n")) << entry;
  }
  EXPECT_TRUE(fs::exists(Association("icons/hicolor/48x48/apps/pelorin.png")));
  w->Close();
  delete w;
  testhooks::SetModalHandler(nullptr);

  // Its uninstall: every file the install and the program wrote is gone.
  TSetupFacts uninstall = installed;
  uninstall.Tail = u"/uninstall";
  questions.clear();
  {
    TInfoForm run(nullptr, &uninstall, &h);
    EXPECT_EQ(TSetupOutcome::Uninstalled, run.Outcome());
  }
  EXPECT_EQ(2u, questions.size());
  EXPECT_FALSE(fs::exists(target)) << ::testing::PrintToString(Files(target));
  for (const AnsiString& link : {StartMenuLinkName(installed), DesktopLinkName(installed)})
    EXPECT_FALSE(fs::exists(ShellLinkHostPath(AnsiToWide(link)))) << link;
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SetupProgramKey(installed)));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SetupUninstallKey(installed)));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "\\.plr"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "\\plrfile"));
  EXPECT_FALSE(fs::exists(Association("mime/packages/pelorin-plrfile.xml")));
  EXPECT_FALSE(fs::exists(Association("applications/pelorin-plrfile-open.desktop")));
  EXPECT_FALSE(fs::exists(Association("applications/pelorin-plrfile-add.desktop")));
  EXPECT_FALSE(fs::exists(Association("applications/mimeapps.list")));
  EXPECT_FALSE(fs::exists(Association("icons/hicolor/48x48/apps/pelorin.png")));
  EXPECT_EQ("", DefaultApplication());
  EXPECT_EQ((std::vector<std::string>{"pelorin"}), Files(download));
}

// The wizard by keyboard: Enter, Alt+J, Alt+W installs; on the last page Enter is the default
// "Ende" and starts the installed copy, wherever the focus was on the page before.
TEST_F(SetupRoad, EnterOnTheLastPageAfterAnInstallByAltWStartsTheCopy) {
  ASSERT_TRUE(AcquireInstanceLock("Pelorin"));
  const TSetupFacts downloaded = FactsFor(download);
  std::vector<int> pages;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = dynamic_cast<TInfoForm*>(r.Form);
    if (!form) return int(mrCancel);
    testhooks::HostKey(form, VK_RETURN);
    pages.push_back(form->Page());
    testhooks::HostKey(form, 'J', ssAlt);
    pages.push_back(form->Page());
    testhooks::HostKey(form, 'W', ssAlt);  // install
    pages.push_back(form->Page());
    if (form->Page() == 3) {
      testhooks::HostKey(form, VK_RETURN);  // Ende
      EXPECT_TRUE(form->ActiveControl() == nullptr || form->ActiveControl()->Visible());
    }
    return int(mrNone);
  });
  {
    TInfoForm wizard(nullptr, &downloaded, &h);
    EXPECT_EQ(TSetupOutcome::Wizard, wizard.Outcome());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3}), pages);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(WinPath(target) + "\\pelorin", starts[0]);
}


// The wizard's road as a user goes it: the licence, "Start-Pfad nehmen" (install where the
// program is) and "Ende", which starts the installed copy.
int SetupWhereItIs(TModalRequest& r) {
  auto* form = dynamic_cast<TInfoForm*>(r.Form);
  if (!form) return int(mrCancel);
    testhooks::Click(form->weiterbtn, 5, 5);
    testhooks::Click(form->weiterbtn, 5, 5);
    testhooks::Click(form->startbtn, 5, 5);
    testhooks::Click(form->weiterbtn, 5, 5);  // install where it is
    if (form->Page() == 3) testhooks::Click(form->weiterbtn, 5, 5);  // Ende: start it
    return int(mrNone);
}

// The program sits in a folder the user cannot write (a second user, the program in a folder
// of the administrator): "Start-Pfad nehmen", Weiter, Ende. The installed copy's start then
// finds the setup's marker in the data folder it chooses itself and shows no wizard again.
TEST_F(SetupRoad, SetupIntoAFolderTheUserCannotWriteLeavesTheMarkerWhereTheStartLooks) {
  ProgrammInfo.Name = "Pelorin";
  ProgrammInfo.TempDir = WideToAnsi(GetTempDir());
  ProgrammInfo.HomeDir = WinPath(home) + "\\";
  ASSERT_TRUE(testsupport::DropPermissionOverride());
  fs::permissions(download, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  struct Restore {
    std::string dir;
    ~Restore() { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add); }
  } restore{download};
  if (ProbeWritableDir(WinPath(download) + "\\")) GTEST_SKIP() << "the folder stays writable here";
  ASSERT_TRUE(AcquireInstanceLock("Pelorin"));
  const TSetupFacts downloaded = FactsFor(download);
  testhooks::PushModalAnswer(SetupWhereItIs);
  {
    TInfoForm wizard(nullptr, &downloaded, &h);
    EXPECT_EQ(TSetupOutcome::Wizard, wizard.Outcome());
  }
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(WinPath(download) + "\\pelorin", starts[0]);
  EXPECT_EQ((std::vector<std::string>{"pelorin"}), Files(download));

  // The copy that was started: its start chooses its data folder and finds the marker there.
  ReleaseInstanceLock();
  const TSetupFacts installed = FactsFor(download);
  EXPECT_NE(WinPath(download) + "\\", installed.DataDir);
  EXPECT_TRUE(IniMarkerSet(installed)) << installed.DataDir;
  int wizards = 0;
  testhooks::SetModalHandler([&](TModalRequest&) {
    ++wizards;
    return int(mrCancel);
  });
  starts.clear();
  Starting = true;
  {
    TInfoForm check(nullptr, &installed, &h);
    EXPECT_EQ(TSetupOutcome::GoOn, check.Outcome());
  }
  EXPECT_EQ(0, wizards);
  EXPECT_TRUE(starts.empty());
  testhooks::SetModalHandler(nullptr);
}

// An installed copy whose settings file belongs to another user (mode 0600): the start says so
// once with the file's name, sets the file aside and the wizard runs once; the marker it writes
// is found by the next start, which shows neither the wizard nor the message again.
TEST_F(SetupRoad, AnUnreadableSettingsFileIsSetAsideSoTheSetupHoldsAtTheNextStart) {
  ProgrammInfo.Name = "Pelorin";
  fs::create_directories(target);
  testsupport::WriteBytes(target + "/pelorin", "PROGRAM");
  fs::permissions(target + "/pelorin", fs::perms::owner_all);
  const TSetupFacts installed = FactsFor(target);
  ASSERT_TRUE(WriteIniMarker(installed));
  ASSERT_TRUE(IniMarkerSet(installed));
  const std::string ini = HostPath(SetupIniFile(installed));
  ASSERT_TRUE(testsupport::DropPermissionOverride());
  if (!testsupport::MakeUnreadable(ini)) GTEST_SKIP() << "file modes do not hold here";
  static std::vector<AnsiString>* iniSaid;
  std::vector<AnsiString> said;
  iniSaid = &said;
  const TIniMessageProc savedHook = IniMessageHook;
  IniMessageHook = [](TIniMessageKind, const AnsiString& text) { iniSaid->push_back(text); };
  struct Restore {
    TIniMessageProc hook;
    ~Restore() { IniMessageHook = hook; }
  } restore{savedHook};

  int wizards = 0;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (dynamic_cast<TInfoForm*>(r.Form)) ++wizards;
    return SetupWhereItIs(r);
  });
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Starting = true;
    TInfoForm check(nullptr, &installed, &h);
  }
  testhooks::SetModalHandler(nullptr);
  EXPECT_EQ(1, wizards);
  ASSERT_EQ(1u, said.size());
  EXPECT_NE(AnsiString::npos, said[0].find(SetupIniFile(installed) + A(" kann nicht gelesen werden.")));
  EXPECT_NE(AnsiString::npos, said[0].find(SetupIniFile(installed) + ".defekt"));
  EXPECT_TRUE(IniMarkerSet(installed));
  struct stat aside {};
  ASSERT_EQ(0, stat((ini + ".defekt").c_str(), &aside));  // the other user's file, kept
  if (geteuid() == 0) {
    EXPECT_EQ(65534u, aside.st_uid);
  }
}

}  // namespace
