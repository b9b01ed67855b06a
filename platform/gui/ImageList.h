#pragma once
// A list of equally sized images cut from masked strips; drawn normally or greyed.
#include <memory>
#include <vector>

#include "platform/gui/Graphics.h"

class TImageList {
 public:
  explicit TImageList(int width = 16, int height = 16);
  ~TImageList();
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size clears the list.
  void SetWidth(int w);
  void SetHeight(int h);
  int Count() const { return int(images_.size()); }
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor c) { bkColor_ = c; }  // clNone: transparent background

  // Cuts bmp into cells of Width x Height, left to right (a partial last cell is dropped);
  // pixels of maskColor become transparent. Returns the index of the first new image, -1 when
  // nothing was added.
  int AddMasked(const TBitmap& bmp, TColor maskColor);
  // As AddMasked with an optional mask bitmap (white = transparent); nullptr: opaque.
  int Add(const TBitmap& image, const TBitmap* mask);
  int AddIcon(const TIcon& icon);
  void Delete(int index);
  void Clear();
  void Assign(const TImageList& other);

  // Nothing for an index the list lacks. Disabled: the image in grey, (R+G+B) div 3.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;
  // Into dest (resized to the cell size, pf24bit; transparent pixels take BkColor, or clBtnFace
  // when BkColor is clNone). False for a bad index.
  bool GetBitmap(int index, TBitmap& dest) const;
  // A new icon of the image; false for a bad index.
  bool GetIcon(int index, TIcon& dest) const;

  TGraphicsNotify OnChange;

  struct Cell;
 private:
  int width_, height_;
  TColor bkColor_ = clNone;
  std::vector<std::unique_ptr<Cell>> images_;
};
