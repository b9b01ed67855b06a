#pragma once
// The date picker's X tests: a real X server with openbox and xdotool, the style images and the
// picker installed, and an owner form for the date fields that open it.
#include <string>
#include <vector>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_picker.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/XSuite.h"

namespace pickerx {

using testsupport::WaitFor;

constexpr int kGuardMs = testsupport::XServer::kGuardMs;

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

inline std::string Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return testsupport::XServer::Output(args);
}

inline tKalender* CalendarOf(TCustomForm* form) { return dynamic_cast<tKalender*>(form->FindComponent("Kalender")); }

class DatePickerXSuite : public testsupport::XSuite {
 protected:
  static void SetUpTestSuite() {
    StartX({"/usr/bin/xdotool"});
    testsupport::LoadStyleImages();
    InstallDatePicker();
  }
  static void TearDownTestSuite() {
    testsupport::FreeStyleImages();
    StopX();
  }
  // The owner form, not yet shown, with the program's title.
  void MakeOwner(const char* caption) {
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "https://pelorin.example";
    owner = new TForm(nullptr);
    owner->SetCaption(caption);
    owner->SetBounds(20, 20, 300, 120);
  }
  TEdit2* DateField(int top) {
    auto* e = new TEdit2(owner);
    e->SetParent(owner);
    e->SetNa_typ(na_datum);
    e->SetBounds(10, top, 120, 22);
    return e;
  }
  // Shows the owner as the main form with the focus in `field`, and waits for the host's activation.
  void ShowOwner(TEdit2* field) {
    Application()->SetMainForm(owner);
    owner->Show();
    owner->FocusControl(field);
    ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(owner).Active; }, kGuardMs));
  }
  void DropOwner() {
    testhooks::ClearModalHooks();
    if (!owner) return;
    Application()->SetMainForm(nullptr);
    delete owner;
    owner = nullptr;
  }

  TForm* owner = nullptr;
};

}  // namespace pickerx
