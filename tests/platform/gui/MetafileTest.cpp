/*
 * Tests a recorder of canvas drawing: each scene is drawn straight onto a bitmap and also recorded
 * through a metafile canvas, then played back into a white bitmap and compared pixel by pixel.
 * Direct, Record, Played and Differences form that path, and Record must set size and units per
 * inch before the metafile canvas opens. The canvas hands its records to the metafile only when it
 * closes at the end of its scope. Other tests cover byte and stream round trips, scaling,
 * rotation, grey mapping, page units, and refusal of damaged bytes, where a failed load must leave
 * the target unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

class MetafileTest : public ::testing::Test {
 protected:
  // Each test draws fonts and bitmaps, so a GUI application is put in place first.
  void SetUp() override { EnsureGuiApplication(); }
};

using Scene = std::function<void(TCanvas&)>;

// Shapes, pens, brushes, clip, viewport and a bitmap: everything that is drawn pixel-exact.
void Shapes(TCanvas& c) {
  // The white background makes the direct bitmap start like the played one, which Played fills
  // white.
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, 120, 90});
  c.Pen()->SetColor(clNavy);
  c.Brush()->SetColor(clYellow);
  c.Rectangle(5, 5, 40, 30);
  c.Pen()->SetStyle(psDash);
  c.MoveTo(0, 40);
  c.LineTo(119, 44);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(3);
  c.Pen()->SetColor(clRed);
  c.Brush()->SetStyle(bsDiagCross);
  c.Brush()->SetColor(clGreen);
  c.Ellipse(45, 5, 85, 35);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clSkyBlue);
  c.Polygon({TPoint{90, 5}, TPoint{115, 30}, TPoint{90, 30}});
  // With the origin at (10, 50), the clip covers device x 10 to 40, so the fill from -5 to 50
  // shows only from x 10 to 39.
  c.SetViewportOrg(10, 50);
  c.IntersectClipRect(TRect{0, 0, 30, 30});
  c.Brush()->SetColor(clPurple);
  c.FillRect(TRect{-5, -5, 50, 20});  // cut by the clip at x 30
  // Clip and origin are reset before the bitmaps, so the two copies are neither cut nor shifted.
  c.SelectClipRect(nullptr);
  c.SetViewportOrg(0, 0);
  // The single lime pixel shows a shifted or mirrored copy; StretchDraw doubles the 6 x 4 bitmap
  // to 12 x 8.
  TBitmap bmp(6, 4);
  bmp.Canvas()->Brush()->SetColor(clMaroon);
  bmp.Canvas()->FillRect(TRect{0, 0, 6, 4});
  bmp.Canvas()->SetPixels(1, 1, clLime);
  c.Draw(60, 60, bmp);
  c.StretchDraw(TRect{80, 60, 92, 68}, bmp);
}

void Texts(TCanvas& c) {
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, 120, 90});
  c.Font()->SetName("Arial");
  c.Font()->SetHeight(-14);
  c.Font()->SetColor(clBlack);
  c.Brush()->SetStyle(bsClear);
  // A non-ASCII string checks that text records keep the characters as drawn.
  c.TextOut(4, 4, A("Größe"));
  c.Font()->SetStyle(fsBold | fsUnderline);
  c.TextOut(4, 30, "Seite 1");
}

// The reference picture: the scene drawn with no recording in between.
std::unique_ptr<TBitmap> Direct(const Scene& s, int w, int h) {
  auto b = std::make_unique<TBitmap>(w, h);
  s(*b->Canvas());
  return b;
}

void Record(TMetafile& mf, const Scene& s, int w, int h, int upi = 96) {
  mf.SetSize(w, h);
  mf.SetUnitsPerInch(upi);
  // Records collect while s draws and reach mf when c is destroyed on return.
  TMetafileCanvas c(mf);
  s(c);
}

// Plays the whole page into the whole bitmap, so a 120 x 90 recording played into 240 x 180 is
// doubled.
std::unique_ptr<TBitmap> Played(const TMetafile& mf, int w, int h, TMetafilePlayOptions o = {}) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(TRect{0, 0, w, h});
  mf.Play(*b->Canvas(), TRect{0, 0, w, h}, o);
  return b;
}

// Walks a's size only, so b must be at least as big; ink counts the non-white pixels of a alone.
int Differences(TBitmap& a, TBitmap& b, int* ink = nullptr) {
  int diff = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) ++diff;
      if (ink && a.Canvas()->Pixels(x, y) != clWhite) ++*ink;
    }
  return diff;
}

TEST_F(MetafileTest, ReplayAtSameSizeEqualsDirectDrawing) {
  auto direct = Direct(Shapes, 120, 90);
  TMetafile mf;
  Record(mf, Shapes, 120, 90);
  ASSERT_FALSE(mf.Records().empty());
  auto played = Played(mf, 120, 90);
  EXPECT_EQ(Differences(*direct, *played), 0);
  // The clip held: the purple fill stops at x 40 (30 + viewport 10).
  EXPECT_EQ(played->Canvas()->Pixels(39, 55), clPurple);
  EXPECT_EQ(played->Canvas()->Pixels(40, 55), clWhite);
}

TEST_F(MetafileTest, TextIsKeptAsTextAndReplaysCloseToTheGlyphs) {
  auto direct = Direct(Texts, 120, 90);
  TMetafile mf;
  Record(mf, Texts, 120, 90);
  auto played = Played(mf, 120, 90);
  int ink = 0;
  int diff = Differences(*direct, *played, &ink);
  // Enough ink proves the text was drawn, so the bound below means something.
  EXPECT_GT(ink, 100);
  // The same glyphs, placed to the recorded width: they differ only at edges.
  EXPECT_LT(diff, ink / 2) << "ink " << ink;
  std::vector<std::string> texts;
  for (const auto& r : mf.Records()) {
    // Text must stay a text record, not be turned into outlines.
    EXPECT_NE(r.Kind, TMetaRecordKind::Path);
    // The string is taken from after the first NUL in the record's data.
    if (r.Kind == TMetaRecordKind::Text) texts.push_back(r.Data.substr(r.Data.find('\0') + 1));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Größe", "Seite 1"}));
  // Played four times larger, a text keeps its recorded width.
  auto big = Played(mf, 480, 360);
  // The top 100 rows of the 4x picture match the top 25 direct rows, which hold only the first
  // line; a direct right edge of 40 must play at 152 to 168.
  int right = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 480; ++x)
      if (big->Canvas()->Pixels(x, y) != clWhite) right = std::max(right, x);
  int rightDirect = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 120; ++x)
      if (direct->Canvas()->Pixels(x, y) != clWhite) rightDirect = std::max(rightDirect, x);
  EXPECT_NEAR(right, rightDirect * 4, 8);
}

TEST_F(MetafileTest, BytesRoundTripExactlyAndPlayTheSame) {
  TMetafile mf;
  // 254 units per inch is used so the round trip must carry a value other than the default 96.
  Record(mf, [](TCanvas& c) { Shapes(c); Texts(c); }, 120, 90, 254);
  std::string bytes = mf.SaveToBytes();
  TMetafile back;
  back.LoadFromBytes(bytes);
  EXPECT_EQ(back.Width(), 120);
  EXPECT_EQ(back.Height(), 90);
  EXPECT_EQ(back.UnitsPerInch(), 254);
  EXPECT_EQ(back.Records(), mf.Records());
  // Saving the loaded copy again must give the same bytes, so nothing is lost or reordered.
  EXPECT_EQ(back.SaveToBytes(), bytes);
  auto a = Played(mf, 60, 45), b = Played(back, 60, 45);
  EXPECT_EQ(Differences(*a, *b), 0);

  // Streams: two recordings in a row are read back one at a time.
  TMemoryStream s;
  mf.SaveToStream(s);
  TMetafile small;
  Record(small, [](TCanvas& c) { c.FillRect(TRect{0, 0, 5, 5}); }, 10, 10);
  small.SaveToStream(s);
  s.SetPosition(0);
  TMetafile r1, r2;
  r1.LoadFromStream(s);
  r2.LoadFromStream(s);
  EXPECT_EQ(r1.Records(), mf.Records());
  EXPECT_EQ(r2.Records(), small.Records());
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(MetafileTest, ScaledAndRotatedIntoTheTargetRectangle) {
  TMetafile mf;
  Record(mf, [](TCanvas& c) {
    c.Brush()->SetColor(clBlue);
    c.FillRect(TRect{10, 10, 50, 30});
  }, 100, 80);
  // Played at twice the size, the fill 10..50 x 10..30 covers 20..99 x 20..59.
  auto big = Played(mf, 200, 160);
  EXPECT_EQ(big->Canvas()->Pixels(20, 20), clBlue);
  EXPECT_EQ(big->Canvas()->Pixels(99, 59), clBlue);
  EXPECT_EQ(big->Canvas()->Pixels(100, 59), clWhite);
  EXPECT_EQ(big->Canvas()->Pixels(99, 60), clWhite);
  EXPECT_EQ(big->Canvas()->Pixels(19, 20), clWhite);

  // A quarter turn clockwise into an 80 x 100 rectangle: page (x, y) -> (80 - y, x).
  TMetafilePlayOptions o;
  o.Rotate = 1;
  // The 100 x 80 page fits the 80 x 100 target at scale 1 once turned, so page (15, 25) lands at
  // (55, 15).
  auto turned = Played(mf, 80, 100, o);
  EXPECT_EQ(turned->Canvas()->Pixels(55, 15), clBlue);   // page (15, 25)
  EXPECT_EQ(turned->Canvas()->Pixels(25, 15), clWhite);  // page (15, 55): below the fill

  // Through the canvas as any graphic, into a part of a bigger bitmap; nothing beyond it.
  TBitmap host(300, 300);
  host.Canvas()->Brush()->SetColor(clWhite);
  host.Canvas()->FillRect(TRect{0, 0, 300, 300});
  // Half size at (100, 100): page (10, 10) maps to (105, 105), so the fill starts there.
  host.Canvas()->StretchDraw(TRect{100, 100, 150, 140}, mf);
  EXPECT_EQ(host.Canvas()->Pixels(105, 105), clBlue);
  EXPECT_EQ(host.Canvas()->Pixels(104, 104), clWhite);
}

TEST_F(MetafileTest, ThinLinesStayWholeEnlargedAndVisibleReduced) {
  TMetafile mf;
  Record(mf, [](TCanvas& c) {
    c.Pen()->SetColor(clBlack);
    c.MoveTo(0, 40);
    c.LineTo(400, 40);
    c.MoveTo(200, 400);
    c.LineTo(200, 0);  // drawn upwards
  }, 400, 400, 254);
  // At twice the size the one-unit line at y 40 becomes rows 80 and 81, and the vertical one at x
  // 200 covers column 401.
  auto big = Played(mf, 800, 800);
  for (int x = 0; x < 800; ++x) ASSERT_EQ(big->Canvas()->Pixels(x, 80), clBlack) << x;
  EXPECT_EQ(big->Canvas()->Pixels(100, 81), clBlack);
  EXPECT_EQ(big->Canvas()->Pixels(100, 82), clWhite);
  for (int y = 2; y < 800; y += 7) ASSERT_EQ(big->Canvas()->Pixels(401, y), clBlack) << y;
  // At a quarter size the line at y 10 must still be drawn almost whole, not dropped for being
  // thinner than a pixel.
  auto small = Played(mf, 100, 100);
  int dark = 0;
  for (int x = 0; x < 100; ++x) dark += small->Canvas()->Pixels(x, 10) == clBlack;
  EXPECT_GT(dark, 95);
}

TEST_F(MetafileTest, GreyMappingOfColoursAndPictures) {
  TMetafile mf;
  Record(mf, [](TCanvas& c) {
    c.Brush()->SetColor(clRed);
    c.FillRect(TRect{0, 0, 10, 10});
    TBitmap bmp(4, 4);
    bmp.Canvas()->Brush()->SetColor(RGB(0, 0, 255));
    bmp.Canvas()->FillRect(TRect{0, 0, 4, 4});
    c.Draw(10, 0, bmp);
    c.Pen()->SetColor(RGB(0, 255, 0));
    c.MoveTo(0, 15);
    c.LineTo(20, 15);
  }, 20, 20);
  TMetafilePlayOptions o;
  o.Grey = true;
  // Grey applies weights of 30, 59 and 11 percent to red, green and blue, rounded down; the blue
  // bitmap goes grey too.
  auto b = Played(mf, 20, 20, o);
  EXPECT_EQ(b->Canvas()->Pixels(2, 2), RGB(76, 76, 76));     // 30 * 255 / 100
  EXPECT_EQ(b->Canvas()->Pixels(12, 2), RGB(28, 28, 28));    // 11 * 255 / 100
  EXPECT_EQ(b->Canvas()->Pixels(5, 15), RGB(150, 150, 150));  // 59 * 255 / 100
  // The grey option changes only that one replay, not the recording.
  auto colour = Played(mf, 20, 20);
  EXPECT_EQ(colour->Canvas()->Pixels(2, 2), clRed);
}

TEST_F(MetafileTest, PageUnitsAndFontResolution) {
  TMetafile mf;
  mf.SetSize(2100, 2970);
  mf.SetUnitsPerInch(254);
  // MMWidth counts hundredths of a millimetre: 2100 units at 254 per inch is 210 mm, so 21000.
  EXPECT_EQ(mf.MMWidth(), 21000);
  EXPECT_EQ(mf.MMHeight(), 29700);
  {
    TMetafileCanvas c(mf);
    c.Font()->SetName("Arial");
    c.Font()->SetSize(10);
    // A 10 point font at 254 units per inch is 10 / 72 * 254, about 35.3 units, kept as -35.
    EXPECT_EQ(c.Font()->Height(), -35);
    // The clip of a recording canvas spans the whole page width.
    EXPECT_EQ(c.ClipRect().Right, 2100);
    c.Rectangle(100, 100, 2000, 200);
    EXPECT_FALSE(c.PendingRecords().empty());
    EXPECT_TRUE(mf.Records().empty());  // handed over when the canvas closes
  }
  EXPECT_FALSE(mf.Records().empty());
}

TEST_F(MetafileTest, LargePictureKeptAtItsPlaceOnThePage) {
  TBitmap photo(1500, 1000);
  photo.Canvas()->Brush()->SetColor(clTeal);
  photo.Canvas()->FillRect(TRect{0, 0, 1500, 1000});
  TMetafile mf;
  Record(mf, [&](TCanvas& c) { c.StretchDraw(TRect{0, 0, 30, 20}, photo); }, 40, 40);
  const TMetaRecord* img = nullptr;
  for (const auto& r : mf.Records())
    if (r.Kind == TMetaRecordKind::Image) img = &r;
  ASSERT_NE(img, nullptr);
  // Values 8 and 9 of the image record hold the 30 x 20 target size in page units, not the 1500 x
  // 1000 source pixels.
  EXPECT_EQ(img->Values[8], 30);
  EXPECT_EQ(img->Values[9], 20);
  auto b = Played(mf, 40, 40);
  EXPECT_EQ(b->Canvas()->Pixels(15, 10), clTeal);
  EXPECT_EQ(b->Canvas()->Pixels(31, 10), clWhite);
}

TEST_F(MetafileTest, DamagedBytesAreRefusedAndThePictureStays) {
  TMetafile mf;
  Record(mf, Shapes, 120, 90);
  const std::string good = mf.SaveToBytes();
  // Copies the good bytes with some bytes overwritten at the given offset.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    std::memcpy(s.data() + at, bytes.data(), bytes.size());
    return s;
  };
  // A recording made by hand: header, then the packed records.
  auto recording = [](uint32_t count, const std::string& body) {
    const std::string packed = testfixtures::PackLikeRecordings(body);
    std::string s("PMF2", 4);
    auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    u32(uint32_t(24 + packed.size()));
    u32(10), u32(10), u32(96), u32(count);
    s.append(packed);
    return s;
  };
  // A record is a kind byte, a value count, the values as doubles and 4 zero bytes; claimed
  // replaces the true count when given.
  auto record = [](uint8_t kind, std::vector<double> values, uint32_t claimed = ~0u) {
    std::string s(1, char(kind));
    uint32_t n = claimed == ~0u ? uint32_t(values.size()) : claimed;
    s.append(reinterpret_cast<const char*>(&n), 4);
    for (double v : values) s.append(reinterpret_cast<const char*>(&v), 8);
    s.append(4, '\0');
    return s;
  };
  const uint8_t ellipse = uint8_t(TMetaRecordKind::Ellipse);
  TMetafile fromHand;
  // A sound hand-made recording loads, so each refusal below comes from its one damaged field.
  fromHand.LoadFromBytes(recording(1, record(ellipse, {1, 1, 5, 5})));
  EXPECT_EQ(fromHand.Records().size(), 1u);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 24)},
      {"cut off", good.substr(0, good.size() - 3)},
      {"trailing byte", good + "x"},
      {"wrong magic", with(0, "XMF1")},
      {"zero units per inch", with(16, std::string("\0\0\0\0", 4))},
      {"packed data damaged", with(30, std::string("\xDE\xAD\xBE\xEF", 4))},
      {"record count too large", recording(2, record(ellipse, {1, 1, 5, 5}))},
      {"unknown kind", recording(1, record(99, {1, 1, 5, 5}))},
      {"value count too large", recording(1, record(ellipse, {1, 1, 5, 5}, 0x0FFFFFFF))},
      {"not a number", recording(1, record(ellipse, {1, std::nan(""), 5, 5}))},
      {"values that do not fit the kind", recording(1, record(ellipse, {1, 1, 5}))},
  };
  // The target holds a 7 x 8 recording, so each failed load can be checked to leave width and
  // records as they were.
  TMetafile target;
  Record(target, [](TCanvas& c) { c.FillRect(TRect{0, 0, 3, 3}); }, 7, 8);
  const auto before = target.Records();
  for (const Case& c : cases) {
    EXPECT_THROW(target.LoadFromBytes(c.bytes), EInvalidGraphic) << c.what;
    EXPECT_EQ(target.Width(), 7) << c.what;
    EXPECT_EQ(target.Records(), before) << c.what;
  }
  // A stream cut short is refused the same way as cut bytes.
  TStringStream cut(good.substr(0, 100));
  EXPECT_THROW(target.LoadFromStream(cut), EInvalidGraphic);
  EXPECT_EQ(target.Records(), before);
}

TEST_F(MetafileTest, DamagedImagePixelsAreLeftOutOnReplay) {
  TMetafile mf;
  Record(mf, [](TCanvas& c) {
    TBitmap bmp(4, 4);
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(TRect{0, 0, 4, 4});
    c.Draw(0, 0, bmp);
  }, 10, 10);
  auto recs = mf.Records();
  for (auto& r : recs)
    if (r.Kind == TMetaRecordKind::Image) r.Data = "nonsense";
  mf.SetRecords(recs);
  TMetafile back;
  // Loading accepts the spoiled image, and replay leaves its area white instead of failing.
  back.LoadFromBytes(mf.SaveToBytes());
  auto b = Played(back, 10, 10);
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clWhite);
}

TEST_F(MetafileTest, Screenshot) {
  TMetafile mf;
  Record(mf, [](TCanvas& c) {
    Shapes(c);
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-11);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(4, 72, A("Größe 1:2"));
  }, 120, 90);
  // Played at twice the size and saved as a PNG for viewing; only the save is checked.
  auto b = Played(mf, 240, 180);
  std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(b->SaveToPNG(dir + "/metafile_scaled.png"));
}

}  // namespace
