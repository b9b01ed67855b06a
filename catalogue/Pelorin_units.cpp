#include "catalogue/Pelorin_units.h"

#include "calendar/tool_kalender_picker.h"
#include "controls/tool_button_msgparts.h"
#include "controls/tool_formcheck_register.h"
#include "controls/tool_ini_register.h"
#include "controls/tool_start_bild.h"
#include "listview/tool_view_.h"
#include "listview/tool_view_combo.h"
#include "printing/druck_objects_.h"
#include "resources/Resources_.h"
#include "services/tools_init.h"

void StartLibraryUnits() {
  RegisterPrintObjects();
  RegisterViewClasses();
  InitToolUnits();
  RegisterBuiltinResources();
  LoadToolImages();
  UseLibraryMessageBoxParts();
  RegisterFormCheckControls();
  RegisterControlIniHandlers();
  RegisterComboBoxIni();
  // A date field's button opens the calendar, whose sun and moon button the sun and moon window.
  InstallDatePicker();
}
