// The program's main block: unit start-up, program start, the windows, the message loop,
// and the finalisations in reverse order.
#include "catalogue/NeueDatei_window.h"
#include "catalogue/Pelor_.h"
#include "controls/DirDialog_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_button_msgparts.h"
#include "controls/tool_start_bild.h"
#include "platform/gui/Forms.h"
#include "platform/system/Process.h"
#include "resources/Resources_.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tools_init.h"
#include "services/tools_style.h"

int main(int argc, char** argv) {
  InitProcess(argc, argv, "pelorin");
  Application()->Initialize();

  // Library units: style, language collector, message seams, image set.
  InitToolUnits();
  RegisterBuiltinResources();
  LoadToolImages();
  UseLibraryMessageBoxParts();

  ProgrammInfo.Name = "Pelorin";
  ProgrammInfo.Title = "Pelorin";
  Stil.Modern = true;
  ProgramStart(true);

  Application()->Title = ProgrammInfo.Title;
  // The main window first: it becomes the application's main form.
  Mainform = Application()->CreateForm<TMainform>();
  Mainform->NeueDateiWindow = Application()->CreateForm<TNeueDatei>();
  DirDialog = Application()->CreateForm<TDirDialog>();
  WartenForm = Application()->CreateForm<TWartenForm>();
  if (Application()->MainForm() == WartenForm) Application()->SetMainForm(nullptr);
  // The windows are complete: column setup and focus moves may run.
  Starting = false;

  if (Application()->MainForm()) {
    Application()->Run();
  } else {
    LogLine("Kein Hauptfenster: Programm endet.", 0);
  }

  RunFinalizations();
  FreeToolImages();
  DoneToolUnits();
  return 0;
}
