#pragma once
// One worker thread for the program's background writes: jobs run in the order they were
// given, so that a slow disk does not hold the caller.
#include <functional>

// Queues the job. In a child made by fork() after the thread started, the job runs at once.
void RunInBackground(std::function<void()> Job);
// Blocks until every queued job has finished (called by a job: returns at once).
void WaitForBackgroundJobs();
// A queued job has not finished yet.
bool BackgroundJobsPending();
