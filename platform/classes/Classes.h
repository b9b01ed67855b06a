#pragma once
// Containers of the class library's shape: the pointer list and the string lists (8-bit and wide).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/Exceptions.h"

class TObject;
class TStream;

// Same alias as the component model's; handlers taking void* fit as well.
using TNotifyEvent = std::function<void(TObject* sender)>;

// ---------------------------------------------------------------------------------------------
// TList: pointers, not owned. Out-of-range indexes raise EListError.

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList {
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  virtual ~TList();

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);  // does not free the item
  int Remove(void* item);  // index it had, -1 when absent
  void* Extract(void* item);
  int IndexOf(void* item) const;
  void Clear();
  void Pack();  // drops nullptr items
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void Sort(const TListSortCompare& compare);  // stable

  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int count);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);
  void* Items(int index) const { return Get(index); }
  void SetItems(int index, void* item) { Put(index, item); }
  void* Get(int index) const;
  void Put(int index, void* item);
  void* operator[](int index) const { return Get(index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  // The raw array (valid until the next change).
  void* const* List() const { return items_.data(); }

 protected:
  // Called for every non-null item added, extracted or deleted.
  virtual void Notify(void* item, TListNotification action) {}

 private:
  void Check(int index) const;
  std::vector<void*> items_;
};

// ---------------------------------------------------------------------------------------------
// String lists. BasicStrings holds the behaviour shared by every list of a text type; the
// storage is in BasicStringList. TStrings/TStringList are for 8-bit text, TWideStrings/
// TWideStringList for wide text.

enum TDuplicates { dupIgnore, dupAccept, dupError };

template <class Str>
class BasicStrings {
 public:
  using Char = typename Str::value_type;

  BasicStrings() = default;
  BasicStrings(const BasicStrings&) = delete;
  BasicStrings& operator=(const BasicStrings&) = delete;
  virtual ~BasicStrings() = default;

  // Storage primitives.
  virtual int Count() const = 0;
  virtual Str Get(int index) const = 0;
  virtual void Put(int index, const Str& s);
  virtual void* GetObject(int index) const;
  virtual void PutObject(int index, void* obj);
  virtual void Insert(int index, const Str& s) = 0;
  virtual void InsertObject(int index, const Str& s, void* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  virtual int Add(const Str& s);
  virtual int AddObject(const Str& s, void* obj);
  virtual int IndexOf(const Str& s) const;
  virtual void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  int IndexOfName(const Str& name) const;
  int IndexOfObject(void* obj) const;

  Str Strings(int index) const { return Get(index); }
  void SetStrings(int index, const Str& s) { Put(index, s); }
  Str operator[](int index) const { return Get(index); }
  void* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void* obj) { PutObject(index, obj); }

  // "Name=Value" lines.
  Str Names(int index) const;
  Str Values(const Str& name) const;
  void SetValues(const Str& name, const Str& value);  // empty value deletes the line
  Str ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const Str& value);

  // Every line followed by CR LF; setting splits at CR LF, LF or CR (a last line without
  // line end is kept, a final line end adds no empty line).
  Str Text() const;
  void SetText(const Str& text);
  // Comma text always uses ',' and '"' and blanks as separators; delimited text uses
  // Delimiter, QuoteChar and StrictDelimiter.
  Str CommaText() const;
  void SetCommaText(const Str& text);
  Str DelimitedText() const;
  void SetDelimitedText(const Str& text);

  void AddStrings(const BasicStrings& source);
  virtual void Assign(const BasicStrings& source);
  bool Equals(const BasicStrings& other) const;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  Char Delimiter = ',';
  Char QuoteChar = '"';
  Char NameValueSeparator = '=';
  bool StrictDelimiter = false;
  // Passed as sender to OnChange/OnChanging (the owner of the list may set itself).
  TObject* EventSender = nullptr;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual int CompareStrings(const Str& a, const Str& b) const;
  virtual bool IsSortedList() const { return false; }
  // Adds many lines at once (as Add would, one by one).
  using Lines = std::vector<std::pair<Str, void*>>;
  virtual void AddLines(Lines&& lines);
  // Begin (true) or end (false) of an update block.
  virtual void SetUpdateState(bool updating) {}
  Str Delimited(Char delimiter, Char quote, bool strict) const;
  void SetDelimited(const Str& text, Char delimiter, Char quote, bool strict);
  void Error(const char* messageUtf8, int index) const;
  void ListIndexError(int index) const;
  // Runs change between BeginUpdate and EndUpdate; the update also ends when change throws.
  template <class F>
  void InUpdate(F&& change);

 private:
  int updateCount_ = 0;
};

template <class Str, class Base>
class BasicStringList : public Base {
 public:
  using Char = typename Str::value_type;

  BasicStringList() = default;
  ~BasicStringList() override = default;

  int Count() const override { return static_cast<int>(items_.size()); }
  Str Get(int index) const override;
  // The line itself, without a copy (valid until the next change); range-checked like Get.
  const Str& At(int index) const;
  // Grows with every change of the lines or their objects; equal counts mean an unchanged list.
  uint64_t ChangeCount() const { return changeCount_; }
  void Put(int index, const Str& s) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* obj) override;
  void Insert(int index, const Str& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const Str& s, void* obj) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const Str& s) override { return AddObject(s, nullptr); }
  int AddObject(const Str& s, void* obj) override;
  int IndexOf(const Str& s) const override;
  void Exchange(int index1, int index2) override;

  // Binary search on a sorted list: true when found, index of the first match or of the
  // place where s belongs. On an unsorted list a plain scan.
  virtual bool Find(const Str& s, int& index) const;
  // Stable sort by CompareStrings; nothing happens on a sorted list.
  void Sort();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);

  TDuplicates Duplicates = dupIgnore;

 protected:
  int CompareStrings(const Str& a, const Str& b) const override;
  bool IsSortedList() const override { return sorted_; }
  void AddLines(typename Base::Lines&& lines) override;
  void SetUpdateState(bool updating) override;
  void Changing();
  void Changed();
  void InsertItem(int index, const Str& s, void* obj);
  // Stable sort by a comparison of two indexes into the unchanged list (no-op when sorted).
  void SortByIndex(const std::function<int(int, int)>& compare);

 private:
  struct Item {
    Str s;
    void* obj = nullptr;
  };
  void CheckIndex(int index) const;
  void SortItems(const std::function<bool(int, int)>& less);
  std::vector<Item> items_;
  uint64_t changeCount_ = 0;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

// 8-bit lists with files and streams. File names are Windows-form paths (1252).
class TStrings : public BasicStrings<AnsiString> {
 public:
  void LoadFromFile(const AnsiString& fileName);  // EFOpenError
  void SaveToFile(const AnsiString& fileName);    // EFCreateError, EWriteError
  void LoadFromStream(TStream& stream);           // from the position to the end
  void SaveToStream(TStream& stream);
};

class TWideStrings : public BasicStrings<WideString> {};

class TStringList : public BasicStringList<AnsiString, TStrings> {
 public:
  using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;
  void CustomSort(const TStringListSortCompare& compare) {
    SortByIndex([&](int a, int b) { return compare(*this, a, b); });
  }
};

class TWideStringList : public BasicStringList<WideString, TWideStrings> {
 public:
  using TWideStringListSortCompare = std::function<int(TWideStringList& list, int index1, int index2)>;
  void CustomSort(const TWideStringListSortCompare& compare) {
    SortByIndex([&](int a, int b) { return compare(*this, a, b); });
  }
};

extern template class BasicStrings<AnsiString>;
extern template class BasicStrings<WideString>;
extern template class BasicStringList<AnsiString, TStrings>;
extern template class BasicStringList<WideString, TWideStrings>;
