#pragma once
// One program writing a data folder: a lock file there (flock, freed by the kernel when the
// process ends, so a killed program leaves nothing stale) names the user and the machine of
// the program that holds it. The single-instance lock is per user and machine; this one is
// for a folder that several users or machines reach (a stick, a share).
#include "platform/text/AnsiText.h"

// Acquired: this process holds it. Held: another program does, named in Holder. Unavailable:
// the file cannot be made or the file system has no locks (the caller goes on as before).
enum class TFolderLock { Acquired, Held, Unavailable };
struct TFolderLockHolder {
  AnsiString User, Machine;
};
// FileName: Windows form. A lock held already for another file is given up first.
TFolderLock TryFolderLock(const AnsiString& FileName, TFolderLockHolder& Holder);
void ReleaseFolderLock();
