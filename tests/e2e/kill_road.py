#!/usr/bin/python3
"""Changes of the collection and the settings survive a SIGKILL, through the real program under
Xvfb and openbox.

kill_road.py PROGRAM OUTDIR [--only CASE]...

Each case starts the program in a data folder of its own as a user has it (the setup done, two
archives in the category "Filme"), makes its changes with keys and the mouse as a user does,
waits until the ini file holds them (a change is on disk within about a second; a write that
has not come after KEPT_SECONDS fails the case) and ends the program with SIGKILL, as the OOM
killer, a crash, a system monitor or a power cut would. The ini file then holds every change,
the next start shows it in the overview and in the window (sort column, tree width), and what
the close would have asked about (a description typed but not saved) is not written. A start
left alone and closed by Alt+F4 keeps the stored window keys for the start after it, and a
write-protected ini file is told once a run.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
import session_end_road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402
from session_end_road import index_of, read_ini  # noqa: E402

INFO_TITLE = "Archivinformationen"
SEARCH_TITLE = "Text oder Datei suchen..."
SETTINGS_TITLE = "Einstellungen"
# Items of the menu "Datei" counted from the top, separators left out.
MENU_RENAME_ARCHIVE = 3
MENU_DELETE_ARCHIVE = 4
MENU_NEW_CATEGORY = 6
MENU_DELETE_CATEGORY = 8
SCAN_TITLE = "Kleiner Stapel"
# In the archive view: the splitter right of the tree, the size column's header.
SPLITTER = (152, 200)
SIZE_HEADER = (600, 62)
# The file list's columns: Dateiname, Beschreibung, Grösse, Zeit.
COL_NAME, COL_TEXT, COL_SIZE, COL_DATE = range(4)
# A running write is on disk within about a second of its change; a slow machine or a
# sanitizer build takes longer, a write that never comes fails after this.
KEPT_SECONDS = 20


def header_arrows(road_, win):
    """[(x, sorted)] of the sort marks in the file list's header, left to right: the column the
    list is sorted by shows a filled triangle (#404040, eleven pixels at its base, nine in the
    row next to it), every other sortable one a grey diamond (#808080, seven pixels wide in two
    rows three apart)."""
    x0, y0, w, _ = road_.geometry(win)
    top, rows = 40, 40
    out = road_.x("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, rows, x0, y0 + top),
                  "-depth", "8", "txt:-")
    grid = [[""] * w for _ in range(rows)]
    for line in out.splitlines()[1:]:
        pos, _, rest = line.partition(":")
        px, py = (int(v) for v in pos.split(","))
        if px < w and py < rows and len(rest.split()) > 1:
            grid[py][px] = rest.split()[1]

    def run(py, px, colour, length):
        """Exactly `length` pixels of the colour from px on in row py."""
        if not 0 <= py < rows or px < 1 or px + length >= w:
            return False
        r = grid[py]
        return r[px - 1] != colour and r[px + length] != colour and all(
            r[x] == colour for x in range(px, px + length))
    marks = {}
    for py in range(rows):
        for px in range(1, w - 11):
            if run(py, px, "#404040", 11) and (run(py - 1, px + 1, "#404040", 9) or run(py + 1, px + 1, "#404040", 9)):
                marks.setdefault(px, True)
            elif run(py, px, "#808080", 7) and run(py + 3, px, "#808080", 7):
                marks.setdefault(px - 1, False)
    found = []
    for x in sorted(marks):
        if not found or x - found[-1][0] > 4:
            found.append((x, marks[x]))
    return found


def sorted_column(road_, win, visible):
    """The column the list shows sorted, read from its header's marks; visible: the columns
    shown, in order."""
    marks = road_.poll(lambda: header_arrows(road_, win), "the file list's header shows no sort marks")
    if len(marks) != len(visible):
        raise StepFailed("the header shows %d sort marks for the columns %r" % (len(marks), visible))
    chosen = [visible[i] for i, (_, s) in enumerate(marks) if s]
    return chosen[0] if len(chosen) == 1 else None


def tree_width(road_, win):
    """The archive view's tree width, read from the window: a row below the tree's items runs
    through its white face to the splitter's grey right of its frame."""
    x0, y0, w, _ = road_.geometry(win)
    out = road_.x("import", "-window", "root", "-crop", "%dx1+%d+%d" % (w, x0, y0 + 300), "-depth", "8", "txt:-")
    row = [l.split()[2] for l in out.splitlines()[1:]]
    white = row.index("#FFFFFF") if "#FFFFFF" in row else len(row)
    for x in range(white, len(row)):
        if row[x] == "#D4D0C8":
            return x
    return 0


def memo_height(road_, win):
    """The description memo's height, read from the window: from its frame, two pixels above its
    black face, to the window's bottom."""
    x0, y0, w, h = road_.geometry(win)
    out = road_.x("import", "-window", "root", "-crop", "1x%d+%d+%d" % (h, x0 + w // 2 + 100, y0), "-depth", "8",
                  "txt:-")
    column = [l.split()[2] for l in out.splitlines()[1:]]
    bottom = max((i for i, c in enumerate(column) if c == "#000000"), default=-1)
    if bottom < 0:
        return 0
    top = bottom
    while top > 0 and column[top - 1] == "#000000":
        top -= 1
    return h - (top - 2)


class KillRoad(session_end_road.SessionEndRoad):
    only = ()

    def kill(self, p, folder, kept):
        """SIGKILL once the ini file holds the changes: kept(ini) gives None then, else what
        is missing; after KEPT_SECONDS the write is too late and the case fails. Returns the
        ini file after the kill."""
        path = os.path.join(folder, "Pelorin.ini")
        started = time.monotonic()
        missing = "no ini file"
        while True:
            missing = kept(read_ini(path)) if os.path.exists(path) else "no ini file"
            if missing is None or time.monotonic() - started > KEPT_SECONDS:
                break
            time.sleep(0.1)
        took = time.monotonic() - started
        self.x("import", "-window", "root", os.path.join(self.out, os.path.basename(folder) + "-killed.png"))
        os.kill(p.pid, signal.SIGKILL)
        p.wait(road.WAIT_SECONDS)
        if missing is not None:
            raise StepFailed("%.0f s after the change the ini file still lacks it: %s" % (took, missing))
        print("  %s: on disk %.1f s after the last change" % (os.path.basename(folder), took))
        ini = read_ini(path)
        missing = kept(ini)
        if missing is not None:
            raise StepFailed("after the kill %s" % missing)
        return ini

    def restart(self, program, case):
        p = self.start(program, name=case + "-again")
        try:
            self.expect_active(MAIN_TITLE)
        except StepFailed:
            raise StepFailed("after the kill the next start shows no main window (exit %r)" % p.poll())
        return p

    def end(self, program):
        self.key("alt+F4")
        self.wait_exit(program, "the program did not end")

    def menu_item(self, n):
        """The n-th item of the menu "Datei"."""
        self.key("alt+d")
        self.key(*(["Down"] * n), "Return")

    def dialog_text(self, title, *open_keys, menu=None):
        """The preset text of the input dialog that the keys or the menu item open; closed
        again by Escape."""
        if menu is not None:
            self.menu_item(menu)
        if open_keys:
            self.key(*open_keys)
        self.expect_active(title)
        text = self.field_text()
        self.key("Escape")
        self.gone(title)
        self.expect_active(MAIN_TITLE)
        return text

    def category_at(self, n):
        """The category of the n-th visible tree row, as its rename dialog shows it."""
        self.click(self.main_window(), *self.tree_row(n))
        return self.dialog_text("Kategorie umbenennen", "F6")

    def archive_at(self, n):
        """The archive of the n-th visible row, as its rename dialog shows it."""
        self.click(self.main_window(), *self.tree_row(n))
        return self.dialog_text("Archiv umbenennen", menu=MENU_RENAME_ARCHIVE)

    def answer(self, title, text):
        self.expect_active(title)
        self.key("ctrl+a")
        self.type(text)
        self.key("Return")
        self.gone(title)
        self.expect_active(MAIN_TITLE)

    # ---- the cases ---------------------------------------------------------------------------

    def step_categories_and_drop(self):
        """F6 renames "Filme" to "Kino", a drag moves "Sommer" into "Musik", and "Urlaub" is
        opened and a file described without saving."""
        folder, program = self.prepare("rename")
        archive = os.path.join(folder, "Urlaub.plr")
        with open(archive, "rb") as f:
            before = f.read()
        p = self.start_program(program, "rename")
        self.edits()

        def kept(ini):
            cats = ini.get("Gruppe", {}).get("Namen", "").split("#")
            if "Kino" not in cats or "Filme" in cats:
                return "the category list is %r: the rename is lost" % cats
            index = index_of(ini)
            if index.get("SOMMER") != "MUSIK" or index.get("URLAUB") != "KINO":
                return "the index is %r: the drop is lost" % index
            return None
        self.kill(p, folder, kept)
        with open(archive, "rb") as f:
            if f.read() != before:
                raise StepFailed("the description typed but not saved was written to the archive")
        self.restart(program, "rename")
        # Arbeit, Festplatte, Freunde, Kino, Magazin, Musik (opened: Sommer), Neu, ...
        if self.category_at(3) != "Kino":
            raise StepFailed("after the kill the overview's fourth category is not Kino")
        self.expand(5)
        if self.archive_at(6) != "Sommer":
            raise StepFailed("after the kill the overview does not show Sommer in Musik")
        self.end(program)

    def step_collection_commands(self):
        """A new category, a category deleted, an archive renamed and the carrier's place."""
        folder, program = self.prepare("commands")
        # An archive without index entry: the start puts it into "Neu".
        session_end_road.write_archive(os.path.join(folder, "Alt.plr"), "ALT", "Neu", ["Brief.txt"])
        p = self.start_program(program, "commands")
        main = self.main_window()
        # Rows: Arbeit, Festplatte, Filme, Freunde, Magazin, Musik, Neu, ...
        self.menu_item(MENU_NEW_CATEGORY)
        self.answer("Neue Kategorie anlegen", "Reisen")
        # The new category is selected; Festplatte goes.
        self.click(main, *self.tree_row(1))
        self.menu_item(MENU_DELETE_CATEGORY)
        self.expect_active("Warnung")
        self.key("alt+j")
        self.gone("Warnung")
        self.expect_active(MAIN_TITLE)
        # Arbeit, Filme (opened: Sommer, Urlaub), Freunde, ...
        self.expand(1)
        self.click(main, *self.tree_row(3))
        self.menu_item(MENU_RENAME_ARCHIVE)
        self.answer("Archiv umbenennen", "Urlaub 2003")
        # The place of Sommer's carrier.
        self.click(main, *self.tree_row(2))
        self.x("xdotool", "key", "alt+Return", check=True)
        self.expect_active(INFO_TITLE)
        info = self.window(INFO_TITLE)
        self.x("import", "-window", "root", os.path.join(self.out, "commands-info.png"))
        self.click(info, 250, 288)        # the place field: typing there means "sonst wo"
        self.type("Keller")
        self.click(info, 170, 316)        # the since field
        self.type("2019")
        self.key("Return")
        self.gone(INFO_TITLE)
        self.expect_active(MAIN_TITLE)
        # Arbeit, Filme (opened: Sommer, Urlaub 2003), Freunde, Magazin, Musik, Neu (opened: Alt)
        self.expand(7)
        self.click(main, *self.tree_row(8))
        self.menu_item(MENU_DELETE_ARCHIVE)
        self.expect_active("Warnung")
        self.key("alt+j")
        self.gone("Warnung")
        self.expect_active(MAIN_TITLE)
        def kept(ini):
            cats = ini.get("Gruppe", {}).get("Namen", "").split("#")
            if "Reisen" not in cats or "Festplatte" in cats:
                return "the category list is %r" % cats
            index = index_of(ini)
            if "URLAUB 2003" not in index or "URLAUB" in index:
                return "the index is %r: the archive's new name is lost" % index
            place = [ini[s] for s in ini if s.startswith("File") and ini[s].get("Name") == "SOMMER"]
            if not place or place[0].get("Ort") != "1" or place[0].get("Orttext") != "Keller" \
                    or place[0].get("Seit") != "2019":
                return "Sommer's entry is %r: the place is lost" % place
            return None
        self.kill(p, folder, kept)
        if os.path.exists(os.path.join(folder, "Alt.plr")):
            raise StepFailed("the deleted archive's file stays")
        if not os.path.isfile(os.path.join(folder, "Urlaub 2003.plr")):
            raise StepFailed("the archive file was not renamed")
        self.restart(program, "commands")
        # Arbeit, Filme (opened: Sommer, Urlaub 2003), Freunde, Kino?, ... Reisen
        if self.category_at(1) != "Filme":
            raise StepFailed("after the kill the overview's second category is not Filme: Festplatte stays")
        self.expand(1)
        if self.archive_at(3) != "Urlaub 2003":
            raise StepFailed("after the kill the overview does not show the archive's new name")
        self.click(self.main_window(), *self.tree_row(2))    # Sommer
        self.x("xdotool", "key", "alt+Return", check=True)
        self.expect_active(INFO_TITLE)
        self.click(self.window(INFO_TITLE), 250, 288)
        if self.field_text() != "Keller":
            raise StepFailed("after the kill the information window does not show the place Keller")
        self.key("Escape")
        self.gone(INFO_TITLE)
        # Arbeit, Filme (opened: Sommer, Urlaub 2003), Freunde, Magazin, Musik, Neu (nothing
        # to open), Reisen.
        if self.category_at(8) != "Reisen":
            raise StepFailed("after the kill the overview shows the deleted archive or lacks Reisen")
        self.end(program)
        ini = read_ini(os.path.join(folder, "Pelorin.ini"))
        if "Reisen" not in ini.get("Gruppe", {}).get("Namen", "").split("#"):
            raise StepFailed("the new category is gone after the next start")

    def step_settings(self):
        """The settings window's OK with "Kategorien verwenden" off and "Leere Verzeichnisse
        aufnehmen" on; and the new archive's index entry of a scan."""
        folder, program = self.prepare("settings")
        p = self.start_program(program, "settings")
        self.key("alt+k", "Return")        # Konfigurieren, Einstellungen...
        self.expect_active(SETTINGS_TITLE)
        box = self.window(SETTINGS_TITLE)
        self.x("import", "-window", "root", os.path.join(self.out, "settings-window.png"))
        self.click(box, 29, 87)           # Kategorien verwenden
        self.click(box, 29, 277)          # Leere Verzeichnisse aufnehmen
        self.key("Return")
        self.gone(SETTINGS_TITLE)
        self.expect_active(MAIN_TITLE)
        def kept(ini):
            settings = ini.get("Einstellungen", {})
            if settings.get("Kategorie") != "0" or settings.get("LeereVerz") != "1":
                return "the settings are %r" % settings
            return None
        self.kill(p, folder, kept)
        self.restart(program, "settings")
        # Without categories the overview lists the archives: Sommer, Urlaub.
        if self.archive_at(0) != "Sommer":
            raise StepFailed("after the kill the overview is not the list without categories")
        self.end(program)

    def step_scan_and_window_keys(self):
        """A new archive scanned into "Arbeit", then opened: its sort column and a wider tree."""
        folder, program = self.prepare("scan")
        carrier = os.path.join(self.out, "kleiner-stapel")
        os.makedirs(os.path.join(carrier, "Ordner"))
        for i in range(5):
            with open(os.path.join(carrier, "Ordner", "Datei %d.txt" % i), "wb") as f:
                f.write(b"x" * (100 * (5 - i)))
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=STAPEL\nType=Fixed\n" % carrier)
        p = self.start_program(program, "scan")
        self.key("ctrl+n")
        self.expect_active("Verzeichnis wählen...")
        self.key("End")
        self.key("alt+o")
        self.expect_active("Neues Archiv erstellen")
        self.type(SCAN_TITLE)
        self.key("Tab", "Down", "Down", "Return")   # category: Neu -> Arbeit
        time.sleep(0.5)
        self.key("alt+o")
        self.expect_active("Information")       # the scan's end
        self.key("Return")
        self.gone("Information")
        self.expect_active(MAIN_TITLE)
        self.x("import", "-window", "root", os.path.join(self.out, "scan-overview.png"))
        self.key("Return")                      # the new archive, selected, opens
        self.poll(self.memo_shown, "Return on the new archive did not open it")
        main = self.main_window()
        self.x("import", "-window", "root", os.path.join(self.out, "scan-archive.png"))
        # The splitter beside the tree, dragged 120 pixels to the right.
        sx, sy = SPLITTER
        self.x("xdotool", "mousemove", "--window", str(main), str(sx), str(sy), "mousedown", "1", check=True)
        for step in range(1, 9):
            self.x("xdotool", "mousemove", "--window", str(main), str(sx + 15 * step), str(sy), check=True)
            time.sleep(0.05)
        self.x("xdotool", "mouseup", "1", check=True)
        time.sleep(0.5)
        # The size column's header.
        self.x("import", "-window", "root", os.path.join(self.out, "scan-wider.png"))
        self.click(main, *SIZE_HEADER)
        # The time to the disk counts from the click taken, which a slow build (a sanitizer's)
        # on a loaded machine can take seconds to reach behind the drag's paints.
        def sorted_by_size():
            try:
                return sorted_column(self, main, [COL_NAME, COL_TEXT, COL_SIZE, COL_DATE]) == COL_SIZE
            except StepFailed:
                return False
        self.poll(sorted_by_size, "the list is not sorted by Grösse after the header's click")
        def kept(ini, when="after the kill"):
            index = index_of(ini)
            if index.get(SCAN_TITLE.upper()) != "ARBEIT":
                return "the index is %r: the new archive has no entry in ARBEIT" % index
            settings = ini.get("Einstellungen", {})
            if int(settings.get("Baumbreite", "150")) < 250:
                return "the tree's width is %r: the splitter's move is lost" % settings.get("Baumbreite")
            if settings.get("SortierSpalte") != str(COL_SIZE):
                return "the sort column is %r: the header's click is lost" % settings.get("SortierSpalte")
            return None
        ini = self.kill(p, folder, kept)
        width = int(ini["Einstellungen"]["Baumbreite"])
        self.restart(program, "scan")
        self.expand(0)
        if self.archive_at(1) != SCAN_TITLE:
            raise StepFailed("after the kill the overview does not show the new archive in Arbeit")
        # The archive opens with the tree as wide and the list sorted as before the kill.
        self.key("Return")
        self.poll(self.memo_shown, "Return on the new archive did not open it after the kill")
        main = self.main_window()
        self.x("import", "-window", "root", os.path.join(self.out, "scan-again.png"))
        shown = tree_width(self, main)
        if abs(shown - width) > 2:
            raise StepFailed("after the kill the tree is %d pixels wide, not %d" % (shown, width))
        column = sorted_column(self, main, [COL_NAME, COL_TEXT, COL_SIZE, COL_DATE])
        if column != COL_SIZE:
            raise StepFailed("after the kill the list is sorted by column %r, not by Grösse" % column)
        self.end(program)
        missing = kept(read_ini(os.path.join(folder, "Pelorin.ini")))
        if missing is not None:
            raise StepFailed("after the start that followed the kill %s" % missing)

    def step_window_keys_left_alone(self):
        """A start with stored window keys, left alone for five seconds and closed by Alt+F4,
        keeps them: the start after it shows the list sorted by its stored column, the tree
        and the memo in their stored sizes, and the ini file still holds them."""
        folder, program = self.prepare("keys")
        # Urlaub's files, described by their names: by name Anton comes first, by size not.
        files = [("Anton.txt", 500), ("Berta.txt", 900), ("Cesar.txt", 100)]
        out = ["PLR-Datei erstellt mit Pelorin https://www.pelorin.de",
               "Source:Q:\\|ID:1234-5678|Label:URLAUB|TYPE:3|Free:1000|Size:90000000|"
               "Create:24.03.2003  9:05:07|Kat:Filme|FilIn:*.*|FilEx:|EmptyDir:0|Changed:1",
               "\\", ""]
        out += ["%13d %s %s" % (size, session_end_road.DATE, name) for name, size in files]
        out += ["", "-------- https://www.pelorin.de"]
        for name, _ in files:
            out += ["\\" + name.upper(), " " + name[:-4]]
        with open(os.path.join(folder, "Urlaub.plr"), "wb") as f:
            f.write(("\r\n".join(out) + "\r\n").encode("cp1252"))
        stored = {"SortierSpalte": str(COL_SIZE), "Baumbreite": "260", "Memo": "200"}
        shown = {"Dateigroesse": "1", "Datum": "0", "Beschreibung": "1"}
        ini_path = os.path.join(folder, "Pelorin.ini")
        with open(ini_path, "ab") as f:
            f.write(("\r\n".join(["[Einstellungen]"] + ["%s=%s" % kv for kv in stored.items()] + [""]
                                  + ["[Anzeigen]"] + ["%s=%s" % kv for kv in shown.items()] + [""])).encode())

        def kept(ini):
            for section, keys in (("Einstellungen", stored), ("Anzeigen", shown)):
                have = {k: ini.get(section, {}).get(k) for k in keys}
                if have != keys:
                    return "[%s] holds %r, not %r" % (section, have, keys)
            return None
        # An archive the index lacks: the start's own write gives it an entry.
        session_end_road.write_archive(os.path.join(folder, "Herbst.plr"), "HERBST", "Neu", ["Laub.jpg"])
        self.start_program(program, "keys")
        started = time.monotonic()
        self.poll(lambda: "HERBST" in index_of(read_ini(ini_path)), "the start's write did not come",
                  timeout=KEPT_SECONDS)
        time.sleep(max(0.0, 5 - (time.monotonic() - started)))
        self.end(program)
        missing = kept(read_ini(ini_path))
        if missing is not None:
            raise StepFailed("after a start left alone %s" % missing)
        self.start_program(program, "keys-again")
        # Arbeit, Festplatte, Filme (opened: Sommer, Urlaub)
        self.expand(2)
        self.click(self.main_window(), *self.tree_row(4))
        self.key("Return")
        self.poll(self.memo_shown, "Return on Urlaub did not open the archive")
        main = self.main_window()
        self.x("import", "-window", "root", os.path.join(self.out, "keys-archive.png"))
        width = tree_width(self, main)
        if abs(width - 260) > 2:
            raise StepFailed("the next start shows the tree %d pixels wide, not 260" % width)
        height = memo_height(self, main)
        if abs(height - 200) > 4:
            raise StepFailed("the next start shows the memo %d pixels high, not 200" % height)
        column = sorted_column(self, main, [COL_NAME, COL_TEXT, COL_SIZE])
        if column != COL_SIZE:
            raise StepFailed("the next start shows the list sorted by column %r, not by Grösse" % column)
        # .. -> the first file
        self.key("Home", "Down")
        first = self.memo_text()
        if first not in ("Berta", "Cesar"):
            raise StepFailed("the next start lists %r first: the list is not sorted by size" % first)
        self.end(program)
        missing = kept(read_ini(ini_path))
        if missing is not None:
            raise StepFailed("after the next start %s" % missing)

    def no_box(self, title, after):
        """No box titled `title` comes within three seconds of what was just done."""
        end = time.monotonic() + 3
        while time.monotonic() < end:
            found = self.windows(title)
            if found:
                self.x("import", "-window", "root", os.path.join(self.out, "readonly-box.png"))
                raise StepFailed("%d box(es) \"%s\" after %s: a read-only ini file is told once" % (len(found), title, after))
            time.sleep(0.1)

    def step_read_only_ini(self):
        """A write-protected ini file is told once a run: the start's write says so, the search
        window's saves (when it loses the focus, when Escape closes it) and the close do not."""
        folder, program = self.prepare("readonly")
        path = os.path.join(folder, "Pelorin.ini")
        with open(path, "rb") as f:
            before = f.read()
        os.chmod(path, 0o444)
        self.start(program, "/L", name="readonly")
        self.answer_log_box()
        self.expect_active("Warnung")
        text = self.box_text("Warnung")
        if "schreibgeschützt" not in text:
            raise StepFailed("the start's box says %r" % text)
        self.key("Return")
        self.gone("Warnung")
        self.expect_active(MAIN_TITLE)
        self.key("ctrl+f")
        self.expect_active(SEARCH_TITLE)
        # The tree, left of where the search window stands.
        self.click(self.main_window(), 100, 150)
        self.no_box("Warnung", "a click from the search window into the main window")
        self.key("ctrl+f")
        self.expect_active(SEARCH_TITLE)
        self.key("Escape")
        self.no_box("Warnung", "Escape in the search window")
        self.gone(SEARCH_TITLE)
        self.expect_active(MAIN_TITLE)
        self.key("alt+F4")

        def ended():
            if self.windows("Warnung"):
                raise StepFailed("the close shows the read-only box once more")
            return not self.pids_of(program)
        self.poll(ended, "the program did not end")
        os.chmod(path, 0o644)
        with open(path, "rb") as f:
            if f.read() != before:
                raise StepFailed("the write-protected ini file was changed")

    def second_user(self):
        """The environment of a second user on this machine: a home (and single-instance lock)
        of its own."""
        home = os.path.join(self.out, "Benutzer Zwei")
        for d in ("run", ".config", ".cache", ".local/share"):
            os.makedirs(os.path.join(home, d), exist_ok=True)
        os.chmod(os.path.join(home, "run"), 0o700)
        env = dict(self.env)
        env.update({"HOME": home, "XDG_RUNTIME_DIR": os.path.join(home, "run"),
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share")})
        return env

    def start_as(self, env, program, name):
        log = open(os.path.join(self.out, name + ".out"), "w")
        p = subprocess.Popen([program], cwd=os.path.dirname(program), env=env, stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def main_of(self, p):
        """The main window of the program p."""
        def found():
            ids = self.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(p.pid), "--name",
                         "^" + MAIN_TITLE.replace(".", "\\.") + "$").split()
            return int(ids[0]) if ids else None
        return self.poll(found, "the program %d shows no main window" % p.pid)

    def to_front(self, win):
        """The window raised above the other program's (both stand where the ini file puts
        them) and active."""
        self.x("xdotool", "windowactivate", "--sync", str(win), check=True)
        self.x("xdotool", "windowraise", str(win), check=True)
        self.poll(lambda: self.stacking() and self.stacking()[-1] == win, "the window %d did not come to the top" % win)
        self.poll(lambda: self.x("xdotool", "getactivewindow").strip() == str(win),
                  "the window %d did not come to the front" % win)

    def rename_in(self, win, row, name):
        """F6 on the overview's row of the window win, answered with name."""
        self.to_front(win)
        self.click(win, *self.tree_row(row))
        self.key("F6")
        self.expect_active("Kategorie umbenennen")
        self.key("ctrl+a")
        self.type(name)
        self.key("Return")
        self.gone("Kategorie umbenennen")

    def step_two_programs_one_folder(self):
        """Two users start the program of one folder (a stick, a share): the second is told who
        holds the folder (user and machine) and writes neither collection nor settings, so the
        first one's rename stays; once the first is gone (killed), the next start writes."""
        import getpass
        import socket
        folder, program = self.prepare("shared")
        path = os.path.join(folder, "Pelorin.ini")
        other = self.second_user()
        a = self.start_program(program, "shared-a")
        wa = self.main_of(a)
        b = self.start_as(other, program, "shared-b")
        self.expect_active("Warnung")
        text = self.box_text("Warnung")
        user, machine = getpass.getuser(), socket.gethostname()
        if '"%s"' % user not in text or '"%s"' % machine not in text or folder.split(os.sep)[-1] not in text:
            raise StepFailed("the second program's box says %r: it names neither the folder nor %s on %s"
                             % (text, user, machine))
        self.key("Return")
        self.gone("Warnung")
        wb = self.main_of(b)
        # Rows: Arbeit, Festplatte, Filme, Freunde, ...
        self.rename_in(wa, 2, "VonA")

        def cats():
            return read_ini(path).get("Gruppe", {}).get("Namen", "").split("#")
        self.poll(lambda: "VonA" in cats(), "the first program's rename did not reach the disk",
                  timeout=KEPT_SECONDS)
        self.rename_in(wb, 3, "VonB")
        end = time.monotonic() + 3
        while time.monotonic() < end:
            if "VonA" not in cats() or "VonB" in cats():
                raise StepFailed("the second program wrote its categories %r over the first one's" % cats())
            time.sleep(0.1)
        self.to_front(wb)
        self.key("alt+F4")
        self.poll(lambda: b.poll() is not None, "the second program did not end")
        if "VonA" not in cats() or "VonB" in cats():
            raise StepFailed("the second program's close wrote its categories %r" % cats())
        # The first program killed: its lock goes with it, the second user's next start writes.
        os.kill(a.pid, signal.SIGKILL)
        a.wait(road.WAIT_SECONDS)
        b = self.start_as(other, program, "shared-b-again")
        wb = self.main_of(b)
        self.to_front(wb)
        if self.windows("Warnung"):
            raise StepFailed("after the first program was killed the folder is still held")
        # Arbeit, Festplatte, Freunde, Magazin, Musik, Neu, ..., VonA
        self.rename_in(wb, 2, "VonB")
        self.poll(lambda: "VonB" in cats() and "VonA" in cats(),
                  "the next start's rename did not reach the disk beside VonA (%r)" % cats(), timeout=KEPT_SECONDS)
        self.to_front(wb)
        self.key("alt+F4")
        self.poll(lambda: b.poll() is not None, "the second program did not end")

    def run(self):
        steps = [
            (1, "a rename by F6, a drop and an unsaved description, then SIGKILL", self.step_categories_and_drop),
            (2, "new and deleted category, renamed archive, place, then SIGKILL", self.step_collection_commands),
            (3, "the settings window's OK, then SIGKILL", self.step_settings),
            (4, "a scanned archive, a wider tree and a sort column, then SIGKILL", self.step_scan_and_window_keys),
            (5, "stored window keys over a start left alone", self.step_window_keys_left_alone),
            (6, "a write-protected ini file told once", self.step_read_only_ini),
            (7, "two programs on one data folder", self.step_two_programs_one_folder),
        ]
        return self.walk(steps, only=self.only)


def main():
    args = sys.argv[1:]
    only = road.take_options(args, "--only")
    if len(args) != 2:
        print(__doc__)
        return 2
    program, out = road.program_and_out(args)
    r = KillRoad(program, out)
    r.only = tuple(only)
    return road.drive(r)


if __name__ == "__main__":
    sys.exit(main())
