// The print window's PDF button with the host's real save dialog under a real X server: the
// dialog opens where the PDF is meant to go (the documents folder first, then the folder last
// saved to) and offers the name last typed, also one outside 1252. Names are typed into the
// dialog as a user does. Skipped where Xvfb, openbox or xdotool are missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "services/Utili2_start.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramXSuite.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XDialogInput.h"
#include "tests/support/XSuite.h"

namespace {

using Input = testsupport::XDialogInput;

class PdfSaveDialogX : public testsupport::ProgramXSuite {
 protected:
  static void SetUpTestSuite() { StartSuite({"/usr/bin/xdotool"}); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    root = testsupport::ScratchDir("qdrive");
    for (const char* d : {"docs", "pdf", "work"}) std::filesystem::create_directories(root + "/" + d);
    testsupport::UseDriveFile(testsupport::ScratchDir("drives") + "/drives.ini",
                              "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\nLabel=Q\nType=3\nReady=1\n");
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    ProgrammInfo.PersonalDir = "Q:\\docs\\";
    ProgrammInfo.PrintKeepSettings = false;
    form = std::make_unique<TDruck>(nullptr);
    form->OpenFile = [this](const AnsiString& f) { opened.push_back(f); };
    form->ShowInfo = [this](const WideString& t) { infos.push_back(t); };
    form->ResetJob();
    for (int k = 0; k < 70; ++k) form->AddLine("Zeile " + std::to_string(k));
    form->KeptCopy = form->Job.Lines;
    form->RenderJob();
  }
  void TearDown() override {
    form.reset();
    testsupport::DropDriveFile();
  }
  // One click on the PDF button, the dialog answered by the steps.
  void Save(std::vector<Input::Step> steps) {
    Input input;
    input.Start("PDF-Datei speichern", std::move(steps));
    form->SavePDFButtonClick();
    ASSERT_TRUE(input.Join()) << "no save dialog";
    ASSERT_TRUE(infos.empty());
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root + "/work")) out.push_back(e.path().filename());
    return out;
  }

  std::string root;
  std::unique_ptr<TDruck> form;
  std::vector<AnsiString> opened;
  std::vector<WideString> infos;
};

TEST_F(PdfSaveDialogX, OpensInTheDocumentsFolderThenInTheFolderLastSavedTo) {
  // A bare name goes into the documents folder.
  ASSERT_NO_FATAL_FAILURE(Save({Input::Keys("ctrl+a"), Input::Type("Nurname"), Input::Keys("Return")}));
  EXPECT_TRUE(std::filesystem::exists(root + "/docs/Nurname.pdf"));
  // A name in another folder, typed in full.
  ASSERT_NO_FATAL_FAILURE(
      Save({Input::Keys("ctrl+a"), Input::Type(root + "/pdf/Ordner1.pdf"), Input::Keys("Return")}));
  ASSERT_TRUE(std::filesystem::exists(root + "/pdf/Ordner1.pdf"));
  // The next dialog offers that file in its folder: Return writes it there again.
  std::filesystem::remove(root + "/pdf/Ordner1.pdf");
  ASSERT_NO_FATAL_FAILURE(Save({Input::Keys("Return")}));
  EXPECT_TRUE(std::filesystem::exists(root + "/pdf/Ordner1.pdf"));
  // A bare name now goes beside it.
  ASSERT_NO_FATAL_FAILURE(Save({Input::Keys("ctrl+a"), Input::Type("Zweite"), Input::Keys("Return")}));
  EXPECT_TRUE(std::filesystem::exists(root + "/pdf/Zweite.pdf"));
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  EXPECT_EQ(opened, (std::vector<AnsiString>{"Q:\\docs\\Nurname.pdf", "Q:\\pdf\\Ordner1.pdf", "Q:\\pdf\\Ordner1.pdf",
                                             "Q:\\pdf\\Zweite.pdf"}));
}

TEST_F(PdfSaveDialogX, OffersANameOutside1252AsTyped) {
  // Pasted: xdotool's typing of characters off the keyboard map loses some.
  Clipboard()->SetAsWideText(W("Привет"));
  ASSERT_NO_FATAL_FAILURE(Save({Input::Keys("ctrl+a"), Input::Keys("ctrl+v"), Input::Keys("Return")}));
  ASSERT_TRUE(std::filesystem::exists(root + "/docs/Привет.pdf"));
  std::filesystem::remove(root + "/docs/Привет.pdf");
  ASSERT_NO_FATAL_FAILURE(Save({Input::Keys("Return")}));
  EXPECT_TRUE(std::filesystem::exists(root + "/docs/Привет.pdf"));
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(root + "/docs")) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"Привет.pdf"});
}

}  // namespace
