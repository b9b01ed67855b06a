#pragma once
// Owning pointer lists and the guarded timer.
#include <cstddef>

#include "platform/classes/Classes.h"
#include "platform/gui/Component.h"
#include "platform/gui/Timer.h"
#include "platform/text/DateTime.h"

// Memory blocks of the lists: zeroed on allocation, released with FreeMem.
void* AllocMem(size_t size);
void FreeMem(void* block);

// A pointer list that can own its items: as memory blocks (FreeMemItems, released through
// DisposeMem) or as objects (FreeObjectItems, deleted as TObject). FreeMemItems wins when both
// are set; nullptr items are skipped. The inherited Delete of one slot never frees.
class TList2 : public TList {
 public:
  TList2() = default;
  ~TList2() override;

  bool FreeMemItems = false;
  bool FreeObjectItems = false;
  // How a memory block is released; records with members of their own set a typed one.
  void (*DisposeMem)(void* block) = &FreeMem;

  // Releases the items as the switches say, then empties the list.
  void Clear();
  void ClearFreeMem();
  void ClearObjects();
  // Releases the item as the switches say, then deletes the slot.
  void DeleteItem(int index);
  // DeleteItem at the item's index; the index it had, -1 (nothing done) when absent.
  int Remove(void* item);
  // Appends the other list's items (no copies).
  void AddList(const TList& other);
  void Exchange(int index1, int index2);
  // Moves count items starting at from so that they stand before the item that was at to;
  // a target beyond the end appends. Nothing when from = to, from < 0, or from < to <= from +
  // count.
  void MoveItems(int from, int to, int count);

 private:
  void ReleaseItem(void* item);
};

// A thin object around a TList2 with its own ownership switches, handed to the inner list on
// Clear.
class tmylist : public TObject {
  PELORIN_CLASS(tmylist, TObject)
 public:
  tmylist();
  ~tmylist() override;
  tmylist(const tmylist&) = delete;
  tmylist& operator=(const tmylist&) = delete;

  TList2* List;  // owned; reached directly
  bool FreeMemItems = false;
  bool FreeObjectItems = false;

  virtual int GetCount() const;
  virtual void Clear();
};

// A tmylist that owns its items as memory blocks.
class tmylistDispose : public tmylist {
  PELORIN_CLASS(tmylistDispose, tmylist)
 public:
  tmylistDispose();
};

// A timer whose event runs inside an exception guard: an exception is written to the trace
// log as "Exception Timer: " + Name and dropped; the timer ticks on. Every TmyTimer is in one
// program-wide list.
class TmyTimer : public TTimer {
  PELORIN_CLASS(TmyTimer, TTimer)
 public:
  explicit TmyTimer(TComponent* owner);
  ~TmyTimer() override;

  // Takes the place of the inherited event, which stays pointed at DoTimer.
  TNotifyEvent OnTimer;
  // Time of the last tick; -1.0 before the first.
  TDateTime LastRun = -1.0;

  void DoTimer();
};

// The list of all TmyTimer objects (no ownership); nullptr before the first timer and after
// FreeTimerList.
TList2* TimerList();
// Shutdown of the services: frees the timer list (timers left alive stay harmless).
void FreeTimerList();
