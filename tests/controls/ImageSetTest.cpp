/*
 * Tests for the image set lookups: BildFromName maps a name to a tbild value, BildNameToImageIndex
 * maps a name to an image-list cell, BildToImageIndex maps a value to a cell and BildName maps a
 * value back to its name. Names may carry a "+n" suffix. The fixture's modal handler catches the
 * text of every message box raised by a lookup, so each test can check how many reports were
 * shown.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controls/tool_start_bild.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

namespace {

// Texts of the message boxes shown while the fixture lives.
class ImageSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler records the caption of the form's "lblText" label, if there is one, and answers
    // mrOk so no box waits for input.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form)
        if (auto* l = As<TLabel>(r.Form->FindComponent("lblText"))) messages.push_back(l->Caption());
      return mrOk;
    });
  }
  void TearDown() override { testhooks::ClearModalHooks(); }
  std::vector<AnsiString> messages;
};

TEST_F(ImageSetTest, NamesAreCaseBlind) {
  for (const char* text : {"bi_ok", "BI_OK", "Bi_Ok"}) {
    EXPECT_EQ(BildFromName(text), bi_ok) << text;
    EXPECT_EQ(BildNameToImageIndex(text), 4) << text;
  }
  EXPECT_EQ(static_cast<int>(bi_ok), 6);
  EXPECT_TRUE(messages.empty());
}

// A "+n" suffix adds n to both the value and the cell. Missing or non-numeric digits count as 0,
// and bi_none's cell of -1 plus 5 gives cell 4.
TEST_F(ImageSetTest, NumberAfterPlus) {
  struct Case { const char* text; tbild value; int cell; };
  const Case cases[] = {
      {"bi_todostatus+3", bi_todostatus3, 160},
      {"bi_ok+x", bi_ok, 4},          // no number: 0
      {"bi_none+5", static_cast<tbild>(5), 4},  // no cell: -1 + 5
      {"bi_Mahnung+2", static_cast<tbild>(bi_Mahnung + 2), 115},
      {"bi_ok+", bi_ok, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BildFromName(c.text), c.value) << c.text;
    EXPECT_EQ(BildNameToImageIndex(c.text), c.cell) << c.text;
  }
  EXPECT_EQ(BildNameToImageIndex("bi_none"), -1);
  EXPECT_TRUE(messages.empty());
}

// Each lookup of an unknown name raises its own report, quoting the name in lower case. An empty
// name is silent for BildFromName but reported by BildNameToImageIndex.
TEST_F(ImageSetTest, UnknownNamesAreReported) {
  EXPECT_EQ(BildFromName("Bi_XYZ"), bi_none);
  EXPECT_EQ(BildNameToImageIndex("bi_xyz+2"), -1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Bild \"bi_xyz\" nicht gefunden");
  EXPECT_EQ(messages[1], "Bild \"bi_xyz\" nicht gefunden");
  messages.clear();
  // The empty name: silent for the value, reported for the cell.
  EXPECT_EQ(BildFromName(""), bi_none);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(BildNameToImageIndex(""), -1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Bild \"\" nicht gefunden");
}

TEST_F(ImageSetTest, CellTable) {
  // Values 272 and above have no cell by default. With a second argument of 3, value 400 maps to
  // cell 2.
  EXPECT_EQ(BildToImageIndex(bi_bilderanzahl), -1);
  EXPECT_EQ(BildToImageIndex(static_cast<tbild>(272)), -1);
  EXPECT_EQ(BildToImageIndex(static_cast<tbild>(400)), -1);
  EXPECT_EQ(BildToImageIndex(static_cast<tbild>(400), 3), 2);
  EXPECT_EQ(BildToImageIndex(bi_magnetic), 337);
  EXPECT_EQ(BildToImageIndex(bi_Sorvelin), 318);
  EXPECT_EQ(BildToImageIndex(bi_insert), 10);
  EXPECT_EQ(BildToImageIndex(bi_edit), 9);
  EXPECT_EQ(BildToImageIndex(bi_ZoomIn, 1), 278);

  // Across values 0-271, 263 values have a cell but only 257 distinct cells are used, because some
  // values share one, such as the three on 127. The highest cell is 337, and the listed cells stay
  // unused.
  int withCell = 0, highest = -1;
  std::set<int> cells;
  for (int v = 0; v < 272; ++v) {
    int c = BildToImageIndex(static_cast<tbild>(v));
    if (c < 0) continue;
    ++withCell;
    cells.insert(c);
    highest = std::max(highest, c);
  }
  EXPECT_EQ(withCell, 263);
  EXPECT_EQ(cells.size(), 257u);
  EXPECT_EQ(highest, 337);
  for (int blank : {92, 156, 172, 193, 211, 299, 317, 338, 339, 340}) EXPECT_EQ(cells.count(blank), 0u) << blank;
  for (tbild b : {bi_Adresse, bi_Privat, bi_Firma}) EXPECT_EQ(BildToImageIndex(b), 127);
  for (tbild b : {bi_none, bi_dummy, bi_Plugin, bi_Rohstoff, bi_Auftrag, bi_RechnungTeil,
                  bi_RechnungSchluss, bi_RechnungGutschrift, bi_Beleg})
    EXPECT_EQ(BildToImageIndex(b), -1) << BildName(b);
}

// Every value below kBildCount has a non-empty name that reads back to itself. bi_bilderanzahl has
// a name too, while 273 gives an empty string.
TEST_F(ImageSetTest, EveryNameReadsBack) {
  for (int v = 0; v < kBildCount; ++v) {
    AnsiString name = BildName(static_cast<tbild>(v));
    ASSERT_FALSE(name.empty()) << v;
    EXPECT_EQ(BildFromName(name), static_cast<tbild>(v)) << name;
  }
  EXPECT_EQ(BildName(bi_bilderanzahl), "bi_bilderanzahl");
  EXPECT_EQ(BildName(static_cast<tbild>(273)), "");
  EXPECT_TRUE(messages.empty());
}

}  // namespace
