/*
 * Keeps a cell's text in a single 64-bit word and reads it back in any of three packings. Store
 * picks the smallest form: half bytes for the sixteen characters of kHalves, one byte for code
 * units up to 0xFF, two bytes otherwise. Short half-byte or byte texts are packed into the word,
 * and the rest go into a slab block whose head holds the length and form. Read turns either layout
 * into a Span, and Visit hands the matching reader to a generic lambda, so comparing, hashing and
 * copying see plain code units whatever the form. Free and Store(other) rebuild the block size
 * from its head.
 */
#include "listview/tool_view_text.h"

#include <algorithm>
#include <cstring>

#include "platform/system/Slabs.h"

// The word: 0 is the empty text; low bits 01: byte 0 holds the length times four, bytes 1-7 the
// characters; low bits 11: byte 0 holds the length times four, bytes 1-7 up to fourteen half
// bytes, the first in the low half; else the address of a block (16-aligned). A block starts
// with the length times four plus the form, then the characters (half bytes packed alike).

namespace {

// Indexed by a half-byte value; it must stay the exact inverse of HalfOf, or packed texts read
// back as other characters.
constexpr char16_t kHalves[16] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                  u'8', u'9', u'.', u',', u':', u' ', u'-', u'/'};
// Byte 0 of the word holds the length and tag, which leaves 7 bytes, or 14 half bytes, for
// characters.
constexpr size_t kInlineBytes = 7, kInlineHalves = 14;

int HalfOf(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  switch (c) {
    case u'.': return 10;
    case u',': return 11;
    case u':': return 12;
    case u' ': return 13;
    case u'-': return 14;
    case u'/': return 15;
    default: return -1;
  }
}

// Wide wins at the first unit above 0xFF; otherwise one character outside the sixteen drops the
// text to bytes.
TCellText::Form FormOf(std::u16string_view s) {
  TCellText::Form f = TCellText::fmHalves;
  for (char16_t c : s) {
    if (c > 0xFF) return TCellText::fmWide;
    if (f == TCellText::fmHalves && HalfOf(c) < 0) f = TCellText::fmBytes;
  }
  return f;
}

// Half bytes round up, so 5 characters take 3 bytes.
size_t CharBytes(TCellText::Form f, size_t n) { return f == TCellText::fmWide ? 2 * n : f == TCellText::fmHalves ? (n + 1) / 2 : n; }

// For half bytes the output is zeroed first because characters are OR-ed in, even indexes into the
// low half: "12:30" packs to 0x21, 0x3C, 0x00.
void Pack(TCellText::Form f, std::u16string_view s, unsigned char* out) {
  switch (f) {
    case TCellText::fmBytes:
      for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
      break;
    case TCellText::fmWide:
      std::memcpy(out, s.data(), 2 * s.size());
      break;
    case TCellText::fmHalves:
      std::memset(out, 0, (s.size() + 1) / 2);
      for (size_t i = 0; i < s.size(); ++i) out[i / 2] |= static_cast<unsigned char>(HalfOf(s[i]) << (4 * (i & 1)));
      break;
  }
}

// Readers of the three forms: the code unit at i.
struct Bytes {
  const unsigned char* p;
  unsigned operator()(size_t i) const { return p[i]; }
};
struct Wide {
  const unsigned char* p;
  unsigned operator()(size_t i) const {
    char16_t c;
    std::memcpy(&c, p + 2 * i, 2);
    return c;
  }
};
struct Halves {
  const unsigned char* p;
  unsigned operator()(size_t i) const { return kHalves[(p[i / 2] >> (4 * (i & 1))) & 15]; }
};
struct View {
  const char16_t* p;
  unsigned operator()(size_t i) const { return p[i]; }
};

// fmBytes falls into the default case.
template <class Fn> auto Visit(const TCellText::Span& s, Fn fn) {
  switch (s.form) {
    case TCellText::fmWide: return fn(Wide{s.data});
    case TCellText::fmHalves: return fn(Halves{s.data});
    default: return fn(Bytes{s.data});
  }
}

// When one text is a prefix of the other, the shorter sorts first.
template <class A, class B> int CompareUnits(A a, size_t na, B b, size_t nb) {
  const size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i) {
    const unsigned x = a(i), y = b(i);
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// FNV-1a over the code units, so that every form of a text hashes alike.
template <class R> size_t HashUnits(R r, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = r(i);
    // Both bytes of each unit are mixed in even for the byte and half forms, so a packed text
    // hashes like its u16string_view.
    h = (h ^ (c & 0xFFu)) * 0x100000001b3ull;
    h = (h ^ (c >> 8)) * 0x100000001b3ull;
  }
  return static_cast<size_t>(h);
}

uint32_t Head(const void* block) {
  uint32_t h;
  std::memcpy(&h, block, sizeof h);
  return h;
}

}  // namespace

// An empty word leaves the Span's defaults, size 0 and data null, which every caller's loop skips.
// An inline word is copied into s.local and data points there, so the Span must outlive any reader
// built from it.
void TCellText::Read(Span& s) const {
  if (bits_ == 0) return;
  if (KeptInline()) {
    std::memcpy(s.local, &bits_, sizeof bits_);
    // Inline words are never wide; wide texts always go to a block.
    s.form = (bits_ & 2u) ? fmHalves : fmBytes;
    s.size = s.local[0] >> 2;
    s.data = s.local + 1;
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bits_);
  const uint32_t h = Head(b);
  s.form = static_cast<Form>(h & 3u);
  s.size = h >> 2;
  s.data = b + sizeof h;
}

TCellText::Form TCellText::KeptForm() const {
  Span s;
  Read(s);
  return s.form;
}

// Overwrites bits_ without releasing it, so callers run Free first. "abc" is bytes, 3 ≤ 7, inline
// with byte 0 = (3<<2)|1 = 13.
void TCellText::Store(std::u16string_view s) {
  bits_ = 0;
  if (s.empty()) return;
  const Form f = FormOf(s);
  if ((f == fmHalves && s.size() <= kInlineHalves) || (f == fmBytes && s.size() <= kInlineBytes)) {
    unsigned char w[8] = {};
    w[0] = static_cast<unsigned char>((s.size() << 2) | (f == fmHalves ? 3u : 1u));
    Pack(f, s, w + 1);
    std::memcpy(&bits_, w, sizeof w);
    return;
  }
  // A nine-byte text such as "Kilobytes" takes a block of 4 + 9 = 13 bytes.
  const uint32_t head = static_cast<uint32_t>(s.size() << 2) | f;
  auto* p = static_cast<unsigned char*>(SlabNew(sizeof head + CharBytes(f, s.size())));
  std::memcpy(p, &head, sizeof head);
  Pack(f, s, p + sizeof head);
  bits_ = reinterpret_cast<uintptr_t>(p);
}

// A block is duplicated, so each object owns and frees its own.
void TCellText::Store(const TCellText& other) {
  bits_ = other.bits_;
  if (bits_ == 0 || KeptInline()) return;
  const uint32_t h = Head(reinterpret_cast<const void*>(other.bits_));
  const size_t bytes = sizeof h + CharBytes(static_cast<Form>(h & 3u), h >> 2);
  void* p = SlabNew(bytes);
  std::memcpy(p, reinterpret_cast<const void*>(other.bits_), bytes);
  bits_ = reinterpret_cast<uintptr_t>(p);
}

// SlabDelete needs the size, which is rebuilt from the head; the head must still match the block.
void TCellText::Free() noexcept {
  if (bits_ != 0 && !KeptInline()) {
    void* p = reinterpret_cast<void*>(bits_);
    const uint32_t h = Head(p);
    SlabDelete(p, sizeof h + CharBytes(static_cast<Form>(h & 3u), h >> 2));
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
  Free();
  Store(s);
  return *this;
}

size_t TCellText::size() const {
  if (bits_ == 0) return 0;
  if (KeptInline()) return (bits_ & 0xFFu) >> 2;
  return Head(reinterpret_cast<const void*>(bits_)) >> 2;
}

// i is not checked and must be below size().
char16_t TCellText::operator[](size_t i) const {
  Span s;
  Read(s);
  return static_cast<char16_t>(Visit(s, [i](auto r) { return r(i); }));
}

void TCellText::CopyTo(WideString& out) const {
  Span s;
  Read(s);
  out.resize(s.size);
  // Two-byte units copy straight; the other forms widen unit by unit.
  if (s.form == fmWide) {
    if (s.size) std::memcpy(out.data(), s.data, 2 * s.size);
    return;
  }
  Visit(s, [&](auto r) {
    for (size_t i = 0; i < s.size; ++i) out[i] = static_cast<char16_t>(r(i));
    return 0;
  });
}

WideString TCellText::Str() const {
  WideString out;
  CopyTo(out);
  return out;
}

int TCellText::Compare(std::u16string_view t) const {
  Span s;
  Read(s);
  return Visit(s, [&](auto r) { return CompareUnits(r, s.size, View{t.data()}, t.size()); });
}

int TCellText::Compare(const TCellText& other) const {
  Span a, b;
  Read(a);
  other.Read(b);
  return Visit(a, [&](auto ra) { return Visit(b, [&](auto rb) { return CompareUnits(ra, a.size, rb, b.size); }); });
}

// Length is checked first so texts of different sizes skip the walk.
bool TCellText::operator==(std::u16string_view s) const { return size() == s.size() && Compare(s) == 0; }

size_t TCellText::Hash(std::u16string_view s) { return HashUnits(View{s.data()}, s.size()); }

size_t TCellText::Hash() const {
  Span s;
  Read(s);
  return Visit(s, [&](auto r) { return HashUnits(r, s.size); });
}
