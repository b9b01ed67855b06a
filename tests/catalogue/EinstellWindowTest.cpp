// The settings window: its controls loaded from and saved to the ini file by their keys, the
// same load rules as the settings record, the folder and colour buttons, Enter and Esc.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/einstell_window.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The data folder that is passed to every LoadSettings call.
const AnsiString kData = "C:\\DATEN\\";

// An ini file with no disk file, its lines set from the given text.
std::unique_ptr<TIniFile2> IniOf(const std::string& text) {
  auto ini = std::make_unique<TIniFile2>("");
  ini->Lines()->SetText(text);
  return ini;
}

class EinstellWindow : public ::testing::Test {
 protected:
  // Style images are loaded once for the whole suite and freed after its last test.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    // A new window for each test, owned by the application.
    window = new Teinstellform(Application());
    window->AfterConstruction();
  }
  void TearDown() override {
    // Modal answers one test queued but never used are cleared before the window goes, so they
    // cannot reach the next test.
    testhooks::ClearModalHooks();
    delete window;
  }
  Teinstellform* window = nullptr;
};

// Compares the eight settings the window shows. A field not named here is not checked.
void ExpectSame(const TEinstellungen& want, const TEinstellungen& got) {
  EXPECT_EQ(want.CDDateiPfad, got.CDDateiPfad);
  EXPECT_EQ(want.Dateihinzu, got.Dateihinzu);
  EXPECT_EQ(want.LeereVerz, got.LeereVerz);
  EXPECT_EQ(want.Zipadd, got.Zipadd);
  EXPECT_EQ(want.Aufnehmen, got.Aufnehmen);
  EXPECT_EQ(want.NAufnehmen, got.NAufnehmen);
  EXPECT_EQ(want.MemoFarbeText, got.MemoFarbeText);
  EXPECT_EQ(want.MemoFarbeBack, got.MemoFarbeBack);
}

}  // namespace

TEST_F(EinstellWindow, LoadsLikeTheSettingsRecord) {
  // The cases: an empty file, filters only, every key with plain values, and paths and filters
  // with spaces and umlauts.
  const std::string cases[] = {
      "",
      "[Einstellungen]\r\nAufnehmen=filter1\r\nNAufnehmen=filter2\r\n",
      "[Einstellungen]\r\nCDDateiPfad=C:\\\r\nDateihinzu=\r\nAufnehmen=*.\r\nNAufnehmen=*.b\r\n"
      "MemoFarbeText=255\r\nMemoFarbeBack=65280\r\nLeereVerz=1\r\nZipadd=0\r\n",
      A("[Einstellungen]\r\nCDDateiPfad=D:\\Sammlung Jürgen\\\r\nDateihinzu=liesmich.txt;*.nfo\r\n"
        "Aufnehmen=*.exe;*.gif\r\nNAufnehmen=*.bak;temp.$$$\r\n"),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TEinstellungen record;
    // The settings record loaded from the same text gives the expected values.
    record.LoadSettings(*IniOf(text), kData);
    // Loaded twice: a second load of another file starts again from the design values.
    window->LoadSettings(*IniOf(cases[2]), kData);
    window->LoadSettings(*IniOf(text), kData);
    ExpectSame(record, window->Settings());
  }
}

TEST_F(EinstellWindow, RoundTripThroughTheIniFileByKeys) {
  const std::string dir = testsupport::ScratchDir("ini");
  const AnsiString file = WinPath(dir + "/pelorin.ini");
  // Scanpfad is a key the window does not show, and it must still be in the file after the save
  // below.
  testsupport::WriteBytes(dir + "/pelorin.ini",
                          "[Einstellungen]\r\nScanpfad=Q:\\\r\nCDDateiPfad=D:\\PLR\\\r\nZipadd=1\r\n");
  {
    TIniFile2 ini(file);
    window->LoadSettings(ini, kData);
  }
  EXPECT_EQ(u"D:\\PLR\\", window->CDDateiPfad->Text());
  EXPECT_TRUE(window->zipchk->Checked());
  // Without an Aufnehmen key the include filter is "*.*".
  EXPECT_EQ(u"*.*", window->filterInclude->Text());

  // The user's changes; the categories switch has no key.
  window->Dateihinzu->SetText(AnsiString("liesmich.txt;*.nfo"));
  window->LeereVerz->SetChecked(true);
  window->zipchk->SetChecked(false);
  window->filterInclude->SetText(AnsiString("*.jpg;*.gif"));
  window->filterExclude->SetText(AnsiString("temp.$$$"));
  window->SetUseKategorien(true);
  // The text colour 255 and the back colour 65280 are checked below as numbers.
  window->SetMemoColors(255, 65280);
  {
    TIniFile2 ini(file);
    // Saving into the existing file writes the window's keys and keeps Scanpfad.
    window->SaveSettings(ini);
  }
  const std::string bytes = testsupport::ReadBytes(dir + "/pelorin.ini");
  // Each key must be followed by CRLF, so no value is a prefix of a longer line.
  for (const char* line : {"Scanpfad=Q:\\", "CDDateiPfad=D:\\PLR\\", "Dateihinzu=liesmich.txt;*.nfo",
                           "LeereVerz=1", "Zipadd=0", "Aufnehmen=*.jpg;*.gif", "NAufnehmen=temp.$$$",
                           "MemoFarbeText=255", "MemoFarbeBack=65280"})
    EXPECT_NE(std::string::npos, bytes.find(std::string(line) + "\r\n")) << line;
  EXPECT_EQ(std::string::npos, bytes.find("UseKatchk"));

  // Another window reads the same values; the record agrees.
  Teinstellform other(nullptr);  // a second form of the same name needs no owner
  other.AfterConstruction();
  // One ini object serves both the second window and the record.
  TIniFile2 ini(file);
  other.LoadSettings(ini, kData);
  ExpectSame(window->Settings(), other.Settings());
  TEinstellungen record;
  record.LoadSettings(ini, kData);
  ExpectSame(record, other.Settings());
  EXPECT_EQ(255, other.MemoTextColor());
  EXPECT_EQ(65280, other.MemoBackColor());
}

TEST_F(EinstellWindow, FolderAndColourButtonsAndEnter) {
  WideString started;
  // Stands in for the folder dialog: it keeps the path it was started with and answers a new one.
  window->ChooseFolder = [&](WideString& p) {
    started = p;
    p = u"E:\\ARCHIV\\";
    return true;
  };
  std::vector<TColor> offered;
  // Stands in for the colour dialog: it records each colour offered, answers 0x0000FF the first
  // time and 0xFFFFFF after that.
  window->ChooseColour = [&](TColor& c) {
    offered.push_back(c);
    c = offered.size() == 1 ? 0x0000FF : 0xFFFFFF;
    return true;
  };
  // Default settings, so the colour buttons offer the default memo colours.
  window->SetSettings(TEinstellungen());
  window->CDDateiPfad->SetText(AnsiString("D:\\PLR\\"));
  // Runs while the window is modal: it clicks the folder button and both colour buttons, renders
  // twice, writes a screenshot and presses Enter. Returning mrNone keeps the result that Enter
  // set.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ("Einstellungen", r.Form->Caption());
    // The folder field holds the focus when the window opens.
    EXPECT_EQ(window->CDDateiPfad, window->ActiveControl());
    testhooks::Click(window->CDDateiPfad->ImageButton(), 5, 5);
    testhooks::Click(window->Textfarbebtn, 5, 5);
    testhooks::Click(window->Backtxtbtn, 5, 5);
    (void)testhooks::RenderToBitmap(window);
    (void)testhooks::RenderToBitmap(window);
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    EXPECT_TRUE(testhooks::RenderToPNG(window, testsupport::BuildDir() + "/screenshots/einstell.png"));
    window->FocusControl(window->Dateihinzu);
    testhooks::SendKey(window->Dateihinzu, VK_RETURN);  // Enter presses OK
    EXPECT_EQ(mrOk, r.Form->ModalResult());
    return mrNone;
  });
  window->Execute();
  // The folder dialog started from the field's text.
  EXPECT_EQ(u"D:\\PLR\\", started);
  EXPECT_EQ(u"E:\\ARCHIV\\", window->CDDateiPfad->Text());
  // Each button offered the colour it held, here the defaults from SetSettings.
  EXPECT_EQ((std::vector<TColor>{static_cast<TColor>(kDefaultMemoTextColor),
                                 static_cast<TColor>(kDefaultMemoBackColor)}),
            offered);
  EXPECT_EQ(0x0000FF, window->MemoTextColor());
  EXPECT_EQ(0xFFFFFF, window->MemoBackColor());

  // Cancel in the colour choice keeps the colour; Esc closes with OK.
  window->ChooseColour = [](TColor&) { return false; };
  // Answering false leaves the text colour at the 0x0000FF chosen above.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    testhooks::Click(window->Textfarbebtn, 5, 5);
    testhooks::SendKey(window->Dateihinzu, VK_ESCAPE);
    EXPECT_EQ(mrOk, r.Form->ModalResult());
    return mrNone;
  });
  window->Execute();
  EXPECT_EQ(0x0000FF, window->MemoTextColor());

  // Unset, the colour dialog of the library asks; Cancel there keeps the colour.
  window->ChooseColour = nullptr;
  testhooks::ClearModalLog();
  // The first queued answer is for the settings window. Its click opens the library's colour
  // dialog, which takes the second answer, mrCancel, so the modal log holds two calls.
  testhooks::PushModalAnswer([&](TModalRequest&) {
    testhooks::Click(window->Textfarbebtn, 5, 5);
    return mrOk;
  });
  testhooks::PushModalAnswer(testhooks::AnswerWith(mrCancel));
  window->Execute();
  EXPECT_EQ(2u, testhooks::ModalLog().size());
  EXPECT_EQ(0x0000FF, window->MemoTextColor());
}
