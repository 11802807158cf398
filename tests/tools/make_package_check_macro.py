#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the macros that scripts/package-check plays with an installed program, into tests/data/macros/:
  package-check.qvf     a wait of 100 ms, then the program "/usr/bin/touch" with the parameter "played.txt"
  package-check-qr.qvf  a "Get barcode/QR code" row that reads a QR code anywhere on the screen into the
                        variable "code" (stops after 5 s without one), then "Save variable" into "read.txt"
The files are relative: they land in the folder the program was started in. Speed 100 %, played once, nothing
after the playback.

Written in the newest file format with the record writer of make_macro_fixtures.py."""
import pathlib
import struct

from make_macro_fixtures import MASK, action, ext80, record

VERSION = 5000000


TIMEOUT_STOP = 3


def halves(low: int, high: int) -> int:
    return (low & 0xFFFF) | ((high & 0xFFFF) << 16)


def file_bytes(acts: list) -> bytes:
    out = struct.pack("<ii", VERSION, VERSION)
    out += struct.pack("<5i", 1, 0, 0, 1280, 1024)
    out += struct.pack("<iif", 1280, 1024, 1.0)
    # count, speed, moves, clicks, keys, sleeps, focus, notifications, mouse path saved, path mode, repeats,
    # relative moves, option word (no after-playback action)
    out += struct.pack("<ii6??xii?xH4x", len(acts), 100, True, True, True, True, True, True, True, 0, 1, False, 0)
    out += bytes(b ^ MASK for b in ext80(46000.5)) + bytes(6)
    for a in acts:
        out += record(a, VERSION)
    return out


def main() -> None:
    target = pathlib.Path(__file__).resolve().parents[1] / "data" / "macros"
    played = [action(kind=7, params=[100, 0, 0, 0, 0, 0]), action(kind=16, text="/usr/bin/touch|played.txt")]
    (target / "package-check.qvf").write_bytes(file_bytes(played))
    qr = [action(kind=29, targetLabel="code", extra=halves(1, 0), delay=halves(5, TIMEOUT_STOP), timeoutLabel="$END"),
          action(kind=39, text="read.txt", targetLabel="code")]
    (target / "package-check-qr.qvf").write_bytes(file_bytes(qr))


if __name__ == "__main__":
    main()
