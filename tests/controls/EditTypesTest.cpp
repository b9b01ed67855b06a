/*
 * Exercises the typed edit field TEdit2 for dates, times, years, numbers, flags, phone, mail, web
 * and file names, driving it by key and character events, paste, value setters and ini round
 * trips. Each test builds fields on the fixture form with Field and checks stored text, caret,
 * beep count, the Fehler flag and the button state. The fixture fixes the clock, so step keys that
 * start from the current moment give known results. It also keeps a second field, other; moving
 * focus to it runs the leave handling of the field under test. Global hooks that a test sets are
 * reset in TearDown or at the end of that test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "platform/system/SysInfo.h"
#include "platform/text/DateTime.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"

namespace {

// Collects each text passed to IniMessageHook while RecordIni is installed; IniLoadAndSaveByType
// clears it before use.
std::vector<AnsiString> g_iniMessages;
// The message kind is ignored; only the text is compared.
void RecordIni(TIniMessageKind, const AnsiString& text) { g_iniMessages.push_back(text); }

class EditTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultStil();
    // 12.03.2005 plus 14/24 and 25/1440 of a day is 14:25 on that day. The 'h', '+', '-' and 'M'
    // cases expect 12.03.2005, 13.03.2005, 14:25, 15:25 and 2005 from this moment.
    SetFakeNow(EncodeDate(2005, 3, 12) + 14.0 / 24 + 25.0 / 1440);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    // A plain text field placed below the others; tests focus it to make the field under test lose
    // focus.
    other = Field(na_text, 10, 200);
    // Creating fields may beep, so the counter starts from zero after setup.
    ResetBeepCount();
  }
  void TearDown() override {
    delete form;
    // Clock and ini hook are global, so they are reset here and cannot leak into the next test.
    SetFakeNow(0);
    IniMessageHook = nullptr;
  }
  // Makes a 120 by 20 field at (l, t) with the form as owner and parent. The type is set after the
  // bounds.
  TEdit2* Field(Edit2_na type, int l = 10, int t = 10) {
    auto* e = new TEdit2(form);
    e->SetParent(form);
    e->SetBounds(l, t, 120, 20);
    e->SetNa_typ(type);
    return e;
  }
  // Focuses the field, empties it and types the keys.
  static void Type(TEdit2* e, const std::string& keys, bool clear = true) {
    e->SetFocus();
    // Flag fields pass clear = false so that their preset text stays as the start value.
    if (clear) e->Clear();
    e->SetCursorPos(0);
    // Caret at 0 with an empty selection, so each key is typed at the start.
    e->SelectFromCursor(0);
    for (char ch : keys) testhooks::SendChar(e, ch);
  }
  TForm* form = nullptr;
  TEdit2* other = nullptr;
};

// One typing case: the keys typed, the expected stored text with mask placeholders, the caret
// after the last key and the number of refused keys, counted as beeps.
struct TypingCase {
  Edit2_na type;
  const char* keys;
  const char16_t* text;
  int caret;
  int beeps;
};

TEST_F(EditTypesTest, TypingIntoMasks) {
  // For example, "5" can't begin a day, so it becomes 05 and the caret skips the dot to 3. In
  // "3113" the 3 after month digit 1 would make month 13, so it is refused with one beep and the
  // caret stays at 4. In "147" the minute digit 7 becomes 07.
  const TypingCase cases[] = {
      {na_datum, "5", u"05.__.____", 3, 0},
      {na_datum, "35", u"03.05.____", 6, 0},
      {na_datum, "3113", u"31.1_.____", 4, 1},
      {na_datum, "1.", u"1_.__.____", 0, 0},
      {na_datum, "24121999", u"24.12.1999", 10, 0},
      {na_datum, "0", u"0_.__.____", 1, 0},
      {na_datum, "00", u"0_.__.____", 1, 1},
      {na_datum, "1203x", u"12.03.____", 6, 1},
      {na_datum, "120330", u"12.03.____", 6, 2},  // the year starts with 1 or 2
      {na_datum, "12\b", u"1_.__.____", 1, 0},
      {na_datum, "h", u"12.03.2005", 0, 0},
      {na_datum, "+", u"13.03.2005", 0, 0},
      {na_datum, "-", u"11.03.2005", 0, 0},
      {na_zeit, "9", u"09:__", 3, 0},
      {na_zeit, "25", u"2_:__", 1, 1},
      {na_zeit, "1:", u"00:__", 3, 0},
      {na_zeit, "1437", u"14:37", 5, 0},
      {na_zeit, "147", u"14:07", 5, 0},
      {na_zeit, "h", u"14:25", 0, 0},
      {na_zeit, "+", u"15:25", 0, 0},
      {na_zeit, "M", u"14:24", 0, 0},
      {na_jahr, "18", u"1___", 1, 1},
      {na_jahr, "1999", u"1999", 4, 0},
      {na_jahr, "-", u"2005", 0, 1},
      {na_jahr, "h+", u"2006", 0, 0},
      {na_bool, "J", u"ja", 0, 0},
      {na_bool, "Jn", u"nein", 0, 0},
      {na_bool, " ", u"ja", 0, 0},
      {na_bool, "x", u"nein", 0, 1},
      {na_zahlnull, "0a7", u"07", 2, 1},
      {na_telefon, "+4x9", u"0049", 4, 1},
      {na_email, "a b@c", u"ab@c", 4, 1},
      {na_http, "w w", u"ww", 2, 1},
  };
  // Each case gets a fresh field. Focus moves away before delete, so leave handling runs while the
  // field still exists.
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " \"" << c.keys << "\"");
    TEdit2* e = Field(c.type);
    // Flag fields start at "nein"; "J" then gives "ja", "Jn" turns it back, and the refused "x"
    // beeps.
    if (c.type == na_bool) e->SetText(u"nein");
    ResetBeepCount();
    Type(e, c.keys, c.type != na_bool);
    EXPECT_EQ(e->StoredText(), WideString(c.text));
    EXPECT_EQ(e->CursorPos(), c.caret);
    EXPECT_EQ(BeepCount(), c.beeps);
    other->SetFocus();
    delete e;
  }
}

TEST_F(EditTypesTest, DateFieldRules) {
  TEdit2* d = Field(na_datum);
  EXPECT_EQ(d->Image(), bi_Kalender);
  EXPECT_TRUE(d->ImageButton()->Visible());
  // Any text that is not 10 characters long gives the empty mask.
  d->SetText(u"01.01.2000");
  // "12.03.05" has 8 characters, so it gives the empty mask rather than a date.
  d->SetText(u"12.03.05");
  EXPECT_EQ(d->StoredText(), u"__.__.____");
  // The empty mask reads as -1 and is no error while FehlerMinLength is 0.
  EXPECT_EQ(d->GetDateTime(), -1);
  EXPECT_FALSE(d->Fehler());
  // A date with only the day filled in is an error.
  d->SetText(u"12.__.____");
  EXPECT_TRUE(d->Fehler());
  // With a minimum length of 1, the empty date becomes an error once Validate runs.
  d->FehlerMinLength = 1;
  d->Clear();
  d->Validate();
  EXPECT_TRUE(d->Fehler());
  d->FehlerMinLength = 0;
  // A stored text of 8 characters gets its century.
  d->SetText(u"12.03.1999");
  d->SetFocus();
  d->SetCursorPos(8);
  d->SelectFromCursor(2);
  // Deleting the selected "99" leaves "12.03.19", an 8-character date whose two-digit year is
  // expanded to 2019.
  testhooks::SendKey(d, VK_DELETE);
  EXPECT_EQ(d->StoredText(), u"12.03.2019");
  // Month and year steps keep the day inside the month.
  d->SetText(u"31.01.2004");
  d->SetCursorPos(0);
  // 'm' steps one month: 31 January 2004 becomes 29 February, since 2004 is a leap year. The 'j'
  // that follows steps to 2005 and cuts the day to 28.
  testhooks::SendChar(d, 'm');
  EXPECT_EQ(d->StoredText(), u"29.02.2004");
  testhooks::SendChar(d, 'j');
  EXPECT_EQ(d->StoredText(), u"28.02.2005");
  EXPECT_EQ(d->CursorPos(), 8);
  EXPECT_DOUBLE_EQ(d->GetDateTime(), EncodeDate(2005, 2, 28));
  d->SetDateTime(EncodeDate(2005, 12, 24));
  EXPECT_EQ(d->Text(), u"24.12.2005");
  // A date value of 0 clears the field to the empty mask.
  d->SetDateTime(0);
  EXPECT_EQ(d->StoredText(), u"__.__.____");
  // An impossible day is an error.
  d->SetText(u"31.02.2005");
  EXPECT_TRUE(d->Fehler());
  // The weekday as the right caption.
  d->CapRechtsDatum = true;
  // 13.03.2005 was a Sunday.
  d->SetText(u"13.03.2005");
  EXPECT_EQ(d->CapRechts(), u"Sonntag");
  // The button opens the picker through its seam.
  int asked = 0;
  // DatePickerProc is a static hook. It gets the field's date and, by returning true, puts the
  // changed date back into the field. It is reset right after the key so that later tests open no
  // picker.
  TEdit2::DatePickerProc = [&](TEdit2*, TDateTime& x) {
    ++asked;
    EXPECT_DOUBLE_EQ(x, EncodeDate(2005, 3, 13));
    x = EncodeDate(2006, 1, 2);
    return true;
  };
  // F4 acts as the calendar button.
  testhooks::SendKeyDown(d, VK_F4);
  TEdit2::DatePickerProc = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d->Text(), u"02.01.2006");
  // Read-only: no button.
  d->SetReadOnly(true);
  EXPECT_EQ(d->Image(), bi_none);
}

TEST_F(EditTypesTest, TimeAndYearValues) {
  TEdit2* t = Field(na_zeit);
  EXPECT_EQ(t->Alignment(), taRightJustify);
  t->SetText(u"06:30");
  // 06:30 is 6.5 / 24 = 0.2708333 of a day.
  EXPECT_NEAR(t->valr(), 0.2708333, 1e-6);
  // A value of exactly 1 shows as 00:00, while 1.5 gives the empty mask.
  t->Setvalr(1);
  EXPECT_EQ(t->Text(), u"00:00");
  t->Setvalr(0.75);
  EXPECT_EQ(t->Text(), u"18:00");
  t->Setvalr(1.5);
  EXPECT_EQ(t->StoredText(), u"__:__");
  // An incomplete time reads as "-" through Text and as -1 through GetDateTime, and it counts as
  // an error.
  t->SetText(u"12:3_");
  EXPECT_EQ(t->Text(), u"-");
  EXPECT_EQ(t->GetDateTime(), -1);
  EXPECT_TRUE(t->Fehler());
  // Seconds are dropped. A one-digit hour such as "7:30" is not taken and gives the empty mask.
  t->SetText(u"12:34:56");
  EXPECT_EQ(t->StoredText(), u"12:34");
  t->SetText(u"7:30");
  EXPECT_EQ(t->StoredText(), u"__:__");

  TEdit2* y = Field(na_jahr, 10, 40);
  y->SetText(u"____");
  // The empty year mask reads as -1.
  EXPECT_EQ(y->val(), -1);
  y->SetText(u"1987");
  EXPECT_EQ(y->val(), 1987);
  // A year with a gap is an error, and Text returns an empty string for it.
  y->SetText(u"19_7");
  EXPECT_TRUE(y->Fehler());
  EXPECT_EQ(y->Text(), u"");
  // Leaving with an incomplete year empties it.
  y->SetFocus();
  other->SetFocus();
  EXPECT_EQ(y->StoredText(), u"____");
}

TEST_F(EditTypesTest, NumberField) {
  TEdit2* n = Field(na_zahl);
  // Two decimals: "5" is padded to "5,00" and "5,123" is held to "5,12".
  n->SetNa_Stellen(2);
  n->SetText(u"5");
  EXPECT_EQ(n->StoredText(), u"5,00");
  n->SetText(u"5,123");
  EXPECT_EQ(n->StoredText(), u"5,12");
  EXPECT_DOUBLE_EQ(n->valr(), 5.12);
  // A comma typed behind 12.
  n->SetFocus();
  n->SetText(u"12");
  EXPECT_EQ(n->StoredText(), u"12,00");
  n->SetText(u"");
  testhooks::SendChar(n, '1');
  testhooks::SendChar(n, '2');
  // A comma typed after "12" keeps "12,00" and moves the caret to 3, the first decimal. The '5'
  // that follows overwrites that place, giving "12,50".
  testhooks::SendChar(n, ',');
  EXPECT_EQ(n->StoredText(), u"12,00");
  EXPECT_EQ(n->CursorPos(), 3);
  testhooks::SendChar(n, '5');
  EXPECT_EQ(n->StoredText(), u"12,50");
  ResetBeepCount();
  // Caret 5 is behind the last decimal, so the '9' has no place and is refused.
  n->SetCursorPos(5);
  testhooks::SendChar(n, '9');  // beyond the decimals
  EXPECT_EQ(BeepCount(), 1);
  EXPECT_EQ(n->StoredText(), u"12,50");
  other->SetFocus();

  // Right-aligned: grouped while unfocused, plain and selected while focused.
  n->SetAlignment(taRightJustify);
  // Unfocused, the value shows thousands dots. On focus the dots go and all 7 characters are
  // selected, so a new number replaces it.
  n->Setvalr(1234.5);
  EXPECT_EQ(n->StoredText(), u"1.234,50");
  n->SetFocus();
  EXPECT_EQ(n->StoredText(), u"1234,50");
  EXPECT_EQ(n->SelectionLength(), 7);
  other->SetFocus();
  EXPECT_EQ(n->StoredText(), u"1.234,50");
  EXPECT_DOUBLE_EQ(n->valr(), 1234.5);

  // Range 0..255 without a minimum length: an error, capped while typing, kept on leaving.
  TEdit2* r = Field(na_zahl, 10, 40);
  r->MinWert = 0;
  r->MaxWert = 255;
  // Setting text outside MinWert..MaxWert is allowed but flagged.
  r->SetText(u"300");
  EXPECT_TRUE(r->Fehler());
  r->SetFocus();
  r->SetText(u"30");
  r->SetCursorPos(2);
  // Typing '0' after "30" would make 300, so the value is capped at MaxWert 255.
  testhooks::SendChar(r, '0');
  EXPECT_EQ(r->StoredText(), u"255");
  r->SetText(u"300");
  // Without a minimum length, leaving the field keeps the out-of-range 300.
  other->SetFocus();
  EXPECT_EQ(r->StoredText(), u"300");
  // With a minimum length the leave check clears it.
  r->FehlerMinLength = 1;
  r->SetFocus();
  other->SetFocus();
  EXPECT_EQ(r->StoredText(), u"");
  // No range, minimum length 1: the empty field (-1) is an error.
  TEdit2* m = Field(na_zahl, 10, 70);
  m->FehlerMinLength = 1;
  // An empty number field reads as -1, which fails the minimum length of 1.
  m->Validate();
  EXPECT_EQ(m->valr(), -1);
  EXPECT_TRUE(m->Fehler());
  m->SetText(u"0");
  EXPECT_FALSE(m->Fehler());
  // "+" and "-" step the value; negative values only with Na_Negativ.
  m->SetFocus();
  // '+' steps 0 to 1. Without Na_Negativ, the first '-' goes back to 0 and the second can't go
  // below 0.
  testhooks::SendChar(m, '+');
  EXPECT_EQ(m->Text(), u"1");
  testhooks::SendChar(m, '-');
  testhooks::SendChar(m, '-');
  EXPECT_EQ(m->Text(), u"0");
  m->Na_Negativ = true;
  m->SetText(u"4");
  // With Na_Negativ, '-' on 4 turns the sign and gives -4; it does not step to 3.
  testhooks::SendChar(m, '-');
  EXPECT_EQ(m->Text(), u"-4");
}

TEST_F(EditTypesTest, AddressFields) {
  struct Case {
    Edit2_na type;
    const char16_t* text;
    bool enabled, fehler;
  };
  const Case cases[] = {
      {na_email, u"a@b.c", true, false},
      {na_email, u"a@b.c.", false, true},
      {na_email, u"ab.cd", false, true},
      {na_email, u"", false, false},
      {na_http, u"www.x.de", true, false},
      {na_http, u"beispiel.de", false, true},
      {na_http, u"www.x.", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.text));
    TEdit2* e = Field(c.type);
    e->SetText(c.text);
    e->Validate();  // as the first paint does
    EXPECT_EQ(e->ButtonEnabled(), c.enabled);
    EXPECT_EQ(e->Fehler(), c.fehler);
    delete e;
  }
  TEdit2* h = Field(na_http);
  h->SetText(u"http://www.beispiel.de");
  EXPECT_EQ(h->StoredText(), u"www.beispiel.de");
  h->SetText(u"www.beispiel.de/");
  // Text drops a trailing slash, but the stored text keeps it.
  EXPECT_EQ(h->Text(), u"www.beispiel.de");
  EXPECT_EQ(h->StoredText(), u"www.beispiel.de/");  // a read leaves the field alone
  TEdit2* m = Field(na_email, 10, 40);
  m->SetText(u"mailto:anna@example.org");
  EXPECT_EQ(m->StoredText(), u"anna@example.org");

  TEdit2* t = Field(na_telefon, 10, 70);
  t->SetText(u"+49 (0)30 / 123  456");
  // "+49" becomes "0049", the parentheses go, " / " becomes "-" and the double space shrinks to
  // one.
  EXPECT_EQ(t->Text(), u"0049 030-123 456");
  t->SetImage(bi_Telefon);
  // With the phone image set, a 4-digit number is an error and leaves the button disabled; 5
  // digits pass.
  t->SetText(u"0301");
  EXPECT_FALSE(t->ButtonEnabled());
  EXPECT_TRUE(t->Fehler());
  t->SetText(u"03012");
  EXPECT_TRUE(t->ButtonEnabled());
  EXPECT_FALSE(t->Fehler());

  TEdit2* f = Field(na_datei, 10, 100);
  f->MaxLength = 8;
  // The characters : * ? < > | are removed, and MaxLength 8 then cuts "abcdefg.txt" to "abcdefg.".
  f->SetText(u"a:b*c?d<e>f|g.txt");
  EXPECT_EQ(f->StoredText(), u"abcdefg.");
}

TEST_F(EditTypesTest, IniLoadAndSaveByType) {
  g_iniMessages.clear();
  IniMessageHook = &RecordIni;
  TEdit2* t = Field(na_text);
  t->NameFeld = "Name";
  t->SetText(u"Anna");
  TEdit2* z = Field(na_zahl, 10, 40);
  z->NameFeld = "Betrag";
  z->SetNa_Stellen(2);
  z->Setvalr(12.5);
  TEdit2* d = Field(na_datum, 10, 70);
  d->NameFeld = "Tag";
  d->SetDateTime(EncodeDate(2005, 3, 12));
  TEdit2* p = Field(na_passwort, 10, 100);
  p->NameFeld = "Kennwort";
  p->SetText(u"geheim");
  TEdit2* b = Field(na_bool, 10, 130);
  b->NameFeld = "Schalter";

  TIniFile2 ini("");
  // Fields are written under their NameFeld. Numbers go as display text "12,50" and dates as whole
  // day numbers; the password is not written. The flag field has no ini type, so exactly one "Typ
  // unbekannt" message is expected.
  ini.WriteControls(form, "S", false);
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "Anna");
  EXPECT_EQ(ini.ReadString("S", "Betrag", ""), "12,50");
  EXPECT_EQ(ini.ReadInteger("S", "Tag", 0), static_cast<int64_t>(EncodeDate(2005, 3, 12)));
  EXPECT_FALSE(ini.ValueExists("S", "Kennwort"));
  ASSERT_EQ(g_iniMessages.size(), 1u);
  EXPECT_EQ(g_iniMessages[0], "Schalter Typ unbekannt");

  // The values are changed before reading, so the asserts show they came back from the ini.
  t->SetText(u"");
  z->Setvalr(0);
  d->Clear();
  ini.ReadControls(form, "S", false);
  EXPECT_EQ(t->Text(), u"Anna");
  EXPECT_DOUBLE_EQ(z->valr(), 12.5);
  EXPECT_EQ(d->Text(), u"12.03.2005");
}

// Reading the text of a web field, as an OnChange handler or the minimum-length check does,
// never rewrites it: the path after the slash can be typed.
TEST_F(EditTypesTest, ReadingAWebFieldKeepsItsTextAndCaret) {
  // Runs once with an OnChange reader and once with the minimum-length check. Both read Text,
  // which drops a trailing slash, yet the typed "/" must stay in place.
  for (bool handler : {true, false}) {
    SCOPED_TRACE(handler ? "OnChange reads Text" : "FehlerMinLength 1");
    TEdit2* h = Field(na_http);
    int reads = 0;
    if (handler) h->OnChange = [&](TObject*) { reads += h->Text().empty() ? 0 : 1; };
    else h->FehlerMinLength = 1;
    Type(h, "www.abc.de/p");
    EXPECT_EQ(h->StoredText(), u"www.abc.de/p");
    EXPECT_EQ(h->CursorPos(), 12);
    EXPECT_FALSE(h->Fehler());
    if (handler) {
      EXPECT_GT(reads, 0);
    }
    other->SetFocus();
    delete h;
  }
}

// Dates from 1 Jan 1900 on show as dates, whether set, stepped by keys or read from the ini file.
TEST_F(EditTypesTest, EarlyDatesAreDatesNotDurations) {
  struct Case {
    int y, m, d;
    const char16_t* text;
  };
  // Covers the first day of 1900, plus 1920 and the adjacent days of 17 and 18 May 1927. Each must
  // show as a date and read back unchanged.
  const Case cases[] = {{1900, 1, 1, u"01.01.1900"}, {1920, 1, 1, u"01.01.1920"},
                        {1927, 5, 17, u"17.05.1927"}, {1927, 5, 18, u"18.05.1927"}};
  TEdit2* d = Field(na_datum);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.text));
    d->SetDateTime(EncodeDate(c.y, c.m, c.d));
    EXPECT_EQ(d->StoredText(), WideString(c.text));
    EXPECT_DOUBLE_EQ(d->GetDateTime(), EncodeDate(c.y, c.m, c.d));
  }
  struct Step {
    char key;
    const char16_t* text;
  };
  // Lower-case keys step forward and upper-case keys step back: '+'/'-' by a day, 'w' by a week,
  // 'm' by a month, 'j' by a year.
  const Step steps[] = {{'+', u"02.01.1920"}, {'-', u"31.12.1919"}, {'w', u"08.01.1920"},
                        {'W', u"25.12.1919"}, {'m', u"01.02.1920"}, {'M', u"01.12.1919"},
                        {'j', u"01.01.1921"}, {'J', u"01.01.1919"}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.key);
    d->SetFocus();
    d->SetText(u"01.01.1920");
    testhooks::SendChar(d, st.key);
    EXPECT_EQ(d->StoredText(), WideString(st.text));
  }
  other->SetFocus();
  d->NameFeld = "Tag";
  d->SetText(u"01.01.1920");
  // The round trip through the ini stores 1920 as a day number and must read it back as the same
  // date.
  TIniFile2 ini("");
  ini.WriteControls(form, "S", false);
  d->Clear();
  ini.ReadControls(form, "S", false);
  EXPECT_EQ(d->StoredText(), u"01.01.1920");
}

// A paste goes through the typing rules character by character; refused characters beep.
TEST_F(EditTypesTest, PasteTypesCharacterByCharacter) {
  struct Case {
    Edit2_na type;
    const char16_t* start;
    int caret;
    const char16_t* clip;
    const char16_t* text;
    int beeps;
  };
  // A clip is typed at the caret one character at a time, with each refused character beeping. A
  // clip that is a whole value in an empty field is taken or refused as one piece: " 12.3.2005"
  // becomes 12.03.2005, while "0a7" is refused with a single beep.
  const Case cases[] = {
      {na_datum, u"03.07.2005", 0, u"05", u"05.07.2005", 0},
      {na_datum, u"", 0, u"12.03.2005", u"12.03.2005", 0},
      {na_datum, u"", 0, u" 12.3.2005", u"12.03.2005", 0},  // a whole date
      {na_datum, u"24.12.1999", 0, u"x", u"24.12.1999", 1},
      {na_datum, u"24.12.1999", 0, u"h+c", u"24.12.1999", 1},  // step keys do not act; one beep
      {na_zeit, u"12:30", 0, u"4", u"04:30", 0},
      {na_zeit, u"", 0, u"7:45", u"07:45", 0},
      {na_zeit, u"12:30", 3, u"99", u"12:09", 1},
      {na_jahr, u"1987", 2, u"5x", u"1957", 1},
      {na_zahlnull, u"12", 2, u"0a7", u"1207", 1},
      {na_zahlnull, u"", 0, u"0a7", u"", 1},  // a whole value that is no number
      {na_telefon, u"", 0, u"+49 (30) 1", u"0049 30 1", 0},
      {na_telefon, u"030", 3, u"+49 (30) 1", u"0300049 30 1", 1},
      {na_http, u"www.x.de", 8, u"/a b", u"www.x.de/ab", 1},
      {na_http, u"", 0, u"www.x.de/a b", u"", 1},  // a whole address is not altered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << WideToAnsi(c.clip));
    TEdit2* e = Field(c.type);
    // Focus comes first, so the field is in typing mode before text and caret are set.
    e->SetFocus();
    if (*c.start) e->SetText(c.start);
    else e->Clear();
    e->SetCursorPos(c.caret);
    e->SelectFromCursor(0);
    Clipboard()->SetAsWideText(c.clip);
    ResetBeepCount();
    // Shift+Insert is the paste key.
    testhooks::SendKey(e, VK_INSERT, ssShift);
    EXPECT_EQ(e->StoredText(), WideString(c.text));
    EXPECT_EQ(BeepCount(), c.beeps);
    other->SetFocus();
    delete e;
  }
  // A signed number with decimals.
  TEdit2* n = Field(na_zahl);
  n->Na_Negativ = true;
  n->SetNa_Stellen(2);
  n->SetFocus();
  n->Clear();
  // Sign and a single decimal are pasted as one value and padded to two decimals.
  Clipboard()->SetAsWideText(u"-12,5");
  testhooks::SendKey(n, VK_INSERT, ssShift);
  EXPECT_EQ(n->StoredText(), u"-12,50");
  EXPECT_DOUBLE_EQ(n->valr(), -12.5);
}

TEST_F(EditTypesTest, YearStepsStopAtTheEndsOfTheRange) {
  struct Case {
    const char16_t* start;
    char key;
    const char16_t* text;
    int beeps;
  };
  // The year stays within 1900..2099. A step past either end keeps the year and beeps once, and
  // leaving the field keeps the value.
  const Case cases[] = {{u"2099", '+', u"2099", 1}, {u"2099", 'j', u"2099", 1}, {u"1900", '-', u"1900", 1},
                        {u"1900", 'J', u"1900", 1}, {u"2098", '+', u"2099", 0}, {u"1901", '-', u"1900", 0},
                        {u"1900", '+', u"1901", 0}, {u"2099", '-', u"2098", 0}};
  TEdit2* y = Field(na_jahr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToAnsi(c.start) << " " << c.key);
    y->SetFocus();
    y->SetText(c.start);
    ResetBeepCount();
    testhooks::SendChar(y, c.key);
    EXPECT_EQ(y->StoredText(), WideString(c.text));
    EXPECT_EQ(BeepCount(), c.beeps);
    other->SetFocus();
    EXPECT_EQ(y->StoredText(), WideString(c.text));
  }
}

TEST_F(EditTypesTest, MinusFirstStartsANegativeNumber) {
  for (int decimals : {0, 2}) {
    SCOPED_TRACE(decimals);
    TEdit2* n = Field(na_zahl);
    n->Na_Negativ = true;
    n->SetNa_Stellen(decimals);
    // A leading '-' starts a negative number both with and without decimals. A second '-' turns
    // the sign back, so -5 becomes 5.
    Type(n, "-5");
    EXPECT_EQ(n->StoredText(), decimals ? WideString(u"-5,00") : WideString(u"-5"));
    EXPECT_DOUBLE_EQ(n->valr(), -5);
    testhooks::SendChar(n, '-');  // a second minus turns the sign
    EXPECT_DOUBLE_EQ(n->valr(), 5);
    other->SetFocus();
    delete n;
  }
}

// Every minute of a day, as a plain time and as the time of date-time values, also when the
// value lies a hair below the minute.
TEST_F(EditTypesTest, EveryMinuteOfTheDayShowsAsItself) {
  TEdit2* t = Field(na_zeit);
  const TDateTime days[] = {0, EncodeDate(1920, 1, 1), EncodeDate(2005, 3, 12), EncodeDate(2038, 6, 30)};
  int wrong = 0;
  // Stops after 5 wrong minutes to keep the failure output short.
  for (int minute = 0; minute < 1440 && wrong < 5; ++minute) {
    const WideString want = AnsiToWide(IntToStrZero(2, minute / 60) + ":" + IntToStrZero(2, minute % 60));
    auto check = [&](const char* how, TDateTime x) {
      if (t->StoredText() == want) return;
      ++wrong;
      ADD_FAILURE() << how << " " << minute << " (" << x << ") shows " << WideToAnsi(t->StoredText());
    };
    // For example, minute 870 is 870 / 1440 = 0.6041667, which must show as 14:30.
    const double plain = minute / 1440.0;
    t->Setvalr(plain);
    check("Setvalr", plain);
    // nextafter(plain, 0.0) is the largest double just below the minute. It must still show that
    // minute and not the one before, and valr must stay within 1e-9 of it.
    t->Setvalr(std::nextafter(plain, 0.0));
    check("Setvalr below", plain);
    EXPECT_NEAR(t->valr(), plain, 1e-9);
    for (TDateTime day : days) {
      // The same minute is added to the day numbers 0, 1920, 2005 and 2038, so it is checked with
      // both small and large whole parts.
      const TDateTime x = day + (minute / 60) / 24.0 + (minute % 60) / 1440.0;
      t->SetDateTime(x);
      check("SetDateTime", x);
      t->SetDateTime(std::nextafter(x, 0.0));
      check("SetDateTime below", x);
    }
  }
}

// The mail button takes one address only: header fields never ride along into the mailto URL.
TEST_F(EditTypesTest, MailButtonStartsOneAddressOnly) {
  SetShellCapture(true);
  // Called once with the result discarded, so that later checks see only the launches from this
  // test.
  TakeShellRecords();
  TEdit2* m = Field(na_email);
  m->SetFocus();
  m->Clear();
  // The clip carries header fields after '?', so the paste refuses the whole address and beeps
  // once.
  Clipboard()->SetAsWideText(u"a@b.de?cc=x@y.de&bcc=z@q.de&attach=/etc/passwd");
  ResetBeepCount();
  testhooks::SendKey(m, VK_INSERT, ssShift);
  EXPECT_EQ(m->StoredText(), u"");  // refused whole
  EXPECT_EQ(BeepCount(), 1);
  m->Validate();  // as the first paint does
  EXPECT_FALSE(m->ButtonEnabled());
  // F4 on a disabled button starts nothing.
  testhooks::SendKeyDown(m, VK_F4);
  EXPECT_TRUE(TakeShellRecords().empty());
  // Stored without typing (as an ini file may hold it).
  for (const char16_t* text : {u"a@b.de?cc=x@y.de", u"a@b.de&x", u"a@@b.de", u"@b.de", u"a@b..de", u"a@.b.de"}) {
    SCOPED_TRACE(WideToAnsi(text));
    m->SetText(text);
    EXPECT_FALSE(m->ButtonEnabled());
    m->ButtonClick();
    EXPECT_TRUE(TakeShellRecords().empty());
  }
  m->SetText(u"anna.b@example.org");
  EXPECT_TRUE(m->ButtonEnabled());
  testhooks::SendKeyDown(m, VK_F4);
  const auto started = TakeShellRecords();
  ASSERT_EQ(started.size(), 1u);
  ASSERT_FALSE(started[0].Argv.empty());
  // A valid address starts exactly one launch, and its last argument is the mailto URL with
  // nothing after the address.
  EXPECT_EQ(started[0].Argv.back(), "mailto:anna.b@example.org");
  SetShellCapture(false);
}

}  // namespace
