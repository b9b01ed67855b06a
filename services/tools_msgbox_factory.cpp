#include "services/tools_msgbox_factory.h"

#include <algorithm>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_style.h"

namespace {

// A drawn 16 x 16 picture for the few images the boxes use while no image set exists.
void DrawGlyph(TCanvas& c, const AnsiString& name, int x, int y) {
  const AnsiString n = AnsiLowerCase(name);
  TPen* pen = c.Pen();
  pen->SetStyle(psSolid);
  auto line = [&](TColor col, int w, int x1, int y1, int x2, int y2) {
    pen->SetColor(col);
    pen->SetWidth(w);
    c.MoveTo(x + x1, y + y1);
    c.LineTo(x + x2, y + y2);
  };
  c.Brush()->SetStyle(bsSolid);
  if (n == "bi_ok") {
    line(RGB(0, 150, 0), 3, 2, 8, 6, 12);
    line(RGB(0, 150, 0), 3, 6, 12, 14, 3);
  } else if (n == "bi_cancel") {
    line(RGB(200, 0, 0), 3, 3, 3, 13, 13);
    line(RGB(200, 0, 0), 3, 13, 3, 3, 13);
  } else if (n == "bi_retry" || n == "bi_update") {
    pen->SetColor(RGB(0, 90, 200));
    pen->SetWidth(2);
    c.Brush()->SetStyle(bsClear);
    c.Arc(x + 2, y + 2, x + 14, y + 14, x + 14, y + 4, x + 14, y + 10);
    line(RGB(0, 90, 200), 2, 11, 1, 13, 5);
    line(RGB(0, 90, 200), 2, 13, 5, 9, 6);
  } else if (n == "bi_save") {
    c.Brush()->SetColor(RGB(40, 60, 150));
    c.FillRect(Rect(x + 2, y + 2, x + 14, y + 14));
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(x + 4, y + 3, x + 12, y + 8));
  } else if (n == "bi_copy") {
    pen->SetWidth(1);
    pen->SetColor(RGB(60, 60, 60));
    c.Brush()->SetColor(clWhite);
    c.Rectangle(x + 1, y + 1, x + 9, y + 11);
    c.Rectangle(x + 6, y + 5, x + 14, y + 15);
  } else if (n == "bi_mail") {
    pen->SetWidth(1);
    pen->SetColor(RGB(120, 90, 20));
    c.Brush()->SetColor(RGB(255, 240, 180));
    c.Rectangle(x + 1, y + 3, x + 15, y + 13);
    line(RGB(120, 90, 20), 1, 1, 3, 8, 9);
    line(RGB(120, 90, 20), 1, 8, 9, 15, 3);
  }
  pen->SetWidth(1);
  c.Brush()->SetStyle(bsSolid);
}

class TMsgButton : public TButton {
  PELORIN_CLASS(TMsgButton, TButton)
 public:
  explicit TMsgButton(TComponent* owner) : TButton(owner) {}
  AnsiString ImageName;
  int MinWidth = 0;
  bool Flat = false;

  void AutoSize() {
    if (Flat) return;
    TBitmap probe(1, 1);
    probe.Canvas()->SetFont(*Font());
    int w = probe.Canvas()->TextWidth(StripHotkey(Caption())) + 20 + (ImageName.empty() ? 0 : 22);
    SetWidth(std::max(MinWidth, w));
  }

  void PaintWindow(HDC dc) override {
    TCanvas* c = TCanvas::FromHandle(dc);
    if (!c) return;
    if (!Flat) {
      TButton::PaintWindow(dc);
      if (!ImageName.empty()) {
        // Caption moved right of the picture.
        TRect r = ClientRect();
        InflateRect(r, -3, -3);
        c->Brush()->SetColor(Color());
        c->FillRect(r);
        const int tw = c->TextWidth(StripHotkey(Caption()));
        const int x0 = (Width() - (tw + 20)) / 2;
        DrawGlyph(*c, ImageName, x0, (Height() - 16) / 2);
        TRect tr = Rect(x0 + 20, 0, Width(), Height());
        c->SetFont(*Font());
        c->Brush()->SetStyle(bsClear);
        DrawText(*c, Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        c->Brush()->SetStyle(bsSolid);
      }
      return;
    }
    c->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    c->FillRect(ClientRect());
    DrawGlyph(*c, ImageName, (Width() - 16) / 2, (Height() - 16) / 2);
  }
};

class TMsgPanel : public TPanel {
  PELORIN_CLASS(TMsgPanel, TPanel)
 public:
  explicit TMsgPanel(TComponent* owner) : TPanel(owner) {}
};

class TPlainParts : public TMessageBoxParts {
 public:
  TWinControl* CreateButtonPanel(TCustomForm* Form, int Height) override {
    auto* p = new TMsgPanel(Form);
    p->SetParent(Form);
    p->SetBevelOuter(bvNone);
    p->SetAlign(alBottom);
    p->SetHeight(Height);
    p->SetColor(Stil.ButtonBarColor);
    return p;
  }
  TControl* CreateButton(TWinControl* Panel, const AnsiString& Caption, int Value, int MinWidth,
                         TNotifyEvent OnClick) override {
    auto* b = new TMsgButton(Panel->Owner() ? Panel->Owner() : Panel);
    b->SetParent(Panel);
    b->SetCaption(Caption);
    b->Tag = Value;
    b->MinWidth = MinWidth;
    b->SetHeight(25);
    b->OnClick = std::move(OnClick);
    b->AutoSize();
    return b;
  }
  void SetButtonImage(TControl* Button, const AnsiString& ImageName) override {
    if (auto* b = As<TMsgButton>(Button)) {
      b->ImageName = ImageName;
      b->AutoSize();
      b->Invalidate();
    }
  }
  AnsiString ButtonImage(const TControl* Button) const override {
    const auto* b = As<TMsgButton>(Button);
    return b ? b->ImageName : AnsiString();
  }
  void SetCancelButton(TControl* Button, bool Cancel) override {
    if (auto* b = As<TButton>(Button)) b->Cancel = Cancel;
  }
  bool IsCancelButton(const TControl* Button) const override {
    const auto* b = As<TButton>(Button);
    return b && b->Cancel;
  }
  TControl* CreateCopyButton(TWinControl* Panel, const AnsiString& Hint, TNotifyEvent OnClick) override {
    auto* b = new TMsgButton(Panel->Owner() ? Panel->Owner() : Panel);
    b->SetParent(Panel);
    b->Flat = true;
    b->TabStop = false;
    b->ImageName = "bi_copy";
    b->SetBounds(0, 0, 20, 16);
    b->Hint = Hint;
    b->SetShowHint(true);
    b->OnClick = std::move(OnClick);
    return b;
  }
  int ImageCell(int) const override { return -1; }
};

std::unique_ptr<TMessageBoxParts>& Current() {
  static std::unique_ptr<TMessageBoxParts> parts;
  return parts;
}

}  // namespace

std::unique_ptr<TMessageBoxParts> MakePlainMessageBoxParts() { return std::make_unique<TPlainParts>(); }

TMessageBoxParts& MessageBoxParts() {
  if (!Current()) Current() = MakePlainMessageBoxParts();
  return *Current();
}

void SetMessageBoxParts(std::unique_ptr<TMessageBoxParts> Parts) { Current() = std::move(Parts); }
