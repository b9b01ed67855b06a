// Test hooks: the key events a German keyboard gives a form's host window.
#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/TestHooks.h"

namespace {

struct HostStroke {
  int key = 0;
  Qt::KeyboardModifiers mods;
  int dead = 0;  // dead key pressed before (0: none)
};

// Levels of the German layout: plain, Shift, AltGr, Shift+AltGr, per key (same column in
// each string); u'\0' where the level types nothing useful here.
struct LayoutRow {
  const char16_t* plain;
  const char16_t* shift;
  const char16_t* altgr;
  const char16_t* shiftAltgr;
};
const LayoutRow kRows[] = {
    {u"1234567890\u00DF", u"!\"\u00A7$%&/()=?", u"\u00B9\u00B2\u00B3\u00BC\u00BD\u00AC{[]}\\",
     u"\u00A1\0\u00A3\u00A4\0\0\0\u2122\u00B1\u00B0\u00BF"},
    {u"qwertzuiop\u00FC+", u"QWERTZUIOP\u00DC*", u"@\0\u20AC\u00B6\0\0\0\0\u00F8\u00FE\0~",
     u"\0\0\0\u00AE\0\0\0\0\u00D8\u00DE\0\0"},
    {u"asdfghjkl\u00F6\u00E4#", u"ASDFGHJKL\u00D6\u00C4'", u"\u00E6\0\u00F0\0\0\0\0\0\0\0\0\u2019",
     u"\u00C6\0\u00D0\u00AA\0\0\0\0\0\0\0\0"},
    {u"<yxcvbnm,.-", u">YXCVBNM;:_", u"|\u00BB\u00AB\u00A2\u201E\u201C\u201D\u00B5\u00B7\u2026\u2013",
     u"\u00A6\u203A\u2039\u00A9\u201A\u2018\u2019\u00BA\u00D7\u00F7\u2014"},
};

// The Qt key of a character key: its upper-case letter or its own code.
int KeyOf(char16_t c) {
  QChar q(c);
  if (c < 0x80 && q.isLetter()) return q.toUpper().unicode();
  if (q.isLetter() && q.toUpper() != q && c != 0x00DF && c != 0x00B5) return q.toUpper().unicode();
  return c;
}

bool FindKey(char16_t c, HostStroke& s) {
  if (c == u' ') {
    s = HostStroke{Qt::Key_Space, Qt::NoModifier, 0};
    return true;
  }
  for (const LayoutRow& r : kRows) {
    const char16_t* levels[] = {r.plain, r.shift, r.altgr, r.shiftAltgr};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::GroupSwitchModifier,
                                          Qt::ShiftModifier | Qt::GroupSwitchModifier};
    size_t n = std::char_traits<char16_t>::length(r.plain);
    for (int l = 0; l < 4; ++l)
      for (size_t i = 0; i < n; ++i)
        if (levels[l][i] == c && c != 0) {
          s = HostStroke{KeyOf(c), mods[l], 0};
          return true;
        }
  }
  // Dead keys: ^ (left of 1), acute and grave (right of ß), then the letter or a space.
  struct Dead {
    int key;
    Qt::KeyboardModifiers mods;
    char16_t mark;
  };
  const Dead dead[] = {{Qt::Key_Dead_Circumflex, Qt::NoModifier, 0x0302},
                       {Qt::Key_Dead_Acute, Qt::NoModifier, 0x0301},
                       {Qt::Key_Dead_Grave, Qt::ShiftModifier, 0x0300}};
  const char16_t alone[] = {u'^', 0x00B4, u'`'};
  for (int d = 0; d < 3; ++d) {
    if (c == alone[d]) {
      s = HostStroke{Qt::Key_Space, Qt::NoModifier, d + 1};
      return true;
    }
    QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_D);
    if (decomposed.size() == 2 && decomposed[1].unicode() == dead[d].mark) {
      char16_t base = decomposed[0].unicode();
      HostStroke b;
      if (!FindKey(base, b) || b.mods & Qt::GroupSwitchModifier) return false;
      s = HostStroke{b.key, b.mods, d + 1};
      return true;
    }
  }
  return false;
}

void Send(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent e(type, key, mods, text);
  QCoreApplication::sendEvent(w, &e);
}

void Stroke(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
  Send(w, QEvent::KeyPress, key, mods, text);
  Send(w, QEvent::KeyRelease, key, mods, text);
}

}  // namespace

namespace testhooks {

void HostType(TCustomForm* form, const WideString& text) {
  QWidget* w = qthost::HostWidget(form);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    HostStroke s;
    if (!FindKey(c, s)) {
      // No key for it: compose or an input method commits it.
      HostCommit(form, WideString(1, c));
      continue;
    }
    if (s.dead) {
      const int deadKeys[] = {Qt::Key_Dead_Circumflex, Qt::Key_Dead_Acute, Qt::Key_Dead_Grave};
      Stroke(w, deadKeys[s.dead - 1], s.dead == 3 ? Qt::ShiftModifier : Qt::NoModifier, QString());
      // Without an input method the host sends the next key as it is.
      QChar base = s.key == Qt::Key_Space ? QChar(u' ') : QString(QChar(c)).normalized(QString::NormalizationForm_D)[0];
      Stroke(w, s.key, s.mods, QString(base));
      continue;
    }
    Stroke(w, s.key, s.mods, QString(QChar(c)));
  }
}

void HostCommit(TCustomForm* form, const WideString& text) {
  QWidget* w = qthost::HostWidget(form);
  QInputMethodEvent e;
  e.setCommitString(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  QCoreApplication::sendEvent(w, &e);
}

void HostKey(TCustomForm* form, uint16_t vk, TShiftState shift) {
  QWidget* w = qthost::HostWidget(form);
  int key = 0;
  QString text;
  if (vk >= 'A' && vk <= 'Z') {
    key = Qt::Key_A + (vk - 'A');
    text = QString(QChar((shift & ssShift) ? vk : vk + 32));
  } else if (vk >= '0' && vk <= '9') {
    key = Qt::Key_0 + (vk - '0');
    text = QString(QChar(vk));
  } else if (vk >= VK_F1 && vk <= VK_F12) {
    key = Qt::Key_F1 + (vk - VK_F1);
  } else {
    struct Named {
      uint16_t vk;
      int key;
      char16_t text;
    };
    const Named named[] = {{VK_RETURN, Qt::Key_Return, u'\r'}, {VK_ESCAPE, Qt::Key_Escape, 0x1B},
                           {VK_TAB, Qt::Key_Tab, u'\t'},       {VK_BACK, Qt::Key_Backspace, 0x08},
                           {VK_DELETE, Qt::Key_Delete, 0x7F},  {VK_INSERT, Qt::Key_Insert, 0},
                           {VK_HOME, Qt::Key_Home, 0},         {VK_END, Qt::Key_End, 0},
                           {VK_LEFT, Qt::Key_Left, 0},         {VK_RIGHT, Qt::Key_Right, 0},
                           {VK_UP, Qt::Key_Up, 0},             {VK_DOWN, Qt::Key_Down, 0},
                           {VK_PRIOR, Qt::Key_PageUp, 0},      {VK_NEXT, Qt::Key_PageDown, 0},
                           {VK_SPACE, Qt::Key_Space, u' '},      {VK_APPS, Qt::Key_Menu, 0}};
    for (const Named& n : named)
      if (n.vk == vk) {
        key = n.key;
        if (n.text) text = QString(QChar(n.text));
      }
  }
  if (!key) return;
  Qt::KeyboardModifiers mods;
  if (shift & ssShift) mods |= Qt::ShiftModifier;
  if (shift & ssCtrl) mods |= Qt::ControlModifier;
  if (shift & ssAlt) mods |= Qt::AltModifier;
  // The host's text of Ctrl+letter is the control character.
  if ((shift & ssCtrl) && vk >= 'A' && vk <= 'Z') text = QString(QChar(vk - 'A' + 1));
  Stroke(w, key, mods, text);
}

// ---- raw host key events

namespace {

// Where the host sends keys while one of its own dialogs runs: an open list, else the focused
// control of the dialog.
QWidget* HostDialogFocus() {
  QWidget* top = QApplication::activePopupWidget();
  if (!top) top = QApplication::activeModalWidget();
  if (!top) return QApplication::focusWidget();
  QWidget* f = top->focusWidget();
  return f ? f : top;
}

int QtKeyOf(uint32_t key) {
  if (key >= hkF1 && key < hkF1 + 24) return Qt::Key_F1 + static_cast<int>(key - hkF1);
  switch (key) {
    case hkEscape: return Qt::Key_Escape;
    case hkTab: return Qt::Key_Tab;
    case hkBackspace: return Qt::Key_Backspace;
    case hkReturn: return Qt::Key_Return;
    case hkEnter: return Qt::Key_Enter;
    case hkInsert: return Qt::Key_Insert;
    case hkDelete: return Qt::Key_Delete;
    case hkHome: return Qt::Key_Home;
    case hkEnd: return Qt::Key_End;
    case hkLeft: return Qt::Key_Left;
    case hkUp: return Qt::Key_Up;
    case hkRight: return Qt::Key_Right;
    case hkDown: return Qt::Key_Down;
    case hkPageUp: return Qt::Key_PageUp;
    case hkPageDown: return Qt::Key_PageDown;
    case hkShift: return Qt::Key_Shift;
    case hkControl: return Qt::Key_Control;
    case hkAlt: return Qt::Key_Alt;
    case hkAltGr: return Qt::Key_AltGr;
    case hkCapsLock: return Qt::Key_CapsLock;
    case hkDeadGrave: return Qt::Key_Dead_Grave;
    case hkDeadAcute: return Qt::Key_Dead_Acute;
    case hkDeadCircumflex: return Qt::Key_Dead_Circumflex;
    case hkDeadTilde: return Qt::Key_Dead_Tilde;
    case hkDeadDiaeresis: return Qt::Key_Dead_Diaeresis;
    case hkMenu: return Qt::Key_Menu;
    default: break;
  }
  // Character keys carry their character, as the host's own key codes do.
  return key < 0x110000 ? static_cast<int>(key) : 0;
}

}  // namespace

void HostKeyEvent(TCustomForm* form, uint32_t key, unsigned modifiers, const WideString& text,
                  THostKeyAction action) {
  const int qkey = QtKeyOf(key);
  if (!qkey) return;
  Qt::KeyboardModifiers mods;
  if (modifiers & hmShift) mods |= Qt::ShiftModifier;
  if (modifiers & hmCtrl) mods |= Qt::ControlModifier;
  if (modifiers & hmAlt) mods |= Qt::AltModifier;
  if (modifiers & hmAltGr) mods |= Qt::GroupSwitchModifier;
  if (modifiers & hmKeypad) mods |= Qt::KeypadModifier;
  const QString qtext = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  QWidget* w = form ? qthost::HostWidget(form) : HostDialogFocus();
  if (!w) return;
  if (action & hkaPress) Send(w, QEvent::KeyPress, qkey, mods, qtext);
  if (action & hkaRelease) Send(w, QEvent::KeyRelease, qkey, mods, qtext);
}

}  // namespace testhooks
