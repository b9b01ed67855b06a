#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

namespace testsupport {

// An entry with a short-cut on the form's main menu (made and set when the form has none); each
// click counts up `clicks`.
inline TMenuItem* AddShortCutEntry(TForm* form, const AnsiString& caption, TShortCut key, int& clicks) {
  TMainMenu* menu = form->Menu();
  if (!menu) menu = new TMainMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption(caption);
  item->OnClick = [&clicks](TObject*) { ++clicks; };
  item->ShortCut = key;
  menu->Items()->Add(item);
  if (!form->Menu()) form->SetMenu(menu);
  return item;
}

}  // namespace testsupport
