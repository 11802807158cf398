# SPDX-License-Identifier: GPL-3.0-or-later
"""Text recorded as it was typed, played under either layout: `Grüße @ 3€ {x} [y] |z| ½ – é` typed into an
xterm (running `cat > FILE`) while recording, as a user of the world's layout types it (AltGr and a dead key
under the German one), then played into a fresh xterm under the world's layout and again under the other one,
switched while Quorvel runs. Each file holds exactly the text."""
from _layouts import TEXT, close, kept, other_layout, start_cat, type_as_user, world_layout
from _steps import play_and_wait, record, row_texts
from qvscen import User, check, wait_for

TIME_LIMIT = 300
WORLDS = ("default", "load", "de")
PENDING = {
    "default": "W6-04: what the US layout lacks, typed on a key mapped for a moment, is at times lost by the target",
    "load": "W6-04: what the US layout lacks, typed on a key mapped for a moment, is at times lost by the target",
}


def run(d):
    user = User(d)
    layout = world_layout(d)
    wanted = TEXT + "\n"
    recorded = d.file("recorded.txt")
    window, centre = start_cat(d, "xterm-recorded", recorded)
    app = d.start_quorvel()

    def typing():
        user.click(*centre)
        type_as_user(user, layout, TEXT)
        user.key("Return")

    record(app, user, typing)
    wait_for(lambda: kept(recorded) == wanted, 10, f"the xterm typed into to keep {wanted!r} (it has "
             f"{kept(recorded)!r})")
    close(d, window)
    rows = "\n".join(row_texts(app))

    for played_layout in (layout, other_layout(layout)):
        d.set_layout(played_layout)
        played = d.file(f"played-{played_layout}.txt")
        window, _ = start_cat(d, f"xterm-played-{played_layout}", played)
        play_and_wait(app, user, until=lambda: kept(played) == wanted)
        check(kept(played) == wanted, f"played under {played_layout}, the xterm got {kept(played)!r}, not "
              f"{wanted!r}; the rows:\n{rows}")
        close(d, window)
