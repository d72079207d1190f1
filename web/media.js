// The user's audio file as 16-bit stereo at its own rate, with the samples
// ondrava-fx reads from it.
//
// WAV, AIFF and FLAC are read here, a piece at a time, straight into one
// array of 16-bit samples, by the tool's rules: 8- and 16-bit integers as
// they are, wider integers rounded to 16 bits (halves upward, clipped),
// floating point scaled so that 1.0 is full scale, rounded and clipped; mono
// as identical left and right; a file that holds less than its header
// promises is read to its end, with the tool's warning. Other formats go
// through the browser's decoder, at the rate their header gives (a browser
// decodes to the rate of the context it decodes in), and their samples may
// differ by a rounding from the tool's.

export const MAX_BYTES = 512 * 1024 * 1024;
export const MAX_SECONDS = 20 * 60;
const PIECE = 4 << 20; // bytes read from the file at a time

const ascii = (b, at, n) => String.fromCharCode(...b.subarray(at, at + n));
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

async function bytesAt(file, start, end) {
  return new Uint8Array(await file.slice(start, Math.min(end, file.size)).arrayBuffer());
}

// "2.00 s", as the tool gives a length.
const seconds = (pairs, rate) => `${(pairs / rate).toFixed(2)} s`;

// The tool's warning for a file that holds `held` of the `promised` pairs.
export function truncation(promised, held, rate) {
  return `truncated: the header promises ${promised} sample pairs (${seconds(promised, rate)}), ` +
         `the file holds ${held} (${seconds(held, rate)})`;
}

// --- Samples ----------------------------------------------------------------

// A 32-bit integer sample to 16 bits, rounded to nearest (halves upward).
const round16 = (x) => Math.min(32767, Math.floor((x + 32768) / 65536));

// A floating-point sample (1.0 = full scale) to 16 bits, rounded and clipped.
export function scale16(v) {
  if (Number.isNaN(v)) return 0;
  const s = Math.floor(v * 32768 + 0.5);
  return s > 32767 ? 32767 : s < -32768 ? -32768 : s;
}

// G.711 A-law and mu-law bytes to 16 bits.
function alaw16(a) {
  a ^= 0x55;
  const seg = (a >> 4) & 7;
  let t = (a & 15) << 4;
  t = seg === 0 ? t + 8 : (t + 0x108) << (seg - 1);
  return a & 0x80 ? t : -t;
}
function ulaw16(u) {
  u = ~u & 0xff;
  const t = ((((u & 15) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
  return u & 0x80 ? -t : t;
}

// The reader of one sample of an encoding: (DataView, byte offset) -> the
// 16-bit sample the tool reads. `kind` is 'u8' (unsigned 8-bit), 's8', 'int'
// (signed of `bytes` bytes), 'float', 'alaw' or 'ulaw'.
function sampleReader(kind, bytes, little) {
  switch (kind) {
    case 'u8': return (v, at) => (v.getUint8(at) - 128) << 8;
    case 's8': return (v, at) => v.getInt8(at) << 8;
    case 'alaw': return (v, at) => alaw16(v.getUint8(at));
    case 'ulaw': return (v, at) => ulaw16(v.getUint8(at));
    case 'float':
      return bytes === 4 ? (v, at) => scale16(v.getFloat32(at, little))
                         : (v, at) => scale16(v.getFloat64(at, little));
  }
  if (bytes === 2) return (v, at) => v.getInt16(at, little);
  if (bytes === 3) {
    return little ? (v, at) => round16((v.getInt8(at + 2) << 24) | (v.getUint16(at, true) << 8))
                  : (v, at) => round16((v.getInt16(at) << 16) | (v.getUint8(at + 2) << 8));
  }
  return (v, at) => round16(v.getInt32(at, little));
}

// --- WAV and AIFF -------------------------------------------------------------

const GUID_TAIL = '\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71';

// The layout of a WAV (RIFF, RF64) or AIFF file from its chunks, read from
// `file`: {format, rate, channels, kind, bytes, little, dataStart, dataBytes
// (as the header gives them, or null for "to the end")}, {format, refused}
// for an encoding the page does not read (the browser may), or null when the
// file is neither.
async function pcmLayout(file) {
  const head = await bytesAt(file, 0, 12);
  if (head.length < 12) return null;
  const riff = ['RIFF', 'RF64'].includes(ascii(head, 0, 4)) && ascii(head, 8, 4) === 'WAVE';
  const aiff = ascii(head, 0, 4) === 'FORM' && ['AIFF', 'AIFC'].includes(ascii(head, 8, 4));
  if (!riff && !aiff) return null;
  const little = riff;
  const out = {format: riff ? 'WAV' : 'AIFF', little};
  let ds64 = null;
  for (let at = 12; at + 8 <= file.size;) {
    const h = await bytesAt(file, at, at + 8);
    const v = new DataView(h.buffer);
    const id = ascii(h, 0, 4);
    let size = v.getUint32(4, little);
    const body = at + 8;
    if (riff && id === 'ds64') {
      const d = new DataView((await bytesAt(file, body, body + 24)).buffer);
      ds64 = d.getUint32(8, true) + d.getUint32(12, true) * 2 ** 32;
    } else if (riff && id === 'fmt ') {
      const f = new DataView((await bytesAt(file, body, body + 40)).buffer);
      if (f.byteLength < 16) return {...out, refused: 'its format chunk is cut short'};
      let tag = f.getUint16(0, true);
      const bits = f.getUint16(14, true);
      if (tag === 0xfffe && f.byteLength >= 40) {
        const guid = new Uint8Array(f.buffer, 24, 16);
        tag = ascii(guid, 2, 14) === GUID_TAIL ? f.getUint16(24, true) : -1;
      }
      Object.assign(out, {channels: f.getUint16(2, true), rate: f.getUint32(4, true),
                          align: f.getUint16(12, true), bytes: Math.ceil(bits / 8)});
      if (tag === 1) out.kind = out.bytes === 1 ? 'u8' : 'int';
      else if (tag === 3) out.kind = 'float';
      else if (tag === 6) out.kind = 'alaw';
      else if (tag === 7) out.kind = 'ulaw';
      else return {...out, refused: `its encoding (format tag ${tag})`};
      if (['alaw', 'ulaw'].includes(out.kind)) out.bytes = 1;
      const known = out.kind === 'float' ? [4, 8] : out.kind === 'int' ? [2, 3, 4] : [1];
      if (!known.includes(out.bytes)) return {...out, refused: `${bits}-bit samples`};
    } else if (riff && id === 'data') {
      if (!out.kind) return {...out, refused: 'no format chunk before its samples'};
      out.dataStart = body;
      out.dataBytes = size === 0xffffffff && ds64 !== null ? ds64
                    : size === 0 || size === 0xffffffff ? null : size;
      return out;
    } else if (aiff && id === 'COMM') {
      const c = await bytesAt(file, body, body + 22);
      const f = new DataView(c.buffer);
      if (c.length < 18) return {...out, refused: 'its COMM chunk is cut short'};
      const exp = (f.getUint16(8) & 0x7fff) - 16383;
      const bits = f.getUint16(6);
      const compression = ascii(head, 8, 4) === 'AIFC' && c.length >= 22 ? ascii(c, 18, 4) : 'NONE';
      Object.assign(out, {channels: f.getUint16(0), frames: f.getUint32(2),
                          rate: Math.round(f.getUint32(10) * 2 ** (exp - 31)),
                          bytes: Math.ceil(bits / 8)});
      if (['NONE', 'twos'].includes(compression)) out.kind = out.bytes === 1 ? 's8' : 'int';
      else if (compression === 'sowt') Object.assign(out, {kind: 'int', little: true});
      else if (['fl32', 'FL32', 'fl64', 'FL64'].includes(compression)) out.kind = 'float';
      else if (['alaw', 'ALAW'].includes(compression)) Object.assign(out, {kind: 'alaw', bytes: 1});
      else if (['ulaw', 'ULAW'].includes(compression)) Object.assign(out, {kind: 'ulaw', bytes: 1});
      else return {...out, refused: `its compression (${compression})`};
      if (out.kind === 'float') out.bytes = compression.endsWith('64') ? 8 : 4;
      out.align = out.bytes * out.channels;
      const known = out.kind === 'float' ? [4, 8] : out.kind === 'int' ? [2, 3, 4] : [1];
      if (!known.includes(out.bytes)) return {...out, refused: `${bits}-bit samples`};
    } else if (aiff && id === 'SSND') {
      if (!out.kind) return {...out, refused: 'no COMM chunk before its samples'};
      const offset = new DataView((await bytesAt(file, body, body + 4)).buffer).getUint32(0);
      out.dataStart = body + 8 + offset;
      out.dataBytes = out.frames * out.align;
      return out;
    }
    at = body + size + (size & 1);
    if (size === 0xffffffff) break;
  }
  return {...out, refused: 'no samples in it'};
}

// --- FLAC -----------------------------------------------------------------------

class NeedMore extends Error {}

// Bits from a byte array, most significant first.
class Bits {
  constructor(b, at) {
    this.b = b;
    this.pos = 8 * at;
  }

  bit() {
    const p = this.pos++, byte = p >> 3;
    if (byte >= this.b.length) throw new NeedMore();
    return (this.b[byte] >> (7 - (p & 7))) & 1;
  }

  // An unsigned number of `n` bits (n <= 32).
  read(n) {
    let v = 0;
    while (n > 0) {
      const byte = this.pos >> 3, off = this.pos & 7;
      if (byte >= this.b.length) throw new NeedMore();
      const take = Math.min(n, 8 - off);
      v = v * (1 << take) + ((this.b[byte] >> (8 - off - take)) & ((1 << take) - 1));
      this.pos += take;
      n -= take;
    }
    return v;
  }

  signed(n) {
    if (n === 0) return 0;
    const v = this.read(n);
    return v >= 2 ** (n - 1) ? v - 2 ** n : v;
  }

  unary() {
    let n = 0;
    for (;;) {
      const byte = this.pos >> 3;
      if (byte >= this.b.length) throw new NeedMore();
      const rest = (this.b[byte] << (this.pos & 7)) & 0xff;
      if (rest === 0) {
        n += 8 - (this.pos & 7);
        this.pos = 8 * (byte + 1);
        continue;
      }
      const zeros = Math.clz32(rest) - 24;
      n += zeros;
      this.pos += zeros + 1;
      return n;
    }
  }

  align() {
    this.pos = (this.pos + 7) & ~7;
  }
}

const CRC8 = new Uint8Array(256), CRC16 = new Uint16Array(256);
for (let i = 0; i < 256; ++i) {
  let c = i, d = i << 8;
  for (let k = 0; k < 8; ++k) {
    c = (c << 1) ^ (c & 0x80 ? 0x07 : 0);
    d = (d << 1) ^ (d & 0x8000 ? 0x8005 : 0);
  }
  CRC8[i] = c;
  CRC16[i] = d;
}

class Damaged extends Error {}

// One subframe of `n` samples of `bps` bits into `out`.
function subframe(r, out, n, bps) {
  if (r.bit()) throw new Damaged('a subframe without its zero bit');
  const type = r.read(6);
  let wasted = 0;
  if (r.bit()) wasted = r.unary() + 1;
  bps -= wasted;
  if (type === 0) {
    out.fill(r.signed(bps), 0, n);
  } else if (type === 1) {
    for (let i = 0; i < n; ++i) out[i] = r.signed(bps);
  } else if (type >= 8 && type <= 12) {
    const order = type - 8;
    for (let i = 0; i < order; ++i) out[i] = r.signed(bps);
    residual(r, out, n, order);
    for (let i = order; i < n; ++i) {
      const a = out[i - 1], b = out[i - 2], c = out[i - 3], d = out[i - 4];
      out[i] += order === 0 ? 0 : order === 1 ? a : order === 2 ? 2 * a - b
              : order === 3 ? 3 * a - 3 * b + c : 4 * a - 6 * b + 4 * c - d;
    }
  } else if (type >= 32) {
    const order = type - 31;
    for (let i = 0; i < order; ++i) out[i] = r.signed(bps);
    const precision = r.read(4) + 1;
    if (precision === 16) throw new Damaged('an LPC precision of 16');
    const shift = r.signed(5);
    if (shift < 0) throw new Damaged('a negative LPC shift');
    const coefs = [];
    for (let i = 0; i < order; ++i) coefs.push(r.signed(precision));
    residual(r, out, n, order);
    const scale = 2 ** shift;
    for (let i = order; i < n; ++i) {
      let sum = 0;
      for (let j = 0; j < order; ++j) sum += coefs[j] * out[i - 1 - j];
      out[i] += Math.floor(sum / scale);
    }
  } else {
    throw new Damaged(`a reserved subframe type (${type})`);
  }
  if (wasted) for (let i = 0; i < n; ++i) out[i] *= 2 ** wasted;
}

function residual(r, out, n, order) {
  const method = r.read(2);
  if (method > 1) throw new Damaged('a reserved residual coding');
  const paramBits = method ? 5 : 4, escape = method ? 31 : 15;
  const partitions = 1 << r.read(4);
  const size = n / partitions;
  if (!Number.isInteger(size) || size < order) throw new Damaged('a bad partition order');
  let i = order;
  for (let p = 0; p < partitions; ++p) {
    const end = (p + 1) * size;
    const k = r.read(paramBits);
    if (k === escape) {
      const bits = r.read(5);
      for (; i < end; ++i) out[i] = r.signed(bits);
    } else {
      const scale = 2 ** k;
      for (; i < end; ++i) {
        const u = r.unary() * scale + r.read(k);
        out[i] = u % 2 ? -(u + 1) / 2 : u / 2;
      }
    }
  }
}

const BLOCK_SIZES = [0, 192, 576, 1152, 2304, 4608, -8, -16, 256, 512, 1024, 2048, 4096, 8192,
                     16384, 32768];
const FRAME_RATES = [0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000,
                     96000];
const FRAME_BITS = [0, 8, 12, 0, 16, 20, 24, 32];

// One frame at byte `at` of `b`: {end, n, channels: [Float64Array...]} (the
// decoded channels of `n` samples, left and right after decorrelation).
function flacFrame(b, at, info, work) {
  const r = new Bits(b, at);
  if (r.read(15) !== 0x7ffc) throw new Damaged('lost sync between frames');
  r.bit(); // blocking strategy
  const sizeCode = r.read(4), rateCode = r.read(4), assignment = r.read(4), bitsCode = r.read(3);
  r.bit();
  // The frame or sample number, UTF-8 coded.
  const first = r.read(8);
  for (let extra = first < 0x80 ? 0 : Math.clz32(~(first << 24)) - 1; extra > 0; --extra) r.read(8);
  let n = BLOCK_SIZES[sizeCode];
  if (n < 0) n = r.read(-n) + 1;
  if (rateCode === 12) r.read(8);
  else if (rateCode === 13 || rateCode === 14) r.read(16);
  const headerEnd = r.pos >> 3;
  const crc8 = r.read(8);
  let c = 0;
  for (let k = at; k < headerEnd; ++k) c = CRC8[c ^ b[k]];
  if (n === 0 || c !== crc8 || rateCode === 15 || bitsCode === 3) {
    throw new Damaged('a frame header that does not check');
  }
  const bps = FRAME_BITS[bitsCode] || info.bits;
  const channels = assignment < 8 ? assignment + 1 : 2;
  if (channels !== info.channels || assignment > 10) throw new Damaged('a frame of other channels');
  for (let ch = 0; ch < channels; ++ch) {
    if (work[ch].length < n) work[ch] = new Float64Array(n);
    const side = (assignment === 8 && ch === 1) || (assignment === 9 && ch === 0) ||
                 (assignment === 10 && ch === 1);
    subframe(r, work[ch], n, bps + (side ? 1 : 0));
  }
  r.align();
  const end = (r.pos >> 3) + 2;
  if (end > b.length) throw new NeedMore();
  let d = 0;
  for (let k = at; k < end - 2; ++k) d = ((d << 8) ^ CRC16[(d >> 8) ^ b[k]]) & 0xffff;
  if (d !== ((b[end - 2] << 8) | b[end - 1])) throw new Damaged('a frame that does not check');
  const [x, y] = work;
  if (assignment === 8) for (let i = 0; i < n; ++i) y[i] = x[i] - y[i];
  else if (assignment === 9) for (let i = 0; i < n; ++i) x[i] += y[i];
  else if (assignment === 10) {
    for (let i = 0; i < n; ++i) {
      const side = y[i], mid = x[i] * 2 + (side & 1);
      x[i] = (mid + side) / 2;
      y[i] = (mid - side) / 2;
    }
  }
  return {end, n, bps};
}

// STREAMINFO of a FLAC file (after an ID3v2 tag, if any): {format, rate,
// channels, bits, total (0 if unknown), framesStart}; null when not FLAC.
async function flacLayout(file) {
  let at = 0;
  const head = await bytesAt(file, 0, 10);
  if (head.length >= 10 && ascii(head, 0, 3) === 'ID3') {
    at = 10 + ((head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9]) + (head[5] & 0x10 ? 10 : 0);
  }
  const start = await bytesAt(file, at, at + 42);
  if (start.length < 42 || ascii(start, 0, 4) !== 'fLaC' || (start[4] & 0x7f) !== 0) return null;
  const r = new Bits(start, 8);
  r.read(16 + 16 + 24 + 24);
  const info = {format: 'FLAC', rate: r.read(20), channels: r.read(3) + 1, bits: r.read(5) + 1};
  info.total = r.read(4) * 2 ** 32 + r.read(32);
  if (at > 0) info.format = 'FLAC with an ID3v2 tag';
  // The metadata blocks, to the first frame.
  at += 4;
  for (;;) {
    const h = await bytesAt(file, at, at + 4);
    if (h.length < 4) return {...info, refused: 'no frames in it'};
    at += 4 + ((h[1] << 16) | (h[2] << 8) | h[3]);
    if (h[0] & 0x80) break;
  }
  info.framesStart = at;
  return info;
}

// --- Reading ------------------------------------------------------------------------

// What a file is, from its first bytes: {own: true, ...layout} for WAV,
// AIFF and FLAC read here; otherwise {own: false, format, rate, channels}
// from headerInfo, or null for an unknown format.
export async function probe(file) {
  const layout = (await pcmLayout(file)) || (await flacLayout(file));
  if (layout) return {own: !layout.refused, ...layout};
  const info = headerInfo(await bytesAt(file, 0, 65536));
  return info && {own: false, ...info};
}

// Stereo 16-bit samples for `pairs` pairs, at most.
function stereoArray(pairs) {
  return new Int16Array(2 * pairs);
}

// Reads a file that probe() found to be one of ours into 16-bit stereo:
// {pcm, notes, warning}. At most MAX_SECONDS are kept. `progress` gets the
// fraction read.
export async function readOwn(file, layout, progress = () => {}) {
  const notes = [];
  if (layout.channels === 1) notes.push('mono, played as identical left and right');
  const cap = MAX_SECONDS * layout.rate;
  const result = layout.format.startsWith('FLAC') ? await readFlac(file, layout, cap, progress)
                                                  : await readPcm(file, layout, cap, progress);
  if (result.cut) notes.push(`only the first ${MAX_SECONDS / 60} minutes are used`);
  return {pcm: result.pcm, notes, warning: result.warning || ''};
}

async function readPcm(file, layout, cap, progress) {
  const {align, channels, dataStart} = layout;
  const heldBytes = Math.max(0, file.size - dataStart);
  const promised = layout.dataBytes === null ? null : Math.floor(layout.dataBytes / align);
  const held = Math.floor(Math.min(heldBytes, layout.dataBytes ?? heldBytes) / align);
  const pairs = Math.min(held, cap);
  const pcm = stereoArray(pairs);
  const read = sampleReader(layout.kind, layout.bytes, layout.little);
  const step = layout.bytes, second = channels === 1 ? 0 : step;
  const piecePairs = Math.max(1, Math.floor(PIECE / align));
  for (let done = 0; done < pairs;) {
    const n = Math.min(piecePairs, pairs - done);
    const start = dataStart + done * align;
    const bytes = await bytesAt(file, start, start + n * align);
    if (layout.kind === 'int' && step === 2 && layout.little && channels === 2) {
      pcm.set(new Int16Array(bytes.buffer, 0, 2 * n), 2 * done); // as they stand
      done += n;
      progress(done / pairs);
      continue;
    }
    const v = new DataView(bytes.buffer);
    for (let i = 0, at = 0; i < n; ++i, at += align) {
      pcm[2 * (done + i)] = read(v, at);
      pcm[2 * (done + i) + 1] = read(v, at + second);
    }
    done += n;
    progress(done / pairs);
  }
  return {pcm, cut: held > cap,
          warning: promised !== null && held < promised ? truncation(promised, held, layout.rate) : ''};
}

async function readFlac(file, info, cap, progress) {
  let pcm = stereoArray(Math.min(info.total || info.rate * 60, cap));
  let pairs = 0, at = info.framesStart, buffer = new Uint8Array(0), base = at;
  const work = [new Float64Array(0), new Float64Array(0)];
  let warning = '', cut = false, last = performance.now();
  for (;;) {
    if (pairs >= cap) {
      cut = true;
      break;
    }
    let frame;
    try {
      frame = flacFrame(buffer, at - base, info, work);
    } catch (e) {
      if (!(e instanceof NeedMore) && !(e instanceof Damaged)) throw e;
      const fileEnd = base + buffer.length >= file.size;
      if (e instanceof NeedMore && !fileEnd) {
        const more = await bytesAt(file, base + buffer.length, base + buffer.length + PIECE);
        const joined = new Uint8Array(buffer.length - (at - base) + more.length);
        joined.set(buffer.subarray(at - base));
        joined.set(more, buffer.length - (at - base));
        buffer = joined;
        base = at;
        continue;
      }
      if (at - base >= buffer.length && fileEnd) break; // the end, after a whole frame
      if (!info.total || pairs >= info.total) {
        warning = `damaged: decoding stopped after ${pairs} sample pairs ` +
                  `(${seconds(pairs, info.rate)})` + (e instanceof Damaged ? `: ${e.message}` : '');
      }
      break;
    }
    const n = Math.min(frame.n, cap - pairs);
    if (pairs + n > pcm.length / 2) {
      const grown = stereoArray(Math.min(cap, 2 * (pairs + n)));
      grown.set(pcm.subarray(0, 2 * pairs));
      pcm = grown;
    }
    const [x, y] = work, right = info.channels === 1 ? x : y;
    const bps = frame.bps;
    const to16 = bps <= 16 ? (s) => s * 2 ** (16 - bps) : (s) => round16(s * 2 ** (32 - bps));
    for (let i = 0; i < n; ++i) {
      pcm[2 * (pairs + i)] = to16(x[i]);
      pcm[2 * (pairs + i) + 1] = to16(right[i]);
    }
    pairs += n;
    at = base + frame.end;
    if (performance.now() - last > 30) {
      progress((at - info.framesStart) / (file.size - info.framesStart));
      await tick();
      last = performance.now();
    }
  }
  if (info.total && pairs < Math.min(info.total, cap)) {
    warning = truncation(info.total, pairs, info.rate);
  }
  if (info.total > cap) cut = true;
  return {pcm: pcm.length === 2 * pairs ? pcm : pcm.slice(0, 2 * pairs), cut, warning};
}

// --- Other formats: the browser's decoder -------------------------------------------

// {format, rate, channels} from the first bytes of an Ogg (Vorbis, Opus),
// MP3, MP4/M4A or WebM file; null where none is found. The rate is null when
// the format is known but its rate is not.
function headerInfo(b) {
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  const has = (n) => b.length >= n;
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
  return context.decodeAudioData(bytes.buffer);
}

// Interleaved 16-bit stereo from a decoded buffer, scaled as the tool scales
// floating-point samples: mono as identical left and right; quad and 5.1
// mixed down by the browser's speaker rules; other counts above two refused.
// At most MAX_SECONDS are kept. Returns {pcm, notes}.
export async function toStereo16(buffer) {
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
    notes.push(`${buffer.numberOfChannels === 4 ? 'quad' : '5.1'} mixed down to stereo`);
  } else {
    throw new Error(`${buffer.numberOfChannels} channels: the effects take mono or stereo ` +
                    '(quad and 5.1 files are mixed down)');
  }
  const pcm = stereoArray(pairs);
  const chunk = 1 << 18;
  for (let start = 0; start < pairs; start += chunk) {
    const end = Math.min(pairs, start + chunk);
    for (let c = 0; c < 2; ++c) {
      const src = channels[c];
      for (let i = start; i < end; ++i) pcm[2 * i + c] = scale16(src[i]);
    }
    await tick();
  }
  return {pcm, notes};
}
