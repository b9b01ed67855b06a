#!/usr/bin/python3
"""Keys after opening a large archive, through the real program under Xvfb and openbox.

large_archive_road.py PROGRAM OUTDIR [--rounds N]

After the setup of the user's road (road.py), an archive of 200,000 lines is opened from the
command line and taken into the collection. Then, round after round, Ctrl+V goes back to the
overview and Return opens the archive again behind "Bitte warten..." (in every second round
Down or "x" follows Return while the program reads the file, and once more when the wait
window is seen); once the main window shows the archive, keys alone must act in it: Home, Down
and Return enter a folder, Backspace leaves it again, Down and Return enter the next, Alt+D
opens the "Datei" menu and its "t" the search window, and text typed into the description memo
is saved into the archive under the sub-folder the keys reached. Keys lost to the hidden wait
window show as no search window, or as a description saved under another row. Before the
rounds, Alt+Enter twice shows the information window after the wait window of its read; each
time it must be the active window, with the wait window gone, and close on Escape.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed, cp1252  # noqa: E402

TITLE = "Grossarchiv"
TOP, SUB, FILES = 40, 122, 36   # top folders, sub-folders each, files per sub-folder: 200,406 lines
WAIT_TITLE = "Bitte warten..."
SEARCH_TITLE = "Text oder Datei suchen..."
INFO_TITLE = "Archivinformationen"


def write_archive(path):
    """An archive as the scan writes it: the root with TOP folders, each with SUB sub-folders
    of FILES files."""
    folder, entry = road.archive_folder_line, road.archive_entry_line
    out = ["\\", ""]
    out += [folder("Ordner %02d" % t) for t in range(1, TOP + 1)]
    out.append("")
    n = 0
    for t in range(1, TOP + 1):
        top = "\\Ordner %02d\\" % t
        out += [top, "", folder("..")]
        out += [folder("Unter %03d" % s) for s in range(1, SUB + 1)]
        out += [entry(100 + i, "Liesmich %d.txt" % i) for i in range(3)]
        out.append("")
        for s in range(1, SUB + 1):
            out += [top + "Unter %03d\\" % s, "", folder("..")]
            for i in range(FILES):
                n += 1
                out.append(entry(1000 + n, "Bild %04d.jpg" % i))
            out.append("")
    return road.write_archive_file(path, out)


class LargeArchiveRoad(road.Road):
    rounds = 6

    def __init__(self, *args):
        super().__init__(*args)
        self.waits_seen = {}

    def step_take_in(self):
        """The large archive, opened from the command line, is copied into the collection."""
        elsewhere = os.path.join(self.out, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        source = os.path.join(elsewhere, TITLE + ".plr")
        count = write_archive(source)
        print("archive of %d lines, %.1f MB" % (count, os.path.getsize(source) / 1e6))
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.start(self.installed, "/L", source, name="large")
        self.answer_log_box()
        self.expect_active("Bestätigen")
        text = self.box_text("Bestätigen")
        if "Datenbestand hinzufügen" not in text:
            raise StepFailed("the start with the archive asks %r" % text)
        self.key("alt+j")
        self.copy = os.path.join(self.installdir, TITLE + ".plr")
        self.poll(lambda: os.path.isfile(self.copy) and os.path.getsize(self.copy) == os.path.getsize(source),
                  "the archive was not copied into the archive folder")
        self.poll(self.memo_shown, "the archive given on the command line was not opened")
        self.poll(lambda: not self.windows(WAIT_TITLE), "the wait window of the opening did not close")
        self.expect_active(MAIN_TITLE)
        self.keys_act(0)

    def step_information(self):
        """Alt+Enter reads the open archive behind the wait window; the information window then
        takes the keys (Escape closes it), twice, and the main window the keys after it."""
        for number in (1, 2):
            self.expect_active(MAIN_TITLE)
            self.x("xdotool", "key", "alt+Return", check=True)
            seen = False
            started = time.monotonic()
            while time.monotonic() < started + 1 and not seen:
                seen = bool(self.windows(WAIT_TITLE))
            try:
                self.expect_active(INFO_TITLE)
            except StepFailed:
                raise StepFailed("information %d: the window does not take the keys (%r is active, "
                                 "the wait window %s)" % (number, self.active(),
                                                          "shown" if self.windows(WAIT_TITLE) else "gone"))
            if self.windows(WAIT_TITLE):
                raise StepFailed("information %d: the wait window stays beside the information window" % number)
            self.key("Escape")
            self.gone(INFO_TITLE)
            print("information %d: ok, wait window %s" % (number, "seen" if seen else "not seen"))
        self.expect_active(MAIN_TITLE)
        self.key("BackSpace")                # from Ordner 03 (the last keys') to the root
        self.keys_act("i")

    def archive_holds(self, key, text):
        with open(self.copy, "rb") as f:
            return cp1252(key + "\r\n " + text + "\r\n") in f.read()

    def keys_act(self, number):
        """Keys alone walk the open archive; the memo's text is saved under the row reached."""
        self.key("Home", "Down", "Down", "Return")   # .. -> Ordner 02, entered
        self.key("BackSpace")                # back to the root, Ordner 02 selected
        self.key("Down", "Return")           # Ordner 03, entered
        self.key("Down")                     # .. -> Unter 001
        self.key("alt+d")                    # the menu "&Datei"
        self.key("t")                        # "&Text oder Datei suchen..."
        try:
            self.expect_active(SEARCH_TITLE)
        except StepFailed:
            raise StepFailed("round %s: the main window does not take the keys: Alt+D and t open "
                             "no search window (the active window is %r)" % (number, self.active()))
        # No Alt+F4 after it: the window manager closes the window active when it reads the
        # chord, which on a busy machine is the main window again.
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)
        text = "Runde %s: Beschreibung über Tasten" % number
        _, _, w, h = self.geometry(self.main_window())
        self.click_main(w // 2, h - 30)      # the memo
        self.key("ctrl+a")
        self.type(text)
        self.click_main(46, 34)              # the save button of the tool bar
        key = "\\ORDNER 03\\UNTER 001"
        try:
            self.poll(lambda: self.archive_holds(key, text), "")
        except StepFailed:
            with open(self.copy, "rb") as f:
                found = re.search(rb"([^\r\n]*)\r\n " + re.escape(cp1252(text)), f.read())
            raise StepFailed("round %s: the keys did not reach %s: the memo's text %s" % (
                number, key, "went to " + found.group(1).decode("cp1252") if found else "was not saved"))
        # Ctrl+V in the memo pastes: the list takes the focus again (a click on the row of
        # Unter 001, the second row).
        self.click_main(250, 97)

    def open_from_overview(self, number, key_during_wait):
        self.key("ctrl+v")                   # to the overview, the archive selected
        self.poll(lambda: not self.memo_shown(), "round %d: Ctrl+V did not go to the overview" % number)
        self.expect_active(MAIN_TITLE)
        # Return opens the archive; the key after it comes while the program reads the file.
        keys = ["Return"] + ([key_during_wait] if key_during_wait else [])
        self.x("xdotool", "key", "--delay", "30", *keys, check=True)
        # The wait window may be up too briefly to be seen; when it is, the key comes once more.
        started = time.monotonic()
        while time.monotonic() < started + 1 and not self.waits_seen.get(number):
            self.waits_seen[number] = bool(self.windows(WAIT_TITLE))
            if self.waits_seen[number] and key_during_wait:
                self.x("xdotool", "key", key_during_wait, check=True)
        self.poll(self.memo_shown, "round %d: Return in the overview did not open the archive" % number)
        self.poll(lambda: not self.windows(WAIT_TITLE), "round %d: the wait window did not close" % number)
        self.expect_active(MAIN_TITLE)

    def step_rounds(self):
        during = ["", "Down", "", "x", "", "Down", "", "x"]
        for number in range(1, self.rounds + 1):
            key = during[(number - 1) % len(during)]
            started = time.monotonic()
            self.open_from_overview(number, key)
            self.keys_act(number)
            print("round %d (%s, wait window %s): ok, %.1f s" % (
                number, "key %s during the wait" % key if key else "no key during the wait",
                "seen" if self.waits_seen.get(number) else "not seen", time.monotonic() - started))

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "a large archive taken into the collection", self.step_take_in),
            (3, "its information window after the wait", self.step_information),
            (4, "keys after opening it from the overview", self.step_rounds),
        ]
        return self.walk(steps)


def main():
    args = sys.argv[1:]
    rounds = None
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        print(__doc__)
        return 2
    program, out = road.program_and_out(args)
    r = LargeArchiveRoad(program, out)
    if rounds:
        r.rounds = rounds
    result = road.drive(r)
    if result == 0:
        # The two archives of 8 MB: a passed road needs neither.
        for path in (os.path.join(out, "elsewhere", TITLE + ".plr"), os.path.join(r.installdir, TITLE + ".plr")):
            if os.path.exists(path):
                os.remove(path)
    return result


if __name__ == "__main__":
    sys.exit(main())
