/*
 * Tests the colour dialog opened through FarbeWaehlen by queuing answers with PushModalAnswer:
 * each answer runs while its form is modal, drives the form directly or through simulated clicks,
 * keys and wheel turns, and returns the modal result that closes it. The colour passed by
 * reference is checked once FarbeWaehlen returns; with mrOk it takes the dialog's colour, with
 * mrCancel it keeps its old value. Tests for the clipboard button queue two answers: the first is
 * written for the colour dialog, the second for the message or picture form that dialog opens.
 * Screenshots are written to a screenshots folder under the build directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_FarbDialog_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/SysInfo.h"
#include "platform/text/Format.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Style images are loaded once for the whole suite, because every test shows the same styled
// dialog.
class FarbDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  // Drops any answer a test queued but never used, for instance after a failed assertion, so that
  // it cannot answer a dialog in the next test.
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
  }
  static TForm_Farbdialog* Dlg(TModalRequest& r) { return As<TForm_Farbdialog>(r.Form); }
  // Creates the folder on each call, so that even the first screenshot of a run has a place to go;
  // returns the full path to the file.
  static std::string Shot(const std::string& name) {
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    return testsupport::BuildDir() + "/screenshots/" + name;
  }
};

// A form shown through the dialog, with fn run while it is open.
template <class Fn> bool RunDialog(TColor& c, const WideString& userText, Fn fn, int answer) {
  // The answer receives the form that is modal at that moment, treats it as the colour dialog,
  // runs fn on it and closes it with answer; RunDialog returns FarbeWaehlen's result.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    fn(*As<TForm_Farbdialog>(r.Form));
    return answer;
  });
  return FarbeWaehlen(c, userText);
}

TEST_F(FarbDialogTest, PureRedShowsAllRepresentations) {
  // 255 is pure red: the hex field shows it with blue first ($0000FF), the HTML field with red
  // first (#FF0000).
  TColor c = 255;
  bool seen = false;
  EXPECT_TRUE(RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    seen = true;
    EXPECT_EQ(f.Caption(), A("Farbe wählen"));
    EXPECT_EQ(f.ClientWidth(), 792);
    EXPECT_EQ(f.ClientHeight(), 418);
    EXPECT_EQ(f.txtHex->Text(), u"$0000FF");
    EXPECT_EQ(f.txtHtml->Text(), u"#FF0000");
    EXPECT_EQ(f.txttext->Text(), u"clRed");
    EXPECT_EQ(f.txtDezimal->val(), 255);
    // Pure red is hue 0, full saturation, half lightness.
    EXPECT_EQ(f.txtH->val(), 0);
    EXPECT_EQ(f.txtS->val(), 100);
    EXPECT_EQ(f.txtL->val(), 50);
    EXPECT_EQ(f.ScrollBarRed->Position(), 255);
    EXPECT_EQ(f.ScrollBarGreen->Position(), 0);
    EXPECT_EQ(f.txtred->val(), 255);
    EXPECT_EQ(f.Panel->Color(), clRed);
    EXPECT_FALSE(f.userbtn->Visible());
    // A first paint before the PNG, because the fields draw their text only from the second paint
    // on.
    testhooks::RenderToBitmap(&f);
    EXPECT_TRUE(testhooks::RenderToPNG(&f, Shot("farbdialog_rot.png")));
  }, mrOk));
  EXPECT_TRUE(seen);
  EXPECT_EQ(c, 255);
}

// Worked values: for RGB(255,128,0), hue = 60·(128−0)/(255−0) ≈ 30 and lightness = (255+0)/2 of
// 255 = 50; grey 128 gives saturation 0 with hue 0; "-" stands where the colour has no name.
TEST_F(FarbDialogTest, HueLightnessSaturationTable) {
  struct Case {
    TColor colour;
    int h, l, s;
    const char* name;
  } cases[] = {
      {RGB(128, 128, 128), 0, 50, 0, "clGray"},
      {clWhite, 0, 100, 0, "clWhite"},
      {clLime, 120, 50, 100, "clLime"},
      {clBlue, 240, 50, 100, "clBlue"},
      {RGB(255, 128, 0), 30, 50, 100, "-"},
      {clFuchsia, 300, 50, 100, "clFuchsia"},
  };
  TColor start = 0;
  RunDialog(start, WideString(), [&](TForm_Farbdialog& f) {
    for (const Case& k : cases) {
      // Sets every field from one colour; CurrentColor must give the same colour back.
      f.ShowColor(k.colour);
      EXPECT_EQ(f.txtH->val(), k.h) << k.colour;
      EXPECT_EQ(f.txtL->val(), k.l) << k.colour;
      EXPECT_EQ(f.txtS->val(), k.s) << k.colour;
      EXPECT_EQ(f.txttext->Text(), AnsiToWide(k.name));
      EXPECT_EQ(f.CurrentColor(), k.colour);
    }
  }, mrCancel);
}

// Without the extra button, ShowColor(-1) is ignored and the previous colour stays.
TEST_F(FarbDialogTest, NoColourOnlyWithExtraButton) {
  TColor c = RGB(10, 20, 30);
  RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    f.ShowColor(-1);
    EXPECT_EQ(f.CurrentColor(), RGB(10, 20, 30));
  }, mrCancel);

  // -1 as the start colour means no colour; with the extra button shown, it starts pressed.
  c = -1;
  EXPECT_TRUE(RunDialog(c, W("keine Farbe"), [&](TForm_Farbdialog& f) {
    EXPECT_TRUE(f.userbtn->Visible());
    EXPECT_EQ(f.userbtn->Caption(), W("keine Farbe"));
    EXPECT_TRUE(f.userbtn->Down());
    // Shown as black, kept as no colour.
    EXPECT_EQ(f.Panel->Color(), clBlack);
    EXPECT_EQ(f.CurrentColor(), -1);
    // Another negative value does not replace the no-colour state.
    f.ShowColor(-2);
    EXPECT_EQ(f.CurrentColor(), -1);
  }, mrOk));
  EXPECT_EQ(c, -1);

  // Releasing the extra button gives white; pressing it again no colour.
  c = clRed;
  // Starting from red with the button up: pressing it gives no colour, releasing it gives white,
  // and white is what is returned.
  EXPECT_TRUE(RunDialog(c, W("keine"), [&](TForm_Farbdialog& f) {
    EXPECT_FALSE(f.userbtn->Down());
    testhooks::Click(f.userbtn, 5, 5);
    EXPECT_TRUE(f.userbtn->Down());
    EXPECT_EQ(f.CurrentColor(), -1);
    testhooks::Click(f.userbtn, 5, 5);
    EXPECT_EQ(f.CurrentColor(), clWhite);
  }, mrOk));
  EXPECT_EQ(c, clWhite);
}

// Tracking one bar updates its own field, the panel and the colour, and leaves the other bars
// where they are.
TEST_F(FarbDialogTest, ScrollBarMovesFieldsNotOtherBars) {
  TColor c = RGB(10, 20, 30);
  EXPECT_TRUE(RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    f.ScrollBarGreen->Scroll(scTrack, 200);
    EXPECT_EQ(f.txtgreen->val(), 200);
    EXPECT_EQ(f.ScrollBarRed->Position(), 10);
    EXPECT_EQ(f.ScrollBarBlue->Position(), 30);
    EXPECT_EQ(f.CurrentColor(), RGB(10, 200, 30));
    EXPECT_EQ(f.Panel->Color(), RGB(10, 200, 30));
    // Typing a value moves its bar.
    f.txtblue->SetText(AnsiString("99"));
    EXPECT_EQ(f.ScrollBarBlue->Position(), 99);
    EXPECT_EQ(f.CurrentColor(), RGB(10, 200, 99));
    // An empty field changes nothing.
    f.txtred->SetText(AnsiString(""));
    EXPECT_EQ(f.CurrentColor(), RGB(10, 200, 99));
    EXPECT_EQ(f.ScrollBarRed->Position(), 10);
  }, mrOk));
  EXPECT_EQ(c, RGB(10, 200, 99));
}

// The lighter and darker buttons move each channel of this grey by 12: 100 becomes 112, and two
// darker presses give 100, then 88.
TEST_F(FarbDialogTest, CancelKeepsColourAndButtonsStep) {
  TColor c = RGB(100, 100, 100);
  EXPECT_FALSE(RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    testhooks::Click(f.hellerbtn, 5, 5);
    EXPECT_EQ(f.CurrentColor(), RGB(112, 112, 112));
    testhooks::Click(f.dunklerbtn, 5, 5);
    testhooks::Click(f.dunklerbtn, 5, 5);
    EXPECT_EQ(f.CurrentColor(), RGB(88, 88, 88));
    // Index 14 of the basic panels is black, as BasicColourTable lists.
    testhooks::Click(f.BasePanels[14], 3, 3);  // black
    EXPECT_EQ(f.CurrentColor(), clBlack);
  }, mrCancel));
  // Cancel returns false and leaves the caller's colour unchanged.
  EXPECT_EQ(c, RGB(100, 100, 100));
}

// Pasted at the end of a colour number, what the field cannot hold whole is refused with a
// beep; digits go on as typed.
TEST_F(FarbDialogTest, PasteAtTheEndOfANumberFieldTypesOrRefusesIt) {
  // Each case resets the red field to 12 with the caret at the end, then pastes: "3" gives 123;
  // "1,5" (a fraction), "-1" (a sign) and "00" (which would make 1200) are each refused with one
  // beep.
  TColor c = RGB(100, 100, 100);
  RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    struct Case {
      const char16_t* clip;
      const char16_t* want;
      int beeps;
    } cases[] = {{u"1,5", u"12", 1}, {u"3", u"123", 0}, {u"-1", u"12", 1}, {u"00", u"12", 1}};
    for (const Case& k : cases) {
      SCOPED_TRACE(WideToAnsi(k.clip));
      testhooks::Click(f.txtred, 5, 5);
      ASSERT_TRUE(f.txtred->Focused());
      // Ctrl+A selects the previous case's text, so the typed 12 replaces it.
      testhooks::HostKey(&f, 'A', ssCtrl);
      testhooks::HostType(&f, u"12");
      testhooks::HostKey(&f, VK_END);
      ::ResetBeepCount();
      Clipboard()->SetAsWideText(k.clip);
      testhooks::HostKey(&f, VK_INSERT, ssShift);
      EXPECT_EQ(f.txtred->StoredText(), WideString(k.want));
      EXPECT_EQ(::BeepCount(), k.beeps);
      // The red channel follows the field: 12 after a refused paste, 123 after an accepted one.
      EXPECT_EQ(GetRValue(f.CurrentColor()), k.beeps ? 12 : 123);
    }
  }, mrCancel);
}

// 22 basic panels in this order, named Panel1 to Panel22; all of them share the click handler
// Panel1Click, which takes its colour from the sender.
TEST_F(FarbDialogTest, BasicColourTable) {
  const TColor expected[22] = {RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(128, 255, 255),
                               RGB(128, 128, 255), RGB(255, 128, 255), clRed,   clYellow, clLime, clAqua,
                               clBlue,  clFuchsia, clWhite,  clSilver, clBlack, clMaroon, clOlive, clGreen,
                               clTeal,  clNavy,    clPurple, clGray};
  TColor c = 0;
  RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    for (int i = 0; i < 22; ++i) {
      ASSERT_EQ(f.BasePanels[i]->Name(), "Panel" + IntToStr(i + 1));
      EXPECT_EQ(f.BasePanels[i]->Color(), expected[i]) << i;
      f.Panel1Click(f.BasePanels[i]);
      EXPECT_EQ(f.CurrentColor(), expected[i]);
    }
    // Grey lies below white.
    EXPECT_EQ(f.BasePanels[21]->Left(), f.BasePanels[12]->Left());
    EXPECT_GT(f.BasePanels[21]->Top(), f.BasePanels[12]->Top());
  }, mrCancel);
}

// A system colour is turned into its RGB value at the start and is returned as RGB even when
// nothing is changed.
TEST_F(FarbDialogTest, SystemColourStartsAsRgb) {
  TColor c = clBtnFace;
  EXPECT_TRUE(RunDialog(c, WideString(), [&](TForm_Farbdialog& f) {
    EXPECT_EQ(f.CurrentColor(), ColorToRGB(clBtnFace));
  }, mrOk));
  EXPECT_EQ(c, ColorToRGB(clBtnFace));
}

// Kind is 0 until a blend button is pressed; artbtn[3] gives Kind 4, one more than its index.
TEST_F(FarbDialogTest, ComputedFieldsAndPicking) {
  TColor c = 0;
  RunDialog(c, W("keine Farbe"), [&](TForm_Farbdialog& f) {
    EXPECT_EQ(f.Kind(), 0);
    // Before a field is drawn a click into the image takes nothing.
    testhooks::MouseDown(f.Image, 10, 10);
    testhooks::MouseUp(f.Image, 10, 10);
    EXPECT_EQ(f.CurrentColor(), 0);

    testhooks::Click(f.artbtn[3], 5, 5);  // white blend
    EXPECT_EQ(f.Kind(), 4);
    TBitmap* bmp = f.Image->Picture()->Bitmap();
    EXPECT_EQ(bmp->Width(), 300);
    EXPECT_EQ(bmp->Height(), 300);
    // Along the top row the hue turns 60 degrees every 50 pixels (red, yellow, lime), so 300
    // pixels cover the whole circle.
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(bmp->Canvas()->Pixels(50, 0), clYellow);
    EXPECT_EQ(bmp->Canvas()->Pixels(100, 0), clLime);
    // Called directly with x = 100 and y = 0, the point where lime was drawn.
    f.ImageMouseDown(f.Image, mbLeft, 0, 100, 0);
    EXPECT_EQ(f.CurrentColor(), clLime);

    // In this field the middle row (y = 150) holds the pure hues; x = 200 is 240 degrees, which is
    // blue.
    testhooks::Click(f.artbtn[6], 5, 5);  // white - hue - black
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 150), clRed);
    EXPECT_EQ(bmp->Canvas()->Pixels(200, 150), clBlue);

    testhooks::Click(f.artbtn[0], 5, 5);  // red at the top, black-blue-lime at the bottom
    EXPECT_EQ(bmp->Canvas()->Pixels(150, 0), clRed);
    EXPECT_GT(GetBValue(bmp->Canvas()->Pixels(150, 299)), 250);
    EXPECT_LT(GetRValue(bmp->Canvas()->Pixels(150, 299)), 5);
    // The blend buttons work as a group: pressing one releases the one that was down before.
    EXPECT_TRUE(f.artbtn[0]->Down());
    EXPECT_FALSE(f.artbtn[6]->Down());
    testhooks::RenderToBitmap(&f);  // the fields draw their text from the second paint on
    EXPECT_TRUE(testhooks::RenderToPNG(&f, Shot("farbdialog.png")));
  }, mrCancel);
}

// The clipboard holds only text; the second answer reads the message from the label named lblText
// and confirms it, while the colour dialog itself was cancelled, so FarbeWaehlen returns false.
TEST_F(FarbDialogTest, ClipboardWithoutPictureShowsMessage) {
  Clipboard()->SetAsText("kein Bild");
  TColor c = 0;
  testhooks::PushModalAnswer([](TModalRequest& r) {
    As<TForm_Farbdialog>(r.Form)->clipbtnClick(nullptr);
    return mrCancel;
  });
  AnsiString message;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) message = l->Caption();
    return mrOk;
  });
  EXPECT_FALSE(FarbeWaehlen(c));
  EXPECT_EQ(message, A("Die Zwischenablage enthält kein Bild."));
}

// The picture form takes the size of the picture; a press on pixel (7, 8) takes its colour, and
// the colour dialog's mrOk returns it.
TEST_F(FarbDialogTest, ClipboardPicturePixelIsTaken) {
  TBitmap pic(40, 30);
  pic.Canvas()->Brush()->SetColor(RGB(1, 2, 3));
  pic.Canvas()->FillRect(Rect(0, 0, 40, 30));
  pic.Canvas()->SetPixels(7, 8, RGB(200, 100, 50));
  Clipboard()->Assign(pic);
  TColor c = 0;
  testhooks::PushModalAnswer([](TModalRequest& r) {
    As<TForm_Farbdialog>(r.Form)->clipbtnClick(nullptr);
    return mrOk;
  });
  testhooks::PushModalAnswer([](TModalRequest& r) {
    EXPECT_EQ(r.Form->Caption(), "Farbe vom Bild aus der Zwischenablage");
    EXPECT_EQ(r.Form->ClientWidth(), 40);
    EXPECT_EQ(r.Form->ClientHeight(), 30);
    TImage* img = nullptr;
    for (int i = 0; i < r.Form->ComponentCount(); ++i)
      if (auto* im = As<TImage>(r.Form->Components(i))) img = im;
    EXPECT_NE(img, nullptr);
    if (img) img->OnMouseDown(img, mbLeft, 0, 7, 8);
    return mrOk;
  });
  EXPECT_TRUE(FarbeWaehlen(c));
  EXPECT_EQ(c, RGB(200, 100, 50));
  // Cleared so that later tests do not find the picture on the clipboard.
  Clipboard()->Clear();
}

// A picture larger than the room scrolls with the wheel, the keys and the bar, and a click
// takes the colour of the part scrolled into view.
TEST_F(FarbDialogTest, LargeClipboardPictureScrollsToItsFarPart) {
  // A green picture of 2000×1500 whose rightmost 500 columns are blue; the far right becomes
  // visible only after scrolling.
  TBitmap pic(2000, 1500);
  pic.Canvas()->Brush()->SetColor(RGB(0, 160, 0));
  pic.Canvas()->FillRect(Rect(0, 0, 2000, 1500));
  pic.Canvas()->Brush()->SetColor(RGB(0, 0, 220));
  pic.Canvas()->FillRect(Rect(1500, 0, 2000, 1500));
  Clipboard()->Assign(pic);
  TColor c = 0;
  testhooks::PushModalAnswer([](TModalRequest& r) {
    Tmybtn* b = As<TForm_Farbdialog>(r.Form)->clipbtn;
    testhooks::Click(b, b->Width() / 2, b->Height() / 2);
    return mrOk;
  });
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TCustomForm* f = r.Form;
    auto* box = As<TScrollBox>(f->FindComponent("box"));
    auto* img = As<TImage>(f->FindComponent("picture"));
    if (!box || !img) {
      ADD_FAILURE() << "no box or picture";
      return mrCancel;
    }
    // The form is capped at three quarters of the screen, so both bars appear; their Max is the
    // picture size minus one.
    EXPECT_LE(f->ClientWidth(), Screen()->Width() * 3 / 4);
    EXPECT_LE(f->ClientHeight(), Screen()->Height() * 3 / 4);
    TScrollBar* hbar = box->HBar();
    TScrollBar* vbar = box->VBar();
    EXPECT_TRUE(hbar->Visible() && vbar->Visible());
    EXPECT_EQ(hbar->Max(), 1999);
    EXPECT_EQ(vbar->Max(), 1499);
    // The horizontal bar ends where the vertical one begins, so the two do not overlap.
    EXPECT_EQ(hbar->Left() + hbar->Width(), vbar->Left());
    auto shot = testhooks::RenderToBitmap(f);
    const TRect v = box->ViewRect();
    // Before scrolling, the right edge of the view still shows green.
    EXPECT_EQ(shot->Canvas()->Pixels(v.Right - 2, v.Bottom / 2), RGB(0, 160, 0));

    // The host's wheel over the picture moves down, with Shift across, and its horizontal
    // wheel across as well; the keys move down and across.
    const int step = box->VertScrollBar()->Increment * 3, across = box->HorzScrollBar()->Increment * 3;
    // A vertical wheel notch down scrolls three increments; with Shift the same notch scrolls
    // across. The horizontal wheel is the first of the two deltas.
    testhooks::HostWheel(img, 10, 10, 0, -WHEEL_DELTA);
    EXPECT_EQ(img->Top(), -step);
    EXPECT_EQ(img->Left(), 0);
    testhooks::HostWheel(img, 10, 10, 0, -WHEEL_DELTA, ssShift);
    EXPECT_EQ(img->Top(), -step);
    EXPECT_EQ(img->Left(), -across);
    testhooks::HostWheel(img, 10, 10, -WHEEL_DELTA, 0);
    EXPECT_EQ(img->Left(), -2 * across);
    testhooks::HostWheel(img, 10, 10, WHEEL_DELTA, 0);
    testhooks::HostWheel(img, 10, 10, 0, WHEEL_DELTA, ssShift);
    EXPECT_EQ(img->Left(), 0);
    EXPECT_EQ(img->Top(), -step);
    testhooks::HostKey(f, VK_END);
    EXPECT_EQ(img->Top() + img->Height(), v.Bottom);
    testhooks::HostKey(f, VK_RIGHT);
    EXPECT_EQ(img->Left(), -box->HorzScrollBar()->Increment);
    // Presses on the strip right of the thumb page across to the far edge.
    for (int i = 0; i < 20 && img->Left() + img->Width() > v.Right; ++i)
      testhooks::Click(hbar, hbar->Width() - hbar->Height() - 2, hbar->Height() / 2);
    EXPECT_EQ(img->Left() + img->Width(), v.Right);
    // Fully scrolled, the position is the picture width minus the view width.
    EXPECT_EQ(hbar->Position(), 2000 - v.Width());
    shot = testhooks::RenderToBitmap(f);
    EXPECT_TRUE(shot->SaveToPNG(Shot("farbdialog_clipboard_scrolled.png")));
    EXPECT_EQ(shot->Canvas()->Pixels(v.Right - 2, v.Bottom / 2), RGB(0, 0, 220));
    // 20 pixels inside the right edge lies in the blue part, so blue is the colour returned.
    testhooks::Click(box, v.Right - 20, v.Bottom / 2);
    return mrOk;
  });
  EXPECT_TRUE(FarbeWaehlen(c));
  EXPECT_EQ(c, RGB(0, 0, 220));
  Clipboard()->Clear();
}

}  // namespace
