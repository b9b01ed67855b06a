/*
 * Writes the program's ini file in the background, some time after changes. Changed marks the
 * state dirty and asks Arm once for a kDelayMs delay. Flush takes a fill from Take and runs a job
 * that reads the current file, applies the fill and writes the text atomically when it changed.
 * Done runs the outcome through Post, or directly, and re-arms if changes came meanwhile. A shared
 * token lets results arriving after destruction be dropped, and Stop ends all saving after waiting
 * for running jobs.
 */
#include "catalogue/Pelor_save.h"
#include "catalogue/Pelor_collection.h"
#include "catalogue/einstell_settings.h"

#include "platform/system/BackgroundWrite.h"
#include "platform/system/Files.h"
#include "platform/system/Find.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "services/Utili2_log.h"
#include "services/tool_inifile_.h"

namespace {

// Larger ini files are not read (as the ini file itself refuses them).
constexpr size_t kMaxIniBytes = size_t(64) << 20;

// A file whose first three bytes are either of these is treated as packed; an empty or new file is
// not.
bool IsPacked(const std::string& bytes) { return bytes.compare(0, 3, "tio") == 0 || bytes.compare(0, 3, "TIO") == 0; }

}  // namespace

TCollectionSaver::TCollectionSaver() : token_(std::make_shared<Token>()) {}

TCollectionSaver::~TCollectionSaver() {
  // Cleared before waiting, so a result posted after destruction finds the token dead and never
  // calls Done.
  token_->alive = false;
  WaitForBackgroundJobs();
}

void TCollectionSaver::Changed() {
  if (stopped_) return;
  dirty_ = true;
  // Only one delay is pending at a time; while a write runs, Done re-arms instead.
  if (armed_ || writing_ || !Arm) return;
  armed_ = true;
  Arm(kDelayMs);
}

void TCollectionSaver::Flush() {
  armed_ = false;
  if (stopped_ || !dirty_ || writing_ || !Take || FileName.empty()) return;
  // Cleared before the write, so changes made during it set it again and Done writes once more.
  dirty_ = false;
  // The warning box of a read-only file comes once a run.
  if (TIniFile2::ReadOnlyRefused(FileName, !told_)) {
    Failed();
    return;
  }
  const std::string host = HostPath(FileName);
  if (host.empty()) {
    LogLine(A("Ini-Datei: Pfad nicht erreichbar: ") + FileName, 0);
    Failed();
    return;
  }
  const bool existed = FileExists(FileName);
  TFill fill = Take();
  writing_ = true;
  // If the ini file class saved in between and its SaveCount moved, Done marks the state dirty so
  // it is written again.
  savesBefore_ = TIniFile2::SaveCount();
  std::weak_ptr<Token> token = token_;
  RunInBackground([this, token, post = Post, host, existed, fill] {
    TOutcome outcome = TOutcome::Written;
    AnsiString error;
    std::string bytes;
    // An existing file that cannot be read fails the save rather than being replaced by the fill's
    // contents alone.
    if (existed && ReadRegularFile(host, bytes, kMaxIniBytes) != RegularReadResult::Ok) {
      outcome = TOutcome::Failed;
      error = A("nicht lesbar");
    } else if (IsPacked(bytes)) {
      outcome = TOutcome::Packed;
    } else {
      TIniFile2 ini("");
      ini.Lines()->SetText(TextFileToAnsi(std::move(bytes)));
      const AnsiString before = ini.Lines()->Text();
      fill(ini);
      const AnsiString after = ini.Lines()->Text();
      std::string why;
      // An existing file with unchanged text is not rewritten; a new file is always written.
      if (existed && after == before) outcome = TOutcome::Unchanged;
      else if (WriteFileAtomicEx(host, after, &why) != AtomicWriteResult::Ok) {
        outcome = TOutcome::Failed;
        error = Utf8ToAnsi(why);
      }
    }
    auto back = [this, token, outcome, error, fill] {
      if (auto t = token.lock(); t && t->alive) Done(outcome, error, fill);
    };
    // With Post set, Done runs wherever post delivers it; without it, on the background thread
    // itself.
    if (post) post(back);
    else back();
  });
}

void TCollectionSaver::Done(TOutcome Outcome, const AnsiString& Error, const TFill& Fill) {
  writing_ = false;
  if (Outcome != TOutcome::Failed && TIniFile2::SaveCount() != savesBefore_) dirty_ = true;
  if (Outcome == TOutcome::Failed) {
    LogLine(A("Ini-Datei nicht gespeichert: ") + FileName + " (" + Error + ")", 0);
    Failed();
  } else if (Outcome == TOutcome::Packed && !stopped_) {
    // A packed file is unpacked and packed again by the ini file itself, here.
    TIniFile2 ini(FileName);
    Fill(ini);
    if (!ini.Save(!told_)) {
      ini.SetModified(false);
      Failed();
    }
  }
  // Changes that arrived during the write, or a moved SaveCount, start another delay.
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

void TCollectionSaver::Wait() { WaitForBackgroundJobs(); }

void TCollectionSaver::Stop() {
  stopped_ = true;
  dirty_ = false;
  Wait();
}

TCollectionSaver::TFill KeptStateFill(const TEinstellungen& Settings, const TMainSettings& Main,
                                      const TArchiveCollection& Collection) {
  // The init-captures copy the settings, the main settings, the categories and the index, so the
  // background job reads no live state and saves them through a fresh collection.
  return [settings = Settings, main = Main, categories = Collection.Categories(),
          index = Collection.Index()](TIniFile2& ini) {
    settings.SaveSettings(ini);
    main.Save(ini);
    TArchiveCollection c;
    c.SetCategories(categories);
    c.SetIndex(index);
    c.Save(ini);
  };
}
