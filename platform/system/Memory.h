#pragma once
// Memory the program has freed goes back to the host: after a large view is left, its pages
// leave the resident set instead of waiting in the allocator for the next use.
void ReleaseFreeMemory();
