// The main window's state: saving, the changed flag, the two view modes, the view refresh,
// the menu state and the small handlers.
#include "catalogue/Pelor_.h"

#include <algorithm>

#include "controls/WartenForm_.h"
#include "controls/tool_bar_.h"
#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/WinTypes.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

TMainform* Mainform = nullptr;

AnsiString TMainform::CurrentFolder() const {
  return viewMode_ == kViewArchive ? model_.CurrentFolder() : overviewFolder_;
}

// ---- saving --------------------------------------------------------------------------------

bool TMainform::QuerySaveArchive() {
  if (viewMode_ != kViewArchive || !model_.IsOpen()) return true;
  if (!model_.Modified() && !model_.MemoModified()) return true;
  return model_.QuerySaveArchive();
}

void TMainform::SaveArchive() {
  if (viewMode_ != kViewArchive || !model_.IsOpen()) return;
  model_.SaveArchive();
}

void TMainform::ShowCommittedDescription(const AnsiString& key) {
  if (viewMode_ != kViewArchive || !list) return;
  // The row whose text was written back shows its new summary (the printout reads the rows).
  const AnsiString folder = model_.CurrentFolder();
  for (tmylistitem* r : list->RowList()) {
    auto* n = static_cast<Tname*>(r->Data);
    if (!n || (folder + n->Name).size() < 3 || AnsiUpperCase((folder + n->Name).substr(2)) != key) continue;
    n->SetText(model_.GetDescriptionSummary(folder + n->Name));
    if (tmyListZelle* c = r->Cells()->GetZelle(kColText)) c->SetText(AnsiToWide(n->Text()));
    list->Invalidate();
    break;
  }
}

void TMainform::SetModified(bool Flag) {
  model_.SetModified(Flag);
  savebtn->SetEnabled(Flag);
}

void TMainform::SaveBtnClick() { SaveArchive(); }

// ---- view modes ----------------------------------------------------------------------------

void TMainform::ApplyViewLayout() {
  if (viewMode_ == kViewArchive) {
    tree->SetAlign(alLeft);
    tree->SetWidth(std::max<int>(static_cast<int>(main_.Baumbreite), 150));
    tree->SetVisible(true);
    Splitter2->SetLeft(tree->Left() + tree->Width());
    Splitter2->SetVisible(true);
    Panel3->SetVisible(true);
    Statusbar->SetVisible(false);
    // Memo at the bottom, its splitter right above it.
    const int mh = std::clamp(Memo1->Height(), 40, std::max(40, ClientHeight() / 2));
    Memo1->SetBounds(0, ClientHeight() - mh, ClientWidth(), mh);
    Memo1->SetVisible(true);
    Splitter1->SetBounds(0, ClientHeight() - mh - 4, ClientWidth(), 4);
    Splitter1->SetVisible(true);
    return;
  }
  Memo1->SetVisible(false);
  Splitter1->SetVisible(false);
  Splitter2->SetVisible(false);
  if (main_.Kategorie) {
    tree->SetAlign(alClient);
    tree->SetVisible(true);
    Statusbar->SetVisible(true);
    Panel3->SetVisible(false);
  } else {
    tree->SetVisible(false);
    Panel3->SetVisible(true);
    Statusbar->SetVisible(false);
  }
}

void TMainform::ShowProgramLogo() {
  TIcon* app = ProgrammInfo.AppIcon ? ProgrammInfo.AppIcon : Application()->Icon();
  if (app && !app->Empty()) virtimage->Picture()->Icon()->Assign(*app);
  else virtimage->Picture()->SetGraphic(nullptr);
  virtimage->PictureChanged();
}

void TMainform::SetViewMode(int Mode) {
  if (Terminating || Mode == viewMode_) return;
  const int old = viewMode_;
  KeepOverviewPlace();
  viewMode_ = Mode;
  if (Mode == kViewOverview) {
    if (old == kViewArchive) model_.CommitMemo();
    ApplyViewLayout();
    tree->Clear();
    settingMemo_ = true;
    Memo1->Clear();
    settingMemo_ = false;
    ShowProgramLogo();
    const AnsiString path = model_.Path().empty() ? archiveDir_ : model_.Path();
    model_.Close();
    const size_t slash = path.find_last_of('\\');
    overviewFolder_ = slash == AnsiString::npos ? archiveDir_ : path.substr(0, slash + 1);
    SetModified(false);
    lastShown_.clear();
    RefreshView();
    if (main_.Kategorie) TreeClick();
  } else if (Mode == kViewArchive) {
    ApplyViewLayout();
  }
  Datei1Click();
}

// ---- refresh ---------------------------------------------------------------------------------

void TMainform::RefreshView() {
  if (Terminating) return;
  const AnsiString folder = CurrentFolder();
  if (folder == lastShown_) return;
  const bool forced = lastShown_.empty();
  lastShown_ = folder;
  waitStarted_ = false;
  const bool listMode = viewMode_ == kViewArchive || !main_.Kategorie;
  int remembered = -1;
  if (viewMode_ == kViewArchive && forced && list->GetSelected()) remembered = list->ItemIndex();
  if (viewMode_ == kViewArchive) BuildArchiveRows();
  else BuildOverview();

  if (rowCounter_ > 500 && WartenForm && WartenForm->Running())
    WartenForm->SetText(A("Verzeichnis sortieren..."));
  FillListRows();
  if (waitStarted_ && WartenForm && WartenForm->Running()) WartenForm->Stop();
  waitStarted_ = false;

  ShowStatusText();
  // Also during the first showing: the form focuses its active control when it activates.
  if (!Starting) {
    if (listMode && list->CanFocus()) FocusControl(list);
    else if (!listMode && tree->CanFocus()) FocusControl(tree);
  }
  if (listMode && list->GetCount() > 0) {
    const int row = remembered >= 0 && remembered < list->GetCount() ? remembered : 0;
    list->SetItemIndex(row);
    list->SetFocusedIndex(row);
    ListClick();
  }
  UpdateToolButtons();
  if (viewMode_ == kViewArchive) {
    aktpfadcpt->SetCaptionW(model_.FileNameW() + AnsiToWide(model_.CurrentFolder().substr(1)));
  } else {
    aktpfadcpt->SetCaption(overviewFolder_);
  }
  Datei1Click();
  // A new build of the overview gives new archive files their index entries.
  if (viewMode_ != kViewArchive) CollectionChanged();
}

void TMainform::ShowStatusText() {
  AnsiString text;
  if (viewMode_ != kViewArchive) {
    const int n = overview_.ArchiveCount();
    text = n > 0 ? WideToAnsi(FillTemplate(TranslateText(W("Archive zur Auswahl: %a|") + AnsiToWide(FormatInt(false, n)))))
                 : WideToAnsi(TranslateText(W("es stehen keine Dateien zur Auswahl")));
  } else {
    int folders = 0, files = 0;
    int64_t bytes = 0;
    for (tmylistitem* r : list->RowList()) {
      auto* n = static_cast<const Tname*>(r->Data);
      if (!n || IsDotDotRow(*n)) continue;
      if (IsFolderRow(*n)) ++folders;
      else {
        ++files;
        bytes += RowSize(*n);
      }
    }
    auto tr = [](const char* s) { return WideToAnsi(TranslateText(W(s))); };
    text = FormatInt(false, folders) + " " + tr(folders == 1 ? "Verzeichnis" : "Verzeichnisse") + tr(" und ") +
           FormatInt(false, files) + " " + tr(files == 1 ? "Datei" : "Dateien");
    if (files > 0) text += "    " + FormatInt(false, bytes) + " Byte";
  }
  statuscpt->SetCaption(text);
}

void TMainform::UpdateToolButtons() {
  const bool archive = viewMode_ == kViewArchive;
  MaindirBtn->SetEnabled(archive);
  updirbtn->SetEnabled(archive);
  savebtn->SetEnabled(archive && model_.Modified());
}

// ---- menu state ------------------------------------------------------------------------------

void TMainform::Datei1Click() {
  const bool archive = viewMode_ == kViewArchive;
  const bool overview = !archive;
  if (list->ColumnCount() > kColText) {
    tMyColumn* c = list->Columns()->GetColumn(kColText);
    const bool want = archive && main_.Beschreibung;
    if (c->Visible() != want) c->SetVisible(want);
  }
  Uebersicht1->Enabled = archive;
  Verzeichnisneueinlesen1->Enabled = overview;
  const bool cats = main_.Kategorie;
  const bool category = overview && cats && !SelectedCategory().empty();
  const bool archiveSel = overview && !SelectedArchive().empty();
  NeueKategorie1->Visible = cats;
  NeueKategorie1->Enabled = overview;
  Kategorieumbenennen1->Visible = cats;
  Kategorieumbenennen1->Enabled = category;
  Kategorieloeschen1->Visible = cats;
  Archivinfo1->Enabled = archive || archiveSel;
  Archivaktualisieren1->Enabled = archiveSel;
  Archivumbenennen1->Enabled = archiveSel;
  // F8 goes to the one delete item that applies.
  for (TmyMenuItem* m : {Lschen1, Kategorieloeschen1, Archivloeschen1}) {
    m->Enabled = false;
    m->ShortCut = scNone;
  }
  TmyMenuItem* del = archive ? Lschen1 : category ? Kategorieloeschen1 : Archivloeschen1;
  del->Enabled = true;
  del->ShortCut = ShortCut(VK_F8, 0);
}

void TMainform::PopupMenu1Popup() {
  const bool overview = viewMode_ == kViewOverview;
  const bool category = overview && !SelectedCategory().empty();
  const bool archiveSel = overview && !SelectedArchive().empty();
  PKategorieumbenennen->Enabled = category;
  PKategorieloeschen->Enabled = category;
  for (TmyMenuItem* m : {PArchivinfo, PArchivaktualisieren, PArchivloeschen, PArchivumbenennen})
    m->Enabled = archiveSel;
  PNeueKategorie->Enabled = true;
}

// ---- small handlers --------------------------------------------------------------------------

void TMainform::FormResize() {
  PlaceLogo();
  SetupListColumns();
}

void TMainform::Splitter2Moved() {
  SetupListColumns();
  if (viewMode_ == kViewArchive) main_.Baumbreite = tree->Width();
  CollectionChanged();
}

void TMainform::Beenden1Click() { Close(); }

void TMainform::NotYetAvailable(const AnsiString& What) {
  ShowInfoMessage(What + A(": noch nicht verfügbar."));
}

// A second start asks this copy to come to the front. While the setup runs the main window is
// not shown: the wizard (or its box) comes forward; while a modal window is up, that window.
void TMainform::InstanceWatchActivate() {
  if (!Starting && !Terminating) {
    if (WindowState() == wsMinimized) SetWindowState(wsNormal);
    Show();
    if (Enabled()) {
      BringToFront();
      return;
    }
  }
  Application()->BringToFront();
}
