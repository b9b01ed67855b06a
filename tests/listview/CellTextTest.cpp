// A cell's compact text against the WideString it stands for, and cells whose text is set and
// copied through the view.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "listview/tool_view_.h"
#include "listview/tool_view_text.h"
#include "platform/system/Slabs.h"

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

// Texts of every form: empty, inline up to seven characters, one more, bytes of 1252 above 127,
// the highest byte, characters beyond Latin-1 (alone, last, a surrogate pair), long ones on the
// heap, NUL inside, and numbers and dates (half a byte a character) inline up to fourteen and
// beyond, odd and even, with a letter after them.
std::vector<WideString> Samples() {
  std::vector<WideString> s = {u"",
                               u"a",
                               u"1.234",
                               u"1234567",
                               u"12345678",
                               u"17.12.2026 17:55",
                               u"Grösse",
                               u"\u00E4\u00F6\u00FC\u00DF",
                               u"\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF",
                               u"\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF",
                               u"\u20AC",
                               u"Preis in \u20AC",
                               u"\u0100",
                               u"\U0001F600 Bild",
                               WideString(u"a\0b", 3),
                               WideString(3000, u'x'),
                               WideString(700, u'\u4E2D'),
                               u"0",
                               u"4.123.456.789",
                               u"12345678901234",
                               u"123456789012345",
                               u"17.12.2026 17:55:56",
                               u"-1,5",
                               u"1/2 3:4",
                               u"2003a",
                               WideString(2501, u'9')};
  return s;
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CellText, KeepsEveryFormAndComparesAsItsString) {
  const std::vector<WideString> all = Samples();
  for (const WideString& w : all) {
    TCellText t(w);
    EXPECT_EQ(t.Str(), w) << U8(w);
    EXPECT_EQ(t.size(), w.size()) << U8(w);
    EXPECT_EQ(t.empty(), w.empty()) << U8(w);
    for (size_t i = 0; i < w.size(); ++i) ASSERT_EQ(t[i], w[i]) << U8(w) << " at " << i;
    EXPECT_TRUE(t == w) << U8(w);
    EXPECT_EQ(t.Hash(), TCellText::Hash(w)) << U8(w);
    WideString into = u"a longer text that was there before";
    t.CopyTo(into);
    EXPECT_EQ(into, w) << U8(w);
  }
  // Order and equality agree with WideString's for every pair, in both forms of the operand.
  for (const WideString& a : all)
    for (const WideString& b : all) {
      const TCellText ta(a), tb(b);
      EXPECT_EQ(Sign(ta.Compare(b)), Sign(a.compare(b))) << U8(a) << " / " << U8(b);
      EXPECT_EQ(Sign(ta.Compare(tb)), Sign(a.compare(b))) << U8(a) << " / " << U8(b);
      EXPECT_EQ(ta == b, a == b) << U8(a) << " / " << U8(b);
    }
  // A prefix sorts first; a character beyond Latin-1 sorts after every byte.
  EXPECT_LT(TCellText(u"abc").Compare(u"abcd"), 0);
  EXPECT_GT(TCellText(u"\u0100").Compare(u"\u00FF\u00FF"), 0);
  EXPECT_LT(TCellText(u"\u00FF").Compare(TCellText(u"\u0100")), 0);
}

// Each text in its smallest form.
TEST(CellText, TakesTheSmallestForm) {
  struct Case {
    const char16_t* text;
    TCellText::Form form;
    bool inline_;
  } cases[] = {
      {u"0", TCellText::fmHalves, true},
      {u"4.123.456.789", TCellText::fmHalves, true},
      {u"12345678901234", TCellText::fmHalves, true},
      {u"123456789012345", TCellText::fmHalves, false},
      {u"17.12.2026 17:55:56", TCellText::fmHalves, false},
      {u"Grösse", TCellText::fmBytes, true},
      {u"1234567a", TCellText::fmBytes, false},
      {u"IMG_0001.JPG", TCellText::fmBytes, false},
      {u"\u20AC", TCellText::fmWide, false},
      {u"12.345 \u20AC", TCellText::fmWide, false},
  };
  for (const Case& c : cases) {
    const TCellText t{std::u16string_view(c.text)};
    EXPECT_EQ(t.KeptForm(), c.form) << U8(c.text);
    EXPECT_EQ(t.KeptInline(), c.inline_) << U8(c.text);
  }
}

TEST(CellText, CopiesMovesAndSetsAgainOwnTheirCharacters) {
  const std::vector<WideString> all = Samples();
  for (const WideString& a : all)
    for (const WideString& b : all) {
      TCellText t(a);
      TCellText copy(t);
      TCellText assigned(u"vorher");
      assigned = t;
      t = std::u16string_view(b);  // set again: the copies keep the old text
      EXPECT_EQ(t.Str(), b);
      EXPECT_EQ(copy.Str(), a);
      EXPECT_EQ(assigned.Str(), a);
      TCellText moved(std::move(copy));
      EXPECT_EQ(moved.Str(), a);
      EXPECT_TRUE(copy.empty());
      assigned = std::move(t);
      EXPECT_EQ(assigned.Str(), b);
      const TCellText& same = assigned;
      assigned = same;
      EXPECT_EQ(assigned.Str(), b);
    }
}

TEST(CellText, FreedTextsGiveTheirBlocksBack) {
  const size_t before = SlabBlocks();
  size_t held = 0;
  {
    std::vector<TCellText> texts;
    for (int i = 0; i < 400000; ++i) texts.emplace_back(WideString(static_cast<size_t>(8 + i % 60), u"aä\u20AC"[i % 3]));
    held = SlabBlocks();
    for (size_t i = 0; i < texts.size(); i += 2) texts[i] = std::u16string_view(u"kurz");
    for (size_t i = 1; i < texts.size(); i += 2) texts[i] = std::u16string_view(WideString(100, u'z'));
    held = SlabBlocks();
  }
  EXPECT_GT(held, before + 12);
  // Each of the nine size classes used keeps at most one empty block for the next text.
  EXPECT_LE(SlabBlocks(), before + 9) << "held " << held - before;
}

// A cell set twice, copied to another view's row and read back in every form.
TEST(CellText, CellsOfAViewKeepTheirTexts) {
  Tmylistview view(nullptr), other(nullptr);
  for (Tmylistview* v : {&view, &other})
    for (int i = 0; i < 3; ++i) v->AddColumn(u"c" + AnsiToWide(std::to_string(i)), 50, -1, "");
  const std::vector<WideString> all = Samples();
  std::vector<tmylistitem*> rows;
  for (size_t k = 0; k < all.size(); ++k) {
    tmylistitem* r = view.AddItem(u"erst");
    r->SetCaption(all[k]);
    r->Cells()->GetZelle(1)->SetText(all[(k + 1) % all.size()]);
    r->Cells()->GetZelle(1)->SetText(all[(k + 2) % all.size()]);
    WideString moved = all[(k + 3) % all.size()];
    r->Cells()->GetZelle(2)->SetText(std::move(moved));
    rows.push_back(r);
  }
  for (size_t k = 0; k < all.size(); ++k) {
    tmylistitem* copy = other.AddItem(u"");
    copy->Assign(*rows[k]);
    for (tmylistitem* r : {rows[k], copy}) {
      EXPECT_EQ(r->GetCaption(), all[k]);
      EXPECT_EQ(r->CaptionText(), all[k]);
      EXPECT_EQ(r->Cells()->Items(1)->Text(), all[(k + 2) % all.size()]);
      EXPECT_EQ(r->Cells()->Items(2)->Text(), all[(k + 3) % all.size()]);
    }
  }
  rows[0]->SetPipe(u"\u20AC|b|");
  EXPECT_EQ(rows[0]->GetPipe(), u"\u20AC|b||");
  // The rare hint: set, copied with the row, cleared.
  rows[1]->Hint = A("Hinweis zur Zeile");
  tmylistitem* copy = other.AddItem(u"");
  copy->Assign(*rows[1]);
  EXPECT_EQ(copy->Hint.str(), A("Hinweis zur Zeile"));
  rows[1]->Hint = AnsiString();
  EXPECT_TRUE(rows[1]->Hint.empty());
  EXPECT_EQ(copy->Hint.str(), A("Hinweis zur Zeile"));
}

// Cells made after the row's first block (the view gained columns) find their row and its
// columns as the block's cells do: a negative number in a column that asks for it turns red.
TEST(CellText, CellsBeyondTheFirstBlockKnowTheirRow) {
  Tmylistview view(nullptr);
  view.AddColumn(u"a", 50, -1, "");
  tmylistitem* r = view.AddItem(u"erst");
  for (int i = 1; i < 4; ++i) view.AddColumn(u"c" + AnsiToWide(std::to_string(i)), 50, -1, "");
  view.Columns()->GetColumn(3)->WennNegativTextRot = true;
  for (int i = 1; i < 4; ++i) r->Cells()->GetZelle(i)->SetText(u"-5");
  EXPECT_EQ(r->Cells()->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r->Cells()->Items(i)->Collection(), r->Cells()) << i;
    EXPECT_EQ(r->Cells()->Items(i)->Index(), i);
  }
  EXPECT_EQ(r->Cells()->Items(2)->Color, TColor(-1));
  EXPECT_EQ(r->Cells()->Items(3)->Color, clRed);
  r->Cells()->Items(3)->SetText(u"5");
  EXPECT_EQ(r->Cells()->Items(3)->Color, TColor(-1));
  r->Cells()->Clear();
  r->Cells()->Add(u"neu");
  for (int i = 1; i < 4; ++i) r->Cells()->GetZelle(i)->SetText(u"-1");
  EXPECT_EQ(r->GetPipe(), u"neu|-1|-1|-1|");
  EXPECT_EQ(r->Cells()->Items(3)->Color, clRed);
}

}  // namespace
