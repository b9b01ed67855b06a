// Lines added one by one to a memo, as the find-new-files window lists the files left over:
// 10,000 and 100,000 lines through Lines()->Add, then the memo painted once. Beside it the same
// text given to the memo at once (what the text and its layout cost alone) and the growth ratio
// of the two sizes (10 is linear).
//   bench_memo_lines [lines, default 100000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::string Line(int i) {
  return "\\FOTOS\\" + std::to_string(2000 + i / 500) + "\\BILD" + std::to_string(100000 + i) + ".JPG   " +
         std::to_string(1000 + i * 37) + " Byte";
}

struct Run {
  double add = 0, whole = 0;
};

// A memo as the find-new-files window has it.
void Place(TMemo& memo, TForm& form) {
  memo.SetParent(&form);
  memo.SetBounds(0, 0, 600, 400);
  memo.WordWrap = false;
  memo.SetScrollBars(ssBoth);
}

// Best of three of each way.
Run Measure(TForm& form, int lines) {
  Run best{1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    {
      TMemo memo(nullptr);
      Place(memo, form);
      const auto a = std::chrono::steady_clock::now();
      for (int i = 0; i < lines; ++i) memo.Lines()->Add(Line(i));
      (void)testhooks::RenderToBitmap(&memo);
      best.add = std::min(best.add, Seconds(a, std::chrono::steady_clock::now()));
      if (memo.Lines()->Count() != lines) std::printf("lines lost: %d of %d\n", memo.Lines()->Count(), lines);
    }
    {
      std::string text;
      for (int i = 0; i < lines; ++i) text += (i ? "\r\n" : "") + Line(i);
      TMemo memo(nullptr);
      Place(memo, form);
      const auto a = std::chrono::steady_clock::now();
      memo.SetText(text);
      (void)testhooks::RenderToBitmap(&memo);
      best.whole = std::min(best.whole, Seconds(a, std::chrono::steady_clock::now()));
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string base = std::filesystem::temp_directory_path().string() + "/pelorin-bench-memo";
  std::filesystem::create_directories(base);
  setenv("HOME", base.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TForm form(nullptr);
  form.SetBounds(0, 0, 640, 480);
  const Run small = Measure(form, lines / 10);
  const Run large = Measure(form, lines);
  std::printf("%d lines added: %.3f s, the text at once %.3f s\n", lines / 10, small.add, small.whole);
  std::printf("%d lines added: %.3f s, the text at once %.3f s\n", lines, large.add, large.whole);
  std::printf("growth %d : %d lines: %.1f (10 is linear); added to at once: %.2f\n", lines, lines / 10,
              large.add / small.add, large.add / large.whole);
  std::filesystem::remove_all(base);
  return 0;
}
