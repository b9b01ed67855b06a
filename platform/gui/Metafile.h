#pragma once
// Page recordings: a picture that keeps the drawing calls of a canvas as records, in logical
// units of its own (for print pages 0.1 mm, 254 units per inch), serialises them to bytes and
// plays them back onto any canvas, scaled into a rectangle, optionally in grey.
//
// The recording canvas is a TCanvas like any other: everything it draws (pen, brush and font
// changes, lines, shapes, text as text with its font, clipping, viewport, bitmaps and JPEG
// pictures) ends up as records. The records are written into the picture when the canvas is closed or
// freed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"

// Kinds of records. The numbers are part of the byte form.
enum class TMetaRecordKind : uint8_t {
  Pen = 1,          // r g b a, width, style, cap, join, cosmetic, miter, dash offset, dashes...
  Brush = 2,        // r g b a, style
  BrushOrigin = 3,  // x y
  Background = 4,   // r g b a, mode (0 transparent, 1 opaque)
  Transform = 5,    // m11 m12 m13 m21 m22 m23 m31 m32 m33
  ClipRegion = 6,   // operation, then x y w h per rectangle
  ClipPath = 7,     // operation, fill rule; Data: path elements
  ClipEnabled = 8,  // 0 or 1
  Composition = 9,  // QPainter composition mode number
  Hints = 10,       // render hints
  Opacity = 11,     // 0..1
  Rects = 12,       // x y w h per rectangle
  Lines = 13,       // x1 y1 x2 y2 per line
  Points = 14,      // x y per point
  Ellipse = 15,     // x y w h
  Polygon = 16,     // mode (0 odd-even, 1 winding, 2 convex, 3 polyline), then x y per point
  Path = 17,        // fill rule; Data: path elements
  Image = 18,       // dest x y w h, source x y w h, width, height, alpha; Data: packed pixels
  Dots = 19,        // x y count direction (0 across, 1 down) per run of one-unit dots in the pen
                    // colour: the canvas's thin lines, kept visible at any scale
  Text = 20,        // x y (baseline), font size in units, weight, italic, underline, strike-out,
                    // width in units; Data: family, a 0 byte, the text (UTF-8). Drawn in the pen
                    // colour, stretched to the recorded width so that the layout stays.
};

struct TMetaRecord {
  TMetaRecordKind Kind = TMetaRecordKind::Rects;
  std::vector<double> Values;
  std::string Data;
  bool operator==(const TMetaRecord&) const = default;
};

struct TMetafilePlayOptions {
  bool Grey = false;    // colours as grey = (30 red + 59 green + 11 blue) / 100
  bool Smooth = false;  // antialiased shapes and outlines (screen views)
  int Rotate = 0;       // quarter turns clockwise (0 or 1): a landscape page on portrait paper
};

class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // Size in logical units.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);
  // Logical units per inch (96 screen pixels, 254 for 0.1 mm); also the font resolution of a
  // recording canvas.
  int UnitsPerInch() const { return unitsPerInch_; }
  void SetUnitsPerInch(int upi);
  // Size in 0.01 mm.
  int MMWidth() const;
  int MMHeight() const;
  bool Empty() const override { return records_.empty() && (width_ == 0 || height_ == 0); }

  void Clear();  // no records, size 0 x 0
  void Assign(const TMetafile& other);

  const std::vector<TMetaRecord>& Records() const { return records_; }
  void SetRecords(std::vector<TMetaRecord> records);  // fires OnChange

  // Byte form. LoadFromBytes and LoadFromStream raise EInvalidGraphic for data that is not a
  // complete recording; the picture then stays as it was. LoadFromStream reads exactly one
  // recording from the current position.
  std::string SaveToBytes() const;
  void LoadFromBytes(const std::string& bytes);
  void SaveToStream(TStream& s) const;
  void LoadFromStream(TStream& s);

  // Plays the records into dest (logical coordinates of the canvas).
  void DrawOn(TCanvas& canvas, const TRect& dest) const override;
  void Play(TCanvas& canvas, const TRect& dest, const TMetafilePlayOptions& options) const;

 private:
  void Changed();
  int width_ = 0, height_ = 0;
  int unitsPerInch_ = kScreenPixelsPerInch;
  std::vector<TMetaRecord> records_;
};

// A canvas that records into a picture. The picture's size and units are taken when the canvas
// is made; Close (or the destructor) hands the records to the picture, replacing its content.
class TMetafileCanvas : public TCanvas {
 public:
  // refDC: the reference device (only for the class library's shape; unused).
  explicit TMetafileCanvas(TMetafile& metafile, HDC refDC = nullptr);
  ~TMetafileCanvas() override;
  void Close();
  bool Closed() const { return rec_ == nullptr; }
  // Records so far (tests).
  const std::vector<TMetaRecord>& PendingRecords() const;

  struct Recorder;

 private:
  TMetafile* metafile_;
  std::unique_ptr<Recorder> rec_;
};

// Grey of a colour as the page views use it.
inline uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) {
  return uint8_t((30 * r + 59 * g + 11 * b) / 100);
}
