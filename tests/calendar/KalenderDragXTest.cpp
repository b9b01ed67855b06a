// Drags across the turn of the year in the date picker's year view, under a real X server and
// openbox with the host's pointer (xdotool): the days under the pointer are those the layout
// showed when the drag began, so a drag over the grey days of the neighbouring year ends on the
// day where the pointer is let go, for one date and for a range of coupled fields. Skipped where
// Xvfb, openbox or xdotool are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/calendar/DatePickerXSuite.h"

namespace {

using namespace pickerx;

class KalenderDragX : public DatePickerXSuite {
 protected:
  void SetUp() override {
    if (const std::string why = NotHere(); !why.empty()) GTEST_SKIP() << why;
    MakeOwner("Datumsfelder");
    von = DateField(10);
    bis = DateField(40);
    ShowOwner(von);
  }
  void TearDown() override {
    if (owner) SetDateRangeFields(von, nullptr);
    DropOwner();
  }

  // F4 in the start field opens the picker; the pointer goes down on the first day, passes the
  // centre of every day of `days` as the layout at the press shows them, and is let go on the
  // last; Enter takes the choice.
  void DragInPicker(const std::vector<TDateTime>& days) {
    bool ran = false;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      ran = true;
      TCustomForm* picker = r.Form;
      tKalender* k = CalendarOf(picker);
      EXPECT_NE(nullptr, k);
      if (!k) return int(mrCancel);
      EXPECT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(picker).Active; }, kGuardMs));
      const std::string id = std::to_string(testhooks::HostWindowOf(picker).Id);
      std::vector<TPoint> at;
      for (TDateTime day : days) {
        const TRect cell = k->DayRect(day);
        EXPECT_LT(cell.Left, cell.Right) << DateToStr(day) << " is not shown";
        at.push_back(TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
      }
      auto move = [&](TPoint p) {
        Xdotool({"mousemove", "--window", id, std::to_string(p.X), std::to_string(p.Y)});
        testsupport::Settle(80);
      };
      move(at.front());
      Xdotool({"mousedown", "1"});
      for (const TPoint& p : at) move(p);
      Xdotool({"mouseup", "1"});
      EXPECT_TRUE(WaitFor([&] { return k->Datum() == days.back(); }, kGuardMs))
          << "the drag ended on " << DateToStr(k->Datum()) << ", not on " << DateToStr(days.back());
      Xdotool({"mousemove_relative", "--", "0", "300"});
      Xdotool({"key", "Return"});
      EXPECT_TRUE(WaitFor([&] { return picker->ModalResult() == mrOk; }, kGuardMs)) << "Enter did not close the picker";
      return int(mrNone);
    });
    Xdotool({"key", "F4"});
    ASSERT_TRUE(WaitFor([&] { return ran; }, kGuardMs)) << "F4 in the date field opened no picker";
    ASSERT_TRUE(WaitFor([&] { return testhooks::HostWindowOf(owner).Active; }, kGuardMs));
  }

  TEdit2* von = nullptr;
  TEdit2* bis = nullptr;
};

std::vector<TDateTime> Days(TDateTime from, TDateTime to) {
  std::vector<TDateTime> out;
  for (TDateTime d = from; from <= to ? d <= to : d >= to; d += from <= to ? 1 : -1) out.push_back(d);
  return out;
}

// Rightward along the last row of December into January, leftward along the first row of
// January into December: the one date and the range.
TEST_F(KalenderDragX, DragsAcrossTheTurnOfTheYearEndWhereThePointerIsLetGo) {
  struct Case {
    TDateTime start, from, to;
    const char16_t *von, *bis;
  } cases[] = {{D(2025, 12, 15), D(2025, 12, 27), D(2026, 1, 4), u"27.12.2025", u"04.01.2026"},
               {D(2025, 1, 15), D(2025, 1, 3), D(2024, 12, 30), u"30.12.2024", u"03.01.2025"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(DateToStr(c.from) + " to " + DateToStr(c.to));
    SetDateRangeFields(von, nullptr);
    von->SetDateTime(c.start);
    bis->SetText(u"");
    DragInPicker(Days(c.from, c.to));
    EXPECT_EQ(von->Text(), AnsiToWide(DateToStr(c.to))) << "one date";

    SetDateRangeFields(von, bis);
    von->SetDateTime(c.start);
    bis->SetDateTime(c.start);
    DragInPicker(Days(c.from, c.to));
    EXPECT_EQ(von->Text(), c.von) << "the range";
    EXPECT_EQ(bis->Text(), c.bis) << "the range";
  }
}

}  // namespace
