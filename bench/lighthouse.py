#!/usr/bin/env python3
"""The web page and a plain page audited by Lighthouse (12.2.3, pinned in bench/lighthouse,
installed from the npm registry into the web build), against make serve's server: the four
scores, at a desk and on the mobile profile, beside the goals.

Usage: lighthouse.py BUILD_WEB [--runs N]. Each score is the median of N runs (3 by default).
Says why and prints no scores when Lighthouse, Node or Chromium cannot be had.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
import serve  # noqa: E402

CATEGORIES = ('performance', 'accessibility', 'best-practices', 'seo')
# The goals: performance at least 95 at a desk and 90 on the mobile profile; the rest 100.
GOALS = {('performance', 'desktop'): 95, ('performance', 'mobile'): 90}
PAGES = (('the page', 'quintral.html'), ('a plain page', 'text/article-2-1.html'), ('the plain index', 'text/index.html'))


def lighthouse(modules, chromium, url, form, work):
    """The four scores (0..100) of one run."""
    out = os.path.join(work, 'report.json')
    flags = '--headless=new' + (' --no-sandbox' if os.geteuid() == 0 else '')
    command = ['node', os.path.join(modules, 'lighthouse', 'cli', 'index.js'), url, '--quiet',
               '--output=json', '--output-path=' + out, '--chrome-flags=' + flags,
               '--only-categories=' + ','.join(CATEGORIES)]
    if form == 'desktop':
        command.append('--preset=desktop')
    environment = dict(os.environ, CHROME_PATH=chromium)
    result = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=300)
    if result.returncode != 0 or not os.path.exists(out):
        raise RuntimeError('lighthouse failed: ' + result.stderr.strip()[-400:])
    report = json.load(open(out))
    scores = {c: round(100 * (report['categories'][c]['score'] or 0)) for c in CATEGORIES}
    failed = [a['id'] for a in report['audits'].values()
              if a.get('score') is not None and a['score'] < 1 and a.get('scoreDisplayMode') in ('binary', 'numeric', 'metricSavings')]
    os.remove(out)
    return scores, failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('web_build')
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()
    site = os.path.join(args.web_build, 'site')
    if not os.path.isfile(os.path.join(site, 'quintral.html')):
        print('lighthouse: no web page in %s (make web builds it)' % site)
        return 0
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not chromium or not shutil.which('node'):
        print('lighthouse: skipped: Chromium or Node is not installed')
        return 0
    install = subprocess.run([os.path.join(ROOT, 'scripts', 'install-npm.sh'), os.path.join(HERE, 'lighthouse'),
                              os.path.join(args.web_build, 'npm-lighthouse')], capture_output=True, text=True)
    if install.returncode != 0:
        print('lighthouse: skipped: ' + install.stderr.strip().splitlines()[-1])
        return 0
    modules = install.stdout.strip()
    server, base = serve.serve_in_thread(site)
    work = tempfile.mkdtemp(prefix='lighthouse-')
    print('Lighthouse 12.2.3 against make serve (%s), the median of %d runs; goals: performance %d at a '
          'desk and %d on the mobile profile, 100 for the rest' % (base, args.runs, GOALS[('performance', 'desktop')],
                                                                 GOALS[('performance', 'mobile')]))
    print('%-16s %-8s %12s %14s %15s %6s' % ('page', 'profile', 'performance', 'accessibility', 'best practices', 'SEO'))
    try:
        for what, path in PAGES:
            for form in ('desktop', 'mobile'):
                runs, audits = [], set()
                for _ in range(args.runs):
                    scores, failed = lighthouse(modules, chromium, base + path, form, work)
                    runs.append(scores)
                    audits.update(failed)
                median = {c: int(statistics.median(r[c] for r in runs)) for c in CATEGORIES}
                short = [c for c in CATEGORIES if median[c] < GOALS.get((c, form), 100)]
                print('%-16s %-8s %12d %14d %15d %6d%s' % (what, form, median['performance'], median['accessibility'],
                                                          median['best-practices'], median['seo'],
                                                          '   below the goal: ' + ', '.join(short) if short else ''))
                if short:
                    print('%-25s audits not passed: %s' % ('', ', '.join(sorted(audits))))
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print('lighthouse: %s' % error)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
