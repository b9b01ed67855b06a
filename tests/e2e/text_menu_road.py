#!/usr/bin/python3
"""The text menu of an edit field acts where the user points, through the real program under
Xvfb and openbox.

text_menu_road.py PROGRAM OUTDIR

After the setup of the user's road (road.py), in the title of "Neues Archiv erstellen", the
"Readme.txt" field of the settings and the search field, each opened by Shift+F10, the menu
key or a right click (the three take turns):
- "einfügen" puts the clipboard's " 2024" at the caret behind "URLAUB";
- "kopieren" with "2024" selected in "URLAUB 2024" copies "2024" and leaves the text;
- "ausschneiden" with "2024" selected copies "2024" and leaves "URLAUB ";
- Escape closes the menu and leaves the field as it was: the next letter goes behind the text.
The menu is a real window of its own; its items are chosen by the arrow keys and Return, or,
after a right click, by a click on the item.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402
from input_road import InputRoad  # noqa: E402

CHOOSE_TITLE = "Verzeichnis wählen..."
NEW_TITLE = "Neues Archiv erstellen"
SETTINGS_TITLE = "Einstellungen"
SEARCH_TITLE = "Text oder Datei suchen..."

# The text menu's items, top to bottom; "-" is the separator.
ITEMS = ["Text-Menü", "Alles markieren", "kopieren", "ausschneiden", "-", "einfügen", "leeren"]
SEPARATOR_HEIGHT = 4
OPENERS = ("Shift+F10", "the menu key", "a right click")


class TextMenuRoad(InputRoad):
    def put_clipboard(self, text):
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), env=self.env,
                       timeout=road.WAIT_SECONDS)
        self.poll(lambda: self.clipboard() == text, "xclip did not take the clipboard")

    def set_field(self, text, select_last=0):
        """The focused field holds text with the caret at its end, the last select_last
        characters selected (Shift+Left)."""
        self.key("ctrl+a")
        self.type(text)
        if select_last:
            self.key(*["shift+Left"] * select_last)

    def open_menu(self, opener, win, point):
        shown = set(self.popups())
        if opener == "Shift+F10":
            self.key("shift+F10")
        elif opener == "the menu key":
            self.key("Menu")
        else:
            self.x("xdotool", "mousemove", "--window", str(win), str(point[0]), str(point[1]), "click", "3",
                   check=True)
        try:
            found = self.poll(lambda: set(self.popups()) - shown, "", timeout=15)
        except StepFailed:
            raise StepFailed("%s in the field opened no menu" % opener)
        if len(found) != 1:
            raise StepFailed("%s in the field opened %d windows" % (opener, len(found)))
        return found.pop()

    def item_point(self, menu, name):
        """The screen point of the middle of an item of the open text menu."""
        x, y, w, h = menu
        rows = len([i for i in ITEMS if i != "-"])
        inner = h - 4 - SEPARATOR_HEIGHT
        if inner % rows:
            raise StepFailed("the text menu is %d pixels high: no rows of one height" % h)
        height, top = inner // rows, y + 2
        for item in ITEMS:
            step = SEPARATOR_HEIGHT if item == "-" else height
            if item == name:
                return x + w // 2, top + step // 2
            top += step
        raise StepFailed("no item %r" % name)

    def choose(self, opener, menu, name):
        """Chooses the item: by a click after a right click, else by Down from the top (a menu
        opened by a key shows no item hot) and Return."""
        if opener == "a right click":
            px, py = self.item_point(menu, name)
            self.x("xdotool", "mousemove", str(px), str(py), check=True)
            time.sleep(0.2)
            self.x("xdotool", "click", "1", check=True)
        else:
            rows = [i for i in ITEMS if i != "-"]
            self.key(*(["Down"] * (rows.index(name) + 1)), "Return")
        self.poll(lambda: menu not in self.popups(), "the text menu did not close after \"%s\"" % name)

    def cases(self, where, title, point, openers, shown=lambda text: text):
        """The four cases in the field at point of the window title; shown gives the text as the
        field shows what was typed."""
        win = self.window(title)
        self.click(win, *point)
        done = []

        def check(what, got, want):
            want = shown(want)
            if got != want:
                raise StepFailed("in %s, %s: %r, not %r (cases passed: %s)"
                                 % (where, what, got, want, ", ".join(done) or "none"))

        # A paste at the caret.
        opener = openers[0]
        self.set_field("URLAUB")
        self.put_clipboard(" 2024")
        menu = self.open_menu(opener, win, point)
        self.choose(opener, menu, "einfügen")
        check("\"einfügen\" of \" 2024\" by %s with the caret behind \"URLAUB\" gave" % opener,
              self.field_text(), "URLAUB 2024")
        done.append("paste")

        # A copy and a cut of "2024" selected.
        for item, left, opener in (("kopieren", "URLAUB 2024", openers[1]), ("ausschneiden", "URLAUB ", openers[2])):
            self.set_field("URLAUB 2024", select_last=4)
            menu = self.open_menu(opener, win, point)
            copied = self.clipboard_after_action(lambda: self.choose(opener, menu, item))
            check("\"%s\" by %s with \"2024\" selected copied" % (item, opener), copied, "2024")
            check("\"%s\" by %s with \"2024\" selected left" % (item, opener), self.field_text(), left)
            done.append(item)

        # Escape, then a letter.
        opener = openers[3]
        self.set_field("*.*;*.jpg")
        menu = self.open_menu(opener, win, point)
        self.key("Escape")
        self.poll(lambda: menu not in self.popups(), "Escape did not close the text menu")
        if self.active() != title:
            raise StepFailed("in %s the Escape that closed the text menu closed %r" % (where, title))
        self.type("X")
        check("the menu opened by %s and closed by Escape, then \"X\" gave" % opener, self.field_text(), "*.*;*.jpgX")

    def clipboard_after_action(self, action):
        sentinel = "--e2e-%f--" % time.monotonic()
        self.put_clipboard(sentinel)
        action()

        def read():
            t = self.clipboard()
            return t if t is not None and t != sentinel else None
        return self.poll(read, "nothing was copied to the clipboard")

    def openers(self, start):
        """Four openers from OPENERS[start] on, in turn: each field and each case meet all three."""
        return [OPENERS[(start + i) % len(OPENERS)] for i in range(4)]

    def step_new_archive(self):
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+n")
        self.expect_active(CHOOSE_TITLE)
        self.key("End")               # the last drive: Q: URLAUB
        self.key("alt+o")
        self.expect_active(NEW_TITLE)
        self.cases("the title of \"%s\"" % NEW_TITLE, NEW_TITLE, (150, 87), self.openers(0))
        self.key("Escape")
        self.gone(NEW_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_settings(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+k", "Return")   # Konfigurieren › Einstellungen...
        self.expect_active(SETTINGS_TITLE)
        self.cases("the \"Readme.txt\" field of the settings", SETTINGS_TITLE, (230, 219), self.openers(1))
        self.key("Escape")
        self.gone(SETTINGS_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_search(self):
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+f")
        self.expect_active(SEARCH_TITLE)
        # The search field shows its text in small letters.
        self.cases("the search field", SEARCH_TITLE, (150, 19), self.openers(2), shown=str.lower)
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "the text menu of the new archive's title", self.step_new_archive),
            (3, "the text menu of the settings' \"Readme.txt\" field", self.step_settings),
            (4, "the text menu of the search field", self.step_search),
        ]
        return self.walk(steps)


def main():
    return road.run_plain(TextMenuRoad, __doc__, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
