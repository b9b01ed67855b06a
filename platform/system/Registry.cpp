/*
 * Emulates the Windows registry in memory. Keys live in one map under their upper-cased full path,
 * and each key holds its values under upper-cased names, so look-ups ignore case while the first
 * spelling is kept. The store is read lazily from a hex-encoded text file on first use, topped up
 * with seeded system values, and written back whole after each change. TRegistry methods resolve
 * key names against their open key, take storeMutex and call Load before touching the map. A
 * change under HKEY_CLASSES_ROOT is mirrored into desktop MIME, application and icon files that
 * tie ".plr" files to the program.
 */
#include "platform/system/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "platform/system/HostFile.h"
#include "platform/system/Internal.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "platform/system/SysInfo.h"
#include "platform/system/Temp.h"

using namespace sysimpl;

namespace {

// Name keeps the spelling first written; Type is a REG_* code that decides how Data is read.
struct Value {
  AnsiString Name;
  DWORD Type = REG_SZ;
  std::string Data;  // 1252 text for strings, 4 bytes little-endian for DWORD
};
// Path keeps the spelling of the first write, and Values are found by upper-cased name.
struct Key {
  AnsiString Path;                      // "HKEY_CURRENT_USER\Software\X" as first written
  std::map<std::string, Value> Values;  // by upper-cased name
};

// Guards keys, loaded, storeFile and iconSource for every public entry point.
std::recursive_mutex storeMutex;
std::string storeFile;  // empty: the per-user default
bool loaded = false;
// When false, changes under HKEY_CLASSES_ROOT write no desktop files.
bool mirror = true;
// Sorted by upper-cased path. A parent's path is a prefix of its children's, so it comes first,
// and Save writes parents before children.
std::map<std::string, Key> keys;  // by upper-cased full path

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
  }
}

std::string Up(const AnsiString& s) { return AnsiUpperCase(s); }

// An explicit file wins. Otherwise the file is "registry" in PrivateConfigDir. The result is empty
// when there is no config folder; Save then fails and Load starts without a file.
std::string FilePath() {
  if (!storeFile.empty()) return storeFile;
  std::string dir = PrivateConfigDir();
  return dir.empty() ? "" : JoinPath(dir, "registry");
}

// Lower-case hex, two digits per byte: "AB" becomes "4142".
std::string Hex(const std::string& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Accepts only lower-case digits as Hex writes them. An odd length or any other character fails,
// leaving out partly filled.
bool Unhex(const std::string& h, std::string& out) {
  if (h.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
  }
  return true;
}

// For "HKEY_CURRENT_USER\Software\X", entries for "HKEY_CURRENT_USER" and
// "HKEY_CURRENT_USER\Software" are made first. operator[] creates empty keys, and a Path is set
// only while still empty, so existing spellings stay.
Key& EnsureKey(const AnsiString& full) {
  // Parents exist whenever a child does.
  size_t pos = full.find('\\');
  while (pos != std::string::npos) {
    AnsiString parent = full.substr(0, pos);
    auto& k = keys[Up(parent)];
    if (k.Path.empty()) k.Path = parent;
    pos = full.find('\\', pos + 1);
  }
  Key& k = keys[Up(full)];
  if (k.Path.empty()) k.Path = full;
  return k;
}

// Unlike WriteValue, this replaces the stored spelling of the value name as well as its data.
void Put(const AnsiString& full, const AnsiString& name, DWORD type, const std::string& data) {
  Key& k = EnsureKey(full);
  k.Values[Up(name)] = Value{name, type, data};
}

// Little-endian: 0x12345678 gives the bytes 78 56 34 12, which ReadInteger reassembles.
std::string DwordBytes(DWORD v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// An existing value is never replaced, so values from the loaded file win over the defaults.
void SeedIfMissing(const AnsiString& full, const AnsiString& name, DWORD type, const std::string& data) {
  auto it = keys.find(Up(full));
  if (it != keys.end() && it->second.Values.count(Up(name))) return;
  Put(full, name, type, data);
}

// Seeded values fill gaps only. The root keys are ensured last, so even an empty store has the
// four roots that Resolve can name.
void Seed() {
  auto win = [](const std::string& host) { return WinPath(host); };
  const AnsiString cv = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  SeedIfMissing(cv, "ProgramFilesDir", REG_SZ, win(SpecialFolderHost(CSIDL_PROGRAM_FILES, false)));
  SeedIfMissing(cv, "CommonFilesDir", REG_SZ, win(SpecialFolderHost(CSIDL_PROGRAM_FILES, false)) + "\\Common Files");
  SeedIfMissing(cv, "ProductName", REG_SZ, "Microsoft Windows XP");
  SeedIfMissing(cv, "VersionNumber", REG_SZ, "5.1.2600");
  const AnsiString nt = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  SeedIfMissing(nt, "ProductName", REG_SZ, "Microsoft Windows XP");
  SeedIfMissing(nt, "CurrentVersion", REG_SZ, "5.1");
  SeedIfMissing(nt, "CurrentBuildNumber", REG_SZ, "2600");
  SeedIfMissing(nt, "CSDVersion", REG_SZ, "Service Pack 3");
  AnsiString personal = win(SpecialFolderHost(CSIDL_PERSONAL, false));
  const AnsiString ex = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
  SeedIfMissing(ex + "\\User Shell Folders", "Personal", REG_SZ, personal);
  SeedIfMissing(ex + "\\Shell Folders", "Personal", REG_SZ, personal);
  SeedIfMissing(ex + "\\Shell Folders", "Desktop", REG_SZ, win(SpecialFolderHost(CSIDL_DESKTOPDIRECTORY, false)));
  SeedIfMissing("HKEY_CURRENT_USER\\Control Panel\\Desktop", "CursorBlinkRate", REG_SZ, "530");
  const AnsiString cpu = "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  SeedIfMissing(cpu, "ProcessorNameString", REG_SZ, Utf8ToAnsi(ProcessorName()));
  SeedIfMissing(cpu, "~MHz", REG_DWORD, DwordBytes(static_cast<DWORD>(ProcessorMHz())));
  const AnsiString mail = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Mail";
  SeedIfMissing(mail, "", REG_SZ, "Desktop Mail");
  SeedIfMissing(mail + "\\Desktop Mail", "", REG_SZ, "Desktop Mail");
  SeedIfMissing(mail + "\\Desktop Mail", "DLLPath", REG_SZ, "mapi32.dll");
  for (HKEY r : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) EnsureKey(RootName(r));
}

// Writes the whole store: a header line, then per key a "K" line with the hex path, followed by
// one "V" line per value (decimal type, hex name, hex data), fields split by tabs.
bool Save() {
  std::string path = FilePath();
  if (path.empty()) return false;
  std::string out = "PELORIN-REGISTRY 1\n";
  for (auto& [up, k] : keys) {
    out += "K\t" + Hex(k.Path) + "\n";
    for (auto& [vn, v] : k.Values)
      out += "V\t" + std::to_string(v.Type) + "\t" + Hex(v.Name) + "\t" + Hex(v.Data) + "\n";
  }
  // The folder is private (0700) and the file is written atomically with mode 0600; on failure the
  // store in memory stays as it is.
  MakeDirs(ParentDir(path), 0700);
  if (!WriteFileAtomic(path, out, 0600)) {
    Log("Registrierung kann nicht gespeichert werden: " + path);
    return false;
  }
  return true;
}

// Runs once until loaded is cleared by SetRegistryFile or ReloadRegistry; the map is emptied
// first, so a reload drops unsaved state.
void Load() {
  if (loaded) return;
  loaded = true;
  keys.clear();
  std::string path = FilePath();
  std::string text;
  // had is true only when a file exists and could be read; a missing file leads to a save after
  // seeding.
  bool had = !path.empty() && ReadTextFile(path, text);
  if (had) {
    auto lines = SplitLines(text);
    // A missing or wrong header marks the file bad before any line is read.
    bool bad = lines.empty() || lines[0] != "PELORIN-REGISTRY 1";
    Key* cur = nullptr;
    for (size_t i = 1; i < lines.size() && !bad; ++i) {
      std::vector<std::string> f;
      size_t pos = 0;
      const std::string& l = lines[i];
      while (true) {
        size_t e = l.find('\t', pos);
        f.push_back(l.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
        if (e == std::string::npos) break;
        pos = e + 1;
      }
      std::string a, b;
      // Each "V" line belongs to the latest "K" line. A "V" before any "K", a wrong field count or
      // bad hex marks the file bad and stops reading at that line.
      if (f.size() == 2 && f[0] == "K" && Unhex(f[1], a)) {
        cur = &EnsureKey(a);
      } else if (f.size() == 4 && f[0] == "V" && cur && Unhex(f[2], a) && Unhex(f[3], b)) {
        cur->Values[Up(a)] = Value{a, static_cast<DWORD>(std::strtoul(f[1].c_str(), nullptr, 10)), b};
      } else {
        bad = true;
      }
    }
    // What came before the bad line stays loaded.
    if (bad) {
      // Keep the damaged file for inspection; go on with what could be read.
      std::string copy = path + ".defekt";
      WriteFileAtomic(copy, text, 0600);
      Log("Registrierungsdatei beschädigt, Kopie in " + copy);
    }
  }
  // Keys plus values are counted before and after seeding. The file is rewritten only when it was
  // missing or seeding added something.
  size_t before = 0;
  for (auto& [p, k] : keys) before += 1 + k.Values.size();
  Seed();
  size_t after = 0;
  for (auto& [p, k] : keys) after += 1 + k.Values.size();
  if (!had || after != before) Save();
  chmod(path.c_str(), 0600);
}

// --- ".plr" association on the desktop -----------------------------------------------------

std::string Lookup(const AnsiString& key, const AnsiString& name) {
  // Returns "" alike for a missing key, a missing value and empty data.
  auto it = keys.find(Up(key));
  if (it == keys.end()) return "";
  auto v = it->second.Values.find(Up(name));
  return v == it->second.Values.end() ? "" : v->second.Data;
}

// Empty function: no icon files are written and the entries name no icon.
std::function<std::string(int)> iconSource;  // PNG bytes of the program icon per size
constexpr int kIconSizes[] = {16, 32, 48, 256};
const char* const kIconName = "pelorin";
const char* const kMimeIconName = "application-x-plrfile";

// Writes bytes unless the file already holds them; true when the file changed.
bool Refresh(const std::string& path, const std::string& bytes) {
  // Leaving an unchanged file untouched tells WriteMirror that nothing changed, so the desktop
  // databases are not refreshed for nothing.
  std::string old;
  if (ReadWholeFile(path, old) && old == bytes) return false;
  MakeDirs(ParentDir(path), 0755);
  return WriteFileAtomic(path, bytes);
}

// Files in dir whose names start with prefix.
std::vector<std::string> FilesWithPrefix(const std::string& dir, const std::string& prefix) {
  // Full paths; an unreadable or missing folder gives an empty list.
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(JoinPath(dir, e->d_name));
    closedir(d);
  }
  return out;
}

std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    // Only <, > and & are replaced; the text goes into element content, where quotes need no
    // escape.
    if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '&') o += "&amp;";
    else o += c;
  }
  return o;
}

// Windows placeholders of a verb's command as desktop field codes: one file or all files.
// An entry may carry only one file code; later ones are dropped.
// True when a Windows-form path names the program file: an existing file, or a name that is the
// running program's (case-blind, with or without ".exe").
bool NamesProgramFile(const std::string& winPath) {
  // "C:\Tools\Pelorin.EXE" matches a running program named "pelorin" by its upper-cased base name
  // without ".EXE", even when no such file exists.
  struct stat st {};
  const std::string host = HostPath(winPath);
  if (!host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
  const size_t sep = winPath.find_last_of("\\/");
  std::string base = UpperAscii(sep == std::string::npos ? winPath : winPath.substr(sep + 1));
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".EXE") == 0) base.resize(base.size() - 4);
  return !base.empty() && base == UpperAscii(Utf8ToAnsi(ProgramName()));
}

// The arguments of a verb's command after its program part. An unquoted program path may hold
// blanks (Windows takes the longest prefix that names a file): the program part is the longest
// prefix ending at a blank that names the program file, else the first word.
std::vector<std::string> CommandArguments(const std::string& command) {
  // For `C:\Program Files\p.exe %1` the whole text is tried first, then the text up to each
  // earlier blank. If "C:\Program Files\p.exe" names the program, the arguments are split from "
  // %1". A quoted command, or no match, drops the first word.
  const size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  if (command[start] != '"') {
    size_t end = command.size();
    while (end != std::string::npos && end > start) {
      if (NamesProgramFile(command.substr(start, end - start))) return SplitCommandLine(command.substr(end));
      end = command.find_last_of(" \t", end - 1);
    }
  }
  std::vector<std::string> args = SplitCommandLine(command);
  if (!args.empty()) args.erase(args.begin());
  return args;
}

std::string ExecLine(const std::string& command) {
  std::vector<std::string> args = CommandArguments(command);
  std::string exec = DesktopExecProgram(ProgramHostPath());
  bool fileCode = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string up = UpperAscii(args[i]);
    // %1 and %L become %f, and %* becomes %F. Only the first file code is kept: {"/x", "%1", "%*"}
    // gives exec + " /x %f", with "/x" passed through DesktopExecQuote.
    const char* code = up == "%1" || up == "%L" ? "%f" : up == "%*" ? "%F" : nullptr;
    if (code) {
      if (!fileCode) exec += std::string(" ") + code;
      fileCode = true;
    } else {
      exec += " " + DesktopExecQuote(AnsiToUtf8(args[i]));
    }
  }
  return exec;
}

const char* const kMimeType = "application/x-plrfile";
const char* const kEntryPrefix = "pelorin-plrfile-";

// The type's default in the applications folder's mimeapps.list: set to our entry (empty:
// ours is taken out). A default that names another program, and every other line, stay.
// True when the file changed.
bool MergeDefaultApplication(const std::string& file, const std::string& entry) {
  std::string text;
  ReadWholeFile(file, text);
  std::vector<std::string> lines;
  // Lines are split on "\n"; a final newline adds no empty line.
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  const std::string section = "[Default Applications]";
  const std::string key = std::string(kMimeType) + "=";
  const size_t none = lines.size();
  // head is the first "[Default Applications]" line, end the next section header or the line
  // count, and found the last key line between them.
  size_t head = none, found = none, end = none;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!l.empty() && l[0] == '[') {
      if (head != none && end == none) end = i;
      if (l == section && head == none) head = i;
    } else if (head != none && end == none && l.rfind(key, 0) == 0) {
      found = i;
    }
  }
  if (head != none && end == none) end = lines.size();
  if (found != none) {
    const std::string value = lines[found].substr(key.size());
    // Only a value carrying our entry prefix is replaced or removed.
    if (value.rfind(kEntryPrefix, 0) != 0) return false;  // the user's or another program's choice
    if (value == entry) return false;
    if (!entry.empty()) {
      lines[found] = key + entry;
    } else {
      // After the key line is erased, end moves back one. If the section then holds only blank
      // lines, it goes with its header.
      lines.erase(lines.begin() + static_cast<long>(found));
      --end;
      // A section left without entries goes too.
      bool empty = true;
      for (size_t i = head + 1; i < end; ++i) empty = empty && lines[i].empty();
      if (empty) lines.erase(lines.begin() + static_cast<long>(head), lines.begin() + static_cast<long>(end));
    }
  } else {
    if (entry.empty()) return false;
    // Without the section, one is appended after a blank separator line.
    if (head == none) {
      if (!lines.empty() && !lines.back().empty()) lines.push_back("");
      lines.push_back(section);
      end = lines.size();
    }
    while (end > 0 && lines[end - 1].empty()) --end;  // before the blank lines ahead of the next section
    lines.insert(lines.begin() + static_cast<long>(end), key + entry);
  }
  std::string out;
  bool blank = true;
  for (const std::string& l : lines) {
    out += l + "\n";
    blank = blank && l.empty();
  }
  // A file left with nothing but blank lines is deleted, and the result is whether that removal
  // succeeded.
  if (blank) return unlink(file.c_str()) == 0;
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  MakeDirs(ParentDir(file), 0755);
  return WriteFileAtomic(file, out);
}

// The desktop files of the ".plr" class: MIME type, one entry per verb, icons. Files of ours
// that the registry no longer asks for are removed; the desktop databases are refreshed after
// any change.
void WriteMirror() {
  // Builds want, the full set of files the registry asks for, from HKEY_CLASSES_ROOT\.plr. Our
  // files not in it are deleted, and wanted ones are written when their bytes differ. The default
  // entry is then merged into mimeapps.list, and the update tools are started only for folders
  // that changed.
  const std::string hkcr = "HKEY_CLASSES_ROOT\\";
  const std::string data = XdgDir("XDG_DATA_HOME", ".local/share");
  const std::string mimeDir = JoinPath(data, "mime/packages");
  const std::string appDir = JoinPath(data, "applications");
  const std::string iconDir = JoinPath(data, "icons/hicolor");
  std::map<std::string, std::string> want;  // host path -> bytes
  std::string defaultEntry;

  // The default value of ".plr" names the class. When it is empty, want stays empty, every file of
  // ours is removed and our default is taken out.
  const std::string cls = Lookup(hkcr + ".plr", "");
  if (!cls.empty()) {
    const bool icons = static_cast<bool>(iconSource);
    if (icons) {
      for (int px : kIconSizes) {
        const std::string png = iconSource(px);
        if (png.empty()) continue;
        const std::string sub = JoinPath(iconDir, std::to_string(px) + "x" + std::to_string(px));
        want[JoinPath(sub, std::string("apps/") + kIconName + ".png")] = png;
        want[JoinPath(sub, std::string("mimetypes/") + kMimeIconName + ".png")] = png;
      }
    }
    const std::string desc = Lookup(hkcr + cls, "");
    want[JoinPath(mimeDir, "pelorin-plrfile.xml")] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-plrfile\">\n"
        "    <comment>" + XmlEscape(AnsiToUtf8(desc.empty() ? cls : desc)) + "</comment>\n" +
        (icons ? std::string("    <icon name=\"") + kMimeIconName + "\"/>\n" : std::string()) +
        "    <glob pattern=\"*.plr\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string shellKey = Up(hkcr + cls + "\\shell\\");
    // The verb a double click runs: the shell key's default value, else "open", else the first.
    std::string defaultVerb = Lookup(hkcr + cls + "\\shell", "");
    std::vector<std::string> verbs;
    // Verbs are keys of the form <class>\shell\<verb>\command with a non-empty default value. Keys
    // nested deeper or named otherwise are skipped.
    for (auto& [up, k] : keys) {
      if (up.rfind(shellKey, 0) != 0) continue;
      std::string rest = k.Path.substr(shellKey.size());
      auto slash = rest.find('\\');
      if (slash == std::string::npos || Up(rest.substr(slash + 1)) != "COMMAND") continue;
      std::string verb = rest.substr(0, slash);
      std::string command = Lookup(k.Path, "");
      if (command.empty()) continue;
      std::string caption = Lookup(hkcr + cls + "\\shell\\" + verb, "");
      // The file name keeps only letters and digits in lower case: "Open With" gives
      // "pelorin-plrfile-openwith.desktop".
      std::string safeVerb;
      for (char c : verb)
        if (isalnum(static_cast<unsigned char>(c))) safeVerb += static_cast<char>(tolower(c));
      std::string name = AnsiToUtf8(caption.empty() ? verb : caption);
      verbs.push_back(safeVerb);
      want[JoinPath(appDir, kEntryPrefix + safeVerb + ".desktop")] =
          "[Desktop Entry]\nType=Application\nName=" + DesktopEscape(name) + "\nExec=" +
          DesktopEscape(ExecLine(command)) + "\n" +
          (icons ? std::string("Icon=") + kIconName + "\n" : std::string()) +
          "MimeType=application/x-plrfile;\nNoDisplay=true\n"
          "X-Pelorin-Command=" + DesktopEscape(AnsiToUtf8(command)) + "\n";
    }
    std::string safeDefault;
    for (char c : defaultVerb)
      if (isalnum(static_cast<unsigned char>(c))) safeDefault += static_cast<char>(tolower(c));
    // A default verb without an entry falls back to "open", else to the first verb in key order,
    // else to no default.
    if (std::find(verbs.begin(), verbs.end(), safeDefault) == verbs.end())
      safeDefault = std::find(verbs.begin(), verbs.end(), "open") != verbs.end() ? "open"
                    : verbs.empty()                                           ? ""
                                                                              : verbs.front();
    if (!safeDefault.empty()) defaultEntry = kEntryPrefix + safeDefault + ".desktop";
  }

  bool mimeChanged = false, appsChanged = false;
  auto note = [&](const std::string& f) {
    if (ParentDir(f) == appDir) appsChanged = true;
    if (ParentDir(f) == mimeDir) mimeChanged = true;
  };
  // The existing files of ours are listed by prefix. The icon paths are listed whether or not they
  // exist, so a failed unlink of a missing icon just changes nothing.
  std::vector<std::string> ours = FilesWithPrefix(mimeDir, "pelorin-plrfile");
  for (auto& f : FilesWithPrefix(appDir, "pelorin-plrfile-")) ours.push_back(f);
  for (int px : kIconSizes) {
    const std::string sub = JoinPath(iconDir, std::to_string(px) + "x" + std::to_string(px));
    ours.push_back(JoinPath(sub, std::string("apps/") + kIconName + ".png"));
    ours.push_back(JoinPath(sub, std::string("mimetypes/") + kMimeIconName + ".png"));
  }
  for (const std::string& f : ours) {
    if (!want.count(f) && unlink(f.c_str()) == 0) note(f);
  }
  for (auto& [path, bytes] : want)
    if (Refresh(path, bytes)) note(path);
  MergeDefaultApplication(JoinPath(appDir, "mimeapps.list"), defaultEntry);
  // Icon changes alone start neither tool.
  if (mimeChanged) StartHostTool({"update-mime-database", JoinPath(data, "mime")});
  if (appsChanged) StartHostTool({"update-desktop-database", appDir});
}

void Changed(const std::string& fullPath) {
  // Resolve prefixes every path with its root name, so this test catches every change under
  // HKEY_CLASSES_ROOT.
  if (mirror && fullPath.rfind("HKEY_CLASSES_ROOT", 0) == 0) WriteMirror();
}

}  // namespace

namespace sysimpl {
const char* ProgramIconName() { return kIconName; }

// Mirrors even when the mirror flag is off, after making sure the store is loaded.
void RegistryClassesChanged() {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  WriteMirror();
}
}  // namespace sysimpl

// Clearing loaded makes the next access read the new file; the old keys stay in memory until then.
void SetRegistryFile(const std::string& hostFile) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  storeFile = hostFile;
  loaded = false;
}
std::string RegistryFile() {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  return FilePath();
}
void ReloadRegistry() {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  loaded = false;
}
void SetRegistryDesktopMirror(bool on) { mirror = on; }
void SetAssociationIconSource(std::function<std::string(int)> png) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  iconSource = std::move(png);
}

TRegistry::TRegistry() = default;
TRegistry::TRegistry(HKEY root) : RootKey(root) {}
TRegistry::~TRegistry() = default;

// Resolves against the root: a leading "\" starts from the root, an open key prefixes relative
// names, and an empty name means the open key. With open key "Software\X", "Y\\Z\" gives
// "HKEY_CURRENT_USER\Software\X\Y\Z". An unknown root gives "".
std::string TRegistry::Resolve(const AnsiString& key) const {
  const char* root = RootName(RootKey);
  if (!root) return "";
  std::string rel;
  if (!key.empty() && key[0] == '\\') rel = key.substr(1);
  else if (open_ && !key_.empty()) rel = key.empty() ? key_ : key_ + "\\" + key;
  else rel = key;
  // Doubled and trailing separators are dropped.
  std::string clean;
  for (char c : rel) {
    if (c == '\\' && (clean.empty() || clean.back() == '\\')) continue;
    clean += c;
  }
  while (!clean.empty() && clean.back() == '\\') clean.pop_back();
  return clean.empty() ? root : std::string(root) + "\\" + clean;
}

// A missing key is created with its parents only when canCreate is set; a failed save then throws.
bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  std::string full = Resolve(key);
  if (full.empty()) return false;
  auto it = keys.find(Up(full));
  if (it == keys.end()) {
    if (!canCreate) return false;
    EnsureKey(full);
    if (!Save()) throw ERegistryException("Registrierungsschlüssel kann nicht angelegt werden: " + key);
    it = keys.find(Up(full));
  }
  std::string root = RootName(RootKey);
  // key_ takes the stored spelling without the root and its backslash; opening the root itself
  // leaves it empty.
  key_ = it->second.Path.size() > root.size() ? it->second.Path.substr(root.size() + 1) : "";
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  key_.clear();
}

// Returns false for a key that already exists; missing parents are created along with it.
bool TRegistry::CreateKey(const AnsiString& key) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  std::string full = Resolve(key);
  if (full.empty()) return false;
  if (keys.count(Up(full))) return false;
  EnsureKey(full);
  if (!Save()) throw ERegistryException("Registrierungsschlüssel kann nicht angelegt werden: " + key);
  return true;
}

bool TRegistry::KeyExists(const AnsiString& key) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  std::string full = Resolve(key);
  return !full.empty() && keys.count(Up(full)) != 0;
}

// Refuses a bare root (no backslash) and a missing key.
bool TRegistry::DeleteKey(const AnsiString& key) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  std::string full = Resolve(key);
  std::string up = Up(full);
  if (full.empty() || full.find('\\') == std::string::npos || !keys.count(up)) return false;
  // Entries are erased from the key onward in sorted order while they are the key itself or begin
  // with its path and a backslash.
  auto it = keys.lower_bound(up);
  while (it != keys.end() && (it->first == up || it->first.rfind(up + "\\", 0) == 0)) it = keys.erase(it);
  bool ok = Save();
  Changed(full);
  return ok;
}

// Lists the direct children just to test for one.
bool TRegistry::HasSubKeys() { return !GetKeyNames().empty(); }

AnsiString TRegistry::CurrentPath() const { return key_; }

namespace {
// nullptr when the key is gone, for example after a DeleteKey through another TRegistry.
Key* CurrentKey(const std::string& full) {
  auto it = keys.find(Up(full));
  return it == keys.end() ? nullptr : &it->second;
}
}  // namespace

bool TRegistry::ValueExists(const AnsiString& name) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  Key* k = CurrentKey(Resolve(""));
  return k && k->Values.count(Up(name));
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  Key* k = CurrentKey(Resolve(""));
  if (!k) return rdUnknown;
  auto v = k->Values.find(Up(name));
  if (v == k->Values.end()) return rdUnknown;
  switch (v->second.Type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

// Strings count a terminating NUL: "530" gives 4. A missing key or value gives -1.
int TRegistry::GetDataSize(const AnsiString& name) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  Key* k = CurrentKey(Resolve(""));
  if (!k) return -1;
  auto v = k->Values.find(Up(name));
  if (v == k->Values.end()) return -1;
  bool text = v->second.Type == REG_SZ || v->second.Type == REG_EXPAND_SZ;
  return static_cast<int>(v->second.Data.size() + (text ? 1 : 0));
}

// False when the key is missing, this object opened it read-only, or the value does not exist.
bool TRegistry::DeleteValue(const AnsiString& name) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  std::string full = Resolve("");
  Key* k = CurrentKey(full);
  if (!k || readOnly_ || !k->Values.erase(Up(name))) return false;
  bool ok = Save();
  Changed(full);
  return ok;
}

void TRegistry::GetKeyNames(std::vector<AnsiString>& out) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  out.clear();
  // Names in range share the prefix and sit together in the sorted map. Entries with another
  // backslash after it are grandchildren and are skipped, so only direct children come back, in
  // their stored spelling.
  std::string prefix = Up(Resolve("")) + "\\";
  for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.rfind(prefix, 0) == 0; ++it)
    if (it->first.find('\\', prefix.size()) == std::string::npos)
      out.push_back(it->second.Path.substr(prefix.size()));
}

void TRegistry::GetValueNames(std::vector<AnsiString>& out) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  out.clear();
  if (Key* k = CurrentKey(Resolve("")))
    for (auto& [up, v] : k->Values) out.push_back(v.Name);
}

std::vector<AnsiString> TRegistry::GetKeyNames() {
  std::vector<AnsiString> v;
  GetKeyNames(v);
  return v;
}
std::vector<AnsiString> TRegistry::GetValueNames() {
  std::vector<AnsiString> v;
  GetValueNames(v);
  return v;
}

// Writing needs a key opened with OpenKey rather than OpenKeyReadOnly; otherwise it throws before
// the store is touched.
void TRegistry::CheckWritable(const char* what) {
  if (!open_ || readOnly_)
    throw ERegistryException(AnsiString("Fehler beim Schreiben in die Registrierung: ") + what);
}

namespace {
// An existing value keeps its first spelling. If the save fails, the old value is restored (or the
// new one removed) before throwing, so memory and file stay in step.
void WriteValue(const std::string& full, const AnsiString& name, DWORD type, const std::string& data) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  Key* k = CurrentKey(full);
  if (!k) throw ERegistryException("Fehler beim Schreiben in die Registrierung: " + name);
  Value old;
  auto it = k->Values.find(Up(name));
  bool had = it != k->Values.end();
  if (had) old = it->second;
  k->Values[Up(name)] = Value{had ? old.Name : name, type, data};
  if (!Save()) {
    if (had) k->Values[Up(name)] = old;
    else k->Values.erase(Up(name));
    throw ERegistryException("Fehler beim Schreiben in die Registrierung: " + name);
  }
  Changed(full);
}

bool ReadValue(const std::string& full, const AnsiString& name, Value& out) {
  std::lock_guard<std::recursive_mutex> g(storeMutex);
  Load();
  Key* k = CurrentKey(full);
  if (!k) return false;
  auto it = k->Values.find(Up(name));
  if (it == k->Values.end()) return false;
  out = it->second;
  return true;
}
}  // namespace

// Not open or absent gives ""; a value of another type throws.
AnsiString TRegistry::ReadString(const AnsiString& name) {
  Value v;
  if (!open_ || !ReadValue(Resolve(""), name, v)) return "";
  if (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ)
    throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
  return v.Data;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  CheckWritable(name.c_str());
  WriteValue(Resolve(""), name, REG_SZ, value);
}

void TRegistry::WriteExpandString(const AnsiString& name, const AnsiString& value) {
  CheckWritable(name.c_str());
  WriteValue(Resolve(""), name, REG_EXPAND_SZ, value);
}

// Unlike ReadString, a missing value throws too, as does data that is not exactly 4 bytes.
int TRegistry::ReadInteger(const AnsiString& name) {
  Value v;
  if (!open_ || !ReadValue(Resolve(""), name, v) || v.Type != REG_DWORD || v.Data.size() != 4)
    throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
  uint32_t r = 0;
  for (int i = 3; i >= 0; --i) r = (r << 8) | static_cast<unsigned char>(v.Data[i]);
  return static_cast<int>(r);
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  CheckWritable(name.c_str());
  WriteValue(Resolve(""), name, REG_DWORD, DwordBytes(static_cast<DWORD>(value)));
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Throws when the data exceeds size; otherwise it copies the data and returns its length, which
// may be 0.
int TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, int size) {
  Value v;
  if (!open_ || !ReadValue(Resolve(""), name, v) || v.Type != REG_BINARY)
    throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
  if (static_cast<int>(v.Data.size()) > size)
    throw ERegistryException("Puffer zu klein für '" + name + "'");
  if (!v.Data.empty()) std::memcpy(buffer, v.Data.data(), v.Data.size());
  return static_cast<int>(v.Data.size());
}

// A negative size stores empty data.
void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, int size) {
  CheckWritable(name.c_str());
  WriteValue(Resolve(""), name, REG_BINARY,
             std::string(static_cast<const char*>(buffer), static_cast<size_t>(size < 0 ? 0 : size)));
}
