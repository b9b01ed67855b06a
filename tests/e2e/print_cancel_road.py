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
import signal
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


class PrintCancelRoad(road.Road):
    def preview_shown(self):
        return bool(self.windows_like(PREVIEW_TITLE))

    def step_cancel(self):
        self.open_large_folder_archive(TITLE, FILES, 6, "large")
        self.enter_large_folder()
        self.expect_active(MAIN_TITLE)
        self.click_main(79, 34)                  # the print button of the tool bar
        self.expect_active(CHOICE_TITLE)
        self.click(self.window(CHOICE_TITLE), 40, 59)   # "aktuelles Verzeichnis"
        self.key("Return")
        # The lines and then the pages each have their wait window. The program is held while
        # "Abbruch" is clicked, so the click comes while a wait window stands whatever the
        # machine's pace: it waits in the program's queue and is read as the program goes on.
        # A click that came as the lines' work ended may find the pages' window next: that
        # one is clicked in turn. Done once no wait window stood for two seconds.
        program = self.procs[-1]
        clicks = 0
        while True:
            try:
                found = self.poll(lambda: self.windows(WAIT_TITLE) or self.preview_shown(),
                                  "the print command showed no wait window",
                                  timeout=2 if clicks else road.WAIT_SECONDS)
            except StepFailed:
                if not clicks:
                    raise
                found = []
            if self.preview_shown():
                raise StepFailed("the print window showed after \"Abbruch\"" if clicks else
                                 "the print window showed before \"Abbruch\" could be clicked")
            if not found:
                break
            if clicks == 3:
                raise StepFailed("a wait window stood after three clicks on \"Abbruch\"")
            wait = found[0] if isinstance(found, list) else 0
            os.kill(program.pid, signal.SIGSTOP)
            try:
                self.poll(lambda: road.all_stopped(program.pid), "the program did not stop at SIGSTOP")
                if self.windows(WAIT_TITLE) != [wait]:
                    continue    # closed just before the hold
                x, y, w, h = self.geometry(wait)
                if not clicks:
                    self.x(*self.crop_command(x, y, w, h, os.path.join(self.out, "print_wait.png")), check=True)
                self.x("xdotool", "mousemove", str(x + w // 2), str(y + h - 38 + 19), "click", "1", check=True)
                clicks += 1
            finally:
                os.kill(program.pid, signal.SIGCONT)
            try:
                self.poll(lambda: not self.windows(WAIT_TITLE), "", timeout=5)
            except StepFailed:
                pass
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
