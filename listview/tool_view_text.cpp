#include "listview/tool_view_text.h"

#include <algorithm>
#include <cstring>

#include "platform/system/Slabs.h"

namespace {

bool AllNarrow(std::u16string_view s) {
  for (char16_t c : s)
    if (c > 0xFF) return false;
  return true;
}

// FNV-1a over the code units, so that a narrow and a wide form hash alike.
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
inline uint64_t FnvStep(uint64_t h, char16_t c) {
  h = (h ^ (c & 0xFFu)) * kFnvPrime;
  return (h ^ (c >> 8)) * kFnvPrime;
}

template <class A, class B> int CompareUnits(const A* a, size_t na, const B* b, size_t nb) {
  const size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i) {
    const unsigned x = a[i], y = b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

void TCellText::Read(Span& s) const {
  if (bits_ == 0) return;
  if (IsInline()) {
    s.size = (bits_ & 0xFFu) >> 1;
    for (size_t i = 0; i < s.size; ++i) s.local[i] = InlineAt(i);
    s.narrow = s.local;
    return;
  }
  const Block* b = block();
  s.size = b->Size();
  if (b->Wide()) s.wide = reinterpret_cast<const char16_t*>(b->Bytes());
  else s.narrow = b->Bytes();
}

void TCellText::Store(std::u16string_view s) {
  bits_ = 0;
  if (s.empty()) return;
  const bool narrow = AllNarrow(s);
  if (narrow && s.size() <= kInline) {
    uint64_t v = (uint64_t{s.size()} << 1) | 1u;
    for (size_t i = 0; i < s.size(); ++i) v |= uint64_t{static_cast<unsigned char>(s[i])} << (8 * (i + 1));
    bits_ = v;
    return;
  }
  const uint32_t head = static_cast<uint32_t>(s.size() << 1) | (narrow ? 0u : 1u);
  const size_t bytes = sizeof(uint32_t) + (narrow ? s.size() : 2 * s.size());
  auto* p = static_cast<unsigned char*>(SlabNew(bytes));
  std::memcpy(p, &head, sizeof head);
  unsigned char* chars = p + sizeof head;
  if (narrow) {
    for (size_t i = 0; i < s.size(); ++i) chars[i] = static_cast<unsigned char>(s[i]);
  } else {
    std::memcpy(chars, s.data(), 2 * s.size());
  }
  bits_ = reinterpret_cast<uintptr_t>(p);
}

void TCellText::Store(const TCellText& other) {
  bits_ = other.bits_;
  if (bits_ == 0 || IsInline()) return;
  const Block* b = other.block();
  const size_t bytes = b->Bytes(b->Size());
  void* p = SlabNew(bytes);
  std::memcpy(p, b, bytes);
  bits_ = reinterpret_cast<uintptr_t>(p);
}

void TCellText::Free() noexcept {
  if (bits_ != 0 && !IsInline()) {
    const Block* b = block();
    SlabDelete(const_cast<Block*>(b), b->Bytes(b->Size()));
  }
  bits_ = 0;
}

TCellText& TCellText::operator=(const TCellText& other) {
  if (&other != this) {
    Free();
    Store(other);
  }
  return *this;
}

TCellText& TCellText::operator=(TCellText&& other) noexcept {
  if (&other != this) {
    Free();
    bits_ = other.bits_;
    other.bits_ = 0;
  }
  return *this;
}

TCellText& TCellText::operator=(std::u16string_view s) {
  // The view may point into this text's own characters (never for a WideString, but cheap to keep).
  TCellText made(s);
  return *this = std::move(made);
}

size_t TCellText::size() const {
  if (bits_ == 0) return 0;
  if (IsInline()) return (bits_ & 0xFFu) >> 1;
  return block()->Size();
}

char16_t TCellText::operator[](size_t i) const {
  if (IsInline()) return InlineAt(i);
  const Block* b = block();
  if (b->Wide()) return reinterpret_cast<const char16_t*>(b->Bytes())[i];
  return b->Bytes()[i];
}

void TCellText::CopyTo(WideString& out) const {
  Span s;
  Read(s);
  if (s.wide) {
    out.assign(s.wide, s.size);
    return;
  }
  out.resize(s.size);
  for (size_t i = 0; i < s.size; ++i) out[i] = s.narrow[i];
}

WideString TCellText::Str() const {
  WideString out;
  CopyTo(out);
  return out;
}

int TCellText::Compare(std::u16string_view t) const {
  Span s;
  Read(s);
  if (s.wide) return CompareUnits(s.wide, s.size, t.data(), t.size());
  return CompareUnits(s.narrow, s.size, t.data(), t.size());
}

int TCellText::Compare(const TCellText& other) const {
  Span a, b;
  Read(a);
  other.Read(b);
  if (a.wide) {
    if (b.wide) return CompareUnits(a.wide, a.size, b.wide, b.size);
    return CompareUnits(a.wide, a.size, b.narrow, b.size);
  }
  if (b.wide) return CompareUnits(a.narrow, a.size, b.wide, b.size);
  return CompareUnits(a.narrow, a.size, b.narrow, b.size);
}

bool TCellText::operator==(std::u16string_view t) const { return size() == t.size() && Compare(t) == 0; }

size_t TCellText::Hash(std::u16string_view s) {
  uint64_t h = kFnvBasis;
  for (char16_t c : s) h = FnvStep(h, c);
  return static_cast<size_t>(h);
}

size_t TCellText::Hash() const {
  Span s;
  Read(s);
  uint64_t h = kFnvBasis;
  if (s.wide) {
    for (size_t i = 0; i < s.size; ++i) h = FnvStep(h, s.wide[i]);
  } else {
    for (size_t i = 0; i < s.size; ++i) h = FnvStep(h, s.narrow[i]);
  }
  return static_cast<size_t>(h);
}
