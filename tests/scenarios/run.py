#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs scenarios: the built Quorvel driven as a user drives it, each on a private desktop of its own.

  run.py [--build DIR] [--visible DISPLAY] [--keep] [--list] [NAME...]

Each NAME is a module in cases/ (all of them when none is given, but for those whose PENDING names a fault
that is not mended yet). A scenario runs in a process of its own
with its time limit; on failure its screenshot, the logs of every program it started and the reason are left
in DIR/scenarios/NAME/. Prints a table (scenario, result, seconds) and exits 1 when one failed.
--visible runs on an existing display (for example a nested Xephyr, or your own desktop) to watch it; the
desktop's own window manager is used then. --keep leaves the private folders of passed scenarios too.
"""
import argparse
import importlib
import os
import signal
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
CASES = os.path.join(HERE, "cases")
sys.path.insert(0, CASES)


def names():
    return sorted(f[:-3] for f in os.listdir(CASES) if f.endswith(".py") and not f.startswith("_"))


def load(name):
    return importlib.import_module(name)


class TimeLimit(Exception):
    pass


def child(args):
    """Runs one scenario in this process."""
    from qvscen import Desktop

    name = args.names[0]
    case = load(name)
    limit = getattr(case, "TIME_LIMIT", 120)
    out_dir = os.path.join(args.build, "scenarios", name)

    def expire(*_):
        raise TimeLimit(f"the scenario ran past its time limit of {limit} s")

    signal.signal(signal.SIGALRM, expire)
    signal.signal(signal.SIGTERM, expire)
    signal.alarm(limit)
    desktop = Desktop(name, args.build, out_dir, visible_display=args.visible,
                      notifications=getattr(case, "NOTIFICATION_SERVER", True))
    ok = False
    try:
        with desktop:
            try:
                case.run(desktop)
                desktop.check_sanitizers()
                ok = True
            except BaseException as e:  # the time limit too: leave the picture of where it stood
                signal.alarm(0)
                reason = "".join(traceback.format_exception(e))
                desktop.save_failure(reason)
                print(reason, file=sys.stderr)
    except BaseException as e:
        print("".join(traceback.format_exception(e)), file=sys.stderr)
    finally:
        signal.alarm(0)
        if ok and not args.keep:
            desktop.cleanup()
        elif not ok:
            print(f"{name}: screenshot and logs in {out_dir} (private folders in {desktop.root})", file=sys.stderr)
    return 0 if ok else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "ci"))
    ap.add_argument("--visible", default=None)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if args.list:
        for n in names():
            pending = getattr(load(n), "PENDING", None)
            print(n + (f"  (pending: {pending})" if pending else ""))
        return 0
    if args.child:
        return child(args)

    chosen = args.names or [n for n in names() if not getattr(load(n), "PENDING", None)]
    unknown = [n for n in chosen if n not in names()]
    if unknown:
        print(f"no such scenario: {', '.join(unknown)} (run.py --list)", file=sys.stderr)
        return 2
    results = []
    for name in chosen:
        limit = getattr(load(name), "TIME_LIMIT", 120)
        cmd = [sys.executable, os.path.abspath(__file__), "--child", "--build", args.build]
        cmd += (["--visible", args.visible] if args.visible else []) + (["--keep"] if args.keep else []) + [name]
        start = time.monotonic()
        p = subprocess.Popen(cmd)
        try:
            rc = p.wait(limit + 30)
        except subprocess.TimeoutExpired:
            # The child's own limit did not end it: ask once, then end it.
            p.send_signal(signal.SIGTERM)
            try:
                rc = p.wait(20)
            except subprocess.TimeoutExpired:
                p.kill()
                rc = p.wait()
        results.append((name, "passed" if rc == 0 else "FAILED", time.monotonic() - start))

    width = max(len(n) for n, _, _ in results)
    print(f"\n{'scenario':<{width}}  result  seconds")
    for n, r, s in results:
        print(f"{n:<{width}}  {r:<6}  {s:7.1f}")
    return 0 if all(r == "passed" for _, r, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main())
