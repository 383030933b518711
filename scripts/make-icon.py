#!/usr/bin/env python3
"""Draws morvane.exe's icon, a small window with four prompts and four fields, at 16, 20, 24, 32,
48 and 256 pixels, and writes it as one .ico file: make-icon.py OUTPUT. The same drawing always
gives the same bytes, so the committed icon can be checked against it (make-icon.py --check FILE).

The drawing has two forms: one for the small sizes, on a grid of 16, with one field for the four
prompts, and one for 32 pixels and up, on a grid of 32, with a field beside each prompt. Each is
scaled to a size by whole pixels: each edge of a part goes to the nearest pixel edge, so that the
parts that meet in the drawing meet, and a line one unit high is as thick as a whole unit of the
scale, so that the four rows stay alike.
"""
import struct
import sys
import zlib

FRAME = (0x28, 0x28, 0x28)
TITLE = (0x0A, 0x24, 0x6A)
FACE = (0xD4, 0xD0, 0xC8)
FIELD = (0xFF, 0xFF, 0xFF)
PROMPT = (0x5A, 0x5A, 0x5A)
BUTTON = (0x96, 0x96, 0x96)

# (colour, x, y, width, height, rows, pitch): the part drawn `rows` times, `pitch` apart.
SMALL = (16, [
    (FRAME, 0, 2, 16, 12, 1, 0),
    (TITLE, 1, 3, 14, 1, 1, 0),
    (FACE, 1, 4, 14, 9, 1, 0),
    (PROMPT, 2, 5, 4, 1, 4, 2),
    (FIELD, 8, 5, 6, 8, 1, 0),
    (BUTTON, 2, 13, 4, 1, 1, 0),
    (BUTTON, 10, 13, 4, 1, 1, 0),
])
LARGE = (32, [
    (FRAME, 1, 3, 30, 26, 1, 0),
    (TITLE, 2, 4, 28, 4, 1, 0),
    (FACE, 2, 8, 28, 20, 1, 0),
    (PROMPT, 4, 11, 9, 1, 4, 4),
    (FIELD, 16, 10, 13, 3, 4, 4),
    (BUTTON, 3, 26, 8, 2, 1, 0),
    (BUTTON, 21, 26, 8, 2, 1, 0),
])
SIZES = (16, 20, 24, 32, 48, 256)


def scaled(value, scale):
    return int(value * scale + 0.5)


def draw(size):
    grid, parts = SMALL if size < 32 else LARGE
    scale = size / grid
    pixels = [[None] * size for _ in range(size)]
    for colour, x, y, width, height, rows, pitch in parts:
        left, right = scaled(x, scale), scaled(x + width, scale)
        for row in range(rows):
            top = scaled(y + row * pitch, scale)
            # A line of the drawing is as thick as a whole unit of the scale, never thicker.
            if height == 1:
                bottom = top + max(1, int(scale))
            else:
                bottom = scaled(y + row * pitch + height, scale)
            for py in range(top, bottom):
                for px in range(left, right):
                    pixels[py][px] = colour
    return pixels


def png_image(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw += bytes((*p, 255)) if p else bytes(4)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon():
    # Every image as PNG, which Windows reads in an icon since Vista: a fraction of a bitmap's
    # bytes, in an exe that is kept small.
    images = [png_image(draw(s)) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main(args):
    if len(args) == 2 and args[0] == "--check":
        with open(args[1], "rb") as f:
            if f.read() != icon():
                sys.exit(f"{args[1]} is not what scripts/make-icon.py draws: run it again")
        return
    if len(args) != 1:
        sys.exit("usage: make-icon.py OUTPUT | --check FILE")
    with open(args[0], "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main(sys.argv[1:])
