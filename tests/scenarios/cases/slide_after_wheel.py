# SPDX-License-Identifier: GPL-3.0-or-later
"""A picture found while it still slides is clicked where it comes to rest.

qv-testapp shows a picture that glides 240 pixels down over 0.6 s after a wheel turn, as a page scrolls smoothly.
The macro turns the wheel over the window, then a "Find image" row with a left click looks for the picture: the
click lands on the picture at its resting place, once."""
import subprocess
import time

from _steps import play_and_wait, testapp_events
from qvscen import User, action, check, find_image, header, wait_for
from xwdpng import Grab

TIME_LIMIT = 150
WORLDS = ("default", "load")
PICTURE = (48, 32)


def picture(path):
    """A picture of stripes and squares that nothing else on the desktop shows; returns its PNG as text."""
    import base64
    w, h = PICTURE
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            row += bytes(((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, 255 if (x // 8 + y // 8) % 2 else 0))
        rows.append(bytes(row))
    Grab(w, h, rows).save_png(path)
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode()


def run(d):
    user = User(d)
    path = d.file("sliding.png")
    text = picture(path)
    x, y = d.at(1480, 150)
    target = d.start_process("qv-testapp", [d.tool("qv-testapp"), "--frame", f"{x},{y},400,500", "--title",
                                            "sliding target", "--image", f"60,40,{path}", "--slide", "240,600"],
                              stdin=subprocess.PIPE)  # it runs while its input is open
    ready = wait_for(lambda: [e for e in testapp_events(target) if e.get("event") == "ready"], 30, "qv-testapp")[0]
    over = (ready["x"] + 300, ready["y"] + 100)  # a place of the window beside the picture
    rows = [action(0, params=[*over, *over, 0, 0]), action(2, params=[2048, -1, 0, 0, 0, 0]), find_image(text)]
    macro = d.macro(d.file("slide.qvf"), rows, **header())
    app = d.start_quorvel(f"-open={macro}")
    d.activate(app.window_id)
    play_and_wait(app, user, until=lambda: [e for e in testapp_events(target) if e.get("event") == "press"] or None)
    seen = testapp_events(target)
    slid = [e for e in seen if e.get("event") == "slid"]
    check(slid, "the picture never slid: the wheel turn did not reach qv-testapp")
    rest = slid[-1]
    presses = [e for e in seen if e.get("event") == "press"]
    check(len(presses) == 1, f"{len(presses)} presses reached qv-testapp: {presses}")
    px, py = presses[0]["gx"], presses[0]["gy"]
    w, h = PICTURE
    check(rest["x"] <= px < rest["x"] + w and rest["y"] <= py < rest["y"] + h,
          f"the click at {px},{py} missed the picture at rest at {rest['x']},{rest['y']} ({w} x {h})")
    time.sleep(0.5)
