#pragma once
// The shared folder chooser TDirDialog (drives, network drives, folders, a new-folder button),
// ShowDirDialog, the save dialog with its default filter, and the file-type icons of the
// chooser's image list shared with the windows' trees and lists (FileImageIndex).
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/AnsiText.h"

class Tmybtn;
class TOkbutton;
class TAbbruchbutton;
class TPanelBtn;

// Indexes of fileimages (0 folder, 1 unknown drive or network name, 10.. file types, 31..
// drive types).
constexpr int fiFolder = 0, fiUnknownDrive = 1, fiFile = 10, fiRemovable = 31, fiFixed = 32, fiCdrom = 33,
              fiNetwork = 34, fiRamdisk = 35;
// An archive whose carrier is stored elsewhere; an enterable container (zip) row.
constexpr int fiArchiveElsewhere = 28, fiEnterable = 29;
constexpr int kFileImageCount = 36;

// The icon index of a file name: 0 for a folder (attributes), else by extension, else 10.
int FileImageIndex(const AnsiString& fileName, uint32_t attributes);
int FileImageIndex(const WideString& fileName, uint32_t attributes);
// Fills a 16 x 16 list with the drive, folder and file-type icons.
void FillFileImages(TImageList& list);

// The folder list: one column of captions with small images, a selected (and focused) item,
// sorting through a compare function. Report style and list style look alike here. A vertical
// bar shows while the items do not fit; typed characters select the next item beginning with them.
struct TDirListItem {
  AnsiString Caption;  // the name in 8-bit form (for sorting and the callers of old)
  int ImageIndex = 0;
  WideString Name;  // the name as listed
};
using TDirListCompare = std::function<int(const TDirListItem& a, const TDirListItem& b)>;

class TDirList : public TCustomControl {
  PELORIN_CLASS(TDirList, TCustomControl)
 public:
  explicit TDirList(TComponent* owner);
  bool ReportStyle = false;
  TImageList* SmallImages = nullptr;
  int Count() const { return static_cast<int>(items_.size()); }
  const TDirListItem& Item(int i) const { return items_.at(static_cast<size_t>(i)); }
  void Clear();
  void Add(const AnsiString& caption, int imageIndex);
  void Add(const WideString& name, int imageIndex);
  // Sorted with OnCompare while SortOn is set (a stable sort; turning it on sorts).
  bool SortOn() const { return sortOn_; }
  void SetSortOn(bool on);
  TDirListCompare OnCompare;
  // -1: nothing selected. Selecting scrolls the item into view.
  int Selected() const { return selected_; }
  void SetSelected(int i);
  // The first item whose caption satisfies pred; -1 when none.
  int IndexWhere(const std::function<bool(const TDirListItem&)>& pred) const;
  int TopIndex() const { return top_; }
  TScrollBar* VertBar() const { return vbar_; }
  static constexpr int kRowHeight = 18;
  static constexpr int kBarWidth = 17;
  static constexpr uint32_t kTypeAheadMs = 1000;  // a pause this long starts a new search
  // Letters typed within the pause go on with the search: a key is one of them.
  bool TypeAheadRunning() const;

  void Paint() override;
  void WndProc(TMessage& m) override;
  void KeyPressW(WideChar& key) override;

 protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState s) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void Resize() override;
  int RowsVisible() const;
  void ScrollIntoView();

 private:
  // The bar after the items, the room or the top row changed; then a repaint.
  void Changed();
  void TypeAhead(WideChar c);
  std::vector<TDirListItem> items_;
  int selected_ = -1;
  int top_ = 0;
  bool sortOn_ = false;
  TScrollBar* vbar_ = nullptr;
  WideString typed_;
  uint32_t typedAt_ = 0;
};

class TDriveWatch;

class TDirDialog : public TForm {
  PELORIN_CLASS(TDirDialog, TForm)
 public:
  explicit TDirDialog(TComponent* owner);
  ~TDirDialog() override;

  TDirList* List = nullptr;
  TPanel* Panel1 = nullptr;
  Tmybtn* BitBtn1 = nullptr;
  TLabel* Label1 = nullptr;
  TPanelBtn* Panel2 = nullptr;
  TOkbutton* Okbutton = nullptr;
  TAbbruchbutton* Abbruchbutton = nullptr;
  Tmybtn* NeuerOrdnerBtn = nullptr;
  TImageList* fileimages() const { return fileimages_.get(); }

  // The folder (with trailing "\"): set before showing, read after OK. PfadW holds it as listed;
  // Pfad is its 8-bit form (a changed Pfad is taken as the new path).
  AnsiString Pfad;
  WideString PfadW;
  // Off: the caller stores Pfad, so OK on a path that has no 8-bit form is refused with a message.
  bool WidePathTaken = false;
  // The path OK would choose, as shown.
  const WideString& ChosenW() const { return chosenW_; }
  // Caption; empty: "Verzeichnis wählen...", beginning with "Datei": file mode.
  AnsiString Titel;
  bool FileMode() const { return fileMode_; }
  const AnsiString& StartFolder() const { return startFolder_; }
  // The drive list is shown (Pfad empty).
  bool DriveView() const { return driveView_; }

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormDestroy(TObject* sender);
  void ReadFolder();
  void ListClick(TObject* sender);
  void listDblClick(TObject* sender);
  void listKeyPress(TObject* sender, char& key);
  void ListKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
  int listCompare(const TDirListItem& a, const TDirListItem& b) const;
  void BitBtn1Click(TObject* sender);
  void NeuerOrdnerBtnClick(TObject* sender);

 private:
  void ReadDrives();
  // The mounts changed: the drive list is read again, the selected drive kept.
  void DrivesChanged();
  void SelectDriveItem(const AnsiString& prefix);
  void TakeCallerPath();
  void SetPath(const WideString& p);
  void ShowChosen(const WideString& p);
  WideString chosenW_;
  std::unique_ptr<TImageList> fileimages_;
  std::unique_ptr<TDriveWatch> driveWatch_;  // while shown
  bool fileMode_ = false;
  bool driveView_ = false;
  AnsiString startFolder_;
};

// The shared chooser (created at start or by ShowDirDialog); nullptr when there is none.
extern TDirDialog* DirDialog;
// Creates the shared chooser (owned by the main form) when there is none, sets Pfad to the
// start path unless that is "x", shows it modally; the modal result (1 = OK). Read Pfad after.
int ShowDirDialog(const AnsiString& startPath);
// The same for a caller that keeps the path wide: a folder named outside 1252 can be chosen;
// on OK Path is the chosen folder. True for OK.
bool ShowDirDialogW(WideString& Path);
// Frees the shared chooser when ShowDirDialog made it and it still lives.
void FinalizeDirDialog();

// The save dialog with the filter "Alle Dateien (*.*)|*.*", overwrite prompt and existing path.
class TMySaveDialog : public TSaveDialog {
  PELORIN_CLASS(TMySaveDialog, TSaveDialog)
 public:
  explicit TMySaveDialog(TComponent* owner);
};
