/*
 * Implements the button bar. The constructor creates the eight buttons from a table, plus a
 * caption label. Each setter that changes something ends in Resize, which decides visibility and
 * enabled state and lays the buttons out from left to right. Clicks go through ButtonClick to the
 * matching event. With hasEdit on and a view set, Resize takes over the view's click and keeps the
 * earlier handler; Uncouple and Notification undo or drop that link.
 */
#include "controls/tool_knopfleiste_.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "platform/gui/StdCtrls.h"

namespace {

struct ButtonDef {
  const char* caption;  // UTF-8
  tbild image;
  const char* name;
};

// The row order must match the enum below and the layout order. The name becomes the component
// name, and the UTF-8 caption is converted with W.
const ButtonDef kButtons[8] = {
    {"suchen", bi_Suchen, "suchen"},         {"&neu", bi_neu, "neu"},
    {"userbtn", bi_none, "userbtn"},         {"b&earbeiten", bi_edit, "bearbeiten"},
    {"speichern", bi_save, "speichern"},     {"abbrechen", bi_cancel, "abbrechen"},
    {"löschen", bi_del, "loeschen"},         {"&drucken", bi_Drucken, "drucken"},
};

enum { kSuchen, kNeu, kUser, kEdit, kSave, kCancel, kDel, kDruck };

// The view's selected row. The control library links without the list view's objects, so
// only the view's inline accessors are used here.
tmylistitem* SelectedRow(const Tmylistview* v) {
  const int i = v->ItemIndex();
  const auto& rows = v->RowList();
  return i >= 0 && i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

tKnopfleiste::tKnopfleiste(TComponent* owner) : TPanelFuss(owner) {
  if (auto* w = As<TWinControl>(owner)) SetParent(w);
  for (int i = 0; i < 8; ++i) {
    auto* b = new Tmybtn(this);
    b->SetName(kButtons[i].name);
    b->SetParent(this);
    b->SetAutosize(true);
    b->SetCaption(W(kButtons[i].caption));
    b->SetImage(kButtons[i].image);
    b->OnClick = [this, i](TObject*) { ButtonClick(i); };
    buttons_[i] = b;
  }
  label_ = new TLabel(this);
  label_->SetParent(this);
  label_->SetShowAccelChar(false);
  label_->SetTransparent(true);
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetAlign(alBottom);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 300, 26);
  Resize();
}

tKnopfleiste::~tKnopfleiste() { Uncouple(); }

void tKnopfleiste::SetCaption(const WideString& text) {
  if (text == caption_) return;
  caption_ = text;
  Resize();
}

void tKnopfleiste::SetCaptionHint(const WideString& text) {
  captionHint_ = text;
  Resize();
}

void tKnopfleiste::SetneuCaption(const WideString& text) {
  neuCaption_ = text;
  Resize();
}

void tKnopfleiste::SethasLabel(bool on) {
  hasLabel_ = on;
  Resize();
}

void tKnopfleiste::SetAllow(int i, bool on) {
  if (allow_[i] == on) return;
  allow_[i] = on;
  Resize();
}

void tKnopfleiste::SetEnabled(bool e) {
  TPanelFuss::SetEnabled(e);
  Resize();
}

void tKnopfleiste::SetView(Tmylistview* v) {
  if (v == view_) return;
  Uncouple();
  view_ = v;
  if (view_) view_->FreeNotification(this);
  Resize();
}

// Gives the view its own click handler back.
void tKnopfleiste::Uncouple() {
  // The view's handler is put back only if Resize really replaced it; the free notification is
  // removed either way.
  if (view_ && coupled_) view_->OnClick = viewClick_;
  if (view_) view_->RemoveFreeNotification(this);
  viewClick_ = nullptr;
  coupled_ = false;
}

void tKnopfleiste::Notification(TComponent* comp, TOperation op) {
  TPanelFuss::Notification(comp, op);
  if (op != opRemove) return;
  if (comp == view_) {
    view_ = nullptr;
    coupled_ = false;
    viewClick_ = nullptr;
  }
  // Cleared slots make Resize stop early, so it never touches a freed button or label.
  for (auto*& b : buttons_)
    if (comp == b) b = nullptr;
  if (comp == label_) label_ = nullptr;
}

void tKnopfleiste::ButtonClick(int i) {
  switch (i) {
    case kSuchen:
      if (onSuchen) onSuchen(this);
      break;
    case kNeu:
      changed_ = true;
      if (onNeu) onNeu(this);
      break;
    case kUser:
      if (onUser) onUser(this);
      break;
    case kEdit:
      if (onEdit) onEdit(this);
      else if (onEditItem && view_) onEditItem(view_, SelectedRow(view_));
      break;
    case kSave:
      if (onSave) onSave(this);
      break;
    case kCancel:
      if (onCancel) onCancel(this);
      break;
    case kDel:
      if (onDel) onDel(this);
      changed_ = true;
      break;
    case kDruck:
      if (onDruck) onDruck(this);
      break;
  }
}

void tKnopfleiste::ViewSelectionClick(TObject* sender) {
  // Only an exact Tmylistview sets the edit switch, and only a selected, enabled row turns it on.
  if (view_ && view_->IsExactly<Tmylistview>()) {
    tmylistitem* row = SelectedRow(view_);
    Setedit(row != nullptr && row->Enabled);
  }
  if (viewClick_) viewClick_(sender);
}

void tKnopfleiste::Resize() {
  TPanelFuss::Resize();
  for (Tmybtn* b : buttons_)
    if (!b) return;
  // resizing_ keeps a nested Resize, such as one caused by the size changes below, from running
  // the layout again.
  if (!label_ || resizing_) return;
  resizing_ = true;
  if (Align() == alNone) SetHeight(26);

  Tmybtn* const nb = buttons_[kNeu];
  nb->SetCaption(neuCaption_.empty() ? W("&neu") : neuCaption_);
  // On a low bar the buttons are centred vertically: a height of 26 and a button height of 22 give
  // top 2.
  const int top = Height() < 50 ? (Height() - nb->Height()) / 2 : 2;
  const bool designing = HasState(csDesigning);

  if (hasEdit && view_) {
    // The view's original click handler is saved once; later passes only reassign the bar's
    // handler. The view's double-click handlers are copied into onEdit and onEditItem on every
    // pass.
    if (!coupled_) {
      viewClick_ = view_->OnClick;
      coupled_ = true;
    }
    view_->OnClick = [this](TObject* s) { ViewSelectionClick(s); };
    onEdit = view_->OnDblClick;
    onEditItem = view_->OnDblClickItem;
  }

  bool vis[8];
  vis[kSuchen] = static_cast<bool>(onSuchen);
  vis[kNeu] = (designing || onNeu) && (rights_ & kRechtNeu) && !editMode_;
  vis[kUser] = onUser && (rights_ & kRechtNeu);
  if (vis[kUser]) {
    buttons_[kUser]->SetImage(userImage_);
    buttons_[kUser]->SetCaption(userCaption_);
  }
  // Outside edit mode and with an edit handler set, the edit button follows hasEdit; otherwise it
  // shows only at design time.
  if ((!onEdit && !onEditItem) || editMode_) vis[kEdit] = designing && hasEdit;
  else vis[kEdit] = hasEdit;
  vis[kSave] = (designing || onSave) && (rights_ & kRechtSave) && editMode_;
  vis[kCancel] = (designing || onCancel) && (designing || editMode_);
  vis[kDel] = onDel && (designing || editMode_ || hasDel) && (rights_ & kRechtDel);
  vis[kDruck] = (designing || onDruck) && (rights_ & kRechtDruck);

  int x = 2, order = 0;
  for (int i = 0; i < 8; ++i) {
    Tmybtn* b = buttons_[i];
    bool allowed = allow_[i];
    // Print also needs edit mode, or at least one row in the view.
    if (i == kDruck && view_) allowed = allowed && (editMode_ || view_->GetCount() > 0);
    b->SetVisible(vis[i]);
    b->SetEnabled(vis[i] && allowed && Enabled());
    if (vis[i]) {
      b->SetAutosize(true);
      b->AdjustWidth();
      b->SetBounds(x, top, b->Width(), b->Height());
      b->SetTabOrder(order++);
      // Each next button starts one pixel inside the previous one, so neighbours share a border.
      x += b->Width() - 1;
    } else {
      // Automatic sizing would give the width back; it returns with the button.
      b->SetAutosize(false);
      b->SetWidth(0);
    }
  }

  int end = x;
  if (hasLabel_ && !caption_.empty()) {
    label_->SetVisible(true);
    label_->SetCaption(WideToAnsi(caption_));
    label_->Hint = WideToAnsi(captionHint_);
    label_->SetLeft(x + 5);
    label_->SetTop(Height() < 31 ? std::max(0, (nb->Height() - label_->Height()) / 2) : 0);
    end = x + label_->Width();
  } else {
    label_->SetVisible(false);
    label_->SetCaption(AnsiString());
  }
  // Only a bar that is free or docked left or right takes its width from its content. That width
  // is end + 7, where end is the buttons' right edge plus the label width when the label shows.
  if (Align() == alNone || Align() == alLeft || Align() == alRight) SetWidth(end + 7);
  resizing_ = false;
}
