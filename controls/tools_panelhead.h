#pragma once
// TPanelHead: a header bar with image, caption and a count in round brackets behind it.
#include "controls/tool_start_.h"

class TPanelHead : public tmycontrol {
  PELORIN_CLASS(TPanelHead, tmycontrol)
 public:
  explicit TPanelHead(TComponent* owner);

  tbild Image() const { return image_; }
  void SetImage(tbild b);
  int ImageIndex() const { return imageIndex_; }
  // The count in the caption; -1000 when there is none.
  int Anzahl() const;
  void SetAnzahl(int v);

  // The count at the end stays; only the text before it passes TranslateText.
  void SetCaption(const WideString& text) override;
  using tmycontrol::SetCaption;
  void Paint() override;

 private:
  tbild image_ = bi_none;
  int imageIndex_ = -1;
};
