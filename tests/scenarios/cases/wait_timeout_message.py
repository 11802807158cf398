# SPDX-License-Identifier: GPL-3.0-or-later
"""A wait whose time-out stops the playback says so in the window.

A "Wait for pixel color" row waits 1 s for a colour that never shows (pure magenta at the screen's last pixel)
and its time-out stops the playback. The window then tells which row waited, for what and how long; the row
after it never runs."""
import os
import time

from _steps import play_and_wait
from qvscen import TIMEOUT_STOP, User, action, check, halves, header, run_program, wait_ms

TIME_LIMIT = 120


def run(d):
    user = User(d)
    marker = d.file("after-the-wait")
    w, h = d.screen
    never = action(9, params=[w - 1, h - 1, 0xFF00FF, 0, 0, 0], delay=halves(1, TIMEOUT_STOP),
                   targetLabel="$NEXT", timeoutLabel="$END")
    macro = d.macro(d.file("never.qvf"), [wait_ms(100), never, run_program("/usr/bin/touch", marker)], **header())
    app = d.start_quorvel(f"-open={macro}")
    d.activate(app.window_id)
    play_and_wait(app, user)
    told = app.find("label", "Row 2 waited 1 s in vain for: Wait for pixel color", contains=True, timeout=20)
    print(f"the window says: {told.name}")
    check("The playback stopped" in told.name, f"the message does not say the playback stopped: {told.name}")
    time.sleep(0.5)
    check(not os.path.exists(marker), "the row after the timed-out wait ran")
