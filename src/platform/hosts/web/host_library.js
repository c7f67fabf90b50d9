// The web host's side in the page (linked into quintral.js): the frame, the page's clock and its
// turn in the program's waits, the music pulled by the page's audio, and what the host reports
// of the reader. The page (page.js) gives the instance, as its Module: the canvas the reader's
// input comes from (canvas), where a frame goes (onFrame), the audio player (audio), the
// full-screen switch (toggleFullscreen), and the listeners onVideoMode, onReaderView, onPlace, onViewOffset.
mergeInto(LibraryManager.library, {
  $QH: {
    // A sleep of the program that input or the music may end early.
    wake: null,
    timer: 0,
    // Zero-delay turns: a message comes back without the clamping of nested timers.
    channel: null,
    queue: [],
    post: function (f) {
      if (!QH.channel) {
        QH.channel = new MessageChannel();
        QH.channel.port1.onmessage = function () {
          var next = QH.queue.shift();
          if (next) next();
        };
      }
      QH.queue.push(f);
      QH.channel.port2.postMessage(0);
    },
  },

  // The frame, and the pointer's box without the pointer when the page leaves it out (after a
  // touch): {image, left, top}, or null.
  qh_show: function (ptr, width, height, patch, left, top, patchWidth, patchHeight) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4);
    var without = null;
    if (patch) {
      var cells = new Uint8ClampedArray(HEAPU8.buffer, patch, patchWidth * patchHeight * 4);
      without = {image: new ImageData(cells, patchWidth, patchHeight), left: left, top: top};
    }
    Module['onFrame'](new ImageData(pixels, width, height), without);
  },

  qh_mode: function (graphics) {
    if (Module['onVideoMode']) Module['onVideoMode'](!!graphics);
  },

  qh_time_of_day: function () {
    var d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
  },

  qh_sleep__deps: ['$QH'],
  qh_sleep: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      var done = false;
      var wake = function () {
        if (done) return;
        done = true;
        clearTimeout(QH.timer);
        if (QH.wake === wake) QH.wake = null;
        wakeUp();
      };
      QH.wake = wake;
      // Nothing due: no timer; only input or the music wakes the program. Timers nested in
      // timers wait at least 4 ms: shorter turns go by message.
      if (ms === Infinity) return;
      if (ms < 4) QH.post(wake);
      else QH.timer = setTimeout(wake, ms);
    });
  },

  qh_input_arrived__deps: ['$QH'],
  qh_input_arrived: function () {
    // Called from inside an event's handler: the program resumes after it, not within it.
    if (QH.wake) QH.post(QH.wake);
  },

  qh_canvas_box: function (out) {
    var box = Module['canvas'].getBoundingClientRect();
    HEAPF64[out >> 3] = box.left;
    HEAPF64[(out >> 3) + 1] = box.top;
    HEAPF64[(out >> 3) + 2] = box.width;
    HEAPF64[(out >> 3) + 3] = box.height;
  },

  // The page plays the music (or none): it pulls frames x channels samples, interleaved, with
  // render(frames).
  qh_audio_start: function (rate, channels) {
    if (!Module['audio']) return;
    Module['audio'].start(rate, channels, function (frames) {
      var base = Module['_quintral_render_audio'](frames) >> 1;
      return HEAP16.subarray(base, base + frames * channels);
    });
  },

  qh_audio_stop: function () {
    if (Module['audio']) Module['audio'].stop();
  },

  // True while the page's audio is pulling the frames itself.
  qh_audio_live: function () {
    return Module['audio'] && Module['audio'].live() ? 1 : 0;
  },

  qh_toggle_fullscreen: function () {
    if (Module['toggleFullscreen']) Module['toggleFullscreen']();
  },

  qh_view: function (name) {
    if (Module['onReaderView']) Module['onReaderView'](UTF8ToString(name));
  },

  qh_place: function (place) {
    if (Module['onPlace']) Module['onPlace'](UTF8ToString(place));
  },

  // The open article's view offset: the pixels of it scrolled off the article area's top.
  qh_view_offset: function (offset) {
    if (Module['onViewOffset']) Module['onViewOffset'](offset);
  },
});
