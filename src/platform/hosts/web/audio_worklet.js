// The music's player on the audio thread: it plays the buffers that the page mixes (the
// reader's own mixer, quintral_render_audio) and asks for the next one whenever fewer than
// `ahead` frames are queued or asked for, each a piece of `chunk` frames. A piece played is
// handed back with the next ask, for the page to fill again.
'use strict';

class QuintralPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.chunk = options.processorOptions.chunk;
    this.ahead = options.processorOptions.ahead;
    this.pieces = [];   // {left, right} of the frames still to play
    this.spent = [];    // pieces played, to hand back
    this.at = 0;        // frames of the first piece already played
    this.queued = 0;    // frames in the pieces, less those played
    this.asked = 0;     // frames asked for and not yet come
    this.port.onmessage = (event) => {
      const piece = event.data;
      this.pieces.push(piece);
      this.queued += piece.left.length;
      this.asked = Math.max(0, this.asked - piece.left.length);
    };
    this.ask();
  }

  ask() {
    while (this.queued + this.asked < this.ahead) {
      const piece = this.spent.pop();
      if (piece) this.port.postMessage({frames: this.chunk, piece: piece}, [piece.left.buffer, piece.right.buffer]);
      else this.port.postMessage({frames: this.chunk});
      this.asked += this.chunk;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    // Copied frame by frame: this runs for every 128 frames, and makes no garbage.
    let filled = 0;
    while (filled < left.length && this.pieces.length > 0) {
      const piece = this.pieces[0];
      const n = Math.min(left.length - filled, piece.left.length - this.at);
      const from = piece.left, fromRight = piece.right;
      for (let i = 0, j = this.at; i < n; ++i, ++j) {
        left[filled + i] = from[j];
        if (right) right[filled + i] = fromRight[j];
      }
      filled += n;
      this.at += n;
      this.queued -= n;
      if (this.at === from.length) {
        this.spent.push(this.pieces.shift());
        this.at = 0;
      }
    }
    // Late pieces leave silence, never a repeat.
    left.fill(0, filled);
    if (right) right.fill(0, filled);
    if (this.queued + this.asked < this.ahead) this.ask();
    return true;
  }
}

registerProcessor('quintral-player', QuintralPlayer);
