#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/tool_pagecontrol_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class PageControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    Stil.Modern = true;
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 420, 300);
    form->Show();
    pc = new TmyPageControl(form);
    pc->SetBounds(10, 10, 380, 240);
  }
  void TearDown() override {
    delete form;
    testhooks::ClearModalHooks();
    Stil.Modern = true;
  }
  TmyTabSheet* Page(const char* caption) {
    auto* p = new TmyTabSheet(form);
    p->SetCaption(W(caption));
    p->SetPageControl(pc);
    return p;
  }
  std::vector<TmyTabSheet*> Three() {
    return {Page("Allgemein"), Page("Dateien"), Page("Statistik")};
  }
  std::vector<std::string> Tabs() {
    std::vector<std::string> r;
    for (int i = 0; i < pc->Tabs()->Count(); ++i) r.push_back(pc->Tabs()->Strings(i));
    return r;
  }
  TPoint TabCenter(int tab) {
    TRect r = pc->SheetTabRect(tab);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void ClickTab(int tab, TShiftState s = 0) {
    TPoint p = TabCenter(tab);
    testhooks::Click(pc, p.X, p.Y, mbLeft, s);
  }
  TForm* form = nullptr;
  TmyTabSheet* shown = nullptr;
  TmyPageControl* pc = nullptr;
};

// Pages in a list with a tab each; one active page is visible; the tab index follows it; a
// page of another control is ignored; pages fill the client area.
TEST_F(PageControlTest, PagesTabsAndActivePage) {
  auto p = Three();
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Allgemein", "Dateien", "Statistik"}));
  EXPECT_EQ(pc->ActivePage(), nullptr);
  for (auto* s : p) EXPECT_FALSE(s->Visible());
  EXPECT_TRUE(pc->OwnerDraw);

  pc->SetActivePage(p[1]);
  EXPECT_EQ(pc->TabIndex(), 1);
  EXPECT_FALSE(p[0]->Visible());
  EXPECT_TRUE(p[1]->Visible());
  EXPECT_EQ(p[1]->Align(), alClient);
  TRect client = pc->ClientRect();
  pc->AdjustClientRect(client);
  EXPECT_EQ(p[1]->BoundsRect(), client);

  TmyPageControl other(form);
  auto* foreign = new TmyTabSheet(form);
  foreign->SetPageControl(&other);
  pc->SetActivePage(foreign);
  EXPECT_EQ(pc->ActivePage(), p[1]);
  pc->ShowControl(p[2]);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  EXPECT_EQ(pc->TabIndex(), 2);

  // The caption is wide; the tab takes the 8-bit form, renewed on change.
  p[0]->SetCaption(W("Größe"));
  EXPECT_EQ(p[0]->Text(), A("Größe"));
  EXPECT_EQ(pc->Tabs()->Strings(0), A("Größe"));
  p[0]->SetText("Neu");
  EXPECT_EQ(p[0]->Caption(), u"Neu");
  EXPECT_EQ(pc->Tabs()->Strings(0), "Neu");
}

// A page without a tab: the tabs after it still belong to their own pages.
TEST_F(PageControlTest, HiddenTabKeepsTheMapping) {
  auto p = Three();
  pc->SetActivePage(p[2]);
  p[1]->SetTabVisible(false);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Allgemein", "Statistik"}));
  EXPECT_EQ(p[1]->TabIndex(), -1);
  EXPECT_EQ(p[2]->TabIndex(), 1);
  EXPECT_EQ(pc->PageOfTab(1), p[2]);
  EXPECT_EQ(pc->TabIndex(), 1);
  ClickTab(0);
  EXPECT_EQ(pc->ActivePage(), p[0]);
  ClickTab(1);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  p[1]->SetTabVisible(true);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Allgemein", "Dateien", "Statistik"}));
  EXPECT_EQ(pc->TabIndex(), 2);
}

// Clicks on a tab switch pages and fire OnChange; a disabled page's tab cannot be chosen.
TEST_F(PageControlTest, ClickSwitchesPages) {
  auto p = Three();
  pc->SetActivePage(p[0]);
  int changes = 0;
  pc->OnChange = [&](TObject*) { ++changes; };
  ClickTab(2);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  EXPECT_TRUE(p[2]->Visible());
  EXPECT_FALSE(p[0]->Visible());
  EXPECT_EQ(changes, 1);

  p[1]->SetEnabled(false);
  ClickTab(1);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  EXPECT_EQ(changes, 1);

  bool allow = false;
  pc->OnChanging = [&](TObject*, bool& a) { a = allow; };
  ClickTab(0);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  allow = true;
  ClickTab(0);
  EXPECT_EQ(pc->ActivePage(), p[0]);
}

// Ctrl+Tab goes to the next page with a tab, wrapping; Ctrl+Shift+Tab backwards; the focus
// leaves the hidden page; plain Tab moves the focus as usual.
TEST_F(PageControlTest, CtrlTabNavigation) {
  auto p = Three();
  auto* e0 = new TEdit(form);
  e0->SetParent(p[0]);
  auto* e0b = new TEdit(form);
  e0b->SetParent(p[0]);
  e0b->SetTop(30);
  auto* e2 = new TEdit(form);
  e2->SetParent(p[2]);
  pc->SetActivePage(p[0]);
  e0->SetFocus();
  ASSERT_EQ(form->ActiveControl(), e0);

  testhooks::SendKey(e0, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), e0b);
  EXPECT_EQ(pc->ActivePage(), p[0]);

  p[1]->SetTabVisible(false);
  testhooks::SendKey(form, VK_TAB, ssCtrl);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  EXPECT_FALSE(p[0]->Visible());
  EXPECT_EQ(form->ActiveControl(), e2);  // focus left the hidden page for the new one
  testhooks::SendKey(form, VK_TAB, ssCtrl);
  EXPECT_EQ(pc->ActivePage(), p[0]);  // wrapped past the end
  EXPECT_EQ(form->ActiveControl(), e0);
  testhooks::SendKey(form, VK_TAB, ssCtrl | ssShift);
  EXPECT_EQ(pc->ActivePage(), p[2]);
  p[1]->SetTabVisible(true);
  testhooks::SendKey(form, VK_TAB, ssCtrl | ssShift);
  EXPECT_EQ(pc->ActivePage(), p[1]);
  EXPECT_EQ(form->ActiveControl(), pc);  // a page without controls: the control keeps it
  testhooks::SendKey(form, VK_TAB, ssCtrl);
  EXPECT_EQ(pc->ActivePage(), p[2]);

  // Without the focus inside the control Ctrl+Tab is not its business.
  auto* outside = new TEdit(form);
  outside->SetParent(form);
  outside->SetTop(260);
  outside->SetFocus();
  testhooks::SendKey(outside, VK_TAB, ssCtrl);
  EXPECT_EQ(pc->ActivePage(), p[2]);
}

// Counts in the caption's trailing bracket.
TEST_F(PageControlTest, CountsInCaption) {
  struct Case { const char* caption; int a, b; };
  const Case cases[] = {
      {"Dateien (12/3)", 12, 3},  {"Dateien", -1000, -1000}, {"Dateien (7)", 7, -1000},
      {"Dateien (5/?)", 5, -2},   {"Dateien (5/-)", 5, 0},   {"Dateien (5/)", 5, -1000},
      {"Dateien (1/2/3)", 1, 2},  {"A (x) (4/9)", 4, 9},
  };
  auto* p = Page("x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    p->SetCaption(W(c.caption));
    EXPECT_EQ(p->Anzahl(), c.a);
    EXPECT_EQ(p->Anzahl2(), c.b);
  }
  p->SetCaption(u"Dateien (12/3)");
  p->SetAnzahl2(-2);
  EXPECT_EQ(p->Caption(), u"Dateien (12/?)");
  p->SetAnzahl(40);
  EXPECT_EQ(p->Caption(), u"Dateien (40/?)");
  EXPECT_EQ(pc->Tabs()->Strings(0), "Dateien (40/?)");
  p->SetCaption(u"Treffer");
  p->SetAnzahl(3);
  EXPECT_EQ(p->Caption(), u"Treffer (3)");
}

// PageIndex moves a page and its tab; beyond the last page the list error is raised.
TEST_F(PageControlTest, PageIndex) {
  auto p = Three();
  pc->SetActivePage(p[0]);
  p[0]->SetPageIndex(2);
  EXPECT_EQ(pc->Pages(2), p[0]);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Dateien", "Statistik", "Allgemein"}));
  EXPECT_EQ(pc->TabIndex(), 2);
  try {
    p[0]->SetPageIndex(3);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(std::string(e.what()),
              A("3 ist ein ungültiger Wert für PageIndex. PageIndex muß einen Wert zwischen 0 und 2 besitzen"));
  }
  EXPECT_EQ(pc->Pages(2), p[0]);
}

// Image and image index; bi_Serviceauftrag reads back as bi_serviceEinsatz.
TEST_F(PageControlTest, Images) {
  auto* p = Page("Service");
  EXPECT_EQ(p->Image(), bi_none);
  EXPECT_EQ(p->ImageIndex(), -1);
  p->SetImageIndex(4);
  EXPECT_EQ(p->ImageIndex(), 4);
  p->SetImage(bi_Serviceauftrag);
  EXPECT_EQ(p->Image(), bi_serviceEinsatz);
  EXPECT_EQ(p->ImageIndex(), BildToImageIndex(bi_serviceEinsatz));
  p->SetImageIndex(7);
  EXPECT_EQ(p->ImageIndex(), BildToImageIndex(bi_serviceEinsatz));
  pc->SetActivePage(p);
  EXPECT_EQ(pc->Images, nullptr);
  testhooks::RenderToBitmap(pc);
  EXPECT_EQ(pc->Images, ToolImages);  // taken when a tab with an image is drawn
}

// TabsVisible off hides every tab and the active page stays shown; on brings them back.
// A page added later follows the switch, and a single hidden tab survives new pages.
TEST_F(PageControlTest, TabsVisible) {
  auto p = Three();
  pc->SetActivePage(p[1]);
  p[2]->SetTabVisible(false);
  Page("Vierte");
  EXPECT_FALSE(p[2]->TabVisible());
  pc->SetTabsVisible(false);
  EXPECT_EQ(pc->Tabs()->Count(), 0);
  EXPECT_EQ(pc->ActivePage(), p[1]);
  EXPECT_TRUE(p[1]->Visible());
  TRect client = pc->ClientRect();
  pc->AdjustClientRect(client);
  EXPECT_EQ(p[1]->BoundsRect(), client);
  auto* late = Page("Spät");
  EXPECT_FALSE(late->TabVisible());
  pc->SetTabsVisible(true);
  EXPECT_EQ(pc->Tabs()->Count(), 5);
  EXPECT_EQ(pc->TabIndex(), 1);
}

// Removing or freeing the active page makes the next page with a tab active; freeing the
// control first leaves the pages unlinked.
TEST_F(PageControlTest, RemovingPages) {
  auto p = Three();
  pc->SetActivePage(p[2]);
  delete p[2];
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), p[0]);
  EXPECT_TRUE(p[0]->Visible());
  EXPECT_EQ(pc->TabIndex(), 0);
  p[0]->SetParent(form);
  EXPECT_EQ(p[0]->PageControl(), nullptr);
  EXPECT_EQ(pc->ActivePage(), p[1]);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Dateien"}));
  p[1]->SetPageControl(nullptr);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->TabIndex(), -1);

  auto* pc2 = new TmyPageControl(form);
  auto* q = new TmyTabSheet(form);
  q->SetPageControl(pc2);
  pc2->SetActivePage(q);
  q->SetParent(form);  // taken out before the control goes
  q->SetPageControl(pc2);
  delete pc2;  // frees its child page as well
  EXPECT_EQ(pc->PageCount(), 0);
}

// Pages move by dragging their tab with Ctrl held; OnEndMoveSheet fires once on the drop;
// without Ctrl, or with the switch off, nothing moves.
TEST_F(PageControlTest, MoveSheetByCtrlDrag) {
  auto p = Three();
  pc->SetActivePage(p[1]);
  int ends = 0;
  pc->OnEndMoveSheet = [&](TObject*) { ++ends; };
  auto drag = [&](TShiftState s) {
    TPoint a = TabCenter(0), b = TabCenter(2);
    testhooks::MouseDown(pc, a.X, a.Y, mbLeft, s);
    testhooks::MouseMove(pc, a.X + 2, a.Y, s);
    testhooks::MouseMove(pc, (a.X + b.X) / 2, a.Y, s);
    testhooks::MouseMove(pc, b.X, b.Y, s);
    testhooks::MouseUp(pc, b.X, b.Y, mbLeft, s);
  };
  drag(ssCtrl);  // switch off
  EXPECT_EQ(pc->Pages(0), p[0]);
  pc->SetCanMoveSheet(true);
  drag(0);
  EXPECT_EQ(pc->Pages(0), p[0]);
  EXPECT_EQ(ends, 0);
  drag(ssCtrl);
  EXPECT_EQ(p[0]->PageIndex(), 2);
  EXPECT_EQ(pc->ActivePage(), p[0]);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Dateien", "Statistik", "Allgemein"}));
  EXPECT_EQ(ends, 1);
  // A small move stays below the drag threshold.
  TPoint a = TabCenter(0);
  testhooks::MouseDown(pc, a.X, a.Y, mbLeft, ssCtrl);
  testhooks::MouseMove(pc, a.X + Mouse()->DragThreshold + 2, a.Y, ssCtrl);
  testhooks::MouseUp(pc, a.X + Mouse()->DragThreshold + 2, a.Y, mbLeft, ssCtrl);
  EXPECT_EQ(pc->Pages(0), p[1]);
  EXPECT_EQ(ends, 1);
}

// OnShow and OnHide fire when a page becomes shown or hidden; an exception in them goes to
// the application's handler and the change still happens.
TEST_F(PageControlTest, ShowAndHideEvents) {
  auto p = Three();
  std::vector<std::string> log;
  for (auto* s : p) {
    s->OnShow = [&log, s](TObject*) { log.push_back("show " + s->Text()); };
    s->OnHide = [&log, s](TObject*) { log.push_back("hide " + s->Text()); };
  }
  pc->SetActivePage(p[0]);
  pc->SetActivePage(p[1]);
  EXPECT_EQ(log, (std::vector<std::string>{"show Allgemein", "show Dateien", "hide Allgemein"}));

  std::string caught;
  Application()->OnException = [&](TObject*, const std::exception& e) { caught = e.what(); };
  p[2]->OnShow = [](TObject*) { throw std::runtime_error("kaputt"); };
  pc->SetActivePage(p[2]);
  Application()->OnException = nullptr;
  EXPECT_EQ(caught, "kaputt");
  EXPECT_EQ(pc->ActivePage(), p[2]);
  EXPECT_FALSE(p[1]->Visible());
}

// Tab colours: the active tab's gradient runs to the accent colour, red for an error (also
// with the highlight), aqua for a highlight; the classic look leaves the active tab unfilled.
TEST_F(PageControlTest, TabColours) {
  auto p = Three();
  pc->SetColor(RGB(200, 200, 200));
  pc->SetActivePage(p[0]);
  auto rightEdge = [&](int tab) {
    auto bmp = testhooks::RenderToBitmap(pc);
    TRect r = pc->SheetTabRect(tab);
    if (tab == pc->TabIndex()) InflateRect(r, 2, 2);
    return bmp->Canvas()->Pixels(r.Right - 3, r.Top + 3);
  };
  p[1]->SetFehler(true);
  p[1]->SetHighlighted(true);
  EXPECT_GT(rightEdge(1) & 0xFF, 0xE0);
  EXPECT_LT((rightEdge(1) >> 8) & 0xFF, 0x40);
  p[1]->SetFehler(false);
  TColor aqua = rightEdge(1);
  EXPECT_LT(aqua & 0xFF, 0x40);
  EXPECT_GT((aqua >> 8) & 0xFF, 0xE0);
  EXPECT_EQ(rightEdge(2), RGB(200, 200, 200));
  Stil.TabActiveColor = RGB(0, 0, 255);
  TColor active = rightEdge(0);
  EXPECT_GT((active >> 16) & 0xFF, 0xE0);
  EXPECT_LT(active & 0xFF, 0x40);
  Stil.Modern = false;
  EXPECT_EQ(rightEdge(0), RGB(200, 200, 200));
}

// Both looks, tabs on every side, active and inactive, disabled, marked, with
// images, to PNG.
TEST_F(PageControlTest, Screenshots) {
  for (bool modern : {true, false}) {
    for (TTabPosition pos : {tpTop, tpBottom, tpLeft, tpRight}) {
      Stil.Modern = modern;
      const bool vertical = pos == tpLeft || pos == tpRight;
      auto* host = new TForm(nullptr);
      host->SetBounds(0, 0, 460, vertical ? 500 : 180);
      host->SetColor(Stil.BackColor);
      auto* c = new TmyPageControl(host);
      c->SetBounds(6, 6, 440, vertical ? 480 : 160);
      c->TabPosition = pos;
      c->SetColor(Stil.BackColor);
      const char* captions[] = {"Allgemein", "Dateien (12/3)", "Fehler", "Gesperrt", "Markiert", "Test"};
      std::vector<TmyTabSheet*> s;
      for (const char* t : captions) {
        auto* sh = new TmyTabSheet(host);
        sh->SetCaption(W(t));
        sh->SetPageControl(c);
        s.push_back(sh);
      }
      s[0]->SetImage(bi_info);
      s[1]->SetImage(bi_Open);
      s[2]->SetFehler(true);
      s[3]->SetEnabled(false);
      s[3]->SetImage(bi_del);
      s[4]->SetHighlighted(true);
      s[5]->SetTest(true);
      s[5]->SetFontTabUse(true);
      s[5]->FontTab()->SetStyle(fsBold);
      auto* l = new TLabel(host);
      l->SetParent(s[1]);
      l->SetCaption(A("Inhalt der aktiven Seite"));
      l->SetBounds(10, 10, 200, 20);
      c->SetActivePage(s[1]);
      const char* posName = pos == tpTop ? "top" : pos == tpBottom ? "bottom" : pos == tpLeft ? "left" : "right";
      std::string name = std::string("pagecontrol_") + (modern ? "modern_" : "classic_") + posName + ".png";
      EXPECT_TRUE(testhooks::RenderToPNG(host, testsupport::ScreenshotDir() + "/" + name));
      delete host;
    }
  }
}

}  // namespace
