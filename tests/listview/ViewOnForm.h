#pragma once

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"

namespace testsupport {

// A list view named "lv" on a new form with the given bounds; the form owns the view, the caller
// deletes the form.
inline Tmylistview* ViewOnForm(TForm*& form, const TRect& formBounds, const TRect& viewBounds) {
  form = new TForm(nullptr);
  form->SetBounds(formBounds.Left, formBounds.Top, formBounds.Width(), formBounds.Height());
  auto* view = new Tmylistview(form);
  view->SetName("lv");
  view->SetParent(form);
  view->SetBounds(viewBounds.Left, viewBounds.Top, viewBounds.Width(), viewBounds.Height());
  return view;
}

}  // namespace testsupport
