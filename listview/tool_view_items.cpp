// Rows and cells of the list view, the items object and the tree walks over the flat list.
#include <algorithm>
#include <utility>
#include <vector>

#include "listview/tool_view_.h"
#include "platform/gui/ImageList.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

namespace {

// GetDesign uses this to count the '|' separators in a design string.
int CountChar(const AnsiString& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

// Span of a design token: the digits after "C" (one or two), default 1.
int TokenSpan(const AnsiString& token) {
  // Only the first 'C' counts, and at most two digits are read. "C12L" gives 12, "C3" gives 3,
  // "C123" gives 12, and "L" or a trailing "C" gives 1. "C0" yields 0, so callers wrap the result
  // in max(1, ...).
  size_t p = token.find('C');
  if (p == AnsiString::npos || p + 1 >= token.size() || token[p + 1] < '0' || token[p + 1] > '9') return 1;
  int n = token[p + 1] - '0';
  if (p + 2 < token.size() && token[p + 2] >= '0' && token[p + 2] <= '9') n = n * 10 + (token[p + 2] - '0');
  return n;
}

// Empty pieces are kept, so N separators always give N+1 tokens. "a||b" gives {"a","","b"}, and an
// empty string gives one empty token.
std::vector<AnsiString> SplitTokens(const AnsiString& s) {
  std::vector<AnsiString> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find('|', start);
    if (p == AnsiString::npos) {
      out.push_back(s.substr(start));
      break;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cells

static_assert(sizeof(tmyListZelle) <= 32, "a cell stays small: a row holds one per column");

// The cast selects the const-reference overload; without it this call would resolve to itself.
void tmyListZelle::SetText(WideString&& text) { SetText(static_cast<const WideString&>(text)); }

// Cell 0 is the row's caption, so the path batch is dropped before its text changes. A
// negative-red flag on the cell, or the column's WennNegativTextRot, recolours the cell from the
// new text. A relayout is marked on every call, even when the text is unchanged.
void tmyListZelle::SetText(const WideString& text) {
  tmyListZellen* cells = Collection();
  tmylistitem* row = cells->Row();
  tMylistviewBase* view = row ? row->View() : nullptr;
  if (index_ == 0) cells->BeforeCaptionChange();
  if (!(text_ == text)) text_ = std::u16string_view(text);  // the same text again keeps its block
  bool red = WennNegativRot;
  if (!red && view && index_ < view->Columns()->Count()) red = view->Columns()->GetColumn(index_)->WennNegativTextRot;
  // The colour is only set here, never cleared elsewhere: with the flag on, "-5" gives clRed and
  // "7" gives TColor(-1).
  if (red) Color = StrToFloatSafe(WideToAnsi(text), true, 'D') < 0 ? clRed : TColor(-1);
  if (view) view->MarkRelayout(true);
}

// index_ is not copied, so a cell keeps the position it was created at.
void tmyListZelle::Assign(const tmyListZelle& other) {
  if (index_ == 0) Collection()->BeforeCaptionChange();
  Alignment = other.Alignment;
  Color = other.Color;
  ColorBack = other.ColorBack;
  Readonly = other.Readonly;
  text_ = other.text_;
  WennNegativRot = other.WennNegativRot;
}

// This is skipped while the view is inside AddPath (addingPath_), so AddPath's own caption changes
// do not drop its batch.
void tmyListZellen::BeforeCaptionChange() const {
  // AddPath's levels are ordered by caption and keep views of the first cells' texts.
  tMylistviewBase* view = row_ ? row_->View() : nullptr;
  if (view && !view->addingPath_) view->DropPathBatch();
}

namespace {
// A block of n cells behind the word naming their collection.
constexpr size_t kCellWord = sizeof(tmyListZellen*);
// A block is one pointer-sized word holding the owning collection, followed by n cells. n=3 asks
// for the word plus three cell sizes.
size_t CellBytes(int n) { return kCellWord + sizeof(tmyListZelle) * static_cast<size_t>(n); }
// The owner pointer goes into the leading word, and the returned pointer starts just past it.
tmyListZelle* CellMemory(tmyListZellen* owner, int n) {
  auto* p = static_cast<char*>(SlabNew(CellBytes(n)));
  std::memcpy(p, &owner, kCellWord);
  return reinterpret_cast<tmyListZelle*>(p + kCellWord);
}
// This must get the same n that was given to CellMemory, because SlabDelete receives the byte size
// computed from it.
void FreeCellMemory(tmyListZelle* first, int n) { SlabDelete(reinterpret_cast<char*>(first) - kCellWord, CellBytes(n)); }
}  // namespace

// The block is freed with capacity_, which is the n it was allocated with.
tmyListZellen::~tmyListZellen() {
  Destroy();
  if (block_) FreeCellMemory(block_, capacity_);
}

// Overflow cells were each allocated separately with n=1, so each is destroyed and freed on its
// own. Block cells are only destroyed in place; the block memory stays for a later Make. count_
// includes overflow cells, hence the min with capacity_.
void tmyListZellen::Destroy() {
  if (more_) {
    for (tmyListZelle* c : *more_) {
      c->~tmyListZelle();
      FreeCellMemory(c, 1);
    }
    more_.reset();
  }
  for (int k = std::min(count_, capacity_); k-- > 0;) block_[k].~tmyListZelle();
  count_ = 0;
}

// The notification comes first, because the caption cell disappears in Destroy.
void tmyListZellen::Clear() {
  BeforeCaptionChange();
  Destroy();
}

// The first call sizes the block from the view's column count, at least 1. Cells past the capacity
// get their own one-cell memory and are listed in more_. With 3 columns the capacity is 3, and the
// fourth Make becomes overflow cell 3.
tmyListZelle* tmyListZellen::Make() {
  if (!block_) {
    tMylistviewBase* view = row_ ? row_->View() : nullptr;
    capacity_ = std::max(1, view ? view->ColumnCount() : 0);
    block_ = CellMemory(this, capacity_);
  }
  const int i = count_;
  if (i < capacity_) {
    tmyListZelle* c = new (block_ + i) tmyListZelle(i, false);
    ++count_;
    return c;
  }
  if (!more_) more_ = std::make_unique<std::vector<tmyListZelle*>>();
  // The reserve happens before the cell is allocated, so the push_back after construction does not
  // need to grow the vector.
  more_->reserve(more_->size() + 1);
  tmyListZelle* c = new (CellMemory(this, 1)) tmyListZelle(i, true);
  more_->push_back(c);
  ++count_;
  return c;
}

// A negative index throws. An index below the cell count is returned directly. An index below the
// column count fills cells up to the full column count. Any larger index shows a message and
// returns nullptr.
tmyListZelle* tmyListZellen::GetZelle(int i) {
  if (i < 0) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  if (i < Count()) return Items(i);
  tMylistviewBase* view = row_ ? row_->View() : nullptr;
  int columns = view ? view->ColumnCount() : 0;
  // With 1 cell, 4 columns and i=2, Make runs three times, giving 4 cells, and cell 2 is returned.
  if (i < columns) {
    while (Count() < columns) Make();
    return Items(i);
  }
  AnsiString name = view ? view->Name() : AnsiString();
  ShowInfoMessage(name + ".ZellenIndex " + std::to_string(i) + A(" außerhalb (max. ") +
                  std::to_string(Count() - 1) + ")");
  return nullptr;
}

tmyListZelle* tmyListZellen::Add(const WideString& text) {
  tmyListZelle* c = Make();
  // Empty text skips SetText, so appending an empty cell causes no relayout and no path-batch
  // drop.
  if (!text.empty()) c->SetText(text);
  return c;
}

void tmyListZellen::Assign(const tmyListZellen& other) {
  // The self-check is required, because Destroy would otherwise wipe the source before it is
  // copied.
  if (&other == this) return;
  BeforeCaptionChange();
  Destroy();
  for (int k = 0; k < other.Count(); ++k) Make()->Assign(*other.Items(k));
}

// ---------------------------------------------------------------------------------------------
// Rows

static_assert(sizeof(tmylistitem) <= 144, "a row stays in its slab class of 144 bytes");

tmylistitem::tmylistitem(tmylistitems* owner) : owner_(owner), cells_(this) {
  // Each new row starts with cell 0, its caption.
  cells_.Add();
  if (View()) View()->relayoutNeeded_ = true;
}

tmylistitem::~tmylistitem() {
  if (View()) View()->relayoutNeeded_ = true;
}

tMylistviewBase* tmylistitem::View() const { return owner_ ? owner_->View() : nullptr; }

void tmylistitem::Relayout() const {
  if (View()) View()->MarkRelayout(true);
}
void tmylistitem::Repaint() const {
  if (View()) View()->RepaintRows();
}

WideString tmylistitem::GetCaption() const { return CaptionChars().Str(); }

WideString tmylistitem::CaptionText() const { return CaptionChars().Str(); }

const TCellText& tmylistitem::CaptionChars() const {
  static const TCellText none;
  const tmyListZelle* c = cells_.Items(0);
  // The static empty text stands in when Items(0) yields no cell, for example after Clear.
  return c ? c->Chars() : none;
}

void tmylistitem::SetCaption(const WideString& text) {
  // Cell 0 is created if the row has none. Unchanged text skips SetText and the notifications that
  // come with it.
  tmyListZelle* c = cells_.Count() > 0 ? cells_.Items(0) : cells_.Add();
  if (!(c->Chars() == text)) c->SetText(text);
}

// Each cell is followed by '|', with one more '|' per missing column. Cells "a","b" under 3
// columns give "a|b||". A lone empty cell gives "|", which becomes "".
WideString tmylistitem::GetPipe() const {
  if (TitelZeile) return GetCaption() + u"|";
  WideString s;
  WideString t;
  for (int i = 0; i < cells_.Count(); ++i) {
    cells_.Items(i)->Chars().CopyTo(t);
    s += t;
    s += u'|';
  }
  int columns = View() ? View()->ColumnCount() : 0;
  for (int i = cells_.Count(); i < columns; ++i) s += u"|";
  if (s == u"|") s.clear();
  return s;
}

// Exactly max(columns, 1) cells are written. Missing parts clear their cells, and parts beyond the
// last column are ignored. start = size+1 marks the text as used up: "x|y" under 3 columns yields
// "x", "y", "".
void tmylistitem::SetPipe(const WideString& text) {
  // A view without columns still keeps the caption.
  int columns = std::max(View() ? View()->ColumnCount() : 1, 1);
  size_t start = 0;
  for (int i = 0; i < columns; ++i) {
    WideString part;
    if (start <= text.size()) {
      size_t p = text.find(u'|', start);
      if (p == WideString::npos) {
        part = text.substr(start);
        start = text.size() + 1;
      } else {
        part = text.substr(start, p - start);
        start = p + 1;
      }
    }
    tmyListZelle* c = cells_.GetZelle(i);
    if (c) c->SetText(part);
  }
  Relayout();
}

void tmylistitem::SetChecked(bool b) {
  if (b == checked_) return;
  tMylistviewBase* v = View();
  // While the other rows of the same Gruppe are unchecked, checked_ is true, so their
  // OnItemCheckChange handlers already see this row checked. It is reset afterwards so that
  // StoreChecked still sees a change and fires for this row. The row list is copied because
  // handlers may change it.
  if (v && b && Gruppe >= 0) {
    checked_ = b;
    for (tmylistitem* r : std::vector<tmylistitem*>(v->RowList()))
      if (r != this && r->checked_ && r->Gruppe == Gruppe) r->SetChecked(false);
    checked_ = false;
  }
  StoreChecked(b);
}

// The handler and the repaint happen only on a real change and only when the row has a view.
void tmylistitem::StoreChecked(bool b) {
  if (b == checked_) return;
  checked_ = b;
  tMylistviewBase* v = View();
  if (!v) return;
  if (v->OnItemCheckChange) v->OnItemCheckChange(v, this);
  v->Invalidate();
}

void tmylistitem::SetExpanded(bool b) {
  if (b == expanded_) return;
  expanded_ = b;
  tMylistviewBase* v = View();
  // OnItemExpand fires only when expanding; collapsing just relays out.
  if (b && v && v->OnItemExpand) v->OnItemExpand(v, this);
  Relayout();
}

bool tmylistitem::GetSelected() const {
  tMylistviewBase* v = View();
  if (!v) return false;
  // Multi-select reads the row's own flag. Single-select compares this row with the row at
  // ItemIndex.
  if (v->MultiSelect()) return selected_;
  int i = v->ItemIndex();
  return i >= 0 && i < v->GetCount() && v->RowList()[static_cast<size_t>(i)] == this;
}

void tmylistitem::SetSelected(bool b) {
  tMylistviewBase* v = View();
  if (!v) return;
  if (v->MultiSelect()) {
    selected_ = b;
  } else if (b) {
    v->SetItemIndex(GetIndex());
    if (!v->FocusClick) v->ClickHandling();
  }
  v->Invalidate();
}

void tmylistitem::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Relayout();
}

void tmylistitem::SetFett(bool b) {
  if (b == fett_) return;
  fett_ = b;
  Repaint();
}

void tmylistitem::SetVisible(bool b) {
  if (b == visible_) return;
  visible_ = b;
  Relayout();
}

void tmylistitem::SetImage(tbild b) {
  if (b == image_) return;
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  tMylistviewBase* v = View();
  // The first real image on a view without a small image list installs Stil.Images.
  if (v && b != bi_none && !v->Smallimages()) v->SetSmallimages(Stil.Images);
  Repaint();
}

void tmylistitem::SetImageIndex(int i) {
  // While a bild image is set, imageIndex_ follows it and explicit indexes are ignored.
  if (image_ != bi_none || i == imageIndex_) return;
  imageIndex_ = i;
  Repaint();
}

void tmylistitem::SetStateIndex(int i) {
  if (i == stateIndex_) return;
  stateIndex_ = i;
  Repaint();
}

const AnsiString& tmylistitem::DesignRaw() const {
  static const AnsiString kNone;
  return design_ ? *design_ : kNone;
}

void tmylistitem::SetDesign(const AnsiString& s) {
  if (design_) *design_ = s;
  else if (!s.empty()) design_ = std::make_unique<AnsiString>(s);
  autoHeight_ = s.find('H') == AnsiString::npos;
  Repaint();
}

AnsiString tmylistitem::GetDesign() const {
  AnsiString s = DesignRaw();
  int columns = View() ? View()->ColumnCount() : 0;
  // Separators are added up to the column count: "L|R" under 4 columns becomes "L|R|||".
  for (int n = CountChar(s, '|'); n < columns; ++n) s += '|';
  return s;
}

// Hidden rows take 0 lines and automatic rows use Lines. Otherwise the single digit after the
// first 'H' is read: "H3|L" gives 3, and a non-digit gives 0.
int tmylistitem::GetLines() const {
  if (!visible_) return 0;
  if (autoHeight_) return Lines;
  AnsiString d = GetDesign();
  size_t p = d.find('H');
  if (p == AnsiString::npos || p + 1 >= d.size()) return 0;
  char c = d[p + 1];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// For a fixed-height row, the 'H' and the character after it are removed, and "H<n>" is prefixed
// for n>1. "H3L|" with n=5 becomes "H5L|". n=1 leaves no 'H', so SetDesign turns automatic height
// back on.
void tmylistitem::SetLines(int n) {
  if (autoHeight_) {
    Lines = n;
    return;
  }
  AnsiString d = GetDesign();
  size_t p = d.find('H');
  if (p != AnsiString::npos) d.erase(p, std::min<size_t>(2, d.size() - p));
  if (n > 1) d = "H" + std::to_string(n) + d;
  SetDesign(d);
}

// The count comes from CRLF pairs in visible word-wrapped columns: "a\r\nb\r\nc" has 2 pairs,
// giving 3 lines. A lone '\n' does not count. The result is stored through SetLines.
int tmylistitem::CalcLines() {
  if (!visible_) return 0;
  if (!autoHeight_) return GetLines();
  int n = 1;
  tMylistviewBase* v = View();
  if (v) {
    TmyColumns* cols = v->Columns();
    int limit = std::min(cols->Count(), cells_.Count());
    for (int i = 0; i < limit; ++i) {
      tMyColumn* c = cols->GetColumn(i);
      if (!c->Visible() || !c->WordWrap) continue;
      const TCellText& t = cells_.Items(i)->Chars();
      if (t.empty()) continue;
      int crlf = 0;
      for (size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k] == u'\r' && t[k + 1] == u'\n') ++crlf, ++k;
      n = std::max(n, crlf + 1);
    }
  }
  SetLines(n);
  return n;
}

// The walk subtracts each token's span from the column number; before records the token just left
// of the result. With borders, an 'R' on the left neighbour adds 'L', and an 'L' on the next token
// adds 'R'. For tokens "R","x","L", column 1 gives "xLR".
AnsiString tmylistitem::designs(int column, bool borders) const {
  std::vector<AnsiString> tokens = SplitTokens(GetDesign());
  size_t cur = 0, before = AnsiString::npos;  // the token of the cell to the left
  int counter = column;
  while (counter > 0 && cur < tokens.size()) {
    int span = std::max(1, TokenSpan(tokens[cur]));
    counter -= span;
    before = cur;
    cur += static_cast<size_t>(span);
  }
  AnsiString token = cur < tokens.size() ? tokens[cur] : AnsiString();
  if (borders) {
    bool hasL = token.find('L') != AnsiString::npos, hasR = token.find('R') != AnsiString::npos;
    if (!hasL && before != AnsiString::npos && tokens[before].find('R') != AnsiString::npos) token += 'L';
    if (!hasR) {
      size_t next = cur + static_cast<size_t>(std::max(1, TokenSpan(token)));
      if (next < tokens.size() && tokens[next].find('L') != AnsiString::npos) token += 'R';
    }
  }
  return token;
}

// Walks

int tmylistitem::GetIndex() const { return View() ? View()->IndexOfRow(this) : -1; }

// Top-level rows have level 0; each parent link adds 1.
int tmylistitem::GetLevel() const {
  int n = 0;
  for (tmylistitem* p = parent_; p; p = p->parent_) ++n;
  return n;
}

tmylistitem* tmylistitem::GetNext() const {
  tMylistviewBase* v = View();
  int i = GetIndex();
  if (!v || i < 0 || i + 1 >= v->GetCount()) return nullptr;
  return v->RowList()[static_cast<size_t>(i + 1)];
}

tmylistitem* tmylistitem::GetPrev() const {
  tMylistviewBase* v = View();
  int i = GetIndex();
  if (!v || i <= 0) return nullptr;
  return v->RowList()[static_cast<size_t>(i - 1)];
}

// Children directly follow their parent in the flat list, so only the next row has to be checked.
bool tmylistitem::HasChildren() const {
  tmylistitem* n = GetNext();
  return n && n->parent_ == this;
}

tmylistitem* tmylistitem::GetFirstChild() const { return HasChildren() ? GetNext() : nullptr; }

tmylistitem* tmylistitem::AfterSubtree() const {
  tMylistviewBase* v = View();
  int i = GetIndex();
  if (!v || i < 0) return nullptr;
  // descendants_ counts the whole subtree, so a row at 2 with 3 descendants has row 6 after it.
  int j = i + descendants_ + 1;
  return j < v->GetCount() ? v->RowList()[static_cast<size_t>(j)] : nullptr;
}

// The subtree's last row is climbed up until its parent is this row, which gives the direct child
// holding that row.
tmylistitem* tmylistitem::GetLastChild() const {
  if (!HasChildren()) return nullptr;
  // The last row of the subtree, lifted to the level just below this row.
  tmylistitem* last = View()->RowList()[static_cast<size_t>(GetIndex() + descendants_)];
  while (last && last->parent_ != this) last = last->parent_;
  return last;
}

tmylistitem* tmylistitem::GetNextSibling() const {
  tmylistitem* n = AfterSubtree();
  // The row after the subtree is a sibling only when it has the same parent; otherwise this is the
  // last child.
  return n && n->parent_ == parent_ ? n : nullptr;
}

tmylistitem* tmylistitem::GetPrevSibling() const {
  tmylistitem* p = GetPrev();
  // A previous row that is the parent means this row is the first child.
  if (!p || p == parent_) return nullptr;
  while (p && p->parent_ != parent_) p = p->parent_;
  return p;
}

// The walk starts past a collapsed subtree of this row, in the tree types only, and then skips
// hidden rows.
tmylistitem* tmylistitem::GetNextVisible() const {
  tMylistviewBase* v = View();
  if (!v) return nullptr;
  bool tree = v->IsTree();
  tmylistitem* r = (tree && HasChildren() && !expanded_) ? AfterSubtree() : GetNext();
  // Hidden rows are passed; in the tree types a collapsed subtree is never entered.
  while (r && !r->visible_) r = (tree && !r->expanded_ && r->HasChildren()) ? r->AfterSubtree() : r->GetNext();
  return r;
}

tmylistitem* tmylistitem::GetPrevVisible() const {
  tmylistitem* p = GetPrev();
  while (p && !p->visible_) p = p->GetPrev();
  if (!p) return nullptr;
  // The nearest visible row above is the answer when it is a sibling or is shallower. Otherwise
  // the previous sibling is descended through its expanded last children.
  if (p->parent_ == parent_ || p->GetLevel() < GetLevel()) return p;
  tmylistitem* s = GetPrevSibling();
  if (!s) return parent_;
  while (s->HasChildren() && s->expanded_) s = s->GetLastChild();
  return s;
}

int tmylistitem::GetLinePosition() const {
  tMylistviewBase* v = View();
  if (!v) return 0;
  // With uniform row heights the line position is the index. Otherwise a cached linePos_ is used
  // when its stamp matches the current layout. Failing that, the lines of the visible rows above
  // are summed.
  if (!v->RowsDiffer()) return GetIndex();
  if (!v->RelayoutNeeded() && lineStamp_ == v->layoutStamp_) return linePos_;
  int sum = 0;
  for (tmylistitem* r = v->GetFirst(); r && r != this; r = r->GetNextVisible()) sum += r->GetLines();
  return sum;
}

TPoint tmylistitem::GetRowOrigin() const {
  tMylistviewBase* v = View();
  if (!v || v->GetCount() == 0) return TPoint{0, 0};
  TRect content;
  v->GetContentRect(content);
  int y = content.Top;
  if (v->HeaderVisible()) y += v->HeaderHeight();
  int top = std::clamp(v->TopIndex, 0, v->GetCount() - 1);
  y += (GetLinePosition() - v->RowList()[static_cast<size_t>(top)]->GetLinePosition()) * v->RowHeight();
  return TPoint{0, y};
}

// Captions run from the top ancestor down, so A above B above C gives "A.B.C" with the default
// separator.
WideString tmylistitem::GetPath() const {
  std::vector<const tmylistitem*> chain;
  for (const tmylistitem* r = this; r; r = r->parent_) chain.push_back(r);
  WideString sep(1, View() ? View()->PathSeparator : u'.');
  WideString s;
  for (size_t i = chain.size(); i-- > 0;) {
    s += chain[i]->GetCaption();
    if (i > 0) s += sep;
  }
  return s;
}

void tmylistitem::SetParent(tmylistitem* p) {
  if (tMylistviewBase* v = View()) v->DropPathBatch();
  LinkParent(p);
}

// The subtree size, descendants_+1, is taken from every old ancestor and added to every new one. A
// row with 2 descendants moved from P to Q costs each of P's ancestor chain 3 and adds 3 to Q's
// chain. The flat list is not reordered here.
void tmylistitem::LinkParent(tmylistitem* p) {
  if (p == parent_ || p == this) return;
  for (tmylistitem* a = parent_; a; a = a->parent_) a->descendants_ -= descendants_ + 1;
  parent_ = p;
  for (tmylistitem* a = parent_; a; a = a->parent_) a->descendants_ += descendants_ + 1;
}

void tmylistitem::MoveUnder(tmylistitem* p) {
  tMylistviewBase* v = View();
  if (!v || !p || p == this) return;
  // Moving under a row of its own subtree would make a cycle, so it is refused.
  for (tmylistitem* a = p; a; a = a->parent_)
    if (a == this) return;  // never into its own subtree
  int i = GetIndex();
  if (i < 0) return;
  int n = descendants_ + 1;
  std::vector<tmylistitem*>& rows = v->MutableRows();
  std::vector<tmylistitem*> block(rows.begin() + i, rows.begin() + i + n);
  v->ExtractRows(i, n);
  // Detaching first keeps p's index and descendants_ free of the extracted block, so at is the
  // first row after p's subtree and the block becomes p's last child.
  SetParent(nullptr);
  int pi = p->GetIndex();
  int at = pi + p->descendants_ + 1;
  SetParent(p);
  rows.insert(rows.begin() + at, block.begin(), block.end());
  v->InvalidateIndexes(std::min(i, at));
  v->MarkRelayout(true);
}

int tmylistitem::GetCellTextWidth(int i) { return View() ? View()->GetCellTextWidth(this, i) : 0; }

// Deleting a row this way does not select a neighbour.
void tmylistitem::Delete() {
  int i = GetIndex();
  if (i >= 0) owner_->Delete(i, false);
}

// The new parent is the row at the source parent's index in this view, which requires rows to be
// assigned in list order, as tmylistitems::Assign does. If that row is this one, the parent stays
// as it is; without a valid index the row becomes top-level.
void tmylistitem::Assign(const tmylistitem& o) {
  cells_.Assign(o.cells_);
  expanded_ = o.expanded_;
  Collapsible = o.Collapsible;
  checked_ = o.checked_;
  Gruppe = o.Gruppe;
  Lines = o.Lines;
  TitelZeile = o.TitelZeile;
  Checkbox = o.Checkbox;
  Enabled = o.Enabled;
  visible_ = o.visible_;
  autoHeight_ = o.autoHeight_;
  image_ = o.image_;
  design_ = o.design_ ? std::make_unique<AnsiString>(*o.design_) : nullptr;
  selected_ = o.selected_;
  fett_ = o.fett_;
  color_ = o.color_;
  ColorBack = o.ColorBack;
  imageIndex_ = o.imageIndex_;
  stateIndex_ = o.stateIndex_;
  Data = o.Data;
  Tag = o.Tag;
  Hint = o.Hint;
  tMylistviewBase* v = View();
  int pi = o.parent_ ? o.parent_->GetIndex() : -1;
  if (v && pi >= 0 && pi < v->GetCount()) {
    tmylistitem* np = v->RowList()[static_cast<size_t>(pi)];
    if (np != this) SetParent(np);
  } else {
    SetParent(nullptr);
  }
  Relayout();
}

// ---------------------------------------------------------------------------------------------
// Items

tmylistitems::~tmylistitems() {
  if (view_) view_->Clear();
}

int tmylistitems::GetCount() const { return view_->GetCount(); }

tmylistitem* tmylistitems::GetItem(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return view_->RowList()[static_cast<size_t>(i)];
}

// The row is appended at the end. The first row is selected when nothing is selected yet.
tmylistitem* tmylistitems::Add() {
  auto* row = new tmylistitem(this);
  view_->InsertRow(view_->GetCount(), row);
  view_->MarkRelayout(true);
  if (view_->OnItemAdd) view_->OnItemAdd(view_, row);
  if (view_->itemIndex_ == -1) view_->SelectFirstRow();
  return row;
}

// The index is clamped to 0, and an index past the end appends. The new row takes the parent of
// the row it lands before, so it becomes that row's sibling.
tmylistitem* tmylistitems::Insert(int i) {
  if (i < 0) i = 0;
  if (i >= GetCount()) return Add();
  auto* row = new tmylistitem(this);
  tmylistitem* following = GetItem(i);
  view_->InsertRow(i, row);
  row->SetParent(following->Parent());
  if (view_->OnItemAdd) view_->OnItemAdd(view_, row);
  view_->MarkRelayout(true);
  return row;
}

// For a subtree P{A{A1},B} the deletion events fire in the order A1, A, B, P. The stack pops each
// row once the walk leaves its subtree.
void tmylistitems::Delete(int i, bool selectNeighbour) {
  if (i < 0 || i >= GetCount()) return;
  tmylistitem* root = GetItem(i);
  int n = root->descendants_ + 1;
  // Children go before their parent, depth first, as deleting the first child would do.
  std::vector<tmylistitem*> stack;
  for (int k = i; k < i + n; ++k) {
    tmylistitem* r = view_->RowList()[static_cast<size_t>(k)];
    while (!stack.empty() && stack.back() != r->Parent()) {
      view_->FireRowDeleted(stack.back());
      stack.pop_back();
    }
    stack.push_back(r);
  }
  while (!stack.empty()) {
    view_->FireRowDeleted(stack.back());
    stack.pop_back();
  }
  // The handlers may have changed the list; take the subtree where it stands now.
  i = root->GetIndex();
  if (i >= 0) {
    n = root->descendants_ + 1;
    // The block is copied before extraction. Detaching first lowers the ancestors' descendant
    // counts. owner_ is cleared so that the destructor finds no view.
    std::vector<tmylistitem*> block(view_->Rows().begin() + i, view_->Rows().begin() + i + n);
    root->SetParent(nullptr);
    view_->ExtractRows(i, n);
    for (tmylistitem* r : block) {
      r->owner_ = nullptr;
      delete r;
    }
  }
  view_->MarkRelayout(true);
  if (selectNeighbour) {
    // Selection moves to the row that took the deleted place, or to the new last row when the end
    // was deleted.
    if (i == GetCount()) --i;
    if (tmylistitem* r = GetItem(i)) r->SetSelected(true);
    if (view_->OnClick) view_->OnClick(view_);
  }
}

void tmylistitems::Clear() { view_->Clear(); }

void tmylistitems::Assign(const tmylistitems& other) {
  view_->Clear();
  for (tmylistitem* src : other.view_->RowList()) {
    // Each row is inserted before it is assigned, so rows that come earlier are found as parents
    // by index.
    auto* row = new tmylistitem(this);
    view_->InsertRow(view_->GetCount(), row);
    row->Assign(*src);
  }
  if (view_->itemIndex_ == -1 && view_->GetCount() > 0) view_->SelectFirstRow();
  view_->MarkRelayout(true);
}
