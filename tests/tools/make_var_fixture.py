#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes tests/data/vars/exchange.dat, a variable exchange file built from the file layout alone.

Layout (little-endian): int32 version 3000017, int32 minimum version 3000017, int32 pair count, then pairs of
blocks; a block is an int32 byte count and the UTF-16LE text of the Base64 AES-128-CBC cipher of the UTF-8
text, zero-padded to 16 bytes, with the exchange key (15 bytes and one zero byte) and a zero IV. The cipher
runs in the openssl command line, so this file shares no code with the program.

The count says 2 but three pairs follow: readers go on to the end of the data.
"""
import base64
import pathlib
import struct
import subprocess

KEY = b"pyrw-Tgol#s583!".ljust(16, b"\0")
PAIRS = [("Name", "Alice"), ("Größe", "1,5 m – ok"), ("Empty", "")]


def encipher(text: str) -> str:
    if not text:
        return ""
    data = text.encode("utf-8")
    data += b"\0" * (-len(data) % 16)
    out = subprocess.run(["openssl", "enc", "-aes-128-cbc", "-nopad", "-K", KEY.hex(), "-iv", "00" * 16],
                         input=data, capture_output=True, check=True).stdout
    return base64.b64encode(out).decode("ascii")


def block(text: str) -> bytes:
    raw = text.encode("utf-16-le")
    return struct.pack("<i", len(raw)) + raw


def main() -> None:
    body = struct.pack("<iii", 3000017, 3000017, 2)
    for name, value in PAIRS:
        body += block(encipher(name)) + block(encipher(value))
    target = pathlib.Path(__file__).resolve().parents[1] / "data" / "vars" / "exchange.dat"
    target.write_bytes(body)


if __name__ == "__main__":
    main()
