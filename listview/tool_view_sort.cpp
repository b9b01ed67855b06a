// Sorting of the list view: keys by text, number and date, the caller's rule, the tie column,
// trees sorted level by level with every row keeping its subtree, and the sort animation.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "controls/WartenForm_.h"
#include "listview/tool_view_.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/Process.h"
#include "platform/system/Slabs.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

namespace {

constexpr int kAnimationRows = 40;
constexpr int kAnimationFrames = 100;
constexpr int kWaitSortRows = 100000;  // a sort of more rows takes longer than a moment

int CountChar(const AnsiString& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

// Digits at the 1-based position, non-numbers 0.
int Part(const AnsiString& s, size_t from, size_t len) {
  try {
    return StrToIntSafe(s.substr(from - 1, len));
  } catch (const std::exception&) {
    return 0;
  }
}

double DayKey(const AnsiString& s) { return Part(s, 7, 4) * 10000.0 + Part(s, 4, 2) * 100.0 + Part(s, 1, 2); }

AnsiString CellText(const tmylistitem* row, int column) {
  const tmyListZelle* c = column >= 0 ? row->Cells()->Items(column) : nullptr;
  if (!c) return AnsiString();
  static thread_local WideString wide;  // read per comparison: no wide copy of its own
  c->Chars().CopyTo(wide);
  return WideToAnsi(wide);
}

// Stable merge sort of positions; `before(a, b)` true when a belongs before b. Any answer of
// the rule keeps the sort inside its range and O(n log n).
template <class Before>
void MergeSort(std::vector<int>& v, size_t lo, size_t hi, std::vector<int>& tmp, const Before& before) {
  const size_t n = hi - lo;
  if (n < 2) return;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t left = lo; left < hi; left += 2 * width) {
      const size_t mid = std::min(left + width, hi), right = std::min(left + 2 * width, hi);
      if (mid >= right) continue;
      if (!before(v[mid], v[mid - 1])) continue;  // already in order
      size_t i = left, j = mid, k = 0;
      tmp.resize(right - left);
      while (i < mid && j < right) tmp[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < right) tmp[k++] = v[j++];
      std::copy(tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(k), v.begin() + static_cast<std::ptrdiff_t>(left));
    }
  }
}

// Keys of one column over the rows of a sort run, read once.
struct ColumnKeys {
  tmysorttype type = styNone;
  std::vector<AnsiString> text;
  std::vector<double> number;

  void Fill(const std::vector<tmylistitem*>& rows, int column, tmysorttype t, bool exDates) {
    type = t;
    if (t == styText) {
      text.resize(rows.size());
      for (size_t k = 0; k < rows.size(); ++k) text[k] = AnsiUpperCase(CellText(rows[k], column));
    } else if (t == styZahl || t == styDatum) {
      number.resize(rows.size());
      for (size_t k = 0; k < rows.size(); ++k) {
        AnsiString s = CellText(rows[k], column);
        number[k] = t == styZahl ? SortNumberValue(s) : exDates ? DateSortKeyEx(s) : DateSortKey(s);
      }
    }
  }
  // 1: a smaller, -1: a larger, 0: equal or no keys.
  int Compare(int a, int b) const {
    if (type == styText) {
      int c = text[static_cast<size_t>(a)].compare(text[static_cast<size_t>(b)]);
      return c < 0 ? 1 : c > 0 ? -1 : 0;
    }
    if (type == styZahl || type == styDatum) {
      double x = number[static_cast<size_t>(a)], y = number[static_cast<size_t>(b)];
      return x < y ? 1 : x > y ? -1 : 0;
    }
    return 0;
  }
};

// The bytes a key compares: its own text, or the upper-cased bytes of the text it points at.
struct KeyText {
  std::string_view bytes;
  bool upper;
  explicit KeyText(const TmySortKey& k) : bytes(k.UpperOf ? *k.UpperOf : k.Text), upper(k.UpperOf != nullptr) {}
  KeyText(std::string_view b, bool u) : bytes(b), upper(u) {}
};

const unsigned char* UpperTable() {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
    return t;
  }();
  return table.data();
}

unsigned char ByteAt(const KeyText& t, size_t k, const unsigned char* upper) {
  const auto b = static_cast<unsigned char>(t.bytes[k]);
  return t.upper ? upper[b] : b;
}

// Eight bytes of a key's text from `at` as a number of the same order (shorter texts padded by 0).
uint64_t TextPrefix(const KeyText& t, size_t at, const unsigned char* upper) {
  uint64_t v = 0;
  for (size_t k = at; k < at + 8; ++k) v = v << 8 | (k < t.bytes.size() ? ByteAt(t, k, upper) : 0u);
  return v;
}

// Byte order of two key texts from `from` on, as std::string::compare gives it.
int CompareText(const KeyText& a, const KeyText& b, size_t from, const unsigned char* upper) {
  const size_t n = std::min(a.bytes.size(), b.bytes.size());
  for (size_t k = from; k < n; ++k) {
    const unsigned char x = ByteAt(a, k, upper), y = ByteAt(b, k, upper);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

// 1: a first, -1: b first, 0: equal.
int CompareKeys(const TmySortKey& a, const TmySortKey& b, bool up) {
  if (a.Tier != b.Tier) return a.Tier < b.Tier ? 1 : -1;
  int r = a.Number < b.Number ? 1 : a.Number > b.Number ? -1 : 0;
  if (r == 0) {
    const int c = CompareText(KeyText(a), KeyText(b), 0, UpperTable());
    r = c < 0 ? 1 : c > 0 ? -1 : 0;
  }
  return a.Directed && !up ? -r : r;
}

// Positions of the rows in sorted order, equal keys in their order; keyOf(k, key) gives row k's
// key. Each key is read into one reused key: the numbers and the first sixteen text bytes sit
// beside the positions, so most comparisons touch no text; a text the key holds itself is kept
// aside, one it points at is read where it lies.
template <class KeyOf>
std::vector<int> SortByKeys(size_t n, const KeyOf& keyOf, bool up) {
  struct Ranked {
    uint64_t number, prefix, prefix2;
    const AnsiString* upperOf;
    int tier;
    int index;
    int own;  // position in `texts`, -1 for none
    bool flip;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(n);
  AdviseHugePages(ranked.data(), n * sizeof(Ranked));
  std::vector<AnsiString> texts;
  const unsigned char* upper = UpperTable();
  TmySortKey key;
  for (size_t k = 0; k < n; ++k) {
    key.Tier = 0;
    key.Directed = true;
    key.Number = 0;
    key.Text.clear();
    key.UpperOf = nullptr;
    keyOf(k, key);
    const bool flip = key.Directed && !up;
    const KeyText text(key);
    const bool none = text.bytes.empty();  // a number key
    const uint64_t prefix = none ? 0 : TextPrefix(text, 0, upper), prefix2 = none ? 0 : TextPrefix(text, 8, upper);
    int own = -1;
    if (!key.UpperOf && !key.Text.empty()) {
      own = static_cast<int>(texts.size());
      texts.push_back(std::move(key.Text));
    }
    ranked.push_back({flip ? ~key.Number : key.Number,
                 flip ? ~prefix : prefix,
                 flip ? ~prefix2 : prefix2,
                 key.UpperOf,
                 key.Tier,
                 static_cast<int>(k),
                 own,
                 flip});
  }
  auto textOf = [&](const Ranked& r) {
    if (r.upperOf) return KeyText(*r.upperOf, true);
    if (r.own >= 0) return KeyText(texts[size_t(r.own)], false);
    return KeyText(std::string_view(), false);
  };
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& x, const Ranked& y) {
    if (x.tier != y.tier) return x.tier < y.tier;
    if (x.number != y.number) return x.number < y.number;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (x.prefix2 != y.prefix2) return x.prefix2 < y.prefix2;
    if (x.index == y.index) return false;
    // Equal prefixes: the first sixteen bytes (or all of a shorter text) are equal.
    const int c = CompareText(textOf(x), textOf(y), 16, upper);
    if (c != 0) return x.flip ? c > 0 : c < 0;
    return x.index < y.index;
  });
  std::vector<int> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = ranked[k].index;
  return order;
}

}  // namespace

uint64_t SortKeyNumber(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }

uint64_t SortKeyNumber(double v) {
  if (v == 0) v = 0;  // -0 and 0 alike
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

double SortNumberValue(const AnsiString& text) { return StrToFloatSafe(text, true, 0); }

double DateSortKey(const AnsiString& s) {
  if ((s.size() != 10 && s.size() != 16) || CountChar(s, '.') != 2) return 0;
  double key = DayKey(s);
  if (s.size() == 16) key += Part(s, 12, 2) / 24.0 + Part(s, 15, 2) / 1440.0;
  return key;
}

double DateSortKeyEx(const AnsiString& s) {
  const int dots = CountChar(s, '.'), colons = CountChar(s, ':');
  if (dots != 2) return 0;
  switch (s.size()) {
    case 10: return DayKey(s);
    case 16:
      if (colons != 1) return 0;
      return DayKey(s) + Part(s, 12, 2) / 24.0 + Part(s, 15, 2) / 1440.0;
    case 19:
      if (colons != 2) return 0;
      return DayKey(s) + Part(s, 12, 2) / 24.0 + Part(s, 15, 2) / 1440.0 + Part(s, 18, 2) / 86400.0;
    case 20:
      if (colons != 2) return 0;
      return DayKey(s) + Part(s, 13, 2) / 24.0 + Part(s, 16, 2) / 1440.0 + Part(s, 19, 2) / 86400.0;
    default: return 0;
  }
}

int tMylistviewBase::CompareItems(tmylistitem* a, tmylistitem* b, int tieColumn, int column) {
  if (!a || !b || column < 0 || column >= ColumnCount()) return 0;
  int r = 0;
  switch (columns_->GetColumn(column)->Sort) {
    case styText: {
      int c = AnsiUpperCase(CellText(a, column)).compare(AnsiUpperCase(CellText(b, column)));
      r = c < 0 ? 1 : c > 0 ? -1 : 0;
      break;
    }
    case styZahl:
    case styDatum: {
      bool num = columns_->GetColumn(column)->Sort == styZahl;
      double x = num ? SortNumberValue(CellText(a, column)) : DateSortKey(CellText(a, column));
      double y = num ? SortNumberValue(CellText(b, column)) : DateSortKey(CellText(b, column));
      r = x < y ? 1 : x > y ? -1 : 0;
      break;
    }
    case styUser:
      // Without a rule the rows count as equal, so the tie column decides.
      if (OnSort) r = OnSort(a, b, column) ? 1 : -1;
      break;
    case styNone: break;
  }
  if (r == 0 && tieColumn >= 0) r = CompareItems(a, b, -1, tieColumn);
  return r;
}

void tMylistviewBase::Sort(bool animated) {
  if (sortSpalte_ < 0 || GetCount() < 2) return;
  if (sortSpalte_ >= ColumnCount()) return;
  if (animated && allRowsFit_) TakeAnimationSnapshot();
  tmylistitem* selected = GetSelected();
  SortRange(0, GetCount() - 1);
  if (!multiSelect_ && selected) selected->SetSelected(true);
  if (Animating()) PlayAnimation();
  Invalidate();
}

void tMylistviewBase::SortRange(int first, int last) {
  if (first < 0 || last >= GetCount() || last - first < 1) return;
  const int column = sortSpalte_;
  tMyColumn* col = columns_->GetColumn(column);
  const int tie = col->Sort2 >= 0 && col->Sort2 < ColumnCount() ? col->Sort2 : -1;
  const tmysorttype type = col->Sort;
  if (tie < 0 && type == styNone) return;
  if (tie < 0 && type == styUser && !OnSort) {
    ShowErrorReport(ClassName() + " " + Name() + " wurde keine Sortierung zugewiesen");
    return;
  }

  std::vector<tmylistitem*> seg(Rows().begin() + first, Rows().begin() + last + 1);
  const size_t n = seg.size();

  // Rows that lie inside the range with a parent in it are sorted among their siblings
  // only, so every subtree stays under its row (in flat views as well, where parent links
  // are rare but must stay valid).
  bool tree = IsTree();
  if (!tree)
    for (tmylistitem* r : seg)
      if (r->Parent()) {
        tree = true;
        break;
      }

  // Keys read once per run: the per-type sort uses the extended date keys, the sort through
  // the tie column the plain ones.
  // The caller's keys for its own rule, read once (a flat range reads them as it ranks them).
  const bool byKeys = tie < 0 && type == styUser && OnSortKey;
  std::vector<TmySortKey> keys;
  if (byKeys && tree) {
    keys.reserve(n);
    AdviseHugePages(keys.data(), n * sizeof(TmySortKey));
    keys.resize(n);
    for (size_t k = 0; k < n; ++k) OnSortKey(seg[k], column, keys[k]);
  }
  ColumnKeys main, second;
  main.Fill(seg, column, type, tie < 0);
  if (tie >= 0) second.Fill(seg, tie, columns_->GetColumn(tie)->Sort, false);
  const bool up = sortUp_;
  auto cmp = [&](int a, int b) {
    int r = type == styUser ? (OnSort ? (OnSort(seg[size_t(a)], seg[size_t(b)], column) ? 1 : -1) : 0)
                            : main.Compare(a, b);
    if (r == 0 && tie >= 0) {
      if (second.type == styUser)
        r = OnSort ? (OnSort(seg[size_t(a)], seg[size_t(b)], tie) ? 1 : -1) : 0;
      else
        r = second.Compare(a, b);
    }
    return r;
  };
  auto before = [&](int a, int b) {
    if (byKeys) return CompareKeys(keys[size_t(a)], keys[size_t(b)], up) == 1;
    if (tie < 0 && type == styUser)
      return up ? OnSort(seg[size_t(a)], seg[size_t(b)], column) : OnSort(seg[size_t(b)], seg[size_t(a)], column);
    return cmp(a, b) == (up ? 1 : -1);
  };


  std::vector<int> order, tmp;
  if (!tree && byKeys) {
    order = SortByKeys(n, [&](size_t k, TmySortKey& key) { OnSortKey(seg[k], column, key); }, up);
  } else if (!tree) {
    order.resize(n);
    for (size_t k = 0; k < n; ++k) order[k] = static_cast<int>(k);
    MergeSort(order, 0, n, tmp, before);
  } else {
    // Children of every row in list order, as offsets into one array (index n: the range's
    // top level).
    std::vector<int> parentPos(n), stack;
    std::vector<int> count(n + 2, 0);
    for (size_t k = 0; k < n; ++k) {
      while (!stack.empty() && seg[size_t(stack.back())] != seg[k]->Parent()) stack.pop_back();
      parentPos[k] = stack.empty() ? static_cast<int>(n) : stack.back();
      ++count[size_t(parentPos[k]) + 1];
      stack.push_back(static_cast<int>(k));
    }
    std::vector<size_t> start(n + 2, 0);
    for (size_t p = 0; p <= n; ++p) start[p + 1] = start[p] + size_t(count[p + 1]);
    std::vector<int> children(n);
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < n; ++k) children[fill[size_t(parentPos[k])]++] = static_cast<int>(k);
    for (size_t p = 0; p <= n; ++p) MergeSort(children, start[p], start[p + 1], tmp, before);
    // Pre-order again: each row, then its sorted children.
    order.reserve(n);
    std::vector<std::pair<size_t, size_t>> walk;  // (next child offset, end offset)
    walk.emplace_back(start[n], start[n + 1]);
    while (!walk.empty()) {
      auto& top = walk.back();
      if (top.first == top.second) {
        walk.pop_back();
        continue;
      }
      int k = children[top.first++];
      order.push_back(k);
      walk.emplace_back(start[size_t(k)], start[size_t(k) + 1]);
    }
  }
  bool changed = false;
  for (size_t k = 0; k < n; ++k) {
    tmylistitem* r = seg[size_t(order[k])];
    if (Rows()[size_t(first) + k] != r) changed = true;
    MutableRows()[size_t(first) + k] = r;
  }
  if (changed) {
    InvalidateIndexes(first);
    relayoutNeeded_ = true;
  }
}

void tMylistviewBase::HeaderClick(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  tMyColumn* c = columns_->GetColumn(column);
  if (c->Sort == styNone) {
    c->ArrowShown = false;
    return;
  }
  if (column == sortSpalte_) {
    SetSortUp(!sortUp_);
  } else {
    SetSortSpalte(column);
    SetSortUp(true);
  }
  // A long sort at the user's click shows the wait window, unless a wait runs already.
  struct Wait {
    bool started = false;
    ~Wait() {
      if (started && WartenForm) WartenForm->Stop();
    }
  } wait;
  if (GetCount() > kWaitSortRows && WartenForm && !WartenForm->Running()) {
    WartenForm->Start(AnsiString("Sortieren..."), wmNone, false);
    wait.started = true;
  }
  Sort(true);
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Animation

void tMylistviewBase::TakeAnimationSnapshot() {
  animRows_.clear();
  if (!Stil.SortAnimation || GetCount() < 1 || GetCount() > kAnimationRows) return;
  UpdateLayout();
  int top = std::clamp(TopIndex, 0, GetCount() - 1);
  int topLine = Rows()[size_t(top)]->GetLinePosition();
  for (tmylistitem* r : Rows()) animRows_.push_back({r, r->GetLinePosition() - topLine});
}

void tMylistviewBase::PlayAnimation() {
  UpdateLayout();
  for (animFrame_ = 0; animFrame_ < kAnimationFrames && !animRows_.empty(); ++animFrame_) {
    Repaint();
    Sleep(3);  // asleep, not spinning as a short WaitMs does
  }
  animRows_.clear();
  animFrame_ = 0;
  Invalidate();
}
