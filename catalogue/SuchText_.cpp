/*
 * The search window: a field for the term, check boxes that show or hide the description and time
 * columns, start, cancel and print buttons, a result list and a status bar. The constructor builds
 * the controls and wires search_.Ui to the wait window and status bar, so the search object
 * reports progress and asks for rows only through these callbacks. suchbtnClick clears the list
 * and runs search_.Search; FillResultRows then adds one row per hit, each owning a heap copy that
 * DisposeHit frees. Settings and the maximised state are read in FormCreate and written by
 * SaveState on close and on deactivation.
 */
#include "catalogue/SuchText_.h"

#include <algorithm>

#include "catalogue/Pelor_collection.h"
#include "controls/DirDialog_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/Process.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

// The destructor resets this to null only while it still points at that form.
TSuchForm* SuchForm = nullptr;

namespace {

// The list calls this for each row's Data; it must match the `new Tname` in FillResultRows.
void DisposeHit(void* block) { delete static_cast<Tname*>(block); }

// Indices into the cols array built in the constructor; reordering either one breaks the other,
// and the print and fill code.
constexpr int kColArchive = 0, kColFolder = 1, kColName = 2, kColText = 3, kColDate = 4;
// Stored in the form's ini section beside its placement.
constexpr const char* kMaximisedKey = "Maximiert";

}  // namespace

TSuchForm::TSuchForm(TComponent* owner) : TForm(owner, 0) {
  SetName("SuchForm");
  SetCaption(A("Text oder Datei suchen..."));
  Position = poScreenCenter;
  Constraints()->SetMinWidth(700);
  Constraints()->SetMinHeight(200);
  SetShowHint(true);
  // Owned by the form; rows hold image indices into it, which is why the destructor clears the
  // list first.
  fileImages_ = std::make_unique<TImageList>(16, 16);
  FillFileImages(*fileImages_);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(60);

  Suchtext = new TEdit2(this);
  Suchtext->SetName("Suchtext");
  Suchtext->SetParent(Panel1);
  Suchtext->SetBounds(70, 8, 250, 22);
  Suchtext->SetCapLinks(W("Suchtext"));
  Suchtext->SetNa_typ(na_textklein);
  Suchtext->FehlerMinLength = 2;

  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(Panel1);
  Label2->SetBounds(70, 36, 320, 16);
  Label2->SetCaption(A("macht keinen Unterschied zwischen gross und klein"));

  DescChk = new TMyCheckbox(this);
  DescChk->SetName("DescChk");
  DescChk->SetParent(Panel1);
  DescChk->SetBounds(400, 8, 110, 18);
  DescChk->SetCaption(W("Beschreibung"));
  Zeitchk = new TMyCheckbox(this);
  Zeitchk->SetName("Zeitchk");
  Zeitchk->SetParent(Panel1);
  Zeitchk->SetBounds(400, 32, 110, 18);
  Zeitchk->SetCaption(W("Zeit"));

  suchbtn = new Tmybtn(this);
  suchbtn->SetName("suchbtn");
  suchbtn->SetParent(Panel1);
  suchbtn->SetCaption(W("&Start"));
  suchbtn->SetImage(bi_Suchen);
  suchbtn->SetDefault(true);
  // Stays disabled until SuchtextChange finds a term that TSuchSearch::CanStart accepts.
  suchbtn->SetEnabled(false);
  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(Panel1);
  Abbruchbutton1->Cancel = true;
  // With mrNone the button does not end a modal loop; closing goes through its OnClick, which
  // calls Close().
  Abbruchbutton1->ModalResult = mrNone;
  druckbtn = new Tmybtn(this);
  druckbtn->SetName("druckbtn");
  druckbtn->SetParent(Panel1);
  druckbtn->SetCaption(W("drucken"));
  druckbtn->SetImage(bi_Drucken);
  druckbtn->SetEnabled(false);

  Statuscpt = new TStatusBar(this);
  Statuscpt->SetName("Statuscpt");
  Statuscpt->SetParent(this);
  Statuscpt->SetAlign(alBottom);
  Statuscpt->SetHeight(20);
  Statuscpt->SetSimplePanel(true);

  list = new Tmylistview(this);
  list->SetName("list");
  list->SetParent(this);
  list->SetAlign(alClient);
  list->SetTyp(myListNormal);
  list->FocusClick = true;
  list->SpalteVartyp = svMehrere;
  list->HeaderColorBack = 13680832;
  list->HeaderColorBackEnd = 15790320;
  // The list owns each row's Data and frees it with DisposeHit when rows are cleared.
  list->OwnsRowData = true;
  list->DisposeRowData = DisposeHit;
  list->SetSmallimages(fileImages_.get());
  struct Col {
    const char* caption;
    int width, pro;
    tmysorttype sort;
  };
  const Col cols[] = {{"PLR-Datei", 100, 0, styText},
                      {"Pfad", 135, 30, styText},
                      {"Dateiname", 180, 40, styText},
                      {"Beschreibung", 135, 30, styText},
                      {"Zeit", 130, 0, styDatum}};
  for (const Col& c : cols) {
    tMyColumn* col = list->AddColumn(W(c.caption), c.width, -1, "");
    col->SetWidthPro(c.pro);
    col->Sort = c.sort;
  }
  // SetupResultColumns later raises this to at least 70 and to the width of a date with time.
  list->Columns()->GetColumn(kColDate)->MinWidth = 80;

  ApplyFormStyle(this);
  PlaceControls();

  // Every callback asks WaitWindow anew, so the wait form in use is chosen at call time, not at
  // construction.
  search_.Ui.WaitStart = [this](const AnsiString& t) { WaitWindow()->StartPercent(t, true); };
  search_.Ui.WaitPosition = [this](float p) { WaitWindow()->SetPosition(p); };
  search_.Ui.WaitRunning = [this] { return WaitWindow()->Running(); };
  search_.Ui.WaitText = [this](const AnsiString& t) { WaitWindow()->SetText(t); };
  search_.Ui.WaitStop = [this] { WaitWindow()->Stop(); };
  search_.Ui.Status = [this](const AnsiString& t) {
    Statuscpt->SetSimpleText(t);
    Statuscpt->Repaint();
  };
  search_.Ui.ShowInfo = [](const AnsiString& t) { ShowInfoMessage(t); };
  // FillResultRows is the only place in this window that adds rows.
  search_.Ui.FillRows = [this] { FillResultRows(); };

  OnCreate = [this](TObject*) { FormCreate(); };
  OnShow = [this](TObject*) { FormShow(); };
  // Saving on deactivation as well keeps the check box states on disk while the window stays open.
  OnClose = [this](TObject*, TCloseAction&) { SaveState(); };
  OnDeactivate = [this](TObject*) { SaveState(); };
  // Placement runs first; the date column width follows from the list's font and layout.
  OnResize = [this](TObject*) {
    PlaceControls();
    SetupResultColumns();
  };
  Suchtext->OnChange = [this](TObject*) { SuchtextChange(); };
  suchbtn->OnClick = [this](TObject*) { suchbtnClick(); };
  Abbruchbutton1->OnClick = [this](TObject*) { Close(); };
  druckbtn->OnClick = [this](TObject*) { DruckbtnClick(); };
  DescChk->OnClick = [this](TObject*) { SetupResultColumns(); };
  Zeitchk->OnClick = [this](TObject*) { SetupResultColumns(); };
  list->OnDblClick = [this](TObject*) { ListDblClick(); };
}

// Return is swallowed while the list has focus, so the default Start button is not pressed and the
// results stay in place.
void TSuchForm::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY && m.WParam == VK_RETURN && list && list->Focused()) {
    m.Result = 0;
    return;
  }
  TForm::WndProc(m);
}

TSuchForm::~TSuchForm() {
  // The rows go before the image list they point into.
  if (list) list->Clear();
  if (SuchForm == this) SuchForm = nullptr;
}

// Prefers the shared Warten, then WartenForm; only without either does it create one form of its
// own, owned by this window, and reuse it afterwards.
TWartenForm* TSuchForm::WaitWindow() {
  if (Warten) return Warten;
  if (WartenForm) return WartenForm;
  if (!ownWait_) {
    ownWait_ = new TWartenForm(this);
    ownWait_->AfterConstruction();
  }
  return ownWait_;
}

void TSuchForm::PlaceControls() {
  // From the font's text widths: the field after its caption, the hint under it, both check
  // boxes in the first row before the buttons, the buttons right-aligned in two rows.
  const int w = ClientWidth();
  TCanvas* c = Canvas();
  c->SetFont(*Panel1->Font());
  for (Tmybtn* b : {static_cast<Tmybtn*>(suchbtn), static_cast<Tmybtn*>(Abbruchbutton1), druckbtn})
    b->SetWidth(std::max(100, b->AutoWidth()));
  // Example: client width 700 and buttons 100 wide put Cancel at left 592, Start at 592 - 6 - 100
  // = 486, and Print under Start at 486.
  Abbruchbutton1->SetBounds(w - 8 - Abbruchbutton1->Width(), 6, Abbruchbutton1->Width(), 24);
  suchbtn->SetBounds(Abbruchbutton1->Left() - 6 - suchbtn->Width(), 6, suchbtn->Width(), 24);
  druckbtn->SetBounds(suchbtn->Left(), 32, suchbtn->Width(), 24);

  const int fieldLeft = 8 + c->TextWidth(WideToAnsi(Suchtext->CapLinks())) + 8;
  const TSize zeit = Zeitchk->AutoSizeExtent(), desc = DescChk->AutoSizeExtent();
  // The check boxes are placed right to left, each ending 12 or 10 pixels before the control to
  // its right.
  Zeitchk->SetBounds(suchbtn->Left() - 12 - zeit.cx, 10, zeit.cx, std::max(18, zeit.cy));
  DescChk->SetBounds(Zeitchk->Left() - 10 - desc.cx, 10, desc.cx, std::max(18, desc.cy));
  // The field keeps at least 120 pixels even when the check boxes leave less room.
  Suchtext->SetBounds(fieldLeft, 8, std::max(120, DescChk->Left() - 12 - fieldLeft), 22);
  c->SetFont(*Label2->Font());
  const int hint = c->TextWidth(Label2->Caption());
  // The hint is cut to the room before the Start button, never below 0.
  Label2->SetBounds(fieldLeft, 36, std::min(hint, std::max(0, suchbtn->Left() - 8 - fieldLeft)), 16);
}

void TSuchForm::FormCreate() {
  LogLine("Suchform", 0);
  // A fresh result before any search; the list stays empty until a search fills it.
  result_ = TSuchResult();
  SetBounds(Left(), Top(), 600, 400);
  if (auto ini = OpenFormIni(this, true, "")) {
    settings_.Load(*ini);
    // The maximised state is read from the same section SaveState writes it to.
    if (ini->ReadBool(FormIniSection(Name(), ""), kMaximisedKey, false)) SetWindowState(wsMaximized);
  }
  DescChk->SetChecked(settings_.Beschreib);
  Zeitchk->SetChecked(settings_.Zeit);
  if (Stil.Images)
    if (auto icon = ImageListIcon(BildToImageIndex(bi_Suchen))) Icon()->Assign(*icon);
  SetupResultColumns();
}

// Puts the last term in the field, selected so typing replaces it, and refreshes the Start button
// for that text.
void TSuchForm::FormShow() {
  Suchtext->SetText(AnsiToWide(LastSearchTerm));
  Suchtext->SetCursorPos(0);
  Suchtext->SelectAll();
  SuchtextChange();
  SetActiveControl(Suchtext);
}

void TSuchForm::SaveState() {
  LogLine("-Suchform", 0);
  settings_.Beschreib = DescChk->Checked();
  settings_.Zeit = Zeitchk->Checked();
  // The placement writer stores the normal bounds; the state is stored beside them.
  if (auto ini = SaveFormIni(this, true, "")) {
    ini->WriteBool(FormIniSection(Name(), ""), kMaximisedKey, WindowState() == wsMaximized);
    settings_.Save(*ini);
  }
}

void TSuchForm::SuchtextChange() { suchbtn->SetEnabled(TSuchSearch::CanStart(Suchtext->Text())); }

const Tname* TSuchForm::HitOf(const tmylistitem* row) { return row ? static_cast<const Tname*>(row->Data) : nullptr; }

void TSuchForm::suchbtnClick() {
  // Checked again because the default button is not the only way this can be reached.
  if (!TSuchSearch::CanStart(Suchtext->Text())) return;
  // Print stays off during the search and is set from search_.CanPrint afterwards.
  druckbtn->SetEnabled(false);
  list->Clear();
  result_ = search_.Search(ArchiveDir, WideToAnsi(Suchtext->Text()), ArchiveCount);
  druckbtn->SetEnabled(search_.CanPrint());
  // A negative counter sends focus back to the term for another try, leaving the list empty.
  if (result_.Counter < 0) {
    SetActiveControl(Suchtext);
    Suchtext->SelectAll();
    return;
  }
  if (list->CanFocus()) SetActiveControl(list);
  // Rows exist here only if the search called FillRows.
  if (tmylistitem* first = list->GetFirst()) {
    list->SetFocused(first);
    list->SetSelected(first);
  }
  list->Invalidate();
}

void TSuchForm::SetupResultColumns() {
  TmyColumns* c = list->Columns();
  list->SpalteVariabel = -2;
  for (int i : {kColArchive, kColFolder, kColName}) c->GetColumn(i)->MinWidth = 100;
  c->GetColumn(kColDate)->SetVisible(Zeitchk->Checked());
  // A date with its time in the list's font, clear of the header's menu button.
  TCanvas* canvas = Canvas();
  canvas->SetFont(*list->Font());
  // Example: a sample width of 110, the 12 of padding and a menu button room of 16 give 138;
  // anything under 70 is raised to 70.
  const int dateWidth = canvas->TextWidth("00.00.0000 00:00:00") + 12 + list->MenuButtonRoom();
  tMyColumn* date = c->GetColumn(kColDate);
  date->MinWidth = std::max(70, dateWidth);
  // Only widens, so a column the user made wider keeps its width.
  if (date->Width < date->MinWidth) date->Width = date->MinWidth;
  c->GetColumn(kColText)->SetVisible(DescChk->Checked());
  list->LayoutColumns(0, 0);
  list->Invalidate();
}

void TSuchForm::FillResultRows() {
  // No rows are added while the program is terminating.
  if (Terminating) return;
  const auto& hits = search_.Hits();
  if (hits.empty()) {
    // Without hits the columns are still refreshed so the check boxes take effect.
    SetupResultColumns();
    return;
  }
  LogLine("Suchanzeigen", 0);
  int widest = 30;
  TCanvas* canvas = Canvas();
  canvas->SetFont(*list->Font());
  for (const Tname& hit : hits) {
    tmylistitem* row = list->AddItem(WideString());
    // The row's copy shows the date as ShownDate gives it, not the raw hit date.
    auto* rec = new Tname(hit);
    rec->Date = TSuchSearch::ShownDate(hit.Date);
    row->Data = rec;
    row->SetImageIndex(FileImageIndex(hit.Name, hit.Attr));
    const std::vector<AnsiString> cells = TSuchSearch::HitCells(hit);
    for (size_t i = 0; i < cells.size(); ++i)
      if (tmyListZelle* c = row->Cells()->GetZelle(static_cast<int>(i)))
        c->SetText(static_cast<int>(i) == kColArchive ? ArchiveTitleWide(hit.Archive()) : AnsiToWide(cells[i]));
    widest = std::max(widest, canvas->TextWidth(hit.Name));
  }
  // The name column fits the widest name in the list's font plus 12; with no name wider than 30 it
  // is 42.
  list->Columns()->GetColumn(kColName)->Width = widest + 12;
  SetupResultColumns();
}

void TSuchForm::ListDblClick() {
  const Tname* hit = HitOf(list->GetSelected());
  if (!hit) return;
  LogLine("Listclick", 0);
  // The receiver gets the archive's file path in ArchiveDir, the hit's folder and its name.
  if (OnOpenHit) OnOpenHit(ArchiveFileName(ArchiveDir, hit->Archive()), hit->Folder(), hit->Name);
  if (TCustomForm* main = Application()->MainForm(); main && main != this) {
    main->Show();
    main->BringToFront();
  }
}

void TSuchForm::DruckbtnClick() {
  TSuchPrintJob* job = PrintJob ? PrintJob() : nullptr;
  // Nothing is printed without a job from PrintJob or without rows.
  if (!job || list->GetCount() == 0) return;
  std::vector<TSuchPrintRow> rows;
  rows.reserve(static_cast<size_t>(list->GetCount()));
  for (tmylistitem* r : list->RowList()) {
    const tmyListZellen* z = r->Cells();
    auto cell = [z](int i) { return z->Items(i) ? WideToAnsi(z->Items(i)->Text()) : AnsiString(); };
    const Tname* hit = HitOf(r);
    // The archive comes from the hit record when the row has one, otherwise from the cell's text.
    rows.push_back({hit ? hit->Archive() : cell(kColArchive), cell(kColFolder), cell(kColName)});
  }
  PrintSearchHits(*job, rows, LastSearchTerm, Statuscpt->SimpleText(), ProgrammInfo.Title,
                  TimeToStr(Now()));
}
