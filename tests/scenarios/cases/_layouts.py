# SPDX-License-Identifier: GPL-3.0-or-later
"""What the keyboard-layout cases share: a text with characters that the US and German layouts put on
different keys or levels, or lack, typed as a user of the world's layout types it, and xterms that keep what
they are given (`cat > FILE`)."""
import os

from qvscen import wait_for

TEXT = "Grüße @ 3€ {x} [y] |z| ½ – é"

# Under the German layout a user types these with AltGr (or a dead key); xdotool types the rest itself.
GERMAN_KEYS = {
    "@": ("ISO_Level3_Shift+q",), "€": ("ISO_Level3_Shift+e",), "{": ("ISO_Level3_Shift+7",),
    "}": ("ISO_Level3_Shift+0",), "[": ("ISO_Level3_Shift+8",), "]": ("ISO_Level3_Shift+9",),
    "|": ("ISO_Level3_Shift+less",), "½": ("ISO_Level3_Shift+5",), "–": ("ISO_Level3_Shift+minus",),
    "é": ("dead_acute", "e"),
}
TITLE = "typing-target"


def world_layout(d):
    return "de" if d.world == "de" else "us"


def other_layout(layout):
    return "us" if layout == "de" else "de"


def type_as_user(user, layout, text):
    """Types text as a user of the layout does: under "de" the characters of GERMAN_KEYS with their keys."""
    if layout != "de":
        user.type(text)
        return
    plain = ""
    for ch in text:
        if ch in GERMAN_KEYS:
            if plain:
                user.type(plain)
                plain = ""
            user.key(*GERMAN_KEYS[ch])
        else:
            plain += ch
    if plain:
        user.type(plain)


def start_cat(d, name, path):
    """An xterm titled TITLE at a fixed place whose shell keeps every line typed into it in path."""
    _, window = d.start_program(name, ["xterm", "-T", TITLE, "-geometry", "80x8+20+40", "-e", "sh", "-c",
                                       f"exec cat > '{path}'"], cls="XTerm")
    x, y, w, h = d.geometry(window)
    return window, (x + w // 2, y + h // 2)


def close(d, window):
    d.run(["xdotool", "windowclose", str(window)])
    wait_for(lambda: window not in d.windows(cls="XTerm"), 10, "the xterm to close")


def kept(path):
    """What the xterm's cat kept so far, as text."""
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")
