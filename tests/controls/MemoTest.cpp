#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "controls/tool_button_.h"
#include "controls/tools_memo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/controls/ControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class MemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
    memo = new TMyMemo(form);
    memo->SetParent(form);
    memo->SetBounds(100, 40, 300, 200);
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete form;
    Stil.Modern = true;
  }
  TForm* form = nullptr;
  TMyMemo* memo = nullptr;
};

TEST_F(MemoTest, MinimumLengthIgnoresTrailingLineBreaks) {
  memo->FehlerMinLength = 10;
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  memo->SetTextW(u"abcdefgh\r\n\r\n");
  EXPECT_EQ(memo->TextLength(), 8);
  EXPECT_TRUE(memo->Fehler());
  EXPECT_FALSE(memo->CheckMinLength());
  memo->SetTextW(u"abcdefghij\r\n");
  EXPECT_FALSE(memo->Fehler());
  EXPECT_GE(changes, 2);
  memo->SetTextW(u"\r\n\r");
  EXPECT_EQ(memo->TextLength(), 3);  // a lone CR at the end is no pair
}

TEST_F(MemoTest, InsertTextAtTheCaret) {
  memo->SetTextW(u"Anfang Ende");
  memo->SetSelStart(7);
  memo->InsertText(u"Mitte ", false);
  EXPECT_EQ(memo->GetTextW(), u"Anfang Mitte Ende");
  EXPECT_EQ(memo->GetSelStart(), 13);
  memo->SetSelStart(static_cast<int>(memo->GetTextW().size()));
  memo->InsertText(u"!", false);
  EXPECT_EQ(memo->GetTextW(), u"Anfang Mitte Ende!");
  EXPECT_EQ(memo->GetSelStart(), 18);
}

TEST_F(MemoTest, EditorThroughF4) {
  form->Show();
  memo->SetTextW(W("Größe"));
  memo->SetFocus();
  EXPECT_TRUE(memo->IsFocused());
  // Cancel leaves the text alone.
  int shown = 0;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    ++shown;
    EXPECT_EQ(r.Form->Caption(), "Text bearbeiten");
    return mrCancel;
  });
  testhooks::SendKey(memo->Inner(), VK_F4);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(memo->GetTextW(), W("Größe"));
  // OK takes the edited text back; the insert buttons put text at the caret.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    ++shown;
    auto* inner = static_cast<TMyMemo*>(nullptr);
    for (int i = 0; i < r.Form->ComponentCount(); ++i)
      if (auto* m = As<TMyMemo>(r.Form->Components(i))) inner = m;
    EXPECT_NE(inner, nullptr);
    EXPECT_FALSE(inner->EditorAllowed);
    inner->SetSelStart(static_cast<int>(inner->GetTextW().size()));
    static_cast<Tmybtn*>(r.Form->FindComponent("Trennzeile"))->Click(nullptr);
    return mrOk;
  });
  testhooks::SendKey(memo->Inner(), VK_F4);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(memo->GetTextW(), W("Größe") + WideString(80, u'-') + u"\r\n");
  // F4 with a shift key, or on a read-only memo, does nothing; the key handler stays the memo's.
  testhooks::SendKey(memo->Inner(), VK_F4, ssShift);
  memo->SetReadOnly(true);
  EXPECT_FALSE(memo->EditButton()->Visible());
  testhooks::SendKey(memo->Inner(), VK_F4);
  EXPECT_EQ(shown, 2);
  int keys = 0;
  memo->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
  testhooks::SendKey(memo->Inner(), 'A', ssCtrl);
  EXPECT_EQ(keys, 1);
}

TEST_F(MemoTest, DisabledLookAndCaptions) {
  memo->SetEnabled(false);
  EXPECT_FALSE(memo->Inner()->Enabled());
  EXPECT_EQ(memo->Inner()->Color(), RGB(240, 240, 240));
  EXPECT_FALSE(memo->EditButton()->Visible());
  testhooks::RenderToBitmap(memo);
  EXPECT_EQ(memo->Inner()->Color(), RGB(240, 240, 240));
  memo->SetEnabled(true);
  EXPECT_TRUE(memo->EditButton()->Visible());

  memo->SetCapLinks(W("Bemerkung"));
  ASSERT_NE(memo->LabelLinks(), nullptr);
  EXPECT_EQ(memo->LabelLinks()->Parent(), form);
  EXPECT_EQ(memo->LabelLinks()->Left(), 100 - memo->LabelLinks()->Width() - 4);
  memo->SetCapOben(W("Über"));
  EXPECT_EQ(memo->LabelOben()->Top(), 40 - memo->LabelOben()->Height() - 2);
  memo->SetVisible(false);
  EXPECT_FALSE(memo->LabelLinks()->Visible());
  memo->SetCapLinks(WideString());
  EXPECT_EQ(memo->LabelLinks(), nullptr);
}

TEST_F(MemoTest, IniKeepsTheLines) {
  memo->NameFeld = "Notiz";
  memo->SetTextW(W("Zeile 1\r\nZeile 2"));
  TIniFile2 ini("");
  ini.WriteControls(form, "M", false);
  EXPECT_EQ(ini.ReadString("M", "Notiz", ""), A("Zeile 1þZeile 2"));
  memo->Clear();
  ini.ReadControls(form, "M", false);
  EXPECT_EQ(memo->GetTextW(), W("Zeile 1\r\nZeile 2"));
}

TEST_F(MemoTest, Screenshots) {
  RegisterBuiltinResources();
  LoadToolImages();
  const std::string dir = testsupport::ScreenshotDir();
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    auto* host = controltest::ShotHost(420, 200);
    auto* a = new TMyMemo(host);
    a->SetParent(host);
    a->SetBounds(90, 24, 150, 150);
    a->SetCapLinks(W("Bemerkung"));
    a->SetCapOben(W("Oben"));
    a->FehlerMinLength = 50;
    a->SetTextW(W("Zu kurz"));
    auto* b = new TMyMemo(host);
    b->SetParent(host);
    b->SetBounds(250, 24, 150, 150);
    b->SetTextW(W("Gesperrt"));
    b->SetEnabled(false);
    host->Show();
    auto bmp = testhooks::RenderToBitmap(host);
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/memo_modern.png" : "/memo_classic.png")));
    delete host;
  }
  FreeToolImages();
}

// Text inserted before trailing line breaks goes to the caret, not behind the breaks; the editor
// window's insert buttons reach it the same way.
TEST_F(MemoTest, InsertBeforeTrailingLineBreaks) {
  memo->SetTextW(u"abc\r\n");
  memo->SetSelStart(3);
  memo->InsertText(u"X", false);
  EXPECT_EQ(memo->GetTextW(), u"abcX\r\n");
  EXPECT_EQ(memo->GetSelStart(), 4);
  memo->SetSelStart(6);
  memo->InsertText(u"Y", false);
  EXPECT_EQ(memo->GetTextW(), u"abcX\r\nY");

  form->Show();
  memo->SetTextW(u"Kopf\r\n\r\n");
  memo->SetSelStart(4);
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* b = static_cast<Tmybtn*>(r.Form->FindComponent("Trennzeile"));
    testhooks::Click(b, 5, 5);
    return mrOk;
  });
  testhooks::SendKey(memo->Inner(), VK_F4);
  EXPECT_EQ(memo->GetTextW(), u"Kopf" + WideString(80, u'-') + u"\r\n\r\n\r\n");
}

// A disabled memo shows the memo's own grey, not the button face.
TEST_F(MemoTest, DisabledMemoPaintsItsGrey) {
  form->Show();
  memo->SetTextW(u"Gesperrt");
  memo->SetEnabled(false);
  auto bmp = testhooks::RenderToBitmap(form);
  ASSERT_TRUE(bmp);
  // Inside the inner memo, right of the text and above the bottom edge.
  const TColor px = bmp->Canvas()->Pixels(100 + 250, 40 + 100);
  EXPECT_EQ(px, RGB(240, 240, 240)) << std::hex << px;
  EXPECT_NE(px, ColorToRGB(clBtnFace));
}

// The enlargement stays when the font changes later.
TEST_F(MemoTest, FontEnlargementSurvivesFontChanges) {
  memo->Font()->SetSize(9);
  memo->SetFontInc(3);
  EXPECT_EQ(memo->Inner()->Font()->Size(), 12);
  memo->Font()->SetSize(10);
  EXPECT_EQ(memo->Inner()->Font()->Size(), 13);
  TFont f;
  f.SetName("Arial");
  f.SetSize(8);
  memo->SetFont(f);
  EXPECT_EQ(memo->Inner()->Font()->Size(), 11);
  memo->SetFontInc(0);
  EXPECT_EQ(memo->Inner()->Font()->Size(), 8);
}

// The editor window carries the edit image as its icon; its heading stays on one line above
// the first insert button.
TEST_F(MemoTest, EditorWindowIconAndHeading) {
  RegisterBuiltinResources();
  LoadToolImages();
  tEditmemo editor;
  TForm* f = editor.Form();
  EXPECT_FALSE(f->Icon()->Empty());
  TLabel* head = nullptr;
  Tmybtn* first = static_cast<Tmybtn*>(f->FindComponent("LangDatum"));
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* l = As<TLabel>(f->Components(i)); l && l->Caption() == A("Text einfügen:")) head = l;
  ASSERT_NE(head, nullptr);
  ASSERT_NE(first, nullptr);
  f->Show();
  EXPECT_TRUE(testhooks::RenderToPNG(f, testsupport::BuildDir() + "/screenshots/memo_editor.png"));
  EXPECT_LE(head->Top() + head->Height(), first->Top());
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*head->Font());
  EXPECT_LT(head->Height(), 2 * measure.Canvas()->TextHeight("Ay"));
  FreeToolImages();
}

TMyMemo* EditorMemo(TCustomForm* f) {
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* m = As<TMyMemo>(f->Components(i))) return m;
  return nullptr;
}

// F4 opens the editor with the focus in its memo, so typed text lands there and a blank does
// not press OK; Ctrl+Tab types a tab; an inserted date is one step Ctrl+Z takes back.
TEST_F(MemoTest, EditorTakesTypingTabsAndUndoesAnInsertedDate) {
  form->Show();
  memo->SetFocus();
  bool shown = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shown = true;
    TMyMemo* m = EditorMemo(r.Form);
    EXPECT_NE(m, nullptr);
    if (!m) return mrCancel;
    EXPECT_TRUE(m->IsFocused());
    EXPECT_EQ(m->ScrollBars(), ssVertical);
    EXPECT_NE(m->Inner()->VertScrollBar(), nullptr);
    testhooks::HostType(r.Form, u"Hallo Welt");
    EXPECT_EQ(r.Form->ModalResult(), mrNone);
    testhooks::HostKey(r.Form, VK_TAB, ssCtrl);
    testhooks::HostKey(r.Form, VK_RETURN);
    EXPECT_EQ(m->GetTextW(), u"Hallo Welt\t\r\n");
    EXPECT_TRUE(m->IsFocused());
    auto* date = static_cast<Tmybtn*>(r.Form->FindComponent("Datum"));
    testhooks::Click(date, 5, 5);
    EXPECT_TRUE(m->IsFocused());
    EXPECT_GT(m->GetTextW().size(), 13u);
    testhooks::HostKey(r.Form, 'Z', ssCtrl);
    EXPECT_EQ(m->GetTextW(), u"Hallo Welt\t\r\n");
    testhooks::HostType(r.Form, u"!");
    return mrOk;
  });
  testhooks::HostKey(form, VK_F4);
  EXPECT_TRUE(shown);
  EXPECT_EQ(memo->GetTextW(), u"Hallo Welt\t\r\n!");

  // InsertText inside the text is undone the same way.
  memo->SetFocus();
  memo->SetSelStart(5);
  memo->InsertText(u" 24.12.2026", true);
  EXPECT_EQ(memo->GetTextW(), u"Hallo 24.12.2026 Welt\t\r\n!");
  EXPECT_EQ(memo->GetSelStart(), 16);
  testhooks::HostKey(form, 'Z', ssCtrl);
  EXPECT_EQ(memo->GetTextW(), u"Hallo Welt\t\r\n!");
}

// A click on the second line of the library's memo puts the caret there.
TEST_F(MemoTest, ClickOnALinePutsTheCaretThere) {
  form->Show();
  memo->SetTextW(u"abc\r\ndefghi\r\nxyz");
  TMemo* in = memo->Inner();
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*in->Font());
  const int lh = measure.Canvas()->TextHeight("Wg");
  testhooks::Click(in, in->TextArea().Left + measure.Canvas()->TextWidth("de"), in->TextArea().Top + lh + lh / 2);
  EXPECT_TRUE(memo->IsFocused());
  EXPECT_EQ(memo->GetSelStart(), 7);
  testhooks::HostType(form, u"X");
  EXPECT_EQ(memo->GetTextW(), u"abc\r\ndeXfghi\r\nxyz");
  testhooks::HostKey(form, VK_END);
  EXPECT_EQ(memo->GetSelStart(), 12);
  auto bmp = testhooks::RenderToBitmap(form);
  EXPECT_TRUE(testhooks::RenderToPNG(form, testsupport::ScreenshotDir() + "/memo_white_caret.png"));
  const int x = 100 + in->Left() + in->TextArea().Left + measure.Canvas()->TextWidth("deXfghi");
  const int y = 40 + in->Top() + in->TextArea().Top + lh + lh / 2;
  // The focused memo's fill, and the caret in its inverse.
  const TColor back = bmp->Canvas()->Pixels(x + 1, y);
  EXPECT_EQ(back, ColorToRGB(in->Color()));
  EXPECT_EQ(bmp->Canvas()->Pixels(x, y), back ^ 0xFFFFFF);
}

// The library's memo edits by words and whole line breaks and opens its text menu from the
// keyboard, past its own key hook.
TEST_F(MemoTest, WordsLineBreaksAndTheTextMenuThroughTheLibraryMemo) {
  form->Show();
  memo->SetTextW(u"Hallo Welt\r\nzweite Zeile");
  TMemo* in = memo->Inner();
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*in->Font());
  const int lh = measure.Canvas()->TextHeight("Wg");
  testhooks::HostDblClick(in, in->TextArea().Left + measure.Canvas()->TextWidth("Hallo We"), in->TextArea().Top + lh / 2);
  EXPECT_TRUE(memo->IsFocused());
  EXPECT_EQ(in->SelText(), "Welt");
  testhooks::HostType(form, u"Leute");
  EXPECT_EQ(memo->GetTextW(), u"Hallo Leute\r\nzweite Zeile");
  testhooks::HostKey(form, 'Z', ssCtrl);
  EXPECT_EQ(memo->GetTextW(), u"Hallo Welt\r\nzweite Zeile");
  // Ctrl+Right to the second line, Backspace joins the lines, Ctrl+Left goes back a word.
  memo->SetSelStart(0);
  for (int i = 0; i < 3; ++i) testhooks::HostKey(form, VK_RIGHT, ssCtrl);
  EXPECT_EQ(memo->GetSelStart(), 12);
  testhooks::HostKey(form, VK_BACK);
  testhooks::HostKey(form, VK_LEFT, ssCtrl | ssShift);
  EXPECT_EQ(in->SelText(), "Welt");
  EXPECT_EQ(memo->GetTextW(), u"Hallo Weltzweite Zeile");
  TPopupMenu* shown = nullptr;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shown = r.Popup;
    return testhooks::ChooseMenuItem("Kopieren")(r);
  });
  testhooks::HostKey(form, VK_F10, ssShift);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, in->TextMenu());
}

// A shown memo paints once and then sleeps: its paint asks for no further paint of itself.
TEST_F(MemoTest, ShownMemoPaintsOnceAndSleeps) {
  memo->SetTextW(u"Zeile 1\r\nZeile 2");
  memo->SetReadOnly(true);
  auto settle = [](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Application()->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  form->Show();
  settle(300);
  testhooks::StartHostPaintCount(form);
  settle(1000);
  EXPECT_EQ(testhooks::HostPaintCount(form), 0) << "paints in a second without input";
  // A change still paints.
  memo->SetTextW(u"Zeile 3");
  settle(200);
  EXPECT_GE(testhooks::HostPaintCount(form), 1);
}

}  // namespace
