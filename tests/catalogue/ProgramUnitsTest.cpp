// The start-up of the library units as the main block runs it: what it installs works in a
// window as a user reaches it.
#include <gtest/gtest.h>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_mond.h"
#include "catalogue/Pelorin_units.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "services/Utili2_start.h"

namespace {

TEST(ProgramUnits, ADateFieldOpensThePickerAndItsMoonButtonTheSunAndMoonWindow) {
  StartLibraryUnits();
  ProgrammInfo.MoonCity = "Deutschland - Berlin";
  SetFakeNow(EncodeDate(2021, 6, 21) + 0.5);
  TForm host(nullptr, 0);
  host.SetClientSize(300, 100);
  auto* field = new TEdit2(&host);
  field->SetParent(&host);
  field->SetNa_typ(na_datum);
  field->SetBounds(10, 10, 120, 22);
  field->SetDateTime(EncodeDate(2021, 8, 10));
  host.Show();

  // The button with the mouse: the picker, and from its calendar the sun and moon window.
  WideString moonDate;
  int pickers = 0;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    ++pickers;
    auto* k = r.Form ? dynamic_cast<tKalender*>(r.Form->FindComponent("Kalender")) : nullptr;
    EXPECT_NE(k, nullptr);
    if (!k) return mrCancel;
    EXPECT_DOUBLE_EQ(k->Datum(), EncodeDate(2021, 8, 10));
    testhooks::PushModalAnswer([&](TModalRequest& m) {
      auto* mond = dynamic_cast<TMondform*>(m.Form);
      EXPECT_NE(mond, nullptr);
      if (mond) moonDate = mond->datum->Text();
      return mrOk;
    });
    Tmybtn* b = k->BtnMond();
    testhooks::Click(b, b->Width() / 2, b->Height() / 2);
    return mrCancel;
  });
  Tmybtn* button = field->ImageButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->Visible());
  testhooks::Click(button, button->Width() / 2, button->Height() / 2);
  EXPECT_EQ(pickers, 1);
  EXPECT_EQ(moonDate, u"10.08.2021");

  // F4 in the field: the picker again; its choice goes into the field.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    ++pickers;
    auto* k = r.Form ? dynamic_cast<tKalender*>(r.Form->FindComponent("Kalender")) : nullptr;
    if (k) k->SetDatum(EncodeDate(2021, 8, 12));
    return mrOk;
  });
  field->SetFocus();
  testhooks::HostKey(&host, VK_F4);
  EXPECT_EQ(pickers, 2);
  EXPECT_EQ(field->Text(), u"12.08.2021");
  testhooks::ClearModalHooks();
  SetFakeNow(0);
}

}  // namespace
