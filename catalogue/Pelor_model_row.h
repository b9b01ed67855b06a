#pragma once
// The record on every row of the main window's tree and list and of the search window's hit
// list.
#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>

#include "platform/system/Slabs.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

inline constexpr uint16_t kAttrFolder = 16;

// A text that most records leave empty: one pointer, nothing allocated while it is empty.
class TRareText {
 public:
  TRareText() = default;
  TRareText(const AnsiString& s) { Assign(s); }
  TRareText(AnsiString&& s) { Assign(std::move(s)); }
  TRareText(const char* s) { Assign(AnsiString(s)); }
  TRareText(const TRareText& o) { Assign(o.str()); }
  TRareText(TRareText&& o) noexcept = default;
  TRareText& operator=(const TRareText& o) {
    if (this != &o) Assign(o.str());
    return *this;
  }
  TRareText& operator=(TRareText&& o) noexcept = default;
  TRareText& operator=(const AnsiString& s) {
    Assign(s);
    return *this;
  }
  TRareText& operator=(AnsiString&& s) {
    Assign(std::move(s));
    return *this;
  }
  TRareText& operator=(const char* s) {
    Assign(AnsiString(s));
    return *this;
  }

  const AnsiString& str() const { return text_ ? *text_ : Empty(); }
  operator const AnsiString&() const { return str(); }
  bool empty() const { return !text_; }
  size_t size() const { return text_ ? text_->size() : 0; }

  friend bool operator==(const TRareText& a, const TRareText& b) { return a.str() == b.str(); }
  friend bool operator==(const TRareText& a, const AnsiString& b) { return a.str() == b; }
  friend bool operator==(const TRareText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& os, const TRareText& t) { return os << t.str(); }

 private:
  template <class S>
  void Assign(S&& s) {
    if (s.empty())
      text_.reset();
    else if (text_)
      *text_ = std::forward<S>(s);
    else
      text_ = std::make_unique<AnsiString>(std::forward<S>(s));
  }
  static const AnsiString& Empty() {
    static const AnsiString empty;
    return empty;
  }
  std::unique_ptr<AnsiString> text_;  // null while empty
};

struct Tname {
  AnsiString Name;
  TRareText Folder;
  TRareText Text;     // description summary, or the category in the overview
  TRareText Archive;  // archive name (search hits)
  // Negative for a zip or ARJ file whose contents have a block of their own and can be
  // entered; the absolute value is the size.
  int64_t Size = 0;
  TDateTime Date = 0;
  uint16_t Attr = 0;  // kAttrFolder for a folder, 0 for a file

  static void* operator new(size_t bytes) { return SlabNew(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { SlabDelete(p, bytes); }
};

inline bool IsFolderRow(const Tname& n) { return (n.Attr & kAttrFolder) != 0; }
inline bool IsEnterableRow(const Tname& n) { return !IsFolderRow(n) && n.Size < 0; }
inline int64_t RowSize(const Tname& n) { return n.Size < 0 ? -n.Size : n.Size; }
