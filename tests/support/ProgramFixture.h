#pragma once
// Suite set-up shared by the control, list-view, printing and catalogue tests: the embedded
// resources, the tool image strip as the style's images and the language collector.
// Header-only: the support library itself links nothing but GoogleTest.
#include "controls/tool_start_bild.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace testsupport {

inline void LoadStyleImages() {
  RegisterBuiltinResources();
  LoadToolImages();
  Stil.Images = ToolImages;
}

inline void FreeStyleImages() {
  Stil.Images = nullptr;
  FreeToolImages();
}

// The images and the language collector, as the program has them after its start.
inline void StartProgramParts() {
  LoadStyleImages();
  CreateSprachcollector();
}

inline void StopProgramParts() {
  FreeSprachcollector();
  FreeStyleImages();
}

}  // namespace testsupport
