#!/usr/bin/python3
"""The first tool-button click after entering a large folder, through the real program under
Xvfb and openbox.

click_road.py PROGRAM OUTDIR

After the setup of the user's road (road.py), an archive whose folder GROSS holds 550 files is
opened from the command line. A search runs to its hits and is closed with Escape; then a
double click enters GROSS (behind "Bitte warten..."), and a click on the tool bar's print
button must bring up "Was wollen Sie drucken?". The same once more after a scan of a carrier
(a new archive). A click that went to the file list instead sorts it and shows no dialog.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

TITLE = "Gross"
FILES = 550
SEARCH_TITLE = "Text oder Datei suchen..."
PRINT_TITLE = "Was wollen Sie drucken?"


class ClickRoad(road.Road):
    def open_large(self):
        """The program ends and starts again with the large archive of its collection."""
        self.open_large_folder_archive(TITLE, FILES, 4, "large-%d" % len(self.procs))

    def enter_and_print(self, after):
        """A double click on GROSS, the row below ".." in the archive's root; then the print button."""
        self.expect_active(MAIN_TITLE)
        self.enter_large_folder()
        self.click_main(79, 34)              # the print button of the tool bar
        try:
            self.expect_active(PRINT_TITLE)
        except StepFailed:
            raise StepFailed("after %s the click on the print button brought no dialog (the active window "
                             "is %r)" % (after, self.active()))
        self.key("Escape")
        self.gone(PRINT_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_after_search(self):
        self.open_large()
        self.key("ctrl+f")
        self.expect_active(SEARCH_TITLE)
        self.click(self.window(SEARCH_TITLE), 150, 19)   # the search field
        self.key("ctrl+a")
        self.type("datei")
        self.key("Return")
        self.poll(lambda: not self.windows("Bitte warten...") and not self.windows("Information"),
                  "the search did not end")
        self.expect_active(SEARCH_TITLE)
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.enter_and_print("a search")

    def step_after_scan(self):
        self.open_large()
        self.key("ctrl+n")
        self.expect_active("Verzeichnis wählen...")
        self.key("End")               # the last drive: Q: URLAUB
        self.key("alt+o")
        self.expect_active("Neues Archiv erstellen")
        self.type("Urlaub")
        self.key("alt+o")
        self.expect_active("Information")
        self.key("Return")
        self.gone("Information")
        # The overview shows the new archive selected in "Neu", Gross above it.
        self.expect_active(MAIN_TITLE)
        self.key("Up", "Return")
        self.poll(self.memo_shown, "Return on Gross did not open it")
        self.enter_and_print("a scan")

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "print button after a search and a large folder", self.step_after_search),
            (3, "print button after a scan and a large folder", self.step_after_scan),
        ]
        return self.walk(steps)


def main():
    return road.run_plain(ClickRoad, __doc__, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
