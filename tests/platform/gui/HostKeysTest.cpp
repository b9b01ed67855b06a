// Typing through the host window: key events and input-method commits as a German keyboard
// and an input method deliver them, read back from edit fields.
#include <gtest/gtest.h>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/MenuFixture.h"

using namespace testhooks;

namespace {

using Log = std::vector<std::string>;

// Writes down key-down, character and key-up messages.
class KeyLog : public TCustomControl {
  PELORIN_CLASS(KeyLog, TCustomControl)
 public:
  KeyLog(TComponent* owner, Log* log) : TCustomControl(owner), log_(log) {
    TabStop = true;
    SetBounds(0, 0, 50, 20);
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    auto shift = [&] {
      TShiftState s = KeyboardShiftState();
      return std::string(s & ssShift ? "S" : "") + (s & ssCtrl ? "C" : "") + (s & ssAlt ? "A" : "");
    };
    if (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) log_->push_back("down " + std::to_string(m.WParam) + shift());
    if (m.Msg == WM_CHAR) log_->push_back("char " + std::to_string(m.WParam));
    if (m.Msg == WM_KEYUP || m.Msg == WM_SYSKEYUP) log_->push_back("up " + std::to_string(m.WParam));
    TCustomControl::WndProc(m);
  }

 private:
  Log* log_;
};

// Every printable character of Windows-1252 (the five unassigned bytes left out).
AnsiString Printable1252() {
  AnsiString s;
  for (int b = 0x20; b <= 0xFF; ++b)
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) s += static_cast<char>(b);
  return s;
}

struct HostKeys : ::testing::Test {
  TForm* form = nullptr;
  TEdit* edit = nullptr;
  TMemo* memo = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetClientSize(400, 200);
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(0, 0, 300, 21);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(0, 30, 300, 100);
    form->Show();
    edit->SetFocus();
  }
  void TearDown() override {
    delete form;
    ClearModalHooks();
  }
};

TEST_F(HostKeys, GermanKeysTypeUmlautsPunctuationAndAltGrCharacters) {
  struct Stroke { uint32_t key; unsigned mods; const char* utf8; };
  const unsigned none = hmNone, sh = hmShift, ag = hmAltGr;
  const Stroke strokes[] = {
      {'M', none, "m"}, {0xDC, none, "ü"}, {'L', none, "l"},
      {':', sh, ":"}, {'\\', ag, "\\"}, {'?', sh, "?"},
      {'_', sh, "_"}, {0xDF, none, "ß"}, {'-', none, "-"},
      {0xC4, sh, "Ä"}, {'@', ag, "@"}, {0x20AC, ag, "€"}, {'{', ag, "{"},
      {']', ag, "]"}, {'|', ag, "|"}, {'~', ag, "~"},
      {0xA7, sh, "§"}, {'#', none, "#"}, {0xB5, ag, "µ"},
  };
  std::string expected;
  for (const Stroke& s : strokes) {
    HostKeyEvent(form, s.key, s.mods, W(s.utf8));
    expected += s.utf8;
  }
  EXPECT_EQ(AnsiToUtf8(edit->Text()), expected);
}

TEST_F(HostKeys, KeysKeepTheirCodesAndCharactersComeBetweenDownAndUp) {
  Log log;
  auto* c = new KeyLog(form, &log);
  c->SetParent(form);
  c->SetTop(150);
  c->SetFocus();
  HostKeyEvent(form, 0xDC, hmNone, W("ü"));
  HostKeyEvent(form, ':', hmShift, W(":"));
  HostKeyEvent(form, '@', hmAltGr, W("@"));
  HostKeyEvent(form, 'V', hmCtrl, WideString(1, char16_t(22)));
  HostKeyEvent(form, hkDelete, hmNone, WideString(1, char16_t(0x7F)));
  HostKeyEvent(form, hkF1 + 4, hmNone, WideString());
  EXPECT_EQ(log, (Log{"down 186", "char 252", "up 186",       // ü: VK_OEM_1
                      "down 190S", "char 58", "up 190",       // : on the period key
                      "down 81CA", "char 64", "up 81",        // AltGr+Q as Ctrl+Alt
                      "down 86C", "char 22", "up 86",         // Ctrl+V: #22
                      "down 46", "up 46",                     // Del types nothing
                      "down 116", "up 116"}));
}

TEST_F(HostKeys, WholeWindows1252RepertoireReachesEditAndMemo) {
  const AnsiString all = Printable1252();
  HostType(form, AnsiToWide(all));
  EXPECT_EQ(edit->Text(), all);
  memo->SetFocus();
  HostType(form, AnsiToWide(all));
  EXPECT_EQ(memo->Text(), all);
}

TEST_F(HostKeys, DeadKeysComposeByInputMethodOrWithoutOne) {
  // With an input method the dead key and the letter are its own; the letter comes as a commit.
  HostCommit(form, W("ê"));
  // Without one the host sends the dead key and the letter; the layer joins them.
  HostKeyEvent(form, hkDeadCircumflex, hmNone, WideString());
  HostKeyEvent(form, 'E', hmNone, W("e"));
  HostKeyEvent(form, hkDeadAcute, hmNone, WideString());
  HostKeyEvent(form, 'E', hmShift, W("E"));
  // Dead key + space: the accent; dead key + a letter without accented form: both.
  HostKeyEvent(form, hkDeadCircumflex, hmNone, WideString());
  HostKeyEvent(form, ' ', hmNone, W(" "));
  HostKeyEvent(form, hkDeadGrave, hmShift, WideString());
  HostKeyEvent(form, 'X', hmNone, W("x"));
  EXPECT_EQ(AnsiToUtf8(edit->Text()), "êêÉ^`x");
}

TEST_F(HostKeys, CommittedStringsTypeEachCharacterAndUnmappedOnesAsQuestionMark) {
  HostCommit(form, W("Grüße aus Köln"));
  HostCommit(form, W(" łŁ\xF0\x9F\x98\x80!"));
  EXPECT_EQ(AnsiToUtf8(edit->Text()), "Grüße aus Köln \x3F\x3F\x3F!");
}

// A window that takes wide characters gets them whole.
class WideLog : public TCustomControl {
  PELORIN_CLASS(WideLog, TCustomControl)
 public:
  explicit WideLog(TComponent* owner) : TCustomControl(owner) {
    TabStop = true;
    UnicodeChars = true;
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTCHARS;
      return;
    }
    TCustomControl::WndProc(m);
  }
  void KeyPressW(WideChar& k) override { got += k; }
  WideString got;
};

TEST_F(HostKeys, UnicodeWindowsGetUtf16Characters) {
  auto* w = new WideLog(form);
  w->SetParent(form);
  w->SetFocus();
  HostKeyEvent(form, 0xC4, hmNone, W("ä"));
  HostCommit(form, W("ł€"));
  EXPECT_EQ(w->got, W("äł€"));
}

TEST_F(HostKeys, EditingKeysInATextFieldGoBeforeTheMenuShortCut) {
  int clicks = 0, news = 0;
  testsupport::AddShortCutEntry(form, "&Übersicht", ShortCut('V', ssCtrl), clicks);
  testsupport::AddShortCutEntry(form, "&Neu", ShortCut('N', ssCtrl), news);
  memo->SetFocus();
  memo->SetText("Notiz ");
  memo->SetSelStart(6);
  Clipboard()->SetAsText(A("eingefügt"));
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(memo->Text(), A("Notiz eingefügt"));
  HostKey(form, 'A', ssCtrl);
  HostKey(form, 'X', ssCtrl);
  EXPECT_EQ(memo->Text(), "");
  EXPECT_EQ(Clipboard()->AsText(), A("Notiz eingefügt"));
  HostKey(form, 'Z', ssCtrl);
  EXPECT_EQ(memo->Text(), A("Notiz eingefügt"));
  // Other short-cuts still act in the field; the menu's Ctrl+V acts outside text fields.
  HostKey(form, 'N', ssCtrl);
  EXPECT_EQ(news, 1);
  Log log;
  auto* c = new KeyLog(form, &log);
  c->SetParent(form);
  c->SetTop(150);
  c->SetFocus();
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(memo->Text(), A("Notiz eingefügt"));
}

}  // namespace
