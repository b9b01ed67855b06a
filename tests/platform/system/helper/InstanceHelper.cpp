// Test helper: "first <flagfile>" holds the lock and waits for an activation;
// "second" activates the first copy.
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/system/Process.h"
#include "platform/system/SingleInstance.h"

int main(int argc, char** argv) {
  InitProcess(argc, argv, "pelorintest");
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "first") {
    if (!AcquireInstanceLock()) return 3;
    std::ofstream(argv[2]) << "ready";
    // Up to a minute: a loaded machine or a sanitizer starts the second copy late.
    for (int i = 0; i < 6000; ++i) {
      if (PollActivation()) {
        std::ofstream(std::string(argv[2]) + ".activated") << "yes";
        return 0;
      }
      usleep(10000);
    }
    return 4;
  }
  if (AcquireInstanceLock()) return 5;  // must see the first copy's lock
  if (!InstanceLockHeld()) return 6;
  return ActivateFirstInstance() ? 0 : 2;
}
