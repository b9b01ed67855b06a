// Columns of the list view, adding a column from a letter code, cell widths and the width
// layout of fixed, variable, percentage and measured columns.
#include <algorithm>
#include <cmath>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/Format.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

constexpr int kScrollBarWidth = 16;

std::unique_ptr<TBitmap> LoadArrow(const char* name) {
  auto b = std::make_unique<TBitmap>();
  try {
    b->LoadFromResourceName(name);
    if (b->Width() > 0 && b->Height() > 0) {
      b->SetTransparent(true);
      b->SetTransparentMode(tmFixed);
      b->SetTransparentColor(b->Canvas()->Pixels(0, 0));
    }
  } catch (const std::exception&) {
    // Without the resource the header draws no arrow.
  }
  return b;
}

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TAlignmentH MapAlignment(TAlignment a) {
  switch (a) {
    case taLeftJustify: return alHLeft;
    case taRightJustify: return alHRight;
    case taCenter: return alHCenter;
  }
  return alHNone;
}

// ---------------------------------------------------------------------------------------------
// Column

int tMyColumn::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void tMyColumn::SetCaption(const WideString& text) {
  if (text == caption_) return;
  caption_ = text;
  tMylistviewBase* v = collection_ ? collection_->View() : nullptr;
  if (v) {
    AnsiString context = v->Name() + "column";
    if (!idText_.empty()) context += "." + idText_;
    caption_ = TranslateText(text, context, v);
    v->Invalidate();
  }
}

void tMyColumn::SetVisible(bool b) {
  if (b == visible_ || (!b && !CanInVisible)) return;
  visible_ = b;
  if (collection_) collection_->ColumnsChanged = true;
  if (b && Width <= 40) Width = 40;
  if (collection_ && collection_->View()) collection_->View()->Invalidate();
}

void tMyColumn::SetIDtext(const AnsiString& text) {
  AnsiString id = Trim(AnsiLowerCase(text));
  if (!id.empty() && collection_) {
    for (int i = 0; i < collection_->Count(); ++i) {
      tMyColumn* o = collection_->GetColumn(i);
      if (o == this || o->idText_ != id) continue;
      AnsiString name = collection_->View() ? collection_->View()->Name() : AnsiString();
      ShowErrorReport(AnsiToWide(name + ".IDtext wird schon verwendet: " + id) + AnsiToWide(A(" für ")) +
                      o->Caption());
      return;
    }
  }
  idText_ = id;
}

void tMyColumn::SetWidthPro(int n) {
  if (n >= 0 && n <= 100) widthPro_ = n;
}

int tMyColumn::GetLeft() const {
  int x = 0;
  if (!collection_) return 0;
  for (int i = 0; i < collection_->Count(); ++i) {
    tMyColumn* c = collection_->GetColumn(i);
    if (c == this) break;
    if (c->Visible()) x += c->Width;
  }
  return x;
}

TColor tMyColumn::GetHeaderFontColor() const {
  if (!collection_ || !collection_->View()) return -1;
  return collection_->View()->HeaderFont()->Color();
}

void tMyColumn::AssignColumn(const tMyColumn& o) {
  caption_ = o.caption_;
  Alignment = o.Alignment;
  Width = o.Width;
  MinWidth = o.MinWidth;
  MaxWidth = o.MaxWidth;
  widthPro_ = o.widthPro_;
  fixed = o.fixed;
  Select = o.Select;
  Sort = o.Sort;
  Sort2 = o.Sort2;
  WordWrap = o.WordWrap;
  visible_ = o.visible_;
  CanInVisible = o.CanInVisible;
  idText_ = o.idText_;
  Drucken = o.Drucken;
  GruppierBar = o.GruppierBar;
  GruppenStep = o.GruppenStep;
  WennNegativTextRot = o.WennNegativTextRot;
  if (collection_) collection_->ColumnsChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Collection

TmyColumns::TmyColumns(tMylistviewBase* view) : view_(view) {
  ArrowUp = LoadArrow("PFEILUP");
  ArrowDown = LoadArrow("PFEILDO");
  ArrowNone = LoadArrow("PFEILNIX");
}

TmyColumns::~TmyColumns() = default;

tMyColumn* TmyColumns::GetColumn(int i) const {
  if (i < 0 || i >= Count()) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  return columns_[static_cast<size_t>(i)].get();
}

tMyColumn* TmyColumns::Add() { return Insert(Count()); }

tMyColumn* TmyColumns::Insert(int index) {
  index = std::clamp(index, 0, Count());
  columns_.insert(columns_.begin() + index, std::make_unique<tMyColumn>(this));
  ColumnsChanged = true;
  return columns_[static_cast<size_t>(index)].get();
}

void TmyColumns::Delete(int index) {
  GetColumn(index);
  columns_.erase(columns_.begin() + index);
  ColumnsChanged = true;
}

void TmyColumns::Clear() {
  columns_.clear();
  ColumnsChanged = true;
}

int TmyColumns::IndexOf(const tMyColumn* c) const {
  for (int i = 0; i < Count(); ++i)
    if (columns_[static_cast<size_t>(i)].get() == c) return i;
  return -1;
}

void TmyColumns::Assign(const TmyColumns& other) {
  if (&other == this) return;
  Clear();
  for (const auto& c : other.columns_) Add()->AssignColumn(*c);
}

// ---------------------------------------------------------------------------------------------
// View: columns

tMyColumn* tMylistviewBase::AddColumn(const WideString& caption, int width, int index, const AnsiString& letters) {
  tMyColumn* c = index < 0 ? columns_->Add() : columns_->Insert(index);
  if (!caption.empty()) c->SetCaption(caption);
  if (width >= 0) c->Width = width;
  else if (width < -1) c->SetWidthPro(-width);
  c->Sort = styNone;
  for (char ch : AnsiLowerCase(letters)) {
    switch (ch) {
      case 'z': c->Sort = styZahl; c->Alignment = taRightJustify; break;
      case 'd': c->Sort = styDatum; c->Alignment = taRightJustify; break;
      case 't': c->Sort = styText; c->Alignment = taLeftJustify; break;
      case 'w': c->WordWrap = true; break;
      case 'u': c->Sort = styUser; break;
      case 'l': c->Alignment = taLeftJustify; break;
      case 'c': c->Alignment = taCenter; break;
      case 'r': c->Alignment = taRightJustify; break;
      case 'e': c->Resizable = false; break;
      case 'a': c->SetWidthPro(1); break;
      default: break;
    }
  }
  Invalidate();
  return c;
}

WideString tMylistviewBase::GetColumnCaptions(const AnsiString& indexList, bool visibleOnly) {
  WideString s;
  if (!indexList.empty()) {
    size_t start = 0;
    for (;;) {
      size_t p = indexList.find(',', start);
      AnsiString part = Trim(indexList.substr(start, p == AnsiString::npos ? AnsiString::npos : p - start));
      if (!part.empty()) s += columns_->GetColumn(StrToIntDef(part, -1))->Caption() + u"|";
      if (p == AnsiString::npos) break;
      start = p + 1;
    }
    return s;
  }
  for (int i = 0; i < columns_->Count(); ++i) {
    tMyColumn* c = columns_->GetColumn(i);
    if (visibleOnly ? c->Visible() : c->Drucken) s += c->Caption() + u"|";
  }
  return s;
}

TCanvas* tMylistviewBase::MeasureCanvas() { return Canvas(); }

void tMylistviewBase::PrepareCanvas(bool bold) {
  TCanvas* c = MeasureCanvas();
  c->Font()->Assign(*Font());
  c->Font()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
}

int tMylistviewBase::GetCellTextWidth(tmylistitem* row, int i) {
  if (!row || i < 0 || i >= row->Cells()->Count()) return 0;
  // Only the canvas's font changes (the device's state stays, so nothing is saved and restored).
  TCanvas* canvas = MeasureCanvas();
  PrepareCanvas(row->Fett());
  // Without a usable device the main window's canvas measures.
  TApplication* app = Application();
  if (!measureMeasures_) measureMeasures_ = canvas->TextWidth("123") != 0;
  if (!measureMeasures_ && app && app->MainForm()) {
    TCanvas* mc = app->MainForm()->ControlCanvas();
    if (mc) {
      mc->Font()->Assign(*canvas->Font());
      canvas = mc;
    }
  }
  // One buffer for every measure, so that a row's measure makes no string.
  static thread_local WideString text;
  row->Cells()->Items(i)->Chars().CopyTo(text);
  int w = 0;
  bool wrap = i < ColumnCount() && columns_->GetColumn(i)->WordWrap;
  if (wrap) {
    size_t start = 0;
    for (;;) {
      size_t p = text.find(u"\r\n", start);
      w = std::max(w, canvas->TextWidthW(text.substr(start, p == WideString::npos ? WideString::npos : p - start)));
      if (p == WideString::npos) break;
      start = p + 2;
    }
  } else {
    w = canvas->TextWidthW(text);
  }
  if (i == 0) {
    if (checkbox_) w += 20;
    if (typ_ == myListSub) w += 20;
    else if (typ_ == myListTree) w += 30;
    if (row->ImageIndex() >= 0 && smallImages_) w += smallImages_->Width();
  }
  return std::min(w + 2, 1000);
}

int tMylistviewBase::LayoutColumns(int measure, int mode) {
  if (inLayoutColumns_ || !columns_ || !items_) return TotalWidth;
  inLayoutColumns_ = true;
  const int n = ColumnCount();
  auto finish = [&]() {
    int total = 0, last = -1;
    for (int i = 0; i < n; ++i) {
      tMyColumn* c = columns_->GetColumn(i);
      if (c->Visible()) {
        total += c->Width;
        last = i;
      }
    }
    LastVisibleColumn = last;
    TotalWidth = total;
    columns_->ColumnsChanged = false;
    Invalidate();
    inLayoutColumns_ = false;
    return total;
  };
  if (n == 0) return finish();
  auto col = [&](int i) { return columns_->GetColumn(i); };
  if (SpalteVariabel == -1 && mode == 1) {
    for (int i = 0; i < n; ++i)
      if (col(i)->Sort == styText) {
        SpalteVariabel = i;
        break;
      }
  }
  if (SpalteVartyp == svKeine) return finish();
  if (SpalteVartyp == svScrollbar && measure == -1) {
    if (ZellenDesign)
      for (int i = 0; i < n; ++i)
        if (col(i)->WidthPro() == 0) col(i)->SetWidthPro(20);
    return finish();
  }
  if (SpalteVariabel >= n) SpalteVariabel = n - 1;
  if (SpalteVariabel == -1) {
    SpalteVartyp = svKeine;
    AnsiString who;
    if (Owner()) {
      if (Owner()->Owner()) who = Owner()->Owner()->Name() + ".";
      who += Owner()->Name() + ".";
    }
    ShowErrorReport(who + Name() + ": Keine Spalte festgelegt");
    return finish();
  }
  TCanvas* canvas = MeasureCanvas();
  int saved = canvas->SaveDC();
  if (SpalteVartyp == svMehrere) {
    bool any = false;
    for (int i = 0; i < n; ++i)
      if (col(i)->Visible() && col(i)->WidthPro() > 0) any = true;
    if (!any) {
      ShowInfoMessage(AnsiString("Keine variable Spalte gefunden. typ auf svSpalte gesetzt"));
      SpalteVartyp = svSpalte;
    }
  }
  const int inner = GetInnerWidth();
  const int vbar = allRowsFit_ ? 0 : kScrollBarWidth;
  if (measure != -1 && !Rows().empty()) {
    std::vector<int> value(static_cast<size_t>(n), 0);
    canvas->Font()->Assign(*headerFont_);
    int lastVisible = -1;
    for (int i = 0; i < n; ++i) {
      tMyColumn* c = col(i);
      int v = measure;
      if (measure < -1) {
        v = canvas->TextWidthW(c->Caption()) + 2;
        if (c->Sort != styNone) v += 12;
        if (i == 0 && Logo != bi_none) v += 16;
      }
      if (i == 0 && IsTree()) v += 25;
      value[static_cast<size_t>(i)] = v;
      if (c->Visible()) lastVisible = i;
    }
    measure = std::abs(measure);
    int offset = smallImages_ ? smallImages_->Width() + 4 : 2;
    if (typ_ == myListSub) offset += 36;
    else if (typ_ == myListTree) offset += 20;
    if (checkbox_) offset += 20;
    for (tmylistitem* r : Rows()) {
      if (r->TitelZeile) {
        value[0] = std::max(value[0], GetCellTextWidth(r, 0) + offset + 4);
        continue;
      }
      int limit = std::min(lastVisible, r->Cells()->Count() - 1);
      for (int i = 0; i <= limit; ++i) {
        if (!col(i)->Visible()) continue;
        int w = GetCellTextWidth(r, i) + (i == 0 ? offset : 0);
        value[static_cast<size_t>(i)] = std::max(value[static_cast<size_t>(i)], w);
      }
    }
    for (int i = 0; i < n; ++i) value[static_cast<size_t>(i)] = std::max(value[static_cast<size_t>(i)] + 4, col(i)->MinWidth);
    if (mode == 1) {
      for (int i = 0; i < n; ++i) col(i)->Width = std::max(value[static_cast<size_t>(i)], measure);
    } else {
      int free = inner - vbar;
      for (int i = 0; i < n; ++i) {
        tMyColumn* c = col(i);
        if (!c->Visible() || (SpalteVartyp == svMehrere && c->WidthPro() > 0)) continue;
        c->Width = std::max(value[static_cast<size_t>(i)], measure);
        free -= c->Width;
      }
      if (SpalteVartyp == svSpalte && free > 50) {
        int share = free / n;
        for (int i = 0; i < n; ++i)
          if (i != SpalteVariabel) {
            col(i)->Width += share;
            free -= share;
          }
        if (SpalteVariabel >= 0) col(SpalteVariabel)->Width += free;
      }
    }
  }
  if (mode == 0) {
    if (SpalteVartyp == svMehrere) {
      // The vertical bar takes its room from the columns, not from the last one alone.
      int free = inner - vbar;
      for (int i = 0; i < n; ++i)
        if (col(i)->Visible() && col(i)->WidthPro() == 0) free -= col(i)->Width;
      if (free > 0) {
        int sum = 0, first = -1;
        for (int i = 0; i < n; ++i) {
          tMyColumn* c = col(i);
          if (!c->Visible() || c->WidthPro() == 0) continue;
          c->Width = RoundHalfEven(c->WidthPro() * static_cast<double>(free) / 100.0);
          sum += c->WidthPro();
          if (first < 0) first = i;
        }
        if (first >= 0 && sum < 100)
          col(first)->Width = RoundHalfEven((col(first)->WidthPro() + 100 - sum) * static_cast<double>(free) / 100.0);
      }
    } else if (SpalteVartyp == svSpalte || SpalteVartyp == svScrollbar) {
      int used = 0;
      for (int i = 0; i < n; ++i) {
        tMyColumn* c = col(i);
        if (!c->Visible() || i == SpalteVariabel) continue;
        c->Width = std::max(c->Width, c->MinWidth);
        used += c->Width;
      }
      if (SpalteVartyp == svSpalte && SpalteVariabel >= 0)
        col(SpalteVariabel)->Width = std::max(inner - used - vbar, 20);
    }
  }
  relayoutNeeded_ = true;
  canvas->RestoreDC(saved);
  return finish();
}
