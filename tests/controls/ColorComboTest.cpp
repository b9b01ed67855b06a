/*
 * Tests the colour combo: its fixed list of named colours ending in "andere...", which opens the
 * colour dialog. It also covers how SetFarbe picks an entry and fires OnChange, the optional first
 * entry from SetFarbeText, ini storage and screenshots. The fixture loads tool images into
 * Stil.Images, fixes the screen size and shows a form with one combo. TearDown clears the modal
 * hooks and log before freeing the form, then undoes the screen size and images. Dialog answers
 * are queued with PushModalAnswer before Pick reaches the last entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_FarbDialog_.h"
#include "controls/tool_FarbDialog_combo.h"
#include "controls/tool_button_.h"
#include "platform/text/Format.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

class ColorComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.Images = ToolImages;
    TScreen::SetTestScreenSize(1024, 768);
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    combo = new TColorComboBox(form);
    combo->SetName("Farbbox");
    combo->SetBounds(20, 20, 140, 22);
    form->Show();
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
    delete form;
    TScreen::SetTestScreenSize(0, 0);
    Stil.Images = nullptr;
    FreeToolImages();
  }
  // Picks entry i through the dropped-down list.
  void Pick(int i) {
    combo->DropDown();
    ASSERT_TRUE(combo->DroppedDown());
    combo->List()->SetItemIndex(i);
    // CloseUp(false) commits the highlighted row; CloseUp(true) closes without a choice.
    combo->CloseUp(false);
  }
  // StoredText in narrow form, which is what the closed combo shows.
  std::string Shown() { return WideToAnsi(combo->StoredText()); }
  TForm* form = nullptr;
  TColorComboBox* combo = nullptr;
};

TEST_F(ColorComboTest, EntriesNamesAndColours) {
  struct Case {
    const char* name;
    TColor colour;
  } cases[] = {
      {"Rot", 255},          {"Orange", 3186943},    {"Purpur", 8388736},     {"Fuchsia", 16711935},
      {"Grün", 32768},       {"Teal", 8421376},      {"Hellgrün", 65280},     {"Olivgrün", 32896},
      {"Blau", 16711680},    {"Türkis", 16776960},   {"Marineblau", 8388608}, {"Gelb", 65535},
      {"Weiß", 16777215},    {"Hellgrau", 12632256}, {"Grau", 8421504},       {"Schwarz", 0},
      {"andere...", -3},
  };
  ASSERT_EQ(combo->GetItemCount(), 17);
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    // Each item holds the colour number, a bar and the name, such as "255|Rot"; GetItemDisplay
    // returns only the name.
    const WideString expected = AnsiToWide(IntToStr(cases[i].colour)) + u"|" + W(cases[i].name);
    EXPECT_EQ(combo->Items()[i], expected);
    EXPECT_EQ(combo->GetItemDisplay(i), W(cases[i].name));
  }
  // Starts on black, read-only, 100 wide before the test resized it.
  EXPECT_EQ(combo->Farbe(), 0);
  EXPECT_EQ(Shown(), "Schwarz");
  EXPECT_TRUE(combo->ReadOnly());
  TColorComboBox fresh(nullptr);
  // A combo without owner shows the default width of 100; the fixture's combo was resized to 140.
  EXPECT_EQ(fresh.Width(), 100);
}

TEST_F(ColorComboTest, SetFarbeSelectsAndFiresOnce) {
  int calls = 0;
  combo->OnChange = [&](TObject* s) {
    EXPECT_EQ(s, combo);
    ++calls;
  };
  combo->SetFarbe(16711680);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Shown(), "Blau");
  EXPECT_FALSE(combo->OnChange);  // moved, so text changes never reach it
  // Setting the same colour again makes no call.
  combo->SetFarbe(16711680);
  EXPECT_EQ(calls, 1);
  // A colour without an entry shows on "andere..." with its own swatch.
  combo->SetFarbe(0x123456);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Shown(), "andere...");
  // Entry 16's swatch now carries the set colour.
  EXPECT_EQ(combo->EntryColor(16), 0x123456);
  // Choosing an entry from the list fires it once and then the saved click handler.
  int clicks = 0;
  // The handler goes on the base class member tmycontrol::OnClick, which the combo runs after a
  // pick.
  combo->tmycontrol::OnClick = [&](TObject*) { ++clicks; };
  Pick(0);
  EXPECT_EQ(combo->Farbe(), 255);
  EXPECT_EQ(Shown(), "Rot");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(clicks, 1);
  // Closing the list without a row changes nothing and opens no dialog.
  combo->DropDown();
  combo->CloseUp(true);
  EXPECT_EQ(combo->Farbe(), 255);
  EXPECT_EQ(calls, 3);
  // An empty modal log means no dialog ran.
  EXPECT_TRUE(testhooks::ModalLog().empty());
}

TEST_F(ColorComboTest, AndereRunsTheColourDialog) {
  combo->SetFarbe(65535);
  int calls = 0;
  combo->OnChange = [&](TObject*) { ++calls; };
  // -2 stays if the hook never runs, so the check below would fail.
  TColor started = -2;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* f = As<TForm_Farbdialog>(r.Form);
    started = f->CurrentColor();
    EXPECT_FALSE(f->userbtn->Visible());
    f->ShowColor(0x204060);
    return mrCancel;
  });
  Pick(16);
  // Cancel keeps the old colour, selection and OnChange count, even though the dialog showed a new
  // colour.
  EXPECT_EQ(started, 65535);
  EXPECT_EQ(combo->Farbe(), 65535);
  EXPECT_EQ(Shown(), "Gelb");
  EXPECT_EQ(calls, 0);

  testhooks::PushModalAnswer([&](TModalRequest& r) {
    As<TForm_Farbdialog>(r.Form)->ShowColor(0x204060);
    return mrOk;
  });
  Pick(16);
  EXPECT_EQ(combo->Farbe(), 0x204060);
  EXPECT_EQ(Shown(), "andere...");
  EXPECT_EQ(calls, 1);
  // A named colour picked in the dialog lands on its entry.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    As<TForm_Farbdialog>(r.Form)->ShowColor(255);
    return mrOk;
  });
  Pick(16);
  EXPECT_EQ(combo->Farbe(), 255);
  EXPECT_EQ(Shown(), "Rot");
  // Each of the three Pick(16) calls logged one modal dialog.
  EXPECT_EQ(testhooks::ModalLog().size(), 3u);
}

TEST_F(ColorComboTest, FarbeTextComesFirstWithoutSwatch) {
  // Non-empty text inserts an entry with colour -1 at index 0, shifting the named entries by one.
  combo->SetFarbeText(A("keine Farbe"));
  ASSERT_EQ(combo->GetItemCount(), 18);
  EXPECT_EQ(combo->Items()[0], u"-1|keine Farbe");
  EXPECT_EQ(combo->GetItemDisplay(1), u"Rot");
  EXPECT_EQ(Shown(), "Schwarz");  // the selection survives the rebuild
  combo->SetFarbe(-1);
  EXPECT_EQ(Shown(), "keine Farbe");

  // The swatch frame is drawn, its inside left as the background.
  TBitmap bmp;
  bmp.SetSize(120, 18);
  TCanvas* c = bmp.Canvas();
  // Row 0 is painted with the last argument 0 and then 1. The frame corner is black both times,
  // while the swatch inside is white for 0 and 255 for 1.
  for (int i : {0, 1}) {
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, 0, 120, 18});
    combo->PaintItem(c, TRect{0, 0, 120, 18}, 0, i);
    SCOPED_TRACE(i);
    EXPECT_EQ(c->Pixels(1, 2) & 0xFFFFFF, 0);              // frame corner
    EXPECT_EQ(c->Pixels(7, 8) & 0xFFFFFF, i == 0 ? 0xFFFFFF : 255);
  }
  combo->SetFarbeText(AnsiString());
  EXPECT_EQ(combo->GetItemCount(), 17);
}

TEST_F(ColorComboTest, IniRoundTripStoresFarbeOnly) {
  combo->NameFeld = "Hintergrund";
  combo->SetFarbe(8388608);
  TIniFile2 ini("");
  // A count of 2 fits the section line plus the single Hintergrund key.
  ini.WriteControls(form, "Opt", true);
  EXPECT_EQ(ini.ReadString("Opt", "Hintergrund", "?"), "8388608");
  EXPECT_EQ(ini.Lines()->Count(), 2);  // nothing of its parts

  // The colour is stored as a decimal integer and read back through ReadControls.
  ini.WriteInteger("Opt", "Hintergrund", 0x0A0B0C);
  ini.ReadControls(form, "Opt", true);
  EXPECT_EQ(combo->Farbe(), 0x0A0B0C);
  // A missing key keeps the colour.
  combo->NameFeld = "Fehlt";
  ini.ReadControls(form, "Opt", true);
  EXPECT_EQ(combo->Farbe(), 0x0A0B0C);
}

TEST_F(ColorComboTest, Screenshots) {
  combo->SetFarbeText(A("keine Farbe"));
  combo->SetFarbe(3186943);
  const std::string dir = testsupport::BuildDir() + "/screenshots/";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(testhooks::RenderToPNG(form, dir + "colorcombo_closed.png"));
  combo->DropDown();
  ASSERT_TRUE(combo->DroppedDown());
  // The dropped list is its own form and is rendered separately.
  EXPECT_TRUE(testhooks::RenderToPNG(combo->DropDownForm(), dir + "colorcombo_dropped.png"));
  // Closing without a choice leaves the colour alone and opens no dialog.
  combo->CloseUp(true);
}

}  // namespace
