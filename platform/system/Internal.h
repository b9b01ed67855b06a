#pragma once
// Helpers shared by the files of the system layer (not for callers outside platform/system).
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/system/WinTypes.h"

namespace sysimpl {

void SetErrno(int err);  // SetLastError(ErrnoToWinError(err))
std::string HomeDir();
// $XDG_<var> when absolute, else $HOME + fallback ("/.config").
std::string XdgDir(const char* var, const char* fallback);
// XDG user folder from user-dirs.dirs ("DOCUMENTS"), else $HOME/<fallback>.
std::string XdgUserDir(const char* key, const char* fallback);
bool MakeDirs(const std::string& hostDir, mode_t mode);
std::string ParentDir(const std::string& hostPath);  // "/a/b" -> "/a"; "/a" -> "/"
std::string BaseName(const std::string& hostPath);
std::string JoinPath(const std::string& dir, const std::string& name);
bool IsDir(const std::string& hostPath);
bool ReadTextFile(const std::string& hostPath, std::string& out);
std::vector<std::string> SplitLines(const std::string& text);
std::string TrimAscii(const std::string& s);
std::string UpperAscii(std::string s);
bool StartsWithNoCase(const std::string& s, const std::string& prefix);
void Log(const std::string& line);  // layer log: stderr with a prefix, kept for tests
WideString FromW(LPCWSTR s);  // null gives ""
// Mount points of every mount (virtual ones included), for leaving them out of listings.
bool IsMountPoint(const std::string& hostPath);
// Registry mirror hook, called after writes below HKEY_CLASSES_ROOT.
void RegistryClassesChanged();
// The icon theme name of the program's icon, installed with the ".plr" association.
const char* ProgramIconName();

// Starts argv (no shell) with SIGPIPE and SIGCHLD at their defaults and no signal blocked, in
// dir when one is given; searchPath looks argv[0] up in PATH. 0 or the errno of the failure.
int SpawnProcess(const std::vector<std::string>& argv, const std::string& dir, bool searchPath, pid_t& pid);
// Starts a desktop tool (looked up in PATH, no shell) without waiting; reaped later. Recorded
// instead while the shell capture is on. False when it could not be started (logged).
bool StartHostTool(const std::vector<std::string>& argv);
// A started process nobody waits for: reaped by a later start or poll.
void ReapLater(pid_t pid);
// waitpid, repeated when a signal breaks it.
pid_t WaitProcess(pid_t pid, int& status, int flags);

// A value of a desktop entry: backslashes, line breaks and tabs escaped.
std::string DesktopEscape(const std::string& s);
// One argument of a desktop entry's Exec line, quoted.
std::string DesktopExecQuote(const std::string& arg);
// The program word of an Exec line, quoted.
std::string DesktopExecProgram(const std::string& program);

}  // namespace sysimpl
