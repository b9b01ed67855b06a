// The main window's controls, menus and event wiring.
#include "catalogue/Pelor_.h"
#include "controls/DirDialog_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_bar_.h"
#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "platform/system/WinTypes.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tools_msgbox.h"

namespace {

// Creates a button owned by the given owner but parented to the bar, at a fixed width of 32, and
// returns it so the caller can keep it in its field; the bar's layout later places it by that
// width.
TmyToolButton* AddToolButton(TmyToolBar* bar, TComponent* owner, const char* name, tbild image,
                             const char* hint) {
  auto* b = new TmyToolButton(owner);
  b->SetName(name);
  b->SetParent(bar);
  b->SetImage(image);
  // A flat button with its image centred; an image-only button would shrink to the image.
  b->SetAutosize(false);
  b->SetWidth(32);
  // A null or empty hint leaves the button without a hint and without turning hints on for it.
  if (hint && *hint) {
    b->SetHint(W(hint));
    b->SetShowHint(true);
  }
  return b;
}

// Every row's Data in both views is a Tname made with new (NewName, or a released
// unique_ptr<Tname> in BuildArchiveRows), so the view's untyped block is deleted as a Tname here.
void DisposeName(void* block) { delete static_cast<Tname*>(block); }

// Both views share the form's image list, own and dispose of their row records through
// DisposeName, and split tree paths at the backslash, the separator TreePath and TreeKey work
// with.
void SetupView(Tmylistview* v, TImageList* images) {
  v->OwnsRowData = true;
  v->DisposeRowData = DisposeName;
  v->SetSmallimages(images);
  v->HeaderColorBack = 13680832;
  v->HeaderColorBackEnd = 15790320;
  v->PathSeparator = u'\\';
}

}  // namespace

// The order matters: the image list must exist before BuildControls hands it to the views, and the
// controls must exist before BuildMenus and WireEvents attach handlers to them.
TMainform::TMainform(TComponent* owner) : TForm(owner) {
  SetName("Mainform");
  Constraints()->SetMinWidth(500);
  Constraints()->SetMinHeight(400);
  SetBounds(60, 40, 860, 620);
  KeyPreview = true;
  SetShowHint(true);
  Position = poDesigned;
  fileImages_ = std::make_unique<TImageList>(16, 16);
  FillFileImages(*fileImages_);
  BuildControls();
  BuildMenus();
  WireEvents();
  WireSaving();
  // The model gets its dialogs and wait display as callbacks. In the save question only Yes and No
  // map to their answers; any other result, closing the dialog included, becomes Abort.
  model_ = TArchiveModel(
      TModelPrompts{
          [](const AnsiString& text) {
            switch (MessageDialog(text, mtWarning, mbYes | mbNo | mbAbort)) {
              case mrYes: return TSaveAnswer::Yes;
              case mrNo: return TSaveAnswer::No;
              default: return TSaveAnswer::Abort;
            }
          },
          [](const AnsiString& text) { MessageDialog(text, mtError, mbOK); }},
      TModelProgress{[](const AnsiString& text) {
                       // Each wait callback does nothing while WartenForm is null, and setting a
                       // percent or stopping does so only while a wait is running, so a stray call
                       // outside a started wait is ignored.
                       if (WartenForm) WartenForm->Start(text, wmCount, false);
                     },
                     TReadWait{[](const AnsiString& text) {
                                 if (WartenForm) WartenForm->StartPercent(text, false);
                               },
                               [](int percent) {
                                 if (WartenForm && WartenForm->Running()) WartenForm->SetPercent(percent);
                               },
                               [] {
                                 if (WartenForm && WartenForm->Running()) WartenForm->Stop();
                               }}});
  // The save button follows the model's modified flag; the null check covers a call made before
  // the button exists.
  model_.OnModifiedChanged = [this](bool m) {
    if (savebtn) savebtn->SetEnabled(m);
  };
  model_.OnMemoCommitted = [this](const AnsiString& key) { ShowCommittedDescription(key); };
  // The form's events are routed to member functions, so a change of behaviour belongs there
  // rather than in these lambdas.
  OnCreate = [this](TObject*) { FormCreate(); };
  OnShow = [this](TObject*) { FormShow(); };
  OnCloseQuery = [this](TObject*, bool& can) { FormCloseQuery(can); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  OnResize = [this](TObject*) { FormResize(); };
}

TMainform::~TMainform() {
  // The global pointer is cleared only when it still names this window, so destroying another
  // instance leaves it alone.
  if (Mainform == this) Mainform = nullptr;
  // The views release their rows' records while the window still stands.
  if (tree) tree->Clear();
  if (list) list->Clear();
}

// The controls are created parent first. A control's index in the bar's and arrays' order is the
// order it is built here.
void TMainform::BuildControls() {
  ToolPanel = new TPanel(this);
  ToolPanel->SetName("ToolPanel");
  ToolPanel->SetParent(this);
  ToolPanel->SetBevelOuter(bvNone);
  ToolPanel->SetCaption("");
  ToolPanel->SetAlign(alTop);
  ToolPanel->SetHeight(34);

  myToolBar1 = new TmyToolBar(this);
  myToolBar1->SetName("myToolBar1");
  myToolBar1->SetParent(ToolPanel);
  myToolBar1->SetButtonHeight(30);
  NeueDateierstellen = AddToolButton(myToolBar1, this, "NeueDateierstellen", bi_neu, "neues Archiv erstellen");
  savebtn = AddToolButton(myToolBar1, this, "savebtn", bi_save, "Archiv speichern");
  Druckbtn = AddToolButton(myToolBar1, this, "Druckbtn", bi_Drucken, "Drucken");
  Suchenbtn = AddToolButton(myToolBar1, this, "Suchenbtn", bi_Suchen, "Text oder Datei suchen");
  ToolSep1 = new TmyToolButton(this);
  ToolSep1->SetName("ToolSep1");
  ToolSep1->SetParent(myToolBar1);
  ToolSep1->SetStyle(tbsSeparator);
  MaindirBtn = AddToolButton(myToolBar1, this, "MaindirBtn", bi_Auge, "zur Übersicht wechseln");
  updirbtn = AddToolButton(myToolBar1, this, "updirbtn", bi_update, "Verzeichnis höher");
  aktpfadcpt = new TLabel(this);
  aktpfadcpt->SetName("aktpfadcpt");
  aktpfadcpt->SetParent(myToolBar1);
  aktpfadcpt->SetAutoSize(false);
  aktpfadcpt->SetLayout(tlCenter);
  aktpfadcpt->SetTransparent(true);
  aktpfadcpt->SetCaption("");
  aktpfadcpt->Font()->SetStyle(fsBold);
  // The bar keeps the order of the places: left to right as built.
  int x = 0;
  // Each control is placed at the running sum of the widths before it; with four 32-pixel buttons,
  // the separator starts at x = 128.
  for (TControl* c : std::initializer_list<TControl*>{NeueDateierstellen, savebtn, Druckbtn, Suchenbtn, ToolSep1,
                                                       MaindirBtn, updirbtn, aktpfadcpt}) {
    c->SetBounds(x, 0, c->Width(), 30);
    x += c->Width();
  }
  // The bar lays itself out once all its controls have their places, after the loop.
  myToolBar1->LayoutButtons();

  LogoPanel = new TPanel(this);
  LogoPanel->SetName("LogoPanel");
  LogoPanel->SetParent(ToolPanel);
  LogoPanel->SetBevelOuter(bvNone);
  LogoPanel->SetParentColor(true);
  LogoPanel->SetCaption("");
  // The logo starts at the left; PlaceLogo moves it to the panel's right end once the panel has
  // its width.
  LogoPanel->SetBounds(0, 1, 34, 31);
  virtimage = new TImage(this);
  virtimage->SetName("virtimage");
  virtimage->SetParent(LogoPanel);
  virtimage->SetAlign(alClient);
  virtimage->Center = true;
  virtimage->Hint = A("Logo von Pelorin oder des Archives");
  virtimage->SetShowHint(true);

  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  // Bounds are given before the bottom alignment, so the splitter with its top at 470 lies above
  // the memo at 480, between the memo and the panel above.
  Memo1->SetBounds(0, 480, 800, 120);
  Memo1->SetAlign(alBottom);
  Memo1->SetColor(clBlack);
  Memo1->Font()->SetColor(clAqua);
  Memo1->SetScrollBars(ssBoth);
  Memo1->WordWrap = false;
  // The memo and its splitter start hidden, as in the overview no description is shown.
  Memo1->SetVisible(false);

  Splitter1 = new TSplitter(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetParent(this);
  Splitter1->SetBounds(0, 470, 800, 4);
  Splitter1->SetAlign(alBottom);
  Splitter1->MinSize = 80;
  Splitter1->SetVisible(false);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetCaption("");
  Panel2->SetAlign(alClient);

  Statusbar = new TStatusBar(this);
  Statusbar->SetName("Statusbar");
  Statusbar->SetParent(Panel2);
  Statusbar->SetAlign(alBottom);
  Statusbar->SetHeight(20);
  // Three status panels of 200, 100 and 100 pixels.
  for (int w : {200, 100, 100}) Statusbar->Panels()->Add()->SetWidth(w);

  tree = new Tmylistview(this);
  tree->SetName("tree");
  tree->SetParent(Panel2);
  tree->SetBounds(0, 0, 200, 300);
  tree->SetAlign(alLeft);
  // The tree is a tree-typed view with a single column whose header is hidden, so only the folder
  // captions show.
  tree->SetTyp(myListTree);
  tree->AddColumn(u"Sammlung", 200, -1, "");
  tree->SetHeaderVisible(false);
  tree->ItemsVerschieben = true;
  SetupView(tree, fileImages_.get());

  Splitter2 = new TSplitter(this);
  Splitter2->SetName("Splitter2");
  Splitter2->SetParent(Panel2);
  Splitter2->SetBounds(200, 0, 4, 300);
  Splitter2->SetAlign(alLeft);
  Splitter2->MinSize = 150;

  Panel3 = new TPanel(this);
  Panel3->SetName("Panel3");
  Panel3->SetParent(Panel2);
  Panel3->SetBevelOuter(bvNone);
  Panel3->SetCaption("");
  Panel3->SetAlign(alClient);

  Panel4 = new TPanel(this);
  Panel4->SetName("Panel4");
  Panel4->SetParent(Panel3);
  Panel4->SetBevelOuter(bvNone);
  Panel4->SetCaption("");
  Panel4->SetAlign(alBottom);
  Panel4->SetHeight(20);
  statuscpt = new TLabel(this);
  statuscpt->SetName("statuscpt");
  statuscpt->SetParent(Panel4);
  statuscpt->SetAutoSize(false);
  statuscpt->SetAlign(alClient);
  statuscpt->SetLayout(tlCenter);
  statuscpt->SetCaption("");

  list = new Tmylistview(this);
  list->SetName("list");
  list->SetParent(Panel3);
  list->SetAlign(alClient);
  list->SetTyp(myListNormal);
  SetupView(list, fileImages_.get());
  list->Columns()->HeaderMenu = true;
  // The arrays are indexed by column position, and the loop compares that index with kColSize, so
  // the kCol constants must match this order: name, description, size, time.
  const int widths[] = {235, 100, kSizeColumnWidth, 110};
  const char16_t* captions[] = {u"Dateiname", u"Beschreibung", u"Grösse", u"Zeit"};
  for (int i = 0; i < 4; ++i) {
    tMyColumn* c = list->AddColumn(captions[i], widths[i], -1, "");
    // A user sort hands every comparison to OnSort and OnSortKey, which WireEvents routes to
    // listSort and listSortKey.
    c->Sort = styUser;
    if (i == kColSize) c->Alignment = taRightJustify;
  }
  // The name column cannot be hidden from the header menu; SetupListColumns falls back to it as
  // the variable column.
  list->Columns()->GetColumn(kColName)->CanInVisible = false;

  InstanceWatch = new TInstanceWatch(this);
  InstanceWatch->SetName("InstanceWatch");
}

void TMainform::BuildMenus() {
  MainMenu1 = new tmyMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  // Makes an item owned by the form, with its caption passed through A(). The click handler is set
  // only when an action is given, so top-level menus and "-" separators get none. The item is
  // returned for the field.
  auto item = [this](TMenuItem* parent, const char* name, const char* caption, TShortCut sc,
                     std::function<void()> action) {
    auto* m = new TmyMenuItem(this);
    m->SetName(name);
    m->SetCaption(A(caption));
    m->ShortCut = sc;
    if (action) m->OnClick = [action](TObject*) { action(); };
    parent->Add(m);
    return m;
  };
  TMenuItem* bar = MainMenu1->Items();
  Datei1 = item(bar, "Datei1", "&Datei", 0, nullptr);
  NeueDateierstellen1 = item(Datei1, "NeueDateierstellen1", "&Neues Archiv erstellen...",
                             ShortCut('N', ssCtrl), [this] { NeueDateierstellen1Click(); });
  NeueDateierstellen1->SetImage(bi_neu);
  Archivaktualisieren1 = item(Datei1, "Archivaktualisieren1", "Archiv aktualisieren...", 0,
                              [this] { Archivaktualisieren1Click(); });
  Archivaktualisieren1->SetImage(bi_update);
  NeueDateienfinden1 = item(Datei1, "NeueDateienfinden1", "Noch nicht gesicherte Dateien finden...", 0,
                            [this] { NeueDateienfinden1Click(); });
  Archivumbenennen1 = item(Datei1, "Archivumbenennen1", "Archiv umbenennen...", 0,
                           [this] { Archivumbenennen1Click(); });
  Archivloeschen1 = item(Datei1, "Archivloeschen1", "Archiv löschen...", 0,
                         [this] { Archivloeschen1Click(); });
  item(Datei1, "N1", "-", 0, nullptr);
  Suchen1 = item(Datei1, "Suchen1", "&Text oder Datei suchen...", ShortCut('F', ssCtrl),
                 [this] { SuchenbtnClick(); });
  Suchen1->SetImage(bi_Suchen);
  item(Datei1, "N2", "-", 0, nullptr);
  NeueKategorie1 = item(Datei1, "NeueKategorie1", "Neue Kategorie anlegen...", 0,
                        [this] { NeueKategorie1Click(); });
  Kategorieumbenennen1 = item(Datei1, "Kategorieumbenennen1", "Kategorie umbenennen...",
                              ShortCut(VK_F6, 0), [this] { Kategorieumbenennen1Click(); });
  Kategorieloeschen1 = item(Datei1, "Kategorieloeschen1", "Kategorie löschen...", 0,
                            [this] { Kategorieloeschen1Click(); });
  item(Datei1, "N3", "-", 0, nullptr);
  Lschen1 = item(Datei1, "Lschen1", "Datei löschen...", 0, [this] { Lschen1Click(); });
  Verzeichnisneueinlesen1 = item(Datei1, "Verzeichnisneueinlesen1", "Verzeichnis neu einlesen",
                                 ShortCut(VK_F5, 0), [this] { Verzeichnisneueinlesen1Click(); });
  item(Datei1, "N4", "-", 0, nullptr);
  Drucken1 = item(Datei1, "Drucken1", "&Drucken...", 0, [this] { Drucken1Click(); });
  Drucken1->SetImage(bi_Drucken);
  WindowsExplorer1 = item(Datei1, "WindowsExplorer1", "Windows Explorer", ShortCut('W', ssCtrl),
                          [this] { WindowsExplorer1Click(); });
  item(Datei1, "N5", "-", 0, nullptr);
  Beenden1 = item(Datei1, "Beenden1", "&Beenden", ShortCut(VK_F4, ssAlt), [this] { Beenden1Click(); });

  Anzeigen1 = item(bar, "Anzeigen1", "&Anzeigen", 0, nullptr);
  Uebersicht1 = item(Anzeigen1, "Uebersicht1", "zur Übersicht wechseln", ShortCut('V', ssCtrl),
                     [this] { StammwechselbtnClick(); });
  Uebersicht1->SetImage(bi_Auge);
  Archivinfo1 = item(Anzeigen1, "Archivinfo1", "Archivinformationen...", ShortCut(VK_RETURN, ssAlt),
                     [this] { Archivinfo1Click(); });
  Konfigurieren1 = item(bar, "Konfigurieren1", "&Konfigurieren", 0, nullptr);
  Einstellungen1 = item(Konfigurieren1, "Einstellungen1", "Einstellungen...", 0,
                        [this] { Einstellungen1Click(); });
  Info1 = item(bar, "Info1", "&Info", 0, nullptr);
  ber1 = item(Info1, "ber1", "Über dieses Programm...", 0, [this] { ber1Click(); });
  // The routines are installed once all items exist, before the menu is given to the form.
  MainMenu1->InstallRoutines();
  SetMenu(MainMenu1);

  PopupMenu1 = new TmyPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // With automatic popup off, the popup menu opens only when code calls it.
  PopupMenu1->AutoPopup = false;
  // Unlike the main menu's helper, this one always sets a click handler, so every call must pass
  // an action; the separator is therefore added straight through AddItem.
  auto pop = [this](const char* name, const char* caption, std::function<void()> action) {
    TmyMenuItem* m = PopupMenu1->AddItem(A(caption));
    m->SetName(name);
    m->OnClick = [action](TObject*) { action(); };
    return m;
  };
  PNeueKategorie = pop("PNeueKategorie", "Neue Kategorie anlegen...", [this] { NeueKategorie1Click(); });
  PKategorieumbenennen = pop("PKategorieumbenennen", "Kategorie umbenennen...",
                             [this] { Kategorieumbenennen1Click(); });
  PKategorieloeschen = pop("PKategorieloeschen", "Kategorie löschen...", [this] { Kategorieloeschen1Click(); });
  PopupMenu1->AddItem(AnsiString("-"));
  PArchivinfo = pop("PArchivinfo", "Archivinformationen...", [this] { Archivinfo1Click(); });
  PArchivaktualisieren = pop("PArchivaktualisieren", "Archiv aktualisieren...",
                             [this] { Archivaktualisieren1Click(); });
  PArchivumbenennen = pop("PArchivumbenennen", "Archiv umbenennen...", [this] { Archivumbenennen1Click(); });
  PArchivloeschen = pop("PArchivloeschen", "Archiv löschen...", [this] { Archivloeschen1Click(); });
  PopupMenu1->OnPopup = [this](TObject*) { PopupMenu1Popup(); };
}

void TMainform::WireEvents() {
  NeueDateierstellen->OnClick = [this](TObject*) { NeueDateierstellen1Click(); };
  savebtn->OnClick = [this](TObject*) { SaveBtnClick(); };
  Druckbtn->OnClick = [this](TObject*) { Drucken1Click(); };
  Suchenbtn->OnClick = [this](TObject*) { SuchenbtnClick(); };
  MaindirBtn->OnClick = [this](TObject*) { StammwechselbtnClick(); };
  updirbtn->OnClick = [this](TObject*) { UpDirBtnClick(); };
  // The save button starts disabled until the model reports a change through OnModifiedChanged.
  savebtn->SetEnabled(false);

  tree->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    // The second press of a double click lands on the tree the double click has just built.
    if (b == mbLeft && (s & ssDouble)) return;
    // The right button reaches TreeMouseDown as 1 and every other button as 0.
    TreeMouseDown(b == mbRight ? 1 : 0, x, y);
  };
  tree->OnClick = [this](TObject*) { TreeClick(); };
  tree->OnDblClick = [this](TObject*) { TreeDblClick(); };
  tree->OnKeyPress = [this](TObject*, char& k) { TreeKeyPress(k); };
  tree->OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { TreeKeyUp(); };
  WireTreeDrag();
  list->OnClick = [this](TObject*) { ListClick(); };
  list->OnDblClick = [this](TObject*) { ListDblClick(); };
  list->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState) { ListKeyDown(k); };
  list->OnKeyPress = [this](TObject*, char& k) { LisKeyPress(k); };
  list->OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { ListKeyUp(); };
  // Both sort routes share one order: ".." first, then folders by name, then files by the clicked
  // column. The view may ask for either, so a change to one must be made in the other too.
  list->OnSort = [this](tmylistitem* a, tmylistitem* b, int c) { return listSort(a, b, c); };
  list->OnSortKey = [this](tmylistitem* r, int c, TmySortKey& k) { listSortKey(r, c, k); };
  // The columns' visibility goes into the settings and is reported as a change. The description's
  // visibility is taken only in the archive view, because SetupListColumns hides that column
  // elsewhere and would otherwise store it as switched off.
  list->OnHeaderChangeMenu = [this](TObject*) {
    main_.Dateigroesse = list->Columns()->GetColumn(kColSize)->Visible();
    main_.Datum = list->Columns()->GetColumn(kColDate)->Visible();
    if (viewMode_ == kViewArchive) main_.Beschreibung = list->Columns()->GetColumn(kColText)->Visible();
    CollectionChanged();
  };
  list->OnSortSpalteChange = [this](TObject*) {
    // The stored column is put back by FillListRows, which uses it only when it lies within the
    // list's columns.
    main_.SortierSpalte = list->SortSpalte();
    CollectionChanged();
  };
  Memo1->OnChange = [this](TObject*) { Memo1Change(); };
  Memo1->OnExit = [this](TObject*) { Memo1Exit(); };
  Splitter2->OnMoved = [this](TObject*) { Splitter2Moved(); };
  Splitter1->OnMoved = [this](TObject*) {
    // The memo's height is kept as the user drags the splitter.
    main_.Memo = Memo1->Height();
    CollectionChanged();
  };
  InstanceWatch->SetOnActivate([this](TObject*) { InstanceWatchActivate(); });
}

void TMainform::FormCreate() {
  LogLine("Mainform", 0);
  Application()->Title = ProgrammInfo.Title;
  // The program's icon is taken only when one is set and not empty; otherwise the form keeps its
  // own.
  if (ProgrammInfo.AppIcon && !ProgrammInfo.AppIcon->Empty()) Icon()->Assign(*ProgrammInfo.AppIcon);
  // These repeat what SetupView set, so they hold even if the views were set up differently.
  tree->PathSeparator = u'\\';
  tree->OwnsRowData = true;
  list->OwnsRowData = true;
}

void TMainform::PlaceLogo() {
  // Does nothing until both panels exist.
  if (!LogoPanel || !ToolPanel) return;
  // The logo keeps a 2-pixel margin at the right: with a client width of 860, it sits at left 824.
  LogoPanel->SetBounds(ToolPanel->ClientWidth() - 36, 1, 34, 31);
  // The path label takes the room left before the logo: the bar never wraps its buttons into
  // a second row the panel does not show.
  if (aktpfadcpt && myToolBar1) {
    // The widths of all bar controls but the label are summed as one row. If they come to 200 and
    // the logo sits at 824, the label gets 824 − 200 − 2 = 622 pixels; a narrow window clamps this
    // to 0 instead of going negative.
    int left = 0;  // the buttons before it, in one row
    for (int i = 0; i < myToolBar1->ControlCount(); ++i)
      if (myToolBar1->Controls(i) != aktpfadcpt) left += myToolBar1->Controls(i)->Width();
    aktpfadcpt->SetWidth(std::max(0, LogoPanel->Left() - left - 2));
    // The bar is laid out again so the label's new width takes effect.
    myToolBar1->LayoutButtons();
  }
}
