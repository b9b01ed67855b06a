/*
 * Tests the Tmybtn button family on a new 400 x 300 form in each test. It covers defaults and the
 * Ok and Abbruch presets, flat group toggling, images picked from captions, automatic width,
 * auto-repeat under a fake clock, keyboard handling, chains of buttons linked by SetBtnRechts,
 * drawn looks and screenshots. The fixture answers every modal dialog with mrOk and keeps the
 * caption of its lblText label in messages, which is how SetBtnRechts refusals are seen. Controls
 * made by Add belong to the form, so deleting it in TearDown frees them. LibraryMessageBoxTest
 * swaps in the library's message box parts and drives the box through pushed modal answers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_button_msgparts.h"
#include "controls/tool_button_panel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"
#include "services/tools_msgbox_factory.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Gives the canvas the button's font first, so the width is measured in the font the button draws
// with.
int TextWidth(Tmybtn* b, const WideString& text) {
  b->Canvas()->SetFont(*b->Font());
  return CanvasTextWidthW(b->Canvas(), text);
}

class ButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    Stil.Modern = true;
    // Answers every modal dialog shown during a test with mrOk and records the text of its lblText
    // label; PartnerButton checks the refusals through these messages.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) messages.push_back(l->Caption());
      return mrOk;
    });
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  // Turns the fake clock off and sets Stil.Modern back to true, so the next test starts from the
  // same state whatever this one changed.
  void TearDown() override {
    delete form;
    testhooks::ClearModalHooks();
    testhooks::UseFakeClock(false);
    Stil.Modern = true;
  }
  // Makes a control of type T owned by the form and places it on parent, or on the form when
  // parent is null.
  template <class T = Tmybtn> T* Add(int l, int t, int w = 60, int h = 25, TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(l, t, w, h);
    return c;
  }
  TForm* form = nullptr;
  std::vector<AnsiString> messages;
};

// Pixels of two renderings that differ.
int DifferingPixels(TBitmap* a, TBitmap* b) {
  // Returns -1 for different sizes, which fails both the > 0 and the == 0 checks made on the
  // result.
  if (a->Width() != b->Width() || a->Height() != b->Height()) return -1;
  int n = 0;
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x) n += a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y);
  return n;
}

// Dragged off while held, a button looks at rest again; back over it, pressed; released off it,
// no click.
TEST_F(ButtonTest, PressedButtonDraggedOffLooksAtRest) {
  form->Show();
  auto* b = Add(100, 100, 80, 25);
  b->SetCaption(W("Weiter"));
  b->SetFocusBtn(false);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  auto rest = testhooks::RenderToBitmap(b);
  testhooks::MouseDown(b, 10, 10);
  EXPECT_TRUE(b->DownDrawn());
  auto pressed = testhooks::RenderToBitmap(b);
  // Rest and pressed must differ; otherwise the equal comparisons below would prove nothing.
  ASSERT_GT(DifferingPixels(rest.get(), pressed.get()), 0);
  testhooks::MouseMove(b, 150, 10, ssLeft);  // beside the button, still held
  EXPECT_FALSE(b->Hovered());
  EXPECT_FALSE(b->DownDrawn());
  auto off = testhooks::RenderToBitmap(b);
  EXPECT_EQ(DifferingPixels(rest.get(), off.get()), 0);
  testhooks::MouseMove(b, 20, 10, ssLeft);
  EXPECT_TRUE(b->Hovered());
  auto back = testhooks::RenderToBitmap(b);
  EXPECT_EQ(DifferingPixels(pressed.get(), back.get()), 0);
  testhooks::MouseMove(b, 150, 10, ssLeft);
  testhooks::MouseUp(b, 150, 10);
  // Released while off the button: no click.
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->DownDrawn());
}

TEST_F(ButtonTest, DefaultsAndPresets) {
  auto* b = new Tmybtn(form);
  // The defaults match the 60 x 25 that Add also uses.
  EXPECT_EQ(b->Width(), 60);
  EXPECT_EQ(b->Height(), 25);
  EXPECT_EQ(b->Alignment(), taCenter);
  EXPECT_EQ(b->ImageIndex(), -1);
  EXPECT_EQ(b->Image(), bi_none);
  EXPECT_TRUE(b->ShowAccelChar());
  EXPECT_TRUE(b->FocusBtn());
  EXPECT_TRUE(b->CanModern());
  EXPECT_TRUE(b->TabStop);
  EXPECT_FALSE(b->Autosize() || b->Flat() || b->Default() || b->Cancel || b->Timer() || b->Down());
  EXPECT_EQ(b->Margin(), -1);
  EXPECT_EQ(b->Spacing(), 4);

  auto* ok = new TOkbutton(form);
  EXPECT_EQ(ok->Width(), 80);
  EXPECT_EQ(ok->Caption(), u"&Ok");
  EXPECT_EQ(ok->ModalResult, mrOk);
  EXPECT_TRUE(ok->Default());
  EXPECT_FALSE(ok->Autosize());
  EXPECT_EQ(ok->Image(), bi_ok);
  EXPECT_EQ(ok->ImageIndex(), BildToImageIndex(bi_ok));

  auto* ab = new TAbbruchbutton(form);
  EXPECT_EQ(ab->Width(), 80);
  EXPECT_EQ(ab->Caption(), u"&Abbruch");
  EXPECT_EQ(ab->ModalResult, mrCancel);
  EXPECT_TRUE(ab->Cancel);
  EXPECT_EQ(ab->Image(), bi_cancel);

  // A flat button takes no focus; FocusBtn off neither.
  b->SetFlat(true);
  EXPECT_FALSE(b->TabStop);
  b->SetFlat(false);
  b->SetFocusBtn(false);
  EXPECT_FALSE(b->TabStop);

  // The image index is the image's while an image is named.
  ok->SetImageIndex(3);
  EXPECT_EQ(ok->ImageIndex(), BildToImageIndex(bi_ok));
  ok->SetImage(bi_none);
  ok->SetImageIndex(3);
  EXPECT_EQ(ok->ImageIndex(), 3);

  // Stored-only values.
  b->SetMargin(-2);
  // -2 reads back as -1, the default.
  EXPECT_EQ(b->Margin(), -1);
  b->SetMargin(5);
  EXPECT_EQ(b->Margin(), 5);
  const TRect before = b->BoundsRect();
  b->SetSpacing(12);
  EXPECT_EQ(b->Spacing(), 12);
  // A new spacing moves and resizes nothing.
  EXPECT_EQ(b->BoundsRect(), before);

  // The 8-bit caption of the class library reaches the wide one.
  b->TControl::SetCaption(A("Größe"));
  EXPECT_EQ(b->Caption(), W("Größe"));
}

TEST_F(ButtonTest, FlatGroupButtonsToggleAndReleaseEachOther) {
  auto* a = Add(0, 0);
  auto* b = Add(70, 0);
  auto* other = Add(140, 0);
  auto* plain = Add(210, 0);
  // a, b and other are flat; plain shares group 1 with a and b but is not flat.
  for (Tmybtn* x : {a, b, other}) x->SetFlat(true);
  a->GroupIndex = b->GroupIndex = plain->GroupIndex = 1;
  other->GroupIndex = 2;
  int clicks = 0;
  for (Tmybtn* x : {a, b, other, plain}) x->OnClick = [&](TObject*) { ++clicks; };
  form->Show();

  testhooks::Click(a, 5, 5);
  EXPECT_TRUE(a->Down());
  testhooks::Click(other, 5, 5);
  EXPECT_TRUE(other->Down());
  testhooks::Click(b, 5, 5);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(other->Down());  // another group
  // Clicking the down button of a group releases it, so a group can have no button down.
  testhooks::Click(b, 5, 5);
  EXPECT_FALSE(b->Down());
  // Not flat: never down.
  testhooks::Click(plain, 5, 5);
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());
  // Five clicks: four on flat buttons and one on plain; SetDown does not click.
  EXPECT_EQ(clicks, 5);
}

// Each case gives the image picked from the caption and the caption as shown after a render; both
// captions marked with & keep their case.
TEST_F(ButtonTest, CaptionPicksImageAndLowerCase) {
  struct Case { const char* caption; tbild image; const char* shown; };
  const Case cases[] = {
      {"&Drucken", bi_Drucken, "&Drucken"}, {"Löschen", bi_del, "löschen"},
      {"Drucken", bi_Drucken, "drucken"},   {"Abbrechen", bi_none, "abbrechen"},
      {"&Neu", bi_neu, "&Neu"},             {"Speichern", bi_save, "Speichern"},
      {"Hinzufügen", bi_add, "Hinzufügen"}, {"Laden", bi_Open, "Laden"},
      {"Beenden", bi_close, "Beenden"},     {"Weiter", bi_none, "Weiter"},
  };
  for (const Case& k : cases) {
    auto* b = Add(0, 0, 100);
    b->OnClick = [](TObject*) {};
    b->SetCaption(W(k.caption));
    testhooks::RenderToBitmap(b);
    EXPECT_EQ(b->Image(), k.image) << k.caption;
    EXPECT_EQ(b->Caption(), W(k.shown)) << k.caption;
    // Deleted in each round, so the next caption starts on a new button.
    delete b;
  }
  // An image given by index is kept.
  auto* b = Add(0, 0);
  // The index is set before the caption, so the caption picks no image.
  b->SetImageIndex(7);
  b->SetCaption(W("Drucken"));
  testhooks::RenderToBitmap(b);
  EXPECT_EQ(b->Image(), bi_none);
  EXPECT_EQ(b->ImageIndex(), 7);
}

TEST_F(ButtonTest, AutomaticWidth) {
  struct Case { const char* caption; const char* measured; bool modern; bool image; int extra; };
  // Width is the measured text plus 11, plus 4 in the modern look, plus 20 with an image: "&Ok",
  // modern with an image, gives the width of "Ok" + 35. "A&&B" is measured as "A&B".
  const Case cases[] = {
      {"A&&B", "A&B", false, false, 11},
      {"&Speichern", "Speichern", false, false, 11},
      {"&Ok", "Ok", true, true, 11 + 4 + 20},
      {"Weiter", "Weiter", true, false, 11 + 4},
  };
  for (const Case& k : cases) {
    Stil.Modern = k.modern;
    auto* b = Add(0, 0);
    if (k.image) b->SetImage(bi_ok);
    b->SetCaption(W(k.caption));
    b->SetAutosize(true);
    EXPECT_EQ(b->Width(), TextWidth(b, W(k.measured)) + k.extra) << k.caption;
    delete b;
  }
  Stil.Modern = true;
  auto* b = Add(0, 0);
  b->SetAutosize(true);
  EXPECT_EQ(b->Width(), 16 + 6);  // no caption: the image width + 6
  b->SetCaption(W("Mehr"));
  // 15 is 11 plus the 4 of the modern look.
  EXPECT_EQ(b->Width(), TextWidth(b, u"Mehr") + 15);  // follows the caption
  b->SetImage(bi_ok);
  EXPECT_EQ(b->Width(), TextWidth(b, u"Mehr") + 35);  // and the image
  b->SetShowAccelChar(false);
  b->SetCaption(W("a&&b"));
  // With accelerators not shown, "a&&b" is measured exactly as written.
  EXPECT_EQ(b->Width(), TextWidth(b, u"a&&b") + 35);
}

TEST_F(ButtonTest, AutoRepeatWhileHeld) {
  // The fake clock runs due timers only as AdvanceFakeClock moves it on.
  testhooks::UseFakeClock(true);
  auto* b = Add(10, 10);
  b->SetTimer(true);
  b->TimerFast = true;
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form->Show();

  testhooks::MouseMove(b, 5, 5);
  testhooks::MouseDown(b, 5, 5);
  EXPECT_TRUE(b->DownDrawn());
  testhooks::AdvanceFakeClock(299);
  EXPECT_EQ(clicks, 0);
  testhooks::AdvanceFakeClock(1);
  EXPECT_EQ(clicks, 1);  // 300 ms after the press
  testhooks::AdvanceFakeClock(100);
  EXPECT_EQ(clicks, 2);
  testhooks::AdvanceFakeClock(200);
  // Fast repeat: the first click at 300 ms, then one every 100 ms, so 400 gives 2 and 600 gives 4.
  EXPECT_EQ(clicks, 4);  // every 100 ms
  // Off the button the press and the capture stay: the repeat goes on.
  testhooks::MouseMove(b, 200, 200);
  testhooks::AdvanceFakeClock(100);
  EXPECT_EQ(clicks, 5);
  // Released outside: no click of the class library; the repeat stops.
  testhooks::MouseUp(b, 200, 200);
  testhooks::AdvanceFakeClock(1000);
  EXPECT_EQ(clicks, 5);
  EXPECT_FALSE(b->RepeatRunning());

  // Slow repeat and a release inside: the last click is the class library's.
  b->TimerFast = false;
  clicks = 0;
  testhooks::MouseMove(b, 5, 5);
  testhooks::MouseDown(b, 5, 5);
  testhooks::AdvanceFakeClock(300);
  EXPECT_EQ(clicks, 1);
  testhooks::AdvanceFakeClock(299);
  EXPECT_EQ(clicks, 1);
  testhooks::AdvanceFakeClock(1);
  EXPECT_EQ(clicks, 2);
  testhooks::MouseUp(b, 5, 5);
  EXPECT_EQ(clicks, 3);
  testhooks::AdvanceFakeClock(1000);
  EXPECT_EQ(clicks, 3);

  // Switching the repeat off while held stops it.
  testhooks::MouseDown(b, 5, 5);
  b->SetTimer(false);
  testhooks::AdvanceFakeClock(1000);
  EXPECT_EQ(clicks, 3);
  testhooks::MouseUp(b, 5, 5);
}

TEST_F(ButtonTest, EnterAndEscapeInADialog) {
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 50, 100, 21);
  auto* focusable = Add(10, 10);
  auto* def = Add(80, 10);
  auto* cancel = Add(150, 10);
  def->SetDefault(true);
  cancel->Cancel = true;
  std::vector<std::string> log;
  focusable->OnClick = [&](TObject*) { log.push_back("focused"); };
  def->OnClick = [&](TObject*) { log.push_back("default"); };
  cancel->OnClick = [&](TObject*) { log.push_back("cancel"); };
  form->Show();

  edit->SetFocus();
  // Enter in the edit reaches the default button and Escape reaches the cancel button.
  testhooks::SendKey(edit, VK_RETURN);
  EXPECT_EQ(log, (std::vector<std::string>{"default"}));
  testhooks::SendKey(edit, VK_ESCAPE);
  EXPECT_EQ(log.back(), "cancel");
  log.clear();

  // Another button with the focus takes Enter itself.
  focusable->SetFocus();
  // While another button has the focus, the default button is not drawn as default.
  EXPECT_FALSE(def->DrawnAsDefault());
  testhooks::SendKey(focusable, VK_RETURN);
  EXPECT_EQ(log, (std::vector<std::string>{"focused"}));
  log.clear();

  // With Shift neither acts.
  edit->SetFocus();
  EXPECT_TRUE(def->DrawnAsDefault());
  testhooks::SendKey(edit, VK_RETURN, ssShift);
  testhooks::SendKey(edit, VK_ESCAPE, ssShift);
  EXPECT_TRUE(log.empty());

  // A disabled default button does not act.
  def->SetEnabled(false);
  testhooks::SendKey(edit, VK_RETURN);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, SpaceArrowsAndAccelerator) {
  auto* a = Add(10, 10);
  auto* b = Add(80, 10);
  auto* c = Add(150, 10);
  c->SetCaption(W("&Weiter"));
  std::vector<std::string> log;
  a->OnClick = [&](TObject*) { log.push_back("a"); };
  b->OnClick = [&](TObject*) { log.push_back("b"); };
  c->OnClick = [&](TObject*) { log.push_back("c"); };
  form->Show();

  a->SetFocus();
  testhooks::SendKeyDown(a, VK_SPACE);
  EXPECT_TRUE(a->SpaceHeld());
  EXPECT_TRUE(a->DownDrawn());
  EXPECT_TRUE(log.empty());
  testhooks::SendKeyUp(a, VK_SPACE);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  // Another key between press and release cancels.
  testhooks::SendKeyDown(a, VK_SPACE);
  // Any other key pressed while Space is held cancels the click on release.
  testhooks::SendKeyDown(a, 'X');
  testhooks::SendKeyUp(a, VK_SPACE);
  EXPECT_EQ(log.size(), 1u);

  // The arrows move the focus between neighbouring buttons.
  testhooks::SendKey(a, VK_RIGHT);
  EXPECT_TRUE(b->IsFocused());
  testhooks::SendKey(b, VK_LEFT);
  EXPECT_TRUE(a->IsFocused());

  // The accelerator through the form.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'w', 0), 1);
  EXPECT_EQ(log.back(), "c");
  c->SetEnabled(false);
  // Disabled, the button no longer takes its accelerator: Perform returns 0 and nothing is logged.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'w', 0), 0);
}

TEST_F(ButtonTest, ModalResultAndDoubleClick) {
  auto* b = Add(10, 10);
  b->ModalResult = mrYes;
  // The answer finds the button by name only when ShowModal runs, so naming it afterwards is in
  // time.
  testhooks::PushModalAnswer(testhooks::ClickButton("yes"));
  b->SetName("yes");
  EXPECT_EQ(form->ShowModal(), mrYes);

  // A double click is a second press: two clicks.
  auto* c = Add(80, 10);
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  testhooks::DblClick(c, 5, 5);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, PartnerButton) {
  auto* a = Add(10, 10);
  auto* b = Add(200, 100, 40);
  auto* c = Add(0, 200, 30);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* elsewhere = Add(0, 0, 60, 25, panel);

  // A partner with another parent is refused: the link stays null and one message is shown.
  a->SetBtnRechts(elsewhere);
  EXPECT_EQ(a->BtnRechts(), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "btn hat nicht den gleichen Parent");

  a->SetBtnRechts(b);
  // b is placed at a's right edge less one pixel: 10 + 60 - 1 = 69, at a's top.
  EXPECT_EQ(b->Left(), 10 + 60 - 1);
  EXPECT_EQ(b->Top(), 10);
  b->SetBtnRechts(c);
  EXPECT_EQ(c->Left(), b->GetRight() - 1);
  // A ring is refused.
  c->SetBtnRechts(a);
  EXPECT_EQ(c->BtnRechts(), nullptr);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], A("btn-Kreis gebildet -> nicht möglich"));
  // Linking a to itself leaves its link to b in place.
  a->SetBtnRechts(a);
  EXPECT_EQ(a->BtnRechts(), b);

  // Moving or widening the first moves the chain.
  a->SetLeft(50);
  // 50 + 60 - 1 = 109 for b, and c follows at 109 + 40 - 1 = 148.
  EXPECT_EQ(b->Left(), 109);
  EXPECT_EQ(c->Left(), 109 + 40 - 1);
  a->SetWidth(100);
  // Widened to 100: 50 + 100 - 1 = 149.
  EXPECT_EQ(b->Left(), 149);
  // Flat: glued on the edge.
  a->SetFlat(true);
  // Flat buttons do not overlap: b starts at 50 + 100 = 150.
  EXPECT_EQ(b->Left(), 150);

  // A freed partner leaves no link behind.
  delete b;
  EXPECT_EQ(a->BtnRechts(), nullptr);
  // Moving a after b is gone must not touch the freed button.
  a->SetLeft(0);
}

TEST_F(ButtonTest, ModernLookMarksAButtonWithoutAction) {
  // A button with no click, modal result or mouse handler is marked in red at its corner and
  // across its middle.
  auto* b = Add(10, 10);
  auto bmp = testhooks::RenderToBitmap(b);
  EXPECT_EQ(bmp->Canvas()->Pixels(2, 2), clRed);
  const TColor mid1 = bmp->Canvas()->Pixels(30, 12), mid2 = bmp->Canvas()->Pixels(30, 13);
  // The mark crosses x 30 on row 12 or row 13 of the 25 rows.
  EXPECT_TRUE(mid1 == clRed || mid2 == clRed);
  // Any one of the four kinds of action is enough to remove the mark.
  for (int kind = 0; kind < 4; ++kind) {
    auto* x = Add(10, 60);
    if (kind == 0) x->OnClick = [](TObject*) {};
    if (kind == 1) x->ModalResult = mrOk;
    if (kind == 2) x->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {};
    if (kind == 3) x->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {};
    EXPECT_FALSE(x->HasNoAction()) << kind;
    EXPECT_NE(testhooks::RenderToBitmap(x)->Canvas()->Pixels(2, 2), clRed) << kind;
    delete x;
  }
  // The classic look never marks it.
  Stil.Modern = false;
  EXPECT_NE(testhooks::RenderToBitmap(b)->Canvas()->Pixels(2, 2), clRed);
}

TEST_F(ButtonTest, CornersStaySquareWhereButtonsTouch) {
  auto* a = Add(10, 10);
  auto* b = Add(10, 10);
  // Both start at the same place; linking a to b then moves b to a's right edge.
  b->SetBtnRechts(nullptr);
  a->OnClick = b->OnClick = [](TObject*) {};
  a->SetBtnRechts(b);
  // a's right corners are square (black), its left ones cut (not black).
  auto bmp = testhooks::RenderToBitmap(a);
  // Column 59 and row 24 are the last of the 60 x 25 button.
  EXPECT_EQ(bmp->Canvas()->Pixels(59, 0), clBlack);
  EXPECT_EQ(bmp->Canvas()->Pixels(59, 24), clBlack);
  EXPECT_NE(bmp->Canvas()->Pixels(0, 0), clBlack);
  auto bmp2 = testhooks::RenderToBitmap(b);
  EXPECT_EQ(bmp2->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_NE(bmp2->Canvas()->Pixels(59, 0), clBlack);
}

// Every look in one picture per style: plain, default, disabled, with image, image only,
// focused, pressed and hovered, image right, flat, flat down, error, no action.
TEST_F(ButtonTest, Screenshots) {
  for (bool modern : {false, true}) {
    Stil.Modern = modern;
    auto* f = new TForm(nullptr);
    f->SetBounds(0, 0, 420, 160);
    f->SetColor(Stil.BackColor);
    struct Spec { const char* caption; int x, y; };
    const Spec specs[] = {{"Knopf", 10, 10},     {"&Ok", 110, 10},       {"Gesperrt", 210, 10},
                          {"&Speichern", 310, 10}, {"", 10, 50},          {"Fokus", 110, 50},
                          {"Gedrückt", 210, 50},  {"Rechts", 310, 50},      {"Flach", 10, 90},
                          {"Unten", 110, 90},     {"Fehler", 210, 90},    {"Ohne", 310, 90}};
    std::vector<Tmybtn*> bs;
    for (const Spec& s : specs) {
      auto* b = new Tmybtn(f);
      b->SetParent(f);
      b->SetBounds(s.x, s.y, 90, 28);
      b->SetCaption(W(s.caption));
      b->OnClick = [](TObject*) {};
      bs.push_back(b);
    }
    // Ohne gets no action, so it shows the mark of a button without one.
    bs[11]->OnClick = nullptr;
    bs[1]->SetDefault(true);
    bs[1]->SetImage(bi_ok);
    bs[2]->SetEnabled(false);
    bs[2]->SetImage(bi_cancel);
    bs[3]->SetImage(bi_save);
    bs[4]->SetImage(bi_Drucken);
    bs[4]->SetImageOnly(true);
    bs[8]->SetFlat(true);
    bs[9]->SetFlat(true);
    bs[9]->GroupIndex = 1;
    bs[9]->SetDown(true);
    bs[10]->SetFehler(true);
    bs[6]->SetFocusBtn(false);  // pressed (and hovered) without taking the focus
    bs[7]->SetAlignment(taRightJustify);
    bs[7]->SetLayout(blGlyphRight);
    bs[7]->SetImage(bi_next);
    f->Show();
    bs[5]->SetFocus();
    // Hovered first, then pressed, so the picture shows the pressed and hovered look.
    testhooks::MouseMove(bs[6], 5, 5);
    testhooks::MouseDown(bs[6], 5, 5);
    EXPECT_TRUE(bs[6]->DownDrawn());
    const std::string name = std::string("buttons_") + (modern ? "modern" : "classic") + ".png";
    EXPECT_TRUE(testhooks::RenderToPNG(f, testsupport::ScreenshotDir() + "/" + name));
    // Released before the form is freed, so no held press carries into the second style.
    testhooks::MouseUp(bs[6], 5, 5);
    delete f;
  }
}

// A message box built from the library's buttons on the button bar.
class LibraryMessageBoxTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    // Runs after ButtonTest::SetUp, so the OK handler set there is cleared and only the answers
    // pushed in the test handle the box.
    testhooks::ClearModalHooks();
    ProgrammInfo.Reset();
    CreateSprachcollector();
    UseLibraryMessageBoxParts();
  }
  void TearDown() override {
    // Takes the library parts out again before the base teardown.
    SetMessageBoxParts(nullptr);
    FreeSprachcollector();
    ButtonTest::TearDown();
  }
};

TEST_F(LibraryMessageBoxTest, ButtonsImagesCancelAndAnswer) {
  std::vector<std::string> captions, images;
  std::vector<bool> cancel, own;
  bool panel = false;
  int copyWidth = 0;
  // Walks btn0, btn1 and so on until one is missing, records each button, then clicks btn1 and
  // returns mrNone, so the click alone decides the answer, 1.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    for (int i = 0;; ++i) {
      auto* b = As<TControl>(r.Form->FindComponent("btn" + std::to_string(i)));
      if (!b) break;
      captions.push_back(b->Caption());
      images.push_back(MessageBoxParts().ButtonImage(b));
      cancel.push_back(MessageBoxParts().IsCancelButton(b));
      own.push_back(b->Is<Tmybtn>() && b->Parent()->Is<TPanelBtn>());
      // The first button's parent must be a bottom-aligned bar 38 pixels high.
      if (i == 0) panel = b->Parent()->Height() == 38 && b->Parent()->Align() == alBottom;
    }
    auto* copy = As<Tmybtn>(r.Form->FindComponent("btnCopy"));
    copyWidth = copy ? copy->Width() : -1;
    EXPECT_TRUE(copy && copy->Flat() && copy->Image() == bi_copy);
    testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/messagebox_buttons.png");
    testhooks::Click(As<TControl>(r.Form->FindComponent("btn1")), 5, 5);
    return mrNone;
  });
  EXPECT_EQ(MessageDialogButtons(W("Das Archiv existiert schon. Beschreibungen übernehmen?"), mtConfirmation,
                                 WideString(u"j|n|a")),
            1);
  EXPECT_EQ(captions, (std::vector<std::string>{"&Ja, bitte", "Nein, danke", "&Abbrechen"}));
  EXPECT_EQ(images, (std::vector<std::string>{"bi_ok", "bi_cancel", "bi_cancel"}));
  // Only the last button, &Abbrechen, counts as the cancel button.
  EXPECT_EQ(cancel, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(own, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(panel);
  // The copy button is a flat button 20 pixels wide with the copy image.
  EXPECT_EQ(copyWidth, 20);

  // Esc presses the cancel button; every button is at least 60 wide.
  int minWidth = 1000;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    for (int i = 0; i < 2; ++i)
      minWidth = std::min(minWidth, As<TControl>(r.Form->FindComponent("btn" + std::to_string(i)))->Width());
    testhooks::SendKey(r.Form, VK_ESCAPE);
    return mrNone;
  });
  // Escape presses the cancel button a, the second of o|a, so the answer is 1.
  EXPECT_EQ(MessageDialogButtons(AnsiString("Weiter?"), mtConfirmation, AnsiString("o|a")), 1);
  EXPECT_GE(minWidth, 60);
}

}  // namespace
