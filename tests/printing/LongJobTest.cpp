// A long job in the print window: its rendering under the wait window, stopped by a host click on
// "&Abbruch"; the thumbnail column's pictures only for the sheets in view; the pages given back
// when the window closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/WartenForm_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "printing/druck_thumbs_.h"
#include "services/Utili2_start.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class LongJob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    dir = testsupport::ScratchDir("longjob");
    ProgrammInfo.TempDir = WinPath(dir) + "\\";
    ProgrammInfo.PrintKeepSettings = false;
    testhooks::ClearModalHooks();
    wait = new TWartenForm(nullptr);
    form = std::make_unique<TDruck>(nullptr);
  }
  void TearDown() override {
    form.reset();
    delete wait;
    testhooks::ClearModalHooks();
  }

  // A folder listing of the given rows, about 40 a page.
  void Listing(int rows) {
    form->ResetJob();
    form->SetHeaderTexts("Pelorin", "", "", "???");
    form->AddTableSpec("0,37,30,-13,20");
    form->AddLine("Dateiname|Beschreibung|Gr\xF6\xDF" "e|Zeit|");
    for (int k = 0; k < rows; ++k)
      form->AddLine("Bild" + std::to_string(k) + ".jpg||" + std::to_string(k * 17) + "|01.03.2004 14:05");
  }

  std::string dir;
  TWartenForm* wait = nullptr;
  std::unique_ptr<TDruck> form;
};

// The print command over a long listing: the wait window shows the rendering's progress, a
// click of the host on its "&Abbruch" stops the layout there, and the print window closes
// without pages.
TEST_F(LongJob, AbbruchStopsTheRenderingAndThePrintCommand) {
  Listing(40000);
  std::vector<int> seen;
  bool shown = false, queued = false;
  form->OnRenderProgress = [&](int percent) {
    seen.push_back(percent);
    shown = shown || (wait->Visible() && wait->Running() && wait->Abbruchbutton1->Visible());
    if (!queued && percent >= 2) {
      // As a user's click arrives: through the host's queue, read while the wait window runs.
      testhooks::HostQueueClick(wait->Abbruchbutton1, 5, 5);
      queued = true;
    }
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(shown);
  ASSERT_TRUE(queued);
  ASSERT_FALSE(seen.empty());
  // Stopped within the layout (the whole rendering: pages are drawn when shown), before its end.
  EXPECT_LT(seen.back(), 100);
  EXPECT_TRUE(form->Job.Cancelled());
  EXPECT_FALSE(wait->Running());
  EXPECT_FALSE(wait->Visible());
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->PP.GetTotalPages(), 0);
  // The job itself stays for the next print command.
  EXPECT_EQ(form->KeptCopy.size(), 40000u + 5u);
}

// A short job shows no wait window.
TEST_F(LongJob, AShortJobRendersWithoutTheWaitWindow) {
  Listing(200);
  int reports = 0;
  form->OnRenderProgress = [&](int) { ++reports; };
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  EXPECT_GE(form->PP.GetTotalPages(), 5);
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(form->Job.Cancelled());
}

// Shown, only the thumbnails in view hold a picture; scrolled to the end, those in view then;
// the pages kept as their job, only a few of them drawn at a time; closed, the pages and the
// thumbnails are gone.
TEST_F(LongJob, ThumbnailPicturesOnlyInViewAndPagesGoWithTheWindow) {
  Listing(12000);
  size_t pages = 0, holding = 0, holdingAtEnd = 0, thumbsAfter = 1;
  int drawnShown = -1, drawnAtEnd = -1;
  bool keptAsJob = false, keptAfter = true;
  int pagesAfter = 1;
  auto holdingPictures = [this] {
    size_t n = 0;
    TThumbnailPreview* t = form->ThumbnailPreview;
    for (int i = 0; i < t->Count(); ++i) n += t->Thumbnail(i)->PageView()->Bitmap()->Width() > 0;
    return n;
  };
  testhooks::PushModalAnswer([&](TModalRequest&) {
    testhooks::RenderToBitmap(form.get());
    pages = size_t(form->PP.GetTotalPages());
    holding = holdingPictures();
    drawnShown = form->PP.Pages().DrawnPagesKept();
    form->ThumbnailPreview->ShowPage(int(pages));
    testhooks::RenderToBitmap(form.get());
    holdingAtEnd = holdingPictures();
    drawnAtEnd = form->PP.Pages().DrawnPagesKept();
    keptAsJob = form->PP.Pages().HasSource() && form->PP.Pages().StreamSize() == 0;
    return int(mrOk);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  pagesAfter = form->PP.GetTotalPages();
  keptAfter = form->PP.Pages().HasSource() || form->Job.OnDemandPages() > 0;
  thumbsAfter = size_t(form->ThumbnailPreview->Count());
  ASSERT_GT(pages, 250u);
  EXPECT_GE(holding, 1u);
  EXPECT_LE(holding, 40u);
  EXPECT_GE(holdingAtEnd, 1u);
  EXPECT_LE(holdingAtEnd, 40u);
  // No page is stored: a few drawn pages are kept, however long the job.
  EXPECT_TRUE(keptAsJob);
  EXPECT_GE(drawnShown, 1);
  EXPECT_LE(drawnShown, int(TMetafileList::kDrawnPagesKept));
  EXPECT_GE(drawnAtEnd, 1);
  EXPECT_LE(drawnAtEnd, int(TMetafileList::kDrawnPagesKept));
  EXPECT_FALSE(keptAfter);
  EXPECT_EQ(pagesAfter, 0);
  EXPECT_EQ(thumbsAfter, 0u);
}

}  // namespace
