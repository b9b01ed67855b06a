/*
 * Builds message boxes from the library's own controls: TLibraryParts makes the button bar a
 * TPanelBtn and every button, the flat copy button included, a Tmybtn, and reads and writes their
 * image and cancel settings. MakeLibraryMessageBoxParts creates a fresh instance, and
 * UseLibraryMessageBoxParts installs it through SetMessageBoxParts so the factory calls these
 * overrides.
 */
#include "controls/tool_button_msgparts.h"

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "platform/gui/Forms.h"

namespace {

class TLibraryParts : public TMessageBoxParts {
 public:
  TWinControl* CreateButtonPanel(TCustomForm* Form, int Height) override {
    auto* p = new TPanelBtn(Form);
    p->SetParent(Form);
    p->SetHeight(Height);
    return p;
  }
  TControl* CreateButton(TWinControl* Panel, const AnsiString& Caption, int Value, int MinWidth,
                         TNotifyEvent OnClick) override {
    // Buttons belong to the panel's owner when there is one, so they are freed with that owner;
    // otherwise the panel owns them.
    auto* b = new Tmybtn(Panel->Owner() ? Panel->Owner() : Panel);
    b->SetParent(Panel);
    b->Constraints()->SetMinWidth(MinWidth);
    b->SetAutosize(true);
    b->SetCaption(Caption);
    b->Tag = Value;
    b->OnClick = std::move(OnClick);
    return b;
  }
  void SetButtonImage(TControl* Button, const AnsiString& ImageName) override {
    // Controls that are not a Tmybtn are left alone. An empty name clears the image, and any other
    // name goes through BildFromName.
    if (auto* b = As<Tmybtn>(Button)) b->SetImage(ImageName.empty() ? bi_none : BildFromName(ImageName));
  }
  AnsiString ButtonImage(const TControl* Button) const override {
    const auto* b = As<Tmybtn>(Button);
    // Non-Tmybtn controls and buttons without an image both give an empty name.
    return b && b->Image() != bi_none ? BildName(b->Image()) : AnsiString();
  }
  void SetCancelButton(TControl* Button, bool Cancel) override {
    if (auto* b = As<Tmybtn>(Button)) b->Cancel = Cancel;
  }
  bool IsCancelButton(const TControl* Button) const override {
    const auto* b = As<Tmybtn>(Button);
    return b && b->Cancel;
  }
  TControl* CreateCopyButton(TWinControl* Panel, const AnsiString& Hint, TNotifyEvent OnClick) override {
    auto* b = new Tmybtn(Panel->Owner() ? Panel->Owner() : Panel);
    b->SetParent(Panel);
    b->SetFlat(true);
    b->SetFocusBtn(false);
    b->SetImage(bi_copy);
    b->SetBounds(0, 0, 20, 16);
    b->SetHint(AnsiToWide(Hint));
    b->SetShowHint(true);
    b->OnClick = std::move(OnClick);
    return b;
  }
  // Image numbers of zero or below have no cell and give -1.
  int ImageCell(int Image) const override { return Image > 0 ? BildToImageIndex(static_cast<tbild>(Image)) : -1; }
};

}  // namespace

std::unique_ptr<TMessageBoxParts> MakeLibraryMessageBoxParts() { return std::make_unique<TLibraryParts>(); }

void UseLibraryMessageBoxParts() { SetMessageBoxParts(MakeLibraryMessageBoxParts()); }
