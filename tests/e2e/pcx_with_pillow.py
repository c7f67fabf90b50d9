#!/usr/bin/env python3
"""Decodes a PCX picture with Pillow, a reader independent of ours.

usage: pcx_with_pillow.py PICTURE.pcx OUT.raw

OUT.raw: width and height as little-endian 16-bit words, the 768 bytes of the palette as the
file stores it (8-bit), then width x height colour indices row by row.
"""
import struct
import sys

from PIL import Image

with Image.open(sys.argv[1]) as picture:
    if picture.mode != "P":
        sys.exit(f"{sys.argv[1]}: mode {picture.mode}, not a 256-colour picture")
    palette = bytes(picture.getpalette()[:768]).ljust(768, b"\0")
    with open(sys.argv[2], "wb") as out:
        out.write(struct.pack("<HH", *picture.size) + palette + picture.tobytes())
