/*
 * Tests the owner-drawn menus: how MenuImageColumn sizes the image column from an item's siblings,
 * how MenuMeasureItem and MenuDrawItem lay out and paint items in the modern and classic looks,
 * and item behaviour such as titles, action-less markers, swapped items, popup placement and
 * short-cut dispatch. The fixture loads style images once per suite, resets the global Stil
 * settings around each test, and builds a one-cell red image list so a test can find where an
 * image landed by scanning for red pixels. Draw paints with the column computed for the drawn item
 * itself, so drawing and measuring use the same column.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_menu_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  // Style images are loaded once for the whole suite rather than per test, and freed after the
  // last test.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    // Each test starts from the default style in the modern look, whatever an earlier test
    // changed.
    SetDefaultStil();
    Stil.Modern = true;
    // One red cell: where it lands shows where the image was drawn.
    red = std::make_unique<TImageList>(16, 16);
    TBitmap cell(16, 16);
    cell.Canvas()->Brush()->SetColor(clRed);
    cell.Canvas()->FillRect(Rect(0, 0, 16, 16));
    // The cell becomes index 0, which the tests pass to SetImageindex(0).
    red->Add(cell, nullptr);
  }
  void TearDown() override {
    // Modal answers a test pushed but did not use are cleared here.
    testhooks::ClearModalHooks();
    // MeasureRules and Screenshot change these globals; restoring them in TearDown also covers a
    // test ended early by a failed assertion.
    Stil.SmallFonts = false;
    Stil.Modern = true;
  }
  // Draws the item as its menu would (column of its siblings) into a white bitmap.
  std::unique_ptr<TBitmap> Draw(TMenuItem* item, TImageList* images, int w = 200, int h = 22,
                                TOwnerDrawState st = 0, bool modern = true) {
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(Rect(0, 0, w, h));
    // The column comes from the item and the same image list, as its menu would pass it.
    MenuDrawItem(item, bmp->Canvas(), Rect(0, 0, w, h), st, images, modern, MenuImageColumn(item, images));
    return bmp;
  }
  // Returns the leftmost pure red pixel in row y, or -1 when the row has none; the tests use row
  // 11, which crosses the 16-pixel image.
  static int FirstRedX(TBitmap& b, int y) {
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) == clRed) return x;
    return -1;
  }
  std::unique_ptr<TImageList> red;
};

TEST_F(MenuTest, ImageColumnGrowsWithACheckBoxItem) {
  TmyPopupMenu menu(nullptr);
  menu.Images = red.get();
  TmyMenuItem* a = menu.AddItem("Eins");
  a->SetImageindex(0);
  a->OnClick = [](TObject*) {};
  TmyMenuItem* b = menu.AddItem("Zwei");
  b->SetImageindex(0);
  b->OnClick = [](TObject*) {};

  // With only image items the column is exactly the image width and no check area is reserved.
  TMenuColumn col = MenuImageColumn(a, red.get());
  EXPECT_EQ(col.Width, 16);
  EXPECT_EQ(col.CheckArea, 0);
  auto bmp = Draw(a, red.get());
  // The image's left edge is drawn at x 3 in an item of this column.
  EXPECT_EQ(FirstRedX(*bmp, 11), 3);

  // A check box alone (no image) does not widen the column.
  TmyMenuItem* c = menu.AddItem("Drei");
  c->SetCheckbox(true);
  EXPECT_EQ(MenuImageColumn(a, red.get()).Width, 16);

  // Once the check-box sibling also carries an image, every item's column grows to 16 + 13 = 29
  // with a 14-pixel check area, so a's image moves from x 3 to x 17.
  c->SetImageindex(0);
  col = MenuImageColumn(a, red.get());
  EXPECT_EQ(col.Width, 16 + 13);
  EXPECT_EQ(col.CheckArea, 14);
  bmp = Draw(a, red.get());
  EXPECT_EQ(FirstRedX(*bmp, 11), 3 + 14);
  // A radio item with an image does the same.
  c->SetCheckbox(false);
  // A radio item with an image reserves the same 14-pixel check area, seen here from sibling b.
  c->RadioItem = true;
  c->SetImageindex(0);
  EXPECT_EQ(MenuImageColumn(b, red.get()).CheckArea, 14);
}

TEST_F(MenuTest, MeasureRules) {
  TmyPopupMenu menu(nullptr);
  TmyMenuItem* plain = menu.AddItem("Datei");
  TmyMenuItem* sc = menu.AddItem("Speichern");
  sc->ShortCut = ShortCut('S', ssCtrl);
  TmyMenuItem* sub = menu.AddItem("Mehr");
  sub->Add(new TmyMenuItem(&menu));
  TmyMenuItem* line = menu.AddItem("-");

  TBitmap bmp(10, 10);
  TCanvas* c = bmp.Canvas();
  c->Font()->SetName(Stil.FontName);
  c->Font()->SetSize(Stil.FontSize);
  const TMenuColumn col = MenuImageColumn(plain, ToolImages);
  auto measure = [&](TMenuItem* it, bool modern) {
    // h starts at 19 as the height the host would pass in; the classic look keeps it unchanged.
    int w = 0, h = 19;
    MenuMeasureItem(it, c, w, h, ToolImages, modern, col);
    return TSize{w, h};
  };
  // The caption width is added to base; a short-cut adds its own text width plus 10, and a
  // sub-menu arrow adds 8.
  const int base = col.Width + 9 + 5 + 12;  // 12: the check-mark width the host leaves out
  EXPECT_EQ(measure(plain, true).cx, base + c->TextWidth("Datei"));
  // The modern look sets 16 + 6 = 22 whatever height was passed.
  EXPECT_EQ(measure(plain, true).cy, 16 + 6);
  EXPECT_EQ(measure(sc, true).cx, base + c->TextWidth("Speichern") + c->TextWidth("Strg+S") + 10);
  EXPECT_EQ(measure(sub, true).cx, base + c->TextWidth("Mehr") + 8);
  // A separator in the modern look is 4 pixels high.
  EXPECT_EQ(measure(line, true).cy, 4);
  // Classic keeps the given height; the small-font mode sets it in both looks.
  EXPECT_EQ(measure(plain, false).cy, 19);
  // Small fonts set the height in both looks: 16 modern, 18 classic.
  Stil.SmallFonts = true;
  EXPECT_EQ(measure(plain, true).cy, 16);
  EXPECT_EQ(measure(plain, false).cy, 18);
  Stil.SmallFonts = false;
  // A configured item height above 22 wins; 10 is below the 22 minimum, so 22 stays.
  Stil.MenuItemHeight = 30;
  EXPECT_EQ(measure(plain, true).cy, 30);
  Stil.MenuItemHeight = 10;
  EXPECT_EQ(measure(plain, true).cy, 22);
}

// The menu's default entry (the header menu's entry of the clicked column) is drawn and
// measured bold, in both looks.
TEST_F(MenuTest, DefaultEntryIsBold) {
  TmyPopupMenu menu(nullptr);
  TmyMenuItem* plain = menu.AddItem("Dateigröße");
  TmyMenuItem* chosen = menu.AddItem("Dateigröße");
  plain->OnClick = chosen->OnClick = [](TObject*) {};
  chosen->Default = true;
  // Counts dark pixels, those whose red, green and blue sum below 200, as a measure of how much
  // ink the caption used.
  auto ink = [](TBitmap& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TColor c = b.Canvas()->Pixels(x, y);
        n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 200;
      }
    return n;
  };
  TBitmap bmp(10, 10);
  const TMenuColumn col = MenuImageColumn(plain, ToolImages);
  for (bool modern : {true, false}) {
    SCOPED_TRACE(modern ? "modern" : "classic");
    const int thin = ink(*Draw(plain, nullptr, 200, 22, 0, modern));
    const int bold = ink(*Draw(chosen, nullptr, 200, 22, 0, modern));
    EXPECT_GT(thin, 0);
    // Bold must use over a fifth more ink than the plain caption of the same text, e.g. more than
    // 120 dark pixels against 100.
    EXPECT_GT(bold, thin + thin / 5);
    int wPlain = 0, wChosen = 0, h = 19;
    MenuMeasureItem(plain, bmp.Canvas(), wPlain, h, ToolImages, modern, col);
    MenuMeasureItem(chosen, bmp.Canvas(), wChosen, h, ToolImages, modern, col);
    EXPECT_GT(wChosen, wPlain);
  }
}

TEST_F(MenuTest, TrailingSeparatorDrawsNothing) {
  // The colour of a drawn separator line.
  const TColor lineColor = RGB(173, 174, 174);
  TmyPopupMenu menu(nullptr);
  menu.AddItem("Eins")->OnClick = [](TObject*) {};
  TmyMenuItem* mid = menu.AddItem("-");
  menu.AddItem("Zwei")->OnClick = [](TObject*) {};
  TmyMenuItem* last = menu.AddItem("-");
  TmyMenuItem* hidden = menu.AddItem("Versteckt");
  hidden->Visible = false;

  auto mb = Draw(mid, ToolImages, 100, 4);
  auto lb = Draw(last, ToolImages, 100, 4);
  EXPECT_EQ(mb->Canvas()->Pixels(50, 1), lineColor);
  // The last visible item is a separator, so no pixel of its row has the line colour; the hidden
  // item after it does not count.
  for (int x = 0; x < 100; ++x) ASSERT_NE(lb->Canvas()->Pixels(x, 1), lineColor) << x;
  // A visible item after it brings the line back.
  hidden->Visible = true;
  lb = Draw(last, ToolImages, 100, 4);
  EXPECT_EQ(lb->Canvas()->Pixels(50, 1), lineColor);
}

TEST_F(MenuTest, RedLineMarksAnItemWithoutAction) {
  TmyPopupMenu menu(nullptr);
  TmyMenuItem* it = menu.AddItem("Ohne");
  // An enabled item without OnClick, title, separator caption or sub-items counts as having no
  // action.
  EXPECT_TRUE(MenuItemHasNoAction(it));
  auto bmp = Draw(it, ToolImages);
  // The line runs from the text area's corner (column 16 + 6) to the bottom right.
  EXPECT_EQ(bmp->Canvas()->Pixels(22 + 2, 2), clRed);
  it->OnClick = [](TObject*) {};
  EXPECT_FALSE(MenuItemHasNoAction(it));
  bmp = Draw(it, ToolImages);
  EXPECT_NE(bmp->Canvas()->Pixels(22 + 2, 2), clRed);

  struct Case { const char* what; std::function<void(TmyMenuItem*)> setup; };
  const std::vector<Case> cases = {
      {"disabled", [](TmyMenuItem* i) { i->Enabled = false; }},
      {"title", [](TmyMenuItem* i) { i->SetTitel(true); }},
      {"separator", [](TmyMenuItem* i) { i->SetCaption(AnsiString("-")); }},
      {"sub-items", [&menu](TmyMenuItem* i) { i->Add(new TmyMenuItem(&menu)); }},
  };
  // Each case gets a fresh item in the same menu, so earlier cases do not affect it.
  for (const Case& c : cases) {
    TmyMenuItem* x = menu.AddItem("X");
    c.setup(x);
    EXPECT_FALSE(MenuItemHasNoAction(x)) << c.what;
  }
}

TEST_F(MenuTest, TitelDisablesAndStaysDisabled) {
  TmyPopupMenu menu(nullptr);
  TmyMenuItem* t = menu.AddItem("Titel");
  // Setting the title flag disables the item; clearing it later does not enable it again.
  t->SetTitel(true);
  EXPECT_FALSE(t->Enabled);
  t->SetTitel(false);
  EXPECT_FALSE(t->Titel());
  EXPECT_FALSE(t->Enabled);
}

TEST_F(MenuTest, CaptionImageAndClassCaption) {
  TmyPopupMenu menu(nullptr);
  // The image asked for is stored as bi_serviceEinsatz, and Imageindex follows the stored image.
  TmyMenuItem* it = menu.AddItem(W("Größe"), bi_Serviceauftrag);
  EXPECT_EQ(it->CaptionW(), W("Größe"));
  EXPECT_EQ(it->Caption(), A("Größe"));
  EXPECT_EQ(it->DrawnCaption(), W("Größe"));
  EXPECT_EQ(it->Image(), bi_serviceEinsatz);
  EXPECT_EQ(it->Imageindex(), BildToImageIndex(bi_serviceEinsatz));
  // The class library's caption setter reaches the wide caption.
  static_cast<TMenuItem*>(it)->SetCaption(A("Übersicht"));
  EXPECT_EQ(it->CaptionW(), W("Übersicht"));
  // An empty caption is not set.
  EXPECT_TRUE(menu.AddItem("")->Caption().empty());
  // The empty-caption item is still added, which makes two items.
  EXPECT_EQ(menu.GetItemCount(), 2);
  // Items can be created by class name; an unregistered name yields nullptr.
  EXPECT_TRUE(MenuItemClassRegistered("TmyMenuItem"));
  std::unique_ptr<TMenuItem> made(CreateRegisteredMenuItem("TmyMenuItem", nullptr));
  EXPECT_TRUE(made && made->Is<TmyMenuItem>());
  EXPECT_EQ(CreateRegisteredMenuItem("TFremd", nullptr), nullptr);
}

TEST_F(MenuTest, ExchangeItems) {
  TmyPopupMenu menu(nullptr);
  int clicked = 0;
  TmyMenuItem* a = menu.AddItem("Erster", bi_ok);
  a->OnClick = [&](TObject*) { clicked = 1; };
  a->Tag = 11;
  TmyMenuItem* b = menu.AddItem("Zweiter", bi_cancel);
  b->OnClick = [&](TObject*) { clicked = 2; };
  b->SetCheckbox(true);
  b->Checked = true;
  TmyMenuItem* c = menu.AddItem("Dritter");

  // Equal or out-of-range indices leave the items unchanged.
  menu.ExchangeItems(2, 2);
  menu.ExchangeItems(-1, 0);
  menu.ExchangeItems(0, 7);
  EXPECT_EQ(c->CaptionW(), W("Dritter"));
  EXPECT_EQ(a->CaptionW(), W("Erster"));

  // The objects keep their positions while their contents swap: caption, image, check state, Tag
  // and click handler all move, so a now runs b's former handler.
  menu.ExchangeItems(0, 1);
  EXPECT_EQ(a->CaptionW(), W("Zweiter"));
  EXPECT_EQ(b->CaptionW(), W("Erster"));
  EXPECT_EQ(a->Image(), bi_cancel);
  EXPECT_EQ(a->Imageindex(), BildToImageIndex(bi_cancel));
  EXPECT_EQ(b->Image(), bi_ok);
  EXPECT_TRUE(a->Checkbox() && a->Checked);
  EXPECT_FALSE(b->Checkbox() || b->Checked);
  EXPECT_EQ(b->Tag, 11);
  a->Click();
  EXPECT_EQ(clicked, 2);
  b->Click();
  EXPECT_EQ(clicked, 1);
}

TEST_F(MenuTest, PopupAtButtonNearAndFar) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* btn = new Tmybtn(&form);
  btn->SetParent(&form);
  btn->SetBounds(20, 20, 60, 24);
  TmyPopupMenu menu(nullptr);
  menu.AddItem("Eins")->OnClick = [](TObject*) {};
  std::vector<TPoint> points;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (r.Kind == mkPopup) points.push_back(r.Point);
    return mrCancel;
  });
  // Cursor positions are taken relative to the button centre in screen coordinates.
  const TPoint centre = btn->ClientToScreen(TPoint{30, 12});
  Mouse()->SetCursorPos(TPoint{centre.X + 30, centre.Y});
  // 30 pixels off the centre the menu opens at the cursor; at 100 pixels the X snaps to the
  // centre, and 60 pixels below the Y does.
  menu.PopupAtButton(btn);
  Mouse()->SetCursorPos(TPoint{centre.X + 100, centre.Y});
  menu.PopupAtButton(btn);
  Mouse()->SetCursorPos(TPoint{centre.X, centre.Y + 60});
  menu.PopupAtButton(btn);
  // A null button opens no popup, so only three points are recorded.
  menu.PopupAtButton(nullptr);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].X, centre.X + 30);
  EXPECT_EQ(points[1].X, centre.X);
  EXPECT_EQ(points[2].Y, centre.Y);
  EXPECT_EQ(menu.LastPopupPoint().X, centre.X);
  // PopupAgain reopens at the last point, the centre X from the previous call.
  menu.PopupAgain();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[3].X, centre.X);
}

TEST_F(MenuTest, PopupFiresOnPopupOnceAndDrawsItemsAddedThere) {
  TmyPopupMenu menu(nullptr);
  int popups = 0, clicked = 0;
  // OnPopup rebuilds the items; a plain TMenuItem added here still gets the drawing and measuring
  // handlers before the menu is shown.
  menu.OnPopup = [&](TObject*) {
    ++popups;
    menu.ClearItems();
    auto* it = new TMenuItem(&menu);  // a plain item added at the top level
    it->SetCaption("Neu");
    it->OnClick = [&](TObject*) { ++clicked; };
    menu.Items()->Add(it);
  };
  bool drawnByMenu = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TMenuItem* it = r.Root->Items(0);
    drawnByMenu = static_cast<bool>(it->OnAdvancedDrawItem) && static_cast<bool>(it->OnMeasureItem);
    r.ChosenItem = it;
    return mrOk;
  });
  // Choosing the item in the modal answer runs its OnClick once.
  menu.Popup(5, 6);
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(drawnByMenu);
  EXPECT_EQ(clicked, 1);
  // The slot is the caller's again.
  menu.Popup(5, 6);
  EXPECT_EQ(popups, 2);
}

TEST_F(MenuTest, ClearItemsReleasesDataWithDisposeAuto) {
  TmyPopupMenu menu(nullptr);
  // With disposeAuto set, ClearItems releases each item's Data, sub-items included, so these
  // allocations are freed.
  menu.disposeAuto = true;
  TmyMenuItem* a = menu.AddItem("A");
  a->Data = std::malloc(16);
  auto* sub = new TmyMenuItem(&menu);
  sub->Data = std::malloc(8);
  a->Add(sub);
  menu.ClearItems();
  EXPECT_EQ(menu.GetItemCount(), 0);
  // Released again by the destructor: nothing left to free twice.
  TmyMenuItem* b = menu.AddItem("B");
  b->Data = std::malloc(4);
}

TEST_F(MenuTest, MainMenuDrawsOnlyBelowTheBarAndDispatchesShortCuts) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* mm = new tmyMainMenu(&form);
  auto* bar = new TmyMenuItem(&form);
  bar->SetCaption("&Datei");
  mm->Items()->Add(bar);
  auto* save = new TmyMenuItem(&form);
  save->SetCaption("&Speichern");
  save->ShortCut = ShortCut('S', ssCtrl);
  int saved = 0;
  save->OnClick = [&](TObject*) { ++saved; };
  bar->Add(save);
  auto* off = new TmyMenuItem(&form);
  off->SetCaption("Aus");
  off->ShortCut = ShortCut('Q', ssCtrl);
  off->Enabled = false;
  int offClicks = 0;
  off->OnClick = [&](TObject*) { ++offClicks; };
  bar->Add(off);
  form.SetMenu(mm);

  // Top-level bar items stay drawn by the host and get an empty image column; only items below the
  // bar are owner-drawn.
  EXPECT_TRUE(mm->Hooked());
  EXPECT_FALSE(static_cast<bool>(bar->OnAdvancedDrawItem));
  EXPECT_TRUE(static_cast<bool>(save->OnAdvancedDrawItem));
  EXPECT_EQ(MenuImageColumn(bar, ToolImages).Width, 0);

  form.Show();
  // Ctrl+S reaches the enabled item; the disabled item's Ctrl+Q is not dispatched.
  testhooks::SendKey(&form, 'S', ssCtrl);
  testhooks::SendKey(&form, 'Q', ssCtrl);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(offClicks, 0);
  // A short-cut changed at run time.
  save->ShortCut = ShortCut(VK_F2, 0);
  testhooks::SendKey(&form, VK_F2);
  testhooks::SendKey(&form, 'S', ssCtrl);
  EXPECT_EQ(saved, 2);
  form.Hide();
}

TEST_F(MenuTest, Screenshot) {
  TmyPopupMenu menu(nullptr);
  TmyMenuItem* t = menu.AddItem("Archiv");
  t->SetTitel(true);
  auto on = [](TObject*) {};
  TmyMenuItem* o = menu.AddItem(W("&Öffnen..."), bi_Open);
  o->ShortCut = ShortCut('O', ssCtrl);
  o->OnClick = on;
  TmyMenuItem* s = menu.AddItem("&Speichern", bi_save);
  s->ShortCut = ShortCut('S', ssCtrl);
  s->OnClick = on;
  TmyMenuItem* p = menu.AddItem("&Drucken", bi_Drucken);
  p->Enabled = false;
  p->OnClick = on;
  menu.AddItem("-");
  TmyMenuItem* chk = menu.AddItem("Leere Ordner", bi_Filter);
  chk->SetCheckbox(true);
  chk->Checked = true;
  chk->OnClick = on;
  TmyMenuItem* sub = menu.AddItem("&Ansicht", bi_Auge);
  for (const char* c : {"Liste", "Baum"}) {
    auto* x = new TmyMenuItem(&menu);
    x->SetCaption(AnsiString(c));
    x->OnClick = on;
    sub->Add(x);
  }
  TmyMenuItem* back = menu.AddItem("Farbig hinterlegt");
  back->ColorBack = RGB(255, 230, 180);
  back->OnClick = on;
  menu.AddItem("Ohne Aktion");
  menu.AddItem("-");
  // InstallRoutines sets up the drawing for the current look; it runs again after the switch to
  // classic.
  menu.InstallRoutines();

  auto bmp = testhooks::RenderPopupMenu(&menu, 2);
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(bmp->SaveToPNG(testsupport::ScreenshotDir() + "/menu_popup.png"));
  // The sub-menu as the layer shows it.
  TForm win(nullptr);
  win.SetBorderStyle(bsNone);
  // The list shows the sub-menu's items in a borderless window sized to its preferred size, with
  // the first entry highlighted.
  auto* list = new TMenuItemList(&win, sub);
  list->SetParent(&win);
  TSize sz = list->PreferredSize();
  win.SetBounds(0, 0, sz.cx, sz.cy);
  list->SetAlign(alClient);
  list->SetHotIndex(0);
  EXPECT_TRUE(testhooks::RenderToPNG(&win, testsupport::ScreenshotDir() + "/menu_popup_sub.png"));
  Stil.Modern = false;
  menu.InstallRoutines();
  bmp = testhooks::RenderPopupMenu(&menu, 2);
  EXPECT_TRUE(bmp->SaveToPNG(testsupport::ScreenshotDir() + "/menu_popup_classic.png"));
}

}  // namespace
