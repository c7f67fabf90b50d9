"""The issue archive read on its own, for the tests that check what the reader's tools and the
web page make of it against the archive itself (standard library only): its entries, the table
of contents, and each article's text lines and link records as the screen shows them, code page
437 decoded.
"""
import re
import struct

# What the PC's font shows for the control range and 127; the rest is Python's cp437 codec.
CONTROL_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
                  "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def decode_cp437(data):
    out = []
    for b in data:
        if b < 0x20:
            out.append(CONTROL_GLYPHS[b])
        elif b == 0x7F:
            out.append("\u2302")
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)


def read_entries(path):
    """The archive's entries by stored name, the first record of a name winning."""
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<h", data, 6)
    entries = {}
    for i in range(max(count, 0)):
        field, position, size = struct.unpack_from("<12sii", data, 8 + 20 * i)
        name = field.rstrip(b" ").decode("ascii")
        entries.setdefault(name, data[position - 1:position - 1 + size])
    return entries


def read_toc(path):
    """(section, article, title, entry) for every article, from the 15 lines of the table."""
    with open(path, encoding="ascii") as f:
        rows = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    counts = [int(c) for c in rows[0].split(",")]
    articles = []
    for s in range(7):
        titles = re.findall(r'"([^"]*)"', rows[1 + s])
        names = re.findall(r'"([^"]*)"', rows[8 + s])
        for a in range(counts[s]):
            articles.append((s + 1, a + 1, titles[a], names[a]))
    return counts, articles


def read_article(data):
    """The text lines as the screen shows them (cut to 80, CP437, a closing '^' blank) and the
    link records (line, section, article, picture) of an article's bytes."""
    # Lines end at LF, a CR before it included; what follows the last LF is a line when it holds
    # anything, and an empty file is one empty line.
    lines = data.split(b"\n")
    last = lines.pop()
    lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
    if last or not lines:
        lines.append(last)
    text, records = [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line == b"**LINK":
            if i + 1 < len(lines):
                fields = lines[i + 1].split(b",", 3)
                if len(fields) == 4 and len(records) < 10:
                    picture = fields[3].strip(b" ").strip(b'"').decode("ascii")
                    records.append((int(fields[0]), int(fields[1]), int(fields[2]), picture))
            i += 2
            continue
        if len(text) < 540:
            shown, marked = bytearray(), False
            for b in line[:80]:
                if b == ord("^"):
                    shown += b" " if marked else b"^"
                    marked = not marked
                else:
                    shown.append(b)
            text.append(decode_cp437(bytes(shown)))
        i += 1
    return text, records
