// A form with a memo of the layer, focused, and a bitmap to measure the memo's text with.
#pragma once

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

struct MemoForm : ::testing::Test {
  TForm* form = nullptr;
  TMemo* memo = nullptr;
  TBitmap measure{1, 1};
  explicit MemoForm(int memoWidth) : memoWidth_(memoWidth) {}
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetClientSize(500, 300);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(10, 10, memoWidth_, 200);
    AddControls();
    form->Show();
    memo->SetFocus();
    measure.Canvas()->SetFont(*memo->Font());
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete form;
  }
  // More controls on the form before it shows.
  virtual void AddControls() {}

 private:
  int memoWidth_;
};
