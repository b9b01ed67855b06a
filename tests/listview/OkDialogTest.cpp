#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_formcheck_register.h"
#include "controls/tools_memo.h"
#include "listview/tool_view_okdialog.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

class OkDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    RegisterFormCheckControls();
    TScreen::SetTestScreenSize(1024, 768);
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
    TScreen::SetTestScreenSize(0, 0);
  }
  // A name field that needs at least three letters.
  TEdit2* NameField(tdialogform& d) {
    auto* e = new TEdit2(d.Form);
    e->SetName("Name");
    e->SetParent(d.Form);
    e->SetBounds(10, 10, 150, 22);
    e->FehlerMinLength = 3;
    return e;
  }
};

TEST_F(OkDialogTest, BuiltWithPanelAndButtons) {
  tdialogform d(u"Zellentext", bi_ok);
  EXPECT_EQ(d.Panel->Parent(), d.Form);
  EXPECT_EQ(d.Panel->Height(), 34);
  EXPECT_EQ(d.Panel->Align(), alBottom);
  EXPECT_EQ(d.OkBtn->Parent(), d.Panel);
  EXPECT_EQ(d.OkBtn->Left(), 10);
  EXPECT_EQ(d.OkBtn->Top(), 5);
  EXPECT_EQ(d.CancelBtn->Left(), 110);
  EXPECT_TRUE(d.CancelBtn->Cancel);
  EXPECT_EQ(d.Form->ClientWidth(), 300);
  EXPECT_EQ(d.Form->ClientHeight(), 200);
  EXPECT_EQ(d.Form->Caption(), "Zellentext");
}

TEST_F(OkDialogTest, ExecuteSizesTheWindow) {
  {
    tdialogform d(u"Titel", bi_none);
    int w = 0, h = 0;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      w = r.Form->ClientWidth();
      h = r.Form->ClientHeight();
      return mrOk;
    });
    EXPECT_TRUE(d.Execute(false));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200 + 34);
  }
  {
    tdialogform d(u"Titel", bi_none);
    TMyMemo* memo = d.AddMemo(10, 12, 400, 90, u"Text");
    EXPECT_EQ(memo->GetTextW(), u"Text");
    EXPECT_EQ(memo->Width(), 400);
    int w = 0, h = 0;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      w = r.Form->ClientWidth();
      h = r.Form->ClientHeight();
      return mrCancel;
    });
    EXPECT_FALSE(d.Execute(true));
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 12 + 90 + 34 + 10);
  }
  {
    // Small controls: the buttons set the width.
    tdialogform d(u"T", bi_none);
    TMyMemo* memo = d.AddMemo(5, 5, 0, 0, u"");
    memo->SetBounds(5, 5, 20, 20);
    int w = 0;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      w = r.Form->ClientWidth();
      return mrCancel;
    });
    d.Execute(true);
    EXPECT_EQ(w, std::max(d.CancelBtn->Left() + d.CancelBtn->Width() + 10,
                          d.Form->Canvas()->TextWidth("T") + 80 + 10));
  }
}

TEST_F(OkDialogTest, OkIsRefusedWhileTheFormCheckFindsAnError) {
  tdialogform d(u"Name", bi_none);
  TEdit2* name = NameField(d);
  bool enabledAtShow = true;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    enabledAtShow = d.OkBtn->Enabled();
    testhooks::Click(d.OkBtn, 5, 5);  // disabled: nothing happens
    EXPECT_EQ(r.Form->ModalResult(), mrNone);
    // Enter does not get round the check either.
    r.Form->SetModalResult(mrOk);
    EXPECT_FALSE(r.Form->CloseQuery());
    EXPECT_EQ(r.Form->ModalResult(), mrNone);
    return mrCancel;
  });
  EXPECT_FALSE(d.Execute(false));
  EXPECT_FALSE(enabledAtShow);

  // Typing a valid name enables OK again.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_FALSE(d.OkBtn->Enabled());
    name->SetFocus();
    for (char c : std::string("Max")) testhooks::SendChar(name, c);
    EXPECT_FALSE(d.OkBtn->Enabled()) << "checked on key release";
    testhooks::SendKeyUp(r.Form, 'X');
    EXPECT_TRUE(d.OkBtn->Enabled());
    testhooks::Click(d.OkBtn, 5, 5);
    return mrNone;
  });
  EXPECT_TRUE(d.Execute(false));
  EXPECT_EQ(name->Text(), u"Max");
}

TEST_F(OkDialogTest, ValidFormClosesWithOk) {
  tdialogform d(u"Name", bi_none);
  NameField(d)->SetText(u"Anna");
  testhooks::PushModalAnswer(testhooks::ClickButton("OkBtn"));
  EXPECT_TRUE(d.Execute(false));
  testhooks::PushModalAnswer(testhooks::ClickButton("CancelBtn"));
  EXPECT_FALSE(d.Execute(false));
}

TEST_F(OkDialogTest, Screenshot) {
  tdialogform d(u"Beschreibung ändern", bi_ok);
  d.AddMemo(10, 10, 280, 80, W("Urlaubsfotos 2024, Rügen und Usedom"));
  std::unique_ptr<TBitmap> shot;
  TPoint origin;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shot = testhooks::RenderToBitmap(r.Form);
    origin = r.Form->ClientToScreen(TPoint{});
    return mrCancel;
  });
  d.Execute(true);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->SaveToPNG(testsupport::ScreenshotDir() + "/okdialog.png"));
  // The memo has the focus (focus colour right of its text); the buttons sit on the panel in
  // the head colour along the bottom.
  EXPECT_EQ(shot->Canvas()->Pixels(150, 60), Stil.EditFocusColor);
  const int bar = shot->Height() - 16;
  EXPECT_EQ(shot->Canvas()->Pixels(4, bar), Stil.HeadColor);
  EXPECT_EQ(shot->Canvas()->Pixels(shot->Width() - 6, bar), Stil.HeadColor);
  const TPoint ok = d.OkBtn->ClientToScreen(TPoint{d.OkBtn->Width() / 2, 2});
  EXPECT_NE(shot->Canvas()->Pixels(ok.X - origin.X, ok.Y - origin.Y), Stil.HeadColor);
}

}  // namespace
