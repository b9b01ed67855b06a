/*
 * Lists an optional "no colour" entry (-1), sixteen named colours and "andere..." in a combo box,
 * with tags_ holding each row's colour at the same index as its item. SetFarbe rebuilds the rows,
 * moves any OnChange handler into colourChange_, selects the matching row and runs colourChange_
 * only when the value really changes. On the first drop-down the click handler is replaced by
 * SelectionMade, which opens FarbeWaehlen for "andere..." and then calls the saved click handler.
 * The first constructed box also registers ini load and save for the class.
 */
#include "controls/tool_FarbDialog_combo.h"

#include "controls/tool_FarbDialog_.h"
#include "platform/text/Format.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

struct Entry {
  const char* name;
  TColor colour;
};

const Entry kEntries[] = {
    {"Rot", 255},          {"Orange", 3186943},    {"Purpur", 8388736},   {"Fuchsia", 16711935},
    {"Grün", 32768},       {"Teal", 8421376},      {"Hellgrün", 65280},   {"Olivgrün", 32896},
    {"Blau", 16711680},    {"Türkis", 16776960},   {"Marineblau", 8388608}, {"Gelb", 65535},
    {"Weiß", 16777215},    {"Hellgrau", 12632256}, {"Grau", 8421504},     {"Schwarz", 0},
    {"andere...", TColorComboBox::AndereTag},
};



// Item text is the decimal colour, a bar and the translated name, so kEntries' first row gives
// "255|" followed by the translation of "Rot".
WideString Item(TColor colour, const WideString& name) {
  return AnsiToWide(IntToStr(static_cast<int64_t>(colour))) + u"|" + TranslateText(name);
}

}  // namespace

void RegisterColorComboIni() {
  TIniControlIO io;
  io.NameFeld = [](TControl* c) { return static_cast<TColorComboBox*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    auto* cb = static_cast<TColorComboBox*>(c);
    // The current Farbe is the default, so a missing key leaves the box's colour unchanged.
    cb->SetFarbe(static_cast<TColor>(ini.ReadInteger(section, key, cb->Farbe())));
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    ini.WriteInteger(section, key, static_cast<TColorComboBox*>(c)->Farbe());
  };
  io.Descend = false;
  RegisterIniControl("TColorComboBox", io);
}

TColorComboBox::TColorComboBox(TComponent* owner) : TMyComboBox(owner) {
  // The first control of its class registers its ini load and save.
  static const bool iniRegistered = (RegisterColorComboIni(), true);
  (void)iniRegistered;
  SetBounds(Left(), Top(), 100, Height());
  na_TagItem = true;
  OnDrawItem = [this](TWinControl*, TCanvas* c, TRect r, TOwnerDrawState st, int index) {
    PaintItem(c, r, st, index);
  };
  SetReadOnly(true);
  // Setting -1 first makes SetFarbe(0) differ from the stored value, so the rows are filled and
  // the black entry is selected.
  farbe_ = -1;
  SetFarbe(0);
}

void TColorComboBox::SetFarbeText(const AnsiString& text) {
  if (text == farbeText_) return;
  farbeText_ = text;
  // The -1 entry shifts every row by one, so the current colour is selected again by tag.
  FillEntries();
  SelectColour(farbe_);
}

TColor TColorComboBox::EntryColor(int i) const {
  if (i < 0 || i >= static_cast<int>(tags_.size())) return -1;
  const TColor t = tags_[static_cast<size_t>(i)];
  return t == AndereTag ? farbe_ : t;
}

void TColorComboBox::FillEntries() {
  const int sel = SelectedIndex();
  const bool hadSel = sel >= 0 && sel < static_cast<int>(tags_.size());
  // The selection is kept by tag, not index, because the rebuilt list may gain or lose the leading
  // -1 row.
  const TColor keep = hadSel ? tags_[static_cast<size_t>(sel)] : 0;
  TWideStringList list;
  tags_.clear();
  if (!farbeText_.empty()) {
    list.Add(Item(-1, AnsiToWide(farbeText_)));
    tags_.push_back(-1);
  }
  for (const Entry& e : kEntries) {
    list.Add(Item(e.colour, W(e.name)));
    tags_.push_back(e.colour);
  }
  SetItems(list);
  if (hadSel) SetitemTag(keep);
}

void TColorComboBox::TakeOverOnChange() {
  // The box's own text changes must not reach the colour handler.
  if (!OnChange) return;
  // The handler runs only from SetFarbe, never from the box's own text changes. Each call takes
  // over a handler assigned since the last call, replacing the earlier one.
  colourChange_ = std::move(OnChange);
  OnChange = nullptr;
}

void TColorComboBox::SelectColour(TColor v) {
  // A colour without an entry shows on "andere...".
  int i = IndexOfTag(v);
  // For example, 123, or -1 without FarbeText, selects "andere...".
  if (i < 0) i = IndexOfTag(AndereTag);
  SetItemIndex(i);
}

void TColorComboBox::SetFarbe(TColor v) {
  FillEntries();
  TakeOverOnChange();
  // Equal values return after the rebuild without running the colour handler.
  if (v == farbe_) return;
  farbe_ = v;
  SelectColour(v);
  if (colourChange_) colourChange_(this);
}

void TColorComboBox::DropDown() {
  if (firstDropDown_) {
    firstDropDown_ = false;
    // The earlier click handler is kept so that SelectionMade can call it after taking the choice.
    savedClick_ = tmycontrol::OnClick;
    tmycontrol::OnClick = [this](TObject* sender) { SelectionMade(sender); };
  }
  TakeOverOnChange();
  FillEntries();
  TMyComboBox::DropDown();
}

void TColorComboBox::SelectionMade(TObject* sender) {
  // A click while the list is open, or a list closed without a row (cancelled), chooses nothing.
  if (DroppedDown() || (List() && !List()->GetSelected())) return;
  const int sel = SelectedIndex();
  // Without a valid row the current colour is taken again.
  TColor v = sel >= 0 && sel < static_cast<int>(tags_.size()) ? tags_[static_cast<size_t>(sel)] : farbe_;
  if (v == AndereTag) {
    TColor chosen = farbe_;
    // The dialog starts at the current colour. On cancel, the current colour's row is shown again
    // instead of "andere...".
    if (!FarbeWaehlen(chosen)) {
      SelectColour(farbe_);
      return;
    }
    v = chosen;
  }
  SetFarbe(v);
  // The same colour again still shows its own entry.
  SelectColour(farbe_);
  if (savedClick_) savedClick_(sender);
}

void TColorComboBox::PaintItem(TCanvas* c, TRect r, TOwnerDrawState state, int index) {
  // An index outside the rows, such as -1 for the edit part, paints the selected row instead.
  if (index < 0 || index >= static_cast<int>(tags_.size())) index = SelectedIndex();
  if (index < 0 || index >= static_cast<int>(tags_.size())) return;
  const TColor colour = EntryColor(index);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psSolid);
  if (colour >= 0) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(colour);
  } else {
    // For -1 only the black outline of the swatch is drawn.
    c->Brush()->SetStyle(bsClear);
  }
  c->Rectangle(r.Left + 1, r.Top + 2, r.Left + 13, r.Top + 14);
  c->Brush()->SetStyle(bsClear);
  // The edit part always says selected; only a highlighted list row takes the highlight text.
  const bool row = c != Canvas();
  c->Font()->SetColor(!Enabled() ? clGrayText : (row && (state & odSelected)) ? clHighlightText : clWindowText);
  c->TextOutW(r.Left + 15, r.Top + 2, GetItemDisplay(index));
  if (state & odFocused) DrawFocusFrame(c, r);
}
