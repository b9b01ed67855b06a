/*
 * Runs a modal folder chooser, and with a title beginning "Datei" a file chooser, that lists
 * either the logical drives or one folder's entries in a self-drawn owner list with type-ahead and
 * icons painted at run time. TDirDialog keeps the listed folder in two forms, PfadW and its 8-bit
 * Pfad, and shows the current choice, chosenW_, in the path label. ReadFolder rebuilds the list
 * from the path, and ListClick recomputes the choice from the selection. Callers go through
 * ShowDirDialog or ShowDirDialogW, which lazily create one shared instance. FinalizeDirDialog
 * deletes that instance.
 */
#include "controls/DirDialog_.h"

#include <algorithm>
#include <unordered_map>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_inputdialog_.h"
#include "platform/gui/DriveWatch.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

TDirDialog* DirDialog = nullptr;
static bool g_dirDialogInUse = false;

// ---------------------------------------------------------------- file-type icons

int FileImageIndex(const AnsiString& fileName, uint32_t attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fiFolder;
  const size_t dot = fileName.rfind('.');
  if (dot == AnsiString::npos) return fiFile;
  // The table is built once on first use. Its indices are positions in the image list that
  // FillFileImages fills, so each one must have a matching case or band in DrawIcon.
  static const std::unordered_map<AnsiString, int> table = [] {
    std::unordered_map<AnsiString, int> t;
    auto put = [&t](int index, std::initializer_list<const char*> exts) {
      for (const char* e : exts) t[e] = index;
    };
    put(11, {"HTM", "HTML", "PHP"});
    put(12, {"DOK", "TXT", "NFO"});
    put(13, {"JPG", "JPEG", "JPE", "PNG"});
    put(14, {"BMP", "ICO", "GIF", "PCX", "TGA", "TIF"});
    put(15, {"669", "MID", "MOD", "MP2", "MP3", "RAW", "SND", "VOC", "WAV"});
    put(16, {"ASF", "AVI", "FLI", "MOV", "MPG", "MPEG", "RAM", "RM", "VIV", "WMV"});
    put(17, {"EXE", "COM", "BAT", "PIF"});
    put(18, {"ACE", "ARJ", "CAB", "RAR", "ZIP"});
    put(20, {"REG", "RGD"});
    put(21, {"CFG", "INF", "INI"});
    put(22, {"PLR", "BODY"});
    put(23, {"BIN", "OCX", "DLL", "SYS"});
    put(25, {"DOC", "DOT"});
    put(26, {"XLS", "XLT"});
    put(27, {"PDF"});
    return t;
  }();
  auto it = table.find(AnsiUpperCase(fileName.substr(dot + 1)));
  return it == table.end() ? fiFile : it->second;
}

int FileImageIndex(const WideString& fileName, uint32_t attributes) {
  return FileImageIndex(WideToAnsi(fileName), attributes);
}

namespace {

// Pixels of this colour become transparent when the bitmaps are added with AddMasked, so no icon
// may draw in it.
const TColor kMask = RGB(255, 0, 255);

void Box(TCanvas* c, int l, int t, int r, int b, TColor fill, TColor frame) {
  c->Brush()->SetColor(fill);
  c->Pen()->SetColor(frame);
  c->Rectangle(l, t, r, b);
}

void DrawFolder(TCanvas* c) {
  Box(c, 1, 3, 7, 6, RGB(230, 190, 60), RGB(150, 110, 20));
  Box(c, 1, 5, 15, 14, RGB(250, 210, 80), RGB(150, 110, 20));
}

// A page with a folded corner and a coloured band.
void DrawPage(TCanvas* c, TColor band) {
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(RGB(110, 110, 110));
  c->Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
  c->MoveTo(10, 1);
  c->LineTo(10, 4);
  c->LineTo(13, 4);
  c->Brush()->SetColor(band);
  c->Pen()->SetColor(band);
  c->Rectangle(5, 8, 12, 13);
}

void DrawDrive(TCanvas* c, TColor body, TColor led) {
  Box(c, 1, 5, 15, 12, body, RGB(70, 70, 70));
  Box(c, 11, 8, 13, 10, led, led);
}

// Each icon is drawn on a 16 by 16 canvas. Indices without their own case fall through to a page
// whose band colour comes from the table below. An index that has no entry there gets a light grey
// band.
void DrawIcon(TCanvas* c, int index) {
  switch (index) {
    case fiFolder: DrawFolder(c); return;
    case fiUnknownDrive:
      DrawDrive(c, RGB(200, 200, 200), RGB(120, 120, 120));
      return;
    case fiRemovable:
      Box(c, 2, 2, 14, 14, RGB(40, 70, 160), RGB(20, 30, 90));
      Box(c, 4, 2, 12, 7, RGB(220, 220, 220), RGB(160, 160, 160));
      Box(c, 5, 10, 11, 14, clWhite, RGB(160, 160, 160));
      return;
    case fiFixed: DrawDrive(c, RGB(190, 190, 190), RGB(0, 200, 0)); return;
    case fiCdrom:
      c->Brush()->SetColor(RGB(215, 220, 230));
      c->Pen()->SetColor(RGB(110, 110, 130));
      c->Ellipse(1, 1, 15, 15);
      c->Brush()->SetColor(clWhite);
      c->Ellipse(6, 6, 10, 10);
      return;
    case fiNetwork:
      DrawDrive(c, RGB(190, 190, 190), RGB(0, 200, 0));
      Box(c, 7, 12, 9, 15, RGB(40, 90, 200), RGB(40, 90, 200));
      Box(c, 3, 14, 13, 16, RGB(40, 90, 200), RGB(40, 90, 200));
      return;
    case fiRamdisk:
      Box(c, 2, 4, 14, 12, RGB(30, 130, 60), RGB(10, 70, 30));
      for (int x = 3; x < 14; x += 3) {
        Box(c, x, 2, x + 1, 4, RGB(200, 170, 40), RGB(200, 170, 40));
        Box(c, x, 12, x + 1, 14, RGB(200, 170, 40), RGB(200, 170, 40));
      }
      return;
    case fiArchiveElsewhere:
      // An archive's page with a red arrow out of it: its carrier is stored elsewhere.
      DrawPage(c, RGB(96, 96, 176));
      c->Pen()->SetColor(RGB(200, 0, 0));
      c->Brush()->SetColor(RGB(220, 20, 20));
      c->Rectangle(7, 9, 12, 12);
      c->Polygon({{11, 6}, {15, 10}, {11, 14}});
      return;
    case fiEnterable:
      // A folder with a zipper down its front: a container that can be entered.
      DrawFolder(c);
      c->Pen()->SetColor(RGB(90, 90, 90));
      c->MoveTo(8, 5);
      c->LineTo(8, 14);
      for (int y = 6; y < 14; y += 2) {
        c->MoveTo(6, y);
        c->LineTo(11, y);
      }
      c->Brush()->SetColor(RGB(200, 200, 200));
      c->Rectangle(6, 12, 11, 15);
      return;
    default: break;
  }
  static const std::unordered_map<int, TColor> bands = {
      {11, RGB(30, 110, 220)},  {12, RGB(120, 120, 120)}, {13, RGB(230, 120, 30)}, {14, RGB(200, 60, 160)},
      {15, RGB(40, 170, 80)},   {16, RGB(150, 40, 200)},  {17, RGB(30, 30, 30)},   {18, RGB(170, 120, 40)},
      {20, RGB(60, 160, 160)},  {21, RGB(100, 100, 60)},  {22, RGB(96, 96, 176)},  {23, RGB(140, 40, 40)},
      {25, RGB(40, 70, 180)},   {26, RGB(20, 130, 50)},   {27, RGB(210, 30, 30)},
  };
  auto it = bands.find(index);
  DrawPage(c, it == bands.end() ? RGB(215, 215, 215) : it->second);
}

// "\\server\share" from a mount source ("//server/share", "server:/share"); empty otherwise.
AnsiString NetworkName(const std::string& device) {
  std::string d = device;
  if (d.rfind("//", 0) == 0) {
    d = d.substr(2);
  } else {
    const size_t colon = d.find(":/");
    if (colon == std::string::npos || colon == 0) return AnsiString();
    d = d.substr(0, colon) + d.substr(colon + 1);
  }
  std::replace(d.begin(), d.end(), '/', '\\');
  while (!d.empty() && d.back() == '\\') d.pop_back();
  return d.empty() ? AnsiString() : WideToAnsi(AnsiToWide(AnsiString("\\\\")) + Utf8ToWide(d));
}

bool Exists(const WideString& path) { return PathExists(path); }

// Why a folder cannot be listed: it is there but refuses to be read, or its drive is not ready.
WideString UnlistedText(const WideString& path) {
  // Longer than a drive root and present as a directory means the folder exists but cannot be
  // read. Anything else, including a folder that has vanished, is reported as a drive that is not
  // ready.
  if (path.size() > 3 && DirectoryExists(path)) return TemplateText(W("Der Ordner %a kann nicht gelesen werden."), path);
  return TemplateText(W("Laufwerk %a ist nicht bereit."), path);
}

// The chosen path, drawn from its wide form.
class TPathLabel : public TLabel {
 public:
  explicit TPathLabel(TComponent* owner) : TLabel(owner) {}
  WideString Text;
  // Draws the wide Text rather than the 8-bit caption, so characters outside the code page
  // survive. A path wider than the label ends in an ellipsis.
  void Paint() override {
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    c->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    DrawTextW(*c, Text, r, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
};

}  // namespace

// Image i of the list is icon index i. The bitmaps are added in index order, and each starts
// filled with the mask colour so only the drawn shapes stay opaque.
void FillFileImages(TImageList& list) {
  for (int i = 0; i < kFileImageCount; ++i) {
    TBitmap bmp(16, 16);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(kMask);
    c->FillRect(Rect(0, 0, 16, 16));
    DrawIcon(c, i);
    list.AddMasked(bmp, kMask);
  }
}

// ---------------------------------------------------------------- list

TDirList::TDirList(TComponent* owner) : TCustomControl(owner) {
  TabStop = true;
  UnicodeChars = true;
  ControlStyle |= csDoubleClicks;
  SetColor(clWindow);
  SetParentColor(false);
  vbar_ = new TScrollBar(this);
  vbar_->SetKind(sbVertical);
  vbar_->TabStop = false;
  vbar_->SetParent(this);
  vbar_->SetVisible(false);
  // Dragging the bar moves the first visible row. It is clamped so the last page never leaves
  // empty rows below it.
  vbar_->OnScroll = [this](TObject*, TScrollCode, int& pos) {
    top_ = std::clamp(pos, 0, std::max(0, Count() - RowsVisible()));
    Invalidate();
  };
}

// Every change of items, selection or size ends here. The bar is shown only when there are more
// items than rows fit, and it sits inside the 2-pixel frame.
void TDirList::Changed() {
  TControlScrollBar rows;
  rows.Range = Count();
  rows.ClientSize = RowsVisible();
  rows.Increment = 1;
  rows.SetPosition(top_);
  const bool shown = Count() > RowsVisible();
  if (shown) vbar_->SetBounds(ClientWidth() - 2 - kBarWidth, 2, kBarWidth, std::max(0, ClientHeight() - 4));
  SyncScrollBar(vbar_, rows, shown);
  Invalidate();
}

void TDirList::Resize() {
  TCustomControl::Resize();
  // A taller control may now show rows past the end, so the top row is pulled back before the bar
  // is synced.
  top_ = std::clamp(top_, 0, std::max(0, Count() - RowsVisible()));
  Changed();
}

void TDirList::Clear() {
  items_.clear();
  selected_ = -1;
  top_ = 0;
  typed_.clear();  // a new listing starts a new search
  Changed();
}

void TDirList::Add(const AnsiString& caption, int imageIndex) { Add(AnsiToWide(caption), imageIndex); }

void TDirList::Add(const WideString& name, int imageIndex) {
  items_.push_back(TDirListItem{WideToAnsi(name), imageIndex, name});
  // Re-sorts after each addition while sorting is on. ReadFolder switches sorting off while
  // loading, so a listing is sorted only once, at the end.
  if (sortOn_) SetSortOn(true);
  Changed();
}

void TDirList::SetSortOn(bool on) {
  sortOn_ = on;
  // Without OnCompare nothing is sorted. The flag is still kept so later additions try again.
  if (!on || !OnCompare) return;
  const AnsiString sel = selected_ >= 0 ? items_[static_cast<size_t>(selected_)].Caption : AnsiString();
  // A stable sort keeps the found order of items that compare equal. The selection follows its
  // caption rather than its old index.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const TDirListItem& a, const TDirListItem& b) { return OnCompare(a, b) < 0; });
  if (selected_ >= 0) selected_ = IndexWhere([&](const TDirListItem& i) { return i.Caption == sel; });
  Changed();
}

void TDirList::SetSelected(int i) {
  // Any out-of-range index, including Count() itself, clears the selection.
  selected_ = (i >= 0 && i < Count()) ? i : -1;
  ScrollIntoView();
  Changed();
}

int TDirList::IndexWhere(const std::function<bool(const TDirListItem&)>& pred) const {
  for (int i = 0; i < Count(); ++i)
    if (pred(items_[static_cast<size_t>(i)])) return i;
  return -1;
}

// Rows that fit between the 2-pixel top and bottom frame. The result is at least 1, so paging and
// scrolling never divide the list into zero-row pages.
int TDirList::RowsVisible() const { return std::max(1, (ClientHeight() - 4) / kRowHeight); }

void TDirList::ScrollIntoView() {
  if (selected_ < 0) return;
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + RowsVisible()) top_ = selected_ - RowsVisible() + 1;
}

void TDirList::Paint() {
  TCanvas* c = Canvas();
  TRect all = ClientRect();
  c->Brush()->SetColor(clWindow);
  c->FillRect(all);
  DrawFrame3DRect(c, all, clBtnShadow, clBtnHighlight);
  c->SetFont(*Font());
  const int width = all.Width() - 4 - (vbar_->Visible() ? kBarWidth : 0);
  // Rows start below the frame at y 2. Painting stops at the last item or the bottom frame,
  // whichever comes first.
  for (int i = top_, y = 2; i < Count() && y < all.Bottom - 2; ++i, y += kRowHeight) {
    const TDirListItem& it = items_[static_cast<size_t>(i)];
    const bool sel = i == selected_;
    const int tw = c->TextWidthW(it.Name) + 4;
    if (sel) {
      c->Brush()->SetColor(clHighlight);
      // The highlight covers only the text width plus 4 pixels from x 22, so the icon stays
      // unhighlighted. It is clipped at the text area's right edge.
      c->FillRect(Rect(22, y, std::min(22 + tw, 2 + width), y + kRowHeight));
      if (Focused()) c->DrawFocusRect(Rect(22, y, std::min(22 + tw, 2 + width), y + kRowHeight));
    }
    if (SmallImages) SmallImages->Draw(*c, 4, y + 1, it.ImageIndex);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(sel ? clHighlightText : clWindowText);
    TRect tr = Rect(24, y, 2 + width, y + kRowHeight);
    DrawTextW(*c, it.Name, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    c->Brush()->SetStyle(bsSolid);
  }
}

void TDirList::WndProc(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Claims arrows and characters so the dialog does not use them for focus moves, and they reach
    // KeyDown and type-ahead.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  if (m.Msg == CM_WANTSPECIALKEY) {
    // Enter is taken by the list, so it arrives in OnKeyPress, where the dialog opens the selected
    // item.
    m.Result = m.WParam == VK_RETURN ? 1 : 0;
    return;
  }
  TCustomControl::WndProc(m);
}

void TDirList::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (CanFocus()) SetFocus();
  // The second press of a double click comes after the double click has acted (a folder
  // entered): it selects nothing in what is listed now.
  const int row = (y - 2) / kRowHeight + top_;
  // A press on the top frame, with y below 2, leaves the selection unchanged.
  if (!(s & ssDouble) && y >= 2) {
    // Below the rows: nothing is selected, the click still reports.
    SetSelected(row < Count() ? row : -1);
  }
  TCustomControl::MouseDown(b, s, x, y);
}

void TDirList::KeyPressW(WideChar& key) {
  // The dialog's OnKeyPress may set the key to 0 after using it. Only characters it left untouched
  // reach the search.
  TCustomControl::KeyPressW(key);  // OnKeyPress first: Enter, "\\" and "n" are the dialog's
  if (key >= 0x20 && Count() > 0) TypeAhead(key);
}

// A search counts as running only within kTypeAheadMs of its last character. The dialog uses this
// so that "n" typed mid-name searches instead of making a folder.
bool TDirList::TypeAheadRunning() const { return !typed_.empty() && GetTickCount() - typedAt_ <= kTypeAheadMs; }

void TDirList::TypeAhead(WideChar c) {
  const uint32_t now = GetTickCount();
  // A pause longer than kTypeAheadMs starts a fresh prefix.
  if (now - typedAt_ > kTypeAheadMs) typed_.clear();
  typedAt_ = now;
  typed_ += c;
  auto find = [this](const WideString& typed, int start) {
    const WideString prefix = WideUpperCase(typed);
    for (int k = 0; k < Count(); ++k) {
      const int i = (start + k) % Count();
      if (WideUpperCase(items_[static_cast<size_t>(i)].Name).rfind(prefix, 0) == 0) return i;
    }
    return -1;
  };
  // One character looks from the next item on; more go on matching from the selected one. The
  // same character again steps to the next item that begins with it.
  int i = find(typed_, typed_.size() == 1 ? selected_ + 1 : std::max(selected_, 0));
  if (i < 0 && typed_.find_first_not_of(typed_[0]) == WideString::npos) i = find(typed_.substr(0, 1), selected_ + 1);
  if (i < 0) return;
  SetSelected(i);
  // Click fires as for a mouse selection, so the dialog updates the chosen path.
  Click();
}

void TDirList::KeyDown(uint16_t& key, TShiftState s) {
  int to = selected_;
  switch (key) {
    case VK_DOWN: to = selected_ + 1; break;
    case VK_UP: to = selected_ - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count() - 1; break;
    case VK_NEXT: to = selected_ + RowsVisible(); break;
    case VK_PRIOR: to = selected_ - RowsVisible(); break;
    default: break;
  }
  // Nothing selected (-1) plus Down gives 0, the first item. Paging beyond either end stops at the
  // first or last item. An empty list ignores every key.
  if (to != selected_ && Count() > 0) SetSelected(std::clamp(to, 0, Count() - 1));
  TCustomControl::KeyDown(key, s);
}

bool TDirList::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  const int maxTop = std::max(0, Count() - RowsVisible());
  // Each 120-unit notch scrolls three rows, positive deltas upward. Integer division makes deltas
  // under 120 scroll nothing.
  top_ = std::clamp(top_ - wheelDelta / 120 * 3, 0, maxTop);
  Changed();
  return true;
}

// ---------------------------------------------------------------- dialog

TDirDialog::TDirDialog(TComponent* owner) : TForm(owner, 0) {
  SetBounds(0, 0, 431, 303);
  BorderWidth = 3;
  SetCaption(A("Verzeichnis wählen..."));
  Constraints()->SetMinWidth(400);
  Constraints()->SetMinHeight(300);
  SetShowHint(true);
  Position = poScreenCenter;

  // The images must exist before the list is given SmallImages below.
  fileimages_ = std::make_unique<TImageList>(16, 16);
  FillFileImages(*fileimages_);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(30);
  Panel1->SetBevelOuter(bvNone);
  BitBtn1 = new Tmybtn(Panel1);
  BitBtn1->SetName("BitBtn1");
  BitBtn1->SetParent(Panel1);
  BitBtn1->SetBounds(2, 3, 110, 24);
  BitBtn1->SetCaption(AnsiString("Arbeitsplatz"));
  BitBtn1->SetHint(AnsiToWide(AnsiString("zum Arbeitsplatz wechseln")));
  BitBtn1->SetImage(bi_desktop);
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  Label1 = new TPathLabel(Panel1);
  Label1->SetName("Label1");
  Label1->SetParent(Panel1);
  Label1->SetShowAccelChar(false);
  Label1->SetBounds(120, 8, 300, 16);
  Label1->SetCaption(AnsiString());

  Panel2 = new TPanelBtn(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(38);
  Okbutton = new TOkbutton(Panel2);
  Okbutton->SetName("Okbutton");
  Okbutton->SetParent(Panel2);
  Okbutton->SetBounds(8, 7, 80, 25);
  Abbruchbutton = new TAbbruchbutton(Panel2);
  Abbruchbutton->SetName("Abbruchbutton");
  Abbruchbutton->SetParent(Panel2);
  Abbruchbutton->SetBounds(96, 7, 80, 25);
  Okbutton->SetBtnRechts(Abbruchbutton);
  NeuerOrdnerBtn = new Tmybtn(Panel2);
  NeuerOrdnerBtn->SetName("NeuerOrdnerBtn");
  NeuerOrdnerBtn->SetParent(Panel2);
  NeuerOrdnerBtn->SetBounds(ClientWidth() - 150, 7, 140, 25);
  NeuerOrdnerBtn->SetAnchors(akRight | akBottom);
  NeuerOrdnerBtn->SetCaption(AnsiString("&neues Verzeichnis"));
  NeuerOrdnerBtn->SetImage(bi_neu);
  NeuerOrdnerBtn->OnClick = [this](TObject* s) { NeuerOrdnerBtnClick(s); };

  List = new TDirList(this);
  List->SetName("List");
  List->SetParent(this);
  List->SetAlign(alClient);
  List->SmallImages = fileimages_.get();
  // SetSortOn does nothing without OnCompare, so this hook is what makes listings sorted.
  List->OnCompare = [this](const TDirListItem& a, const TDirListItem& b) { return listCompare(a, b); };
  List->OnClick = [this](TObject* s) { ListClick(s); };
  List->OnDblClick = [this](TObject* s) { listDblClick(s); };
  List->OnKeyPress = [this](TObject* s, char& k) { listKeyPress(s, k); };
  List->OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { ListKeyUp(s, k, sh); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TDirDialog::~TDirDialog() {
  // The drive watch goes first, so no DrivesChanged call can reach a dialog that is being torn
  // down.
  driveWatch_.reset();
  // FormDestroy runs here and clears the in-use flag. It also resets the shared pointer when it
  // names this dialog.
  if (OnDestroy) OnDestroy(this);
  OnDestroy = nullptr;
}

void TDirDialog::FormCreate(TObject*) { LogLine("DirDialog", 0); }

void TDirDialog::FormDestroy(TObject*) {
  g_dirDialogInUse = false;
  if (DirDialog == this) DirDialog = nullptr;
}

void TDirDialog::FormShow(TObject*) {
  fileMode_ = false;
  // Titel is cleared on close, so each showing takes the caller's current title. An empty title
  // gives the folder title and leaves file mode off.
  if (Titel.empty()) {
    Titel = A("Verzeichnis wählen...");
  } else if (Titel.rfind("Datei", 0) == 0) {
    Titel = A("Datei wählen...");
    fileMode_ = true;
  }
  SetCaption(TranslateTextA(Titel));
  SetClientSize(Screen()->Width() / 2, Screen()->Height() / 2);
  CenterForm(this, true);
  fileimages_->SetBkColor(clWindow);
  // The caller may have set only Pfad, so the wide form is brought in line before the start folder
  // is recorded.
  TakeCallerPath();
  startFolder_ = Pfad;
  ApplyFormStyle(this);
  // Watching first: a carrier's answer to the questions of the first listing redraws its row.
  driveWatch_ = std::make_unique<TDriveWatch>([this] { DrivesChanged(); });
  ReadFolder();
  ListClick(List);
  if (List->CanFocus()) List->SetFocus();
}

void TDirDialog::DrivesChanged() {
  // Only the drive view lists drives, so changes while a folder is listed, or while hidden, are
  // ignored.
  if (!driveView_ || !Visible()) return;
  const int sel = List->Selected();
  // The first two characters of a drive caption, for example "C:", identify its drive across a
  // relisting.
  const AnsiString kept = sel >= 0 ? List->Item(sel).Caption.substr(0, 2) : AnsiString();
  ReadFolder();
  // The selection stays where the user left it: on its drive while that is listed, else (a
  // carrier pulled, or nothing selected) on none, so OK never offers a drive nobody chose.
  List->SetSelected(-1);
  if (!kept.empty()) SelectDriveItem(kept);
  ListClick(List);
}

void TDirDialog::FormClose(TObject*, TCloseAction&) {
  Titel.clear();
  driveWatch_.reset();
}

void TDirDialog::FormCloseQuery(TObject*, bool& canClose) {
  const WideString listed = PfadW;
  // The path the label shows becomes the result. This happens on cancel too, where the method
  // returns at once.
  SetPath(chosenW_);
  if (ModalResult() != mrOk) return;
  // Example: a folder name with a character the code page lacks converts to a different 8-bit
  // path.
  if (!WidePathTaken && AnsiToWide(Pfad) != PfadW) {
    // The caller keeps the 8-bit form, which would name a folder that does not exist.
    ShowInfoMessage(TemplateText(W("Der Ordner %a kann hier nicht gewählt werden: sein Name enthält Zeichen, "
                                   "die dieses Feld nicht speichern kann."),
                                 PfadW));
    // The dialog stays in the folder it lists, with the choice it showed.
    SetPath(listed);
    canClose = false;
    return;
  }
  if (Exists(PfadW)) return;
  for (;;) {
    // Answer 0 is the retry button. Any other answer gives up the choice, and the dialog stays
    // open.
    const int r = MessageDialogButtons(UnlistedText(PfadW), mtError, WideString(u"bi_retry wiederholen|a"));
    if (r != 0) break;
    if (Exists(PfadW)) return;
  }
  // The dialog stays in the folder it lists.
  SetPath(listed);
  canClose = false;
}

// Pfad differs from the 8-bit form of PfadW only when the caller wrote Pfad directly. Only then is
// the wide path rebuilt from it, so wide characters are otherwise kept.
void TDirDialog::TakeCallerPath() {
  if (Pfad != WideToAnsi(PfadW)) PfadW = AnsiToWide(Pfad);
}

void TDirDialog::SetPath(const WideString& p) {
  PfadW = p;
  Pfad = WideToAnsi(p);
}

void TDirDialog::ShowChosen(const WideString& p) {
  chosenW_ = p;
  Label1->SetCaption(WideToAnsi(p));
  static_cast<TPathLabel*>(Label1)->Text = p;
  // Sized by the wide text, which is the one drawn.
  Label1->Canvas()->SetFont(*Label1->Font());
  // The width follows the wide text, which is the one TPathLabel draws, plus a margin of 4.
  Label1->SetWidth(Label1->Canvas()->TextWidthW(p) + 4);
  Label1->Invalidate();
}

void TDirDialog::ReadFolder() {
  TakeCallerPath();
  List->SetSortOn(false);
  List->Clear();
  WideString path = PfadW;
  if (!path.empty() && !Exists(path)) {
    // A path of three characters or fewer, such as "E:\", is a drive root. Cancelling the retry
    // loop falls back to the drive view.
    if (path.size() <= 3) {
      for (;;) {
        const int r = MessageDialog(TemplateText(A("Laufwerk %a ist nicht bereit."), WideToAnsi(path)), mtError, mbRetry | mbCancel);
        if (r != mrRetry) {
          path.clear();
          break;
        }
        if (Exists(path)) break;
      }
    } else {
      const WideString root = path.substr(0, 3);
      if (DirectoryExists(path)) {
        LogLine(A("Verzeichnis nicht lesbar: ") + LogTextOf(path), 0);
        ShowInfoMessage(UnlistedText(path));
      }
      if (Exists(root)) {
        // The deepest existing folder on the way.
        WideString deepest = root;
        // Example: "C:\A\B\C\" where C:\A exists but C:\A\B does not gives "C:\A\". Only pieces
        // ending in a backslash are tried, so a final name without one is never reached.
        size_t pos = 3;
        while (pos < path.size()) {
          const size_t bs = path.find(u'\\', pos);
          if (bs == WideString::npos) break;
          const WideString next = deepest + path.substr(pos, bs - pos + 1);
          if (!Exists(next)) break;
          deepest = next;
          pos = bs + 1;
        }
        path = deepest;
      } else {
        path.clear();
      }
    }
  }
  // An empty path, whether asked for or fallen back to, means the drive list is shown instead of a
  // folder.
  driveView_ = path.empty();
  if (!driveView_) {
    List->ReportStyle = false;
    SetPath(NormalizeDir(path));
    ShowChosen(PfadW);
    // ".." is always the first item. listCompare keeps it above every other folder, and it is the
    // item selected after sorting.
    List->Add(AnsiString(".."), fiFolder);
    TSearchRecW rec;
    if (FindFirstW(PfadW + u"*.*", rec)) {
      do {
        // Names starting with a dot are skipped, which drops "." and "..". Outside file mode only
        // directories are listed.
        if (rec.Name.empty() || rec.Name[0] == u'.') continue;
        if (!fileMode_ && !(rec.Attr & FILE_ATTRIBUTE_DIRECTORY)) continue;
        List->Add(rec.Name, FileImageIndex(rec.Name, rec.Attr));
      } while (FindNextW(rec));
      FindCloseW(rec);
    }
    List->SetSortOn(true);
    List->SetSelected(0);
    // A listing that failed or was cut by a read error is shown as far as it went, and said.
    if (FindFailed(rec)) {
      LogLine(A("Verzeichnis nicht lesbar: ") + LogTextOf(PfadW), 0);
      ShowInfoMessage(TemplateText(W("Der Ordner %a konnte nicht ganz gelesen werden, es fehlen Einträge."), PfadW));
    }
  } else {
    SetPath(WideString());
    ReadDrives();
  }
  // OK needs a chosen path. A new folder can be made only inside a listed folder, never in the
  // drive view.
  Okbutton->SetEnabled(!chosenW_.empty());
  NeuerOrdnerBtn->SetEnabled(!PfadW.empty());
}

void TDirDialog::ReadDrives() {
  List->ReportStyle = true;
  const DWORD mask = GetLogicalDrives();
  // Bit 0 of the mask is drive A, bit 1 is B, and so on up to Z.
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    const AnsiString root = AnsiString(1, letter) + ":\\";
    // Each caption is the drive letter, a colon and a space, then the description, for example "C:
    // System". A drive of unknown type keeps an empty description and the unknown-drive icon.
    WideString desc;  // a label keeps its characters outside 1252
    int image = fiUnknownDrive;
    const WideString drive = AnsiToWide(root);
    switch (GetDriveTypeA(root.c_str())) {
      case DRIVE_REMOVABLE: desc = u"Floppy"; image = fiRemovable; break;
      case DRIVE_FIXED:
        desc = GetVolumeLabel(drive);
        image = fiFixed;
        break;
      case DRIVE_REMOTE: {
        // The connection's name from the mount source, else the volume label.
        DriveEntry e;
        if (FindDrive(letter, e)) desc = AnsiToWide(NetworkName(e.Device));
        if (desc.empty()) desc = GetVolumeLabel(drive);
        image = fiNetwork;
        break;
      }
      case DRIVE_CDROM:
        desc = GetVolumeLabel(drive);
        if (desc.empty()) desc = u"CD-Rom";
        image = fiCdrom;
        break;
      case DRIVE_RAMDISK:
        desc = GetVolumeLabel(drive);
        image = fiRamdisk;
        break;
      default: break;
    }
    List->Add(WideString{static_cast<WideChar>(letter), u':', u' '} + desc, image);
    // The first fixed drive becomes the selection, unless another item was selected first.
    if (image == fiFixed && List->Selected() < 0) List->SetSelected(List->Count() - 1);
  }
}

void TDirDialog::SelectDriveItem(const AnsiString& prefix) {
  // Captions begin with an upper-case letter, so the prefix is upper-cased before it is compared.
  const AnsiString p = AnsiUpperCase(prefix);
  const int i = List->IndexWhere([&](const TDirListItem& it) { return it.Caption.rfind(p, 0) == 0; });
  if (i >= 0) List->SetSelected(i);
}

void TDirDialog::ListClick(TObject*) {
  TakeCallerPath();
  const int sel = List->Selected();
  if (sel < 0) {
    ShowChosen(PfadW);
  } else {
    const TDirListItem& it = List->Item(sel);
    if (!driveView_) {
      // ".." and any item with an image index above zero choose the listed folder itself. A folder
      // item chooses its own path with a trailing backslash.
      if (it.Caption == ".." || it.ImageIndex > 0) ShowChosen(PfadW);
      else ShowChosen(PfadW + it.Name + u"\\");
    } else if (it.Caption.rfind("\\\\", 0) == 0) {
      ShowChosen(it.Name);
    } else {
      // "D: Data" becomes "D:\".
      ShowChosen(it.Name.substr(0, 2) + u"\\");
    }
  }
  Okbutton->SetEnabled(!chosenW_.empty());
}

void TDirDialog::listDblClick(TObject* sender) {
  TakeCallerPath();
  const int sel = List->Selected();
  if (sel < 0 || List->Count() == 0) {
    ListClick(sender);
    return;
  }
  // A copy, not a reference: ReadFolder below clears the list that the item lives in.
  const TDirListItem it = List->Item(sel);
  if (driveView_) {
    if (it.Caption.rfind("\\\\", 0) == 0) SetPath(it.Name + u"\\");
    else SetPath(it.Name.substr(0, 2) + u"\\");
    ReadFolder();
  } else if (it.ImageIndex > 0) {
    ListClick(sender);
    Okbutton->Click();
    return;
  } else if (it.Caption != "..") {
    SetPath(PfadW + it.Name + u"\\");
    ReadFolder();
  } else if (PfadW.size() == 3) {
    const AnsiString left = Pfad.substr(0, 2);
    SetPath(WideString());
    ReadFolder();
    SelectDriveItem(left);
  } else {
    // Up one level; the folder we came from stays selected.
    const WideString p = PfadW.substr(0, PfadW.size() - 1);
    const size_t bs = p.rfind(u'\\');
    const WideString name = WideUpperCase(p.substr(bs + 1));
    SetPath(p.substr(0, bs + 1));
    ReadFolder();
    const int i = List->IndexWhere([&](const TDirListItem& x) { return WideUpperCase(x.Name) == name; });
    if (i >= 0) List->SetSelected(i);
  }
  ListClick(sender);
}

void TDirDialog::listKeyPress(TObject* sender, char& key) {
  // Setting the key to 0 marks it as used, so the list's type-ahead does not also search for it.
  if (key == '\r') {
    key = 0;
    listDblClick(sender);
  } else if (key == '\\') {
    key = 0;
    BitBtn1Click(sender);
  } else if (key == 'n' && NeuerOrdnerBtn->Enabled() && !List->TypeAheadRunning()) {
    key = 0;
    NeuerOrdnerBtnClick(sender);
  }
}

// Any released key, arrows and type-ahead included, updates the chosen path after the selection
// has moved.
void TDirDialog::ListKeyUp(TObject* sender, uint16_t&, TShiftState) { ListClick(sender); }

int TDirDialog::listCompare(const TDirListItem& a, const TDirListItem& b) const {
  const bool fa = a.ImageIndex == fiFolder, fb = b.ImageIndex == fiFolder;
  // Folders sort before everything else. Among folders, ".." comes first. The rest sort by
  // upper-cased name, and a tie returns 0, so the stable sort keeps the found order.
  if (fa != fb) return fa ? -1 : 1;
  if (fa) {
    if (a.Caption == ".." && b.Caption != "..") return -1;
    if (b.Caption == ".." && a.Caption != "..") return 1;
  }
  const WideString ua = WideUpperCase(a.Name), ub = WideUpperCase(b.Name);
  return ua < ub ? -1 : ua > ub ? 1 : 0;
}

void TDirDialog::BitBtn1Click(TObject* sender) {
  TakeCallerPath();
  // From a folder it goes to the drive list with the folder's drive selected. From the drive list
  // it relists the drives.
  if (!PfadW.empty()) {
    const AnsiString old = Pfad.substr(0, 2);
    SetPath(WideString());
    ReadFolder();
    SelectDriveItem(old);
  } else {
    ReadFolder();
  }
  if (List->CanFocus()) List->SetFocus();
  ListClick(sender);
}

void TDirDialog::NeuerOrdnerBtnClick(TObject*) {
  WideString name;
  if (!InputDialog(TranslateText(AnsiToWide(AnsiString("Neues Verzeichnis"))), W("Name"), name, bi_none, 1))
    return;
  name = Trim(name);
  if (name.empty()) return;
  // A separator or colon would make a path rather than one name. The message shows the first such
  // character found.
  for (WideChar bad : {u'\\', u'/', u':'}) {
    if (name.find(bad) != WideString::npos) {
      ShowInfoMessage(WideString(u"Name darf kein \"%a\" enthalten.|") + bad);
      return;
    }
  }
  // A name of dots only would name this folder or its parent.
  if (name.find_first_not_of(u'.') == WideString::npos) {
    ShowInfoMessage(TemplateText(u"Name darf kein \"%a\" enthalten.", name));
    return;
  }
  // Only when the caller keeps the 8-bit path: a name that does not survive the round trip would
  // be stored under another name.
  if (!WidePathTaken && AnsiToWide(WideToAnsi(name)) != name) {
    // The caller keeps the 8-bit form, which would name another folder.
    ShowInfoMessage(TemplateText(W("Das Verzeichnis \"%a\" kann hier nicht angelegt werden: sein Name enthält "
                                   "Zeichen, die dieses Feld nicht speichern kann."),
                                 name));
    return;
  }
  TakeCallerPath();
  const WideString made = PfadW + name + u"\\";
  // Failure is reported if ForceDir fails or the folder is still missing afterwards. The relisting
  // then shows the new folder, with ".." selected.
  if (!ForceDir(made) || !DirectoryExists(made)) {
    ShowInfoMessage(TemplateText(W("Das Verzeichnis %a kann nicht angelegt werden."), made));
    return;
  }
  ReadFolder();
}

// ---------------------------------------------------------------- shared instance

namespace {
void MakeSharedDirDialog() {
  g_dirDialogInUse = true;
  if (!DirDialog) {
    // The main form owns the dialog when there is one, otherwise the application does.
    TComponent* owner = Application()->MainForm() ? static_cast<TComponent*>(Application()->MainForm())
                                                  : static_cast<TComponent*>(Application());
    DirDialog = new TDirDialog(owner);
    DirDialog->AfterConstruction();
    ApplyFormStyle(DirDialog);
  }
}
}  // namespace

int ShowDirDialog(const AnsiString& startPath) {
  MakeSharedDirDialog();
  // A start path of "x" leaves the path from the previous showing in place.
  if (startPath != "x") DirDialog->Pfad = startPath;
  return DirDialog->ShowModal();
}

bool ShowDirDialogW(WideString& Path) {
  if (!DirDialog) MakeSharedDirDialog();
  DirDialog->PfadW = Path;
  DirDialog->Pfad = WideToAnsi(Path);
  // While set, the wide path is the result, so names that the 8-bit form cannot hold are allowed.
  // It is reset after the dialog closes, so ShowDirDialog keeps the check.
  DirDialog->WidePathTaken = true;
  const int r = DirDialog->ShowModal();
  DirDialog->WidePathTaken = false;
  if (r != mrOk) return false;
  Path = DirDialog->PfadW;
  return true;
}

void FinalizeDirDialog() {
  // The flag is cleared when the dialog is destroyed, so a dialog its owner already freed is not
  // deleted twice.
  if (g_dirDialogInUse && DirDialog) delete DirDialog;
  DirDialog = nullptr;
  g_dirDialogInUse = false;
}

// ---------------------------------------------------------------- save dialog

TMySaveDialog::TMySaveDialog(TComponent* owner) : TSaveDialog(owner) {
  Filter = "Alle Dateien (*.*)|*.*";
  // The user is asked before an existing file is overwritten, and only paths whose folder exists
  // are accepted.
  Options |= ofOverwritePrompt | ofPathMustExist;
}
