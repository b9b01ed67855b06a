#pragma once
// Small helpers shared by the tests: scratch folders and file bytes.
#include <string>

namespace testsupport {

// A fresh, empty folder below the test's home, unique per call.
std::string ScratchDir(const std::string& name);

// A fresh folder outside the checkout that any user can enter (mode 0755), for a test that runs
// something as another user: the checkout may lie below a folder only its owner can enter.
// Removed with its contents when the object ends.
class OpenTempDir {
 public:
  explicit OpenTempDir(const std::string& name);
  ~OpenTempDir();
  OpenTempDir(const OpenTempDir&) = delete;
  OpenTempDir& operator=(const OpenTempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Whole file as bytes; empty when missing.
std::string ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::string& bytes);

// Lets file and folder modes hold for this process even when it runs as root: the override of
// file permissions leaves its effective capabilities (each test runs in a process of its own).
bool DropPermissionOverride();
// Makes a file unreadable for this process (another user's file of mode 0600 when root, else
// mode 0), after DropPermissionOverride; false where file modes do not hold.
bool MakeUnreadable(const std::string& hostPath);

// What a shell command writes to its standard output (the command is the test's own text).
std::string Shell(const std::string& cmd);
// Whether a program of that name is on the PATH.
bool HaveTool(const std::string& name);

// Source tree and build tree (from the test environment).
std::string SourceDir();
std::string BuildDir();

// build/screenshots, created when missing.
std::string ScreenshotDir();

}  // namespace testsupport
