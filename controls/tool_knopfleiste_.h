#pragma once
// tKnopfleiste: a footer bar with eight command buttons for record-editing windows (search,
// new, a user button, edit, save, cancel, delete, print) and a caption label. The assigned
// events, eight allow switches and the edit mode decide which buttons show; the bar lays the
// visible ones out from the left and sizes itself. Coupled to a list view, the edit button
// follows the selected row and does what a double click on the view does.
#include "controls/tool_start_bild.h"
#include "controls/tools_panelfuss.h"
#include "listview/tool_view_.h"

class Tmybtn;
class TLabel;

class tKnopfleiste : public TPanelFuss {
  PELORIN_CLASS(tKnopfleiste, TPanelFuss)
 public:
  // Rights mask bits.
  static constexpr int kRechtNeu = 2, kRechtSave = 4, kRechtDel = 8, kRechtDruck = 16;

  explicit tKnopfleiste(TComponent* owner);
  ~tKnopfleiste() override;

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& text);
  const WideString& CaptionHint() const { return captionHint_; }
  void SetCaptionHint(const WideString& text);
  const WideString& neuCaption() const { return neuCaption_; }
  void SetneuCaption(const WideString& text);
  const WideString& userCaption() const { return userCaption_; }
  void SetuserCaption(const WideString& text) { userCaption_ = text; Resize(); }
  tbild UserImage() const { return userImage_; }
  void SetUserImage(tbild b) { userImage_ = b; Resize(); }
  bool hasLabel() const { return hasLabel_; }
  void SethasLabel(bool on);
  bool hasEdit = true;
  bool hasDel = false;
  bool hasCancel = true;     // stored; no behaviour
  bool UserVisible = false;  // stored; no behaviour

  // Allow switches: a visible button is enabled only while its switch is on.
  bool suchen() const { return allow_[0]; }
  bool neu() const { return allow_[1]; }
  bool user() const { return allow_[2]; }
  bool edit() const { return allow_[3]; }
  bool save() const { return allow_[4]; }
  bool cancel() const { return allow_[5]; }
  bool del() const { return allow_[6]; }
  bool druck() const { return allow_[7]; }
  void Setsuchen(bool on) { SetAllow(0, on); }
  void Setneu(bool on) { SetAllow(1, on); }
  void Setuser(bool on) { SetAllow(2, on); }
  void Setedit(bool on) { SetAllow(3, on); }
  void Setsave(bool on) { SetAllow(4, on); }
  void Setcancel(bool on) { SetAllow(5, on); }
  void Setdel(bool on) { SetAllow(6, on); }
  void Setdruck(bool on) { SetAllow(7, on); }

  TNotifyEvent onSuchen, onNeu, onUser, onEdit, onSave, onCancel, onDel, onDruck;
  tmyItemEvent onEditItem;
  tStringEvent onCheck;             // stored; not fired
  TNotifyEvent onDelete, onAufbauen;  // stored; not fired

  Tmylistview* View() const { return view_; }
  void SetView(Tmylistview* v);
  TCustomPanel* PanelInhalt = nullptr;  // stored; no behaviour
  bool PanelImmer = false;              // stored; no behaviour

  // The parts, in layout order: search, new, user, edit, save, cancel, delete, print.
  Tmybtn* Button(int i) const { return buttons_[i]; }
  TLabel* Label() const { return label_; }
  bool EditMode() const { return editMode_; }
  bool IsChanged() const { return changed_; }
  int Rights() const { return rights_; }

  // The view's click: the edit switch follows the selected row.
  void ViewSelectionClick(TObject* sender);
  void Resize() override;
  void SetEnabled(bool e) override;

 protected:
  void Notification(TComponent* comp, TOperation op) override;
  // For descendants that edit records: no operation of the bar itself changes these.
  void SetEditMode(bool on) { editMode_ = on; Resize(); }
  void SetRights(int mask) { rights_ = mask; Resize(); }

 private:
  void SetAllow(int i, bool on);
  void ButtonClick(int i);
  void Uncouple();

  Tmybtn* buttons_[8] = {};
  TLabel* label_ = nullptr;
  bool allow_[8] = {false, true, false, true, true, true, true, true};
  WideString caption_, captionHint_, neuCaption_, userCaption_;
  tbild userImage_ = bi_none;
  bool hasLabel_ = true;
  Tmylistview* view_ = nullptr;
  // The view's own click handler before the coupling; it still runs after the bar's.
  TNotifyEvent viewClick_;
  bool coupled_ = false;
  int rights_ = kRechtNeu | kRechtSave | kRechtDel | kRechtDruck;
  bool editMode_ = false;
  bool changed_ = false;
  bool resizing_ = false;
};
