#include "services/tool_inifile_.h"

#include <charconv>
#include <cmath>

#include "platform/system/Files.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "services/Utili2_log.h"
#include "services/tool_pack_.h"

namespace {

void LogMessage(TIniMessageKind, const AnsiString& text) { LogLine(text, 0); }

bool BeginsWithBracket(const AnsiString& s) { return !s.empty() && s[0] == '['; }

// Case-blind: the line's part up to and including its first "=" is Ident + "=".
bool KeyMatches(const AnsiString& line, const AnsiString& ident) {
  const size_t eq = line.find('=');
  if (eq == AnsiString::npos || eq != ident.size()) return false;
  for (size_t i = 0; i < eq; ++i)
    if (AnsiUpperChar(line[i]) != AnsiUpperChar(ident[i])) return false;
  return true;
}

// "[name]": a line that can stand for a section.
bool IsHeader(const AnsiString& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// Index key of a section name: two names match case-blind when their keys are equal.
AnsiString SectionKey(const char* name, size_t size) {
  AnsiString key(name, size);
  for (char& c : key) c = AnsiUpperChar(c);
  return key;
}

constexpr char kMemoBreak = '\xFE';  // "þ"

}  // namespace

TIniMessageProc IniMessageHook = LogMessage;

AnsiString MemoToIni(const AnsiString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      out.push_back(kMemoBreak);
      ++i;
    } else {
      out.push_back(Text[i]);
    }
  }
  return out;
}

AnsiString IniToMemo(const AnsiString& Value) {
  AnsiString out;
  out.reserve(Value.size() + 16);
  for (char c : Value) {
    if (c == kMemoBreak)
      out += "\r\n";
    else
      out.push_back(c);
  }
  return out;
}

TIniFile2::TIniFile2(const AnsiString& FileName) : fileName_(FileName), lines_(std::make_unique<TStringList>()) {
  if (!fileName_.empty() && FileExists(fileName_)) {
    std::string bytes;
    if (!ReadWholeFile(HostPath(fileName_), bytes)) {
      LogLine("Ini-Datei kann nicht gelesen werden: " + fileName_, 0);
    } else if (bytes.compare(0, 3, "tio") == 0 || bytes.compare(0, 3, "TIO") == 0) {
      packed_ = true;
      size_t pos = bytes[0] == 't' ? 0 : 3;
      std::string text;
      if (!LzhUnpackAt(bytes, pos, text)) {
        damaged_ = true;
        originalBytes_ = std::move(bytes);
        LogLine(A("Gepackte Ini-Datei beschädigt: ") + fileName_, 0);
      }
      lines_->SetText(text);
    } else {
      lines_->SetText(bytes);
    }
  }
  open_ = true;
  modified_ = false;
}

TIniFile2::~TIniFile2() {
  if (open_ && modified_ && !fileName_.empty()) {
    try {
      if (!Save()) LogLine(A("Ini-Datei beim Schließen nicht gespeichert: ") + fileName_, 0);
    } catch (...) {
      // Save reports its own failures; a destructor must not throw.
    }
  }
}

bool TIniFile2::Save() {
  if (fileName_.empty()) return false;
  if (FileExists(fileName_)) {
    const int attr = FileGetAttr(fileName_);
    if (attr >= 0 && (attr & 1) != 0) {
      if (IniMessageHook)
        IniMessageHook(TIniMessageKind::Warning,
                       "Die Datei " + fileName_ + A(" ist schreibgeschützt. Nicht gespeichert."));
      LogLine(A("Ini-Datei schreibgeschützt, nicht gespeichert: ") + fileName_, 0);
      return false;
    }
  }
  try {
    const std::string host = HostPath(fileName_);
    if (host.empty()) {
      LogLine(A("Ini-Datei: Pfad nicht erreichbar: ") + fileName_, 0);
      return false;
    }
    std::string error;
    if (damaged_) {
      // Keep the unreadable original beside the new file.
      if (!WriteFileAtomic(host + ".defekt", originalBytes_, &error)) {
        LogLine(A("Ini-Datei nicht gespeichert, Sicherung der beschädigten Datei fehlgeschlagen: ") +
                    fileName_ + " (" + Utf8ToAnsi(error) + ")",
                0);
        return false;
      }
      LogLine(A("Beschädigte Ini-Datei gesichert als ") + fileName_ + ".defekt", 0);
    }
    std::string bytes;
    if (packed_) {
      if (!LzhPack(lines_->Text(), bytes, false)) {
        LogLine(A("Ini-Datei nicht gespeichert (packen fehlgeschlagen): ") + fileName_, 0);
        return false;
      }
    } else {
      bytes = lines_->Text();
    }
    if (!WriteFileAtomic(host, bytes, &error)) {
      LogLine(A("Ini-Datei nicht gespeichert: ") + fileName_ + " (" + Utf8ToAnsi(error) + ")", 0);
      return false;
    }
  } catch (const std::exception& e) {
    LogLine(A("Ini-Datei nicht gespeichert: ") + fileName_ + " (" + e.what() + ")", 0);
    return false;
  }
  damaged_ = false;
  originalBytes_.clear();
  modified_ = false;
  return true;
}

int TIniFile2::FindSection(const AnsiString& Section) {
  if (!IndexValid()) {
    sections_.clear();
    lastHeader_ = -1;
    const int n = lines_->Count();
    for (int i = 0; i < n; ++i) {
      const AnsiString& line = lines_->At(i);
      if (IsHeader(line) && sections_.emplace(SectionKey(line.data() + 1, line.size() - 2), i).second)
        lastHeader_ = i;
    }
    KeepIndex();
  }
  const auto it = sections_.find(SectionKey(Section.data(), Section.size()));
  return it == sections_.end() ? -1 : it->second;
}

int TIniFile2::SectionEnd(int header) const {
  const int n = lines_->Count();
  int i = header + 1;
  while (i < n && !BeginsWithBracket(lines_->At(i))) ++i;
  return i;
}

int TIniFile2::FindKey(int header, int end, const AnsiString& Ident) const {
  for (int i = header + 1; i < end; ++i) {
    const AnsiString& line = lines_->At(i);
    if (!line.empty() && KeyMatches(line, Ident)) return i;
  }
  return -1;
}

bool TIniFile2::ValueExists(const AnsiString& Section, const AnsiString& Ident) {
  const int h = FindSection(Section);
  return h >= 0 && FindKey(h, SectionEnd(h), Ident) >= 0;
}

AnsiString TIniFile2::ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) {
  const int h = FindSection(Section);
  if (h < 0) return Default;
  const int k = FindKey(h, SectionEnd(h), Ident);
  if (k < 0) return Default;
  return lines_->At(k).substr(Ident.size() + 1);
}

void TIniFile2::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value) {
  if (Ident.empty()) {
    if (IniMessageHook)
      IniMessageHook(TIniMessageKind::Information, "tinifile2.writestring: " + Section + ".ident ist leer");
    return;
  }
  const AnsiString line = Ident + "=" + Value;
  int h = FindSection(Section);  // leaves the index valid
  const bool appendable = !lines_->Sorted() && !IsHeader(line);
  if (h < 0) {
    const int n = lines_->Count();
    if (n > 0 && !lines_->At(n - 1).empty()) lines_->Add("");
    h = lines_->Add("[" + Section + "]");
    lines_->Add(line);
    if (appendable) {
      sections_.emplace(SectionKey(Section.data(), Section.size()), h);
      lastHeader_ = h;
      KeepIndex();
    }
    Changed();
    return;
  }
  const int end = SectionEnd(h);
  const int k = FindKey(h, end, Ident);
  if (k >= 0) {
    if (lines_->At(k) != line) {
      // The section ends before any "[" line, so the replaced line was no header.
      lines_->Put(k, line);
      if (appendable) KeepIndex();
      Changed();
    }
    return;
  }
  // After the section's last non-empty line, so the blank line before the next header (or the
  // file's end) stays behind the section.
  int at = end;
  while (at - 1 > h && lines_->At(at - 1).empty()) --at;
  lines_->Insert(at, line);
  if (appendable && at > lastHeader_) KeepIndex();
  Changed();
}

bool TIniFile2::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) {
  const int h = FindSection(Section);
  if (h < 0) return Default;
  const int k = FindKey(h, SectionEnd(h), Ident);
  if (k < 0) return Default;
  return lines_->At(k).substr(Ident.size() + 1) != "0";
}

void TIniFile2::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

int64_t TIniFile2::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int64_t Default) {
  AnsiString s = ReadString(Section, Ident, IntToStr(Default));
  const size_t comma = s.find(',');
  if (comma != AnsiString::npos) s.resize(comma);
  return StrToInt64Def(s, 0);
}

void TIniFile2::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int64_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

double TIniFile2::ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) {
  const AnsiString def = Format("%0.3f", {Default});
  const AnsiString raw = ReadString(Section, Ident, def);
  AnsiString s;
  for (char c : raw) {
    if (c == FormatSettings.ThousandSeparator) continue;
    s.push_back(c == FormatSettings.DecimalSeparator ? '.' : c);
  }
  s = Trim(s);
  double v = 0.0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (!s.empty() && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  if (s.empty() || r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) {
    LogLine(A("Ini-Datei: keine Zahl in [") + Section + "] " + Ident + "=" + raw, 0);
    // The default as it would have been read.
    AnsiString d;
    for (char c : def) {
      if (c == FormatSettings.ThousandSeparator) continue;
      d.push_back(c == FormatSettings.DecimalSeparator ? '.' : c);
    }
    double dv = Default;
    std::from_chars(d.data(), d.data() + d.size(), dv);
    return dv;
  }
  return v;
}

void TIniFile2::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Default, int Decimals,
                           double Value) {
  if (Value == Default && !ValueExists(Section, Ident)) return;
  AnsiString pattern = "0";
  if (Decimals > 0) pattern += "." + AnsiString(static_cast<size_t>(Decimals), '0');
  WriteString(Section, Ident, FormatFloat(pattern, Value));
}

AnsiString TIniFile2::ReadMemo(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) {
  return IniToMemo(ReadString(Section, Ident, MemoToIni(Default)));
}

void TIniFile2::WriteMemo(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Text) {
  WriteString(Section, Ident, MemoToIni(Text));
}

void TIniFile2::EraseSection(const AnsiString& Section) {
  if (lines_->Count() == 0) return;
  const int h = FindSection(Section);
  if (h < 0) return;
  // The header, then its lines up to the first empty line or the next header.
  lines_->Delete(h);
  while (h < lines_->Count()) {
    const AnsiString& line = lines_->At(h);
    if (line.empty() || BeginsWithBracket(line)) break;
    lines_->Delete(h);
  }
  const int n = lines_->Count();
  if (h < n && lines_->At(h).empty()) {
    if (h > 0 && lines_->At(h - 1).empty())
      lines_->Delete(h);
    else if (h + 1 < n && lines_->At(h + 1).empty())
      lines_->Delete(h);
  }
  // The deletions moved the headers behind: the next lookup rebuilds the index.
  Changed();
}

AnsiString FormIniSection(const AnsiString& FormName, const AnsiString& Prefix) {
  return (Prefix.empty() ? AnsiString() : Prefix + "_") + "Fenster" + FormName;
}

void FitWindowToScreen(int& Left, int& Top, int& Width, int& Height, int ScreenWidth, int ScreenHeight) {
  if (Left + Width > ScreenWidth) {
    Left = ScreenWidth - Width;
    if (Left < 0) {
      Width = ScreenWidth;
      Left = 0;
    }
  }
  if (Left < 0) Left = 0;
  if (Top + Height > ScreenHeight - 20) {
    Top = ScreenHeight - Height - 20;
    if (Top < 0) {
      Height = ScreenHeight - 30;
      Top = 0;
    }
  }
  if (Top < 0) Top = 0;
}
