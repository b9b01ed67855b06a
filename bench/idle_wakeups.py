#!/usr/bin/python3
"""Wake-ups of the idle program under Xvfb and openbox.

idle_wakeups.py PROGRAM [OUTDIR] [--seconds N]

Runs the idle road of the tests (tests/e2e/idle_road.py) with counts of N seconds (default 10):
the wake-ups of all the program's threads (voluntary context switches from /proc) while it is
left alone in each window of that road, and the CPU time it takes. Beside it, in the same X session, the same count of an idle
xmessage window (the host's reference: a program blocked in its event wait). Prints the figures
a second and, where the reference woke at all, the ratios.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import idle_road  # noqa: E402
import road  # noqa: E402
from road import StepFailed  # noqa: E402


class BenchRoad(idle_road.IdleRoad):
    reference = None

    def step_reference(self):
        p = subprocess.Popen(["xmessage", "-geometry", "300x120+100+100", "Referenz"], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        self.window("xmessage")
        time.sleep(1.5)
        before, cpu, start = idle_road.wakeups(p.pid), idle_road.cpu_seconds(p.pid), time.monotonic()
        time.sleep(self.seconds)
        after, cpu, took = idle_road.wakeups(p.pid), idle_road.cpu_seconds(p.pid) - cpu, time.monotonic() - start
        if p.poll() is not None:
            raise StepFailed("xmessage ended")
        self.reference = (idle_road.woken(before, after) / took, cpu / took)
        p.kill()

    def steps(self):
        return super().steps() + [(99, "idle xmessage beside it", self.step_reference)]


def main():
    args = sys.argv[1:]
    seconds = 10.0
    if "--seconds" in args:
        i = args.index("--seconds")
        seconds = float(args[i + 1])
        del args[i:i + 2]
    if not args or len(args) > 2:
        print(__doc__)
        return 2
    program = args[0]
    out = os.path.abspath(args[1] if len(args) > 1 else "/tmp/pelorin-idle-bench")
    road.clear_out(out)
    r = BenchRoad(program, out)
    r.seconds = seconds
    r.bounds = (1e9, 1e9)
    result = road.drive(r)
    if result != 0:
        return result
    print("idle wake-ups a second over %.0f s (all threads, voluntary context switches):" % seconds)
    ref_rate, ref_cpu = r.reference
    for state, n, took, rate, cpu in r.figures:
        ratio = ("  (%.1fx xmessage)" % (rate / ref_rate)) if ref_rate else ""
        print("  %-36s %6d in %5.1f s  %7.2f /s  %5.2f %% CPU%s" % (state, n, took, rate, 100 * cpu, ratio))
    print("  %-36s %21.2f /s  %5.2f %% CPU" % ("xmessage (reference)", ref_rate, 100 * ref_cpu))
    return 0


if __name__ == "__main__":
    sys.exit(main())
