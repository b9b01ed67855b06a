/*
 * Draws menu items in the look Stil selects (modern or classic) by installing owner-drawn
 * measuring and drawing routines on them. InstallOn walks the children of an item, works out one
 * image column for that level, and binds MenuMeasureItem and MenuDrawItem to each child together
 * with the images, the modern flag and that column. tmyMainMenu and TmyPopupMenu call InstallOn
 * from their InstallRoutines. TmyMenuItem::MenuChanged calls InstallRoutines on its owning menu
 * after each property change, so items that are added or altered get the routines again.
 * TmyMenuItem keeps a wide caption alongside the class library's 8-bit one. TmyPopupMenu wraps
 * OnPopup so that the routines run after the user's handler.
 */
#include "controls/tool_menu_.h"

#include <cstdlib>
#include <set>

#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// ---------------------------------------------------------------- registration

namespace {

// A function-local static, so the set already exists when the global registrar below inserts into
// it during static initialisation.
std::set<AnsiString>& MenuClassRegistry() {
  static std::set<AnsiString> names;
  return names;
}

// Adds TmyMenuItem's class name at static initialisation; MenuItemClassRegistered and
// CreateRegisteredMenuItem look names up in this set.
struct RegisterMenuClasses {
  RegisterMenuClasses() { MenuClassRegistry().insert(TmyMenuItem::StaticClass()->Name); }
} g_registerMenuClasses;

TImageList* OrToolImages(TImageList* list) { return list ? list : ToolImages; }

// The host adds nothing to the width of a drawn item; the width of a check mark, as added to
// owner-drawn items elsewhere, keeps caption and short-cut apart.
constexpr int kItemExtraWidth = 12;

// Font name and size come from Stil. The style is replaced rather than added to, so a bold title
// does not leave later items bold.
void ApplyMenuFont(TCanvas* canvas, bool bold) {
  canvas->Font()->SetName(Stil.FontName);
  canvas->Font()->SetSize(Stil.FontSize);
  canvas->Font()->SetStyle(bold ? fsBold : 0);
}

// A TmyMenuItem yields its translated wide caption; any other item yields its 8-bit caption
// widened.
WideString ItemText(TMenuItem* item) {
  if (auto* my = As<TmyMenuItem>(item)) return my->DrawnCaption();
  return AnsiToWide(item->Caption());
}

bool IsTitel(TMenuItem* item) {
  auto* my = As<TmyMenuItem>(item);
  return my && my->Titel();
}

// True when either the item itself or the menu holding it is in design state.
bool IsDesign(TMenuItem* item) {
  TMenu* m = item->GetParentMenu();
  return item->HasState(csDesigning) || (m && m->HasState(csDesigning));
}

// A menu-bar item: a direct child of a main menu's root.
bool IsBarItem(TMenuItem* item) {
  // The item's parent must exist and must itself have no parent, which makes the parent the root.
  TMenuItem* p = item->Parent();
  if (!p || p->Parent()) return false;
  TMenu* m = item->GetParentMenu();
  return m && m->Is<TMainMenu>();
}

// No visible item follows the item among its siblings.
bool NothingVisibleAfter(TMenuItem* item) {
  TMenuItem* p = item->Parent();
  if (!p) return true;
  // Becomes true once the item itself has been passed. For siblings A, item, hidden B, the loop
  // returns true; if B were visible it would return false.
  bool after = false;
  for (int i = 0; i < p->Count(); ++i) {
    TMenuItem* s = p->Items(i);
    if (s == item) { after = true; continue; }
    if (after && s->Visible) return false;
  }
  return true;
}

// Each '&' that has a character after it is dropped and that next character is copied as is. "Save
// &As" becomes "Save As", "&&" becomes "&", and a trailing '&' is kept.
WideString StripAccel(const WideString& text) {
  WideString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The column of all children of parent (computed once per level).
TMenuColumn ColumnOfChildren(TMenuItem* parent, TImageList* images) {
  TMenuColumn col;
  TMenu* m = parent->GetParentMenu();
  // The root of a main menu holds the bar items, which get no column: {0, 0}. Without images the
  // default {16, 0} is returned.
  if (!parent->Parent() && m && m->Is<TMainMenu>()) return TMenuColumn{0, 0};
  if (!images) return col;
  for (int i = 0; i < parent->Count(); ++i) {
    auto* s = As<TmyMenuItem>(parent->Items(i));
    // The first TmyMenuItem sibling with a check box or radio look and an image decides the column
    // for the whole level. With 16-pixel images this gives Width 29 and CheckArea 14.
    if (s && (s->Checkbox() || s->RadioItem) && s->Imageindex() >= 0) {
      col.Width = images->Width() + 13;
      col.CheckArea = 14;
      break;
    }
  }
  return col;
}

void InstallOn(TMenuItem* parent, TImageList* images, bool modern, bool recurse) {
  // The column is computed once before the loop, so every sibling measures and draws with the same
  // gutter.
  if (parent->Count() == 0) return;
  const TMenuColumn col = ColumnOfChildren(parent, images);
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* it = parent->Items(i);
    // The lambdas capture by value. Reinstalling therefore replaces the handlers with ones that
    // hold the current images, modern flag and column.
    it->OnMeasureItem = [images, modern, col](TObject* s, TCanvas* c, int& w, int& h) {
      MenuMeasureItem(static_cast<TMenuItem*>(s), c, w, h, images, modern, col);
    };
    it->OnAdvancedDrawItem = [images, modern, col](TObject* s, TCanvas* c, TRect r, TOwnerDrawState st) {
      MenuDrawItem(static_cast<TMenuItem*>(s), c, r, st, images, modern, col);
    };
    if (recurse) InstallOn(it, images, modern, true);
  }
}

}  // namespace

bool MenuItemClassRegistered(const AnsiString& className) { return MenuClassRegistry().count(className) > 0; }

// Only TmyMenuItem's own name produces an item. Any other name gives nullptr, whether or not it is
// registered.
TMenuItem* CreateRegisteredMenuItem(const AnsiString& className, TComponent* owner) {
  if (!MenuItemClassRegistered(className)) return nullptr;
  if (className == TmyMenuItem::StaticClass()->Name) return new TmyMenuItem(owner);
  return nullptr;
}

// ---------------------------------------------------------------- TmyMenuItem

TmyMenuItem::TmyMenuItem(TComponent* owner) : TMenuItem(owner) {}
TmyMenuItem::~TmyMenuItem() = default;

// The translation runs on each call, so measuring and drawing always use the current translated
// text.
WideString TmyMenuItem::DrawnCaption() const { return TranslateText(captionW_, "menuitem", nullptr); }

void TmyMenuItem::SetCaption(const WideString& text) {
  captionW_ = text;
  // While this flag is set, MenuChanged keeps captionW_ even though its 8-bit form may differ from
  // Caption().
  settingCaption_ = true;
  TMenuItem::SetCaption(WideToAnsi(text));
  settingCaption_ = false;
}

void TmyMenuItem::SetTitel(bool on) {
  titel_ = on;
  // Turning a title on disables the item. Turning it off leaves Enabled unchanged.
  if (on) Enabled = false;
  MenuChanged(false);
}

void TmyMenuItem::SetImageindex(int index) {
  ImageIndex = index;
  MenuChanged(false);
}

void TmyMenuItem::SetImage(tbild b) {
  // bi_Serviceauftrag is stored as bi_serviceEinsatz, so Image() never returns the former.
  if (b == bi_Serviceauftrag) b = bi_serviceEinsatz;
  image_ = b;
  ImageIndex = BildToImageIndex(b);
  MenuChanged(false);
}

void TmyMenuItem::SetCheckbox(bool on) {
  checkbox_ = on;
  MenuChanged(false);
}

void TmyMenuItem::MenuChanged(bool rebuild) {
  // The 8-bit caption was set through the class library: take it over.
  if (!settingCaption_ && WideToAnsi(captionW_) != Caption()) captionW_ = AnsiToWide(Caption());
  // Only after the base handling is done, and only while the item is not being destroyed, does the
  // owning menu install its routines again. Owners other than the two menu classes install
  // nothing.
  TMenuItem::MenuChanged(rebuild);
  if (HasState(csDestroying)) return;
  TMenu* m = GetParentMenu();
  if (auto* p = As<TmyPopupMenu>(m)) p->InstallRoutines();
  else if (auto* mm = As<tmyMainMenu>(m)) mm->InstallRoutines();
}

// ---------------------------------------------------------------- measuring and drawing

TMenuColumn MenuImageColumn(TMenuItem* item, TImageList* images) {
  // Bar items get {0, 0} and parentless items the default {16, 0}. Every other item shares its
  // siblings' column.
  if (IsBarItem(item)) return TMenuColumn{0, 0};
  if (!item->Parent()) return TMenuColumn{};
  return ColumnOfChildren(item->Parent(), images);
}

bool MenuItemHasNoAction(TMenuItem* item) {
  // An enabled, ordinary, childless item with no OnClick outside design counts as having no
  // action. MenuDrawItem crosses it with a red line.
  return item->Enabled && !item->IsLine() && !IsTitel(item) && item->Count() == 0 && !item->OnClick &&
         !IsDesign(item);
}

void MenuMeasureItem(TMenuItem* item, TCanvas* canvas, int& width, int& height, TImageList* images,
                     bool modern, const TMenuColumn& column) {
  // Invisible items leave width and height as the host passed them.
  if (!item->Visible) return;
  images = OrToolImages(images);
  if (IsBarItem(item)) {
    ApplyMenuFont(canvas, false);
    width = canvas->TextWidth(StripHotkey(item->Caption())) + 5;
    if (item->ImageIndex >= 0 && images) width += images->Width();
    return;
  }
  // Base width is column plus 9. With column 16, text width 60, no short-cut and no submenu, the
  // total is 16 + 9 + 60 + 5 + 12 = 102.
  width = column.Width + 9;
  if (modern) {
    if (item->IsLine()) {
      height = 4;
    } else {
      // With 16-pixel images an item is 22 pixels high. Small fonts take off 6; otherwise the
      // height is raised to at least Stil.MenuItemHeight.
      height = images ? images->Height() + 6 : 22;
      if (Stil.SmallFonts) height -= 6;
      else if (height < Stil.MenuItemHeight) height = Stil.MenuItemHeight;
    }
    // Images narrower than 16 pixels still reserve 16 pixels of width.
    if (images && images->Width() < 16) width += 16 - images->Width();
  } else if (Stil.SmallFonts) {
    height = images ? images->Height() + 2 : 18;
  }
  ApplyMenuFont(canvas, IsTitel(item) || item->Default);
  width += CanvasTextWidthW(canvas, StripAccel(ItemText(item))) + 5;
  // The short-cut text gets 10 pixels of gap, and a submenu arrow gets 8 more.
  if (item->ShortCut != scNone) width += canvas->TextWidth(Trim(ShortCutToText(item->ShortCut))) + 10;
  if (item->Count() > 0) width += 8;
  width += kItemExtraWidth;
}

void MenuDrawItem(TMenuItem* item, TCanvas* canvas, TRect rect, TOwnerDrawState state, TImageList* images,
                  bool modern, const TMenuColumn& column) {
  images = OrToolImages(images);
  auto* my = As<TmyMenuItem>(item);
  const bool selected = (state & odSelected) != 0;
  const bool enabled = item->Enabled;
  const bool titel = IsTitel(item);
  const TColor grey = RGB(128, 128, 128);
  TColor text;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  // 1. background
  if (!modern) {
    if (selected) {
      canvas->Brush()->SetColor(Stil.MenuSelectFrameColor);
      text = enabled ? Stil.MenuSelectTextColor : clBtnFace;
    } else {
      canvas->Brush()->SetColor(Stil.BackColor);
      text = clWindowText;
    }
    canvas->FillRect(rect);
  } else if (titel) {
    GradientRect(canvas, RGB(0, 0, 80), RGB(0, 0, 240), 0, rect);
    text = clWhite;
  } else if (selected) {
    canvas->Pen()->SetColor(Stil.MenuSelectFrameColor);
    TColor fill = Stil.MenuSelectColor;
    // A TmyMenuItem's own background is blended half and half with the selection colour. A
    // disabled item is always filled with clBtnFace.
    if (my && my->ColorBack != -1) fill = BlendColors(my->ColorBack, Stil.MenuSelectColor, 0.5);
    if (!enabled) fill = clBtnFace;
    canvas->Brush()->SetColor(fill);
    canvas->Rectangle(rect);
    text = enabled ? Stil.MenuSelectTextColor : grey;
  } else {
    canvas->Brush()->SetColor(my && my->ColorBack != -1 ? my->ColorBack : Stil.MenuColor);
    canvas->FillRect(rect);
    // The gutter gradient covers the image column plus 6 pixels.
    if (column.Width > 0)
      GradientRect(canvas, Stil.MenuColor, Stil.MenuGutterColor, 90,
                   Rect(rect.Left, rect.Top, rect.Left + column.Width + 6, rect.Bottom));
    text = enabled ? Stil.MenuTextColor : grey;
  }
  // 2. check mark
  const int checkOffset = rect.Left + column.CheckArea;
  // The check glyph is 13 pixels high and is centred vertically. In a 22-pixel row, y = top + 4.
  if (item->Checked || item->RadioItem || (my && my->Checkbox())) {
    const int y = rect.Top + (rect.Height() - 13) / 2;
    if (item->RadioItem) DrawRadioCircle(canvas, rect.Left + 3, y, false, enabled, item->Checked);
    else DrawCheckBox(canvas, rect.Left + 3, y, false, enabled, item->Checked);
  }
  // 3. text area
  const TRect whole = rect;
  // The text starts past the gutter. The full rectangle is kept in whole for the hook and the
  // image.
  if (column.Width > 0) rect.Left += column.Width + 6;
  // 4. text or separator
  canvas->Brush()->SetStyle(bsClear);
  if (item->IsLine()) {
    // The separator of a TmyMenuItem is not drawn when no visible sibling follows it, except in
    // design state.
    if (!(my && NothingVisibleAfter(item) && !IsDesign(item))) {
      const int y = rect.Top + rect.Height() / 2 - 1;
      if (modern) {
        DrawLineColor(canvas, rect.Left + 4, y, rect.Right - 3, y, RGB(173, 174, 174));
      } else {
        DrawLineColor(canvas, 0, y, rect.Right, y, RGB(173, 174, 174));
        DrawLineColor(canvas, 0, y + 1, rect.Right, y + 1, clWhite);
      }
    }
  } else {
    // A title and the menu's default entry are bold.
    ApplyMenuFont(canvas, titel || item->Default);
    canvas->Font()->SetColor(text);
    // The text is centred vertically by the height of "H".
    const int y = (rect.Top + rect.Bottom - canvas->TextHeight("H")) / 2;
    DrawTextAccel(canvas, rect.Left + 4, y, true, ItemText(item));
    if (item->ShortCut != scNone) {
      const AnsiString sc = Trim(ShortCutToText(item->ShortCut));
      // Short-cuts are right-aligned, leaving the width of one "X" plus 5 pixels free at the edge.
      canvas->TextOut(rect.Right - canvas->TextWidth(sc + "X") - 5, y, sc);
    }
  }
  canvas->Brush()->SetStyle(bsSolid);
  // 5. the image hook
  if (my && my->OnDrawBild) my->OnDrawBild(item, canvas, Rect(checkOffset, whole.Top, checkOffset + 14, whole.Bottom), selected);
  // 6. image
  if (item->ImageIndex >= 0) {
    // The parent's SubMenuImages takes precedence over the menu's images.
    TImageList* list = item->Parent() && item->Parent()->SubMenuImages ? item->Parent()->SubMenuImages : images;
    if (list)
      list->Draw(*canvas, checkOffset + 3, (whole.Top + whole.Bottom - list->Height()) / 2, item->ImageIndex,
                 enabled || titel);
  }
  // 7. an item without action
  if (MenuItemHasNoAction(item)) DrawLineColor(canvas, rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2, clRed);
}

// ---------------------------------------------------------------- main menu

tmyMainMenu::tmyMainMenu(TComponent* owner) : TMainMenu(owner) { OwnerDraw = true; }

void tmyMainMenu::InstallRoutines() {
  // Nothing happens while terminating or with an empty bar. hooked_ is set only after an install
  // has run.
  if (Terminating || Items()->Count() == 0) return;
  const bool modern = CanModern && Stil.Modern;
  TImageList* images = OrToolImages(Images);
  // InstallOn is passed each bar item, so it installs on that item's children; the bar items
  // themselves keep the layer's drawing.
  for (int i = 0; i < Items()->Count(); ++i) InstallOn(Items()->Items(i), images, modern, true);
  hooked_ = true;
}

// ---------------------------------------------------------------- popup menu

TmyPopupMenu::TmyPopupMenu(TComponent* owner) : TPopupMenu(owner) { OwnerDraw = true; }

TmyPopupMenu::~TmyPopupMenu() {
  // Items are cleared here so that, with disposeAuto, their Data is freed when the menu is
  // destroyed.
  Destroying();
  ClearItems();
}

void TmyPopupMenu::InstallRoutines() {
  if (Terminating || Items()->Count() == 0) return;
  // The root itself is passed, so top-level popup items get the routines as well.
  InstallOn(Items(), OrToolImages(Images), CanModern && Stil.Modern, true);
}

TmyMenuItem* TmyPopupMenu::AddItem(const WideString& caption, tbild image) {
  auto* it = new TmyMenuItem(this);
  if (!caption.empty()) it->SetCaption(caption);
  if (image != bi_none) it->SetImage(image);
  Items()->Add(it);
  InstallRoutines();
  return it;
}

// Depth first. Each freed pointer is set to nullptr so that a later clear does not free it again.
static void FreeItemData(TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* it = parent->Items(i);
    if (auto* my = As<TmyMenuItem>(it)) {
      std::free(my->Data);
      my->Data = nullptr;
    }
    FreeItemData(it);
  }
}

void TmyPopupMenu::ClearItems() {
  if (disposeAuto) FreeItemData(Items());
  Items()->Clear();
}

void TmyPopupMenu::ExchangeItems(int i, int j) {
  const int n = Items()->Count();
  // Out-of-range or equal indices leave the menu untouched.
  if (i == j || i < 0 || j < 0 || i >= n || j >= n) return;
  TMenuItem* a = Items()->Items(i);
  TMenuItem* b = Items()->Items(j);
  // Properties are swapped rather than the item objects moved, so each item keeps its position and
  // owner.
  std::swap(a->Checked, b->Checked);
  std::swap(a->Default, b->Default);
  std::swap(a->Enabled, b->Enabled);
  std::swap(a->GroupIndex, b->GroupIndex);
  std::swap(a->Tag, b->Tag);
  std::swap(a->OnClick, b->OnClick);
  std::swap(a->ImageIndex, b->ImageIndex);
  std::swap(a->Break, b->Break);
  auto* ma = As<TmyMenuItem>(a);
  auto* mb = As<TmyMenuItem>(b);
  if (ma && mb) {
    std::swap(ma->image_, mb->image_);
    std::swap(ma->titel_, mb->titel_);
    std::swap(ma->checkbox_, mb->checkbox_);
    // The caption is copied first because the next SetCaption overwrites ma's wide caption. Going
    // through SetCaption keeps the wide and 8-bit forms in step.
    const WideString ca = ma->captionW_;
    ma->SetCaption(mb->captionW_);
    mb->SetCaption(ca);
  } else {
    // If only one of the pair is a TmyMenuItem, just the 8-bit captions are swapped.
    const AnsiString ca = a->Caption();
    a->SetCaption(b->Caption());
    b->SetCaption(ca);
  }
  InstallRoutines();
}

void TmyPopupMenu::PopupAtButton(TControl* button) {
  if (!button) return;
  TPoint p = button->ClientToScreen(TPoint{button->Width() / 2, button->Height() / 2});
  const TPoint m = Mouse()->CursorPos();
  // Example: button centre (400, 300) and mouse at (450, 320) are within 80 x 50 pixels, so the
  // menu opens at the mouse.
  if (std::abs(m.X - p.X) < 80 && std::abs(m.Y - p.Y) < 50) p = m;
  PopupAt(p);
}

void TmyPopupMenu::Popup(int x, int y) {
  lastPoint_ = TPoint{x, y};
  // OnPopup may add items: the routines go on after it, before the menu shows. The slot is
  // restored before anything runs, since the chosen command may free the menu.
  TmyPopupMenu* self = this;
  // The user's handler is copied into the closure so it can be restored and called.
  TNotifyEvent user = OnPopup;
  OnPopup = [self, user](TObject* sender) {
    TmyPopupMenu* menu = self;
    TNotifyEvent handler = user;
    menu->OnPopup = handler;  // frees this closure; only locals from here
    if (handler) handler(sender);
    // Items added by the handler receive the routines before the menu shows.
    menu->InstallRoutines();
  };
  TPopupMenu::Popup(x, y);
}
