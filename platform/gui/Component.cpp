#include "platform/gui/Component.h"

#include <algorithm>

bool ClassInheritsFrom(const TClassInfo* cls, const TClassInfo* base) {
  for (; cls; cls = cls->Parent)
    if (cls == base) return true;
  return false;
}

bool TObject::InheritsFrom(const TClassInfo* cls) const { return ClassInheritsFrom(ClassInfo(), cls); }

bool TObject::ClassNameIs(const AnsiString& name) const { return AnsiSameText(ClassName(), name); }

void TPersistent::Assign(TPersistent* source) {
  AnsiString from = source ? source->ClassName() : AnsiString("nil");
  throw EConvertError(from + " kann nicht zu " + ClassName() + " zugewiesen werden");
}

bool IsValidIdent(const AnsiString& s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who asked; they drop their pointers to us.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    c->RemoveNotification(this);
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int i) const {
  if (i < 0 || i >= ComponentCount())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  return components_[static_cast<size_t>(i)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (AnsiSameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* comp, const AnsiString& cur, const AnsiString& next) {
  if (comp && !AnsiSameText(cur, next) && !next.empty() && FindComponent(next))
    throw EComponentError("Eine Komponente mit der Bezeichnung " + next + " existiert bereits");
}

void TComponent::SetName(const AnsiString& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError(A("»") + name + A("« ist kein gültiger Komponentenname"));
  if (owner_) owner_->ValidateRename(this, name_, name);
  name_ = name;
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->owner_ == this) return;
  if (!c->name_.empty()) ValidateRename(c, AnsiString(), c->name_);
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  if (!c || c->owner_ != this) return;
  // From the back: components mostly go in the reverse order of their making.
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  if (it != components_.rend()) components_.erase(std::next(it).base());
  c->owner_ = nullptr;
  if (!HasState(csDestroying)) Notification(c, opRemove);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::SetLoading(bool on) {
  if (on) {
    state_ |= csLoading | csReading;
  } else {
    state_ &= ~static_cast<uint32_t>(csLoading | csReading);
    Loaded();
  }
}

void TComponent::Destroying() {
  if (HasState(csDestroying)) return;
  state_ |= csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* comp) {
  if (!comp || comp == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), comp) == freeNotifies_.end())
    freeNotifies_.push_back(comp);
  if (std::find(comp->freeNotifies_.begin(), comp->freeNotifies_.end(), this) == comp->freeNotifies_.end())
    comp->freeNotifies_.push_back(this);
}

void TComponent::RemoveNotification(TComponent* comp) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), comp);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* comp) {
  if (!comp) return;
  RemoveNotification(comp);
  comp->RemoveNotification(this);
}

void TComponent::Notification(TComponent* comp, TOperation op) {
  // The owner hears of its own components; any other component that keeps a pointer to one asks
  // with FreeNotification. Telling every owned component of every removal would make freeing
  // n components cost n * n calls.
  if (op == opRemove && comp) RemoveFreeNotification(comp);
}
