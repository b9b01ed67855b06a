// The program icon: built in at the desktop's sizes, the application's icon after start, and
// in the title bar of the windows.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ProgramIcon, PngsAtTheThemeSizesAndTheApplicationIconAfterStart) {
  for (int px : {16, 32, 48, 256}) {
    const std::string png = ProgramIconPng(px);
    ASSERT_GT(png.size(), 24u) << px;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height in the header.
    auto be32 = [&](size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), px);
    EXPECT_EQ(be32(20), px);
  }
  EXPECT_TRUE(ProgramIconPng(24).empty());
  RegisterBuiltinResources();
  TIcon* app = Application()->Icon();
  ASSERT_FALSE(app->Empty());
  EXPECT_EQ(app->Width(), 32);
  // Every size of the file is there for the windows' title bars.
  TIcon small;
  small.LoadFromResourceName("MAINICON");
  small.SetSize(16, 16);
  EXPECT_EQ(small.Width(), 16);
  // A picture of the form's logo place: the icon drawn on the window colour.
  TForm f(nullptr);
  f.SetClientSize(64, 64);
  f.Show();
  TBitmap shot(48, 48, pf24bit);
  shot.Canvas()->Brush()->SetColor(clWhite);
  shot.Canvas()->FillRect(Rect(0, 0, 48, 48));
  shot.Canvas()->Draw(8, 8, *app);
  EXPECT_TRUE(shot.SaveToPNG(testsupport::BuildDir() + "/screenshots/program_icon.png"));
  // The disc's rim is grey, the lens blue: both drawn, not a blank square.
  EXPECT_NE(shot.Canvas()->Pixels(8 + 16, 8 + 2), clWhite);
  EXPECT_NE(shot.Canvas()->Pixels(8 + 21, 8 + 21), clWhite);
}

}  // namespace
