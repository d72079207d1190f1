// The effect families as the library's driving layer (drive/) describes them: the
// rates each takes, its frames and its settings (and the meter's band edges, in
// bins of rate / 256), for the audition page (host.js).
// Written by drive/gen_web_families.cpp; do not edit.

// The rates the library has codes for; a rate's code is its index.
export const RATES_HZ = [48000, 44100, 32000, 24000, 22050, 16000, 8000];

export const FAMILIES = {
  '3d': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'mode', choices: ['widening', 'dynamic', 'surround', 'speaker'], first: 1, default: 'widening'},
      {key: 'output', choices: ['speaker', 'earphone'], first: 0, default: 'earphone'},
    ],
  },
  'bass': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 32766, frameMultiple: 2,
    settings: [
      {key: 'preset', choices: ['deep', 'upper'], first: 1, other: 'device', default: 'deep'},
      {key: 'device', choices: ['earphone', 'speaker', 'mixed'], first: 0, default: 'mixed', underOther: true},
      {key: 'profile', min: 0, max: 4, default: 0, underOther: true},
      {key: 'gain', min: 0, max: 1, real: true, default: 0.762939453125, underOther: true},
    ],
  },
  'chorus': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 65534, frameMultiple: 2,
    settings: [],
  },
  'clarity': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 4,
    settings: [],
  },
  'compressor': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'out-gain', min: -9, max: 9, default: 6},
    ],
  },
  'eq': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'preset', choices: ['flat', 'rock', 'soft', 'vocal', 'bright', 'bass', 'smile', 'warm', 'mid', 'treble', 'presence', 'loudness', 'deep', 'crisp', 'scoop'], first: 0, other: 'user', default: 'rock'},
      {key: 'gains', min: -6, max: 6, count: 8, default: [0, 0, 0, 0, 0, 0, 0, 0], underOther: true},
      {key: 'output-path', min: 0, max: 2, default: 1},
    ],
  },
  'externalize': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'output', choices: ['speaker', 'earphone'], first: 0, default: 'earphone'},
    ],
  },
  'flanger': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 65534, frameMultiple: 2,
    settings: [],
  },
  'meter': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 512, maxFrame: 512, frameMultiple: 2,
    meter: {bars: 19, maximum: 16, readings: 25, pairs: 256,
      edges: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 18, 23, 31, 42, 57, 76, 98, 128]},
    settings: [],
  },
  'movie': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    frameLimits: [{key: 'output', value: 'updownmix', maxFrame: 2304}],
    settings: [
      {key: 'output', choices: ['widening', 'updownmix'], first: 0, default: 'updownmix'},
    ],
  },
  'reverb': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'room', choices: ['small', 'medium', 'large'], first: 1, default: 'medium'},
    ],
  },
  'tremolo': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 65534, frameMultiple: 2,
    settings: [],
  },
  'vibrato': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 65534, frameMultiple: 2,
    settings: [],
  },
  'wahwah': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000],
    defaultFrame: 2048, maxFrame: 65534, frameMultiple: 2,
    settings: [],
  },
};
