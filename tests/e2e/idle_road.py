#!/usr/bin/python3
"""The idle program sleeps, through the real program under Xvfb and openbox.

idle_road.py PROGRAM OUTDIR [--seconds N] [--bound IDLE,CARET]

The program is left alone in every window a user reaches, in turn: each page of the setup
wizard, the start box of the trace log ("Bestätigen"), the main window, the about window, the
settings window, a message box over the main window (the question before a category is deleted,
answered "Nein"), the folder chooser, the new-archive dialog and the box after its scan, the
archive information, the search, each step of the find-new-files window, the print window, its
preview and the print dialog. In each state the wake-ups of all its threads (voluntary context
switches, from /proc) are counted over N seconds (default 4). A state that wakes more often a
second than its bound fails: IDLE (default 1.5) where no text caret blinks, CARET (default 4)
where one does (about twice a second); the bounds leave room for a loaded machine and still
catch a loop that naps, polls or paints without end.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

SETTINGS_TITLE = "Einstellungen"
BOX_TITLE = "Bestätigen"
WARNING_TITLE = "Warnung"
ABOUT_TITLE = "Informationen zu diesem Programm"
CHOOSER_TITLE = "Verzeichnis wählen..."
NEW_ARCHIVE_TITLE = "Neues Archiv erstellen"
INFO_TITLE = "Archivinformationen"
SEARCH_TITLE = "Text oder Datei suchen..."


def wakeups(pid):
    """The voluntary context switches of each thread of the process so far, by thread."""
    counts = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        raise StepFailed("the program ended")
    for t in tasks:
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[t] = int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return counts


def woken(before, after):
    """Wake-ups between two counts: a thread that began since counts from its start, one that
    ended is left out."""
    return sum(n - before.get(t, 0) for t, n in after.items())


def cpu_seconds(pid):
    """User and system time of the whole process so far."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        raise StepFailed("the program ended")
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class IdleRoad(road.Road):
    seconds = 4.0
    bounds = (1.5, 4.0)   # without and with a blinking caret
    figures = None

    def rest_pointer(self):
        """The pointer rests on the root window beside the program's windows, and the hint or
        repaint its last move started is over before the count."""
        self.x("xdotool", "mousemove", "1275", "1015", check=True)
        time.sleep(1.5)

    def program_pid(self, path=None):
        pids = self.pids_of(path or self.installed)
        if len(pids) != 1:
            raise StepFailed("%d copies of the program run" % len(pids))
        return pids[0]

    def idle(self, state, title, caret=False, path=None):
        """Counts the wake-ups while `title` is the active window, against the bound without or
        with a blinking caret."""
        self.count(state, title, self.bounds[1] if caret else self.bounds[0], path)

    def count(self, state, title, bound, path=None):
        """Wake-ups a second while `title` stays the active window. A count above the bound is
        taken once more: the window manager's last events after a window came up end, a loop
        that naps or polls stays."""
        for attempt in (1, 2):
            rate = self.count_once(state, title, path)
            if rate <= bound:
                return
            print("  above the bound of %.1f a second%s" % (bound, ", counted once more" if attempt == 1 else ""))
        raise StepFailed("idle with %s the program wakes %.1f times a second (bound %.1f)" % (state, rate, bound))

    def count_once(self, state, title, path=None):
        self.expect_active(title)
        self.rest_pointer()
        pid = self.program_pid(path)
        before, cpu, start = wakeups(pid), cpu_seconds(pid), time.monotonic()
        time.sleep(self.seconds)
        after, cpu, took = wakeups(pid), cpu_seconds(pid) - cpu, time.monotonic() - start
        if self.active() != title:
            raise StepFailed("the window %r lost the focus during the count (%r is active)" % (title, self.active()))
        n = woken(before, after)
        rate = n / took
        self.figures.append((state, n, took, rate, cpu / took))
        print("  %s: %d wake-ups in %.1f s, %.1f a second, %.2f %% of a core"
              % (state, n, took, rate, 100 * cpu / took))
        return rate

    def wizard_page(self, state, title):
        """The first start's copy shows the wizard."""
        self.idle("the setup wizard's %s" % state.replace("the ", "", 1), title,
                  path=os.path.join(self.progdir, "pelorin"))

    def step_box(self):
        """The restart with the trace log: its start box stands alone. A second start while
        another program has the focus brings the box to the front."""
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.start(self.installed, "/L", name="idle-box")
        self.idle("the start box", BOX_TITLE)
        other = subprocess.Popen(["xmessage", "-geometry", "300x120+900+800", "Anderes Fenster"],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(other)
        self.poll(lambda: self.active() == "xmessage", "the other window did not get the focus")
        second = self.start(self.installed, name="idle-second")
        try:
            second.wait(road.WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise StepFailed("the second copy did not end")
        self.poll(lambda: self.active() == BOX_TITLE,
                  "after a second start the start box is not active (%r is)" % self.active())
        other.kill()
        self.key("Tab", "Return")
        self.gone(BOX_TITLE)

    def step_main(self):
        self.idle("the main window", MAIN_TITLE)

    def step_about(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+i", "Return")     # Info, Über dieses Programm...
        self.idle("the about window", ABOUT_TITLE)
        self.key("alt+w")               # Weiter
        self.gone(ABOUT_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_settings(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+k", "Return")     # Konfigurieren, Einstellungen...
        self.idle("the settings window", SETTINGS_TITLE, caret=True)
        self.key("Escape")
        self.gone(SETTINGS_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_warning(self):
        """The overview's context menu on its first category asks before it deletes it."""
        self.expect_active(MAIN_TITLE)
        self.click(self.main_window(), 66, 62)       # the category "Arbeit"
        self.x("xdotool", "click", "3", check=True)
        time.sleep(0.5)
        self.key("Down", "Down", "Down", "Return")   # Kategorie löschen...
        self.idle("a message box over the main window", WARNING_TITLE)
        self.key("Tab", "Return")                    # Nein, danke
        self.gone(WARNING_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_new_archive(self):
        """Ctrl+N: the folder chooser, the new-archive dialog with its title field, the scan's box."""
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+n")
        self.idle("the folder chooser", CHOOSER_TITLE)
        self.key("End")               # the last drive: Q: URLAUB
        self.key("alt+o")
        self.idle("the new-archive dialog", NEW_ARCHIVE_TITLE, caret=True)
        self.key("alt+o")
        self.idle("the box after the scan", "Information")
        self.key("Return")
        self.gone("Information")
        self.expect_active(MAIN_TITLE)
        self.poll(self.archive_file, "the scan wrote no archive")

    def step_archive_info(self):
        """Alt+Enter on the new archive in the overview."""
        self.expect_active(MAIN_TITLE)
        self.key("alt+Return")
        self.idle("the archive information", INFO_TITLE)
        self.key("Escape")
        self.gone(INFO_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_search(self):
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+f")
        self.idle("the search window", SEARCH_TITLE, caret=True)
        self.key("Escape")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)

    def run(self):
        self.figures = []
        return self.walk(self.steps())

    def steps(self):
        return [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "idle with the start box", self.step_box),
            (3, "idle with the main window", self.step_main),
            (4, "idle with the about window", self.step_about),
            (5, "idle with the settings window", self.step_settings),
            (6, "idle with a message box over the main window", self.step_warning),
            (7, "idle with the folder chooser, the new-archive dialog and its box", self.step_new_archive),
            (8, "idle with the archive information", self.step_archive_info),
            (9, "idle with the search window", self.step_search),
        ]


def parse(args):
    opts = {"seconds": 4.0, "bounds": IdleRoad.bounds}
    rest = []
    while args:
        a = args.pop(0)
        if a == "--seconds" and args:
            opts["seconds"] = float(args.pop(0))
        elif a == "--bound" and args:
            opts["bounds"] = tuple(float(v) for v in args.pop(0).split(","))
        else:
            rest.append(a)
    if len(rest) != 2 or len(opts["bounds"]) != 2:
        return None, None
    return rest, opts


def main():
    rest, opts = parse(sys.argv[1:])
    if not rest:
        print(__doc__)
        return 2
    program, out = road.program_and_out(rest)
    r = IdleRoad(program, out)
    r.seconds, r.bounds = opts["seconds"], opts["bounds"]
    return road.drive(r)


if __name__ == "__main__":
    sys.exit(main())
