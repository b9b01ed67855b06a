#pragma once
// The library's colour chooser: TFarbDialog runs the form TForm_Farbdialog modally (basic
// colours, red, green and blue scroll bars and fields, lighter and darker steps, computed
// colour fields, a pixel from a clipboard picture, an optional "no colour" button), and
// FarbeWaehlen wraps both for a colour variable.
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"

class TPanel;
class TScrollBar;
class TImage;
class TEdit2;
class Tmybtn;
class TOkbutton;
class TAbbruchbutton;
class TMyGroupBox;
class TPanelBtn;

class TForm_Farbdialog : public TForm {
  PELORIN_CLASS(TForm_Farbdialog, TForm)
 public:
  explicit TForm_Farbdialog(TComponent* owner);

  // Shows a colour in every part of the form. Below 0 is refused without the extra button,
  // below -1 with it; while a colour is being shown further calls are ignored.
  void ShowColor(TColor value);
  TColor CurrentColor() const { return color_; }
  // Start values (before ShowModal).
  void SetStartColor(TColor c) { color_ = c; }
  const WideString& UserBtnText() const { return userText_; }
  void SetUserBtnText(const WideString& t) { userText_ = t; }
  int Kind() const { return kind_; }

  // Event handlers (public for the tests).
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void ScrollBarRedChange(TObject* sender);
  void txtredChange(TObject* sender);
  void hellerbtnClick(TObject* sender);
  void dunklerbtnClick(TObject* sender);
  void Panel1Click(TObject* sender);
  void ImageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void userbtnClick(TObject* sender);
  void artbtn1Click(TObject* sender);
  void clipbtnClick(TObject* sender);
  // Fills the computed colour field of kind 1 to 7 into bmp (w x h).
  static void PaintKind(TBitmap& bmp, int kind);

  TMyGroupBox *MyGroupBox1 = nullptr, *MyGroupBox2 = nullptr, *MyGroupBox3 = nullptr,
              *MyGroupBox4 = nullptr, *MyGroupBox5 = nullptr;
  TPanel* BasePanels[22] = {};
  TScrollBar *ScrollBarRed = nullptr, *ScrollBarGreen = nullptr, *ScrollBarBlue = nullptr;
  TEdit2 *txtred = nullptr, *txtgreen = nullptr, *txtblue = nullptr;
  Tmybtn *hellerbtn = nullptr, *dunklerbtn = nullptr;
  TPanel *PanelB = nullptr, *PanelW = nullptr, *Panel = nullptr;
  TEdit2 *txtDezimal = nullptr, *txtHex = nullptr, *txtHtml = nullptr, *txttext = nullptr;
  TEdit2 *txtH = nullptr, *txtL = nullptr, *txtS = nullptr;
  TImage* Image = nullptr;
  Tmybtn* artbtn[7] = {};
  TPanelBtn* PanelBtn1 = nullptr;
  TOkbutton* Okbutton1 = nullptr;
  TAbbruchbutton* Abbruchbutton1 = nullptr;
  Tmybtn* clipbtn = nullptr;
  Tmybtn* userbtn = nullptr;

 private:
  TColor color_ = 0;
  WideString userText_;
  int kind_ = 0;
  bool updating_ = false;
  bool scrolling_ = false;
};

class TFarbDialog : public TComponent {
  PELORIN_CLASS(TFarbDialog, TComponent)
 public:
  explicit TFarbDialog(TComponent* owner) : TComponent(owner) {}
  TColor Color = 0;
  // Caption of the extra button; empty: no extra button, and -1 is no valid colour.
  WideString UserBtnText;
  // Runs the form modally; on OK Color takes the chosen colour. True on OK.
  bool Execute();
};

// Lets the user pick a colour; on OK colour takes it. A non-empty userBtnText offers the
// extra button for "no colour" (-1). System colours start at their current RGB value.
bool FarbeWaehlen(TColor& colour, const WideString& userBtnText = WideString());
