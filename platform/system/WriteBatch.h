#pragma once
// Copies made while a write batch lives skip their own flush to the disk; Close flushes them all
// at once (one sync of each file system they went to) and says whether they reached it. A
// source must not be deleted before then (moves flush their copies themselves). Batches nest;
// the outermost one syncs.
class TWriteBatch {
 public:
  TWriteBatch();
  ~TWriteBatch();  // closes the batch when Close was not called
  TWriteBatch(const TWriteBatch&) = delete;
  TWriteBatch& operator=(const TWriteBatch&) = delete;
  bool Close();

 private:
  bool open_ = true;
};
