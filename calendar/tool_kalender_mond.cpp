/*
 * Builds and runs a modal window that shows sun and moon times, distances, the moon's age and
 * phase and facts about a chosen day for a place picked from a built-in list. The constructor
 * creates group boxes and read-only fields through MakeBox and MakeField, which record each
 * field's captions and widest sample text in the parallel vectors Captions and Samples; FormShow
 * later sizes every field from them. FormCreate unpacks the city list into combo rows through
 * CityLineToRow and then calls cityChangeHier, which picks a row, fills the coordinate fields and
 * calls ShowData. ShowData parses the coordinates and the date text, runs tSonnenMond::Calculate
 * and fills every field, using changing_, confirming_, lastDay_ and said_ to decide what to show
 * and what to report. sonneMond_ must exist before ShowData runs, so FormCreate is called last in
 * the constructor.
 */
#include "calendar/tool_kalender_mond.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "calendar/tool_kalender_.h"
#include "calendar/tool_kalender_Time_.h"
#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_edit_.h"
#include "controls/tool_start_bild.h"
#include "controls/tools_groupbox.h"
#include "listview/tool_view_.h"
#include "listview/tool_view_combo.h"
#include "platform/gui/Messages.h"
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

// Background for every read-only field and the city box; the date field alone is switched back to
// clWindow.
constexpr TColor kFeldFarbe = 15592941;  // read-only fields

// ShowData uses this to tell an emptied date field, which has no digit left, from one that is only
// partly typed.
bool HasDigitW(const WideString& t) {
  return std::any_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The whole text when it is a number, else 0.
double NumberOrZero(const WideString& text) {
  // Commas become points, so "12,5" gives 12.5; any trailing characters make the result 0, so
  // "12h" gives 0.
  const AnsiString t = Trim(WideToAnsi(text));
  if (t.empty()) return 0;
  char* end = nullptr;
  AnsiString c = t;
  for (char& ch : c)
    if (ch == ',') ch = '.';
  const double v = std::strtod(c.c_str(), &end);
  return end && *end == 0 ? v : 0;
}

// "5" gives "05" and "12" stays "12"; text that is not a number gives "00", and negative numbers
// are not padded.
WideString TwoDigits(const WideString& text) {
  const int n = static_cast<int>(NumberOrZero(text));
  WideString s = AnsiToWide(IntToStr(n));
  if (n >= 0 && n < 10) s = u"0" + s;
  return s;
}

// Takes the text up to the next comma off rest (all of it when there is none).
WideString NextField(WideString& rest) {
  // Calls on an empty rest keep returning empty fields, so a short line simply leaves its later
  // columns empty.
  const size_t p = rest.find(u',');
  WideString field = rest.substr(0, p);
  rest = p == WideString::npos ? WideString() : rest.substr(p + 1);
  return field;
}

// To the nearest minute.
WideString TimeText(TDateTime t) {
  // Times that HatEreignis rejects show as a dash instead of a clock time.
  if (!HatEreignis(t)) return u"-";
  // Adding 30 seconds makes the minute format round instead of truncate: 10:14:45 becomes 10:15:15
  // and shows 10:15; floor drops the day part so only the time of day is formatted.
  t += 30.0 / 86400;
  return AnsiToWide(FormatDateTimeMode(11, t - std::floor(t)));
}

// Captions and Samples get one entry each per call in the same order, which FormShow relies on
// when it pairs Captions[k] with Samples[k]; the bounds are placeholders until FormShow runs.
TEdit2* MakeField(TMondform* form, TWinControl* box, const AnsiString& name, Edit2_na typ,
                  const char* caption, const char* right, int top, const WideString& sample) {
  auto* e = new TEdit2(form);
  e->SetName(name);
  e->SetParent(box);
  e->SetNa_typ(typ);
  // Left and width follow the captions and the sample text in FormShow.
  e->SetBounds(120, top, 60, 21);
  if (typ == na_zahl) e->SetAlignment(taRightJustify);
  form->Captions.push_back({e, W(caption), right ? W(right) : WideString()});
  form->Samples.push_back({e, sample});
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
  // Degrees, minutes and seconds are read in that order, each up to its mark. A missing mark gives
  // 0 for that part and leaves rest as it was. For example, 6° 05' 04" O gives 6 + 5/60 + 4/3600 =
  // 6.0844, negated to -6.0844.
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
  // Only the text after the last mark that was found is searched; W or N leaves the value
  // positive.
  const bool negative = rest.find(u'O') != WideString::npos || rest.find(u'S') != WideString::npos;
  return negative ? -v : v;
}

// Quotes are stripped first. The fields are read in order: country, a skipped state, town,
// longitude and latitude (each as degrees, minutes, seconds and side), GMT offset, then the rest
// as height. For example, Land,State,Town,6,5,4,O,50,46,9,N,1,200 gives Land - Town|6° 05' 04"
// O|50° 46' 09" N|+1h|200.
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
    // When a coordinate has neither degrees nor side, its column stays empty instead of reading 0°
    // 00' 00".
    if (deg.empty() && side.empty()) return WideString();
    return deg + u"° " + TwoDigits(min) + u"' " + TwoDigits(sec) + u"\" " + side;
  };
  const WideString laenge = coordinate();
  const WideString breite = coordinate();
  WideString gmt = Trim(NextField(rest));
  if (!gmt.empty()) {
    // Only a positive offset without a sign gets a "+"; "0" stays "0h" and "-5" stays "-5h".
    if (gmt[0] != u'+' && gmt[0] != u'-' && NumberOrZero(gmt) > 0) gmt = u"+" + gmt;
    gmt += u"h";
  }
  return country + u" - " + town + u"|" + laenge + u"|" + breite + u"|" + gmt + u"|" + Trim(rest);
}

WideString ZodiacSign(int day, int month, const WideString& fallback) {
  if (day < 1 || day > 31 || month < 1 || month > 12) return fallback;
  // c packs the date as month and day digits: 15 March gives 315, which is below 321, so Fische.
  // The day is not checked against the month, so 31 February gives 231 and also Fische.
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
  // ShowData passes an empty fallback, so the sign field stays empty for such values.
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
  SetClientSize(457, 486);
  if (auto icon = ImageListIcon(BildToImageIndex(bi_Mond))) Icon()->Assign(*icon);

  zeitbox = MakeBox(this, "zeitbox", "Zeitpunkt", bi_Kalender, 6, 4, 222, 276);
  datum = MakeField(this, zeitbox, "datum", na_datum, "Datum", "", 24, u"00.00.0000");
  // The date field is the only editable field, so it undoes MakeField's read-only setup.
  datum->SetReadOnly(false);
  datum->SetColor(clWindow);
  datum->SetImage(bi_Kalender);
  Uhrzeit = MakeField(this, zeitbox, "Uhrzeit", na_zeit, "Uhrzeit", "", 49, u"00:00");
  restzeit = MakeField(this, zeitbox, "restzeit", na_zeit, "Restzeit", "Std:Min", 74, u"00:00");
  restzeit->SetHint(W("Stunden:Minuten bis Mitternacht"));
  bisheute = MakeField(this, zeitbox, "bisheute", na_zahl, "Tage bis heute", "", 99, u"000000");
  wochentag = MakeField(this, zeitbox, "wochentag", na_text, "Wochentag", "", 124, u"Donnerstag");
  tageimjahr = MakeField(this, zeitbox, "tageimjahr", na_zahl, "Tage im Jahr", "", 149, u"0000");
  xteTag = MakeField(this, zeitbox, "xteTag", na_zahl, ". Tag im Jahr", "", 174, u"0000");
  jahresende = MakeField(this, zeitbox, "jahresende", na_zahl, "Tage bis Jahresende", "", 199, u"0000");
  jahreszeit = MakeField(this, zeitbox, "jahreszeit", na_text, "Jahreszeit", "", 224, W("Frühling"));
  sterntxt = MakeField(this, zeitbox, "sterntxt", na_text, "Sternzeichen", "", 249, u"Wassermann");

  sonnebox = MakeBox(this, "sonnebox", "Sonne", bi_Sonne, 232, 4, 219, 154);
  sonnenauf = MakeField(this, sonnebox, "sonnenauf", na_text, "Sonnenaufgang", "", 24, u"00:00");
  sonnenmax = MakeField(this, sonnebox, "sonnenmax", na_text, "Zenit", "", 49, u"00:00");
  sonnenunter = MakeField(this, sonnebox, "sonnenunter", na_text, "Sonnenuntergang", "", 74, u"00:00");
  tageslaenge = MakeField(this, sonnebox, "tageslaenge", na_text, "Tageslänge", "h", 99, u"00:00");
  sonnenkm = MakeField(this, sonnebox, "sonnenkm", na_zahl, "Entfernung", "km", 124, u"000.000.000");
  sonnenkm->SetHint(W("zur Erde"));

  mondbox = MakeBox(this, "mondbox", "Mond", bi_Mond, 232, 162, 219, 176);
  mondauf = MakeField(this, mondbox, "mondauf", na_text, "Mondaufgang", "", 24, u"00:00");
  mondmax = MakeField(this, mondbox, "mondmax", na_text, "Zenit", "", 49, u"00:00");
  mondunter = MakeField(this, mondbox, "mondunter", na_text, "Monduntergang", "", 74, u"00:00");
  mondalter = MakeField(this, mondbox, "mondalter", na_zahl, "Mondalter", "Tage", 99, u"00,0");
  mondalter->SetNa_Stellen(1);
  mondphase = MakeField(this, mondbox, "mondphase", na_text, "Mondphase", "", 124, u"zunehmend");
  mondkm = MakeField(this, mondbox, "mondkm", na_zahl, "Entfernung", "km", 149, u"000.000");

  erdebox = MakeBox(this, "erdebox", "Position auf der Erde", bi_Erde, 6, 342, 445, 98);
  city = new TMyComboBox(this);
  city->SetName("city");
  city->SetParent(erdebox);
  city->SetReadOnly(true);
  city->ExaktString = true;
  // The five header columns match the five "|"-separated cells that CityLineToRow builds.
  city->KopfZeile = A("Stadt|-Längengrad|-Breitengrad|-GMT|-Höhe über NN");
  // The list's columns keep the widths of their texts; none takes up the rest.
  city->List()->SpalteVartyp = svKeine;
  city->SetColor(kFeldFarbe);
  city->SetHint(W("Orte: GeoNames (geonames.org), CC BY 4.0"));
  city->SetBounds(120, 22, 300, 21);
  Captions.push_back({city, W("Ort"), WideString()});
  Samples.push_back({city, WideString()});
  laengetxt = MakeField(this, erdebox, "laengetxt", na_text, "Längengrad", "", 47, u"000° 00' 00\" W");
  breitetxt = MakeField(this, erdebox, "breitetxt", na_text, "Breitengrad", "", 72, u"00° 00' 00\" N");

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
  // Being both default and cancel, the button closes the window with mrOk on Enter and on Escape;
  // WndProc sees Enter in the date field first.
  Okbutton1->Cancel = true;
  Okbutton1->ModalResult = mrOk;
  Okbutton1->SetBounds(8, 7, 90, 25);

  OnClick = [this](TObject* s) { FormClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  // FormShow is called once directly here and again through OnShow when the window is shown.
  FormShow(this);
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  datum->OnChange = [this](TObject* s) { cityChangeHier(s); };
  // Leaving the field takes the date as it stands (while the window stays open).
  datum->OnExit = [this](TObject*) {
    // The handler does nothing while the window is hidden, already closing, or before FormCreate
    // has made sonneMond_. confirming_ makes ShowData treat the text as final, so it may report an
    // impossible date.
    if (!Visible() || ModalResult() != mrNone || !sonneMond_) return;
    confirming_ = true;
    ShowData();
    confirming_ = false;
  };
  city->OnChange = [this](TObject* s) { cityChangeHier(s); };
  OnActivate = [this](TObject*) {
    if (pendingSay_.empty()) return;
    const WideString text = pendingSay_;
    // The text is cleared before the message box opens, so the activation that follows closing the
    // box finds nothing and does not repeat it.
    pendingSay_.clear();
    ShowInfoMessage(text);
  };
  FormCreate(this);
}

TMondform::~TMondform() {
  // The handlers must not run on a window being taken apart.
  datum->OnChange = nullptr;
  datum->OnExit = nullptr;
  city->OnChange = nullptr;
  OnActivate = nullptr;
  OnClick = nullptr;
  OnShow = nullptr;
  OnDestroy = nullptr;
  // OnDestroy has already been cleared, so the object is freed by a direct call here.
  FormDestroy(this);
}

void TMondform::FormCreate(TObject*) {
  sonneMond_ = new tSonnenMond();
  SetCaption(GetText() + "  -  " + ProgrammInfo.Homepage);
  datum->SetImage(bi_none);
  // changing_ makes any change events fired while the list is filled return at once.
  changing_ = true;
  TStringList& lines = citydat->Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = Trim(lines[i]);
    // Lines after the first empty one are ignored.
    if (line.empty()) break;
    city->AddItem(CityLineToRow(line));
  }
  // With no row selected, cityChangeHier takes the remembered-city path.
  city->SetItemIndex(-1);
  changing_ = false;
  cityChangeHier(this);
}

void TMondform::cityChangeHier(TObject*) {
  // The date field's OnChange also lands here, so a date edit recomputes with the current city.
  if (changing_) return;
  changing_ = true;
  // Reset clears changing_ on every return, including the early one when the list is empty;
  // otherwise later changes would be ignored.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{changing_};
  int row = city->ItemIndex();
  if (row < 0) {
    laengetxt->SetText(WideString());
    breitetxt->SetText(WideString());
    // The remembered city, else the sample place; both by name, never by a row number.
    if (!ProgrammInfo.MoonCity.empty()) city->SetText(AnsiToWide(ProgrammInfo.MoonCity));
    if (city->ItemIndex() < 0) city->SetText(W(kMondDefaultCity));
    // The first row is the last fallback, used when neither name is listed.
    if (city->ItemIndex() < 0 && city->GetItemCount() > 0) city->SetItemIndex(0);
    row = city->ItemIndex();
    if (row < 0) return;
  }
  std::vector<WideString> cells;
  WideString rest = city->GetItemText(row);
  // The row is split at each "|"; resize pads a short row with empty cells so cells[1] and
  // cells[2] always exist.
  for (size_t p; (p = rest.find(u'|')) != WideString::npos; rest = rest.substr(p + 1)) cells.push_back(rest.substr(0, p));
  cells.push_back(rest);
  cells.resize(5);
  // Only the "country - town" cell is remembered, matching the by-name lookup above.
  ProgrammInfo.MoonCity = WideToAnsi(cells[0]);
  laengetxt->SetText(cells[1]);
  breitetxt->SetText(cells[2]);
  ShowData();
}

void TMondform::ShowData() {
  tSonnenMond& sm = *sonneMond_;
  sm.Laenge = ParseCoordinate(laengetxt->Text());
  sm.Breite = ParseCoordinate(breitetxt->Text());
  const TDateTime now = Now();
  const TDateTime today = std::trunc(now);
  // The time field always shows the current time of day, whatever date is chosen.
  Uhrzeit->SetDateTime(now - today);
  // Only a complete date counts. While the user types over a date, each key may leave a
  // date that is no whole one yet: the data of the last whole date stay and nothing is said;
  // leaving the field or Enter takes the date as it stands.
  const WideString text = datum->Text();
  const bool complete = text.size() == 10 && text.find(u'_') == WideString::npos && HasDigitW(text);
  const bool typing = datum->Focused() && !confirming_;
  TDateTime tag = -1;
  bool possible = false;
  if (complete) {
    auto number = [&text](size_t at, size_t n) { return static_cast<int>(NumberOrZero(text.substr(at, n))); };
    // The day is read from characters 0-1, the month from 3-4 and the year from 6-9; 31.02.2020
    // fails here, leaving possible false and tag -1.
    possible = TryEncodeDate(number(6, 4), number(3, 2), number(0, 2), tag);
    if (!possible) tag = -1;
  }
  // tag must lie strictly after kMondErsterTag and before the end of kMondLetzterTag.
  const bool inRange = tag > kMondErsterTag && tag < kMondLetzterTag + 1;
  if (inRange) lastDay_ = std::trunc(tag);
  else if (!HasDigitW(text)) lastDay_ = -1;  // the field was emptied
  // Only while the field is being typed in does an unusable date keep the last whole date's data.
  const bool keep = !inRange && typing && lastDay_ > 0;
  const TDateTime day = inRange ? std::trunc(tag) : keep ? lastDay_ : -1;
  // An existing date outside the range still gets its day count from today, even though today's
  // data are shown.
  const TDateTime counted = day > 0 ? day : possible ? std::trunc(tag) : -1;
  // For example, today 45000 and day 44990 give 10; without any date the field gets -1.
  bisheute->Setval(day > 0 || possible ? static_cast<int64_t>(std::llabs(static_cast<long long>(counted - today))) : -1);
  // The current time of day is moved onto the chosen day: now 45000.75, today 45000 and day 44990
  // give 44990.75.
  const TDateTime instant = day > 0 ? now + day - today : now;
  // A complete date the window does not compute is said once, not again for each city.
  if (complete && !inRange && !typing && text != said_) {
    said_ = text;
    if (!possible) ShowInfoMessage(W("Das Datum \"") + text + W("\" gibt es nicht. Gezeigt werden die Daten von heute."));
    else ShowInfoMessage(MondOutOfRangeText(text));
  }
  // Clearing said_ once the text is incomplete or valid lets the same wrong date be reported again
  // if it is typed again later.
  if (!complete || inRange) said_.clear();

  sm.Calculate(instant);
  sonnenauf->SetText(TimeText(sm.SonneAuf));
  sonnenunter->SetText(TimeText(sm.SonneUnter));
  sonnenmax->SetText(TimeText(sm.SonneMax));
  // Up all day or down all day reads in the field itself.
  if (sm.Tageslaenge == 1) tageslaenge->SetText(WideString(u"24:00"));
  else tageslaenge->SetText(TimeText(sm.Tageslaenge));
  sonnenkm->Setvalr(static_cast<double>(std::round(sm.SonneKm)));
  mondauf->SetText(TimeText(sm.MondAuf));
  mondunter->SetText(TimeText(sm.MondUnter));
  mondmax->SetText(TimeText(sm.MondMax));
  mondalter->Setvalr(static_cast<double>(sm.MondAlter));
  mondphase->SetText(AnsiToWide(sm.GetMondphaseText()));
  mondkm->Setvalr(static_cast<double>(std::round(sm.MondKm)));
  // GetJahreszeitText can throw E_OutOfAlgorithRange; the season then shows as a dash.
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
}

void TMondform::FormShow(TObject*) {
  // Fields sized from the font the style gave them. Each box has a column for the left
  // captions; a field is as wide as its longest text, its right caption after it. A field
  // too wide for the column moves left, up to its own caption. The boxes share the width.
  constexpr int kMargin = 6, kGap = 4;
  auto textWidth = [](TEdit2* e, const WideString& text) {
    if (text.empty()) return 0;
    TCanvas* c = e->Canvas();
    c->SetFont(*e->Font());
    return CanvasTextWidthW(c, text);
  };
  struct Part {
    TEdit2* field;
    const FieldCaption* caption;
    int own, width, right;
  };
  std::vector<Part> parts;
  std::map<TWinControl*, int> column, needMin, needAligned;
  for (size_t k = 0; k < Captions.size(); ++k) {
    const FieldCaption& c = Captions[k];
    TEdit2* e = c.Field;
    TRect inner;
    e->GetTextRect(inner);
    // frame is the field's border and padding, which is the outer width minus the width of the
    // text area.
    const int frame = e->Width() - (inner.Right - inner.Left);
    // An empty sample gives width 0, which the placing loop below reads as "fill up to the limit".
    const int width = Samples[k].Text.empty() ? 0 : textWidth(e, Samples[k].Text) + frame + 6;
    const int right = c.Rechts.empty() ? 0 : textWidth(e, c.Rechts) + kGap;
    parts.push_back({e, &c, textWidth(e, c.Links), width, right});
    column[e->Parent()] = std::max(column[e->Parent()], parts.back().own);
  }
  for (const Part& p : parts) {
    TWinControl* box = p.field->Parent();
    // needMin is the box width needed if every field sits right after its own caption; needAligned
    // is the width needed if all fields share the caption column.
    needMin[box] = std::max(needMin[box], kMargin + p.own + kGap + p.width + p.right + kMargin);
    needAligned[box] = std::max(needAligned[box], kMargin + column[box] + kGap + p.width + p.right + kMargin);
  }
  // Three gaps are taken off: the left edge, between the boxes and the right edge. For a client
  // width of 457, inner is 445; with needAligned 230 for the time box and rightNeed 200, left is
  // min(230, 245) = 230 and the right boxes start at 238 with width 215.
  const int inner = ClientWidth() - 3 * kGap;
  const int rightNeed = std::max(needMin[sonnebox], needMin[mondbox]);
  int left = std::min(needAligned[zeitbox], inner - rightNeed);
  left = std::max(left, needMin[zeitbox]);
  zeitbox->SetBounds(kGap, zeitbox->Top(), left, zeitbox->Height());
  for (TMyGroupBox* b : {sonnebox, mondbox}) b->SetBounds(2 * kGap + left, b->Top(), inner - left, b->Height());
  erdebox->SetBounds(kGap, erdebox->Top(), ClientWidth() - 2 * kGap, erdebox->Height());

  for (const Part& p : parts) {
    TWinControl* box = p.field->Parent();
    const int limit = box->ClientWidth() - kMargin - p.right;
    int x = kMargin + column[box] + kGap;
    int w = p.width > 0 ? p.width : limit - x;
    // For example, with limit 200, x 130 and w 90, x moves to 110, or only as far left as the
    // field's own caption allows; the next line then clips the width.
    if (x + w > limit) x = std::max(kMargin + p.own + kGap, limit - w);
    w = std::min(w, limit - x);
    p.field->SetBounds(x, p.field->Top(), w, p.field->Height());
    // Captions placed anew against the field's new bounds, the left one a little apart.
    p.field->SetCapLinks(WideString());
    p.field->SetCapLinks(p.caption->Links);
    p.field->SetCapRechts(WideString());
    if (!p.caption->Rechts.empty()) p.field->SetCapRechts(p.caption->Rechts);
    for (int i = 0; i < p.field->ComponentCount(); ++i) {
      auto* l = dynamic_cast<TLabel*>(p.field->Components(i));
      // Only labels that lie wholly left of the field are moved, each placed kGap before the field
      // and never past the box's left edge.
      if (l && l->Left() + l->Width() <= p.field->Left()) l->SetLeft(std::max(0, p.field->Left() - l->Width() - kGap));
    }
  }
}

void TMondform::FormDestroy(TObject*) {
  // Setting the pointer to null makes a second call harmless and stops the OnExit handler, which
  // checks sonneMond_.
  delete sonneMond_;
  sonneMond_ = nullptr;
}

void TMondform::FormClick(TObject*) { ShowFocusedControlInfo(); }

void TMondform::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY && m.WParam == VK_RETURN && datum->Focused() && sonneMond_) {
    // Enter confirms the typed date first: a date the window cannot compute is said, and the
    // window stays open with the field.
    const WideString before = said_;
    confirming_ = true;
    ShowData();
    confirming_ = false;
    // The key is marked handled only when this Enter produced a new message, so the default button
    // does not close the window; otherwise Enter passes on and closes it.
    if (!said_.empty() && said_ != before) {
      m.Result = 1;
      return;
    }
  }
  TForm::WndProc(m);
}

WideString MondOutOfRangeText(const WideString& text) {
  return W("Das Datum \"") + text +
         W("\" liegt außerhalb des Bereichs, den dieses Fenster berechnet (02.01.1900 bis 31.12.2999). "
           "Gezeigt werden die Daten von heute.");
}

// ---------------------------------------------------------------- opening

namespace {

void ShowMond(bool hasDate, TDateTime date) {
  // unique_ptr frees the window when ShowModal returns.
  std::unique_ptr<TMondform> form(new TMondform(nullptr));
  ApplyFormStyle(form.get());
  if (hasDate) {
    // Any time of day is dropped before the range check and before the date is put in the field.
    const TDateTime day = std::trunc(date);
    // A date the window does not compute leaves the field empty and is said once it is up.
    if (day > kMondErsterTag && day < kMondLetzterTag + 1) form->datum->SetDateTime(day);
    else form->SayWhenShown(MondOutOfRangeText(AnsiToWide(FormatDateTime("dd.mm.yyyy", day))));
  }
  CenterForm(form.get(), true);
  form->ShowModal();
}

}  // namespace

void ShowMondFenster() { ShowMond(false, 0); }

void ShowMondFenster(TDateTime date) { ShowMond(true, date); }

void InstallMondFenster() {
  // The calendar pointer is ignored; only the date is passed on.
  MondFensterProc = [](tKalender*, TDateTime date) { ShowMondFenster(date); };
}
