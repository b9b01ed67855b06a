// "Druckgrenzen anzeigen" in the print window under a real X server: the page on the screen
// shows the limits at once, and hides them at once again. The pixels are read from the X
// server, so only what the host really painted counts. Skipped where Xvfb, openbox or
// ImageMagick's import are missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/tool_menu_.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "printing/Druckerform_.h"
#include "printing/druck_paperview_.h"
#include "services/Utili2_start.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramXSuite.h"
#include "tests/support/XSuite.h"

namespace {

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

class PrintLimitsX : public testsupport::ProgramXSuite {
 protected:
  static void SetUpTestSuite() { StartSuite({"/usr/bin/import"}); }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    ProgrammInfo.PrintKeepSettings = false;
    form = std::make_unique<TDruck>(nullptr);
    form->ResetJob();
    for (int k = 0; k < 40; ++k) form->AddLine("Zeile " + std::to_string(k));
    form->KeptCopy = form->Job.Lines;
    form->RenderJob();
  }
  void TearDown() override { form.reset(); }

  // The pixels of the form's window as the X server holds them.
  std::string Pixels() {
    const testhooks::THostWindow w = testhooks::HostWindowOf(form.get());
    return testsupport::XServer::Output({"/usr/bin/import", "-window", std::to_string(w.Id), "rgb:-"});
  }
  // The pixels once they have stopped changing.
  std::string SettledPixels() {
    std::string last = Pixels();
    for (int k = 0; k < 100; ++k) {
      testsupport::Settle(100);
      std::string now = Pixels();
      if (now == last) return now;
      last = now;
    }
    return last;
  }

  std::unique_ptr<TDruck> form;
};

TEST_F(PrintLimitsX, TheLimitsShowAndGoAtOnce) {
  form->Show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return testhooks::HostWindowOf(form.get()).Visible; }, kGuardMs));
  const std::string plain = SettledPixels();
  ASSERT_FALSE(plain.empty());

  const bool shown = form->Druckgrenzen1->Checked;
  form->Druckgrenzen1->OnClick(form->Druckgrenzen1);
  ASSERT_NE(form->Druckgrenzen1->Checked, shown);
  EXPECT_NE(SettledPixels(), plain) << "the page on the screen does not change with the limits";

  form->Druckgrenzen1->OnClick(form->Druckgrenzen1);
  ASSERT_EQ(form->Druckgrenzen1->Checked, shown);
  EXPECT_EQ(SettledPixels(), plain) << "the page on the screen does not change back";
  form->Hide();
}

}  // namespace
