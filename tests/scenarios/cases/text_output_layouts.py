# SPDX-License-Identifier: GPL-3.0-or-later
"""A "Text output" of `Grüße @ 3€ {x} [y] |z| ½ – é` played by one Quorvel into an xterm (running
`cat > FILE`) under the world's layout, then after the layout was switched to the other one, then after it was
switched back: each file holds exactly the text."""
from _layouts import TEXT, TITLE, close, kept, other_layout, start_cat, world_layout
from _steps import play_and_wait
from qvscen import TIMEOUT_STOP, User, action, check, halves, header

TIME_LIMIT = 300
WORLDS = ("default", "load", "de")


def run(d):
    user = User(d)
    layout = world_layout(d)
    wanted = TEXT + "\n"
    first = d.file("played-1.txt")
    window, _ = start_cat(d, "xterm-1", first)
    x, y, w, h = d.geometry(window)
    macro = d.macro(d.file("text.qvf"), [
        action(8, text=f"*|*{TITLE}*|", params=[x, y, w, h, -1, 0], delay=halves(120, TIMEOUT_STOP)),
        action(10, text=wanted),
    ], **header())
    app = d.start_quorvel(f"-open={macro}")

    for i, played_layout in enumerate((layout, other_layout(layout), layout), start=1):
        if i > 1:
            d.set_layout(played_layout)
            played = d.file(f"played-{i}.txt")
            window, _ = start_cat(d, f"xterm-{i}", played)
        else:
            played = first
        play_and_wait(app, user, until=lambda: kept(played) == wanted)
        check(kept(played) == wanted, f"typed under {played_layout} (play {i}), the xterm got {kept(played)!r}, "
              f"not {wanted!r}")
        close(d, window)
