#!/usr/bin/env python3
"""The static edition against the archive it is made from, read here on its own.

    edition_test.py --quintral-dat BIN --issue ARCHIVE --toc content/toc.txt --work DIR

Runs `quintral-dat edition --reader ../quintral.html ARCHIVE DIR/site/text`, as `make web` does,
and checks what it wrote against an independent reading of the archive (its directory, the
articles' lines and link records, CP437 decoded, its PCX pictures decoded by Pillow, its modules
timed by libxmp itself):
- every page parses as HTML without error (html5lib, strict);
- every link and image resolves: to a file of the edition, to an id of that page, or to the live
  reader beside it at an article of the table of contents; every file is reached from a page;
- the index heads the sections with the names the section menu shows (content/sections.txt);
- every article's page holds exactly the article's text lines, as the screen shows them (a '^'
  that ends a marked run is a blank), and on each line links to exactly the places its link
  records name;
- every linked picture has a page whose picture's pixels equal the archive's picture, with the
  words of the first link to it as its text alternative; the title picture likewise;
- every music module of the archive is an audio file on the index that decodes (sox) to the
  length of one pass through its song, as libxmp figures it, and the fade as it goes round,
  within a second; it fades out at its end; it is tagged with its title, the module's
  musician, the issue, its place, a date and a comment; its link's words name it;
- every line of an article's text has its id (L1, L2, ...), and a picture's page leads back to
  the line of its first link; the pages have the icon; the descriptions differ from page to
  page; the index has a colophon with the archive's SHA-256;
- with --site-url, sitemap.xml lists every page at that address, and each page names its own
  address as its canonical link.
Exit 0 when all hold; otherwise one line per failure on stderr and exit 1.
"""
import argparse
import ctypes
import hashlib
import ctypes.util
import io
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

import html5lib
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from issue_reading import read_article, read_entries, read_toc  # noqa: E402

READER = "../quintral.html"
def parse_page(path, failures):
    with open(path, "rb") as f:
        try:
            return html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f.read())
        except html5lib.html5parser.ParseError as error:
            failures.append("%s: not valid HTML: %s" % (path, error))
            return None


def pre_lines(tree):
    """The article block's lines and, for each line, the hrefs of its links."""
    pre = tree.find(".//pre")
    if pre is None:
        return None, None
    text, links = [], [[]]

    def walk(element):
        if element.text:
            add(element.text)
        for child in element:
            if child.tag == "a":
                links[-1].append(child.get("href"))
            walk(child)
            if child.tail:
                add(child.tail)

    def add(piece):
        text.append(piece)
        for _ in range(piece.count("\n")):
            links.append([])

    walk(pre)
    lines = "".join(text).split("\n")
    if lines and lines[-1] == "":
        lines.pop()
        links.pop()
    return lines, links


def module_seconds(module):
    """One pass through the module's song as libxmp estimates it (its total_time)."""
    xmp = ctypes.CDLL(ctypes.util.find_library("xmp") or "libxmp.so.4")
    xmp.xmp_create_context.restype = ctypes.c_void_p
    context = ctypes.c_void_p(xmp.xmp_create_context())
    buffer = ctypes.create_string_buffer(module)
    if xmp.xmp_load_module_from_memory(context, buffer, ctypes.c_long(len(module))) != 0:
        return None
    xmp.xmp_start_player(context, 44100, 0)
    info = (ctypes.c_int * 8192)()  # struct xmp_frame_info, total_time its ninth int
    xmp.xmp_get_frame_info(context, info)
    total = info[8]
    xmp.xmp_end_player(context)
    xmp.xmp_release_module(context)
    xmp.xmp_free_context(context)
    return total / 1000.0


LOOP_FADE = 2.0  # the fade as the song goes round (tools/edition/edition_media.h)


def audio_tags(path):
    result = subprocess.run(["soxi", "-a", path], capture_output=True, text=True)
    return dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)


def rms(path, start, length):
    result = subprocess.run(["sox", path, "-n", "trim", str(start), str(length), "stat"], capture_output=True, text=True)
    match = re.search(r"RMS\s+amplitude:\s*([0-9.]+)", result.stderr)
    return float(match.group(1)) if match else None


def audio_seconds(path):
    result = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True)
    match = re.search(r"Length \(seconds\):\s*([0-9.]+)", result.stderr)
    return float(match.group(1)) if result.returncode == 0 and match else None


def same_pixels(png_path, pcx_bytes):
    shown = Image.open(png_path).convert("RGB")
    stored = Image.open(io.BytesIO(pcx_bytes)).convert("RGB")
    return shown.size == stored.size and shown.tobytes() == stored.tobytes()


def check(args):
    failures = []
    site = os.path.join(args.work, "site")
    folder = os.path.join(site, "text")
    shutil.rmtree(args.work, ignore_errors=True)
    run = subprocess.run([args.quintral_dat, "edition", "--reader", READER, args.issue, folder],
                         capture_output=True, text=True)
    if run.returncode != 0 or run.stderr:
        return ["quintral-dat edition: status %d: %s" % (run.returncode, run.stderr.strip())]

    entries = read_entries(args.issue)
    counts, articles = read_toc(args.toc)
    places = {"%d/%d" % (s, a) for s, a, _, _ in articles}
    pages = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".html"):
            pages[name] = parse_page(os.path.join(folder, name), failures)

    # Every address resolves; every file is reached.
    reached = {"index.html"}
    for name, tree in pages.items():
        if tree is None:
            continue
        ids = {e.get("id") for e in tree.iter() if e.get("id")}
        for element in tree.iter():
            for attribute in ("href", "src"):
                address = element.get(attribute)
                if address is None:
                    continue
                if address == READER or address.startswith(READER + "#"):
                    if address != READER and address[len(READER) + 1:] not in places:
                        failures.append("%s: %s leads to no article of the reader" % (name, address))
                    continue
                target, _, fragment = address.partition("#")
                target = urllib.parse.unquote(target) or name
                if not os.path.isfile(os.path.join(folder, target)):
                    failures.append("%s: %s=%s: no file %s" % (name, attribute, address, target))
                    continue
                reached.add(target)
                target_ids = ids if target == name else (
                    {e.get("id") for e in pages[target].iter() if e.get("id")} if pages.get(target) is not None else set())
                if fragment and fragment not in target_ids:
                    failures.append("%s: %s: no id %s there" % (name, address, fragment))
    for name in sorted(set(os.listdir(folder)) - reached):
        failures.append("%s is reached from no page" % name)

    # The index names the sections as the menu's bands do (content/sections.txt, beside the toc).
    with open(os.path.join(os.path.dirname(args.toc), "sections.txt"), encoding="utf-8") as f:
        names = [n for line in f if line.strip() and not line.startswith("#") for n in re.findall(r'"([^"]*)"', line)]
    index = pages.get("index.html")
    contents = index.find(".//nav[@aria-labelledby='contents']") if index is not None else None
    headings = ["".join(h.itertext()) for h in contents.iter("h3")] if contents is not None else []
    if headings != names:
        failures.append("index.html: the sections are headed %s, the menu names them %s" % (headings, names))

    # The articles: their lines, and their links line by line.
    first_words = {}  # picture page -> the words of its first link
    for s, a, title, entry in articles:
        name = "article-%d-%d.html" % (s, a)
        tree = pages.get(name)
        if tree is None:
            failures.append("%s: missing" % name)
            continue
        if tree.find(".//h1") is None or "".join(tree.find(".//h1").itertext()) != title:
            failures.append("%s: its heading is not %r" % (name, title))
        if not any(e.get("href") == "%s#%d/%d" % (READER, s, a) for e in tree.iter("a")):
            failures.append("%s: no link to the reader at %d/%d" % (name, s, a))
        text, records = read_article(entries[entry.upper()])
        lines, links = pre_lines(tree)
        if lines is None:
            failures.append("%s: no text block" % name)
            continue
        # The page leaves out the blanks that end a line.
        got, want = [l.rstrip(" ") for l in lines], [l.rstrip(" ") for l in text]
        if len(got) != len(want):
            failures.append("%s: %d lines, the archive's article %d" % (name, len(got), len(want)))
        for n, (line, wanted) in enumerate(zip(got, want)):
            if line != wanted:
                failures.append("%s: line %d is %r, the archive's is %r" % (name, n + 1, line, wanted))
                break
        for n in range(1, len(text) + 1):
            wanted = set()
            for line, section, article, picture in records:
                if line != n:
                    continue
                if section > 0:
                    if "%d/%d" % (section, article) in places:
                        wanted.add("article-%d-%d.html" % (section, article))
                else:
                    wanted.add("picture-%s.html" % picture.lower())
            got = set(links[n - 1]) if n - 1 < len(links) else set()
            if got != wanted:
                failures.append("%s: line %d links to %s, its records to %s" % (name, n, sorted(got), sorted(wanted)))
        for element in tree.find(".//pre").iter("a"):
            first_words.setdefault(element.get("href"), "".join(element.itertext()).strip())

    # The pictures: every one that a record names, pixel for pixel, its alternative the link's words.
    named = {r[3].upper() for _, _, _, entry in articles for r in read_article(entries[entry.upper()])[1] if r[1] <= 0}
    shown = {n[len("picture-"):-len(".html")].upper() for n in pages if n.startswith("picture-")}
    if named != shown:
        failures.append("pictures named by links %s, pages %s" % (sorted(named), sorted(shown)))
    for picture in sorted(named & shown):
        name = "picture-%s.html" % picture.lower()
        image = pages[name].find(".//img") if pages[name] is not None else None
        if image is None:
            failures.append("%s: no picture" % name)
            continue
        if image.get("alt") != first_words.get(name) or not image.get("alt"):
            failures.append("%s: alt %r, the link's words %r" % (name, image.get("alt"), first_words.get(name)))
        if not same_pixels(os.path.join(folder, image.get("src")), entries[picture]):
            failures.append("%s: %s differs from the archive's %s" % (name, image.get("src"), picture))
    if not same_pixels(os.path.join(folder, "title.png"), entries["QUINTRA2.PCX"]):
        failures.append("title.png differs from the archive's QUINTRA2.PCX")

    # The music: every module once through.
    audio = {e.get("src") for e in pages["index.html"].iter("audio")} if pages.get("index.html") is not None else set()
    modules = {n for n in entries if n.endswith(".GDM")}
    if audio != {"music-%s.ogg" % m.lower() for m in modules}:
        failures.append("audio %s for the modules %s" % (sorted(audio), sorted(modules)))
    for track, module in enumerate(["Q2INTRO.GDM", "8BITFTW.GDM", "SBOMB.GDM"], 1):
        if module not in modules:
            continue
        path = os.path.join(folder, "music-%s.ogg" % module.lower())
        want, got = module_seconds(entries[module]), audio_seconds(path)
        if want is None or got is None or abs(got - want - LOOP_FADE) > 1.0:
            failures.append("%s: plays %s s, one pass through %s and the fade is %s s" % (path, got, module, (want or 0) + LOOP_FADE))
            continue
        before, end = rms(path, got - LOOP_FADE - 2.0, 2.0), rms(path, got - 0.25, 0.25)
        if before is None or end is None or not end < 0.2 * before:
            failures.append("%s: does not fade out (RMS %s before the fade, %s at the end)" % (path, before, end))
        tags = audio_tags(path)
        musician = entries[module][36:68].split(b"\0")[0].decode("cp437").strip()
        want_tags = {"ARTIST": musician, "ALBUM": "Quintral issue 2", "TRACKNUMBER": str(track)}
        if any(tags.get(k) != v for k, v in want_tags.items()) or not all(tags.get(k) for k in ("TITLE", "DATE", "COMMENT")):
            failures.append("%s: tagged %s, wanted %s and a title, a date and a comment" % (path, tags, want_tags))
        if pages.get("index.html") is not None:
            words = ["".join(a.itertext()) for a in pages["index.html"].iter("a") if a.get("href") == os.path.basename(path)]
            if len(words) != 1 or tags.get("TITLE", "?") not in words[0]:
                failures.append("index.html: the link to %s is %s, not one naming %r" % (path, words, tags.get("TITLE")))

    # Lines by their ids; a picture's way back; the icon; the descriptions; the colophon.
    for s, a, _, entry in articles:
        tree = pages.get("article-%d-%d.html" % (s, a))
        if tree is None or tree.find(".//pre") is None:
            continue
        ids = [e.get("id") for e in tree.find(".//pre")]
        if ids != ["L%d" % n for n in range(1, len(read_article(entries[entry.upper()])[0]) + 1)]:
            failures.append("article-%d-%d.html: the lines' ids are %s..." % (s, a, ids[:3]))
    for name, tree in pages.items():
        if tree is None:
            continue
        if not any(e.get("rel") == "icon" and e.get("href") == "icon.png" for e in tree.iter("link")):
            failures.append("%s: no icon" % name)
        if name.startswith("picture-"):
            back = [e.get("href") for e in tree.iter("a") if "".join(e.itertext()).startswith("Back to")]
            if not back or not re.match(r"article-\d+-\d+\.html#L\d+$", back[0]):
                failures.append("%s: its way back %s names no line" % (name, back))
    descriptions = [m.get("content") for t in pages.values() if t is not None for m in t.iter("meta") if m.get("name") == "description"]
    if len(set(descriptions)) != len(descriptions):
        failures.append("the pages' descriptions are not all different")
    sha = hashlib.sha256(open(args.issue, "rb").read()).hexdigest()
    if pages.get("index.html") is not None and sha not in "".join(pages["index.html"].itertext()):
        failures.append("index.html: no colophon with the archive's SHA-256 %s" % sha)

    # Published at an address: the sitemap and the canonical links.
    site_url = "https://example.org/quintral/text/"
    placed = os.path.join(args.work, "placed")
    run = subprocess.run([args.quintral_dat, "edition", "--reader", READER, "--site-url", site_url, args.issue, placed],
                         capture_output=True, text=True)
    if run.returncode != 0:
        failures.append("quintral-dat edition --site-url: status %d: %s" % (run.returncode, run.stderr.strip()))
    else:
        listed = set(re.findall(r"<loc>([^<]*)</loc>", open(os.path.join(placed, "sitemap.xml")).read()))
        named = {site_url + ("" if n == "index.html" else n) for n in pages}
        if listed != named:
            failures.append("sitemap.xml lists %d addresses, the edition has %d pages (%s)" % (len(listed), len(named), sorted(listed ^ named)[:3]))
        for name in pages:
            text = open(os.path.join(placed, name), encoding="utf-8").read()
            if '<link rel="canonical" href="%s">' % (site_url + ("" if name == "index.html" else name)) not in text:
                failures.append("%s: no canonical link to its address" % name)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quintral-dat", required=True)
    parser.add_argument("--issue", required=True)
    parser.add_argument("--toc", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if shutil.which("sox") is None:
        print("sox is not installed (scripts/install-deps.sh installs it)", file=sys.stderr)
        return 1
    failures = check(args)
    for line in failures:
        print(line, file=sys.stderr)
    if not failures:
        print("the edition matches %s" % args.issue)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
