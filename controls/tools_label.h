#pragma once
// TMyLabel: a caption in the markup text language, wrapped at blanks and line breaks, with an
// optional embossed look, a marker for clickable labels and automatic size.
#include "platform/gui/Controls.h"
#include "platform/text/AnsiText.h"

class TMyLabel : public TGraphicControl {
  PELORIN_CLASS(TMyLabel, TGraphicControl)
 public:
  explicit TMyLabel(TComponent* owner);

  const WideString& Caption() const { return caption_; }
  // A text holding "%a" passes TranslateText.
  void SetCaption(const WideString& text);
  void SetCaption(const AnsiString& text) { SetCaption(AnsiToWide(text)); }
  const WideString& CaptionX() const { return captionX_; }
  // Placeholders "%p" .. "%y" are removed before the text becomes the caption.
  void SetCaptionX(const WideString& text);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool AlignEdit = false;
  bool Autosize() const { return autosize_; }
  void SetAutosize(bool on);
  bool Schatten() const { return schatten_; }
  void SetSchatten(bool on);
  bool Clickmarker() const { return clickmarker_; }
  void SetClickmarker(bool on);
  int WidthMax() const { return widthMax_; }
  void SetWidthMax(int v);
  int Bottom() const { return Top() + Height(); }
  int Right() const { return Left() + Width(); }
  void SetRight(int x) { SetLeft(x - Width()); }

  // Size from the caption (nothing while WidthMax > 0).
  void AdjustSize();
  // Whether the last paint drew the click marker.
  bool MarkerDrawn() const { return markerDrawn_; }
  // Lines the last paint laid out (their start texts), for callers that measure.
  int LinesDrawn() const { return linesDrawn_; }

  void Paint() override;

 private:
  struct Extent {
    int bottom = 0, width = 0, lines = 1;
  };
  // Draws the caption at (dx, dy) plus the alignment offset; draw false only lays it out.
  Extent DrawCaption(int dx, int dy, int alignOffset, TColor color, bool draw);
  bool ParentCreating() const;
  bool SizesItself() const;

  WideString caption_, captionX_;
  TAlignment alignment_ = taLeftJustify;
  bool autosize_ = false, schatten_ = false, clickmarker_ = true;
  int widthMax_ = 0;
  bool markerDrawn_ = false;
  int linesDrawn_ = 0;
};
