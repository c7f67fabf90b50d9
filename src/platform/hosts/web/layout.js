// The page's layout: the screen fills the space the window gives it, keeping 4:3, with the side
// panel beside it, or below it when beside it the screen would shrink by much. Its size follows
// the window host's rule, the one scaling policy of the reader (hosts/present.cpp,
// picture_area), by the same small formula: the largest area of the 4:3 shape that fits, in whole
// pixels, at whatever scale that is. It is drawn sharp as there: the frame is scaled up by the
// next whole number of device pixels, with no smoothing, and the browser scales that down
// smoothly to the screen's size. 320x200 fills the same 4:3 area.
'use strict';

var QuintralLayout = (function () {
  var panelWidth = 280;  // the side panel beside the screen, at the least
  var gap = 8;
  var frameWidth = QuintralScreen.screen_right + 1, frameHeight = QuintralScreen.screen_bottom + 1;

  // Where a space of width x height pixels shows the picture: picture_area of hosts/present.cpp,
  // the whole height at 4:3 (its width rounded), or in a space narrower than that the whole width.
  function pictureArea(width, height) {
    width = Math.floor(width);
    height = Math.floor(height);
    if (width <= 0 || height <= 0) return {width: 0, height: 0};
    var widthAtFullHeight = Math.floor((8 * height + 3) / 6);
    if (widthAtFullHeight <= width) return {width: widthAtFullHeight, height: height};
    return {width: width, height: Math.max(1, Math.floor((6 * width + 4) / 8))};
  }

  // parts: header, reader (the page's main part), stageColumn (the screen and, below it, the
  // key bar: the full-screen element), stage, screen (the canvas), cover (the still before the
  // start), keybar, panel (the side panel).
  function Layout(parts) {
    this.parts = parts;
    this.frame = document.createElement('canvas');  // the reader's frame, at the mode's size
    this.frame.width = frameWidth;
    this.frame.height = frameHeight;
    this.cssWidth = frameWidth;
    this.cssHeight = frameHeight;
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
    var beside = pictureArea(width - panelWidth - 3 * gap, height);
    // The key bar goes under the screen when the panel is below it (or in full screen), at the
    // top of the panel when that is beside it: never so that its rows take the screen's height.
    var keys = this.placeKeys(p.stageColumn, width);
    var below = pictureArea(width, height - keys);
    var side = !full && beside.width >= 0.85 * below.width;
    if (side) this.placeKeys(p.panel, 0);
    var area = side ? beside : below;
    p.reader.classList.toggle('stacked', !full && !side);
    this.cssWidth = area.width;
    this.cssHeight = area.height;
    this.whole = area.width > 0 && area.width % frameWidth === 0 && area.height % frameHeight === 0;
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
