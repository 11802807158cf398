# SPDX-License-Identifier: GPL-3.0-or-later
"""The editors' editable lists work as a user expects, though each builds its drop-down only when it first drops
down: in the "Go to label" editor, typing "e" into Label completes it to the jump target "end"; its drop-down
lists Start, End and Next, and picking End with the keyboard shows "End", which OK stores in a new row. In the
"Find text (OCR)" editor, the "If the text is found" jump target drops down with the same targets and takes End
picked from it. Each editor, and the Go to list while it is down, is left as a picture for a look."""
import os
import time

from _steps import editor, insert_action, press_ok, row_texts
from qvscen import User, check, wait_for

TIME_LIMIT = 180
WORLDS = ("default", "load", "hidpi")
TARGETS = ["Start", "End", "Next"]


def keep_picture(d, window, name):
    """Leaves the window's picture in the scenario's output folder."""
    os.makedirs(d.out_dir, exist_ok=True)
    d.grab(window).save_png(os.path.join(d.out_dir, name))


def drop_down_and_pick(d, app, user, combo, item, picture):
    """Opens the combo's list with Alt+Down, checks its items, leaves a picture of it and picks `item`."""
    combo.find("text").click(user)
    before = set(d.windows(pid=app.proc.pid))
    user.key("alt+Down")
    items = wait_for(lambda: [c.name for c in combo.find("list").children()] or None, 10, "the drop-down's items")
    check(items == TARGETS, f"the drop-down lists {items}, not {TARGETS}")
    popups = wait_for(lambda: set(d.windows(pid=app.proc.pid)) - before or None, 10, "the drop-down on the screen")
    for w in popups:
        keep_picture(d, w, picture)
    user.key(*(["Down"] * TARGETS.index(item)), "Return")
    wait_for(lambda: combo.find("text").text() == item, 5, f"the combo to show {item!r}")


def run(d):
    user = User(d)
    app = d.start_quorvel()
    app.find("check", "Edit").click(user)

    insert_action(app, user, "Variables and flow", "Goto")
    dlg = editor(app, "Go to label")
    label = dlg.find("combo", "Label:")
    label.find("text").click(user)
    user.type("e")
    wait_for(lambda: label.find("text").text() == "end", 5, "Label to complete the typed e to end")
    keep_picture(d, d.windows(pid=app.proc.pid)[-1], "goto-editor.png")
    drop_down_and_pick(d, app, user, label, "End", "goto-drop-down.png")
    press_ok(dlg, user)
    rows = row_texts(app)
    check(len(rows) == 1 and "End" in rows[0], "the Go to row should name its target End:\n" + "\n".join(rows))

    app.find("button", "Screen").click(user)
    time.sleep(0.6)
    user.key("Down", "Down", "Return")  # the menu's second item: Find text (OCR)
    dlg = editor(app, "Find text (OCR)")
    keep_picture(d, d.windows(pid=app.proc.pid)[-1], "ocr-editor.png")
    found = dlg.find("panel", "If the text is found:").find("combo", "Go to")
    drop_down_and_pick(d, app, user, found, "End", "ocr-drop-down.png")
    dlg.find("button", "Cancel").click(user)
