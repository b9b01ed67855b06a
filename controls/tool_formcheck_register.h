#pragma once
// Tells the form check how the library's input controls, tab sheets and frames are checked.
// The program start calls it once; calling it again does no harm.
void RegisterFormCheckControls();
