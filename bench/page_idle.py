#!/usr/bin/env python3
"""The web page at rest: the processor time Chromium spends while the reader's first page waits
for the reader, without music and with it, beside the goals.

Usage: page_idle.py SITE [--seconds N]. SITE is the web build's site folder (make web). The page
is served locally and read in headless Chromium, as the web test serves and drives it
(tests/web/web_page_test.py): started by its button, the intro skipped, then left alone. The
time is read from /proc: the renderer processes of this run's profile, and, with music, the
audio service that plays it. Says why and prints nothing else when it cannot run.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_page_test as web  # noqa: E402  (the test's server, browser and page)

# The goals, in percent of one core.
GOAL_QUIET = 0.5
GOAL_MUSIC = 3.0


def process_times(profile):
    """Processor seconds so far of this profile's renderers and of its audio service."""
    ticks = os.sysconf('SC_CLK_TCK')
    times = {'renderer': 0.0, 'audio': 0.0}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            command = open('/proc/%s/cmdline' % pid, 'rb').read().replace(b'\0', b' ').decode(errors='replace')
            if profile not in command:
                continue
            kind = 'renderer' if '--type=renderer' in command else 'audio' if 'audio.mojom' in command else None
            if kind is None:
                continue
            # The fields after the command's name in parentheses: utime and stime are 14 and 15.
            fields = open('/proc/%s/stat' % pid).read().rsplit(')', 1)[1].split()
            times[kind] += (int(fields[11]) + int(fields[12])) / ticks
        except OSError:
            continue
    return times


def measure(chromium, url, work, music, seconds):
    browser = web.Browser(chromium, work)
    try:
        page = web.Page(browser, url, 1366, 768)
        page.start('with-music' if music else 'without-music')
        time.sleep(1.5)
        for action in web.SKIP_INTRO:
            page.do(action)
        page.wait_for('location.hash === "#1/1" && quintral.view === "article"', 60, 'the first page')
        time.sleep(3)  # its fade-in and the first rows of the song
        before, start = process_times(browser.profile), time.time()
        time.sleep(seconds)
        after, elapsed = process_times(browser.profile), time.time() - start
        playing = page.eval('quintral.music')
        return {kind: 100.0 * (after[kind] - before[kind]) / elapsed for kind in after}, playing
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--seconds', type=float, default=20.0)
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not os.path.exists(os.path.join(site, 'quintral.wasm')):
        print('page idle: no web page in %s (make web builds it)' % site)
        return 0
    if not chromium:
        print('page idle: Chromium is not installed (make test installs it)')
        return 0

    server, url = web.serve(site)
    work = tempfile.mkdtemp(prefix='page-idle-')
    try:
        print('The web page while its first page waits, %g s, in percent of one core:' % args.seconds)
        quiet, _ = measure(chromium, url + '?nosound', work, False, args.seconds)
        print('  without music: renderer %5.2f %%                     (goal: under %g %%)'
              % (quiet['renderer'], GOAL_QUIET))
        loud, playing = measure(chromium, url, work, True, args.seconds)
        total = loud['renderer'] + loud['audio']
        print('  with music:    renderer %5.2f %% + audio %5.2f %% = %5.2f %% (goal: under %g %%)%s'
              % (loud['renderer'], loud['audio'], total, GOAL_MUSIC, '' if playing else ' (no music played)'))
    except web.Failure as failure:
        print('page idle: %s' % failure)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
