#pragma once
// Shared by the scan benchmarks: timing and the generated tree of 50 top folders with 99
// subfolders each, 20 files a folder (5,000 folders, 100,000 files).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace benchtree {

constexpr int kTop = 50, kSub = 99, kFilesPerFolder = 20;

inline double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Best(int runs, const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
  return best;
}

// Name (without extension) and size of file i in the folder numbered seed.
inline std::string FileName(int seed, int i) { return "Datei_" + std::to_string(seed) + "_" + std::to_string(i); }
inline long FileSize(int seed, int i) { return (seed * 131 + i * 977) % 200000; }

// Sparse files of the sizes above; ext gives each file's extension ("jpg" without it).
inline void MakeFiles(const std::string& dir, int seed, const std::function<std::string(int)>& ext) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < kFilesPerFolder; ++i) {
    const std::string name = dir + "/" + FileName(seed, i) + (ext ? ext(i) : ".jpg");
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) continue;
    if (::ftruncate(fd, FileSize(seed, i)) != 0) std::perror("ftruncate");
    ::close(fd);
  }
}

// tree/OrdnerT and tree/OrdnerT/UnterS, numbered in that order from 0; returns the folder count.
inline int MakeTree(const std::string& tree, const std::function<std::string(int)>& ext = {}) {
  int folders = 0;
  for (int t = 0; t < kTop; ++t) {
    const std::string top = tree + "/Ordner" + std::to_string(t);
    MakeFiles(top, folders++, ext);
    for (int s = 0; s < kSub; ++s) MakeFiles(top + "/Unter" + std::to_string(s), folders++, ext);
  }
  return folders;
}

}  // namespace benchtree
