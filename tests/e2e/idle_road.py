#!/usr/bin/python3
"""The idle program sleeps, through the real program under Xvfb and openbox.

idle_road.py PROGRAM OUTDIR [--seconds N] [--bound IDLE,CARET]

The program is left alone in every window a user reaches, in turn: each page of the setup
wizard, the start box of the trace log ("Bestätigen"), the main window, the about window, the
settings window, a message box over the main window (the question before a category is deleted,
answered "Nein"), the folder chooser, the new-archive dialog and the box after its scan, the
archive information, the search, an input dialog (a new category), each step of the
find-new-files window and its list of the files left, the main window with an archive open,
the print window's question, the preview and the print dialog on a printer of the road's own
cupsd. In each state the wake-ups of all its threads (voluntary context
switches, from /proc) are counted over N seconds (default 4). A state that wakes more often a
second than its bound fails: IDLE (default 1.5) where no text caret blinks, CARET (default 4)
where one does (about twice a second); the bounds leave room for a loaded machine and still
catch a loop that naps, polls or paints without end.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import re
import socket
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
FIND_TITLE = "Neue Dateien finden"
WHAT_TITLE = "Was wollen Sie drucken?"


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


class PrivateCups:
    """A cupsd of the road's own on a free loopback port with one raw queue that prints into a
    file, so that the print dialog has a printer to offer."""

    def __init__(self, root):
        self.root = root
        self.proc = None
        self.server = None

    def start(self):
        if not os.path.exists("/usr/sbin/cupsd"):
            return False
        r = self.root
        for sub in ("conf", "spool", "cache", "state", "log", "tmp", "out", "bin/backend"):
            os.makedirs(os.path.join(r, sub), exist_ok=True)
        for sub in ("filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"):
            if os.path.exists("/usr/lib/cups/" + sub):
                os.symlink("/usr/lib/cups/" + sub, os.path.join(r, "bin", sub))
        backend = os.path.join(r, "bin/backend/tofile")
        with open(backend, "w") as f:
            f.write('#!/bin/sh\n[ $# -eq 0 ] && exit 0\nout="${DEVICE_URI#tofile:}"\n'
                    'if [ $# -ge 6 ]; then cat "$6" > "$out"; else cat > "$out"; fi\n')
        os.chmod(backend, 0o700)
        for d in (r, os.path.join(r, "bin"), os.path.join(r, "bin/backend")):
            os.chmod(d, 0o755)
        with socket.socket() as sock:
            sock.bind(("127.0.0.1", 0))
            port = sock.getsockname()[1]
        self.server = "127.0.0.1:%d" % port
        with open(os.path.join(r, "conf/cupsd.conf"), "w") as f:
            f.write("Listen %s\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing Off\n"
                    "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                    "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                    "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n" % self.server)
        with open(os.path.join(r, "conf/cups-files.conf"), "w") as f:
            f.write("ServerRoot {0}/conf\nRequestRoot {0}/spool\nCacheDir {0}/cache\nStateDir {0}/state\n"
                    "TempDir {0}/tmp\nAccessLog {0}/log/access_log\nErrorLog {0}/log/error_log\n"
                    "PageLog {0}/log/page_log\nServerBin {0}/bin\nSystemGroup root\n".format(r))
        self.proc = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", os.path.join(r, "conf/cupsd.conf"),
                                      "-s", os.path.join(r, "conf/cups-files.conf")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + road.WAIT_SECONDS
        while time.monotonic() < end and self.proc.poll() is None:
            up = subprocess.run(["lpstat", "-h", self.server, "-r"], capture_output=True, timeout=20)
            if b"is running" in up.stdout:
                break
            time.sleep(0.2)
        else:
            return False
        subprocess.run(["lpadmin", "-h", self.server, "-p", "Buero", "-E", "-v",
                        "tofile:" + os.path.join(r, "out/Buero.prn"), "-m", "raw"],
                       capture_output=True, timeout=60)
        subprocess.run(["lpadmin", "-h", self.server, "-d", "Buero"], capture_output=True, timeout=60)
        listed = subprocess.run(["lpstat", "-h", self.server, "-p", "Buero"], capture_output=True, timeout=20)
        return b"enabled" in listed.stdout

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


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

    def make_env(self):
        super().make_env()
        # The program reaches no printer but the road's own.
        self.cups = PrivateCups(os.path.join(self.out, "cups"))
        try:
            started = self.cups.start()
        except (OSError, subprocess.SubprocessError):
            started = False
        if started:
            self.env["CUPS_SERVER"] = self.cups.server
        else:
            self.cups.stop()
            self.cups = None

    def stop(self):
        super().stop()
        if getattr(self, "cups", None):
            self.cups.stop()

    def pixel(self, win, x, y):
        """The colour at a point of a window, as "RRGGBB"."""
        wx, wy, _, _ = self.geometry(win)
        out = self.x("import", "-window", "root", "-crop", "1x1+%d+%d" % (wx + x, wy + y), "-depth", "8", "txt:-")
        m = re.search(r"#([0-9A-Fa-f]{6})", out)
        return m.group(1).upper() if m else ""

    def step_find_new(self):
        """Datei, "Noch nicht gesicherte Dateien finden...": its first step, the carrier (with a
        file the archive lacks) scanned, the archive read and compared, and the list of the
        files left."""
        self.expect_active(MAIN_TITLE)
        with open(os.path.join(self.carrier, "Neu im Urlaub.txt"), "wb") as f:
            f.write(b"neu\r\n")
        self.key("alt+d", "Down", "Down", "Return")
        self.idle("the find-new-files window at its first step", FIND_TITLE, caret=True)
        win = self.window(FIND_TITLE)
        self.key("ctrl+a")
        self.type("Q:\\")
        self.key("Return")                          # step 1 scans
        self.poll(lambda: self.pixel(win, 300, 250) == "FFFFFF", "the scan of Q:\\ shows no list of archives")
        self.idle("the find-new-files window after its scan", FIND_TITLE)
        self.key("space")                           # the archive ticked
        self.click(win, 542, 113)                   # step 2: scannen, then step 3 compares
        self.poll(lambda: self.pixel(win, 60, 400) != "FFFFFF", "reading the archive shows no step 4")
        self.idle("the find-new-files window after the comparison", FIND_TITLE)
        self.click(win, 63, 518)                    # anzeigen
        left = "Neue Dateien... 1"
        self.idle("the list of the files left", left)
        self.key("Return")
        self.gone(left)
        self.expect_active(FIND_TITLE)
        self.key("alt+F4")
        self.gone(FIND_TITLE)
        self.expect_active(MAIN_TITLE)

    def step_input(self):
        """The overview's context menu: "Neue Kategorie anlegen..." asks for the name."""
        self.expect_active(MAIN_TITLE)
        self.click(self.main_window(), 66, 62)       # the category "Arbeit"
        self.x("xdotool", "click", "3", check=True)
        time.sleep(0.5)
        known = set(self.windows_like("."))
        self.key("Down", "Return")                   # Neue Kategorie anlegen...
        self.poll(lambda: int(self.x("xdotool", "getactivewindow").strip() or 0) not in known,
                  "no input dialog came up in front")
        dialog = self.active()
        self.idle("the input dialog %r" % dialog, dialog, caret=True)
        self.key("Escape")
        self.gone(dialog)
        self.expect_active(MAIN_TITLE)

    def step_archive_view(self):
        """The archive opened from the overview, and the caret in its description memo."""
        self.expect_active(MAIN_TITLE)
        self.click(self.main_window(), 150, 62 + 7 * 17)   # URLAUB below the open category "Neu"
        self.key("Return")
        self.poll(self.memo_shown, "the archive did not open")
        self.idle("the main window with an archive open", MAIN_TITLE)
        _, _, w, h = self.geometry(self.main_window())
        self.click_main(w // 2, h - 30)              # the description memo
        self.idle("the main window with the caret in the description", MAIN_TITLE, caret=True)

    def step_print(self):
        """In the archive the print button asks what to print; then the preview and its print
        dialog on the road's printer."""
        self.expect_active(MAIN_TITLE)
        self.click_main(79, 34)
        self.idle("the print window's question", WHAT_TITLE)
        self.key("Return")
        preview = self.poll(lambda: self.active() if self.active().endswith("Druckvorschau") else None,
                            "no print preview came up")
        self.idle("the print preview", preview)
        if not self.cups:
            print("  SKIPPED the print dialog: the road's own cupsd could not be started")
            self.key("Escape")
            self.gone(preview)
            self.expect_active(MAIN_TITLE)
            return
        known = set(self.windows_like("."))
        self.key("alt+d")                           # drucken
        self.poll(lambda: int(self.x("xdotool", "getactivewindow").strip() or 0) not in known,
                  "no print dialog came up in front")
        dialog = self.active()
        if dialog in ("Information", "Fehler"):
            raise StepFailed("the print button shows the box %r, no print dialog" % self.box_text(dialog))
        self.idle("the print dialog %r" % dialog, dialog, caret=True)
        self.key("Escape")
        self.expect_active(preview)
        self.key("Escape")
        self.gone(preview)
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
            (10, "idle with an input dialog", self.step_input),
            (11, "idle in each step of the find-new-files window", self.step_find_new),
            (12, "idle with an archive open", self.step_archive_view),
            (13, "idle with the print window, its preview and the print dialog", self.step_print),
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
