// Alt-accelerators on every character a caption can mark, pressed on the host window.
#include <gtest/gtest.h>

#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/tools_style.h"

using namespace testhooks;

namespace {

// The field keeps the focus while each Alt chord is pressed, so a chord that reached it as text
// would show up in its stored text.
TEST(AltAcceleratorTest, CaptionsWithUmlautsAndSignsGetTheirClick) {
  SetDefaultStil();
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 400, 200);
  auto* edit = new TEdit2(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 150, 20);
  struct Entry {
    const char* caption;  // UTF-8
    int clicks = 0;
  };
  Entry entries[] = {{"&Ändern"}, {"&+ mehr"}, {"&Öffnen"}, {"&Übernehmen"}, {"&# Nummer"}, {"&Speichern"}};
  int top = 40;
  for (Entry& e : entries) {
    auto* b = new Tmybtn(form);
    b->SetParent(form);
    b->SetBounds(10, top, 120, 24);
    b->SetCaption(W(e.caption));
    b->OnClick = [&e](TObject*) { ++e.clicks; };
    top += 26;
  }
  form->Show();
  edit->SetFocus();
  struct Press {
    uint32_t key;
    const char* text;  // what the host typed with it (UTF-8; empty: nothing)
    int entry;
  };
  // Key 0xC4 is pressed twice, once with the typed text and once with none: the key alone must
  // still find &Ändern.
  const Press presses[] = {{0xC4, "ä", 0}, {0xC4, "", 0}, {'+', "+", 1}, {0xD6, "ö", 2},
                           {0xDC, "ü", 3}, {'#', "#", 4},  {'S', "s", 5}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.text);
    int before[6];
    for (int i = 0; i < 6; ++i) before[i] = entries[i].clicks;
    HostKeyEvent(form, p.key, hmAlt, W(p.text));
    // Each chord clicks its own button exactly once and no other button.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(entries[i].clicks - before[i], i == p.entry ? 1 : 0) << i;
  }
  // An Alt chord never types into the field.
  EXPECT_EQ(edit->StoredText(), u"");
  // Without Alt, the same key types into the field and clicks nothing, so entry 0 keeps the two
  // clicks from its chords.
  HostKeyEvent(form, 0xC4, hmNone, W("ä"));
  EXPECT_EQ(edit->StoredText(), W("ä"));
  EXPECT_EQ(entries[0].clicks, 2);
  delete form;
}

}  // namespace
