#pragma once
// Saving of the collection and the settings while the program runs. A change reaches the ini
// file within about a second: the first change of a burst arms a timer, and its end takes a copy
// of the state to keep on the main thread. A background thread reads the file afresh, fills that
// copy into its lines and writes it through the safe save (temporary file, sync, rename). The
// first failure of a run is told to the user, every failure is logged.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/text/AnsiText.h"

class TIniFile2;
class TArchiveCollection;
struct TEinstellungen;
struct TMainSettings;

class TCollectionSaver {
 public:
  // From a change to the write that takes it.
  static constexpr unsigned kDelayMs = 500;
  // Writes a copy of the state into an ini file's lines; it runs on the background thread and
  // reaches nothing but what it holds.
  using TFill = std::function<void(TIniFile2& Ini)>;

  TCollectionSaver();
  ~TCollectionSaver();
  TCollectionSaver(const TCollectionSaver&) = delete;
  TCollectionSaver& operator=(const TCollectionSaver&) = delete;

  // The ini file (Windows form).
  AnsiString FileName;
  // Takes the state to keep (main thread).
  std::function<TFill()> Take;
  // Starts the one-shot timer that calls Flush after Ms milliseconds.
  std::function<void(unsigned Ms)> Arm;
  // Hands a call from the background thread to the main thread; unset: called on the
  // background thread (a caller without message loop, which then waits with Wait).
  std::function<void(std::function<void()>)> Post;
  // Tells the user of the first failure of the run that the ini file's own warning did not
  // name already (a read-only file is named by it).
  std::function<void(const AnsiString& FileName)> Tell;

  // Something to keep changed: written within kDelayMs and the time of the write.
  void Changed();
  // The timer's end: writes when something changed and no write is under way (that one's end
  // arms the timer again).
  void Flush();
  // Blocks until the write under way is on disk; no more writes after Stop.
  void Wait();
  void Stop();
  // The user was told of a failure in this run.
  bool Told() const { return told_; }
  bool Writing() const { return writing_; }

 private:
  enum class TOutcome { Written, Unchanged, Failed, Packed };
  void Done(TOutcome Outcome, const AnsiString& Error, const TFill& Fill);
  void Failed();

  struct Token {
    bool alive = true;
  };
  std::shared_ptr<Token> token_;
  bool dirty_ = false, armed_ = false, writing_ = false, told_ = false, stopped_ = false;
  // The ini file's saves before the write under way: one on the main thread during it comes
  // after it (the save waits) and wrote lines read before it, so the state is written again.
  uint64_t savesBefore_ = 0;
};

// A copy of the settings, the window's keys and the collection that writes them as the close
// does.
TCollectionSaver::TFill KeptStateFill(const TEinstellungen& Settings, const TMainSettings& Main,
                                      const TArchiveCollection& Collection);
