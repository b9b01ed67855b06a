#pragma once
// TTimer on the layer's message loop; under the fake clock (TestHooks.h) it fires only when
// the clock is moved on.
#include "platform/gui/Component.h"

class TTimer : public TComponent {
  PELORIN_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  unsigned Interval() const { return interval_; }
  // 0 stops the timer (as the class library does); the count starts again on every change.
  void SetInterval(unsigned ms);
  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent e);
  // Fires OnTimer now (exceptions go to Application->HandleException).
  void Timer();

 private:
  void Schedule();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  uint32_t due_ = 0;
  uint64_t seq_ = 0;
  bool running_ = false;
  friend struct TimerAccess;
};
