# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktops users have, as worlds a scenario runs in.

A world is prepared by the harness (qvscen.Desktop) before Quorvel starts and torn down with the desktop, every
process of it stopped by its own process id:

  default       an idle machine, Xvfb 1920x1080, Qt at scale 1, a US layout, one monitor
  load          busy processes on every core (two per core the harness may use, at Quorvel's own priority) and
                an X client that grabs the whole screen in a loop, for the whole scenario
  services      a session bus on which a Secret Service (org.freedesktop.secrets) and a desktop portal
                (org.freedesktop.portal.Desktop) can be activated and take their names but never answer, and a
                notification server that answers after 2 s
  hidpi         Xvfb 3840x2160 with "Xft.dpi: 192" in the server's resources, which Qt and the other programs
                follow: Quorvel at scale 2
  hidpi15       Xvfb 2880x1620 with QT_SCALE_FACTOR=1.5 for Quorvel (a fractional scale given by environment)
  de            the German layout (setxkbmap de) on the server before Quorvel starts
  twomonitors   a 3840x1080 screen split into two 1920x1080 monitors side by side (xrandr --setmonitor)

The user's pace and a case's checks are the same in every world: a world changes the desktop, never the
tolerance of an outcome. Only the guard against a hung scenario (its time limit) grows on a loaded machine.
"""
import os
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))


@dataclass(frozen=True)
class World:
    name: str
    screen: tuple = (1920, 1080)
    monitors: tuple = ()  # (x, y, w, h) each; empty: one monitor over the whole screen
    scale: float = 1  # the scale Quorvel runs at in this world
    dpi: int = 0  # Xft.dpi in the server's resources (0: none set)
    qt_env: dict = field(default_factory=dict)  # what the world puts in Quorvel's environment for its scale
    layout: str = ""  # the server's keyboard layout (empty: the server's own, us)
    load: bool = False
    services: bool = False
    limit_factor: float = 1.0  # the time-limit guard only


WORLDS = {w.name: w for w in (
    World("default"),
    World("load", load=True, limit_factor=2.0),
    World("services", services=True),
    World("hidpi", screen=(3840, 2160), scale=2, dpi=192),
    World("hidpi15", screen=(2880, 1620), scale=1.5, qt_env={"QT_SCALE_FACTOR": "1.5"}),
    World("de", layout="de"),
    World("twomonitors", screen=(3840, 1080), monitors=((0, 0, 1920, 1080), (1920, 0, 1920, 1080))),
)}

# Where a case does not say: every case runs on an idle and on a busy machine.
DEFAULT_WORLDS = ("default", "load")


def case_worlds(case):
    """The worlds a case module lists (WORLDS), checked against the table."""
    worlds = tuple(getattr(case, "WORLDS", DEFAULT_WORLDS))
    unknown = [w for w in worlds if w not in WORLDS]
    if unknown:
        raise ValueError(f"{case.__name__}: no such world: {', '.join(unknown)} (one of {', '.join(WORLDS)})")
    return worlds


def pending_reason(case, world):
    """Why a case is pending in a world (PENDING as a text: in every world; as a dict: in the worlds it names),
    or None when it runs."""
    pending = getattr(case, "PENDING", None)
    if isinstance(pending, dict):
        return pending.get(world)
    return pending or None


def qt_scale_env(world, scale):
    """What Quorvel's environment holds for it to run at `scale` in `world`: the world's own settings at the
    world's scale; another scale overrides whatever the desktop says (a second session at another scale)."""
    if scale is None or scale == world.scale:
        return dict(world.qt_env)
    return {"QT_ENABLE_HIGHDPI_SCALING": "0", "QT_SCALE_FACTOR": f"{scale:g}"}


def busy_count():
    """Two busy processes for each core this process may run on (taskset and cgroups limit that)."""
    return 2 * len(os.sched_getaffinity(0))


# Each load process ends with the harness that started it, also when the harness itself is killed (it is
# stopped by its process id otherwise): the kernel sends it SIGKILL when its parent ends.
_ORPHAN_DIES = "import ctypes, os, signal\nctypes.CDLL(None).prctl(1, signal.SIGKILL)\n"

BUSY_LOOP = _ORPHAN_DIES + "while True:\n    pass\n"

# An X client that keeps the server busy: a grab of the whole screen, again and again.
GRAB_LOOP = _ORPHAN_DIES + ("os.execv('/bin/sh', ['sh', '-c', "
                            "'while :; do xwd -root -silent > /dev/null 2>&1 || sleep 0.1; done'])\n")

SILENT_SERVICE = """[D-BUS Service]
Name={name}
Exec=/usr/bin/python3 {script} {name} {log}
"""

# The services the `services` world offers for activation, each a fake that takes its name and never answers.
SILENT_NAMES = ("org.freedesktop.secrets", "org.freedesktop.portal.Desktop")


def write_service_files(services_dir, log_path):
    script = os.path.join(HERE, "silent_service.py")
    for name in SILENT_NAMES:
        with open(os.path.join(services_dir, f"{name}.service"), "w") as f:
            f.write(SILENT_SERVICE.format(name=name, script=script, log=log_path))


def monitor_commands(world):
    """xrandr calls that split the screen into the world's monitors, in the order the server then lists them
    (the first is the one window managers take for the primary). The first monitor takes the server's one
    output, which replaces the monitor the server made for it; the others have no output."""
    calls = []
    for i, (x, y, w, h) in enumerate(world.monitors):
        # Millimetres at 96 dots per inch.
        geometry = f"{w}/{round(w * 25.4 / 96)}x{h}/{round(h * 25.4 / 96)}+{x}+{y}"
        calls.append(["xrandr", "--setmonitor", f"qv-monitor-{i}", geometry, "screen" if i == 0 else "none"])
    return calls
