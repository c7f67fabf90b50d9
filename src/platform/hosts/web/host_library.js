// The web host's side in the page (linked into quintral.js): the canvas, the page's clock and
// its turn in the program's waits, and Web Audio pulling the sound engine's mixer. The page
// itself (page.js) provides Module.canvas, the audio context its start gesture unlocked
// (Module.audioContext) and the full-screen switch (Module.toggleFullscreen).
mergeInto(LibraryManager.library, {
  $QH: {
    // A sleep of the program that input may end early.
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
    // The sound output while it plays: its node, channels and how much it has pulled.
    audio: null,
  },

  qh_show__deps: ['$QH'],
  qh_show: function (ptr, width, height) {
    var canvas = Module['canvas'];
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  },

  qh_mode: function (graphics) {
    var canvas = Module['canvas'];
    if (!graphics) {
      var context = canvas.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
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
      // Timers nested in timers wait at least 4 ms: shorter turns go by message.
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

  qh_audio_start__deps: ['$QH', 'qh_audio_stop'],
  qh_audio_start: function (rate, channels) {
    _qh_audio_stop();
    var context = Module['audioContext'];
    if (!context) return;  // the page plays no sound: the host mixes in real time
    if (context.sampleRate !== rate) {
      // The device's own rate, so that nothing is resampled here; the page's first gesture
      // lets a new context play.
      try {
        var made = new AudioContext({sampleRate: rate});
        context.close();
        context = made;
        Module['audioContext'] = context;
      } catch (e) {
        return;
      }
    }
    if (context.state !== 'running') context.resume();
    // Pulls of about 23 ms, as the window host's device makes them, so that the music's rows
    // move on one at a time.
    var size = 256;
    while (size < 16384 && size < rate * 0.02) size *= 2;
    var node = context.createScriptProcessor(size, 0, 2);
    var audio = {node: node, channels: channels, pulled: 0, last: 0};
    node.onaudioprocess = function (event) {
      var out = event.outputBuffer;
      var frames = out.length;
      var base = Module['_quintral_render_audio'](frames) >> 1;
      var left = out.getChannelData(0);
      var right = out.getChannelData(1);
      if (audio.channels === 2) {
        for (var i = 0; i < frames; ++i) {
          left[i] = HEAP16[base + 2 * i] / 32768;
          right[i] = HEAP16[base + 2 * i + 1] / 32768;
        }
      } else {
        for (var j = 0; j < frames; ++j) left[j] = right[j] = HEAP16[base + j] / 32768;
      }
      audio.pulled += frames;
      audio.last = performance.now();
      Module['audioFramesPulled'] = (Module['audioFramesPulled'] || 0) + frames;
    };
    node.connect(context.destination);
    QH.audio = audio;
  },

  qh_audio_stop__deps: ['$QH'],
  qh_audio_stop: function () {
    if (!QH.audio) return;
    QH.audio.node.onaudioprocess = null;
    QH.audio.node.disconnect();
    QH.audio = null;
  },

  // True while Web Audio is pulling the frames itself.
  qh_audio_live__deps: ['$QH'],
  qh_audio_live: function () {
    var audio = QH.audio;
    if (!audio || Module['audioContext'].state !== 'running') return 0;
    return audio.pulled > 0 && performance.now() - audio.last < 500 ? 1 : 0;
  },

  qh_toggle_fullscreen: function () {
    if (Module['toggleFullscreen']) Module['toggleFullscreen']();
  },
});
