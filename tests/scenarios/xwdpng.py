# SPDX-License-Identifier: GPL-3.0-or-later
"""Screen grabs for the scenarios: `xwd` output read into RGB rows, written as PNG, compared by region.

Only the standard library: the scenario harness must not need a picture package. Reads the ZPixmap forms an
Xvfb of depth 24 gives (24 or 32 bits per pixel, either byte order).
"""
import struct
import subprocess
import zlib


class Grab:
    """An RGB picture: `width`, `height` and `rows` (one bytes object of width*3 per row)."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        r = self.rows[y]
        return tuple(r[3 * x:3 * x + 3])

    def crop(self, x, y, w, h):
        x, y = max(0, x), max(0, y)
        w, h = min(w, self.width - x), min(h, self.height - y)
        return Grab(w, h, [row[3 * x:3 * (x + w)] for row in self.rows[y:y + h]])

    def scaled(self, factor):
        """Nearest-neighbour enlargement (small text reads better for OCR)."""
        rows = []
        for row in self.rows:
            big = b"".join(row[3 * i:3 * i + 3] * factor for i in range(self.width))
            rows.extend([big] * factor)
        return Grab(self.width * factor, self.height * factor, rows)

    def difference(self, other):
        """Count of pixels that differ between two grabs of one size (None when the sizes differ)."""
        if (self.width, self.height) != (other.width, other.height):
            return None
        n = 0
        for a, b in zip(self.rows, other.rows):
            if a != b:
                n += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        return n

    def save_png(self, path):
        raw = b"".join(b"\x00" + row for row in self.rows)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 6))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def parse_xwd(data):
    header_size, = struct.unpack(">I", data[:4])
    fields = struct.unpack(">25I", data[:100])
    (_, version, fmt, depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad, bpp, bpl, _vclass,
     red_mask, green_mask, blue_mask, _bits_rgb, _cmap_entries, ncolors, *_rest) = fields
    if version != 7 or fmt != 2 or bpp not in (24, 32):
        raise ValueError(f"unexpected xwd picture (version {version}, format {fmt}, {bpp} bits per pixel)")
    offset = header_size + ncolors * 12
    step = bpp // 8
    rgb_masks = (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF)
    if not rgb_masks:
        raise ValueError("unexpected xwd colour masks")
    # Bytes of one pixel in memory, least significant first when the order is LSBFirst.
    r_i, g_i, b_i = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(height):
        line = data[offset + y * bpl: offset + y * bpl + width * step]
        b = bytearray(width * 3)
        b[0::3] = line[r_i::step]
        b[1::3] = line[g_i::step]
        b[2::3] = line[b_i::step]
        rows.append(bytes(b))
    return Grab(width, height, rows)


class GrabError(Exception):
    """xwd could not grab: the window is gone, or not viewable at that moment."""


def grab(display, window="root"):
    """Grabs the whole screen (or one window by id) of `display`."""
    args = ["xwd", "-silent", "-display", display]
    args += ["-root"] if window == "root" else ["-id", str(window)]
    r = subprocess.run(args, capture_output=True, timeout=20)
    if r.returncode != 0:
        raise GrabError(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.decode(errors='replace').strip()}")
    return parse_xwd(r.stdout)
