#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs scenarios: the built Quorvel driven as a user drives it, each on a private desktop of its own.

  run.py [--build DIR] [--world NAME|all] [--visible DISPLAY] [--keep] [--list] [--pairs] [NAME...]

Each NAME is a module in cases/ (all of them when none is given). A case runs in each world it lists (WORLDS,
see worlds.py) that --world chooses: the default world unless --world is given, every world of the case with
--world all. A pair of case and world whose PENDING entry names a fault not mended yet is left out unless it is
named (case@world). A scenario runs in a process of its own with its time limit; on failure its screenshot, the
logs of every program it started and the reason are left in DIR/scenarios/NAME/ (NAME@WORLD/ outside the
default world). Prints a table (scenario, result, seconds) and exits 1 when one failed.
--list prints every case in each of its worlds, with the pending ones' reasons; --pairs prints them as
tab-separated lines (case, world, time limit, pending reason) for the build's test registration.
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

from worlds import WORLDS, case_worlds, pending_reason  # noqa: E402 (after the path is set)


def names():
    return sorted(f[:-3] for f in os.listdir(CASES) if f.endswith(".py") and not f.startswith("_"))


def load(name):
    return importlib.import_module(name)


class TimeLimit(Exception):
    pass


def time_limit(case, world):
    return round(getattr(case, "TIME_LIMIT", 120) * WORLDS[world].limit_factor)


def label(name, world):
    return name if world == "default" else f"{name}@{world}"


def pairs(chosen, world_arg):
    """(case, world, pending reason) for each case and each of its worlds that `world_arg` chooses."""
    out = []
    for name in chosen:
        case_name, _, named_world = name.partition("@")
        case = load(case_name)
        listed = case_worlds(case)
        if named_world:
            if named_world not in listed:
                raise SystemExit(f"{case_name} does not run in the world {named_world} (it lists {', '.join(listed)})")
            out.append((case_name, named_world, None))  # named whole: run even when pending
            continue
        for w in listed:
            if world_arg in ("all", w):
                out.append((case_name, w, pending_reason(case, w)))
    return out


def child(args):
    """Runs one scenario in this process."""
    from qvscen import Desktop

    name = args.names[0]
    world = args.world
    case = load(name)
    limit = time_limit(case, world)
    out_dir = os.path.join(args.build, "scenarios", label(name, world))

    def expire(*_):
        raise TimeLimit(f"the scenario ran past its time limit of {limit} s")

    signal.signal(signal.SIGALRM, expire)
    signal.signal(signal.SIGTERM, expire)
    signal.alarm(limit)
    desktop = Desktop(name, args.build, out_dir, visible_display=args.visible,
                      notifications=getattr(case, "NOTIFICATION_SERVER", True), world=world)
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
    ap.add_argument("--world", default=None, help="a world of worlds.py, or all")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--pairs", action="store_true")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if args.world is not None and args.world != "all" and args.world not in WORLDS:
        print(f"no such world: {args.world} (one of {', '.join(WORLDS)}, or all)", file=sys.stderr)
        return 2
    if args.child:
        args.world = args.world or "default"
        return child(args)
    unknown = [n for n in args.names if n.partition("@")[0] not in names()]
    if unknown:
        print(f"no such scenario: {', '.join(unknown)} (run.py --list)", file=sys.stderr)
        return 2
    if args.list or args.pairs:
        for case, world, pending in pairs(args.names or names(), args.world or "all"):
            if args.pairs:
                print(f"{case}\t{world}\t{time_limit(load(case), world)}\t{pending or ''}")
            else:
                print(f"{case}@{world}" + (f"  (pending: {pending})" if pending else ""))
        return 0

    chosen = [(c, w) for c, w, pending in pairs(args.names or names(), args.world or "default") if not pending]
    if not chosen:
        print("no scenario to run in that world (run.py --list)", file=sys.stderr)
        return 2
    results = []
    for name, world in chosen:
        limit = time_limit(load(name), world)
        cmd = [sys.executable, os.path.abspath(__file__), "--child", "--build", args.build, "--world", world]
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
        results.append((label(name, world), "passed" if rc == 0 else "FAILED", time.monotonic() - start))

    width = max(len(n) for n, _, _ in results)
    print(f"\n{'scenario':<{width}}  result  seconds")
    for n, r, s in results:
        print(f"{n:<{width}}  {r:<6}  {s:7.1f}")
    return 0 if all(r == "passed" for _, r, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main())
