// Typing into the library's edit field and memo through the host window's key events, as a
// German keyboard and an input method deliver them.
#include <gtest/gtest.h>

#include "controls/tool_edit_.h"
#include "controls/tools_memo.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/MenuFixture.h"
#include "services/tools_style.h"

using namespace testhooks;

namespace {

// Every printable character of Windows-1252 as UTF-16.
WideString Printable1252() {
  AnsiString s;
  for (int b = 0x20; b <= 0xFF; ++b)
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) s += static_cast<char>(b);
  return AnsiToWide(s);
}

class HostTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultStil();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
    edit = new TEdit2(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 400, 20);
    memo = new TMyMemo(form);
    memo->SetParent(form);
    memo->SetBounds(10, 40, 400, 200);
    form->Show();
  }
  void TearDown() override {
    ClearModalHooks();
    delete form;
  }
  TForm* form = nullptr;
  TEdit2* edit = nullptr;
  TMyMemo* memo = nullptr;
};

TEST_F(HostTyping, WholeRepertoireAltGrAndDeadKeysReachEditAndMemo) {
  // AltGr characters, dead-key letters (^ then e gives ê) and the rest of the repertoire.
  const WideString text = W("@€\\{ê Âá`^") + Printable1252();
  edit->SetFocus();
  HostType(form, text);
  EXPECT_EQ(edit->StoredText(), text);
  memo->Inner()->SetFocus();
  HostType(form, text);
  EXPECT_EQ(memo->GetTextW(), text);
}

TEST_F(HostTyping, InputMethodCommitsAndTheIssueExample) {
  edit->SetFocus();
  HostType(form, W("mül:\\?_ß-"));
  HostCommit(form, W(" Grüße"));
  EXPECT_EQ(edit->StoredText(), W("mül:\\?_ß- Grüße"));
  memo->Inner()->SetFocus();
  HostType(form, W("MÜLLER"));
  HostCommit(form, W("ê"));
  EXPECT_EQ(memo->GetTextW(), W("MÜLLERê"));
}

TEST_F(HostTyping, CtrlVPastesIntoTheFieldsNotTheMenu) {
  int clicks = 0;
  testsupport::AddShortCutEntry(form, "&Übersicht", ShortCut('V', ssCtrl), clicks);
  Clipboard()->SetAsWideText(u"Ablage");
  memo->Inner()->SetFocus();
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(memo->GetTextW(), u"Ablage");
  edit->SetFocus();
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(edit->StoredText(), u"Ablage");
  EXPECT_EQ(clicks, 0);
}

}  // namespace
