// The audition page's host: drives libondrava.wasm exactly as ondrava-fx
// drives the native library (tools/ondrava-fx/fx_*.cpp): init and
// configuration when an effect starts, then one call per frame. The same
// code runs in the AudioWorklet (live playback, where settings change
// between frames) and on the page (the WAV download, from a fresh module as
// a fresh run of the tool), so both give the tool's samples.
//
// Effects and settings carry the tool's names; commandWords() gives the
// ondrava-fx command line for a choice of settings.

export const RATES_HZ = [48000, 44100, 32000, 24000, 22050, 16000, 8000];
const RATES_NO_8000 = RATES_HZ.slice(0, 6);

// The library's sampling-rate code for `hz`, or -1.
export function rateCode(hz) {
  return RATES_HZ.indexOf(hz);
}

export const FRAMES = [256, 512, 1024, 2048, 4096, 8192];
export const DEFAULT_FRAME = 2048;
const MAX_FRAME = 8192; // the largest the page offers; every effect takes it

// A setting: `option` is the tool's option (none for a page-only choice),
// `choices` its names with `first` the number of the first, or `min`/`max`
// (and `step` for a real number), or `count` whole numbers. `when` says
// whether it applies under the other settings. `about` says what it does and
// `explain` what each choice does, in the words of the tool's --help and
// --list.
const EQ_PRESETS = [
  'flat', 'rock', 'soft', 'vocal', 'bright', 'bass', 'smile', 'warm', 'mid', 'treble', 'presence',
  'loudness', 'deep', 'crisp', 'scoop',
];
const PRESET_GAIN = 25000 / 32768; // what both bass presets set
const OUTPUTS = {
  choices: ['speaker', 'earphone'], first: 0, default: 'earphone',
  explain: {speaker: 'the phone\'s loudspeaker', earphone: 'earphones or headphones'},
};

function choice(field, s) {
  return field.first + field.choices.indexOf(s[field.key]);
}

class Failure extends Error {}

// The effects, with what they take and how a host drives them. Each driver
// gets the host `h` (its exports x, its records and frame buffers, the
// stream's rate code and frame length) and the settings `s`.
export const EFFECTS = {
  eq: {
    about: '8-band graphic equalizer: preset curves or a user curve',
    rates: RATES_HZ,
    settings: [
      {key: 'curve', choices: ['preset', 'gains'], default: 'preset',
       about: 'a preset curve, or a user curve of eight band gains',
       explain: {preset: 'one of the 15 preset curves', gains: 'your own gain for each band'}},
      {key: 'preset', option: '--preset', choices: EQ_PRESETS, first: 0, default: 'rock',
       when: (s) => s.curve === 'preset', about: 'preset curve; flat passes the input unchanged',
       explain: {
         flat: '0 0 0 0 0 0 0 0 dB',
         rock: '+6 0 -5 0 +1 +2 +4 +4 dB (other paths: 0 0 -5 0 +1 +2 +4 +4)',
         soft: '0 +3 +1 0 -1 -1 -1 -1 dB (other paths: 0 0 0 0 -1 -1 -1 -1)',
         vocal: '-6 0 0 +3 +4 +1 +1 +1 dB',
         bright: '0 0 0 0 +1 +2 +2 +4 dB',
         bass: '+6 +4 -1 -1 -1 -1 -1 0 dB (other paths: 0 0 -1 -1 -1 -1 -1 0)',
         smile: '+7 +2 -6 -2 -1 +1 +3 +6 dB (other paths: 0 0 -6 -2 -1 +1 +3 +6)',
         warm: '+4 0 0 0 -1 -1 -2 0 dB (other paths: 0 0 0 0 -1 -1 -2 0)',
         mid: '0 -1 +4 +3 -1 0 0 0 dB',
         treble: '-5 -1 0 0 +1 +2 +5 +5 dB',
         presence: '0 0 +2 +2 +2 +2 0 0 dB',
         loudness: '+4 0 0 0 0 0 0 +4 dB (other paths: 0 0 0 0 0 0 0 +4)',
         deep: '+6 +1 +1 0 -2 -2 -1 0 dB (other paths: 0 0 +1 0 -2 -2 -1 0)',
         crisp: '+5 -1 -1 -1 0 +1 +2 +4 dB (other paths: 0 -1 -1 -1 0 +1 +2 +4)',
         scoop: '+4 +1 0 -1 -2 -3 0 +5 dB (other paths: 0 0 0 -1 -2 -3 0 +5)',
       }},
      {key: 'gains', option: '--gains', count: 8, min: -6, max: 6, default: [0, 0, 0, 0, 0, 0, 0, 0],
       labels: ['125', '200', '500', '1k', '2k', '4k', '8k', '12k'],
       names: ['125 Hz low shelf', '200 Hz', '500 Hz', '1000 Hz', '2000 Hz', '4000 Hz', '8000 Hz',
               '12000 Hz high shelf'],
       when: (s) => s.curve === 'gains',
       about: 'user curve: eight band gains in whole dB from -6 to 6, lowest band first; the bands ' +
              'are a low shelf at 125 Hz, peaks at 200, 500, 1000, 2000, 4000 and 8000 Hz, and a ' +
              'high shelf at 12000 Hz'},
      {key: 'output-path', option: '--output-path', min: 0, max: 2, default: 1,
       about: 'output path: 1 allows bass boosts; 0 and 2 (any other path) give the presets ' +
              'cut-only bass, and 0 also limits the user curve\'s two lowest bands to cuts'},
    ],
    start(h, s) {
      h.x.OndravaMp3EQInit(h.rec);
      this.configure(h, s);
    },
    configure(h, s) {
      const user = new Int16Array(h.memory.buffer, h.user, 8);
      const mode = s.curve === 'gains' ? 15 : choice(this.settings[1], s);
      user.set(s.curve === 'gains' ? s.gains : [0, 0, 0, 0, 0, 0, 0, 0]);
      if (h.x.OndravaMp3EQConfigAll(h.rec, 0, 0, h.frame, h.code, mode, s['output-path'], 15,
                                    h.user) !== 0) {
        throw new Failure('the equalizer refused its configuration');
      }
    },
    process(h) {
      h.x.OndravaMp3EQConfigInBuf(h.rec, h.in);
      h.x.OndravaMp3EQConfigOutBuf(h.rec, h.out);
      const code = h.x.OndravaMp3EQExe(h.rec);
      if (code !== 0) throw new Failure(`the equalizer refused the frame (code ${code})`);
    },
  },
  '3d': {
    about: 'sound stage: widening, dynamic, surround, speaker widening',
    rates: RATES_NO_8000,
    settings: [
      {key: 'mode', option: '--mode', choices: ['widening', 'dynamic', 'surround', 'speaker'],
       first: 1, default: 'widening', about: 'sound mode',
       explain: {
         widening: '44-tap cross-feed; on the speaker output it runs as speaker widening',
         dynamic: '44-tap cross-feed with a late main lobe',
         surround: '44-tap surround filter, the difference raised by 1.25',
         speaker: '64-tap speaker widening',
       }},
      {key: 'output', option: '--output', ...OUTPUTS, about: 'output the sound is tuned for'},
    ],
    start(h, s) {
      h.x.Ondrava3DInit();
      this.configure(h, s);
    },
    configure(h, s) {
      h.x.Ondrava3DConfigAll(h.code, h.frame, 0, 0, choice(this.settings[0], s),
                             choice(this.settings[1], s), 0);
    },
    process(h) {
      h.x.Ondrava3DInOutConfig(h.in, h.out);
      if (h.x.Ondrava3DExe() !== 0) throw new Failure('the 3D stage refused the frame');
    },
  },
  reverb: {
    about: 'room reverb, three room sizes',
    rates: RATES_NO_8000,
    settings: [{key: 'room', option: '--room', choices: ['small', 'medium', 'large'], first: 1,
                default: 'medium', about: 'room size',
                explain: {
                  small: 'about 0.6 s of decay; dry 1.0, wet 0.7',
                  medium: 'about 0.9 s; dry 0.8, wet 0.9',
                  large: 'about 1.3 s; dry 0.7, wet 1.0',
                }}],
    start(h, s) {
      h.x.OndravaREVERBInit();
      this.configure(h, s);
    },
    configure(h, s) {
      if (h.x.OndravaREVERBConfigAll(0, 0, h.code, h.frame, choice(this.settings[0], s)) !== 0) {
        throw new Failure('the reverb refused its configuration');
      }
    },
    process(h) {
      h.x.OndravaREVERBInOutConfig(h.in, h.out);
      if (h.x.OndravaREVERB_Exe() !== 0) throw new Failure('the reverb refused the frame');
    },
  },
  bass: {
    about: 'bass enhancement for earphones and small loudspeakers',
    rates: RATES_HZ,
    settings: [
      {key: 'by', choices: ['preset', 'device'], default: 'preset',
       about: 'a preset, or a device mode with its profile and gain',
       explain: {preset: 'one of the two presets',
                 device: 'a device mode, profile and gain of your choice'}},
      {key: 'preset', option: '--preset', choices: ['deep', 'upper'], first: 1, default: 'deep',
       when: (s) => s.by === 'preset', about: 'preset',
       explain: {
         deep: 'mixed, profile 1: bands at 60, 90 and 120 Hz; gain 0.76',
         upper: 'mixed, profile 2: bands at 390, 585 and 775 Hz, for speakers without deep bass; ' +
                'gain 0.76',
       }},
      {key: 'device', option: '--device', choices: ['earphone', 'speaker', 'mixed'], first: 0,
       default: 'mixed', when: (s) => s.by === 'device',
       about: 'device mode, instead of a preset: earphone, speaker (a small loudspeaker) or mixed',
       explain: {
         earphone: 'profiles 0-3: the band below 186, 300, 480 or 750 Hz becomes the bass below ' +
                   '62, 100, 160 or 250 Hz',
         speaker: 'profiles 0-3: the band below 750, 960, 1200 or 1500 Hz becomes a band around ' +
                  '433, 554, 693 or 867 Hz',
         mixed: 'profiles 0-4: half the band below 120, 180, 1200, 1500 or 1800 Hz becomes three ' +
                'bands at 1 : 1.5 : 2 from 40, 60, 390, 485 or 585 Hz',
       }},
      {key: 'profile', option: '--profile', min: 0, max: (s) => (s.device === 'mixed' ? 4 : 3),
       default: 0, when: (s) => s.by === 'device',
       about: 'tuning profile of the device mode: 0 to 3, mixed 0 to 4'},
      {key: 'gain', option: '--gain', min: 0, max: 1, step: 0.01, default: PRESET_GAIN,
       when: (s) => s.by === 'device',
       about: 'weight of the enhancement from 0 to 1; 0 takes the low band out and adds nothing'},
    ],
    start(h, s) {
      h.x.OndravaBEInit();
      this.configure(h, s);
    },
    configure(h, s) {
      const x = h.x, manual = s.by === 'device';
      // Bypass first: only a change of output mode sets its preset and maps
      // the filters.
      x.OndravaBEConfigALL(0, 0, h.code, h.frame, 0);
      if (x.OndravaBEOutModeConfig(manual ? 1 : choice(this.settings[1], s)) !== 0) {
        throw new Failure('the bass enhancement refused its output mode');
      }
      if (manual) {
        x.OndravaBEDeviceModeConfig(choice(this.settings[2], s));
        x.OndravaBEProfileConfig(s.profile);
        x.OndravaBEGainConfig(Math.round(Math.min(s.gain * 32768, 32767)));
        x.OndravaBECoeffConfig();
      }
    },
    process(h) {
      h.x.OndravaBEInOutBufConfig(h.in, h.out);
      if (h.x.OndravaBEExe() !== 0) throw new Failure('the bass enhancement refused the frame');
    },
  },
  clarity: {
    about: 'presence boost, and a regenerated high band at 44100 Hz',
    rates: RATES_HZ,
    frameMultiple: 4,
    settings: [],
    start(h) {
      const x = h.x;
      x.OndravaMC_Init();
      if (x.OndravaMC_Cfg_FrmLen(h.frame) !== 0 || x.OndravaMC_Cfg_SampleRate(h.code) !== 0) {
        throw new Failure('music clarity refused its configuration');
      }
    },
    configure() {},
    process(h) {
      if (h.x.OndravaMC_Cfg_IO(h.in, h.out) !== 0 || h.x.OndravaMC_Exe() !== 0) {
        throw new Failure('music clarity refused the frame');
      }
    },
  },
  externalize: {
    about: 'externalization for earphones: a small room and cross-feed widening',
    rates: RATES_NO_8000,
    settings: [{key: 'output', option: '--output', ...OUTPUTS, about: 'output the sound is tuned for',
                explain: {...OUTPUTS.explain,
                          speaker: 'the phone\'s loudspeaker: the input passes unchanged'}}],
    start(h, s) {
      h.x.OndravaExtInit();
      this.configure(h, s);
    },
    configure(h, s) {
      h.x.OndravaExtConfigAll(0, 0, h.code, h.frame, 1, choice(this.settings[0], s));
    },
    process(h) {
      h.x.OndravaExtInOutConfig(h.in, h.out);
      if (h.x.OndravaExtExe() !== 0) throw new Failure('the externalization refused the frame');
    },
  },
  movie: {
    about: 'movie mode: up/down-mix with deep bass, or speaker widening',
    rates: RATES_HZ,
    settings: [{key: 'output', option: '--output', choices: ['widening', 'updownmix'], first: 0,
                default: 'updownmix', about: 'output mode',
                explain: {
                  widening: '64-tap loudspeaker widening, 45 sample pairs late; frames up to 8192',
                  updownmix: 'front, centre and 15 ms surround paths, with deep bass near 58 and ' +
                             '87 Hz; frames up to 2304',
                }}],
    maxFrame: (s) => (s.output === 'updownmix' ? 2304 : 8192),
    start(h, s) {
      h.x.OndravaVLMVInit();
      this.configure(h, s);
    },
    configure(h, s) {
      h.x.OndravaVLMVConfigAll(0, 0, h.code, h.frame, 1, choice(this.settings[0], s));
    },
    process(h) {
      h.x.OndravaVLMVInOutConfig(h.in, h.out);
      if (h.x.OndravaVLMVExe() !== 0) throw new Failure('the movie mode refused the frame');
    },
  },
  compressor: {
    about: 'peak compressor with make-up gain',
    rates: RATES_HZ,
    settings: [{key: 'out-gain', option: '--out-gain', min: -9, max: 9, default: 6,
                about: 'out-gain in dB: 1..9 adds that much make-up gain and, once the frame ' +
                       'envelope has settled, holds loud passages 0.5 dB below full scale; -9..-1 ' +
                       'adds none and holds them that far below full scale; 0 acts as 1'}],
    start(h, s) {
      const x = h.x;
      x.OndravaCompInit(h.rec);
      x.OndravaCompSamplingRateConfig(h.rec, h.code);
      x.OndravaCompOutGainConfig(h.rec, s['out-gain']);
      x.OndravaCompFrameLengConfig(h.rec, h.frame);
    },
    configure(h, s) {
      h.x.OndravaCompOutGainConfig(h.rec, s['out-gain']);
    },
    process(h) {
      h.values(h.out).set(h.values(h.in));
      h.x.OndravaCompInoutConfig(h.rec, h.out);
      if (h.x.OndravaCompExe(h.rec) !== 0) throw new Failure('the compressor refused the frame');
    },
  },
};

// The effect box: no settings; frames count sample pairs, and the record is
// the host's.
function box(about, init, exe, rates = RATES_HZ) {
  return {
    about, rates, settings: [],
    start(h) {
      if (init(h) !== 0) throw new Failure(`${about.split(':')[0]} refused its set-up`);
    },
    configure() {},
    process(h) {
      if (exe(h) !== 0) throw new Failure(`${about.split(':')[0]} refused the frame`);
    },
  };
}
Object.assign(EFFECTS, {
  flanger: box('flanger: a delay swept from 0 to 2 ms and back, and a 2 ms tap',
               (h) => h.x.init_flange_para(h.rec),
               (h) => h.x.exe_lin_flange(h.in, h.out, h.frame / 2, h.rec)),
  chorus: box('chorus: the dry sound, a delay swept around 40 ms, a 40 ms tap',
              (h) => h.x.init_chorus_para(h.rec),
              (h) => h.x.exe_chorus(h.in, h.out, h.frame / 2, h.rec)),
  vibrato: box('vibrato: a delay swept from 1 to 3 ms and back 10.8 times a second',
               (h) => h.x.init_vibrato_para(h.rec),
               (h) => h.x.exe_lin_vibrato(h.in, h.out, h.frame / 2, h.rec)),
  tremolo: box('tremolo: the level swinging between 0.37 and 1.05',
               (h) => h.x.init_tremolo(),
               (h) => h.x.exe_lin_tremolo(h.in, h.out, h.frame / 2)),
  wahwah: box('wah-wah: a band-pass swept over 90 Hz to 1.9 kHz, a step per frame',
              (h) => {
                new Int16Array(h.memory.buffer, h.rec, 1)[0] = h.code; // sWhawhaParameter
                return h.x.init_whawha_para(h.rec);
              },
              (h) => h.x.exe_whawha(h.in, h.out, h.frame / 2, h.rec), RATES_NO_8000),
});

// The settings an effect starts with.
export function defaultSettings(name) {
  const s = {};
  for (const f of EFFECTS[name].settings) s[f.key] = Array.isArray(f.default) ? [...f.default] : f.default;
  return s;
}

export function applies(field, s) {
  return !field.when || field.when(s);
}

// The ondrava-fx words for an effect and its settings, before the files.
export function commandWords(name, s, frame) {
  const words = [name];
  for (const f of EFFECTS[name].settings) {
    if (!f.option || !applies(f, s)) continue;
    words.push(f.option, Array.isArray(s[f.key]) ? s[f.key].join(',') : String(s[f.key]));
  }
  if (frame !== DEFAULT_FRAME) words.push('--frame', String(frame));
  return words;
}

// The name of the processed file: the sound's stem, the effect and its
// settings as chosen (a named one by its name, a number away from its
// default with its setting's key), as in song-eq-rock.wav or
// song-bass-speaker-profile_2-gain_0.50.wav.
export function outputName(stem, name, s, frame) {
  const words = [stem, name];
  for (const f of EFFECTS[name].settings) {
    if (!applies(f, s) || (!f.option && f.choices)) continue; // a page-only choice shows in the next
    const v = s[f.key];
    if (!f.choices && String(v) === String(f.default)) continue;
    if (f.choices) words.push(v);
    else if (f.count) words.push(`${f.key}_${v.join(',')}`);
    else words.push(`${f.key}_${f.step ? v.toFixed(2) : v}`);
  }
  if (frame !== DEFAULT_FRAME) words.push(`frame_${frame}`);
  return `${words.join('-')}.wav`;
}

// A setting's value from the words of an address (settingsFrom), or
// undefined where the word is not one it takes.
function parsed(f, s, word) {
  if (f.choices) return f.choices.includes(word) ? word : undefined;
  const max = typeof f.max === 'function' ? f.max(s) : f.max;
  const fits = (v) => Number.isFinite(v) && v >= f.min && v <= max && (f.step || Number.isInteger(v));
  if (f.count) {
    const v = word.split(',').map((w) => (/^-?\d+$/.test(w) ? Number(w) : NaN));
    return v.length === f.count && v.every(fits) ? v : undefined;
  }
  const v = /^-?\d+(\.\d+)?$/.test(word) ? Number(word) : NaN;
  return fits(v) ? v : undefined;
}

// The settings of `name` from `words` (a map of setting keys to words, as an
// address gives them): each word the setting takes, the default for the
// rest. Returns {settings, refused: the keys whose words were refused}.
export function settingsFrom(name, words) {
  const s = defaultSettings(name), refused = [];
  for (const f of EFFECTS[name].settings) { // in order: a choice comes before what it governs
    const word = words.get(f.key);
    if (word === null || word === undefined) continue;
    const v = parsed(f, s, word);
    if (v === undefined) refused.push(f.key);
    else s[f.key] = v;
  }
  return {settings: s, refused};
}

// The words of an address for the settings of `name` that apply.
export function settingsWords(name, s) {
  const words = [];
  for (const f of EFFECTS[name].settings) {
    if (!applies(f, s)) continue;
    const v = s[f.key];
    words.push([f.key, Array.isArray(v) ? v.join(',') : String(v)]);
  }
  return words;
}

// The longest frame `name` takes with settings `s`.
export function maxFrame(name, s) {
  return EFFECTS[name].maxFrame ? EFFECTS[name].maxFrame(s) : MAX_FRAME;
}

// Why `name` cannot run at `hz` with frames of `frame` values and settings
// `s`, or ''.
export function refusal(name, hz, frame, s = defaultSettings(name)) {
  const fx = EFFECTS[name];
  if (!fx.rates.includes(hz)) {
    return `${name} takes ${fx.rates.slice(0, -1).join(', ')} or ${fx.rates.at(-1)} Hz`;
  }
  const multiple = fx.frameMultiple || 2;
  if (frame % multiple !== 0) return `${name} takes frames of a multiple of ${multiple} values`;
  if (frame > maxFrame(name, s)) {
    return `${commandWords(name, s, DEFAULT_FRAME).join(' ')} takes frames up to ` +
           `${maxFrame(name, s)} values`;
  }
  return '';
}

const PAGE = 65536;

// One instance of the library: its exports, and a region of its memory,
// above everything the module itself uses, for the host's records and frames.
export class Host {
  constructor(instance) {
    this.x = instance.exports;
    this.memory = this.x.memory;
    const pages = 1;
    const base = this.memory.grow(pages) * PAGE;
    this.rec = base;                   // the effect's record (zeroed at each start)
    this.user = base + 1024;           // the equalizer's user gains
    this.meter = base + 1024 + 64;     // the meter's block and bars
    this.in = base + 4096;             // frame buffers
    this.out = this.in + 2 * MAX_FRAME;
    this.name = null;
    this.settings = null;
    this.frame = DEFAULT_FRAME;
    this.code = -1;
  }

  values(ptr, n = this.frame) {
    return new Int16Array(this.memory.buffer, ptr, n);
  }

  // Initialises and configures `name` for a stream at `hz` in frames of
  // `frame` values, as the tool does for a file. Throws with the reason if
  // the effect does not take the stream or refuses.
  start(name, settings, hz, frame) {
    const why = refusal(name, hz, frame, settings);
    if (why) throw new Failure(why);
    this.name = name;
    this.settings = JSON.parse(JSON.stringify(settings));
    this.code = rateCode(hz);
    this.frame = frame;
    new Uint8Array(this.memory.buffer, this.rec, 1024).fill(0);
    EFFECTS[name].start(this, this.settings);
  }

  // New settings for the running effect, between frames, as a host changes
  // them while the music plays.
  configure(settings) {
    const why = refusal(this.name, RATES_HZ[this.code], this.frame, settings);
    if (why) throw new Failure(why);
    this.settings = JSON.parse(JSON.stringify(settings));
    EFFECTS[this.name].configure(this, this.settings);
  }

  // Processes one frame: `input` (frame values) in, the output returned as a
  // view that the next frame overwrites.
  process(input) {
    this.values(this.in).set(input);
    EFFECTS[this.name].process(this);
    return this.values(this.out);
  }
}

// Renders `pcm` (interleaved stereo at `hz`) through a fresh instance of
// `module`, as `ondrava-fx <commandWords>` renders a file: frames of `frame`
// values, the last one padded with silence of which nothing is kept. Yields
// to the page now and then, reporting the fraction done.
export async function renderWhole(module, pcm, hz, name, settings, frame, progress = () => {}) {
  const host = new Host(await WebAssembly.instantiate(module, {}));
  host.start(name, settings, hz, frame);
  const out = new Int16Array(pcm.length);
  const input = new Int16Array(frame);
  let last = performance.now();
  for (let at = 0; at < pcm.length; at += frame) {
    const got = Math.min(frame, pcm.length - at);
    input.fill(0);
    input.set(pcm.subarray(at, at + got));
    out.set(host.process(input).subarray(0, got), at);
    if (performance.now() - last > 30) {
      progress(at / pcm.length);
      await new Promise((resolve) => setTimeout(resolve, 0));
      last = performance.now();
    }
  }
  return out;
}

// A magnitude (a peak, an RMS) in dBFS, as the tool's summary gives a peak.
export function dbfs(magnitude) {
  if (magnitude <= 0) return '-inf dBFS';
  const db = 20 * Math.log10(magnitude / 32768);
  return `${db > -0.05 ? '0.0' : db.toFixed(1)} dBFS`;
}

// A 16-bit stereo WAV file of `pcm`, with the 44-byte header that ondrava-fx
// (libsndfile) writes.
export function wavFile(pcm, hz) {
  const bytes = new Uint8Array(44 + 2 * pcm.length);
  const v = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  text(0, 'RIFF');
  v.setUint32(4, 36 + 2 * pcm.length, true);
  text(8, 'WAVEfmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true); // PCM
  v.setUint16(22, 2, true); // channels
  v.setUint32(24, hz, true);
  v.setUint32(28, hz * 4, true);
  v.setUint16(32, 4, true);
  v.setUint16(34, 16, true);
  text(36, 'data');
  v.setUint32(40, 2 * pcm.length, true);
  new Int16Array(bytes.buffer, 44).set(pcm); // little-endian, as every browser's platform is
  return bytes;
}
