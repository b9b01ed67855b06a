#pragma once
// TMyComboBox: an edit field whose button drops down a borderless window with a list view (one
// row per item, optional columns with captions). An item is "[tag|][image|]text[|cell]...";
// typed text selects the matching item, exactly or by prefix.
#include <cstdint>
#include <functional>

#include "controls/tool_edit_.h"
#include "listview/tool_view_.h"
#include "platform/classes/Classes.h"

class TForm;
class TImageList;

// Registers the box's ini load and save (ReadControls/WriteControls).
void RegisterComboBoxIni();

using tAuswahlendEvent = std::function<void(TObject* sender, tmylistitem* row)>;

class TMyComboBox : public TEdit2 {
  PELORIN_CLASS(TMyComboBox, TEdit2)
 public:
  explicit TMyComboBox(TComponent* owner);
  ~TMyComboBox() override;

  // Items; every change goes through these so the button follows.
  const TWideStringList& Items() const { return items_; }
  void SetItems(const TWideStringList& list);
  void AddItem(const WideString& text);
  void ClearItems();
  int GetItemCount() const { return items_.Count(); }
  // The item's display text with its further cells, without tag and image ("" outside).
  WideString GetItemText(int i) const;
  // The display text alone ("" outside).
  WideString GetItemDisplay(int i) const;

  int ItemIndex();
  void SetItemIndex(int i);
  int itemTag() const { return itemTag_; }
  void SetitemTag(int64_t v);
  int IndexOfTag(int64_t v) const;
  int FehlerMinIndex() const { return fehlerMinIndex_; }
  void SetFehlerMinIndex(int v);
  int SelectedIndex() const { return selIndex_; }
  int SelectedImageIndex() const { return imageIndex_; }
  void Reset();

  bool na_TagItem = false;
  bool na_TagBild = false;
  bool ExaktString = false;
  bool DoAusExit = false;
  AnsiString KopfZeile;
  AnsiString KopfZeileFormat;
  TmyColumns* Columns() { return list_->Columns(); }
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* list);

  // Draws the edit field and the list rows instead of the box when assigned (index -2: the
  // edit field).
  tEditDrawItemEvent OnDrawItem;
  // Kept for old callers; never fired.
  void SetOnAuswahlEnd(tAuswahlendEvent e);

  void SetText(const WideString& text) override;
  using TEdit2::SetText;
  void Validate() override;
  virtual void DropDown();
  void CloseUp(bool cancelled);

  // Parts (for the owner and for tests).
  Tmylistview* List() const { return list_; }
  TForm* DropDownForm() const { return dropForm_; }
  bool DroppedDown() const;
  bool Filling() const { return filling_; }

  void SetEnabled(bool e) override;
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) override;
  void Click(TObject* sender) override;
  void KeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  // Typing completes the text to the last item that begins with it; the added part stays
  // selected, so the next key replaces it.
  void KeyPress(TObject* sender, char& key) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  using TEdit2::Click;
  using TEdit2::KeyPress;
  using TEdit2::KeyDown;
  using TEdit2::MouseDown;

 protected:
  void Notification(TComponent* comp, TOperation op) override;

 private:
  struct ItemParts {
    bool hasTag = false;
    int64_t tag = -1;
    WideString image;  // the image part ("" without)
    WideString display;
    WideString rest;   // display text and further cells
  };
  ItemParts Split(const WideString& item) const;
  int ImageOf(const ItemParts& p, bool& fromToolImages) const;
  void UpdateButton();
  void DrawField(TCanvas* canvas, TRect rect, TOwnerDrawState state);
  void ButtonPressed();
  void ListKey(uint16_t& key);

  TWideStringList items_;
  Tmylistview* list_ = nullptr;
  TForm* dropForm_ = nullptr;
  TImageList* images_ = nullptr;
  tAuswahlendEvent onAuswahlEnd_;
  int selIndex_ = -1;
  int imageIndex_ = -1;
  bool imageFromTools_ = false;
  int itemTag_ = -1;
  int fehlerMinIndex_ = 0;
  WideString savedText_;
  bool filling_ = false;
  bool inSetText_ = false;
  // A text as the number field shows it.
  WideString NumberText(const WideString& text);
  // Mouse over the button: it is there; the list was open when it came; the list was closed by
  // that press.
  bool mouseOnButton_ = false, openWhenEntered_ = false, closedByPress_ = false;
};
