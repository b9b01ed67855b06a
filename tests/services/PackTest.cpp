/*
 * Tests the LZH coder at two levels: the raw code from LzhEncode and LzhDecode, and framed blocks
 * from LzhPack and LzhWriteBlock read back by LzhUnpack, LzhReadBlock and LzhReadHeader. The block
 * layout used here is "tiolzh", a version byte at 6, little-endian 32-bit total and unpacked
 * lengths at 8 and 12, a CRC at 28, and the name with a zero terminator from 32. Readers advance a
 * position, so blocks appended into one buffer are read in sequence. Faults report through
 * LzhMessageHook, which the fixture points at Record for each test and restores afterwards, so the
 * message count can be checked.
 */
#include "services/tool_pack_.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "tests/support/LzhDeepInput.h"
#include "tests/support/TestSupport.h"

namespace {

// A global, because Record has to fit the plain function type of the hook.
std::vector<AnsiString> g_messages;
void Record(const AnsiString& text) { g_messages.push_back(text); }

class Pack : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    saved_ = LzhMessageHook;
    LzhMessageHook = Record;
  }
  void TearDown() override { LzhMessageHook = saved_; }
  LzhMessageProc saved_ = nullptr;
};

// "-" stands for empty input. Pairs of hex digits become bytes, and an odd last digit is dropped.
std::string FromHex(const std::string& h) {
  std::string out;
  if (h == "-") return out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
void SetU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The fixed seed gives the same bytes on every run.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Repeated words make compressible, repeatable text, cut to exactly n bytes.
std::string Text(size_t n) {
  static const char* words[] = {"Archiv ", "Verzeichnis ", "Datei ", "\r\n", "Größe=", "1234 ", "FOTOS\\", "[Fenster]"};
  std::mt19937 rng(5);
  std::string s;
  while (s.size() < n) s += words[rng() % 8];
  s.resize(n);
  return s;
}

}  // namespace

TEST_F(Pack, Crc32OfStreams) {
  EXPECT_EQ(StreamCRC32(std::string()), 0u);
  EXPECT_EQ(StreamCRC32("abc"), 0xCA6598D0u);
}

// Exact code bytes of the classic coder for small inputs; each decodes back.
TEST_F(Pack, GoldenVectors) {
  // Each data line holds a name, the input in hex and the expected code in hex. Blank lines and
  // lines starting with '#' are skipped.
  std::ifstream in(testsupport::SourceDir() + "/tests/services/fixtures/lzh_golden.txt");
  if (!in.good()) {
    // Beside this source file when the test runs without its environment.
    std::string here = __FILE__;
    in.open(here.substr(0, here.find_last_of('/')) + "/fixtures/lzh_golden.txt");
  }
  ASSERT_TRUE(in.good());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name, inHex, codeHex;
    ls >> name >> inHex >> codeHex;
    const std::string input = FromHex(inHex), code = FromHex(codeHex);
    std::string got;
    LzhEncode(input.data(), input.size(), got);
    EXPECT_EQ(got, code) << name;
    std::string back;
    // The decoder is given the expected output length, as the block header would give it.
    EXPECT_EQ(LzhDecode(code.data(), code.size(), input.size(), back), LzhDecodeResult::Ok) << name;
    EXPECT_EQ(back, input) << name;
    ++count;
  }
  // At least five vectors must be read, so an empty or misplaced fixture cannot pass.
  EXPECT_GE(count, 5);
}

TEST_F(Pack, BlockRoundTripsAndHeaderFields) {
  // The inputs cover empty input, one byte, random data that does not compress, a long run of
  // zeros, and text with random data in between.
  const std::vector<std::string> inputs = {std::string(), "x", "abcd", Text(5000), Random(70000, 1),
                                           std::string(100000, '\0'), Text(300) + Random(300, 2) + Text(300)};
  for (const auto& src : inputs) {
    std::string block = "old contents";
    // Both the old contents of block and those of back are replaced rather than appended to.
    ASSERT_TRUE(LzhPack(src, block, false));
    ASSERT_GE(block.size(), 33u);
    EXPECT_EQ(block.substr(0, 6), "tiolzh");
    EXPECT_EQ(block[6], 1);
    EXPECT_EQ(U32(block, 8), block.size()) << "total length";
    EXPECT_EQ(U32(block, 12), src.size());
    EXPECT_EQ(U32(block, 28), StreamCRC32(src));
    // With no name the byte at 32 is the name's terminator, so a block has at least 33 bytes.
    EXPECT_EQ(block[32], '\0');
    std::string back = "stale";
    EXPECT_TRUE(LzhUnpack(block, back)) << src.size();
    EXPECT_EQ(back, src);
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Pack, NameDateAndAppendedBlocksReadInSequence) {
  std::string buf = "PFX";
  const double date = 45000.75;
  // With append set to true, writing starts behind "PFX", and the block's total length at 3 + 8
  // counts only the block itself.
  ASSERT_TRUE(LzhWriteBlock(Text(1000), buf, true, date, A("Städte.txt")));
  const size_t second = buf.size();
  ASSERT_TRUE(LzhWriteBlock("zweiter Block", buf, true, 0.0, ""));
  EXPECT_EQ(U32(buf, 3 + 8), second - 3);

  size_t pos = 3;
  tmyHeadintern head;
  ASSERT_TRUE(LzhReadHeader(buf, pos, head));
  EXPECT_EQ(head.Name, A("Städte.txt"));
  // The date is compared exactly.
  EXPECT_EQ(head.Date, date);
  EXPECT_EQ(head.NameLength, 10);

  pos = 3;
  std::string out;
  AnsiString name;
  ASSERT_TRUE(LzhReadBlock(buf, pos, out, name));
  EXPECT_EQ(out, Text(1000));
  EXPECT_EQ(name, A("Städte.txt"));
  // After a block is read, pos points at the start of the next one.
  EXPECT_EQ(pos, second);
  ASSERT_TRUE(LzhUnpackAt(buf, pos, out));
  EXPECT_EQ(out, "zweiter Block");
  EXPECT_EQ(pos, buf.size());
}

TEST_F(Pack, OlderHeaderFormsAreRead) {
  const std::string src = Text(2000);
  std::string code;
  LzhEncode(src.data(), src.size(), code);

  // Version 0: 28 bytes, date as whole days, then name, terminator, code.
  std::string v0(28, '\0');
  // Version 0 headers are 28 bytes. Byte 20 is 2, matching the two-byte name, so the header ends
  // at 28 + 2 + 1 = 31. The total length at 8 is written last, once the full size is known.
  std::memcpy(v0.data(), "tXYZ12", 6);  // only the first byte is tested
  SetU32(v0, 12, static_cast<uint32_t>(src.size()));
  SetU32(v0, 16, 40000);
  v0[20] = 2;
  SetU32(v0, 24, StreamCRC32(src));
  v0 += "nm";
  v0.push_back('\0');
  v0 += code;
  SetU32(v0, 8, static_cast<uint32_t>(v0.size()));
  size_t pos = 0;
  tmyHeadintern head;
  ASSERT_TRUE(LzhReadHeader(v0, pos, head));
  EXPECT_EQ(head.Date, 40000.0);
  // The reader reports such a header as version 1.
  EXPECT_EQ(head.Version, 1);
  EXPECT_EQ(pos, 31u);
  std::string out;
  AnsiString name;
  pos = 0;
  EXPECT_TRUE(LzhReadBlock(v0, pos, out, name));
  EXPECT_EQ(out, src);
  EXPECT_EQ(name, "nm");

  // Long form: 0xFE, 8-byte length, code at once; never CRC-checked.
  std::string lf(1, '\xFE');
  lf += std::string("\xD0\x07\0\0\x01\0\0\0", 8);  // low half 2000
  lf += code;
  EXPECT_TRUE(LzhUnpack(lf, out));
  EXPECT_EQ(out, src);

  // A stored CRC of 0 means no check.
  std::string block;
  ASSERT_TRUE(LzhPack(src, block, false));
  // Zeroing the CRC at 28 turns the check off, so the unchanged code still unpacks.
  SetU32(block, 28, 0);
  EXPECT_TRUE(LzhUnpack(block, out));
  EXPECT_EQ(out, src);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Pack, HeaderFaultsGiveFalseWithMessage) {
  // With the four-byte "name" the terminator is at 32 + 4, so badTerm breaks it.
  std::string good;
  ASSERT_TRUE(LzhWriteBlock("Inhalt", good, false, 0.0, "name"));
  std::string badTerm = good;
  badTerm[32 + 4] = 'x';
  std::string badVersion = good;
  badVersion[6] = 2;
  struct Case {
    std::string data;
    const char* message;
  } cases[] = {
      {"xiolzh" + good.substr(6), "Binarydata.head.unbekannt"},
      {good.substr(0, 20), "Binarydata.head nicht möglich"},
      {good.substr(0, 27), "Binarydata.head nicht möglich"},
      {std::string("\xFE\x01\x02\x03", 4) + "abc", "Binarydata.head nicht möglich"},
      {badTerm, "Binarydata.head.lesefehler"},
      {good.substr(0, 34), "Binarydata.head.lesefehler"},
      {badVersion, "Binarydata.head.unbekannt"},
  };
  for (const auto& c : cases) {
    g_messages.clear();
    std::string out = "x";
    EXPECT_FALSE(LzhUnpack(c.data, out)) << c.message;
    // On every fault the output is emptied, and the generic unpack message follows the specific
    // one.
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(g_messages.size(), 2u) << c.message;
    EXPECT_EQ(g_messages[0], A(c.message));
    EXPECT_EQ(g_messages[1], A("unpack nicht möglich"));
  }
  // Fewer than 5 bytes: false, no message.
  g_messages.clear();
  std::string out;
  // Inputs shorter than five bytes fail without any message.
  for (const std::string s : {"", "t", "tiol"}) EXPECT_FALSE(LzhUnpack(s, out));
  EXPECT_TRUE(g_messages.empty());
}

// Every cut of the code and every changed byte fails cleanly: no reads past the input, never
// more bytes than the header announces.
TEST_F(Pack, TruncatedAndCorruptedBlocksFail) {
  const std::string src = Text(3000) + Random(500, 3);
  std::string block;
  ASSERT_TRUE(LzhPack(src, block, false));
  // Every cut from just past the nameless header up to one byte short of the block must fail.
  // Whatever was decoded is kept, and it is always a true prefix of the input.
  for (size_t cut = 33; cut < block.size(); ++cut) {
    std::vector<char> heap(block.begin(), block.begin() + static_cast<long>(cut));  // exact size for ASan
    std::string piece(heap.begin(), heap.end());
    std::string out;
    ASSERT_FALSE(LzhUnpack(piece, out)) << cut;
    EXPECT_LT(out.size(), src.size());
    EXPECT_EQ(out, src.substr(0, out.size())) << "decoded part is kept";
  }
  EXPECT_EQ(g_messages.back(), A("unpack nicht möglich"));
  // XOR with 0x5A changes every seventh byte of the code. Each such block must fail, and the
  // output must never exceed the announced length.
  for (size_t at = 33; at < block.size(); at += 7) {
    std::string bad = block;
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    std::string out;
    EXPECT_FALSE(LzhUnpack(bad, out)) << at;
    EXPECT_LE(out.size(), src.size());
  }
}

TEST_F(Pack, ImpossibleUnpackedLengthIsRefused) {
  std::string block;
  ASSERT_TRUE(LzhPack(Text(100), block, false));
  // An unpacked length of 0xFFFFFFFF is refused with its own message before any output is written.
  SetU32(block, 12, 0xFFFFFFFFu);
  std::string out;
  EXPECT_FALSE(LzhUnpack(block, out));
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], A("LZH: Die Länge der ungepackten Daten ist unmöglich"));
  // An empty code with a length above 0.
  std::string lf = std::string("\xFE\x10\0\0\0\0\0\0\0", 9);
  EXPECT_FALSE(LzhUnpack(lf, out));
  EXPECT_TRUE(out.empty());
}

// A symbol tree deep enough for codes of 17 bits: a coder that keeps codes in 16 bits writes
// a stream that no longer decodes to the input (and the block's CRC refuses it).
TEST_F(Pack, CodesLongerThan16BitsRoundTrip) {
  const std::string src = testsupport::DeepLzhTreeInput();
  ASSERT_FALSE(src.empty());
  std::string block;
  ASSERT_TRUE(LzhPack(src, block, false));
  std::string out;
  EXPECT_TRUE(LzhUnpack(block, out));
  EXPECT_TRUE(out == src);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Pack, DecoderReportsTheCodeBytesItUses) {
  const std::string src = Text(777);
  std::string code;
  LzhEncode(src.data(), src.size(), code);
  std::string padded = code + "TRAILING";
  std::string out;
  size_t used = 0;
  // used excludes the "TRAILING" bytes, so a caller can find where the next data starts.
  EXPECT_EQ(LzhDecode(padded.data(), padded.size(), src.size(), out, &used), LzhDecodeResult::Ok);
  EXPECT_EQ(out, src);
  EXPECT_EQ(used, code.size());
}

#include "platform/classes/Streams.h"

TEST_F(Pack, MemoryStreamForms) {
  TMemoryStream src, block, back;
  const std::string text = Text(4000);
  // WriteBuffer leaves the position at the end, yet the first block still holds the whole text.
  src.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));  // position at the end
  ASSERT_TRUE(LzhPack(src, block, false));
  const int64_t first = block.Size();
  EXPECT_EQ(block.Position(), first);
  ASSERT_TRUE(LzhPack(src, block, true));  // second block behind the first
  // The same text packed twice gives two blocks of the same size.
  EXPECT_EQ(block.Size(), 2 * first);

  block.SetPosition(0);
  ASSERT_TRUE(LzhUnpack(block, back, false));
  EXPECT_EQ(back.Size(), static_cast<int64_t>(text.size()));
  EXPECT_EQ(std::memcmp(back.Memory(), text.data(), text.size()), 0);
  // Unpacking the second block starts at its offset and leaves the block stream at its end.
  block.SetPosition(first);
  ASSERT_TRUE(LzhUnpack(block, back, true));
  EXPECT_EQ(block.Position(), 2 * first);
  EXPECT_EQ(back.Position(), 0);
  EXPECT_EQ(back.Size(), static_cast<int64_t>(text.size()));
}
