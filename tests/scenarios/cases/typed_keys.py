# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys recorded as they were typed: "Hello, World! 123" and "Grüße" typed into xedit at xdotool's pace while
recording, the recording ended with Escape, then played into a fresh xedit: both saved files hold exactly what
was typed (so neither a key left down, a dropped character nor the stop key reached them)."""
import os
import time

from _steps import play_and_wait, record
from qvscen import ScenarioFailure, User, check, wait_for

TIME_LIMIT = 240
WORLDS = ("default", "load", "de")
TYPED = ["Hello, World! 123", "Grüße"]


def saved_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def start_xedit(d, name, path):
    _, window = d.start_program(name, ["xedit", "-geometry", "640x400+1200+100", path], cls="Xedit")
    x, y, _, _ = d.geometry(window)
    return window, (x + 55, y + 9), (x + 300, y + 250)  # the window, its Save button, its text


def save_and_read(d, user, save_button, path):
    user.click(*save_button)
    folder = os.path.dirname(path)
    try:
        wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10, f"xedit to save {path}")
    except ScenarioFailure as e:
        # xedit says "Save: Can't resolve pathname" when its file name box is empty or names a folder that is
        # not there: tell the two apart. The box empties when an Escape reaches xedit (its line-edit mode), as
        # the stop key did once when the program let go of it before answering its press.
        raise ScenarioFailure(f"{e}; the folder {'is' if os.path.isdir(folder) else 'is NOT'} there, holding "
                              f"{sorted(os.listdir(folder)) if os.path.isdir(folder) else []}") from None
    time.sleep(0.3)
    return saved_text(path)


def run(d):
    user = User(d)
    first = d.file("typed-while-recording.txt")
    window, save, text_area = start_xedit(d, "xedit-recorded", first)
    app = d.start_quorvel()

    def type_lines():
        user.click(*text_area)
        for line in TYPED:
            user.type(line)
            user.key("Return")

    record(app, user, type_lines)
    wanted = "\n".join(TYPED) + "\n"
    got = save_and_read(d, user, save, first)
    check(got == wanted, f"the xedit typed into while recording saved {got!r}, not {wanted!r}")

    d.run(["xdotool", "windowclose", str(window)])
    wait_for(lambda: window not in d.windows(cls="Xedit"), 10, "the first xedit to close")
    second = d.file("typed-by-playback.txt")
    _, save, _ = start_xedit(d, "xedit-played", second)
    play_and_wait(app, user)
    got = save_and_read(d, user, save, second)
    check(got == wanted, f"the playback typed {got!r} into xedit, not {wanted!r}")
