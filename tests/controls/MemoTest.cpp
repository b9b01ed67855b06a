#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_button_.h"
#include "controls/tools_memo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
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
  const std::string dir = testsupport::BuildDir() + "/screenshots";
  std::filesystem::create_directories(dir);
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    auto* host = new TForm(nullptr);
    host->SetBounds(0, 0, 420, 200);
    host->SetColor(Stil.BackColor);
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

}  // namespace
