#pragma once
// Controls of the class library: TControl, TWinControl, TCustomControl, TGraphicControl.
// Windowless layer objects with their own bounds; a form owns the one host window and the
// layer paints and dispatches to its controls in class-library order.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"
#include "platform/text/Types.h"

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
                  crSize = -22;

enum TControlStyleFlag : uint32_t {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,
  csOpaque = 1u << 6,
  csDoubleClicks = 1u << 7,
  csFixedWidth = 1u << 8,
  csFixedHeight = 1u << 9,
  csNoDesignVisible = 1u << 10,
  csReplicatable = 1u << 11,
  csNoStdEvents = 1u << 12,
  csDisplayDragImage = 1u << 13,
  csReflector = 1u << 14,
  csParentBackground = 1u << 15,
};
using TControlStyle = uint32_t;

enum TControlStateFlag : uint32_t {
  csLButtonDown = 1u << 0,
  csClicked = 1u << 1,
  csPalette = 1u << 2,
  csReadingState = 1u << 3,
  csAlignmentNeeded = 1u << 4,
  csFocusing = 1u << 5,
  csCreating = 1u << 6,
  csPaintCopy = 1u << 7,
  csCustomPaint = 1u << 8,
  csDestroyingHandle = 1u << 9,
};
using TControlState = uint32_t;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;

// Minimum and maximum size of a control; 0 = no limit.
class TSizeConstraints {
 public:
  int MinWidth() const { return minW_; }
  int MinHeight() const { return minH_; }
  int MaxWidth() const { return maxW_; }
  int MaxHeight() const { return maxH_; }
  void SetMinWidth(int v) { minW_ = v; Changed(); }
  void SetMinHeight(int v) { minH_ = v; Changed(); }
  void SetMaxWidth(int v) { maxW_ = v; Changed(); }
  void SetMaxHeight(int v) { maxH_ = v; Changed(); }
  void Constrain(int& w, int& h) const;
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
};

// The canvas of a control: drawable while the control paints (or through RenderToBitmap),
// else it only measures.
class TControlCanvas : public TCanvas {
 public:
  TControl* Control = nullptr;
};

class TControl : public TComponent {
  PELORIN_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // Tree.
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  bool HasParent() const { return parent_ != nullptr; }

  // Geometry (parent's client coordinates). SetBounds applies Constraints and sends WM_MOVE
  // and WM_SIZE only when something changed.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int w);
  virtual void SetClientHeight(int h);
  void SetClientSize(int w, int h);
  // Offset of the client area inside the bounds (non-zero for forms with a frame).
  virtual TPoint ClientOffset() const { return TPoint{}; }
  // Screen position of the client origin.
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a) { anchors_ = a; }
  TSizeConstraints* Constraints() { return &constraints_; }

  // Own flags, not the effective state of the window tree.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent up to a form that is shown.
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool e);
  // Enabled itself and every parent up to its form. A form disabled while a modal window or
  // a menu is up does not grey its controls.
  bool IsEnabledInTree() const;

  TColor Color() const { return color_; }
  virtual void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& f) { font_->Assign(f); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);

  // 8-bit caption; Text and Caption are the same value (CM_TEXTCHANGED on change).
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& s) { SetTextBuf(s); }
  AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& s) { SetTextBuf(s); }

  AnsiString Hint;
  bool ShowHint() const;
  void SetShowHint(bool v) { showHint_ = v; parentShowHint_ = false; }
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v) { parentShowHint_ = v; }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c) { cursor_ = c; }
  bool Ctl3D = true;

  TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TControlState ControlState = 0;

  // Painting: Invalidate merges into the next paint, Repaint paints now, Update paints what
  // is pending now.
  virtual void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  void BringToFront();
  void SendToBack();

  // Sends a message to WndProc and returns its result.
  LRESULT Perform(uint32_t msg, WPARAM wparam = 0, LPARAM lparam = 0);
  virtual void WndProc(TMessage& msg);
  // The mouse is held by this control (the press goes on outside it).
  bool MouseCapture() const;
  void SetMouseCapture(bool on);
  bool MouseInside() const;

  // Event slots.
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnEnter, OnExit;

  // Event hooks; each fires the slot of the same name.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual void Resize();
  virtual void Paint() {}
  virtual void DoEnter();
  virtual void DoExit();

  virtual AnsiString GetText() const { return text_; }
  virtual void SetTextBuf(const AnsiString& s);

 protected:
  virtual void Changed() {}
  virtual void Moved() {}
  virtual void FontChanged() {}
  virtual void ColorChanged() {}
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  // Called from Notification when the popup menu goes away.
  void Notification(TComponent* comp, TOperation op) override;
  // Anchors: parent's client size changed by (dx, dy).
  virtual void AnchorsMoved(int dx, int dy);
  friend class TWinControl;
  friend struct LayerAccess;

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  TSizeConstraints constraints_;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool fontSync_ = false;
  AnsiString text_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TCursor cursor_ = crDefault;

 private:
  void HandleMouse(TMessage& msg);
};

class TWinControl : public TControl {
  PELORIN_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // Windowless controls first, then windowed ones, each in z-order (bottom first).
  int ControlCount() const { return static_cast<int>(graphic_.size() + windowed_.size()); }
  TControl* Controls(int i) const;
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  bool ContainsControl(const TControl* c) const;
  // Topmost child holding the point (client coordinates); nullptr when none.
  TControl* ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls = false) const;
  // Message to every child in index order until one sets Result.
  void Broadcast(TMessage& msg);

  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop = false;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  virtual bool Focused() const;
  // Focus to the next (or previous) control in tab order after cur, over nested containers.
  void SelectNext(TWinControl* cur, bool forward, bool checkTabStop);
  TWinControl* FindNextControl(TWinControl* cur, bool forward, bool checkTabStop, bool checkParent) const;
  // Every windowed descendant in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;

  HWND Handle() const;
  bool HandleAllocated() const { return handle_ != 0; }
  void HandleNeeded() const { (void)Handle(); }
  bool DoubleBuffered = false;
  bool ParentBackground = false;
  // Characters arrive as UTF-16 (WM_CHAR with a wide character, KeyPressW); otherwise as
  // Windows-1252 (KeyPress).
  bool UnicodeChars = false;
  // A text field: Ctrl+C, X, V, A and Z reach it before the menu's short-cuts.
  bool TextField = false;
  // A wide character; without an override it goes through KeyPress as Windows-1252.
  virtual void KeyPressW(WideChar& key);

  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  void Realign();
  // Realigns with `changed` placed first among controls at the same position.
  void RealignFor(TControl* changed);
  bool AlignDisabled() const { return alignLevel_ > 0; }
  virtual void AlignControls(TControl* changed, TRect& rect);
  virtual void AdjustClientRect(TRect& rect) const;
  // A child was placed, sized, shown, hidden, added or removed.
  virtual void ChildBoundsChanged(TControl* child) { (void)child; }

  void WndProc(TMessage& msg) override;
  void SetVisible(bool v) override;

  // Canvas of windowed controls that paint (TCustomControl); nullptr here.
  virtual TCanvas* ControlCanvas() { return nullptr; }

  // Paints the control's own window content into dc (the device is at the control's client
  // origin); then its windowless children.
  virtual void PaintWindow(HDC dc);
  void PaintControls(HDC dc);

 protected:
  void Resize() override;
  void VisibleChanged() override;
  friend class TControl;
  friend struct LayerAccess;
  std::vector<TControl*> graphic_;
  std::vector<TWinControl*> windowed_;
  std::vector<TWinControl*> tabList_;  // windowed children in tab order
  int alignLevel_ = 0;
  bool alignPending_ = false;
  mutable HWND handle_ = 0;
  int lastClientW_ = -1, lastClientH_ = -1;
};

class TCustomControl : public TWinControl {
  PELORIN_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() { return canvas_.get(); }
  TCanvas* ControlCanvas() override { return canvas_.get(); }
  void PaintWindow(HDC dc) override;

 protected:
  std::unique_ptr<TControlCanvas> canvas_;
};

class TGraphicControl : public TControl {
  PELORIN_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return canvas_.get(); }
  void WndProc(TMessage& msg) override;

 protected:
  std::unique_ptr<TControlCanvas> canvas_;
};

// The form a control lies on; nullptr when it has none.
TCustomForm* GetParentForm(const TControl* c);
// Windowed control with the given handle; nullptr when none.
TWinControl* FindControl(HWND h);

// Key state of the running dispatch (GetKeyState(vk) < 0 when held).
short GetKeyState(int vk);
TShiftState KeyboardShiftState();
TShiftState KeyDataToShiftState(LPARAM keyData);

// Files dropped from the desktop (WM_DROPFILES, WParam = the HDROP). Names are Windows form.
struct TDropData;
using HDROP = TDropData*;
// Registers (or unregisters) a window for dropped files.
void DragAcceptFiles(HWND window, bool accept);
bool AcceptsDroppedFiles(HWND window);
// index 0xFFFFFFFF: the number of names; buf nullptr: the length of name index; else copies
// up to size - 1 bytes and a terminating zero, returning the bytes copied.
unsigned DragQueryFileA(HDROP drop, unsigned index, char* buf, unsigned size);
AnsiString DragQueryFileName(HDROP drop, unsigned index);
// Drop point in the client coordinates of the receiving window.
bool DragQueryPoint(HDROP drop, TPoint* pt);
void DragFinish(HDROP drop);

class TMouse {
 public:
  TPoint CursorPos() const;
  void SetCursorPos(TPoint p);
  TControl* Capture() const;
  void SetCapture(TControl* c);
  int DragThreshold = 5;
  bool WheelPresent() const { return true; }
  int WheelScrollLines = 3;
};
TMouse* Mouse();
