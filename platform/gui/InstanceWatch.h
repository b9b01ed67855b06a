#pragma once
// The first copy hears a second start: the instance socket wakes the message loop, which then
// takes the ask and runs OnActivate. While no watch is enabled the ask waits in the socket.
#include "platform/gui/Component.h"

class TInstanceWatch : public TComponent {
  PELORIN_CLASS(TInstanceWatch, TComponent)
 public:
  explicit TInstanceWatch(TComponent* owner);
  ~TInstanceWatch() override;
  // On from the start, as a timer is; it listens once it has a handler.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Runs once for every ask (exceptions go to Application->HandleException). Of several
  // listening watches the one made last hears it.
  const TNotifyEvent& OnActivate() const { return onActivate_; }
  void SetOnActivate(TNotifyEvent e);
  bool Listening() const { return enabled_ && onActivate_; }

 private:
  bool enabled_ = true;
  TNotifyEvent onActivate_;
};
