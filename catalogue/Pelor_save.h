#pragma once
// Saving of the collection and the settings while the program runs. A change reaches the ini
// file within about a second: the first change of a burst arms a timer, and its end writes
// everything once. The main thread reads the file afresh and fills in its lines; the safe save
// (temporary file, sync, rename) runs on the background writer. The first failure of a run is
// told to the user, every failure is logged.
#include <functional>
#include <memory>

#include "platform/text/AnsiText.h"

class TIniFile2;

class TCollectionSaver {
 public:
  // From a change to the write that takes it.
  static constexpr unsigned kDelayMs = 500;

  TCollectionSaver();
  ~TCollectionSaver();
  TCollectionSaver(const TCollectionSaver&) = delete;
  TCollectionSaver& operator=(const TCollectionSaver&) = delete;

  // The ini file (Windows form).
  AnsiString FileName;
  // Writes the state to keep into the file's lines (main thread).
  std::function<void(TIniFile2& Ini)> Fill;
  // Starts the one-shot timer that calls Flush after Ms milliseconds.
  std::function<void(unsigned Ms)> Arm;
  // Hands a call from the writer's thread to the main thread; unset: called on the writer's
  // thread (a caller without message loop, which then waits with Wait).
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
  bool Pending() const { return dirty_; }

 private:
  void Written(bool Ok, const AnsiString& Error);
  void Failed();

  struct Token {
    bool alive = true;
  };
  std::shared_ptr<Token> token_;
  bool dirty_ = false, armed_ = false, writing_ = false, told_ = false, stopped_ = false;
};
