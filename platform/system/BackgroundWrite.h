#pragma once
// Atomic replacements of host files (WriteFileAtomicEx) on one worker thread, in the order
// they were asked for, so that a slow disk does not hold the caller.
#include <functional>
#include <string>

// Runs on the worker thread once the write has finished: ok, and what failed.
using TBackgroundWriteDone = std::function<void(bool Ok, const std::string& Error)>;

// Queues the write of bytes to hostPath (the existing file's mode kept).
void WriteFileAtomicInBackground(std::string hostPath, std::string bytes, TBackgroundWriteDone done);
// Blocks until every queued write has finished and its done has returned.
void WaitForBackgroundWrites();
// A queued write has not finished yet.
bool BackgroundWritesPending();
