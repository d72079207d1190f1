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
      {key: 'mode', choices: ['widening', 'dynamic', 'surround', 'speaker'], first: 1, default: 'widening',
       explain: {'widening': '44-tap cross-feed; on the speaker output it runs as speaker widening',
                 'dynamic': '44-tap cross-feed with a late main lobe',
                 'surround': '44-tap surround filter, the difference raised by 1.25',
                 'speaker': '64-tap speaker widening'}},
      {key: 'output', choices: ['speaker', 'earphone'], first: 0, default: 'earphone',
       explain: {'speaker': 'the phone\'s loudspeaker',
                 'earphone': 'earphones or headphones'}},
    ],
  },
  'bass': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000, 8000],
    defaultFrame: 2048, maxFrame: 32766, frameMultiple: 2,
    settings: [
      {key: 'preset', choices: ['deep', 'upper'], first: 1, other: 'device', default: 'deep',
       explain: {'deep': 'mixed, profile 1: bands at 60, 90 and 120 Hz; gain 0.76',
                 'upper': 'mixed, profile 2: bands at 390, 585 and 775 Hz, for speakers without deep bass; gain 0.76'}},
      {key: 'device', choices: ['earphone', 'speaker', 'mixed'], first: 0, default: 'mixed',
       explain: {'earphone': 'profiles 0-3: the band below 186, 300, 480 or 750 Hz becomes the bass below 62, 100, 160 or 250 Hz',
                 'speaker': 'profiles 0-3: the band below 750, 960, 1200 or 1500 Hz becomes a band around 433, 554, 693 or 867 Hz',
                 'mixed': 'profiles 0-4: half the band below 120, 180, 1200, 1500 or 1800 Hz becomes three bands at 1 : 1.5 : 2 from 40, 60, 390, 485 or 585 Hz'}, underOther: true},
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
      {key: 'output', choices: ['speaker', 'earphone'], first: 0, default: 'earphone',
       explain: {'speaker': 'the phone\'s loudspeaker: the input passes unchanged',
                 'earphone': 'earphones or headphones'}},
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
      {key: 'output', choices: ['widening', 'updownmix'], first: 0, default: 'updownmix',
       explain: {'widening': '64-tap loudspeaker widening, 45 sample pairs late (0.94 ms at 48000 Hz); frames up to 8192',
                 'updownmix': 'front, centre and 15 ms surround paths, with deep bass near 58 and 87 Hz (at 8000 Hz: 82.75 ms, 10.5 and 15.8 Hz); frames up to 2304'}},
    ],
  },
  'reverb': {
    rates: [48000, 44100, 32000, 24000, 22050, 16000],
    defaultFrame: 2048, maxFrame: 8192, frameMultiple: 2,
    settings: [
      {key: 'room', choices: ['small', 'medium', 'large'], first: 1, default: 'medium',
       explain: {'small': 'about 0.6 s of decay (0.7 s at 44100 Hz); dry 1.0, wet 0.7',
                 'medium': 'about 0.9 s (1.0 s at 44100 Hz); dry 0.8, wet 0.9',
                 'large': 'about 1.3 s; dry 0.7, wet 1.0'}},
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
