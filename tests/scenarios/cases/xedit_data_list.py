# SPDX-License-Identifier: GPL-3.0-or-later
"""Data entry: the five lines of a CSV file go into xedit through "Set variable from data list" and "Repeat"
(until the last list item), and the macro saves xedit's file with a click on its Save button: the file holds
the five lines in order. The macro is built with the editors, as a user builds it."""
import os

import pyatspi

from _steps import add_typing, add_window_focus, editor, insert_action, play_and_wait, press_ok, row_texts, type_into
from atspi import ROLES
from qvscen import User, check, wait_for

TIME_LIMIT = 360
WORLDS = ("default", "load", "de")
LINES = ["Ada;Lovelace;1815", "Alan;Turing;1912", "Grace;Hopper;1906", "Edsger;Dijkstra;1930",
         "Barbara;Liskov;1939"]


def focused_text(window):
    """The text box that has the keyboard focus in `window`, or None."""
    queue = [window.acc]
    while queue:
        acc = queue.pop(0)
        try:
            state = acc.getState()
            if acc.getRole() in ROLES["text"] and state.contains(pyatspi.STATE_FOCUSED):
                return acc
            queue.extend(acc.getChildAtIndex(i) for i in range(min(acc.childCount, 500)))
        except Exception:
            continue
    return None


def run(d):
    user = User(d)
    csv = d.file("people.csv")
    with open(csv, "w") as f:
        f.write("\n".join(LINES) + "\n")
    saved = d.file("entered.txt")
    _, xedit = d.start_program("xedit", ["xedit", "-geometry", "640x400+1200+100", saved], cls="Xedit")
    x, y, _, _ = d.geometry(xedit)
    save_button = (x + 55, y + 9)

    app = d.start_quorvel()
    app.find("check", "Edit").click(user)

    add_window_focus(app, user, "*", "xedit")

    insert_action(app, user, "Variables and flow", "Set variable from data list")
    dlg = editor(app, "Set variable from data list")
    dlg.find("radio", "File").click(user)
    picker = app.window("Open")
    # A user types once the picker's name box shows its caret: keys typed before the window manager has given
    # the new window the focus go to the window before it (seen: the name box got "people.csv" only).
    wait_for(lambda: focused_text(picker), 10, "the file picker's name box to have the focus")
    user.type(csv)
    user.key("Return")
    dlg.find("label", csv, timeout=20)  # the chosen file is shown by its name
    type_into(user, [c for c in dlg.find("combo", "Variable").children() if c.role == "text"][0], "line")
    press_ok(dlg, user)

    add_typing(app, user, "{#get line}")

    insert_action(app, user, "Variables and flow", "Repeat")
    dlg = editor(app, "Repeat actions")
    dlg.find("radio", "last", contains=True).click(user)
    press_ok(dlg, user)

    insert_action(app, user, "Mouse", "Click")
    dlg = editor(app, "Mouse click action")
    # The boxes after "Mouse button:" and "Action:" are X and Y (their edits take typed numbers).
    x_box, y_box = [c for c in dlg.children() if c.role == "combo box"][2:4]
    for box, value in ((x_box, save_button[0]), (y_box, save_button[1])):
        type_into(user, [c for c in box.children() if c.role == "text"][0], str(value))
    press_ok(dlg, user)

    rows = row_texts(app)
    check(len(rows) == 6, "the editors should have made six rows:\n" + "\n".join(rows))
    play_and_wait(app, user, timeout=180)
    wait_for(lambda: os.path.exists(saved), 10, "xedit's saved file")
    with open(saved) as f:
        got = [line for line in f.read().splitlines() if line]
    check(got == LINES, f"xedit saved {got}, not the list's lines {LINES}:\n" + "\n".join(rows))
