#pragma once
// Registers the program's built-in resources (the image strip "TOOLIMG" and the
// sort arrows "PFEILUP", "PFEILDO", "PFEILNIX") in the layer's
// resource registry. Called once at start, before the image set is loaded; calling it again
// does no harm.
void RegisterBuiltinResources();
