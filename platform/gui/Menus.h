#pragma once
// Main menus, popup menus and their items; short-cuts as key + shift bits.
#include <functional>
#include <vector>

#include "platform/gui/Controls.h"

class TTimer;

class TImageList;
class TMenu;

// Short-cut word: low byte the virtual key, scShift/scCtrl/scAlt on top.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut sc, uint16_t& key, TShiftState& shift);
// German key names ("Strg+S", "Umsch+Entf", "Alt+F4").
AnsiString ShortCutToText(TShortCut sc);
TShortCut TextToShortCut(const AnsiString& text);

enum TOwnerDrawStateFlag : uint16_t {
  odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16, odDefault = 32,
  odHotLight = 64, odInactive = 128, odNoAccel = 256, odNoFocusRect = 512
};
using TOwnerDrawState = uint16_t;

using TMenuMeasureItemEvent = std::function<void(TObject* sender, TCanvas* canvas, int& width, int& height)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)>;

class TMenuItem : public TComponent {
  PELORIN_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& c) { caption_ = c; MenuChanged(false); }
  bool IsLine() const { return caption_ == "-"; }
  TShortCut ShortCut = scNone;
  bool Checked = false;
  bool RadioItem = false;
  bool Default = false;
  bool Enabled = true;
  bool Visible = true;
  bool Break = false;
  int GroupIndex = 0;
  int ImageIndex = -1;
  AnsiString Hint;
  TImageList* SubMenuImages = nullptr;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const;
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out (the caller frees it); Delete frees the item at index.
  void Remove(TMenuItem* item);
  void Delete(int index);
  void Clear();
  TMenuItem* Find(const AnsiString& caption) const;
  // The menu this item belongs to.
  TMenu* GetParentMenu() const;

  virtual void Click();
  virtual void MenuChanged(bool rebuild) { (void)rebuild; }

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

 private:
  friend class TMenu;
  AnsiString caption_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class TMenu : public TComponent {
  PELORIN_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  TImageList* Images = nullptr;
  bool OwnerDraw = false;
  // Finds the enabled, visible item with this short-cut and clicks it.
  bool IsShortCut(uint16_t key, TShiftState shift);
  TMenuItem* FindItemByShortCut(TShortCut sc) const;
  // Draws one item through its OnMeasureItem/OnAdvancedDrawItem, else plainly.
  static void DrawItem(TMenuItem* item, TCanvas* canvas, const TRect& r, TOwnerDrawState state);
  static TSize MeasureItem(TMenuItem* item, TCanvas* canvas);

 private:
  TMenuItem* items_;
};

class TMainMenu : public TMenu {
  PELORIN_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
};

enum TPopupAlignment { paLeft, paRight, paCenter };

// Layer-drawn list of menu items (each through OnMeasureItem / OnAdvancedDrawItem when set).
// Popup shows it in a window of its own; tests render it.
class TMenuItemList : public TCustomControl {
  PELORIN_CLASS(TMenuItemList, TCustomControl)
 public:
  TMenuItemList(TComponent* owner, TMenuItem* root);
  TMenuItem* Root() const { return root_; }
  // Visible items and their rectangles.
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TMenuItem* Item(int i) const { return items_.at(static_cast<size_t>(i)); }
  TRect ItemRect(int i) const;
  int HotIndex() const { return hot_; }
  void SetHotIndex(int i);
  // Size that shows every item.
  TSize PreferredSize();
  // The first enabled item hot, as a menu opened by a key shows it.
  void HotFirst();
  TMenuItem* Chosen = nullptr;
  void Paint() override;
  void WndProc(TMessage& m) override;

 protected:
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState s) override;
  // Runs item i, or opens its sub-menu (with its first item hot when byKey).
  void Choose(int i, bool byKey = false);
  int IndexAt(int y) const;
  void Layout();
  // The pointer rested on the hot item: its sub-menu opens (another one of this list closes).
  void Rested();
  TTimer* MakeRestTimer();

 private:
  TMenuItem* root_;
  std::vector<TMenuItem*> items_;
  std::vector<TRect> rects_;
  int hot_ = -1;
  TTimer* rest_ = nullptr;
  int openSub_ = -1;     // the item whose sub-menu is open
  int pendingSub_ = -1;  // the item whose sub-menu opens when the open one has closed
};

class TPopupMenu : public TMenu {
  PELORIN_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* owner) : TMenu(owner) {}
  bool AutoPopup = true;
  TPopupAlignment Alignment = paLeft;
  TComponent* PopupComponent = nullptr;
  TPoint PopupPoint() const { return popupPoint_; }
  TNotifyEvent OnPopup;
  // Modal: shows the menu at a screen point and clicks the chosen item after it closes.
  // In tests the modal hook chooses the item.
  virtual void Popup(int x, int y);

 private:
  TPoint popupPoint_{};
};
