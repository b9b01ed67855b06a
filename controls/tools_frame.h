#pragma once
// tmyFrame: a frame base with a caption chain up to the enclosing panel, tab sheet or window,
// and a small command set.
#include "platform/gui/Forms.h"
#include "platform/text/AnsiText.h"

// The message text a frame's input check fills ("checkok").
extern WideString FrameMessageText;

class tmyFrame : public TCustomFrame {
  PELORIN_CLASS(tmyFrame, TCustomFrame)
 public:
  explicit tmyFrame(TComponent* owner);

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& text);
  const WideString& Capmain() const { return capmain_; }
  void SetCapmain(const WideString& text);
  const WideString& Capst() const { return capst_; }
  // Caption := Capmain + " - " + status, handed up to the panel, tab sheet or window.
  void SetCapst(const WideString& text);
  bool Initialised() const { return initialised_; }
  TNotifyEvent OnChange, OnActivate;

  virtual void CheckInput(WideString& message) {}
  virtual bool FrameReady() { return true; }
  virtual void FrameInit();
  virtual void FrameSetData(void* data) {}
  virtual void FrameRefresh() {}
  virtual void FrameGetData(void* data) {}
  virtual bool FrameCanChange(void* data) { return !locked_; }
  virtual bool FrameFind(void* what, void* where) { return false; }
  virtual void FrameLoad(void* data) {}
  virtual void FrameStore(void* data) {}
  virtual void Print() {}
  virtual void FrameDone() {}
  virtual void Activated() {}
  virtual void RefreshFirma() {}
  virtual int GetPreferredHeight() { return Height(); }
  // "refreshfirma", "drucken", "checkok"; other commands do nothing.
  virtual void DoCommand(TObject* sender, const AnsiString& command);

 protected:
  bool locked_ = false;

 private:
  WideString caption_, capmain_, capst_;
  bool initialised_ = false;
};
