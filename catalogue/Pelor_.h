#pragma once
// TMainform: the program's frame. Tool bar, folder tree, file list, description memo and
// status bar; the overview of the collection and the view of one open archive; the commands
// of the menus, tool buttons and the tree's popup menu; the start (ini, collection, file
// association, command line) and the end (ini written).
//
// Files: Pelor_.cpp (state, saving, view modes), Pelor_view_build.cpp (controls and menus),
// Pelor_view_start.cpp (show and close), Pelor_view_overview.cpp (overview),
// Pelor_view_archive.cpp (archive view and navigation), Pelor_view_commands.cpp (commands).
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelor_commands.h"
#include "catalogue/Pelor_model.h"
#include "catalogue/Pelor_save.h"
#include "catalogue/einstell_settings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceWatch.h"

class TmyToolBar;
class TmyToolButton;
class TLabel;
class TImage;
class TPanel;
class TSplitter;
class TStatusBar;
class TMemo;
class TTimer;
class TImageList;
class Tmylistview;
struct TmySortKey;
class tmylistitem;
class tmyMainMenu;
class TmyPopupMenu;
class TmyMenuItem;
class TNeueDatei;
class TIniFile2;
class Teinstellform;
class TArchivInfoForm;
class TSuchPrintJob;
struct TInfoPrintJob;

// View modes.
constexpr int kViewOverview = 0;
constexpr int kViewArchive = 1;
constexpr int kViewForceSwitch = 3;

// Columns of the file list.
constexpr int kColName = 0, kColText = 1, kColSize = 2, kColDate = 3;
constexpr int kSizeColumnWidth = 60;
// A view left with this many rows gives its freed memory back to the host.
constexpr int kLargeFolderRows = 10000;

class TMainform : public TForm {
  PELORIN_CLASS(TMainform, TForm)
 public:
  explicit TMainform(TComponent* owner);
  ~TMainform() override;

  // ---- controls ----
  TPanel* ToolPanel = nullptr;
  TmyToolBar* myToolBar1 = nullptr;
  TmyToolButton *NeueDateierstellen = nullptr, *savebtn = nullptr, *Druckbtn = nullptr,
                *Suchenbtn = nullptr, *ToolSep1 = nullptr, *MaindirBtn = nullptr,
                *updirbtn = nullptr;
  TLabel* aktpfadcpt = nullptr;
  TPanel* LogoPanel = nullptr;
  TImage* virtimage = nullptr;
  TPanel* Panel2 = nullptr;
  Tmylistview* tree = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPanel* Panel3 = nullptr;
  Tmylistview* list = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* statuscpt = nullptr;
  TStatusBar* Statusbar = nullptr;
  TSplitter* Splitter1 = nullptr;
  TMemo* Memo1 = nullptr;
  TInstanceWatch* InstanceWatch = nullptr;

  tmyMainMenu* MainMenu1 = nullptr;
  TmyMenuItem *Datei1 = nullptr, *NeueDateierstellen1 = nullptr, *Archivaktualisieren1 = nullptr,
              *NeueDateienfinden1 = nullptr, *Archivumbenennen1 = nullptr,
              *Archivloeschen1 = nullptr, *Suchen1 = nullptr, *NeueKategorie1 = nullptr,
              *Kategorieumbenennen1 = nullptr, *Kategorieloeschen1 = nullptr,
              *Lschen1 = nullptr, *Verzeichnisneueinlesen1 = nullptr, *Drucken1 = nullptr,
              *WindowsExplorer1 = nullptr, *Beenden1 = nullptr;
  TmyMenuItem *Anzeigen1 = nullptr, *Uebersicht1 = nullptr, *Archivinfo1 = nullptr;
  TmyMenuItem *Konfigurieren1 = nullptr, *Einstellungen1 = nullptr;
  TmyMenuItem *Info1 = nullptr, *ber1 = nullptr;
  TmyPopupMenu* PopupMenu1 = nullptr;
  TmyMenuItem *PNeueKategorie = nullptr, *PKategorieumbenennen = nullptr,
              *PKategorieloeschen = nullptr, *PArchivinfo = nullptr,
              *PArchivaktualisieren = nullptr, *PArchivumbenennen = nullptr,
              *PArchivloeschen = nullptr;

  // ---- state ----
  int ViewMode() const { return viewMode_; }
  bool UseCategories() const { return main_.Kategorie; }
  TArchiveCollection& Collection() { return collection_; }
  TArchiveModel& Model() { return model_; }
  TEinstellungen& Settings() { return settings_; }
  TMainSettings& MainSettings() { return main_; }
  // The archive folder, with "\".
  const AnsiString& ArchiveDir() const { return archiveDir_; }
  // "?:\A\" in the archive view, the archive folder in the overview.
  AnsiString CurrentFolder() const;
  const AnsiString& LastShownFolder() const { return lastShown_; }
  void ForgetLastShown() { lastShown_.clear(); }
  bool Modified() const { return model_.Modified(); }
  const TOverview& Overview() const { return overview_; }
  // The new-archive, settings and archive-information windows (each created on first use
  // when the main block made none).
  TNeueDatei* NeueDateiWindow = nullptr;
  Teinstellform* EinstellWindow = nullptr;
  TArchivInfoForm* ArchivInfoWindow = nullptr;
  Teinstellform* SettingsWindow();
  TArchivInfoForm* ArchiveInfoWindow();
  // The print job of the print command (unset: the print window's, nullptr without one).
  std::function<TSuchPrintJob*()> PrintJob;
  bool Started() const { return started_; }
  // The collection or a setting the close writes changed: the ini file gets it within about a
  // second (Pelor_view_save.cpp).
  void CollectionChanged();
  TCollectionSaver& Saver() { return saver_; }
  TTimer* SaveTimer = nullptr;

  // ---- operations ----
  // The list row of a description just written back shows it.
  void ShowCommittedDescription(const AnsiString& key);
  bool QuerySaveArchive();
  void SaveArchive();
  void SetModified(bool Flag);
  void SetViewMode(int Mode);
  void RefreshView();
  void FillListRows();
  void SetupListColumns();
  bool OpenArchive(const AnsiString& FileName);
  void ShowFoundFile(const AnsiString& ArchivePath, const AnsiString& Folder, const AnsiString& Name);
  bool listSort(tmylistitem* Row1, tmylistitem* Row2, int Column);
  // The same rule as a key per row, read once a sort.
  void listSortKey(tmylistitem* Row, int Column, TmySortKey& Key);
  // The command line: the archive to open (empty: none).
  AnsiString ResolveCommandLineArchive(const WideString& Tail);

  // ---- handlers ----
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void FormResize();
  void Datei1Click();
  void PopupMenu1Popup();
  void Beenden1Click();
  void ber1Click();
  void SaveBtnClick();
  void WindowsExplorer1Click();
  void SuchenbtnClick();
  void NeueDateienfinden1Click();
  void Verzeichnisneueinlesen1Click();
  void Splitter2Moved();
  void NeueDateierstellen1Click();
  void Archivaktualisieren1Click();
  void Archivumbenennen1Click();
  void Archivloeschen1Click();
  void NeueKategorie1Click();
  void Kategorieumbenennen1Click();
  void Kategorieloeschen1Click();
  void Archivinfo1Click();
  void Einstellungen1Click();
  void Drucken1Click();
  void DruckbtnClick();
  void Lschen1Click();

  void TreeMouseDown(int Button, int X, int Y);
  void TreeClick();
  void TreeDblClick();
  void TreeKeyPress(char& Key);
  void TreeKeyUp();
  // Moving archives between categories by drag and drop in the overview's tree.
  bool treeCanMoveItem(tmylistitem* Row);
  bool treeCanMoveItemUp(tmylistitem* Row);
  bool treeCanMoveItemDown(tmylistitem* Row);
  void treeDragOver(int X, int Y, bool& Accept);
  void treeDragDrop(int X, int Y);
  void KeepArchiveInPlace(tmylistitem* Row);
  void ListClick();
  void ListDblClick();
  void ListKeyDown(uint16_t& Key);
  void LisKeyPress(char& Key);
  void ListKeyUp();
  void Memo1Change();
  void Memo1Exit();
  void StammwechselbtnClick();
  void UpDirBtnClick();
  void InstanceWatchActivate();

  // Selection helpers of the overview.
  // The archive title of the selected tree item or list row; empty when none is selected.
  AnsiString SelectedArchive() const;
  // The category of the selected top-level tree item; empty when none.
  AnsiString SelectedCategory() const;
  void SelectOverviewItem(const AnsiString& Name);

 private:
  void BuildControls();
  void BuildMenus();
  void WireEvents();
  void WireTreeDrag();
  void BuildOverview();
  void WireSaving();
  // What the close writes without asking: settings, the window's own keys, the collection. The
  // window's keys are what the start read until the user changes them: the handlers of the
  // header, its menu and the two splitters take them from the controls, nothing else does (a
  // list not yet given its sort column, a memo squeezed by a small window keep the stored
  // value).
  void WriteKeptState(TIniFile2& Ini);
  // The categories open in the tree and the row at its top, kept over a new build of the
  // overview (by category and title, case-blind).
  struct TTreePlace {
    std::vector<AnsiString> open;
    AnsiString topCategory, topTitle;
    // The selected row: its category, and its archive's title key for an archive row.
    AnsiString selCategory, selTitle;
    bool any = false;
  };
  TTreePlace TreePlace() const;
  void RestoreTreePlace(const TTreePlace& place);
  // Notes the overview tree's place while the tree shows it.
  void KeepOverviewPlace();
  // Rebuilds the overview; the tree keeps its open categories and its place.
  void RebuildOverview();
  void BuildArchiveRows();
  void ShowStatusText();
  void SelectListRow(const AnsiString& UpperName);
  void FillTree();
  void LoadMemoOfSelected();
  void UpdateToolButtons();
  void RunCollectionCommand(TCommandResult Result);
  TCollectionCommands Commands();
  void NotYetAvailable(const AnsiString& What);
  void ApplyViewLayout();
  void PlaceLogo();
  void ShowProgramLogo();

  int viewMode_ = kViewForceSwitch;
  TArchiveCollection collection_;
  TArchiveModel model_;
  TEinstellungen settings_;
  TMainSettings main_;
  TOverview overview_;
  TCollectionSaver saver_;
  AnsiString archiveDir_;
  AnsiString overviewFolder_;
  AnsiString lastShown_;
  // The overview tree's open categories, top row and selection, kept through every rebuild
  // and while an archive is shown.
  TTreePlace overviewPlace_;
  int rowCounter_ = -1;
  // The size column's width as the window last gave it; another one the user chose, and it stays.
  int sizeWidthGiven_ = kSizeColumnWidth;
  bool waitStarted_ = false;
  bool started_ = false;
  bool closed_ = false;
  // Another program holds the data folder: this one writes neither the collection nor the
  // settings (they would undo that program's changes).
  bool shared_ = false;
  bool settingMemo_ = false;
  bool placing_ = false;  // an archive row goes back to its sorted place
  std::unique_ptr<TImageList> fileImages_;
};

extern TMainform* Mainform;

// The job interface of the print window Druck (nullptr while there is none).
TSuchPrintJob* PrintWindowJob();
// Hands the information window's job to a print job and shows it.
void PrintInfoJob(TSuchPrintJob& Job, const TInfoPrintJob& Info);
