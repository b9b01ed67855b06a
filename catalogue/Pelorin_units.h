#pragma once
// The start-up of the library units, in the order the main block runs it: print objects,
// streamed view items, style, language collector, message seams, form-check controls, ini
// handlers of the controls, image set and the date picker behind every date field.
void StartLibraryUnits();
