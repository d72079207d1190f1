// The audition page's player, in the AudioWorklet: the host of its own
// instance of libondrava.wasm. It reads the source a frame at a time, runs
// the chosen effect over each frame (init and configuration when an effect
// starts, new settings between frames), and plays the processed frame or,
// with A/B on the original, the frame as it went in: both are always at hand,
// so the switch has no gap. The library's spectrum meter reads what is heard.
import {Host} from './host.js';

const METER_PAIRS = 256; // what the meter analyses per call
const METER_RATE = 25;   // analyses per second of audio, as ondrava-fx meter's default
const POSITION_RATE = 10;

class Player extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.host = new Host(new WebAssembly.Instance(options.processorOptions.module, {}));
    this.meter = 'OndravaGLMExe' in this.host.x ? this.startMeter() : null;
    this.pcm = new Int16Array(0);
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
    this.sinceMeter = 0;
    this.sincePosition = 0;
    this.port.onmessage = (e) => this.command(e.data);
    // A player can also be made with its sound and effect, playing (for an
    // OfflineAudioContext, which renders before any message arrives).
    const {source, effect} = options.processorOptions;
    if (source) {
      this.command({type: 'source', pcm: source});
      this.command({type: 'effect', ...effect});
      this.command({type: 'play'});
    }
  }

  command(m) {
    switch (m.type) {
      case 'source':
        this.pcm = m.pcm;
        this.pos = 0;
        this.read = this.framePairs = 0;
        this.running = null; // a new stream: the effect starts afresh
        this.playing = false;
        break;
      case 'effect':
        this.effect = {name: m.name, settings: m.settings, frame: m.frame};
        break;
      case 'restart':
        this.running = null;
        break;
      case 'play':
        this.playing = this.pcm.length > 0;
        break;
      case 'pause':
        this.playing = false;
        break;
      case 'seek':
        this.pos = Math.max(0, Math.min(m.pair, this.pcm.length / 2));
        this.read = this.framePairs = 0;
        break;
      case 'loop':
        this.loop = m.on;
        break;
      case 'ab':
        this.processed = m.processed;
        break;
    }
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

  // The next frame of the source through the effect; false at the end.
  nextFrame() {
    const total = this.pcm.length / 2;
    if (this.pos >= total) {
      if (!this.loop || total === 0) return false;
      this.pos = 0;
    }
    this.follow();
    const frame = this.running ? this.running.frame : 2048;
    if (this.inFrame.length !== frame) {
      this.inFrame = new Int16Array(frame);
      this.outFrame = new Int16Array(frame);
    }
    const got = Math.min(frame / 2, total - this.pos);
    this.inFrame.fill(0);
    this.inFrame.set(this.pcm.subarray(2 * this.pos, 2 * (this.pos + got)));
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
    return true;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (!this.playing) return true;
    for (let j = 0; j < left.length; ++j) {
      if (this.read >= this.framePairs && !this.nextFrame()) {
        this.playing = false;
        this.port.postMessage({type: 'ended'});
        break;
      }
      const src = this.processed ? this.outFrame : this.inFrame;
      const r = this.read++;
      left[j] = src[2 * r] / 32768;
      right[j] = src[2 * r + 1] / 32768;
      if (this.meter) this.meter.heard(src[2 * r], src[2 * r + 1]);
    }
    this.sincePosition += left.length;
    if (this.sincePosition >= this.rate / POSITION_RATE) {
      this.sincePosition = 0;
      this.port.postMessage({type: 'position', pair: this.pos - this.framePairs + this.read});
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
