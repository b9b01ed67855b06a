/*
 * Keeps the language table as tSprachitem entries owned by list, with byText_ mapping each source
 * text to its entries in table order. Index and Reindex keep that map level with the list, and
 * AddItem refuses an entry whose text, control, form and context all match an existing one.
 * LoadFromStream fills the table from the binary file. Lookup finds the form or frame around a
 * control, picks the most specific entry for the text, collects misses while collection is on, and
 * fills template arguments. TranslateText reaches Lookup through the global Sprachcollector.
 */
#include "services/tools_translate.h"

#include <memory>

#include "platform/classes/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"

TSprachcollector* Sprachcollector = nullptr;

void CreateSprachcollector() {
  // Repeated calls keep the first collector; created without an owner, so no file is loaded and
  // the collection flag is left as it was.
  if (!Sprachcollector) Sprachcollector = new TSprachcollector(nullptr);
}
void FreeSprachcollector() {
  delete Sprachcollector;
  Sprachcollector = nullptr;
}

// The list holds untyped pointers, so entries are deleted through this typed function.
static void DisposeSprachitem(void* p) { delete static_cast<tSprachitem*>(p); }

TSprachcollector::TSprachcollector(TComponent* owner) : TComponent(owner) {
  list.FreeMemItems = true;
  list.DisposeMem = &DisposeSprachitem;
  if (owner) {
    LoadFromFile("C:\\text.dat");
    ProgrammInfo.CollectTexts = true;
  }
}

TSprachcollector::~TSprachcollector() { list.Clear(); }

// Fields are joined with \x01 so they cannot run together: text "a" with control "bc" gives a
// different key than text "ab" with control "c".
static AnsiString ItemKey(const tSprachitem& it) {
  AnsiString k = it.Text;
  for (const AnsiString* s : {&it.ControlName, &it.FormName, &it.Context}) {
    k += '\x01';
    k += *s;
  }
  return k;
}

// indexed_ counts list slots covered by byText_; Reindex compares it with the list count.
void TSprachcollector::Index(tSprachitem* item) {
  byText_[item->Text].push_back(item);
  ++indexed_;
}

// The index follows the list; a list changed from outside is indexed again.
void TSprachcollector::Reindex() {
  // The count is the only test; null slots are counted but not indexed, so the two counts still
  // match after a rebuild.
  if (indexed_ == list.Count()) return;
  byText_.clear();
  indexed_ = 0;
  for (int i = 0; i < list.Count(); ++i)
    if (auto* it = static_cast<tSprachitem*>(list.Get(i))) Index(it);
    else ++indexed_;
}

bool TSprachcollector::AddItem(tSprachitem* Item) {
  if (!Item) return false;
  // Lowercased before the key is built, so duplicates and the lookups, which also lowercase,
  // ignore case in names and context; Text keeps its case.
  Item->ControlName = AnsiLowerCase(Item->ControlName);
  Item->FormName = AnsiLowerCase(Item->FormName);
  Item->Context = AnsiLowerCase(Item->Context);
  Reindex();
  const AnsiString key = ItemKey(*Item);
  // An equal key needs an equal Text, so only that text's bucket is searched.
  auto found = byText_.find(Item->Text);
  if (found != byText_.end())
    for (const tSprachitem* e : found->second)
      if (ItemKey(*e) == key) return false;
  list.Add(Item);
  Index(Item);
  // Set for every added entry; LoadFromStream clears it after a complete load.
  Changed = true;
  return true;
}

void TSprachcollector::CollectText(const AnsiString& Text, const AnsiString& FormName,
                                   const AnsiString& Context, const AnsiString& ControlName) {
  // A refused duplicate still belongs to the caller, hence the delete.
  auto* item = new tSprachitem{Text, WideString(), ControlName, FormName, Context};
  if (!AddItem(item)) delete item;
}

void TSprachcollector::LoadFromFile(const AnsiString& FileName) {
  if (!FileExists(FileName)) return;
  try {
    TFileStream fs(FileName, fmOpenRead);
    LoadFromStream(fs);
  } catch (const std::exception&) {
    // An unreadable file counts as missing.
  }
}

namespace {
bool ReadU16(TStream& s, uint16_t& v) {
  uint8_t b[2];
  if (s.Read(b, 2) != 2) return false;
  // Little-endian: bytes 0x34, 0x12 give 0x1234.
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}
bool ReadStr(TStream& s, AnsiString& out) {
  uint16_t n;
  if (!ReadU16(s, n)) return false;
  // A length of 0 gives an empty string and skips the read.
  out.assign(n, '\0');
  return n == 0 || s.Read(out.data(), n) == n;
}
bool ReadWide(TStream& s, WideString& out) {
  uint16_t n;
  if (!ReadU16(s, n)) return false;
  out.clear();
  out.reserve(n);
  // Each code unit is two little-endian bytes; a short stream fails part way and leaves out partly
  // filled.
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t c;
    if (!ReadU16(s, c)) return false;
    out.push_back(static_cast<WideChar>(c));
  }
  return true;
}
int CountFromText(const AnsiString& s) {
  // Empty, over nine digits, or any non-digit gives 0, so no entries are read; nine digits always
  // fit an int. "12" gives 12.
  if (s.empty() || s.size() > 9) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}
}  // namespace

void TSprachcollector::LoadFromStream(TStream& Stream) {
  // Rewinds so the header is read even if the stream was already advanced.
  Stream.Seek(0, soFromBeginning);
  AnsiString id, ver, cnt;
  if (!ReadStr(Stream, id) || id != "ZUL") {
    ShowInfoMessage(W("Sprachcollector.Kennung ungültig"));
    return;
  }
  if (!ReadStr(Stream, ver) || ver != "Ver1") {
    ShowInfoMessage(W("Sprachcollector.Version ungültig"));
    return;
  }
  // The result is not checked; a failed read leaves cnt empty and the count 0.
  ReadStr(Stream, cnt);
  const int n = CountFromText(cnt);
  Reindex();
  for (int i = 0; i < n; ++i) {
    auto item = std::make_unique<tSprachitem>();
    uint16_t marker = 0;
    bool ok = ReadStr(Stream, item->FormName) && ReadStr(Stream, item->ControlName) &&
              ReadStr(Stream, item->Context) && ReadStr(Stream, item->Text) &&
              ReadWide(Stream, item->Translation) && ReadU16(Stream, marker);
    // Entries read before a broken one stay in the table and Changed keeps its old value; the
    // broken entry is freed by its unique_ptr.
    if (!ok || marker != 2008) {
      ShowInfoMessage(W("Sprachcollector.interner Fehler"));
      return;
    }
    tSprachitem* p = item.release();
    list.Add(p);
    Index(p);
  }
  Changed = false;
}

// ---------------------------------------------------------------- templates

bool SplitTemplate(const WideString& Text, WideString& Template, WideString& Arg1,
                   WideString& Arg2, WideString& Arg3) {
  Template.clear();
  Arg1.clear();
  Arg2.clear();
  Arg3.clear();
  // Only text holding "%a" is a template, and the separator must lie behind the first "%a".
  const size_t a = Text.find(u"%a");
  if (a == WideString::npos) return false;
  // BEL first: TemplateText joins with it, and an argument may hold "|".
  WideChar sep = u'\x07';
  size_t p = Text.find(sep);
  // "Hi %a|Bob" gives Template "Hi %a" and Arg1 "Bob"; "x|y %a" has no separator behind "%a" and
  // is not a template.
  if (p == WideString::npos || p < a) {
    sep = u'|';
    p = Text.find(sep);
    if (p == WideString::npos || p < a) return false;
  }
  Template = Text.substr(0, p);
  size_t start = p + 1;
  size_t q = Text.find(sep, start);
  if (q == WideString::npos) {
    Arg1 = Text.substr(start);
    return true;
  }
  Arg1 = Text.substr(start, q - start);
  start = q + 1;
  q = Text.find(sep, start);
  if (q == WideString::npos) {
    Arg2 = Text.substr(start);
    return true;
  }
  Arg2 = Text.substr(start, q - start);
  // Further separators stay inside Arg3: "%a|1|2|3|4" gives Arg3 "3|4".
  Arg3 = Text.substr(q + 1);
  return true;
}

WideString FillTemplate(const WideString& Template, const WideString& Arg1, const WideString& Arg2,
                        const WideString& Arg3, bool KeepEmpty) {
  WideString r;
  r.reserve(Template.size() + Arg1.size() + Arg2.size() + Arg3.size());
  for (size_t i = 0; i < Template.size(); ++i) {
    // A "%" at the very end, or before another letter, is copied unchanged.
    if (Template[i] == u'%' && i + 1 < Template.size()) {
      const WideString* arg = nullptr;
      switch (Template[i + 1]) {
        case u'a': arg = &Arg1; break;
        case u'b': arg = &Arg2; break;
        case u'c': arg = &Arg3; break;
        default: break;
      }
      if (arg && !(KeepEmpty && arg->empty())) {
        r += *arg;
        // Skips the placeholder letter; the inserted argument is never scanned again.
        ++i;
        continue;
      }
    }
    r += Template[i];
  }
  return r;
}

WideString TemplateText(const WideString& Template, const WideString& Arg1, const WideString& Arg2,
                        const WideString& Arg3) {
  WideString r = Template + u'\x07' + Arg1;
  // An empty Arg2 is still joined when Arg3 is set, so Arg3 stays third: ("%a %c","x","","z")
  // yields four parts.
  if (!Arg2.empty() || !Arg3.empty()) r += u'\x07' + Arg2;
  if (!Arg3.empty()) r += u'\x07' + Arg3;
  return r;
}

AnsiString TemplateText(const AnsiString& Template, const AnsiString& Arg1, const AnsiString& Arg2,
                        const AnsiString& Arg3) {
  return WideToAnsi(TemplateText(AnsiToWide(Template), AnsiToWide(Arg1), AnsiToWide(Arg2), AnsiToWide(Arg3)));
}

WideString FillTemplate(const WideString& Text) {
  WideString tmpl, a1, a2, a3;
  if (!SplitTemplate(Text, tmpl, a1, a2, a3)) return Text;
  return FillTemplate(tmpl, a1, a2, a3, false);
}

// ---------------------------------------------------------------- lookup

static bool IsFrameClass(const TObject* o) {
  // Walks the class chain, comparing names without regard to case.
  for (const TClassInfo* c = o->ClassInfo(); c; c = c->Parent)
    if (AnsiSameText(c->Name, "tmyFrame")) return true;
  return false;
}

WideString TSprachcollector::Lookup(const WideString& Text, const AnsiString& Context,
                                    TComponent* Control) {
  AnsiString controlName, formName;
  if (Control) {
    controlName = AnsiLowerCase(Control->Name());
    // Climbs visual parents, or owners for non-controls, to the nearest form or frame; none found
    // leaves formName empty.
    for (TComponent* c = Control; c;) {
      if (c->Is<TCustomForm>() || IsFrameClass(c)) {
        formName = AnsiLowerCase(c->Name());
        break;
      }
      if (auto* ctl = As<TControl>(c)) c = ctl->Parent();
      else c = c->Owner();
    }
  }
  const AnsiString context = AnsiLowerCase(Context);

  WideString tmpl, a1, a2, a3;
  const bool isTemplate = SplitTemplate(Text, tmpl, a1, a2, a3);
  // Without translation a template is still collected under its template text, then filled with
  // KeepEmpty off.
  if (isTemplate && !ProgrammInfo.Translate) {
    if (ProgrammInfo.CollectTexts) CollectText(WideToAnsi(tmpl), formName, Context, controlName);
    return FillTemplate(tmpl, a1, a2, a3, false);
  }

  WideString result = isTemplate ? tmpl : Text;
  const AnsiString key = WideToAnsi(result);
  // Empty text and "-" skip the table and go to the collection step below.
  if (ProgrammInfo.Translate && !result.empty() && key != "-") {
    Reindex();
    auto found = byText_.find(key);
    const tSprachitem* hit = nullptr;
    // First entry in table order that the condition accepts.
    auto firstWhere = [&](auto pred) -> const tSprachitem* {
      if (found == byText_.end()) return nullptr;
      for (const tSprachitem* e : found->second)
        if (pred(*e)) return e;
      return nullptr;
    };
    // Tried from most to least specific: control, context and form; control and context; context
    // alone; then any entry with this text.
    if (Control)
      hit = firstWhere([&](const tSprachitem& e) {
        return e.ControlName == controlName && e.Context == context && e.FormName == formName;
      });
    if (!hit && Control)
      hit = firstWhere([&](const tSprachitem& e) {
        return e.ControlName == controlName && e.Context == context;
      });
    if (!hit && !context.empty())
      hit = firstWhere([&](const tSprachitem& e) { return e.Context == context; });
    if (!hit) hit = firstWhere([](const tSprachitem&) { return true; });
    // A hit with an empty translation returns an empty result.
    if (hit) result = hit->Translation;
    else if (ProgrammInfo.CollectTexts) CollectText(key, formName, Context, controlName);
    // KeepEmpty leaves "%b" or "%c" standing when its argument is missing.
    return FillTemplate(result, a1, a2, a3, true);
  }
  if (ProgrammInfo.CollectTexts) CollectText(key, formName, Context, controlName);
  return FillTemplate(result, a1, a2, a3, true);
}

WideString TranslateText(const WideString& Text, const AnsiString& Context, TComponent* Control) {
  // Single characters without context, and any text while no collector exists, come back
  // unchanged.
  if (Text.empty() || (Text.size() == 1 && Context.empty()) || !Sprachcollector) return Text;
  return Sprachcollector->Lookup(Text, Context, Control);
}

AnsiString TranslateTextA(const AnsiString& Text, const AnsiString& Context, TComponent* Control) {
  return WideToAnsi(TranslateText(AnsiToWide(Text), Context, Control));
}
