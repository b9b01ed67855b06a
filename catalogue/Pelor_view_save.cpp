// The main window's saving while it runs: what its close writes without asking reaches the ini
// file within about a second of a change (catalogue/Pelor_save.h).
#include "catalogue/Pelor_.h"
#include "listview/tool_view_.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/MainThread.h"
#include "platform/gui/Timer.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_msgbox.h"

void TMainform::WireSaving() {
  SaveTimer = new TTimer(this);
  SaveTimer->SetName("SaveTimer");
  SaveTimer->SetEnabled(false);
  SaveTimer->OnTimer = [this](TObject*) {
    SaveTimer->SetEnabled(false);
    saver_.Flush();
  };
  // A copy: the background thread fills it into the file while the window goes on.
  saver_.Take = [this]() -> TCollectionSaver::TFill { return KeptStateFill(settings_, main_, collection_); };
  saver_.Arm = [this](unsigned ms) {
    SaveTimer->SetInterval(ms);
    SaveTimer->SetEnabled(true);
  };
  saver_.Post = [](std::function<void()> fn) { QueueOnMainThread(std::move(fn)); };
  saver_.Tell = [](const AnsiString& file) {
    AnsiString text = A("Die Einstellungen konnten nicht in der Datei %a gespeichert werden.");
    text.replace(text.find("%a"), 2, file);
    MessageDialog(text, mtError, mbOK);
  };
}

void TMainform::CollectionChanged() {
  if (!started_ || closed_ || Terminating || shared_) return;
  saver_.Changed();
}

void TMainform::WriteKeptState(TIniFile2& Ini) {
  settings_.SaveSettings(Ini);
  main_.Save(Ini);
  collection_.Save(Ini);
}
