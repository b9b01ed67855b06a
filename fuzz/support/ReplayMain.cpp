// Runs a harness over files and folders of inputs without libFuzzer: the corpus replay of the
// normal test suite. Exits 1 when an input takes longer than the time limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"

namespace {

int RunOne(const std::filesystem::path& p, double limit) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto t0 = std::chrono::steady_clock::now();
  // An empty input gets a valid pointer, as under libFuzzer: data() of an empty vector is null.
  static const uint8_t kNone = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &kNone : bytes.data(), bytes.size());
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (s > limit) {
    std::printf("slow input: %s took %.2f s\n", p.string().c_str(), s);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fuzz::InitEnvironment();
  double limit = 10.0;  // generous: sanitizer builds and busy machines
  int inputs = 0, slow = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--limit=", 0) == 0) {
      limit = std::stod(a.substr(8));
      continue;
    }
    std::filesystem::path p(a);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      slow += RunOne(f, limit);
      ++inputs;
    }
  }
  std::printf("%d inputs replayed, %d slow\n", inputs, slow);
  if (inputs == 0) return 1;
  return slow ? 1 : 0;
}
