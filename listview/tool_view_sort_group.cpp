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
  bool grouped = false;
  {
    std::vector<tmylistitem*> headers, kept;
    for (tmylistitem* r : Rows()) (r->groupHeader_ ? headers : kept).push_back(r);
    if (!headers.empty()) {
      grouped = true;
      for (tmylistitem* r : kept)
        if (r->parent_ && r->parent_->groupHeader_) r->LinkParent(nullptr);
      for (tmylistitem* h : headers) {
        FireRowDeleted(h);
        if (h == selected) selected = nullptr;
      }
      MutableRows().swap(kept);
      InvalidateIndexes(0);
      for (tmylistitem* h : headers) {
        h->owner_ = nullptr;
        delete h;
      }
      relayoutNeeded_ = true;
    }
  }
  if (column < 0) {
    if (grouped) SetTyp(typBeforeGroup_);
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
  if (!grouped) typBeforeGroup_ = typ_;
  // A tree keeps its levels under the headers; a list gets the two-level type.
  if (typ_ != myListTree) SetTyp(myListSub);

  // Headers in the order their groups first appear, each followed by its rows in list order.
  // Only top-level rows are grouped: each takes its subtree along.
  struct Group {
    tmylistitem* header;
    std::vector<tmylistitem*> rows;
  };
  std::vector<Group> groups;
  std::unordered_map<AnsiString, size_t> byText;
  const std::vector<tmylistitem*> rows = Rows();
  for (size_t k = 0; k < rows.size(); k += static_cast<size_t>(rows[k]->descendants_) + 1) {
    tmylistitem* r = rows[k];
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
      const size_t at = static_cast<size_t>(r->GetIndex());
      r->SetParent(g.header);
      order.insert(order.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                   rows.begin() + static_cast<std::ptrdiff_t>(at) + r->descendants_ + 1);
    }
    // The count is of the rows the header groups, not of their subtrees.
    g.header->SetCaption(g.header->GetCaption() + u"       " +
                         AnsiToWide(FormatInt(true, static_cast<int64_t>(g.rows.size()))) + u"x");
  }
  MutableRows().swap(order);
  InvalidateIndexes(0);
  relayoutNeeded_ = true;
  if (selected) itemIndex_ = selected->GetIndex();
  focusedIndex_ = itemIndex_;
  if (Animating()) PlayAnimation();
  Invalidate();
}
