/*
 * Tests the message boxes built by MessageDialog, MessageDialogButtons, ShowInfoMessage and
 * ShowErrorReport by answering them through queued modal hooks. Each handler given to
 * PushModalAnswer handles the next box that opens, so it must be pushed before the call that shows
 * the box. Answer captures the box into a Seen, can render it to a PNG in the build directory's
 * screenshots folder, and then clicks the button named "btn<index>" or cancels. The tests check
 * what each call returns: modal result codes for the standard buttons, and the index of the
 * pressed button, or -1 when the box is closed, for button lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"
#include "services/tools_msgbox_factory.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

// What a box looked like when it was shown.
struct Seen {
  // Each vector below is indexed like the buttons btn0, btn1, and so on.
  std::string caption, text;
  std::vector<std::string> buttons, images;
  std::vector<bool> cancel;
  int clientWidth = 0;
};

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgrammInfo.Reset();
    SetDefaultStil();
    CreateSprachcollector();
    testhooks::ClearModalHooks();
    ResetBeepCount();
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    FreeSprachcollector();
  }
  // The loop stops at the first missing "btn<i>", so only gap-free numbering is seen. The image
  // name and the cancel flag come from MessageBoxParts for each button.
  static Seen Look(TCustomForm* f) {
    Seen s;
    s.caption = f->Caption();
    s.text = As<TControl>(f->FindComponent("lblText"))->Caption();
    s.clientWidth = f->ClientWidth();
    for (int i = 0;; ++i) {
      auto* b = As<TControl>(f->FindComponent("btn" + std::to_string(i)));
      if (!b) break;
      s.buttons.push_back(b->Caption());
      s.images.push_back(MessageBoxParts().ButtonImage(b));
      s.cancel.push_back(MessageBoxParts().IsCancelButton(b));
    }
    return s;
  }
  // Looks at the box, then presses a button by index (-1: closes it without one).
  void Answer(int index, Seen* seen = nullptr, const std::string& png = std::string()) {
    testhooks::PushModalAnswer([=](TModalRequest& r) {
      if (seen) *seen = Look(r.Form);
      if (!png.empty()) {
        std::string dir = std::string(std::getenv("PELORIN_BUILD_DIR")) + "/screenshots";
        std::filesystem::create_directories(dir);
        testhooks::RenderToPNG(r.Form, dir + "/" + png);
      }
      if (index < 0) return mrCancel;
      auto* b = As<TControl>(r.Form->FindComponent("btn" + std::to_string(index)));
      testhooks::Click(b, 5, 5);
      return mrNone;
    });
  }
  // Sends one key to the next box shown and leaves the outcome to the box.
  void PressKey(uint16_t vk) {
    testhooks::PushModalAnswer([=](TModalRequest& r) {
      testhooks::SendKey(r.Form, vk);
      return mrNone;
    });
  }
};

// Type 9 is outside the four named types and still shows the "Information" caption. Each box, the
// fallback one included, raises the beep count by one, which the running total beeps checks.
TEST_F(MessageBoxTest, FourTypesWithTitlesIconsAndSounds) {
  struct Case {
    uint8_t type;
    const char* title;
    const char* png;
  } cases[] = {
      {mtWarning, "Warnung", "msgbox_warning.png"},
      {mtError, "Fehler", "msgbox_error.png"},
      {mtInformation, "Information", "msgbox_information.png"},
      {mtConfirmation, "Bestätigen", "msgbox_confirmation.png"},
      {9, "Information", ""},
  };
  int beeps = 0;
  for (const Case& c : cases) {
    Seen s;
    Answer(0, &s, c.png);
    int r = MessageDialogButtons(W("Die Datei %a ist schreibgeschützt. Trotzdem öffnen?|Größe.txt"), c.type,
                                 W("j|n|bi_retry wiederholen"));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s.caption, A(c.title));
    EXPECT_EQ(s.text, A("Die Datei Größe.txt ist schreibgeschützt. Trotzdem öffnen?"));
    EXPECT_EQ(BeepCount(), ++beeps);
  }
}

// The buttons come out in a fixed order, Yes, No, Cancel, whatever the order of the flags.
// Pressing index 1, "Nein", returns 7, and closing without a button returns 2.
TEST_F(MessageBoxTest, StandardButtonsInFixedOrderWithModalResults) {
  Seen s;
  Answer(1, &s);
  EXPECT_EQ(MessageDialog("Speichern?", mtConfirmation, mbCancel | mbNo | mbYes), 7);
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"&Ja, bitte", "Nein, danke", "&Abbrechen"}));
  EXPECT_EQ(s.images, (std::vector<std::string>{"bi_ok", "bi_cancel", "bi_cancel"}));
  EXPECT_EQ(s.cancel, (std::vector<bool>{false, false, true}));

  Answer(-1);  // closed without a button
  EXPECT_EQ(MessageDialog("Speichern?", mtConfirmation, mbCancel | mbNo | mbYes), 2);

  Answer(0, &s);
  // 0xFF shows all eight standard buttons, and results pairs each position with the value
  // MessageDialog returns when that button is pressed.
  EXPECT_EQ(MessageDialog("alles", mtWarning, 0xFF), 6);
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"&Ja, bitte", "&Ok", "Nein, danke", "A&lle", "&Ignorieren",
                                                 "&Wiederholen", "&Abbrechen", "&Abbrechen"}));
  const int results[] = {6, 1, 7, 8, 5, 4, 3, 2};
  for (int i = 0; i < 8; ++i) {
    Answer(i);
    EXPECT_EQ(MessageDialog("alles", mtWarning, 0xFF), results[i]) << i;
  }
}

TEST_F(MessageBoxTest, ButtonListCodesCaptionsAndImages) {
  Seen s;
  Answer(2, &s, "msgbox_buttons.png");
  // The list spells out how items are read. "bi_retry wiederholen" is an image name followed by a
  // caption, "ALLE" becomes the standard "A&lle" while "All" and "aLL" stay as typed, "speichern"
  // gets the bi_save image, and the trailing empty item adds no button. Pressing index 2 returns
  // 2.
  EXPECT_EQ(MessageDialogButtons("Was tun?", mtConfirmation, "bi_retry wiederholen|ALLE|All|aLL|speichern|y|o|"), 2);
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"wiederholen", "A&lle", "All", "aLL", "speichern", "&Ja, bitte", "&Ok"}));
  EXPECT_EQ(s.images, (std::vector<std::string>{"bi_retry", "", "", "", "bi_save", "bi_ok", "bi_ok"}));
  // An empty item is a button without caption.
  Answer(1, &s);
  // An empty item between two others does give a button, with an empty caption.
  EXPECT_EQ(MessageDialogButtons("x", mtInformation, "o||a"), 1);
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"&Ok", "", "&Abbrechen"}));
}

// A name outside 1252 (an archive renamed to it) is shown whole, not as '?'.
TEST_F(MessageBoxTest, TextOutside1252IsShownWhole) {
  // The quotes and letters are outside code page 1252, so the label's wide caption is compared
  // whole.
  const WideString text = u"Das Archiv \u201E\u03A9mega \u0424\u043E\u0442\u043E\u201C gibt es schon.";
  WideString shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shown = As<TLabel>(r.Form->FindComponent("lblText"))->CaptionW();
    std::string dir = std::string(std::getenv("PELORIN_BUILD_DIR")) + "/screenshots";
    std::filesystem::create_directories(dir);
    testhooks::RenderToPNG(r.Form, dir + "/msgbox_wide.png");
    return mrCancel;
  });
  MessageDialogButtons(text, mtWarning, W("o"));
  EXPECT_EQ(shown, text);
}

TEST_F(MessageBoxTest, EscPressesTheCancelButton) {
  PressKey(VK_ESCAPE);
  // "a" is the cancel button, so Esc returns its index, 1.
  EXPECT_EQ(MessageDialogButtons("Laufwerk %a: nicht bereit.|D", mtWarning, "bi_retry wiederholen|a"), 1);
  // One button is the cancel button.
  PressKey(VK_ESCAPE);
  // A box with a single button treats it as the cancel button, so Esc returns 0.
  EXPECT_EQ(MessageDialogButtons("Fertig.", mtInformation, "o"), 0);
  // Without a cancel button Esc does nothing; the box is then closed: -1.
  testhooks::PushModalAnswer([](TModalRequest& r) {
    testhooks::SendKey(r.Form, VK_ESCAPE);
    return mrCancel;
  });
  // With "j|n" there is no cancel button, so Esc is ignored and the handler's mrCancel makes the
  // call return -1.
  EXPECT_EQ(MessageDialogButtons("Wahl", mtConfirmation, "j|n"), -1);
}

TEST_F(MessageBoxTest, LayoutWidths) {
  Seen s;
  Answer(0, &s);
  ShowInfoMessage("Fertig.");
  // A short text gives a client width of 200.
  EXPECT_EQ(s.clientWidth, 200);
  // A long text wraps at three fifths of the screen.
  testhooks::PushModalAnswer([](TModalRequest& r) {
    auto* l = As<TLabel>(r.Form->FindComponent("lblText"));
    // Integer division comes first, so a screen 1920 wide gives 1920 / 5 * 3 = 1152.
    EXPECT_EQ(l->Width(), Screen()->Width() / 5 * 3);
    EXPECT_TRUE(l->WordWrap());
    EXPECT_GT(l->Height(), 20);
    return mrCancel;
  });
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "Viele Wörter ";
  ShowInfoMessage(A(longText.c_str()));
}

// A text far taller than the screen: the box fits the work area, its buttons stay on it, and
// the text scrolls with the wheel and the bar.
TEST_F(MessageBoxTest, LongTextScrollsInsideABoxThatFitsTheWorkArea) {
  std::string longText;
  // The text has 2000 words, with "Anfang" and a line break on every 97th one, which makes it far
  // taller than any work area.
  for (int i = 0; i < 2000; ++i) longText += i % 97 == 0 ? "Anfang\r\n" : "Wort ";
  longText += "Ende.";
  bool checked = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TCustomForm* f = r.Form;
    const TRect wa = Screen()->WorkAreaRect();
    EXPECT_LE(f->Height(), wa.Height());
    EXPECT_GE(f->Top(), wa.Top);
    EXPECT_LE(f->Top() + f->Height(), wa.Bottom);
    auto* ok = As<TControl>(f->FindComponent("btn0"));
    auto* label = As<TLabel>(f->FindComponent("lblText"));
    auto* box = As<TControl>(f->FindComponent("sbText"));
    auto* bar = As<TScrollBar>(f->FindComponent("sbTextBar"));
    EXPECT_TRUE(ok && label && box && bar);
    if (!ok || !label || !box || !bar) return mrCancel;
    const TPoint okAt = ok->ClientToScreen(TPoint{0, 0});
    EXPECT_LE(okAt.Y + ok->Height(), f->Top() + f->Height());
    EXPECT_GT(label->Height(), box->Height());  // the whole text, in a part of its height
    EXPECT_EQ(label->Caption(), A(longText.c_str()));
    std::string dir = std::string(std::getenv("PELORIN_BUILD_DIR")) + "/screenshots";
    std::filesystem::create_directories(dir);
    testhooks::RenderToPNG(f, dir + "/msgbox_long_top.png");
    const int top = label->Top();
    // One wheel step down scrolls the label up, and the bar's position equals the distance
    // scrolled.
    testhooks::Wheel(box, -120);
    EXPECT_LT(label->Top(), top);
    EXPECT_EQ(bar->Position(), top - label->Top());
    // The bar's lower end: the end of the text comes into view.
    for (int i = 0; i < 400; ++i) testhooks::Click(bar, bar->Width() / 2, bar->Height() - 3);
    EXPECT_EQ(label->Top() + label->Height(), box->Height());
    testhooks::RenderToPNG(f, dir + "/msgbox_long_end.png");
    checked = true;
    testhooks::Click(ok, 5, 5);
    return mrNone;
  });
  ShowInfoMessage(A(longText.c_str()));
  EXPECT_TRUE(checked);
}

// The copy button copies the text as the box shows it, its places filled.
TEST_F(MessageBoxTest, CopyButtonCopiesTypeTitleAndTheShownText) {
  struct Case { WideString text, copied; };
  // The copied text is "Typ:", the box caption, " - " and the text with its places filled. A '\a'
  // separates the value from the text just as '|' does, and a lone '%' with no letter after it
  // stays as written.
  const Case cases[] = {
      {W("Größe %a|5"), W("Typ:Information - Größe 5")},
      {W("Der Ordner %a kann nicht gelesen werden.\aQ:\\FOTOS\\"),
       W("Typ:Information - Der Ordner Q:\\FOTOS\\ kann nicht gelesen werden.")},
      {W("100 % sicher"), W("Typ:Information - 100 % sicher")},
  };
  for (const Case& c : cases) {
    testhooks::PushModalAnswer([](TModalRequest& r) {
      auto* b = As<TControl>(r.Form->FindComponent("btnCopy"));
      EXPECT_EQ(b->Hint, "Text in die Zwischenablage kopieren");
      testhooks::Click(b, 3, 3);
      return mrCancel;
    });
    ShowInfoMessage(c.text);
    EXPECT_EQ(WideToUtf8(Clipboard()->AsWideText()), WideToUtf8(c.copied));
  }
}

// Covers the report text and then the box's three answers, mail, clipboard and cancel, one call
// each.
TEST_F(MessageBoxTest, ErrorReport) {
  ProgrammInfo.Title = "Pelorin";
  ProgrammInfo.VersionLong = "4.8 Build 0";
  ProgrammInfo.TitleVersion = "Pelorin 4.8";
  ProgrammInfo.EMail = "support@example.org";
  std::vector<std::u16string> mail;
  ErrorReportMailHook = [&](const WideString& to, const WideString& subj, const WideString& body) {
    mail = {to, subj, body};
  };
  const WideString report = ErrorReportText(u"Zugriff verweigert|C:\\X");
  // The report starts with the prompt for how the error happened, then the message as passed, '|'
  // included, then a program line made of Title and VersionLong joined by a space.
  EXPECT_EQ(WideToUtf8(report).rfind("Wie kann der Fehler ausgelöst werden: \r\n\r\nFehlermeldung:\r\nZugriff", 0), 0u);
  EXPECT_NE(report.find(u"Zugriff verweigert|C:\\X\r\n\r\nProgramm: Pelorin 4.8 Build 0\r\nOS: "),
            WideString::npos);

  Seen s;
  Answer(0, &s, "msgbox_errorreport.png");
  ShowErrorReport(u"Zugriff verweigert|C:\\X");
  EXPECT_EQ(s.caption, "Fehler");
  // The message reaches the box whole, as it reaches the mail.
  EXPECT_EQ(s.text, A("Bitte schicken Sie uns die folgende Fehlermeldung, damit wir diese beheben können: "
                      "\r\n\r\nZugriff verweigert|C:\\X"));
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"per E-Mail", "in die Zwischenablage kopieren", "&Abbrechen"}));
  EXPECT_EQ(s.images, (std::vector<std::string>{"bi_mail", "bi_copy", "bi_cancel"}));
  ASSERT_EQ(mail.size(), 3u);
  EXPECT_EQ(mail[0], u"support@example.org");
  // The subject is TitleVersion followed by " - Fehlermeldung", and the body is the same text
  // ErrorReportText returns.
  EXPECT_EQ(mail[1], u"Pelorin 4.8 - Fehlermeldung");
  EXPECT_EQ(mail[2], report);

  mail.clear();
  // Button 1 puts the report on the clipboard and sends no mail, and button 2 does neither.
  Answer(1);
  ShowErrorReport(u"Zugriff verweigert|C:\\X");
  EXPECT_EQ(Clipboard()->AsWideText(), report);
  EXPECT_TRUE(mail.empty());
  Answer(2);
  ShowErrorReport(u"nichts");
  EXPECT_TRUE(mail.empty());
  ErrorReportMailHook = nullptr;
}

TEST_F(MessageBoxTest, SeamsReachTheBoxes) {
  InstallMessageSeams();
  Seen s;
  Answer(0, &s);
  // After InstallMessageSeams an ini warning shows as a box with the "Warnung" caption.
  IniMessageHook(TIniMessageKind::Warning, "tinifile2: Datei fehlt");
  EXPECT_EQ(s.caption, "Warnung");
  EXPECT_EQ(s.text, "tinifile2: Datei fehlt");
  Answer(1, &s);
  // The start hook's confirm returns the pressed index and uses the confirmation caption.
  EXPECT_EQ(StartHooks.Confirm(u"Pfad?", "Pfad im Explorer anzeigen|weiter"), 1);
  EXPECT_EQ(s.caption, A("Bestätigen"));
}

}  // namespace
