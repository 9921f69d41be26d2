#!/usr/bin/env python3
"""Renders a CP437 ANSI stream as an 80-column BBS terminal shows it: a PNG
of 8 x 16 cells in the sixteen PC colours, drawn with a Linux console font
(PSF 1 or 2 with a Unicode table, e.g. /usr/share/consolefonts/
Lat15-VGA16.psf.gz from Debian's console-setup).

Only what the door's bulletins use is interpreted: text, CR, LF and the
colour sequences (ESC [ ... m); other sequences are skipped.

Usage: ansi_png.py FONT.psf.gz IN.ans OUT.png
"""
import gzip
import re
import struct
import sys
import zlib

PALETTE = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
           (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
           (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
           (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255)]


def load_font(path):
    """The glyphs (rows of bits) by Unicode character, and the height."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(
        path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height]
                  for i in range(count)]
        table, at, width = {}, 4 + count * height, 8
        for i in range(count):
            while True:
                (u,) = struct.unpack_from("<H", data, at)
                at += 2
                if u == 0xFFFF:
                    break
                if u != 0xFFFE:
                    table.setdefault(chr(u), glyphs[i])
        return table, width, height
    magic, _, header, _, count, size, height, width = struct.unpack_from(
        "<8I", data)
    assert magic == 0x864AB572, "not a PSF font"
    glyphs = [data[header + i * size:header + (i + 1) * size]
              for i in range(count)]
    table, at = {}, header + count * size
    for i in range(count):
        text = bytearray()
        while data[at] != 0xFF:
            text.append(data[at])
            at += 1
        at += 1
        for seq in bytes(text).split(b"\xfe")[:1]:
            for ch in seq.decode("utf-8", "replace"):
                table.setdefault(ch, glyphs[i])
    return table, width, height


def screen(stream):
    """Rows of (character, foreground, background) cells."""
    rows, row, col = [[]], 0, 0
    fg, bg, bold = 7, 0, False
    for piece in re.split(rb"(\x1b\[[0-9;]*[A-Za-z])", stream):
        if piece.startswith(b"\x1b["):
            if piece.endswith(b"m"):
                for p in (piece[2:-1].split(b";") or [b"0"]):
                    n = int(p or b"0")
                    if n == 0:
                        fg, bg, bold = 7, 0, False
                    elif n == 1:
                        bold = True
                    elif 30 <= n <= 37:
                        fg = n - 30
                    elif 40 <= n <= 47:
                        bg = n - 40
            continue
        for ch in piece.decode("cp437"):
            if ch == "\r":
                col = 0
            elif ch == "\n":
                row += 1
                rows.append([])
            else:
                line = rows[row]
                line.extend([(" ", 7, 0)] * (col + 1 - len(line)))
                line[col] = (ch, fg + (8 if bold else 0), bg)
                col += 1
    while rows and not rows[-1]:
        rows.pop()
    return rows


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in line for v in px)
                   for line in pixels)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(
            b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    font, width, height = load_font(sys.argv[1])
    rows = screen(open(sys.argv[2], "rb").read())
    cols = 80
    blank = font.get(" ")
    pixels = []
    for line in rows:
        line = line + [(" ", 7, 0)] * (cols - len(line))
        for y in range(height):
            out = []
            for ch, fg, bg in line[:cols]:
                glyph = font.get(ch, blank)
                per_row = (width + 7) // 8
                bits = int.from_bytes(glyph[y * per_row:(y + 1) * per_row],
                                      "big")
                for x in range(width):
                    on = bits >> (per_row * 8 - 1 - x) & 1
                    out.append(PALETTE[fg] if on else PALETTE[bg])
            pixels.append(out)
    png(sys.argv[3], cols * width, len(rows) * height, pixels)


if __name__ == "__main__":
    main()
