#pragma once
// One running copy per user: a lock file (flock, freed by the kernel when the process ends) in
// $XDG_RUNTIME_DIR, else the private temp folder, and a local socket beside it on which the
// first copy hears a second one asking it to come to the front.
#include <functional>
#include <string>

// Acquired: this process now holds the lock (the first copy) and listens for activation.
// Running: another copy holds it. Unavailable: no lock file can be made (logged).
// name: the program's internal name; empty = ProgramName().
enum class TInstanceLock { Acquired, Running, Unavailable };
TInstanceLock TryInstanceLock(const std::string& name = "");
// True for Acquired.
bool AcquireInstanceLock(const std::string& name = "");
// True when another process holds the lock (checked without taking it).
bool InstanceLockHeld(const std::string& name = "");
// Second copy: asks the first to come to the front; true when it answered.
bool ActivateFirstInstance(const std::string& name = "");
// First copy, from the message loop: true once for every activation asked since the last poll.
bool PollActivation();
// The first copy's listening socket (readable while an ask waits), -1 when it has none; the
// loop watches it instead of polling.
int InstanceSocket();
// Runs just before ReleaseInstanceLock closes the socket, so that a watcher lets go of it.
void SetInstanceSocketCloseHook(std::function<void()> hook);
// Gives the lock and the socket up (hand-over to another copy).
void ReleaseInstanceLock();
// Host paths used (for tests and logs); empty when there is no private folder for them.
std::string InstanceLockPath(const std::string& name = "");
std::string InstanceSocketPath(const std::string& name = "");
