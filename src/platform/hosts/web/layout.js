// The screen's picture in the box the page's style sheet gives it (page.css sizes every box
// before any script runs, so that nothing moves once the page is shown): its size follows the
// window host's rule, the one scaling policy of the reader (hosts/output/present.cpp,
// picture_area), by the same small formula: the largest area of the 4:3 shape that fits the box, in whole pixels,
// at whatever scale that is. It is drawn sharp as there: the frame is scaled up by the next whole
// number of device pixels, with no smoothing, and the browser scales that down smoothly to the
// screen's size. 320x200 fills the same 4:3 area. After a touch the picture shown leaves out the reader's pointer (the
// reader's frame keeps it).
'use strict';

var QuintralLayout = (function () {
  var frameWidth = QuintralScreen.screen_right + 1, frameHeight = QuintralScreen.screen_bottom + 1;

  // Where a space of width x height pixels shows the picture: picture_area of
  // hosts/output/present.cpp, the whole height at 4:3 (its width rounded), or in a space narrower than that the whole width.
  function pictureArea(width, height) {
    width = Math.floor(width);
    height = Math.floor(height);
    if (width <= 0 || height <= 0) return {width: 0, height: 0};
    var widthAtFullHeight = Math.floor((8 * height + 3) / 6);
    if (widthAtFullHeight <= width) return {width: widthAtFullHeight, height: height};
    return {width: width, height: Math.max(1, Math.floor((6 * width + 4) / 8))};
  }

  // parts: stageColumn (the screen and the key bar: the full-screen element), stage (the
  // screen's box), screen (the canvas), cover (the still before the start).
  function Layout(parts) {
    this.parts = parts;
    this.frame = document.createElement('canvas');  // the reader's frame, at the mode's size
    this.frame.width = frameWidth;
    this.frame.height = frameHeight;
    this.shown = document.createElement('canvas');   // the frame as shown: without the pointer
    this.shown.width = frameWidth;
    this.shown.height = frameHeight;
    this.patch = null;                               // after a touch ({image, left, top})
    this.cssWidth = frameWidth;
    this.cssHeight = frameHeight;
    var self = this;
    window.addEventListener('resize', function () { self.fit(); });
    document.addEventListener('fullscreenchange', function () { self.fit(); });
    if (window.ResizeObserver) new ResizeObserver(function () { self.fit(); }).observe(parts.stage);
    this.fit();
  }

  Layout.prototype.fullScreen = function () {
    return document.fullscreenElement === this.parts.stageColumn;
  };

  // The scale of the picture in the stage's box, and the canvas's size from it.
  Layout.prototype.fit = function () {
    var p = this.parts;
    var width = p.stage.clientWidth;
    var height = p.stage.clientHeight;
    if (!width || !height) return;
    var area = pictureArea(width, height);
    this.whole = area.width > 0 && area.width % frameWidth === 0 && area.height % frameHeight === 0;
    p.cover.classList.toggle('whole', this.whole);
    this.cssWidth = area.width;
    this.cssHeight = area.height;
    p.screen.style.width = area.width + 'px';
    p.screen.style.height = area.height + 'px';
    this.paint();
  };

  // A frame of the reader (an ImageData of its mode's size), and, when the pointer is left out,
  // its box without it.
  Layout.prototype.show = function (image, patch) {
    if (this.frame.width !== image.width || this.frame.height !== image.height) {
      this.frame.width = this.shown.width = image.width;
      this.frame.height = this.shown.height = image.height;
    }
    this.frame.getContext('2d').putImageData(image, 0, 0);
    this.patch = patch || null;
    if (this.patch) {
      var shown = this.shown.getContext('2d');
      shown.drawImage(this.frame, 0, 0);
      shown.putImageData(this.patch.image, this.patch.left, this.patch.top);
    }
    this.paint();
  };

  // The text screen: the screen is black.
  Layout.prototype.clear = function () {
    var context = this.frame.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, this.frame.width, this.frame.height);
    this.patch = null;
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
    context.drawImage(this.patch ? this.shown : this.frame, 0, 0, width, height);
    screen.classList.toggle('smooth', width !== deviceWidth || height !== deviceHeight);
  };

  Layout.prototype.toggleFullScreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (this.parts.stageColumn.requestFullscreen) this.parts.stageColumn.requestFullscreen().catch(function () {});
  };

  return {Layout: Layout};
})();
