#pragma once
// An LZH input whose symbol codes grow longer than 16 bits.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

// Letters, each followed by a run of spaces. The coder takes each "letter + run" as one copy of
// that length: a run at least as long after the same letter is still in the window (every letter
// gets a 59-space run often enough), and the same letter, run and next letter are not. The copy
// lengths come in Fibonacci-like counts, which deepens the symbol tree as far as its frequency
// limit allows; the copy lengths used once at the end sit at its bottom, where the coder
// writes codes of 17 bits. About 1.3 MB; empty if the letters run out (they do not).
inline std::string DeepLzhTreeInput() {
  constexpr int kLetters = 16;
  const int runs[] = {59, 50, 40, 30, 20, 12, 8, 5, 4};
  const int counts[] = {10913, 6672, 4078, 2494, 1523, 934, 566, 354, 204};
  std::vector<int> gaps(kLetters, 59);
  std::vector<int> body;
  for (size_t i = 0; i < std::size(runs); ++i) body.insert(body.end(), size_t(counts[i]), runs[i]);
  std::mt19937 rng(7);
  for (size_t i = body.size(); i > 1; --i) std::swap(body[i - 1], body[rng() % i]);
  gaps.insert(gaps.end(), body.begin(), body.end());
  for (int g = 2; g < 59; ++g)
    if (std::find(std::begin(runs), std::end(runs), g) == std::end(runs)) gaps.push_back(g);

  struct Token { int letter, run; size_t at; };
  std::vector<Token> tokens;
  std::vector<size_t> lastLong(kLetters, 0), lastUse(kLetters, 0);
  std::string s;
  for (size_t t = 0; t < gaps.size(); ++t) {
    const int run = gaps[t];
    int pick = int(t);
    if (t >= size_t(kLetters)) {
      pick = -1;
      size_t best = 0;
      const size_t here = s.size();
      // Letters that already followed a token like the last one in the window.
      const Token& prev = tokens.back();
      std::vector<bool> clash(kLetters, false);
      for (size_t u = tokens.size() - 1; u-- > 0 && here - tokens[u].at < 4400;)
        if (tokens[u].letter == prev.letter && tokens[u].run == prev.run) clash[size_t(tokens[u + 1].letter)] = true;
      for (int x = 0; x < kLetters; ++x) {
        if (run != 59 && here - lastLong[x] > 3800) continue;
        if (clash[size_t(x)]) continue;
        const size_t age = here - (run == 59 ? lastLong[x] : lastUse[x]);
        if (age >= best) best = age, pick = x;
      }
      if (pick < 0) return {};
    }
    if (run == 59) lastLong[size_t(pick)] = s.size();
    lastUse[size_t(pick)] = s.size();
    tokens.push_back({pick, run, s.size()});
    s.push_back(char('A' + pick));
    s.append(size_t(run), ' ');
  }
  return s;
}

}  // namespace testsupport
