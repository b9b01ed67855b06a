/*
 * Builds and runs the program's modal message box. Tmessagedlg creates a form with an icon, a text
 * label, a button panel and a copy button. Execute translates the title and text, turns a
 * '|'-separated button list into buttons, sizes the form, and returns the index of the pressed
 * button, or -1. The entry points map the standard button sets onto such a list and back to fixed
 * result numbers, and wrap ANSI texts. InstallMessageSeams points the hooks of the ini, pack,
 * translation, start and mail services at these dialogs.
 */
#include "services/tools_msgbox.h"

#include <algorithm>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_text.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tool_mail_.h"
#include "services/tool_pack_.h"
#include "services/tools_msgbox_factory.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// When set, ShowErrorReport sends its mail through this hook instead of SendMail.
TErrorMailProc ErrorReportMailHook;

namespace {
constexpr int kPanelHeight = 38;
constexpr int kButtonGap = 20;
constexpr int kTextBarWidth = 16;

// Drops accelerator ampersands before lowering, so "&Ja" compares equal to "ja".
AnsiString StripLower(const AnsiString& s) {
  AnsiString r;
  for (char c : s)
    if (c != '&') r += c;
  return AnsiLowerCase(r);
}
}  // namespace

void TMessageLabel::SetTextW(const WideString& text) {
  SetCaptionW(text);
  FitText();
}

// Measures with DT_CALCRECT: a zero width lets a one-line text set the width, while a wrapping
// label keeps its own; an empty caption is measured as a blank, so the label keeps one line's
// height.
void TMessageLabel::FitText() {
  if (!AutoSize()) return;
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  TRect r = Rect(0, 0, WordWrap() ? Width() : 0, 0);
  const WideString text = CaptionW();
  DrawTextW(*c, text.empty() ? WideString(u" ") : text, r, DrawFlags() | DT_CALCRECT);
  // A wrapping label keeps its width.
  SetBounds(Left(), Top(), WordWrap() ? Width() : r.Width(), r.Height());
}

Tmessagedlg::Tmessagedlg() {
  // The form is owned by this object and deleted with it; the controls created below are owned by
  // the form.
  Form = new TForm(Application(), 0);
  Form->SetBorderStyle(bsSingle);
  Form->BorderIcons = biSystemMenu;
  Form->Position = poScreenCenter;
  Form->SetShowHint(true);
  Form->SetColor(TColor(0xF5F5F5));
  // Measured in the font the style gives the form.
  Form->Font()->SetName(Stil.FontName);
  Form->Font()->SetSize(Stil.FontSize);

  IconImage = new TImage(Form);
  IconImage->SetName("imgIcon");
  IconImage->SetParent(Form);
  IconImage->SetAutoSize(true);
  IconImage->SetBounds(16, 10, 32, 32);

  TextLabel = new TMessageLabel(Form);
  TextLabel->SetName("lblText");
  TextLabel->SetParent(Form);
  TextLabel->SetTransparent(true);
  TextLabel->SetShowAccelChar(false);
  TextLabel->SetLeft(60);
  TextLabel->SetTop(16);

  ButtonPanel = MessageBoxParts().CreateButtonPanel(Form, kPanelHeight);
  CopyButton = MessageBoxParts().CreateCopyButton(
      ButtonPanel, TranslateTextA("Text in die Zwischenablage kopieren"), [this](TObject*) { CopyText(); });
  CopyButton->SetName("btnCopy");
}

Tmessagedlg::~Tmessagedlg() { delete Form; }

// Maps the short codes of a button list to captions. "all" is matched before lowering and the rest
// case-insensitively, so "J" and "y" both give ProgrammInfo.ButtonYes. An unknown item is returned
// unchanged and used as a literal caption.
WideString ButtonCaptionOfItem(const WideString& Item) {
  if (Item == u"all") return W("A&lle");
  const WideString k = WideLowerCase(Item);
  if (k == u"j" || k == u"y") return AnsiToWide(ProgrammInfo.ButtonYes);
  if (k == u"o") return AnsiToWide(ProgrammInfo.ButtonOk);
  if (k == u"n") return AnsiToWide(ProgrammInfo.ButtonNo);
  if (k == u"alle") return W("A&lle");
  if (k == u"i") return W("&Ignorieren");
  if (k == u"w") return W("&Wiederholen");
  if (k == u"a") return AnsiToWide(ProgrammInfo.ButtonCancel);
  return Item;
}

TControl* Tmessagedlg::AddButton(const WideString& Item, int Value) {
  TMessageBoxParts& parts = MessageBoxParts();
  AnsiString imageName;
  WideString caption = Item;
  // "bi_mail per E-Mail" gives the image "bi_mail" and the caption "per E-Mail"; without a blank,
  // the whole item is the image and the caption is empty.
  if (StartsWithW(Item, u"bi_")) {
    const size_t blank = Item.find(u' ');
    imageName = WideToAnsi(Item.substr(0, blank));
    caption = blank == WideString::npos ? WideString() : Item.substr(blank + 1);
  }
  TControl* b = parts.CreateButton(ButtonPanel, AnsiString(), Value, 60,
                                   [this](TObject* s) { ButtonClick(s); });
  b->SetName("btn" + std::to_string(Value));
  b->SetTop(7);
  const AnsiString text = WideToAnsi(TranslateText(caption, AnsiString(), b));
  b->SetCaption(text);

  // A known translated caption chooses the image and overrides a bi_ prefix; the comparison also
  // uses the program's own Yes, No, OK and Cancel words.
  const AnsiString c = StripLower(text);
  const AnsiString yes = StripLower(ProgrammInfo.ButtonYes), no = StripLower(ProgrammInfo.ButtonNo);
  const AnsiString ok = StripLower(ProgrammInfo.ButtonOk), cancel = StripLower(ProgrammInfo.ButtonCancel);
  if (c == "ok" || c == "ja" || c == yes || c == ok) imageName = "bi_ok";
  else if (c == "speichern") imageName = "bi_save";
  else if (c == "aktualisieren") imageName = "bi_update";
  else if (c == "nein" || c.find("ignor") != AnsiString::npos || c == no) imageName = "bi_cancel";
  else if (c == "verwerfen") imageName = "bi_cancel";
  else if (c == "abbrechen" || c == cancel) {
    imageName = "bi_cancel";
    // Only a cancel caption marks the button as the cancel button here; Execute also marks a sole
    // button.
    parts.SetCancelButton(b, true);
  } else if (c == "wiederholen") imageName = "bi_retry";
  parts.SetButtonImage(b, imageName);
  // Summed after the caption and image are set; Execute uses the total to centre the row.
  totalWidth_ += b->Width();
  Buttons.push_back(b);
  return b;
}

// Moves the label into a borderless box of the given height with its own scrollbars hidden. The
// separate TextBar and the box's wheel scrolling both shift the label, and each keeps the other's
// position in step.
void Tmessagedlg::ScrollText(int Height) {
  const int top = TextLabel->Top(), textH = TextLabel->Height();
  TextBox = new TScrollBox(Form);
  TextBox->SetName("sbText");
  TextBox->BorderStyle = bsNone;
  // The text has a bar of its own; the box only takes the wheel.
  TextBox->AutoScroll = false;
  TextBox->VertScrollBar()->Visible = false;
  TextBox->HorzScrollBar()->Visible = false;
  TextBox->SetColor(Form->Color());
  TextBox->SetParent(Form);
  TextBox->SetBounds(TextLabel->Left(), top, TextLabel->Width() + kTextBarWidth + 4, Height);
  TextLabel->SetParent(TextBox);
  TextLabel->SetLeft(0);
  TextLabel->SetTop(0);
  TextBar = new TScrollBar(Form);
  TextBar->SetName("sbTextBar");
  TextBar->SetKind(sbVertical);
  TextBar->SetParent(TextBox);
  TextBar->SetBounds(TextBox->Width() - kTextBarWidth, 0, kTextBarWidth, Height);
  TextBar->SetParams(0, 0, textH - 1);
  TextBar->SetPageSize(Height);
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(*TextLabel->Font());
  // One line of the label's font, measured on a throwaway bitmap; a page step is the box height
  // less one line.
  TextBar->SmallChange = std::max(1, probe.Canvas()->TextHeight("Xg"));
  TextBar->LargeChange = std::max(1, Height - TextBar->SmallChange);
  TControlScrollBar* vert = TextBox->VertScrollBar();
  // Range and ClientSize let the box scroll through the label's full height in steps of one line.
  vert->Range = textH;
  vert->ClientSize = Height;
  vert->Increment = TextBar->SmallChange;
  // The bar and the wheel move the label only; the bar stays where it is.
  vert->OnScrolled = [this](int d) {
    TextLabel->SetTop(TextLabel->Top() - d);
    TextBox->Invalidate();
    TextBar->SetPosition(TextBox->VertScrollBar()->Position());
  };
  TextBar->OnChange = [this](TObject*) { TextBox->VertScrollBar()->SetPosition(TextBar->Position()); };
}

void Tmessagedlg::ButtonClick(TObject* Sender) {
  // The sender's Tag becomes the result; closing the form any other way leaves the -1 set by
  // Execute.
  if (auto* c = As<TComponent>(Sender)) Form->Tag = c->Tag;
  Form->Close();
}

// The text as the box shows it, its places filled.
void Tmessagedlg::CopyText() {
  // Prefixed with the translated title when one is set; Execute fills an empty title before the
  // copy button can be pressed.
  const WideString shown = TranslateText(Text);
  if (Title.empty()) ClipboardSetTextW(shown);
  else ClipboardSetTextW(u"Typ:" + TranslateText(Title) + u" - " + shown);
}

int Tmessagedlg::Execute(const WideString& ButtonList) {
  int icon;
  const char* title;
  UINT sound;
  // Picks the stock icon, default title and beep; any type other than warning, error or
  // confirmation is shown as information.
  switch (DlgType) {
    case mtWarning: icon = IDI_WARNING; title = "Warnung"; sound = MB_ICONEXCLAMATION; break;
    case mtError: icon = IDI_ERROR; title = "Fehler"; sound = MB_ICONHAND; break;
    case mtConfirmation: icon = IDI_QUESTION; title = "Bestätigen"; sound = MB_ICONQUESTION; break;
    default: icon = IDI_INFORMATION; title = "Information"; sound = MB_ICONASTERISK; break;
  }
  MessageBeep(sound);
  // Stored back into Title, so CopyText sees the same title.
  if (Title.empty()) Title = W(title);
  Form->SetCaption(WideToAnsi(TranslateText(Title)));
  Form->Tag = -1;

  // Window icon: the caller's image, else the program's icon.
  WindowIconCell = MessageBoxParts().ImageCell(Image);
  std::unique_ptr<TIcon> winIcon;
  if (WindowIconCell >= 0 && Stil.Images) winIcon = ImageListIcon(WindowIconCell);
  if (winIcon) Form->Icon()->Assign(*winIcon);
  else if (TIcon* app = ProgrammInfo.AppIcon ? ProgrammInfo.AppIcon : Application()->Icon(); app && !app->Empty())
    Form->Icon()->Assign(*app);
  if (auto stock = LoadStockIcon(icon)) {
    IconImage->Picture()->Icon()->Assign(*stock);
    IconImage->PictureChanged();
  }

  TextLabel->SetTextW(TranslateText(Text));

  WideString list = ButtonList;
  // A closing bar is added so that every item ends with one. "j|n" gives items j and n with
  // results 0 and 1. An empty list gives one button with an empty caption and result 0.
  if (list.empty() || list.back() != u'|') list += u'|';
  totalWidth_ = 0;
  int value = 0;
  size_t start = 0;
  while (start < list.size()) {
    const size_t bar = list.find(u'|', start);
    AddButton(ButtonCaptionOfItem(list.substr(start, bar - start)), value++);
    start = bar + 1;
  }

  // Layout.
  const int n = static_cast<int>(Buttons.size());
  const int W = totalWidth_ + kButtonGap * (n - 1);
  const int screenW = Screen()->Width();
  // On a 1920-pixel screen, a label wider than 1440 is rewrapped at 1152; AutoSize is toggled so
  // the wrap width holds while the height follows the text.
  if (TextLabel->Width() > screenW / 4 * 3) {
    TextLabel->SetAutoSize(false);
    TextLabel->SetWidth(screenW / 5 * 3);
    TextLabel->SetWordWrap(true);
    TextLabel->SetAutoSize(true);
    TextLabel->SetWidth(screenW / 5 * 3);
    TextLabel->FitText();
  }
  // A text taller than the work area leaves scrolls in a box of the height that fits.
  const int frameH = Form->Height() - Form->ClientHeight();
  // Room left for the text: the work area less the window frame, the button panel and 20 pixels of
  // margin.
  const int roomH = Screen()->WorkAreaHeight() - frameH - (8 + ButtonPanel->Height() + 12);
  // The scroll box is used only when more than 40 pixels of text stay visible.
  if (TextLabel->Top() + TextLabel->Height() > roomH && roomH > TextLabel->Top() + 40) ScrollText(roomH - TextLabel->Top());
  TControl* textPart = TextBox ? static_cast<TControl*>(TextBox) : TextLabel;
  const int labelBottom = textPart->Top() + textPart->Height();
  // The icon is centred beside the visible part of the text.
  IconImage->SetTop(textPart->Top() + (std::min(textPart->Height(), roomH) - IconImage->Height()) / 2);
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(*Form->Font());
  probe.Canvas()->Font()->SetStyle(fsBold);
  // The client width is the largest of the bold caption width plus 110, the button row plus 40,
  // the text plus 100, and 200.
  const int captionW = probe.Canvas()->TextWidth(Form->Caption()) + 110;
  const int clientW = std::max({captionW, W + 40, textPart->Width() + 100, 200});
  Form->SetClientWidth(clientW);
  // The buttons are centred as one row with 20-pixel gaps.
  int x = (clientW - W) / 2;
  for (TControl* b : Buttons) {
    b->SetLeft(x);
    x += b->Width() + kButtonGap;
  }
  Form->SetClientHeight(labelBottom + 8 + ButtonPanel->Height() + 12);
  // A single button is also the cancel button, whatever its caption.
  if (n == 1) MessageBoxParts().SetCancelButton(Buttons[0], true);
  CopyButton->SetBounds(ButtonPanel->ClientWidth() - 1 - CopyButton->Width(), 1, CopyButton->Width(),
                        CopyButton->Height());

  ApplyFormStyle(Form);
  // DefaultButton is an index into the row; out-of-range values and buttons that are not window
  // controls leave the focus with the form.
  if (DefaultButton >= 0 && DefaultButton < n)
    if (auto* b = dynamic_cast<TWinControl*>(Buttons[static_cast<size_t>(DefaultButton)]))
      Form->SetActiveControl(b);
  Form->ShowModal();
  const int result = static_cast<int>(Form->Tag);
  // The buttons are freed here, so the dialog keeps only its fixed controls.
  for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it) delete *it;
  Buttons.clear();
  return result;
}

// ---------------------------------------------------------------- entry points

namespace {

int RunMessageDialog(const WideString& Title, const WideString& Text, uint8_t DlgType, int Image,
                     const WideString& ButtonList, int DefaultButton) {
  Tmessagedlg dlg;
  dlg.Title = Title;
  dlg.Text = Text;
  dlg.DlgType = DlgType;
  dlg.Image = Image;
  dlg.DefaultButton = DefaultButton;
  return dlg.Execute(ButtonList);
}

int StandardDialog(const WideString& Title, const WideString& Text, uint8_t DlgType,
                   TMsgDlgButtons Buttons, int Image, TMsgDlgButtons DefaultButton) {
  struct Entry {
    TMsgDlgButtons Bit;
    const char* Item;
    int Result;
  };
  // Buttons appear in this fixed order whatever bits are set, each with its own result number;
  // abort uses a literal caption instead of a code.
  static const Entry order[] = {{mbYes, "j", 6},    {mbOK, "o", 1},     {mbNo, "n", 7},
                                {mbAll, "all", 8},  {mbIgnore, "i", 5}, {mbRetry, "w", 4},
                                {mbAbort, "&Abbrechen", 3}, {mbCancel, "a", 2}};
  WideString list;
  std::vector<int> results;
  int focused = -1;
  for (const Entry& e : order)
    if (Buttons & e.Bit) {
      // With several default bits set, the last one in this order gets the focus.
      if (DefaultButton & e.Bit) focused = static_cast<int>(results.size());
      list += AnsiToWide(e.Item) + u"|";
      results.push_back(e.Result);
    }
  const int pressed = RunMessageDialog(Title, Text, DlgType, Image, list, focused);
  // A form closed without a button (-1) or any other out-of-range index returns 2. For example,
  // mbYes|mbNo gives "j|n|" with results {6,7}, and pressing the second button returns 7.
  if (pressed < 0 || pressed >= static_cast<int>(results.size())) return 2;
  return results[static_cast<size_t>(pressed)];
}

}  // namespace

int MessageDialogCore(const WideString& Title, const WideString& Text, uint8_t DlgType, int Image,
                      const WideString& ButtonList) {
  return RunMessageDialog(Title, Text, DlgType, Image, ButtonList, -1);
}

int MessageDialogStandard(const WideString& Title, const WideString& Text, uint8_t DlgType,
                          TMsgDlgButtons Buttons, int Image) {
  return StandardDialog(Title, Text, DlgType, Buttons, Image, 0);
}

int MessageDialogDefault(const AnsiString& Text, uint8_t DlgType, TMsgDlgButtons Buttons,
                         TMsgDlgButtons DefaultButton) {
  return StandardDialog(WideString(), AnsiToWide(Text), DlgType, Buttons, 0, DefaultButton);
}

int MessageDialog(const WideString& Text, uint8_t DlgType, TMsgDlgButtons Buttons, int) {
  return MessageDialogStandard(WideString(), Text, DlgType, Buttons, 0);
}
int MessageDialog(const AnsiString& Text, uint8_t DlgType, TMsgDlgButtons Buttons, int HelpContext) {
  return MessageDialog(AnsiToWide(Text), DlgType, Buttons, HelpContext);
}

int MessageDialogButtons(const WideString& Text, uint8_t DlgType, const WideString& ButtonList, int Image) {
  return MessageDialogCore(WideString(), Text, DlgType, Image, ButtonList);
}
int MessageDialogButtons(const AnsiString& Text, uint8_t DlgType, const AnsiString& ButtonList, int Image) {
  return MessageDialogButtons(AnsiToWide(Text), DlgType, AnsiToWide(ButtonList), Image);
}

void ShowInfoMessage(const WideString& Text, int Image) { MessageDialogButtons(Text, mtInformation, u"o", Image); }
void ShowInfoMessage(const AnsiString& Text, int Image) { ShowInfoMessage(AnsiToWide(Text), Image); }

void ShowMessageTitled(const WideString& Title, const WideString& Text, int Image) {
  MessageDialogStandard(Title, Text, mtInformation, mbOK, Image);
}

WideString ErrorReportText(const WideString& Text) {
  return W("Wie kann der Fehler ausgelöst werden: \r\n\r\nFehlermeldung:\r\n") + Text + u"\r\n\r\n" +
         u"Programm: " + AnsiToWide(ProgrammInfo.Title) + u" " + AnsiToWide(ProgrammInfo.VersionLong) +
         u"\r\n" + u"OS: " + AnsiToWide(GetOSName()) + u"\r\n";
}

void ShowErrorReport(const WideString& Text, int Image) {
  // The mail and clipboard carry the untranslated text plus program and OS lines; the box shows
  // the text translated.
  const WideString report = ErrorReportText(Text);
  const WideString message =
      TemplateText(W("Bitte schicken Sie uns die folgende Fehlermeldung, damit wir diese beheben können: %a"),
                   u"\r\n\r\n" + TranslateText(Text));
  // Button indices 0, 1 and 2 select mail, clipboard and nothing; a closed box (-1) also does
  // nothing.
  const int pressed = MessageDialogCore(W("Fehler"), message, mtWarning, Image,
                                        u"bi_mail per E-Mail|bi_copy in die Zwischenablage kopieren|a");
  if (pressed == 0) {
    const WideString to = AnsiToWide(ProgrammInfo.EMail);
    const WideString subject = AnsiToWide(ProgrammInfo.TitleVersion) + u" - Fehlermeldung";
    if (ErrorReportMailHook) ErrorReportMailHook(to, subject, report);
    else SendMail(to, subject, report);
  } else if (pressed == 1) {
    ClipboardSetTextW(report);
  }
}
void ShowErrorReport(const AnsiString& Text, int Image) { ShowErrorReport(AnsiToWide(Text), Image); }

// ---------------------------------------------------------------- seams

namespace {
// Warnings get a warning box with OK; information and plain messages both get an info box.
void IniMessage(TIniMessageKind kind, const AnsiString& text) {
  switch (kind) {
    case TIniMessageKind::Warning: MessageDialog(text, mtWarning, mbOK); break;
    case TIniMessageKind::Information:
    case TIniMessageKind::Plain: ShowInfoMessage(text); break;
  }
}
void LzhMessage(const AnsiString& text) { ShowInfoMessage(text); }
// Without a collector TranslateText leaves templates as they are; the filling still happens.
WideString TranslateSeam(const WideString& text, const AnsiString& context) {
  return Sprachcollector ? TranslateText(text, context) : FillTemplate(text);
}
void InfoSeam(const WideString& title, const WideString& text) {
  if (title.empty()) ShowInfoMessage(text);
  else ShowMessageTitled(title, text);
}
void ErrorReportSeam(const WideString& text) { ShowErrorReport(text); }
}  // namespace

// Until this runs, the hooks keep their own defaults, such as the pack codec's log line.
void InstallMessageSeams() {
  IniMessageHook = &IniMessage;
  LzhMessageHook = &LzhMessage;
  TranslateTextProc = &TranslateSeam;
  InfoMessageProc = &InfoSeam;
  ErrorReportProc = &ErrorReportSeam;
  SendMapiMailProc = &SendMapiMailWithDialog;
  // Once the seams are installed, error reports go through the MAPI dialog rather than SendMail.
  ErrorReportMailHook = [](const WideString& To, const WideString& Subject, const WideString& Body) {
    SendMapiMailWithDialog(To, Subject, Body);
  };
  // The confirmation returns the index of the pressed button in the given list, or -1 when the box
  // is closed.
  StartHooks.Confirm = [](const WideString& message, const AnsiString& buttons) {
    return MessageDialogButtons(message, mtConfirmation, AnsiToWide(buttons));
  };
}
