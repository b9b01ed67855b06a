#pragma once
// The picture that follows the pointer during a drag: a small top-level window without frame
// that never takes the focus or the mouse; masked pixels stay see-through.
#include <memory>

#include "platform/gui/Graphics.h"

class TImageList;

class TDragImageWindow {
 public:
  TDragImageWindow();
  ~TDragImageWindow();
  TDragImageWindow(const TDragImageWindow&) = delete;
  TDragImageWindow& operator=(const TDragImageWindow&) = delete;

  // The picture and its point that sits under the pointer. False (and no picture) for an
  // index the list lacks. A shown window takes the new picture at once.
  bool SetImage(const TImageList& images, int index, TPoint hotSpot);
  // Pixels of maskColor stay see-through (clNone: none).
  void SetImage(const TBitmap& bmp, TColor maskColor, TPoint hotSpot);
  bool HasImage() const;
  TPoint HotSpot() const;

  // Shows the picture with its hot spot at the screen point (nothing without a picture);
  // Move follows the pointer, Hide takes it away.
  void Show(TPoint screenPos);
  void Move(TPoint screenPos);
  void Hide();
  bool Showing() const;
  // Screen rectangle of the window (empty while hidden).
  TRect BoundsRect() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
