#pragma once
// Work that runs between the loop's rounds of messages (a copy of many files) asks whether the
// host ends the run: an end signal (SIGTERM, SIGHUP) that came since the loop last looked is
// taken now, so the work can stop at once; afterwards Application()->HostEnding() is set.
bool HostEndPending();
