# SPDX-License-Identifier: GPL-3.0-or-later
"""Editing commands that change only what the user changed. Three waits (1015, 629 and 752 ms, none random)
are selected and "Edit all selected" sets the time to 250 ms in the wait editor, Randomize left off: all three
rows read "250 ms" and the first one's editor shows Randomize off. "Merge" of the first two then gives one
wait of "500 ms" (what the two lasted as the list showed them), and the saved file holds 500 and 250 ms."""
import time

from _steps import action_rows, editor, pick_in_menu, press_ok, row_point, select_rows, type_into
from qvscen import User, action, check, header, wait_for

TIME_LIMIT = 240
RECORDED = [1015, 629, 752]
# "Merge" is the last item of the list's menu with two waits selected.
LIST_MENU_MERGE = -1


def recorded_wait(ms):
    """A fixed wait as the recorder writes it: its time in fParam1 and in the recorded delay."""
    return action(7, params=[ms, 0, 0, 0, 0, 0], delay=ms)


def wait_values(app):
    """The value texts of the list's "Wait" rows, top to bottom."""
    values = []
    for row in action_rows(app):
        if "Wait" in row:
            values.append(next((c for c in row[row.index("Wait") + 1:] if c), ""))
    return values


def editor_in_front(d, app, title):
    """The editor once it has the keyboard: a user reads it before typing into it."""
    dlg = editor(app, title)
    wait_for(lambda: d.active_window() not in (0, app.window_id), 10, f"the editor {title!r} to have the keyboard")
    time.sleep(0.3)
    return dlg


def run(d):
    user = User(d)
    macro = d.macro(d.file("waits.qvf"), [recorded_wait(ms) for ms in RECORDED], **header())
    app = d.start_quorvel(f"-open={macro}")
    wait_for(lambda: wait_values(app) == ["1015 ms", "629 ms", "752 ms"], 15, "the three waits in the list")
    app.find("check", "Edit").click(user)

    # All three selected, the last one clicked: its editor edits them all.
    select_rows(app, user, 0, 2, "Wait")
    edit = app.find("button", "Edit")
    check(edit.enabled(), "the edit button is disabled with three rows selected")
    edit.click(user)
    dlg = editor_in_front(d, app, "Edit all selected actions")
    randomize = dlg.find("check", "Randomize")
    check(not randomize.checked(), "the wait editor shows Randomize ticked for a fixed wait")
    time_box = dlg.find("combo", "Value or variable:", timeout=5)
    wait_for(lambda: time_box.text() == "752", 5, "the time of the row clicked last in the time box")
    type_into(user, [c for c in time_box.children() if c.role == "text"][0], "250")
    press_ok(dlg, user)
    wait_for(lambda: wait_values(app) == ["250 ms"] * 3, 10,
             f"three rows \"250 ms\" after the edit (the list reads {wait_values(app)})")

    # The first row's own editor: still a fixed wait of 250 ms.
    select_rows(app, user, 0, 0, "Wait")
    app.find("button", "Edit").click(user)
    dlg = editor_in_front(d, app, "Wait time")
    time_box = dlg.find("combo", "Value or variable:", timeout=5)
    wait_for(lambda: time_box.text() == "250", 5, "the edited time in the time box")
    check(not dlg.find("check", "Randomize").checked(), "the edit ticked Randomize on a row the user did not open")
    user.key("Escape")
    wait_for(lambda: not app.exists("dialog", "Wait time"), 10, "the wait editor to close")

    # Merge of the first two: one wait as long as both as the list showed them.
    select_rows(app, user, 0, 1, "Wait")
    user.click(*row_point(app, 1, "Wait"), button=3)
    pick_in_menu(user, LIST_MENU_MERGE)
    wait_for(lambda: wait_values(app) == ["500 ms", "250 ms"], 10,
             f"the merge to give \"500 ms\" and \"250 ms\" (the list reads {wait_values(app)})")

    user.key("ctrl+s")
    wait_for(lambda: "*" not in d.window_title(app.window_id), 10, "the macro to be saved")
    time.sleep(0.5)
    saved = [(a["params"][0], a["params"][1], a["delay"]) for a in d.dump(macro)["actions"]]
    check(saved == [(500, 0, 500), (250, 0, 250)], f"the saved waits are (time, upper limit, delay) {saved}")
