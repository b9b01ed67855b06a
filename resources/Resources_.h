#pragma once
#include <string>

// Registers the program's built-in resources (the image strip "TOOLIMG", the
// sort arrows "PFEILUP", "PFEILDO", "PFEILNIX" and the program icon "MAINICON") in the layer's
// resource registry. Called once at start, before the image set is loaded; calling it again
// does no harm. The program icon becomes the application's icon (title bars, logos) and the
// icon the desktop association installs.
void RegisterBuiltinResources();
// PNG bytes of the program icon at 16, 32, 48 or 256 pixels; empty for other sizes.
std::string ProgramIconPng(int px);
