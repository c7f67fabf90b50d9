#!/usr/bin/env python3
"""The web page's download (make bench): the WebAssembly whole and as the page serves it
compressed, the .gz and .br files that make web writes beside it, beside the goal for gzip (what
every server can give). KB are 1000 bytes.

page_size.py SITE    (SITE: build-web/site)
"""

import os
import sys

GZIP_GOAL_KB = 300


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else 'build-web/site'
    wasm = os.path.join(site, 'quintral.wasm')
    if not os.path.exists(wasm):
        print('page size: no web page in %s (make web builds it)' % site)
        return 0
    kb = {suffix: os.path.getsize(wasm + suffix) / 1000 for suffix in ('', '.gz', '.br')
          if os.path.exists(wasm + suffix)}
    print('The web page\'s WebAssembly, %.0f KB whole:' % kb[''])
    if '.gz' in kb:
        print('  with gzip:   %5.0f KB (goal: at most %d KB) %s' %
              (kb['.gz'], GZIP_GOAL_KB, 'meets' if kb['.gz'] <= GZIP_GOAL_KB else 'MISSES'))
    if '.br' in kb:
        print('  with brotli: %5.0f KB' % kb['.br'])
    return 0


if __name__ == '__main__':
    sys.exit(main())
