#!/usr/bin/python3
"""The user's road through the real program under X11.

road.py PROGRAM OUTDIR [--expect-fail CHECK]...

Starts Xvfb (a free display of its own) and openbox, gives the program a private home, XDG
folders and drive file (Q: is a fixture carrier), and drives it with xdotool as a user would:
setup wizard, a new archive, a description, two searches, a PDF of the current folder, a
restart and the uninstall. Each step checks what the user sees: window titles, a field's text
through the clipboard (select all, copy, read), the archive and ini files (1252 text) and the
PDF's text. A failing step leaves its screenshot and the trace logs in OUTDIR.

A check named with --expect-fail is reported as an expected failure and the road goes on.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import glob
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
# Waits end when their state is there; the bound only stops a hang. The whole road has none of
# its own: with the suite beside it, a loaded machine or the sanitizer build takes many minutes.
WAIT_SECONDS = 60     # one window, file or state to appear

MAIN_TITLE = "Pelorin 1.0"
ARCHIVE_TITLE = "Urlaubsfotos Südtirol"
DESCRIPTION = "Blick über die Brücke, 25° im Schatten, große Grüße"
DIZ_TEXT = "Quittungen aus Südtirol"


class StepFailed(Exception):
    pass


def cp1252(text):
    return text.encode("cp1252")


# An archive file as the scan writes it, for the roads that need a large one.
ARCHIVE_DATE = "24.03.03 09:05"


def archive_folder_line(name):
    return "<Verz>        %s %s" % (ARCHIVE_DATE, name)


def archive_entry_line(size, name):
    return "%13d %s %s" % (size, ARCHIVE_DATE, name)


def write_large_folder_archive(path, files, digits):
    """An archive whose root holds README.TXT and the folder GROSS of `files` entries named
    "Datei" and a number of `digits` digits."""
    body = ["\\", "", archive_folder_line("GROSS"), archive_entry_line(5, "README.TXT"), "", "\\GROSS\\", "",
            archive_folder_line("..")]
    body += [archive_entry_line(100 + i, "Datei %0*d.txt" % (digits, i)) for i in range(files)]
    body.append("")
    write_archive_file(path, body)


def write_archive_file(path, body):
    """The header of a carrier labelled GROSS, the body's lines, the end marker; returns the
    count of lines."""
    out = ["PLR-Datei erstellt mit Pelorin https://www.pelorin.de",
           "Source:Q:\\|ID:1234-5678|Label:GROSS|TYPE:3|Free:1000|Size:90000000|"
           "Create:24.03.2003  9:05:07|Kat:Neu|FilIn:*.*|FilEx:|EmptyDir:0|Changed:1"]
    out += body
    out.append("-------- https://www.pelorin.de")
    with open(path, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("cp1252"))
    return len(out)


def processes():
    """(pid, program file) of every process whose program file can be read."""
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                yield int(d), os.readlink("/proc/%s/exe" % d).replace(" (deleted)", "")
            except OSError:
                pass


def pids_below(folder):
    return [pid for pid, exe in processes() if exe.startswith(folder + os.sep)]


class Road:
    def __init__(self, program, out, expected=()):
        self.expected = set(expected)
        self.program = os.path.abspath(program)
        self.out = os.path.abspath(out)
        # A home with a blank and umlauts: the program folder the setup offers below it has them.
        self.home = os.path.join(self.out, "Benutzer Größe")
        self.carrier = os.path.join(self.out, "carrier")
        self.progdir = os.path.join(self.out, "prog")
        self.pdfdir = os.path.join(self.out, "pdf")
        self.stubs = os.path.join(self.out, "bin")
        self.installdir = os.path.join(self.home, ".local", "opt", "Pelorin")
        self.installed = os.path.join(self.installdir, "pelorin")
        self.procs = []
        self.xvfb = None
        self.wm = None
        self.env = None
        self.step_name = "start"

    # ---- X server, window manager, folders ----------------------------------------------

    def start_x(self):
        if not shutil.which("Xvfb"):
            return False
        r, w = os.pipe()
        try:
            # No auto-repeat (-r): xdotool lets go of a chord's modifier first, and on a loaded
            # machine the key left held repeated on its own ("f" of ctrl+f typed into the next
            # window).
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset", "-r"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.out, "xvfb.log"), "w"))
        except OSError:
            return False
        os.close(w)
        display = b""
        end = time.monotonic() + 20
        while time.monotonic() < end and not display.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                display += chunk
            if self.xvfb.poll() is not None:
                break
        os.close(r)
        if not display.strip():
            return False
        self.display = ":" + display.decode().strip()
        return True

    def make_env(self):
        for d in ("run", ".config", ".cache", ".local/share", "Desktop", "Documents"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "GTK_", "XMODIFIERS", "DBUS_", "SESSION_MANAGER"))}
        env.update({
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "PELORIN_DRIVES": os.path.join(self.out, "drives.ini"),
            "TZ": "Europe/Berlin",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "PATH": self.stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        })
        self.env = env
        # Documents the program hands to the desktop are recorded, not opened.
        os.makedirs(self.stubs, exist_ok=True)
        stub = os.path.join(self.stubs, "xdg-open")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "' + os.path.join(self.out, "opened.txt") + '"\n')
        os.chmod(stub, 0o755)

    def german_keyboard(self):
        # Umlauts, ß and ° sit on keys of their own, as a German user types them.
        self.x("setxkbmap", "-layout", "de", "-variant", "nodeadkeys", check=True)

    def start_wm(self):
        # openbox runs its start command once it runs; it names its check window on the root
        # before that, while a window mapped in between is managed but never gets the focus.
        marker = os.path.join(self.out, "openbox.up")
        if os.path.exists(marker):
            os.remove(marker)
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch '%s'" % marker],
                                   env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.out, "openbox.log"), "w"))
        def up():
            if self.wm.poll() is not None:
                with open(os.path.join(self.out, "openbox.log"), errors="replace") as f:
                    raise StepFailed("openbox ended at its start: %s" % f.read(300))
            return os.path.exists(marker)
        self.poll(up, "the window manager did not start")

    def make_carrier(self):
        c = self.carrier
        files = {
            "Bilder/Höhenweg/Brücke.jpg": b"\xff\xd8 bridge",
            "Bilder/Höhenweg/Seiser Alm.jpg": b"\xff\xd8 alm",
            "Bilder/Höhenweg/Pragser Wildsee.jpg": b"\xff\xd8 lake",
            "Dokumente/Reiseplan.txt": b"Tag 1: Bozen\r\n",
            "Dokumente/Wanderkarte.txt": b"Rosengarten\r\n",
            "Dokumente/Quittung Bozen.txt": b"12,50 EUR\r\n",
        }
        for name, data in files.items():
            path = os.path.join(c, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        docs = os.path.join(c, "Dokumente")
        subprocess.run(["zip", "-q", "-X", os.path.join(c, "Belege.zip"), "Quittung Bozen.txt",
                        "Reiseplan.txt"], cwd=docs, check=True)
        subprocess.run(["arj", "a", "-y", os.path.join(c, "Karten.arj"), "Wanderkarte.txt"],
                       cwd=docs, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(c, "QMV.DIZ"), "wb") as f:
            f.write(cp1252("Belege.zip  " + DIZ_TEXT + "\r\n"))
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=URLAUB\nType=Fixed\n" % c)

    # ---- helpers ------------------------------------------------------------------------

    def x(self, *args, check=False):
        r = subprocess.run(list(args), env=self.env, capture_output=True, timeout=WAIT_SECONDS)
        if check and r.returncode != 0:
            raise StepFailed("%s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    def poll(self, test, why, timeout=WAIT_SECONDS):
        end = time.monotonic() + timeout
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > end:
                raise StepFailed(why)
            time.sleep(0.1)

    def windows_like(self, pattern):
        return [int(w) for w in self.x("xdotool", "search", "--onlyvisible", "--name", pattern).split()]

    def windows(self, title):
        return self.windows_like("^" + re.escape(title) + "$")

    def window(self, title, timeout=WAIT_SECONDS):
        return self.poll(lambda: (self.windows(title) or [None])[0],
                         'no window "%s" appeared' % title, timeout)

    def gone(self, title):
        self.poll(lambda: not self.windows(title), 'the window "%s" did not close' % title)

    def active(self):
        return self.x("xdotool", "getactivewindow", "getwindowname").strip()

    def expect_active(self, title):
        self.window(title)
        self.poll(lambda: self.active() == title,
                  'the window "%s" is not the active one ("%s" is)' % (title, self.active()))

    def key(self, *keys):
        self.x("xdotool", "key", "--delay", "60", *keys, check=True)
        time.sleep(0.2)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "60", text, check=True)
        time.sleep(0.2)

    def click(self, win, x, y, double=False):
        args = ["xdotool", "mousemove", "--window", str(win), str(x), str(y), "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self.x(*args, "1", check=True)
        time.sleep(0.3)

    def geometry(self, win):
        info = self.x("xwininfo", "-id", str(win))
        v = {k: int(re.search(k + r":\s+(-?\d+)", info).group(1))
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"])

    @staticmethod
    def crop_command(x, y, w, h, fmt):
        """import's command for a part of the screen. A window is taken from the root, never by
        its id: import given the id of a window that closed meanwhile asks for a click on one and
        holds the pointer, so every later click of the road hangs."""
        return ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                "-depth", "8", fmt]

    def picture(self, win, fmt):
        """A window's pixels as import writes them in fmt ("png:-", "ppm:-" or a path); None when
        the window is gone."""
        try:
            x, y, w, h = self.geometry(win)
        except (AttributeError, subprocess.SubprocessError):
            return None
        return subprocess.run(self.crop_command(x, y, w, h, fmt), env=self.env,
                              capture_output=True, timeout=WAIT_SECONDS).stdout

    def stacking(self):
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(h, 16) for h in re.findall(r"0x[0-9a-f]+", out)]

    def expect_above(self, dialog_title, owner_title, owner_point):
        """Clicks the owner, as a user reaching for it would; the dialog stays above it."""
        dlg, owner = self.window(dialog_title), self.window(owner_title)
        self.click(owner, *owner_point)
        time.sleep(0.4)
        order = self.stacking()
        if dlg not in order or owner not in order or order.index(dlg) < order.index(owner):
            raise StepFailed('after a click on "%s" the window "%s" went behind it'
                             % (owner_title, dialog_title))

    def clipboard(self):
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                           capture_output=True, timeout=WAIT_SECONDS)
        return r.stdout.decode("utf-8", errors="replace") if r.returncode == 0 else None

    def clipboard_after(self, *keys, click=None):
        """The clipboard's text after the keys (or the click) that copy."""
        sentinel = "--e2e-%f--" % time.monotonic()
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=sentinel.encode(),
                       env=self.env, timeout=WAIT_SECONDS)
        # xclip takes the selection in a child after it has returned: a late claim would
        # overwrite what the program copies, so the copy waits until the sentinel reads back.
        self.poll(lambda: self.clipboard() == sentinel, "xclip did not take the clipboard")
        if click:
            self.click(*click)
        if keys:
            self.key(*keys)

        def read():
            t = self.clipboard()
            return t if t is not None and t != sentinel else None
        return self.poll(read, "nothing was copied to the clipboard")

    def field_text(self):
        return self.clipboard_after("ctrl+a", "ctrl+Insert")

    def box_text(self, title):
        """A message box's text through its copy button at the right of the button bar."""
        box = self.window(title)
        _, _, w, h = self.geometry(box)
        return self.clipboard_after(click=(box, w - 11, h - 38 + 9))

    def start(self, path, *args, name):
        log = open(os.path.join(self.out, name + ".out"), "w")
        p = subprocess.Popen([path, *args], cwd=os.path.dirname(path), env=self.env,
                             stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def pids_of(self, path):
        return [pid for pid, exe in processes() if exe == path]

    def wait_exit(self, path, why):
        self.poll(lambda: not self.pids_of(path), why)

    def answer_log_box(self):
        """The box of a start with /L names the log file; "weiter" goes on."""
        self.expect_active("Bestätigen")
        text = self.box_text("Bestätigen")
        if "Logbuch wird gespeichert in:" not in text:
            raise StepFailed("the start box says %r" % text)
        self.key("Tab", "Return")
        self.gone("Bestätigen")

    def archive_file(self):
        found = glob.glob(os.path.join(self.installdir, "*.plr"))
        return found[0] if len(found) == 1 else None

    def archive_bytes(self):
        path = self.archive_file()
        if not path:
            raise StepFailed("no single archive file in %s" % self.installdir)
        with open(path, "rb") as f:
            return f.read()

    def check(self, name, ok, why):
        """A named check; one expected to fail is reported and the road goes on."""
        if ok:
            if name in self.expected:
                print("check %s passes now: its --expect-fail can go" % name)
            return
        if name not in self.expected:
            raise StepFailed(why)
        print("EXPECTED FAILURE (%s): %s" % (name, why))

    def expect_bytes(self, data, parts, what):
        for p in parts:
            if p not in data:
                raise StepFailed("%s lacks %r" % (what, p))

    def expect_end_lines(self, log):
        """An ordinary end closes the trace log with exactly two "Programmende:" lines."""
        try:
            with open(log, "rb") as f:
                lines = f.read().decode("cp1252").split("\r\n")
        except OSError:
            raise StepFailed("no trace log at %s" % log)
        ends = [l.lstrip("\t").startswith("Programmende: ") for l in lines]
        if lines[-1] != "" or ends[-3:-1] != [True, True] or (len(ends) > 3 and ends[-4]):
            raise StepFailed("the trace log does not end with two closing lines: %r" % lines[-4:])

    def main_window(self):
        return self.window(MAIN_TITLE)

    def click_main(self, x, y, double=False):
        self.click(self.main_window(), x, y, double)

    def status_line(self):
        """The pixels of the status line under the file list (the shown folder's counts)."""
        x, y, w, h = self.geometry(self.main_window())
        return self.x("import", "-window", "root", "-crop", "%dx14+%d+%d" % (w // 2, x + 150, y + h - 144),
                      "-depth", "8", "txt:-")

    def open_large_folder_archive(self, title, files, digits, name):
        """The program ends and starts again with the archive `title` of its collection, written
        anew with the large folder GROSS (write_large_folder_archive)."""
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        path = os.path.join(self.installdir, title + ".plr")
        write_large_folder_archive(path, files, digits)
        self.start(self.installed, path, name=name)
        self.expect_active(MAIN_TITLE)
        self.poll(self.memo_shown, "the archive given on the command line was not opened")

    def enter_large_folder(self):
        """A double click on GROSS, the row below ".." in the archive's root. From its 500th row
        GROSS fills behind "Bitte warten...", which blocks the main window: a click read while
        it stands is lost, so this waits for the folder's counts. The pixels first: a wait
        window drawn over them is listed by the time they are read."""
        before = self.status_line()
        self.click_main(250, 97, double=True)
        self.poll(lambda: self.status_line() != before and not self.windows("Bitte warten..."),
                  "the double click did not enter GROSS")

    def memo_shown(self):
        """The description memo (black) stands below the list: the archive view is built and
        painted, so the work behind the wait window is over."""
        x, y, w, h = self.geometry(self.main_window())
        out = self.x("import", "-window", "root", "-crop", "1x1+%d+%d" % (x + w // 2 + 100, y + h - 50),
                     "-depth", "8", "txt:-")
        return "#000000" in out

    def memo_text(self):
        _, _, w, h = self.geometry(self.main_window())
        return self.clipboard_after("ctrl+a", "ctrl+c", click=(self.main_window(), w // 2, h - 30))

    # ---- the road -----------------------------------------------------------------------

    def wizard_page(self, state, title):
        """Each page of the setup wizard, before the key that leaves it (the idle road counts there)."""

    def step1_setup(self):
        os.makedirs(self.progdir)
        first = os.path.join(self.progdir, "pelorin")
        try:
            os.link(self.program, first)   # a copy that takes no room
        except OSError:
            shutil.copy2(self.program, first)
        self.start(first, "/L", name="first-start")
        self.answer_log_box()
        wizard = "Pelorin - Setup  Pelorin 1.0"
        self.expect_active(wizard)
        self.wizard_page("the welcome page", wizard)
        self.key("Return")            # Willkommen!: Weiter
        self.wizard_page("the licence page", wizard)
        self.key("alt+j")             # licence: Ja
        self.wizard_page("the options page", wizard)
        self.key("alt+w")             # options: Weiter installs
        self.poll(lambda: os.path.isfile(self.installed), "the setup installed no program file")
        self.wizard_page("the last page", wizard)
        self.key("alt+e")             # Ende starts the installed copy
        self.wait_exit(first, "the setup program did not end")
        # A busy X server may list the ended program's window a while longer.
        self.gone(wizard)

        def shown():
            if self.windows(wizard):
                raise StepFailed("the installed copy shows the setup wizard again")
            return self.windows(MAIN_TITLE)
        self.poll(shown, "the installed copy shows no main window")
        if not self.pids_of(self.installed):
            raise StepFailed("the main window is not the installed copy's")
        # Once more with the trace log, as the rest of the road wants it.
        self.key("alt+F4")
        self.wait_exit(self.installed, "the installed copy did not end")
        self.start(self.installed, "/L", name="installed")
        self.answer_log_box()
        self.expect_active(MAIN_TITLE)

    def step2_new_archive(self):
        self.key("ctrl+n")
        self.expect_active("Verzeichnis wählen...")
        self.key("End")               # the last drive: Q: URLAUB
        self.key("alt+o")
        dialog = "Neues Archiv erstellen"
        self.expect_active(dialog)
        self.expect_above(dialog, MAIN_TITLE, (40, 300))
        # The carrier's label stands selected in the title field: typed over.
        self.type(ARCHIVE_TITLE)
        text = self.field_text()
        if text != ARCHIVE_TITLE:
            raise StepFailed("the title field holds %r after typing %r" % (text, ARCHIVE_TITLE))
        self.key("Tab", "Down", "Down", "Return")   # category: the list, Neu -> Arbeit
        time.sleep(0.5)
        self.key("alt+o")
        self.expect_active("Information")
        text = self.box_text("Information")
        if not text.endswith("Fertig."):
            raise StepFailed("the scan ends with %r" % text)
        self.key("Return")
        self.gone("Information")
        name = os.path.basename(self.archive_file() or "")
        if name != ARCHIVE_TITLE + ".plr":
            raise StepFailed("the archive file is named %r" % name)
        self.expect_bytes(self.archive_bytes(), [
            cp1252("Source:Q:\\|"), b"|Label:URLAUB|", b"|Kat:Arbeit|",
            cp1252("\\Bilder\\Höhenweg\\\r\n"), cp1252(" Brücke.jpg\r\n"),
            cp1252(" Seiser Alm.jpg\r\n"),
            b"\\Belege.zip\\\r\n", b" Quittung Bozen.txt\r\n",
            b"\\Karten.arj\\\r\n", b" Wanderkarte.txt\r\n",
            b"\\BELEGE.ZIP\r\n" + cp1252(" " + DIZ_TEXT + "\r\n")], "the archive file")

    def step3_description(self):
        self.expect_active(MAIN_TITLE)
        self.key("Return")            # the new archive is selected in the overview
        self.key("Home", "Down", "Return")   # .. -> Bilder
        self.key("Home", "Down", "Return")   # .. -> Höhenweg
        self.key("Home", "Down")             # .. -> Brücke.jpg
        _, _, w, h = self.geometry(self.main_window())
        self.click_main(w // 2, h - 30)      # the memo
        self.type(DESCRIPTION)
        text = self.memo_text()
        if text != DESCRIPTION:
            raise StepFailed("the memo holds %r after typing %r" % (text, DESCRIPTION))
        self.click_main(46, 34)              # the save button of the tool bar
        key = cp1252("\\BILDER\\HÖHENWEG\\BRÜCKE.JPG\r\n " + DESCRIPTION + "\r\n")
        try:
            self.poll(lambda: key in self.archive_bytes(), "")
        except StepFailed:
            found = re.search(rb"([^\r\n]*)\r\n " + re.escape(cp1252(DESCRIPTION)), self.archive_bytes())
            raise StepFailed("the archive file does not hold the description of \\Bilder\\Höhenweg\\Brücke.jpg"
                             + (" (it went to %s)" % found.group(1).decode("cp1252") if found else ""))

    def search(self, term, shown):
        self.key("ctrl+f")
        title = "Text oder Datei suchen..."
        self.expect_active(title)
        self.click(self.window(title), 150, 19)   # the search field
        self.key("ctrl+a")
        self.type(term)
        text = self.field_text()
        if text != shown:
            raise StepFailed("the search field holds %r after typing %r" % (text, term))
        self.run_search()
        try:
            self.open_first_hit()
        except StepFailed:
            if self.windows("Information"):
                raise StepFailed("the search for %r says %r" % (term, self.box_text("Information")))
            raise

    def trace_lines(self, text):
        """How many lines of the installed copy's trace log read text."""
        try:
            with open(os.path.join(self.installdir, "Pelorin.log"), "rb") as f:
                lines = f.read().split(b"\r\n")
        except OSError:
            return 0
        return sum(1 for line in lines if line.strip(b"\t ") == text.encode("cp1252"))

    def run_search(self):
        """Starts the search and waits until it has listed its hits and its wait window is gone
        (the window blocks the others until then: a click meanwhile is lost), or until it says
        it found nothing."""
        listed = self.trace_lines("Suchanzeigen")
        self.key("Return")            # Start
        self.poll(lambda: self.windows("Information") or
                  (self.trace_lines("Suchanzeigen") > listed and not self.windows("Bitte warten...")),
                  "the search neither lists hits nor says it found nothing")

    def open_first_hit(self):
        """A double click on the first hit brings the main window up with it."""
        title = "Text oder Datei suchen..."
        self.click(self.window(title), 250, 89, double=True)
        self.poll(lambda: self.stacking().index(self.main_window()) > self.stacking().index(self.window(title)),
                  "the main window does not come up with the hit")

    def step4_search(self):
        self.search("SÜDTIROL", "südtirol")
        text = self.memo_text()
        if text != DIZ_TEXT:
            raise StepFailed("the hit of \"SÜDTIROL\" shows %r in the memo" % text)
        self.search("große", "große")
        text = self.memo_text()
        if text != DESCRIPTION:
            raise StepFailed("the hit of \"große\" shows %r in the memo" % text)

    def step5_pdf(self):
        self.click_main(79, 34)       # the print button of the tool bar
        what = "Was wollen Sie drucken?"
        self.expect_active(what)
        self.click(self.window(what), 34, 59)   # aktuelles Verzeichnis
        self.key("Return")
        preview = self.poll(lambda: self.windows_like("Druckvorschau$"), "no print preview appeared")[0]
        # The folder is there before the dialog reads the file system.
        os.makedirs(self.pdfdir, exist_ok=True)
        known = set(self.windows_like("."))
        self.click(preview, 262, 19)   # "Seiten als PDF-Datei sichern..."
        self.poll(lambda: int(self.x("xdotool", "getactivewindow").strip() or 0) not in known,
                  "no save dialog came up in front")
        dialog = self.active()
        target = os.path.join(self.pdfdir, "Liste.pdf")
        self.key("ctrl+a")
        self.type(target)
        self.key("Return")
        pressed = [time.monotonic()]

        def written():
            if os.path.isfile(target) and open(target, "rb").read().rstrip().endswith(b"%%EOF"):
                return True
            # The dialog's completion list, shown late on a busy machine, takes a Return: once
            # more while the dialog is still in front.
            if time.monotonic() - pressed[0] > 5 and self.active() == dialog:
                self.key("Return")
                pressed[0] = time.monotonic()
            return False
        self.poll(written, "no PDF file was written")
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", target, "-"], capture_output=True,
                              timeout=30).stdout.decode("utf-8", errors="replace")
        flat = " ".join(text.split())
        for want in ("Brücke.jpg", "Seiser Alm.jpg", "Pragser Wildsee.jpg", DESCRIPTION):
            if want not in flat:
                raise StepFailed("the PDF's text lacks %r; it reads: %r" % (want, flat[:400]))
        self.poll(lambda: os.path.isfile(os.path.join(self.out, "opened.txt")),
                  "the saved PDF was not handed to the desktop to open")
        self.key("Escape")
        self.poll(lambda: not self.windows_like("Druckvorschau$"), "the print preview did not close")
        self.expect_active(MAIN_TITLE)

    def step6_restart(self):
        main = self.main_window()
        self.x("xdotool", "windowmove", str(main), "150", "90", check=True)
        self.x("xdotool", "windowsize", str(main), "900", "640", check=True)
        self.poll(lambda: self.geometry(main)[2:] == (900, 640), "the main window did not take the size 900x640")
        # The program shows no sign of having read the new size; it must before the maximise.
        time.sleep(0.8)
        before = self.geometry(main)
        # Maximised by the window manager (a double click on the title bar) and closed so: the
        # ini file keeps the normal place and size.
        self.x("xdotool", "mousemove", str(before[0] + 300), str(before[1] - 8), "click", "--repeat", "2",
               "--delay", "80", "1", check=True)
        self.poll(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in self.x("xprop", "-id", str(main), "_NET_WM_STATE"),
                  "the title bar's double click did not maximise the main window")
        time.sleep(0.8)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        with open(os.path.join(self.installdir, "Pelorin.ini"), "rb") as f:
            ini = f.read().decode("cp1252")
        section = re.search(r"\[FensterMainform\]([^\[]*)", ini)
        if not section:
            raise StepFailed("the ini file has no [FensterMainform] section")
        values = dict(re.findall(r"(\w+)=(-?\d+)", section.group(1)))
        for k in ("Links", "VonOben", "Breite", "Hoehe"):
            if k not in values:
                raise StepFailed("the ini file's [FensterMainform] lacks %s" % k)
        if abs(int(values["Breite"]) - 900) > 40 or abs(int(values["Hoehe"]) - 640) > 60:
            raise StepFailed("the ini file keeps the size %sx%s, not about 900x640"
                             % (values["Breite"], values["Hoehe"]))

        self.start(self.installed, "/L", name="restart")
        self.answer_log_box()
        self.expect_active(MAIN_TITLE)
        # The window manager maps the window and then takes the placement the program gives it.
        same = lambda: all(abs(a - b) <= 2 for a, b in zip(before, self.geometry(self.main_window())))
        try:
            self.poll(same, "")
        except StepFailed:
            pass
        after = self.geometry(self.main_window())
        self.check("window-places", same(),
                   "the main window comes back at %s, it was at %s" % (after, before))
        # The archive and its description: the search keeps its last term.
        self.key("ctrl+f")
        self.expect_active("Text oder Datei suchen...")
        if self.field_text() != "große":
            raise StepFailed("the search field does not keep the last term")
        self.run_search()
        self.open_first_hit()
        text = self.memo_text()
        if text != DESCRIPTION:
            raise StepFailed("after the restart the hit shows %r in the memo" % text)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.expect_end_lines(os.path.join(self.installdir, "Pelorin.log"))

        # The archive opened as a file manager does it: the desktop entry of the association
        # started with the file; the program gets the archive and nothing else.
        entry = os.path.join(self.home, ".local/share/applications/pelorin-plrfile-open.desktop")
        archive = self.archive_file()
        subprocess.run(["gio", "launch", entry, archive], env=self.env, timeout=WAIT_SECONDS,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.expect_active(MAIN_TITLE)
        pids = self.poll(lambda: self.pids_of(self.installed), "the desktop entry started no program")
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            argv = f.read().split(b"\0")[1:-1]
        if argv != [os.fsencode(archive)]:
            raise StepFailed("the desktop entry starts the program with %r" % argv)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        self.open_wide_names(entry)

        self.start(self.installed, "/uninstall", name="uninstall")
        self.expect_active("Bestätigen")
        if "entfernen" not in self.box_text("Bestätigen"):
            raise StepFailed("the uninstall asks no question about removing")
        self.key("alt+j")
        self.poll(lambda: self.windows("Bestätigen") and "Einstellungen" in self.box_text("Bestätigen"),
                  "the uninstall asks nothing about the settings")
        self.key("alt+j")
        self.expect_active("Information")
        if "entfernt" not in self.box_text("Information"):
            raise StepFailed("the uninstall does not say it is done")
        self.key("Return")
        self.wait_exit(self.installed, "the uninstall did not end")
        left = [p for p in (self.installed, os.path.join(self.installdir, "Pelorin.ini"),
                            os.path.join(self.home, "Desktop", "Pelorin.desktop"),
                            os.path.join(self.home, ".local/share/applications/Pelorin.desktop"))
                if os.path.exists(p)]
        left += glob.glob(os.path.join(self.home, ".local/share/**/pelorin-plrfile*"), recursive=True)
        if left:
            raise StepFailed("the uninstall left %s" % ", ".join(left))
        with open(os.path.join(self.home, ".config/pelorin/registry"), "rb") as f:
            registry = f.read()
        if b"Software\\Pelorin" in registry or b"UnInstall\\Pelorin" in registry:
            raise StepFailed("the uninstall left the program's registry keys")
        if not self.archive_file():
            raise StepFailed("the uninstall removed the user's archive")

    def open_wide_names(self, entry):
        """Archives named outside 1252, in a folder of their own, opened through the desktop entry
        and from the command line: the program asks to add each, and the copy in the archive
        folder keeps the name."""
        elsewhere = os.path.join(self.out, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        data = self.archive_bytes()
        ways = [("Тест.plr", "command line")]
        if shutil.which("gio"):
            ways.insert(0, ("Привет.plr", "desktop entry"))
        for name, way in ways:
            source = os.path.join(elsewhere, name)
            with open(source, "wb") as f:
                f.write(data)
            if way == "desktop entry":
                subprocess.run(["gio", "launch", entry, source], env=self.env, timeout=WAIT_SECONDS,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                self.start(self.installed, source, name="wide-name")
            try:
                self.expect_active("Bestätigen")
            except StepFailed:
                raise StepFailed("%s opened by the %s asks nothing (the main window shows %r)"
                                 % (name, way, self.windows_like(".")))
            text = self.box_text("Bestätigen")
            if "Datenbestand hinzufügen" not in text:
                raise StepFailed("%s opened by the %s asks %r" % (name, way, text))
            self.key("alt+j")
            copy = os.path.join(self.installdir, name)
            self.poll(lambda: os.path.isfile(copy), "%s opened by the %s was not copied into the archive "
                      "folder under its name (it holds %r)" % (name, way, os.listdir(self.installdir)))
            self.expect_active(MAIN_TITLE)
            self.key("alt+F4")
            self.wait_exit(self.installed, "the program did not end")
            with open(copy, "rb") as f:
                if f.read() != data:
                    raise StepFailed("the copy of %s differs from the archive" % name)
            os.remove(copy)  # the uninstall below checks the one archive of the road

    # ---- running ------------------------------------------------------------------------

    def fail(self, number, title, why):
        shot = os.path.join(self.out, "step%d.png" % number)
        try:
            self.x("import", "-window", "root", shot)
        except Exception:
            pass
        # The installed copy logs below the home's hidden .local.
        for log in glob.glob(os.path.join(self.out, "**", "Pelorin.log"), recursive=True, include_hidden=True):
            where = os.path.basename(os.path.dirname(log))
            shutil.copy(log, os.path.join(self.out, "step%d-trace-%s.log" % (number, where)))
        print("STEP %d (%s) FAILED: %s" % (number, title, why))
        print("  screenshot %s, trace logs step%d-trace-*.log in %s" % (shot, number, self.out))

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "new archive of the carrier", self.step2_new_archive),
            (3, "description typed into the memo", self.step3_description),
            (4, "search and open a hit", self.step4_search),
            (5, "current folder printed to PDF", self.step5_pdf),
            (6, "restart and uninstall", self.step6_restart),
        ]
        return self.walk(steps)

    def walk(self, steps, skip=(), only=()):
        """Runs the steps in turn, or only those numbered in only; the first that fails ends the road."""
        for number, title, body in steps:
            if number in skip or (only and number not in only):
                continue
            started = time.monotonic()
            try:
                body()
            except StepFailed as e:
                self.fail(number, title, str(e))
                return 1
            except subprocess.TimeoutExpired as e:
                self.fail(number, title, "a tool hung: %s" % e)
                return 1
            print("step %d (%s): ok, %.1f s" % (number, title, time.monotonic() - started))
        return 0

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
        for pid in pids_below(self.out):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def main():
    args = sys.argv[1:]
    expected = take_options(args, "--expect-fail", str)
    if len(args) != 2 or "" in expected:
        print(__doc__)
        return 2
    program, out = program_and_out(args)
    return drive(Road(program, out, expected))


def run_plain(make, doc, args):
    """Runs the road make(program, out) of a command line PROGRAM OUTDIR without options."""
    if len(args) != 2:
        print(doc)
        return 2
    program, out = program_and_out(args)
    return drive(make(program, out))


def all_stopped(pid):
    """Every thread of the process has stopped (a SIGSTOP is taken by each in its time)."""
    try:
        states = []
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/stat" % (pid, t)) as f:
                states.append(f.read().rsplit(")", 1)[1].split()[0])
    except OSError:
        return False
    return all(st in ("T", "t") for st in states)


def take_options(args, name, convert=int):
    """Removes each "name value" from args and returns the values converted; a missing value reads as ""."""
    values = []
    while name in args:
        i = args.index(name)
        values.append(convert(args[i + 1] if i + 1 < len(args) else ""))
        del args[i:i + 2]
    return values


def program_and_out(args):
    """The program and the output folder a road is run with; the folder is emptied first."""
    program, out = args[0], os.path.abspath(args[1])
    clear_out(out)
    return program, out


def clear_out(out):
    """Empties the output folder; a run that was killed may have left its copies of the program running."""
    for pid in pids_below(out):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)


def drive(road):
    """Starts X and the window manager, walks the road's steps and stops it all again."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        if not road.start_x():
            print("SKIPPED: Xvfb could not be started")
            return SKIP
        print("X display %s" % road.display)
        road.make_env()
        road.make_carrier()
        try:
            road.german_keyboard()
            road.start_wm()
        except StepFailed as e:
            road.fail(0, "window manager", str(e))
            return 1
        result = road.run()
    finally:
        road.stop()
    if result == 0:
        # The program copies are large; a passed road needs none of them.
        for path in (os.path.join(road.progdir, "pelorin"), road.installed):
            if os.path.exists(path):
                os.remove(path)
    return result


if __name__ == "__main__":
    sys.exit(main())
