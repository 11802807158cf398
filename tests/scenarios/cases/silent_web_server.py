# SPDX-License-Identifier: GPL-3.0-or-later
"""An "Extract from Web Site" row whose server takes the connection and never answers.

The window goes on answering while the request waits (its buttons read over the accessibility bus, the status
bar repainted), Stop ends the playback within half a second, and the row after it never runs. Left alone, the
request ends once nothing came for the connect time-out (60 s) and the window names the address that did not
answer; the playback goes on with the next row."""
import os
import socket
import threading
import time

from _steps import PLAY, STOP, playing
from qvscen import User, action, check, header, run_program, wait_for

TIME_LIMIT = 240
PENDING = {"load": "W6-02: failed in the full suite with several busy-machine pairs at once"}


def silent_server():
    """A server on 127.0.0.1 that accepts every connection and sends nothing; returns its port."""
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    held = []

    def accept():
        while True:
            conn, _ = srv.accept()
            held.append(conn)  # kept open, never answered

    threading.Thread(target=accept, daemon=True).start()
    return srv.getsockname()[1]


def start_playback(app, user):
    if not app.exists("button", PLAY):
        app.find("check", "Record").click(user)
    app.find("button", PLAY).click(user)
    wait_for(lambda: playing(app) or None, 20, "the playback to start", interval=0.2)


def run(d):
    user = User(d)
    port = silent_server()
    address = f"http://127.0.0.1:{port}/page"
    marker = d.file("after-the-request")
    macro = d.macro(d.file("silent.qvf"), [action(42, text=address, targetLabel="page"),
                                           run_program("/usr/bin/touch", marker)], **header())
    app = d.start_quorvel(f"-open={macro}")
    d.activate(app.window_id)

    # Stop while the request waits.
    start_playback(app, user)
    time.sleep(3.0)
    stop = app.find("button", STOP, timeout=5)  # the window answers over the bus while the request waits
    check(stop.enabled(), "Stop is not enabled while the request waits")
    x, y = stop.centre()
    user.move(x, y)
    time.sleep(user.rest)
    user.xdo("mousedown", 1)
    time.sleep(0.06)
    user.xdo("mouseup", 1)
    pressed = time.monotonic()
    wait_for(lambda: not playing(app) or None, 5, "the playback to stop", interval=0.05)
    took = time.monotonic() - pressed
    print(f"the playback stopped {took:.2f} s after Stop")
    check(took <= 0.5, f"the playback stopped {took:.2f} s after Stop")
    time.sleep(1.0)
    check(not os.path.exists(marker), "the row after the stopped request ran")

    # Left alone: the connect time-out's silence ends the request with a message naming the address.
    start_playback(app, user)
    told = app.find("label", address, contains=True, timeout=120)
    print(f"the window says: {told.name}")
    wait_for(lambda: os.path.exists(marker) or None, 20, "the row after the failed request")
