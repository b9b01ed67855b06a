#!/usr/bin/python3
"""The program's answers from the host, through the real program under Xvfb and openbox.

host_road.py PROGRAM OUTDIR [--skip STEP]...

After the setup of the user's road (road.py): the print window's mail button with a mail
program that gives up at once says so in a box; the main window minimised with openbox's
title-bar button comes back to the front, restored and active, when the program is started
a second time while another window has the focus; a mail program that sends after the program
has ended finds each mail's own PDF, and a later start removes those a day old.

Exit codes: 0 passed, 1 failed, 77 skipped (no X server could be started).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road  # noqa: E402
from road import MAIN_TITLE, StepFailed  # noqa: E402


class HostRoad(road.Road):
    skip = ()

    def wm_state(self, win):
        """"Normal" or "Iconic" as the window manager set it, "" when unknown."""
        m = re.search(r"window state: (\w+)", self.x("xprop", "-id", str(win), "WM_STATE"))
        return m.group(1) if m else ""

    def step_mail(self):
        """A mail program that gives up at once (no mail client set up) is reported."""
        mailed = os.path.join(self.out, "mailed.txt")
        stub = os.path.join(self.stubs, "xdg-email")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "' + mailed + '"\nexit 3\n')
        os.chmod(stub, 0o755)
        self.expect_active(MAIN_TITLE)
        self.click_main(79, 34)       # the print button of the tool bar: the overview list
        preview = self.poll(lambda: self.windows_like("Druckvorschau$"), "no print preview appeared")[0]
        self.click(preview, 230, 19)  # "Seiten als PDF-Mail verschicken..."
        self.poll(lambda: os.path.isfile(mailed), "the mail program was not started")
        with open(mailed) as f:
            m = re.search(r"--attach (.+?\.pdf)", f.read())
        if not m or not os.path.isfile(m.group(1)):
            raise StepFailed("the mail program got no PDF to attach")
        self.mailed_pdf = m.group(1)
        try:
            self.expect_active("Information")
        except StepFailed:
            raise StepFailed("a mail program that ended with code 3 is taken for a sent mail: no box")
        text = self.box_text("Information")
        if "Mail-Fehler: Unbekannter Fehler." not in text:
            raise StepFailed("the failed mail is reported as %r" % text)
        self.key("Return")
        self.gone("Information")
        self.key("Escape")
        self.poll(lambda: not self.windows_like("Druckvorschau$"), "the print preview did not close")
        self.expect_active(MAIN_TITLE)

    def step_second_start(self):
        """Minimised with the title-bar button, the first window comes back on a second start."""
        main = self.main_window()
        x, y, w, _ = self.geometry(main)
        # The iconify button of openbox's title bar (layout NLIMC): the third from the right.
        subprocess.run(["xdotool", "mousemove", str(x + w - 42), str(y - 10), "click", "1"],
                       env=self.env, timeout=20)
        self.poll(lambda: self.wm_state(main) == "Iconic",
                  "the title bar's minimise button did not minimise the main window")
        # Another program has the focus.
        other = subprocess.Popen(["xmessage", "-geometry", "300x120+500+500", "Anderes Fenster"],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(other)
        self.poll(lambda: self.active() == "xmessage", "the other window did not get the focus")
        second = self.start(self.installed, name="second-start")
        try:
            second.wait(road.WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise StepFailed("the second copy did not end")
        try:
            self.poll(lambda: self.wm_state(main) == "Normal", "")
        except StepFailed:
            raise StepFailed("after a second start the first window stays minimised (%s)" % self.wm_state(main))
        self.poll(lambda: self.active() == MAIN_TITLE,
                  "after a second start the first window is not active (%r is)" % self.active())
        order = self.stacking()
        if main not in order or order[-1] != main:
            raise StepFailed("after a second start the first window is not in front")
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")

    def mail_twice(self, mailed):
        """The overview printed to the preview and mailed twice (the mail program writes a line
        into `mailed` for each), the preview closed; the PDFs the mail program got."""
        self.expect_active(MAIN_TITLE)
        self.click_main(79, 34)       # the print button of the tool bar: the overview list
        preview = self.poll(lambda: self.windows_like("Druckvorschau$"), "no print preview appeared")[0]

        def lines():
            return open(mailed).read().splitlines() if os.path.isfile(mailed) else []
        for n in (1, 2):
            self.click(preview, 230, 19)  # "Seiten als PDF-Mail verschicken..."
            self.poll(lambda: len(lines()) == n, "the mail program was not started for mail %d" % n)
        self.key("Escape")
        self.poll(lambda: not self.windows_like("Druckvorschau$"), "the print preview did not close")
        self.expect_active(MAIN_TITLE)
        return lines()

    def step_mail_after_end(self):
        """Mails sent by the mail program after the program ended still find their PDFs, each
        mail its own; the PDFs of mails a day old are gone at a later start."""
        first = getattr(self, "mailed_pdf", None)
        if not first:
            raise StepFailed("no mailed PDF of the first mail (the mail step was skipped)")
        if not os.path.isfile(first):
            raise StepFailed("the PDF of a mail is gone after the program's end: " + first)
        mailed = os.path.join(self.out, "mailed-later.txt")
        sent = os.path.join(self.out, "sent")
        os.makedirs(sent, exist_ok=True)
        # A mail program that takes the mail and sends it once the program has ended.
        stub = os.path.join(self.stubs, "xdg-email")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nattach=""; prev=""\n'
                    'for a in "$@"; do [ "$prev" = "--attach" ] && attach="$a"; prev="$a"; done\n'
                    'printf "%s\\n" "$attach" >> "' + mailed + '"\nparent=$PPID\n'
                    '( while [ -e /proc/$parent/exe ]; do sleep 0.1; done\n'
                    '  n=$(basename "$(dirname "$attach")")\n'
                    '  cp "$attach" "' + sent + '/$n.part" && mv "' + sent + '/$n.part" "' + sent + '/$n.pdf" ) '
                    '</dev/null >/dev/null 2>&1 &\nexit 0\n')
        os.chmod(stub, 0o755)
        if self.pids_of(self.installed):
            raise StepFailed("the program still runs from the step before")
        self.start(self.installed, name="mail-later")
        pdfs = self.mail_twice(mailed)
        if pdfs[0] == pdfs[1]:
            raise StepFailed("two mails share one PDF: " + pdfs[0])
        if os.listdir(sent):
            raise StepFailed("the mail program sent before the program ended")
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")
        names = [os.path.basename(os.path.dirname(p)) + ".pdf" for p in pdfs]
        self.poll(lambda: all(os.path.isfile(os.path.join(sent, n)) for n in names),
                  "the mail program found no PDF to send after the end (%s)" % ", ".join(pdfs))
        for n in names:
            with open(os.path.join(sent, n), "rb") as f:
                if f.read(5) != b"%PDF-":
                    raise StepFailed("the mail program sent no PDF: " + n)
        # A later start: the PDF of the first mail, two days old by now, goes; the fresh ones stay.
        old = time.time() - 2 * 24 * 3600
        os.utime(os.path.dirname(first), (old, old))
        self.start(self.installed, name="mail-cleanup")
        self.expect_active(MAIN_TITLE)
        if os.path.exists(os.path.dirname(first)):
            raise StepFailed("the PDF of a mail two days old stays at the next start: " + first)
        for p in pdfs:
            if not os.path.isfile(p):
                raise StepFailed("the PDF of a fresh mail is gone at the next start: " + p)
        self.key("alt+F4")
        self.wait_exit(self.installed, "the program did not end")

    def run(self):
        steps = [
            (1, "first start, setup wizard, installed copy", self.step1_setup),
            (2, "a failed mail program is reported", self.step_mail),
            (3, "a second start restores the minimised window", self.step_second_start),
            (4, "mailed PDFs outlive the program, old ones go at a later start", self.step_mail_after_end),
        ]
        return self.walk(steps, self.skip)


def main():
    args = sys.argv[1:]
    skip = road.take_options(args, "--skip", lambda v: int(v) if v.isdigit() else 0)
    if len(args) != 2 or 0 in skip:
        print(__doc__)
        return 2
    program, out = road.program_and_out(args)
    r = HostRoad(program, out)
    r.skip = tuple(skip)
    return road.drive(r)


if __name__ == "__main__":
    sys.exit(main())
