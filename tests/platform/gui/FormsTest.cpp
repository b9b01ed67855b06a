// Forms, modality through the hook, timers on the fake clock, layout and painting.
#include <gtest/gtest.h>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

using namespace testhooks;

namespace {

// Queued modal answers and the modal log are cleared before each test, so an answer pushed by one
// test cannot answer another. TearDown also turns off the fake clock that the timer tests switch
// on.
struct Hooks : ::testing::Test {
  void SetUp() override {
    ClearModalHooks();
    ClearModalLog();
  }
  void TearDown() override {
    ClearModalHooks();
    UseFakeClock(false);
  }
};

// A dialog with OK and cancel buttons.
TForm* MakeDialog() {
  // The caller owns the returned form, and both buttons are created with the form as their owner.
  // OK is the default button and cancel has Cancel set; the Enter and Tab tests below depend on
  // both.
  auto* f = new TForm(nullptr);
  f->SetName("Dlg");
  f->SetCaption("Frage");
  f->SetBorderStyle(bsDialog);
  f->Position = poScreenCenter;
  f->SetClientSize(200, 80);
  auto* ok = new TButton(f);
  ok->SetName("OkBtn");
  ok->SetParent(f);
  ok->ModalResult = mrOk;
  ok->SetDefault(true);
  auto* cancel = new TButton(f);
  cancel->SetName("CancelBtn");
  cancel->SetParent(f);
  cancel->SetLeft(100);
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  return f;
}

TEST_F(Hooks, ShowModalIsAnsweredByTheHookOrByAClickedButton) {
  std::unique_ptr<TForm> f(MakeDialog());
  std::vector<std::string> events;
  f->OnShow = [&](TObject*) { events.push_back("show"); };
  f->OnClose = [&](TObject*, TCloseAction& a) { events.push_back("close " + std::to_string(a)); };
  // The pushed answer runs while the form is up modally, and it must still see the form visible.
  // Its return value becomes ShowModal's result.
  PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ(r.Kind, mkForm);
    EXPECT_EQ(r.Form, f.get());
    EXPECT_TRUE(f->Visible());
    return mrYes;
  });
  EXPECT_EQ(f->ShowModal(), mrYes);
  EXPECT_FALSE(f->Visible());
  // The close action is recorded as its number, so "close 1" pins the action value OnClose
  // receives when a modal form ends.
  EXPECT_EQ(events, (std::vector<std::string>{"show", "close 1"}));
  PushModalAnswer(ClickButton("CancelBtn"));
  EXPECT_EQ(f->ShowModal(), mrCancel);
  PushModalAnswer([](TModalRequest& r) {
    // The clicked cancel button kept the focus: Enter presses it, not the default button.
    SendKey(r.Form, VK_RETURN);
    return mrNone;
  });
  // The answer returns mrNone, so the result comes only from the Enter key. mrCancel shows that
  // the focus stayed on the cancel button clicked in the previous run.
  EXPECT_EQ(f->ShowModal(), mrCancel);
  PushModalAnswer([](TModalRequest& r) {
    SendKey(r.Form, VK_TAB, ssShift);  // back to OK
    SendKey(r.Form, VK_RETURN);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // One log entry for each of the four ShowModal calls above. The last one ends in mrOk from
  // Shift+Tab followed by Enter.
  ASSERT_EQ(ModalLog().size(), 4u);
  EXPECT_EQ(ModalLog()[0].Caption, "Frage");
  EXPECT_EQ(ModalLog()[3].Result, mrOk);
}

TEST_F(Hooks, ModalFormCentresAndDisablesOtherForms) {
  TForm main(nullptr);
  main.Show();
  std::unique_ptr<TForm> f(MakeDialog());
  // A fixed 1024 x 768 screen makes the poScreenCenter position computable. It is set back to 0, 0
  // right after ShowModal, so later tests do not run with it.
  TScreen::SetTestScreenSize(1024, 768);
  bool mainEnabledDuring = true;
  PushModalAnswer([&](TModalRequest&) {
    mainEnabledDuring = main.Enabled();
    return mrOk;
  });
  int w = f->Width(), h = f->Height();
  f->ShowModal();
  TScreen::SetTestScreenSize(0, 0);
  EXPECT_EQ(f->Width(), w);
  EXPECT_EQ(f->Height(), h);
  EXPECT_FALSE(mainEnabledDuring);
  EXPECT_TRUE(main.Enabled());
  // Integer division rounds down. For example, a form 215 wide would sit at (1024 - 215) / 2 =
  // 404.
  EXPECT_EQ(f->Left(), (1024 - f->Width()) / 2);
  EXPECT_EQ(f->Top(), (768 - f->Height()) / 2);
}

TEST_F(Hooks, WithoutAnAnswerOffscreenShowModalEndsAsCancel) {
  std::unique_ptr<TForm> f(MakeDialog());
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_FALSE(f->Visible());
}

TEST_F(Hooks, CloseQueryCanRefuseAndCloseActionDecides) {
  TForm main(nullptr);
  // main is made the main form, so f is a secondary form. It is unset at the end so later tests do
  // not inherit it.
  Application()->SetMainForm(&main);
  auto* f = new TForm(nullptr);
  bool allow = false;
  f->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  TCloseAction action = caHide;
  f->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
  bool destroyed = false;
  f->OnDestroy = [&](TObject*) { destroyed = true; };
  f->Show();
  // OnCloseQuery answers with allow, which is still false here, so this Close leaves the form
  // visible.
  f->Close();
  EXPECT_TRUE(f->Visible());
  allow = true;
  f->Close();
  EXPECT_FALSE(f->Visible());
  f->Show();
  action = caFree;
  // With caFree the form deletes itself only once pending messages are processed. The test
  // therefore never deletes f, and destroyed flips only after ProcessMessages.
  f->Close();
  EXPECT_FALSE(destroyed) << "freed after the current event";
  Application()->ProcessMessages();
  EXPECT_TRUE(destroyed);
  Application()->SetMainForm(nullptr);
}

TEST_F(Hooks, TheHostCloseOfAnOwnerWaitsWhileItsModalFormIsUp) {
  TForm main(nullptr);
  main.SetCaption("Haupt");
  Application()->SetMainForm(&main);
  bool mainClosed = false;
  main.OnClose = [&](TObject*, TCloseAction&) { mainClosed = true; };
  main.Show();
  std::unique_ptr<TForm> f(MakeDialog());
  PushModalAnswer([&](TModalRequest& r) {
    // The owner's title-bar close while the dialog is up.
    EXPECT_TRUE(CloseHostWindow(HostWindowOf(&main).Id));
    Application()->ProcessMessages();
    EXPECT_FALSE(mainClosed);
    EXPECT_FALSE(Application()->Terminated());
    EXPECT_TRUE(main.Visible());
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(Screen()->ActiveForm(), f.get());
    // The dialog still takes its input.
    SendKey(r.Form, VK_RETURN);
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_FALSE(mainClosed);
  // Without a modal form the same close ends the program.
  EXPECT_TRUE(CloseHostWindow(HostWindowOf(&main).Id));
  Application()->ProcessMessages();
  EXPECT_TRUE(mainClosed);
  EXPECT_TRUE(Application()->Terminated());
  // The terminate flag is cleared so that message loops in later tests are not ended at once.
  Application()->ResetTerminated();
  Application()->SetMainForm(nullptr);
}

TEST_F(Hooks, TheEndOfTheProgramEndsAModalLoopWithoutAskingTheForm) {
  TForm main(nullptr);
  main.Show();
  std::unique_ptr<TForm> f(MakeDialog());
  // A form that refuses to close, as a wizard does until its question is answered: the first
  // close asks the program to end.
  int askedAfterEnd = 0;
  // The first query calls Terminate and refuses. Any later call would count in askedAfterEnd and
  // give in only after 100 refusals.
  f->OnCloseQuery = [&](TObject*, bool& can) {
    if (!Application()->Terminated()) {
      Application()->Terminate();
      can = false;
      return;
    }
    // Bounded, so that a loop that asks again and again still comes to an end.
    can = ++askedAfterEnd > 100;
  };
  // askedAfterEnd stays 0, which shows the loop ended as mrCancel without asking OnCloseQuery
  // again once Terminate was set. main is enabled again afterwards.
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(askedAfterEnd, 0);
  EXPECT_FALSE(f->Visible());
  EXPECT_TRUE(main.Enabled());
  Application()->ResetTerminated();
}

TEST_F(Hooks, MessageBoxesAndExceptionsGoThroughTheHook) {
  std::vector<std::string> texts;
  // Each request's text is recorded and answered with mrOk, for both ShowMessage and
  // HandleException.
  SetModalHandler([&](TModalRequest& r) {
    texts.push_back(r.Text);
    return mrOk;
  });
  ShowMessage("Hallo");
  Application()->HandleException(EConvertError(A("Ungültige Zahl")));
  Application()->HandleException(EAbort("still"));
  // EAbort produces no message, and the EConvertError text gains a trailing period, so exactly two
  // texts arrive.
  EXPECT_EQ(texts, (std::vector<std::string>{"Hallo", A("Ungültige Zahl.")}));
  bool custom = false;
  Application()->OnException = [&](TObject*, const std::exception&) { custom = true; };
  Application()->HandleException(Exception("x"));
  Application()->OnException = nullptr;
  EXPECT_TRUE(custom);
  // With OnException set, the exception goes to that handler and no modal request is made, so the
  // count stays at two.
  EXPECT_EQ(texts.size(), 2u);
}

class TFailingForm : public TForm {
  PELORIN_CLASS(TFailingForm, TForm)
 public:
  explicit TFailingForm(TComponent* owner) : TForm(owner) {
    // OnCreate throws while the form is being built. The test below expects CreateForm to report
    // the error through the modal handler and still return the form.
    OnCreate = [](TObject*) { throw Exception("Fehler beim Anlegen"); };
  }
};

TEST_F(Hooks, AltF4ClosesWithoutResultAndOnCreateErrorsStillBuildTheForm) {
  std::unique_ptr<TForm> f(MakeDialog());
  PushModalAnswer([](TModalRequest& r) {
    SendKey(r.Form, VK_F4, ssAlt);
    return mrNone;
  });
  // Alt+F4 closes the dialog without any button's ModalResult, so ShowModal yields mrCancel.
  EXPECT_EQ(f->ShowModal(), mrCancel);

  std::vector<std::string> texts;
  SetModalHandler([&](TModalRequest& r) {
    texts.push_back(r.Text);
    return mrOk;
  });
  // The previous main form is saved and restored after ff is deleted, so CreateForm's effect on
  // the main form does not outlast this test.
  TCustomForm* oldMain = Application()->MainForm();
  auto* ff = Application()->CreateForm<TFailingForm>();
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"Fehler beim Anlegen."}));
  delete ff;
  Application()->SetMainForm(oldMain);
}

TEST_F(Hooks, TimersFireOnTheFakeClockInTimeOrder) {
  UseFakeClock(true);
  TComponent owner(nullptr);
  std::vector<std::string> ticks;
  auto* slow = new TTimer(&owner);
  slow->SetInterval(300);
  slow->OnTimer = [&](TObject*) { ticks.push_back("slow"); };
  auto* fast = new TTimer(&owner);
  fast->SetInterval(200);
  fast->OnTimer = [&](TObject*) {
    ticks.push_back("fast");
    // At 600 ms both timers are due and slow fires first, as the expected order shows. Fast's push
    // then makes five entries, and fast disables itself.
    if (ticks.size() >= 4) fast->SetEnabled(false);
  };
  // Fast is due at 200 ms, so 199 ms are not enough and one more millisecond fires it.
  AdvanceFakeClock(199);
  EXPECT_TRUE(ticks.empty());
  AdvanceFakeClock(1);
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast"}));
  AdvanceFakeClock(700);  // 300 slow, 400 fast, 600 slow+fast (stops), 900 slow
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast", "slow", "fast", "slow", "fast", "slow"}));
  // A disabled or zero-interval timer never fires; enabling starts the count again.
  slow->SetInterval(0);
  ticks.clear();
  AdvanceFakeClock(1000);
  EXPECT_TRUE(ticks.empty());
  // Re-enabling counts a fresh 200 ms from the current fake time: 199 ms give nothing and the
  // 200th gives one tick.
  fast->SetEnabled(true);
  AdvanceFakeClock(199);
  EXPECT_TRUE(ticks.empty());
  AdvanceFakeClock(1);
  EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(Hooks, ATimerMayFreeItselfInItsHandler) {
  UseFakeClock(true);
  auto* t = new TTimer(nullptr);
  t->SetInterval(10);
  int n = 0;
  t->OnTimer = [&](TObject*) {
    ++n;
    // The handler deletes its own timer. n staying 1 over 100 ms, ten intervals, shows the freed
    // timer is neither fired again nor touched.
    delete t;
  };
  AdvanceFakeClock(100);
  EXPECT_EQ(n, 1);
}

TEST(Layout, AlignPlacesTopBottomLeftRightThenClient) {
  TForm f(nullptr);
  f.SetBorderStyle(bsNone);
  f.SetBounds(0, 0, 400, 300);
  // Each panel is owned by f and gets its bounds before its alignment. Its starting Top then
  // decides the order among the alTop panels.
  auto make = [&](TAlign a, int w, int h, int top = 0) {
    auto* p = new TPanel(&f);
    p->SetBounds(0, top, w, h);
    p->SetParent(&f);
    p->SetAlign(a);
    return p;
  };
  auto* top2 = make(alTop, 10, 30, 50);
  auto* top1 = make(alTop, 10, 20, 0);  // higher up: placed first
  auto* bottom = make(alBottom, 10, 40);
  auto* left = make(alLeft, 50, 10);
  auto* right = make(alRight, 60, 10);
  auto* client = make(alClient, 10, 10);
  // Worked: top1 takes 0 to 20 and top2 20 to 50. bottom takes 300 - 40 = 260 to 300. left and
  // right fill 50 to 260 at the sides, right starting at 400 - 60 = 340. client gets the rest, 50
  // to 340 across.
  EXPECT_EQ(top1->BoundsRect(), Rect(0, 0, 400, 20));
  EXPECT_EQ(top2->BoundsRect(), Rect(0, 20, 400, 50));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 260, 400, 300));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 50, 50, 260));
  EXPECT_EQ(right->BoundsRect(), Rect(340, 50, 400, 260));
  EXPECT_EQ(client->BoundsRect(), Rect(50, 50, 340, 260));
  // Resizing the form realigns; hiding a control gives its room to the others.
  f.SetBounds(0, 0, 500, 300);
  // At width 500, right moves to 440 to 500, so client spans 50 to 440.
  EXPECT_EQ(client->BoundsRect(), Rect(50, 50, 440, 260));
  left->Hide();
  EXPECT_EQ(client->Left(), 0);
  // A panel's bevel narrows the room of its children.
  auto* inner = new TPanel(&f);
  inner->SetParent(client);
  inner->SetAlign(alClient);
  // With left hidden, client is 0 to 440 by 50 to 260, that is 440 x 210. inner is inset by one
  // pixel on each side, giving (1, 1, 439, 209).
  EXPECT_EQ(inner->BoundsRect(), Rect(1, 1, client->Width() - 1, client->Height() - 1));
}

TEST(Layout, AnchorsConstraintsAndResizeEvents) {
  TForm f(nullptr);
  f.SetBorderStyle(bsNone);
  f.SetBounds(0, 0, 300, 200);
  auto* btn = new TButton(&f);
  btn->SetParent(&f);
  btn->SetBounds(200, 150, 75, 25);
  btn->SetAnchors(akRight | akBottom);
  auto* wide = new TPanel(&f);
  wide->SetParent(&f);
  wide->SetBounds(10, 10, 280, 100);
  wide->SetAnchors(akLeft | akTop | akRight);
  int resizes = 0;
  wide->OnResize = [&](TObject*) { ++resizes; };
  f.SetBounds(0, 0, 400, 250);
  // Right and bottom anchors keep the distances to those edges. The form grew by 100 x 50, so
  // (200, 150) moves to (300, 200) at the same size.
  EXPECT_EQ(btn->BoundsRect(), Bounds(300, 200, 75, 25));
  // Left, top and right anchors keep both side distances, so the width grows by 100 to 380 and the
  // height stays 100.
  EXPECT_EQ(wide->BoundsRect(), Bounds(10, 10, 380, 100));
  EXPECT_EQ(resizes, 1);
  wide->SetBounds(10, 10, 380, 100);
  EXPECT_EQ(resizes, 1) << "no resize event when nothing changed";
  wide->Constraints()->SetMinWidth(50);
  wide->Constraints()->SetMaxHeight(60);
  wide->SetBounds(10, 10, 20, 90);
  // The asked width 20 is raised to MinWidth 50, and the asked height 90 is cut to MaxHeight 60.
  EXPECT_EQ(wide->BoundsRect(), Bounds(10, 10, 50, 60));
  // Client size of a framed form.
  TForm g(nullptr);
  g.SetBorderStyle(bsSingle);
  g.SetClientSize(200, 100);
  EXPECT_EQ(g.ClientWidth(), 200);
  EXPECT_EQ(g.ClientHeight(), 100);
  // With a single border the outer width adds the frame to the 200-pixel client width.
  EXPECT_GT(g.Width(), 200);
  TPoint p = btn->ClientToScreen(TPoint{1, 2});
  EXPECT_EQ(btn->ScreenToClient(p), (TPoint{1, 2}));
}

// Counts its paints.
class PaintCounter : public TCustomControl {
  PELORIN_CLASS(PaintCounter, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

TEST(Painting, InvalidateMergesRepaintPaintsNowAndChildrenShowOnTheParent) {
  TForm f(nullptr);
  f.SetBorderStyle(bsNone);
  f.SetBounds(0, 0, 100, 80);
  f.SetColor(clWhite);
  auto* panel = new TPanel(&f);
  panel->SetParent(&f);
  panel->SetBounds(10, 10, 60, 50);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clBlue);
  auto* pc = new PaintCounter(&f);
  pc->SetParent(panel);
  pc->SetBounds(5, 5, 20, 20);
  pc->SetColor(clYellow);
  auto* lbl = new TLabel(&f);
  lbl->SetParent(panel);
  lbl->SetTransparent(true);
  lbl->SetAutoSize(false);
  lbl->SetBounds(30, 30, 20, 10);
  f.Show();
  Application()->ProcessMessages();
  int before = pc->paints;
  EXPECT_GE(before, 1);
  // Three invalidations before ProcessMessages merge into one paint, while Repaint paints at once
  // without waiting for messages.
  pc->Invalidate();
  pc->Invalidate();
  pc->Invalidate();
  Application()->ProcessMessages();
  EXPECT_EQ(pc->paints, before + 1) << "three invalidations, one paint";
  pc->Repaint();
  EXPECT_EQ(pc->paints, before + 2);

  auto bmp = RenderToBitmap(&f);
  ASSERT_EQ(bmp->Width(), 100);
  EXPECT_EQ(bmp->Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(12, 12), clBlue);
  EXPECT_EQ(bmp->Canvas()->Pixels(15, 15), clRed);      // child at 10+5
  EXPECT_EQ(bmp->Canvas()->Pixels(25, 25), clYellow);   // erased in its own colour
  EXPECT_EQ(bmp->Canvas()->Pixels(45, 45), clBlue);     // transparent label shows the panel
}

// A parent that draws a mark of its own.
class MarkedParent : public TCustomControl {
  PELORIN_CLASS(MarkedParent, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(50, 50, 60, 60));
  }
};

// A windowed child that shows its parent's background (erase + paint with its own device).
class SeeThrough : public TCustomControl {
  PELORIN_CLASS(SeeThrough, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  void Paint() override {
    HDC dc = Canvas()->Handle();
    // The device state is saved so the shifted origin and the clip set for the parent's drawing
    // are undone before the child draws its own line.
    int saved = SaveDC(dc);
    TPoint old;
    // Shifting the origin by the child's position lines up the parent's coordinates. The parent's
    // mark at 50 to 60 lands at 5 to 15 inside a child at 45.
    OffsetViewportOrgEx(dc, -Left(), -Top(), &old);
    // The clip limits the parent's drawing to the parent's client area, expressed in the shifted
    // coordinates.
    IntersectClipRect(dc, 0, 0, Parent()->ClientWidth(), Parent()->ClientHeight());
    // Erase, then paint, reproduces the parent's look in the child's device: first its colour,
    // then its mark.
    Parent()->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    Parent()->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->MoveTo(0, 0);
    Canvas()->LineTo(Width(), 0);
  }
};

TEST(Painting, AChildPaintsItsParentsBackgroundIntoItsOwnDevice) {
  TForm f(nullptr);
  f.SetBorderStyle(bsNone);
  f.SetBounds(0, 0, 120, 120);
  auto* parent = new MarkedParent(&f);
  parent->SetParent(&f);
  parent->SetBounds(10, 10, 100, 100);
  parent->SetColor(clBlue);
  auto* child = new SeeThrough(&f);
  child->SetParent(parent);
  child->SetBounds(45, 45, 30, 30);
  child->SetColor(clLime);
  auto bmp = RenderToBitmap(&f);
  TCanvas* c = bmp->Canvas();
  // The child covers 45 to 75 in the parent, which holds the whole mark at 50 to 60, so the mark
  // must show through the child.
  EXPECT_EQ(c->Pixels(10 + 55, 10 + 55), clRed);    // the parent's mark inside the child
  EXPECT_EQ(c->Pixels(10 + 70, 10 + 70), clBlue);   // the parent's colour, not the child's
  // The top row of the child, at parent y 45, carries the black line drawn after RestoreDC.
  EXPECT_EQ(c->Pixels(10 + 50, 10 + 45), clBlack);  // the child's own drawing on top
  EXPECT_EQ(c->Pixels(10 + 20, 10 + 20), clBlue);
}

TEST(StandardControls, CheckRadioScrollBarAndEditSemantics) {
  TForm f(nullptr);
  auto* cb = new TCheckBox(&f);
  cb->SetParent(&f);
  int cbClicks = 0;
  cb->OnClick = [&](TObject*) { ++cbClicks; };
  cb->SetChecked(true);
  EXPECT_EQ(cbClicks, 1) << "a programmatic change fires OnClick";
  f.Show();
  Click(cb, 3, 3);
  EXPECT_FALSE(cb->Checked());
  EXPECT_EQ(cbClicks, 2);

  auto* r1 = new TRadioButton(&f);
  r1->SetParent(&f);
  auto* r2 = new TRadioButton(&f);
  r2->SetParent(&f);
  r1->SetChecked(true);
  Click(r2, 2, 2);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());

  auto* sb = new TScrollBar(&f);
  sb->SetParent(&f);
  std::vector<int> scrolls;
  int changes = 0;
  sb->OnScroll = [&](TObject*, TScrollCode c, int&) { scrolls.push_back(c); };
  sb->OnChange = [&](TObject*) { ++changes; };
  sb->SetParams(0, 0, 100);
  sb->SetPageSize(10);
  sb->SetPosition(1000);
  // Worked: Max 100 minus PageSize 10 plus 1 gives 91 for the asked 1000. SetPosition raises
  // OnChange once and OnScroll not at all.
  EXPECT_EQ(sb->Position(), 91) << "largest position is Max - PageSize + 1";
  EXPECT_TRUE(scrolls.empty());
  EXPECT_EQ(changes, 1);
  sb->LargeChange = 10;
  sb->Scroll(SB_PAGEUP);
  // Page up moves back by LargeChange: 91 - 10 = 81, and OnScroll reports scPageUp.
  EXPECT_EQ(sb->Position(), 81);
  EXPECT_EQ(scrolls, (std::vector<int>{scPageUp}));

  auto* ed = new TEdit(&f);
  ed->SetParent(&f);
  ed->MaxLength = 5;
  int edChanges = 0;
  ed->OnChange = [&](TObject*) { ++edChanges; };
  ed->SetFocus();
  for (char ch : std::string("abcdefg")) SendChar(ed, ch);
  // MaxLength 5 drops the typed f and g.
  EXPECT_EQ(ed->Text(), "abcde");
  SendKey(ed, VK_BACK);
  SendKey(ed, VK_HOME);
  SendKey(ed, VK_DELETE);
  // Backspace removes e from the end, Home moves to the start, and Delete removes a, leaving bcd.
  EXPECT_EQ(ed->Text(), "bcd");
  SendChar(ed, static_cast<char>(0xE4));  // ä
  EXPECT_EQ(ed->Text(), "\xE4" "bcd");
  ed->SetText("neu");
  // Nine changes: five accepted characters, the backspace, the delete, the typed character and
  // SetText. The two refused characters do not count.
  EXPECT_EQ(edChanges, 9);

  auto* memo = new TMemo(&f);
  memo->SetParent(&f);
  int memoChanges = 0;
  memo->OnChange = [&](TObject*) { ++memoChanges; };
  memo->Lines()->Add("eins");
  memo->Lines()->Add("zwei");
  // Lines are joined with CR LF, with no line break after the last line. Each Add fires one
  // OnChange.
  EXPECT_EQ(memo->Text(), "eins\r\nzwei");
  EXPECT_EQ(memoChanges, 2);
  memo->SetFocus();
  // The caret goes to the end, so Return opens a third line that the typed x fills.
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  SendKey(memo, VK_RETURN);  // wanted by the memo: a new line, not the default button
  SendChar(memo, 'x');
  ASSERT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(2), "x");
}

// Changing the order of the children paints; a child already in its place asks for no paint,
// so a paint that puts its children in order does not paint again and again.
TEST(ChildOrder, OnlyAChangedOrderAsksForAPaint) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 200, 120);
  auto* lower = new TPanel(&f);
  lower->SetParent(&f);
  lower->SetBounds(10, 10, 80, 60);
  auto* upper = new TPanel(&f);
  upper->SetParent(&f);
  upper->SetBounds(40, 30, 80, 60);
  f.Show();
  auto settle = [] {
    // Several rounds of message processing let paints that the host sends late arrive before
    // counting.
    for (int i = 0; i < 20; ++i) Application()->ProcessMessages();
  };
  settle();
  struct Case {
    TControl* moved;
    bool front;
    int paints;
  } cases[] = {{upper, true, 0}, {lower, false, 0}, {lower, true, 1}, {lower, true, 0}, {lower, false, 1}};
  for (const Case& c : cases) {
    StartHostPaintCount(&f);
    if (c.front) c.moved->BringToFront();
    else c.moved->SendToBack();
    settle();
    EXPECT_EQ(HostPaintCount(&f), c.paints) << (c.moved == upper ? "upper" : "lower") << (c.front ? " to the front" : " to the back");
  }
}

}  // namespace
