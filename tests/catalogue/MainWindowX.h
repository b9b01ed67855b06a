#pragma once
// The main window under the suite's real X server: a scratch collection on R:, the window's and
// its controls' places in the server's own pixels, clicks by xdotool and the screen's pixels
// read by ImageMagick's import.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "controls/tool_bar_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramXSuite.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XSuite.h"

namespace mainwindowx {

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

// A rectangle in the X server's pixels.
struct XRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Holds(const XRect& r) const { return r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h; }
};

inline std::ostream& operator<<(std::ostream& o, const XRect& r) {
  return o << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
}

class MainWindowXSuite : public testsupport::ProgramXSuite {
 protected:
  static void StartSuite(bool windowManager) {
    ProgramXSuite::StartSuite({"/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/import"}, windowManager);
  }
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    rroot = testsupport::UseDataDrive();
    ProgrammInfo.Name = "Pelorin";
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "http://h";
    ProgrammInfo.DataDir = "R:\\DATA\\";
    Starting = false;
    Terminating = false;
    CommandTail.clear();
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete w;
    Terminating = false;
    testsupport::DropDriveFile();
  }

  // The main window started on the collection in R:\ARCHIV\ (its overview by categories or
  // not), shown and mapped by the server.
  void StartWindow(bool categories = true) {
    testsupport::WriteBytes(rroot + "/DATA/Pelorin.ini", "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nKategorie=" +
                                                             std::string(categories ? "1" : "0") + "\r\n\r\n");
    w = new TMainform(Application());
    w->AfterConstruction();
    w->Show();
    ASSERT_TRUE(w->Started());
    ASSERT_TRUE(testsupport::WaitFor([&] { return Viewable(); }, kGuardMs)) << "the window is never mapped";
  }

  bool Viewable() {
    const uint64_t id = testhooks::HostWindowOf(w).Id;
    return id && Info(id).find("IsViewable") != std::string::npos;
  }
  static std::string Info(uint64_t id) {
    return testsupport::XServer::Output({"/usr/bin/xwininfo", "-id", std::to_string(id)});
  }
  static std::string RootInfo() { return testsupport::XServer::Output({"/usr/bin/xwininfo", "-root"}); }
  static int Field(const std::string& info, const char* key) {
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(std::string(key) + ":\\s+(-?\\d+)"))) return -1;
    return std::stoi(m[1]);
  }
  static XRect RectOf(const std::string& info) {
    return {Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"), Field(info, "Width"),
            Field(info, "Height")};
  }
  // The screen and the main window's client window, as the server has them.
  static XRect ScreenRect() { return RectOf(RootInfo()); }
  XRect WindowRect() { return RectOf(Info(testhooks::HostWindowOf(w).Id)); }
  // The server's pixels to one of the program's.
  double Scale() { return double(WindowRect().w) / testhooks::HostWindowOf(w).Width; }
  // Where a control of the main window lies on the server's screen.
  XRect PlaceOf(TControl* c) {
    const XRect win = WindowRect();
    const testhooks::THostWindow host = testhooks::HostWindowOf(w);
    const double s = Scale();
    const TPoint p = c->Parent()->ClientToScreen(TPoint{c->Left(), c->Top()});
    return {win.x + int((p.X - host.Left) * s), win.y + int((p.Y - host.Top) * s), int(c->Width() * s),
            int(c->Height() * s)};
  }
  // A click of the first button in the middle of r, as the user's mouse makes it.
  static void ClickAt(const XRect& r) {
    testsupport::XServer::Output({"/usr/bin/xdotool", "mousemove", std::to_string(r.x + r.w / 2),
                                  std::to_string(r.y + r.h / 2), "click", "1"});
  }
  // The whole screen as the server holds it, once it has stopped changing, into a PNG.
  static void ScreenShot(const std::string& name) {
    const std::string path = testsupport::ScreenshotDir() + "/" + name;
    const std::vector<std::string> grab = {"/usr/bin/import", "-window", "root", "rgb:-"};
    std::string last = testsupport::XServer::Output(grab);
    testsupport::WaitFor(
        [&] {
          testsupport::Settle(100);
          const std::string now = testsupport::XServer::Output(grab);
          const bool same = now == last;
          last = now;
          return same;
        },
        kGuardMs);
    testsupport::XServer::Output({"/usr/bin/import", "-window", "root", path});
  }

  // The window's layout follows the size the server gave it.
  bool LaidOut() {
    const testhooks::THostWindow host = testhooks::HostWindowOf(w);
    const XRect win = WindowRect();
    return host.Width == w->ClientWidth() && win.w == int(host.Width * Scale() + 0.5) && win.w > 0;
  }

  // A control shown on the screen inside the window.
  void ExpectInside(TControl* c, const XRect& screen, const XRect& win) {
    const XRect r = PlaceOf(c);
    EXPECT_TRUE(c->Showing() && r.w > 0 && r.h > 0 && win.Holds(r) && screen.Holds(r))
        << c->Name() << (c->Showing() ? "" : " (hidden)") << " at " << r << " outside the window " << win
        << " or the screen " << screen;
    // Nor cut off by a control it lies in.
    for (TWinControl* p = c->Parent(); p && p != w; p = p->Parent())
      EXPECT_TRUE(PlaceOf(p).Holds(r)) << c->Name() << " at " << r << " outside " << p->Name() << " at "
                                       << PlaceOf(p);
  }

  // With the archive FOTO open in \FOTOS\: the tool bar's buttons, the path label and the status
  // bar lie on the screen inside the window, and the mouse's clicks on "Verzeichnis höher" and
  // "zur Übersicht wechseln" there do their work; then the overview's status bar lies there
  // too. The screen goes to shot.png, with the overview to shot_overview.png.
  void CheckTheBarsByMouse(const std::string& shot) {
    ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\FOTO.plr"));
    w->RefreshView();
    ASSERT_EQ(kViewArchive, w->ViewMode());
    for (tmylistitem* r : w->list->RowList())
      if (r->GetCaption() == u"FOTOS") w->list->SetSelected(r);
    w->ListDblClick();
    ASSERT_EQ("FOTO.plr:\\FOTOS\\", w->aktpfadcpt->Caption());
    ASSERT_TRUE(testsupport::WaitFor([&] { return LaidOut(); }, kGuardMs));
    // Once the pixels stand still, the window has laid out and painted its controls.
    ScreenShot(shot + ".png");
    const XRect screen = ScreenRect(), win = WindowRect();
    EXPECT_TRUE(screen.Holds(win)) << "the window " << win << " is not inside the screen " << screen;
    const double s = Scale();
    for (TControl* c : std::initializer_list<TControl*>{w->NeueDateierstellen, w->Druckbtn, w->Suchenbtn,
                                                         w->MaindirBtn, w->updirbtn, w->aktpfadcpt, w->statuscpt})
      ExpectInside(c, screen, win);
    EXPECT_GE(PlaceOf(w->aktpfadcpt).w, int(100 * s)) << "no room for the path";
    ClickAt(PlaceOf(w->updirbtn));
    EXPECT_TRUE(testsupport::WaitFor([&] { return w->aktpfadcpt->Caption() == "FOTO.plr:\\"; }, kGuardMs))
        << "the click on \"Verzeichnis höher\" left " << std::string(w->aktpfadcpt->Caption());
    ClickAt(PlaceOf(w->MaindirBtn));
    EXPECT_TRUE(testsupport::WaitFor([&] { return w->ViewMode() == kViewOverview; }, kGuardMs))
        << "the click on \"zur Übersicht wechseln\" did not show the overview";
    // The overview's status bar.
    ScreenShot(shot + "_overview.png");
    ExpectInside(w->Statusbar, screen, win);
  }

  std::string rroot;
  TMainform* w = nullptr;
};

// An archive with the folders \FOTOS\ and \FOTOS\2003\.
inline plr::ArchiveLines FotoLines() {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  return {plr::HeaderLine("Pelorin", "http://h"),
          plr::ArchivInfoText(plr::Tarchivinfo{}),
          "\\", "",
          plr::FolderEntryLine(d, "FOTOS"),
          plr::FileEntryLine(1234, d, "README.TXT"),
          "",
          "\\FOTOS\\", "",
          plr::FolderEntryLine(d, ".."),
          plr::FolderEntryLine(d, "2003"),
          plr::FileEntryLine(2000, d, "BILD.JPG"),
          "",
          "\\FOTOS\\2003\\", "",
          plr::FolderEntryLine(d, ".."),
          "",
          plr::EndMarkerLine("http://h")};
}

}  // namespace mainwindowx
