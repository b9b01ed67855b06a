// The main window on a scratch collection: start with an empty and a filled archive folder,
// the overview with and without categories, opening an archive, moving into folders and zips
// and back, the sort rule, the status texts, the memo and the save question at the close, the
// command line, the menu state, deleting entries and the new-archive command end to end.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "catalogue/Archivinfo_.h"
#include "catalogue/Info_.h"
#include "catalogue/NeueDatei_window.h"
#include "catalogue/Pelor_.h"
#include "catalogue/SuchText_.h"
#include "catalogue/abziehen_.h"
#include "catalogue/einstell_window.h"
#include "controls/tool_edit_.h"
#include "controls/tools_radiobutton.h"
#include "catalogue/Pelorunit_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_laufbalken_.h"
#include "controls/tool_bar_.h"
#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "listview/tool_view_combo.h"
#include "controls/DirDialog_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tool_pack_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/catalogue/TreeMouse.h"
#include "tests/catalogue/fixtures/scan/ScanFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/CpuClock.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/TestSupport.h"

namespace {

const char* const kHome = "http://h";

std::string ShotDir() {
  const std::string dir = testsupport::ScreenshotDir();
  return dir;
}

plr::ArchiveLines CdLines() {
  plr::Tarchivinfo info;
  info.Source = "D:\\";
  info.Kat = "Fotos";
  info.FilIn = "*.*";
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  return {
      plr::HeaderLine("Pelorin", kHome),
      plr::ArchivInfoText(info),
      "\\", "",
      plr::FolderEntryLine(d, "FOTOS"),
      plr::FileEntryLine(1234, d, "README.TXT"),
      plr::FileEntryLine(500, d, "A.zip"),
      plr::FileEntryLine(77, d, "B.ZIP"),
      "",
      "\\A.zip\\", "",
      plr::FileEntryLine(10, plr::kDateNone, "IN.TXT"),
      "",
      "\\FOTOS\\", "",
      plr::FolderEntryLine(d, ".."),
      plr::FolderEntryLine(d, "2003"),
      plr::FileEntryLine(2000, d, "BILD.JPG"),
      plr::FileEntryLine(3000, plr::EntryDateText(1989, 3, 15, 12, 0), "ALT.JPG"),
      "",
      "\\FOTOS\\2003\\", "",
      plr::FolderEntryLine(d, ".."),
      "",
      plr::EndMarkerLine(kHome),
      "\\README.TXT", " Hallo", " Welt",
      "\\FOTOS\\BILD.JPG", " Ein Bild",
  };
}

// Scratch drive R: with the data folder R:\DATA\ and the archive folder R:\ARCHIV\, beside
// the carrier Q: of the scan fixture.
class MainWindow : public scantest::Carrier {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    Carrier::SetUp();
    rroot = testsupport::ScratchDir("rdrive");
    std::filesystem::create_directories(rroot + "/DATA");
    std::filesystem::create_directories(rroot + "/ARCHIV");
    testsupport::WriteBytes(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root +
                                        "\nLabel=Urlaub 2003\nType=5\nSerial=0x1A2B3C4D\n"
                                        "Free=1000\nSize=5000\nReady=1\n\n[R]\nPath=" + rroot +
                                        "\nLabel=DATEN\nType=3\nReady=1\n");
    ReloadDriveTable();
    ClearPathCache();
    ProgrammInfo.Name = "Pelorin";
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.TitleVersion = "Pelorin 4.8";
    ProgrammInfo.Homepage = kHome;
    ProgrammInfo.DataDir = "R:\\DATA\\";
    Starting = false;
    Terminating = false;
    CommandTail.clear();
    kategorie = true;
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    Drop();
    Terminating = false;
    CommandTail.clear();
    Carrier::TearDown();
  }
  std::string Host(const std::string& rel) const { return rroot + "/" + rel; }
  void WriteArchive(const char* title, const plr::ArchiveLines& lines) {
    ASSERT_TRUE(SaveArchiveLines(AnsiString("R:\\ARCHIV\\") + title + ".plr", lines));
  }
  void Start() {
    testsupport::WriteBytes(Host("DATA/Pelorin.ini"),
                            "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nKategorie=" +
                                std::string(kategorie ? "1" : "0") + "\r\n\r\n" + extraIni);
    Launch();
  }
  // The window started with the archive CD1 open.
  void StartWithCd1Open() {
    WriteArchive("CD1", CdLines());
    Start();
    ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
    w->RefreshView();
  }
  // CD1 open and three lines typed into the description memo of B.ZIP, after a click into it.
  void TypeThreeDescriptionLines() {
    ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
    w->list->SetSelected(Row(w->list, "B.ZIP"));
    w->ListClick();
    TMemo* m = w->Memo1;
    ASSERT_TRUE(m->Visible());
    testhooks::Click(m, 30, 10);
    ASSERT_TRUE(m->Focused());
    testhooks::HostType(w, u"Zeile eins");
    testhooks::HostKey(w, VK_RETURN);
    testhooks::HostType(w, u"Zeile zwei");
    testhooks::HostKey(w, VK_RETURN);
    testhooks::HostType(w, u"Zeile drei");
    ASSERT_EQ(m->Text(), "Zeile eins\r\nZeile zwei\r\nZeile drei");
  }
  // Deletes the window and the windows it made (the application owns them, as in the program).
  void Drop() {
    if (w) {
      delete w->ArchivInfoWindow;
      delete w->NeueDateiWindow;
    }
    delete w;
    w = nullptr;
  }
  // Starts the window on the ini file as it stands.
  void Launch() {
    w = new TMainform(Application());
    w->AfterConstruction();
    w->Show();
    ASSERT_TRUE(w->Started());
  }
  std::vector<std::string> Captions(Tmylistview* v) const {
    std::vector<std::string> out;
    for (tmylistitem* r : v->RowList()) out.push_back(WideToAnsi(r->GetCaption()));
    return out;
  }
  tmylistitem* RowW(Tmylistview* v, const WideString& caption) const {
    for (tmylistitem* r : v->RowList())
      if (r->GetCaption() == caption) return r;
    return nullptr;
  }
  // The point of a visible tree row, found as the mouse would.
  TPoint TreePoint(tmylistitem* r) const { return treemouse::RowPoint(w->tree, r); }
  // Drags with the left button from a to b.
  void TreeDrag(TPoint a, TPoint b) { treemouse::Drag(w->tree, a, b); }
  std::vector<WideString> ChildCaptions(const char* category) const {
    std::vector<WideString> out;
    tmylistitem* c = Row(w->tree, category);
    for (tmylistitem* r = c ? c->GetFirstChild() : nullptr; r; r = r->GetNextSibling()) out.push_back(r->GetCaption());
    return out;
  }
  // Closes the window as the user does (the index reaches the ini file) and starts it again.
  void Restart() {
    w->Close();
    ASSERT_TRUE(Terminating);
    delete w;
    w = nullptr;
    Terminating = false;
    Launch();
  }
  tmylistitem* Row(Tmylistview* v, const char* caption) const {
    for (tmylistitem* r : v->RowList())
      if (WideToAnsi(r->GetCaption()) == caption) return r;
    return nullptr;
  }
  void Open(const char* caption) {
    tmylistitem* r = Row(w->list, caption);
    ASSERT_NE(nullptr, r) << caption;
    w->list->SetSelected(r);
    w->ListDblClick();
  }
  std::string Cell(const char* caption, int column) const {
    tmylistitem* r = Row(w->list, caption);
    if (!r) return "?";
    tmyListZelle* c = r->Cells()->Items(column);
    return c ? WideToAnsi(c->Text()) : "";
  }

  // Clicks a button of the message box and keeps its text.
  TModalHandler Press(const char* button) {
    return [this, button](TModalRequest& r) {
      if (r.Form)
        if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) {
          messages.push_back(l->Caption());
          wideMessages.push_back(l->CaptionW());
        }
      return testhooks::ClickButton(button)(r);
    };
  }

  std::string rroot;
  std::vector<AnsiString> messages;
  std::vector<WideString> wideMessages;  // the same, whole
  bool kategorie = true;
  std::string extraIni;  // further ini sections of the start
  TMainform* w = nullptr;
};

}  // namespace

TEST_F(MainWindow, StartsWithAnEmptyCollectionInTheOverview) {
  Start();
  EXPECT_EQ(kViewOverview, w->ViewMode());
  EXPECT_EQ("R:\\ARCHIV\\", w->ArchiveDir());
  EXPECT_EQ("Pelorin 4.8", w->Caption());
  EXPECT_TRUE(w->tree->Visible());
  EXPECT_FALSE(w->Panel3->Visible());
  EXPECT_FALSE(w->Memo1->Visible());
  EXPECT_FALSE(w->MaindirBtn->Enabled());
  EXPECT_FALSE(w->savebtn->Enabled());
  EXPECT_EQ(A("es stehen keine Dateien zur Auswahl"), w->statuscpt->Caption());
  // The default categories as top-level items, sorted, none with archives.
  const auto cats = Captions(w->tree);
  ASSERT_FALSE(cats.empty());
  EXPECT_TRUE(std::is_sorted(cats.begin(), cats.end()));
  EXPECT_NE(nullptr, Row(w->tree, "Neu"));
  for (tmylistitem* r : w->tree->RowList()) EXPECT_EQ(0, r->GetLevel());
  // The tool buttons keep their full size in one row, left to right, inside the bar and its panel.
  int x = 0;
  for (TmyToolButton* b : {w->NeueDateierstellen, w->savebtn, w->Druckbtn, w->Suchenbtn, w->ToolSep1,
                           w->MaindirBtn, w->updirbtn}) {
    SCOPED_TRACE(b->Name());
    EXPECT_EQ(x, b->Left());
    EXPECT_EQ(1, b->Top());
    EXPECT_EQ(30, b->Height());
    EXPECT_EQ(b == w->ToolSep1 ? 10 : 32, b->Width());
    x += b->Width();
  }
  EXPECT_EQ(x, w->aktpfadcpt->Left());
  EXPECT_EQ(1, w->myToolBar1->RowCount());
  EXPECT_LE(w->myToolBar1->Height(), w->ToolPanel->Height());
  // The form's menu bar is part of the rendered picture.
  EXPECT_GT(testhooks::RenderToBitmap(w)->Height(), w->ClientHeight());
}

// The status bar shows an archive's size whole, also from millions of bytes up.
TEST_F(MainWindow, StatusBarShowsLargeArchiveSizesWhole) {
  plr::ArchiveLines lines = CdLines();
  lines.push_back("\\FOTOS\\ALT.JPG");
  const std::string pad(100, 'x');
  for (int i = 0; i < 72000; ++i) lines.push_back(" " + pad);
  WriteArchive("CD1", lines);
  WriteArchive("Klein", CdLines());
  Start();
  for (const char* title : {"CD1", "Klein"}) {
    SCOPED_TRACE(title);
    const int64_t size = int64_t(std::filesystem::file_size(Host(std::string("ARCHIV/") + title + ".plr")));
    tmylistitem* r = Row(w->tree, title);
    ASSERT_NE(nullptr, r);
    w->tree->SetSelected(r);
    w->TreeClick();
    TStatusPanel* panel = w->Statusbar->Panels()->Items(1);
    const AnsiString text = "Gr\xF6sse: " + FormatInt(false, size) + " Byte";
    EXPECT_EQ(text, panel->Text());
    // The panel's text area (its frame and the text's margin off) holds the whole text.
    w->Statusbar->Canvas()->SetFont(*w->Statusbar->Font());
    EXPECT_GE(panel->Width() - 6, w->Statusbar->Canvas()->TextWidth(text)) << panel->Width();
    EXPECT_GE(panel->Width(), 130);
  }
  EXPECT_GT(std::filesystem::file_size(Host("ARCHIV/CD1.plr")), 7000000u);
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_status_large_size.png"));
}

TEST_F(MainWindow, FilledCollectionShowsArchivesUnderCategoriesOrAsList) {
  WriteArchive("CD1", CdLines());
  WriteArchive("Urlaub", CdLines());
  for (bool cats : {true, false}) {
    SCOPED_TRACE(cats);
    kategorie = cats;
    Start();
    EXPECT_EQ(A("Archive zur Auswahl: 2"), w->statuscpt->Caption());
    if (cats) {
      tmylistitem* neu = Row(w->tree, "Neu");
      ASSERT_NE(nullptr, neu);
      ASSERT_NE(nullptr, neu->GetFirstChild());
      EXPECT_EQ(u"CD1", neu->GetFirstChild()->GetCaption());
      EXPECT_EQ(u"Urlaub", neu->GetFirstChild()->GetNextSibling()->GetCaption());
      // The status bar follows the selected archive.
      w->tree->SetSelected(neu->GetFirstChild());
      w->TreeClick();
      EXPECT_EQ("Archivname: CD1", w->Statusbar->Panels()->Items(0)->Text());
      EXPECT_EQ("CD1", w->SelectedArchive());
      EXPECT_TRUE(w->Archivaktualisieren1->Enabled);
      EXPECT_TRUE(w->Archivloeschen1->Enabled);
      EXPECT_EQ(ShortCut(VK_F8, 0), w->Archivloeschen1->ShortCut);
      w->tree->SetSelected(neu);
      w->TreeClick();
      EXPECT_EQ("Archive: 2", w->Statusbar->Panels()->Items(1)->Text());
      EXPECT_EQ(ShortCut(VK_F8, 0), w->Kategorieloeschen1->ShortCut);
      EXPECT_EQ(scNone, w->Archivloeschen1->ShortCut);
      EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_overview.png"));
    } else {
      EXPECT_FALSE(w->tree->Visible());
      EXPECT_TRUE(w->Panel3->Visible());
      EXPECT_EQ((std::vector<std::string>{"CD1", "Urlaub"}), Captions(w->list));
      EXPECT_FALSE(w->list->Columns()->GetColumn(kColText)->Visible());
      EXPECT_NE("<Verz>", Cell("CD1", kColSize));
      EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_overview_list.png"));
      // Enter on a row opens its archive.
      Open("Urlaub");
      EXPECT_EQ(kViewArchive, w->ViewMode());
      EXPECT_EQ("R:\\ARCHIV\\Urlaub.plr", w->Model().Path());
    }
    delete w;
    w = nullptr;
  }
}

// A folder known only from the blocks below it shows as a folder; a container shows as one
// whether its block comes before or after those of its inner folders.
TEST_F(MainWindow, TreeImagesOfFoldersWithoutABlockOrWithItLater) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  WriteArchive("CD2", {plr::HeaderLine("Pelorin", kHome), "", "\\", "", plr::FileEntryLine(5, d, "B.zip"),
                       plr::FileEntryLine(6, d, "C.zip"), "",
                       "\\X\\Y\\", "", plr::FolderEntryLine(d, ".."), "",
                       "\\B.zip\\IN\\", "", plr::FileEntryLine(1, plr::kDateNone, "I.TXT"), "",
                       "\\B.zip\\", "", plr::FolderEntryLine(plr::kDateInnerFolder, "IN"), "",
                       "\\C.zip\\", "", plr::FolderEntryLine(plr::kDateInnerFolder, "SUB"), "",
                       "\\C.zip\\SUB\\", "", plr::FileEntryLine(1, plr::kDateNone, "S.TXT"), "",
                       plr::EndMarkerLine(kHome)});
  Start();
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD2.plr"));
  const std::pair<const char*, int> images[] = {{"CD2.plr", kTreeImageFolder}, {"X", kTreeImageFolder},
                                                {"Y", kTreeImageFolder},       {"B.zip", kTreeImageContainer},
                                                {"IN", kTreeImageFolder},      {"C.zip", kTreeImageContainer},
                                                {"SUB", kTreeImageFolder}};
  for (const auto& [caption, image] : images) {
    tmylistitem* r = Row(w->tree, caption);
    ASSERT_NE(nullptr, r) << caption;
    EXPECT_EQ(image, r->ImageIndex()) << caption;
  }
}

TEST_F(MainWindow, OpensAnArchiveAndNavigatesFoldersAndZips) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  EXPECT_EQ(kViewArchive, w->ViewMode());
  EXPECT_TRUE(w->Memo1->Visible());
  EXPECT_TRUE(w->MaindirBtn->Enabled());
  // Tree: the archive's name with its folders; the zip block as a container.
  EXPECT_EQ((std::vector<std::string>{"CD1.plr", "A.zip", "FOTOS", "2003"}), Captions(w->tree));
  EXPECT_EQ(kTreeImageContainer, Row(w->tree, "A.zip")->ImageIndex());
  // Top folder: ".." first, folders before files; the zip with a block is enterable.
  EXPECT_EQ((std::vector<std::string>{"..", "FOTOS", "A.zip", "B.ZIP", "README.TXT"}), Captions(w->list));
  EXPECT_EQ("Hallo  Welt  ", Cell("README.TXT", kColText));
  EXPECT_EQ("1.234", Cell("README.TXT", kColSize));
  EXPECT_EQ("<Verz>", Cell("FOTOS", kColSize));
  EXPECT_EQ(A("1 Verzeichnis und 3 Dateien    1.811 Byte"), w->statuscpt->Caption());
  EXPECT_EQ("CD1.plr:\\", w->aktpfadcpt->Caption());
  // The time column holds a date with its time.
  {
    TCanvas* c = w->Canvas();
    c->SetFont(*w->list->Font());
    EXPECT_GT(w->list->Columns()->GetColumn(kColDate)->Width,
              c->TextWidth(AnsiString(Cell("README.TXT", kColDate))) + w->list->MenuButtonRoom());
  }
  // The shot shows a description in the memo.
  w->list->SetSelected(Row(w->list, "README.TXT"));
  w->ListClick();
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_archive.png"));
  w->list->SetSelected(w->list->GetFirst());
  w->ListClick();

  // Into the zip and back up with Backspace.
  Open("A.zip");
  EXPECT_EQ("?:\\A.zip\\", w->Model().CurrentFolder());
  EXPECT_EQ((std::vector<std::string>{"..", "IN.TXT"}), Captions(w->list));
  char back = '\b';
  w->LisKeyPress(back);
  EXPECT_EQ("?:\\", w->Model().CurrentFolder());
  EXPECT_EQ(u"A.zip", w->list->GetSelected()->GetCaption());

  // Into FOTOS: an old date is shown as 01.01.2000; sizes descending keep ".." and folders.
  Open("FOTOS");
  EXPECT_EQ("CD1.plr:\\FOTOS\\", w->aktpfadcpt->Caption());
  EXPECT_EQ(u"FOTOS", w->tree->GetSelected()->GetCaption());
  EXPECT_EQ("01.01.2000", Cell("ALT.JPG", kColDate));
  EXPECT_EQ(A("1 Verzeichnis und 2 Dateien    5.000 Byte"), w->statuscpt->Caption());
  w->list->SetSortSpalte(kColSize);
  w->list->SetSortUp(false);
  w->list->Sort(false);
  EXPECT_EQ((std::vector<std::string>{"..", "2003", "ALT.JPG", "BILD.JPG"}), Captions(w->list));
  w->list->SetSortUp(true);
  w->list->Sort(false);
  EXPECT_EQ((std::vector<std::string>{"..", "2003", "BILD.JPG", "ALT.JPG"}), Captions(w->list));

  // An empty folder: only "..", no byte part.
  Open("2003");
  EXPECT_EQ((std::vector<std::string>{".."}), Captions(w->list));
  EXPECT_EQ(A("0 Verzeichnisse und 0 Dateien"), w->statuscpt->Caption());

  // A tree click moves there; the root item changes nothing.
  w->tree->SetSelected(Row(w->tree, "A.zip"));
  w->TreeClick();
  EXPECT_EQ("?:\\A.zip\\", w->Model().CurrentFolder());
  w->tree->SetSelected(w->tree->GetFirst());
  w->TreeClick();
  EXPECT_EQ("?:\\A.zip\\", w->Model().CurrentFolder());

  // Up to the top and once more: the overview with the archive selected.
  w->UpDirBtnClick();
  w->UpDirBtnClick();
  EXPECT_EQ(kViewOverview, w->ViewMode());
  EXPECT_EQ("CD1", w->SelectedArchive());
  EXPECT_FALSE(w->Memo1->Visible());
}

// The size column holds its sizes whole: the widest size, measured as the header menu's
// optimal width does, fits; a width the user dragged the column's edge to stays in the next
// folder.
// Every column in both directions gives the order of the sort rule itself, run as a stable sort
// over the order the list had: ties on size, date and upper-cased name or description, a zip
// that can be entered, an old date, 1252 letters, folders of mixed case.
TEST_F(MainWindow, EachColumnSortsAsTheSortRuleInBothDirections) {
  const AnsiString d1 = plr::EntryDateText(2003, 3, 24, 9, 5), d2 = plr::EntryDateText(2010, 1, 2, 0, 0);
  const AnsiString old = plr::EntryDateText(1989, 3, 15, 12, 0);
  WriteArchive("MIX", {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1", "\\", "",
                       plr::FolderEntryLine(d1, "MIX"), "",
                       "\\MIX\\", "",
                       plr::FolderEntryLine(d1, ".."),
                       plr::FolderEntryLine(d2, "beta"),
                       plr::FolderEntryLine(d1, "Alpha"),
                       plr::FolderEntryLine(d1, "ALPHA2"),
                       plr::FileEntryLine(100, d1, "b.txt"),
                       plr::FileEntryLine(100, d2, "A.TXT"),
                       plr::FileEntryLine(500, d1, "c.zip"),
                       plr::FileEntryLine(50, old, "D.jpg"),
                       plr::FileEntryLine(7, d2, A("Ärger.txt")),
                       plr::FileEntryLine(100, d1, "e.TXT"),
                       plr::FileEntryLine(5000000000LL, d1, "Z.doc"),
                       plr::FileEntryLine(100, d1, "a.txt"),
                       plr::FolderEntryLine(d2, "gamma"),
                       "",
                       "\\MIX\\c.zip\\", "",
                       plr::FileEntryLine(1, plr::kDateNone, "IN.TXT"),
                       "",
                       plr::EndMarkerLine(kHome),
                       "\\MIX\\B.TXT", " Zebra",
                       "\\MIX\\A.TXT", " apfel",
                       "\\MIX\\D.JPG", " Apfel",
                       "\\MIX\\Z.DOC", " zebra"});
  Start();
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\MIX.plr"));
  w->RefreshView();
  Open("MIX");
  ASSERT_EQ(13, w->list->GetCount());
  std::vector<std::string> seen;
  for (int column : {kColSize, kColName, kColDate, kColText, kColSize, kColDate, kColName})
    for (bool up : {false, true}) {
      std::vector<tmylistitem*> rule(w->list->RowList());
      std::stable_sort(rule.begin(), rule.end(), [&](tmylistitem* a, tmylistitem* b) {
        w->list->SetSortUp(up);
        return up ? w->listSort(a, b, column) : w->listSort(b, a, column);
      });
      std::vector<std::string> want;
      for (tmylistitem* r : rule) want.push_back(WideToAnsi(r->GetCaption()));
      w->list->SetSortSpalte(column);
      w->list->SetSortUp(up);
      w->list->Sort(false);
      EXPECT_EQ(want, Captions(w->list)) << "column " << column << (up ? " up" : " down");
      if (seen.empty()) seen = Captions(w->list);
    }
  // The first sort, from the name order of the fill: ties keep that order.
  EXPECT_EQ((std::vector<std::string>{"..", "Alpha", "ALPHA2", "beta", "gamma", "Z.doc", "A.TXT", "a.txt",
                                      "b.txt", "e.TXT", "D.jpg", A("Ärger.txt"), "c.zip"}),
            seen)
      << "sizes downwards: folders by name first, the enterable zip last";
}

TEST_F(MainWindow, SizeColumnFitsItsSizesAndKeepsTheWidthTheUserSet) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  WriteArchive("FOTOS", {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", "",
                         plr::FolderEntryLine(d, "MUSIK"), plr::FileEntryLine(12, d, "KLEIN.TXT"),
                         plr::FileEntryLine(5344123456LL, d, "FILM.MKV"), plr::FileEntryLine(1234567, d, "BILD.JPG"), "",
                         "\\MUSIK\\", "", plr::FolderEntryLine(d, ".."), plr::FileEntryLine(98765432, d, "LIED.MP3"), "",
                         plr::EndMarkerLine(kHome)});
  Start();
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\FOTOS.plr"));
  w->RefreshView();
  ASSERT_EQ("5.344.123.456", Cell("FILM.MKV", kColSize));
  Tmylistview* v = w->list;
  tMyColumn* size = v->Columns()->GetColumn(kColSize);
  EXPECT_GE(size->Width, v->GetCellTextWidth(Row(v, "FILM.MKV"), kColSize) + 4) << "the widest size is cut";
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_sizes.png"));
  Open("MUSIK");
  EXPECT_GE(size->Width, v->GetCellTextWidth(Row(v, "LIED.MP3"), kColSize) + 4);
  EXPECT_GE(size->Width, 60);
  // The user drags the column's right edge 50 pixels to the right.
  TRect c;
  v->GetContentRect(c);
  const int edge = c.Left + size->GetLeft() + size->Width, y = c.Top + 5;
  testhooks::MouseMove(v, edge, y);
  testhooks::MouseDown(v, edge, y);
  testhooks::MouseMove(v, edge + 50, y, ssLeft);
  testhooks::MouseUp(v, edge + 50, y);
  const int chosen = size->Width;
  ASSERT_GT(chosen, 100);
  Open("..");
  EXPECT_EQ(chosen, size->Width);
  Open("MUSIK");
  EXPECT_EQ(chosen, size->Width);
}

TEST_F(MainWindow, MenuStateGivesF8ToTheDeleteItemOfTheView) {
  WriteArchive("CD1", CdLines());
  Start();
  EXPECT_FALSE(w->Uebersicht1->Enabled);
  EXPECT_TRUE(w->Verzeichnisneueinlesen1->Enabled);
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  w->Datei1Click();
  EXPECT_TRUE(w->Lschen1->Enabled);
  EXPECT_EQ(ShortCut(VK_F8, 0), w->Lschen1->ShortCut);
  for (TmyMenuItem* m : {w->Kategorieloeschen1, w->Archivloeschen1}) {
    EXPECT_FALSE(m->Enabled);
    EXPECT_EQ(scNone, m->ShortCut);
  }
  EXPECT_TRUE(w->Uebersicht1->Enabled);
  EXPECT_FALSE(w->Verzeichnisneueinlesen1->Enabled);
  EXPECT_TRUE(w->list->Columns()->GetColumn(kColText)->Visible());
}

TEST_F(MainWindow, EditedDescriptionMarksTheArchiveAndTheCloseOffersToSave) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  w->list->SetSelected(Row(w->list, "README.TXT"));
  w->ListClick();
  ASSERT_EQ(2, w->Memo1->Lines()->Count());
  EXPECT_EQ("Hallo", w->Memo1->Lines()->Strings(0));
  EXPECT_FALSE(w->Modified());
  w->Memo1->SetText("Neuer Text");
  EXPECT_TRUE(w->Modified());
  EXPECT_TRUE(w->savebtn->Enabled());

  // Abort keeps the window open and the change.
  testhooks::PushModalAnswer(Press("btn2"));
  w->Close();
  EXPECT_EQ((std::vector<AnsiString>{A("Archiv wurde verändert. Sichern?")}), messages);
  EXPECT_FALSE(Terminating);
  EXPECT_TRUE(w->Modified());

  // Yes saves, then the close writes the ini file.
  testhooks::PushModalAnswer(testhooks::ClickButton("btn0"));
  w->Close();
  EXPECT_TRUE(Terminating);
  plr::ArchiveLines saved;
  ASSERT_TRUE(LoadArchiveLines("R:\\ARCHIV\\CD1.plr", saved));
  EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), " Neuer Text"));
  EXPECT_EQ(saved.end(), std::find(saved.begin(), saved.end(), " Hallo"));
  const std::string ini = testsupport::ReadBytes(Host("DATA/Pelorin.ini"));
  EXPECT_NE(std::string::npos, ini.find("[FensterMainform]")) << ini;
  EXPECT_NE(std::string::npos, ini.find("Baumbreite=")) << ini;
  EXPECT_NE(std::string::npos, ini.find("CD1")) << ini;  // the collection index
}

// One Return typed into an empty description is one empty line, which is no description. Ctrl+V
// in the memo pastes there instead of going to the overview.
TEST_F(MainWindow, ReturnInAnEmptyDescriptionIsOneLineAndCtrlVPastesInTheMemo) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  w->list->SetSelected(Row(w->list, "B.ZIP"));
  w->ListClick();
  TMemo* m = w->Memo1;
  ASSERT_EQ(0, m->Lines()->Count());
  testhooks::Click(m, 30, 10);
  ASSERT_TRUE(m->Focused());
  testhooks::HostKey(w, VK_RETURN);
  EXPECT_EQ(1, m->Lines()->Count());
  testhooks::Click(w->savebtn, 5, 5);
  // One empty line is no description: no key of B.ZIP with blank lines reaches the file.
  const std::string bytes = testsupport::ReadBytes(Host("ARCHIV/CD1.plr"));
  EXPECT_EQ(std::string::npos, bytes.find("\\B.ZIP\r\n")) << bytes.substr(bytes.find("\\B.ZIP\r\n"));
  EXPECT_NE(std::string::npos, bytes.find("\\README.TXT\r\n")) << "the other descriptions stay";

  Clipboard()->SetAsText(A("eingefügt"));
  testhooks::Click(m, 30, 10);
  testhooks::HostKey(w, 'V', ssCtrl);
  EXPECT_EQ(kViewArchive, w->ViewMode());
  EXPECT_NE(AnsiString::npos, m->Text().find(A("eingefügt")));
}

TEST_F(MainWindow, SaveButtonWritesAndNoLeavesTheFileAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  w->list->SetSelected(Row(w->list, "B.ZIP"));
  w->ListClick();
  w->Memo1->SetText("Packe");
  w->SaveBtnClick();
  EXPECT_FALSE(w->Modified());
  EXPECT_FALSE(w->savebtn->Enabled());
  EXPECT_EQ("Packe  ", Cell("B.ZIP", kColText));
  w->Memo1->SetText("Anders");
  testhooks::PushModalAnswer(testhooks::ClickButton("btn1"));  // No
  w->StammwechselbtnClick();
  EXPECT_EQ(kViewOverview, w->ViewMode());
  EXPECT_EQ("CD1", w->SelectedArchive());
  plr::ArchiveLines saved;
  ASSERT_TRUE(LoadArchiveLines("R:\\ARCHIV\\CD1.plr", saved));
  EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), " Packe"));
  EXPECT_EQ(saved.end(), std::find(saved.begin(), saved.end(), " Anders"));
}

TEST_F(MainWindow, DeletesFileRowsAtOnceAndFoldersAfterTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  w->list->SetSelected(Row(w->list, "README.TXT"));
  uint16_t del = VK_DELETE;
  w->ListKeyDown(del);
  EXPECT_EQ(nullptr, Row(w->list, "README.TXT"));
  EXPECT_TRUE(w->Modified());
  EXPECT_TRUE(w->Model().Description("?:\\README.TXT").empty());

  w->list->SetSelected(Row(w->list, "FOTOS"));
  testhooks::PushModalAnswer(Press("btn1"));  // No
  w->Lschen1Click();
  EXPECT_NE(nullptr, Row(w->list, "FOTOS"));
  EXPECT_EQ((std::vector<AnsiString>{A("Verzeichnis \"FOTOS\" löschen?")}), messages);
  w->list->SetSelected(Row(w->list, "FOTOS"));
  testhooks::PushModalAnswer(testhooks::ClickButton("btn0"));  // Yes
  w->Lschen1Click();
  EXPECT_EQ(nullptr, Row(w->list, "FOTOS"));
  EXPECT_EQ(nullptr, Row(w->tree, "FOTOS"));
  EXPECT_EQ(nullptr, Row(w->tree, "2003"));
  EXPECT_TRUE(w->Model().Description("?:\\FOTOS\\BILD.JPG").empty());
  // ".." cannot be deleted.
  w->list->SetSelected(Row(w->list, ".."));
  w->Lschen1Click();
  EXPECT_NE(nullptr, Row(w->list, ".."));
}

TEST_F(MainWindow, CommandLineOpensByBareNameAndOffersToCopyForeignArchives) {
  WriteArchive("CD1", CdLines());
  CommandTail = u"cd1";
  Start();
  EXPECT_EQ(kViewArchive, w->ViewMode());
  EXPECT_TRUE(AnsiSameText("R:\\ARCHIV\\cd1.plr", w->Model().Path())) << w->Model().Path();
  delete w;
  w = nullptr;

  // Outside the archive folder, answered No: opened where it lies, not copied.
  ASSERT_TRUE(SaveArchiveLines("R:\\DATA\\Fremd.plr", CdLines()));
  CommandTail = u"R:\\DATA\\Fremd.plr";
  testhooks::PushModalAnswer(testhooks::ClickButton("btn1"));
  Start();
  EXPECT_EQ("R:\\DATA\\Fremd.plr", w->Model().Path());
  EXPECT_FALSE(std::filesystem::exists(Host("ARCHIV/Fremd.plr")));
  delete w;
  w = nullptr;

  // Yes copies it into the archive folder and opens the copy.
  testhooks::PushModalAnswer(testhooks::ClickButton("btn0"));
  Start();
  EXPECT_EQ("R:\\ARCHIV\\Fremd.plr", w->Model().Path());
  EXPECT_TRUE(std::filesystem::exists(Host("ARCHIV/Fremd.plr")));
  delete w;
  w = nullptr;

  // A name that leads nowhere opens nothing.
  CommandTail = u"gibtsnicht";
  Start();
  EXPECT_EQ(kViewOverview, w->ViewMode());
}

TEST_F(MainWindow, NewArchiveCommandScansTheDriveAndAddsItToTheIndex) {
  Start();
  w->MainSettings().Scanpfad = u"Q:\\";
  // The dialog: path and title (the volume label) stand; OK.
  testhooks::PushModalAnswer([this](TModalRequest& r) {
    EXPECT_EQ(r.Form, static_cast<TCustomForm*>(w->NeueDateiWindow));
    return testhooks::ClickButton("Okbutton1")(r);
  });
  testhooks::SetModalHandler(Press("btn0"));  // "Fertig."
  w->NeueDateierstellen1Click();
  testhooks::SetModalHandler(nullptr);
  EXPECT_TRUE(std::filesystem::exists(Host("ARCHIV/Urlaub 2003.plr")));
  const TDatinf* e = w->Collection().FindEntry("Urlaub 2003");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ("NEU", e->Kategorie);
  EXPECT_EQ("Urlaub 2003", w->SelectedArchive());
  EXPECT_EQ(A("Archive zur Auswahl: 1"), w->statuscpt->Caption());
  EXPECT_EQ((std::vector<AnsiString>{"Fertig."}), messages);
  // The new archive opens and lists the carrier.
  w->TreeDblClick();
  EXPECT_EQ(kViewArchive, w->ViewMode());
  EXPECT_NE(nullptr, Row(w->list, "FOTOS"));
}

// The folder scanned last, named outside 1252, is the new-archive dialog's path again after the
// program ends and starts anew, and the scan reaches it.
TEST_F(MainWindow, TheLastScannedWideFolderComesBackAtTheNextStart) {
  testsupport::WriteBytes(root + "/\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82/a.txt", "aaa");  // Привет
  const WideString path = W("Q:\\Привет\\");
  Start();
  w->MainSettings().Scanpfad = u"Q:\\";
  std::vector<WideString> shown;
  auto scan = [&](TModalRequest& r) {
    auto* d = dynamic_cast<TNeueDatei*>(r.Form);
    shown.push_back(d->starttxt->Text());
    return testhooks::ClickButton("Okbutton1")(r);
  };
  // The folder is chosen in the chooser: typed "П" selects it, OK takes it.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* d = dynamic_cast<TNeueDatei*>(r.Form);
    testhooks::PushModalAnswer([&](TModalRequest& c) {
      testhooks::HostType(c.Form, W("П"));
      testhooks::Click(DirDialog->Okbutton, 5, 5);
      return static_cast<int>(c.Form->ModalResult());
    });
    testhooks::Click(d->starttxt->ImageButton(), 3, 3);
    return scan(r);
  });
  testhooks::SetModalHandler(Press("btn0"));  // "Fertig."
  w->NeueDateierstellen1Click();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(path, shown[0]);
  w->Close();
  ASSERT_TRUE(Terminating);
  Drop();
  Terminating = false;

  Launch();
  testhooks::PushModalAnswer(scan);
  w->NeueDateierstellen1Click();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(path, shown[1]);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("Fertig.", messages.back()) << messages.back();
  EXPECT_NE(std::string::npos, testsupport::ReadBytes(Host("ARCHIV/Urlaub 2003.plr")).find(" a.txt\r\n"));
}

namespace {

// A print job that keeps its lines.
class TRecordedJob : public TSuchPrintJob {
 public:
  std::vector<std::string> Lines;
  int Shown = 0;
  void ResetJob() override { Lines.clear(); }
  void SetHeaderTexts(const AnsiString& l1, const AnsiString&, const AnsiString&, const AnsiString& f) override {
    Lines.push_back("H:" + l1 + "|" + f);
  }
  void AddHeading(const AnsiString& t) override { Lines.push_back("#" + t); }
  void AddLine(const AnsiString& t) override { Lines.push_back(t); }
  void AddEmptyLine() override { Lines.push_back(""); }
  void AddBlockStart() override { Lines.push_back("<block>"); }
  void AddTableSpec(const AnsiString& s) override { Lines.push_back("T:" + s); }
  void ShowModal() override { ++Shown; }
};

}  // namespace

TEST_F(MainWindow, ArchiveInformationStoresTheEditedPlaceInTheIndex) {
  WriteArchive("CD1", CdLines());
  Start();
  w->tree->SetSelected(Row(w->tree, "CD1"));
  w->TreeClick();
  // The window shows the archive with its place; OK takes "sonst wo" and the texts.
  AnsiString shownPath;
  bool shownInventar = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
    if (!f) return int(mrCancel);
    shownPath = f->ArchivePath;
    shownInventar = f->wobtn->Checked();
    f->sonstwobtn->SetChecked(true);
    f->wheretxt->SetText(AnsiString("Keller"));
    f->sincetxt->SetText(AnsiString("2004"));
    return int(mrOk);
  });
  w->Archivinfo1Click();
  EXPECT_EQ("R:\\ARCHIV\\CD1.plr", shownPath);
  EXPECT_TRUE(shownInventar);
  const TDatinf* e = w->Collection().FindEntry("CD1");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(1, e->Ort);
  EXPECT_EQ("Keller", e->Orttext);
  EXPECT_EQ("2004", e->Seit);
  EXPECT_EQ(kImageElsewhere, Row(w->tree, "CD1")->ImageIndex());
  // Cancel changes nothing; the next showing starts at "sonst wo" with the stored texts.
  AnsiString where;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
    if (f) where = f->Orttext;
    if (f) f->wobtn->SetChecked(true);
    return int(mrCancel);
  });
  w->Archivinfo1Click();
  EXPECT_EQ("Keller", where);
  EXPECT_EQ(1, w->Collection().FindEntry("CD1")->Ort);
}

TEST_F(MainWindow, SettingsCommandTakesCategoriesAndColoursBackAndRebuildsTheOverview) {
  WriteArchive("CD1", CdLines());
  Start();
  ASSERT_TRUE(w->tree->Visible());
  bool shownCats = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* f = dynamic_cast<Teinstellform*>(r.Form);
    if (!f) return int(mrCancel);
    shownCats = f->UseKategorien();
    f->SetUseKategorien(false);
    f->SetMemoColors(clYellow, clNavy);
    return int(mrOk);
  });
  w->Einstellungen1Click();
  EXPECT_TRUE(shownCats);
  EXPECT_FALSE(w->UseCategories());
  EXPECT_FALSE(w->tree->Visible());
  EXPECT_EQ((std::vector<std::string>{"CD1"}), Captions(w->list));
  EXPECT_EQ(clYellow, w->Memo1->Font()->Color());
  EXPECT_EQ(clNavy, w->Memo1->Color());
  EXPECT_EQ("R:\\ARCHIV\\", w->ArchiveDir());
  // The close writes what the window gave back.
  w->Close();
  const std::string ini = testsupport::ReadBytes(Host("DATA/Pelorin.ini"));
  EXPECT_NE(std::string::npos, ini.find("Kategorie=0")) << ini;
}

TEST_F(MainWindow, AboutSearchAndFindNewCommandsShowTheirWindows) {
  WriteArchive("CD1", CdLines());
  Start();
  // About: the about page modally, then the overview is read again.
  auto* info = new TInfoForm(Application(), nullptr, nullptr, false);
  info->AfterConstruction();
  int aboutPage = -1;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (r.Form == info) aboutPage = info->Page();
    return int(mrCancel);
  });
  w->ber1Click();
  EXPECT_EQ(10, aboutPage);
  delete info;
  EXPECT_EQ(nullptr, InfoForm);

  // Search: modeless, on the archive folder, its hits open in the main window.
  SuchForm = new TSuchForm(Application());
  SuchForm->AfterConstruction();
  w->SuchenbtnClick();
  EXPECT_TRUE(SuchForm->Visible());
  EXPECT_EQ("R:\\ARCHIV\\", SuchForm->ArchiveDir);
  EXPECT_EQ(1, SuchForm->ArchiveCount);
  ASSERT_TRUE(static_cast<bool>(SuchForm->OnOpenHit));
  SuchForm->OnOpenHit("R:\\ARCHIV\\CD1.plr", "\\FOTOS\\", "BILD.JPG");
  EXPECT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ("?:\\FOTOS\\", w->Model().CurrentFolder());
  delete SuchForm;
  SuchForm = nullptr;

  // Find new files: modally, on the archive folder.
  AbziehForm = new TAbziehForm(Application());
  AbziehForm->AfterConstruction();
  AbziehForm->Logic().ArchiveDir.clear();
  bool shown = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shown = r.Form == AbziehForm && AbziehForm->Logic().ArchiveDir == "R:\\ARCHIV\\";
    return int(mrCancel);
  });
  w->NeueDateienfinden1Click();
  EXPECT_TRUE(shown);
  delete AbziehForm;
  AbziehForm = nullptr;
}

TEST_F(MainWindow, PrintCommandWritesTheOverviewJob) {
  TRecordedJob job;
  auto setDate = [this](const char* title, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = 2004 - 1900;
    t.tm_mon = 4;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&t));
    std::filesystem::last_write_time(Host(std::string("ARCHIV/") + title + ".plr"),
                                     std::chrono::file_clock::from_sys(sys));
  };
  for (bool cats : {true, false}) {
    SCOPED_TRACE(cats);
    kategorie = cats;
    WriteArchive("A1", CdLines());
    WriteArchive("A2", CdLines());
    WriteArchive("M1", CdLines());
    setDate("A1", 6, 14, 30);
    setDate("A2", 7, 0, 0);
    setDate("M1", 7, 0, 0);
    // Two archives in Arbeit, one in Musik; the other categories print nothing.
    extraIni = "[Gruppe]\r\nAnzahl=2\r\n\r\n[File0]\r\nName=A1\r\nGruppe=ARBEIT\r\n\r\n"
               "[File1]\r\nName=A2\r\nGruppe=ARBEIT\r\n\r\n[File2]\r\nName=M1\r\nGruppe=MUSIK\r\n\r\n";
    Start();
    w->PrintJob = [&job] { return static_cast<TSuchPrintJob*>(&job); };
    job.Shown = 0;
    w->DruckbtnClick();
    EXPECT_EQ(1, job.Shown);
    const std::string size = FormatInt(false, int64_t(std::filesystem::file_size(Host("ARCHIV/A1.plr"))));
    const std::string a1 = "A1|" + size + "|06.05.2004 14:30", a2 = "A2|" + size + "|07.05.2004",
                      m1 = "M1|" + size + "|07.05.2004";
    const std::string head = "H:Pelorin" + A(".      Archivübersicht") + "|???";
    const std::string cols = A("Dateiname|Grösse [Byte]|Letzte Änderung");
    if (cats) {
      EXPECT_EQ((std::vector<std::string>{head, "#Kategorie: Arbeit", "T:0,50,-20,-25", cols, a1, a2, "",
                                          "Archive: 2", "", "<block>", "#Kategorie: Musik", "T:0,50,-20,-25",
                                          cols, m1, "", "Archive: 1"}),
                job.Lines);
    } else {
      EXPECT_EQ((std::vector<std::string>{head, "T:0,50,-20,-25", cols, a1, a2, m1, "", "Archive: 3"}), job.Lines);
    }
    delete w;
    w = nullptr;
    std::filesystem::remove_all(Host("ARCHIV"));
    std::filesystem::create_directories(Host("ARCHIV"));
  }
}

// A description typed and saved through the question of the print command: the printed
// folder shows the text the archive now holds, as the row does.
TEST_F(MainWindow, PrintAfterTheSaveQuestionShowsTheSavedDescription) {
  ASSERT_NO_FATAL_FAILURE(StartWithCd1Open());
  TRecordedJob job;
  w->PrintJob = [&job] { return static_cast<TSuchPrintJob*>(&job); };
  w->list->SetSelected(Row(w->list, "README.TXT"));
  w->ListClick();
  testhooks::Click(w->Memo1, 30, 10);
  testhooks::SendKey(w->Memo1, 'A', ssCtrl);
  testhooks::HostType(w, u"Neu geschrieben");
  ASSERT_TRUE(w->Modified());
  testhooks::PushModalAnswer(Press("btn0"));  // "Ja"
  testhooks::PushModalAnswer([](TModalRequest& r) {
    static_cast<TMyRadioButton*>(r.Form->FindComponent("radio2"))->SetChecked(true);  // aktuelles Verzeichnis
    return testhooks::ClickButton("Okbutton1")(r);
  });
  testhooks::Click(w->Druckbtn, 5, 5);
  ASSERT_EQ(1, job.Shown);
  EXPECT_EQ((std::vector<AnsiString>{A("Archiv wurde verändert. Sichern?")}), messages);
  EXPECT_FALSE(w->Modified());
  EXPECT_NE(std::string::npos, testsupport::ReadBytes(Host("ARCHIV/CD1.plr")).find("\\README.TXT\r\n Neu geschrieben"));
  std::string printed;
  for (const std::string& l : job.Lines)
    if (l.rfind("README.TXT|", 0) == 0) printed = l;
  EXPECT_EQ(0u, printed.find("README.TXT|Neu geschrieben")) << ::testing::PrintToString(job.Lines);
  EXPECT_EQ(0u, Cell("README.TXT", kColText).find("Neu geschrieben"));
}

TEST_F(MainWindow, OneEnterKeyOpensOnceInTheListAndTheFlatOverview) {
  WriteArchive("CD1", CdLines());
  kategorie = false;
  Start();
  // The list has the focus from the start.
  ASSERT_TRUE(w->list->Focused());
  // The flat overview: Enter on the archive's row opens it and stays there.
  w->list->SetSelected(Row(w->list, "CD1"));
  testhooks::SendKey(w, VK_RETURN);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ("?:\\", w->Model().CurrentFolder());
  // In the archive: Enter on a folder goes one level down, on ".." one level up.
  ASSERT_TRUE(w->list->Focused());
  w->list->SetSelected(Row(w->list, "FOTOS"));
  testhooks::SendKey(w, VK_RETURN);
  EXPECT_EQ("?:\\FOTOS\\", w->Model().CurrentFolder());
  w->list->SetSelected(Row(w->list, "2003"));
  testhooks::SendKey(w, VK_RETURN);
  EXPECT_EQ("?:\\FOTOS\\2003\\", w->Model().CurrentFolder());
  w->list->SetSelected(Row(w->list, ".."));
  testhooks::SendKey(w, VK_RETURN);
  EXPECT_EQ("?:\\FOTOS\\", w->Model().CurrentFolder());
  EXPECT_EQ(u"2003", w->list->GetSelected()->GetCaption());
  // Backspace goes up once as well.
  testhooks::SendKey(w, VK_BACK);
  EXPECT_EQ("?:\\", w->Model().CurrentFolder());
  EXPECT_EQ(kViewArchive, w->ViewMode());
}

TEST_F(MainWindow, EnterKeyInTheCategoryTreeTogglesCategoriesAndOpensArchivesOnce) {
  WriteArchive("CD1", CdLines());
  Start();
  ASSERT_TRUE(w->tree->Focused());
  tmylistitem* neu = Row(w->tree, "Neu");
  ASSERT_NE(nullptr, neu);
  w->tree->SetSelected(neu);
  const bool expanded = neu->Expanded();
  testhooks::SendKey(w, VK_RETURN);
  EXPECT_NE(expanded, neu->Expanded());
  if (!neu->Expanded()) testhooks::SendKey(w, VK_RETURN);
  ASSERT_TRUE(neu->Expanded());
  w->tree->SetSelected(Row(w->tree, "CD1"));
  testhooks::SendKey(w, VK_RETURN);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ("R:\\ARCHIV\\CD1.plr", w->Model().Path());
  EXPECT_EQ("?:\\", w->Model().CurrentFolder());
}

TEST_F(MainWindow, BarInADescriptionStaysInItsCellAndTheFile) {
  plr::ArchiveLines lines = CdLines();
  lines.push_back("\\B.ZIP");
  lines.push_back(" erste Zeile");
  lines.push_back(" zweite Zeile | mit Strich");
  // A name with a bar, as an edited file may hold it: its cells as for any name.
  lines.insert(std::find(lines.begin(), lines.end(), plr::FileEntryLine(77, plr::EntryDateText(2003, 3, 24, 9, 5), "B.ZIP")),
               "           88 24.03.03 09:05 C|D.TXT");
  WriteArchive("CD1", lines);
  Start();
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  EXPECT_EQ("erste Zeile  zweite Zeile | mit Strich  ", Cell("B.ZIP", kColText));
  EXPECT_EQ("77", Cell("B.ZIP", kColSize));
  EXPECT_EQ("24.03.2003 09:05:00", Cell("B.ZIP", kColDate));
  EXPECT_EQ("", Cell("C|D.TXT", kColText));
  EXPECT_EQ("88", Cell("C|D.TXT", kColSize));
  EXPECT_EQ("24.03.2003 09:05:00", Cell("C|D.TXT", kColDate));
  // Editing another description and saving leaves this one as it was.
  w->list->SetSelected(Row(w->list, "README.TXT"));
  w->ListClick();
  w->Memo1->SetText("Neu");
  w->SaveBtnClick();
  plr::ArchiveLines saved;
  ASSERT_TRUE(LoadArchiveLines("R:\\ARCHIV\\CD1.plr", saved));
  EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), " zweite Zeile | mit Strich"));
  EXPECT_EQ("77", Cell("B.ZIP", kColSize));
}

TEST_F(MainWindow, DraggingAnArchiveOntoACategoryMovesItAndCategoriesStayInPlace) {
  WriteArchive("CD1", CdLines());
  WriteArchive("CD2", CdLines());
  Start();
  // The point of a visible row, found as the mouse would.
  auto pointOf = [this](const char* caption) {
    tmylistitem* r = Row(w->tree, caption);
    EXPECT_NE(nullptr, r) << caption;
    for (int y = 0; y < w->tree->Height(); ++y)
      if (r && w->tree->GetItemAt(40, y) == r) return TPoint{40, y + 3};
    ADD_FAILURE() << caption << " not visible";
    return TPoint{0, 0};
  };
  auto drag = [this](TPoint a, TPoint b) { treemouse::Drag(w->tree, a, b); };
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);  // laid out as on the screen
  const auto before = Captions(w->tree);

  // A category dragged onto another: nothing moves.
  drag(pointOf("Spiele"), pointOf("Arbeit"));
  EXPECT_EQ(before, Captions(w->tree));

  // An archive dragged onto a category: it moves there, with its index entry.
  drag(pointOf("CD1"), pointOf("Musik"));
  tmylistitem* cd1 = Row(w->tree, "CD1");
  ASSERT_NE(nullptr, cd1);
  EXPECT_EQ(u"Musik", cd1->Parent()->GetCaption());
  EXPECT_EQ(cd1, w->tree->GetSelected());
  ASSERT_NE(nullptr, w->Collection().FindEntry("CD1"));
  EXPECT_EQ("MUSIK", w->Collection().FindEntry("CD1")->Kategorie);
  EXPECT_EQ(u"Neu", Row(w->tree, "CD2")->Parent()->GetCaption());

  // Onto another archive: the target's category.
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  drag(pointOf("CD2"), pointOf("CD1"));
  EXPECT_EQ(u"Musik", Row(w->tree, "CD2")->Parent()->GetCaption());
  EXPECT_EQ("MUSIK", w->Collection().FindEntry("CD2")->Kategorie);
  // Dropped on itself: refused.
  (void)testhooks::RenderToBitmap(w);
  const auto now = Captions(w->tree);
  drag(pointOf("CD2"), pointOf("CD2"));
  EXPECT_EQ(now, Captions(w->tree));
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_dragged.png"));
}

// Two archive files whose names have no 1252 form (both "??????" as 8-bit text) beside CD1.
class MainWindowWideTitles : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    WriteArchive("CD1", CdLines());
    for (const char* name : {"Привет", "Мирный"})
      std::filesystem::copy_file(Host("ARCHIV/CD1.plr"), Host("ARCHIV/" + std::string(name) + ".plr"));
  }
  std::string Ini() const { return testsupport::ReadBytes(Host("DATA/Pelorin.ini")); }
  const WideString privet = W("Привет"), mirny = W("Мирный");
};

TEST_F(MainWindowWideTitles, EachKeepsItsOwnEntryThroughADragAndTheIniFile) {
  extraIni = "[Gruppe]\r\nAnzahl=0\r\n\r\n[File0]\r\nName=CD1\r\nGruppe=SPIELE\r\n";
  Start();
  EXPECT_EQ(3u, w->Collection().Index().size());
  EXPECT_EQ((std::vector<WideString>{mirny, privet}), ChildCaptions("Neu"));
  EXPECT_EQ((std::vector<WideString>{u"CD1"}), ChildCaptions("Spiele"));

  // One of them dragged onto "Musik" with the mouse: only that one moves.
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(RowW(w->tree, privet)), TreePoint(Row(w->tree, "Musik")));
  EXPECT_EQ((std::vector<WideString>{privet}), ChildCaptions("Musik"));
  EXPECT_EQ((std::vector<WideString>{mirny}), ChildCaptions("Neu"));
  ASSERT_NE(nullptr, w->tree->GetSelected());
  EXPECT_EQ(privet, w->tree->GetSelected()->GetCaption());
  w->TreeClick();
  EXPECT_EQ("Archivname: ??????", w->Statusbar->Panels()->Items(0)->Text());
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_wide_titles.png"));

  // Through the ini file and back: two entries, each in its own category; CD1's section is
  // written as before.
  Restart();
  const std::string ini = Ini();
  EXPECT_NE(std::string::npos, ini.find("[File0]\r\nName=CD1\r\nGruppe=SPIELE\r\n")) << ini;
  EXPECT_EQ(std::string::npos, ini.find("Name=??????")) << ini;
  EXPECT_EQ(3u, w->Collection().Index().size());
  EXPECT_EQ((std::vector<WideString>{privet}), ChildCaptions("Musik"));
  EXPECT_EQ((std::vector<WideString>{mirny}), ChildCaptions("Neu"));
  EXPECT_EQ((std::vector<WideString>{u"CD1"}), ChildCaptions("Spiele"));

  // The other one onto "Filme" by a drop on its category's item; the first stays in "Musik".
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(RowW(w->tree, mirny)), TreePoint(Row(w->tree, "Filme")));
  Restart();
  EXPECT_EQ((std::vector<WideString>{mirny}), ChildCaptions("Filme"));
  EXPECT_EQ((std::vector<WideString>{privet}), ChildCaptions("Musik"));
  EXPECT_TRUE(ChildCaptions("Neu").empty());
}

// Category names whose 1252 bytes happen to be UTF-8 of a character 1252 lacks ("ß…" is DF 85),
// beside a name an editor added in UTF-8, read whole at this start and the next.
TEST_F(MainWindowWideTitles, CategoryNamesFromOtherEditorsSurviveTwoStarts) {
  extraIni = "[Gruppe]\r\nAnzahl=0\r\nNamen=Arbeit#Spa\xDF\x85#Fu\xDF\x92#H\xC3\xB6rspiele#Neu#\r\n";
  Start();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    for (const char* name : {"Spaß…", "Fuß’", "Hörspiele", "Arbeit"}) EXPECT_NE(nullptr, Row(w->tree, A(name).c_str())) << name;
    Restart();
  }
  const std::string ini = Ini();
  EXPECT_NE(std::string::npos, ini.find("Spa\xDF\x85#")) << ini;
  EXPECT_NE(std::string::npos, ini.find("H\xF6rspiele#")) << ini;
}

TEST_F(MainWindowWideTitles, AnIndexWrittenBeforeLoadsAsItDidAndTheSharedEntryIsSplit) {
  // As the program wrote it so far: the shared entry under the 8-bit title.
  extraIni = "[Gruppe]\r\nAnzahl=1\r\n\r\n[File0]\r\nName=CD1\r\nGruppe=SPIELE\r\n\r\n"
             "[File1]\r\nName=??????\r\nGruppe=MUSIK\r\nOrt=1\r\nOrttext=Keller\r\n";
  Start();
  EXPECT_EQ((std::vector<WideString>{mirny, privet}), ChildCaptions("Musik"));
  EXPECT_EQ((std::vector<WideString>{u"CD1"}), ChildCaptions("Spiele"));
  for (const WideString& t : {mirny, privet}) EXPECT_EQ(kImageElsewhere, RowW(w->tree, t)->ImageIndex());
  EXPECT_EQ(3u, w->Collection().Index().size());

  // Moving one now leaves the other where the old entry put it, with its place.
  Row(w->tree, "Musik")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(RowW(w->tree, mirny)), TreePoint(Row(w->tree, "Neu")));
  Restart();
  EXPECT_EQ((std::vector<WideString>{privet}), ChildCaptions("Musik"));
  EXPECT_EQ((std::vector<WideString>{mirny}), ChildCaptions("Neu"));
  EXPECT_EQ(kImageElsewhere, RowW(w->tree, privet)->ImageIndex());
  EXPECT_EQ(kImageElsewhere, RowW(w->tree, mirny)->ImageIndex());
  const std::string ini = Ini();
  EXPECT_NE(std::string::npos, ini.find("[File0]\r\nName=CD1\r\nGruppe=SPIELE\r\n")) << ini;
  EXPECT_EQ(std::string::npos, ini.find("Name=??????")) << ini;
}

TEST_F(MainWindowWideTitles, WithoutCategoriesTheListShowsEachAndDeletesOnlyTheChosenOne) {
  kategorie = false;
  Start();
  EXPECT_EQ((std::vector<WideString>{mirny, privet, u"CD1"}), [this] {
    std::vector<WideString> out;
    for (tmylistitem* r : w->list->RowList()) out.push_back(r->Cells()->Items(kColName)->Text());
    return out;
  }());
  w->list->SetSelected(RowW(w->list, privet));
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_wide_titles_list.png"));
  testhooks::PushModalAnswer(Press("btn0"));
  w->Archivloeschen1Click();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(A("Archiv \"R:\\ARCHIV\\??????.plr\" löschen?"), messages[0]);
  EXPECT_EQ(W("Archiv \"R:\\ARCHIV\\") + privet + W(".plr\" löschen?"), wideMessages[0]);
  EXPECT_FALSE(std::filesystem::exists(Host("ARCHIV/Привет.plr")));
  EXPECT_TRUE(std::filesystem::exists(Host("ARCHIV/Мирный.plr")));
  EXPECT_EQ(nullptr, RowW(w->list, privet));
  EXPECT_NE(nullptr, RowW(w->list, mirny));
}

// Such an archive as the user reaches it: a double click in the tree opens it with its folders,
// an edit is saved into the same file, the information window reads it, "Archiv aktualisieren"
// rescans its carrier into it; in the flat list Enter opens it.
TEST_F(MainWindowWideTitles, OpensSavesShowsItsInformationAndUpdatesByItsOwnFile) {
  plr::ArchiveLines lines = CdLines();
  plr::Tarchivinfo info;
  info.Source = "Q:\\";
  info.Kat = "Neu";
  info.FilIn = "*.*";
  lines[1] = plr::ArchivInfoText(info);
  std::filesystem::remove(Host("ARCHIV/Привет.plr"));
  std::filesystem::remove(Host("ARCHIV/CD1.plr"));
  WriteArchive("CD1", lines);
  std::filesystem::copy_file(Host("ARCHIV/CD1.plr"), Host("ARCHIV/Привет.plr"));
  const std::string mirnyBytes = testsupport::ReadBytes(Host("ARCHIV/Мирный.plr"));
  auto archiveFiles = [this] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(Host("ARCHIV"))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> files = archiveFiles();
  Start();
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  const TPoint p = TreePoint(RowW(w->tree, privet));
  testhooks::DblClick(w->tree, p.X, p.Y);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(ArchiveTitleOf(privet), w->Model().Title());
  EXPECT_EQ(Host("ARCHIV/Привет.plr"), HostPath(w->Model().Path()));
  ASSERT_NE(nullptr, w->tree->GetFirst());
  EXPECT_EQ(privet + u".plr", w->tree->GetFirst()->GetCaption());
  EXPECT_NE(nullptr, Row(w->tree, "FOTOS"));
  EXPECT_NE(nullptr, Row(w->list, "README.TXT"));
  // Into a folder by the tree: its rows.
  w->tree->SetSelected(Row(w->tree, "FOTOS"));
  w->TreeClick();
  EXPECT_EQ("?:\\FOTOS\\", w->Model().CurrentFolder());
  EXPECT_NE(nullptr, Row(w->list, "BILD.JPG"));
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_wide_title_open.png"));
  // The printed folder tree names the file by its own name (the print window reads it back).
  TRecordedJob job;
  w->PrintJob = [&job] { return static_cast<TSuchPrintJob*>(&job); };
  testhooks::PushModalAnswer(testhooks::ClickButton("Okbutton1"));
  w->DruckbtnClick();
  EXPECT_EQ(1, job.Shown);
  EXPECT_NE(job.Lines.end(), std::find(job.Lines.begin(), job.Lines.end(),
                                           "#PLR-Datei: " + JobDataW(W("R:\\ARCHIV\\Привет.plr"))))
      << ::testing::PrintToString(job.Lines);
  EXPECT_NE(job.Lines.end(), std::find(job.Lines.begin(), job.Lines.end(), "\\FOTOS\\2003"));

  // An edit saved: the same file, no other one beside it.
  w->list->SetSelected(Row(w->list, "ALT.JPG"));
  w->ListClick();
  testhooks::Click(w->Memo1, 30, 10);
  testhooks::HostType(w, u"Altes Bild");
  w->SaveBtnClick();
  EXPECT_FALSE(w->Modified());
  EXPECT_NE(std::string::npos, testsupport::ReadBytes(Host("ARCHIV/Привет.plr")).find("\\FOTOS\\ALT.JPG\r\n Altes Bild"));
  EXPECT_EQ(files, archiveFiles());

  // The information window, from the open archive and from the overview.
  std::vector<AnsiString> shownSource, shownPath;
  auto infoAnswer = [&](TModalRequest& r) {
    auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
    if (!f) return int(mrCancel);
    shownPath.push_back(f->ArchivePath);
    shownSource.push_back(WideToAnsi(f->quellpfadtxt->Text()));
    return int(mrCancel);
  };
  testhooks::PushModalAnswer(infoAnswer);
  w->Archivinfo1Click();
  // Back to the overview: the archive is selected there.
  w->StammwechselbtnClick();
  ASSERT_EQ(kViewOverview, w->ViewMode());
  ASSERT_NE(nullptr, w->tree->GetSelected());
  EXPECT_EQ(privet, w->tree->GetSelected()->GetCaption());
  testhooks::PushModalAnswer(infoAnswer);
  w->Archivinfo1Click();
  ASSERT_EQ(2u, shownPath.size());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Host("ARCHIV/Привет.plr"), HostPath(shownPath[i])) << i;
    EXPECT_EQ("Q:\\", shownSource[i]) << i;
  }

  // The update: the carrier's files land in the same file; the other archive stays.
  testhooks::SetModalHandler([this](TModalRequest& r) {
    if (dynamic_cast<TNeueDatei*>(r.Form)) return testhooks::ClickButton("Okbutton1")(r);
    AnsiString text = r.Text;
    WideString wide = AnsiToWide(text);
    if (r.Form)
      if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) {
        text = l->Caption();
        wide = l->CaptionW();
      }
    messages.push_back(text);
    wideMessages.push_back(wide);
    return testhooks::ClickButton("btn0")(r);
  });
  messages.clear();
  wideMessages.clear();
  w->Archivaktualisieren1->Click();
  testhooks::SetModalHandler(nullptr);
  EXPECT_EQ(W("Das Archiv ") + privet + W(".plr existiert schon. Beschreibungen übernehmen?"),
            wideMessages.empty() ? WideString() : wideMessages.front());
  EXPECT_EQ("Fertig.", messages.empty() ? AnsiString() : messages.back());
  const std::string updated = testsupport::ReadBytes(Host("ARCHIV/Привет.plr"));
  EXPECT_NE(std::string::npos, updated.find(" liesmich.txt\r\n")) << updated;
  EXPECT_NE(std::string::npos, updated.find("\\FOTOS\\ALT.JPG\r\n Altes Bild"));
  EXPECT_EQ(mirnyBytes, testsupport::ReadBytes(Host("ARCHIV/Мирный.plr")));
  EXPECT_EQ(files, archiveFiles());
  EXPECT_EQ(nullptr, w->Collection().FindEntry("??????"));  // its own entry, not the shared form
  EXPECT_NE(nullptr, w->Collection().FindEntry(ArchiveTitleOf(privet)));
  ASSERT_NE(nullptr, w->tree->GetSelected());
  EXPECT_EQ(privet, w->tree->GetSelected()->GetCaption());

  // The flat list: Enter on the row opens it.
  kategorie = false;
  w->Close();
  Drop();
  Terminating = false;
  Start();
  w->list->SetSelected(RowW(w->list, privet));
  w->list->SetFocus();
  testhooks::HostKey(w, VK_RETURN);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(Host("ARCHIV/Привет.plr"), HostPath(w->Model().Path()));
  EXPECT_NE(nullptr, Row(w->list, "liesmich.txt"));
}

// The status bar and the path label name such an archive by its own name, drawn as it is and
// not as "?" for each character; CD1 beside it keeps its 8-bit texts.
TEST_F(MainWindowWideTitles, StatusBarAndPathLabelShowItsOwnName) {
  Start();
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  auto pixels = [](TControl* c) {
    const std::unique_ptr<TBitmap> b = testhooks::RenderToBitmap(c);
    std::vector<TColor> px;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) px.push_back(b->Canvas()->Pixels(x, y));
    return px;
  };
  TStatusPanel* panel = w->Statusbar->Panels()->Items(0);
  // Drawn with the text as set and with its 8-bit form: two different pictures.
  auto panelDrawnWide = [&] {
    const std::vector<TColor> shown = pixels(w->Statusbar);
    panel->SetText(panel->Text());
    const bool differs = shown != pixels(w->Statusbar);
    w->TreeClick();
    return differs;
  };
  auto labelDrawnWide = [&] {
    const std::vector<TColor> shown = pixels(w->aktpfadcpt);
    const AnsiString eight = w->aktpfadcpt->Caption();
    w->aktpfadcpt->SetCaption(eight + "x");
    w->aktpfadcpt->SetCaption(eight);
    const bool differs = shown != pixels(w->aktpfadcpt);
    w->RefreshView();
    return differs;
  };

  // A click on its row in the tree: the status bar.
  TPoint p = TreePoint(RowW(w->tree, privet));
  testhooks::Click(w->tree, p.X, p.Y);
  EXPECT_EQ(u"Archivname: " + privet, panel->TextW());
  EXPECT_EQ("Archivname: ??????", panel->Text());
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_wide_title_status.png"));
  EXPECT_TRUE(panelDrawnWide());

  // Opened by a double click, then into FOTOS: the path label.
  testhooks::DblClick(w->tree, p.X, p.Y);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(privet + u".plr:\\", w->aktpfadcpt->CaptionW());
  EXPECT_EQ("??????.plr:\\", w->aktpfadcpt->Caption());
  EXPECT_TRUE(labelDrawnWide());
  Open("FOTOS");
  EXPECT_EQ(privet + u".plr:\\FOTOS\\", w->aktpfadcpt->CaptionW());
  EXPECT_EQ("??????.plr:\\FOTOS\\", w->aktpfadcpt->Caption());
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_wide_title_path.png"));
  EXPECT_TRUE(labelDrawnWide());

  // Back in the overview: the archive folder, and CD1 with its 8-bit texts.
  w->StammwechselbtnClick();
  ASSERT_EQ(kViewOverview, w->ViewMode());
  EXPECT_EQ(u"R:\\ARCHIV\\", w->aktpfadcpt->CaptionW());
  EXPECT_FALSE(labelDrawnWide());
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  p = TreePoint(Row(w->tree, "CD1"));
  testhooks::Click(w->tree, p.X, p.Y);
  EXPECT_EQ(u"Archivname: CD1", panel->TextW());
  EXPECT_EQ("Archivname: CD1", panel->Text());
  EXPECT_FALSE(panelDrawnWide());
  testhooks::DblClick(w->tree, p.X, p.Y);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(u"CD1.plr:\\", w->aktpfadcpt->CaptionW());
  EXPECT_EQ("CD1.plr:\\", w->aktpfadcpt->Caption());
  EXPECT_FALSE(labelDrawnWide());
}

// Alt+Enter on such an archive, in the overview and open: the window names the file as it is
// named and gives its own size and date; the name is drawn, not "?" for each character.
TEST_F(MainWindowWideTitles, TheInformationWindowShowsItsNameSizeAndDate) {
  testsupport::WriteBytes(Host("ARCHIV/Мирный.plr"), testsupport::ReadBytes(Host("ARCHIV/Мирный.plr")) + "\r\n");
  struct Shown {
    WideString name, place, size, changed;
    bool drawnAsText = false;
  };
  std::vector<Shown> shown;
  auto answer = [&](TModalRequest& r) {
    auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
    if (!f) return int(mrCancel);
    Shown s{f->A_name->Text(), f->a_ort->Text(), f->a_size->Text(), f->a_change->Text()};
    // The field drawn with the name and with its 8-bit form: two different pictures.
    auto pixels = [&] {
      const std::unique_ptr<TBitmap> b = testhooks::RenderToBitmap(f->A_name);
      std::vector<TColor> px;
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) px.push_back(b->Canvas()->Pixels(x, y));
      return px;
    };
    EXPECT_TRUE(testhooks::RenderToPNG(f, ShotDir() + "/mainwindow_wide_title_info.png"));
    const std::vector<TColor> real = pixels();
    f->A_name->SetText(WideToAnsi(s.name));
    s.drawnAsText = real != pixels();
    shown.push_back(s);
    return int(mrCancel);
  };
  struct Case {
    WideString title;
    const char* file;
    int day;
  };
  const Case cases[] = {{privet, "ARCHIV/Привет.plr", 5}, {mirny, "ARCHIV/Мирный.plr", 9}};
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = c.day, t.tm_hour = 14, t.tm_min = 7, t.tm_isdst = -1;
    std::filesystem::last_write_time(Host(c.file), std::chrono::file_clock::from_sys(
                                                       std::chrono::system_clock::from_time_t(std::mktime(&t))));
  }
  Start();
  Row(w->tree, "Neu")->SetExpanded(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.title));
    shown.clear();
    w->tree->SetSelected(RowW(w->tree, c.title));
    w->TreeClick();
    testhooks::PushModalAnswer(answer);
    testhooks::HostKey(w, VK_RETURN, ssAlt);
    // Opened, the same facts.
    ASSERT_TRUE(w->OpenArchive(ArchiveFileName(w->Collection().ArchiveDir, ArchiveTitleOf(c.title))));
    testhooks::PushModalAnswer(answer);
    testhooks::HostKey(w, VK_RETURN, ssAlt);
    w->StammwechselbtnClick();
    ASSERT_EQ(2u, shown.size());
    const WideString date = u"0" + AnsiToWide(std::to_string(c.day)) + u".03.2024 14:07";
    const WideString size =
        AnsiToWide(FormatInt(false, int64_t(std::filesystem::file_size(Host(c.file)))) + " Byte");
    for (const Shown& s : shown) {
      EXPECT_EQ(c.title, s.name);
      EXPECT_EQ(AnsiToWide(WinPath(Host("ARCHIV"))) + u"\\", s.place);
      EXPECT_EQ(size, s.size);
      EXPECT_EQ(date, s.changed);
      EXPECT_TRUE(s.drawnAsText);
    }
  }
}

// Prints of such archives, read back from the saved PDF: the overview names each by its own
// name, the open archive's folder tree names its file, the information window its name.
TEST_F(MainWindowWideTitles, PrintsNameEachArchiveByItsOwnName) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  const std::string out = testsupport::ScratchDir("widepdf");
  int printed = 0;
  // The print window as the user meets it: shown with the job, saved as PDF, closed.
  auto savePdf = [&](TModalRequest& r) {
    auto* d = dynamic_cast<TDruck*>(r.Form);
    if (!d) return int(mrCancel);
    ++printed;
    EXPECT_TRUE(d->SavePdfTo(AnsiToWide(WinPath(out)) + u"\\" + AnsiToWide(std::to_string(printed)) + u".pdf"));
    return int(mrCancel);
  };
  auto pdfText = [&] {
    const std::string text =
        testsupport::Shell("pdftotext -enc UTF-8 '" + out + "/" + std::to_string(printed) + ".pdf' -");
    std::string flat;
    for (char c : text) flat += (c == '\n' || c == '\f') ? ' ' : c;
    return flat;
  };
  Start();
  ASSERT_EQ(kViewOverview, w->ViewMode());
  testhooks::PushModalAnswer(savePdf);
  w->DruckbtnClick();
  ASSERT_EQ(1, printed);
  std::string text = pdfText();
  EXPECT_NE(std::string::npos, text.find("Мирный")) << text;
  EXPECT_NE(std::string::npos, text.find("Привет")) << text;
  EXPECT_EQ(std::string::npos, text.find("?")) << text;

  // The open archive's folder tree.
  ASSERT_TRUE(w->OpenArchive(ArchiveFileName(w->Collection().ArchiveDir, ArchiveTitleOf(privet))));
  testhooks::PushModalAnswer(testhooks::ClickButton("Okbutton1"));  // Verzeichnisbaum
  testhooks::PushModalAnswer(savePdf);
  w->DruckbtnClick();
  ASSERT_EQ(2, printed);
  text = pdfText();
  EXPECT_NE(std::string::npos, text.find("PLR-Datei: R:\\ARCHIV\\Привет.plr")) << text;
  EXPECT_NE(std::string::npos, text.find("\\FOTOS")) << text;

  // The information window's "drucken".
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
    if (f) testhooks::Click(f->druckbtn, 5, 5);
    return int(mrCancel);
  });
  testhooks::PushModalAnswer(savePdf);
  w->Archivinfo1Click();
  ASSERT_EQ(3, printed);
  text = pdfText();
  EXPECT_NE(std::string::npos, text.find("Archivname Привет")) << text;
  EXPECT_EQ(std::string::npos, text.find("?")) << text;
}

// The command line names such an archive: by its bare title in the archive folder, or by a
// path elsewhere, copied into the archive folder under its own name.
TEST_F(MainWindowWideTitles, TheCommandLineOpensAndCopiesItByItsName) {
  CommandTail = u"Привет";
  Start();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(Host("ARCHIV/Привет.plr"), HostPath(w->Model().Path()));
  EXPECT_EQ(ArchiveTitleOf(privet), w->Model().Title());
  Drop();

  std::filesystem::copy_file(Host("ARCHIV/CD1.plr"), Host("DATA/Ωμέγα.plr"));
  CommandTail = u"\"R:\\DATA\\Ωμέγα.plr\"";
  testhooks::PushModalAnswer(testhooks::ClickButton("btn0"));  // Yes, into the archive folder
  Start();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(Host("ARCHIV/Ωμέγα.plr"), HostPath(w->Model().Path()));
  EXPECT_EQ(ArchiveTitleOf(u"Ωμέγα"), w->Model().Title());
  for (const auto& e : std::filesystem::directory_iterator(Host("ARCHIV")))
    EXPECT_NE('~', e.path().filename().string()[0]) << e.path();
}

// The collection's commands rebuild the overview, and the tree keeps what was open and the row
// at its top: an archive dragged out of a long "Neu" onto a category, F5, and F6 renaming an
// open category.
TEST_F(MainWindow, CollectionCommandsKeepTheOpenCategoriesAndTheTreesPlace) {
  for (int i = 10; i < 40; ++i) WriteArchive(("A" + std::to_string(i)).c_str(), CdLines());
  Start();
  (void)testhooks::RenderToBitmap(w);
  Tmylistview* t = w->tree;
  for (const char* category : {"Musik", "Neu"}) {
    testhooks::Click(t, TreePoint(Row(t, category)).X, TreePoint(Row(t, category)).Y);
    testhooks::SendKey(t, VK_RETURN);
    (void)testhooks::RenderToBitmap(w);
  }
  ASSERT_TRUE(Row(t, "Neu")->Expanded());
  ASSERT_TRUE(Row(t, "Musik")->Expanded());
  ASSERT_FALSE(t->GetAllRowsFit());
  testhooks::Wheel(t, -120);
  (void)testhooks::RenderToBitmap(w);
  ASSERT_GT(t->TopIndex, 0);
  auto top = [t] { return WideToAnsi(t->RowList()[static_cast<size_t>(t->TopIndex)]->GetCaption()); };
  const std::string first = top();
  auto open = [&](const char* category) { return Row(t, category) && Row(t, category)->Expanded(); };

  // "Musik" is open above the rows shown; "Sicherung" comes after "Neu".
  TreeDrag(TreePoint(Row(t, "A20")), TreePoint(Row(t, "Sicherung")));
  ASSERT_EQ(u"Sicherung", Row(t, "A20")->Parent()->GetCaption());
  EXPECT_TRUE(open("Neu"));
  EXPECT_TRUE(open("Musik"));
  EXPECT_TRUE(open("Sicherung")) << "the moved archive is shown";
  EXPECT_EQ(first, top());
  (void)testhooks::RenderToBitmap(w);

  testhooks::HostKey(w, VK_F5);
  EXPECT_TRUE(open("Neu"));
  EXPECT_TRUE(open("Musik"));
  EXPECT_EQ(first, top());
  (void)testhooks::RenderToBitmap(w);

  // Renamed, "Sicherung" sorts above the rows shown: it stays open and selected, and the tree
  // shows it.
  testhooks::Click(t, TreePoint(Row(t, "Sicherung")).X, TreePoint(Row(t, "Sicherung")).Y);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    if (auto* e = As<TEdit2>(r.Form->FindComponent("Edit"))) e->SetText(A("Kopien"));
    return mrOk;
  });
  testhooks::HostKey(w, VK_F6);
  ASSERT_NE(nullptr, Row(t, "Kopien"));
  EXPECT_TRUE(open("Kopien"));
  EXPECT_EQ(Row(t, "Kopien"), t->GetSelected());
  EXPECT_TRUE(open("Neu"));
  EXPECT_TRUE(open("Musik"));
  EXPECT_LE(t->TopIndex, Row(t, "Kopien")->GetIndex());
  EXPECT_EQ(u"A20", Row(t, "Kopien")->GetFirstChild()->GetCaption());
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_tree_kept.png"));
}

TEST_F(MainWindow, DropOnASiblingOrACtrlArrowKeepsTheLevelSorted) {
  for (const char* t : {"CD1", "CD2", "CD3"}) WriteArchive(t, CdLines());
  Start();
  const std::vector<WideString> sorted{u"CD1", u"CD2", u"CD3"};
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(Row(w->tree, "CD3")), TreePoint(Row(w->tree, "CD1")));
  EXPECT_EQ(sorted, ChildCaptions("Neu"));
  ASSERT_NE(nullptr, w->tree->GetSelected());
  EXPECT_EQ(u"CD3", w->tree->GetSelected()->GetCaption());
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(Row(w->tree, "CD1")), TreePoint(Row(w->tree, "CD2")));
  EXPECT_EQ(sorted, ChildCaptions("Neu"));
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_drop_on_sibling.png"));
  // Ctrl+Up and Ctrl+Down on an archive row.
  w->tree->SetSelected(Row(w->tree, "CD2"));
  testhooks::HostKey(w, VK_UP, ssCtrl);
  EXPECT_EQ(sorted, ChildCaptions("Neu"));
  testhooks::HostKey(w, VK_DOWN, ssCtrl);
  EXPECT_EQ(sorted, ChildCaptions("Neu"));
  // Moved to another category by a drop on one of its archives, it takes its sorted place.
  WriteArchive("AAA", CdLines());
  w->Verzeichnisneueinlesen1Click();
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(Row(w->tree, "CD2")), TreePoint(Row(w->tree, "Musik")));
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  TreeDrag(TreePoint(Row(w->tree, "AAA")), TreePoint(Row(w->tree, "CD2")));
  EXPECT_EQ((std::vector<WideString>{u"AAA", u"CD2"}), ChildCaptions("Musik"));
  EXPECT_EQ((std::vector<WideString>{u"CD1", u"CD3"}), ChildCaptions("Neu"));
}

TEST_F(MainWindow, LargeArchiveOfMixedCaseSiblingFoldersOpensWithinAGuard) {
  // 20,000 sibling folders listed case-blind, so their names alternate in case (out of code
  // order), with ten entries each: about 240,000 lines.
  constexpr int kFolders = 20000;
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, i % 2 ? "b%05d" : "A%05d", i);
    return AnsiString(b);
  };
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", ""};
  lines.reserve(12 * kFolders + kFolders + 8);
  for (int i = 0; i < kFolders; ++i) lines.push_back(plr::FolderEntryLine(d, name(i)));
  lines.push_back("");
  for (int i = 0; i < kFolders; ++i) {
    lines.push_back("\\" + name(i) + "\\");
    lines.push_back("");
    lines.push_back(plr::FolderEntryLine(d, ".."));
    for (int f = 0; f < 9; ++f) lines.push_back(plr::FileEntryLine(100 + f, d, "DATEI" + std::to_string(f) + ".TXT"));
    lines.push_back("");
  }
  lines.push_back(plr::EndMarkerLine(kHome));
  ASSERT_GT(lines.size(), 200000u);
  WriteArchive("GROSS", lines);
  kategorie = false;
  Start();
  w->list->SetSelected(Row(w->list, "GROSS"));
  const auto t0 = testsupport::CpuClock::now();
  testhooks::SendKey(w, VK_RETURN);
  const double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ(size_t(kFolders + 1), w->tree->RowList().size());  // the archive and its folders
  EXPECT_EQ(kFolders + 1, w->list->GetCount());                 // ".." and the folders
  EXPECT_EQ(A("20.000 Verzeichnisse und 0 Dateien"), w->statuscpt->Caption());
  // The last folder opens with its entries.
  w->list->SetSelected(Row(w->list, name(kFolders - 1).c_str()));
  testhooks::SendKey(w, VK_RETURN);
  EXPECT_EQ("?:\\" + name(kFolders - 1) + "\\", w->Model().CurrentFolder());
  EXPECT_EQ(10, w->list->GetCount());
  EXPECT_LT(seconds, 60.0) << "blow-up guard";
}

namespace {

// A description typed into the black memo and corrected with a click on its second line: the
// correction lands where the user clicked, the archive keeps it, and the caret shows.
TEST_F(MainWindow, ClickInTheDescriptionMemoCorrectsTheLineClicked) {
  ASSERT_NO_FATAL_FAILURE(TypeThreeDescriptionLines());
  TMemo* m = w->Memo1;
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*m->Font());
  const int lh = measure.Canvas()->TextHeight("Wg");
  const TRect a = m->TextArea();
  testhooks::Click(m, a.Left + measure.Canvas()->TextWidth("Zei"), a.Top + lh + lh / 2);
  EXPECT_EQ(m->SelStart(), 15);
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/main_memo_caret.png"));
  // The caret on the black memo is white.
  auto bmp = testhooks::RenderToBitmap(m);
  ASSERT_TRUE(bmp);
  const int cx = a.Left + measure.Canvas()->TextWidth("Zei"), cy = a.Top + lh + lh / 2;
  EXPECT_EQ(bmp->Canvas()->Pixels(cx, cy), clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(cx, cy + lh), clBlack);
  testhooks::HostType(w, u"X");
  EXPECT_EQ(m->Text(), "Zeile eins\r\nZeiXle zwei\r\nZeile drei");
  w->SaveBtnClick();
  plr::ArchiveLines saved;
  ASSERT_TRUE(LoadArchiveLines("R:\\ARCHIV\\CD1.plr", saved));
  EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), " ZeiXle zwei"));
  EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), " Zeile eins"));
}

// Edits across the description's line breaks and over a double-clicked word: the memo, the
// description after another row and the saved archive all hold what the user sees.
TEST_F(MainWindow, DescriptionEditsAcrossLinesAndOverAWordReachTheArchive) {
  ASSERT_NO_FATAL_FAILURE(TypeThreeDescriptionLines());
  TMemo* m = w->Memo1;
  // Behind the first line from the start of the second; the third joins the second.
  testhooks::HostKey(w, VK_HOME, ssCtrl);
  testhooks::HostKey(w, VK_DOWN);
  testhooks::HostKey(w, VK_HOME);
  testhooks::HostKey(w, VK_LEFT);
  testhooks::HostType(w, u"X");
  testhooks::HostKey(w, VK_END, ssCtrl);
  testhooks::HostKey(w, VK_HOME);
  testhooks::HostKey(w, VK_BACK);
  testhooks::HostType(w, u" ");
  EXPECT_EQ(m->Text(), "Zeile einsX\r\nZeile zwei Zeile drei");
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/main_memo_joined.png"));
  auto again = [&] {
    w->list->SetSelected(Row(w->list, "README.TXT"));
    w->ListClick();
    w->list->SetSelected(Row(w->list, "B.ZIP"));
    w->ListClick();
  };
  again();
  EXPECT_EQ(m->Text(), "Zeile einsX\r\nZeile zwei Zeile drei");
  // A double click on "zwei", typed over, taken back, typed over again.
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(*m->Font());
  const int lh = measure.Canvas()->TextHeight("Wg");
  const TRect a = m->TextArea();
  const int x = a.Left + measure.Canvas()->TextWidth("Zeile zw"), y = a.Top + lh + lh / 2;
  testhooks::HostDblClick(m, x, y);
  EXPECT_EQ(m->SelText(), "zwei ");
  testhooks::HostType(w, u"neu ");
  EXPECT_EQ(m->Text(), "Zeile einsX\r\nZeile neu Zeile drei");
  testhooks::HostKey(w, 'Z', ssCtrl);
  EXPECT_EQ(m->Text(), "Zeile einsX\r\nZeile zwei Zeile drei");
  testhooks::HostDblClick(m, x, y);
  testhooks::HostType(w, u"2 ");
  again();
  EXPECT_EQ(m->Text(), "Zeile einsX\r\nZeile 2 Zeile drei");
  w->SaveBtnClick();
  plr::ArchiveLines saved;
  ASSERT_TRUE(LoadArchiveLines("R:\\ARCHIV\\CD1.plr", saved));
  auto at = std::find(saved.begin(), saved.end(), "\\B.ZIP");
  ASSERT_NE(saved.end(), at);
  ASSERT_LE(3, saved.end() - at);
  EXPECT_EQ(at[1], " Zeile einsX");
  EXPECT_EQ(at[2], " Zeile 2 Zeile drei");
  for (const AnsiString& l : saved) EXPECT_EQ(AnsiString::npos, l.find_first_of("\r\n")) << l;
}

}  // namespace

namespace {

// Q:\CASE\Fotos\ with three pictures beside its case variant Q:\CASE\FOTOS\ with other.txt.
void MakeCaseCarrier(const std::string& root) {
  for (const char* f : {"a.jpg", "b.jpg", "c.jpg"})
    testsupport::WriteBytes(root + "/CASE/Fotos/" + f, "jpg");
  testsupport::WriteBytes(root + "/CASE/FOTOS/other.txt", "txt");
  ClearPathCache();
}

}  // namespace

// The road a user takes: the new-archive command on Q:\CASE\Fotos\ (title: the volume label),
// then "Archiv aktualisieren" from the menu with OK in the dialog and Yes to keeping the
// descriptions. Message boxes are answered by `box` (text, request) or else with the first
// button; their texts land in `messages`.
class MainWindowUpdate : public MainWindow {
 protected:
  std::function<int(TModalRequest&)> box;
  std::vector<WideString> dialogPaths, dialogTitles;
  void SetUp() override {
    MainWindow::SetUp();
    MakeCaseCarrier(root);
    // The wait window, as the program's main block makes it.
    ASSERT_EQ(nullptr, WartenForm);
    WartenForm = Application()->CreateForm<TWartenForm>();
    Start();
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (auto* d = dynamic_cast<TNeueDatei*>(r.Form)) {
        dialogPaths.push_back(d->starttxt->Text());
        dialogTitles.push_back(testhooks::HostWindowOf(d).Title);
        return testhooks::ClickButton("Okbutton1")(r);
      }
      AnsiString text = r.Text;  // a box of the layer (an error) has no form
      if (r.Form)
        if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) text = l->Caption();
      messages.push_back(text);
      if (box && r.Form) {
        const int result = box(r);
        if (result != -1) return result;
      }
      return testhooks::ClickButton("btn0")(r);
    });
    w->MainSettings().Scanpfad = u"Q:\\CASE\\Fotos\\";
    w->NeueDateierstellen1->Click();
    ASSERT_EQ("Urlaub 2003", w->SelectedArchive());
    messages.clear();
  }
  void TearDown() override {
    MainWindow::TearDown();
    delete WartenForm;
    WartenForm = nullptr;
  }
  std::string Archive() const { return testsupport::ReadBytes(Host("ARCHIV/Urlaub 2003.plr")); }
  void Update() { w->Archivaktualisieren1->Click(); }
};

TEST_F(MainWindowUpdate, ScansTheArchivedFolderNotItsCaseVariantAndAsksBeforeDroppingMost) {
  ASSERT_NE(std::string::npos, Archive().find("Source:Q:\\CASE\\Fotos\\|"));
  Update();
  ASSERT_EQ(2u, dialogPaths.size());
  EXPECT_EQ(u"Q:\\CASE\\Fotos\\", dialogPaths[1]);
  const std::string updated = Archive();
  for (const char* f : {" a.jpg\r\n", " b.jpg\r\n", " c.jpg\r\n"})
    EXPECT_NE(std::string::npos, updated.find(f)) << f;
  EXPECT_EQ(std::string::npos, updated.find("other.txt"));
  EXPECT_EQ((std::vector<AnsiString>{A("Das Archiv Urlaub 2003.plr existiert schon. Beschreibungen übernehmen?"),
                                     "Fertig."}),
            messages);

  // Two of the three pictures gone: asked first, and No (the default, by Return) keeps it.
  std::filesystem::remove(root + "/CASE/Fotos/b.jpg");
  std::filesystem::remove(root + "/CASE/Fotos/c.jpg");
  messages.clear();
  std::vector<int> pressed;
  box = [&pressed](TModalRequest& r) {
    AnsiString text = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))->Caption();
    if (text.rfind("Im Pfad", 0) != 0) return -1;
    testhooks::HostKey(r.Form, VK_RETURN);
    pressed.push_back(static_cast<int>(r.Form->Tag));
    return static_cast<int>(mrNone);
  };
  Update();
  EXPECT_EQ(std::vector<int>{1}, pressed);  // the second button, "Nein"
  EXPECT_EQ(updated, Archive());
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(A("Im Pfad Q:\\CASE\\Fotos\\ wurden nur 1 Dateien gefunden, das bisherige Archiv listet 3 "
              "Dateien. Archiv trotzdem überschreiben?"),
            messages[1]);
}

TEST_F(MainWindowUpdate, EmptyScanQuestionShowsTheCountHasNoAsDefaultAndNoErrorBox) {
  const std::string made = Archive();
  for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) std::filesystem::remove(root + "/CASE/Fotos/" + f);
  bool rendered = false;
  std::vector<int> pressed;
  box = [&](TModalRequest& r) {
    AnsiString text = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))->Caption();
    if (text.rfind("Im Pfad", 0) != 0) return -1;
    rendered = testhooks::RenderToPNG(r.Form, ShotDir() + "/MainWindow_empty_scan_question.png");
    testhooks::HostKey(r.Form, VK_RETURN);
    pressed.push_back(static_cast<int>(r.Form->Tag));
    return static_cast<int>(mrNone);
  };
  Update();
  EXPECT_TRUE(rendered);
  EXPECT_EQ(std::vector<int>{1}, pressed);  // Return pressed the second button, "Nein"
  // The existing-archive question, then the empty-scan question; no error box between them.
  EXPECT_EQ((std::vector<AnsiString>{A("Das Archiv Urlaub 2003.plr existiert schon. Beschreibungen übernehmen?"),
                                     A("Im Pfad Q:\\CASE\\Fotos\\ wurde keine Datei gefunden, das bisherige "
                                       "Archiv listet 3 Dateien. Archiv trotzdem überschreiben?")}),
            messages);
  EXPECT_EQ(made, Archive());  // Return pressed "Nein"
}

// A folder of the carrier the user may not read: the update says the archive would be
// incomplete instead of "Fertig."; Return answers "Nein", which keeps the old archive.
TEST_F(MainWindowUpdate, AnUnreadableFolderIsAskedAboutWithNoAsDefaultAndKeepsTheOldArchive) {
  const std::string made = Archive();
  const std::string locked = root + "/CASE/Fotos/privat";
  testsupport::WriteBytes(locked + "/d.jpg", "jpg");
  ASSERT_EQ(0, ::chmod(locked.c_str(), 0));
  testsupport::Unlock unlock{locked};
  if (!testsupport::LockHolds(locked)) GTEST_SKIP() << "file modes do not hold here";
  std::vector<int> pressed;
  box = [&](TModalRequest& r) {
    AnsiString text = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))->Caption();
    if (text.rfind("Das Archiv ist", 0) != 0) return -1;
    testhooks::HostKey(r.Form, VK_RETURN);
    pressed.push_back(static_cast<int>(r.Form->Tag));
    return static_cast<int>(mrNone);
  };
  Update();
  EXPECT_EQ(std::vector<int>{1}, pressed);  // Return pressed the second button, "Nein"
  EXPECT_EQ((std::vector<AnsiString>{A("Das Archiv Urlaub 2003.plr existiert schon. Beschreibungen übernehmen?"),
                                     A("Das Archiv ist unvollständig: Das Verzeichnis Q:\\CASE\\Fotos\\privat\\ "
                                       "konnte nicht gelesen werden. Unvollständiges Archiv trotzdem behalten?")}),
            messages);
  EXPECT_EQ(made, Archive());
}

TEST_F(MainWindowUpdate, NewArchiveAfterAnUpdateShowsItsOwnTitleInTheWindow) {
  Update();
  testhooks::HostKey(w, 'N', ssCtrl);
  ASSERT_EQ(3u, dialogTitles.size());
  EXPECT_EQ(u"Neues Archiv erstellen", dialogTitles[0]);
  EXPECT_EQ(u"Archiv aktualisieren", dialogTitles[1]);
  EXPECT_EQ(u"Neues Archiv erstellen", dialogTitles[2]);
}

TEST_F(MainWindowUpdate, CategoryWithBackslashOrBarIsRefusedInTheDialogWithTheFieldKept) {
  std::vector<WideString> kept;
  std::vector<bool> stillOpen;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* d = dynamic_cast<TNeueDatei*>(r.Form);
    if (!d) return static_cast<int>(mrCancel);
    for (const char16_t* typed : {u"Foto\\s", u"Fo|tos"}) {
      d->SetActiveControl(d->KatBox);
      d->KatBox->SetText(WideString());
      testhooks::HostType(d, typed);
      testhooks::Click(d->Okbutton1, 5, 5);
      kept.push_back(d->KatBox->Text());
      stillOpen.push_back(d->ModalResult() == mrNone && d->Visible());
    }
    d->KatBox->SetText(u"Fotos");
    return testhooks::ClickButton("Okbutton1")(r);
  });
  w->NeueDateierstellen1->Click();
  EXPECT_EQ((std::vector<WideString>{u"Foto\\s", u"Fo|tos"}), kept);
  EXPECT_EQ((std::vector<bool>{true, true}), stillOpen);
  const AnsiString refused = A("Der Name der Kategorie darf die Zeichen \\ und | nicht enthalten.");
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(refused, messages[0]);
  EXPECT_EQ(refused, messages[1]);
  EXPECT_NE(std::string::npos, Archive().find("|Kat:Fotos|"));
}

// A stick labelled outside 1252 ("ФОТО"): the folder chooser lists the label whole, the dialog
// proposes it as the title and OK makes the archive of that name. A title of which no file name
// can be made is refused with the dialog left open for another one.
TEST_F(MainWindow, ALabelOutside1252IsProposedWholeAndARefusedTitleKeepsTheDialogOpen) {
  testsupport::WriteBytes(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root +
                                      "\nLabel=\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E\nType=3\nFree=1000\nSize=5000\n"
                                      "Ready=1\n\n[R]\nPath=" + rroot + "\nLabel=DATEN\nType=3\nReady=1\n");
  ReloadDriveTable();
  ClearPathCache();
  const WideString label = u"\u0424\u041E\u0422\u041E";
  {
    TDirDialog chooser(nullptr);
    chooser.AfterConstruction();
    chooser.Pfad.clear();
    chooser.ReadFolder();
    const int q = chooser.List->IndexWhere([](const TDirListItem& it) { return it.Name.rfind(u"Q:", 0) == 0; });
    ASSERT_GE(q, 0);
    EXPECT_EQ(u"Q: " + label, chooser.List->Item(q).Name);
  }
  ASSERT_EQ(nullptr, WartenForm);
  WartenForm = Application()->CreateForm<TWartenForm>();
  struct DropWait {
    ~DropWait() {
      delete WartenForm;
      WartenForm = nullptr;
    }
  } dropWait;
  Start();
  WideString proposed;
  std::vector<bool> stillOpen;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (auto* d = dynamic_cast<TNeueDatei*>(r.Form)) {
      proposed = d->Edit2->Text();
      for (const char16_t* typed : {u"???", u".."}) {
        d->SetActiveControl(d->Edit2);
        d->Edit2->SetText(WideString());
        testhooks::HostType(d, typed);
        testhooks::Click(d->Okbutton1, 5, 5);
        stillOpen.push_back(d->ModalResult() == mrNone && d->Visible() && d->Edit2->Text() == typed);
      }
      d->Edit2->SetText(proposed);
      return testhooks::ClickButton("Okbutton1")(r);
    }
    AnsiString text = r.Text;
    if (r.Form)
      if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) text = l->Caption();
    messages.push_back(text);
    return testhooks::ClickButton("btn0")(r);
  });
  w->MainSettings().Scanpfad = u"Q:\\";
  w->NeueDateierstellen1->Click();
  EXPECT_EQ(label, proposed);
  EXPECT_EQ((std::vector<bool>{true, true}), stillOpen);
  EXPECT_EQ((std::vector<AnsiString>{A("Aus dem Titel \"???\" lässt sich kein Dateiname bilden."),
                                     A("Aus dem Titel \"..\" lässt sich kein Dateiname bilden."), "Fertig."}),
            messages);
  const std::string file = testsupport::ReadBytes(Host("ARCHIV/\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E.plr"));
  EXPECT_NE(std::string::npos, file.find("Source:Q:\\|"));
  // The label as the index keeps such names, so the information window shows it whole.
  EXPECT_NE(std::string::npos, file.find("|Label:" + KeptText(label) + "|")) << file;
  EXPECT_NE(std::string::npos, file.find(" liesmich.txt\r\n"));
  EXPECT_EQ(label, ArchiveTitleWide(w->SelectedArchive()));
}

// An archive whose tree and file list need scroll bars, opened with Enter in the overview: the
// shown window, left alone, asks for no paints of its own.
TEST_F(MainWindow, IdleWindowWithScrollBarsPaintsNoMore) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", ""};
  for (int i = 0; i < 80; ++i) lines.push_back(plr::FolderEntryLine(d, "ORDNER" + std::to_string(100 + i)));
  for (int i = 0; i < 80; ++i) lines.push_back(plr::FileEntryLine(10 + i, d, "DATEI" + std::to_string(100 + i) + ".TXT"));
  lines.push_back("");
  for (int i = 0; i < 80; ++i) {
    lines.push_back("\\ORDNER" + std::to_string(100 + i) + "\\");
    lines.push_back("");
    lines.push_back(plr::FolderEntryLine(d, ".."));
    lines.push_back("");
  }
  lines.push_back(plr::EndMarkerLine(kHome));
  WriteArchive("VIELE", lines);
  kategorie = false;
  Start();
  w->list->SetSelected(Row(w->list, "VIELE"));
  testhooks::SendKey(w, VK_RETURN);
  ASSERT_EQ(kViewArchive, w->ViewMode());
  w->tree->ExpandAll();
  auto settle = [](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Application()->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  settle(500);
  ASSERT_FALSE(w->tree->GetAllRowsFit());
  ASSERT_FALSE(w->list->GetAllRowsFit());
  testhooks::StartHostPaintCount(w);
  settle(1000);
  EXPECT_LE(testhooks::HostPaintCount(w), 3) << "paints in a second without input";
  // A change still paints.
  testhooks::StartHostPaintCount(w);
  testhooks::SendKey(w->list, VK_DOWN);
  settle(200);
  EXPECT_GE(testhooks::HostPaintCount(w), 1);
  testhooks::RenderToPNG(w, ShotDir() + "/main_idle_scrolled.png");
}

// Damaged window keys of the main window: it starts wholly on the screen, at its own size.
TEST_F(MainWindow, DamagedWindowKeysKeepTheMainWindowOnTheScreen) {
  TScreen::SetTestScreenSize(1280, 1024);
  extraIni = "[FensterMainform]\r\nVonOben=-2147483649\r\nLinks=99999999999\r\nHoehe=-400\r\nBreite=0\r\n";
  Start();
  const TRect wa = Screen()->WorkAreaRect();
  EXPECT_GE(w->Left(), wa.Left);
  EXPECT_GE(w->Top(), wa.Top);
  EXPECT_LE(w->Left() + w->Width(), wa.Right);
  EXPECT_LE(w->Top() + w->Height(), wa.Bottom);
  EXPECT_GT(w->Width(), 200);
  EXPECT_GT(w->Height(), 200);
  TScreen::SetTestScreenSize(0, 0);
}

// On a small screen (1024 x 768 at a scale of 2 is 512 x 384) and at the least width, the tool
// bar's buttons and the path label stay in the row the tool panel shows, the label ends before
// the logo, and the window with its status bar fits the screen; a click on "zur Übersicht
// wechseln" acts.
TEST_F(MainWindow, ToolBarAndStatusBarStayReachableOnASmallScreen) {
  TScreen::SetTestScreenSize(512, 384);
  WriteArchive("CD1", CdLines());
  Start();
  const TRect wa = Screen()->WorkAreaRect();
  EXPECT_LE(w->Top() + w->Height(), wa.Bottom) << "the status bar is below the screen";
  EXPECT_LE(w->Left() + w->Width(), wa.Right);
  for (int width : {860, 500}) {
    SCOPED_TRACE(width);
    w->SetBounds(0, 0, width, std::min(400, wa.Height()));
    for (TControl* c : std::initializer_list<TControl*>{w->NeueDateierstellen, w->Suchenbtn, w->MaindirBtn, w->updirbtn,
                                                         w->aktpfadcpt}) {
      EXPECT_LT(c->Top(), 30) << c->Name() << " went to a second row";
      EXPECT_LE(c->Left() + c->Width(), w->ToolPanel->ClientWidth()) << c->Name();
    }
    EXPECT_GT(w->aktpfadcpt->Width(), 100);
    EXPECT_LE(w->aktpfadcpt->Left() + w->aktpfadcpt->Width(), w->LogoPanel->Left());
  }
  EXPECT_TRUE(testhooks::RenderToPNG(w, ShotDir() + "/mainwindow_narrow.png"));
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  testhooks::Click(w->MaindirBtn, 10, 10);
  EXPECT_EQ(kViewOverview, w->ViewMode());
  TScreen::SetTestScreenSize(0, 0);
}

// A damaged packed ini file at the start: one message that names it and what became of it.
TEST_F(MainWindow, DamagedPackedIniGivesOneMessageAtTheStart) {
  std::string block;
  ASSERT_TRUE(LzhPack("[Einstellungen]\r\nKategorie=1\r\n", block, false));
  block[12] = block[13] = block[14] = '\xFF';
  testsupport::WriteBytes(Host("DATA/Pelorin.ini"), block);
  const TIniMessageProc iniHook = IniMessageHook;
  const LzhMessageProc lzhHook = LzhMessageHook;
  InstallMessageSeams();
  testhooks::SetModalHandler(Press("btn0"));
  w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  IniMessageHook = iniHook;
  LzhMessageHook = lzhHook;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("R:\\DATA\\Pelorin.ini"), AnsiString::npos) << messages[0];
  EXPECT_NE(messages[0].find(A("beschädigt")), AnsiString::npos) << messages[0];
  EXPECT_NE(messages[0].find("Pelorin.ini.defekt"), AnsiString::npos) << messages[0];
  EXPECT_EQ(testsupport::ReadBytes(Host("DATA/Pelorin.ini.defekt")), block);
}

// The point of a visible row of a view, found as the mouse would.
TPoint RowPoint(Tmylistview* v, tmylistitem* r) {
  for (int y = 0; y < v->Height(); ++y)
    if (r && v->GetItemAt(60, y) == r) return TPoint{60, y + 3};
  ADD_FAILURE() << "row not visible";
  return TPoint{0, 0};
}

// An archive whose top folder holds the folders ORDNER01 to ORDNER12.
plr::ArchiveLines ManyFolderLines() {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", ""};
  for (int i = 1; i <= 12; ++i) lines.push_back(plr::FolderEntryLine(d, "ORDNER" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  lines.push_back("");
  for (int i = 1; i <= 12; ++i) {
    lines.push_back("\\ORDNER" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\\");
    lines.push_back("");
    lines.push_back(plr::FolderEntryLine(d, ".."));
    lines.push_back(plr::FileEntryLine(10 + i, d, "DATEI.TXT"));
    lines.push_back("");
  }
  lines.push_back(plr::EndMarkerLine(kHome));
  return lines;
}

// A host double click on an archive of the category tree, which lies below other archives: the
// press that arrives as the double click must not select the folder row of the new tree under
// the pointer and its release must not click it, so the archive opens at its top folder with
// the first row selected.
TEST_F(MainWindow, MouseDoubleClickOnAnArchiveOpensItAtItsTopFolder) {
  for (const char* t : {"AAA1", "AAA2", "AAA3", "AAA4"}) WriteArchive(t, CdLines());
  WriteArchive("CD1", ManyFolderLines());
  Start();
  tmylistitem* neu = Row(w->tree, "Neu");
  ASSERT_NE(nullptr, neu);
  neu->SetExpanded(true);
  testhooks::RenderToBitmap(w);
  const TPoint p = RowPoint(w->tree, Row(w->tree, "CD1"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testhooks::HostDblClick(w->tree, p.X, p.Y);
    ASSERT_EQ(kViewArchive, w->ViewMode());
    // A folder row of the archive lies where the archive's row was.
    ASSERT_NE(nullptr, w->tree->GetItemAt(p.X, p.Y));
    ASSERT_NE(w->tree->GetFirst(), w->tree->GetItemAt(p.X, p.Y));
    EXPECT_EQ("?:\\", w->Model().CurrentFolder());
    EXPECT_EQ(w->tree->GetFirst(), w->tree->GetSelected());
    EXPECT_EQ(13, w->list->GetCount());
    // Back to the overview for the next round.
    w->StammwechselbtnClick();
    ASSERT_EQ(kViewOverview, w->ViewMode());
    if (tmylistitem* n = Row(w->tree, "Neu")) n->SetExpanded(true);
    testhooks::RenderToBitmap(w);
    ASSERT_NE(nullptr, w->tree->GetItemAt(p.X, p.Y));
    ASSERT_EQ("CD1", WideToAnsi(w->tree->GetItemAt(p.X, p.Y)->GetCaption()));
  }
}


// Reads the host's events until the queue is empty.
void DrainHostEvents() {
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
}

// An archive whose folder GROSS holds n files: entering it shows the wait window.
plr::ArchiveLines LargeFolderLines(int n) {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", "",
                             plr::FolderEntryLine(d, "GROSS"), plr::FileEntryLine(5, d, "README.TXT"), "",
                             "\\GROSS\\", "", plr::FolderEntryLine(d, "..")};
  for (int i = 0; i < n; ++i) lines.push_back(plr::FileEntryLine(100 + i, d, "DATEI" + std::to_string(1000 + i) + ".TXT"));
  lines.push_back("");
  lines.push_back(plr::EndMarkerLine(kHome));
  return lines;
}

// A folder entered by a double click of the host's mouse: the wait window of a large folder
// reads the host's events while the main window takes no input, the release of the double
// click among them. The next click on a tool button reaches the button, not the list's header.
TEST_F(MainWindow, ToolButtonClickAfterEnteringALargeFolderByDoubleClickReachesTheButton) {
  for (int n : {450, 550}) {
    SCOPED_TRACE(n);
    WriteArchive("GROSS", LargeFolderLines(n));
    kategorie = false;
    Start();
    TWartenForm wait(nullptr);
    ASSERT_EQ(&wait, WartenForm);
    ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\GROSS.plr"));
    w->RefreshView();
    (void)testhooks::RenderToBitmap(w);
    const TPoint p = RowPoint(w->list, Row(w->list, "GROSS"));
    testhooks::HostQueueDblClick(w->list, p.X, p.Y);
    DrainHostEvents();
    ASSERT_EQ("?:\\GROSS\\", w->Model().CurrentFolder());
    ASSERT_EQ(n + 1, w->list->GetCount());
    const bool up = w->list->SortUp();
    testhooks::HostQueueClick(w->MaindirBtn, 10, 10);
    DrainHostEvents();
    EXPECT_EQ(kViewOverview, w->ViewMode()) << "the click went elsewhere";
    EXPECT_EQ(up, w->list->SortUp()) << "the click sorted the list";
    Drop();
  }
}

// An archive of some 8 MB as the scan of a full disk writes it: 200 folders of 1000 files.
plr::ArchiveLines LargeArchiveLines() {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  plr::ArchiveLines lines = {plr::HeaderLine("Pelorin", kHome), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", ""};
  for (int f = 0; f < 200; ++f) lines.push_back(plr::FolderEntryLine(d, "ORDNER" + std::to_string(f)));
  lines.push_back("");
  for (int f = 0; f < 200; ++f) {
    lines.push_back("\\ORDNER" + std::to_string(f) + "\\");
    lines.push_back("");
    lines.push_back(plr::FolderEntryLine(d, ".."));
    for (int i = 0; i < 1000; ++i) lines.push_back(plr::FileEntryLine(1000 + i, d, "BILD" + std::to_string(i) + ".JPG"));
    lines.push_back("");
  }
  lines.push_back(plr::EndMarkerLine(kHome));
  return lines;
}

// What the wait window shows each time it reads the host's events (the moments the user sees
// it): its text and bar, and a PNG once the bar is half-way. The fake tick clock moves on at
// each read, so the bar reads the events again at its next move.
struct WaitWatch {
  struct Seen {
    AnsiString text;
    float bar;
  };
  TWartenForm& wait;
  std::string png;
  std::vector<Seen> seen;
  bool shot = false;
  WaitWatch(TWartenForm& w, std::string p) : wait(w), png(std::move(p)) {
    testhooks::UseFakeClock(true);
    SetWaitProcessMessagesHook([this] {
      if (wait.Visible() && wait.Running()) {
        seen.push_back({wait.Panel1->Caption(), wait.balk->Pro()});
        if (!shot && wait.balk->Pro() >= 0.5f) {
          shot = true;
          EXPECT_TRUE(testhooks::RenderToPNG(&wait, png));
        }
      }
      Application()->ProcessMessages();
      testhooks::AdvanceFakeClock(100);
    });
  }
  ~WaitWatch() {
    SetWaitProcessMessagesHook(nullptr);
    testhooks::UseFakeClock(false);
  }
  // The bar moved from its start through many values between 0 and 100 % in order.
  void ExpectTheBarMoved(const char* text) const {
    ASSERT_FALSE(seen.empty()) << "no wait window";
    std::set<int> between;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(text, seen[i].text);
      EXPECT_LE(seen[i].bar, 1.0f);
      if (i > 0) {
        EXPECT_LE(seen[i - 1].bar, seen[i].bar) << i;
      }
      if (seen[i].bar > 0 && seen[i].bar < 1) between.insert(static_cast<int>(seen[i].bar * 100));
    }
    EXPECT_LE(seen.front().bar, 0.05f) << "the bar starts at the beginning";
    EXPECT_GE(between.size(), 10u) << "the bar stood still";
    EXPECT_TRUE(shot) << "the bar never reached half-way";
  }
};

// A large archive opened by a double click in the overview: the wait window's bar moves on
// with the bytes read, and stands at none of its old places when the archive is opened again.
TEST_F(MainWindow, WaitWindowOfALargeArchiveShowsHowMuchIsRead) {
  WriteArchive("GROSS", LargeArchiveLines());
  WriteArchive("CD1", CdLines());
  Start();
  TWartenForm wait(nullptr);
  ASSERT_EQ(&wait, WartenForm);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    tmylistitem* neu = Row(w->tree, "Neu");
    ASSERT_NE(nullptr, neu);
    neu->SetExpanded(true);
    (void)testhooks::RenderToBitmap(w);
    const TPoint p = RowPoint(w->tree, Row(w->tree, "GROSS"));
    WaitWatch watch(wait, ShotDir() + "/wait_archive_open.png");
    testhooks::HostQueueDblClick(w->tree, p.X, p.Y);
    DrainHostEvents();
    ASSERT_EQ(kViewArchive, w->ViewMode());
    EXPECT_EQ(201, w->Model().FolderCount());
    EXPECT_FALSE(wait.Visible());
    watch.ExpectTheBarMoved("Archiv einlesen");
    testhooks::HostKeyEvent(w, testhooks::hkBackspace, testhooks::hmNone, u"\b");
    ASSERT_EQ(kViewOverview, w->ViewMode());
  }
}

// The information window of the large archive as it comes up: its counts, and whether the
// wait window still stood beside it.
struct InfoSeen {
  std::vector<WideString> counts;
  bool waitShown = true;
  explicit InfoSeen(TWartenForm& wait) {
    testhooks::PushModalAnswer([this, &wait](TModalRequest& r) {
      auto* f = dynamic_cast<TArchivInfoForm*>(r.Form);
      if (!f) return int(mrCancel);
      waitShown = wait.Visible();
      counts = {f->anzdirtxt->Text(), f->anzdattxt->Text()};
      return int(mrCancel);
    });
  }
  void ExpectTheCountsAfterTheWait() const {
    EXPECT_FALSE(waitShown) << "the wait window stays over the information window";
    EXPECT_EQ((std::vector<WideString>{u"201", u"200.000"}), counts);
  }
};

// "Archivinformationen..." (Alt+Enter) on a large archive reads it behind the wait window with
// its bar moving on, in the overview and again in the open archive; the window then shows the
// counts and takes the keys.
TEST_F(MainWindow, ArchiveInformationOnALargeArchiveShowsTheWaitWindowWhileItReads) {
  WriteArchive("GROSS", LargeArchiveLines());
  Start();
  TWartenForm wait(nullptr);
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  const TPoint p = RowPoint(w->tree, Row(w->tree, "GROSS"));
  testhooks::HostQueueClick(w->tree, p.X, p.Y);
  DrainHostEvents();
  ASSERT_EQ("GROSS", w->SelectedArchive());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      testhooks::HostKeyEvent(w, testhooks::hkReturn, testhooks::hmNone, u"\r");
      ASSERT_EQ(kViewArchive, w->ViewMode());
    }
    InfoSeen info(wait);
    WaitWatch watch(wait, ShotDir() + "/wait_archive_info.png");
    testhooks::HostKeyEvent(w, testhooks::hkReturn, testhooks::hmAlt, WideString());
    watch.ExpectTheBarMoved("Archiv einlesen");
    info.ExpectTheCountsAfterTheWait();
  }
}

// Keys and clicks while a large archive is read, the way an impatient user gives them: to the
// wait window (Escape, Alt+A of its hidden "&Abbruch", a click where that button sits) or to
// the blocked main window (Escape, Return, a second double click on the archive). The read
// cannot be cancelled: the wait window closes, the archive opens, or the information window
// shows its counts, and the main window takes the keys afterwards.
TEST_F(MainWindow, InputDuringTheReadOfALargeArchiveNeitherCancelsNorKeepsTheWaitWindow) {
  WriteArchive("GROSS", LargeArchiveLines());
  Start();
  TWartenForm wait(nullptr);
  Row(w->tree, "Neu")->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  const TPoint p = RowPoint(w->tree, Row(w->tree, "GROSS"));
  namespace th = testhooks;
  using Input = std::function<void()>;
  auto key = [](TCustomForm* f, uint32_t k, unsigned m, const char16_t* t) -> Input {
    return [=] { th::HostKeyEvent(f, k, m, t); };
  };
  const TPoint b{wait.Abbruchbutton1->Left() + 10, wait.Abbruchbutton1->Top() + 10};
  const std::pair<const char*, Input> inputs[] = {
      {"Escape on the wait window", key(&wait, th::hkEscape, th::hmNone, u"\x1b")},
      {"Alt+A on the wait window", key(&wait, 'A', th::hmAlt, u"a")},
      {"a click where \"&Abbruch\" sits", [&] { th::HostQueueClick(wait.PanelBtn1, b.X, b.Y); }},
      {"Escape on the main window", key(w, th::hkEscape, th::hmNone, u"\x1b")},
      {"Return on the main window", key(w, th::hkReturn, th::hmNone, u"\r")},
      {"a second double click", [&] { th::HostQueueDblClick(w->tree, p.X, p.Y); }},
  };
  testhooks::UseFakeClock(true);
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    int given = 0;
    SetWaitProcessMessagesHook([&] {
      if (wait.Visible() && wait.Running() && given < 2) {
        ++given;
        input();
      }
      Application()->ProcessMessages();
      testhooks::AdvanceFakeClock(100);
    });
    // Opened by a double click in the overview.
    ASSERT_EQ(kViewOverview, w->ViewMode());
    testhooks::HostQueueDblClick(w->tree, p.X, p.Y);
    DrainHostEvents();
    EXPECT_EQ(2, given) << "the input came while the wait window ran";
    EXPECT_EQ(kViewArchive, w->ViewMode());
    EXPECT_EQ(201, w->Model().FolderCount());
    EXPECT_FALSE(wait.Visible());
    EXPECT_TRUE(w->Enabled());
    // Its information window (Alt+Enter) reads it again.
    given = 0;
    InfoSeen info(wait);
    testhooks::HostKeyEvent(w, testhooks::hkReturn, testhooks::hmAlt, WideString());
    DrainHostEvents();
    EXPECT_EQ(2, given);
    info.ExpectTheCountsAfterTheWait();
    EXPECT_FALSE(wait.Visible());
    SetWaitProcessMessagesHook(nullptr);
    // The keys act in the main window: Backspace goes back to the overview.
    testhooks::HostKeyEvent(w, testhooks::hkBackspace, testhooks::hmNone, u"\b");
    ASSERT_EQ(kViewOverview, w->ViewMode());
  }
  testhooks::UseFakeClock(false);
}

// A double click on an archive in the overview puts the focus where Enter puts it: in the
// file list, so Backspace goes back and Down moves in the list.
TEST_F(MainWindow, DoubleClickOnAnArchiveInTheTreePutsTheFocusInTheFileList) {
  WriteArchive("CD1", CdLines());
  Start();
  tmylistitem* neu = Row(w->tree, "Neu");
  ASSERT_NE(nullptr, neu);
  neu->SetExpanded(true);
  (void)testhooks::RenderToBitmap(w);
  const TPoint p = RowPoint(w->tree, Row(w->tree, "CD1"));
  testhooks::HostQueueDblClick(w->tree, p.X, p.Y);
  DrainHostEvents();
  ASSERT_EQ(kViewArchive, w->ViewMode());
  EXPECT_EQ("?:\\", w->Model().CurrentFolder());
  EXPECT_EQ(w->list, Screen()->ActiveControl());
  testhooks::HostKeyEvent(w, testhooks::hkDown, testhooks::hmNone, WideString());
  EXPECT_EQ(1, w->list->ItemIndex()) << "Down moves in the file list";
  testhooks::HostKeyEvent(w, testhooks::hkBackspace, testhooks::hmNone, u"\b");
  EXPECT_EQ(kViewOverview, w->ViewMode()) << "Backspace goes back to the overview";
}


// The data folder cannot be written when the program ends: the close says so, naming the file,
// and the old ini file stays as it was.
TEST_F(MainWindow, IniFileThatCannotBeSavedAtTheEndIsReported) {
  WriteArchive("CD1", CdLines());
  Start();
  const std::string before = testsupport::ReadBytes(Host("DATA/Pelorin.ini"));
  ASSERT_TRUE(testsupport::DropPermissionOverride());
  namespace fs = std::filesystem;
  fs::permissions(Host("DATA"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Restore {
    std::string dir;
    ~Restore() { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add); }
  } restore{Host("DATA")};
  testhooks::SetModalHandler([this](TModalRequest& r) {
    if (r.Form)
      if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) messages.push_back(l->Caption());
    return int(mrOk);
  });
  w->Close();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(A("Die Einstellungen konnten nicht in der Datei R:\\DATA\\Pelorin.ini gespeichert werden."),
            messages[0]);
  EXPECT_EQ(before, testsupport::ReadBytes(Host("DATA/Pelorin.ini")));
}
