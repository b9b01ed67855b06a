// Pack and unpack speed of the LZH coder, with liblhasa's -lh1- decoder on the same code bytes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/tool_pack_.h"

#include "tests/support/LhasaDecode.h"

namespace {

// Seconds from a until now, by the steady clock.
double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Builds exactly n bytes of text from twelve fixed words, with a fixed seed so each run packs the
// same input.
std::string MakeText(size_t n) {
  static const char* words[] = {"Archiv ", "Verzeichnis ", "Datei ", "\r\n", "Beschreibung ", "FOTOS\\",
                                "1998 ", "Urlaub ", "Größe ", "12.345 ", "readme.txt ", "D:\\"};
  std::mt19937 rng(1);
  std::string s;
  // The last word may run past n by at most 13 bytes before the cut, so 32 spare bytes avoid a
  // regrow.
  s.reserve(n + 32);
  while (s.size() < n) s += words[rng() % 12];
  s.resize(n);
  return s;
}

// Binary records: counters, small numbers and some noise, as in a program file.
std::string MakeBinary(size_t n) {
  std::mt19937 rng(2);
  std::string s;
  s.reserve(n + 32);
  uint32_t counter = 0;
  // Each round adds 16 bytes: the counter in host byte order, four bytes of 0 to 7, then eight
  // random bytes.
  while (s.size() < n) {
    uint32_t v = counter++;
    s.append(reinterpret_cast<const char*>(&v), 4);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(rng() % 8));
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(rng()));
  }
  s.resize(n);
  return s;
}

}  // namespace

int main() {
  std::printf("%-8s %6s %9s %11s %13s %15s %7s\n", "data", "MiB", "ratio", "pack MiB/s", "unpack MiB/s",
              "liblhasa MiB/s", "ours/lh");
  for (int kind = 0; kind < 2; ++kind) {
    // n is mib times 2^20; for 10 that gives 10,485,760 bytes.
    for (size_t mib : {1, 10, 50}) {
      const size_t n = mib << 20;
      const std::string src = kind == 0 ? MakeText(n) : MakeBinary(n);
      auto t0 = std::chrono::steady_clock::now();
      std::string code;
      LzhEncode(src.data(), src.size(), code);
      const double tPack = Seconds(t0);

      t0 = std::chrono::steady_clock::now();
      std::string out;
      out.reserve(n);
      // Passes only if the decoder reports Ok, given the expected size n, and the output matches
      // the source byte for byte.
      const bool ok = LzhDecode(code.data(), code.size(), n, out) == LzhDecodeResult::Ok && out == src;
      const double tUnpack = Seconds(t0);

      // Without PELORIN_HAVE_LHASA, tLh stays 0, so the liblhasa columns print 0 and no liblhasa
      // mismatch is reported.
      double tLh = 0;
      bool lhOk = false;
#ifdef PELORIN_HAVE_LHASA
      t0 = std::chrono::steady_clock::now();
      const std::string lh = lhasaref::LhasaDecode(code, n);
      tLh = Seconds(t0);
      lhOk = lh == src;
#endif
      const double m = static_cast<double>(mib);
      // An ours/lh value above 1 means our unpack took less time than liblhasa's.
      std::printf("%-8s %6zu %8.1f%% %11.1f %13.1f %15.1f %7.2f%s%s\n", kind == 0 ? "text" : "binary", mib,
                  100.0 * static_cast<double>(code.size()) / static_cast<double>(n), m / tPack, m / tUnpack,
                  tLh > 0 ? m / tLh : 0.0, tLh > 0 ? tLh / tUnpack : 0.0, ok ? "" : "  OUR UNPACK DIFFERS",
                  (tLh == 0 || lhOk) ? "" : "  LIBLHASA DIFFERS");
    }
  }
  return 0;
}
