// The collection index in the ini file. Both directions walk the file's lines once: looking up
// "File" + n section by section through TIniFile2 would scan the file from the top for each
// entry.
#include <algorithm>
#include <list>
#include <unordered_set>

#include "catalogue/Pelor_collection.h"
#include "platform/classes/Classes.h"
#include "platform/text/Format.h"
#include "services/Utili2_log.h"
#include "services/tool_inifile_.h"

namespace {

const char* const kGroup = "Gruppe";

bool IsBracketLine(const AnsiString& s) { return !s.empty() && s[0] == '['; }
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
  bool Value(int64_t header, const AnsiString& Ident, AnsiString& out) const {
    if (header < 0) return false;
    const size_t end = End(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      const AnsiString& line = lines_[i];
      const size_t eq = line.find('=');
      if (eq != Ident.size()) continue;
      if (AnsiUpperCase(line.substr(0, eq)) == AnsiUpperCase(Ident)) {
        out = line.substr(eq + 1);
        return true;
      }
    }
    return false;
  }
  AnsiString String(int64_t header, const AnsiString& Ident, const AnsiString& Default) const {
    AnsiString v;
    return Value(header, Ident, v) ? v : Default;
  }
  // As TIniFile2::ReadInteger: cut before a ",", bad text 0.
  int64_t Integer(int64_t header, const AnsiString& Ident, int64_t Default) const {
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

void AddKeyLines(std::vector<AnsiString>& out, const AnsiString& section,
                 const std::vector<std::pair<const char*, AnsiString>>& keys) {
  if (!out.empty() && !out.back().empty()) out.push_back("");
  out.push_back("[" + section + "]");
  for (const auto& [k, v] : keys) out.push_back(AnsiString(k) + "=" + v);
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
      e.Name = AnsiUpperCase(ini.String(h, "Name", ""));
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

  std::unordered_set<AnsiString> targets;
  targets.reserve(index_.size() * 2 + 16);
  targets.insert(AnsiUpperCase(kGroup));
  for (size_t n = 0; n < index_.size(); ++n) targets.insert("FILE" + IntToStr(static_cast<int64_t>(n)));

  // The lines as a list: erasing a section then costs its own length.
  std::list<AnsiString> lines;
  std::unordered_map<AnsiString, std::list<AnsiString>::iterator> headers;
  for (int i = 0; i < count; ++i) {
    lines.push_back(list->Get(i));
    const AnsiString& line = lines.back();
    if (!IsHeaderLine(line)) continue;
    const AnsiString key = AnsiUpperCase(line.substr(1, line.size() - 2));
    if (!targets.count(key)) continue;
    // A section written twice: the second would take the new keys; leave that to TIniFile2.
    if (!headers.emplace(key, std::prev(lines.end())).second) {
      SaveKeyByKey(Ini);
      return;
    }
  }

  // As EraseSection, in the same order: the header and its lines up to the first empty line or
  // the next "[" line go; then an empty line goes when one of its neighbours is empty too.
  auto erase = [&](const AnsiString& key) {
    const auto found = headers.find(key);
    if (found == headers.end()) return;
    auto it = lines.erase(found->second);
    while (it != lines.end() && !it->empty() && !IsBracketLine(*it)) it = lines.erase(it);
    if (it != lines.end() && it->empty()) {
      const bool before = it != lines.begin() && std::prev(it)->empty();
      const bool after = std::next(it) != lines.end() && std::next(it)->empty();
      if (before || after) lines.erase(it);
    }
  };
  erase(AnsiUpperCase(kGroup));
  for (size_t n = 0; n < index_.size(); ++n) erase("FILE" + IntToStr(static_cast<int64_t>(n)));

  std::vector<AnsiString> out;
  out.reserve(lines.size() + index_.size() * 5 + 8);
  for (AnsiString& l : lines) out.push_back(std::move(l));

  AddKeyLines(out, kGroup,
              {{"Namen", categories_}, {"Anzahl", IntToStr(static_cast<int64_t>(index_.size()) - 1)}});
  for (size_t n = 0; n < index_.size(); ++n)
    AddKeyLines(out, "File" + IntToStr(static_cast<int64_t>(n)), EntryKeys(index_[n]));

  list->BeginUpdate();
  list->Clear();
  list->SetCapacity(static_cast<int>(out.size()));
  for (AnsiString& l : out) list->Add(l);
  list->EndUpdate();
  Ini.SetModified(true);
  Ini.FindSection("\n");  // no header has that name: drops the ini file's section cache
}
