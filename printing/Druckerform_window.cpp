/*
 * The print preview window. Callers fill Job.Lines through AddLine and its variants, which turn
 * each text into job lines. FormShow copies those lines into KeptCopy and calls RenderJob, which
 * lays the job out with Job.RunScript and lets PP draw each page only when it is shown or printed,
 * through DrawPageOf. UpdateStatus keeps the top bar's page, zoom, PDF and mail controls in step
 * with PP after every change. When ProgrammInfo.PrintKeepSettings is set, the window's settings
 * are read in FormShow and written in FormClose. Saving a PDF and mailing one both go through
 * SavePdfTo.
 */
#include <algorithm>
#include <cmath>

#include "controls/WartenForm_.h"
#include "controls/tool_Graphic_Splitter_.h"
#include "controls/tool_button_.h"
#include "controls/tool_menu_.h"
#include "controls/tool_start_bild.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/SysInfo.h"
#include "platform/system/Temp.h"
#include "printing/Druckerform_.h"
#include "printing/druck_Diagramm_.h"
#include "printing/druck_objects_.h"
#include "printing/druck_paperview_.h"
#include "printing/druck_pdf_.h"
#include "printing/druck_thumbs_.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tool_mail_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

// Set by the first TDruck constructed; a destructor clears it only while it still points to that
// window.
TDruck* Druck = nullptr;

namespace {
const char* const kSection = "FensterDruck";
const char* const kProducer = "Pelorin PDF";
// Jobs of at least this many lines (some hundred pages) are rendered under the wait window.
constexpr size_t kWaitLines = 5000;
// Pages a drawing passes over before the wait window shows.
constexpr int kWaitPages = 100;
}  // namespace

// Keeps a multi-line text as one job line: each '\r', or each "\r\n" pair, becomes one '\xFE'
// byte, and a lone '\n' is kept. For example "a\r\nb" gives "a", '\xFE', "b".
AnsiString JobLineOf(const AnsiString& line) {
  AnsiString out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r') {
      out += '\xFE';
      // Passes over the '\n' of a CR-LF pair so that the pair yields one marker, not a marker and
      // a newline.
      if (i + 1 < line.size() && line[i + 1] == '\n') ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------- creation

TDruck::TDruck(TComponent* owner) : TForm(owner, 0) {
  LogLine("Druckform", 0);
  SetName("Druck");
  SetCaption(WideToAnsi(TranslateText(u"Druckvorschau")));
  PP.SetUnits(mmLoMetric);
  // The pages of a long job would fill the memory: they wait in a temporary file.
  PP.SetUseTempFile(true);
  PP.SetZoomMax(400);
  PP.SetZoom(100);
  // Colour by default; Farbig1 shows the inverse of DiaSW.
  DiaSW = false;
  BuildControls();
  // AddLine drops lines until this flag is set, so no line is taken before the controls exist.
  created_ = true;
  ResetJob();
  if (!Druck) Druck = this;
}

TDruck::~TDruck() {
  Terminating = true;
  // The view gives the page store back before the store goes.
  if (PreviewView) PreviewView->SetPreview(nullptr);
  // Drops the job's graphics and page states while the window's members are still alive.
  ResetJob();
  if (Druck == this) Druck = nullptr;
}

void TDruck::BuildControls() {
  // Over the whole work area, at least 400 high and as wide as the top bar.
  TRect work{0, 0, 900, 700};
  GetWorkArea(false, work);
  Constraints()->SetMinWidth(400);
  Constraints()->SetMinHeight(400);
  SetBounds(work.Left, work.Top, std::max(400, work.Width()), std::max(400, work.Height()));
  // Maximised: the window manager alone knows the work area of each monitor (its task bars)
  // and the frame it puts around the window.
  SetWindowState(wsMaximized);
  if (auto icon = GetBildIcon(bi_Drucken)) Icon()->Assign(*icon);
  KeyPreview = true;
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(38);
  Panel1->SetCaption(AnsiString());
  // Left edge of the next top-bar control. The button lambda moves it on by the width plus 4, so
  // the buttons are laid out left to right in call order, and the extra steps of 8 separate the
  // groups.
  int x = 6;
  auto button = [&](const char* name, const AnsiString& caption, const AnsiString& hint, tbild img,
                    int width) {
    Tmybtn* b = new Tmybtn(this);
    b->SetName(name);
    b->SetParent(Panel1);
    b->SetCaption(caption);
    b->Hint = hint;
    b->SetShowHint(true);
    b->SetImage(img);
    b->SetBounds(x, 6, width, 26);
    x += width + 4;
    return b;
  };
  menubtn = button("menubtn", A("&Menü"), "", bi_menu, 80);
  Druckenbtn = button("Druckenbtn", "&drucken", "Seiten drucken...", bi_Drucken, 90);
  faxbtn = button("faxbtn", "", "Seiten faxen...", bi_Telefax, 28);
  // Hidden until FormShow shows it according to Fax.
  faxbtn->SetVisible(false);
  mailbtn = button("mailbtn", "", "Seiten als PDF-Mail verschicken...", bi_mail, 28);
  SavePDFButton = button("SavePDFButton", "", "Seiten als PDF-Datei sichern...", bi_pdf, 28);
  x += 8;
  PageBackbtn = button("PageBackbtn", "", A("Zurück"), bi_back, 28);
  Labelseite = new TLabel(this);
  Labelseite->SetName("Labelseite");
  Labelseite->SetParent(Panel1);
  Labelseite->SetBounds(x, 12, 80, 16);
  x += 84;
  PageVorbtn = button("PageVorbtn", "", "Vor", bi_next, 28);
  x += 8;
  Zoominbtn = button("Zoominbtn", "", A("vergrößern"), bi_ZoomIn, 28);
  ZoomOutBtn = button("ZoomOutBtn", "", "verkleinern", bi_ZoomOut, 28);
  zoomOriginalbtn = button("zoomOriginalbtn", "", "verkleinern", bi_ZoomOrignal, 28);
  zoomHeightbtn = button("zoomHeightbtn", "", "", bi_ZoomHeight, 28);
  zoomWidthbtn = button("zoomWidthbtn", "", "", bi_ZoomWidth, 28);
  zoomFitbtn = button("zoomFitbtn", "", "ganze Seite", bi_ZoomFit, 28);
  labelzoom = new TLabel(this);
  labelzoom->SetName("labelzoom");
  labelzoom->SetParent(Panel1);
  labelzoom->SetBounds(x + 4, 12, 90, 16);
  // No narrower than the top bar's row, whose buttons are then all reachable.
  const int minWidth = std::max(400, labelzoom->Left() + labelzoom->Width() + 6 + Width() - ClientWidth());
  Constraints()->SetMinWidth(minWidth);
  // The window may already be narrower than the new minimum, so it is widened at once rather than
  // at the next resize.
  if (Width() < minWidth) SetWidth(minWidth);
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(alLeft);
  Panel2->SetWidth(150);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetCaption(AnsiString());
  ThumbnailPreview = new TThumbnailPreview(this);
  ThumbnailPreview->SetName("ThumbnailPreview");
  ThumbnailPreview->SetParent(Panel2);
  ThumbnailPreview->SetAlign(alClient);
  Splitter = new TmySplitter(this);
  Splitter->SetName("Splitter");
  Splitter->SetParent(this);
  Splitter->SetAlign(alLeft);
  // Placed at Panel2's right edge so that, among the left-aligned controls, it comes between the
  // thumbnails and the page view.
  Splitter->SetLeft(Panel2->Width());
  Splitter->MinSize = 80;
  Panel4 = new TPanel(this);
  Panel4->SetName("Panel4");
  Panel4->SetParent(this);
  Panel4->SetAlign(alClient);
  Panel4->SetBevelOuter(bvNone);
  Panel4->SetCaption(AnsiString());
  PreviewView = new TPrintPreviewView(this);
  PreviewView->SetName("PreviewView");
  PreviewView->SetParent(Panel4);
  PreviewView->SetAlign(alClient);
  // Gradient from the style's preview colour (the background colour when that is the button
  // bar's) to the footer colour.
  PreviewView->SetGradientColorBegin(Stil.BackColor == Stil.ButtonBarColor ? Stil.BackColor
                                                                           : Stil.PreviewColor);
  PreviewView->SetGradientColorEnd(Stil.FooterColor);

  PopupMenu = new TmyPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  auto item = [&](const char* name, const char* caption, tbild img) {
    TmyMenuItem* it = PopupMenu->AddItem(A(caption), img);
    it->SetName(name);
    return it;
  };
  Druckereinrichten1 = item("Druckereinrichten1", "Drucker einrichten...", bi_Drucker);
  item("N1", "-", bi_none);
  Dateiladen1 = item("Dateiladen1", "Datei laden...", bi_none);
  Dateisichern1 = item("Dateisichern1", "Datei sichern...", bi_none);
  item("N2", "-", bi_none);
  Farbig1 = item("Farbig1", "Ansicht und Druck farbig", bi_Farbe);
  Druckgrenzen1 = item("Druckgrenzen1", "Druckgrenzen anzeigen", bi_DruckGrenze);
  Sonderzeichen1 = item("Sonderzeichen1", "Sonderzeichen anzeigen", bi_none);
  for (TmyMenuItem* it : {Farbig1, Druckgrenzen1}) it->SetCheckbox(true);
  for (TmyMenuItem* it : {Dateiladen1, Dateisichern1, Sonderzeichen1}) it->Visible = false;
  // Checked means colour, so it shows the inverse of DiaSW, which turns on grey scale in
  // RenderJob.
  Farbig1->Checked = !DiaSW;
  Druckgrenzen1->Checked = true;
  Druckereinrichten1->OnClick = [this](TObject*) { PrinterSetupClick(); };
  Farbig1->OnClick = [this](TObject*) { ColourClick(); };
  Druckgrenzen1->OnClick = [this](TObject*) { LimitsClick(); };
  menubtn->SetPopupMenu(PopupMenu);

  for (Tmybtn* b : {PageBackbtn, PageVorbtn, Zoominbtn, ZoomOutBtn, zoomOriginalbtn}) b->SetTimer(true);
  PageBackbtn->OnClick = [this](TObject*) { PageStep(-1); };
  PageVorbtn->OnClick = [this](TObject*) { PageStep(1); };
  // Each handler captures its own button, so that ZoomClick can tell the six buttons apart.
  for (Tmybtn* b : {Zoominbtn, ZoomOutBtn, zoomOriginalbtn, zoomHeightbtn, zoomWidthbtn, zoomFitbtn})
    b->OnClick = [this, b](TObject*) { ZoomClick(b); };
  SavePDFButton->OnClick = [this](TObject*) { SavePDFButtonClick(); };
  mailbtn->OnClick = [this](TObject*) { mailbtnClick(); };
  Druckenbtn->OnClick = [this](TObject*) { DruckenbtnClick(); };
  // Result 8 ends the window without a print. FormClose then keeps the pages and page states for
  // the caller.
  faxbtn->OnClick = [this](TObject*) { SetModalResult(8); };
  PP.OnChange = [this] { UpdateStatus(); };
  PreviewView->SetPreview(&PP);  // runs the handler above after its own
  PreviewView->OnChange = [this](TObject*) { UpdateStatus(); };
  ThumbnailPreview->SetPrintPreview(PreviewView);
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
}

// ---------------------------------------------------------------- job interface

void TDruck::ResetJob() {
  // Header set 1 lines and the date text outlive a reset.
  const tkopfzeilen kept1 = Job.Kopf1;
  const AnsiString date = Job.DateText;
  Job.ResetJob();
  // Only the three header lines of set 1 come back; its footer gets the default set below.
  for (int i = 0; i < 3; ++i) Job.Kopf1.Lines[i] = kept1.Lines[i];
  Job.DateText = date;
  // With KeptCopy empty, a RenderJob before the next FormShow renders no lines.
  KeptCopy.clear();
  ClearGraphics(true);
  ClearPageStates();
  Job.TopMargin = 20;
  Job.BottomMargin = 20;
  Job.LeftMargin = 200;
  Job.RightMargin = 200;
  Job.HeaderPos = 100;
  Job.FooterPos = 150;
  PP.SetOrientation(poPortrait);
  StartOrientation = poPortrait;
  Job.Kopf1.Footer = "\xB0";
  Job.Kopf2.Lines[0] = "-";
  Job.Kopf2.Lines[1].clear();
  Job.Kopf2.Lines[2].clear();
  Job.Kopf2.Footer = "-";
  Subject.clear();
  Author.clear();
  Recipient.clear();
  Job.LogoSpec.clear();
  Job.FooterGraphicSpec.clear();
}

void TDruck::AddLine(const AnsiString& line) {
  // Lines that arrive before the constructor has finished are dropped.
  if (!created_) return;
  Job.Lines.push_back(JobLineOf(line));
}

// Splits text at CR, LF or CR-LF, one job line per piece. "a\r\nb" gives "a" and "b". "a\n\nb"
// gives "a", "" and "b". A trailing break adds no empty line, while an empty text adds one empty
// line.
void TDruck::AddText(const AnsiString& text, bool addEmptyLine) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t cr = text.find('\r', start);
    size_t lf = text.find('\n', start);
    size_t end = std::min(cr, lf);
    if (end == AnsiString::npos) {
      // The rest after the last break. The start == 0 case makes an empty text still yield one
      // line.
      if (start < text.size() || start == 0) AddLine(text.substr(start));
      break;
    }
    AddLine(text.substr(start, end - start));
    start = end + 1;
    // A CR-LF pair counts as one break, so it gives no empty line between the pieces.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    // The text ended with a break: no empty line is added after it.
    if (start == text.size()) break;
  }
  if (addEmptyLine) AddEmptyLine();
}

// Puts the whole text into one row after the prefix, with a '|' between them. A CR becomes '\xFE'
// and an LF is dropped, so "a\r\nb" after "P" gives "P|a", '\xFE', "b".
void TDruck::AddTextPrefixed(const AnsiString& prefix, const AnsiString& text, bool addEmptyLine) {
  if (prefix.empty()) return AddText(text, addEmptyLine);
  AnsiString row = prefix;
  if (row.back() != '|') row += '|';
  for (char c : text) {
    if (c == '\r') row += '\xFE';
    else if (c != '\n') row += c;
  }
  AddLine(row);
  if (addEmptyLine) AddEmptyLine();
}

void TDruck::AddEmptyLine() { AddLine(AnsiString()); }

// Zero or a negative size falls back to 10.
void TDruck::AddFontSize(int n) { AddLine("\xB0H" + std::to_string(n <= 0 ? 10 : n)); }

void TDruck::AddHeading(const AnsiString& text) {
  // The heading is translated before it is stored as a job line.
  AddLine("\xB0\xDC" + WideToAnsi(TranslateText(AnsiToWide(text))));
}

void TDruck::SetHeaderTexts(const AnsiString& line1, const AnsiString& line2,
                            const AnsiString& line3, const AnsiString& footer) {
  AddLine("\xB0KS1_0_" + line1);
  AddLine("\xB0KS1_1_" + line2);
  AddLine("\xB0KS1_2_" + line3);
  Job.Kopf1.Lines[0] = line1;
  Job.Kopf1.Lines[1] = line2;
  Job.Kopf1.Lines[2] = line3;
  if (footer != "???") Job.Kopf1.Footer = footer;
}

void TDruck::AddBlockStart() { AddLine("\xB0XB"); }

void TDruck::AddChartHeader(int typ, int links, int breite, int hoehe, const AnsiString& text,
                            bool hliniex, bool hliniey) {
  // The literal is split so that the hex escape ends at "B0"; written as one literal, the
  // following 'D', a hex digit, would be read as part of the escape.
  AnsiString s = "\xB0" "Dctyp:" + std::to_string(typ) + "|links:" + std::to_string(links) +
                 "|breite:" + std::to_string(breite) + "|hoehe:" + std::to_string(hoehe) +
                 "|text:" + text;
  if (hliniex) s += "|hliniex:1";
  if (hliniey) s += "|hliniey:1";
  AddLine(s);
}

void TDruck::AddTableSpec(const AnsiString& spec) { AddLine("\xB0T" + spec); }

// The argument is not used: every graphic is dropped.
void TDruck::ClearGraphics(bool /*second*/) { Job.Graphics.clear(); }

void TDruck::ClearPageStates() {
  // The page drawing goes before the page states it was made from.
  Job.DropDrawing();
  Job.PageStates.clear();
}

int TDruck::ConvertToPageUnits(int value, TUnits from, TUnits to) const {
  // Converts with the screen's pixels per inch between the two unit systems.
  return ConvertUnits(value, kScreenPixelsPerInch, from, to);
}

// ---------------------------------------------------------------- rendering and status

void TDruck::RenderJob() {
  // Returns at once while a render is running, for example when a menu click comes in under the
  // wait window.
  if (busy_) return;
  LogLine("druck.ausgabe", 1);
  busy_ = true;
  LogLine("prescan", 0);
  // A long job shows its progress in the wait window, whose "&Abbruch" stops it.
  std::unique_ptr<TWartenForm> ownWait;
  TWartenForm* wait = nullptr;
  // Only long jobs get the wait window and a progress handler; shorter ones are laid out without
  // feedback.
  if (KeptCopy.size() >= kWaitLines) {
    wait = WaitWindow(ownWait);
    wait->StartPercent(TranslateText(u"Seiten werden aufgebaut..."), true);
    // Returning false stops the run. Layout progress is done/total, for example 2500 of 5000 lines
    // gives 50; total is at least 1, so an empty job cannot divide by zero.
    Job.OnProgress = [this, wait](bool layout, size_t done, size_t total) {
      if (!wait->Running()) return false;
      // The layout is the whole of it: the pages are drawn when shown.
      const int percent = layout ? int(100 * done / std::max<size_t>(1, total)) : 100;
      wait->SetPercent(percent);
      if (OnRenderProgress) OnRenderProgress(percent);
      return wait->Running();
    };
  }
  try {
    // Renders the copy taken in FormShow, so lines added since then appear only at the next
    // showing.
    Job.Lines = KeptCopy;
    Job.PrintObjects = DruckObjectLookup();
    Job.ChartFactory = DiagrammFactory();
    PP.SetGrayscale(DiaSW ? (gsPreview | gsPrint) : 0);
    PP.SetAnnotation(Druckgrenzen1->Checked);
    if (PP.State() == 0) PP.SetOrientation(StartOrientation);
    PP.UpdateAnnotation();
    TPreviewPages pages(PP);
    Job.DrawOnDemand = true;
    Job.RunScript(pages);
    // A positive count means the pages were only laid out and are drawn on demand; otherwise they
    // were drawn during the run and the document is closed.
    if (const int count = Job.OnDemandPages(); count > 0) {
      // The pages are kept as their job: each is drawn when it is shown or printed.
      const int paperW = PP.PaperWidth(), paperH = PP.PaperHeight();
      // Each page's size is taken from its own page state. On 2100 × 2970 paper a landscape page
      // is {2970, 2100}, and a page without a state is portrait.
      const int shortSide = std::min(paperW, paperH), longSide = std::max(paperW, paperH);
      pages.Release();
      PP.ShowDrawnPages(
          count,
          [this, shortSide, longSide](int k) {
            const bool landscape = size_t(k) < Job.PageStates.size() && Job.PageStates[size_t(k)].Landscape;
            return landscape ? TPoint{longSide, shortSide} : TPoint{shortSide, longSide};
          },
          [this, paperW, paperH](int k, TMetafile& page) { DrawPageOf(k, page, paperW, paperH); });
    } else {
      pages.EndDoc();
    }
  } catch (const std::exception&) {
    LogLine("druck.exception", 0);
    if (PP.State() != 0) PP.AbortDoc();
  }
  // The handler refers to wait, which ownWait may destroy when this function returns, so it is
  // cleared first.
  Job.OnProgress = nullptr;
  if (wait) wait->Stop();
  busy_ = false;
  LogLine("druck.ausgabe", -1);
  // After a new render the current page may lie outside 1..total, so it goes back to page 1.
  if (PP.GetTotalPages() > 0 && (PP.CurrentPage() < 1 || PP.CurrentPage() > PP.GetTotalPages()))
    PP.SetCurrentPage(1);
  UpdateStatus();
  if (PreviewView) PreviewView->SyncLayout();
}

void TDruck::DrawPageOf(int index, TMetafile& page, int paperW, int paperH) {
  // A page far from the pages drawn so far: the drawing passes over those between under the
  // wait window.
  std::unique_ptr<TWartenForm> ownWait;
  TWartenForm* wait = nullptr;
  // The drawing starts at the nearest known page start. For index 250 with only page 0 known, 250
  // pages must be passed, which is at least kWaitPages, so the wait window shows unless one is
  // already running.
  const int from = Job.KnownStartBefore(index);
  if (index - from >= kWaitPages && !(WartenForm && WartenForm->Running())) {
    wait = WaitWindow(ownWait);
    wait->StartPercent(TranslateText(u"Seiten werden aufgebaut..."), false);
    Job.OnProgress = [wait](bool, size_t done, size_t total) {
      // Progress is shown but never stops the drawing; done is capped at total, so the bar never
      // goes past 100.
      wait->SetPercent(int(100 * std::min(done, total) / std::max<size_t>(1, total)));
      return true;
    };
  }
  // Clears the handler and stops the wait window when the scope ends, also when DrawPage throws.
  struct TWaitEnd {
    TDruckJob& job;
    TWartenForm* wait;
    ~TWaitEnd() {
      if (!wait) return;
      job.OnProgress = nullptr;
      wait->Stop();
    }
  } end{Job, wait};
  TRedrawPages sink(page, index, paperW, paperH);
  Job.DrawPage(index, sink);
  // Called only after DrawPage has drawn the whole page into the sink.
  sink.Finish();
}

void TDruck::UpdateStatus() {
  const int page = PP.CurrentPage(), total = PP.GetTotalPages();
  PageVorbtn->SetEnabled(page < total);
  PageBackbtn->SetEnabled(page > 1);
  Zoominbtn->SetEnabled(PP.Zoom() < PP.ZoomMax());
  ZoomOutBtn->SetEnabled(PP.ZoomMin() < PP.Zoom());
  // The template's arguments follow it, separated by '|'. Page 3 of 12 gives "Seite %a/%b|3|12".
  Labelseite->SetCaption(WideToAnsi(TranslateText(
      u"Seite %a/%b|" + AnsiToWide(std::to_string(page)) + u"|" + AnsiToWide(std::to_string(total)))));
  labelzoom->SetCaption(WideToAnsi(
      TranslateText(u"Zoom: %a%|" + AnsiToWide(std::to_string(PP.Zoom())))));
  // Both the PDF and the mail button depend on whether PP can save a PDF.
  const bool pdf = CanSaveAsPDF(PP);
  SavePDFButton->SetEnabled(pdf);
  mailbtn->SetEnabled(pdf);
}

void TDruck::PageStep(int delta) {
  Tmybtn* b = delta < 0 ? PageBackbtn : PageVorbtn;
  // The buttons are enabled only while the step stays within 1..total, so this check keeps the
  // page in range.
  if (!b->Enabled()) return;
  PreviewView->SetCurrentPage(PP.CurrentPage() + delta);
  UpdateStatus();
}

void TDruck::ZoomClick(Tmybtn* sender) {
  if (sender == zoomHeightbtn) PreviewView->SetZoomState(zsZoomToHeight);
  else if (sender == zoomWidthbtn) PreviewView->SetZoomState(zsZoomToWidth);
  else if (sender == zoomFitbtn) PreviewView->SetZoomState(zsZoomToFit);
  else if (sender == zoomOriginalbtn) PreviewView->SetZoom(100);
  else if (sender == Zoominbtn) PreviewView->SetZoom(PP.Zoom() + PP.ZoomStep());
  else if (sender == ZoomOutBtn) PreviewView->SetZoom(PP.Zoom() - PP.ZoomStep());
  UpdateStatus();
}

// ---------------------------------------------------------------- showing and closing

void TDruck::FormShow() {
  // The snapshot that RenderJob renders from, taken at every showing.
  KeptCopy = Job.Lines;
  AnsiString caption = ProgrammInfo.Company + " - " + ProgrammInfo.Title + " - " +
                       WideToAnsi(TranslateText(u"Druckvorschau"));
  if (!Subject.empty()) caption += "  " + Subject;
  SetCaption(caption);
  int zoomState = ZoomStateKept;
  if (ProgrammInfo.PrintKeepSettings) {
    TIniFile2 ini(FormIniFileName());
    AutoOpen = ini.ReadBool(kSection, "AutoOpen", true);
    PdfFileName = ini.ReadString(kSection, "Filename", ProgrammInfo.PersonalDir);
    zoomState = int(ini.ReadInteger(kSection, "ZoomState", 0));
    // The ini holds the zoom as a factor: 1.25 gives 125.
    ZoomKept = int(ini.ReadFloat(kSection, "zoom", 1) * 100);
    DiaSW = ini.ReadBool(kSection, "DiaSW", false);
    Druckgrenzen1->Checked = ini.ReadBool(kSection, "Druckgrenze", true);
  }
  Farbig1->Checked = !DiaSW;
  faxbtn->SetVisible(Fax);
  LogLine("Druck.show", 0);
  // Zoom states outside 0..3 that were read from the ini fall back into that range.
  zoomState = std::clamp(zoomState, 0, 3);
  RenderJob();
  // "&Abbruch" while the job was laid out: the print command ends there.
  if (Job.Cancelled() && Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  PreviewView->SetZoomState(TZoomState(zoomState));
  // Only the free zoom state needs the stored percentage.
  if (zoomState == zsZoomOther) PreviewView->SetZoom(ZoomKept);
  UpdateStatus();
}

void TDruck::FormClose() {
  ZoomStateKept = PP.ZoomState();
  ZoomKept = PP.Zoom();
  if (ProgrammInfo.PrintKeepSettings) {
    TIniFile2 ini(FormIniFileName());
    ini.WriteBool(kSection, "AutoOpen", AutoOpen);
    ini.WriteString(kSection, "Filename", PdfFileName);
    ini.WriteBool(kSection, "DiaSW", DiaSW);
    ini.WriteInteger(kSection, "ZoomState", ZoomStateKept);
    // Written back as a factor, 125 → 1.25, matching the read in FormShow.
    if (ZoomStateKept == zsZoomOther) ini.WriteFloat(kSection, "zoom", 1, 3, ZoomKept / 100.0);
    ini.WriteBool(kSection, "Druckgrenze", Druckgrenzen1->Checked);
  }
  // Any result other than the fax result 8 drops the pages and page states. Job.Lines stays for
  // the next showing.
  if (ModalResult() != 8) {
    // The pages go with the window; the job stays for the next showing.
    ClearPageStates();
    PP.ClearPages();
    ReleaseFreeMemory();
  }
  LogLine("Druck.Close", 0);
}

void TDruck::FormKeyDown(uint16_t& key, TShiftState shift) {
  (void)shift;
  switch (key) {
    case VK_ESCAPE: Close(); key = 0; break;
    case VK_ADD: case 0xBB /* "+" / "=" */:
      if (Zoominbtn->Enabled()) ZoomClick(Zoominbtn);
      key = 0;
      break;
    case VK_SUBTRACT: case 0xBD /* "-" */:
      if (ZoomOutBtn->Enabled()) ZoomClick(ZoomOutBtn);
      key = 0;
      break;
    case VK_HOME:
      // Home and End move to the first or last page only when there is at least one page.
      if (PP.GetTotalPages() > 0) PP.SetCurrentPage(1);
      UpdateStatus();
      key = 0;
      break;
    case VK_END:
      if (PP.GetTotalPages() > 0) PP.SetCurrentPage(PP.GetTotalPages());
      UpdateStatus();
      key = 0;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- menu

void TDruck::ColourClick() {
  DiaSW = !DiaSW;
  Farbig1->Checked = !DiaSW;
  // Grey scale is set up in RenderJob, so the job is rendered again.
  RenderJob();
}

void TDruck::LimitsClick() {
  Druckgrenzen1->Checked = !Druckgrenzen1->Checked;
  // The limits are only an annotation: there is no new render, only a redraw of the sheet.
  PP.SetAnnotation(Druckgrenzen1->Checked);
  PP.UpdateAnnotation();
  // The sheet keeps the page's picture: it is drawn anew with or without the limits.
  if (PreviewView) PreviewView->Sheet()->Invalidate();
}

// ---------------------------------------------------------------- PDF and mail

bool TDruck::SavePdfTo(const AnsiString& fileName) { return SavePdfTo(AnsiToWide(fileName)); }

bool TDruck::SavePdfTo(const WideString& fileName, const std::vector<int>* pages) {
  AnsiString err;
  if (SaveAsPDF(PP, fileName, &err, pages)) return true;
  const WideString text = TranslateText(TemplateText(u"Fehler beim Speichern der Datei %a", fileName));
  // A ShowInfo handler, when one is set, takes the message instead of the message box; the
  // library's own error text goes to the log only.
  if (ShowInfo) ShowInfo(text);
  else ShowInfoMessage(text);
  if (!err.empty()) LogLine("PDF: " + err, 0);
  return false;
}

WideString TDruck::PdfStart() const {
  // The last name in full while it is still the one remembered (the ini keeps the 8-bit form).
  const WideString last = !PdfFileNameW.empty() && WinPathA(PdfFileNameW) == PdfFileName ? PdfFileNameW
                                                                                         : AnsiToWide(PdfFileName);
  return PdfDialogStart(last, AnsiToWide(ProgrammInfo.PersonalDir));
}

WideString TDruck::PdfFolder() const {
  const WideString start = PdfStart();
  const size_t slash = start.find_last_of(u"\\:");
  // Everything up to and including the last '\' or ':'. "C:\Docs\a.pdf" gives "C:\Docs\", and a
  // bare name gives an empty folder.
  return slash == WideString::npos ? WideString() : start.substr(0, slash + 1);
}

void TDruck::SavePDFButtonClick() {
  const WideString start = PdfStart();
  // The document information is set before the dialog, so the saved file carries it.
  PP.info_Producer = AnsiToWide(kProducer);
  PP.info_Creator = AnsiToWide(ProgrammInfo.TitleVersion);
  PP.info_Author = AnsiToWide(Author);
  PP.info_Title.clear();
  PP.info_Subject = AnsiToWide(Subject);
  WideString chosen;  // the name in full: it may hold characters outside 1252
  bool ok;
  if (ChooseSaveName) {
    AnsiString name = WinPathA(start);
    // The ChooseSaveName hook works on the 8-bit name, so characters outside code page 1252 are
    // lost on this path.
    ok = ChooseSaveName(name);
    chosen = AnsiToWide(name);
  } else {
    TSaveDialog dlg(this);
    dlg.Title = "PDF-Datei speichern";
    dlg.DefaultExt = "pdf";
    dlg.Filter = "PDF-Datei (*.pdf)|*.pdf";
    dlg.FileName = WinPathA(start);
    dlg.FileNameW = start;
    dlg.Options = ofOverwritePrompt | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
    ok = dlg.Execute();
    chosen = dlg.FileNameW;
  }
  if (!ok) return;
  const WideString name = PdfSaveName(chosen);
  // Both forms are kept. PdfStart uses the full name while its 8-bit form still matches the one
  // that is stored in the ini.
  PdfFileNameW = TrimW(chosen);
  PdfFileName = WinPathA(PdfFileNameW);
  if (!SavePdfTo(name)) return;
  // The file is opened only when saving succeeded and AutoOpen is on; the OpenFile handler, when
  // set, takes the place of the shell start.
  if (!AutoOpen) return;
  if (OpenFile) OpenFile(WinPathA(name));
  else StarteDatei(name);
}

void TDruck::mailbtnClick() {
  // Each mail's PDF in a folder of its own: the mail program may send it after this program
  // ended, and a second mail does not replace the first one's; old folders go at a later start.
  AnsiString dir = NewMailFolder(ProgrammInfo.TempDir);
  // Without a folder of its own, the mail's PDF goes straight into the temporary folder.
  if (dir.empty()) dir = ProgrammInfo.TempDir;
  // The file name is appended directly, so the folder must end with a backslash.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  const AnsiString path = dir + MailPdfName(Subject);
  if (!SavePdfTo(path)) return;
  TMapiMail mail;
  ClearMapiMail(mail);
  mail.To = Recipient;
  mail.Subject = TrimStr(Subject);
  mail.Attachments = path;
  // A SendMail handler, when set, takes the mail instead of the MAPI call.
  if (SendMail) SendMail(mail);
  else SendMapiMail(mail, true);
}
