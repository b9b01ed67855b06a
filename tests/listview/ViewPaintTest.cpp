#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "controls/tool_start_bild.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestSupport.h"
#include "tests/listview/ViewOnForm.h"

namespace {

class ViewPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.SortAnimation = false;
    Stil.Modern = true;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 480, 320), Bounds(10, 10, 400, 200));
  }
  void TearDown() override {
    delete form;
    Stil.SortAnimation = true;
    Stil.Modern = true;
  }
  void Columns() {
    view->AddColumn(u"Name", 120, -1, "t");
    view->AddColumn(W("Größe"), 80, -1, "z");
    view->AddColumn(u"Datum", 90, -1, "d");
    view->AddColumn(u"Notiz", 80, -1, "");
  }
  std::unique_ptr<TBitmap> Render() { return testhooks::RenderToBitmap(view); }
  // Top of row i in the view's client area (rows fit, no scrolling).
  int RowTop(int i) {
    TRect c;
    view->GetContentRect(c);
    return c.Top + view->HeaderHeight() + i * view->GetRowHeight();
  }
  int ColumnLeft(int col) {
    TRect c;
    view->GetContentRect(c);
    return c.Left + view->Columns()->GetColumn(col)->GetLeft();
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

TEST_F(ViewPaintTest, RowBackgrounds) {
  Columns();
  for (int i = 0; i < 6; ++i) view->AddItem(AnsiToWide("Zeile " + std::to_string(i) + "|1|01.01.2020|"));
  view->Items()->GetItem(3)->ColorBack = clYellow;
  view->Items()->GetItem(4)->ColorBack = clRed;
  view->SetItemIndex(4);
  auto bmp = Render();
  const int x = ColumnLeft(3) + 60;  // empty note cell
  auto at = [&](int row) { return bmp->Canvas()->Pixels(x, RowTop(row) + view->GetRowHeight() / 2); };
  EXPECT_EQ(at(0), clWhite);
  EXPECT_EQ(at(1), TColor(0xF2F2F2));
  EXPECT_EQ(at(2), clWhite);
  EXPECT_EQ(at(3), clYellow);
  const TColor sel = ColorToRGB(Stil.EditFocusColor), red = ColorToRGB(clRed);
  EXPECT_EQ(at(4), RGB((GetRValue(sel) + GetRValue(red)) / 2, (GetGValue(sel) + GetGValue(red)) / 2,
                       (GetBValue(sel) + GetBValue(red)) / 2));
  EXPECT_EQ(at(5), TColor(0xF2F2F2));

  // Disabled: button face everywhere but the selected row.
  view->Items()->GetItem(3)->ColorBack = -1;
  view->SetItemIndex(2);
  view->SetEnabled(false);
  bmp = Render();
  for (int r : {0, 1, 3, 4, 5}) EXPECT_EQ(at(r), ColorToRGB(clBtnFace)) << r;
  EXPECT_EQ(at(2), ColorToRGB(Stil.EditFocusColor));
  view->SelectedImmer = false;
  bmp = Render();
  EXPECT_EQ(at(2), ColorToRGB(clBtnFace));
}

TEST_F(ViewPaintTest, TitleRowSeparatorAndCellHooks) {
  Columns();
  view->AddItem(u"a|1|01.01.2020|x");
  view->InsertItem(1, W("Überschrift"));  // title row
  view->AddItem(u"---|2||");
  view->SetItemIndex(-1);
  int cells[3] = {0, 0, 0};
  view->OnDrawZelleKomplett = [&](TObject*, tmylistitem* r, tmyListZelle*, const TRect&, bool&) { ++cells[r->GetIndex()]; };
  auto bmp = Render();
  EXPECT_EQ(cells[0], 4);
  EXPECT_EQ(cells[1], 1);  // only the caption, across the row
  EXPECT_EQ(cells[2], 4);
  EXPECT_TRUE(view->Items()->GetItem(1)->TitelZeile);
  // The separator line runs through the other columns at mid-height.
  const int mid = (RowTop(2) + RowTop(3)) / 2;
  EXPECT_EQ(bmp->Canvas()->Pixels(ColumnLeft(2) + 40, mid), ColorToRGB(view->Font()->Color()));

  // A hook that takes over a cell's text leaves the cell empty.
  view->OnDrawZelleKomplett = nullptr;
  view->Items()->GetItem(0)->Cells()->GetZelle(3)->SetText(u"WWWWWWWW");
  bmp = Render();
  auto inked = [&](const TBitmap& b) {
    int n = 0;
    for (int x = ColumnLeft(3); x < ColumnLeft(3) + 70; ++x)
      for (int y = RowTop(0); y < RowTop(1); ++y)
        if (const_cast<TBitmap&>(b).Canvas()->Pixels(x, y) == ColorToRGB(view->Font()->Color())) ++n;
    return n;
  };
  EXPECT_GT(inked(*bmp), 10);
  view->OnDrawZelle = [](TObject*, tmylistitem*, tmyListZelle* c, const TRect&, bool& handled) {
    handled = c && c->Index() == 3;
  };
  bmp = Render();
  EXPECT_EQ(inked(*bmp), 0);
}

// The arrows: up and down on the sort column, none on the other sortable ones.
TEST_F(ViewPaintTest, SortArrows) {
  Columns();
  view->AddItem(u"b|2||");
  view->AddItem(u"a|1||");
  view->SetSortSpalte(1);
  auto bmp = Render();
  auto cols = view->Columns();
  EXPECT_TRUE(cols->GetColumn(0)->ArrowShown);
  EXPECT_TRUE(cols->GetColumn(1)->ArrowShown);
  EXPECT_FALSE(cols->GetColumn(3)->ArrowShown);  // no sort type
  TRect c;
  view->GetContentRect(c);
  // Row 2 of the bitmap: the tip of the up arrow, the base of the down arrow.
  const int y = c.Top + 3 + 2, base = ColumnLeft(1) - 2;
  const TColor dark = RGB(64, 64, 64);
  EXPECT_EQ(bmp->Canvas()->Pixels(base + 8, y), dark);
  EXPECT_NE(bmp->Canvas()->Pixels(base + 4, y), dark);
  view->HeaderClick(1);
  EXPECT_FALSE(view->SortUp());
  bmp = Render();
  EXPECT_EQ(bmp->Canvas()->Pixels(base + 4, y), dark);
  EXPECT_NE(bmp->Canvas()->Pixels(ColumnLeft(2) - 2 + 4, y), dark);  // PFEILNIX is lighter
  view->SetItemsSortierbar(false);
  bmp = Render();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(cols->GetColumn(i)->ArrowShown) << i;
  EXPECT_NE(bmp->Canvas()->Pixels(base + 4, y), dark);
}

TEST_F(ViewPaintTest, HeaderGroupLine) {
  for (int i = 0; i < 5; ++i) view->AddColumn(AnsiToWide("S" + std::to_string(i)), 60, -1, "");
  view->SetHeaderTop("2Name|3Werte");
  view->AddItem(u"a|b|c|d|e");
  EXPECT_EQ(view->HeaderHeight(), 2 * view->GetRowHeight() + 4);
  auto bmp = Render();
  TRect c;
  view->GetContentRect(c);
  const int y = c.Top + 3;
  // Group borders left of column 0 and of column 2, none left of column 1.
  EXPECT_EQ(bmp->Canvas()->Pixels(ColumnLeft(2) - 1, y), clBlack);
  EXPECT_NE(bmp->Canvas()->Pixels(ColumnLeft(1) - 1, y), clBlack);
  EXPECT_NE(bmp->Canvas()->Pixels(ColumnLeft(3) - 1, y), clBlack);
}

// Painting touches only the rows on screen, however long the list.
TEST_F(ViewPaintTest, OnlyVisibleRowsArePainted) {
  Columns();
  for (int i = 0; i < 100000; ++i) view->AddItem(AnsiToWide("Datei " + std::to_string(i) + "|" + std::to_string(i) + "||"));
  long long cells = 0;
  view->OnDrawZelleKomplett = [&](TObject*, tmylistitem*, tmyListZelle*, const TRect&, bool&) { ++cells; };
  view->SetItemIndex(50000);
  auto t0 = testsupport::CpuClock::now();
  auto bmp = Render();
  double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - t0).count();
  const int shown = (view->ClientHeight() - view->HeaderHeight()) / view->GetRowHeight() + 1;
  EXPECT_GT(cells, 0);
  EXPECT_LE(cells, 4LL * shown);
  EXPECT_LT(seconds, 30.0);  // the cell count above is the real check
  EXPECT_FALSE(view->GetAllRowsFit());
  EXPECT_EQ(view->VScroll->Width(), 16);
  EXPECT_LE(view->TopIndex, 50000);
  EXPECT_GE(view->BottomIndex, 50000);
  EXPECT_LT(view->BottomIndex - view->TopIndex, shown);
}

TEST_F(ViewPaintTest, FitAndBottomIndex) {
  Columns();
  for (int i = 0; i < 3; ++i) view->AddItem(u"a|1||");
  Render();
  EXPECT_TRUE(view->GetAllRowsFit());
  EXPECT_EQ(view->BottomIndex, 2);
  EXPECT_EQ(view->VScroll->Width(), 0);
  // Collapsed subtrees are skipped, hidden rows take no line.
  view->Clear();
  view->SetTyp(myListTree);
  tmylistitem* p = view->AddItem(u"p");
  for (int i = 0; i < 50; ++i) view->AddChild(p, u"c");
  view->AddItem(u"q");
  p->SetExpanded(false);
  Render();
  EXPECT_TRUE(view->GetAllRowsFit());
  EXPECT_EQ(view->BottomIndex, 51);
  p->SetExpanded(true);
  Render();
  EXPECT_FALSE(view->GetAllRowsFit());
  EXPECT_LT(view->BottomIndex, 20);
}

void Fill(Tmylistview* v, bool tree) {
  if (!tree) {
    v->AddColumn(u"Name", 130, -1, "t");
    v->AddColumn(W("Größe"), 70, -1, "z");
    v->AddColumn(u"Datum", 80, -1, "d");
    v->AddColumn(u"Beschreibung", 100, -1, "");
    const char* rows[] = {"readme.txt|1.234|01.02.2003|Hinweise\tzum Start",
                          "bild.jpg|345.678|12.11.2019|Urlaub am Meer mit sehr langem Text",
                          "Ärger.doc|12|05.05.2005|",
                          "---|||",
                          "zahlen.xls|-17|31.12.1999|negativ",
                          "daten.plr|99.999|24.12.2020|Archiv"};
    for (const char* r : rows) v->AddItem(W(r));
    v->InsertItem(3, u"Weitere Dateien");
    v->Items()->GetItem(1)->ColorBack = RGB(255, 236, 200);
    v->Items()->GetItem(5)->Cells()->GetZelle(1)->Color = clRed;
    v->SetSortSpalte(1);
    v->SetItemIndex(2);
  } else {
    v->AddColumn(u"Ordner", 170, -1, "t");
    v->AddColumn(u"Dateien", 70, -1, "z");
    v->SetTyp(myListTree);
    v->PathSeparator = u'\\';
    for (const char* p : {"FOTOS\\2019\\Sommer", "FOTOS\\2019\\Winter", "FOTOS\\2020", "MUSIK\\Jazz",
                          "MUSIK\\Klassik\\Bach", "TEXTE"})
      v->AddPath(W(p));
    v->ExpandAll();
    v->FindPath(u"MUSIK\\KLASSIK")->SetExpanded(false);
    int n = 3;
    for (tmylistitem* r : v->RowList()) r->Cells()->GetZelle(1)->SetText(AnsiToWide(std::to_string(n++ * 7)));
    v->SetSmallimages(Stil.Images);
    for (tmylistitem* r : v->RowList()) r->SetImageIndex(BildToImageIndex(r->HasChildren() ? bi_menu : bi_none));
    v->SetCheckbox(true);
    v->Items()->GetItem(2)->Checkbox = true;
    v->Items()->GetItem(2)->SetChecked(true);
    v->Items()->GetItem(3)->Checkbox = true;
    v->SetSortSpalte(0);
    v->SetItemIndex(3);
  }
}

TEST_F(ViewPaintTest, Screenshots) {
  const std::string dir = testsupport::ScreenshotDir();
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    for (bool tree : {false, true}) {
      auto* host = new TForm(nullptr);
      host->SetBounds(0, 0, 420, 220);
      host->SetColor(Stil.BackColor);
      auto* v = new Tmylistview(host);
      v->SetName(tree ? "Baum" : "Liste");
      v->SetParent(host);
      v->SetBounds(8, 8, 400, 200);
      Fill(v, tree);
      host->Show();
      v->SetFocus();
      std::string name = dir + "/listview_" + (tree ? "tree" : "list") + (modern ? "_modern" : "_classic") + ".png";
      SCOPED_TRACE(name);
      std::unique_ptr<TBitmap> shot = testhooks::RenderToBitmap(v);
      ASSERT_TRUE(shot);
      EXPECT_TRUE(shot->SaveToPNG(name));
      // A few pixels that show the features: x in column space, rows by their line.
      TRect c;
      v->GetContentRect(c);
      const int rh = v->GetRowHeight(), top = c.Top + v->HeaderHeight();
      auto at = [&](int x, int line, int dy = -1) {
        return shot->Canvas()->Pixels(c.Left + x, top + line * rh + (dy < 0 ? rh / 2 : dy));
      };
      const TColor zebra = 0xF2F2F2;
      if (!tree) {
        // Right of the names in column 0.
        EXPECT_EQ(at(124, 0), clWhite);
        EXPECT_EQ(at(124, 1), RGB(255, 236, 200));  // the row's own colour
        EXPECT_EQ(at(124, 2), Stil.EditFocusColor);  // selected, with the focus
        EXPECT_EQ(at(124, 2, 0), clBlack);           // its frame
        EXPECT_EQ(at(124, 3), zebra);                // title row on an odd line
        EXPECT_EQ(at(124, 4), clBlack);              // separator line through the middle
        EXPECT_EQ(at(124, 4, 2), clWhite);
        EXPECT_EQ(at(124, 5), zebra);
        // The red size cell: red text on the zebra colour.
        tMyColumn* size = v->Columns()->GetColumn(1);
        int red = 0;
        for (int x = size->GetLeft(); x < size->GetLeft() + size->Width; ++x)
          for (int dy = 0; dy < rh; ++dy) red += at(x, 5, dy) == clRed;
        EXPECT_GT(red, 10);
      } else {
        EXPECT_EQ(at(150, 1), zebra);                // "2019"
        EXPECT_EQ(at(150, 3), Stil.EditFocusColor);  // "Winter" selected
        // Dotted tree lines left of "Sommer" (the parents' line and its own branch), none
        // left of "TEXTE", which has no siblings below it and no children.
        auto lines = [&](int line) {
          int n = 0;
          for (int x = 0; x < 40; ++x)
            for (int dy = 0; dy < rh; ++dy) n += at(x, line, dy) == clGray;
          return n;
        };
        EXPECT_GT(lines(2), 10);
        EXPECT_EQ(lines(8), 0);
      }
      // The header: a gradient in the modern look, flat button face in the classic one.
      const TColor headTop = shot->Canvas()->Pixels(c.Left + 100, c.Top + 1);
      const TColor headLow = shot->Canvas()->Pixels(c.Left + 100, top - 3);
      if (modern) {
        EXPECT_NE(headTop, headLow);
        EXPECT_NE(headLow, clWhite);
      } else {
        EXPECT_EQ(headTop, ColorToRGB(clBtnFace));
        EXPECT_EQ(headLow, ColorToRGB(clBtnFace));
      }
      delete host;
    }
  }
}

}  // namespace

namespace {

// On a shown form every change reaches the screen through the host's own paint: rows added by
// path (many changes, one repaint due), a path added after that paint, a row's image changed.
TEST(ViewShownPaintTest, PathRowsAndRowChangesArePaintedByTheHost) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 360, 300);
  auto* view = new Tmylistview(form);
  view->SetParent(form);
  view->SetBounds(10, 10, 300, 240);
  view->AddColumn(u"Name", 120, -1, "t");
  view->PathSeparator = u'\\';
  form->Show();
  Application()->ProcessMessages();
  std::set<std::string> painted;
  view->OnDrawItem = [&](TObject*, tmylistitem* row, const TRect&, uint32_t) {
    painted.insert(WideToUtf8(row->GetCaption()));
  };
  auto paintedAfter = [&](const std::function<void()>& change) {
    painted.clear();
    change();
    Application()->ProcessMessages();
    return painted;
  };
  using S = std::set<std::string>;
  EXPECT_EQ((S{"a", "b", "c"}), paintedAfter([&] {
              for (const char16_t* p : {u"b", u"c", u"a", u"b"}) view->AddPath(p)->SetImageIndex(1);
            }));
  EXPECT_EQ((S{"a", "b", "c", "d"}), paintedAfter([&] { view->AddPath(u"d"); }));
  EXPECT_EQ((S{"a", "b", "c", "d"}), paintedAfter([&] { view->FindPath(u"c")->SetImageIndex(2); }));
  EXPECT_EQ(S{}, paintedAfter([] {}));
  view->OnDrawItem = nullptr;
  delete form;
}

}  // namespace

namespace {

// The dots of capital umlauts stand in the row's top pixels: a selected and focused row draws
// its text as whole as the others. Each letter of "ÄÖÜ" must differ from the same letter of
// "AOU" in the same row, selected or not.
TEST_F(ViewPaintTest, UmlautDotsInSelectedAndUnselectedRows) {
  view->AddColumn(u"Name", 300, -1, "t");
  for (const char* t : {"ÄÖÜ", "Zeile", "Fremd Ärchiv"}) view->AddItem(W(t));
  form->Show();
  view->SetFocus();
  TRect content;
  view->GetContentRect(content);
  TBitmap measure(10, 10);
  measure.Canvas()->Font()->Assign(*view->Font());
  for (int selected : {0, 1}) {
    view->SetItemIndex(selected);
    view->RowList()[0]->SetCaption(W("ÄÖÜ"));
    std::unique_ptr<TBitmap> umlauts = Render();
    view->RowList()[0]->SetCaption(u"AOU");
    std::unique_ptr<TBitmap> plain = Render();
    const char* letters[] = {"Ä", "ÄÖ", "ÄÖÜ"};
    int x = content.Left + 2;
    for (int k = 0; k < 3; ++k) {
      const int right = content.Left + 2 + measure.Canvas()->TextWidthW(W(letters[k])) + 1;
      int differ = 0;
      for (int px = x; px < right; ++px)
        for (int y = RowTop(0); y < RowTop(1); ++y)
          if (umlauts->Canvas()->Pixels(px, y) != plain->Canvas()->Pixels(px, y)) ++differ;
      EXPECT_GE(differ, 2) << "letter " << k << (selected == 0 ? " selected" : " not selected");
      x = right;
    }
  }
  view->SetItemIndex(2);
  testhooks::RenderToPNG(view, testsupport::ScreenshotDir() + "/view_umlaut_selected.png");
}

}  // namespace
