# SPDX-License-Identifier: GPL-3.0-or-later
"""A "Lock computer" after the playback, on a desktop without logind (no system bus) and without a notification
server: the minute's countdown runs down to its end, then the window says that the action failed and why, and
the log has the failure's line."""
import re
import time

from qvscen import ScenarioFailure, User, action, check, header, wait_for

TIME_LIMIT = 240
WORLDS = ("default", "load", "services")
NOTIFICATION_SERVER = False


def seconds_left(app):
    """The countdown's seconds as it shows them, or None once it is gone."""
    try:
        label = app.find("label", "Seconds left", contains=True, timeout=2)
    except ScenarioFailure:
        return None
    found = re.search(r"(\d+)", label.name)
    return int(found[1]) if found else None


def run(d):
    user = User(d)
    lock = d.macro(d.file("lock.qvf"), [action(34)], **header(afterPlayBits=1 << 12))
    app = d.start_quorvel(f"-open={lock}")
    app.find("button", "Play").click(user)
    first = wait_for(lambda: seconds_left(app), 20, "the countdown before the lock")

    # It runs down (a reading at most every few seconds, as a user glances at it) until it is gone.
    last, last_change = first, time.monotonic()
    while (now := seconds_left(app)) is not None:
        if now != last:
            check(now < last, f"the countdown went from {last} up to {now} seconds")
            last, last_change = now, time.monotonic()
        check(time.monotonic() - last_change < 10, f"the countdown stopped at {last} seconds left")
        time.sleep(1.0)
    check(last <= 3, f"the countdown was gone at {last} seconds left, before the lock was due")

    told = app.find("label", "Lock computer", contains=True, timeout=20)
    check("failed" in told.name and "logind" in told.name, f"the refused lock reads {told.name!r}")
    wait_for(lambda: re.search(r'Playback failure: The after-playback action "Lock computer" failed: .*logind',
                               app.proc.output()), 10, "the refused lock's line in the log")
