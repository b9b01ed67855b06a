/*
 * Tests for TMyLabel: default size and flags, caption placeholders, word and line wrapping,
 * autosizing against markup metrics, and the yellow click marker. Labels are made through Add,
 * owned by the fixture's form but parented where a test needs them. Most checks read LinesDrawn or
 * MarkerDrawn, which hold only after a paint, so each check follows a testhooks::RenderToBitmap.
 * Expected sizes come from the free markup measuring functions used with the label's own font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "controls/tool_canvas_markup.h"
#include "controls/tools_label.h"
#include "controls/tools_radiobutton.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"
#include "tests/controls/ControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class LabelTest : public controltest::FormTest {
 protected:
  // The owner is always form, so every label is freed with it, even one parented to another
  // control.
  TMyLabel* Add(TWinControl* parent, int l, int t, int w, int h, const char* caption) {
    auto* c = new TMyLabel(form);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    c->SetCaption(W(caption));
    return c;
  }
  int LineHeight(TMyLabel* l) {
    TCanvas* c = l->Canvas();
    // The label's font is copied onto its canvas first; otherwise the measurement would use
    // whatever font the canvas held.
    c->SetFont(*l->Font());
    // "Ag" measures one line with both ascender and descender; the result is the unit for the
    // height checks.
    return MarkupTextHeight(c, u"Ag");
  }
};

TEST_F(LabelTest, Defaults) {
  auto* l = new TMyLabel(form);
  EXPECT_EQ(l->Caption(), W("TMyLabel"));
  EXPECT_EQ(l->Width(), 50);
  EXPECT_EQ(l->Height(), 20);
  EXPECT_TRUE(l->Clickmarker());
  EXPECT_FALSE(l->Autosize());
  EXPECT_TRUE(l->ControlStyle & csClickEvents);
  EXPECT_TRUE(l->ControlStyle & csCaptureMouse);
  l->SetBounds(10, 20, 30, 40);
  EXPECT_EQ(l->Bottom(), 60);
  l->SetRight(100);
  // SetRight keeps the width: with width 30, right 100 gives left 70.
  EXPECT_EQ(l->Left(), 70);
}

TEST_F(LabelTest, CaptionXDropsPlaceholdersPToY) {
  auto* l = Add(form, 0, 0, 100, 20, "x");
  struct Case { const char* in; const char* out; };
  // Placeholders %p to %y are dropped without regard to case, and others stay. "%Q%y%Z ende %o"
  // loses %Q and %y but keeps %Z (after y) and %o (before p); a lone trailing % stays as well.
  for (Case k : {Case{"Summe %p", "Summe "}, Case{"%Q%y%Z ende %o", "%Z ende %o"}, Case{"100%", "100%"},
                 Case{"%a von %b", "%a von %b"}}) {
    l->SetCaptionX(W(k.in));
    // CaptionX returns the text as set, placeholders included; only Caption is filtered.
    EXPECT_EQ(l->CaptionX(), W(k.in));
    EXPECT_EQ(l->Caption(), W(k.out)) << k.in;
  }
}

TEST_F(LabelTest, WrapsAtBlanksWithoutAutosize) {
  auto* l = Add(form, 0, 0, 60, 200, "eins zwei drei vier");
  testhooks::RenderToBitmap(l);
  EXPECT_GE(l->LinesDrawn(), 2);
  // A word wider than the label stands alone on its line, without an empty line before it.
  auto* one = Add(form, 0, 0, 20, 200, "Donaudampfschifffahrt");
  testhooks::RenderToBitmap(one);
  // The 20-pixel label is narrower than the long word, yet the word takes one line, not an empty
  // line followed by the word.
  EXPECT_EQ(one->LinesDrawn(), 1);
  auto* two = Add(form, 0, 0, 20, 200, "ab Donaudampfschifffahrt");
  testhooks::RenderToBitmap(two);
  EXPECT_EQ(two->LinesDrawn(), 2);
  // Wide enough: one line.
  auto* wide = Add(form, 0, 0, 390, 200, "eins zwei drei vier");
  testhooks::RenderToBitmap(wide);
  EXPECT_EQ(wide->LinesDrawn(), 1);
}

TEST_F(LabelTest, LineBreaksAndAutosize) {
  // With Autosize a caption with CR LF still breaks there, and only there.
  auto* l = Add(form, 0, 0, 10, 10, "erste Zeile mit vielen Wörtern\r\nzweite");
  l->SetAutosize(true);
  testhooks::RenderToBitmap(l);
  // The 10-pixel start width would force word wraps, but Autosize breaks only at the CR LF, giving
  // two lines.
  EXPECT_EQ(l->LinesDrawn(), 2);
  const int h = LineHeight(l);
  EXPECT_GE(l->Height(), 2 * h);
  // One line without a break: one markup call, sized to its text.
  auto* s = Add(form, 0, 0, 10, 10, "°(colfett Fett °(col-fett und normal");
  s->SetAutosize(true);
  s->Canvas()->SetFont(*s->Font());
  // The autosize width is the markup width, at least 15, plus 2.
  EXPECT_EQ(s->Width(), std::max(MarkupTextWidth(s->Canvas(), s->Caption()), 15) + 2);
  testhooks::RenderToBitmap(s);
  EXPECT_EQ(s->LinesDrawn(), 1);
  // The height is the line height plus 2, but never below 10.
  EXPECT_EQ(s->Height(), std::max(10, h + 2));
  // WidthMax keeps the size.
  auto* m = Add(form, 0, 0, 33, 44, "etwas Text");
  m->SetWidthMax(80);
  m->SetAutosize(true);
  // A positive WidthMax stops Autosize from changing the width; SetWidthMax clamps -5 to 0, after
  // which Autosize resizes the label.
  EXPECT_EQ(m->Width(), 33);
  m->SetWidthMax(-5);
  EXPECT_EQ(m->WidthMax(), 0);
  EXPECT_NE(m->Width(), 33);
  // A CR without LF breaks as well.
  auto* cr = Add(form, 0, 0, 300, 100, "a\rb");
  testhooks::RenderToBitmap(cr);
  EXPECT_EQ(cr->LinesDrawn(), 2);
}

TEST_F(LabelTest, ClickMarker) {
  auto* l = Add(form, 0, 0, 150, 20, "Klick mich");
  testhooks::RenderToBitmap(l);
  // Without an OnClick handler no marker is drawn, even though Clickmarker is true by default.
  EXPECT_FALSE(l->MarkerDrawn());
  l->OnClick = [](TObject*) {};
  auto bmp = testhooks::RenderToBitmap(l);
  EXPECT_TRUE(l->MarkerDrawn());
  // The yellow mark stands right of the text.
  l->Canvas()->SetFont(*l->Font());
  // The marker size s is |font height| * 0.2, rounded; at height -13 that gives round(2.6) = 3.
  const int s = static_cast<int>(std::lround(std::abs(l->Font()->Height()) * 0.2));
  const int e = std::max(20, MarkupTextWidth(l->Canvas(), l->Caption())) + s / 2;
  // e is the text width, at least 20, plus s / 2; the pixel at (e - 1, s) must be yellow.
  EXPECT_EQ(ColorToRGB(bmp->Canvas()->Pixels(e - 1, s)), ColorToRGB(clYellow));
  l->SetClickmarker(false);
  testhooks::RenderToBitmap(l);
  EXPECT_FALSE(l->MarkerDrawn());
  // Inside a radio button: no marker.
  auto* r = new TMyRadioButton(form);
  r->SetParent(form);
  r->SetBounds(0, 40, 200, 30);
  auto* in = Add(r, 20, 0, 150, 20, "innen");
  in->OnClick = [](TObject*) {};
  testhooks::RenderToBitmap(in);
  // A label whose parent is a radio button draws no marker, even with a handler assigned.
  EXPECT_FALSE(in->MarkerDrawn());
}

TEST_F(LabelTest, Screenshots) {
  const std::string dir = testsupport::ScreenshotDir();
  for (bool modern : {true, false}) {
    // Stil.Modern is a global style switch, so each pass renders the same labels once in each
    // look.
    Stil.Modern = modern;
    auto* host = controltest::ShotHost(360, 260);
    Add(host, 8, 8, 340, 20, "Summe °(colfett 100 °(col-fett Stück, °(colkursiv kursiv °(col- und °(colrot rot")->SetAutosize(true);
    Add(host, 8, 32, 120, 60, "Dieser Text ist länger als die Breite des Feldes und bricht um.");
    auto* sh = Add(host, 140, 32, 200, 24, "Geprägt");
    sh->Font()->SetSize(14);
    sh->SetSchatten(true);
    auto* dis = Add(host, 140, 62, 200, 20, "Gesperrt");
    dis->SetEnabled(false);
    auto* click = Add(host, 8, 100, 200, 20, "Anklickbar");
    click->OnClick = [](TObject*) {};
    auto* right = Add(host, 8, 124, 340, 20, "rechtsbündig");
    right->SetAlignment(taRightJustify);
    auto* center = Add(host, 8, 148, 340, 20, "zentriert");
    center->SetAlignment(taCenter);
    Add(host, 8, 172, 340, 40, "Zeile eins\r\nZeile zwei\tmit Tab");
    host->Show();
    auto bmp = testhooks::RenderToBitmap(host);
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->SaveToPNG(dir + (modern ? "/label_modern.png" : "/label_classic.png")));
    // The host is deleted in each pass, so the second style starts from a fresh host.
    delete host;
  }
}

}  // namespace
