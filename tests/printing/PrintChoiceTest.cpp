// The print-choice dialog: texts, the folder tree preselected at every showing, OK and
// cancel, screenshot.
#include "printing/WasDruck_.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tools_radiobutton.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Starts the shared program parts once per suite and creates a fresh TWasDruckform for each test.
// Modal hooks are cleared before and after each test, so an answer queued by one test never
// reaches another.
class PrintChoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    testhooks::ClearModalHooks();
    form = std::make_unique<TWasDruckform>(nullptr);
  }
  void TearDown() override {
    form.reset();
    testhooks::ClearModalHooks();
  }
  std::unique_ptr<TWasDruckform> form;
};

TEST_F(PrintChoice, TextsAndGlobal) {
  // Constructing the form sets the global WasDruckform, and destroying it resets the global to
  // nullptr.
  EXPECT_EQ(WasDruckform, form.get());
  EXPECT_EQ(form->Caption(), "Was wollen Sie drucken?");
  EXPECT_EQ(WideToAnsi(form->radio1->Caption()), "Verzeichnisbaum");
  EXPECT_EQ(WideToAnsi(form->radio2->Caption()), "aktuelles Verzeichnis");
  EXPECT_EQ(WideToAnsi(form->radio3->Caption()), "Memo");
  EXPECT_EQ(form->Position, poScreenCenter);
  EXPECT_TRUE(form->Okbutton1->Default());
  EXPECT_TRUE(form->Abbruchbutton1->Cancel);
  EXPECT_FALSE(form->Icon()->Empty());
  form.reset();
  EXPECT_EQ(WasDruckform, nullptr);
}

TEST_F(PrintChoice, EveryShowingStartsAtTheFolderTree) {
  // First showing: choose the memo, confirm.
  testhooks::PushModalAnswer([this](TModalRequest& r) {
    EXPECT_TRUE(form->radio1->Checked());
    form->radio3->SetChecked(true);
    return testhooks::ClickButton("Okbutton1")(r);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // The choice made in the dialog stays readable after it closes.
  EXPECT_TRUE(form->radio3->Checked());
  EXPECT_FALSE(form->radio1->Checked());
  // Second showing: the tree is checked again; cancel.
  testhooks::PushModalAnswer([this](TModalRequest& r) {
    EXPECT_TRUE(form->radio1->Checked());
    EXPECT_FALSE(form->radio3->Checked());
    return testhooks::ClickButton("Abbruchbutton1")(r);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

// By keyboard as the dialog opens: the arrow keys go round the choices, checking each (a
// disabled one is passed over) and never leave them for the buttons; Enter confirms.
TEST_F(PrintChoice, ArrowKeysMoveTheChoiceAndEnterConfirms) {
  // Caption of the first checked radio button, or "-" when none is checked.
  auto checked = [this] {
    for (TMyRadioButton* r : {form->radio1, form->radio2, form->radio3})
      if (r->Checked()) return WideToAnsi(r->Caption());
    return AnsiString("-");
  };
  std::vector<AnsiString> seen;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    seen.push_back(checked());
    // The third Down wraps from Memo back to the tree, Up returns to Memo, and Right and Left step
    // like Down and Up. With radio2 disabled, Down goes from Memo to the tree and then straight to
    // Memo.
    for (uint16_t key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT}) {
      testhooks::HostKey(form.get(), key);
      seen.push_back(checked());
    }
    form->radio2->SetEnabled(false);
    testhooks::HostKey(form.get(), VK_DOWN);
    seen.push_back(checked());
    testhooks::HostKey(form.get(), VK_DOWN);
    seen.push_back(checked());
    testhooks::HostKey(form.get(), VK_RETURN);
    // The hook returns mrNone, so the mrOk comes from the Enter key.
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(seen, (std::vector<AnsiString>{"Verzeichnisbaum", "aktuelles Verzeichnis", "Memo", "Verzeichnisbaum",
                                           "Memo", "Verzeichnisbaum", "Memo", "Verzeichnisbaum", "Memo"}));
  EXPECT_TRUE(form->radio3->Checked());
}

TEST_F(PrintChoice, Screenshot) {
  // The memo choice is disabled and FormShow is run directly before rendering. The bitmap render's
  // result is discarded; only the PNG write is checked.
  form->radio3->SetEnabled(false);
  form->FormShow();
  const std::string dir = testsupport::ScreenshotDir();
  (void)testhooks::RenderToBitmap(form.get());
  EXPECT_TRUE(testhooks::RenderToPNG(form.get(), dir + "/PrintChoice.png"));
}

}  // namespace
