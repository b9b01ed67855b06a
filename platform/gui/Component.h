#pragma once
// Object model of the class library: class information without RTTI strings, components with
// owner, name, owned components and free-notification.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/Exceptions.h"

// One static record per class: its name and its parent's record.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
};

// Declares the class information of a class; put it first in the class body.
#define PELORIN_CLASS(name, parent)                                                   \
 public:                                                                             \
  static const TClassInfo* StaticClass() {                                            \
    static const TClassInfo info{#name, parent::StaticClass()};                      \
    return &info;                                                                     \
  }                                                                                   \
  const TClassInfo* ClassInfo() const override { return StaticClass(); }             \
                                                                                      \
 private:

class TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo* StaticClass() {
    static const TClassInfo info{"TObject", nullptr};
    return &info;
  }
  virtual const TClassInfo* ClassInfo() const { return StaticClass(); }
  AnsiString ClassName() const { return ClassInfo()->Name; }
  // The parent's class record; nullptr for TObject.
  const TClassInfo* ClassParent() const { return ClassInfo()->Parent; }
  bool InheritsFrom(const TClassInfo* cls) const;
  bool ClassNameIs(const AnsiString& name) const;
  // "is" test and exact-class test.
  template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }
  template <class T> bool IsExactly() const { return ClassInfo() == T::StaticClass(); }
};

// Walks the parent chain of a class record.
bool ClassInheritsFrom(const TClassInfo* cls, const TClassInfo* base);

// Checked down-cast through the class information; nullptr when obj is not a T.
template <class T> T* As(TObject* obj) { return obj && obj->Is<T>() ? static_cast<T*>(obj) : nullptr; }
template <class T> const T* As(const TObject* obj) {
  return obj && obj->Is<T>() ? static_cast<const T*>(obj) : nullptr;
}

class TPersistent : public TObject {
  PELORIN_CLASS(TPersistent, TObject)
 public:
  virtual void Assign(TPersistent* source);
};

class TComponent;
using TNotifyEvent = std::function<void(TObject* sender)>;

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
  csAncestor = 1u << 5,
  csUpdating = 1u << 6,
};
using TComponentState = uint32_t;

PELORIN_EXCEPTION(EComponentError, Exception);
PELORIN_EXCEPTION(EInvalidOperation, Exception);

class TComponent : public TPersistent {
  PELORIN_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const AnsiString& Name() const { return name_; }
  // A name must be an identifier and unique among the owner's components (case-blind);
  // otherwise EComponentError.
  virtual void SetName(const AnsiString& name);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const;
  int ComponentIndex() const;
  TComponent* FindComponent(const AnsiString& name) const;
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  // Frees every owned component, last first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }
  bool HasState(TComponentStateFlag f) const { return (state_ & f) != 0; }
  void SetLoading(bool on);
  // Sets csDestroying here and in every owned component.
  void Destroying();
  // Called after loading ends.
  virtual void Loaded() {}

  // comp is told (Notification opRemove) when this component is freed, and the other way round.
  void FreeNotification(TComponent* comp);
  void RemoveFreeNotification(TComponent* comp);

  intptr_t Tag = 0;

 protected:
  // Told of an owned component inserted or removed, and of a free-notification partner freed;
  // not of the removal of a sibling that was not asked for.
  virtual void Notification(TComponent* comp, TOperation op);
  virtual void ValidateRename(TComponent* comp, const AnsiString& cur, const AnsiString& next);
  void SetOwnerLink(TComponent* owner) { owner_ = owner; }
  TComponentState state_ = 0;

 private:
  void RemoveNotification(TComponent* comp);
  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

bool IsValidIdent(const AnsiString& s);
