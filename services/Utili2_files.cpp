/*
 * Wraps the wide Win32 find calls in a search record, and builds file facts (existence, name,
 * size, date, read-only) on one-shot searches that are closed at once. File masks are matched by
 * splitting name and mask at their last dot and walking each half with a position-by-position
 * wildcard compare, case-folded by a policy type per character width. The rest are thin path,
 * folder, volume and drive helpers over platform calls. FindNextW needs a prior successful
 * FindFirstW, and FindCloseW resets the handle, so closing twice or searching on after the close
 * just gives false.
 */
#include "services/Utili2_files.h"

#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Shell.h"
#include "platform/system/SysInfo.h"
#include "platform/system/Temp.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_text.h"

// ---- search ----

namespace {

// Time falls back to the creation time when the last-write time is unset. Size joins the two
// 32-bit halves: high 1, low 5 gives 4294967301. The name is measured up to MAX_PATH, so the count
// stops even without a terminating zero.
void FillRec(TSearchRecW& Rec) {
  const WIN32_FIND_DATAW& d = Rec.FindData;
  const FILETIME& ft =
      FileTimeIsSet(d.ftLastWriteTime) ? d.ftLastWriteTime : d.ftCreationTime;
  Rec.Time = FileTimeToDateTimeLocal(ft);
  Rec.Size = static_cast<int64_t>((static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
  Rec.Attr = d.dwFileAttributes;
  size_t n = 0;
  while (n < MAX_PATH && d.cFileName[n]) ++n;
  Rec.Name.assign(d.cFileName, n);
}

}  // namespace

bool FindFirstW(const WideString& Mask, TSearchRecW& Rec) {
  // Cleared first so a success leaves no stale code for FindFailed.
  Rec.Error = ERROR_SUCCESS;
  Rec.FindHandle = FindFirstFileW(Mask.c_str(), &Rec.FindData);
  if (Rec.FindHandle == INVALID_HANDLE_VALUE) {
    Rec.Error = GetLastError();
    return false;
  }
  FillRec(Rec);
  return true;
}

bool FindNextW(TSearchRecW& Rec) {
  // After a failed FindFirstW or a FindCloseW the handle is invalid, so the API is not called.
  if (Rec.FindHandle == INVALID_HANDLE_VALUE) return false;
  if (!FindNextFileW(Rec.FindHandle, &Rec.FindData)) {
    Rec.Error = GetLastError();
    return false;
  }
  FillRec(Rec);
  return true;
}

// Not-found and end-of-list codes mean "nothing (more) there", not a read failure.
bool FindFailed(const TSearchRecW& Rec) {
  switch (Rec.Error) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
      return false;
    default:
      return true;
  }
}

void FindCloseW(TSearchRecW& Rec) {
  if (Rec.FindHandle != INVALID_HANDLE_VALUE) FindClose(Rec.FindHandle);
  Rec.FindHandle = INVALID_HANDLE_VALUE;
}

namespace {
// First entry of a search, closed again.
bool FirstMatch(const WideString& Mask, TSearchRecW& Rec) {
  // The handle is closed even on a match; Rec keeps the filled fields for the caller.
  const bool found = FindFirstW(Mask, Rec);
  FindCloseW(Rec);
  return found;
}
}  // namespace

bool PathExists(const WideString& Path) {
  if (Path.empty()) return false;
  // "C:\" has 3 characters and still counts as a drive root; 4 and more get "\*.*" and exist when
  // the search finds any entry.
  if (Path.size() >= 4) {
    WideString mask = Path;
    if (mask.back() != u'\\') mask += u'\\';
    mask += u"*.*";
    TSearchRecW rec;
    return FirstMatch(mask, rec);
  }
  // Drive numbers start at 1: "c:" becomes 'C' and drive 3. A non-letter start gives false.
  const WideChar c = WideUpperChar(Path[0]);
  if (c < u'A' || c > u'Z') return false;
  return DiskFree(static_cast<BYTE>(c - u'A' + 1)) >= 0;
}

WideString FindFirstName(const WideString& Mask) {
  TSearchRecW rec;
  return FirstMatch(Mask, rec) ? rec.Name : WideString();
}

bool IsReadOnlyFile(const WideString& Path) {
  TSearchRecW rec;
  return FirstMatch(Path, rec) && (rec.Attr & FILE_ATTRIBUTE_READONLY) != 0;
}

int64_t FileSize64(const WideString& Path) {
  TSearchRecW rec;
  return FirstMatch(Path, rec) ? rec.Size : -1;
}

TDateTime GetFileDate(const WideString& Path, bool LastWrite) {
  TSearchRecW rec;
  // -1 as a date marks "no such file"; a found file with an unset time gives 0 instead.
  if (!FirstMatch(Path, rec)) return -1;
  return FileTimeToDateTimeLocal(LastWrite ? rec.FindData.ftLastWriteTime
                                           : rec.FindData.ftCreationTime);
}

int64_t DiskFreeBytes(const WideString& DriveOrPath) {
  if (DriveOrPath.empty()) return -1;
  const WideChar c = WideUpperChar(DriveOrPath[0]);
  // Any text starting with a letter is taken as that drive. Others, such as "\\server\share", go
  // to GetDiskFreeSpaceExW, whose fourth argument is the total free bytes.
  if (c >= u'A' && c <= u'Z') return DiskFree(static_cast<BYTE>(c - u'A' + 1));
  uint64_t totalFree = 0;
  if (!GetDiskFreeSpaceExW(DriveOrPath.c_str(), nullptr, nullptr, &totalFree)) return -1;
  return static_cast<int64_t>(totalFree);
}

AnsiString FormatByteSize(int64_t n) {
  // Below ten million, whole bytes. Above, whole megabytes cut down by integer division: 12345678
  // gives "12 MByte".
  if (n < 10000000) return FormatInt(true, n) + " " + WideToAnsi(TranslateTextZ(u"Byte", "system"));
  return FormatInt(true, n / 1000000) + " " + WideToAnsi(TranslateTextZ(u"MByte", "system"));
}

WideString GetTempDir() { return NormalizeDir(GetTempPathW()); }

WideString GetUserDataDir() {
  const std::string host = PrivateDataDir();
  return host.empty() ? WideString() : NormalizeDir(WinPathW(host));
}

WideString GetSpecialFolder(int Csidl) {
  WCHAR buf[MAX_PATH + 1] = {};
  // TRUE asks the shell to create the folder; a failed call or an empty result gives an empty
  // string.
  if (!SHGetSpecialFolderPathW(0, buf, Csidl, TRUE) || !buf[0]) return WideString();
  WideString s(buf);
  if (s.back() != u'\\') s += u'\\';
  return s;
}

bool ForceDir(const WideString& Path) {
  // "C:\a\b.txt" becomes "C:\a\". With a trailing "\" the whole path is the folder. An empty path
  // asks for nothing and succeeds.
  if (Path.empty()) return true;
  WideString dir = Path;
  if (dir.back() != u'\\') {
    const size_t p = dir.rfind(u'\\');
    if (p == WideString::npos) return true;  // a bare name: the current folder
    dir.resize(p + 1);
  }
  return DirectoryExists(dir) || ForceDirectories(dir);
}

WideString RealPathW(const AnsiString& Path) {
  // Only paths containing "~" are looked up. When the lookup gives nothing, the path is converted
  // unchanged.
  if (Path.find('~') == AnsiString::npos) return AnsiToWide(Path);
  const std::string host = HostPath(Path);
  if (host.empty()) return AnsiToWide(Path);
  WideString real = WinPathW(host);
  // A trailing "\" of the input is carried over to the resolved path.
  if (!Path.empty() && Path.back() == '\\' && (real.empty() || real.back() != u'\\')) real += u'\\';
  return real;
}

WideString NormalizeDir(const WideString& Path) {
  WideString s = Path;
  // Two characters or fewer, such as "C:", are only expanded. The first letter is not upper-cased
  // when the path starts with "\", as a UNC path does.
  if (s.size() > 2) {
    s = Trim(s);
    if (!s.empty() && s.back() != u'\\') s += u'\\';
    if (!s.empty() && s[0] != u'\\') s[0] = WideUpperChar(s[0]);
  }
  return ExpandEnvVars(s);
}

WideString ExpandEnvVars(const WideString& Text) {
  // Text without "%" is returned as is, skipping the system call.
  if (Text.find(u'%') == WideString::npos) return Text;
  return ExpandEnvironmentStringsW(Text);
}

AnsiString ExpandEnvVars(const AnsiString& Text) {
  if (Text.find('%') == AnsiString::npos) return Text;
  return ExpandEnvironmentStringsA(Text);
}

WideString ExtractFileNameW(const WideString& Path) {
  const size_t p = Path.rfind(u'\\');
  return p == WideString::npos ? Path : Path.substr(p + 1);
}

WideString CleanFileName(const WideString& Name, const WideString& Replacement) {
  WideString out;
  out.reserve(Name.size());
  for (WideChar c : Name) {
    // With Replacement "_", "a:b?" becomes "a_b_"; with an empty Replacement it becomes "ab".
    const bool bad = c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
                     c == u'"' || c == u'<' || c == u'>' || c == u'|';
    if (!bad)
      out += c;
    else if (!Replacement.empty())
      out += Replacement[0];
  }
  return out;
}

// ---- file masks ----

namespace {

// Fold policies for Wildcard: upper-case per width, or none for the case-sensitive matcher.
struct FoldWide {
  static char16_t Up(char16_t c) { return WideUpperChar(c); }
};
struct FoldAnsi {
  static char Up(char c) { return AnsiUpperChar(c); }
};
struct FoldNone {
  static char16_t Up(char16_t c) { return c; }
};

template <class C>
std::basic_string_view<C> TrimView(std::basic_string_view<C> s) {
  // Every code unit up to 32 (spaces and control characters) is cut from both ends.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned>(s[b]) <= 32u) ++b;
  while (e > b && static_cast<unsigned>(s[e - 1]) <= 32u) --e;
  return s.substr(b, e - b);
}

// Walks pattern and text position by position; a "*" that is not last drops characters from
// the front of the text so that the rest of the pattern lines up with the text's end.
template <class F, class C>
bool Wildcard(std::basic_string_view<C> p, std::basic_string_view<C> t) {
  auto same = [](C a, C b) { return F::Up(a) == F::Up(b); };
  // Equal lengths with all characters the same match at once.
  if (p.size() == t.size()) {
    size_t k = 0;
    while (k < p.size() && same(p[k], t[k])) ++k;
    if (k == p.size()) return true;
  }
  // "a*z" against "abcz": 'a' matches; at '*' the text is one longer, so "b" is dropped, leaving
  // "bcz"; then 'z' meets 'z' at index 2, and both end at index 3, a match.
  for (size_t i = 0;; ++i) {
    if (i >= p.size()) return i >= t.size();
    // The first pattern position past the text's end decides alone: true only when it holds "*" or
    // "?".
    if (i >= t.size()) return p[i] == C('*') || p[i] == C('?');
    if (same(p[i], t[i])) continue;
    if (p[i] == C('*')) {
      if (i + 1 == p.size()) return true;
      if (t.size() > p.size()) t.remove_prefix(t.size() - p.size());
      continue;
    }
    if (p[i] == C('?')) continue;
    return false;
  }
}

template <class F, class C>
bool OneMask(std::basic_string_view<C> mask, std::basic_string_view<C> name) {
  // ".." is refused both before and after trimming, so " .. " is refused too.
  if (name.size() == 2 && name[0] == C('.') && name[1] == C('.')) return false;
  mask = TrimView(mask);
  name = TrimView(name);
  if (mask.empty() || name.empty()) return false;
  if (name.size() == 2 && name[0] == C('.') && name[1] == C('.')) return false;
  // A mask without a dot gets the extension "*", so "readme" matches "readme.txt".
  static const C kStar[1] = {C('*')};
  std::basic_string_view<C> maskName = mask, maskExt(kStar, 1);
  const size_t md = mask.rfind(C('.'));
  if (md != mask.npos) {
    maskName = mask.substr(0, md);
    maskExt = mask.substr(md + 1);
  }
  std::basic_string_view<C> nameName = name, nameExt;
  // A name without a dot has an empty extension; "*.*" still matches it, since a "*" at the text's
  // end passes.
  const size_t nd = name.rfind(C('.'));
  if (nd != name.npos) {
    nameName = name.substr(0, nd);
    nameExt = name.substr(nd + 1);
  }
  return Wildcard<F, C>(maskName, nameName) && Wildcard<F, C>(maskExt, nameExt);
}

template <class F, class C>
bool MaskList(std::basic_string_view<C> masks, std::basic_string_view<C> name) {
  if (masks.find(C(';')) == masks.npos) return OneMask<F, C>(masks, name);
  size_t start = 0;
  while (start < masks.size()) {
    // An empty entry, as between ";;", never matches, because OneMask refuses an empty mask.
    size_t end = masks.find(C(';'), start);
    if (end == masks.npos) end = masks.size();
    if (OneMask<F, C>(masks.substr(start, end - start), name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// No name and extension split here and no case folding.
bool MatchWildcard(std::u16string_view Pattern, std::u16string_view Text) {
  return Wildcard<FoldNone, char16_t>(Pattern, Text);
}

bool MatchFileMask(std::u16string_view Mask, std::u16string_view Name) {
  return OneMask<FoldWide, char16_t>(Mask, Name);
}

bool MatchFileMask(std::string_view Mask, std::string_view Name) {
  return OneMask<FoldAnsi, char>(Mask, Name);
}

bool MatchFileMasks(std::u16string_view Masks, std::u16string_view Name) {
  return MaskList<FoldWide, char16_t>(Masks, Name);
}

bool MatchFileMasks(std::string_view Masks, std::string_view Name) {
  return MaskList<FoldAnsi, char>(Masks, Name);
}

// ---- volumes and drives ----

namespace {
WideString RootOf(const WideString& Drive) {
  if (Drive.empty()) return WideString();
  // "d" and "d:\data" both become "D:\".
  WideString r(1, WideUpperChar(Drive[0]));
  return r + u":\\";
}
}  // namespace

WideString GetVolumeLabel(const WideString& Drive) {
  const WideString root = RootOf(Drive);
  if (root.empty()) return WideString();
  WCHAR name[MAX_PATH + 1] = {};
  // Keeps the system from showing a dialog for a drive without media; the old mode is restored
  // straight after.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr, nullptr,
                                        nullptr, nullptr, 0);
  SetErrorMode(old);
  return ok ? WideString(name) : WideString();
}

AnsiString GetVolumeSerialText(const WideString& Drive) {
  const WideString root = RootOf(Drive);
  DWORD serial = 0;
  if (root.empty()) return "-";
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr,
                                        nullptr, 0);
  SetErrorMode(old);
  if (!ok) return "-";
  AnsiString hex = IntToHex8(serial);
  // Eight hex digits split four and four.
  return hex.substr(0, 4) + "-" + hex.substr(4);
}

int GetDriveTypeOf(WideChar Letter) {
  // The letter is used as given, without upper-casing.
  const WideString root = WideString(1, Letter) + u":\\";
  return static_cast<int>(GetDriveTypeW(root.c_str()));
}

void DiscTrayDoor(const WideString& Drive, bool Open) {
  if (Drive.empty()) return;
  OpenCDTray(static_cast<char>(WideCharToAnsi(WideUpperChar(Drive[0]))), Open);
}

// A 1000 Hz tone for 20 ms.
void ShortBeep() { Beep(1000, 20); }
