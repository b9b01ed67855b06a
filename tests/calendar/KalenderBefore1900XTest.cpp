// The date picker under a real X server and openbox, driven by the host's keys and clicks
// (xdotool) across 1900: Page Up and Page Down, the back and next buttons and clicks on days
// before 30.12.1899 move and select as on any other date, and the weeks there have their ISO
// numbers. Skipped where Xvfb, openbox or xdotool are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/calendar/DatePickerXSuite.h"

namespace {

using namespace pickerx;

class KalenderBefore1900X : public DatePickerXSuite {
 protected:
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    MakeOwner("Datumsfeld");
    field = DateField(10);
    ShowOwner(field);
  }
  void TearDown() override { DropOwner(); }

  // A host click on a day of the picker's calendar.
  static void ClickDay(TCustomForm* picker, tKalender* k, TDateTime day) {
    const TRect r = k->DayRect(day);
    ASSERT_LT(r.Left, r.Right) << DateToStr(day) << " is not shown";
    const std::string id = std::to_string(testhooks::HostWindowOf(picker).Id);
    Xdotool({"mousemove", "--window", id, std::to_string((r.Left + r.Right) / 2),
             std::to_string((r.Top + r.Bottom) / 2), "click", "1"});
  }
  static void ClickButton(TCustomForm* picker, TControl* b) {
    const std::string id = std::to_string(testhooks::HostWindowOf(picker).Id);
    Xdotool({"mousemove", "--window", id, std::to_string(b->Left() + b->Width() / 2),
             std::to_string(b->Top() + b->Height() / 2), "click", "1"});
  }

  TEdit2* field = nullptr;
};

TEST_F(KalenderBefore1900X, KeysButtonsAndClicksWorkBefore1900) {
  field->SetDateTime(D(1900, 3, 15));
  bool ran = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    ran = true;
    TCustomForm* picker = r.Form;
    tKalender* k = CalendarOf(picker);
    EXPECT_NE(nullptr, k);
    if (!k) return int(mrCancel);
    EXPECT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(picker).Active; }, kGuardMs));
    auto waitDatum = [&](TDateTime want, const char* what) {
      EXPECT_TRUE(WaitFor([&] { return k->Datum() == want; }, kGuardMs))
          << what << ": the calendar is at " << DateToStr(k->Datum()) << ", not " << DateToStr(want);
    };
    Xdotool({"key", "Prior"});
    waitDatum(D(1899, 3, 15), "Page Up");
    Xdotool({"key", "Next"});
    waitDatum(D(1900, 3, 15), "Page Down from 1899");
    Xdotool({"key", "Prior", "Prior"});
    waitDatum(D(1898, 3, 15), "Page Up twice");
    ClickButton(picker, k->BtnNext());
    waitDatum(D(1899, 3, 15), "the next button");
    ClickButton(picker, k->BtnBack());
    waitDatum(D(1898, 3, 15), "the back button");
    ClickButton(picker, k->BtnNext());
    waitDatum(D(1899, 3, 15), "the next button again");
    // Days of 1899 by the mouse, the last one before the calendar's day 0 among them.
    for (TDateTime day : {D(1899, 6, 10), D(1899, 12, 29), D(1899, 1, 1)}) {
      ClickDay(picker, k, day);
      waitDatum(day, "a click on the day");
      Xdotool({"mousemove_relative", "--", "0", "200"});   // the next press is no double click
      testsupport::Settle(600);
    }
    // ISO weeks: 1.1.1899 is a Sunday of week 52 of 1898, 10.6.1899 in week 23, 29.12.1899 in 52.
    EXPECT_EQ(52, k->WeekNumberOf(D(1899, 1, 1)));
    EXPECT_EQ(23, k->WeekNumberOf(D(1899, 6, 10)));
    EXPECT_EQ(52, k->WeekNumberOf(D(1899, 12, 29)));
    // The first row of 1900 is week 52 of 1899 (1.1.1900 is a Monday, the row before it shows).
    Xdotool({"key", "Next"});
    waitDatum(D(1900, 1, 1), "Page Down to 1900");
    EXPECT_EQ(52, k->WeekNumberOf(D(1899, 12, 31)));
    EXPECT_EQ(1, k->WeekNumberOf(D(1900, 1, 1)));
    // Keys by the day across 30.12.1899.
    Xdotool({"key", "Left", "Left", "Left"});
    waitDatum(D(1899, 12, 29), "three days back");
    Xdotool({"key", "Escape"});
    return int(mrNone);
  });
  Xdotool({"key", "F4"});
  ASSERT_TRUE(WaitFor([&] { return ran; }, kGuardMs)) << "F4 in the date field opened no picker";
  EXPECT_EQ(u"15.03.1900", field->Text());
}

}  // namespace
