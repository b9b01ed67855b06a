#!/usr/bin/python3
"""Changes of the collection and the settings survive a SIGKILL, through the real program under
Xvfb and openbox.

kill_road.py PROGRAM OUTDIR [--only CASE]...

Each case starts the program in a data folder of its own as a user has it (the setup done, two
archives in the category "Filme"), makes its changes with keys and the mouse as a user does,
waits two seconds and ends the program with SIGKILL, as the OOM killer, a crash, a system
monitor or a power cut would. The ini file then holds every change, the next start shows it in
the overview, and what the close would have asked about (a description typed but not saved)
is not written.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
import session_end_road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402
from session_end_road import index_of, read_ini  # noqa: E402

INFO_TITLE = "Archivinformationen"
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


class KillRoad(session_end_road.SessionEndRoad):
    only = ()

    def kill(self, p, folder):
        """Two seconds after the last change, SIGKILL."""
        time.sleep(2)
        self.x("import", "-window", "root", os.path.join(self.out, os.path.basename(folder) + "-killed.png"))
        os.kill(p.pid, signal.SIGKILL)
        p.wait(road.WAIT_SECONDS)
        return read_ini(os.path.join(folder, "Pelorin.ini"))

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
        ini = self.kill(p, folder)
        cats = ini.get("Gruppe", {}).get("Namen", "").split("#")
        if "Kino" not in cats or "Filme" in cats:
            raise StepFailed("after the kill the category list is %r: the rename is lost" % cats)
        index = index_of(ini)
        if index.get("SOMMER") != "MUSIK" or index.get("URLAUB") != "KINO":
            raise StepFailed("after the kill the index is %r: the drop is lost" % index)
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
        ini = self.kill(p, folder)
        if os.path.exists(os.path.join(folder, "Alt.plr")):
            raise StepFailed("the deleted archive's file stays")
        cats = ini.get("Gruppe", {}).get("Namen", "").split("#")
        if "Reisen" not in cats or "Festplatte" in cats:
            raise StepFailed("after the kill the category list is %r" % cats)
        index = index_of(ini)
        if "URLAUB 2003" not in index or "URLAUB" in index:
            raise StepFailed("after the kill the index is %r: the archive's new name is lost" % index)
        if not os.path.isfile(os.path.join(folder, "Urlaub 2003.plr")):
            raise StepFailed("the archive file was not renamed")
        place = [ini[s] for s in ini if s.startswith("File") and ini[s].get("Name") == "SOMMER"]
        if not place or place[0].get("Ort") != "1" or place[0].get("Orttext") != "Keller" \
                or place[0].get("Seit") != "2019":
            raise StepFailed("after the kill Sommer's entry is %r: the place is lost" % place)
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
        ini = self.kill(p, folder)
        settings = ini.get("Einstellungen", {})
        if settings.get("Kategorie") != "0" or settings.get("LeereVerz") != "1":
            raise StepFailed("after the kill the settings are %r" % settings)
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
        ini = self.kill(p, folder)
        index = index_of(ini)
        if index.get(SCAN_TITLE.upper()) != "ARBEIT":
            raise StepFailed("after the kill the index is %r: the new archive has no entry in ARBEIT" % index)
        settings = ini.get("Einstellungen", {})
        if int(settings.get("Baumbreite", "150")) < 250:
            raise StepFailed("after the kill the tree's width is %r: the splitter's move is lost"
                             % settings.get("Baumbreite"))
        if settings.get("SortierSpalte", "0") == "0":
            raise StepFailed("after the kill the sort column is %r: the header's click is lost"
                             % settings.get("SortierSpalte"))
        self.restart(program, "scan")
        self.expand(0)
        if self.archive_at(1) != SCAN_TITLE:
            raise StepFailed("after the kill the overview does not show the new archive in Arbeit")
        self.end(program)

    def run(self):
        steps = [
            (1, "a rename by F6, a drop and an unsaved description, then SIGKILL", self.step_categories_and_drop),
            (2, "new and deleted category, renamed archive, place, then SIGKILL", self.step_collection_commands),
            (3, "the settings window's OK, then SIGKILL", self.step_settings),
            (4, "a scanned archive, a wider tree and a sort column, then SIGKILL", self.step_scan_and_window_keys),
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
