/*
 * Tests the single-line edit TEdit2 through a fixture that builds a fresh, shown form for each
 * test, seeds the clipboard with "clip" and resets the style. Tests add edits with Add and set
 * text, caret and selection with Prepare. Input arrives through testhooks as key, character, mouse
 * and host key events. Menu answers are queued beforehand with PushModalAnswer and taken when a
 * popup opens. Paint renders into a discarded bitmap, so state the tests read after drawing
 * (scroll offset, caption columns, auto-size height) is in place before the checks. Several tests
 * also write PNG screenshots into the support screenshot directory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_menu_.h"
#include "controls/tools_label.h"
#include "controls/tools_memo.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/SysInfo.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_lists.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets its own form. The fixture keeps no list of edits: every one is created with this
// form as its owner and parented to it or to a given control.
class EditTest : public ::testing::Test {
 protected:
  // Style images are loaded once for the whole suite and freed after its last test, not per test.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  // The blink rate of 500 is the interval CaretTimerOnTheFakeClock expects. The clipboard seed
  // "clip" is the value KeyTable uses to tell an untouched clipboard from a copy.
  void SetUp() override {
    SetDefaultStil();
    Stil.Modern = true;
    ProgrammInfo.CursorBlinkRate = 500;
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 420, 300);
    form->Show();
    Clipboard()->SetAsWideText(u"clip");
  }
  // Clearing the modal hooks drops any queued menu answer a test did not use, so it cannot answer
  // a popup in the next test. Turning the fake clock off returns later tests to real time.
  void TearDown() override {
    delete form;
    testhooks::ClearModalHooks();
    testhooks::UseFakeClock(false);
  }
  // The height is always set to 20. An auto-sizing field may change it when painted, as
  // FirstPaintOfAnAutoSizedFieldShowsItsText shows.
  TEdit2* Add(int l, int t, int w = 120, TWinControl* parent = nullptr) {
    auto* e = new TEdit2(form);
    e->SetParent(parent ? parent : form);
    e->SetBounds(l, t, w, 20);
    return e;
  }
  // Text with caret at c and, when a >= 0, the selection from a to c.
  static void Prepare(TEdit2* e, const WideString& text, int a, int c) {
    e->SetText(text);
    if (a >= 0) {
      // The caret is first placed at the anchor, then moved by the signed length c - a. For
      // example, Prepare(e, "abcdef", 1, 4) gives anchor 1, caret 4 and the selection "bcd".
      e->SetCursorPos(a);
      e->SelectFromCursor(c - a);
    } else {
      e->SetCursorPos(c);
    }
  }
  // Only the side effects of drawing matter here. The bitmap is thrown away.
  static void Paint(TControl* c) { (void)testhooks::RenderToBitmap(c); }
  TForm* form = nullptr;
};

// An anchor of -1 means no selection, both in the prepared state and in the expected one.
struct KeyCase {
  const char* name;
  const char16_t* text;
  int anchor, caret;
  uint16_t vk;
  TShiftState shift;
  const char16_t* wantText;
  int wantAnchor, wantCaret;
  const char16_t* wantClip;  // "clip": untouched
};

// One focused edit runs every row in order. Each row resets the clipboard and the text first, so
// no row depends on the one before. Worked row: "Ctrl+V pastes" puts the caret at 1 in "abc" and
// inserts the 4-character "clip", giving "aclipbc" with the caret at 1 + 4 = 5. For "Ctrl+Right
// from 2" the caret jumps past the space to 4, the start of "def".
TEST_F(EditTest, KeyTable) {
  const KeyCase cases[] = {
      {"End", u"abc def", -1, 2, VK_END, 0, u"abc def", -1, 7, u"clip"},
      {"Home", u"abc def", -1, 5, VK_HOME, 0, u"abc def", -1, 0, u"clip"},
      {"Shift+End selects", u"abc def", -1, 2, VK_END, ssShift, u"abc def", 2, 7, u"clip"},
      {"Shift+Home selects", u"abc def", -1, 5, VK_HOME, ssShift, u"abc def", 5, 0, u"clip"},
      {"Left drops selection", u"abc def", 1, 3, VK_LEFT, 0, u"abc def", -1, 2, u"clip"},
      {"Shift+Left extends", u"abc def", 1, 3, VK_LEFT, ssShift, u"abc def", 1, 2, u"clip"},
      {"Right at end", u"abc", -1, 3, VK_RIGHT, 0, u"abc", -1, 3, u"clip"},
      {"Left at start", u"abc", -1, 0, VK_LEFT, 0, u"abc", -1, 0, u"clip"},
      {"Shift+Right", u"abc", -1, 0, VK_RIGHT, ssShift, u"abc", 0, 1, u"clip"},
      {"Ctrl+Right from 0", u"abc def", -1, 0, VK_RIGHT, ssCtrl, u"abc def", -1, 4, u"clip"},
      {"Ctrl+Right from 2", u"abc def", -1, 2, VK_RIGHT, ssCtrl, u"abc def", -1, 4, u"clip"},
      {"Ctrl+Right from 4", u"abc def", -1, 4, VK_RIGHT, ssCtrl, u"abc def", -1, 7, u"clip"},
      {"Ctrl+Left from 5", u"abc def", -1, 5, VK_LEFT, ssCtrl, u"abc def", -1, 4, u"clip"},
      {"Ctrl+Left from 4", u"abc def", -1, 4, VK_LEFT, ssCtrl, u"abc def", -1, 0, u"clip"},
      {"Backspace", u"abc", -1, 2, VK_BACK, 0, u"ac", -1, 1, u"clip"},
      {"Backspace at 0", u"abc", -1, 0, VK_BACK, 0, u"abc", -1, 0, u"clip"},
      {"Backspace selection", u"abcdef", 1, 4, VK_BACK, 0, u"aef", -1, 1, u"clip"},
      {"Delete", u"abc", -1, 1, VK_DELETE, 0, u"ac", -1, 1, u"clip"},
      {"Delete at end", u"abc", -1, 3, VK_DELETE, 0, u"abc", -1, 3, u"clip"},
      {"Delete selection", u"abcdef", 1, 4, VK_DELETE, 0, u"aef", -1, 1, u"clip"},
      {"Ctrl+A", u"abc", -1, 1, 'A', ssCtrl, u"abc", 0, 3, u"clip"},
      {"Ctrl+D copies", u"abcdef", 1, 3, 'D', ssCtrl, u"abcdef", -1, 3, u"bc"},
      {"Ctrl+Insert copies", u"abcdef", 1, 3, VK_INSERT, ssCtrl, u"abcdef", 1, 3, u"bc"},
      {"Ctrl+C drops selection only", u"abcdef", 1, 3, 'C', ssCtrl, u"abcdef", -1, 3, u"clip"},
      {"Ctrl+X cuts", u"abcdef", 1, 3, 'X', ssCtrl, u"adef", -1, 1, u"bc"},
      {"Shift+Delete cuts", u"abcdef", 1, 3, VK_DELETE, ssShift, u"adef", -1, 1, u"bc"},
      {"Ctrl+V pastes", u"abc", -1, 1, 'V', ssCtrl, u"aclipbc", -1, 5, u"clip"},
      {"Shift+Insert pastes over selection", u"abcdef", 1, 3, VK_INSERT, ssShift, u"aclipdef", -1, 5, u"clip"},
  };
  auto* e = Add(10, 10);
  e->SetFocus();
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Cut and copy rows overwrite the clipboard, and paste rows read it, so it is reseeded before
    // every row.
    Clipboard()->SetAsWideText(u"clip");
    Prepare(e, k.text, k.anchor, k.caret);
    testhooks::SendKey(e, k.vk, k.shift);
    // StoredText is checked rather than Text, because Text trims, as TypingAndPasteRules shows.
    EXPECT_EQ(e->StoredText(), WideString(k.wantText));
    EXPECT_EQ(e->CursorPos(), k.wantCaret);
    EXPECT_EQ(e->SelAnchor(), k.wantAnchor);
    EXPECT_EQ(Clipboard()->AsWideText(), WideString(k.wantClip));
  }
}

TEST_F(EditTest, TypingAndPasteRules) {
  auto* e = Add(10, 10);
  e->SetFocus();
  int changes = 0;
  // OnChange is counted per edit step. Four typed characters give four changes.
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetText(u"");
  for (char ch : std::string("ab c")) testhooks::SendChar(e, ch);
  EXPECT_EQ(e->StoredText(), u"ab c");
  EXPECT_EQ(e->CursorPos(), 4);
  EXPECT_EQ(changes, 4);
  // A typed character replaces the selection.
  Prepare(e, u"abcdef", 1, 5);
  // The selection "bcde" (1 to 5) is replaced by "X", giving "aXf" with the caret after the X at
  // 2.
  testhooks::SendChar(e, 'X');
  EXPECT_EQ(e->StoredText(), u"aXf");
  EXPECT_EQ(e->CursorPos(), 2);

  // Only the first line is pasted; tabs are dropped.
  Clipboard()->SetAsWideText(u"one\ttwo\r\nthree");
  Prepare(e, u"[]", -1, 1);
  testhooks::SendKey(e, 'V', ssCtrl);
  EXPECT_EQ(e->StoredText(), u"[onetwo]");
  EXPECT_EQ(e->CursorPos(), 7);
  // Nothing usable: no change at all.
  Clipboard()->SetAsWideText(u"\r\nzwei");
  changes = 0;
  e->PasteFromClipboard();
  EXPECT_EQ(e->StoredText(), u"[onetwo]");
  EXPECT_EQ(changes, 0);

  // The text reader trims; lower-case fields lower the whole text.
  e->SetText(u"  mitte  ");
  // The stored text keeps its nine characters with the spaces. Both the reader and the length see
  // the trimmed five.
  EXPECT_EQ(e->Text(), u"mitte");
  EXPECT_EQ(e->TextLength(), 5);
  // With na_textklein a typed 'A' is stored as 'a'.
  e->SetNa_typ(na_textklein);
  e->SetText(u"");
  testhooks::SendChar(e, 'A');
  testhooks::SendChar(e, 'b');
  EXPECT_EQ(e->StoredText(), u"ab");
  // Over-long text is cut with the system beep.
  e->SetNa_typ(na_text);
  e->MaxLength = 3;
  // The beep count is reset first, so the 1 counts only the cut caused by MaxLength 3. "abcdef"
  // keeps "abc".
  ResetBeepCount();
  e->SetText(u"abcdef");
  EXPECT_EQ(e->StoredText(), u"abc");
  EXPECT_EQ(BeepCount(), 1);
}

TEST_F(EditTest, ReadOnlyAndPassword) {
  auto* e = Add(10, 10);
  e->SetFocus();
  e->SetReadOnly(true);
  Prepare(e, u"fest", 0, 2);
  // In read-only mode none of typing, Delete, Backspace or Ctrl+V changes "fest".
  testhooks::SendChar(e, 'x');
  testhooks::SendKey(e, VK_DELETE);
  testhooks::SendKey(e, VK_BACK);
  testhooks::SendKey(e, 'V', ssCtrl);
  EXPECT_EQ(e->StoredText(), u"fest");
  // Cutting through the keyboard copies without deleting.
  Prepare(e, u"fest", 0, 2);
  testhooks::SendKey(e, VK_DELETE, ssShift);
  EXPECT_EQ(Clipboard()->AsWideText(), u"fe");
  EXPECT_EQ(e->StoredText(), u"fest");

  // The text menu: "ausschneiden", "einfügen" and "leeren" are off; "leeren" does nothing.
  std::vector<std::pair<AnsiString, bool>> entries;
  // The answer records every caption with its enabled state, then picks item 6, the disabled
  // "leeren", to show that choosing it leaves the text alone.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    for (int i = 0; i < r.Root->Count(); ++i)
      entries.emplace_back(r.Root->Items(i)->Caption(), r.Root->Items(i)->Enabled);
    r.ChosenItem = r.Root->Items(6);
    return mrOk;
  });
  Prepare(e, u"fest", 0, 2);
  testhooks::Click(e, 10, 10, mbRight);
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0].first, A("Text-Menü"));
  EXPECT_EQ(entries[1], std::make_pair(AnsiString("Alles markieren"), true));
  EXPECT_EQ(entries[2], std::make_pair(AnsiString("kopieren"), true));
  EXPECT_EQ(entries[3], std::make_pair(AnsiString("ausschneiden"), false));
  EXPECT_EQ(entries[5], std::make_pair(A("einfügen"), false));
  EXPECT_EQ(entries[6], std::make_pair(AnsiString("leeren"), false));
  EXPECT_EQ(e->StoredText(), u"fest");
  // The copy item carries Ctrl+Insert as its shortcut, one of the copy keys in KeyTable.
  EXPECT_EQ(e->TextMenu()->Items()->Items(2)->ShortCut, ShortCut(VK_INSERT, ssCtrl));

  // A password field never gives its text to the clipboard.
  auto* p = Add(10, 40);
  p->SetNa_typ(na_passwort);
  p->SetFocus();
  Clipboard()->SetAsWideText(u"clip");
  // The selection covers all of "geheim". It is rebuilt before each cut because Ctrl+D drops the
  // selection (see KeyTable). Without that, the later cuts would find nothing selected and pass
  // without testing anything.
  Prepare(p, u"geheim", 0, 6);
  testhooks::SendKey(p, 'D', ssCtrl);
  testhooks::SendKey(p, VK_INSERT, ssCtrl);
  Prepare(p, u"geheim", 0, 6);
  testhooks::SendKey(p, 'X', ssCtrl);
  Prepare(p, u"geheim", 0, 6);
  testhooks::SendKey(p, VK_DELETE, ssShift);
  EXPECT_EQ(Clipboard()->AsWideText(), u"clip");
  EXPECT_EQ(p->StoredText(), u"geheim");
}

// The four actions are chained on one field: select all gives 4 selected characters, cut moves
// "Wort" to the clipboard, paste brings it back, and "leeren" empties the field.
TEST_F(EditTest, MenuActionsWork) {
  auto* e = Add(10, 10);
  e->SetFocus();
  e->SetText(u"Wort");
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Alles markieren"));
  testhooks::Click(e, 10, 10, mbRight);
  EXPECT_EQ(e->SelectionLength(), 4);
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("ausschneiden"));
  testhooks::Click(e, 10, 10, mbRight);
  EXPECT_EQ(Clipboard()->AsWideText(), u"Wort");
  EXPECT_EQ(e->StoredText(), u"");
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem(A("einfügen")));
  testhooks::Click(e, 10, 10, mbRight);
  EXPECT_EQ(e->StoredText(), u"Wort");
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("leeren"));
  testhooks::Click(e, 10, 10, mbRight);
  EXPECT_EQ(e->StoredText(), u"");
}

// Shift+F10 and the menu key open the text menu below the caret, also in a form that sees the
// keys first.
TEST_F(EditTest, KeyboardOpensTheTextMenuBelowTheCaret) {
  auto* e = Add(10, 10, 200);
  // This is the screen position of the field's client origin. The expected popup point is measured
  // from it.
  const TPoint tl = e->ClientToScreen(TPoint{0, 0});
  struct Case {
    const char* name;
    uint32_t key;
    unsigned mods;
  };
  // hkF1 + 9 is the tenth function key, F10, sent with Shift.
  const Case cases[] = {{"Shift+F10", testhooks::hkF1 + 9, testhooks::hmShift}, {"menu key", testhooks::hkMenu, 0}};
  // KeyPreview true lets the form see the keys before the edit. Both settings must still open the
  // edit's own text menu.
  for (bool preview : {false, true}) {
    form->KeyPreview = preview;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (preview ? " preview" : ""));
      e->SetFocus();
      e->SetText(u"Wort und mehr");
      // lastX is reset for every key and preview setting, so each run of carets 0, 4 and 13 must
      // move the point strictly right.
      int lastX = -1;
      for (int caret : {0, 4, 13}) {
        e->SetCursorPos(caret);
        TPopupMenu* shown = nullptr;
        TPoint at{};
        testhooks::PushModalAnswer([&](TModalRequest& r) {
          shown = r.Popup;
          at = r.Point;
          // Choosing "Alles markieren" shows the popup really was the live text menu: all 13
          // characters end up selected.
          return testhooks::ChooseMenuItem("Alles markieren")(r);
        });
        testhooks::HostKeyEvent(form, c.key, c.mods, u"");
        ASSERT_NE(shown, nullptr) << caret;
        EXPECT_EQ(shown, e->TextMenu());
        EXPECT_EQ(e->SelectionLength(), 13);
        // Below the field, further right for a later caret.
        EXPECT_EQ(at.Y, tl.Y + e->Height());
        EXPECT_GT(at.X, lastX);
        EXPECT_LT(at.X, tl.X + e->Width());
        lastX = at.X;
      }
    }
  }
}

// On the fake clock, time moves only through AdvanceFakeClock, so the blink phases land on exact
// milliseconds.
TEST_F(EditTest, CaretTimerOnTheFakeClock) {
  testhooks::UseFakeClock(true);
  auto* other = Add(10, 40);
  auto* e = Add(10, 10);
  e->SetName("Feld");
  e->SetText(u"Hallo");
  EXPECT_EQ(e->CaretTimer(), nullptr);
  e->SetFocus();
  // Entering selects all and starts the timer at the blink rate.
  EXPECT_EQ(e->SelectionLength(), 5);
  ASSERT_NE(e->CaretTimer(), nullptr);
  EXPECT_EQ(e->CaretTimer()->Interval(), 500u);
  // The timer name is the control's name "Feld" with "_timer" appended.
  EXPECT_EQ(e->CaretTimer()->Name(), "Feld_timer");
  EXPECT_TRUE(e->CaretVisible());
  // At 499 ms the caret is still shown. The first toggle comes at exactly 500, and each further
  // 500 toggles it again.
  testhooks::AdvanceFakeClock(499);
  EXPECT_TRUE(e->CaretVisible());
  testhooks::AdvanceFakeClock(1);
  EXPECT_FALSE(e->CaretVisible());
  testhooks::AdvanceFakeClock(500);
  EXPECT_TRUE(e->CaretVisible());
  testhooks::AdvanceFakeClock(500);
  EXPECT_FALSE(e->CaretVisible());
  // A key shows the caret solid again.
  testhooks::SendKey(e, VK_END);
  EXPECT_TRUE(e->CaretVisible());
  // Only the focused field runs a timer; leaving drops the selection and frees it.
  e->SelectAll();
  other->SetFocus();
  EXPECT_EQ(e->CaretTimer(), nullptr);
  EXPECT_EQ(e->SelAnchor(), -1);
  EXPECT_NE(other->CaretTimer(), nullptr);
  // The blink rate has a floor of 100 ms.
  ProgrammInfo.CursorBlinkRate = 30;
  e->SetFocus();
  EXPECT_EQ(e->CaretTimer()->Interval(), 100u);
}

TEST_F(EditTest, EnterMovesOnAndImageButtonKeys) {
  auto* a = Add(10, 10);
  auto* b = Add(10, 40);
  a->SetFocus();
  // Enter moves the focus on to b and puts nothing into a's text.
  testhooks::SendKey(a, VK_RETURN);
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(a->StoredText(), u"");

  int clicks = 0;
  b->OnButtonClick = [&](TObject*) { ++clicks; };
  struct Case {
    tbild image;
    bool enabled;
    uint16_t vk;
    TShiftState shift;
    int want;
  };
  // Each row gives image, button enabled, key, modifiers and expected clicks. Without an image
  // nothing clicks. F4 clicks only without Shift or Ctrl. Down clicks with any modifiers shown. A
  // disabled button never clicks.
  const Case cases[] = {
      {bi_none, true, VK_F4, 0, 0},          {bi_none, true, VK_DOWN, 0, 0},
      {bi_www, true, VK_F4, 0, 1},           {bi_www, true, VK_F4, ssShift, 0},
      {bi_www, true, VK_F4, ssCtrl, 0},      {bi_www, true, VK_DOWN, 0, 1},
      {bi_www, true, VK_DOWN, ssShift, 1},   {bi_www, true, VK_DOWN, ssAlt | ssCtrl, 1},
      {bi_www, false, VK_F4, 0, 0},          {bi_www, false, VK_DOWN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.image) << " " << c.enabled << " " << c.vk << " " << c.shift);
    b->SetImage(c.image);
    b->SetButtonEnabled(c.enabled);
    clicks = 0;
    testhooks::SendKeyDown(b, c.vk, c.shift);
    EXPECT_EQ(clicks, c.want);
  }
  // The button shows at the right edge and narrows the text area.
  b->SetImage(bi_www);
  Paint(b);
  EXPECT_TRUE(b->ImageButton()->Visible());
  // With the button 19 wide and its right edge at Width - 1, a 120-wide field puts the button at
  // 100 and ends the text rectangle at 120 - 1 - 19 = 100.
  EXPECT_EQ(b->ImageButton()->Width(), 19);
  EXPECT_EQ(b->ImageButton()->Left() + 19, b->Width() - 1);
  TRect r;
  b->GetTextRect(r);
  EXPECT_EQ(r.Right, b->Width() - 1 - 19);
  // A click on the button runs the caller's handler too, like F4.
  clicks = 0;
  b->SetButtonEnabled(true);
  testhooks::Click(b->ImageButton(), 5, 5);
  EXPECT_EQ(clicks, 1);
  b->SetImage(bi_none);
  EXPECT_FALSE(b->ImageButton()->Visible());
  EXPECT_EQ(b->ImageButton()->Width(), 0);
}

// The caret at 3 stands just before the separator in "123,45". Delete removes the '3' before it
// rather than the separator, giving "12,45" with the caret at 2.
TEST_F(EditTest, DeleteBeforeDecimalSeparator) {
  auto* e = Add(10, 10);
  e->SetNa_typ(na_zahl);
  e->SetNa_Stellen(2);
  e->SetFocus();
  Prepare(e, u"123,45", -1, 3);
  testhooks::SendKey(e, VK_DELETE);
  EXPECT_EQ(e->StoredText(), u"12,45");
  EXPECT_EQ(e->CursorPos(), 2);
}

TEST_F(EditTest, ScrollKeepsCaretVisible) {
  // At width 60 the text cannot fit, so End must scroll. The offset is read only after a paint.
  auto* e = Add(10, 10, 60);
  e->SetFocus();
  e->SetText(u"ein sehr langer Text, der nicht ins Feld passt");
  e->SetCursorPos(0);
  Paint(e);
  EXPECT_EQ(e->ScrollOffset(), 0);
  testhooks::SendKey(e, VK_END);
  Paint(e);
  const int off = e->ScrollOffset();
  EXPECT_GT(off, 0);
  // A few characters back is still visible: the offset stays.
  for (int i = 0; i < 3; ++i) testhooks::SendKey(e, VK_LEFT);
  Paint(e);
  EXPECT_EQ(e->ScrollOffset(), off);
  testhooks::SendKey(e, VK_HOME);
  Paint(e);
  EXPECT_EQ(e->ScrollOffset(), 0);
}

TEST_F(EditTest, MouseCaretAndDoubleClick) {
  auto* e = Add(10, 10, 200);
  e->SetText(u"abcdef");
  // x 150 lies past the end of "abcdef" in a 200-wide field, so the caret goes to the end, 6, with
  // no selection.
  testhooks::Click(e, 150, 10);
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->CursorPos(), 6);
  EXPECT_EQ(e->SelAnchor(), -1);
  testhooks::Click(e, 2, 10);
  EXPECT_EQ(e->CursorPos(), 0);
  // Dragging selects.
  testhooks::MouseDown(e, 2, 10);
  testhooks::MouseMove(e, 150, 10, ssLeft);
  testhooks::MouseUp(e, 150, 10);
  EXPECT_EQ(e->SelAnchor(), 0);
  EXPECT_EQ(e->CursorPos(), 6);

  // A boolean field toggles on a double click; the press after it leaves the caret.
  auto* b = Add(10, 40, 60);
  b->SetNa_typ(na_bool);
  // A boolean field with no text set reads "nein". Each double click toggles it.
  EXPECT_EQ(b->Text(), u"nein");
  b->SetFocus();
  b->SetCursorPos(2);
  testhooks::DblClick(b, 50, 10);
  EXPECT_EQ(b->Text(), u"ja");
  EXPECT_EQ(b->CursorPos(), 0);  // the press of the double click was swallowed
  testhooks::DblClick(b, 50, 10);
  EXPECT_EQ(b->Text(), u"nein");
}

TEST_F(EditTest, ValidationAndErrorMark) {
  auto* e = Add(10, 10);
  // With a minimum length of 3, "ab" is an error and "abc" is not.
  e->FehlerMinLength = 3;
  e->SetText(u"ab");
  EXPECT_TRUE(e->Fehler());
  e->SetText(u"abc");
  EXPECT_FALSE(e->Fehler());
  // OnCheck gives the error text but no error state.
  e->OnCheck = [](TObject*, WideString& t) { t = u"bitte anders"; };
  e->SetFehlertext(u"zu kurz");
  EXPECT_FALSE(e->Fehler());
  EXPECT_EQ(e->Fehlertext(), u"bitte anders");
  e->OnCheck = nullptr;
  e->SetText(u"a");
  EXPECT_EQ(e->Fehlertext(), u"zu kurz");

  // The error mark is red on the left edge at mid height and on the top edge at mid width.
  auto bmp = testhooks::RenderToBitmap(e);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, e->Height() / 2), clRed);
  EXPECT_EQ(bmp->Canvas()->Pixels(e->Width() / 2, 0), clRed);
  // Disabled: no mark.
  e->SetEnabled(false);
  // Once disabled, the left edge is no longer red.
  bmp = testhooks::RenderToBitmap(e);
  EXPECT_NE(bmp->Canvas()->Pixels(0, e->Height() / 2), clRed);
}

TEST_F(EditTest, CaptionsLineUpInTheColumn) {
  auto* a = Add(150, 10);
  auto* b = Add(150, 40);
  auto* c = Add(150, 70);
  auto* off = Add(300, 100, 60);
  a->SetCapLinks(u"Name");
  b->SetCapLinks(u"Ein langer Titel");
  c->SetCapLinks(u"Ort");
  off->SetCapLinks(u"Andere Spalte mit Text");
  a->SetCapOben(u"oben");
  a->SetCapRechts(u"rechts");
  Paint(form);
  // b's caption is the widest. Each label in column 150 ends 4 pixels before the field, so its
  // Left is 150 - widest - 4. The field at 300 is in another column and does not widen it.
  const int widest = b->LabelLinks()->Width();
  EXPECT_GT(widest, a->LabelLinks()->Width());
  for (TEdit2* e : {a, b, c}) EXPECT_EQ(e->LabelLinks()->Left(), 150 - widest - 4);
  // The left label sits 2 below the field's top of 10. The right label starts 3 past the field's
  // right edge, and the top label ends 2 above the field.
  EXPECT_EQ(a->LabelLinks()->Top(), 12);
  EXPECT_EQ(a->LabelRechts()->Left(), a->GetRight() + 3);
  EXPECT_EQ(a->LabelOben()->Top() + a->LabelOben()->Height(), a->Top() - 2);
  EXPECT_EQ(a->LabelLinks()->Parent(), form);
  // CaptionedText joins the left caption, the separator, the text if asked, and the right caption.
  // Before any text is set this gives "Name: " and " rechts".
  EXPECT_EQ(a->CaptionedText(u": ", false), u"Name: ");
  EXPECT_EQ(a->CaptionedText(u"", true), u" rechts");
  a->SetText(u"Anna");
  EXPECT_EQ(a->CaptionedText(u": ", true), u"Name: Anna rechts");
  // The form styling colours the captions.
  ApplyFormStyle(form);
  EXPECT_NE(a->CaptionColor(), -1);
  EXPECT_EQ(a->LabelLinks()->Font()->Color(), a->CaptionColor());
  // Hiding the field hides its captions; an empty caption frees its label.
  a->SetVisible(false);
  EXPECT_FALSE(a->LabelLinks()->Visible());
  a->SetCapRechts(u"");
  EXPECT_EQ(a->LabelRechts(), nullptr);
  // A label freed from outside is forgotten, and a new caption makes a new one.
  delete b->LabelLinks();
  EXPECT_EQ(b->LabelLinks(), nullptr);
  b->SetCapLinks(u"Neu");
  ASSERT_NE(b->LabelLinks(), nullptr);
  Paint(form);
}

// The column takes the memo's left caption and the labels that line up with the edits as well;
// painted as the window paints, in any order of its children.
TEST_F(EditTest, ColumnAlignmentTakesMemoCaptionsAndAlignedLabels) {
  auto* heading = new TMyLabel(form);
  heading->SetParent(form);
  heading->SetCaption(u"Archiv");
  heading->SetBounds(100, 4, 40, 16);
  // AlignEdit puts the label at 100 into the column at 150. The label at 330 stays where it is.
  heading->AlignEdit = true;
  auto* far = new TMyLabel(form);
  far->SetParent(form);
  far->SetCaption(u"Fern");
  far->SetBounds(330, 4, 40, 16);
  far->AlignEdit = true;
  auto* a = Add(150, 24);
  auto* b = Add(150, 54);
  a->SetCapLinks(u"Name");
  b->SetCapLinks(u"Ein langer Titel");
  auto* memo = new TMyMemo(form);
  memo->SetParent(form);
  memo->SetBounds(150, 84, 200, 60);
  memo->SetCapLinks(u"Bemerkungen zum Archiv");
  auto* c = Add(150, 154);
  c->SetCapLinks(u"Ort");
  // The second round runs after memo->Invalidate and checks that the memo's own repaint keeps the
  // aligned caption.
  for (int round = 0; round < 2; ++round) {
    Paint(form);
    const int widest = memo->LabelLinks()->Width();
    ASSERT_GT(widest, b->LabelLinks()->Width());
    for (TEdit2* e : {a, b, c}) EXPECT_EQ(e->LabelLinks()->Left(), 150 - widest - 4);
    // The memo's caption ends one pixel closer to its field than the edits' captions do: -3
    // instead of -4.
    EXPECT_EQ(memo->LabelLinks()->Left(), 150 - widest - 3);
    EXPECT_EQ(heading->Left(), 150 - widest - 4);
    EXPECT_EQ(far->Left(), 330);
    memo->Invalidate();  // the memo's own paint keeps the aligned caption
  }
  // The screenshot directory may not exist yet, so it is created before the PNG is written.
  std::filesystem::create_directories(testsupport::ScreenshotDir());
  EXPECT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + "/edit_column_memo_label.png"));
}

TEST_F(EditTest, OwnerDrawOnlyWhileNotEditing) {
  auto* other = Add(10, 40);
  auto* e = Add(10, 10);
  int drawn = 0;
  // The handler is called with index -2 and the selected state. Each call is counted.
  e->SetOnDrawItem([&](TWinControl*, TCanvas*, TRect, TOwnerDrawState s, int index) {
    ++drawn;
    EXPECT_EQ(index, -2);
    EXPECT_TRUE(s & odSelected);
  });
  Paint(e);
  EXPECT_EQ(drawn, 1);
  e->SetFocus();
  Paint(e);
  // While the field has focus and can be edited, painting does not call the owner draw. Read-only
  // brings it back even with focus.
  EXPECT_EQ(drawn, 1);
  e->SetReadOnly(true);
  Paint(e);
  EXPECT_EQ(drawn, 2);
  other->SetFocus();
}

TEST_F(EditTest, Screenshots) {
  form->SetColor(Stil.BackColor);
  auto* empty = Add(110, 20, 160);
  empty->SetCapLinks(u"Leer");
  empty->SetCapOben(u"Beschriftung oben");
  auto* sel = Add(110, 60, 160);
  sel->SetCapLinks(u"Auswahl");
  sel->SetText(u"Text mit Auswahl");
  sel->SetCursorPos(5);
  sel->SelectFromCursor(3);
  auto* err = Add(110, 100, 160);
  err->SetCapLinks(u"Fehler");
  err->FehlerMinLength = 5;
  err->SetText(u"kurz");
  auto* dis = Add(110, 140, 160);
  dis->SetCapLinks(u"Gesperrt");
  dis->SetText(u"nicht änderbar");
  dis->SetEnabled(false);
  auto* btn = Add(110, 180, 160);
  btn->SetCapLinks(u"Web");
  btn->SetNa_typ(na_http);
  btn->SetText(u"www.beispiel.de");
  auto* pw = Add(110, 220, 160);
  pw->SetCapLinks(u"Passwort");
  pw->SetNa_typ(na_passwort);
  pw->SetText(u"geheim");
  auto* foc = Add(110, 260, 160);
  foc->SetCapLinks(u"Fokus");
  foc->SetCapRechts(u"rechts");
  foc->SetText(u"mit Caret");
  auto* date = Add(300, 20, 100);
  date->SetNa_typ(na_datum);
  date->SetCapOben(u"Datum");
  date->SetText(u"24.12.2005");
  foc->SetFocus();
  foc->SelectFromCursor(0);
  foc->SetCursorPos(3);
  Paint(form);
  ASSERT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + "/edit_states.png"));
  // The classic style is painted twice before the capture, as is the enlarged form below.
  Stil.Modern = false;
  Paint(form);
  Paint(form);
  ASSERT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + "/edit_states_classic.png"));
  Stil.Modern = true;
  // Enlarged: selection and caret.
  auto* big = new TForm(nullptr);
  big->SetBounds(0, 0, 300, 80);
  big->Font()->SetSize(20);
  big->Show();
  auto* b1 = new TEdit2(big);
  b1->SetParent(big);
  b1->SetBounds(10, 10, 280, 20);
  b1->SetText(u"Text mit Auswahl");
  b1->SetFocus();
  b1->SetCursorPos(5);
  b1->SelectFromCursor(3);
  Paint(big);
  Paint(big);
  ASSERT_TRUE(testhooks::RenderToPNG(big, testsupport::ScreenshotDir() + "/edit_selection_big.png"));
  delete big;
  // The na_http field shows its image button without an image being set on it.
  EXPECT_TRUE(btn->ImageButton()->Visible());
}

}  // namespace

namespace {

// The auto-size height is applied before drawing: the very first paint of a field whose height
// does not fit its font shows the text (its selection) already.
TEST_F(EditTest, FirstPaintOfAnAutoSizedFieldShowsItsText) {
  TEdit2* e = Add(10, 10, 200);
  // The height 40 does not fit the font. After the first render the height has changed, and the
  // selection colour is already at the text's left side, 6 pixels into the field at (10, 10).
  e->SetBounds(10, 10, 200, 40);
  e->SetText(W("Urlaubsfotos"));
  e->SelectAll();
  auto bmp = testhooks::RenderToBitmap(form);
  EXPECT_NE(e->Height(), 40);
  EXPECT_EQ(bmp->Canvas()->Pixels(10 + 6, 10 + e->Height() / 2), ColorToRGB(clActiveCaption));
}

// A click puts the caret before the character under the mouse; in a long text the search
// for it stays quick on every move of a drag, also far into the scrolled text.
TEST_F(EditTest, ClickFindsTheCaretInShortAndLongTexts) {
  auto* e = Add(10, 10, 200);
  // The caret c fits x when x lies over the character after it: w(c) < x - origin <= w(c + 1).
  auto fits = [&](int x) {
    TRect r;
    e->GetTextRect(r);
    const WideString& t = e->StoredText();
    e->Canvas()->SetFont(*e->Font());
    const int tw = CanvasTextWidthW(e->Canvas(), t);
    const int origin = r.Left + (tw > r.Width() ? -e->ScrollOffset() : 1);
    const int c = e->CursorPos(), n = static_cast<int>(t.size());
    auto w = [&](int i) { return CanvasTextWidthW(e->Canvas(), t.substr(0, static_cast<size_t>(i))); };
    if (x < origin) return c == 0;
    const bool after = c == 0 || origin + w(c) < x;
    const bool before = c == n || origin + w(c + 1) >= x;
    return after && before;
  };
  e->SetText(u"Wiesbaden, Mainz & Ilm");
  e->SetFocus();
  TRect text;
  e->GetTextRect(text);
  testhooks::MouseDown(e, text.Left, 10);
  EXPECT_EQ(e->CursorPos(), 0);
  // Every pixel of the text rectangle is swept during one drag, and the caret is checked after
  // each move.
  for (int x = text.Left; x < text.Right; ++x) {
    testhooks::MouseMove(e, x, 10, ssLeft);
    ASSERT_TRUE(fits(x)) << "x " << x << " caret " << e->CursorPos();
  }
  testhooks::MouseUp(e, text.Right - 1, 10);

  WideString longText;
  // 1600 repeats of a 10-character piece give 16000 characters. After End the view is scrolled far
  // in, so x 40 lands past caret 15000.
  for (int i = 0; i < 1600; ++i) longText += u"Zeile Wm. ";
  e->SetText(longText);
  testhooks::SendKey(e, VK_END);
  Paint(e);
  ASSERT_GT(e->ScrollOffset(), 0);
  // The guard counts in measurements of the whole text, which a sanitizer or a busy core slow
  // as much as the drag: finding the caret by measuring every prefix takes about 10^5 of them.
  e->Canvas()->SetFont(*e->Font());
  const auto m0 = testsupport::CpuClock::now();
  for (size_t i = 0; i < 20; ++i) CanvasTextWidthW(e->Canvas(), longText.substr(i));
  // The budget is measured on the same machine and build: the average time to measure the whole
  // text, taken over 20 near-whole substrings.
  const double whole = std::chrono::duration<double>(testsupport::CpuClock::now() - m0).count() / 20;
  const auto start = testsupport::CpuClock::now();
  testhooks::MouseDown(e, 40, 10);
  EXPECT_TRUE(fits(40)) << e->CursorPos();
  EXPECT_GT(e->CursorPos(), 15000);
  for (int x = 41; x < 61; ++x) testhooks::MouseMove(e, x, 10, ssLeft);
  testhooks::MouseUp(e, 60, 10);
  const double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - start).count();
  EXPECT_TRUE(fits(60)) << e->CursorPos();
  EXPECT_GT(e->SelectionLength(), 0);
  // The drag of 21 events must stay under 2000 whole-text measurements. Measuring every prefix
  // would take about 10^5.
  EXPECT_LT(seconds, 2000 * whole) << seconds << " s; the whole text measures in " << whole << " s";
}

// The text menu opens with its title line and shows the copy, cut and paste images.
TEST_F(EditTest, TextMenuHasTitleAndImages) {
  auto* e = Add(10, 10);
  e->SetFocus();
  e->SetText(u"Wort");
  std::unique_ptr<TBitmap> shot;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shot = testhooks::RenderPopupMenu(r.Popup, 2);
    return mrOk;
  });
  testhooks::Click(e, 10, 10, mbRight);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->SaveToPNG(testsupport::ScreenshotDir() + "/edit_textmenu.png"));
  TMenuItem* items = e->TextMenu()->Items();
  // Item 0 is the title row. It must be flagged as a title and disabled.
  auto* title = As<TmyMenuItem>(items->Items(0));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->Titel());
  EXPECT_FALSE(title->Enabled);
  // The copy, cut and paste rows sit at indexes 2, 3 and 5. Each must carry both its image and the
  // matching image index.
  const std::pair<int, tbild> images[] = {{2, bi_copy}, {3, bi_cut}, {5, bi_paste}};
  for (const auto& [index, image] : images) {
    auto* item = As<TmyMenuItem>(items->Items(index));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Image(), image);
    EXPECT_EQ(item->ImageIndex, BildToImageIndex(image));
  }
  // The image column of the copy row holds the image's pixels, not just the menu's background.
  const int rows = items->Count();
  // Rows are taken as equal bands of the shot. With 7 items and a 140-pixel shot, the copy row
  // spans y 40 to 60.
  const int rowTop = shot->Height() * 2 / rows, rowBottom = shot->Height() * 3 / rows;
  std::set<TColor> colours;
  for (int y = rowTop; y < rowBottom; ++y)
    for (int x = 2; x < 22; ++x) colours.insert(shot->Canvas()->Pixels(x, y));
  // More than three distinct colours in the 20-pixel image column means an image was drawn there,
  // not just the menu's background.
  EXPECT_GT(colours.size(), 3u);
}

}  // namespace
