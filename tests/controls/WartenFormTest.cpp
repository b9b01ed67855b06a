/*
 * Checks the progress bar TLaufbalken and the wait window TWartenForm against fake clocks, so the
 * time-based limits on message processing run the same way every time. WaitTest sets a fake
 * date-time measured in days and a fake tick clock, and Advance moves both by the same number of
 * milliseconds. A hook replaces the wait code's message processing with a counter followed by the
 * real processing, so tests can count how often the bar or window processes messages.
 * WartenFormTest adds the language collector and one wait form per test. TearDown removes the
 * hook, the clocks and the cursor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/WartenForm_.h"
#include "controls/tool_laufbalken_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Process.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// One millisecond as a fraction of a day, since a day has 86,400,000 milliseconds.
constexpr double kMs = 1.0 / 86400000.0;

// Fake date-time and tick clocks; message processing counted.
class WaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    // With Starting false, Start shows the hourglass; StartShowsAndRuns checks both values.
    Starting = false;
    testhooks::UseFakeClock(true);
    now = 45000.5;
    SetFakeNow(now);
    SetWaitProcessMessagesHook([this] {
      ++processed;
      Application()->ProcessMessages();
    });
  }
  void TearDown() override {
    SetWaitProcessMessagesHook(nullptr);
    SetFakeNow(0);
    testhooks::UseFakeClock(false);
    Screen()->SetCursor(crDefault);
  }
  // Example: Advance(50) adds 50 × kMs to the date-time and 50 to the tick clock.
  void Advance(int ms) {
    now += ms * kMs;
    SetFakeNow(now);
    testhooks::AdvanceFakeClock(static_cast<uint32_t>(ms));
  }
  double now = 0;
  int processed = 0;
};

TEST_F(WaitTest, BarTextFillAndProI) {
  TLaufbalken bar(nullptr);
  EXPECT_EQ(bar.Width(), 100);
  EXPECT_EQ(bar.Height(), 20);
  EXPECT_TRUE(bar.Rahmen());
  EXPECT_FALSE(bar.Einfarbig());
  EXPECT_EQ(bar.FarbeHintergrund(), TColor(16777215));
  EXPECT_EQ(bar.FarbeLinks(), TColor(16711680));
  EXPECT_EQ(bar.FarbeRechts(), TColor(255));
  struct Case { float pro; const char* text; int end; };
  // 98 pixels inside the frame.
  const Case cases[] = {{0, "0 %", 1}, {0.5f, "50 %", 50}, {1, "100 %", 99}, {1.5f, "150 %", 99}, {0.125f, "13 %", 13}};
  for (const Case& k : cases) {
    bar.SetPro(k.pro);
    EXPECT_EQ(bar.PercentText(), k.text) << k.pro;
    EXPECT_EQ(bar.BarEnd(), k.end) << k.pro;
  }
  bar.SetProI(57);
  EXPECT_FLOAT_EQ(bar.Pro(), 0.57f);
  EXPECT_EQ(bar.ProI(), 57);
  // A fraction of 2 or more is painted as an empty bar.
  bar.SetPro(57);
  testhooks::RenderToBitmap(&bar);
  EXPECT_EQ(bar.Pro(), 0);
  EXPECT_EQ(bar.PercentText(), "0 %");
}

TEST_F(WaitTest, BarProcessesMessagesAtMostEvery50Ms) {
  TLaufbalken bar(nullptr);
  // A hundred changes with no time passed process nothing. The first change once 50 ms have passed
  // processes once, and the next change at the same time does not.
  for (int i = 1; i <= 100; ++i) bar.SetPro(i / 1000.0f);
  EXPECT_EQ(processed, 0);
  Advance(49);
  bar.SetPro(0.2f);
  EXPECT_EQ(processed, 0);
  Advance(1);
  bar.SetPro(0.3f);
  bar.SetPro(0.4f);
  EXPECT_EQ(processed, 1);
  // An unchanged value costs nothing.
  Advance(100);
  bar.SetPro(0.4f);
  EXPECT_EQ(processed, 1);
}

TEST_F(WaitTest, BarPicture) {
  auto* f = new TForm(nullptr);
  f->SetBounds(0, 0, 240, 120);
  TLaufbalken* bars[4];
  const float pros[4] = {0.2f, 0.5f, 1.0f, 0.7f};
  for (int i = 0; i < 4; ++i) {
    bars[i] = new TLaufbalken(f);
    bars[i]->SetParent(f);
    bars[i]->SetBounds(10, 10 + 25 * i, 200, 20);
    bars[i]->SetPro(pros[i]);
  }
  // The fourth bar is drawn in one colour without a frame, for comparison in the picture.
  bars[3]->SetEinfarbig(true);
  bars[3]->SetRahmen(false);
  f->Show();
  EXPECT_TRUE(testhooks::RenderToPNG(f, testsupport::ScreenshotDir() + "/laufbalken.png"));
  // Frame black, the empty part white, the bar blue at its left end.
  auto bmp = testhooks::RenderToBitmap(bars[1]);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(bmp->Canvas()->Pixels(190, 10), clWhite);
  const TColor left = bmp->Canvas()->Pixels(2, 3);
  EXPECT_GT(GetBValue(left), 200);
  EXPECT_LT(GetRValue(left), 60);
  delete f;
}

class WartenFormTest : public WaitTest {
 protected:
  void SetUp() override {
    WaitTest::SetUp();
    CreateSprachcollector();
    w = new TWartenForm(nullptr);
    w->AfterConstruction();
  }
  void TearDown() override {
    // Stop comes first, so a test that leaves the window running has it hidden and the other forms
    // enabled again before it is freed.
    w->Stop();
    delete w;
    FreeSprachcollector();
    WaitTest::TearDown();
  }
  TWartenForm* w = nullptr;
};

TEST_F(WartenFormTest, LayoutAndGlobal) {
  EXPECT_EQ(WartenForm, w);
  EXPECT_EQ(w->ClientWidth(), 300);
  EXPECT_EQ(w->ClientHeight(), 125);
  EXPECT_EQ(w->Position, poScreenCenter);
  EXPECT_EQ(w->BorderStyle(), bsSingle);
  EXPECT_EQ(w->Panel1->Height(), 32);
  EXPECT_EQ(w->balk->Height(), 22);
  EXPECT_EQ(w->balk->Top(), 32);
  EXPECT_EQ(w->PanelBtn1->Height(), 38);
  EXPECT_EQ(w->Abbruchbutton1->Caption(), u"&Abbruch");
  EXPECT_EQ(w->Abbruchbutton1->ModalResult, mrCancel);
  EXPECT_TRUE(w->Abbruchbutton1->Cancel);
  EXPECT_FALSE(w->Running());
  EXPECT_FALSE(w->Visible());
}

TEST_F(WartenFormTest, StartShowsAndRuns) {
  // Start processes messages once and shows the count label at 0. Stop hides the window, puts back
  // the cursor and resets mode and position.
  w->Start(AnsiString("Verzeichnisse durchsuchen"), wmCount, false);
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(w->Running());
  EXPECT_EQ(w->Caption(), "Bitte warten...");
  EXPECT_EQ(w->Panel1->Caption(), "Verzeichnisse durchsuchen");
  EXPECT_FALSE(w->Abbruchbutton1->Visible());
  EXPECT_TRUE(w->Label2->Visible());
  EXPECT_EQ(w->Label2->Caption(), "0");
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  EXPECT_EQ(processed, 1);
  w->Stop();
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(w->Mode(), wmNone);
  EXPECT_EQ(w->CurrentPosition(), 0);

  // No hourglass with the cancel button or during start-up.
  w->Start(AnsiString("Suche"), wmNone, true);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_TRUE(w->Abbruchbutton1->Visible());
  EXPECT_FALSE(w->Label2->Visible());
  w->Stop();
  Starting = true;
  w->Start(AnsiString("Start"), wmNone, false);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  w->Stop();
  Starting = false;
}

TEST_F(WartenFormTest, PercentAndCountModes) {
  w->StartPercent(AnsiString("Drucken"), false);
  EXPECT_EQ(w->Label2->Caption(), "0 %");
  // In percent mode SetPercent(50) sets the bar to 0.5 and clears the label. Each Step adds 0.01,
  // so ten steps reach 0.6.
  w->SetPercent(50);
  EXPECT_FLOAT_EQ(w->balk->Pro(), 0.5f);
  EXPECT_EQ(w->balk->PercentText(), "50 %");
  EXPECT_EQ(w->Label2->Caption(), "");
  for (int i = 0; i < 10; ++i) w->Step();
  EXPECT_NEAR(w->balk->Pro(), 0.6f, 1e-5);
  w->Stop();

  w->Start(AnsiString("Zählen"), wmCount, false);
  // In count mode the label shows the count, while the bar takes the position as its fraction. 57
  // is painted as empty, 1 shows 100 %, and two steps from 1 reach 3.
  w->SetPosition(57);
  EXPECT_EQ(w->Label2->Caption(), "57");
  testhooks::RenderToBitmap(w->balk);
  EXPECT_EQ(w->balk->PercentText(), "0 %");
  w->SetPosition(1);
  EXPECT_EQ(w->Label2->Caption(), "1");
  EXPECT_EQ(w->balk->PercentText(), "100 %");
  w->Step();
  w->Step();
  EXPECT_EQ(w->CurrentPosition(), 3);
  EXPECT_EQ(w->Label2->Caption(), "3");
  w->Stop();

  // Mode none toggles the position and leaves bar and label alone.
  w->Start(AnsiString("Warten"), wmNone, false);
  w->Step();
  EXPECT_EQ(w->CurrentPosition(), 1);
  w->Step();
  EXPECT_EQ(w->CurrentPosition(), 0);
  EXPECT_EQ(w->balk->Pro(), 0);
}

TEST_F(WartenFormTest, MessagesAreRateLimited) {
  struct Case { uint8_t mode; int maxInTenthSecond; };
  // The limits allow no processing in mode none and at most three for the other modes during the
  // 1000 steps, which take 100 ms of fake time, one millisecond every ten steps.
  for (Case k : {Case{wmNone, 1}, Case{wmPercent, 3}, Case{wmCount, 3}}) {
    w->Start(AnsiString("Arbeit"), k.mode, false);
    processed = 0;
    // 1000 steps within 0.1 s.
    for (int i = 0; i < 1000; ++i) {
      if (i % 10 == 0) Advance(1);
      w->Step();
    }
    EXPECT_LE(processed, k.maxInTenthSecond) << int(k.mode);
    if (k.mode == wmNone) {
      EXPECT_EQ(processed, 0);
    }
    // After more than 0.5 s one step processes once more.
    Advance(501);
    processed = 0;
    w->Step();
    EXPECT_GE(processed, 1) << int(k.mode);
    w->Stop();
  }
  // SetPosition: more than 0.25 s.
  w->StartPercent(AnsiString("Position"), false);
  processed = 0;
  w->SetPosition(0.1f);
  Advance(240);
  w->SetPosition(0.2f);
  EXPECT_EQ(processed, 1);  // the bar's own 50 ms
  Advance(20);
  w->SetPosition(0.3f);
  EXPECT_EQ(processed, 2);  // the window's quarter second
}

TEST_F(WartenFormTest, CancelKeepsTheWindowUntilStop) {
  TForm main(nullptr);
  main.SetBounds(0, 0, 200, 100);
  main.Show();
  w->Start(AnsiString("Suchen"), wmNone, true);
  // While it runs, the other forms are disabled. Close leaves it visible, and the cancel button
  // ends the run but keeps the window up until Stop.
  EXPECT_FALSE(main.Enabled());  // no input elsewhere while it runs
  w->Close();
  EXPECT_TRUE(w->Visible());  // the close box cannot close it while running
  testhooks::Click(w->Abbruchbutton1, 5, 5);
  EXPECT_FALSE(w->Running());
  EXPECT_TRUE(w->Visible());
  // A caller that starts again before Stop runs again.
  w->Start(AnsiString("Nochmal"), wmNone, true);
  EXPECT_TRUE(w->Running());
  w->Stop();
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(main.Enabled());
}

// A wait shown after one that ended at 100 % reads the host's events only once the other forms
// take no input: a release read earlier would reach a form whose press is still at work.
TEST_F(WartenFormTest, ReadsEventsOnlyWhileTheOtherFormsAreBlocked) {
  TForm main(nullptr);
  main.SetBounds(0, 0, 200, 100);
  main.Show();
  int readWhileEnabled = 0;
  // The hook counts any processing done while main is still enabled. The next Start must do its
  // processing only after main has been disabled, after a run in either mode that ended at its
  // last value.
  SetWaitProcessMessagesHook([&] {
    ++processed;
    if (main.Enabled()) ++readWhileEnabled;
    Application()->ProcessMessages();
  });
  for (uint8_t mode : {wmPercent, wmCount}) {
    w->Start(AnsiString("Durchsuche Dateien..."), mode, true);
    Advance(60);
    w->SetPosition(mode == wmPercent ? 1.0f : 5.0f);
    w->Stop();
    Advance(60);
    processed = 0;
    w->Start(AnsiString("Verzeichnis einlesen..."), wmCount, false);
    EXPECT_GE(processed, 1);
    EXPECT_EQ(0, readWhileEnabled) << int(mode);
    EXPECT_EQ(0, w->balk->Pro());
    w->Stop();
    EXPECT_TRUE(main.Enabled());
  }
}

TEST_F(WartenFormTest, TextWithAmpersandShowsIt) {
  w->Start(AnsiString("Lesen"), wmNone, false);
  // Ampersands are doubled so they show as text and not as accelerators: "A&&B" becomes "A&&&&B".
  w->SetText(W("Müller & Söhne"));
  EXPECT_EQ(w->Panel1->Caption(), A("Müller && Söhne"));
  w->SetText(AnsiString("A&&B"));
  EXPECT_EQ(w->Panel1->Caption(), "A&&&&B");
}

TEST_F(WartenFormTest, Screenshots) {
  struct Case { const char* name; uint8_t mode; bool cancel; float pos; };
  const Case cases[] = {{"none", wmNone, false, 0},
                        {"percent", wmPercent, true, 0.42f},
                        {"count", wmCount, false, 1234}};
  // Pictures are taken in both style variants; Modern is set back to true afterwards for the tests
  // that follow.
  for (bool modern : {true, false}) {
    Stil.Modern = modern;
    for (const Case& k : cases) {
      w->Start(AnsiString("Verzeichnisse durchsuchen"), k.mode, k.cancel);
      if (k.pos != 0) w->SetPosition(k.pos);
      const std::string file = testsupport::ScreenshotDir() + "/warten_" + k.name + (modern ? "" : "_classic") + ".png";
      EXPECT_TRUE(testhooks::RenderToPNG(w, file));
      w->Stop();
    }
  }
  Stil.Modern = true;
}

}  // namespace
