# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop's services late or missing. The session starts without a notification server and without a
tray: an embedded macro that is missing is told in the window (there is no notification to tell it); a
"Show notification" row played before the server starts and once after reaches the server the second time;
the tray icon is embedded once a tray (trayer) runs; minimised, the window comes back with a click on that
icon, and again with "Show window" from the icon's menu, mapped and raised above the other windows."""
import re
import time

from _steps import pick_in_menu, play_and_wait
from qvscen import User, action, check, header, wait_for

TIME_LIMIT = 240
WORLDS = ("default", "load", "services")
NOTIFICATION_SERVER = False
# "Show window" in the tray icon's menu, among the items that can be chosen: About, Show window, Record, ...
TRAY_MENU_SHOW_WINDOW = 2


def tray_holds_icon_of(d, tray_pid, pid):
    """Whether one of process `pid`'s windows sits inside the tray's window (trayer has a child of its own, so
    counting children would not tell)."""
    own = {int(w) for w in d.run(["xdotool", "search", "--pid", str(pid)]).stdout.split()}
    for tray in d.windows(pid=tray_pid) or d.windows(cls="trayer"):
        tree = d.run(["xwininfo", "-tree", "-id", str(tray)]).stdout
        inside = {int(line.split()[0], 16) for line in tree.splitlines() if line.strip().startswith("0x")}
        if own & inside:
            return True
    return False


def minimise(d, app):
    d.run(["xdotool", "windowminimize", "--sync", str(app.window_id)])
    wait_for(lambda: app.window_id not in d.windows(pid=app.proc.pid), 10, "the window to be minimised")
    time.sleep(0.5)


def shown_on_top(d, app, tray_windows):
    """The main window is mapped, active and above every other window but the tray's."""
    if app.window_id not in d.windows(pid=app.proc.pid) or d.active_window() != app.window_id:
        return False
    order = [w for w in d.stacking() if w not in tray_windows]
    return bool(order) and order[-1] == app.window_id


def run(d):
    user = User(d)
    missing = d.file("gone", "B.qvf")
    embed = d.macro(d.file("embed.qvf"), [action(32, text=missing)], **header())
    notify = d.macro(d.file("notify.qvf"), [action(30, text="late server hears this")], **header())

    app = d.start_quorvel(f"-open={embed}")
    play_and_wait(app, user)
    told = app.find("label", "B.qvf", contains=True, timeout=15)  # a message, not the row that names it
    check(told is not None, "the missing embedded macro was not told in the window")
    check(re.search(r"Playback failure: .*B\.qvf", app.proc.output()),
          "the missing embedded macro left no line in the log")
    user.key("Escape")
    time.sleep(0.5)

    app.proc.stop()
    app = d.start_quorvel(f"-open={notify}", name="quorvel-notify")
    play_and_wait(app, user)
    d.start_notifications()
    play_and_wait(app, user)
    wait_for(lambda: any("late server" in n["body"] + n["summary"] for n in d.notifications()), 15,
             "the notification played after the server started")

    tray = d.start_process("trayer", ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                      "--height", "32", "--SetDockType", "true"])
    wait_for(lambda: tray_holds_icon_of(d, tray.pid, app.proc.pid), 30, "Quorvel's icon in the tray that started after it")

    tray_windows = d.windows(pid=tray.pid) or d.windows(cls="trayer")
    x, y, w, h = d.geometry(tray_windows[0])
    icon = (x + w // 2, y + h // 2)
    # An xterm over the place where the window was: coming back, the window must come above it.
    d.start_program("xterm", ["xterm", "-geometry", "200x60+0+0"])
    minimise(d, app)
    user.click(*icon)
    wait_for(lambda: shown_on_top(d, app, tray_windows), 10,
             "the window to come back, active and on top, after a click on the tray icon")

    minimise(d, app)
    user.click(*icon, button=3)
    pick_in_menu(user, TRAY_MENU_SHOW_WINDOW)
    wait_for(lambda: shown_on_top(d, app, tray_windows), 10,
             "the window to come back, active and on top, with \"Show window\" from the tray menu")
