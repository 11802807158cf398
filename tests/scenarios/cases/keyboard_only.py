# SPDX-License-Identifier: GPL-3.0-or-later
"""A macro made and played with the keyboard alone: a new macro (Ctrl+N); in the action list "f" inserts a
"Window focus" on xedit and "t" a "Text output", whose text is typed, left with Tab (which moves on and types
no tab) and confirmed with Return; the macro is saved through F10, the File tab and its menu's "Save as…"
under a typed name; F10, Down, Right and Return reach Play. xedit gets the text and the file holds the macro.
No key of the program's window is pressed with the mouse: every step is an xdotool key."""
import os
import time

import pyatspi

from qvscen import User, check, wait_for

TIME_LIMIT = 240
TEXT = "typed by keys alone"
# The File menu's items up to "Save as…" that the keys go through: New, Open, Save, Save as ("Recent files" is
# disabled with no recent file, and the menu passes over it).
SAVE_AS_PLACE = 4


def focused(window):
    """The control of `window` that has the keyboard, or None."""
    queue = [window.acc]
    while queue:
        acc = queue.pop(0)
        try:
            state = acc.getState()
            if state.contains(pyatspi.STATE_FOCUSED) and acc is not window.acc:
                return acc
            if not state.contains(pyatspi.STATE_SHOWING) and acc is not window.acc:
                continue
            if acc.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST):
                continue
            queue.extend(acc.getChildAtIndex(i) for i in range(min(acc.childCount, 300)))
        except Exception:
            continue
    return None


def wait_focus(window, role, name, what):
    """Waits until the control of that role (and name, when given) has the keyboard."""
    def look():
        acc = focused(window)
        if acc is not None and (role is None or acc.getRole() == role) and (name is None or (acc.name or "").replace("&", "") == name):
            return acc
        return None
    try:
        return wait_for(look, 10, what, interval=0.2)
    except Exception:
        acc = focused(window)
        got = f"{acc.getRoleName()} {acc.name!r}" if acc is not None else "nothing"
        raise AssertionError(f"{what}: the keyboard is on {got}") from None


def editor(app, d, title):
    dlg = app.window(title, timeout=15)
    wait_for(lambda: d.active_window() not in (0, app.window_id), 10, f"the editor {title!r} to have the keyboard")
    time.sleep(0.3)
    return dlg


def run(d):
    user = User(d)
    typed = d.file("typed.txt")
    _, xedit = d.start_program("xedit", ["xedit", "-geometry", "640x400+1200+100", typed], cls="Xedit")
    app = d.start_quorvel()
    d.activate(app.window_id)
    wait_for(lambda: d.active_window() == app.window_id, 10, "Quorvel's window to have the keyboard")
    main = app.window("Quorvel")

    user.key("ctrl+n")
    user.key("F10")
    wait_focus(main, pyatspi.ROLE_CHECK_BOX, "Record", "F10 to put the keyboard on the ribbon's Record tab")
    user.key("Escape")
    wait_focus(main, pyatspi.ROLE_TABLE, None, "Escape to leave the ribbon for the action list")

    # "f": the window the macro types into.
    user.key("f")
    dlg = editor(app, d, "Set window focus")
    user.type("*")
    user.key("Tab", "Tab")  # past the capture button to the title's match
    user.type("C")  # "Contains"
    user.key("Tab")
    user.type("xedit")
    user.key("Return")
    wait_for(lambda: not app.exists("dialog", "Set window focus"), 10, "the window editor to close")

    # "t": the text, left with Tab.
    wait_focus(main, pyatspi.ROLE_TABLE, None, "the action list to have the keyboard again")
    user.key("t")
    dlg = editor(app, d, "Output text")
    field = wait_focus(dlg, pyatspi.ROLE_TEXT, None, "the text field to have the keyboard")
    user.type(TEXT)
    user.key("Tab")
    wait_for(lambda: not field.getState().contains(pyatspi.STATE_FOCUSED), 5, "Tab to leave the text field")
    t = field.queryText()
    got = t.getText(0, t.characterCount)
    check(got == TEXT, f"the text field holds {got!r} after Tab, not {TEXT!r}")
    user.key("Return")
    wait_for(lambda: not app.exists("dialog", "Output text"), 10, "the text editor to close")

    # Save as, through the ribbon's File tab.
    macro = d.file("keys.qvf")
    user.key("F10", "Left")
    wait_focus(main, None, "File", "Left to go from the Record tab to the File tab")
    user.key("Down")
    time.sleep(0.8)
    user.key(*(["Down"] * SAVE_AS_PLACE), "Return")
    picker = wait_for(lambda: [w for w in app.windows() if w.acc.getState().contains(pyatspi.STATE_SHOWING)
                               and w.acc.getRole() != pyatspi.ROLE_FRAME] or None, 15, "the save dialog")[0]
    wait_for(lambda: d.active_window() not in (0, app.window_id), 10, "the save dialog to have the keyboard")
    time.sleep(0.5)
    user.key("ctrl+a")
    user.type(macro)
    user.key("Return")
    wait_for(lambda: os.path.exists(macro), 15, f"the macro saved as {macro}")
    wait_for(lambda: "keys" in d.window_title(app.window_id), 10, "the caption to name the saved macro")
    check(picker is not None, "no save dialog")

    # Play: F10, into the Record tab's buttons, on to Play.
    user.key("F10", "Down")
    wait_focus(main, pyatspi.ROLE_PUSH_BUTTON, None, "Down to go into the Record tab's buttons")
    for _ in range(4):
        acc = focused(main)
        if acc is not None and (acc.name or "").replace("&", "") == "Play":
            break
        user.key("Right")
        time.sleep(0.2)
    wait_focus(main, pyatspi.ROLE_PUSH_BUTTON, "Play", "Right to reach Play")
    user.key("Return")
    x, y, _, _ = d.geometry(xedit)
    wait_for(lambda: d.active_window() == xedit, 15, "the playback to focus xedit")
    time.sleep(len(TEXT) * 0.1 + 2)

    # What xedit got (read through its Save button).
    user.click(x + 55, y + 9)
    wait_for(lambda: os.path.exists(typed) and os.path.getsize(typed) > 0, 10, "xedit to save what it got")
    time.sleep(0.3)
    with open(typed, encoding="utf-8", errors="replace") as f:
        got = f.read()
    check(got.rstrip("\n") == TEXT, f"xedit got {got!r}, not {TEXT!r}")
    saved = d.dump(macro)["actions"]
    check([a["kind"] for a in saved] == [8, 10], f"the saved macro holds the kinds {[a['kind'] for a in saved]}")
