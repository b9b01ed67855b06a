/*
 * Exercises the tool checkbox and radio button on a scratch form. It covers default and autosized
 * bounds, state rules with and without the grey step, and mouse, space and accelerator input. It
 * also covers disabling sibling controls, saving state through an ini object, and PNG screenshots
 * in both styles. Each test builds controls through Add, which parents them to the form that SetUp
 * creates and TearDown deletes. Tests that need focus or input show the form first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tools_checkbox.h"
#include "controls/tools_radiobutton.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/controls/ControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class CheckBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 320, 200);
  }
  void TearDown() override {
    delete form;
    // The global style flag is reset because Screenshots ends its loop in the classic look, so
    // each test starts from the modern one.
    Stil.Modern = true;
  }
  // Creates a control owned by and parented to the form at (l, t), leaving its size to the
  // control's defaults or autosizing.
  template <class T> T* Add(int l, int t) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetLeft(l);
    c->SetTop(t);
    return c;
  }
  TForm* form = nullptr;
};

TEST_F(CheckBoxTest, DefaultsAndAutoSize) {
  auto* cb = Add<TMyCheckbox>(10, 10);
  // A fresh box keeps 30 by 14; the autosized sizes below appear only once a caption or image is
  // set.
  EXPECT_EQ(cb->Width(), 30);
  EXPECT_EQ(cb->Height(), 14);
  EXPECT_TRUE(cb->Autosize());
  EXPECT_TRUE(cb->TabStop);
  EXPECT_TRUE(cb->HotTrack());
  EXPECT_FALSE(cb->ControlStyle & csOpaque);
  EXPECT_EQ(cb->Alignment(), taRightJustify);

  cb->SetCaption(W("&Größer"));
  cb->Canvas()->SetFont(*cb->Font());
  // The text is measured without the ampersand, so the width check proves the accelerator mark is
  // left out of the measurement.
  const int textW = cb->Canvas()->TextWidth(A("Größer"));
  const int textH = cb->Canvas()->TextHeight("Ag");
  EXPECT_EQ(cb->Caption(), W("&Größer"));
  EXPECT_EQ(cb->Width(), textW + 17);  // the accelerator mark takes no room
  EXPECT_EQ(cb->Height(), textH + 3);
  cb->SetImage(bi_ok);
  // The image adds 20 pixels: 37 instead of 17 beyond the text.
  EXPECT_EQ(cb->Width(), textW + 37);
  cb->SetCaption(WideString());
  // With an empty caption the width is 39 with the image and 19 without, so the image share stays
  // 20.
  EXPECT_EQ(cb->Width(), 39);
  EXPECT_EQ(cb->Height(), 17);
  cb->SetImage(bi_none);
  EXPECT_EQ(cb->Width(), 19);
}

TEST_F(CheckBoxTest, StateRules) {
  auto* cb = Add<TMyCheckbox>(10, 10);
  // Per this table, without AllowGrayed any nonzero value becomes 1. With it, 2 stays grey and
  // counts as unchecked, while values such as 200 become 1.
  struct Case { bool grayed; int set; int state; bool checked; };
  for (Case k : {Case{false, 2, 1, true}, Case{false, 7, 1, true}, Case{false, 0, 0, false},
                 Case{true, 2, 2, false}, Case{true, 200, 1, true}, Case{true, 1, 1, true}}) {
    cb->AllowGrayed = k.grayed;
    // Resetting to 0 first makes each case start from the same state, so no case is skipped as an
    // unchanged value.
    cb->SetState(0);
    cb->SetState(k.set);
    EXPECT_EQ(cb->State(), k.state) << k.set << " grayed " << k.grayed;
    EXPECT_EQ(cb->Checked(), k.checked);
  }
}

TEST_F(CheckBoxTest, ClicksCycleAndSpaceToggles) {
  auto* cb = Add<TMyCheckbox>(10, 10);
  cb->SetCaption(W("Wählen"));
  form->Show();
  std::vector<int> seen;
  // The state is read inside OnClick, so it shows the value after the click changed it.
  cb->OnClick = [&](TObject*) { seen.push_back(cb->State()); };
  testhooks::Click(cb, 3, 3);
  testhooks::Click(cb, 3, 3);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));

  cb->AllowGrayed = true;
  seen.clear();
  for (int i = 0; i < 3; ++i) testhooks::Click(cb, 3, 3);
  // With AllowGrayed, clicks from unchecked cycle 0 to 2, 2 to 1, then 1 to 0.
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));

  // Space: toggles without the grey step, no click, then OnKeyPress.
  seen.clear();
  int presses = 0;
  cb->OnKeyPress = [&](TObject*, char& k) { presses += k == ' '; };
  cb->SetFocus();
  testhooks::SendKey(cb, VK_SPACE);
  EXPECT_EQ(cb->State(), 1);
  testhooks::SendKey(cb, VK_SPACE);
  EXPECT_EQ(cb->State(), 0);
  EXPECT_EQ(presses, 2);
  // seen staying empty shows space changes the state without firing OnClick.
  EXPECT_TRUE(seen.empty());
}

TEST_F(CheckBoxTest, AcceleratorClicksAndFocuses) {
  // The other box holds focus first, so the test can see focus move to cb.
  auto* other = Add<TMyCheckbox>(10, 40);
  auto* cb = Add<TMyCheckbox>(10, 10);
  cb->SetCaption(W("&Löschen erlaubt"));
  form->Show();
  other->SetFocus();
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  // Alt+L matches the marked letter in cb's caption; after cb is disabled the same keys leave the
  // count at 1.
  testhooks::SendKey(form, 'L', ssAlt);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(cb->Checked());
  EXPECT_TRUE(cb->IsFocused());
  cb->SetEnabled(false);
  testhooks::SendKey(form, 'L', ssAlt);
  EXPECT_EQ(clicks, 1);
}

// SetAllDisable acts on the next real state change. Checking disables the other controls on the
// parent but not cb itself, unchecking enables them again, and an unchanged value does nothing.
TEST_F(CheckBoxTest, AllDisableActsFromTheNextChange) {
  auto* cb = Add<TMyCheckbox>(10, 10);
  auto* label = Add<TLabel>(10, 40);
  auto* other = Add<TMyCheckbox>(10, 70);
  cb->SetChecked(true);
  cb->SetAllDisable(true);  // no change yet
  EXPECT_TRUE(label->Enabled());
  EXPECT_TRUE(other->Enabled());
  cb->SetChecked(false);
  EXPECT_TRUE(label->Enabled());
  cb->SetChecked(true);
  EXPECT_FALSE(label->Enabled());
  EXPECT_FALSE(other->Enabled());
  EXPECT_TRUE(cb->Enabled());
  cb->SetChecked(true);  // unchanged: nothing
  EXPECT_FALSE(label->Enabled());
  cb->SetChecked(false);
  EXPECT_TRUE(label->Enabled());
  EXPECT_TRUE(other->Enabled());

  // While its form is being read a state change touches nothing else.
  cb->SetLoading(true);
  // While loading, the new state is stored but the label stays enabled.
  cb->SetChecked(true);
  cb->SetLoading(false);
  EXPECT_TRUE(cb->Checked());
  EXPECT_TRUE(label->Enabled());
}

// NameFeld picks the ini key: a given name is used as it is, and "*" falls back to the component
// name. The box with neither writes nothing, as the count of 3 covers the section line and two
// keys.
TEST_F(CheckBoxTest, IniKeepsTheStateUnderItsNameFeld) {
  auto* a = Add<TMyCheckbox>(10, 10);
  auto* b = Add<TMyCheckbox>(10, 40);
  auto* unnamed = Add<TMyCheckbox>(10, 70);
  a->NameFeld = "Auswurf";
  a->SetName("cbA");
  b->NameFeld = "*";
  b->SetName("cbB");
  a->SetChecked(true);
  unnamed->SetChecked(true);
  TIniFile2 ini("");
  ini.WriteControls(form, "Opt", false);
  EXPECT_EQ(ini.ReadString("Opt", "Auswurf", "?"), "1");
  EXPECT_EQ(ini.ReadString("Opt", "cbB", "?"), "0");
  EXPECT_EQ(ini.Lines()->Count(), 3);

  ini.WriteString("Opt", "cbB", "1");
  ini.WriteString("Opt", "Auswurf", "0");
  // Stored "1" and "0" map back to checked and unchecked.
  ini.ReadControls(form, "Opt", false);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  // A missing key keeps the current state.
  a->NameFeld = "Fehlt";
  a->SetChecked(true);
  ini.ReadControls(form, "Opt", false);
  EXPECT_TRUE(a->Checked());
}

// Checking a TMyRadioButton also clears a plain TRadioButton on the same parent and fires OnClick
// once.
TEST_F(CheckBoxTest, RadioButtonUnchecksSiblingsOfBothKinds) {
  auto* r1 = Add<TMyRadioButton>(10, 10);
  auto* r2 = Add<TMyRadioButton>(10, 30);
  auto* plain = Add<TRadioButton>(10, 50);
  // Default radio size is 60 by 14.
  EXPECT_EQ(r1->Width(), 60);
  EXPECT_EQ(r1->Height(), 14);
  EXPECT_TRUE(r1->Transparent());
  EXPECT_TRUE(r1->HotTrack());
  EXPECT_FALSE(r1->Checked());
  plain->SetChecked(true);
  r2->SetChecked(true);
  int clicks = 0;
  r1->OnClick = [&](TObject*) { ++clicks; };
  r1->SetChecked(true);
  EXPECT_TRUE(r1->Checked());
  EXPECT_FALSE(r2->Checked());
  EXPECT_FALSE(plain->Checked());
  EXPECT_EQ(clicks, 1);
  r1->SetChecked(false);  // unchecking fires nothing
  EXPECT_EQ(clicks, 1);
}

TEST_F(CheckBoxTest, RadioButtonClickAndFocus) {
  auto* r1 = Add<TMyRadioButton>(10, 10);
  auto* r2 = Add<TMyRadioButton>(10, 30);
  r1->SetCaption(W("Erster"));
  r2->SetCaption(W("&Zweiter"));
  form->Show();
  r2->SetFocus();  // focus checks it
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  std::vector<bool> seen;
  r1->OnClick = [&](TObject*) { seen.push_back(r1->Checked()); };
  testhooks::Click(r1, 3, 3);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back());
  EXPECT_TRUE(r1->Checked());
  EXPECT_FALSE(r2->Checked());
  EXPECT_TRUE(r1->IsFocused());
  // Once for the click itself, once more when it becomes checked.
  seen.clear();
  // SetCheckedQuiet drops the check without firing, so Click runs the full path from unchecked.
  r1->SetCheckedQuiet(false);
  r1->Click(r1);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // A disabled one only reports the click.
  r1->SetEnabled(false);
  r1->SetCheckedQuiet(false);
  seen.clear();
  r1->Click(r1);
  EXPECT_EQ(seen, (std::vector<bool>{false}));
  EXPECT_FALSE(r1->Checked());
  // Accelerator.
  r1->SetEnabled(true);
  // Alt+Z reaches r2 through the ampersand in its caption.
  testhooks::SendKey(form, 'Z', ssAlt);
  EXPECT_TRUE(r2->Checked());
}

TEST_F(CheckBoxTest, RadioButtonAutoSize) {
  auto* r = Add<TMyRadioButton>(10, 10);
  r->SetCaption(W("Ja"));
  testhooks::RenderToBitmap(r);
  r->Canvas()->SetFont(*r->Font());
  // A caption narrower than 20 pixels still counts as 20, so the width is at least 41. The image
  // adds 18 more, and sizes are compared only after a render.
  EXPECT_EQ(r->Width(), std::max(r->Canvas()->TextWidth("Ja"), 20) + 21);
  EXPECT_EQ(r->Height(), r->Canvas()->TextHeight(A("Äg")) + 4);
  r->SetBild(bi_ok);
  testhooks::RenderToBitmap(r);
  EXPECT_EQ(r->Width(), std::max(r->Canvas()->TextWidth("Ja"), 20) + 21 + 18);
}

// Both looks, every state, to PNG.
TEST_F(CheckBoxTest, Screenshots) {
  RegisterBuiltinResources();
  LoadToolImages();
  const std::string dir = testsupport::ScreenshotDir();
  // The same layout is drawn once per style, and Stil.Modern is global.
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    auto* host = controltest::ShotHost(260, 190);
    struct Item { const char* text; int state; bool enabled; tbild image; bool grey; };
    const Item items[] = {{"Nicht gewählt", 0, true, bi_none, false}, {"&Gewählt", 1, true, bi_none, false},
                          {"Grau (unbestimmt)", 2, true, bi_none, true}, {"Gesperrt", 1, false, bi_none, false},
                          {"Mit Bild", 1, true, bi_ok, false}};
    int y = 6;
    TMyCheckbox* focus = nullptr;
    for (const Item& it : items) {
      auto* cb = new TMyCheckbox(host);
      cb->SetParent(host);
      // The 10 by 10 size gives way to autosizing once the caption is set.
      cb->SetBounds(6, y, 10, 10);
      cb->AllowGrayed = it.grey;
      cb->SetCaption(W(it.text));
      cb->SetImage(it.image);
      // State comes after AllowGrayed so the grey item keeps 2; set before it, 2 would become 1 as
      // StateRules shows.
      cb->SetState(it.state);
      cb->SetEnabled(it.enabled);
      // The first checkbox is the one focused for the first shot.
      if (!focus) focus = cb;
      y += 22;
    }
    auto* right = new TMyCheckbox(host);
    right->SetParent(host);
    right->SetBounds(6, y, 10, 10);
    // taLeftJustify puts the box to the right of the caption.
    right->SetAlignment(taLeftJustify);
    right->SetCaption(W("Kästchen rechts"));
    right->SetChecked(true);
    y = 6;
    TMyRadioButton* rfocus = nullptr;
    for (const char* t : {"Eins", "&Zwei", "Drei gesperrt", "Mit Bild"}) {
      auto* r = new TMyRadioButton(host);
      r->SetParent(host);
      r->SetBounds(140, y, 10, 10);
      r->SetCaption(W(t));
      if (std::string(t) == "&Zwei") r->SetChecked(true);
      if (std::string(t) == "Drei gesperrt") r->SetEnabled(false);
      if (std::string(t) == "Mit Bild") r->SetBild(bi_edit);
      if (!rfocus) rfocus = r;
      y += 22;
    }
    host->Show();
    focus->SetFocus();
    auto bmp = testhooks::RenderToBitmap(host);
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/checkbox_modern.png" : "/checkbox_classic.png")));
    // A second shot moves focus to the first radio button.
    rfocus->SetFocus();
    bmp = testhooks::RenderToBitmap(host);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/radio_focus_modern.png" : "/radio_focus_classic.png")));
    delete host;
  }
  // Frees the images loaded at the start of this test.
  FreeToolImages();
}

}  // namespace
