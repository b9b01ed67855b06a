// Text search, cut, case, pad, replace and the counts suffix.
#include <vector>

#include "platform/text/Exceptions.h"
#include "services/Utili2_text.h"

namespace {

template <class S>
S Left(const S& t, int n) {
  if (n <= 0) return S();
  return t.substr(0, size_t(n));
}

template <class S>
S From(const S& t, int n) {
  if (n <= 1) return t;
  if (size_t(n) > t.size()) return S();
  return t.substr(size_t(n) - 1);
}

template <class S>
S Cut(const S& t, int n) {
  if (n <= 0) return t;
  if (size_t(n) >= t.size()) return S();
  return t.substr(0, t.size() - size_t(n));
}

template <class S>
void Split(S& text, const S& sep, bool keepSep, S& head) {
  size_t p = sep.empty() ? S::npos : text.find(sep);
  if (p == S::npos) {
    head = text;
    text.clear();
    return;
  }
  head = text.substr(0, keepSep ? p + sep.size() : p);
  text.erase(0, p + sep.size());
}

// One pass over `hay` (searched in `key` form) building the result from `text`.
template <class S>
S ReplaceLinear(const S& text, const S& hay, const S& key, const S& repl) {
  S r;
  size_t pos = 0;
  for (size_t p = hay.find(key); p != S::npos; p = hay.find(key, pos)) {
    r.append(text, pos, p - pos);
    r += repl;
    pos = p + key.size();
  }
  r.append(text, pos, S::npos);
  return r;
}

template <class S>
S Dupe(const S& t, int n) {
  if (n > 255) throw ERangeError(A("Fehler bei Bereichsprüfung"));
  S r;
  if (n <= 0) return r;
  r.reserve(t.size() * size_t(n));
  for (int i = 0; i < n; ++i) r += t;
  return r;
}

AnsiString ToLower8(const WideString& s) { return AnsiLowerCase(WideToAnsi(s)); }

}  // namespace

// ---- character tests ----

bool StrHasOnlyChars(const AnsiString& Text, const AnsiString& Allowed) {
  return Text.find_first_not_of(Allowed) == AnsiString::npos;
}
bool IsDigitsOnly(const AnsiString& Text) { return StrHasOnlyChars(Text, "0123456789"); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsNumericCharW(WideChar c) { return c >= u'0' && c <= u'9'; }

// ---- search, split and cut ----

AnsiString FirstDelimiter(const AnsiString& Delimiters, const AnsiString& Text) {
  if (Delimiters.empty()) return AnsiString();
  size_t p = Text.find_first_of(Delimiters);
  return p == AnsiString::npos ? AnsiString() : AnsiString(1, Text[p]);
}

int PosW(const WideString& Sub, const WideString& Text) {
  if (Sub.empty() || Text.empty()) return -1;
  size_t p = Text.find(Sub);
  return p == WideString::npos ? -1 : int(p) + 1;
}

int LastPosW(const WideString& Sub, const WideString& Text) {
  if (Sub.empty() || Sub.size() > Text.size()) return 0;
  size_t p = Text.rfind(Sub);
  return p == WideString::npos ? 0 : int(p) + 1;
}

bool ContainsW(const WideString& Sub, const WideString& Text) {
  return !Sub.empty() && Text.find(Sub) != WideString::npos;
}
bool ContainsW2(const WideString& Sub, const WideString& Text) { return PosW(Sub, Text) > 0; }

bool ContainsText(const AnsiString& Sub, const AnsiString& Text) {
  return !Sub.empty() && AnsiUpperCase(Text).find(AnsiUpperCase(Sub)) != AnsiString::npos;
}

int CountOccurrencesW(const WideString& Sub, const WideString& Text) {
  if (Sub.empty() || Text.empty()) return 0;
  int n = 0;
  for (size_t p = Text.find(Sub); p != WideString::npos; p = Text.find(Sub, p + Sub.size())) ++n;
  return n;
}

void SplitFirst(AnsiString& Text, const AnsiString& Sep, bool KeepSep, AnsiString& Head) {
  Split(Text, Sep, KeepSep, Head);
}
void SplitFirstW(WideString& Text, const WideString& Sep, bool KeepSep, WideString& Head) {
  Split(Text, Sep, KeepSep, Head);
}

WideString TextBeforeW(const WideString& Text, const WideString& Sub) {
  AnsiString t = WideToAnsi(Text), s = WideToAnsi(Sub);
  size_t p = s.empty() ? AnsiString::npos : t.find(s);
  return p == AnsiString::npos ? WideString() : AnsiToWide(t.substr(0, p));
}

WideString TextAfterW(const WideString& Text, const WideString& Sub) {
  AnsiString t = WideToAnsi(Text), s = WideToAnsi(Sub);
  size_t p = s.empty() ? AnsiString::npos : t.find(s);
  return p == AnsiString::npos ? WideString() : AnsiToWide(t.substr(p + s.size()));
}

AnsiString LeftStrA(const AnsiString& Text, int n) { return Left(Text, n); }
WideString LeftStrW(const WideString& Text, int n) { return Left(Text, n); }
WideString RightStrW(const WideString& Text, int n) {
  if (n <= 0) return WideString();
  if (size_t(n) >= Text.size()) return Text;
  return Text.substr(Text.size() - size_t(n));
}
AnsiString CopyFrom(const AnsiString& Text, int n) { return From(Text, n); }
WideString CopyFromW(const WideString& Text, int n) { return From(Text, n); }
AnsiString CutRight(const AnsiString& Text, int n) { return Cut(Text, n); }
WideString CutRightW(const WideString& Text, int n) { return Cut(Text, n); }

bool StartsWith(const AnsiString& Text, const AnsiString& Prefix) {
  return Text.compare(0, Prefix.size(), Prefix) == 0 && Text.size() >= Prefix.size();
}
bool StartsWithW(const WideString& Text, const WideString& Prefix) {
  return Text.size() >= Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0;
}
bool StartsWithTextW(const WideString& Text, const WideString& Prefix) {
  return StartsWith(ToLower8(Text), ToLower8(Prefix));
}
bool EndsWithTextW(const WideString& Text, const WideString& Suffix) {
  AnsiString t = ToLower8(Text), s = ToLower8(Suffix);
  return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
}
bool EndsWithW(const WideString& Text, const WideString& Suffix) {
  return Text.size() >= Suffix.size() &&
         Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

WideString ExtractExtUpperW(const WideString& FileName) {
  size_t p = FileName.find_last_of(u".\\:");
  if (p == WideString::npos || FileName[p] != u'.') return WideString();
  return WideUpperCase(FileName.substr(p + 1));
}

// ---- case and trimming ----

AnsiString UpperStr(const AnsiString& Text) { return AnsiUpperCase(Text); }
AnsiString LowerStr(const AnsiString& Text) { return AnsiLowerCase(Text); }
WideString LowerW(const WideString& Text) { return WideLowerCase(Text); }
AnsiString TrimStr(const AnsiString& Text) { return Trim(Text); }
WideString TrimW(const WideString& Text) { return Trim(Text); }

WideString CapitalizeWords(const WideString& Text) {
  static const AnsiString marks = "-():&.#, ";
  AnsiString s = Trim(WideToAnsi(Text));
  bool up = true;
  for (char& c : s) {
    if (up) c = AnsiUpperChar(c);
    up = marks.find(c) != AnsiString::npos;
  }
  return AnsiToWide(s);
}

// ---- choice, join, repeat, pad ----

AnsiString JaNein(bool Flag) { return Flag ? "Ja" : "Nein"; }
AnsiString IfStr(bool Flag, const AnsiString& a, const AnsiString& b) { return Flag ? a : b; }
WideString IfStrW(bool Flag, const WideString& a, const WideString& b) { return Flag ? a : b; }
int IfInt(bool Flag, int a, int b) { return Flag ? a : b; }
AnsiString SingularPlural(const AnsiString& Singular, const AnsiString& Plural, int Count) {
  return Count == 1 ? Singular : Plural;
}
AnsiString JoinIfBoth(const AnsiString& a, const AnsiString& b) {
  return (!a.empty() && !b.empty()) ? a + b : AnsiString();
}
AnsiString JoinIfAll(const AnsiString& a, const AnsiString& b, const AnsiString& c) {
  return (!a.empty() && !b.empty() && !c.empty()) ? a + b + c : AnsiString();
}
AnsiString DupeStr(const AnsiString& Text, int n) { return Dupe(Text, n); }
WideString DupeStrW(const WideString& Text, int n) { return Dupe(Text, n); }

AnsiString PadStr(const AnsiString& Text, int Width) {
  if (Width == 0) return AnsiString();
  const size_t w = size_t(Width < 0 ? -int64_t(Width) : Width);
  if (Text.size() == w) return Text;
  AnsiString t = Trim(Text);
  if (t.size() > w) t.resize(w);
  AnsiString pad(w - t.size(), ' ');
  return Width > 0 ? t + pad : pad + t;
}

// ---- replacing ----

WideString ReplaceAllWCore(const WideString& Text, const WideString& Old, const WideString& New) {
  if (Old == New || Old.empty() || Text.empty() || Text.size() < Old.size()) return Text;
  // Pass 1: match positions, non-overlapping, left to right.
  std::vector<size_t> hits;
  hits.reserve(Text.size() / Old.size() + 1);
  const size_t last = Text.size() - Old.size();
  for (size_t i = 0; i <= last;) {
    if (Text[i] == Old[0] && Text.compare(i, Old.size(), Old) == 0) {
      hits.push_back(i);
      i += Old.size();
    } else {
      ++i;
    }
  }
  if (hits.empty()) return Text;
  // Pass 2: one allocation for the result.
  WideString r;
  r.reserve(Text.size() + hits.size() * New.size() - hits.size() * Old.size());
  size_t pos = 0;
  for (size_t h : hits) {
    r.append(Text, pos, h - pos);
    r += New;
    pos = h + Old.size();
  }
  r.append(Text, pos, WideString::npos);
  return r;
}

void ReplaceAll(AnsiString& Text, const AnsiString& Old, const AnsiString& New) {
  if (Old.empty()) return;
  Text = ReplaceLinear(Text, Text, Old, New);
}

void ReplaceAllW(WideString& Text, const WideString& Old, const WideString& New) {
  if (!Old.empty()) Text = ReplaceAllWCore(Text, Old, New);
}

void ReplaceAllText(AnsiString& Text, const AnsiString& Old, const AnsiString& New) {
  if (Old.empty()) return;
  // 1252 upper-casing maps byte to byte, so positions in the upper-case copy hold.
  Text = ReplaceLinear(Text, AnsiUpperCase(Text), AnsiUpperCase(Old), New);
}

void ReplaceAllTextW(WideString& Text, const WideString& Old, const WideString& New) {
  AnsiString t = WideToAnsi(Text);
  ReplaceAllText(t, WideToAnsi(Old), WideToAnsi(New));
  Text = AnsiToWide(t);
}

WideString EncodeLineBreaks(const WideString& Text) { return ReplaceAllWCore(Text, u"\r\n", u"\u00FE"); }
WideString DecodeLineBreaks(const WideString& Text) { return ReplaceAllWCore(Text, u"\u00FE", u"\r\n"); }

AnsiString DosUmlautsToAnsi(const AnsiString& Text) {
  AnsiString r = Text;
  for (char& c : r) {
    switch (static_cast<unsigned char>(c)) {
      case 0x8E: c = '\xC4'; break;
      case 0x99: c = '\xD6'; break;
      case 0x9A: c = '\xDC'; break;
      case 0x84: c = '\xE4'; break;
      case 0x94: c = '\xF6'; break;
      case 0x81: c = '\xFC'; break;
      case 0xE1: c = '\xDF'; break;
      case 0xF8: c = '\xB0'; break;
      case 0xAF: c = '\xBB'; break;
      case 0xAE: c = '\xAB'; break;
      default: break;
    }
  }
  return r;
}

// ---- counts suffix ----

namespace {
AnsiString CountPart(int v) { return v == 0 ? AnsiString("-") : FormatInt(true, v); }
}  // namespace

WideString FormatCounts(int a, int b, int c) {
  if (a == -1000) return WideString();
  AnsiString s = "(";
  if (a == -2) s += "?";
  else if (a == 0) s += "-";
  else if (a > 0) s += FormatInt(true, a);
  if (b != -1000) s += "/" + CountPart(b);
  if (c != -1000) s += "/" + CountPart(c);
  return AnsiToWide(s + ")");
}

WideString AppendCounts(const WideString& Text, int a, int b, int c) {
  WideString r = StripCounts(Text);
  if (a != -1000) r += u" " + FormatCounts(a, b, c);
  return r;
}

WideString StripCounts(const WideString& Text) {
  size_t p = Text.rfind(u'(');
  return Trim(p == WideString::npos ? Text : Text.substr(0, p));
}

int ParseCounts(const WideString& Text) {
  AnsiString s = WideToAnsi(Text);
  size_t p = s.rfind('(');
  if (p != AnsiString::npos) s.erase(0, p + 1);
  size_t q = s.find(')');
  if (q == AnsiString::npos) return -1000;
  s.resize(q);
  size_t slash = s.find('/');
  if (slash != AnsiString::npos) s.resize(slash);
  s = Trim(s);
  if (s == "?") return -2;
  int64_t v = StrToInt64Safe(s, false);
  return static_cast<int>(v);
}
