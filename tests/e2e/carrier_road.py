#!/usr/bin/python3
"""Carriers that go or hang under the folder chooser, through the real program under Xvfb and
openbox, with real mounts the road makes and ends.

carrier_road.py PROGRAM OUTDIR [--skip STEP]...

After the setup of the user's road (road.py), the program runs on the host's mounts beside the
fixture carrier Q:. The new archive's folder chooser shows the drive list:
- a tmpfs the road mounted (J:, labelled KAMERA by the drive file) is selected and unmounted:
  the list drops it and no drive is selected, so neither Return nor OK proposes a scan of
  another drive;
- after a click below the rows a carrier plugged in selects no drive either;
- the FUSE driver of another carrier (fuse2fs, K:) is stopped (SIGSTOP) and a third carrier is
  unmounted: the program goes on answering keys and painting, and the stopped carrier, chosen,
  is not ready. A watchdog lets the driver go on when the program stops answering, so a hang
  fails the road instead of stopping it.

The list's state is read from the window's pixels: a drive row has its icon at the left, the
selected row the highlight colour behind its caption.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server, or no mounts here).
"""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402

CHOOSER_TITLE = "Verzeichnis wählen..."
NEW_TITLE = "Neues Archiv erstellen"
# The chooser's list: below the top panel (30); rows of 18 from 2.
LIST_LEFT, LIST_TOP, ROW, ROW_TOP = 0, 30, 18, 2
ICON_X, CAPTION_X = 10, 23   # inside a row's icon; inside the highlight, left of the caption
ANSWER_SECONDS = 5           # a key acts within this while a carrier hangs


def pixels(data):
    """(width, height, rgb bytes) of import's ppm output; a window gone has none."""
    if not data:
        return 0, 0, b""
    # P6 <w> <h> <max> then the bytes.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    return int(fields[1]), int(fields[2]), data[pos:]


class CarrierRoad(road.Road):
    skip = ()

    def make_carrier(self):
        super().make_carrier()
        self.mounts = []      # mounted by the road, unmounted at its end
        self.driver = None    # fuse2fs
        self.media = os.path.join(self.out, "media")
        self.kamera = os.path.join(self.media, "kamera")
        self.fotos = os.path.join(self.media, "fotos")
        self.other = os.path.join(self.media, "other")
        for d in (self.kamera, self.fotos, self.other):
            os.makedirs(d, exist_ok=True)
        # The host's mounts on; the carriers get the letters they had last, J: a label.
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Q]\nPath=%s\nLabel=URLAUB\nType=Fixed\n[J]\nLabel=KAMERA\n[K]\nLabel=FOTOS\n"
                    % self.carrier)
        letters = os.path.join(self.home, ".config", "pelorin", "drive-letters")
        os.makedirs(os.path.dirname(letters), exist_ok=True)
        with open(letters, "w") as f:
            f.write("J=PATH:%s\nK=PATH:%s\nL=PATH:%s\n" % (self.kamera, self.fotos, self.other))

    # ---- mounts ---------------------------------------------------------------------------

    def mount_tmpfs(self, where):
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", where],
                           capture_output=True, timeout=road.WAIT_SECONDS)
        if r.returncode != 0:
            return False
        self.mounts.append(where)
        return True

    def unmount(self, where):
        if where in self.mounts:
            subprocess.run(["umount", where], capture_output=True, timeout=road.WAIT_SECONDS)
            self.mounts.remove(where)

    def mount_fuse(self, where):
        """An ext2 image through fuse2fs, as a desktop mounts a stick with a FUSE driver."""
        if not shutil.which("fuse2fs") or not shutil.which("mkfs.ext2") or not os.path.exists("/dev/fuse"):
            return False
        image = os.path.join(self.out, "fotos.img")
        subprocess.run(["truncate", "-s", "8M", image], check=True)
        subprocess.run(["mkfs.ext2", "-q", "-F", "-L", "FOTOS", image], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.driver = subprocess.Popen(["fuse2fs", "-f", image, where], stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(self.out, "fuse2fs.log"), "w"))
        self.mounts.append(where)

        def listed():
            if self.driver.poll() is not None:
                raise StepFailed("fuse2fs ended at its start")
            with open("/proc/self/mountinfo") as f:
                return any(line.split()[4] == where for line in f)
        self.poll(listed, "fuse2fs did not mount its image")
        return True

    def continue_driver(self):
        if self.driver and self.driver.poll() is None:
            os.kill(self.driver.pid, signal.SIGCONT)

    def end_mounts(self):
        self.continue_driver()
        for where in list(reversed(self.mounts)):
            r = subprocess.run(["umount", where], capture_output=True, timeout=road.WAIT_SECONDS)
            if r.returncode != 0:
                subprocess.run(["umount", "-l", where], capture_output=True, timeout=road.WAIT_SECONDS)
            self.mounts.remove(where)
        if self.driver:
            if self.driver.poll() is None:
                self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()

    # ---- the drive list as drawn ------------------------------------------------------------

    def rows(self, win):
        """(number of drive rows, index of the highlighted row or None, its colour)."""
        w, h, px = pixels(self.picture(win, "ppm:-"))

        def at(x, y):
            i = (y * w + x) * 3
            return tuple(px[i:i + 3])
        white = (255, 255, 255)
        count, selected, colour = 0, None, None
        i = 0
        while True:
            y = LIST_TOP + ROW_TOP + i * ROW + ROW // 2
            if y >= h - 40:
                break
            if at(LIST_LEFT + ICON_X, y) == white:
                break
            count += 1
            c = at(LIST_LEFT + CAPTION_X, y)
            if c != white:
                selected, colour = i, c
            i += 1
        return count, selected, colour

    def selected_width(self, win):
        """How far the highlight of the selected row reaches: its caption's width."""
        count, selected, colour = self.rows(win)
        if selected is None:
            return 0
        w, h, px = pixels(self.picture(win, "ppm:-"))
        y = LIST_TOP + ROW_TOP + selected * ROW + ROW // 2
        for x in range(w - 20, LIST_LEFT + CAPTION_X, -1):
            i = (y * w + x) * 3
            if tuple(px[i:i + 3]) == colour:
                return x
        return 0

    def chooser(self):
        self.key("ctrl+n")
        self.expect_active(CHOOSER_TITLE)
        win = self.window(CHOOSER_TITLE)
        self.poll(lambda: self.rows(win)[0] > 0, "the folder chooser shows no drive list")
        return win

    def select_letter(self, win, letter, moves=True):
        """Types the drive's letter; the row it selects (another than before when it moves)."""
        before = self.rows(win)[1]

        def selected():
            now = self.rows(win)[1]
            return (now,) if now is not None and (now != before or not moves) else None
        self.type(letter)
        return self.poll(selected, "typing %s selected no %sdrive" % (letter, "other " if moves else ""))[0]

    def expect_q_proposed(self, why):
        """Q: typed and OK: the new-archive dialog proposes Q:'s label. Had a key before acted on
        another drive, the dialog would show that one's instead."""
        self.type("Q")
        self.key("alt+o")
        try:
            self.expect_active(NEW_TITLE)
        except StepFailed:
            raise StepFailed("%s: Q: and OK opened no new archive (%r is in front)" % (why, self.active()))
        title = self.field_text()
        if title != "URLAUB":
            raise StepFailed("%s: the new archive proposes the title %r, not Q:'s URLAUB" % (why, title))
        self.key("Escape")
        self.gone(NEW_TITLE)
        self.expect_active(MAIN_TITLE)

    # ---- the steps ---------------------------------------------------------------------------

    def step_pulled(self):
        """J: selected and unmounted."""
        if not self.mount_tmpfs(self.kamera):
            raise StepFailed("the tmpfs cannot be mounted")
        self.expect_active(MAIN_TITLE)
        win = self.chooser()
        count, _, _ = self.rows(win)
        row = self.select_letter(win, "J")
        self.unmount(self.kamera)
        self.poll(lambda: self.rows(win)[0] == count - 1, "J: was unmounted and is still listed")
        _, selected, _ = self.rows(win)
        if selected is not None:
            raise StepFailed("J: (row %d) was pulled and row %d is selected now" % (row, selected))
        # Return and OK choose nothing now; the chooser stays.
        self.key("Return")
        self.key("alt+o")
        if self.windows(NEW_TITLE) or self.active() != CHOOSER_TITLE:
            raise StepFailed("Return and OK after the pulled J: chose a drive nobody selected")
        if self.rows(win)[1] is not None:
            raise StepFailed("Return after the pulled J: selected a drive")
        self.expect_q_proposed("after the pulled J:")

    def step_click_below(self):
        """A click below the rows selects none; a carrier plugged in then selects none either."""
        self.expect_active(MAIN_TITLE)
        win = self.chooser()
        self.select_letter(win, "C", moves=False)
        _, _, ww, wh = self.geometry(win)
        self.click(win, ww // 2, wh - 38 - 3 - 6)   # below the rows, above the button panel
        count, selected, _ = self.rows(win)
        if selected is not None:
            raise StepFailed("a click below the rows left row %d selected" % selected)
        if not self.mount_tmpfs(self.kamera):
            raise StepFailed("the tmpfs cannot be mounted again")
        self.poll(lambda: self.rows(win)[0] == count + 1, "J: was mounted and is not listed")
        _, selected, _ = self.rows(win)
        if selected is not None:
            raise StepFailed("after a click below the rows a mount change selected row %d" % selected)
        self.key("alt+o")
        if self.windows(NEW_TITLE) or self.active() != CHOOSER_TITLE:
            raise StepFailed("OK after a click below the rows and a mount change chose a drive")
        self.expect_q_proposed("after a click below the rows and a mount change")
        self.unmount(self.kamera)

    def step_hanging(self):
        """K:'s FUSE driver stopped, L: unmounted: keys and paints go on, K: is not ready."""
        if not self.mount_fuse(self.fotos):
            print("SKIPPED: no fuse2fs or /dev/fuse here")
            return
        if not self.mount_tmpfs(self.other):
            raise StepFailed("the tmpfs cannot be mounted")
        self.expect_active(MAIN_TITLE)
        win = self.chooser()
        self.poll(lambda: self.rows(win)[0] >= 3, "the drive list lacks the carriers")
        count, _, _ = self.rows(win)
        self.select_letter(win, "K")
        ready_width = self.selected_width(win)   # "K: FOTOS"
        # The kernel keeps a FUSE root's facts for a second; after that every look asks the driver.
        os.kill(self.driver.pid, signal.SIGSTOP)
        time.sleep(1.5)
        answered = threading.Event()
        hung = []

        def watchdog():
            if not answered.wait(60):
                hung.append(True)
                self.continue_driver()
        dog = threading.Thread(target=watchdog, daemon=True)
        dog.start()
        try:
            self.unmount(self.other)
            try:
                self.poll(lambda: self.rows(win)[0] == count - 1, "", timeout=road.WAIT_SECONDS)
            except StepFailed:
                pass
            if hung:
                raise StepFailed("the program stopped painting while K:'s driver was stopped")
            before = self.rows(win)[1]
            started = time.monotonic()
            self.type("Q")
            try:
                self.poll(lambda: self.rows(win)[1] not in (None, before), "", timeout=road.WAIT_SECONDS)
            except StepFailed:
                pass
            took = time.monotonic() - started
            if hung or took > ANSWER_SECONDS:
                raise StepFailed("with K:'s driver stopped a key took %.1f s to act%s"
                                 % (took, " (it acted once the driver went on)" if hung else ""))
            if self.rows(win)[0] != count - 1:
                raise StepFailed("L: was unmounted and the list did not follow")
            # Letters typed within a second go on with one search: K: is looked for anew.
            time.sleep(1.2)
            self.select_letter(win, "K")
            # Not ready, K: is listed without its label.
            def bare():
                width = self.selected_width(win)
                return 0 < width < ready_width - 20
            try:
                self.poll(bare, "")
            except StepFailed:
                raise StepFailed("K: with its driver stopped is listed with its label, as if ready")
            if hung:
                raise StepFailed("the program waited on K:'s stopped driver")
            self.key("Return")
            try:
                self.expect_active("Fehler")
            except StepFailed:
                raise StepFailed("K: with its driver stopped was entered without a word (%r is in front)"
                                 % self.active())
            text = self.box_text("Fehler")
            if "Laufwerk K:\\ ist nicht bereit." not in text:
                raise StepFailed("K: with its driver stopped says %r" % text)
            if hung:
                raise StepFailed("the program waited on K:'s stopped driver")
            self.key("Escape")
            self.gone("Fehler")
            self.expect_active(CHOOSER_TITLE)
        finally:
            answered.set()
            self.continue_driver()
        self.key("Escape")
        self.gone(CHOOSER_TITLE)
        self.expect_active(NEW_TITLE)   # the new archive that opened the chooser, without a path
        self.key("Escape")
        self.gone(NEW_TITLE)
        self.expect_active(MAIN_TITLE)

    def fail(self, number, title, why):
        super().fail(number, title, why)
        for win in self.windows(CHOOSER_TITLE):
            data = self.picture(win, "png:-") or b""
            with open(os.path.join(self.out, "step%d-chooser.png" % number), "wb") as f:
                f.write(data)

    def run(self):
        probe = os.path.join(self.out, "probe")
        os.makedirs(probe, exist_ok=True)
        if subprocess.run(["mount", "-t", "tmpfs", "tmpfs", probe], capture_output=True).returncode != 0:
            print("SKIPPED: no mounts here")
            return road.SKIP
        subprocess.run(["umount", probe])
        try:
            return self.walk(skip=self.skip, steps=[
                (1, "first start, setup wizard, installed copy", self.step1_setup),
                (2, "a selected carrier pulled", self.step_pulled),
                (3, "a click below the rows, then a carrier plugged in", self.step_click_below),
                (4, "a carrier whose driver hangs", self.step_hanging),
            ])
        finally:
            self.end_mounts()

    def stop(self):
        self.end_mounts()
        super().stop()


def main():
    args = sys.argv[1:]
    skip = road.take_options(args, "--skip")
    if len(args) != 2:
        print(__doc__)
        return 2
    program, out = road.program_and_out(args)
    r = CarrierRoad(program, out)
    r.skip = tuple(skip)
    return road.drive(r)


if __name__ == "__main__":
    sys.exit(main())
