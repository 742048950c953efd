#!/usr/bin/env python3
"""Draws the library's bitmaps as 16-colour BMP files (4 bits per pixel, uncompressed).

PLUGIN.bmp  16 x 16  tool-list icon: a TO-92 transistor package with its three leads.
LTRAN.bmp   16 x 16  palette image: a transistor symbol inside its round envelope.
NPN.bmp     16 x 16  NPN symbol: base lead to (0,8), collector to (8,0), emitter to (8,15),
                     emitter arrow pointing out of the base.
PNP.bmp     16 x 16  PNP symbol: base lead to (0,8), emitter to (8,0) with its arrow pointing
                     into the base, collector to (8,15).
HAUTRA.bmp 561 x 281 empty output and transfer chart: Ic axis at x = 218 (ticks every 42 px
                     upwards), Vce half-axis and Ib half-axis at y = 255 (ticks every 47 px to
                     the right, every 22 px to the left); origin (218, 255).
BASTRA.bmp 221 x 210 empty input chart: Ib axis along the top row (ticks every 22 px to the
                     left of x = 218), Vbe axis at x = 218 (ticks every 25.7 px downwards);
                     origin (218, 0).

The chart scales must match the measurement code: 329 px for full-scale Vce, 252 px for full-scale
Ic, 132 px for the largest Ib, 200 px for 1.6 V of Vbe. Labels use the small font below, so no
font files are needed. Only the standard library is used.

Usage: make_bitmaps.py [output folder]   (default: the folder of this script)
"""

import os
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0x80, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREY, SILVER, RED, BLUE, NAVY, WHITE = 0, 1, 7, 8, 9, 12, 4, 15

# 5 x 7 glyphs for the chart labels.
FONT = {
    ' ': ['.....'] * 7,
    '(': ['...#.', '..#..', '.#...', '.#...', '.#...', '..#..', '...#.'],
    ')': ['.#...', '..#..', '...#.', '...#.', '...#.', '..#..', '.#...'],
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'V': ['#...#', '#...#', '#...#', '.#.#.', '.#.#.', '..#..', '..#..'],
    'b': ['#....', '#....', '#.##.', '##..#', '#...#', '#...#', '####.'],
    'c': ['.....', '.....', '.####', '#....', '#....', '#....', '.####'],
    'e': ['.....', '.....', '.###.', '#...#', '#####', '#....', '.###.'],
}
GLYPH_W, GLYPH_H, GLYPH_GAP = 5, 7, 1


class Image:
    def __init__(self, width, height, background=WHITE):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def hline(self, x0, x1, y, colour=BLACK):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.set(x, y, colour)

    def vline(self, x, y0, y1, colour=BLACK):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour=BLACK):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for k in range(steps + 1):
            t = k / steps if steps else 0.0
            self.set(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), colour)

    def plot(self, x, y, rows, mapping):
        """Copies a small picture given as strings; characters not in mapping stay untouched."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in mapping:
                    self.set(x + dx, y + dy, mapping[ch])

    def text(self, x, y, s, colour=BLACK):
        for k, ch in enumerate(s):
            self.plot(x + k * (GLYPH_W + GLYPH_GAP), y, FONT[ch], {'#': colour})

    def bmp_bytes(self):
        stride = ((self.width * 4 + 31) // 32) * 4
        rows = []
        for y in range(self.height - 1, -1, -1):  # bottom-up
            row = bytearray(stride)
            for x, colour in enumerate(self.pixels[y]):
                row[x // 2] |= colour << 4 if x % 2 == 0 else colour
            rows.append(bytes(row))
        data = b''.join(rows)
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
        offset = 14 + 40 + len(palette)
        file_header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
        info_header = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 4, 0,
                                  len(data), 3780, 3780, 16, 16)
        return file_header + info_header + palette + data


def text_width(s):
    return len(s) * (GLYPH_W + GLYPH_GAP) - GLYPH_GAP


def transistor_symbol(img, pnp):
    """Base bar at x = 3 with the leads on the pin positions (0,8), (8,0) and (8,15)."""
    img.hline(0, 2, 8)
    img.vline(3, 3, 13)
    img.line(4, 6, 8, 2)
    img.vline(8, 0, 2)
    img.line(4, 10, 8, 14)
    img.vline(8, 14, 15)
    if pnp:
        # Emitter on top, arrow head at the base end pointing down-left into the base.
        img.plot(5, 3, ['#..', '##.', '###'], {'#': RED})
    else:
        # Emitter at the bottom, arrow head at the lead end pointing down-right, out of the base.
        img.plot(5, 11, ['..#', '.##', '###'], {'#': RED})


def make_npn():
    img = Image(16, 16)
    transistor_symbol(img, pnp=False)
    return img


def make_pnp():
    img = Image(16, 16)
    transistor_symbol(img, pnp=True)
    return img


def make_ltran():
    img = Image(16, 16)
    # Round envelope.
    for y in range(16):
        for x in range(16):
            d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            if 6.6 <= d < 7.6:
                img.set(x, y, NAVY)
    # Symbol inside the envelope; the leads run out through it.
    img.hline(1, 5, 8)
    img.vline(6, 4, 12)
    img.line(7, 6, 10, 3)
    img.vline(10, 0, 3)
    img.line(7, 10, 10, 13)
    img.vline(10, 13, 15)
    img.plot(8, 11, ['..#', '.##', '###'], {'#': RED})
    img.hline(0, 1, 8)
    return img


def make_plugin():
    img = Image(16, 16)
    # TO-92 package seen from the front: rounded top, flat bottom, three leads.
    body = [
        '....######....',
        '..##########..',
        '.############.',
        '##############',
        '##############',
        '##############',
        '##############',
        '##############',
        '##############',
    ]
    img.plot(1, 0, body, {'#': GREY})
    img.plot(1, 0, ['....######....', '..##......##..', '.#..........#.', '#............#'],
             {'#': BLACK})
    img.vline(1, 3, 8)
    img.vline(14, 3, 8)
    img.hline(1, 14, 8)
    img.plot(3, 2, ['##', '#.'], {'#': SILVER})
    # "T" marking on the body.
    img.hline(5, 10, 3, WHITE)
    img.vline(7, 3, 7, WHITE)
    img.vline(8, 3, 7, WHITE)
    # Leads.
    for x in (4, 7, 11):
        img.vline(x, 9, 15, BLACK)
    img.vline(8, 9, 15, BLACK)
    return img


def make_hautra():
    img = Image(561, 281)
    ox, oy = 218, 255
    img.vline(ox, 1, 279)
    img.hline(1, 551, oy)
    for k in range(1, 7):           # Ic: 42 px per tick, the sixth at y = 3
        img.hline(ox - 3, ox + 3, oy - 42 * k)
    for k in range(1, 8):           # Vce: 47 px per tick, the seventh at x = 547
        img.vline(ox + 47 * k, oy - 3, oy + 3)
    for k in range(1, 7):           # Ib: 22 px per tick, the sixth at x = 86
        img.vline(ox - 22 * k, oy - 3, oy + 3)
    # Ic label left of the axis top (the transfer curve only reaches the top far to the left);
    # Ib above the left end (below it lies the input chart); Vce under the right end.
    img.text(ox - 6 - text_width('Ic(A)'), 1, 'Ic(A)')
    img.text(2, oy - 3 - GLYPH_H, 'Ib')
    img.text(551 - text_width('Vce (V)'), oy + 5, 'Vce (V)')
    return img


def make_bastra():
    img = Image(221, 210)
    ox = 218
    img.hline(0, 220, 0)
    img.vline(ox, 0, 206)
    k = 1
    while ox - 22 * k >= 0:         # Ib: 22 px per tick, same places as on the upper chart
        img.vline(ox - 22 * k, 0, 3)
        k += 1
    for k in range(1, 9):           # Vbe: 25.7 px per tick (0.2 V), the eighth at 1.6 V
        img.hline(ox - 3, ox + 2, round(25.7 * k))
    # The input curve stays near the axis top; its far end lies at about 0.6 to 0.9 V.
    img.text(ox - 6 - text_width('Vbe (V)'), 209 - GLYPH_H, 'Vbe (V)')
    return img


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    images = {
        'PLUGIN': make_plugin(), 'LTRAN': make_ltran(), 'NPN': make_npn(), 'PNP': make_pnp(),
        'HAUTRA': make_hautra(), 'BASTRA': make_bastra(),
    }
    for name, img in images.items():
        with open(os.path.join(folder, name + '.bmp'), 'wb') as f:
            f.write(img.bmp_bytes())


if __name__ == '__main__':
    main()
