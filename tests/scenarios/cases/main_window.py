# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window as a user lives in it. With the pin (keep on top) on, Ctrl+Q on a modified macro shows the
save question above the main window and Escape answers it; the window comes back where it was after each of
three restarts; during a playback every command that changes the macro is disabled; the status bar's
"(N selected)" follows the selection."""
import time

from _steps import insert_action
from qvscen import User, action, check, header, wait_for, wait_ms

TIME_LIMIT = 300
PENDING = "after the pin the scenario does not yet see the macro become modified (the pinned window comes back as a new X window)"
DOCUMENT_COMMANDS = ["Mouse", "Keyboard", "Wait", "Screen", "Variables and flow", "Programs"]


def stacking(d):
    out = d.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(w, 16) for w in out.split("#")[-1].replace(",", " ").split()] if "#" in out else []


def window_place(d, window):
    x, y, _, _ = d.geometry(window)
    return x, y


def pin(d, app, user):
    """Toggles "Keep on top"; the window may come back as a new X window, so its id is read again."""
    app.find("check", "Keep on top").click(user)
    time.sleep(1.0)
    app.window_id = wait_for(lambda: d.quorvel_window(app.proc), 10, "the main window after the pin")


def run(d):
    user = User(d)
    rows = [action(10, text=f"row {i}") for i in range(30)]
    macro = d.macro(d.file("rows.qvf"), rows, **header())
    waiting = d.macro(d.file("waiting.qvf"), [wait_ms(20000)], **header())

    # The status bar follows the selection.
    app = d.start_quorvel(f"-open={macro}")
    table = app.find("table")
    x, y, w, h = table.extents()
    user.click(x + w // 3, y + 40)
    user.key("ctrl+a")
    status = app.find("label", "selected", contains=True, timeout=10)
    check("30" in status.name, f"after Ctrl+A the status reads {status.name!r}")
    user.click(x + w // 3, y + 60)
    wait_for(lambda: not app.exists("label", "selected", contains=True), 10,
             "the status bar to drop \"(N selected)\" after a click on one row")

    # Pinned, the save question shows above the main window, and Escape answers it.
    pin(d, app, user)
    app.find("check", "Edit").click(user)
    insert_action(app, user, "Keyboard", "Text")
    app.window("Output text")
    user.type("x")
    user.key("Return")
    wait_for(lambda: "*" in d.window_title(app.window_id), 10, "the macro to be modified")
    user.key("ctrl+q")
    question = wait_for(lambda: [w for w in d.windows(pid=app.proc.pid) if w != app.window_id], 10,
                        "the save question")[0]
    order = stacking(d)
    check(question in order and app.window_id in order and order.index(question) > order.index(app.window_id),
          f"the save question ({question}) is not above the main window ({app.window_id}): {order}")
    user.key("Escape")
    time.sleep(1.0)
    check(app.proc.alive(), "Escape on the save question quit the program")
    pin(d, app, user)

    # Back where it was after each restart.
    d.run(["xdotool", "windowmove", "--sync", str(app.window_id), "150", "60"])
    time.sleep(0.5)
    place = window_place(d, app.window_id)
    for restart in range(3):
        user.key("ctrl+q")
        time.sleep(1.0)
        if app.proc.alive():
            user.key("alt+n")  # do not save the changed macro
        app.proc.wait(30)
        app = d.start_quorvel(name=f"quorvel-{restart + 1}")
        now = window_place(d, app.window_id)
        check(abs(now[0] - place[0]) <= 1 and abs(now[1] - place[1]) <= 1,
              f"after restart {restart + 1} the window is at {now}, it was at {place}")

    # During a playback nothing can change the macro.
    user.key("ctrl+q")
    app.proc.wait(30)
    app = d.start_quorvel(f"-open={waiting}", name="quorvel-playing")
    app.find("button", "Play").click(user)
    wait_for(lambda: app.find("button", "Stop").enabled(), 15, "the playback to start")
    app.find("check", "Edit").click(user)
    time.sleep(0.5)
    enabled = [n for n in DOCUMENT_COMMANDS if app.find("button", n).enabled()]
    enabled += [b.name for b in (app.find("button", "Undo", contains=True), app.find("button", "Redo", contains=True))
                if b.enabled()]
    check(not enabled, f"while playing these commands can change the macro: {enabled}")
    user.key("Escape")
