// A table job of three pages for the print tests, rendered as showing does.
#pragma once

#include <string>

#include "printing/Druckerform_.h"

namespace testsupport {

inline void FillThreePageJob(TDruck& form) {
  form.ResetJob();
  form.SetHeaderTexts("Pelorin", "", "", "???");
  form.AddTableSpec("0,50,-20,-25");
  for (int k = 0; k < 110; ++k) form.AddLine("Bild" + std::to_string(k) + ".jpg|1.024|01.03.2004");
  form.KeptCopy = form.Job.Lines;
  form.RenderJob();
}

}  // namespace testsupport
