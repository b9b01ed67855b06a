// Header mouse of the list view: resize cursor and edge drags, header clicks that sort, the
// group buttons, and the header menu (columns shown or hidden, optimal and percentage widths,
// grouping).
#include <algorithm>
#include <numeric>

#include "controls/tool_inputdialog_.h"
#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

// Turns mouse events in the header band into column resizing, sort presses, group-button toggles
// and the header popup menu, and turns the menu's commands into column changes. HeaderMouseMove
// arms a column edge in ResizeColumn, HeaderMouseDown turns that into Resizing, and HeaderMouseUp
// ends the drag and lays the columns out again. A left press marks one column Pressed, and a
// release over that same column fires HeaderClick. All hit tests use HeaderX coordinates, and the
// last visible column reaches to the menu button room. BuildHeaderMenu tags each entry so that
// HeaderMenuCommand can tell commands (negative tags) from column entries (the column index).
constexpr int kGroupButton = 10;

// Translates a UTF-8 caption through the "systemview" text set; most menu captions pass through
// it.
WideString T(const char* utf8) { return TranslateText(W(utf8), "systemview"); }

// Returns the rightmost visible column, or -1 when there are no columns or none is visible; the
// hit tests stretch this column to the band end.
int LastVisible(TmyColumns* cs) {
  for (int i = cs->Count() - 1; i >= 0; --i)
    if (cs->GetColumn(i)->Visible()) return i;
  return -1;
}

}  // namespace

// Reserves the image width plus 2 for the menu button, using the view's own small images or else
// the style's images. It is 0 unless the columns offer a header menu and the control is enabled;
// 16-pixel images give 18.
int tMylistviewBase::MenuButtonRoom() const {
  TImageList* il = smallImages_ ? smallImages_ : Stil.Images;
  return il && columns_->HeaderMenu && Enabled() ? il->Width() + 2 : 0;
}

// Header positions run from the left of the rows and scroll with them.
int tMylistviewBase::HeaderX(int x) {
  TRect content;
  GetContentRect(content);
  // With a content left of 2 and a scroll position of 50, a client x of 10 gives 58.
  return x - content.Left + HScroll->Position();
}

void tMylistviewBase::FireHeaderChangeMenu() {
  if (OnHeaderChangeMenu) OnHeaderChangeMenu(this);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void tMylistviewBase::HeaderMouseMove(TObject*, TShiftState, int x, int y) {
  TmyColumns* cs = columns_.get();
  const int hx = HeaderX(x);
  // During a drag the width follows the pointer and never drops below MinWidth or 0: a column left
  // of 100 with the pointer at 160 gets 60. Returning here keeps the edge search below from
  // clearing ResizeColumn in mid-drag.
  if (cs->Resizing) {
    if (cs->ResizeColumn >= 0 && cs->ResizeColumn < cs->Count()) {
      tMyColumn* col = cs->GetColumn(cs->ResizeColumn);
      col->Width = std::max({hx - col->GetLeft(), col->MinWidth, 0});
      Invalidate();
      if (OnHeaderResize) OnHeaderResize(cs);
    }
    return;
  }
  // Outside the header only the resize cursor is reset; ResizeColumn keeps its value.
  if (!InHeader(y)) {
    if (cs->ResizeColumn >= 0 && Cursor() == crSizeWE) SetCursor(crDefault);
    return;
  }
  // The armed edge is worked out again on each move over the header.
  cs->ResizeColumn = -1;
  const bool scrolling = SpalteVartyp == svScrollbar;
  const int last = LastVisible(cs);
  int edge = 0;
  for (int i = 0; i < cs->Count(); ++i) {
    tMyColumn* col = cs->GetColumn(i);
    if (!col->Visible()) continue;
    // Unless the columns scroll, the last visible column has no draggable right edge because it is
    // stretched to the band end.
    if (!scrolling && i == last) break;
    edge += col->Width;
    // The edge zone runs from 2 pixels left to 3 pixels right of the running right edge: with
    // edges at 80 and 200, hx 78..83 arms the first column. Without scrolling, the SpalteVariabel
    // column is skipped and the search goes on.
    if (edge - 2 <= hx && hx <= edge + 3 && col->Resizable && (scrolling || i != SpalteVariabel)) {
      cs->ResizeColumn = i;
      break;
    }
  }
  const TCursor want = cs->ResizeColumn >= 0 ? crSizeWE : crDefault;
  if (Cursor() != want) SetCursor(want);
}

void tMylistviewBase::HeaderMouseDown(TObject* sender, TMouseButton button, TShiftState, int x, int y) {
  TmyColumns* cs = columns_.get();
  cs->MenuColumn = -1;
  const int hx = HeaderX(x);
  bool menuClick = button == mbRight;
  if (button == mbLeft) {
    // A press on an armed edge starts the drag; HeaderMouseMove then sets the width and
    // HeaderMouseUp ends it.
    if (cs->ResizeColumn >= 0) {
      cs->Resizing = true;
      return;
    }
    // Without sortable items, a left press that is not on an edge does nothing: it marks no
    // column, toggles no group button and opens no menu.
    if (!itemsSortierbar_) return;
    for (int i = 0; i < cs->Count(); ++i) cs->GetColumn(i)->Pressed = false;
    const int room = MenuButtonRoom();
    const int last = LastVisible(cs);
    // In scroll mode the band reaches the larger of the inner width and TotalWidth.
    const int bandEnd =
        SpalteVartyp == svScrollbar ? std::max(GetInnerWidth(), TotalWidth) : GetInnerWidth();
    int hit = -1, left = 0, right = 0;
    for (int i = 0; i <= last; ++i) {
      tMyColumn* col = cs->GetColumn(i);
      if (!col->Visible()) continue;
      left = right;
      right = left + col->Width;
      // The last visible column ends where the menu room begins, provided that lies right of its
      // left edge: with bandEnd 500, room 18 and left 400, right becomes 482 whatever its width.
      if (i == last && bandEnd - room > left) right = bandEnd - room;
      if (right > hx) {
        hit = i;
        break;
      }
    }
    // A press right of all columns opens the menu when there is menu room; without room it counts
    // as a press on the last column. With no visible column, hit stays -1.
    if (hit < 0) {
      if (room != 0) menuClick = true;
      else hit = last;
    }
    if (!menuClick && hit >= 0) {
      tMyColumn* col = cs->GetColumn(hit);
      TRect content;
      GetContentRect(content);
      // In a two-line header (headerTop_ set) the group button sits in the lower half. It is a
      // 10-pixel square at the cell's top right: for right 200, hx 190..199 hits it.
      const int cellTop = content.Top + (headerTop_.empty() ? 0 : headerHeight_ / 2);
      if (GruppierBar && col->GruppierBar && hx >= right - kGroupButton && hx < right && y >= cellTop &&
          y < cellTop + kGroupButton) {
        // Clicking the button of the column already grouped on passes -1, which removes the
        // grouping.
        GroupBy(hit == GroupColumn ? -1 : hit);
        return;
      }
      // Only marks the press; the sort happens in HeaderMouseUp if the release lands on this
      // column.
      col->Pressed = true;
      Invalidate();
      return;
    }
  }
  // Right presses, and left presses in the menu room, open the menu.
  if (menuClick && cs->HeaderMenu) ShowHeaderMenu(sender, x);
}

void tMylistviewBase::HeaderMouseUp(TObject*, TMouseButton button, TShiftState, int x, int) {
  TmyColumns* cs = columns_.get();
  // Ending a resize fires no click.
  if (cs->Resizing) {
    cs->Resizing = false;
    LayoutColumns(-1, 0);
    return;
  }
  if (button != mbLeft) return;
  const int hx = HeaderX(x);
  const int last = LastVisible(cs);
  int right = 0;
  for (int i = 0; i <= last; ++i) {
    tMyColumn* col = cs->GetColumn(i);
    if (!col->Visible()) continue;
    right += col->Width;
    // The last column is stretched only to the inner width here, with no menu room taken off. A
    // press in the menu room marked no column, so its release fires no HeaderClick.
    if (i == last) right = std::max(right, GetInnerWidth());
    if (right > hx) {
      if (col->Pressed) HeaderClick(i);
      break;
    }
  }
  // Every left release clears all Pressed flags, whether or not a click fired.
  for (int i = 0; i < cs->Count(); ++i) cs->GetColumn(i)->Pressed = false;
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Menu

void tMylistviewBase::ShowHeaderMenu(TObject* sender, int x) {
  TmyColumns* cs = columns_.get();
  if (!cs->HeaderMenu) return;
  // Only a menu opened by the mouse resets the alphabetical order and recomputes MenuColumn; a
  // call with a null sender keeps both.
  if (sender) {
    menuSorted_ = false;
    // The last column ends where the menu button begins.
    const int hx = HeaderX(x);
    const int last = LastVisible(cs);
    const int bandEnd =
        SpalteVartyp == svScrollbar ? std::max(GetInnerWidth(), TotalWidth) : GetInnerWidth();
    const int room = MenuButtonRoom();
    int left = 0, right = 0;
    for (int i = 0; i <= last; ++i) {
      if (!cs->GetColumn(i)->Visible()) continue;
      left = right;
      right += cs->GetColumn(i)->Width;
      // Unlike HeaderMouseDown, the last column is stretched only when there is menu room; without
      // room, a click past its width leaves MenuColumn at -1.
      if (i == last && room && bandEnd - room > left) right = bandEnd - room;
      if (right > hx) {
        cs->MenuColumn = i;
        break;
      }
    }
  }
  bool fromMouse = sender != nullptr;
  // The command runs after the menu closed; a re-show and freeing the menu wait until then.
  do {
    // HeaderMenuCommand sets menuReshow_ (alphabetical toggle) and clears menuKeep_; both are read
    // once the popup call returns.
    menuReshow_ = false;
    menuKeep_ = true;
    if (!cs->HeaderPopup) {
      cs->HeaderPopup = new TmyPopupMenu(this);
      cs->HeaderPopup->SetName("HeaderMenu");
    }
    cs->HeaderPopup->ClearItems();
    BuildHeaderMenu();
    // With no columns nothing is shown, and the menu object is kept.
    if (cs->Count() == 0) return;
    TmyPopupMenu* menu = cs->HeaderPopup;
    // The first pass of a menu opened by the mouse, or of one never shown, opens at the cursor;
    // later passes reopen at the previous popup point.
    if (fromMouse || menu->LastPopupPoint() == TPoint{0, 0}) menu->PopupAt(Mouse()->CursorPos());
    else menu->PopupAgain();
    fromMouse = false;
    // A dismissed menu, and one showing the alphabetical toggle, keeps its object; any other
    // command frees it here.
    if (!menuKeep_ && cs->HeaderPopup) {
      delete cs->HeaderPopup;
      cs->HeaderPopup = nullptr;
    }
  } while (menuReshow_);
}

void tMylistviewBase::BuildHeaderMenu() {
  TmyColumns* cs = columns_.get();
  TmyPopupMenu* menu = cs->HeaderPopup;
  const int n = cs->Count();
  const int mc = cs->MenuColumn;
  const bool known = mc >= 0 && mc < n;
  // Every entry routes its click to HeaderMenuCommand with its Tag: -1 for titles, other negative
  // tags for commands, and the column index for visibility entries.
  auto add = [&](const WideString& caption, intptr_t tag) {
    TmyMenuItem* item = menu->AddItem(caption);
    item->Tag = tag;
    item->OnClick = [this, item](TObject*) { HeaderMenuCommand(item); };
    return item;
  };
  auto title = [&](const WideString& caption) { add(caption, -1)->SetTitel(true); };

  // The commands for all columns appear only with six or more columns, and "show all" only when
  // some column is hidden.
  if (n >= 6) {
    title(u"Spalten");
    TmyMenuItem* alpha = add(T("Menü alphabetisch"), -6);
    alpha->SetCheckbox(true);
    alpha->Checked = menuSorted_;
    add(T("alle Spalten ausblenden"), -7);
    TmyMenuItem* all = add(T("alle Spalten einblenden"), -8);
    all->Visible = false;
    for (int i = 0; i < n; ++i)
      if (!cs->GetColumn(i)->Visible()) all->Visible = true;
  }
  if (ZellenDesign) {
    // In cell-design mode the width is entered as a percentage, which needs at least two columns
    // and a known menu column.
    add(T("Spaltenbreite vorgeben"), -4)->Enabled = n >= 2 && known;
  } else if (SpalteVartyp != svMehrere) {
    title(T("Spaltenbreite"));
    const WideString optimal = T("optimale Breite bestimmen");
    const WideString withCaption = W(" (inklusive Überschrift)");
    // Optimal widths are disabled for the SpalteVariabel column; the entry covering all columns
    // appears only in scroll mode.
    const bool enabled = known && mc != SpalteVariabel;
    add(optimal, -2)->Enabled = enabled;
    add(optimal + withCaption, -3)->Enabled = enabled;
    if (SpalteVartyp == svScrollbar) add(u"von allen Spalten " + optimal + withCaption, -5);
  }
  if (GruppierBar) {
    WideString caption = T("Einträge gruppieren");
    if (known && mc == GroupColumn) caption += u" (" + T("schon gruppiert") + u")";
    TmyMenuItem* group = add(caption, -10);
    group->SetImage(bi_gruppieren);
    // The column is read only when known, thanks to short-circuiting. The entry is enabled for a
    // groupable menu column that is not already the group column.
    group->Enabled = known && mc != GroupColumn && cs->GetColumn(mc)->GruppierBar;
  }
  title(T("sichtbare Spalten"));

  // Entries keep their column index as the tag, so the alphabetical order changes only the
  // display. stable_sort keeps equal captions in column order.
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  if (menuSorted_) {
    std::stable_sort(order.begin(), order.end(), [cs](int a, int b) {
      return AnsiLowerCase(WideToAnsi(cs->GetColumn(a)->Caption())) <
             AnsiLowerCase(WideToAnsi(cs->GetColumn(b)->Caption()));
    });
  }
  for (int i : order) {
    tMyColumn* col = cs->GetColumn(i);
    WideString caption = col->Caption();
    // A design-mode caption shows its percent width, such as "Name  25%".
    if (ZellenDesign) caption += u"  " + AnsiToWide(std::to_string(col->WidthPro())) + u"%";
    TmyMenuItem* item = add(caption, i);
    if (col->CanInVisible) {
      item->SetCheckbox(true);
      item->Checked = col->Visible();
    }
    // Columns that cannot be hidden get no checkbox and are disabled, and so is every entry of a
    // single-column view. The column the menu was opened on is the default entry.
    item->Enabled = col->CanInVisible && n > 1;
    item->Default = i == mc;
  }
}

void tMylistviewBase::HeaderMenuCommand(TmyMenuItem* item) {
  if (!item) return;
  TmyColumns* cs = columns_.get();
  const int n = cs->Count();
  const int mc = cs->MenuColumn;
  const bool known = mc >= 0 && mc < n;
  const intptr_t tag = item->Tag;
  TCanvas* canvas = MeasureCanvas();
  // The caption width is measured with the header font.
  if (canvas) canvas->Font()->Assign(*headerFont_);
  switch (tag) {
    case -2:
    case -3: {
      if (!known) return;
      tMyColumn* col = cs->GetColumn(mc);
      // The width is the widest cell text in the menu column, at least 10; tag -3 also counts the
      // caption, plus 14 when the column sorts, and 5 is added. With a widest cell of 80 and a
      // sorted caption of 95, the column gets 114.
      int w = 10;
      if (tag == -3) {
        TCanvas* c = canvas;
        // A missing canvas, or one that measures "123" as zero width, is replaced by the active
        // form's canvas with the header font.
        if (!c || c->TextWidth("123") == 0) {
          if (TCustomForm* f = Screen()->ActiveForm()) {
            c = f->Canvas();
            c->Font()->Assign(*headerFont_);
          }
        }
        if (c) w = std::max(w, c->TextWidthW(col->Caption()));
        if (col->Sort != styNone) w += 14;
      }
      for (tmylistitem* r : Rows()) w = std::max(w, GetCellTextWidth(r, mc));
      col->Width = w + 5;
      break;
    }
    case -4: {
      if (!known) return;
      tMyColumn* col = cs->GetColumn(mc);
      WideString value = AnsiToWide(std::to_string(col->WidthPro()));
      if (InputDialog(W("Spaltenbreite ändern"), W("Breite [%]"), value)) {
        int percent = StrToIntSafe(WideToAnsi(value));
        // An entry that converts to 0 leaves the width unchanged.
        if (percent != 0) col->SetWidthPro(percent);
      }
      break;
    }
    case -5:
      LayoutColumns(-20, 0);
      break;
    case -6:
      // The flag makes ShowHeaderMenu build and show the menu again. The menu stays alive because
      // tag -6 is excluded at the end.
      menuSorted_ = !menuSorted_;
      menuReshow_ = true;
      break;
    case -7:
      for (int i = 0; i < n; ++i) {
        tMyColumn* col = cs->GetColumn(i);
        // The SpalteVariabel column is shown rather than hidden; columns that cannot be hidden
        // keep their state.
        if (i == SpalteVariabel) col->SetVisible(true);
        else if (col->CanInVisible) col->SetVisible(false);
      }
      FireHeaderChangeMenu();
      break;
    case -8:
      for (int i = 0; i < n; ++i)
        if (cs->GetColumn(i)->CanInVisible) cs->GetColumn(i)->SetVisible(true);
      FireHeaderChangeMenu();
      break;
    case -10:
      // Grouping returns before the relayout below and lets the menu object be freed.
      GroupBy(mc);
      menuKeep_ = false;
      return;
    default:
      if (tag >= 0 && tag < n) {
        // The column's visibility becomes the opposite of the entry's Checked state.
        cs->GetColumn(static_cast<int>(tag))->SetVisible(!item->Checked);
        Invalidate();
        FireHeaderChangeMenu();
      } else {
        ShowInfoMessage(AnsiString("unbekannt"));
      }
      break;
  }
  // Every command that gets here relays the columns and repaints. All of them except the
  // alphabetical toggle free the menu after it closes.
  MarkRelayout(true);
  LayoutColumns(-1, 0);
  Invalidate();
  if (tag != -6) menuKeep_ = false;
}
