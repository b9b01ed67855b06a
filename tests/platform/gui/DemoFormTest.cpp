// A small demonstration window: own controls, focus, keys, a box answered by the hook, the
// status bar's owner-drawn panel and the dialogs; its picture goes to the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/TestSupport.h"

using namespace testhooks;

namespace {

// An own control: a colour swatch that takes the focus on click and steps its colour with
// the arrow keys.
class TSwatch : public TCustomControl {
  PELORIN_CLASS(TSwatch, TCustomControl)
 public:
  // TabStop makes the swatch a stop in the form's tab order, and csOpaque matches Paint filling
  // the whole client rect before it draws; the 60x40 size is replaced by the Demo's own SetBounds.
  explicit TSwatch(TComponent* owner) : TCustomControl(owner) {
    TabStop = true;
    ControlStyle |= csOpaque;
    SetBounds(0, 0, 60, 40);
  }
  // Colour index stepped by the arrow keys; it can run past 3 or below 0, and Paint folds it into
  // 0..3.
  int Step = 0;
  void WndProc(TMessage& m) override {
    // Answering WM_GETDLGCODE with arrows and characters stops VK_LEFT and VK_RIGHT from being
    // used as focus moves, so they reach KeyDown; Enter is not claimed, so the form's default
    // button still gets it.
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    TCustomControl::WndProc(m);
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    // Focus is taken before the base handler runs, so the key presses that follow reach this
    // control; the modal test checks Focused() right after a click.
    if (CanFocus()) SetFocus();
    TCustomControl::MouseDown(b, s, x, y);
  }
  void KeyDown(uint16_t& key, TShiftState s) override {
    // Each arrow changes Step by one and invalidates, so the next paint shows the new colour;
    // every key is still passed to the base handler.
    if (key == VK_RIGHT) { ++Step; Invalidate(); }
    if (key == VK_LEFT) { --Step; Invalidate(); }
    TCustomControl::KeyDown(key, s);
  }
  void Paint() override {
    static const TColor colours[] = {clRed, clGreen, clBlue, clYellow};
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(ClientRect());
    // The double modulo keeps the index in 0..3 for negative steps: Step -1 gives -1 % 4 = -1,
    // then +4 = 3, so yellow; Step 2 gives blue.
    c->Brush()->SetColor(colours[((Step % 4) + 4) % 4]);
    c->Pen()->SetColor(clBlack);
    // The ellipse is inset 4 pixels; with the Demo's 70x44 bounds its centre (35,22) is the pixel
    // the render test reads.
    c->Ellipse(4, 4, Width() - 4, Height() - 4);
    // The focus rectangle sits one pixel inside the edge and is drawn only while the swatch has
    // the focus.
    if (Focused()) {
      TRect r = ClientRect();
      InflateRect(r, -1, -1);
      c->Brush()->SetColor(clWhite);
      c->DrawFocusRect(r);
    }
  }
};

// Builds the whole window in the constructor; every control is created with the form as owner, and
// the destructor deletes only the form.
struct Demo {
  TForm* form;
  TSwatch* swatch;
  TEdit* edit;
  TMemo* memo;
  TButton* info;
  TButton* ok;
  TStatusBar* status;
  TLabel* label;
  // Counts OnDrawPanel calls, so a test can show that the owner-drawn panel was painted.
  int ownerDraws = 0;

  Demo() {
    form = new TForm(nullptr);
    form->SetName("DemoForm");
    form->SetCaption(A("Datenträger prüfen"));
    form->SetBorderStyle(bsDialog);
    form->SetClientSize(420, 300);
    form->Font()->SetName("Tahoma");
    form->Font()->SetSize(8);

    status = new TStatusBar(form);
    status->SetParent(form);
    status->Panels()->Add()->SetWidth(160);
    status->Panels()->Add()->SetWidth(120);
    status->Panels()->Items(0)->SetText(A("Bereit"));
    // Panel 1 is owner drawn: the status bar calls OnDrawPanel with its rect instead of drawing
    // text.
    status->Panels()->Items(1)->SetStyle(psOwnerDraw);
    status->OnDrawPanel = [this](TStatusBar* sb, TStatusPanel*, const TRect& r) {
      ++ownerDraws;
      TRect bar = r;
      // Only the left two thirds are filled: a 120-pixel-wide rect gives Right = Left + 80, and
      // the render test samples 4 pixels in, inside this bar.
      bar.Right = bar.Left + r.Width() * 2 / 3;
      sb->Canvas()->Brush()->SetColor(clNavy);
      sb->Canvas()->FillRect(bar);
    };

    auto* group = new TGroupBox(form);
    group->SetParent(form);
    group->SetCaption(A("&Einstellungen"));
    group->SetBounds(8, 8, 250, 150);

    label = new TLabel(form);
    label->SetParent(group);
    label->SetCaption("&Name:");
    label->SetLeft(10);
    label->SetTop(24);
    edit = new TEdit(form);
    edit->SetParent(group);
    edit->SetBounds(60, 20, 170, 21);
    // With '&Name:' as the caption, Alt+N moves the focus to the edit, which the modal test uses.
    label->SetFocusControl(edit);

    auto* panel = new TPanel(form);
    panel->SetParent(group);
    panel->SetBounds(10, 50, 230, 90);
    panel->SetBevelOuter(bvLowered);
    panel->SetCaption("");
    // Parented to the lowered panel inside the group, so its position goes through both offsets;
    // the render test converts with ClientToScreen for that reason.
    swatch = new TSwatch(form);
    swatch->SetParent(panel);
    swatch->SetBounds(8, 8, 70, 44);
    auto* check = new TCheckBox(form);
    check->SetParent(panel);
    check->SetCaption("&Archiv");
    check->SetBounds(90, 8, 120, 17);
    check->SetChecked(true);
    auto* r1 = new TRadioButton(form);
    r1->SetParent(panel);
    r1->SetCaption("CD");
    r1->SetBounds(90, 30, 60, 17);
    r1->SetChecked(true);
    auto* r2 = new TRadioButton(form);
    r2->SetParent(panel);
    r2->SetCaption("DVD");
    r2->SetBounds(150, 30, 60, 17);
    auto* sb = new TScrollBar(form);
    sb->SetParent(panel);
    sb->SetBounds(8, 62, 210, 17);
    sb->SetPosition(30);

    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(266, 14, 146, 144);
    memo->Lines()->Add(A("Größe: 4,7 GB"));
    memo->Lines()->Add("Dateien: 1.204");

    auto* tabs = new TCustomTabControl(form);
    tabs->SetParent(form);
    tabs->SetBounds(8, 166, 404, 70);
    tabs->Tabs()->Add("Allgemein");
    tabs->Tabs()->Add(A("Details"));
    tabs->Tabs()->Add("Notizen");

    info = new TButton(form);
    info->SetName("InfoBtn");
    info->SetParent(form);
    info->SetCaption("&Info");
    info->SetBounds(256, 244, 75, 25);
    // The message box opens through the modal hook; the test answers it and compares its text with
    // the typed name.
    info->OnClick = [this](TObject*) { ShowMessage(A("Prüfung läuft: ") + edit->Text()); };
    ok = new TButton(form);
    ok->SetName("OkBtn");
    ok->SetParent(form);
    ok->SetCaption("OK");
    ok->SetBounds(337, 244, 75, 25);
    // Default plus mrOk makes Enter click this button, and that click ends ShowModal with mrOk.
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
  }
  ~Demo() { delete form; }
};

// The hook pushed here runs once the form is modal; it drives the form from inside and returns
// mrNone, so the result comes from the OK button that the final Enter clicks.
TEST(DemoForm, FocusKeysAndAModalBoxAnsweredByTheHook) {
  Demo d;
  ClearModalLog();
  std::vector<AnsiString> boxes;
  PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ(r.Form, d.form);
    // Inside the modal form: type a name, step the swatch, ask for info, press Enter.
    SendKey(r.Form, 'N', ssAlt);  // label accelerator focuses the edit
    EXPECT_TRUE(d.edit->Focused());
    for (char ch : std::string("Urlaub")) SendChar(d.edit, ch);
    Click(d.swatch, 10, 10);
    EXPECT_TRUE(d.swatch->Focused());
    SendKey(d.swatch, VK_RIGHT);
    SendKey(d.swatch, VK_RIGHT);
    EXPECT_EQ(d.swatch->Step, 2);
    // Pushed just before the Info click, this answer is taken by the message box that click opens,
    // not by the outer form.
    PushModalAnswer([&](TModalRequest& box) {
      boxes.push_back(box.Text);
      return mrOk;
    });
    Click(d.info, 5, 5);
    EXPECT_TRUE(d.info->Focused()) << "a clicked button takes the focus";
    // Putting the name into panel 0 makes the screenshot show the typed text.
    d.status->Panels()->Items(0)->SetText("Name: " + d.edit->Text());
    Click(d.swatch, 10, 10);  // away from the button: Enter goes to the default button again
    // Picture before the form closes.
    std::string dir = testsupport::ScreenshotDir();
    EXPECT_TRUE(RenderToPNG(d.form, dir + "/demo-form.png"));
    // The swatch does not claim Enter, so this press goes to the default OK button and sets the
    // form's modal result.
    SendKey(d.swatch, VK_RETURN);
    return mrNone;
  });
  // ShowModal returns only after the hook's Enter press; mrOk shows that the default button closed
  // it.
  EXPECT_EQ(d.form->ShowModal(), mrOk);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], A("Prüfung läuft: Urlaub"));
  EXPECT_GT(d.ownerDraws, 0);
  EXPECT_EQ(d.edit->Text(), "Urlaub");
}

TEST(DemoForm, RenderedPixelsShowTheControls) {
  Demo d;
  // The bitmap matches the 420x300 client size, so form client coordinates index it directly.
  auto bmp = RenderToBitmap(d.form);
  ASSERT_EQ(bmp->Width(), 420);
  ASSERT_EQ(bmp->Height(), 300);
  // The swatch's ellipse centre is red (step 0); the owner-drawn status panel is navy.
  TPoint sw = d.swatch->ClientToScreen(TPoint{35, 22});
  // Both points go to screen coordinates and are subtracted, giving the swatch centre in form
  // client coordinates past the group and panel offsets.
  TPoint origin = d.form->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(bmp->Canvas()->Pixels(sw.X - origin.X, sw.Y - origin.Y), clRed);
  TRect pr = d.status->PanelRect(1);
  // PanelRect is relative to the status bar, so the bar's Left and Top are added; the 4-pixel
  // offset stays inside the navy two thirds.
  TPoint sp{d.status->Left() + pr.Left + 4, d.status->Top() + pr.Top + 4};
  EXPECT_EQ(bmp->Canvas()->Pixels(sp.X, sp.Y), clNavy);
}

TEST(DemoForm, PopupMenuPicture) {
  TComponent owner(nullptr);
  auto* popup = new TPopupMenu(&owner);
  // A caption of "-" makes a separator line.
  for (const char* c : {"&Öffnen", "&Speichern unter...", "-", "&Beenden"}) {
    auto* it = new TMenuItem(popup);
    it->SetCaption(A(c));
    popup->Items()->Add(it);
  }
  popup->Items()->Items(1)->ShortCut = ShortCut('S', ssCtrl);
  popup->Items()->Items(3)->Enabled = false;
  // The second argument makes item 1 the highlighted entry, so the picture shows it with its
  // Ctrl+S shortcut next to the disabled item 3.
  auto bmp = RenderPopupMenu(popup, 1);
  std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(bmp->SaveToPNG(dir + "/demo-popup.png"));
}

TEST(DemoForm, DialogsAnswerThroughTheHook) {
  TComponent owner(nullptr);
  auto* save = new TSaveDialog(&owner);
  save->DefaultExt = "plr";
  save->Filter = "Archive|*.plr";
  PushModalAnswer([](TModalRequest& r) {
    EXPECT_EQ(r.Kind, mkDialog);
    // The hook writes a name without an extension; Execute is expected to add DefaultExt, giving
    // the .plr name checked below.
    static_cast<TSaveDialog*>(r.Dialog)->FileName = "Q:\\ARCHIV\\FOTOS";
    return mrOk;
  });
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(save->FileName, "Q:\\ARCHIV\\FOTOS.plr");
  auto* colour = new TColorDialog(&owner);
  PushModalAnswer([](TModalRequest& r) {
    static_cast<TColorDialog*>(r.Dialog)->Color = clTeal;
    return mrOk;
  });
  ASSERT_TRUE(colour->Execute());
  EXPECT_EQ(colour->Color, clTeal);
  auto* print = new TPrintDialog(&owner);
  // AnswerWith(mrCancel) cancels the print dialog, so Execute returns false.
  PushModalAnswer(AnswerWith(mrCancel));
  EXPECT_FALSE(print->Execute());
  // No script under the offscreen platform: cancelled, never blocking.
  EXPECT_FALSE(print->Execute());
}

}  // namespace
