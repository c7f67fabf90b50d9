// The page's music: an audio context opened in the gesture that starts the reader (browsers play
// sound only after one), an AudioWorklet node (audio_worklet.js) that plays the buffers the
// reader's own mixer makes, the page's own gain (mute and volume, beside the reader's volume),
// and the context suspended while the tab is hidden.
'use strict';

var QuintralAudio = (function () {
  // Pieces of about 90 ms, shorter than a row of the songs (107 to 117 ms), so that the
  // music's rows still move on one at a time; the next asked for when less than a piece is left
  // to play. Pieces this long, and an output that takes frames in batches of 50 ms, keep the
  // audio threads from waking more often than they must: the price is that the music is heard
  // about a fifth of a second after the reader has mixed it.
  var outputLatency = 0.05;
  function pieceFrames(rate) {
    var frames = 256;
    while (frames < 16384 && frames < rate * 0.08) frames *= 2;
    return frames;
  }

  function Player() {
    this.context = null;
    this.gain = null;
    this.worklet = null;  // the context's worklet module, loading or loaded
    this.node = null;
    this.playing = null;  // the start that made the node (a stop forgets it)
    this.last = 0;
    this.framesPulled = 0;
    this.muted = false;
    this.volume = 0.8;
    this.onplay = null;   // called when the music begins to play
    var self = this;
    document.addEventListener('visibilitychange', function () { self.followVisibility(); });
  }

  // In the start gesture: the context that the browser lets play.
  Player.prototype.open = function () {
    if (this.context) return;
    try {
      this.use(new AudioContext({latencyHint: outputLatency}));
    } catch (e) {
      this.context = null;
    }
  };

  Player.prototype.use = function (context) {
    this.context = context;
    this.gain = context.createGain();
    this.gain.connect(context.destination);
    this.applyGain();
    this.worklet = context.audioWorklet.addModule('audio_worklet.js');
    this.followVisibility();
  };

  // The reader's sound output starts: its frames come from render(frames), at its own rate
  // (a context of that rate, so that nothing is resampled here).
  Player.prototype.start = function (rate, channels, render) {
    this.stop();
    if (!this.context) return;  // the page plays no sound: the host mixes into nothing
    if (this.context.sampleRate !== rate) {
      try {
        var made = new AudioContext({sampleRate: rate, latencyHint: outputLatency});
        this.context.close();
        this.use(made);
      } catch (e) {
        return;
      }
    }
    var self = this;
    var context = this.context;
    var playing = this.playing = {};
    var frames = pieceFrames(rate);
    this.worklet.then(function () {
      if (self.playing !== playing) return;
      var node = new AudioWorkletNode(context, 'quintral-player', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: {chunk: frames, ahead: frames},
      });
      node.port.onmessage = function (event) { self.feed(node, event.data, channels, render); };
      node.connect(self.gain);
      self.node = node;
      if (self.onplay) self.onplay();
    }, function () {});
  };

  // The worklet asks for the next frames, handing back a piece it has played: mixed now, and
  // handed over without a copy.
  Player.prototype.feed = function (node, ask, channels, render) {
    if (node !== this.node) return;
    var frames = ask.frames;
    var samples = render(frames);
    var spent = ask.piece && ask.piece.left.length === frames;
    var left = spent ? ask.piece.left : new Float32Array(frames);
    var right = spent ? ask.piece.right : new Float32Array(frames);
    for (var i = 0; i < frames; ++i) {
      left[i] = samples[i * channels] / 32768;
      right[i] = samples[i * channels + channels - 1] / 32768;
    }
    node.port.postMessage({left: left, right: right}, [left.buffer, right.buffer]);
    this.last = performance.now();
    this.framesPulled += frames;
  };

  Player.prototype.stop = function () {
    this.playing = null;
    if (!this.node) return;
    this.node.port.onmessage = null;
    this.node.disconnect();
    this.node = null;
  };

  // True while the worklet is pulling the frames itself.
  Player.prototype.live = function () {
    return !!this.node && this.context.state === 'running' && performance.now() - this.last < 500;
  };

  Player.prototype.close = function () {
    this.stop();
    if (this.context) this.context.close();
    this.context = null;
    this.gain = null;
  };

  Player.prototype.setMuted = function (muted) {
    this.muted = muted;
    this.applyGain();
  };

  // volume 0..1, heard as a fader: its square is the gain.
  Player.prototype.setVolume = function (volume) {
    this.volume = volume;
    this.applyGain();
  };

  Player.prototype.applyGain = function () {
    if (this.gain) this.gain.gain.value = this.muted ? 0 : this.volume * this.volume;
  };

  // A hidden tab plays nothing; the reader's music then moves on silently, as without a device.
  Player.prototype.followVisibility = function () {
    if (!this.context || this.context.state === 'closed') return;
    if (document.visibilityState === 'hidden') this.context.suspend();
    else this.context.resume();
  };

  return {Player: Player};
})();
