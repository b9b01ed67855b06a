// The main window under a real X server and window manager: shown with an archive whose tree
// and file list need scroll bars, it asks for no paints while nobody touches it; made narrow by
// the window manager, its tool bar and status bar stay in reach of the mouse; the overview's
// tree opens and closes categories by the arrow keys and keeps its open categories and its
// selection through every rebuild. Skipped where
// Xvfb, openbox, xdotool, xwininfo or ImageMagick's import are missing.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_lines.h"
#include "listview/tool_view_.h"
#include "platform/gui/Messages.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"
#include "tests/catalogue/MainWindowX.h"

namespace {

using mainwindowx::kGuardMs;
using testsupport::Settle;
using testsupport::WaitFor;

class MainWindowX : public mainwindowx::MainWindowXSuite {
 protected:
  static void SetUpTestSuite() { StartSuite(true); }
};

TEST_F(MainWindowX, IdleWindowWithScrollBarsPaintsNoMore) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", "http://h"), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", ""};
  for (int i = 0; i < 80; ++i) lines.push_back(plr::FolderEntryLine(d, "ORDNER" + std::to_string(100 + i)));
  for (int i = 0; i < 80; ++i) lines.push_back(plr::FileEntryLine(10 + i, d, "DATEI" + std::to_string(100 + i) + ".TXT"));
  lines.push_back("");
  for (int i = 0; i < 80; ++i) {
    lines.push_back("\\ORDNER" + std::to_string(100 + i) + "\\");
    lines.push_back("");
    lines.push_back(plr::FolderEntryLine(d, ".."));
    lines.push_back("");
  }
  lines.push_back(plr::EndMarkerLine("http://h"));
  ASSERT_TRUE(SaveArchiveLines("R:\\ARCHIV\\VIELE.plr", lines));
  StartWindow(false);
  for (tmylistitem* r : w->list->RowList())
    if (WideToAnsi(r->GetCaption()) == "VIELE") w->list->SetSelected(r);
  testhooks::SendKey(w, VK_RETURN);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  w->tree->ExpandAll();
  // Once the window manager has mapped, framed and exposed the window (late on a loaded
  // machine), a second without input brings at most three paints; a window that paints itself
  // again and again never gets there.
  int paints = 0;
  const bool idle = WaitFor(
      [&] {
        testhooks::StartHostPaintCount(w);
        Settle(1000);
        paints = testhooks::HostPaintCount(w);
        return paints <= 3;
      },
      kGuardMs);
  EXPECT_TRUE(idle) << paints << " paints in the last second without input";
  ASSERT_FALSE(w->tree->GetAllRowsFit());
  ASSERT_FALSE(w->list->GetAllRowsFit());
  testhooks::StartHostPaintCount(w);
  testhooks::SendKey(w->list, VK_DOWN);
  EXPECT_TRUE(WaitFor([&] { return testhooks::HostPaintCount(w) >= 1; }, kGuardMs)) << "a change paints no more";
}

// The window made narrower than its tool bar's row by the window manager, as a drag of its
// frame does.
TEST_F(MainWindowX, NarrowWindowKeepsItsBarsInReachOfTheMouse) {
  ASSERT_TRUE(SaveArchiveLines("R:\\ARCHIV\\FOTO.plr", mainwindowx::FotoLines()));
  for (int width : {640, 520}) {
    SCOPED_TRACE(width);
    StartWindow();
    const std::string id = std::to_string(testhooks::HostWindowOf(w).Id);
    testsupport::XServer::Output({"/usr/bin/xdotool", "windowsize", id, std::to_string(width), "500"});
    ASSERT_TRUE(WaitFor([&] { return WindowRect().w == width && LaidOut(); }, kGuardMs))
        << "the window is " << WindowRect() << " wide";
    CheckTheBarsByMouse("mainwindow_x_narrow_" + std::to_string(width));
    delete w;
    w = nullptr;
  }
}

// The overview's tree by the host's keys: Right opens a category, Left closes it; F5, the
// settings closed with Escape and an archive opened and left again keep the open categories
// and the selection, so Return opens the archive that was selected.
TEST_F(MainWindowX, OverviewTreeKeepsItsPlaceThroughRebuilds) {
  for (const char* title : {"ALPHA", "BETA", "GAMMA"})
    ASSERT_TRUE(SaveArchiveLines(AnsiString("R:\\ARCHIV\\") + title + ".plr", mainwindowx::FotoLines()));
  testsupport::WriteBytes(rroot + "/DATA/Pelorin.ini",
                          "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nKategorie=1\r\n"
                          "[Gruppe]\r\nNamen=Arbeit#Festplatte#Filme#Freunde#Musik#Neu#\r\nAnzahl=2\r\n"
                          "[File0]\r\nName=ALPHA\r\nGruppe=FILME\r\n[File1]\r\nName=BETA\r\nGruppe=FILME\r\n"
                          "[File2]\r\nName=GAMMA\r\nGruppe=MUSIK\r\n\r\n");
  w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  ASSERT_TRUE(w->Started());
  ASSERT_TRUE(WaitFor([&] { return Viewable() && testhooks::HostWindowOf(w).Active; }, kGuardMs));
  ASSERT_EQ(kViewOverview, w->ViewMode());
  w->FocusControl(w->tree);
  // The keys go where the server has its keyboard focus: the window, once it has it.
  const std::string id = std::to_string(testhooks::HostWindowOf(w).Id);
  ASSERT_TRUE(WaitFor(
      [&] {
        std::string f = testsupport::XServer::Output({"/usr/bin/xdotool", "getwindowfocus", "-f"});
        while (!f.empty() && (f.back() == '\n' || f.back() == ' ')) f.pop_back();
        return f == id;
      },
      kGuardMs));
  auto key = [](std::initializer_list<const char*> keys) {
    std::vector<std::string> args = {"/usr/bin/xdotool", "key", "--delay", "80"};
    for (const char* k : keys) args.push_back(k);
    testsupport::XServer::Output(args);
  };
  auto row = [&](const char* caption) -> tmylistitem* {
    for (tmylistitem* r : w->tree->RowList())
      if (WideToAnsi(r->GetCaption()) == caption) return r;
    return nullptr;
  };
  auto open = [&](const char* caption) { return row(caption) && row(caption)->Expanded(); };
  auto selected = [&] {
    tmylistitem* r = w->tree->GetSelected();
    return r ? WideToAnsi(r->GetCaption()) : AnsiString("(keine)");
  };
  ASSERT_NE(nullptr, row("Filme"));
  ASSERT_NE(nullptr, row("Musik"));

  // Down row by row to a row.
  auto walkTo = [&](const char* caption, const char* step) {
    for (int i = 0; i < 8 && selected() != caption; ++i) {
      const AnsiString before = selected();
      key({step});
      WaitFor([&] { return selected() != before; }, kGuardMs);
    }
    return selected() == caption;
  };
  // Rows: Arbeit (selected at the start), Festplatte, Filme, Freunde, Musik, Neu. The first
  // Down takes the keyboard's row to the selected one, which may leave the selection where it is.
  ASSERT_EQ("Arbeit", selected());
  key({"Down"});
  WaitFor([&] { return selected() != "Arbeit"; }, 2000);
  ASSERT_TRUE(walkTo("Filme", "Down")) << selected();
  key({"Right"});
  EXPECT_TRUE(WaitFor([&] { return open("Filme"); }, kGuardMs)) << "Right does not open the category";
  key({"Left"});
  EXPECT_TRUE(WaitFor([&] { return !open("Filme"); }, kGuardMs)) << "Left does not close the category";
  key({"Right"});
  ASSERT_TRUE(WaitFor([&] { return open("Filme"); }, kGuardMs));
  // Filme opened: ALPHA, BETA; then Freunde, Musik (GAMMA).
  ASSERT_TRUE(walkTo("Musik", "Down")) << selected();
  key({"Right"});
  ASSERT_TRUE(WaitFor([&] { return open("Musik"); }, kGuardMs)) << "Right does not open the category";
  ASSERT_TRUE(walkTo("BETA", "Up")) << selected();

  auto expectKept = [&](const char* after) {
    EXPECT_TRUE(WaitFor([&] { return open("Filme") && open("Musik") && selected() == "BETA"; }, kGuardMs))
        << "after " << after << ": Filme " << (open("Filme") ? "open" : "closed") << ", Musik "
        << (open("Musik") ? "open" : "closed") << ", selected " << selected();
  };
  key({"F5"});
  testsupport::Settle(300);
  expectKept("F5");

  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(r.Form).Active; }, kGuardMs));
    key({"Escape"});
    return int(mrNone);
  });
  w->Einstellungen1Click();
  expectKept("the settings closed with Escape");

  // Return opens the selected archive; back in the overview the tree is as it was.
  w->FocusControl(w->tree);
  key({"Return"});
  ASSERT_TRUE(WaitFor([&] { return w->ViewMode() == kViewArchive; }, kGuardMs));
  EXPECT_NE(AnsiString::npos, AnsiUpperCase(w->Model().Path()).find("BETA")) << w->Model().Path();
  w->StammwechselbtnClick();
  ASSERT_EQ(kViewOverview, w->ViewMode());
  expectKept("an archive shown and left");
}

}  // namespace
