// Component model: class information, ownership, names, free-notification, control tree.
#include <gtest/gtest.h>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

class TMyPanel : public TPanel {
  PELORIN_CLASS(TMyPanel, TPanel)
 public:
  using TPanel::TPanel;
};

// Remembers the components it was told about.
class Watcher : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TComponent*> removed;
  TComponent* partner = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) {
      removed.push_back(c);
      if (c == partner) partner = nullptr;
    }
  }
};

TEST(ClassInfo, NamesParentsAndExactClassTests) {
  TForm form(nullptr);
  auto* p = new TMyPanel(&form);
  EXPECT_EQ(p->ClassName(), "TMyPanel");
  EXPECT_STREQ(p->ClassParent()->Name, "TPanel");
  EXPECT_TRUE(p->Is<TCustomPanel>());
  EXPECT_TRUE(p->Is<TWinControl>());
  EXPECT_TRUE(p->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(p->IsExactly<TPanel>());
  EXPECT_TRUE(p->IsExactly<TMyPanel>());
  EXPECT_FALSE(p->Is<TGraphicControl>());
  EXPECT_EQ(As<TLabel>(p), nullptr);
  EXPECT_EQ(As<TPanel>(p), p);
  // The chain ends at TObject.
  std::vector<std::string> chain;
  for (const TClassInfo* c = p->ClassInfo(); c; c = c->Parent) chain.push_back(c->Name);
  EXPECT_EQ(chain, (std::vector<std::string>{"TMyPanel", "TPanel", "TCustomPanel", "TCustomControl",
                                             "TWinControl", "TControl", "TComponent", "TPersistent",
                                             "TObject"}));
}

TEST(Component, OwnerFreesOwnedAndNamesAreUniqueCaseBlind) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  a->SetName("Knopf1");
  auto* b = new TComponent(owner);
  EXPECT_THROW(b->SetName("KNOPF1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  b->SetName("Knopf2");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("knopf2"), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  Watcher w(nullptr);
  w.FreeNotification(a);
  delete owner;  // frees a and b
  ASSERT_EQ(w.removed.size(), 1u);
  EXPECT_EQ(w.removed[0], a);
}

TEST(Component, DeletingAnOwnedComponentNotifiesOwnerAndPartners) {
  Watcher owner(nullptr);
  auto* sibling = new Watcher(&owner);
  auto* listening = new Watcher(&owner);
  auto* partnerOwner = new Watcher(nullptr);
  auto* child = new TComponent(&owner);
  partnerOwner->partner = child;
  partnerOwner->FreeNotification(child);
  listening->partner = child;
  listening->FreeNotification(child);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 2);
  ASSERT_EQ(owner.removed.size(), 1u);
  EXPECT_EQ(owner.removed[0], child);
  // A sibling hears of it when it asked, as any other component does.
  EXPECT_TRUE(sibling->removed.empty());
  ASSERT_EQ(listening->removed.size(), 1u);
  EXPECT_EQ(listening->partner, nullptr);
  EXPECT_EQ(partnerOwner->partner, nullptr);
  // The partner link is gone both ways: freeing the partner owner later tells nobody stale.
  delete partnerOwner;
}

// Counts every removal it is told of into a shared counter.
class Counter : public TComponent {
 public:
  Counter(TComponent* owner, size_t* told) : TComponent(owner), told_(told) {}

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) ++*told_;
  }

 private:
  size_t* told_;
};

// Freeing n owned components, first made first (as a column of page thumbnails is emptied),
// tells the owner n times, not every remaining sibling each time.
TEST(Component, FreeingManyOwnedComponentsTellsOnlyTheOwner) {
  constexpr size_t n = 3000;
  size_t toOwner = 0, toParts = 0;
  Counter owner(nullptr, &toOwner);
  std::vector<Counter*> parts;
  for (size_t i = 0; i < n; ++i) parts.push_back(new Counter(&owner, &toParts));
  parts.back()->FreeNotification(parts.front());
  for (Counter* c : parts) delete c;
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(toOwner, n);
  EXPECT_EQ(toParts, 1u);  // the last one asked about the first
}

TEST(Controls, TreeOrderGraphicFirstAndParentDestroysChildren) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);  // owned and parented
  panel->SetParent(form);
  auto* label = new TLabel(form);
  label->SetParent(form);
  auto* edit = new TEdit(nullptr);  // not owned: the parent frees it
  edit->SetParent(panel);
  ASSERT_EQ(form->ControlCount(), 2);
  EXPECT_EQ(form->Controls(0), label);  // windowless controls come first
  EXPECT_EQ(form->Controls(1), panel);
  EXPECT_TRUE(form->ContainsControl(edit));
  EXPECT_EQ(GetParentForm(edit), form);
  edit->SetParent(nullptr);
  EXPECT_EQ(panel->ControlCount(), 0);
  edit->SetParent(panel);
  delete form;  // frees panel, label and the unowned edit with its parent
}

TEST(Controls, ReparentingAndFreeingKeepTheTreeConsistent) {
  TForm form(nullptr);
  auto* p1 = new TPanel(&form);
  p1->SetParent(&form);
  auto* p2 = new TPanel(&form);
  p2->SetParent(&form);
  auto* b = new TButton(&form);
  b->SetParent(p1);
  b->SetParent(p2);
  EXPECT_EQ(p1->ControlCount(), 0);
  EXPECT_EQ(p2->ControlCount(), 1);
  EXPECT_THROW(p2->SetParent(static_cast<TWinControl*>(p2)), EInvalidOperation);
  delete b;
  EXPECT_EQ(p2->ControlCount(), 0);
  EXPECT_EQ(form.FindComponent(""), nullptr);
  EXPECT_EQ(form.ComponentCount(), 2);
}

TEST(Controls, ParentFontAndColorFollowTheParentUntilSetOwn) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* label = new TLabel(&form);
  label->SetParent(panel);
  label->SetParentColor(true);
  form.Font()->SetName("Arial");
  EXPECT_EQ(label->Font()->Name(), "Arial");
  EXPECT_TRUE(label->ParentFont());
  label->Font()->SetSize(14);
  EXPECT_FALSE(label->ParentFont());
  form.Font()->SetName("Courier New");
  EXPECT_EQ(label->Font()->Name(), "Arial");
  panel->SetColor(clRed);
  EXPECT_EQ(label->Color(), clRed);
  label->SetColor(clBlue);
  panel->SetColor(clLime);
  EXPECT_EQ(label->Color(), clBlue);
}

}  // namespace
