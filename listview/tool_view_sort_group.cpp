// Grouping of the list view: rows sorted by one column and placed under generated header rows,
// one per value, number range, month, week or day range.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "listview/tool_view_.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"

namespace {

int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// Start of the step-wide range holding n; ranges below 0 continue the ones above.
int64_t RangeStart(int64_t n, int step) {
  int64_t q = n / step;
  if (n % step != 0 && n < 0) --q;
  return q * step;
}

TDateTime DateValue(const AnsiString& text) {
  try {
    return DatumZeitToDateTime(ParseDateTimeText(text));
  } catch (const std::exception&) {
    return 0;
  }
}

AnsiString GroupText(const tmyListZelle* cell, tmysorttype type, int step) {
  if (!cell) return "-";
  AnsiString text = WideToAnsi(cell->Text());
  size_t br = text.find("\r\n");
  if (br != AnsiString::npos) text.erase(br);
  if (step >= 2 && type != styDatum) {
    int64_t low = RangeStart(RoundEven(SortNumberValue(text)), step);
    return FormatInt(true, low) + " - " + FormatInt(true, low + step - 1);
  }
  if (step >= 2) {
    TDateTime d = DateValue(text);
    if (step == 30) {
      tDatumZeit z = DateTimeToDatumZeit(FirstOfMonth(d));
      return IntToStrZero(4, z.Year) + "." + IntToStrZero(2, z.Month);
    }
    if (step == 7) return WeekText(MondayOfWeek(d));
    int64_t low = RangeStart(static_cast<int64_t>(std::trunc(d)), step);  // the time of day counts not
    return FormatDateTimeMode(6, static_cast<TDateTime>(low)) + " - " +
           FormatDateTimeMode(6, static_cast<TDateTime>(low + step - 1));
  }
  if (step == 1) return "ab " + FormatInt(true, RoundEven(SortNumberValue(text)));
  return text;
}

}  // namespace

void tMylistviewBase::GroupBy(int column) {
  if (!GruppierBar) return;
  if (column >= ColumnCount()) column = -1;
  GroupColumn = column;
  tmylistitem* selected = GetSelected();

  // Earlier headers go: their rows become top-level, the headers are deleted. Rows of the
  // caller keep their children.
  {
    std::vector<tmylistitem*> headers, kept;
    for (tmylistitem* r : Rows()) (r->groupHeader_ ? headers : kept).push_back(r);
    if (!headers.empty()) {
      for (tmylistitem* r : kept)
        if (r->parent_ && r->parent_->groupHeader_) r->LinkParent(nullptr);
      for (tmylistitem* h : headers) {
        FireRowDeleted(h);
        if (h == selected) selected = nullptr;
      }
      Rows().swap(kept);
      InvalidateIndexes(0);
      for (tmylistitem* h : headers) {
        h->owner_ = nullptr;
        delete h;
      }
      relayoutNeeded_ = true;
    }
  }
  if (column < 0) {
    itemIndex_ = selected ? selected->GetIndex() : std::min(itemIndex_, GetCount() - 1);
    focusedIndex_ = itemIndex_;
    Invalidate();
    return;
  }

  TakeAnimationSnapshot();
  SetSortSpalte(column);
  Sort(false);
  tMyColumn* col = columns_->GetColumn(column);
  const int step = col->GruppenStep;
  const tmysorttype type = col->Sort;
  SetTyp(myListSub);

  // Headers in the order their groups first appear, each followed by its rows in list order.
  struct Group {
    tmylistitem* header;
    std::vector<tmylistitem*> rows;
  };
  std::vector<Group> groups;
  std::unordered_map<AnsiString, size_t> byText;
  const std::vector<tmylistitem*> rows = Rows();
  for (tmylistitem* r : rows) {
    AnsiString text = GroupText(r->Cells()->Items(column), type, step);
    auto it = byText.find(text);
    size_t g;
    if (it == byText.end()) {
      tmylistitem* h = items_->Add();
      h->SetCaption(AnsiToWide(text));
      h->TitelZeile = true;
      h->groupHeader_ = true;
      h->Enabled = false;
      h->expanded_ = GetCount() - 1 < 60;
      g = groups.size();
      groups.push_back({h, {}});
      byText.emplace(text, g);
    } else {
      g = it->second;
    }
    groups[g].rows.push_back(r);
  }
  std::vector<tmylistitem*> order;
  order.reserve(Rows().size());
  for (Group& g : groups) {
    order.push_back(g.header);
    for (tmylistitem* r : g.rows) {
      r->SetParent(g.header);
      order.push_back(r);
    }
    g.header->SetCaption(g.header->GetCaption() + u"       " + AnsiToWide(FormatInt(true, g.header->descendants_)) + u"x");
  }
  Rows().swap(order);
  InvalidateIndexes(0);
  relayoutNeeded_ = true;
  if (selected) itemIndex_ = selected->GetIndex();
  focusedIndex_ = itemIndex_;
  if (Animating()) PlayAnimation();
  Invalidate();
}
