/*
 * Tests the translation layer: splitting a template from its "|" or BEL separated arguments and
 * filling %a, %b and %c, lookup in the global Sprachcollector by control, form and context,
 * collecting texts, and reading the binary language file. The fixture resets ProgrammInfo,
 * rebuilds an empty collector and clears the modal hooks for each test. RecordBoxes installs a
 * handler that notes the text of each message box, and Boxes hands those texts back for
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

class TranslateTest : public ::testing::Test {
 protected:
  // The collector is global, so its list is emptied after creation in case items remain.
  void SetUp() override {
    ProgrammInfo.Reset();
    CreateSprachcollector();
    Sprachcollector->list.Clear();
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
  }
  void TearDown() override {
    ProgrammInfo.Reset();
    FreeSprachcollector();
    testhooks::ClearModalHooks();
  }
  // Texts of the message boxes shown (their text label).
  std::vector<std::string> Boxes() {
    return shown;
  }
  void RecordBoxes() {
    // Each modal request is answered with mrCancel; only forms with a control named "lblText" add
    // a caption.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) shown.push_back(l->Caption());
      return mrCancel;
    });
  }
  std::vector<std::string> shown;
};

TEST_F(TranslateTest, TemplatesTakeTheirArguments) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Das Archiv %a existiert schon. Beschreibungen übernehmen?|FOTOS 2004",
       "Das Archiv FOTOS 2004 existiert schon. Beschreibungen übernehmen?"},
      {"Laufwerk %a: nicht bereit.|D", "Laufwerk D: nicht bereit."},
      {"Laufwerk %a: nicht bereit.|", "Laufwerk : nicht bereit."},
      // The third argument is the rest, its "|" included.
      {"%a und %b, dann %c|eins|zwei|drei|vier", "eins und zwei, dann drei|vier"},
      {"%a-%c|nur", "nur-"},
      {"%a und %a|x", "x und x"},
      // BEL separates as "|" does.
      {"Datei %a in %b\x07" "brief.txt\x07" "C:\\", "Datei brief.txt in C:\\"},
      // No template: unchanged.
      {"wahl|%a", "wahl|%a"},
      {"nur %b|x", "nur %b|x"},
      {"kein Platzhalter|x", "kein Platzhalter|x"},
      {"x", "x"},
      {"", ""},
      // Placeholders inside arguments stay as typed.
      {"%a / %b|100%b|%a", "100%b / %a"},
      {"%a|%c", "%c"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToUtf8(TranslateText(W(c.text))), c.want) << c.text;
}

TEST_F(TranslateTest, BelWhenTheFirstBarStandsBeforeThePlaceholder) {
  // The first "|" lies before "%a", so BEL behind it separates; the "|" stays in the template.
  EXPECT_EQ(TranslateText(u"a|b %a\x07x"), u"a|b x");
}

// Names are legal with "|" in them: a template built with TemplateText gives each argument
// whole to the box that shows it, also with translation on; the "|" of a template typed with
// its arguments still separates them.
TEST_F(TranslateTest, ArgumentsHoldingABarReachTheTemplateWhole) {
  RecordBoxes();
  // TemplateText keeps each argument whole even when it holds "|", so the boxes show
  // "Liste|2024.txt" and "3|4" as given.
  ShowInfoMessage(TemplateText(A("Die Datei \"%a\" kann nicht kopiert werden."), AnsiString("Liste|2024.txt")));
  MessageDialog(TemplateText(W("Im Pfad %a wurden nur %b Dateien gefunden, %c erwartet."), W("D:\\a|b\\"), W("3|4"),
                             W("|")),
                mtWarning, mbOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{A("Die Datei \"Liste|2024.txt\" kann nicht kopiert werden."),
                                               A("Im Pfad D:\\a|b\\ wurden nur 3|4 Dateien gefunden, | erwartet.")}));
  ProgrammInfo.Translate = true;
  // With translation on such an argument stays whole too, and an empty first argument leaves "%a"
  // in the result.
  EXPECT_EQ(TranslateText(TemplateText(u"Datei %a fehlt", u"x|y")), u"Datei x|y fehlt");
  EXPECT_EQ(TranslateText(TemplateText(u"%a und %b", u"", u"b|c")), u"%a und b|c");
  ProgrammInfo.Translate = false;
  // Bars typed into the text still separate the arguments.
  EXPECT_EQ(TranslateText(u"%a und %b|x|y"), u"x und y");
}

TEST_F(TranslateTest, QuickExits) {
  FreeSprachcollector();
  EXPECT_EQ(TranslateText(u"Datei %a|x"), u"Datei %a|x");  // no collector: unchanged
  CreateSprachcollector();
  ProgrammInfo.Translate = true;
  auto* e = new tSprachitem{"x", u"y", "", "", ""};
  ASSERT_TRUE(Sprachcollector->AddItem(e));
  // A one-character text without a context is returned as is; with a context word it is looked up.
  EXPECT_EQ(TranslateText(u"x"), u"x");               // one character, no context
  EXPECT_EQ(TranslateText(u"x", "system"), u"y");     // with a context word it is looked up
}

TEST_F(TranslateTest, LookupFallsBackFromControlToContextToText) {
  ProgrammInfo.Translate = true;
  TForm form(nullptr, 0);
  form.SetName("frmHaupt");
  TPanel panel(&form);
  panel.SetParent(&form);
  TPanel btn(&form);
  btn.SetName("btnOk");
  btn.SetParent(&panel);

  // The items differ only in the control, form and context they are bound to, so each call below
  // shows which level of the fallback answers.
  TSprachcollector& sc = *Sprachcollector;
  sc.AddItem(new tSprachitem{"Datei", u"file (any)", "", "", ""});
  sc.AddItem(new tSprachitem{"Datei", u"file (menu)", "", "", "menuitem"});
  sc.AddItem(new tSprachitem{"Datei", u"file (other form)", "BTNOK", "frmother", "menuitem"});
  sc.AddItem(new tSprachitem{"Datei", u"file (here)", "btnok", "frmhaupt", "menuitem"});
  sc.AddItem(new tSprachitem{"Menge %a", u"amount %a", "", "", ""});
  sc.AddItem(new tSprachitem{"-", u"dash", "", "", ""});

  // Control, form and context all match the most specific item; after the rename, "BTNOK" still
  // matches the lower-case control name, so matching ignores case.
  EXPECT_EQ(TranslateText(u"Datei", "menuitem", &btn), u"file (here)");
  form.SetName("frmNeu");  // the control and context match, the form does not
  EXPECT_EQ(TranslateText(u"Datei", "menuitem", &btn), u"file (other form)");
  // Without a control the context alone picks the item, again ignoring case; an unknown context or
  // none falls back to the item without one.
  EXPECT_EQ(TranslateText(u"Datei", "MenuItem"), u"file (menu)");
  EXPECT_EQ(TranslateText(u"Datei", "zeit"), u"file (any)");
  EXPECT_EQ(TranslateText(u"Datei"), u"file (any)");
  EXPECT_EQ(TranslateText(u"-", "system"), u"-");  // never looked up
  // Translated templates keep a placeholder whose argument is empty.
  EXPECT_EQ(TranslateText(u"Menge %a|5"), u"amount 5");
  sc.AddItem(new tSprachitem{"%a und %c", u"%a and %c", "", "", ""});
  // A translated template keeps a placeholder with no argument, while the untranslated text below
  // drops it.
  EXPECT_EQ(TranslateText(u"%a und %c|eins"), u"eins and %c");
  ProgrammInfo.Translate = false;
  EXPECT_EQ(TranslateText(u"%a und %c|eins"), u"eins und ");
}

TEST_F(TranslateTest, CollectionGathersEachTextOnce) {
  ProgrammInfo.CollectTexts = true;
  TForm form(nullptr, 0);
  form.SetName("frmSuche");
  TPanel p(&form);
  p.SetName("pnlKopf");
  p.SetParent(&form);
  // Only the template part is collected, so both calls add one item; "Fertig." with and without a
  // context are two items, giving 3.
  TranslateText(u"Suche %a|Foto", "", &p);
  TranslateText(u"Suche %a|Bild", "", &p);
  TranslateText(u"Fertig.");
  TranslateText(u"Fertig.", "System");
  TSprachcollector& sc = *Sprachcollector;
  ASSERT_EQ(sc.Count(), 3);
  EXPECT_TRUE(sc.Changed);
  auto* first = static_cast<tSprachitem*>(sc.list.Get(0));
  EXPECT_EQ(first->Text, "Suche %a");
  // Control name, form name and context are stored in lower case.
  EXPECT_EQ(first->ControlName, "pnlkopf");
  EXPECT_EQ(first->FormName, "frmsuche");
  EXPECT_EQ(static_cast<tSprachitem*>(sc.list.Get(2))->Context, "system");
  auto* dup = new tSprachitem{"Fertig.", u"", "", "", "SYSTEM"};
  // AddItem rejects an item whose text and context match a stored one, ignoring case, and the test
  // deletes the rejected item itself.
  EXPECT_FALSE(sc.AddItem(dup));
  delete dup;
}

// Writes a string as a two-byte little-endian length followed by its bytes.
std::string Str(const std::string& s) {
  std::string r;
  r += char(s.size() & 0xFF);
  r += char(s.size() >> 8);
  return r + s;
}
// An entry is three fixed name strings, the text, the translation as a UTF-16LE count and code
// units, and a closing 16-bit marker, 2008 unless given.
std::string Entry(const std::string& text, const std::u16string& tr, int marker = 2008) {
  std::string r = Str("frmhaupt") + Str("btnok") + Str("") + Str(text);
  r += char(tr.size() & 0xFF);
  r += char(tr.size() >> 8);
  for (char16_t c : tr) {
    r += char(c & 0xFF);
    r += char(c >> 8);
  }
  r += char(marker & 0xFF);
  r += char(marker >> 8);
  return r;
}
void Load(const std::string& bytes) {
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  Sprachcollector->LoadFromStream(ms);
}

TEST_F(TranslateTest, LanguageFileReader) {
  RecordBoxes();
  Sprachcollector->Changed = true;
  // The header is an id, a version and the entry count as a string; a good file clears Changed and
  // shows no box.
  Load(Str("ZUL") + Str("Ver1") + Str("2") + Entry("Datei", u"File") + Entry(A("Größe"), W("Größe€")));
  ASSERT_EQ(Sprachcollector->Count(), 2);
  EXPECT_FALSE(Sprachcollector->Changed);
  EXPECT_EQ(static_cast<tSprachitem*>(Sprachcollector->list.Get(1))->Translation, W("Größe€"));
  EXPECT_TRUE(Boxes().empty());

  // A wrong id and a wrong version each show one box and add nothing.
  Load(Str("ZUX") + Str("Ver1") + Str("1") + Entry("a", u"b"));
  Load(Str("ZUL") + Str("Ver2") + Str("1") + Entry("a", u"b"));
  // A wrong marker keeps the entries before it.
  Load(Str("ZUL") + Str("Ver1") + Str("3") + Entry("c", u"C") + Entry("d", u"D", 2009) + Entry("e", u"E"));
  // Entries add to those already loaded: 3 is the two from the first file plus "c", since reading
  // stops at the marker of "d".
  EXPECT_EQ(Sprachcollector->Count(), 3);
  // A count that is no number reads as 0.
  Load(Str("ZUL") + Str("Ver1") + Str("zwei") + Entry("f", u"F"));
  // The non-numeric count adds nothing and shows no box, so exactly three boxes are recorded.
  EXPECT_EQ(Sprachcollector->Count(), 3);
  const std::vector<std::string> want = {A("Sprachcollector.Kennung ungültig"), A("Sprachcollector.Version ungültig"),
                                         A("Sprachcollector.interner Fehler")};
  EXPECT_EQ(Boxes(), want);
  // A missing file is no fault.
  Sprachcollector->LoadFromFile("C:\\gibt\\es\\nicht.dat");
  EXPECT_EQ(Boxes().size(), 3u);
}

}  // namespace
