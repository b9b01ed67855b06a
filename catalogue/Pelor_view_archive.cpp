// The archive view: opening an archive into tree and list, the rows of a folder, the sort rule,
// the description memo, moving between folders, deleting entries and showing a search hit.
#include <algorithm>
#include <utility>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelor_model_logo.h"
#include "controls/DirDialog_.h"
#include "controls/WartenForm_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/SysInfo.h"
#include "platform/system/WinTypes.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

Tname* NameOf(tmylistitem* r) { return r ? static_cast<Tname*>(r->Data) : nullptr; }

Tname* NewName(tmylistitem* r) {
  if (!r->Data) r->Data = new Tname();
  return static_cast<Tname*>(r->Data);
}

// A tree path without its trailing separator ("NAME.plr\FOTOS\" -> "NAME.plr\FOTOS").
AnsiString TreePath(AnsiString p) {
  while (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

// A tree path of the model ("NAME.plr\\FOTOS") as the tree holds it: the archive's real name first.
WideString TreeKey(const TArchiveModel& m, const AnsiString& p) {
  const AnsiString name = m.FileName();
  if (p.compare(0, name.size(), name) != 0) return AnsiToWide(p);
  return m.FileNameW() + AnsiToWide(p.substr(name.size()));
}

constexpr TDateTime kOldestShown = 33000;   // 7 May 1990
constexpr TDateTime kShownInstead = 36526;  // 1 January 2000
constexpr int kImageEnterable = 29;

}  // namespace

// ---- opening ---------------------------------------------------------------------------------

bool TMainform::OpenArchive(const AnsiString& FileName) {
  const TOpenResult r = model_.Open(FileName);
  switch (r) {
    case TOpenResult::Missing:
    case TOpenResult::Cancelled:
      return false;
    case TOpenResult::AlreadyOpen:
      if (viewMode_ == kViewArchive) return true;
      break;
    case TOpenResult::Invalid:
    case TOpenResult::Unreadable:
      SetViewMode(kViewOverview);
      return false;
    case TOpenResult::Opened:
      break;
  }
  SetViewMode(kViewArchive);
  LoadArchiveLogo(*virtimage->Picture(), model_.Path(),
                  ProgrammInfo.AppIcon ? ProgrammInfo.AppIcon : Application()->Icon());
  virtimage->PictureChanged();
  FillTree();
  settingMemo_ = true;
  Memo1->Clear();
  settingMemo_ = false;
  SetModified(false);
  lastShown_.clear();
  return true;
}

void TMainform::FillTree() {
  tree->Clear();
  for (TTreeFolder& f : model_.TreeFolders()) {
    const AnsiString path = TreePath(std::move(f.Path));
    if (path.empty()) continue;
    tmylistitem* item = tree->AddPath(TreeKey(model_, path));
    if (!item) continue;
    item->SetImageIndex(f.Image);
    // Folders without a block of their own (so far) show as folders; a block later sets its image.
    for (tmylistitem* p = item->Parent(); p && p->ImageIndex() < 0; p = p->Parent())
      p->SetImageIndex(kTreeImageFolder);
    Tname* n = NewName(item);
    n->Name = WideToAnsi(item->CaptionText());
    n->Attr = kAttrFolder;
  }
  if (tmylistitem* first = tree->GetFirst()) first->SetExpanded(true);
  tree->Invalidate();
}

// ---- rows --------------------------------------------------------------------------------------

void TMainform::BuildArchiveRows() {
  model_.CommitMemo();
  // The folder left gives back its rows and its description look-up, to the host as well when
  // it was large.
  const bool large = list->GetCount() >= kLargeFolderRows;
  model_.ReleaseDescriptionLookup();
  list->Clear();
  if (large) ReleaseFreeMemory();
  rowCounter_ = -1;
  TFolderListing l = model_.ListFolder(model_.CurrentFolder());
  for (std::unique_ptr<Tname>& row : l.Rows) {
    // The name goes into its cell whole: a "|" in it is text, not a column break.
    tmylistitem* r = list->AddItem(WideString());
    if (tmyListZelle* c = r->Cells()->GetZelle(kColName)) c->SetText(AnsiToWide(row->Name));
    r->Data = row.release();
    ++rowCounter_;
  }
  l.Rows = std::vector<std::unique_ptr<Tname>>();
  waitStarted_ = l.WaitStarted;
  const AnsiString cur = model_.CurrentFolder();
  const AnsiString path = TreePath(model_.FileName() + (cur.size() > 2 ? cur.substr(2) : AnsiString()));
  if (tmylistitem* item = tree->FindPath(TreeKey(model_, path))) {
    for (tmylistitem* p = item->Parent(); p; p = p->Parent()) p->SetExpanded(true);
    tree->SetSelected(item);
  }
}

void TMainform::FillListRows() {
  if (Terminating) return;
  if (viewMode_ != kViewArchive && main_.Kategorie) return;
  const char16_t* captions[] = {u"Dateiname", u"Beschreibung", u"Grösse", u"Zeit"};
  for (int i = 0; i < 4 && i < list->ColumnCount(); ++i)
    list->Columns()->GetColumn(i)->SetCaption(TranslateText(captions[i]));
  const bool archive = viewMode_ == kViewArchive;
  const AnsiString cur = model_.CurrentFolder();
  TCanvas* canvas = Canvas();
  canvas->SetFont(*list->Font());
  int widest = 40, sizeWidest = 0;
  size_t sizeLongest = 0;
  bool folderMeasured = false;
  const bool described = archive && model_.HasDescriptions();
  for (tmylistitem* r : list->RowList()) {
    Tname* n = NewName(r);
    widest = std::max(widest, canvas->TextWidth(archive ? n->Name : ShownArchiveTitle(n->Name)));
    const TDateTime date = n->Date < kOldestShown ? kShownInstead : n->Date;
    AnsiString desc;
    if (archive) {
      if (described) desc = model_.GetDescriptionSummary(cur + n->Name);
      n->SetText(desc);
      r->SetImageIndex(IsEnterableRow(*n) ? kImageEnterable : FileImageIndex(n->Name, n->Attr));
    } else {
      const TDatinf* e = collection_.FindEntry(n->Name);
      if (!e) e = &collection_.AddEntry(n->Name, "NEU");
      r->SetImageIndex(e->Ort == 1 ? kImageElsewhere : kImageInInventory);
    }
    const AnsiString size = IsFolderRow(*n) ? AnsiString("<Verz>") : FormatInt(false, RowSize(*n));
    const AnsiString dateText = DateTimeToStr(date);
    // Cell by cell: a "|" in a name or description is text, not a column break. An archive's
    // row has its name already.
    const AnsiString* cells[] = {&n->Name, &desc, &size, &dateText};
    for (int i = archive ? 1 : 0; i < 4; ++i)
      if (tmyListZelle* c = r->Cells()->GetZelle(i))
        c->SetText(i == 0 && !archive ? ArchiveTitleWide(n->Name) : AnsiToWide(*cells[i]));
    // The view's own measure (image included) when its font draws wider.
    widest = std::max(widest, list->GetCellTextWidth(r, kColName) - 16);
    // Digits share one width: a size is measured only when it is longer than those before.
    const bool folder = IsFolderRow(*n);
    if (folder ? !folderMeasured : size.size() > sizeLongest) {
      sizeWidest = std::max(sizeWidest, list->GetCellTextWidth(r, kColSize));
      if (folder) folderMeasured = true;
      else sizeLongest = size.size();
    }
  }
  list->Columns()->GetColumn(kColName)->Width = widest + 22;
  // As wide as its sizes, as the header menu's optimal width makes it, unless the user set it.
  tMyColumn* sizeColumn = list->Columns()->GetColumn(kColSize);
  if (sizeColumn->Width == sizeWidthGiven_) sizeColumn->Width = sizeWidthGiven_ = std::max(kSizeColumnWidth, sizeWidest + 5);
  SetupListColumns();
  if (main_.SortierSpalte >= 0 && main_.SortierSpalte < list->ColumnCount() &&
      list->SortSpalte() != main_.SortierSpalte)
    list->SetSortSpalte(static_cast<int>(main_.SortierSpalte));
  list->Sort(false);
  list->Invalidate();
}

void TMainform::SetupListColumns() {
  if (Starting || Terminating || !list) return;
  if (viewMode_ != kViewArchive) list->Columns()->GetColumn(kColText)->SetVisible(false);
  // The description takes the room left; without it the name does.
  list->SpalteVariabel = list->Columns()->GetColumn(kColText)->Visible() ? kColText : kColName;
  // 110 pixels, or what a date with its time needs in the list's font, with the header's
  // menu button at the right end.
  TCanvas* canvas = Canvas();
  canvas->SetFont(*list->Font());
  const int dateWidth = canvas->TextWidth("00.00.0000 00:00:00") + 12 + list->MenuButtonRoom();
  list->Columns()->GetColumn(kColDate)->Width = std::max(110, dateWidth);
  list->LayoutColumns(-1, 0);
  list->Invalidate();
}

bool TMainform::listSort(tmylistitem* Row1, tmylistitem* Row2, int Column) {
  const Tname* a = NameOf(Row1);
  const Tname* b = NameOf(Row2);
  if (!a || !b) return false;
  const bool up = list->SortUp();
  // The rule sees the direction: the view swaps the rows when it sorts downwards, so ".."
  // and the folders keep their places. Equal rows never come before each other.
  const bool dotA = IsDotDotRow(*a), dotB = IsDotDotRow(*b);
  if (dotA && dotB) return false;
  if (dotA) return up;
  if (dotB) return !up;
  const bool folderA = IsFolderRow(*a), folderB = IsFolderRow(*b);
  if (folderA && folderB) {
    const AnsiString na = AnsiUpperCase(a->Name), nb = AnsiUpperCase(b->Name);
    if (na < nb) return up;
    if (nb < na) return !up;
    return false;
  }
  if (folderA) return up;
  if (folderB) return !up;
  switch (Column) {
    case kColText: return AnsiUpperCase(a->Text()) < AnsiUpperCase(b->Text());
    case kColSize: return a->Size < b->Size;
    case kColDate: return a->Date < b->Date;
    default: return AnsiUpperCase(a->Name) < AnsiUpperCase(b->Name);
  }
}

void TMainform::listSortKey(tmylistitem* Row, int Column, TmySortKey& Key) {
  const Tname* n = NameOf(Row);
  // ".." first, then the folders by name in both directions, then the files by the column.
  if (!n || IsDotDotRow(*n)) return;
  // Texts compare upper-cased, read from the record itself.
  if (IsFolderRow(*n)) {
    Key.Tier = 1;
    Key.Directed = false;
    Key.UpperOf = &n->Name;
    return;
  }
  Key.Tier = 2;
  switch (Column) {
    case kColText: Key.UpperOf = &n->Text(); break;
    case kColSize: Key.Number = SortKeyNumber(n->Size); break;
    case kColDate: Key.Number = SortKeyNumber(n->Date); break;
    default: Key.UpperOf = &n->Name; break;
  }
}

void TMainform::SelectListRow(const AnsiString& UpperName) {
  for (tmylistitem* r : list->RowList()) {
    if (AnsiUpperCase(WideToAnsi(r->GetCaption())) != UpperName) continue;
    list->SetSelected(r);
    list->SetFocused(r);
    list->CenterRow(r);
    ListClick();
    return;
  }
}

// ---- list handlers -----------------------------------------------------------------------------

void TMainform::ListClick() {
  if (viewMode_ != kViewArchive) {
    Datei1Click();
    return;
  }
  const Tname* n = NameOf(list->GetSelected());
  if (!n) return;
  LoadMemoOfSelected();
}

void TMainform::LoadMemoOfSelected() {
  const Tname* n = NameOf(list->GetSelected());
  if (!n) return;
  // A changed text of the row before is written back (its row follows through the model).
  const std::vector<AnsiString> text = model_.LoadMemo(model_.CurrentFolder() + n->Name);
  settingMemo_ = true;
  Memo1->Lines()->BeginUpdate();
  Memo1->Lines()->Clear();
  for (const AnsiString& line : text) Memo1->Lines()->Add(line);
  Memo1->Lines()->EndUpdate();
  Memo1->SetSelStart(0);
  Memo1->SetSelLength(0);
  Memo1->Invalidate();
  settingMemo_ = false;
}

void TMainform::ListDblClick() {
  if (list->GetCount() == 0) return;
  const Tname* n = NameOf(list->GetSelected());
  if (!n) return;
  if (n->Name == "..") {
    UpDirBtnClick();
    return;
  }
  if (viewMode_ == kViewArchive) {
    if (!IsFolderRow(*n) && !IsEnterableRow(*n)) return;
    model_.CommitMemo();
    model_.EnterFolder(n->Name);
    RefreshView();
  } else if (!main_.Kategorie) {
    const AnsiString title = n->Name;
    if (OpenArchive(ArchiveFileName(overviewFolder_, title))) RefreshView();
  }
}

void TMainform::ListKeyDown(uint16_t& Key) {
  if (Key == VK_DELETE) {
    Key = 0;
    Lschen1Click();
  }
}

void TMainform::LisKeyPress(char& Key) {
  // The view's key-down already opened the row on Enter (as a double click); its character
  // must not open the new selection too.
  if (Key == '\r') {
    Key = 0;
  } else if (Key == '\b') {
    Key = 0;
    UpDirBtnClick();
  }
}

void TMainform::ListKeyUp() { ListClick(); }

void TMainform::Memo1Change() {
  if (settingMemo_ || viewMode_ != kViewArchive || model_.MemoKey().empty()) return;
  std::vector<AnsiString> lines;
  TStringList* l = Memo1->Lines();
  lines.reserve(static_cast<size_t>(l->Count()));
  for (int i = 0; i < l->Count(); ++i) lines.push_back(l->Strings(i));
  model_.MemoChanged(std::move(lines));
}

void TMainform::Memo1Exit() {
  if (model_.Modified()) ListClick();
}

// ---- navigation --------------------------------------------------------------------------------

void TMainform::UpDirBtnClick() {
  if (viewMode_ != kViewArchive) return;
  if (AnsiSameText(model_.CurrentFolder(), model_.TopFolder())) {
    if (!QuerySaveArchive()) return;
    const AnsiString title = AnsiUpperCase(model_.Title());
    SetViewMode(kViewOverview);
    SelectOverviewItem(title);
    return;
  }
  model_.CommitMemo();
  AnsiString select;
  if (!model_.FolderUp(select)) return;
  RefreshView();
  SelectListRow(select);
}

// ---- delete --------------------------------------------------------------------------------------

void TMainform::Lschen1Click() {
  if (viewMode_ != kViewArchive) {
    if (!SelectedCategory().empty()) Kategorieloeschen1Click();
    else if (!SelectedArchive().empty()) Archivloeschen1Click();
    return;
  }
  const Tname* n = NameOf(list->GetSelected());
  if (!n || (n->Name.size() >= 2 && n->Name.compare(n->Name.size() - 2, 2, "..") == 0)) return;
  const AnsiString name = n->Name;
  const AnsiString cur = model_.CurrentFolder();
  TDeleteResult result;
  if (IsFolderRow(*n)) {
    if (MessageDialog(TemplateText(W("Verzeichnis \"%a\" löschen?"), AnsiToWide(name)), mtWarning, mbYes | mbNo) != mrYes)
      return;
    result = model_.DeleteFolderEntry(AnsiUpperCase(cur.substr(2)) + name);
  } else {
    const int pos = model_.FindFolder(cur);
    if (pos <= 0) return;
    result = model_.DeleteFileEntry(pos, name);
  }
  if (!result.Done) return;
  for (const AnsiString& p : result.RemovedTreePaths)
    if (tmylistitem* item = tree->FindPath(TreeKey(model_, TreePath(p)))) item->Delete();
  settingMemo_ = true;
  Memo1->Clear();
  settingMemo_ = false;
  SetModified(true);
  lastShown_.clear();
  RefreshView();
}

// ---- search hit ----------------------------------------------------------------------------------

void TMainform::ShowFoundFile(const AnsiString& ArchivePath, const AnsiString& Folder, const AnsiString& Name) {
  if (!OpenArchive(ArchivePath)) return;
  model_.CommitMemo();
  model_.SetCurrentFolder("?:" + Folder);
  RefreshView();
  const auto& rows = list->RowList();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const Tname* n = NameOf(*it);
    if (!n || n->Name != Name) continue;
    list->SetSelected(*it);
    list->SetFocused(*it);
    list->CenterRow(*it);
    break;
  }
  ListClick();
}
