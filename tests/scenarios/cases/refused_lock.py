# SPDX-License-Identifier: GPL-3.0-or-later
"""A "Lock computer" after the playback, on a desktop without logind (no system bus): after the minute's
countdown the window says that the action failed and why."""
from qvscen import User, action, check, header

TIME_LIMIT = 240
PENDING = "the countdown here stops at 30 seconds left and the refusal after it is not seen; to be found"


def run(d):
    user = User(d)
    lock = d.macro(d.file("lock.qvf"), [action(34)], **header(afterPlayBits=1 << 12))
    app = d.start_quorvel(f"-open={lock}")
    app.find("button", "Play").click(user)
    told = app.find("label", "Lock computer", contains=True, timeout=100)
    check("failed" in told.name, f"the refused lock reads {told.name!r}")
