/*
 * Tests for tKnopfleiste, a bar of eight buttons whose visibility, enabled state, layout and click
 * handlers depend on the assigned on* events, the bar's switches, its edit mode and its rights.
 * Each test gets a fresh 600x300 form from SetUp and builds a bar on it. Buttons are reached by
 * index through Button(i), with the indices given by the enum. The Note helper turns a name into a
 * handler that appends it to the fixture's log. A test assigns handlers, calls layout-changing
 * setters or Resize, and then compares the list of visible button names or their geometry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_knopfleiste_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Button indices in the bar's own order, from 0 to 7, matching the name table in
// ConstructionAndNames.
enum { kSuchen, kNeu, kUser, kEdit, kSave, kCancel, kDel, kDruck };

// A bar whose owner switches it into edit mode.
class EditingBar : public tKnopfleiste {
 public:
  using tKnopfleiste::tKnopfleiste;
  using tKnopfleiste::SetEditMode;
  using tKnopfleiste::SetRights;
};

class KnopfleisteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  // The form is shown before a bar is built, so bars lay out on a visible form with a known client
  // size.
  void SetUp() override {
    form = new TForm(nullptr, 0);
    form->SetClientSize(600, 300);
    form->Show();
  }
  // Bars are created with the form as owner and are never deleted on their own; deleting the form
  // is the only cleanup.
  void TearDown() override { delete form; }
  // Names of the visible buttons, left to right.
  static std::vector<AnsiString> Visible(tKnopfleiste* bar) {
    // Walks all eight indices in order, so the list follows button index order.
    std::vector<AnsiString> out;
    for (int i = 0; i < 8; ++i)
      if (bar->Button(i)->Visible()) out.push_back(bar->Button(i)->Name());
    return out;
  }
  TForm* form = nullptr;
  std::vector<AnsiString> log;
  TNotifyEvent Note(const char* what) {
    // The lambda captures this and the literal pointer; it assumes the form, and with it the bar,
    // never outlives the fixture.
    return [this, what](TObject*) { log.push_back(what); };
  }
};

TEST_F(KnopfleisteTest, ConstructionAndNames) {
  auto* bar = new tKnopfleiste(form);
  EXPECT_EQ(bar->Parent(), form);
  EXPECT_EQ(bar->Align(), alBottom);
  // A new bar is docked at the bottom with height 26 before anything is assigned.
  EXPECT_EQ(bar->Height(), 26);
  const char* names[8] = {"suchen", "neu", "userbtn", "bearbeiten", "speichern", "abbrechen", "loeschen", "drucken"};
  // Captions carry '&' accelerator marks on some buttons, while component names stay plain ASCII.
  const char* captions[8] = {"suchen", "&neu", "userbtn", "b&earbeiten", "speichern", "abbrechen", "löschen", "&drucken"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bar->Button(i)->Name(), names[i]);
    EXPECT_EQ(bar->FindComponent(names[i]), bar->Button(i));
    EXPECT_EQ(bar->Button(i)->Caption(), W(captions[i]));
  }
  // Nothing assigned: no button shows.
  EXPECT_TRUE(Visible(bar).empty());
  EXPECT_FALSE(bar->Label()->Visible());
  EXPECT_FALSE(bar->EditMode());
}

TEST_F(KnopfleisteTest, NewAndPrintSideBySideWithLabel) {
  auto* bar = new tKnopfleiste(form);
  bar->SetAlign(alNone);
  bar->onNeu = Note("neu");
  bar->onDruck = Note("druck");
  bar->SetCaption(W("3 Einträge"));
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"neu", "drucken"}));
  Tmybtn* neu = bar->Button(kNeu);
  Tmybtn* druck = bar->Button(kDruck);
  EXPECT_EQ(neu->Caption(), W("&neu"));
  // The first visible button starts at 2, and each next visible one overlaps the previous by one
  // pixel, so druck.Left = neu.Left + neu.Width - 1.
  EXPECT_EQ(neu->Left(), 2);
  EXPECT_EQ(druck->Left(), neu->Left() + neu->Width() - 1);
  // A hidden button has width 0, so it takes no room in the row.
  EXPECT_EQ(bar->Button(kEdit)->Width(), 0);
  EXPECT_LT(neu->TabOrder(), druck->TabOrder());
  TLabel* l = bar->Label();
  EXPECT_TRUE(l->Visible());
  EXPECT_EQ(l->Caption(), A("3 Einträge"));
  const int end = druck->Left() + druck->Width() - 1;
  // The label starts 5 pixels after the last button's right edge (Left + Width - 1).
  EXPECT_EQ(l->Left(), end + 5);
  // Without alignment the bar fits its content.
  EXPECT_EQ(bar->Width(), end + l->Width() + 7);
  EXPECT_EQ(bar->Height(), 26);

  // Clicks through synthetic input.
  testhooks::Click(neu, 5, 5);
  testhooks::Click(druck, 5, 5);
  EXPECT_EQ(log, (std::vector<AnsiString>{"neu", "druck"}));
  // IsChanged is true after the two clicks that ran handlers.
  EXPECT_TRUE(bar->IsChanged());

  bar->SetneuCaption(W("&Neuer Eintrag"));
  EXPECT_EQ(neu->Caption(), W("&Neuer Eintrag"));
  // Changing a caption re-lays out the row, so print stays butted against the resized new button.
  EXPECT_EQ(druck->Left(), neu->Left() + neu->Width() - 1);

  bar->SethasLabel(false);
  EXPECT_FALSE(l->Visible());
  // Without the label the bar shrinks to the last button's edge plus 7.
  EXPECT_EQ(bar->Width(), druck->Left() + druck->Width() - 1 + 7);

  form->SetColor(Stil.BackColor);
  bar->SethasLabel(true);
  std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
  // The whole form is rendered first, so the bar's PNG is taken after a full paint of its parent.
  testhooks::RenderToBitmap(form);
  EXPECT_TRUE(testhooks::RenderToPNG(bar, testsupport::BuildDir() + "/screenshots/knopfleiste.png"));
}

TEST_F(KnopfleisteTest, AllowSwitchesDisableButKeepVisible) {
  auto* bar = new tKnopfleiste(form);
  bar->onNeu = Note("neu");
  bar->onSuchen = Note("suchen");
  // Resize is called after assigning handlers, before visibility and enabled state are checked.
  bar->Resize();
  EXPECT_TRUE(bar->Button(kNeu)->Enabled());
  // Search is off by default.
  EXPECT_TRUE(bar->Button(kSuchen)->Visible());
  // With onSuchen assigned the search button shows, but it stays disabled until Setsuchen(true).
  EXPECT_FALSE(bar->Button(kSuchen)->Enabled());
  bar->Setneu(false);
  EXPECT_TRUE(bar->Button(kNeu)->Visible());
  EXPECT_FALSE(bar->Button(kNeu)->Enabled());
  testhooks::Click(bar->Button(kNeu), 5, 5);
  // The click on the disabled new button reaches no handler, so the log stays empty.
  EXPECT_TRUE(log.empty());
  bar->Setneu(true);
  bar->Setsuchen(true);
  EXPECT_TRUE(bar->Button(kSuchen)->Enabled());
  // A disabled bar disables every button.
  bar->SetEnabled(false);
  EXPECT_FALSE(bar->Button(kNeu)->Enabled());
  EXPECT_FALSE(bar->Button(kSuchen)->Enabled());
  bar->SetEnabled(true);
  EXPECT_TRUE(bar->Button(kNeu)->Enabled());
}

TEST_F(KnopfleisteTest, VisibilityByModeAndRights) {
  auto* bar = new EditingBar(form);
  bar->onNeu = Note("neu");
  bar->onEdit = Note("edit");
  bar->onSave = Note("save");
  bar->onCancel = Note("cancel");
  bar->onDel = Note("del");
  bar->onDruck = Note("druck");
  bar->onUser = Note("user");
  bar->SetuserCaption(W("&Extra"));
  // The user button's caption and image are set before layout; the checks below read them back
  // unchanged.
  bar->SetUserImage(bi_info);
  // Browse state: new, user, edit, print; delete only with hasDel.
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"neu", "userbtn", "bearbeiten", "drucken"}));
  EXPECT_EQ(bar->Button(kUser)->Caption(), W("&Extra"));
  EXPECT_EQ(bar->Button(kUser)->Image(), bi_info);
  bar->hasDel = true;
  // hasDel is a plain field, so Resize is called to apply it before delete appears in browse
  // state.
  bar->Resize();
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"neu", "userbtn", "bearbeiten", "loeschen", "drucken"}));
  // Edit state: the edit buttons; the user switch is off by default.
  bar->SetEditMode(true);
  // Edit mode hides new and edit and shows save and cancel; delete, print and the user button
  // remain.
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"userbtn", "speichern", "abbrechen", "loeschen", "drucken"}));
  EXPECT_FALSE(bar->Button(kUser)->Enabled());
  testhooks::Click(bar->Button(kSave), 5, 5);
  testhooks::Click(bar->Button(kCancel), 5, 5);
  testhooks::Click(bar->Button(kDel), 5, 5);
  EXPECT_EQ(log, (std::vector<AnsiString>{"save", "cancel", "del"}));
  EXPECT_TRUE(bar->IsChanged());
  // Without rights for new, save, delete and print only cancel is left.
  bar->SetRights(0);
  // Rights 0 leave only cancel in edit mode: new, save, delete, print and the user button all go.
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"abbrechen"}));
  // Edit shows again outside edit mode, with hasEdit.
  bar->SetEditMode(false);
  // With rights still 0, leaving edit mode shows only edit; hasEdit = false then removes that as
  // well.
  EXPECT_EQ(Visible(bar), (std::vector<AnsiString>{"bearbeiten"}));
  bar->hasEdit = false;
  bar->Resize();
  EXPECT_TRUE(Visible(bar).empty());
}

TEST_F(KnopfleisteTest, ButtonTopByBarHeight) {
  auto* bar = new tKnopfleiste(form);
  bar->onNeu = Note("neu");
  // A top of -1 marks the cases where the button is expected to be centred vertically. At heights
  // 60 and 50 it sits at 2; at 40 and 26 it is at (height - button height) / 2.
  const struct { int height, top; } cases[] = {{60, 2}, {50, 2}, {40, -1}, {26, -1}};
  for (const auto& c : cases) {
    bar->SetHeight(c.height);
    bar->Resize();
    Tmybtn* b = bar->Button(kNeu);
    const int expected = c.top >= 0 ? c.top : (c.height - b->Height()) / 2;
    EXPECT_EQ(b->Top(), expected) << c.height;
  }
}

}  // namespace
