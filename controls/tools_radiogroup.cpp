/*
 * Builds a radio group from item lines, one TMyRadioButton child per line, where a line may start
 * with a tag part and an image part, each ended by '|', as ItemHasTag and ItemBild say. Changing
 * the items only marks a rebuild; CheckRebuild runs it lazily from SetItemindex, SetItemTag and
 * Paint, reusing, creating or deleting buttons to match the count, and then lays them out in
 * columns. The group owns the selection: the buttons report clicks and keys back to ButtonClicked
 * and ButtonKeyDown. The item index is read from and written to ini files under NameFeld.
 */
#include "controls/tools_radiogroup.h"
#include "controls/tool_ini_register.h"

#include <algorithm>

#include "controls/tools_radiobutton.h"
#include "platform/gui/ImageList.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"

namespace {

// Reading sets the index with a default of 0 and writing stores Itemindex; both reach the group
// through static_cast.
void RegisterRadiogroupIni() {
  TIniControlIO io;
  io.NameFeld = [](TControl* c) { return static_cast<TmyRadiogroup*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    static_cast<TmyRadiogroup*>(c)->SetItemindex(static_cast<int>(ini.ReadInteger(section, key, 0)));
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    ini.WriteInteger(section, key, static_cast<TmyRadiogroup*>(c)->Itemindex());
  };
  RegisterIniControl("TmyRadiogroup", io);
}

struct ParsedLine {
  bool hasTag = false;
  int tag = -1;
  tbild bild = bi_none;
  int imageIndex = -1;
  WideString caption;
};

// Example with tag and image parts: "7|3|Red" gives tag 7, image cell 3 and caption "Red"; a
// non-numeric image part goes through BildFromName; "7|Red" gives tag 7, bi_dummy and caption
// "Red".
ParsedLine ParseLine(const WideString& line, bool hasTag, bool hasBild) {
  ParsedLine p;
  WideString rest = line;
  if (hasTag) {
    const size_t bar = rest.find(u'|');
    if (bar != WideString::npos) {
      p.hasTag = true;
      p.tag = StrToIntSafe(WideToAnsi(rest.substr(0, bar)));
      rest = rest.substr(bar + 1);
    }
  }
  if (hasBild) {
    const size_t bar = rest.find(u'|');
    if (bar == WideString::npos) {
      // With no image part the line still gets bi_dummy, so its caption is indented like the
      // captions of items that have an image.
      p.bild = bi_dummy;
    } else {
      const AnsiString image = WideToAnsi(rest.substr(0, bar));
      rest = rest.substr(bar + 1);
      if (!image.empty() && IsDigitsOnly(image))
        p.imageIndex = StrToIntSafe(image);
      else
        p.bild = BildFromName(image);
    }
  }
  p.caption = rest;
  return p;
}

}  // namespace

TmyRadiogroup::TmyRadiogroup(TComponent* owner) : TMyGroupBox(owner), items_(std::make_unique<TWideStringList>()) {
  // The first control of its class registers its ini load and save.
  static const bool iniRegistered = (RegisterRadiogroupIni(), true);
  (void)iniRegistered;
  // A change to the items only sets a flag; the buttons follow at the next CheckRebuild.
  items_->OnChange = [this](TObject*) { rebuild_ = true; };
  SetHeight(100);
}

// The handler captures this, so it is cleared before the group goes away.
TmyRadiogroup::~TmyRadiogroup() { items_->OnChange = nullptr; }

void TmyRadiogroup::SetColumns(int v) {
  // At least one column, so the layout never divides by zero.
  columns_ = std::max(1, v);
  LayoutButtons();
  Invalidate();
}

void TmyRadiogroup::SetItemSize(bool on) {
  itemSize_ = on;
  LayoutButtons();
  Invalidate();
}

void TmyRadiogroup::SetImages(TImageList* list) {
  images_ = list;
  rebuild_ = true;
  Invalidate();
}

void TmyRadiogroup::CheckRebuild() {
  // rebuilding_ keeps callbacks raised while buttons are set up from starting a second rebuild.
  if (rebuilding_) return;
  // A differing button count also forces a rebuild, even without the flag.
  if (rebuild_ || items_->Count() != ButtonCount()) Rebuild();
}

void TmyRadiogroup::Rebuild() {
  rebuilding_ = true;
  rebuild_ = false;
  const int n = items_->Count();
  for (int i = 0; i < n; ++i) {
    TMyRadioButton* b;
    if (i < ButtonCount()) {
      b = buttons_[static_cast<size_t>(i)];
    } else {
      b = new TMyRadioButton(this);
      b->SetParent(this);
      b->TabStop = false;
      b->SetTop(10);
      buttons_.push_back(b);
    }
    const ParsedLine p = ParseLine(items_->Get(i), ItemHasTag, ItemBild);
    b->tmycontrol::SetCaption(p.caption);
    b->SetImages(images_);
    b->SetImageindex(p.imageIndex);
    b->SetBild(p.bild);
    // Set quietly, so the rebuild fires neither OnClick nor the sibling pass.
    b->SetCheckedQuiet(i == itemIndex_);
    b->OnClick = [this](TObject*) { ButtonClicked(); };
    b->OnDblClick = [this](TObject* s) { if (OnDblClick) OnDblClick(s); };
    b->TControl::OnEnter = [this](TObject* s) { if (TControl::OnEnter) TControl::OnEnter(s); };
    b->TControl::OnExit = [this](TObject* s) { if (TControl::OnExit) TControl::OnExit(s); };
    b->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { ButtonKeyDown(s, k, sh); };
    b->SetEnabled(Enabled());
    // Autosize is off and the text is centred, because LayoutButtons sets every button's bounds.
    b->SetAutosize(false);
    b->SetCenterVertikal(true);
    b->SetTransparent(Transparent());
  }
  while (ButtonCount() > n) {
    TMyRadioButton* b = buttons_.back();
    buttons_.pop_back();
    delete b;
  }
  // An index past the new end is dropped; if items remain, the first one is then selected, which
  // fires the group's OnClick.
  if (itemIndex_ >= n) itemIndex_ = -1;
  rebuilding_ = false;
  if (itemIndex_ == -1 && n > 0) SetItemindex(0);
  LayoutButtons();
}

void TmyRadiogroup::ButtonClicked() {
  // Ignored while disabled or rebuilding; the first checked button gives the index.
  if (!Enabled() || rebuilding_) return;
  for (int i = 0; i < ButtonCount(); ++i)
    if (buttons_[static_cast<size_t>(i)]->Checked()) {
      SetItemindex(i);
      return;
    }
}

void TmyRadiogroup::SetItemindex(int v) {
  CheckRebuild();
  // The minimum check runs on every call, before the early return.
  SetFehler(v < FehlerMinIndex);
  // An equal index changes nothing, and an index at or past the item count is ignored.
  if (v == itemIndex_ || v >= items_->Count()) return;
  itemIndex_ = v;
  if (v < 0) {
    for (TMyRadioButton* b : buttons_) b->SetCheckedQuiet(false);
  } else {
    // SetChecked unchecks the siblings and fires the button's OnClick; ButtonClicked then finds
    // itemIndex_ already equal and returns, so the group's OnClick fires once.
    buttons_[static_cast<size_t>(v)]->SetChecked(true);
    if (OnClick) OnClick(this);
  }
}

int TmyRadiogroup::ItemTag() const {
  // The tag is the first part of a line, so the image part is not parsed here.
  if (!ItemHasTag || itemIndex_ < 0 || itemIndex_ >= items_->Count()) return -1;
  const ParsedLine p = ParseLine(items_->Get(itemIndex_), true, false);
  return p.hasTag ? p.tag : -1;
}

void TmyRadiogroup::SetItemTag(int v) {
  CheckRebuild();
  int found = -1;
  for (int i = 0; i < items_->Count(); ++i) {
    const ParsedLine p = ParseLine(items_->Get(i), ItemHasTag, false);
    // There is no break, so when tags repeat the last matching item wins.
    if (p.hasTag && p.tag == v) found = i;
  }
  if (found >= 0) SetItemindex(found);
}

WideString TmyRadiogroup::st() const {
  if (itemIndex_ < 0 || itemIndex_ >= items_->Count()) return u"-";
  return ParseLine(items_->Get(itemIndex_), ItemHasTag, ItemBild).caption;
}

// Matches the raw lines, tag and image parts included: first exactly, then ignoring case, then as
// a case-insensitive prefix; each pass runs only if the previous one found nothing.
void TmyRadiogroup::Setst(const WideString& v) {
  const int n = items_->Count();
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (items_->Get(i) == v) found = i;
  for (int i = 0; i < n && found < 0; ++i)
    if (WideSameText(items_->Get(i), v)) found = i;
  const WideString lv = WideLowerCase(v);
  for (int i = 0; i < n && found < 0; ++i)
    if (WideLowerCase(items_->Get(i)).rfind(lv, 0) == 0) found = i;
  if (found >= 0) SetItemindex(found);
}

void TmyRadiogroup::ButtonKeyDown(TObject*, uint16_t& key, TShiftState) {
  const int n = items_->Count();
  if (n == 0) return;
  int target;
  switch (key) {
    // Down and Up stop at the ends instead of wrapping; with nothing selected (-1), both give 0.
    case VK_DOWN: target = std::min(itemIndex_ + 1, n - 1); break;
    case VK_UP: target = std::max(itemIndex_ - 1, 0); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    default: return;
  }
  SetItemindex(target);
  // Focus follows the selection only when the index names an existing button.
  if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) {
    TMyRadioButton* b = buttons_[static_cast<size_t>(itemIndex_)];
    if (b->CanFocus()) b->SetFocus();
  }
}

void TmyRadiogroup::SetEnabled(bool b) {
  TMyGroupBox::SetEnabled(b);
  for (TMyRadioButton* r : buttons_) r->SetEnabled(b);
  Invalidate();
}

void TmyRadiogroup::LayoutButtons() {
  const int n = ButtonCount();
  if (n == 0) return;
  TRect area;
  GetContentRect(area);
  area.Top += CaptionFontInc();
  const int available = area.Bottom - area.Top - 2;
  // Buttons fill column by column; example: 5 buttons in 2 columns give 3 rows, so index 3 sits in
  // column 1, row 0.
  const int rows = (n + columns_ - 1) / columns_;
  const int rowHeight = std::max(available / rows, 1);
  const int columnWidth = (Width() - 11) / columns_;
  // Centres buttons of the first button's height in their rows.
  const int yOffset = area.Top + static_cast<int>((rowHeight - buttons_[0]->Height()) / 2.0);
  const int xStart = BorderStyle() != bsNone ? 8 : 1;
  Canvas()->SetFont(*Font());
  std::vector<int> widths(static_cast<size_t>(n));
  std::vector<int> columnLeft(static_cast<size_t>(columns_ + 1), xStart);
  if (itemSize_) {
    std::vector<int> columnMax(static_cast<size_t>(columns_ + 1), 0);
    for (int i = 0; i < n; ++i) {
      widths[static_cast<size_t>(i)] = TextWidthW(buttons_[static_cast<size_t>(i)]->Caption()) + 20;
      const size_t col = static_cast<size_t>(i / rows);
      columnMax[col] = std::max(columnMax[col], widths[static_cast<size_t>(i)]);
    }
    columnMax[0] = std::max(columnMax[0], 20);
    // Each column starts 6 past the widest caption of the previous one, and the first column is at
    // least 20 wide; example: xStart 8 and a widest width of 50 put column 1 at 64.
    for (size_t col = 1; col < columnLeft.size(); ++col) columnLeft[col] = columnLeft[col - 1] + columnMax[col - 1] + 6;
  }
  for (int i = 0; i < n; ++i) {
    TMyRadioButton* b = buttons_[static_cast<size_t>(i)];
    const int col = i / rows, row = i % rows;
    const int top = row * rowHeight + yOffset;
    if (itemSize_)
      b->SetBounds(columnLeft[static_cast<size_t>(col)], top, widths[static_cast<size_t>(i)], rowHeight - 1);
    else
      b->SetBounds(col * columnWidth + xStart, top, columnWidth, rowHeight - 1);
    b->SetTransparent(Transparent());
  }
}

void TmyRadiogroup::Resize() {
  TMyGroupBox::Resize();
  LayoutButtons();
}

void TmyRadiogroup::Paint() {
  TMyGroupBox::Paint();
  // Pending item changes are built before the buttons are laid out.
  CheckRebuild();
  LayoutButtons();
}

// Lets the ini handlers be registered without constructing a group.
void RegisterRadiogroupIniHandlers() { RegisterRadiogroupIni(); }
