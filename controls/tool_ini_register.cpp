/*
 * Runs the five registrations that give the library's data controls ini load and save.
 */
#include "controls/tool_ini_register.h"

#include "controls/tool_FarbDialog_combo.h"

void RegisterControlIniHandlers() {
  RegisterCheckboxIniHandlers();
  RegisterMemoIniHandlers();
  RegisterEditIniHandlers();
  RegisterRadiogroupIniHandlers();
  RegisterColorComboIni();
}
