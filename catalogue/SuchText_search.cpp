#include "catalogue/SuchText_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Find.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_job.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"

AnsiString LastSearchTerm;

namespace {

constexpr const char* kSection = "Suchen";

const std::array<unsigned char, 256>& UpperTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
    return t;
  }();
  return table;
}

AnsiString Upper(std::string_view s) {
  const auto& up = UpperTable();
  AnsiString r(s.size(), '\0');
  for (size_t k = 0; k < s.size(); ++k) r[k] = static_cast<char>(up[static_cast<unsigned char>(s[k])]);
  return r;
}

// Case-blind containment of an upper-cased term, without copying the line.
bool ContainsUpper(std::string_view line, std::string_view upperTerm) {
  if (upperTerm.empty()) return true;
  if (line.size() < upperTerm.size()) return false;
  const auto& up = UpperTable();
  const unsigned char first = static_cast<unsigned char>(upperTerm[0]);
  const size_t last = line.size() - upperTerm.size();
  for (size_t p = 0; p <= last; ++p) {
    if (up[static_cast<unsigned char>(line[p])] != first) continue;
    size_t k = 1;
    while (k < upperTerm.size() &&
           up[static_cast<unsigned char>(line[p + k])] == static_cast<unsigned char>(upperTerm[k]))
      ++k;
    if (k == upperTerm.size()) return true;
  }
  return false;
}

// Finds an upper-cased term case-blind in a whole buffer: the bytes that fold to the term's
// rarest character (counted in the buffer's first 64 KiB) are looked for with memchr, or 16 at
// a time when more than two fold to it, and each candidate is compared through the table. Same
// hits as ContainsUpper line by line, since a term holds no line break.
class TTermFinder {
 public:
  TTermFinder(std::string_view upperTerm, std::string_view sample) : term_(upperTerm) {
    if (term_.empty() || term_.find_first_of("\r\n") != std::string_view::npos) return;
    const auto& up = UpperTable();
    std::array<uint32_t, 256> folded{};  // sample bytes by their upper-case form
    for (char c : sample.substr(0, 65536)) ++folded[up[static_cast<unsigned char>(c)]];
    for (size_t k = 1; k < term_.size(); ++k)
      if (folded[static_cast<unsigned char>(term_[k])] < folded[static_cast<unsigned char>(term_[key_])])
        key_ = k;
    for (int c = 0; c < 256; ++c)
      if (up[c] == static_cast<unsigned char>(term_[key_])) {
        if (count_ < 4) bytes_[count_] = static_cast<char>(c);
        ++count_;
      }
    usable_ = count_ >= 1 && count_ <= 4;
  }
  bool Usable() const { return usable_; }

  // Start of the first match at or after from; npos when none.
  size_t Find(std::string_view buf, size_t from) const {
    const size_t m = term_.size();
    if (buf.size() < m || from > buf.size() - m) return std::string_view::npos;
    const char* b = buf.data();
    const size_t n = buf.size();
    const size_t lastKey = n - m + key_;  // the key byte of the last possible match
    size_t q = from + key_;
    if (count_ <= 2) {
      auto next = [&](int v, size_t at) -> size_t {
        if (at > lastKey) return std::string_view::npos;
        const void* hit = std::memchr(b + at, bytes_[v], lastKey + 1 - at);
        return hit ? size_t(static_cast<const char*>(hit) - b) : std::string_view::npos;
      };
      size_t c0 = next(0, q), c1 = count_ > 1 ? next(1, q) : std::string_view::npos;
      for (;;) {
        const size_t at = std::min(c0, c1);
        if (at == std::string_view::npos) return at;
        if (Matches(b + at - key_)) return at - key_;
        if (at == c0)
          c0 = next(0, at + 1);
        else
          c1 = next(1, at + 1);
      }
    }
#if defined(__SSE2__)
    const __m128i v0 = _mm_set1_epi8(bytes_[0]), v1 = _mm_set1_epi8(bytes_[1]);
    const __m128i v2 = _mm_set1_epi8(bytes_[2]), v3 = _mm_set1_epi8(bytes_[count_ > 3 ? 3 : 2]);
    for (; q + 16 <= lastKey + 1; q += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + q));
      const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, v2), _mm_cmpeq_epi8(x, v3)));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq)); mask; mask &= mask - 1) {
        const size_t at = q + static_cast<size_t>(__builtin_ctz(mask));
        if (Matches(b + at - key_)) return at - key_;
      }
    }
#endif
    for (; q <= lastKey; ++q)
      if (Matches(b + q - key_)) return q - key_;
    return std::string_view::npos;
  }

 private:
  bool Matches(const char* at) const {
    const auto& up = UpperTable();
    for (size_t k = 0; k < term_.size(); ++k)
      if (up[static_cast<unsigned char>(at[k])] != static_cast<unsigned char>(term_[k])) return false;
    return true;
  }
  std::string_view term_;
  size_t key_ = 0;  // index of the rarest byte
  char bytes_[4] = {0, 0, 0, 0};
  int count_ = 0;
  bool usable_ = false;
};

// True when every CR of the buffer stands before an LF: its lines then end at the LFs alone.
bool NoLoneCr(std::string_view buf) {
  const char* b = buf.data();
  const size_t n = buf.size();
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; k + 17 <= n; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 1));
    const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(y, lf), _mm_cmpeq_epi8(x, cr));
    if (_mm_movemask_epi8(lone)) return false;
  }
#endif
  for (; k < n; ++k)
    if (b[k] == '\r' && (k + 1 == n || b[k + 1] != '\n')) return false;
  return true;
}

// Texts shown in labels and the status bar: translated, templates filled. Texts for message
// boxes go to the seams as templates; the boxes translate and fill them.
AnsiString Tr(const AnsiString& text) { return WideToAnsi(TranslateTextZ(AnsiToWide(text))); }

AnsiString HitKey(std::string_view upperFolder, std::string_view upperName) {
  AnsiString k;
  k.reserve(upperFolder.size() + 1 + upperName.size());
  k.append(upperFolder);
  k += '\x01';  // never part of a line
  k.append(upperName);
  return k;
}

TDateTime EntryDateTime(std::string_view line) {
  return StrToDateTimeSafe(AnsiString(plr::EntryDate(line)), AnsiString());
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

void TSuchSettings::Load(TIniFile2& Ini) {
  LastSearchTerm = AnsiUpperCase(Ini.ReadString(kSection, "Text", ""));
  Beschreib = Ini.ReadBool(kSection, "Beschreib", true);
  Zeit = Ini.ReadBool(kSection, "Zeit", true);
}

void TSuchSettings::Save(TIniFile2& Ini) const {
  Ini.WriteString(kSection, "Text", LastSearchTerm);
  Ini.WriteBool(kSection, "Beschreib", Beschreib);
  Ini.WriteBool(kSection, "Zeit", Zeit);
}

// ---- the walk of one archive ---------------------------------------------------------------

bool TSuchSearch::IsMaskTerm(std::string_view Term) {
  return Term.find_first_of("*?") != std::string_view::npos;
}

// State of the walk over one archive's lines.
struct TSuchSearch::Walk {
  Walk(TSuchSearch& s, const std::vector<std::string_view>& lines, const AnsiString& a,
       const AnsiString& t)
      : self(s), L(lines), archive(a), term(t), mask(IsMaskTerm(t)), finder(t, s.buffer_), buffer(s.buffer_) {}
  TSuchSearch& self;
  const std::vector<std::string_view>& L;
  const AnsiString& archive;
  const AnsiString& term;
  const bool mask;
  // Matches in the file's buffer when the lines are views into it: the next one at or after the
  // line being looked at.
  const TTermFinder finder;
  const std::string_view buffer;
  size_t next = 0;
  bool nextKnown = false;
  size_t endMarker = SIZE_MAX;  // none yet
  std::string_view folder;
  size_t firstHit = 0;  // index of this archive's first hit
  // Hits of this archive by upper folder and name: the newest one.
  std::unordered_map<AnsiString, size_t> hitsByKey;
  // Listing entries by upper header and name: the last one above the end marker.
  std::unordered_map<AnsiString, size_t> entries;
  bool entriesBuilt = false;

  size_t n() const { return L.size(); }

  // ContainsUpper(line, term) for the lines of the walk, which come in buffer order.
  bool LineHasTerm(std::string_view line) {
    const char* b0 = buffer.data();
    if (!finder.Usable() || line.data() < b0 || line.data() + line.size() > b0 + buffer.size())
      return ContainsUpper(line, term);
    const size_t at = static_cast<size_t>(line.data() - b0);
    if (!nextKnown || (next != std::string_view::npos && next < at)) {
      next = finder.Find(buffer, at);
      nextKnown = true;
    }
    return next != std::string_view::npos && next + term.size() <= at + line.size();
  }

  Tname& NewHit() {
    Tname& h = self.hits_.emplace_back();
    h.Archive = archive;
    return h;
  }
  void TakeBack() { self.hits_.pop_back(); }
  void Remember(size_t hit) {
    const Tname& h = self.hits_[hit];
    hitsByKey[HitKey(Upper(h.Folder), Upper(h.Name))] = hit;
  }

  void ListingHit(std::string_view line) {
    Tname& h = NewHit();
    h.Folder = AnsiString(folder);
    h.Name = AnsiString(plr::EntryName(line));
    h.Attr = line.starts_with("<Ver") ? kAttrFolder : 0;
    h.Date = EntryDateTime(line);
    Remember(self.hits_.size() - 1);
  }

  // i stands on a key line: its text lines (up to 80 characters of text) are joined, the rest
  // of the key's lines skipped; i ends on the key's last line.
  AnsiString Collect(size_t& i) const {
    AnsiString desc;
    ++i;
    while (i < n() && plr::IsDescriptionTextLine(L[i]) && desc.size() < 80) {
      desc.append(L[i].substr(1));
      desc += "  ";
      ++i;
    }
    while (i < n() && plr::IsDescriptionTextLine(L[i])) ++i;
    --i;
    return desc;
  }

  static void SplitKey(std::string_view key, std::string_view& keyFolder, std::string_view& keyName) {
    const size_t slash = key.rfind('\\');
    if (slash == std::string_view::npos) {
      keyFolder = {};
      keyName = key;
    } else {
      keyFolder = key.substr(0, slash + 1);
      keyName = key.substr(slash + 1);
    }
  }

  // The earlier hit of this archive with this folder and name gets the description.
  void Attach(std::string_view keyFolder, std::string_view keyName, const AnsiString& desc) {
    auto it = hitsByKey.find(HitKey(Upper(keyFolder), Upper(keyName)));
    if (it != hitsByKey.end() && it->second >= firstHit && it->second < self.hits_.size())
      self.hits_[it->second].Text = desc;
  }

  void BuildEntries() {
    entriesBuilt = true;
    AnsiString header;
    const size_t end = endMarker == SIZE_MAX ? n() : endMarker;
    for (size_t k = 1; k < end; ++k) {
      std::string_view line = L[k];
      if (line.empty()) continue;
      if (plr::IsBlockHeader(line)) {
        header = Upper(line);
        continue;
      }
      if (header.empty()) continue;  // no header above: never found
      std::string_view name = plr::EntryName(line);
      if (name.empty()) continue;
      entries[HitKey(header, Upper(name))] = k;
    }
  }

  // The term stands in a line of the description part; the new hit is the last one.
  void DescriptionHit(size_t& i) {
    size_t k = i;
    while (k > endMarker && plr::IsDescriptionTextLine(L[k])) --k;
    if (k == endMarker) {  // text lines without a key
      TakeBack();
      while (i + 1 < n() && plr::IsDescriptionTextLine(L[i + 1])) ++i;
      return;
    }
    std::string_view keyFolder, keyName;
    SplitKey(L[k], keyFolder, keyName);
    i = k;
    const AnsiString desc = Collect(i);
    if (ContainsUpper(keyName, term)) {  // the listing gave this file already
      TakeBack();
      Attach(keyFolder, keyName, desc);
      return;
    }
    if (!entriesBuilt) BuildEntries();
    auto it = keyName.empty() ? entries.end() : entries.find(HitKey(keyFolder, Upper(keyName)));
    if (it == entries.end()) {
      TakeBack();
      return;
    }
    Tname& h = self.hits_.back();
    h.Folder = AnsiString(keyFolder);
    h.Name = AnsiString(plr::EntryName(L[it->second]));
    h.Date = EntryDateTime(L[it->second]);
    h.Text = desc;
    Remember(self.hits_.size() - 1);
  }

  // Mask mode, the line did not hold the term literally.
  void MaskLine(size_t& i) {
    std::string_view line = L[i];
    if (endMarker == SIZE_MAX) {
      if (line.size() > 29 && MatchFileMask(std::string_view(term), plr::EntryName(line)))
        ListingHit(line);
      return;
    }
    if (line.empty() || plr::IsDescriptionTextLine(line)) return;
    std::string_view keyFolder, keyName;
    SplitKey(line, keyFolder, keyName);
    if (!MatchFileMask(std::string_view(term), keyName)) return;
    const AnsiString desc = Collect(i);
    Attach(keyFolder, keyName, desc);
  }

  // Run for a text term over the buffer itself (lines end at LFs only), from the first block
  // header at offset p: of the listing only the lines holding the term, the block headers
  // (each with the line after it) and the end marker are looked at, the same lines the line
  // walk acts on. False when the term occurs after the end marker: the line walk takes the file.
  bool RunOnBuffer(size_t p) {
    const char* b = buffer.data();
    const size_t size = buffer.size();
    auto lineEnd = [&](size_t at) {
      const void* q = std::memchr(b + at, '\n', size - at);
      return q ? size_t(static_cast<const char*>(q) - b) : size;
    };
    auto after = [&](size_t end) { return end < size ? end + 1 : size; };
    // The next line at or after `from` that begins with c (and c2 when given).
    auto nextLineWith = [&](size_t from, char c, char c2) {
      for (size_t q = from; q < size;) {
        const void* hit = std::memchr(b + q, c, size - q);
        if (!hit) break;
        const size_t at = size_t(static_cast<const char*>(hit) - b);
        if ((at == 0 || b[at - 1] == '\n') && (c2 == 0 || (at + 1 < size && b[at + 1] == c2))) return at;
        q = at + 1;
      }
      return size;
    };
    size_t header = 0, marker = 0, match = 0;
    bool known = false;
    while (p < size && static_cast<int>(self.hits_.size()) - 1 < kSearchHitLimit) {
      if (!known || header < p) header = nextLineWith(p, '\\', 0);
      if (!known || marker < p) marker = nextLineWith(p, '-', '-');
      if (!known || match < p) {
        match = finder.Find(buffer, p);
        if (match == std::string_view::npos) match = size;
      }
      known = true;
      size_t start = size;
      if (match < size) {
        start = p;
        for (size_t q = match; q > p; --q)
          if (b[q - 1] == '\n') {
            start = q;
            break;
          }
      }
      start = std::min({start, header, marker});
      if (start >= size) break;
      const size_t end = lineEnd(start);
      const std::string_view line(b + start, end > start && b[end - 1] == '\r' ? end - 1 - start : end - start);
      if (start == header) {
        folder = line;
        p = after(end);
        if (p < size) p = after(lineEnd(p));  // the line after a header
      } else if (start == marker) {
        return finder.Find(buffer, after(end)) == std::string_view::npos;
      } else {
        ListingHit(line);
        p = after(end);
      }
    }
    return true;
  }

  void Run(size_t i) {
    for (; i < n() && static_cast<int>(self.hits_.size()) - 1 < kSearchHitLimit; ++i) {
      std::string_view line = L[i];
      if (endMarker == SIZE_MAX && plr::IsBlockHeader(line)) {
        folder = line;
        ++i;  // the empty line after a header
      } else if (endMarker == SIZE_MAX && line.starts_with("--")) {
        endMarker = i;
      } else if (LineHasTerm(line)) {
        if (endMarker == SIZE_MAX) {
          ListingHit(line);
        } else {
          NewHit();
          DescriptionHit(i);
        }
      } else if (mask) {
        MaskLine(i);
      }
    }
  }
};

bool TSuchSearch::SearchLines(const std::vector<std::string_view>& Lines, const AnsiString& ArchiveName,
                              const AnsiString& UpperTerm) {
  if (Lines.empty() || !Lines[0].starts_with(plr::kValidPrefix)) return false;
  size_t i = 1;
  while (i < Lines.size() && !plr::IsBlockHeader(Lines[i])) ++i;
  if (!(i + 2 < Lines.size())) return false;
  Walk w(*this, Lines, ArchiveName, UpperTerm);
  w.firstHit = hits_.size();
  w.Run(i);
  return true;
}

bool TSuchSearch::SearchFile(const AnsiString& FileName, const AnsiString& ArchiveName,
                             const AnsiString& UpperTerm) {
  if (!LoadArchiveText(FileName, bytes_)) {
    LogLine("Suche: Datei kann nicht gelesen werden: " + FileName, 0);
    return false;
  }
  // A term found nowhere in the file gives no hit: only the test that the file is an archive
  // the search takes is left, which the first lines answer.
  if (!bytes_.starts_with(plr::kOldPrefix) && !IsMaskTerm(UpperTerm)) {
    const TTermFinder finder(UpperTerm, bytes_);
    if (finder.Usable() && finder.Find(bytes_, 0) == std::string_view::npos) {
      constexpr size_t kHead = 64;
      lines_ = plr::SplitLines(bytes_, kHead);
      size_t i = 1;
      while (i < lines_.size() && !plr::IsBlockHeader(lines_[i])) ++i;
      if (i + 2 < lines_.size() || lines_.size() < kHead)
        return !lines_.empty() && lines_[0].starts_with(plr::kValidPrefix) && i + 2 < lines_.size();
    }
  }
  if (!bytes_.starts_with(plr::kOldPrefix) && !IsMaskTerm(UpperTerm) && NoLoneCr(bytes_)) {
    // The archive test of SearchLines on the first lines, then the walk over the buffer.
    plr::LineReader reader(bytes_);
    std::string_view line;
    size_t index = 0, first = SIZE_MAX, after = 0;
    bool valid = reader.Next(line) && line.starts_with(plr::kValidPrefix);
    while (valid && reader.Next(line)) {
      ++index;
      if (first == SIZE_MAX && plr::IsBlockHeader(line)) {
        first = index;
        after = static_cast<size_t>(line.data() - bytes_.data());
      }
      if (first != SIZE_MAX && index == first + 2) break;
    }
    if (!valid || first == SIZE_MAX || index < first + 2) {
      lines_.clear();
      return false;
    }
    buffer_ = bytes_;
    static const std::vector<std::string_view> kNoLines;
    Walk w(*this, kNoLines, ArchiveName, UpperTerm);
    w.firstHit = hits_.size();
    if (w.finder.Usable()) {
      const bool done = w.RunOnBuffer(after);
      if (done) {
        buffer_ = {};
        return true;
      }
      hits_.resize(w.firstHit);  // the line walk takes the file from its start
    }
  }
  lines_ = plr::SplitLines(bytes_);
  buffer_ = bytes_;
  if (!lines_.empty() && lines_[0].starts_with(plr::kOldPrefix)) {
    converted_.assign(lines_.begin(), lines_.end());
    ConvertOldArchive(converted_, FileName);
    lines_.assign(converted_.begin(), converted_.end());
    buffer_ = {};
  }
  const bool ok = SearchLines(lines_, ArchiveName, UpperTerm);
  buffer_ = {};
  return ok;
}

// ---- the search ----------------------------------------------------------------------------

TSuchResult TSuchSearch::Search(const AnsiString& ArchiveDir, const AnsiString& Term, int ProgressTotal) {
  LogLine("Suchstart", 0);
  TSuchResult r;
  hits_.clear();
  const AnsiString term = AnsiUpperCase(Term);
  LastSearchTerm = term;

  // The archive files first, so the wait window's time goes to reading them.
  std::vector<WideString> files;
  TSearchRecW rec;
  if (FindFirstW(AnsiToWide(ArchiveDir + "*.PLR"), rec)) {
    do {
      if (rec.Attr & FILE_ATTRIBUTE_DIRECTORY) continue;  // a folder named like an archive
      files.push_back(rec.Name);
    } while (FindNextW(rec));
    FindCloseW(rec);
  }
  if (Ui.WaitStart) Ui.WaitStart(Tr("Durchsuche Dateien..."));

  auto running = [&] { return !Ui.WaitRunning || Ui.WaitRunning(); };
  int done = 0;
  for (const WideString& wname : files) {
    const AnsiString name = WideToAnsi(wname);
    if (!running()) {
      r.Cancelled = true;
      break;
    }
    if (Counter() >= kSearchHitLimit) break;
    if (Ui.Status) Ui.Status(FormatInt(true, static_cast<int64_t>(hits_.size())) + "   " + name);
    // A name without a 1252 form: its title keeps the characters, its path is the short alias.
    const AnsiString archive = wname.size() >= 4 ? ArchiveTitleOf(wname.substr(0, wname.size() - 4)) : AnsiString();
    const AnsiString file = HasKeptCharacters(archive) ? WinPathA(AnsiToWide(ArchiveDir) + wname) : ArchiveDir + name;
    if (SearchFile(file, archive, term))
      ++r.FilesSearched;
    else
      ++r.FilesSkipped;
    ++done;
    if (ProgressTotal > 0 && Ui.WaitPosition)
      Ui.WaitPosition(static_cast<float>(done) / static_cast<float>(ProgressTotal));
  }
  r.Counter = Counter();
  r.LimitReached = r.Counter >= kSearchHitLimit;

  if (hits_.empty()) {
    if (Ui.WaitStop) Ui.WaitStop();
    if (Ui.ShowInfo) Ui.ShowInfo("Suchtext nicht gefunden.");
    return r;
  }
  r.StatusText = Tr("Der Suchbegriff wurde %a Mal gefunden|" +
                                FormatInt(true, static_cast<int64_t>(hits_.size())));
  if (r.LimitReached) r.StatusText = Tr("Abbruch.") + " " + r.StatusText;
  if (Ui.Status) Ui.Status(r.StatusText);
  if (Ui.WaitText) Ui.WaitText(Tr("Sortieren"));
  if (Ui.FillRows) Ui.FillRows();
  if (Ui.WaitStop) Ui.WaitStop();
  return r;
}

// ---- rows and printing ---------------------------------------------------------------------

TDateTime TSuchSearch::ShownDate(TDateTime Date) {
  if (Date < 1000) return EncodeDate(2001, 8, 4) + EncodeTime(22, 12, 0, 0);
  return Date;
}

std::vector<AnsiString> TSuchSearch::HitCells(const Tname& Hit) {
  return {ShownArchiveTitle(Hit.Archive), Hit.Folder, Hit.Name, Hit.Text, DateTimeToStr(ShownDate(Hit.Date))};
}

bool PrintSearchHits(TSuchPrintJob& Job, const std::vector<TSuchPrintRow>& Rows, const AnsiString& Term,
                     const AnsiString& StatusText, const AnsiString& Title, const AnsiString& TimeText) {
  if (Rows.empty()) return false;
  const AnsiString result = Tr("Suchergebnis");
  Job.ResetJob();
  Job.SetHeaderTexts(Title, result + ". " + TimeText, "", "???");
  Job.AddHeading(result);
  Job.AddLine(Tr("Suchbegriff") + ": " + JobData(Term));
  const AnsiString columns = Tr("Pfad") + "|" + Tr("Dateiname");
  for (size_t k = 0; k < Rows.size(); ++k) {
    if (k == 0 || Rows[k].Archive != Rows[k - 1].Archive) {
      Job.AddEmptyLine();
      Job.AddBlockStart();
      Job.AddHeading(Tr("PLR-Datei") + ": " + JobDataW(ArchiveTitleWide(Rows[k].Archive)));
      Job.AddTableSpec("0,70,30");
      Job.AddLine(columns);
    }
    Job.AddLine(JobData(Rows[k].Folder) + "|" + JobData(Rows[k].Name));
  }
  Job.AddEmptyLine();
  Job.AddLine(JobData(StatusText));
  Job.ShowModal();
  return true;
}
