/*
 * Builds a colour chooser in code: 22 base colour panels, red, green and blue fields with scroll
 * bars, read-only fields giving the colour as decimal, hex, HTML, name and hue, lightness and
 * saturation, a 300 x 300 picture painted in one of seven kinds, an optional "no colour" button
 * and a picker over a clipboard picture. Each route to a colour (panel or picture click, field
 * edit, bar, lighter or darker) ends in ShowColor, which stores color_ and refills all fields,
 * with updating_ stopping the change events those fills raise. The bars do not set the colour
 * themselves: they write the three fields, whose change handler builds it. TFarbDialog::Execute
 * runs the form modally and copies the colour back only on OK; FarbeWaehlen wraps that for a
 * TColor variable, where -1 means no colour.
 */
#include "controls/tool_FarbDialog_.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_edit_.h"
#include "controls/tools_groupbox.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/Format.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

namespace {

constexpr int kBaseColourCount = 22;

// One base colour with its panel bounds; size is the panel's width.
struct BaseField {
  TColor colour;
  int left, top, size, height;
};

// Top row 16 high, middle row 24 x 24, bottom row 16 high; grey below white.
const BaseField kBaseFields[kBaseColourCount] = {
    {RGB(255, 128, 128), 12, 22, 24, 16}, {RGB(255, 255, 128), 38, 22, 24, 16},
    {RGB(128, 255, 128), 64, 22, 24, 16}, {RGB(128, 255, 255), 90, 22, 24, 16},
    {RGB(128, 128, 255), 116, 22, 24, 16}, {RGB(255, 128, 255), 142, 22, 24, 16},
    {clRed, 12, 40, 24, 24},     {clYellow, 38, 40, 24, 24}, {clLime, 64, 40, 24, 24},
    {clAqua, 90, 40, 24, 24},    {clBlue, 116, 40, 24, 24},  {clFuchsia, 142, 40, 24, 24},
    {clWhite, 172, 40, 24, 24},  {clSilver, 198, 40, 24, 24}, {clBlack, 224, 40, 24, 24},
    {clMaroon, 12, 66, 24, 16},  {clOlive, 38, 66, 24, 16},  {clGreen, 64, 66, 24, 16},
    {clTeal, 90, 66, 24, 16},    {clNavy, 116, 66, 24, 16},  {clPurple, 142, 66, 24, 16},
    {clGray, 172, 66, 24, 16},
};

// The six stops of the hue band for k 0 to 5; any other k, including 6, gives red, so the blend
// from k 5 to k + 1 comes back to red.
TColor HueColor(int k) {
  switch (k) {
    case 1: return clYellow;
    case 2: return clLime;
    case 3: return clAqua;
    case 4: return clBlue;
    case 5: return clFuchsia;
    default: return clRed;
  }
}

TPanel* MakePanel(TComponent* owner, TWinControl* parent, const AnsiString& name, TColor colour,
                  int left, int top, int width, int height) {
  auto* p = new TPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  // Without csSetCaption the panel's caption does not follow its name, so panels stay blank.
  p->ControlStyle &= ~TControlStyle(csSetCaption);
  p->SetCaption(AnsiString());
  p->SetBevelOuter(bvNone);
  p->SetBevelInner(bvNone);
  p->SetParentColor(false);
  p->SetColor(colour);
  p->SetBounds(left, top, width, height);
  return p;
}

TMyGroupBox* MakeGroup(TComponent* owner, TWinControl* parent, const AnsiString& name,
                       const WideString& caption, int left, int top, int width, int height) {
  auto* g = new TMyGroupBox(owner);
  g->SetName(name);
  g->SetParent(parent);
  g->SetCaption(caption);
  g->SetCaptionFontInc(2);
  g->SetBounds(left, top, width, height);
  return g;
}

// maxWert bounds what the field accepts; readOnly fields only display values.
TEdit2* MakeField(TComponent* owner, TWinControl* parent, const AnsiString& name, Edit2_na typ, double maxWert, int left, int top,
                  int width, bool readOnly) {
  auto* e = new TEdit2(owner);
  e->SetName(name);
  e->SetParent(parent);
  e->SetNa_typ(typ);
  e->MaxWert = maxWert;
  e->SetAlignment(taRightJustify);
  e->SetBounds(left, top, width, 21);
  e->SetReadOnly(readOnly);
  return e;
}

Tmybtn* MakeButton(TComponent* owner, TWinControl* parent, const AnsiString& name,
                   const WideString& caption, int left, int top, int width) {
  auto* b = new Tmybtn(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAutosize(false);
  b->SetBounds(left, top, width, 24);
  b->SetCaption(caption);
  return b;
}

void SetPixel24(TBitmap& bmp, uint8_t* row, int x, TColor c) {
  (void)bmp;
  // A 24-bit scan line holds blue, green and red bytes per pixel, so pixel x starts at byte x * 3.
  row[x * 3] = static_cast<uint8_t>(GetBValue(c));
  row[x * 3 + 1] = static_cast<uint8_t>(GetGValue(c));
  row[x * 3 + 2] = static_cast<uint8_t>(GetRValue(c));
}

}  // namespace

// ---------------------------------------------------------------- form

TForm_Farbdialog::TForm_Farbdialog(TComponent* owner) : TForm(owner, 0) {
  SetBorderStyle(bsSingle);
  BorderIcons = biSystemMenu;
  SetClientSize(798, 417);

  // Basic colours.
  MyGroupBox2 = MakeGroup(this, this, "MyGroupBox2", W("Grundfarben"), 8, 6, 254, 92);
  for (int i = 0; i < kBaseColourCount; ++i) {
    const BaseField& f = kBaseFields[i];
    BasePanels[i] = MakePanel(this, MyGroupBox2, "Panel" + IntToStr(i + 1), f.colour, f.left, f.top,
                              f.size, f.height);
    BasePanels[i]->SetCursor(crHandPoint);
    // Every base panel shares one handler, which takes the colour of the clicked panel.
    BasePanels[i]->OnClick = [this](TObject* s) { Panel1Click(s); };
  }

  // Red, green, blue.
  MyGroupBox3 = MakeGroup(this, this, "MyGroupBox3", W("Farbeinstellung"), 8, 104, 254, 142);
  const char* fieldNames[3] = {"txtred", "txtgreen", "txtblue"};
  const char* barNames[3] = {"ScrollBarRed", "ScrollBarGreen", "ScrollBarBlue"};
  TEdit2** fields[3] = {&txtred, &txtgreen, &txtblue};
  TScrollBar** bars[3] = {&ScrollBarRed, &ScrollBarGreen, &ScrollBarBlue};
  for (int i = 0; i < 3; ++i) {
    // The three rows lie 28 apart: tops 24, 52 and 80.
    const int top = 24 + i * 28;
    *fields[i] = MakeField(this, MyGroupBox3, fieldNames[i], na_zahl, 255, 52, top, 44, false);
    (*fields[i])->OnChange = [this](TObject* s) { txtredChange(s); };
    auto* sb = new TScrollBar(this);
    sb->SetName(barNames[i]);
    sb->SetParent(MyGroupBox3);
    sb->SetKind(sbHorizontal);
    sb->SetMax(255);
    // With a page size of 1 the bar's position can reach the maximum 255.
    sb->SetPageSize(1);
    sb->LargeChange = 10;
    sb->SetBounds(104, top + 2, 140, 17);
    // All three bars share one handler that copies all three positions into the fields.
    sb->OnChange = [this](TObject* s) { ScrollBarRedChange(s); };
    *bars[i] = sb;
  }
  hellerbtn = MakeButton(this, MyGroupBox3, "hellerbtn", W("heller"), 52, 108, 92);
  dunklerbtn = MakeButton(this, MyGroupBox3, "dunklerbtn", W("dunkler"), 152, 108, 92);
  hellerbtn->OnClick = [this](TObject* s) { hellerbtnClick(s); };
  dunklerbtn->OnClick = [this](TObject* s) { dunklerbtnClick(s); };

  // Current colour over a black and a white half.
  MyGroupBox4 = MakeGroup(this, this, "MyGroupBox4", W("aktuelle Farbe"), 8, 252, 254, 120);
  PanelB = MakePanel(this, MyGroupBox4, "PanelB", clBlack, 10, 22, 117, 88);
  PanelW = MakePanel(this, MyGroupBox4, "PanelW", clWhite, 127, 22, 117, 88);
  // This panel lies across the black and the white halves, so the colour is seen against both.
  Panel = MakePanel(this, MyGroupBox4, "Panel", clBlack, 50, 38, 154, 56);

  // The colour as numbers and names.
  MyGroupBox1 = MakeGroup(this, this, "MyGroupBox1", W("Darstellung"), 270, 6, 200, 226);
  txtDezimal = MakeField(this, MyGroupBox1, "txtDezimal", na_zahl, 0, 80, 24, 90, true);
  txtHex = MakeField(this, MyGroupBox1, "txtHex", na_text, 0, 80, 52, 90, true);
  txtHtml = MakeField(this, MyGroupBox1, "txtHtml", na_text, 0, 80, 80, 90, true);
  txttext = MakeField(this, MyGroupBox1, "txttext", na_text, 0, 80, 108, 90, true);
  // Hue is bounded at 360 degrees, lightness and saturation at 100 percent.
  txtH = MakeField(this, MyGroupBox1, "txtH", na_zahl, 360, 80, 136, 50, true);
  txtL = MakeField(this, MyGroupBox1, "txtL", na_zahl, 100, 80, 164, 50, true);
  txtS = MakeField(this, MyGroupBox1, "txtS", na_zahl, 100, 80, 192, 50, true);
  for (TEdit2* e : {txtH, txtL, txtS}) e->OnChange = [this](TObject* s) { txtredChange(s); };

  // Computed colour fields.
  MyGroupBox5 = MakeGroup(this, this, "MyGroupBox5", W("Farbverlauf"), 478, 6, 308, 366);
  Image = new TImage(this);
  Image->SetName("Image");
  Image->SetParent(MyGroupBox5);
  Image->SetBounds(4, 22, 300, 300);
  Image->SetCursor(crCross);
  Image->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImageMouseDown(s, b, sh, x, y);
  };
  const WideString kinds[7] = {W("Rot"), W("Grün"), W("Blau"), W("Weiß"), W("Schwarz"), W("Grau"), u"SW"};
  for (int i = 0; i < 7; ++i) {
    // Tag i + 1 selects the kind PaintKind draws, 1 to 7 in caption order; the left positions here
    // are replaced in FormShow once the captions' widths are known.
    Tmybtn* b = MakeButton(this, MyGroupBox5, "artbtn" + IntToStr(i + 1), kinds[i], 4 + i * 43, 330, 44);
    b->SetFlat(true);
    b->GroupIndex = 1;
    b->Tag = i + 1;
    b->OnClick = [this](TObject* s) { artbtn1Click(s); };
    artbtn[i] = b;
  }

  // Extra button for "no colour".
  userbtn = MakeButton(this, this, "userbtn", WideString(), 278, 242, 184);
  userbtn->SetFlat(true);
  userbtn->GroupIndex = 1;
  userbtn->OnClick = [this](TObject* s) { userbtnClick(s); };
  // Hidden until FormShow finds an extra button text.
  userbtn->SetVisible(false);

  // Buttons.
  PanelBtn1 = new TPanelBtn(this);
  PanelBtn1->SetName("PanelBtn1");
  PanelBtn1->SetParent(this);
  Okbutton1 = new TOkbutton(this);
  Okbutton1->SetName("Okbutton1");
  Okbutton1->SetParent(PanelBtn1);
  Okbutton1->SetBounds(8, 7, 90, 25);
  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(PanelBtn1);
  Abbruchbutton1->Cancel = true;
  Abbruchbutton1->SetBounds(106, 7, 90, 25);
  clipbtn = new Tmybtn(this);
  clipbtn->SetName("clipbtn");
  clipbtn->SetParent(PanelBtn1);
  clipbtn->SetCaption(W("Farbe aus Zwischenablage wählen"));
  clipbtn->SetImage(bi_paste);
  clipbtn->SetHint(W("zum Beispiel von einem Screenshot mit der Taste Druck oder ALT-Druck"));
  clipbtn->SetShowHint(true);
  clipbtn->SetAutosize(true);
  clipbtn->SetTop(7);
  clipbtn->OnClick = [this](TObject* s) { clipbtnClick(s); };

  OnShow = [this](TObject* s) { FormShow(s); };
  FormCreate(this);
}

void TForm_Farbdialog::FormCreate(TObject*) {
  SetCaption(A("Farbe wählen"));
  PanelW->SetBevelOuter(bvNone);
  PanelB->SetBevelOuter(bvNone);
  scrolling_ = false;
  // The picture is set to 24 bits so its scan lines have the three-byte layout SetPixel24 writes.
  Image->Picture()->Bitmap()->SetPixelFormat(pf24bit);
  kind_ = 0;
}

void TForm_Farbdialog::FormShow(TObject*) {
  updating_ = false;
  PanelW->SetColor(clWhite);
  PanelB->SetColor(clBlack);
  SetClientSize(792, 418);
  clipbtn->AdjustWidth();
  clipbtn->SetLeft(PanelBtn1->Width() - clipbtn->Width() - 8);
  // Captions beside the fields in the font the style gave them.
  const std::pair<TEdit2*, WideString> caps[] = {
      {txtred, W("Rot")},         {txtgreen, W("Grün")},        {txtblue, W("Blau")},
      {txtDezimal, W("Dezimal")}, {txtHex, W("Hex")},           {txtHtml, W("HTML")},
      {txttext, W("Text")},       {txtH, W("Farbton")},         {txtL, W("Helligkeit")},
      {txtS, W("Sättigung")}};
  for (const auto& [field, text] : caps) field->SetCapLinks(text);
  txtH->SetCapRechts(W("°"));
  txtL->SetCapRechts(u"%");
  txtS->SetCapRechts(u"%");
  // The kind buttons as wide as their captions, side by side under the field.
  int x = 4;
  // Each kind button is at least 36 wide; each next one starts one pixel before the previous right
  // edge, so neighbours share a border.
  for (Tmybtn* b : artbtn) {
    b->SetWidth(std::max(36, b->AutoWidth()));
    b->SetLeft(x);
    x += b->Width() - 1;
  }
  userbtn->SetCaption(userText_);
  userbtn->SetVisible(!userText_.empty());
  // Fills every field from color_, the colour the dialog opens with.
  ShowColor(color_);
}

void TForm_Farbdialog::ShowColor(TColor value) {
  const bool extra = !userText_.empty();
  // Below zero only -1 is accepted, and only while the extra button exists; any other negative
  // value is ignored and color_ keeps its value.
  if (value < (extra ? -1 : 0)) return;
  // Nested calls come from the fields this call fills; they must not change the colour.
  if (updating_) return;
  color_ = value;
  updating_ = true;
  // No colour (-1) is shown as black in every field.
  const TColor shown = value < 0 ? clBlack : value;
  int r = 0, g = 0, b = 0;
  ColorToRGBParts(shown, r, g, b);
  // While a bar is being moved, the bars are not set back: ShowColor was reached through the
  // fields that bar handler wrote.
  if (!scrolling_) {
    ScrollBarRed->SetPosition(r);
    ScrollBarGreen->SetPosition(g);
    ScrollBarBlue->SetPosition(b);
  }
  Panel->SetColor(shown);
  Panel->Invalidate();
  if (extra) userbtn->SetDown(color_ == -1);
  else userbtn->SetDown(false);

  // The 8-character hex text without its first two characters: a value of 255 gives 000000FF,
  // shown as $0000FF.
  txtHex->SetText(AnsiString("$") + IntToHex8(static_cast<uint32_t>(shown)).substr(2));
  txtHtml->SetText(ColorToHtml(shown));
  txttext->SetText(ColorToName(shown));
  txtDezimal->Setval(shown);

  // Standard RGB to HSL. For 255, 128, 0: mx 1, mn 0, l 0.5; d 1 and l is not below 0.5, so s = 1
  // / (2 - 1) = 1; red is largest, so h = (0.502 / 1) / 6 = 0.084, shown as 30 degrees.
  const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
  const double mx = std::max({rf, gf, bf}), mn = std::min({rf, gf, bf});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  // A grey has equal parts, so hue and saturation stay 0.
  if (mx != mn) {
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (mx == rf) h = ((gf - bf) / d) / 6;
    else if (mx == gf) h = ((bf - rf) / d + 2) / 6;
    else h = ((rf - gf) / d + 4) / 6;
    // With red largest and blue above green h is negative: 255, 0, 128 gives -0.084, wrapped to
    // 0.916, about 330 degrees.
    if (h < 0) h += 1;
  }
  txtH->Setvalr(h * 360);
  txtL->Setvalr(l * 100);
  txtS->Setvalr(s * 100);
  updating_ = false;
}

void TForm_Farbdialog::ScrollBarRedChange(TObject*) {
  // scrolling_ stays set while the three fields are written. Each write fires the field handler
  // with the other fields still old, so ShowColor may show mixed colours; after the last write the
  // colour matches all three bars.
  scrolling_ = true;
  txtred->Setval(ScrollBarRed->Position());
  txtgreen->Setval(ScrollBarGreen->Position());
  txtblue->Setval(ScrollBarBlue->Position());
  scrolling_ = false;
}

void TForm_Farbdialog::txtredChange(TObject*) {
  const int64_t r = txtred->val(), g = txtgreen->val(), b = txtblue->val();
  // The colour changes only when all three values lie in 0 to 255; otherwise the last colour
  // stays.
  auto ok = [](int64_t v) { return v >= 0 && v <= 255; };
  if (ok(r) && ok(g) && ok(b))
    ShowColor(RGBToColorValue(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)));
}

// No colour (-1) is first taken as black; each click moves the colour by 0.05 toward lighter or
// darker.
void TForm_Farbdialog::hellerbtnClick(TObject*) { ShowColor(LightenColor(std::max(color_, 0), 0.05)); }
void TForm_Farbdialog::dunklerbtnClick(TObject*) { ShowColor(DarkenColor(std::max(color_, 0), 0.05)); }

void TForm_Farbdialog::Panel1Click(TObject* sender) {
  if (auto* p = As<TControl>(sender)) ShowColor(p->Color());
}

void TForm_Farbdialog::ImageMouseDown(TObject* sender, TMouseButton, TShiftState, int x, int y) {
  auto* img = As<TImage>(sender);
  if (!img) return;
  TBitmap* bmp = img->Picture()->Bitmap();
  // Outside the picture (or before a field was drawn) there is no colour to take.
  if (x < 0 || y < 0 || x >= bmp->Width() || y >= bmp->Height()) return;
  const TColor c = bmp->Canvas()->Pixels(x, y);
  // Only non-negative pixel values become the colour.
  if (c >= 0) ShowColor(c);
}

// The button toggles: down means no colour (-1), up falls back to white.
void TForm_Farbdialog::userbtnClick(TObject*) { ShowColor(userbtn->Down() ? -1 : clWhite); }

void TForm_Farbdialog::PaintKind(TBitmap& bmp, int kind) {
  const int w = bmp.Width(), h = bmp.Height();
  // An empty bitmap is left unpainted; this also keeps the divisions by w and h below from
  // dividing by zero.
  if (w <= 0 || h <= 0) return;
  bmp.SetPixelFormat(pf24bit);
  // The hue band has six sectors, each s wide. With w 300, s is 50, and x 75 gives k 1 and a blend
  // halfway between yellow and lime; max with 1 keeps a very narrow bitmap from dividing by zero.
  const int s = std::max(1, w / 6);
  const int half = std::max(1, h / 2);
  const TColor grey = RGB(128, 128, 128);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    const double v = double(y) / h;
    for (int x = 0; x < w; ++x) {
      const double f = double(x) / w;
      TColor c = clBlack;
      // Kinds 1 to 3 blend, by the row fraction v, one primary with a three-colour ramp across the
      // width.
      if (kind == 1) c = BlendColors(clRed, BlendColors3(clBlack, clBlue, clLime, f), v);
      else if (kind == 2) c = BlendColors(clLime, BlendColors3(clBlack, clBlue, clRed, f), v);
      else if (kind == 3) c = BlendColors(clBlue, BlendColors3(clBlack, clRed, clLime, f), v);
      else {
        const int k = x / s;
        const TColor hue = BlendColors(HueColor(k), HueColor(k + 1), double(x % s) / s);
        if (kind == 4) c = BlendColors(hue, clWhite, v);
        else if (kind == 5) c = BlendColors(hue, clBlack, v);
        else if (kind == 6) c = BlendColors(hue, grey, v);
        else if (y < h / 2) c = BlendColors(clWhite, hue, double(y) / half);
        else c = BlendColors(hue, clBlack, double(y - h / 2) / half);
      }
      SetPixel24(bmp, row, x, c);
    }
  }
}

void TForm_Farbdialog::artbtn1Click(TObject* sender) {
  auto* b = As<TComponent>(sender);
  if (!b) return;
  const int k = static_cast<int>(b->Tag);
  if (k < 1 || k > 7) return;
  TBitmap* bmp = Image->Picture()->Bitmap();
  bmp->SetPixelFormat(pf24bit);
  // The picture is made square, its side the image's width, so 300 x 300 here.
  bmp->SetSize(Image->Width(), Image->Width());
  kind_ = k;
  PaintKind(*bmp, k);
  Image->PictureChanged();
}

void TForm_Farbdialog::clipbtnClick(TObject*) {
  if (!Clipboard()->HasFormat(CF_BITMAP)) {
    ShowInfoMessage(W("Die Zwischenablage enthält kein Bild."));
    return;
  }
  auto* form = new TForm(this, 0);
  // The guard frees the picture window on every return, including the early one after a failed
  // read.
  std::unique_ptr<TForm> guard(form);
  form->SetCaption(A("Farbe vom Bild aus der Zwischenablage"));
  form->BorderIcons = biSystemMenu;
  auto* box = new TScrollBox(form);
  box->SetName("box");
  box->BorderStyle = bsNone;
  box->TabStop = true;
  box->SetParent(form);
  box->SetAlign(alClient);
  auto* img = new TImage(form);
  img->SetName("picture");
  img->SetParent(box);
  img->SetLeft(0);
  img->SetTop(0);
  img->SetAutoSize(true);
  // HasFormat can report a bitmap that still cannot be read, so a failed read gets the same
  // message.
  if (!Clipboard()->GetBitmap(*img->Picture()->Bitmap())) {
    ShowInfoMessage(W("Die Zwischenablage enthält kein Bild."));
    return;
  }
  img->PictureChanged();
  // A click on the clipboard picture goes through ImageMouseDown, which reads that image's pixel
  // and sets the dialog's colour while this window is still open.
  img->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ImageMouseDown(s, b, sh, x, y);
  };
  // A picture larger than the room gets the box's bars.
  const int w = img->Picture()->Width(), h = img->Picture()->Height();
  // The window is capped at three quarters of the screen. A bar's thickness is added only across
  // from it: a vertical bar widens the window and a horizontal one raises its height, each within
  // the cap.
  const int maxW = Screen()->Width() * 3 / 4, maxH = Screen()->Height() * 3 / 4;
  const int bar = box->VertScrollBar()->Size;
  TControlScrollBar horz, vert;
  horz.Range = w;
  vert.Range = h;
  bool across = false, down = false;
  ScrollBarsNeeded(horz, vert, maxW, maxH, bar, bar, across, down);
  form->SetClientSize(std::min(w + (down ? bar : 0), maxW), std::min(h + (across ? bar : 0), maxH));
  form->SetActiveControl(box);
  CenterForm(form, true);
  form->ShowModal();
}

// ---------------------------------------------------------------- component and wrapper

bool TFarbDialog::Execute() {
  auto* form = new TForm_Farbdialog(this);
  // The guard frees the form after the modal run; Color is taken from it only on OK.
  std::unique_ptr<TForm_Farbdialog> guard(form);
  ApplyFormStyle(form);
  form->SetStartColor(Color);
  form->SetUserBtnText(UserBtnText);
  CenterForm(form, true);
  const bool ok = form->ShowModal() == mrOk;
  if (ok) Color = form->CurrentColor();
  return ok;
}

bool FarbeWaehlen(TColor& colour, const WideString& userBtnText) {
  TFarbDialog dlg(nullptr);
  // -1 passes through only with an extra button text and a negative colour; otherwise ColorToRGB
  // turns the colour into a plain RGB value.
  dlg.Color = (!userBtnText.empty() && colour < 0) ? -1 : ColorToRGB(colour);
  dlg.UserBtnText = userBtnText;
  if (!dlg.Execute()) return false;
  colour = dlg.Color;
  return true;
}
