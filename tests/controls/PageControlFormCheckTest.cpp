// The form check over the library's own controls and pages.
#include <gtest/gtest.h>

#include <string>

#include "controls/tool_edit_.h"
#include "controls/tool_formcheck_register.h"
#include "controls/tool_pagecontrol_.h"
#include "controls/tools_memo.h"
#include "controls/tools_panel.h"
#include "controls/tools_radiogroup.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_formcheck.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"

namespace {

class PageControlFormCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::LoadStyleImages();
    RegisterFormCheckControls();
    RegisterFormCheckControls();  // twice does no harm
  }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    CreateSprachcollector();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
  }
  void TearDown() override {
    delete form;
    testhooks::ClearModalHooks();
    FreeSprachcollector();
  }
  TEdit2* Edit(TWinControl* parent, Edit2_na type, const char* capLinks, int minLength = 0) {
    auto* e = new TEdit2(form);
    e->SetParent(parent);
    e->SetBounds(100, 10 + 25 * parent->ControlCount(), 120, 20);
    e->SetNa_typ(type);
    if (*capLinks) e->SetCapLinks(W(capLinks));
    e->FehlerMinLength = minLength;
    return e;
  }
  std::string Message(TWinControl* container) {
    WideString text = u"Ok";
    bool ok = CheckForm(container, text, true);
    return ok ? "ok:" + WideToAnsi(text) : WideToAnsi(text);
  }
  TForm* form = nullptr;
};

// The messages of the edit field by caption and input type.
TEST_F(PageControlFormCheckTest, EditFieldMessages) {
  struct Case {
    const char* name;
    Edit2_na type;
    const char* caption;
    double min, max;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"number without range", na_zahl, "Anzahl", 0, 0, "", "\"%a\" fehlt|Anzahl"},
      {"number too big", na_zahl, "Anzahl", 1, 10, "12", "\"%a\" ist zu groß|Anzahl"},
      {"number too small", na_zahl, "Anzahl", 5, 10, "2", "\"%a\" ist zu klein|Anzahl"},
      {"date with Datum", na_datum, "Ablaufdatum", 0, 0, "", "\"%a\" fehlt|Ablaufdatum"},
      {"date with DATUM", na_datum, "DATUM", 0, 0, "", "\"%a\" fehlt|DATUM"},
      {"date without", na_datum, "Beginn", 0, 0, "", "\"%a\"- Datum fehlt|Beginn"},
      {"text", na_text, "Name", 0, 0, "ab", "\"%a\" ist zu kurz|Name"},
      {"e-mail without caption", na_email, "", 0, 0, "", "E-Mail-Adresse ist ungültig"},
      {"date without caption", na_datum, "", 0, 0, "", "Datum fehlt"},
      {"text without caption", na_text, "", 0, 0, "", "Text ist zu kurz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* host = new TMyPanel(form);
    host->SetParent(form);
    host->SetBounds(0, 0, 400, 100);
    TEdit2* e = Edit(host, c.type, c.caption, 3);
    e->MinWert = c.min;
    e->MaxWert = c.max;
    e->SetText(W(c.text));
    EXPECT_EQ(Message(host), A(c.want));
    delete host;
  }
}

// A caption above the field stands in for a missing left caption; the field's own error
// text wins; a valid form hands the incoming text back.
TEST_F(PageControlFormCheckTest, CaptionsAndOwnText) {
  TEdit2* e = Edit(form, na_text, "", 3);
  e->SetCapOben(u"Oben");
  EXPECT_EQ(Message(form), "\"%a\" ist zu kurz|Oben");
  e->SetFehlertext(u"Bitte den Namen eingeben");
  EXPECT_EQ(Message(form), "Bitte den Namen eingeben");
  e->SetText(u"Meier");
  EXPECT_EQ(Message(form), "ok:Ok");
}

// Two empty fields: the lower TabOrder wins; one inside a panel loses against one directly
// on the window whatever its TabOrder; radio group and memo take part in the same rule.
TEST_F(PageControlFormCheckTest, RankRuleOnAForm) {
  auto* panel = new TMyPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 200, 400, 150);
  panel->SetTabOrder(0);
  TEdit2* inPanel = Edit(panel, na_text, "Innen", 2);
  inPanel->SetTabOrder(0);
  TEdit2* second = Edit(form, na_text, "Zweiter", 2);
  TEdit2* first = Edit(form, na_text, "Erster", 2);
  first->SetTabOrder(1);
  EXPECT_LT(first->TabOrder(), second->TabOrder());
  EXPECT_EQ(Message(form), "\"%a\" ist zu kurz|Erster");
  first->SetText(u"abc");
  EXPECT_EQ(Message(form), "\"%a\" ist zu kurz|Zweiter");
  second->SetText(u"abc");
  EXPECT_EQ(Message(form), "\"%a\" ist zu kurz|Innen");
  inPanel->SetText(u"abc");

  auto* group = new TmyRadiogroup(form);
  group->SetParent(panel);
  group->SetCaption(u"Farbe");
  group->Items()->Add(u"Rot");
  group->Items()->Add(u"Blau");
  group->CheckRebuild();
  group->FehlerMinIndex = 0;
  group->SetItemindex(-1);
  EXPECT_EQ(Message(form), A("bitte aus der Gruppe \"%a\" einen Eintrag wählen|Farbe"));

  auto* memo = new TMyMemo(form);
  memo->SetParent(form);
  memo->FehlerMinLength = 5;
  EXPECT_EQ(Message(form), "Memo ist zu kurz");  // directly on the window
  memo->SetCapLinks(u"Notiz");
  EXPECT_EQ(Message(form), "\"%a\" ist zu kurz|Notiz");
  memo->SetEnabled(false);
  group->SetVisible(false);
  EXPECT_EQ(Message(form), "ok:Ok");
}

// A hidden page with a visible tab is checked and marked; its message names the page and is
// shown in the box as the caller shows it; a page without a tab is left alone.
TEST_F(PageControlFormCheckTest, HiddenPageIsCheckedAndMarked) {
  auto* pc = new TmyPageControl(form);
  pc->SetBounds(0, 0, 480, 300);
  auto* general = new TmyTabSheet(form);
  general->SetCaption(u"Allgemein");
  general->SetPageControl(pc);
  auto* address = new TmyTabSheet(form);
  address->SetCaption(W("Anschrift"));
  address->SetPageControl(pc);
  pc->SetActivePage(general);
  TEdit2* street = Edit(address, na_text, "Straße", 1);
  ASSERT_FALSE(address->Visible());

  WideString text;
  ASSERT_TRUE(FormHasErrors(form, text, true));
  EXPECT_EQ(WideToAnsi(text), A("Registerkarte %a: %b|Anschrift|\"Straße\" ist zu kurz"));
  EXPECT_TRUE(address->Fehler());
  EXPECT_FALSE(general->Fehler());

  std::string shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (auto* l = As<TControl>(r.Form ? r.Form->FindComponent("lblText") : nullptr)) shown = l->Caption();
    return mrOk;
  });
  MessageDialog(text, mtWarning, mbOK);
  EXPECT_EQ(shown, A("Registerkarte Anschrift: \"Straße\" ist zu kurz"));

  EXPECT_FALSE(FormHasErrors(form, text, false));  // pages only with deep
  address->SetTabVisible(false);
  EXPECT_EQ(Message(form), "ok:Ok");
  address->SetTabVisible(true);
  street->SetText(u"Hauptstraße 1");
  EXPECT_EQ(Message(form), "ok:Ok");
  EXPECT_FALSE(address->Fehler());
}

}  // namespace
