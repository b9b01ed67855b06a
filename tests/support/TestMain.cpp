#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Every test program runs with a private home and XDG folders below the build folder, the
// offscreen Qt platform and a fixed time zone, whoever starts it.
int main(int argc, char** argv) {
  std::filesystem::path exe = std::filesystem::absolute(argv[0]);
  // CTest runs the cases of one program in parallel processes: each case gets a home of its own,
  // emptied first, so no case sees another one's registry, ini or drive files.
  std::string which = "all";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--gtest_filter=", 0) == 0) which = a.substr(15);
  }
  for (char& c : which)
    if (c == '/' || c == '*' || c == ':' || c == '?') c = '_';
  std::string home = std::string(PELORIN_BUILD_DIR) + "/testhome/" + exe.filename().string() + "/" + which;
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  std::filesystem::create_directories(home + "/run");
  auto set = [](const char* k, const std::string& v) { setenv(k, v.c_str(), 1); };
  set("HOME", home);
  set("XDG_RUNTIME_DIR", home + "/run");
  set("XDG_CONFIG_HOME", home + "/.config");
  set("XDG_CACHE_HOME", home + "/.cache");
  set("XDG_DATA_HOME", home + "/.local/share");
  set("TZ", "Europe/Berlin");
  set("QT_QPA_PLATFORM", "offscreen");
  set("PELORIN_SOURCE_DIR", PELORIN_SOURCE_DIR);
  set("PELORIN_BUILD_DIR", PELORIN_BUILD_DIR);
  std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
