# SPDX-License-Identifier: GPL-3.0-or-later
""""Execute program" passes its parameters as a command line: /usr/bin/xterm with `-title qvterm -geometry
80x20+100+600` opens an xterm with that title and place; a "Window focus" row with the Application left empty
and the title "Contains qvterm" matches it and ends within a second of the window showing."""
import os
import time

from _steps import add_window_focus, editor, insert_action, play_and_wait, press_ok, type_into
from qvscen import User, check, wait_for

TIME_LIMIT = 240


def run(d):
    user = User(d)
    app = d.start_quorvel()
    marker = d.file("focused")
    app.find("check", "Edit").click(user)

    insert_action(app, user, "Programs", "Execute program")
    dlg = editor(app, "Run program")
    type_into(user, dlg.find("text", "Program to launch:"), "/usr/bin/xterm")
    type_into(user, dlg.find("text", "Parameters:"), "-title qvterm -geometry 80x20+100+600")
    press_ok(dlg, user)
    add_window_focus(app, user, "", "qvterm")
    insert_action(app, user, "Programs", "Execute program")
    dlg = editor(app, "Run program")
    type_into(user, dlg.find("text", "Program to launch:"), "/usr/bin/touch")
    type_into(user, dlg.find("text", "Parameters:"), marker)
    press_ok(dlg, user)

    app.find("check", "Record").click(user)
    app.find("button", "Play").click(user)
    window = wait_for(lambda: d.windows(name="^qvterm$"), 30, "an xterm titled qvterm")[0]
    shown = time.time()
    wait_for(lambda: os.path.exists(marker), 30, "the window wait to end (the row after it ran)")
    waited = os.path.getmtime(marker) - shown
    check(waited < 1.0, f"the window wait ended {waited:.2f} s after the window showed")
    x, y, w, h = d.geometry(window)
    check(y >= 590 and x >= 95 and x <= 110, f"xterm is at {x},{y} ({w}x{h}), not where -geometry put it")
    play_and_wait(app, user)
