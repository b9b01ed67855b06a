#pragma once
// A suite of the program's windows under the suite's real X server: the server started once
// the tools are there, with the program's images and language collector, and both stopped
// after the last test. Each test still skips with NotHere() where the server cannot run.
#include <initializer_list>

#include "tests/support/ProgramFixture.h"
#include "tests/support/XSuite.h"

namespace testsupport {

class ProgramXSuite : public XSuite {
 protected:
  static void StartSuite(std::initializer_list<const char*> tools, bool windowManager = true,
                         XServer::Desk desk = XServer::Desk::OneMonitor) {
    StartX(tools, {}, windowManager, desk);
    StartProgramParts();
  }
  static void TearDownTestSuite() {
    StopProgramParts();
    StopX();
  }
};

}  // namespace testsupport
