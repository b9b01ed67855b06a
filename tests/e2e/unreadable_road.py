#!/usr/bin/python3
"""Folders the user may not read, through the real program under Xvfb and openbox.

unreadable_road.py PROGRAM OUTDIR

After the setup of the user's road (road.py), the program runs without root's override of file
modes. Step 1 of "Noch nicht gesicherte Dateien finden" scans a source folder that holds a
folder of mode 000: the step ends with a box that names that folder, and the trace log has a
line for it; with two such folders the box gives their number and the first. The folder
chooser opened on such a folder says it cannot be read and logs it.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

FIND_TITLE = "Neue Dateien finden"
CHOOSER_TITLE = "Verzeichnis wählen..."
# Run as root, the program drops root's override of file modes.
NO_OVERRIDE = (["setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                "--inh-caps", "-dac_override,-dac_read_search", "--"] if os.geteuid() == 0 else [])


def modes_hold(out):
    """Whether a folder of mode 000 refuses the program here."""
    probe = os.path.join(out, "probe")
    os.makedirs(probe, exist_ok=True)
    os.chmod(probe, 0)
    try:
        return road.subprocess.run(NO_OVERRIDE + ["ls", probe], capture_output=True).returncode != 0
    except OSError:
        return False
    finally:
        os.chmod(probe, 0o755)


class UnreadableRoad(road.Road):
    def start(self, path, *args, name):
        log = open(os.path.join(self.out, name + ".out"), "w")
        p = road.subprocess.Popen(NO_OVERRIDE + [path, *args], cwd=os.path.dirname(path), env=self.env,
                                  stdout=log, stderr=road.subprocess.STDOUT)
        self.procs.append(p)
        return p

    def make_source(self):
        """Q:\\Quelle: three files beside zu\\ (mode 000, three more) and, for the second scan,
        auch\\ (mode 000, one more)."""
        src = os.path.join(self.carrier, "Quelle")
        for name in ("a.txt", "b.txt", "c.txt", "zu/d.txt", "zu/e.txt", "zu/f.txt", "zz/auch/g.txt"):
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"x" * 10)
        self.locked = [os.path.join(src, "zu")]
        os.chmod(self.locked[0], 0)

    def unlock(self):
        for d in getattr(self, "locked", []):
            os.chmod(d, 0o755)

    def log_lines(self, text):
        return self.trace_lines(text)

    def open_find_new(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+d")             # the menu opens on its first item
        self.key("Down", "Down")      # "Noch nicht gesicherte Dateien finden..."
        self.key("Return")
        self.expect_active(FIND_TITLE)

    def scan(self, path):
        """Step 1 on path, typed into "Lokaler Pfad" and run by Return."""
        self.click(self.window(FIND_TITLE), 300, 33)   # the field "Lokaler Pfad"
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")

    def step_find_new(self):
        self.make_source()
        self.open_find_new()
        self.scan("Q:\\Quelle")
        try:
            self.expect_active("Information")
        except StepFailed:
            raise StepFailed("step 1 left out the unreadable folder zu\\ without a word")
        text = self.box_text("Information")
        want = "Das Verzeichnis Q:\\Quelle\\zu\\ konnte nicht gelesen werden. Seine Dateien fehlen in der Liste."
        if want not in text:
            raise StepFailed("the box after step 1 says %r" % text)
        self.key("Return")
        self.gone("Information")
        if self.log_lines("Verzeichnis nicht lesbar: Q:\\Quelle\\zu\\") != 1:
            raise StepFailed("the trace log has no line for the unreadable folder zu\\")

        # Two unreadable folders: their number and the first.
        second = os.path.join(self.carrier, "Quelle", "zz", "auch")
        os.chmod(second, 0)
        self.locked.append(second)
        self.expect_active(FIND_TITLE)
        self.scan("Q:\\Quelle")
        self.expect_active("Information")
        text = self.box_text("Information")
        want = ("2 Verzeichnisse konnten nicht gelesen werden, zuerst Q:\\Quelle\\zu\\. Ihre Dateien fehlen "
                "in der Liste.")
        if want not in text:
            raise StepFailed("the box after step 1 with two unreadable folders says %r" % text)
        self.key("Return")
        self.gone("Information")
        if self.log_lines("Verzeichnis nicht lesbar: Q:\\Quelle\\zz\\auch\\") != 1:
            raise StepFailed("the trace log has no line for the unreadable folder zz\\auch\\")

    def step_chooser(self):
        """The folder button of "Lokaler Pfad" (F4) on the unreadable folder."""
        self.expect_active(FIND_TITLE)
        self.click(self.window(FIND_TITLE), 300, 33)   # the field "Lokaler Pfad"
        self.key("ctrl+a")
        self.type("Q:\\Quelle\\zu\\")
        before = self.log_lines("Verzeichnis nicht lesbar: Q:\\Quelle\\zu\\")
        self.key("F4")
        self.expect_active("Information")
        text = self.box_text("Information")
        if "Der Ordner Q:\\Quelle\\zu\\ kann nicht gelesen werden." not in text:
            raise StepFailed("the folder chooser on an unreadable folder says %r" % text)
        self.key("Return")
        self.gone("Information")
        self.expect_active(CHOOSER_TITLE)
        if self.log_lines("Verzeichnis nicht lesbar: Q:\\Quelle\\zu\\") != before + 1:
            raise StepFailed("the folder chooser does not log the unreadable folder")
        self.key("Escape")
        self.gone(CHOOSER_TITLE)
        self.expect_active(FIND_TITLE)
        self.key("Escape")
        self.gone(FIND_TITLE)

    def run(self):
        if not modes_hold(self.out):
            print("SKIPPED: file modes do not hold for the program here")
            return road.SKIP
        try:
            return self.walk([
                (1, "first start, setup wizard, installed copy", self.step1_setup),
                (2, "find new files in a source with unreadable folders", self.step_find_new),
                (3, "the folder chooser on an unreadable folder", self.step_chooser),
            ])
        finally:
            self.unlock()


if __name__ == "__main__":
    sys.exit(road.run_plain(UnreadableRoad, __doc__, sys.argv[1:]))
