#pragma once
// tmycontrol: the common base of the library's owner-drawn window controls (wide caption and
// hint, own events fed from virtual hooks, focus, mouse-inside and transparency states, a
// style-dependent border, files dropped from the file manager), and two helpers of all
// painters: the colour behind a control and the child under a point.
#include <functional>
#include <vector>

#include "controls/tool_start_bild.h"
#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/text/AnsiText.h"

using tStringEvent = std::function<void(TObject* sender, const WideString& text)>;
using tStringVarEvent = std::function<void(TObject* sender, WideString& text)>;
using tStringListEvent = std::function<void(TObject* sender, TStringList* list)>;

class tmycontrol : public TCustomControl {
  PELORIN_CLASS(tmycontrol, TCustomControl)
 public:
  explicit tmycontrol(TComponent* owner);
  ~tmycontrol() override;

  // Wide caption and hint. The 8-bit forms go to the class library's text and hint.
  const WideString& Caption() const { return caption_; }
  virtual void SetCaption(const WideString& text);
  void SetCaption(const AnsiString& text) { SetCaption(AnsiToWide(text)); }
  const WideString& GetHint() const { return hint_; }
  virtual void SetHint(const WideString& text);

  // The control's own colour (default clBtnFace); setting it does not repaint.
  TColor Color() const { return ownColor_; }
  void SetColor(TColor c) override { ownColor_ = c; }

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  bool Autosize() const { return autosize_; }
  void SetAutosize(bool on);
  bool AcceptExplorerDrop() const { return acceptDrop_; }
  void SetAcceptExplorerDrop(bool on);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool on) { hotTrack_ = on; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  bool MouseIsInside() const { return mouseInside_; }

  // Own events.
  tStringListEvent OnExplorerDrop;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown, OnKeyDownVor, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnResize;

  // Hooks; each fires the own event of the same name (the inherited event slots call them).
  virtual void CaptionChanged() {}
  virtual void FocusEntered() {}
  virtual void FocusLeft() {}
  virtual void ReservedHook() {}
  virtual void GetContentRect(TRect& r);
  void FontChanged() override {}
  virtual void KeyDownVor(TObject* sender, uint16_t& key, TShiftState shift);
  virtual void KeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  virtual void KeyPress(TObject* sender, char& key);
  virtual void KeyUp(TObject* sender, uint16_t& key, TShiftState shift);
  virtual void Click(TObject* sender);
  virtual void DblClick(TObject* sender);
  // Takes the focus first when TabStop is on and the control can have it.
  virtual void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TObject* sender, TShiftState shift, int x, int y);
  virtual void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseEntered(TObject* sender) {}
  virtual void MouseLeft(TObject* sender) {}
  void Moved() override {}
  virtual bool IsFocused() const { return focused_; }

  using TControl::Click;
  using TControl::DblClick;
  using TControl::KeyDown;
  using TControl::KeyPress;
  using TControl::KeyUp;
  using TControl::MouseDown;
  using TControl::MouseMove;
  using TControl::MouseUp;

  void SetEnabled(bool e) override;
  void Paint() override;
  void Resize() override;
  void WndProc(TMessage& m) override;

  int GetBorderWidth() const;  // 1 in the modern look, else 2
  int GetInnerWidth() const;
  int GetInnerHeight() const;  // the border counts once
  int GetRight() const { return Left() + Width(); }
  void SetRight(int x) { SetLeft(x - Width()); }
  int GetBottom() const { return Top() + Height(); }
  bool IsDesigning() const { return HasState(csDesigning); }
  int TextWidthW(const WideString& text);
  void TextOutW(int x, int y, const WideString& text);
  // Moves the focus to the next (or previous) control, container by container upward.
  void FocusNeighbour(bool forward);
  // The parent's background, drawn into this control's canvas.
  void PaintParentBackground();

 protected:
  WideString caption_, hint_;
  TColor ownColor_ = clBtnFace;
  TBorderStyle borderStyle_ = bsNone;
  bool autosize_ = false, acceptDrop_ = false;
  bool focused_ = false, mouseInside_ = false, hotTrack_ = false, transparent_ = false;
  bool ownEnabled_ = true;

 private:
  void DropFiles(const TMessage& m);
};

// The colour a painter uses for the area behind a control.
TColor GetBackgroundColor(TControl* control);
// The child under (x, y) of the container; a plain TLabel only when nothing else is hit.
TControl* ControlAtPos(TWinControl* container, int x, int y, bool includeDisabled);
