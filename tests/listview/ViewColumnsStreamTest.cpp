#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listview/tool_view_.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_translate.h"

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateSprachcollector();
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form) {
        if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) messages.push_back(AnsiToUtf8(l->Caption()));
      } else {
        messages.push_back(AnsiToUtf8(r.Text));
      }
      return mrOk;
    });
    view = new Tmylistview(nullptr);
    view->SetName("lv");
  }
  void TearDown() override {
    delete view;
    testhooks::ClearModalHooks();
    FreeSprachcollector();
  }
  // Inner width w: the border takes one pixel on each side in the modern look.
  void InnerWidth(int w) { view->SetBounds(0, 0, w + 2 * view->GetBorderWidth(), 150); }
  std::vector<std::string> messages;
  Tmylistview* view = nullptr;
};

TEST_F(ViewTest, AddColumnWidthsAndLetters) {
  struct Case {
    int width;
    const char* letters;
    int wantWidth, wantPro;
    tmysorttype sort;
    TAlignment align;
    bool wrap;
  };
  const Case cases[] = {
      {-30, "", 50, 30, styNone, taLeftJustify, false},
      {-1, "", 50, 0, styNone, taLeftJustify, false},
      {-200, "", 50, 0, styNone, taLeftJustify, false},
      {80, "ZW", 80, 0, styZahl, taRightJustify, true},
      {0, "rt", 0, 0, styText, taLeftJustify, false},
      {10, "dc", 10, 0, styDatum, taCenter, false},
      {10, "ua?", 10, 1, styUser, taLeftJustify, false},
  };
  for (const Case& c : cases) {
    tMyColumn* col = view->AddColumn(u"x", c.width, -1, c.letters);
    EXPECT_EQ(col->Width, c.wantWidth) << c.letters << c.width;
    EXPECT_EQ(col->WidthPro(), c.wantPro) << c.letters << c.width;
    EXPECT_EQ(col->Sort, c.sort) << c.letters;
    EXPECT_EQ(col->Alignment, c.align) << c.letters;
    EXPECT_EQ(col->WordWrap, c.wrap) << c.letters;
  }
  EXPECT_FALSE(view->AddColumn(u"e", 5, 0, "e")->Resizable);
  EXPECT_EQ(U8(view->Columns()->GetColumn(0)->Caption()), "e");
  EXPECT_THROW(view->Columns()->GetColumn(99), EListError);
}

TEST_F(ViewTest, ShowHideAndIdentifiers) {
  tMyColumn* a = view->AddColumn(u"Name", 12, -1, "");
  tMyColumn* b = view->AddColumn(u"Größe", 50, -1, "");
  a->SetVisible(false);
  a->SetVisible(true);
  EXPECT_EQ(a->Width, 40);
  b->CanInVisible = false;
  b->SetVisible(false);
  EXPECT_TRUE(b->Visible());
  a->SetIDtext("  NAME ");
  EXPECT_EQ(a->IDtext(), "name");
  b->SetIDtext("Name");
  EXPECT_EQ(b->IDtext(), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("lv.IDtext wird schon verwendet: name für Name"), std::string::npos) << messages[0];
  EXPECT_EQ(b->GetLeft(), 40);
  EXPECT_EQ(U8(view->GetColumnCaptions("", true)), "Name|Größe|");
  EXPECT_EQ(U8(view->GetColumnCaptions("1,0", true)), "Größe|Name|");
}

TEST_F(ViewTest, VariableColumnTakesTheRest) {
  InnerWidth(500);
  view->AddColumn(u"a", 100, -1, "");
  view->AddColumn(u"b", 150, -1, "");
  view->AddColumn(u"v", 50, -1, "");
  view->SpalteVariabel = 2;
  EXPECT_EQ(view->LayoutColumns(-1, 0), 500);
  EXPECT_EQ(view->Columns()->GetColumn(2)->Width, 250);
  EXPECT_EQ(view->TotalWidth, 500);
  EXPECT_EQ(view->LastVisibleColumn, 2);
  // Rows that overflow the view leave room for the vertical bar.
  for (int i = 0; i < 50; ++i) view->AddItem(u"r");
  view->SetItemIndex(5);
  ASSERT_FALSE(view->GetAllRowsFit());
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->Columns()->GetColumn(2)->Width, 234);
  view->Columns()->GetColumn(0)->Width = 600;
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->Columns()->GetColumn(2)->Width, 20);
  // A variable index beyond the columns means the last.
  view->SpalteVariabel = 9;
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->SpalteVariabel, 2);
}

TEST_F(ViewTest, PercentageColumnsShareTheFreeWidth) {
  InnerWidth(400);
  view->SpalteVartyp = svMehrere;
  view->AddColumn(u"fix", 100, -1, "");
  view->AddColumn(u"p30", -30, -1, "");
  view->AddColumn(u"p40", -40, -1, "");
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->Columns()->GetColumn(1)->Width, 180);
  EXPECT_EQ(view->Columns()->GetColumn(2)->Width, 120);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ViewTest, LayoutFaultsAreReportedOnce) {
  view->AddColumn(u"a", 100, -1, "");
  view->SpalteVartyp = svMehrere;
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->SpalteVartyp, svSpalte);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Keine variable Spalte gefunden. typ auf svSpalte gesetzt");
  view->SpalteVariabel = -1;
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->SpalteVartyp, svKeine);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("lv: Keine Spalte festgelegt"), std::string::npos) << messages[1];
  int w = view->Columns()->GetColumn(0)->Width;
  view->LayoutColumns(-1, 0);
  EXPECT_EQ(view->Columns()->GetColumn(0)->Width, w);
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ViewTest, MeasuredWidthsAndCellWidthLimit) {
  InnerWidth(300);
  view->AddColumn(u"Name", 10, -1, "t");
  view->AddColumn(u"x", 10, -1, "");
  view->SpalteVariabel = 1;
  tmylistitem* r = view->AddItem(u"kurz|");
  WideString longText(400, u'W');
  tmylistitem* big = view->AddItem(longText + u"|");
  EXPECT_EQ(view->GetCellTextWidth(big, 0), 1000);
  EXPECT_EQ(view->GetCellTextWidth(r, 5), 0);
  view->LayoutColumns(-20, 1);
  EXPECT_EQ(view->Columns()->GetColumn(0)->Width, 1000 + 2 + 4);
  int narrow = view->GetCellTextWidth(r, 0);
  r->SetFett(true);
  EXPECT_GE(view->GetCellTextWidth(r, 0), narrow);
}

// ------------------------------------------------------------------------------------------
// Item stream

TEST_F(ViewTest, StreamRoundTripKeepsRowsAndTree) {
  view->AddColumn(u"a", 50, -1, "");
  view->AddColumn(u"b", 50, -1, "");
  tmylistitem* p = view->AddItem(u"Eltern|ä");
  tmylistitem* c = view->AddChild(p, u"Kind|x");
  view->AddChild(c, u"Enkel|");
  tmylistitem* t = view->InsertItem(view->GetCount(), u"Titel");
  t->TitelZeile = true;
  c->SetChecked(true);
  c->Checkbox = true;
  c->Gruppe = 3;
  c->Enabled = false;
  c->SetFett(true);
  c->SetColor(clRed);
  c->ColorBack = clBlue;
  c->SetStateIndex(4);
  p->SetImageIndex(7);
  t->SetImage(bi_ok);
  TMemoryStream s;
  view->Items()->WriteData(s);

  Tmylistview back(nullptr);
  back.SetName("back");
  back.AddColumn(u"a", 50, -1, "");
  back.AddColumn(u"b", 50, -1, "");
  int added = 0;
  back.OnItemAdd = [&](TObject*, tmylistitem*) { ++added; };
  s.SetPosition(0);
  back.Items()->ReadData(s);
  ASSERT_EQ(back.GetCount(), 4);
  EXPECT_EQ(added, 4);
  EXPECT_TRUE(messages.empty());
  const auto& rows = back.RowList();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(U8(rows[i]->GetPipe()), U8(view->RowList()[i]->GetPipe())) << i;
  EXPECT_EQ(rows[1]->Parent(), rows[0]);
  EXPECT_EQ(rows[2]->Parent(), rows[1]);
  EXPECT_EQ(rows[3]->Parent(), nullptr);
  EXPECT_TRUE(rows[0]->Expanded());
  EXPECT_TRUE(rows[1]->Checked());
  EXPECT_TRUE(rows[1]->Checkbox);
  EXPECT_EQ(rows[1]->Gruppe, 3);
  EXPECT_FALSE(rows[1]->Enabled);
  EXPECT_TRUE(rows[1]->Fett());
  EXPECT_EQ(rows[1]->Color(), clRed);
  EXPECT_EQ(rows[1]->ColorBack, clBlue);
  EXPECT_EQ(rows[1]->StateIndex(), 4);
  EXPECT_EQ(rows[0]->ImageIndex(), 7);
  EXPECT_EQ(rows[3]->Image(), bi_ok);
  EXPECT_TRUE(rows[3]->TitelZeile);
  EXPECT_EQ(U8(rows[3]->GetPipe()), "Titel|");
}

TEST_F(ViewTest, StreamEdgeCases) {
  TMemoryStream empty;
  view->Items()->WriteData(empty);
  EXPECT_EQ(empty.Size(), 0);
  for (int n : {0, 7}) {
    TStringStream s(std::string(size_t(n), '\x01'));
    view->Items()->ReadData(s);
    EXPECT_EQ(view->GetCount(), 0) << n;
  }

  Tmylistview src(nullptr);
  src.SetName("src");
  for (const char16_t* t : {u"a", u"b", u"c"}) src.AddItem(t)->SetStateIndex(-2);
  TMemoryStream full;
  src.Items()->WriteData(full);
  std::string bytes(static_cast<const char*>(full.Memory()), size_t(full.Size()));

  // Claims three rows, ends after two.
  size_t recordLen = (bytes.size() - 8) / 3;
  TStringStream cut(bytes.substr(0, 8 + 2 * recordLen));
  view->Items()->ReadData(cut);
  ASSERT_EQ(view->GetCount(), 3);
  EXPECT_EQ(U8(view->RowList()[1]->GetCaption()), "b");
  EXPECT_EQ(view->RowList()[1]->StateIndex(), -1);
  EXPECT_EQ(U8(view->RowList()[2]->GetCaption()), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Lesefehler_Anz:2");

  // A damaged marker is reported and reading goes on.
  view->Clear();
  messages.clear();
  std::string bad = bytes;
  bad[8 + recordLen - 4] = 7;
  TStringStream s(bad);
  view->Items()->ReadData(s);
  EXPECT_EQ(view->GetCount(), 3);
  EXPECT_EQ(U8(view->RowList()[2]->GetCaption()), "c");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "view.Lesefehler: lv");
}

TEST_F(ViewTest, StreamRefusesParentsThatBreakTheOrder) {
  Tmylistview src(nullptr);
  tmylistitem* a = src.AddItem(u"a");
  src.AddChild(a, u"a1");
  src.AddItem(u"b");
  src.AddChild(src.RowList()[2], u"b1");
  TMemoryStream s;
  src.Items()->WriteData(s);
  // Point b1 (row 3) at a (row 0), which is not on the way up from b.
  std::string bytes(static_cast<const char*>(s.Memory()), size_t(s.Size()));
  TListitemIntern o(nullptr);
  o.ResetDefaults();
  o.Pipe = u"b1";
  o.Pid = 0;
  TMemoryStream rec;
  WriteListitemRecord(o, rec);
  std::string r(static_cast<const char*>(rec.Memory()), size_t(rec.Size()));
  // Rebuild the stream with the forged last record.
  size_t pos = 8;
  for (int i = 0; i < 3; ++i) {
    uint32_t len = uint8_t(bytes[pos]) | uint8_t(bytes[pos + 1]) << 8;
    pos += 4 + len + 4;
  }
  std::string forged = bytes.substr(0, pos);
  uint32_t n = uint32_t(r.size());
  forged += std::string{char(n), char(n >> 8), 0, 0} + r + std::string{char(255), 0, 0, 0};
  TStringStream in(forged);
  view->Items()->ReadData(in);
  ASSERT_EQ(view->GetCount(), 4);
  EXPECT_EQ(view->RowList()[3]->Parent(), nullptr);
  EXPECT_EQ(view->RowList()[1]->Parent(), view->RowList()[0]);
  EXPECT_EQ(view->RowList()[0]->GetDescendantCount(), 1);
}

}  // namespace
