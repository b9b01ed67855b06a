#pragma once
// Start-up and shutdown of the style, the language collector, the message seams and the timer
// list, in that order (the main block calls them once).
void InitToolUnits();
void DoneToolUnits();
