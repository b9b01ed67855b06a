// The program's main block: unit start-up, program start, the windows, the message loop,
// and the finalisations in reverse order.
#include "catalogue/Archivinfo_.h"
#include "catalogue/Info_.h"
#include "catalogue/NeueDatei_window.h"
#include "catalogue/Pelor_.h"
#include "catalogue/Pelorin_units.h"
#include "catalogue/SuchText_.h"
#include "catalogue/abziehen_.h"
#include "catalogue/einstell_window.h"
#include "controls/DirDialog_.h"
#include "controls/WartenForm_.h"
#include "controls/tool_start_bild.h"
#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/system/Process.h"
#include "printing/Druckerform_.h"
#include "printing/WasDruck_.h"
#include "resources/Resources_.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tools_init.h"
#include "services/tools_style.h"

int main(int argc, char** argv) {
  InitProcess(argc, argv, "pelorin");
  Application()->Initialize();

  StartLibraryUnits();

  ProgrammInfo.Name = "Pelorin";
  ProgrammInfo.Title = "Pelorin";
  Stil.Modern = true;
  ProgramStart(true);
  // The main window's unit ends the run before the service layer does: two closing log lines.
  AddFinalization(ProgramEnd);

  Application()->Title = ProgrammInfo.Title;
  // The windows in their order; the main window first: it becomes the application's main form.
  Mainform = Application()->CreateForm<TMainform>();
  WasDruckform = Application()->CreateForm<TWasDruckform>();
  Druck = Application()->CreateForm<TDruck>();
  Mainform->ArchivInfoWindow = Application()->CreateForm<TArchivInfoForm>();
  Mainform->NeueDateiWindow = Application()->CreateForm<TNeueDatei>();
  SuchForm = Application()->CreateForm<TSuchForm>();
  DirDialog = Application()->CreateForm<TDirDialog>();
  AbziehForm = Application()->CreateForm<TAbziehForm>();
  Mainform->EinstellWindow = Application()->CreateForm<Teinstellform>();
  // Its creation runs the setup check; a run that does not go on ends there.
  InfoForm = Application()->CreateForm<TInfoForm>();
  WartenForm = Application()->CreateForm<TWartenForm>();
  if (Application()->MainForm() == WartenForm) Application()->SetMainForm(nullptr);
  // The windows are complete: column setup and focus moves may run.
  Starting = false;

  if (Application()->MainForm()) {
    Application()->Run();
  } else {
    LogLine("Kein Hauptfenster: Programm endet.", 0);
  }

  // The application's windows go, the last made first, while the log and the images still
  // stand: their destructors clean up (the print window removes the PDFs it made for mails).
  Application()->SetMainForm(nullptr);
  Application()->DestroyComponents();

  RunFinalizations();
  FreeToolImages();
  DoneToolUnits();
  return 0;
}
