// The audition page: the sound (the demo signal or the user's file), the
// effect and its settings by the tool's names, the player in an AudioWorklet
// (worklet.js) with A/B and the library's spectrum meter, and the WAV
// downloads, rendered as ondrava-fx renders a file (host.js).
import {
  DEFAULT_FRAME, EFFECTS, FRAMES, RATES_HZ, applies, commandWords, defaultSettings, maxFrame,
  rateCode, refusal, renderWhole, wavFile,
} from './host.js';
import {MAX_BYTES, decode, headerInfo, toStereo16} from './media.js';

const $ = (id) => document.getElementById(id);
const DEMO_SECONDS = 6; // as `ondrava-fx demo`
const EFFECT_ORDER = ['eq', '3d', 'reverb', 'bass', 'clarity', 'externalize', 'movie', 'compressor',
                      'flanger', 'chorus', 'vibrato', 'tremolo', 'wahwah'];

const state = {
  source: null,   // {pcm, rate, name, stem, about, demo}
  effect: 'eq',
  settings: {},   // by effect, as last chosen
  frame: DEFAULT_FRAME,
  context: null,
  node: null,
  playing: false,
  processed: true,
  bars: null,
  ended: false,       // the player reached the end
  playerError: false, // the player said its effect failed
  work: Promise.resolve(), // loads and renders, one at a time
};
let library, demo; // the compiled modules

// --- Messages ---------------------------------------------------------------

function say(text, {bad = false, action = null} = {}) {
  const s = $('status');
  s.textContent = text;
  s.className = bad ? 'bad' : '';
  if (action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = action.label;
    b.onclick = action.run;
    s.append(b);
  }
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
                     about: `demo signal (as ondrava-fx demo --rate ${rate}), ${DEMO_SECONDS} s`});
  });
}

function openFile(file, atRate = 0) {
  return queue(async () => {
    if (file.size > MAX_BYTES) {
      throw new Error(`${file.name}: ${(file.size / 2 ** 20).toFixed(0)} MB; the page takes files ` +
                      `up to ${MAX_BYTES / 2 ** 20} MB`);
    }
    say(`reading ${file.name}…`);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const header = headerInfo(bytes);
    const notes = [];
    let rate = atRate;
    if (!rate) {
      rate = header?.rate || 48000;
      if (!header?.rate) notes.push('its rate is not in a header the page reads; decoded at 48000 Hz');
      if (rateCode(rate) < 0) {
        say(`${file.name}: ${rate} Hz: the library has no code for this rate (it takes ` +
            `${RATES_HZ.join(', ')} Hz).`, {bad: true,
          action: {label: 'Use it at 48000 Hz', run: () => openFile(file, 48000)}});
        return;
      }
    } else {
      notes.push(`resampled by the browser from ${header?.rate || 'its'} Hz`);
    }
    say(`decoding ${file.name}…`);
    let buffer;
    try {
      buffer = await decode(bytes, rate);
    } catch {
      throw new Error(`${file.name}: the browser cannot decode this file` +
                      (header ? ` (${header.format})` : ' (not a format it knows)'));
    }
    let stereo;
    try {
      stereo = await toStereo16(buffer, atRate ? 0 : header?.bits || 0); // resampled: not integers
    } catch (e) {
      throw new Error(`${file.name}: ${e.message}`);
    }
    const stem = file.name.replace(/\.[^.]*$/, '') || 'sound';
    await setSource({pcm: stereo.pcm, rate, name: file.name, stem,
                     about: [`${file.name}: ${header?.format || 'audio'}, ` +
                             `${clock(stereo.pcm.length / 2, rate)} at ${rate} Hz`,
                             ...notes, ...stereo.notes].join('; ')});
  });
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
  state.context = context;
  state.node = node;
  state.source = source;
  state.playing = state.ended = false;
  const copy = source.pcm.slice(); // the player's own
  node.port.postMessage({type: 'source', pcm: copy}, [copy.buffer]);
  node.port.postMessage({type: 'ab', processed: state.processed});
  node.port.postMessage({type: 'loop', on: $('loop').checked});
  $('source-info').textContent = source.about;
  $('position').max = String(source.pcm.length / 2);
  showPosition(0);
  const moved = refused(state.effect);
  if (moved) state.effect = EFFECT_ORDER.find((n) => !refused(n));
  showEffects();
  sendEffect();
  say(moved ? `${moved}: ${state.effect} chosen instead` : 'ready: press Play');
  showTransport();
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
  select.replaceChildren(...EFFECT_ORDER.filter((n) => n in EFFECTS).map((n) => {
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

// The controls of the chosen effect's settings; ids are set-<key>.
function showSettings() {
  const s = settingsOf(state.effect);
  const box = $('settings');
  box.replaceChildren();
  for (const f of EFFECTS[state.effect].settings) {
    if (!applies(f, s)) continue;
    const label = document.createElement('label');
    label.className = 'setting';
    label.append(optionLabel(f) + ' ');
    if (f.choices) {
      const select = document.createElement('select');
      select.id = `set-${f.key}`;
      select.append(...f.choices.map((c) => new Option(c, c)));
      select.value = s[f.key];
      select.onchange = () => {
        s[f.key] = select.value;
        const profile = EFFECTS[state.effect].settings.find((g) => g.key === 'profile');
        if (profile && s.profile > profile.max(s)) s.profile = profile.max(s);
        showSettings();
        sendEffect();
      };
      label.append(select);
    } else if (f.count) {
      const gains = document.createElement('span');
      gains.className = 'gains';
      s[f.key].forEach((g, b) => {
        const band = document.createElement('label');
        const input = slider(`set-${f.key}-${b}`, f.min, f.max, 1, g, (v) => {
          s[f.key][b] = v;
          value.textContent = v;
        });
        const value = document.createElement('output');
        value.textContent = g;
        band.append(value, input, f.labels[b]);
        gains.append(band);
      });
      label.append(gains, ' dB');
    } else if (!f.step && (typeof f.max === 'function' ? f.max(s) : f.max) - f.min <= 4) {
      const select = document.createElement('select');
      select.id = `set-${f.key}`;
      for (let v = f.min; v <= (typeof f.max === 'function' ? f.max(s) : f.max); ++v) {
        select.append(new Option(String(v), String(v)));
      }
      select.value = String(s[f.key]);
      select.onchange = () => {
        s[f.key] = Number(select.value);
        sendEffect();
      };
      label.append(select);
    } else {
      const max = typeof f.max === 'function' ? f.max(s) : f.max;
      const value = document.createElement('output');
      const show = (v) => (value.textContent = f.step ? v.toFixed(2) : String(v));
      label.append(slider(`set-${f.key}`, f.min, max, f.step || 1, s[f.key], (v) => {
        s[f.key] = v;
        show(v);
      }), value);
      show(s[f.key]);
    }
    box.append(label);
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

function showCommand() {
  const name = state.source ? state.source.name : 'input.wav';
  const words = commandWords(state.effect, settingsOf(state.effect), state.frame);
  $('command').textContent = ['ondrava-fx', ...words, name, outputName()].map(quoted).join(' ');
}

const outputName = () => `${state.source ? state.source.stem : 'input'}-${state.effect}.wav`;

function sendEffect() {
  // A setting that takes shorter frames (movie's updownmix) shortens them.
  const max = maxFrame(state.effect, settingsOf(state.effect));
  for (const o of $('frame').options) o.disabled = Number(o.value) > max;
  if (state.frame > max) {
    state.frame = Math.max(...FRAMES.filter((f) => f <= max));
    $('frame').value = String(state.frame);
    say(`${commandWords(state.effect, settingsOf(state.effect), DEFAULT_FRAME).join(' ')} takes ` +
        `frames up to ${max} values: frames of ${state.frame} chosen`);
  }
  if (state.playerError) say(''); // the player tries the new choice
  state.playerError = false;
  showCommand();
  state.node?.port.postMessage({type: 'effect', name: state.effect,
                                settings: settingsOf(state.effect), frame: state.frame});
}

// --- The player -------------------------------------------------------------------

function heard(m) {
  if (m.type === 'position') showPosition(m.pair);
  else if (m.type === 'meter') state.bars = m.bars;
  else if (m.type === 'error') {
    say(`${state.effect}: ${m.message}; playing the original`, {bad: true});
    state.playerError = true;
  }
  else if (m.type === 'ended') {
    state.playing = false;
    state.ended = true;
    showPosition(state.source.pcm.length / 2);
    showTransport();
  }
}

function showPosition(pair) {
  const position = $('position');
  if (document.activeElement !== position || !state.playing) position.value = String(pair);
  const rate = state.source ? state.source.rate : 48000;
  const total = state.source ? state.source.pcm.length / 2 : 0;
  $('time').textContent = `${clock(pair, rate)} / ${clock(total, rate)}`;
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
  } else {
    if (state.ended) restart();
    await state.context.resume();
    state.node.port.postMessage({type: 'play'});
    state.playing = true;
    if (!$('status').classList.contains('bad')) say(`playing at ${state.source.rate} Hz`);
  }
  showTransport();
}

// Back to the start, with the effect started afresh, as a new run of the tool.
function restart() {
  state.ended = false;
  state.node?.port.postMessage({type: 'seek', pair: 0});
  state.node?.port.postMessage({type: 'restart'});
  showPosition(0);
}

function toggleAB() {
  state.processed = !state.processed;
  state.node?.port.postMessage({type: 'ab', processed: state.processed});
  showTransport();
}

// The 19 bars (heights 0 to 16) of the library's meter, with the lower edges
// of the bands at the sound's rate (bins of rate / 256), as ondrava-fx meter.
const BAND_EDGES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 18, 23, 31, 42, 57, 76, 98, 128];
function drawMeter() {
  const canvas = $('meter'), g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height, top = 8, bottom = h - 22, bands = 19;
  g.clearRect(0, 0, w, h);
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
    if (j % 3 === 0) {
      const hz = BAND_EDGES[j] * (rate / 256);
      g.fillStyle = '#5c6577';
      g.textAlign = j === bands - 1 ? 'right' : 'center';
      g.fillText(hz >= 1000 ? `${(hz / 1000).toFixed(1)}k` : `${Math.round(hz)}`,
                 j === bands - 1 ? x + bw : x + bw / 2, h - 6);
    }
  }
  requestAnimationFrame(drawMeter);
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
    const buttons = [$('download'), $('download-original')];
    buttons.forEach((b) => (b.disabled = true));
    try {
      const pcm = await renderWhole(library, source.pcm, source.rate, name, settings, frame,
                                    (done) => say(`rendering ${name}: ${Math.round(100 * done)} %`));
      save(wavFile(pcm, source.rate), outputName());
      say(`${outputName()}: ${commandWords(name, settings, frame).join(' ')}, ` +
          `${clock(pcm.length / 2, source.rate)} at ${source.rate} Hz`);
    } finally {
      buttons.forEach((b) => (b.disabled = false));
    }
  });
}

function downloadOriginal() {
  if (!state.source) return;
  const name = `${state.source.stem}${state.source.stem.startsWith('input') ? '' : '-16bit'}.wav`;
  save(wavFile(state.source.pcm, state.source.rate), name);
  say(`${name}: the sound as the effects take it, 16-bit stereo at ${state.source.rate} Hz`);
}

// --- Start ------------------------------------------------------------------------------

async function compile(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

async function start() {
  $('demo-rate').replaceChildren(...RATES_HZ.map((r) => new Option(String(r), String(r))));
  $('frame').replaceChildren(...FRAMES.map((f) => new Option(String(f), String(f))));
  $('frame').value = String(state.frame);
  showEffects();
  showTransport();
  [library, demo] = await Promise.all([compile('libondrava.wasm'), compile('ondrava-demo.wasm')]);
  const hasMeter = WebAssembly.Module.exports(library).some((e) => e.name === 'OndravaGLMExe');
  $('meter-box').hidden = !hasMeter;
  if (hasMeter) requestAnimationFrame(drawMeter);

  $('demo').onclick = loadDemo;
  $('demo-rate').onchange = () => state.source?.demo && loadDemo();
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
    if (refused(state.effect)) state.effect = EFFECT_ORDER.find((n) => !refused(n));
    showEffects();
    sendEffect();
  };
  $('play').onclick = playOrPause;
  $('stop').onclick = () => {
    state.node?.port.postMessage({type: 'pause'});
    state.playing = false;
    restart();
    showTransport();
  };
  $('loop').onchange = () => state.node?.port.postMessage({type: 'loop', on: $('loop').checked});
  $('ab').onclick = toggleAB;
  $('position').oninput = () => {
    state.ended = false;
    state.node?.port.postMessage({type: 'seek', pair: Number($('position').value)});
    showPosition(Number($('position').value));
  };
  $('download').onclick = downloadProcessed;
  $('download-original').onclick = downloadOriginal;
  document.addEventListener('keydown', (e) => {
    if (e.target.closest('input, select, button') && e.key !== 'b') return;
    if (e.key === 'b' || e.key === 'B') toggleAB();
    else if (e.key === ' ') {
      e.preventDefault();
      playOrPause();
    }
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
  await loadDemo();
}

// For the browser tests: settles when the page has nothing left to do.
window.ondrava = {
  ready: start().catch((e) => say(e.message, {bad: true})),
  idle: () => state.work,
  get library() { return library; },
  get source() { return state.source; },
  settings: (name) => settingsOf(name),
};
