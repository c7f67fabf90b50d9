#!/usr/bin/env python3
"""Checks the issue's staged pictures with an independent PCX reader (Pillow).

usage: pictures_check.py STAGE_DIR RAW_DIR

Every RAW_DIR/NAME.raw (what the issue build drew: "QRAW", width, height, 768 palette bytes,
pixels) must match STAGE_DIR/NAME decoded by Pillow, pixel for pixel and colour for colour; then
the layout rules of the interface picture, the sprite sheet, the font pictures, the logo and the
linked pictures are checked. Prints one line per fault and exits 1 if there is any.
"""
import os
import struct
import sys

from PIL import Image

faults = []


def fault(name, message):
    faults.append(f"{name}: {message}")


def read_raw(path):
    data = open(path, "rb").read()
    if data[:4] != b"QRAW":
        raise ValueError(f"{path}: not a raw dump")
    w, h = struct.unpack_from("<HH", data, 4)
    palette = data[8:8 + 768]
    pixels = data[8 + 768:]
    if len(pixels) != w * h:
        raise ValueError(f"{path}: {len(pixels)} pixels for {w}x{h}")
    return w, h, palette, pixels


def check_header(name, path):
    data = open(path, "rb").read()
    manufacturer, version, encoding, bpp = data[0], data[1], data[2], data[3]
    planes = data[65]
    bytes_per_line = struct.unpack_from("<H", data, 66)[0]
    if (manufacturer, version, encoding, bpp, planes) != (10, 5, 1, 8, 1):
        fault(name, f"header {manufacturer},{version},{encoding},{bpp},{planes} is not PCX 5 / RLE / 8 bpp / 1 plane")
    if bytes_per_line % 2:
        fault(name, f"odd bytes per line {bytes_per_line}")
    if len(data) < 128 + 769 or data[-769] != 12:
        fault(name, "no palette marker 12 before the last 768 bytes")


def load(stage, name):
    path = os.path.join(stage, name)
    check_header(name, path)
    im = Image.open(path)
    if im.mode != "P":
        fault(name, f"Pillow reads mode {im.mode}, not P")
    return im


def pixels_of(im):
    return bytes(im.getdata())


def colour(palette, i):
    return tuple(palette[3 * i:3 * i + 3])


def luminance(rgb):
    r, g, b = rgb
    return 0.30 * r + 0.59 * g + 0.11 * b


def region(px, w, x0, y0, x1, y1):
    return [px[y * w + x] for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]


def check_interface(px, palette):
    name = "QUIN2-4.PCX"
    w = 640
    if any(v != 255 for v in region(px, w, 0, 131, 639, 460)):
        fault(name, "article area (0,131)-(639,460) is not all colour 255")
    if any(v != 255 for v in region(px, w, 212, 104, 454, 120)):
        fault(name, "now-playing box (212,104)-(454,120) is not all colour 255")
    used = set(px)
    bad = sorted(v for v in used if 16 <= v <= 64)
    if bad:
        fault(name, f"uses colours {bad} of 16..64, which the program replaces")
    if 117 in used:
        fault(name, "uses colour 117, which the quit dialog turns red")
    for k in range(1, 8):
        band = region(px, w, 481, 17 * (k - 1), 639, 17 * k - 1)
        if max(luminance(colour(palette, v)) for v in band) < 200:
            fault(name, f"section band {k} has no light label pixels")
    for what, x0, x1 in (("up arrow", 1, 49), ("track", 69, 569), ("down arrow", 591, 635)):
        if len(set(region(px, w, x0, 469, x1, 479))) < 2:
            fault(name, f"bottom bar {what} is a plain area")
    paper, mark = colour(palette, 255), colour(palette, 254)
    red = (63 * 4, 30 * 4, 26 * 4)
    light_ramp = 3 * (64 - 50) + 8  # the ink of the proportional font, a light grey, 6-bit
    if luminance(paper) > 60:
        fault(name, f"colour 255 {paper} is not a dark background for the light font ink")
    if abs(luminance(mark) - luminance(paper)) < 12 and mark == paper:
        fault(name, "colour 254 does not differ from 255")
    if light_ramp * 4 - luminance(mark) < 80:
        fault(name, f"light text does not read on colour 254 {mark}")
    if abs(luminance(colour(palette, 130)) - luminance(red)) < 50:
        fault(name, "colour 130 does not read on the red quit panel")
    if abs(luminance(colour(palette, 131)) - luminance(red)) < 50:
        fault(name, "colour 131 does not read on the red quit panel")
    if abs(luminance(colour(palette, 130)) - luminance(paper)) < 90:
        fault(name, "now-playing colour 130 does not read on colour 255")


def check_sheet(px, w, h):
    name = "QUIN2MS1.PCX"
    if w < 120 or h < 101:
        fault(name, f"{w}x{h} does not hold every cut rectangle")
        return
    # Thumb: transparent corners, opaque middle; pressed arrows: some transparency allowed;
    # pressed buttons: opaque.
    if px[5 * w + 5] != 0 or px[15 * w + 28] != 0:
        fault(name, "scroll marker corners are not transparent")
    if any(v == 0 for v in region(px, w, 10, 8, 23, 12)):
        fault(name, "scroll marker middle has transparent pixels")
    if any(v == 0 for v in region(px, w, 64, 25, 105, 45)):
        fault(name, "pressed music buttons are not opaque")
    for what, y0 in (("up", 48), ("down", 61)):
        area = region(px, w, 64, y0, 119, y0 + 10)
        if sum(v != 0 for v in area) < 400:
            fault(name, f"pressed {what} arrow is mostly transparent")
    sprites = region(px, w, 5, 5, 28, 15) + region(px, w, 64, 25, 119, 71)
    bad = sorted({v for v in sprites if 16 <= v <= 64})
    if bad:
        fault(name, f"sprites use colours {bad} of 16..64")
    for what, x0, hot in (("arrow", 8, (1, 3)), ("link", 32, (3, 1))):
        area = region(px, w, x0, 77, x0 + 15, 100)
        if 255 not in area or 0 not in area:
            fault(name, f"{what} pointer lacks an outline (255) or a transparent area (0)")
        if any(16 <= v <= 64 for v in area):
            fault(name, f"{what} pointer uses colours of 16..64")
        if px[(77 + hot[1]) * w + x0 + hot[0]] == 0:
            fault(name, f"{what} pointer's hot spot {hot} is transparent")


def check_font(name, px, w, h, palette, first, interface_palette):
    if w < 318 or h < 68:
        fault(name, f"{w}x{h} does not hold 96 cells")
        return
    in_cell = [[False] * w for _ in range(h)]
    for i in range(96):
        left, top = 11 * (i % 29) + 2, 17 * (i // 29) + 2
        ink = 0
        for y in range(top, top + 15):
            for x in range(left, left + 8):
                in_cell[y][x] = True
                v = px[y * w + x]
                if v != 255 and not first <= v < first + 16:
                    fault(name, f"glyph {32 + i} uses colour {v}")
                ink += v != 255
        if 33 <= 32 + i <= 126 and ink == 0:
            fault(name, f"glyph {32 + i} has no ink")
    stray = sum(1 for y in range(h) for x in range(w) if not in_cell[y][x] and px[y * w + x] != 255)
    if stray:
        fault(name, f"{stray} pixels outside the 11 x 17 glyph cells are not background 255")
    if colour(palette, 255) != colour(interface_palette, 255):
        fault(name, "colour 255 differs from the interface picture's")
    if abs(luminance(colour(palette, first)) - luminance(colour(palette, 255))) < 120:
        fault(name, f"ink colour {first} does not read on the background")


def main():
    stage, raw_dir = sys.argv[1], sys.argv[2]
    decoded = {}
    raws = sorted(f for f in os.listdir(raw_dir) if f.endswith(".raw"))
    if not raws:
        fault(raw_dir, "no raw dumps")
    for raw in raws:
        name = raw[:-4]
        w, h, palette, pixels = read_raw(os.path.join(raw_dir, raw))
        im = load(stage, name)
        if im.size != (w, h):
            fault(name, f"Pillow reads {im.size}, drawn {w}x{h}")
            continue
        got = pixels_of(im)
        if got != pixels:
            diff = sum(a != b for a, b in zip(got, pixels))
            fault(name, f"{diff} pixels differ from the drawing")
        pal = bytes(im.getpalette()[:768])
        if pal != palette:
            fault(name, "palette differs from the drawing")
        decoded[name] = (w, h, got, pal)

    needed = ["QUIN2-4.PCX", "QUIN2MS1.PCX", "FONTN0.PCX", "FONTN1.PCX", "QUINTRA2.PCX"]
    linked = ["META1.PCX", "META2.PCX", "META3.PCX", "SHADOW1.PCX", "SHADOW2.PCX", "SHADOW3.PCX",
              "SPEC1.PCX", "SPEC2.PCX", "SPEC3.PCX", "VORTEX97.PCX", "SKIN1.PCX", "REDHOOD.PCX", "LONDON.PCX"]
    for name in needed + linked:
        if name not in decoded:
            fault(name, "not drawn")
    if faults:
        report()

    w, h, px, pal = decoded["QUIN2-4.PCX"]
    if (w, h) != (640, 480):
        fault("QUIN2-4.PCX", f"{w}x{h}, not 640x480")
    else:
        check_interface(px, pal)
    sw, sh, spx, _ = decoded["QUIN2MS1.PCX"]
    check_sheet(spx, sw, sh)
    for name, first in (("FONTN0.PCX", 16), ("FONTN1.PCX", 32)):
        fw, fh, fpx, fpal = decoded[name]
        check_font(name, fpx, fw, fh, fpal, first, pal)
    f0, f1 = decoded["FONTN0.PCX"][3], decoded["FONTN1.PCX"][3]
    if colour(f0, 16) == colour(f1, 32):
        fault("FONTN1.PCX", "the link face's ink is the normal face's")
    lw, lh, lpx, lpal = decoded["QUINTRA2.PCX"]
    if (lw, lh) != (640, 480):
        fault("QUINTRA2.PCX", f"{lw}x{lh}, not 640x480")
    if sum(colour(lpal, 0)) > 60:
        fault("QUINTRA2.PCX", f"colour 0 {colour(lpal, 0)} is not dark")
    if abs(luminance(colour(lpal, 20)) - luminance(colour(lpal, 0))) < 60:
        fault("QUINTRA2.PCX", "colour 20 (the growing squares) does not show on colour 0")
    for name in linked:
        w, h, _, _ = decoded[name]
        if w > 320 or h > 200:
            fault(name, f"{w}x{h} is larger than 320x200")
    report()


def report():
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
