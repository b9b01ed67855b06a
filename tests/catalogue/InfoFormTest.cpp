/*
 * Tests a setup and about form against a scratch registry and a fake program folder. SetUp fills
 * the setup facts and hooks, and its hook lambdas record confirm questions, messages, program
 * starts and halts instead of showing dialogs or ending the process. Tests drive the form either
 * directly, through SetPage and its click handlers, or through a queued modal answer that walks
 * the wizard while the constructor shows it modally. Assertions cover captions, control
 * visibility, the installed file, shell links and the marker. Each page is also rendered to a PNG
 * under the build directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Info_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_start_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_groupbox.h"
#include "controls/tools_label.h"
#include "controls/tools_memo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Called before every render; create_directories does nothing when the folder already exists.
std::string ShotDir() {
  std::string dir = testsupport::BuildDir() + "/screenshots";
  fs::create_directories(dir);
  return dir;
}

class InfoFormTest : public ::testing::Test {
 public:
  // Style images are loaded once for the whole suite and freed after its last test, so every form
  // in the suite draws with the same images.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    CreateSprachcollector();
    // Modal hooks left by an earlier test are cleared, so a queued answer cannot reach another
    // test's form; TearDown clears them again.
    testhooks::ClearModalHooks();
    root = testsupport::ScratchDir("info");
    // The registry points at a file in this test's own scratch folder and is reloaded, so no
    // values from earlier runs are read.
    SetRegistryFile(root + "/registry");
    SetRegistryDesktopMirror(false);
    ReloadRegistry();
    exeHost = root + "/cd";
    fs::create_directories(exeHost);
    // The program file holds the bytes "PROGRAM" and gets owner-only permissions; the wizard test
    // reads those bytes back from the target to prove the copy.
    testsupport::WriteBytes(exeHost + "/pelorin", "PROGRAM");
    fs::permissions(exeHost + "/pelorin", fs::perms::owner_all);
    f.Name = "pelorin";
    f.Title = "Pelorin Katalog";
    f.TitleVersion = "Pelorin Katalog 4.8";
    f.VersionShort = "4.8";
    f.Version = 408;
    f.Company = "Nordlicht";
    f.Author = "Anna Beispiel";
    f.Homepage = "http://www.pelorin.example";
    f.EMail = "post@pelorin.example";
    // ExeDir is upper-cased and ends in a backslash; the about-page test installs into exactly
    // this folder.
    f.ExeDir = UpperStr(WinPath(exeHost) + "\\");
    f.ProgramFile = WinPath(exeHost + "/pelorin");
    f.ProgramFileName = "pelorin";
    f.DataDir = WinPath(exeHost) + "\\";
    f.ProgramFilesDir = WinPath(root + "/opt") + "\\";
    // Confirm returns answerYes, so a test steers every yes/no question by flipping that field,
    // and each question text is kept in order.
    h.Confirm = [this](const WideString& t) {
      questions.push_back(WideToAnsi(t));
      return answerYes;
    };
    h.Inform = [this](const WideString& t) { messages.push_back(WideToAnsi(FillTemplate(t))); };
    h.Start = [this](const WideString& file, const WideString&) {
      starts.push_back(WideToAnsi(file));
      return true;
    };
    // Halt only counts, so the test process keeps running wherever the form would end the run.
    h.Halt = [this] { ++halts; };
    // Starting is set true before each test; the tests then check whether the form leaves it set
    // or clears it.
    Starting = true;
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    FreeSprachcollector();
    SetRegistryFile("");
  }
  static std::string Cap(TControl* c) { return WideToAnsi(static_cast<tmycontrol*>(c)->Caption()); }
  static std::string Label(TMyLabel* l) { return WideToAnsi(l->Caption()); }
  void Shot(TInfoForm& form, const std::string& name) {
    testhooks::RenderToPNG(&form, ShotDir() + "/" + name + ".png");  // the first pass settles auto sizes
    EXPECT_TRUE(testhooks::RenderToPNG(&form, ShotDir() + "/" + name + ".png"));
  }

  std::string root, exeHost;
  TSetupFacts f;
  TSetupHooks h;
  bool answerYes = true;
  std::vector<AnsiString> questions, messages, starts;
  int halts = 0;
};

// Every wizard page and the about page: title, texts, which controls show, button captions.
TEST_F(InfoFormTest, PagesShowTheirTextsAndButtons) {
  // Built with false as the fourth argument, unlike the later constructions that run the modal
  // wizard or the installed check, so pages are set by hand here.
  TInfoForm form(nullptr, &f, &h, false);
  struct Case {
    int page;
    const char* title;
    const char* textStart;
    const char* ok;
    const char* cancel;  // "" = hidden
    bool back, memo, pathRow, about;
  } cases[] = {
      {0, "Willkommen!", "Dieses ist das Setup für das Programm\r\n\"Pelorin Katalog\".\r\n\r\nDurch Klicken auf \"Abbruch\"",
       "&Weiter", "&Abbruch", false, false, false, false},
      {1, "Lizenzbestimmungen", "Wenn Sie mit den Lizenzbedinungen einverstanden sind, dann wählen Sie \"Ja\" aus.",
       "&Ja", "&Nein", false, true, false, false},
      {2, "Setup-Optionen", "Das Programm wird in dem folgenden Verzeichnis installiert.", "&Weiter", "&Abbruch", true,
       false, true, false},
      {3, "Installation abgeschlossen",
       "Weitere Informationen finden Sie auf unserer Homepage: http://www.pelorin.example\r\n\r\n", "&Ende", "", true,
       false, false, false},
      {10, "Nordlicht", "Programmtitel: Pelorin Katalog 4.8\r\n\r\n", "&Weiter", "", false, false, false, true},
  };
  // SCOPED_TRACE tags every failure with its page number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    form.SetPage(c.page);
    EXPECT_EQ(A(c.title), Label(form.ca1));
    // rfind with a start position of 0 can only match at position 0, so a result of 0 means the
    // label begins with the expected text.
    EXPECT_EQ(0u, Label(form.ca2).rfind(A(c.textStart), 0)) << Label(form.ca2);
    EXPECT_EQ(A(c.ok), Cap(form.weiterbtn));
    EXPECT_EQ(*c.cancel != 0, form.ab->Visible());
    if (*c.cancel) {
      EXPECT_EQ(A(c.cancel), Cap(form.ab));
    }
    EXPECT_EQ(c.back, form.zu->Visible());
    EXPECT_EQ(c.memo, form.Memo->Visible());
    EXPECT_EQ(c.pathRow, form.Pfadtxt->Visible());
    // The path row counts as shown only when both check boxes and the label next to them are all
    // visible.
    EXPECT_EQ(c.pathRow, form.tc1->Visible() && form.tc2->Visible() && form.ca3->Visible());
    EXPECT_EQ(c.about, form.GroupBox2->Visible() && form.LinkStartmenubtn->Visible() && form.DesktopLink->Visible());
    EXPECT_EQ(!c.about, form.homepage2btn->Visible());
    EXPECT_EQ(c.about ? A("Informationen zu diesem Programm") : AnsiString("Nordlicht - Setup  Pelorin Katalog 4.8"),
              form.Caption());
    Shot(form, "info_page" + std::to_string(c.page));
  }
  form.SetPage(3);
  EXPECT_NE(AnsiString::npos,
            Label(form.ca2).find(A("Wählen Sie \"Ende\", um das Setup zu beenden und das Programm \"Pelorin Katalog\" zu starten.")));
  form.SetPage(1);
  EXPECT_NE(AnsiString::npos, form.Memo->Lines()->Text().find(A("Lizenzvereinbarung für Pelorin Katalog")));
  form.SetPage(2);
  EXPECT_EQ(f.ProgramFilesDir + "pelorin\\", WideToAnsi(form.Pfadtxt->Text()));
  EXPECT_TRUE(form.tc1->Checked() && form.tc2->Checked());
  form.startbtnClick(nullptr);
  EXPECT_EQ(WinPath(exeHost) + "\\", WideToAnsi(form.Pfadtxt->Text()));
}

// A first start: the wizard is shown modally and walked to the end; the install lands in the
// chosen folder and the installed copy is started.
TEST_F(InfoFormTest, FirstStartWalksTheWizardToTheInstalledStart) {
  const std::string target = root + "/opt/Katalog";
  std::vector<std::string> seen;
  // The answer runs while the constructor shows the form modally, and it records the page and
  // captions after each step.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TInfoForm*>(r.Form);
    seen.push_back(std::to_string(form->Page()) + ":" + Cap(form->weiterbtn));
    form->weiterbtnClick(nullptr);  // 0 -> 1
    seen.push_back(std::to_string(form->Page()) + ":" + Cap(form->weiterbtn) + "/" + Cap(form->ab));
    form->weiterbtnClick(nullptr);  // 1 -> 2
    // Going back from page 2 returns to page 1, so the second and third records both read 1 with
    // Ja/Nein.
    form->zuClick(nullptr);         // back to 1
    seen.push_back(std::to_string(form->Page()) + ":" + Cap(form->weiterbtn) + "/" + Cap(form->ab));
    form->weiterbtnClick(nullptr);
    form->Pfadtxt->SetText(WinPath(target) + "\\");
    // With tc2 unchecked the install leaves no desktop link, while the start menu link is still
    // written.
    form->tc2->SetChecked(false);
    form->weiterbtnClick(nullptr);  // install
    seen.push_back(std::to_string(form->Page()) + ":" + Cap(form->weiterbtn));
    form->weiterbtnClick(nullptr);  // start and end
    return mrNone;
  });
  TInfoForm form(nullptr, &f, &h);
  EXPECT_EQ(TSetupOutcome::Wizard, form.Outcome());
  EXPECT_EQ((std::vector<std::string>{"0:&Weiter", "1:&Ja/&Nein", "1:&Ja/&Nein", "3:&Ende"}), seen);
  EXPECT_EQ("PROGRAM", testsupport::ReadBytes(target + "/pelorin"));
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(WinPath(target) + "\\pelorin", starts[0]);
  EXPECT_TRUE(fs::exists(ShellLinkHostPath(AnsiToWide(StartMenuLinkName(f)))));
  EXPECT_FALSE(fs::exists(ShellLinkHostPath(AnsiToWide(DesktopLinkName(f)))));
  // The marker lands where the installed copy reads it.
  TSetupFacts installed = f;
  installed.DataDir = WinPath(target) + "\\";
  EXPECT_TRUE(IniMarkerSet(installed));
  EXPECT_FALSE(IniMarkerSet(f));
  EXPECT_GE(halts, 1);
  // At least one halt is recorded and Starting stays true after the installed copy is started.
  EXPECT_TRUE(Starting);  // the run does not go on
}

TEST_F(InfoFormTest, CancelAndCloseAskFirstAndEndTheRunOnYes) {
  TInfoForm form(nullptr, &f, &h, false);
  form.SetPage(1);
  // On the license page, a No answer to cancel asks the license question and does not halt. On
  // page 0, a Yes answer asks whether to end setup and halts once.
  answerYes = false;
  form.abClick(nullptr);
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(0u, questions[0].rfind(A("Wenn Sie nicht unsere Lizenzvereinbarungen akzeptieren"), 0));
  EXPECT_EQ(0, halts);
  form.SetPage(0);
  answerYes = true;
  form.abClick(nullptr);
  EXPECT_EQ(A("Setup beenden?"), questions.back());
  EXPECT_EQ(1, halts);

  // canClose starts true each time, so only the form's handler can turn it false.
  bool canClose = true;
  answerYes = false;
  form.FormCloseQuery(nullptr, canClose);
  EXPECT_FALSE(canClose);  // a wizard page never closes by itself
  // The about page closes without asking anything.
  form.SetPage(10);
  questions.clear();
  canClose = true;
  form.FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(questions.empty());
}

// An installed program passes the check; the about page's link buttons write links that the
// uninstall knows about.
TEST_F(InfoFormTest, InstalledStartGoesOnAndAboutLinksAreRecorded) {
  // Installing into ExeDir first makes the constructor's check pass. The form then opens on the
  // about page, clears Starting and never halts.
  ASSERT_TRUE(InstallProgram(f, f.ExeDir, false, false, h).Ok);
  TInfoForm form(nullptr, &f, &h);
  EXPECT_EQ(TSetupOutcome::GoOn, form.Outcome());
  EXPECT_FALSE(Starting);
  EXPECT_EQ(10, form.Page());
  EXPECT_EQ(0, halts);
  EXPECT_EQ(f.Homepage, Cap(form.homepagebtn));
  EXPECT_EQ(f.EMail, Cap(form.EMailbtn));
  EXPECT_EQ(10000, Application()->HintHidePause);
  Shot(form, "info_about");

  form.LinkStartmenubtnClick(nullptr);
  form.DesktopLinkClick(nullptr);
  const AnsiString menuLink = AboutStartMenuLinkName(f);
  // Only the file name is compared, because the folder depends on the scratch setup.
  EXPECT_EQ("Pelorin.lnk", menuLink.substr(menuLink.rfind('\\') + 1));
  EXPECT_TRUE(fs::exists(ShellLinkHostPath(AnsiToWide(menuLink))));
  EXPECT_TRUE(fs::exists(ShellLinkHostPath(AnsiToWide(DesktopLinkName(f)))));
  // After uninstall both links are gone, which shows the about buttons recorded them for removal.
  ASSERT_TRUE(RunUninstall(f, h));
  EXPECT_FALSE(fs::exists(ShellLinkHostPath(AnsiToWide(menuLink))));
  EXPECT_FALSE(fs::exists(ShellLinkHostPath(AnsiToWide(DesktopLinkName(f)))));
}

}  // namespace
