/*
 * Modal dialog that shows information about an archive on two tab sheets: the archive file and
 * where its volume is kept, and the volume's contents with the settings it was read with. FormShow
 * restores the window settings, reads the archive through ReadArchiveInfo into info_ and fills the
 * read-only fields. Only the place radio buttons and the two place texts can be edited, and
 * Execute copies them to Inventar, Orttext and Seit when the dialog closes with OK. PrintJob turns
 * each field's caption and text into print items that DruckbtnClick passes to OnPrint.
 */
#include "catalogue/Archivinfo_.h"

#include <algorithm>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_edit_.h"
#include "controls/tool_pagecontrol_.h"
#include "controls/tools_groupbox.h"
#include "controls/tools_label.h"
#include "controls/tools_radiobutton.h"
#include "printing/Druckerform_job.h"
#include "services/Utili2_files.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"

namespace {

// Background colour of every value field.
constexpr TColor kValueGrey = static_cast<TColor>(15592941);
// kFieldLeft is the left edge of the value fields on the first sheet, and kRow is their vertical
// step. kBoxRow is the step inside the group boxes.
constexpr int kFieldLeft = 132;
constexpr int kRow = 26;
constexpr int kBoxRow = 24;
constexpr int kBoxLeft = 150;  // room for the longest caption of the sheet

// A read-only value field with its left caption.
TEdit2* AddValue(TWinControl* parent, TComponent* owner, const char* name, const AnsiString& caption,
                 int top, int width, bool right = false, int left = kFieldLeft) {
  auto* e = new TEdit2(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(left, top, width, 22);
  // The caption set here is also the text PrintJob prints in front of the value.
  e->SetCapLinks(AnsiToWide(caption));
  e->SetReadOnly(true);
  e->TabStop = false;
  e->SetColor(kValueGrey);
  // Puts the grey back each time OnSetColor fires.
  e->OnSetColor = [e](TObject*) { e->SetColor(kValueGrey); };
  if (right) e->SetAlignment(taRightJustify);
  return e;
}

TMyGroupBox* AddBox(TWinControl* parent, TComponent* owner, const char* name, const AnsiString& caption,
                    int top, int height) {
  auto* g = new TMyGroupBox(owner);
  g->SetName(name);
  g->SetParent(parent);
  g->SetBounds(8, top, 388, height);
  g->SetAnchors(akLeft | akTop | akRight);
  g->SetCaption(AnsiToWide(caption));
  return g;
}

TMyRadioButton* AddRadio(TWinControl* parent, TComponent* owner, const char* name, const AnsiString& caption,
                         int top) {
  auto* r = new TMyRadioButton(owner);
  r->SetName(name);
  r->SetParent(parent);
  r->SetBounds(12, top, 84, 20);
  r->SetCaption(AnsiToWide(caption));
  return r;
}

// An empty text shows "-".
AnsiString Or(const AnsiString& s) { return s.empty() ? AnsiString("-") : s; }

// Unknown (negative) sizes and counts show "-".
AnsiString SizeText(int64_t v) { return v < 0 ? AnsiString("-") : FormatByteSize(v); }
AnsiString CountText(int64_t v) { return v < 0 ? AnsiString("-") : FormatInt(false, v); }

}  // namespace

TArchivInfoForm::TArchivInfoForm(TComponent* owner) : TForm(owner, 0) {
  SetName("ArchivInfoForm");
  BorderIcons = biSystemMenu;
  Position = poScreenCenter;
  SetCaption(AnsiString("Archivinformationen"));
  SetClientWidth(420);
  SetClientHeight(474);
  Constraints()->SetMinWidth(372);
  Constraints()->SetMinHeight(430);

  Panel1 = new TPanelBtn(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);

  PageControl1 = new TmyPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TmyTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption(AnsiString("Archivdatei"));
  TabSheet2 = new TmyTabSheet(this);
  TabSheet2->SetName("TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetCaption(AnsiString("Inhalt"));

  // Sheet "Archivdatei".
  int y = 12;
  // Each y += kRow takes effect before its call, so the fields sit at y 12, 38, 64 and so on.
  A_name = AddValue(TabSheet1, this, "A_name", "Archivname", y, 260);
  a_kat = AddValue(TabSheet1, this, "a_kat", "Kategorie", y += kRow, 260);
  a_ort = AddValue(TabSheet1, this, "a_ort", "Ort", y += kRow, 260);
  a_size = AddValue(TabSheet1, this, "a_size", A("Dateigröße"), y += kRow, 140, true);
  a_create = AddValue(TabSheet1, this, "a_create", "erstellt am", y += kRow, 140);
  a_change = AddValue(TabSheet1, this, "a_change", A("geändert am"), y += kRow, 140);
  a_createwith = AddValue(TabSheet1, this, "a_createwith", "erstellt mit", y += kRow, 260);
  // The place group box starts 36 pixels below the last field row.
  GroupBox1 = AddBox(TabSheet1, this, "GroupBox1", A("Ort des Datenträgers"), y + 36, 108);
  wobtn = AddRadio(GroupBox1, this, "wobtn", "Inventar", 24);
  sonstwobtn = AddRadio(GroupBox1, this, "sonstwobtn", "sonst wo", 50);
  wheretxt = new TEdit2(this);
  wheretxt->SetName("wheretxt");
  wheretxt->SetParent(GroupBox1);
  wheretxt->SetBounds(104, 49, 268, 22);
  wheretxt->MaxLength = 200;
  Label21 = new TMyLabel(this);
  Label21->SetName("Label21");
  Label21->SetParent(GroupBox1);
  Label21->SetCaption(AnsiString("seit"));
  Label21->SetBounds(74, 80, 28, 16);
  sincetxt = new TEdit2(this);
  sincetxt->SetName("sincetxt");
  sincetxt->SetParent(GroupBox1);
  sincetxt->SetBounds(104, 77, 140, 22);
  sincetxt->MaxLength = 100;
  // Typing a place means "sonst wo".
  wheretxt->OnChange = [this](TObject*) {
    if (!wheretxt->Text().empty() && wobtn->Checked()) sonstwobtn->SetChecked(true);
  };

  // Sheet "Inhalt".
  GroupBox2 = AddBox(TabSheet2, this, "GroupBox2", "Inhalt", 8, 9 * kBoxRow + 32);
  auto value = [&](TWinControl* box, const char* name, const AnsiString& caption, int top, int width,
                   bool right) { return AddValue(box, this, name, caption, top, width, right, kBoxLeft); };
  y = 24;
  m_label = value(GroupBox2, "m_label", "Laufwerksname", y, 200, false);
  m_sn = value(GroupBox2, "m_sn", "Seriennummer", y += kBoxRow, 120, false);
  m_typ = value(GroupBox2, "m_typ", "Typ", y += kBoxRow, 120, false);
  belegttxt = value(GroupBox2, "belegttxt", "Belegter Speicher", y += kBoxRow, 140, true);
  m_frei = value(GroupBox2, "m_frei", "Freier Speicher", y += kBoxRow, 140, true);
  m_size = value(GroupBox2, "m_size", A("Speicherkapazität"), y += kBoxRow, 140, true);
  anzdirtxt = value(GroupBox2, "anzdirtxt", "Verzeichnisse", y += kBoxRow, 140, true);
  anzdattxt = value(GroupBox2, "anzdattxt", "Anzahl Dateien", y += kBoxRow, 140, true);
  anzbytetxt = value(GroupBox2, "anzbytetxt", "belegen", y += kBoxRow, 140, true);
  // Placed 8 pixels below GroupBox2.
  GroupBox3 = AddBox(TabSheet2, this, "GroupBox3", "Einstellungen", GroupBox2->Top() + GroupBox2->Height() + 8,
                     4 * kBoxRow + 32);
  GroupBox3->SetImage(bi_setup);
  y = 24;
  quellpfadtxt = value(GroupBox3, "quellpfadtxt", "Quellpfad", y, 226, false);
  kat2txt = value(GroupBox3, "kat2txt", "Kategorie", y += kBoxRow, 226, false);
  filter1txt = value(GroupBox3, "filter1txt", "Dateien aufgenommen", y += kBoxRow, 226, false);
  filter2txt = value(GroupBox3, "filter2txt", "ausgeschlossen", y += kBoxRow, 226, false);

  Okbutton1 = new TOkbutton(this);
  Okbutton1->SetName("Okbutton1");
  Okbutton1->SetParent(Panel1);
  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(Panel1);
  Abbruchbutton1->Cancel = true;
  druckbtn = new Tmybtn(this);
  druckbtn->SetName("druckbtn");
  druckbtn->SetParent(Panel1);
  druckbtn->SetCaption(AnsiString("drucken"));
  druckbtn->SetImage(bi_Drucken);

  // The buttons are sized after the style is applied. Each takes the largest of its current width,
  // its AutoWidth and 80.
  ApplyFormStyle(this);
  for (Tmybtn* b : {static_cast<Tmybtn*>(Okbutton1), static_cast<Tmybtn*>(Abbruchbutton1), druckbtn})
    b->SetWidth(std::max({b->Width(), b->AutoWidth(), 80}));
  Okbutton1->SetBounds(12, 7, Okbutton1->Width(), Okbutton1->Height());
  Abbruchbutton1->SetBounds(Okbutton1->Left() + Okbutton1->Width() + 8, 7, Abbruchbutton1->Width(),
                            Abbruchbutton1->Height());
  // The print button keeps a 12-pixel margin on the right and is anchored there, so it moves when
  // the form is resized.
  druckbtn->SetBounds(ClientWidth() - 12 - druckbtn->Width(), 7, druckbtn->Width(), Okbutton1->Height());
  druckbtn->SetAnchors(akTop | akRight);

  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  druckbtn->OnClick = [this](TObject*) { DruckbtnClick(); };
}

void TArchivInfoForm::FillFields() {
  const TArchiveInfo& i = info_;
  A_name->SetText(i.ArchiveName);
  a_kat->SetText(Or(Kategorie));
  a_ort->SetText(i.Location);
  // The exact byte count with its unit. A negative size shows "-".
  a_size->SetText(i.FileSize < 0 ? AnsiString("-") : FormatInt(false, i.FileSize) + " Byte");
  a_create->SetText(i.CreatedText);
  a_change->SetText(i.ChangedText);
  a_createwith->SetText(Or(i.CreatedWith));
  // The radio choice starts from Inventar.
  if (Inventar) wobtn->SetChecked(true);
  else sonstwobtn->SetChecked(true);
  wheretxt->SetText(Orttext);
  // Setting the text may have moved the choice; the caller's place stands.
  if (Inventar) wobtn->SetChecked(true);
  sincetxt->SetText(Seit);
  m_label->SetText(KeptTextWide(i.Label));
  m_sn->SetText(i.ID);
  m_typ->SetText(i.TypeText);
  m_frei->SetText(SizeText(i.Free));
  m_size->SetText(SizeText(i.Capacity));
  // A free space above the capacity (a damaged line) shows nothing used, not a negative size.
  belegttxt->SetText(i.Free < 0 || i.Capacity < 0 ? AnsiString("-")
                                                  : FormatByteSize(std::max<int64_t>(0, i.Capacity - i.Free)));
  anzdirtxt->SetText(CountText(i.Folders));
  anzdattxt->SetText(CountText(i.Files));
  anzbytetxt->SetText(SizeText(i.Bytes));
  quellpfadtxt->SetText(i.Source);
  kat2txt->SetText(i.Kat);
  filter1txt->SetText(i.FilIn);
  filter2txt->SetText(i.FilEx);
}

void TArchivInfoForm::FormShow() {
  // Window settings are restored before the archive is read and the fields are filled.
  OpenFormIni(this, true, AnsiString());
  PageControl1->SetActivePage(TabSheet1);
  SetActiveControl(PageControl1);
  info_ = ReadArchiveInfo(ArchivePath, true, Wait);
  FillFields();
}

void TArchivInfoForm::FormClose() { SaveFormIni(this, true, AnsiString()); }

bool TArchivInfoForm::Execute() {
  // Only a close with OK copies the editable place values back. Otherwise Inventar, Orttext and
  // Seit keep their values.
  if (ShowModal() != mrOk) return false;
  Inventar = wobtn->Checked();
  Orttext = WideToAnsi(wheretxt->Text());
  Seit = WideToAnsi(sincetxt->Text());
  return true;
}

TInfoPrintJob TArchivInfoForm::PrintJob() {
  TInfoPrintJob job;
  job.Header1 = ProgrammInfo.Title + "         " + JobData(Caption());
  // Texts of the fields and captions are data: each cell escaped on its own, so its "°" and
  // "|" are printed and only the caption's "|" separates the columns.
  auto heading = [&](const AnsiString& t) { job.Items.push_back({TInfoPrintItem::Heading, JobData(t)}); };
  // Each heading is followed by the same table spec, and each line then fills its columns.
  auto table = [&] { job.Items.push_back({TInfoPrintItem::TableSpec, "0,-30,70"}); };
  // Values keep their characters without a 1252 form (an archive's own name).
  auto line = [&](const AnsiString& caption, const WideString& value) {
    job.Items.push_back({TInfoPrintItem::Line, JobData(caption) + "|" + JobDataW(value)});
  };
  auto field = [&](TEdit2* e) {
    // A field without a caption prints its value alone as a line.
    if (e->CapLinks().empty()) job.Items.push_back({TInfoPrintItem::Line, JobDataW(e->Text())});
    else line(WideToAnsi(e->CapLinks()), e->Text());
  };
  auto empty = [&] { job.Items.push_back({TInfoPrintItem::EmptyLine, AnsiString()}); };

  heading(Caption());
  table();
  for (TEdit2* e : {A_name, a_kat, a_ort, a_size, a_create, a_change, a_createwith}) field(e);
  const AnsiString place = WideToAnsi(GroupBox1->Caption()) + ":";
  // With Inventar checked, that button's caption is printed as the place. Otherwise the typed
  // place is printed, or the "sonst wo" caption when the place is empty. The "seit" line is added
  // only when its text is set.
  if (wobtn->Checked()) {
    line(place, wobtn->Caption());
  } else {
    const WideString where = wheretxt->Text();
    line(place, where.empty() ? sonstwobtn->Caption() : where);
    if (!sincetxt->Text().empty()) line(WideToAnsi(Label21->Caption()) + ":", sincetxt->Text());
  }
  empty();
  heading(WideToAnsi(GroupBox2->Caption()));
  table();
  for (TEdit2* e : {m_label, m_typ, m_sn, belegttxt, m_frei, m_size, anzdirtxt, anzdattxt, anzbytetxt}) field(e);
  empty();
  heading(WideToAnsi(GroupBox3->Caption()));
  table();
  for (TEdit2* e : {quellpfadtxt, kat2txt, filter1txt, filter2txt}) field(e);
  empty();
  return job;
}

void TArchivInfoForm::DruckbtnClick() {
  // Nothing happens when OnPrint is not set.
  if (OnPrint) OnPrint(PrintJob());
}
