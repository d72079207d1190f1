// The audition page's player, in the AudioWorklet: the host of its own
// instance of libondrava.wasm. It reads the source a frame at a time, runs
// the chosen effect over each frame (init and configuration when an effect
// starts, new settings between frames), and plays the processed frame or,
// with A/B on the original, the frame as it went in: both are always at hand,
// so the switch has no gap. The library's spectrum meter reads what is heard.
//
// The sound stays on the page, held once: the player asks for it a piece at
// a time ("need"), a few seconds ahead of what it plays. It keeps the levels
// of the original and the processed frames since the last change (peak, the
// sum of squares, the samples at full scale), and can play the processed
// sound at the original's loudness, a listening aid of the player alone.
import {Host} from './host.js';

const METER_PAIRS = 256; // what the meter analyses per call
const METER_RATE = 25;   // analyses per second of audio, as ondrava-fx meter's default
const POSITION_RATE = 10;
const AHEAD_SECONDS = 3; // of the sound asked for ahead of what plays
const PIECE_SECONDS = 0.5;
const MATCH_SECONDS = 1; // the loudness match follows the last second or so
const MATCH_LIMIT = 16;  // at most 24 dB of level matching either way

// The levels of a run of samples, as the tool's summary counts them.
class Levels {
  constructor() {
    this.peak = 0;
    this.squares = 0;
    this.samples = 0;
    this.full = 0;
  }

  // Adds `n` values of `v` from the start; returns their mean square.
  take(v, n) {
    let peak = this.peak, squares = 0, full = 0;
    for (let i = 0; i < n; ++i) {
      const x = v[i], m = x < 0 ? -x : x;
      if (m > peak) peak = m;
      if (x === 32767 || x === -32768) ++full;
      squares += x * x;
    }
    this.peak = peak;
    this.squares += squares;
    this.samples += n;
    this.full += full;
    return n ? squares / n : 0;
  }
}

class Player extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.host = new Host(new WebAssembly.Instance(options.processorOptions.module, {}));
    this.meter = 'OndravaGLMExe' in this.host.x ? this.startMeter() : null;
    this.total = 0;         // pairs of the sound
    this.pieces = [];       // what came of it, in playing order: {from, pcm, used}
    this.asked = -1;        // where the next piece is to start (-1: nothing to ask)
    this.asking = false;
    this.epoch = 0;         // counts seeks: a piece asked for before one is dropped
    this.underruns = 0;
    this.rate = sampleRate;
    this.pos = 0;           // next source pair to frame
    this.playing = false;
    this.loop = false;
    this.processed = true;  // A/B: processed or original
    this.effect = null;     // {name, settings, frame} wanted
    this.running = null;    // the same, as the host last started or configured it
    this.inFrame = new Int16Array(0);
    this.outFrame = new Int16Array(0);
    this.framePairs = 0;    // pairs of the current frame that hold the source
    this.read = 0;          // next pair of the current frame to play
    this.sincePosition = 0;
    this.match = false;     // the processed sound at the original's loudness
    this.gain = 1;          // of the loudness match, for the frame playing
    this.gainBefore = 1;    // and the one before, which it ramps from
    this.resetLevels();
    this.port.onmessage = (e) => this.command(e.data);
    // A player can also be made with its sound and effect, playing (for an
    // OfflineAudioContext, which renders before any message arrives).
    const {source, effect, match} = options.processorOptions;
    if (source) {
      this.command({type: 'source', pairs: source.length / 2, epoch: 0});
      this.command({type: 'piece', from: 0, epoch: this.epoch, pcm: source});
      this.command({type: 'effect', ...effect});
      this.command({type: 'match', on: Boolean(match)});
      this.command({type: 'play'});
    }
  }

  command(m) {
    switch (m.type) {
      case 'source':
        this.total = m.pairs;
        this.seek(0, m.epoch ?? this.epoch);
        this.running = null; // a new stream: the effect starts afresh
        this.playing = false;
        break;
      case 'piece': {
        if (m.epoch !== this.epoch) break; // asked for before a seek
        this.asking = false;
        if (m.from !== this.asked) break; // sent twice
        const pairs = m.pcm.length / 2;
        this.pieces.push({from: m.from, pcm: m.pcm, used: 0});
        this.asked = m.from + pairs < this.total ? m.from + pairs : this.loop ? 0 : -1;
        break;
      }
      case 'effect':
        this.effect = {name: m.name, settings: m.settings, frame: m.frame};
        this.resetLevels();
        break;
      case 'restart':
        this.running = null;
        this.resetLevels();
        break;
      case 'play':
        this.playing = this.total > 0;
        break;
      case 'pause':
        this.playing = false;
        break;
      case 'seek':
        this.seek(Math.max(0, Math.min(m.pair, this.total)), m.epoch);
        this.resetLevels();
        break;
      case 'loop':
        this.loop = m.on;
        if (this.loop && this.asked < 0 && this.total > 0) this.asked = 0;
        break;
      case 'ab':
        this.processed = m.processed;
        break;
      case 'match':
        this.match = m.on;
        break;
    }
  }

  // Goes to `pair`; `epoch` counts the page's seeks (the pieces it sends
  // carry the count of the seek they follow).
  seek(pair, epoch) {
    this.pos = pair;
    this.read = this.framePairs = 0;
    this.pieces = [];
    this.asked = pair < this.total ? pair : this.loop && this.total > 0 ? 0 : -1;
    this.asking = false;
    this.epoch = epoch;
  }

  resetLevels() {
    this.levels = {original: new Levels(), processed: new Levels(), from: this.pos};
    this.loudness = null; // mean squares of the original and the processed sound
  }

  // Asks the page for the next piece of the sound while less than
  // AHEAD_SECONDS of it is at hand.
  askAhead() {
    if (this.asking || this.asked < 0) return;
    let ahead = 0;
    for (const p of this.pieces) ahead += p.pcm.length / 2 - p.used;
    if (ahead >= AHEAD_SECONDS * this.rate) return;
    const pairs = Math.min(Math.round(PIECE_SECONDS * this.rate), this.total - this.asked);
    this.port.postMessage({type: 'need', from: this.asked, pairs, epoch: this.epoch});
    this.asking = true;
  }

  // Copies the `n` pairs from `this.pos` into `dst`, if they are at hand;
  // false (and nothing taken) if not.
  take(dst, n) {
    while (this.pieces.length && this.pieces[0].from + this.pieces[0].used !== this.pos) {
      this.pieces.shift(); // of a loop no longer wanted
    }
    let have = 0, at = this.pos;
    for (const p of this.pieces) {
      if (p.from + p.used !== at && p !== this.pieces[0]) break;
      const left = p.pcm.length / 2 - p.used;
      have += left;
      at += left;
      if (have >= n) break;
    }
    if (have < n) return false;
    for (let done = 0; done < n;) {
      const p = this.pieces[0], k = Math.min(n - done, p.pcm.length / 2 - p.used);
      dst.set(p.pcm.subarray(2 * p.used, 2 * (p.used + k)), 2 * done);
      p.used += k;
      done += k;
      if (p.used === p.pcm.length / 2) this.pieces.shift();
    }
    return true;
  }

  // Brings the host to the wanted effect before a frame: a new effect or
  // frame length starts it (init and configuration), new settings only
  // configure it, as a host does between frames.
  follow() {
    const want = this.effect, had = this.running;
    if (!want || (had && JSON.stringify(want) === JSON.stringify(had))) return;
    this.running = want;
    try {
      if (!had || !this.host.name || had.name !== want.name || had.frame !== want.frame) {
        this.host.start(want.name, want.settings, this.rate, want.frame);
      } else {
        this.host.configure(want.settings);
      }
    } catch (e) {
      this.fail(e);
    }
  }

  fail(e) {
    this.host.name = null;
    this.port.postMessage({type: 'error', message: e.message});
  }

  // The next frame of the source through the effect: 'end' at the end,
  // 'wait' while its samples are not at hand yet, else 'ok'.
  nextFrame() {
    const total = this.total;
    if (this.pos >= total) {
      if (!this.loop || total === 0) return 'end';
      this.pos = 0;
    }
    const frame = this.effect ? this.effect.frame : 2048;
    if (this.inFrame.length !== frame) {
      this.inFrame = new Int16Array(frame);
      this.outFrame = new Int16Array(frame);
    }
    const got = Math.min(frame / 2, total - this.pos);
    this.inFrame.fill(0);
    if (!this.take(this.inFrame, got)) return 'wait';
    this.follow();
    if (this.host.name) {
      try {
        this.outFrame.set(this.host.process(this.inFrame));
      } catch (e) {
        this.fail(e);
      }
    }
    if (!this.host.name) this.outFrame.set(this.inFrame);
    this.pos += got;
    this.framePairs = got;
    this.read = 0;
    this.measure(got);
    return 'ok';
  }

  // The levels of the frame, and the gain that brings the processed sound
  // to the original's loudness over the last MATCH_SECONDS.
  measure(got) {
    const a = this.levels.original.take(this.inFrame, 2 * got);
    const b = this.levels.processed.take(this.outFrame, 2 * got);
    const k = 1 - Math.exp(-got / (MATCH_SECONDS * this.rate));
    if (!this.loudness) this.loudness = [a, b];
    else this.loudness = [this.loudness[0] + k * (a - this.loudness[0]),
                          this.loudness[1] + k * (b - this.loudness[1])];
    const [original, processed] = this.loudness;
    const gain = processed > 0.5 && original > 0.5 ? Math.sqrt(original / processed) : 1;
    this.gainBefore = this.gain;
    this.gain = Math.max(1 / MATCH_LIMIT, Math.min(MATCH_LIMIT, gain));
  }

  report(type) {
    const {original, processed, from} = this.levels;
    this.port.postMessage({type, pair: this.pos - this.framePairs + this.read,
                           underruns: this.underruns, levels: {original, processed, from},
                           gain: this.gain});
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    this.askAhead();
    if (!this.playing) return true;
    for (let j = 0; j < left.length; ++j) {
      if (this.read >= this.framePairs) {
        const next = this.nextFrame();
        if (next === 'wait') { // silence until the sound is at hand
          this.underruns += 1;
          break;
        }
        if (next === 'end') {
          this.playing = false;
          this.report('ended');
          break;
        }
      }
      const matched = this.match && this.processed;
      const src = this.processed ? this.outFrame : this.inFrame;
      const r = this.read++;
      const g = !matched ? 1 / 32768
        : (this.gainBefore + (this.gain - this.gainBefore) * (r / this.framePairs)) / 32768;
      left[j] = src[2 * r] * g;
      right[j] = src[2 * r + 1] * g;
      if (this.meter) this.meter.heard(src[2 * r], src[2 * r + 1]);
    }
    this.sincePosition += left.length;
    if (this.sincePosition >= this.rate / POSITION_RATE) {
      this.sincePosition = 0;
      this.report('position');
    }
    return true;
  }

  // The library's 19-band meter over what is heard, as `ondrava-fx meter`
  // runs it: METER_RATE analyses per second of audio, analysis f of the 256
  // pairs from pair floor(f * rate / METER_RATE) on. The bars go to the page.
  startMeter() {
    const h = this.host, x = h.x;
    const block = h.meter, bars = block + 64, pcm = bars + 64;
    x.OndravaGLMInit(block);
    x.OndravaGLMIoConfig(block, pcm, bars);
    // The band edges in bins of rate / 256, as the library keeps them in the
    // block (after its two pointers), for the page to label the bands.
    this.port.postMessage({type: 'bands', edges: Array.from(h.values(block + 8, 20))});
    const analysed = h.values(pcm, 2 * METER_PAIRS);
    let heard = 0, next = 0, start = 0; // analyses never overlap: rate / METER_RATE > 256
    return {
      heard: (l, r) => {
        const k = heard++ - start;
        if (k < 0) return;
        analysed[2 * k] = l;
        analysed[2 * k + 1] = r;
        if (k < METER_PAIRS - 1) return;
        x.OndravaGLMExe(block);
        this.port.postMessage({type: 'meter', index: next, bars: Array.from(h.values(bars, 19))});
        next += 1;
        start = Math.floor((next * this.rate) / METER_RATE);
      },
    };
  }
}

registerProcessor('ondrava-player', Player);
