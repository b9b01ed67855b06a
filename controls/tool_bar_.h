#pragma once
// TmyToolBar: a top-aligned container that lays its children out in rows of one height and
// wraps to a new row only after separators; TmyToolButton: its flat button or separator.
#include <cstdint>

#include "controls/tool_button_.h"

class TImageList;
class TmyToolBar;

enum TmyToolButtonSyle { tbsButton, tbsSeparator };

enum TEdgeBorder : uint8_t { ebTop = 1, ebBottom = 2 };
using TEdgeBorders = uint8_t;  // or-ed TEdgeBorder values

class TmyToolButton : public Tmybtn {
  PELORIN_CLASS(TmyToolButton, Tmybtn)
 public:
  explicit TmyToolButton(TComponent* owner);

  TmyToolButtonSyle Style() const { return style_; }
  // A separator loses its automatic width and caption and becomes 10 pixels wide.
  void SetStyle(TmyToolButtonSyle s);
  bool IsSeparator() const { return style_ == tbsSeparator; }
  // The bar that laid the button out last, while it is still its parent.
  TmyToolBar* Bar() const;

  void SetCaption(const WideString& text) override;
  using Tmybtn::SetCaption;
  void Resize() override;
  void Paint() override;

 private:
  friend class TmyToolBar;
  // Placed by the bar only.
  using Tmybtn::Cancel;
  using Tmybtn::ModalResult;
  using Tmybtn::SetDefault;
  using Tmybtn::SetFlat;
  using TControl::SetAlign;
  using TControl::SetAnchors;

  TmyToolButtonSyle style_ = tbsButton;
  TmyToolBar* bar_ = nullptr;
};

class TmyToolBar : public tmycontrol {
  PELORIN_CLASS(TmyToolBar, tmycontrol)
 public:
  explicit TmyToolBar(TComponent* owner);

  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int h);
  TEdgeBorders EdgeBorders() const { return edgeBorders_; }
  void SetEdgeBorders(TEdgeBorders e);
  // The images of its buttons that have none of their own (not owned).
  TImageList* images() const { return images_; }
  void Setimages(TImageList* list);

  // Rows of the last layout.
  int RowCount() const { return rows_; }
  // Places the children in rows and takes the height of the rows.
  void LayoutButtons();

  void Resize() override;
  void Paint() override;

 private:
  int buttonHeight_ = 22;
  TEdgeBorders edgeBorders_ = ebTop | ebBottom;
  TImageList* images_ = nullptr;
  int rows_ = 1;
  bool firstPaint_ = false, laying_ = false;
};
