// Editing in the layer's memo and edit as a user types it through the host window: line breaks
// as one step, words for double clicks and Ctrl+arrows, the undo steps of typing and pasting,
// and the text menu from the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/text/AnsiText.h"
#include "tests/platform/gui/MemoForm.h"

using namespace testhooks;

namespace {

struct Key {
  uint16_t vk;
  TShiftState shift = 0;
};

struct TextEditing : MemoForm {
  TEdit* edit = nullptr;
  TextEditing() : MemoForm(400) {}
  void AddControls() override {
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 230, 300, 21);
  }
  void Press(const std::vector<Key>& keys) {
    for (Key k : keys) HostKey(form, k.vk, k.shift);
  }
  // The middle of character i of the memo's text (plain lines, no wrapping needed).
  TPoint MemoCharPoint(int i) {
    const AnsiString t = memo->Text();
    int start = 0, line = 0;
    for (int k = 0; k < i; ++k)
      if (t[static_cast<size_t>(k)] == '\n') {
        start = k + 1;
        ++line;
      }
    TCanvas* c = measure.Canvas();
    const bool onChar = i < static_cast<int>(t.size()) && t[static_cast<size_t>(i)] != '\r';
    const int w = onChar ? c->TextWidth(t.substr(static_cast<size_t>(i), 1)) : 0;
    const int lh = c->TextHeight("Wg");
    const TRect a = memo->TextArea();
    return TPoint{a.Left + c->TextWidth(t.substr(static_cast<size_t>(start), static_cast<size_t>(i - start))) + w / 2,
                  a.Top + line * lh + lh / 2};
  }
};

// A line break is one step for the caret keys, Backspace and Delete, with and without Shift, and
// typing never splits it.
TEST_F(TextEditing, LineBreakIsOneStep) {
  struct Case {
    const char* text;
    int caret;
    std::vector<Key> keys;
    const char16_t* typed;
    const char* want;
    int selStart, selLength;
  };
  const Case cases[] = {
      {"ab\r\ncd", 4, {{VK_BACK}}, u"", "abcd", 2, 0},
      {"ab\r\ncd", 2, {{VK_DELETE}}, u"", "abcd", 2, 0},
      {"ab\r\ncd", 4, {{VK_LEFT}}, u"X", "abX\r\ncd", 3, 0},
      {"ab\r\ncd", 2, {{VK_RIGHT}}, u"X", "ab\r\nXcd", 5, 0},
      {"ab\r\ncd", 4, {{VK_LEFT, ssShift}}, u"", "ab\r\ncd", 2, 2},
      {"ab\r\ncd", 2, {{VK_RIGHT, ssShift}, {VK_DELETE}}, u"", "abcd", 2, 0},
      {"ab\r\ncd", 5, {{VK_LEFT, ssShift}, {VK_LEFT, ssShift}, {VK_LEFT, ssShift}}, u"", "ab\r\ncd", 1, 4},
      {"ab\r\ncd", 1, {{VK_RIGHT, ssShift}, {VK_RIGHT, ssShift}, {VK_RIGHT, ssShift}, {VK_LEFT, ssShift}},
       u"", "ab\r\ncd", 1, 3},
      {"a\r\n\r\nb", 5, {{VK_BACK}, {VK_BACK}}, u"", "ab", 1, 0},
      {"a\r\n\r\nb", 1, {{VK_RIGHT}, {VK_RIGHT}}, u"X", "a\r\n\r\nXb", 6, 0},
      {"a\r\n\r\nb", 3, {{VK_DELETE}}, u"", "a\r\nb", 3, 0},
      // The main window's road: to the end of the first line from the start of the second.
      {"Zeile eins\r\nZeile zwei", 20, {{VK_HOME, ssCtrl}, {VK_DOWN}, {VK_HOME}, {VK_LEFT}}, u"X",
       "Zeile einsX\r\nZeile zwei", 11, 0},
      {"Zeile eins\r\nZeile zwei", 0, {{VK_DOWN}, {VK_HOME}, {VK_BACK}}, u" ", "Zeile eins Zeile zwei", 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
    memo->SetText(c.text);
    memo->SetSelStart(c.caret);
    Press(c.keys);
    HostType(form, c.typed);
    EXPECT_EQ(memo->Text(), c.want);
    EXPECT_EQ(memo->SelStart(), c.selStart);
    EXPECT_EQ(memo->SelLength(), c.selLength);
  }
}

// Positions the program sets and text pasted with bare line ends never leave a lone CR or LF.
TEST_F(TextEditing, PositionsAndPastesKeepLineBreaksWhole) {
  memo->SetText("ab\r\ncd");
  memo->SetSelStart(3);
  EXPECT_EQ(memo->SelStart(), 2);
  memo->SetSelStart(1);
  memo->SetSelLength(2);
  EXPECT_EQ(memo->SelText(), "b");
  HostType(form, u"X");
  EXPECT_EQ(memo->Text(), "aX\r\ncd");
  // Another program's text with LF or CR alone.
  Clipboard()->SetAsText("eins\nzwei\rdrei\r\n");
  memo->SetSelStart(0);
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(memo->Text(), "eins\r\nzwei\r\ndrei\r\naX\r\ncd");
  // A drag that ends between the lines selects the whole break.
  memo->SetText("ab\r\ncd");
  const TPoint from = MemoCharPoint(0);
  const TRect a = memo->TextArea();
  MouseDown(memo, from.X - 3, from.Y);
  MouseMove(memo, a.Right - 2, from.Y, ssLeft);
  MouseUp(memo, a.Right - 2, from.Y);
  EXPECT_EQ(memo->SelText(), "ab");
  HostKey(form, VK_RIGHT, ssShift);
  EXPECT_EQ(memo->SelText(), "ab\r\n");
}

// A double click selects the word under the pointer with its trailing blanks; typing replaces
// it, and Ctrl+Z brings the word back.
TEST_F(TextEditing, DoubleClickSelectsTheWordAndTypingOverItUndoes) {
  const char* text = "Ein langer Text, mit W\xF6rtern.\r\nZweite  Zeile_2 (x)";
  struct Case {
    int index;  // the character under the pointer
    const char* selected;
  };
  const Case cases[] = {
      {0, "Ein "},        {6, "langer "},    {12, "Text"},      {15, ", "},
      {22, "W\xF6rtern"}, {3, " "},          {28, "."},         {35, "Zweite  "},
      {45, "Zeile_2 "},   {47, "("},         {48, "x"},     {49, ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    memo->SetText(text);
    memo->SetSelStart(0);
    const TPoint p = MemoCharPoint(c.index);
    HostDblClick(memo, p.X, p.Y);
    EXPECT_EQ(memo->SelText(), c.selected);
  }
  // Right of a line's end: the last word of that line.
  memo->SetSelStart(0);
  HostDblClick(memo, memo->TextArea().Right - 4, MemoCharPoint(0).Y);
  EXPECT_EQ(memo->SelText(), ".");

  // Typing over the word, then Ctrl+Z.
  memo->SetText(text);
  const TPoint p = MemoCharPoint(45);
  HostDblClick(memo, p.X, p.Y);
  HostType(form, u"neu ");
  EXPECT_EQ(memo->Text(), "Ein langer Text, mit W\xF6rtern.\r\nZweite  neu (x)");
  HostKey(form, 'Z', ssCtrl);
  EXPECT_EQ(memo->Text(), text);

  // The single-line edit goes by the same words.
  edit->SetText("eins zwei-drei");
  edit->SetFocus();
  TBitmap em(1, 1);
  em.Canvas()->SetFont(*edit->Font());
  HostDblClick(edit, 3 + em.Canvas()->TextWidth("eins zw"), 10);
  EXPECT_EQ(edit->SelText(), "zwei");
  HostType(form, u"2");
  EXPECT_EQ(edit->Text(), "eins 2-drei");
  HostKey(form, 'Z', ssCtrl);
  EXPECT_EQ(edit->Text(), "eins zwei-drei");
}

// A drag after a double click extends the selection word by word.
TEST_F(TextEditing, DragAfterADoubleClickGoesByWords) {
  memo->SetText("eins zwei drei vier");
  const TPoint p = MemoCharPoint(6);
  // Press, release, and the double click held while the pointer moves on.
  HostMouseEvent(memo, hmaPress, p.X, p.Y);
  HostMouseEvent(memo, hmaRelease, p.X, p.Y);
  HostMouseEvent(memo, hmaDoubleClick, p.X, p.Y);
  ASSERT_EQ(memo->SelText(), "zwei ");
  HostMouseEvent(memo, hmaMove, p.X + 1, p.Y);
  EXPECT_EQ(memo->SelText(), "zwei ");
  const TPoint q = MemoCharPoint(12);
  HostMouseEvent(memo, hmaMove, q.X, q.Y);
  EXPECT_EQ(memo->SelText(), "zwei drei ");
  const TPoint r = MemoCharPoint(1);
  HostMouseEvent(memo, hmaMove, r.X, r.Y);
  EXPECT_EQ(memo->SelText(), "eins zwei ");
  HostMouseEvent(memo, hmaRelease, r.X, r.Y);
  // After the release a move selects nothing more.
  HostMouseEvent(memo, hmaMove, q.X, q.Y);
  EXPECT_EQ(memo->SelText(), "eins zwei ");
}

// Ctrl+Left and Ctrl+Right go from word to word (a line break is a stop of its own), with Shift
// they select, Ctrl+Backspace and Ctrl+Delete delete by words; the single-line edit does the same.
TEST_F(TextEditing, CtrlArrowsMoveAndSelectByWords) {
  memo->SetText("eins zwei, drei\r\n  vier");
  memo->SetSelStart(0);
  const int right[] = {5, 9, 11, 15, 17, 19, 23, 23};
  for (int want : right) {
    HostKey(form, VK_RIGHT, ssCtrl);
    EXPECT_EQ(memo->SelStart(), want);
    EXPECT_EQ(memo->SelLength(), 0);
  }
  const int left[] = {19, 17, 15, 11, 9, 5, 0, 0};
  for (int want : left) {
    HostKey(form, VK_LEFT, ssCtrl);
    EXPECT_EQ(memo->SelStart(), want);
  }
  struct Case {
    int caret;
    std::vector<Key> keys;
    const char* selected;
  };
  const Case cases[] = {
      {0, {{VK_RIGHT, ssCtrl | ssShift}, {VK_RIGHT, ssCtrl | ssShift}}, "eins zwei"},
      {15, {{VK_LEFT, ssCtrl | ssShift}}, "drei"},
      {15, {{VK_RIGHT, ssCtrl | ssShift}}, "\r\n"},
      {19, {{VK_LEFT, ssCtrl | ssShift}, {VK_LEFT, ssCtrl | ssShift}}, "\r\n  "},
      {5, {{VK_RIGHT, ssCtrl | ssShift}, {VK_LEFT, ssShift}}, "zwe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    memo->SetSelStart(c.caret);
    Press(c.keys);
    EXPECT_EQ(memo->SelText(), c.selected);
  }
  // A plain Ctrl+Right leaves a selection from the caret's end.
  HostKey(form, VK_RIGHT, ssCtrl);
  EXPECT_EQ(memo->SelStart(), 9);

  edit->SetText("eins zwei drei");
  edit->SetFocus();
  edit->SetSelStart(0);
  HostKey(form, VK_RIGHT, ssCtrl);
  EXPECT_EQ(edit->SelStart(), 5);
  HostKey(form, VK_RIGHT, ssCtrl | ssShift);
  EXPECT_EQ(edit->SelText(), "zwei ");
  HostKey(form, VK_END);
  HostKey(form, VK_LEFT, ssCtrl);
  EXPECT_EQ(edit->SelStart(), 10);
  // Ctrl+Backspace and Ctrl+Delete take a word, not a box glyph or a character.
  HostKey(form, VK_BACK, ssCtrl);
  EXPECT_EQ(edit->Text(), "eins drei");
  HostKey(form, VK_DELETE, ssCtrl);
  EXPECT_EQ(edit->Text(), "eins ");
  memo->SetFocus();
  memo->SetText("eins\r\nzwei");
  memo->SetSelStart(6);
  HostKey(form, VK_BACK, ssCtrl);
  EXPECT_EQ(memo->Text(), "einszwei");
}

// Typing is one undo step; a paste (even of one character) and a typed replacement of a
// selection are steps of their own.
TEST_F(TextEditing, PastesAreUndoStepsOfTheirOwn) {
  struct Case {
    const char* name;
    std::vector<Key> keys;  // after typing "abc"; Ctrl+V and Shift+Insert paste "X"
    const char16_t* typed;  // after the keys, then Ctrl+Z
    const char* before, *after;
  };
  const Case cases[] = {
      {"Ctrl+V", {{'V', ssCtrl}}, u"", "abcX", "abc"},
      {"Shift+Insert", {{VK_INSERT, ssShift}}, u"", "abcX", "abc"},
      {"typed after a paste", {{'V', ssCtrl}}, u"de", "abcXde", "abcX"},
      {"paste over a selection", {{VK_LEFT, ssShift}, {'V', ssCtrl}}, u"", "abX", "abc"},
      {"typed over all", {{'A', ssCtrl}}, u"neu", "neu", "abc"},
      {"typed over one", {{VK_LEFT, ssShift}}, u"yz", "abyz", "abc"},
  };
  for (TWinControl* target : {static_cast<TWinControl*>(memo), static_cast<TWinControl*>(edit)}) {
    auto* ed = static_cast<TCustomEdit*>(target);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (target == memo ? " memo" : " edit"));
      ed->SetText("");
      target->SetFocus();
      Clipboard()->SetAsText("X");
      HostType(form, u"abc");
      Press(c.keys);
      HostType(form, c.typed);
      EXPECT_EQ(ed->Text(), c.before);
      HostKey(form, 'Z', ssCtrl);
      EXPECT_EQ(ed->Text(), c.after);
    }
  }
}

// Shift+F10 and the menu key open the text menu a right click opens, at the caret, also in a
// form that sees the keys first.
TEST_F(TextEditing, KeyboardOpensTheTextMenu) {
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"right click", [&] { Click(memo, 40, 12, mbRight); }},
      {"Shift+F10", [&] { HostKey(form, VK_F10, ssShift); }},
      {"menu key", [&] { HostKeyEvent(form, hkMenu, hmNone, u""); }},
  };
  int previewed = 0;
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { previewed += key == VK_APPS || key == VK_F10; };
  for (bool preview : {false, true}) {
    form->KeyPreview = preview;
    for (TCustomEdit* ed : {static_cast<TCustomEdit*>(memo), static_cast<TCustomEdit*>(edit)}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (ed == memo ? " memo" : " edit") + (preview ? " preview" : ""));
        ed->SetText("eins zwei");
        ed->SetFocus();
        ed->SetSelStart(5);
        ed->SetSelLength(4);
        TPopupMenu* shown = nullptr;
        TPoint at{};
        PushModalAnswer([&](TModalRequest& r) {
          shown = r.Popup;
          at = r.Point;
          return ChooseMenuItem("Ausschneiden")(r);
        });
        // The right click of the table goes to the memo; the edit is clicked itself.
        if (ed == edit && std::string(c.name) == "right click") Click(edit, 40, 10, mbRight);
        else c.open();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, ed->TextMenu());
        EXPECT_EQ(ed->Text(), "eins ");
        EXPECT_EQ(Clipboard()->AsText(), "zwei");
        const TPoint tl = ed->ClientToScreen(TPoint{0, 0});
        EXPECT_GE(at.X, tl.X);
        EXPECT_LT(at.X, tl.X + ed->Width());
        EXPECT_GE(at.Y, tl.Y);
        EXPECT_LE(at.Y, tl.Y + ed->Height());
      }
    }
  }
  // The form saw the keys first (two per control) and left them to the control.
  EXPECT_EQ(previewed, 4);
  form->OnKeyDown = nullptr;
  form->KeyPreview = false;
  // From the keyboard the menu opens below the caret, wherever the mouse is: it moves with the
  // caret along the line and down to the next line.
  TCanvas* c = measure.Canvas();
  const int lh = c->TextHeight("Wg");
  memo->SetText("eins\r\nzwei drei");
  edit->SetText("eins zwei drei");
  struct At {
    TCustomEdit* ed;
    int caret;
    int x, y;  // client point expected below the caret
  };
  const TRect a = memo->TextArea();
  const At places[] = {
      {memo, 0, a.Left, a.Top + lh},
      {memo, 4, a.Left + c->TextWidth("eins"), a.Top + lh},
      {memo, 10, a.Left + c->TextWidth("zwei"), a.Top + 2 * lh},
      {edit, 0, 3, (edit->Height() + lh) / 2},
      {edit, 9, 3 + c->TextWidth("eins zwei"), (edit->Height() + lh) / 2},
  };
  for (const At& p : places) {
    SCOPED_TRACE(std::to_string(p.caret) + (p.ed == memo ? " memo" : " edit"));
    p.ed->SetFocus();
    p.ed->SetSelStart(p.caret);
    p.ed->SetSelLength(0);
    HostMouseEvent(form, hmaMove, form->ClientWidth() - 5, form->ClientHeight() - 5);
    TPoint at{-1, -1};
    PushModalAnswer([&](TModalRequest& r) {
      at = r.Point;
      return mrCancel;
    });
    HostKey(form, VK_F10, ssShift);
    const TPoint want = p.ed->ClientToScreen(TPoint{p.x, p.y});
    EXPECT_NEAR(at.X, want.X, 1);
    EXPECT_NEAR(at.Y, want.Y, 1);
  }
  // F10 alone opens no text menu.
  memo->SetFocus();
  ClearModalLog();
  HostKey(form, VK_F10);
  EXPECT_TRUE(ModalLog().empty());
}

}  // namespace
