// Lists 1,000 zip files of 1,000 entries each with our directory reader and with
// `zipinfo -1` on the same files; prints both times and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/tool_zip_.h"
#include "platform/system/Paths.h"

// Passed to posix_spawnp so that zipinfo runs with this process's environment.
extern char** environ;

namespace {

// kFiles times kEntries gives the 1,000,000 entries that the exit code checks for.
constexpr int kFiles = 1000;
constexpr int kEntries = 1000;

// Writes the low byte first, which is the little-endian order that every zip header field uses.
void Le16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
void Le32(std::string& s, uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

// A zip of stored, empty entries in ten folders, with its central directory.
std::string MakeZip(int seed) {
  std::string body, central;
  // The date sits in the high 16 bits and the time in the low 16. Le32 writes the low half first,
  // so the bytes come out as DOS time then DOS date, the order both zip headers expect.
  const uint32_t dos = ((2003 - 1980) << 9 | 3 << 5 | 24) << 16 | (9 << 11 | 5 << 5);
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "dir" + std::to_string(i % 10) + "/file" + std::to_string(seed) + "_" +
                             std::to_string(i) + ".txt";
    // Taken before the local header is appended, so it is that header's position, which the
    // central entry stores as its offset.
    const uint32_t offset = static_cast<uint32_t>(body.size());
    body += "PK\x03\x04";
    // Local header: version 10, no flags, method 0 (stored), the date stamp, then CRC, compressed
    // and uncompressed size all 0, because the entries are empty.
    Le16(body, 10); Le16(body, 0); Le16(body, 0); Le32(body, dos);
    Le32(body, 0); Le32(body, 0); Le32(body, 0);
    Le16(body, static_cast<unsigned>(name.size())); Le16(body, 0);
    body += name;
    central += "PK\x01\x02";
    // Central entry: version made by 20, needed 10, no flags, method 0. The zeros after the name
    // length are extra, comment, disk, internal and external attributes, and the last field is the
    // local header offset.
    Le16(central, 20); Le16(central, 10); Le16(central, 0); Le16(central, 0); Le32(central, dos);
    Le32(central, 0); Le32(central, 0); Le32(central, 0);
    Le16(central, static_cast<unsigned>(name.size())); Le16(central, 0); Le16(central, 0);
    Le16(central, 0); Le16(central, 0); Le32(central, 0); Le32(central, offset);
    central += name;
  }
  std::string end = "PK\x05\x06";
  // End record for a single disk: both entry counts are kEntries. The central directory offset
  // equals body.size() because the directory is appended right after the bodies.
  Le16(end, 0); Le16(end, 0); Le16(end, kEntries); Le16(end, kEntries);
  Le32(end, static_cast<uint32_t>(central.size()));
  Le32(end, static_cast<uint32_t>(body.size()));
  Le16(end, 0);
  return body + central + end;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable and
  // keeps the created name.
  std::string templ = (fs::temp_directory_path() / "zip_listing_XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = templ;
  std::vector<std::string> files;
  for (int f = 0; f < kFiles; ++f) {
    const fs::path p = dir / ("z" + std::to_string(f) + ".zip");
    const std::string bytes = MakeZip(f);
    FILE* out = std::fopen(p.c_str(), "wb");
    // Any failed open or short write ends the run with exit code 1.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
    std::fclose(out);
    files.push_back(p.string());
  }

  // Our reader: the walk of the directory and the archive blocks built from it.
  size_t entries = 0, lineCount = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& f : files) {
    plr::ArchiveLines lines;
    // entries adds up the counts returned by AddCompressedContents, and lineCount adds up the
    // lines it appended.
    entries += AddCompressedContents(lines, WinPath(f));
    lineCount += lines.size();
  }
  const auto t1 = std::chrono::steady_clock::now();
  // The walk alone.
  size_t walked = 0;
  for (const auto& f : files) {
    tcompdata e;
    // Walks from ZipFindFirst until the result is no longer kCompFound. ZipFindClose follows each
    // file's walk.
    for (int r = ZipFindFirst(WinPath(f), e); r == kCompFound; r = ZipFindNext(e)) ++walked;
    ZipFindClose();
  }
  const auto t2 = std::chrono::steady_clock::now();

  // zipinfo -1 on the same files, one process for all of them (it expands the quoted mask).
  const std::string mask = (dir / "*.zip").string();
  const char* argv[] = {"zipinfo", "-1", mask.c_str(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Both stdout and stderr of zipinfo go to /dev/null, so the timing includes no terminal output.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // Taken after the file actions are prepared, so only spawning and running zipinfo are timed.
  const auto t3 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  // If spawning fails, waitpid is skipped and status keeps -1, and t4 - t3 then covers only the
  // failed attempt.
  if (posix_spawnp(&pid, "zipinfo", &fa, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(pid, &status, 0);
  const auto t4 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  // Cleanup happens after all timing points, so deleting the files is never measured.
  fs::remove_all(dir);

  const double ours = Seconds(t0, t1), walk = Seconds(t1, t2), theirs = Seconds(t3, t4);
  std::printf("files %d, entries %zu (walk %zu), archive lines %zu\n", kFiles, entries, walked,
              lineCount);
  std::printf("our reader + blocks: %.3f s\n", ours);
  std::printf("our reader, walk only: %.3f s\n", walk);
  std::printf("zipinfo -1 (exit %d): %.3f s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              theirs);
  std::printf("ratio ours/zipinfo: %.2f (walk only %.2f)\n", ours / theirs, walk / theirs);
  // The exit code is 0 only when the full reader reported exactly kFiles × kEntries entries.
  return entries == static_cast<size_t>(kFiles) * kEntries ? 0 : 1;
}
