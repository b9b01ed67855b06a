// Typing through the host window: key events and input-method commits as a German keyboard
// and an input method deliver them, read back from edit fields.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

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

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(w, &up);
}

void Commit(QWidget* w, const QString& text) {
  QInputMethodEvent e;
  e.setCommitString(text);
  QCoreApplication::sendEvent(w, &e);
}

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
  QWidget* host = nullptr;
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
    host = qthost::HostWidget(form);
    edit->SetFocus();
  }
  void TearDown() override {
    delete form;
    ClearModalHooks();
  }
};

TEST_F(HostKeys, GermanKeysTypeUmlautsPunctuationAndAltGrCharacters) {
  struct Stroke { int key; Qt::KeyboardModifiers mods; const char* utf8; };
  const Qt::KeyboardModifiers none = Qt::NoModifier, sh = Qt::ShiftModifier, ag = Qt::GroupSwitchModifier;
  const Stroke strokes[] = {
      {Qt::Key_M, none, "m"}, {Qt::Key_Udiaeresis, none, "ü"}, {Qt::Key_L, none, "l"},
      {Qt::Key_Colon, sh, ":"}, {Qt::Key_Backslash, ag, "\\"}, {Qt::Key_Question, sh, "?"},
      {Qt::Key_Underscore, sh, "_"}, {Qt::Key_ssharp, none, "ß"}, {Qt::Key_Minus, none, "-"},
      {Qt::Key_Adiaeresis, sh, "Ä"}, {Qt::Key_At, ag, "@"}, {0x20AC, ag, "€"}, {Qt::Key_BraceLeft, ag, "{"},
      {Qt::Key_BracketRight, ag, "]"}, {Qt::Key_Bar, ag, "|"}, {Qt::Key_AsciiTilde, ag, "~"},
      {Qt::Key_section, sh, "§"}, {Qt::Key_NumberSign, none, "#"}, {Qt::Key_mu, ag, "µ"},
  };
  std::string expected;
  for (const Stroke& s : strokes) {
    Key(host, s.key, s.mods, QString::fromUtf8(s.utf8));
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
  Key(host, Qt::Key_Udiaeresis, Qt::NoModifier, "ü");
  Key(host, Qt::Key_Colon, Qt::ShiftModifier, ":");
  Key(host, Qt::Key_At, Qt::GroupSwitchModifier, "@");
  Key(host, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
  Key(host, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  Key(host, Qt::Key_F5, Qt::NoModifier, QString());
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
  Commit(host, QString::fromUtf8("ê"));
  // Without one the host sends the dead key and the letter; the layer joins them.
  Key(host, Qt::Key_Dead_Circumflex, Qt::NoModifier, QString());
  Key(host, Qt::Key_E, Qt::NoModifier, "e");
  Key(host, Qt::Key_Dead_Acute, Qt::NoModifier, QString());
  Key(host, Qt::Key_E, Qt::ShiftModifier, "E");
  // Dead key + space: the accent; dead key + a letter without accented form: both.
  Key(host, Qt::Key_Dead_Circumflex, Qt::NoModifier, QString());
  Key(host, Qt::Key_Space, Qt::NoModifier, " ");
  Key(host, Qt::Key_Dead_Grave, Qt::ShiftModifier, QString());
  Key(host, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(AnsiToUtf8(edit->Text()), "êêÉ^`x");
}

TEST_F(HostKeys, CommittedStringsTypeEachCharacterAndUnmappedOnesAsQuestionMark) {
  Commit(host, QString::fromUtf8("Grüße aus Köln"));
  Commit(host, QString::fromUtf8(" łŁ\xF0\x9F\x98\x80!"));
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
  Key(host, Qt::Key_Adiaeresis, Qt::NoModifier, "ä");
  Commit(host, QString::fromUtf8("ł€"));
  EXPECT_EQ(w->got, W("äł€"));
}

TEST_F(HostKeys, EditingKeysInATextFieldGoBeforeTheMenuShortCut) {
  auto* menu = new TMainMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("&Übersicht");
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  item->ShortCut = ShortCut('V', ssCtrl);
  menu->Items()->Add(item);
  auto* find = new TMenuItem(menu);
  find->SetCaption("&Neu");
  int news = 0;
  find->OnClick = [&](TObject*) { ++news; };
  find->ShortCut = ShortCut('N', ssCtrl);
  menu->Items()->Add(find);
  form->SetMenu(menu);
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
