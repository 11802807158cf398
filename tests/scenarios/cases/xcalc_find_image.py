# SPDX-License-Identifier: GPL-3.0-or-later
"""Picture search: four "Find image" rows with a left click, made from pictures of xcalc's buttons 7, *, 6 and
=; xcalc is moved before the playback, and the clicks find the buttons where they are now (42)."""
from _steps import check_xcalc_shows, play_and_wait
from qvscen import User, XCalc, find_image, header, png_text

TIME_LIMIT = 180
WORLDS = ("default", "load", "hidpi", "hidpi15", "twomonitors")
SEQUENCE = ["7", "*", "6", "="]


def button_picture(d, calc, label):
    """The inside of a button (its label, without the border that the pointer's hover highlights)."""
    x, y, _, _ = calc.geometry()
    cx, cy = calc.button_centre(label)
    return png_text(d.grab(calc.window).crop(cx - x - 12, cy - y - 7, 24, 14))


def run(d):
    user = User(d)
    calc = XCalc(d, 1500, 200)
    user.move(1900, 1000)  # no hover on a button while its picture is taken
    pictures = [find_image(button_picture(d, calc, label)) for label in SEQUENCE]
    macro = d.macro(d.file("find-image.qvf"), pictures, **header())

    d.move_window(calc.window, 80, 300)
    app = d.start_quorvel(f"-open={macro}")
    d.activate(app.window_id)
    play_and_wait(app, user)
    check_xcalc_shows(calc, "42")
