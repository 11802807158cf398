# SPDX-License-Identifier: GPL-3.0-or-later
"""A macro recorded on a scaled desktop plays the same in a session at scale 1, and one recorded at scale 1 plays
the same at the desktop's scale: 7 x 6 = on xcalc is recorded and saved by a Quorvel at one scale, and played
from the command line by a Quorvel at the other. xcalc shows 42 each time and keeps its size, and the saved
clicks are the screen points the user clicked."""
from _steps import check_xcalc_shows, record_xcalc_clicks
from qvscen import User, XCalc, check, wait_for

TIME_LIMIT = 420
WORLDS = ("hidpi", "hidpi15")
PENDING = {"hidpi": "W6-05: in the full suite the recording's rows did not show within 20 s"}
SEQUENCE = ["7", "*", "6", "="]


def save_as(d, app, user, path):
    """Saves the new macro with Ctrl+S, naming it in the save panel."""
    user.key("ctrl+s")
    app.window("Save", timeout=15)
    user.type(path)
    user.key("Return")
    wait_for(lambda: "*" not in d.window_title(app.window_id), 15, "the macro to be saved")


def record_at(d, user, calc, scale, path):
    app = d.start_quorvel(name=f"quorvel-record-{scale:g}", scale=scale)
    user.click(*calc.button_centre("AC"))
    check_xcalc_shows(calc, "0")
    record_xcalc_clicks(app, user, calc, SEQUENCE, "42")
    save_as(d, app, user, path)
    app.proc.stop()  # one Quorvel at a time: a second one would hand the playback over to it


def play_at(d, user, calc, scale, path):
    user.click(*calc.button_centre("AC"))
    check_xcalc_shows(calc, "0")
    size = calc.geometry()[2:]
    status, out = d.quorvel_cli(f"-play={path}", "-exit", scale=scale, timeout=180)
    check(status == 0, f"the playback at scale {scale:g} ended with status {status}:\n{out[-2000:]}")
    check_xcalc_shows(calc, "42")
    check(calc.geometry()[2:] == size,
          f"played at scale {scale:g}, xcalc's size went from {size} to {calc.geometry()[2:]}")


def run(d):
    user = User(d)
    calc = XCalc(d, 1500, 200)
    calc.prepare("0", "42")
    scaled = d.file("recorded-scaled.qvf")
    record_at(d, user, calc, d.scale, scaled)
    play_at(d, user, calc, 1, scaled)

    plain = d.file("recorded-at-1.qvf")
    record_at(d, user, calc, 1, plain)
    play_at(d, user, calc, d.scale, plain)
