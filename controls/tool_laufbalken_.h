#pragma once
// TLaufbalken: a progress bar with its percent text, drawn as a gradient that would reach
// FarbeRechts at 100 %; setting the fraction keeps the windows alive by processing pending
// messages at most every 50 ms.
#include <functional>

#include "platform/gui/Controls.h"
#include "platform/text/AnsiText.h"

class TLaufbalken : public TCustomControl {
  PELORIN_CLASS(TLaufbalken, TCustomControl)
 public:
  explicit TLaufbalken(TComponent* owner);

  // Filled fraction, 0 to 1.
  float Pro() const { return pro_; }
  void SetPro(float x);
  // Filled percent: Round(Pro * 100); writing v sets Pro to v / 100.
  int ProI() const;
  void SetProI(int v);

  TColor FarbeHintergrund() const { return farbeHintergrund_; }
  void SetFarbeHintergrund(TColor c);
  TColor FarbeFont() const { return farbeFont_; }
  void SetFarbeFont(TColor c);
  TColor FarbeLinks() const { return farbeLinks_; }
  void SetFarbeLinks(TColor c);
  TColor FarbeRechts() const { return farbeRechts_; }
  void SetFarbeRechts(TColor c);
  bool Einfarbig() const { return einfarbig_; }
  void SetEinfarbig(bool on);
  bool Rahmen() const { return rahmen_; }
  void SetRahmen(bool on);

  // The text drawn over the bar ("50 %").
  AnsiString PercentText() const;
  // Right end of the filled part in client coordinates.
  int BarEnd() const;

  void Paint() override;

 private:
  float pro_ = 0;
  TColor farbeHintergrund_ = clWhite, farbeFont_ = clWindowText;
  TColor farbeLinks_ = TColor(16711680), farbeRechts_ = TColor(255);
  bool einfarbig_ = false, rahmen_ = true;
  uint32_t lastTick_ = 0;
};

// Processes pending messages for the bar and the wait window (Application->ProcessMessages).
void WaitProcessMessages();
// Takes the place of the processing (tests count it); nullptr restores it.
void SetWaitProcessMessagesHook(std::function<void()> hook);
