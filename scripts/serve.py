#!/usr/bin/env python3
"""make serve: the web page's site folder (make web) on this machine, served as a good static
server serves it.

    serve.py SITE [--port N] [--bind ADDRESS]

- A file with a .gz copy beside it (quintral.wasm.gz, ...) goes out compressed, with
  Content-Encoding: gzip, to a browser that accepts it (Vary: Accept-Encoding).
- Every file with its type: application/wasm for the WebAssembly (so that the page compiles it
  while it downloads), text/javascript, application/manifest+json, text/html; charset=utf-8...
- Caching: every answer has an ETag and a Last-Modified and is revalidated (Cache-Control:
  no-cache: the files' names carry no version, the service worker keeps the page offline), and
  a request that names the ETag or the date it has gets 304 Not Modified.
- HEAD as well as GET; a path outside the folder, or a folder without index.html, gets 404.

The web test (tests/web/web_page_test.py) and make bench use it as a module: make_server(site,
port) gives a server to run in a thread. Ctrl+C ends it.
"""

import argparse
import email.utils
import hashlib
import http.server
import os
import posixpath
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.png': 'image/png', '.ogg': 'audio/ogg', '.xml': 'application/xml', '.txt': 'text/plain; charset=utf-8',
    '.dat': 'application/octet-stream', '.ico': 'image/x-icon',
}


class Handler(http.server.BaseHTTPRequestHandler):
    """Answers from self.server.site; self.server.fail: paths answered with 404 (for tests);
    self.server.quiet: no log lines."""

    protocol_version = 'HTTP/1.1'
    server_version = 'quintral-serve'

    def log_message(self, form, *args):
        if not self.server.quiet:
            sys.stderr.write('%s %s\n' % (self.address_string(), form % args))

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def local_path(self):
        """The file the request names inside the site, or None."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        path = posixpath.normpath(path)
        parts = [p for p in path.split('/') if p and p not in ('.', '..')]
        local = os.path.join(self.server.site, *parts)
        if os.path.isdir(local):
            local = os.path.join(local, 'index.html')
        real = os.path.realpath(local)
        if not (real == self.server.site or real.startswith(self.server.site + os.sep)) or not os.path.isfile(real):
            return None
        return real

    def answer(self, body):
        path = self.local_path()
        if path is None or urllib.parse.urlsplit(self.path).path in self.server.fail:
            self.send_error(404)
            return
        kind = TYPES.get(os.path.splitext(path)[1], 'application/octet-stream')
        sent = path
        encoding = None
        accepts = self.headers.get('Accept-Encoding', '')
        if os.path.isfile(path + '.gz') and 'gzip' in accepts.lower():
            sent, encoding = path + '.gz', 'gzip'
        status = os.stat(sent)
        tag = '"%s"' % hashlib.sha1(('%s %d %d' % (sent, status.st_size, status.st_mtime_ns)).encode()).hexdigest()[:20]
        modified = email.utils.formatdate(status.st_mtime, usegmt=True)
        since = self.headers.get('If-Modified-Since')
        fresh = self.headers.get('If-None-Match') == tag or (
            since is not None and self.headers.get('If-None-Match') is None and since == modified)
        self.send_response(304 if fresh else 200)
        self.send_header('Content-Type', kind)
        self.send_header('ETag', tag)
        self.send_header('Last-Modified', modified)
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('X-Content-Type-Options', 'nosniff')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        if fresh:
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        self.send_header('Content-Length', str(status.st_size))
        self.end_headers()
        if body:
            with open(sent, 'rb') as f:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)


def make_server(site, port=0, bind='127.0.0.1', fail=frozenset(), quiet=True):
    """A threading HTTP server for the site folder (not yet serving: run serve_forever)."""
    server = http.server.ThreadingHTTPServer((bind, port), Handler)
    server.daemon_threads = True
    server.site = os.path.realpath(site)
    server.fail = fail
    server.quiet = quiet
    return server


def serve_in_thread(site, fail=frozenset()):
    """The server, serving in a thread of its own, and its address."""
    server = make_server(site, fail=fail)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


def main():
    parser = argparse.ArgumentParser(description='Serves the web page (make web) on this machine.')
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--bind', default='127.0.0.1')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, 'quintral.html')):
        print('serve: no web page in %s (make web builds it)' % args.site, file=sys.stderr)
        return 1
    server = make_server(args.site, args.port, args.bind, quiet=False)
    print('Serving %s at http://%s:%d/quintral.html (Ctrl+C ends it)' % (args.site, args.bind, server.server_address[1]))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
