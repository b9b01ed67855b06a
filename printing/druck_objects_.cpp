/*
 * Keeps one program-wide list of print objects and dispatches job blocks to them. The list is
 * created by the first accepted RegisterDruckObject. Find matches a line that starts with the
 * marker kDeg followed by a registered name. RunPrintObject and the handler from DruckObjectLookup
 * both copy the call's canvas, y, margins, page width, height bound and lines into
 * tDruckObjectParams, run the callback and copy y back. The export base deletes its canvas only
 * when OwnsCanvas is set, which TDruckCanvasObject does for the TCanvasOri it creates.
 */
#include "printing/druck_objects_.h"

#include "services/Utili2_log.h"

namespace {

std::unique_ptr<TDrucklist>& Registry() {
  static std::unique_ptr<TDrucklist> list;
  return list;
}

const AnsiString kDeg = "\xB0";

}  // namespace

const tDruckObjectReg* TDrucklist::Find(const AnsiString& line) const {
  if (line.size() < 2 || line[0] != kDeg[0]) return nullptr;
  for (const tDruckObjectReg& r : items_)
    if (line.compare(1, r.Name.size(), r.Name) == 0) return &r;
  return nullptr;
}

TDrucklist* DruckObjectList() { return Registry().get(); }

void RegisterDruckObject(const tDruckObjectReg& reg) {
  if (reg.Name.empty() || !reg.Callback) {
    LogLine("Druckobjekt ohne Namen oder Funktion nicht registriert: " + reg.Name, 0);
    return;
  }
  // DruckObjectList stays nullptr until this first accepted registration.
  if (!Registry()) Registry() = std::make_unique<TDrucklist>();
  Registry()->Add(reg);
}

bool RunPrintObject(TDruckObjectCall& call) {
  if (call.Lines.empty() || !DruckObjectList()) return false;
  const tDruckObjectReg* reg = DruckObjectList()->Find(call.Lines[0]);
  if (!reg) return false;
  tDruckObjectParams params;
  params.canvas = call.Canvas;
  params.y = call.Y;
  params.LeftMargin = call.LeftMargin;
  params.RightMargin = call.RightMargin;
  params.PageWidth = call.PageWidth;
  params.MaxHeight = call.MaxHeight;
  params.lines = call.Lines;
  reg->Callback(params);
  call.Y = params.y;
  return true;
}

TDruckObjectLookup DruckObjectLookup() {
  return [](const AnsiString& line) -> TDruckObjectHandler {
    const TDrucklist* list = DruckObjectList();
    const tDruckObjectReg* reg = list ? list->Find(line) : nullptr;
    if (!reg) return nullptr;
    // The handler captures only the function pointer, not reg, which points into the registry's
    // vector and could move when a later Add grows it.
    const tDruckObjectProc proc = reg->Callback;
    return [proc](TDruckObjectCall& call) {
      tDruckObjectParams params;
      params.canvas = call.Canvas;
      params.y = call.Y;
      params.LeftMargin = call.LeftMargin;
      params.RightMargin = call.RightMargin;
      params.PageWidth = call.PageWidth;
      params.MaxHeight = call.MaxHeight;
      params.lines = call.Lines;
      proc(params);
      call.Y = params.y;
    };
  };
}

TDruckExportObject::TDruckExportObject() = default;

TDruckExportObject::~TDruckExportObject() {
  if (OwnsCanvas) delete Canvas;
}

TDruckCanvasObject::TDruckCanvasObject(TCanvas* pageCanvas) {
  Canvas = new TCanvasOri(pageCanvas, false);
  OwnsCanvas = true;
  NeedsLayoutPass = true;
  Draws = true;
  CanvasClass = TCanvasClass::CanvasOri;
}
