#pragma once
// The preview's page store and document core: pages are recordings kept in one stream (memory
// or a private temporary file) with an offset table and one page loaded; the preview opens a
// page at a time for drawing, keeps the current page, the paper and the zoom, and paints a
// page onto any canvas. TPreviewPages is the page sink the print-job interpreter draws on.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/tool_canvas_.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Printers.h"
#include "platform/text/AnsiText.h"
#include "printing/Druckerform_job.h"

class TStream;

enum TUnits : uint8_t { mmPixel, mmLoMetric, mmHiMetric, mmLoEnglish, mmHiEnglish, mmTWIPS, mmPoints };
// Units per inch (pixels: ppi).
int UnitsPerInch(TUnits u, int ppi);
int ConvertUnits(int value, int ppi, TUnits from, TUnits to);

// ---------------------------------------------------------------- page store

class TMetafileList {
 public:
  TMetafileList();
  ~TMetafileList();
  TMetafileList(const TMetafileList&) = delete;
  TMetafileList& operator=(const TMetafileList&) = delete;

  // Appends a page; returns its index.
  int Add(const TMetafile& page);
  int Count() const { return draw_ ? sourceCount_ : int(offsets_.size()); }
  // Width and height of a page without loading it; 0 x 0 outside.
  TPoint PageSize(int index) const;
  // The one loaded page (changes to it are written back into the store); nullptr outside.
  TMetafile* Get(int index);
  void Clear();
  bool UseTempFile() const { return useTempFile_; }
  void SetUseTempFile(bool on);
  // Host path of the temporary file while there is one.
  const std::string& TempFileName() const { return tempFile_; }
  int64_t StreamSize() const;

  // Pages drawn when asked for instead of stored: their count, each one's size, and the
  // drawing of one into an empty recording. The last few drawn are kept; Clear ends it.
  using TPageDraw = std::function<void(int index, TMetafile& page)>;
  void SetSource(int count, std::function<TPoint(int)> size, TPageDraw draw);
  bool HasSource() const { return bool(draw_); }
  int DrawnPagesKept() const { return int(drawn_.size()); }
  static constexpr size_t kDrawnPagesKept = 6;

  std::function<void()> OnChange;             // pages added or cleared
  std::function<void(int)> OnPageWrittenBack;  // index of a page stored back after a change

 private:
  void EnsureStream();
  void CloseStream();
  void WriteBack();
  std::unique_ptr<TStream> OpenTempFile();

  TMetafile* DrawnPage(int index);
  void DropSource();
  void ForgetStoredPages();

  int sourceCount_ = 0;
  std::function<TPoint(int)> sourceSize_;
  TPageDraw draw_;
  bool drawing_ = false;
  std::vector<std::pair<int, std::unique_ptr<TMetafile>>> drawn_;  // newest last
  std::vector<int64_t> offsets_;
  std::vector<TPoint> sizes_;
  std::unique_ptr<TStream> stream_;
  TMetafile loaded_;
  int loadedIndex_ = -1;
  bool loading_ = false;
  bool useTempFile_ = false;
  std::string tempFile_;
  WideString tempWin_;
};

// ---------------------------------------------------------------- preview core

enum TGrayscaleOption : uint8_t { gsPreview = 1, gsPrint = 2 };
enum TZoomState : uint8_t { zsZoomOther, zsZoomToWidth, zsZoomToHeight, zsZoomToFit };

class TPrintPreview {
 public:
  TPrintPreview();
  ~TPrintPreview();
  TPrintPreview(const TPrintPreview&) = delete;
  TPrintPreview& operator=(const TPrintPreview&) = delete;

  // Document: 0 idle, 1 building, 3 editing a stored page.
  int State() const { return state_; }
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void AbortDoc();
  bool Aborted() const { return aborted_; }
  // Canvas of the open page, nullptr when none is open.
  TCanvas* GetCanvas();
  void ClearPages();
  int GetTotalPages() const { return pages_.Count(); }
  TMetafile* GetPage(int n);  // 1-based; nullptr outside 1..count
  int CurrentPage() const { return currentPage_; }
  void SetCurrentPage(int n);
  void BeginEditPage(int n);
  void EndEditPage();
  TMetafileList& Pages() { return pages_; }
  // Ends a document being built and shows count pages drawn when asked for (TMetafileList::
  // SetSource).
  void ShowDrawnPages(int count, std::function<TPoint(int)> size, TMetafileList::TPageDraw draw);

  // Paper, in Units, in the current orientation.
  TUnits Units() const { return units_; }
  void SetUnits(TUnits u);
  int PaperWidth() const { return paperW_; }
  int PaperHeight() const { return paperH_; }
  void SetPaperSize(int width, int height);
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o);
  uint8_t Grayscale() const { return grayscale_; }
  void SetGrayscale(uint8_t g) { grayscale_ = g; }
  bool UseTempFile() const { return pages_.UseTempFile(); }
  void SetUseTempFile(bool on) { pages_.SetUseTempFile(on); }

  TZoomState ZoomState() const { return zoomState_; }
  void SetZoomState(TZoomState z);
  int Zoom() const { return zoom_; }
  void SetZoom(int z);
  int ZoomMin() const { return zoomMin_; }
  void SetZoomMin(int z);
  int ZoomMax() const { return zoomMax_; }
  void SetZoomMax(int z);
  int ZoomStep() const { return zoomStep_; }
  void SetZoomStep(int z) { zoomStep_ = std::max(1, z); }

  // Draws page n (1-based) stretched into r; grey with gsPreview; with the annotation on,
  // dotted silver lines along the printer's printable area.
  void PaintPage(int n, TCanvas& canvas, const TRect& r);
  bool Annotation() const { return annotation_; }
  void SetAnnotation(bool on) { annotation_ = on; }
  // Takes the printable area from Printer() again (the whole sheet without a printer).
  void UpdateAnnotation();
  // Printable area in Units, portrait order; empty until UpdateAnnotation.
  const TRect& PrintableArea() const { return printable_; }

  WideString info_Producer, info_Creator, info_Author, info_Title, info_Subject;
  std::function<void()> OnBeginDoc, OnEndDoc, OnNewPage, OnEndPage, OnAbort, OnChange,
      OnZoomChange;

 private:
  void OpenPage();
  void ClosePage(bool keep);
  void PagesChanged();

  TMetafileList pages_;
  std::unique_ptr<TMetafile> page_;
  std::unique_ptr<TMetafileCanvas> canvas_;
  int state_ = 0;
  bool aborted_ = false;
  int currentPage_ = 0;
  int editPage_ = 0;
  TUnits units_ = mmHiMetric;
  int paperW_ = 21000, paperH_ = 29700;
  TPrinterOrientation orientation_ = poPortrait;
  uint8_t grayscale_ = 0;
  bool annotation_ = false;
  TRect printable_{};
  TZoomState zoomState_ = zsZoomToFit;
  int zoom_ = 100, zoomMin_ = 10, zoomMax_ = 500, zoomStep_ = 10;
};

// The pages the interpreter draws on: a preview in 0.1 mm.
class TPreviewPages : public TDruckPages {
 public:
  explicit TPreviewPages(TPrintPreview& preview);
  ~TPreviewPages() override;
  void BeginDoc() override;
  void NewPage() override;
  void ClearPages() override;
  TmyCanvas* PageCanvas() override;
  void SetOrientation(bool landscape) override;
  int PaperWidth() override;
  int PaperHeight() override;
  // Closes the last page (the interpreter leaves that to its caller).
  void EndDoc();
  // Lets go of the preview's open page (before the preview drops it).
  void Release();

 private:
  TPrintPreview& pp_;
  std::unique_ptr<TCanvasOri> surface_;
  TCanvas* surfaceOf_ = nullptr;
  TmyCanvas none_;
};

// One page of a job drawn again into a recording: the asked page into target, the pages the
// drawing passes through before it into a scratch recording; in 0.1 mm on the given paper.
class TRedrawPages : public TDruckRedraw {
 public:
  TRedrawPages(TMetafile& target, int targetIndex, int paperW, int paperH);
  ~TRedrawPages() override;
  void StartAt(int page) override;
  bool Done() const override { return index_ > target_; }
  void BeginDoc() override {}
  void NewPage() override;
  void ClearPages() override {}
  TmyCanvas* PageCanvas() override;
  void SetOrientation(bool landscape) override;
  int PaperWidth() override;
  int PaperHeight() override;
  // Hands the records to the target.
  void Finish();

 private:
  void Open();
  void Close();
  TMetafile& target_page_;
  int target_;
  int index_ = 0;
  int shortSide_, longSide_;
  bool landscape_ = false;
  TMetafile scratch_;
  std::unique_ptr<TMetafileCanvas> canvas_;
  std::unique_ptr<TCanvasOri> surface_;
};
