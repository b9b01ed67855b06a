// The wait window of long work in the main window, seen from outside under a real X server and
// window manager while the main thread works: entering a folder of 300,000 files by a double
// click of the mouse (xdotool), and sorting it by a click on the header "Grösse". A thread of
// the test watches the window meanwhile through a connection of its own to the X server: the
// window must be mapped and painted on the screen, its text line showing its text (first one,
// then the next) and its bar framed. Skipped where Xvfb, openbox, xdotool, xwininfo or import
// are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "controls/WartenForm_.h"
#include "listview/tool_view_.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TestHooks.h"
#include "platform/text/AnsiText.h"
#include "tests/catalogue/MainWindowX.h"

namespace {

using mainwindowx::kGuardMs;
using mainwindowx::XRect;
using testsupport::WaitFor;
using testsupport::XServer;

constexpr int kFiles = 300000;

// A folder \GROSS\ of kFiles files, their names in the shuffled order of a scan.
void WriteLargeArchive(const AnsiString& path) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", "http://h"), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", "",
                         plr::FolderEntryLine(d, "GROSS"), "", "\\GROSS\\", "", plr::FolderEntryLine(d, "..")};
  const char* stems[] = {"IMG_", "Brief an ", "mail.", "Rechnung "};
  std::mt19937 rnd(63);
  for (int i = 0; i < kFiles; ++i) {
    const int64_t size = int64_t(rnd() % 5000000);
    const AnsiString date = plr::EntryDateText(1995 + int(rnd() % 30), 1 + int(rnd() % 12), 1 + int(rnd() % 28), 9, 5);
    l.push_back(plr::FileEntryLine(size, date, stems[rnd() % 4] + std::to_string(rnd() % 100000000) + "_" +
                                                   std::to_string(i) + ".jpg"));
  }
  l.push_back("");
  l.push_back(plr::EndMarkerLine("http://h"));
  ASSERT_TRUE(SaveArchiveLines(path, l));
}

// What the watching thread saw of the wait window.
struct Sighting {
  bool mapped = false;      // viewable on the server
  bool painted = false;     // its look on the screen, with one of the texts wanted
  std::vector<bool> texts;  // which of them
  int looks = 0;            // grabs of the mapped window
  std::string last;         // what the last look at the mapped window found
};

// The screen's pixels of the client window of the wait window, w x h, as RGB.
struct Grab {
  int w = 0, h = 0;
  std::string rgb;
  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * size_t(w) + size_t(x)) * 3;
  }
  bool Dark(int x, int y) const {
    const unsigned char* p = At(x, y);
    return p[0] + p[1] + p[2] < 3 * 96;
  }
  bool Is(int x, int y, TColor c) const {
    const unsigned char* p = At(x, y);
    return p[0] == GetRValue(c) && p[1] == GetGValue(c) && p[2] == GetBValue(c);
  }
  void SavePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n" << rgb;
  }
};

// Watches the wait window's host window on a connection of its own to the X server, as another
// client sees it, until stopped: whether it is viewable, and the screen's pixels where it lies.
// painted needs, in the window's pixels scaled to the server's: the text line in the panel's
// colour with dark text in the columns one of the texts has them in (a text line's columns with
// dark pixels, as the program renders it), and the bar's black frame above and below.
class WaitWatcher {
 public:
  using Columns = std::vector<bool>;
  WaitWatcher(uint32_t window, std::vector<Columns> texts, TColor panel, std::string shot)
      : window_(window), texts_(std::move(texts)), panel_(panel),
        shot_(testsupport::ScreenshotDir() + "/" + std::move(shot)) {
    seen_.texts.assign(texts_.size(), false);
    thread_ = std::thread([this] { Watch(); });
  }
  ~WaitWatcher() { Stop(); }
  Sighting Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  bool Viewable(xcb_connection_t* c) const {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return v;
  }
  // The window's pixels on the screen (of the root), or an empty grab.
  Grab Look(xcb_connection_t* c, xcb_window_t root) const {
    Grab g;
    xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, root, 0, 0), nullptr);
    if (geo && at && geo->width > 0 && geo->height > 0) {
      xcb_get_image_reply_t* img = xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, at->dst_x, at->dst_y, geo->width, geo->height, ~0u),
          nullptr);
      // Depth 24 at 32 bits a pixel, blue first.
      if (img && xcb_get_image_data_length(img) == int(geo->width) * int(geo->height) * 4) {
        g.w = geo->width;
        g.h = geo->height;
        const uint8_t* p = xcb_get_image_data(img);
        g.rgb.resize(size_t(g.w) * size_t(g.h) * 3);
        for (size_t i = 0; i < size_t(g.w) * size_t(g.h); ++i) {
          g.rgb[i * 3] = char(p[i * 4 + 2]);
          g.rgb[i * 3 + 1] = char(p[i * 4 + 1]);
          g.rgb[i * 3 + 2] = char(p[i * 4]);
        }
      }
      free(img);
    }
    free(geo);
    free(at);
    return g;
  }
  void Watch() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      seen_.last = "no connection to the X server";
      xcb_disconnect(c);
      return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool shotUnpainted = false;
    while (!stop_) {
      if (seen_.mapped) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a look every few ms
      if (!Viewable(c)) continue;
      seen_.mapped = true;
      const Grab g = Look(c, root);
      // Still mapped after the grab: the pixels are the window's, not those left behind it.
      if (g.rgb.empty() || !Viewable(c)) continue;
      ++seen_.looks;
      int text = -1;
      seen_.last = Judge(g, text);
      if (seen_.last.empty()) {
        if (!seen_.texts[size_t(text)])
          g.SavePpm(shot_ + "_" + std::to_string(text) + ".ppm");
        seen_.painted = true;
        seen_.texts[size_t(text)] = true;
      } else if (!shotUnpainted) {
        shotUnpainted = true;
        g.SavePpm(shot_ + "_unpainted.ppm");
      }
    }
    xcb_disconnect(c);
  }
  // Empty when the grab shows the painted wait window with the text-th text, else what is
  // missing.
  std::string Judge(const Grab& g, int& text) const {
    const double s = g.w / 300.0;
    const int panelBottom = int(32 * s);
    // The text line: the panel's colour around dark text in the columns of one of the texts.
    int panelPixels = 0;
    Columns dark(size_t(g.w), false);
    for (int y = 0; y < panelBottom; ++y)
      for (int x = 0; x < g.w; ++x) {
        if (g.Is(x, y, panel_)) ++panelPixels;
        else if (g.Dark(x, y)) dark[size_t(x)] = true;
      }
    if (panelPixels < g.w * panelBottom * 6 / 10) return "the text line lacks the panel's colour";
    if (std::find(dark.begin(), dark.end(), true) == dark.end()) return "the text line shows no text";
    for (size_t i = 0; i < texts_.size() && text < 0; ++i) {
      int differ = 0;
      for (int x = 0; x < g.w; ++x) {
        const size_t at = std::min(texts_[i].size() - 1, size_t(x / s));
        differ += dark[size_t(x)] != texts_[i][at];
      }
      if (differ <= std::max(3, g.w / 50)) text = int(i);
    }
    if (text < 0) return "the text line does not show its text";
    // The bar's frame: black rows across the window below the panel.
    int frameRows = 0;
    for (int y = panelBottom; y < std::min(g.h, int(56 * s)); ++y) {
      int black = 0;
      for (int x = 0; x < g.w; ++x) black += g.Dark(x, y);
      if (black > g.w * 9 / 10) ++frameRows;
    }
    if (frameRows < 2) return "no framed bar below the text line";
    return {};
  }

  xcb_window_t window_;
  std::vector<Columns> texts_;
  TColor panel_;
  std::string shot_;  // the path of the screenshots, less their endings
  std::atomic<bool> stop_{false};
  std::thread thread_;
  Sighting seen_;
};

class WaitWindowX : public mainwindowx::MainWindowXSuite {
 protected:
  static void SetUpTestSuite() { StartSuite(true); }
  void TearDown() override {
    MainWindowXSuite::TearDown();
    delete wait;
  }
  // The columns of the wait window's text line that the text makes dark, as the program renders
  // the line.
  WaitWatcher::Columns TextColumns(const char* text) {
    wait->Panel1->SetCaption(A(text));
    const std::unique_ptr<TBitmap> b = testhooks::RenderToBitmap(wait->Panel1);
    wait->Panel1->SetCaption(AnsiString());
    WaitWatcher::Columns dark(size_t(b->Width()), false);
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        const TColor c = b->Canvas()->Pixels(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96) dark[size_t(x)] = true;
      }
    return dark;
  }
  // Where a point of the list (its client coordinates) lies on the server's screen.
  XRect InList(int x, int y) {
    const XRect l = PlaceOf(w->list);
    const double s = Scale();
    return {l.x + int(x * s), l.y + int(y * s), 1, 1};
  }
  static void DoubleClickAt(const XRect& r) {
    XServer::Output({"/usr/bin/xdotool", "mousemove", std::to_string(r.x), std::to_string(r.y), "click", "--repeat",
                     "2", "--delay", "80", "1"});
  }
  TWartenForm* wait = nullptr;
};

TEST_F(WaitWindowX, EnteringAndSortingAHugeFolderShowItsPaintedWaitWindow) {
  WriteLargeArchive("R:\\ARCHIV\\GROSS.plr");
  wait = new TWartenForm(Application());
  wait->AfterConstruction();
  StartWindow(false);
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\GROSS.plr"));
  w->RefreshView();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  ASSERT_TRUE(WaitFor([&] { return LaidOut() && !wait->Visible(); }, kGuardMs));
  int row = -1;
  for (int i = 0; i < w->list->GetCount(); ++i)
    if (w->list->RowList()[size_t(i)]->CaptionText() == u"GROSS") row = i;
  ASSERT_GE(row, 0);
  TRect content;
  w->list->GetContentRect(content);
  const TColor panel = ColorToRGB(wait->Panel1->Color());
  // The wait window's host window, made when the archive was read.
  const uint32_t window = uint32_t(testhooks::HostWindowOf(wait).Id);
  ASSERT_NE(0u, window);

  {
    SCOPED_TRACE("entering by a double click");
    // The text changes to the second when the rows are read and sorted.
    WaitWatcher watch(window, {TextColumns("Verzeichnis einlesen..."), TextColumns("Verzeichnis sortieren...")}, panel,
                      "waitwindow_x_entering");
    DoubleClickAt(InList(60, content.Top + w->list->HeaderHeight() + row * w->list->GetRowHeight() +
                                 w->list->GetRowHeight() / 2));
    ASSERT_TRUE(WaitFor([&] { return w->aktpfadcpt->Caption() == "GROSS.plr:\\GROSS\\"; }, kGuardMs))
        << std::string(w->aktpfadcpt->Caption());
    const Sighting seen = watch.Stop();
    ASSERT_EQ(kFiles + 1, w->list->GetCount());
    EXPECT_TRUE(seen.mapped) << "the wait window was never mapped while the folder was entered";
    EXPECT_TRUE(seen.painted) << "the wait window was mapped but not painted in " << seen.looks
                               << " looks: " << seen.last;
    EXPECT_TRUE(seen.texts[0]) << "the wait window never showed \"Verzeichnis einlesen...\"";
    EXPECT_TRUE(seen.texts[1]) << "the wait window never showed \"Verzeichnis sortieren...\"";
  }
  ASSERT_TRUE(WaitFor([&] { return !wait->Visible(); }, kGuardMs));

  {
    SCOPED_TRACE("sorting by a click on \"Grösse\"");
    tMyColumn* size = w->list->Columns()->GetColumn(kColSize);
    ASSERT_EQ(u"Grösse", size->Caption());
    WaitWatcher watch(window, {TextColumns("Sortieren...")}, panel, "waitwindow_x_sorting");
    ClickAt(InList(size->GetLeft() + 10, content.Top + w->list->HeaderHeight() / 2));
    ASSERT_TRUE(WaitFor([&] { return w->list->SortSpalte() == kColSize && !wait->Visible(); }, kGuardMs));
    const Sighting seen = watch.Stop();
    EXPECT_TRUE(seen.mapped) << "the wait window was never mapped while the rows were sorted";
    EXPECT_TRUE(seen.painted) << "the wait window was mapped but not painted in " << seen.looks
                               << " looks: " << seen.last;
  }
}

}  // namespace
