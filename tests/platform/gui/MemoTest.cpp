// The memo as a user drives it: clicks and drags at pixel positions on plain and wrapped lines,
// the caret's pixels on a dark and a light memo, long wrapped paragraphs, scroll bars and the
// wheel, the right-click text menu and Ctrl+Tab.
#include <gtest/gtest.h>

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
#include "tests/support/TestSupport.h"

using namespace testhooks;

namespace {

struct MemoFixture : MemoForm {
  MemoFixture() : MemoForm(300) {}
  int Width(const char* s) { return measure.Canvas()->TextWidth(s); }
  int LineH() { return measure.Canvas()->TextHeight("Wg"); }
  // A point in visual line `line` (counted from the first shown) behind the text `before`.
  TPoint At(int line, const char* before) {
    TRect a = memo->TextArea();
    return TPoint{a.Left + Width(before), a.Top + line * LineH() + LineH() / 2};
  }
  void ClickAt(TPoint p) { Click(memo, p.X, p.Y); }
  std::unique_ptr<TBitmap> Shot(const std::string& name) {
    EXPECT_TRUE(RenderToPNG(form, testsupport::ScreenshotDir() + "/" + name));
    return RenderToBitmap(form);
  }
};

// A click and a drag find the line and the column, on plain lines and on wrapped ones.
TEST_F(MemoFixture, ClickAndDragFindLineAndColumn) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    memo->WordWrap = wrap;
    memo->SetText("abc\r\ndefghi\r\nxyz");
    ClickAt(At(1, "de"));
    EXPECT_EQ(memo->SelStart(), 7);
    HostType(form, u"X");
    EXPECT_EQ(memo->Text(), "abc\r\ndeXfghi\r\nxyz");
    ClickAt(At(2, "xyz"));
    EXPECT_EQ(memo->SelStart(), 17);
    // Right of a line's end: the end of that line; below the last line: the last line.
    ClickAt(TPoint{memo->TextArea().Right - 2, At(0, "").Y});
    EXPECT_EQ(memo->SelStart(), 3);
    ClickAt(TPoint{At(0, "x").X, memo->TextArea().Bottom - 2});
    EXPECT_EQ(memo->SelStart(), 15);
    // A drag from line 1 to line 3 selects across the line breaks.
    TPoint from = At(0, "a"), to = At(2, "xy");
    MouseDown(memo, from.X, from.Y);
    MouseMove(memo, to.X, to.Y, ssLeft);
    MouseUp(memo, to.X, to.Y);
    EXPECT_EQ(memo->SelStart(), 1);
    EXPECT_EQ(memo->SelText(), "bc\r\ndeXfghi\r\nxy");
  }
  // Wrapped: "aaaa bbbb" fits the width, "aaaa bbbb cccc" does not; the second visual line
  // starts with "cccc".
  const int w1 = Width("aaaa bbbb"), w2 = Width("aaaa bbbb cccc");
  memo->WordWrap = true;
  memo->SetWidth(memo->Width() - memo->TextArea().Width() + (w1 + w2) / 2);
  memo->SetText("aaaa bbbb cccc dddd\r\nende");
  EXPECT_EQ(memo->VisualLineCount(), 3);
  ClickAt(At(1, "cc"));
  EXPECT_EQ(memo->SelStart(), 12);
  ClickAt(At(2, "en"));
  EXPECT_EQ(memo->SelStart(), 23);
  // Right of a wrapped line the caret stays on that line, before the blank of the break.
  ClickAt(TPoint{memo->TextArea().Right - 1, At(0, "").Y});
  EXPECT_EQ(memo->SelStart(), 9);
  EXPECT_EQ(memo->VisualLineOf(memo->SelStart()), 0);
  // The cursor keys go by visual lines.
  SendKey(memo, VK_DOWN);
  EXPECT_EQ(memo->VisualLineOf(memo->SelStart()), 1);
  SendKey(memo, VK_HOME);
  EXPECT_EQ(memo->SelStart(), 10);
  SendKey(memo, VK_END);
  EXPECT_EQ(memo->SelStart(), 19);
}

// The caret inverts what is under it: white on the black description memo, black on white.
TEST_F(MemoFixture, CaretShowsOnDarkAndLightMemos) {
  struct Case { TColor back, font, caret; const char* shot; };
  for (Case c : {Case{clBlack, clAqua, clWhite, "memo_caret_black.png"},
                 Case{clWhite, clBlack, clBlack, "memo_caret_white.png"}}) {
    for (bool wrap : {false, true}) {
      memo->SetColor(c.back);
      memo->Font()->SetColor(c.font);
      memo->WordWrap = wrap;
      memo->SetText("Zeile eins\r\nZeile zwei");
      ClickAt(At(1, "Zeile"));
      ASSERT_EQ(memo->SelStart(), 17);
      auto bmp = Shot(wrap ? std::string("wrap_") + c.shot : c.shot);
      ASSERT_TRUE(bmp);
      const TRect a = memo->TextArea();
      const int x = 10 + a.Left + Width("Zeile"), y = 10 + a.Top + LineH() + LineH() / 2;
      EXPECT_EQ(bmp->Canvas()->Pixels(x, y), c.caret) << wrap;
      // Beside the caret (inside the blank after "Zeile") the background.
      EXPECT_EQ(bmp->Canvas()->Pixels(x + 1, y), c.back) << wrap;
    }
  }
}

// A selection dragged over two lines is drawn in the highlight colours: from its start to the
// end of the first line and the line break's blank, and the second line up to its end; the
// text outside it keeps the memo's colours.
TEST_F(MemoFixture, DraggedSelectionIsDrawnHighlighted) {
  memo->SetText("Zeile eins\r\nZeile zwei");
  const TPoint from = At(0, "Zeile "), to = At(1, "Zei");
  MouseDown(memo, from.X, from.Y);
  MouseMove(memo, to.X, to.Y, ssLeft);
  MouseUp(memo, to.X, to.Y);
  ASSERT_EQ(memo->SelText(), "eins\r\nZei");
  auto bmp = Shot("memo_selection.png");
  ASSERT_TRUE(bmp);
  const TColor back = ColorToRGB(clHighlight), text = ColorToRGB(clHighlightText);
  const TRect a = memo->TextArea();
  // Highlight and highlight-text pixels in a span of a visual line (memo text coordinates).
  auto count = [&](int line, int x1, int x2, TColor colour) {
    int n = 0;
    for (int y = a.Top + line * LineH(); y < a.Top + (line + 1) * LineH(); ++y)
      for (int x = a.Left + x1; x < a.Left + x2; ++x) n += bmp->Canvas()->Pixels(10 + x, 10 + y) == colour;
    return n;
  };
  const int eins = Width("Zeile eins"), zei = Width("Zei");
  const int area0 = (eins - Width("Zeile ")) * LineH(), area1 = zei * LineH();
  EXPECT_GT(count(0, Width("Zeile "), eins, back), area0 / 2);
  EXPECT_GT(count(0, Width("Zeile "), eins, text), 0);
  EXPECT_GT(count(0, eins, eins + Width(" ") - 1, back), 0);  // the line break
  EXPECT_GT(count(1, 0, zei, back), area1 / 2);
  EXPECT_GT(count(1, 0, zei, text), 0);
  // Outside: before it on the first line, behind it on the second.
  EXPECT_EQ(count(0, 0, Width("Zeile"), back), 0);
  EXPECT_EQ(count(1, zei + 1, Width("Zeile zwei"), back), 0);
}

// A long paragraph wraps within the width, loses no character, scrolls to the caret at its end
// and a typed key measures only the words it touched.
TEST_F(MemoFixture, LongParagraphWrapsOnceAndFollowsTheCaret) {
  // A word far wider than the memo, then one paragraph of 16,000 characters.
  AnsiString text = AnsiString(1500, 'x') + "\r\n";
  for (int i = 0; text.size() < 16000; ++i) text += "Wort" + std::to_string(i % 700) + (i % 9 ? " " : "  ");
  memo->SetText(text);
  const unsigned first = memo->LayoutMeasures();
  const int lines = memo->VisualLineCount();
  EXPECT_GT(lines, 100);
  EXPECT_LE(first, 700u + 2u * 1500u);  // every distinct word once, the long one cut in pieces
  // Lines cover the text in order and fit the width.
  const int area = memo->TextArea().Width();
  int pos = 0;
  for (int i = 0; i < lines; ++i) {
    int next = i + 1 < lines ? memo->VisualLineStart(i + 1) : static_cast<int>(text.size());
    AnsiString line = text.substr(static_cast<size_t>(pos), static_cast<size_t>(next - pos));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
    EXPECT_LE(Width(line.c_str()), area + 2) << i << " " << line;
    EXPECT_EQ(memo->VisualLineOf(pos), i);
    pos = next;
  }
  // The caret at the end: the view scrolls to it and draws it.
  memo->SetSelStart(static_cast<int>(text.size()));
  auto bmp = Shot("memo_long_paragraph.png");
  const int caretLine = memo->VisualLineOf(memo->SelStart());
  EXPECT_EQ(caretLine, lines - 1);
  EXPECT_GE(caretLine, memo->TopLine());
  EXPECT_LT(caretLine, memo->TopLine() + memo->VisibleLineCount());
  const TPoint cp = memo->PosToPoint(memo->SelStart());
  EXPECT_EQ(bmp->Canvas()->Pixels(10 + cp.X, 10 + cp.Y + LineH() / 2), clBlack);
  // Typing at the end and in the middle wraps only what changed.
  const unsigned before = memo->LayoutMeasures();
  HostType(form, u"ab");
  memo->SetSelStart(5000);
  HostType(form, u"Neu ");
  RenderToBitmap(form);
  EXPECT_LE(memo->LayoutMeasures() - before, 40u);
  EXPECT_EQ(memo->Text().substr(5000, 4), "Neu ");
}

// Scroll bars as ScrollBars asks, the wheel, and the caret brought back by typing.
TEST_F(MemoFixture, ScrollBarsAndWheelScroll) {
  AnsiString text;
  for (int i = 1; i <= 60; ++i) text += "Zeile " + std::to_string(i) + (i < 60 ? "\r\n" : "");
  memo->SetText(text);
  EXPECT_EQ(memo->VertScrollBar(), nullptr);
  memo->SetScrollBars(ssVertical);
  TScrollBar* bar = memo->VertScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(memo->HorzScrollBar(), nullptr);
  EXPECT_EQ(bar->Left() + bar->Width(), memo->Width() - 2);
  EXPECT_LE(memo->TextArea().Right, bar->Left());
  const int shown = memo->VisibleLineCount();
  EXPECT_EQ(bar->Max(), 59);
  EXPECT_EQ(bar->PageSize(), shown);
  // The down arrow, a click below the thumb, the wheel.
  Click(bar, bar->Width() / 2, bar->Height() - 3);
  EXPECT_EQ(memo->TopLine(), 1);
  Click(bar, bar->Width() / 2, bar->Height() - 25);
  EXPECT_EQ(memo->TopLine(), 1 + shown);
  Wheel(memo, 120);
  EXPECT_EQ(memo->TopLine(), shown - 2);
  Wheel(memo, -240);
  EXPECT_EQ(memo->TopLine(), shown + 4);
  EXPECT_EQ(bar->Position(), shown + 4);
  EXPECT_TRUE(memo->Focused());
  EXPECT_EQ(memo->SelStart(), 0);  // scrolling leaves the caret
  auto bmp = Shot("memo_scrolled.png");
  // The first line shown is "Zeile <shown + 5>": a click on it puts the caret there.
  ClickAt(At(0, "Zeile"));
  EXPECT_EQ(memo->CaretPos().Y, shown + 4);
  // Typing after scrolling away brings the caret back into view.
  memo->SetSelStart(0);
  Wheel(memo, -1200);
  HostType(form, u"A");
  EXPECT_EQ(memo->TopLine(), 0);
  EXPECT_EQ(memo->Text().substr(0, 6), "AZeile");
  Wheel(memo, -12000);
  EXPECT_EQ(memo->TopLine(), 60 - shown);

  // Without WordWrap the horizontal bar scrolls a long line; the caret at its end shows.
  memo->SetScrollBars(ssBoth);
  memo->WordWrap = false;
  memo->SetText(AnsiString(400, 'w') + "\r\nkurz");
  TScrollBar* h = memo->HorzScrollBar();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(memo->ScrollLeft(), 0);
  EXPECT_TRUE(h->Enabled());
  Click(h, h->Width() - 25, h->Height() / 2);
  EXPECT_EQ(memo->ScrollLeft(), memo->TextArea().Width());
  memo->SetSelStart(400);
  EXPECT_GT(memo->ScrollLeft(), Width(AnsiString(400, 'w').c_str()) - memo->TextArea().Width());
  const TPoint cp = memo->PosToPoint(400);
  EXPECT_GE(cp.X, memo->TextArea().Left);
  EXPECT_LT(cp.X, memo->TextArea().Right);
  Shot("memo_both_bars.png");
}

// The right mouse button gives the text menu; Ctrl+Tab types a tab even without WantTabs.
TEST_F(MemoFixture, RightClickMenuAndCtrlTab) {
  memo->SetText("eins zwei");
  memo->SetSelStart(5);
  memo->SetSelLength(4);
  PushModalAnswer(ChooseMenuItem("Ausschneiden"));
  Click(memo, 20, 20, mbRight);
  EXPECT_EQ(memo->Text(), "eins ");
  EXPECT_EQ(Clipboard()->AsText(), "zwei");
  ClickAt(At(0, ""));
  PushModalAnswer(ChooseMenuItem(A("Einfügen")));
  Click(memo, 20, 20, mbRight);
  EXPECT_EQ(memo->Text(), "zweieins ");
  PushModalAnswer(ChooseMenuItem(A("Rückgängig")));
  Click(memo, 20, 20, mbRight);
  EXPECT_EQ(memo->Text(), "eins ");
  // Disabled items: nothing to copy without a selection.
  PushModalAnswer([](TModalRequest& r) {
    EXPECT_EQ(r.Kind, mkPopup);
    for (int i = 0; i < r.Popup->Items()->Count(); ++i) {
      TMenuItem* it = r.Popup->Items()->Items(i);
      if (it->Caption() == "&Kopieren") {
        EXPECT_FALSE(it->Enabled);
      }
      if (it->Caption() == "Alles &markieren") {
        EXPECT_TRUE(it->Enabled);
      }
    }
    return mrCancel;
  });
  Click(memo, 20, 20, mbRight);

  // Ctrl+Tab: a tab at the caret, the focus stays; a plain Tab moves on.
  auto* next = new TEdit(form);
  next->SetParent(form);
  next->SetBounds(10, 250, 100, 21);
  memo->SetSelStart(4);
  HostKey(form, VK_TAB, ssCtrl);
  EXPECT_EQ(memo->Text(), "eins\t ");
  EXPECT_TRUE(memo->Focused());
  HostKey(form, VK_TAB);
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(memo->Text(), "eins\t ");
}

// Edits wrap only the paragraphs they touch: after each edit the lines equal those of a memo
// that laid out the same text from scratch.
TEST_F(MemoFixture, EditedTextWrapsAsAFreshLayout) {
  const char* pieces[] = {"Wort ", "lang", "\r\n", "  ", "\t", "x", "Donaudampfschifffahrt ", "\r\n\r\n", "a b c "};
  AnsiString text;
  unsigned seed = 7;
  auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  for (int step = 0; step < 300; ++step) {
    const int n = static_cast<int>(memo->Text().size());
    memo->SetSelStart(n ? static_cast<int>(next() % (n + 1)) : 0);
    if (next() % 3 == 0 && n > 0) {
      memo->SetSelLength(static_cast<int>(next() % 12));
      SendKey(memo, VK_DELETE);
    } else {
      for (char ch : AnsiString(pieces[next() % 9])) SendChar(memo, ch);
    }
    TMemo fresh(nullptr);
    fresh.SetParent(form);
    fresh.SetBounds(10, 10, 300, 200);
    fresh.SetText(memo->Text());
    ASSERT_EQ(memo->VisualLineCount(), fresh.VisualLineCount()) << step;
    for (int i = 0; i < fresh.VisualLineCount(); ++i)
      ASSERT_EQ(memo->VisualLineStart(i), fresh.VisualLineStart(i)) << step << " " << i;
  }
  EXPECT_GT(memo->VisualLineCount(), 20);
}

// Lines added at the end of the memo's lines make the text the lines joined by CR LF, as any
// other change of them does; typing goes on after them, and the layout is that of a memo
// given the whole text at once.
TEST_F(MemoFixture, AddedLinesJoinTheTextAsTheLinesDo) {
  struct Case { const char* before; std::vector<const char*> added; const char* text; };
  const Case cases[] = {
      {"", {"eins"}, "eins"},
      {"", {"", "zwei"}, "\r\nzwei"},
      {"a", {"b", "", "c"}, "a\r\nb\r\n\r\nc"},
      {"a\r\n", {"b"}, "a\r\nb"},
      {"\r\n", {"b"}, "\r\nb"},
      {"a\r\nb", {""}, "a\r\nb\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    memo->SetText(k.before);
    for (const char* line : k.added) memo->Lines()->Add(line);
    EXPECT_EQ(AnsiString(k.text), memo->Text());
    TMemo whole(nullptr);
    whole.Lines()->SetText(memo->Lines()->Text());
    EXPECT_EQ(whole.Lines()->Count(), memo->Lines()->Count());
  }
  // A line put in the middle, and added lines after it.
  memo->SetText("a");
  memo->Lines()->Add("c");
  memo->Lines()->Insert(1, "b");
  memo->Lines()->Add("d");
  EXPECT_EQ(AnsiString("a\r\nb\r\nc\r\nd"), memo->Text());
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  SendChar(memo, 'e');
  EXPECT_EQ(AnsiString("de"), memo->Lines()->Strings(3));
  for (int i = 0; i < 200; ++i) memo->Lines()->Add("Zeile " + std::to_string(i) + " mit Wort und Wort");
  TMemo fresh(nullptr);
  fresh.SetParent(form);
  fresh.SetBounds(memo->Left(), memo->Top(), memo->Width(), memo->Height());
  fresh.WordWrap = memo->WordWrap;
  fresh.SetText(memo->Text());
  ASSERT_EQ(fresh.VisualLineCount(), memo->VisualLineCount());
  EXPECT_EQ(204, memo->Lines()->Count());
}

}  // namespace
