#include <gtest/gtest.h>

#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_knopfleiste_.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"

namespace {

enum { kEdit = 3, kDruck = 7 };

class KnopfleisteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    form = new TForm(nullptr, 0);
    form->SetClientSize(600, 300);
    form->Show();
  }
  void TearDown() override { delete form; }
  TForm* form = nullptr;
  std::vector<AnsiString> log;
  TNotifyEvent Note(const char* what) {
    return [this, what](TObject*) { log.push_back(what); };
  }
};

TEST_F(KnopfleisteTest, CoupledViewEditsSelectedRow) {
  auto* view = new Tmylistview(form);
  view->SetParent(form);
  view->SetBounds(0, 0, 300, 200);
  view->AddColumn(u"Name", 200, -1, AnsiString());
  std::vector<AnsiString> viewLog;
  tmylistitem* edited = nullptr;
  view->OnClick = [&](TObject*) { viewLog.push_back("click"); };
  view->OnDblClickItem = [&](TObject*, tmylistitem* row) { edited = row; };

  auto* bar = new tKnopfleiste(form);
  bar->onDruck = Note("druck");
  bar->SetView(view);
  // The edit button does what a double click on the view does.
  EXPECT_TRUE(bar->Button(kEdit)->Visible());
  // Printing needs rows.
  EXPECT_TRUE(bar->Button(kDruck)->Visible());
  EXPECT_FALSE(bar->Button(kDruck)->Enabled());
  tmylistitem* a = view->AddItem(u"Anna");
  tmylistitem* b = view->AddItem(u"Bert");
  b->Enabled = false;
  bar->Resize();
  EXPECT_TRUE(bar->Button(kDruck)->Enabled());

  view->SetItemIndex(0);
  EXPECT_TRUE(bar->edit());
  EXPECT_TRUE(bar->Button(kEdit)->Enabled());
  testhooks::Click(bar->Button(kEdit), 5, 5);
  EXPECT_EQ(edited, a);
  // A disabled row disables the edit button.
  view->SetItemIndex(1);
  EXPECT_FALSE(bar->edit());
  EXPECT_FALSE(bar->Button(kEdit)->Enabled());
  edited = nullptr;
  testhooks::Click(bar->Button(kEdit), 5, 5);
  EXPECT_EQ(edited, nullptr);
  // The view's own click handler still runs.
  EXPECT_EQ(viewLog.size(), 2u);

  // Freed first, the view is forgotten; the bar goes on without it.
  delete view;
  EXPECT_EQ(bar->View(), nullptr);
  bar->Resize();
  EXPECT_TRUE(bar->Button(kDruck)->Enabled());
}

TEST_F(KnopfleisteTest, BarFreedFirstGivesViewItsClickBack) {
  auto* view = new Tmylistview(form);
  view->SetParent(form);
  view->AddItem(u"Anna");
  int clicks = 0;
  view->OnClick = [&](TObject*) { ++clicks; };
  auto* bar = new tKnopfleiste(form);
  bar->SetView(view);
  delete bar;
  view->SetItemIndex(0);
  view->SetItemIndex(0);
  EXPECT_GE(clicks, 1);
}

TEST_F(KnopfleisteTest, DescendantViewKeepsEditSwitch) {
  class MyView : public Tmylistview {
    PELORIN_CLASS(MyView, Tmylistview)
   public:
    using Tmylistview::Tmylistview;
  };
  auto* view = new MyView(form);
  view->SetParent(form);
  view->AddItem(u"Anna")->Enabled = false;
  auto* bar = new tKnopfleiste(form);
  bar->SetView(view);
  view->SetItemIndex(0);
  EXPECT_TRUE(bar->edit());
}

}  // namespace
