// The archive's logo: icon, bitmap or the program icon.
#include <gtest/gtest.h>

#include "catalogue/Pelor_model_logo.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/QtApp.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

TEST(ModelLogo, IconBitmapOrProgramIcon) {
  EnsureGuiApplication();
  const std::string dir = testsupport::ScratchDir("logo");
  const AnsiString archive = WinPath(dir + "/NAME.plr");
  const AnsiString iconFile = WinPath(dir + "/NAME.ICO");
  TBitmap bmp(8, 6);
  bmp.Canvas()->SetPixels(1, 1, clRed);
  TIcon app;
  app.AssignBitmap(TBitmap(16, 16));

  TPicture pic;
  EXPECT_EQ(TLogoKind::ProgramIcon, LoadArchiveLogo(pic, archive, &app));  // no icon file
  EXPECT_EQ(16, pic.Width());

  TIcon icon;
  icon.AssignBitmap(bmp);
  icon.SaveToFile(iconFile);
  EXPECT_EQ(TLogoKind::Icon, LoadArchiveLogo(pic, archive, &app));
  EXPECT_NE(nullptr, dynamic_cast<TIcon*>(pic.Graphic()));

  bmp.SaveToFile(iconFile);  // a bitmap under the icon's name
  EXPECT_EQ(TLogoKind::Bitmap, LoadArchiveLogo(pic, archive, &app));
  ASSERT_NE(nullptr, dynamic_cast<TBitmap*>(pic.Graphic()));
  EXPECT_EQ(8, pic.Width());
  EXPECT_EQ(6, pic.Height());

  testsupport::WriteBytes(dir + "/NAME.ICO", "kein Bild");
  EXPECT_EQ(TLogoKind::ProgramIcon, LoadArchiveLogo(pic, archive, &app));
  EXPECT_NE(nullptr, dynamic_cast<TIcon*>(pic.Graphic()));
  EXPECT_EQ(16, pic.Width());
}
