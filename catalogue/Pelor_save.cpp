#include "catalogue/Pelor_save.h"

#include "platform/system/BackgroundWrite.h"
#include "platform/system/Files.h"
#include "platform/system/Find.h"
#include "services/Utili2_log.h"
#include "services/tool_inifile_.h"

TCollectionSaver::TCollectionSaver() : token_(std::make_shared<Token>()) {}

TCollectionSaver::~TCollectionSaver() {
  token_->alive = false;
  WaitForBackgroundWrites();
}

void TCollectionSaver::Changed() {
  if (stopped_) return;
  dirty_ = true;
  if (armed_ || writing_ || !Arm) return;
  armed_ = true;
  Arm(kDelayMs);
}

void TCollectionSaver::Flush() {
  armed_ = false;
  if (stopped_ || !dirty_ || writing_ || !Fill || FileName.empty()) return;
  dirty_ = false;
  TIniFile2 ini(FileName);
  const bool existed = FileExists(FileName);
  const AnsiString before = ini.Lines()->Text();
  Fill(ini);
  // What the file holds already is not written again.
  if (existed && ini.Lines()->Text() == before) {
    ini.SetModified(false);
    return;
  }
  std::weak_ptr<Token> token = token_;
  auto done = [this, token, post = Post](bool ok, const AnsiString& error) {
    auto back = [this, token, ok, error] {
      if (auto t = token.lock(); t && t->alive) Written(ok, error);
    };
    if (post) post(back);
    else back();
  };
  writing_ = true;
  // The warning box of a read-only file comes once a run.
  if (!ini.SaveInBackground(!told_, done)) {
    writing_ = false;
    ini.SetModified(false);
    Failed();
  }
}

void TCollectionSaver::Written(bool Ok, const AnsiString& Error) {
  writing_ = false;
  if (!Ok) {
    LogLine(A("Ini-Datei nicht gespeichert: ") + FileName + " (" + Error + ")", 0);
    Failed();
  }
  if (dirty_ && !armed_ && !stopped_ && Arm) {
    armed_ = true;
    Arm(kDelayMs);
  }
}

void TCollectionSaver::Failed() {
  if (told_) return;
  told_ = true;
  // A write-protected file was named by the ini file's own warning.
  const int attr = FileGetAttr(FileName);
  if (attr >= 0 && (attr & FILE_ATTRIBUTE_READONLY) != 0) return;
  if (Tell) Tell(FileName);
}

void TCollectionSaver::Wait() { WaitForBackgroundWrites(); }

void TCollectionSaver::Stop() {
  stopped_ = true;
  dirty_ = false;
  Wait();
}
