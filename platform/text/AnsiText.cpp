/*
 * Converts text between Windows-1252 bytes, UTF-16 and UTF-8, recognises the encoding of text
 * files, and applies the 1252 and wide case rules used for comparing and trimming. 1252 and UTF-16
 * differ only in the 0x80..0x9F bytes, which go through the kHigh table. UTF-8 to UTF-16 escapes
 * invalid bytes as lone surrogates that WideToUtf8 turns back into the same bytes, and 1252 to
 * UTF-8 is chained through UTF-16. TextFileToAnsi and Utf8TextToAnsi build on these conversions,
 * and the Ansi case and compare functions share UpperByte and LowerByte.
 */
#include "platform/text/AnsiText.h"

#include <string_view>

namespace {

// 0x80..0x9F of Windows-1252; unassigned bytes map to their C1 code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ASCII letters and 0xE0..0xFE (except 0xF7) move down by 32; the four 1252 pairs outside those
// ranges are listed one by one, and every other byte is unchanged.
unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: break;
  }
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

// This mirrors UpperByte: 0xC0..0xDE (except 0xD7) move up by 32.
unsigned char LowerByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: break;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

// The unsigned cast keeps bytes of 0x80 and above from counting as blank; every control byte does
// count.
bool IsBlank8(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsBlank16(char16_t c) { return c <= u' '; }

}  // namespace

WideChar AnsiCharToWide(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

// U+20AC is found at index 0 and gives 0x80; U+0081 is found at index 1 and gives 0x81 back, so
// every byte survives a round trip.
char WideCharToAnsi(WideChar c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

WideString AnsiToWide(const AnsiString& s) {
  WideString r(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) r[i] = AnsiCharToWide(static_cast<unsigned char>(s[i]));
  return r;
}

AnsiString WideToAnsi(const WideString& s) {
  // The result is sized for the worst case and shrunk at the end, because a surrogate pair takes
  // two units but yields one byte.
  AnsiString r(s.size(), '\0');
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c < 0x80) {
      r[n++] = static_cast<char>(c);
      continue;
    }
    // A surrogate pair is one character without a 1252 byte.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;
    // For a pair, c is the high half, which has no 1252 byte, so the pair gives one "?".
    r[n++] = WideCharToAnsi(c);
  }
  r.resize(n);
  return r;
}

WideString Utf8ToWide(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n && p[i] < 0x80) ++i;
  WideString r(p, p + i);  // the ASCII front in one go
  if (i == n) return r;
  r.reserve(n);
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) { r.push_back(c); ++i; continue; }
    int len = 0;
    char32_t cp = 0, min = 0;
    // The lead byte gives the length and its payload bits; continuation bytes and 0xF8..0xFF leave
    // len at 0 and count as invalid.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    // Only the bad byte is escaped, as 0xDC00 + c (always U+DC80..U+DCFF since c >= 0x80), and the
    // bytes after it are read again: C3 followed by "(" gives U+DCC3 and then "(".
    if (!ok) { r.push_back(static_cast<char16_t>(0xDC00 + c)); ++i; continue; }
    // U+1F600 gives 0xF600 after the subtraction, then D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return r;
}

std::string WideToUtf8(const WideString& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      r.push_back(static_cast<char>(c - 0xDC00));  // escaped raw byte
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      r.push_back(static_cast<char>(0xC0 | (c >> 6)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      r.push_back(static_cast<char>(0xE0 | (c >> 12)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xF0 | (c >> 18)));
      r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return r;
}

std::string AnsiToUtf8(const AnsiString& s) { return WideToUtf8(AnsiToWide(s)); }
AnsiString Utf8ToAnsi(const std::string& s) { return WideToAnsi(Utf8ToWide(s)); }

namespace {

// The UTF-16 text from its second character on; big says the byte order.
AnsiString Utf16ToAnsi(const std::string& bytes, bool big) {
  WideString wide;
  wide.reserve(bytes.size() / 2);
  // Starts after the two mark bytes; an odd final byte is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
    wide.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  return WideToAnsi(wide);
}

// The UTF-8 text as UTF-16 when every byte belongs to a valid sequence.
bool ValidUtf8(const std::string& bytes, WideString& wide) {
  wide = Utf8ToWide(bytes);
  // An escaped byte, unlike the low half of a pair, follows no high half.
  for (size_t i = 0; i < wide.size(); ++i)
    if (wide[i] >= 0xDC80 && wide[i] <= 0xDCFF && (i == 0 || wide[i - 1] < 0xD800 || wide[i - 1] > 0xDBFF))
      return false;
  return true;
}

bool HasHighByte(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The 1252 byte of the UTF-8 sequence at p (n bytes left), or 0 when p holds no whole, shortest
// sequence of a character that 1252 has. C1 controls never come from an editor and count as none.
char Utf8SequenceAs1252(const unsigned char* p, size_t n) {
  char32_t c;
  // Two-byte sequences begin at C2, because C0 and C1 could only encode overlong forms. C3 A4
  // gives (3 << 6) | 0x24 = 0xE4.
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    if (n < 2 || (p[1] & 0xC0) != 0x80) return 0;
    c = (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    if (n < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
    c = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    // Three-byte forms below U+0800, and surrogates, are rejected like any other invalid sequence.
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  } else {
    return 0;  // ASCII, a continuation byte, or a four-byte sequence (nothing 1252 has)
  }
  // U+0080..U+009F are refused here even though WideCharToAnsi would map some of them.
  if (c < 0xA0) return 0;
  const char byte = WideCharToAnsi(static_cast<WideChar>(c));
  return byte == '?' ? 0 : byte;
}

}  // namespace

AnsiString TextFileToAnsi(std::string bytes) {
  // On text shorter than a mark, compare sees fewer bytes than the mark and reports no match.
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return Utf16ToAnsi(bytes, false);
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return Utf16ToAnsi(bytes, true);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // Text with no byte of 0x80 or above is returned as it is.
  if (!HasHighByte(bytes)) return bytes;
  AnsiString out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const char byte = Utf8SequenceAs1252(p + i, n - i);
    if (byte != 0) {
      out.push_back(byte);
      // Only two- and three-byte sequences can yield a byte, so the step depends only on the lead.
      i += p[i] >= 0xE0 ? 3 : 2;
    } else {
      out.push_back(static_cast<char>(p[i]));
      ++i;
    }
  }
  return out;
}

bool Utf8TextToAnsi(const std::string& bytes, AnsiString& out, bool cut) {
  out.clear();
  const bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::string_view text(bytes);
  if (mark) text.remove_prefix(3);
  if (cut) {
    // Back over continuation bytes to the last lead byte; drop it when its sequence is short.
    size_t i = text.size(), back = 0;
    while (i > 0 && back < 3 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i, ++back;
    if (i > 0) {
      const auto lead = static_cast<unsigned char>(text[i - 1]);
      const size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      if (need > back) text = text.substr(0, i - 1);
    }
  }
  // Plain ASCII without a mark is not reported as UTF-8. The mark alone leaves empty text, which
  // is valid and gives true with empty out.
  if (!mark && !HasHighByte(text)) return false;
  WideString wide;
  // Any escaped byte makes the whole text fail, and out stays empty because it was cleared at the
  // start.
  if (!ValidUtf8(std::string(text), wide)) return false;
  out = WideToAnsi(wide);
  return true;
}

char AnsiUpperChar(char c) { return static_cast<char>(UpperByte(static_cast<unsigned char>(c))); }
char AnsiLowerChar(char c) { return static_cast<char>(LowerByte(static_cast<unsigned char>(c))); }

AnsiString AnsiUpperCase(const AnsiString& s) {
  AnsiString r(s);
  for (auto& c : r) c = AnsiUpperChar(c);
  return r;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString r(s);
  for (auto& c : r) c = AnsiLowerChar(c);
  return r;
}

AnsiString UpperCase(const AnsiString& s) {
  AnsiString r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

WideChar WideUpperChar(WideChar c) {
  // 0xFF maps to U+0178 rather than 0x9F, and U+0080..U+009F stay unchanged, because in UTF-16
  // they are C1 controls, not 1252 letters.
  if (c < 0x100) {
    if (c == 0xFF) return 0x178;
    if (c >= 0x80 && c < 0xA0) return c;
    return static_cast<WideChar>(UpperByte(static_cast<unsigned char>(c)));
  }
  // U+0101 is odd and becomes U+0100; U+013A lies in a shifted range, so even means lower and it
  // becomes U+0139.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower (with the 0x139..0x148 and 0x179..0x17E shift).
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (shifted) return (c % 2 == 0) ? static_cast<WideChar>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<WideChar>(c - 1) : c;
  }
  // The range skips U+03C2, which has no upper form of its own here.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WideChar>(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<WideChar>(c - 32);               // Cyrillic
  // U+0450..U+045F map to U+0400..U+040F, 80 lower.
  if (c >= 0x450 && c <= 0x45F) return static_cast<WideChar>(c - 80);
  return c;
}

WideChar WideLowerChar(WideChar c) {
  if (c < 0x100) {
    if (c >= 0x80 && c < 0xA0) return c;
    return static_cast<WideChar>(LowerByte(static_cast<unsigned char>(c)));
  }
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (shifted) return (c % 2 == 1) ? static_cast<WideChar>(c + 1) : c;
    return (c % 2 == 0) ? static_cast<WideChar>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<WideChar>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<WideChar>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<WideChar>(c + 80);
  return c;
}

WideString WideUpperCase(const WideString& s) {
  WideString r(s);
  for (auto& c : r)
    c = c < 0x80 ? (c >= u'a' && c <= u'z' ? static_cast<WideChar>(c - 32) : c) : WideUpperChar(c);
  return r;
}

WideString WideLowerCase(const WideString& s) {
  WideString r(s);
  for (auto& c : r) c = WideLowerChar(c);
  return r;
}

int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  // Bytes are compared as unsigned upper-case values, so letters of 0x80 and above sort after
  // ASCII: "abc" against "ABD" gives -1 at the third byte, and "ab" against "abc" gives -1 by
  // length.
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = UpperByte(static_cast<unsigned char>(a[i]));
    unsigned char y = UpperByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(const AnsiString& a, const AnsiString& b) {
  // The length test comes first and skips the byte loop for texts of different length.
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(const AnsiString& a, const AnsiString& b) {
  int c = a.compare(b);
  // This is a case-sensitive byte comparison, reduced to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int WideCompareText(const WideString& a, const WideString& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    WideChar x = WideUpperChar(a[i]), y = WideUpperChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool WideSameText(const WideString& a, const WideString& b) {
  return a.size() == b.size() && WideCompareText(a, b) == 0;
}

AnsiString TrimLeft(const AnsiString& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank8(s[i])) ++i;
  return s.substr(i);
}

AnsiString TrimRight(const AnsiString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank8(s[n - 1])) --n;
  return s.substr(0, n);
}

AnsiString Trim(const AnsiString& s) { return TrimRight(TrimLeft(s)); }

WideString TrimLeft(const WideString& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank16(s[i])) ++i;
  return s.substr(i);
}

WideString TrimRight(const WideString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank16(s[n - 1])) --n;
  return s.substr(0, n);
}

WideString Trim(const WideString& s) { return TrimRight(TrimLeft(s)); }
