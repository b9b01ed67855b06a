#include "catalogue/SuchText_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Find.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_job.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"

AnsiString LastSearchTerm;

namespace {

constexpr const char* kSection = "Suchen";

#if defined(__x86_64__)
bool HaveAvx2() { return VectorLevel() >= TVectorLevel::Avx2; }
bool HaveAvx512() { return VectorLevel() >= TVectorLevel::Avx512; }
#endif

const std::array<unsigned char, 256>& UpperTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
    return t;
  }();
  return table;
}

AnsiString Upper(std::string_view s) {
  const auto& up = UpperTable();
  AnsiString r(s.size(), '\0');
  for (size_t k = 0; k < s.size(); ++k) r[k] = static_cast<char>(up[static_cast<unsigned char>(s[k])]);
  return r;
}

// Case-blind containment of an upper-cased term, without copying the line.
bool ContainsUpper(std::string_view line, std::string_view upperTerm) {
  if (upperTerm.empty()) return true;
  if (line.size() < upperTerm.size()) return false;
  const auto& up = UpperTable();
  const unsigned char first = static_cast<unsigned char>(upperTerm[0]);
  const size_t last = line.size() - upperTerm.size();
  for (size_t p = 0; p <= last; ++p) {
    if (up[static_cast<unsigned char>(line[p])] != first) continue;
    size_t k = 1;
    while (k < upperTerm.size() &&
           up[static_cast<unsigned char>(line[p + k])] == static_cast<unsigned char>(upperTerm[k]))
      ++k;
    if (k == upperTerm.size()) return true;
  }
  return false;
}

// Finds an upper-cased term case-blind in a whole buffer: the bytes that fold to the term's
// rarest character (counted in the buffer's first 16 KiB) are looked for with memchr, or 16 at
// a time when more than two fold to it or it is frequent (then together with the second rarest
// character), and each candidate is compared through the table. Same hits as ContainsUpper
// line by line, since a term holds no line break.
class TTermFinder {
 public:
  TTermFinder(std::string_view upperTerm, std::string_view sample) : term_(upperTerm) {
    if (term_.empty() || term_.find_first_of("\r\n") != std::string_view::npos) return;
    const auto& up = UpperTable();
    // Sample bytes by their upper-case form, four tables apart so that the counts do not wait
    // for each other.
    std::array<std::array<uint32_t, 256>, 4> part{};
    const std::string_view head = sample.substr(0, 16384);
    size_t k0 = 0;
    for (; k0 + 4 <= head.size(); k0 += 4)
      for (int j = 0; j < 4; ++j) ++part[j][up[static_cast<unsigned char>(head[k0 + j])]];
    for (; k0 < head.size(); ++k0) ++part[0][up[static_cast<unsigned char>(head[k0])]];
    std::array<uint32_t, 256> folded{};
    for (int c = 0; c < 256; ++c) folded[c] = part[0][c] + part[1][c] + part[2][c] + part[3][c];
    for (size_t k = 1; k < term_.size(); ++k)
      if (folded[static_cast<unsigned char>(term_[k])] < folded[static_cast<unsigned char>(term_[key_])])
        key_ = k;
    for (int c = 0; c < 256; ++c)
      if (up[c] == static_cast<unsigned char>(term_[key_])) {
        if (count_ < 4) bytes_[count_] = static_cast<char>(c);
        ++count_;
      }
    usable_ = count_ >= 1 && count_ <= 4;
    // A key byte met more than once in 2 KiB: candidates must also show the second rarest
    // character at its place, both tested 16 bytes at a time.
    rare_ = folded[static_cast<unsigned char>(term_[key_])] * 2048 <= head.size();
    if (term_.size() < 2) return;
    // The second character is the one least often in its place beside the key byte's
    // occurrences in the sample (a word's letters come together, so rarity alone misleads).
    std::vector<uint32_t> beside(term_.size(), 0);
    const unsigned char keyChar = static_cast<unsigned char>(term_[key_]);
    for (size_t p = key_; p + term_.size() - key_ <= head.size(); ++p) {
      if (up[static_cast<unsigned char>(head[p])] != keyChar) continue;
      for (size_t k = 0; k < term_.size(); ++k)
        beside[k] += up[static_cast<unsigned char>(head[p - key_ + k])] == static_cast<unsigned char>(term_[k]);
    }
    key2_ = key_ == 0 ? 1 : 0;
    for (size_t k = 0; k < term_.size(); ++k)
      if (k != key_ && beside[k] < beside[key2_]) key2_ = k;
    for (int c = 0; c < 256; ++c)
      if (up[c] == static_cast<unsigned char>(term_[key2_])) {
        if (count2_ < 4) bytes2_[count2_] = static_cast<char>(c);
        ++count2_;
      }
    pair_ = count2_ >= 1 && count2_ <= 4;
    fold_ = FoldOf(bytes_, count_);
    fold2_ = FoldOf(bytes2_, count2_);
  }
  bool Usable() const { return usable_; }
  size_t Size() const { return term_.size(); }
  size_t Key() const { return key_; }
  size_t Key2() const { return key2_; }
  // The vector finders' pair test is one OR and one compare for each of the two bytes, so that a
  // scan looking at other bytes of the same blocks can take it over.
  bool PairSimple() const { return pair_ && !rare_ && fold_.simple && fold2_.simple; }

  // Start of the first match at or after from; npos when none.
  size_t Find(std::string_view buf, size_t from) const {
    const size_t m = term_.size();
    if (buf.size() < m || from > buf.size() - m) return std::string_view::npos;
    const char* b = buf.data();
    const size_t n = buf.size();
    const size_t lastKey = n - m + key_;  // the key byte of the last possible match
    size_t q = from + key_;
#if defined(__x86_64__)
    if (pair_ && !rare_ && fold_.simple && fold2_.simple && HaveAvx512()) return FindPairAvx512(b, q, lastKey);
    if (pair_ && !rare_ && HaveAvx2()) return FindPairAvx2(b, q, lastKey);
#endif
    if (count_ <= 2) {
      auto next = [&](int v, size_t at) -> size_t {
        if (at > lastKey) return std::string_view::npos;
        const void* hit = std::memchr(b + at, bytes_[v], lastKey + 1 - at);
        return hit ? size_t(static_cast<const char*>(hit) - b) : std::string_view::npos;
      };
      size_t c0 = next(0, q), c1 = count_ > 1 ? next(1, q) : std::string_view::npos;
      for (;;) {
        const size_t at = std::min(c0, c1);
        if (at == std::string_view::npos) return at;
        if (Matches(b + at - key_)) return at - key_;
        if (at == c0)
          c0 = next(0, at + 1);
        else
          c1 = next(1, at + 1);
      }
    }
#if defined(__SSE2__)
    const __m128i v0 = _mm_set1_epi8(bytes_[0]), v1 = _mm_set1_epi8(bytes_[1]);
    const __m128i v2 = _mm_set1_epi8(bytes_[2]), v3 = _mm_set1_epi8(bytes_[count_ > 3 ? 3 : 2]);
    for (; q + 16 <= lastKey + 1; q += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + q));
      const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, v2), _mm_cmpeq_epi8(x, v3)));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq)); mask; mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctz(mask));
        if (Matches(b + at - key_)) return at - key_;
      }
    }
#endif
    for (; q <= lastKey; ++q)
      if (Matches(b + q - key_)) return q - key_;
    return std::string_view::npos;
  }

  // The key byte's and the second byte's tests of PairSimple.
  struct TFold;
  const TFold& KeyFold() const { return fold_; }
  const TFold& SecondFold() const { return fold2_; }

  // The bytes that fold to a character as a test of one OR and one compare: x | bit == value
  // (one byte: bit 0; two bytes a bit apart, as a letter's two cases: that bit).
  struct TFold {
    bool simple = false;
    char bit = 0, value = 0;
  };
  static TFold FoldOf(const char* bytes, int count) {
    TFold f;
    if (count == 1) {
      f.simple = true;
      f.value = bytes[0];
    } else if (count == 2 && __builtin_popcount(static_cast<unsigned char>(bytes[0] ^ bytes[1])) == 1) {
      f.simple = true;
      f.bit = static_cast<char>(bytes[0] ^ bytes[1]);
      f.value = static_cast<char>(bytes[0] | bytes[1]);
    }
    return f;
  }

#if defined(__x86_64__)
  // FindPairAvx2 64 bytes at a time, for letters and single bytes.
  __attribute__((target("avx512f,avx512bw"))) size_t FindPairAvx512(const char* b, size_t q, size_t lastKey) const {
    const char* second = b + key2_ - key_;
    const __m512i ab = _mm512_set1_epi8(fold_.bit), av = _mm512_set1_epi8(fold_.value);
    const __m512i cb = _mm512_set1_epi8(fold2_.bit), cv = _mm512_set1_epi8(fold2_.value);
    for (; q + 64 <= lastKey + 1; q += 64) {
      const __m512i x = _mm512_loadu_si512(b + q);
      const __m512i y = _mm512_loadu_si512(second + q);
      const __mmask64 ex = _mm512_cmpeq_epi8_mask(_mm512_or_si512(x, ab), av);
      for (uint64_t mask = _mm512_mask_cmpeq_epi8_mask(ex, _mm512_or_si512(y, cb), cv); mask; mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctzll(mask));
        if (Matches(b + at - key_)) return at - key_;
      }
    }
    return FindPairAvx2(b, q, lastKey);
  }
  // The candidates of Find whose second rarest character is in place too, 32 at a time.
  __attribute__((target("avx2"))) size_t FindPairAvx2(const char* b, size_t q, size_t lastKey) const {
    const char* second = b + key2_ - key_;  // the second character's byte for a key byte at q
    if (fold_.simple && fold2_.simple) {
      const __m256i ab = _mm256_set1_epi8(fold_.bit), av = _mm256_set1_epi8(fold_.value);
      const __m256i cb = _mm256_set1_epi8(fold2_.bit), cv = _mm256_set1_epi8(fold2_.value);
      for (; q + 32 <= lastKey + 1; q += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + q));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, ab), av),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(y, cb), cv));
        for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(both)); mask; mask &= mask - 1) {
          const size_t at = q + static_cast<size_t>(__builtin_ctz(mask));
          if (Matches(b + at - key_)) return at - key_;
        }
      }
    }
    const __m256i a0 = _mm256_set1_epi8(bytes_[0]), a1 = _mm256_set1_epi8(bytes_[count_ > 1 ? 1 : 0]);
    const __m256i a2 = _mm256_set1_epi8(bytes_[count_ > 2 ? 2 : 0]);
    const __m256i a3 = _mm256_set1_epi8(bytes_[count_ > 3 ? 3 : 0]);
    const __m256i c0 = _mm256_set1_epi8(bytes2_[0]), c1 = _mm256_set1_epi8(bytes2_[count2_ > 1 ? 1 : 0]);
    const __m256i c2 = _mm256_set1_epi8(bytes2_[count2_ > 2 ? 2 : 0]);
    const __m256i c3 = _mm256_set1_epi8(bytes2_[count2_ > 3 ? 3 : 0]);
    for (; q + 32 <= lastKey + 1; q += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + q));
      const __m256i ex = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, a0), _mm256_cmpeq_epi8(x, a1)),
                                         _mm256_or_si256(_mm256_cmpeq_epi8(x, a2), _mm256_cmpeq_epi8(x, a3)));
      const __m256i ey = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(y, c0), _mm256_cmpeq_epi8(y, c1)),
                                         _mm256_or_si256(_mm256_cmpeq_epi8(y, c2), _mm256_cmpeq_epi8(y, c3)));
      for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(ex, ey))); mask;
           mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctz(mask));
        if (Matches(b + at - key_)) return at - key_;
      }
    }
    for (; q <= lastKey; ++q)
      if (Matches(b + q - key_)) return q - key_;
    return std::string_view::npos;
  }
#endif

  bool Matches(const char* at) const {
    const auto& up = UpperTable();
    for (size_t k = 0; k < term_.size(); ++k)
      if (up[static_cast<unsigned char>(at[k])] != static_cast<unsigned char>(term_[k])) return false;
    return true;
  }

 private:
  std::string_view term_;
  size_t key_ = 0;  // index of the rarest byte
  char bytes_[4] = {0, 0, 0, 0};
  int count_ = 0;
  bool usable_ = false;
  bool rare_ = true;  // the key byte alone finds few candidates
  size_t key2_ = 0;   // index of the second rarest byte
  char bytes2_[4] = {0, 0, 0, 0};
  int count2_ = 0;
  bool pair_ = false;
  TFold fold_, fold2_;
};

// The byte before at ends a line (LF, or CR alone or before LF).
bool AfterLineBreak(const char* b, size_t at) { return b[at - 1] == '\n' || b[at - 1] == '\r'; }

// What the search needs to know of a file before it walks it, gathered piece by piece while
// the file is read, while each piece is in the cache: the term's matches (the first few
// thousand), the lines beginning with "\\" (up to a million) and the first line beginning with
// "-".
class TPieceScan {
 public:
  static constexpr size_t kKeptMatches = 4096, kKeptHeaders = size_t(1) << 20;
  TPieceScan(const TTermFinder& finder, std::vector<size_t>& matches, std::vector<size_t>& headers)
      : f_(finder), matches_(matches), headers_(headers) {
    matches_.clear();
    headers_.clear();
  }
  bool complete = true;         // every match is in matches_
  bool headersComplete = true;  // every "\\" line is in headers_
  size_t dash = std::string_view::npos;

  // The bytes read so far. With AVX-512, or where the piece is looked at in one pass, it is
  // looked at for NUL bytes as well.
  TPieceNul Scan(std::string_view read) {
    const size_t size = read.size();
#if defined(__x86_64__)
    if (complete && f_.PairSimple() && HaveAvx2()) return ScanOnce(read);
#endif
    if (complete) {
      for (size_t q = f_.Find(read, matchFrom_); q != std::string_view::npos; q = f_.Find(read, q + 1)) {
        if (matches_.size() >= kKeptMatches) {
          complete = false;
          break;
        }
        matches_.push_back(q);
      }
      // Matches starting before this end within the bytes read: they are found.
      matchFrom_ = std::max(matchFrom_, size + 1 - std::min(size + 1, f_.Size()));
    }
    read_ = read;
    auto lineStart = [&](size_t q) { return AfterLineBreak(read.data(), q); };
    const size_t pieceStart = from_;
    size_t q = std::max<size_t>(from_, 1);
    from_ = size;
    if (done_ || size == 0) return TPieceNul::NotLooked;
#if defined(__x86_64__)
    if (HaveAvx512()) {
      nul_ = pieceStart == 0 && read[0] == '\0';
      for (q = LineStartsAvx512(read.data(), q, size); q < size && !done_; ++q) {
        nul_ = nul_ || read[q] == '\0';
        if ((read[q] == '\\' || read[q] == '-') && lineStart(q)) LineStart(read[q], q);
      }
      if (nul_) return TPieceNul::Found;
      return done_ ? TPieceNul::NotLooked : TPieceNul::None;
    }
    if (HaveAvx2()) {
      for (q = LineStartsAvx2(read.data(), q, size); q < size && !done_; ++q)
        if ((read[q] == '\\' || read[q] == '-') && lineStart(q)) LineStart(read[q], q);
      return TPieceNul::NotLooked;
    }
#endif
    for (const char c : {'\\', '-'})
      for (size_t at = q; at < size && !done_ && (c == '\\' ? headersComplete : dash == std::string_view::npos);) {
        const void* hit = std::memchr(read.data() + at, c, size - at);
        if (!hit) break;
        at = size_t(static_cast<const char*>(hit) - read.data());
        if (lineStart(at)) LineStart(c, at);
        ++at;
      }
    return TPieceNul::NotLooked;
  }

 private:
  size_t PrevLineStart(size_t q) const {
    if (read_[q - 1] == '\n') --q;
    if (q > 0 && read_[q - 1] == '\r') --q;
    while (q > 0 && read_[q - 1] != '\n' && read_[q - 1] != '\r') --q;
    return q;
  }
  void LineStart(char c, size_t q) {
    if (c == '-') {
      if (dash == std::string_view::npos) dash = q;
      // "--" after a header and a line that is none: the end marker. The lines after it are no
      // listing.
      if (q + 1 < read_.size() && read_[q + 1] == '-' && !headers_.empty() && headers_.front() < q &&
          read_[PrevLineStart(q)] != '\\')
        done_ = true;
    } else if (headersComplete) {
      if (headers_.size() >= kKeptHeaders)
        headersComplete = false;
      else
        headers_.push_back(q);
    }
  }
  void Match(size_t s) {
    if (matches_.size() >= kKeptMatches)
      complete = false;
    else
      matches_.push_back(s);
  }
#if defined(__x86_64__)
  // The new piece in one look at each block: the term's pair test, the lines beginning with "\\"
  // or "-" and NUL bytes; the few bytes at the piece's ends one by one.
  TPieceNul ScanOnce(std::string_view read) {
    const char* b = read.data();
    const size_t size = read.size(), m = f_.Size(), key = f_.Key();
    const size_t pieceStart = from_;
    read_ = read;
    from_ = size;
    // Matches begun before this piece whose key byte came before it too.
    for (size_t s = matchFrom_; complete && s + key < pieceStart && s + m <= size; ++s)
      if (f_.Matches(b + s)) Match(s);
    const size_t firstKey = matchFrom_ + key;  // a key byte before it starts no match left to find
    bool nul = false;
    auto byteAt = [&](size_t q) {
      const char c = b[q];
      nul = nul || c == '\0';
      if ((c == '\\' || c == '-') && q > 0 && !done_ && AfterLineBreak(b, q)) LineStart(c, q);
      if (complete && q >= firstKey && q - key + m <= size && f_.Matches(b + q - key)) Match(q - key);
    };
    // The second byte of the pair test lies shift bytes from the key byte.
    const ptrdiff_t shift = static_cast<ptrdiff_t>(f_.Key2()) - static_cast<ptrdiff_t>(key);
    size_t q = pieceStart;
    for (; q < size && static_cast<ptrdiff_t>(q) + shift < 0; ++q) byteAt(q);
    const size_t end = size - std::min(size, static_cast<size_t>(std::max<ptrdiff_t>(shift, 0)));
    q = HaveAvx512() ? OnceAvx512(b, q, end, shift, firstKey, nul) : OnceAvx2(b, q, end, shift, firstKey, nul);
    for (; q < size; ++q) byteAt(q);
    matchFrom_ = std::max(matchFrom_, size + 1 - std::min(size + 1, m));
    return nul ? TPieceNul::Found : TPieceNul::None;
  }
  // The line starts and candidates of one block at q.
  void Block(const char* b, size_t q, uint64_t marks, uint64_t keys, size_t firstKey) {
    for (; marks && !done_; marks &= marks - 1) {
      const size_t at = q + static_cast<size_t>(__builtin_ctzll(marks));
      if (at > 0 && AfterLineBreak(b, at)) LineStart(b[at], at);
    }
    const size_t m = f_.Size(), key = f_.Key();
    for (; keys && complete; keys &= keys - 1) {
      const size_t k = q + static_cast<size_t>(__builtin_ctzll(keys));
      if (k < firstKey) continue;
      if (k - key + m > read_.size()) break;  // ends in the next piece: looked at then
      if (f_.Matches(b + k - key)) Match(k - key);
    }
  }
  // Blocks with a possible line start or candidate, noted by the vector loops for the chunk
  // they are in and looked at after it, so that the loops call nothing.
  struct TBits {
    size_t q;
    uint64_t marks, keys;
  };
  static constexpr size_t kChunk = 16384;
  void Blocks(const char* b, const TBits* bits, size_t n, size_t firstKey) {
    for (size_t k = 0; k < n; ++k) Block(b, bits[k].q, bits[k].marks, bits[k].keys, firstKey);
  }
  // ScanOnce's blocks, 64 bytes at a time, up to end (where the second byte's block ends).
  __attribute__((target("avx512f,avx512bw"))) size_t OnceAvx512(const char* b, size_t q, size_t end, ptrdiff_t shift,
                                                                size_t firstKey, bool& nul) {
    const __m512i bs = _mm512_set1_epi8('\\'), dash = _mm512_set1_epi8('-');
    const __m512i ab = _mm512_set1_epi8(f_.KeyFold().bit), av = _mm512_set1_epi8(f_.KeyFold().value);
    const __m512i cb = _mm512_set1_epi8(f_.SecondFold().bit), cv = _mm512_set1_epi8(f_.SecondFold().value);
    uint64_t zeros = 0;
    TBits bits[kChunk / 64];
    while (q + 64 <= end) {
      const uint64_t lines = done_ ? 0 : ~uint64_t(0);  // no line starts after the end marker
      const size_t stop = std::min(end, q + kChunk);
      size_t n = 0;
      for (; q + 64 <= stop; q += 64) {
        const __m512i x = _mm512_loadu_si512(b + q);
        zeros |= _mm512_testn_epi8_mask(x, x);
        const uint64_t marks = (_mm512_cmpeq_epi8_mask(x, bs) | _mm512_cmpeq_epi8_mask(x, dash)) & lines;
        const uint64_t keys = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_or_si512(x, ab), av),
                                                          _mm512_or_si512(_mm512_loadu_si512(b + q + shift), cb), cv);
        if (marks | keys) bits[n++] = {q, marks, keys};
      }
      Blocks(b, bits, n, firstKey);
    }
    nul = nul || zeros != 0;
    return q;
  }
  // The same 32 bytes at a time.
  __attribute__((target("avx2"))) size_t OnceAvx2(const char* b, size_t q, size_t end, ptrdiff_t shift,
                                                  size_t firstKey, bool& nul) {
    const __m256i bs = _mm256_set1_epi8('\\'), dash = _mm256_set1_epi8('-'), zero = _mm256_setzero_si256();
    const __m256i ab = _mm256_set1_epi8(f_.KeyFold().bit), av = _mm256_set1_epi8(f_.KeyFold().value);
    const __m256i cb = _mm256_set1_epi8(f_.SecondFold().bit), cv = _mm256_set1_epi8(f_.SecondFold().value);
    __m256i zeros = zero;
    TBits bits[kChunk / 32];
    while (q + 32 <= end) {
      const unsigned lines = done_ ? 0 : ~0u;
      const size_t stop = std::min(end, q + kChunk);
      size_t n = 0;
      for (; q + 32 <= stop; q += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
        zeros = _mm256_or_si256(zeros, _mm256_cmpeq_epi8(x, zero));
        const unsigned marks = static_cast<unsigned>(_mm256_movemask_epi8(
                                   _mm256_or_si256(_mm256_cmpeq_epi8(x, bs), _mm256_cmpeq_epi8(x, dash)))) &
                               lines;
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q + shift));
        const unsigned keys = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_or_si256(x, ab), av), _mm256_cmpeq_epi8(_mm256_or_si256(y, cb), cv))));
        if (marks | keys) bits[n++] = {q, marks, keys};
      }
      Blocks(b, bits, n, firstKey);
    }
    nul = nul || _mm256_movemask_epi8(zeros) != 0;
    return q;
  }
  // LineStartsAvx2 64 bytes at a time, noting NUL bytes.
  __attribute__((target("avx512f,avx512bw"))) size_t LineStartsAvx512(const char* b, size_t q, size_t size) {
    const __m512i bs = _mm512_set1_epi8('\\'), dash = _mm512_set1_epi8('-'), zero = _mm512_setzero_si512();
    for (; q + 64 <= size; q += 64) {
      const __m512i x = _mm512_loadu_si512(b + q);
      uint64_t mask = _mm512_cmpeq_epi8_mask(x, bs) | _mm512_cmpeq_epi8_mask(x, dash);
      if (_mm512_cmpeq_epi8_mask(x, zero)) nul_ = true;
      for (; mask; mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctzll(mask));
        if (AfterLineBreak(b, at)) LineStart(b[at], at);
        if (done_) return size;
      }
    }
    return q;
  }
  // Lines beginning with "\\" or "-" from q on, 32 bytes at a time; returns where it stopped.
  __attribute__((target("avx2"))) size_t LineStartsAvx2(const char* b, size_t q, size_t size) {
    const __m256i bs = _mm256_set1_epi8('\\'), dash = _mm256_set1_epi8('-');
    for (; q + 32 <= size; q += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
      const __m256i marks = _mm256_or_si256(_mm256_cmpeq_epi8(x, bs), _mm256_cmpeq_epi8(x, dash));
      for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(marks)); mask; mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctz(mask));
        if (AfterLineBreak(b, at)) LineStart(b[at], at);
        if (done_) return size;
      }
    }
    return q;
  }
#endif

 private:
  const TTermFinder& f_;
  std::vector<size_t>& matches_;
  std::vector<size_t>& headers_;
  size_t matchFrom_ = 0, from_ = 0;
  std::string_view read_;
  bool done_ = false;  // the end marker is passed
  bool nul_ = false;   // a NUL byte in the piece
};

// Texts shown in labels and the status bar: translated, templates filled. Texts for message
// boxes go to the seams as templates; the boxes translate and fill them.
AnsiString Tr(const AnsiString& text) { return WideToAnsi(TranslateTextZ(AnsiToWide(text))); }

AnsiString HitKey(std::string_view upperFolder, std::string_view upperName) {
  AnsiString k;
  k.reserve(upperFolder.size() + 1 + upperName.size());
  k.append(upperFolder);
  k += '\x01';  // never part of a line
  k.append(upperName);
  return k;
}

TDateTime EntryDateTime(std::string_view line) {
  return StrToDateTimeSafe(AnsiString(plr::EntryDate(line)), AnsiString());
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

void TSuchSettings::Load(TIniFile2& Ini) {
  LastSearchTerm = AnsiUpperCase(Ini.ReadString(kSection, "Text", ""));
  Beschreib = Ini.ReadBool(kSection, "Beschreib", true);
  Zeit = Ini.ReadBool(kSection, "Zeit", true);
}

void TSuchSettings::Save(TIniFile2& Ini) const {
  Ini.WriteString(kSection, "Text", LastSearchTerm);
  Ini.WriteBool(kSection, "Beschreib", Beschreib);
  Ini.WriteBool(kSection, "Zeit", Zeit);
}

// ---- the walk of one archive ---------------------------------------------------------------

bool TSuchSearch::IsMaskTerm(std::string_view Term) {
  return Term.find_first_of("*?") != std::string_view::npos;
}

// State of the walk over one archive's lines.
struct TSuchSearch::Walk {
  Walk(TSuchSearch& s, const std::vector<std::string_view>& lines, const AnsiString& a,
       const AnsiString& t)
      : self(s), L(lines), archive(a), term(t), mask(IsMaskTerm(t)), finder(t, s.buffer_), buffer(s.buffer_) {}
  Walk(TSuchSearch& s, const std::vector<std::string_view>& lines, const AnsiString& a,
       const AnsiString& t, const TTermFinder& f)
      : self(s), L(lines), archive(a), term(t), mask(IsMaskTerm(t)), finder(f), buffer(s.buffer_) {}
  TSuchSearch& self;
  const std::vector<std::string_view>& L;
  const AnsiString& archive;
  const AnsiString& term;
  const bool mask;
  // Matches in the file's buffer when the lines are views into it: the next one at or after the
  // line being looked at.
  const TTermFinder finder;
  const std::string_view buffer;
  size_t next = 0;
  bool nextKnown = false;
  size_t endMarker = SIZE_MAX;  // none yet
  std::string_view folder;
  size_t firstHit = 0;  // index of this archive's first hit
  // Hits of this archive by upper folder and name: the newest one.
  std::unordered_map<AnsiString, size_t> hitsByKey;
  // Listing entries by upper header and name: the last one above the end marker.
  std::unordered_map<AnsiString, size_t> entries;
  bool entriesBuilt = false;
  int lookups_ = 0;  // entries looked for in the buffer's listing
  // Starts of every line beginning with "\\" in the buffer, when known.
  const std::vector<size_t>* headers = nullptr;

  size_t n() const { return L.size(); }

  // ContainsUpper(line, term) for the lines of the walk, which come in buffer order.
  bool LineHasTerm(std::string_view line) {
    const char* b0 = buffer.data();
    if (!finder.Usable() || line.data() < b0 || line.data() + line.size() > b0 + buffer.size())
      return ContainsUpper(line, term);
    const size_t at = static_cast<size_t>(line.data() - b0);
    if (!nextKnown || (next != std::string_view::npos && next < at)) {
      next = finder.Find(buffer, at);
      nextKnown = true;
    }
    return next != std::string_view::npos && next + term.size() <= at + line.size();
  }

  Tname& NewHit() {
    Tname& h = self.hits_.emplace_back();
    h.SetArchive(archive);
    return h;
  }
  void TakeBack() { self.hits_.pop_back(); }
  void Remember(size_t hit) {
    const Tname& h = self.hits_[hit];
    hitsByKey[HitKey(Upper(h.Folder()), Upper(h.Name))] = hit;
  }

  void ListingHit(std::string_view line) {
    Tname& h = NewHit();
    h.SetFolder(AnsiString(folder));
    h.Name = AnsiString(plr::EntryName(line));
    h.Attr = line.starts_with("<Ver") ? kAttrFolder : 0;
    h.Date = EntryDateTime(line);
    Remember(self.hits_.size() - 1);
  }

  // i stands on a key line: its text lines (up to 80 characters of text) are joined, the rest
  // of the key's lines skipped; i ends on the key's last line.
  AnsiString Collect(size_t& i) const {
    AnsiString desc;
    ++i;
    while (i < n() && plr::IsDescriptionTextLine(L[i]) && desc.size() < 80) {
      desc.append(L[i].substr(1));
      desc += "  ";
      ++i;
    }
    while (i < n() && plr::IsDescriptionTextLine(L[i])) ++i;
    --i;
    return desc;
  }

  static void SplitKey(std::string_view key, std::string_view& keyFolder, std::string_view& keyName) {
    const size_t slash = key.rfind('\\');
    if (slash == std::string_view::npos) {
      keyFolder = {};
      keyName = key;
    } else {
      keyFolder = key.substr(0, slash + 1);
      keyName = key.substr(slash + 1);
    }
  }

  // The earlier hit of this archive with this folder and name gets the description.
  void Attach(std::string_view keyFolder, std::string_view keyName, const AnsiString& desc) {
    auto it = hitsByKey.find(HitKey(Upper(keyFolder), Upper(keyName)));
    if (it != hitsByKey.end() && it->second >= firstHit && it->second < self.hits_.size())
      self.hits_[it->second].SetText(desc);
  }

  void BuildEntries() {
    entriesBuilt = true;
    AnsiString header;
    const size_t end = endMarker == SIZE_MAX ? n() : endMarker;
    for (size_t k = 1; k < end; ++k) {
      std::string_view line = L[k];
      if (line.empty()) continue;
      if (plr::IsBlockHeader(line)) {
        header = Upper(line);
        continue;
      }
      if (header.empty()) continue;  // no header above: never found
      std::string_view name = plr::EntryName(line);
      if (name.empty()) continue;
      entries[HitKey(header, Upper(name))] = k;
    }
  }

  // The term stands in a line of the description part; the new hit is the last one.
  void DescriptionHit(size_t& i) {
    size_t k = i;
    while (k > endMarker && plr::IsDescriptionTextLine(L[k])) --k;
    if (k == endMarker) {  // text lines without a key
      TakeBack();
      while (i + 1 < n() && plr::IsDescriptionTextLine(L[i + 1])) ++i;
      return;
    }
    std::string_view keyFolder, keyName;
    SplitKey(L[k], keyFolder, keyName);
    i = k;
    const AnsiString desc = Collect(i);
    if (ContainsUpper(keyName, term)) {  // the listing gave this file already
      TakeBack();
      Attach(keyFolder, keyName, desc);
      return;
    }
    if (!entriesBuilt) BuildEntries();
    auto it = keyName.empty() ? entries.end() : entries.find(HitKey(keyFolder, Upper(keyName)));
    if (it == entries.end()) {
      TakeBack();
      return;
    }
    Tname& h = self.hits_.back();
    h.SetFolder(AnsiString(keyFolder));
    h.Name = AnsiString(plr::EntryName(L[it->second]));
    h.Date = EntryDateTime(L[it->second]);
    h.SetText(desc);
    Remember(self.hits_.size() - 1);
  }

  // Mask mode, the line did not hold the term literally.
  void MaskLine(size_t& i) {
    std::string_view line = L[i];
    if (endMarker == SIZE_MAX) {
      if (line.size() > 29 && MatchFileMask(std::string_view(term), plr::EntryName(line)))
        ListingHit(line);
      return;
    }
    if (line.empty() || plr::IsDescriptionTextLine(line)) return;
    std::string_view keyFolder, keyName;
    SplitKey(line, keyFolder, keyName);
    if (!MatchFileMask(std::string_view(term), keyName)) return;
    const AnsiString desc = Collect(i);
    Attach(keyFolder, keyName, desc);
  }

  // ---- the walk over the buffer itself (lines end at CR LF, LF or a lone CR) ----

  // End of the line starting at `start`: its CR or LF, or the size.
  size_t LineEnd(size_t start) const {
    const char* b = buffer.data();
    const size_t n = buffer.size();
    size_t k = start;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; k + 16 <= n; k += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
      const unsigned bits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
      if (bits) return k + static_cast<size_t>(__builtin_ctz(bits));
    }
#endif
    while (k < n && b[k] != '\r' && b[k] != '\n') ++k;
    return k;
  }
  std::string_view BufLine(size_t start) const { return buffer.substr(start, LineEnd(start) - start); }
  // Start of the line after the one starting at `start`; the size at the end.
  size_t NextLine(size_t start) const {
    const size_t e = LineEnd(start);
    if (e >= buffer.size()) return buffer.size();
    return buffer[e] == '\r' && e + 1 < buffer.size() && buffer[e + 1] == '\n' ? e + 2 : e + 1;
  }
  bool LineBreakBefore(size_t at) const { return AfterLineBreak(buffer.data(), at); }
  // Start of the line holding offset `at`, a byte of the line (at most `floor`, a line start, back).
  size_t LineStart(size_t at, size_t floor) const {
    while (at > floor && !LineBreakBefore(at)) --at;
    return at;
  }
  // Start of the line before the one starting at `start`, at most `floor`.
  size_t PrevLine(size_t start, size_t floor) const {
    if (start <= floor) return floor;
    size_t q = start;
    if (buffer[q - 1] == '\n') --q;
    if (q > floor && buffer[q - 1] == '\r') --q;
    return LineStart(q, floor);
  }
  bool StartsWith(size_t start, char c) const { return start < buffer.size() && buffer[start] == c; }
  bool IsDashLine(size_t start) const {
    return start + 1 < buffer.size() && buffer[start] == '-' && buffer[start + 1] == '-';
  }

  // The listing's block headers: a header takes the line after it, so of a run of lines
  // beginning with "\" the first, third, ... are headers. Whether the "\" line at h is one;
  // the run is counted back no further than floor (the first header, or a line known not to
  // begin with "\").
  bool TakenHeader(size_t h, size_t floor) const {
    bool taken = true;
    while (h > floor) {
      const size_t before = PrevLine(h, floor);
      if (!StartsWith(before, '\\')) break;
      taken = !taken;
      h = before;
    }
    return taken;
  }

  // The first line beginning "--" from `from` on that no header takes: the end marker.
  size_t FindMarker(size_t from, size_t listStart) const {
    const char* b = buffer.data();
    const size_t size = buffer.size();
    for (size_t q = from; q < size;) {
      const void* hit = std::memchr(b + q, '-', size - q);
      if (!hit) break;
      const size_t at = size_t(static_cast<const char*>(hit) - b);
      q = at + 1;
      if (at <= listStart || !LineBreakBefore(at) || !IsDashLine(at)) continue;
      const size_t before = PrevLine(at, listStart);
      if (StartsWith(before, '\\') && TakenHeader(before, listStart)) continue;
      return at;
    }
    return size;
  }

  // The listing entry of a described file that the listing hits did not give: the last entry
  // of that name below a header equal to the key's folder (headers compared upper-cased). The
  // first few are looked for in the listing itself, then an index of every entry is built.
  size_t FindEntry(std::string_view keyFolder, std::string_view keyName, size_t listStart, size_t marker) {
    if (keyName.empty()) return SIZE_MAX;
    const AnsiString upperName = Upper(keyName);
    auto nameIs = [&](std::string_view line) {
      const std::string_view name = plr::EntryName(line);
      return !name.empty() && name.size() == upperName.size() && ContainsUpper(name, upperName);
    };
    const std::string_view listing = buffer.substr(0, marker);
    if (!entriesBuilt && lookups_ < 16 && headers && !keyFolder.empty()) {
      ++lookups_;
      size_t found = SIZE_MAX;
      const std::vector<size_t>& h = *headers;
      const auto& up = UpperTable();
      const size_t len = keyFolder.size();
      for (size_t j = size_t(std::lower_bound(h.begin(), h.end(), listStart) - h.begin()); j < h.size() && h[j] < marker;
           ++j) {
        // The headers lie far apart: the bytes of one a few headers on are asked for ahead.
        if (j + 8 < h.size() && h[j + 8] + len < buffer.size()) __builtin_prefetch(buffer.data() + h[j + 8] + len);
        const size_t end = h[j] + len;  // where the header must end
        if (end > marker || (end < marker && buffer[end] != '\r' && buffer[end] != '\n') ||
            up[static_cast<unsigned char>(buffer[end - 1])] != static_cast<unsigned char>(keyFolder.back()))
          continue;
        const std::string_view line = BufLine(h[j]);
        if (line.size() != len || !ContainsUpper(line, keyFolder)) continue;
        const size_t blockEnd = j + 1 < h.size() ? std::min(h[j + 1], marker) : marker;
        for (size_t k = NextLine(h[j]); k < blockEnd; k = NextLine(k))
          if (nameIs(BufLine(k))) found = k;
      }
      return found;
    }
    if (!entriesBuilt && !headers && lookups_ < 4) {
      const TTermFinder headerFinder(keyFolder, listing.substr(listStart));
      if (headerFinder.Usable()) {
        ++lookups_;
        size_t found = SIZE_MAX;
        for (size_t q = headerFinder.Find(listing, listStart); q != std::string_view::npos;
             q = headerFinder.Find(listing, q + 1)) {
          if ((q > 0 && !LineBreakBefore(q)) || !StartsWith(q, '\\') || BufLine(q).size() != keyFolder.size())
            continue;
          for (size_t k = NextLine(q); k < marker && !StartsWith(k, '\\'); k = NextLine(k))
            if (nameIs(BufLine(k))) found = k;
        }
        return found;
      }
    }
    if (!entriesBuilt) {
      entriesBuilt = true;
      AnsiString header;
      for (size_t k = listStart; k < marker; k = NextLine(k)) {
        const std::string_view line = BufLine(k);
        if (line.empty()) continue;
        if (plr::IsBlockHeader(line)) {
          header = Upper(line);
          continue;
        }
        const std::string_view name = plr::EntryName(line);
        if (!name.empty()) entries[HitKey(header, Upper(name))] = k;
      }
    }
    auto it = entries.find(HitKey(keyFolder, upperName));
    return it == entries.end() ? SIZE_MAX : it->second;
  }

  // A line of the description part at s holds the term: the key above its text lines gets the
  // hit (or the earlier listing hit of that file its text). Returns the start of the first line
  // after the key's text lines.
  size_t BufferDescriptionHit(size_t s, size_t descStart, size_t listStart, size_t marker) {
    size_t k = s;
    while (StartsWith(k, ' ')) {
      if (k == descStart) {  // text lines without a key
        size_t q = NextLine(s);
        while (StartsWith(q, ' ')) q = NextLine(q);
        return q;
      }
      k = PrevLine(k, descStart);
    }
    std::string_view keyFolder, keyName;
    SplitKey(BufLine(k), keyFolder, keyName);
    AnsiString desc;
    size_t q = NextLine(k);
    for (; StartsWith(q, ' ') && desc.size() < 80; q = NextLine(q)) {
      desc.append(BufLine(q).substr(1));
      desc += "  ";
    }
    while (StartsWith(q, ' ')) q = NextLine(q);
    if (ContainsUpper(keyName, term)) {  // the listing gave this file already
      Attach(keyFolder, keyName, desc);
      return q;
    }
    const size_t entry = FindEntry(keyFolder, keyName, listStart, marker);
    if (entry == SIZE_MAX) return q;
    const std::string_view line = BufLine(entry);
    Tname& h = NewHit();
    h.SetFolder(AnsiString(keyFolder));
    h.Name = AnsiString(plr::EntryName(line));
    h.Date = EntryDateTime(line);
    h.SetText(desc);
    Remember(self.hits_.size() - 1);
    return q;
  }

  // Run for a text term over the buffer itself (no CR without LF), from the first block header
  // at offset listStart: only the lines holding the term are looked at, with the header above
  // each listing hit found backwards; the hits are those of the line walk. `matches` are the
  // term's first matches in buffer order (all of them when complete), `dash` the first line
  // beginning with "-" (the size when there is none).
  void RunOnBuffer(size_t listStart, const std::vector<size_t>& matches, bool complete, size_t dash) {
    const size_t size = buffer.size();
    size_t marker = dash;
    if (marker < size && (marker <= listStart || !IsDashLine(marker) ||
                          (StartsWith(PrevLine(marker, listStart), '\\') &&
                           TakenHeader(PrevLine(marker, listStart), listStart))))
      marker = FindMarker(std::max(marker + 1, listStart), listStart);
    const size_t descStart = marker < size ? NextLine(marker) : size;
    size_t p = listStart;   // lines before p are done
    size_t known = listStart;  // a line start up to which the folder is known
    size_t m = 0;
    auto nextMatch = [&](size_t from) -> size_t {
      while (m < matches.size() && matches[m] < from) ++m;
      if (m < matches.size()) return matches[m];
      if (!complete) {
        const size_t at = finder.Find(buffer, std::max(from, matches.empty() ? 0 : matches.back() + 1));
        return at == std::string_view::npos ? size : at;
      }
      return size;
    };
    while (p < size && static_cast<int>(self.hits_.size()) - 1 < kSearchHitLimit) {
      const size_t at = nextMatch(p);
      if (at >= size) break;
      if (at >= marker && at < descStart) {  // the marker line itself
        p = descStart;
        continue;
      }
      if (at >= descStart) {
        p = BufferDescriptionHit(LineStart(at, p), descStart, listStart, marker);
        continue;
      }
      const size_t s = LineStart(at, p);
      p = NextLine(s);
      if (StartsWith(s, '\\') || IsDashLine(s)) continue;  // a header, or a line one takes
      // The nearest line beginning with "\" above, back to the last line whose folder is known.
      size_t h = PrevLine(s, known);
      while (h > known && !StartsWith(h, '\\')) h = PrevLine(h, known);
      if (StartsWith(h, '\\')) {
        const bool taken = TakenHeader(h, std::max(known, listStart));
        if (taken && NextLine(h) == s) continue;  // the line after a header
        folder = BufLine(taken ? h : PrevLine(h, listStart));
      }
      ListingHit(BufLine(s));
      known = s;
    }
  }

  void Run(size_t i) {
    for (; i < n() && static_cast<int>(self.hits_.size()) - 1 < kSearchHitLimit; ++i) {
      std::string_view line = L[i];
      if (endMarker == SIZE_MAX && plr::IsBlockHeader(line)) {
        folder = line;
        ++i;  // the empty line after a header
      } else if (endMarker == SIZE_MAX && line.starts_with("--")) {
        endMarker = i;
      } else if (LineHasTerm(line)) {
        if (endMarker == SIZE_MAX) {
          ListingHit(line);
        } else {
          NewHit();
          DescriptionHit(i);
        }
      } else if (mask) {
        MaskLine(i);
      }
    }
  }
};

bool TSuchSearch::SearchLines(const std::vector<std::string_view>& Lines, const AnsiString& ArchiveName,
                              const AnsiString& UpperTerm) {
  if (Lines.empty() || !Lines[0].starts_with(plr::kValidPrefix)) return false;
  size_t i = 1;
  while (i < Lines.size() && !plr::IsBlockHeader(Lines[i])) ++i;
  if (!(i + 2 < Lines.size())) return false;
  Walk w(*this, Lines, ArchiveName, UpperTerm);
  w.firstHit = hits_.size();
  w.Run(i);
  return true;
}

struct TSuchSearch::TermFinder {
  TermFinder(const AnsiString& upperTerm, std::string_view sample) : term(upperTerm), finder(term, sample) {}
  const AnsiString term;
  const TTermFinder finder;
};

bool TSuchSearch::SearchFile(const AnsiString& FileName, const AnsiString& ArchiveName,
                             const AnsiString& UpperTerm) {
  // A text term is looked for in each piece as it is read, while the piece is in the cache.
  const bool textTerm = !IsMaskTerm(UpperTerm);
  const TTermFinder* finder = nullptr;
  std::optional<TPieceScan> scan;
  auto onPiece = [&](std::string_view read, size_t) {
    if (!textTerm || read.starts_with(plr::kOldPrefix)) return TPieceNul::NotLooked;
    if (!finder) {
      if (!termFinder_) termFinder_ = std::make_shared<TermFinder>(UpperTerm, read);  // Search resets it
      finder = &termFinder_->finder;
      if (finder->Usable()) scan.emplace(*finder, matches_, headers_);
    }
    return scan ? scan->Scan(read) : TPieceNul::NotLooked;
  };
  if (!LoadArchiveText(FileName, bytes_, onPiece)) {
    LogLine("Suche: Datei kann nicht gelesen werden: " + FileName, 0);
    return false;
  }
  if (scan) {
    // The archive test of SearchLines on the first lines, then the walk over the buffer; a term
    // found nowhere in the file gives no hit, so the test is all that is left.
    plr::LineReader reader(bytes_);
    std::string_view line;
    size_t index = 0, first = SIZE_MAX, after = 0;
    bool valid = reader.Next(line) && line.starts_with(plr::kValidPrefix);
    while (valid && reader.Next(line)) {
      ++index;
      if (first == SIZE_MAX && plr::IsBlockHeader(line)) {
        first = index;
        after = static_cast<size_t>(line.data() - bytes_.data());
      }
      if (first != SIZE_MAX && index == first + 2) break;
    }
    if (!valid || first == SIZE_MAX || index < first + 2) {
      lines_.clear();
      return false;
    }
    if (matches_.empty()) return true;
    buffer_ = bytes_;
    static const std::vector<std::string_view> kNoLines;
    Walk w(*this, kNoLines, ArchiveName, UpperTerm, *finder);
    w.firstHit = hits_.size();
    if (scan->headersComplete) w.headers = &headers_;
    w.RunOnBuffer(after, matches_, scan->complete, scan->dash == std::string_view::npos ? bytes_.size() : scan->dash);
    buffer_ = {};
    return true;
  }
  lines_ = plr::SplitLines(bytes_);
  buffer_ = bytes_;
  if (!lines_.empty() && lines_[0].starts_with(plr::kOldPrefix)) {
    converted_.assign(lines_.begin(), lines_.end());
    ConvertOldArchive(converted_, FileName);
    lines_.assign(converted_.begin(), converted_.end());
    buffer_ = {};
  }
  const bool ok = SearchLines(lines_, ArchiveName, UpperTerm);
  buffer_ = {};
  return ok;
}

// ---- the search ----------------------------------------------------------------------------

TSuchResult TSuchSearch::Search(const AnsiString& ArchiveDir, const AnsiString& Term, int ProgressTotal) {
  LogLine("Suchstart", 0);
  TSuchResult r;
  hits_.clear();
  termFinder_.reset();
  const AnsiString term = AnsiUpperCase(Term);
  LastSearchTerm = term;

  // The archive files first, so the wait window's time goes to reading them.
  std::vector<WideString> files;
  TSearchRecW rec;
  if (FindFirstW(AnsiToWide(ArchiveDir + "*.PLR"), rec)) {
    do {
      if (rec.Attr & FILE_ATTRIBUTE_DIRECTORY) continue;  // a folder named like an archive
      files.push_back(rec.Name);
    } while (FindNextW(rec));
    FindCloseW(rec);
  }
  if (Ui.WaitStart) Ui.WaitStart(Tr("Durchsuche Dateien..."));

  auto running = [&] { return !Ui.WaitRunning || Ui.WaitRunning(); };
  int done = 0;
  for (const WideString& wname : files) {
    const AnsiString name = WideToAnsi(wname);
    if (!running()) {
      r.Cancelled = true;
      break;
    }
    if (Counter() >= kSearchHitLimit) break;
    if (Ui.Status) Ui.Status(FormatInt(true, static_cast<int64_t>(hits_.size())) + "   " + name);
    // A name without a 1252 form: its title keeps the characters, its path is the short alias.
    const AnsiString archive = wname.size() >= 4 ? ArchiveTitleOf(wname.substr(0, wname.size() - 4)) : AnsiString();
    const AnsiString file = HasKeptCharacters(archive) ? WinPathA(AnsiToWide(ArchiveDir) + wname) : ArchiveDir + name;
    if (SearchFile(file, archive, term))
      ++r.FilesSearched;
    else
      ++r.FilesSkipped;
    ++done;
    if (ProgressTotal > 0 && Ui.WaitPosition)
      Ui.WaitPosition(static_cast<float>(done) / static_cast<float>(ProgressTotal));
  }
  r.Counter = Counter();
  r.LimitReached = r.Counter >= kSearchHitLimit;

  if (hits_.empty() && !r.Cancelled) {
    if (Ui.WaitStop) Ui.WaitStop();
    if (Ui.ShowInfo) Ui.ShowInfo("Suchtext nicht gefunden.");
    return r;
  }
  // Stopped by "&Abbruch" or at the hit limit, the count is not the whole search's.
  r.StatusText = Tr("Der Suchbegriff wurde %a Mal gefunden|" +
                                FormatInt(true, static_cast<int64_t>(hits_.size())));
  if (r.LimitReached || r.Cancelled) r.StatusText = Tr("Abbruch.") + " " + r.StatusText;
  if (Ui.Status) Ui.Status(r.StatusText);
  if (hits_.empty()) {
    if (Ui.WaitStop) Ui.WaitStop();
    return r;
  }
  if (Ui.WaitText) Ui.WaitText(Tr("Sortieren"));
  if (Ui.FillRows) Ui.FillRows();
  if (Ui.WaitStop) Ui.WaitStop();
  return r;
}

// ---- rows and printing ---------------------------------------------------------------------

TDateTime TSuchSearch::ShownDate(TDateTime Date) {
  if (Date < 1000) return EncodeDate(2001, 8, 4) + EncodeTime(22, 12, 0, 0);
  return Date;
}

std::vector<AnsiString> TSuchSearch::HitCells(const Tname& Hit) {
  return {ShownArchiveTitle(Hit.Archive()), Hit.Folder(), Hit.Name, Hit.Text(), DateTimeToStr(ShownDate(Hit.Date))};
}

bool PrintSearchHits(TSuchPrintJob& Job, const std::vector<TSuchPrintRow>& Rows, const AnsiString& Term,
                     const AnsiString& StatusText, const AnsiString& Title, const AnsiString& TimeText) {
  if (Rows.empty()) return false;
  const AnsiString result = Tr("Suchergebnis");
  Job.ResetJob();
  Job.SetHeaderTexts(Title, result + ". " + TimeText, "", "???");
  Job.AddHeading(result);
  Job.AddLine(Tr("Suchbegriff") + ": " + JobData(Term));
  const AnsiString columns = Tr("Pfad") + "|" + Tr("Dateiname");
  for (size_t k = 0; k < Rows.size(); ++k) {
    if (k == 0 || Rows[k].Archive != Rows[k - 1].Archive) {
      Job.AddEmptyLine();
      Job.AddBlockStart();
      Job.AddHeading(Tr("PLR-Datei") + ": " + JobDataW(ArchiveTitleWide(Rows[k].Archive)));
      Job.AddTableSpec("0,70,30");
      Job.AddLine(columns);
    }
    Job.AddLine(JobData(Rows[k].Folder) + "|" + JobData(Rows[k].Name));
  }
  Job.AddEmptyLine();
  Job.AddLine(JobData(StatusText));
  Job.ShowModal();
  return true;
}
