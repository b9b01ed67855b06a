#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/tool_edit_.h"
#include "controls/tool_menu_.h"
#include "controls/tool_start_bild.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"
#include "tests/listview/ViewOnForm.h"

namespace {

struct Entry {
  AnsiString caption;
  intptr_t tag;
  bool visible, enabled, checked, isDefault;
};

class ViewHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    savedImages = Stil.Images;
    Stil.Images = ToolImages;
    Stil.SortAnimation = false;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 520, 320), Bounds(10, 10, 460, 200));
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
    delete form;
    Stil.Images = savedImages;
    Stil.SortAnimation = true;
  }
  // Columns "Spalte 0" .. with widths 60, 70, ...; column 0 sorts as text, the others as numbers.
  void Columns(int n) {
    for (int i = 0; i < n; ++i)
      view->AddColumn(AnsiToWide("Spalte " + std::to_string(i)), 60 + 10 * i, -1, i == 0 ? "t" : "z");
  }
  void Rows() {
    const char* names[] = {"Birne", "Apfel", "Quitte", "Dattel"};
    for (int i = 0; i < 4; ++i)
      view->AddItem(AnsiToWide(std::string(names[i]) + "|" + std::to_string(10 - i) + "|" + std::to_string(i)));
  }
  int HeaderY() {
    TRect c;
    view->GetContentRect(c);
    return c.Top + 5;
  }
  // Header x of a column-space position.
  int X(int hx) {
    TRect c;
    view->GetContentRect(c);
    return c.Left + hx;
  }
  // Opens the header menu with a right click over column space hx; the answer picks the entry
  // with this caption (none for an empty text) after the entries were recorded.
  std::vector<Entry> OpenMenu(int hx, const AnsiString& choose = AnsiString()) {
    std::vector<Entry> seen;
    testhooks::PushModalAnswer([&seen, choose](TModalRequest& r) {
      EXPECT_EQ(r.Kind, mkPopup);
      for (int i = 0; i < r.Root->Count(); ++i) {
        TMenuItem* it = r.Root->Items(i);
        seen.push_back({it->Caption(), it->Tag, it->Visible, it->Enabled, it->Checked, it->Default});
        if (!choose.empty() && it->Caption() == choose) r.ChosenItem = it;
      }
      return mrNone;
    });
    testhooks::Click(view, X(hx), HeaderY(), mbRight);
    return seen;
  }
  static std::vector<AnsiString> Captions(const std::vector<Entry>& e, bool visibleOnly = true) {
    std::vector<AnsiString> out;
    for (const Entry& x : e)
      if (x.visible || !visibleOnly) out.push_back(x.caption);
    return out;
  }
  static const Entry* Find(const std::vector<Entry>& e, const AnsiString& caption) {
    for (const Entry& x : e)
      if (x.caption == caption) return &x;
    return nullptr;
  }
  TImageList* savedImages = nullptr;
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
};

TEST_F(ViewHeaderTest, MenuEntriesFollowColumnsAndState) {
  Columns(5);
  view->Columns()->HeaderMenu = true;
  view->SpalteVariabel = 1;
  auto e = OpenMenu(10);
  std::vector<AnsiString> five = {A("Spaltenbreite"), A("optimale Breite bestimmen"),
                                  A("optimale Breite bestimmen (inklusive Überschrift)"), A("sichtbare Spalten"),
                                  "Spalte 0", "Spalte 1", "Spalte 2", "Spalte 3", "Spalte 4"};
  EXPECT_EQ(Captions(e), five);
  EXPECT_EQ(view->Columns()->MenuColumn, 0);
  EXPECT_TRUE(Find(e, "Spalte 0")->isDefault);
  EXPECT_FALSE(Find(e, "Spalte 1")->isDefault);
  EXPECT_TRUE(Find(e, "Spalte 3")->checked);
  EXPECT_TRUE(Find(e, A("optimale Breite bestimmen"))->enabled);
  EXPECT_FALSE(Find(e, "Spaltenbreite")->enabled) << "title line";

  // Over the variable column the optimal width is off.
  e = OpenMenu(70);
  EXPECT_EQ(view->Columns()->MenuColumn, 1);
  EXPECT_FALSE(Find(e, A("optimale Breite bestimmen"))->enabled);

  // Six columns: the columns block; "alle Spalten einblenden" only while one is hidden.
  view->AddColumn(u"Spalte 5", 40, -1, "");
  view->Columns()->GetColumn(3)->CanInVisible = false;
  view->SpalteVartyp = svScrollbar;
  e = OpenMenu(10);
  std::vector<AnsiString> all = Captions(e);
  std::vector<AnsiString> head(all.begin(), all.begin() + 3);
  EXPECT_EQ(head, (std::vector<AnsiString>{"Spalten", A("Menü alphabetisch"), "alle Spalten ausblenden"}));
  EXPECT_FALSE(Find(e, "alle Spalten einblenden")->visible);
  EXPECT_TRUE(Find(e, A("von allen Spalten optimale Breite bestimmen (inklusive Überschrift)")));
  EXPECT_FALSE(Find(e, "Spalte 3")->enabled) << "cannot be hidden";
  EXPECT_FALSE(Find(e, "Spalte 3")->checked);
  view->Columns()->GetColumn(4)->SetVisible(false);
  e = OpenMenu(10);
  EXPECT_TRUE(Find(e, "alle Spalten einblenden")->visible);
  EXPECT_FALSE(Find(e, "Spalte 4")->checked);

  // Cell design and grouping change the width block.
  view->ZellenDesign = true;
  view->GruppierBar = true;
  view->Columns()->GetColumn(2)->SetWidthPro(25);
  e = OpenMenu(10);
  EXPECT_FALSE(Find(e, "Spaltenbreite"));
  EXPECT_TRUE(Find(e, "Spaltenbreite vorgeben")->enabled);
  EXPECT_TRUE(Find(e, "Spalte 2  25%"));
  EXPECT_TRUE(Find(e, A("Einträge gruppieren"))->enabled);
  view->GroupBy(0);
  e = OpenMenu(10);
  ASSERT_TRUE(Find(e, A("Einträge gruppieren (schon gruppiert)")));
  EXPECT_FALSE(Find(e, A("Einträge gruppieren (schon gruppiert)"))->enabled);
}

TEST_F(ViewHeaderTest, ShowHideCommandsKeepTheVariableColumn) {
  Columns(6);
  Rows();
  view->Columns()->HeaderMenu = true;
  view->SpalteVariabel = 2;
  int changes = 0;
  view->OnHeaderChangeMenu = [&](TObject* s) {
    EXPECT_EQ(s, view);
    ++changes;
  };
  OpenMenu(10, "alle Spalten ausblenden");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(view->Columns()->GetColumn(i)->Visible(), i == 2) << i;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(view->Columns()->HeaderPopup, nullptr) << "freed after the command";
  OpenMenu(10, "alle Spalten einblenden");
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(view->Columns()->GetColumn(i)->Visible());
  OpenMenu(10, "Spalte 4");
  EXPECT_FALSE(view->Columns()->GetColumn(4)->Visible());
  OpenMenu(10, "Spalte 4");
  EXPECT_TRUE(view->Columns()->GetColumn(4)->Visible());
  EXPECT_EQ(changes, 4);

  // A right click with the menu off does nothing.
  view->Columns()->HeaderMenu = false;
  testhooks::ClearModalLog();
  testhooks::Click(view, X(10), HeaderY(), mbRight);
  EXPECT_TRUE(testhooks::ModalLog().empty());
}

TEST_F(ViewHeaderTest, AlphabeticalMenuIsShownAgainSorted) {
  view->AddColumn(u"Zeit", 50, -1, "");
  view->AddColumn(u"apfel", 50, -1, "");
  view->AddColumn(u"Mitte", 50, -1, "");
  view->AddColumn(u"Birne", 50, -1, "");
  view->AddColumn(u"Ende", 50, -1, "");
  view->AddColumn(u"Dach", 50, -1, "");
  view->Columns()->HeaderMenu = true;
  std::vector<std::vector<Entry>> shows;
  auto record = [&](const AnsiString& choose) {
    testhooks::PushModalAnswer([&shows, choose](TModalRequest& r) {
      shows.emplace_back();
      for (int i = 0; i < r.Root->Count(); ++i) {
        TMenuItem* it = r.Root->Items(i);
        shows.back().push_back({it->Caption(), it->Tag, it->Visible, it->Enabled, it->Checked, it->Default});
        if (!choose.empty() && it->Caption() == choose) r.ChosenItem = it;
      }
      return mrNone;
    });
  };
  record(A("Menü alphabetisch"));
  record(A("Menü alphabetisch"));
  record(AnsiString());
  testhooks::Click(view, X(10), HeaderY(), mbRight);
  ASSERT_EQ(shows.size(), 3u);
  auto columnsOf = [](const std::vector<Entry>& e) {
    std::vector<AnsiString> out;
    for (const Entry& x : e)
      if (x.tag >= 0) out.push_back(x.caption);
    return out;
  };
  const std::vector<AnsiString> order = {"Zeit", "apfel", "Mitte", "Birne", "Ende", "Dach"};
  EXPECT_EQ(columnsOf(shows[0]), order);
  EXPECT_EQ(columnsOf(shows[1]), (std::vector<AnsiString>{"apfel", "Birne", "Dach", "Ende", "Mitte", "Zeit"}));
  EXPECT_TRUE(Find(shows[1], A("Menü alphabetisch"))->checked);
  EXPECT_EQ(columnsOf(shows[2]), order);
  EXPECT_FALSE(Find(shows[2], A("Menü alphabetisch"))->checked);
  EXPECT_TRUE(Find(shows[2], "Zeit")->isDefault) << "the menu column stays";
  ASSERT_NE(view->Columns()->HeaderPopup, nullptr);
  // A sorted entry still toggles its own column.
  OpenMenu(10, "Birne");
  EXPECT_FALSE(view->Columns()->GetColumn(3)->Visible());
}

TEST_F(ViewHeaderTest, OptimalWidthsAndPercentDialog) {
  Columns(3);
  Rows();
  view->Columns()->HeaderMenu = true;
  view->SpalteVariabel = 2;
  view->AddItem(u"Ein recht langer Name für die Breite|1|2");
  const int cells = view->GetCellTextWidth(view->Items()->GetItem(4), 0);
  OpenMenu(10, A("optimale Breite bestimmen"));
  EXPECT_EQ(view->Columns()->GetColumn(0)->Width, cells + 5);
  // With the caption: a short column whose caption is wider than its cells.
  view->Columns()->GetColumn(1)->SetCaption(u"Eine breite Überschrift");
  const int x1 = view->Columns()->GetColumn(1)->GetLeft() + 5;
  OpenMenu(x1, A("optimale Breite bestimmen"));
  const int plain = view->Columns()->GetColumn(1)->Width;
  OpenMenu(x1, A("optimale Breite bestimmen (inklusive Überschrift)"));
  EXPECT_GT(view->Columns()->GetColumn(1)->Width, plain + 14);

  // Percentages: 150 and 0 leave the value, 30 is taken.
  view->ZellenDesign = true;
  view->SpalteVartyp = svMehrere;
  view->Columns()->GetColumn(0)->SetWidthPro(40);
  for (const char* input : {"150", "0", "30"}) {
    testhooks::PushModalAnswer([](TModalRequest& r) {
      EXPECT_EQ(r.Kind, mkPopup);
      for (int i = 0; i < r.Root->Count(); ++i)
        if (r.Root->Items(i)->Caption() == "Spaltenbreite vorgeben") r.ChosenItem = r.Root->Items(i);
      return mrNone;
    });
    testhooks::PushModalAnswer([input](TModalRequest& r) {
      EXPECT_EQ(r.Form->Caption(), A("Spaltenbreite ändern"));
      auto* edit = As<TEdit2>(r.Form->FindComponent("Edit"));
      EXPECT_EQ(edit->Text(), u"40");
      edit->SetText(AnsiString(input));
      return mrOk;
    });
    testhooks::Click(view, X(10), HeaderY(), mbRight);
  }
  EXPECT_EQ(view->Columns()->GetColumn(0)->WidthPro(), 30);
}

TEST_F(ViewHeaderTest, HeaderClicksSortOnlyOnTheSameColumn) {
  Columns(3);
  Rows();
  view->SetSortSpalte(-1);
  const int x1 = view->Columns()->GetColumn(1)->GetLeft() + 10;
  testhooks::Click(view, X(x1), HeaderY());
  EXPECT_EQ(view->SortSpalte(), 1);
  EXPECT_TRUE(view->SortUp());
  EXPECT_EQ(view->Items()->GetItem(0)->GetCaption(), u"Dattel");  // 7 first
  testhooks::Click(view, X(10), HeaderY());  // another column in between (no double click)
  testhooks::Click(view, X(x1), HeaderY());
  EXPECT_EQ(view->SortSpalte(), 1);
  view->SetSortUp(true);
  testhooks::Click(view, X(x1), HeaderY() + 1);
  EXPECT_FALSE(view->SortUp());

  // Press on one header, release over another: nothing.
  testhooks::MouseDown(view, X(10), HeaderY());
  testhooks::MouseMove(view, X(x1), HeaderY());
  testhooks::MouseUp(view, X(x1), HeaderY());
  EXPECT_EQ(view->SortSpalte(), 1);
  EXPECT_FALSE(view->SortUp());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(view->Columns()->GetColumn(i)->Pressed);

  // Sorting off: header clicks do nothing.
  view->SetItemsSortierbar(false);
  testhooks::Click(view, X(10), HeaderY());
  EXPECT_EQ(view->SortSpalte(), 1);
}

TEST_F(ViewHeaderTest, ScrolledHeaderSortsTheColumnUnderThePointer) {
  view->SpalteVartyp = svScrollbar;
  for (int i = 0; i < 6; ++i) view->AddColumn(AnsiToWide("S" + std::to_string(i)), 150, -1, "t");
  Rows();
  view->SetSortSpalte(-1);
  testhooks::RenderToBitmap(view);
  ASSERT_GT(view->HScroll->Height(), 0);
  view->HScroll->SetPosition(300);
  // x = 20 on screen is 320 in the columns: column 2.
  testhooks::Click(view, X(20), HeaderY());
  EXPECT_EQ(view->SortSpalte(), 2);
}

TEST_F(ViewHeaderTest, EdgeDragResizesWithinMinWidth) {
  Columns(4);
  view->AddColumn(u"fest", 50, 1, "e");  // inserted as column 1
  view->SpalteVariabel = 3;
  view->Columns()->GetColumn(0)->MinWidth = 30;
  int resizes = 0;
  view->OnHeaderResize = [&](TObject* s) {
    EXPECT_EQ(s, view->Columns());
    ++resizes;
  };
  TmyColumns* cs = view->Columns();
  auto edge = [&](int c) { return cs->GetColumn(c)->GetLeft() + cs->GetColumn(c)->Width; };
  testhooks::MouseMove(view, X(edge(0) + 1), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, 0);
  EXPECT_EQ(view->Cursor(), crSizeWE);
  testhooks::MouseMove(view, X(edge(1)), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, -1) << "letter e: not resizable";
  EXPECT_EQ(view->Cursor(), crDefault);
  testhooks::MouseMove(view, X(edge(3)), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, -1) << "the variable column";
  testhooks::MouseMove(view, X(edge(2) - 2), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, 2);
  testhooks::MouseMove(view, X(edge(2) - 3), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, -1);

  // Drag the first edge: wider, then far left (kept at MinWidth), beyond the header height too.
  testhooks::MouseMove(view, X(edge(0)), HeaderY());
  testhooks::MouseDown(view, X(edge(0)), HeaderY());
  EXPECT_TRUE(cs->Resizing);
  testhooks::MouseMove(view, X(100), HeaderY() + 80);
  EXPECT_EQ(cs->GetColumn(0)->Width, 100);
  testhooks::MouseMove(view, X(5), HeaderY());
  EXPECT_EQ(cs->GetColumn(0)->Width, 30);
  testhooks::MouseUp(view, X(5), HeaderY());
  EXPECT_FALSE(cs->Resizing);
  EXPECT_EQ(cs->GetColumn(0)->Width, 30);
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(view->SortSpalte(), 0) << "a drag is no click";

  // In scrolling mode the variable column's edge is an edge like the others.
  view->SpalteVartyp = svScrollbar;
  view->LayoutColumns(-1, 0);
  testhooks::MouseMove(view, X(edge(3)), HeaderY());
  EXPECT_EQ(cs->ResizeColumn, 3);
  testhooks::MouseMove(view, X(10), HeaderY() + 60);
  EXPECT_EQ(view->Cursor(), crDefault) << "below the header";
}

TEST_F(ViewHeaderTest, GroupButtonAndMenuButton) {
  Columns(3);
  Rows();
  view->GruppierBar = true;
  TmyColumns* cs = view->Columns();
  const int right1 = cs->GetColumn(1)->GetLeft() + cs->GetColumn(1)->Width;
  TRect c;
  view->GetContentRect(c);
  testhooks::Click(view, X(right1 - 4), c.Top + 4);
  EXPECT_EQ(view->GroupColumn, 1);
  EXPECT_EQ(view->Typ(), myListSub);
  testhooks::Click(view, X(right1 - 20), c.Top + 4);  // in between: no double click
  testhooks::Click(view, X(right1 - 4), c.Top + 4);
  EXPECT_EQ(view->GroupColumn, -1);

  // The menu button right of the last column opens the menu without a menu column.
  cs->HeaderMenu = true;
  view->LayoutColumns(-1, 0);
  bool popped = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    popped = r.Kind == mkPopup;
    return mrNone;
  });
  testhooks::Click(view, view->ClientWidth() - 8, c.Top + 4);
  EXPECT_TRUE(popped);
  EXPECT_EQ(cs->MenuColumn, -1);
}

TEST_F(ViewHeaderTest, MenuScreenshot) {
  Columns(7);
  Rows();
  view->Columns()->HeaderMenu = true;
  view->GruppierBar = true;
  view->SpalteVartyp = svScrollbar;
  view->Columns()->GetColumn(5)->SetVisible(false);
  std::unique_ptr<TBitmap> shot, plain, first;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shot = testhooks::RenderPopupMenu(r.Popup, 3);
    plain = testhooks::RenderPopupMenu(r.Popup, -1);
    first = testhooks::RenderPopupMenu(r.Popup, 1);
    return mrNone;
  });
  testhooks::Click(view, X(80), HeaderY(), mbRight);
  ASSERT_TRUE(shot && plain && first);
  const std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(shot->SaveToPNG(dir + "/listview_header_menu.png"));
  std::unique_ptr<TBitmap> header = testhooks::RenderToBitmap(view);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->SaveToPNG(dir + "/listview_header.png"));
  EXPECT_GT(shot->Height(), 15 * 16);

  // The menu: a title band on top, the hot entry as one band of the selection colour, below
  // the band of an earlier hot entry; none without a hot entry.
  const int mx = shot->Width() - 34;
  EXPECT_EQ(shot->Canvas()->Pixels(mx, 2), Stil.CaptionColor);
  auto hotBand = [&](TBitmap& b, int& from) {
    int n = 0;
    from = -1;
    for (int y = 0; y < b.Height(); ++y)
      if (b.Canvas()->Pixels(mx, y) == Stil.MenuSelectColor) {
        if (from < 0) from = y;
        ++n;
      }
    return n;
  };
  int hotTop = 0, firstTop = 0, none = 0;
  const int rows = hotBand(*shot, hotTop);
  EXPECT_GT(rows, 10);
  EXPECT_LT(rows, 40);
  EXPECT_EQ(shot->Canvas()->Pixels(mx, hotTop + rows - 1), Stil.MenuSelectColor);  // one band
  EXPECT_EQ(hotBand(*first, firstTop), rows);
  EXPECT_LT(firstTop + rows, hotTop);
  EXPECT_EQ(hotBand(*plain, none), 0);
  EXPECT_EQ(plain->Canvas()->Pixels(mx, hotTop), Stil.MenuColor);

  // The view: the selected first row, zebra on the second, the scroll bar of the wide columns
  // along the bottom.
  TRect c;
  view->GetContentRect(c);
  const int rh = view->GetRowHeight(), top = c.Top + view->HeaderHeight();
  EXPECT_EQ(header->Canvas()->Pixels(c.Left + 250, top + rh / 2), Stil.EditFocusColor);
  EXPECT_EQ(header->Canvas()->Pixels(c.Left + 250, top + rh + rh / 2), TColor(0xF2F2F2));
  EXPECT_EQ(header->Canvas()->Pixels(c.Left + 250, top + 2 * rh + rh / 2), clWhite);
  EXPECT_EQ(header->Canvas()->Pixels(c.Left + 200, c.Bottom - 8), ColorToRGB(clBtnFace));
}

}  // namespace

// The header strip above the vertical bar belongs to the header: the menu button and a
// right-aligned last caption look the same whether the rows need the bar or not.
TEST_F(ViewHeaderTest, HeaderAboveTheVerticalBarIsDrawn) {
  struct Case {
    const char* name;
    bool menu;
  } cases[] = {{"menu", true}, {"right", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    delete form;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 520, 320), Bounds(10, 10, 300, 120));
    view->AddColumn(u"Archiv", 150, -1, "");
    view->AddColumn(u"Dateien", 70, -1, "");
    view->AddColumn(u"kByte", 60, -1, "")->Alignment = taRightJustify;
    view->Columns()->HeaderMenu = k.menu;
    view->LayoutColumns(-1, 0);
    view->AddItem(u"a|1|2");
    std::unique_ptr<TBitmap> fit = testhooks::RenderToBitmap(view);
    ASSERT_EQ(view->VScroll->Width() * view->VScroll->Height(), 0);
    for (int i = 0; i < 30; ++i) view->AddItem(AnsiToWide("z" + std::to_string(i) + "|1|2"));
    std::unique_ptr<TBitmap> bar = testhooks::RenderToBitmap(view);
    ASSERT_GT(view->VScroll->Height(), 0);
    EXPECT_TRUE(bar->SaveToPNG(testsupport::ScreenshotDir() + "/listview_header_bar_" + k.name + ".png"));
    TRect c;
    view->GetContentRect(c);
    const int barLeft = view->VScroll->Left();
    int differ = 0, inked = 0;
    for (int y = c.Top + 1; y < c.Top + view->HeaderHeight() - 1; ++y)
      for (int x = barLeft; x < c.Right; ++x) {
        const TColor p = bar->Canvas()->Pixels(x, y);
        differ += p != fit->Canvas()->Pixels(x, y);
        inked += GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 0x60;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 4);  // the menu image or the caption's last letters
  }
}
