/*
 * Checks the colour helpers and canvas drawing routines against exact expected values, then checks
 * ApplyFormStyle on a small tree of controls. The drawing test paints into a 40 x 20 bitmap and
 * reads pixels back. The form tests share the global Stil, which the fixture rebuilds before and
 * after each test so a change made by one test cannot reach the next.
 */
#include <gtest/gtest.h>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_style.h"

namespace {

TEST(StyleTest, ColourHelpersOnKnownValues) {
  // Hex digits are accepted in either case; a non-hex digit gives 0, while an unknown colour name
  // gives clBlack.
  EXPECT_EQ(HtmlToColor("#FF0000"), clRed);
  EXPECT_EQ(HtmlToColor("#ff0000"), clRed);
  EXPECT_EQ(HtmlToColor("#00FF7"), RGB(0, 255, 0));  // a short pair counts 0
  EXPECT_EQ(HtmlToColor("#GG0000"), 0);
  EXPECT_EQ(HtmlToColor("clBlue"), clBlue);
  EXPECT_EQ(HtmlToColor("Himmelblau"), clBlack);
  EXPECT_EQ(ColorToHtml(clRed), "#FF0000");
  EXPECT_EQ(ColorToHtml(RGB(1, 171, 254)), "#01ABFE");
  EXPECT_EQ(ColorToName(clRed), "clRed");
  EXPECT_EQ(ColorToName(RGB(1, 2, 3)), "-");
  // Half of 255 truncates to 127, and a factor outside 0..1 is held at the nearer end colour.
  EXPECT_EQ(BlendColors(clBlack, clWhite, 0.5), RGB(127, 127, 127));
  EXPECT_EQ(BlendColors(clBlack, clWhite, -1), clBlack);
  EXPECT_EQ(BlendColors(clBlack, clWhite, 2), clWhite);
  // The expected value for 0.25 lies halfway from red to lime with no blue yet, and 1.0 reaches
  // the third colour.
  EXPECT_EQ(BlendColors3(clRed, clLime, clBlue, 0.25), RGB(127, 127, 0));
  EXPECT_EQ(BlendColors3(clRed, clLime, clBlue, 1.0), clBlue);
  // The expected values fit a step of 127 (half of 255, truncated) held to 0..255: lightening 100,
  // 200, 10 gives 227, 255, 137, and darkening 100 stops at black.
  EXPECT_EQ(DarkenColor(RGB(100, 100, 100), 0.5), clBlack);
  EXPECT_EQ(LightenColor(RGB(100, 200, 10), 0.5), RGB(227, 255, 137));
  // 23 is the truncated mean of 10, 20 and 40 (70 / 3), used for all three channels.
  EXPECT_EQ(GrayOfColor(RGB(10, 20, 40)), RGB(23, 23, 23));
  // Red takes the lowest byte and blue the highest.
  EXPECT_EQ(RGBToColorValue(1, 2, 3), 3 * 65536 + 2 * 256 + 1);
  int r, g, b;
  // clBtnFace is a system colour, so both routines must resolve it to the same plain RGB.
  ColorToRGBParts(clBtnFace, r, g, b);
  EXPECT_EQ(RGB(r, g, b), ColorToRGB(clBtnFace));
}

TEST(StyleTest, GradientRectAndDottedLines) {
  TBitmap bmp(40, 20);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 40, 20));
  GradientRect(c, clBlack, clWhite, 90, Rect(0, 0, 10, 5));
  EXPECT_EQ(c->Pixels(0, 2), clBlack);
  // Column 9 of the ten-column band carries 9/11 of full intensity (208), so white is never
  // reached inside the rectangle.
  const int last = int(9.0 / 11 * 255);
  EXPECT_EQ(c->Pixels(9, 2), RGB(last, last, last));
  EXPECT_EQ(c->Pixels(10, 2), clWhite);  // ten columns only
  // 270 is 90 reversed.
  GradientRect(c, clBlack, clWhite, 270, Rect(0, 5, 10, 10));
  // Reversed, the left column starts at white.
  EXPECT_EQ(c->Pixels(0, 7), clWhite);
  // Diagonals over a 1 x 1 rectangle draw one colour, no division by zero.
  for (int angle : {45, 135, 225, 315}) {
    c->SetPixels(20, 0, clRed);
    GradientRect(c, clBlack, clWhite, angle, Rect(20, 0, 21, 1));
    const TColor p = c->Pixels(20, 0);
    EXPECT_TRUE(p == clBlack || p == clWhite) << angle;
  }
  // A diagonal run fills its rectangle.
  GradientRect(c, clBlack, clBlue, 135, Rect(25, 10, 35, 16));
  for (int y = 10; y < 16; ++y)
    for (int x = 25; x < 35; ++x) EXPECT_NE(c->Pixels(x, y), clWhite) << x << "," << y;
  // Any other angle draws nothing.
  GradientRect(c, clBlack, clBlack, 30, Rect(0, 12, 10, 20));
  EXPECT_EQ(c->Pixels(3, 15), clWhite);

  c->Pen()->SetColor(clRed);
  DottedLine(c, 38, 1, 38, 6);
  // The expected dots are exactly the pixels with x + y even, here (38,2), (38,4), (38,6) and
  // below (11,19), (13,19), (15,19).
  for (int y = 0; y <= 7; ++y) EXPECT_EQ(c->Pixels(38, y) == clRed, y == 2 || y == 4 || y == 6) << y;
  DottedLine(c, 11, 19, 16, 19);
  for (int x = 10; x <= 17; ++x) EXPECT_EQ(c->Pixels(x, 19) == clRed, x == 11 || x == 13 || x == 15) << x;
}

class StyleFormTest : public ::testing::Test {
 protected:
  // Stil is rebuilt, given its defaults and its saved copy reset, the copy the modern look is
  // restored from later.
  void SetUp() override {
    Stil = TStil();
    SetDefaultStil();
    ResetSavedStil();
  }
  void TearDown() override {
    Stil = TStil();
    SetDefaultStil();
    ResetSavedStil();
  }
};

TEST_F(StyleFormTest, ApplyFormStyleRules) {
  TForm form(nullptr, 0);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetParentColor(true);
  auto* own = new TPanel(&form);  // colour of its own, not parent-coloured
  own->SetParent(&form);
  own->SetParentColor(false);
  own->SetColor(clYellow);
  auto* group = new TGroupBox(&form);
  group->SetParent(panel);
  auto* label = new TLabel(&form);
  label->SetParent(group);
  auto* skipped = new TGroupBox(&form);
  skipped->SetParent(&form);
  skipped->SetColor(clAqua);

  // The second argument keeps its own colour, while parent-coloured panels and the nested group
  // box take Stil.BackColor and the font becomes 9 point.
  ApplyFormStyle(&form, skipped);
  EXPECT_EQ(form.Color(), Stil.BackColor);
  EXPECT_EQ(form.Font()->Name(), Stil.FontName);
  EXPECT_EQ(form.Font()->Size(), 9);
  EXPECT_TRUE(form.ShowHint());
  EXPECT_EQ(panel->Color(), Stil.BackColor);
  EXPECT_EQ(own->Color(), clYellow);
  EXPECT_EQ(group->Color(), Stil.BackColor);
  // Labels get clWindowText for their font rather than the background colour.
  EXPECT_EQ(label->Font()->Color(), clWindowText);
  EXPECT_EQ(skipped->Color(), clAqua);
  // ColourPanels colours every plain panel.
  ApplyFormStyle(&form, nullptr, true);
  EXPECT_EQ(own->Color(), Stil.BackColor);

  // The classic look turns forms clBtnFace; the modern look comes back from the saved copy.
  const TColor modernBack = Stil.BackColor;
  Stil.Modern = false;
  ApplyFormStyle(&form);
  // With Modern off, the group box and Stil.HeadColor follow clBtnFace as well.
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(group->Color(), clBtnFace);
  EXPECT_EQ(Stil.HeadColor, clBtnFace);
  Stil.Modern = true;
  ApplyFormStyle(&form);
  EXPECT_EQ(form.Color(), modernBack);
  // Switching back restores BackColor and HeadColor from the saved copy the fixture set up.
  EXPECT_EQ(Stil.HeadColor, RGB(96, 96, 176));

  // A colour of the form's own stays; KeepFontSize keeps the size.
  form.SetColor(RGB(1, 2, 3));
  form.Font()->SetSize(14);
  ApplyFormStyle(&form, nullptr, false, true);
  EXPECT_EQ(form.Color(), RGB(1, 2, 3));
  EXPECT_EQ(form.Font()->Size(), 14);
}

TEST_F(StyleFormTest, DefaultsAndFillColours) {
  EXPECT_TRUE(Stil.FontName == "Tahoma" || Stil.FontName == "MS Sans Serif");
  EXPECT_EQ(Stil.BackColor, RGB(240, 240, 240));
  // A false first flag gives the disabled colour whatever the others are; otherwise the second
  // flag picks the focus colour before the third picks read-only, and neither gives white.
  EXPECT_EQ(CheckBoxFillColor(false, true, true), Stil.EditDisabledColor);
  EXPECT_EQ(CheckBoxFillColor(true, true, true), Stil.EditFocusColor);
  EXPECT_EQ(CheckBoxFillColor(true, false, true), Stil.EditReadOnlyColor);
  EXPECT_EQ(CheckBoxFillColor(true, false, false), clWhite);
}

}  // namespace
