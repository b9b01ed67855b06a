#pragma once
// TmyRadiogroup: a group box that builds one radio button per line of its item list and lays
// them out in columns. Line syntax: [tag "|"][image "|"]caption.
#include <memory>
#include <vector>

#include "controls/tools_groupbox.h"
#include "platform/classes/Classes.h"

class TImageList;
class TMyRadioButton;

class TmyRadiogroup : public TMyGroupBox {
  PELORIN_CLASS(TmyRadiogroup, TMyGroupBox)
 public:
  explicit TmyRadiogroup(TComponent* owner);
  ~TmyRadiogroup() override;

  TWideStringList* Items() { return items_.get(); }
  int Itemindex() const { return itemIndex_; }
  void SetItemindex(int v);
  int Columns() const { return columns_; }
  void SetColumns(int v);
  bool ItemHasTag = false;
  bool ItemBild = false;
  // -1 without tags or when the selected line has none.
  int ItemTag() const;
  void SetItemTag(int v);
  // "-" without a selection, else the selected line's caption.
  WideString st() const;
  void Setst(const WideString& v);
  int FehlerMinIndex = 0;
  // Columns as wide as their widest text.
  bool ItemSize() const { return itemSize_; }
  void SetItemSize(bool on);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* list);
  AnsiString NameFeld;

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TMyRadioButton* Buttons(int i) const { return buttons_.at(static_cast<size_t>(i)); }
  // Rebuilds the buttons when the lines changed.
  void CheckRebuild();
  // Places the buttons in their columns.
  void LayoutButtons();

  void SetEnabled(bool b) override;
  void Paint() override;
  void Resize() override;

 private:
  void Rebuild();
  void ButtonKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  void ButtonClicked();

  std::unique_ptr<TWideStringList> items_;
  std::vector<TMyRadioButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  bool itemSize_ = false;
  TImageList* images_ = nullptr;
  bool rebuild_ = true;
  bool rebuilding_ = false;
};
