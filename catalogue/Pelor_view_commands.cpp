// The main window's commands: new and updated archive, the collection's commands, and the
// commands whose windows the main window opens.
#include "catalogue/Archivinfo_.h"
#include "catalogue/Info_.h"
#include "catalogue/NeueDatei_road.h"
#include "catalogue/NeueDatei_window.h"
#include "catalogue/Pelor_.h"
#include "catalogue/SuchText_.h"
#include "catalogue/abziehen_.h"
#include "catalogue/einstell_window.h"
#include "controls/WartenForm_.h"
#include "controls/tool_inputdialog_.h"
#include "listview/tool_view_.h"
#include "platform/system/Files.h"
#include "services/Utili2_shell.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// Builds the callbacks NeueDateierstellen uses to talk to the user. Every wait callback checks
// WartenForm for null first. The step, text and stop callbacks also require Running(), so a road
// that steps or stops without a started wait window leaves the form alone.
TRoadUi WindowRoadUi() {
  TRoadUi ui;
  ui.Ask = NeueDateiAsk;
  ui.ShowInfoMessage = [](const AnsiString& t) { ShowInfoMessage(KeptTextWide(t)); };
  ui.ShowError = [](const AnsiString& t) { MessageDialog(KeptTextWide(t), mtError, mbOK); };
  ui.WaitStart = [](const AnsiString& t) {
    if (WartenForm) WartenForm->Start(t, wmCount, false);
  };
  ui.WaitStep = [](const AnsiString& t) {
    if (!WartenForm || !WartenForm->Running()) return;
    // Empty text keeps the wait window's current text and only advances its step.
    if (!t.empty()) WartenForm->SetText(t);
    WartenForm->Step();
  };
  ui.WaitText = [](const AnsiString& t) {
    if (WartenForm && WartenForm->Running()) WartenForm->SetText(t);
  };
  ui.WaitStop = [] {
    if (WartenForm && WartenForm->Running()) WartenForm->Stop();
  };
  return ui;
}

}  // namespace

// ---- new or updated archive ----------------------------------------------------------------

static void RunRoad(TMainform* f, bool update) {
  // The window is made on first use only and kept in the main form, so later runs reuse it;
  // AfterConstruction follows the construction.
  if (!f->NeueDateiWindow) {
    f->NeueDateiWindow = new TNeueDatei(Application());
    f->NeueDateiWindow->AfterConstruction();
  }
  // The road works on a copy taken from both settings objects. TakeRoadSettings writes its changes
  // back after NeueDateierstellen returns.
  TRoadSettings road = RoadSettingsFrom(f->Settings(), f->MainSettings());
  TRoadHost host;
  host.QuerySaveArchive = [f] { return f->QuerySaveArchive(); };
  host.OpenSettings = [f] { f->Einstellungen1Click(); };
  // The switch happens only when another mode is shown, so an overview that is already up is not
  // switched again.
  host.SetOverview = [f] {
    if (f->ViewMode() != kViewOverview) f->SetViewMode(kViewOverview);
  };
  host.ShowDialog = NeueDateiDialogSeam(f->NeueDateiWindow);
  host.DirDialog = SharedFolderDialog;
  host.ArchiveSaved = [f] { f->SetModified(false); };
  host.EnterIndex = IndexEntrySeam(f->Collection());
  // The view is refreshed before the selection, so SelectOverviewItem searches the rows the
  // refresh produced; ArchiveTitleOf turns the wide title back into the collection's name.
  host.ShowArchive = [f](const WideString& title) {
    f->ForgetLastShown();
    f->RefreshView();
    f->SelectOverviewItem(ArchiveTitleOf(title));
  };
  host.Categories = f->Collection().CategoryNames();
  // With no archive selected, an update returns here: the road does not run, and neither the
  // settings write-back nor CollectionChanged happens.
  if (update) {
    const AnsiString title = f->SelectedArchive();
    if (title.empty()) return;
    host.Update = true;
    host.SelectedTitle = ArchiveTitleWide(title);
    // The category prefers its spelled form and falls back to the stored Kategorie when
    // SpelledCategory returns empty; an archive without a collection entry leaves SelectedKat
    // untouched.
    if (const TDatinf* e = f->Collection().FindEntry(title)) {
      const AnsiString spelled = f->Collection().SpelledCategory(e->Kategorie);
      host.SelectedKat = spelled.empty() ? e->Kategorie : spelled;
    }
  }
  TRoadUi ui = WindowRoadUi();
  NeueDateierstellen(road, host, ui);
  TakeRoadSettings(road, f->MainSettings());
  // Marks the collection changed whatever the road did. The saver ignores this before the window's
  // start, after its close and while the data folder is held elsewhere.
  f->CollectionChanged();
}

void TMainform::NeueDateierstellen1Click() { RunRoad(this, false); }

// Runs only from the overview with an archive selected, and repeats the check RunRoad makes for
// updates.
void TMainform::Archivaktualisieren1Click() {
  if (viewMode_ != kViewOverview || SelectedArchive().empty()) return;
  RunRoad(this, true);
}

// ---- the collection's commands -------------------------------------------------------------

TCollectionCommands TMainform::Commands() {
  // Each call makes a new TCollectionCommands over collection_, with message-box prompts and an
  // input dialog that converts the ANSI caption and prompt to wide text.
  TCollectionPrompts p = MessageBoxPrompts();
  p.Input = [](const AnsiString& caption, const AnsiString& prompt, WideString& value) {
    return InputDialog(AnsiToWide(caption), AnsiToWide(prompt), value);
  };
  return TCollectionCommands(collection_, p);
}

// CollectionChanged runs for every result. Image >= 0 sets the image of the selected row: the tree
// row in category mode, otherwise the list row. Only a result with Changed set rebuilds the
// overview, and an empty Select then selects nothing.
void TMainform::RunCollectionCommand(TCommandResult Result) {
  CollectionChanged();
  if (Result.Image >= 0) {
    tmylistitem* r = main_.Kategorie ? tree->GetSelected() : list->GetSelected();
    if (r) r->SetImageIndex(Result.Image);
    tree->Invalidate();
    list->Invalidate();
  }
  if (!Result.Changed) return;
  RebuildOverview();
  SelectOverviewItem(Result.Select);
}

// Returns false when QuerySaveArchive refuses, so the caller leaves the open archive as it is.
static bool ToOverview(TMainform* f) {
  if (!f->QuerySaveArchive()) return false;
  if (f->ViewMode() != kViewOverview) f->SetViewMode(kViewOverview);
  return true;
}

// A new category needs no selection. It leaves an open archive through ToOverview, while the other
// commands simply return outside the overview.
void TMainform::NeueKategorie1Click() {
  if (!ToOverview(this)) return;
  RunCollectionCommand(Commands().NewCategory());
}

void TMainform::Kategorieumbenennen1Click() {
  const AnsiString cat = SelectedCategory();
  if (viewMode_ != kViewOverview || cat.empty()) return;
  // The open state is read before the command, because the command may rebuild the tree.
  const bool open = tree->GetSelected() && tree->GetSelected()->Expanded();
  RunCollectionCommand(Commands().RenameCategory(cat));
  // The renamed category stays open; it is the one selected.
  if (tmylistitem* r = tree->GetSelected(); open && r && r->GetLevel() == 0) r->SetExpanded(true);
}

void TMainform::Kategorieloeschen1Click() {
  const AnsiString cat = SelectedCategory();
  if (viewMode_ != kViewOverview || cat.empty()) return;
  RunCollectionCommand(Commands().DeleteCategory(cat));
}

void TMainform::Archivloeschen1Click() {
  const AnsiString title = SelectedArchive();
  if (viewMode_ != kViewOverview || title.empty()) return;
  RunCollectionCommand(Commands().DeleteArchiveFile(title));
}

void TMainform::Archivumbenennen1Click() {
  const AnsiString title = SelectedArchive();
  if (viewMode_ != kViewOverview || title.empty()) return;
  RunCollectionCommand(Commands().RenameArchive(title));
}

void TMainform::Verzeichnisneueinlesen1Click() {
  if (viewMode_ != kViewOverview) return;
  // In category mode nothing is kept. In list mode the selected archive is selected again after
  // the rebuild.
  const AnsiString keep = main_.Kategorie ? AnsiString() : SelectedArchive();
  RebuildOverview();
  SelectOverviewItem(keep);
}

// ---- windows of other commands ---------------------------------------------------------------

Teinstellform* TMainform::SettingsWindow() {
  // Made on first use only and kept for later calls.
  if (!EinstellWindow) {
    EinstellWindow = new Teinstellform(Application());
    EinstellWindow->AfterConstruction();
  }
  return EinstellWindow;
}

// Made on first use. Wait and OnPrint are set only while they are still empty, so later calls keep
// the first ones.
TArchivInfoForm* TMainform::ArchiveInfoWindow() {
  if (!ArchivInfoWindow) {
    ArchivInfoWindow = new TArchivInfoForm(Application());
    ArchivInfoWindow->AfterConstruction();
  }
  // It reads the whole archive behind the wait window the opening of an archive shows.
  if (!ArchivInfoWindow->Wait.Start) ArchivInfoWindow->Wait = model_.Progress().Read;
  if (!ArchivInfoWindow->OnPrint)
    ArchivInfoWindow->OnPrint = [this](const TInfoPrintJob& job) {
      // Uses the PrintJob callback when one is set, otherwise PrintWindowJob; a null job prints
      // nothing.
      if (TSuchPrintJob* p = PrintJob ? PrintJob() : PrintWindowJob()) PrintInfoJob(*p, job);
    };
  return ArchivInfoWindow;
}

// In the archive view the open model supplies title and path. In the overview the selection and
// the archive folder supply them, and an empty title returns before the window is made.
void TMainform::Archivinfo1Click() {
  AnsiString title, path;
  if (viewMode_ == kViewArchive) {
    path = model_.Path();
    title = model_.Title();
  } else {
    title = SelectedArchive();
    path = ArchiveFileName(archiveDir_, title);
  }
  if (title.empty()) return;
  TArchivInfoForm* f = ArchiveInfoWindow();
  const TDatinf* e = collection_.FindEntry(title);
  f->ArchivePath = path;
  if (e) {
    const AnsiString spelled = collection_.SpelledCategory(e->Kategorie);
    // The shown category is the spelled name, or the stored one when that is empty, translated.
    f->Kategorie = WideToAnsi(TranslateText(AnsiToWide(spelled.empty() ? e->Kategorie : spelled)));
  } else {
    // An archive that has no collection entry shows "-".
    f->Kategorie = "-";
  }
  // Inventar is true when there is no entry or Ort is 0; SetPlace later receives its negation.
  f->Inventar = !e || e->Ort == 0;
  f->Orttext = e ? e->Orttext : AnsiString();
  f->Seit = e ? e->Seit : AnsiString();
  // When Execute returns false the collection is left unchanged.
  if (!f->Execute()) return;
  const TCommandResult r = Commands().SetPlace(title, !f->Inventar, f->Orttext, f->Seit);
  CollectionChanged();
  // The image is updated only in the overview. In the archive view the collection still counts as
  // changed, but no row is touched.
  if (viewMode_ != kViewOverview || r.Image < 0) return;
  tmylistitem* row = main_.Kategorie ? tree->GetSelected() : list->GetSelected();
  if (row) row->SetImageIndex(r.Image);
  tree->Invalidate();
  list->Invalidate();
}

void TMainform::Einstellungen1Click() {
  // The window's values are read back after Execute whatever it returns.
  Teinstellform* f = SettingsWindow();
  f->SetSettings(settings_);
  f->SetUseKategorien(main_.Kategorie);
  f->SetMemoColors(Memo1->Font()->Color(), Memo1->Color());
  f->Execute();
  settings_ = f->Settings();
  main_.Kategorie = f->UseKategorien();
  collection_.UseCategories = main_.Kategorie;
  Memo1->Font()->SetColor(f->MemoTextColor());
  Memo1->SetColor(f->MemoBackColor());
  // A folder that does not exist keeps the one in use.
  const AnsiString dir = settings_.ArchiveDir();
  // "C:\" is the shortest path that passes, at 3 characters; a shorter or missing folder keeps
  // archiveDir_.
  if (dir.size() >= 3 && DirectoryExists(dir)) archiveDir_ = dir;
  collection_.ArchiveDir = archiveDir_;
  CollectionChanged();
  if (viewMode_ != kViewOverview) return;
  // The tree's place is kept before the switch. kViewForceSwitch makes SetViewMode start from a
  // mode other than the overview.
  KeepOverviewPlace();
  viewMode_ = kViewForceSwitch;
  SetViewMode(kViewOverview);
  aktpfadcpt->SetCaption(archiveDir_);
  // Clearing lastShown_ before RefreshView is the same step RebuildOverview takes.
  lastShown_.clear();
  RefreshView();
}

void TMainform::Drucken1Click() { DruckbtnClick(); }

// Asks to save an open archive first. A missing archive folder opens the settings instead of the
// search, and a null SuchForm only reports that the command is not available.
void TMainform::SuchenbtnClick() {
  if (!QuerySaveArchive()) return;
  if (!DirectoryExists(archiveDir_)) {
    Einstellungen1Click();
    return;
  }
  if (!SuchForm) {
    NotYetAvailable(A("Text oder Datei suchen"));
    return;
  }
  SuchForm->ArchiveDir = archiveDir_;
  // The count comes from the overview last built.
  SuchForm->ArchiveCount = overview_.ArchiveCount();
  SuchForm->OnOpenHit = [this](const AnsiString& plr, const AnsiString& folder, const AnsiString& name) {
    ShowFoundFile(plr, folder, name);
  };
  if (!SuchForm->PrintJob)
    SuchForm->PrintJob = [this] { return PrintJob ? PrintJob() : PrintWindowJob(); };
  SuchForm->Show();
}

void TMainform::NeueDateienfinden1Click() {
  // A null AbziehForm only reports that the command is not available.
  if (!AbziehForm) {
    NotYetAvailable(A("Noch nicht gesicherte Dateien finden"));
    return;
  }
  AbziehForm->Logic().ArchiveDir = archiveDir_;
  AbziehForm->ShowModal();
}

void TMainform::ber1Click() {
  if (!InfoForm) {
    // The about page only: the setup check ran when the main block made the window.
    InfoForm = new TInfoForm(Application(), nullptr, nullptr, false);
    InfoForm->AfterConstruction();
  }
  InfoForm->SetPage(10);
  InfoForm->ShowModal();
  // After the window closes, the overview is read again; this does nothing outside the overview.
  Verzeichnisneueinlesen1Click();
}

// Starts the explorer with an empty parameter.
void TMainform::WindowsExplorer1Click() { StarteDateiP(u"explorer.exe", WideString(), true); }
