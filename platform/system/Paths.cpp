// Stand-in until the drive table lands: C: is the host root, no case matching.
#include "platform/system/Paths.h"

namespace {
std::string Slashes(std::string s) {
  for (auto& c : s)
    if (c == '\\') c = '/';
  return s;
}
}  // namespace

std::string HostPathW(const WideString& winPath) {
  std::string u = WideToUtf8(winPath);
  if (u.size() >= 2 && u[1] == ':') return Slashes(u.substr(2).empty() ? "/" : u.substr(2));
  return Slashes(u);
}

std::string HostPath(const AnsiString& winPath) { return HostPathW(AnsiToWide(winPath)); }

WideString WinPathW(const std::string& hostPath) {
  std::string s = hostPath;
  for (auto& c : s)
    if (c == '/') c = '\\';
  if (!s.empty() && s[0] == '\\') s = "C:" + s;
  return Utf8ToWide(s);
}

AnsiString WinPath(const std::string& hostPath) { return WideToAnsi(WinPathW(hostPath)); }
