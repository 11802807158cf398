# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys typed during a playback with "Block key presses during playback" on are held back.

The macro clicks 7 × 6 = on xcalc with a wait of 4 s after the 7; meanwhile another client (the user's keyboard
here) types "userkeys". The keys reach no program and do not end the playback: xcalc shows 42, and the row after
the clicks runs."""
import os
import threading

from _steps import check_xcalc_shows, play_and_wait
from qvscen import User, XCalc, action, check, header, run_program, wait_for, wait_ms

TIME_LIMIT = 180


def block_keys_setting(d):
    """The setting as the preferences store it: "Playback" "BlockInput" 1 in the settings file."""
    folder = os.path.join(d.home, ".config", "Quorvel")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "w", encoding="utf-8") as f:
        f.write("<xml>\r<qvconfig>\r<Playback><BlockInput>1</BlockInput></Playback>\r</qvconfig>\r</xml>")


def click(x, y):
    return action(3, params=[0, 0, x, y, 0, 0])


def run(d):
    user = User(d)
    calc = XCalc(d, 1500, 200)
    marker = d.file("played-on")
    first, *rest = [click(*calc.button_centre(label)) for label in ("7", "*", "6", "=")]
    macro = d.macro(d.file("blocked.qvf"), [first, wait_ms(4000), *rest, run_program("/usr/bin/touch", marker)],
                    **header())
    block_keys_setting(d)
    app = d.start_quorvel(f"-open={macro}")
    d.activate(app.window_id)

    calc.prepare("7", "42")

    def type_meanwhile():
        # Once the 7 shows, the playback is in its wait and xcalc has the focus since the click on it.
        wait_for(lambda: calc.shows("7") or None, 60, "xcalc to show the 7", interval=0.2)
        user.type("userkeys")

    typist = threading.Thread(target=type_meanwhile, daemon=True)
    typist.start()
    play_and_wait(app, user, until=lambda: os.path.exists(marker) or None)
    typist.join(10)
    check(os.path.exists(marker), "the playback ended before its last row")
    check_xcalc_shows(calc, "42")
    check(not app.exists("label", "aborted playback", contains=True), "the window says the playback was aborted")
