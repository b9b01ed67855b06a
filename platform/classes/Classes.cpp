/*
 * Provides three layers of lists. TList holds raw pointers and calls Notify for each non-null
 * pointer added, deleted or extracted. BasicStrings builds text-level operations (name=value
 * lines, Text, delimited text, assignment, update nesting) only on virtual Get, Insert, Delete,
 * GetObject and PutObject, so a derived list supplies storage. BasicStringList keeps string/object
 * items in a vector, can stay sorted with a duplicate policy, and fires OnChanging/OnChange around
 * each change unless an update is open. TStrings loads and saves the joined Text through host
 * files and streams.
 */
#include "platform/classes/Classes.h"

#include <algorithm>
#include <numeric>

#include "platform/classes/Streams.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/text/Format.h"

namespace {

// Overloads let the templates pick the case-insensitive comparison for each string type.
int CompareText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b); }
int CompareText(const WideString& a, const WideString& b) { return WideCompareText(a, b); }
// Folds any compare result to -1, 0 or 1.
template <class Str>
int CompareStr(const Str& a, const Str& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

AnsiString IndexMessage(const char* utf8, int index) { return Format(A(utf8), {index}); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TList

TList::~TList() { Clear(); }

// Valid indexes run from 0 to Count()-1.
void TList::Check(int index) const {
  if (index < 0 || index >= Count()) throw EListError(IndexMessage("Listenindex überschreitet das Maximum (%d)", index));
}

// Null items are stored but never notified; the result is the new last index.
int TList::Add(void* item) {
  items_.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // Index may equal Count(), which appends.
  if (index < 0 || index > Count()) throw EListError(IndexMessage("Listenindex überschreitet das Maximum (%d)", index));
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  Check(index);
  void* item = items_[index];
  // Erased before Notify, so the notified handler sees the list without the item.
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

// Only the first match goes; the result is its former index or -1.
int TList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

// A found null item is erased yet yields nullptr, the same result as absence.
void* TList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  void* r = items_[i];
  items_.erase(items_.begin() + i);
  if (r) Notify(r, lnExtracted);
  return r;
}

int TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// SetCount(0) sends lnDeleted for every non-null item; the swap then releases the storage.
void TList::Clear() {
  SetCount(0);
  std::vector<void*>().swap(items_);
}

// Nulls go without notification, as they were never announced.
void TList::Pack() {
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}

void TList::Exchange(int index1, int index2) {
  Check(index1);
  Check(index2);
  std::swap(items_[index1], items_[index2]);
}

// After the erase the insert lands at newIndex in the shorter vector: [a,b,c] with Move(0,2) gives
// [b,c,a].
void TList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  Check(curIndex);
  Check(newIndex);
  void* item = items_[curIndex];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

// Stable, so items the comparator calls equal keep their order.
void TList::Sort(const TListSortCompare& compare) {
  if (Count() > 1) std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

// Shrinking notifies each non-null dropped item; growing pads with nulls silently.
void TList::SetCount(int count) {
  if (count < 0) throw EListError(IndexMessage("Listenzähler überschreitet das Maximum (%d)", count));
  // Deleting from the end keeps each step O(1).
  while (Count() > count) Delete(Count() - 1);
  if (Count() < count) items_.resize(count, nullptr);
}

void TList::SetCapacity(int capacity) {
  if (capacity < Count()) throw EListError(IndexMessage("Listenkapazität überschritten (%d)", capacity));
  // Storage only grows here.
  if (capacity > Capacity()) items_.reserve(capacity);
}

void* TList::Get(int index) const {
  Check(index);
  return items_[index];
}

void TList::Put(int index, void* item) {
  Check(index);
  void* old = items_[index];
  if (old == item) return;
  items_[index] = item;
  // The old item's lnDeleted comes before the new item's lnAdded.
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

// ---------------------------------------------------------------------------------------------
// BasicStrings

template <class Str>
void BasicStrings<Str>::Error(const char* messageUtf8, int index) const {
  throw EStringListError(IndexMessage(messageUtf8, index));
}

template <class Str>
void BasicStrings<Str>::ListIndexError(int index) const {
  Error("Listenindex überschreitet das Maximum (%d)", index);
}

// EndUpdate runs even when the change throws, so the update count cannot stay raised.
template <class Str>
template <class F>
void BasicStrings<Str>::InUpdate(F&& change) {
  BeginUpdate();
  try {
    change();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

template <class Str>
void BasicStrings<Str>::Put(int index, const Str& s) {
  // The object is read before Delete loses it; GetObject also rejects a bad index first.
  void* obj = GetObject(index);
  InUpdate([&] {
    Delete(index);
    InsertObject(index, s, obj);
  });
}

template <class Str>
void* BasicStrings<Str>::GetObject(int index) const {
  // This layer keeps no objects: it checks the index and answers null.
  if (index < 0 || index >= Count()) ListIndexError(index);
  return nullptr;
}

template <class Str>
void BasicStrings<Str>::PutObject(int index, void* obj) {}

template <class Str>
void BasicStrings<Str>::InsertObject(int index, const Str& s, void* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

template <class Str>
int BasicStrings<Str>::Add(const Str& s) {
  int i = Count();
  Insert(i, s);
  return i;
}

template <class Str>
int BasicStrings<Str>::AddObject(const Str& s, void* obj) {
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

// Case-insensitive here; the string list overrides it with its case flag.
template <class Str>
int BasicStrings<Str>::CompareStrings(const Str& a, const Str& b) const {
  return CompareText(a, b);
}

template <class Str>
int BasicStrings<Str>::IndexOf(const Str& s) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

template <class Str>
void BasicStrings<Str>::Exchange(int index1, int index2) {
  InUpdate([&] {
    // Both strings and objects are copied before the first Put overwrites index1.
    Str s1 = Get(index1), s2 = Get(index2);
    void* o1 = GetObject(index1);
    void* o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
  });
}

template <class Str>
void BasicStrings<Str>::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  // newIndex must name an existing position; Get rejects a bad curIndex. Deleting then inserting
  // puts the line exactly at newIndex.
  if (newIndex < 0 || newIndex >= Count()) ListIndexError(newIndex);
  InUpdate([&] {
    Str s = Get(curIndex);
    void* obj = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
  });
}

template <class Str>
int BasicStrings<Str>::IndexOfName(const Str& name) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    Str s = Get(i);
    size_t p = s.find(NameValueSeparator);
    // Lines without a separator never match; only the part before the first separator is compared.
    if (p != Str::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

template <class Str>
int BasicStrings<Str>::IndexOfObject(void* obj) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

template <class Str>
Str BasicStrings<Str>::Names(int index) const {
  Str s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == Str::npos ? Str() : s.substr(0, p);
}

template <class Str>
Str BasicStrings<Str>::Values(const Str& name) const {
  int i = IndexOfName(name);
  return i < 0 ? Str() : ValueFromIndex(i);
}

template <class Str>
void BasicStrings<Str>::SetValues(const Str& name, const Str& value) {
  int i = IndexOfName(name);
  // An empty value removes the line instead of storing "name=" with nothing after it.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  Str line = name + NameValueSeparator + value;
  if (i < 0) {
    Add(line);
  } else if (IsSortedList()) {
    Delete(i);  // a sorted list takes no Put: the line moves to its new place
    Add(line);
  } else {
    Put(i, line);
  }
}

template <class Str>
Str BasicStrings<Str>::ValueFromIndex(int index) const {
  Str s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == Str::npos ? Str() : s.substr(p + 1);
}

template <class Str>
void BasicStrings<Str>::SetValueFromIndex(int index, const Str& value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  // A negative index adds a line with an empty name; an empty value deletes instead, letting
  // Delete check the index.
  if (index < 0) {
    Add(Str(1, NameValueSeparator) + value);
    return;
  }
  Str line = Names(index) + NameValueSeparator + value;
  if (IsSortedList()) {
    Delete(index);
    Add(line);
  } else {
    Put(index, line);
  }
}

template <class Str>
Str BasicStrings<Str>::Text() const {
  const int n = Count();
  size_t total = 0;
  // Each line, the last included, gets CR LF: ["a","bc"] gives "a\r\nbc\r\n", 7 units.
  for (int i = 0; i < n; ++i) total += Get(i).size() + 2;
  Str r;
  r.reserve(total);
  for (int i = 0; i < n; ++i) {
    r += Get(i);
    r.push_back(Char('\r'));
    r.push_back(Char('\n'));
  }
  return r;
}

template <class Str>
void BasicStrings<Str>::SetText(const Str& text) {
  InUpdate([&] {
    Clear();
    Lines lines;
    const size_t n = text.size();
    size_t start = 0;
    // CR LF, a lone CR and a lone LF each end a line. A final break adds no empty line: "a\r\nb\n"
    // gives ["a","b"], "a\n\nb" gives ["a","","b"], and empty text gives none.
    while (start < n) {
      size_t p = start;
      while (p < n && text[p] != Char('\r') && text[p] != Char('\n')) ++p;
      lines.emplace_back(text.substr(start, p - start), nullptr);
      if (p < n && text[p] == Char('\r')) {
        ++p;
        if (p < n && text[p] == Char('\n')) ++p;
      } else if (p < n) {
        ++p;  // LF
      }
      start = p;
    }
    AddLines(std::move(lines));
  });
}

template <class Str>
Str BasicStrings<Str>::Delimited(Char delimiter, Char quote, bool strict) const {
  const int n = Count();
  // A lone empty line is written as two quotes so it reads back as one empty line, not as no
  // lines.
  if (n == 1 && Get(0).empty()) return Str(2, quote);
  Str r;
  for (int i = 0; i < n; ++i) {
    Str s = Get(i);
    bool needs = false;
    for (Char c : s) {
      // A line needs quotes if it holds the quote or the delimiter, or, when not strict, a unit at
      // or below space; quotes inside are doubled. ["a b","c"] becomes "\"a b\",c".
      if (c == quote || c == delimiter || (!strict && static_cast<std::make_unsigned_t<Char>>(c) <= ' ')) {
        needs = true;
        break;
      }
    }
    if (i > 0) r.push_back(delimiter);
    if (needs) {
      r.push_back(quote);
      for (Char c : s) {
        if (c == quote) r.push_back(quote);
        r.push_back(c);
      }
      r.push_back(quote);
    } else {
      r += s;
    }
  }
  return r;
}

template <class Str>
void BasicStrings<Str>::SetDelimited(const Str& text, Char delimiter, Char quote, bool strict) {
  auto blank = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= ' '; };
  InUpdate([&] {
    Clear();
    Lines lines;
    auto Add = [&](Str v) { lines.emplace_back(std::move(v), nullptr); };
    const size_t n = text.size();
    size_t p = 0;
    // When not strict, blanks around items are skipped and a blank also ends an unquoted item, so
    // "a b,c" gives ["a","b","c"].
    if (!strict)
      while (p < n && blank(text[p])) ++p;
    while (p < n) {
      Str s;
      if (text[p] == quote) {
        // quoted: a doubled quote stands for one; a missing end quote takes the rest
        ++p;
        while (p < n) {
          if (text[p] == quote) {
            if (p + 1 < n && text[p + 1] == quote) {
              s.push_back(quote);
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s.push_back(text[p++]);
        }
      } else {
        size_t b = p;
        while (p < n && text[p] != delimiter && (strict || !blank(text[p]))) ++p;
        s = text.substr(b, p - b);
      }
      Add(s);
      if (!strict)
        while (p < n && blank(text[p])) ++p;
      if (p < n && text[p] == delimiter) {
        // A delimiter as the last unit adds an empty item: "a," gives ["a",""].
        if (p + 1 == n) Add(Str());
        ++p;
        if (!strict)
          while (p < n && blank(text[p])) ++p;
      }
    }
    AddLines(std::move(lines));
  });
}

template <class Str>
Str BasicStrings<Str>::CommaText() const {
  // Comma text fixes ',', '"' and non-strict parsing, whatever the list's own settings.
  return Delimited(Char(','), Char('"'), false);
}

template <class Str>
void BasicStrings<Str>::SetCommaText(const Str& text) {
  SetDelimited(text, Char(','), Char('"'), false);
}

template <class Str>
Str BasicStrings<Str>::DelimitedText() const {
  return Delimited(Delimiter, QuoteChar, StrictDelimiter);
}

template <class Str>
void BasicStrings<Str>::SetDelimitedText(const Str& text) {
  SetDelimited(text, Delimiter, QuoteChar, StrictDelimiter);
}

template <class Str>
void BasicStrings<Str>::AddStrings(const BasicStrings& source) {
  // Lines are gathered before adding, so with source == this the loop does not chase its own
  // growth.
  Lines lines;
  const int n = source.Count();
  lines.reserve(n);
  for (int i = 0; i < n; ++i) lines.emplace_back(source.Get(i), source.GetObject(i));
  InUpdate([&] {
    AddLines(std::move(lines));
  });
}

// One AddObject per line here; the string list overrides this with a batched add.
template <class Str>
void BasicStrings<Str>::AddLines(Lines&& lines) {
  for (auto& l : lines) AddObject(l.first, l.second);
}

template <class Str>
void BasicStrings<Str>::Assign(const BasicStrings& source) {
  // Returning early keeps Clear from emptying the source itself.
  if (&source == this) return;
  InUpdate([&] {
    Clear();
    AddStrings(source);
  });
}

template <class Str>
bool BasicStrings<Str>::Equals(const BasicStrings& other) const {
  const int n = Count();
  if (n != other.Count()) return false;
  // Compares exactly with !=, whatever CompareStrings does; objects are ignored.
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

template <class Str>
void BasicStrings<Str>::BeginUpdate() {
  // Only the outermost Begin/End pair reaches SetUpdateState; an EndUpdate without a BeginUpdate
  // is ignored.
  if (updateCount_++ == 0) SetUpdateState(true);
}

template <class Str>
void BasicStrings<Str>::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------------------------------------
// BasicStringList

template <class Str, class Base>
void BasicStringList<Str, Base>::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) this->ListIndexError(index);
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Changing() {
  // While an update is open, single changes fire nothing; SetUpdateState fires once at its start
  // and end.
  ++changeCount_;
  if (this->UpdateCount() == 0 && this->OnChanging) this->OnChanging(this->EventSender);
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Changed() {
  if (this->UpdateCount() == 0 && this->OnChange) this->OnChange(this->EventSender);
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SetUpdateState(bool updating) {
  if (updating) {
    if (this->OnChanging) this->OnChanging(this->EventSender);
  } else {
    if (this->OnChange) this->OnChange(this->EventSender);
  }
}

template <class Str, class Base>
Str BasicStringList<Str, Base>::Get(int index) const {
  CheckIndex(index);
  return items_[index].s;
}

// The reference points into items_ and is good only until the list next changes.
template <class Str, class Base>
const Str& BasicStringList<Str, Base>::At(int index) const {
  CheckIndex(index);
  return items_[index].s;
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Put(int index, const Str& s) {
  // Error throws, so a sorted list never has a line replaced in place.
  if (sorted_) this->Error("Operation bei sortierten Stringlisten nicht erlaubt", 0);
  CheckIndex(index);
  Changing();
  items_[index].s = s;
  Changed();
}

template <class Str, class Base>
void* BasicStringList<Str, Base>::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].obj;
}

template <class Str, class Base>
void BasicStringList<Str, Base>::PutObject(int index, void* obj) {
  CheckIndex(index);
  Changing();
  items_[index].obj = obj;
  Changed();
}

// No index check here; callers validate first.
template <class Str, class Base>
void BasicStringList<Str, Base>::InsertItem(int index, const Str& s, void* obj) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

template <class Str, class Base>
void BasicStringList<Str, Base>::InsertObject(int index, const Str& s, void* obj) {
  // A caller's index could break the order, so sorted lists refuse it.
  if (sorted_) this->Error("Operation bei sortierten Stringlisten nicht erlaubt", 0);
  if (index < 0 || index > Count()) this->ListIndexError(index);
  InsertItem(index, s, obj);
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  std::vector<Item>().swap(items_);
  Changed();
}

template <class Str, class Base>
int BasicStringList<Str, Base>::AddObject(const Str& s, void* obj) {
  int index;
  if (!sorted_) {
    index = Count();
  } else if (Find(s, index)) {
    // dupIgnore returns the existing index and changes nothing; Error throws for dupError.
    // Unsorted lists never check duplicates.
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) this->Error("Stringliste erlaubt keine Duplikate", 0);
    // dupAccept: after the equal lines, so equal lines keep the order they came in
    const int n = Count();
    while (index < n && CompareStrings(items_[index].s, s) == 0) ++index;
  }
  InsertItem(index, s, obj);
  return index;
}

template <class Str, class Base>
void BasicStringList<Str, Base>::AddLines(typename Base::Lines&& lines) {
  if (lines.empty()) return;
  if (!sorted_) {
    Changing();
    items_.reserve(items_.size() + lines.size());
    for (auto& l : lines) items_.push_back(Item{std::move(l.first), l.second});
    Changed();
    return;
  }
  // Sorted: sort the new lines (stable) and merge them in, old lines first among equal ones.
  // dupIgnore drops a new line equal to one before it; dupError raises before any change.
  std::stable_sort(lines.begin(), lines.end(),
                   [this](const auto& a, const auto& b) { return CompareStrings(a.first, b.first) < 0; });
  // Checked before Changing, so a rejected batch leaves the list and events untouched.
  if (Duplicates == dupError) {
    for (size_t k = 0; k < lines.size(); ++k) {
      int at;
      if ((k > 0 && CompareStrings(lines[k - 1].first, lines[k].first) == 0) || Find(lines[k].first, at))
        this->Error("Stringliste erlaubt keine Duplikate", 0);
    }
  }
  Changing();
  std::vector<Item> merged;
  merged.reserve(items_.size() + lines.size());
  size_t i = 0;
  for (auto& l : lines) {
    while (i < items_.size() && CompareStrings(items_[i].s, l.first) <= 0) merged.push_back(std::move(items_[i++]));
    // The last merged line is the nearest equal one, old or new: old [a,c] plus new [b,c] yields
    // a, b and the old c only.
    if (Duplicates == dupIgnore && !merged.empty() && CompareStrings(merged.back().s, l.first) == 0) continue;
    merged.push_back(Item{std::move(l.first), l.second});
  }
  while (i < items_.size()) merged.push_back(std::move(items_[i++]));
  items_.swap(merged);
  Changed();
}

template <class Str, class Base>
int BasicStringList<Str, Base>::CompareStrings(const Str& a, const Str& b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

template <class Str, class Base>
bool BasicStringList<Str, Base>::Find(const Str& s, int& index) const {
  const int n = Count();
  // Unsorted: linear search, with index = n when absent.
  if (!sorted_) {
    for (int i = 0; i < n; ++i)
      if (CompareStrings(items_[i].s, s) == 0) { index = i; return true; }
    index = n;
    return false;
  }
  // first position whose line is not below s
  int lo = 0, hi = n;
  // Lower bound: [a,c,e] looking for "d" ends with lo = 2 and answers false.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[mid].s, s) < 0) lo = mid + 1;
    else hi = mid;
  }
  index = lo;
  return lo < n && CompareStrings(items_[lo].s, s) == 0;
}

template <class Str, class Base>
int BasicStringList<Str, Base>::IndexOf(const Str& s) const {
  int i;
  return Find(s, i) ? i : -1;
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[index1], items_[index2]);
  Changed();
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SortItems(const std::function<bool(int, int)>& less) {
  // An index permutation is sorted so the comparator can still read items_ by original index;
  // items are moved only after.
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
}

template <class Str, class Base>
void BasicStringList<Str, Base>::Sort() {
  // A sorted list is already in order and is not sorted again.
  if (sorted_ || Count() < 2) return;
  SortByIndex([this](int a, int b) { return CompareStrings(items_[a].s, items_[b].s); });
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SortByIndex(const std::function<int(int, int)>& compare) {
  if (sorted_ || Count() < 2) return;
  Changing();
  try {
    SortItems([&](int a, int b) { return compare(a, b) < 0; });
  } catch (...) {
    // Changed still fires so listeners get a matching pair; items_ is untouched if the sort itself
    // throws.
    Changed();
    throw;
  }
  Changed();
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sort runs before the flag is set, as Sort does nothing while sorted_ is true.
  if (sorted) Sort();
  sorted_ = sorted;
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // The flag is dropped for a moment so Sort reorders by the new comparison.
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

template <class Str, class Base>
void BasicStringList<Str, Base>::SetCapacity(int capacity) {
  // Only grows; a request below Count() is ignored.
  if (capacity > Capacity()) items_.reserve(capacity);
}

// Explicit instantiation makes these template bodies usable from other files.
template class BasicStrings<AnsiString>;
template class BasicStrings<WideString>;
template class BasicStringList<AnsiString, TStrings>;
template class BasicStringList<WideString, TWideStrings>;

// ---------------------------------------------------------------------------------------------
// TStrings: files and streams

void TStrings::LoadFromFile(const AnsiString& fileName) {
  std::string bytes;
  std::string host = HostPath(fileName);
  // An empty host path counts as a failed open; the bytes then go to SetText unchanged.
  if (host.empty() || !ReadWholeFile(host, bytes))
    throw EFOpenError(Format(A("Datei %s kann nicht geöffnet werden"), {fileName}));
  SetText(bytes);
}

void TStrings::SaveToFile(const AnsiString& fileName) {
  std::string host = HostPath(fileName);
  std::string error;
  // An empty host path is treated as a create failure; any other result raises nothing.
  AtomicWriteResult r = host.empty() ? AtomicWriteResult::CreateFailed : WriteFileAtomicEx(host, Text(), &error);
  if (r == AtomicWriteResult::CreateFailed)
    throw EFCreateError(Format(A("Datei %s kann nicht erstellt werden"), {fileName}));
  if (r == AtomicWriteResult::WriteFailed)
    throw EWriteError(Format(A("Fehler beim Schreiben der Datei %s"), {fileName}));
}

void TStrings::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end; a short read is trimmed and a negative count
  // becomes empty.
  int64_t size = stream.Size() - stream.Position();
  std::string bytes;
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    int64_t got = stream.Read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(got > 0 ? got : 0));
  }
  SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) {
  // Writes Text, so every line, the last included, ends with CR LF.
  std::string t = Text();
  stream.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}
