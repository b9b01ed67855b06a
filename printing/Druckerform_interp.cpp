// The command loop of a rendering: preprocessing, the two passes, page states, page breaks,
// keep-together blocks and the commands of the job language.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gui/Forms.h"
#include "platform/system/SysInfo.h"
#include "printing/Druckerform_run.h"
#include "services/Utili2_log.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"

namespace {

// The degree sign opens every command of the job language, kUe is the command letter of a heading
// line, and kCellBreak is U+00FE, the 1252 reading of the byte 0xFE that job lines carry for a
// line break inside a line.
constexpr WideChar kDeg = 0x00B0;
constexpr WideChar kUe = 0x00DC;
constexpr WideChar kCellBreak = 0x00FE;

WideString Deg(const char16_t* s) { return WideString(1, kDeg) + s; }

// Only a prefix test: StartsWithDeg(u"°GXlogo", u"GX") is true, and a line shorter than the
// command compares unequal instead of throwing.
bool StartsWithDeg(const WideString& line, const char16_t* cmd) {
  return line.size() >= 1 && line[0] == kDeg && line.compare(1, std::char_traits<char16_t>::length(cmd), cmd) == 0;
}

// A command without parameters gets an empty text here, where substr would throw for an index past
// the end.
WideString From(const WideString& s, size_t index) { return index < s.size() ? s.substr(index) : WideString(); }

// Always at least one field and no escapes: "" gives one empty field, and "a,,b" split at ','
// gives "a", "" and "b". SplitJobCells is the form that respects "°|".
std::vector<WideString> Split(const WideString& s, WideChar sep) {
  std::vector<WideString> r;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == WideString::npos) {
      r.push_back(s.substr(start));
      return r;
    }
    r.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// Position of the command cmd ("°" + cmd) in s from pos, npos when none; "°°" is a printed
// "°" and never starts a command.
size_t FindCommand(const WideString& s, const char16_t* cmd, size_t pos = 0) {
  const size_t n = std::char_traits<char16_t>::length(cmd);
  // Pairs are matched from the start of the text even when pos is later, so the second sign of a
  // "°°" is never taken for a command: in "°°A" no "A" command is found.
  for (size_t k = s.find(kDeg); k != WideString::npos; k = s.find(kDeg, k + 1)) {
    if (k + 1 < s.size() && s[k + 1] == kDeg) {
      ++k;
      continue;
    }
    if (k >= pos && s.compare(k + 1, n, cmd) == 0) return k;
  }
  return WideString::npos;
}

}  // namespace

// Makes 8-bit data literal for the job by putting a degree sign before each degree sign, bar and
// 0xFE byte: "5°|7" becomes "5°°°|7", which JobLiteral turns back into "5°|7".
AnsiString JobData(const AnsiString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\xB0' || c == '|' || c == '\xFE') out += '\xB0';
    out += c;
  }
  return out;
}

namespace {
// The three units that a degree sign in front of them turns into data; FindJobSeparator and
// JobLiteral skip or unwrap exactly these pairs.
bool Escapable(WideChar c) { return c == kDeg || c == u'|' || c == kCellBreak; }

// Upper-case hex digits only: "°{00e4}" holds no valid unit and stays as its plain bytes.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of a "°{XXXX}" at i that stands for a character without a 1252 form; -1 otherwise.
int WideUnitAt(const AnsiString& s, size_t i) {
  // The escape takes seven bytes, degree sign, '{', four hex digits and '}'. A unit for which
  // HasOwnAnsiByte holds is refused, and the sequence is then read as plain text.
  if (i + 7 > s.size() || s[i] != '\xB0' || s[i + 1] != '{' || s[i + 6] != '}') return -1;
  int v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int h = HexValue(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return HasOwnAnsiByte(static_cast<WideChar>(v)) ? -1 : v;
}
}  // namespace

// The wide form of JobData: a unit for which HasOwnAnsiByte fails goes to AppendUnitHex with the
// degree sign as lead byte, '?' is never escaped that way, and every other unit becomes its byte,
// prefixed by a degree sign as in JobData.
AnsiString JobDataW(const WideString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (WideChar c : text) {
    if (!HasOwnAnsiByte(c) && c != u'?') {
      AppendUnitHex(out, '\xB0', c);
      continue;
    }
    const char b = WideCharToAnsi(c);
    if (b == '\xB0' || b == '|' || b == '\xFE') out += '\xB0';
    out += b;
  }
  return out;
}

WideString JobLineText(const AnsiString& line) {
  // Picture data may hold any byte.
  if (line.find('\xB0') == AnsiString::npos || line.compare(0, 3, "\xB0GX") == 0) return AnsiToWide(line);
  WideString out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    // A doubled degree sign is copied as both units, so its second sign cannot start a unit
    // escape: in "°°{0100}" the braces stay text and JobLiteral later makes the pair one printed
    // sign.
    if (b == 0xB0 && i + 1 < line.size() && line[i + 1] == '\xB0') {
      out += kDeg;
      out += kDeg;
      ++i;
      continue;
    }
    const int unit = b == 0xB0 ? WideUnitAt(line, i) : -1;
    if (unit >= 0) {
      out += static_cast<WideChar>(unit);
      i += 6;
    } else {
      out += AnsiCharToWide(b);
    }
  }
  return out;
}

// Undoes the escapes of JobData: "°|" gives "|" and "°°" gives "°", while a degree sign before any
// other unit is kept with what follows. Text without a degree sign comes back unchanged.
WideString JobLiteral(const WideString& text, bool markup) {
  if (text.find(kDeg) == WideString::npos) return text;
  WideString out;
  out.reserve(text.size() + 2);
  for (size_t k = 0; k < text.size(); ++k) {
    const WideChar c = text[k];
    if (c != kDeg || k + 1 >= text.size() || !Escapable(text[k + 1])) {
      out += c;
      continue;
    }
    out += text[++k];
    // A "°" of data before "(" or "." would start markup.
    if (markup && text[k] == kDeg && k + 1 < text.size() && (text[k + 1] == u'(' || text[k + 1] == u'.'))
      out += kMarkupLiteralMark;
  }
  return out;
}

// Returns the first unit of chars at or after start that is not escaped, npos when none. start has
// to lie outside an escape pair, since the escaped unit of a pair would otherwise be read as a
// separator.
size_t FindJobSeparator(const WideString& s, const WideString& chars, size_t start) {
  for (size_t k = start; k < s.size(); ++k) {
    if (s[k] == kDeg && k + 1 < s.size() && Escapable(s[k + 1])) {
      ++k;
      continue;
    }
    if (chars.find(s[k]) != WideString::npos) return k;
  }
  return WideString::npos;
}

// Like Split but escape-aware: "a°|b|c" split at '|' gives "a°|b" and "c". The escapes stay in the
// cells for JobLiteral, and at least one cell comes back.
std::vector<WideString> SplitJobCells(const WideString& s, WideChar sep) {
  std::vector<WideString> r;
  const WideString chars(1, sep);
  size_t start = 0;
  for (;;) {
    size_t p = FindJobSeparator(s, chars, start);
    r.push_back(s.substr(start, p == WideString::npos ? WideString::npos : p - start));
    if (p == WideString::npos) return r;
    start = p + 1;
  }
}

// Leading integer of a text (blanks skipped, optional sign); 0 without one.
int JobInt(const WideString& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  long long v = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    v = v * 10 + (s[i++] - u'0');
    // Reading stops once the value passes 100000000, so at most one more digit has been added and
    // the result fits in an int; "  -12ab" gives -12 and "x5" gives 0.
    if (v > 100000000) break;
  }
  return int(neg ? -v : v);
}

double JobFloat(const WideString& s, char decimal) {
  // The decimal separator is the caller's: '.' for table widths, ',' for chart values and font
  // sizes.
  return StrToFloatSafe(WideToAnsi(s), false, decimal);
}

// Number of columns a cell format spans ("C<n>"), at least 1.
int CellSpan(const WideString& fmt) {
  // Only the first 'C' counts, with at most two digits after it: "C3" spans 3 columns, "C0" and a
  // bare "C" span 1, and "C123" spans 12.
  size_t p = fmt.find(u'C');
  if (p == WideString::npos) return 1;
  int n = 0, digits = 0;
  for (size_t k = p + 1; k < fmt.size() && digits < 2 && fmt[k] >= u'0' && fmt[k] <= u'9'; ++k, ++digits)
    n = n * 10 + (fmt[k] - u'0');
  return digits == 0 ? 1 : std::max(n, 1);
}

// ---------------------------------------------------------------- notices

void TDruckNotices::Info(const WideString& text) { ShowInfoMessage(text); }
void TDruckNotices::Plain(const WideString& text) { ShowMessage(WideToAnsi(text)); }
void TDruckNotices::Beep() { MessageBeep(0); }

// ---------------------------------------------------------------- cell formats

WideString ApplyCellFormat(const WideString& format, const WideString& token) {
  // Applies a token to a cell format made of letters with up to two digits each. Signs and bare
  // digits are skipped, "-x" deletes letter x, and a lone trailing "-" clears the format. Any
  // other letter replaces its old entry and is appended with its digits. "l", "r" and "z" exclude
  // each other, as do "o", "m" and "u". Case counts: "LURr" with "+z" gives "LURz".
  WideString f = format;
  auto isDigit = [](WideChar c) { return c >= u'0' && c <= u'9'; };
  // Deletes the first occurrence only, together with at most two digits directly after it.
  auto removeLetter = [&](WideChar letter) {
    size_t p = f.find(letter);
    if (p == WideString::npos) return;
    size_t e = p + 1;
    while (e < f.size() && e < p + 3 && isDigit(f[e])) ++e;
    f.erase(p, e - p);
  };
  size_t i = 0;
  while (i < token.size()) {
    WideChar c = token[i];
    if (c == u'+' || isDigit(c)) {
      ++i;
      continue;
    }
    if (c == u'-') {
      if (i + 1 >= token.size()) {
        f.clear();
        break;
      }
      removeLetter(token[i + 1]);
      i += 2;
      while (i < token.size() && isDigit(token[i]) && i < i + 2) ++i;
      continue;
    }
    size_t e = i + 1;
    while (e < token.size() && e < i + 3 && isDigit(token[e])) ++e;
    removeLetter(c);
    static const WideString h = u"lrz", v = u"omu";
    for (const WideString* group : {&h, &v})
      if (group->find(c) != WideString::npos)
        for (WideChar o : *group)
          if (o != c) removeLetter(o);
    // The letter goes to the end with at most two digits: "C12" appends "C12", and "C123" appends
    // "C12", the trailing "3" then being skipped as a bare digit.
    f += token.substr(i, e - i);
    i = e;
  }
  return f;
}

// ---------------------------------------------------------------- preprocessing

std::vector<WideString> PreprocessJob(const std::vector<AnsiString>& lines) {
  // Turns the 8-bit job into wide lines for the passes. Trailing empty, "°X" and "°U" lines are
  // dropped, lines are cut before an inline "°A" command, a run of "°XB" lines keeps one, and a
  // line made only of bars and shorter than 200 units becomes one blank.
  std::vector<WideString> in;
  in.reserve(lines.size());
  for (const AnsiString& s : lines) in.push_back(JobLineText(s));
  while (!in.empty()) {
    const WideString& last = in.back();
    if (last.empty() || StartsWithDeg(last, u"X") || StartsWithDeg(last, u"U"))
      in.pop_back();
    else
      break;
  }
  std::vector<WideString> out;
  out.reserve(in.size());
  if (in.empty()) return out;
  const WideString xb = Deg(u"XB");
  WideString cur = in[0];
  size_t next = 1;
  while (next < in.size()) {
    // Picture data may hold any byte: a "°GX" line is never cut.
    size_t p = StartsWithDeg(cur, u"GX") ? WideString::npos : FindCommand(cur, u"A", 1);
    // The search starts at unit 1, so a rest that already begins with "°A" is not cut again at 0,
    // which would repeat for ever. Only commands up to unit 78 cut: "Name°A900|X" gives "Name" and
    // "°A900|X".
    if (p != WideString::npos && p <= 78) {
      WideString head = cur.substr(0, p);
      if (head.size() < 200 && !head.empty() && head.find_first_not_of(u'|') == WideString::npos) head = u" ";
      out.push_back(head);
      cur = cur.substr(p);
      continue;
    }
    // Two "°XB" lines in a row keep only the later, so a run of them ends as one.
    if (cur == xb && in[next] == xb) {
      cur = in[next++];
      continue;
    }
    if (cur.size() < 200 && !cur.empty() && cur.find_first_not_of(u'|') == WideString::npos) cur = u" ";
    out.push_back(std::move(cur));
    cur = in[next++];
  }
  out.push_back(std::move(cur));
  return out;
}

// ---------------------------------------------------------------- working lines

TJobLines::TJobLines(std::vector<WideString> lines) : rest_(std::move(lines)) {
  // rest_ holds the unread lines backwards, so At can take the next one from the back without
  // shifting; lines reach done_ only when they are asked for.
  std::reverse(rest_.begin(), rest_.end());
  done_.reserve(rest_.size());
}

namespace {
// In starts_ the top bit marks a line kept as raw UTF-16 units, and the other bits give its byte
// offset into packed_.
constexpr uint64_t kWideLine = uint64_t(1) << 63;
}  // namespace

void TJobLines::Freeze() {
  // At pulls every line into done_ first. Each line whose units all survive a trip through one
  // byte is stored one byte per unit, the others as raw units, and the trailing entry of starts_
  // ends the last line. Afterwards Set and InsertAfter do nothing and Version no longer changes.
  if (frozen_) return;
  At(Size() ? Size() - 1 : 0);
  size_t bytes = 0;
  for (const WideString& l : done_) bytes += l.size();
  packed_.reserve(bytes + bytes / 8);
  starts_.reserve(done_.size() + 1);
  for (WideString& l : done_) {
    bool ansi = true;
    for (WideChar c : l) ansi = ansi && AnsiCharToWide(uint8_t(WideCharToAnsi(c))) == c;
    if (ansi) {
      starts_.push_back(packed_.size());
      for (WideChar c : l) packed_ += WideCharToAnsi(c);
    } else {
      starts_.push_back(packed_.size() | kWideLine);
      packed_.append(reinterpret_cast<const char*>(l.data()), l.size() * sizeof(WideChar));
    }
    WideString().swap(l);
  }
  starts_.push_back(packed_.size());
  std::vector<WideString>().swap(done_);
  std::vector<WideString>().swap(rest_);
  frozen_ = true;
}

const WideString& TJobLines::At(size_t i) {
  if (frozen_) {
    at_.clear();
    // The line is decoded into at_, so the reference holds only until the next At call; an index
    // past the end gives an empty line.
    if (i + 1 >= starts_.size()) return at_;
    const uint64_t from = starts_[i] & ~kWideLine, to = starts_[i + 1] & ~kWideLine;
    const char* p = packed_.data() + from;
    if (starts_[i] & kWideLine) {
      at_.resize((to - from) / sizeof(WideChar));
      std::memcpy(at_.data(), p, to - from);
    } else {
      at_.reserve(to - from);
      for (uint64_t k = from; k < to; ++k) at_ += AnsiCharToWide(uint8_t(packed_[k]));
    }
    return at_;
  }
  // Unfrozen, lines move from rest_ until index i exists; done_ may grow meanwhile, which is why
  // callers copy a line before reading further.
  while (i >= done_.size() && !rest_.empty()) {
    done_.push_back(std::move(rest_.back()));
    rest_.pop_back();
  }
  return done_[i];
}

void TJobLines::Set(size_t i, const WideString& s) {
  if (frozen_) return;
  // At makes sure line i is in done_ before it is written; the new version makes
  // OnlyPageCommandsFrom read ahead again.
  At(i);
  ++version_;
  done_[i] = s;
}

void TJobLines::InsertAfter(size_t i, const std::vector<WideString>& lines) {
  if (frozen_) return;
  At(i);
  ++version_;
  // When i is the last line pulled so far, the new lines go onto rest_ in reverse, so the next At
  // calls take them in order right after i; otherwise they are inserted into done_ after i.
  if (i + 1 == done_.size()) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) rest_.push_back(*it);
  } else {
    done_.insert(done_.begin() + long(i) + 1, lines.begin(), lines.end());
  }
}

// ---------------------------------------------------------------- job

TDruckJob::TDruckJob() { ResetJob(); }
TDruckJob::~TDruckJob() = default;

void TDruckJob::ResetJob() {
  // A fresh job gets the default margins and head positions, a Kopf1 whose footer is one degree
  // sign, and a Kopf2 with "-" as first line and footer. kept_ is released, so nothing can be
  // drawn on demand until the next RunScript.
  Lines.clear();
  TopMargin = 20;
  BottomMargin = 20;
  LeftMargin = 200;
  RightMargin = 200;
  HeaderPos = 100;
  FooterPos = 150;
  Kopf1 = tkopfzeilen();
  Kopf1.Footer = A("°");
  Kopf2 = tkopfzeilen();
  Kopf2.Lines[0] = "-";
  Kopf2.Footer = "-";
  LogoSpec.clear();
  FooterGraphicSpec.clear();
  DateText.clear();
  Graphics.clear();
  PageStates.clear();
  kept_.reset();
}

void TDruckJob::RunScript(TDruckPages& pages) {
  // A rendering asked for while one or a page drawing runs returns at once; an exception clears
  // running_ and passes on. The run is kept only for drawing on demand, when it was not cancelled
  // and recorded pages.
  if (running_) return;
  running_ = true;
  cancelled_ = false;
  kept_.reset();
  try {
    auto run = std::make_unique<TDruckRun>(*this, pages);
    run->Run(DrawOnDemand);
    if (DrawOnDemand && !cancelled_ && !PageStates.empty()) kept_ = std::move(run);
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
}

int TDruckJob::OnDemandPages() const { return kept_ ? int(PageStates.size()) : 0; }

size_t TDruckJob::KnownPageStarts() const { return kept_ ? kept_->KnownResumes() : 0; }

int TDruckJob::KnownStartBefore(int index) const { return kept_ ? kept_->KnownResumeBefore(index) : 0; }

bool TDruckJob::DrawPage(int index, TDruckRedraw& pages) {
  // False, with nothing drawn, when no run is kept, a rendering or drawing is going on, or the
  // index lies outside the recorded pages.
  if (!kept_ || running_ || index < 0 || size_t(index) >= PageStates.size()) return false;
  running_ = true;
  try {
    kept_->DrawPage(index, pages);
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  return true;
}

void TDruckJob::DropDrawing() { kept_.reset(); }

// ---------------------------------------------------------------- rendering

TDruckRun::TDruckRun(TDruckJob& job, TDruckPages& pages) : job_(job), pages_(&pages) {}

void TDruckRun::Info(const WideString& text) {
  // Notices stay silent while a page is drawn again on demand, so drawing pages later shows none
  // of them.
  if (!replay_) (job_.Notices ? job_.Notices : &defaultNotices_)->Info(text);
}
void TDruckRun::Plain(const WideString& text) {
  if (!replay_) (job_.Notices ? job_.Notices : &defaultNotices_)->Plain(text);
}

void TDruckRun::Run(bool onDemand) {
  // A rendering is two passes over the same lines: the layout pass records a TPageState for each
  // page, and the drawing pass draws by them. With onDemand only the layout runs here, and
  // DrawPage draws later.
  LogLine("aufbauen", 1);
  job_.LogoSpec.clear();
  job_.FooterGraphicSpec.clear();
  carry_.clear();
  landscape_ = false;
  lines_ = std::make_unique<TJobLines>(PreprocessJob(job_.Lines));
  LogLine("Zeilen:" + FormatInt(false, int64_t(lines_->Size())), 0);
  job_.Graphics.clear();
  charts_.clear();
  job_.PageStates.clear();
  // The drawing pass starts from the margins the layout pass started with.
  const int margins[6] = {job_.TopMargin, job_.BottomMargin, job_.LeftMargin,
                          job_.RightMargin, job_.HeaderPos, job_.FooterPos};

  pages_->BeginDoc();
  StartPass(true);
  if (lines_->Size() == 0) LogLine("prescan2", 0);
  RunPass();
  LogLine("prescan ende", 0);
  if (job_.cancelled_) {
    // Nothing is drawn of a layout that was stopped.
    LogLine("druck: abgebrochen", 0);
    pages_->ClearPages();
    job_.PageStates.clear();
    carry_.clear();
    charts_.clear();
    LogLine("druck.aufbauen", -1);
    return;
  }

  job_.TopMargin = margins[0];
  job_.BottomMargin = margins[1];
  job_.LeftMargin = margins[2];
  job_.RightMargin = margins[3];
  job_.HeaderPos = margins[4];
  job_.FooterPos = margins[5];
  if (onDemand) {
    // The drawing waits for DrawPage; it starts from the heads the layout left.
    onDemand_ = true;
    lines_->Freeze();
    startHeads_ = std::make_shared<const TJobHeads>(Heads());
    // One resume slot per recorded page; page 0 is known from the start, since it is drawn from
    // startHeads_ and the first line.
    resumes_.assign(job_.PageStates.size(), TDrawResume());
    resumeKnown_.assign(job_.PageStates.size(), 0);
    if (!resumeKnown_.empty()) resumeKnown_[0] = 1;
    LogLine("druck.aufbauen", -1);
    return;
  }
  pages_->ClearPages();
  StartPass(false);
  RunPass();
  if (job_.cancelled_) LogLine("druck: abgebrochen", 0);
  // Every recorded page is drawn, even one the drawing pass did not reach (not after a stop).
  while (!job_.cancelled_ && size_t(pageIndex_) + 1 < job_.PageStates.size()) {
    PageFault();
    StartOutputPage();
  }

  LogLine("seitenende", 0);
  carry_.clear();
  charts_.clear();
  LogLine("druck.aufbauen", -1);
}

void TDruckRun::RunPass() {
  // Guard: a pass visits each line a few times at most (jumps back to a block's start, rows
  // split into parts). A job that would go on for ever is cut off.
  size_t steps = 0;
  while (i_ < lines_->Size()) {
    // With 100 lines the pass stops after 1800 steps. Progress is asked every 256 steps, and an
    // OnProgress that returns false cancels the rendering, which Run then treats as stopped.
    if (++steps > 8 * lines_->Size() + 1000) {
      LogLine("druck: Abbruch, der Auftrag kommt nicht voran", 0);
      PageFault();
      break;
    }
    if (job_.OnProgress && steps % 256 == 0 && !job_.OnProgress(layout_, i_, lines_->Size())) {
      job_.cancelled_ = true;
      break;
    }
    ProcessLine();
  }
}

void TDruckRun::PageFault() {
  LogLine("Seitenverarbeitungsfehler", 0);
  if (!replay_) (job_.Notices ? job_.Notices : &defaultNotices_)->Beep();
}

// ---------------------------------------------------------------- drawing on demand

TJobHeads TDruckRun::Heads() const {
  // The margins go in the order top, bottom, left, right, header, footer; SetHeads reads them back
  // in that order.
  TJobHeads h;
  const int m[6] = {job_.TopMargin, job_.BottomMargin, job_.LeftMargin,
                    job_.RightMargin, job_.HeaderPos, job_.FooterPos};
  std::copy(m, m + 6, h.Margins);
  h.Kopf1 = job_.Kopf1;
  h.Kopf2 = job_.Kopf2;
  h.LogoSpec = job_.LogoSpec;
  h.FooterGraphicSpec = job_.FooterGraphicSpec;
  h.DateText = job_.DateText;
  return h;
}

void TDruckRun::SetHeads(const TJobHeads& h) {
  job_.TopMargin = h.Margins[0];
  job_.BottomMargin = h.Margins[1];
  job_.LeftMargin = h.Margins[2];
  job_.RightMargin = h.Margins[3];
  job_.HeaderPos = h.Margins[4];
  job_.FooterPos = h.Margins[5];
  job_.Kopf1 = h.Kopf1;
  job_.Kopf2 = h.Kopf2;
  job_.LogoSpec = h.LogoSpec;
  job_.FooterGraphicSpec = h.FooterGraphicSpec;
  job_.DateText = h.DateText;
}

// The drawing pass at the start of a line: what a page that begins in it starts from.
void TDruckRun::NoteLineStart() {
  // With lineNoted_ false the table, heads and carry text of this line are not taken yet;
  // NoteResume takes them once, at the first page that begins in it.
  TDrawResume& r = lineStart_;
  r.Line = i_;
  r.PageIndex = pageIndex_;
  r.Y = y_;
  r.Para = Para();
  r.SectionPage = sectionPage_;
  r.PageW = pageW_;
  r.PageH = pageH_;
  r.BodyTop = bodyTop_;
  r.BottomLimit = bottomLimit_;
  r.Landscape = landscape_;
  r.Font = Font();
  r.Script = C().GetScriptMode();
  lineNoted_ = false;
}

// A page begins: it is drawn again from the start of the current line. The table, the carry
// text and the heads have not changed in the line before its first page begins.
void TDruckRun::NoteResume() {
  const size_t page = size_t(pageIndex_) + 1;
  // page is the page about to begin; a page whose resume is already known is left as it is.
  if (page >= resumes_.size() || resumeKnown_[page]) return;
  if (!lineNoted_) {
    TDrawResume& r = lineStart_;
    const TDrawResume* last = nullptr;
    for (size_t k = page; k-- > 0 && !last;)
      if (resumeKnown_[k] && resumes_[k].Tab) last = &resumes_[k];
    // An unchanged table or heads are shared with the nearest earlier known page instead of
    // copied, so a table running over fifty pages is held once.
    r.Tab = last && *last->Tab == tab_ ? last->Tab : std::make_shared<const ttab>(tab_);
    TJobHeads heads = Heads();
    r.Heads = last && *last->Heads == heads ? last->Heads : std::make_shared<const TJobHeads>(std::move(heads));
    r.Carry = carry_;
    lineNoted_ = true;
  }
  resumes_[page] = lineStart_;
  resumeKnown_[page] = 1;
}

size_t TDruckRun::KnownResumes() const {
  return size_t(std::count(resumeKnown_.begin(), resumeKnown_.end(), uint8_t(1)));
}

int TDruckRun::KnownResumeBefore(int index) const {
  // Returns the nearest known page at or before index, clamped to the last page: with pages 0 and
  // 3 known, index 5 gives 3 and index 2 gives 0. Page 0 is known after any on-demand layout with
  // pages.
  if (index < 0 || resumeKnown_.empty()) return 0;
  size_t from = std::min(size_t(index), resumeKnown_.size() - 1);
  while (from > 0 && !resumeKnown_[from]) --from;
  return int(from);
}

void TDruckRun::DrawPage(int index, TDruckRedraw& pages) {
  // From the nearest earlier page with a known resume, this restores heads, table, carry text,
  // line, position, paragraph, font and page size. The drawing pass then runs until pages.Done()
  // is true or the lines end. Starting at page 0 runs StartPass instead. Progress reports pages
  // passed against pages still to go.
  auto done = [&pages] { return pages.Done(); };
  const auto& states = job_.PageStates;
  if (!onDemand_ || index < 0 || size_t(index) >= states.size()) return;
  const size_t from = size_t(KnownResumeBefore(index));
  pages_ = &pages;
  replay_ = true;
  layout_ = false;
  keepStart_ = -1;
  inParagraph_ = false;
  pages.StartAt(from == 0 ? 0 : resumes_[from].PageIndex);
  if (from == 0) {
    SetHeads(*startHeads_);
    StartPass(false);
  } else {
    const TDrawResume& r = resumes_[from];
    SetHeads(*r.Heads);
    tab_ = *r.Tab;
    carry_ = r.Carry;
    i_ = r.Line;
    pageIndex_ = r.PageIndex;
    y_ = r.Y;
    SetPara(r.Para);
    sectionPage_ = r.SectionPage;
    pageW_ = r.PageW;
    pageH_ = r.PageH;
    bodyTop_ = r.BodyTop;
    bottomLimit_ = r.BottomLimit;
    landscape_ = r.Landscape;
    pages_->SetOrientation(landscape_);
    canvas_ = pages_->PageCanvas();
    SetFont(r.Font);
    C().SetScriptMode(r.Script);
  }
  size_t steps = 0;
  while (!done() && i_ < lines_->Size()) {
    if (++steps > 8 * lines_->Size() + 1000) break;
    if (job_.OnProgress && steps % 256 == 0 && index > int(from))
      job_.OnProgress(false, size_t(std::max(0, pageIndex_ - int(from))), size_t(index) - from);
    ProcessLine();
  }
  // Pages the drawing pass did not reach are drawn empty, as in a full rendering.
  while (!done() && size_t(pageIndex_) + 1 < states.size()) StartOutputPage();
  // The job is left as the layout left it, as after a full rendering.
  SetHeads(*startHeads_);
  replay_ = false;
  pages_ = nullptr;
  canvas_ = nullptr;
}

// True when no line from first on puts anything on a page: a page begun there stays empty.
// Breaks are asked for at every line of a run of page commands; the answer of the last look
// ahead holds for every later start until the lines change, so the job is read once.
bool TDruckRun::OnlyPageCommandsFrom(size_t first) {
  const size_t npos = std::string::npos;
  // After a search from 10 that found content at 14, a start at 12 is answered false without
  // reading and a start at 15 reads again; a search that found nothing answers true for every
  // later start.
  if (aheadFrom_ != npos && first >= aheadFrom_ && aheadVersion_ == lines_->Version()) {
    if (aheadHit_ == npos) return true;
    if (aheadHit_ >= first) return false;
  }
  size_t hit = npos;
  // Content is any line not led by a degree sign, and also "°°" lines. Skipped are empty lines,
  // "°GX" picture definitions, "°D" lines other than "°Dc" charts, and commands with Q, K, X, H,
  // F, L, N, U, Z or T.
  for (size_t k = first; k < lines_->Size() && hit == npos; ++k) {
    ++job_.LookAheadLines;
    const WideString& l = lines_->At(k);
    if (l.empty()) continue;
    if (l.size() < 2 || l[0] != kDeg) {
      hit = k;
      break;
    }
    const WideChar c = l[1];
    if (c == u'G' && l.size() > 2 && l[2] == u'X') continue;
    if (c == u'D' && !(l.size() > 2 && l[2] == u'c')) continue;
    if (WideString(u"QKXHFLNUZT").find(c) == WideString::npos) hit = k;
  }
  aheadFrom_ = first;
  aheadHit_ = hit;
  aheadVersion_ = lines_->Version();
  return hit == npos;
}

int TDruckRun::ComputeBodyTop() const {
  // TopMargin is multiplied by 10: 20 gives 200, plus 60 for a second and 40 for a third Kopf1
  // line, so 300 with both.
  int top = job_.TopMargin * 10;
  if (!job_.Kopf1.Lines[1].empty()) top += 60;
  if (!job_.Kopf1.Lines[2].empty()) top += 40;
  return top;
}

void TDruckRun::StartPass(bool layout) {
  layout_ = layout;
  aheadFrom_ = std::string::npos;
  i_ = 0;
  indent_ = 0;
  align_ = 0;
  carry_.clear();
  tab_ = ttab();
  numKind_ = 0;
  nextNum_ = 1;
  keepStart_ = -1;
  pageIndex_ = 0;
  sectionPage_ = 1;
  lastFirst_ = 0;
  // Layout takes orientation and size from the paper; the drawing pass takes them from the first
  // recorded page, so both passes begin alike.
  if (layout) {
    // The job starts in the orientation of the paper it is given; "°Q" turns it.
    landscape_ = pages_->PaperWidth() > pages_->PaperHeight();
    pageW_ = pages_->PaperWidth();
    pageH_ = pages_->PaperHeight();
    bodyTop_ = ComputeBodyTop();
  } else {
    const TPageState& st = job_.PageStates.front();
    landscape_ = st.Landscape != 0;
    pages_->SetOrientation(landscape_);
    pageW_ = st.PageWidth;
    pageH_ = st.PageHeight;
    bodyTop_ = st.BodyTop;
  }
  canvas_ = pages_->PageCanvas();
  if (!layout) {
    C().SetBrushColor(clWhite);
    C().SetBrushStyle(bsSolid);
    C().FillRect(TRect{0, 0, pageW_, pageH_});
  }
  C().SetFontName("Arial");
  C().SetFontSize(10);
  C().SetFontColor(clBlack);
  C().SetFontStyle(0);
  C().SetScriptMode(kTextNormal);
  bottomLimit_ = AbsFontHeight() + job_.BottomMargin * 10;
  y_ = bodyTop_;
  if (layout) {
    TPageState st;
    st.FirstLine = 0;
    st.PageWidth = pageW_;
    st.PageHeight = pageH_;
    st.SectionPage = 1;
    st.Landscape = landscape_ ? 1 : 0;
    st.FontSize = C().GetFontSize();
    st.FontStyle = 0;
    st.NumberingKind = 0;
    st.NextNumber = 1;
    st.BodyTop = bodyTop_;
    job_.PageStates.push_back(st);
  } else {
    const auto& states = job_.PageStates;
    sectionPages_.assign(states.size(), 1);
    // Each page gets the SectionPage of the last page of its section, that is the page count of
    // its section: SectionPage 1,2,3,1,2 gives 3,3,3,2,2.
    for (size_t k = states.size(); k-- > 0;)
      sectionPages_[k] = (k + 1 < states.size() && states[k + 1].SectionPage != 1) ? sectionPages_[k + 1]
                                                                                 : states[k].SectionPage;
    DrawHeaderFooter();
  }
}

void TDruckRun::ProcessLine() {
  // The drawing pass starts every page whose recorded first line has been reached or passed; a
  // page recorded with -1 began inside a paragraph and is not started here.
  if (!layout_ && onDemand_) NoteLineStart();
  if (!layout_) {
    // A page whose first line was passed over (inside a block) starts here all the same.
    const auto& states = job_.PageStates;
    while (i_ > 0 && size_t(pageIndex_) + 1 < states.size() && states[pageIndex_ + 1].FirstLine >= 0 &&
           states[pageIndex_ + 1].FirstLine <= int(i_)) {
      DrawCarryOverText();
      StartOutputPage();
    }
  }
  // A copy, since At may hand back a reference that later At calls change.
  const WideString line = lines_->At(i_);
  advance_ = true;
  tallBlock_ = false;
  line_ = i_;
  lineY_ = y_;
  // A "°KO" anywhere in a line, except in a picture line, makes the whole line a margin command,
  // with the text after "°KO" as its parameters.
  size_t ko = StartsWithDeg(line, u"GX") ? WideString::npos : FindCommand(line, u"KO");
  if (ko != WideString::npos)
    MarginCommand(line.substr(ko + 3));
  else if (line.size() < 2 || line[0] != kDeg || line[1] == kDeg)
    TextLine(line);
  else
    Command(line);
  // A chart or print object that ran past the limit moves to the next page even as the last
  // block of the job.
  if (layout_ && y_ >= BreakLimit() - (carry_.empty() ? 0 : 40) && (i_ + 1 < lines_->Size() || tallBlock_))
    NewPageState(true, false);
  if (advance_) ++i_;
}

TRunFont TDruckRun::Font() { return {C().GetFontName(), C().GetFontSize(), C().GetFontStyle(), C().GetFontColor()}; }

void TDruckRun::SetFont(const TRunFont& f) {
  C().SetFontName(f.Name);
  C().SetFontSize(f.Size);
  C().SetFontStyle(f.Style);
  C().SetFontColor(f.Color);
}

void TDruckRun::SetPara(const TRunPara& p) {
  indent_ = p.Indent;
  align_ = p.Align;
  numKind_ = p.NumKind;
  nextNum_ = p.NextNum;
}

// The part of the flow that a jump back to the start of a keep-together block must undo: table,
// paragraph, font, carry text and bottom limit.
TFlowState TDruckRun::Snapshot() {
  TFlowState s;
  s.Tab = tab_;
  s.Para = Para();
  s.Font = Font();
  s.Carry = carry_;
  s.BottomLimit = bottomLimit_;
  return s;
}

void TDruckRun::Restore(const TFlowState& s) {
  tab_ = s.Tab;
  SetPara(s.Para);
  SetFont(s.Font);
  carry_ = s.Carry;
  bottomLimit_ = s.BottomLimit;
}

void TDruckRun::BeginKeep(int firstLine) {
  keepStart_ = firstLine;
  keepY_ = y_;
  keepState_ = Snapshot();
}

// Layout pass: records the page that follows. relayoutCurrent: the new page begins with the
// current line (margin command); inside a paragraph the page begins at -1. True when the
// layout jumped back to the first line of a keep-together block.
bool TDruckRun::NewPageState(bool add, bool relayoutCurrent) {
  if (!layout_) return false;
  // Without add, only a page still at its body top is changed in place; a page with something on
  // it gets a successor.
  if (!add && y_ != bodyTop_) add = true;
  int first = inParagraph_ ? -1 : relayoutCurrent ? int(line_) : int(i_) + 1;
  enum { Stay, Again, Back } how = Stay;
  // With lastFirst_ 40, a block from 35 cannot go back, so the current line moves to the next page
  // (Again). A block from 50 that began below the body top makes the page start at 50, with the
  // flow restored (Back).
  if (keepStart_ >= 0) {
    if (keepY_ == bodyTop_ || keepStart_ <= lastFirst_) {
      // The block does not fit on any page: the current line goes to the next page, unless it
      // began this page; then it stays here, placed as well as it could be.
      if (!inParagraph_ && lineY_ != bodyTop_) how = Again;
    } else {
      how = Back;
    }
  }
  if (how == Again) first = int(line_);
  if (how == Back) first = keepStart_;
  // Each page begins after the one before; anything else would lay the same lines out again
  // and again.
  if (add && first >= 0 && first <= lastFirst_) {
    how = Stay;
    first = int(i_) + 1;
  }
  // A page that nothing would be drawn on is not made.
  pageRefused_ = add && first >= 0 && OnlyPageCommandsFrom(size_t(first));
  if (pageRefused_) return false;
  keepStart_ = -1;
  bool jumped = false;
  if (how == Again) {
    i_ = line_;
    advance_ = false;
  } else if (how == Back) {
    Restore(keepState_);
    i_ = size_t(first);
    advance_ = false;
    jumped = true;
  }
  // lastFirst_ only grows, and only with pages that begin at a known line; a page begun inside a
  // paragraph (-1) leaves it as it is.
  if (add && first >= 0) lastFirst_ = first;
  bodyTop_ = ComputeBodyTop();
  if (add) {
    ++pageIndex_;
    ++sectionPage_;
    LogLine("neueseite " + std::to_string(pageIndex_) + " z:" + std::to_string(first), 0);
    TPageState st;
    st.FirstLine = first;
    st.PageWidth = pageW_;
    st.PageHeight = pageH_;
    st.SectionPage = sectionPage_;
    st.Landscape = landscape_ ? 1 : 0;
    st.FontSize = C().GetFontSize();
    st.FontStyle = C().GetFontStyle();
    st.NumberingKind = uint8_t(numKind_);
    st.NextNumber = nextNum_;
    st.BodyTop = bodyTop_;
    job_.PageStates.push_back(st);
    if (tab_.LastCol >= 0) tab_.HeaderState = 2;
  } else {
    // The page is still empty: it keeps its first line, font and numbering.
    TPageState& st = job_.PageStates.back();
    st.PageWidth = pageW_;
    st.PageHeight = pageH_;
    st.Landscape = landscape_ ? 1 : 0;
    st.BodyTop = bodyTop_;
  }
  y_ = bodyTop_;
  return jumped;
}

bool TDruckRun::ParagraphBreak() {
  // The page recorded here begins inside a paragraph, with first line -1. The result is true when
  // the paragraph goes on, and false when layout jumped back to the start of a block.
  inParagraph_ = true;
  bool jumped = NewPageState(true, false);
  inParagraph_ = false;
  return !jumped;
}

void TDruckRun::StartOutputPage() {
  const auto& states = job_.PageStates;
  // The resume is noted before the index moves, so it belongs to the page that is about to begin.
  if (onDemand_) NoteResume();
  ++pageIndex_;
  if (size_t(pageIndex_) >= states.size()) {
    LogLine("Seitenverarbeitungsfehler", 0);
    (job_.Notices ? job_.Notices : &defaultNotices_)->Beep();
    // More pages than the layout recorded: after the beep, drawing stays on the last recorded
    // page.
    pageIndex_ = int(states.size()) - 1;
  }
  const TPageState& st = states[pageIndex_];
  // Font name, colour and script mode carry over from the page before; size, style, numbering and
  // page geometry come from the recorded state.
  const AnsiString fontName = C().GetFontName();
  const TColor fontColor = C().GetFontColor();
  const uint8_t script = C().GetScriptMode();
  pages_->NewPage();
  pages_->SetOrientation(st.Landscape != 0);
  canvas_ = pages_->PageCanvas();
  C().SetFontName(fontName);
  C().SetFontColor(fontColor);
  C().SetScriptMode(script);
  C().SetFontSize(st.FontSize);
  C().SetFontStyle(st.FontStyle);
  numKind_ = st.NumberingKind;
  nextNum_ = st.NextNumber;
  sectionPage_ = st.SectionPage;
  landscape_ = st.Landscape != 0;
  pageW_ = st.PageWidth;
  pageH_ = st.PageHeight;
  bodyTop_ = st.BodyTop;
  y_ = bodyTop_;
  LogLine("seitemeta_neu " + std::to_string(pageIndex_), 0);
  DrawHeaderFooter();
}

void TDruckRun::CloseTable() { tab_ = ttab(); }

void TDruckRun::SectionReset() {
  // sectionPage_ is 0 so that the page break that follows "°XA0" raises it to 1.
  sectionPage_ = 0;
  C().SetFontName("Arial");
  C().SetFontSize(10);
  C().SetFontStyle(0);
  C().SetFontColor(clBlack);
  bottomLimit_ = AbsFontHeight() + job_.BottomMargin * 10;
  numKind_ = 0;
}

void TDruckRun::TextLine(const WideString& line) {
  // An empty line ends a table with half a line step, and otherwise advances by the font height.
  // It also ends a numbered list, giving back one line step unless the body is still at its top.
  if (line.empty()) {
    if (tab_.LastCol >= 0) {
      y_ += LineStep() / 2;
      CloseTable();
      keepStart_ = -1;
    } else {
      y_ += AbsFontHeight();
    }
    if (numKind_ != 0) {
      if (y_ != bodyTop_) y_ -= LineStep();
      numKind_ = 0;
    }
    return;
  }
  if (tab_.LastCol >= 0)
    TableRow(line);
  else
    DrawParagraph(line);
}

void TDruckRun::MarginCommand(const WideString& params) {
  // Parameters are top, bottom, left, right, header and footer: "30,25,,180" sets body top 300 and
  // bottom limit 250, keeps the left margin and sets the right one to 1800. Left to footer are set
  // before a page break, top and bottom after it; a refused page leaves those two and y_
  // unchanged.
  std::vector<WideString> f = Split(params, u',');
  int top = JobInt(f[0]);
  int bottom = job_.BottomMargin;
  if (f.size() > 1) bottom = JobInt(f[1]);
  int* rest[4] = {&job_.LeftMargin, &job_.RightMargin, &job_.HeaderPos, &job_.FooterPos};
  for (size_t k = 2; k < f.size() && k < 6; ++k)
    if (!Trim(f[k]).empty()) *rest[k - 2] = JobInt(f[k]) * 10;
  if (layout_ && y_ != bodyTop_) {
    keepStart_ = -1;
    NewPageState(true, true);
    if (pageRefused_) return;  // nothing follows that a new page would hold
  }
  job_.TopMargin = top;
  job_.BottomMargin = bottom;
  bodyTop_ = top * 10;
  y_ = bodyTop_;
  bottomLimit_ = bottom * 10;
}

void TDruckRun::NumberingCommand(const WideString& p) {
  // Any numbering command resets the alignment to 0. "dec" or "1" gives kind 2, "lcltr" or "a"
  // gives 3, "ucltr" or "A" gives 4, and bullets give 1; an unknown kind keeps the kind before.
  // "a,0" starts at 1, while "1,-2" starts decimal at -2.
  align_ = 0;
  if (p.empty()) {
    numKind_ = 0;
    return;
  }
  nextNum_ = 1;
  size_t comma = p.find(u',');
  WideString kind = p.substr(0, comma);
  if (kind == u"dec" || kind == u"1")
    numKind_ = 2;
  else if (kind == u"ucltr" || kind == u"A")
    numKind_ = 4;
  else if (kind == u"lcltr" || kind == u"a")
    numKind_ = 3;
  else if (kind == u"lvlblt" || kind == u"bullet" || kind == u".")
    numKind_ = 1;
  if (comma != WideString::npos) {
    nextNum_ = JobInt(p.substr(comma + 1));
    if (nextNum_ < 1 && numKind_ != 2) nextNum_ = 1;
  }
}

void TDruckRun::TableCommand(const WideString& params) {
  // Commas count as bars. An optional "K<n>" sets 0 to 100 header rows, followed by the kind and
  // one width per column in per cent of the text width, with '.' as decimal. With page width 2100
  // and margins 200, "1|25|*" gives columns 425 and 1275. A negative width or "-*" aligns right,
  // blank or "B" gives width 1, and each "*" takes the whole remainder.
  WideString p = params;
  std::replace(p.begin(), p.end(), u',', u'|');
  int headerRows = 1;
  std::vector<WideString> tok = Split(p, u'|');
  size_t t = 0;
  if (!tok.empty() && !tok[0].empty() && tok[0][0] == u'K') {
    headerRows = std::clamp(JobInt(tok[0].substr(1)), 0, 100);
    ++t;
  }
  int kind = t < tok.size() ? JobInt(tok[t]) : 0;
  ++t;
  // A table begun below two thirds of the page opens a keep-together block at its command line,
  // unless one is open already.
  if (layout_ && y_ > pageH_ / 3 * 2 && keepStart_ < 0) BeginKeep(int(i_));
  tab_ = ttab();
  tab_.HeaderRows = headerRows;
  tab_.HeaderState = headerRows > 0 ? 1 : 0;
  tab_.HeaderFill = headerRows > 0 ? 0 : -1;
  tab_.HeaderTexts.assign(size_t(headerRows), {});
  tforma header;
  const int textWidth = pageW_ - job_.LeftMargin - job_.RightMargin;
  for (int c = 0; t < tok.size(); ++t, ++c) {
    if (c >= kMaxTableColumns) {
      LogLine("Tabelle: mehr als 101 Spalten", 0);
      break;
    }
    WideString& hf = header[c];
    WideString& bf = tab_.BodyFormats[c];
    hf.clear();
    bf.clear();
    switch (kind) {
      case 0: hf = u"F"; break;
      case 1: hf = u"LOURF"; bf = headerRows == 0 ? u"LOUR" : u"LUR"; break;
      case 2: hf = u"URF"; bf = u"UR"; break;
      case 3: hf = u"UF"; bf = c == 1 ? u"L" : u""; break;
      default: break;
    }
    WideString w = Trim(tok[t]);
    int width;
    if (w.empty() || w == u"B") {
      width = 1;
      hf += u"B";
    } else if (w == u"*" || w == u"-*") {
      width = 0;
      if (w[0] == u'-') {
        hf += u"r";
        bf += u"r";
      }
    } else {
      width = int(std::trunc(JobFloat(w, '.') / 100.0 * textWidth));
      if (width < 0) {
        width = -width;
        hf += u"r";
        bf += u"r";
      }
    }
    tab_.Widths.push_back(width);
    tab_.FixedSum += width;
    tab_.LastCol = c;
  }
  const int rest = pageW_ - tab_.FixedSum - job_.LeftMargin - job_.RightMargin;
  bool negative = false;
  for (int& w : tab_.Widths)
    if (w == 0) {
      w = rest;
      negative = negative || rest < 0;
    }
  if (negative && layout_) Plain(W("Tabellenbreite * negativ!"));
  tab_.HeaderFormats.assign(size_t(headerRows), header);
  if (tab_.LastCol < 0) tab_ = ttab();  // no columns: no table
}

void TDruckRun::FormatCommand(const WideString& params) {
  // Header rows take the formats while HeaderFill points at one of them, the body otherwise. A
  // token with '+' or '-', or an empty one, edits the old format; any other replaces it. A token
  // with 'A' applies, without the 'A', to its column and all after, and ends the command. Columns
  // follow the span: "Lr|C2B|R" sets columns 0, 1 and 3.
  tforma& F = (tab_.HeaderFill >= 0 && size_t(tab_.HeaderFill) < tab_.HeaderFormats.size())
                  ? tab_.HeaderFormats[tab_.HeaderFill]
                  : tab_.BodyFormats;
  auto apply = [](const WideString& fmt, const WideString& token) {
    bool relative = token.empty() || token.find_first_of(u"+-") != WideString::npos;
    return ApplyCellFormat(relative ? fmt : WideString(), token);
  };
  int c = 0;
  for (const WideString& tok : Split(params, u'|')) {
    if (c >= kMaxTableColumns) break;
    size_t a = tok.find(u'A');
    if (a != WideString::npos) {
      WideString rest = tok;
      rest.erase(a, 1);
      for (int k = c; k < kMaxTableColumns; ++k) F[k] = apply(F[k], rest);
      break;
    }
    F[c] = apply(F[c], tok);
    c += CellSpan(F[c]);
  }
}

void TDruckRun::HeadingCommand(const WideString& text) {
  // A heading opens a keep-together block at itself, closes any table, clears the indent and is
  // drawn at size 12, with size 10 afterwards. Its lines end with one line step, the last with one
  // and a half font heights.
  if (layout_ && keepStart_ < 0) BeginKeep(int(i_));
  CloseTable();
  indent_ = 0;
  C().SetFontSize(12);
  const int avail = pageW_ - job_.LeftMargin - job_.RightMargin;
  // A heading wider than the line (a long archive path) wraps at blanks; a word that does not
  // fit is cut, filling the line it starts on.
  std::vector<WideString> lines;
  if (text.find(u'\t') != WideString::npos || MarkupWidth(text) <= avail) {
    lines.push_back(text);
  } else {
    WideString line;
    size_t start = 0;
    for (;;) {
      const size_t p = text.find(u' ', start);
      WideString word = text.substr(start, p == WideString::npos ? WideString::npos : p - start);
      const WideString joined = line.empty() ? word : line + u" " + word;
      if (MarkupWidth(joined) <= avail) {
        line = joined;
      } else {
        if (MarkupWidth(word) > avail) {
          word = joined;
        } else {
          lines.push_back(line);
        }
        std::vector<WideString> pieces;
        CutToWidth(word, avail, pieces);
        lines.insert(lines.end(), pieces.begin(), pieces.end());
        line = word;
      }
      if (p == WideString::npos) break;
      start = p + 1;
    }
    if (!line.empty()) lines.push_back(line);
  }
  for (size_t k = 0; k < lines.size(); ++k) {
    int x = job_.LeftMargin;
    if (align_ == 2) x = job_.LeftMargin + (avail - MarkupWidth(lines[k])) / 2;
    DrawTabbedText(x, y_, lines[k]);
    y_ += k + 1 < lines.size() ? LineStep() : int(AbsFontHeight() * 1.5);
  }
  C().SetFontSize(10);
}

void TDruckRun::AbsoluteText(const WideString& params) {
  // Parameters are "<x>x<y>,<x2>" followed by cells; without "x<y>" the current y is used. With x2
  // the cells alternate between x and x2 on one row: "300x500,1200|Name|Wert|Ort" puts Name and
  // Wert on one row and Ort at 300 one step lower.
  std::vector<WideString> parts = SplitJobCells(params);
  WideString head = parts[0];
  parts.erase(parts.begin());
  size_t comma = head.find(u',');
  WideString xy = head.substr(0, comma);
  bool hasX2 = comma != WideString::npos;
  int x2 = hasX2 ? JobInt(head.substr(comma + 1)) : 0;
  size_t xp = xy.find(u'x');
  int x = JobInt(xy.substr(0, xp));
  int y = xp != WideString::npos ? JobInt(xy.substr(xp + 1)) : y_;
  for (size_t k = 0; k < parts.size();) {
    DrawTabbedText(x, y, parts[k++]);
    if (hasX2 && k < parts.size()) DrawTabbedText(x2, y, parts[k++]);
    y += LineStep();
  }
}

void TDruckRun::ChartBlock() {
  // A chart is read once, at its first line, and kept in charts_ under that line, so the drawing
  // pass and replays reuse it. Data lines run to the next empty line: "°D" lines go to
  // ParseChartLine, others are points "x|y" with ',' as decimal.
  auto it = charts_.find(int(i_));
  if (it == charts_.end()) {
    TChartPlacement pl;
    int type = 1;
    WideString title;
    bool gx = false, gy = false;
    const WideString line = lines_->At(i_);
    for (const WideString& item : SplitJobCells(From(line, 3))) {
      size_t colon = item.find(u':');
      WideString key = item.substr(0, colon), val = colon == WideString::npos ? WideString() : item.substr(colon + 1);
      if (key == u"typ") type = JobInt(val);
      else if (key == u"links") pl.Links = JobInt(val);
      else if (key == u"breite") pl.Breite = JobInt(val);
      else if (key == u"hoehe") pl.Hoehe = JobInt(val);
      else if (key == u"text") title = JobLiteral(val, false);
      else if (key == u"hliniex") gx = val == u"1";
      else if (key == u"hliniey") gy = val == u"1";
    }
    if (type > 6) {
      Info(W("Diagrammwert ausswerhalb des zulässigen Bereiches"));
      type = 1;
    }
    if (job_.ChartFactory) pl.Chart = job_.ChartFactory();
    if (pl.Chart) {
      pl.Chart->SetChart(type, title, gx, gy);
      pl.Chart->ParseChartLine(From(line, 2));
    }
    size_t k = i_ + 1;
    for (; k < lines_->Size(); ++k) {
      const WideString l = lines_->At(k);
      if (l.empty()) break;
      if (!pl.Chart) continue;
      if (StartsWithDeg(l, u"D")) {
        pl.Chart->ParseChartLine(From(l, 2));
      } else {
        std::vector<WideString> v = Split(l, u'|');
        pl.Chart->AddPoint(JobFloat(v[0], ','), v.size() > 1 ? JobFloat(v[1], ',') : 0.0);
      }
    }
    pl.FirstLine = int(i_);
    pl.LastLine = int(k) - 1;
    it = charts_.emplace(int(i_), std::move(pl)).first;
  }
  TChartPlacement& pl = it->second;
  if (layout_ && keepStart_ < 0) BeginKeep(int(i_));
  tallBlock_ = true;
  // Never taller than the body of a page: it ends above the footer.
  const int height = std::clamp(int(std::nearbyint((pageH_ - 400) * double(pl.Hoehe) / 100.0)), 0,
                                std::max(0, BreakLimit() - bodyTop_));
  // Only the drawing pass draws; layout just reserves the height. Left and width are per cent of
  // the page width less 400, as the height is of the page height less 400: height 2970 and Hoehe
  // 50 give 1285, unless the body is shorter.
  if (!layout_ && pl.Chart) {
    int left = job_.LeftMargin + int(std::nearbyint((pageW_ - 400) * double(pl.Links) / 100.0));
    int width = int(std::nearbyint((pageW_ - 400) * double(pl.Breite) / 100.0));
    pl.Chart->DrawChart(C(), TRect{left, y_, left + width, y_ + height});
  }
  y_ += height;
  // i_ goes to the last data line, so the step in ProcessLine lands on the empty line that ends
  // the chart.
  i_ = size_t(pl.LastLine);
}

bool TDruckRun::PrintObject(const WideString& line) {
  // PrintObjects picks a handler for the 8-bit line; without one, Command draws the line as a
  // paragraph. The handler gets every line up to the next empty one, with the body height as the
  // largest height, and moves Y itself; i_ then stands on the last of those lines.
  if (!job_.PrintObjects) return false;
  TDruckObjectHandler handler = job_.PrintObjects(WideToAnsi(line));
  if (!handler) return false;
  TDruckObjectCall call;
  size_t k = i_;
  for (; k < lines_->Size(); ++k) {
    const WideString l = lines_->At(k);
    if (l.empty()) break;
    call.Lines.push_back(WideToAnsi(l));
  }
  // An object is kept on one page: moved to the next when it does not fit, never taller than
  // the body of a page.
  if (layout_ && keepStart_ < 0) BeginKeep(int(i_));
  tallBlock_ = true;
  call.Canvas = canvas_;
  call.Y = y_;
  call.MaxHeight = std::max(0, BreakLimit() - bodyTop_);
  call.LeftMargin = job_.LeftMargin;
  call.RightMargin = job_.RightMargin;
  call.PageWidth = pageW_;
  handler(call);
  y_ = call.Y;
  i_ = k - 1;
  return true;
}

void TDruckRun::Command(const WideString& line) {
  const WideChar c = line[1];
  const WideChar c3 = line.size() > 2 ? line[2] : 0;
  switch (c) {
    case u'A':
      if (!layout_) AbsoluteText(From(line, 2));
      return;
    case u'D':
      if (c3 == u'c') ChartBlock();
      return;
    case u'F':
      if (line == Deg(u"FA"))
        C().SetFontName("Arial");
      else if (line == Deg(u"FC"))
        C().SetFontName("Courier New");
      else if (line.size() > 2)
        C().SetFontName(WideToAnsi(From(line, 2)));
      return;
    case u'G':
      if (c3 == u'X') {
        // Pictures are defined in the layout pass under their lower-case name; a second definition
        // of a name is only logged.
        if (!layout_) return;
        WideString rest = From(line, 3);
        size_t bar = rest.find(u'|');
        AnsiString name = LowerCase(WideToAnsi(rest.substr(0, bar)));
        if (FindGraphic(name)) {
          LogLine("Grafik wurde schon definiert: " + name, 0);
          return;
        }
        job_.Graphics.push_back(TDruckGraphic{name, nullptr});
        DefineGraphic(job_.Graphics.size() - 1, bar == WideString::npos ? WideString() : rest.substr(bar + 1));
      } else if (c3 == u'N') {
        if (layout_ && keepStart_ < 0) BeginKeep(int(i_));
        PlaceGraphic(From(line, 3));
      }
      return;
    case u'H': {
      // Sizes are rounded, with ',' as decimal; a size outside 1 to 1000 is logged and clamped, so
      // "°H0" gives 1.
      int size = int(std::nearbyint(JobFloat(From(line, 2), ',')));
      if (size < 1 || size > 1000) {
        LogLine("Schriftgröße ungültig: " + WideToAnsi(From(line, 2)), 0);
        size = std::clamp(size, 1, 1000);
      }
      C().SetFontSize(size);
      return;
    }
    case u'K': {
      tkopfzeilen& k1 = job_.Kopf1;
      switch (c3) {
        case u'S': {
          // "°KS" addresses Kopf2 when unit 3 is '2', and Kopf1 otherwise. Unit 5 names the slot:
          // '0' to '2' for a line, with the text from unit 7, and 'U' for the footer, with the
          // text from unit 8.
          tkopfzeilen& set = (line.size() > 3 && line[3] == u'2') ? job_.Kopf2 : job_.Kopf1;
          WideChar slot = line.size() > 5 ? line[5] : 0;
          if (slot >= u'0' && slot <= u'2')
            set.Lines[slot - u'0'] = WideToAnsi(From(line, 7));
          else if (slot == u'U')
            set.Footer = WideToAnsi(From(line, 8));
          return;
        }
        case u'0': case u'1': case u'2': k1.Lines[c3 - u'0'] = WideToAnsi(From(line, 3)); return;
        case u'-': k1.Footer = WideToAnsi(From(line, 3)); return;
        // "°KC" clears the Kopf1 lines and sets Kopf2 to "-" as first line and footer with its
        // other lines empty; the Kopf1 footer is kept.
        case u'C':
          for (auto& l : k1.Lines) l.clear();
          job_.Kopf2.Lines[0] = "-";
          job_.Kopf2.Lines[1].clear();
          job_.Kopf2.Lines[2].clear();
          job_.Kopf2.Footer = "-";
          return;
        case u'L': job_.LogoSpec = WideToAnsi(From(line, 3)); return;
        case u'F': job_.FooterGraphicSpec = WideToAnsi(From(line, 3)); return;
        default: return;
      }
    }
    case u'L':
      indent_ = JobInt(From(line, 2)) * 127;  // 720 twips
      return;
    case u'N':
      NumberingCommand(From(line, 2));
      return;
    case u'Q': {
      // Orientation changes only in layout, and the drawing pass takes it from the recorded pages.
      // Turning swaps width and height and drops any keep block; a page that is still empty is
      // turned in place, otherwise a new page is asked for.
      if (!layout_) return;
      bool land = From(line, 2) == u"1";
      if (land != landscape_) {
        landscape_ = land;
        std::swap(pageW_, pageH_);
        keepStart_ = -1;
        NewPageState(false, false);
      }
      return;
    }
    case u'T':
      TableCommand(From(line, 2));
      return;
    case u'U':
      carry_ = From(line, 2);
      return;
    case kUe:
      HeadingCommand(From(line, 2));
      return;
    case u'X': {
      // "°X" needs a third unit. "A" breaks the page unless the body is at its top, and "A0" also
      // starts a new section. In layout below the body top, "B" opens a keep-together block from
      // the next line; "B-" ends it and closes the table. "C<d>" sets alignment 0 to 3 unless
      // numbering is on, and "T" sets the date text.
      if (line.size() < 3) {
        if (layout_) Info(WideString(u"druck.X: Parameter fehlt"));
        return;
      }
      if (c3 == u'A') {
        if (layout_) keepStart_ = -1;
        if (y_ != bodyTop_) {
          if (line.size() > 3 && line[3] == u'0') SectionReset();
          if (layout_) NewPageState(true, false);
        }
      } else if (c3 == u'B') {
        if (line.size() > 3 && line[3] == u'-') {
          if (layout_) keepStart_ = -1;
          CloseTable();
        } else if (layout_ && y_ != bodyTop_) {
          BeginKeep(int(i_) + 1);
        }
      } else if (c3 == u'C') {
        int d = line.size() > 3 ? std::clamp(JobInt(WideString(1, line[3])), 0, 3) : 0;
        if (numKind_ == 0) align_ = d;
      } else if (c3 == u'T') {
        job_.DateText = WideToAnsi(From(line, 3));
      }
      return;
    }
    case u'Z':
      FormatCommand(From(line, 2));
      return;
    default:
      // Any other command line is a table row while a table is open, else a print object when a
      // handler takes it, else a paragraph.
      if (tab_.LastCol >= 0)
        TableRow(line);
      else if (!PrintObject(line))
        DrawParagraph(line);
      return;
  }
}
