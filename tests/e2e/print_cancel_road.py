#!/usr/bin/python3
""""Abbruch" of the print command over a large folder, through the real program under Xvfb
and openbox.

print_cancel_road.py PROGRAM OUTDIR

After the setup of the user's road (road.py), an archive whose folder GROSS holds 150,000
files is opened from the command line and GROSS entered. The print button and "aktuelles
Verzeichnis" start the print command: its lines and its pages are made behind "Bitte
warten...". A click on that window's "Abbruch" must stop the command: the wait window goes,
no print window shows, and the main window takes keys again (Ctrl+F opens the search window).
Then Alt+F4 ends the program.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

TITLE = "Riesig"
FILES = 150000
CHOICE_TITLE = "Was wollen Sie drucken?"
WAIT_TITLE = "Bitte warten..."
PREVIEW_TITLE = "Druckvorschau"
SEARCH_TITLE = "Text oder Datei suchen..."


def write_archive(path):
    folder, entry = road.archive_folder_line, road.archive_entry_line
    body = ["\\", "", folder("GROSS"), entry(5, "README.TXT"), "", "\\GROSS\\", "", folder("..")]
    body += [entry(100 + i, "Datei %06d.txt" % i) for i in range(FILES)]
    body.append("")
    road.write_archive_file(path, body)


class PrintCancelRoad(road.Road):
    def preview_shown(self):
        return bool(self.windows_like(PREVIEW_TITLE))

    def status_line(self):
        """The pixels of the status line under the file list (the shown folder's counts)."""
        x, y, w, h = self.geometry(self.main_window())
        return self.x("import", "-window", "root", "-crop", "%dx14+%d+%d" % (w // 2, x + 150, y + h - 144),
                      "-depth", "8", "txt:-")

    def step_cancel(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        path = os.path.join(self.installdir, TITLE + ".plr")
        write_archive(path)
        self.start(self.installed, path, name="large")
        self.expect_active(MAIN_TITLE)
        self.poll(self.memo_shown, "the archive given on the command line was not opened")
        before = self.status_line()
        self.click_main(250, 97, double=True)    # GROSS, below ".."
        self.poll(lambda: self.status_line() != before and not self.windows(WAIT_TITLE),
                  "the double click did not enter GROSS")
        self.expect_active(MAIN_TITLE)
        self.click_main(79, 34)                  # the print button of the tool bar
        self.expect_active(CHOICE_TITLE)
        self.click(self.window(CHOICE_TITLE), 40, 59)   # "aktuelles Verzeichnis"
        self.key("Return")
        self.poll(lambda: self.windows(WAIT_TITLE), "the print command showed no wait window")
        wait = self.window(WAIT_TITLE)
        x, y, w, h = self.geometry(wait)
        # The picture is taken beside the click, which must not wait for it: the lines may be
        # written before a picture of a loaded machine is done.
        picture = subprocess.Popen(self.crop_command(x, y, w, h, os.path.join(self.out, "print_wait.png")),
                                   env=self.env)
        # The lines and then the pages each have their wait window: a click on the first as it
        # closes finds the second one standing, and comes again. Done once no wait window came
        # back for two seconds; a print window meanwhile is the failure.
        clicks = 0
        while True:
            clicks += 1
            if clicks > 3:
                raise StepFailed("the wait window stayed or came back after three clicks on \"Abbruch\"")
            # "Abbruch" in the button bar at the bottom, by the screen's coordinates: a click
            # aimed at a window that closes meanwhile would wait for it.
            self.x("xdotool", "mousemove", str(x + w // 2), str(y + h - 38 + 19), "click", "1", check=True)
            time.sleep(0.3)
            try:
                self.poll(lambda: not self.windows(WAIT_TITLE), "", timeout=3)
            except StepFailed:
                pass
            back = None
            until = time.monotonic() + 2
            while time.monotonic() < until and back is None:
                if self.preview_shown():
                    raise StepFailed("the print window showed after \"Abbruch\"")
                found = self.windows(WAIT_TITLE)
                back = found[0] if found else None
                time.sleep(0.1)
            if back is None:
                break
            wait = back
            try:
                x, y, w, h = self.geometry(wait)
            except (AttributeError, subprocess.SubprocessError):
                break   # gone again before it could be clicked: the watch above decides
        picture.wait(timeout=road.WAIT_SECONDS)
        print("wait windows gone, %d click(s) on \"Abbruch\"" % clicks)
        # The command ends there: no print window, now or a little later.
        until = time.monotonic() + 3
        while time.monotonic() < until:
            if self.preview_shown():
                raise StepFailed("the print window showed after \"Abbruch\"")
            time.sleep(0.2)
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+f")
        try:
            self.expect_active(SEARCH_TITLE)
        except StepFailed:
            raise StepFailed("after \"Abbruch\" the main window takes no keys (the active window is %r)" %
                             self.active())
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)
        program = self.procs[-1]
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end after the cancelled print command")
        if program.wait(timeout=60) != 0:
            raise StepFailed("the program ended with code %s" % program.returncode)

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "\"Abbruch\" of the print command over a large folder", self.step_cancel),
        ]
        return self.walk(steps)


def main():
    return road.run_plain(PrintCancelRoad, __doc__, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
