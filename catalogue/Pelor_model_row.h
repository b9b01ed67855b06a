#pragma once
// The record on every row of the main window's tree and list and of the search window's hit
// list.
#include <cstdint>

#include "platform/system/Slabs.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

inline constexpr uint16_t kAttrFolder = 16;

struct Tname {
  AnsiString Name;
  AnsiString Folder;
  AnsiString Text;     // description summary, or the category in the overview
  AnsiString Archive;  // archive name (search hits)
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
