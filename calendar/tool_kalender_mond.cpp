#include "calendar/tool_kalender_mond.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_Time_.h"
#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_edit_.h"
#include "controls/tool_start_bild.h"
#include "controls/tools_groupbox.h"
#include "listview/tool_view_.h"
#include "platform/system/Process.h"
#include "platform/text/Format.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tool_binarydata_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

constexpr TColor kFeldFarbe = 15592941;  // read-only fields
constexpr long double kNichtBerechnet = -1e30L;

// The whole text when it is a number, else 0.
double NumberOrZero(const WideString& text) {
  const AnsiString t = Trim(WideToAnsi(text));
  if (t.empty()) return 0;
  char* end = nullptr;
  AnsiString c = t;
  for (char& ch : c)
    if (ch == ',') ch = '.';
  const double v = std::strtod(c.c_str(), &end);
  return end && *end == 0 ? v : 0;
}

WideString TwoDigits(const WideString& text) {
  const int n = static_cast<int>(NumberOrZero(text));
  WideString s = AnsiToWide(IntToStr(n));
  if (n >= 0 && n < 10) s = u"0" + s;
  return s;
}

// Takes the text up to the next comma off rest (all of it when there is none).
WideString NextField(WideString& rest) {
  const size_t p = rest.find(u',');
  WideString field = rest.substr(0, p);
  rest = p == WideString::npos ? WideString() : rest.substr(p + 1);
  return field;
}

WideString TimeText(long double t) {
  if (t <= kNichtBerechnet / 2) return u"-";
  const double day = static_cast<double>(t);
  return AnsiToWide(FormatDateTimeMode(11, day - std::floor(day)));
}

void SetNumber(TEdit2* e, long double v) {
  if (v <= kNichtBerechnet / 2) e->SetText(WideString(u"-"));
  else e->Setvalr(static_cast<double>(v));
}

TEdit2* MakeField(TMondform* form, TWinControl* box, const AnsiString& name, Edit2_na typ,
                  const char* caption, const char* right, int top, int width) {
  auto* e = new TEdit2(form);
  e->SetName(name);
  e->SetParent(box);
  e->SetNa_typ(typ);
  // Room for the captions at the left.
  const int left = box->Name() == "zeitbox" ? 132 : 120;
  e->SetBounds(left, top, width, 21);
  if (typ == na_zahl) e->SetAlignment(taRightJustify);
  form->Captions.push_back({e, W(caption), right ? W(right) : WideString()});
  e->SetReadOnly(true);
  e->SetColor(kFeldFarbe);
  return e;
}

TMyGroupBox* MakeBox(TMondform* form, const AnsiString& name, const char* caption, tbild image,
                     int left, int top, int width, int height) {
  auto* g = new TMyGroupBox(form);
  g->SetName(name);
  g->SetParent(form);
  g->SetCaption(W(caption));
  g->SetImage(image);
  g->SetBounds(left, top, width, height);
  return g;
}

}  // namespace

// ---------------------------------------------------------------- helpers

double ParseCoordinate(const WideString& text) {
  WideString rest = text;
  auto upTo = [&rest](char16_t mark) {
    const size_t p = rest.find(mark);
    if (p == WideString::npos) return 0.0;
    const double v = NumberOrZero(rest.substr(0, p));
    rest = rest.substr(p + 1);
    return v;
  };
  const double deg = upTo(u'°');
  const double min = upTo(u'\'');
  const double sec = upTo(u'"');
  const double v = deg + min / 60.0 + sec / 3600.0;
  const bool negative = rest.find(u'O') != WideString::npos || rest.find(u'S') != WideString::npos;
  return negative ? -v : v;
}

WideString CityLineToRow(const AnsiString& line) {
  WideString rest;
  for (char16_t ch : AnsiToWide(Trim(line)))
    if (ch != u'"') rest += ch;
  const WideString country = NextField(rest);
  NextField(rest);  // state: not shown
  const WideString town = NextField(rest);
  auto coordinate = [&rest]() {
    const WideString deg = Trim(NextField(rest));
    const WideString min = NextField(rest), sec = NextField(rest);
    const WideString side = Trim(NextField(rest));
    if (deg.empty() && side.empty()) return WideString();
    return deg + u"° " + TwoDigits(min) + u"' " + TwoDigits(sec) + u"\" " + side;
  };
  const WideString laenge = coordinate();
  const WideString breite = coordinate();
  WideString gmt = Trim(NextField(rest));
  if (!gmt.empty()) {
    if (gmt[0] != u'+' && gmt[0] != u'-' && NumberOrZero(gmt) > 0) gmt = u"+" + gmt;
    gmt += u"h";
  }
  return country + u" - " + town + u"|" + laenge + u"|" + breite + u"|" + gmt + u"|" + Trim(rest);
}

WideString ZodiacSign(int day, int month, const WideString& fallback) {
  if (day < 1 || day > 31 || month < 1 || month > 12) return fallback;
  const int c = day + 100 * month;
  const char* sign;
  if (c < 121 || c > 1221) sign = "Steinbock";
  else if (c < 220) sign = "Wassermann";
  else if (c < 321) sign = "Fische";
  else if (c < 421) sign = "Widder";
  else if (c < 521) sign = "Stier";
  else if (c < 622) sign = "Zwilling";
  else if (c < 723) sign = "Krebs";
  else if (c < 824) sign = "Löwe";
  else if (c < 924) sign = "Jungfrau";
  else if (c < 1024) sign = "Waage";
  else if (c < 1123) sign = "Skorpion";
  else sign = "Schütze";
  return TranslateText(W(sign), "Sternzeichen");
}

WideString ZodiacSignOfDate(const WideString& fallback, TDateTime date) {
  if (date < 1000) return fallback;
  int y, m, d;
  DecodeDate(date, y, m, d);
  return ZodiacSign(d, m, fallback);
}

// ---------------------------------------------------------------- window

TMondform::TMondform(TComponent* owner) : TForm(owner, 0) {
  SetName("Mondform");
  SetBorderStyle(bsSingle);
  BorderIcons = biSystemMenu;
  Position = poScreenCenter;
  SetCaption(A("Mond- und Sonnendaten"));
  SetClientSize(457, 616);

  zeitbox = MakeBox(this, "zeitbox", "Zeitpunkt", bi_Kalender, 6, 4, 222, 276);
  datum = MakeField(this, zeitbox, "datum", na_datum, "Datum", "", 24, 88);
  datum->SetReadOnly(false);
  datum->SetColor(clWindow);
  datum->SetImage(bi_Kalender);
  Uhrzeit = MakeField(this, zeitbox, "Uhrzeit", na_zeit, "Uhrzeit", "", 49, 46);
  restzeit = MakeField(this, zeitbox, "restzeit", na_zeit, "Restzeit", "Std:Min", 74, 46);
  restzeit->SetHint(W("Stunden:Minuten bis Mitternacht"));
  bisheute = MakeField(this, zeitbox, "bisheute", na_zahl, "Tage bis heute", "", 99, 60);
  wochentag = MakeField(this, zeitbox, "wochentag", na_text, "Wochentag", "", 124, 88);
  tageimjahr = MakeField(this, zeitbox, "tageimjahr", na_zahl, "Tage im Jahr", "", 149, 60);
  xteTag = MakeField(this, zeitbox, "xteTag", na_zahl, ". Tag im Jahr", "", 174, 60);
  jahresende = MakeField(this, zeitbox, "jahresende", na_zahl, "Tage bis Jahresende", "", 199, 60);
  jahreszeit = MakeField(this, zeitbox, "jahreszeit", na_text, "Jahreszeit", "", 224, 88);
  sterntxt = MakeField(this, zeitbox, "sterntxt", na_text, "Sternzeichen", "", 249, 88);

  sonnebox = MakeBox(this, "sonnebox", "Sonne", bi_Sonne, 232, 4, 219, 142);
  sonnenauf = MakeField(this, sonnebox, "sonnenauf", na_text, "Sonnenaufgang", "", 24, 46);
  sonnenmax = MakeField(this, sonnebox, "sonnenmax", na_text, "Zenit", "", 49, 46);
  sonnenunter = MakeField(this, sonnebox, "sonnenunter", na_text, "Sonnenuntergang", "", 74, 46);
  tageslaenge = MakeField(this, sonnebox, "tageslaenge", na_text, "Tageslänge", "h", 99, 46);
  sonnenkm = MakeField(this, sonnebox, "sonnenkm", na_zahl, "Entfernung", "km", 124, 78);
  sonnenkm->SetHint(W("zur Erde"));
  sonnebox->SetHeight(154);

  mondbox = MakeBox(this, "mondbox", "Mond", bi_Mond, 232, 162, 219, 176);
  mondauf = MakeField(this, mondbox, "mondauf", na_text, "Mondaufgang", "", 24, 46);
  mondmax = MakeField(this, mondbox, "mondmax", na_text, "Zenit", "", 49, 46);
  mondunter = MakeField(this, mondbox, "mondunter", na_text, "Monduntergang", "", 74, 46);
  mondalter = MakeField(this, mondbox, "mondalter", na_zahl, "Mondalter", "Tage", 99, 46);
  mondalter->SetNa_Stellen(1);
  mondphase = MakeField(this, mondbox, "mondphase", na_text, "Mondphase", "", 124, 78);
  mondkm = MakeField(this, mondbox, "mondkm", na_zahl, "Entfernung", "km", 149, 78);

  erdebox = MakeBox(this, "erdebox", "Position auf der Erde", bi_Erde, 6, 342, 445, 230);
  city = new Tmylistview(this);
  city->SetName("city");
  city->SetParent(erdebox);
  city->SetBounds(10, 22, 425, 150);
  city->AddColumn(W("Stadt"), 148, -1, "t");
  city->AddColumn(W("Längengrad"), 92, -1, "r");
  city->AddColumn(W("Breitengrad"), 92, -1, "r");
  city->AddColumn(u"GMT", 34, -1, "r");
  city->AddColumn(W("Höhe über NN"), 42, -1, "r");
  city->SetHint(W("Ort"));
  city->OnClickItem = [this](TObject* s, tmylistitem*) { cityChangeHier(s); };
  laengetxt = MakeField(this, erdebox, "laengetxt", na_text, "Längengrad", "", 178, 100);
  breitetxt = MakeField(this, erdebox, "breitetxt", na_text, "Breitengrad", "", 203, 100);


  citydat = new TBinaryData(this);
  citydat->SetName("citydat");
  citydat->Extension = "TXT";
  // Stored packed, as the window carries it.
  citydat->StoredData().Write(kMondCityList, static_cast<int64_t>(std::strlen(kMondCityList)));
  citydat->SetCompressed(true);

  PanelBtn1 = new TPanelBtn(this);
  PanelBtn1->SetName("PanelBtn1");
  PanelBtn1->SetParent(this);
  Okbutton1 = new TOkbutton(this);
  Okbutton1->SetName("Okbutton1");
  Okbutton1->SetParent(PanelBtn1);
  Okbutton1->SetImage(bi_ok);
  Okbutton1->SetDefault(true);
  Okbutton1->Cancel = true;
  Okbutton1->ModalResult = mrOk;
  Okbutton1->SetBounds(8, 7, 90, 25);

  OnClick = [this](TObject* s) { FormClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  FormShow(this);
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  datum->OnChange = [this](TObject* s) { cityChangeHier(s); };
  FormCreate(this);
}

TMondform::~TMondform() {
  // The handlers must not run on a window being taken apart.
  datum->OnChange = nullptr;
  city->OnClickItem = nullptr;
  OnClick = nullptr;
  OnShow = nullptr;
  OnDestroy = nullptr;
  FormDestroy(this);
}

void TMondform::FormCreate(TObject*) {
  sonneMond_ = new tSonnenMond();
  SetCaption(GetText() + "  -  " + ProgrammInfo.Homepage);
  datum->SetImage(bi_none);
  changing_ = true;
  TStringList& lines = citydat->Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = Trim(lines[i]);
    if (line.empty()) break;
    city->AddItem(CityLineToRow(line));
  }
  city->SetItemIndex(-1);
  changing_ = false;
  cityChangeHier(this);
}

void TMondform::cityChangeHier(TObject*) {
  if (changing_) return;
  changing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{changing_};
  tmylistitem* row = city->GetSelected();
  if (!row) {
    laengetxt->SetText(WideString());
    breitetxt->SetText(WideString());
    tmylistitem* remembered =
        ProgrammInfo.MoonCity.empty() ? nullptr : city->FindCaption(AnsiToWide(ProgrammInfo.MoonCity), 0);
    if (remembered) {
      city->SetSelected(remembered);
    } else if (city->GetCount() > 0) {
      // A remembered city that the list no longer has falls back to the default row too.
      city->SetItemIndex(std::min(kMondDefaultCityRow, city->GetCount() - 1));
    }
    row = city->GetSelected();
    if (!row) return;
  }
  const tmyListZellen* cells = row->Cells();
  auto cell = [cells](int i) {
    const tmyListZelle* c = cells->Items(i);
    return c ? c->Text() : WideString();
  };
  ProgrammInfo.MoonCity = WideToAnsi(cell(0));
  laengetxt->SetText(cell(1));
  breitetxt->SetText(cell(2));
  ShowData();
}

void TMondform::ShowData() {
  tSonnenMond& sm = *sonneMond_;
  sm.Laenge = ParseCoordinate(laengetxt->Text());
  sm.Breite = ParseCoordinate(breitetxt->Text());
  const TDateTime now = Now();
  const TDateTime today = std::trunc(now);
  Uhrzeit->SetDateTime(now - today);
  const TDateTime tag = datum->GetDateTime();
  bisheute->Setval(tag >= 0 ? static_cast<int64_t>(std::llabs(static_cast<long long>(std::trunc(tag) - today))) : -1);
  const TDateTime instant = tag > 2 ? now + std::trunc(tag) - today : now;

  // Values a failed step leaves uncomputed show "-", never those of the last place or day.
  sm.SonneAuf = sm.SonneUnter = sm.SonneMax = static_cast<TDateTime>(kNichtBerechnet);
  sm.MondAuf = sm.MondUnter = sm.MondMax = static_cast<TDateTime>(kNichtBerechnet);
  sm.SonneKm = sm.MondKm = kNichtBerechnet;
  sm.MondAlter = static_cast<float>(kNichtBerechnet);
  sm.Mondphase = 255;
  bool noRiseSet = false;
  try {
    sm.Calculate(instant);
  } catch (const E_NoRiseSet&) {
    noRiseSet = true;
    // The sun failed: the moon and the day facts come on their own.
    if (sm.MondKm <= kNichtBerechnet / 2) {
      try {
        sm.CalcMoon();
      } catch (const E_NoRiseSet&) {
      }
    }
    const TDateTime day = std::trunc(instant);
    int m, d;
    DecodeDate(instant, sm.Jahr, m, d);
    sm.Schaltjahr = IsLeapYear(sm.Jahr);
    sm.TagImJahr = static_cast<int>(day - EncodeDate(sm.Jahr, 1, 1)) + 1;
    sm.TageBisJahresende = static_cast<int>(EncodeDate(sm.Jahr, 12, 31) - day);
    sm.TageImJahr = sm.Schaltjahr ? 366 : 365;
    sm.Restzeit = (today + 1) - now;
  }

  sonnenauf->SetText(TimeText(sm.SonneAuf));
  sonnenunter->SetText(TimeText(sm.SonneUnter));
  sonnenmax->SetText(TimeText(sm.SonneMax));
  if (sm.SonneAuf <= kNichtBerechnet / 2 || sm.SonneUnter <= kNichtBerechnet / 2 || sm.SonneUnter < sm.SonneAuf)
    tageslaenge->SetText(WideString(u"-"));
  else
    tageslaenge->SetText(TimeText(sm.SonneUnter - sm.SonneAuf));
  SetNumber(sonnenkm, sm.SonneKm <= kNichtBerechnet / 2 ? sm.SonneKm : std::round(sm.SonneKm));
  mondauf->SetText(TimeText(sm.MondAuf));
  mondunter->SetText(TimeText(sm.MondUnter));
  mondmax->SetText(TimeText(sm.MondMax));
  SetNumber(mondalter, sm.MondAlter);
  mondphase->SetText(sm.Mondphase > 3 ? WideString(u"-") : AnsiToWide(sm.GetMondphaseText()));
  SetNumber(mondkm, sm.MondKm <= kNichtBerechnet / 2 ? sm.MondKm : std::round(sm.MondKm));
  try {
    jahreszeit->SetText(AnsiToWide(sm.GetJahreszeitText()));
  } catch (const E_OutOfAlgorithRange&) {
    jahreszeit->SetText(WideString(u"-"));
  }
  restzeit->SetDateTime(sm.Restzeit);
  wochentag->SetText(sm.GetWochentagText());
  tageimjahr->Setval(sm.TageImJahr);
  xteTag->Setval(sm.TagImJahr);
  jahresende->Setval(sm.TageBisJahresende);
  sterntxt->SetText(ZodiacSignOfDate(WideString(), sm.Datum));

  if (noRiseSet) {
    LogLine(A("Mond- und Sonnendaten: kein Auf- oder Untergang an diesem Ort und Tag"), 0);
    ShowInfoMessage(W("An diesem Ort bleibt die Sonne oder der Mond an diesem Tag über oder unter dem "
                      "Horizont: Auf- und Untergänge sind nicht berechenbar."));
  }
}

void TMondform::FormShow(TObject*) {
  // Captions measured in the font the style gave the fields.
  for (const FieldCaption& c : Captions) {
    c.Field->SetCapLinks(WideString());
    c.Field->SetCapLinks(c.Links);
    if (!c.Rechts.empty()) c.Field->SetCapRechts(c.Rechts);
  }
}

void TMondform::FormDestroy(TObject*) {
  delete sonneMond_;
  sonneMond_ = nullptr;
}

void TMondform::FormClick(TObject*) { ShowFocusedControlInfo(); }

// ---------------------------------------------------------------- opening

void ShowMondFenster(TDateTime date) {
  std::unique_ptr<TMondform> form(new TMondform(nullptr));
  ApplyFormStyle(form.get());
  if (date >= 1) form->datum->SetDateTime(date);
  CenterForm(form.get(), true);
  form->ShowModal();
}

void InstallMondFenster() {
  MondFensterProc = [](tKalender*, TDateTime date) { ShowMondFenster(date); };
}
