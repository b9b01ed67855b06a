#pragma once
// tdialogform: a small modal window with an OK and a Cancel button on a bottom panel, built at
// run time. Callers put their controls on Form and call Execute; OK is enabled only while the
// form check finds no error in the window.
#include <memory>

#include "controls/tool_start_bild.h"
#include "platform/text/AnsiText.h"

class TForm;
class TPanel;
class TOkbutton;
class TAbbruchbutton;
class TMyMemo;

class tdialogform {
 public:
  tdialogform(const WideString& caption, tbild image);
  ~tdialogform();
  tdialogform(const tdialogform&) = delete;
  tdialogform& operator=(const tdialogform&) = delete;

  // A memo on the window at (left, top); width and height are taken when above 0.
  TMyMemo* AddMemo(int left, int top, int width, int height, const WideString& text);
  // Sizes the window (fit: around its controls, else 300 x 200 above the panel) and shows it
  // modally; true when it was closed with OK.
  bool Execute(bool fit);
  // OK is enabled only when the form check of the window finds no error.
  void CheckOk();

  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  TOkbutton* OkBtn = nullptr;
  TAbbruchbutton* CancelBtn = nullptr;
  WideString Caption;

 private:
  std::unique_ptr<TForm> form_;
};
