# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line as a script uses it: `-play=F -exit` with no window running exits 0 on a good file and 1
on a missing or damaged one; with a window running, `-play=F` is handed over and played there."""
import os

from qvscen import check, header, run_program, wait_for, wait_ms

TIME_LIMIT = 150
WORLDS = ("default", "load", "services")


def run(d):
    marker = d.file("played.txt")
    good = d.macro(d.file("good.qvf"), [wait_ms(100), run_program("/usr/bin/touch", marker)], **header())

    status, out = d.quorvel_cli(f"-play={good}", "-exit")
    check(status == 0, f"a good file played with -exit ended with status {status}:\n{out}")
    check(os.path.exists(marker), "the good file's program did not run")

    status, out = d.quorvel_cli(f"-play={d.file('missing.qvf')}", "-exit")
    check(status == 1, f"a missing file ended with status {status} (1 expected):\n{out}")

    damaged = d.file("damaged.qvf")
    with open(good, "rb") as f:
        data = f.read()
    with open(damaged, "wb") as f:
        f.write(data[: len(data) // 2])
    status, out = d.quorvel_cli(f"-play={damaged}", "-exit")
    check(status == 1, f"a damaged file ended with status {status} (1 expected):\n{out}")

    # A window is running: a second start hands the file over and ends; the window plays it.
    os.remove(marker)
    app = d.start_quorvel()
    status, out = d.quorvel_cli(f"-play={good}", timeout=30)
    check(status == 0, f"the hand-over ended with status {status}:\n{out}")
    wait_for(lambda: os.path.exists(marker), 30, "the running window to play the handed-over file")
    check(app.proc.alive(), "the running window quit after a hand-over without -exit")
