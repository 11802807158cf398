# SPDX-License-Identifier: GPL-3.0-or-later
"""A QR code shown by a picture viewer (feh) is read by a "Get barcode/QR code" row into a variable, and a
"Save variable" row writes the variable to a file."""
import os

from _steps import play_and_wait
from qvscen import User, action, check, halves, header, TIMEOUT_STOP, wait_for

TIME_LIMIT = 150
WORLDS = ("default", "load", "hidpi", "twomonitors")
MESSAGE = "Quorvel reads QR 7f3a"


def run(d):
    user = User(d)
    picture = d.file("code.png")
    d.run(["qrencode", "-s", "8", "-m", "4", "-o", picture, MESSAGE], check_rc=True)
    x, y = d.at(1400, 300)
    d.start_program("feh", ["feh", "--geometry", f"+{x}+{y}", "--title", "qr code", picture], cls="feh")

    out = d.file("read.txt")
    macro = d.macro(d.file("qr.qvf"), [
        action(29, targetLabel="code", extra=halves(1, 0), delay=halves(20, TIMEOUT_STOP), timeoutLabel="$END"),
        action(39, text=out, targetLabel="code"),
    ], **header())
    app = d.start_quorvel(f"-open={macro}")
    play_and_wait(app, user)
    wait_for(lambda: os.path.exists(out), 10, "the saved variable's file")
    with open(out, encoding="utf-8") as f:
        text = f.read()
    check(text.strip() == MESSAGE, f"the file holds {text!r}, not the QR code's text {MESSAGE!r}")
