// The overview of the collection: the tree of categories with their archives, or the flat list
// of archives; the tree's mouse and keys, the status bar, the switch back from an archive.
#include <algorithm>

#include "catalogue/Pelor_.h"
#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/system/Files.h"
#include "platform/system/SysInfo.h"
#include "platform/system/WinTypes.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// Null-safe: returns null for a null row or for a row without Data.
Tname* NameOf(tmylistitem* r) { return r ? static_cast<Tname*>(r->Data) : nullptr; }

// Gives the row a Tname when it has none; r must not be null.
Tname* NewName(tmylistitem* r) {
  if (!r->Data) r->Data = new Tname();
  return static_cast<Tname*>(r->Data);
}

// Case-insensitive order through AnsiCompareText.
bool CaptionLess(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; }

// The last row the view shows whole from its top row on, as its next paint finds it.
int LastRowInView(Tmylistview* v) {
  // Room is the client height less the header and any horizontal scroll bar. Rows are walked from
  // TopIndex, each taking RowHeight times its lines, until one no longer fits. With room 180 and
  // row height 18, ten single-line rows fit and the tenth is the result. The row height is at
  // least 1, and TopIndex is clamped to the rows.
  if (v->GetCount() == 0) return -1;
  const int rh = std::max(1, v->RowHeight());
  int room = v->ClientHeight() - v->HeaderHeight() - (v->HScroll ? v->HScroll->Height() : 0);
  int last = -1;
  for (tmylistitem* w = v->RowList()[static_cast<size_t>(std::clamp(v->TopIndex, 0, v->GetCount() - 1))];
       w && room >= rh * w->GetLines(); w = w->GetNextVisible()) {
    last = w->GetIndex();
    room -= rh * w->GetLines();
  }
  return last;
}

// True when every ancestor is expanded; a top-level row has none, so it is always shown.
bool Shown(tmylistitem* r) {
  for (tmylistitem* p = r->Parent(); p; p = p->Parent())
    if (!p->Expanded()) return false;
  return true;
}

}  // namespace

// TreePlace leaves any false outside the category overview or on an empty tree, so such a state
// never overwrites the last kept place.
void TMainform::KeepOverviewPlace() {
  if (TTreePlace now = TreePlace(); now.any) overviewPlace_ = std::move(now);
}

// Keeps the place and measures the size before clearing, since both depend on the old rows.
// rowCounter_ stays -1 while the rows are built, then becomes ArchiveCount() - 1.
void TMainform::BuildOverview() {
  KeepOverviewPlace();
  rowCounter_ = -1;
  overviewFolder_ = archiveDir_;
  const bool large = list->GetCount() + tree->GetCount() >= kLargeFolderRows;
  list->Clear();
  tree->Clear();
  if (large) ReleaseFreeMemory();  // a large folder or archive left gives its memory back
  collection_.ArchiveDir = archiveDir_;
  collection_.UseCategories = main_.Kategorie;
  overview_ = collection_.BuildOverview();
  rowCounter_ = overview_.ArchiveCount() - 1;
  // Categories are sorted case-insensitively, and stable_sort keeps equal names in collection
  // order. Archives within a category are sorted by ArchiveTitleLess through indices into
  // overview_.Rows. The copied Rows leave the overview's order untouched.
  if (main_.Kategorie) {
    std::vector<const TOverviewCategory*> cats;
    cats.reserve(overview_.Categories.size());
    for (const TOverviewCategory& c : overview_.Categories) cats.push_back(&c);
    std::stable_sort(cats.begin(), cats.end(), [](const TOverviewCategory* a, const TOverviewCategory* b) {
      return CaptionLess(a->Name, b->Name);
    });
    for (const TOverviewCategory* c : cats) {
      tmylistitem* item = tree->AddItem(TranslateText(AnsiToWide(c->Name)));
      item->SetImageIndex(kImageCategory);
      Tname* n = NewName(item);
      n->Name = c->Name;
      // A category row's Text is its own name, and each child's Text is its category's name.
      // TreePlace and RestoreTreePlace use Text as the category key on both levels.
      n->SetText(c->Name);
      n->Attr = kAttrFolder;
      std::vector<size_t> rows = c->Rows;
      std::stable_sort(rows.begin(), rows.end(), [this](size_t a, size_t b) {
        return ArchiveTitleLess(overview_.Rows[a].Title, overview_.Rows[b].Title);
      });
      for (size_t i : rows) {
        const TOverviewRow& row = overview_.Rows[i];
        tmylistitem* child = tree->AddChild(item, ArchiveTitleWide(row.Title));
        child->SetImageIndex(row.Image);
        Tname* cn = NewName(child);
        cn->Name = row.Title;
        cn->SetText(c->Name);
        cn->Size = row.Size;
        cn->Date = row.Date;
        // The folder bit is cleared on archive rows, so only category rows carry kAttrFolder.
        cn->Attr = static_cast<uint16_t>(row.Attr & ~kAttrFolder);
      }
    }
    // The place is restored only after every row exists, since it matches rows by name.
    RestoreTreePlace(overviewPlace_);
  } else {
    // The flat list keeps the overview's own row order, with each row's category in Text.
    for (const TOverviewRow& row : overview_.Rows) {
      tmylistitem* r = list->AddItem(ArchiveTitleWide(row.Title));
      Tname* n = NewName(r);
      n->Name = row.Title;
      n->SetText(row.Category);
      n->Size = row.Size;
      n->Date = row.Date;
      n->Attr = static_cast<uint16_t>(row.Attr & ~kAttrFolder);
    }
  }
}

// Records the open categories by upper-case name. The top and selected rows are each recorded as a
// category key (upper-case Text) plus a title key when they are archives on level 1.
TMainform::TTreePlace TMainform::TreePlace() const {
  TTreePlace place;
  if (viewMode_ != kViewOverview || !main_.Kategorie || tree->GetCount() == 0) return place;
  place.any = true;
  for (tmylistitem* r : tree->RowList())
    if (r->GetLevel() == 0 && r->Expanded())
      if (const Tname* n = NameOf(r)) place.open.push_back(AnsiUpperCase(n->Name));
  const int top = std::clamp(tree->TopIndex, 0, tree->GetCount() - 1);
  tmylistitem* t = tree->RowList()[static_cast<size_t>(top)];
  if (const Tname* n = NameOf(t)) {
    place.topCategory = AnsiUpperCase(n->Text());
    if (t->GetLevel() == 1) place.topTitle = ArchiveTitleKey(n->Name);
  }
  if (tmylistitem* s = tree->GetSelected())
    if (const Tname* n = NameOf(s)) {
      place.selCategory = AnsiUpperCase(n->Text());
      if (s->GetLevel() == 1) place.selTitle = ArchiveTitleKey(n->Name);
    }
  return place;
}

// One pass expands the kept categories and finds rows by key. The first matching category becomes
// the candidate top or selection. An archive with matching category and title replaces the top row
// and takes the selection; archives follow their category in row order.
void TMainform::RestoreTreePlace(const TTreePlace& place) {
  if (!place.any || viewMode_ != kViewOverview || !main_.Kategorie) return;
  tmylistitem *top = nullptr, *selected = nullptr, *selectedCategory = nullptr;
  for (tmylistitem* r : tree->RowList()) {
    const Tname* n = NameOf(r);
    if (!n) continue;
    const AnsiString category = AnsiUpperCase(n->Text());
    if (r->GetLevel() == 0) {
      if (std::find(place.open.begin(), place.open.end(), category) != place.open.end()) r->SetExpanded(true);
      if (!top && category == place.topCategory) top = r;
      if (!selectedCategory && category == place.selCategory) selectedCategory = r;
    } else {
      const AnsiString title = ArchiveTitleKey(n->Name);
      if (!place.topTitle.empty() && category == place.topCategory && title == place.topTitle) top = r;
      if (!selected && !place.selTitle.empty() && category == place.selCategory && title == place.selTitle)
        selected = r;
    }
  }
  // An archive that went away leaves its category selected.
  if (!selected) selected = selectedCategory;
  // Selects only a row whose parents are all expanded, and leaves an unchanged selection alone.
  if (selected && Shown(selected) && tree->GetSelected() != selected) tree->SetSelected(selected);
  // A top archive that went elsewhere leaves its category at the top.
  if (top && Shown(top)) {
    // BottomIndex is recomputed from the new TopIndex.
    tree->TopIndex = top->GetIndex();
    tree->BottomIndex = LastRowInView(tree);
  }
  tree->Invalidate();
}

// Clearing lastShown_ before RefreshView makes the refresh show the overview anew.
void TMainform::RebuildOverview() {
  lastShown_.clear();
  RefreshView();
}

// Returns empty outside the overview. In the tree only a level-1 row counts; the caption serves
// when the row has no Tname.
AnsiString TMainform::SelectedArchive() const {
  if (viewMode_ != kViewOverview) return AnsiString();
  if (main_.Kategorie) {
    tmylistitem* r = tree->GetSelected();
    if (!r || r->GetLevel() != 1) return AnsiString();
    const Tname* n = NameOf(r);
    return n ? n->Name : ArchiveTitleOf(r->GetCaption());
  }
  tmylistitem* r = list->GetSelected();
  const Tname* n = NameOf(r);
  return n ? n->Name : AnsiString();
}

// Returns only a level-0 tree row in category mode; otherwise empty.
AnsiString TMainform::SelectedCategory() const {
  if (viewMode_ != kViewOverview || !main_.Kategorie) return AnsiString();
  tmylistitem* r = tree->GetSelected();
  if (!r || r->GetLevel() != 0) return AnsiString();
  const Tname* n = NameOf(r);
  return n ? n->Name : WideToAnsi(r->GetCaption());
}

// An empty name returns at once. Rows are compared by ArchiveTitleKey, and the first row in row
// order whose key matches is taken, category rows included.
void TMainform::SelectOverviewItem(const AnsiString& Name) {
  if (Name.empty()) return;
  const AnsiString key = ArchiveTitleKey(Name);
  auto named = [&key](tmylistitem* r) {
    const Tname* n = NameOf(r);
    return ArchiveTitleKey(n ? n->Name : ArchiveTitleOf(r->GetCaption())) == key;
  };
  if (main_.Kategorie) {
    for (tmylistitem* r : tree->RowList()) {
      if (!named(r)) continue;
      if (tmylistitem* p = r->Parent()) p->SetExpanded(true);
      tree->SetSelected(r);
      // The row is centred only when it lies outside TopIndex..LastRowInView. TreeClick then fills
      // the status bar.
      if (r->GetIndex() < tree->TopIndex || r->GetIndex() > LastRowInView(tree)) tree->CenterRow(r);
      TreeClick();
      return;
    }
    // With no match, the selection stays as it was.
    return;
  }
  for (tmylistitem* r : list->RowList()) {
    if (!named(r)) continue;
    list->SetSelected(r);
    list->SetFocused(r);
    // The list always centres the found row.
    list->CenterRow(r);
    ListClick();
    return;
  }
}

// ---- tree handlers ---------------------------------------------------------------------------

void TMainform::TreeMouseDown(int Button, int X, int Y) {
  // Any button selects the row under the pointer; Button 1 also opens the popup, in the overview
  // only.
  if (tmylistitem* r = tree->GetItemAt(X, Y)) tree->SetSelected(r);
  if (Button == 1 && viewMode_ == kViewOverview) {
    const TPoint p = tree->ClientToScreen(TPoint{X, Y});
    PopupMenu1->Popup(p.X, p.Y);
  }
}

void TMainform::TreeClick() {
  Datei1Click();
  tmylistitem* r = tree->GetSelected();
  if (viewMode_ == kViewOverview) {
    if (!r) return;
    const Tname* n = NameOf(r);
    // A panel at least as wide as given, wider where its text needs it (frame and margin 6).
    auto panel = [this](int i, const WideString& text, int width) {
      TStatusPanel* p = Statusbar->Panels()->Items(i);
      p->SetTextW(text);
      if (width <= 0) return;
      Statusbar->Canvas()->SetFont(*Statusbar->Font());
      p->SetWidth(std::max(width, Statusbar->Canvas()->TextWidthW(text) + 10));
    };
    if (r->GetLevel() == 1) {
      const AnsiString title = n ? n->Name : ArchiveTitleOf(r->GetCaption());
      panel(0, u"Archivname: " + ArchiveTitleWide(title), 200);
      panel(1, TranslateText(W("Grösse: ")) + AnsiToWide(FormatInt(false, n ? n->Size : 0) + " Byte"), 130);
      panel(2, AnsiToWide("Zeit: " + (n && n->Date > 0 ? DateTimeToStr(n->Date) : AnsiString())), 0);
    } else {
      int count = 0;
      // Counts direct children only.
      for (tmylistitem* c = r->GetFirstChild(); c; c = c->GetNextSibling()) ++count;
      panel(0, u"Kategorie: " + r->GetCaption(), 200);
      panel(1, AnsiToWide("Archive: " + FormatInt(false, count)), 100);
      panel(2, WideString(), 0);
    }
    return;
  }
  if (viewMode_ != kViewArchive || !r || !r->Parent()) return;
  // The item's path without its first level (the archive's name).
  AnsiString path = WideToAnsi(r->GetPath());
  const size_t sep = path.find('\\');
  path = sep == AnsiString::npos ? AnsiString("\\") : path.substr(sep);
  if (path.back() != '\\') path += '\\';
  model_.SetCurrentFolder("?:" + path);
  RefreshView();
}

// Opens only archive rows. After a successful open the view is refreshed and its first row
// selected.
void TMainform::TreeDblClick() {
  if (viewMode_ != kViewOverview) return;
  tmylistitem* r = tree->GetSelected();
  if (!r || r->GetLevel() != 1) return;
  const Tname* n = NameOf(r);
  const AnsiString title = n ? n->Name : ArchiveTitleOf(r->GetCaption());
  if (OpenArchive(ArchiveFileName(archiveDir_, title))) {
    RefreshView();
    if (tree->GetFirst()) tree->SetSelected(tree->GetFirst());
  }
}

void TMainform::TreeKeyPress(char& Key) {
  if (viewMode_ == kViewArchive) {
    if (Key == '\r') TreeClick();
    return;
  }
  tmylistitem* r = tree->GetSelected();
  if (!r) return;
  if (Key == '\r') {
    // An archive was opened by the view's key-down (as a double click).
    if (r->GetLevel() == 0) r->SetExpanded(!r->Expanded());
  } else if (Key == '-' && r->GetLevel() == 1) {
    if (tmylistitem* p = r->Parent()) {
      p->SetExpanded(false);
      tree->SetSelected(p);
    }
  }
}

// Each key release in the overview updates the status bar.
void TMainform::TreeKeyUp() {
  if (viewMode_ == kViewOverview) TreeClick();
}

// ---- moving archives between categories --------------------------------------------------------

void TMainform::WireTreeDrag() {
  tree->OnCanMoveItem = [this](TObject*, tmylistitem* r) { return treeCanMoveItem(r); };
  tree->OnCanMoveLeft = [this](TObject*, tmylistitem* r) { return treeCanMoveItemUp(r); };
  tree->OnCanMoveRight = [this](TObject*, tmylistitem* r) { return treeCanMoveItemDown(r); };
  tree->OnDragOver = [this](TObject*, TObject*, int x, int y, TDragState, bool& accept) {
    treeDragOver(x, y, accept);
  };
  tree->OnDragDrop = [this](TObject*, TObject*, int x, int y) { treeDragDrop(x, y); };
  tree->OnItemMoved = [this](TObject*, tmylistitem* r) { KeepArchiveInPlace(r); };
}

// The view moves a dragged row among its siblings before it reports the drop (and Ctrl with
// an arrow key moves the selected one): in the overview an archive goes back to its sorted
// place, so the level stays in order and the drop point still shows the target.
void TMainform::KeepArchiveInPlace(tmylistitem* Row) {
  // placing_ stops the MoveItem below from re-entering through OnItemMoved.
  if (placing_ || viewMode_ != kViewOverview || !Row || Row->GetLevel() != 1 || !Row->Parent()) return;
  const Tname* n = NameOf(Row);
  if (!n) return;
  tmylistitem* before = nullptr;  // the first sibling the row belongs before
  tmylistitem* after = nullptr;   // the last sibling it belongs behind
  for (tmylistitem* s = Row->Parent()->GetFirstChild(); s; s = s->GetNextSibling()) {
    if (s == Row) continue;
    const Tname* sn = NameOf(s);
    if (!sn) continue;
    // before is the first sibling that sorts after the row; after is the last one that does not.
    // Take titles ordered A < B < C by ArchiveTitleLess, with children A, C, B at indices 5, 6, 7.
    // Moving B at 7 finds before = C at 6 < 7, so B moves to 6. A row already between its
    // neighbours has no target.
    if (ArchiveTitleLess(n->Name, sn->Name)) {
      if (!before) before = s;
    } else {
      after = s;
    }
  }
  const int from = Row->GetIndex();
  tmylistitem* target = before && before->GetIndex() < from ? before
                        : after && after->GetIndex() > from ? after
                                                             : nullptr;
  if (!target) return;
  placing_ = true;
  tree->MoveItem(from, target->GetIndex());
  placing_ = false;
}

bool TMainform::treeCanMoveItem(tmylistitem* Row) {
  // Moving is judged only in the category overview; CanMoveTreeItem receives that flag together
  // with the row's level.
  return Row && CanMoveTreeItem(viewMode_ == kViewOverview && main_.Kategorie, Row->GetLevel());
}

// An archive moved out to the left would stand among the categories, moved in to the right
// below another archive: archives change their category by drag and drop only.
bool TMainform::treeCanMoveItemUp(tmylistitem*) { return false; }
bool TMainform::treeCanMoveItemDown(tmylistitem*) { return false; }

// Accepts any other row in the overview; treeDragDrop decides what happens.
void TMainform::treeDragOver(int X, int Y, bool& Accept) {
  tmylistitem* target = tree->GetItemAt(X, Y);
  Accept = viewMode_ == kViewOverview && target && target != tree->GetSelected();
}

void TMainform::treeDragDrop(int X, int Y) {
  tmylistitem* target = tree->GetItemAt(X, Y);
  tmylistitem* dragged = tree->GetSelected();
  if (viewMode_ != kViewOverview || !target || !dragged || target == dragged ||
      dragged->GetLevel() != 1)
    return;
  // A drop on an archive moves the dragged archive into that archive's category.
  tmylistitem* category = target->GetLevel() == 0 ? target : target->Parent();
  const Tname* cat = NameOf(category);
  const Tname* arc = NameOf(dragged);
  if (!cat || !arc) return;
  RunCollectionCommand(Commands().MoveArchive(arc->Name, cat->Name));
}

// ---- to the overview -------------------------------------------------------------------------

void TMainform::StammwechselbtnClick() {
  // Asks to save first. The title is read before the switch closes the archive view. A missing
  // folder is only reported; the refresh and the selection of the archive that was open still
  // follow.
  if (!QuerySaveArchive()) return;
  const AnsiString title = model_.Title();
  SetViewMode(kViewOverview);
  if (DirectoryExists(archiveDir_)) {
    overviewFolder_ = archiveDir_;
  } else {
    ShowInfoMessage(TemplateText(W("Der Pfad %a existiert nicht."), AnsiToWide(archiveDir_)));
  }
  RefreshView();
  SelectOverviewItem(title);
}
