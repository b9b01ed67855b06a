#pragma once
// Qt side of the forms, for the layer's own code and tests: the host widget of a form.
class QWidget;
class TCustomForm;

namespace qthost {

// The form's host widget, made when missing.
QWidget* HostWidget(TCustomForm* form);

}  // namespace qthost
