# SPDX-License-Identifier: GPL-3.0-or-later
"""Steps that several scenarios share: the ways a user works in Quorvel's main window."""
import json
import time

from atspi import Widget, table_cells
from qvscen import ScenarioFailure, wait_for

# Accessible names of the main window's parts (the texts the user reads on them).
RECORD_NEW = "Record a new macro"
PLAY = "Play"
STOP = "Stop"


def action_rows(app):
    """The action list's rows as the user reads them: [number?, action, value, ...] texts per row."""
    table = app.find("table", timeout=10)
    return table_cells(table)


def row_texts(app):
    return [" | ".join(c for c in row if c) for row in action_rows(app)]


def recorded_clicks(app):
    """The (x, y) of every "Mouse left click" row, in order."""
    points = []
    for row in action_rows(app):
        if any(c == "Mouse left click" for c in row):
            value = next(c for c in row[row.index("Mouse left click") + 1:] if c)
            x, y = (int(v) for v in value.split(",")[:2])
            points.append((x, y))
    return points


def record(app, user, do, stop_key="Escape"):
    """Starts a new recording with the record button, lets `do` work as the user, and ends it with the stop key."""
    app.find("button", RECORD_NEW).click(user)
    time.sleep(1.0)  # the recorder is up once the button's caption changes; a user waits a moment too
    do()
    time.sleep(0.5)
    user.key(stop_key)
    wait_for(lambda: len(action_rows(app)) > 0, 20, "the recorded rows in the action list")


def play_and_wait(app, user, timeout=120, until=None):
    """Presses Play and waits until the playback has ended (Play can be pressed again). With `until`, the
    playback's outcome is waited for first (within `timeout`): on a loaded machine the playback may not have
    started a second after Play was pressed, when its end would seem to have come already."""
    if not app.exists("button", PLAY):
        app.find("check", "Record").click(user)  # the ribbon's tab with the play button
    play = app.find("button", PLAY)
    play.click(user)
    time.sleep(1.0)
    if until is not None:
        wait_for(until, timeout, "the playback's outcome", interval=0.5)
    wait_for(lambda: app.find("button", PLAY, timeout=5).enabled() and not playing(app), timeout,
             "the playback to end")


def playing(app):
    """True while a playback runs: Pause can be pressed only then."""
    try:
        return app.find("button", "Pause", timeout=5).enabled()
    except ScenarioFailure:
        return False


def set_spin(app, user, name, value):
    """Sets a spin box of the playback panel by typing into it, as a user does."""
    spin = app.find("spin", name, contains=True)
    spin.click(user)
    user.key("ctrl+a")
    user.type(str(value))
    user.key("Tab")
    wait_for(lambda: int(spin.value()) == value, 5, f"{name} to read {value}")


def record_xcalc_clicks(app, user, calc, labels, result):
    """Records clicks on xcalc's buttons `labels`, checks that xcalc shows `result`, and that the recording
    holds the clicks at the screen points the user clicked (within 2 pixels)."""
    record(app, user, lambda: click_sequence(user, calc, labels))
    check_xcalc_shows(calc, result)
    clicks = recorded_clicks(app)
    wanted = [calc.button_centre(label) for label in labels]
    if not (len(clicks) == len(wanted) and all(abs(c[0] - w[0]) <= 2 and abs(c[1] - w[1]) <= 2
                                               for c, w in zip(clicks, wanted))):
        raise ScenarioFailure(f"the recording should hold the user's clicks at {wanted}, it holds {clicks}:\n"
                              + "\n".join(row_texts(app)))


def check_xcalc_shows(calc, value):
    if not wait_for(lambda: calc.shows(value) or None, 10, f"xcalc to show {value}", interval=0.5):
        raise ScenarioFailure(f"xcalc does not show {value}")


def click_sequence(user, calc, labels):
    for label in labels:
        user.click(*calc.button_centre(label))


# The insert menus behind the edit panel's buttons, in the order the user sees their items. Qt keeps popup
# menus out of the accessible tree, so a user of the keyboard (and the scenarios) picks an item by its place.
INSERT_MENUS = {
    "Mouse": ["Click", "Move", "Wheel", "Smart click"],
    "Keyboard": ["Key press", "Text", "Hotkey"],
    "Wait": ["Wait", "Wait until time", "Wait for hotkey press", "Wait for text input", "Wait for file",
             "Wait for pixel color", "Wait for screen changes"],
    "Variables and flow": ["Goto", "Repeat", "Set variable", "Condition", "Calculate expression",
                           "Set variable from data list", "Save variable"],
    "Programs": ["Window focus", "Execute program", "Embed macro file", "Extract from Web Site", "AI text",
                 "Show notification", "Show message box", "Beep"],
}


def insert_action(app, user, menu, item):
    """Inserts an action from the edit panel's menu and returns its editor's dialog."""
    if not app.find("button", menu, timeout=2, showing=True).enabled():
        raise ScenarioFailure(f"the {menu} button is disabled")
    app.find("button", menu).click(user)
    time.sleep(0.6)
    user.key(*(["Down"] * (INSERT_MENUS[menu].index(item) + 1)), "Return")


def editor(app, title, timeout=15):
    """The editor dialog whose title holds `title`."""
    return app.window(title, timeout=timeout)


def type_into(user, field, text):
    field.click(user)
    user.key("ctrl+a")
    user.type(text)


def choose(user, combo, item_text):
    """Picks an item of a combo box as a keyboard user does: open it, type the item's start, Return."""
    combo.click(user)
    time.sleep(0.4)
    user.type(item_text)
    user.key("Return")
    wait_for(lambda: combo.text().startswith(item_text), 5,
             f"the combo to show {item_text!r}")


def press_ok(dialog, user):
    dialog.find("button", "OK").click(user)
    wait_for(lambda: not _showing_window(dialog), 10, "the editor to close")


def _showing_window(w):
    try:
        import pyatspi
        return w.acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def capture_key(user, combo, key, name):
    """A key editor's key box takes the key pressed while it has the focus (its list closed)."""
    combo.click(user)
    time.sleep(0.4)
    user.key("Escape")
    user.key(key)
    wait_for(lambda: combo.text() == name, 5, f"the key box to show {name!r}")


def add_run_program(app, user, program, parameters=None):
    """An "Execute program" row made in its editor."""
    insert_action(app, user, "Programs", "Execute program")
    dlg = editor(app, "Run program")
    type_into(user, dlg.find("text", "Program to launch:"), program)
    if parameters is not None:
        type_into(user, dlg.find("text", "Parameters:"), parameters)
    press_ok(dlg, user)


def add_window_focus(app, user, application, title_contains):
    """A "Window focus" row made in its editor: the application as typed, a title that contains the given
    text, and the window left where and as large as it is."""
    insert_action(app, user, "Programs", "Window focus")
    dlg = editor(app, "Set window focus")
    type_into(user, dlg.find("text", "Application name"), application)
    choose(user, dlg.find("combo", "Title match"), "Contains")
    type_into(user, dlg.find("text", "Windows title:"), title_contains)
    for box in ("Set window position", "Set window size"):
        b = dlg.find("check", box)
        if b.checked():
            b.click(user)
    press_ok(dlg, user)


def add_typing(app, user, text):
    """A "Text" row that types `text`, then a "Key press" row for Return, each made in its editor."""
    insert_action(app, user, "Keyboard", "Text")
    dlg = editor(app, "Output text")
    type_into(user, dlg.find("text", "Text", contains=True), text)
    press_ok(dlg, user)
    insert_action(app, user, "Keyboard", "Key press")
    dlg = editor(app, "Insert key press")
    capture_key(user, dlg.find("combo", "Key:"), "Return", "Enter")
    press_ok(dlg, user)


def row_point(app, row, column_text=None):
    """The screen point of a list row: the centre of its cell that reads `column_text` (the first cell with a
    text when none is given)."""
    t = app.find("table", timeout=10).acc.queryTable()
    cells = [t.getAccessibleAt(row, c) for c in range(t.nColumns)]
    cell = next(c for c in cells if c is not None and (c.name == column_text if column_text else c.name))
    return Widget(cell, app).centre()


def select_rows(app, user, first, last, column_text=None):
    """Selects the list's rows first..last as a user does: a click on the first, Shift and a click on the last
    (which becomes the current row)."""
    user.click(*row_point(app, first, column_text))
    if last != first:
        x, y = row_point(app, last, column_text)
        user.move(x, y)
        time.sleep(user.rest)
        user.xdo("keydown", "shift")
        try:
            user.click(x, y, rest=0.1)
        finally:
            user.xdo("keyup", "shift")
    time.sleep(0.3)


def pick_in_menu(user, place):
    """Picks an item of the popup menu that just opened by its place among the items that can be chosen, as a
    keyboard user does (Qt keeps popup menus out of the accessible tree): place 1 is the first, -1 the last."""
    time.sleep(0.6)
    user.key(*(["Down"] * place if place > 0 else ["Up"] * -place), "Return")


def testapp_events(proc):
    """The JSON lines qv-testapp has written so far (other lines left out)."""
    lines = []
    for line in proc.output().splitlines():
        try:
            lines.append(json.loads(line))
        except ValueError:
            continue
    return lines
