/*
 * Packs and unpacks data blocks with an LZ77 coder over a 4096-byte ring. Literals and match
 * lengths share one adaptive Huffman code, and the upper six bits of a match position use a fixed
 * prefix code. Encoder holds the ring, the binary search trees that find the longest match, and
 * the bit writer. LzhDecode keeps its own Huff and updates it after each symbol just as the
 * encoder does, so both trees stay in step. LzhWriteBlock frames the code with a header (magic,
 * version, lengths, date, name, checksum); LzhReadHeader and LzhReadBlock parse either header
 * version or a short long-form tag, then decode and verify, and the stream overloads copy whole
 * streams into strings.
 */
#include "services/tool_pack_.h"

#include "platform/classes/Streams.h"
#include "services/Utili2_log.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Must be a power of two, since ring positions wrap with & (N - 1).
constexpr int N = 4096;          // ring size
constexpr int F = 60;            // look-ahead size
// Matches of 3 to F bytes become length symbols; shorter ones are sent as literals.
constexpr int THRESHOLD = 2;     // longest string coded as literals
constexpr int NIL = N;           // "no node"
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // 627 nodes
constexpr int R = T - 1;                     // root
// When the root's count reaches this, Reconst halves all counts before the next increment.
constexpr unsigned MAX_FREQ = 0x8000;

// Position coding tables for the upper six position bits.
struct PosTables {
  // p_len[i] and p_code[i] give the length and left-aligned code for upper position bits i; d_code
  // and d_len map any first code byte back to i and its length.
  std::array<uint8_t, 64> p_len{};
  std::array<uint8_t, 64> p_code{};
  std::array<uint8_t, 256> d_code{};
  std::array<uint8_t, 256> d_len{};
};

constexpr PosTables MakePosTables() {
  PosTables t{};
  for (int i = 0; i < 64; ++i)
    t.p_len[i] = i < 1 ? 3 : i < 4 ? 4 : i < 12 ? 5 : i < 24 ? 6 : i < 48 ? 7 : 8;
  unsigned code = 0;
  for (int i = 0; i < 64; ++i) {
    t.p_code[i] = static_cast<uint8_t>(code);
    // Each code owns 2^(8 - length) byte values: 32 for i 0, 16 each for 1-3, 8, 4, 2 and 1 for
    // the later ranges, which sum to exactly 256, so the decode tables cover every byte.
    unsigned span = 1u << (8 - t.p_len[i]);
    for (unsigned b = code; b < code + span; ++b) {
      t.d_code[b] = static_cast<uint8_t>(i);
      t.d_len[b] = t.p_len[i];
    }
    code += span;
  }
  return t;
}
constexpr PosTables kPos = MakePosTables();
static_assert(kPos.p_code[1] == 0x20 && kPos.p_code[4] == 0x50 && kPos.p_code[12] == 0x90 &&
              kPos.p_code[24] == 0xC0 && kPos.p_code[48] == 0xF0 && kPos.p_code[63] == 0xFF);
static_assert(kPos.d_len[31] == 3 && kPos.d_len[32] == 4 && kPos.d_len[80] == 5 &&
              kPos.d_len[144] == 6 && kPos.d_len[192] == 7 && kPos.d_len[240] == 8);

// Adaptive Huffman tree of the 314 symbols.
struct Huff {
  // freq[T] is a sentinel above every real count.
  uint16_t freq[T + 1];
  // Indexed by node, and by T + c for the leaf of symbol c.
  uint16_t prnt[T + N_CHAR];
  // A value of T or more is a leaf for symbol value - T; otherwise it is the left child, with the
  // right child at value + 1.
  uint16_t son[T];

  void Start() {
    for (int i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = static_cast<uint16_t>(i + T);
      prnt[i + T] = static_cast<uint16_t>(i);
    }
    int i = 0;
    // Internal nodes pair consecutive nodes, so counts stay in ascending order, which Update
    // relies on.
    for (int j = N_CHAR; j <= R; ++j, i += 2) {
      freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
      son[j] = static_cast<uint16_t>(i);
      prnt[i] = prnt[i + 1] = static_cast<uint16_t>(j);
    }
    freq[T] = 0xFFFF;
    // Update climbs until it reads parent 0, so the root's parent must be 0.
    prnt[R] = 0;
  }

  void Reconst() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (son[i] >= T) {
        // Only leaves are kept, with counts halved and rounded up: 5 becomes 3 and 1 stays 1, so
        // none drops to zero.
        freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
        son[j] = son[i];
        ++j;
      }
    }
    for (int i = 0, k, jj = N_CHAR; jj < T; i += 2, ++jj) {
      unsigned f = freq[i] + freq[i + 1];
      freq[jj] = static_cast<uint16_t>(f);
      // Searches backwards for the insertion point that keeps freq ascending; the new node is
      // shifted in there.
      for (k = jj - 1; f < freq[k]; --k) {
      }
      ++k;
      size_t n = static_cast<size_t>(jj - k);
      std::memmove(&freq[k + 1], &freq[k], n * sizeof(freq[0]));
      freq[k] = static_cast<uint16_t>(f);
      std::memmove(&son[k + 1], &son[k], n * sizeof(son[0]));
      son[k] = static_cast<uint16_t>(i);
    }
    // Parents are rebuilt last, because the shifts above moved nodes.
    for (int i = 0; i < T; ++i) {
      int k = son[i];
      if (k >= T) {
        prnt[k] = static_cast<uint16_t>(i);
      } else {
        prnt[k] = prnt[k + 1] = static_cast<uint16_t>(i);
      }
    }
  }

  void Update(int c) {
    if (freq[R] == MAX_FREQ) Reconst();
    c = prnt[c + T];
    do {
      unsigned k = ++freq[c];
      int l = c + 1;
      // Incrementing broke the order, so the node swaps places with the last node of smaller
      // count, and the children and parents of both are relinked.
      if (k > freq[l]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = static_cast<uint16_t>(k);
        int i = son[c];
        prnt[i] = static_cast<uint16_t>(l);
        if (i < T) prnt[i + 1] = static_cast<uint16_t>(l);
        int j = son[l];
        son[l] = static_cast<uint16_t>(i);
        prnt[j] = static_cast<uint16_t>(c);
        if (j < T) prnt[j + 1] = static_cast<uint16_t>(c);
        son[c] = static_cast<uint16_t>(j);
        c = l;
      }
    } while ((c = prnt[c]) != 0);
  }
};

// Coder state of one pack run: ring, match trees, Huffman tree, bit output.
struct Encoder {
  // The extra F - 1 bytes mirror the ring's start, so a comparison near the end reads F bytes
  // without wrapping.
  uint8_t text_buf[N + F - 1];
  uint16_t lson[N + 1];
  // rson[N + 1 + b] is the root of the tree of positions whose string starts with byte b.
  uint16_t rson[N + 257];
  uint16_t dad[N + 1];
  Huff huff;
  // Distance back to the match minus one.
  int match_position = 0;
  int match_length = 0;
  // acc collects output bits; pending counts those not yet written.
  uint64_t acc = 0;
  int pending = 0;
  std::string* out = nullptr;

  // Empties all 256 trees and marks every position as outside the trees, which DeleteNode checks.
  void InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    for (int i = 0; i < N; ++i) dad[i] = NIL;
  }

  void InsertNode(int r) {
    int cmp = 1;
    const uint8_t* key = &text_buf[r];
    int p = N + 1 + key[0];
    // match_length is reset, so after the call it holds only this position's best match.
    rson[r] = lson[r] = NIL;
    match_length = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != NIL) {
          p = rson[p];
        } else {
          rson[p] = static_cast<uint16_t>(r);
          dad[r] = static_cast<uint16_t>(p);
          return;
        }
      } else {
        if (lson[p] != NIL) {
          p = lson[p];
        } else {
          lson[p] = static_cast<uint16_t>(r);
          dad[r] = static_cast<uint16_t>(p);
          return;
        }
      }
      int i;
      for (i = 1; i < F; ++i)
        if ((cmp = key[i] - text_buf[p + i]) != 0) break;
      if (i > THRESHOLD) {
        // r 100 and p 90 give 9; with wrap, r 5 and p 4090 give (5 - 4090) & 4095 - 1 = 10.
        int c = ((r - p) & (N - 1)) - 1;
        if (i > match_length) {
          match_position = c;
          if ((match_length = i) >= F) break;
        } else if (i == match_length && c < match_position) {
          match_position = c;
        }
      }
    }
    // Full-length match: r takes p's place in the tree.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = static_cast<uint16_t>(r);
    dad[rson[p]] = static_cast<uint16_t>(r);
    if (rson[dad[p]] == p)
      rson[dad[p]] = static_cast<uint16_t>(r);
    else
      lson[dad[p]] = static_cast<uint16_t>(r);
    // p is now outside the tree, so a later DeleteNode(p) does nothing.
    dad[p] = NIL;
  }

  void DeleteNode(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      // With two children, p is replaced by the largest node of its left subtree.
      q = lson[p];
      if (rson[q] != NIL) {
        do {
          q = rson[q];
        } while (rson[q] != NIL);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = static_cast<uint16_t>(q);
      }
      rson[q] = rson[p];
      dad[rson[p]] = static_cast<uint16_t>(q);
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p)
      rson[dad[p]] = static_cast<uint16_t>(q);
    else
      lson[dad[p]] = static_cast<uint16_t>(q);
    dad[p] = NIL;
  }

  // l bits of code, left-aligned in 32 bits.
  void PutCode(int l, uint32_t code) {
    // l 3 with code 0xA0000000 appends bits 101; after the loop fewer than 8 bits remain pending.
    acc = (acc << l) | (code >> (32 - l));
    pending += l;
    while (pending >= 8) {
      pending -= 8;
      out->push_back(static_cast<char>(acc >> pending));
    }
  }

  void EncodeChar(int c) {
    uint32_t i = 0;
    int j = 0;
    int k = huff.prnt[c + T];
    do {
      i >>= 1;
      // An odd node index marks a right child, giving bit 1; collected from the leaf upward and
      // shifted right, the root's bit ends leftmost.
      if (k & 1) i += 0x80000000u;
      ++j;
    } while ((k = huff.prnt[k]) != R);
    PutCode(j, i);
    // Adapted after coding; the decoder updates after decoding, so both sides pick children alike.
    huff.Update(c);
  }

  void EncodePosition(int c) {
    // Position 100: i is 1, sent as 4-bit code 0010, then the low bits 100100.
    int i = c >> 6;
    PutCode(kPos.p_len[i], static_cast<uint32_t>(kPos.p_code[i]) << 24);
    PutCode(6, static_cast<uint32_t>(c & 0x3F) << 26);
  }

  void Run(const uint8_t* data, size_t size) {
    size_t in = 0;
    huff.Start();
    InitTree();
    int s = 0;
    int r = N - F;
    std::memset(text_buf, 0, sizeof text_buf);
    // The first N - F ring bytes hold spaces and the rest is zero before input arrives.
    std::memset(text_buf, ' ', static_cast<size_t>(r));
    int len = 0;
    for (; len < F && in < size; ++len) text_buf[r + len] = data[in++];
    // Inserting the F space strings before r lets an early run of spaces match; inserting r sets
    // the first match.
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    while (len > 0) {
      // Near the end a match can reach past the remaining data.
      if (match_length > len) match_length = len;
      if (match_length <= THRESHOLD) {
        match_length = 1;
        EncodeChar(text_buf[r]);
      } else {
        // Length 3 gives symbol 256 and length 60 gives 313.
        EncodeChar(255 - THRESHOLD + match_length);
        EncodePosition(match_position);
      }
      int last = match_length;
      int i = 0;
      for (; i < last && in < size; ++i) {
        uint8_t c = data[in++];
        DeleteNode(s);
        text_buf[s] = c;
        if (s < F - 1) text_buf[s + N] = c;
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      // With input exhausted the window still slides, and len shrinks; no node is inserted once
      // len reaches 0.
      while (i++ < last) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    }
    // The last partial byte is zero-padded; the decoder counts such bits as pad.
    if (pending > 0) out->push_back(static_cast<char>(acc << (8 - pending)));
  }
};

template <class X>
std::unique_ptr<X> AllocTables() {
  // Allocates on the heap and turns a failed allocation into ElzhException.
  X* p = new (std::nothrow) X;
  if (!p) throw ElzhException(A("LZH: Nicht genug Speicher für Tabelle"));
  return std::unique_ptr<X>(p);
}

// These helpers store and read values little-endian.
void PutU16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const unsigned char* p) {
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void DefaultMessage(const AnsiString& text) { LogLine(text, 0); }

// Nothing is reported when the hook is cleared.
void Message(const AnsiString& text) {
  if (LzhMessageHook) LzhMessageHook(text);
}

}  // namespace

LzhMessageProc LzhMessageHook = DefaultMessage;

// Builds the table on each call from the reflected polynomial 0xEDB88320; the checksum starts at 0
// with no final inversion, so empty input gives 0.
uint32_t StreamCRC32(const char* data, size_t len) {
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  uint32_t crc = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  for (size_t i = 0; i < len; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t StreamCRC32(const std::string& data) { return StreamCRC32(data.data(), data.size()); }

void LzhEncode(const char* data, size_t len, std::string& code) {
  auto enc = AllocTables<Encoder>();
  enc->out = &code;
  enc->Run(reinterpret_cast<const uint8_t*>(data), len);
}

uint64_t LzhMaxUnpacked(uint64_t codeLen) {
  // The cheapest symbol is a 60-byte copy: at least 1 bit of symbol and 9 bits of position.
  return codeLen * 8 / 10 * F + F;
}

LzhDecodeResult LzhDecode(const char* code, size_t codeLen, size_t unpackedLen, std::string& out,
                          size_t* codeUsed) {
  // Zeroed first, so an early return reports nothing used.
  if (codeUsed) *codeUsed = 0;
  // Rejects impossible lengths before out is resized.
  if (unpackedLen > LzhMaxUnpacked(codeLen)) return LzhDecodeResult::BadLength;
  auto huffPtr = AllocTables<Huff>();
  Huff& h = *huffPtr;
  h.Start();

  const auto* src = reinterpret_cast<const unsigned char*>(code);
  const unsigned char* const end = src + codeLen;
  const unsigned char* p = src;
  uint64_t buf = 0;   // left-aligned bits
  int cnt = 0;        // bits in buf
  int64_t pad = 0;    // zero bits appended after the code's end
  auto refill = [&]() {
    while (cnt <= 56) {
      uint64_t b = 0;
      // Past the end, zero bytes are fed in and counted in pad.
      if (p < end) b = *p++; else pad += 8;
      buf |= b << (56 - cnt);
      cnt += 8;
    }
  };

  const size_t base = out.size();
  // Output is appended after whatever out already holds.
  out.resize(base + unpackedLen);
  char* o = out.data() + base;
  size_t count = 0;
  LzhDecodeResult result = LzhDecodeResult::Ok;
  while (count < unpackedLen) {
    // Symbol: walk from the root; a symbol needs at most 32 bits, a position 14.
    if (cnt < 48) refill();
    unsigned c = h.son[R];
    while (c < T) {
      // The top bit picks the left or right child.
      c = h.son[c + static_cast<unsigned>(buf >> 63)];
      buf <<= 1;
      --cnt;
      if (cnt == 0) refill();
    }
    c -= T;
    h.Update(static_cast<int>(c));
    if (c < 256) {
      // The symbol read into padding bits, so the code ended early.
      if (cnt < pad) { result = LzhDecodeResult::Truncated; break; }
      o[count++] = static_cast<char>(c);
      continue;
    }
    if (cnt < 16) refill();
    unsigned i = static_cast<unsigned>(buf >> 56);
    unsigned hi = static_cast<unsigned>(kPos.d_code[i]) << 6;
    // For position 100 the first byte 0x29 gives d_code 1 and d_len 4, so 2 more bits are read,
    // the low six bits are 36 and the position is 64 | 36.
    int bits = kPos.d_len[i] - 2;  // further bits after the first byte: 1..6
    unsigned low = static_cast<unsigned>(buf >> (64 - 8 - bits)) & 0x3F;
    buf <<= 8 + bits;
    cnt -= 8 + bits;
    if (cnt < pad) { result = LzhDecodeResult::Truncated; break; }
    size_t pos = hi | low;
    // Symbol 256 gives 3 bytes.
    size_t n = c - 255 + THRESHOLD;
    if (n > unpackedLen - count) { result = LzhDecodeResult::Damaged; break; }
    if (count > pos) {
      // Copies one byte at a time because source and target may overlap: position 0 repeats the
      // last byte n times.
      const char* from = o + (count - pos - 1);
      char* to = o + count;
      for (size_t k = 0; k < n; ++k) to[k] = from[k];
      count += n;
    } else {
      // Starts before the data: the ring's initial spaces (and zeros above N - F).
      for (size_t k = 0; k < n; ++k, ++count) {
        int64_t from = static_cast<int64_t>(count) - static_cast<int64_t>(pos) - 1;
        if (from >= 0)
          o[count] = o[from];
        else
          o[count] = from >= -(N - F) ? ' ' : '\0';
      }
    }
  }
  // On failure out keeps only the bytes produced.
  if (result != LzhDecodeResult::Ok) out.resize(base + count);
  if (codeUsed) {
    uint64_t fetched = static_cast<uint64_t>(p - src) * 8;
    int64_t left = cnt - pad;
    // Padding bits are not counted, and a partial byte rounds up.
    uint64_t used = left > 0 ? fetched - static_cast<uint64_t>(left) : fetched;
    *codeUsed = static_cast<size_t>((used + 7) / 8);
  }
  return result;
}

bool LzhWriteBlock(const std::string& source, std::string& dest, bool append, TDateTime date,
                   const AnsiString& name) {
  // The lengths are stored in 32-bit fields.
  if (source.size() > 0xFFFFFFFFull) {
    Message(A("LZH: Daten zu groß für einen Block"));
    return false;
  }
  if (name.size() > 0xFFFF) {
    Message(A("LZH: Name zu lang"));
    return false;
  }
  if (!append) dest.clear();
  const size_t start = dest.size();
  std::string head(LzhHeaderSize, '\0');
  std::memcpy(head.data(), LzhMagic, 6);
  // Layout: magic in bytes 0-5, version 6, total length 8, unpacked length 12, date 16, name
  // length 26, checksum 28.
  head[6] = 1;
  PutU32(head, 12, static_cast<uint32_t>(source.size()));
  uint64_t bits;
  // The date's 8 raw bytes are stored little-endian.
  std::memcpy(&bits, &date, 8);
  for (int i = 0; i < 8; ++i) head[16 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  PutU16(head, 26, static_cast<uint16_t>(name.size()));
  PutU32(head, 28, StreamCRC32(source));
  dest += head;
  dest += name;
  dest.push_back('\0');
  try {
    LzhEncode(source.data(), source.size(), dest);
  } catch (...) {
    // Removes the partly written block before rethrowing.
    dest.resize(start);
    throw;
  }
  const size_t total = dest.size() - start;
  if (total > 0xFFFFFFFFull) {
    dest.resize(start);
    Message(A("LZH: Daten zu groß für einen Block"));
    return false;
  }
  // The total covers header, name, terminator and code, so it is known only now.
  PutU32(dest, start + 8, static_cast<uint32_t>(total));
  return true;
}

bool LzhPack(const std::string& source, std::string& dest, bool append) {
  // Date 0 and an empty name.
  return LzhWriteBlock(source, dest, append, 0.0, AnsiString());
}

bool LzhReadHeader(const std::string& source, size_t& pos, tmyHeadintern& head) {
  // Reset, so a failure leaves no fields from an earlier block.
  head = tmyHeadintern{};
  const auto* s = reinterpret_cast<const unsigned char*>(source.data());
  const size_t size = source.size();
  if (pos >= size) {
    Message(A("Binarydata.head nicht möglich"));
    return false;
  }
  const size_t start = pos;
  const unsigned char first = s[pos];
  if (first == LzhLongFormTag) {
    // The long form is the tag plus 8 length bytes, of which only the low 4 are read; it has no
    // name or checksum.
    if (size - pos < 9) {
      Message(A("Binarydata.head nicht möglich"));
      return false;
    }
    head.LongForm = true;
    head.UnpackedLength = GetU32(s + pos + 1);  // low half of the 8-byte length
    head.Magic[0] = static_cast<char>(LzhLongFormTag);
    pos += 9;
    head.TotalLength = 0;
    return true;
  }
  if (first != 't') {
    Message(A("Binarydata.head.unbekannt"));
    return false;
  }
  const size_t avail = size - pos;
  // Fewer than 7 bytes counts as version 1, so the size check below reports it as too short.
  const unsigned version = avail > 6 ? s[pos + 6] : 1u;
  if (version > 1) {
    // No writer produces other versions; their layout is unknown.
    Message(A("Binarydata.head.unbekannt"));
    return false;
  }
  if (avail < (version == 0 ? LzhHeaderSizeV0 : LzhHeaderSize)) {
    Message(A("Binarydata.head nicht möglich"));
    return false;
  }
  const unsigned char* h = s + pos;
  std::memcpy(head.Magic, h, 6);
  if (version == 0) {
    head.TotalLength = GetU32(h + 8);
    head.UnpackedLength = GetU32(h + 12);
    // Version 0 stores the date as a 4-byte signed integer.
    head.Date = static_cast<double>(static_cast<int32_t>(GetU32(h + 16)));
    head.NameLength = GetU16(h + 20);
    head.Crc = GetU32(h + 24);
    pos += LzhHeaderSizeV0;
  } else {
    head.Reserved1 = h[7];
    head.TotalLength = GetU32(h + 8);
    head.UnpackedLength = GetU32(h + 12);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(h[16 + i]) << (8 * i);
    std::memcpy(&head.Date, &bits, 8);
    head.Reserved2 = GetU16(h + 24);
    head.NameLength = GetU16(h + 26);
    head.Crc = GetU32(h + 28);
    pos += LzhHeaderSize;
  }
  // Both versions are reported as version 1 once read.
  head.Version = 1;
  // Name failures restore pos; earlier failures leave it unchanged.
  if (size - pos < static_cast<size_t>(head.NameLength) + 1) {
    pos = start;
    Message(A("Binarydata.head.lesefehler"));
    return false;
  }
  head.Name.assign(source, pos, head.NameLength);
  pos += head.NameLength;
  // The name must end with a zero byte.
  if (s[pos] != 0) {
    pos = start;
    Message(A("Binarydata.head.lesefehler"));
    return false;
  }
  ++pos;
  return true;
}

bool LzhReadBlock(const std::string& source, size_t& pos, std::string& dest, AnsiString& name) {
  name.clear();
  dest.clear();
  if (source.size() < 5) return false;
  tmyHeadintern head;
  // The header is read on a copy, so pos is unchanged when it fails.
  size_t p = pos;
  if (!LzhReadHeader(source, p, head)) {
    Message(A("unpack nicht möglich"));
    return false;
  }
  name = head.Name;
  const size_t codeLen = source.size() - p;
  size_t used = 0;
  LzhDecodeResult r = LzhDecode(source.data() + p, codeLen, head.UnpackedLength, dest, &used);
  if (r != LzhDecodeResult::Ok) {
    switch (r) {
      case LzhDecodeResult::Truncated: Message(A("LZH: Die gepackten Daten sind unvollständig")); break;
      case LzhDecodeResult::Damaged: Message(A("LZH: Die gepackten Daten sind beschädigt")); break;
      default: Message(A("LZH: Die Länge der ungepackten Daten ist unmöglich")); break;
    }
    Message(A("unpack nicht möglich"));
    // Even on failure pos moves past the code that was read.
    pos = p + used;
    return false;
  }
  pos = p + used;
  // The checksum is checked only for normal headers with a non-zero value.
  if (!head.LongForm && head.Crc != 0)
    return dest.size() == head.UnpackedLength && StreamCRC32(dest) == head.Crc;
  return true;
}

bool LzhUnpack(const std::string& source, std::string& dest) {
  size_t pos = 0;
  AnsiString name;
  return LzhReadBlock(source, pos, dest, name);
}

// pos is advanced past the block, so repeated calls read consecutive blocks.
bool LzhUnpackAt(const std::string& source, size_t& pos, std::string& dest) {
  AnsiString name;
  return LzhReadBlock(source, pos, dest, name);
}

namespace {
std::string StreamBytes(TStream& s) {
  // Reads the whole stream from its start, whatever its current position.
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}
}  // namespace

bool LzhWriteBlock(TStream& source, TMemoryStream& dest, bool append, TDateTime date, const AnsiString& name) {
  std::string block;
  if (!LzhWriteBlock(StreamBytes(source), block, false, date, name)) return false;
  // Packing happens before dest is touched, so a failure leaves dest unchanged.
  if (!append) dest.Clear();
  dest.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  return true;
}

bool LzhPack(TStream& source, TMemoryStream& dest, bool append) {
  return LzhWriteBlock(source, dest, append, 0.0, AnsiString());
}

bool LzhReadBlock(TStream& source, TMemoryStream& dest, bool cont, AnsiString& name) {
  // cont continues at the source's position; otherwise it starts at 0.
  const int64_t start = cont ? source.Position() : 0;
  const std::string bytes = StreamBytes(source);
  dest.Clear();
  size_t pos = static_cast<size_t>(start);
  std::string out;
  const bool ok = LzhReadBlock(bytes, pos, out, name);
  // Bytes decoded before a failure are still written out.
  if (!out.empty()) dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  dest.SetPosition(0);
  // On success the source moves past the block; on failure it returns to where reading began.
  source.SetPosition(static_cast<int64_t>(ok ? pos : start));
  return ok;
}

bool LzhUnpack(TStream& source, TMemoryStream& dest, bool cont) {
  AnsiString name;
  return LzhReadBlock(source, dest, cont, name);
}
