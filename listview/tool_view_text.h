#pragma once
// A cell's text in one word: up to seven characters below 256 stand in the word itself, longer
// texts in a slab block holding the length and the characters, one byte each when every
// character is below 256, else two. The empty text is the word 0.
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

 private:
  // A block: the characters times two plus 1 when they take two bytes, then the characters.
  struct Block {
    uint32_t head;
    size_t Size() const { return head >> 1; }
    bool Wide() const { return (head & 1u) != 0; }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(head); }
    size_t Bytes(size_t n) const { return sizeof(head) + (Wide() ? 2 * n : n); }
  };
  static constexpr size_t kInline = 7;
  bool IsInline() const { return (bits_ & 1u) != 0; }
  const Block* block() const { return reinterpret_cast<const Block*>(bits_); }
  unsigned char InlineAt(size_t i) const { return static_cast<unsigned char>(bits_ >> (8 * (i + 1))); }
  // The text as one of two spans; exactly one is set unless the text is empty.
  struct Span {
    const unsigned char* narrow = nullptr;
    const char16_t* wide = nullptr;
    size_t size = 0;
    unsigned char local[kInline];
  };
  void Read(Span& s) const;
  void Store(std::u16string_view s);
  void Store(const TCellText& other);
  void Free() noexcept;
  uint64_t bits_ = 0;
};
