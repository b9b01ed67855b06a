// The input types of TEdit2: set-up, text preparation and clean-up, typed keys, validation,
// value access and the image button's default action; the ini load and save by type.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/tool_button_.h"
#include "controls/tool_ini_register.h"
#include "controls/tool_edit_.h"
#include "platform/system/Process.h"
#include "platform/system/SysInfo.h"
#include "platform/text/Locale.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_files.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_text.h"
#include "services/tool_inifile_.h"
#include "services/tools_style.h"

namespace {

// Width in pixels that a date field adds for its image button when SetupType sizes it. A read-only
// date field leaves it out because its button is hidden.
constexpr int kButtonWidth = 19;
// The year range, with both ends included. KeyYear refuses to step past either end. TypeText and
// ExitCheck test the same bounds as literals, so a change here has to be made there too.
constexpr int64_t kFirstYear = 1900, kLastYear = 2099;
// The empty masks. Each '_' is a position still to fill. The Backspace and selection handlers copy
// characters back from these strings by index, so the separators must stay at 2 and 5 for the date
// and at 2 for the time.
const WideString kDateMask = u"__.__.____";
const WideString kTimeMask = u"__:__";
// The day after 31.12.9999.
const double kPastLastDay = 2958466.0;

// Each locale separator is cast through unsigned char. A byte above 127 then widens to 128 to 255
// instead of a negative value. Every comparison with typed or pasted characters goes through these
// two functions.
char16_t DS() { return static_cast<unsigned char>(FormatSettings.DecimalSeparator); }
char16_t TS() { return static_cast<unsigned char>(FormatSettings.ThousandSeparator); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool Has(const WideString& s, char16_t c) { return s.find(c) != WideString::npos; }
bool HasDigit(const WideString& s) { return std::any_of(s.begin(), s.end(), IsDigit); }

WideString Digits2(int v) { return AnsiToWide(IntToStrZero(2, v)); }

// Only ASCII digits and letters are in the ranges. Every other character, the umlauts included,
// must be listed in singles, which is why the mail and web sets name them.
bool InSet(char16_t ch, const WideString& singles) {
  return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
         Has(singles, ch);
}
// "-", ".", "_", "@" and the umlauts, besides digits and letters.
bool InMailSet(char16_t ch) { return InSet(ch, W("-._@ÄÖÜäöü")); }
// The characters a web address may hold besides digits and letters. Normalize, KeyFree,
// PastedValue and PasteFragment all filter with this set.
bool InWebSet(char16_t ch) { return InSet(ch, W("!#$%&+-./:=?_ÄÖÜäöü")); }

// One address "local@domain.tld" of the e-mail set: one "@", no empty or doubled dot parts.
bool IsOneMailAddress(const WideString& s) {
  // The position of the first '@'. The test below rejects the address when there is none, when it
  // is the first character, or when a second one follows.
  const size_t at = s.find(u'@');
  if (s.size() <= 4 || at == WideString::npos || at == 0 || s.find(u'@', at + 1) != WideString::npos) return false;
  if (!std::all_of(s.begin(), s.end(), InMailSet)) return false;
  const WideString local = s.substr(0, at), domain = s.substr(at + 1);
  auto dotsSound = [](const WideString& part) {
    return !part.empty() && part.front() != u'.' && part.back() != u'.' && part.find(u"..") == WideString::npos;
  };
  // The domain must also hold at least one dot, so "a@localhost" is refused even though both of
  // its parts pass.
  return dotsSound(local) && dotsSound(domain) && domain.find(u'.') != WideString::npos;
}

// Everything but letters, digits and "@._-" as %XX (characters above 127 stay as they are).
WideString PercentEncoded(const WideString& s) {
  // Each ASCII character outside the kept set becomes '%' plus two hex digits of its code. A blank
  // (32) gives "%20" and '+' (43) gives "%2B".
  static const char16_t* const kHex = u"0123456789ABCDEF";
  WideString r;
  for (char16_t ch : s) {
    // Characters above 127 are passed through unchanged, so only the ASCII range is escaped.
    if (ch > 127 || InSet(ch, u"@._-")) {
      r += ch;
    } else {
      r += u'%';
      r += kHex[ch >> 4];
      r += kHex[ch & 15];
    }
  }
  return r;
}

WideString KeepIf(const WideString& s, bool (*keep)(char16_t)) {
  WideString r;
  for (char16_t c : s)
    if (keep(c)) r += c;
  return r;
}

// Repeats until no double blank is left. One pass of ReplaceAllW turns four blanks into two, and
// the next pass turns them into one.
void ReplaceRuns(WideString& s) {
  while (Has(s, u' ') && s.find(u"  ") != WideString::npos) ReplaceAllW(s, u"  ", u" ");
}

// The date of a complete "dd.mm.yyyy" text, else -1.
TDateTime MaskDate(const WideString& w) {
  // Any '_' marks an unfinished mask. The separator positions are not checked, and TryEncodeDate
  // gives -1 for an impossible day such as "31.02.2024".
  if (w.size() != 10 || Has(w, u'_')) return -1;
  int d = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(0, 2)), true));
  int m = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(3, 2)), true));
  int y = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(6, 4)), true));
  TDateTime x;
  return TryEncodeDate(y, m, d, x) ? x : -1;
}

TDateTime AddMonths(TDateTime x, int months) {
  int y, m, d;
  DecodeDate(x, y, m, d);
  const double time = x - std::floor(x);
  // Counts months as one total from year 0, so a step backwards wraps into the year before.
  // January 2024 minus one month gives 2024*12+0-1 = 24287, which is year 2023, month 12.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  // Keeps the day inside the target month: 31.01. plus one month becomes the last day of February.
  d = std::min(d, DaysInMonth(y, m));
  TDateTime r;
  // A date that cannot be encoded returns the input unchanged, so a step never gives an invalid
  // value.
  if (!TryEncodeDate(y, m, d, r)) return x;
  // The time of day of the input, its fractional part, is added back to the new date.
  return r + time;
}

// "dd.mm.yyyy" of the day of x (any date of the calendar, not a duration).
WideString DateText(TDateTime x) {
  int y, m, d;
  // floor drops the time of day, so only the calendar day is formatted.
  DecodeDate(std::floor(x), y, m, d);
  return Digits2(d) + u"." + Digits2(m) + u"." + AnsiToWide(IntToStrZero(4, y));
}

// Minutes of a complete "hh:mm" text, else -1.
int MaskMinutes(const WideString& w) {
  // Needs exactly "hh:mm" with no gap. For example, "09:30" gives 570, while "24:00" and "12:60"
  // give -1.
  if (w.size() != 5 || Has(w, u'_') || w[2] != u':') return -1;
  int h = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(0, 2)), true));
  int m = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(3, 2)), true));
  if (h > 23 || m > 59) return -1;
  return h * 60 + m;
}

WideString MinutesText(int minutes) {
  // Wraps into a single day in both directions. -60 gives 1380, which is "23:00", and 1500 gives
  // 60, which is "01:00".
  minutes = ((minutes % 1440) + 1440) % 1440;
  return Digits2(minutes / 60) + u":" + Digits2(minutes % 60);
}

// The minute of the day of a time or date-time value: one total of minutes, so that a value a
// hair below a whole minute still counts as that minute.
int MinuteOfDay(double x) {
  // The small addend lifts a product that falls a rounding error short of a whole minute, such as
  // 59.99999999999 for one hour, to 60 before floor. fmod then drops whole days, so a date-time
  // gives only its time.
  const double total = std::floor(x * 1440.0 + 1e-6);
  return static_cast<int>(std::fmod(total, 1440.0));
}

int NowMinutes() {
  int h, m, s, ms;
  DecodeTime(Now(), h, m, s, ms);
  // Seconds and milliseconds are dropped. The "now" of the h, n, + and - keys of a time field is
  // the current minute.
  return h * 60 + m;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

double NumberOf(const WideString& s) { return StrToFloatSafe(WideToAnsi(s), true, ','); }

WideString FormatValue(double x, int decimals, bool grouping) {
  // The grouping flag decides whether thousand separators are written. Display paths pass true;
  // the number keys pass false, so the text being edited holds no grouping.
  return AnsiToWide(FormatNumber(decimals, true, grouping, x));
}

// Refused characters of the paste under way (nullptr: none runs, a refusal beeps at once).
int* g_pasteRefusals = nullptr;

// Each refusal clears the key, so the caller inserts nothing. During a paste, the counter replaces
// the beep, so one beep covers the whole paste.
void Refuse(char& key) {
  key = 0;
  if (g_pasteRefusals) ++*g_pasteRefusals;
  else ShortBeep();
}

// A typed character is consumed, or refused with the short beep.
bool Done(char& key) {
  key = 0;
  return true;
}
// Returns true even for a refused key, so the caller treats the key as handled by the type and
// never inserts it as a free character.
bool Refused(char& key) {
  Refuse(key);
  return true;
}

// A digit at the caret of a mask: refused, or written over the mask's character.
bool MaskDigit(bool ok, bool typed, char16_t ch, WideString& w, int& c, char& key) {
  if (!ok) return Refused(key);
  // When typed is false, the caller has already written the digits itself and moved the caret, as
  // when '5' at the day becomes "05". Only the key is consumed then.
  if (typed) {
    w[static_cast<size_t>(c)] = ch;
    ++c;
  }
  return Done(key);
}

// An empty string counts as not all digits. This rejects the empty parts that SplitAt yields for
// texts like "1..2024".
bool AllDigits(const WideString& s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

std::vector<WideString> SplitAt(const WideString& s, const WideString& separators) {
  // Starts with one part, so n separators give n+1 parts and empty parts are kept. For example,
  // "1.2." splits into "1", "2" and "".
  std::vector<WideString> parts(1);
  for (char16_t ch : s) {
    if (Has(separators, ch)) parts.emplace_back();
    else parts.back() += ch;
  }
  return parts;
}

// "d.m.yy" or "d.m.yyyy" as "dd.mm.yyyy" (a two-digit year below 60 in this century); empty when
// the text is no date.
WideString WholeDate(const WideString& t) {
  const std::vector<WideString> p = SplitAt(t, u".");
  // Exactly three parts, all digits. Day and month are not range-checked here; PastedValue does
  // that next.
  if (p.size() != 3 || !AllDigits(p[0]) || !AllDigits(p[1]) || !AllDigits(p[2])) return WideString();
  if (p[0].size() > 2 || p[1].size() > 2 || (p[2].size() != 2 && p[2].size() != 4)) return WideString();
  WideString year = p[2];
  // A two-digit year below 60 becomes 20yy, any other 19yy. "5.3.24" gives "05.03.2024" and
  // "5.3.85" gives "05.03.1985".
  if (year.size() == 2) year = (StrToInt64Safe(WideToAnsi(year), true) < 60 ? u"20" : u"19") + year;
  auto two = [](const WideString& x) { return x.size() == 1 ? u"0" + x : x; };
  return two(p[0]) + u"." + two(p[1]) + u"." + year;
}

// "h:mm" or "hh:mm", with or without seconds (":" or "." between), as "hh:mm"; empty when the
// text is no time.
WideString WholeTime(const WideString& t) {
  // Both ':' and '.' separate, and seconds, when present, must have two digits and are then
  // dropped. "9:05" and "9.05.30" both give "09:05". MaskMinutes checks the ranges afterwards.
  const std::vector<WideString> p = SplitAt(t, u":.");
  if (p.size() < 2 || p.size() > 3 || p[0].size() > 2 || !AllDigits(p[0])) return WideString();
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].size() != 2 || !AllDigits(p[i])) return WideString();
  return (p[0].size() == 1 ? u"0" + p[0] : p[0]) + u":" + p[1];
}

// A number of the locale: sign, digits in groups of three between thousand separators or
// without them, decimals. Gives the sign, the digits and DS with the decimals.
bool WholeNumber(const WideString& t, WideString& out, size_t& integerDigits) {
  size_t i = 0;
  out.clear();
  // A leading '+' is accepted and dropped; only a '-' is copied to the result.
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    if (t[i] == u'-') out += u'-';
    ++i;
  }
  // Everything after the first decimal separator is the decimal part. A second separator there
  // fails the digit test on the decimals.
  const size_t ds = t.find(DS(), i);
  const WideString whole = t.substr(i, ds == WideString::npos ? WideString::npos : ds - i);
  const WideString decimals = ds == WideString::npos ? WideString() : t.substr(ds + 1);
  if (whole.empty() && decimals.empty()) return false;
  if (!decimals.empty() && !AllDigits(decimals)) return false;
  if (ds != WideString::npos && decimals.empty() && whole.empty()) return false;
  const std::vector<WideString> groups = SplitAt(whole, WideString(1, TS()));
  WideString digits;
  for (size_t g = 0; g < groups.size(); ++g) {
    const bool first = g == 0;
    // When thousand separators appear, the first group needs 1 to 3 digits and each later group
    // exactly 3. "12.345" passes, while "1.23" and ".123" fail. A text without a separator is one
    // group of any length.
    if (groups.size() > 1 && (first ? groups[g].empty() || groups[g].size() > 3 : groups[g].size() != 3)) return false;
    if (!groups[g].empty() && !AllDigits(groups[g])) return false;
    digits += groups[g];
  }
  integerDigits = digits.size();
  // An empty integer part is written as "0", so ",5" (with ',' as decimal separator) gives "0,5"
  // with integerDigits 0.
  out += digits.empty() ? WideString(u"0") : digits;
  if (ds != WideString::npos) out += DS() + decimals;
  return true;
}

// Cuts "Name <address>" to the address and a leading "mailto:" (any case).
WideString MailAddressOf(WideString t) {
  t = TrimW(t);
  const size_t open = t.rfind(u'<');
  if (open != WideString::npos) {
    const size_t close = t.find(u'>', open);
    if (close != WideString::npos) t = TrimW(t.substr(open + 1, close - open - 1));
  }
  if (StartsWithTextW(t, u"mailto:")) t = TrimW(t.substr(7));
  return t;
}

// Parentheses are not in this set. PastedValue removes them before it tests a phone number against
// it.
bool InPhoneSet(char16_t ch) { return IsDigit(ch) || ch == u' ' || ch == u'+' || ch == u'-' || ch == u'/'; }

// ---- ini load and save by type ----
void RegisterEditIni() {
  TIniControlIO io;
  // The ini key comes from the field's NameFeld.
  io.NameFeld = [](TControl* c) { return static_cast<TEdit2*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    auto* e = static_cast<TEdit2*>(c);
    switch (e->Na_typ()) {
      case na_text: case na_zahlnull: case na_zeit: case na_telefon: case na_http: case na_email:
      case na_passwort: case na_dateipfad:
        // The text-like types read a string with the field's current reading as the default, so a
        // missing key writes back what the field already showed.
        e->SetText(ini.ReadString(section, key, WideToAnsi(e->Text())));
        break;
      case na_zahl:
        // A number field falls back to its own current valr, so a missing key keeps the value it
        // had.
        e->Setvalr(ini.ReadFloat(section, key, e->valr()));
        break;
      case na_jahr:
        // A missing year key passes -1, the value that stands for an empty field.
        e->Setval(ini.ReadInteger(section, key, -1));
        break;
      case na_datum:
        // A date is stored as a whole day number. The default -1 reaches SetDateTime, which clears
        // the field for any value below 0.
        e->SetDateTime(static_cast<double>(ini.ReadInteger(section, key, -1)));
        break;
      // na_textklein, na_bool and na_datei fall here in both directions. They are neither read nor
      // written, and the message hook, when set, is told the key.
      default:
        if (IniMessageHook) IniMessageHook(TIniMessageKind::Plain, key + " Typ unbekannt");
        break;
    }
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& section, const AnsiString& key) {
    auto* e = static_cast<TEdit2*>(c);
    switch (e->Na_typ()) {
      case na_passwort:
        break;  // never written
      case na_text: case na_zahlnull: case na_zeit: case na_telefon: case na_http: case na_email:
      case na_dateipfad:
        ini.WriteString(section, key, WideToAnsi(e->Text()));
        break;
      case na_zahl:
        // Without decimals the integer reading val is written; with decimals a float with
        // Na_Stellen digits of valr is written.
        if (e->Na_Stellen() <= 0) ini.WriteInteger(section, key, e->val());
        else ini.WriteFloat(section, key, 0, e->Na_Stellen(), e->valr());
        break;
      case na_jahr:
        ini.WriteInteger(section, key, e->val());
        break;
      case na_datum:
        // Only the day number is written, because floor drops the time. An empty field reads -1
        // and writes -1, which the read side turns back into an empty field.
        ini.WriteInteger(section, key, static_cast<int64_t>(std::floor(e->GetDateTime())));
        break;
      default:
        if (IniMessageHook) IniMessageHook(TIniMessageKind::Plain, key + " Typ unbekannt");
        break;
    }
  };
  RegisterIniControl("TEdit2", io);
  // The form styling gives the captions the style's text colour.
  RegisterStyleHook("TEdit2", [](TComponent* c, const TStyleWalkInfo& info) {
    if (info.Rule == 7)
      if (auto* e = As<TEdit2>(c)) e->SetCaptionColor(info.Text);
  });
}

}  // namespace

// A null field gives -1, the same reading as an empty field.
int64_t Edit2IntValue(TEdit2* field) { return field ? field->val() : -1; }

// ---------------------------------------------------------------- set-up

void TEdit2::SetNa_typ(Edit2_na t) {
  typ_ = t;
  // SetupType runs on every assignment, even of the type already set, so the size and image are
  // applied again.
  SetupType();
  Invalidate();
}

void TEdit2::SetupType() {
  // Five pixels are added for a single border; without a border nothing is added.
  const int b = borderStyle_ == bsSingle ? 5 : 0;
  switch (typ_) {
    case na_text: case na_textklein: case na_zahl: case na_zahlnull:
      // The text and number types drop a calendar image left from an earlier date setup; any other
      // image stays.
      if (image_ == bi_Kalender) SetImage(bi_none);
      break;
    case na_jahr:
      // A year field is made just wide enough for four digits plus a margin.
      SetWidth(CanvasTextWidthW(Canvas(), u"1999") + 5);
      break;
    case na_datum: {
      // The canvas takes the control's font before measuring, so the width follows the font in use
      // at this call.
      Canvas()->SetFont(*Font());
      SetImage(bi_Kalender);
      const int tw = CanvasTextWidthW(Canvas(), u"12.03.2005");
      // A read-only date field hides its picker button and leaves the button width out of its
      // size.
      if (readOnly_) {
        button_->SetVisible(false);
        SetWidth(b + tw + 2);
      } else {
        button_->SetVisible(true);
        SetWidth(b + tw + kButtonWidth + 3);
      }
      break;
    }
    case na_zeit:
      if (image_ == bi_Zeit) SetImage(bi_none);
      Canvas()->SetFont(*Font());
      SetWidth(CanvasTextWidthW(Canvas(), u"_____") + 5);
      // A time field is right-aligned. PrepareText and Paint then treat it like other
      // right-aligned text.
      alignment_ = taRightJustify;
      break;
    case na_http:
      SetImage(bi_www);
      // A web field's button starts disabled. Validate enables it once the text has two dots and
      // at least seven characters.
      button_->SetEnabled(false);
      break;
    case na_email:
      SetImage(bi_mail);
      break;
    case na_bool:
      alignment_ = taCenter;
      // A flag field starts with "nein" through SetText, so its change runs and OnChange is raised
      // like any other set.
      SetText(u"nein");
      break;
    default:
      break;
  }
}

void TEdit2::SetReadOnly(bool on) {
  // Setting the same state does nothing, so the width is not recalculated.
  if (on == readOnly_) return;
  readOnly_ = on;
  if (typ_ == na_datum) {
    Canvas()->SetFont(*Font());
    const int tw = CanvasTextWidthW(Canvas(), kDateMask);
    // Turning read-only on removes only the calendar image; a date field with another image keeps
    // it.
    if (on && image_ == bi_Kalender) {
      SetImage(bi_none);
      SetWidth(tw + 5);
    } else {
      SetWidth(tw + 28);
    }
  } else if (typ_ == na_zeit) {
    Canvas()->SetFont(*Font());
    SetWidth(CanvasTextWidthW(Canvas(), u"_____") + 5);
  }
  Invalidate();
  // Validate runs after the flag has changed, because the phone check never marks a read-only
  // field as wrong.
  Validate();
}

void TEdit2::SetNa_Stellen(int n) {
  // Negative counts are ignored. Fields that are not number fields always keep 0 decimals.
  if (n < 0) return;
  if (typ_ != na_zahl) {
    stellen_ = 0;
    return;
  }
  if (n == stellen_) return;
  stellen_ = n;
  // Writes the current value back, so FormatValue rebuilds the text with the new number of
  // decimals.
  Setvalr(valr());
}

// ---------------------------------------------------------------- text by type

WideString TEdit2::PrepareText(const WideString& text) {
  WideString t = text;
  switch (typ_) {
    case na_zahl:
      // An unfocused right-aligned number shows its grouped form. While focused, the text passes
      // as it is, because FocusEnterFormat has stripped the grouping.
      if (alignment_ == taRightJustify && !IsFocused() && !t.empty()) {
        t = FormatValue(NumberOf(t), stellen_, true);
      } else if (alignment_ == taLeftJustify && !IsFocused()) {
        t.erase(std::remove(t.begin(), t.end(), TS()), t.end());
      }
      break;
    case na_zeit:
      // Only "hh:mm" (5 characters) or "hh:mm:ss" (8) survive here. Normalize then cuts 8
      // characters to 5.
      if (t.size() != 5 && t.size() != 8) t.clear();
      break;
    case na_datum:
      if (t.size() != 10) t.clear();
      break;
    case na_bool:
      // "ja" in any case and "1" give "ja"; every other text gives "nein".
      t = LowerW(t) == u"ja" || t == u"1" ? WideString(u"ja") : WideString(u"nein");
      break;
    default:
      break;
  }
  return t;
}

WideString TEdit2::TypeText(const WideString& trimmed) {
  WideString t = trimmed;
  switch (typ_) {
    case na_zeit:
      // An incomplete time reads as "-" instead of empty, so Text() is not empty for it.
      if (t.size() != 5 || Has(t, u'_') || !Has(t, u':')) t = u"-";
      break;
    case na_http:
      // A lone trailing slash is left out of the reading; the field keeps it.
      if (!t.empty() && t.back() == u'/' && std::count(t.begin(), t.end(), u'/') == 1) t.pop_back();
      break;
    case na_jahr: {
      // A year with a gap or outside 1900 to 2099 reads as empty, which val turns into -1.
      int64_t v = StrToInt64Safe(WideToAnsi(t), false);
      if (Has(t, u'_') || v > 2099 || v < 1900) t.clear();
      break;
    }
    case na_telefon:
      // The reading is a dialable form: "+49 (30) 123/45" reads "0049 30 123-45".
      ReplaceRuns(t);
      ReplaceAllW(t, u"+", u"00");
      ReplaceAllW(t, u"(", u"");
      ReplaceAllW(t, u")", u"");
      ReplaceAllW(t, u"/", u"-");
      ReplaceAllW(t, u"\\", u"-");
      ReplaceAllW(t, u"- ", u"-");
      ReplaceAllW(t, u" -", u"-");
      ReplaceAllW(t, u"--", u"-");
      break;
    default:
      break;
  }
  return t;
}

// ---------------------------------------------------------------- clean-up after a change

void TEdit2::Normalize() {
  // Re-entry returns at once, so a setter reached during the clean-up cannot start a second pass.
  if (normalizing_) return;
  // While the field is being read, the stored text is left as it is and only the error mark is
  // computed.
  if (BeingRead()) {
    Validate();
    return;
  }
  normalizing_ = true;
  WideString w = text_;
  int c = caret_;
  const WideString before = w;
  // The caret target after a mask has changed: the first '_', or the last character when the mask
  // is full. Only after = false is used, so a full date puts the caret at 9.
  auto firstGap = [&](bool after) {
    size_t u = w.find(u'_');
    if (u == WideString::npos) return static_cast<int>(w.size()) - (after ? 0 : 1);
    return static_cast<int>(u) + (after ? 1 : 0);
  };
  switch (typ_) {
    case na_text: case na_textklein: {
      // Control characters below 32 are removed. Text beyond MaxLength is cut with a beep; 0 means
      // no limit.
      w.erase(std::remove_if(w.begin(), w.end(), [](char16_t ch) { return ch < 32; }), w.end());
      if (MaxLength > 0 && static_cast<int>(w.size()) > MaxLength) {
        w.resize(static_cast<size_t>(MaxLength));
        MessageBeep(0);
      }
      if (typ_ == na_textklein) w = LowerW(w);
      break;
    }
    case na_zahl: {
      const char16_t ds = DS(), ts = TS();
      WideString r;
      // Keeps digits, '-', ',' and both locale separators. While focused, the thousand separator
      // is dropped as well, so the text being edited holds no grouping.
      for (char16_t ch : w)
        if (ch == ds || ch == ts || ch == u',' || ch == u'-' || IsDigit(ch))
          if (!(ch == ts && IsFocused())) r += ch;
      w = r;
      // Without a digit there is no number: a lone sign waits for its digits.
      if (!HasDigit(w)) w = Has(w, u'-') ? WideString(u"-") : WideString();
      // A leading decimal separator gets a zero in front, so ",5" becomes "0,5". A caret at 0
      // moves to 1, past the new digit.
      if (!w.empty() && w[0] == ds) {
        w.insert(w.begin(), u'0');
        if (c == 0) c = 1;
      }
      size_t p = w.find(ds);
      if (stellen_ == 0) {
        // Without decimals, everything from the separator on is cut: "12,7" becomes "12" (cut, not
        // rounded).
        if (p != WideString::npos) w.erase(p);
      } else if (!w.empty() && w != u"-") {
        // With decimals, a missing separator is added and the decimals are padded or cut to
        // Na_Stellen. With 2 decimals, "12" becomes "12,00" and "12,345" becomes "12,34".
        if (p == WideString::npos) {
          w += ds;
          p = w.size() - 1;
        }
        WideString dec = w.substr(p + 1);
        // Later separators inside the decimals are removed, so "1,2,3" gives the decimals "23".
        dec.erase(std::remove(dec.begin(), dec.end(), ds), dec.end());
        if (static_cast<int>(dec.size()) > stellen_) dec.resize(static_cast<size_t>(stellen_));
        while (static_cast<int>(dec.size()) < stellen_) dec += u'0';
        w = w.substr(0, p + 1) + dec;
      }
      break;
    }
    case na_zahlnull:
      // Only an enabled field is filtered to digits. When cut to MaxLength, the caret goes to the
      // end.
      if (Enabled()) {
        w = KeepIf(w, [](char16_t ch) { return IsDigit(ch); });
        if (MaxLength >= 1 && static_cast<int>(w.size()) > MaxLength) {
          w.resize(static_cast<size_t>(MaxLength));
          c = MaxLength;
        }
      }
      break;
    case na_jahr: {
      w = TrimW(w);
      // Any text that is not four characters, including an empty one, becomes the empty mask
      // "____".
      if (w.size() != 4) w = u"____";
      if (w[0] != u'1' && w[0] != u'2') w[0] = u'_';
      // The first two digits must be "19" or "20". For example, "2150" becomes "2_50", and the
      // caret goes one past the first gap.
      if (w[1] != u'_' && !((w[0] == u'1' && w[1] == u'9') || (w[0] == u'2' && w[1] == u'0'))) w[1] = u'_';
      for (int i = 2; i < 4; ++i)
        if (!IsDigit(w[static_cast<size_t>(i)])) w[static_cast<size_t>(i)] = u'_';
      if (w != before) c = Has(w, u'_') ? static_cast<int>(w.find(u'_')) + 1 : 4;
      break;
    }
    case na_datum: {
      w = TrimW(w);
      if (w.size() == 8 && w[2] == u'.' && w[5] == u'.') {
        int yy = static_cast<int>(StrToInt64Safe(WideToAnsi(w.substr(6, 2)), true));
        // A two-digit year gets its century: "05.03.24" becomes "05.03.2024", and "05.03.85"
        // becomes "05.03.1985".
        w.insert(6, yy < 60 ? u"20" : u"19");
      }
      if (w.size() != 10) w = kDateMask;
      if (w[0] != u'_') {
        // A first day digit from 4 to 9 can only be a one-digit day. It moves right behind a zero,
        // and the character that was at position 1 is overwritten.
        if (w[0] >= u'4' && w[0] <= u'9') {
          w[1] = w[0];
          w[0] = u'0';
        } else if (!(w[0] >= u'0' && w[0] <= u'3')) {
          w[0] = u'_';
        }
      }
      if (w[1] != u'_') {
        // Day "00" and days from 32 to 39 lose their second digit. Days 30 and 31 in short months
        // are left for MaskDate to reject.
        if (!IsDigit(w[1]) || (w[0] == u'0' && w[1] == u'0') || (w[0] == u'3' && w[1] >= u'2')) w[1] = u'_';
      }
      w[2] = u'.';
      w[5] = u'.';
      // A first month digit from 2 to 9 becomes "0m": "05.4_.____" becomes "05.04.____".
      if (w[3] != u'_' && w[3] != u'0' && w[3] != u'1') {
        if (IsDigit(w[3])) {
          w[4] = w[3];
          w[3] = u'0';
        } else {
          w[3] = u'_';
        }
      }
      if (w[4] != u'_') {
        // Month "00" and months from 13 to 19 lose their second digit.
        if (!IsDigit(w[4]) || (w[3] == u'1' && w[4] >= u'3') || (w[3] == u'0' && w[4] == u'0')) w[4] = u'_';
      }
      // Only years starting with 1 or 2 keep their first digit; the other year positions only need
      // to be digits.
      if (w[6] != u'_' && w[6] != u'1' && w[6] != u'2') w[6] = u'_';
      for (int i = 7; i < 10; ++i)
        if (w[static_cast<size_t>(i)] != u'_' && !IsDigit(w[static_cast<size_t>(i)])) w[static_cast<size_t>(i)] = u'_';
      if (w != before) c = firstGap(false);
      break;
    }
    case na_zeit: {
      w = TrimW(w);
      // Seconds are cut, so "12:34:56" becomes "12:34".
      if (w.size() == 8) w.resize(5);
      if (w.size() != 5) w = kTimeMask;
      if (w[0] != u'_') {
        // An hour digit from 3 to 9 becomes "0h", because hours 30 and above do not exist.
        if (w[0] >= u'3' && w[0] <= u'9') {
          w[1] = w[0];
          w[0] = u'0';
        } else if (!(w[0] >= u'0' && w[0] <= u'2')) {
          w[0] = u'_';
        }
      }
      // Hours 24 to 29 lose their second digit.
      if (w[1] != u'_' && (!IsDigit(w[1]) || (w[0] == u'2' && w[1] >= u'4'))) w[1] = u'_';
      w[2] = u':';
      // A first minute digit from 6 to 9 becomes "0m"; any other character there becomes a gap.
      if (w[3] != u'_' && !(w[3] >= u'0' && w[3] <= u'5')) {
        if (IsDigit(w[3])) {
          w[4] = w[3];
          w[3] = u'0';
        } else {
          w[3] = u'_';
        }
      }
      if (w[4] != u'_' && !IsDigit(w[4])) w[4] = u'_';
      if (w != before) c = firstGap(false);
      break;
    }
    case na_telefon: {
      // The caret keeps its place among the characters that stay.
      auto clean = [](WideString x) {
        ReplaceAllW(x, u"+", u"00");
        x = KeepIf(x, [](char16_t ch) { return ch == u' ' || ch == u'-' || ch == u'/' || IsDigit(ch); });
        ReplaceRuns(x);
        return x;
      };
      // The caret becomes the length of the cleaned text in front of it. With the caret at 6 in
      // "+49 (3", that prefix cleans to "0049 3", so the caret stays at 6.
      c = static_cast<int>(clean(w.substr(0, static_cast<size_t>(std::clamp(c, 0, static_cast<int>(w.size()))))).size());
      w = clean(w);
      break;
    }
    case na_http: {
      ReplaceAllW(w, u"\\", u"/");
      int cc = std::clamp(c, 0, static_cast<int>(w.size()));
      if (StartsWithTextW(w, u"http://")) {
        w.erase(0, 7);
        cc = std::max(0, cc - 7);
      }
      // Like the phone field, the caret is placed after the cleaned prefix, so removed characters
      // do not shift it.
      c = static_cast<int>(KeepIf(w.substr(0, static_cast<size_t>(cc)), InWebSet).size());
      w = KeepIf(w, InWebSet);
      break;
    }
    case na_email:
      if (StartsWithW(w, u"mailto:")) w.erase(0, 7);
      break;
    case na_bool:
      // A flag field only ever holds "ja" or "nein".
      if (w != u"ja" && w != u"nein") w = u"nein";
      break;
    case na_datei:
      w = CleanFileName(w, WideString());
      // After cleaning, a file name is cut to MaxLength when one is set, without a beep.
      if (MaxLength >= 1 && static_cast<int>(w.size()) > MaxLength) w.resize(static_cast<size_t>(MaxLength));
      break;
    case na_dateipfad:
      // A path keeps backslashes but loses control characters, '*' and '/'.
      w.erase(std::remove_if(w.begin(), w.end(), [](char16_t ch) { return ch < 32 || ch == u'*' || ch == u'/'; }),
              w.end());
      if (MaxLength >= 1 && static_cast<int>(w.size()) > MaxLength) w.resize(static_cast<size_t>(MaxLength));
      break;
    default:
      break;
  }
  // The caret is kept within the new text's length.
  caret_ = std::max(0, std::min(c, static_cast<int>(w.size())));
  // Any change to the text drops the selection, because its positions no longer match.
  if (w != text_) anchor_ = -1;
  text_ = w;
  normalizing_ = false;
}

// ---------------------------------------------------------------- validation

void TEdit2::Validate() {
  bool f = false;
  const WideString t = text_;
  switch (typ_) {
    case na_zahl:
      // A sign without digits is an unfinished number.
      f = TrimW(t) == u"-";
      break;
    case na_jahr: {
      auto n = std::count(t.begin(), t.end(), u'_');
      // One to three gaps is a started year. A full year (0 gaps) or an empty mask (4 gaps) is not
      // an error here.
      f = n >= 1 && n <= 3;
      break;
    }
    case na_datum:
      // A date with digits but no valid day is an error, for example "31.02.2024". The empty mask
      // has no digits and is not an error.
      f = GetDateTime() <= 0 && HasDigit(t);
      break;
    case na_zeit:
      // 00:00 reads as 0 and is valid, so the time test uses < 0 where the date test uses <= 0.
      f = GetDateTime() < 0 && HasDigit(t);
      break;
    case na_telefon:
      // Only a field with the SMS or phone image updates its button, which needs more than 4
      // characters. A read-only field is never marked.
      if (image_ == bi_Sms || image_ == bi_Telefon) button_->SetEnabled(TextLength() > 4);
      f = !t.empty() && !button_->Enabled() && !readOnly_;
      break;
    case na_http:
      if (image_ == bi_www) {
        button_->SetEnabled(std::count(t.begin(), t.end(), u'.') >= 2 && t.size() >= 7 && t.back() != u'.');
        f = !t.empty() && !button_->Enabled();
      }
      break;
    case na_email:
      // The whole text as one address: nothing that is not part of it rides along.
      if (image_ == bi_mail) {
        button_->SetEnabled(IsOneMailAddress(TrimW(t)));
        f = !t.empty() && !button_->Enabled();
      }
      break;
    default:
      break;
  }
  // A number field checks its range when a range is set or FehlerMinLength is above 0. Every other
  // type checks only when FehlerMinLength is above 0.
  const bool rangeCheck = typ_ == na_zahl ? (MinWert != MaxWert || FehlerMinLength > 0) : FehlerMinLength > 0;
  if (!f && rangeCheck) {
    switch (typ_) {
      case na_zahl: {
        const double v = valr();
        if (MinWert == 0 && MaxWert == 0) {
          // Without a range an empty field (-1) is the error; with negatives allowed, -1 is a value.
          const bool empty = TrimW(text_).empty() || TrimW(text_) == u"-";
          f = FehlerMinLength > 0 && (Na_Negativ ? empty : v < 0);
        } else {
          // The lower bound allows 0.0001 for rounding. An upper bound of 0 means no upper limit.
          f = v < MinWert - 0.0001 || (MaxWert != 0 && v > MaxWert);
        }
        break;
      }
      case na_jahr: case na_bool:
        break;
      case na_datum: case na_zeit:
        // With the minimum-length check on, an empty date or time becomes an error too, not only a
        // wrong one.
        f = GetDateTime() < 0;
        break;
      case na_telefon: case na_http: case na_email:
        // These types are wrong when empty or when their button stayed disabled.
        f = TextLength() == 0 || !button_->Enabled();
        break;
      default:
        // The free text types compare the stored length with FehlerMinLength.
        f = TextLength() < FehlerMinLength;
        break;
    }
  }
  fehler_ = f;
  // checkText_ is cleared first, so a run that finds an error keeps no message from an earlier
  // OnCheck.
  checkText_.clear();
  // OnCheck runs only when the field passed its own checks. It can fill checkText_, which
  // Fehlertext then returns.
  if (!fehler_ && OnCheck) OnCheck(this, checkText_);
  Invalidate();
}

// ---------------------------------------------------------------- entering and leaving

void TEdit2::FocusEnterFormat() {
  if (typ_ == na_zahl && alignment_ == taRightJustify) {
    // On entry, a grouped number loses its thousand separators directly in the stored text,
    // without Changed. lastText_ takes the same text, and everything is selected so that typing
    // replaces the value.
    text_.erase(std::remove(text_.begin(), text_.end(), TS()), text_.end());
    lastText_ = text_;
    SelectAll();
  }
}

void TEdit2::ExitCheck() {
  if (typ_ == na_zahl) {
    // A lone sign is emptied on leaving.
    if (TrimW(text_) == u"-") Clear();
    // With a range and FehlerMinLength both set, a value outside the range empties the field
    // instead of staying marked.
    if (MinWert != MaxWert && FehlerMinLength > 0) {
      const double v = valr();
      if (v < MinWert || (MinWert < MaxWert && v > MaxWert)) Clear();
    }
    // A right-aligned number is rewritten in its grouped display form when the field is left.
    if (!Text().empty() && alignment_ == taRightJustify) SetText(FormatValue(valr(), stellen_, true));
  } else if (typ_ == na_jahr) {
    const int64_t v = StrToInt64Safe(WideToAnsi(text_), false);
    // A started or out-of-range year is emptied on leaving.
    if (Has(text_, u'_') || v < 1900 || v > 2099) SetText(WideString());
  }
  // OnExit runs after the clean-up, so a handler sees the final text.
  if (OnExit) OnExit(this);
}

// ---------------------------------------------------------------- typed characters

bool TEdit2::TypeKeyPress(char& key, WideString& w, int& c, int& a) {
  // The key goes through the ANSI code page, so a locale separator above 127 matches DS and TS.
  const char16_t ch = AnsiToWide(AnsiString(1, key))[0];
  switch (typ_) {
    case na_zahl:
      return KeyNumber(key, ch, w, c, a);
    case na_jahr:
      return KeyYear(key, ch, w, c, a);
    case na_datum:
      return KeyDate(key, ch, w, c, a);
    case na_zeit:
      return KeyTime(key, ch, w, c, a);
    case na_bool:
      // j and n set the flag, the space bar toggles it, and every other key is refused.
      if (key == 'j' || key == 'J') w = u"ja";
      else if (key == 'n' || key == 'N') w = u"nein";
      else if (key == ' ') w = w == u"ja" ? u"nein" : u"ja";
      else return Refused(key);
      return Done(key);
    default:
      // The free types return false for a character they accept, so the caller inserts it as
      // normal text.
      return KeyFree(key, ch, w, c, a);
  }
}

bool TEdit2::HasCharacterRule() const {
  switch (typ_) {
    case na_zahl: case na_zahlnull: case na_jahr: case na_datum: case na_zeit: case na_telefon:
    case na_http: case na_email: case na_bool:
      return true;
    default:
      return false;
  }
}

bool TEdit2::IsCommandKey(char key, bool first) const {
  // Key 0 is excluded because std::strchr finds the terminating zero, which would make 0 match
  // every set.
  const auto in = [key](const char* keys) { return key != 0 && std::strchr(keys, key) != nullptr; };
  switch (typ_) {
    case na_zahl:
      // A minus is pasted only as the sign in front, where negatives are allowed.
      return in("c+") || (key == '-' && (!first || !Na_Negativ));
    case na_jahr:
      // Both '-' and the year keys step the year, so a pasted year fragment with them is refused.
      return in("hnc+jy-JY");
    case na_datum:
      return in("hnc+-wWmMjyJY");
    case na_zeit:
      return in("hnc+-mM");
    default:
      return false;
  }
}

// ---------------------------------------------------------------- pasting

namespace {
// A single counter shared by all fields. BeginPaste points g_pasteRefusals at it, so only one
// paste can count at a time.
int g_refusalCount = 0;
}

// Resets the count and switches Refuse from beeping to counting. Each BeginPaste must be followed
// by EndPaste, or every later refusal stays silent.
void TEdit2::BeginPaste() {
  g_refusalCount = 0;
  g_pasteRefusals = &g_refusalCount;
}

int TEdit2::EndPaste() {
  // Returns Refuse to beeping and hands back the number of refusals.
  g_pasteRefusals = nullptr;
  return g_refusalCount;
}

bool TEdit2::PastedValue(const WideString& pasted, WideString& value, bool& refused) {
  const WideString t = TrimW(pasted);
  refused = false;
  value.clear();
  const int n = static_cast<int>(text_.size());
  // Only a paste that takes the place of everything the field holds is a whole value; at a
  // caret it is typed.
  const bool replacesAll = (n > 0 && SelectionLength() == n) || TrimW(text_).empty() ||
                           (typ_ == na_datum && text_ == kDateMask) || (typ_ == na_zeit && text_ == kTimeMask);
  if (!replacesAll) return false;
  auto refuse = [&] {
    refused = true;
    value.clear();
    return true;
  };
  switch (typ_) {
    case na_datum: {
      const WideString d = WholeDate(t);
      // A text that is not shaped like a date returns false and is pasted as a fragment; a
      // date-shaped text outside the mask's rules is refused.
      if (d.empty()) return false;
      // A mask takes a whole value only as it stands (day 1 to 31, month 1 to 12, year 1xxx or
      // 2xxx): its clean-up would make another one of it.
      const int64_t day = StrToInt64Safe(WideToAnsi(d.substr(0, 2)), true);
      const int64_t month = StrToInt64Safe(WideToAnsi(d.substr(3, 2)), true);
      // The same rules as the mask's clean-up. "45.01.2024" is refused instead of being rebuilt
      // into another date.
      if (day < 1 || day > 31 || month < 1 || month > 12 || (d[6] != u'1' && d[6] != u'2')) return refuse();
      value = d;
      return true;
    }
    case na_zeit: {
      const WideString z = WholeTime(t);
      if (z.empty()) return false;
      // The shape is right but the range is not: "25:00" is refused.
      if (MaskMinutes(z) < 0) return refuse();
      value = z;
      return true;
    }
    case na_jahr:
      // Four digits form a whole year, but only 19xx or 20xx is accepted. "2150" is refused.
      if (t.size() != 4 || !AllDigits(t)) return false;
      if (!((t[0] == u'1' && t[1] == u'9') || (t[0] == u'2' && t[1] == u'0'))) return refuse();
      value = t;
      return true;
    case na_bool: {
      const WideString l = LowerW(t);
      // Only "ja" or "nein", in any case, is taken whole; other texts go on as fragments.
      if (l != u"ja" && l != u"nein") return false;
      value = l;
      return true;
    }
    case na_zahl: {
      WideString number;
      size_t digits = 0;
      if (!WholeNumber(t, number, digits)) {
        // Only the characters of a number, yet none of the locale: no guess at what it means.
        const bool numberish = !t.empty() && std::all_of(t.begin(), t.end(), [](char16_t ch) {
          return IsDigit(ch) || ch == u'-' || ch == u'+' || ch == u'.' || ch == u',' || ch == u' ';
        });
        // With ',' as decimal separator, "1,234.5" fails WholeNumber but holds only number
        // characters, so it is refused. "abc" returns false and is pasted as a fragment.
        return numberish && HasDigit(t) ? refuse() : false;
      }
      // Nothing of it may be lost: the sign, an integer digit, a decimal other than a last 0.
      if ((number[0] == u'-' && !Na_Negativ) || digits > 10) return refuse();
      const size_t ds = number.find(DS());
      if (ds != WideString::npos) {
        // Trailing zeros do not count. With one decimal, "3,50" passes because its last non-zero
        // digit is one place after the separator, while "3,55" needs two places and is refused.
        const size_t last = number.find_last_not_of(u'0');
        const int decimals = last > ds ? static_cast<int>(last - ds) : 0;
        if (decimals > stellen_) return refuse();
      }
      value = number;
      return true;
    }
    case na_email: {
      const WideString m = MailAddressOf(t);
      // The address is cut out of "Name <…>" first. One character outside the mail set refuses the
      // whole paste.
      if (m.empty() || !std::all_of(m.begin(), m.end(), InMailSet)) return refuse();
      value = m;
      return true;
    }
    case na_http: {
      WideString h = t;
      ReplaceAllW(h, u"\\", u"/");
      if (StartsWithTextW(h, u"http://")) h.erase(0, 7);
      if (h.empty() || !std::all_of(h.begin(), h.end(), InWebSet)) return refuse();
      value = h;
      return true;
    }
    case na_telefon: {
      // Parentheses are dropped so that "(030) 123" passes the phone set.
      WideString p = KeepIf(t, [](char16_t ch) { return ch != u'(' && ch != u')'; });
      if (p.empty() || !std::all_of(p.begin(), p.end(), InPhoneSet)) return refuse();
      value = p;
      return true;
    }
    case na_zahlnull:
      // A digit-only field takes only a paste made entirely of digits.
      if (!AllDigits(t)) return refuse();
      value = t;
      return true;
    default:
      return false;
  }
}

void TEdit2::PasteFragment(const WideString& t) {
  // From here until EndPaste, Refuse counts instead of beeping.
  BeginPaste();
  switch (typ_) {
    case na_zahlnull: case na_telefon: case na_email: case na_http: {
      // The free types: what the character rule takes, inserted at once.
      bool (*keep)(char16_t) = typ_ == na_zahlnull ? IsDigit
                               : typ_ == na_telefon ? InPhoneSet
                               : typ_ == na_email   ? InMailSet
                                                    : InWebSet;
      const WideString taken = KeepIf(t, keep);
      // Each dropped character counts as one refusal, so a partly taken paste still beeps once.
      g_refusalCount += static_cast<int>(t.size() - taken.size());
      if (!taken.empty()) {
        WideString w = text_;
        // The text is inserted at the caret after the selection is removed. The caret lands behind
        // it, and Changed runs once.
        int c = std::clamp(caret_, 0, static_cast<int>(w.size())), a = anchor_;
        DeleteSelection(w, c, a);
        w.insert(static_cast<size_t>(c), taken);
        text_ = w;
        caret_ = c + static_cast<int>(taken.size());
        anchor_ = -1;
        Changed();
      }
      break;
    }
    default: {
      // A number takes the paste whole or not at all: a lost character would change its value.
      const bool whole = typ_ == na_zahl;
      const WideString oldText = text_;
      const int oldCaret = caret_, oldAnchor = anchor_;
      // The typed types feed the paste through TypeCharacter one character at a time, so each
      // character passes the same key rule as typing. A number stops at its first refusal.
      for (size_t i = 0; i < t.size() && !(whole && g_refusalCount > 0); ++i) {
        const AnsiString one = WideToAnsi(t.substr(i, 1));
        // A character becomes a key only if it converts to one ANSI byte and back to itself;
        // anything else counts as refused.
        char key = one.size() == 1 && AnsiToWide(one) == t.substr(i, 1) ? one[0] : 0;
        // Command keys in a paste are refused, so a pasted '+' cannot step the value.
        if (key == 0 || IsCommandKey(key, i == 0)) {
          ++g_refusalCount;
          continue;
        }
        TypeCharacter(key);
      }
      // A number with a refused character goes back to its old text, caret and selection. Changed
      // runs only if the text had already changed.
      if (whole && g_refusalCount > 0) {
        if (text_ != oldText) {
          text_ = oldText;
          Changed();
        }
        caret_ = oldCaret;
        anchor_ = oldAnchor;
      }
      break;
    }
  }
  // One short beep for the whole paste, however many characters were refused.
  if (EndPaste() > 0) ShortBeep();
}

bool TEdit2::KeyNumber(char& key, char16_t ch, WideString& w, int& c, int& a) {
  const char16_t ds = DS();
  if (key == 8) {
    if (a >= 0) {
      DeleteSelection(w, c, a);
    } else if (c > 0) {
      size_t p = w.find(ds);
      // With no decimal separator, Backspace simply removes the character left of the caret.
      if (p == WideString::npos) {
        w.erase(static_cast<size_t>(c - 1), 1);
        --c;
      } else if (c <= static_cast<int>(p)) {
        // When the only integer digit is removed, a zero takes its place. With the caret at 1 in
        // "5,25", the text becomes "0,25", not ",25".
        if (c < 2 && w.size() > 2 && w[1] == ds) {
          w[0] = u'0';
          c = 1;
        } else {
          w.erase(static_cast<size_t>(c - 1), 1);
          --c;
        }
      } else if (c == static_cast<int>(p) + 1) {
        c = static_cast<int>(p);
      } else {
        // A decimal digit becomes 0 instead of being removed, so the number of decimals stays the
        // same. With the caret at 4, "3,45" becomes "3,40" and the caret moves to 3.
        w[static_cast<size_t>(c - 1)] = u'0';
        --c;
      }
    }
    Done(key);
  } else if (key == 'c') {
    w.clear();
    Done(key);
  } else if (key == '+') {
    a = -1;
    // '+' adds 1 to the current value and writes it ungrouped, since the field is being edited.
    w = FormatValue(valr() + 1, stellen_, false);
    Done(key);
  } else if (key == '-') {
    // Over the whole text a minus starts a new number as on an empty field.
    const bool all = a >= 0 && SelectionLength() == static_cast<int>(w.size());
    a = -1;
    // With negatives allowed, a minus on an empty or fully selected field starts the number as
    // "-", with the caret after it.
    if (Na_Negativ && (TrimW(w).empty() || all)) {
      // The sign comes first; the digits follow it.
      w = u"-";
      c = 1;
    } else {
      const double v = valr();
      if (Na_Negativ) {
        // Otherwise the sign is flipped through Setvalr. The new stored text is copied back into
        // w, so Normalize has already run on it.
        Setvalr(-v);
        c = -v > 0 ? 0 : 1;
      } else if (v - 1 >= 0) {
        Setvalr(v - 1);
        c = 1;
      }
      w = text_;
    }
    Done(key);
  } else if (ch == ds) {
    if (stellen_ < 1) {
      Refused(key);
    } else {
      // Typed over a selection, the separator takes its place.
      DeleteSelection(w, c, a);
      size_t p = w.find(ds);
      if (p != WideString::npos) {
        // A second separator does not insert anything. The caret jumps past the existing one, and
        // any other separators are removed.
        c = static_cast<int>(p) + 1;
        size_t q;
        while ((q = w.rfind(ds)) != p) w.erase(q, 1);
      } else if (c > 0) {
        w.insert(static_cast<size_t>(c), 1, ds);
        // Leading zeros in front of the integer are removed. SetText then runs the clean-up, which
        // pads the decimals, so "12" at caret 2 becomes "12,00" with the caret at 3.
        while (w.size() > 1 && w[0] == u'0' && w[1] != ds) {
          w.erase(0, 1);
          --c;
        }
        SetText(w);
        w = text_;
        ++c;
      } else {
        // At the start, the separator becomes "0," in front, and the caret moves past both
        // characters.
        w.insert(0, WideString(u"0") + ds);
        SetText(w);
        w = text_;
        c += 2;
      }
      Done(key);
    }
  } else if (IsDigit(ch)) {
    // A digit typed over a selection replaces it first; the decimal place counts after that.
    WideString rest = w;
    int rc = c, ra = a;
    DeleteSelection(rest, rc, ra);
    size_t p = rest.find(ds);
    // A digit behind full decimals is refused. With 2 decimals, caret 4 in "1,25" is 3 places past
    // the separator.
    if (p != WideString::npos && rc > static_cast<int>(p) && rc - static_cast<int>(p) > stellen_) {
      Refused(key);
    } else {
      w = rest;
      c = rc;
      a = ra;
      if (c >= static_cast<int>(w.size())) {
        w += ch;
        c = static_cast<int>(w.size()) - 1;
      } else if (c == 0 && !w.empty() && w[0] == u'-') {
        w.insert(1, 1, ch);
        c = 1;
      } else if (c == 1 && w[0] == u'0' && (w.size() == 1 || !IsDigit(w[1]))) {
        w[0] = ch;
        c = 0;
      } else {
        w.insert(static_cast<size_t>(c), 1, ch);
      }
      // A leading zero before another digit is removed, while "0" on its own and "0," before
      // decimals stay.
      if (!w.empty() && w != u"0" && w[0] == u'0' && (w.size() == 1 || w[1] != ds)) {
        w.erase(0, 1);
        if (c > 0) --c;
      }
      ++c;
      Done(key);
    }
  } else {
    Refused(key);
  }
  // Integer part at most 10 characters; the range's top.
  size_t p = w.find(ds);
  size_t intLen = p == WideString::npos ? w.size() : p;
  // Typed, the cut and the range's top are silent; a paste counts them as refused.
  if (intLen > 10) {
    w.erase(10, intLen - 10);
    if (g_pasteRefusals) ++*g_pasteRefusals;
  }
  c = std::max(0, std::min(c, static_cast<int>(w.size())));
  // With a range, a value above MaxWert is replaced by MaxWert. During a paste this counts as a
  // refusal.
  if (MaxWert > MinWert && NumberOf(w) > MaxWert) {
    if (g_pasteRefusals) ++*g_pasteRefusals;
    w = FormatValue(MaxWert, stellen_, false);
    c = std::min(c, static_cast<int>(w.size()));
  }
  return true;
}

bool TEdit2::KeyYear(char& key, char16_t ch, WideString& w, int& c, int& a) {
  // Any text that is not four characters is reset to the mask, with the caret at the start and no
  // selection.
  if (w.size() != 4) {
    w = u"____";
    c = 0;
    a = -1;
  }
  // A digit or Backspace over a selection blanks it first; Backspace then is done.
  if (a >= 0 && (IsDigit(ch) || key == 8)) {
    const int s = std::min(std::clamp(a, 0, 4), std::clamp(c, 0, 4)), e = std::max(std::clamp(a, 0, 4), std::clamp(c, 0, 4));
    const bool any = e > s;
    for (int i = s; i < e; ++i) w[static_cast<size_t>(i)] = u'_';
    c = s;
    a = -1;
    if (key == 8 && any) return Done(key);
  }
  a = -1;
  if (key == 'h' || key == 'n') {
    // h or n writes the current year.
    w = AnsiToWide(Int64ToStr(CurrentYear()));
    c = 0;
    return Done(key);
  }
  if (key == 'c') {
    w.clear();
    c = 0;
    return Done(key);
  }
  if (key == '+' || key == 'j' || key == 'y' || key == '-' || key == 'J' || key == 'Y') {
    const int64_t v = val();
    const bool up = key == '+' || key == 'j' || key == 'y';
    // At the ends of the range the year stays.
    if ((up && v == kLastYear) || (!up && v == kFirstYear)) return Refused(key);
    // From an empty field (-1), '+' does not give a year in the range, and '-' falls into the
    // branch below, which beeps and writes the current year.
    if (up && v < kLastYear) w = AnsiToWide(Int64ToStr(v + 1));
    else if (!up && v > kFirstYear) w = AnsiToWide(Int64ToStr(v - 1));
    else {
      ShortBeep();
      w = AnsiToWide(Int64ToStr(CurrentYear()));
    }
    c = 0;
    return Done(key);
  }
  if (key == 8) {
    if (c > 0) {
      // Backspace puts a gap back at the position before the caret.
      w[static_cast<size_t>(c - 1)] = u'_';
      --c;
    }
    return Done(key);
  }
  if (IsDigit(ch) && c <= 3) {
    // The first digit must be 1 or 2, and the second must make "19" or "20"; the last two digits
    // are free.
    bool ok = c >= 2 || (c == 0 && (ch == u'1' || ch == u'2')) ||
              (c == 1 && ((w[0] == u'2' && ch == u'0') || (w[0] == u'1' && ch == u'9')));
    return MaskDigit(ok, true, ch, w, c, key);
  }
  // A digit past the fourth position and any other key are refused.
  return Refused(key);
}

bool TEdit2::KeyDate(char& key, char16_t ch, WideString& w, int& c, int& a) {
  // A refused key leaves the field as it was, selection included.
  const WideString oldText = w;
  const int oldCaret = c, oldAnchor = a;
  if (w.size() != 10) {
    w = kDateMask;
    c = 0;
    a = -1;
  }
  // A digit or Backspace over a selection blanks it first; the command keys act on the date
  // shown.
  if (a >= 0 && (IsDigit(ch) || key == 8)) {
    const int n = static_cast<int>(w.size());
    int s = std::min(std::clamp(a, 0, n), std::clamp(c, 0, n)), e = std::max(std::clamp(a, 0, n), std::clamp(c, 0, n));
    for (int i = s; i < e; ++i) w[static_cast<size_t>(i)] = kDateMask[static_cast<size_t>(i)];
    c = s;
    a = -1;
    if (key == 8 && e > s) {
      if (c == 2 || c == 5) ++c;
      return Done(key);
    }
  }
  a = -1;
  // The caret never rests on a separator: position 2 or 5 moves one step right.
  if (c == 2 || c == 5) ++c;
  bool refused = false;
  // MaskDate gives -1 for an incomplete or impossible mask. The step keys then start from today.
  const TDateTime d = MaskDate(w);
  const TDateTime today = std::floor(Now());
  if (key == 'h' || key == 'n') {
    w = DateText(today);
    c = 0;
    Done(key);
  } else if (key == 'c') {
    w = kDateMask;
    c = 0;
    Done(key);
  } else if (key == '+' || key == '-') {
    const int step = key == '+' ? 1 : -1;
    // '+' and '-' step one day, so an empty field shows tomorrow or yesterday.
    w = DateText((d > 0 ? d : today) + step);
    c = 0;
    Done(key);
  } else if (key == 'w' || key == 'W') {
    // w and W step one week. An empty field gets today instead of a stepped date.
    w = DateText(d > 0 ? d + (key == 'w' ? 7 : -7) : today);
    c = 0;
    Done(key);
  } else if (key == 'm' || key == 'M') {
    // m and M step a month with AddMonths and leave the caret where it was.
    w = DateText(d > 0 ? AddMonths(d, key == 'm' ? 1 : -1) : today);
    Done(key);
  } else if (key == 'j' || key == 'y' || key == 'J' || key == 'Y') {
    // j and J step a year only for a complete date whose shown year is above 1900. In every case
    // the caret moves to the year (position 8).
    if (d > 0) {
      c = 8;
      if (StrToInt64Safe(WideToAnsi(w.substr(6)), true) > 1900)
        w = DateText(AddMonths(d, key == 'j' || key == 'y' ? 12 : -12));
    }
    Done(key);
  } else if (key == '.') {
    // '.' moves to the next part when the current part is full. Otherwise the caret goes back to
    // the start of that part.
    if (c < 2) c = (w[0] != u'_' && w[1] != u'_') ? 3 : 0;
    else if (c > 3) c = (w[3] != u'_' && w[4] != u'_') ? 6 : 3;
    Done(key);
  } else if (key == 8) {
    // Backspace skips a separator, then gives the position before the caret its mask character
    // back.
    if (c == 3 || c == 6) --c;
    if (c > 0) {
      w[static_cast<size_t>(c - 1)] = kDateMask[static_cast<size_t>(c - 1)];
      --c;
    }
    Done(key);
  } else if (IsDigit(ch) && c <= 9) {
    bool typed = true, ok = true;
    switch (c) {
      case 0:
        // A first day digit from 4 to 9 becomes "0d" and moves straight on to the month.
        if (ch >= u'4') {
          w[0] = u'0';
          w[1] = ch;
          c = 3;
          typed = false;
        }
        break;
      case 1:
        if (ch == u'0' && w[0] == u'0') ok = false;
        else if (ch >= u'2' && w[0] == u'3') {
          w[0] = u'0';
          w[1] = u'3';
          w[3] = u'0';
          w[4] = ch;
          c = 6;
          typed = false;
        }
        break;
      case 3:
        // A first month digit from 2 to 9 becomes "0m" and moves on to the year.
        if (ch >= u'2') {
          w[3] = u'0';
          w[4] = ch;
          c = 6;
          typed = false;
        }
        break;
      case 4:
        // Month "00" and months from 13 to 19 are refused.
        if ((ch == u'0' && w[3] == u'0') || (ch >= u'3' && w[3] == u'1')) ok = false;
        break;
      case 6:
        ok = ch == u'1' || ch == u'2';
        // The year must start with "19" or "20".
        break;
      case 7:
        ok = (ch == u'0' && w[6] == u'2') || (ch == u'9' && w[6] == u'1');
        break;
      default:
        break;
    }
    refused = !ok;
    MaskDigit(ok, typed, ch, w, c, key);
  } else {
    refused = true;
    Refused(key);
  }
  if (refused) {
    // Any refusal restores text, caret and selection as they were before this key.
    w = oldText;
    c = oldCaret;
    a = oldAnchor;
    return true;
  }
  if (c == 2 || c == 5) ++c;
  return true;
}

bool TEdit2::KeyTime(char& key, char16_t ch, WideString& w, int& c, int& a) {
  if (w.size() != 5) {
    w = kTimeMask;
    c = 0;
    a = -1;
  }
  // A digit or Backspace over a selection gives it the mask's characters, so the rest of the
  // time keeps its places; Backspace then is done.
  if (a >= 0 && (IsDigit(ch) || key == 8)) {
    const int s = std::min(std::clamp(a, 0, 5), std::clamp(c, 0, 5)), e = std::max(std::clamp(a, 0, 5), std::clamp(c, 0, 5));
    const bool any = e > s;
    for (int i = s; i < e; ++i) w[static_cast<size_t>(i)] = kTimeMask[static_cast<size_t>(i)];
    c = s;
    a = -1;
    if (key == 8 && any) return Done(key);
  }
  a = -1;
  if (c == 2) c = 3;
  const int have = MaskMinutes(w);
  // The step keys work from the shown time, or from the current minute when the mask is
  // incomplete.
  const int base = have >= 0 ? have : NowMinutes();
  if (key == 'h' || key == 'n') {
    w = MinutesText(NowMinutes());
    c = 0;
    Done(key);
  } else if (key == 'c') {
    w = kTimeMask;
    c = 0;
    Done(key);
  } else if (key == '+' || key == '-' || key == 'm' || key == 'M') {
    // '+' and '-' step an hour, m and M a minute. MinutesText wraps past midnight.
    const int step = key == '+' ? 60 : key == '-' ? -60 : key == 'm' ? 1 : -1;
    w = MinutesText(base + step);
    c = 0;
    Done(key);
  } else if (key == '.' || key == ':') {
    // '.' or ':' moves to the minutes. An incomplete hour becomes "00" first.
    if (w[0] == u'_' || w[1] == u'_') {
      w[0] = u'0';
      w[1] = u'0';
    }
    c = 3;
    Done(key);
  } else if (key == 8) {
    if (c == 3) c = 2;
    if (c > 0) {
      w[static_cast<size_t>(c - 1)] = kTimeMask[static_cast<size_t>(c - 1)];
      --c;
    }
    Done(key);
  } else if (IsDigit(ch) && c <= 4) {
    bool typed = true, ok = true;
    // An hour digit from 3 to 9 becomes "0h" and moves on to the minutes.
    if (c == 0 && ch >= u'3') {
      w[0] = u'0';
      w[1] = ch;
      c = 3;
      typed = false;
    } else if (c == 1) {
      // Hours 24 to 29 are refused. A second digit typed into an empty first position gets a
      // leading zero.
      if (w[0] == u'2' && ch >= u'4') ok = false;
      else if (w[0] == u'_') w[0] = u'0';
    } else if (c == 3 && ch >= u'6') {
      w[3] = u'0';
      w[4] = ch;
      c = 5;
      typed = false;
    }
    MaskDigit(ok, typed, ch, w, c, key);
  } else {
    Refused(key);
  }
  if (c == 2) c = 3;
  return true;
}

// The free types: Backspace, and the character sets of the address and digit types.
bool TEdit2::KeyFree(char& key, char16_t ch, WideString& w, int& c, int& a) {
  if (key == 8) {
    if (a >= 0) {
      DeleteSelection(w, c, a);
    } else if (c > 0) {
      w.erase(static_cast<size_t>(c - 1), 1);
      --c;
    }
    return Done(key);
  }
  switch (typ_) {
    case na_zahlnull:
      if (!IsDigit(ch)) return Refused(key);
      break;
    case na_telefon:
      if (!(IsDigit(ch) || ch == u' ' || ch == u'+' || ch == u'-' || ch == u'/')) return Refused(key);
      break;
    case na_email:
      if (!InMailSet(ch)) return Refused(key);
      break;
    case na_http:
      if (!InWebSet(ch)) return Refused(key);
      break;
    default:
      break;
  }
  // false means an accepted character, which the caller inserts itself.
  return false;
}

// ---------------------------------------------------------------- values

int64_t TEdit2::val() {
  const WideString t = Text();
  // The type's reading is used, so an out-of-range year or an unfinished mask gives -1.
  if (t.empty() || Has(t, u'_')) return -1;
  return StrToInt64Safe(WideToAnsi(t), false);
}

void TEdit2::Setval(int64_t v) {
  WideString t = AnsiToWide(Int64ToStr(v));
  if (typ_ == na_zahl) {
    // With a range, the value is clamped to MinWert..MaxWert. -1 empties the field unless
    // negatives are allowed.
    if (MinWert != MaxWert) {
      if (v != -1 || Na_Negativ) {
        if (static_cast<double>(v) < MinWert) t = FormatValue(MinWert, stellen_, true);
        else if (MinWert < MaxWert && static_cast<double>(v) > MaxWert) t = FormatValue(MaxWert, stellen_, true);
      } else {
        t.clear();
      }
    } else if (v < 0 && !Na_Negativ) {
      t.clear();
    }
  }
  // SetText runs only when the reading differs, so setting the same value raises no change.
  if (t != Text()) SetText(t);
}

double TEdit2::valr() {
  const WideString t = Text();
  // An empty field, a gap, or a lone sign reads as -1.
  if (t.empty() || Has(text_, u'_') || text_ == u"-") return -1;
  // A time reads as a fraction of a day: "06:30" gives 6/24 + 30/1440 ≈ 0.2708.
  if (typ_ == na_zeit) {
    return StrToFloatSafe(WideToAnsi(t.substr(0, 2)), true, ',') / 24.0 +
           StrToFloatSafe(WideToAnsi(t.substr(t.size() - 2)), true, ',') / 1440.0;
  }
  return RoundToDigits(stellen_, NumberOf(t));
}

void TEdit2::Setvalr(double x) {
  // Values that are not finite, and -1 where negatives are not allowed, empty the field.
  if (!std::isfinite(x) || (x == -1 && !Na_Negativ)) {
    Clear();
    return;
  }
  if (typ_ != na_zeit) {
    SetText(FormatValue(x, stellen_, true));
    return;
  }
  // A time field takes only values from 0 to 1, one day; anything else empties it.
  if (x < 0 || x > 1) {
    Clear();
    return;
  }
  SetText(MinutesText(MinuteOfDay(x)));
}

// After rounding to Na_Stellen, the value is rounded again to 4 places, which removes
// floating-point residue.
double TEdit2::valc() { return std::round(RoundToDigits(stellen_, valr()) * 10000.0) / 10000.0; }

TDateTime TEdit2::GetDateTime() {
  if (typ_ == na_zeit) {
    // A time field needs its full five characters; otherwise it reads as -1.
    if (TextLength() != 5) return -1;
    const int m = MaskMinutes(Text());
    return m < 0 ? -1 : m / 1440.0;
  }
  const WideString t = Text();
  // A gap or a text shorter than 8 characters reads as -1. Otherwise the text is converted with
  // the library's safe date conversion.
  if (Has(t, u'_') || t.size() < 8) return -1;
  return StrToDateTimeSafe(WideToAnsi(t), AnsiString());
}

void TEdit2::SetDateTime(TDateTime x) {
  // No date before the start of the calendar or after 31.12.9999.
  if (!std::isfinite(x) || x < 0 || (typ_ != na_zeit && x >= kPastLastDay) ||
      (typ_ == na_datum && (x < FirstDate || std::floor(x) > LastDate))) {
    Clear();
    return;
  }
  // A time writes only its minute of the day; a date writes only its calendar day.
  SetText(typ_ == na_zeit ? MinutesText(MinuteOfDay(x)) : DateText(x));
}

// Only "ja", in any case, reads as true.
bool TEdit2::GetBool() { return LowerW(Text()) == u"ja"; }
void TEdit2::SetBool(bool on) { SetText(on ? WideString(u"ja") : WideString(u"nein")); }

void TEdit2::ButtonClick() {
  switch (typ_) {
    case na_http: {
      // A web field opens web addresses only, never a local file: a scheme is recognised
      // case-blind and only with "://"; one other than http and https opens nothing.
      WideString url = Text();
      // A scheme counts only when letters come directly before "://".
      const size_t scheme = url.find(u"://");
      const bool named = scheme != WideString::npos && scheme > 0 &&
                         std::all_of(url.begin(), url.begin() + static_cast<long>(scheme), [](char16_t ch) {
                           return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
                         });
      if (!named) {
        url = u"http://" + url;
      } else {
        const WideString name = LowerW(url.substr(0, scheme));
        if (name != u"http" && name != u"https") break;
        url = name + url.substr(scheme);
      }
      StarteHTML(url);
      break;
    }
    case na_email:
      // The mail program is started only for one valid address, which is passed percent-encoded.
      if (IsOneMailAddress(Text())) SendMail(PercentEncoded(Text()), WideString(), WideString());
      break;
    case na_datum:
      if (DatePickerProc) {
        TDateTime d = GetDateTime();
        // A chosen date is written through SetDateTime, which applies the date limits. Focus then
        // returns to the field when it can take it.
        if (DatePickerProc(this, d)) SetDateTime(d);
        if (CanFocus()) SetFocus();
      }
      break;
    default:
      break;
  }
}

// The public entry point that installs the ini and style handlers of this class.
void RegisterEditIniHandlers() { RegisterEditIni(); }
