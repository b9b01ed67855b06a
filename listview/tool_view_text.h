#pragma once
// A cell's text in one word. Texts of digits and ".,: -/" (sizes, dates, numbers) take half a
// byte a character, other texts below 256 a byte, the rest two; up to fourteen such half bytes or
// seven bytes stand in the word itself, longer texts in a slab block holding the length and the
// characters. The empty text is the word 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/AnsiText.h"

class TCellText {
 public:
  TCellText() = default;
  explicit TCellText(std::u16string_view s) { Store(s); }
  TCellText(const TCellText& other) { Store(other); }
  TCellText(TCellText&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  TCellText& operator=(const TCellText& other);
  TCellText& operator=(TCellText&& other) noexcept;
  TCellText& operator=(std::u16string_view s);
  ~TCellText() { Free(); }

  bool empty() const { return bits_ == 0; }
  size_t size() const;
  char16_t operator[](size_t i) const;
  WideString Str() const;
  // out = the text, in out's room when it is large enough.
  void CopyTo(WideString& out) const;
  // Code-unit order, as WideString compares: < 0, 0, > 0.
  int Compare(std::u16string_view s) const;
  int Compare(const TCellText& other) const;
  bool operator==(std::u16string_view s) const;
  bool operator==(const TCellText& other) const { return Compare(other) == 0; }
  // The same value for a text and its WideString.
  size_t Hash() const;
  static size_t Hash(std::u16string_view s);

  // How the characters are kept (for tests): bytes, two bytes, half bytes.
  enum Form : uint32_t { fmBytes, fmWide, fmHalves };
  Form KeptForm() const;
  bool KeptInline() const { return (bits_ & 1u) != 0; }

  // The characters as read by one of three readers (see the source).
  struct Span {
    Form form = fmBytes;
    const unsigned char* data = nullptr;
    size_t size = 0;
    unsigned char local[8];
  };

 private:
  void Read(Span& s) const;
  void Store(std::u16string_view s);
  void Store(const TCellText& other);
  void Free() noexcept;
  uint64_t bits_ = 0;
};
