#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes tests/data/macros/formats/: one small macro file for each side of every format boundary, and beside
each a .json with what a reader must find in it (file header and every member of every action).

Written from the file layout tables alone (version header, display header and records, the five file headers,
the action record with the format versions in which each field is present); it shares no code with the
program. Fields a format lacks are expected to keep the values of a new action.
"""
import json
import pathlib
import struct

VERSIONS = [1000051, 1000052, 1000053, 2000010, 2000011, 2000012, 2000013, 3000000, 3000001, 3000007,
            3000008, 3000015, 3000016, 3999999, 4000000, 4000002, 4000003, 4000021, 4000022, 4000042,
            4000043, 4999999, 5000000]
MASK = 0x5A

# A new action: the values a field keeps when the format does not store it.
DEFAULTS = dict(kind=-1, delay=50, params=[0] * 6, count=1, extra=0, enabled=True, groupColor=0,
                endOfGroup=False, expanded=True, breakpoint=False, text="", text2="", label="",
                targetLabel="", timeoutLabel="", comment="", group="", trueSubs=[], falseSubs=[])

# (field, present above this format version; 0 = always)
GATES = dict(kind=0, delay=0, params=0, count=0, extra=1000051, enabled=3000000, groupColor=3000000,
             endOfGroup=3000007, expanded=3000007, breakpoint=3999999, text=0, text2=4000021, label=0,
             targetLabel=1000051, timeoutLabel=1000051, comment=2000010, group=3000000, trueSubs=3000000,
             falseSubs=3000000)


def ext80(value: float) -> bytes:
    """x87 80-bit extended of a positive normal double."""
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    exp = (bits >> 52) & 0x7FF
    frac = bits & ((1 << 52) - 1)
    mant = (1 << 63) | (frac << 11)
    return struct.pack("<QH", mant, exp - 1023 + 16383)


def text(s: str) -> bytes:
    raw = s.encode("utf-16-le")
    return struct.pack("<i", len(raw)) + raw


def record(a: dict, v: int) -> bytes:
    has = lambda f: v > GATES[f]
    out = struct.pack("<b3x", a["kind"]) + struct.pack("<i", a["delay"])
    out += struct.pack("<5i", *a["params"][:5])
    if v > 4999999:
        out += struct.pack("<i", a["params"][5])
    out += struct.pack("<i", a["count"])
    if has("extra"):
        out += struct.pack("<i", a["extra"])
    if has("enabled"):
        out += struct.pack("<?I", a["enabled"], a["groupColor"])
    if has("endOfGroup"):
        out += struct.pack("<??", a["endOfGroup"], a["expanded"])
    if has("breakpoint"):
        out += struct.pack("<?", a["breakpoint"])
    out += text(a["text"])
    if has("text2"):
        out += text(a["text2"])
    out += text(a["label"])
    if has("targetLabel"):
        out += text(a["targetLabel"]) + text(a["timeoutLabel"])
    if has("comment"):
        out += text(a["comment"])
    if has("group"):
        out += text(a["group"])
        for key in ("trueSubs", "falseSubs"):
            out += struct.pack("<i", len(a[key]))
            for sub in a[key]:
                out += record(sub, v)
    return out


def expected(a: dict, v: int) -> dict:
    e = {}
    for field, gate in GATES.items():
        e[field] = a[field] if v > gate else DEFAULTS[field]
    if v <= 4999999:
        e["params"] = a["params"][:5] + [0]
    e["trueSubs"] = [expected(s, v) for s in e["trueSubs"]]
    e["falseSubs"] = [expected(s, v) for s in e["falseSubs"]]
    return e


def action(**values) -> dict:
    a = json.loads(json.dumps(DEFAULTS))
    a.update(values)
    return a


def actions() -> list:
    sub = action(kind=25, delay=0, params=[14, 0, 0, 0, 0, 0], text="count")
    leader = action(kind=7, delay=1200, params=[100, 900, 0, 0, 1, 7], count=3, extra=0x00020001, enabled=False,
                    groupColor=0xFF336699, expanded=False, breakpoint=True, text="wait", text2="second",
                    label="Start", targetLabel="$NEXT", timeoutLabel="$END", comment="the leader",
                    group="Group A", trueSubs=[sub], falseSubs=[action(kind=10, text="false side")])
    member = action(kind=10, delay=-5, params=[-1, 2, -3, 4, -5, 6], text="Grüße – ∑", comment="member",
                    endOfGroup=True)
    outside = action(kind=3, params=[0, 0, 640, 480, 0, 0], count=2)
    # AI settings in the old form (converted on loading formats up to 4000002); its result variable is a
    # known name afterwards.
    ai = action(kind=33, text="first|Desc|Instr|100|100|100||gpt", targetLabel="answer")
    return [leader, member, outside, ai]


def file_bytes(v: int) -> tuple:
    acts = actions()
    out = struct.pack("<ii", v, v)
    out += struct.pack("<5i", 1, 0, 0, 1920, 1080)
    if v > 1000052:
        out += struct.pack("<iif", 3840, 2160, 2.0)
    count, speed, repeat, flags = len(acts), 150, 4, 0x7E81
    bools = [True, False, True, True, False]  # moves, clicks, keys, sleeps, focus
    date = 45678.5
    if v <= 1000051:
        h = struct.pack("<ii5??xxi", count, speed, *bools, True, 2) + struct.pack("<H?x", repeat, True)
        assert len(h) == 24
    elif v <= 3000015:
        h = struct.pack("<ii5??xxii?x", count, speed, *bools, True, 2, repeat, True)
        h += struct.pack("<H", flags if v > 2000012 else 0)
        assert len(h) == 28
    elif v <= 4000042:
        h = struct.pack("<ii6??xii?xH", count, speed, *bools, False, True, 2, repeat, True, flags)
        assert len(h) == 28
    else:
        # the writer keeps only bits 9 to 14 of the option word
        h = struct.pack("<ii6??xii?xH4x", count, speed, *bools, False, True, 2, repeat, True, flags & 0x7E00)
        h += bytes(b ^ MASK for b in ext80(date)) + bytes(6)
        assert len(h) == 48
    out += h
    for a in acts:
        out += record(a, v)
    header = dict(count=count, speed=speed, showMouseMoves=True, showMouseClicks=False, showKeys=True,
                  showSleeps=True, showFocus=False, showNotifs=False if v > 3000015 else True,
                  saveMousePath=True, pathMode=2, repeatCount=repeat, relativeMouseMove=True,
                  afterPlayBits=(flags & 0x7E00) if v > 4000042 else 0,
                  createDate=date if v > 4000042 else None,
                  monitors=[[3840, 2160, 2.0]] if v > 1000052 else [])
    exp = [expected(a, v) for a in acts]
    # Group leaders follow from the record order: a group name starts a group, an end mark closes it.
    leader = -1
    for i, e in enumerate(exp):
        if e["group"]:
            leader, e["groupLeader"] = i, -1
        else:
            e["groupLeader"] = leader
        if e["endOfGroup"]:
            leader = -1
    return out, dict(formatVersion=v, header=header, actions=exp)


def main() -> None:
    target = pathlib.Path(__file__).resolve().parents[1] / "data" / "macros" / "formats"
    target.mkdir(parents=True, exist_ok=True)
    for v in VERSIONS:
        data, expect = file_bytes(v)
        (target / f"v{v}.qvf").write_bytes(data)
        (target / f"v{v}.json").write_text(json.dumps(expect, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
