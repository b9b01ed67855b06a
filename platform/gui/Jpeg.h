#pragma once
// JPEG pictures decoded through libjpeg; drawn like any other graphic.
#include <memory>
#include <string>

#include "platform/gui/Graphics.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  int Width() const override;
  int Height() const override;
  // EInvalidGraphic for data libjpeg rejects (the picture stays as it was), EFOpenError when
  // the file cannot be read.
  void LoadFromFile(const AnsiString& winPath);
  void LoadFromBytes(const std::string& bytes);
  void LoadFromStream(TStream& s);  // the rest of the stream
  bool Grayscale() const { return grayscale_; }
  // The decoded picture (pf24bit).
  const TBitmap& Bitmap() const { return *bitmap_; }
  void AssignTo(TBitmap& dest) const { dest.Assign(*bitmap_); }
  void DrawOn(TCanvas& canvas, const TRect& dest) const override;
 private:
  std::unique_ptr<TBitmap> bitmap_;
  bool grayscale_ = false;
};
