#pragma once
// The program's parts for a benchmark of the main window: a private home, drive R: on the
// folder base + "/r" with the data folder R:\DATA\ and the archives in R:\ARCHIV\, images and
// language loaded, every box answered "Nein". Offscreen, or on the X server of DISPLAY.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/Pelor_.h"
#include "controls/tool_bar_.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

inline void SetUpBenchProgram(const std::string& base, bool offscreen = true) {
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "/home");
  std::filesystem::create_directories(base + "/r/DATA");
  std::filesystem::create_directories(base + "/r/ARCHIV");
  setenv("HOME", (base + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (base + "/home/.cache").c_str(), 1);
  setenv("QT_QPA_PLATFORM", offscreen ? "offscreen" : "xcb", 1);
  const std::string drives = base + "/drives.ini";
  std::ofstream(drives) << "[Host]\nMounts=0\n\n[R]\nPath=" << base << "/r\nType=3\nReady=1\n";
  setenv("PELORIN_DRIVES", drives.c_str(), 1);
  ReloadDriveTable();
  std::ofstream(base + "/r/DATA/Pelorin.ini", std::ios::binary)
      << "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nKategorie=1\r\n\r\n";
  RegisterBuiltinResources();
  LoadToolImages();
  Stil.Images = ToolImages;
  CreateSprachcollector();
  ProgrammInfo.Name = "Pelorin";
  ProgrammInfo.Title = "Pelorin";
  ProgrammInfo.Homepage = "http://h";
  ProgrammInfo.DataDir = "R:\\DATA\\";
  testhooks::SetModalHandler(testhooks::AnswerWith(mrNo));
}

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), 0 when missing.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  long v = 0;
  while (in >> k) {
    if (k == key) {
      in >> v;
      return v;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}
