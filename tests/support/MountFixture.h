#pragma once
// Real mounts made by a test while it runs (as root): a tmpfs, or a file-system image on a loop
// device, on a scratch folder. Each guard undoes what it made when it ends. Where the host
// refuses, the call gives false and the reason, for GTEST_SKIP.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/Drives.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

class TestMount {
 public:
  TestMount() = default;
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  ~TestMount() {
    Unmount();
    EndDriver();
    Detach();
  }

  // A tmpfs on dir.
  bool Tmpfs(const std::string& dir, std::string& why) {
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0) {
      why = "tmpfs cannot be mounted here: " + std::string(strerror(errno));
      return false;
    }
    dir_ = dir;
    Answered();
    return true;
  }

  // An ext2 image of 8 MiB with a label and a UUID.
  static bool MakeExt2Image(const std::string& image, const std::string& label, const std::string& uuid,
                            std::string& why) {
    if (!HaveTool("mkfs.ext2")) {
      why = "mkfs.ext2 is missing (e2fsprogs)";
      return false;
    }
    if (Shell("truncate -s 8M '" + image + "' && mkfs.ext2 -q -F -L '" + label + "' -U " + uuid + " '" + image +
              "' >/dev/null 2>&1 && echo made") != "made\n") {
      why = "the ext2 image could not be made";
      return false;
    }
    return true;
  }

  // Attaches the image to a free loop device (kept until the guard ends); the device's path.
  bool Attach(const std::string& image, std::string& why) {
    if (!HaveTool("losetup")) {
      why = "losetup is missing";
      return false;
    }
    std::string dev = Shell("losetup --find --show '" + image + "' 2>/dev/null");
    while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
    if (dev.rfind("/dev/loop", 0) != 0) {
      why = "no loop device could be had for the image";
      return false;
    }
    device_ = dev;
    return true;
  }
  const std::string& Device() const { return device_; }

  // The attached device's file system on dir.
  bool MountDevice(const std::string& fsType, const std::string& dir, std::string& why) {
    if (mount(device_.c_str(), dir.c_str(), fsType.c_str(), 0, nullptr) != 0) {
      why = "the loop device cannot be mounted here: " + std::string(strerror(errno));
      return false;
    }
    dir_ = dir;
    Answered();
    return true;
  }

  // An ext2 image of 8 MiB holding the files and folders of `from`.
  static bool MakeExt2ImageFrom(const std::string& image, const std::string& from, std::string& why) {
    if (!HaveTool("mkfs.ext2")) {
      why = "mkfs.ext2 is missing (e2fsprogs)";
      return false;
    }
    if (Shell("truncate -s 8M '" + image + "' && mkfs.ext2 -q -F -d '" + from + "' '" + image +
              "' >/dev/null 2>&1 && echo made") != "made\n") {
      why = "the ext2 image could not be made from " + from;
      return false;
    }
    return true;
  }

  // The image on dir through fuse2fs, as a desktop mounts a stick with a FUSE driver: the
  // driver runs in a process of its own until EndDriver. Returns once the mount is listed.
  bool Fuse(const std::string& image, const std::string& dir, std::string& why) {
    if (!HaveTool("fuse2fs")) {
      why = "fuse2fs is missing";
      return false;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why = "no /dev/fuse here";
      return false;
    }
    const int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (table < 0) {
      why = "no mount table";
      return false;
    }
    driver_ = fork();
    if (driver_ == 0) {
      execlp("fuse2fs", "fuse2fs", "-f", image.c_str(), dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const int pidfd = driver_ > 0 ? static_cast<int>(syscall(SYS_pidfd_open, driver_, 0)) : -1;
    // The mount table signals each change; the driver's handle, its end.
    bool mounted = false;
    for (int round = 0; round < 200 && !mounted && pidfd >= 0; ++round) {
      mounted = Shell("grep -c ' " + dir + " ' /proc/self/mountinfo") != "0\n";
      if (mounted) break;
      pollfd fds[2] = {{table, POLLPRI, 0}, {pidfd, POLLIN, 0}};
      if (poll(fds, 2, 30000) <= 0 || (fds[1].revents & POLLIN)) break;
    }
    close(table);
    if (pidfd >= 0) close(pidfd);
    if (!mounted) {
      EndDriver();
      why = "fuse2fs did not mount the image";
      return false;
    }
    dir_ = dir;
    Answered();
    return true;
  }

  // Kills the FUSE driver: from now on every access to the mount fails, as when a stick's
  // driver dies; the dead mount stays until Unmount.
  void EndDriver() {
    if (driver_ <= 0) return;
    kill(driver_, SIGKILL);
    waitpid(driver_, nullptr, 0);
    driver_ = -1;
  }

  // Stops the FUSE driver (SIGSTOP): every access that needs it waits until ContinueDriver, as
  // with a driver that hangs.
  void StopDriver() {
    if (driver_ > 0 && kill(driver_, SIGSTOP) == 0) stopped_ = true;
  }
  void ContinueDriver() {
    if (driver_ > 0 && stopped_) kill(driver_, SIGCONT);
    stopped_ = false;
  }
  pid_t Driver() const { return driver_; }

  void Unmount() {
    ContinueDriver();
    if (dir_.empty()) return;
    if (umount2(dir_.c_str(), 0) != 0) umount2(dir_.c_str(), MNT_DETACH);
    dir_.clear();
  }

 private:
  void Detach() {
    if (device_.empty()) return;
    Shell("losetup -d '" + device_ + "' 2>/dev/null");
    device_.clear();
  }
  // The carriers are asked once the table sees the new mount; a user comes later than their
  // answers, the test waits for them.
  static void Answered() {
    DriveTable();
    WaitCarrierAnswers(20000);
  }
  std::string dir_, device_;
  pid_t driver_ = -1;
  bool stopped_ = false;
};

// The device facts a desktop's device manager gives for device: its links by label and (when
// given) by UUID in a scratch folder, and with optical the device as the optical drive.
inline DriveDeviceSource DeviceFacts(const std::string& device, const std::string& label, const std::string& uuid,
                                     bool optical) {
  const std::string links = ScratchDir("disk");
  std::filesystem::create_directories(links + "/by-label");
  std::filesystem::create_symlink(device, links + "/by-label/" + label);
  if (!uuid.empty()) {
    std::filesystem::create_directories(links + "/by-uuid");
    std::filesystem::create_symlink(device, links + "/by-uuid/" + uuid);
  }
  DriveDeviceSource source;
  source.DiskLinks = links;
  if (optical) source.OpticalDevices = [device] { return std::vector<std::string>{device}; };
  return source;
}

}  // namespace testsupport
