#!/usr/bin/env python3
"""make serve's server (scripts/serve.py) on a folder of its own: a file with a .gz beside it
goes out compressed only to a client that accepts gzip, each file with its type, an ETag and
revalidation; a request that names the ETag gets 304; HEAD has no body; paths outside the
folder and files that are not there get 404. Exit 0 when all hold, 1 otherwise."""

import gzip
import http.client
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import serve  # noqa: E402


def main():
    site = tempfile.mkdtemp(prefix='serve-test-')
    failures = []
    try:
        wasm = b'\0asm' + bytes(range(256)) * 40
        open(os.path.join(site, 'quintral.wasm'), 'wb').write(wasm)
        open(os.path.join(site, 'quintral.wasm.gz'), 'wb').write(gzip.compress(wasm))
        open(os.path.join(site, 'quintral.html'), 'w').write('<!doctype html><title>t</title>')
        os.makedirs(os.path.join(site, 'text'))
        open(os.path.join(site, 'text', 'index.html'), 'w').write('<!doctype html><title>i</title>')
        open(os.path.join(os.path.dirname(site), 'outside.txt'), 'w').write('secret')
        server, base = serve.serve_in_thread(site)
        port = server.server_address[1]

        def get(path, method='GET', **headers):
            connection = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
            connection.request(method, path, headers=headers)
            response = connection.getresponse()
            body = response.read()
            connection.close()
            return response.status, dict((k.lower(), v) for k, v in response.getheaders()), body

        def expect(condition, what):
            print(('ok: ' if condition else 'FAILED: ') + what)
            if not condition:
                failures.append(what)

        status, headers, body = get('/quintral.wasm', **{'Accept-Encoding': 'gzip, br'})
        expect(status == 200 and headers.get('content-encoding') == 'gzip' and gzip.decompress(body) == wasm and
               headers.get('content-type') == 'application/wasm' and headers.get('vary') == 'Accept-Encoding',
               'the .wasm goes out as application/wasm, its .gz with Content-Encoding to a client that takes gzip')
        status, plain, body = get('/quintral.wasm')
        expect(status == 200 and 'content-encoding' not in plain and body == wasm,
               'to a client that does not, the file as it is')
        expect(headers.get('cache-control') == 'no-cache' and headers.get('etag') and headers.get('last-modified'),
               'answers are revalidated, with an ETag and a date (%s)' % headers.get('cache-control'))
        status, _, body = get('/quintral.wasm', **{'Accept-Encoding': 'gzip', 'If-None-Match': headers.get('etag', '')})
        expect(status == 304 and body == b'', 'a request with the ETag it has gets 304 Not Modified')
        status, headers, body = get('/text/', method='HEAD')
        expect(status == 200 and body == b'' and headers.get('content-type') == 'text/html; charset=utf-8',
               'HEAD of a folder: its index.html, without a body')
        for path in ('/../outside.txt', '/%2e%2e/outside.txt', '/missing.html', '/text/../../outside.txt'):
            status, _, body = get(path)
            expect(status == 404 and b'secret' not in body, '%s: 404' % path)
        server.shutdown()
        server.server_close()
    finally:
        shutil.rmtree(site, ignore_errors=True)
        try:
            os.remove(os.path.join(os.path.dirname(site), 'outside.txt'))
        except OSError:
            pass
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
