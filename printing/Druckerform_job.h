#pragma once
// The print job and its interpreter. A job is a list of 1252 lines; "°" at the start of a line
// introduces a command. RunScript lays the job out twice: the layout pass measures and records
// one page state per page, the drawing pass repeats the work, draws, and starts each new page
// exactly where the layout pass recorded one. All lengths are 0.1 mm, y grows downwards.
//
// The interpreter draws on a TmyCanvas handed out by a page sink (the preview); charts and
// registered print objects plug in through the small interfaces below.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/tool_canvas_.h"
#include "controls/tool_canvas_markup.h"
#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"

// One output page as the layout pass left it.
struct TPageState {
  int32_t FirstLine = 0;  // job line the page begins with; -1 inside a paragraph
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  int32_t SectionPage = 1;
  uint8_t Landscape = 0;
  int32_t FontSize = 10;
  TFontStyles FontStyle = 0;
  uint8_t NumberingKind = 0;
  int32_t NextNumber = 1;
  int32_t BodyTop = 0;  // y at which the body of the page starts
};

constexpr int kMaxTableColumns = 101;
using tforma = std::array<WideString, kMaxTableColumns>;

// The open table.
struct ttab {
  int LastCol = -1;  // -1: no table open
  int FixedSum = 0;
  std::vector<int32_t> Widths;
  tforma BodyFormats;
  int HeaderRows = 0;
  std::vector<std::vector<WideString>> HeaderTexts;
  std::vector<tforma> HeaderFormats;
  int HeaderState = 0;  // 0 normal, 1 just defined, 2 header rows to be repeated
  int HeaderFill = -1;  // header row being filled, -1 none
  bool operator==(const ttab&) const = default;
};

// Header lines 1 to 3 and the footer of one header set.
struct tkopfzeilen {
  AnsiString Lines[3];
  AnsiString Footer;
  bool operator==(const tkopfzeilen&) const = default;
};

// The preview as the interpreter sees it.
class TDruckPages {
 public:
  virtual ~TDruckPages() = default;
  // Starts a document with one empty page.
  virtual void BeginDoc() = 0;
  // Closes the current page and opens the next one.
  virtual void NewPage() = 0;
  // Drops every page and starts again with one empty page.
  virtual void ClearPages() = 0;
  // Surface of the current page (0.1 mm units, 254 pixels per inch).
  virtual TmyCanvas* PageCanvas() = 0;
  virtual void SetOrientation(bool landscape) = 0;
  // Paper size in 0.1 mm in the current orientation.
  virtual int PaperWidth() = 0;
  virtual int PaperHeight() = 0;
};

// The pages one page of a job is drawn again onto: told the page the drawing starts on, each
// NewPage moves to the next; done once the asked page is complete.
class TDruckRedraw : public TDruckPages {
 public:
  virtual void StartAt(int page) = 0;
  virtual bool Done() const = 0;
};

// A chart of a "°Dc" block.
class TDruckChart {
 public:
  virtual ~TDruckChart() = default;
  virtual void SetChart(int type, const WideString& title, bool gridX, bool gridY) = 0;
  virtual void ParseChartLine(const WideString& line) = 0;
  virtual void AddPoint(double x, double y) = 0;
  virtual void DrawChart(TmyCanvas& canvas, const TRect& box) = 0;
};
using TDruckChartFactory = std::function<std::unique_ptr<TDruckChart>()>;

// What a registered print object gets: its block and the page geometry; it sets Y below what
// it drew, and must return the same Y in both passes.
struct TDruckObjectCall {
  TmyCanvas* Canvas = nullptr;
  int Y = 0;
  int LeftMargin = 0;
  int RightMargin = 0;
  int PageWidth = 0;
  int MaxHeight = 0;  // the body of a page: the object draws no taller
  std::vector<AnsiString> Lines;
};
// Registered print objects: Find gives the handler for a line, or nullptr.
using TDruckObjectHandler = std::function<void(TDruckObjectCall& call)>;
using TDruckObjectLookup = std::function<TDruckObjectHandler(const AnsiString& line)>;

// Message boxes and the beep of a rendering; tests record them.
class TDruckNotices {
 public:
  virtual ~TDruckNotices() = default;
  virtual void Info(const WideString& text);   // information box
  virtual void Plain(const WideString& text);  // plain message box
  virtual void Beep();
};

// One picture of the job.
struct TDruckGraphic {
  AnsiString Name;  // lower case
  std::unique_ptr<TBitmap> Picture;
};

class TDruckRun;

class TDruckJob {
 public:
  TDruckJob();
  ~TDruckJob();
  TDruckJob(const TDruckJob&) = delete;
  TDruckJob& operator=(const TDruckJob&) = delete;

  // Margins and header geometry to their defaults, header texts reset, job and pages emptied.
  void ResetJob();
  // Renders Lines onto the pages; the job lines themselves stay as they are. With
  // DrawOnDemand only the layout runs: the pages are counted (PageStates) and each is drawn
  // when DrawPage asks for it.
  void RunScript(TDruckPages& pages);
  bool DrawOnDemand = false;
  // Pages of the last rendering on demand; 0 when there is none (or it was stopped).
  int OnDemandPages() const;
  // Draws page index (0-based) of the last rendering on demand onto pages, from the nearest
  // page before it whose start is known; false without such a rendering.
  bool DrawPage(int index, TDruckRedraw& pages);
  // Pages whose start the drawing knows (the first, and those drawing has reached).
  size_t KnownPageStarts() const;
  // The nearest page at or before index whose start is known (where DrawPage begins).
  int KnownStartBefore(int index) const;
  // The kept rendering freed.
  void DropDrawing();

  std::vector<AnsiString> Lines;
  int TopMargin = 20;      // mm
  int BottomMargin = 20;   // mm
  int LeftMargin = 200;    // 0.1 mm
  int RightMargin = 200;   // 0.1 mm
  int HeaderPos = 100;     // 0.1 mm, y of header line 1
  int FooterPos = 150;     // 0.1 mm from the bottom edge
  tkopfzeilen Kopf1, Kopf2;
  AnsiString LogoSpec, FooterGraphicSpec, DateText;
  std::vector<TDruckGraphic> Graphics;
  std::vector<TPageState> PageStates;

  TDruckChartFactory ChartFactory;    // none: chart blocks take their space, draw nothing
  TDruckObjectLookup PrintObjects;    // none: no registered objects
  TDruckNotices* Notices = nullptr;   // none: the program's message boxes
  // Told every few hundred lines of each pass (layout first, then drawing) how far it got (in
  // lines; while DrawPage passes over pages on the way to its page, in pages, and the answer is
  // not asked);
  // false stops the rendering where it is (Cancelled then holds until the next rendering).
  std::function<bool(bool layout, size_t done, size_t total)> OnProgress;
  bool Cancelled() const { return cancelled_; }
  bool Running() const { return running_; }
  // Lines read ahead of the flow to decide page breaks, over all renderings.
  uint64_t LookAheadLines = 0;

 private:
  friend class TDruckRun;
  std::unique_ptr<TDruckRun> kept_;
  bool running_ = false;
  bool cancelled_ = false;
};

// Data for a job line: "°", "|" and the cell break "þ" (0xFE) each written after a "°". The
// interpreter prints "°°" as one "°" and never reads it as a command, the table splitter keeps
// "°|" and "°þ" inside their cell, so names and texts arrive as written. Commands and the markup
// that the program itself writes are not passed through it.
AnsiString JobData(const AnsiString& text);
// JobData of wide text; a character without a 1252 form is written as "°{XXXX}" (its UTF-16
// unit in hex), which the rendering reads back as that character.
AnsiString JobDataW(const WideString& text);
// A job line as the rendering reads it: 1252, with the "°{XXXX}" of JobDataW made the character
// ("°°" stays as it is, for JobLiteral; picture lines are left alone).
WideString JobLineText(const AnsiString& line);
// A text of a job line as it is drawn: "°°", "°|" and "°þ" made the character; a single "°"
// stays, for markup. With markup a "°" of data that a "(" or "." follows carries
// kMarkupLiteralMark, so the markup renderer draws it as text.
WideString JobLiteral(const WideString& text, bool markup = true);
// Position of the first of chars in s from start that is not written after a "°" of JobData
// (start at the beginning of a text or just after an earlier hit); npos when none.
size_t FindJobSeparator(const WideString& s, const WideString& chars, size_t start = 0);
// Cells of a table row: cut at every "|" that JobData did not write.
std::vector<WideString> SplitJobCells(const WideString& s, WideChar sep = u'|');

// A cell format with one token applied ("+" skipped, "-x" removes x, "-" at the end empties,
// other letters with up to two digits replace their earlier occurrence).
WideString ApplyCellFormat(const WideString& format, const WideString& token);
// Step 2 of a rendering: trailing empty, "°X" and "°U" lines dropped, "°A" inside a line cut
// into a line of its own, doubled "°XB" dropped, lines of "|" only made a blank.
std::vector<WideString> PreprocessJob(const std::vector<AnsiString>& lines);
