/*
 * Builds the table of drive letters the program sees from the host's mounts and from drives.ini
 * files, and answers Windows-style drive queries from it. Load reads /proc/self/mountinfo, drops
 * virtual file systems, gives each mounted directory and each optical drive a letter remembered
 * across runs, then lets the user file and the PELORIN_DRIVES file add or override drives. It
 * rebuilds after the kernel reports a mount change or after a reset. Space and readiness of
 * mounted carriers come from detached threads calling statvfs, one open question per carrier,
 * while an overseer thread marks questions silent past 300 ms. tableMutex guards the table,
 * carrierMutex the carrier records and watchMutex the watcher callbacks.
 */
#include "platform/system/Drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/system/HostFile.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

using namespace sysimpl;

namespace {

// One line of mountinfo: mount point and source are unescaped, and MajMin is the device number as
// "major:minor" text, used to find the device in sysfs.
struct Mount {
  std::string Point, FsType, Source, MajMin;
};

// The letter table and every mount point read, virtual ones included; Loaded false makes the next
// Load rebuild both.
struct Table {
  bool Loaded = false;
  std::map<char, DriveEntry> Drives;
  std::set<std::string> MountPoints;
};

std::mutex tableMutex;
Table table;
// Open on /proc/self/mountinfo: poll reports POLLPRI once after each change of the mounts.
int mountsFd = -1;
// Where disk links and optical drives are looked up; SetDriveDeviceSource replaces it and empties
// the table.
DriveDeviceSource deviceSource;

// The letter each carrier had last (letter -> carrier key), kept across runs in the config folder.
struct LetterMemory {
  bool Loaded = false;
  std::map<char, std::string> Keys;
};
// Filled once by LoadMemory and cleared only by ReloadDriveTable; GiveLetters adds to it and
// writes it back.
LetterMemory memory;

// Reads three-digit octal escapes as mountinfo writes them; Escape writes the same form, so
// remembered keys read back unchanged.
std::string Unescape(const std::string& s) {  // "\040" -> " "
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Example: "My\x20Stick" from by-label becomes "My Stick"; the two characters after "\x" are read
// as hex.
std::string UnescapeHexName(const std::string& s) {  // udev "\x20" -> " "
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Escape(const std::string& s) {  // the reverse of Unescape for "\\", "=", line ends
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '\n' || c == '\r' || c == '=') {
      char buf[5];
      snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits each line on single spaces: field 2 is major:minor and field 4 the mount point, while
// file system type and source are the two fields after the lone "-", whose position varies with
// the optional fields. Lines with fewer than five fields or under two fields after the dash are
// skipped.
std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  std::string text;
  if (!ReadTextFile("/proc/self/mountinfo", text)) return mounts;
  for (auto& line : SplitLines(text)) {
    std::vector<std::string> f;
    size_t pos = 0;
    while (pos < line.size()) {
      size_t e = line.find(' ', pos);
      if (e == std::string::npos) e = line.size();
      f.push_back(line.substr(pos, e - pos));
      pos = e + 1;
    }
    auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || std::distance(dash, f.end()) < 3) continue;
    Mount m;
    m.MajMin = f[2];
    m.Point = Unescape(f[4]);
    m.FsType = *(dash + 1);
    m.Source = Unescape(*(dash + 2));
    mounts.push_back(m);
  }
  return mounts;
}

// Mounts that never become drives: pseudo file systems by type, anything at or below /proc, /sys
// or /dev, and tmpfs under /run. The prefix test needs a "/" after the top, so /device would not
// count as under /dev.
bool Virtual(const Mount& m) {
  static const std::set<std::string> types = {
      "proc",     "sysfs",      "devtmpfs",   "devpts",      "cgroup",     "cgroup2",
      "securityfs", "debugfs",  "tracefs",    "bpf",         "pstore",     "mqueue",
      "hugetlbfs", "configfs",  "fusectl",    "autofs",      "binfmt_misc", "squashfs",
      "efivarfs", "rpc_pipefs", "nsfs",       "selinuxfs",   "ramfs_sys",  "fuse.gvfsd-fuse",
      "fuse.portal", "overlay_none"};
  if (types.count(m.FsType)) return true;
  auto under = [&](const char* top) {
    std::string t = top;
    return m.Point == t || m.Point.rfind(t + "/", 0) == 0;
  };
  if (under("/proc") || under("/sys")) return true;
  if (under("/dev")) return true;
  if (m.FsType == "tmpfs" && (under("/run") || under("/dev/shm"))) return true;
  return false;
}

// The checks run in order, so a network type is remote whatever its source, and an optical type or
// a /dev/sr source wins over RAM and removable. The second sysfs path reads the flag one level up,
// which covers a partition whose disk carries it.
UINT TypeOf(const Mount& m) {
  static const std::set<std::string> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs",
                                               "fuse.sshfs", "sshfs", "9p", "afs", "ncpfs",
                                               "fuse.rclone", "davfs", "fuse.davfs2"};
  if (remote.count(m.FsType)) return DRIVE_REMOTE;
  if (m.FsType == "iso9660" || m.FsType == "udf" || m.Source.rfind("/dev/sr", 0) == 0)
    return DRIVE_CDROM;
  if (m.FsType == "tmpfs" || m.FsType == "ramfs") return DRIVE_RAMDISK;
  // Removable block devices (sticks, card readers).
  std::string sys = "/sys/dev/block/" + m.MajMin;
  std::string v;
  for (const char* rel : {"/removable", "/../removable"})
    if (ReadTextFile(sys + rel, v) && TrimAscii(v) == "1") return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// Resolves links so two names of one device compare equal; on failure the path is returned
// unchanged.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

// Label or UUID from /dev/disk/by-label or by-uuid for a device.
bool DiskLink(const char* kind, const std::string& device, std::string& out) {
  // Only device nodes have such links; each link in the folder is resolved and compared with the
  // resolved device, and the first match gives the name.
  if (device.rfind("/dev/", 0) != 0) return false;
  std::string dev = RealPath(device);
  std::string dir = JoinPath(deviceSource.DiskLinks, kind);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (RealPath(JoinPath(dir, e->d_name)) == dev) {
      out = UnescapeHexName(e->d_name);
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// Keeps the first eight hex digits: "1234-ABCD" gives 0x1234ABCD, a longer UUID is cut to its
// first eight digits, and no digits give 0.
DWORD SerialFromUuid(const std::string& uuid) {
  std::string hex;
  for (char c : uuid)
    if (isxdigit(static_cast<unsigned char>(c))) hex += c;
  if (hex.size() > 8) hex = hex.substr(0, 8);
  return hex.empty() ? 0 : static_cast<DWORD>(std::strtoul(hex.c_str(), nullptr, 16));
}

// Device id of the file system holding p, 0 when stat fails; it becomes DevId and part of a
// carrier's question key.
uint64_t DevOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
}

// The facts of a mount point as the kernel holds them, without asking its driver: a stopped
// FUSE daemon or a lost network share does not make the caller wait.
bool StatHeld(const std::string& p, struct statx& st) {
  return statx(AT_FDCWD, p.c_str(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &st) == 0;
}

// A carrier of the host's mounts is asked on a thread of its own; the root file system and the
// folders of a drive file answer at once.
bool Asked(const DriveEntry& d) { return !d.FromFile && d.Root != "/" && !d.Root.empty(); }

// What is known of a carrier: its last answer to a question for its space, and the question
// still open. Questions run on a thread of their own, one at a time per carrier, so a carrier
// whose driver hangs holds one thread and never the caller.
using Clock = std::chrono::steady_clock;
struct Carrier {
  std::string Root;
  // Answered means a statvfs came back at least once; Ok is whether it succeeded, and Space holds
  // its result, served to callers until the next answer.
  bool Answered = false, Ok = false;
  struct statvfs Space {};
  Clock::time_point AnsweredAt;
  bool Open = false;
  bool Check = false;    // asked after the mounts changed: not ready until it answers
  bool Overdue = false;  // the open question went unanswered past kNoAnswer
  Clock::time_point AskedAt;
  bool Told = false;     // the readiness the watchers saw last
};
// Kept to the very end of the process: threads of questions left open use them after main.
struct Questions {
  std::mutex Mutex;
  std::condition_variable Asked;
  std::condition_variable Answered;      // a question ended
  std::map<std::string, Carrier> Known;  // by mount point and device
  bool OverseerRuns = false;
  std::mutex WatchMutex;
  std::map<int, std::function<void()>> Watchers;
  int LastWatch = 0;
};
Questions& questions = *new Questions;
std::mutex& carrierMutex = questions.Mutex;
std::condition_variable& questionAsked = questions.Asked;
std::map<std::string, Carrier>& known = questions.Known;
bool& overseerRuns = questions.OverseerRuns;
// An answer older than kFresh is asked again (the caller gets the last one meanwhile); an open
// question older than kNoAnswer makes its carrier not ready.
constexpr auto kFresh = std::chrono::seconds(1);
constexpr auto kNoAnswer = std::chrono::milliseconds(300);

std::mutex& watchMutex = questions.WatchMutex;
std::map<int, std::function<void()>>& watchers = questions.Watchers;
int& lastWatch = questions.LastWatch;

// Runs every callback with watchMutex held, on the thread that calls it: an answer thread or the
// overseer.
void TellWatchers() {
  std::lock_guard<std::mutex> g(watchMutex);
  for (auto& [id, fn] : watchers) fn();
}

// Root plus device id: another file system mounted later at the same point gets a record of its
// own and is asked anew.
std::string QuestionKey(const DriveEntry& d) { return d.Root + '\n' + std::to_string(d.DevId); }

// Ready needs a good answer; with a question open it stays ready only while that question is no
// check, not overdue and younger than kNoAnswer. Example: answered OK and asked again without
// check 100 ms ago gives ready; at 300 ms it gives not ready.
bool ReadyNow(const Carrier& c, Clock::time_point now) {
  if (!c.Answered || !c.Ok) return false;
  return !c.Open || (!c.Check && !c.Overdue && now - c.AskedAt < kNoAnswer);
}

// Marks open questions that went unanswered too long, and tells the watchers when a carrier
// turned not ready by it. One thread for all carriers, asleep while no question is open.
void Oversee() {
  // carrierMutex is held except while logging and telling watchers, so callbacks never run under
  // it.
  std::unique_lock<std::mutex> g(carrierMutex);
  for (;;) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    bool turned = false;
    std::vector<std::string> silent;
    for (auto& [key, c] : known) {
      if (!c.Open || c.Overdue) continue;
      // Each open question is marked overdue once, at the first pass after 300 ms; younger ones
      // pull the next wake-up to their deadline.
      if (now - c.AskedAt >= kNoAnswer) {
        c.Overdue = true;
        silent.push_back(c.Root);
        if (c.Told && !ReadyNow(c, now)) {
          c.Told = false;
          turned = true;
        }
      } else {
        next = std::min(next, c.AskedAt + kNoAnswer);
      }
    }
    // After a change the scan starts over, because records may have moved on while the lock was
    // released.
    if (!silent.empty() || turned) {
      g.unlock();
      for (auto& root : silent) Log("Laufwerk antwortet nicht: " + root);
      if (turned) TellWatchers();
      g.lock();
      continue;
    }
    // With no open question the thread sleeps until Ask notifies questionAsked.
    if (next == Clock::time_point::max()) questionAsked.wait(g);
    else questionAsked.wait_until(g, next);
  }
}

// Asks the carrier for its space on a thread of its own unless a question is open (carrierMutex
// held). A check makes an open question one the carrier must answer before it is ready.
void Ask(const std::string& key, Carrier& c, bool check) {
  // An open question is never doubled: a check request upgrades it, and the readiness last told
  // can only drop here.
  if (c.Open) {
    c.Check = c.Check || check;
    c.Told = c.Told && ReadyNow(c, Clock::now());
    return;
  }
  c.Open = true;
  c.Check = check;
  c.Overdue = false;
  c.AskedAt = Clock::now();
  // Told records what watchers would see at asking time, so an answer that differs from it calls
  // TellWatchers.
  c.Told = ReadyNow(c, c.AskedAt);
  try {
    // The overseer starts with the first question and runs for the rest of the process.
    if (!overseerRuns) {
      std::thread(Oversee).detach();
      overseerRuns = true;
    }
    // The thread captures key and root by value and looks the record up again under the lock; a
    // missing record ends it without an answer.
    std::thread([key, root = c.Root] {
      struct statvfs sv {};
      const bool ok = statvfs(root.c_str(), &sv) == 0;
      bool turned = false;
      {
        std::lock_guard<std::mutex> g(carrierMutex);
        auto it = known.find(key);
        if (it == known.end()) return;
        // Waiters of WaitCarrierAnswers wake under this lock, so they check only after the record
        // below is updated.
        questions.Answered.notify_all();
        Carrier& c = it->second;
        c.Answered = true;
        c.Ok = ok;
        c.Space = sv;
        c.AnsweredAt = Clock::now();
        c.Open = c.Check = c.Overdue = false;
        // Watchers are told only when readiness differs from what they saw last.
        if (c.Told != ok) {
          c.Told = ok;
          turned = true;
        }
      }
      if (turned) TellWatchers();
    }).detach();
  } catch (const std::system_error&) {
    // Thread creation failed: the question is closed again so a later call asks anew.
    c.Open = false;
    Log("Laufwerk kann nicht gefragt werden: " + c.Root);
    return;
  }
  questionAsked.notify_all();
}

// What the carrier answered last, without waiting: false while it has not answered, while a
// question asked after the mounts changed is open, and while one stays unanswered too long.
bool AskCarrier(const DriveEntry& d, struct statvfs& space) {
  std::lock_guard<std::mutex> g(carrierMutex);
  const std::string key = QuestionKey(d);
  // operator[] creates the record on first use.
  Carrier& c = known[key];
  c.Root = d.Root;
  const Clock::time_point now = Clock::now();
  // First use asks with check, so the carrier is not ready before its first answer; later a new
  // question starts once the last answer is older than kFresh, and the old answer is returned
  // meanwhile.
  if (!c.Answered) Ask(key, c, true);
  else if (!c.Open && now - c.AnsweredAt > kFresh) Ask(key, c, false);
  if (!ReadyNow(c, now)) return false;
  space = c.Space;
  return true;
}

// After the mounts changed every carrier is asked again; those gone are forgotten.
void AskAllCarriers(const std::map<char, DriveEntry>& drives) {
  std::lock_guard<std::mutex> g(carrierMutex);
  std::set<std::string> listed;
  for (auto& [l, d] : drives) {
    if (!Asked(d)) continue;
    const std::string key = QuestionKey(d);
    listed.insert(key);
    Carrier& c = known[key];
    c.Root = d.Root;
    Ask(key, c, true);
  }
  // A record no longer listed is erased only when no question is open on it; otherwise a later
  // call removes it.
  for (auto it = known.begin(); it != known.end();)
    it = !listed.count(it->first) && !it->second.Open ? known.erase(it) : std::next(it);
}


// Names are read in any case with blanks trimmed, or a number from 0 to 6: "cd" gives DRIVE_CDROM,
// "5" gives 5, anything else DRIVE_UNKNOWN.
UINT ParseType(const std::string& v) {
  std::string u = UpperAscii(TrimAscii(v));
  if (u == "REMOVABLE") return DRIVE_REMOVABLE;
  if (u == "FIXED") return DRIVE_FIXED;
  if (u == "REMOTE" || u == "NETWORK") return DRIVE_REMOTE;
  if (u == "CDROM" || u == "CD" || u == "OPTICAL") return DRIVE_CDROM;
  if (u == "RAMDISK" || u == "RAM") return DRIVE_RAMDISK;
  char* end = nullptr;
  long n = std::strtol(u.c_str(), &end, 10);
  if (end && *end == 0 && n >= 0 && n <= 6) return static_cast<UINT>(n);
  return DRIVE_UNKNOWN;
}

// A value with a dash is read as a UUID, "0x" starts hex, otherwise decimal: "0x1F" and "31" both
// give 31.
DWORD ParseSerial(const std::string& v) {
  std::string s = TrimAscii(v);
  if (s.find('-') != std::string::npos) return SerialFromUuid(s);
  if (StartsWithNoCase(s, "0x")) return static_cast<DWORD>(std::strtoul(s.c_str() + 2, nullptr, 16));
  return static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, 10));
}

using IniSections = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Keys are upper-cased and values trimmed; lines starting with ';' or '#' are skipped and a key
// before any section is logged and dropped. Repeated sections stay separate and are applied in
// file order.
IniSections ReadIni(const std::string& path) {
  IniSections out;
  std::string text;
  if (!ReadTextFile(path, text)) return out;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text = text.substr(3);
  for (auto& raw : SplitLines(text)) {
    std::string line = TrimAscii(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      out.push_back({TrimAscii(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos || out.empty()) {
      Log("Laufwerksdatei " + path + ": Zeile ignoriert: " + line);
      continue;
    }
    out.back().second.push_back({UpperAscii(TrimAscii(line.substr(0, eq))), TrimAscii(line.substr(eq + 1))});
  }
  return out;
}

// True when a Host section, in any case, sets Mounts to 0, false or no.
bool HostMountsOff(const IniSections& ini) {
  for (auto& [name, keys] : ini)
    if (UpperAscii(name) == "HOST")
      for (auto& [k, v] : keys)
        if (k == "MOUNTS" && (v == "0" || UpperAscii(v) == "FALSE" || UpperAscii(v) == "NO")) return true;
  return false;
}

// Later keys and later files override earlier ones for the same letter; "[d:]" and "[D]" both name
// D.
void ApplyIni(const IniSections& ini, std::map<char, DriveEntry>& drives, const std::string& file) {
  for (auto& [name, keys] : ini) {
    std::string n = UpperAscii(name);
    if (n == "HOST") continue;
    if (n.size() == 2 && n[1] == ':') n.pop_back();
    if (n.size() != 1 || n[0] < 'A' || n[0] > 'Z') {
      Log("Laufwerksdatei " + file + ": unbekannter Abschnitt [" + name + "]");
      continue;
    }
    DriveEntry& d = drives[n[0]];
    // fresh means the entry's Letter is still 0, which the code takes as a letter not yet in the
    // table; such a section makes a file drive.
    bool fresh = d.Letter == 0;
    d.Letter = n[0];
    // Facts given for a host carrier (a label) keep it the host's: it is still asked as one.
    if (fresh) d.FromFile = true;
    for (auto& [k, v] : keys) {
      if (k == "PATH") {
        std::string p = v;
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        d.Root = p;
        d.DevId = DevOf(p);
        d.FromFile = true;
      } else if (k == "LABEL") {
        d.HasLabel = true;
        d.Label = Utf8ToWide(v);
      } else if (k == "TYPE") {
        d.Type = ParseType(v);
      } else if (k == "SERIAL") {
        d.HasSerial = true;
        d.Serial = ParseSerial(v);
      } else if (k == "FREE") {
        d.HasFree = true;
        d.Free = std::strtoull(v.c_str(), nullptr, 10);
      } else if (k == "SIZE") {
        d.HasSize = true;
        d.Size = std::strtoull(v.c_str(), nullptr, 10);
      } else if (k == "READY") {
        // Only 0, false or no make the drive not ready; any other value makes it ready.
        d.Ready = (v == "0" || UpperAscii(v) == "FALSE" || UpperAscii(v) == "NO") ? 0 : 1;
      } else if (k == "DEVICE") {
        d.Device = v;
      }
    }
    if (fresh && d.Root.empty()) Log("Laufwerksdatei " + file + ": [" + name + "] ohne Path");
  }
}

std::string MemoryFile() {
  return JoinPath(JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "pelorin"), "drive-letters");
}

// Lines "E=UUID:1234-ABCD", "F=LABEL:STICK", "G=PATH:/media/anna/x", "H=DEVICE:/dev/sr0".
void LoadMemory() {
  // Loads once until ReloadDriveTable clears the memory; lines that are not a letter from D to Z,
  // '=' and a key are skipped, so A, B and C are never remembered.
  if (memory.Loaded) return;
  memory = LetterMemory{};
  memory.Loaded = true;
  std::string text;
  if (!ReadTextFile(MemoryFile(), text)) return;
  for (auto& line : SplitLines(text)) {
    if (line.size() < 3 || line[1] != '=' || line[0] < 'D' || line[0] > 'Z') continue;
    memory.Keys[line[0]] = Unescape(line.substr(2));
  }
}

// Writes the whole map again through WriteFileAtomic after making the config folder with mode
// 0700; a failure is only logged.
void SaveMemory() {
  std::string text;
  for (auto& [l, key] : memory.Keys) text += std::string(1, l) + "=" + Escape(key) + "\n";
  std::string path = MemoryFile();
  std::string error;
  MakeDirs(ParentDir(path), 0700);
  if (!WriteFileAtomic(path, text, &error)) Log("Laufwerksbuchstaben nicht gespeichert: " + path + ": " + error);
}

// What names a carrier again at its next mount: the file system's UUID, else its label, else the
// mount point. An optical drive keeps its letter for whatever disc it holds.
std::string CarrierKey(const DriveEntry& d, const std::string& uuid, const std::string& label, bool optical) {
  if (optical) return "DEVICE:" + d.Device;
  if (!uuid.empty()) return "UUID:" + uuid;
  if (!label.empty()) return "LABEL:" + label;
  return "PATH:" + d.Root;
}

std::vector<std::string> OpticalDevices() {
  // Uses the source's list when one is set, otherwise every sr device in /sys/block, sorted so
  // letters are handed out in a fixed order.
  if (deviceSource.OpticalDevices) return deviceSource.OpticalDevices();
  std::vector<std::string> out;
  if (DIR* d = opendir("/sys/block")) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("sr", 0) == 0) out.push_back(std::string("/dev/") + e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Host carriers get the letter they had last when it is free; a new one the lowest letter that
// is neither used nor remembered for another carrier (else the lowest unused one).
void GiveLetters(std::vector<std::pair<DriveEntry, std::string>>& carriers, std::set<char> taken) {
  // taken is a copy: letters chosen here never reach the caller's set.
  LoadMemory();
  bool changed = false;
  std::vector<bool> placed(carriers.size(), false);
  // First pass: a carrier whose key is remembered for a free letter takes it, the first matching
  // letter in map order winning.
  for (size_t i = 0; i < carriers.size(); ++i)
    for (auto& [l, key] : memory.Keys)
      if (key == carriers[i].second && !taken.count(l)) {
        carriers[i].first.Letter = l;
        taken.insert(l);
        placed[i] = true;
        break;
      }
  for (size_t i = 0; i < carriers.size(); ++i) {
    if (placed[i]) continue;
    char pick = 0;
    // Example: with A, B, C taken and E remembered for another carrier, a new carrier gets D; when
    // D to Z are all taken or remembered, the second loop takes the lowest untaken letter and
    // overwrites its memory.
    for (char l = 'D'; l <= 'Z' && !pick; ++l)
      if (!taken.count(l) && !memory.Keys.count(l)) pick = l;
    for (char l = 'D'; l <= 'Z' && !pick; ++l)
      if (!taken.count(l)) pick = l;
    if (!pick) continue;  // more carriers than letters
    carriers[i].first.Letter = pick;
    taken.insert(pick);
    memory.Keys[pick] = carriers[i].second;
    changed = true;
  }
  // Memory is written only when a new letter was handed out; reusing remembered letters changes
  // nothing.
  if (changed) SaveMemory();
}

// Letters a drive file gives a folder of its own: host carriers stay off them.
void FileLetters(const IniSections& ini, std::set<char>& out) {
  // Only sections with a Path claim a letter; a section that merely sets facts of a host drive
  // leaves that letter to the host.
  for (auto& [name, keys] : ini) {
    std::string n = UpperAscii(name);
    if (n.size() == 2 && n[1] == ':') n.pop_back();
    if (n.size() != 1 || n[0] < 'A' || n[0] > 'Z') continue;
    for (auto& [k, v] : keys)
      if (k == "PATH") out.insert(n[0]);
  }
}

bool MountsChanged() {
  if (mountsFd < 0) return false;
  pollfd p{mountsFd, POLLPRI, 0};
  // Zero timeout, so the call returns at once; POLLERR also counts as a change.
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
}

// The table as the host's mounts are now: read again whenever mountinfo changed since.
void Load() {
  // Opened once and kept; while open fails it is retried at each Load and MountsChanged stays
  // false.
  if (mountsFd < 0) mountsFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  // A reported change drops the table and the path cache; otherwise a loaded table is returned as
  // it is.
  if (MountsChanged()) {
    table.Loaded = false;
    ClearPathCache();
  }
  if (table.Loaded) return;
  table = Table{};
  table.Loaded = true;
  std::string userFile = JoinPath(JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "pelorin"), "drives.ini");
  IniSections user = ReadIni(userFile);
  IniSections env;
  const char* envFile = std::getenv("PELORIN_DRIVES");
  if (envFile && *envFile) env = ReadIni(envFile);
  // Either file can switch the host's mounts off; the drives the files define are still applied
  // below.
  bool hostOn = !HostMountsOff(user) && !HostMountsOff(env);

  std::vector<Mount> mounts = ReadMounts();
  for (auto& m : mounts) table.MountPoints.insert(m.Point);
  if (hostOn) {
    DriveEntry c;
    c.Letter = 'C';
    c.Root = "/";
    c.Type = DRIVE_FIXED;
    c.DevId = DevOf("/");
    std::map<std::string, Mount> real;  // by mount point; a later mount hides an earlier one
    for (auto& m : mounts) {
      // The root mount only adds device and type to C; a later mount on / overwrites an earlier
      // one here.
      if (m.Point == "/") {
        c.Device = m.Source;
        c.FsType = m.FsType;
        continue;
      }
      // A virtual mount also removes a real one it covers at the same point.
      if (Virtual(m)) {
        real.erase(m.Point);
        continue;
      }
      real[m.Point] = m;
    }
    auto volumeFacts = [](DriveEntry& d, std::string& uuid, std::string& label) {
      if (DiskLink("by-label", d.Device, label)) {
        d.HasLabel = true;
        d.Label = Utf8ToWide(label);
      }
      if (DiskLink("by-uuid", d.Device, uuid)) {
        d.HasSerial = true;
        d.Serial = SerialFromUuid(uuid);
      }
    };
    std::string uuid, label;
    volumeFacts(c, uuid, label);
    table.Drives['C'] = c;
    std::vector<std::pair<DriveEntry, std::string>> carriers;  // in mount-point order
    const std::vector<std::string> opticalDevices = OpticalDevices();
    std::set<std::string> opticals, mountedOpticals;
    for (auto& dev : opticalDevices) opticals.insert(RealPath(dev));
    for (auto& [point, m] : real) {
      struct statx held;
      if (!StatHeld(point, held) || !S_ISDIR(held.stx_mode)) continue;  // bind mounts of single files
      DriveEntry d;
      d.Root = point;
      d.Device = m.Source;
      d.FsType = m.FsType;
      d.Type = TypeOf(m);
      // The device id comes from the held statx, so the carrier's driver is not asked.
      d.DevId = makedev(held.stx_dev_major, held.stx_dev_minor);
      uuid.clear();
      label.clear();
      volumeFacts(d, uuid, label);
      // A mount counts as optical when its resolved source is one of the optical devices; that
      // drive then keeps its letter by device, not by disc.
      const bool optical = d.Device.rfind("/dev/", 0) == 0 && opticals.count(RealPath(d.Device));
      if (optical) {
        d.Type = DRIVE_CDROM;
        mountedOpticals.insert(RealPath(d.Device));
      }
      carriers.push_back({d, CarrierKey(d, uuid, label, optical)});
    }
    // An optical drive without a mounted disc keeps its letter, not ready.
    for (auto& dev : opticalDevices) {
      if (mountedOpticals.count(RealPath(dev))) continue;
      DriveEntry d;
      d.Device = dev;
      d.Type = DRIVE_CDROM;
      d.Ready = 0;
      carriers.push_back({d, CarrierKey(d, "", "", true)});
    }
    // A and B are never handed out and C is the root; letters claimed by drive files are kept off
    // as well.
    std::set<char> taken = {'A', 'B', 'C'};
    FileLetters(user, taken);
    FileLetters(env, taken);
    GiveLetters(carriers, taken);
    for (auto& [d, key] : carriers)
      if (d.Letter) table.Drives[d.Letter] = d;
  }
  // The user file goes first and the environment file second, so its sections win.
  ApplyIni(user, table.Drives, userFile);
  if (envFile && *envFile) ApplyIni(env, table.Drives, envFile);
  // File drives without a Path are dropped; host drives keep their entry even when a file only set
  // facts for them.
  for (auto it = table.Drives.begin(); it != table.Drives.end();)
    it = it->second.Root.empty() && it->second.FromFile ? table.Drives.erase(it) : std::next(it);
  // Each rebuild asks every mounted carrier again with check, upgrading questions already open.
  AskAllCarriers(table.Drives);
}

// A null or empty root means the drive of the current directory; otherwise the first character,
// upper-cased, must be a letter followed by nothing or ':', so "d:\" and "d" give D and "dx" gives
// 0.
char LetterOfRoot(LPCWSTR root) {
  if (!root || !root[0]) {
    WideString cur = GetCurrentDirW();
    return cur.empty() ? 0 : static_cast<char>(cur[0]);
  }
  WideChar c = root[0];
  if (c >= u'a' && c <= u'z') c = static_cast<WideChar>(c - 32);
  if (c < u'A' || c > u'Z') return 0;
  if (root[1] != 0 && root[1] != u':') return 0;
  return static_cast<char>(c);
}

// Mounted carriers give the last answer of their question; the root and file drives call statvfs
// directly. Blocks times f_frsize give bytes: 1000 blocks of 4096 bytes are 4096000.
bool Statvfs(const DriveEntry& d, uint64_t& freeBytes, uint64_t& total, uint64_t& avail) {
  struct statvfs sv;
  if (Asked(d) ? !AskCarrier(d, sv) : statvfs(d.Root.c_str(), &sv) != 0) return false;
  total = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
  freeBytes = static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize;
  avail = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  return true;
}

bool ReadyOf(const DriveEntry& d) {
  if (d.Root.empty()) return false;
  // A Ready of 0 or 1 from a file or from an empty optical drive wins; a negative one means
  // readiness is looked up.
  if (d.Ready >= 0) return d.Ready == 1;
  if (Asked(d)) {
    struct statvfs sv;
    struct statx held;
    // Needs a good answer and a root the kernel holds as a directory.
    return AskCarrier(d, sv) && StatHeld(d.Root, held) && S_ISDIR(held.stx_mode);
  }
  return IsDir(d.Root);
}

}  // namespace

namespace sysimpl {
bool IsMountPoint(const std::string& hostPath) {
  std::lock_guard<std::mutex> g(tableMutex);
  Load();
  // Checks all mount points read, virtual ones included.
  return table.MountPoints.count(hostPath) != 0;
}
}  // namespace sysimpl

std::vector<DriveEntry> DriveTable() {
  std::lock_guard<std::mutex> g(tableMutex);
  Load();
  std::vector<DriveEntry> out;
  for (auto& [l, d] : table.Drives) out.push_back(d);
  return out;
}

bool FindDrive(char letter, DriveEntry& out) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  std::lock_guard<std::mutex> g(tableMutex);
  Load();
  auto it = table.Drives.find(letter);
  if (it == table.Drives.end()) return false;
  out = it->second;
  return true;
}

char DriveOfHostPath(const std::string& hostPath, std::string* rest) {
  std::lock_guard<std::mutex> g(tableMutex);
  Load();
  char best = 0;
  size_t bestLen = 0;
  for (auto& [l, d] : table.Drives) {
    const std::string& r = d.Root;
    if (r.empty()) continue;
    // The longest matching root wins, and a root matches only the path itself or paths going on
    // with "/". Example: C at "/" and D at "/media/x": "/media/x/y" gives D with rest "y",
    // "/media/xy" gives C with rest "media/xy".
    bool inside = r == "/" ? (!hostPath.empty() && hostPath[0] == '/')
                           : (hostPath == r || (hostPath.size() > r.size() && hostPath.compare(0, r.size(), r) == 0 &&
                                                hostPath[r.size()] == '/'));
    if (inside && (best == 0 || r.size() > bestLen)) {
      best = l;
      bestLen = r.size();
    }
  }
  if (best && rest) {
    std::string r = table.Drives[best].Root;
    *rest = r == "/" ? hostPath.substr(1) : (hostPath.size() > r.size() ? hostPath.substr(r.size() + 1) : "");
  }
  return best;
}

// Ids start at 1 and are never reused; the callback runs after readiness changes, on the thread
// that saw the change.
int WatchCarrierAnswers(std::function<void()> onChange) {
  std::lock_guard<std::mutex> g(watchMutex);
  watchers[++lastWatch] = std::move(onChange);
  return lastWatch;
}

void EndCarrierWatch(int id) {
  std::lock_guard<std::mutex> g(watchMutex);
  watchers.erase(id);
}

// True when no question is open anywhere, false after timeoutMs with some still open.
bool WaitCarrierAnswers(int timeoutMs) {
  std::unique_lock<std::mutex> g(carrierMutex);
  return questions.Answered.wait_for(g, std::chrono::milliseconds(timeoutMs), [] {
    return std::none_of(known.begin(), known.end(), [](const auto& k) { return k.second.Open; });
  });
}

// Unlike ReadyOf this asks no question: a mounted carrier is ready when its root is held as a
// directory.
bool DriveReady(char letter) {
  DriveEntry d;
  if (!FindDrive(letter, d) || d.Root.empty()) return false;
  if (d.Ready >= 0) return d.Ready == 1;
  if (!Asked(d)) return IsDir(d.Root);
  struct statx held;
  return StatHeld(d.Root, held) && S_ISDIR(held.stx_mode);
}

std::string DriveDevice(char letter) {
  DriveEntry d;
  // Only CD drives whose device is a /dev path; others give an empty string.
  if (!FindDrive(letter, d) || d.Type != DRIVE_CDROM) return "";
  return d.Device.rfind("/dev/", 0) == 0 ? d.Device : "";
}

char FirstCdDrive() {
  for (auto& d : DriveTable())
    if (d.Type == DRIVE_CDROM) return d.Letter;
  return 0;
}

// Forgets the table and the letter memory so the next query reads both again; carrier records
// stay.
void ReloadDriveTable() {
  {
    std::lock_guard<std::mutex> g(tableMutex);
    table = Table{};
    memory = LetterMemory{};
  }
  ClearPathCache();
}

void SetDriveDeviceSource(const DriveDeviceSource& source) {
  {
    std::lock_guard<std::mutex> g(tableMutex);
    deviceSource = source;
    table = Table{};
  }
  ClearPathCache();
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  // Bit n is letter 'A'+n: drives C and D give 0x4 | 0x8 = 0xC.
  for (auto& d : DriveTable()) mask |= 1u << (d.Letter - 'A');
  return mask;
}

UINT GetDriveTypeW(LPCWSTR root) {
  char l = LetterOfRoot(root);
  if (!l) return DRIVE_NO_ROOT_DIR;
  DriveEntry d;
  if (!FindDrive(l, d)) return DRIVE_NO_ROOT_DIR;
  return d.Type;
}

UINT GetDriveTypeA(LPCSTR root) {
  if (!root) return GetDriveTypeW(nullptr);
  WideString w = AnsiToWide(root);
  return GetDriveTypeW(w.c_str());
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR nameBuf, DWORD nameSize, DWORD* serial,
                           DWORD* maxComponentLength, DWORD* fsFlags, LPWSTR fsNameBuf,
                           DWORD fsNameSize) {
  // Failures come in order: unknown drive, not ready, label too long for nameBuf. On success the
  // file system name is upper-cased, "ext4" giving "EXT4", and a CD with no type or iso9660
  // reports CDFS.
  char l = LetterOfRoot(root);
  DriveEntry d;
  if (!l || !FindDrive(l, d)) {
    SetLastError(ERROR_INVALID_DRIVE);
    return FALSE;
  }
  if (!ReadyOf(d)) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  // CopyToBuffer returning nameSize or more is taken as a label that did not fit.
  if (nameBuf && CopyToBuffer(d.HasLabel ? d.Label : WideString(), nameBuf, nameSize) >= nameSize) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  if (serial) *serial = d.HasSerial ? d.Serial : 0;
  if (maxComponentLength) *maxComponentLength = 255;
  if (fsFlags) *fsFlags = 0x3;  // case-preserved and case-sensitive names
  if (fsNameBuf) {
    std::string fs = d.FsType;
    if (d.Type == DRIVE_CDROM && (fs.empty() || fs == "iso9660")) fs = "CDFS";
    if (fs.empty()) fs = "unknown";
    CopyToBuffer(Utf8ToWide(UpperAscii(fs)), fsNameBuf, fsNameSize);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR nameBuf, DWORD nameSize, DWORD* serial,
                           DWORD* maxComponentLength, DWORD* fsFlags, LPSTR fsNameBuf,
                           DWORD fsNameSize) {
  WideString r = root ? AnsiToWide(root) : WideString();
  WCHAR name[MAX_PATH + 1], fs[MAX_PATH + 1];
  // Goes through the wide version with MAX_PATH+1 buffers, then converts; the ANSI label can still
  // be too long for nameBuf.
  if (!GetVolumeInformationW(root ? r.c_str() : nullptr, name, MAX_PATH + 1, serial,
                             maxComponentLength, fsFlags, fs, MAX_PATH + 1))
    return FALSE;
  if (nameBuf && CopyToBuffer(WideToAnsi(name), nameBuf, nameSize) >= nameSize) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  if (fsNameBuf) CopyToBuffer(WideToAnsi(fs), fsNameBuf, fsNameSize);
  return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR dir, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
  // The path is normalized and must start with a letter and ':'; FindDrive upper-cases the letter.
  WideString w = NormalizeWinPathW(sysimpl::FromW(dir));
  DriveEntry d;
  if (w.size() < 2 || w[1] != u':' || !FindDrive(static_cast<char>(w[0]), d)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!ReadyOf(d)) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  uint64_t fr = 0, tot = 0, av = 0;
  bool host = Statvfs(d, fr, tot, av);
  // Free and Size from a file replace the host figures, Free setting both free and available;
  // without host figures both must be given.
  if (d.HasFree) fr = av = d.Free;
  if (d.HasSize) tot = d.Size;
  if (!host && !(d.HasFree && d.HasSize)) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  if (freeToCaller) *freeToCaller = av;
  if (total) *total = tot;
  if (totalFree) *totalFree = fr;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR dir, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
  WideString w = dir ? AnsiToWide(dir) : WideString();
  return GetDiskFreeSpaceExW(w.c_str(), freeToCaller, total, totalFree);
}

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters) {
  uint64_t av = 0, tot = 0;
  if (!GetDiskFreeSpaceExA(root, &av, &tot, nullptr)) return FALSE;
  // Fixed geometry of 8 sectors of 512 bytes, one 4096-byte cluster, with counts capped at
  // 0xFFFFFFFF. Example: 10 GiB available give 2621440 free clusters.
  const uint64_t cluster = 4096;
  auto clamp = [](uint64_t v) { return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
  if (sectorsPerCluster) *sectorsPerCluster = 8;
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = clamp(av / cluster);
  if (totalClusters) *totalClusters = clamp(tot / cluster);
  return TRUE;
}

namespace {
// Drive 0 is the current directory's drive, 1 is A and 3 is C; above 26 or any failure gives -1.
int64_t DiskValue(BYTE drive, bool wantFree) {
  char l;
  if (drive == 0) {
    WideString cur = GetCurrentDirW();
    if (cur.empty()) return -1;
    l = static_cast<char>(cur[0]);
  } else {
    if (drive > 26) return -1;
    l = static_cast<char>('A' + drive - 1);
  }
  WCHAR root[4] = {static_cast<WCHAR>(l), u':', u'\\', 0};
  uint64_t av = 0, tot = 0;
  if (!GetDiskFreeSpaceExW(root, &av, &tot, nullptr)) return -1;
  return static_cast<int64_t>(wantFree ? av : tot);
}
UINT errorMode = 0;
}  // namespace

int64_t DiskFree(BYTE drive) { return DiskValue(drive, true); }
int64_t DiskSize(BYTE drive) { return DiskValue(drive, false); }

// Only stores the mode and returns the previous one.
UINT SetErrorMode(UINT mode) {
  UINT old = errorMode;
  errorMode = mode;
  return old;
}
