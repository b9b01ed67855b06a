#pragma once
// Qt side of the forms, for the layer's own code: the host widget of a form.
class QWidget;
class TCustomForm;

namespace qthost {

// The form's host widget, made when missing.
QWidget* HostWidget(TCustomForm* form);
// Parent of the layer's own dialogs and boxes: the active form's window, else the main form's
// (nullptr when none is shown).
QWidget* OwnerWidget();
// The form a host widget shows, nullptr for other widgets.
TCustomForm* FormOfWidget(const QWidget* w);

}  // namespace qthost
