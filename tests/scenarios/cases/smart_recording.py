# SPDX-License-Identifier: GPL-3.0-or-later
"""Smart recording keeps up with a user: 7 x 6 = clicked on xcalc with 0.3 s and with 0.5 s between clicks
gives 42 while recording, four SmartClick rows with four different pictures, and after xcalc is moved the
playback finds the buttons again (42)."""
import time

from _steps import STOP, check_xcalc_shows, play_and_wait, row_texts
from qvscen import User, XCalc, check, wait_for

TIME_LIMIT = 360
WORLDS = ("default", "load", "hidpi", "hidpi15", "twomonitors")
PENDING = "W6-02: after the wave-6 merges its SmartClick pictures are missed or not found again in the full suite"
SEQUENCE = ["7", "*", "6", "="]


def menu_opened(d, app, before):
    """A window of the program's that was not on the screen `before` (a set of its windows) shows now, as tall as
    the drop-down's items (a tooltip is one line)."""
    for w in set(d.windows(pid=app.proc.pid)) - before:
        try:
            if d.geometry(w)[3] >= 60:
                return True
        except Exception:  # gone again meanwhile
            pass
    return False


def start_smart_recording(d, app, user):
    """The record drop-down's "New smart recording" (its last item on an empty macro), by the keyboard, once the
    drop-down is on the screen; returns when the recording runs. A user sees both: keys typed before the menu
    shows go elsewhere, and a click made while it is still open only closes it."""
    before = set(d.windows(pid=app.proc.pid))
    app.find("button", "Record commands").click(user)
    wait_for(lambda: menu_opened(d, app, before), 30, "the record drop-down to open")
    user.key("Up", "Return")
    wait_for(lambda: app.find("button", STOP, timeout=5).enabled(), 30, "the smart recording to start")


def click_at_pace(user, points, pace):
    """Clicks the points in turn, one press every `pace` seconds, the pointer travelling between them in a few
    steps as a hand moves a mouse. One xdotool run holds the whole sequence, so its own sleeps keep the pace."""
    x0, y0 = user.pointer()
    chain = []
    steps = 3
    for x, y in points:
        for i in range(1, steps + 1):
            chain += ["mousemove", round(x0 + (x - x0) * i / steps), round(y0 + (y - y0) * i / steps),
                      "sleep", f"{(pace - 0.06) / 2 / steps:.3f}"]
        chain += ["sleep", f"{(pace - 0.06) / 2:.3f}", "mousedown", 1, "sleep", "0.06", "mouseup", 1]
        x0, y0 = x, y
    user.xdo(*chain)


def saved_pictures(d, app, user, path):
    """Saves the macro with Ctrl+S (a new file: the save panel asks for its name) and returns the pictures of
    its SmartClick rows."""
    user.key("ctrl+s")
    app.window("Save", timeout=15)
    user.type(path)
    user.key("Return")
    wait_for(lambda: "*" not in d.window_title(app.window_id), 15, "the macro to be saved")
    return [a["text"] for a in d.dump(path)["actions"] if a["kind"] == 18]


def run(d):
    user = User(d)
    calc = XCalc(d, 1500, 200)
    calc.prepare("0", "42")
    for pace in (0.3, 0.5):
        app = d.start_quorvel(name=f"quorvel-{pace}")
        user.click(*calc.button_centre("AC"))
        check_xcalc_shows(calc, "0")
        start_smart_recording(d, app, user)
        time.sleep(1.0)
        points = [calc.button_centre(label) for label in SEQUENCE]
        click_at_pace(user, points, pace)
        time.sleep(1.0)
        check_xcalc_shows(calc, "42")  # while the recording still runs
        check(user.pointer() == points[-1], f"the pointer moved from where the user left it to {user.pointer()}")
        user.key("Escape")
        wait_for(lambda: sum("SmartClick" in r for r in row_texts(app)) >= 1, 20, "the SmartClick rows")
        rows = row_texts(app)
        smart = [r for r in rows if "SmartClick" in r]
        check(len(smart) == 4, f"at {pace} s between clicks the recording holds {len(smart)} SmartClick rows:\n"
              + "\n".join(rows))
        pictures = saved_pictures(d, app, user, d.file(f"smart-{pace}.qvf"))
        check(len(set(pictures)) == 4, f"the four SmartClick rows hold {len(set(pictures))} different pictures")

        user.click(*calc.button_centre("AC"))
        d.move_window(calc.window, 60 if pace == 0.3 else 1200, 300)
        play_and_wait(app, user, until=lambda: calc.shows("42"))
        app.proc.stop()  # the next pace starts from a fresh program
        d.move_window(calc.window, 1500, 200)
