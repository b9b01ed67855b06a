#!/usr/bin/python3
"""The idle program sleeps, through the real program under Xvfb and openbox.

idle_road.py PROGRAM OUTDIR [--seconds N] [--bound MAIN,SETTINGS,BOX]

After the setup of the user's road (road.py) the program is left alone with the start box of
the trace log ("Bestätigen"), with the main window, with the settings window over it and with
a message box over it (the question before a category is deleted, answered "Nein"); in each
state the wake-ups of all its threads (voluntary context switches, from /proc) are counted
over N seconds (default 4). A state that wakes more often a second than its bound fails
(default 1.5,4,1.5, the last for both boxes: an idle window wakes at most once a second, the
settings window's blinking caret about twice; the bounds leave room for a loaded machine and
still catch a loop that naps or polls, such as the instance socket asked twice a second).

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


def wakeups(pid):
    """The voluntary context switches of all threads of the process so far."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        raise StepFailed("the program ended")
    for t in tasks:
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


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
    bounds = (1.5, 4.0, 1.5)
    figures = None

    def rest_pointer(self):
        """The pointer rests on the root window beside the program's windows, and the hint or
        repaint its last move started is over before the count."""
        self.x("xdotool", "mousemove", "1275", "1015", check=True)
        time.sleep(1.5)

    def program_pid(self):
        pids = self.pids_of(self.installed)
        if len(pids) != 1:
            raise StepFailed("%d copies of the installed program run" % len(pids))
        return pids[0]

    def count(self, state, title, bound):
        """Wake-ups a second while `title` stays the active window. A count above the bound is
        taken once more: the window manager's last events after a window came up end, a loop
        that naps or polls stays."""
        for attempt in (1, 2):
            rate = self.count_once(state, title)
            if rate <= bound:
                return
            print("  above the bound of %.1f a second%s" % (bound, ", counted once more" if attempt == 1 else ""))
        raise StepFailed("idle with %s the program wakes %.1f times a second (bound %.1f)" % (state, rate, bound))

    def count_once(self, state, title):
        self.expect_active(title)
        self.rest_pointer()
        pid = self.program_pid()
        before, cpu, start = wakeups(pid), cpu_seconds(pid), time.monotonic()
        time.sleep(self.seconds)
        after, cpu, took = wakeups(pid), cpu_seconds(pid) - cpu, time.monotonic() - start
        if self.active() != title:
            raise StepFailed("the window %r lost the focus during the count (%r is active)" % (title, self.active()))
        rate = (after - before) / took
        self.figures.append((state, after - before, took, rate, cpu / took))
        print("  %s: %d wake-ups in %.1f s, %.1f a second, %.2f %% of a core"
              % (state, after - before, took, rate, 100 * cpu / took))
        return rate

    def step_box(self):
        """The restart with the trace log: its start box stands alone. A second start while
        another program has the focus brings the box to the front."""
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.start(self.installed, "/L", name="idle-box")
        self.count("the start box", BOX_TITLE, self.bounds[2])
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
        self.count("the main window", MAIN_TITLE, self.bounds[0])

    def step_settings(self):
        self.expect_active(MAIN_TITLE)
        self.key("alt+k", "Return")     # Konfigurieren, Einstellungen...
        self.count("the settings window", SETTINGS_TITLE, self.bounds[1])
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
        self.count("a message box over the main window", WARNING_TITLE, self.bounds[2])
        self.key("Tab", "Return")                    # Nein, danke
        self.gone(WARNING_TITLE)
        self.expect_active(MAIN_TITLE)

    def run(self):
        self.figures = []
        return self.walk(self.steps())

    def steps(self):
        return [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "idle with the start box", self.step_box),
            (3, "idle with the main window", self.step_main),
            (4, "idle with the settings window", self.step_settings),
            (5, "idle with a message box over the main window", self.step_warning),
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
    if len(rest) != 2 or len(opts["bounds"]) != 3:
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
