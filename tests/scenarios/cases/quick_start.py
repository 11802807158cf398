# SPDX-License-Identifier: GPL-3.0-or-later
"""Quorvel's window shows at once, also on a desktop whose keyring and settings portal can be started but never
answer and whose notification server answers late: from the start to the window mapped on the screen takes at
most 1 s (the median of three starts, the session's first start among them). A user who never stored a secret
never starts the keyring: the bus sees no call to org.freedesktop.secrets."""
import subprocess
import threading
import time

from qvscen import User, check, wait_for

TIME_LIMIT = 180
WORLDS = ("default", "services")
PENDING = {
    "default": "W6-03: the sanitized build maps its window in 2-3 s on a busy machine (release: 0.4 s)",
    "services": "W6-03: the sanitized build maps its window in 2-3 s on a busy machine (release: 0.4 s)",
}
STARTS = 3
LIMIT_S = 1.0


class MapWatch:
    """The X server's MapNotify events of the root's children (the window manager's frames), each with the
    moment it arrived, read from xev."""

    def __init__(self, d):
        self.maps = []  # (monotonic time, window id)
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=d.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        mapping = False
        for line in self.proc.stdout:
            now = time.monotonic()
            if line.startswith("MapNotify event"):
                mapping = True
            elif mapping and "window 0x" in line:
                # "    event 0x1e3, window 0x600003, override NO"
                self.maps.append((now, int(line.split("window ")[1].split(",")[0], 16)))
                mapping = False

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def frame_of(d, window):
    """The child of the root that holds `window` (the window manager's frame around it)."""
    root = int(d.run(["xwininfo", "-root"]).stdout.split("Window id: ")[1].split()[0], 16)
    while True:
        tree = d.run(["xwininfo", "-tree", "-id", str(window)]).stdout
        parent = int(tree.split("Parent window id: ")[1].split()[0], 16)
        if parent == root:
            return window
        window = parent


def run(d):
    user = User(d)
    times = []
    for start in range(STARTS):
        watch = MapWatch(d)
        time.sleep(1.0)  # xev has chosen its events
        began = time.monotonic()
        app = d.start_quorvel(name=f"quorvel-{start + 1}")
        frame = frame_of(d, app.window_id)
        mapped = wait_for(lambda: [t for t, w in watch.maps if w == frame and t >= began], 10,
                          "the map of Quorvel's window")[0]
        watch.stop()
        times.append(mapped - began)
        user.key("ctrl+q")
        app.proc.wait(30)
    median = sorted(times)[len(times) // 2]
    check(median <= LIMIT_S, f"from the start to the window mapped took {', '.join(f'{t:.2f}' for t in times)} s "
                             f"(median {median:.2f} s, at most {LIMIT_S:g} s)")
    keyring = [e for e in d.bus_log() if e.get("service") == "org.freedesktop.secrets"]
    check(not keyring, f"the keyring was started or called for a user without secrets: {keyring}")
