/*
 * Tests for the modal text-entry dialogs InputDialog and InputDialogEx. Each test queues a
 * callback with testhooks::PushModalAnswer. The callback receives the dialog form before it would
 * block, finds its controls by name ("Edit", "OkBtn", "Check", "Prompt"), inspects or edits them,
 * and returns the modal result the dialog ends with. The tests then check the boolean the dialog
 * returns and the value it writes back. Some callbacks also render the form to a PNG under the
 * build directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/tool_button_.h"
#include "controls/tool_inputdialog_.h"
#include "controls/tools_checkbox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class InputDialogTest : public ::testing::Test {
 protected:
  // Style images are loaded once for the whole suite and freed at its end, so every dialog in
  // these tests draws with the same images.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  // Clears queued answers after each test, so an answer the dialog never consumed cannot close a
  // dialog in a later test.
  void TearDown() override { testhooks::ClearModalHooks(); }
  // Both helpers look controls up by component name; they assume the dialog creates children named
  // "Edit" and "OkBtn".
  static TEdit2* EditOf(TModalRequest& r) { return As<TEdit2>(r.Form->FindComponent("Edit")); }
  static Tmybtn* OkOf(TModalRequest& r) { return As<Tmybtn>(r.Form->FindComponent("OkBtn")); }
};

TEST_F(InputDialogTest, OkWithTextAndCancel) {
  WideString value = u"alt";
  bool okEnabledEmpty = true, okEnabledText = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ(r.Form->Caption(), "Umbenennen");
    TEdit2* e = EditOf(r);
    EXPECT_EQ(e->Text(), u"alt");
    e->SetText(AnsiString(""));
    // OK is read right after each SetText, so the two flags capture the button state for an empty
    // field and for a filled one.
    okEnabledEmpty = OkOf(r)->Enabled();
    e->SetText(W("  Neuer Name  "));
    okEnabledText = OkOf(r)->Enabled();
    return mrOk;
  });
  EXPECT_TRUE(InputDialog(W("Umbenennen"), W("Name"), value));
  EXPECT_FALSE(okEnabledEmpty);
  EXPECT_TRUE(okEnabledText);
  // The entry "  Neuer Name  " comes back as "Neuer Name": surrounding blanks are cut off before
  // the value is written back.
  EXPECT_EQ(value, W("Neuer Name"));

  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EditOf(r)->SetText(AnsiString("anders"));
    return mrCancel;
  });
  // Cancel returns false, and value keeps "Neuer Name" even though the field was changed to
  // "anders" first.
  EXPECT_FALSE(InputDialog(W("Umbenennen"), W("Name"), value));
  EXPECT_EQ(value, W("Neuer Name"));
}

TEST_F(InputDialogTest, TooShortIsNoSuccess) {
  WideString value = u"ab";
  testhooks::PushModalAnswer([](TModalRequest&) { return mrOk; });
  // The start value "ab" has two characters and the last argument is 3, so the call returns false
  // even though the answer is mrOk.
  EXPECT_FALSE(InputDialog(W("Name"), W("Name"), value, bi_none, 3));
}

TEST_F(InputDialogTest, NumberWithNegativeDecimalsAndCheckBox) {
  WideString value = u"0";
  bool checked = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TEdit2* e = EditOf(r);
    EXPECT_EQ(e->Na_typ(), na_zahl);
    // The decimals argument -2 gives two decimal places (Na_Stellen 2) and permits a minus sign
    // (Na_Negativ).
    EXPECT_EQ(e->Na_Stellen(), 2);
    EXPECT_TRUE(e->Na_Negativ);
    EXPECT_EQ(e->Alignment(), taRightJustify);
    EXPECT_EQ(e->Width(), 80);
    // The 80-pixel number field is centred: with a client width of 300 it would stand at (300 -
    // 80) / 2 = 110.
    EXPECT_EQ(e->Left(), (r.Form->ClientWidth() - 80) / 2);
    auto* cb = As<TMyCheckbox>(r.Form->FindComponent("Check"));
    EXPECT_TRUE(cb->Visible());
    cb->SetChecked(true);
    e->SetText(AnsiString("-12,50"));
    EXPECT_FALSE(e->Fehler());
    return mrOk;
  });
  EXPECT_TRUE(InputDialogEx(W("Breite"), W("Spaltenbreite"), W("für alle"), value, checked, na_zahl, -2, bi_none, 1));
  EXPECT_TRUE(checked);
  EXPECT_FALSE(value.empty());
  // Only the leading sign is checked, so the test does not depend on how the number is formatted
  // on the way back.
  EXPECT_EQ(value[0], u'-');
}

TEST_F(InputDialogTest, LongPromptWrapsAtHalfTheScreen) {
  // With an 800-pixel test screen, half the screen is 400, which is the label width expected
  // below.
  Screen()->SetTestScreenSize(800, 600);
  WideString prompt;
  // Forty repetitions of "Wort " are far wider than 400 pixels, so the prompt must wrap; a height
  // above 16 shows it took more than one line.
  for (int i = 0; i < 40; ++i) prompt += u"Wort ";
  WideString value;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TControl* label = As<TControl>(r.Form->FindComponent("Prompt"));
    EXPECT_EQ(label->Width(), 400);
    EXPECT_GT(label->Height(), 16);
    // The field lies below the whole prompt.
    EXPECT_GE(EditOf(r)->Top(), label->Top() + label->Height());
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::BuildDir() + "/screenshots/inputdialog_long.png"));
    return mrCancel;
  });
  InputDialog(W("Hinweis"), prompt, value);
}

TEST_F(InputDialogTest, Screenshot) {
  WideString value = W("Urlaubsfotos");
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::BuildDir() + "/screenshots/inputdialog.png"));
    return mrCancel;
  });
  bool checked = true;
  // Passes a check caption and checked = true, so the screenshot shows the checkbox and the bi_neu
  // image.
  InputDialogEx(W("Neues Verzeichnis"), W("Name"), W("Gleich öffnen"), value, checked, na_text, 0, bi_neu, 1);
}

// The rename of a title outside 1252: the field and the PNG show it whole.
TEST_F(InputDialogTest, NameOutside1252) {
  // The round trip must keep every character unchanged: the edit shows exactly name, and OK
  // returns exactly name.
  const WideString name = u"\u03A9mega \u0424\u043E\u0442\u043E \u65E5\u672C";
  WideString value = name, shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    shown = EditOf(r)->Text();
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::BuildDir() + "/screenshots/inputdialog_wide.png"));
    return mrOk;
  });
  EXPECT_TRUE(InputDialog(W("Umbenennen"), W("Name"), value));
  EXPECT_EQ(shown, name);
  EXPECT_EQ(value, name);
}

// With negative decimals and no range, positive and negative numbers are both taken; a start
// value stays.
TEST_F(InputDialogTest, NegativeDecimalsTakePositiveNumbers) {
  struct Case {
    const char16_t* start;
    const char* keys;
    const char16_t* value;
  };
  // Start values and typed keys map to results. "12,50" with no keys stays as it is; "7" becomes
  // "7,00"; "-3,25" keeps its sign; "1500" becomes "1.500,00", with a dot grouping thousands and a
  // comma before the decimals.
  const Case cases[] = {{u"12,50", "", u"12,50"}, {u"", "7", u"7,00"}, {u"", "-3,25", u"-3,25"},
                        {u"0", "1500", u"1.500,00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WideString value = c.start;
    bool checked = false, okEnabled = false;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      TEdit2* e = EditOf(r);
      if (*c.keys) {
        // Focus, SelectAll and Delete clear the start text before any keys are typed, so the typed
        // characters alone make up the entry.
        e->SetFocus();
        e->SelectAll();
        testhooks::SendKey(e, VK_DELETE);
        for (const char* k = c.keys; *k; ++k) testhooks::SendChar(e, *k);
      }
      okEnabled = OkOf(r)->Enabled();
      // The dialog is closed by a synthetic click on OK; the hook returns mrNone, so the outcome
      // comes from the click.
      testhooks::Click(OkOf(r), 5, 5);
      return mrNone;
    });
    EXPECT_TRUE(InputDialogEx(W("Breite"), W("Wert"), WideString(), value, checked, na_zahl, -2, bi_none, 1));
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(value, WideString(c.value));
  }
}

// The weekday beside a date field fits into the window.
TEST_F(InputDialogTest, DateDialogShowsTheWholeWeekday) {
  // The weekday label is read from the edit's LabelRechts; its right edge must not pass the form's
  // client width.
  WideString value = u"17.03.2005";  // a Thursday
  bool checked = false;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    TEdit2* e = EditOf(r);
    TLabel* day = e->LabelRechts();
    EXPECT_NE(day, nullptr);
    if (day) {
      EXPECT_EQ(day->Caption(), "Donnerstag");
      EXPECT_LE(day->Left() + day->Width(), r.Form->ClientWidth());
    }
    std::filesystem::create_directories(testsupport::BuildDir() + "/screenshots");
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::BuildDir() + "/screenshots/inputdialog_date.png"));
    return mrCancel;
  });
  // The type na_datum makes the edit a date field, and this is what gives the edit its weekday
  // label.
  InputDialogEx(W("Datum"), W("Tag"), WideString(), value, checked, na_datum, 0, bi_none, 1);
}

}  // namespace
