# SPDX-License-Identifier: GPL-3.0-or-later
"""The click that an editor's picker takes presses nothing: a new "Smart click" row's editor waits for the
click on what it should find; clicking qv-testapp's button there gives the editor its picture, and the button
logs no press, no release and no click (a user capturing a "Delete" button does not delete)."""
import json
import subprocess
import time

from _steps import insert_action
from qvscen import User, check, wait_for

TIME_LIMIT = 150
WORLDS = ("default", "load", "hidpi", "twomonitors")


def events(proc):
    lines = []
    for line in proc.output().splitlines():
        try:
            lines.append(json.loads(line))
        except ValueError:
            continue
    return lines


def run(d):
    user = User(d)
    x, y = d.at(1450, 300)
    target = d.start_process("qv-testapp", [d.tool("qv-testapp"), "--frame", f"{x},{y},400,250", "--title",
                                            "capture target", "--button", "go,80,80,160,60,Delete"],
                              stdin=subprocess.PIPE)  # it runs while its input is open
    ready = wait_for(lambda: [e for e in events(target) if e.get("event") == "ready"], 30, "qv-testapp")[0]
    button = ready["widgets"]["go"]  # global geometry
    centre = (button["x"] + button["w"] // 2, button["y"] + button["h"] // 2)

    app = d.start_quorvel()
    app.find("check", "Edit").click(user)
    insert_action(app, user, "Mouse", "Smart click")
    app.window("SmartClick", timeout=15)
    time.sleep(1.0)
    user.click(*centre)
    time.sleep(3.0)
    seen = events(target)
    check(any(e.get("event") == "move" for e in seen), "the pointer never reached qv-testapp's window")
    pressed = [e for e in seen if e.get("event") in ("press", "release", "clicked")]
    check(not pressed, f"the capture click reached the button: {pressed}")
