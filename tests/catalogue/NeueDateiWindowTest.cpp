// The new-archive window on its logic: the path form, the title from the volume label of a test
// drive, the drive-not-ready question, the mask clean-up, the category list and the close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalogue/NeueDatei_window.h"
#include "controls/DirDialog_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_label.h"
#include "listview/tool_view_combo.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/MountFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

std::string ShotDir() {
  const std::string dir = testsupport::ScreenshotDir();
  return dir;
}

// The first paint of an edit field only sizes it; the second one draws.
bool Shot(TControl* c, const std::string& name) {
  (void)testhooks::RenderToBitmap(c);
  (void)testhooks::RenderToBitmap(c);
  return testhooks::RenderToPNG(c, ShotDir() + "/" + name);
}

class NeueDateiWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    root = testsupport::ScratchDir("carrier");
    drives = testsupport::ScratchDir("drives") + "/drives.ini";
    WriteDrives(true);
    window = new TNeueDatei(Application());
    window->AfterConstruction();
    settings.Scanpfad = u"q:\\";
    settings.Aufnehmen = "*.txt";
    host.Categories = {"Arbeit", "Fotos", "Neu"};
    host.DirDialog = [this](WideString& p) {
      ++dirDialogs;
      if (chosen.empty()) return false;
      p = chosen;
      return true;
    };
    ui.Ask = [this](TRoadQuestion q, const AnsiString& text) {
      asked.push_back(text);
      EXPECT_EQ(TRoadQuestion::DriveNotReady, q);
      if (answers.empty()) return mrCancel;
      const TModalResult r = answers.front();
      answers.erase(answers.begin());
      if (r == mrRetry && readyOnRetry) WriteDrives(true);
      return r;
    };
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete window;
    testsupport::DropDriveFile();
  }
  void WriteDrives(bool ready) {
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root +
                                          "\nLabel=Urlaub 2003\nType=5\nSerial=0x1A2B3C4D\n"
                                          "Free=1000\nSize=5000\nReady=" +
                                          (ready ? "1" : "0") + "\n");
  }
  // Prepares the model as the road does and shows the window with the scripted answer.
  bool Run(const std::function<int(TModalRequest&)>& script) {
    model = TNeueDateiForm();
    model.Ui = &ui;
    model.MainCdFlag = &settings.CDauswurf;
    model.DirDialog = host.DirDialog;
    PrepareNeueDateiForm(model, settings, host);
    testhooks::PushModalAnswer(script);
    return window->Execute(model);
  }

  std::string root, drives;
  TNeueDatei* window = nullptr;
  TNeueDateiForm model;
  TRoadSettings settings;
  TRoadHost host;
  TRoadUi ui;
  WideString chosen;
  int dirDialogs = 0;
  std::vector<AnsiString> asked;
  std::vector<TModalResult> answers;
  bool readyOnRetry = true;
};

}  // namespace

TEST_F(NeueDateiWindow, ShowsPathAndLabelTitleCleansMasksAndClosesWithOk) {
  const bool ok = Run([&](TModalRequest& r) {
    EXPECT_EQ(r.Form, window);
    EXPECT_EQ("Neues Archiv erstellen", r.Form->Caption());
    EXPECT_EQ(u"Q:\\", window->starttxt->Text());
    EXPECT_EQ(u"Urlaub 2003", window->Edit2->Text());  // the volume label
    EXPECT_EQ(window->Edit2, window->ActiveControl());
    EXPECT_EQ(3, window->KatBox->GetItemCount());
    EXPECT_EQ(u"Neu", window->KatBox->Text());
    EXPECT_TRUE(window->Okbutton1->Enabled());
    EXPECT_TRUE(window->KatBox->Visible());
    EXPECT_TRUE(Shot(window, "neuedatei_new.png"));
    // Masks: blanks out, upper case; a short include mask becomes "*.*".
    window->filter1->SetText(AnsiString(" *.jpg ; *.txt"));
    window->filter2->SetText(AnsiString("x"));
    testhooks::SendKey(window->filter2, VK_RETURN);  // Enter presses OK
    return mrNone;
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(mrOk, model.ModalResult);
  EXPECT_EQ("*.JPG;*.TXT", model.filter1);
  EXPECT_EQ("", model.filter2);
  EXPECT_EQ(u"Urlaub 2003", model.Edit2);
  EXPECT_EQ("Neu", model.KatText);
  EXPECT_EQ(0, dirDialogs);
}

TEST_F(NeueDateiWindow, MaskFieldsAreCleanedWhenLeft) {
  struct Case {
    const char* include;
    const char* exclude;
    const char* wantInclude;
    const char* wantExclude;
  } cases[] = {
      {"", "", "*.*", ""},
      {" *g ", " b ", "*.*", ""},
      {" *.gif; *.exe ", " temp.$$$ ;*.bak", "*.GIF;*.EXE", "TEMP.$$$;*.BAK"},
  };
  for (const Case& c : cases) {
    Run([&](TModalRequest&) {
      window->filter1->SetText(AnsiString(c.include));
      window->SetActiveControl(window->filter1);
      window->FocusControl(window->filter2);  // leaves the include field
      EXPECT_EQ(AnsiToWide(c.wantInclude), window->filter1->Text()) << c.include;
      window->filter2->SetText(AnsiString(c.exclude));
      window->FocusControl(window->filter1);
      EXPECT_EQ(AnsiToWide(c.wantExclude), window->filter2->Text()) << c.exclude;
      return mrCancel;
    });
  }
}

TEST_F(NeueDateiWindow, EmptyPathOpensTheFolderChooserAndChecksTheForm) {
  settings.Scanpfad.clear();
  chosen = u"q:\\fotos";
  std::filesystem::create_directories(root + "/fotos");
  Run([&](TModalRequest&) {
    EXPECT_EQ(1, dirDialogs);
    // The chosen folder normalised with its trailing backslash, the title from the label.
    EXPECT_EQ(u"Q:\\fotos\\", window->starttxt->Text());
    EXPECT_EQ(u"Urlaub 2003", window->Edit2->Text());
    // A path without drive form disables OK.
    window->starttxt->SetText(AnsiString("fotos"));
    window->SetActiveControl(window->starttxt);
    window->FocusControl(window->Edit2);
    EXPECT_FALSE(window->Okbutton1->Enabled());
    return mrCancel;
  });
  EXPECT_EQ(mrCancel, model.ModalResult);

  // Cancel in the chooser leaves the path empty and OK off.
  settings.Scanpfad.clear();
  chosen.clear();
  EXPECT_FALSE(Run([&](TModalRequest& r) {
    EXPECT_EQ(u"", window->starttxt->Text());
    EXPECT_FALSE(window->Okbutton1->Enabled());
    return testhooks::ClickButton("Okbutton1")(r);  // a disabled OK does not close
  }));
  EXPECT_EQ(2, dirDialogs);
}

// The browse button proposes the chosen drive's label as the title only in place of an empty or
// proposed title: a title the user typed stays.
TEST_F(NeueDateiWindow, ChoosingAFolderKeepsATypedTitle) {
  const std::string stick = testsupport::ScratchDir("stick");
  std::filesystem::create_directories(stick + "/Bilder");
  testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\nLabel=Urlaub 2003\nType=3\n"
                                    "[R]\nPath=" + stick + "\nLabel=STICK\nType=2\n");
  auto browse = [&](const WideString& folder) {
    chosen = folder;
    testhooks::Click(window->starttxt->ImageButton(), 3, 3);
  };
  Run([&](TModalRequest& r) {
    EXPECT_EQ(u"Urlaub 2003", window->Edit2->Text());
    browse(u"R:\\Bilder\\");  // the proposal follows the drive
    EXPECT_EQ(u"R:\\Bilder\\", window->starttxt->Text());
    EXPECT_EQ(u"STICK", window->Edit2->Text());
    window->SetActiveControl(window->Edit2);
    window->Edit2->SelectAll();
    testhooks::HostType(window, u"Meine Fotos");
    browse(u"Q:\\");
    EXPECT_EQ(u"Q:\\", window->starttxt->Text());
    EXPECT_EQ(u"Meine Fotos", window->Edit2->Text());
    EXPECT_TRUE(window->Okbutton1->Enabled());
    return testhooks::ClickButton("Okbutton1")(r);
  });
  EXPECT_EQ(mrOk, model.ModalResult);
  EXPECT_EQ(u"Meine Fotos", model.Edit2);
  EXPECT_EQ(2, dirDialogs);
}

TEST_F(NeueDateiWindow, DriveNotReadyAsksAgainAndCancelClosesTheDialog) {
  // Not ready when the field is left: Retry asks the drive again, then the label is taken.
  Run([&](TModalRequest&) {
    window->Edit2->SetText(AnsiString(""));
    WriteDrives(false);
    answers = {mrRetry};
    window->SetActiveControl(window->starttxt);
    window->FocusControl(window->Edit2);
    EXPECT_EQ(std::vector<AnsiString>{"Laufwerk %a: nicht bereit.|Q"}, asked);
    EXPECT_EQ(u"Urlaub 2003", window->Edit2->Text());
    return mrCancel;
  });
  // Still not ready after Retry, then Cancel: the dialog closes with Cancel on its own.
  asked.clear();
  readyOnRetry = false;
  answers = {mrRetry, mrCancel};
  bool reachedUser = false;
  settings.Scanpfad = u"Q:\\";
  const bool ok = Run([&](TModalRequest& r) {
    reachedUser = true;
    // Opened ready; the drive goes away before the field is left.
    WriteDrives(false);
    window->Edit2->SetText(AnsiString(""));
    window->SetActiveControl(window->starttxt);
    window->FocusControl(window->Edit2);
    EXPECT_EQ(mrCancel, r.Form->ModalResult());
    return mrNone;
  });
  EXPECT_TRUE(reachedUser);
  EXPECT_FALSE(ok);
  EXPECT_EQ(2u, asked.size());
}

// The CD drive chosen before the disc is in: the dialog asks, the disc goes in, the desktop
// mounts it, and "Wiederholen" finds it under the drive's letter with its label. The drive is a
// loop device named as the optical drive; the mount is real.
TEST_F(NeueDateiWindow, AnEmptyOpticalDriveIsRetriedUntilTheDiscIsMounted) {
  const std::string image = testsupport::ScratchDir("disc") + "/disc.img";
  testsupport::TestMount disc;
  std::string why;
  if (!testsupport::TestMount::MakeExt2Image(image, "FERIEN", "0badc0de-1111-4222-8333-444455556666", why) ||
      !disc.Attach(image, why))
    GTEST_SKIP() << why;
  const std::string device = disc.Device();
  testsupport::DropDriveFile();  // the host's drives
  SetDriveDeviceSource(testsupport::DeviceFacts(device, "FERIEN", "", true));
  char letter = 0;
  for (auto& d : DriveTable())
    if (d.Device == device) letter = d.Letter;
  ASSERT_NE(letter, 0);
  const WideString root = {static_cast<char16_t>(letter), u':', u'\\'};

  const std::string media = testsupport::ScratchDir("media");
  bool mounted = false;
  ui.Ask = [&](TRoadQuestion q, const AnsiString& text) {
    asked.push_back(text);
    EXPECT_EQ(TRoadQuestion::DriveNotReady, q);
    if (!mounted) mounted = disc.MountDevice("ext2", media, why);  // the disc goes in
    return mounted ? mrRetry : mrCancel;
  };
  settings.Scanpfad = root;
  chosen = root;
  Run([&](TModalRequest&) {
    EXPECT_EQ(root, window->starttxt->Text());
    EXPECT_EQ(u"FERIEN", window->Edit2->Text());
    return mrCancel;
  });
  SetDriveDeviceSource(DriveDeviceSource{});
  ASSERT_TRUE(mounted) << why;
  EXPECT_EQ(std::vector<AnsiString>{"Laufwerk %a: nicht bereit.|" + AnsiString(1, letter)}, asked);
}

TEST_F(NeueDateiWindow, UpdateWithoutCategoriesHidesTheListAndKeepsItsText) {
  settings.Kategorie = false;
  const bool ok = Run([&](TModalRequest& r) {
    EXPECT_FALSE(window->KatBox->Visible());
    EXPECT_FALSE(window->KatLabel->Visible());
    window->cdcheck->SetChecked(true);
    window->zipchk->SetChecked(false);
    EXPECT_TRUE(Shot(window, "neuedatei_nokat.png"));
    return testhooks::ClickButton("Okbutton1")(r);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ("Neu", model.KatText);
  EXPECT_FALSE(model.zipchk);
  model.FormClose();
  EXPECT_TRUE(settings.CDauswurf);
}

TEST_F(NeueDateiWindow, CategoryIsChosenFromTheBoxOrTypedNew) {
  // Chosen from the dropped-down list with the keys.
  bool ok = Run([&](TModalRequest& r) {
    window->KatBox->SetFocus();
    testhooks::SendKey(window->KatBox, VK_NEXT);
    EXPECT_TRUE(window->KatBox->DroppedDown());
    testhooks::SendKey(window->KatBox->List(), VK_DOWN);
    testhooks::SendKey(window->KatBox->List(), VK_DOWN);
    testhooks::SendKey(window->KatBox->List(), VK_RETURN);
    EXPECT_FALSE(window->KatBox->DroppedDown());
    EXPECT_EQ(u"Fotos", window->KatBox->Text());
    return testhooks::ClickButton("Okbutton1")(r);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ("Fotos", model.KatText);

  // A new one typed into the box; emptied, OK is off.
  ok = Run([&](TModalRequest& r) {
    window->KatBox->SetFocus();
    window->KatBox->SelectAll();
    testhooks::SendKey(window->KatBox, VK_DELETE);
    EXPECT_EQ(u"", window->KatBox->Text());
    EXPECT_FALSE(window->Okbutton1->Enabled());
    for (char c : std::string("Urlaub")) testhooks::SendChar(window->KatBox, c);
    EXPECT_EQ(u"Urlaub", window->KatBox->Text());
    EXPECT_TRUE(window->Okbutton1->Enabled());
    EXPECT_TRUE(Shot(window, "neuedatei_kat_typed.png"));
    testhooks::SendKey(window->KatBox, VK_RETURN);  // Enter presses OK
    return mrNone;
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ("Urlaub", model.KatText);
}

TEST_F(NeueDateiWindow, SeamRunsTheWholeRoadDialog) {
  // Through the seam the road's own preparation and close run.
  auto seam = NeueDateiDialogSeam(window);
  model = TNeueDateiForm();
  model.Ui = &ui;
  PrepareNeueDateiForm(model, settings, host);
  testhooks::PushModalAnswer(testhooks::ClickButton("Abbruchbutton1"));
  EXPECT_FALSE(seam(model));
  EXPECT_EQ(nullptr, window->Model());
}
