// The audition page: the sound (the demo signal or the user's file), the
// effect and its settings by the tool's names, the player in an AudioWorklet
// (worklet.js) with A/B, levels, a waveform and the library's spectrum meter,
// and the WAV downloads, rendered as ondrava-fx renders a file (host.js).
// The choice of sound, effect and settings is kept in the page's address.
import {
  DEFAULT_FRAME, EFFECTS, FRAMES, RATES_HZ, applies, commandWords, dbfs, defaultSettings, maxFrame,
  outputName, rateCode, refusal, renderWhole, settingsFrom, settingsWords, wavFile,
} from './host.js';
import {MAX_BYTES, decode, probe, readOwn, toStereo16} from './media.js';

const $ = (id) => document.getElementById(id);
const DEMO_SECONDS = 6; // as `ondrava-fx demo`
const EFFECT_NAMES = Object.keys(EFFECTS); // in the order the page offers them
const PIECE_SECONDS = 0.5; // of the sound sent to the player with a new start
const WAVE_BUCKETS = 2048; // of the waveform overview
// Formats whose files the tool reads too (through its own decoders).
const TOOL_DECODES = ['MP3', 'Ogg Vorbis', 'Ogg Opus'];

const state = {
  source: null,   // {pcm, rate, name, stem, about, demo, toolReads, wave}
  effect: 'eq',
  settings: {},   // by effect, as last chosen
  frame: DEFAULT_FRAME,
  context: null,
  node: null,
  epoch: 0,       // the player's seeks, counted
  playing: false,
  paused: false,  // by Pause (not stopped, not at the start of a new sound)
  processed: true,
  match: false,
  position: 0,    // the pair playing
  bars: null,
  bands: null,    // the meter's band edges, in bins of rate / 256
  levels: null,
  gain: 1,
  underruns: 0,   // times the player waited for the sound
  ended: false,       // the player reached the end
  playerError: false, // the player said its effect failed
  fileChosen: false,  // a file was chosen (while the page loaded, perhaps)
  work: Promise.resolve(), // loads and renders, one at a time
};
let library, demo; // the compiled modules

// --- Messages ---------------------------------------------------------------

// Says `text` in the status line: `bad` for a failure, `busy` while work
// goes on (with `progress`, a fraction done), `action` a button that offers
// a way on.
function say(text, {bad = false, warn = false, busy = false, progress = null, action = null} = {}) {
  const s = $('status');
  const bar = s.querySelector('progress');
  if (busy && s.className === 'busy' && s.dataset.text === text && bar) { // only the bar moves
    if (progress !== null) bar.value = progress;
    return;
  }
  s.dataset.text = text;
  s.textContent = text;
  s.className = bad ? 'bad' : warn ? 'warn' : busy ? 'busy' : '';
  s.setAttribute('aria-busy', String(busy));
  if (busy) {
    const bar = document.createElement('progress');
    bar.max = 1;
    if (progress !== null) bar.value = progress;
    bar.setAttribute('aria-label', text);
    s.prepend(bar, ' ');
  }
  if (action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = action.label;
    b.onclick = action.run;
    s.append(' ', b);
  }
}

// What the player is doing, for the status line.
function sayTransport() {
  const source = state.source;
  if (!source) return;
  const total = source.pcm.length / 2;
  if (state.playing) say(`playing at ${source.rate} Hz`);
  else if (state.ended) say(`played to the end (${clock(total, source.rate)})`);
  else if (state.paused) say(`paused at ${clock(state.position, source.rate)}`);
  else say('ready: press Play (or the space bar)');
}

// Runs `task` after whatever runs now; a failure is said on the page and
// leaves the page as it was.
function queue(task) {
  state.work = state.work.then(task).catch((e) => {
    console.error(e);
    say(e.message, {bad: true});
  });
  return state.work;
}

const clock = (pairs, rate) => {
  const tenths = Math.floor((10 * pairs) / rate), m = Math.floor(tenths / 600);
  return `${m}:${((tenths % 600) / 10).toFixed(1).padStart(4, '0')}`;
};

// --- The sound ------------------------------------------------------------------

// The demo signal at `rate`, from the tool's own synthesis (ondrava-demo.wasm).
async function demoSignal(rate) {
  const x = (await WebAssembly.instantiate(demo, {})).exports;
  const pairs = Math.trunc(DEMO_SECONDS * rate), chunk = 4096;
  const at = x.memory.grow(1) * 65536;
  const pcm = new Int16Array(2 * pairs);
  x.ondrava_demo_start(rate, pairs);
  for (let done = 0; done < pairs; done += chunk) {
    const n = Math.min(chunk, pairs - done);
    x.ondrava_demo_render(at, n);
    pcm.set(new Int16Array(x.memory.buffer, at, 2 * n), 2 * done);
  }
  return pcm;
}

function loadDemo() {
  return queue(async () => {
    const rate = Number($('demo-rate').value);
    const stem = rate === 48000 ? 'input' : `input-${rate}`;
    await setSource({pcm: await demoSignal(rate), rate, name: `${stem}.wav`, stem, demo: true,
                     toolReads: true, original: `${stem}.wav`,
                     about: `demo signal (as ondrava-fx demo --rate ${rate}), ${DEMO_SECONDS} s`});
  });
}

function openFile(file, atRate = 0) {
  state.fileChosen = true;
  return queue(async () => {
    if (file.size > MAX_BYTES) {
      throw new Error(`${file.name}: ${(file.size / 2 ** 20).toFixed(0)} MB; the page takes files ` +
                      `up to ${MAX_BYTES / 2 ** 20} MB`);
    }
    const reading = (done) => say(`reading ${file.name}…`, {busy: true, progress: done});
    reading(0);
    const kind = await probe(file);
    const stem = file.name.replace(/\.[^.]*$/, '') || 'sound';
    const source = {name: file.name, stem, original: `${stem}-16bit.wav`, toolReads: true};
    const notes = [];
    let warning = '';
    const ours = kind?.own && !atRate && (kind.channels === 1 || kind.channels === 2);
    let rate = atRate || kind?.rate || 48000;
    if (!atRate && rateCode(rate) < 0 && (!kind || kind.rate)) {
      say(`${file.name}: ${rate} Hz: the library has no code for this rate (it takes ` +
          `${RATES_HZ.join(', ')} Hz).`, {bad: true,
        action: {label: 'Use it at 48000 Hz', run: () => openFile(file, 48000)}});
      return;
    }
    if (ours) {
      const read = await readOwn(file, kind, reading);
      source.pcm = read.pcm;
      notes.push(...read.notes);
      warning = read.warning;
      source.toolReads = !read.notes.some((n) => n.startsWith('only the first'));
    } else {
      if (!kind?.rate && !atRate) {
        notes.push('its rate is not in a header the page reads; decoded at 48000 Hz');
      }
      if (atRate) notes.push(`resampled by the browser from ${kind?.rate || 'its'} Hz`);
      say(`decoding ${file.name}…`, {busy: true});
      let buffer;
      try {
        buffer = await decode(new Uint8Array(await file.arrayBuffer()), rate);
      } catch {
        throw new Error(`${file.name}: the browser cannot decode this file` +
                        (kind ? ` (${kind.format}${kind.refused ? `: ${kind.refused}` : ''})`
                              : ' (not a format it knows)'));
      }
      let stereo;
      try {
        stereo = await toStereo16(buffer);
      } catch (e) {
        throw new Error(`${file.name}: ${e.message}`);
      }
      source.pcm = stereo.pcm;
      notes.push(...stereo.notes,
                 "decoded by the browser: its samples may differ by a rounding from the tool's");
      // The tool reads these files itself; other formats, other channel
      // counts, a resampled or shortened sound: only the page's original.
      source.toolReads = TOOL_DECODES.includes(kind?.format) && !atRate &&
                         buffer.numberOfChannels <= 2 &&
                         !stereo.notes.some((n) => n.startsWith('only the first'));
    }
    source.rate = rate;
    const length = clock(source.pcm.length / 2, rate);
    source.about = [`${file.name}: ${kind?.format || 'audio'}, ${length} at ${rate} Hz`, ...notes]
      .join('; ');
    source.warning = warning && `${file.name}: ${warning}`;
    await setSource(source);
  });
}

// Min and max of each of WAVE_BUCKETS runs of the sound, both channels.
function waveOf(pcm) {
  const pairs = pcm.length / 2, wave = new Int16Array(2 * WAVE_BUCKETS);
  for (let b = 0; b < WAVE_BUCKETS; ++b) {
    let lo = 0, hi = 0;
    const end = 2 * Math.floor(((b + 1) * pairs) / WAVE_BUCKETS);
    for (let i = 2 * Math.floor((b * pairs) / WAVE_BUCKETS); i < end; ++i) {
      const v = pcm[i];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    wave[2 * b] = lo;
    wave[2 * b + 1] = hi;
  }
  return wave;
}

// A new sound: the player is rebuilt at its rate, and the effect starts on it.
async function setSource(source) {
  if (source.pcm.length === 0) throw new Error(`${source.name}: holds no samples`);
  const context = new AudioContext({sampleRate: source.rate, latencyHint: 'playback'});
  let node;
  try {
    await context.audioWorklet.addModule('worklet.js');
    node = new AudioWorkletNode(context, 'ondrava-player', {
      numberOfInputs: 0, outputChannelCount: [2], processorOptions: {module: library},
    });
  } catch (e) {
    context.close();
    throw new Error(`the player cannot start at ${source.rate} Hz: ${e.message}`);
  }
  node.connect(context.destination);
  node.port.onmessage = (e) => heard(e.data);
  if (state.context) state.context.close();
  source.wave = waveOf(source.pcm);
  Object.assign(state, {context, node, source, playing: false, paused: false, ended: false,
                        position: 0, levels: null, bars: null, bands: null, gain: 1, epoch: 0});
  node.port.postMessage({type: 'source', pairs: source.pcm.length / 2, epoch: 0});
  sendPiece(0, 0, Math.round(PIECE_SECONDS * source.rate));
  node.port.postMessage({type: 'ab', processed: state.processed});
  node.port.postMessage({type: 'loop', on: $('loop').checked});
  node.port.postMessage({type: 'match', on: state.match});
  $('source-info').textContent = source.about;
  $('source-warning').textContent = source.warning || '';
  $('position').max = String(source.pcm.length / 2);
  showPosition(0);
  showLevels();
  const moved = refused(state.effect);
  if (moved) state.effect = EFFECT_NAMES.find((n) => !refused(n));
  showEffects();
  sendEffect();
  if (moved) say(`${moved}: ${state.effect} chosen instead`);
  else if (source.warning) say(source.warning, {warn: true});
  else sayTransport();
  showTransport();
}

// Sends the player the pairs from `from` on (the page holds the sound; the
// player asks for it a piece at a time).
function sendPiece(from, epoch, pairs) {
  const pcm = state.source.pcm.slice(2 * from, 2 * (from + pairs));
  state.node.port.postMessage({type: 'piece', from, epoch, pcm}, [pcm.buffer]);
}

// --- The effect ---------------------------------------------------------------

function settingsOf(name) {
  state.settings[name] ??= defaultSettings(name);
  return state.settings[name];
}

// Why `name` cannot run on the sound, or ''. (A frame too long for an
// effect's settings is shortened when they are chosen: sendEffect.)
function refused(name) {
  if (!state.source) return '';
  const s = settingsOf(name);
  return refusal(name, state.source.rate, Math.min(state.frame, maxFrame(name, s)), s);
}

function showEffects() {
  const select = $('effect');
  select.replaceChildren(...EFFECT_NAMES.map((n) => {
    const why = refused(n);
    const o = new Option(why ? `${n} (not at ${state.source.rate} Hz)` : n, n);
    o.disabled = Boolean(why);
    return o;
  }));
  select.value = state.effect;
  $('effect-about').textContent = EFFECTS[state.effect].about;
  showSettings();
}

const optionLabel = (f) => (f.option ? f.option.slice(2) : f.key);

// The controls of the chosen effect's settings, each with what it does; ids
// are set-<key> (set-<key>-<band> for the equalizer's gains).
function showSettings() {
  const s = settingsOf(state.effect);
  const box = $('settings');
  box.replaceChildren();
  for (const f of EFFECTS[state.effect].settings) {
    if (!applies(f, s)) continue;
    const item = document.createElement('div');
    item.className = 'setting';
    const label = document.createElement('label');
    label.append(optionLabel(f) + ' ');
    const about = document.createElement('p');
    about.className = 'about';
    about.id = `about-${f.key}`;
    const explain = () => {
      about.textContent = f.explain ? `${s[f.key]}: ${f.explain[s[f.key]]}` : f.about;
      if (f.explain) about.title = f.about;
    };
    explain();
    let control;
    if (f.choices) {
      control = document.createElement('select');
      control.append(...f.choices.map((c) => new Option(c, c)));
      control.value = s[f.key];
      control.onchange = () => {
        s[f.key] = control.value;
        const profile = EFFECTS[state.effect].settings.find((g) => g.key === 'profile');
        if (profile && s.profile > profile.max(s)) s.profile = profile.max(s);
        showSettings();
        sendEffect();
        $(`set-${f.key}`).focus({preventScroll: true}); // the controls were made anew
      };
      label.append(control);
    } else if (f.count) {
      control = document.createElement('span');
      control.className = 'gains';
      control.setAttribute('role', 'group');
      control.setAttribute('aria-label', `${optionLabel(f)}, dB`);
      s[f.key].forEach((g, b) => {
        const band = document.createElement('label');
        const value = document.createElement('output');
        const input = slider(`set-${f.key}-${b}`, f.min, f.max, 1, g, (v) => {
          s[f.key][b] = v;
          value.textContent = v;
        });
        input.setAttribute('aria-label', `${f.names[b]} gain, dB`);
        input.setAttribute('aria-describedby', about.id);
        value.textContent = g;
        band.append(value, input, f.labels[b]);
        control.append(band);
      });
      label.append(control, ' dB');
    } else if (!f.step && (typeof f.max === 'function' ? f.max(s) : f.max) - f.min <= 4) {
      control = document.createElement('select');
      for (let v = f.min; v <= (typeof f.max === 'function' ? f.max(s) : f.max); ++v) {
        control.append(new Option(String(v), String(v)));
      }
      control.value = String(s[f.key]);
      control.onchange = () => {
        s[f.key] = Number(control.value);
        sendEffect();
      };
      label.append(control);
    } else {
      const max = typeof f.max === 'function' ? f.max(s) : f.max;
      const value = document.createElement('output');
      const show = (v) => (value.textContent = f.step ? v.toFixed(2) : String(v));
      control = slider(`set-${f.key}`, f.min, max, f.step || 1, s[f.key], (v) => {
        s[f.key] = v;
        show(v);
      });
      label.append(control, value);
      show(s[f.key]);
    }
    if (!f.count) {
      control.id = `set-${f.key}`;
      control.setAttribute('aria-describedby', about.id);
      control.addEventListener('change', explain);
    }
    item.append(label, about);
    box.append(item);
  }
  showCommand();
}

function slider(id, min, max, step, value, change) {
  const input = document.createElement('input');
  Object.assign(input, {id, type: 'range', min, max, step, value});
  input.oninput = () => {
    change(Number(input.value));
    sendEffect();
  };
  return input;
}

// A word as a shell takes it.
const quoted = (w) => (/^[\w.,=+/:@%-]+$/.test(w) ? w : `'${w.replaceAll("'", "'\\''")}'`);

const processedName = () => outputName(state.source ? state.source.stem : 'input', state.effect,
                                       settingsOf(state.effect), state.frame);

// The tool's command for the choice, on the file the tool reads as the page
// does: the sound's own file, or else the page's original download.
function showCommand() {
  const source = state.source;
  const input = !source ? 'input.wav' : source.toolReads ? source.name : source.original;
  const words = commandWords(state.effect, settingsOf(state.effect), state.frame);
  $('command').textContent = ['ondrava-fx', ...words, input, processedName()].map(quoted).join(' ');
  $('command-note').textContent = source && !source.toolReads
    ? `${source.original} is the page's original download: the tool cannot take ${source.name} ` +
      'as the page plays it.'
    : '';
  remember();
}

function sendEffect() {
  // A setting that takes shorter frames (movie's updownmix) shortens them.
  const max = maxFrame(state.effect, settingsOf(state.effect));
  for (const o of $('frame').options) o.disabled = Number(o.value) > max;
  let shortened = '';
  if (state.frame > max) {
    state.frame = Math.max(...FRAMES.filter((f) => f <= max));
    $('frame').value = String(state.frame);
    shortened = `${commandWords(state.effect, settingsOf(state.effect), DEFAULT_FRAME).join(' ')} ` +
                `takes frames up to ${max} values: frames of ${state.frame} chosen`;
  }
  state.playerError = false; // the player tries the new choice
  showCommand();
  state.levels = null;
  showLevels();
  state.node?.port.postMessage({type: 'effect', name: state.effect,
                                settings: settingsOf(state.effect), frame: state.frame});
  if (shortened) say(shortened);
  else if (state.source && !$('status').classList.contains('busy')) sayTransport();
}

// --- The address -----------------------------------------------------------------

// The sound, effect and settings in the page's address, so that a reload or
// a shared link brings them back.
function remember() {
  const source = state.source;
  if (!source) return;
  const words = new URLSearchParams(source.demo ? {sound: 'demo', rate: String(source.rate)}
                                                : {sound: 'file', file: source.name});
  words.set('effect', state.effect);
  if (state.frame !== DEFAULT_FRAME) words.set('frame', String(state.frame));
  for (const [k, v] of settingsWords(state.effect, settingsOf(state.effect))) words.set(k, v);
  const search = `?${words}`.replaceAll('%2C', ',');
  if (search !== location.search) history.replaceState(null, '', search);
}

// The choice an address holds: the demo's rate, the effect, its settings and
// the frame, each where it is one the page takes. Returns what it could not
// take, and the file the address was made with.
function recall() {
  const words = new URLSearchParams(location.search);
  const refused = [];
  const take = (key, ok) => {
    const w = words.get(key);
    if (w === null) return null;
    if (ok(w)) return w;
    refused.push(`${key}=${w}`);
    return null;
  };
  const rate = take('rate', (w) => RATES_HZ.includes(Number(w)));
  if (rate) $('demo-rate').value = rate;
  const effect = take('effect', (w) => Object.hasOwn(EFFECTS, w));
  if (effect) {
    state.effect = effect;
    const got = settingsFrom(effect, words);
    state.settings[effect] = got.settings;
    refused.push(...got.refused.map((k) => `${k}=${words.get(k)}`));
  }
  const frame = take('frame', (w) => FRAMES.includes(Number(w)));
  if (frame) state.frame = Number(frame);
  $('frame').value = String(state.frame);
  return {refused, file: words.get('sound') === 'file' ? words.get('file') || 'a file' : null};
}

// --- The player -------------------------------------------------------------------

function heard(m) {
  if (m.type === 'need') {
    if (m.epoch === state.epoch) sendPiece(m.from, m.epoch, m.pairs);
  } else if (m.type === 'position') {
    showPosition(m.pair);
    state.underruns = m.underruns;
    state.levels = m.levels;
    state.gain = m.gain;
  } else if (m.type === 'meter') {
    if (state.playing) state.bars = m.bars;
  } else if (m.type === 'bands') {
    state.bands = m.edges;
  } else if (m.type === 'error') {
    say(`${state.effect}: ${m.message}; playing the original`, {bad: true});
    state.playerError = true;
  } else if (m.type === 'ended') {
    state.levels = m.levels;
    state.playing = false;
    state.ended = true;
    state.bars = null;
    showPosition(state.source.pcm.length / 2);
    showTransport();
    if (!state.playerError) sayTransport();
  }
  if (m.levels) showLevels();
}

function showPosition(pair) {
  const position = $('position');
  state.position = pair;
  if (document.activeElement !== position || !state.playing) position.value = String(pair);
  const rate = state.source ? state.source.rate : 48000;
  const total = state.source ? state.source.pcm.length / 2 : 0;
  $('time').textContent = `${clock(pair, rate)} / ${clock(total, rate)}`;
  position.setAttribute('aria-valuetext', `${clock(pair, rate)} of ${clock(total, rate)}`);
}

function showTransport() {
  $('play').textContent = state.playing ? 'Pause' : 'Play';
  $('ab').textContent = state.processed ? 'A: processed' : 'B: original';
  $('ab').setAttribute('aria-pressed', String(state.processed));
}

async function playOrPause() {
  if (!state.node) return;
  if (state.playing) {
    state.node.port.postMessage({type: 'pause'});
    state.playing = false;
    state.paused = true;
    state.bars = null;
  } else {
    if (state.ended) restart();
    await state.context.resume();
    state.node.port.postMessage({type: 'play'});
    state.playing = true;
  }
  if (!state.playerError) sayTransport();
  showTransport();
}

// Goes to `pair` (the player is sent the sound from there).
function seek(pair) {
  if (!state.source) return;
  const total = state.source.pcm.length / 2;
  pair = Math.max(0, Math.min(total, Math.round(pair)));
  state.ended = false;
  state.epoch += 1;
  state.node.port.postMessage({type: 'seek', pair, epoch: state.epoch});
  if (pair < total) sendPiece(pair, state.epoch, Math.round(PIECE_SECONDS * state.source.rate));
  state.levels = null;
  showLevels();
  showPosition(pair);
  if (!state.playing && !state.playerError && !$('status').classList.contains('busy')) sayTransport();
}

// Back to the start, with the effect started afresh, as a new run of the tool.
function restart() {
  seek(0);
  state.node?.port.postMessage({type: 'restart'});
}

function stop() {
  state.node?.port.postMessage({type: 'pause'});
  state.playing = state.paused = false;
  state.bars = null;
  restart();
  showTransport();
  if (state.source && !state.playerError) say('stopped: press Play to hear it from the start');
}

function toggleAB() {
  state.processed = !state.processed;
  state.node?.port.postMessage({type: 'ab', processed: state.processed});
  showTransport();
}

// The levels of the original and the processed sound since the last change
// (a seek, a new effect or setting), and the loudness match's gain.
function showLevels() {
  const rate = state.source ? state.source.rate : 48000;
  const l = state.levels;
  for (const which of ['original', 'processed']) {
    const v = l?.[which];
    const cells = v && v.samples
      ? [dbfs(v.peak), dbfs(Math.sqrt(v.squares / v.samples)), String(v.full)] : ['–', '–', '–'];
    $(`levels-${which}`).querySelectorAll('td').forEach((td, i) => (td.textContent = cells[i]));
  }
  $('levels-since').textContent = l && l.original.samples
    ? `since ${clock(l.from, rate)}, the last change` : 'while it plays';
  const db = 20 * Math.log10(state.gain);
  $('match-gain').textContent = !state.match ? ''
    : Math.abs(db) < 0.05 ? 'the processed sound plays as it is'
    : `the processed sound plays ${Math.abs(db).toFixed(1)} dB ${db < 0 ? 'lower' : 'higher'}`;
}

// --- Drawing ------------------------------------------------------------------------

// Sizes `canvas` for the screen's pixel density; returns its context,
// drawing in CSS pixels, and its size in them.
function fitCanvas(canvas) {
  const dpr = window.devicePixelRatio || 1;
  const w = canvas.clientWidth, h = canvas.clientHeight;
  const width = Math.round(w * dpr), height = Math.round(h * dpr);
  if (canvas.width !== width || canvas.height !== height) Object.assign(canvas, {width, height});
  const g = canvas.getContext('2d');
  g.setTransform(width / Math.max(w, 1), 0, 0, height / Math.max(h, 1), 0, 0);
  g.clearRect(0, 0, w, h);
  return [g, w, h];
}

const hzText = (hz) => (hz >= 1000 ? `${(hz / 1000).toFixed(1)}k` : `${Math.round(hz)}`);

// The 19 bars (heights 0 to 16) of the library's meter, labelled with the
// lower edges of its bands at the sound's rate (bins of rate / 256).
let meterSaid = '';
function drawMeter() {
  const canvas = $('meter');
  const [g, w, h] = fitCanvas(canvas);
  const top = 8, bottom = h - 22, bands = 19;
  const gap = 3, bw = (w - gap * (bands + 1)) / bands;
  const rate = state.source ? state.source.rate : 48000;
  g.font = '10px system-ui, sans-serif';
  for (let j = 0; j < bands; ++j) {
    const x = gap + j * (bw + gap);
    const height = state.bars ? state.bars[j] : 0;
    for (let step = 0; step < 16; ++step) {
      const y = bottom - (step + 1) * ((bottom - top) / 16);
      g.fillStyle = step < height ? (step >= 12 ? '#f59e0b' : '#14b8a6') : '#e7eaee';
      g.fillRect(x, y + 1, bw, (bottom - top) / 16 - 2);
    }
    if (state.bands && j % 3 === 0) {
      g.fillStyle = '#5c6577';
      g.textAlign = j === bands - 1 ? 'right' : 'center';
      g.fillText(hzText(state.bands[j] * (rate / 256)), j === bands - 1 ? x + bw : x + bw / 2, h - 6);
    }
  }
  // The loudest bands, in words, for those who do not see the bars.
  let said = 'silent';
  if (state.bars && state.bands && state.bars.some((b) => b > 0)) {
    const loudest = state.bars.map((b, j) => [b, j]).filter(([b]) => b > 0)
      .sort((a, b) => b[0] - a[0] || a[1] - b[1]).slice(0, 3);
    said = 'loudest bands: ' + loudest.map(([b, j]) =>
      `${hzText(state.bands[j] * (rate / 256))}–${hzText(state.bands[j + 1] * (rate / 256))} Hz ` +
      `(${b} of 16)`).join(', ');
  }
  if (said !== meterSaid) {
    meterSaid = said;
    $('meter-text').textContent = said;
    canvas.setAttribute('aria-label', `spectrum: ${said}`);
  }
}

// The waveform of the whole sound, the part played in colour.
function drawWave() {
  const [g, w, h] = fitCanvas($('waveform'));
  const source = state.source;
  if (!source) return;
  const wave = source.wave, total = source.pcm.length / 2;
  const played = (state.position / total) * w, mid = h / 2;
  const columns = Math.max(1, Math.floor(w));
  for (let x = 0; x < columns; ++x) {
    let lo = 0, hi = 0;
    const first = Math.floor((x * WAVE_BUCKETS) / columns);
    const end = Math.max(Math.floor(((x + 1) * WAVE_BUCKETS) / columns), first + 1);
    for (let b = first; b < end; ++b) {
      lo = Math.min(lo, wave[2 * b]);
      hi = Math.max(hi, wave[2 * b + 1]);
    }
    g.fillStyle = x < played ? '#2563eb' : '#aab4c3';
    const y0 = mid - (hi / 32768) * mid, y1 = mid - (lo / 32768) * mid;
    g.fillRect(x, y0, 1, Math.max(1, y1 - y0));
  }
  g.fillStyle = '#1d2330';
  g.fillRect(Math.min(played, w - 2), 0, 2, h);
}

function draw() {
  if (!$('meter-box').hidden) drawMeter();
  drawWave();
  requestAnimationFrame(draw);
}

// --- Downloads ---------------------------------------------------------------------

function save(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
  const a = Object.assign(document.createElement('a'), {href: url, download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function downloadProcessed() {
  return queue(async () => {
    const source = state.source;
    if (!source) return;
    const name = state.effect, settings = structuredClone(settingsOf(name)), frame = state.frame;
    const file = processedName();
    const buttons = [$('download'), $('download-original')];
    buttons.forEach((b) => (b.disabled = true));
    try {
      const pcm = await renderWhole(library, source.pcm, source.rate, name, settings, frame,
                                    (done) => say(`rendering ${file}…`, {busy: true, progress: done}));
      save(wavFile(pcm, source.rate), file);
      say(`${file}: ${commandWords(name, settings, frame).join(' ')}, ` +
          `${clock(pcm.length / 2, source.rate)} at ${source.rate} Hz`);
    } finally {
      buttons.forEach((b) => (b.disabled = false));
    }
  });
}

function downloadOriginal() {
  const source = state.source;
  if (!source) return;
  save(wavFile(source.pcm, source.rate), source.original);
  say(`${source.original}: the sound as the effects take it, 16-bit stereo at ${source.rate} Hz`);
}

async function copyCommand() {
  const text = $('command').textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const range = document.createRange();
    range.selectNodeContents($('command'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    if (!document.execCommand('copy')) {
      say('the browser would not copy: the command is selected, copy it with the keyboard');
      return;
    }
  }
  say('the command is copied');
}

// --- Keys and pointers ----------------------------------------------------------------

const FORM_CONTROL = 'input, select, textarea, button, [contenteditable]';

// B (A/B) and the space bar (play or pause) act only while no form control
// has the focus: there the keys are the control's own. A menu takes no B:
// it would jump to an entry starting with b. A control used with the mouse
// or a finger gives up the focus, so that the keys act again.
function listen() {
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (e.target.closest?.(FORM_CONTROL)) {
      if (key === 'b' && e.target.tagName === 'SELECT') e.preventDefault();
      return;
    }
    if (key === 'b') toggleAB();
    else if (key === ' ') {
      e.preventDefault();
      playOrPause();
    }
  });
  let pointer = false;
  document.addEventListener('pointerdown', () => (pointer = true), true);
  document.addEventListener('keydown', () => (pointer = false), true);
  const letGo = (e) => {
    const focused = document.activeElement;
    // (A menu keeps the focus while it is open: it lets go once chosen.)
    if (!pointer || !focused?.matches(FORM_CONTROL)) return;
    if (e.type === 'click' && focused.tagName === 'SELECT') return;
    focused.blur();
  };
  document.addEventListener('click', letGo);
  document.addEventListener('change', letGo);

  // Seeking by keyboard in seconds (Shift: ten), not in sample pairs.
  $('position').addEventListener('keydown', (e) => {
    if (!state.source) return;
    const rate = state.source.rate, step = (e.shiftKey ? 10 : 1) * rate;
    const moves = {ArrowRight: step, ArrowUp: step, ArrowLeft: -step, ArrowDown: -step,
                   PageUp: 10 * rate, PageDown: -10 * rate};
    let to;
    if (e.key in moves) to = state.position + moves[e.key];
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = state.source.pcm.length / 2;
    else return;
    e.preventDefault();
    seek(to);
  });

  // The waveform: a press, or a drag, seeks.
  const wave = $('waveform');
  const seekAt = (e) => {
    if (!state.source) return;
    const r = wave.getBoundingClientRect();
    seek(((e.clientX - r.left) / r.width) * (state.source.pcm.length / 2));
  };
  wave.addEventListener('pointerdown', (e) => {
    wave.setPointerCapture(e.pointerId);
    seekAt(e);
  });
  wave.addEventListener('pointermove', (e) => {
    if (wave.hasPointerCapture(e.pointerId)) seekAt(e);
  });

  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
  });
}

// --- Start ------------------------------------------------------------------------------

// Fetches and compiles `url`, reporting the bytes that came to `progress`.
async function compile(url, progress) {
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw new Error(`${url}: ${e.message}`);
  }
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  const size = Number(response.headers.get('Content-Length')) || 0;
  const parts = [];
  let got = 0;
  for (const reader = response.body.getReader(); ;) {
    const {done, value} = await reader.read();
    if (done) break;
    parts.push(value);
    got += value.length;
    progress(got, size);
  }
  const bytes = new Uint8Array(got);
  parts.reduce((at, p) => (bytes.set(p, at), at + p.length), 0);
  return WebAssembly.compile(bytes);
}

async function loadModules() {
  const sizes = {}, got = {};
  const show = () => {
    const all = Object.values(sizes).reduce((a, b) => a + b, 0);
    const have = Object.values(got).reduce((a, b) => a + b, 0);
    say(`loading the effects${all ? ` (${(all / 2 ** 20).toFixed(1)} MB)` : ''}…`,
        {busy: true, progress: all ? Math.min(1, have / all) : null});
  };
  const one = (url) => compile(url, (have, size) => {
    got[url] = have;
    sizes[url] = size;
    show();
  });
  show();
  try {
    [library, demo] = await Promise.all([one('libondrava.wasm'), one('ondrava-demo.wasm')]);
  } catch (e) {
    throw new Error(`The effects did not load (${e.message}). The page needs libondrava.wasm and ` +
                    'ondrava-demo.wasm beside it: build and serve it with scripts/web.sh (or ' +
                    'serve build-web/web/site/ after scripts/web.sh --build-only).');
  }
}

async function start() {
  if (document.documentElement.classList.contains('cannot-run')) return; // said by index.html
  $('demo-rate').replaceChildren(...RATES_HZ.map((r) => new Option(String(r), String(r))));
  $('frame').replaceChildren(...FRAMES.map((f) => new Option(String(f), String(f))));
  const recalled = recall();
  showEffects();
  showTransport();
  listen();
  // The controls work from the start: a file chosen while the page loads
  // waits for it.
  $('demo').onclick = loadDemo;
  $('demo-rate').onchange = () => state.source?.demo && loadDemo();
  $('open').onclick = () => $('file').click();
  $('file').onchange = () => {
    if ($('file').files[0]) openFile($('file').files[0]);
    $('file').value = '';
  };
  $('effect').onchange = () => {
    state.effect = $('effect').value;
    showEffects();
    sendEffect();
  };
  $('defaults').onclick = () => {
    state.settings[state.effect] = defaultSettings(state.effect);
    showSettings();
    sendEffect();
  };
  $('frame').onchange = () => {
    state.frame = Number($('frame').value);
    if (refused(state.effect)) state.effect = EFFECT_NAMES.find((n) => !refused(n));
    showEffects();
    sendEffect();
  };
  $('play').onclick = playOrPause;
  $('stop').onclick = stop;
  $('loop').onchange = () => state.node?.port.postMessage({type: 'loop', on: $('loop').checked});
  $('ab').onclick = toggleAB;
  $('match').onchange = () => {
    state.match = $('match').checked;
    state.node?.port.postMessage({type: 'match', on: state.match});
    showLevels();
  };
  $('position').oninput = () => seek(Number($('position').value));
  $('download').onclick = downloadProcessed;
  $('download-original').onclick = downloadOriginal;
  $('copy').onclick = copyCommand;

  state.work = loadModules();
  await state.work;
  const hasMeter = WebAssembly.Module.exports(library).some((e) => e.name === 'OndravaGLMExe');
  $('meter-box').hidden = !hasMeter;
  requestAnimationFrame(draw);
  if (!state.fileChosen) await loadDemo();
  if (recalled.refused.length) {
    say(`the address's ${recalled.refused.join(', ')}: not a setting the page takes; the ` +
        'default is used', {warn: true});
  } else if (recalled.file && !state.fileChosen) {
    say(`this address was made with ${recalled.file}: open it to hear it with these settings`,
        {warn: true});
  }
  await state.work;
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e.message));
  }
}

// For the browser tests: settles when the page has nothing left to do.
window.ondrava = {
  ready: start().catch((e) => say(e.message, {bad: true})),
  idle: () => state.work,
  get library() { return library; },
  get source() { return state.source; },
  get underruns() { return state.underruns; },
  settings: (name) => settingsOf(name),
};
