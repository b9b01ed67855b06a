#pragma once
// Typing into a host dialog (a file or print dialog of the host toolkit) under the test X
// server: a thread waits for the window by its title, brings it to the front and sends the
// keys through xdotool, while the test's own thread sits in the dialog's loop.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XServer.h"

namespace testsupport {

class XDialogInput {
 public:
  // One step: keys ("ctrl+a", "Return"), text to type, or a click at x, y of the window.
  struct Step {
    bool type = false;
    std::string what;
    int x = -1, y = -1;
  };
  static Step Keys(const std::string& k) { return {false, k}; }
  static Step Type(const std::string& t) { return {true, t}; }
  static Step Click(int x, int y) { return {false, {}, x, y}; }

  static bool Available() { return access("/usr/bin/xdotool", X_OK) == 0; }

  // Starts waiting for a visible window titled exactly `title`, then sends the steps.
  void Start(const std::string& title, std::vector<Step> steps) {
    Join();
    found_ = false;
    thread_ = std::thread([this, title, steps = std::move(steps)] {
      const std::string win = WaitFor(title);
      if (win.empty()) {
        // Whatever has the focus gets Escape, so that a dialog under another title ends.
        XServer::Output({"/usr/bin/xdotool", "key", "Escape"});
        return;
      }
      found_ = true;
      XServer::Output({"/usr/bin/xdotool", "windowactivate", "--sync", win});
      XServer::Output({"/usr/bin/xdotool", "windowfocus", "--sync", win});
      for (const Step& s : steps) {
        if (s.x >= 0)
          XServer::Output({"/usr/bin/xdotool", "mousemove", "--window", win, std::to_string(s.x), std::to_string(s.y),
                           "click", "1"});
        else if (s.type)
          XServer::Output({"/usr/bin/xdotool", "type", "--delay", "40", s.what});
        else
          XServer::Output({"/usr/bin/xdotool", "key", "--clearmodifiers", s.what});
        std::this_thread::sleep_for(std::chrono::milliseconds(s.x >= 0 ? 800 : 150));
      }
    });
  }
  // True when the window was found and the steps were sent.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return found_;
  }
  ~XDialogInput() { Join(); }

  // Window id (decimal) of the visible window titled `title`, or empty after the guard time.
  static std::string WaitFor(const std::string& title) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(XServer::kGuardMs);
    while (std::chrono::steady_clock::now() < until) {
      std::string out =
          XServer::Output({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
      const size_t nl = out.find('\n');
      if (nl != std::string::npos && nl > 0) return out.substr(0, nl);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

 private:
  std::thread thread_;
  std::atomic<bool> found_{false};
};

}  // namespace testsupport
