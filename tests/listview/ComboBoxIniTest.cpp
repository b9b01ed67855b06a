// The combo box in the ini walk of a window: a read-only box keeps its item index, an open one
// its typed text.
#include <gtest/gtest.h>

#include "controls/tool_ini_register.h"
#include "listview/tool_view_combo.h"
#include "platform/gui/Forms.h"
#include "services/tool_inifile_.h"

TEST(ComboBoxIni, ReadAndWrittenWithTheWindow) {
  RegisterControlIniHandlers();
  RegisterComboBoxIni();
  TForm form(nullptr);
  auto* fixed = new TMyComboBox(&form);
  fixed->SetName("Auswahl");
  fixed->NameFeld = "Auswahl";
  for (const char16_t* s : {u"eins", u"zwei", u"drei"}) fixed->AddItem(s);
  fixed->SetReadOnly(true);
  auto* open = new TMyComboBox(&form);
  open->SetName("Ort");
  open->NameFeld = "Ort";
  open->AddItem(u"Berlin");
  auto* unnamed = new TMyComboBox(&form);  // no NameFeld: not stored
  unnamed->SetText(u"bleibt");

  fixed->SetItemIndex(2);
  open->SetText(u"Hamburg");
  TIniFile2 ini("");
  ini.WriteControls(&form, "Opt", false);
  EXPECT_EQ(ini.Lines()->Text(), "[Opt]\r\nAuswahl=2\r\nOrt=Hamburg\r\n");

  fixed->SetItemIndex(0);
  open->SetText(u"Bonn");
  ini.ReadControls(&form, "Opt", false);
  EXPECT_EQ(fixed->ItemIndex(), 2);
  EXPECT_EQ(WideToAnsi(open->Text()), "Hamburg");

  // Missing keys: the first item and the empty text.
  TIniFile2 empty("");
  empty.ReadControls(&form, "Opt", false);
  EXPECT_EQ(fixed->ItemIndex(), 0);
  EXPECT_EQ(WideToAnsi(open->Text()), "");
  EXPECT_EQ(WideToAnsi(unnamed->Text()), "bleibt");
}
