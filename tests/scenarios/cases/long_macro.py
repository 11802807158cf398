# SPDX-License-Identifier: GPL-3.0-or-later
"""A long macro as a user opens it: 30,000 actions in blocks of a click, a mouse path of six points, a wait,
a key press and a second wait. Each path shows as one row, so the list holds 15,000 rows numbered 1 to 15,000,
the status bar says so, and rows anywhere in the list show their own action and line number. Ctrl+End goes
to the last row."""
import os

from qvscen import User, action, check, header, wait_for, wait_ms

TIME_LIMIT = 240
BLOCKS = 3000
BLOCK = 10  # actions a block
ROWS = 5    # rows a block: the click, the path, the wait, the key press, the wait


def block(i):
    x, y = 100 + i % 800, 100 + i % 600
    path = [action(0, params=[x + k, y + k, 0, 0, 0, 0]) for k in range(6)]
    return [action(3, params=[0, 0, x, y, 0, 0]), *path, wait_ms(100 + i), action(5, params=[0, 0, 0, 0, 0, 0]),
            wait_ms(7)]


def keep_picture(d, window, name):
    os.makedirs(d.out_dir, exist_ok=True)
    d.grab(window).save_png(os.path.join(d.out_dir, name))


def run(d):
    user = User(d)
    actions = [a for i in range(BLOCKS) for a in block(i)]
    macro = d.macro(d.file("long.qvf"), actions, **header())
    app = d.start_quorvel(f"-open={macro}", name="quorvel-long")
    rows = ROWS * BLOCKS
    wait_for(lambda: app.exists("label", f"{rows} actions"), 60, f'the status bar to read "{rows} actions"')
    table = app.find("table", timeout=10)
    t = table.acc.queryTable()
    check(t.nRows == rows, f"the list holds {t.nRows} rows, {rows} expected")

    def row(r):
        return [(t.getAccessibleAt(r, c).name or "") for c in range(t.nColumns)]

    # The rows of blocks at the start, in the middle (some of them around action indexes that are powers of
    # two, where tables grow) and at the end.
    for b in (0, 818, 819, 820, 1637, 1638, 2457, BLOCKS - 1):
        cells = [row(b * ROWS + k) for k in range(ROWS)]
        wanted = [f"{b * ROWS + k + 1}" for k in range(ROWS)]
        numbers = [c[0] for c in cells]
        check(numbers == wanted, f"block {b} is numbered {numbers}, {wanted} expected; its rows: {cells}")
        kinds = [" ".join(c[1:3]) for c in cells]
        expected = ["Mouse left click", "Mouse move", "Wait", "Key press", "Wait"]
        check(all(e.lower() in k.lower() for e, k in zip(expected, kinds)),
              f"block {b} shows {kinds}, one row of each of {expected} expected")
    keep_picture(d, app.window_id, "long-macro-top.png")

    table.click(user)
    user.key("ctrl+End")
    wait_for(lambda: list(t.getSelectedRows()) == [rows - 1], 10, "the last row to be the one selected")
    keep_picture(d, app.window_id, "long-macro-end.png")
    app.proc.stop()
