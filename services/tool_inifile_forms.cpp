// Whole-window load and save of data controls, and the window placement of forms.
#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"
#include "platform/system/Files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"

namespace {

std::map<AnsiString, TIniControlIO>& Registry() {
  static std::map<AnsiString, TIniControlIO> r;
  return r;
}

enum class Dir { Read, Write };

void Walk(TIniFile2& ini, TWinControl* container, const AnsiString& section, bool recurse, Dir dir) {
  if (!container) return;
  auto& reg = Registry();
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (!c) continue;
    bool descend = true;
    auto it = reg.find(c->ClassName());  // exact class only
    if (it != reg.end()) {
      const TIniControlIO& io = it->second;
      descend = io.Descend;
      AnsiString key = io.NameFeld ? io.NameFeld(c) : AnsiString();
      if (key == "*") key = c->Name();
      if (!key.empty()) {
        if (dir == Dir::Read && io.Read) io.Read(ini, c, section, key);
        if (dir == Dir::Write && io.Write) io.Write(ini, c, section, key);
      }
    }
    if (recurse && descend && c->Is<TWinControl>() && !c->Is<TCustomFrame>())
      Walk(ini, static_cast<TWinControl*>(c), section, recurse, dir);
  }
}

bool StoresSize(TCustomForm* form) {
  return (form->BorderIcons & biMaximize) != 0 && form->BorderStyle() != bsDialog;
}

// A window key; one beyond 32 bits, or a size at or below zero, counts as missing.
int WindowKey(TIniFile2& ini, const AnsiString& sec, const AnsiString& ident, int current, bool size) {
  const int64_t v = ini.ReadInteger(sec, ident, current);
  // A number too long even for 64 bits reads as 0.
  const bool tooLong = v == 0 && Trim(ini.ReadString(sec, ident, "")).size() > 11;
  if (v < INT32_MIN || v > INT32_MAX || (size && v <= 0) || tooLong) {
    LogLine(A("Fensterwert unbrauchbar: [") + sec + "] " + ident + "=" + ini.ReadString(sec, ident, ""), 0);
    return current;
  }
  return static_cast<int>(v);
}

}  // namespace

void FitWindowToWorkArea(int& Left, int& Top, int& Width, int& Height, const TRect& Area) {
  if (Area.Width() <= 0 || Area.Height() <= 0) return;
  Width = std::clamp(Width, 1, Area.Width());
  Height = std::clamp(Height, 1, Area.Height());
  Left = std::clamp(Left, Area.Left, Area.Right - Width);
  Top = std::clamp(Top, Area.Top, Area.Bottom - Height);
}

void RegisterIniControl(const AnsiString& ClassName, TIniControlIO io) { Registry()[ClassName] = std::move(io); }
void UnregisterIniControl(const AnsiString& ClassName) { Registry().erase(ClassName); }

void TIniFile2::ReadControls(TWinControl* Container, const AnsiString& Section, bool Recurse) {
  Walk(*this, Container, Section, Recurse, Dir::Read);
}

void TIniFile2::WriteControls(TWinControl* Container, const AnsiString& Section, bool Recurse) {
  Walk(*this, Container, Section, Recurse, Dir::Write);
}

AnsiString FormIniFileName() { return ProgrammInfo.DataDir + ProgrammInfo.Name + ".ini"; }

std::unique_ptr<TIniFile2> OpenFormIni(TCustomForm* Form, bool Restore, const AnsiString& Prefix) {
  const AnsiString path = FormIniFileName();
  if (AnsiUpperCase(ProgrammInfo.DataDir) != AnsiUpperCase(ProgrammInfo.ExeDir) && !FileExists(path)) {
    const AnsiString shipped = ProgrammInfo.ExeDir + ProgrammInfo.Name + ".ini";
    if (FileExists(shipped) && !CopyFile(shipped, path, true))
      LogLine("Ini-Datei konnte nicht kopiert werden: " + shipped, 0);
  }
  if (Form) LogLine(Form->Name() + ".formsize:" + path, 0);
  auto ini = std::make_unique<TIniFile2>(path);
  if (Restore && Form) {
    const AnsiString sec = FormIniSection(Form->Name(), Prefix);
    int top = WindowKey(*ini, sec, "VonOben", Form->Top(), false);
    int left = WindowKey(*ini, sec, "Links", Form->Left(), false);
    int height = Form->Height(), width = Form->Width();
    if (StoresSize(Form)) {
      height = WindowKey(*ini, sec, "Hoehe", height, true);
      width = WindowKey(*ini, sec, "Breite", width, true);
    }
    // Inside the whole desktop, then on the work area of the screen the window lies on.
    const TRect desk = DesktopRect();
    left -= desk.Left;
    top -= desk.Top;
    FitWindowToScreen(left, top, width, height, desk.Width(), desk.Height());
    left += desk.Left;
    top += desk.Top;
    FitWindowToWorkArea(left, top, width, height, MonitorFromRect(Bounds(left, top, width, height)).WorkareaRect);
    // A least size the screen cannot hold yields to it, so the whole window is on the screen.
    TSizeConstraints* least = Form->Constraints();
    if (least->MinWidth() > width) least->SetMinWidth(width);
    if (least->MinHeight() > height) least->SetMinHeight(height);
    Form->SetBounds(left, top, width, height);
  }
  return ini;
}

std::unique_ptr<TIniFile2> SaveFormIni(TCustomForm* Form, bool Save, const AnsiString& Prefix) {
  auto ini = std::make_unique<TIniFile2>(FormIniFileName());
  if (Save && Form) {
    // The normal bounds, also of a maximised or minimised window, which keeps its state: a
    // window saved on each deactivation is not taken out of it and back.
    const TRect b = Form->NormalBounds();
    const AnsiString sec = FormIniSection(Form->Name(), Prefix);
    ini->WriteInteger(sec, "VonOben", b.Top);
    ini->WriteInteger(sec, "Links", b.Left);
    if (StoresSize(Form)) {
      ini->WriteInteger(sec, "Hoehe", b.Height());
      ini->WriteInteger(sec, "Breite", b.Width());
    }
  }
  return ini;
}
