// The on-screen keys, for a touch screen without a keyboard: a bar under the screen with every
// key the reader needs, each acting exactly as that key of a keyboard (held, it repeats as a
// held key does). Shown at the start on a screen whose main pointer is a finger; the Keys
// button shows and hides it.
'use strict';

var QuintralKeys = (function () {
  // label, the key's code and key as a keyboard's event gives them, and its spoken name.
  var keys = [
    ['Esc', 'Escape', 'Escape', 'Escape'], ['Space', 'Space', ' ', 'Space'],
    ['Enter', 'Enter', 'Enter', 'Enter'],
    ['\u2191', 'ArrowUp', 'ArrowUp', 'Up'], ['\u2193', 'ArrowDown', 'ArrowDown', 'Down'],
    ['PgUp', 'PageUp', 'PageUp', 'Page up'], ['PgDn', 'PageDown', 'PageDown', 'Page down'],
    ['y', 'KeyY', 'y', 'y'], ['n', 'KeyN', 'n', 'n'],
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['4', 'Digit4', '4'],
    ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['7', 'Digit7', '7'], ['0', 'Digit0', '0'],
    ['F1', 'F1', 'F1'], ['F2', 'F2', 'F2'], ['F3', 'F3', 'F3'], ['F10', 'F10', 'F10'],
    ['\u2212', 'NumpadSubtract', '-', 'Minus'], ['+', 'NumpadAdd', '+', 'Plus'],
  ];

  // bar: the element that holds the keys; toggle: the Keys button; send(code, key, down): the
  // key to the reader; changed(): the bar was shown or hidden.
  function KeyBar(bar, toggle, send, changed) {
    this.bar = bar;
    this.toggle = toggle;
    this.changed = changed;
    keys.forEach(function (k) { bar.appendChild(makeKey(k, send)); });
    var self = this;
    toggle.addEventListener('click', function () { self.show(bar.hidden); });
    this.show(window.matchMedia('(pointer: coarse)').matches);
  }

  KeyBar.prototype.show = function (shown) {
    this.bar.hidden = !shown;
    this.toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
    this.changed();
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
