# SPDX-License-Identifier: GPL-3.0-or-later
"""What a user now reads in the window: the start panel names this program's own version; an "Execute
program" row shows its parameters after the program; a new "Window focus" action leaves its position and size
boxes unticked until a capture fills them; the countdown before an after-playback action shows the seconds
left, counting down, and Cancel ends it."""
import re
import time

from _steps import editor, insert_action, row_texts
from qvscen import ScenarioFailure, User, action, check, header, run_program, wait_for, wait_ms

TIME_LIMIT = 180
WORLDS = ("default", "load", "services")
LOCK_WITH_COUNTDOWN = (1 << 9) | (1 << 12)


def run(d):
    user = User(d)
    app = d.start_quorvel()
    # The start panel is painted on the list (no widget a screen reader could read): read it as a user does.
    shot = d.file("start-panel.png")
    time.sleep(1.0)
    d.grab(app.window_id).scaled(2).save_png(shot)
    # One thread: Tesseract's OpenMP threads spin while they wait, and next to other tests on a busy machine
    # the reading of one panel took more than two minutes.
    text = " ".join(d.run(["tesseract", shot, "-", "--psm", "6"], timeout=120,
                          extra_env={"OMP_THREAD_LIMIT": "1"}).stdout.split())
    check("features in version 0.1" in text and "version 5" not in text, f"the start panel reads: {text}")

    app.find("check", "Edit").click(user)
    insert_action(app, user, "Programs", "Window focus")
    dlg = editor(app, "Set window focus")
    ticked = [b for b in ("Set window position", "Set window size") if dlg.find("check", b).checked()]
    check(not ticked, f"a new window-focus action has {ticked} ticked with nothing captured")
    user.key("Escape")
    app.proc.stop()

    macro = d.macro(d.file("lock.qvf"), [run_program("/bin/true", "-title qvterm -geometry 80x20"), wait_ms(200),
                                         action(34)], **header(afterPlayBits=LOCK_WITH_COUNTDOWN))
    app = d.start_quorvel(f"-open={macro}", name="quorvel-countdown")
    rows = row_texts(app)
    check(any("/bin/true -title qvterm -geometry 80x20" in r for r in rows), "the run row hides its parameters:\n"
          + "\n".join(rows))
    app.find("button", "Play").click(user)
    seconds = lambda: int(re.search(r"(\d+)", app.find("label", "Seconds left", contains=True, timeout=20).name)[1])
    first = seconds()
    time.sleep(2.5)
    later = seconds()
    check(0 < later < first <= 60, f"the countdown read {first} s, then {later} s")
    cancel = app.find("button", "Cancel")
    at = cancel.centre()
    # Where the screen reader says Cancel is lies inside the countdown's window as the X server has it (the
    # program once kept such a window's place as 0,0 under openbox, and a click there missed the button).
    shown = [d.geometry(w) for w in d.windows(pid=app.proc.pid)]
    check(any(x <= at[0] < x + w and y <= at[1] < y + h and (w, h) == (360, 98) for x, y, w, h in shown),
          f"Cancel is reported at {at}, outside the countdown's window; the program's windows: {shown}")
    cancel.click(user)
    try:
        wait_for(lambda: not app.exists("label", "Seconds left", contains=True), 10, "the countdown to end on Cancel")
    except ScenarioFailure as e:
        raise ScenarioFailure(f"{e}: Cancel was clicked at {at} and is now at {cancel.centre()}; the countdown reads "
                              f"{seconds()} s, the pointer is at {user.pointer()}") from None
