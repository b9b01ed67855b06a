#pragma once
// Owner-drawn menus: TmyMenuItem (wide caption, named image, title and check-box looks, own
// background, image hook), tmyMainMenu and TmyPopupMenu, which install the same measuring and
// drawing routines on their items. The look follows Stil (modern or classic).
#include <functional>

#include "controls/tool_start_bild.h"
#include "platform/gui/Menus.h"
#include "platform/text/AnsiText.h"

class TImageList;

// Draws into the image column of an item before its image.
using TMenuDrawItemEvent = std::function<void(TObject* sender, TCanvas* canvas, TRect rect, bool selected)>;

class TmyMenuItem : public TMenuItem {
  PELORIN_CLASS(TmyMenuItem, TMenuItem)
 public:
  explicit TmyMenuItem(TComponent* owner);
  ~TmyMenuItem() override;

  // The text as set; the class library's caption holds it in 8-bit form.
  const WideString& CaptionW() const { return captionW_; }
  // The text drawn: TranslateText (caption, "menuitem").
  WideString DrawnCaption() const;
  void SetCaption(const WideString& text);
  void SetCaption(const AnsiString& text) { SetCaption(AnsiToWide(text)); }

  // Background in the modern look; -1 = none.
  TColor ColorBack = -1;
  // A title item: bold, disabled. Switching off does not enable it again.
  bool Titel() const { return titel_; }
  void SetTitel(bool on);
  int Imageindex() const { return ImageIndex; }
  void SetImageindex(int index);
  tbild Image() const { return image_; }
  // Sets Imageindex to the image's cell; bi_Serviceauftrag is kept as bi_serviceEinsatz.
  void SetImage(tbild b);
  bool Checkbox() const { return checkbox_; }
  void SetCheckbox(bool on);
  TMenuDrawItemEvent OnDrawBild;
  // Caller data; released with free() when the owning popup menu clears with disposeAuto.
  void* Data = nullptr;

  // Keeps the wide caption in step with the 8-bit one, then lets the owning menu install its
  // routines again.
  void MenuChanged(bool rebuild) override;

 private:
  friend class TmyPopupMenu;
  WideString captionW_;
  bool titel_ = false;
  bool checkbox_ = false;
  tbild image_ = bi_none;
  bool settingCaption_ = false;
};

// Image column of an item among its siblings: 0 for a menu-bar item, image width + 13 with a
// 14 pixel check area when a sibling TmyMenuItem with an image shows a check box or is a radio
// item, else 16 without check area.
struct TMenuColumn {
  int Width = 16;
  int CheckArea = 0;
};
TMenuColumn MenuImageColumn(TMenuItem* item, TImageList* images);

// The routines both menus install (images nullptr: ToolImages).
void MenuMeasureItem(TMenuItem* item, TCanvas* canvas, int& width, int& height, TImageList* images,
                     bool modern, const TMenuColumn& column);
void MenuDrawItem(TMenuItem* item, TCanvas* canvas, TRect rect, TOwnerDrawState state, TImageList* images,
                  bool modern, const TMenuColumn& column);
// True when the item is drawn with the red line of an item without action.
bool MenuItemHasNoAction(TMenuItem* item);

class tmyMainMenu : public TMainMenu {
  PELORIN_CLASS(tmyMainMenu, TMainMenu)
 public:
  explicit tmyMainMenu(TComponent* owner);
  bool CanModern = true;
  // Installs the routines on every item below the menu bar (the bar keeps the layer's drawing).
  void InstallRoutines();
  bool Hooked() const { return hooked_; }

 private:
  bool hooked_ = false;
};

class TmyPopupMenu : public TPopupMenu {
  PELORIN_CLASS(TmyPopupMenu, TPopupMenu)
 public:
  explicit TmyPopupMenu(TComponent* owner);
  ~TmyPopupMenu() override;
  bool CanModern = true;
  bool disposeAuto = false;

  // A new item owned by the menu, appended at the top level; an empty caption is not set.
  TmyMenuItem* AddItem(const WideString& caption, tbild image = bi_none);
  TmyMenuItem* AddItem(const AnsiString& caption, tbild image = bi_none) {
    return AddItem(AnsiToWide(caption), image);
  }
  // With disposeAuto the Data of every TmyMenuItem at any depth is freed first.
  void ClearItems();
  // Top-level items i and j exchange their properties; nothing when i = j, either is negative
  // or beyond the items.
  void ExchangeItems(int i, int j);
  int GetItemCount() const { return Items()->Count(); }
  void PopupAt(TPoint screen) { Popup(screen.X, screen.Y); }
  // At the point of the last popup.
  void PopupAgain() { Popup(lastPoint_.X, lastPoint_.Y); }
  // At the button's centre, or at the mouse when it is near that centre (80 x 50 pixels).
  void PopupAtButton(TControl* button);
  TPoint LastPopupPoint() const { return lastPoint_; }
  // Every item at every depth gets the routines.
  void InstallRoutines();
  // OnPopup, the routines, then the layer's modal popup; the chosen item's OnClick runs after.
  void Popup(int x, int y) override;

 private:
  TPoint lastPoint_{};
};

// Streaming registration: the class names the unit registered ("TmyMenuItem").
bool MenuItemClassRegistered(const AnsiString& className);
// A new item of a registered class; nullptr for other names.
TMenuItem* CreateRegisteredMenuItem(const AnsiString& className, TComponent* owner);
