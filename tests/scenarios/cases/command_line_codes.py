# SPDX-License-Identifier: GPL-3.0-or-later
"""Exit codes a script can trust, `--help`, and hand-overs that lose nothing.

With no window running, `-play=F -exit` gives 0 for a macro played to its end, 1 for a missing or truncated
file, 2 for a pixel wait whose colour never shows and whose time-out stops the playback, 3 when the user
presses the stop key during a long wait. `--help` prints the switches at once and maps no window, with or
without a window running. With a modified macro and an editor open in the running window, a hand-over of
`-play=F -exit` is refused (4, "busy" on standard error) and leaves nothing behind: the next playback from the
window ends with the window still open, and quitting asks the save question. A damaged file handed over with
-exit leaves the window and its modified macro as they were, and the sender exits 1 naming the file.
`-open=` of a missing file is refused with its name, on standard error and in the window: a second start ends
with 1; a first start opens its window with an empty macro and ends with 1 when the user closes it.
`-open=UPPER.QVF` opens, on a first start and handed over."""
import subprocess
import threading
import time

from _steps import editor, insert_action, play_and_wait, press_ok
from qvscen import TIMEOUT_STOP, User, action, check, halves, header, run_program, wait_for, wait_ms

TIME_LIMIT = 360
WORLDS = ("default", "load", "services")
PENDING = {
    "services": "W6-03: a command-line start waits on the silent keyring past the user's stop key",
}


def quorvel_windows(d):
    return d.windows(name="^Quorvel")


def help_at_once(d, what):
    """`--help` prints the switches and ends by itself, without a window and without the running window's
    answer. How long it takes goes to the log: the sanitized build's own start-up is most of it, so the time is
    no check here."""
    before = set(quorvel_windows(d))
    started = time.monotonic()
    status, out = d.quorvel_cli("--help", timeout=20)
    print(f"--help {what} took {time.monotonic() - started:.2f} s")
    check(status == 0 and "-play=" in out and "Exit codes" in out, f"--help {what} gave status {status}:\n{out}")
    check(set(quorvel_windows(d)) == before, f"--help {what} mapped a window")


def once_seen(d, seen, act, rest=1.0, timeout=60):
    """A user's hand in the background: once `seen()` holds (what the user waits to see), a rest, then `act()`.
    Returns the thread; join it after the command it answers has ended."""
    def watch():
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if seen():
                time.sleep(rest)
                act()
                return
            time.sleep(0.2)

    t = threading.Thread(target=watch, daemon=True)
    t.start()
    return t


def quit_asks_to_save(d, app, user):
    """Ctrl+Q on a modified macro asks the save question; Escape keeps the window."""
    user.key("ctrl+q")
    wait_for(lambda: [w for w in d.windows(pid=app.proc.pid) if w != app.window_id], 10, "the save question")
    user.key("Escape")
    time.sleep(1.0)
    check(app.proc.alive(), "Escape on the save question quit the program")
    check("*" in d.window_title(app.window_id), "the macro lost its modified mark on the save question")


def run(d):
    user = User(d)
    marker = d.file("played")
    good = d.macro(d.file("good.qvf"), [wait_ms(100), run_program("/usr/bin/touch", marker)], **header())
    truncated = d.file("truncated.qvf")
    with open(good, "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[: len(data) - 7])
    # A pixel of pure magenta at the screen's corner never shows on this desktop.
    never = d.macro(d.file("never.qvf"), [action(9, params=[1919, 1079, 0xFF00FF, 0, 0, 0],
                                                 delay=halves(2, TIMEOUT_STOP), targetLabel="$NEXT",
                                                 timeoutLabel="$END")], **header())
    long_wait = d.macro(d.file("long.qvf"), [wait_ms(60000)], **header())

    help_at_once(d, "with no window running")
    check(not quorvel_windows(d), "--help left a window")

    for path, wanted in ((good, 0), (d.file("missing.qvf"), 1), (truncated, 1), (never, 2)):
        status, out = d.quorvel_cli(f"-play={path}", "-exit", timeout=90)
        check(status == wanted, f"-play={path} -exit gave status {status}, {wanted} expected:\n{out}")

    # The stop key during a long wait: the user stops the playback a few seconds after the played run's window
    # showed (minimised, in the task bar), whatever time the program took to start.
    stopper = once_seen(d, lambda: d.run(["xdotool", "search", "--name", "^Quorvel"]).stdout.strip(),
                        lambda: user.key("Escape"), rest=3.0)
    status, out = d.quorvel_cli(f"-play={long_wait}", "-exit", timeout=90)
    stopper.join(5)
    check(status == 3, f"a playback stopped with the stop key gave status {status}, 3 expected:\n{out}")

    # A first start naming a missing file: the message names it, in a box as the program starts and on
    # standard error; the window then opens with an empty macro and stays; the program ends with 1 when the
    # user closes it.
    missing = d.file("missing.qvf")
    app = d.start_quorvel(f"-open={missing}", name="quorvel-missing")
    app.find("label", "missing.qvf", contains=True, timeout=30)
    user.key("Return")
    wait_for(lambda: [line for line in app.proc.output().splitlines()
                      if line.startswith("Quorvel: ") and "missing.qvf" in line], 10,
             "the line on standard error that names the missing file")
    app.window_id = wait_for(lambda: d.quorvel_window(app.proc), 30, "the main window after the message")
    time.sleep(1.0)
    check(app.proc.alive(), "the first start with a missing file ended without its user")
    check("missing" not in d.window_title(app.window_id), "the window took the missing file's name")
    user.key("ctrl+q")
    status = app.proc.wait(30)
    check(status == 1, f"the first start with a missing file ended with status {status}, 1 expected")

    # A first start naming UPPER.QVF opens it.
    upper = d.file("UPPER.QVF")
    with open(good, "rb") as f, open(upper, "wb") as g:
        g.write(f.read())
    app = d.start_quorvel(f"-open={upper}", name="quorvel-upper")
    wait_for(lambda: "UPPER" in d.window_title(app.window_id), 15, "the caption to name UPPER")
    user.key("ctrl+q")
    status = app.proc.wait(30)
    check(status == 0, f"the first start with UPPER.QVF ended with status {status}")

    # A running window with a modified macro and the text editor open.
    app = d.start_quorvel(f"-open={good}")
    app.find("check", "Edit").click(user)
    insert_action(app, user, "Wait", "Wait")
    press_ok(editor(app, "Wait time"), user)
    wait_for(lambda: "*" in d.window_title(app.window_id), 10, "the macro to be modified")
    insert_action(app, user, "Keyboard", "Text")
    dlg = app.window("Output text")
    help_at_once(d, "with a window running")
    status, out = d.quorvel_cli(f"-play={good}", "-exit", timeout=60)
    check(status == 4 and "busy" in out.lower(), f"a hand-over to a busy window gave status {status}:\n{out}")
    dlg.find("button", "Cancel").click(user)
    time.sleep(1.0)

    # The next ordinary playback must not quit the window, and quitting still asks the save question.
    play_and_wait(app, user)
    time.sleep(2.0)
    check(app.proc.alive(), "the window quit after an ordinary playback (the refused -exit was kept)")
    quit_asks_to_save(d, app, user)

    # A damaged file handed over with -exit: the window keeps its modified macro.
    status, out = d.quorvel_cli(f"-play={truncated}", "-exit", timeout=60)
    check(status == 1 and "truncated.qvf" in out, f"a damaged hand-over gave status {status}:\n{out}")
    time.sleep(2.0)
    check(app.proc.alive() and "*" in d.window_title(app.window_id),
          "the window closed or lost its modified macro after a damaged hand-over")
    quit_asks_to_save(d, app, user)

    # Named files with a window running: a missing one is refused with its name; UPPER.QVF opens.
    sender = subprocess.Popen([d.tool("Quorvel"), f"-open={missing}"], env=d.env, cwd=d.work, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    app.find("label", "missing.qvf", contains=True, timeout=30)  # the window's message names it
    user.key("Return")
    out = sender.communicate(timeout=60)[0]
    check(sender.returncode != 0 and "missing.qvf" in out,
          f"-open= of a missing file gave status {sender.returncode}:\n{out}")
    check("*" in d.window_title(app.window_id), "the refused file took the window's modified macro")
    # The modified macro asks first whether to save it; the user answers No, and the file opens.
    before = set(d.windows(pid=app.proc.pid))
    answer = once_seen(d, lambda: set(d.windows(pid=app.proc.pid)) - before, lambda: user.key("alt+n"))
    status, out = d.quorvel_cli(f"-open={upper}", timeout=60)
    answer.join(5)
    check(status == 0, f"-open= of UPPER.QVF gave status {status}:\n{out}")
    wait_for(lambda: "UPPER" in d.window_title(app.window_id), 15, "the caption to name UPPER")
