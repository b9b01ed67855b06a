#include <gtest/gtest.h>

#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_formcheck.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

// Stand-ins for the library's input control and tab sheet.
class TFakeField : public TWinControl {
  PELORIN_CLASS(TFakeField, TWinControl)
 public:
  using TWinControl::TWinControl;
  bool Bad = false;
  WideString Label;
  int Validations = 0;
};
class TFakeDerivedField : public TFakeField {
  PELORIN_CLASS(TFakeDerivedField, TFakeField)
 public:
  using TFakeField::TFakeField;
};
class TFakeSheet : public TWinControl {
  PELORIN_CLASS(TFakeSheet, TWinControl)
 public:
  using TWinControl::TWinControl;
  bool Tab = true, Marked = false;
  WideString Title;
};
class TFakePanel : public TWinControl {
  PELORIN_CLASS(TFakePanel, TWinControl)
 public:
  using TWinControl::TWinControl;
};

class FormCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TFormCheckControl field;
    field.Validate = [](TControl* c, WideString& m) {
      auto* f = static_cast<TFakeField*>(c);
      ++f->Validations;
      if (!f->Bad) return true;
      m = u"\"%a\" fehlt|" + f->Label;
      return false;
    };
    RegisterFormCheckControl("TFakeField", field);
    TFormCheckControl sheet;
    sheet.Role = fcTabSheet;
    sheet.TabVisible = [](TControl* c) { return static_cast<TFakeSheet*>(c)->Tab; };
    sheet.Caption = [](TControl* c) { return static_cast<TFakeSheet*>(c)->Title; };
    sheet.SetFehler = [](TControl* c, bool on) { static_cast<TFakeSheet*>(c)->Marked = on; };
    RegisterFormCheckControl("TFakeSheet", sheet);
  }
  void SetUp() override {
    CreateSprachcollector();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete form;
    testhooks::ClearModalHooks();
    Checkcontrol_list()->Clear();
    FreeSprachcollector();
  }
  template <class T> T* Add(TWinControl* parent) {
    auto* c = new T(form);
    c->SetParent(parent);
    return c;
  }
  TFakeField* Field(TWinControl* parent, const char* label, bool bad, int tabOrder = -1) {
    auto* f = Add<TFakeField>(parent);
    f->Label = W(label);
    f->Bad = bad;
    if (tabOrder >= 0) f->SetTabOrder(tabOrder);
    return f;
  }
  // The message of a check, "" when there is none.
  std::string Check(TWinControl* container, bool deep = true) {
    WideString text;
    return CheckForm(container, text, deep) ? std::string() : WideToAnsi(text);
  }
  TForm* form = nullptr;
};

// Lowest rank = depth * 1000 + TabOrder: the lower TabOrder wins at one depth, any control
// directly on the window wins against one in a container, and the walk only goes down with
// deep.
TEST_F(FormCheckTest, LowestRankGivesTheMessage) {
  Field(form, "Zweiter", true);
  Field(form, "Erster", true, 0);
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Erster"));

  auto* panel = Add<TFakePanel>(form);
  panel->SetTabOrder(0);
  Field(panel, "Innen", true, 0);
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Erster"));

  // Only the nested one in error: found with deep, not without.
  for (int i = 0; i < form->ControlCount(); ++i)
    if (auto* f = As<TFakeField>(form->Controls(i))) f->Bad = false;
  EXPECT_EQ(Check(form, true), A("\"%a\" fehlt|Innen"));
  EXPECT_EQ(Check(form, false), "");

  // Two levels: the shallower container's field wins whatever the order of the containers.
  auto* deepPanel = Add<TFakePanel>(panel);
  Field(deepPanel, "Ganz innen", true, 0);
  auto* second = Add<TFakePanel>(form);
  Field(second, "Daneben", true, 5);
  static_cast<TFakeField*>(panel->Controls(0))->Bad = false;
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Daneben"));
}

// Disabled and invisible controls are never checked, nor what lies in a disabled or hidden
// container.
TEST_F(FormCheckTest, DisabledAndInvisibleAreSkipped) {
  auto* off = Field(form, "Gesperrt", true, 0);
  off->SetEnabled(false);
  auto* hidden = Field(form, "Versteckt", true, 1);
  hidden->SetVisible(false);
  auto* panel = Add<TFakePanel>(form);
  auto* inner = Field(panel, "Im gesperrten Feld", true);
  panel->SetEnabled(false);
  EXPECT_EQ(Check(form), "");
  EXPECT_EQ(off->Validations + hidden->Validations + inner->Validations, 0);
  panel->SetEnabled(true);
  panel->SetVisible(false);
  EXPECT_EQ(Check(form), "");
  panel->SetVisible(true);
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Im gesperrten Feld"));
}

// Without an error the text that came in goes back (through the 8-bit round trip); with one
// it is replaced and FormHasErrors says so.
TEST_F(FormCheckTest, IncomingTextAndNegation) {
  auto* f = Field(form, "Name", false);
  WideString text = u"Ok";
  EXPECT_TRUE(CheckForm(form, text, true));
  EXPECT_EQ(text, u"Ok");
  text = u"Ok \u20AC \u0416";  // the euro sign is in 1252, the Cyrillic letter is not
  EXPECT_TRUE(CheckForm(form, text, true));
  EXPECT_EQ(text, u"Ok \u20AC ?");
  text = u"Ok";
  EXPECT_FALSE(FormHasErrors(form, text, true));
  f->Bad = true;
  EXPECT_TRUE(FormHasErrors(form, text, true));
  EXPECT_EQ(text, u"\"%a\" fehlt|Name");
  EXPECT_TRUE(CheckForm(nullptr, text, true));
}

// A hidden page whose tab is visible is checked as a form of its own and marked; its message
// names the page; an earlier message stays; without deep or without a tab nothing is checked.
TEST_F(FormCheckTest, TabSheets) {
  auto* pages = Add<TFakePanel>(form);
  auto* first = Add<TFakeSheet>(pages);
  first->Title = u"Allgemein";
  auto* second = Add<TFakeSheet>(pages);
  second->Title = W("Adresse");
  second->SetVisible(false);
  auto* panel = Add<TFakePanel>(second);
  auto* street = Field(panel, "Straße", true);

  EXPECT_EQ(Check(form), A("Registerkarte %a: %b|Adresse|\"Straße\" fehlt"));
  EXPECT_TRUE(second->Marked);
  EXPECT_FALSE(first->Marked);
  EXPECT_EQ(Check(form, false), "");

  second->Tab = false;
  EXPECT_EQ(Check(form), "");
  second->Tab = true;

  // An error found before the page stays; the page is marked all the same.
  Field(form, "Vorher", true);
  second->Marked = false;
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Vorher"));
  EXPECT_TRUE(second->Marked);

  street->Bad = false;
  for (int i = 0; i < form->ControlCount(); ++i)
    if (auto* f = As<TFakeField>(form->Controls(i))) f->Bad = false;
  EXPECT_EQ(Check(form), "");
  EXPECT_FALSE(second->Marked);
}

// A page's error counts with the page's own rank: a shallower field found later still wins.
TEST_F(FormCheckTest, SheetErrorKeepsItsDepth) {
  auto* outer = Add<TFakePanel>(form);
  auto* pages = Add<TFakePanel>(outer);
  auto* sheet = Add<TFakeSheet>(pages);
  sheet->Title = u"Seite";
  Field(sheet, "Tief", true);
  auto* later = Add<TFakePanel>(form);
  Field(later, "Flach", true);
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|Flach"));
  EXPECT_TRUE(sheet->Marked);
}

// The extension registry: routines by class (derived classes included), Fehler starts set,
// the routine's rank plus the depth, a registered control is not walked into.
TEST_F(FormCheckTest, ExtensionRegistry) {
  FreeCheckcontrolList();
  EXPECT_FALSE(CheckcontrolListCreated());
  EXPECT_EQ(Check(form), "");
  EXPECT_TRUE(CheckcontrolListCreated());  // made by the first check
  tCheckcontrol_list* list = Checkcontrol_list();
  EXPECT_EQ(list->Count(), 0);
  int calls = 0;
  list->Add(TFakeField::StaticClass(), [&](TControl* c, bool& fehler, WideString& text, int& rank) {
    ++calls;
    EXPECT_TRUE(fehler);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(rank, -1);
    auto* f = static_cast<TFakeField*>(c);
    fehler = f->Bad;
    text = u"Eigen " + f->Label;
    rank = f->Label == u"B" ? 1 : 7;
  });
  EXPECT_EQ(list->Count(), 1);

  auto* derived = Add<TFakeDerivedField>(form);
  derived->Label = u"A";
  auto* b = Field(form, "B", false);
  auto* child = Field(b, "Kind", true);  // inside a registered control: never reached
  EXPECT_TRUE(list->IsRegistered(derived));
  EXPECT_FALSE(list->IsRegistered(form));
  WideString t;
  int r = 0;
  EXPECT_TRUE(list->RunCheck(derived, t, r));
  EXPECT_TRUE(list->RunCheck(form, t, r));  // no class matches

  derived->Bad = true;
  EXPECT_EQ(Check(form), "Eigen A");
  b->Bad = true;
  EXPECT_EQ(Check(form), "Eigen B");  // rank 1 below rank 7
  EXPECT_EQ(child->Validations, 0);
  EXPECT_GT(calls, 0);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(Check(form), A("\"%a\" fehlt|A"));  // back to the built-in check
}

// The message the caller shows: the template filled, the caption in double quotes.
TEST_F(FormCheckTest, MessageShown) {
  Field(form, "Name", true);
  WideString text;
  ASSERT_TRUE(FormHasErrors(form, text, true));
  std::string shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (r.Form)
      if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) shown = l->Caption();
    return mrOk;
  });
  MessageDialog(text, mtWarning, mbOK);
  EXPECT_EQ(shown, "\"Name\" fehlt");
}

}  // namespace
