#!/usr/bin/env python3
"""The reader as a web page, driven in headless Chromium as a visitor would drive it.

The page (make web) is served by a local HTTP server and opened in Chromium, which is driven
over the DevTools protocol on a pipe (--remote-debugging-pipe) with real input events: mouse
clicks, the wheel, keys and touches, at a desk and on a phone. After each reading step the
frame must be, pixel for pixel, what the headless host shows after the same input; the text
panel must show the text screen; the trace (?trace) must show the page's input as the host
delivered it; the address and the history must follow the places read; the console must stay
free of errors and warnings. Beyond the reading: nothing moves on the page from the cover to a
running reader (layout shift, at a desk and on a phone); axe-core (pinned, from the npm
registry) finds nothing in any state; the page works offline through its service worker and can
be installed; the reader's pointer is left out after a touch; the panel's 80 columns fit a
phone; the announcements while loading are few; the page without JavaScript works on a phone;
an article of the plain pages prints whole.

Exit status 0 when every check passed, 1 when one failed, 77 when the test cannot run here
(no web page was built, or no Chromium): it says why.
"""

import argparse
import base64
import functools
import gzip
import http.server
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
from issue_reading import read_article, read_entries, read_toc  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import serve as serve_module  # noqa: E402  (make serve's server)

SKIP = 77

CAPTION = None  # read from content/texts.txt

# --- The steps ------------------------------------------------------------------------------
#
# A step is a list of actions, each done in the page with real input events and written into
# the headless host's script the same way; then what must hold once the reader is at rest.
# Places are pixels of the picture (640x480).

def key(name):
    return ('key', name)

def page_key(name):
    """A key pressed while the reader must not get it: no line of the headless script."""
    return ('page_key', name)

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

def wheel(x, y, notches):
    """The mouse wheel over (x, y), toward the person by notches (away when negative)."""
    return ('wheel', x, y, notches)

def swipe(x, y, travel):
    """A finger down at (x, y) that slowly goes up by travel pixels of the picture, rests, lifts."""
    return ('swipe', x, y, travel)

def pinch(x0, x1, y):
    """Two fingers down at (x0, y) and (x1, y) that spread apart, then lift: the page's zoom."""
    return ('pinch', x0, x1, y)

def bar(label):
    """A tap on the on-screen key with that label."""
    return ('bar', label)

def history(direction, keys):
    """Back (-1) or Forward (1) in the page's history; keys: those the page types for the
    reader to get there, as the headless script presses them."""
    return ('history', direction, keys)

def address(fragment, keys):
    """An address typed into the page's address bar; the keys the page types for it."""
    return ('address', fragment, keys)

def typed(keys):
    """Keys the page types for the reader by itself (for an address that waited)."""
    return ('typed', keys)

def at_frame(*names):
    """Keys pressed together the moment the reader's next frame is shown (given by the page's
    on-screen keys from within the host's own call that shows it): the reader takes them all
    before its next retrace, so that a screen they pass is drawn but never shown by itself."""
    return ('at_frame',) + names

def host_click(x, y):
    """A left click that the host gives the reader by itself at the pixel (x, y) (for a
    picture link's button of the text)."""
    return ('host_click', x, y)


# Skipping the intro: a key cuts the hold of its first line short, a second one the logo.
SKIP_INTRO = [key('Space'), pause(1.5), key('Space')]

# Leaving from the first page: Esc shows the list of the first section (it has several
# articles), Esc there asks, "y" answers.
LEAVE = [key('Esc'), key('Esc'), key('y')]

# A step: what it shows, its actions, and what must hold once the reader is at rest: the
# frame equals the headless host's shot after the same steps, "address" is the page's address
# then, "ended" that the reader has ended instead (status 0, the caption in the text panel),
# "check" a further check of the page then.
#
# Reading the issue. Places were taken from the browser's screen (the headless shots).
BROWSER_STEPS = [
    ('the first article after the intro', SKIP_INTRO, {'address': '#1/1'}),
    # The section menu's band k covers rows 17(k-1) to 17k-1 at x 481 and right of it.
    ('section 2 chosen by a click on its band', [click(560, 25)], {'address': '#2'}),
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
    ('a long press: the article list, the article read marked', [long_press(320, 300)], {'address': '#2'}),
    # The list of 3 rows has its row k at y 225 + 30 k; a click must land on a pixel of the
    # title: (33, 300) is on the stem of the "M" of row 2.
    ('a tap on the title of the second row: its article', [tap(33, 300)], {'address': '#2/2'}),
    ('the wheel over the article: three steps a notch', [wheel(400, 300, 2), wheel(400, 300, -1)], {}),
    ('the list again by Esc', [key('Esc')], {'address': '#2'}),
    ('the quit dialog by Esc', [key('Esc')], {}),
]

# The DevTools key events of the key names used above: key, code, Windows key code, text.
KEYS = {
    'Space': (' ', 'Space', 32, ' '),
    'Enter': ('Enter', 'Enter', 13, '\r'),
    'Esc': ('Escape', 'Escape', 27, ''),
    'Tab': ('Tab', 'Tab', 9, ''),
    'Backspace': ('Backspace', 'Backspace', 8, ''),
    'Up': ('ArrowUp', 'ArrowUp', 38, ''),
    'Down': ('ArrowDown', 'ArrowDown', 40, ''),
    'PgUp': ('PageUp', 'PageUp', 33, ''),
    'PgDn': ('PageDown', 'PageDown', 34, ''),
    'Home': ('Home', 'Home', 36, ''),
    'End': ('End', 'End', 35, ''),
}
for _n in range(1, 13):
    KEYS['F%d' % _n] = ('F%d' % _n, 'F%d' % _n, 111 + _n, '')
for _c in 'abcdefghijklmnopqrstuvwxyz':
    KEYS[_c] = (_c, 'Key' + _c.upper(), ord(_c.upper()), _c)
for _d in '0123456789':
    KEYS[_d] = (_d, 'Digit' + _d, ord(_d), _d)

# The key bar's labels of the key names.
BAR_LABELS = {'Esc': 'Esc', 'Space': 'Space', 'Enter': 'Enter', 'Up': '\u2191', 'Down': '\u2193',
              'PgUp': 'PgUp', 'PgDn': 'PgDn'}


def script_lines(actions, page):
    """The headless script of the actions (page: where they are done, for the swipes' places)."""
    lines = []
    for action in actions:
        kind = action[0]
        if kind == 'key':
            lines.append('key ' + action[1])
        elif kind == 'bar':
            label = action[1]
            lines.append('key ' + next((k for k, v in BAR_LABELS.items() if v == label), label))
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
        elif kind == 'wheel':
            name = 'Down' if action[3] > 0 else 'Up'
            lines += ['move %d %d' % (action[1], action[2])] + ['key ' + name] * (3 * abs(action[3]))
        elif kind == 'swipe':
            # The pointer goes where the finger came down; then one Down for each 5 pixels.
            points, steps = page.swipe_plan(action)
            lines += ['move %d %d' % page.picture_point(*points[0])] + ['key Down'] * steps
        elif kind == 'pinch':
            # The first finger moves the pointer; the two then are the page's.
            lines.append('move %d %d' % page.picture_point(*page.place(action[1], action[3])))
        elif kind == 'at_frame':
            lines += ['key ' + name for name in action[1:]]
        elif kind in ('history', 'address', 'typed'):
            for name in action[-1]:
                lines += ['key ' + name, 'wait 500']
        elif kind == 'host_click':
            lines += ['move %d %d' % (action[1], action[2]), 'press left', 'release left']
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
    """The FNV-1a hash of the RGB bytes, as FRAME_FINGERPRINT computes it in the page."""
    h = 0x811C9DC5
    for b in rgb:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


# The reader's frame, at its mode's size, before the page scales it to the screen.
FRAME_FINGERPRINT = '''(() => {
  const c = quintral.frame;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < d.length; i += 4) {
    h = Math.imul(h ^ d[i], 16777619); h = Math.imul(h ^ d[i + 1], 16777619);
    h = Math.imul(h ^ d[i + 2], 16777619);
  }
  return [c.width, c.height, h >>> 0];
})()'''

FRAME_PIXELS = '''(() => {
  const c = quintral.frame;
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
    """One tab with the reader's page. before: scripts run in every document before its own;
    script=False: the page without JavaScript."""

    def __init__(self, browser, url, width, height, mobile=False, touch=False, before=(), script=True,
                 own_context=True):
        self.browser = browser
        where = {'url': 'about:blank'}
        if own_context:  # a context of its own, with its own cache, storage and service workers
            where['browserContextId'] = browser.send('Target.createBrowserContext')['browserContextId']
        target = browser.send('Target.createTarget', where)
        self.target = target['targetId']
        self.session = browser.send('Target.attachToTarget',
                                    {'targetId': self.target, 'flatten': True})['sessionId']
        self.send('Runtime.enable')
        self.send('Log.enable')
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': 3 if mobile else 1, 'mobile': mobile})
        if mobile or touch:
            self.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        if not script:
            self.send('Emulation.setScriptExecutionDisabled', {'value': True})
        if before:
            self.send('Page.enable')
        for source in before:
            self.send('Page.addScriptToEvaluateOnNewDocument', {'source': source})
        self.send('Page.navigate', {'url': url})

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def eval(self, expression):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True})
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

    def box(self, element_id):
        return self.eval('(() => { const b = document.getElementById("%s").getBoundingClientRect();'
                         ' return [b.left, b.top, b.width, b.height]; })()' % element_id)

    def canvas_box(self):
        return self.box('screen')

    def place(self, x, y):
        """The page's CSS point at the middle of picture pixel (x, y)."""
        left, top, width, height = self.canvas_box()
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480

    def middle(self, element_id):
        left, top, width, height = self.box(element_id)
        return left + width / 2, top + height / 2

    def mouse(self, kind, px, py, button='none', buttons=0, **more):
        event = {'type': kind, 'x': px, 'y': py, 'button': button, 'buttons': buttons, 'clickCount': 1}
        event.update(more)
        self.send('Input.dispatchMouseEvent', event)

    def click_at(self, px, py):
        self.mouse('mousePressed', px, py, 'left', 1)
        self.mouse('mouseReleased', px, py, 'left', 0)

    def touch(self, kind, points):
        self.send('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})

    def tap_at(self, px, py, hold=0.08):
        self.touch('touchStart', [{'x': px, 'y': py, 'id': 1}])
        time.sleep(hold)
        self.touch('touchEnd', [])

    def press_key(self, name, modifiers=0):
        k, code, vk, text = KEYS[name]
        down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': k, 'code': code,
                'windowsVirtualKeyCode': vk, 'modifiers': modifiers}
        if text:
            down['text'] = text
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': k, 'code': code,
                                             'windowsVirtualKeyCode': vk, 'modifiers': modifiers})

    def picture_point(self, px, py):
        """The picture pixel that the host makes of a touch at the CSS point (px, py): the
        page gives touches in whole CSS pixels from the canvas's corner."""
        left, top, width, height = self.canvas_box()
        to_picture = lambda v, origin, extent, size: min(size - 1, max(0, math.floor((int(v) - origin) * size / extent)))
        return to_picture(px, left, width, 640), to_picture(py, top, height, 480)

    def swipe_plan(self, action):
        """The CSS points of a swipe, whole as the page gives them, and the steps it scrolls:
        one for each 5 pixels of the picture that the finger travels."""
        _, x, y, travel = action
        height = self.canvas_box()[3]
        px, py = self.place(x, y)
        points = [(int(px), int(py - travel * height / 480 * i / 10)) for i in range(11)]
        steps = math.trunc((points[0][1] - points[-1][1]) * 480 / height / 5)
        return points, steps

    def do(self, action):
        kind = action[0]
        if kind in ('key', 'page_key'):
            self.press_key(action[1])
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
            self.tap_at(*self.place(action[1], action[2]))
        elif kind == 'long_press':
            self.tap_at(*self.place(action[1], action[2]), hold=0.8)
        elif kind == 'wheel':
            px, py = self.place(action[1], action[2])
            self.mouse('mouseMoved', px, py)
            self.mouse('mouseWheel', px, py, deltaX=0, deltaY=100 * action[3])
            time.sleep(0.2)
        elif kind == 'swipe':
            points = self.swipe_plan(action)[0]
            self.touch('touchStart', [{'x': points[0][0], 'y': points[0][1], 'id': 1}])
            for px, py in points[1:]:
                time.sleep(0.05)
                self.touch('touchMove', [{'x': px, 'y': py, 'id': 1}])
            time.sleep(0.3)
            self.touch('touchEnd', [])
        elif kind == 'pinch':
            _, x0, x1, y = action
            a, b = self.place(x0, y), self.place(x1, y)
            self.touch('touchStart', [{'x': a[0], 'y': a[1], 'id': 1}, {'x': b[0], 'y': b[1], 'id': 2}])
            for i in range(1, 6):
                time.sleep(0.05)
                self.touch('touchMove', [{'x': a[0] - 8 * i, 'y': a[1], 'id': 1},
                                         {'x': b[0] + 8 * i, 'y': b[1], 'id': 2}])
            self.touch('touchEnd', [])
        elif kind == 'history':
            self.eval('history.go(%d)' % action[1])
        elif kind == 'address':
            self.eval('location.hash = %s' % json.dumps(action[1]))
        elif kind == 'at_frame':
            # A frame of the same picture, made by the pointer left out and drawn again.
            keys = [[KEYS[name][1], KEYS[name][0]] for name in action[1:]]
            self.eval('''(keys => new Promise(done => {
              const layout = quintral.layout, host = quintral.host;
              layout.show = function () {
                delete layout.show;
                layout.show.apply(layout, arguments);
                for (const [code, key] of keys) { host.screenKey(code, key, true); host.screenKey(code, key, false); }
                done();
              };
              host.pointerDrawn(false);
              host.pointerDrawn(true);
            }))(%s)''' % json.dumps(keys))
        elif kind == 'bar':
            index = self.eval('[...document.querySelectorAll("#keybar .key")].findIndex(k => k.textContent === %s)'
                              % json.dumps(action[1]))
            px, py = self.eval('(() => { const b = document.querySelectorAll("#keybar .key")[%d]'
                               '.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()'
                               % index)
            self.tap_at(px, py)

    def start(self, button='without-music', how='click'):
        """Waits for the page to be ready and starts the reader by one of its two buttons: a
        click, a tap, or the keyboard (Tab until the button has the focus, then Enter)."""
        self.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
        if how == 'click':
            self.click_at(*self.middle(button))
        elif how == 'tap':
            self.tap_at(*self.middle(button))
        else:
            for _ in range(12):
                if self.eval('document.activeElement.id') == button:
                    break
                self.press_key('Tab')
            self.press_key('Enter')
        self.wait_for('quintral.state === "running"', 10, 'the reader runs after the start')

    def text_panel(self):
        return self.eval('document.getElementById("text").textContent')

    def trace(self):
        """The trace the run wrote (?trace): (ms, name, arguments as written)."""
        text = self.eval('quintral.module.FS.readFile("trace.txt", {encoding: "utf8"})') or ''
        calls = []
        for line in text.splitlines():
            parts = line.split(' ', 2)
            if len(parts) < 2:
                continue  # the line being written
            calls.append((float(parts[0]), parts[1], parts[2] if len(parts) > 2 else ''))
        return calls

    def console_problems(self):
        """The errors and warnings of the page's console, and its uncaught exceptions."""
        problems = []
        for e in self.browser.events:
            if e.get('sessionId') != self.session:
                continue
            method, params = e.get('method'), e.get('params', {})
            if method == 'Runtime.consoleAPICalled' and params.get('type') in ('warning', 'error', 'assert'):
                problems.append(' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', [])))
            elif method == 'Log.entryAdded' and params['entry'].get('level') in ('warning', 'error'):
                problems.append(params['entry'].get('text', ''))
            elif method == 'Runtime.exceptionThrown':
                problems.append(json.dumps(params)[:300])
        return problems

    def close(self):
        self.browser.send('Target.closeTarget', {'targetId': self.target})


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
        """Waits until the reader's frame shows the headless host's shot."""
        width, height, rgb = read_png(shot)
        want = [width, height, fingerprint(rgb)]
        end = time.time() + timeout
        while time.time() < end:
            if page.eval(FRAME_FINGERPRINT) == want:
                self.check(True, what + ': the frame equals the headless shot')
                return True
            time.sleep(0.1)
        got_w, got_h, data = page.eval(FRAME_PIXELS)
        got = base64.b64decode(data)
        self.pictures += 1
        actual = os.path.join(self.args.work, 'frame-%d.png' % self.pictures)
        write_png(actual, got_w, got_h, got)
        differ = sum(1 for i in range(0, min(len(got), len(rgb)), 3) if got[i:i + 3] != rgb[i:i + 3])
        self.check(False, '%s: the frame (%dx%d, kept as %s) differs from %s (%dx%d) in %d pixels'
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
        shown = page.eval('document.getElementById("end").hidden ? null : document.getElementById("caption").textContent')
        self.check(shown == CAPTION, what + ': the screen shows the caption, and Read again (%r)' % shown)
        return True

    def expect_clean_console(self, page, what):
        # The test reads the frame back ten times a second, which the page itself never does.
        problems = [p for p in page.console_problems() if 'willReadFrequently' not in p]
        self.check(not problems, what + ': no error or warning in the console (%s)' % problems[:3])

    def play(self, page, steps, words, lead=('wait 1500',), timeout=30):
        """Does the steps in the page and checks each against the headless host's shot after
        the same steps; the lead lines of its script stand for what the page went through
        before. Stops at the first picture that differs: the later steps build on it. Returns
        the shots' folder when every step held, None otherwise."""
        script = list(lead)
        for i, (_, actions, expect) in enumerate(steps):
            script += script_lines(actions, page)
            if not expect.get('ended'):
                script += ['wait 5000', 'shot step-%d.png' % i]
        shots = self.headless.shots(script, words)
        for i, (what, actions, expect) in enumerate(steps):
            for action in actions:
                page.do(action)
            if expect.get('ended'):
                return shots if self.expect_end(page, what) else None
            if not self.expect_picture(page, os.path.join(shots, 'step-%d.png' % i), what,
                                       timeout if i == 0 else 30):
                print('  (the steps after it are left out)')
                return None
            if 'address' in expect:
                try:
                    page.wait_for('location.hash === %s' % json.dumps(expect['address']), 5, what)
                except Failure:
                    pass
                address = page.eval('location.hash')
                self.check(address == expect['address'], '%s: the address is %s (%s)'
                           % (what, expect['address'], address))
            if 'check' in expect:
                expect['check'](page)
        return shots


def tiles_shown(trace):
    """The intro's tiles taken out of extended memory to be shown."""
    return sum(1 for _, name, _ in trace if name == 'svga_xms_get')


def keys_typed(trace):
    """The keys of the page's input (its keyboard and on-screen keys) handed to the reader."""
    return [args for _, name, args in trace if name == 'web_key_down']


def keys_typed_for_reader(trace):
    """The keys typed for the reader by the host (an address's, a text line's, the intro's skip)."""
    return [args for _, name, args in trace if name == 'typed_key']


# --- The runs -------------------------------------------------------------------------------

def cover_run(run, browser, url, logo, fail):
    """Before the start: the cover at once, its picture the headless reader's own logo, what
    the issue is, the download's size, how to read it and the two buttons; the page's head; a
    failed download says why and tries again; the compressed copies beside the large files."""
    print('the cover')
    page = Page(browser, url, 1366, 657)
    page.wait_for('document.readyState === "complete"', 30, 'the page loads')
    shown = page.eval('(() => { const c = document.getElementById("cover"); const b = c.getBoundingClientRect();'
                      ' return c.complete && c.naturalWidth === 640 && !c.hidden && b.width > 0; })()')
    run.check(shown, 'the cover picture shows before anything runs')
    site = os.path.join(run.args.web_build, 'site')
    run.check(read_png(os.path.join(site, 'cover.png')) == read_png(logo),
              'the cover is the headless reader\'s shot of the whole logo, pixel for pixel')
    about = page.eval('document.getElementById("about").textContent')
    run.check(page.eval('document.querySelector("h1").textContent') == 'Quintral issue 2' and
              'disk magazine' in about and re.search(r'\d+\.\d MB', about) and 'phone' in about and 'F1' in about,
              'the cover says what the issue is, its download, and how to read it at a desk and on a phone')
    head = page.eval('''(() => ({
        description: document.querySelector('meta[name=description]').content,
        icon: document.querySelector('link[rel=icon]').href,
        manifest: document.querySelector('link[rel=manifest]').href,
        preview: document.querySelector('meta[property="og:image"]').content,
        noscript: document.querySelector('noscript').textContent}))()''')
    fetched = page.eval('''Promise.all([%s, %s].map(u => fetch(u).then(r => r.ok ? r.blob() : null)))
                             .then(b => b.map(x => x && x.size))''' % (json.dumps(head['icon']), json.dumps(head['manifest'])))
    run.check(len(head['description']) > 40 and head['preview'] == 'cover.png' and 'JavaScript' in head['noscript']
              and 'text/index.html' in head['noscript'],
              'the head has a description and a preview picture; without JavaScript the page says what it needs')
    manifest = json.load(open(os.path.join(site, 'quintral.webmanifest')))
    run.check(fetched is not None and all(fetched) and manifest['icons'] and manifest['start_url'] == 'quintral.html',
              'the icon and the web app manifest are served (%s)' % fetched)
    page.wait_for('quintral.state === "ready"', 60, 'the page is ready')
    buttons = page.eval('[...document.querySelectorAll("#start button")].filter(b => b.offsetParent && !b.disabled)'
                        '.map(b => b.textContent)')
    run.check(buttons == ['Read with music', 'Read without music'],
              'once loaded: the two buttons, and no start by any other key or click (%s)' % buttons)
    # Before the key: a Space is the page's, which scrolls it.
    if run.args.cover_screenshot:
        picture = page.send('Page.captureScreenshot', {'format': 'png'})['data']
        with open(run.args.cover_screenshot, 'wb') as out:
            out.write(base64.b64decode(picture))
        print('  (the cover as a visitor sees it: %s)' % run.args.cover_screenshot)
    page.press_key('Space')
    page.click_at(*page.middle('cover'))
    time.sleep(0.3)
    run.check(page.eval('quintral.state') == 'ready', 'a key or a click on the cover starts nothing')
    run.check(page.eval('document.getElementById("progress").hidden') and
              'Ready' in page.eval('document.getElementById("status").textContent'), 'the progress bar is done')
    run.expect_clean_console(page, 'the cover')
    page.close()

    print('a download that fails')
    fail.add('/quintral.wasm')
    page = Page(browser, url, 1366, 657)
    try:
        page.wait_for('window.quintral && quintral.state === "failed"', 30, 'the page gives up')
        problem = page.eval('document.getElementById("problem").textContent')
        way_on = page.eval('(() => { const p = document.getElementById("retry-or-read"); return p.hidden ? null :'
                           ' [p.querySelector("button").textContent, p.querySelector("a").getAttribute("href")]; })()')
        run.check('quintral.wasm: 404' in problem and way_on == ['Try again', 'text/index.html'],
                  'it says why, and offers to try again or to read the issue as plain pages (%r, %s)'
                  % (problem, way_on))
        fail.discard('/quintral.wasm')
        page.click_at(*page.middle('retry'))
        page.wait_for('quintral.state === "ready"', 60, 'tried again, the page is ready')
        run.check(True, 'tried again, the page is ready to start')
    except Failure as failure:
        run.check(False, str(failure))
    finally:
        fail.discard('/quintral.wasm')
    page.close()

    page = Page(browser, url, 1366, 657)
    page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
    served = page.eval('''fetch('quintral.wasm', {method: 'HEAD'}).then(r => [r.headers.get('Content-Type'),
        r.headers.get('Cache-Control'), !!r.headers.get('ETag'),
        performance.getEntriesByName(new URL('quintral.wasm', location).href).map(e => e.encodedBodySize < e.decodedBodySize)])''')
    run.check(served[0] == 'application/wasm' and served[1] == 'no-cache' and served[2] and served[3] == [True],
              'make serve\'s server sends the WebAssembly as application/wasm, compressed, revalidated (%s)' % served)
    page.close()
    same = all(gzip.decompress(open(os.path.join(site, name + '.gz'), 'rb').read()) ==
               open(os.path.join(site, name), 'rb').read() for name in ('quintral.wasm', 'quintral.js', 'quintra2.dat'))
    run.check(same, 'make web wrote a .gz beside each large file')


# The window, whether a phone's, the screen's least height and where the side panel is.
LAYOUTS = [
    ((1366, 657), False, 560, 'beside'),
    ((1536, 730), False, 630, 'beside'),
    ((1920, 969), False, 880, 'beside'),
    ((1024, 768), False, 680, 'below'),
    ((390, 844), True, 292, 'below'),
    ((844, 390), True, 300, 'beside'),
]


# The page's controls and links smaller than 44x44 CSS pixels (a finger's target), those seen:
# the link words within an article's lines aside (words of its text), and a check box whose
# label is the target.
SMALL_TARGETS = '''[...document.querySelectorAll('button, a[href], input, summary, select, textarea, label.wrap')]
  .filter(e => e.offsetParent && getComputedStyle(e).visibility !== 'hidden' && !e.closest('#article-lines'))
  .filter(e => !(e.type === 'checkbox' && e.closest('label')))
  .map(e => [e.id || e.textContent.trim().slice(0, 20) || e.tagName, e.getBoundingClientRect()])
  .filter(([, b]) => b.width < 43.5 || b.height < 43.5)
  .map(([name, b]) => name + ' ' + Math.round(b.width) + 'x' + Math.round(b.height))'''


def layout_run(run, browser, url):
    """The screen fills the space the window gives it, 4:3, the side panel beside or below."""
    print('the screen in windows of several sizes')
    for (width, height), mobile, least, panel in LAYOUTS:
        page = Page(browser, url, width, height, mobile=mobile)
        page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
        left, top, w, h = page.box('cover')
        p_left, p_top = page.box('panel')[:2]
        fits = left >= 0 and top >= 0 and left + w <= width + 0.5 and top + h <= height + 0.5
        beside = p_left >= left + w - 1 and p_top < top + h
        # 4:3 in whole pixels, as the window host rounds it: within half a pixel of height.
        run.check(abs(w * 3 - h * 4) <= 2 and h >= least and fits and (beside == (panel == 'beside')),
                  '%dx%d%s: the screen %gx%g, the panel %s' % (width, height, ' (a phone)' if mobile else '',
                                                            w, h, 'beside it' if beside else 'below it'))
        rows = page.eval('[...document.querySelectorAll("header h1, header button, header input")]'
                         '.filter(e => e.offsetParent).map(e => { const b = e.getBoundingClientRect();'
                         ' return [b.top + b.height / 2, b.right]; })')
        run.check(rows and max(r[0] for r in rows) - min(r[0] for r in rows) < 1 and max(r[1] for r in rows) <= width,
                  '%dx%d: the header\'s controls in one row, within the width' % (width, height))
        run.check(page.eval('document.getElementById("keybar").hidden'), '%dx%d: no key bar on the cover' % (width, height))
        if mobile:
            small = page.eval(SMALL_TARGETS)
            run.check(not small, '%dx%d: every control and link at least 44x44 CSS pixels (%s)' % (width, height, small[:4]))
        if mobile and width < height:
            run.check(abs(w - width) < 0.5 and page.eval('document.documentElement.scrollWidth <= innerWidth'),
                      'on a phone the screen fills the width, and the page does not scroll sideways')
            zoom = page.eval('document.querySelector("meta[name=viewport]").content')
            run.check('user-scalable=no' not in zoom and 'maximum-scale' not in zoom,
                      'the page may be zoomed (%s)' % zoom)
        page.close()


def reading_run(run, browser, url, line_one):
    """With music, on a desk's touch screen: the intro's first line, the intro skipped by keys,
    the issue read by mouse, keys, the wheel and touches; the page's mute and volume; the music
    suspended while the tab is hidden; the quit answered, the audio closed."""
    print('reading with music, at scale 2')
    # The side panel (280 pixels and three gaps of 8) beside a screen of 1280 pixels across: the
    # page 1584 pixels wide (it never scrolls beside the panel), the height to spare.
    page = Page(browser, url + '?trace', 1584, 1100, touch=True)
    page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
    page.start('with-music')
    run.check(not page.eval('document.getElementById("keybar").hidden'),
              'on a touch screen the on-screen keys show once the reader runs')
    page.click_at(*page.middle('keys-toggle'))
    run.check(page.eval('document.getElementById("keybar").hidden'), 'the Keys button hides them')
    page.eval('document.getElementById("screen").focus()')
    left, top, width, height = page.canvas_box()
    backing = page.eval('[document.getElementById("screen").width, document.getElementById("screen").height,'
                        ' document.getElementById("screen").classList.contains("smooth")]')
    run.check((width, height) == (1280, 960) and backing == [1280, 960, False],
              'the screen is 640x480 at scale 2, drawn as it is (%gx%g, %s)' % (width, height, backing))
    run.expect_picture(page, line_one, 'the hold of the intro\'s first line')
    def pointer(left_out):
        def check(p):
            box = p.eval(POINTER_BOX)
            run.check((box is not None) == left_out, ('after a tap the picture shown leaves out the reader\'s pointer (%s)'
                       if left_out else 'once the mouse moves, the pointer is shown again (%s)') % box)
        return check
    checks = {'a tap on the title': pointer(True), 'the wheel over': pointer(False),
              'the picture link pressed': lambda p: axe_check(run, p, 'a picture'),
              'the quit dialog by Esc': lambda p: axe_check(run, p, 'the quit question')}
    steps = [(what, actions, dict(expect, **{'check': c for k, c in checks.items() if what.startswith(k)}))
             for what, actions, expect in BROWSER_STEPS]
    if not run.play(page, steps, []):
        page.close()
        return
    status = lambda: page.eval('document.getElementById("status").textContent')
    frames = page.eval('quintral.audio.framesPulled')
    state = page.eval('quintral.audio.context.state')
    run.check(frames > 0 and state == 'running' and status() == 'Reading, with music',
              'the worklet plays the music (%d frames, %s, "%s")' % (frames, state, status()))
    page.click_at(*page.middle('mute'))
    muted = page.eval('[quintral.audio.gain.gain.value, document.getElementById("mute").getAttribute("aria-pressed")]')
    run.check(muted == [0, 'true'] and status() == 'Reading, with music (muted)',
              'the page\'s mute silences it (%s, "%s")' % (muted, status()))
    page.click_at(*page.middle('mute'))
    page.eval('(() => { const v = document.getElementById("volume"); v.value = 50;'
              ' v.dispatchEvent(new Event("input")); })()')
    gain = page.eval('quintral.audio.gain.gain.value')
    run.check(abs(gain - 0.25) < 1e-6, 'the page\'s volume sets its gain (%g at half way)' % gain)
    hide = '''(hidden => {
        Object.defineProperty(document, 'visibilityState', {value: hidden ? 'hidden' : 'visible', configurable: true});
        Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      })(%s)'''
    try:
        page.eval(hide % 'true')
        page.wait_for('quintral.audio.context.state === "suspended"', 5, 'the audio suspended in a hidden tab')
        page.eval(hide % 'false')
        page.wait_for('quintral.audio.context.state === "running" && quintral.audio.live()', 5,
                      'the audio resumed with the tab')
        run.check(True, 'the audio is suspended while the tab is hidden and resumes with it')
    except Failure as failure:
        run.check(False, str(failure))
    page.eval('window.musicContext = quintral.audio.context')
    # The page's own buttons had the keys: a click on the screen (outside the dialog's buttons,
    # which is nothing to it) gives them back.
    page.do(click(600, 440))
    page.do(key('y'))
    if run.expect_end(page, 'the quit dialog answered "y"'):
        run.check(page.eval('musicContext.state') == 'closed', 'the audio is closed at the end')
        trace = page.trace()
        run.check(keys_typed(trace)[:2] == ['" "', '" "'],
                  'the two skip keys reached the keyboard, the start click nothing (%s)' % keys_typed(trace)[:2])
        run.check(tiles_shown(trace) < 192, 'the logo was cut short (%d tiles)' % tiles_shown(trace))
    run.expect_clean_console(page, 'a whole reading with music')
    # The volume set above is kept for the next visit: the page loaded again starts at it.
    page.eval('window.beforeReload = true')
    page.send('Page.reload', {'ignoreCache': False})
    try:
        page.wait_for('!window.beforeReload && document.readyState === "complete"'
                      ' && document.getElementById("volume").value === "50"', 30, 'the volume kept for the next visit')
        run.check(True, 'the page\'s volume is kept for the next visit')
    except Failure as failure:
        run.check(False, str(failure))
    page.close()


def pictures_run(run, browser, url, line_one, logo, logo_ms):
    """Without music: the intro's pictures as they come, to the end of the intro and the first
    page, drawn sharp at a size between whole scales; the full screen by its button, reached
    and pressed by the keyboard, and by Alt+Enter, which the reader never sees; read again."""
    print('the intro without music, to its end, between whole scales and in full screen')
    page = Page(browser, url + '?nosound&trace', 1400, 1000)
    page.start('without-music')
    screen = 'document.getElementById("screen")'
    size = screen + '.getBoundingClientRect().width'
    full = 'document.fullscreenElement && document.fullscreenElement.id === "stage-column"'
    shape = page.eval('[%s, %s.width, %s.height, %s.classList.contains("smooth")]' % (size, screen, screen, screen))
    run.check(1000 < shape[0] < 1280 and shape[1:] == [1280, 960, True],
              'between scales the frame is drawn at twice its size and scaled down smoothly (%s)' % shape)
    run.expect_picture(page, line_one, 'the hold of the first line')
    try:
        page.press_key('Tab', modifiers=8)  # Shift: back from the screen to the header's last button
        focused = page.eval('[document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]')
        run.check(focused[0] == 'fullscreen' and focused[1] != 'none',
                  'the page\'s buttons take the focus by the keyboard and show it (%s)' % focused)
        page.press_key('Enter')
        # The window host's rule: the whole height at 4:3 (1333x1000 in a screen of 1400x1000).
        whole_height = ('Math.min(document.documentElement.clientWidth,'
                         ' Math.floor((8 * document.documentElement.clientHeight + 3) / 6))')
        page.wait_for(full + ' && %s === %s' % (size, whole_height), 5, 'full screen by the button: the whole height')
        page.eval('document.exitFullscreen()')
        page.wait_for('!document.fullscreenElement && %s < 1280' % size, 5, 'back from full screen')
        page.press_key('Tab')
        run.check(page.eval('document.activeElement.id') == 'screen', 'Tab brings the focus back to the screen')
        page.press_key('Enter', modifiers=1)
        page.wait_for(full, 5, 'full screen by Alt+Enter')
        run.check(True, 'the full screen, by its button (Enter) and by Alt+Enter, the screen its whole height')
    except Failure as failure:
        run.check(False, str(failure))
    run.expect_picture(page, logo, 'the whole logo', timeout=60)
    # The list is seen before the quit question: the address names the place last shown, and a
    # reader quick enough takes both Escs within one frame.
    steps = [('the first article after the whole intro', [], {'address': '#1/1'}),
             ('its list by Esc', [key('Esc')], {'address': '#1'}),
             ('left through the quit dialog', [key('Esc'), key('y')], {'ended': True})]
    if run.play(page, steps, ['NOSOUND'], lead=['wait %d' % logo_ms]):
        trace = page.trace()
        keys = keys_typed(trace)
        run.check(keys == ['"\\x1B"', '"\\x1B"', '"y"'],
                  'of the keys only Esc, Esc and y reached the reader, not Tab, Enter or Alt+Enter (%s)' % keys)
        mouse = [(name, args) for _, name, args in trace if name.startswith('web_mouse')]
        run.check(mouse == [], 'the click of the page\'s own button did not reach the reader (%s)' % mouse)
        # The address names the list left last: read again, the page types its way there.
        page.eval('window.sameDocument = true')
        page.press_key('Enter')  # the focus is on Read again
        try:
            page.wait_for('quintral.state === "running"', 10, 'Read again starts the reader')
            page.wait_for('quintral.view === "list" && location.hash === "#1"', 60, 'read again to #1')
            again = [name for _, name, _ in page.trace()]
            fresh = [page.eval('window.sameDocument === true'), 'Microsoft Mouse detected.' in page.text_panel(),
                     'svga_set_mode_640x480' in again, 'typed_key' in again]
            run.check(all(fresh), 'read again, without reloading the page: afresh from the start-up report, the '
                      'intro skipped by the page on the way to the address (%s)' % fresh)
        except Failure as failure:
            run.check(False, str(failure))
    run.expect_clean_console(page, 'the whole intro without music')
    page.close()


# Where the picture shown differs from the reader's frame, and the box of the pointer left out
# of it: [x0, y0, x1, y1, left, top]; null while it shows the frame as it is.
POINTER_BOX = '''(() => {
  const l = quintral.layout;
  if (!l.patch) return null;
  const w = l.frame.width, h = l.frame.height;
  const a = l.frame.getContext('2d').getImageData(0, 0, w, h).data, b = l.shown.getContext('2d').getImageData(0, 0, w, h).data;
  let x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
    const x = (i / 4) % w, y = Math.floor(i / 4 / w);
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  return [x0, y0, x1, y1, l.patch.left, l.patch.top];
})()'''


def phone_run(run, browser, url, line_one):
    """A phone: started by a tap, taps and long presses are the mouse, two fingers the page's
    zoom, the on-screen keys skip the intro, a swipe scrolls the article; left by touch alone."""
    print('on a phone, by touch')
    page = Page(browser, url + '?nosound&trace', 390, 844, mobile=True)
    page.start('without-music', how='tap')
    shape = page.eval('(() => { const c = document.getElementById("screen"); const b = c.getBoundingClientRect();'
                      ' return [b.width, c.width, c.classList.contains("smooth")]; })()')
    run.check(shape == [390, 1280, True], 'the screen fills the width, drawn sharp from twice its size (%s)' % shape)
    run.expect_picture(page, line_one, 'the hold of the first line')
    run.check(page.eval('!document.getElementById("contents-box").open'),
              'the table of contents is collapsed on a phone until opened')
    # Seen after the page's own handlers: whether they left the fingers' moves to the browser.
    page.eval('''window.touchMoves = [];
      addEventListener("touchmove", e => touchMoves.push([e.touches.length, e.defaultPrevented]));''')
    intro = [tap(100, 200), long_press(300, 150), pinch(250, 390, 240)]
    for action in intro:
        page.do(action)
        time.sleep(0.3)
    zoom = page.eval('visualViewport.scale')
    run.check(zoom > 1.2, 'two fingers spread apart over the screen zoom the page (%.2f)' % zoom)
    page.send('Emulation.setPageScaleFactor', {'pageScaleFactor': 1})
    lead = ['wait 1500'] + script_lines(intro, page)

    def reading_on_a_phone(p):
        """The key bar's keys, the panel's 80 columns, every target, axe."""
        keys = p.eval('[...document.querySelectorAll("#keybar .key")].filter(k => getComputedStyle(k).visibility !== "hidden")'
                      '.map(k => k.getBoundingClientRect()).map(b => [b.width, b.height])')
        run.check(len(keys) >= 23 and all(kw >= 44 and kh >= 44 for kw, kh in keys),
                  'the on-screen keys show while the reader runs, each at least 44 CSS pixels each way (%d keys)' % len(keys))
        try:
            p.wait_for('!document.getElementById("article-text").hidden', 10, 'the article in the panel')
        except Failure as failure:
            run.check(False, str(failure))
            return
        fit = p.eval('''(() => { const pre = document.getElementById('article-lines');
            const probe = document.createElement('span'); probe.textContent = 'M'.repeat(80); probe.style.whiteSpace = 'pre';
            pre.appendChild(probe); const wide = probe.getBoundingClientRect().width; probe.remove();
            return [pre.scrollWidth <= pre.clientWidth, wide <= pre.clientWidth, Math.round(wide), pre.clientWidth,
                    document.documentElement.scrollWidth <= innerWidth]; })()''')
        run.check(fit[0] and fit[1] and fit[4], 'at 390 px the panel\'s 80 columns fit its width, no sideways scroll (%s)' % fit)
        p.tap_at(*p.eval('(b => [b.left + b.width / 2, b.top + b.height / 2])(document.querySelector("#article-text .wrap")'
                         '.getBoundingClientRect())'))
        time.sleep(0.3)
        wrapped = p.eval('getComputedStyle(document.getElementById("article-lines")).whiteSpace')
        p.eval('document.getElementById("wrap-lines").click()')
        run.check(wrapped == 'pre-wrap', 'the panel\'s Wrap lines switch wraps the lines (%s)' % wrapped)
        small = p.eval(SMALL_TARGETS)
        run.check(not small, 'on a phone, reading: every control and link at least 44x44 CSS pixels (%s)' % small[:4])
        axe_check(run, p, 'a phone, reading')

    def pointer_left_out(x, y):
        def check(p):
            picture = p.picture_point(*p.swipe_plan(swipe(x, y, 0))[0][0])
            box = p.eval(POINTER_BOX)
            # The pointer's box (16x24) holds the finger's pixel (its hot spot), and the picture
            # shown differs from the frame only inside it.
            run.check(box is not None and box[4] <= picture[0] < box[4] + 16 and box[5] <= picture[1] < box[5] + 24 and
                      box[2] >= box[0] >= box[4] and box[3] >= box[1] >= box[5] and
                      box[2] < box[4] + 16 and box[3] < box[5] + 24,
                      'after a touch the picture shown leaves out the reader\'s pointer, and only it (%s at %s)' % (box, picture))
        return check

    steps = [
        ('the first article after the intro, skipped by the on-screen Space',
         [bar('Space'), pause(1.5), bar('Space')], {'address': '#1/1', 'check': reading_on_a_phone}),
        ('a slow swipe up the article: a Down for each 5 pixels of travel', [swipe(320, 400, 62.5)],
         {'check': pointer_left_out(320, 400)}),
        # A long press shows its section's list, another one the quit dialog, and a tap on its
        # Yes button (x 261..289, rows 241..259) answers it.
        ('left by touch: a long press twice and a tap on Yes',
         [long_press(320, 300), pause(0.5), long_press(320, 300), pause(0.5), tap(275, 250)], {'ended': True}),
    ]
    if not run.play(page, steps, ['NOSOUND'], lead=lead, timeout=60):
        page.close()
        return
    moves = page.eval('touchMoves')
    run.check(any(n == 2 for n, _ in moves) and all(not prevented for n, prevented in moves if n == 2) and
              all(prevented for n, prevented in moves if n == 1),
              'two fingers\' moves are left to the browser, which zooms; one finger\'s past the slop are the '
              'reader\'s, which scrolls (%s)' % moves)
    trace = page.trace()
    swiped = [args for _, name, args in trace if name == 'web_swipe_key']
    run.check(swiped == ['"\\x00P"'] * page.swipe_plan(swipe(320, 400, 62.5))[1],
              'the swipe gave one Down for each 5 pixels (%d)' % len(swiped))
    # The touches of the intro: those before its skip keys.
    first_key = min([ms for ms, name, _ in trace if name == 'web_key_down'] or [0])
    mouse = [(ms, name, args) for ms, name, args in trace if name.startswith('web_mouse') and ms < first_key]
    shapes = [name if name == 'web_mouse_moved' else args for _, name, args in mouse]
    run.check(shapes == ['web_mouse_moved', '1 1', '1 0', 'web_mouse_moved', '2 1', '2 0', 'web_mouse_moved'],
              'during the intro, a tap is a left click, a long press the right button, two fingers '
              'no button (%s)' % mouse)
    if len(mouse) == 7:
        # The page gives touches in whole CSS pixels: a picture pixel and a half at this scale.
        for (_, _, args), (x, y) in ((mouse[0], (100, 200)), (mouse[3], (300, 150))):
            got = tuple(int(v) for v in args.split(' '))
            want = page.picture_point(*page.place(x, y))
            run.check(got == want, 'the pointer went where the finger touched (%d, %d), to the pixel of that '
                      'CSS pixel %s: %s' % (x, y, want, got))
        held = mouse[4][0] - mouse[3][0]
        # Delivered as the program polls, the press comes a little after the half second and the
        # move a little after the touch; the exact mark is checked in the unit tests.
        run.check(held >= 300, 'the right button went down only after the finger was held (%.0f ms)' % held)
    run.expect_clean_console(page, 'a reading by touch')
    page.close()

    print('the sound set-up on a phone, by the on-screen keys')
    page = Page(browser, url + '?setup', 390, 844, mobile=True)
    page.start('with-music', how='tap')
    try:
        page.wait_for('(() => { const t = document.getElementById("stage-text");'
                      ' return !t.hidden && t.textContent.includes("7) No sound"); })()', 20,
                      'the set-up menu on the screen')
        page.do(bar('7'))
        run.expect_picture(page, line_one, 'no sound chosen by the on-screen 7: the hold of the first line')
        steps = [('the first article after the intro', [bar('Space'), pause(1.5), bar('Space')], {'address': '#1/1'}),
                 ('left by the on-screen keys', [bar('Esc'), bar('Esc'), bar('y')], {'ended': True})]
        if run.play(page, steps, ['NOSOUND']):
            run.check(True, 'the set-up answered on a phone')
    except Failure as failure:
        run.check(False, str(failure))
    run.expect_clean_console(page, 'the set-up on a phone')
    page.close()


def setup_run(run, browser, url, line_one):
    """?setup: the set-up menu on the text screen, answered from the page's keyboard."""
    print('the sound set-up')
    page = Page(browser, url + '?setup', 1700, 1100)
    page.start('with-music')
    page.wait_for('document.getElementById("text").textContent.includes("7) No sound")', 20,
                  'the set-up menu on the text panel')
    run.check('set-up' in page.eval('document.getElementById("status").textContent'), 'the status says set-up')
    page.do(key('7'))
    run.expect_picture(page, line_one, 'after choosing no sound: the hold of the first line')
    # No sound chosen in the menu shows what NOSOUND shows.
    steps = [('the first article after the intro', SKIP_INTRO,
              {'address': '#1/1', 'check': lambda p: run.check(
                  p.eval('document.getElementById("status").textContent') == 'Reading, without music',
                  'the status says what is true: no music')}),
             ('the set-up answered from the page, left through the quit dialog', LEAVE, {'ended': True})]
    run.play(page, steps, ['NOSOUND'])
    run.expect_clean_console(page, 'the set-up')
    page.close()


def link_run(run, browser, url):
    """#3/2, the page started by a key: the intro skipped by the page itself, then the article
    opened by its keys; the keys are the reader's only while its screen has the focus; each
    place read has its history entry, Back and Forward go there; an address waits for the quit
    question's answer; addresses that name nothing; a list passed by keys taken at once; read
    again."""
    print('an address, the page started by a key; the focus; the history')
    page = Page(browser, url + '?nosound&trace#3/2', 1400, 1000)
    page.wait_for('window.quintral', 30, 'the page')
    page.eval('''window.keysSeen = [];
      addEventListener("keydown", e => {
        keysSeen.push([e.code, e.defaultPrevented]);
        if (!e.defaultPrevented && ["F5", "F6", "F11"].includes(e.code)) e.preventDefault();  // the test's own tab
      });''')
    page.start('without-music', how='key')
    entries = page.eval('history.length')
    status = lambda p: p.eval('document.getElementById("status").textContent')
    focus = lambda on, what: lambda p: run.check((p.eval('document.activeElement.id') == 'screen') == on, what)

    def browsers_keys(p):
        seen = dict((code, prevented) for code, prevented in p.eval('keysSeen'))
        left = [code for code in ('F5', 'F6', 'F11', 'Home', 'End', 'Backspace') if seen.get(code) is not False]
        run.check(not left and seen.get('Tab') is False, 'F5, F6, F11, Home, End, Backspace and Tab stay the '
                  'browser\'s (taken: %s)' % left)

    def waits(p):
        try:
            p.wait_for('document.getElementById("status").textContent.includes("once it is back")', 5, 'the status')
            time.sleep(1)
            run.check(p.eval('quintral.view') == 'question', 'an address waits while the quit question is up')
        except Failure as failure:
            run.check(False, str(failure))

    def stays(p):
        run.check('names no' in status(p), 'the status says that the address names nothing (%s)' % status(p))

    steps = [
        ('article 2 of section 3, opened by the address', [], {'address': '#3/2'}),
        ('Tab takes the focus on: the keys are then the page\'s', [page_key('Tab'), page_key('7'), page_key('Down')],
         {'check': focus(False, 'Tab moves the focus off the screen')}),
        ('a click gives the screen the keys again; the wheel scrolls', [click(600, 440), wheel(600, 440, 2)],
         {'check': focus(True, 'a click on the screen gives it the focus')}),
        ('the browser\'s keys', [page_key(k) for k in ('F5', 'F6', 'F11', 'Home', 'End', 'Backspace')],
         {'check': browsers_keys}),
        ('section 2 by its key: its list', [key('2')], {'address': '#2'}),
        ('Enter: its first article', [key('Enter')], {'address': '#2/1'}),
        ('F1: the help', [key('F1')], {'address': '#7/1'}),
        ('section 3 by its key: its list', [key('3')], {'address': '#3'}),
        ('Down and Enter: its second article', [key('Down'), key('Enter')],
         {'address': '#3/2', 'check': lambda p: run.check(p.eval('history.length') == entries + 5,
                                                         'each place read is an entry of the history')}),
        ('Back: the list of section 3', [history(-1, ['3'])], {'address': '#3'}),
        ('Back: the help', [history(-1, ['7'])], {'address': '#7/1'}),
        ('Back: article 1 of section 2', [history(-1, ['2', 'Enter'])], {'address': '#2/1'}),
        ('Back: the list of section 2', [history(-1, ['2'])], {'address': '#2'}),
        ('Forward: article 1 of section 2', [history(1, ['2', 'Enter'])], {'address': '#2/1'}),
        ('Forward: the help', [history(1, ['7'])], {'address': '#7/1'}),
        ('Esc: the quit question (section 7 has one article)', [key('Esc')], {}),
        ('an address typed meanwhile', [address('#2/1', [])], {'check': waits}),
        ('n: the help, then the address followed', [key('n'), typed(['2', 'Enter'])], {'address': '#2/1'}),
        ('an address that names nothing: the reader stays', [address('#99/99', [])], {'address': '#2/1', 'check': stays}),
        ('nor does this one', [address('#abc', [])], {'address': '#2/1', 'check': stays}),
        # The list that Esc shows lives less than a retrace: only the question over it is shown.
        ('Esc and Esc at once, the moment a frame is shown: the quit question over the list, which '
         'the address names', [at_frame('Esc', 'Esc')], {'address': '#2'}),
        ('left through the list and the quit question', [key('y')], {'ended': True}),
    ]
    lead = (['wait 1500'] + script_lines(SKIP_INTRO, page) +
            ['wait 4000', 'key 3', 'wait 2000', 'key Down', 'wait 2000', 'key Enter'])
    if run.play(page, steps, ['NOSOUND'], lead=lead, timeout=60):
        trace = page.trace()
        typed_keys = keys_typed_for_reader(trace)
        # The address: the holds' Space, then 3, Down and Enter; then Back and Forward's keys,
        # and the address that waited.
        follows = ['"3"', '"\\x00P"', '"\\x0D"', '"3"', '"7"', '"2"', '"\\x0D"', '"2"', '"2"', '"\\x0D"',
                   '"7"', '"2"', '"\\x0D"']
        skips = typed_keys[:-len(follows)]
        run.check(skips and all(a == '" "' for a in skips) and typed_keys[-len(follows):] == follows,
                  'the page typed the keys of each address for the reader (%s)' % typed_keys)
        run.check(keys_typed(trace) == ['"2"', '"\\x0D"', '"\\x00;"', '"3"', '"\\x00P"', '"\\x0D"', '"\\x1B"', '"n"',
                                        '"\\x1B"', '"\\x1B"', '"y"'],
                  'only the reader\'s keys reached it, while its screen had the focus: not the start\'s Enter, '
                  'Tab, 7, Down or the browser\'s keys (%s)' % keys_typed(trace))
        run.check(tiles_shown(trace) < 192, 'the logo was cut short (%d tiles)' % tiles_shown(trace))
    run.expect_clean_console(page, 'the addresses and the history')
    page.close()


# The key strings of the trace (as typed_key writes them) as the input scripts name them.
TRACE_KEY_NAMES = {'"\\x00H"': 'Up', '"\\x00P"': 'Down', '"\\x00I"': 'PgUp', '"\\x00Q"': 'PgDn',
                   '"\\x0D"': 'Enter', '"\\x1B"': 'Esc'}
TRACE_KEY_NAMES.update({'"%d"' % d: str(d) for d in range(10)})

# The browser screen's places, as the page has them: screen_layout.js, which the build writes from
# the program's own header (read in main).
SCREEN = {}


def read_screen_layout(site):
    text = open(os.path.join(site, 'screen_layout.js'), encoding='utf-8').read()
    return json.loads(text[text.index('{'):text.rindex('}') + 1])


# The screen's article area, as the viewer lays out its lines: line n's rows at view offset v from
# 145 + 15 (n - 1) - v, one line pitch of them, whole in the area from row 131 to row 460.
def line_whole_in_view(line, offset):
    top = SCREEN['first_line_top'] + SCREEN['line_pitch'] * (line - 1)
    bottom = top + SCREEN['line_pitch'] - 1
    return bottom - SCREEN['article_area_bottom'] <= offset <= top - SCREEN['article_area_top']


def text_run(run, browser, url, fail):
    """The issue as text beside the screen, against an independent reading of the archive:
    every article's lines in the page, the article shown in the panel and in the accessibility
    tree, find-in-page, a link of the text opening the article its record names, the search
    over the whole issue and a result opening its line, a click on a line scrolling the reader,
    a picture link's button showing the picture; every step's screen as the headless host's."""
    print('the issue as text beside the screen')
    entries = read_entries(run.args.issue)
    _, articles = read_toc(run.args.toc)
    reading = {(s, a): read_article(entries[entry.upper()]) for s, a, _, entry in articles}
    sections = re.findall(r'"([^"]*)"', [l for l in open(run.args.sections, encoding='utf-8')
                                          if l.strip() and not l.startswith('#')][0])
    # Without the plain pages beside it (make web built without them), the page links to none.
    fail.add('/text/index.html')
    page = Page(browser, url, 1366, 657)
    try:
        page.wait_for('window.quintral && quintral.state === "ready" && document.getElementById("edition").hidden',
                      30, 'the link to the plain pages goes')
        run.check(page.eval('document.querySelectorAll(\'a[href="text/index.html"]\').length') == 0,
                  'without the plain pages, the page links to none')
    except Failure as failure:
        run.check(False, str(failure))
    finally:
        fail.discard('/text/index.html')
    page.close()

    page = Page(browser, url + '?trace', 1960, 1100)
    page.wait_for('window.quintral && quintral.state === "ready" && quintral.text.articles', 60,
                  'the page has read the issue\'s text')
    run.check(page.eval('!document.getElementById("edition").hidden'),
              'the side panel links to the plain pages beside it')
    got = page.eval('quintral.text.articles.map(s => s.map(a => a.lines))')
    wrong = [(s, a) for s, a, _, _ in articles
             if [l.rstrip() for l in got[s][a]] != [l.rstrip() for l in reading[(s, a)][0]]]
    run.check(not wrong, 'every article\'s text in the page is its lines in the archive, CP437 decoded (%d articles; '
              'differ: %s)' % (len(articles), wrong))
    contents = page.eval('[...document.querySelectorAll("#contents a")].map(a => [a.getAttribute("href"), a.textContent])')
    want = []
    for s in range(1, 8):
        want.append(['#%d' % s, sections[s - 1]])
        want += [['#%d/%d' % (s, a), t] for s2, a, t, _ in articles if s2 == s]
    run.check(contents == want, 'the table of contents lists the sections and their articles as links (%d links)'
              % len(contents))

    page.start('without-music')

    def shown_lines():
        return page.eval('[...document.querySelectorAll("#article-lines .line")].map(l => l.textContent)')

    def panel_checks(s, a):
        def check(p):
            text, _ = reading[(s, a)]
            run.check(shown_lines() == [l.rstrip() for l in text],
                      '%d/%d: the panel holds its lines, line for line' % (s, a))
            title = [t for s2, a2, t, _ in articles if (s2, a2) == (s, a)][0]
            heading = p.eval('document.getElementById("article-heading").textContent')
            announced = p.eval('document.getElementById("announce").textContent')
            run.check(title in announced and sections[s - 1] in announced,
                      '%d/%d: the live region announces it ("%s")' % (s, a, announced))
            run.check(heading == '%s: %s' % (sections[s - 1], title) and
                      p.eval('document.title') == '%s \u2014 Quintral issue 2' % title,
                      '%d/%d: the heading and the tab\'s title name it ("%s", "%s")' % (s, a, heading, p.eval('document.title')))
        return check

    text_11, records_11 = reading[(1, 1)]
    # The first article's link to another article: its record's line and target.
    link_line, link_s, link_a, _ = [r for r in records_11 if r[1] > 0 and r[0] <= 21][0]

    def accessible(p):
        nodes = p.send('Accessibility.getFullAXTree')['nodes']
        named = [(n.get('role', {}).get('value'), n.get('name', {}).get('value', '')) for n in nodes]
        heading = '%s: %s' % (sections[0], articles[0][2])
        words = p.eval('[...document.querySelectorAll("#article-lines a")].map(a => a.textContent)')
        line = next(l.strip() for l in text_11 if len(l.strip()) > 20)
        run.check(('heading', heading) in named, 'the accessibility tree holds the article\'s heading')
        run.check(any(role == 'StaticText' and line in name for role, name in named),
                  'the accessibility tree holds its text ("%s")' % line)
        run.check(words and all(('link', w) in named for w in words),
                  'the accessibility tree holds its links by their words (%s)' % words)
        label = p.eval('document.getElementById("screen").getAttribute("aria-label")')
        run.check(articles[0][2] in label, 'the canvas\'s label names what it shows (%s)' % label)
        lines = [name for role, name in named if role == 'region' and 'lines' in name]
        run.check(lines and 'screen shows lines' in lines[0],
                  'the article\'s lines are a region of the tree, named with the lines the screen shows (%s)' % lines)

    steps = [('the first article after the intro', SKIP_INTRO,
              {'address': '#1/1', 'check': lambda p: (panel_checks(1, 1)(p), accessible(p),
                                                      axe_check(run, p, 'an article, its text in the panel'))})]
    if not run.play(page, steps, ['NOSOUND']):
        page.close()
        return
    script = script_lines(SKIP_INTRO, page) + ['wait 5000']

    def clicked(what, selector, then, expect):
        """A click on the element of the panel; the keys the page typed for it and the click the
        host gave the reader (from the trace) are the headless script's. The keys, or None when
        the screen differed."""
        nonlocal script
        before = len(page.trace())
        page.eval('document.querySelector(%s).scrollIntoView({block: "center"})' % json.dumps(selector))
        left, top, width, height = page.eval('(() => { const b = document.querySelector(%s).getBoundingClientRect();'
                                             ' return [b.left, b.top, b.width, b.height]; })()' % json.dumps(selector))
        page.click_at(left + width / 2, top + height / 2)
        page.wait_for(then, 20, what)
        if ' a' in selector:
            run.check(page.eval('document.activeElement.id') == 'screen',
                      '%s: the screen has the focus after the link (%s)' % (what, page.eval('document.activeElement.id')))
        time.sleep(1.5)
        trace = page.trace()[before:]
        keys = [TRACE_KEY_NAMES.get(k, k) for k in keys_typed_for_reader(trace)]
        actions = [typed(keys)]
        moved = None
        for _, name, args in trace:
            if name == 'web_mouse_moved':
                moved = [int(v) for v in args.split()]
            elif name == 'web_mouse_button' and args == '1 1':
                actions.append(host_click(*moved))
        shots = run.play(page, [(what, actions, expect)], ['NOSOUND'], lead=['wait 1500'] + script)
        script += script_lines(actions, page) + ['wait 5000']
        return keys if shots else None

    # The reader's own link: the record's line, a click on a pixel of it (that the viewer maps to
    # the line) opens its target; the text's link must open the same.
    link = '#article-lines .line[data-line="%d"] a' % link_line
    if clicked('a link of the text: the article its record names', link,
               'quintral.text.place === "%d/%d"' % (link_s, link_a),
               {'address': '#%d/%d' % (link_s, link_a), 'check': panel_checks(link_s, link_a)}) is None:
        page.close()
        return

    # Search: every place of the word in every article's lines, case-insensitive.
    word = 'Pixel'
    places = [(s, a, n + 1) for (s, a), (text, _) in sorted(reading.items())
              for n, l in enumerate(text) for _ in range(l.rstrip().lower().count(word.lower()))]
    keys_before = len(keys_typed(page.trace())) + len(keys_typed_for_reader(page.trace()))
    page.eval('document.getElementById("search-field").focus()')
    page.send('Input.insertText', {'text': word})
    page.wait_for('document.querySelectorAll("#search-results mark").length > 0', 5, 'the search answers')
    found = page.eval('[...document.querySelectorAll("#search-results a")].flatMap(a =>'
                      ' [...a.querySelectorAll("mark")].map(() => a.getAttribute("href")))')
    run.check(found == ['#%d/%d/%d' % p for p in places],
              'the search finds every place of "%s" in the issue, each line a link to its address (%d places)'
              % (word, len(places)))
    marks = page.eval('[...document.querySelectorAll("#search-results mark")].map(m => m.textContent.toLowerCase())')
    run.check(set(marks) == {word.lower()}, 'the words found are marked (%s)' % sorted(set(marks)))
    page.press_key('Backspace')
    page.send('Input.insertText', {'text': 'l'})
    time.sleep(0.5)
    typed_into_field = len(keys_typed(page.trace())) + len(keys_typed_for_reader(page.trace())) - keys_before
    run.check(page.eval('quintral.view') == 'article' and not typed_into_field,
              'typing in the search field never reaches the reader')

    # A result: its article, with its line in view.
    s, a, n = [p for p in places if p[0] > 1 and p[2] > 30][0]
    result = '#search-results a[href="#%d/%d/%d"]' % (s, a, n)
    if clicked('a search result: its article, its line in view', result,
               'quintral.text.place === "%d/%d" && document.querySelector(\'#article-lines .line[data-line="%d"]\')'
               '?.classList.contains("shown")' % (s, a, n),
               {'address': '#%d/%d/%d' % (s, a, n), 'check': panel_checks(s, a)}) is None:
        page.close()
        return
    offset = page.eval('quintral.offset')
    run.check(line_whole_in_view(n, offset), 'the line found is whole on the screen (offset %s)' % offset)
    inside = page.eval('getSelection().removeAllRanges(), window.find(%s) && !!getSelection().anchorNode.parentElement.closest("#article-lines")'
                       % json.dumps(word))
    run.check(inside, 'find-in-page finds "%s" in the article shown' % word)
    page.eval('getSelection().removeAllRanges()')
    if run.args.text_screenshot:
        picture = page.send('Page.captureScreenshot', {'format': 'png'})['data']
        with open(run.args.text_screenshot, 'wb') as out:
            out.write(base64.b64decode(picture))
        print('  (the article as text beside the screen: %s)' % run.args.text_screenshot)

    # A line further down clicked: the reader scrolls it into view by its own keys.
    lines = reading[(s, a)][0]
    target = next(t for t in range(n + 40, len(lines) + 1) if lines[t - 1].strip())
    before_offset = offset
    keys = clicked('a line of the text clicked: the reader shows it', '#article-lines .line[data-line="%d"]' % target,
                   'document.querySelector(\'#article-lines .line[data-line="%d"]\').classList.contains("shown")'
                   % target, {})
    if keys is not None:
        moved = before_offset + sum(300 if k == 'PgDn' else 5 for k in keys if k in ('PgDn', 'Down'))
        run.check(all(k in ('PgDn', 'Down') for k in keys) and line_whole_in_view(target, moved) and
                  page.eval('quintral.offset') == moved,
                  'the line clicked is whole on the screen, by PgDn and Down (%s to %d)' % (keys, moved))

    # A picture link's button: the line brought into view, its words clicked by the host as a
    # person clicks them; the picture, then a key, the article again.
    picture_line = next(r[0] for r in reading[(s, a)][1] if r[1] <= 0)
    button = '#article-lines button.picture[data-line="%d"]' % picture_line
    if clicked('a picture link\'s button of the text: the picture', button, 'quintral.view === "picture"', {}):
        # The button kept the focus: the screen gets it back, as by Tab, for the key.
        page.eval('document.getElementById("screen").focus()')
        page.do(key('Space'))
        script += ['key Space', 'wait 5000']
        if run.play(page, [('a key: the article again', [], {})], ['NOSOUND'], lead=['wait 1500'] + script):
            # Esc: the section's list, its titles as links in the panel.
            page.do(key('Esc'))
            script += ['key Esc', 'wait 5000']
            titles = [['#%d/%d' % (s2, a2), t] for s2, a2, t, _ in articles if s2 == s]
            run.play(page, [('Esc: the list, its titles as links in the panel', [], {
                'address': '#%d' % s,
                'check': lambda p: run.check(
                    p.eval('[...document.querySelectorAll("#list-titles a")].map(a => [a.getAttribute("href"),'
                           ' a.textContent])') == titles and p.eval('document.getElementById("article-text").hidden'),
                    'the list\'s titles are links in the panel, in place of the article\'s text')})],
                     ['NOSOUND'], lead=['wait 1500'] + script)
    run.expect_clean_console(page, 'the issue as text')
    page.close()


# --- Beyond the reading: a still page, names, offline, a phone, without JavaScript, print ------

# Run in every document before its own scripts: the layout shifts (as the browser reports them
# for its cumulative layout shift) and the words that the live regions say.
OBSERVERS = r"""
window.shifts = [];
new PerformanceObserver(list => list.getEntries().forEach(e => shifts.push([e.value, e.hadRecentInput,
    Math.round(e.startTime), (e.sources || []).map(x => x.node ? (x.node.id || x.node.nodeName) : '?').join(' ')])))
  .observe({type: 'layout-shift', buffered: true});
window.announced = [];
new MutationObserver(records => records.forEach(r => {
  const element = r.target.nodeType === 1 ? r.target : r.target.parentElement;
  const region = element && element.closest('[aria-live], [role=status], [role=alert], [role=log]');
  if (!region || region.hidden) return;
  const words = region.textContent.trim();
  if (words && (announced.length === 0 || announced[announced.length - 1][1] !== words))
    announced.push([region.id, words, document.readyState, window.quintral ? quintral.state : 'none']);
})).observe(document, {subtree: true, childList: true, characterData: true});
"""

# The cumulative layout shift as browsers count it: the shifts that no recent input caused.
LAYOUT_SHIFT = 'shifts.filter(s => !s[1]).reduce((sum, s) => sum + s[0], 0)'

AXE_SOURCE = None  # axe.min.js, installed by main() from tests/web/npm


def axe_check(run, page, what):
    """axe-core's violations in the page as it is, with the rules of names matching their text
    (not run by default) on."""
    if AXE_SOURCE is None:
        print('  (skipped: axe-core could not be installed from the npm registry)')
        return
    if not page.eval('typeof axe === "object"'):
        page.eval(AXE_SOURCE)
    found = page.eval('axe.run(document, {rules: {"label-content-name-mismatch": {enabled: true}}})'
                      '.then(r => r.violations.map(v => [v.id, v.impact, v.nodes.slice(0, 3).map(n => n.target.join(" "))]))')
    run.check(found == [], '%s: axe-core finds no violation (%s)' % (what, found))


def skip_intro_button(page, mobile):
    page.wait_for('!document.getElementById("skip").hidden', 10, 'Skip the intro is offered')
    (page.tap_at if mobile else page.click_at)(*page.middle('skip-intro'))


def still_run(run, browser, url, first_page):
    """From the cover to a running reader nothing moves, at a desk and on a phone; the live
    regions say only a few things while the issue loads, the progress lives in a <progress>;
    Skip the intro types the intro's keys until the first page; axe-core finds nothing on the
    cover, during the intro and with the first page."""
    for (width, height), mobile in (((1366, 657), False), ((390, 844), True)):
        where = '%dx%d%s' % (width, height, ' (a phone)' if mobile else '')
        print('a still page, %s' % where)
        page = Page(browser, url + '?nosound&trace', width, height, mobile=mobile, before=[OBSERVERS])
        page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
        said = page.eval('announced')
        run.check(len(said) <= 3 and said[-1][1].startswith('Ready'),
                  '%s: while loading, the live regions spoke %d times (%s)' % (where, len(said), said))
        run.check(page.eval('(() => { const p = document.getElementById("progress");'
                            ' return p.value === 1 && !p.closest("[aria-live], [role=status]"); })()'),
                  '%s: the progress is a <progress>, outside the live regions' % where)
        axe_check(run, page, where + ', the cover')
        page.start('without-music', how='tap' if mobile else 'click')
        try:
            page.wait_for('quintral.view === "graphics"', 20, 'the intro')
            axe_check(run, page, where + ', the intro')
            skip_intro_button(page, mobile)
        except Failure as failure:
            run.check(False, str(failure))
            page.close()
            continue
        if run.expect_picture(page, first_page, where + ': Skip the intro, then the first page', timeout=60):
            trace = page.trace()
            run.check(set(keys_typed_for_reader(trace)) == {'" "'} and not keys_typed(trace) and tiles_shown(trace) < 192,
                      '%s: Skip the intro typed only the intro\'s key, until the first page (%s)'
                      % (where, keys_typed_for_reader(trace)))
            run.check(page.eval('document.getElementById("skip").hidden && getComputedStyle('
                                'document.querySelector("#keybar .skip")).visibility === "hidden"'),
                      '%s: once the intro is over, Skip the intro is gone' % where)
            page.wait_for('!document.getElementById("article-text").hidden', 10, 'the first page in the panel')
            axe_check(run, page, where + ', the first page')
        shift = page.eval(LAYOUT_SHIFT)
        run.check(shift < 0.01, '%s: the layout shift from the cover to the first page is %.4f (%s)'
                  % (where, shift, [x for x in page.eval('shifts') if not x[1]][:4]))
        run.expect_clean_console(page, where + ', a still page')
        page.close()


def offline_run(run, browser, site):
    """The service worker keeps the page's files under the build's version: the page reloads
    and reads with the server gone; Chromium sees nothing in the way of installing it; its
    manifest has the 192 and 512 pixel icons, one of them maskable."""
    print('installed and offline')
    server, url = serve(site)
    # The browser's own context: a context of the test's own counts as incognito, where nothing
    # is installed.
    page = Page(browser, url, 1366, 657, own_context=False)
    try:
        page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page is ready')
        page.wait_for('navigator.serviceWorker.controller !== null', 30, 'the service worker takes the page')
        version = re.search(r"var version = '([^']+)'", open(os.path.join(site, 'service_worker.js')).read()).group(1)
        caches = page.eval('caches.keys()')
        run.check(caches == ['quintral-' + version], 'the page\'s files are kept under the build\'s version (%s)' % caches)
        errors = page.send('Page.getInstallabilityErrors').get('installabilityErrors', [])
        run.check(errors == [], 'Chromium finds nothing in the way of installing the page (%s)' % errors)
        manifest = json.loads(page.send('Page.getAppManifest').get('data') or '{}')
        icons = [(i.get('sizes'), i.get('purpose', 'any')) for i in manifest.get('icons', [])]
        run.check(('192x192', 'any') in icons and ('512x512', 'any') in icons and ('512x512', 'maskable') in icons,
                  'the manifest has icons of 192 and 512 pixels, one maskable (%s)' % icons)
        server.shutdown()
        server.server_close()
        page.send('Page.reload', {'ignoreCache': False})
        time.sleep(1)
        page.wait_for('window.quintral && quintral.state === "ready"', 60, 'the page, offline, is ready')
        page.start('without-music')
        page.wait_for('quintral.view === "graphics"', 20, 'offline, the intro')
        run.check(True, 'with the server gone, the page reloads through its service worker and the reader runs')
    except Failure as failure:
        run.check(False, str(failure))
    finally:
        server.shutdown()
    page.close()


def nojs_run(run, browser, url, site):
    """Without JavaScript on a phone: the notice first, the cover fitted to the width, no
    control that cannot work, the contents as links to the plain pages."""
    print('without JavaScript, on a phone')
    page = Page(browser, url, 390, 844, mobile=True, script=False)
    page.wait_for('document.readyState === "complete"', 30, 'the page loads')
    got = page.eval('''(() => {
        const notice = document.querySelector('.noscript'), cover = document.getElementById('cover');
        const controls = [...document.querySelectorAll('button, input, select, textarea')].filter(e => e.offsetParent);
        return {width: document.documentElement.scrollWidth, notice: notice && notice.getBoundingClientRect().top,
                first: [...document.body.querySelectorAll('*')].filter(e => e.offsetParent || e.tagName === 'NOSCRIPT')
                          .map(e => e.getBoundingClientRect()).filter(b => b.height > 0).every(b => !notice || b.top >= notice.getBoundingClientRect().top - 0.5),
                cover: cover.getBoundingClientRect().width,
                controls: controls.map(e => e.id || e.tagName),
                links: [...document.querySelectorAll('#contents a')].map(a => a.getAttribute('href'))};
      })()''')
    run.check(got['width'] <= 390, 'without JavaScript the page does not scroll sideways (%d px wide)' % got['width'])
    run.check(got['notice'] is not None and got['notice'] < 1 and got['first'], 'the notice comes first (at %s)' % got['notice'])
    run.check(got['cover'] <= 390.5, 'the cover fits the screen (%g px)' % got['cover'])
    run.check(got['controls'] == [], 'no control that cannot work is shown (%s)' % got['controls'])
    missing = [h for h in got['links'] if not os.path.isfile(os.path.join(site, h.split('#')[0]))]
    run.check(len(got['links']) == 38 and all(h.startswith('text/') for h in got['links']) and not missing,
              'the contents are links to the plain pages (%d links; missing: %s)' % (len(got['links']), missing))
    page.close()


def print_run(run, browser, url, args):
    """An article of the plain pages: printed on A4 and on Letter, every line of its 80 columns
    whole, dark on white; on a phone its lines wrap by default, and fit the width when asked;
    opened from a file, its link to the live reader says that it needs a web server."""
    print('the plain pages printed, and on a phone')
    entries = read_entries(args.issue)
    _, articles = read_toc(args.toc)
    lines = {(s, a): read_article(entries[entry.upper()])[0] for s, a, _, entry in articles}
    address = url.replace('quintral.html', 'text/article-2-1.html')
    page = Page(browser, address, 1366, 900)
    page.wait_for('document.readyState === "complete"', 30, 'the plain page loads')
    page.send('Emulation.setEmulatedMedia', {'media': 'print'})
    colours = page.eval('[getComputedStyle(document.body).backgroundColor, getComputedStyle(document.querySelector("pre")).color]')
    run.check(colours[0] in ('rgb(255, 255, 255)', 'rgba(0, 0, 0, 0)') and colours[1] == 'rgb(0, 0, 0)',
              'printed, the article is dark on white (%s)' % colours)
    page.send('Emulation.setEmulatedMedia', {'media': ''})
    if not shutil.which('pdftotext'):
        run.check(False, 'pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it')
    else:
        for paper, (width, height) in (('A4', (8.27, 11.69)), ('Letter', (8.5, 11.0))):
            pdf = base64.b64decode(page.send('Page.printToPDF', {'paperWidth': width, 'paperHeight': height})['data'])
            path = os.path.join(args.work, 'article-2-1-%s.pdf' % paper)
            open(path, 'wb').write(pdf)
            text = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, text=True).stdout
            # Whole lines, blanks run together (the PDF's text keeps no runs of blanks).
            words = lambda line: ' '.join(line.split())
            printed = {words(l) for l in text.splitlines()}
            cut = [words(l) for l in lines[(2, 1)] if l.strip() and words(l) not in printed]
            run.check(not cut, 'printed on %s, every line of the article is whole (%d cut: %s)' % (paper, len(cut), cut[:2]))
    page.close()

    index = Page(browser, url.replace('quintral.html', 'text/index.html'), 390, 844, mobile=True)
    index.wait_for('document.readyState === "complete"', 30, 'the plain index loads on a phone')
    run.check(index.eval('document.documentElement.scrollWidth <= innerWidth'),
              'on a phone the plain index does not scroll sideways (%d px)' % index.eval('document.documentElement.scrollWidth'))
    index.close()
    page = Page(browser, address, 390, 844, mobile=True)
    page.wait_for('document.readyState === "complete"', 30, 'the plain page loads on a phone')
    fits = 'document.documentElement.scrollWidth <= innerWidth && (p => p.scrollWidth <= p.clientWidth)(document.querySelector("pre"))'
    wrapped = page.eval('getComputedStyle(document.querySelector("pre")).whiteSpace')
    size = page.eval('parseFloat(getComputedStyle(document.querySelector("pre")).fontSize)')
    run.check(page.eval(fits) and wrapped == 'pre-wrap' and size >= 12,
              'on a phone the plain page\'s lines wrap at a size that reads (%s, %g px), no sideways scroll' % (wrapped, size))
    page.tap_at(*page.eval('(b => [b.left + b.width / 2, b.top + b.height / 2])(document.querySelector("label.wrap").getBoundingClientRect())'))
    time.sleep(0.3)
    run.check(page.eval(fits) and page.eval('getComputedStyle(document.querySelector("pre")).whiteSpace') == 'pre',
              'its switch fits the 80 columns to the width, without a sideways scroll')
    small = page.eval(SMALL_TARGETS.replace("!e.closest('#article-lines')", "!e.closest('pre')"))
    run.check(not small, 'on a phone every control and link of the plain page is at least 44x44 CSS pixels (%s)' % small[:4])
    page.close()

    # Opened from a file, the link to the live reader says that it needs a web server.
    page = Page(browser, 'file://' + os.path.join(args.web_build, 'site', 'text', 'article-2-1.html'), 1366, 900)
    page.wait_for('document.readyState === "complete"', 30, 'the plain page from a file')
    note = page.eval('[...document.querySelectorAll("a.reader + .reader-needs")].map(n => n.textContent)')
    run.check(note and 'web server' in note[0], 'from a file, the link to the live reader says it needs a web server (%s)' % note)
    page.close()


def serve(site, fail=frozenset()):
    """Serves the site folder on a local port as make serve does (scripts/serve.py), answering
    the paths in fail (which may change meanwhile) with 404; the server and the page's address."""
    server, base = serve_module.serve_in_thread(site, fail)
    return server, base + 'quintral.html'


def main():
    global CAPTION, SCREEN
    parser = argparse.ArgumentParser()
    parser.add_argument('--web-build', required=True)
    parser.add_argument('--quintral', required=True)
    parser.add_argument('--issue', required=True)
    parser.add_argument('--texts', required=True)
    parser.add_argument('--toc', required=True)
    parser.add_argument('--sections', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--only', help='runs only the runs whose function names hold this (cover, text...)')
    parser.add_argument('--cover-screenshot', help='also write the page at its start as this PNG')
    parser.add_argument('--text-screenshot', help='also write the page with an article as text beside it as this PNG')
    args = parser.parse_args()
    for name in ('web_build', 'quintral', 'issue', 'texts', 'toc', 'sections', 'work'):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for name in ('cover_screenshot', 'text_screenshot'):
        if getattr(args, name):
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
    SCREEN = read_screen_layout(site)
    for line in open(args.texts, encoding='utf-8'):
        if line.startswith('caption '):
            CAPTION = line[len('caption '):].strip()[1:-1]

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    run = Run(args)
    global AXE_SOURCE
    here = os.path.dirname(os.path.abspath(__file__))
    axe = subprocess.run([os.path.join(here, '..', '..', 'scripts', 'install-npm.sh'), os.path.join(here, 'npm'),
                          os.path.join(args.web_build, 'npm-test')], capture_output=True, text=True)
    if axe.returncode == 0:
        AXE_SOURCE = open(os.path.join(axe.stdout.strip(), 'axe-core', 'axe.min.js'), encoding='utf-8').read()
    else:
        print('axe-core could not be installed, its checks are left out: ' + axe.stderr.strip()[-300:])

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
    first_page = os.path.join(run.headless.shots(['wait 1500'] + script_lines(SKIP_INTRO, None) + ['wait 5000', 'shot first.png'],
                                                 ['NOSOUND']), 'first.png')

    # Paths the server answers with 404, for a download that fails.
    fail = set()
    server, url = serve(site, fail)

    browser = Browser(chromium, args.work)
    try:
        for name, step in (('cover', lambda: cover_run(run, browser, url, logo, fail)),
                           ('layout', lambda: layout_run(run, browser, url)),
                           ('reading', lambda: reading_run(run, browser, url, line_one)),
                           ('pictures', lambda: pictures_run(run, browser, url, line_one, logo, logo_ms)),
                           ('phone', lambda: phone_run(run, browser, url, line_one)),
                           ('setup', lambda: setup_run(run, browser, url, line_one)),
                           ('link', lambda: link_run(run, browser, url)),
                           ('text', lambda: text_run(run, browser, url, fail)),
                           ('still', lambda: still_run(run, browser, url, first_page)),
                           ('offline', lambda: offline_run(run, browser, site)),
                           ('nojs', lambda: nojs_run(run, browser, url, site)),
                           ('print', lambda: print_run(run, browser, url, args))):
            if args.only and args.only not in name:
                continue
            try:
                step()
            except Failure as failure:
                run.check(False, str(failure))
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
