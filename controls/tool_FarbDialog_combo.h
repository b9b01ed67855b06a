#pragma once
// TColorComboBox: a drop-down list of 16 named colours with swatches, an optional entry for no
// colour (-1) and "andere...", which opens the colour dialog.
#include <vector>

#include "listview/tool_view_combo.h"
#include "platform/gui/Graphics.h"

class TColorComboBox : public TMyComboBox {
  PELORIN_CLASS(TColorComboBox, TMyComboBox)
 public:
  // Tag of the entry that opens the colour dialog.
  static constexpr TColor AndereTag = -3;

  explicit TColorComboBox(TComponent* owner);

  TColor Farbe() const { return farbe_; }
  // Rebuilds the entries; a new value selects its entry and runs the colour-change handler.
  void SetFarbe(TColor v);
  // Text of an extra first entry for no colour (-1); empty: none.
  const AnsiString& FarbeText() const { return farbeText_; }
  void SetFarbeText(const AnsiString& text);
  bool ParentCtl3D = true;

  // The colour of entry i ("andere..." shows the current colour).
  TColor EntryColor(int i) const;
  void DropDown() override;
  // Takes the chosen entry (the control's click handler after the first drop-down).
  void SelectionMade(TObject* sender);
  void PaintItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, int index);

 private:
  void FillEntries();
  void TakeOverOnChange();
  void SelectColour(TColor v);

  TColor farbe_ = -1;
  AnsiString farbeText_;
  std::vector<TColor> tags_;
  TNotifyEvent colourChange_;
  TNotifyEvent savedClick_;
  bool firstDropDown_ = true;
};

// Lets the ini file load and save colour combo boxes (their Farbe, never their children).
void RegisterColorComboIni();
