// The collection index in the ini file. Both directions walk the file's lines once: looking up
// "File" + n section by section through TIniFile2 would scan the file from the top for each
// entry.
#include <algorithm>
#include <unordered_set>

#include "catalogue/Pelor_collection.h"
#include "platform/classes/Classes.h"
#include "platform/text/Format.h"
#include "services/Utili2_log.h"
#include "services/tool_inifile_.h"

namespace {

const char* const kGroup = "Gruppe";

bool IsBracketLine(const AnsiString& s) { return !s.empty() && s[0] == '['; }

// The first n characters of a equal b (case-blind), b having exactly n characters.
bool SameTextPrefix(const AnsiString& a, size_t n, const char* b) {
  for (size_t i = 0; i < n; ++i)
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}
bool IsHeaderLine(const AnsiString& s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }

// "FILE12" with Prefix "FILE" gives 12; names with other text or leading zeros give -1.
int64_t NumberAfter(const AnsiString& upperName, const AnsiString& Prefix) {
  if (upperName.size() <= Prefix.size() || upperName.compare(0, Prefix.size(), Prefix) != 0) return -1;
  const size_t digits = upperName.size() - Prefix.size();
  if (digits > 10 || (digits > 1 && upperName[Prefix.size()] == '0')) return -1;
  int64_t n = 0;
  for (size_t i = Prefix.size(); i < upperName.size(); ++i) {
    const char c = upperName[i];
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The lines of the file with its sections located, read as TIniFile2 reads them: the first
// header of a name (case-blind) is the section; it runs to the next line beginning with "[";
// the first line whose part before "=" equals the key (case-blind) holds the value.
class TIniLines {
 public:
  explicit TIniLines(TIniFile2& ini) {
    TStringList* l = ini.Lines();
    const int n = l->Count();
    lines_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) lines_.push_back(l->Get(i));
    for (size_t i = 0; i < lines_.size(); ++i)
      if (IsHeaderLine(lines_[i]))
        sections_.emplace(AnsiUpperCase(lines_[i].substr(1, lines_[i].size() - 2)), i);
  }

  const std::vector<AnsiString>& Lines() const { return lines_; }
  const std::unordered_map<AnsiString, size_t>& Sections() const { return sections_; }

  // Header line of a section; -1 when absent.
  int64_t Header(const AnsiString& Section) const {
    const auto it = sections_.find(AnsiUpperCase(Section));
    return it == sections_.end() ? -1 : static_cast<int64_t>(it->second);
  }
  size_t End(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && !IsBracketLine(lines_[i])) ++i;
    return i;
  }
  bool Value(int64_t header, const char* Ident, AnsiString& out) const {
    if (header < 0) return false;
    const size_t len = std::char_traits<char>::length(Ident);
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && !IsBracketLine(lines_[i]); ++i) {
      const AnsiString& line = lines_[i];
      if (line.size() <= len || line[len] != '=' || line.find('=') != len) continue;
      if (SameTextPrefix(line, len, Ident)) {
        out.assign(line, len + 1);
        return true;
      }
    }
    return false;
  }
  AnsiString String(int64_t header, const char* Ident, const AnsiString& Default) const {
    AnsiString v;
    return Value(header, Ident, v) ? v : Default;
  }
  // As TIniFile2::ReadInteger: cut before a ",", bad text 0.
  int64_t Integer(int64_t header, const char* Ident, int64_t Default) const {
    AnsiString v;
    if (!Value(header, Ident, v)) return Default;
    const size_t comma = v.find(',');
    if (comma != AnsiString::npos) v.resize(comma);
    return StrToInt64Def(v, 0);
  }

 private:
  std::vector<AnsiString> lines_;
  std::unordered_map<AnsiString, size_t> sections_;  // upper-cased name -> first header
};

uint8_t PlaceFromIni(int64_t v, const AnsiString& section) {
  if (v >= 0 && v <= 255) return static_cast<uint8_t>(v);
  // Only a hand-edited file holds such a value: the carrier counts as elsewhere.
  LogLine(A("Ini-Datei: Ort außerhalb 0-255 in [") + section + "], gilt als 1", 0);
  return 1;
}

std::vector<std::pair<const char*, AnsiString>> EntryKeys(const TDatinf& e) {
  std::vector<std::pair<const char*, AnsiString>> keys{{"Name", e.Name}, {"Gruppe", e.Kategorie}};
  if (e.Ort != 0) keys.emplace_back("Ort", IntToStr(e.Ort));
  if (!e.Orttext.empty()) keys.emplace_back("Orttext", e.Orttext);
  if (!e.Seit.empty()) keys.emplace_back("Seit", e.Seit);
  return keys;
}

}  // namespace

void TArchiveCollection::Load(TIniFile2& Ini) {
  const TIniLines ini(Ini);
  const int64_t group = ini.Header(kGroup);

  categories_ = ini.String(group, "Namen", kDefaultCategories);
  if (categories_.size() < 10) categories_ = kDefaultCategories;

  std::vector<TDatinf> entries;
  const int64_t last = ini.Integer(group, "Anzahl", -1);
  if (last >= 0) {
    std::vector<std::pair<int64_t, size_t>> found;  // n, header line
    for (const auto& [name, header] : ini.Sections()) {
      const int64_t n = NumberAfter(name, "FILE");
      if (n >= 0 && n <= last) found.emplace_back(n, header);
    }
    std::sort(found.begin(), found.end());
    entries.reserve(found.size());
    for (const auto& [n, header] : found) {
      const auto h = static_cast<int64_t>(header);
      TDatinf e;
      e.Name = ArchiveTitleKey(ini.String(h, "Name", ""));
      if (e.Name.empty()) continue;
      e.Kategorie = AnsiUpperCase(ini.String(h, "Gruppe", kNewCategory));
      e.Ort = PlaceFromIni(ini.Integer(h, "Ort", 0), "File" + IntToStr(n));
      e.Orttext = ini.String(h, "Orttext", "");
      e.Seit = ini.String(h, "Seit", "");
      entries.push_back(std::move(e));
    }
  }

  // The older layout: "Datei" + n of "Gruppe" as category "*" title.
  const int64_t lastOld = ini.Integer(group, "AnzDat", -1);
  if (lastOld >= 0) {
    entries.clear();
    std::vector<std::pair<int64_t, AnsiString>> found;
    std::unordered_set<int64_t> seen;
    const auto& lines = ini.Lines();
    const size_t end = ini.End(static_cast<size_t>(group));
    for (size_t i = static_cast<size_t>(group) + 1; i < end; ++i) {
      const size_t eq = lines[i].find('=');
      if (eq == AnsiString::npos) continue;
      const int64_t n = NumberAfter(AnsiUpperCase(lines[i].substr(0, eq)), "DATEI");
      if (n < 0 || n > lastOld || !seen.insert(n).second) continue;
      found.emplace_back(n, lines[i].substr(eq + 1));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, raw] : found) {
      const AnsiString v = AnsiUpperCase(Trim(raw));
      if (v.empty()) continue;
      const size_t star = v.find('*');
      TDatinf e;
      if (star == AnsiString::npos) {
        e.Name = v;
      } else {
        e.Kategorie = v.substr(0, star);
        e.Name = v.substr(star + 1);
      }
      e.Name = ArchiveTitleKey(e.Name);
      entries.push_back(std::move(e));
    }
  }
  SetIndex(std::move(entries));
}

void TArchiveCollection::SaveKeyByKey(TIniFile2& Ini) const {
  Ini.EraseSection(kGroup);
  Ini.WriteString(kGroup, "Namen", categories_);
  Ini.WriteInteger(kGroup, "Anzahl", static_cast<int64_t>(index_.size()) - 1);
  for (size_t n = 0; n < index_.size(); ++n) {
    const AnsiString section = "File" + IntToStr(static_cast<int64_t>(n));
    Ini.EraseSection(section);
    for (const auto& [k, v] : EntryKeys(index_[n])) Ini.WriteString(section, k, v);
  }
}

void TArchiveCollection::Save(TIniFile2& Ini) const {
  TStringList* list = Ini.Lines();
  const int count = list->Count();
  const auto entries = static_cast<int64_t>(index_.size());

  // The lines as a list linked by index: erasing a section then costs its own length.
  std::vector<AnsiString> lines;
  lines.reserve(static_cast<size_t>(count));
  std::vector<int> prev, next;
  prev.reserve(static_cast<size_t>(count));
  next.reserve(static_cast<size_t>(count));
  int groupHeader = -1;
  std::vector<int> fileHeader(index_.size(), -1);
  for (int i = 0; i < count; ++i) {
    lines.push_back(list->Get(i));
    prev.push_back(i - 1);
    next.push_back(i + 1 < count ? i + 1 : -1);
    const AnsiString& line = lines.back();
    if (!IsHeaderLine(line)) continue;
    const AnsiString key = AnsiUpperCase(line.substr(1, line.size() - 2));
    int* slot = nullptr;
    if (key == "GRUPPE") {
      slot = &groupHeader;
    } else {
      const int64_t n = NumberAfter(key, "FILE");
      if (n >= 0 && n < entries) slot = &fileHeader[static_cast<size_t>(n)];
    }
    if (!slot) continue;
    // A section written twice: the second would take the new keys; leave that to TIniFile2.
    if (*slot >= 0) {
      SaveKeyByKey(Ini);
      return;
    }
    *slot = i;
  }
  int first = count > 0 ? 0 : -1;
  auto kill = [&](int i) {
    const int p = prev[static_cast<size_t>(i)], n = next[static_cast<size_t>(i)];
    if (p >= 0) next[static_cast<size_t>(p)] = n; else first = n;
    if (n >= 0) prev[static_cast<size_t>(n)] = p;
    return n;
  };
  auto text = [&](int i) -> const AnsiString& { return lines[static_cast<size_t>(i)]; };

  // As EraseSection, in the same order: the header and its lines up to the first empty line or
  // the next "[" line go; then an empty line goes when one of its neighbours is empty too.
  auto erase = [&](int header) {
    if (header < 0) return;
    int it = kill(header);
    while (it >= 0 && !text(it).empty() && !IsBracketLine(text(it))) it = kill(it);
    if (it >= 0 && text(it).empty()) {
      const int p = prev[static_cast<size_t>(it)], n = next[static_cast<size_t>(it)];
      if ((p >= 0 && text(p).empty()) || (n >= 0 && text(n).empty())) kill(it);
    }
  };
  erase(groupHeader);
  for (int h : fileHeader) erase(h);

  // The new lines: the kept ones, then the sections written anew.
  std::vector<AnsiString> added;
  added.reserve(index_.size() * 5 + 8);
  std::vector<const AnsiString*> out;
  out.reserve(lines.size() + index_.size() * 5 + 8);
  for (int i = first; i >= 0; i = next[static_cast<size_t>(i)]) out.push_back(&lines[static_cast<size_t>(i)]);
  const size_t kept = out.size();
  const bool blankBefore = kept > 0 && !out.back()->empty();

  auto header = [&added](const AnsiString& section) {
    if (!added.empty()) added.emplace_back();
    added.push_back("[" + section + "]");
  };
  if (blankBefore) added.emplace_back();
  added.push_back("[" + AnsiString(kGroup) + "]");
  added.push_back("Namen=" + categories_);
  added.push_back("Anzahl=" + IntToStr(entries - 1));
  for (size_t n = 0; n < index_.size(); ++n) {
    const TDatinf& e = index_[n];
    header("File" + IntToStr(static_cast<int64_t>(n)));
    added.push_back("Name=" + e.Name);
    added.push_back("Gruppe=" + e.Kategorie);
    if (e.Ort != 0) added.push_back("Ort=" + IntToStr(e.Ort));
    if (!e.Orttext.empty()) added.push_back("Orttext=" + e.Orttext);
    if (!e.Seit.empty()) added.push_back("Seit=" + e.Seit);
  }
  for (const AnsiString& l : added) out.push_back(&l);

  // Only the lines from the first difference on are replaced; an unchanged index at the end of
  // the file leaves the list as it is.
  size_t same = 0;
  while (same < out.size() && same < lines.size() && *out[same] == lines[same]) ++same;
  list->BeginUpdate();
  for (int i = count - 1; i >= static_cast<int>(same); --i) list->Delete(i);
  list->SetCapacity(static_cast<int>(out.size()));
  for (size_t i = same; i < out.size(); ++i) list->Add(*out[i]);
  list->EndUpdate();
  Ini.SetModified(true);
}
