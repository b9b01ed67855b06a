#pragma once
// The record on every row of the main window's tree and list and of the search window's hit
// list.
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/system/Slabs.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

inline constexpr uint16_t kAttrFolder = 16;

struct Tname {
  AnsiString Name;
  // Negative for a zip or ARJ file whose contents have a block of their own and can be
  // entered; the absolute value is the size.
  int64_t Size = 0;
  TDateTime Date = 0;
  uint16_t Attr = 0;  // kAttrFolder for a folder, 0 for a file

  // Texts that most rows leave empty, kept in one block made when one of them is set: the
  // folder and archive name of a search hit, the description summary (the category in the
  // overview).
  const AnsiString& Folder() const { return rare_ ? rare_->folder : Empty(); }
  const AnsiString& Text() const { return rare_ ? rare_->text : Empty(); }
  const AnsiString& Archive() const { return rare_ ? rare_->archive : Empty(); }
  void SetFolder(AnsiString s) { Set(&Rare::folder, std::move(s)); }
  void SetText(AnsiString s) { Set(&Rare::text, std::move(s)); }
  void SetArchive(AnsiString s) { Set(&Rare::archive, std::move(s)); }

  Tname() = default;
  Tname(const Tname& o) : Name(o.Name), Size(o.Size), Date(o.Date), Attr(o.Attr) {
    if (o.rare_) rare_ = std::make_unique<Rare>(*o.rare_);
  }
  Tname(Tname&&) noexcept = default;
  Tname& operator=(const Tname& o) {
    if (this != &o) *this = Tname(o);
    return *this;
  }
  Tname& operator=(Tname&&) noexcept = default;
  ~Tname() = default;

  static void* operator new(size_t bytes) { return SlabNew(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { SlabDelete(p, bytes); }

 private:
  struct Rare {
    AnsiString folder, text, archive;
  };
  void Set(AnsiString Rare::*field, AnsiString s) {
    if (!rare_) {
      if (s.empty()) return;
      rare_ = std::make_unique<Rare>();
    }
    (*rare_).*field = std::move(s);
    if (rare_->folder.empty() && rare_->text.empty() && rare_->archive.empty()) rare_.reset();
  }
  static const AnsiString& Empty() {
    static const AnsiString empty;
    return empty;
  }
  std::unique_ptr<Rare> rare_;  // null while all three are empty
};

inline bool IsFolderRow(const Tname& n) { return (n.Attr & kAttrFolder) != 0; }
// The ".." row; the length first, as it lies in the record and the name's bytes elsewhere.
inline bool IsDotDotRow(const Tname& n) { return n.Name.size() == 2 && n.Name == ".."; }
inline bool IsEnterableRow(const Tname& n) { return !IsFolderRow(n) && n.Size < 0; }
inline int64_t RowSize(const Tname& n) { return n.Size < 0 ? -n.Size : n.Size; }
