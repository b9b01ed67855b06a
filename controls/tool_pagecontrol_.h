#pragma once
// TmyPageControl: the library's tabbed page container with owner-drawn tabs in the style's
// colours (error, highlight and test marks, images of the built-in set, vertical text on the
// left or right), counts kept in a page's caption, a per-page tab font, a switch that hides
// every tab, Ctrl+Tab navigation and pages moved by dragging their tab with Ctrl held.
// TmyTabSheet: one page.
#include <memory>
#include <vector>

#include "controls/tool_start_bild.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Controls.h"
#include "platform/text/AnsiText.h"

class TmyPageControl;

class TmyTabSheet : public TWinControl {
  PELORIN_CLASS(TmyTabSheet, TWinControl)
 public:
  explicit TmyTabSheet(TComponent* owner);
  ~TmyTabSheet() override;

  TmyPageControl* PageControl() const { return pageControl_; }
  // Same as a parent change to the page control (nullptr takes the page out).
  void SetPageControl(TmyPageControl* control);
  void SetParent(TWinControl* parent) override;

  // Wide tab text; the 8-bit control text follows it.
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& text);
  void SetCaption(const AnsiString& text) { SetCaption(AnsiToWide(text)); }

  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool on);
  // Whether the page holds a tab in its control now.
  bool TabShown() const { return tabShown_; }
  // Position among all pages (-1 outside a control). Beyond the last page: EListError.
  int PageIndex() const;
  void SetPageIndex(int n);
  // Number of pages with a tab before this one; -1 without a tab.
  int TabIndex() const;

  tbild Image() const { return image_; }
  // Sets ImageIndex to the image's cell; bi_Serviceauftrag is kept as bi_serviceEinsatz.
  void SetImage(tbild b);
  int ImageIndex() const { return imageIndex_; }
  // Ignored while an Image is set.
  void SetImageIndex(int i);

  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool on);
  bool Fehler() const { return fehler_; }
  void SetFehler(bool on);
  bool Test() const { return test_; }
  void SetTest(bool on);
  TFont* FontTab() const { return fontTab_.get(); }
  bool FontTabUse() const { return fontTabUse_; }
  void SetFontTabUse(bool on);

  // First and second count of the caption's trailing "(a/b)"; -1000 = none, -2 = "?".
  int Anzahl() const;
  void SetAnzahl(int v);
  int Anzahl2() const;
  void SetAnzahl2(int v);

  bool CanLoadSave = false;
  TNotifyEvent OnShow, OnHide;

  void SetTextBuf(const AnsiString& s) override;

 protected:
  void VisibleChanged() override;

 private:
  friend class TmyPageControl;
  void Changed();
  TmyPageControl* pageControl_ = nullptr;
  WideString caption_;
  bool tabVisible_ = true, tabShown_ = false;
  tbild image_ = bi_none;
  int imageIndex_ = -1;
  bool highlighted_ = false, fehler_ = false, test_ = false, fontTabUse_ = false;
  bool settingText_ = false;
  std::unique_ptr<TFont> fontTab_;
};

class TmyPageControl : public TCustomTabControl {
  PELORIN_CLASS(TmyPageControl, TCustomTabControl)
 public:
  explicit TmyPageControl(TComponent* owner);
  ~TmyPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TmyTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
  int IndexOfPage(const TmyTabSheet* page) const;
  TmyTabSheet* ActivePage() const { return activePage_; }
  // While the control is being loaded ActivePageStart (when set) is taken instead; a page of
  // another control is ignored.
  void SetActivePage(TmyTabSheet* page);
  int ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  void SetActivePageIndex(int i);
  TmyTabSheet* ActivePageStart = nullptr;
  // Next (or previous) page after `from`, wrapping; only pages with a tab when tabsOnly.
  TmyTabSheet* FindNextPage(TmyTabSheet* from, bool forward, bool tabsOnly) const;
  // Page of a tab (hidden tabs skipped); nullptr for a bad index.
  TmyTabSheet* PageOfTab(int tabIndex) const;
  // Selects the next page with a tab as the user would (CanChange, then Change).
  void SelectNextPage(bool forward);

  bool TabsVisible() const { return tabsVisible_; }
  // Sets every page's TabVisible.
  void SetTabsVisible(bool on);
  bool CanMoveSheet() const { return canMoveSheet_; }
  void SetCanMoveSheet(bool on);
  TNotifyEvent OnEndMoveSheet, OnChangeSheet;
  AnsiString Kategorie;

  // Active page := the page of the current tab (none without one); repaints.
  virtual void SyncActivePage();
  // A page of this control becomes active.
  void ShowControl(TControl* control);
  void Loaded() override;
  void WndProc(TMessage& m) override;
  void DrawTab(int tabIndex, const TRect& rect, bool active) override;
  // Tabs laid out along any of the four sides, with room for their images.
  TRect SheetTabRect(int tabIndex) const;
  int SheetTabAt(int x, int y) const;
  void AdjustClientRect(TRect& rect) const override;
  void Paint() override;

 protected:
  void Change() override;
  // A disabled page's tab cannot be chosen.
  bool CanShowTab(int tabIndex) const;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

 private:
  friend class TmyTabSheet;
  void InsertPage(TmyTabSheet* page);
  void RemovePage(TmyTabSheet* page);
  void ShowTab(TmyTabSheet* page);
  void HideTab(TmyTabSheet* page);
  void UpdateTab(TmyTabSheet* page);
  void SyncTabIndex();
  void ChangeActivePage(TmyTabSheet* page);
  void MovePage(TmyTabSheet* page, int to);
  bool FocusInside() const;
  int TabExtent(int tabIndex) const;
  int TabRows() const;
  std::vector<TmyTabSheet*> pages_;
  TmyTabSheet* activePage_ = nullptr;
  bool tabsVisible_ = true, canMoveSheet_ = false;
  int dragStartX_ = -1, dragStartY_ = -1, dragStartIndex_ = -1;
  bool dragging_ = false;
};
