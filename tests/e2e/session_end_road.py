#!/usr/bin/python3
"""The end of a session through the real program under Xvfb and openbox.

session_end_road.py PROGRAM OUTDIR [--session-manager HELPER] [--only CASE]...

Each case starts the program in a data folder of its own as a user has it (the setup done,
two archives in the category "Filme"), renames "Filme" to "Kino" (F6), drags one archive
into "Musik" and types a description into the other, opened, without saving. Then the
session ends: SIGTERM (twice in a row) or SIGHUP from a second process,
or the X server ends under the program. Afterwards the ini file holds the rename and the
move, the archive the description, the trace log its closing lines, and the next start is
not handed over to a copy that is gone. A session manager (HELPER, a small one on libSM)
ends the session too: where it lets the program ask, the save question shows ("Abbrechen"
cancels the logout, "Ja" saves), where it does not, the archive is saved without a box; its die
runs the same end. A logout cancelled after its answer keeps what is typed afterwards at the
next die; a checkpoint asks nothing and writes nothing; the manager killed after the day's work
(a scan too) ends the run as a lost display does; a manager that is gone is not waited for. Then the main window is closed from its title bar
while a scan runs: the new archive gets its index entry and its category. SIGTERM
while the start's box is up ends the run and leaves the ini file as it was. Last, SIGTERM while
the find-new-files window copies 20,000 files stops the copy after the file at hand, with the
copies whole, no temporary file and the window's typed target path kept, and a click on the
window's status bar stops such a copy at once.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed, cp1252  # noqa: E402

DATE = "24.03.03 09:05"
DESCRIPTION = "Abends am Strand, 30° und große Wellen"
KEY = "\\STRAND.JPG"
WAIT_TITLE = "Bitte warten..."
SCAN_TITLE = "Stapel Übung"


def write_archive(path, label, kat, names):
    """A small archive as the scan writes it: the root with the files `names`."""
    out = ["PLR-Datei erstellt mit Pelorin https://www.pelorin.de",
           "Source:Q:\\|ID:1234-5678|Label:%s|TYPE:3|Free:1000|Size:90000000|"
           "Create:24.03.2003  9:05:07|Kat:%s|FilIn:*.*|FilEx:|EmptyDir:0|Changed:1" % (label, kat),
           "\\", ""]
    out += ["%13d %s %s" % (100 + i, DATE, n) for i, n in enumerate(names)]
    out.append("")
    out.append("-------- https://www.pelorin.de")
    with open(path, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("cp1252"))


def read_ini(path):
    """Sections of a 1252 ini file: {section: {key: value}}; raises on a torn file."""
    with open(path, "rb") as f:
        text = f.read().decode("cp1252")
    sections, current = {}, None
    for line in text.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            k, v = line.split("=", 1)
            current[k] = v
        elif line.strip():
            raise StepFailed("the ini file holds the stray line %r" % line)
    return sections


def index_of(ini):
    """{archive name: category} of the ini's collection index."""
    count = int(ini.get("Gruppe", {}).get("Anzahl", "-1"))
    return {ini["File%d" % n]["Name"]: ini["File%d" % n].get("Gruppe", "")
            for n in range(count + 1) if "File%d" % n in ini}


class TestSessionManager:
    """The helper session manager: its ICE address, its report lines, its commands."""

    def __init__(self, helper, log):
        self.p = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=log, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self.address = self.expect("address ")[len("address "):]

    def _read(self):
        for line in self.p.stdout:
            self.lines.put(line.rstrip("\n"))

    def expect(self, prefix, timeout=road.WAIT_SECONDS):
        """The next report line starting with `prefix` (earlier ones are kept in `seen`)."""
        end = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.monotonic()))
            except queue.Empty:
                raise StepFailed("the session manager did not report %r (it said %r)" % (prefix, self.seen))
            self.seen.append(line)
            if line.startswith(prefix):
                return line

    def seen_now(self, prefix):
        """A report line starting with `prefix` that has come by now, without waiting."""
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                break
        return next((l for l in self.seen if l.startswith(prefix)), None)

    def send(self, command):
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()

    def stop(self):
        self.p.stdin.close()
        self.p.wait(road.WAIT_SECONDS)


def end_signal_takers(pid):
    """The threads of pid that do not block SIGTERM or SIGHUP."""
    takers = []
    for tid in sorted(int(t) for t in os.listdir("/proc/%d/task" % pid)):
        try:
            with open("/proc/%d/task/%d/status" % (pid, tid)) as f:
                blocked = int(re.search(r"^SigBlk:\s*([0-9a-f]+)", f.read(), re.M).group(1), 16)
        except OSError:
            continue    # ended meanwhile
        ends = (1 << (signal.SIGTERM - 1)) | (1 << (signal.SIGHUP - 1))
        if blocked & ends != ends:
            takers.append(tid)
    return takers


def thread_name(pid, tid):
    try:
        with open("/proc/%d/task/%d/comm" % (pid, tid)) as f:
            return f.read().strip()
    except OSError:
        return "?"


class SessionEndRoad(road.Road):
    only = ()
    session_manager = None

    # ---- a data folder as a user has it -------------------------------------------------

    def prepare(self, case):
        """The program in a folder of its own, set up, with two archives in "Filme"."""
        folder = os.path.join(self.out, case)
        os.makedirs(folder)
        program = os.path.join(folder, "pelorin")
        try:
            os.link(self.program, program)
        except OSError:
            shutil.copy2(self.program, program)
        write_archive(os.path.join(folder, "Urlaub.plr"), "URLAUB", "Filme", ["Strand.jpg", "Hafen.jpg"])
        write_archive(os.path.join(folder, "Sommer.plr"), "SOMMER", "Filme", ["Garten.jpg"])
        lines = ["[Lizenzvertrag]", "Lizenzvertrag=akzeptiert",
                 "[FensterMainform]", "Links=60", "VonOben=40", "Breite=800", "Hoehe=600",
                 "[Gruppe]", "Namen=Arbeit#Festplatte#Filme#Freunde#Musik#Neu#Magazin#Sicherung#Spiele#Treiber#ZIP#",
                 "Anzahl=1",
                 "[File0]", "Name=URLAUB", "Gruppe=FILME",
                 "[File1]", "Name=SOMMER", "Gruppe=FILME", ""]
        with open(os.path.join(folder, "Pelorin.ini"), "wb") as f:
            f.write("\r\n".join(lines).encode("cp1252"))
        return folder, program

    def start_program(self, program, name):
        p = self.start(program, "/L", name=name)
        self.answer_log_box()
        self.expect_active(MAIN_TITLE)
        return p

    # ---- the user's edits -----------------------------------------------------------------

    def tree_row(self, n):
        """Window point of the n-th visible row of the overview's tree (rows of 17 pixels)."""
        return (60, 61 + 17 * n)

    def expand(self, n):
        """A click on the plus box of the n-th row."""
        self.click(self.main_window(), 7, self.tree_row(n)[1])
        time.sleep(0.8)   # the next press is no double click

    def edits(self):
        """Rename "Filme" to "Kino", drag "Sommer" into "Musik", open "Urlaub" and describe a
        file without saving."""
        main = self.main_window()
        # Rows: Arbeit, Festplatte, Filme (closed), Freunde, ...
        self.click(main, *self.tree_row(2))
        self.key("F6")
        self.expect_active("Kategorie umbenennen")
        self.key("ctrl+a")
        self.type("Kino")
        self.key("Return")
        self.gone("Kategorie umbenennen")
        self.expect_active(MAIN_TITLE)
        # Sorted: Arbeit, Festplatte, Freunde, Kino (opened: Sommer, Urlaub), Magazin, Musik.
        self.expand(3)
        x, y = self.tree_row(4)
        tx, ty = self.tree_row(7)
        self.x("xdotool", "mousemove", "--window", str(main), str(x), str(y), "mousedown", "1", check=True)
        for step in range(1, 11):
            self.x("xdotool", "mousemove", "--window", str(main), str(x + step),
                   str(y + (ty - y) * step // 10), check=True)
            time.sleep(0.05)
        self.x("xdotool", "mouseup", "1", check=True)
        time.sleep(0.8)
        # The tree keeps Kino open: Kino (opened: Urlaub), Magazin, Musik (opened: Sommer).
        self.click(main, *self.tree_row(4))
        self.key("Return")            # opens Urlaub
        self.poll(self.memo_shown, "Return on Urlaub did not open the archive")
        self.key("Home", "Down", "Down")   # .. -> Hafen.jpg -> Strand.jpg
        _, _, w, h = self.geometry(main)
        self.click_main(w // 2, h - 30)    # the memo
        self.type(DESCRIPTION)
        text = self.memo_text()
        if text != DESCRIPTION:
            raise StepFailed("the memo holds %r after typing" % text)

    def memo_shown(self):
        x, y, w, h = self.geometry(self.main_window())
        out = self.x("import", "-window", "root", "-crop", "1x1+%d+%d" % (x + w // 2 + 100, y + h - 50),
                     "-depth", "8", "txt:-")
        return "#000000" in out

    # ---- what the end kept ---------------------------------------------------------------

    def expect_kept(self, folder, how, described=True, description=DESCRIPTION):
        ini = read_ini(os.path.join(folder, "Pelorin.ini"))
        names = ini.get("Gruppe", {}).get("Namen", "")
        cats = names.split("#")
        if "Kino" not in cats or "Filme" in cats:
            raise StepFailed("after %s the ini's category list is %r: the rename is lost" % (how, names))
        index = index_of(ini)
        if index.get("SOMMER") != "MUSIK" or index.get("URLAUB") != "KINO":
            raise StepFailed("after %s the ini's index is %r (SOMMER should be in MUSIK, URLAUB in KINO)"
                             % (how, index))
        with open(os.path.join(folder, "Urlaub.plr"), "rb") as f:
            data = f.read()
        if (cp1252(KEY + "\r\n " + description + "\r\n") in data) != described:
            raise StepFailed("after %s the archive %s the typed description"
                             % (how, "lacks" if described else "holds"))
        self.expect_end_lines(os.path.join(folder, "Pelorin.log"))

    def expect_next_start(self, program, case):
        """The lock is free: the next start shows its own main window."""
        p = self.start(program, name=case + "-next")
        try:
            self.expect_active(MAIN_TITLE)
        except StepFailed:
            raise StepFailed("after the end the next start shows no main window (exit %r)" % p.poll())
        if p.poll() is not None:
            raise StepFailed("after the end the next start ended at once: the lock was not released")
        self.key("alt+F4")
        self.wait_exit(program, "the next start did not end")

    # ---- the cases -------------------------------------------------------------------------

    def signal_case(self, case, signals):
        folder, program = self.prepare(case)
        p = self.start_program(program, case)
        self.edits()
        for s in signals:
            subprocess.run(["kill", "-" + s, str(p.pid)], check=True)
        self.expect_end(p, "the program did not end after SIG%s" % signals[0])
        self.expect_kept(folder, "SIG" + signals[0])
        self.expect_next_start(program, case)

    def step_sigterm(self):
        self.signal_case("sigterm", ["TERM", "TERM"])

    def step_sighup(self):
        self.signal_case("sighup", ["HUP", "TERM"])

    def expect_end(self, p, why):
        """Waits for the program p to end; StepFailed(why) when it does not."""
        try:
            p.wait(road.WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise StepFailed(why)
        if p.returncode < 0:
            raise StepFailed("the program was ended by signal %d, not by its own end" % -p.returncode)

    def new_x(self):
        """A new X server and window manager for what follows, once the old ones are gone."""
        if self.wm.poll() is None:
            self.wm.wait(road.WAIT_SECONDS)
        if not self.start_x():
            raise StepFailed("no new X server")
        self.make_env()
        self.german_keyboard()
        self.start_wm()

    def step_display_lost(self):
        folder, program = self.prepare("display")
        p = self.start_program(program, "display")
        self.edits()
        self.xvfb.terminate()
        self.xvfb.wait(road.WAIT_SECONDS)
        self.expect_end(p, "the program did not end when the X server ended")
        self.new_x()
        self.expect_kept(folder, "the end of the X server")
        self.expect_next_start(program, "display")

    def scan(self, title):
        """A new archive of Q: in "Arbeit"; its category is closed again by Left."""
        self.key("ctrl+n")
        self.expect_active("Verzeichnis wählen...")
        self.key("End")
        self.key("alt+o")
        self.expect_active("Neues Archiv erstellen")
        self.type(title)
        self.key("Tab", "Down", "Down", "Return")   # category: Neu -> Arbeit
        time.sleep(0.5)
        self.key("alt+o")
        def ended():
            if self.windows("Information") and self.active() == "Information":
                self.key("Return")
                return True
            return False
        self.poll(ended, "the scan did not end")
        self.expect_active(MAIN_TITLE)
        # The new archive is selected in the opened "Arbeit" (row 0): Left closes it.
        self.click(self.main_window(), *self.tree_row(0))
        self.key("Left")
        time.sleep(0.8)

    def session_case(self, case, scan=False):
        """The program started in a session of the helper manager, with the user's edits."""
        if not self.session_manager:
            raise StepFailed("no session manager helper given (--session-manager)")
        folder, program = self.prepare(case)
        sm = TestSessionManager(self.session_manager, open(os.path.join(self.out, case + "-sm.err"), "w"))
        env = self.env
        self.env = dict(env, SESSION_MANAGER=sm.address,
                        ICEAUTHORITY=os.path.join(folder, "iceauthority"))
        try:
            p = self.start_program(program, case)
        finally:
            self.env = env
        sm.expect("registered")
        if scan:
            self.scan("Briefe Ablage")
        self.edits()
        return folder, program, p, sm

    def end_by_die(self, case, folder, program, p, sm, described=True):
        sm.expect("die")
        self.expect_end(p, "the program did not end at the session manager's die")
        sm.stop()
        self.expect_kept(folder, "the session manager's end", described)
        with open(os.path.join(folder, "Pelorin.log"), "rb") as f:
            if b"Sitzungsende: Sitzungsmanager" not in f.read():
                raise StepFailed("the trace log does not name the session manager's end")
        self.expect_next_start(program, case)

    def step_session_asks(self):
        """A logout that lets the program ask: the save question; "Abbrechen" cancels the
        logout, the next logout's "Ja" saves and the die ends the program."""
        folder, program, p, sm = self.session_case("session-ask")
        archive = os.path.join(folder, "Urlaub.plr")
        with open(archive, "rb") as f:
            before = f.read()
        sm.send("save any")
        sm.expect("interact-request")
        self.expect_active("Warnung")
        self.x("import", "-window", "root", os.path.join(self.out, "session-question.png"))
        if "Sichern?" not in self.box_text("Warnung"):
            raise StepFailed("the logout's box says %r" % self.box_text("Warnung"))
        self.key("Escape")    # Abbrechen
        line = sm.expect("interact-done")
        if line != "interact-done cancel=1":
            raise StepFailed("\"Abbrechen\" did not cancel the logout (%r)" % line)
        self.gone("Warnung")
        self.expect_active(MAIN_TITLE)
        if p.poll() is not None:
            raise StepFailed("the program ended although the logout was cancelled")
        with open(archive, "rb") as f:
            if f.read() != before:
                raise StepFailed("the cancelled logout wrote the archive")
        sm.send("save any")
        sm.expect("interact-request")
        self.expect_active("Warnung")
        self.key("alt+j")
        line = sm.expect("interact-done")
        if line != "interact-done cancel=0":
            raise StepFailed("\"Ja\" cancelled the logout (%r)" % line)
        self.end_by_die("session-ask", folder, program, p, sm)

    def step_session_declined(self):
        """"Nein" to the logout's question: the die writes the ini and leaves the archive."""
        folder, program, p, sm = self.session_case("session-no")
        sm.send("save any")
        self.expect_active("Warnung")
        self.key("Tab", "Return")   # Nein
        line = sm.expect("interact-done")
        if line != "interact-done cancel=0":
            raise StepFailed("\"Nein\" cancelled the logout (%r)" % line)
        self.end_by_die("session-no", folder, program, p, sm, described=False)

    def step_session_without_asking(self):
        """A logout that lets nobody be asked: saved without a box, then the die's end."""
        folder, program, p, sm = self.session_case("session-none")
        sm.send("save none")
        box = []
        def done():
            box.extend(self.windows("Warnung"))
            return p.poll() is not None
        self.poll(done, "the program did not end at the logout without asking")
        if box:
            raise StepFailed("the logout without asking showed a box")
        if "save-done success=1" not in sm.seen and not sm.expect("save-done").endswith("=1"):
            raise StepFailed("the program refused the logout without asking")
        self.end_by_die("session-none", folder, program, p, sm)

    def step_session_manager_killed(self):
        """The session manager is killed after the day's work: the program ends as at a lost
        display, keeping the rename, the move and the description."""
        carrier = os.path.join(self.out, "killed-carrier")
        os.makedirs(carrier)
        for name in ("Brief.txt", "Bild.jpg"):
            open(os.path.join(carrier, name), "wb").close()
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=BRIEFE\nType=Fixed\n" % carrier)
        folder, program, p, sm = self.session_case("session-killed", scan=True)
        sm.p.kill()
        sm.p.wait(road.WAIT_SECONDS)
        self.expect_end(p, "the program did not end when its session manager was killed")
        if p.returncode != 0:
            raise StepFailed("the program ended with exit code %d when its session manager was killed"
                             % p.returncode)
        self.expect_kept(folder, "the session manager's loss")
        index = index_of(read_ini(os.path.join(folder, "Pelorin.ini")))
        if index.get("BRIEFE ABLAGE") != "ARBEIT":
            raise StepFailed("after the session manager's loss the index is %r: the scanned archive has no "
                             "entry in ARBEIT" % index)
        with open(os.path.join(folder, "Pelorin.log"), "rb") as f:
            if b"Sitzungsende: Sitzungsmanager verloren" not in f.read():
                raise StepFailed("the trace log does not name the session manager's loss")
        self.expect_next_start(program, "session-killed")

    def step_session_cancelled(self):
        """A logout answered "Nein" and then cancelled by the session: what is typed after the
        cancel is kept at the next die."""
        folder, program, p, sm = self.session_case("session-cancelled")
        sm.send("hold")
        sm.send("save any")
        sm.expect("interact-request")
        self.expect_active("Warnung")
        self.key("Tab", "Return")   # Nein
        if sm.expect("interact-done") != "interact-done cancel=0":
            raise StepFailed("\"Nein\" cancelled the logout")
        if sm.expect("save-done") != "save-done success=1":
            raise StepFailed("the logout answered \"Nein\" was refused")
        self.gone("Warnung")
        sm.send("cancel")
        self.expect_active(MAIN_TITLE)
        more = " und Sonne"
        _, _, w, h = self.geometry(self.main_window())
        self.click_main(w // 2, h - 30)    # the memo, its text selected by the check of edits()
        self.key("ctrl+End")
        self.type(more)
        if self.memo_text() != DESCRIPTION + more:
            raise StepFailed("the memo holds %r after typing on" % self.memo_text())
        sm.send("die")
        sm.expect("die")
        self.expect_end(p, "the program did not end at the die after the cancelled logout")
        sm.stop()
        self.expect_kept(folder, "the die after a cancelled logout", description=DESCRIPTION + more)

    def step_session_checkpoint(self):
        """A checkpoint neither asks nor writes the archive; the restart command names the
        program by its full path; the session goes on and its die ends the run."""
        folder, program, p, sm = self.session_case("session-checkpoint")
        archive = os.path.join(folder, "Urlaub.plr")
        with open(archive, "rb") as f:
            before = f.read()
        for style in ("any", "none"):
            sm.seen = [l for l in sm.seen if not l.startswith(("save-done", "interact-request"))]
            sm.send("checkpoint " + style)
            box = []
            def done():
                box.extend(self.windows("Warnung"))
                return box or sm.seen_now("save-done")
            self.poll(done, "the checkpoint (%s) got no answer" % style)
            if box:
                raise StepFailed("the checkpoint (%s) asked the close question" % style)
            if sm.seen_now("save-done") != "save-done success=1":
                raise StepFailed("the checkpoint (%s) was refused (%r)" % (style, sm.seen))
            if sm.seen_now("interact-request"):
                raise StepFailed("the checkpoint (%s) asked to interact" % style)
            with open(archive, "rb") as f:
                if f.read() != before:
                    raise StepFailed("the checkpoint (%s) wrote the archive" % style)
        restart = sm.seen_now("restart ")
        if restart != "restart " + program:
            raise StepFailed("the restart command given to the session is %r, not the program's full path"
                             % restart)
        if p.poll() is not None:
            raise StepFailed("the program ended at the checkpoint")
        sm.send("die")
        self.end_by_die("session-checkpoint", folder, program, p, sm)

    def step_session_stale(self):
        """SESSION_MANAGER names a manager that is gone: the program goes on without a session."""
        folder, program = self.prepare("session-stale")
        sm = TestSessionManager(self.session_manager, open(os.path.join(self.out, "session-stale-sm.err"), "w"))
        address = sm.address
        sm.stop()
        env = self.env
        self.env = dict(env, SESSION_MANAGER=address, ICEAUTHORITY=os.path.join(folder, "iceauthority"))
        started = time.monotonic()
        try:
            self.start_program(program, "session-stale")
        finally:
            self.env = env
        print("the main window after %.1f s with a stale session manager" % (time.monotonic() - started))
        with open(os.path.join(self.out, "session-stale.out"), "rb") as f:
            out = f.read()
        if b"Session management error" in out or b"Sitzungsmanager nicht erreichbar" not in out:
            raise StepFailed("the program tried the gone session manager: %r" % out)
        self.key("alt+F4")
        self.wait_exit(program, "the program did not end at alt+F4")

    def big_carrier(self):
        """Q: on a carrier of many files, so that a scan runs for a while."""
        big = os.path.join(self.out, "big")
        if not os.path.isdir(big):
            for d in range(150):
                sub = os.path.join(big, "Ordner %03d" % d)
                os.makedirs(sub)
                for i in range(1000):
                    open(os.path.join(sub, "Datei %03d.txt" % i), "wb").close()
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=STAPEL\nType=Fixed\n" % big)
        return big

    def start_scan(self):
        """A new archive of Q:\\ in "Arbeit", up to its wait window."""
        self.key("ctrl+n")
        self.expect_active("Verzeichnis wählen...")
        self.key("End")
        self.key("alt+o")
        dialog = "Neues Archiv erstellen"
        self.expect_active(dialog)
        self.type(SCAN_TITLE)
        self.key("Tab", "Down", "Down", "Return")   # category: Neu -> Arbeit
        time.sleep(0.5)
        started = time.monotonic()
        self.key("alt+o")
        self.window(WAIT_TITLE)
        print("the wait window after %.1f s" % (time.monotonic() - started))

    def step_close_during_scan(self):
        folder, program = self.prepare("scan")
        self.big_carrier()
        p = self.start_program(program, "scan")
        self.start_scan()
        # The close comes while the scan is busy, as on a machine too busy to let it end first:
        # the program is held while openbox takes the click and sends the close.
        os.kill(p.pid, signal.SIGSTOP)
        try:
            main = self.main_window()
            x, y, w, _ = self.geometry(main)
            if not self.windows(WAIT_TITLE):
                raise StepFailed("the scan ended before the close reached the program: a larger carrier is needed")
            # The close button of openbox's title bar (layout NLIMC): the rightmost.
            subprocess.run(["xdotool", "mousemove", str(x + w - 10), str(y - 10), "click", "1"],
                           env=self.env, timeout=20)
            # openbox takes requests in order: once it has set a second desktop, it has taken
            # the click before and sent the close.
            self.x("xdotool", "set_num_desktops", "2", check=True)
            self.poll(lambda: "= 2" in self.x("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"),
                      "openbox did not take the click on its close button")
        finally:
            os.kill(p.pid, signal.SIGCONT)
        self.x("xdotool", "set_num_desktops", "1")
        # The scan's end box, when it shows, is answered.
        def ended():
            if p.poll() is not None:
                return True
            if self.windows("Information") and self.active() == "Information":
                self.key("Return")
            return False
        self.poll(ended, "the program did not end after the close during the scan")
        archive = os.path.join(folder, SCAN_TITLE + ".plr")
        if not os.path.isfile(archive):
            raise StepFailed("the scan left no archive")
        with open(archive, "rb") as f:
            if b"|Kat:Arbeit|" not in f.read():
                raise StepFailed("the scanned archive lacks its category")
        index = index_of(read_ini(os.path.join(folder, "Pelorin.ini")))
        key = SCAN_TITLE.upper()
        if index.get(key) != "ARBEIT":
            raise StepFailed("after the close during the scan the index is %r: %s has no entry in ARBEIT"
                             % (index, key))
        self.expect_end_lines(os.path.join(folder, "Pelorin.log"))

    def step_display_lost_during_scan(self):
        """The X server ends while a scan runs: the program ends, and what it leaves is the whole
        archive with its index entry, as at SIGTERM, or nothing that claims to be whole."""
        folder, program = self.prepare("scanx")
        big = self.big_carrier()
        p = self.start_program(program, "scanx")
        self.start_scan()
        # Held, so the scan cannot end before its display is gone.
        os.kill(p.pid, signal.SIGSTOP)
        try:
            if not self.windows(WAIT_TITLE):
                raise StepFailed("the scan ended before the X server did: a larger carrier is needed")
            self.xvfb.terminate()
            self.xvfb.wait(road.WAIT_SECONDS)
        finally:
            os.kill(p.pid, signal.SIGCONT)
        self.expect_end(p, "the program did not end when the X server ended during the scan")
        self.new_x()
        archive = os.path.join(folder, SCAN_TITLE + ".plr")
        index = index_of(read_ini(os.path.join(folder, "Pelorin.ini")))
        key = SCAN_TITLE.upper()
        if os.path.isfile(archive):
            with open(archive, "rb") as f:
                data = f.read()
            if b"\\Ordner 149\\\r\n" not in data or b"\r\n-------- " not in data or b"|Kat:Arbeit|" not in data:
                raise StepFailed("the X server's end during the scan left an archive that is not whole")
            if index.get(key) != "ARBEIT":
                raise StepFailed("the archive was written but the index is %r: %s has no entry in ARBEIT"
                                 % (index, key))
        elif key in index:
            raise StepFailed("the index names %s, whose archive was never written" % key)
        stray = [n for n in os.listdir(folder) if n.startswith(SCAN_TITLE) and n != SCAN_TITLE + ".plr"]
        if stray:
            raise StepFailed("the X server's end during the scan left %r" % stray)
        self.expect_end_lines(os.path.join(folder, "Pelorin.log"))
        self.expect_next_start(program, "scanx")
        shutil.rmtree(big)   # 150,000 files the later steps need no more

    def pixel(self, win, x, y):
        """The colour ("#RRGGBB") of the point x, y of the window."""
        wx, wy, _, _ = self.geometry(win)
        out = self.x("import", "-window", "root", "-crop", "1x1+%d+%d" % (wx + x, wy + y), "-depth", "8", "txt:-")
        found = re.search(r"#[0-9A-F]{6}", out)
        return found.group(0) if found else None

    def start_copy(self, case, count=20000):
        """The find-new-files window copying `count` files of Q:\\Daten to Z:\\Sicherung, typed in
        as a user does, up to its first 500 copies. Returns the folder, the program, its
        process, the window, the source folder and the copies' folder."""
        folder, program = self.prepare(case)
        source = os.path.join(self.out, case + "-source")
        daten = os.path.join(source, "Daten")
        target = os.path.join(self.out, case + "-target")
        os.makedirs(daten)
        os.makedirs(os.path.join(target, "Sicherung"))
        body = bytes(range(256)) * 32
        for i in range(count):
            with open(os.path.join(daten, "Datei_%05d.txt" % i), "wb") as f:
                f.write(body[:1024 + i * 977 % 7000])
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=DATEN\nType=Fixed\n"
                    "[Z]\nPath=%s\nLabel=ZIEL\nType=Fixed\n" % (source, target))
        p = self.start_program(program, case)
        win = self.find_new_to_target()
        copied = os.path.join(target, "Sicherung", "DATEN")
        self.key("alt+s")
        self.poll(lambda: len(self.names_in(copied)) >= 500, "the copy did not start")
        return folder, program, p, win, source, target

    def find_new_to_target(self):
        """The find-new window from the menu, Q:\\Daten read against "Sommer", Z:\\Sicherung
        typed as the target: "Start" (Alt+S) copies. Returns the window."""
        title = "Neue Dateien finden"
        self.key("alt+d")
        self.key("Down", "Down", "Return")   # Noch nicht gesicherte Dateien finden...
        self.expect_active(title)
        win = self.window(title)
        self.key("ctrl+a")
        self.type("Q:\\Daten")
        self.key("Return")
        # Step 2 shows its archive list once the scan is through.
        self.poll(lambda: self.pixel(win, 244, 209) == "#FFFFFF", "step 1 did not end")
        # "Sommer" ticked and read: step 3 runs and leaves every file; step 4 shows its button.
        self.key("space", "Tab", "Return")
        self.poll(lambda: self.pixel(win, 251, 518) not in (None, "#FFFFFF"), "step 4 did not show")
        self.key("shift+Tab", "shift+Tab", "ctrl+a")   # into the target field: copy mode
        self.type("Z:\\Sicherung")
        return win

    @staticmethod
    def names_in(folder):
        try:
            return os.listdir(folder)
        except OSError:
            return []

    def step_sigterm_during_copy(self):
        """SIGTERM while the find-new-files window copies 20,000 files: the copy stops after
        the file at hand, leaves no temporary file, every copied file is whole, the target path
        typed into the window is in the ini file, and the program ends by itself."""
        count = 20000
        folder, program, p, _, source, target = self.start_copy("copy", count)
        daten = os.path.join(source, "Daten")
        copied = os.path.join(target, "Sicherung", "DATEN")
        # Held, so the signal comes in the middle of the copy whatever the machine's pace.
        os.kill(p.pid, signal.SIGSTOP)
        try:
            self.poll(lambda: road.all_stopped(p.pid), "the program did not stop at SIGSTOP")
            before = [n for n in self.names_in(copied) if not n.startswith(".")]
            if len(before) >= count:
                raise StepFailed("the copy ended before the signal: more files are needed")
            # No thread but the copying one takes the signal: taken by another thread, its note
            # comes when that thread runs, and the copy may go on meanwhile.
            takers = [t for t in end_signal_takers(p.pid) if t != p.pid]
            if takers:
                raise StepFailed("SIGTERM may be taken by the threads %s, not by the main thread %d"
                                 % (", ".join("%d (%s)" % (t, thread_name(p.pid, t)) for t in takers), p.pid))
            os.kill(p.pid, signal.SIGTERM)
            signalled = time.monotonic()
        finally:
            os.kill(p.pid, signal.SIGCONT)
        self.expect_end(p, "the program did not end after SIGTERM during the copy")
        print("SIGTERM during the copy: the program ended %.2f s after it, %d files copied before it"
              % (time.monotonic() - signalled, len(before)))
        left = self.names_in(copied)
        stray = [n for n in left if n.startswith(".")]
        if stray:
            raise StepFailed("SIGTERM during the copy left the temporary files %r" % stray[:5])
        if len(left) > len(before) + 1:
            raise StepFailed("after SIGTERM the copy went on: %d files before the signal, %d at the end"
                             % (len(before), len(left)))
        for n in left:
            with open(os.path.join(copied, n), "rb") as a, open(os.path.join(daten, n), "rb") as b:
                if a.read() != b.read():
                    raise StepFailed("the copied file %s is not whole" % n)
        ini = read_ini(os.path.join(folder, "Pelorin.ini"))
        typed = ini.get("Abzieh", {}).get("Zielpfad", "")
        if not typed.startswith("Z:\\Sicherung"):
            raise StepFailed("after SIGTERM the ini holds the target path %r, not the one typed" % typed)
        self.expect_end_lines(os.path.join(folder, "Pelorin.log"))
        self.expect_next_start(program, "copy")
        shutil.rmtree(source)
        shutil.rmtree(target)

    def step_cancel_during_copy(self):
        """A click on the status bar while the window copies 20,000 files stops the copy at
        once; the window stays and closes by its keys as ever."""
        count = 20000
        folder, program, p, win, source, target = self.start_copy("cancel", count)
        copied = os.path.join(target, "Sicherung", "DATEN")
        _, _, w, h = self.geometry(win)
        self.click(win, w // 2, h - 8)
        clicked = time.monotonic()
        state = {"n": -1}
        def still():
            n = len(self.names_in(copied))
            same = n == state["n"]
            state["n"] = n
            if not same:
                time.sleep(0.3)
            return same
        self.poll(still, "the copy did not stop at the click on the status bar")
        if state["n"] >= count:
            raise StepFailed("the copy ran to its end after the click on the status bar")
        print("a click on the status bar stopped the copy after %d of %d files (%.1f s to see it)"
              % (state["n"], count, time.monotonic() - clicked))
        self.key("alt+F4")
        self.gone("Neue Dateien finden")
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.expect_end(p, "the program did not end after its window was closed")
        if p.returncode != 0:
            raise StepFailed("the program ended with exit code %d" % p.returncode)
        shutil.rmtree(source)
        shutil.rmtree(target)

    def step_signal_before_the_window(self):
        """SIGTERM while the start's log box is up: the run ends without a main window and
        leaves the ini file as it was."""
        folder, program = self.prepare("early")
        ini = os.path.join(folder, "Pelorin.ini")
        with open(ini, "rb") as f:
            before = f.read()
        p = self.start(program, "/L", name="early")
        self.expect_active("Bestätigen")
        subprocess.run(["kill", "-TERM", str(p.pid)], check=True)
        self.expect_end(p, "SIGTERM during the start's box does not end the program")
        with open(ini, "rb") as f:
            if f.read() != before:
                raise StepFailed("SIGTERM before the main window was shown rewrote the ini file")
        self.expect_next_start(program, "early")

    def run(self):
        steps = [
            (1, "SIGTERM twice keeps the day's work", self.step_sigterm),
            (2, "SIGHUP keeps the day's work", self.step_sighup),
            (3, "the X server ends under the program", self.step_display_lost),
            (4, "closed from the title bar during a scan", self.step_close_during_scan),
            (5, "SIGTERM before the main window is shown", self.step_signal_before_the_window),
            (6, "a logout that lets the program ask", self.step_session_asks),
            (7, "a logout that lets nobody be asked", self.step_session_without_asking),
            (8, "a logout answered \"Nein\"", self.step_session_declined),
            (9, "the session manager killed after the day's work", self.step_session_manager_killed),
            (10, "a logout cancelled after its answer", self.step_session_cancelled),
            (11, "a checkpoint of the session", self.step_session_checkpoint),
            (12, "a session manager that is gone", self.step_session_stale),
            (13, "the X server ends during a scan", self.step_display_lost_during_scan),
            (14, "SIGTERM during a copy of new files", self.step_sigterm_during_copy),
            (15, "the status bar clicked during a copy of new files", self.step_cancel_during_copy),
        ]
        return self.walk(steps, only=self.only)


def main():
    args = sys.argv[1:]
    helper = None
    if "--session-manager" in args:
        i = args.index("--session-manager")
        helper = args[i + 1]
        del args[i:i + 2]
    only = road.take_options(args, "--only")
    if len(args) != 2:
        print(__doc__)
        return 2
    program, out = road.program_and_out(args)
    r = SessionEndRoad(program, out)
    r.only = tuple(only)
    r.session_manager = helper
    return road.drive(r)


if __name__ == "__main__":
    sys.exit(main())
