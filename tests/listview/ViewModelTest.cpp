// The tree view against a plain model of its rows: random AddPath calls with reads, cell
// changes, moves, expands and thumb drags between them; and the cost of reading between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"
#include "tests/listview/ViewOnForm.h"

namespace {

// A row of the model: its caption, parent, children in list order and expand state.
struct Node {
  WideString cap;
  Node* parent = nullptr;
  std::vector<Node*> kids;
  bool expanded = false;
  tmylistitem* row = nullptr;
};

class Model {
 public:
  // AddPath as the walk of a level does it: the first sibling that does not sort before the
  // caption; an equal one is the row, else the new row goes before it (or at the end).
  Node* Add(const WideString& path) {
    Node* parent = &root_;
    size_t start = 0;
    for (;;) {
      size_t p = path.find(u'\\', start);
      WideString t = path.substr(start, p == WideString::npos ? WideString::npos : p - start);
      auto& kids = parent->kids;
      auto it = std::find_if(kids.begin(), kids.end(), [&](Node* k) { return !(k->cap < t); });
      Node* n = nullptr;
      if (it != kids.end() && (*it)->cap == t) {
        n = *it;
      } else {
        nodes_.push_back(std::make_unique<Node>());
        n = nodes_.back().get();
        n->cap = t;
        n->parent = parent;
        kids.insert(it, n);
      }
      if (p == WideString::npos) return n;
      parent = n;
      start = p + 1;
    }
  }
  std::vector<Node*> PreOrder() const {
    std::vector<Node*> out;
    Walk(&root_, out, false);
    return out;
  }
  // The rows a tree shows: children of expanded rows only.
  std::vector<Node*> Shown() const {
    std::vector<Node*> out;
    Walk(&root_, out, true);
    return out;
  }
  Node* Find(const tmylistitem* r) const {
    for (const auto& n : nodes_)
      if (n->row == r) return n.get();
    return nullptr;
  }
  // Moves the node one place among its siblings (-1 up, +1 down).
  void Swap(Node* n, int dir) {
    auto& kids = Siblings(n);
    auto it = std::find(kids.begin(), kids.end(), n);
    std::iter_swap(it, it + dir);
  }
  std::vector<Node*>& Siblings(Node* n) { return n->parent ? n->parent->kids : root_.kids; }
  Node* Root() { return &root_; }

 private:
  static void Walk(const Node* n, std::vector<Node*>& out, bool shownOnly) {
    for (Node* k : n->kids) {
      out.push_back(k);
      if (!shownOnly || k->expanded) Walk(k, out, shownOnly);
    }
  }
  Node root_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

class ViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Stil.SortAnimation = false;
    view = testsupport::ViewOnForm(form, Bounds(0, 0, 480, 360), Bounds(10, 10, 400, 300));
    view->AddColumn(u"Name", 300, -1, "t");
    view->SetTyp(myListTree);
    view->PathSeparator = u'\\';
    view->ItemsVerschieben = true;
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete form;
    Stil.SortAnimation = true;
  }
  // The node's row and those of the newly made nodes are taken from the view.
  void Bind(Node* n, tmylistitem* r) {
    for (; n && !n->row && r; n = n->parent, r = r->Parent()) n->row = r;
  }
  // The list holds the model's rows in pre-order with the model's parents.
  void ExpectSameTree(const char* step) {
    std::vector<Node*> pre = model.PreOrder();
    const auto& rows = view->RowList();
    ASSERT_EQ(rows.size(), pre.size()) << step;
    for (size_t k = 0; k < rows.size(); ++k) {
      ASSERT_EQ(rows[k], pre[k]->row) << step << " at " << k << ": " << WideToAnsi(rows[k]->GetCaption())
                                      << " for " << WideToAnsi(pre[k]->cap);
      ASSERT_EQ(rows[k]->GetCaption(), pre[k]->cap) << step << " at " << k;
      ASSERT_EQ(rows[k]->Parent(), pre[k]->parent->row) << step << " at " << k;
      ASSERT_EQ(rows[k]->GetIndex(), static_cast<int>(k)) << step;
    }
  }
  // Model line of each shown node; every row of the view stands on its model line.
  void ExpectLines(const char* step) {
    std::vector<Node*> shown = model.Shown();
    for (size_t l = 0; l < shown.size(); ++l)
      ASSERT_EQ(shown[l]->row->GetLinePosition(), static_cast<int>(l)) << step << " " << WideToAnsi(shown[l]->cap);
    EXPECT_EQ(view->GetTotalHeight(), static_cast<int>(shown.size()) * view->GetRowHeight()) << step;
  }
  int DragThumbTo(int line) { return testsupport::DragThumbTo(form, view, line); }
  void ReleaseThumb() { testsupport::ReleaseThumb(view); }
  // The row the thumb at position shows on top: the first shown row at or below it.
  tmylistitem* RowAtPosition(int position) {
    std::vector<Node*> shown = model.Shown();
    for (size_t l = 0; l < shown.size(); ++l)
      if (static_cast<int>(l) * view->GetRowHeight() >= position) return shown[l]->row;
    return nullptr;
  }
  TForm* form = nullptr;
  Tmylistview* view = nullptr;
  Model model;
};

WideString RandomCaption(std::mt19937& rng) {
  // Short and long captions, below 256 and beyond (they are kept in different forms).
  static const char16_t* const kCaps[] = {u"a", u"B", u"b", u"Ä", u"c", u"dd", u"D", u"e0", u"E1", u"f",
                                          u"g", u"H", u"ii", u"Jj", u"k", u"L", u"m", u"NN",
                                          u"Ordner mit langem Namen", u"Ordner mit langem Namen 2",
                                          u"\u00FFy", u"\u0100", u"\u20ACuro", u"\u20ACuro-Ordner lang"};
  return kCaps[rng() % (sizeof kCaps / sizeof kCaps[0])];
}

WideString RandomPath(std::mt19937& rng) {
  WideString p = RandomCaption(rng);
  for (int depth = static_cast<int>(rng() % 3); depth > 0; --depth) p += u"\\" + RandomCaption(rng);
  return p;
}

// AddPath calls in bursts, read between calls or not, while captions change (set, cells
// cleared and added, cells copied), rows move among their siblings, rows open and close and
// the thumb is dragged. After every step the view holds the model's tree.
TEST_F(ViewModelTest, RandomOperationsAgreeWithTheModel) {
  for (unsigned seed : {1u, 2u, 3u}) {
    view->Clear();
    model = Model();
    std::mt19937 rng(seed);
    int drags = 0, moves = 0, cellChanges = 0, reads = 0;
    for (int step = 0; step < 2500; ++step) {
      const unsigned op = rng() % 100;
      const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      if (op < 55) {
        // A burst of paths; each may be read at once.
        for (int k = static_cast<int>(rng() % 4); k >= 0; --k) {
          const WideString path = RandomPath(rng);
          tmylistitem* r = view->AddPath(path);
          Node* n = model.Add(path);
          Bind(n, r);
          ASSERT_EQ(n->row, r) << name << " " << WideToAnsi(path);
          if (rng() % 2) {
            ++reads;
            std::vector<Node*> pre = model.PreOrder();
            ASSERT_EQ(r->GetIndex(), static_cast<int>(std::find(pre.begin(), pre.end(), n) - pre.begin())) << name;
          }
        }
        continue;  // the rows may still wait: the next step sees them
      }
      if (view->GetCount() == 0) continue;
      std::vector<Node*> pre = model.PreOrder();
      Node* n = pre[rng() % pre.size()];
      if (op < 70) {
        // The caption changes in one of the ways a caller changes cells.
        ++cellChanges;
        const WideString cap = RandomCaption(rng) + (rng() % 2 ? u"x" : u"");
        switch (rng() % 3) {
          case 0:
            n->row->SetCaption(cap);
            break;
          case 1:
            n->row->Cells()->Clear();
            n->row->Cells()->Add(cap);
            break;
          default: {
            Node* other = pre[rng() % pre.size()];
            n->row->Cells()->Assign(*other->row->Cells());
            n->cap = other->cap;
            continue;
          }
        }
        n->cap = cap;
      } else if (op < 85) {
        // Up or down among its siblings through the selection.
        auto& sib = model.Siblings(n);
        const int at = static_cast<int>(std::find(sib.begin(), sib.end(), n) - sib.begin());
        const int dir = rng() % 2 ? 1 : -1;
        view->SetSelected(n->row);
        if (rng() % 2) {
          // Painted before the move, as when the user presses the keys in the idle program.
          testhooks::RenderToBitmap(form);
          testhooks::RenderToBitmap(form);
        }
        for (Node* p = n->parent; p && p->row; p = p->parent) {
          EXPECT_TRUE(!p->expanded || p->row->Expanded()) << name;
          p->expanded = p->row->Expanded();
        }
        tmylistitem* moved = nullptr;
        view->OnItemMoved = [&](TObject*, tmylistitem* r) { moved = r; };
        if (dir < 0) view->MoveUp();
        else view->MoveDown();
        view->OnItemMoved = nullptr;
        if (at + dir >= 0 && at + dir < static_cast<int>(sib.size())) {
          ++moves;
          Node* other = sib[static_cast<size_t>(at + dir)];
          // The row that came from the first index: the upper of the two.
          EXPECT_EQ(moved, dir < 0 ? other->row : n->row) << name;
          model.Swap(n, dir);
        } else {
          EXPECT_EQ(moved, nullptr) << name;
        }
        EXPECT_EQ(view->GetSelected(), n->row) << name;
      } else if (op < 93) {
        n->expanded = !n->row->Expanded();
        n->row->SetExpanded(n->expanded);
      } else {
        // A thumb drag, the rows on top checked while it runs and after the release.
        ExpectSameTree(name.c_str());
        testhooks::RenderToBitmap(form);  // the paint decides about the bar
        if (view->GetAllRowsFit()) continue;
        ++drags;
        const int lines = static_cast<int>(model.Shown().size());
        const int position = DragThumbTo(static_cast<int>(rng() % static_cast<unsigned>(lines)));
        tmylistitem* top = RowAtPosition(position);
        ASSERT_NE(top, nullptr) << name << " position " << position << " lines " << lines << " total "
                                << view->GetTotalHeight() << " max " << view->VScroll->Max() << " page "
                                << view->VScroll->PageSize() << " rh " << view->GetRowHeight();
        EXPECT_EQ(view->RowList()[static_cast<size_t>(view->TopIndex)], top) << name << " at " << position;
        testhooks::RenderToBitmap(form);
        ReleaseThumb();
        EXPECT_EQ(view->RowList()[static_cast<size_t>(view->TopIndex)], top) << name;
        EXPECT_FALSE(view->ThumbTracking);
      }
      ExpectSameTree(name.c_str());
      if (HasFatalFailure()) return;
      if (step % 50 == 0) ExpectLines(name.c_str());
      if (HasFatalFailure()) return;
    }
    ExpectSameTree("end");
    ExpectLines("end");
    EXPECT_GT(drags, 20);
    EXPECT_GT(moves, 100);
    EXPECT_GT(cellChanges, 100);
    EXPECT_GT(reads, 500);
  }
}

// Rows wait while first cells are copied, cleared and refilled or replaced by a copy of a row
// of another view: the rows are placed by the captions they had, the next calls see the new
// ones (the captions are long enough to live outside the string).
TEST_F(ViewModelTest, CellChangesWhileRowsWaitPlaceByTheCaptionsAsTheyWere) {
  Tmylistview other(nullptr);
  tmylistitem* source = other.AddItem(u"m-aus-einer-anderen-Liste");
  struct Case {
    const char* name;
    std::function<void(tmylistitem*)> change;
    const char16_t* caption;  // caption afterwards
  };
  const Case cases[] = {
      {"row Assign", [&](tmylistitem* r) { r->Assign(*source); }, u"m-aus-einer-anderen-Liste"},
      {"Clear and Add",
       [](tmylistitem* r) {
         r->Cells()->Clear();
         r->Cells()->Add(u"n-neu-und-lang-genug-fuer-den-Heap");
       },
       u"n-neu-und-lang-genug-fuer-den-Heap"},
      {"cell Assign", [&](tmylistitem* r) { r->Cells()->Items(0)->Assign(*source->Cells()->Items(0)); },
       u"m-aus-einer-anderen-Liste"},
  };
  auto add = [this](const WideString& path) {
    tmylistitem* r = view->AddPath(path);
    Bind(model.Add(path), r);
    return r;
  };
  auto change = [this](const Case& c, tmylistitem* r) {
    c.change(r);
    model.Find(r)->cap = c.caption;
  };
  for (const Case& c : cases) {
    view->Clear();
    model = Model();
    std::vector<tmylistitem*> rows;
    for (const char16_t* p : {u"k-ordner-mit-langem-Namen", u"b-ordner-mit-langem-Namen\\b1-unterordner-lang",
                              u"x-ordner-mit-langem-Namen", u"e-ordner-mit-langem-Namen"})
      rows.push_back(add(p));
    change(c, rows[1]->Parent());  // a waiting row with a waiting child
    change(c, rows[3]);
    for (const char16_t* p : {u"a-ordner-mit-langem-Namen", u"z-ordner-mit-langem-Namen", u"c-ordner-mit-langem-Namen",
                              u"x-ordner-mit-langem-Namen\\x1-unterordner-lang"})
      add(p);
    ExpectSameTree(c.name);
    // A listed row's caption changes while others wait.
    add(u"d-ordner-mit-langem-Namen");
    add(u"x-ordner-mit-langem-Namen\\x0-unterordner-lang");
    change(c, view->RowList()[0]);
    add(u"y-ordner-mit-langem-Namen");
    add(u"x-ordner-mit-langem-Namen\\x2-unterordner-lang");
    ExpectSameTree(c.name);
  }
}

// A few rows placed into a long list: a sibling goes behind the placed part of a waiting
// subtree, whose own rows come after it.
TEST_F(ViewModelTest, FewRowsBehindAWaitingSubtree) {
  auto add = [this](const WideString& path) { Bind(model.Add(path), view->AddPath(path)); };
  char buf[16];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(buf, sizeof buf, "r%03d", i);
    add(AnsiToWide(buf));
  }
  EXPECT_EQ(view->GetCount(), 100);
  for (const char16_t* p : {u"zz1", u"zz2", u"zz1\\kind", u"zz1\\kind\\enkel"}) add(p);
  EXPECT_EQ(view->GetCount(), 104);
  ExpectSameTree("zz");
}

// One read after every AddPath call: each read places what waits, not the whole list again.
TEST_F(ViewModelTest, ReadsBetweenAddPathCallsCostTheWaitingRowsOnly) {
  view->SetParent(nullptr);
  const int n = 20000;
  char buf[48];
  for (int i = 0; i < n; ++i) {
    // Folders with their files in name order, as an archive lists them.
    std::snprintf(buf, sizeof buf, "Ordner%03d\\Datei%05d", i / 100, i);
    tmylistitem* r = view->AddPath(AnsiToWide(buf));
    ASSERT_EQ(r->GetIndex(), i + i / 100 + 1);
  }
  EXPECT_EQ(view->GetCount(), n + n / 100);
  EXPECT_LT(view->PlaceWork(), static_cast<size_t>(20 * n)) << "rows written by placing";
  // Out of order the rows behind each new row shift, but no level is sorted or built again.
  view->Clear();
  for (int i = 0; i < 4000; ++i) {
    std::snprintf(buf, sizeof buf, "Ordner%03d\\Datei%05d", (i * 37) % 40, (i * 7919) % 4000);
    view->AddPath(AnsiToWide(buf))->GetIndex();
  }
  EXPECT_EQ(view->GetCount(), 4040);
  for (size_t k = 0; k < view->RowList().size(); ++k) {
    tmylistitem* r = view->RowList()[k];
    ASSERT_EQ(r->GetIndex(), static_cast<int>(k));
    if (tmylistitem* s = r->GetNextSibling()) {
      ASSERT_LT(r->GetCaption(), s->GetCaption());
    }
    if (r->Parent()) {
      ASSERT_EQ(r->Parent()->GetLevel(), 0);
    } else {
      ASSERT_EQ(r->GetDescendantCount(), 100);
    }
  }
}

}  // namespace
