// The find-new-files window shown modally on a test drive: the four steps through its buttons,
// the files left, the list file, the archive rows and the screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Pelorunit_.h"
#include "catalogue/abziehen_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_groupbox.h"
#include "platform/gui/ComCtrls.h"
#include "controls/tools_radiobutton.h"
#include "listview/tool_view_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

const char* kHome = "http://h";

plr::ArchiveLines Archive(const plr::ArchiveLines& blocks) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1"};
  l.insert(l.end(), blocks.begin(), blocks.end());
  l.push_back(plr::EndMarkerLine(kHome));
  return l;
}

std::string Cell(tmylistitem* row, int i) { return WideToAnsi(row->Cells()->Items(i)->Text()); }

class FindNewWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    src = testsupport::ScratchDir("fnwsrc");
    arc = testsupport::ScratchDir("fnwarc");
    drives = testsupport::ScratchDir("fnwdrives") + "/drives.ini";
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[D]\nPath=" + src + "\n\n[S]\nPath=" + arc + "\n");
    testsupport::WriteBytes(src + "/Daten/X/a.txt", "aaa");
    testsupport::WriteBytes(src + "/Daten/Briefe/brief.doc", "brief");
    testsupport::WriteBytes(src + "/Daten/neu.txt", "neu!");
    testsupport::WriteBytes(arc + "/CD1.plr",
                            JoinArchiveLines(Archive({"\\DATEN\\X\\", "", plr::FileEntryLine(3, "24.03.03 09:05", "a.txt"), ""})));
    testsupport::WriteBytes(arc + "/CD2.plr",
                            JoinArchiveLines(Archive({"\\ANDERS\\", "", plr::FileEntryLine(5, "01.01.99 00:00", "brief.doc"), ""})));
    testsupport::WriteBytes(arc + "/notiz.txt", "kein Archiv");
    ClearPathCache();
    // The window's ini file in a folder of this test.
    savedData = ProgrammInfo.DataDir;
    savedName = ProgrammInfo.Name;
    ProgrammInfo.DataDir = WinPath(testsupport::ScratchDir("fnwdata")) + "\\";
    ProgrammInfo.Name = "pelorin";
    window = new TAbziehForm(Application());
    window->AfterConstruction();
    window->Logic().ArchiveDir = "S:\\";
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete window;
    ProgrammInfo.DataDir = savedData;
    ProgrammInfo.Name = savedName;
    testsupport::DropDriveFile();
  }
  std::string src, arc, drives;
  AnsiString savedData, savedName;
  TAbziehForm* window = nullptr;
};

}  // namespace

TEST_F(FindNewWindow, StepsRunThroughTheButtonsAndTheListFileIsWritten) {
  const std::string listFile = src + "/liste.txt";
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ(window, r.Form);
    EXPECT_EQ(A("Neue Dateien finden"), window->Caption());
    // Only the archives are rows, sorted, unticked and unread; steps 2-4 are hidden.
    EXPECT_EQ(2, window->view->GetCount());
    EXPECT_EQ("CD1", Cell(window->view->GetFirst(), 0));
    EXPECT_EQ("-", Cell(window->view->GetFirst(), 1));
    EXPECT_FALSE(window->Panel2->Visible());

    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    EXPECT_EQ(u"D:\\daten\\", window->starttxt->Text());
    EXPECT_TRUE(window->Panel2->Visible());
    EXPECT_FALSE(window->Panel4->Visible());
    EXPECT_NE(std::string::npos, window->Label7->Caption().find("Dateien: 3"));

    // Step 2 reads the ticked archives and runs step 3 at once (no option: names only; the
    // ini file may hold the boxes of an earlier run).
    for (TMyCheckbox* c : {window->sizechk, window->datumchk, window->dirchk, window->bigchk}) c->SetChecked(false);
    window->allebtn->Click();
    window->PLRbtn->Click();
    EXPECT_EQ("1", Cell(window->view->GetFirst(), 1));
    EXPECT_EQ("0", Cell(window->view->GetFirst(), 2));
    EXPECT_TRUE(window->Panel4->Visible());
    EXPECT_TRUE(window->Panel6->Visible());
    EXPECT_TRUE(window->viewbtn->Enabled());
    EXPECT_EQ(1u, window->Logic().RemainingCount());  // a.txt is in CD1, brief.doc in CD2 by name
    EXPECT_NE(std::string::npos, window->Label11->Caption().find("1   "));

    // The folder option keeps brief.doc: CD2 holds it elsewhere.
    window->dirchk->SetChecked(false);
    window->dirchk->Click();
    EXPECT_EQ(2u, window->Logic().RemainingCount());

    // Step 4 in list mode.
    window->RadioButton3->SetChecked(true);
    window->dateitxt->SetText(AnsiString("D:\\liste.txt"));
    window->startbtn->Click();
    return mrCancel;
  });
  window->ShowModal();
  const std::string written = testsupport::ReadBytes(listFile);
  // Two files left with the folder option: brief.doc and neu.txt, one line each.
  EXPECT_EQ("D:\\DATEN\\Briefe\\brief.doc\r\nD:\\DATEN\\neu.txt\r\n", written);
}

TEST_F(FindNewWindow, MissingSourceFolderIsReportedAndNothingOpens) {
  std::vector<AnsiString> boxes;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) boxes.push_back(l->Caption());
      return mrOk;
    });
    window->starttxt->SetText(A("d:\\gibtsnicht"));
    window->scan1btn->Click();
    EXPECT_FALSE(window->Panel2->Visible());
    EXPECT_TRUE(window->scan1btn->Enabled());
    return mrCancel;
  });
  window->ShowModal();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(A("Der Pfad D:\\gibtsnicht\\ existiert nicht."), boxes[0]);
}

// A path copied from a file manager, with a name outside 1252, pasted into "Lokaler Pfad" is
// scanned and kept as pasted.
TEST_F(FindNewWindow, APastedWidePathIsScanned) {
  testsupport::WriteBytes(src + "/\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82/a.txt", "aaa");  // Привет
  const WideString path = W("D:\\Привет\\");
  std::vector<AnsiString> boxes;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (r.Form)
      if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) boxes.push_back(l->Caption());
    return mrOk;
  });
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->SetActiveControl(window->starttxt);
    window->starttxt->SetText(AnsiString());
    Clipboard()->SetAsWideText(path);
    testhooks::HostKey(window, 'V', ssCtrl);
    EXPECT_EQ(path, window->starttxt->Text());
    testhooks::HostKey(window, VK_RETURN);
    EXPECT_TRUE(window->Panel2->Visible());
    EXPECT_EQ(path, window->starttxt->Text());
    EXPECT_EQ(1, window->Logic().SourceCount());
    return mrCancel;
  });
  window->ShowModal();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
}

// Wide paths pasted into "Lokaler Pfad" and the target field are the window's fields again when
// it opens next (its ini file read anew), and a scan and a copy from there reach the folders.
TEST_F(FindNewWindow, WidePathsComeBackWhenTheWindowOpensAgain) {
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // Привет
  // The copy rebuilds the source folder under the target, upper-cased as the listing has it.
  const std::string copied = src + "/Ziel/" + privet + "/\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2";  // ПРИВЕТ
  testsupport::WriteBytes(src + "/" + privet + "/neu.txt", "neu");
  std::filesystem::create_directories(src + "/Ziel/" + privet);
  const WideString path = W("D:\\Привет\\"), target = W("D:\\Ziel\\Привет\\");
  std::vector<AnsiString> boxes;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (r.Form)
      if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) boxes.push_back(l->Caption());
    return mrOk;
  });
  auto paste = [&](TEdit2* field, const WideString& text) {
    window->SetActiveControl(field);
    field->SetText(AnsiString());
    Clipboard()->SetAsWideText(text);
    testhooks::HostKey(window, 'V', ssCtrl);
  };
  // Scan, compare by names and copy what is left.
  auto copy = [&] {
    window->SetActiveControl(window->starttxt);
    testhooks::HostKey(window, VK_RETURN);
    EXPECT_EQ(1, window->Logic().SourceCount());
    for (TMyCheckbox* c : {window->sizechk, window->datumchk, window->dirchk, window->bigchk}) c->SetChecked(false);
    window->allebtn->Click();
    window->PLRbtn->Click();
    window->RadioButton1->SetChecked(true);
    window->startbtn->Click();
  };
  testhooks::PushModalAnswer([&](TModalRequest&) {
    paste(window->starttxt, path);
    copy();
    paste(window->zieltxt, target);
    window->startbtn->Click();
    return mrCancel;
  });
  window->ShowModal();
  EXPECT_EQ("neu", testsupport::ReadBytes(copied + "/neu.txt"));
  delete window;
  std::filesystem::remove_all(copied);

  window = new TAbziehForm(Application());
  window->AfterConstruction();
  window->Logic().ArchiveDir = "S:\\";
  testhooks::PushModalAnswer([&](TModalRequest&) {
    EXPECT_EQ(path, window->starttxt->Text());
    EXPECT_EQ(target, window->zieltxt->Text());
    copy();
    return mrCancel;
  });
  window->ShowModal();
  EXPECT_EQ("neu", testsupport::ReadBytes(copied + "/neu.txt"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
}

TEST_F(FindNewWindow, RemainingFilesWindowListsEveryFile) {
  std::vector<std::string> lines;
  std::string caption;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->view->GetFirst()->SetChecked(true);
    window->PLRbtn->Click();
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      caption = r.Form->Caption();
      if (auto* m = As<TMemo>(r.Form->FindComponent("Memo1")))
        for (int i = 0; i < m->Lines()->Count(); ++i) lines.push_back(m->Lines()->Strings(i));
      return mrOk;
    });
    window->viewbtn->Click();
    return mrCancel;
  });
  window->ShowModal();
  EXPECT_EQ("Neue Dateien... 2", caption);
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("brief.doc"));
}

// A double click of the host's mouse on an archive's check box flips it twice: a ticked
// archive stays ticked.
TEST_F(FindNewWindow, DoubleClickOnATickedArchiveKeepsItTicked) {
  bool checked = false, seen = false;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    (void)testhooks::RenderToBitmap(window);
    Tmylistview* v = window->view;
    tmylistitem* first = v->GetFirst();
    first->SetChecked(true);
    int clicks = 0;
    v->OnDblClick = [&](TObject*) { ++clicks; };
    int y = 0;
    while (y < v->Height() && v->GetItemAt(10, y) != first) ++y;
    if (y >= v->Height()) return mrCancel;  // the row is not on screen
    testhooks::HostQueueDblClick(v, 10, y + 3);
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
    checked = first->Checked();
    seen = clicks == 1;
    return mrCancel;
  });
  window->ShowModal();
  ASSERT_TRUE(seen) << "no double click on the row";
  EXPECT_TRUE(checked);
}

// The saved-files label of an archive set of several gigabytes shows its whole text: the
// "5,4 GByte" at its end is inside the label and the label inside its panel.
TEST_F(FindNewWindow, SizeLabelOfGigabytesShowsItsWholeText) {
  testsupport::WriteBytes(arc + "/CD1.plr",
                          JoinArchiveLines(Archive({"\\DATEN\\X\\", "",
                                                    plr::FileEntryLine(5'400'000'000LL, "24.03.03 09:05", "a.txt"),
                                                    plr::FileEntryLine(1'234'567, "24.03.03 09:05", "film.avi"), ""})));
  ClearPathCache();
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->allebtn->Click();
    window->PLRbtn->Click();
    TLabel* l = window->Label10;
    const AnsiString text = l->Caption();
    EXPECT_NE(AnsiString::npos, text.find("5,4 GByte")) << text;
    TCanvas* c = window->Canvas();
    c->SetFont(*l->Font());
    EXPECT_GE(l->Width(), c->TextWidth(text)) << text;
    EXPECT_LE(l->Left() + l->Width(), l->Parent()->ClientWidth());
    EXPECT_GE(l->Parent()->Width(), l->Left() + c->TextWidth(text));
    (void)testhooks::RenderToBitmap(window);
    EXPECT_TRUE(testhooks::RenderToPNG(window, testsupport::ScreenshotDir() + "/FindNewWindow_gigabytes.png"));
    return mrCancel;
  });
  window->ShowModal();
}

TEST_F(FindNewWindow, Screenshot) {
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->allebtn->Click();
    window->PLRbtn->Click();
    const std::string dir = testsupport::ScreenshotDir();
    (void)testhooks::RenderToBitmap(window);
    (void)testhooks::RenderToBitmap(window);
    EXPECT_TRUE(testhooks::RenderToPNG(window, dir + "/FindNewWindow.png"));
    return mrCancel;
  });
  window->ShowModal();
}

TEST_F(FindNewWindow, MoveWhoseTargetFolderCannotBeMadeReportsTheFilesAndStaysOpen) {
  // A file named like the target's DATEN folder: no file below it can be moved there.
  const std::string dst = testsupport::ScratchDir("fnwdst");
  testsupport::WriteBytes(dst + "/DATEN", "im Weg");
  testsupport::WriteBytes(drives, testsupport::ReadBytes(drives) + "\n[E]\nPath=" + dst + "\n");
  ReloadDriveTable();
  ClearPathCache();
  std::vector<AnsiString> boxes;
  bool stillShown = false;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->view->GetFirst()->SetChecked(true);
    window->PLRbtn->Click();
    EXPECT_EQ(2u, window->Logic().RemainingCount());
    window->RadioButton2->SetChecked(true);
    window->zieltxt->SetText(AnsiString("E:\\"));
    testhooks::SetModalHandler([&](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) boxes.push_back(l->Caption());
      return int(mrOk);
    });
    window->startbtn->Click();
    stillShown = window->ModalResult() == mrNone && window->Visible();
    // With the way cleared the same files move and the window closes.
    std::filesystem::remove(dst + "/DATEN");
    ClearPathCache();
    window->startbtn->Click();
    testhooks::SetModalHandler(nullptr);
    EXPECT_EQ(mrOk, window->ModalResult());
    return mrNone;
  });
  window->ShowModal();
  EXPECT_TRUE(stillShown);
  EXPECT_EQ("neu!", testsupport::ReadBytes(dst + "/DATEN/neu.txt"));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].rfind(A("2 Dateien konnten nicht verschoben werden:"), 0)) << boxes[0];
  EXPECT_NE(AnsiString::npos, boxes[0].find("D:\\DATEN\\Briefe\\brief.doc")) << boxes[0];
  EXPECT_NE(AnsiString::npos, boxes[0].find("D:\\DATEN\\neu.txt")) << boxes[0];
}

TEST_F(FindNewWindow, FoldersDroppedOnThePathFieldsBecomeTheirPaths) {
  std::filesystem::create_directories(src + "/Ziel ordner");
  testhooks::PushModalAnswer([&](TModalRequest&) -> int {
    // A folder, then a file (its folder is taken), then something that is not there (ignored).
    EXPECT_TRUE(testhooks::DropFiles(window->starttxt, {"D:\\Daten\\X"}, 5, 5));
    EXPECT_EQ(u"D:\\Daten\\X\\", window->starttxt->Text());
    EXPECT_TRUE(testhooks::DropFiles(window->starttxt, {"D:\\Daten\\neu.txt"}, 5, 5));
    EXPECT_EQ(u"D:\\Daten\\", window->starttxt->Text());
    EXPECT_TRUE(testhooks::DropFiles(window->starttxt, {"D:\\Weg\\"}, 5, 5));
    EXPECT_EQ(u"D:\\Daten\\", window->starttxt->Text());
    // The first of several names counts; the dropped source scans at once with Enter.
    testhooks::SendKey(window->starttxt, VK_RETURN);
    EXPECT_TRUE(window->Panel2->Visible());
    window->view->GetFirst()->SetChecked(true);
    window->PLRbtn->Click();
    EXPECT_TRUE(window->zieltxt->Visible());
    EXPECT_TRUE(testhooks::DropFiles(window->zieltxt, {"D:\\Ziel ordner", "D:\\Daten"}, 5, 5));
    EXPECT_EQ(u"D:\\Ziel ordner\\", window->zieltxt->Text());
    return mrCancel;
  });
  window->ShowModal();
}

// At the opening size, with the count column widened by terabyte sizes, every field and
// button of step 4 lies inside its group, the folder button of the target field too.
TEST_F(FindNewWindow, StepFourFitsTheOpeningWidth) {
  testsupport::WriteBytes(arc + "/CD1.plr",
                          JoinArchiveLines(Archive({"\\DATEN\\X\\", "",
                                                    plr::FileEntryLine(5'400'000'000'000LL, "24.03.03 09:05", "a.txt"), ""})));
  ClearPathCache();
  testhooks::PushModalAnswer([&](TModalRequest&) -> int {
    EXPECT_EQ(window->ClientWidth(), 600);
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->allebtn->Click();
    window->PLRbtn->Click();
    TWinControl* group = window->zieltxt->Parent();
    TRect inside = group->ClientRect();
    group->AdjustClientRect(inside);
    auto fits = [&](TControl* c) {
      const TPoint right = group->ScreenToClient(c->ClientToScreen(TPoint{c->Width(), 0}));
      EXPECT_LE(right.X, inside.Right - 2) << c->Name();
    };
    for (int move = 0; move < 2; ++move) {
      (move ? window->RadioButton2 : window->RadioButton1)->Click();
      fits(window->zieltxt);
      if (window->zieltxt->ImageButton()) fits(window->zieltxt->ImageButton());
      else ADD_FAILURE() << "no folder button";
    }
    for (TControl* c : std::initializer_list<TControl*>{window->dateitxt, window->startbtn, window->RadioButton1,
                                                        window->RadioButton2, window->RadioButton3})
      fits(c);
    EXPECT_GE(window->zieltxt->Width(), 120);
    (void)testhooks::RenderToBitmap(window);
    EXPECT_TRUE(testhooks::RenderToPNG(window, testsupport::ScreenshotDir() + "/FindNewWindow_step4.png"));
    return mrCancel;
  });
  window->ShowModal();
}

// On the smallest screen the main window fits (1024 x 768 at scale 2: 512 x 384 to the
// program), each step lies inside the window, none covers another, and the window scrolls to
// what does not fit its height.
TEST_F(FindNewWindow, EveryStepStaysUsableOnTheSmallestScreen) {
  Screen()->SetTestScreenSize(512, 384);
  testhooks::PushModalAnswer([&](TModalRequest&) -> int {
    window->starttxt->SetText(A("d:\\daten"));
    window->scan1btn->Click();
    window->allebtn->Click();
    window->PLRbtn->Click();
    EXPECT_TRUE(window->startbtn->Enabled());
    EXPECT_LE(window->Width(), 512);
    EXPECT_LE(window->Height(), 384);
    const TRect inside = window->ClientRect();
    auto box = [&](TControl* c) {
      const TPoint a = window->ScreenToClient(c->ClientToScreen(TPoint{0, 0}));
      return Rect(a.X, a.Y, a.X + c->Width(), a.Y + c->Height());
    };
    // Within the window's width; the steps one below the other; the archive list with room
    // for rows.
    for (TControl* c : std::initializer_list<TControl*>{window->starttxt, window->scan1btn, window->view, window->PLRbtn,
                                                        window->vergleichbtn, window->zieltxt, window->startbtn})
      EXPECT_LE(box(c).Right, inside.Right) << c->Name();
    EXPECT_GE(window->view->Height(), 80);
    EXPECT_LE(box(window->GroupBox1).Bottom, box(window->GroupBox2).Top);
    EXPECT_LE(box(window->GroupBox2).Bottom, box(window->GroupBox3).Top);
    EXPECT_LE(box(window->GroupBox3).Bottom, box(window->GroupBox4).Top);
    // The wheel brings step 4's button into the window, above the status bar.
    EXPECT_GT(box(window->startbtn).Bottom, box(window->StatusBar).Top);
    for (int i = 0; i < 10 && box(window->startbtn).Bottom > box(window->StatusBar).Top; ++i)
      testhooks::Wheel(window->Scroller, -120);
    EXPECT_LE(box(window->startbtn).Bottom, box(window->StatusBar).Top);
    EXPECT_GE(box(window->startbtn).Top, 0);
    EXPECT_TRUE(testhooks::RenderToPNG(window, testsupport::ScreenshotDir() + "/FindNewWindow_small_screen.png"));
    return mrCancel;
  });
  window->ShowModal();
}
