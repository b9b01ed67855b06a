// Cross-check of the LZH coder against liblhasa's "-lh1-" decoder.
#include "services/tool_pack_.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/LhasaDecode.h"
#include "tests/support/LzhDeepInput.h"

namespace {

std::string Make(int kind, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n);
  static const char* words[] = {"Archiv", "Verzeichnis", "Datei", "\r\n", "Beschreibung", " ", "D:\\FOTOS\\", "1998"};
  while (s.size() < n) {
    switch (kind) {
      case 0: s += words[rng() % 8]; break;                              // text
      case 1: s.push_back(static_cast<char>(rng())); break;             // random
      case 2: s.append(1 + rng() % 300, static_cast<char>(rng() % 3)); break;  // runs
      default:                                                           // binary records
        for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(i < 4 ? rng() % 16 : i * 17));
    }
  }
  s.resize(n);
  return s;
}

}  // namespace

class Lhasa : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PELORIN_HAVE_LHASA
    GTEST_SKIP() << "liblhasa not installed";
#endif
  }
};

// Every packed stream decodes byte-identically with liblhasa and with our decoder.
TEST_F(Lhasa, DecodesEveryPackedInput) {
#ifdef PELORIN_HAVE_LHASA
  const size_t sizes[] = {0, 1, 2, 3, 59, 60, 61, 4035, 4096, 4097, 12345, 65536, 300000};
  unsigned seed = 1;
  for (int kind = 0; kind < 4; ++kind) {
    for (size_t n : sizes) {
      const std::string src = Make(kind, n, seed++);
      std::string code;
      LzhEncode(src.data(), src.size(), code);
      EXPECT_EQ(lhasaref::LhasaDecode(code, src.size()), src) << "kind " << kind << " size " << n;
      std::string ours;
      EXPECT_EQ(LzhDecode(code.data(), code.size(), src.size(), ours), LzhDecodeResult::Ok);
      EXPECT_EQ(ours, src) << "kind " << kind << " size " << n;
    }
  }
#endif
}

TEST_F(Lhasa, DecodesSeveralMebibytes) {
#ifdef PELORIN_HAVE_LHASA
  const std::string src = Make(0, 3u << 20, 11) + Make(1, 1u << 20, 12) + Make(2, (1u << 20) + 17, 13);
  std::string code;
  LzhEncode(src.data(), src.size(), code);
  EXPECT_TRUE(lhasaref::LhasaDecode(code, src.size()) == src);
  std::string ours;
  EXPECT_EQ(LzhDecode(code.data(), code.size(), src.size(), ours), LzhDecodeResult::Ok);
  EXPECT_TRUE(ours == src);
#endif
}

// Codes longer than 16 bits are written as the reference reads them.
TEST_F(Lhasa, DecodesCodesLongerThan16Bits) {
#ifdef PELORIN_HAVE_LHASA
  const std::string src = testsupport::DeepLzhTreeInput();
  ASSERT_FALSE(src.empty());
  std::string code;
  LzhEncode(src.data(), src.size(), code);
  EXPECT_TRUE(lhasaref::LhasaDecode(code, src.size()) == src);
#endif
}

// Arbitrary code streams (which exercise every tree shape and position code) decode as
// liblhasa decodes them. The one difference: a copy from the 60 ring positions no coder has
// written yet gives zero bytes here, spaces there; no LZHUF coder produces such copies.
TEST_F(Lhasa, DecodesArbitraryStreamsAlike) {
#ifdef PELORIN_HAVE_LHASA
  std::mt19937 rng(99);
  int compared = 0;
  for (int t = 0; t < 300; ++t) {
    std::string code(2000 + rng() % 4000, '\0');
    for (auto& c : code) c = static_cast<char>(rng());
    const size_t length = 1000 + rng() % 5000;
    const std::string theirs = lhasaref::LhasaDecode(code, length);
    std::string ours;
    LzhDecodeResult r = LzhDecode(code.data(), code.size(), length, ours);
    if (r == LzhDecodeResult::Ok) {
      EXPECT_EQ(ours.size(), theirs.size());
    }
    // A final copy that runs past the length is a damaged stream here; the prefix must agree.
    ASSERT_LE(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      if (ours[i] != theirs[i]) {
        ASSERT_TRUE(ours[i] == '\0' && theirs[i] == ' ') << "stream " << t << " byte " << i;
      }
    }
    compared += static_cast<int>(ours.size() > 0);
  }
  EXPECT_GT(compared, 250);
#endif
}
