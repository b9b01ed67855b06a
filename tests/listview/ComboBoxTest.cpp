#include <gtest/gtest.h>

#include <string>

#include "controls/tool_button_.h"
#include "controls/tool_start_bild.h"
#include "listview/tool_view_combo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinResources();
    LoadToolImages();
    TScreen::SetTestScreenSize(1024, 768);
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    combo = new TMyComboBox(form);
    combo->SetName("Stadt");
    combo->SetBounds(20, 20, 160, 22);
    form->Show();
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    testhooks::ClearModalLog();
    delete form;
    TScreen::SetTestScreenSize(0, 0);
  }
  void Cities() {
    for (const char16_t* s : {u"Berlin", u"Bremen", u"Bonn"}) combo->AddItem(s);
  }
  std::string Text() { return WideToAnsi(combo->StoredText()); }
  // Middle of row i of the dropped-down list.
  TPoint ListRow(int i) {
    Tmylistview* l = combo->List();
    TRect c;
    l->GetContentRect(c);
    const int head = l->HeaderVisible() ? l->HeaderHeight() : 0;
    return TPoint{20, c.Top + head + i * l->GetRowHeight() + l->GetRowHeight() / 2};
  }
  TForm* form = nullptr;
  TMyComboBox* combo = nullptr;
};

TEST_F(ComboBoxTest, TextSelectsExactlyOrByLastPrefix) {
  Cities();
  struct Case {
    const char16_t* text;
    bool exakt;
    const char* shown;
    int index;
  } cases[] = {
      {u"b", false, "Bonn", 2},      {u"Bre", false, "Bremen", 1}, {u"bremen", false, "Bremen", 1},
      {u"Berlin", false, "Berlin", 0}, {u"b", true, "b", -1},       {u"Bonn", true, "Bonn", 2},
      {u"Köln", false, "Köln", -1},  {u"", false, "", -1},
  };
  for (const Case& c : cases) {
    combo->ExaktString = c.exakt;
    combo->SetText(WideString(c.text));
    EXPECT_EQ(Text(), WideToAnsi(W(c.shown))) << WideToAnsi(c.text);
    EXPECT_EQ(combo->ItemIndex(), c.index) << WideToAnsi(c.text);
    EXPECT_EQ(combo->SelectedIndex(), c.index) << WideToAnsi(c.text);
  }
  // Out of range and empty item texts.
  EXPECT_EQ(combo->GetItemText(3), u"");
  EXPECT_EQ(combo->GetItemText(-1), u"");
  EXPECT_EQ(combo->GetItemCount(), 3);
}

TEST_F(ComboBoxTest, ReadOnlyBoxKeepsItsTextAndMarksLowIndexes) {
  Cities();
  combo->SetReadOnly(true);
  combo->SetItemIndex(1);
  combo->SetText(u"Köln");
  EXPECT_EQ(Text(), "Bremen");
  // FehlerMinIndex: the mark is on while the selection is below it.
  combo->SetFehlerMinIndex(1);
  EXPECT_FALSE(combo->Fehler());
  combo->SetItemIndex(0);
  EXPECT_TRUE(combo->Fehler());
  combo->SetItemIndex(2);
  EXPECT_FALSE(combo->Fehler());
  combo->Reset();
  EXPECT_EQ(Text(), "Berlin");
  EXPECT_TRUE(combo->Fehler());
  // An editable box clears its text on Reset.
  combo->SetReadOnly(false);
  combo->Reset();
  EXPECT_EQ(Text(), "");
}

TEST_F(ComboBoxTest, TagsSelectAndFollowTheReading) {
  combo->na_TagItem = true;
  combo->AddItem(u"3|Rot");
  combo->AddItem(u"7|Blau");
  combo->SetitemTag(7);
  EXPECT_EQ(Text(), "Blau");
  EXPECT_EQ(combo->itemTag(), 7);
  combo->SetText(u"Rot");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->itemTag(), 3);
  EXPECT_EQ(combo->IndexOfTag(5), -1);
  combo->SetitemTag(5);  // no such tag: the box empties
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(combo->itemTag(), -1);
  EXPECT_EQ(combo->GetItemText(1), u"Blau");
  combo->na_TagItem = false;
  EXPECT_EQ(combo->IndexOfTag(7), -1);
}

TEST_F(ComboBoxTest, ImagePartsShowInTheField) {
  TImageList images(16, 16);
  TBitmap strip(16 * 6, 16);
  images.AddMasked(strip, clFuchsia);
  combo->SetImages(&images);
  combo->na_TagBild = true;
  combo->AddItem(u"5|Text");
  combo->AddItem(u"bi_ok|Gut");
  combo->SetItemIndex(0);
  EXPECT_EQ(Text(), "Text");
  EXPECT_EQ(combo->SelectedImageIndex(), 5);
  combo->SetItemIndex(1);
  EXPECT_EQ(Text(), "Gut");
  EXPECT_EQ(combo->SelectedImageIndex(), BildNameToImageIndex("bi_ok"));
  // The list rows carry the same images.
  combo->DropDown();
  EXPECT_EQ(combo->List()->RowList()[0]->ImageIndex(), 5);
  EXPECT_EQ(combo->List()->RowList()[1]->Image(), bi_ok);
  combo->CloseUp(true);
  combo->SetImages(nullptr);
}

TEST_F(ComboBoxTest, DropDownWindowIsBuiltOnceWithColumns) {
  EXPECT_FALSE(combo->ButtonEnabled()) << "no items";
  combo->DropDown();
  EXPECT_EQ(combo->DropDownForm(), nullptr) << "nothing to show";
  combo->KopfZeile = A("Stadt|-Längengrad|-Breitengrad|-GMT|-Höhe über NN");
  combo->AddItem(u"Berlin|13,4|52,5|1|34");
  combo->AddItem(u"Bonn|7,1|50,7|1|60");
  EXPECT_TRUE(combo->ButtonEnabled());
  combo->SetText(u"Bonn");
  combo->DropDown();
  TForm* window = combo->DropDownForm();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->List()->Parent(), window);
  TmyColumns* cols = combo->Columns();
  ASSERT_EQ(cols->Count(), 5);
  EXPECT_EQ(cols->GetColumn(1)->Caption(), W("Längengrad"));
  EXPECT_EQ(cols->GetColumn(0)->Alignment, taLeftJustify);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(cols->GetColumn(i)->Alignment, taRightJustify) << i;
  EXPECT_TRUE(combo->List()->HeaderVisible());
  EXPECT_EQ(combo->List()->ItemIndex(), 1) << "the row of the text";
  EXPECT_EQ(combo->List()->RowList()[0]->Cells()->GetZelle(4)->Text(), u"34");
  // Below the box, at least as wide, as high as header and rows.
  TPoint anchor = form->ClientToScreen(TPoint{combo->Left(), combo->Top() + combo->Height()});
  EXPECT_EQ(window->Left(), anchor.X - 1);
  EXPECT_EQ(window->Top(), anchor.Y);
  EXPECT_GE(window->Width(), combo->Width() + 2);
  EXPECT_EQ(window->Height(), combo->List()->HeaderHeight() + 2 * combo->List()->GetRowHeight() + 4);
  combo->CloseUp(true);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Text(), "Bonn") << "Esc keeps the text";
  combo->DropDown();
  EXPECT_EQ(combo->DropDownForm(), window) << "the window is kept";
  combo->CloseUp(true);

  // Format tokens.
  combo->KopfZeileFormat = "R|L|C|I";
  combo->DropDown();
  EXPECT_EQ(cols->GetColumn(0)->Alignment, taRightJustify);
  EXPECT_EQ(cols->GetColumn(1)->Alignment, taLeftJustify);
  EXPECT_EQ(cols->GetColumn(2)->Alignment, taCenter);
  EXPECT_FALSE(cols->GetColumn(3)->Visible());
  combo->CloseUp(true);
}

TEST_F(ComboBoxTest, ColumnsWithoutCaptionsFollowTheFirstItem) {
  combo->na_TagItem = true;
  combo->AddItem(u"1|Rot|warm");
  combo->AddItem(u"2|Blau|kalt");
  combo->DropDown();
  EXPECT_EQ(combo->Columns()->Count(), 2);
  EXPECT_FALSE(combo->List()->HeaderVisible());
  EXPECT_EQ(combo->List()->RowList()[1]->Tag, 2);
  EXPECT_EQ(combo->List()->RowList()[1]->Cells()->GetZelle(1)->Text(), u"kalt");
  combo->CloseUp(false);
}

TEST_F(ComboBoxTest, ListSelectsByKeysAndMouse) {
  Cities();
  int clicks = 0;
  combo->tmycontrol::OnClick = [&](TObject*) { ++clicks; };
  // Down on the box opens the list; Down and Enter there pick the next row.
  combo->SetItemIndex(0);
  testhooks::SendKey(combo, VK_DOWN);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->List()->ItemIndex(), 0);
  testhooks::SendKey(combo->List(), VK_DOWN);
  EXPECT_EQ(combo->List()->ItemIndex(), 1);
  EXPECT_TRUE(combo->DroppedDown());
  testhooks::SendKey(combo->List(), VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Text(), "Bremen");
  EXPECT_EQ(clicks, 1);
  // Esc closes without taking the row.
  testhooks::SendKey(combo, VK_NEXT);
  ASSERT_TRUE(combo->DroppedDown());
  testhooks::SendKey(combo->List(), VK_DOWN);
  testhooks::SendKey(combo->List(), VK_ESCAPE);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Text(), "Bremen");
  // Up moves back as Down moves on; the list stays open until Enter takes the row.
  testhooks::SendKey(combo, VK_DOWN);
  testhooks::SendKey(combo->List(), VK_DOWN);
  const int before = clicks;
  for (int row : {1, 0, 0}) {
    testhooks::SendKey(combo->List(), VK_UP);
    ASSERT_TRUE(combo->DroppedDown()) << row;
    EXPECT_EQ(combo->List()->ItemIndex(), row);
  }
  EXPECT_EQ(clicks, before);
  EXPECT_EQ(Text(), "Bremen");
  testhooks::SendKey(combo->List(), VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Text(), "Berlin");
  // The mouse: the row under it is selected, a click takes it.
  combo->DropDown();
  TPoint p = ListRow(2);
  testhooks::MouseMove(combo->List(), p.X, p.Y);
  EXPECT_EQ(combo->List()->ItemIndex(), 2);
  testhooks::Click(combo->List(), p.X, p.Y);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(Text(), "Bonn");
  // A click on a read-only box opens the list.
  combo->SetReadOnly(true);
  testhooks::Click(combo, 10, 8);
  EXPECT_TRUE(combo->DroppedDown());
  testhooks::SendKey(combo->List(), VK_ESCAPE);
  EXPECT_FALSE(combo->DroppedDown());
  combo->SetReadOnly(false);
  // A disabled box has no button.
  combo->SetEnabled(false);
  EXPECT_FALSE(combo->ButtonEnabled());
  combo->SetEnabled(true);
  EXPECT_TRUE(combo->ButtonEnabled());
  // The button toggles.
  combo->RunButton();
  EXPECT_TRUE(combo->DroppedDown());
  combo->RunButton();
  EXPECT_FALSE(combo->DroppedDown());
  // A press on the button while the list is open closes it through the lost activation; the
  // click that follows does not open it again, the next one does.
  combo->RunButton();
  ASSERT_TRUE(combo->DroppedDown());
  combo->ImageButton()->Perform(CM_MOUSEENTER);
  combo->DropDownForm()->OnDeactivate(combo->DropDownForm());
  EXPECT_FALSE(combo->DroppedDown());
  combo->RunButton();
  EXPECT_FALSE(combo->DroppedDown());
  combo->RunButton();
  EXPECT_TRUE(combo->DroppedDown());
  // Closed by Enter with the mouse resting on the button: the next click opens.
  testhooks::SendKey(combo->List(), VK_RETURN);
  combo->RunButton();
  EXPECT_TRUE(combo->DroppedDown());
  combo->CloseUp(true);
}

// A press outside the open list, as the host hands it to the list's window (on the box's button,
// beside the list on the form), closes the list and reaches nothing beneath; the next click acts.
TEST_F(ComboBoxTest, PressOutsideTheOpenListClosesIt) {
  Cities();
  combo->SetItemIndex(1);
  int formPresses = 0;
  form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++formPresses; };
  Tmybtn* button = combo->ImageButton();
  const TPoint onButton = button->ClientToScreen(TPoint{button->Width() / 2, button->Height() / 2});
  const TPoint beside = form->ClientToScreen(TPoint{300, 200});
  for (TPoint at : {onButton, beside}) {
    SCOPED_TRACE(at.X);
    combo->RunButton();
    ASSERT_TRUE(combo->DroppedDown());
    TForm* drop = combo->DropDownForm();
    const TPoint o = drop->ClientToScreen(TPoint{0, 0});
    testhooks::HostMouseEvent(drop, testhooks::hmaPress, at.X - o.X, at.Y - o.Y);
    EXPECT_FALSE(combo->DroppedDown());
    testhooks::HostMouseEvent(drop, testhooks::hmaRelease, at.X - o.X, at.Y - o.Y);
    EXPECT_EQ(Text(), "Bremen");
    EXPECT_EQ(formPresses, 0);
    EXPECT_EQ(Screen()->ActiveForm(), form);
  }
  // The next click on the button opens the list again.
  testhooks::Click(button, 3, 3);
  EXPECT_TRUE(combo->DroppedDown());
  combo->CloseUp(true);
}

TEST_F(ComboBoxTest, TypingCompletesToAnItem) {
  Cities();
  combo->SetFocus();
  testhooks::SendChar(combo, 'b');
  testhooks::SendChar(combo, 'r');
  EXPECT_EQ(Text(), "Bremen");
  EXPECT_EQ(combo->SelectionLength(), 4) << "the completed part is selected";
  EXPECT_EQ(combo->ItemIndex(), 1);
  testhooks::SendChar(combo, 'x');  // replaces the selection; nothing matches
  EXPECT_EQ(Text(), "Brx");
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ComboBoxTest, OwnDrawingOfFieldAndRows) {
  Cities();
  std::vector<int> drawn;
  combo->OnDrawItem = [&](TWinControl* sender, TCanvas* c, TRect r, TOwnerDrawState, int index) {
    EXPECT_EQ(sender, combo);
    ASSERT_NE(c, nullptr);
    c->Brush()->SetColor(clRed);
    c->FillRect(r);
    drawn.push_back(index);
  };
  combo->SetItemIndex(2);
  combo->SetReadOnly(true);  // a focused editable box shows its own caret and text
  testhooks::RenderToBitmap(combo);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 2) << "the field draws the selected item";
  drawn.clear();
  combo->DropDown();
  auto bmp = testhooks::RenderToBitmap(combo->List());
  EXPECT_EQ(drawn.size(), 3u);
  EXPECT_EQ(bmp->Canvas()->Pixels(10, combo->List()->GetRowHeight() / 2), clRed);
  combo->CloseUp(true);
}

TEST_F(ComboBoxTest, NumberBoxNormalisesAndOnExitFollowsTheList) {
  combo->SetNa_typ(na_zahl);
  combo->SetNa_Stellen(2);
  combo->AddItem(u"1.234,50");
  combo->AddItem(u"7,00");
  combo->SetText(u"7");
  EXPECT_EQ(Text(), "7,00");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // With DoAusExit closing the list fires OnExit once more (the focus moves fire it as well).
  int exits = 0;
  combo->OnExit = [&](TObject*) { ++exits; };
  combo->DropDown();
  combo->CloseUp(false);
  const int plain = exits;
  combo->DoAusExit = true;
  combo->DropDown();
  combo->CloseUp(false);
  EXPECT_EQ(exits - plain, plain + 1);
}

TEST_F(ComboBoxTest, TypedNumberSelectsTheItemItBegins) {
  combo->SetNa_typ(na_zahl);
  combo->SetNa_Stellen(2);
  combo->AddItem(u"1,00 kg");
  combo->AddItem(u"2,50 kg");
  combo->SetFocus();
  testhooks::SendChar(combo, '1');
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(Text(), "1,00") << "the number field keeps the number";
  combo->SetText(u"2,5");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText(u"3");
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// Items with the same number and another unit: the whole text tells them apart, and reading
// the index keeps the item that was chosen.
TEST_F(ComboBoxTest, NumberItemsWithTheSameNumberGoByTheirText) {
  combo->SetNa_typ(na_zahl);
  combo->SetNa_Stellen(2);
  combo->na_TagItem = true;
  combo->AddItem(u"11|1,00 kg");
  combo->AddItem(u"22|1,00 g");
  combo->AddItem(u"33|2,00 g");
  struct Case {
    const char16_t* text;
    int index, tag;
  };
  for (const Case& c : {Case{u"1,00 kg", 0, 11}, Case{u"1,00 g", 1, 22}, Case{u"2,00 g", 2, 33}, Case{u"1,00 kg", 0, 11}}) {
    combo->SetText(c.text);
    EXPECT_EQ(combo->itemTag(), c.tag) << WideToAnsi(c.text);
    EXPECT_EQ(combo->ItemIndex(), c.index) << WideToAnsi(c.text);
    EXPECT_EQ(combo->itemTag(), c.tag) << WideToAnsi(c.text) << " after reading the index";
    EXPECT_EQ(combo->ItemIndex(), c.index) << WideToAnsi(c.text);
  }
  // By tag, and back through the index.
  combo->SetitemTag(22);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->itemTag(), 22);
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->itemTag(), 11);
  // A bare number shared by two items: reading the index keeps the item the text chose.
  combo->SetText(u"3");
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetText(u"1,00");
  const int tag = combo->itemTag();
  ASSERT_TRUE(tag == 11 || tag == 22) << tag;
  EXPECT_EQ(combo->ItemIndex(), tag == 11 ? 0 : 1);
  EXPECT_EQ(combo->itemTag(), tag);
}

TEST_F(ComboBoxTest, WheelStepsThroughItems) {
  Cities();
  combo->DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(Text(), "Berlin") << "no selection: towards the user selects item 0";
  combo->DoMouseWheel(0, -120, TPoint{});
  combo->DoMouseWheel(0, -120, TPoint{});
  combo->DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(Text(), "Bonn");
  combo->DoMouseWheel(0, 120, TPoint{});
  EXPECT_EQ(Text(), "Bremen");
}

TEST_F(ComboBoxTest, ListOpensAboveNearTheBottomAndAlignsRightWhenWide) {
  TScreen::SetTestScreenSize(800, 600);
  for (int i = 0; i < 10; ++i) combo->AddItem(AnsiToWide("Eintrag " + std::to_string(i)));
  form->SetBounds(100, 0, 400, 600);
  combo->SetTop(form->ScreenToClient(TPoint{0, 560}).Y);  // fewer than 100 pixels left above the margin
  combo->DropDown();
  TForm* w = combo->DropDownForm();
  TPoint anchor = form->ClientToScreen(TPoint{combo->Left(), combo->Top() + combo->Height()});
  EXPECT_EQ(w->Top(), anchor.Y - w->Height() - combo->Height());
  combo->CloseUp(true);
  // A wide list at the right edge ends with the box.
  combo->ClearItems();
  combo->AddItem(WideString(30, u'W'));
  combo->SetTop(20);
  combo->SetLeft(form->ScreenToClient(TPoint{600, 0}).X);
  combo->DropDown();
  anchor = form->ClientToScreen(TPoint{combo->Left(), combo->Top() + combo->Height()});
  ASSERT_GT(w->Width(), combo->Width() + 2);
  EXPECT_EQ(w->Left() + w->Width(), anchor.X + combo->Width());
  combo->CloseUp(true);
  // Too wide for the screen: from 10 pixels to 10 pixels before the right edge.
  combo->ClearItems();
  combo->AddItem(WideString(150, u'W'));
  combo->DropDown();
  EXPECT_EQ(w->Left(), 10);
  EXPECT_EQ(w->Width(), 780);
  combo->CloseUp(true);
}

TEST_F(ComboBoxTest, LongListAboveStaysOnTheScreen) {
  for (int i = 0; i < 80; ++i) combo->AddItem(AnsiToWide("Eintrag " + std::to_string(i)));
  form->SetBounds(0, 0, 1024, 768);
  const TPoint at = form->ScreenToClient(TPoint{100, 620});
  combo->SetBounds(at.X, at.Y, 160, 22);
  combo->DropDown();
  TForm* w = combo->DropDownForm();
  EXPECT_GE(w->Top(), 0);
  EXPECT_EQ(w->Top() + w->Height(), 620) << "ends at the box";
  EXPECT_GT(w->Height(), 500);
  testhooks::RenderToBitmap(w);
  EXPECT_GT(combo->List()->VScroll->Height(), 0) << "the rest scrolls";
  EXPECT_FALSE(combo->List()->GetAllRowsFit());
  combo->CloseUp(true);
}

TEST_F(ComboBoxTest, AuswahlEndIsRefused) {
  AnsiString shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (auto* l = As<TControl>(r.Form->FindComponent("lblText"))) shown = l->GetText();
    return mrOk;
  });
  combo->SetOnAuswahlEnd([](TObject*, tmylistitem*) {});
  EXPECT_EQ(shown, "Stadt Auswahlende nicht mehr benutzen!");
}

TEST_F(ComboBoxTest, Screenshots) {
  combo->KopfZeile = A("Stadt|-Längengrad|-Breitengrad|-Höhe über NN");
  combo->AddItem(W("Berlin|13,40|52,52|34"));
  combo->AddItem(W("München|11,58|48,14|519"));
  combo->AddItem(W("Köln|6,96|50,94|53"));
  combo->SetItemIndex(1);
  combo->SetFocus();
  const std::string dir = testsupport::ScreenshotDir() + "/";
  std::unique_ptr<TBitmap> closed = testhooks::RenderToBitmap(form);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->SaveToPNG(dir + "combo_closed.png"));
  // The focused field in the focus colour, with the chosen city's text at its left.
  const TRect f{combo->Left(), combo->Top(), combo->Left() + combo->Width(), combo->Top() + combo->Height()};
  EXPECT_EQ(closed->Canvas()->Pixels(f.Left + 80, f.Top + f.Height() / 2), Stil.EditFocusColor);
  int ink = 0;
  for (int x = f.Left + 2; x < f.Left + 60; ++x)
    for (int y = f.Top + 2; y < f.Bottom - 2; ++y) ink += closed->Canvas()->Pixels(x, y) == clBlack;
  EXPECT_GT(ink, 20);

  combo->DropDown();
  ASSERT_TRUE(combo->DroppedDown());
  std::unique_ptr<TBitmap> dropped = testhooks::RenderToBitmap(combo->DropDownForm());
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->SaveToPNG(dir + "combo_dropped.png"));
  // The list below its header: the chosen row selected, the others plain.
  Tmylistview* l = combo->List();
  const TPoint o = l->ClientToScreen(TPoint{}), fo = combo->DropDownForm()->ClientToScreen(TPoint{});
  auto at = [&](int row) {
    TPoint p = ListRow(row);
    return dropped->Canvas()->Pixels(o.X - fo.X + 200, o.Y - fo.Y + p.Y);
  };
  EXPECT_EQ(at(0), clWhite);
  EXPECT_EQ(at(1), Stil.EditFocusColor);
  EXPECT_EQ(at(2), clWhite);
  TRect c;
  l->GetContentRect(c);
  const TColor head = dropped->Canvas()->Pixels(o.X - fo.X + 200, o.Y - fo.Y + c.Top + l->HeaderHeight() - 3);
  EXPECT_NE(head, clWhite);
  EXPECT_NE(head, Stil.EditFocusColor);
  combo->CloseUp(true);
}

}  // namespace
