/*
 * Tests the library's panel controls on the form that controltest::FormTest supplies. It covers
 * the button bar and footer at the bottom, the head panel that keeps a count in its caption's
 * bracket, TMyPanel passing its enabled state down and holding a minimum height, and a frame that
 * pushes its caption into an enclosing panel or the window and dispatches text commands to its
 * overrides. Each look, modern and classic, is also saved to a PNG.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tools_frame.h"
#include "controls/tools_label.h"
#include "controls/tools_panel.h"
#include "controls/tool_button_panel.h"
#include "controls/tools_panelfuss.h"
#include "controls/tools_panelhead.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/controls/ControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class PanelTest : public controltest::FormTest {};

// Both bars are laid out the same way: bottom-aligned, 38 high, no bevel or border, empty caption,
// and their own colour stretched across the form's client width. Only the colour differs, the
// button bar taking Stil.ButtonBarColor and the footer Stil.FooterColor.
TEST_F(PanelTest, BottomBars) {
  auto* b = new TPanelBtn(form);
  b->SetParent(form);
  auto* f = new TPanelFuss(form);
  f->SetParent(form);
  for (TPanel* p : {static_cast<TPanel*>(b), static_cast<TPanel*>(f)}) {
    EXPECT_EQ(p->Align(), alBottom);
    EXPECT_EQ(p->Height(), 38);
    EXPECT_EQ(p->BevelOuter(), bvNone);
    EXPECT_EQ(p->BorderStyle(), bsNone);
    EXPECT_TRUE(p->Caption().empty());
    EXPECT_FALSE(p->ParentColor());
    EXPECT_EQ(p->Width(), form->ClientWidth());
  }
  EXPECT_EQ(b->Color(), Stil.ButtonBarColor);
  EXPECT_EQ(f->Color(), Stil.FooterColor);
  EXPECT_EQ(GetBackgroundColor(b), Stil.ButtonBarColor);
}

// Anzahl reads -1000 when the caption holds no count. SetAnzahl rewrites the bracket or appends
// one: "Archive (12)" gives 12, SetAnzahl(5) makes "Archive (5)", and "Größe" gains " (5)".
// SetAnzahl(-1000) strips the bracket again.
TEST_F(PanelTest, HeadKeepsItsCount) {
  auto* h = new TPanelHead(form);
  h->SetParent(form);
  EXPECT_EQ(h->Align(), alTop);
  EXPECT_EQ(h->Height(), 40);
  EXPECT_EQ(h->Color(), Stil.HeadColor);
  EXPECT_TRUE(h->ControlStyle & csAcceptsControls);
  EXPECT_EQ(h->Anzahl(), -1000);
  h->SetCaption(W("Archive (12)"));
  EXPECT_EQ(h->Caption(), W("Archive (12)"));
  EXPECT_EQ(h->Anzahl(), 12);
  h->SetAnzahl(5);
  EXPECT_EQ(h->Caption(), W("Archive (5)"));
  h->SetCaption(W("Größe"));
  h->SetAnzahl(5);
  EXPECT_EQ(h->Caption(), W("Größe (5)"));
  h->SetAnzahl(-1000);
  EXPECT_EQ(h->Caption(), W("Größe"));
  // A template with its argument: the text is filled, the count stays behind it.
  h->SetCaption(W("Suche %a|Texte (3)"));
  EXPECT_EQ(h->Anzahl(), 3);
  h->SetImage(bi_ok);
  EXPECT_EQ(h->ImageIndex(), BildToImageIndex(bi_ok));
}

// Only a bracket that holds counts is the count; other bracketed words stay in the caption.
TEST_F(PanelTest, PanelHeadTakesOnlyCountBracketsAsTheCount) {
  auto* h = new TPanelHead(form);
  h->SetParent(form);
  struct Case {
    const char* caption;
    int count;
  };
  // "Zeit (2005)" reads 2005 and "Dateien (1.234)" reads 1234, so a dot inside the digits is
  // passed over. A leading "?" reads -2, and "(5/-)" takes the first number, 5. Words, an empty
  // bracket or mixed text read -1000, and every caption reads back unchanged.
  const Case cases[] = {{"Suche (alle Archive)", -1000}, {"Dateien (12)", 12}, {"Treffer (3/5)", 3},
                        {"Liste (?/3/4)", -2}, {"Summe (5/-)", 5}, {"Zeit (2005)", 2005}, {"Dateien (1.234)", 1234},
                        {"Ordner ()", -1000}, {"Wert (1a)", -1000}, {"Notiz (siehe 12)", -1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    h->SetCaption(W(c.caption));
    EXPECT_EQ(h->Caption(), W(c.caption));
    EXPECT_EQ(h->Anzahl(), c.count);
  }
  // A caption whose only bracket is not a count gets a count bracket appended. Later SetAnzahl
  // calls replace that bracket rather than adding another.
  h->SetCaption(W("Suche (alle Archive)"));
  h->SetAnzahl(7);
  EXPECT_EQ(h->Caption(), W("Suche (alle Archive) (7)"));
  EXPECT_EQ(h->Anzahl(), 7);
  h->SetAnzahl(9);
  EXPECT_EQ(h->Caption(), W("Suche (alle Archive) (9)"));
  h->SetAnzahl(4321);
  EXPECT_EQ(h->Anzahl(), 4321);
  h->SetAnzahl(-1000);
  EXPECT_EQ(h->Caption(), W("Suche (alle Archive)"));
}

TEST_F(PanelTest, MyPanelPassesTheEnabledState) {
  auto* p = new TMyPanel(form);
  p->SetParent(form);
  EXPECT_EQ(p->BevelOuter(), bvNone);
  auto* inner = new TPanel(form);
  inner->SetParent(p);
  auto* deep = new TMyLabel(form);
  deep->SetParent(inner);
  p->SetEnabled(false);
  EXPECT_FALSE(inner->Enabled());
  EXPECT_FALSE(deep->Enabled());
  p->SetEnabled(true);
  EXPECT_TRUE(deep->Enabled());
  // With EnabledSub false, disabling still reaches the direct child panel but no longer the label
  // nested inside it.
  p->EnabledSub = false;
  p->SetEnabled(false);
  EXPECT_FALSE(inner->Enabled());
  EXPECT_TRUE(deep->Enabled());
}

TEST_F(PanelTest, VirtualAlignKeepsTheMinimumHeight) {
  auto* p = new TMyPanel(form);
  p->SetParent(form);
  p->SetBounds(0, 0, 100, 120);
  // Under VirtualAlign the constraint's minimum of 80 moves into MinHeightKept and the constraint
  // drops to 0. When the form shrinks to 50, alClient falls back to alNone and the height is held
  // at the kept 80.
  p->VirtualAlign = true;
  p->Constraints()->SetMinHeight(80);
  p->SetHeight(110);
  EXPECT_EQ(p->MinHeightKept(), 80);
  EXPECT_EQ(p->Constraints()->MinHeight(), 0);
  p->SetAlign(alClient);
  form->SetClientHeight(50);
  EXPECT_EQ(p->Align(), alNone);
  EXPECT_EQ(p->Height(), 80);
}

// Each override appends a word to log, so the test can see which commands reached which method and
// in what order.
class ProbeFrame : public tmyFrame {
 public:
  using tmyFrame::tmyFrame;
  std::string log;
  void CheckInput(WideString& message) override {
    log += "check ";
    message = u"fehlt";
  }
  void Print() override { log += "print "; }
  void RefreshFirma() override { log += "firma "; }
  void Activated() override { log += "active "; }
};

TEST_F(PanelTest, FrameCaptionReachesTheEnclosingPanel) {
  auto* outer = new TPanel(form);
  outer->SetParent(form);
  auto* box = new TMyPanel(form);  // not exactly a TPanel: passed over
  box->SetParent(outer);
  auto* fr = new ProbeFrame(form);
  fr->SetParent(box);
  fr->SetName("Einstellung");
  EXPECT_EQ(fr->Align(), alClient);
  fr->FrameInit();
  EXPECT_TRUE(fr->Initialised());
  EXPECT_EQ(fr->Caption(), W("Einstellung"));
  EXPECT_EQ(fr->Capmain(), W("Einstellung"));
  // SetCapmain writes into the nearest ancestor that is exactly a TPanel, here outer, skipping the
  // TMyPanel box. SetCapst appends " - " and its text, and an empty value takes that part away
  // again.
  fr->SetCapmain(W("Übersicht"));
  EXPECT_EQ(outer->Caption(), A("Übersicht"));
  fr->SetCapst(W("3 Archive"));
  EXPECT_EQ(fr->Caption(), W("Übersicht - 3 Archive"));
  EXPECT_EQ(outer->Caption(), A("Übersicht - 3 Archive"));
  EXPECT_TRUE(box->Caption().empty());
  fr->SetCapst(WideString());
  EXPECT_EQ(outer->Caption(), A("Übersicht"));
  // Without a panel the window takes it.
  auto* top = new ProbeFrame(form);
  top->SetParent(form);
  top->SetCapmain(W("Suche"));
  top->SetCapst(W("läuft"));
  EXPECT_EQ(form->Caption(), A("Suche - läuft"));
  // Capmain equal to the name changes nothing further.
  const AnsiString before = form->Caption();
  top->SetName("Neu");
  top->SetCapmain(W("Neu"));
  EXPECT_EQ(form->Caption(), before);

  // "drucken", "refreshfirma" and "checkok" reach Print, RefreshFirma and CheckInput, while the
  // unknown command adds nothing to log. The message CheckInput sets ends up in FrameMessageText.
  fr->DoCommand(nullptr, "drucken");
  fr->DoCommand(nullptr, "refreshfirma");
  fr->DoCommand(nullptr, "checkok");
  fr->DoCommand(nullptr, "unbekannt");
  EXPECT_EQ(fr->log, "print firma check ");
  EXPECT_EQ(FrameMessageText, W("fehlt"));
  fr->OnActivate(fr);
  EXPECT_EQ(fr->log, "print firma check active ");
  EXPECT_TRUE(fr->FrameReady());
  EXPECT_TRUE(fr->FrameCanChange(nullptr));
  EXPECT_FALSE(fr->FrameFind(nullptr, nullptr));
  EXPECT_EQ(fr->GetPreferredHeight(), fr->Height());
}

TEST_F(PanelTest, Screenshots) {
  // Head panels draw their image from the tool images, so these are loaded before any head is
  // built and freed after both looks are rendered.
  RegisterBuiltinResources();
  LoadToolImages();
  const std::string dir = testsupport::ScreenshotDir();
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    auto* host = controltest::ShotHost(360, 220);
    auto* head = new TPanelHead(host);
    head->SetParent(host);
    head->Font()->SetColor(Stil.HeadFontColor);
    head->SetImage(bi_edit);
    head->SetCaption(W("Archive der Sammlung (42)"));
    auto* head2 = new TPanelHead(host);
    head2->SetParent(host);
    head2->SetTop(50);
    head2->SetCaption(W("Gesperrt"));
    head2->SetImage(bi_ok);
    head2->SetEnabled(false);
    auto* fuss = new TPanelFuss(host);
    fuss->SetParent(host);
    auto* btn = new TPanelBtn(host);
    btn->SetParent(host);
    host->Show();
    auto bmp = testhooks::RenderToBitmap(host);
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/panels_modern.png" : "/panels_classic.png")));
    delete host;
  }
  FreeToolImages();
}

}  // namespace
