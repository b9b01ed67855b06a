// The typed edit field as a user meets it: Tab into a field (its text selected), keys from the
// host window, Ctrl+V and Shift+Insert with the clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/tool_edit_.h"
#include "controls/tool_inputdialog_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "platform/system/SysInfo.h"
#include "platform/text/DateTime.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"

using namespace testhooks;

namespace {

class EditUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultStil();
    SetFakeNow(EncodeDate(2005, 3, 12) + 14.0 / 24 + 25.0 / 1440);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    first = new TEdit2(form);
    first->SetParent(form);
    first->SetBounds(10, 10, 120, 20);
    form->Show();
    ::ResetBeepCount();
  }
  void TearDown() override {
    ClearModalHooks();
    delete form;
    SetFakeNow(0);
    SetShellCapture(false);
  }
  // A field behind the first one, with its start text; the focus stays on the first field.
  TEdit2* Field(Edit2_na type, const WideString& text, int decimals = 0, bool negative = false) {
    auto* e = new TEdit2(form);
    e->SetParent(form);
    e->SetBounds(10, 40, 160, 20);
    e->SetNa_typ(type);
    e->Na_Negativ = negative;
    e->SetNa_Stellen(decimals);
    if (!text.empty()) e->SetText(text);
    e->OnChange = [this](TObject*) { ++changes; };
    first->SetFocus();
    return e;
  }
  // Tab from the first field into the next one, as a user enters it.
  void TabIn(TEdit2* e) {
    HostKey(form, VK_TAB);
    ASSERT_TRUE(e->IsFocused());
    changes = 0;
    ::ResetBeepCount();
  }
  TForm* form = nullptr;
  TEdit2* first = nullptr;
  int changes = 0;
};

// Tab selects the whole text; the keys typed then replace it, partly selected parts as well.
TEST_F(EditUserTest, TypingOverTheSelectionReplacesItFirst) {
  struct Case {
    Edit2_na type;
    int decimals;
    bool negative;
    const char16_t* start;
    int shiftLeft;  // 0: the selection of Tab; n: End, then Shift+Left n times
    const char16_t* keys;
    const char16_t* want;
  };
  const Case cases[] = {
      {na_zahl, 2, false, u"12,00", 0, u"7", u"7,00"},
      {na_zahl, 2, false, u"12,00", 0, u"7,5", u"7,50"},
      {na_zahl, 2, false, u"12,00", 0, u",5", u"0,50"},
      {na_zahl, 2, true, u"12,00", 0, u"-5", u"-5,00"},
      {na_zahl, 0, false, u"480", 0, u"13", u"13"},
      {na_zahl, 2, false, u"12,00", 2, u"75", u"12,75"},
      {na_jahr, 0, false, u"1987", 0, u"2005", u"2005"},
      {na_jahr, 0, false, u"1987", 2, u"55", u"1955"},
      {na_zeit, 0, false, u"12:30", 0, u"0945", u"09:45"},
      {na_zeit, 0, false, u"12:30", 2, u"45", u"12:45"},
      {na_datum, 0, false, u"03.07.2005", 0, u"24122005", u"24.12.2005"},
      {na_telefon, 0, false, u"030 123", 0, u"040", u"040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.start) << " " << WideToAnsi(c.keys));
    TEdit2* e = Field(c.type, c.start, c.decimals, c.negative);
    TabIn(e);
    EXPECT_EQ(e->SelectionLength(), static_cast<int>(e->StoredText().size()));
    if (c.shiftLeft) {
      HostKey(form, VK_END);
      for (int i = 0; i < c.shiftLeft; ++i) HostKey(form, VK_LEFT, ssShift);
    }
    HostType(form, c.keys);
    EXPECT_EQ(e->StoredText(), WideString(c.want));
    EXPECT_EQ(::BeepCount(), 0);
    delete e;
  }
}

// The number dialog with negative decimals and a minimum length of 1, shown over value: typed
// is typed into it, then Enter. Its result.
bool TypeIntoNumberDialog(const WideString& typed, WideString& value) {
  bool checked = false;
  PushModalAnswer([&](TModalRequest& r) {
    HostType(r.Form, typed);
    HostKey(r.Form, VK_RETURN);
    return mrNone;
  });
  return InputDialogEx(u"Breite", u"Wert", WideString(), value, checked, na_zahl, -2, bi_none, 1);
}

// The number dialog with negative decimals: the typed value is the result.
TEST_F(EditUserTest, InputDialogTakesTheValueTypedOverItsText) {
  WideString value = u"12,50";
  EXPECT_TRUE(TypeIntoNumberDialog(u"7", value));
  EXPECT_EQ(value, u"7,00");
}

// A paste of a whole value is taken (cleaned up) or refused as a whole; a fragment is typed.
TEST_F(EditUserTest, PasteOfAWholeValueIsTakenAsThatValue) {
  struct Case {
    Edit2_na type;
    int decimals;
    const char16_t* start;
    int caret;  // -1: the selection of Tab
    const char16_t* clip;
    const char16_t* want;
    int beeps;
  };
  const Case cases[] = {
      {na_email, 0, u"", -1, u"mailto:info@example.org", u"info@example.org", 0},
      {na_email, 0, u"", -1, u"MailTo:info@example.org", u"info@example.org", 0},
      {na_email, 0, u"", -1, u"Kundendienst S\u00FCd <info@example.org>", u"info@example.org", 0},
      {na_email, 0, u"alt@example.org", -1, u"\"Anna\" <anna@example.org>", u"anna@example.org", 0},
      {na_email, 0, u"", -1, u"info+news@example.org", u"", 1},  // no character of it is lost
      {na_email, 0, u"anna@example.org", 4, u"-b", u"anna-b@example.org", 0},
      {na_zeit, 0, u"08:15", -1, u"12:30:45", u"12:30", 0},
      {na_zeit, 0, u"08:15", -1, u"7.05", u"07:05", 0},
      {na_zeit, 0, u"08:15", -1, u"25:00", u"08:15", 1},
      {na_datum, 0, u"", -1, u"24.12.05", u"24.12.2005", 0},
      {na_datum, 0, u"", -1, u"1.2.1987", u"01.02.1987", 0},
      {na_datum, 0, u"03.07.2005", -1, u"12.03.2005", u"12.03.2005", 0},
      {na_datum, 0, u"03.07.2005", -1, u"45.13.2005", u"03.07.2005", 1},
      {na_datum, 0, u"03.07.2005", 0, u"05", u"05.07.2005", 0},
      {na_jahr, 0, u"1987", -1, u"2005", u"2005", 0},
      {na_jahr, 0, u"1987", -1, u"3005", u"1987", 1},
      {na_zahl, 2, u"12,00", -1, u"7,5", u"7,50", 0},
      {na_zahl, 2, u"12,00", -1, u"-5", u"12,00", 1},
      {na_zahl, 2, u"12,00", -1, u"1.234,5", u"1234,50", 0},
      {na_zahl, 2, u"12,00", -1, u"7.5", u"12,00", 1},
      {na_zahl, 2, u"12,00", 2, u"5", u"125,00", 0},
      {na_zahl, 0, u"", -1, u"12345678901", u"", 1},
      {na_http, 0, u"", -1, u"HTTP://www.abc.de", u"www.abc.de", 0},
      {na_http, 0, u"", -1, u"https://www.abc.de/a?b=1", u"https://www.abc.de/a?b=1", 0},
      {na_http, 0, u"www.abc.de", 10, u"/impressum", u"www.abc.de/impressum", 0},
      {na_telefon, 0, u"", -1, u"+49 (30) 1234", u"0049 30 1234", 0},
      {na_telefon, 0, u"030 1", 5, u"23 (4)", u"030 123 4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.start) << " + " << WideToAnsi(c.clip));
    TEdit2* e = Field(c.type, c.start, c.decimals);
    TabIn(e);
    if (c.caret >= 0) {
      HostKey(form, VK_HOME);
      for (int i = 0; i < c.caret; ++i) HostKey(form, VK_RIGHT);
    }
    Clipboard()->SetAsWideText(c.clip);
    HostKey(form, VK_INSERT, ssShift);
    EXPECT_EQ(e->StoredText(), WideString(c.want));
    EXPECT_EQ(::BeepCount(), c.beeps);
    EXPECT_EQ(changes, e->StoredText() == WideString(c.start) ? 0 : 1);
    delete e;
  }
}

// At a caret a paste goes in as typing its characters does, whole values included.
TEST_F(EditUserTest, PasteAtACaretGoesInAsTypingWould) {
  struct Case {
    Edit2_na type;
    int decimals;
    const char16_t* start;
    int caret;
    const char16_t* clip;
    const char16_t* want;
    int beeps;
  };
  const Case cases[] = {
      {na_email, 0, u"info", 4, u"@example.org", u"info@example.org", 0},
      {na_email, 0, u"anna@example.org", 4, u"info@x.de", u"annainfo@x.de@example.org", 0},
      {na_zahl, 2, u"12,00", 2, u",5", u"12,50", 0},
      {na_zahl, 2, u"12,00", 0, u"3", u"312,00", 0},
      {na_zahl, 0, u"12", 2, u"345", u"12345", 0},
      {na_datum, 0, u"03.07.2005", 3, u"12", u"03.12.2005", 0},
      {na_datum, 0, u"03.07.2005", 0, u"24", u"24.07.2005", 0},
      {na_zeit, 0, u"08:15", 3, u"30", u"08:30", 0},
      {na_jahr, 0, u"1987", 2, u"2005", u"1920", 1},
      {na_datum, 0, u"03.07.2005", 4, u"12.03.2005", u"03.01.2005", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.start) << " + " << WideToAnsi(c.clip));
    WideString typed;
    for (bool paste : {true, false}) {
      TEdit2* e = Field(c.type, c.start, c.decimals);
      TabIn(e);
      HostKey(form, VK_HOME);
      for (int i = 0; i < c.caret; ++i) HostKey(form, VK_RIGHT);
      if (paste) {
        Clipboard()->SetAsWideText(c.clip);
        HostKey(form, VK_INSERT, ssShift);
        EXPECT_EQ(e->StoredText(), WideString(c.want));
        EXPECT_EQ(::BeepCount(), c.beeps);
        EXPECT_EQ(changes, 1);
      } else {
        HostType(form, c.clip);
        typed = e->StoredText();
      }
      delete e;
    }
    // The same keys typed give the same text.
    EXPECT_EQ(typed, WideString(c.want));
  }
}

// A number takes a paste whole or refuses it with one beep; the typographic minus is a minus.
TEST_F(EditUserTest, PastedNumberIsTakenWholeOrRefusedWithOneBeep) {
  struct Case {
    int decimals;
    bool negative;
    double maxWert;
    const char16_t* start;
    int caret;  // -1: the selection of Tab
    WideString clip;
    const char16_t* want;
    int beeps;
  };
  const Case cases[] = {
      {2, true, 0, u"12,00", -1, u"\u22125", u"-5,00", 0},
      {0, true, 0, u"", -1, u"\u22127", u"-7", 0},
      {2, true, 0, u"12,00", 0, u"\u2212", u"-12,00", 0},
      {2, false, 0, u"12,00", -1, u"\u22125", u"12,00", 1},
      {2, false, 0, u"12,00", 0, u"-", u"12,00", 1},
      {2, false, 0, u"12,00", -1, u"7,555", u"12,00", 1},
      {2, false, 0, u"12,00", -1, u"7,550", u"7,55", 0},
      {0, false, 0, u"12", -1, u"7,5", u"12", 1},
      {0, false, 0, u"12", -1, u"7,0", u"7", 0},
      {0, false, 0, u"12", 2, u"5,5", u"12", 1},
      {0, false, 0, u"12", 2, WideString(1000, u'1'), u"12", 1},
      {2, false, 0, u"12,00", 2, WideString(1000, u'1'), u"12,00", 1},
      {2, false, 0, u"12,00", 1, WideString(8, u'1'), u"1111111112,00", 0},
      {0, false, 255, u"12", 2, u"00", u"12", 1},
      {0, false, 255, u"12", 2, u"5", u"125", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToAnsi(c.start) << " + " << WideToAnsi(c.clip.substr(0, 12)));
    TEdit2* e = Field(na_zahl, c.start, c.decimals, c.negative);
    e->MaxWert = c.maxWert;
    TabIn(e);
    if (c.caret >= 0) {
      HostKey(form, VK_HOME);
      for (int i = 0; i < c.caret; ++i) HostKey(form, VK_RIGHT);
    }
    const int caret = e->CursorPos(), selection = e->SelectionLength();
    Clipboard()->SetAsWideText(c.clip);
    HostKey(form, VK_INSERT, ssShift);
    EXPECT_EQ(e->StoredText(), WideString(c.want));
    EXPECT_EQ(::BeepCount(), c.beeps);
    if (c.beeps) {
      EXPECT_EQ(changes, 0);
      EXPECT_EQ(e->CursorPos(), caret);
      EXPECT_EQ(e->SelectionLength(), selection);
    }
    delete e;
  }
}

// Tab selects the date; its command keys act on the date shown, a refused key changes nothing.
TEST_F(EditUserTest, DateKeysOverTheSelectionActOnTheDateShown) {
  struct Case {
    int shiftLeft;  // 0: the selection of Tab; n: End, then Shift+Left n times
    const char16_t* keys;
    const char16_t* want;
    int beeps;
  };
  const Case cases[] = {
      {0, u"+", u"04.07.2005", 0}, {0, u"-", u"02.07.2005", 0}, {0, u"w", u"10.07.2005", 0},
      {0, u"W", u"26.06.2005", 0}, {0, u"m", u"03.08.2005", 0}, {0, u"M", u"03.06.2005", 0},
      {0, u"j", u"03.07.2006", 0}, {0, u"Y", u"03.07.2004", 0}, {0, u"h", u"12.03.2005", 0},
      {0, u"c", u"__.__.____", 0}, {0, u".", u"03.07.2005", 0}, {0, u"x", u"03.07.2005", 1},
      {0, u"++", u"05.07.2005", 0}, {0, u"4", u"04.__.____", 0}, {6, u"+", u"04.07.2005", 0},
      {6, u"0", u"03.07.2005", 1}, {6, u"x", u"03.07.2005", 1}, {4, u"1999", u"03.07.1999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shiftLeft << " " << WideToAnsi(c.keys));
    TEdit2* e = Field(na_datum, u"03.07.2005");
    TabIn(e);
    if (c.shiftLeft) {
      HostKey(form, VK_END);
      for (int i = 0; i < c.shiftLeft; ++i) HostKey(form, VK_LEFT, ssShift);
    }
    const int selection = e->SelectionLength();
    HostType(form, c.keys);
    EXPECT_EQ(e->StoredText(), WideString(c.want));
    EXPECT_EQ(::BeepCount(), c.beeps);
    if (c.beeps) {
      EXPECT_EQ(e->SelectionLength(), selection);
    }
    delete e;
  }
}

// Ctrl+V goes the same way; a pasted address that is one address enables the mail button.
TEST_F(EditUserTest, CtrlVPastesTheAddressOfANameAndAddress) {
  TEdit2* m = Field(na_email, u"");
  TabIn(m);
  Clipboard()->SetAsWideText(u"Kundendienst S\u00FCd <info@example.org>");
  HostKey(form, 'V', ssCtrl);
  EXPECT_EQ(m->StoredText(), u"info@example.org");
  EXPECT_TRUE(m->ButtonEnabled());
  EXPECT_FALSE(m->Fehler());
  EXPECT_EQ(changes, 1);
}

// One paste is one change, also for long texts and for fragments typed into a mask.
TEST_F(EditUserTest, OnePasteIsOneChange) {
  struct Case {
    Edit2_na type;
    WideString start;  // not empty: the paste goes to its end
    WideString clip;
    size_t wantLength;
  };
  const Case cases[] = {
      {na_http, u"", u"www." + WideString(16000, u'a') + u".de", 16007},
      {na_http, u"www.x.de", u"/" + WideString(16000, u'a'), 16009},
      {na_email, u"", u"a@" + WideString(16000, u'b') + u".de", 16005},
      {na_email, u"a@x.de", WideString(16000, u'b'), 16006},
      {na_telefon, u"", WideString(64000, u'7'), 64000},
      {na_telefon, u"030", WideString(64000, u'7'), 64003},
      {na_zahlnull, u"", WideString(16000, u'3'), 16000},
      {na_zahlnull, u"1", WideString(16000, u'3'), 16001},
      {na_datum, u"", u"24122005", 10},
      {na_zeit, u"", u"0945", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.start));
    TEdit2* e = Field(c.type, c.start);
    TabIn(e);
    if (!c.start.empty()) HostKey(form, VK_END);
    Clipboard()->SetAsWideText(c.clip);
    HostKey(form, VK_INSERT, ssShift);
    EXPECT_EQ(e->StoredText().size(), c.wantLength);
    EXPECT_EQ(changes, 1);
    (void)RenderToBitmap(e);
    delete e;
  }
  // A fragment with refused characters: one beep for the paste.
  TEdit2* t = Field(na_telefon, u"030");
  TabIn(t);
  HostKey(form, VK_END);
  Clipboard()->SetAsWideText(u" 12x3y4z");
  HostKey(form, VK_INSERT, ssShift);
  EXPECT_EQ(t->StoredText(), u"030 1234");
  EXPECT_EQ(::BeepCount(), 1);
  EXPECT_EQ(changes, 1);
}

// The web button opens what the field names: a scheme counts only with "://", in any case;
// a host that begins with "http" is a host.
TEST_F(EditUserTest, WebButtonOpensTheAddressTheFieldHolds) {
  SetShellCapture(true);
  struct Case {
    const char16_t* typed;
    const char* opened;  // nullptr: nothing is opened
  };
  const Case cases[] = {
      {u"httpd.apache.org", "http://httpd.apache.org"},
      {u"HTTP://www.abc.de", "http://www.abc.de"},
      {u"HTTPS://www.abc.de/x", "https://www.abc.de/x"},
      {u"www.abc.de/go?u=http://x.de", "http://www.abc.de/go?u=http://x.de"},
      {u"ftp://ftp.abc.de", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.typed));
    TEdit2* h = Field(na_http, u"");
    TabIn(h);
    HostType(form, c.typed);
    ASSERT_TRUE(h->ButtonEnabled());
    TakeShellRecords();
    HostKey(form, VK_F4);
    const auto started = TakeShellRecords();
    if (!c.opened) {
      EXPECT_TRUE(started.empty());
    } else {
      ASSERT_EQ(started.size(), 1u);
      ASSERT_FALSE(started[0].Argv.empty());
      EXPECT_EQ(started[0].Argv.back(), c.opened);
    }
    delete h;
  }
}

// A minus alone is no number: in error while it stands, empty after leaving, never 0.
TEST_F(EditUserTest, LoneMinusIsAnEmptyNumber) {
  for (TAlignment align : {taLeftJustify, taRightJustify}) {
    SCOPED_TRACE(int(align));
    TEdit2* n = Field(na_zahl, u"12,00", 2, true);
    n->SetAlignment(align);
    TabIn(n);
    HostType(form, u"-");
    EXPECT_EQ(n->StoredText(), u"-");
    EXPECT_TRUE(n->Fehler());
    EXPECT_EQ(n->valr(), -1);
    HostKey(form, VK_TAB, ssShift);
    ASSERT_TRUE(first->IsFocused());
    EXPECT_EQ(n->StoredText(), u"");
    EXPECT_EQ(n->valr(), -1);
    delete n;
  }
  // In the dialog with a minimum length the result is no value.
  WideString value = u"12,50";
  EXPECT_FALSE(TypeIntoNumberDialog(u"-", value));
  EXPECT_NE(value, u"0,00");
}

// Values at the edges: the last moments of a day, no number at all, dates past the calendar.
TEST_F(EditUserTest, ValuesAtTheEdgesShowAsThemselvesOrEmpty) {
  TEdit2* t = Field(na_zeit, u"");
  const double lastMoment = (86399.995) / 86400.0;  // 23:59:59.995
  t->Setvalr(lastMoment);
  EXPECT_EQ(t->StoredText(), u"23:59");
  t->SetDateTime(EncodeDate(2005, 3, 12) + lastMoment);
  EXPECT_EQ(t->StoredText(), u"23:59");
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    t->SetText(u"12:30");
    t->Setvalr(bad);
    EXPECT_EQ(t->StoredText(), u"__:__");
  }
  TEdit2* n = Field(na_zahl, u"5", 2);
  for (double bad : {std::nan(""), HUGE_VAL}) {
    n->SetText(u"5");
    n->Setvalr(bad);
    EXPECT_EQ(n->StoredText(), u"");
  }
  TEdit2* d = Field(na_datum, u"");
  // The mask holds the years up to 2999; a date it cannot show leaves the field empty.
  d->SetDateTime(EncodeDate(2999, 12, 31));
  EXPECT_EQ(d->StoredText(), u"31.12.2999");
  d->SetDateTime(EncodeDate(1900, 1, 1));
  EXPECT_EQ(d->StoredText(), u"01.01.1900");
  for (double past : {EncodeDate(3000, 1, 1), EncodeDate(9999, 12, 31), EncodeDate(9999, 12, 31) + 1,
                      EncodeDate(999, 12, 31), 99999999999.0, std::nan("")}) {
    d->SetText(u"12.03.2005");
    d->SetDateTime(past);
    EXPECT_EQ(d->StoredText(), u"__.__.____");
  }
  d->NameFeld = "Tag";
  TIniFile2 ini("");
  ini.WriteString("S", "Tag", "99999999999");
  d->SetText(u"12.03.2005");
  ini.ReadControls(form, "S", false);
  EXPECT_EQ(d->StoredText(), u"__.__.____");
  EXPECT_EQ(d->Text(), u"__.__.____");
}

}  // namespace
