/*
 * Tests for the group box and the radio group built on it. The group box part covers the content
 * rectangle, the optional check box that enables or disables every child, and Enablesub passing
 * the enabled state on. The radio group part covers column layout, selection by index, text or
 * tag, image fields in lines, arrow keys, enabling and a round trip through the ini helper.
 * Screenshots are rendered in both style modes. The fixture's Add gives each control the form as
 * owner whatever its parent, and Group builds a 200 x 100 radio group from lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tools_checkbox.h"
#include "controls/tools_groupbox.h"
#include "controls/tools_radiobutton.h"
#include "controls/tools_radiogroup.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/controls/ControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class GroupBoxTest : public controltest::FormTest {
 protected:
  template <class T> T* Add(TWinControl* parent, int l, int t, int w, int h) {
    auto* c = new T(form);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
  }
  // CheckRebuild creates the buttons from Items; the tests read Buttons right after it.
  TmyRadiogroup* Group(std::initializer_list<const char*> lines, int columns = 1) {
    auto* g = Add<TmyRadiogroup>(form, 10, 10, 200, 100);
    g->SetColumns(columns);
    for (const char* l : lines) g->Items()->Add(W(l));
    g->CheckRebuild();
    return g;
  }
};

// A fresh box is 130 x 100 with a 3-pixel inset, giving {3, 3, 127, 97}. An image lifts the top to
// 17. A caption lifts it to the larger of 17 and the caption's text height plus 2.
TEST_F(GroupBoxTest, DefaultsAndContentRect) {
  auto* g = new TMyGroupBox(form);
  g->SetParent(form);
  EXPECT_EQ(g->Width(), 130);
  EXPECT_EQ(g->Height(), 100);
  EXPECT_EQ(g->BorderStyle(), bsSingle);
  EXPECT_FALSE(g->TabStop);
  EXPECT_TRUE(g->ControlStyle & csAcceptsControls);
  TRect r;
  g->GetContentRect(r);
  EXPECT_EQ(r, (TRect{3, 3, 127, 97}));
  g->SetImage(bi_ok);
  g->GetContentRect(r);
  EXPECT_EQ(r.Top, 17);
  g->SetCaption(W("Größe"));
  g->Canvas()->SetFont(*g->Font());
  const int h = g->Canvas()->TextHeight(A("Größe"));
  g->GetContentRect(r);
  EXPECT_EQ(r.Top, std::max(17, h + 2));
  // Aligned children fill the same rectangle.
  auto* child = Add<TPanel>(g, 0, 0, 10, 10);
  child->SetAlign(alClient);
  // A child aligned alClient fills exactly the content rectangle.
  EXPECT_EQ(child->BoundsRect(), r);
}

// The events vector records Checked as seen inside each OnCheckboxClick. At the end it shows one
// entry per real change: set, click, space.
TEST_F(GroupBoxTest, CheckboxEnablesTheChildren) {
  auto* g = Add<TMyGroupBox>(form, 10, 10, 200, 120);
  auto* inner = Add<TPanel>(g, 10, 20, 100, 60);
  auto* deep = Add<TMyCheckbox>(inner, 4, 4, 40, 14);
  auto* label = Add<TLabel>(g, 10, 90, 40, 14);
  std::vector<bool> events;
  g->OnCheckboxClick = [&](TObject*) { events.push_back(g->Checked()); };

  g->SetChecked(true);  // without the check box it stays off
  EXPECT_FALSE(g->Checked());

  // The check box becomes a child of the group box at left 4 and takes the tab stop. While
  // unchecked it disables every other child, nested ones included, but stays enabled itself.
  g->SetCheckbox(true);
  TMyCheckbox* box = g->CheckboxControl();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Parent(), g);
  EXPECT_EQ(box->Left(), 4);
  EXPECT_TRUE(box->TabStop);
  // Checked off: children disabled at any depth, the check box enabled.
  EXPECT_FALSE(inner->Enabled());
  EXPECT_FALSE(deep->Enabled());
  EXPECT_FALSE(label->Enabled());
  EXPECT_TRUE(box->Enabled());

  g->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(deep->Enabled());
  EXPECT_TRUE(label->Enabled());
  g->SetChecked(true);  // unchanged: no event
  EXPECT_EQ(events, (std::vector<bool>{true}));

  // A click on the box itself.
  form->Show();
  testhooks::Click(box, 3, 3);
  EXPECT_FALSE(g->Checked());
  EXPECT_FALSE(deep->Enabled());
  // Space on the box does the same.
  box->SetFocus();
  testhooks::SendKey(box, VK_SPACE);
  EXPECT_TRUE(g->Checked());
  EXPECT_TRUE(deep->Enabled());
  EXPECT_EQ(events, (std::vector<bool>{true, false, true}));

  // Disabling the box disables its check box; enabling gives the children back only while checked.
  g->SetEnabled(false);
  EXPECT_FALSE(box->Enabled());
  EXPECT_FALSE(label->Enabled());
  g->SetChecked(false);
  g->SetEnabled(true);
  EXPECT_TRUE(box->Enabled());
  EXPECT_FALSE(label->Enabled());

  // First paint: the check box moves to 10 and is 18 wide.
  testhooks::RenderToBitmap(g);
  EXPECT_EQ(box->Left(), 10);
  EXPECT_EQ(box->Width(), 18);

  // Removing the check box leaves only the two direct children, the panel and the label.
  g->SetCheckbox(false);
  EXPECT_EQ(g->CheckboxControl(), nullptr);
  EXPECT_EQ(g->ControlCount(), 2);
}

// Without Enablesub, disabling the box leaves its children enabled; with it, the children follow
// each change.
TEST_F(GroupBoxTest, EnablesubPassesTheStateOn) {
  auto* g = Add<TMyGroupBox>(form, 10, 10, 200, 120);
  auto* child = Add<TMyCheckbox>(g, 10, 20, 40, 14);
  g->SetEnabled(false);
  EXPECT_TRUE(child->Enabled());
  g->SetEnabled(true);
  g->Enablesub = true;
  g->SetEnabled(false);
  EXPECT_FALSE(child->Enabled());
  g->SetEnabled(true);
  EXPECT_TRUE(child->Enabled());
}

// Five lines in two columns need three rows, and buttons fill the first column top to bottom. colW
// = (200 - 11) / 2 = 94, so the lefts are 8, 8, 8, 102, 102. Each row is a third of the content
// height minus 2, and a button is one pixel less.
TEST_F(GroupBoxTest, RadioGroupColumnsFillTopToBottom) {
  auto* g = Group({"a", "b", "c", "d", "e"}, 2);
  ASSERT_EQ(g->ButtonCount(), 5);
  std::vector<int> lefts, tops;
  for (int i = 0; i < 5; ++i) {
    lefts.push_back(g->Buttons(i)->Left());
    tops.push_back(g->Buttons(i)->Top());
  }
  const int colW = (200 - 11) / 2;
  EXPECT_EQ(lefts, (std::vector<int>{8, 8, 8, 8 + colW, 8 + colW}));
  EXPECT_EQ(tops[3], tops[0]);
  EXPECT_EQ(tops[4], tops[1]);
  EXPECT_LT(tops[0], tops[1]);
  EXPECT_LT(tops[1], tops[2]);
  TRect area;
  g->GetContentRect(area);
  const int rowH = (area.Bottom - area.Top - 2) / 3;
  EXPECT_EQ(tops[1] - tops[0], rowH);
  EXPECT_EQ(g->Buttons(0)->Height(), rowH - 1);
  EXPECT_EQ(g->Buttons(0)->Width(), colW);
  EXPECT_FALSE(g->Buttons(0)->TabStop);
  EXPECT_FALSE(g->Buttons(0)->Autosize());
  EXPECT_TRUE(g->Buttons(0)->CenterVertikal());

  // ItemSize: each column as wide as its widest text, the next 6 pixels after it.
  g->SetItemSize(true);
  g->Canvas()->SetFont(*g->Font());
  int widest = 0;
  for (const char* t : {"a", "b", "c"}) widest = std::max(widest, g->Canvas()->TextWidth(t) + 20);
  EXPECT_EQ(g->Buttons(0)->Width(), g->Canvas()->TextWidth("a") + 20);
  EXPECT_EQ(g->Buttons(3)->Left(), 8 + widest + 6);
}

TEST_F(GroupBoxTest, RadioGroupSelection) {
  auto* g = Group({"Rot", "Grün", "Blau"});
  // A built group without selection takes line 0.
  EXPECT_EQ(g->Itemindex(), 0);
  EXPECT_TRUE(g->Buttons(0)->Checked());
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  // Each effective change of index fires OnClick once and moves the check mark.
  g->SetItemindex(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  EXPECT_FALSE(g->Buttons(0)->Checked());
  EXPECT_EQ(g->st(), W("Blau"));
  // Out of range: only the error flag.
  g->FehlerMinIndex = 1;
  // Index 5 is beyond the three lines: the selection stays at 2 and Fehler stays false. Index 0 is
  // below FehlerMinIndex and sets Fehler. Index -1 unchecks every button and st reads "-". Across
  // these three calls OnClick fires only once more.
  g->SetItemindex(5);
  EXPECT_EQ(g->Itemindex(), 2);
  EXPECT_FALSE(g->Fehler());
  g->SetItemindex(0);
  EXPECT_TRUE(g->Fehler());
  g->SetItemindex(-1);
  EXPECT_EQ(g->st(), W("-"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->Buttons(i)->Checked());
  EXPECT_EQ(clicks, 2);

  // st: exact, then case-blind, then the start of a line.
  struct Case { const char* value; int index; };
  // Lookups fall through from exact match to case-blind match to a case-blind line start. "r"
  // finds "Rot", "gr" finds "Grün", and "Gelb" matches nothing, so the previous selection 1 stays.
  for (Case k : {Case{"Grün", 1}, Case{"BLAU", 2}, Case{"r", 0}, Case{"gr", 1}, Case{"Gelb", 1}}) {
    g->Setst(W(k.value));
    EXPECT_EQ(g->Itemindex(), k.index) << k.value;
  }

  // A click on a button selects it, once per click for the group.
  form->Show();
  clicks = 0;
  testhooks::Click(g->Buttons(2), 3, 3);
  EXPECT_EQ(g->Itemindex(), 2);
  EXPECT_EQ(clicks, 1);

  // Fewer lines: surplus buttons go, a selection beyond them is dropped.
  g->Items()->Delete(2);
  g->CheckRebuild();
  EXPECT_EQ(g->ButtonCount(), 2);
  EXPECT_EQ(g->Itemindex(), 0);
}

// With ItemHasTag, a line "7|Rot" shows "Rot" and carries tag 7. SetItemTag selects the line with
// that tag and keeps the selection when no line has it. A line without a tag, or a group with
// ItemHasTag off, reports -1.
TEST_F(GroupBoxTest, RadioGroupTagsAndImages) {
  auto* g = Add<TmyRadiogroup>(form, 10, 10, 200, 100);
  g->ItemHasTag = true;
  g->Items()->Add(u"7|Rot");
  g->Items()->Add(u"9|Blau");
  g->Items()->Add(u"ohne");
  g->SetItemindex(1);
  EXPECT_EQ(g->ItemTag(), 9);
  EXPECT_EQ(g->st(), W("Blau"));
  EXPECT_EQ(g->Buttons(1)->Caption(), W("Blau"));
  g->SetItemTag(7);
  EXPECT_EQ(g->Itemindex(), 0);
  g->SetItemindex(2);
  EXPECT_EQ(g->ItemTag(), -1);
  g->SetItemTag(4);  // no such tag
  EXPECT_EQ(g->Itemindex(), 2);
  g->ItemHasTag = false;
  g->SetItemindex(0);
  EXPECT_EQ(g->ItemTag(), -1);

  // With ItemBild as well, the field after the tag is an image name, which sets Bild. A number
  // there sets Imageindex instead, with Bild at bi_none. A line with no image field gets bi_dummy.
  auto* b = Add<TmyRadiogroup>(form, 10, 120, 200, 100);
  b->ItemHasTag = true;
  b->ItemBild = true;
  b->Items()->Add(u"1|bi_ok|Gut");
  b->Items()->Add(u"2|5|Fünf");
  b->Items()->Add(u"3|Ohne Bild");
  b->CheckRebuild();
  EXPECT_EQ(b->Buttons(0)->Bild(), bi_ok);
  EXPECT_EQ(b->Buttons(0)->Caption(), W("Gut"));
  EXPECT_EQ(b->Buttons(1)->Bild(), bi_none);
  EXPECT_EQ(b->Buttons(1)->Imageindex(), 5);
  EXPECT_EQ(b->Buttons(2)->Bild(), bi_dummy);
  EXPECT_EQ(b->Buttons(2)->Caption(), W("Ohne Bild"));
  b->SetItemindex(1);
  EXPECT_EQ(b->st(), W("Fünf"));
}

// Keys go to the form and reach the focused button. Up and Down move by one and stop at the ends,
// Home and End jump to the first and last line, and other keys change nothing. Focus follows the
// selection each time.
TEST_F(GroupBoxTest, RadioGroupKeys) {
  auto* g = Group({"a", "b", "c", "d"});
  form->Show();
  g->Buttons(0)->SetFocus();
  struct Step { uint16_t key; int index; };
  for (Step s : {Step{VK_DOWN, 1}, Step{VK_DOWN, 2}, Step{VK_UP, 1}, Step{VK_END, 3}, Step{VK_DOWN, 3},
                 Step{VK_HOME, 0}, Step{VK_UP, 0}, Step{'X', 0}}) {
    testhooks::SendKey(form, s.key);
    EXPECT_EQ(g->Itemindex(), s.index) << s.key;
    EXPECT_TRUE(g->Buttons(s.index)->IsFocused()) << s.key;
  }
}

// Disabling the group disables each button, and enabling it brings them back.
TEST_F(GroupBoxTest, RadioGroupEnabledAndIni) {
  auto* g = Group({"a", "b", "c"});
  g->SetEnabled(false);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->Buttons(i)->Enabled());
  g->SetEnabled(true);
  EXPECT_TRUE(g->Buttons(2)->Enabled());

  // NameFeld is the key the group uses in the ini section. The index is written as text ("2") and
  // read back, and a missing key reads as 0.
  g->NameFeld = "Wahl";
  g->SetItemindex(2);
  TIniFile2 ini("");
  ini.WriteControls(form, "S", false);
  EXPECT_EQ(ini.ReadString("S", "Wahl", ""), "2");
  ini.WriteString("S", "Wahl", "1");
  ini.ReadControls(form, "S", false);
  EXPECT_EQ(g->Itemindex(), 1);
  ini.EraseSection("S");
  ini.ReadControls(form, "S", false);  // missing key: 0
  EXPECT_EQ(g->Itemindex(), 0);
}

TEST_F(GroupBoxTest, Screenshots) {
  // The built-in resources and tool images are loaded for the image captions and freed after both
  // passes.
  RegisterBuiltinResources();
  LoadToolImages();
  const std::string dir = testsupport::ScreenshotDir();
  // One sheet is rendered for each value of Stil.Modern. The host, and with it every control
  // placed on it, is deleted at the end of each pass.
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    auto* host = controltest::ShotHost(460, 260);
    auto* a = Add<TMyGroupBox>(host, 8, 8, 140, 90);
    a->SetCaption(W("Einstellungen"));
    Add<TMyCheckbox>(a, 10, 30, 10, 10)->SetCaption(W("Größe merken"));
    auto* b = Add<TMyGroupBox>(host, 156, 8, 140, 90);
    b->SetCaption(W("Mit Bild"));
    b->SetImage(bi_edit);
    b->SetFehler(true);
    auto* c = Add<TMyGroupBox>(host, 304, 8, 140, 90);
    c->SetCaption(W("Abschnitt"));
    c->SetCheckbox(true);
    Add<TMyCheckbox>(c, 10, 30, 10, 10)->SetCaption(W("Gesperrt"));
    auto* d = Add<TMyGroupBox>(host, 8, 106, 140, 40);
    d->SetCaption(W("Nur oben"));
    d->SetBorderstyleTop(true);
    d->SetCaptionFontInc(3);
    auto* g = Add<TmyRadiogroup>(host, 156, 106, 288, 120);
    g->SetCaption(W("Laufwerk"));
    g->SetColumns(2);
    for (const char* t : {"CD-ROM", "Diskette", "Festplatte", "Netzwerk", "RAM-Disk"}) g->Items()->Add(W(t));
    g->SetItemindex(2);
    auto* e = Add<TMyGroupBox>(host, 8, 154, 140, 72);
    Add<TMyCheckbox>(e, 10, 20, 10, 10)->SetCaption(W("Ohne Überschrift"));
    host->Show();
    g->Buttons(2)->SetFocus();
    auto bmp = testhooks::RenderToBitmap(host);
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/groupbox_modern.png" : "/groupbox_classic.png")));
    delete host;
  }
  FreeToolImages();
}

}  // namespace
