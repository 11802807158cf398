# SPDX-License-Identifier: GPL-3.0-or-later
"""Record 7 x 6 = on xcalc, move xcalc elsewhere, play: the recorded window change brings xcalc back where it
was recorded, and the clicks land on its buttons (42)."""
from _steps import check_xcalc_shows, click_sequence, play_and_wait, record
from qvscen import User, XCalc, check

TIME_LIMIT = 200
WORLDS = ("default", "load", "hidpi", "twomonitors")


def run(d):
    user = User(d)
    app = d.start_quorvel()
    calc = XCalc(d, 1500, 200)
    recorded_at = calc.geometry()
    record(app, user, lambda: click_sequence(user, calc, ["7", "*", "6", "="]))
    check_xcalc_shows(calc, "42")

    user.click(*calc.button_centre("AC"))
    check_xcalc_shows(calc, "0")
    d.move_window(calc.window, 60, 80)
    check(calc.geometry()[:2] != recorded_at[:2], "xcalc did not move")
    play_and_wait(app, user)
    check(calc.geometry()[:2] == recorded_at[:2],
          f"the window change should have put xcalc back at {recorded_at[:2]}, it is at {calc.geometry()[:2]}")
    check_xcalc_shows(calc, "42")
