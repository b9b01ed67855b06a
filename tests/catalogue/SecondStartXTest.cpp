// The real program started twice under a real X server and window manager while the first
// copy shows its setup wizard: the second start hands over, the first brings its wizard to the
// front and shows no main window, and every way out of the wizard ends the first copy.
// Skipped where Xvfb, openbox or xdotool cannot run or the program is not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/XSuite.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kGuardMs = testsupport::XServer::kGuardMs;
const char* const kWizard = "Pelorin - Setup  Pelorin 1.0";
const char* const kMain = "Pelorin 1.0";

std::string Output(const std::vector<std::string>& argv) { return testsupport::XServer::Output(argv); }

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

template <class F> bool WaitFor(F ready, int ms = kGuardMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

struct Window {
  unsigned long id = 0;
  std::string name;
};

// The mapped windows of a process.
std::vector<Window> WindowsOf(pid_t pid) {
  std::vector<Window> out;
  const std::string ids = Output({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
  size_t p = 0;
  while (p < ids.size()) {
    size_t e = ids.find('\n', p);
    if (e == std::string::npos) e = ids.size();
    const std::string line = ids.substr(p, e - p);
    p = e + 1;
    if (line.empty()) continue;
    Window w;
    w.id = std::stoul(line);
    w.name = Trimmed(Output({"/usr/bin/xdotool", "getwindowname", line}));
    out.push_back(w);
  }
  return out;
}

unsigned long WindowNamed(pid_t pid, const std::string& name) {
  for (const Window& w : WindowsOf(pid))
    if (w.name == name) return w.id;
  return 0;
}

unsigned long ActiveWindow() {
  const std::string s = Trimmed(Output({"/usr/bin/xdotool", "getactivewindow"}));
  return s.empty() ? 0 : std::stoul(s);
}

void Keys(const std::string& keys) { Output({"/usr/bin/xdotool", "key", "--delay", "60", keys}); }

class SecondStartX : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() {
    StartX({"/usr/bin/xdotool", "/usr/bin/xmessage"}, std::string(getenv("HOME")) + "/openbox.log");
  }
  static void TearDownTestSuite() { StopX(); }
  void SetUp() override {
    // The program runs in processes of its own: this one needs no GUI.
    if (const std::string why = NotHere(false); !why.empty()) GTEST_SKIP() << why;
    const std::string built = std::string(getenv("PELORIN_BUILD_DIR")) + "/pelorin";
    if (access(built.c_str(), X_OK) != 0) GTEST_SKIP() << built << " not built";
    // A copy in an empty folder, as downloaded: not set up.
    home = getenv("HOME");
    fs::create_directories(home + "/download");
    program = home + "/download/pelorin";
    fs::copy_file(built, program, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    for (pid_t p : pids) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }

  pid_t Start(const std::string& file, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {file};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string log = home + "/start" + std::to_string(pids.size()) + ".log";
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, file.c_str(), &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(0, rc) << file;
    if (rc == 0) pids.push_back(pid);
    return rc == 0 ? pid : 0;
  }
  // The exit status once the process ended, -1 when it still runs after the guard.
  int WaitExit(pid_t pid) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) return -1;
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  unsigned long WaitForWizard(pid_t pid) {
    unsigned long id = 0;
    WaitFor([&] { return (id = WindowNamed(pid, kWizard)) != 0; });
    return id;
  }
  // Another program, which the user clicks into. A window the first copy has just shown asks
  // for the focus again once it sees itself mapped; on a busy machine that comes after the
  // other program's window got the focus, and the click brings it back.
  void StartOther(pid_t& other) {
    other = Start("/usr/bin/xmessage", {"-geometry", "300x120+20+20", "Anderes Fenster"});
    unsigned long id = 0;
    ASSERT_TRUE(WaitFor([&] {
      const std::string s = Trimmed(Output({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^xmessage$"}));
      id = s.empty() || s.find('\n') != std::string::npos ? 0 : std::stoul(s);
      return id != 0;
    })) << "the other program shows no window";
    // Into its text, above its button; the window lies beside the program's, which come up
    // in the middle of the screen.
    ASSERT_TRUE(WaitFor([&] {
      if (ActiveWindow() == id) return true;
      Output({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(id), "150", "20", "click", "1"});
      return WaitFor([&] { return ActiveWindow() == id; }, 3000);
    })) << "the other program did not get the focus";
  }
  // A second start while the first copy shows its wizard and another program has the focus:
  // the second ends with 0 and the first brings its wizard forward, and only that.
  void SecondStart(pid_t first, unsigned long wizard) {
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == wizard; })) << "the wizard never had the focus";
    pid_t other = 0;
    StartOther(other);
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, WaitExit(Start(program))) << "the second start did not end with 0";
    // The first copy answers by bringing one of its windows forward.
    ASSERT_TRUE(WaitFor([&] {
      const unsigned long a = ActiveWindow();
      for (const Window& w : WindowsOf(first))
        if (w.id == a) return true;
      return false;
    })) << "the first copy did not come to the front";
    EXPECT_EQ(wizard, ActiveWindow()) << "not the wizard came to the front";
    for (const Window& w : WindowsOf(first)) EXPECT_EQ(kWizard, w.name) << "the first copy shows another window";
    EXPECT_EQ(0ul, WindowNamed(first, kMain));
    kill(other, SIGTERM);
    WaitExit(other);
  }

  std::string home, program;
  std::vector<pid_t> pids;
};

TEST_F(SecondStartX, SecondStartDuringTheSetupBringsTheWizardForwardAndNoMainWindow) {
  const pid_t first = Start(program);
  const unsigned long wizard = WaitForWizard(first);
  ASSERT_NE(0ul, wizard) << "the first start shows no wizard";
  SecondStart(first, wizard);
  if (HasFatalFailure()) return;
  // Once more: the hand-over keeps working while the wizard is up.
  SecondStart(first, wizard);
  if (HasFatalFailure()) return;
  EXPECT_EQ(0, waitpid(first, nullptr, WNOHANG)) << "the first copy ended";
}

TEST_F(SecondStartX, SecondStartDuringTheLogBoxBringsTheBoxForward) {
  // With "/L" the first copy names its log file in a box before any window of its own.
  const pid_t first = Start(program, {"/L"});
  unsigned long box = 0;
  ASSERT_TRUE(WaitFor([&] { return (box = WindowNamed(first, "Bestätigen")) != 0; })) << "no log box";
  pid_t other = 0;
  StartOther(other);
  if (HasFatalFailure()) return;
  ASSERT_EQ(0, WaitExit(Start(program))) << "the second start did not end with 0";
  EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == box; })) << "the log box stays behind the other program";
  kill(other, SIGTERM);
  WaitExit(other);
  // "weiter": the run goes on to its wizard.
  Keys("Tab");
  Keys("Return");
  EXPECT_NE(0ul, WaitForWizard(first)) << "after the box the first copy shows no wizard";
}

TEST_F(SecondStartX, EveryWayOutOfTheWizardAfterASecondStartEndsTheRun) {
  struct Way {
    const char* what;
    const char* keys;  // on the wizard, then Alt+J answers "Setup beenden?"
  } ways[] = {{"window manager close", "alt+F4"}, {"Abbruch", "alt+a"}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const pid_t first = Start(program);
    const unsigned long wizard = WaitForWizard(first);
    ASSERT_NE(0ul, wizard) << "no wizard";
    SecondStart(first, wizard);
    if (HasFatalFailure()) return;
    Keys(way.keys);
    ASSERT_TRUE(WaitFor([&] { return WindowNamed(first, "Bestätigen") != 0; })) << "no question";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == WindowNamed(first, "Bestätigen"); }));
    Keys("alt+j");
    EXPECT_EQ(0, WaitExit(first)) << "the first copy is left running";
    // The next start is not swallowed by a leftover copy: it shows its own wizard.
    const pid_t next = Start(program);
    EXPECT_NE(0ul, WaitForWizard(next)) << "a later start shows nothing";
    kill(next, SIGTERM);
    WaitExit(next);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
