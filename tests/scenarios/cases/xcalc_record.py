# SPDX-License-Identifier: GPL-3.0-or-later
"""Record 7 x 6 = on xcalc with clicks at a human pace and play it at 200 % three times: xcalc shows 42, and
the recorded rows are the four clicks the user made."""
from _steps import check_xcalc_shows, play_and_wait, record_xcalc_clicks, set_spin
from qvscen import User, XCalc

TIME_LIMIT = 240
WORLDS = ("default", "load", "hidpi", "hidpi15", "de", "twomonitors")
SEQUENCE = ["7", "*", "6", "="]


def run(d):
    user = User(d)
    app = d.start_quorvel()
    calc = XCalc(d, 1500, 200)
    check_xcalc_shows(calc, "0")

    record_xcalc_clicks(app, user, calc, SEQUENCE, "42")

    user.click(*calc.button_centre("AC"))
    check_xcalc_shows(calc, "0")
    set_spin(app, user, "Playback speed", 200)
    set_spin(app, user, "Repetitions", 3)
    play_and_wait(app, user)
    check_xcalc_shows(calc, "42")
