#!/usr/bin/python3
"""Find-new-files copying 20,000 files of 1-8 KiB through the real program under Xvfb and openbox.

copy_new_window.py PROGRAM [OUTDIR] [--rounds N] [--files N]

Starts the program as a user does (its setup done, the drive file naming the source Q: and the
target Z:), opens "Noch nicht gesicherte Dateien finden..." from its menu by keys, types the
source folder, runs steps 1 and 3 and types the target folder, as the session-end road of the
tests does (tests/e2e/session_end_road.py). Then "Start" (alt+s): the time runs from the key
until the window gives its step buttons back (the copies made and synced), seen on the screen.
Beside it, taken in turn on the same tree and file system, `cp -r` and `cp -r && sync -f`.
Prints each round, the best and the median of each, the ratios, the files a second over the
first and the last quarter of the copies (from the copies' change times), the program's
processor time during the copy and the machine's load.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import road  # noqa: E402
import session_end_road  # noqa: E402
from road import StepFailed  # noqa: E402

TITLE = "Neue Dateien finden"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sync_tree(path):
    subprocess.run(["sync", "-f", path], check=False)


class CopyBench(session_end_road.SessionEndRoad):
    rounds = 3
    files = 20000

    def make_tree(self):
        self.source = os.path.join(self.out, "bench-source")
        daten = os.path.join(self.source, "Daten")
        self.target = os.path.join(self.out, "bench-target")
        os.makedirs(daten)
        os.makedirs(os.path.join(self.target, "Sicherung"))
        body = bytes(range(256)) * 32
        for i in range(self.files):
            with open(os.path.join(daten, "Datei_%05d.txt" % i), "wb") as f:
                f.write(body[:1024 + i * 977 % 7000])
        with open(os.path.join(self.out, "drives.ini"), "w") as f:
            f.write("[Host]\nMounts=0\n[Q]\nPath=%s\nLabel=DATEN\nType=Fixed\n"
                    "[Z]\nPath=%s\nLabel=ZIEL\nType=Fixed\n" % (self.source, self.target))

    def clean_target(self):
        for name in os.listdir(self.target):
            shutil.rmtree(os.path.join(self.target, name))
        os.makedirs(os.path.join(self.target, "Sicherung"))
        sync_tree(self.target)

    def status_text_shown(self, win):
        """Dark pixels in the middle of the status bar: its percent text (the bar is blank
        before the copy and again once the step has given the window back)."""
        _, _, w, h = self.geometry(win)
        out = self.x("import", "-window", "root", "-crop", "120x10+%d+%d" % (self.wx + w // 2 - 60, self.wy + h - 15),
                     "-depth", "8", "txt:-")
        return any(int(m, 16) < 0x80 for m in re.findall(r"#([0-9A-F]{2})[0-9A-F]{4}", out))

    def open_window(self, p):
        return self.find_new_to_target()

    def copy_round(self, p, win):
        copied = os.path.join(self.target, "Sicherung", "DATEN")
        cpu0 = cpu_seconds(p.pid)
        started = time.monotonic()
        self.x("xdotool", "key", "alt+s", check=True)
        self.poll(lambda: len(self.names_in(copied)) >= self.files, "the copy did not end", 600)
        self.poll(lambda: not self.status_text_shown(win), "the window did not end the step", 600)
        took = time.monotonic() - started
        cpu = cpu_seconds(p.pid) - cpu0
        times = sorted(os.stat(os.path.join(copied, n)).st_ctime_ns for n in os.listdir(copied))
        if len(times) != self.files:
            raise StepFailed("the copy made %d of %d files" % (len(times), self.files))
        q = self.files // 4
        first = q / max(1e-9, (times[q - 1] - times[0]) / 1e9)
        last = q / max(1e-9, (times[-1] - times[-q]) / 1e9)
        return took, cpu, first, last

    def cp_round(self, with_sync):
        dst = os.path.join(self.target, "cp")
        cmd = "cp -r '%s' '%s'" % (os.path.join(self.source, "Daten"), dst)
        if with_sync:
            cmd += " && sync -f '%s'" % dst
        started = time.monotonic()
        subprocess.run(cmd, shell=True, check=True)
        return time.monotonic() - started

    def step_bench(self):
        self.make_tree()
        folder, program = self.prepare("bench")
        sync_tree(self.out)
        p = self.start_program(program, "bench")
        win = self.open_window(p)
        self.wx, self.wy, _, _ = self.geometry(win)
        rows = []
        loads = [load()]
        for n in range(self.rounds):
            self.clean_target()
            t, cpu, first, last = self.copy_round(p, win)
            self.clean_target()
            cp = self.cp_round(False)
            self.clean_target()
            cps = self.cp_round(True)
            rows.append((t, cpu, first, last, cp, cps))
            loads.append(load())
            print("round %d: window %.3f s (%.2f s processor; %.0f / %.0f files/s first / last quarter), "
                  "cp -r %.3f s, cp -r && sync -f %.3f s, load %s"
                  % (n + 1, t, cpu, first, last, cp, cps, loads[-1]), flush=True)
        self.key("alt+F4")
        self.gone(TITLE)
        self.key("alt+F4")
        self.expect_end(p, "the program did not end after its window was closed")
        self.report(rows, loads)

    def report(self, rows, loads):
        cols = list(zip(*rows))
        t, cpu, first, last, cp, cps = cols
        best = min(range(len(rows)), key=lambda i: t[i])
        print("%d files of 1-8 KiB into one folder, %d rounds taken in turn; load %s"
              % (self.files, len(rows), " | ".join(loads)))
        print("window (real program): best %.3f s, median %.3f s (%.2f s processor in the best; "
              "%.0f files/s in the first quarter, %.0f in the last)"
              % (t[best], statistics.median(t), cpu[best], first[best], last[best]))
        print("cp -r:                 best %.3f s, median %.3f s" % (min(cp), statistics.median(cp)))
        print("cp -r && sync -f:      best %.3f s, median %.3f s" % (min(cps), statistics.median(cps)))
        print("window to cp -r:       best to best %.2f, median to median %.2f"
              % (min(t) / min(cp), statistics.median(t) / statistics.median(cp)))
        print("window to cp + sync:   best to best %.2f, median to median %.2f"
              % (min(t) / min(cps), statistics.median(t) / statistics.median(cps)))

    def run(self):
        return self.walk([(1, "copy of new files beside cp -r", self.step_bench)])


def main():
    args = sys.argv[1:]
    rounds = road.take_options(args, "--rounds")
    files = road.take_options(args, "--files")
    if not args or len(args) > 2:
        print(__doc__)
        return 2
    out = os.path.abspath(args[1] if len(args) > 1 else "/tmp/pelorin-copy-window-bench")
    road.clear_out(out)
    r = CopyBench(args[0], out)
    if rounds:
        r.rounds = rounds[-1]
    if files:
        r.files = files[-1]
    result = road.drive(r)
    if result == 0:
        shutil.rmtree(out, ignore_errors=True)
    return result


if __name__ == "__main__":
    sys.exit(main())
