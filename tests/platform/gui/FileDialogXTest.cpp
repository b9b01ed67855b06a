// The host's file dialogs under a real X server: the folder they open in comes from the name
// they are given, else from InitialDir, else the user's documents folder; never the program's
// working folder. A name is typed into the dialog as a user does. Skipped where Xvfb, openbox
// or xdotool are missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/gui/Dialogs.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "platform/text/AnsiText.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XDialogInput.h"
#include "tests/support/XSuite.h"

namespace {

using Input = testsupport::XDialogInput;

class FileDialogX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() { StartX({"/usr/bin/xdotool"}); }
  static void TearDownTestSuite() { StopX(); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    root = testsupport::ScratchDir("qdrive");
    for (const char* d : {"a", "b", "work"}) std::filesystem::create_directories(root + "/" + d);
    testsupport::UseDriveFile(testsupport::ScratchDir("drives") + "/drives.ini",
                              "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\nLabel=Q\nType=3\nReady=1\n");
    // The working folder is one the dialog must not fall back to.
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
  }
  void TearDown() override { testsupport::DropDriveFile(); }
  std::string root;
};

// Typing only a name saves into the folder the dialog was meant to open in.
TEST_F(FileDialogX, SaveDialogOpensInTheFolderOfItsNameElseInitialDirElseDocuments) {
  const std::string docs = std::string(getenv("HOME")) + "/Documents";
  std::filesystem::create_directories(docs);
  struct Case {
    const char* what;
    AnsiString fileName, initialDir;
    AnsiString want;  // folder of the chosen name
  } cases[] = {
      {"folder in the name wins", "Q:\\a\\alt.txt", "Q:\\b\\", "Q:\\a\\"},
      {"a folder alone as name", "Q:\\a\\", "", "Q:\\a\\"},
      {"bare name: InitialDir", "alt.txt", "Q:\\b\\", "Q:\\b\\"},
      {"missing folder: InitialDir", "Q:\\fehlt\\alt.txt", "Q:\\b\\", "Q:\\b\\"},
      {"nothing given: documents", "", "", WinPath(docs) + "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSaveDialog dlg(nullptr);
    dlg.Title = "Speichern unter";
    dlg.Filter = "Text (*.txt)|*.txt";
    dlg.DefaultExt = "txt";
    dlg.FileName = c.fileName;
    dlg.InitialDir = c.initialDir;
    Input input;
    input.Start("Speichern unter", {Input::Keys("ctrl+a"), Input::Type("Nurname"), Input::Keys("Return")});
    const bool ok = dlg.Execute();
    ASSERT_TRUE(input.Join()) << "no dialog window";
    ASSERT_TRUE(ok);
    EXPECT_EQ(dlg.FileName, c.want + "Nurname.txt");
    EXPECT_EQ(dlg.FileNameW, AnsiToWide(c.want + "Nurname.txt"));
  }
}

// The open dialog finds a file by its bare name in the folder of the name given; a name
// outside 1252 comes back whole, also when the dialog is taken as offered.
TEST_F(FileDialogX, OpenDialogAndNamesOutside1252) {
  testsupport::WriteBytes(root + "/a/da.txt", "x");
  TOpenDialog open(nullptr);
  open.Title = A("Öffnen");
  open.FileName = "Q:\\a\\";
  open.InitialDir = "Q:\\b\\";
  Input input;
  input.Start("Öffnen", {Input::Type("da.txt"), Input::Keys("Return")});
  ASSERT_TRUE(open.Execute());
  ASSERT_TRUE(input.Join());
  EXPECT_EQ(open.FileName, "Q:\\a\\da.txt");

  // Offered "Привет.txt" (its 8-bit form is the short alias): Return keeps the real name.
  const WideString wide = W("Q:\\a\\Привет.txt");
  TSaveDialog save(nullptr);
  save.Title = "Speichern unter";
  save.FileNameW = wide;
  save.FileName = WinPathA(wide);
  input.Start("Speichern unter", {Input::Keys("Return")});
  ASSERT_TRUE(save.Execute());
  ASSERT_TRUE(input.Join());
  EXPECT_EQ(save.FileNameW, wide);
  EXPECT_EQ(save.FileName, WinPathA(wide));
  // A wide name left from another name is not offered.
  save.FileName = "Q:\\b\\neu.txt";
  input.Start("Speichern unter", {Input::Keys("Return")});
  ASSERT_TRUE(save.Execute());
  ASSERT_TRUE(input.Join());
  EXPECT_EQ(save.FileNameW, W("Q:\\b\\neu.txt"));
}

}  // namespace

namespace {

// The print dialog's page fields show the job's pages while "all" is chosen: choosing
// "Seiten von" and printing takes them as shown.
TEST_F(FileDialogX, PrintDialogPageFieldsShowTheJobsPages) {
  TPrintDialog dlg(nullptr);
  dlg.Options = poPageNums | poSelection;
  dlg.MinPage = 1;
  dlg.MaxPage = 3;
  dlg.FromPage = 1;
  dlg.ToPage = 3;
  Input input;
  // "Einstellungen >>", then "Seiten von", then "Drucken" (places in the dialog's window).
  input.Start("Drucken", {Input::Click(77, 160), Input::Click(38, 244), Input::Click(343, 373)});
  const bool ok = dlg.Execute();
  ASSERT_TRUE(input.Join());
  ASSERT_TRUE(ok);
  EXPECT_EQ(dlg.PrintRange, prPageNums);
  EXPECT_EQ(dlg.FromPage, 1);
  EXPECT_EQ(dlg.ToPage, 3);
}

}  // namespace
