// Layout and painting of tKalender.
#include <algorithm>
#include <cmath>

#include "calendar/tool_kalender_.h"
#include "platform/gui/ImageList.h"
#include "platform/system/Process.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "services/Utili2_dates.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

constexpr int kNamesH = 24;  // line of the weekday names below a header
// A month never needs more than six rows when weeks start on Monday: a 31-day month that starts on
// a Sunday reaches into its sixth week with its 30th day.
constexpr int kRows = 6;

// Truncation drops the time of day, so the result equals the whole-day dates of the cells.
TDateTime Today() { return std::trunc(Now()); }

WideString Tr(const char* text) { return TranslateText(W(text), "kalender"); }

// month is 1-based, so month 3 reads LongMonthNames[2]. The name is translated in the "monat"
// context and the year follows it after a space.
WideString MonthTitle(int year, int month) {
  const AnsiString& name = FormatSettings.LongMonthNames[static_cast<size_t>(month - 1)];
  return TranslateText(AnsiToWide(name), "monat") + u" " + AnsiToWide(IntToStr(year));
}

// When the two rects do not overlap, the result collapses to zero width or height instead of going
// negative. For example, a = {0,0,10,10} and b = {20,0,30,10} give Left 20 and Right 10, so Right
// is raised to 20 and IsEmptyRect reports the result as empty.
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// ISO 8601 week of the row that begins on a Monday, for every date there is (the week holds
// its Thursday).
int IsoWeekOfRow(TDateTime monday) {
  // Because the row begins on a Monday, its Thursday is three days later, and that Thursday's year
  // is the year the week belongs to.
  const TDateTime thursday = monday + 3;
  int y, m, d;
  DecodeDate(thursday, y, m, d);
  TDateTime jan1 = 0;
  // When 1 January of the Thursday's year cannot be encoded, the row is counted as week 1.
  if (!TryEncodeDate(y, 1, 1, jan1)) return 1;
  // Whole weeks from 1 January to the Thursday, plus one. A Thursday on 1 January gives week 1,
  // and a Thursday 10 days later gives 10 / 7 = 1, so week 2.
  return static_cast<int>((thursday - jan1) / 7) + 1;
}

bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Uses the style's image list when one is set, otherwise ToolImages.
TImageList* Images() { return Stil.Images ? Stil.Images : ToolImages; }

}  // namespace

// ---------------------------------------------------------------- layout

void tKalender::Aufbauen() {
  // In week-bar mode the view date snaps to the Monday of its week before anything else is derived
  // from it.
  if (wochenBalken_) ansicht_ = MondayOfWeek(ansicht_);
  TDateTime view = ansicht_;
  const int cw = ClientWidth(), ch = ClientHeight();
  // d is the height of the day area, meaning the client height without the information line and
  // the legend.
  const int d = ch - InfoHeight() - LegendHeight();
  const int kwW = wochenZahlen_ ? 20 : 0;
  // The week-number column adds 20 pixels, so day columns start at 40 instead of 20.
  const int dayLeft = wochenZahlen_ ? 40 : 20;

  // The Monday before the shown year or month; false where that lies before the first year.
  auto firstShown = [this](TDateTime v, int& year, int& month, TDateTime& first) {
    int day;
    DecodeDate(v, year, month, day);
    TDateTime start = 0;
    if (ganzesJahr_) {
      // The first year has no 31 December before it; its 1 January is a Monday.
      if (!TryEncodeDate(year, 1, 1, start)) return false;
      if (year > 1) start -= 1;
    } else {
      if (!TryEncodeDate(year, month, 1, start)) return false;
    }
    first = static_cast<TDateTime>(MondayOfWeek(start));
    return true;
  };
  int year = 0, month = 0;
  TDateTime first = 0;
  // When the view date cannot be encoded, the layout falls back to the month or year of today.
  if (!firstShown(view, year, month, first)) {
    view = Today();
    firstShown(view, year, month, first);
  }
  // The layout is rebuilt only when the first day, client width, area height or year has changed,
  // or, in month view only, the month. The year view shows all twelve months, so the month does
  // not matter there.
  if (aufgebaut_ && first == ersterTag_ && cw == layoutW_ && d == layoutH_ && year == jahr_ &&
      (ganzesJahr_ || month == layoutMonat_))
    return;

  // Upper bound for cell dates: both loops stop before decoding any day after it.
  const TDateTime lastDay = EncodeDate(9999, 12, 31);
  ersterTag_ = first;
  jahr_ = year;
  layoutMonat_ = month;
  layoutW_ = cw;
  layoutH_ = d;
  // areaH_ tells PaintInfo and PaintInfoText where the area below the days begins.
  areaH_ = d;
  blocks_.clear();
  zellen_.clear();
  infoText_.clear();
  // The year view always keeps six grid rows; the month view lowers this further down.
  gridRows_ = kRows;

  if (ganzesJahr_) {
    // Each block is a third of the area high, less its header and the weekday line, split over six
    // rows. For example, d = 480 with kopfH_ 20 gives (160 - 20 - 24) / 6 = 19.
    rowH_ = (d / 3 - kopfH_ - kNamesH) / kRows;
    // With cw = 750 and week numbers shown, this gives (187 - 20 - 20 - 5) / 7 + 2 = 22. The clamp
    // below then allows (187 - 40 - 2) / 7 = 20, so colW_ becomes 20.
    colW_ = (cw / 4 - kwW - 20 - 5) / 7 + 2;
    const int bw = cw / 4, bh = d / 3;
    // The seven columns stay inside the block (Sundays would be cut off otherwise).
    colW_ = std::max(0, std::min(colW_, (bw - dayLeft - 2) / 7));
    for (int k = 0; k < 12; ++k) {
      const int col = k % 4, row = k / 4;
      // Blocks are laid out four across and three down. The right-hand column reaches to cw so the
      // rounding remainder is not left bare: 750 / 4 = 187, and the fourth block ends at 750
      // instead of 748.
      blocks_.push_back(TRect{col * bw, row * bh, col == 3 ? cw : (col + 1) * bw, (row + 1) * bh});
    }
    // At most seven leading days plus a leap year make 373 cells, so 380 leaves room. Days after
    // the year's last week are stored but not placed.
    zellen_.resize(380);
    int block = 0, row = 0;
    bool after = false;  // past the week of 31 December
    // first is a Monday, so every i with i % 7 == 0 is a Monday.
    for (int i = 0; i < 380; ++i) {
      const TDateTime day = first + i;
      // Nothing after the last date there is.
      if (day > lastDay) break;
      int y, m, t;
      DecodeDate(day, y, m, t);
      if (i > 0) {
        // The 1st of each month from February on opens that month's block at row 0. January's
        // block also holds the leading December days.
        if (y == year && t == 1 && m > 1) {
          block = m - 1;
          row = 0;
        } else if (i % 7 == 0) {
          ++row;
          if (y > year) after = true;
        }
      }
      tKalenderZelle& z = zellen_[static_cast<size_t>(i)];
      // The text is set even for cells that get no rectangle below.
      z.Text = AnsiToWide(IntToStr(t));
      z.Block = block;
      // Days past the year's last week, or beyond the sixth row of a block, are not given a
      // rectangle here.
      if (after || row >= kRows) continue;
      const TRect& b = blocks_[static_cast<size_t>(block)];
      // The cell sits in column i % 7 of its block, below the header and the weekday line.
      const int x = b.Left + dayLeft + (i % 7) * colW_;
      const int top = b.Top + kopfH_ + kNamesH + row * rowH_;
      z.R = TRect{x, top, x + colW_, top + rowH_};
    }
  } else {
    // The month view uses the whole area as its single block.
    rowH_ = (d - kopfH_ - kNamesH) / kRows;
    colW_ = (cw - kwW) / 7 - 2;
    colW_ = std::max(0, std::min(colW_, (cw - dayLeft - 2) / 7));
    blocks_.push_back(TRect{0, 0, cw, d});
    int y0, m0, t0;
    DecodeDate(view, y0, m0, t0);
    // Index of the month's last day counted from first. For a 31-day month that begins on a
    // Wednesday, the 1st sits at index 2, so lastIndex is 32 and 32 / 7 + 1 gives five grid rows.
    const int lastIndex = static_cast<int>(EncodeDate(y0, m0, 1) - first) + DaysInMonth(y0, m0) - 1;
    gridRows_ = std::min(kRows, lastIndex / 7 + 1);
    zellen_.resize(44);
    for (int i = 0; i < 44; ++i) {
      if (first + i > lastDay) break;
      int y, m, t;
      DecodeDate(first + i, y, m, t);
      tKalenderZelle& z = zellen_[static_cast<size_t>(i)];
      z.Text = AnsiToWide(IntToStr(t));
      const int row = i / 7;
      // Rows after the one holding the month's last day are left unplaced. The following month's
      // days inside that row are still placed and are painted grey.
      if (row >= kRows || row * 7 > lastIndex) continue;
      const int x = dayLeft + (i % 7) * colW_;
      const int top = kopfH_ + kNamesH + row * rowH_;
      z.R = TRect{x, top, x + colW_, top + rowH_};
    }
  }
  aufgebaut_ = true;
  // Tags are requested once per shown year. The flag is set before the call, so any re-entry into
  // Aufbauen during AskForTags does not ask again.
  if (tagsJahr_ != jahr_ || !tagsGefragt_) {
    tagsGefragt_ = true;
    AskForTags();
  }
}

int tKalender::CellIndex(TDateTime day) const {
  // Fractions are dropped first, so any time on a day maps to that day's cell. Days before
  // ersterTag_ or past the end of zellen_ give -1.
  const double i = std::trunc(day) - ersterTag_;
  if (i < 0 || i >= static_cast<double>(zellen_.size())) return -1;
  return static_cast<int>(i);
}

TRect tKalender::DayRect(TDateTime day) {
  // Aufbauen runs first so the rectangles match the current size and view. Days without a cell
  // return an empty rect.
  Aufbauen();
  const int i = CellIndex(day);
  return i < 0 ? TRect{} : zellen_[static_cast<size_t>(i)].R;
}

int tKalender::WeekNumberOf(TDateTime day) {
  Aufbauen();
  const int i = CellIndex(day);
  // Rows begin on the Mondays counted from the first shown day.
  return i < 0 ? -1 : IsoWeekOfRow(ersterTag_ + (i / 7) * 7);
}

TDateTime tKalender::DayAt(int x, int y) {
  Aufbauen();
  // Linear scan with half-open bounds, so a point on a shared edge belongs to the right-hand or
  // lower cell. KalenderKeinTag is returned when no cell is hit.
  for (size_t i = 0; i < zellen_.size(); ++i) {
    const TRect& r = zellen_[i].R;
    if (IsEmptyRect(r)) continue;
    // Cells of a block never reach into the next block.
    const TRect shown = Intersect(r, blocks_[static_cast<size_t>(zellen_[i].Block)]);
    if (x >= shown.Left && x < shown.Right && y >= shown.Top && y < shown.Bottom)
      return ersterTag_ + static_cast<double>(i);
  }
  return KalenderKeinTag;
}

// ---------------------------------------------------------------- painting

void tKalender::PlaceButtons() {
  if (!btnOk_) return;  // still being built
  const int cw = ClientWidth(), ch = ClientHeight();
  // Button visibility comes from ShowMondBtn and ShowCloseBtn on each placement.
  btnMond_->SetVisible(ShowMondBtn);
  btnOk_->SetVisible(ShowCloseBtn);
  btnNext_->SetLeft(cw - 10 - btnNext_->Width());
  const int h = btnMond_->Height();
  // Below the day area, inside the information line and legend.
  const int d = ch - InfoHeight() - LegendHeight();
  // The buttons sit infoZeileHoehe_ above the bottom, but never above the day area and never below
  // the client. For example, ch 540, h 25 and infoZeileHoehe_ 20 give 495, which is raised to 500
  // when d is 500.
  int top = ch - h - infoZeileHoehe_;
  if (top < d) top = d;
  if (top > ch - h) top = ch - h;
  const int okW = btnOk_->Width();
  btnMond_->SetTop(top);
  // The sun and moon button ends 2 pixels left of the OK button, which sits 3 pixels from the
  // right edge.
  btnMond_->SetLeft(cw - okW - 5 - btnMond_->Width());
  btnOk_->SetHeight(h);
  btnOk_->SetTop(top);
  btnOk_->SetLeft(cw - okW - 3);
}

void tKalender::Paint() {
  tmycontrol::Paint();
  // Buttons are placed before painting because PaintInfoText reads their Left and Visible to bound
  // the information text.
  PlaceButtons();
  Aufbauen();
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(farbeBack_);
  c->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});

  for (size_t k = 0; k < blocks_.size(); ++k)
    PaintBlock(c, blocks_[k], jahr_, ganzesJahr_ ? static_cast<int>(k) + 1 : layoutMonat_);
  // Cells are painted after the blocks so they cover the block backgrounds and grid.
  PaintCells(c);
  PaintInfo(c);
}

void tKalender::PaintBlock(TCanvas* c, const TRect& b, int year, int month) {
  const TRect head{b.Left, b.Top, b.Right, b.Top + kopfH_};
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(farbeKopfBack_);
  c->FillRect(head);
  c->Brush()->SetColor(farbeBack_);
  c->FillRect(TRect{b.Left, head.Bottom, b.Right, b.Bottom});

  c->SetFont(*Font());
  c->Font()->SetStyle(fsBold);
  c->Font()->SetColor(farbeKopfFont_);
  c->Brush()->SetStyle(bsClear);
  const WideString title = MonthTitle(year, month);
  const TSize ts = c->TextExtentW(title);
  c->TextOutW(b.Left + (b.Width() - ts.cx) / 2, b.Top + (kopfH_ - ts.cy) / 2, title);

  c->SetFont(*Font());
  c->Font()->SetColor(farbeTagFont_);
  c->Brush()->SetStyle(bsClear);
  const int dayLeft = wochenZahlen_ ? 40 : 20;
  const int namesY = head.Bottom + 4;
  for (int col = 0; col < 7; ++col) {
    // Columns run Monday to Sunday, while WeekdayShort counts from 1 = Sunday. So column 0 asks
    // for 2 (Monday) and column 6 asks for 1 (Sunday).
    const WideString name = WeekdayShort(col == 6 ? 1 : col + 2);
    const int cx = b.Left + dayLeft + col * colW_ + colW_ / 2;
    c->Font()->SetColor(col == 6 ? farbeSonntagFont_ : farbeTagFont_);
    c->TextOutW(cx - c->TextWidthW(name) / 2, namesY, name);
  }
  c->Font()->SetColor(farbeTagFont_);
  const int gridTop = head.Bottom + kNamesH;
  if (wochenZahlen_) {
    // The week-number heading is centred on x 15, the middle of the week-number column.
    const WideString kw = Tr("KW");
    c->Font()->SetColor(clGray);
    c->TextOutW(b.Left + 15 - c->TextWidthW(kw) / 2, namesY, kw);
  }
  c->Pen()->SetColor(clSilver);
  c->Pen()->SetWidth(1);
  if (ShowGitter) {
    for (int col = 0; col <= 7; ++col) {
      // The x is clamped to Right - 1 so the last vertical line stays inside the block when the
      // columns fill it.
      const int x = std::min(b.Left + dayLeft + col * colW_, b.Right - 1);
      DrawLine(c, x, gridTop, x, gridTop + gridRows_ * rowH_);
    }
    for (int row = 0; row <= gridRows_; ++row) {
      const int yy = gridTop + row * rowH_;
      DrawLine(c, b.Left + dayLeft, yy, std::min(b.Left + dayLeft + 7 * colW_, b.Right), yy);
    }
  } else if (wochenZahlen_) {
    // Without a grid, one line at x 24 separates the week numbers from the days over all six rows.
    DrawLine(c, b.Left + 24, gridTop, b.Left + 24, gridTop + kRows * rowH_);
  }
  // Separating frame of the block.
  c->Brush()->SetColor(farbeKopfBack_);
  // FrameRect draws with the brush colour, which is why the brush is set just before it.
  c->FrameRect(b);
}

void tKalender::PaintCells(TCanvas* c) {
  const TDateTime today = Today();
  // Without an end date the range is the single day datum_. Swapping makes lo the earlier date
  // whichever order the two were chosen in.
  TDateTime lo = datum_, hi = datumEnde_ == KalenderKeinTag ? datum_ : datumEnde_;
  if (lo > hi) std::swap(lo, hi);
  const int viewYear = jahr_, viewMonth = layoutMonat_;
  TImageList* images = Images();
  // Remembers which block row already has its week number, so the number is drawn once per row.
  int lastWeekRow = -1, lastWeekBlock = -1;

  for (size_t i = 0; i < zellen_.size(); ++i) {
    const tKalenderZelle& z = zellen_[i];
    if (IsEmptyRect(z.R)) continue;
    const TRect& b = blocks_[static_cast<size_t>(z.Block)];
    const TRect r = Intersect(z.R, b);
    const TDateTime day = ersterTag_ + static_cast<double>(i);
    int y, m, t;
    DecodeDate(day, y, m, t);
    // Everything drawn for a cell is clipped to its block, and the clip is restored at the end of
    // each cell.
    const int saved = c->SaveDC();
    c->IntersectClipRect(b);

    // Week number once per row of a block.
    if (wochenZahlen_ && (z.R.Top != lastWeekRow || z.Block != lastWeekBlock)) {
      lastWeekRow = z.R.Top;
      lastWeekBlock = z.Block;
      c->SetFont(*Font());
      c->Font()->SetColor(clGray);
      c->Brush()->SetStyle(bsClear);
      // i / 7 * 7 is the Monday of the week, so the number is correct even when a month block's
      // row starts mid-week.
      const WideString kw = AnsiToWide(IntToStr(IsoWeekOfRow(ersterTag_ + static_cast<double>(i / 7 * 7))));
      const TSize s = c->TextExtentW(kw);
      c->TextOutW(b.Left + 15 - s.cx / 2, z.R.Top + (z.R.Height() - s.cy) / 2, kw);
    }

    const TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    const TColor bg = DayColor(day);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    // Cells are filled only when DayColor differs from the background, which has already been
    // painted.
    if (bg != farbeBack_) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(bg);
      c->FillRect(inner);
    }

    TColor text = DayOfWeek(day) == 1 ? farbeSonntagFont_ : farbeTagFont_;
    // Days outside the shown year (year view) turn silver, and days outside the shown month (month
    // view) turn grey.
    if (ganzesJahr_ ? y != jahr_ : (m != viewMonth || y != viewYear))
      text = ganzesJahr_ ? clSilver : clGray;
    if (day == mausTag_) text = clBlack;

    // Both ends of the range get a rounded box. The days strictly between them get a band across
    // the full cell width so neighbouring cells join. For example, datum_ on the 5th and
    // datumEnde_ on the 8th give boxes on 5 and 8 and a band on 6 and 7. The selection colour
    // overrides the hover colour set above.
    const bool end = day == datum_ || (datumEnde_ != KalenderKeinTag && day == datumEnde_);
    if (end) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(farbeAuswahlBack_);
      c->Pen()->SetColor(farbeAuswahlBack_);
      c->RoundRect(inner.Left, inner.Top, inner.Right, inner.Bottom, 5, 5);
      text = farbeAuswahl_;
    } else if (day > lo && day < hi) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(farbeAuswahlBack_);
      c->FillRect(TRect{r.Left, inner.Top, r.Right, inner.Bottom});
      text = farbeAuswahl_;
    }

    if (DayHasEvent(day)) {
      c->Pen()->SetColor(clRed);
      c->Pen()->SetWidth(2);
      DrawLine(c, inner.Left + 2, inner.Bottom - 2, inner.Right - 2, inner.Bottom - 2);
      c->Pen()->SetWidth(1);
    }

    const tbild image = DayImage(day);
    // The image sits at the cell's left, vertically centred, and is drawn only when an image list
    // exists.
    if (image != bi_none && images)
      images->Draw(*c, inner.Left + 1, inner.Top + (inner.Height() - images->Height()) / 2,
                   BildToImageIndex(image));

    c->SetFont(*Font());
    c->Font()->SetColor(text);
    c->Brush()->SetStyle(bsClear);
    const TSize s = c->TextExtentW(z.Text);
    // The text is centred on the unclipped cell rect; the block clip keeps it inside the block.
    c->TextOutW(z.R.Left + (z.R.Width() - s.cx) / 2, z.R.Top + (z.R.Height() - s.cy) / 2, z.Text);

    // The green today frame appears only when CanAuswahl is set, the same condition as its legend
    // entry.
    if (day == today && CanAuswahl) {
      c->Brush()->SetStyle(bsClear);
      c->Pen()->SetColor(clGreen);
      c->Pen()->SetWidth(2);
      c->Rectangle(inner.Left + 1, inner.Top + 1, inner.Right, inner.Bottom);
      c->Pen()->SetWidth(1);
    }
    if (day == mausTag_) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(farbeBack_);
      c->DrawFocusRect(inner);
    }
    c->RestoreDC(saved);
  }
}

void tKalender::PaintInfo(TCanvas* c) {
  const int cw = ClientWidth(), ch = ClientHeight();
  // Nothing is drawn when the day area fills the whole client.
  if (areaH_ >= ch) return;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(farbeBack_);
  c->FillRect(TRect{0, areaH_, cw, ch});
  if (InfoHeight() > 0) PaintInfoText(c);
  if (!ShowLegende) return;

  c->SetFont(*Font());
  c->Font()->SetColor(clWindowText);
  // Legend entries sit on one line, 19 pixels above the bottom edge.
  const int y = ch - 19;
  int x = 10;
  // Each entry draws its sign at x and the text 5 pixels after it, then moves x on by the text
  // width plus 5 (at least 40) plus 10. For example, x 10, signW 14 and text width 50 give tx 29
  // and a next x of 94. Without a sign, the text starts at x.
  auto entry = [&](int signW, const WideString& text, const std::function<void(const TRect&)>& sign) {
    const TRect box{x, y, x + signW, y + 14};
    if (sign) sign(box);
    c->SetFont(*Font());
    c->Font()->SetColor(clWindowText);
    c->Brush()->SetStyle(bsClear);
    const int tx = sign ? box.Right + 5 : x;
    c->TextOutW(tx, y, text);
    x = tx + std::max(c->TextWidthW(text) + 5, 40) + 10;
  };
  // col is copied into each returned painter so every entry keeps its own colour. c is used by
  // reference and is valid only while PaintInfo runs.
  auto colourBox = [&](TColor col) {
    return [&, col](const TRect& r) {
      c->Pen()->SetColor(clGray);
      c->Pen()->SetWidth(1);
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(col);
      c->Rectangle(r);
    };
  };
  entry(0, Tr("Legende:"), nullptr);
  if (CanAuswahl) {
    entry(14, Tr("heute"), [&](const TRect& r) {
      c->Brush()->SetStyle(bsClear);
      c->Pen()->SetColor(clGreen);
      c->Pen()->SetWidth(2);
      c->Rectangle(r.Left + 1, r.Top + 1, r.Right, r.Bottom);
      c->Pen()->SetWidth(1);
    });
    entry(20, Tr("Auswahl"), [&](const TRect& r) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(farbeAuswahlBack_);
      c->Pen()->SetColor(farbeAuswahlBack_);
      c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 5, 5);
    });
  }
  entry(14, Tr("Feiertag"), colourBox(KalenderFarbeFeiertag));
  entry(14, Tr("Ferien"), colourBox(KalenderFarbeFerien));
  entry(14, Tr("sonstiges Ereignis"), [&](const TRect& r) {
    c->Pen()->SetColor(clRed);
    c->Pen()->SetWidth(2);
    DrawLine(c, r.Left, r.Bottom - 3, r.Right, r.Bottom - 3);
    c->Pen()->SetWidth(1);
  });
  TImageList* images = Images();
  for (const tKalenderLegende& e : legende_) {
    // A custom entry shows a colour box unless Farbe is -1, in which case it shows its image.
    if (e.Farbe != -1) {
      entry(14, e.Text, colourBox(e.Farbe));
    } else {
      entry(14, e.Text, [&](const TRect& r) {
        if (images && e.Bild != bi_none) images->Draw(*c, r.Left, r.Top - 1, BildToImageIndex(e.Bild));
      });
    }
  }
}

void tKalender::PaintInfoText(TCanvas* c) {
  // The text stops at the visible sun and moon button, otherwise at the visible OK button,
  // otherwise 2 pixels from the right edge. It is clipped to that area.
  int right = ClientWidth() - 2;
  if (btnMond_->Visible())
    right = btnMond_->Left();
  else if (btnOk_->Visible())
    right = btnOk_->Left();
  const TRect area{0, areaH_, right, areaH_ + InfoHeight()};
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(farbeBack_);
  c->FillRect(area);
  if (infoText_.empty()) return;
  c->SetFont(*Font());
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  const int saved = c->SaveDC();
  c->IntersectClipRect(area);
  c->TextOutW(10, area.Top + (area.Height() - c->TextHeightW(infoText_)) / 2, infoText_);
  c->RestoreDC(saved);
}
