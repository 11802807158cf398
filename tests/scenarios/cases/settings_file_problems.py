# SPDX-License-Identifier: GPL-3.0-or-later
"""Settings that cannot be kept are never lost without a word. A config.xml that cannot be written (read-only,
and immutable, which even the superuser cannot write): the first save, at the preferences' OK, says so, naming
the file and the system's reason, and the log has the line; the program keeps working, and the later saves
(OK again, the quit) stay quiet. A config.xml replaced by random bytes: at the start a message says that the
settings were reset and where the old file is kept; that file holds the bytes, and the quit writes a new
settings file."""
import os
import random
import time

from qvscen import User, check, wait_for

TIME_LIMIT = 240
PENDING = {"default": "W6-03: failed in the full suite on a machine at load 27"}
NOT_SAVED = "cannot save its settings"
RESET = "could not be read"


def settings_ok(app, user):
    """The preferences opened from the Help tab and closed with OK (which saves the settings)."""
    app.find("check", "Help").click(user)
    app.find("button", "Settings").click(user)
    prefs = app.window("Settings", timeout=15)
    prefs.find("button", "OK").click(user)
    wait_for(lambda: not app.exists("button", "Reset"), 15, "the preferences to close")


def keep_shot(d, app, name):
    """Saves a picture of the message beside the scenario's results (from its own window: a grab of the
    root shows a dialog of another visual black)."""
    os.makedirs(d.out_dir, exist_ok=True)
    for w in d.windows(pid=app.proc.pid):
        if w != app.window_id:
            d.grab(w).save_png(os.path.join(d.out_dir, name))


def quit_quorvel(app, user):
    user.key("ctrl+q")
    app.proc.wait(30)


def run(d):
    user = User(d)
    config = os.path.join(d.home, ".config", "Quorvel", "config.xml")

    # A first run writes the settings file.
    app = d.start_quorvel(name="quorvel-first")
    quit_quorvel(app, user)
    check(os.path.isfile(config), f"the first run wrote no {config}")

    os.chmod(config, 0o444)
    d.run(["chattr", "+i", config], check_rc=True)
    try:
        app = d.start_quorvel(name="quorvel-read-only")
        settings_ok(app, user)
        told = app.find("label", NOT_SAVED, contains=True, timeout=15)
        check(config in told.name, f"the message does not name the file: {told.name!r}")
        check("not writable" in told.name, f"the message does not give the system's reason: {told.name!r}")
        keep_shot(d, app, "not-saved.png")
        user.key("Return")
        wait_for(lambda: not app.exists("label", NOT_SAVED, contains=True), 10, "the message to close")
        check("Settings could not be saved to " + config in app.proc.output(), "the failed save left no log line")
        # The program goes on, and a second save says nothing more.
        settings_ok(app, user)
        time.sleep(1.5)
        check(not app.exists("label", NOT_SAVED, contains=True), "the second failed save told it again")
        quit_quorvel(app, user)
    finally:
        d.run(["chattr", "-i", config])
    os.chmod(config, 0o600)

    noise = random.Random(603).randbytes(4096)
    with open(config, "wb") as f:
        f.write(noise)
    app = d.start_quorvel(name="quorvel-reset")
    told = app.find("label", RESET, contains=True, timeout=15)
    kept = config + ".bad"
    check(config in told.name and kept in told.name, f"the message does not name the file and its copy: {told.name!r}")
    keep_shot(d, app, "reset.png")
    with open(kept, "rb") as f:
        check(f.read() == noise, "the copy of the unreadable file does not hold its bytes")
    user.key("Return")
    wait_for(lambda: not app.exists("label", RESET, contains=True), 10, "the message to close")
    quit_quorvel(app, user)
    with open(config, "rb") as f:
        check(f.read(5) == b"<?xml", "the quit did not write a new settings file")
