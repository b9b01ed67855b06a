#include "services/tools_style.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/Utili2_start.h"

TStil Stil;

static TStil g_savedStil;
static bool g_savedStilValid = false;

void SetDefaultStil() {
  const bool modern = Stil.Modern;
  TImageList* images = Stil.Images;
  Stil = TStil();
  Stil.Modern = modern;
  Stil.Images = images;
  if (ProgrammInfo.UnicodeMode && FontInstalled("MS Arial Unicode")) Stil.FontName = "MS Arial Unicode";
  else Stil.FontName = FontInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif";
}

void ResetSavedStil() { g_savedStilValid = false; }

// ---------------------------------------------------------------- style walk

static std::map<AnsiString, TStyleHook>& StyleHooks() {
  static std::map<AnsiString, TStyleHook> hooks;
  return hooks;
}

void RegisterStyleHook(const AnsiString& ClassName, TStyleHook Hook) {
  StyleHooks()[AnsiLowerCase(ClassName)] = std::move(Hook);
}

bool InheritsFromName(const TObject* Obj, const AnsiString& ClassName) {
  if (!Obj) return false;
  for (const TClassInfo* c = Obj->ClassInfo(); c; c = c->Parent)
    if (AnsiSameText(c->Name, ClassName)) return true;
  return false;
}

// The hook of the nearest class of the object that registered one.
static void RunHook(TComponent* c, const TStyleWalkInfo& info) {
  auto& hooks = StyleHooks();
  if (hooks.empty()) return;
  for (const TClassInfo* k = c->ClassInfo(); k; k = k->Parent) {
    auto it = hooks.find(AnsiLowerCase(k->Name));
    if (it != hooks.end()) {
      if (it->second) it->second(c, info);
      return;
    }
  }
}

namespace {
struct Walk {
  TComponent* Skip;
  bool ColourPanels, KeepFontSize;
  TColor Back, Text;

  TStyleWalkInfo Info(int rule) const {
    TStyleWalkInfo i;
    i.Rule = rule;
    i.Background = Back;
    i.Text = Text;
    i.KeepFontSize = KeepFontSize;
    i.SmallFont = rule == 0;
    return i;
  }

  // Rules 5 and 6 for one class name.
  bool PanelRule(TControl* ctl, const char* name) {
    if (!ctl) return false;
    if (AnsiSameText(name, "tpanel")) {
      if (ColourPanels || ctl->ParentColor()) {
        ctl->SetColor(Back);
        ctl->Font()->SetColor(Text);
      }
      return true;
    }
    if (AnsiSameText(name, "tmypanel")) {
      ctl->SetColor(Back);
      return true;
    }
    return false;
  }

  void Style(TComponent* c) {
    if (!c || c == Skip) return;
    auto* ctl = As<TControl>(c);
    auto* form = As<TCustomForm>(c);
    if (Stil.SmallFonts) {
      if (InheritsFromName(c, "TmyToolBar")) {
        RunHook(c, Info(0));
      } else if (form) {
        form->Scaled = true;
        ScaleControlsSmall(form);
      } else if (InheritsFromName(c, "tmyFrame")) {
        ScaleControlsSmall(ctl);
      }
    }
    if (form) {
      form->Font()->SetName(Stil.FontName);
      if (!KeepFontSize) form->Font()->SetSize(Stil.FontSize);
    }
    if (InheritsFromName(c, "TPanelHead") && Stil.HeadColor != -1 && ctl) {
      ctl->SetParentColor(false);
      ctl->SetColor(Stil.HeadColor);
      ctl->Font()->SetColor(Stil.HeadFontColor);
      if (Stil.HeadFontSize >= 1) ctl->Font()->SetSize(Stil.HeadFontSize);
      RunHook(c, Info(2));
      return;
    }
    if (InheritsFromName(c, "TPanelBtn") && ctl) {
      ctl->SetColor(Stil.ButtonBarColor);
      return;
    }
    if ((InheritsFromName(c, "tKnopfleiste") || InheritsFromName(c, "TPanelFuss")) && ctl) {
      ctl->SetColor(Stil.FooterColor);
      return;
    }
    if (PanelRule(ctl, c->ClassInfo()->Name)) return;
    if (InheritsFromName(c, "TMyComboBox") || InheritsFromName(c, "TEdit2")) {
      if (ctl) ctl->Font()->SetColor(Text);
      RunHook(c, Info(7));
      return;
    }
    if ((c->Is<TGroupBox>() || InheritsFromName(c, "TStatusBar") ||
         InheritsFromName(c, "TmyPageControl") || c->Is<TFrame>()) && ctl) {
      ctl->SetColor(Back);
      return;
    }
    if (form) {
      TColor fc = form->Color();
      // The modern background counts as the style's own too, so a classic call after a
      // modern one turns the form clBtnFace.
      if (fc == clBtnFace || fc == Stil.BackColor || (g_savedStilValid && fc == g_savedStil.BackColor)) {
        form->SetColor(Back);
        form->Font()->SetColor(Text);
      }
      return;
    }
    if (InheritsFromName(c, "tmyFrame") && ctl) {
      ctl->SetColor(Back);
      ctl->Font()->SetName(Stil.FontName);
      if (!(KeepFontSize && !Stil.SmallFonts)) ctl->Font()->SetSize(Stil.FontSize);
      return;
    }
    if (InheritsFromName(c, "TMyMemo")) {
      RunHook(c, Info(11));
      return;
    }
    if (c->Is<TLabel>() && ctl) {
      if (ctl->ParentFont()) {
        ctl->Font()->SetColor(Text);
        ctl->SetParentFont(true);
      }
      return;
    }
    if (c->Is<TCustomPanel>() && ctl && ctl->ParentColor()) {
      ctl->SetColor(Back);
      return;
    }
    if (InheritsFromName(c, "tMylistviewBase")) {
      RunHook(c, Info(14));
      return;
    }
    if (InheritsFromName(c, "tmycontrol") && ctl) {
      ctl->SetColor(Back);
      return;
    }
    for (const TClassInfo* k = c->ClassInfo()->Parent; k; k = k->Parent)
      if (PanelRule(ctl, k->Name)) return;
  }

  static int ChildCount(TComponent* c) {
    if (auto* w = As<TWinControl>(c)) return w->ControlCount();
    return c->ComponentCount();
  }
  static TComponent* Child(TComponent* c, int i) {
    if (auto* w = As<TWinControl>(c)) return w->Controls(i);
    return c->Components(i);
  }

  // Children before their parents.
  void WalkChildren(TComponent* c) {
    for (int i = 0; i < ChildCount(c); ++i) {
      TComponent* d = Child(c, i);
      if (ChildCount(d) > 0) WalkChildren(d);
      Style(d);
    }
  }
};
}  // namespace

void ApplyFormStyle(TCustomForm* Form, TComponent* Skip, bool ColourPanels, bool KeepFontSize) {
  TColor back, text;
  if (Stil.Modern) {
    if (!g_savedStilValid) {
      g_savedStil = Stil;
      g_savedStilValid = true;
    }
    TImageList* images = Stil.Images;
    Stil = g_savedStil;
    Stil.Images = images;
    back = Stil.BackColor;
    text = Stil.TextColor == -1 ? clWindowText : Stil.TextColor;
  } else {
    Stil.BackColor = clBtnFace;
    Stil.TextColor = clWindowText;
    Stil.HeadColor = clBtnFace;
    Stil.HeadFontColor = clWindowText;
    Stil.MenuSelectFrameColor = clHighlight;
    Stil.MenuSelectTextColor = clHighlightText;
    back = clBtnFace;
    text = clWindowText;
  }
  if (Form && Form->Is<TForm>()) Form->SetShowHint(true);
  Walk w{Skip, ColourPanels, KeepFontSize, back, text};
  TComponent* top = Form ? static_cast<TComponent*>(Form) : Application();
  w.Style(top);
  w.WalkChildren(top);
}

void ScaleControlsSmall(TControl* Control) {
  auto* container = As<TWinControl>(Control);
  if (!container) return;
  std::unordered_set<TControl*> done;
  TStyleWalkInfo info;
  info.Rule = 0;
  info.SmallFont = true;
  container->DisableAlign();
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (!done.insert(c).second) continue;
    if (InheritsFromName(c, "TPanelHead")) continue;
    if (InheritsFromName(c, "tmyFrame")) {
      c->Font()->SetName(Stil.SmallFontName);
      c->Font()->SetSize(7);
    } else if (InheritsFromName(c, "TStatusBar")) {
      c->SetHeight(18);
      c->Font()->SetName(Stil.SmallFontName);
      c->Font()->SetSize(6);
    } else if (InheritsFromName(c, "tMylistviewBase")) {
      c->Font()->SetSize(7);
    } else if (InheritsFromName(c, "tmycontrol")) {
      c->Font()->SetName(Stil.SmallFontName);
      c->Font()->SetSize(6);
    }
    RunHook(c, info);  // edit captions, fixed-width buttons
    const int l = c->Left() * 3 / 4, t = c->Top() * 3 / 4;
    const int r = (c->Left() + c->Width()) * 3 / 4, b = (c->Top() + c->Height()) * 3 / 4;
    const int w = (c->ControlStyle & csFixedWidth) ? c->Width() : r - l;
    const int h = (c->ControlStyle & csFixedHeight) ? c->Height() : b - t;
    c->SetBounds(l, t, w, h);
  }
  container->EnableAlign();
}

// ---------------------------------------------------------------- drawing

void DrawTextAccel(TCanvas* Canvas, int X, int Y, bool ShowAccel, const WideString& Text) {
  if (!ShowAccel) {
    CanvasTextOutW(Canvas, X, Y, Text);
    return;
  }
  WideString shown;
  int accel = -1;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&' && i + 1 < Text.size()) {
      ++i;
      if (Text[i] != u'&' && accel < 0) accel = static_cast<int>(shown.size());
    }
    shown += Text[i];
  }
  CanvasTextOutW(Canvas, X, Y, shown);
  if (accel >= 0) {
    const int x1 = X + CanvasTextWidthW(Canvas, shown.substr(0, static_cast<size_t>(accel)));
    const int w = CanvasTextWidthW(Canvas, shown.substr(static_cast<size_t>(accel), 1));
    const int y = Y + Canvas->TextHeightW(shown);
    TColor saved = Canvas->Pen()->Color();
    Canvas->Pen()->SetColor(Canvas->Font()->Color());
    Canvas->MoveTo(x1, y);
    Canvas->LineTo(x1 + w, y);
    Canvas->Pen()->SetColor(saved);
  }
}

void DrawFrame3DRect(TCanvas* Canvas, const TRect& Rect, TColor TopLeftColor, TColor BottomRightColor) {
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  const int l = Rect.Left, t = Rect.Top, r = Rect.Right - 1, b = Rect.Bottom - 1;
  Canvas->Pen()->SetColor(TopLeftColor);
  Canvas->MoveTo(l, b);
  Canvas->LineTo(l, t);
  Canvas->LineTo(r, t);
  Canvas->Pen()->SetColor(BottomRightColor);
  Canvas->MoveTo(r, t);
  Canvas->LineTo(r, b);
  Canvas->LineTo(l - 1, b);
}

void DrawFocusFrame(TCanvas* Canvas, const TRect& Rect) {
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->DrawFocusRect(Rect);
}

void DrawImageListItem(TImageList* List, int Index, TCanvas* Canvas, bool Enabled, int Y, int X) {
  if (!List || !Canvas || Index < 0 || Index >= List->Count()) return;
  if (Enabled) {
    List->Draw(*Canvas, X, Y, Index, true);
    return;
  }
  TBitmap bmp;
  if (!List->GetBitmap(Index, bmp)) return;
  const int w = bmp.Width(), h = bmp.Height();
  const TColor back = bmp.Canvas()->Pixels(0, h - 1);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      TColor p = bmp.Canvas()->Pixels(i, j);
      if (p != back) Canvas->SetPixels(X + i, Y + j, GrayOfColor(p));
    }
}

void DrawRadioCircle(TCanvas* Canvas, int X, int Y, bool Highlighted, bool Enabled, bool Checked) {
  TColor fill = !Enabled ? RGB(204, 204, 204) : Highlighted ? Stil.EditFocusColor : clWindow;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(fill);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetColor(fill);
  Canvas->Ellipse(X, Y, X + 12, Y + 12);
  // Arcs run counter-clockwise; upper left from the top-right to the bottom-left point.
  auto arc = [&](int inset, TColor upperLeft, TColor lowerRight) {
    const int l = X + inset, t = Y + inset, r = X + 12 - inset, b = Y + 12 - inset;
    Canvas->Pen()->SetColor(upperLeft);
    Canvas->Arc(l, t, r, b, r, t, l, b);
    Canvas->Pen()->SetColor(lowerRight);
    Canvas->Arc(l, t, r, b, l, b, r, t);
  };
  arc(0, clBtnShadow, clWhite);
  arc(1, cl3DDkShadow, clBtnFace);
  if (Checked) {
    Canvas->Brush()->SetColor(clBlack);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Ellipse(X + 4, Y + 4, X + 8, Y + 8);
  }
}

void DrawCheckBox(TCanvas* Canvas, int X, int Y, bool Highlighted, bool Enabled, bool Checked) {
  const TRect box = Rect(X, Y, X + 13, Y + 13);
  DrawControlFrame(Canvas, box, false, false);
  TRect in = box;
  InflateRect(in, -1, -1);
  if (!Enabled || Highlighted) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(!Enabled ? RGB(204, 204, 204) : Stil.EditFocusColor);
    Canvas->FillRect(in);
  } else {
    GradientRect(Canvas, clWhite, RGB(208, 208, 208), 135, in);
  }
  if (Checked) {
    const int k = Stil.CheckInset + 1;
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(2);
    Canvas->Pen()->SetColor(RGB(33, 162, 33));
    Canvas->MoveTo(box.Left + k, box.Top + k);
    Canvas->LineTo(box.Right - k, box.Bottom - k);
    Canvas->MoveTo(box.Right - k - 1, box.Top + k);
    Canvas->LineTo(box.Left + k - 1, box.Bottom - k);
    Canvas->Pen()->SetWidth(1);
  }
}

static void Frame3DPair(TCanvas* Canvas, TRect r, TColor tl1, TColor br1, TColor tl2, TColor br2) {
  DrawFrame3DRect(Canvas, r, tl1, br1);
  InflateRect(r, -1, -1);
  DrawFrame3DRect(Canvas, r, tl2, br2);
}

static void Outline(TCanvas* Canvas, const TRect& r, TColor c, int gapFrom = 0, int gapTo = 0) {
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetColor(c);
  const int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
  if (gapFrom != gapTo) {
    const int g1 = std::min(gapFrom, gapTo), g2 = std::max(gapFrom, gapTo);
    Canvas->MoveTo(l, t);
    Canvas->LineTo(std::max(l, g1), t);
    Canvas->MoveTo(std::min(rr, g2), t);
    Canvas->LineTo(rr, t);
  } else {
    Canvas->MoveTo(l, t);
    Canvas->LineTo(rr, t);
  }
  Canvas->MoveTo(rr, t);
  Canvas->LineTo(rr, b);
  Canvas->LineTo(l, b);
  Canvas->LineTo(l, t);
}

void DrawControlFrame(TCanvas* Canvas, const TRect& Rect, bool Raised, bool Error, int GapFrom, int GapTo) {
  if (Raised) {
    if (!Stil.Modern) {
      Frame3DPair(Canvas, Rect, clWhite, clAppWorkSpace, cl3DLight, cl3DDkShadow);
    } else {
      DrawFrame3DRect(Canvas, Rect, clWhite, clAppWorkSpace);
      TRect r = Rect;
      OffsetRect(r, -1, -1);
      DrawFrame3DRect(Canvas, r, clWhite, clAppWorkSpace);
    }
    return;
  }
  if (Stil.Modern) Outline(Canvas, Rect, Error ? clRed : Stil.FrameColor, GapFrom, GapTo);
  else Frame3DPair(Canvas, Rect, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
}

void DrawEditFrame(TCanvas* Canvas, const TRect& Rect, bool Error) {
  if (Stil.Modern) Outline(Canvas, Rect, Error ? clRed : Stil.EditFrameColor);
  else Frame3DPair(Canvas, Rect, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
}

TColor CheckBoxFillColor(bool Enabled, bool Focused, bool ReadOnly) {
  if (!Enabled) return Stil.EditDisabledColor;
  if (Focused) return Stil.EditFocusColor;
  if (ReadOnly) return Stil.EditReadOnlyColor;
  return Stil.EditColor;
}

void GradientRect(TCanvas* Canvas, TColor ColorFrom, TColor ColorTo, int Angle, const TRect& R) {
  TColor a = ColorToRGB(ColorFrom), b = ColorToRGB(ColorTo);
  if (Angle != 180 && Angle != 90 && Angle != 225 && Angle != 135) std::swap(a, b);
  TPen* pen = Canvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  auto line = [&](int x1, int y1, int x2, int y2, double t) {
    pen->SetColor(BlendColors(a, b, t));
    Canvas->MoveTo(x1, y1);
    Canvas->LineTo(x2, y2);
  };
  const int l = R.Left, t = R.Top, r = R.Right, btm = R.Bottom;
  // A 1 x 1 rectangle has no run from one corner to the other: one colour.
  const int N = (btm - t - 1) + (r - l - 1);
  auto at = [N](int k) { return N > 0 ? double(k) / N : 0.0; };
  switch (Angle) {
    case 180:
    case 0:
      for (int y = t; y < btm; ++y) line(l, y, r, y, double(y - t) / (btm - t + 1));
      break;
    case 90:
    case 270:
      for (int x = l; x < r; ++x) line(x, t, x, btm, double(x - l) / (r - l + 1));
      break;
    case 225:
    case 45: {
      int i = 0;
      for (; l < r - i; ++i) line(r - i, t, r, t + i, at(i));
      for (int j = 0; t + j < btm; ++j) line(l, t + j, l + btm - t - j, btm, at(i + j - 1));
      break;
    }
    case 135:
    case 315: {
      int i = 0;
      for (; l + i < r; ++i) line(l + i, t, l - 1, t + i + 1, at(i));
      for (int j = 0; t + j < btm; ++j) line(r - (btm - t) + j + 1, btm - 1, r, t + j, at(i + j));
      break;
    }
    default:
      break;
  }
}

void DrawCutFrame(TCanvas* Canvas, const TRect& R, bool TopSquare, bool RightSquare, bool BottomSquare,
                  bool LeftSquare, int Cut) {
  const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  // A corner stays square when a side that meets it asks so.
  const int tl = (TopSquare || LeftSquare) ? 0 : Cut, tr = (TopSquare || RightSquare) ? 0 : Cut;
  const int br = (BottomSquare || RightSquare) ? 0 : Cut, bl = (BottomSquare || LeftSquare) ? 0 : Cut;
  std::vector<TPoint> pts = {{l + tl, t}, {r - tr, t}, {r, t + tr}, {r, b - br},
                             {r - br, b}, {l + bl, b}, {l, b - bl}, {l, t + tl}, {l + tl, t}};
  Canvas->Polyline(pts);
  Canvas->SetPixels(l + tl, t, Canvas->Pen()->Color());
}

void LineToXY(TCanvas* Canvas, int X, int Y) { Canvas->LineTo(X, Y); }

void DrawLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

void DrawLineColor(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor Color) {
  Canvas->Pen()->SetColor(Color);
  DrawLine(Canvas, X1, Y1, X2, Y2);
}

void DottedLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
  const TColor c = Canvas->Pen()->Color();
  if (X1 == X2) {
    int y = std::min(Y1, Y2);
    if (y % 2 != 0) ++y;
    for (; y <= std::max(Y1, Y2); y += 2) Canvas->SetPixels(X1, y, c);
  } else if (Y1 == Y2) {
    for (int x = std::min(X1, X2); x < std::max(X1, X2); x += 2) Canvas->SetPixels(x, Y1, c);
  } else {
    Canvas->LineTo(X2, Y2);
  }
}

void DottedLineTo(TCanvas* Canvas, int X, int Y) {
  const TPoint p = Canvas->PenPos();
  DottedLine(Canvas, p.X, p.Y, X, Y);
}

void DrawCircle(TCanvas* Canvas, int CX, int CY, int R) { Canvas->Ellipse(CX - R, CY - R, CX + R, CY + R); }

// ---------------------------------------------------------------- colours

TColor GrayOfColor(TColor c) {
  const TColor v = ColorToRGB(c);
  const int g = (GetRValue(v) + GetGValue(v) + GetBValue(v)) / 3;
  return RGB(g, g, g);
}

AnsiString ColorToHtml(TColor c) {
  static const char* hex = "0123456789ABCDEF";
  AnsiString s = "#";
  for (int part : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
    s += hex[(part >> 4) & 15];
    s += hex[part & 15];
  }
  return s;
}

static uint8_t HexPair(const AnsiString& s, size_t pos) {
  if (pos + 2 > s.size()) return 0;
  auto v = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  int h = v(s[pos]), l = v(s[pos + 1]);
  if (h < 0 || l < 0) return 0;
  return static_cast<uint8_t>(h * 16 + l);
}

TColor HtmlToColor(const AnsiString& Text) {
  if (!Text.empty() && Text[0] == '#') {
    const AnsiString u = AnsiUpperCase(Text);
    return RGB(HexPair(u, 1), HexPair(u, 3), HexPair(u, 5));
  }
  TColor c = 0;
  if (IdentToColor(Text, c)) return c;
  return 0;
}

AnsiString ColorToName(TColor c) {
  AnsiString s;
  if (ColorToIdent(c, s)) return s;
  return "-";
}

void ColorToRGBParts(TColor c, int& R, int& G, int& B) {
  const TColor v = ColorToRGB(c);
  R = GetRValue(v);
  G = GetGValue(v);
  B = GetBValue(v);
}

TColor RGBToColorValue(int R, int G, int B) { return TColor(B * 65536 + G * 256 + R); }

TColor BlendColors(TColor A, TColor B, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [t](int a, int b) { return static_cast<int>(std::trunc(t * b + (1 - t) * a)); };
  return RGB(mix(GetRValue(A), GetRValue(B)), mix(GetGValue(A), GetGValue(B)),
             mix(GetBValue(A), GetBValue(B)));
}

TColor BlendColors3(TColor A, TColor B, TColor C, double t) {
  if (t > 0.5) return BlendColors(B, C, (t - 0.5) * 2);
  return BlendColors(A, B, t * 2);
}

TColor DarkenColor(TColor c, double t) {
  const int g = static_cast<int>(std::trunc(t * 255));
  const TColor v = ColorToRGB(c);
  auto d = [g](int x) { return std::clamp(x - g, 0, 255); };
  return RGB(d(GetRValue(v)), d(GetGValue(v)), d(GetBValue(v)));
}

TColor LightenColor(TColor c, double t) {
  const int g = static_cast<int>(std::trunc(t * 255));
  const TColor v = ColorToRGB(c);
  auto d = [g](int x) { return std::clamp(x + g, 0, 255); };
  return RGB(d(GetRValue(v)), d(GetGValue(v)), d(GetBValue(v)));
}

std::unique_ptr<TIcon> ImageListIcon(int Index) {
  if (!Stil.Images) return nullptr;
  auto icon = std::make_unique<TIcon>();
  if (!Stil.Images->GetIcon(Index, *icon)) return nullptr;
  return icon;
}

// ---------------------------------------------------------------- wide text

int CanvasTextWidthW(TCanvas* Canvas, const WideString& Text) {
  if (ProgrammInfo.UnicodeMode) return Canvas->TextWidthW(Text);
  return Canvas->TextWidth(WideToAnsi(Text));
}

void CanvasTextOutW(TCanvas* Canvas, int X, int Y, const WideString& Text) {
  if (ProgrammInfo.UnicodeMode) Canvas->TextOutW(X, Y, Text);
  else Canvas->TextOut(X, Y, WideToAnsi(Text));
}

void CanvasTextRectW(TCanvas* Canvas, const TRect& Rect, int X, int Y, const WideString& Text) {
  if (ProgrammInfo.UnicodeMode) Canvas->TextRectW(Rect, X, Y, Text);
  else Canvas->TextRect(Rect, X, Y, WideToAnsi(Text));
}

// The clipboard's text as it was copied: wide text keeps characters without a 1252 form.
WideString ClipboardGetTextW() {
  TClipboard* cb = Clipboard();
  if (cb->HasFormat(CF_UNICODETEXT)) return cb->AsWideText();
  if (cb->HasFormat(CF_TEXT)) return AnsiToWide(cb->AsText());
  return WideString();
}

void ClipboardSetTextW(const WideString& Text) {
  TClipboard* cb = Clipboard();
  cb->Clear();
  if (!Text.empty()) cb->SetAsWideText(Text);
}

// ---------------------------------------------------------------- windows

void GetWorkArea(bool UseSystem, TRect& R) {
  (void)UseSystem;
  // That of the screen the active window is on.
  R = OwnerMonitor(nullptr).WorkareaRect;
}

void CenterForm(TCustomForm* Form, bool OnScreen) {
  if (!Form) return;
  TRect area;
  if (OnScreen || !Form->Parent()) area = OwnerMonitor(Form).WorkareaRect;
  else area = Rect(0, 0, Form->Parent()->Width(), Form->Parent()->Height());
  Form->SetBounds(area.Left + area.Width() / 2 - Form->Width() / 2,
                  area.Top + area.Height() / 2 - Form->Height() / 2, Form->Width(), Form->Height());
}

void HideHintNow() {
  Application()->CancelHint();
  Application()->HideHint();
  Application()->ProcessMessages();
  if (ProgrammInfo.AfterHintHook) ProgrammInfo.AfterHintHook();
}

static TWinControl* FindFocused(TComponent* c) {
  for (int i = 0; i < c->ComponentCount(); ++i) {
    TComponent* d = c->Components(i);
    if (auto* w = As<TWinControl>(d))
      if (w->Focused()) return w;
    if (TWinControl* f = FindFocused(d)) return f;
  }
  return nullptr;
}

void ShowFocusedControlInfo() {
  TWinControl* w = FindFocused(Application());
  if (!w) return;
  AnsiString path = w->Name();
  for (TWinControl* p = w->Parent(); p; p = p->Parent()) path = p->Name() + "." + path;
  AnsiString s;
  if (w->Parent() && w->Owner()) s = w->Owner()->ClassName() + " - ";
  s += w->ClassName() + ",  " + path;
  if (w->Visible()) s += " visible";
  if (w->Enabled()) s += " enabled";
  if (w->TabStop) s += " tabstop";
  ShowMessage(s);
}
