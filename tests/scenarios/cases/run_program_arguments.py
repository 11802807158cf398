# SPDX-License-Identifier: GPL-3.0-or-later
""""Execute program" passes its parameters as a command line: /usr/bin/xterm with `-title qvterm -geometry
80x20+100+600` opens an xterm with that title and place; a "Window focus" row with the Application left empty
and the title "Contains qvterm" matches it and ends within a second of the window showing."""
import os
import time

from _steps import add_run_program, add_window_focus, play_and_wait
from qvscen import User, check, wait_for

TIME_LIMIT = 240
PENDING = {"load": "W6-02: the window wait ended late in the full suite with several busy-machine pairs at once"}
WORLDS = ("default", "load", "twomonitors")


def run(d):
    user = User(d)
    app = d.start_quorvel()
    marker = d.file("focused")
    app.find("check", "Edit").click(user)

    add_run_program(app, user, "/usr/bin/xterm", "-title qvterm -geometry 80x20+100+600")
    add_window_focus(app, user, "", "qvterm")
    add_run_program(app, user, "/usr/bin/touch", marker)

    app.find("check", "Record").click(user)
    app.find("button", "Play").click(user)
    window = wait_for(lambda: d.windows(name="^qvterm$"), 30, "an xterm titled qvterm")[0]
    shown = time.time()
    wait_for(lambda: os.path.exists(marker), 30, "the window wait to end (the row after it ran)")
    waited = os.path.getmtime(marker) - shown
    check(waited < 1.0, f"the window wait ended {waited:.2f} s after the window showed")
    x, y, w, h = d.geometry(window)
    check(y >= 590 and x >= 95 and x <= 110, f"xterm is at {x},{y} ({w}x{h}), not where -geometry put it")
    pid = user.xdo("getwindowpid", window).stdout.strip()
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        argv = f.read().decode().split("\0")[:-1]
    check(argv == ["/usr/bin/xterm", "-title", "qvterm", "-geometry", "80x20+100+600"],
          f"xterm was started with {argv}")
    play_and_wait(app, user)
