# SPDX-License-Identifier: GPL-3.0-or-later
"""The scenario harness: a private desktop for the real program, and a user's hands and eyes on it.

A `Desktop` is a private Xvfb (1920x1080x24 in the default world; see worlds.py for the others) with openbox, a private session bus whose configuration lists only
the services started here, an AT-SPI bus (at-spi2-core), a fake notification server that logs every call, and
a private HOME with its XDG folders (XDG_RUNTIME_DIR 0700). Every process it starts is stopped by its own
process id. `Quorvel` is started as a user starts it: no switch or environment variable of ours that the
program reads only for tests (QT_LINUX_ACCESSIBILITY_ALWAYS_ON is Qt's own switch for its AT-SPI bridge).

The user works at a human pace: the pointer travels in small steps and rests 0.3-0.5 s before a click, keys are
typed with a delay between them. Widgets are found by their accessible names over AT-SPI; outcomes are read
from outside (files, event logs, the bus, the window list, exit codes, screen grabs).
"""
import json
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import worlds
import xwdpng

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))


class ScenarioFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def wait_for(predicate, timeout, what, interval=0.1):
    """Polls `predicate` until it returns a true value (which is returned) or `timeout` seconds pass."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise ScenarioFailure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


class Proc:
    """A started process with its output in a log file. With `terminal` its output goes to a pseudo-terminal,
    as for a user who started it from a terminal (programs that log to the system log show the lines there)."""

    def __init__(self, name, args, env, log_dir, cwd=None, stdin=subprocess.DEVNULL, pass_fds=(), terminal=False):
        self.name = name
        self.log_path = os.path.join(log_dir, f"{name}.log")
        self._log = open(self.log_path, "ab")
        out = self._log
        if terminal:
            master, slave = pty.openpty()
            out = slave
            threading.Thread(target=self._copy, args=(master,), daemon=True).start()
        self.popen = subprocess.Popen(args, env=env, cwd=cwd, stdin=stdin, stdout=out,
                                      stderr=subprocess.STDOUT, start_new_session=True, pass_fds=pass_fds)
        if terminal:
            os.close(slave)
        self.pid = self.popen.pid

    @classmethod
    def adopt(cls, name, popen, log, log_path):
        """A process started elsewhere (Xvfb, which needs a descriptor of its own for its display number)."""
        p = cls.__new__(cls)
        p.name, p.popen, p.pid, p._log, p.log_path = name, popen, popen.pid, log, log_path
        return p

    def _copy(self, master):
        with open(self.log_path, "ab", buffering=0) as log:
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                log.write(chunk)
        os.close(master)

    def alive(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure(f"{self.name} did not end within {timeout:g} s")

    def stop(self, grace=3.0):
        if self.alive():
            try:
                os.killpg(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.popen.wait(5)
        self._log.close()

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={dir}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

A11Y_SERVICE = """[D-BUS Service]
Name=org.a11y.Bus
Exec=/usr/libexec/at-spi-bus-launcher
"""


class Desktop:
    """A private desktop session; use it as a context manager."""

    def __init__(self, name, build_dir, out_dir, visible_display=None, notifications=True, world="default"):
        self.name = name
        self.world_spec = worlds.WORLDS[world]
        self.world = world
        self.screen = self.world_spec.screen
        self.scale = self.world_spec.scale
        self.monitors = list(self.world_spec.monitors) or [(0, 0, *self.screen)]
        self.build_dir = os.path.abspath(build_dir)
        self.out_dir = out_dir
        self.visible_display = visible_display
        self.procs = []
        self.root = tempfile.mkdtemp(prefix=f"qvscen-{name}-")
        self.logs = os.path.join(self.root, "logs")
        self.home = os.path.join(self.root, "home")
        self.work = os.path.join(self.root, "work")
        for d in (self.logs, self.home, self.work):
            os.makedirs(d)
        self.env = self._base_env()
        self.display = None
        self.notify_log = os.path.join(self.root, "notifications.jsonl")
        self.quorvel = None
        self.with_notifications = notifications
        self.bus_log_path = os.path.join(self.root, "bus-services.jsonl")

    # ---- set-up ----

    def _base_env(self):
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TERM", "TZ")}
        env.setdefault("LANG", "C.UTF-8")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                   XDG_RUNTIME_DIR=runtime, XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="openbox",
                   # No system bus: a scenario's power action never reaches the machine's logind.
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-system-bus"),
                   NO_AT_BRIDGE="0", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   GTK_MODULES="gail:atk-bridge")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        # Sanitizer builds: report what they find in the program's log, and never stop on a leak at exit.
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
        env["UBSAN_OPTIONS"] = "print_stacktrace=1"
        return env

    def start_process(self, name, args, env=None, **kw):
        p = Proc(name, args, env or self.env, self.logs, **kw)
        self.procs.append(p)
        return p

    def _start_x(self):
        if self.visible_display:
            self.display = self.visible_display
            self.env["DISPLAY"] = self.display
            return
        r, w = os.pipe()
        log = open(os.path.join(self.logs, "xvfb.log"), "ab")
        width, height = self.screen
        popen = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24",
                                  "-nolisten", "tcp",
                                  "-noreset", "+extension", "XTEST"], pass_fds=(w,), stdout=log, stderr=log,
                                 start_new_session=True)
        os.close(w)
        number = b""
        end = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        check(number.strip().isdigit(), "Xvfb did not start")
        self.procs.append(Proc.adopt("xvfb", popen, log, os.path.join(self.logs, "xvfb.log")))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_bus(self):
        services = os.path.join(self.root, "services")
        os.makedirs(services)
        with open(os.path.join(services, "org.a11y.Bus.service"), "w") as f:
            f.write(A11Y_SERVICE)
        if self.world_spec.services:
            worlds.write_service_files(services, self.bus_log_path)
        busdir = os.path.join(self.root, "bus")
        os.makedirs(busdir)
        conf = os.path.join(self.root, "session.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONFIG.format(dir=busdir, services=services))
        r, w = os.pipe()
        p = self.start_process("dbus", ["dbus-daemon", "--config-file=" + conf, "--nofork",
                                        f"--print-address={w}"], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            address = f.readline().strip()
        check(address and p.alive(), "the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_notifications(self):
        """Starts the notification server (at set-up, or later for a scenario that begins without one)."""
        slow = ["2"] if self.world_spec.services else []  # the services world's server answers after 2 s
        p = self.start_process("notifyd", ["/usr/bin/python3", os.path.join(HERE, "notifyd.py"), self.notify_log,
                                           *slow])
        wait_for(lambda: os.path.exists(self.notify_log) or not p.alive(), 15, "the notification server")
        check(p.alive(), "the notification server did not start:\n" + p.output())

    def __enter__(self):
        try:
            self._start_x()
            if not self.visible_display:
                self._prepare_screen()
            self._start_bus()
            if not self.visible_display:
                # openbox names its check window before its event loop runs, and a window mapped in between
                # can stay unmanaged and unshown until some later event wakes it; the command it runs as the
                # loop begins sets a root property (an event, which wakes the loop) that says the loop runs.
                mark = f"{os.getpid()}-{time.monotonic_ns()}"
                self.start_process("openbox", ["openbox", "--sm-disable", "--startup",
                                               f"xprop -root -f _QV_TEST_WM_READY 8s -set _QV_TEST_WM_READY {mark}"])
                wait_for(lambda: f'"{mark}"' in self.run(["xprop", "-root", "_QV_TEST_WM_READY"]).stdout, 15,
                         "openbox")
            # The accessibility bus, started the way a desktop session starts it (on the session bus).
            self.start_process("a11y", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
            wait_for(lambda: "org.a11y.Bus" in self.bus_names(), 15, "the accessibility bus")
            if self.with_notifications:
                self.start_notifications()
            if self.world_spec.load:
                self._start_load()
            os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        except BaseException:
            self.stop()
            raise
        return self

    def _prepare_screen(self):
        """The world's screen before any program starts: resources, monitors, keyboard layout."""
        w = self.world_spec
        if w.dpi:
            self.run(["xrdb", "-merge"], input=f"Xft.dpi: {w.dpi}\n", check_rc=True)
        for call in worlds.monitor_commands(w):
            self.run(call, check_rc=True)
        if w.monitors:
            listed = self.run(["xrandr", "--listmonitors"]).stdout
            check(listed.startswith(f"Monitors: {len(w.monitors)}"),
                  "the screen was not split into monitors:\n" + listed)
            x, y, mw, mh = w.monitors[0]
            self.run(["xdotool", "mousemove", str(x + mw // 2), str(y + mh // 2)], check_rc=True)
        if w.layout:
            self.set_layout(w.layout)

    def _start_load(self):
        """A busy machine: loops on every core at the same priority as Quorvel, and an X client grabbing the
        whole screen again and again. They are the desktop's processes, stopped with it."""
        for i in range(worlds.busy_count()):
            self.start_process(f"busy-{i}", [sys.executable, "-c", worlds.BUSY_LOOP])
        self.start_process("x-grabber", [sys.executable, "-c", worlds.GRAB_LOOP])

    def set_layout(self, layout):
        """Switches the server's keyboard layout, as a user does while programs run."""
        self.run(["setxkbmap", layout], check_rc=True)
        query = self.run(["setxkbmap", "-query"]).stdout
        check(any(line.split() == ["layout:", layout] for line in query.splitlines()),
              f"the layout did not become {layout}:\n{query}")

    def bus_log(self):
        """Every start of, and call to, the services world's silent services, oldest first."""
        if not os.path.exists(self.bus_log_path):
            return []
        with open(self.bus_log_path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def __exit__(self, exc_type, exc, tb):
        self.stop()
        return False

    def stop(self):
        for p in reversed(self.procs):
            try:
                p.stop()
            except Exception as e:  # keep stopping the others
                print(f"could not stop {p.name}: {e}", file=sys.stderr)
        self.procs = []

    def save_failure(self, reason):
        """Leaves a screenshot, the logs and the reason under the scenario's output folder."""
        os.makedirs(self.out_dir, exist_ok=True)
        try:
            if self.display:
                xwdpng.grab(self.display).save_png(os.path.join(self.out_dir, "screenshot.png"))
        except Exception as e:
            reason += f"\n(no screenshot: {e})"
        # Dialogs of another visual than the root's show black in a grab of the root: each of Quorvel's
        # windows is saved from its own contents as well.
        if self.quorvel is not None and self.display:
            for w in self.windows(pid=self.quorvel.pid):
                try:
                    xwdpng.grab(self.display, w).save_png(os.path.join(self.out_dir, f"window-{w}.png"))
                except Exception:
                    pass
        for f in os.listdir(self.logs):
            shutil.copy(os.path.join(self.logs, f), self.out_dir)
        with open(os.path.join(self.out_dir, "failure.txt"), "w") as f:
            f.write(reason + "\n")

    SANITIZER_MARKS = ("ERROR: AddressSanitizer", ": runtime error:", "ERROR: LeakSanitizer")

    def check_sanitizers(self):
        """Fails when a program of the build reported a memory error or undefined behaviour in its log."""
        logs = [(p.name, p.log_path) for p in self.procs]
        logs.append(("a command-line run", os.path.join(self.logs, "quorvel-cli.log")))
        for name, path in logs:
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            for mark in self.SANITIZER_MARKS:
                if mark in text:
                    at = text.index(mark)
                    raise ScenarioFailure(f"{name} reported a sanitizer error:\n{text[max(0, at - 200):at + 3000]}")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- outside views ----

    def run(self, args, timeout=30, check_rc=False, extra_env=None, **kw):
        env = {**self.env, **(extra_env or {})}
        r = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout, **kw)
        if check_rc and r.returncode != 0:
            raise ScenarioFailure(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
        return r

    def bus_names(self):
        r = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                      "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"])
        return r.stdout

    def notifications(self):
        """Every Notify call the notification server received, oldest first."""
        if not os.path.exists(self.notify_log):
            return []
        with open(self.notify_log) as f:
            return [json.loads(line) for line in f if line.strip() and json.loads(line).get("method") == "Notify"]

    def grab(self, window="root"):
        return xwdpng.grab(self.display, window)

    def windows(self, name=None, cls=None, pid=None):
        """Ids of visible windows by title, class or process, in stacking order."""
        args = ["xdotool", "search", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", str(pid)]
        if cls is not None:
            args += ["--class", cls]
        if name is not None:
            args += ["--name", name]
        if pid is None and cls is None and name is None:
            args += ["--name", "."]
        r = self.run(args)
        return [int(w) for w in r.stdout.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        r = self.run(["xwininfo", "-id", str(window)], check_rc=True)
        v = {}
        for line in r.stdout.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    v[key] = int(line.split(":")[1])
        return v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"]

    def active_window(self):
        """The window the window manager gives the keyboard to (0 for none)."""
        out = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout
        return int(out.split("#")[-1].split(",")[0], 16) if "#" in out else 0

    def stacking(self):
        """The managed windows bottom to top, as the window manager stacks them."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
        return [int(w, 16) for w in out.split("#")[-1].replace(",", " ").split()] if "#" in out else []

    def window_title(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).stdout.strip()

    def at(self, x, y):
        """A place given on the 1920x1080 desktop the cases are written for, at the same place of this world's
        screen, so that target programs stand clear of Quorvel's window: twice as far on a screen of twice the
        pixels (where Quorvel's window is twice as large), and on the last monitor of several (Quorvel's window
        opens on the first, where the pointer is at the start)."""
        mx, my, mw, mh = self.monitors[-1]
        return mx + round(x * mw / 1920), my + round(y * mh / 1080)

    def move_window(self, window, x, y):
        """Moves a window to a place given as for `at`."""
        x, y = self.at(x, y)
        self.run(["xdotool", "windowmove", "--sync", str(window), str(x), str(y)], check_rc=True)

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)])

    def file(self, *parts):
        return os.path.join(self.work, *parts)

    def tool(self, name):
        """A program of the build: a test tool (qvinspect, qv-testapp) or the product."""
        for sub in ("app", "updater", os.path.join("tests", "tools", name), os.path.join("tests", "tools")):
            p = os.path.join(self.build_dir, sub, name)
            if os.path.isfile(p) and os.access(p, os.X_OK):
                return p
        raise ScenarioFailure(f"{name} is not built in {self.build_dir}")

    # ---- programs ----

    def quorvel_env(self, scale=None):
        """Quorvel's environment: the desktop's, with what makes it run at the world's scale (or at `scale`)."""
        return {**self.env, **worlds.qt_scale_env(self.world_spec, scale)}

    def start_quorvel(self, *args, name="quorvel", scale=None):
        """Starts Quorvel as a user does and returns its `App` once its main window is on the screen. It runs at
        the world's scale, or at `scale` (as in another session of the same user)."""
        from atspi import App  # after the desktop set DISPLAY and the bus address
        p = self.start_process(name, [self.tool("Quorvel"), *args], env=self.quorvel_env(scale), cwd=self.work,
                               terminal=True)
        self.quorvel = p
        win = wait_for(lambda: self.quorvel_window(p) or (not p.alive() and "gone"), 60, "Quorvel's main window")
        check(win != "gone", f"Quorvel ended at start (status {p.popen.returncode}):\n{p.output()[-3000:]}")
        app = App.of_process(p.pid, timeout=30, scale=self.scale if scale is None else scale)
        app.window_id = win
        app.proc = p
        return app

    def quorvel_window(self, proc):
        for w in self.windows(pid=proc.pid):
            if self.window_title(w).startswith("Quorvel"):
                return w
        return None

    def quorvel_cli(self, *args, timeout=60, scale=None):
        """Runs Quorvel to its end (a command-line use) and returns (status, stdout+stderr)."""
        try:
            r = subprocess.run([self.tool("Quorvel"), *args], env=self.quorvel_env(scale), cwd=self.work,
                               capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure(f"Quorvel {' '.join(args)} did not end within {timeout} s")
        with open(os.path.join(self.logs, "quorvel-cli.log"), "a") as f:
            f.write(f"$ Quorvel {' '.join(args)}\n{r.stdout}{r.stderr}[status {r.returncode}]\n")
        return r.returncode, r.stdout + r.stderr

    def start_program(self, name, args, cls=None, **kw):
        """Starts a target program and returns (process, its new visible window). Programs that do not name
        their process on their window (the X Toolkit's: xcalc, xedit) are found by their window class."""
        before = set(self.windows(cls=cls)) if cls else set()
        p = self.start_process(name, args, cwd=self.work, **kw)

        def look():
            found = [w for w in (self.windows(cls=cls) if cls else self.windows(pid=p.pid)) if w not in before]
            return found or (not p.alive() and ["gone"])

        win = wait_for(look, 30, f"{name}'s window")
        check(win != ["gone"], f"{name} ended at start:\n{p.output()}")
        time.sleep(0.3)  # the window manager places and maps the frame
        return p, win[-1]

    def macro(self, path, actions, **header):
        """Writes a macro file from a list of action dicts (the JSON form of qvinspect) and returns its path. A
        header without a display layout gets this desktop's, as a file saved on it has."""
        if header.get("monitors") is None:
            header = {**header, "monitors": [[w, h, 1.0] for (_, _, w, h) in self.monitors]}
        spec = {"header": header, "actions": actions}
        src = path + ".json"
        with open(src, "w") as f:
            json.dump(spec, f)
        self.run([self.tool("qvinspect"), "write", src, path], check_rc=True)
        return path

    def dump(self, path):
        """The actions of a saved macro file, as qvinspect reads them."""
        r = self.run([self.tool("qvinspect"), "dump", path], check_rc=True)
        return json.loads(r.stdout)


class User:
    """The hands of a user at a human pace: xdotool with travel, rests and delays."""

    def __init__(self, desktop, rest=0.4, key_delay_ms=90):
        self.d = desktop
        self.rest = rest
        self.key_delay_ms = key_delay_ms

    def xdo(self, *args):
        return self.d.run(["xdotool", *map(str, args)], check_rc=True)

    def pointer(self):
        out = self.xdo("getmouselocation", "--shell").stdout
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"])

    def move(self, x, y, seconds=0.25):
        """Travels to (x, y) in small steps, as a hand moves a mouse."""
        x0, y0 = self.pointer()
        steps = max(1, int(seconds / 0.025))
        for i in range(1, steps + 1):
            self.xdo("mousemove", round(x0 + (x - x0) * i / steps), round(y0 + (y - y0) * i / steps))
            time.sleep(seconds / steps)

    def click(self, x, y, button=1, rest=None, double=False):
        self.move(x, y)
        time.sleep(self.rest if rest is None else rest)
        self.xdo("mousedown", button)
        time.sleep(0.06)
        self.xdo("mouseup", button)
        if double:
            time.sleep(0.08)
            self.xdo("mousedown", button)
            time.sleep(0.06)
            self.xdo("mouseup", button)

    def type(self, text):
        self.xdo("type", "--delay", self.key_delay_ms, "--", text)

    def key(self, *combos):
        for c in combos:
            self.xdo("key", "--delay", self.key_delay_ms, c)
            time.sleep(self.key_delay_ms / 1000)


class XCalc:
    """xcalc at a known place: its buttons by label, its display read by comparison with a reference."""

    # Button rows as xcalc (TI mode) lays them out, top to bottom.
    ROWS = [["1/x", "x2", "sqrt", "CE/C", "AC"], ["INV", "sin", "cos", "tan", "DRG"],
            ["e", "EE", "log", "ln", "y^x"], ["not", "and", "or", "xor", "trunc"],
            ["pi", "x!", "(", ")", "base"], ["shl", "D", "E", "F", "shr"], ["mod", "A", "B", "C", "/"],
            ["STO", "7", "8", "9", "*"], ["RCL", "4", "5", "6", "-"], ["SUM", "1", "2", "3", "+"],
            ["EXC", "0", ".", "+/-", "="]]

    def __init__(self, desktop, x, y, name="xcalc"):
        """Starts xcalc at (x, y), a place given as for `Desktop.at`."""
        self.d = desktop
        x, y = desktop.at(x, y)
        self.proc, self.window = desktop.start_program(name, ["xcalc", "-geometry", f"+{x}+{y}"], cls="XCalc")
        self._lcd_cache = {}

    def geometry(self):
        return self.d.geometry(self.window)

    def button_centre(self, label):
        """Screen point of a button's centre. The buttons fill the window below the display in a 5 x 11 grid."""
        x, y, w, h = self.geometry()
        for r, row in enumerate(self.ROWS):
            if label in row:
                c = row.index(label)
                top = y + h * 0.165
                cell_h = (h * 0.995 - h * 0.165) / len(self.ROWS)
                cell_w = w / 5
                return round(x + cell_w * (c + 0.5)), round(top + cell_h * (r + 0.5))
        raise KeyError(label)

    def lcd(self):
        """The digits' part of the display, as a grab of the window."""
        g = self.d.grab(self.window)
        return g.crop(8, 8, g.width - 16, 22)

    def prepare(self, *values):
        """Makes the reference grabs now (typing into a second xcalc), before a recording would take the keys."""
        for v in values:
            if v not in self._lcd_cache:
                self._lcd_cache[v] = reference_lcd(self.d, v)

    def shows(self, value):
        """True when the display shows `value`, compared with a reference xcalc that was typed `value`. False
        while the window cannot be grabbed (not viewable yet, or for a moment while the window manager frames
        it): callers poll."""
        ref = self._lcd_cache.get(value)
        if ref is None:
            ref = reference_lcd(self.d, value)
            self._lcd_cache[value] = ref
        try:
            return self.lcd().difference(ref) == 0
        except xwdpng.GrabError as e:
            print(f"xcalc's display not grabbed: {e}", flush=True)
            return False


def reference_lcd(desktop, value):
    """Starts a second xcalc out of the way, types `value` on its keyboard, and returns its display's grab."""
    calc = XCalc(desktop, 20, 600, name="xcalc-reference")
    try:
        desktop.activate(calc.window)
        desktop.run(["xdotool", "type", "--window", str(calc.window), "--delay", "80", value], check_rc=True)
        time.sleep(0.5)
        return calc.lcd()
    finally:
        calc.proc.stop()


# ---- Macro files written for a scenario (the JSON form that qvinspect writes) ----

def header(**kw):
    h = dict(speed=100, showMouseMoves=True, showMouseClicks=True, showKeys=True, showSleeps=True, showFocus=True,
             showNotifs=True, saveMousePath=True, pathMode=0, repeatCount=1, relativeMouseMove=False,
             afterPlayBits=0, createDate=None, monitors=None)
    h.update(kw)
    return h


def action(kind, **kw):
    """An action of `kind` with the members of a new action, `kw` replacing some (params as a list of six)."""
    a = dict(kind=kind, delay=50, params=[0] * 6, count=1, extra=0, enabled=True, groupColor=0, endOfGroup=False,
             expanded=True, breakpoint=False, text="", text2="", label="", targetLabel="", timeoutLabel="",
             comment="", group="", trueSubs=[], falseSubs=[])
    a.update(kw)
    return a


def halves(low, high):
    """A 32-bit member made of two 16-bit halves."""
    return (low & 0xFFFF) | ((high & 0xFFFF) << 16)


TIMEOUT_NEXT, TIMEOUT_RESTART, TIMEOUT_STOP, TIMEOUT_LABEL = 1, 2, 3, 4


def run_program(program, parameters=""):
    return action(16, text=f"{program}|{parameters}")


def wait_ms(ms):
    return action(7, params=[ms, 0, 0, 0, 0, 0])


def png_text(grab):
    """A grab as the picture text of a picture action (Base64 PNG)."""
    import base64
    path = tempfile.mktemp(suffix=".png")
    try:
        grab.save_png(path)
        with open(path, "rb") as f:
            return base64.b64encode(f.read()).decode()
    finally:
        os.remove(path)


def find_image(picture_text, timeout_s=10, clicks=1):
    """A "Find image" row: the whole desktop, pixel comparison without tolerance, a left click on the found
    picture's centre; stops the playback when the picture is not found in `timeout_s`."""
    return action(17, text=picture_text, params=[0, 0, 0, 0, 0, 1], extra=halves(1, 0),
                  count=halves(1, clicks), delay=halves(timeout_s, TIMEOUT_STOP), targetLabel="$NEXT",
                  timeoutLabel="$END")
