// The data folder's lock: one process holds it and names its user and machine to the others;
// it goes with its holder, and an ordinary release removes the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/system/FolderLock.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

// What a second process finds: 0 acquired, 1 held by a holder named user and machine,
// 2 held without names, 3 unavailable.
int OtherProcessFinds(const AnsiString& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    TFolderLockHolder holder;
    const TFolderLock r = TryFolderLock(file, holder);
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    if (r == TFolderLock::Acquired) _exit(0);
    if (r == TFolderLock::Held) _exit(!holder.User.empty() && holder.Machine == host ? 1 : 2);
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, HeldByOneProcessNamedToTheOthersAndGoneWithIt) {
  const std::string dir = testsupport::ScratchDir("folderlock");
  const AnsiString file = WinPath(dir + "/Pelorin.lock");
  EXPECT_EQ(0, OtherProcessFinds(file)) << "a free folder";
  TFolderLockHolder holder;
  ASSERT_EQ(TFolderLock::Acquired, TryFolderLock(file, holder));
  EXPECT_EQ(TFolderLock::Acquired, TryFolderLock(file, holder)) << "held already by this process";
  EXPECT_EQ(1, OtherProcessFinds(file));
  ReleaseFolderLock();
  EXPECT_FALSE(std::filesystem::exists(dir + "/Pelorin.lock")) << "an ordinary release leaves nothing";
  EXPECT_EQ(0, OtherProcessFinds(file));
  // A holder that ends without releasing (killed) leaves the file, not the lock.
  const pid_t pid = fork();
  if (pid == 0) {
    TFolderLockHolder h;
    TryFolderLock(file, h);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir + "/Pelorin.lock"));
  EXPECT_EQ(TFolderLock::Acquired, TryFolderLock(file, holder));
  ReleaseFolderLock();
}

}  // namespace
