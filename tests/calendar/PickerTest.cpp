/*
 * Tests the date picker that a date field opens on F4, and the picker form used directly. Each
 * test queues a callback with PushModalAnswer. When the field or picker shows its window modally,
 * that callback receives the request, drives the calendar with keys, mouse or setters, and returns
 * a modal result. The test then checks the field text or the picker's Datum and DatumEnde. SetUp
 * fixes the clock at noon of 17.03.2021 and builds a form with two date fields, TearDown drops
 * unused answers, and a second queued answer handles the message box shown after the calendar
 * closes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_picker.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

// Midnight of the given day, built with EncodeDate.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// The text of a library box shown by a modal request.
AnsiString BoxText(TModalRequest& r) {
  // With a form, the caption of its control named lblText is read; without one, or if no such
  // control exists, the request's own text is used, so the helper serves both kinds of box.
  auto* l = r.Form ? dynamic_cast<TControl*>(r.Form->FindComponent("lblText")) : nullptr;
  return l ? l->Caption() : r.Text;
}

tKalender* CalendarOf(TModalRequest& r) {
  // Gives null when the window has no component named Kalender; only the first test checks for
  // that before use.
  return dynamic_cast<tKalender*>(r.Form->FindComponent("Kalender"));
}

TPoint CentreOf(tKalender* k, TDateTime day) {
  // Centre of the day's cell, e.g. a rect of 10,20 to 50,40 gives 30,30.
  const TRect r = k->DayRect(day);
  return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Drags over the calendar from one day to another.
void Drag(tKalender* k, TDateTime from, TDateTime to) {
  // Aufbauen runs before any DayRect lookup, as at every DayRect use in these tests.
  k->Aufbauen();
  const TPoint a = CentreOf(k, from), b = CentreOf(k, to);
  testhooks::MouseDown(k, a.X, a.Y);
  // The midpoint move puts one move event between press and release, so the drag does not jump
  // straight to its end.
  testhooks::MouseMove(k, (a.X + b.X) / 2, (a.Y + b.Y) / 2);
  testhooks::MouseMove(k, b.X, b.Y);
  testhooks::MouseUp(k, b.X, b.Y);
}

class PickerTest : public ::testing::Test {
 protected:
  // Runs once for the suite: resources and tool images are loaded, the images go to Stil, and the
  // picker is installed for date fields.
  static void SetUpTestSuite() {
    RegisterBuiltinResources();
    LoadToolImages();
    Stil.Images = ToolImages;
    InstallDatePicker();
  }
  // Title and Homepage make up the window caption checked in the first test; the fake now is noon
  // of 17.03.2021, which an empty field turns into 17.03.2021.
  void SetUp() override {
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "https://pelorin.example";
    SetFakeNow(D(2021, 3, 17) + 0.5);
    form_ = new TForm(nullptr, 0);
    form_->SetClientSize(400, 200);
    von_ = MakeDateField("von", 10);
    bis_ = MakeDateField("bis", 40);
  }
  // Answers a failed test left queued are dropped here so they cannot answer the next test's
  // window.
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete form_;
    SetFakeNow(0);
  }
  // Each field is owned by form_ and freed with it; na_datum makes it a date field, and top sets
  // its vertical place.
  TEdit2* MakeDateField(const AnsiString& name, int top) {
    auto* e = new TEdit2(form_);
    e->SetName(name);
    e->SetParent(form_);
    e->SetNa_typ(na_datum);
    e->SetBounds(10, top, 120, 22);
    return e;
  }
  TForm* form_ = nullptr;
  TEdit2* von_ = nullptr;
  TEdit2* bis_ = nullptr;
};

TEST_F(PickerTest, DateFieldButtonPicksOneDateWithKeys) {
  von_->SetDateTime(D(2021, 5, 10));
  bool asked = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    asked = true;
    EXPECT_EQ(r.Form->GetText(), "Pelorin https://pelorin.example - Kalender");
    EXPECT_EQ(r.Form->ClientWidth(), 750);
    EXPECT_EQ(r.Form->ClientHeight(), 540);
    tKalender* k = CalendarOf(r);
    EXPECT_NE(k, nullptr);
    if (!k) return mrCancel;
    EXPECT_FALSE(k->Zeitraum);
    EXPECT_TRUE(k->WochenZahlen());
    EXPECT_DOUBLE_EQ(k->Datum(), D(2021, 5, 10));
    EXPECT_DOUBLE_EQ(k->TagUnterMaus(), D(2021, 5, 10));
    // "+" and "-" move one day each, also from the number pad where the calendar steps months.
    testhooks::SendKey(k, VK_ADD);
    testhooks::SendKey(k, VK_ADD);
    testhooks::SendKey(k, VK_SUBTRACT);
    testhooks::SendChar(k, '+');
    // From 10.05. the steps are +1, +1, -1 and +1, giving 12.05.
    EXPECT_DOUBLE_EQ(k->Datum(), D(2021, 5, 12));
    testhooks::SendKey(k, VK_RETURN);
    // mrNone adds no result of its own, so the Return key sent just before decides the outcome.
    return mrNone;
  });
  // F4 opens the picker within this call, so asked is already set when it returns.
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_TRUE(asked);
  EXPECT_EQ(von_->Text(), u"12.05.2021");
}

TEST_F(PickerTest, EscapeAndCloseBoxKeepTheDates) {
  von_->SetDateTime(D(2021, 5, 10));
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    k->SetDatum(D(2022, 1, 1));
    // Escape after moving the date to 2022 leaves the field at 10.05.2021.
    testhooks::SendKey(k, VK_ESCAPE);
    return mrNone;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(von_->Text(), u"10.05.2021");

  // The close box: no result of the window's own.
  tKalender_form picker;
  picker.Datum = D(2021, 5, 10);
  picker.DatumEnde = D(2021, 5, 20);
  picker.Zeitraum = true;
  testhooks::PushModalAnswer([](TModalRequest& r) {
    CalendarOf(r)->SetDatum(D(2022, 1, 1));
    return mrCancel;
  });
  // A cancelled Execute returns false, keeps both stored dates and leaves Form null after the
  // window is gone.
  EXPECT_FALSE(picker.Execute());
  EXPECT_DOUBLE_EQ(picker.Datum, D(2021, 5, 10));
  EXPECT_DOUBLE_EQ(picker.DatumEnde, D(2021, 5, 20));
  EXPECT_EQ(picker.Form, nullptr);
}

TEST_F(PickerTest, DoubleClickClosesWithTheDayClicked) {
  von_->SetDateTime(D(2021, 5, 10));
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    k->Aufbauen();
    const TPoint p = CentreOf(k, D(2021, 5, 21));
    // A single click followed by a double click on 21.05. hands that day back.
    testhooks::Click(k, p.X, p.Y);
    testhooks::DblClick(k, p.X, p.Y);
    return mrNone;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(von_->Text(), u"21.05.2021");
}

// The calendar shows the field's date, also one of the first days the field can hold.
TEST_F(PickerTest, TheViewFollowsAnyDateOfTheField) {
  // 31.12.1899 and 31.12.2999 are the first and last dates the refusal message below names as
  // possible.
  for (TDateTime day : {D(1900, 3, 15), D(1899, 12, 31), D(2999, 12, 31)}) {
    SCOPED_TRACE(DateToStr(day));
    von_->SetDateTime(day);
    ASSERT_EQ(von_->GetDateTime(), day);
    testhooks::PushModalAnswer([day](TModalRequest& r) {
      tKalender* k = CalendarOf(r);
      EXPECT_DOUBLE_EQ(k->Datum(), day);
      EXPECT_DOUBLE_EQ(k->AnsichtDatum(), day);
      k->Aufbauen();
      const TRect cell = k->DayRect(day);
      EXPECT_GT(cell.Right, cell.Left) << "the selected day is shown";
      if (day == D(1900, 3, 15)) {
        EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/picker_1900.png"));
      }
      // Stepping on keeps it in view.
      testhooks::SendChar(k, '-');
      // One '-' moves both the date and the view a day back; the '+' after it restores the day, so
      // Return hands back the original.
      EXPECT_DOUBLE_EQ(k->AnsichtDatum(), day - 1);
      testhooks::SendChar(k, '+');
      testhooks::SendKey(k, VK_RETURN);
      return mrNone;
    });
    testhooks::SendKeyDown(von_, VK_F4);
    EXPECT_EQ(von_->GetDateTime(), day);
  }
}

// A date the field cannot hold is not handed back: OK says why and the field keeps its date.
TEST_F(PickerTest, ADateTheFieldCannotHoldIsRefusedWithAReason) {
  struct Case {
    TDateTime start;
    char step;
    const char* refused;
  } cases[] = {{D(1900, 1, 1), '-', "30.12.1899"}, {D(2999, 12, 30), '+', "01.01.3000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    von_->SetDateTime(c.start);
    AnsiString said;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      tKalender* k = CalendarOf(r);
      testhooks::SendChar(k, c.step);
      testhooks::SendChar(k, c.step);
      EXPECT_EQ(DateToStr(k->Datum()), c.refused);
      testhooks::SendKey(k, VK_RETURN);
      return mrNone;
    });
    // Answers the message box shown when Return offers the refused date; mrOk dismisses it.
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      said = BoxText(r);
      return mrOk;
    });
    testhooks::SendKeyDown(von_, VK_F4);
    EXPECT_EQ(von_->GetDateTime(), c.start);
    EXPECT_EQ(said, "Das Datum " + std::string(c.refused) +
                        A(" kann hier nicht eingetragen werden: möglich sind Daten vom 31.12.1899 bis zum 31.12.2999."));
  }
  // Coupled fields: an end date past the last one is refused as well.
  SetDateRangeFields(von_, bis_);
  von_->SetDateTime(D(2999, 12, 1));
  bis_->SetDateTime(D(2999, 12, 31));
  testhooks::PushModalAnswer([](TModalRequest& r) {
    // An end of 5.1.3000 lies past 31.12.2999, so both fields keep their dates.
    CalendarOf(r)->SetDatumEnde(D(3000, 1, 5));
    testhooks::SendKey(CalendarOf(r), VK_RETURN);
    return mrNone;
  });
  testhooks::PushModalAnswer([](TModalRequest&) { return mrOk; });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(bis_->GetDateTime(), D(2999, 12, 31));
  EXPECT_EQ(von_->GetDateTime(), D(2999, 12, 1));
  // A range dragged from before the first date: its end is refused too, not replaced by the start.
  von_->SetDateTime(D(1900, 1, 5));
  bis_->SetDateTime(D(1900, 1, 6));
  AnsiString said;
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    // The press day ends up as DatumEnde and the release day as Datum, so the end 28.12.1899 lies
    // before the first allowed date and is the one named.
    Drag(k, D(1899, 12, 28), D(1900, 1, 3));
    EXPECT_EQ(DateToStr(k->Datum()), "03.01.1900");
    EXPECT_EQ(DateToStr(k->DatumEnde()), "28.12.1899");
    testhooks::SendKey(k, VK_RETURN);
    return mrNone;
  });
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    said = BoxText(r);
    return mrOk;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(said, A("Das Datum 28.12.1899 kann hier nicht eingetragen werden: möglich sind Daten vom 31.12.1899 bis "
                    "zum 31.12.2999."));
  EXPECT_EQ(von_->Text(), u"05.01.1900");
  EXPECT_EQ(bis_->Text(), u"06.01.1900");
  SetDateRangeFields(von_, nullptr);
}

TEST_F(PickerTest, EmptyFieldStartsAtToday) {
  // Starts at -5 so that an answer that never ran shows up as a mismatch.
  TDateTime seen = -5;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    seen = CalendarOf(r)->Datum();
    return mrOk;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_DOUBLE_EQ(seen, D(2021, 3, 17));
  EXPECT_EQ(von_->Text(), u"17.03.2021");
}

TEST_F(PickerTest, RangeDraggedEitherWayComesBackEarlierFirst) {
  struct Case {
    TDateTime from, to;
  } cases[] = {{D(2021, 6, 20), D(2021, 6, 8)}, {D(2021, 6, 8), D(2021, 6, 20)}};
  for (const Case& c : cases) {
    tKalender_form picker;
    picker.Zeitraum = true;
    picker.Datum = D(2021, 6, 1);
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      // In range mode the caption carries 15 spaces and then the hint about dragging.
      EXPECT_NE(r.Form->GetText().find(std::string(15, ' ') + "(Bereich: mit Maus ziehen)"), std::string::npos);
      tKalender* k = CalendarOf(r);
      EXPECT_TRUE(k->Zeitraum);
      Drag(k, c.from, c.to);
      return mrOk;
    });
    EXPECT_TRUE(picker.Execute());
    EXPECT_DOUBLE_EQ(picker.Datum, D(2021, 6, 8));
    EXPECT_DOUBLE_EQ(picker.DatumEnde, D(2021, 6, 20));
  }
}

TEST_F(PickerTest, StoredEndDateAndSwappedChoice) {
  // The stored range reaches the calendar; an end before the start comes back swapped.
  tKalender_form picker;
  picker.Zeitraum = true;
  picker.Datum = D(2021, 6, 3) + 0.75;  // the time of day is cut off
  picker.DatumEnde = D(2021, 6, 9);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    EXPECT_DOUBLE_EQ(k->Datum(), D(2021, 6, 3));
    EXPECT_DOUBLE_EQ(k->DatumEnde(), D(2021, 6, 9));
    // A new start of 1.7. after the stored end of 9.6. comes back swapped: Datum 9.6., DatumEnde
    // 1.7.
    k->SetDatum(D(2021, 7, 1));
    return mrOk;
  });
  EXPECT_TRUE(picker.Execute());
  EXPECT_DOUBLE_EQ(picker.Datum, D(2021, 6, 9));
  EXPECT_DOUBLE_EQ(picker.DatumEnde, D(2021, 7, 1));

  // Without a start, the end date gives the calendar its day.
  tKalender_form only;
  only.Zeitraum = true;
  // With only DatumEnde given, the calendar opens on it, and Execute returns it as Datum too.
  only.DatumEnde = D(2021, 8, 15);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    EXPECT_DOUBLE_EQ(CalendarOf(r)->Datum(), D(2021, 8, 15));
    return mrOk;
  });
  EXPECT_TRUE(only.Execute());
  EXPECT_DOUBLE_EQ(only.Datum, D(2021, 8, 15));
}

TEST_F(PickerTest, CoupledFieldsTakeTheRangeFromEitherButton) {
  // Coupling works both ways: each field names the other as its partner.
  SetDateRangeFields(von_, bis_);
  EXPECT_EQ(DateRangePartner(von_), bis_);
  EXPECT_EQ(DateRangePartner(bis_), von_);
  von_->SetDateTime(D(2021, 4, 1));
  bis_->SetDateTime(D(2021, 4, 3));
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    EXPECT_TRUE(k->Zeitraum);
    EXPECT_DOUBLE_EQ(k->Datum(), D(2021, 4, 1));
    EXPECT_DOUBLE_EQ(k->DatumEnde(), D(2021, 4, 3));
    // Opened from bis_, a drag from 28.4. back to 12.4. still fills von_ with the earlier day.
    Drag(k, D(2021, 4, 28), D(2021, 4, 12));
    return mrOk;
  });
  testhooks::SendKeyDown(bis_, VK_F4);
  EXPECT_EQ(von_->Text(), u"12.04.2021");
  EXPECT_EQ(bis_->Text(), u"28.04.2021");

  // A single day picked in range mode fills both fields.
  testhooks::PushModalAnswer([](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    // KalenderKeinTag as end leaves a single day, which both coupled fields then receive.
    k->SetDatumEnde(KalenderKeinTag);
    k->SetDatum(D(2021, 4, 20));
    return mrOk;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(von_->Text(), u"20.04.2021");
  EXPECT_EQ(bis_->Text(), u"20.04.2021");

  // A freed partner leaves the other field a plain date field.
  delete bis_;
  bis_ = nullptr;
  EXPECT_EQ(DateRangePartner(von_), nullptr);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    EXPECT_FALSE(CalendarOf(r)->Zeitraum);
    return mrOk;
  });
  testhooks::SendKeyDown(von_, VK_F4);
  EXPECT_EQ(von_->Text(), u"20.04.2021");
}

TEST_F(PickerTest, ScreenshotOfAMonthWithARange) {
  tKalender_form picker;
  picker.Zeitraum = true;
  picker.Datum = D(2021, 3, 8);
  picker.DatumEnde = D(2021, 3, 19);
  bool rendered = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    tKalender* k = CalendarOf(r);
    k->SetGanzesJahr(false);
    rendered = testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/picker_monat_bereich.png");
    return mrCancel;
  });
  // The answer renders the month view and then returns mrCancel, so Execute reports false.
  EXPECT_FALSE(picker.Execute());
  EXPECT_TRUE(rendered);
}

}  // namespace

namespace {

// Coupled fields freed with their window: the window's destructor frees them one after the
// other, so the coupling hears of the first while it is half taken apart. Nothing of either
// stays coupled (run under the sanitizer build, the notification touches no freed object).
TEST(PickerRangeFields, FreedWithTheirWindowInEitherOrder) {
  // Both coupling orders are tried; deleting the window frees both fields in one destructor.
  for (bool vonFirst : {true, false}) {
    auto* window = new TForm(nullptr, 0);
    auto* a = new TEdit2(window);
    auto* b = new TEdit2(window);
    a->SetNa_typ(na_datum);
    b->SetNa_typ(na_datum);
    if (vonFirst) SetDateRangeFields(a, b);
    else SetDateRangeFields(b, a);
    EXPECT_EQ(DateRangePartner(a), b);
    delete window;
    // New fields, perhaps at the same addresses, start uncoupled.
    TForm other(nullptr, 0);
    auto* c = new TEdit2(&other);
    auto* d = new TEdit2(&other);
    EXPECT_EQ(DateRangePartner(c), nullptr);
    EXPECT_EQ(DateRangePartner(d), nullptr);
    SetDateRangeFields(c, d);
    EXPECT_EQ(DateRangePartner(d), c);
  }
}

}  // namespace
