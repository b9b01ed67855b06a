#pragma once
// The owner-drawn list, tree and table view: rows with cells kept in one flat list in tree
// pre-order (each row knows its parent), the columns with their width layout, and the view
// core (adding and finding rows, selection, top row, row metrics, layout pass). Painting,
// header mouse and input plug in through the virtual hooks of tMylistviewBase.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controls/tool_start_.h"
#include "controls/tool_start_bild.h"
#include "listview/tool_view_text.h"
#include "platform/classes/Classes.h"
#include "platform/gui/DragImage.h"
#include "platform/gui/Graphics.h"
#include "platform/system/Slabs.h"
#include "platform/text/AnsiText.h"

class TStream;
class TScrollBar;
class TImageList;
class tMylistviewBase;
class tmylistitems;
class tmylistitem;
class tmyListZellen;
class tMyColumn;
class TmyColumns;
class TmyPopupMenu;
class TmyMenuItem;

enum TAlignmentH : uint8_t { alHNone, alHLeft, alHRight, alHCenter };
enum tmylisttype { myListNormal, myListSub, myListTree, myListCheckbox, myListAblauf, myListTabelle };
enum tmysorttype { styNone, styText, styZahl, styDatum, styUser };
enum tmySpaltevartyp { svSpalte, svKeine, svScrollbar, svMehrere };
using TImageIndex = int;

using tmyItemEvent = std::function<void(TObject* sender, tmylistitem* row)>;
using tmyitemBoolEvent = std::function<bool(TObject* sender, tmylistitem* row)>;
using tmyitemCanZelleEvent = std::function<void(TObject* sender, tmylistitem* row, int column, bool& ok)>;
using tmyDrawItemEvent =
    std::function<void(TObject* sender, tmylistitem* row, const TRect& rect, uint32_t state)>;
class tmyListZelle;
using tmyDrawZellEvent =
    std::function<void(TObject* sender, tmylistitem* row, tmyListZelle* cell, const TRect& rect, bool& handled)>;
using TmySortproc = std::function<bool(tmylistitem* row1, tmylistitem* row2, int column)>;
// A row's place under the caller's rule as a key read once a sort: rows compare by Tier (always
// ascending), then by Number, then by the bytes of Text, in the sort direction when Directed,
// else ascending; equal rows keep their order. A key may point UpperOf at a text that outlives
// the sort instead of filling Text: it then compares as AnsiUpperCase of that text, no copy made.
struct TmySortKey {
  int Tier = 0;
  bool Directed = true;
  uint64_t Number = 0;
  AnsiString Text;
  const AnsiString* UpperOf = nullptr;
};
using TmySortKeyProc = std::function<void(tmylistitem* row, int column, TmySortKey& key)>;
// Numbers for TmySortKey::Number that keep their order.
uint64_t SortKeyNumber(int64_t v);
uint64_t SortKeyNumber(double v);

// Dragging rows inside one view (tool_view_move*.cpp).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TStartDragEvent = std::function<void(TObject* sender, TObject*& dragObject)>;
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;

// ---------------------------------------------------------------------------------------------
// Cells

// A cell lives in memory its collection gives it, behind a word that names the collection: a
// block of cells behind one such word, or a cell of its own behind one.
class tmyListZelle : public TPersistent {
  PELORIN_CLASS(tmyListZelle, TPersistent)
 public:
  tmyListZelle(const tmyListZelle&) = delete;
  tmyListZelle& operator=(const tmyListZelle&) = delete;
  tmyListZellen* Collection() const {
    const char* first = reinterpret_cast<const char*>(this) - (alone_ ? 0 : index_) * sizeof(tmyListZelle);
    tmyListZellen* c;
    std::memcpy(&c, first - sizeof c, sizeof c);
    return c;
  }
  int Index() const { return index_; }

  WideString Text() const { return text_.Str(); }
  // The stored text itself, to compare, measure or copy without a string of its own.
  const TCellText& Chars() const { return text_; }
  // Stores the text; a negative number turns the cell red when the cell or its column asks.
  void SetText(const WideString& text);
  void SetText(WideString&& text);
  void Assign(const tmyListZelle& other);

 private:
  friend class tmyListZellen;
  tmyListZelle(int index, bool alone) : index_(index), alone_(alone) {}
  TCellText text_;

 public:
  TColor Color = -1;
  TColor ColorBack = -1;

 private:
  int index_;

 public:
  TAlignmentH Alignment = alHNone;
  bool Readonly = false;
  bool WennNegativRot = false;

 private:
  bool alone_;  // not in the block: the word stands right before it
};

class tmyListZellen {
 public:
  explicit tmyListZellen(tmylistitem* row) : row_(row) {}
  ~tmyListZellen();
  tmyListZellen(const tmyListZellen&) = delete;
  tmyListZellen& operator=(const tmyListZellen&) = delete;
  tmylistitem* Row() const { return row_; }
  int Count() const { return count_; }
  // The cell at i without making cells; nullptr outside.
  tmyListZelle* Items(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    return i < capacity_ ? block_ + i : (*more_)[static_cast<size_t>(i - capacity_)];
  }
  // Cell by index, made on demand up to the view's column count; beyond it a message and nullptr.
  // A negative index raises EListError.
  tmyListZelle* GetZelle(int i);
  tmyListZelle* Add(const WideString& text = WideString());
  void Assign(const tmyListZellen& other);
  void Clear();
  // A first cell's text is about to change or go: AddPath's index of captions goes first.
  void BeforeCaptionChange() const;

 private:
  tmyListZelle* Make();  // the next cell, without text
  void Destroy();
  tmylistitem* row_;
  // The first cells, as many as the view had columns at the first, share one block; later ones
  // stand alone. No cell ever moves.
  tmyListZelle* block_ = nullptr;
  int count_ = 0, capacity_ = 0;
  std::unique_ptr<std::vector<tmyListZelle*>> more_;
};

// ---------------------------------------------------------------------------------------------
// Rows

// A row's hint in one word: few rows have one. Reads as the AnsiString it holds.
class TRowHint {
 public:
  TRowHint() = default;
  TRowHint(const TRowHint& o) { *this = o; }
  TRowHint& operator=(const TRowHint& o) {
    if (&o != this) *this = o.str();
    return *this;
  }
  TRowHint& operator=(const AnsiString& s) {
    if (s.empty()) text_.reset();
    else if (text_) *text_ = s;
    else text_ = std::make_unique<AnsiString>(s);
    return *this;
  }
  TRowHint& operator=(const char* s) { return *this = AnsiString(s); }
  const AnsiString& str() const {
    static const AnsiString none;
    return text_ ? *text_ : none;
  }
  operator const AnsiString&() const { return str(); }
  bool empty() const { return !text_; }
  bool operator==(const AnsiString& s) const { return str() == s; }

 private:
  std::unique_ptr<AnsiString> text_;
};

class tmylistitem : public TObject {
  PELORIN_CLASS(tmylistitem, TObject)
 public:
  explicit tmylistitem(tmylistitems* owner);
  ~tmylistitem() override;  // never releases Data
  tmylistitem(const tmylistitem&) = delete;
  static void* operator new(size_t bytes) { return SlabNew(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { SlabDelete(p, bytes); }
  tmylistitem& operator=(const tmylistitem&) = delete;

  tmylistitems* Owner() const { return owner_; }
  tMylistviewBase* View() const;
  tmyListZellen* Cells() { return &cells_; }
  const tmyListZellen* Cells() const { return &cells_; }

  WideString GetCaption() const;
  // The text of cell 0 (empty when the row has no cells).
  WideString CaptionText() const;
  // The same without a copy.
  const TCellText& CaptionChars() const;
  void SetCaption(const WideString& text);
  WideString GetPipe() const;
  void SetPipe(const WideString& text);

  bool Checked() const { return checked_; }
  void SetChecked(bool b);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool b);
  bool GetSelected() const;
  void SetSelected(bool b);
  bool SelectedFlag() const { return selected_; }  // the MultiSelect mark itself
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool Fett() const { return fett_; }
  void SetFett(bool b);
  bool Visible() const { return visible_; }
  void SetVisible(bool b);
  tbild Image() const { return image_; }
  void SetImage(tbild b);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int i);
  const AnsiString& DesignRaw() const;
  void SetDesign(const AnsiString& s);
  AnsiString GetDesign() const;
  bool AutoHeight() const { return autoHeight_; }
  int GetLines() const;
  void SetLines(int n);
  int CalcLines();
  // Token of the cell that starts at column; with borders the shared border letters are added.
  AnsiString designs(int column, bool borders) const;

  // Tree and list walks.
  tmylistitem* Parent() const { return parent_; }
  // Sets the parent link (the descendant counts of old and new ancestors follow).
  void SetParent(tmylistitem* p);
  int GetIndex() const;
  int GetLevel() const;
  bool HasChildren() const;
  tmylistitem* GetNext() const;
  tmylistitem* GetPrev() const;
  tmylistitem* GetFirstChild() const;
  tmylistitem* GetLastChild() const;
  tmylistitem* GetNextSibling() const;
  tmylistitem* GetPrevSibling() const;
  tmylistitem* GetNextVisible() const;
  tmylistitem* GetPrevVisible() const;
  int GetDescendantCount() const { return descendants_; }
  int GetLinePosition() const;
  TPoint GetRowOrigin() const;
  WideString GetPath() const;
  void MoveUnder(tmylistitem* p);
  int GetCellTextWidth(int i);
  void Delete();
  // Copies every field of a row of another view; the parent is mapped by index.
  void Assign(const tmylistitem& other);

  // Fields by size, so that a row takes no padding (a view may hold a million).
  void* Data = nullptr;
  intptr_t Tag = 0;
  TRowHint Hint;
  int Gruppe = -1;
  int Lines = 1;
  TColor ColorBack = -1;
  bool Collapsible = true;
  bool TitelZeile = false;
  bool Checkbox = false;
  bool Enabled = true;

 private:
  friend class tmylistitems;
  friend class tMylistviewBase;
  void Relayout() const;
  void Repaint() const;
  void LinkParent(tmylistitem* p);  // SetParent without placing waiting rows first
  void StoreChecked(bool b);        // SetChecked without the radio group
  tmylistitem* AfterSubtree() const;  // the row after the last descendant, nullptr at the end

  tmylistitems* owner_;
  tmyListZellen cells_;
  tmylistitem* parent_ = nullptr;
  std::unique_ptr<AnsiString> design_;  // made by the first design set (few rows have one)
  tbild image_ = bi_none;
  TColor color_ = -1;
  int imageIndex_ = -1, stateIndex_ = -1;
  // Kept by the view: cached list index, rows in the subtree, line position of the last layout.
  mutable int index_ = -1;
  int descendants_ = 0;
  int pathWaiting_ = 0;  // descendants that AddPath keeps waiting
  int linePos_ = 0;
  unsigned lineStamp_ = 0;
  bool expanded_ : 1 = false, checked_ : 1 = false, selected_ : 1 = false, fett_ : 1 = false;
  bool visible_ : 1 = true, autoHeight_ : 1 = true;
  bool groupHeader_ : 1 = false;  // made by GroupBy
};

// The streaming mirror of one row.
class TListitemIntern : public TComponent {
  PELORIN_CLASS(TListitemIntern, TComponent)
 public:
  explicit TListitemIntern(TComponent* owner) : TComponent(owner) {}
  void ResetDefaults();
  bool Enabled = true, Checked = false, Checkbox = false;
  int Gruppe = -1, Pid = -1;
  TColor Color = -1, ColorBack = -1;
  bool Fett = false;
  WideString Pipe, design;
  bool TitelZeile = false;
  int Count = 0;
  TImageIndex ImageIndex = -1;
  tbild Image = bi_none;
  TImageIndex StateIndex = -1;
};

// One component record in the self-describing property format: class name, component name,
// then the properties that differ from their defaults, each with name, type and value.
void WriteListitemRecord(const TListitemIntern& obj, TStream& out);
// Reads a record into obj (the caller resets it first); false for a damaged record.
bool ReadListitemRecord(TListitemIntern& obj, TStream& in);

// Streamed classes by name (the item class registers itself at start-up).
void RegisterViewClasses();
bool IsViewClassRegistered(const AnsiString& className);

class tmylistitems : public TPersistent {
  PELORIN_CLASS(tmylistitems, TPersistent)
 public:
  explicit tmylistitems(tMylistviewBase* view) : view_(view) {}
  ~tmylistitems() override;
  tmylistitems(const tmylistitems&) = delete;
  tmylistitems& operator=(const tmylistitems&) = delete;

  tMylistviewBase* View() const { return view_; }
  int GetCount() const;
  tmylistitem* GetItem(int i) const;
  tmylistitem* operator[](int i) const { return GetItem(i); }
  tmylistitem* Add();
  tmylistitem* Insert(int i);
  void Delete(int i, bool selectNeighbour);
  void Clear();
  void Assign(const tmylistitems& other);

  // The binary property "Data" (always stored).
  void WriteData(TStream& stream);
  void ReadData(TStream& stream);

 private:
  tMylistviewBase* view_;
  std::unique_ptr<TListitemIntern> intern_;
};

// ---------------------------------------------------------------------------------------------
// Columns

class tMyColumn : public TPersistent {
  PELORIN_CLASS(tMyColumn, TPersistent)
 public:
  explicit tMyColumn(TmyColumns* collection) : collection_(collection) {}
  TmyColumns* Collection() const { return collection_; }
  int Index() const;

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& text);
  bool Visible() const { return visible_; }
  void SetVisible(bool b);
  const AnsiString& IDtext() const { return idText_; }
  void SetIDtext(const AnsiString& text);
  int WidthPro() const { return widthPro_; }
  void SetWidthPro(int n);
  int GetLeft() const;
  TColor GetHeaderFontColor() const;
  virtual void AssignColumn(const tMyColumn& other);

  TAlignment Alignment = taLeftJustify;
  int Width = 50;
  int MinWidth = 0;
  int MaxWidth = 0;
  bool fixed = false;
  bool Select = true;
  tmysorttype Sort = styNone;
  int Sort2 = -1;
  bool WordWrap = false;
  bool CanInVisible = true;
  bool Drucken = true;
  bool GruppierBar = true;
  int GruppenStep = 0;
  bool WennNegativTextRot = false;
  // Header state.
  bool Pressed = false;
  bool Resizable = true;
  bool ArrowShown = false;

 private:
  TmyColumns* collection_;
  WideString caption_;
  bool visible_ = true;
  AnsiString idText_;
  int widthPro_ = 0;
};

TAlignmentH MapAlignment(TAlignment a);

class TmyColumns : public TPersistent {
  PELORIN_CLASS(TmyColumns, TPersistent)
 public:
  explicit TmyColumns(tMylistviewBase* view);
  ~TmyColumns() override;
  TmyColumns(const TmyColumns&) = delete;
  TmyColumns& operator=(const TmyColumns&) = delete;

  tMylistviewBase* View() const { return view_; }
  int Count() const { return static_cast<int>(columns_.size()); }
  // Raises EListError outside.
  tMyColumn* GetColumn(int i) const;
  tMyColumn* operator[](int i) const { return GetColumn(i); }
  tMyColumn* Add();
  tMyColumn* Insert(int index);
  void Delete(int index);
  void Clear();
  int IndexOf(const tMyColumn* c) const;
  void Assign(const TmyColumns& other);

  bool HeaderMenu = false;
  bool ColumnsChanged = true;
  int MenuColumn = -1;    // column the header menu was opened on
  int PressedColumn = -1; // column whose header is pressed or resized
  int ResizeColumn = -1;  // column whose right edge is under the pointer
  bool Resizing = false;  // an edge drag is under way
  // The header menu while it exists (owned by the view as a component).
  TmyPopupMenu* HeaderPopup = nullptr;
  std::unique_ptr<TBitmap> ArrowUp, ArrowDown, ArrowNone;

 private:
  tMylistviewBase* view_;
  std::vector<std::unique_ptr<tMyColumn>> columns_;
};

// ---------------------------------------------------------------------------------------------
// The view

class tMylistviewBase : public tmycontrol {
  PELORIN_CLASS(tMylistviewBase, tmycontrol)
 public:
  explicit tMylistviewBase(TComponent* owner);
  ~tMylistviewBase() override;

  virtual void Assign(tMylistviewBase* source);

  // Rows.
  tmylistitems* Items() { return items_.get(); }
  void SetItems(const tmylistitems& items) { items_->Assign(items); }
  int GetCount() const { return static_cast<int>(Rows().size()); }
  tmylistitem* GetFirst() const { return Rows().empty() ? nullptr : Rows()[0]; }
  tmylistitem* AddItem(const WideString& text, tbild image = bi_none);
  tmylistitem* InsertItem(int index, const WideString& text);
  tmylistitem* AddChild(tmylistitem* parent, const WideString& text);
  tmylistitem* AddPath(const WideString& path);
  tmylistitem* FindCaption(const WideString& text, int column) const;
  tmylistitem* FindPath(const WideString& path) const;
  tmylistitem* FindPathText(const WideString& text, const WideString& cut, const WideString& separator);
  void Clear();
  void ExpandAll();
  void CollapseAll();

  // Selection and focus.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  int FocusedIndex() const { return focusedIndex_; }
  void SetFocusedIndex(int v);
  tmylistitem* GetSelected() const;
  void SetSelected(tmylistitem* row);
  tmylistitem* GetFocused() const;
  void SetFocused(tmylistitem* row);
  int Colselected() const { return colSelected_; }
  void SetColselected(int c);
  // Scrolls so that the row stands in the middle of the view.
  void CenterRow(tmylistitem* r);

  // Columns.
  TmyColumns* Columns() { return columns_.get(); }
  void SetColumns(const TmyColumns& c) { columns_->Assign(c); }
  tMyColumn* AddColumn(const WideString& caption, int width, int index, const AnsiString& letters);
  int LayoutColumns(int measure, int mode);
  int GetCellTextWidth(tmylistitem* row, int i);
  WideString GetColumnCaptions(const AnsiString& indexList, bool visibleOnly);
  int ColumnCount() const;

  // Metrics and layout.
  int GetRowHeight();
  int GetTotalHeight();
  void UpdateLayout();
  void MarkRelayout(bool b);
  bool RelayoutNeeded() const { return relayoutNeeded_; }
  bool RowsDiffer() const { return rowsDiffer_; }
  tmylistitem* GetItemAt(int x, int y);
  // Client point of a menu the keyboard opens: below the selected row when it shows, else
  // below the header.
  TPoint KeyboardMenuPoint();
  bool GetAllRowsFit() const { return allRowsFit_; }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  const AnsiString& HeaderTop() const { return headerTop_; }
  void SetHeaderTop(const AnsiString& s);
  int RowHeight() const { return rowHeight_; }
  int HeaderHeight() const { return headerHeight_; }

  tmylisttype Typ() const { return typ_; }
  void SetTyp(tmylisttype t);
  bool IsTree() const { return typ_ == myListSub || typ_ == myListTree; }
  bool Checkbox() const { return checkbox_; }
  void SetCheckbox(bool b) { checkbox_ = b; Invalidate(); }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool b) { multiSelect_ = b; Invalidate(); }
  bool HeaderVisible() const { return headerVisible_; }
  void SetHeaderVisible(bool b) { headerVisible_ = b; MarkRelayout(true); }
  TImageList* Smallimages() const { return smallImages_; }
  void SetSmallimages(TImageList* l) { smallImages_ = l; Invalidate(); }
  TFont* HeaderFont() { return headerFont_.get(); }
  void SetHeaderFont(const TFont& f);
  bool Fehler() const { return fehler_; }
  void SetFehler(bool b) { if (b != fehler_) { fehler_ = b; Invalidate(); } }
  bool ItemsSortierbar() const { return itemsSortierbar_; }
  void SetItemsSortierbar(bool b) { itemsSortierbar_ = b; Invalidate(); }
  int SortSpalte() const { return sortSpalte_; }
  void SetSortSpalte(int c);
  bool SortUp() const { return sortUp_; }
  void SetSortUp(bool b);

  // Published settings without side effects of their own.
  bool FocusClick = true;
  bool FocusImmer = false;
  bool SelectedImmer = true;
  bool SelectedDblClick = false;
  tbild Logo = bi_none;
  TColor HeaderColorBack = clBtnFace, HeaderColorBackEnd = clBtnFace;
  bool HeaderFontView = true;
  int SpalteVariabel = 0;
  tmySpaltevartyp SpalteVartyp = svSpalte;
  bool SpaltenLinie = false;
  bool ZellenSelect = false, ZellenDesign = false, ZellenEdit = false;
  int ZeilenHoeheMin = 0, ZeilenHoeheMax = 0;
  bool ItemsVerschieben = false, ItemsVerschiebenImmer = true;
  bool GruppierBar = false;
  TComponent* PopupMenuMove = nullptr;

  // Unpublished state.
  int TopIndex = 0;
  int BottomIndex = -1;
  int HoverRow = -1;
  int TotalHeight = 0;
  int LastVisibleColumn = -1;
  int TotalWidth = 0;
  bool OwnsRowData = false;
  // How owned row data is released (records with members of their own set a typed one).
  void (*DisposeRowData)(void* block) = nullptr;
  char16_t PathSeparator = u'.';
  bool WheelScrolls = true;
  int GroupColumn = -1;
  TScrollBar* VScroll = nullptr;
  TScrollBar* HScroll = nullptr;

  // Events.
  tmyItemEvent OnItemCheckChange, OnClickItem, OnDblClickItem, OnItemMoved, OnItemAdd, OnItemDelete,
      OnItemExpand, OnZelleEdit;
  tmyitemBoolEvent OnCanMoveItem, OnCanMoveLeft, OnCanMoveRight;
  tmyitemCanZelleEvent OnZelleCanSelect, OnZelleCanEdit;
  tmyDrawItemEvent OnDrawItem;
  tmyDrawZellEvent OnDrawZelle, OnDrawZelleKomplett;
  TmySortproc OnSort;
  // The keys of OnSort's rule, for a sort by a styUser column without tie column: when set, the
  // sort reads each row's key once instead of asking OnSort for each pair. Both give one order.
  TmySortKeyProc OnSortKey;
  TNotifyEvent OnClear, OnHeaderChangeMenu, OnHeaderResize, OnSortSpalteChange, OnSortUpChange;
  tmyItemEvent OnCheck, OnDruckItem, OnItemLoad, OnItemSave;  // stored, never fired

  // The rows in list order. Structure changes go through the operations above.
  const std::vector<tmylistitem*>& RowList() const { return Rows(); }
  // Index of a row in the list, -1 when it is not there (cached, renumbered lazily).
  int IndexOfRow(const tmylistitem* row) const;

  // Hooks of the later layers.
  // What a click on a row runs (selection change with FocusClick, SetSelected without it).
  virtual void ClickHandling();
  // The row painter and whole-view painter.
  void Paint() override;
  virtual void PaintView();

  // Painting (row state: odDefault, odSelected, odFocused of TOwnerDrawState).
  virtual void PaintRow(TCanvas* canvas, int index, uint16_t state, const TRect& rect);
  void PaintHeader(TCanvas* canvas);
  void PaintHeaderCell(TCanvas* canvas, int column, const TRect& rect);
  void PaintFlowChartRow(TCanvas* canvas, int index, uint16_t state, const TRect& rect);

  // Sorting and grouping.
  void Sort(bool animated);
  void HeaderClick(int column);
  // 1: a before b, -1: a after b, 0: equal; a tie column decides equal rows.
  int CompareItems(tmylistitem* a, tmylistitem* b, int tieColumn, int column);
  void GroupBy(int column);
  // The sort-animation snapshot exists (painting shows the frames).
  bool Animating() const { return !animRows_.empty(); }
  void FontChanged() override;
  void Resize() override;
  void Click(TObject* sender) override;
  using tmycontrol::Click;
  void WndProc(TMessage& m) override;

  // Keyboard, mouse, wheel and scroll bars (tool_view_input*.cpp).
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void KeyUp(TObject* sender, uint16_t& key, TShiftState shift) override;
  void DblClick(TObject* sender) override;
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TObject* sender, TShiftState shift, int x, int y) override;
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  using tmycontrol::DblClick;
  using tmycontrol::KeyDown;
  using tmycontrol::KeyUp;
  using tmycontrol::MouseDown;
  using tmycontrol::MouseMove;
  using tmycontrol::MouseUp;
  void MouseWheel(TObject* sender, TShiftState shift, int delta, TPoint point, bool& handled);
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void VScrollScroll(TObject* sender, int code, int& position);
  void HScrollScroll(TObject* sender, int code, int& position);
  void ClearSelection();
  void SelectRange(int a, int b);
  void SelectAll();
  void InvertSelection();
  void CheckAll(bool b);
  void InvertChecks();
  // Checks (b) or flips every usable row in list order as SetChecked does, in one pass.
  void CheckRows(bool invert, bool b);
  int GetColumnAt(int x, int y);
  // The cell-edit dialog; true with the edited text on OK.
  bool EditCellText(WideString& text);
  // Header mouse and header menu (tool_view_header*.cpp).
  void HeaderMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void HeaderMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void HeaderMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void HeaderMenuCommand(TmyMenuItem* item);
  void FireHeaderChangeMenu();
  // Room the header keeps for the menu button at its right end (0 without).
  int MenuButtonRoom() const;
  // The pointer lies in the header strip.
  bool InHeader(int y);

  // Moving rows, the move menu and row drags (tool_view_move*.cpp).
  void MoveItem(int from, int to);
  bool CanMoveUp(tmylistitem* row);
  bool CanMoveDown(tmylistitem* row);
  bool CanMoveLeft(tmylistitem* row);
  bool CanMoveRight(tmylistitem* row);
  void MoveUp();
  void MoveDown();
  void MoveLeft(tmylistitem* row);
  void MoveRight(tmylistitem* row);
  void MoveSelectedLeft();
  void MoveSelectedRight();
  void BuildMoveMenu();
  // The picture of the selected row for a drag (made at the first use, kept by the view).
  TImageList* GetDragImages();
  TPoint DragHotSpot{};
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TNotifyEvent OnEndDrag;
  // Ctrl with the arrow keys moves rows; Esc cancels a row drag.
  void KeyDownVor(TObject* sender, uint16_t& key, TShiftState shift) override;
  // While a row drag runs, moves and the release go to the drag instead of the input handlers.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DragAccepted() const { return dragAccept_; }

  // Input state.
  int SelectionAnchor = -1;
  bool MousePressed = false;
  TPoint PressPoint{};
  tmylistitem* PressedRow = nullptr;
  bool Dragging = false;
  bool ThumbTracking = false;

 protected:
  friend class tmylistitem;
  friend class tmylistitems;
  friend class tmyListZelle;
  friend class tmyListZellen;
  friend class tMyColumn;
  friend class TmyColumns;
  // List primitives keeping the index cache and the descendant counts.
  void InsertRow(int index, tmylistitem* row);
  // Takes rows [from, from + count) out of the list without freeing them.
  void ExtractRows(int from, int count);
  void InvalidateIndexes(int from) const {
    if (from < validBelow_) validBelow_ = from;
  }
  void ComputeRowMetrics();
  TCanvas* MeasureCanvas();
  void PrepareCanvas(bool bold);
  void FireRowDeleted(tmylistitem* row);

  // The row list to read; rows that AddPath keeps waiting are put into it first.
  const std::vector<tmylistitem*>& Rows() const {
    if (pathBatch_ && !pathBatch_->pending.empty()) PlacePathRows();
    return rows_;
  }
  // The row list to change: AddPath's index of the levels goes, its waiting rows placed first.
  std::vector<tmylistitem*>& MutableRows() {
    DropPathBatch();
    return rows_;
  }
  void DropPathBatch() const {
    if (!pathBatch_) return;
    if (!pathBatch_->pending.empty()) PlacePathRows();
    pathBatch_.reset();
  }
  // Index in the list as it stands, without placing waiting rows.
  int RawIndex(const tmylistitem* row) const;

  // AddPath keeps the levels it touched indexed by caption and its new rows out of the list
  // until the list is next read. Then a few waiting rows are inserted one by one, many are
  // placed with all rows in one pass. The index lives until a change of the list, of a parent
  // link or of a first cell: every such change drops it (MutableRows, DropPathBatch).
  using CaptionRow = std::pair<const TCellText*, tmylistitem*>;  // cell 0's text
  struct PathLevel {
    std::vector<CaptionRow> rows;  // the level's rows in the list, in caption order
    CaptionRow last{};             // largest caption, waiting rows included
  };
  // Rows of all levels by parent and caption: open addressing, at most three quarters full.
  class CaptionTable {
   public:
    static size_t Hash(const tmylistitem* parent, std::u16string_view caption);
    static size_t Hash(const tmylistitem* parent, const TCellText& caption);
    tmylistitem* Find(const tmylistitem* parent, std::u16string_view caption, size_t hash) const;
    void Insert(tmylistitem* row, size_t hash);  // a new key

   private:
    struct Slot {
      size_t hash = 0;
      tmylistitem* row = nullptr;
    };
    void Grow();
    std::vector<Slot> slots_;
    size_t count_ = 0;
  };
  struct PathBatch {
    // Levels by parent (nullptr: the top level). A row of the list without an entry has no
    // waiting rows below it, so its subtree in the list is exact; a waiting row without one
    // has no children.
    std::unordered_map<const tmylistitem*, PathLevel> levels;
    CaptionTable captions;
    std::vector<tmylistitem*> pending;  // waiting rows, each after its parent
    bool invalidated = false;  // the view's repaint is due (no paint before the rows are placed)
  };
  PathLevel* PathChildren(tmylistitem* parent);
  void RepaintRows();  // Invalidate, once while AddPath rows wait and once until the next paint
  bool repaintAsked_ = false;
  tmylistitem* AddPathLevel(tmylistitem* parent, std::u16string_view t);
  void PlacePathRows() const;
  mutable std::unique_ptr<PathBatch> pathBatch_;
  bool addingPath_ = false;
  mutable size_t placeWork_ = 0;

 public:
  // Rows written or shifted by placing AddPath's waiting rows so far (a measure of work).
  size_t PlaceWork() const { return placeWork_; }

 protected:

  std::unique_ptr<tmylistitems> items_;
  std::unique_ptr<TmyColumns> columns_;
  mutable std::vector<tmylistitem*> rows_;
  mutable int validBelow_ = 0;
  int itemIndex_ = 0, focusedIndex_ = 0, colSelected_ = 0;
  // A view without a selection takes its first row, as the keyboard's row too: the first Down
  // moves on from it.
  void SelectFirstRow() { itemIndex_ = focusedIndex_ = 0; }
  int rowHeight_ = 0, headerHeight_ = 20, fontSize_ = 8;
  bool relayoutNeeded_ = false, rowsDiffer_ = false, allRowsFit_ = true;
  // Clears of the rows so far; the press of a double click whose handling cleared them is stale.
  unsigned clearCount_ = 0;
  bool stalePress_ = false;
  unsigned layoutStamp_ = 1;
  tmylisttype typ_ = myListNormal;
  bool checkbox_ = false, multiSelect_ = false, headerVisible_ = true, fehler_ = false;
  bool itemsSortierbar_ = true, sortUp_ = true;
  int sortSpalte_ = 0;
  AnsiString headerTop_;
  TImageList* smallImages_ = nullptr;
  std::unique_ptr<TImageList> ownImages_;
  std::unique_ptr<TFont> headerFont_;
  bool inLayoutColumns_ = false;
  bool measureMeasures_ = false;  // the measure canvas gave a width once: it has a usable device
  // The rows the last layout pass walked, in line order (their line positions are cached).
  std::vector<tmylistitem*> visibleRows_;

  // Painting and sorting internals (tool_view_paint*.cpp, tool_view_sort*.cpp).
  struct PaintContext;
  void PaintCellText(TCanvas* canvas, PaintContext& pc, const WideString& text);
  void PaintTreeLines(TCanvas* canvas, tmylistitem* row, const TRect& rect, TColor back);
  void PaintAnimationFrame(TCanvas* canvas, const TRect& rows);
  uint16_t RowState(int index) const;
  void SortRange(int first, int last);
  void TakeAnimationSnapshot();
  void PlayAnimation();
  struct AnimRow {
    tmylistitem* row;
    int oldLine;
  };
  std::vector<AnimRow> animRows_;
  tmylisttype typBeforeGroup_ = myListNormal;  // the type ungrouping gives back
  int animFrame_ = 0;
  bool inPaint_ = false;

  // Input internals.
  void InitInput();
  void MoveByKey(bool down, TShiftState shift);
  void SelectTarget(tmylistitem* target, TShiftState shift);
  void FinishJump(TShiftState shift);
  void ScrollPage(bool up);
  void ExpandBoxHit(int x);
  void EndRowDrag();
  // Header menu internals.
  void ShowHeaderMenu(TObject* sender, int x);
  void BuildHeaderMenu();
  int HeaderX(int x);
  bool menuReshow_ = false, menuKeep_ = false, menuSorted_ = false;
  // Move internals.
  void MoveSubtree(int from, int to);
  void RotateRows(int first, int middle, int last);
  void DragOverAt(int x, int y, TDragState state);
  void DropAt(int x, int y);
  // A started drag ends without a drop: the picture goes, OnEndDrag fires.
  void CancelRowDrag();
  std::unique_ptr<TImageList> dragImages_;
  std::unique_ptr<TDragImageWindow> dragWindow_;
  bool dragStarted_ = false, dragAccept_ = false, dropping_ = false;
};

// Sort keys of date texts "dd.mm.yyyy" with optional clock time; 0 for other texts.
double DateSortKey(const AnsiString& text);
double DateSortKeyEx(const AnsiString& text);
// The number a cell text stands for in sorting and grouping (German separators).
double SortNumberValue(const AnsiString& text);

class Tmylistview : public tMylistviewBase {
  PELORIN_CLASS(Tmylistview, tMylistviewBase)
 public:
  explicit Tmylistview(TComponent* owner);
};
