// The user's audio file: its rate read from the header (a browser decodes
// to the rate of the context it decodes in, so the page must know the
// file's own rate to hear it there), decoding, and 16-bit stereo as the
// tool reads it.

export const MAX_BYTES = 512 * 1024 * 1024;
export const MAX_SECONDS = 20 * 60;

const ascii = (b, at, n) => String.fromCharCode(...b.subarray(at, at + n));

// {format, rate, channels} from the first bytes of a WAV, AIFF, FLAC, Ogg
// (Vorbis, Opus), MP3, MP4/M4A or WebM file; null where none is found. The
// rate is null when the format is known but its rate is not.
export function headerInfo(b) {
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  const has = (n) => b.length >= n;
  if (has(12) && ['RIFF', 'RF64', 'BW64'].includes(ascii(b, 0, 4)) && ascii(b, 8, 4) === 'WAVE') {
    for (let at = 12; at + 8 <= b.length;) {
      const size = v.getUint32(at + 4, true);
      if (ascii(b, at, 4) === 'fmt ' && at + 24 <= b.length) {
        let tag = v.getUint16(at + 8, true);
        if (tag === 0xfffe && at + 34 <= b.length) tag = v.getUint16(at + 32, true); // extensible
        const bits = tag === 1 ? v.getUint16(at + 22, true) : tag === 6 || tag === 7 ? 16 : 0;
        return {format: 'WAV', channels: v.getUint16(at + 10, true), rate: v.getUint32(at + 12, true),
                bits};
      }
      at += 8 + size + (size & 1);
    }
    return {format: 'WAV', rate: null};
  }
  if (has(12) && ascii(b, 0, 4) === 'FORM' && ['AIFF', 'AIFC'].includes(ascii(b, 8, 4))) {
    for (let at = 12; at + 8 <= b.length;) {
      const size = v.getUint32(at + 4);
      if (ascii(b, at, 4) === 'COMM' && at + 26 <= b.length) {
        // The rate is an 80-bit extended float: 15-bit exponent, 64-bit mantissa.
        const exp = (v.getUint16(at + 16) & 0x7fff) - 16383;
        const rate = Math.round(v.getUint32(at + 18) * 2 ** (exp - 31));
        const compression = ascii(b, 8, 4) === 'AIFC' && at + 30 <= b.length ? ascii(b, at + 26, 4) : 'NONE';
        const bits = ['NONE', 'sowt', 'twos'].includes(compression) ? v.getUint16(at + 14)
                   : ['ulaw', 'alaw', 'ULAW', 'ALAW'].includes(compression) ? 16 : 0;
        return {format: 'AIFF', channels: v.getUint16(at + 8), rate, bits};
      }
      at += 8 + size + (size & 1);
    }
    return {format: 'AIFF', rate: null};
  }
  if (has(22) && ascii(b, 0, 4) === 'fLaC') {
    const rate = (b[18] << 12) | (b[19] << 4) | (b[20] >> 4);
    return {format: 'FLAC', channels: ((b[20] >> 1) & 7) + 1, rate,
            bits: (((b[20] & 1) << 4) | (b[21] >> 4)) + 1};
  }
  if (has(28) && ascii(b, 0, 4) === 'OggS') {
    const p = 27 + b[26]; // the first packet, after the segment table
    if (has(p + 16) && ascii(b, p, 7) === '\x01vorbis') {
      return {format: 'Ogg Vorbis', channels: b[p + 11], rate: v.getUint32(p + 12, true)};
    }
    if (has(p + 10) && ascii(b, p, 8) === 'OpusHead') {
      return {format: 'Ogg Opus', channels: b[p + 9], rate: 48000}; // Opus decodes at 48000 Hz
    }
    return {format: 'Ogg', rate: null};
  }
  if (has(12) && ascii(b, 4, 4) === 'ftyp') {
    // The first audio sample entry: rate at +32 (16.16), channels at +24.
    for (const type of ['mp4a', 'alac', 'fLaC', 'Opus']) {
      const at = find(b, type);
      if (at >= 4 && has(at + 32)) {
        return {format: 'MP4', channels: v.getUint16(at + 20), rate: v.getUint32(at + 28) >>> 16};
      }
    }
    return {format: 'MP4', rate: null};
  }
  if (has(4) && v.getUint32(0) === 0x1a45dfa3) {
    if (find(b, 'A_OPUS') >= 0) return {format: 'WebM', rate: 48000};
    // SamplingFrequency (0xB5), as a 4- or 8-byte float.
    for (let at = 0; at + 10 <= b.length; ++at) {
      if (b[at] !== 0xb5) continue;
      const rate = b[at + 1] === 0x88 ? v.getFloat64(at + 2) : b[at + 1] === 0x84 ? v.getFloat32(at + 2) : 0;
      if (Number.isInteger(rate) && rate >= 1000 && rate <= 768000) return {format: 'WebM', rate};
    }
    return {format: 'WebM', rate: null};
  }
  return mp3Info(b);
}

function find(b, text, from = 0) {
  const c = [...text].map((ch) => ch.charCodeAt(0));
  outer: for (let at = b.indexOf(c[0], from); at >= 0 && at + c.length <= b.length;
    at = b.indexOf(c[0], at + 1)) {
    for (let k = 1; k < c.length; ++k) if (b[at + k] !== c[k]) continue outer;
    return at;
  }
  return -1;
}

// MPEG audio: skip an ID3v2 tag, then the first frame header whose next
// frame follows where its length says.
function mp3Info(b) {
  let at = 0;
  if (b.length >= 10 && ascii(b, 0, 3) === 'ID3') {
    at = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]) + (b[5] & 0x10 ? 10 : 0);
  }
  const rates = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]};
  const kbps1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
  const kbps2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];
  const header = (p) => {
    if (p + 4 > b.length || b[p] !== 0xff || (b[p + 1] & 0xe0) !== 0xe0) return null;
    const version = (b[p + 1] >> 3) & 3, layer = (b[p + 1] >> 1) & 3;
    const bitrate = b[p + 2] >> 4, rateIndex = (b[p + 2] >> 2) & 3;
    if (version === 1 || layer !== 1 || bitrate === 0 || bitrate === 15 || rateIndex === 3) return null;
    const rate = rates[version][rateIndex];
    const kbps = (version === 3 ? kbps1 : kbps2)[bitrate];
    const length = Math.floor(((version === 3 ? 144000 : 72000) * kbps) / rate) + ((b[p + 2] >> 1) & 1);
    return {rate, channels: b[p + 3] >> 6 === 3 ? 1 : 2, length};
  };
  for (const end = Math.min(b.length, at + 65536); at < end; ++at) {
    const h = header(at);
    if (h && (at + h.length + 4 > b.length || header(at + h.length))) {
      return {format: 'MP3', channels: h.channels, rate: h.rate};
    }
  }
  return null;
}

// Decodes `bytes` at `rate` Hz (the browser resamples to it if the file is
// at another rate).
export async function decode(bytes, rate) {
  const context = new OfflineAudioContext(2, 1, rate);
  return context.decodeAudioData(bytes.slice().buffer);
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

// A decoded sample back to the 16 bits that ondrava-fx reads from the file.
// From a floating-point file (or a lossy one): scaled so that 1.0 is full
// scale, rounded (halves upward) and clipped. From an integer file of `bits`
// bits, whose samples a browser decodes to v / 2^(bits-1), or to
// v / (2^(bits-1) - 1) for positive v as Chromium does: the integer v
// recovered, then shifted up to 16 bits, or rounded down to them with halves
// upward.
export function sampleReader(bits) {
  if (!bits) {
    return (f) => {
      const s = Math.floor(f * 32768 + 0.5);
      return s > 32767 ? 32767 : s < -32768 ? -32768 : s || 0;
    };
  }
  const full = 2 ** (bits - 1);
  const down = bits > 16 ? 2 ** (bits - 16) : 0, up = bits <= 16 ? 2 ** (16 - bits) : 0;
  return (f) => {
    let v = Math.round(f * full);
    if (v > 0 && Math.fround(v / full) !== f) v = Math.round(f * (full - 1));
    v = Math.max(-full, Math.min(full - 1, v));
    return up ? v * up : Math.min(32767, Math.floor(v / down + 0.5));
  };
}

// Interleaved 16-bit stereo from a decoded buffer, as ondrava-fx reads the
// file (sampleReader for samples of `bits` bits, 0 for floating point): mono
// as identical left and right; quad and 5.1 mixed down by the browser's
// speaker rules (and so read as floating point); other counts above two
// refused. At most MAX_SECONDS are kept. Returns {pcm, notes}.
export async function toStereo16(buffer, bits) {
  const notes = [];
  let pairs = buffer.length;
  if (pairs > MAX_SECONDS * buffer.sampleRate) {
    pairs = MAX_SECONDS * buffer.sampleRate;
    notes.push(`only the first ${MAX_SECONDS / 60} minutes are used`);
  }
  let channels;
  if (buffer.numberOfChannels <= 2) {
    channels = [buffer.getChannelData(0), buffer.getChannelData(buffer.numberOfChannels - 1)];
    if (buffer.numberOfChannels === 1) notes.push('mono, played as identical left and right');
  } else if (buffer.numberOfChannels === 4 || buffer.numberOfChannels === 6) {
    const mix = new OfflineAudioContext(2, pairs, buffer.sampleRate);
    const source = new AudioBufferSourceNode(mix, {buffer});
    source.connect(mix.destination);
    source.start();
    const mixed = await mix.startRendering();
    channels = [mixed.getChannelData(0), mixed.getChannelData(1)];
    bits = 0;
    notes.push(`${buffer.numberOfChannels === 4 ? 'quad' : '5.1'} mixed down to stereo`);
  } else {
    throw new Error(`${buffer.numberOfChannels} channels: the effects take mono or stereo ` +
                    '(quad and 5.1 files are mixed down)');
  }
  const read = sampleReader(bits);
  const pcm = new Int16Array(2 * pairs);
  const chunk = 1 << 18;
  for (let start = 0; start < pairs; start += chunk) {
    const end = Math.min(pairs, start + chunk);
    for (let c = 0; c < 2; ++c) {
      const src = channels[c];
      for (let i = start; i < end; ++i) pcm[2 * i + c] = read(src[i]);
    }
    await tick();
  }
  return {pcm, notes};
}
