# SPDX-License-Identifier: GPL-3.0-or-later
"""Record 7 x 6 = on xcalc with clicks at a human pace and play it at 200 % three times: xcalc shows 42, and
the recorded rows are the four clicks the user made."""
from _steps import check_xcalc_shows, click_sequence, play_and_wait, record, recorded_clicks, row_texts, set_spin
from qvscen import User, XCalc, check

TIME_LIMIT = 240
WORLDS = ("default", "load", "hidpi", "hidpi15", "de", "twomonitors")
PENDING = {
    "load": "W6-02: on a busy machine a click's release is recorded where the pointer went after it",
    "hidpi": "W6-05: at Qt scale 2 clicks are stored at half their screen points",
    "hidpi15": "W6-05: at Qt scale 1.5 clicks are stored at two thirds of their screen points",
}
SEQUENCE = ["7", "*", "6", "="]


def run(d):
    user = User(d)
    app = d.start_quorvel()
    calc = XCalc(d, 1500, 200)
    check_xcalc_shows(calc, "0")

    record(app, user, lambda: click_sequence(user, calc, SEQUENCE))
    check_xcalc_shows(calc, "42")
    clicks = recorded_clicks(app)
    wanted = [calc.button_centre(label) for label in SEQUENCE]
    check(len(clicks) == len(wanted) and all(abs(c[0] - w[0]) <= 2 and abs(c[1] - w[1]) <= 2
                                             for c, w in zip(clicks, wanted)),
          f"the recording should hold the user's clicks at {wanted}, it holds {clicks}:\n" + "\n".join(row_texts(app)))

    user.click(*calc.button_centre("AC"))
    check_xcalc_shows(calc, "0")
    set_spin(app, user, "Playback speed", 200)
    set_spin(app, user, "Repetitions", 3)
    play_and_wait(app, user)
    check_xcalc_shows(calc, "42")
