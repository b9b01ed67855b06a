#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "platform/system/SysInfo.h"
#include "platform/text/DateTime.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"

namespace {

std::vector<AnsiString> g_iniMessages;
void RecordIni(TIniMessageKind, const AnsiString& text) { g_iniMessages.push_back(text); }

class EditTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultStil();
    SetFakeNow(EncodeDate(2005, 3, 12) + 14.0 / 24 + 25.0 / 1440);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    other = Field(na_text, 10, 200);
    ResetBeepCount();
  }
  void TearDown() override {
    delete form;
    SetFakeNow(0);
    IniMessageHook = nullptr;
  }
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
    if (clear) e->Clear();
    e->SetCursorPos(0);
    e->SelectFromCursor(0);
    for (char ch : keys) testhooks::SendChar(e, ch);
  }
  TForm* form = nullptr;
  TEdit2* other = nullptr;
};

struct TypingCase {
  Edit2_na type;
  const char* keys;
  const char16_t* text;
  int caret;
  int beeps;
};

TEST_F(EditTypesTest, TypingIntoMasks) {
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
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " \"" << c.keys << "\"");
    TEdit2* e = Field(c.type);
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
  d->SetText(u"12.03.05");
  EXPECT_EQ(d->StoredText(), u"__.__.____");
  EXPECT_EQ(d->GetDateTime(), -1);
  EXPECT_FALSE(d->Fehler());
  d->SetText(u"12.__.____");
  EXPECT_TRUE(d->Fehler());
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
  testhooks::SendKey(d, VK_DELETE);
  EXPECT_EQ(d->StoredText(), u"12.03.2019");
  // Month and year steps keep the day inside the month.
  d->SetText(u"31.01.2004");
  d->SetCursorPos(0);
  testhooks::SendChar(d, 'm');
  EXPECT_EQ(d->StoredText(), u"29.02.2004");
  testhooks::SendChar(d, 'j');
  EXPECT_EQ(d->StoredText(), u"28.02.2005");
  EXPECT_EQ(d->CursorPos(), 8);
  EXPECT_DOUBLE_EQ(d->GetDateTime(), EncodeDate(2005, 2, 28));
  d->SetDateTime(EncodeDate(2005, 12, 24));
  EXPECT_EQ(d->Text(), u"24.12.2005");
  d->SetDateTime(0);
  EXPECT_EQ(d->StoredText(), u"__.__.____");
  // An impossible day is an error.
  d->SetText(u"31.02.2005");
  EXPECT_TRUE(d->Fehler());
  // The weekday as the right caption.
  d->CapRechtsDatum = true;
  d->SetText(u"13.03.2005");
  EXPECT_EQ(d->CapRechts(), u"Sonntag");
  // The button opens the picker through its seam.
  int asked = 0;
  TEdit2::DatePickerProc = [&](TEdit2*, TDateTime& x) {
    ++asked;
    EXPECT_DOUBLE_EQ(x, EncodeDate(2005, 3, 13));
    x = EncodeDate(2006, 1, 2);
    return true;
  };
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
  EXPECT_NEAR(t->valr(), 0.2708333, 1e-6);
  t->Setvalr(1);
  EXPECT_EQ(t->Text(), u"00:00");
  t->Setvalr(0.75);
  EXPECT_EQ(t->Text(), u"18:00");
  t->Setvalr(1.5);
  EXPECT_EQ(t->StoredText(), u"__:__");
  t->SetText(u"12:3_");
  EXPECT_EQ(t->Text(), u"-");
  EXPECT_EQ(t->GetDateTime(), -1);
  EXPECT_TRUE(t->Fehler());
  t->SetText(u"12:34:56");
  EXPECT_EQ(t->StoredText(), u"12:34");
  t->SetText(u"7:30");
  EXPECT_EQ(t->StoredText(), u"__:__");

  TEdit2* y = Field(na_jahr, 10, 40);
  y->SetText(u"____");
  EXPECT_EQ(y->val(), -1);
  y->SetText(u"1987");
  EXPECT_EQ(y->val(), 1987);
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
  testhooks::SendChar(n, ',');
  EXPECT_EQ(n->StoredText(), u"12,00");
  EXPECT_EQ(n->CursorPos(), 3);
  testhooks::SendChar(n, '5');
  EXPECT_EQ(n->StoredText(), u"12,50");
  ResetBeepCount();
  n->SetCursorPos(5);
  testhooks::SendChar(n, '9');  // beyond the decimals
  EXPECT_EQ(BeepCount(), 1);
  EXPECT_EQ(n->StoredText(), u"12,50");
  other->SetFocus();

  // Right-aligned: grouped while unfocused, plain and selected while focused.
  n->SetAlignment(taRightJustify);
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
  r->SetText(u"300");
  EXPECT_TRUE(r->Fehler());
  r->SetFocus();
  r->SetText(u"30");
  r->SetCursorPos(2);
  testhooks::SendChar(r, '0');
  EXPECT_EQ(r->StoredText(), u"255");
  r->SetText(u"300");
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
  m->Validate();
  EXPECT_EQ(m->valr(), -1);
  EXPECT_TRUE(m->Fehler());
  m->SetText(u"0");
  EXPECT_FALSE(m->Fehler());
  // "+" and "-" step the value; negative values only with Na_Negativ.
  m->SetFocus();
  testhooks::SendChar(m, '+');
  EXPECT_EQ(m->Text(), u"1");
  testhooks::SendChar(m, '-');
  testhooks::SendChar(m, '-');
  EXPECT_EQ(m->Text(), u"0");
  m->Na_Negativ = true;
  m->SetText(u"4");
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
  EXPECT_EQ(h->Text(), u"www.beispiel.de");
  EXPECT_EQ(h->StoredText(), u"www.beispiel.de");
  TEdit2* m = Field(na_email, 10, 40);
  m->SetText(u"mailto:anna@example.org");
  EXPECT_EQ(m->StoredText(), u"anna@example.org");

  TEdit2* t = Field(na_telefon, 10, 70);
  t->SetText(u"+49 (0)30 / 123  456");
  EXPECT_EQ(t->Text(), u"0049 030-123 456");
  t->SetImage(bi_Telefon);
  t->SetText(u"0301");
  EXPECT_FALSE(t->ButtonEnabled());
  EXPECT_TRUE(t->Fehler());
  t->SetText(u"03012");
  EXPECT_TRUE(t->ButtonEnabled());
  EXPECT_FALSE(t->Fehler());

  TEdit2* f = Field(na_datei, 10, 100);
  f->MaxLength = 8;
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
  ini.WriteControls(form, "S", false);
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "Anna");
  EXPECT_EQ(ini.ReadString("S", "Betrag", ""), "12,50");
  EXPECT_EQ(ini.ReadInteger("S", "Tag", 0), static_cast<int64_t>(EncodeDate(2005, 3, 12)));
  EXPECT_FALSE(ini.ValueExists("S", "Kennwort"));
  ASSERT_EQ(g_iniMessages.size(), 1u);
  EXPECT_EQ(g_iniMessages[0], "Schalter Typ unbekannt");

  t->SetText(u"");
  z->Setvalr(0);
  d->Clear();
  ini.ReadControls(form, "S", false);
  EXPECT_EQ(t->Text(), u"Anna");
  EXPECT_DOUBLE_EQ(z->valr(), 12.5);
  EXPECT_EQ(d->Text(), u"12.03.2005");
}

}  // namespace
