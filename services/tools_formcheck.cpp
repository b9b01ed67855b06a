/*
 * Runs the form check, a depth-first walk over a container's enabled controls that keeps the
 * single message with the lowest rank in a TFormCheckState. Each control gets its check from one
 * of two registries. Extension routines in tCheckcontrol_list are matched by inheritance and tried
 * first; class entries are found by class name up the class chain. A tab sheet is checked as a
 * form of its own, and its message takes the page's rank. In deep mode the walk enters child
 * containers, but only after every control of the current level has been checked.
 */
#include "services/tools_formcheck.h"

#include <map>
#include <memory>

#include "platform/gui/Controls.h"
#include "services/tools_translate.h"

namespace {

// A function-local static, so the map exists at the first registration whatever the order of
// static initialisation.
std::map<AnsiString, TFormCheckControl>& Registry() {
  static std::map<AnsiString, TFormCheckControl> r;
  return r;
}

std::unique_ptr<tCheckcontrol_list>& ListSlot() {
  static std::unique_ptr<tCheckcontrol_list> list;
  return list;
}

// An error of this rank may take the place of the one held: nothing (or an empty text) is
// held, or the held one ranks strictly higher.
bool Replaces(const TFormCheckState& s, int rank) { return s.Text.empty() || s.Rank < 0 || rank < s.Rank; }

// Equal ranks keep the message taken first: a held rank of 1003 is replaced by 1001 but not by
// another 1003.
void Take(TFormCheckState& s, const WideString& message, int rank) {
  if (!Replaces(s, rank)) return;
  s.Text = message;
  s.Rank = rank;
}

// Depth 2 with TabOrder 3 gives 2003; a control without a tab order counts 0, so it ranks first on
// its level.
int RankOf(TControl* c, int depth) {
  auto* w = As<TWinControl>(c);
  return depth * 1000 + (w ? w->TabOrder() : 0);
}

}  // namespace

void RegisterFormCheckControl(const AnsiString& ClassName, TFormCheckControl Entry) {
  Registry()[ClassName] = std::move(Entry);
}

void UnregisterFormCheckControl(const AnsiString& ClassName) { Registry().erase(ClassName); }

// Walks from the control's own class towards the root, so the nearest registered ancestor wins;
// names are compared exactly.
const TFormCheckControl* FindFormCheckControl(const TControl* Control) {
  if (!Control) return nullptr;
  const auto& r = Registry();
  if (r.empty()) return nullptr;
  for (const TClassInfo* ci = Control->ClassInfo(); ci; ci = ci->Parent) {
    auto it = r.find(ci->Name);
    if (it != r.end()) return &it->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------- extension registry

void tCheckcontrol_list::Add(const TClassInfo* ControlClass, TCheckRoutine Routine) {
  // A null class or an empty routine is ignored without notice.
  if (ControlClass && Routine) entries_.push_back(Entry{ControlClass, std::move(Routine)});
}

// Returns the first entry, in Add order, whose class the control inherits from; a base class added
// before a derived one shadows it.
const tCheckcontrol_list::Entry* tCheckcontrol_list::Find(const TControl* Control) const {
  if (!Control) return nullptr;
  for (const Entry& e : entries_)
    if (Control->InheritsFrom(e.ControlClass)) return &e;
  return nullptr;
}

bool tCheckcontrol_list::IsRegistered(const TControl* Control) const { return Find(Control) != nullptr; }

// Fehler starts true, so a routine that leaves it alone reports an error; Text and Rank are reset
// before the routine runs.
bool tCheckcontrol_list::RunCheck(TControl* Control, WideString& Text, int& Rank) const {
  const Entry* e = Find(Control);
  if (!e) return true;
  bool fehler = true;
  Text.clear();
  Rank = -1;
  e->Routine(Control, fehler, Text, Rank);
  return !fehler;
}

tCheckcontrol_list* Checkcontrol_list() {
  auto& slot = ListSlot();
  if (!slot) slot = std::make_unique<tCheckcontrol_list>();
  return slot.get();
}

bool CheckcontrolListCreated() { return ListSlot() != nullptr; }

void FreeCheckcontrolList() { ListSlot().reset(); }

// ---------------------------------------------------------------- the check

bool CheckForm(TWinControl* Container, WideString& Text, bool Deep) {
  // Creates the extension list before the walk, because CheckControls uses it without a null test.
  Checkcontrol_list();
  // Copied first: on success the caller's text is handed back through the ANSI round trip, on
  // failure it is replaced.
  const WideString incoming = Text;
  TFormCheckState state;
  state.Deep = Deep;
  // A null container has no controls and passes.
  if (Container) CheckControls(Container, 0, state);
  if (state.Text.empty()) {
    Text = AnsiToWide(WideToAnsi(incoming));
    return true;
  }
  Text = state.Text;
  return false;
}

bool FormHasErrors(TWinControl* Container, WideString& Text, bool Deep) { return !CheckForm(Container, Text, Deep); }

void CheckControls(TWinControl* Container, int Depth, TFormCheckState& State) {
  const tCheckcontrol_list* extensions = Checkcontrol_list();
  State.Depth = Depth;
  // The list is copied: a check routine may change the container's children.
  std::vector<TControl*> controls;
  controls.reserve(static_cast<size_t>(Container->ControlCount()));
  for (int i = 0; i < Container->ControlCount(); ++i) controls.push_back(Container->Controls(i));

  for (TControl* c : controls) {
    const TFormCheckControl* entry = FindFormCheckControl(c);
    const bool sheet = entry && entry->Role == fcTabSheet;
    // Disabled controls are skipped even when they are tab sheets; a hidden control passes only as
    // a sheet whose tab is visible.
    if (!c->Enabled()) continue;
    if (!c->Visible() && !(sheet && entry->TabVisible && entry->TabVisible(c))) continue;

    // An extension routine takes precedence over any class entry; a routine rank of -1 at depth 2
    // becomes 1999, ahead of every control on that level.
    if (extensions->IsRegistered(c)) {
      WideString text;
      int rank = -1;
      if (!extensions->RunCheck(c, text, rank) && !text.empty()) Take(State, text, rank + Depth * 1000);
      continue;
    }
    if (!entry) continue;
    switch (entry->Role) {
      case fcTabSheet: {
        // Shallow checks leave pages alone; the page gets a fresh state, so the ranks inside it
        // start again at depth 0.
        if (!State.Deep) break;
        auto* page = As<TWinControl>(c);
        if (!page) break;
        const WideString aside = State.Text;
        WideString sheetText;
        const bool ok = CheckForm(page, sheetText, true);
        // The page's error mark is set or cleared whether or not its message is taken.
        if (entry->SetFehler) entry->SetFehler(c, !ok);
        // A page's error is taken only while no message is held yet; it is not weighed against a
        // held one by rank.
        if (!aside.empty() || ok) break;
        // The page's error counts with the rank of the page itself.
        const WideString caption = entry->Caption ? entry->Caption(c) : WideString();
        // The template's %a and %b are filled by the page caption and the translated page message.
        State.Text = W("Registerkarte %a: %b|") + caption + u"|" + TranslateText(sheetText);
        State.Rank = RankOf(c, Depth);
        break;
      }
      case fcFrame: {
        // An uninitialised frame gets neither its own check nor, in the second loop, a walk of its
        // children.
        if (entry->Initialised && !entry->Initialised(c)) break;
        // A frame's own message never reaches the caller; its controls are walked below.
        WideString own;
        if (entry->CheckInput) entry->CheckInput(c, own);
        break;
      }
      case fcInput: {
        if (!entry->Validate) break;
        WideString message;
        if (!entry->Validate(c, message) && !message.empty()) Take(State, message, RankOf(c, Depth));
        break;
      }
    }
  }

  // Children are walked from the same copied list, so controls added by a check routine are not
  // visited.
  if (!State.Deep) return;
  for (TControl* c : controls) {
    auto* w = As<TWinControl>(c);
    // Extension-registered containers count as checked whole and are not entered; neither are
    // hidden, disabled or empty ones.
    if (!w || extensions->IsRegistered(c) || !w->Visible() || w->ControlCount() == 0 || !w->Enabled()) continue;
    const TFormCheckControl* entry = FindFormCheckControl(c);
    if (entry && entry->Role == fcTabSheet) continue;  // checked as a form of its own above
    if (entry && entry->Role == fcFrame && entry->Initialised && !entry->Initialised(c)) continue;
    CheckControls(w, Depth + 1, State);
    // Restores this level's depth, which the nested call overwrote.
    State.Depth = Depth;
  }
}
