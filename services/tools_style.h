#pragma once
// The program-wide style record, form styling, and the drawing, colour, wide-text and window
// helpers the controls share.
#include <functional>
#include <memory>

#include "platform/gui/Colors.h"
#include "platform/gui/Component.h"
#include "platform/gui/Fonts.h"  // FontInstalled
#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"
#include "platform/text/Types.h"

class TComponent;
class TControl;
class TCustomForm;
class TImageList;

struct TStil {
  bool Modern = true;
  bool SmallFonts = false;
  TColor EditFocusColor = RGB(221, 221, 255);
  TColor TextColor = clWindowText;
  TColor PreviewColor = RGB(0, 57, 97);
  TColor BackColor = RGB(240, 240, 240);
  TColor FooterColor = RGB(156, 156, 206);
  TColor ButtonBarColor = RGB(96, 96, 176);
  TColor HeadColor = RGB(96, 96, 176);  // -1: leave panel heads alone
  TColor HeadFontColor = clWhite;
  int HeadFontSize = 11;
  TColor TabFontColor = clWindowText;
  TColor TabActiveFontColor = RGB(0, 0, 255);
  TColor FrameColor = RGB(112, 112, 224);
  TColor CaptionColor = RGB(0, 0, 240);
  int CheckInset = 1;
  AnsiString FontName = "Tahoma";
  AnsiString SmallFontName = "Small Fonts";
  int FontSize = 9;
  TColor EditFrameColor = RGB(208, 208, 208);
  TColor EditColor = clWhite;
  TColor EditReadOnlyColor = RGB(224, 224, 224);
  TColor EditDisabledColor = RGB(192, 192, 192);
  TColor TabActiveColor = clWhite;
  TColor ButtonTextColor = clBlack;
  TColor MenuSelectColor = RGB(206, 211, 247);
  TColor MenuSelectFrameColor = RGB(115, 112, 156);
  TColor MenuColor = RGB(249, 247, 247);
  TColor MenuGutterColor = RGB(206, 211, 247);
  TColor MenuTextColor = clMenuText;
  TColor MenuSelectTextColor = clMenuText;
  int MenuItemHeight = -1;
  TColor ListBackColor = clWindow, ListTextColor = clWindowText;  // -1: do not set
  TColor ListHeadColorFrom = RGB(192, 192, 208), ListHeadColorTo = RGB(240, 240, 240);
  TColor ListHeadFontColor = clWindowText;
  bool SortAnimation = true;
  TImageList* Images = nullptr;  // not owned (the global image list)
};

extern TStil Stil;

// Fills Stil with the defaults; Modern and Images are kept.
void SetDefaultStil();
// Forgets the saved modern copy (the next ApplyFormStyle in the modern look takes a new one).
void ResetSavedStil();

// Pushes the style into the form and its controls; nullptr: every component of the
// application object. Skip is left alone.
void ApplyFormStyle(TCustomForm* Form, TComponent* Skip = nullptr, bool ColourPanels = false,
                    bool KeepFontSize = false);
// Small-font mode: fonts of the library's controls and 75 percent of the positions and sizes.
void ScaleControlsSmall(TControl* Control);

// Class-specific parts of the style walk for the library's own controls, registered by their
// units under their class name. Rule is the number of the rule that matched.
struct TStyleWalkInfo {
  int Rule = 0;
  TColor Background = 0, Text = 0;
  bool KeepFontSize = false;
  bool SmallFont = false;  // the small-font scaling step
};
using TStyleHook = std::function<void(TComponent* c, const TStyleWalkInfo& info)>;
void RegisterStyleHook(const AnsiString& ClassName, TStyleHook Hook);
// True when the object's class or one of its ancestors has this name (case-blind).
bool InheritsFromName(const TObject* Obj, const AnsiString& ClassName);

// ---- drawing ----
void DrawTextAccel(TCanvas* Canvas, int X, int Y, bool ShowAccel, const WideString& Text);
void DrawFrame3DRect(TCanvas* Canvas, const TRect& Rect, TColor TopLeftColor, TColor BottomRightColor);
void DrawFocusFrame(TCanvas* Canvas, const TRect& Rect);
void DrawImageListItem(TImageList* List, int Index, TCanvas* Canvas, bool Enabled, int Y, int X);
void DrawRadioCircle(TCanvas* Canvas, int X, int Y, bool Highlighted, bool Enabled, bool Checked);
void DrawCheckBox(TCanvas* Canvas, int X, int Y, bool Highlighted, bool Enabled, bool Checked);
void DrawControlFrame(TCanvas* Canvas, const TRect& Rect, bool Raised, bool Error, int GapFrom = 0,
                      int GapTo = 0);
void DrawEditFrame(TCanvas* Canvas, const TRect& Rect, bool Error);
TColor CheckBoxFillColor(bool Enabled, bool Focused, bool ReadOnly);
// Angles 0, 45, 90, 135, 180, 225, 270, 315; other angles draw nothing.
void GradientRect(TCanvas* Canvas, TColor ColorFrom, TColor ColorTo, int Angle, const TRect& Rect);
void DrawCutFrame(TCanvas* Canvas, const TRect& Rect, bool TopSquare, bool RightSquare,
                  bool BottomSquare, bool LeftSquare, int Cut);
void LineToXY(TCanvas* Canvas, int X, int Y);
void DrawLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2);
void DrawLineColor(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor Color);
void DottedLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2);
void DottedLineTo(TCanvas* Canvas, int X, int Y);
void DrawCircle(TCanvas* Canvas, int CX, int CY, int R);

// ---- colours ----
TColor GrayOfColor(TColor c);
AnsiString ColorToHtml(TColor c);
TColor HtmlToColor(const AnsiString& Text);
AnsiString ColorToName(TColor c);
void ColorToRGBParts(TColor c, int& R, int& G, int& B);
TColor RGBToColorValue(int R, int G, int B);
TColor BlendColors(TColor A, TColor B, double t);
TColor BlendColors3(TColor A, TColor B, TColor C, double t);
TColor DarkenColor(TColor c, double t);
TColor LightenColor(TColor c, double t);
// A new icon of image Index of Stil.Images; nullptr without list or image.
std::unique_ptr<TIcon> ImageListIcon(int Index);

// ---- wide text output and clipboard ----
int CanvasTextWidthW(TCanvas* Canvas, const WideString& Text);
void CanvasTextOutW(TCanvas* Canvas, int X, int Y, const WideString& Text);
void CanvasTextRectW(TCanvas* Canvas, const TRect& Rect, int X, int Y, const WideString& Text);
WideString ClipboardGetTextW();
void ClipboardSetTextW(const WideString& Text);

// ---- windows ----
// The host has no task-bar window; both ways give the screen's work area.
void GetWorkArea(bool UseSystem, TRect& Rect);
void CenterForm(TCustomForm* Form, bool OnScreen);
void HideHintNow();
void ShowFocusedControlInfo();
