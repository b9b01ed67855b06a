// The view core: creation, row list primitives, adding and finding rows, selection, the top
// row, row metrics and the layout pass.
#include <algorithm>
#include <cstdlib>

#include "listview/tool_view_.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_lists.h"
#include "services/tools_style.h"

// Header colours and the header font colour take the style's values only where the style sets them
// (not -1), and the header font starts as a copy of the view font. Both scroll bars are created
// with height 0, so they take no room until something shows them.
tMylistviewBase::tMylistviewBase(TComponent* owner) : tmycontrol(owner) {
  ControlStyle |= csOpaque | csDisplayDragImage;
  TabStop = true;
  SetBorderStyle(bsSingle);
  SetColor(clWindow);
  headerFont_ = std::make_unique<TFont>();
  headerFont_->Assign(*Font());
  if (Stil.ListHeadColorFrom != -1) HeaderColorBack = Stil.ListHeadColorFrom;
  if (Stil.ListHeadColorTo != -1) HeaderColorBackEnd = Stil.ListHeadColorTo;
  if (Stil.ListHeadFontColor != -1) headerFont_->SetColor(Stil.ListHeadFontColor);
  RegisterViewClasses();
  items_ = std::make_unique<tmylistitems>(this);
  columns_ = std::make_unique<TmyColumns>(this);
  SetBounds(Left(), Top(), 200, 150);
  VScroll = new TScrollBar(this);
  VScroll->SetKind(sbVertical);
  VScroll->SetParent(this);
  VScroll->TabStop = false;
  VScroll->SetHeight(0);
  HScroll = new TScrollBar(this);
  HScroll->SetParent(this);
  HScroll->TabStop = false;
  HScroll->SetHeight(0);  // painting shows it when the columns are wider than the view
  InitInput();
}

tMylistviewBase::~tMylistviewBase() {
  // Rows first, while the view is whole: deletion events fire, a clear handler does not.
  OnClear = nullptr;
  Clear();
  // Items and columns go only after Clear has walked the rows and fired their deletion events.
  items_.reset();
  columns_.reset();
}

void tMylistviewBase::Resize() {
  // After the base resize the columns are laid out again for the new size.
  tmycontrol::Resize();
  LayoutColumns(-1, 0);
}

Tmylistview::Tmylistview(TComponent* owner) : tMylistviewBase(owner) {}

// Copies settings, columns, rows, images and handlers from another view. A null source or the view
// itself is ignored.
void tMylistviewBase::Assign(tMylistviewBase* s) {
  if (!s || s == this) return;
  SpalteVariabel = s->SpalteVariabel;
  sortSpalte_ = s->sortSpalte_;
  SpalteVartyp = s->SpalteVartyp;
  SetTyp(s->typ_);
  // The checkbox flag can only be turned on here, never off: it stays set if either view has it.
  checkbox_ = s->checkbox_ || checkbox_;
  ZellenSelect = s->ZellenSelect;
  ZellenDesign = s->ZellenDesign;
  sortUp_ = s->sortUp_;
  headerVisible_ = s->headerVisible_;
  columns_->Assign(*s->columns_);  // the rows need the column count
  items_->Assign(*s->items_);
  SetHeaderTop(s->headerTop_);
  SetFont(*s->Font());
  SetSortSpalte(s->sortSpalte_);
  // If the source has images and this view has none, a private copy is made and owned here. If the
  // source has none, the own copy and the pointer are dropped. If both have a list, this view
  // keeps its own.
  if (s->smallImages_ && !smallImages_) {
    ownImages_ = std::make_unique<TImageList>(s->smallImages_->Width(), s->smallImages_->Height());
    ownImages_->Assign(*s->smallImages_);
    smallImages_ = ownImages_.get();
  } else if (!s->smallImages_ && smallImages_) {
    ownImages_.reset();
    smallImages_ = nullptr;
  }
  OnClear = s->OnClear;
  OnItemAdd = s->OnItemAdd;
  OnItemDelete = s->OnItemDelete;
  SetColselected(s->colSelected_);
}

// ---------------------------------------------------------------------------------------------
// Row list primitives

int tMylistviewBase::IndexOfRow(const tmylistitem* row) const {
  Rows();
  return RawIndex(row);
}

// Rows below validBelow_ carry a correct index_, so a row in that range is answered at once.
// Otherwise every row from validBelow_ to the end is renumbered and the check runs again. Example:
// validBelow_ 3, five rows, a row at position 4 with a stale index_: rows 3 and 4 are numbered,
// validBelow_ becomes 5, and the result is 4. A null row, or one not in the list, gives -1.
int tMylistviewBase::RawIndex(const tmylistitem* row) const {
  if (!row) return -1;
  int n = static_cast<int>(rows_.size());
  int i = row->index_;
  if (i >= 0 && i < validBelow_ && i < n && rows_[static_cast<size_t>(i)] == row) return i;
  for (int k = validBelow_; k < n; ++k) rows_[static_cast<size_t>(k)]->index_ = k;
  validBelow_ = n;
  i = row->index_;
  return i >= 0 && i < n && rows_[static_cast<size_t>(i)] == row ? i : -1;
}

void tMylistviewBase::InsertRow(int index, tmylistitem* row) {
  // An out-of-range index is clamped, so a too-large index appends.
  index = std::clamp(index, 0, GetCount());
  MutableRows().insert(rows_.begin() + index, row);
  // Appending to a fully numbered list keeps the numbering valid. Example: five rows, validBelow_
  // 5, insert at 5: the row gets index_ 5 and validBelow_ becomes 6. Any other insert shifts later
  // rows, so numbering from index on is given up.
  if (index == GetCount() - 1 && validBelow_ == index) {
    row->index_ = index;
    validBelow_ = GetCount();
  } else {
    InvalidateIndexes(index);
  }
  relayoutNeeded_ = true;
}

// Rows are only taken out of the vector, not deleted. from and from + count must lie inside the
// list. Their index_ becomes -1, so RawIndex's quick check can no longer accept them.
void tMylistviewBase::ExtractRows(int from, int count) {
  std::vector<tmylistitem*>& rows = MutableRows();
  for (int k = from; k < from + count; ++k) rows[static_cast<size_t>(k)]->index_ = -1;
  rows.erase(rows.begin() + from, rows.begin() + from + count);
  InvalidateIndexes(from);
  relayoutNeeded_ = true;
}

// A delete handler takes precedence over everything else. Without one, row data is released only
// when the view owns it: DisposeRowData if set, else FreeMem. Data is cleared first, so the row
// never points at freed memory.
void tMylistviewBase::FireRowDeleted(tmylistitem* row) {
  if (OnItemDelete) {
    OnItemDelete(this, row);
  } else if (OwnsRowData && row->Data) {
    void* block = row->Data;
    row->Data = nullptr;
    if (DisposeRowData) DisposeRowData(block);
    else FreeMem(block);
  }
}

// ---------------------------------------------------------------------------------------------
// Adding and finding

int tMylistviewBase::ColumnCount() const { return columns_ ? columns_->Count() : 0; }

namespace {
// Orders (caption, row) pairs by caption alone; the row pointer plays no part.
struct CaptionLess {
  bool operator()(const std::pair<const TCellText*, tmylistitem*>& a,
                  const std::pair<const TCellText*, tmylistitem*>& b) const {
    return a.first->Compare(*b.first) < 0;
  }
};
// Counts the '|' separators in s; n separators mean n + 1 cells.
int Pipes(const WideString& s) { return static_cast<int>(std::count(s.begin(), s.end(), u'|')); }
}  // namespace

// The row goes to the end. The image is set unless it is bi_none. With columns, the last column's
// cell is requested up front.
tmylistitem* tMylistviewBase::AddItem(const WideString& text, tbild image) {
  tmylistitem* row = items_->Add();
  if (image != bi_none) row->SetImage(image);
  if (ColumnCount() > 0) row->Cells()->GetZelle(ColumnCount() - 1);
  if (text.empty()) return row;
  bool pipe = text.find(u'|') != WideString::npos;
  // Piped text is padded with separators up to the column count. Example: 3 columns and "a|b" (1
  // pipe) becomes "a|b||".
  if (pipe) {
    WideString t = text;
    for (int n = Pipes(t); n < ColumnCount(); ++n) t += u'|';
    row->SetPipe(t);
  } else {
    row->SetCaption(text);
  }
  return row;
}

// Unlike AddItem, this sets no image and requests no cells. A null row from Insert is returned as
// is.
tmylistitem* tMylistviewBase::InsertItem(int index, const WideString& text) {
  tmylistitem* row = items_->Insert(index);
  if (!row || text.empty()) return row;
  bool pipe = text.find(u'|') != WideString::npos;
  // Plain text in a view with two or more columns becomes a title row. With fewer columns it is
  // only a caption.
  if (!pipe && ColumnCount() >= 2) {
    row->SetCaption(text);
    row->TitelZeile = true;
  } else if (pipe) {
    WideString t = text;
    for (int n = Pipes(t); n < ColumnCount(); ++n) t += u'|';
    row->SetPipe(t);
  } else {
    row->SetCaption(text);
  }
  return row;
}

tmylistitem* tMylistviewBase::AddChild(tmylistitem* parent, const WideString& text) {
  if (!parent) return AddItem(text);
  // The child goes after the parent's whole subtree, so it becomes the last child. Example: a
  // parent at 4 with 3 descendants puts the child at 8.
  int at = parent->GetIndex() + parent->GetDescendantCount() + 1;
  tmylistitem* row = InsertItem(at, text);
  if (row) row->SetParent(parent);
  return row;
}

// Each segment between PathSeparator characters is found or created under the row of the segment
// before it, and the deepest row is returned. An empty path gives nullptr. Two separators in a row
// give a level with an empty caption.
tmylistitem* tMylistviewBase::AddPath(const WideString& path) {
  if (path.empty()) return nullptr;
  const std::u16string_view all(path);
  tmylistitem* parent = nullptr;
  size_t start = 0;
  for (;;) {
    size_t p = all.find(PathSeparator, start);
    parent = AddPathLevel(parent, all.substr(start, p == std::u16string_view::npos ? p : p - start));
    if (p == std::u16string_view::npos) break;
    start = p + 1;
  }
  return parent;
}

// The parent pointer is multiplied and mixed in, so the same caption under different parents
// hashes apart.
size_t tMylistviewBase::CaptionTable::Hash(const tmylistitem* parent, std::u16string_view caption) {
  return TCellText::Hash(caption) ^
         (reinterpret_cast<uintptr_t>(parent) * 0x9E3779B97F4A7C15ull);
}

// This overload must give the same value as the string_view one for the same characters. Rows are
// entered with this hash but looked up with the other.
size_t tMylistviewBase::CaptionTable::Hash(const tmylistitem* parent, const TCellText& caption) {
  return caption.Hash() ^ (reinterpret_cast<uintptr_t>(parent) * 0x9E3779B97F4A7C15ull);
}

// The table uses open addressing with linear probing. The slot count is a power of two (64, then
// doubling), so the mask wraps the probe. A probe ends at the first empty slot. A hit needs the
// same hash, parent and caption.
tmylistitem* tMylistviewBase::CaptionTable::Find(const tmylistitem* parent, std::u16string_view caption,
                                                 size_t hash) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].row; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == hash && s.row->Parent() == parent && s.row->CaptionChars() == caption) return s.row;
  }
  return nullptr;
}

void tMylistviewBase::CaptionTable::Insert(tmylistitem* row, size_t hash) {
  // The table grows before it gets more than three quarters full. Example: 64 slots hold 48 rows
  // (4 * 48 = 192 is not over 192), and the 49th insert grows the table to 128. Duplicates are not
  // checked; callers do a Find first.
  if (4 * (count_ + 1) > 3 * slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].row) i = (i + 1) & mask;
  slots_[i] = {hash, row};
  ++count_;
}

void tMylistviewBase::CaptionTable::Grow() {
  // The new size is the larger of 64 and twice the old size. Entries are placed again from their
  // stored hash, so no caption is hashed again, and count_ is unchanged.
  std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.row) continue;
    size_t i = s.hash & mask;
    while (slots_[i].row) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// Returns the level record for parent, building it from the list on first use. It gives nullptr
// when the children are not in strict caption order; the caller then falls back to walking the
// list.
tMylistviewBase::PathLevel* tMylistviewBase::PathChildren(tmylistitem* parent) {
  // The children in the list, when they stand in strict caption order.
  auto build = [this](tmylistitem* p, PathLevel& level) {
    int k = 0, end = static_cast<int>(rows_.size());
    if (p) {
      k = RawIndex(p) + 1;
      end = k + p->descendants_;
    }
    // Stepping by descendants_ + 1 skips each child's subtree. Example: a child at 5 with 2
    // descendants puts the next sibling at 8.
    for (; k < end; k += rows_[static_cast<size_t>(k)]->descendants_ + 1) {
      tmylistitem* c = rows_[static_cast<size_t>(k)];
      const TCellText* caption = &c->CaptionChars();
      // level.last holds the greatest caption seen. An equal or smaller caption (a duplicate or a
      // descent) makes the level unusable.
      if (level.last.second && level.last.first->Compare(*caption) >= 0) return false;
      level.rows.emplace_back(caption, c);
      level.last = {caption, c};
    }
    return true;
  };
  auto index = [](PathBatch& batch, const tmylistitem* p, const PathLevel& level) {
    for (const auto& [caption, row] : level.rows)
      batch.captions.Insert(row, CaptionTable::Hash(p, *caption));
  };
  if (!pathBatch_) {
    // The top level first: while a batch lives, every row without a level is exact in the list.
    auto batch = std::make_unique<PathBatch>();
    PathLevel& top = batch->levels[nullptr];
    // If the top level is out of order, no batch is kept, and every call comes back here and fails
    // again.
    if (!build(nullptr, top)) return nullptr;
    index(*batch, nullptr, top);
    pathBatch_ = std::move(batch);
  }
  auto& levels = pathBatch_->levels;
  auto it = levels.find(parent);
  if (it != levels.end()) return &it->second;
  PathLevel level;
  // A waiting row (not in the list yet) has no children so far.
  if (RawIndex(parent) >= 0 && !build(parent, level)) return nullptr;
  index(*pathBatch_, parent, level);
  return &levels.emplace(parent, std::move(level)).first->second;
}

// Fast path: the caption table answers lookups. A new row is made without entering rows_; it waits
// in pending until PlacePathRows puts it into the list.
tmylistitem* tMylistviewBase::AddPathLevel(tmylistitem* parent, std::u16string_view t) {
  if (PathLevel* level = PathChildren(parent)) {
    const size_t hash = CaptionTable::Hash(parent, t);
    if (tmylistitem* found = pathBatch_->captions.Find(parent, t, hash)) return found;
    auto* row = new tmylistitem(items_.get());
    row->LinkParent(parent);
    // addingPath_ is set only around SetCaption.
    addingPath_ = true;
    row->SetCaption(WideString(t));
    addingPath_ = false;
    const TCellText* caption = &row->CaptionChars();
    pathBatch_->captions.Insert(row, hash);
    pathBatch_->pending.push_back(row);
    // Each ancestor counts its waiting descendants. PlacePathRows subtracts this from descendants_
    // to find where the already placed part of a subtree ends.
    for (tmylistitem* a = parent; a; a = a->parent_) ++a->pathWaiting_;
    // level.last is moved only when the new caption is the greatest so far.
    if (!level->last.second || level->last.first->Compare(*caption) < 0) level->last = {caption, row};
    relayoutNeeded_ = true;
    if (itemIndex_ == -1) {
      // A row that lands at the end of the list counts as appended.
      bool last = true;
      // Walks up from the row. At each level the row or its ancestor must be that level's greatest
      // caption; a level with no record ends the check as false.
      for (const tmylistitem* x = row; x && last; x = x->parent_) {
        auto f = pathBatch_->levels.find(x->parent_);
        last = f != pathBatch_->levels.end() && f->second.last.second == x;
      }
      if (last) SelectFirstRow();
    }
    MarkRelayout(true);
    if (OnItemAdd) OnItemAdd(this, row);
    return row;
  }
  // Siblings out of caption order: the walk of the list decides, as it always did.
  tmylistitem* row = nullptr;
  // No children: a first child, or a first row when there is no parent. A first sibling with a
  // greater caption puts the new row right after the parent, or at 0.
  tmylistitem* first = parent ? parent->GetFirstChild() : GetFirst();
  if (!first) {
    row = parent ? AddChild(parent, WideString()) : items_->Add();
  } else if (first->CaptionChars().Compare(t) > 0) {
    row = items_->Insert(parent ? parent->GetIndex() + 1 : 0);
    row->SetParent(parent);
  } else {
    tmylistitem* s = first;
    while (s && s->CaptionChars().Compare(t) < 0) s = s->GetNextSibling();
    if (s && s->CaptionChars() == t) return s;
    if (s) {
      row = items_->Insert(s->GetIndex());
    } else {
      // Without a greater sibling, the row goes after the last sibling's subtree. At the top level
      // that sibling is the topmost ancestor of the list's last row.
      tmylistitem* last = parent ? parent->GetLastChild() : nullptr;
      if (!parent) {
        last = Rows().back();
        while (last->Parent()) last = last->Parent();
      }
      int at = last->GetIndex() + last->GetDescendantCount() + 1;
      row = at >= GetCount() ? items_->Add() : items_->Insert(at);
    }
    row->SetParent(parent);
  }
  // Existing rows with caption t were returned above, so this names the new row.
  if (!(row->CaptionChars() == t)) row->SetCaption(WideString(t));
  return row;
}

// Moves the waiting AddPath rows into rows_. Example: with 1000 rows, 100 waiting (800 < 1000) are
// placed one by one, while 200 waiting (1600 >= 1000) use the bulk pass.
void tMylistviewBase::PlacePathRows() const {
  PathBatch& batch = *pathBatch_;
  std::vector<tmylistitem*> pending;
  pending.swap(batch.pending);
  batch.invalidated = false;
  CaptionLess less;
  if (pending.size() * 8 < rows_.size()) {
    // A few rows: each goes before its next sibling in caption order, else behind the last
    // sibling's placed subtree, else right after its parent. A parent waits before its
    // children, so it stands in the list when they come.
    for (tmylistitem* w : pending) {
      // Every waiting row's parent got a level record when the row was made, so at() finds it.
      PathLevel& level = batch.levels.at(w->parent_);
      const CaptionRow key{&w->CaptionChars(), w};
      auto j = std::lower_bound(level.rows.begin(), level.rows.end(), key, less);
      int at = 0;
      if (j != level.rows.end()) {
        // The next sibling in caption order already stands in the list, and the new row takes its
        // place.
        at = RawIndex(j->second);
      } else if (j != level.rows.begin()) {
        const tmylistitem* prev = std::prev(j)->second;
        // Example: a previous sibling at 10 with 5 descendants, 2 of them still waiting, puts the
        // row at 10 + 1 + 5 - 2 = 14.
        at = RawIndex(prev) + 1 + prev->descendants_ - prev->pathWaiting_;
      } else if (w->parent_) {
        at = RawIndex(w->parent_) + 1;
      }
      level.rows.insert(j, key);
      const int n = static_cast<int>(rows_.size());
      rows_.insert(rows_.begin() + at, w);
      // Same append shortcut as InsertRow: the numbering stays valid.
      if (at == n && validBelow_ == n) {
        w->index_ = at;
        validBelow_ = n + 1;
      } else {
        InvalidateIndexes(at);
      }
      for (tmylistitem* a = w->parent_; a; a = a->parent_) --a->pathWaiting_;
      // placeWork_ adds the number of rows shifted plus one.
      placeWork_ += static_cast<size_t>(n - at) + 1;
    }
    return;
  }
  // Many rows: every level in caption order, then all rows in one walk. The index goes with
  // it; the next AddPath indexes the levels it touches anew.
  std::unique_ptr<PathBatch> owned = std::move(pathBatch_);
  RawIndex(rows_.empty() ? nullptr : rows_.back());  // every row of the list knows its index
  // For each parent with waiting rows, this holds how many of its level's rows were already
  // sorted. emplace keeps only the first count.
  std::unordered_map<const tmylistitem*, size_t> listed;
  for (tmylistitem* w : pending) {
    PathLevel& level = batch.levels.at(w->parent_);
    listed.emplace(w->parent_, level.rows.size());
    level.rows.emplace_back(&w->CaptionChars(), w);
    for (tmylistitem* a = w->parent_; a; a = a->parent_) a->pathWaiting_ = 0;
  }
  // Only the appended tail is sorted, then merged into the sorted head. Example: 3 sorted rows
  // plus 2 appended ones: positions 3 and 4 are sorted, then merged.
  for (auto& [parent, n] : listed) {
    std::vector<CaptionRow>& rows = batch.levels.at(parent).rows;
    auto mid = rows.begin() + static_cast<std::ptrdiff_t>(n);
    std::sort(mid, rows.end(), less);
    std::inplace_merge(rows.begin(), mid, rows.end(), less);
  }
  std::vector<tmylistitem*> out;
  out.reserve(rows_.size() + pending.size());
  using Range = std::pair<const CaptionRow*, const CaptionRow*>;
  // Depth-first walk with a stack of ranges over level rows. A row with a level record takes its
  // children from that record. A listed row without one copies its old subtree block from rows_
  // unchanged; its index_ is current after the RawIndex call above.
  std::vector<Range> stack;
  auto push = [&stack](const PathLevel& level) {
    if (!level.rows.empty()) stack.emplace_back(level.rows.data(), level.rows.data() + level.rows.size());
  };
  push(batch.levels.at(nullptr));
  while (!stack.empty()) {
    Range& range = stack.back();
    if (range.first == range.second) {
      stack.pop_back();
      continue;
    }
    tmylistitem* r = (range.first++)->second;
    out.push_back(r);
    auto f = batch.levels.find(r);
    if (f != batch.levels.end()) {
      push(f->second);
    } else if (r->descendants_ > 0 && r->index_ >= 0) {
      auto from = rows_.begin() + r->index_ + 1;
      out.insert(out.end(), from, from + r->descendants_);
    }
  }
  rows_.swap(out);
  // validBelow_ 0 makes every index be computed again on demand.
  validBelow_ = 0;
  placeWork_ += rows_.size();
}

// The match ignores case by upper-casing both sides in ANSI. A row without that cell counts as "",
// so empty text finds the first such row. The first match in list order wins; none gives nullptr.
tmylistitem* tMylistviewBase::FindCaption(const WideString& text, int column) const {
  AnsiString want = AnsiUpperCase(WideToAnsi(text));
  WideString t;
  for (tmylistitem* r : Rows()) {
    const tmyListZelle* c = r->Cells()->Items(column);
    if (c) c->Chars().CopyTo(t);
    else t.clear();
    if (AnsiUpperCase(WideToAnsi(t)) == want) return r;
  }
  return nullptr;
}

// The path is upper-cased once. Each level is searched among the siblings, starting at the first
// child of the previous match. A missing level gives nullptr, and so does a matched leaf when more
// path remains.
tmylistitem* tMylistviewBase::FindPath(const WideString& path) const {
  WideString rest = AnsiToWide(AnsiUpperCase(WideToAnsi(path)));
  tmylistitem* r = GetFirst();
  while (r) {
    size_t p = rest.find(PathSeparator);
    WideString level = rest.substr(0, p);
    tmylistitem* s = r;
    while (s && AnsiToWide(AnsiUpperCase(WideToAnsi(s->GetCaption()))) != level) s = s->GetNextSibling();
    if (!s) return nullptr;
    if (p == WideString::npos) return s;
    rest = rest.substr(p + 1);
    r = s->GetFirstChild();
  }
  return nullptr;
}

tmylistitem* tMylistviewBase::FindPathText(const WideString& text, const WideString& cut,
                                           const WideString& separator) {
  // PathSeparator is swapped for the first character of separator only while GetPath builds the
  // paths, and restored before returning.
  char16_t saved = PathSeparator;
  if (!separator.empty()) PathSeparator = separator[0];
  AnsiString want = AnsiUpperCase(WideToAnsi(text));
  tmylistitem* found = nullptr;
  for (tmylistitem* r : Rows()) {
    WideString p = r->GetPath();
    if (!cut.empty()) {
      // With cut, each path is compared only up to the first occurrence of cut.
      size_t c = p.find(cut);
      if (c != WideString::npos) p = p.substr(0, c);
    }
    if (AnsiUpperCase(WideToAnsi(p)) == want) {
      found = r;
      break;
    }
  }
  PathSeparator = saved;
  return found;
}

void tMylistviewBase::Clear() {
  // clearCount_ lets WndProc tell whether a double-click refilled the view.
  ++clearCount_;
  // A clear handler replaces the deletion of rows entirely. The resets below still run.
  if (OnClear) {
    OnClear(this);
  } else if (!Rows().empty()) {
    // Every subtree depth first, children before their parent; then all rows at once.
    std::vector<tmylistitem*> stack;
    for (size_t k = 0; k < Rows().size(); ++k) {
      tmylistitem* r = Rows()[k];
      // The stack holds the current ancestor chain. Entries that are not r's parent are finished,
      // so they fire and pop. Example: rows A, A1, A2 (children of A), B give events A1, A2, A, B.
      while (!stack.empty() && stack.back() != r->Parent()) {
        FireRowDeleted(stack.back());
        stack.pop_back();
      }
      stack.push_back(r);
    }
    while (!stack.empty()) {
      FireRowDeleted(stack.back());
      stack.pop_back();
    }
    std::vector<tmylistitem*> all;
    all.swap(MutableRows());
    validBelow_ = 0;
    // In address order, which is about the order they were made in: the allocator then
    // merges each freed block with a neighbour it has just seen.
    std::sort(all.begin(), all.end(), std::less<tmylistitem*>());
    for (tmylistitem* r : all) {
      r->owner_ = nullptr;
      delete r;
    }
  }
  relayoutNeeded_ = true;
  itemIndex_ = -1;
  focusedIndex_ = -1;
  HoverRow = -1;
  TopIndex = 0;
  GroupColumn = -1;
  BottomIndex = -1;
  Invalidate();
}

void tMylistviewBase::ExpandAll() {
  if (!IsTree()) return;
  // Iterates a copy, so changes to the row list during SetExpanded cannot disturb the loop.
  // Outside tree mode nothing happens.
  for (tmylistitem* r : std::vector<tmylistitem*>(Rows()))
    if (r->HasChildren()) r->SetExpanded(true);
}

void tMylistviewBase::CollapseAll() {
  if (!IsTree()) return;
  for (tmylistitem* r : std::vector<tmylistitem*>(Rows()))
    if (r->HasChildren() && r->Collapsible) r->SetExpanded(false);
}

// ---------------------------------------------------------------------------------------------
// Selection and focus

tmylistitem* tMylistviewBase::GetSelected() const {
  // An out-of-range itemIndex_ gives nullptr, not a row.
  return itemIndex_ >= 0 && itemIndex_ < GetCount() ? Rows()[static_cast<size_t>(itemIndex_)] : nullptr;
}

void tMylistviewBase::SetSelected(tmylistitem* row) { SetItemIndex(row ? row->GetIndex() : -1); }

tmylistitem* tMylistviewBase::GetFocused() const {
  return focusedIndex_ >= 0 && focusedIndex_ < GetCount() ? Rows()[static_cast<size_t>(focusedIndex_)] : nullptr;
}

void tMylistviewBase::SetFocused(tmylistitem* row) { SetFocusedIndex(row ? row->GetIndex() : -1); }

void tMylistviewBase::SetFocusedIndex(int v) {
  focusedIndex_ = v;
  Invalidate();
}

void tMylistviewBase::ClickHandling() { Click(this); }

void tMylistviewBase::Click(TObject* sender) {
  tmycontrol::Click(sender);
  if (OnClickItem) OnClickItem(this, GetSelected());
}

void tMylistviewBase::SetItemIndex(int v) {
  // An unchanged index changes no state. It only clicks (when FocusClick is set and the view is
  // enabled) and repaints.
  if (v == itemIndex_) {
    if (FocusClick && Enabled()) ClickHandling();
    Invalidate();
    return;
  }
  // Any index outside -1 .. count - 1 becomes -1.
  if (v >= GetCount() || v < -1) v = -1;
  itemIndex_ = v;
  focusedIndex_ = v;
  if (v >= 0) {
    tmylistitem* r = Rows()[static_cast<size_t>(v)];
    std::vector<tmylistitem*> up;
    for (tmylistitem* p = r->Parent(); p; p = p->Parent()) up.push_back(p);
    // Ancestors are expanded from the topmost down, so the selected row becomes visible.
    for (size_t k = up.size(); k-- > 0;) up[k]->SetExpanded(true);
  }
  UpdateLayout();
  // Whether every row fits is known from the last paint; the layout tells it as well.
  int avail = ClientHeight() - (headerVisible_ ? headerHeight_ : 0) - HScroll->Height();
  allRowsFit_ = GetCount() == 0 || avail >= TotalHeight;
  if (v >= 0 && !allRowsFit_) {
    TopIndex = std::max(TopIndex, 0);
    if (v < TopIndex || v > BottomIndex) {
      tmylistitem* r = Rows()[static_cast<size_t>(v)];
      CenterRow(r);
    }
    if (TopIndex < GetCount()) {
      int pos = Rows()[static_cast<size_t>(TopIndex)]->GetLinePosition() * rowHeight_;
      VScroll->SetMax(std::max(VScroll->Max(), TotalHeight + rowHeight_));
      VScroll->SetPosition(pos);
    }
  } else if (allRowsFit_ && TopIndex != 0) {
    TopIndex = 0;
  }
  Invalidate();
  // On a real change the click fires with FocusClick whether or not the view is enabled.
  if (FocusClick) ClickHandling();
}

// Walks back from r while the rows fit in half the view minus the header. Example: ClientHeight
// 400, no bar, header 20, single-line rows of 20: space 180 holds r and 8 rows above, so TopIndex
// is 8 rows above r. Reaching the start gives 0.
void tMylistviewBase::CenterRow(tmylistitem* r) {
  if (!r) return;
  int rh = std::max(rowHeight_, 1);
  int hbar = HScroll ? HScroll->Height() : 0;
  int space = (ClientHeight() - hbar) / 2 - headerHeight_;
  tmylistitem* top = r;
  tmylistitem* cur = r;
  while (cur) {
    int h = cur->GetLines() * rh;
    if (space - h < 0) break;
    space -= h;
    top = cur;
    cur = cur->GetPrevVisible();
  }
  TopIndex = cur ? top->GetIndex() : 0;
  if (TopIndex == 0) return;
  // From the top row down the rows must fill the view.
  space = ClientHeight() - hbar - headerHeight_ - 5;
  tmylistitem* last = nullptr;
  for (tmylistitem* w = Rows()[static_cast<size_t>(TopIndex)]; w; w = w->GetNextVisible()) {
    last = w;
    space -= w->GetLines() * rh;
    if (space < 0) return;
  }
  // The list ended first: the last row ends at the bottom.
  space = ClientHeight() - hbar - headerHeight_ - 5;
  tmylistitem* t = last;
  for (tmylistitem* w = last; w; w = w->GetPrevVisible()) {
    int h = w->GetLines() * rh;
    if (space - h < 0) break;
    space -= h;
    t = w;
  }
  TopIndex = t ? t->GetIndex() : 0;
}

// Needs a selected row, a column below the column count, and a change. OnZelleCanSelect can refuse
// it.
void tMylistviewBase::SetColselected(int c) {
  tmylistitem* sel = GetSelected();
  if (!sel || c >= ColumnCount() || c == colSelected_) return;
  bool ok = true;
  if (OnZelleCanSelect) OnZelleCanSelect(this, sel, c, ok);
  if (!ok) return;
  colSelected_ = c;
  Invalidate();
}

void tMylistviewBase::SetSortSpalte(int c) {
  if (c == sortSpalte_) return;
  sortSpalte_ = c;
  if (OnSortSpalteChange) OnSortSpalteChange(this);
}

void tMylistviewBase::SetSortUp(bool b) {
  if (b == sortUp_) return;
  sortUp_ = b;
  if (OnSortUpChange) OnSortUpChange(this);
}

void tMylistviewBase::SetTyp(tmylisttype t) {
  // The checkbox type is stored as the normal type plus the checkbox flag, so typ_ never holds
  // myListCheckbox.
  if (t == myListCheckbox) {
    checkbox_ = true;
    t = myListNormal;
  }
  typ_ = t;
  MarkRelayout(true);
}

void tMylistviewBase::SetHeaderFont(const TFont& f) {
  headerFont_->Assign(f);
  // A header font with the view's name and size is marked to follow later view font changes in
  // FontChanged.
  HeaderFontView = f.Name() == Font()->Name() && f.Size() == Font()->Size();
  Invalidate();
}

void tMylistviewBase::FontChanged() {
  if (HeaderFontView && headerFont_) headerFont_->Assign(*Font());
}

// ---------------------------------------------------------------------------------------------
// Metrics and layout

void tMylistviewBase::SetFontSize(int size) {
  fontSize_ = size;
  Font()->SetSize(size);
  ComputeRowMetrics();
  Invalidate();
}

void tMylistviewBase::ComputeRowMetrics() {
  // Example: font height -13, no minimum or maximum, no design padding, images 16 high: max(16, 16
  // + 1) = 17. The maximum is applied before the design and image additions, so the final height
  // can pass it.
  int h = std::max(ZeilenHoeheMin, std::abs(Font()->Height()) + 3);
  if (ZeilenHoeheMax > 0) h = std::min(h, ZeilenHoeheMax);
  if (ZellenDesign) h += 4;
  TImageList* il = smallImages_ ? smallImages_ : Stil.Images;
  if (il) h = std::max(h, il->Height() + 1);
  rowHeight_ = h;
  // The header is one row plus 1, or two rows plus 4 when a top header text is set.
  headerHeight_ = headerTop_.empty() ? rowHeight_ + 1 : 2 * rowHeight_ + 4;
}

void tMylistviewBase::SetHeaderTop(const AnsiString& s) {
  headerTop_ = s;
  ComputeRowMetrics();
  Invalidate();
}

int tMylistviewBase::GetRowHeight() {
  // A height of 2 or less counts as not yet computed.
  if (rowHeight_ <= 2) UpdateLayout();
  return rowHeight_;
}

int tMylistviewBase::GetTotalHeight() {
  UpdateLayout();
  return TotalHeight;
}

void tMylistviewBase::MarkRelayout(bool b) {
  // Passing false only clears the flag; there is no repaint.
  relayoutNeeded_ = b;
  if (b) RepaintRows();
}

void tMylistviewBase::RepaintRows() {
  // While AddPath rows wait, one repaint is due already: a paint places them first.
  if (pathBatch_ && !pathBatch_->pending.empty()) {
    if (pathBatch_->invalidated) return;
    pathBatch_->invalidated = true;
  }
  // One request until the view paints: a fill of many rows asks once, not once a cell.
  if (repaintAsked_) return;
  repaintAsked_ = true;
  Invalidate();
}

void tMylistviewBase::UpdateLayout() {
  // An empty list gives height 0 but leaves relayoutNeeded_ as it was.
  if (Rows().empty()) {
    TotalHeight = 0;
    return;
  }
  // Skipped unless a relayout was asked for or the metrics look unset.
  if (!relayoutNeeded_ && rowHeight_ >= 4 && TotalWidth > 0) return;
  relayoutNeeded_ = false;
  rowsDiffer_ = false;
  // layoutStamp_ rises each pass, so a row's lineStamp_ tells whether its linePos_ is from the
  // current layout.
  ++layoutStamp_;
  if (TCanvas* c = MeasureCanvas()) c->Font()->Assign(*Font());
  if (typ_ == myListAblauf) {
    rowHeight_ = 25;
    SetColor(Stil.HeadColor);
  }
  if (rowHeight_ <= 3) {
    ComputeRowMetrics();
    if (ZeilenHoeheMin > 0) rowHeight_ = std::max(rowHeight_, ZeilenHoeheMin);
    if (ZeilenHoeheMax > 0) rowHeight_ = std::min(rowHeight_, ZeilenHoeheMax);
  }
  TotalHeight = 0;
  visibleRows_.clear();
  // Small lists and non-normal types walk the visible rows for line positions. Larger normal lists
  // take one line per row without a walk: 1000 rows of 18 give 18000. visibleRows_ then stays
  // empty and linePos_ is not updated.
  if (GetCount() <= 900 || typ_ != myListNormal) {
    int line = 0, lastIndex = -1;
    for (tmylistitem* r = Rows()[0]; r; r = r->GetNextVisible()) {
      visibleRows_.push_back(r);
      int lines = r->CalcLines();
      int idx = r->GetIndex();
      r->linePos_ = line;
      r->lineStamp_ = layoutStamp_;
      line += lines;
      TotalHeight += lines * rowHeight_;
      // A row spanning several lines, or a gap in indexes from hidden rows, marks rowsDiffer_.
      if (lines > 1 || idx != lastIndex + 1) rowsDiffer_ = true;
      lastIndex = idx;
    }
    // Hidden first row: the walk still started there.
    if (!Rows()[0]->Visible()) rowsDiffer_ = true;
  } else {
    TotalHeight = GetCount() * rowHeight_;
  }
  // In cell selection, a missing or unselectable selected column moves to the first selectable
  // one.
  if (ZellenSelect && GetSelected()) {
    bool valid = colSelected_ >= 0 && colSelected_ < ColumnCount() && columns_->GetColumn(colSelected_)->Select;
    if (!valid) {
      for (int i = 0; i < ColumnCount(); ++i)
        if (columns_->GetColumn(i)->Select) {
          SetColselected(i);
          break;
        }
    }
  }
}

tmylistitem* tMylistviewBase::GetItemAt(int x, int y) {
  // x of -1 asks for the row under the mouse.
  if (x == -1) return HoverRow >= 0 && HoverRow < GetCount() ? Rows()[static_cast<size_t>(HoverRow)] : nullptr;
  TRect r;
  GetContentRect(r);
  if (Rows().empty() || x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) return nullptr;
  int y0 = r.Top + (headerVisible_ ? headerHeight_ : 0);
  if (y < y0) return nullptr;
  int top = std::clamp(TopIndex, 0, GetCount() - 1);
  // Adds row heights from TopIndex until one ends below y. Example: rows start at 20 with height
  // 18 and y is 50: the first ends at 38, the second at 56, so the second is returned.
  for (tmylistitem* w = Rows()[static_cast<size_t>(top)]; w; w = w->GetNextVisible()) {
    y0 += w->GetLines() * rowHeight_;
    if (y0 > y) return w;
  }
  return nullptr;
}

// The point is 8 pixels in, at the bottom of the selected row, clipped to the content. Without a
// selection, or with the selection scrolled out, it is the top of the rows.
TPoint tMylistviewBase::KeyboardMenuPoint() {
  TRect r;
  GetContentRect(r);
  int y = r.Top + (headerVisible_ ? headerHeight_ : 0);
  const TPoint top{r.Left + 8, y};
  tmylistitem* sel = GetSelected();
  if (!sel || Rows().empty()) return top;
  int first = std::clamp(TopIndex, 0, GetCount() - 1);
  for (tmylistitem* w = Rows()[static_cast<size_t>(first)]; w && y < r.Bottom; w = w->GetNextVisible()) {
    y += w->GetLines() * rowHeight_;
    if (w == sel) return TPoint{r.Left + 8, std::min(y, r.Bottom)};
  }
  return top;
}

void tMylistviewBase::Paint() {
  // Clearing repaintAsked_ lets the next RepaintRows invalidate again.
  repaintAsked_ = false;
  if (columns_ && columns_->ColumnsChanged) LayoutColumns(-1, 0);
  PaintView();
}

void tMylistviewBase::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDBLCLK) {
    // The double-click handling runs before the press, but not in the header strip. When it
    // filled the view anew, the press lands on rows the user did not click.
    if (!InHeader(HiWordSigned(m.LParam))) {
      const unsigned clears = clearCount_;
      DblClick(this);
      // stalePress_ is true only while the base handler sees this press, and only if DblClick
      // cleared the view.
      stalePress_ = clearCount_ != clears;
    }
    tmycontrol::WndProc(m);
    stalePress_ = false;
    return;
  }
  if (m.Msg == WM_LBUTTONUP && dragStarted_) {
    // The release gives up the capture before it drops.
    dropping_ = true;
    tmycontrol::WndProc(m);
    dropping_ = false;
    return;
  }
  if (m.Msg == WM_CONTEXTMENU && LoWordSigned(m.LParam) == -1 && HiWordSigned(m.LParam) == -1) {
    // From the keyboard: the row menu below the selected row.
    const TPoint p = ClientToScreen(KeyboardMenuPoint());
    m.LParam = MakeLParam(p.X, p.Y);
    // A keyboard context menu moves to the point under the selected row.
    if (PopupMenu()) PopupMenu()->AutoPopup = true;
  }
  // Losing the capture during a drag, other than by the drop, cancels the drag and resets the
  // mouse state.
  if (m.Msg == WM_CAPTURECHANGED && dragStarted_ && !dropping_) {
    CancelRowDrag();
    Dragging = false;
    MousePressed = false;
    SetCursor(crDefault);
  }
  tmycontrol::WndProc(m);
  // A change of focus repaints the view.
  if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS) Invalidate();
}
