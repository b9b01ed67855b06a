#pragma once
// The overview's commands on the collection: new, rename and delete category; rename and
// delete archive; moving an archive to another category; the place of its carrier. They ask
// the user through TCollectionPrompts, which the main window wires to the input dialog and the
// message boxes and tests script. The main window saves a changed archive and switches to the
// overview before it calls them, and rebuilds its tree and list from the result.
#include <functional>

#include "catalogue/Pelor_collection.h"
#include "platform/text/AnsiText.h"

enum class TPromptType { Warnung, Bestaetigen };

struct TCollectionPrompts {
  // The one-field input dialog: Value comes preset and returns the answer; false on cancel.
  std::function<bool(const AnsiString& Caption, const AnsiString& Prompt, WideString& Value)> Input;
  // A Yes/No message box; true for Yes.
  std::function<bool(TPromptType Type, const AnsiString& Text)> AskYesNo;
  // A message with an OK button.
  std::function<void(const AnsiString& Text)> Show;
};
// The message boxes of the program behind AskYesNo and Show; Input stays unset (cancel) until
// the caller sets the input dialog.
TCollectionPrompts MessageBoxPrompts();

// Texts are passed as the message boxes take them: a template with "%a" followed by "|" and
// its argument ("Archiv \"%a\" löschen?|D:\\A\\CD1.plr"), filled by the translation step. An
// archive title in an argument keeps its characters without a 1252 form as "?{XXXX}"; the
// message boxes show them whole.

// What the view does after a command.
struct TCommandResult {
  bool Changed = false;  // the collection changed: rebuild the view
  AnsiString Select;     // the category or archive to select (empty: keep the selection)
  int Image = -1;        // new image of the affected row (-1: unchanged)
};

class TCollectionCommands {
 public:
  TCollectionCommands(TArchiveCollection& Collection, TCollectionPrompts Prompts);

  // "Neue Kategorie anlegen": the answer trimmed and freed of every blank and "#"; a name with
  // "\" or "|" is refused like an empty one (also on renaming).
  TCommandResult NewCategory();
  // "Kategorie umbenennen" for a top-level item other than "Neu".
  TCommandResult RenameCategory(const AnsiString& Name);
  // Deleting a top-level item: refused for "Neu" and for a category that holds archives (the
  // archive folder is listed afresh); asks before it removes the name from the list. Index
  // entries of archives no longer in the folder move to "NEU", so the category stays gone.
  TCommandResult DeleteCategory(const AnsiString& Name);
  // Deleting an archive: asks, clears a read-only attribute on a second Yes, deletes the file;
  // its icon and its index entry stay.
  TCommandResult DeleteArchiveFile(const AnsiString& Title);
  // "Archiv umbenennen": moves the file, then renames the index entry.
  TCommandResult RenameArchive(const AnsiString& Title);
  // Drop on the overview's tree: the archive gets the category of the target (an archive
  // item's category, or the category item itself).
  TCommandResult MoveArchive(const AnsiString& Title, const AnsiString& TargetCategory);
  // The information window's OK: place 0 ("Inventar") or 1 ("sonst wo") and its texts.
  TCommandResult SetPlace(const AnsiString& Title, bool Elsewhere, const AnsiString& Orttext,
                          const AnsiString& Seit);

 private:
  bool Input(const AnsiString& caption, AnsiString& value);
  // The same for an archive title: characters without a 1252 form kept as "?{XXXX}".
  bool InputKept(const AnsiString& caption, AnsiString& value);
  bool Ask(TPromptType type, const AnsiString& text);
  void Show(const AnsiString& text);

  TArchiveCollection& c_;
  TCollectionPrompts p_;
};

// Drop rules of the overview's tree (levels: 0 category, 1 archive).
bool CanMoveTreeItem(bool Overview, int Level);
bool CanMoveTreeItemUp(bool Overview, int Level, bool HasPreviousSibling);
bool CanMoveTreeItemDown(bool Overview, int Level, bool HasNextSibling);

// A title the file system takes: not empty, none of \ / : * ? " < > | or control characters,
// neither "." nor "..".
bool IsValidArchiveTitle(const AnsiString& Title);
