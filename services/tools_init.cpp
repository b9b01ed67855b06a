/*
 * Startup sets the modern style, creates the language collector and installs the message seams;
 * shutdown frees the collector, timer list and check-control list.
 */
#include "services/tools_init.h"

#include "services/tools_formcheck.h"
#include "services/tools_lists.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

void InitToolUnits() {
  Stil.Modern = true;
  SetDefaultStil();
  CreateSprachcollector();
  InstallMessageSeams();
}

void DoneToolUnits() {
  FreeSprachcollector();
  FreeTimerList();
  FreeCheckcontrolList();
}
