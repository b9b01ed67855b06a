/*
 * Implements the collection commands, each of which checks its input, asks through the callbacks
 * kept in p_, changes the collection c_ or a file in the archive folder, and reports what the view
 * must redo in a TCommandResult. Archive titles reach their files through ArchivePathW, which
 * takes one of three routes: titles with kept characters, plain titles, and titles carrying a bare
 * "?" that must be matched against the folder's wide names. MessageBoxPrompts connects AskYesNo
 * and Show to the program's message dialogs. The tree's move rules and the title check are free
 * functions used by the view.
 */
#include "catalogue/Pelor_commands.h"

#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// The prompt line shown by every input dialog, for categories and archives alike.
const AnsiString kPrompt = "Neuer Name";

// Drops each character that occurs anywhere in chars, e.g. Without("A #B", " #") gives "AB".
AnsiString Without(const AnsiString& s, const AnsiString& chars) {
  AnsiString out;
  out.reserve(s.size());
  for (char ch : s)
    if (chars.find(ch) == AnsiString::npos) out.push_back(ch);
  return out;
}

// Case-blind, so any spelling of kNewCategory counts as the protected category.
bool IsNew(const AnsiString& Name) { return AnsiSameText(Name, kNewCategory); }

AnsiString EmptyNameText() { return A("Der Name der Kategorie darf nicht leer sein."); }

// "\" would split the tree path and "|" the information line.
bool HasPathCharacters(const AnsiString& name) {
  return name.find_first_of("\\|") != AnsiString::npos;
}
AnsiString PathCharactersText() {
  return A("Der Name der Kategorie darf die Zeichen \\ und | nicht enthalten.");
}

// The archive file of a title from the folder listing. A title keeps the characters of a file
// name that have no 1252 form, so it names its file exactly; a title with a bare "?" for such
// a character is matched against the listing's wide names. Empty when no file or more than one
// fits.
WideString ArchivePathW(const AnsiString& dir, const AnsiString& title, size_t& matches) {
  matches = 0;
  const WideString dirW = AnsiToWide(dir);
  // The kept form names the file exactly, so the result is a single existence check: one match
  // gives the path, none gives an empty string.
  if (HasKeptCharacters(title)) {
    const WideString path = dirW + ArchiveTitleWide(title) + u".plr";
    matches = FileExists(path) ? 1 : 0;
    return matches == 1 ? path : WideString();
  }
  // A plain title maps straight to its ANSI file name; the path is returned with matches 0 even
  // when the file is absent, and the caller's DeleteFile or MoveFile then reports the failure.
  if (title.find('?') == AnsiString::npos) {
    const WideString path = AnsiToWide(ArchiveFileName(dir, title));
    matches = FileExists(path) ? 1 : 0;
    return path;
  }
  WideString found;
  TSearchRecW rec;
  // Every .plr in the folder is converted to 8-bit and compared with the title. All matches are
  // counted but only the first path is kept, so two fitting files give an empty result and a count
  // of 2 for UnreachableText.
  if (FindFirstW(dirW + u"*.plr", rec)) {
    do {
      // Directories are skipped, and so are names of four characters or fewer, which have no title
      // in front of ".plr".
      if ((rec.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0 || rec.Name.size() <= 4) continue;
      if (WideToAnsi(rec.Name.substr(0, rec.Name.size() - 4)) != title) continue;
      if (++matches == 1) found = dirW + rec.Name;
    } while (FindNextW(rec));
    FindCloseW(rec);
  }
  return matches == 1 ? found : WideString();
}

// Whether a title from the listing may name a file: as a file name, with "?" standing for
// characters the 8-bit text cannot show.
bool IsListedTitle(const AnsiString& title) {
  // Each "?" stands for a character of the real name, so it is replaced by "_" to pass
  // IsValidArchiveTitle, which refuses "?"; any other forbidden character still makes the title
  // fail.
  AnsiString t = title;
  for (char& ch : t)
    if (ch == '?') ch = '_';
  return IsValidArchiveTitle(t);
}

// A count above one means the title is ambiguous; zero means no file fits.
AnsiString UnreachableText(size_t matches) {
  return matches > 1
             ? A("Der Name des Archivs enthält Zeichen, die hier nicht dargestellt werden können, "
                 "und passt auf mehrere Dateien. Bitte benennen Sie die Datei im Dateimanager um.")
             : A("Konnte die Datei nicht finden.");
}

}  // namespace

TCollectionPrompts MessageBoxPrompts() {
  TCollectionPrompts p;
  // Archive titles in the texts keep their characters without a 1252 form: shown whole.
  p.AskYesNo = [](TPromptType type, const AnsiString& text) {
    // Warnung gets the warning icon; every other type gets the confirmation icon.
    const uint8_t t = type == TPromptType::Warnung ? mtWarning : mtConfirmation;
    return MessageDialog(KeptTextWide(text), t, mbYes | mbNo) == mrYes;
  };
  p.Show = [](const AnsiString& text) { MessageDialog(KeptTextWide(text), mtInformation, mbOK); };
  return p;
}

// The wide form is checked, so characters kept as "?{XXXX}" are tested as the characters they
// stand for rather than as "?".
bool IsValidArchiveTitle(const AnsiString& Title) {
  const WideString title = ArchiveTitleWide(Title);
  if (title.empty() || title == u"." || title == u"..") return false;
  for (WideChar ch : title)
    if (ch < 32 || WideString(u"\\/:*?\"<>|").find(ch) != WideString::npos) return false;
  return true;
}

// Only archive items (level 1) in the overview may be dragged or moved; up and down also need a
// sibling on that side.
bool CanMoveTreeItem(bool Overview, int Level) { return Overview && Level == 1; }
bool CanMoveTreeItemUp(bool Overview, int Level, bool HasPreviousSibling) {
  return Overview && Level == 1 && HasPreviousSibling;
}
bool CanMoveTreeItemDown(bool Overview, int Level, bool HasNextSibling) {
  return Overview && Level == 1 && HasNextSibling;
}

TCollectionCommands::TCollectionCommands(TArchiveCollection& Collection, TCollectionPrompts Prompts)
    : c_(Collection), p_(std::move(Prompts)) {}

// The value round-trips through the wide form of the dialog; an unset Input counts as a cancel and
// leaves value untouched.
bool TCollectionCommands::Input(const AnsiString& caption, AnsiString& value) {
  WideString v = AnsiToWide(value);
  if (!p_.Input || !p_.Input(caption, kPrompt, v)) return false;
  value = WideToAnsi(v);
  return true;
}

// KeptTextWide and KeptText round-trip the "?{XXXX}" forms, so an unchanged answer gives back the
// same title.
bool TCollectionCommands::InputKept(const AnsiString& caption, AnsiString& value) {
  WideString v = KeptTextWide(value);
  if (!p_.Input || !p_.Input(caption, kPrompt, v)) return false;
  value = KeptText(v);
  return true;
}

// An unset AskYesNo counts as No, so deleting commands stop without acting.
bool TCollectionCommands::Ask(TPromptType type, const AnsiString& text) {
  return p_.AskYesNo && p_.AskYesNo(type, text);
}

// Without a Show callback the message only reaches the log.
void TCollectionCommands::Show(const AnsiString& text) {
  if (p_.Show)
    p_.Show(text);
  else
    LogLine(text, 0);
}

TCommandResult TCollectionCommands::NewCategory() {
  TCommandResult r;
  AnsiString answer;
  if (!Input("Neue Kategorie anlegen", answer)) return r;
  // The answer is trimmed first, then every blank and "#" is removed wherever it occurs, e.g. " My
  // Cat#1 " becomes "MyCat1".
  const AnsiString name = Without(Trim(answer), " #");
  if (name.empty()) {
    Show(EmptyNameText());
    return r;
  }
  if (HasPathCharacters(name)) {
    Show(PathCharactersText());
    return r;
  }
  // A non-empty result means the name already exists; that returned spelling, not the typed one,
  // is selected.
  const AnsiString existing = c_.SpelledCategory(name);
  if (!existing.empty()) {
    Show(TemplateText(A("Die Kategorie \"%a\" existiert schon."), name));
    r.Select = existing;
    return r;
  }
  c_.AppendCategory(name);
  r.Changed = true;
  r.Select = name;
  return r;
}

TCommandResult TCollectionCommands::RenameCategory(const AnsiString& Name) {
  TCommandResult r;
  if (IsNew(Name)) return r;
  AnsiString answer = Name;
  if (!Input("Kategorie umbenennen", answer)) return r;
  // Only "#" is removed here and inner blanks stay; the second Trim catches blanks exposed by the
  // removal, e.g. "# Neuer Name" becomes "Neuer Name".
  const AnsiString name = Trim(Without(Trim(answer), "#"));
  if (name.empty()) {
    Show(EmptyNameText());
    return r;
  }
  if (HasPathCharacters(name)) {
    Show(PathCharactersText());
    return r;
  }
  // An identical answer ends the command without reporting a change.
  if (name == Name) return r;
  // A change of letter case alone skips the existence check, because the match found would be the
  // category itself.
  if (!AnsiSameText(name, Name) && c_.HasCategory(name)) {
    Show("Der Name existiert bereits.");
    return r;
  }
  c_.RecategorizeEntries(Name, name);
  c_.ReplaceCategory(Name, name);
  r.Changed = true;
  r.Select = name;
  return r;
}

TCommandResult TCollectionCommands::DeleteCategory(const AnsiString& Name) {
  TCommandResult r;
  if (IsNew(Name)) {
    Show(A("Sie können diese Kategorie nicht löschen."));
    return r;
  }
  // The overview is built afresh, so the check sees the archives in the folder now; a category
  // absent from the overview counts as empty.
  const TOverview ov = c_.BuildOverview();
  const TOverviewCategory* cat = ov.FindCategory(Name);
  if (cat && !cat->Rows.empty()) {
    Show(TemplateText(A("Die Kategorie \"%a\" ist nicht leer."), Name));
    return r;
  }
  if (!Ask(TPromptType::Warnung, TemplateText(A("Kategorie \"%a\" löschen?"), Name))) return r;
  c_.RemoveCategory(Name);
  c_.RecategorizeEntries(Name, "NEU");
  r.Changed = true;
  return r;
}

TCommandResult TCollectionCommands::DeleteArchiveFile(const AnsiString& Title) {
  TCommandResult r;
  // Titles come from the folder listing; anything else never reaches outside the folder.
  if (!IsListedTitle(Title)) {
    LogLine(A("Archiv mit ungültigem Namen nicht gelöscht: ") + Title, 0);
    return r;
  }
  // This path only fills the question; the file actually deleted is the one ArchivePathW resolves.
  const AnsiString path = c_.ArchiveDir + Title + ".plr";
  if (!Ask(TPromptType::Warnung, TemplateText(A("Archiv \"%a\" löschen?"), path))) return r;
  size_t matches = 0;
  const WideString file = ArchivePathW(c_.ArchiveDir, Title, matches);
  // Only titles with "?" need exactly one match; for other titles a missing file surfaces as a
  // failed DeleteFile.
  if (Title.find('?') != AnsiString::npos && matches != 1) {
    Show(UnreachableText(matches));
    return r;
  }
  // A negative value means the attributes could not be read, and then no read-only question is
  // asked.
  const int attr = FileGetAttr(file);
  bool cleared = false;
  if (attr >= 0 && (attr & FILE_ATTRIBUTE_READONLY) != 0) {
    if (!Ask(TPromptType::Bestaetigen, A("Die Datei enthält das Nur-Lesen Attribut. Trotzdem löschen?"))) return r;
    // cleared records whether the attribute was changed, so a failed delete can restore the
    // original attributes.
    cleared = SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
  }
  if (!DeleteFile(file)) {
    if (cleared) SetFileAttributesW(file.c_str(), static_cast<DWORD>(attr));
    Show(A("Konnte die Datei nicht löschen."));
    return r;
  }
  // Icon and index entry stay: a copy put back keeps its category and place.
  r.Changed = true;
  return r;
}

TCommandResult TCollectionCommands::RenameArchive(const AnsiString& Title) {
  TCommandResult r;
  if (!IsListedTitle(Title)) {
    LogLine(A("Archiv mit ungültigem Namen nicht umbenannt: ") + Title, 0);
    return r;
  }
  // The dialog shows the title whole; characters without a 1252 form stay kept in the answer.
  AnsiString answer = Title;
  if (!InputKept("Archiv umbenennen", answer)) return r;
  const AnsiString title = Trim(answer);
  // An empty or unchanged answer ends the command without a message.
  if (title.empty() || title == Title) return r;
  if (!IsValidArchiveTitle(title)) {
    Show(A("Der Name darf keines der Zeichen \\ / : * ? \" < > | enthalten."));
    return r;
  }
  // The target is built from the wide form of the new title, and an existing file there makes the
  // rename refuse rather than touch it.
  const WideString target = AnsiToWide(c_.ArchiveDir) + ArchiveTitleWide(title) + u".plr";
  if (FileExists(target)) {
    Show(TemplateText(A("Das Archiv \"%a\" existiert schon."), title));
    return r;
  }
  size_t matches = 0;
  const WideString source = ArchivePathW(c_.ArchiveDir, Title, matches);
  if (Title.find('?') != AnsiString::npos && matches != 1) {
    Show(UnreachableText(matches));
    return r;
  }
  if (!MoveFile(source, target)) {
    Show(A("Es ist ein Fehler aufgetreten."));
    return r;
  }
  // Index entries are renamed only after the file has moved, so a failed move leaves the index as
  // it was.
  c_.RenameEntries(Title, title);
  r.Changed = true;
  r.Select = title;
  return r;
}

TCommandResult TCollectionCommands::MoveArchive(const AnsiString& Title, const AnsiString& TargetCategory) {
  TCommandResult r;
  if (TargetCategory.empty()) return r;
  // An archive without an index entry first gets one in "NEU". The category is stored upper-cased,
  // as Load stores it.
  TDatinf* e = c_.FindEntry(Title);
  if (!e) e = &c_.AddEntry(Title, "NEU");
  e->Kategorie = AnsiUpperCase(TargetCategory);
  r.Changed = true;
  r.Select = Title;
  // Place 1 selects the elsewhere image; any other place selects the inventory image.
  r.Image = e->Ort == 1 ? kImageElsewhere : kImageInInventory;
  return r;
}

TCommandResult TCollectionCommands::SetPlace(const AnsiString& Title, bool Elsewhere, const AnsiString& Orttext,
                                             const AnsiString& Seit) {
  TCommandResult r;
  // Elsewhere is passed as place 1 and inventory as place 0; the collection returns the row's new
  // image.
  r.Image = c_.SetPlace(Title, Elsewhere ? 1 : 0, Orttext, Seit);
  r.Changed = true;
  return r;
}
