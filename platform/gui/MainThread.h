#pragma once
// Calls handed to the main thread from another thread.
#include <functional>

// Runs Fn on the main thread in a later round of the message loop; callable from any thread.
// Dropped when no application object exists.
void QueueOnMainThread(std::function<void()> Fn);
