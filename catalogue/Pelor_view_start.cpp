// The main window's start (ini file, settings, collection, file association, command line)
// and end (save question, ini file written).
#include "catalogue/Pelor_.h"
#include "catalogue/Pelorunit_.h"
#include "controls/tool_bar_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "platform/system/Files.h"
#include "platform/system/Find.h"
#include "platform/system/FolderLock.h"
#include "platform/system/Paths.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

AnsiString WithSlash(AnsiString d) {
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

}  // namespace

void TMainform::FormShow() {
  if (Terminating || started_) return;
  started_ = true;
  Stil.Modern = true;
  for (int i = 0; i < Screen()->FormCount(); ++i) ApplyFormStyle(Screen()->Forms(i));
  // The panel around the tool bar and the logo takes the bar's colour.
  ToolPanel->SetColor(myToolBar1->Color());

  std::unique_ptr<TIniFile2> ini = OpenFormIni(this, true, "");
  saver_.FileName = ini->FileName();
  // One program writes a data folder that several users or machines reach; another one that
  // holds it is named below, and this one leaves the ini file to it.
  TFolderLockHolder holder;
  const AnsiString iniName = ini->FileName();
  const size_t dot = iniName.find_last_of('.');
  shared_ = TryFolderLock((dot == AnsiString::npos ? iniName : iniName.substr(0, dot)) + ".lock", holder) ==
            TFolderLock::Held;
  settings_.LoadSettings(*ini);
  main_.Load(*ini);
  Memo1->SetHeight(static_cast<int>(std::max<int64_t>(40, main_.Memo)));
  Memo1->SetColor(static_cast<TColor>(settings_.MemoFarbeBack));
  Memo1->Font()->SetColor(static_cast<TColor>(settings_.MemoFarbeText));
  list->Columns()->GetColumn(kColSize)->SetVisible(main_.Dateigroesse);
  list->Columns()->GetColumn(kColDate)->SetVisible(main_.Datum);
  main_.Baumbreite = TreeWidthFor(main_.Baumbreite, Width());
  tree->SetWidth(static_cast<int>(main_.Baumbreite));
  collection_.Load(*ini);
  collection_.UseCategories = main_.Kategorie;
  ini.reset();

  ShowProgramLogo();
  settings_.CheckArchiveDir(ProgrammInfo.DataDir);
  archiveDir_ = WithSlash(settings_.ArchiveDir());
  if (archiveDir_.size() < 3) archiveDir_ = WithSlash(ProgrammInfo.DataDir);
  collection_.ArchiveDir = archiveDir_;
  overviewFolder_ = archiveDir_;
  SetModified(false);
  LogLine("Mainshow", 0);
  SetCaption(ProgrammInfo.TitleVersion.empty() ? ProgrammInfo.Title : ProgrammInfo.TitleVersion);

  try {
    const AnsiString exe = ProgrammInfo.ExeDir + ProgrammInfo.Name + ".exe";
    const AnsiString command = ProgrammInfo.ExeDir + ProgrammInfo.Name + " %L";
    RegisterFileType("plr", "plrfile", "PLR-Datei", exe);
    RegisterCommand("plrfile", "open", AnsiString(), command);
    RegisterCommand("plrfile", "add", WideToAnsi(TranslateText(W("Zum Archiv hinzufügen"))), command);
  } catch (...) {
    LogLine("Dateizuordnung nicht eingetragen", 0);
  }

  viewMode_ = kViewForceSwitch;
  SetViewMode(kViewOverview);

  const WideString tail = Trim(CommandTail);
  if (!tail.empty()) {
    const AnsiString file = ResolveCommandLineArchive(tail);
    if (!file.empty()) OpenArchive(file);
  }
  RefreshView();
  SetupListColumns();
  PlaceLogo();
  InstanceWatch->SetEnabled(true);
  if (shared_) {
    const AnsiString dir = iniName.substr(0, iniName.find_last_of('\\') + 1);
    auto named = [](const AnsiString& s) { return s.empty() ? A("unbekannt") : "\"" + s + "\""; };
    LogLine("Datenordner belegt von " + holder.User + "@" + holder.Machine + ": " + dir, 0);
    MessageDialog("Der Datenordner " + dir + " wird schon vom Benutzer " + named(holder.User) + " auf dem Rechner " +
                      named(holder.Machine) + A(" benutzt.\r\nÄnderungen an Kategorien, Archivliste und "
                                                 "Einstellungen werden in diesem Programm nicht gespeichert."),
                  mtWarning, mbOK);
  }
}

// A name without a 1252 form is reached through its short alias; a copy keeps the real name.
AnsiString TMainform::ResolveCommandLineArchive(const WideString& Tail) {
  WideString wide = Trim(Tail);
  if (wide.size() >= 2 && wide.front() == u'"' && wide.back() == u'"') wide = wide.substr(1, wide.size() - 2);
  if (wide.empty()) return AnsiString();
  AnsiString file = WinPathA(wide);
  if (wide.find(u'\\') == WideString::npos) {
    const WideString dir = AnsiToWide(archiveDir_);
    const AnsiString candidates[] = {WinPathA(AnsiToWide(WithSlash(WinPathA(GetCurrentDirW()))) + wide), WinPathA(dir + wide),
                                     WinPathA(dir + wide + u".plr")};
    for (const AnsiString& c : candidates)
      if (FileExists(c)) {
        file = c;
        break;
      }
  }
  if (!FileExists(file) || !IsValidArchive(file)) return AnsiString();
  const size_t slash = file.find_last_of('\\');
  const AnsiString folder = slash == AnsiString::npos ? AnsiString() : file.substr(0, slash + 1);
  if (AnsiUpperCase(folder) == AnsiUpperCase(archiveDir_)) return file;
  if (MessageDialog(W("Möchten Sie das Archiv ihrem Datenbestand hinzufügen?"), mtConfirmation, mbYes | mbNo) != mrYes)
    return file;
  const WideString real = AliasedFileName(file);
  const WideString target = AnsiToWide(archiveDir_) + (real.empty() ? AnsiToWide(file.substr(slash + 1)) : real);
  bool copied = false;
  if (!FileExists(target)) {
    copied = CopyFile(AnsiToWide(file), target, true);
  } else if (MessageDialog(W("Das Archiv existiert bereits. Überschreiben?"), mtWarning, mbYes | mbCancel) == mrYes) {
    copied = CopyFile(AnsiToWide(file), target, false);
  }
  if (!copied) {
    LogLine("Archiv nicht kopiert: " + file, 0);
    return file;
  }
  return WinPathA(target);
}

void TMainform::FormCloseQuery(bool& CanClose) {
  if (viewMode_ != kViewArchive || (!model_.Modified() && !model_.MemoModified())) return;
  // The host ends the run and nobody can answer: the changes are kept as "Ja" keeps them.
  if (Application()->HostEnding()) {
    SaveArchive();
    return;
  }
  CanClose = QuerySaveArchive();
}

void TMainform::FormClose() {
  if (closed_) return;
  closed_ = true;
  LogLine("Mainclose", 0);
  if (Application()->HostEnding()) LogLine("Sitzungsende: " + Application()->HostEndReason(), 0);
  InstanceWatch->SetEnabled(false);
  // The write under way ends first; this one holds everything.
  SaveTimer->SetEnabled(false);
  saver_.Stop();
  if (shared_) {
    LogLine("Datenordner belegt: Einstellungen nicht gespeichert", 0);
    collection_.SetIndex({});
    Terminating = true;
    model_.Close();
    return;
  }
  std::unique_ptr<TIniFile2> ini = SaveFormIni(this, true, "");
  WriteKeptState(*ini);
  collection_.SetIndex({});
  // A failure the run has told already is only logged.
  if (!ini->Save(!saver_.Told())) {
    LogLine("Ini-Datei nicht gespeichert: " + ini->FileName(), 0);
    // A write-protected file was already named by the ini file's own warning.
    const int attr = FileGetAttr(ini->FileName());
    if (!saver_.Told() && (attr < 0 || (attr & FILE_ATTRIBUTE_READONLY) == 0)) {
      AnsiString text = A("Die Einstellungen konnten nicht in der Datei %a gespeichert werden.");
      text.replace(text.find("%a"), 2, ini->FileName());
      MessageDialog(text, mtError, mbOK);
    }
    // Said and logged: the file's own end does not try (and warn) once more.
    ini->SetModified(false);
  }
  ini.reset();
  ReleaseFolderLock();
  Terminating = true;
  model_.Close();
}
