#include "services/tool_inifile_.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/system/BackgroundWrite.h"
#include "platform/system/Files.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tool_pack_.h"

namespace {

void LogMessage(TIniMessageKind, const AnsiString& text) { LogLine(text, 0); }

std::atomic<uint64_t> saves{0};

bool BeginsWithBracket(const AnsiString& s) { return !s.empty() && s[0] == '['; }

// Case-blind: the line's part up to and including its first "=" is Ident + "=".
bool KeyMatches(const AnsiString& line, const AnsiString& ident) {
  const size_t eq = line.find('=');
  if (eq == AnsiString::npos || eq != ident.size()) return false;
  for (size_t i = 0; i < eq; ++i)
    if (AnsiUpperChar(line[i]) != AnsiUpperChar(ident[i])) return false;
  return true;
}

// Blocks up to this many lines are searched line by line.
constexpr size_t kSmallBlock = 16;

// "[name]": a line that can stand for a section.
bool IsHeader(const AnsiString& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// Index key of a section name: two names match case-blind when their keys are equal.
AnsiString SectionKey(const char* name, size_t size) {
  AnsiString key(name, size);
  for (char& c : key) c = AnsiUpperChar(c);
  return key;
}

// Larger ini files are not read (a device or a runaway file named as one).
constexpr size_t kMaxIniBytes = size_t(64) << 20;

constexpr char kMemoBreak = '\xFE';  // "þ"

// A text that must stay on its line: each CR LF, CR or LF becomes "þ", as in a memo value.
// The text itself when it has none, else buf filled.
const AnsiString& OneLine(const AnsiString& s, AnsiString& buf) {
  if (s.find_first_of("\r\n") == AnsiString::npos) return s;
  buf.clear();
  buf.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      buf.push_back(kMemoBreak);
    } else {
      buf.push_back(s[i]);
    }
  }
  return buf;
}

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

// The file's line list: whatever reaches it through a pointer kept from before a write sees
// that write first, so the list and the sections never disagree.
class TIniFile2::LineList : public TStringList {
 public:
  explicit LineList(TIniFile2* owner) : owner_(owner) {}
  int Count() const override { return Sync()->TStringList::Count(); }
  AnsiString Get(int index) const override { return Sync()->TStringList::Get(index); }
  void* GetObject(int index) const override { return Sync()->TStringList::GetObject(index); }
  void Put(int index, const AnsiString& s) override { Sync()->TStringList::Put(index, s); }
  void PutObject(int index, void* obj) override { Sync()->TStringList::PutObject(index, obj); }
  void InsertObject(int index, const AnsiString& s, void* obj) override {
    Sync()->TStringList::InsertObject(index, s, obj);
  }
  void Delete(int index) override { Sync()->TStringList::Delete(index); }
  void Clear() override { Sync()->TStringList::Clear(); }
  int AddObject(const AnsiString& s, void* obj) override { return Sync()->TStringList::AddObject(s, obj); }
  void Exchange(int a, int b) override { Sync()->TStringList::Exchange(a, b); }

 protected:
  void SetUpdateState(bool updating) override {
    if (updating) Sync();
    TStringList::SetUpdateState(updating);
  }

 private:
  LineList* Sync() const {
    owner_->SyncLines();
    return const_cast<LineList*>(this);
  }
  TIniFile2* owner_;
};

TIniFile2::TIniFile2(const AnsiString& FileName) : fileName_(FileName), lines_(std::make_unique<LineList>(this)) {
  // A write of this program still under way is read back, not the file before it.
  if (!fileName_.empty()) WaitForBackgroundJobs();
  // A folder of that name counts as a file that cannot be read.
  if (!fileName_.empty() && (FileExists(fileName_) || DirectoryExists(fileName_))) {
    std::string bytes;
    switch (ReadRegularFile(HostPath(fileName_), bytes, kMaxIniBytes)) {
      case RegularReadResult::Ok: Load(std::move(bytes)); break;
      case RegularReadResult::Refused: SetAsideUnread(A("keine gewöhnliche Datei")); break;
      case RegularReadResult::TooLarge: SetAsideUnread(A("zu groß")); break;
      case RegularReadResult::Failed: SetAsideUnread(A("Lesen verweigert oder fehlgeschlagen")); break;
    }
  }
  open_ = true;
  modified_ = false;
}

void TIniFile2::Load(std::string bytes) {
  if (bytes.compare(0, 3, "tio") == 0 || bytes.compare(0, 3, "TIO") == 0) {
    packed_ = true;
    size_t pos = bytes[0] == 't' ? 0 : 3;
    std::string text;
    // The unpacker's own complaints go to the log; the user gets one message below.
    const LzhMessageProc hook = LzhMessageHook;
    LzhMessageHook = [](const AnsiString& t) { LogLine(t, 0); };
    const bool unpacked = LzhUnpackAt(bytes, pos, text);
    LzhMessageHook = hook;
    if (!unpacked) KeepDamaged(bytes);
    lines_->SetText(text);
    return;
  }
  // Another editor may have saved it as UTF-16 or UTF-8; the next save writes 1252.
  lines_->SetText(TextFileToAnsi(std::move(bytes)));
}

void TIniFile2::KeepDamaged(const std::string& bytes) {
  damaged_ = true;
  LogLine(A("Gepackte Ini-Datei beschädigt: ") + fileName_, 0);
  // Kept aside at once, so the next opening starts fresh and says nothing more.
  const std::string host = HostPath(fileName_);
  std::string error;
  const AnsiString aside = fileName_ + ".defekt";
  AnsiString text;
  if (!host.empty() && WriteFileAtomic(host + ".defekt", bytes, &error) && DeleteFile(fileName_)) {
    LogLine(A("Beschädigte Ini-Datei gesichert als ") + aside, 0);
    text = "Die Einstellungsdatei " + fileName_ + A(" ist beschädigt und kann nicht gelesen werden.\r\n") +
           "Sie wurde als " + aside + A(" aufbewahrt; das Programm beginnt mit neuen Einstellungen.");
  } else {
    // Kept in memory: the next save puts it aside first or does not save.
    originalBytes_ = bytes;
    text = "Die Einstellungsdatei " + fileName_ + A(" ist beschädigt und kann nicht gelesen werden.\r\n") +
           A("Sie konnte nicht beiseitegelegt werden und bleibt unverändert.");
  }
  if (IniMessageHook) IniMessageHook(TIniMessageKind::Warning, text);
}

void TIniFile2::SetAsideUnread(const AnsiString& why) {
  LogLine("Ini-Datei kann nicht gelesen werden (" + why + "): " + fileName_, 0);
  // Its bytes cannot be had, but its name can be moved where the folder allows it: the old
  // file stays beside the new settings, which are saved again.
  AnsiString aside = fileName_ + ".defekt";
  for (int n = 2; n <= 9 && PathEntryExists(aside); ++n) aside = fileName_ + ".defekt" + char('0' + n);
  const bool moved = !PathEntryExists(aside) && MoveFileEx(fileName_, aside, 0);
  unread_ = !moved;
  AnsiString text = "Die Einstellungsdatei " + fileName_ + A(" kann nicht gelesen werden.\r\n");
  if (moved) {
    LogLine(A("Nicht lesbare Ini-Datei beiseitegelegt als ") + aside, 0);
    text += "Sie wurde als " + aside + A(" aufbewahrt; das Programm beginnt mit neuen Einstellungen.");
  } else {
    text += A("Sie konnte nicht beiseitegelegt werden; Einstellungen werden nicht gespeichert.");
  }
  // Every window opens the file again: the user hears of it once a run.
  static std::unordered_set<AnsiString> told;
  if (told.insert(AnsiUpperCase(fileName_)).second && IniMessageHook) IniMessageHook(TIniMessageKind::Warning, text);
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

bool TIniFile2::Save() { return Save(true); }

bool TIniFile2::Save(bool Warn) {
  // A write of this program still under way finishes first, so the files are written in turn.
  WaitForBackgroundJobs();
  std::string host, bytes;
  if (!SaveBytes(Warn, host, bytes)) return false;
  std::string error;
  if (!WriteFileAtomic(host, bytes, &error)) {
    LogLine(A("Ini-Datei nicht gespeichert: ") + fileName_ + " (" + Utf8ToAnsi(error) + ")", 0);
    return false;
  }
  damaged_ = false;
  originalBytes_.clear();
  modified_ = false;
  saves.fetch_add(1);
  return true;
}

uint64_t TIniFile2::SaveCount() { return saves.load(); }

bool TIniFile2::ReadOnlyRefused(const AnsiString& FileName, bool Warn) {
  // The warning comes once a run for each file, until it is found writable again: every window
  // saves its keys, and a box's own focus change makes a window save once more.
  static std::mutex mutex;
  static std::unordered_set<AnsiString> told;
  const AnsiString key = AnsiUpperCase(FileName);
  const int attr = FileExists(FileName) ? FileGetAttr(FileName) : -1;
  if (attr < 0 || (attr & 1) == 0) {
    std::lock_guard<std::mutex> lock(mutex);
    told.erase(key);
    return false;
  }
  bool tell = false;
  if (Warn) {
    std::lock_guard<std::mutex> lock(mutex);
    tell = told.insert(key).second;
  }
  if (tell && IniMessageHook)
    IniMessageHook(TIniMessageKind::Warning, "Die Datei " + FileName + A(" ist schreibgeschützt. Nicht gespeichert."));
  LogLine(A("Ini-Datei schreibgeschützt, nicht gespeichert: ") + FileName, 0);
  return true;
}

bool TIniFile2::SaveBytes(bool Warn, std::string& host, std::string& bytes) {
  if (fileName_.empty()) return false;
  if (unread_) {
    // Its lines were never read: writing them would lose the file.
    LogLine(A("Ini-Datei nicht gelesen, daher nicht gespeichert: ") + fileName_, 0);
    return false;
  }
  if (ReadOnlyRefused(fileName_, Warn)) return false;
  try {
    host = HostPath(fileName_);
    if (host.empty()) {
      LogLine(A("Ini-Datei: Pfad nicht erreichbar: ") + fileName_, 0);
      return false;
    }
    std::string error;
    if (damaged_ && !originalBytes_.empty()) {
      // Keep the unreadable original beside the new file.
      if (!WriteFileAtomic(host + ".defekt", originalBytes_, &error)) {
        LogLine(A("Ini-Datei nicht gespeichert, Sicherung der beschädigten Datei fehlgeschlagen: ") +
                    fileName_ + " (" + Utf8ToAnsi(error) + ")",
                0);
        return false;
      }
      LogLine(A("Beschädigte Ini-Datei gesichert als ") + fileName_ + ".defekt", 0);
      originalBytes_.clear();
    }
    if (packed_) {
      if (!LzhPack(Lines()->Text(), bytes, false)) {
        LogLine(A("Ini-Datei nicht gespeichert (packen fehlgeschlagen): ") + fileName_, 0);
        return false;
      }
    } else {
      bytes = Lines()->Text();
    }
  } catch (const std::exception& e) {
    LogLine(A("Ini-Datei nicht gespeichert: ") + fileName_ + " (" + e.what() + ")", 0);
    return false;
  }
  return true;
}

TStringList* TIniFile2::Lines() {
  SyncLines();
  return lines_.get();
}

void TIniFile2::SyncLines() {
  if (syncing_) return;
  if (built_ && stale_ && lines_->ChangeCount() == seen_) {
    size_t n = 0;
    for (const Block& b : blocks_) n += b.lines.size();
    syncing_ = true;
    lines_->BeginUpdate();
    lines_->Clear();
    lines_->SetCapacity(static_cast<int>(n));
    for (const Block& b : blocks_)
      if (!b.dead)
        for (const AnsiString& l : b.lines) lines_->Add(l);
    lines_->EndUpdate();
    syncing_ = false;
    seen_ = lines_->ChangeCount();
  }
  stale_ = false;
}

void TIniFile2::EnsureBlocks() {
  if (built_ && lines_->ChangeCount() == seen_) return;
  blocks_.clear();
  const int n = lines_->Count();
  size_t heads = 1;
  for (int i = 0; i < n; ++i) heads += BeginsWithBracket(lines_->At(i));
  blocks_.reserve(heads);
  blocks_.emplace_back();
  dead_ = 0;
  for (int i = 0; i < n; ++i) {
    const AnsiString& line = lines_->At(i);
    if (BeginsWithBracket(line)) blocks_.emplace_back();
    blocks_.back().lines.push_back(line);
  }
  IndexSections();
  built_ = true;
  stale_ = false;
  seen_ = lines_->ChangeCount();
}

void TIniFile2::IndexSections() {
  sections_.clear();
  std::unordered_map<AnsiString, int> last;
  for (size_t i = 1; i < blocks_.size(); ++i) {
    Block& b = blocks_[i];
    b.sameNext = -1;
    if (b.dead || !IsHeader(b.lines[0])) continue;
    const AnsiString& h = b.lines[0];
    const AnsiString key = SectionKey(h.data() + 1, h.size() - 2);
    const int at = static_cast<int>(i);
    const auto [it, first] = sections_.emplace(key, at);
    if (!first) blocks_[last[key]].sameNext = at;
    last[key] = at;
  }
}

int TIniFile2::HeaderBlock(const AnsiString& Section_) {
  EnsureBlocks();
  AnsiString buf;
  const AnsiString& Section = OneLine(Section_, buf);
  const auto it = sections_.find(SectionKey(Section.data(), Section.size()));
  return it == sections_.end() ? -1 : it->second;
}

int TIniFile2::FindSection(const AnsiString& Section) {
  const int b = HeaderBlock(Section);
  if (b < 0) return -1;
  int line = 0;
  for (int i = 0; i < b; ++i)
    if (!blocks_[i].dead) line += static_cast<int>(blocks_[i].lines.size());
  return line;
}

bool TIniFile2::SectionExists(const AnsiString& Section) { return HeaderBlock(Section) >= 0; }

int TIniFile2::FindKey(int block, const AnsiString& Ident_) {
  AnsiString buf;
  const AnsiString& Ident = OneLine(Ident_, buf);
  Block& b = blocks_[block];
  if (b.lines.size() <= kSmallBlock && !b.keys) {
    for (size_t i = 1; i < b.lines.size(); ++i)
      if (KeyMatches(b.lines[i], Ident)) return static_cast<int>(i);
    return -1;
  }
  if (!b.keys) {
    b.keys = std::make_unique<std::unordered_map<AnsiString, int>>();
    for (size_t i = 1; i < b.lines.size(); ++i) {
      const AnsiString& line = b.lines[i];
      const size_t eq = line.find('=');
      if (eq != AnsiString::npos) b.keys->emplace(SectionKey(line.data(), eq), static_cast<int>(i));
    }
  }
  const auto it = b.keys->find(SectionKey(Ident.data(), Ident.size()));
  return it == b.keys->end() ? -1 : it->second;
}

int TIniFile2::PreviousLive(int block) {
  // Dead blocks point back to the live one before them; the walk shortens those links.
  int p = block - 1;
  std::vector<int> walked;
  while (p > 0 && blocks_[p].dead) {
    walked.push_back(p);
    p = blocks_[p].back;
  }
  for (int w : walked) blocks_[w].back = p;
  return p;
}

void TIniFile2::Compact() {
  std::vector<Block> kept;
  kept.reserve(blocks_.size() - static_cast<size_t>(dead_));
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (i == 0 || !blocks_[i].dead) kept.push_back(std::move(blocks_[i]));
  blocks_ = std::move(kept);
  dead_ = 0;
  IndexSections();
}

bool TIniFile2::ValueExists(const AnsiString& Section, const AnsiString& Ident) {
  const int b = HeaderBlock(Section);
  return b >= 0 && FindKey(b, Ident) >= 0;
}

AnsiString TIniFile2::ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) {
  const int b = HeaderBlock(Section);
  if (b < 0) return Default;
  const int k = FindKey(b, Ident);
  if (k < 0) return Default;
  AnsiString buf;
  return blocks_[b].lines[k].substr(OneLine(Ident, buf).size() + 1);
}

WideString TIniFile2::ReadStringW(const AnsiString& Section, const AnsiString& Ident, const WideString& Default) {
  return ValueExists(Section, Ident) ? KeptTextWide(ReadString(Section, Ident, AnsiString())) : Default;
}

void TIniFile2::WriteStringW(const AnsiString& Section, const AnsiString& Ident, const WideString& Value) {
  WriteString(Section, Ident, KeptText(Value));
}

void TIniFile2::WriteString(const AnsiString& Section_, const AnsiString& Ident_, const AnsiString& Value) {
  // Names and values never break their line (a value with "\n[x]" would make a section).
  AnsiString sb, ib, vb;
  const AnsiString& Section = OneLine(Section_, sb);
  const AnsiString& Ident = OneLine(Ident_, ib);
  if (Ident.empty()) {
    if (IniMessageHook)
      IniMessageHook(TIniMessageKind::Information, "tinifile2.writestring: " + Section + ".ident ist leer");
    return;
  }
  AnsiString line = Ident + "=" + OneLine(Value, vb);
  const int b = HeaderBlock(Section);
  if (b < 0) {
    // A new section at the end, behind a blank line.
    const int last = PreviousLive(static_cast<int>(blocks_.size()));
    if (!blocks_[last].lines.empty() && !blocks_[last].lines.back().empty()) blocks_[last].lines.emplace_back();
    Block head;
    head.lines.push_back("[" + Section + "]");
    blocks_.push_back(std::move(head));
    sections_[SectionKey(Section.data(), Section.size())] = static_cast<int>(blocks_.size()) - 1;
    if (BeginsWithBracket(line)) {
      Block own;
      own.lines.push_back(std::move(line));
      blocks_.push_back(std::move(own));
      IndexSections();
    } else {
      blocks_.back().lines.push_back(std::move(line));
    }
    Changed();
    return;
  }
  Block& blk = blocks_[b];
  const int k = FindKey(b, Ident);
  if (k >= 0) {
    if (blk.lines[k] != line) {
      blk.lines[k] = std::move(line);
      Changed();
    }
    return;
  }
  // After the section's last non-empty line, so the blank line before the next header (or the
  // file's end) stays behind the section.
  size_t at = blk.lines.size();
  while (at - 1 > 0 && blk.lines[at - 1].empty()) --at;
  if (BeginsWithBracket(line)) {
    // The line starts a block of its own; the blank lines behind it follow it.
    Block own;
    own.lines.push_back(std::move(line));
    own.lines.insert(own.lines.end(), blk.lines.begin() + static_cast<std::ptrdiff_t>(at), blk.lines.end());
    blk.lines.resize(at);
    blocks_.insert(blocks_.begin() + b + 1, std::move(own));
    // Dead blocks behind it now have the new block as their nearest live one, or a moved one.
    for (Block& d : blocks_)
      if (d.dead && d.back >= b) ++d.back;
    IndexSections();
  } else {
    // The key of a line is its part before the first "=", which may lie inside Ident.
    if (blk.keys) blk.keys->emplace(SectionKey(line.data(), line.find('=')), static_cast<int>(at));
    blk.lines.insert(blk.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
  Changed();
}

bool TIniFile2::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) {
  const int b = HeaderBlock(Section);
  if (b < 0) return Default;
  const int k = FindKey(b, Ident);
  if (k < 0) return Default;
  AnsiString buf;
  return blocks_[b].lines[k].substr(OneLine(Ident, buf).size() + 1) != "0";
}

void TIniFile2::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

int64_t TIniFile2::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int64_t Default) {
  AnsiString s = ReadString(Section, Ident, IntToStr(Default));
  const size_t comma = s.find(',');
  if (comma != AnsiString::npos) s.resize(comma);
  // Decimal only: a hexadecimal form ("$10", "x10", "0x10") is bad text.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) return 0;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) return 0;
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

void TIniFile2::EraseSection(const AnsiString& Section_) {
  AnsiString buf;
  const AnsiString& Section = OneLine(Section_, buf);
  const int b = HeaderBlock(Section);
  if (b < 0) return;
  // The header, then its lines up to the first empty line; what follows joins the block before.
  Block& blk = blocks_[b];
  size_t j = 1;
  while (j < blk.lines.size() && !blk.lines[j].empty()) ++j;
  std::vector<AnsiString> rest(std::make_move_iterator(blk.lines.begin() + static_cast<std::ptrdiff_t>(j)),
                               std::make_move_iterator(blk.lines.end()));
  // An empty line left in the gap goes when one of its neighbours is empty too.
  const int p = PreviousLive(b);  // never empty but for the lines before the first section
  if (!rest.empty() && rest[0].empty()) {
    const bool before = !blocks_[p].lines.empty() && blocks_[p].lines.back().empty();
    const bool after = rest.size() > 1 && rest[1].empty();
    if (before || after) rest.erase(rest.begin());
  }
  Block& prev = blocks_[p];
  for (AnsiString& l : rest) {
    if (!l.empty()) prev.keys.reset();
    prev.lines.push_back(std::move(l));
  }
  const auto it = sections_.find(SectionKey(Section.data(), Section.size()));
  if (blk.sameNext >= 0)
    it->second = blk.sameNext;
  else
    sections_.erase(it);
  blk.lines.clear();
  blk.keys.reset();
  blk.dead = true;
  blk.back = p;
  ++dead_;
  if (dead_ > 64 && static_cast<size_t>(dead_) * 2 > blocks_.size()) Compact();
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
