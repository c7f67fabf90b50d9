#!/usr/bin/env python3
"""The reader as a web page, driven in headless Chromium as a reader would drive it.

The page (make web) is served by a local HTTP server and opened in Chromium, which is driven
over the DevTools protocol on a pipe (--remote-debugging-pipe) with real input events: mouse
clicks, keys and touches. After each step the canvas must show, pixel for pixel, what the
headless host shows after the same input; the text panel must show the text screen; the trace
(?trace) must show the page's input as the host delivered it.

Exit status 0 when every check passed, 1 when one failed, 77 when the test cannot run here
(no web page was built, or no Chromium): it says why.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SKIP = 77

CAPTION = None  # read from content/texts.txt

# --- The steps ------------------------------------------------------------------------------
#
# A step is a list of actions, each done in the page with real input events and written into
# the headless host's script the same way; then what must hold once the reader is at rest.
# Places are pixels of the picture (640x480).

def key(name):
    return ('key', name)

def pause(seconds):
    return ('pause', seconds)

def click(x, y, button='left'):
    return ('click', x, y, button)

def press(x, y, button='left'):
    return ('press', x, y, button)

def release(x, y, button='left', screen=(640, 480)):
    """The button let go at (x, y) of the page, while the screen of that size is shown."""
    return ('release', x, y, button, screen)

def tap(x, y):
    return ('tap', x, y)

def long_press(x, y):
    return ('long_press', x, y)


# Skipping the intro: a key cuts the hold of its first line short, a second one the logo.
SKIP_INTRO = [key('Space'), pause(1.5), key('Space')]

# Leaving from the first page: Esc shows the list of the first section (it has several
# articles), Esc there asks, "y" answers.
LEAVE = [key('Esc'), key('Esc'), key('y')]

# A step: what it shows, its actions, and what must hold once the reader is at rest: the
# canvas equals the headless host's shot after the same steps, "address" is the page's address
# then, "ended" that the reader has ended instead (status 0, the caption in the text panel).
#
# Reading the issue. Places were taken from the browser's screen (the headless shots).
BROWSER_STEPS = [
    ('the first article after the intro', SKIP_INTRO, {'address': '#1/1'}),
    # The section menu's band k covers rows 17(k-1) to 17k-1 at x 481 and right of it.
    ('section 2 chosen by a click on its band', [click(560, 25)], {}),
    ('its first article opened with Enter', [key('Enter')], {'address': '#2/1'}),
    ('the article scrolled by keys: a page and three steps down',
     [key('PgDn'), key('Down'), key('Down'), key('Down')], {}),
    ('three steps back up', [key('Up'), key('Up'), key('Up')], {}),
    # Text line 31 of the metaball article carries a picture link ("the field"); at view
    # offset 300 it is drawn on rows 295..309, and a press there maps back to line
    # 300 / 15 + (y - 125) / 15 = 31. (184, 302) is a pixel of its "e" in the link face. The
    # button is let go over the picture, as a reader's usually is: that ends nothing. (The
    # pause lets the reader see the release before the key, in the page as in the script.)
    ('the picture link pressed: the picture', [press(184, 302)], {}),
    ('the button let go over the picture, then a key: the article again',
     [release(184, 302, screen=(320, 200)), pause(0.5), key('Space')], {}),
    ('a long press: the article list, the article read marked', [long_press(320, 300)], {}),
    # The list of 3 rows has its row k at y 225 + 30 k; a click must land on a pixel of the
    # title: (33, 300) is on the stem of the "M" of row 2.
    ('a tap on the title of the second row: its article', [tap(33, 300)], {'address': '#2/2'}),
    ('the list again by Esc', [key('Esc')], {}),
    ('the quit dialog by Esc', [key('Esc')], {}),
    ('the quit dialog answered "y"', [key('y')], {'ended': True}),
]

# The DevTools key events of the key names used above.
KEYS = {
    'Space': (' ', 'Space', 32, ' '),
    'Enter': ('Enter', 'Enter', 13, '\r'),
    'Esc': ('Escape', 'Escape', 27, ''),
    'Up': ('ArrowUp', 'ArrowUp', 38, ''),
    'Down': ('ArrowDown', 'ArrowDown', 40, ''),
    'PgUp': ('PageUp', 'PageUp', 33, ''),
    'PgDn': ('PageDown', 'PageDown', 34, ''),
    'F1': ('F1', 'F1', 112, ''),
}
for _c in 'abcdefghijklmnopqrstuvwxyz':
    KEYS[_c] = (_c, 'Key' + _c.upper(), ord(_c.upper()), _c)
for _d in '0123456789':
    KEYS[_d] = (_d, 'Digit' + _d, ord(_d), _d)


def script_lines(actions):
    """The headless script of the actions."""
    lines = []
    for action in actions:
        kind = action[0]
        if kind == 'key':
            lines.append('key ' + action[1])
        elif kind == 'pause':
            lines.append('wait %d' % round(action[1] * 1000))
        elif kind in ('click', 'tap'):
            button = action[3] if kind == 'click' else 'left'
            lines.append('click %s %d %d' % (button, action[1], action[2]))
        elif kind == 'press':
            lines += ['move %d %d' % (action[1], action[2]), 'press ' + action[3]]
        elif kind == 'release':
            # The page's release moves the pointer too, to its place on the screen shown then,
            # as a window's does; the headless host moves it only when told.
            (x, y, button, (width, height)) = action[1:]
            lines += ['move %d %d' % (x * width // 640, y * height // 480), 'release ' + button]
        elif kind == 'long_press':
            lines += ['move %d %d' % (action[1], action[2]), 'wait 500', 'press right',
                      'wait 300', 'release right']
    return lines


# --- Pictures -------------------------------------------------------------------------------

def read_png(path):
    """(width, height, RGB bytes) of an 8-bit indexed or RGB(A) PNG."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, palette = 8, b'', None
    width = height = colour_type = 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour_type = struct.unpack('>IIBB', body[:10])
            assert depth == 8, path
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
    channels = {3: 1, 2: 3, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if colour_type == 3:
        rgb = bytearray()
        for index in pixels:
            rgb += palette[3 * index:3 * index + 3]
        return width, height, bytes(rgb)
    if colour_type == 6:
        return width, height, bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
    return width, height, pixels


def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    rows = b''.join(b'\0' + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                  + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def fingerprint(rgb):
    """The FNV-1a hash of the RGB bytes, as CANVAS_FINGERPRINT computes it in the page."""
    h = 0x811C9DC5
    for b in rgb:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


CANVAS_FINGERPRINT = '''(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < d.length; i += 4) {
    h = Math.imul(h ^ d[i], 16777619); h = Math.imul(h ^ d[i + 1], 16777619);
    h = Math.imul(h ^ d[i + 2], 16777619);
  }
  return [c.width, c.height, h >>> 0];
})()'''

CANVAS_PIXELS = '''(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let i = 0, j = 0; i < d.length; i += 4) { rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }
  let s = '';
  for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [c.width, c.height, btoa(s)];
})()'''


# --- The headless host ----------------------------------------------------------------------

class Headless:
    """Runs the native reader in the headless host for the pictures the page must show."""

    def __init__(self, quintral, issue, work):
        self.quintral, self.issue, self.work = quintral, issue, work
        self.runs = 0

    def shots(self, script, words):
        """Runs the script; returns the folder of its shots."""
        self.runs += 1
        base = os.path.join(self.work, 'headless-%d' % self.runs)
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(os.path.join(base, 'run'))
        shutil.copy(self.issue, os.path.join(base, 'run', 'quintra2.dat'))
        with open(os.path.join(base, 'script.txt'), 'w') as out:
            out.write('\n'.join(script) + '\n')
        result = subprocess.run([self.quintral, '--headless', '--script', os.path.join(base, 'script.txt'),
                                 '--shots', os.path.join(base, 'shots')] + words,
                                cwd=os.path.join(base, 'run'), capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            raise RuntimeError('the headless reader failed (%d): %s' % (result.returncode, result.stderr))
        return os.path.join(base, 'shots')


# --- Chromium over the DevTools protocol --------------------------------------------------

class Browser:
    def __init__(self, chromium, work):
        self.profile = tempfile.mkdtemp(prefix='chromium-', dir=work)
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()
        args = [chromium, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--user-data-dir=' + self.profile, '--remote-debugging-pipe', 'about:blank']
        if os.geteuid() == 0:
            args.insert(1, '--no-sandbox')

        def pipes():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)
        self.log = open(os.path.join(work, 'chromium.log'), 'w')
        self.process = subprocess.Popen(args, preexec_fn=pipes, close_fds=False,
                                        stdout=self.log, stderr=self.log)
        os.close(to_r)
        os.close(from_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []

    def _read(self):
        while b'\0' not in self.buffer:
            chunk = os.read(self.from_r, 1 << 20)
            if not chunk:
                raise RuntimeError('Chromium went away (see chromium.log)')
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b'\0')
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_w, json.dumps(message).encode() + b'\0')
        while True:
            reply = self._read()
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError('%s: %s' % (method, reply['error']))
                return reply.get('result', {})
            self.events.append(reply)

    def close(self):
        try:
            self.send('Browser.close')
            self.process.wait(timeout=20)
        except Exception:
            self.process.kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab with the reader's page."""

    def __init__(self, browser, url, width, height, mobile=False):
        self.browser = browser
        context = browser.send('Target.createBrowserContext')['browserContextId']
        target = browser.send('Target.createTarget', {'url': 'about:blank', 'browserContextId': context})
        self.session = browser.send('Target.attachToTarget',
                                    {'targetId': target['targetId'], 'flatten': True})['sessionId']
        self.send('Runtime.enable')
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': 3 if mobile else 1, 'mobile': mobile})
        self.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 1})
        self.send('Page.navigate', {'url': url})

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def eval(self, expression):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True})
        if 'exceptionDetails' in result:
            raise RuntimeError('%s: %s' % (expression[:60], result['exceptionDetails'].get('text')))
        return result['result'].get('value')

    def wait_for(self, expression, timeout, what):
        end = time.time() + timeout
        while time.time() < end:
            if self.eval(expression):
                return True
            time.sleep(0.1)
        raise Failure('%s: not within %g s' % (what, timeout))

    def canvas_box(self):
        return self.eval('(() => { const b = document.getElementById("screen").getBoundingClientRect();'
                         ' return [b.left, b.top, b.width, b.height]; })()')

    def place(self, x, y):
        """The page's CSS point at the middle of picture pixel (x, y)."""
        left, top, width, height = self.canvas_box()
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480

    def mouse(self, kind, px, py, button='none', buttons=0):
        self.send('Input.dispatchMouseEvent', {'type': kind, 'x': px, 'y': py, 'button': button,
                                               'buttons': buttons, 'clickCount': 1})

    def do(self, action):
        kind = action[0]
        if kind == 'key':
            k, code, vk, text = KEYS[action[1]]
            down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': k, 'code': code,
                    'windowsVirtualKeyCode': vk}
            if text:
                down['text'] = text
            self.send('Input.dispatchKeyEvent', down)
            self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': k, 'code': code,
                                                 'windowsVirtualKeyCode': vk})
        elif kind == 'pause':
            time.sleep(action[1])
        elif kind == 'click':
            px, py = self.place(action[1], action[2])
            bit = 1 if action[3] == 'left' else 2
            self.mouse('mouseMoved', px, py)
            self.mouse('mousePressed', px, py, action[3], bit)
            time.sleep(0.05)
            self.mouse('mouseReleased', px, py, action[3], 0)
        elif kind == 'press':
            px, py = self.place(action[1], action[2])
            self.mouse('mouseMoved', px, py)
            self.mouse('mousePressed', px, py, action[3], 1 if action[3] == 'left' else 2)
        elif kind == 'release':
            px, py = self.place(action[1], action[2])
            self.mouse('mouseReleased', px, py, action[3], 0)
        elif kind == 'tap':
            px, py = self.place(action[1], action[2])
            self.send('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': px, 'y': py, 'id': 1}]})
            time.sleep(0.08)
            self.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
        elif kind == 'long_press':
            px, py = self.place(action[1], action[2])
            self.send('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': px, 'y': py, 'id': 1}]})
            time.sleep(0.8)
            self.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def start(self):
        """Waits for the page to be ready and starts the reader with a click, as a person would."""
        self.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
        px, py = self.place(320, 240)
        self.mouse('mousePressed', px, py, 'left', 1)
        self.mouse('mouseReleased', px, py, 'left', 0)
        self.wait_for('quintral.state === "running"', 10, 'the reader runs after the click')

    def text_panel(self):
        return self.eval('document.getElementById("text").textContent')

    def trace(self):
        """The trace the run wrote, once it has ended: (ms, name, arguments as written)."""
        text = self.eval('Module.FS.readFile("trace.txt", {encoding: "utf8"})') or ''
        calls = []
        for line in text.splitlines():
            parts = line.split(' ', 2)
            calls.append((float(parts[0]), parts[1], parts[2] if len(parts) > 2 else ''))
        return calls


class Failure(Exception):
    pass


# --- The checks -----------------------------------------------------------------------------

class Run:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.headless = Headless(args.quintral, args.issue, args.work)
        self.pictures = 0

    def check(self, condition, what):
        if condition:
            print('  ok: ' + what)
        else:
            print('  FAILED: ' + what)
            self.failures.append(what)

    def expect_picture(self, page, shot, what, timeout=30):
        """Waits until the canvas shows the headless host's shot."""
        width, height, rgb = read_png(shot)
        want = [width, height, fingerprint(rgb)]
        end = time.time() + timeout
        while time.time() < end:
            if page.eval(CANVAS_FINGERPRINT) == want:
                self.check(True, what + ': the canvas equals the headless shot')
                return True
            time.sleep(0.1)
        got_w, got_h, data = page.eval(CANVAS_PIXELS)
        got = base64.b64decode(data)
        self.pictures += 1
        actual = os.path.join(self.args.work, 'canvas-%d.png' % self.pictures)
        write_png(actual, got_w, got_h, got)
        differ = sum(1 for i in range(0, min(len(got), len(rgb)), 3) if got[i:i + 3] != rgb[i:i + 3])
        self.check(False, '%s: the canvas (%dx%d, kept as %s) differs from %s (%dx%d) in %d pixels'
                   % (what, got_w, got_h, actual, shot, width, height, differ))
        return False

    def expect_end(self, page, what, timeout=60):
        try:
            page.wait_for('quintral.state === "ended"', timeout, what + ': the reader ends')
        except Failure as failure:
            self.check(False, str(failure))
            return False
        self.check(page.eval('quintral.status') == 0, what + ': exit status 0')
        panel = page.text_panel()
        self.check(panel == CAPTION + '\n', what + ': the text panel shows the caption (%r)' % panel)
        return True

    def play(self, page, steps, words, lead=('wait 1500',), timeout=30):
        """Does the steps in the page and checks each against the headless host's shot after
        the same steps; the lead lines of its script stand for what the page went through
        before. Stops at the first picture that differs: the later steps build on it. True
        when every step held."""
        script = list(lead)
        for i, (_, actions, expect) in enumerate(steps):
            script += script_lines(actions)
            if not expect.get('ended'):
                script += ['wait 5000', 'shot step-%d.png' % i]
        shots = self.headless.shots(script, words)
        for i, (what, actions, expect) in enumerate(steps):
            for action in actions:
                page.do(action)
            if expect.get('ended'):
                return self.expect_end(page, what)
            if not self.expect_picture(page, os.path.join(shots, 'step-%d.png' % i), what,
                                       timeout if i == 0 else 30):
                print('  (the steps after it are left out)')
                return False
            if 'address' in expect:
                address = page.eval('location.hash')
                self.check(address == expect['address'], '%s: the address is %s (%s)'
                           % (what, expect['address'], address))
        return True


def tiles_shown(trace):
    """The intro's tiles taken out of extended memory to be shown."""
    return sum(1 for _, name, _ in trace if name == 'svga_xms_get')


def keys_typed(trace):
    return [args for _, name, args in trace if name == 'web_key_down']


def reading_run(run, browser, url, line_one):
    """With music: the intro's first line, the intro skipped by keys, the issue read by mouse,
    keys and touches, the quit dialog answered."""
    print('reading with music, at scale 2')
    page = Page(browser, url + '?trace', 1700, 1100)
    page.wait_for('window.quintral', 30, 'the page')
    left, top, width, height = page.canvas_box()
    run.check((width, height) == (1280, 960), 'the canvas is 640x480 at scale 2 (%gx%g)' % (width, height))
    page.start()
    run.expect_picture(page, line_one, 'the hold of the intro\'s first line')
    if run.play(page, BROWSER_STEPS, []):
        trace = page.trace()
        run.check(keys_typed(trace)[:2] == ['" "', '" "'],
                  'the two skip keys reached the keyboard (%s)' % keys_typed(trace)[:2])
        run.check(tiles_shown(trace) < 192, 'the logo was cut short (%d tiles)' % tiles_shown(trace))
    frames = page.eval('Module.audioFramesPulled || 0')
    state = page.eval('Module.audioContext ? Module.audioContext.state : "none"')
    run.check(frames > 0 and state == 'running', 'Web Audio pulled the music (%d frames, %s)' % (frames, state))


def pictures_run(run, browser, url, line_one, logo, logo_ms):
    """Without music: the intro's pictures as they come, to the end of the intro and the first
    page; the full screen by its button and by Alt+Enter, which the reader never sees."""
    print('the intro without music, to its end, at scale 1 and in full screen')
    page = Page(browser, url + '?nosound&trace', 1400, 1000)
    page.start()
    size = 'document.getElementById("screen").getBoundingClientRect().width'
    full = 'document.fullscreenElement && document.fullscreenElement.id === "stage"'
    run.check(page.eval(size) == 640, 'the canvas is 640x480 at scale 1 (%s wide)' % page.eval(size))
    run.expect_picture(page, line_one, 'the hold of the first line')
    px, py = page.eval('(() => { const b = document.getElementById("fullscreen").getBoundingClientRect();'
                       ' return [b.left + b.width / 2, b.top + b.height / 2]; })()')
    page.mouse('mousePressed', px, py, 'left', 1)
    page.mouse('mouseReleased', px, py, 'left', 0)
    try:
        page.wait_for(full + ' && %s === 1280' % size, 5, 'full screen by the button at scale 2')
        page.eval('document.exitFullscreen()')
        page.wait_for('!document.fullscreenElement && %s === 640' % size, 5, 'back from full screen')
        page.send('Input.dispatchKeyEvent', {'type': 'rawKeyDown', 'key': 'Enter', 'code': 'Enter',
                                             'windowsVirtualKeyCode': 13, 'modifiers': 1})
        page.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': 'Enter', 'code': 'Enter',
                                             'windowsVirtualKeyCode': 13, 'modifiers': 1})
        page.wait_for(full, 5, 'full screen by Alt+Enter')
        run.check(True, 'the full screen, by its button and by Alt+Enter, at the largest whole scale')
    except Failure as failure:
        run.check(False, str(failure))
    run.expect_picture(page, logo, 'the whole logo', timeout=60)
    steps = [('the first article after the whole intro', [], {'address': '#1/1'}),
             ('left through the quit dialog', LEAVE, {'ended': True})]
    if run.play(page, steps, ['NOSOUND'], lead=['wait %d' % logo_ms]):
        trace = page.trace()
        keys = keys_typed(trace)
        run.check(keys == ['"\\x1B"', '"\\x1B"', '"y"'],
                  'of the keys only Esc, Esc and y reached the reader, not Alt+Enter (%s)' % keys)
        mouse = [(name, args) for _, name, args in trace if name.startswith('web_mouse')]
        run.check(mouse == [], 'the click of the page\'s own button did not reach the reader (%s)' % mouse)


def phone_run(run, browser, url):
    """A phone: the canvas fills the width, taps and long presses are the mouse; the reader
    is left by touch alone."""
    print('on a phone, by touch')
    page = Page(browser, url + '?nosound&trace', 390, 844, mobile=True)
    page.wait_for('window.quintral', 30, 'the page')
    left, top, width, height = page.canvas_box()
    run.check(abs(width - 390) < 0.5 and abs(height - 292.5) < 0.5,
              'the canvas fills the width of the screen (%gx%g)' % (width, height))
    run.check(page.eval('document.documentElement.scrollWidth <= innerWidth'),
              'the page does not scroll sideways')
    run.check(page.eval('document.getElementById("screen").classList.contains("smooth")'),
              'below 1x the picture is fitted smoothly')
    page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
    page.do(tap(320, 240))
    page.wait_for('quintral.state === "running"', 10, 'a tap starts the reader')
    page.wait_for('(() => { const c = document.getElementById("screen"); return c.classList.contains("graphics"); })()',
                  20, 'the graphics mode')
    time.sleep(0.5)
    page.do(tap(100, 200))
    time.sleep(0.3)
    page.do(long_press(300, 150))
    time.sleep(0.3)
    for action in SKIP_INTRO:
        page.do(action)
    # The first article opened: a long press shows its section's list, another one the quit
    # dialog, and a tap on its Yes button (x 261..289, rows 241..259) answers it.
    page.wait_for('location.hash === "#1/1"', 30, 'the first article after the intro')
    for action in (long_press(320, 300), pause(0.5), long_press(320, 300), pause(0.5), tap(275, 250)):
        page.do(action)
    if not run.expect_end(page, 'left by touch: a long press twice and a tap on Yes'):
        return
    trace = page.trace()
    # The touches of the intro: those before its skip keys.
    first_key = min([ms for ms, name, _ in trace if name == 'web_key_down'] or [0])
    mouse = [(ms, name, args) for ms, name, args in trace if name.startswith('web_mouse') and ms < first_key]
    shapes = [name if name == 'web_mouse_moved' else args for _, name, args in mouse]
    run.check(shapes == ['web_mouse_moved', '1 1', '1 0', 'web_mouse_moved', '2 1', '2 0'],
              'during the intro, a tap is a left click and a long press the right button (%s)' % mouse)
    if len(mouse) != 6:
        return
    # The page gives touches in whole CSS pixels: a picture pixel and a half at this scale.
    for (_, _, args), (x, y) in ((mouse[0], (100, 200)), (mouse[3], (300, 150))):
        got_x, got_y = (int(v) for v in args.split(' '))
        run.check(abs(got_x - x) <= 640 / width and abs(got_y - y) <= 480 / height,
                  'the pointer went where the finger touched (%d, %d): (%d, %d)' % (x, y, got_x, got_y))
    held = mouse[4][0] - mouse[3][0]
    # Delivered as the program polls, the press comes a little after the half second and the
    # move a little after the touch; the exact mark is checked in the unit tests.
    run.check(held >= 300, 'the right button went down only after the finger was held (%.0f ms)' % held)


def setup_run(run, browser, url, line_one):
    """?setup: the set-up menu on the text panel, answered from the page's keyboard."""
    print('the sound set-up')
    page = Page(browser, url + '?setup', 1700, 1100)
    page.start()
    page.wait_for('document.getElementById("text").textContent.includes("7) No sound")', 20,
                  'the set-up menu on the text panel')
    page.do(key('7'))
    run.expect_picture(page, line_one, 'after choosing no sound: the hold of the first line')
    # No sound chosen in the menu shows what NOSOUND shows.
    run.play(page, [('the first article after the intro', SKIP_INTRO, {'address': '#1/1'}),
                    ('the set-up answered from the page, left through the quit dialog', LEAVE,
                     {'ended': True})], ['NOSOUND'])


def link_run(run, browser, url):
    """#3/2: the intro skipped by the page itself, then the article opened by its keys; the
    address follows an article opened later."""
    print('an address that names an article')
    page = Page(browser, url + '?nosound&trace#3/2', 1700, 1100)
    page.start()
    # The headless host gets the keys that the page types, as a reader would type them.
    lead = (['wait 1500'] + script_lines(SKIP_INTRO) +
            ['wait 4000', 'key 3', 'wait 2000', 'key Down', 'wait 2000', 'key Enter'])
    steps = [('article 2 of section 3, opened by the address', [], {'address': '#3/2'}),
             ('the help article by its section key', [key('7')], {'address': '#7/1'}),
             # Section 7 holds one article: Esc asks at once.
             ('left through the quit dialog', [key('Esc'), key('y')], {'ended': True})]
    if run.play(page, steps, ['NOSOUND'], lead=lead, timeout=60):
        trace = page.trace()
        typed = [args for _, name, args in trace if name == 'typed_key']
        run.check(typed[-3:] == ['"3"', '"\\x00P"', '"\\x0D"'] and all(a == '" "' for a in typed[:-3]),
                  'the page typed the keys that skip the holds, then 3, Down and Enter (%s)' % typed)
        run.check(tiles_shown(trace) < 192, 'the logo was cut short (%d tiles)' % tiles_shown(trace))


def main():
    global CAPTION
    parser = argparse.ArgumentParser()
    parser.add_argument('--web-build', required=True)
    parser.add_argument('--quintral', required=True)
    parser.add_argument('--issue', required=True)
    parser.add_argument('--texts', required=True)
    parser.add_argument('--work', required=True)
    args = parser.parse_args()
    for name in ('web_build', 'quintral', 'issue', 'texts', 'work'):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    site = os.path.join(args.web_build, 'site')
    skipped = os.path.join(args.web_build, 'skipped')
    if os.path.exists(skipped):
        print('skipped: the web page was not built: ' + open(skipped).read().strip())
        return SKIP
    if not os.path.exists(os.path.join(site, 'quintral.wasm')):
        print('skipped: no web page in %s (make web builds it)' % site)
        return SKIP
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not chromium:
        print('skipped: Chromium is not installed')
        return SKIP
    for line in open(args.texts, encoding='utf-8'):
        if line.startswith('caption '):
            CAPTION = line[len('caption '):].strip()[1:-1]

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    run = Run(args)

    # The pictures of the headless host: the hold of the first line and the whole logo, at
    # times found from a run of its own (the shots' run has the same times). The logo's last
    # tile is the last block put before the hand-over fades the screen to white.
    run.headless.shots(['wait 40000'], ['NOSOUND', '--trace', os.path.join(args.work, 'plain-trace.txt')])
    puts = []
    for line in open(os.path.join(args.work, 'plain-trace.txt')):
        ms, name = line.split(' ')[:2]
        if name == 'svga_palette_morph':
            break
        if name == 'svga_block_put':
            puts.append(float(ms))
    logo_ms = int(puts[-1]) + 500
    shots = run.headless.shots(['wait 1500', 'shot line1.png', 'wait %d' % (logo_ms - 1500), 'shot logo.png'],
                               ['NOSOUND'])
    line_one = os.path.join(shots, 'line1.png')
    logo = os.path.join(shots, 'logo.png')

    class Quiet(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{'.wasm': 'application/wasm', '.js': 'text/javascript'})

        def log_message(self, *_):
            pass

        def end_headers(self):
            self.send_header('Cache-Control', 'no-store')
            super().end_headers()

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/quintral.html' % server.server_address[1]

    browser = Browser(chromium, args.work)
    try:
        for step in (lambda: reading_run(run, browser, url, line_one),
                     lambda: pictures_run(run, browser, url, line_one, logo, logo_ms),
                     lambda: phone_run(run, browser, url),
                     lambda: setup_run(run, browser, url, line_one),
                     lambda: link_run(run, browser, url)):
            try:
                step()
            except Failure as failure:
                run.check(False, str(failure))
        errors = [e for e in browser.events if e.get('method') == 'Runtime.exceptionThrown']
        run.check(not errors, 'no script error in the page (%s)' % [json.dumps(e)[:200] for e in errors])
    finally:
        browser.close()
        server.shutdown()
    if run.failures:
        print('%d check(s) failed' % len(run.failures))
        return 1
    print('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
