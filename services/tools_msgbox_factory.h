#pragma once
// The controls a message box is built from: button panel, caption buttons and the small copy
// button. One interface, so that the library's own buttons and panel can take the place of
// the plain ones without a change in the message boxes or their callers.
#include <memory>

#include "platform/gui/Controls.h"
#include "platform/text/AnsiText.h"

class TCustomForm;

class TMessageBoxParts {
 public:
  virtual ~TMessageBoxParts() = default;
  // The panel along the form's bottom edge that carries the buttons.
  virtual TWinControl* CreateButtonPanel(TCustomForm* Form, int Height) = 0;
  // A caption button on the panel: auto size with a minimum width, Tag = Value.
  virtual TControl* CreateButton(TWinControl* Panel, const AnsiString& Caption, int Value, int MinWidth,
                                 TNotifyEvent OnClick) = 0;
  // Image by name ("bi_ok"); empty: none.
  virtual void SetButtonImage(TControl* Button, const AnsiString& ImageName) = 0;
  virtual AnsiString ButtonImage(const TControl* Button) const = 0;
  // Esc presses the cancel button.
  virtual void SetCancelButton(TControl* Button, bool Cancel) = 0;
  virtual bool IsCancelButton(const TControl* Button) const = 0;
  // The flat 20 x 16 button that copies the message.
  virtual TControl* CreateCopyButton(TWinControl* Panel, const AnsiString& Hint, TNotifyEvent OnClick) = 0;
  // Cell of an image value in Stil.Images; -1 when it has none.
  virtual int ImageCell(int Image) const = 0;
};

// The parts in use; plain layer controls until others are set.
TMessageBoxParts& MessageBoxParts();
// nullptr goes back to the plain parts.
void SetMessageBoxParts(std::unique_ptr<TMessageBoxParts> Parts);
std::unique_ptr<TMessageBoxParts> MakePlainMessageBoxParts();
