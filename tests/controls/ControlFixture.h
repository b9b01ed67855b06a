#pragma once
// Shared by the control tests: a form that owns the test's controls, and the host form of a
// screenshot.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "services/tools_style.h"

namespace controltest {

// A 400 x 300 form for each test; the modern look is back after it.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete form;
    Stil.Modern = true;
  }
  TForm* form = nullptr;
};

// A w x h form in the style's background colour; the caller deletes it.
inline TForm* ShotHost(int w, int h) {
  auto* host = new TForm(nullptr);
  host->SetBounds(0, 0, w, h);
  host->SetColor(Stil.BackColor);
  return host;
}

}  // namespace controltest
