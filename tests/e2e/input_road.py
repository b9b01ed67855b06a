#!/usr/bin/python3
"""Keys and clicks reach what the user means, through the real program under Xvfb and openbox.

input_road.py PROGRAM OUTDIR

After the setup of the user's road (road.py):
- in the overview the first Down moves from "Arbeit" to "Festplatte" (F6 then offers to rename
  "Festplatte"): right after the start behind the trace log's box, after a start without it,
  after F5 on "Arbeit" and after the question whether a category is deleted (answered "Ja");
- the main window is moved by an Alt+drag (openbox's move); the letters typed next ("dann")
  must not reach the menu bar: Ctrl+F then brings up the search window, not "Verzeichnis
  wählen..." of "Neues Archiv erstellen"; the same after an Alt+click, an Alt+right click and
  an Alt+middle click that move nothing and after Alt let go while the button is down; after
  F10 and a change of the focus to another program and back, "a" does not open "Anzeigen";
- in "Neues Archiv erstellen" the category list opened by its button closes on a click on the
  button, on a click beside it and on a click on "Ok", and the next click on "Ok" acts; opened
  by the keyboard, Up moves in the list as Down does and leaves it open until Return;
- in the archive's description memo Shift+F10 and the menu key open its text menu ("Alles
  markieren", then "Kopieren" copy the typed text);
- the window manager knows the main window's least size and narrows it no further;
- "neu" typed 12 ms behind the Escapes that close the "Datei" menu (Alt+D) reaches the memo.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

SEARCH_TITLE = "Text oder Datei suchen..."
CHOOSE_TITLE = "Verzeichnis wählen..."
NEW_TITLE = "Neues Archiv erstellen"
OTHER_TITLE = "Anderes Programm"
RENAME_TITLE = "Kategorie umbenennen"
WARNING_TITLE = "Warnung"
# Client points of "Neues Archiv erstellen": the category box's button, a point of the dialog
# beside the list, the "Ok" button.
CATEGORY_BUTTON = (426, 87)
CATEGORY_LEFT = (301, 98)       # the list's top left below the box
BESIDE = (150, 245)
OK_BUTTON = (50, 277)
MEMO_TEXT = "Ein Tag am See"


class InputRoad(road.Road):
    def popups(self):
        """The shown windows without a frame of the window manager (override-redirect): the
        program's drop-down lists, menus and tool-tips, as (x, y, width, height)."""
        out = self.x("xwininfo", "-root", "-children")
        found = []
        for wid in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M):
            info = self.x("xwininfo", "-id", wid)
            if "IsViewable" not in info or not re.search(r"Override Redirect State:\s+yes", info):
                continue
            found.append(self.geometry(wid))
        return found

    def category_list(self, dialog):
        """The category list's window when it is shown, else None."""
        x, y, _, _ = self.geometry(dialog)
        at = (x + CATEGORY_LEFT[0], y + CATEGORY_LEFT[1])
        for g in self.popups():
            if abs(g[0] - at[0]) <= 3 and abs(g[1] - at[1]) <= 3:
                return g
        return None

    def renamed(self):
        """The category F6 offers to rename: the selected one."""
        self.key("F6")
        self.expect_active(RENAME_TITLE)
        name = self.field_text()
        self.key("Escape")
        self.gone(RENAME_TITLE)
        self.expect_active(MAIN_TITLE)
        return name

    def step_first_down(self):
        def first_down(after):
            self.key("Down")
            name = self.renamed()
            if name != "Festplatte":
                raise StepFailed("the first Down %s left %r selected, not \"Festplatte\"" % (after, name))
        self.expect_active(MAIN_TITLE)
        first_down("after the start behind the trace log's box")
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.start(self.installed, name="plain")
        self.expect_active(MAIN_TITLE)
        first_down("after a start without a box")
        self.key("Home", "F5")
        first_down("after F5 on \"Arbeit\"")
        self.key("End", "F8")                  # ZIP, the last category
        self.expect_active(WARNING_TITLE)
        self.key("alt+j")
        self.gone(WARNING_TITLE)
        self.expect_active(MAIN_TITLE)
        first_down("after the question whether \"ZIP\" is deleted")

    def step_alt_drag(self):
        self.expect_active(MAIN_TITLE)
        main = self.main_window()
        before = self.geometry(main)
        # The window manager's move: Alt held through the press, the drag and the release.
        self.x("xdotool", "mousemove", "--window", str(main), "300", "300", check=True)
        self.x("xdotool", "keydown", "alt", check=True)
        self.x("xdotool", "mousedown", "1", check=True)
        for _ in range(6):
            self.x("xdotool", "mousemove_relative", "--", "10", "8", check=True)
            time.sleep(0.05)
        self.x("xdotool", "mouseup", "1", check=True)
        self.x("xdotool", "keyup", "alt", check=True)
        self.poll(lambda: self.geometry(main)[:2] != before[:2], "the Alt+drag did not move the main window")
        self.expect_active(MAIN_TITLE)
        # "d" would open "Datei" and its "n" run "Neues Archiv erstellen".
        self.type("dann")
        self.key("ctrl+f")

        def answered():
            if self.windows(CHOOSE_TITLE):
                raise StepFailed('after the Alt+drag "dann" ran "Neues Archiv erstellen" from the menu bar')
            return self.active() == SEARCH_TITLE
        self.poll(answered, "Ctrl+F after the Alt+drag and \"dann\" brought no search window (the active "
                  "window is %r)" % self.active())
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_alt_click(self):
        """Alt held through a click that moves nothing (openbox keeps the press: the program sees
        neither it nor a move), or let go while the button is down: "dann" typed next does not
        reach the menu bar."""
        for button, name, alt_first in (("1", "an Alt+click", False), ("3", "an Alt+right click", False),
                                        ("2", "an Alt+middle click", False), ("1", "Alt let go during a click", True)):
            self.expect_active(MAIN_TITLE)
            main = self.main_window()
            before = self.geometry(main)
            self.x("xdotool", "mousemove", "--window", str(main), "300", "300", check=True)
            self.x("xdotool", "keydown", "alt", check=True)
            self.x("xdotool", "mousedown", button, check=True)
            if alt_first:
                self.x("xdotool", "keyup", "alt", check=True)
            time.sleep(0.2)
            self.x("xdotool", "mouseup", button, check=True)
            if not alt_first:
                self.x("xdotool", "keyup", "alt", check=True)
            time.sleep(0.2)
            if self.geometry(main) != before:
                raise StepFailed("%s moved or sized the main window" % name)
            self.expect_active(MAIN_TITLE)
            self.type("dann")
            self.key("ctrl+f")

            def answered():
                if self.windows(CHOOSE_TITLE):
                    raise StepFailed('after %s "dann" ran "Neues Archiv erstellen" from the menu bar' % name)
                return self.active() == SEARCH_TITLE
            self.poll(answered, "Ctrl+F after %s and \"dann\" brought no search window (the active window is %r)"
                      % (name, self.active()))
            self.key("Escape")
            self.gone(SEARCH_TITLE)

    def step_focus_change(self):
        """F10 selects the bar; another program takes the focus and ends: the bar is no longer
        selected, "a" does not open "Anzeigen"."""
        self.expect_active(MAIN_TITLE)
        self.key("F10")
        other = subprocess.Popen(["xmessage", "-title", OTHER_TITLE, "Ein anderes Programm"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.expect_active(OTHER_TITLE)
        finally:
            other.kill()
            other.wait()
        self.expect_active(MAIN_TITLE)
        self.type("a")
        self.key("ctrl+f")
        try:
            self.expect_active(SEARCH_TITLE)
        except StepFailed:
            raise StepFailed("after F10 and a change of the focus \"a\" went to the menu bar, Ctrl+F brought no "
                             "search window")
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_least_size(self):
        """The window manager knows the main window's least size and narrows it no further."""
        main = self.main_window()
        hints = self.x("xprop", "-id", str(main), "WM_NORMAL_HINTS")
        least = re.search(r"minimum size: (\d+) by (\d+)", hints)
        if not least or int(least.group(1)) < 400 or int(least.group(2)) < 300:
            raise StepFailed("the main window gives the window manager no least size: %r" % hints.strip())
        low = (int(least.group(1)), int(least.group(2)))
        before = self.geometry(main)
        self.x("xdotool", "windowsize", str(main), "100", "100", check=True)
        self.poll(lambda: self.geometry(main)[2:] == low,
                  "narrowed to 100x100 the main window is %s, its least size %s" % (self.geometry(main)[2:], low))
        self.x("xdotool", "windowsize", str(main), str(before[2]), str(before[3]), check=True)
        self.poll(lambda: self.geometry(main)[2:] == before[2:], "the main window did not take its size back")

    def step_category_list(self):
        self.key("ctrl+n")
        self.expect_active(CHOOSE_TITLE)
        self.key("End")               # the last drive: Q: URLAUB
        self.key("alt+o")
        self.expect_active(NEW_TITLE)
        dialog = self.window(NEW_TITLE)

        def opened(how):
            self.click(dialog, *CATEGORY_BUTTON)
            self.poll(lambda: self.category_list(dialog), "the category box's button opened no list")
            if how:
                self.click(dialog, *how[1])
                self.poll(lambda: not self.category_list(dialog),
                          "a click %s left the open category list open" % how[0])
                if not self.windows(NEW_TITLE) or self.windows("Information"):
                    raise StepFailed("the click %s that closed the list acted beneath it" % how[0])
        for how in (("on the box's button", CATEGORY_BUTTON), ("beside the list", BESIDE),
                    ('on "Ok"', OK_BUTTON)):
            opened(how)
        # Opened by the keyboard: Down opens the list on the box's category, Up moves back.
        self.click(dialog, 340, 87)   # the box's text
        self.key("Down")
        self.poll(lambda: self.category_list(dialog), "Down on the category box opened no list")
        self.key("Down", "Down", "Down", "Up", "Up")
        if not self.category_list(dialog):
            raise StepFailed("Up in the open category list closed it")
        self.key("Return")
        self.poll(lambda: not self.category_list(dialog), "Return did not close the category list")
        text = self.field_text()
        if text != "Arbeit":
            raise StepFailed("Down three times and Up twice from \"Neu\" chose %r, not the row below" % text)
        # The next click on "Ok" acts: the scan runs.
        self.click(dialog, *OK_BUTTON)
        self.expect_active("Information")
        self.key("Return")
        self.gone("Information")
        self.poll(lambda: self.archive_file(), "the scan wrote no archive")
        if b"|Kat:Arbeit|" not in self.archive_bytes():
            raise StepFailed("the archive was not filed under \"Arbeit\"")

    def step_memo_menu(self):
        # An archive of its own, opened from the command line.
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        path = os.path.join(self.installdir, "Notizen.plr")
        road.write_archive_file(path, ["\\", "", road.archive_entry_line(5, "README.TXT"),
                                       road.archive_entry_line(7, "LIESMICH.TXT"), ""])
        self.start(self.installed, path, name="memo")
        self.expect_active(MAIN_TITLE)
        self.poll(self.memo_shown, "the archive given on the command line was not opened")
        self.key("Home", "Down")      # README.TXT
        _, _, w, h = self.geometry(self.main_window())
        self.click_main(w // 2, h - 30)
        self.type(MEMO_TEXT)
        for name, opener in (("Shift+F10", "shift+F10"), ("the menu key", "Menu")):
            self.key("End")
            shown = set(self.popups())
            self.key(opener)
            try:
                menu = self.poll(lambda: set(self.popups()) - shown, "", timeout=10)
            except StepFailed:
                raise StepFailed("%s in the description memo opened no menu" % name)
            self.key("m")             # Alles markieren
            self.poll(lambda: not (set(self.popups()) & menu), "the text menu did not close after \"m\"")
            text = self.clipboard_after(opener, "k")   # Kopieren
            if text != MEMO_TEXT:
                raise StepFailed("%s, \"Alles markieren\" and \"Kopieren\" copied %r" % (name, text))

    def step_keys_behind_a_menu(self):
        """Keys typed right behind the Escape that closes a menu reach the memo. The keys the
        host still sends the closing menu depend on the moment: three rounds."""
        self.expect_active(MAIN_TITLE)
        _, _, w, h = self.geometry(self.main_window())
        for round in range(3):
            self.click_main(w // 2, h - 30)
            self.key("ctrl+a", "Delete")
            shown = set(self.popups())
            self.key("alt+d")
            self.poll(lambda: set(self.popups()) - shown, "Alt+D opened no menu")
            # 12 ms apart, as a quick typist's keys come.
            self.x("xdotool", "key", "--delay", "12", "Escape", "Escape", "n", "e", "u", check=True)
            self.poll(lambda: not (set(self.popups()) - shown), "Escape did not close the menu")
            text = self.memo_text()
            if text != "neu":
                raise StepFailed("in round %d \"neu\" typed right behind the Escapes that closed the menu reached "
                                 "the memo as %r" % (round + 1, text))

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "the first Down in the overview", self.step_first_down),
            (3, "letters typed after an Alt+drag of the main window", self.step_alt_drag),
            (4, "letters typed after an Alt+click that moves nothing", self.step_alt_click),
            (5, "a letter typed after F10 and a change of the focus", self.step_focus_change),
            (6, "the open category list and clicks and keys", self.step_category_list),
            (7, "the text menu of the description memo by the keyboard", self.step_memo_menu),
            (8, "the least size of the main window", self.step_least_size),
            (9, "keys typed right behind the key that closes a menu", self.step_keys_behind_a_menu),
        ]
        return self.walk(steps)


def main():
    return road.run_plain(InputRoad, __doc__, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
