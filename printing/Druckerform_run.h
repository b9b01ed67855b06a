#pragma once
// One rendering of a print job: the interpreter state shared by the command loop
// (Druckerform_interp.cpp) and the layout primitives (Druckerform_layout.cpp).
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "printing/Druckerform_job.h"

// The working lines: those met so far, and the rest kept back to front so that lines inserted
// after the newest line cost O(1).
class TJobLines {
 public:
  explicit TJobLines(std::vector<WideString> lines);
  size_t Size() const { return frozen_ ? starts_.size() - 1 : done_.size() + rest_.size(); }
  // Frozen, the reference holds until the next At.
  const WideString& At(size_t i);
  // No more changes: the lines packed, 1252 bytes where they fit (the drawing on demand keeps
  // them while the pages are shown).
  void Freeze();
  void Set(size_t i, const WideString& s);
  void InsertAfter(size_t i, const std::vector<WideString>& lines);
  // Changes with every Set and InsertAfter.
  uint64_t Version() const { return version_; }

 private:
  uint64_t version_ = 0;
  bool frozen_ = false;
  std::string packed_;
  std::vector<uint64_t> starts_;  // top bit: the line is kept as UTF-16 units
  WideString at_;
  std::vector<WideString> done_;
  std::vector<WideString> rest_;  // next line at the back
};

// A chart block, kept for both passes.
struct TChartPlacement {
  std::unique_ptr<TDruckChart> Chart;
  int Links = 0, Breite = 100, Hoehe = 50;
  int FirstLine = 0, LastLine = 0;
};

// State that a jump back to the first line of a keep-together block puts back.
struct TRunFont {
  AnsiString Name;
  int Size = 10;
  TFontStyles Style = 0;
  TColor Color = clBlack;
};

// Indent, alignment and numbering of the paragraphs.
struct TRunPara {
  int Indent = 0, Align = 0, NumKind = 0, NextNum = 1;
};

struct TFlowState {
  ttab Tab;
  TRunPara Para;
  TRunFont Font;
  WideString Carry;
  int BottomLimit = 0;
};

// Margins, header sets and header pictures: the job's state that the commands change.
struct TJobHeads {
  int Margins[6] = {};
  tkopfzeilen Kopf1, Kopf2;
  AnsiString LogoSpec, FooterGraphicSpec, DateText;
  bool operator==(const TJobHeads&) const = default;
};

// Where the drawing pass takes up the line in which a page begins: the state at the start of
// that line (the page before it is then the current one).
struct TDrawResume {
  size_t Line = 0;
  int PageIndex = 0;
  int Y = 0, SectionPage = 1;
  TRunPara Para;
  int PageW = 0, PageH = 0, BodyTop = 0, BottomLimit = 0;
  bool Landscape = false;
  TRunFont Font;
  uint8_t Script = 0;
  WideString Carry;
  std::shared_ptr<const ttab> Tab;
  std::shared_ptr<const TJobHeads> Heads;
};

class TDruckRun {
 public:
  TDruckRun(TDruckJob& job, TDruckPages& pages);
  // onDemand: the layout pass only; the pages are drawn one at a time by DrawPage.
  void Run(bool onDemand = false);
  // Draws page index (0-based) onto pages, taken up at the nearest known page start before it.
  void DrawPage(int index, TDruckRedraw& pages);
  // Pages from which DrawPage starts (only the first page at the start).
  size_t KnownResumes() const;
  int KnownResumeBefore(int index) const;

 private:
  // ---- interpreter (Druckerform_interp.cpp)
  void StartPass(bool layout);
  void RunPass();
  void PageFault();
  bool OnlyPageCommandsFrom(size_t first);
  void ProcessLine();
  void Command(const WideString& line);
  void TextLine(const WideString& line);
  bool NewPageState(bool add, bool relayoutCurrent);
  bool ParagraphBreak();  // layout pass; false: the paragraph is abandoned for a jump back
  void StartOutputPage();
  int ComputeBodyTop() const;
  void BeginKeep(int firstLine);
  TFlowState Snapshot();
  void Restore(const TFlowState& s);
  void CloseTable();
  void MarginCommand(const WideString& params);
  void TableCommand(const WideString& params);
  void FormatCommand(const WideString& params);
  void NumberingCommand(const WideString& params);
  void HeadingCommand(const WideString& text);
  void AbsoluteText(const WideString& params);
  void ChartBlock();
  bool PrintObject(const WideString& line);
  void SectionReset();
  void Info(const WideString& text);
  void Plain(const WideString& text);

  // ---- layout primitives (Druckerform_layout.cpp)
  TSize DrawTabbedText(int x, int y, const WideString& text);
  int DrawAlignedLine(int x, const WideString& text, bool justify);
  void DrawParagraph(const WideString& text);
  void TableRow(const WideString& line);
  void DrawRow(const std::vector<WideString>& cells, const tforma& formats, bool header, int headerRow);
  bool WrapRow(const std::vector<WideString>& cells);
  // Cuts off the front of a word wider than width into out, piece by piece; word keeps the
  // last piece.
  void CutToWidth(WideString& word, int width, std::vector<WideString>& out);
  void DefineGraphic(size_t index, const WideString& spec);
  // body: a "°GN" line of the job (not the header's logo or the footer's picture).
  void PlaceGraphic(const WideString& spec, bool body = true);
  void DrawHeaderFooter();
  void DrawCarryOverText();
  void DrawHeaderText(const AnsiString& text, int y);
  TDruckGraphic* FindGraphic(const AnsiString& name);

  // ---- helpers
  TmyCanvas& C() { return *canvas_; }
  TRunFont Font();
  void SetFont(const TRunFont& f);
  TRunPara Para() const { return {indent_, align_, numKind_, nextNum_}; }
  void SetPara(const TRunPara& p);
  int AbsFontHeight() { return std::abs(canvas_->GetFontHeight()); }
  int LineStep() { return int(AbsFontHeight() * 1.1); }
  int MarkupWidth(const WideString& s) { return canvas_->MarkupTextWidth(JobLiteral(s)); }
  void DrawMarkup(int x, int y, const WideString& s, int& w, int& h);
  int BreakLimit() { return pageH_ - bottomLimit_ - 40; }

  TJobHeads Heads() const;
  void SetHeads(const TJobHeads& h);
  void NoteLineStart();
  void NoteResume();

  TDruckJob& job_;
  TDruckPages* pages_;
  // Drawing on demand: the heads the drawing pass starts with, the state at the start of the
  // current line, and per page where its drawing starts (known as far as pages were drawn).
  bool onDemand_ = false;
  bool replay_ = false;  // drawing a page again: no notices
  std::shared_ptr<const TJobHeads> startHeads_;
  TDrawResume lineStart_;
  bool lineNoted_ = false;  // the shared parts of lineStart_ are taken at the line's first page
  std::vector<TDrawResume> resumes_;
  std::vector<uint8_t> resumeKnown_;
  TmyCanvas* canvas_ = nullptr;
  std::unique_ptr<TJobLines> lines_;
  TDruckNotices defaultNotices_;

  bool layout_ = true;
  size_t i_ = 0;
  bool advance_ = true;
  size_t line_ = 0;    // the line being processed (i_ may pass over its block)
  int lineY_ = 0;      // y when it began
  int lastFirst_ = 0;  // first line of the newest page that began with a line
  bool pageRefused_ = false;  // the last NewPageState made no page: nothing would be drawn on it
  bool tallBlock_ = false;    // the line drew a chart or a print object
  // The last look-ahead of OnlyPageCommandsFrom: where it began, the first line with content
  // it found (npos: none up to the end) and the lines' version it saw.
  size_t aheadFrom_ = std::string::npos, aheadHit_ = std::string::npos;
  uint64_t aheadVersion_ = 0;
  int y_ = 0;
  int indent_ = 0;
  int align_ = 0;
  int numKind_ = 0;
  int nextNum_ = 1;
  int keepStart_ = -1;
  int keepY_ = 0;
  TFlowState keepState_;
  WideString carry_;
  int pageIndex_ = 0;
  int sectionPage_ = 1;
  ttab tab_;
  int pageW_ = 2100, pageH_ = 2970;
  bool landscape_ = false;
  int bodyTop_ = 0;
  int bottomLimit_ = 0;
  bool inParagraph_ = false;
  std::unordered_map<int, TChartPlacement> charts_;
  std::vector<int> sectionPages_;  // "[seiten]" of every page
  std::unordered_set<std::string> missingShown_;
};
