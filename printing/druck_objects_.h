#pragma once
// Print objects: units extend the job language with block commands of their own. A job line
// "°<name>..." hands its block (up to the next empty line) to the registered callback, which
// draws it and sets y below what it drew. Output objects: TDruckExportObject is the base of an
// output sink with hooks for the structure of a document; TDruckCanvasObject draws on a page.
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "controls/tool_canvas_.h"
#include "platform/text/AnsiText.h"
#include "printing/Druckerform_job.h"

struct tDruckObjectParams {
  TmyCanvas* canvas = nullptr;  // surface of the current page
  int32_t y = 0;                // in: current y; out: y below the drawing (0.1 mm)
  int32_t LeftMargin = 0;
  int32_t RightMargin = 0;
  int32_t PageWidth = 0;
  int32_t MaxHeight = 0;          // the body of a page: draw no taller (0: no bound)
  std::vector<AnsiString> lines;  // the object's own line and the block up to the empty line
};

using tDruckObjectProc = void (*)(tDruckObjectParams& params);

struct tDruckObjectReg {
  AnsiString Name;  // after "°", case-sensitive
  tDruckObjectProc Callback = nullptr;
};

// The registry; one program-wide instance, made by the first registration.
class TDrucklist {
 public:
  void Add(const tDruckObjectReg& reg) { items_.push_back(reg); }
  int Count() const { return int(items_.size()); }
  const tDruckObjectReg& Items(int i) const { return items_[size_t(i)]; }
  // First entry, in registration order, whose "°" + name begins the line; nullptr for none.
  const tDruckObjectReg* Find(const AnsiString& line) const;

 private:
  std::vector<tDruckObjectReg> items_;
};

// The registry, nullptr before the first registration.
TDrucklist* DruckObjectList();
// Copies the record into the registry (made on first use). A record without a name or a
// callback is refused with a log line.
void RegisterDruckObject(const tDruckObjectReg& reg);
// Registers the program's own print objects (the bubble chart "V"); the program start calls
// it once, further calls do nothing.
void RegisterPrintObjects();

// Runs the object that the call's first line names, with the call's block and geometry; the
// call's Y becomes the object's y. False when no registered name matches.
bool RunPrintObject(TDruckObjectCall& call);
// Lookup for TDruckJob::PrintObjects over the registry.
TDruckObjectLookup DruckObjectLookup();

// One table cell for TDruckExportObject::WriteCell.
struct TTab_Zelle {
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  int ColSpan = 1, RowSpan = 1, Width = 0, Indent = 0;
  bool Bold = false, Header = false, Frame = false;
  AnsiString Text;
};

class TDruckExportObject {
 public:
  TDruckExportObject();
  virtual ~TDruckExportObject();
  TDruckExportObject(const TDruckExportObject&) = delete;
  TDruckExportObject& operator=(const TDruckExportObject&) = delete;

  virtual void SetNumbering(uint8_t kind) { NumberingKind = kind; }
  virtual void SetAlignment(uint8_t alignment) { Alignment = alignment; }
  // Export hooks; nothing in the base.
  virtual void WriteText(const AnsiString&) {}
  virtual void EndParagraph() {}
  virtual void WriteHeading(const AnsiString&) {}
  virtual void SetIndent(int) {}
  virtual void BeginTable(const ttab&) {}
  virtual void EndTable() {}
  virtual void BeginRow() {}
  virtual void EndRow() {}
  virtual void WriteCell(const TTab_Zelle&) {}
  virtual void BeginPage() {}
  virtual void EndPage() {}
  virtual void SetPageGeometry(int, int, int, int) {}

  uint8_t NumberingKind = 0;
  bool OwnsCanvas = false;
  uint8_t Alignment = 0;
  std::stringstream Stream;  // exported text
  bool NeedsLayoutPass = false;
  bool FreeCanvasAtEnd = false;
  bool Draws = false;
  TmyCanvas* Canvas = nullptr;
  enum class TCanvasClass : uint8_t { None, CanvasOri } CanvasClass = TCanvasClass::None;
};

// The sink that draws: a TCanvasOri over the page canvas (not owned by the surface), owned
// by the object.
class TDruckCanvasObject : public TDruckExportObject {
 public:
  explicit TDruckCanvasObject(TCanvas* pageCanvas);
};
