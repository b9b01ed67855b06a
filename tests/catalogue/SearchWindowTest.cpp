// The search window on fixture archives of a test drive: the hit list and its columns, the
// hit limit and its status text, the double click that opens a hit, the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/SuchText_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_laufbalken_.h"
#include "controls/tools_checkbox.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

const char* kHome = "http://h";

plr::ArchiveLines Cd1() {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1"};
  const plr::ArchiveLines rest = {
      "\\", "",
      plr::FolderEntryLine("04.04.04 04:04", "FOTOS"),
      plr::FileEntryLine(43, "24.03.03 09:05", "Readme.txt"),
      "",
      "\\FOTOS\\", "",
      plr::FileEntryLine(1234, "04.07.99 23:59", "bild1.jpg"),
      plr::FileEntryLine(5, "15.08.03 12:00", "urlaub.TXT"),
      "",
      "\\URLAUB\\", "",
      plr::FileEntryLine(7, "01.02.03 04:05", "strand.jpg"),
      "",
      plr::EndMarkerLine(kHome),
      "\\README.TXT", " Allgemeines zum Urlaub",
      "\\URLAUB\\STRAND.JPG", " Sonne am Meer",
  };
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

std::vector<std::string> Cells(tmylistitem* row) {
  std::vector<std::string> out;
  for (int i = 0; i < row->Cells()->Count(); ++i) out.push_back(WideToAnsi(row->Cells()->Items(i)->Text()));
  return out;
}

class SearchWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    root = testsupport::ScratchDir("searchwin");
    drives = testsupport::ScratchDir("searchwindrives") + "/drives.ini";
    testsupport::UseDriveFile(drives, "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\n");
    std::filesystem::create_directories(root + "/PLR");
    // The window's ini file in a folder of this test.
    savedData = ProgrammInfo.DataDir;
    savedName = ProgrammInfo.Name;
    savedTerminating = Terminating;
    ProgrammInfo.DataDir = WinPath(testsupport::ScratchDir("searchwindata")) + "\\";
    ProgrammInfo.Name = "pelorin";
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) messages.push_back(l->Caption());
      return mrOk;
    });
    window = new TSuchForm(Application());
    window->AfterConstruction();
    window->ArchiveDir = "Q:\\PLR\\";
    window->ArchiveCount = 1;
    window->OnOpenHit = [this](const AnsiString& plr, const AnsiString& folder, const AnsiString& name) {
      opened.push_back(plr + "|" + folder + "|" + name);
    };
  }
  void TearDown() override {
    window->Hide();
    delete window;
    testhooks::ClearModalHooks();
    testsupport::DropDriveFile();
    ProgrammInfo.DataDir = savedData;
    ProgrammInfo.Name = savedName;
    // Deleting a print window marks the program as ending (as at its exit).
    Terminating = savedTerminating;
  }
  void Write(const std::string& name, const plr::ArchiveLines& lines) {
    testsupport::WriteBytes(root + "/PLR/" + name, JoinArchiveLines(lines));
    ClearPathCache();
  }
  // Types the term into the field and clicks Start.
  void Run(const char* term) {
    window->Show();
    window->Suchtext->SetText(A(term));
    ASSERT_TRUE(window->suchbtn->Enabled());
    window->suchbtn->Click();
  }

  std::string root, drives;
  AnsiString savedData, savedName;
  bool savedTerminating = false;
  TSuchForm* window = nullptr;
  std::vector<AnsiString> opened, messages;
};

}  // namespace

TEST_F(SearchWindow, HitsFillTheListWithArchiveFolderNameDescriptionAndDate) {
  Write("CD1.plr", Cd1());
  EXPECT_EQ(A("Text oder Datei suchen..."), window->Caption());
  window->Show();
  window->Suchtext->SetText(A("u"));
  EXPECT_FALSE(window->suchbtn->Enabled());  // one character cannot start
  Run("urlaub");
  ASSERT_EQ(3, window->list->GetCount());
  const std::vector<std::vector<std::string>> want = {
      {"CD1", "\\FOTOS\\", "urlaub.TXT", "", "15.08.2003 12:00:00"},
      {"CD1", "\\", "Readme.txt", "Allgemeines zum Urlaub  ", "24.03.2003 09:05:00"},
      {"CD1", "\\URLAUB\\", "strand.jpg", "Sonne am Meer  ", "01.02.2003 04:05:00"}};
  for (int k = 0; k < 3; ++k) {
    tmylistitem* row = window->list->Items()->GetItem(k);
    EXPECT_EQ(want[k], Cells(row));
    const Tname* hit = TSuchForm::HitOf(row);
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(want[k][2], hit->Name);
  }
  EXPECT_EQ(A("Der Suchbegriff wurde 3 Mal gefunden"), window->Statuscpt->SimpleText());
  EXPECT_TRUE(window->druckbtn->Enabled());
  EXPECT_EQ(window->list->GetFirst(), window->list->GetSelected());
  EXPECT_FALSE(WartenForm && WartenForm->Running());
  // Unticking "Beschreibung" hides its column at once; the next search still finds descriptions.
  window->DescChk->SetChecked(true);  // the ini file may hold an earlier state
  window->DescChk->Click();
  EXPECT_FALSE(window->list->Columns()->GetColumn(3)->Visible());
  EXPECT_TRUE(window->list->Columns()->GetColumn(4)->Visible());
  Run("meer");
  ASSERT_EQ(1, window->list->GetCount());
  EXPECT_EQ("strand.jpg", TSuchForm::HitOf(window->list->GetFirst())->Name);
}

TEST_F(SearchWindow, StopsAtOneThousandAndOneRowsAndSaysSo) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1", "\\", ""};
  for (int k = 0; k < 1200; ++k) l.push_back(plr::FileEntryLine(k, "01.01.05 10:00", "treffer" + std::to_string(k)));
  l.push_back("");
  l.push_back(plr::EndMarkerLine(kHome));
  Write("VIEL.plr", l);
  Run("treffer");
  EXPECT_EQ(1001, window->list->GetCount());
  EXPECT_TRUE(window->LastResult().LimitReached);
  EXPECT_EQ(A("Abbruch. Der Suchbegriff wurde 1.001 Mal gefunden"), window->Statuscpt->SimpleText());
  EXPECT_EQ("treffer1000", TSuchForm::HitOf(window->list->Items()->GetItem(1000))->Name);
}

// "&Abbruch" on the wait window, clicked with the host's mouse or pressed as Escape while the
// search reads nine archives: the status says the search was cancelled, after hits or before
// the first one, no box claims the term is nowhere, and the search window stays with its hits
// (the Escape was the wait window's).
TEST_F(SearchWindow, AbbruchOnTheWaitWindowSaysTheSearchWasCancelled) {
  for (char c = 'A'; c <= 'I'; ++c) Write(std::string(1, c) + ".plr", Cd1());
  window->ArchiveCount = 9;
  TWartenForm wait(nullptr);
  wait.AfterConstruction();
  window->Warten = &wait;
  testhooks::UseFakeClock(true);
  struct Case { int clickAt; const char* term; const char* status; int rows; bool escape; };
  // The wait window reads the events first as it starts, before any archive; next, once its
  // bar moved on after the first archive.
  const Case cases[] = {{2, "urlaub", "Abbruch. Der Suchbegriff wurde 3 Mal gefunden", 3, false},
                        {1, "*.jpg", "Abbruch. Der Suchbegriff wurde 0 Mal gefunden", 0, false},
                        {2, "urlaub", "Abbruch. Der Suchbegriff wurde 3 Mal gefunden", 3, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.term) + (k.escape ? ", Escape" : ", click"));
    int reads = 0;
    SetWaitProcessMessagesHook([&] {
      if (++reads == k.clickAt) {
        if (k.escape) testhooks::HostKeyEvent(&wait, testhooks::hkEscape, testhooks::hmNone, u"\x1b");
        else testhooks::HostQueueClick(wait.Abbruchbutton1, 10, 10);
      }
      Application()->ProcessMessages();
      testhooks::AdvanceFakeClock(100);
    });
    messages.clear();
    Run(k.term);
    SetWaitProcessMessagesHook(nullptr);
    EXPECT_TRUE(window->LastResult().Cancelled);
    EXPECT_FALSE(wait.Visible());
    EXPECT_EQ(k.rows, window->list->GetCount());
    EXPECT_EQ(A(k.status), window->Statuscpt->SimpleText());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(window->Visible());
  }
  testhooks::UseFakeClock(false);
  window->Warten = nullptr;
}

TEST_F(SearchWindow, NoHitTellsTheUserAndLeavesTheListEmpty) {
  Write("CD1.plr", Cd1());
  Run("gibtsnicht");
  EXPECT_EQ(0, window->list->GetCount());
  EXPECT_FALSE(window->druckbtn->Enabled());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("Suchtext nicht gefunden.", messages.back());
  EXPECT_EQ(window->Suchtext, window->ActiveControl());
}

TEST_F(SearchWindow, DoubleClickOpensTheHitThroughTheCallback) {
  Write("CD1.plr", Cd1());
  Write("CD2.plr", Cd1());
  Run("strand");
  ASSERT_EQ(2, window->list->GetCount());
  window->list->UpdateLayout();
  // The second row, clicked twice where its name stands.
  const int y = window->list->HeaderHeight() + window->list->RowHeight() + window->list->RowHeight() / 2;
  testhooks::Click(window->list, 250, y);
  testhooks::DblClick(window->list, 250, y);
  ASSERT_EQ(1u, opened.size());
  const Tname* hit = TSuchForm::HitOf(window->list->GetSelected());
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ("Q:\\PLR\\" + hit->Archive() + ".plr|\\URLAUB\\|strand.jpg", opened[0]);
  EXPECT_EQ(window->list->Items()->GetItem(1), window->list->GetSelected());
  // No selected row: nothing is opened.
  window->list->Clear();
  window->ListDblClick();
  EXPECT_EQ(1u, opened.size());
}

// By keyboard: Enter in the field searches; with the hit list focused (a click on a row),
// Enter opens the chosen hit and keeps the list; back in the field Enter searches again.
TEST_F(SearchWindow, EnterInTheHitListOpensTheHitAndInTheFieldSearches) {
  Write("CD1.plr", Cd1());
  Write("CD2.plr", Cd1());
  window->Show();
  ASSERT_EQ(window->Suchtext, window->ActiveControl());
  testhooks::HostType(window, u"strand");
  testhooks::HostKey(window, VK_RETURN);
  ASSERT_EQ(2, window->list->GetCount());
  EXPECT_TRUE(opened.empty());
  window->list->UpdateLayout();
  const int y = window->list->HeaderHeight() + window->list->RowHeight() + window->list->RowHeight() / 2;
  testhooks::Click(window->list, 250, y);
  ASSERT_EQ(window->list, window->ActiveControl());
  EXPECT_EQ(Screen()->ActiveForm(), window);
  EXPECT_TRUE(window->list->Focused());
  tmylistitem* chosen = window->list->Items()->GetItem(1);
  ASSERT_EQ(chosen, window->list->GetSelected());
  testhooks::HostKey(window, VK_RETURN);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("Q:\\PLR\\" + TSuchForm::HitOf(chosen)->Archive() + ".plr|\\URLAUB\\|strand.jpg", opened[0]);
  EXPECT_EQ(chosen, window->list->GetSelected());
  EXPECT_EQ(2, window->list->GetCount());
  // The field again: Enter is the search, which starts over at the first hit.
  window->Suchtext->SetFocus();
  testhooks::HostKey(window, VK_RETURN);
  EXPECT_EQ(1u, opened.size());
  EXPECT_EQ(window->list->GetFirst(), window->list->GetSelected());
}

TEST_F(SearchWindow, PrintsTheRowsOnTheJobTheMainWindowGives) {
  struct Job : TSuchPrintJob {
    std::vector<std::string> lines;
    void ResetJob() override {}
    void SetHeaderTexts(const AnsiString&, const AnsiString&, const AnsiString&, const AnsiString&) override {}
    void AddHeading(const AnsiString& t) override { lines.push_back("# " + t); }
    void AddLine(const AnsiString& t) override { lines.push_back(t); }
    void AddEmptyLine() override {}
    void AddBlockStart() override {}
    void AddTableSpec(const AnsiString&) override {}
    void ShowModal() override { lines.push_back("show"); }
  } job;
  window->PrintJob = [&job]() -> TSuchPrintJob* { return &job; };
  Write("CD1.plr", Cd1());
  Run("strand");
  window->druckbtn->Click();
  const std::vector<std::string> want = {"# Suchergebnis", "Suchbegriff: STRAND", "# PLR-Datei: CD1",
                                         "Pfad|Dateiname", "\\URLAUB\\|strand.jpg",
                                         A("Der Suchbegriff wurde 1 Mal gefunden"), "show"};
  EXPECT_EQ(want, job.lines);
}

// Hits of two archives whose names have no 1252 form: the list names each by its own name, and
// the printed page (read back from the saved PDF) has a heading for each, not one for both.
TEST_F(SearchWindow, HitsOfArchivesNamedOutside1252PrintUnderTheirOwnNames) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  Write("Привет.plr", Cd1());
  Write("Мирный.plr", Cd1());
  window->ArchiveCount = 2;
  auto* druck = new TDruck(Application());
  druck->AfterConstruction();
  window->PrintJob = [] { return PrintWindowJob(); };
  Run("strand");
  ASSERT_EQ(2, window->list->GetCount());
  std::vector<WideString> shown;
  for (tmylistitem* r : window->list->RowList()) shown.push_back(r->Cells()->Items(0)->Text());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ((std::vector<WideString>{W("Мирный"), W("Привет")}), shown);

  const std::string pdf = testsupport::ScratchDir("hitpdf") + "/treffer.pdf";
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* d = dynamic_cast<TDruck*>(r.Form);
    EXPECT_NE(nullptr, d);
    if (d) {
      EXPECT_TRUE(d->SavePdfTo(WinPathW(pdf)));
    }
    return int(mrCancel);
  });
  window->druckbtn->Click();
  const std::string text = testsupport::Shell("pdftotext -enc UTF-8 '" + pdf + "' -");
  auto count = [&](const std::string& s) {
    int n = 0;
    for (size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(1, count("PLR-Datei: Привет")) << text;
  EXPECT_EQ(1, count("PLR-Datei: Мирный")) << text;
  EXPECT_EQ(2, count("strand.jpg")) << text;
  EXPECT_EQ(0, count("?")) << text;
  // The print window lives on; the next search fills the list anew.
  Run("bild1");
  ASSERT_EQ(2, window->list->GetCount());
  EXPECT_EQ(A("Der Suchbegriff wurde 2 Mal gefunden"), window->Statuscpt->SimpleText());
  for (tmylistitem* r : window->list->RowList()) EXPECT_EQ(W("bild1.jpg"), r->Cells()->Items(2)->Text());
  delete druck;
}

TEST_F(SearchWindow, Screenshot) {
  Write("CD1.plr", Cd1());
  Write("CD2.plr", Cd1());
  window->SetBounds(0, 0, 760, 360);
  Run("*.jpg");
  const std::string dir = testsupport::ScreenshotDir();
  (void)testhooks::RenderToBitmap(window);
  EXPECT_TRUE(testhooks::RenderToPNG(window, dir + "/SearchWindow.png"));
}

TEST_F(SearchWindow, BarInADescriptionStaysInTheDescriptionCell) {
  plr::ArchiveLines l = Cd1();
  l.push_back("\\FOTOS\\BILD1.JPG");
  l.push_back(" See | Berge");
  Write("CD1.plr", l);
  Run("bild1");
  ASSERT_EQ(1, window->list->GetCount());
  EXPECT_EQ((std::vector<std::string>{"CD1", "\\FOTOS\\", "bild1.jpg", "See | Berge  ", "04.07.1999 23:59:00"}),
            Cells(window->list->GetFirst()));
}

TEST_F(SearchWindow, MaximisedStateSurvivesLosingTheFocusAndTheNextStart) {
  window->Show();
  window->SetBounds(40, 30, 720, 420);
  window->SetWindowState(wsMaximized);
  const TRect wa = Screen()->WorkAreaRect();
  ASSERT_EQ(wa.Width(), window->Width());
  // Another window takes the focus: the search window saves its state and stays maximised.
  TForm other(nullptr);
  other.Show();
  EXPECT_NE(Screen()->ActiveForm(), window);
  EXPECT_EQ(wsMaximized, window->WindowState());
  EXPECT_EQ(wa.Width(), window->Width());
  EXPECT_EQ(wa.Height(), window->Height());
  // The ini file holds the normal bounds and the state apart.
  {
    TIniFile2 ini(FormIniFileName());
    const AnsiString sec = FormIniSection(window->Name(), "");
    EXPECT_EQ(720, ini.ReadInteger(sec, "Breite", 0));
    EXPECT_EQ(420, ini.ReadInteger(sec, "Hoehe", 0));
    EXPECT_EQ(40, ini.ReadInteger(sec, "Links", 0));
  }
  other.Hide();
  window->Close();
  EXPECT_EQ(wsMaximized, window->WindowState());
  delete window;
  // The next start opens maximised over the normal bounds it keeps.
  window = new TSuchForm(Application());
  window->AfterConstruction();
  EXPECT_EQ(wsMaximized, window->WindowState());
  window->Show();
  EXPECT_EQ(wa.Width(), window->Width());
  window->Close();
  TIniFile2 ini(FormIniFileName());
  EXPECT_EQ(720, ini.ReadInteger(FormIniSection(window->Name(), ""), "Breite", 0));
}

TEST_F(SearchWindow, TopRowAndTimeColumnFitTheirTextsAtAnyWidth) {
  Write("CD1.plr", Cd1());
  window->DescChk->SetChecked(true);
  window->Zeitchk->SetChecked(true);
  window->Show();
  for (int width : {700, 1100}) {
    SCOPED_TRACE(width);
    window->SetBounds(0, 0, width, 400);
    Run("ur");
    TCanvas* c = window->Canvas();
    // No two controls of the top panel overlap; each shows its whole caption.
    std::vector<TControl*> top;
    for (int i = 0; i < window->Panel1->ControlCount(); ++i)
      if (window->Panel1->Controls(i)->Visible()) top.push_back(window->Panel1->Controls(i));
    for (size_t a = 0; a < top.size(); ++a) {
      EXPECT_LE(top[a]->Left() + top[a]->Width(), window->Panel1->ClientWidth()) << top[a]->Name();
      for (size_t b = a + 1; b < top.size(); ++b) {
        TRect x = top[a]->BoundsRect(), y = top[b]->BoundsRect(), i{};
        EXPECT_FALSE(IntersectRect(i, x, y)) << top[a]->Name() << " / " << top[b]->Name();
      }
    }
    c->SetFont(*window->Label2->Font());
    EXPECT_GE(window->Label2->Width(), c->TextWidth(window->Label2->Caption()));
    for (TMyCheckbox* box : {window->DescChk, window->Zeitchk})
      EXPECT_GE(box->Width(), box->AutoSizeExtent().cx) << box->Name();
    // The time column shows a date with its time, clear of the header's menu button.
    c->SetFont(*window->list->Font());
    const int date = c->TextWidth(AnsiString("00.00.0000 00:00:00"));
    EXPECT_GE(window->list->Columns()->GetColumn(4)->Width, date + 12 + window->list->MenuButtonRoom());
    if (width == 700) {
      const std::string dir = testsupport::BuildDir() + "/screenshots";
      (void)testhooks::RenderToBitmap(window);
      EXPECT_TRUE(testhooks::RenderToPNG(window, dir + "/SearchWindow_narrow.png"));
    }
  }
}

namespace {

// Text pixels of a drawing: dark on the light backgrounds of the list.
struct InkMask {
  int w = 0, h = 0;
  std::vector<char> dark;
  bool At(int x, int y) const { return dark[size_t(y) * size_t(w) + size_t(x)] != 0; }
};

InkMask InkOf(TBitmap& b) {
  InkMask m{b.Width(), b.Height(), {}};
  m.dark.resize(size_t(m.w) * size_t(m.h));
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const TColor c = b.Canvas()->Pixels(x, y);
      const int sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
      m.dark[size_t(y) * size_t(m.w) + size_t(x)] = sum < 3 * 96;
    }
  return m;
}

// The whole text as the canvas draws it in the font, cut to its ink.
InkMask TextInk(const TFont& font, const WideString& text) {
  TBitmap b(400, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, 400, 40});
  c->Font()->Assign(font);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOutW(4, 4, text);
  const InkMask all = InkOf(b);
  int l = all.w, t = all.h, r = -1, bo = -1;
  for (int y = 0; y < all.h; ++y)
    for (int x = 0; x < all.w; ++x)
      if (all.At(x, y)) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), bo = std::max(bo, y);
  InkMask m{r - l + 1, bo - t + 1, {}};
  for (int y = t; y <= bo; ++y)
    for (int x = l; x <= r; ++x) m.dark.push_back(all.At(x, y));
  return m;
}

// Whether the pattern stands somewhere in the strip of rows [top, bottom) of the drawing.
bool InkShows(const InkMask& shot, const InkMask& text, int top, int bottom) {
  for (int y0 = std::max(0, top); y0 + text.h <= std::min(bottom, shot.h); ++y0)
    for (int x0 = 0; x0 + text.w <= shot.w; ++x0) {
      bool same = true;
      for (int y = 0; y < text.h && same; ++y)
        for (int x = 0; x < text.w && same; ++x) same = shot.At(x0 + x, y0 + y) == text.At(x, y);
      if (same) return true;
    }
  return false;
}

}  // namespace

// Typed search with more hits than the list shows (so the list has its scroll bar): every
// shown row draws its whole date and time, as the list's font draws that text alone.
TEST_F(SearchWindow, TimeCellsShowTheWholeDateAsDrawn) {
  plr::ArchiveLines l = {plr::HeaderLine("Pelorin", kHome), "Source:D:\\|Changed:1", "\\", ""};
  for (int k = 0; k < 40; ++k) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d.12.26 %02d:%02d", 10 + k % 18, 6 + k % 17, 33 + k % 27);
    l.push_back(plr::FileEntryLine(100 + k, date, "foto" + std::to_string(k) + ".jpg"));
  }
  l.push_back("");
  l.push_back(plr::EndMarkerLine(kHome));
  Write("CD1.plr", l);
  window->Zeitchk->SetChecked(true);
  window->DescChk->SetChecked(true);
  window->Show();
  testhooks::HostType(window, u"foto");
  testhooks::HostKey(window, VK_RETURN);
  ASSERT_EQ(40, window->list->GetCount());
  for (int width : {0, 1400}) {  // 0: the window as it opens
    SCOPED_TRACE(width);
    if (width) window->SetBounds(0, 0, width, 420);
    std::unique_ptr<TBitmap> shot = testhooks::RenderToBitmap(window->list);
    ASSERT_TRUE(shot);
    ASSERT_FALSE(window->list->GetAllRowsFit());
    const InkMask ink = InkOf(*shot);
    auto* list = window->list;
    int shown = 0;
    for (int i = 0; list->HeaderHeight() + (i + 1) * list->RowHeight() <= list->ClientHeight(); ++i) {
      tmylistitem* row = list->Items()->GetItem(list->TopIndex + i);
      if (!row) break;
      const int top = list->HeaderHeight() + i * list->RowHeight();
      const WideString text = row->Cells()->Items(4)->Text();
      EXPECT_TRUE(InkShows(ink, TextInk(*list->Font(), text), top, top + list->RowHeight()))
          << "row " << i << ": " << WideToAnsi(text);
      ++shown;
    }
    EXPECT_GT(shown, 10);
    if (width) {
      EXPECT_TRUE(testhooks::RenderToPNG(window, testsupport::ScreenshotDir() + "/SearchWindow_times.png"));
    }
  }
}
