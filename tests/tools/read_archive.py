#!/usr/bin/env python3
"""Reads an issue archive on its own (standard library only) and checks it against the staging
folder it was packed from.

    read_archive.py ARCHIVE STAGE_DIR

Checks: the 6-byte signature "QNTRL2"; an entry count of 1..1638; every 20-byte record's name
upper case, plain and padded with blanks; records sorted by name with no duplicates; data laid
out back to back right after the directory up to the end of the file; the names are exactly the
files of STAGE_DIR; every entry's bytes equal its staged file's. Exit 0 when all hold, otherwise
one line per failure on stderr and exit 1.
"""
import os
import struct
import sys

SIGNATURE = b"QNTRL2"
MAX_ENTRIES = 1638
REFUSED = set(b'"*+,/:;<=>?[\\]| ')


def name_problem(field):
    name = field.rstrip(b" ")
    if not name:
        return "blank name"
    for c in name:
        if c < 0x21 or c >= 0x7F:
            return "byte 0x%02X in the name" % c
        if ord("a") <= c <= ord("z"):
            return "lower-case name"
        if c in REFUSED:
            return "character %r in the name" % chr(c)
    if name in (b".", b".."):
        return "not a plain name"
    return None


def check(archive_path, stage_dir):
    failures = []
    with open(archive_path, "rb") as f:
        data = f.read()
    if len(data) < 8:
        return ["%s: %d bytes, too short for the entry count" % (archive_path, len(data))]
    if data[:6] != SIGNATURE:
        failures.append("signature %r, expected %r" % (data[:6], SIGNATURE))
    (count,) = struct.unpack_from("<h", data, 6)
    if not 1 <= count <= MAX_ENTRIES:
        return failures + ["entry count %d is outside 1..%d" % (count, MAX_ENTRIES)]
    directory_end = 8 + 20 * count
    if directory_end > len(data):
        return failures + ["directory of %d records runs past the end of the file" % count]

    names = []
    expected_position = directory_end + 1
    for i in range(count):
        field, position, size = struct.unpack_from("<12sii", data, 8 + 20 * i)
        label = "record %d %r" % (i + 1, field)
        problem = name_problem(field)
        if problem:
            failures.append("%s: %s" % (label, problem))
            continue
        name = field.rstrip(b" ").decode("ascii")
        if position != expected_position:
            failures.append("%s: data at position %d, expected %d (back to back after the "
                            "directory)" % (label, position, expected_position))
        if size < 0 or position - 1 + size > len(data):
            failures.append("%s: data (position %d, size %d) outside the file" % (label, position, size))
            continue
        expected_position = position + size
        names.append(name)
        staged = os.path.join(stage_dir, name)
        if not os.path.isfile(staged):
            failures.append("%s: no staged file %s" % (label, staged))
            continue
        with open(staged, "rb") as f:
            if f.read() != data[position - 1:position - 1 + size]:
                failures.append("%s: bytes differ from %s" % (label, staged))
    if expected_position != len(data) + 1:
        failures.append("%d bytes after the last entry's data" % (len(data) + 1 - expected_position))
    if names != sorted(names):
        failures.append("records are not sorted by name")
    if len(set(names)) != len(names):
        failures.append("duplicate names")
    staged_names = sorted(n for n in os.listdir(stage_dir) if os.path.isfile(os.path.join(stage_dir, n)))
    for missing in sorted(set(staged_names) - set(names)):
        failures.append("staged file %s is not in the archive" % missing)
    return failures


def main():
    if len(sys.argv) != 3:
        print("usage: read_archive.py ARCHIVE STAGE_DIR", file=sys.stderr)
        return 2
    for path, kind in ((sys.argv[1], os.path.isfile), (sys.argv[2], os.path.isdir)):
        if not kind(path):
            print("%s: missing (has the issue been built?)" % path, file=sys.stderr)
            return 1
    failures = check(sys.argv[1], sys.argv[2])
    for line in failures:
        print("%s: %s" % (sys.argv[1], line), file=sys.stderr)
    if not failures:
        print("%s: matches %s" % (sys.argv[1], sys.argv[2]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
