/*
 * Runs the window for finding new files, which builds all its controls in code as four steps: a
 * source folder, the archives to compare against, the match options, and what to do with the files
 * that remain. The work is done by the logic object logic_, which reports back through the Ui
 * seams set in the constructor. Before each call into the logic, the handlers copy the list's
 * check marks back with ChecksFromView. Afterwards they run ApplySteps, which enables and shows
 * the parts that logic_.Steps allows. Settings are loaded in FormShow and saved in FormClose,
 * which also runs when the host ends the run while the window is open.
 */
#include "catalogue/abziehen_.h"

#include <algorithm>

#include "catalogue/Pelor_collection.h"
#include "controls/DirDialog_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_groupbox.h"
#include "controls/tools_radiobutton.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/HostEnd.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "services/Utili2_shell.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// The destructor resets this only when it still points at the instance being destroyed.
TAbziehForm* AbziehForm = nullptr;

namespace {

// The logic hands templates with their "|" arguments; the boxes show them filled.
WideString Filled(const AnsiString& t) { return FillTemplate(AnsiToWide(t)); }

// A dropped folder with its "\", or the folder of a dropped file; empty when it is neither.
AnsiString DroppedFolder(AnsiString name) {
  while (name.size() > 3 && name.back() == '\\') name.pop_back();
  // A trailing "\" is trimmed except on a root, so "C:\Data\\" becomes "C:\Data" and is returned
  // as "C:\Data\", while "C:\" (size 3) stays as it is.
  if (DirectoryExists(name)) return name.back() == '\\' ? name : name + "\\";
  // A name that is neither a folder nor a file gives the empty text, which the drop handler
  // ignores.
  if (!FileExists(name)) return AnsiString();
  const size_t slash = name.rfind('\\');
  // For a dropped file "C:\Data\a.txt" this gives "C:\Data\"; a name without any "\" gives the
  // empty text.
  return slash == AnsiString::npos ? AnsiString() : name.substr(0, slash + 1);
}

// Height of the step 4 row (Panel6); Panel4 holds it below the 60-pixel step 3 row, so the whole
// bottom part is 60 + 159 = 219 pixels.
constexpr int kPanel6Height = 159;
// The least room of the steps: step 1, its summary line, step 2 with a few rows, steps 3 and 4.
constexpr int kContentMinWidth = 423, kContentMinHeight = 58 + 24 + 120 + 60 + kPanel6Height;
constexpr const char* kSection = "Abzieh";
// Least gap between two progress repaints in ShowProgress.
constexpr uint64_t kProgressMs = 100;

// A bare layout frame with no bevel and no caption; a height of 0 keeps the panel's default
// height, as with Content and Panel2.
TPanel* AddPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int height) {
  auto* p = new TPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetCaption("");
  p->SetAlign(align);
  if (height > 0) p->SetHeight(height);
  return p;
}

// A group box that fills its parent; the step groups sit alone in their panels, so the panel
// decides their size.
TMyGroupBox* AddGroup(TComponent* owner, TWinControl* parent, const char* name, const char* caption) {
  auto* g = new TMyGroupBox(owner);
  g->SetName(name);
  g->SetParent(parent);
  g->SetAlign(alClient);
  g->SetCaption(W(caption));
  return g;
}

// Labels do not size themselves: a caption longer than w is cut off, which is why FitCountLabels
// widens the count labels.
TLabel* AddLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int x, int y,
                 int w) {
  auto* l = new TLabel(owner);
  l->SetName(name);
  l->SetParent(parent);
  l->SetAutoSize(false);
  l->SetBounds(x, y, w, 16);
  l->SetCaption(A(caption));
  return l;
}

// Buttons are 24 pixels high; the Layout methods move them to their group's right edge later.
Tmybtn* AddButton(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int x, int y,
                  int w) {
  auto* b = new Tmybtn(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetCaption(W(caption));
  b->SetBounds(x, y, w, 24);
  return b;
}

// Check boxes are 18 pixels high at the given place and width.
TMyCheckbox* AddCheck(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int x,
                      int y, int w) {
  auto* c = new TMyCheckbox(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(x, y, w, 18);
  c->SetCaption(W(caption));
  return c;
}

// Radio buttons share x 12 and width 190, so only their rows differ.
TMyRadioButton* AddRadio(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int y) {
  auto* r = new TMyRadioButton(owner);
  r->SetName(name);
  r->SetParent(parent);
  r->SetBounds(12, y, 190, 18);
  r->SetCaption(W(caption));
  return r;
}

// Edit fields are 22 pixels high; the step layouts adjust their widths later.
TEdit2* AddField(TComponent* owner, TWinControl* parent, const char* name, int x, int y, int w) {
  auto* e = new TEdit2(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(x, y, w, 22);
  return e;
}

// The visibility is only set when it changes, so ApplySteps does not relayout parts that keep
// their state.
void ShowPart(TControl* c, bool on) {
  if (c->Visible() != on) c->SetVisible(on);
}

}  // namespace

// Builds the window from the bottom status bar inward: a scroll box, a Content panel of least
// size, then the steps in order. After that it wires the logic's seams and the control events, and
// lays everything out once.
TAbziehForm::TAbziehForm(TComponent* owner) : TForm(owner, 0) {
  SetName("AbziehForm");
  SetCaption(A("Neue Dateien finden"));
  Position = poScreenCenter;
  BorderWidth = 6;
  Constraints()->SetMinWidth(435);
  Constraints()->SetMinHeight(410);
  SetClientWidth(600);
  SetClientHeight(560);
  SetShowHint(true);

  StatusBar = new TStatusBar(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  StatusBar->SetHeight(20);
  StatusBar->SizeGrip = false;
  // The single owner-drawn panel is 2000 wide so that it covers the bar at any window width;
  // StatusBarDrawPanel paints the progress bar into it.
  TStatusPanel* sp = StatusBar->Panels()->Add();
  sp->SetStyle(psOwnerDraw);
  sp->SetWidth(2000);
  StatusBar->Hint = (A("Hier drücken, um den Vorgang abzubrechen"));

  Scroller = new TScrollBox(this);
  Scroller->SetName("Scroller");
  Scroller->BorderStyle = bsNone;
  Scroller->SetParent(this);
  Scroller->SetAlign(alClient);
  // Content has no alignment, so FitContent alone sizes it and it can grow larger than the scroll
  // box, which then scrolls.
  Content = AddPanel(this, Scroller, "Content", alNone, 0);

  GroupBox1 = new TMyGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(Content);
  GroupBox1->SetAlign(alTop);
  GroupBox1->SetHeight(58);
  GroupBox1->SetCaption(W("Schritt 1: Quellverzeichnis wählen"));
  starttxt = AddField(this, GroupBox1, "starttxt", 100, 24, 370);
  starttxt->SetCapLinks(W("Lokaler Pfad"));
  starttxt->SetImage(bi_durchsuchen);
  starttxt->SetHintButton(W("Verzeichnis wählen"));
  scan1btn = AddButton(this, GroupBox1, "scan1btn", "scannen", 480, 23, 96);

  // Below step 1: aligned panels keep the order of their tops.
  Panel3 = AddPanel(this, Content, "Panel3", alNone, 24);
  Panel3->SetTop(GroupBox1->Top() + GroupBox1->Height() + 1);
  Panel3->SetAlign(alTop);
  Label3 = AddLabel(this, Panel3, "Label3", "gefunden:", 10, 4, 78);
  Label7 = AddLabel(this, Panel3, "Label7", "-", 90, 4, 480);

  // Panel2 takes the room left under step 1. Panel4 sits at its bottom for steps 3 and 4, and step
  // 2 fills whatever room remains above it.
  Panel2 = AddPanel(this, Content, "Panel2", alClient, 0);
  Panel4 = AddPanel(this, Panel2, "Panel4", alBottom, 60 + kPanel6Height);
  Panel10 = AddPanel(this, Panel4, "Panel10", alTop, 60);
  GroupBox3 = AddGroup(this, Panel10, "GroupBox3", "Schritt 3: Folgende Punkte sollen übereinstimmen");
  sizechk = AddCheck(this, GroupBox3, "sizechk", "Dateigröße", 12, 20, 130);
  datumchk = AddCheck(this, GroupBox3, "datumchk", "Datum", 12, 38, 130);
  dirchk = AddCheck(this, GroupBox3, "dirchk", "Verzeichnisname", 150, 20, 240);
  bigchk = AddCheck(this, GroupBox3, "bigchk", "Groß-/Kleinschreibung beachten", 150, 38, 240);
  vergleichbtn = AddButton(this, GroupBox3, "vergleichbtn", "vergleichen", 470, 24, 106);

  Panel6 = AddPanel(this, Panel4, "Panel6", alClient, kPanel6Height);
  // The left count column is never narrower than 170; FitCountLabels only widens it.
  Panel7 = AddPanel(this, Panel6, "Panel7", alLeft, 0);
  Panel7->SetWidth(170);
  Label9 = AddLabel(this, Panel7, "Label9", "Gesicherte Dateien:", 8, 12, 160);
  Label10 = AddLabel(this, Panel7, "Label10", "-", 8, 28, 160);
  Label6 = AddLabel(this, Panel7, "Label6", "schon gesichert:", 8, 50, 160);
  Label8 = AddLabel(this, Panel7, "Label8", "-", 8, 66, 160);
  Label4 = AddLabel(this, Panel7, "Label4", "Dateien übrig:", 8, 88, 160);
  Label11 = AddLabel(this, Panel7, "Label11", "-", 8, 104, 160);
  viewbtn = AddButton(this, Panel7, "viewbtn", "anzeigen", 8, 126, 110);
  viewbtn->SetImage(bi_Auge);
  // Stays disabled until a comparison leaves files to show (ShowCompareProgress and ApplySteps).
  viewbtn->SetEnabled(false);

  GroupBox4 = AddGroup(this, Panel6, "GroupBox4", "Schritt 4: Was wollen Sie mit den neuen Dateien machen?");
  RadioButton1 = AddRadio(this, GroupBox4, "RadioButton1", "Dateien kopieren nach", 18);
  RadioButton2 = AddRadio(this, GroupBox4, "RadioButton2", "Dateien verschieben nach", 38);
  RadioButton3 = AddRadio(this, GroupBox4, "RadioButton3", "Dateinamen in Datei speichern", 78);
  // Copying is the default action. zieltxt starts at top 16 beside RadioButton1, and PlaceTarget
  // moves it beside RadioButton2 for moving.
  RadioButton1->SetChecked(true);
  zieltxt = AddField(this, GroupBox4, "zieltxt", 206, 16, 200);
  zieltxt->SetImage(bi_durchsuchen);
  zieltxt->SetHintButton(W("Verzeichnis wählen"));
  dateitxt = AddField(this, GroupBox4, "dateitxt", 30, 98, 376);
  startbtn = AddButton(this, GroupBox4, "startbtn", "&Start", 30, 126, 106);

  GroupBox2 = AddGroup(this, Panel2, "GroupBox2", "Schritt 2: Mit folgenden Archiven vergleichen");
  view = new Tmylistview(this);
  view->SetName("view");
  view->SetParent(GroupBox2);
  view->SetTyp(myListNormal);
  view->SetCheckbox(true);
  view->HeaderColorBack = 13680832;
  view->HeaderColorBackEnd = 15790320;
  struct Col {
    const char* caption;
    int width;
    bool right;
    tmysorttype sort;
  };
  // The archive column is resized later by FitArchiveColumns to fill what the two right-aligned
  // number columns leave.
  for (const Col& c : {Col{"Archiv", 438, false, styText}, Col{"Dateien", 70, true, styZahl},
                       Col{"kByte", 60, true, styZahl}}) {
    tMyColumn* col = view->AddColumn(W(c.caption), c.width, -1, "");
    col->Sort = c.sort;
    if (c.right) col->Alignment = taRightJustify;
  }
  PLRbtn = AddButton(this, GroupBox2, "PLRbtn", "scannen", 0, 20, 96);
  allebtn = AddButton(this, GroupBox2, "allebtn", "alle", 0, 50, 96);
  allebtn->SetHint(W("alle Archive auswählen"));
  invertbtn = AddButton(this, GroupBox2, "invertbtn", "invertieren", 0, 80, 96);
  invertbtn->SetHint(W("Auswahl invertieren bzw. umkehren"));

  ApplyFormStyle(this);

  // Each label seam repaints at once through Refresh, which also takes the window's input and
  // stops the logic when the host ends.
  logic_.Ui.ShowSourceProgress = [this] {
    Label7->SetCaption(logic_.SourceProgressText());
    Refresh();
  };
  logic_.Ui.ShowArchiveProgress = [this] {
    Label10->SetCaption(logic_.ArchiveProgressText());
    FitCountLabels();
    Refresh();
  };
  logic_.Ui.ShowCompareProgress = [this] {
    Label8->SetCaption(logic_.SavedText());
    Label11->SetCaption(logic_.RemainingText());
    FitCountLabels();
    viewbtn->SetEnabled(logic_.ViewEnabled());
    Refresh();
  };
  // Progress repaints go through ShowProgress, which limits them to one per kProgressMs.
  logic_.Ui.StatusRepaint = [this] { ShowProgress(); };
  logic_.Ui.RowsChanged = [this] { RowsChanged(); };
  // The logic passes templates with "|" arguments; Filled makes them readable before they are
  // shown.
  logic_.Ui.ShowInfo = [](const AnsiString& t) { ShowInfoMessage(Filled(t)); };
  logic_.Ui.AskFileFailure = [](const AnsiString& t) {
    // The pressed button's result goes back to the logic, which decides between abort, retry and
    // ignore.
    return MessageDialog(Filled(t), mtConfirmation, mbAbort | mbRetry | mbIgnore);
  };
  logic_.Ui.AskOverwrite = [](const AnsiString& t) { return MessageDialog(Filled(t), mtConfirmation, mbYes | mbNo) == mrYes; };
  logic_.Ui.WaitMs = [](int ms) { WaitMs(ms, false); };

  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  // The host ends the run while the window is open: it is hidden without a close, and its keys
  // are saved as at one.
  OnHide = [this](TObject*) {
    if (Application()->HostEnding()) FormClose();
  };
  GroupBox1->OnResize = [this](TObject*) { LayoutStep1(); };
  GroupBox2->OnResize = [this](TObject*) { LayoutStep2(); };
  GroupBox3->OnResize = [this](TObject*) { LayoutStep3(); };
  Scroller->OnResize = [this](TObject*) { FitContent(); };
  GroupBox4->OnResize = [this](TObject*) { LayoutStep4(); };
  scan1btn->OnClick = [this](TObject*) { scan1btnClick(); };
  PLRbtn->OnClick = [this](TObject*) { PLRbtnClick(); };
  vergleichbtn->OnClick = [this](TObject*) { vergleichbtnClick(); };
  // Each option click runs the comparison again. FormShow sets syncing_ while it loads the boxes,
  // so that loading them does not start four comparisons.
  for (TMyCheckbox* c : {sizechk, datumchk, dirchk, bigchk})
    c->OnClick = [this](TObject*) {
      if (!syncing_) vergleichbtnClick();
    };
  startbtn->OnClick = [this](TObject*) { startbtnClick(); };
  allebtn->OnClick = [this](TObject*) { allebtnClick(); };
  invertbtn->OnClick = [this](TObject*) { invertbtnClick(); };
  viewbtn->OnClick = [this](TObject*) { viewbtnClick(); };
  StatusBar->OnClick = [this](TObject*) { StatusBarClick(); };
  StatusBar->OnDrawPanel = [this](TStatusBar*, TStatusPanel* p, const TRect& r) { StatusBarDrawPanel(p, r); };
  starttxt->OnKeyPress = [this](TObject*, char& key) {
    // Enter starts the scan and Escape closes the window; setting key to 0 keeps the field from
    // handling the key as well.
    if (key == 13) {
      key = 0;
      scan1btnClick();
    } else if (key == 27) {
      key = 0;
      Close();
    }
  };
  // Both folder fields get the same folder dialog and the same drop handling.
  for (TEdit2* e : {starttxt, zieltxt}) {
    e->OnButtonClick = [this, e](TObject*) { FolderButton(e); };
    if (e->ImageButton()) e->ImageButton()->OnClick = [this, e](TObject*) { FolderButton(e); };
    // A folder dragged from the file manager (the layer hands local paths in Windows form).
    e->SetAcceptExplorerDrop(true);
    e->OnExplorerDrop = [e](TObject*, TStringList* names) {
      // An empty drop is ignored, and of several dropped names only the first is used.
      if (!names || names->Count() == 0) return;
      const AnsiString folder = DroppedFolder(names->Strings(0));
      if (!folder.empty()) e->SetText(folder);
    };
  }
  RadioButton1->OnClick = [this](TObject*) { PlaceTarget(false); };
  RadioButton2->OnClick = [this](TObject*) { PlaceTarget(true); };
  zieltxt->OnEnter = [this](TObject*) {
    // The field's position tells which action it belongs to: top 16 is copying, and anything else
    // is the moving place (36) set by PlaceTarget.
    if (zieltxt->Top() == 16) RadioButton1->SetChecked(true);
    else RadioButton2->SetChecked(true);
  };
  dateitxt->OnEnter = [this](TObject*) { RadioButton3->SetChecked(true); };
  dateitxt->OnClick = [this](TObject*) { RadioButton3->SetChecked(true); };
  // A first layout with the sizes as built; after this the resize handlers keep the layout up to
  // date.
  FitContent();
  LayoutStep1();
  LayoutStep2();
  LayoutStep3();
  LayoutStep4();
}

TAbziehForm::~TAbziehForm() {
  if (AbziehForm == this) AbziehForm = nullptr;
}

// Each seam paints and takes the window's input; an end of the run by the host stops the step.
void TAbziehForm::Refresh() {
  // Invalidating the status bar repaints the owner-drawn bar. ProcessMessages takes pending input,
  // including a click on the bar.
  StatusBar->Invalidate();
  Application()->ProcessMessages();
  if (HostEndPending()) logic_.Running = false;
}

// The progress of a step that reports it after each file or archive: shown at most every
// kProgressMs (and once at 100 %), with the window's input taken in the same round, so a click on
// the status bar acts within a moment and the step is not held up by a repaint a file. An end
// of the run by the host is seen after the file at hand.
void TAbziehForm::ShowProgress() {
  if (HostEndPending()) {
    logic_.Running = false;
    return;
  }
  const uint64_t now = GetTickCount64();
  // If a step reports 100 only 40 ms after the last repaint, end is true and the final state is
  // still shown. A second report of 100 is throttled again, since shownPercent_ is then 100.
  const bool end = logic_.Progress == 100 && shownPercent_ != 100;
  // The difference is unsigned, so it stays correct however large the tick count grows.
  if (now - shownAt_ < kProgressMs && !end) return;
  shownAt_ = now;
  shownPercent_ = logic_.Progress;
  Refresh();
}

// The count column widens to the longest of its texts (sizes of several gigabytes), never
// narrower than it was built.
void TAbziehForm::FitCountLabels() {
  TCanvas* c = Canvas();
  int widest = 0;
  for (TLabel* l : {Label9, Label10, Label6, Label8, Label4, Label11}) {
    c->SetFont(*l->Font());
    // Each caption is measured with its own label's font on the window canvas.
    widest = std::max(widest, c->TextWidth(l->Caption()));
  }
  // For a widest caption of 180 pixels this gives 196, so the column grows from 170; a smaller
  // width is ignored, since the column never shrinks.
  const int width = std::max(170, 8 + widest + 8);
  if (width > Panel7->Width()) Panel7->SetWidth(width);
  for (TLabel* l : {Label9, Label10, Label6, Label8, Label4, Label11})
    l->SetWidth(std::max(l->Width(), Panel7->ClientWidth() - l->Left() - 2));
}

// The steps take the room of the window, at least the room they need; the rest scrolls.
void TAbziehForm::FitContent() {
  int w = Scroller->Width(), h = Scroller->Height();
  // A short height brings a vertical scroll bar, which takes width, so that width is removed
  // before the width is checked. For example, a 600x400 scroll box is below the least height
  // 58+24+120+60+159 = 421, so w becomes 600 minus the bar.
  if (h < kContentMinHeight) w -= Scroller->VertScrollBar()->Size;
  if (w < kContentMinWidth) h -= Scroller->HorzScrollBar()->Size;
  // The content keeps its place and gets at least 423 x 421; any excess over the scroll box
  // scrolls.
  Content->SetBounds(Content->Left(), Content->Top(), std::max(w, kContentMinWidth), std::max(h, kContentMinHeight));
  Scroller->UpdateScrollBars();
}

// The scan button at the group's right edge, the path field up to it.
void TAbziehForm::LayoutStep1() {
  // With a group 600 wide and a 96-wide button, bx = 494 and the field keeps its 370. With a group
  // 300 wide, bx = max(228, 194) = 228 and the field shrinks to max(120, 118) = 120.
  const int bx = std::max(starttxt->Left() + 128, GroupBox1->Width() - 10 - scan1btn->Width());
  scan1btn->SetLeft(bx);
  starttxt->SetWidth(std::max(120, std::min(370, bx - 10 - starttxt->Left())));
}

// The compare button at the group's right edge; the check boxes beside it end before it.
void TAbziehForm::LayoutStep3() {
  // The button never comes closer than 160 to the left of dirchk; the two right-hand boxes end 8
  // pixels before it, at most 240 wide.
  const int bx = std::max(dirchk->Left() + 160, GroupBox3->Width() - 10 - vergleichbtn->Width());
  vergleichbtn->SetLeft(bx);
  for (TMyCheckbox* c : {dirchk, bigchk}) c->SetWidth(std::min(240, bx - 8 - c->Left()));
}

void TAbziehForm::LayoutStep2() {
  const int w = GroupBox2->Width(), h = GroupBox2->Height();
  // The three buttons form a right-hand column, and the list fills the room to its left, at least
  // 80 x 40.
  const int bx = std::max(120, w - 10 - PLRbtn->Width());
  for (Tmybtn* b : {PLRbtn, allebtn, invertbtn}) b->SetLeft(bx);
  view->SetBounds(10, 20, std::max(80, bx - 18), std::max(40, h - 28));
}

// The fields of step 4 end at the group's right edge, whatever room the count column leaves.
void TAbziehForm::LayoutStep4() {
  TRect inside = GroupBox4->ClientRect();
  // AdjustClientRect leaves the part inside the group's frame and caption, so the fields end 8
  // pixels inside the visible edge.
  GroupBox4->AdjustClientRect(inside);
  const int right = inside.Right - 8;
  zieltxt->SetWidth(std::max(80, right - zieltxt->Left()));
  dateitxt->SetWidth(std::max(80, right - dateitxt->Left()));
}

// 16 is the row of RadioButton1 (y 18) and 36 that of RadioButton2 (y 38); the OnEnter of zieltxt
// reads this top back.
void TAbziehForm::PlaceTarget(bool move) { zieltxt->SetTop(move ? 36 : 16); }

void TAbziehForm::FolderButton(TEdit2* field) {
  // The dialog starts at the field's path; on cancel the field is left as it was.
  WideString path = field->Text();
  if (ShowDirDialogW(path)) field->SetText(path);
}

TAbziehOptions TAbziehForm::Options() const {
  TAbziehOptions o;
  o.Size = sizechk->Checked();
  o.Date = datumchk->Checked();
  o.Folder = dirchk->Checked();
  o.ExactCase = bigchk->Checked();
  return o;
}

void TAbziehForm::FormShow() {
  logic_.FormShow();
  // The logic is prepared before the fields are filled. Without an ini file, settings_ keep the
  // values they already hold.
  if (auto ini = OpenFormIni(this, true, "")) settings_.Load(*ini);
  syncing_ = true;
  starttxt->SetText(settings_.Quellpfad);
  sizechk->SetChecked(settings_.Size);
  datumchk->SetChecked(settings_.Datum);
  dirchk->SetChecked(settings_.Verzeichnis);
  bigchk->SetChecked(settings_.Capital);
  zieltxt->SetText(settings_.Zielpfad);
  dateitxt->SetText(settings_.Zieldatei);
  syncing_ = false;
  Label10->SetCaption("-");
  // The list is rebuilt from logic_.Rows before ApplySteps decides which steps are shown.
  RowsToView();
  ApplySteps();
  SetActiveControl(starttxt);
}

void TAbziehForm::FormClose() {
  // Runs on a close and, through OnHide, when the host ends the run; the list file name is stored
  // as narrow text, the paths as wide text.
  settings_.Quellpfad = starttxt->Text();
  settings_.Size = sizechk->Checked();
  settings_.Datum = datumchk->Checked();
  settings_.Verzeichnis = dirchk->Checked();
  settings_.Capital = bigchk->Checked();
  settings_.Zielpfad = zieltxt->Text();
  settings_.Zieldatei = WideToAnsi(dateitxt->Text());
  if (auto ini = SaveFormIni(this, true, "")) settings_.Save(*ini);
}

void TAbziehForm::ApplySteps() {
  const TAbziehSteps& s = logic_.Steps;
  // Enabled and Shown are read by step number, 1 to 4.
  scan1btn->SetEnabled(s.Enabled[1]);
  starttxt->SetEnabled(s.Enabled[1]);
  for (TControl* c : std::initializer_list<TControl*>{GroupBox2, PLRbtn, allebtn, invertbtn})
    c->SetEnabled(s.Enabled[2]);
  for (TControl* c : std::initializer_list<TControl*>{GroupBox3, sizechk, datumchk, dirchk, bigchk, vergleichbtn})
    c->SetEnabled(s.Enabled[3]);
  // Showing the files needs step 3 enabled and a comparison that left files.
  viewbtn->SetEnabled(s.Enabled[3] && logic_.ViewEnabled());
  for (TControl* c : std::initializer_list<TControl*>{GroupBox4, zieltxt, dateitxt, startbtn, RadioButton1,
                                                      RadioButton2, RadioButton3})
    c->SetEnabled(s.Enabled[4]);
  ShowPart(Panel2, s.Shown[2]);
  ShowPart(Panel10, s.Shown[3]);
  // Panel4 is sized before the panels are shown or hidden, so it holds step 3 alone (60) or steps
  // 3 and 4 (60 + 159).
  if (s.Shown[4]) {
    Panel6->SetHeight(kPanel6Height);
    Panel4->SetHeight(Panel10->Height() + kPanel6Height);
  } else {
    Panel4->SetHeight(Panel10->Height());
  }
  ShowPart(Panel6, s.Shown[4]);
  ShowPart(Panel4, s.Shown[3]);
  // The hourglass shows while step 1 is disabled.
  Screen()->SetCursor(s.Enabled[1] ? crDefault : crHourGlass);
}

void TAbziehForm::RowsToView() {
  view->Clear();
  rowOf_.clear();
  // rowOf_[k] is the list item of logic row k, and Tag keeps k as well, so the link does not
  // depend on where the list has sorted the item.
  rowOf_.reserve(logic_.Rows.size());
  for (size_t k = 0; k < logic_.Rows.size(); ++k) {
    const TAbziehRow& r = logic_.Rows[k];
    tmylistitem* row = view->AddItem(WideString());
    // Cells are separated by "|": the archive's title, the file count and the size in kByte.
    row->SetPipe(ArchiveTitleWide(r.Caption) + AnsiToWide("|" + r.Dateien + "|" + r.KByte + "|"));
    row->Checkbox = true;
    row->SetChecked(r.Checked);
    row->Tag = static_cast<intptr_t>(k);
    rowOf_.push_back(row);
  }
  // RowsChanged starts its search again at the first row.
  changedFrom_ = 0;
}

void TAbziehForm::ChecksFromView() {
  // Check marks are copied by index, up to the shorter of the two sequences.
  for (size_t k = 0; k < rowOf_.size() && k < logic_.Rows.size(); ++k) logic_.Rows[k].Checked = rowOf_[k]->Checked();
}

void TAbziehForm::RowsChanged() {
  // Rows are read in list order: the changed one lies at or after the last changed one.
  for (size_t k = changedFrom_; k < rowOf_.size() && k < logic_.Rows.size(); ++k) {
    const TAbziehRow& r = logic_.Rows[k];
    tmyListZelle* cell = rowOf_[k]->Cells()->GetZelle(1);
    // Rows whose file count is unchanged are skipped. Only the first changed row is updated, and
    // the next call starts after it.
    if (!cell || WideToAnsi(cell->Text()) == r.Dateien) continue;
    cell->SetText(AnsiToWide(r.Dateien));
    if (tmyListZelle* kb = rowOf_[k]->Cells()->GetZelle(2)) kb->SetText(AnsiToWide(r.KByte));
    changedFrom_ = k + 1;
    break;
  }
  view->Invalidate();
}

void TAbziehForm::FitArchiveColumns() {
  TmyColumns* c = view->Columns();
  TCanvas* canvas = Canvas();
  canvas->SetFont(*view->Font());
  // 14 is the padding around a cell's text; rows still showing "-" have not been read and do not
  // count.
  int wd = c->GetColumn(1)->Width - 14, wk = c->GetColumn(2)->Width - 14;
  for (const TAbziehRow& r : logic_.Rows) {
    if (r.Dateien == "-") continue;
    wd = std::max(wd, canvas->TextWidth(r.Dateien));
    wk = std::max(wk, canvas->TextWidth(r.KByte));
  }
  c->GetColumn(1)->Width = wd + 14;
  c->GetColumn(2)->Width = wk + 14;
  // The archive column takes the rest: with the list 600 wide and number columns of 70 and 60, it
  // gets 600 - 70 - 60 - 22 = 448, and never less than 40.
  c->GetColumn(0)->Width = std::max(40, view->Width() - (wd + 14) - (wk + 14) - 22);
  view->LayoutColumns(0, 0);
  view->Invalidate();
}

void TAbziehForm::scan1btnClick() {
  WideString path = starttxt->Text();
  Screen()->SetCursor(crHourGlass);
  // The logic may change the path, so the field is given the result even when the scan fails.
  const bool ok = logic_.ScanSource(path);
  starttxt->SetText(path);
  ApplySteps();
  if (!ok) return;
  Label7->SetCaption(logic_.SourceProgressText());
  // After a scan the first archive is selected, and the list gets the focus when step 2 is shown.
  if (tmylistitem* first = view->GetFirst()) view->SetSelected(first);
  if (Panel2->Visible() && view->CanFocus()) SetActiveControl(view);
}

void TAbziehForm::PLRbtnClick() {
  // The check marks are copied first so the logic reads the chosen archives; the reset lets
  // RowsChanged follow the rows from the top.
  ChecksFromView();
  changedFrom_ = 0;
  const bool compare = logic_.ReadArchives();
  FitArchiveColumns();
  ApplySteps();
  // The comparison runs on its own only when reading asks for it.
  if (!compare) return;
  if (vergleichbtn->CanFocus()) SetActiveControl(vergleichbtn);
  vergleichbtnClick();
}

void TAbziehForm::vergleichbtnClick() {
  ChecksFromView();
  // The two counts show "-" until ShowCompareProgress fills them.
  Label8->SetCaption("-");
  Label11->SetCaption("-");
  logic_.Compare(Options());
  ApplySteps();
  if (logic_.RemainingCount() > 0 && startbtn->CanFocus()) SetActiveControl(startbtn);
}

void TAbziehForm::startbtnClick() {
  // Without remaining files the Start button does nothing.
  if (logic_.RemainingCount() == 0) return;
  // Moving and listing have their own radio buttons; anything else, RadioButton1 included, copies.
  const TAbziehAction action = RadioButton2->Checked()   ? TAbziehAction::Move
                               : RadioButton3->Checked() ? TAbziehAction::List
                                                         : TAbziehAction::Copy;
  WideString z = zieltxt->Text();
  AnsiString d = WideToAnsi(dateitxt->Text());
  // Target folder and list file go in and come back, possibly changed by the logic, and are
  // written back to their fields.
  const TAbziehStartResult r = logic_.Start(action, z, d);
  zieltxt->SetText(z);
  dateitxt->SetText(d);
  ApplySteps();
  // The logic names the field that needs input, and closing ends the window with mrOk.
  if (r.FocusTarget) SetActiveControl(zieltxt);
  if (r.FocusListFile) SetActiveControl(dateitxt);
  if (r.Close) {
    SetModalResult(mrOk);
    Close();
  }
}

void TAbziehForm::allebtnClick() {
  ChecksFromView();
  // The logic changes the check marks, and the items are set to match by index.
  logic_.CheckAll();
  for (size_t k = 0; k < rowOf_.size(); ++k) rowOf_[k]->SetChecked(logic_.Rows[k].Checked);
  view->Invalidate();
}

void TAbziehForm::invertbtnClick() {
  ChecksFromView();
  logic_.InvertChecks();
  for (size_t k = 0; k < rowOf_.size(); ++k) rowOf_[k]->SetChecked(logic_.Rows[k].Checked);
  view->Invalidate();
}

void TAbziehForm::viewbtnClick() {
  // A modal window two thirds of the screen in size lists the remaining files in a read-only memo;
  // it is deleted once it closes.
  auto* f = new TForm(this, 0);
  f->SetName("NeueDateienForm");
  f->Position = poScreenCenter;
  f->BorderIcons = biSystemMenu | biMaximize;
  f->SetBounds(0, 0, Screen()->Width() * 2 / 3, Screen()->Height() * 2 / 3);
  f->SetCaption(logic_.RemainingCaption());
  TPanel* bottom = AddPanel(f, f, "Panel1", alBottom, 28);
  auto* ok = new TOkbutton(f);
  ok->SetName("Okbutton1");
  ok->SetParent(bottom);
  ok->SetBounds(3, 3, ok->Width(), ok->Height());
  auto* memo = new TMemo(f);
  memo->SetName("Memo1");
  memo->SetParent(f);
  memo->SetAlign(alClient);
  memo->ReadOnly = true;
  memo->WordWrap = false;
  memo->SetScrollBars(ssBoth);
  for (const AnsiString& line : logic_.RemainingLines()) memo->Lines()->Add(line);
  ApplyFormStyle(f);
  f->ShowModal();
  delete f;
}

void TAbziehForm::StatusBarDrawPanel(TStatusPanel*, const TRect& rect) {
  // The bar is painted only while the logic is busy; StatusBarBar gives the filled percentage and
  // the text.
  if (!logic_.Busy) return;
  AnsiString text;
  const int scaled = TAbziehLogic::StatusBarBar(StatusBar->Width(), logic_.Progress, text);
  TCanvas* c = StatusBar->ControlCanvas();
  if (!c) return;
  // With a panel 580 wide at scaled 25, the blue part ends at 145. The white part runs from there
  // to 20 pixels before the bar's end, or stays empty when blue reaches that far.
  const int blueEnd = rect.Left + rect.Width() * scaled / 100;
  const int whiteEnd = std::max(blueEnd, StatusBar->Width() - 20);
  const TRect blue{rect.Left, rect.Top, blueEnd, rect.Bottom};
  const TRect white{blueEnd, rect.Top, whiteEnd, rect.Bottom};
  c->Brush()->SetColor(clBlue);
  c->FillRect(blue);
  c->Brush()->SetColor(clWhite);
  c->FillRect(white);
  if (text.empty()) return;
  // The text is centred in the panel without its last 20 pixels, the same part the white fill
  // leaves out.
  const int x = rect.Left + (rect.Width() - 20) / 2;
  const int y = rect.Top + (rect.Height() - c->TextHeight(text)) / 2;
  c->SetBkMode(TRANSPARENT);
  // The part of the text over the blue bar is white, the rest black.
  c->Font()->SetColor(clWhite);
  // TextRect clips to each part, so the same text is drawn twice and shows white over blue and
  // black over white.
  c->TextRect(blue, x, y, text);
  c->Font()->SetColor(clBlack);
  c->TextRect(white, x, y, text);
}
