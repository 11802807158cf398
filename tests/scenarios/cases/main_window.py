# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window as a user lives in it. With the pin (keep on top) on, Ctrl+Q on a modified macro shows the
save question above the main window and Escape answers it; the window comes back where it was after each of
three restarts; during a playback every command that changes the macro is disabled; the status bar's
"(N selected)" follows the selection; the look follows the desktop's switch between light and dark while the
program runs; an AI text action asks a local model server at the address set in the preferences, and with
that server stopped the message names the address."""
import os
import time

from _steps import choose, insert_action, press_ok, type_into
from qvscen import HERE, User, action, check, header, wait_for, wait_ms

TIME_LIMIT = 420
WORLDS = ("default", "load", "services", "hidpi")
DOCUMENT_COMMANDS = ["Mouse", "Keyboard", "Wait", "Screen", "Variables and flow", "Programs"]


def window_place(d, window):
    x, y, _, _ = d.geometry(window)
    return x, y


def pin(d, app, user):
    """Toggles "Keep on top"; the window may come back as a new X window, so its id is read again."""
    app.find("check", "Keep on top").click(user)
    time.sleep(1.0)
    app.window_id = wait_for(lambda: d.quorvel_window(app.proc), 10, "the main window after the pin")


def brightness(grab):
    """The mean of every channel of every pixel of a grab (0 black to 255 white)."""
    return sum(sum(row) for row in grab.rows) / (3 * grab.width * grab.height)


def start_portal(d):
    """The desktop's settings portal, in light mode."""
    ready = d.file("portal-ready")
    p = d.start_process("portal", ["/usr/bin/python3", os.path.join(HERE, "portal.py"), ready, "2"])
    wait_for(lambda: os.path.exists(ready) or not p.alive(), 15, "the settings portal")
    check(p.alive(), "the settings portal did not start:\n" + p.output())


def switch_desktop(d, dark):
    """The user switches the desktop between light and dark."""
    d.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
           "/org/freedesktop/portal/desktop", "org.quorvel.scenario.Switch.SetColorScheme",
           "uint32:" + ("1" if dark else "2")], check_rc=True)


def start_model_server(d, answer):
    """A local model server at a free port; returns the process and its base address."""
    address_file = d.file("model-server-address")
    if os.path.exists(address_file):
        os.remove(address_file)
    p = d.start_process("model-server", ["/usr/bin/python3", os.path.join(HERE, "ollama.py"), address_file, answer])
    wait_for(lambda: os.path.exists(address_file) or not p.alive(), 15, "the model server")
    check(p.alive(), "the model server did not start:\n" + p.output())
    with open(address_file) as f:
        return p, f.read().strip()


def keep_shot(d, app, name):
    """Saves a picture of the main window beside the scenario's results and returns the grab."""
    grab = d.grab(app.window_id)
    os.makedirs(d.out_dir, exist_ok=True)
    grab.save_png(os.path.join(d.out_dir, name))
    return grab


def run(d):
    user = User(d)
    start_portal(d)
    rows = [action(10, text=f"row {i}") for i in range(30)]
    macro = d.macro(d.file("rows.qvf"), rows, **header())
    waiting = d.macro(d.file("waiting.qvf"), [wait_ms(20000)], **header())

    # The status bar follows the selection.
    app = d.start_quorvel(f"-open={macro}")
    table = app.find("table")
    x, y, w, h = table.extents()
    user.click(x + w // 3, y + 40)
    user.key("ctrl+a")
    status = app.find("label", "selected", contains=True, timeout=10)
    check("30" in status.name, f"after Ctrl+A the status reads {status.name!r}")
    user.click(x + w // 3, y + 60)
    wait_for(lambda: not app.exists("label", "selected", contains=True), 10,
             "the status bar to drop \"(N selected)\" after a click on one row")

    # Pinned, the save question shows above the main window, and Escape answers it.
    pin(d, app, user)
    app.find("check", "Edit").click(user)
    insert_action(app, user, "Keyboard", "Text")
    dlg = app.window("Output text")
    user.type("x")
    press_ok(dlg, user)  # Return would start a new line of the text
    wait_for(lambda: "*" in d.window_title(app.window_id), 10, "the macro to be modified")
    user.key("ctrl+q")
    question = wait_for(lambda: [w for w in d.windows(pid=app.proc.pid) if w != app.window_id], 10,
                        "the save question")[0]
    order = d.stacking()
    check(question in order and app.window_id in order and order.index(question) > order.index(app.window_id),
          f"the save question ({question}) is not above the main window ({app.window_id}): {order}")
    user.key("Escape")
    time.sleep(1.0)
    check(app.proc.alive(), "Escape on the save question quit the program")
    pin(d, app, user)

    # Back where it was after each restart.
    d.run(["xdotool", "windowmove", "--sync", str(app.window_id), "150", "60"])
    time.sleep(0.5)
    place = window_place(d, app.window_id)
    for restart in range(3):
        user.key("ctrl+q")
        time.sleep(1.0)
        if app.proc.alive():
            user.key("alt+n")  # do not save the changed macro
        app.proc.wait(30)
        app = d.start_quorvel(name=f"quorvel-{restart + 1}")
        now = window_place(d, app.window_id)
        check(abs(now[0] - place[0]) <= 1 and abs(now[1] - place[1]) <= 1,
              f"after restart {restart + 1} the window is at {now}, it was at {place}")

    # During a playback nothing can change the macro.
    user.key("ctrl+q")
    app.proc.wait(30)
    app = d.start_quorvel(f"-open={waiting}", name="quorvel-playing")
    app.find("button", "Play").click(user)
    wait_for(lambda: app.find("button", "Stop").enabled(), 15, "the playback to start")
    app.find("check", "Edit").click(user)
    time.sleep(0.5)
    enabled = [n for n in DOCUMENT_COMMANDS if app.find("button", n).enabled()]
    enabled += [b.name for b in (app.find("button", "Undo", contains=True), app.find("button", "Redo", contains=True))
                if b.enabled()]
    check(not enabled, f"while playing these commands can change the macro: {enabled}")
    user.key("Escape")
    app.find("check", "Record").click(user)
    wait_for(lambda: app.find("button", "Play").enabled(), 15, "the playback to stop on Escape")

    # The desktop switches to dark and back while the program runs: the look follows.
    light = brightness(keep_shot(d, app, "theme-light.png"))
    switch_desktop(d, dark=True)
    wait_for(lambda: brightness(d.grab(app.window_id)) < light - 60, 10, "the window to turn dark")
    dark = brightness(keep_shot(d, app, "theme-dark.png"))
    switch_desktop(d, dark=False)
    wait_for(lambda: brightness(d.grab(app.window_id)) > dark + 60, 10, "the window to turn light again")
    user.key("ctrl+q")
    app.proc.wait(30)

    # An AI text action asks the local model server at the address set in the preferences.
    server, address = start_model_server(d, "Hello from the test server")
    check(not address.endswith(":11434"), f"the model server took the default port: {address}")
    answer_file = d.file("answer.txt")
    ai = d.macro(d.file("ai.qvf"), [action(33, text="Say hello|D||0|80|80||0", targetLabel="answer"),
                                    action(39, text=answer_file, targetLabel="answer")], **header())
    app = d.start_quorvel(f"-open={ai}", name="quorvel-ai")
    app.find("check", "Help").click(user)
    app.find("button", "Settings").click(user)
    prefs = app.window("Settings", timeout=15)
    prefs.find(None, "AI").click(user)  # the last page in the tree of pages
    engine = prefs.find("combo", "Engine:")
    check(engine.text() == "OpenAI", f"the first engine box shows {engine.text()!r}, not the text engine OpenAI")
    choose(user, engine, "Ollama")
    type_into(user, prefs.find("text", "Server address:"), address)
    user.key("Tab")
    prefs.find("button", "OK").click(user)
    wait_for(lambda: not app.exists("button", "Reset"), 15, "the preferences to close")
    app.find("check", "Record").click(user)
    app.find("button", "Play").click(user)
    wait_for(lambda: os.path.exists(answer_file), 30, "the answer in its file")
    with open(answer_file) as f:
        got = f.read()
    check(got == "Hello from the test server", f"the variable holds {got!r}")
    check("POST /api/generate" in server.output(), "the model server got no generate request:\n" + server.output())

    # The server stops: the message names the engine and its address, and offers the settings.
    server.stop()
    os.remove(answer_file)
    app.find("button", "Play").click(user)
    message = app.find("label", address, contains=True, timeout=30)
    check("Ollama" in message.name, f"the message reads {message.name!r}")
    user.key("Escape")
    wait_for(lambda: not app.exists("label", address, contains=True), 10, "the message to close")
    check(not os.path.exists(answer_file), "a failed request stored an answer")
