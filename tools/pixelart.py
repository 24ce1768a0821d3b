#!/usr/bin/env python3
"""Turns the text art in resources/art into the program's bitmap and icon files.

Usage: pixelart.py ART_DIR OUT_DIR
Writes lamp_green.bmp and lamp_red.bmp (32 x 16, 4 bits per pixel) and mainicon.ico (32 x 32).
"""
import struct
import sys
from pathlib import Path

# The lamp strips' colour table: the usual 16 colours, but with dark grey (127) at 7 and light
# grey (191) at 8.
LAMP_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (127, 127, 127), (191, 191, 191), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# The standard 16-colour palette, for the icon.
STANDARD_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
LAMP_COMMON = {'.': 3, 'k': 0, 'W': 15, 'l': 8, 'd': 7}
LAMP_CENTRES = {'green': {'C': 10, 'S': 2}, 'red': {'C': 9, 'S': 1}}
ICON_COLOURS = {'.': 0, 'k': 0, 'W': 15, 'l': 7, 'd': 8, 'R': 9, 'm': 1}


def read_art(path, width, height):
    rows = [line.rstrip('\n') for line in path.read_text().splitlines()
            if line and not line.startswith('#')]
    if len(rows) != height or any(len(r) != width for r in rows):
        sys.exit(f'{path}: expected {height} rows of {width} characters')
    return rows


def palette_bytes(palette):
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)


def pixels_4bpp(rows, colours):
    """Bottom-up rows of 4-bit indices, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(rows):
        indices = [colours[c] for c in row]
        line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
        out += line + b'\0' * (-len(line) % 4)
    return bytes(out)


def mask_1bpp(rows):
    """Bottom-up AND mask: 1 where the icon is transparent."""
    out = bytearray()
    for row in reversed(rows):
        bits = ''.join('1' if c == '.' else '0' for c in row)
        line = int(bits, 2).to_bytes(len(bits) // 8, 'big')
        out += line + b'\0' * (-len(line) % 4)
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, image_size, 0, 0, 16, 0)


def write_bmp(path, rows, colours):
    pixels = pixels_4bpp(rows, colours)
    header_size = 14 + 40 + 64
    body = info_header(len(rows[0]), len(rows), len(pixels)) + palette_bytes(LAMP_PALETTE) + pixels
    path.write_bytes(struct.pack('<2sIHHI', b'BM', header_size + len(pixels), 0, 0, header_size)
                     + body)


def write_ico(path, rows):
    xor = pixels_4bpp(rows, ICON_COLOURS)
    mask = mask_1bpp(rows)
    image = info_header(32, 64, len(xor) + len(mask)) + palette_bytes(STANDARD_PALETTE) + xor + mask
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4,
                                                           len(image), 6 + 16)
    path.write_bytes(directory + image)


def main():
    art, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    lamp = read_art(art / 'lamp.txt', 32, 16)
    for name, centre in LAMP_CENTRES.items():
        write_bmp(out / f'lamp_{name}.bmp', lamp, {**LAMP_COMMON, **centre})
    write_ico(out / 'mainicon.ico', read_art(art / 'mainicon.txt', 32, 32))


if __name__ == '__main__':
    main()
