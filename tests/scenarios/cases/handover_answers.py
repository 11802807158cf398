# SPDX-License-Identifier: GPL-3.0-or-later
"""A second start that hands its switches to the running window is answered before the window shows any message
or question about them, and `-stop` stops whatever a hand-over plays.

`-play=` of a macro that waits a minute, then `-stop`: the playback stops. With the macro modified in the window:
`-open=` of a missing file ends within 2 s with 1, naming the file, while the window's message still shows;
`-play=F -exit` is accepted before the save question shows, and when the user keeps the document the second start
ends within 2 s of that answer with 4; the window and its modified macro stay."""
import subprocess
import time

from _steps import editor, insert_action, playing, press_ok
from qvscen import User, check, header, wait_for, wait_ms

TIME_LIMIT = 240
PENDING = "W6-02: in the full suite the sanitized build's second start alone takes more than its 2 s"
# How long a second start may take once its answer is known (start-up of the sanitized build included).
ANSWERED_WITHIN = 2.0


def second_start(d, *args):
    return subprocess.Popen([d.tool("Quorvel"), *args], env=d.env, cwd=d.work, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def ends_within(sender, seconds, what):
    try:
        out = sender.communicate(timeout=seconds)[0]
    except subprocess.TimeoutExpired:
        sender.kill()
        raise AssertionError(f"{what}: the second start did not end within {seconds} s")
    return sender.returncode, out


def run(d):
    user = User(d)
    good = d.macro(d.file("good.qvf"), [wait_ms(100)], **header())
    long_wait = d.macro(d.file("long.qvf"), [wait_ms(60000)], **header())
    app = d.start_quorvel(f"-open={good}")
    d.activate(app.window_id)

    # -stop right after -play=: whatever plays stops.
    status, out = d.quorvel_cli(f"-play={long_wait}", timeout=60)
    check(status == 0, f"-play= gave status {status}:\n{out}")
    wait_for(lambda: playing(app) or None, 20, "the handed-over playback to run", interval=0.2)
    status, out = d.quorvel_cli("-stop", timeout=60)
    check(status == 0, f"-stop gave status {status}:\n{out}")
    wait_for(lambda: not playing(app) or None, 5, "the playback to stop after -stop", interval=0.2)

    # The window's macro is modified.
    app.find("check", "Edit").click(user)
    insert_action(app, user, "Wait", "Wait")
    press_ok(editor(app, "Wait time"), user)
    wait_for(lambda: "*" in d.window_title(app.window_id), 10, "the macro to be modified")

    # -open= of a missing file: answered before the window's message, which stays until the user reads it.
    missing = d.file("missing.qvf")
    sender = second_start(d, f"-open={missing}")
    app.find("label", "missing.qvf", contains=True, timeout=30)  # the window's message names it
    status, out = ends_within(sender, ANSWERED_WITHIN, "-open= of a missing file")
    check(status == 1 and "missing.qvf" in out, f"-open= of a missing file gave status {status}:\n{out}")
    user.key("Return")
    time.sleep(0.5)

    # -play=F -exit over the modified macro: the save question; the user keeps the document.
    before = set(d.windows(pid=app.proc.pid))
    sender = second_start(d, f"-play={good}", "-exit")
    wait_for(lambda: set(d.windows(pid=app.proc.pid)) - before or None, 30, "the save question")
    time.sleep(1.0)  # the user reads the question
    user.key("Escape")
    status, out = ends_within(sender, ANSWERED_WITHIN, "-play= -exit declined by the user")
    check(status == 4, f"-play= -exit declined by the user gave status {status}:\n{out}")
    time.sleep(1.0)
    check(app.proc.alive() and "*" in d.window_title(app.window_id),
          "the window closed or lost its modified macro after the user kept it")
