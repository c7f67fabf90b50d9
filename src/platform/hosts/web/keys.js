// The on-screen keys, for a touch screen without a keyboard: a bar under the screen with every
// key the reader needs, each acting exactly as that key of a keyboard (held, it repeats as a
// held key does), and, while the intro runs, "Skip the intro". Shown while the reader runs, by
// itself on a screen whose main pointer is a finger; the Keys button shows and hides it.
'use strict';

var QuintralKeys = (function () {
  // label, the key's code and key as a keyboard's event gives them, and its spoken name where
  // the label is a sign (a name that holds the label's words, for those who speak them).
  var keys = [
    ['Esc', 'Escape', 'Escape'], ['Space', 'Space', ' '], ['Enter', 'Enter', 'Enter'],
    ['\u2191', 'ArrowUp', 'ArrowUp', 'Up'], ['\u2193', 'ArrowDown', 'ArrowDown', 'Down'],
    ['PgUp', 'PageUp', 'PageUp'], ['PgDn', 'PageDown', 'PageDown'],
    ['y', 'KeyY', 'y'], ['n', 'KeyN', 'n'],
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['4', 'Digit4', '4'],
    ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['7', 'Digit7', '7'], ['0', 'Digit0', '0'],
    ['F1', 'F1', 'F1'], ['F2', 'F2', 'F2'], ['F3', 'F3', 'F3'], ['F10', 'F10', 'F10'],
    ['\u2212', 'NumpadSubtract', '-', 'Minus'], ['+', 'NumpadAdd', '+', 'Plus'],
  ];

  // bar: the element that holds the keys; toggle: the Keys button; send(code, key, down): the
  // key to the reader; skip(): the intro skipped.
  function KeyBar(bar, toggle, send, skip) {
    this.bar = bar;
    this.toggle = toggle;
    this.wanted = window.matchMedia('(pointer: coarse)').matches;
    this.running = false;
    this.skipKey = document.createElement('button');
    this.skipKey.type = 'button';
    this.skipKey.className = 'key skip';
    this.skipKey.textContent = 'Skip the intro';
    this.skipKey.style.visibility = 'hidden';
    this.skipKey.addEventListener('click', skip);
    bar.appendChild(this.skipKey);
    keys.forEach(function (k) { bar.appendChild(makeKey(k, send)); });
    var self = this;
    toggle.addEventListener('click', function () {
      self.wanted = !self.wanted;
      self.update();
    });
    this.update();
  }

  // The reader runs, or not: the bar is there only while it does.
  KeyBar.prototype.setRunning = function (running) {
    this.running = running;
    this.update();
  };

  // After the intro the key keeps its place, unseen, so that nothing below the bar moves.
  KeyBar.prototype.setIntro = function (intro) {
    this.skipKey.style.visibility = intro ? '' : 'hidden';
  };

  KeyBar.prototype.update = function () {
    this.bar.hidden = !(this.wanted && this.running);
    this.toggle.disabled = !this.running;
    this.toggle.setAttribute('aria-pressed', this.wanted ? 'true' : 'false');
  };

  function makeKey(k, send) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'key';
    button.textContent = k[0];
    button.tabIndex = -1;
    button.dataset.code = k[1];
    if (k[3]) button.setAttribute('aria-label', k[3]);
    var pointer = null;
    function up() {
      if (pointer === null) return;
      pointer = null;
      button.classList.remove('down');
      send(k[1], k[2], false);
    }
    // A press of its own: neither the focus nor a click of the page's.
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (pointer !== null) return;
      pointer = event.pointerId;
      button.setPointerCapture(event.pointerId);
      button.classList.add('down');
      send(k[1], k[2], true);
    });
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('mousedown', function (event) { event.preventDefault(); });
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    // A click that no pointer made (a screen reader's): a press and its release.
    button.addEventListener('click', function (event) {
      if (event.detail !== 0) return;
      send(k[1], k[2], true);
      send(k[1], k[2], false);
    });
    return button;
  }

  return {KeyBar: KeyBar};
})();
