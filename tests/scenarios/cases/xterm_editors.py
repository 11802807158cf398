# SPDX-License-Identifier: GPL-3.0-or-later
"""A macro built only with the editors (no recording): run /usr/bin/xterm, wait for its window (Application
"*", title containing "xterm"), type `echo done > FILE` and Return, wait for FILE, show a notification. The
file exists and the notification reached the bus."""
import os

from _steps import add_run_program, add_typing, add_window_focus, editor, insert_action, play_and_wait, press_ok, row_texts, type_into
from qvscen import User, check, wait_for

TIME_LIMIT = 300
WORLDS = ("default", "load", "de")
MESSAGE = "xterm wrote its file"


def run(d):
    user = User(d)
    app = d.start_quorvel()
    marker = d.file("done.txt")
    app.find("check", "Edit").click(user)

    add_run_program(app, user, "/usr/bin/xterm")

    add_window_focus(app, user, "*", "xterm")
    add_typing(app, user, f"echo done > {marker}")

    insert_action(app, user, "Wait", "Wait for file")
    dlg = editor(app, "Monitor File Change")
    type_into(user, dlg.find("text", "Select file", contains=True), marker)
    press_ok(dlg, user)

    insert_action(app, user, "Programs", "Show notification")
    dlg = editor(app, "Notification")
    type_into(user, dlg.find("text", "Message", contains=True), MESSAGE)
    press_ok(dlg, user)

    rows = row_texts(app)
    check(len(rows) == 6, "the editors should have made six rows:\n" + "\n".join(rows))
    play_and_wait(app, user, timeout=120)
    check(os.path.exists(marker), "the typed command did not write its file:\n" + "\n".join(rows))
    wait_for(lambda: any(MESSAGE in (n["summary"] + n["body"]) for n in d.notifications()), 10,
             "the notification on the bus")
