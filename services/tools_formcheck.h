#pragma once
// The form check: walks a window or any container, lets each input control validate itself
// and returns the one message that matters most, the one of the control with the lowest rank
// (nesting depth * 1000 + TabOrder). Messages are TranslateText templates ("\"%a\" fehlt|Name").
//
// The input controls live in the control library, which registers how each class is checked
// (RegisterFormCheckControl); extension routines go into tCheckcontrol_list.
#include <functional>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/text/AnsiText.h"

class TControl;
class TWinControl;

// What the walk does with a control of a registered class (and its descendants).
enum TFormCheckRole : uint8_t {
  fcInput,     // Validate decides; false with the message on an error
  fcTabSheet,  // a page: checked as a form of its own (deep only), even while hidden
  fcFrame,     // a frame of the library: own check, not walked before it is initialised
};

struct TFormCheckControl {
  TFormCheckRole Role = fcInput;
  // fcInput: runs the control's own validation; false and the message when it is in error.
  std::function<bool(TControl*, WideString& Message)> Validate;
  // fcTabSheet: the page has a visible tab; its wide caption; sets or clears its error mark.
  std::function<bool(TControl*)> TabVisible;
  std::function<WideString(TControl*)> Caption;
  std::function<void(TControl*, bool)> SetFehler;
  // fcFrame: initialised; its own input check.
  std::function<bool(TControl*)> Initialised;
  std::function<void(TControl*, WideString& Message)> CheckInput;
};
// Exact class name; a derived class takes the entry of its nearest registered base.
void RegisterFormCheckControl(const AnsiString& ClassName, TFormCheckControl Entry);
void UnregisterFormCheckControl(const AnsiString& ClassName);
// The entry of the control's class or nearest registered base; nullptr when none.
const TFormCheckControl* FindFormCheckControl(const TControl* Control);

// A check routine of the extension registry: the control, Fehler (starts true; left set = the
// control is in error), the message (starts empty) and the control's own rank (starts -1).
using TCheckRoutine = std::function<void(TControl* Control, bool& Fehler, WideString& Text, int& Rank)>;

class tCheckcontrol_list : public TObject {
  PELORIN_CLASS(tCheckcontrol_list, TObject)
 public:
  void Add(const TClassInfo* ControlClass, TCheckRoutine Routine);
  // The control is of a registered class or derived from one.
  bool IsRegistered(const TControl* Control) const;
  // Runs the routine of the first class the control belongs to; true when none matches or
  // the routine cleared its Fehler.
  bool RunCheck(TControl* Control, WideString& Text, int& Rank) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    const TClassInfo* ControlClass;
    TCheckRoutine Routine;
  };
  const Entry* Find(const TControl* Control) const;
  std::vector<Entry> entries_;
};
// Created on first use (the first form check); freed with FreeCheckcontrolList.
tCheckcontrol_list* Checkcontrol_list();
bool CheckcontrolListCreated();
void FreeCheckcontrolList();

// State of one check run.
struct TFormCheckState {
  WideString Text;
  int Rank = -1;
  int Depth = 0;
  bool Deep = false;
};

// True when no control is in error; then Text keeps what it came with (through an 8-bit
// round trip), else it holds the message template of the control that matters most.
bool CheckForm(TWinControl* Container, WideString& Text, bool Deep);
// The negation of CheckForm.
bool FormHasErrors(TWinControl* Container, WideString& Text, bool Deep);
// The walk over the container's controls at the given depth.
void CheckControls(TWinControl* Container, int Depth, TFormCheckState& State);
