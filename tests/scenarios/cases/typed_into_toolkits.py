# SPDX-License-Identifier: GPL-3.0-or-later
"""Characters typed into the editors of the two common toolkits, recorded and played into a fresh one:
`a ½ b½c – d–e é f` typed into mousepad (GTK) and into featherpad (Qt) while recording (a row of one such
character among them), saved; the file emptied, the editor started afresh, the recording played and the text
saved again. Both saved files hold exactly what was typed."""
import os
import time

from _layouts import type_as_user, world_layout
from _steps import play_and_wait, record
from qvscen import User, check, wait_for

TIME_LIMIT = 300
WORLDS = ("default", "load", "de")
PENDING = {
    "default": "W6-04: what the US layout lacks, typed on a key mapped for a moment, is at times lost by the target",
    "load": "W6-04: what the US layout lacks, typed on a key mapped for a moment, is at times lost by the target",
}
TEXT = "a ½ b½c – d–e é f"
EDITORS = (("mousepad", "Mousepad"), ("featherpad", "FeatherPad"))


def saved(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace").rstrip("\n")


def start_editor(d, program, cls, path, name):
    proc, window = d.start_program(name, [program, path], cls=cls)
    d.move_window(window, 1400, 40)  # beside Quorvel, clear of its buttons
    time.sleep(0.5)
    x, y, w, h = d.geometry(window)
    return proc, window, (x + w // 2, y + h // 2)


def save_and_read(d, user, window, path):
    before = os.path.getmtime(path)
    d.activate(window)  # Quorvel comes to the front when a recording ends
    user.key("ctrl+s")
    wait_for(lambda: os.path.getmtime(path) != before and os.path.getsize(path) > 0, 15, f"{path} to be saved")
    time.sleep(0.3)
    return saved(path)


def close(d, proc, window, cls):
    # Ended as a process: a single-instance editor whose window was closed may live on and take the next start.
    proc.stop()
    wait_for(lambda: window not in d.windows(cls=cls), 10, f"the {cls} window to close")


def run(d):
    user = User(d)
    layout = world_layout(d)
    for program, cls in EDITORS:
        path = d.file(f"{program}.txt")
        open(path, "w").close()
        proc, window, centre = start_editor(d, program, cls, path, f"{program}-recorded")
        app = d.start_quorvel(name=f"quorvel-{program}")  # a new recording in each

        def typing():
            user.click(*centre)
            type_as_user(user, layout, TEXT)

        record(app, user, typing)
        got = save_and_read(d, user, window, path)
        check(got == TEXT, f"{program} typed into while recording saved {got!r}, not {TEXT!r}")
        close(d, proc, window, cls)

        open(path, "w").close()
        proc, window, _ = start_editor(d, program, cls, path, f"{program}-played")
        play_and_wait(app, user)
        got = save_and_read(d, user, window, path)
        check(got == TEXT, f"the playback typed {got!r} into {program}, not {TEXT!r}")
        close(d, proc, window, cls)
        app.proc.stop()
