# SPDX-License-Identifier: GPL-3.0-or-later
"""A long playback on a busy machine ends by itself, every result right.

Each of 60 passes at 200 % clicks AC on xcalc and waits for its display to show 0, then clicks 7 × 6 = and waits
for 42 (each wait a pixel of the digits, 5 s, then stop). The run quits afterwards with 0: no pass timed out, and
the program never took its own clicks for the user's (which would abort the run)."""
from qvscen import TIMEOUT_STOP, User, XCalc, action, check, halves, header

TIME_LIMIT = 600
WORLDS = ("load",)
PASSES = 60


def click(x, y):
    return action(3, params=[0, 0, x, y, 0, 0])


def black_pixel_of(calc, shown, absent):
    """A screen point of the display that is black while it shows `shown` and not while it shows `absent`."""
    calc.prepare(shown, absent)
    a, b = calc._lcd_cache[shown], calc._lcd_cache[absent]
    x0, y0, _, _ = calc.geometry()
    for y in range(a.height):
        for x in range(a.width):
            if a.pixel(x, y) == (0, 0, 0) and b.pixel(x, y) != (0, 0, 0):
                return x0 + 8 + x, y0 + 8 + y
    raise AssertionError(f"no pixel tells {shown} from {absent}")


def wait_for_black(point):
    return action(9, params=[point[0], point[1], 0x000000, 10, 0, 0], delay=halves(5, TIMEOUT_STOP),
                  targetLabel="$NEXT", timeoutLabel="$END")


def run(d):
    User(d).move(10, 10)
    calc = XCalc(d, 1500, 200)
    zero = black_pixel_of(calc, "0", "42")
    answer = black_pixel_of(calc, "42", "0")
    rows = [click(*calc.button_centre("AC")), wait_for_black(zero)]
    rows += [click(*calc.button_centre(label)) for label in ("7", "*", "6", "=")]
    rows.append(wait_for_black(answer))
    macro = d.macro(d.file("soak.qvf"), rows, **header(speed=200))
    status, out = d.quorvel_cli(f"-play={macro}", f"-repeat={PASSES}", "-exit", timeout=TIME_LIMIT - 60)
    check(status == 0, f"{PASSES} passes ended with status {status}, 0 expected:\n{out}")
    check(calc.shows("42"), "xcalc does not show 42 after the last pass")
