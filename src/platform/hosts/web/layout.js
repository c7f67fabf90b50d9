// The page's layout: the screen fills the space the window gives it, keeping 4:3, with the side
// panel beside it, or below it when beside it the screen would shrink by much. At a whole scale
// when one fills the space (within 5 %), otherwise at the largest size that fits, drawn sharp:
// the frame is scaled up by the next whole number of device pixels, with no smoothing, and the
// browser scales that down smoothly to the screen's size. 320x200 fills the same 4:3 area.
'use strict';

var QuintralLayout = (function () {
  var panelWidth = 280;  // the side panel beside the screen, at the least
  var gap = 8;

  // parts: header, reader (the page's main part), stageColumn (the screen and, below it, the
  // key bar: the full-screen element), stage, screen (the canvas), cover (the still before the
  // start), keybar, panel (the side panel).
  function Layout(parts) {
    this.parts = parts;
    this.frame = document.createElement('canvas');  // the reader's frame, at the mode's size
    this.frame.width = 640;
    this.frame.height = 480;
    this.cssWidth = 640;
    this.cssHeight = 480;
    var self = this;
    window.addEventListener('resize', function () { self.fit(); });
    document.addEventListener('fullscreenchange', function () { self.fit(); });
    this.fit();
  }

  Layout.prototype.fullScreen = function () {
    return document.fullscreenElement === this.parts.stageColumn;
  };

  Layout.prototype.fit = function () {
    var p = this.parts;
    var full = this.fullScreen();
    // The layout viewport's size, which a pinch zoom leaves alone.
    var width = document.documentElement.clientWidth;
    var height = document.documentElement.clientHeight - (full ? 0 : p.header.offsetHeight + gap);
    var beside = Math.min((width - panelWidth - 3 * gap) / 640, height / 480);
    // The key bar goes under the screen when the panel is below it (or in full screen), at the
    // top of the panel when that is beside it: never so that its rows take the screen's height.
    var keys = this.placeKeys(p.stageColumn, width);
    var below = Math.min(width / 640, (height - keys) / 480);
    var side = !full && beside >= 0.85 * below;
    if (side) this.placeKeys(p.panel, 0);
    var scale = side ? beside : below;
    var whole = Math.floor(scale);
    if (whole >= 1 && whole / scale >= 0.95) scale = whole;
    p.reader.classList.toggle('stacked', !full && !side);
    this.cssWidth = 640 * scale;
    this.cssHeight = 480 * scale;
    this.whole = scale === whole;
    [p.screen, p.cover].forEach(function (element) {
      element.style.width = this.cssWidth + 'px';
      element.style.height = this.cssHeight + 'px';
    }, this);
    p.cover.classList.toggle('whole', this.whole);
    p.stageColumn.style.width = full ? '' : this.cssWidth + 'px';
    p.stage.style.width = full ? '100vw' : this.cssWidth + 'px';
    p.stage.style.height = full ? (document.documentElement.clientHeight - keys) + 'px' : this.cssHeight + 'px';
    this.paint();
  };

  // Puts the key bar at the end of where (the screen's column, or the top of the panel) and
  // gives its height there, laid out that wide (0: as wide as it is).
  Layout.prototype.placeKeys = function (where, width) {
    var bar = this.parts.keybar;
    if (where === this.parts.panel) where.insertBefore(bar, where.firstChild);
    else where.appendChild(bar);
    if (bar.hidden) return 0;
    if (width) this.parts.stageColumn.style.width = width + 'px';
    return bar.offsetHeight;
  };

  // A frame of the reader (an ImageData of its mode's size).
  Layout.prototype.show = function (image) {
    if (this.frame.width !== image.width || this.frame.height !== image.height) {
      this.frame.width = image.width;
      this.frame.height = image.height;
    }
    this.frame.getContext('2d').putImageData(image, 0, 0);
    this.paint();
  };

  // The text screen: the screen is black.
  Layout.prototype.clear = function () {
    var context = this.frame.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, this.frame.width, this.frame.height);
    this.paint();
  };

  Layout.prototype.paint = function () {
    var screen = this.parts.screen;
    var ratio = window.devicePixelRatio || 1;
    var deviceWidth = Math.round(this.cssWidth * ratio);
    var deviceHeight = Math.round(this.cssHeight * ratio);
    var width = this.frame.width * Math.max(1, Math.ceil(deviceWidth / this.frame.width - 1e-6));
    var height = this.frame.height * Math.max(1, Math.ceil(deviceHeight / this.frame.height - 1e-6));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    var context = screen.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(this.frame, 0, 0, width, height);
    screen.classList.toggle('smooth', width !== deviceWidth || height !== deviceHeight);
  };

  Layout.prototype.toggleFullScreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (this.parts.stageColumn.requestFullscreen) this.parts.stageColumn.requestFullscreen().catch(function () {});
  };

  return {Layout: Layout};
})();
