// Late reverb network, AVX2 form.
//
// A sample written into a line is read again only a line's length later, so
// over a chunk of pairs no longer than the shortest line every read sees
// samples written before the chunk. Each chunk is run in three passes:
// - the lines' oldest samples of the chunk are copied out and the damping
//   low-passes run over them (the one recursion, three channels side by
//   side), giving each pair's all-pass input;
// - the all-pass sections, the output pair, the mixing matrix and the delay
//   lines' new samples are computed sixteen pairs at a time, each lane doing
//   the portable form's arithmetic on 16-bit values (the saturating steps of
//   the matrix are exactly 16-bit saturating steps, see matrix_row);
// - the new samples are copied into the lines.
// Networks that do not fit that pattern (lines shorter than a vector, lines
// that overlap each other, the frame or the record, positions outside their
// lines) are left to the portable form.
#include <immintrin.h>

#include <cstring>

#include "forms_util.h"
#include "ondrava_fixed.h"
#include "reverb_forms.h"
#include "reverb_network.h"

namespace ondrava::reverb {
namespace {

constexpr int kGroup = kFastGroup;     // pairs per vector step
constexpr int kMaxChunk = kFastChunk;  // pairs per chunk at most

// Per chunk, in the caller's scratch (ChunkScratch): the lines' samples read
// (allpass_in, oldest), the all-pass inputs from the low-passes, and the new
// samples (allpass_out, newest).

struct Line {
  int16_t *first;
  int length;  // elements
  int at;      // current position, 0 .. length - 1
};

// n values (at most the line's length) from or to the line at its position,
// wrapping. (The copy past the wrap is skipped where there is none: a chunk
// makes twelve of these copies, and each call costs about as much as copying
// a 64-pair chunk's values.)
void read_ring(int16_t *to, const Line &l, int n) {
  const int first_part = l.length - l.at < n ? l.length - l.at : n;
  std::memcpy(to, l.first + l.at, sizeof *to * static_cast<size_t>(first_part));
  if (n > first_part) {
    std::memcpy(to + first_part, l.first, sizeof *to * static_cast<size_t>(n - first_part));
  }
}

void write_ring(Line &l, const int16_t *from, int n) {
  const int first_part = l.length - l.at < n ? l.length - l.at : n;
  std::memcpy(l.first + l.at, from, sizeof *from * static_cast<size_t>(first_part));
  if (n > first_part) {
    std::memcpy(l.first, from + first_part, sizeof *from * static_cast<size_t>(n - first_part));
  }
  l.at += n;
  if (l.at >= l.length) l.at -= l.length;
}

// floor(a * b / 32768) of 16-bit lanes: the high product doubled plus the top
// bit of the low product.
ONDRAVA_AVX2 inline __m256i mul_q15(__m256i a, __m256i b) {
  const __m256i hi = _mm256_mulhi_epi16(a, b);
  return _mm256_add_epi16(_mm256_add_epi16(hi, hi),
                          _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 15));
}

// (2/3) * (y_i - 2 (y_j + y_k)) as the portable form computes it on 32-bit
// words y * 65536: hi16(sat_dsub32(Y_i, sat_add32(Y_j, Y_k))) is
// sat16(y_i - clamp(2 (y_j + y_k), -32768, 32768)) (a saturated sum of
// 32767 * 65536 + 65535 acts as 32768), which two saturating subtractions of
// clamp(y_j + y_k, -16384, 16384) give.
ONDRAVA_AVX2 inline __m256i matrix_row(__m256i yi, __m256i yj, __m256i yk) {
  const __m256i half =
      _mm256_min_epi16(_mm256_max_epi16(_mm256_adds_epi16(yj, yk), _mm256_set1_epi16(-16384)),
                       _mm256_set1_epi16(16384));
  const __m256i diff = _mm256_subs_epi16(_mm256_subs_epi16(yi, half), half);
  return mul_q15(diff, _mm256_set1_epi16(21845));
}

// The all-pass of one channel for sixteen pairs: returns the section output
// y and stores the line's new values (low 16 bits of w).
ONDRAVA_AVX2 inline __m256i allpass(const int16_t *tap_p, const int16_t *x_p, int16_t *w_p) {
  const __m256i tap = _mm256_load_si256(reinterpret_cast<const __m256i *>(tap_p));
  const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i *>(x_p));
  const __m256i lo = _mm256_unpacklo_epi16(tap, x);
  const __m256i hi = _mm256_unpackhi_epi16(tap, x);
  const __m256i out_k = _mm256_set1_epi32(
      static_cast<int32_t>(14336u | (static_cast<uint32_t>(static_cast<uint16_t>(-12288)) << 16)));
  const __m256i store_k = _mm256_set1_epi32(static_cast<int32_t>(24576u | (16384u << 16)));
  const __m256i y = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(lo, out_k), 15),
                                       _mm256_srai_epi32(_mm256_madd_epi16(hi, out_k), 15));
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m256i w = _mm256_packus_epi32(
      _mm256_and_si256(_mm256_srai_epi32(_mm256_madd_epi16(lo, store_k), 15), low),
      _mm256_and_si256(_mm256_srai_epi32(_mm256_madd_epi16(hi, store_k), 15), low));
  _mm256_store_si256(reinterpret_cast<__m256i *>(w_p), w);
  return y;
}

// round_hi16 of the saturated 8 * acc: floor((acc + 4096) / 8192) clamped to
// 16 bits (by the pack), computed without overflow.
ONDRAVA_AVX2 inline __m256i rounded_q13(__m256i acc) {
  return _mm256_add_epi32(_mm256_srai_epi32(acc, 13),
                          _mm256_and_si256(_mm256_srai_epi32(acc, 12), _mm256_set1_epi32(1)));
}

// Eight output pairs from their wet words (wl, wr interleaved) and dry pairs.
ONDRAVA_AVX2 inline __m256i output_pairs(__m256i wet, __m256i dry, __m256i weights) {
  const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(wet, dry), weights);
  const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(wet, dry), weights);
  return _mm256_packs_epi32(rounded_q13(lo), rounded_q13(hi));
}

// The delay lines' new samples at 1/16 scale.
template <LineFeed kFeed>
ONDRAVA_AVX2 inline __m256i line_input(__m256i m, __m256i mono) {
  if constexpr (kFeed == LineFeed::kSaturated) {
    return _mm256_srai_epi16(_mm256_adds_epi16(m, mono), 4);
  } else {
    // (m + mono) >> 4 without leaving 16 bits: floor((m + mono) / 2), then >> 3.
    const __m256i halved = _mm256_add_epi16(_mm256_and_si256(m, mono),
                                            _mm256_srai_epi16(_mm256_xor_si256(m, mono), 1));
    return _mm256_srai_epi16(halved, 3);
  }
}

template <LineFeed kFeed>
ONDRAVA_AVX2 void vector_pass(ChunkScratch &c, int n, int16_t dry_weight, int16_t wet_weight) {
  const __m256i weights = _mm256_set1_epi32(
      static_cast<int32_t>(static_cast<uint16_t>(wet_weight) |
                           static_cast<uint32_t>(static_cast<uint16_t>(dry_weight)) << 16));
  const __m256i ones = _mm256_set1_epi16(1);
  for (int k = 0; k < n; k += kGroup) {
    const __m256i y0 = allpass(c.allpass_in[0] + k, c.lowpassed[0] + k, c.allpass_out[0] + k);
    const __m256i y1 = allpass(c.allpass_in[1] + k, c.lowpassed[1] + k, c.allpass_out[1] + k);
    const __m256i y2 = allpass(c.allpass_in[2] + k, c.lowpassed[2] + k, c.allpass_out[2] + k);

    __m256i *pairs = reinterpret_cast<__m256i *>(c.frame_copy + 2 * k);
    const __m256i f0 = _mm256_load_si256(pairs);      // pairs k .. k + 7
    const __m256i f1 = _mm256_load_si256(pairs + 1);  // pairs k + 8 .. k + 15
    // mono = (L >> 1) + (R >> 1) per pair, back in pair order.
    const __m256i mono = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_madd_epi16(_mm256_srai_epi16(f0, 1), ones),
                           _mm256_madd_epi16(_mm256_srai_epi16(f1, 1), ones)),
        0xD8);

    // Wet taps: left y0 + 2 y1, right -(y0 + 2 y2), interleaved as the pairs.
    const __m256i wl = _mm256_add_epi16(y0, _mm256_add_epi16(y1, y1));
    const __m256i wr =
        _mm256_sub_epi16(_mm256_setzero_si256(), _mm256_add_epi16(y0, _mm256_add_epi16(y2, y2)));
    const __m256i lo = _mm256_unpacklo_epi16(wl, wr);
    const __m256i hi = _mm256_unpackhi_epi16(wl, wr);
    _mm256_store_si256(pairs, output_pairs(_mm256_permute2x128_si256(lo, hi, 0x20), f0, weights));
    _mm256_store_si256(pairs + 1,
                       output_pairs(_mm256_permute2x128_si256(lo, hi, 0x31), f1, weights));

    const __m256i m0 = matrix_row(y0, y1, y2);
    const __m256i m1 = matrix_row(y1, y0, y2);
    const __m256i m2 = matrix_row(y2, y0, y1);
    _mm256_store_si256(reinterpret_cast<__m256i *>(c.newest[0] + k), line_input<kFeed>(m0, mono));
    _mm256_store_si256(reinterpret_cast<__m256i *>(c.newest[1] + k), line_input<kFeed>(m1, mono));
    _mm256_store_si256(reinterpret_cast<__m256i *>(c.newest[2] + k), line_input<kFeed>(m2, mono));
  }
}

bool line_of(int16_t *first, int16_t *pos, const int16_t *last, Line &l) {
  if (first == nullptr || pos == nullptr || last == nullptr || last < first || pos < first ||
      pos > last) {
    return false;
  }
  l = {first, static_cast<int>(last - first + 1), static_cast<int>(pos - first)};
  return true;
}

template <LineFeed kFeed>
ONDRAVA_AVX2 bool run(int16_t *buf, int pairs, sRevbPara &net, ChunkScratch &c) {
  Line delay[kChannels], all[kChannels];
  int16_t *const dtop[kChannels] = {net.top_d0, net.top_d1, net.top_d2};
  int16_t *const atop[kChannels] = {net.top_a0, net.top_a1, net.top_a2};
  int chunk = kMaxChunk;
  for (int j = 0; j < kChannels; ++j) {
    if (!line_of(net.revb[j].DLline, net.revb[j].DLpos, dtop[j], delay[j]) ||
        !line_of(net.revb[j].Alline, net.revb[j].Allpos, atop[j], all[j])) {
      return false;
    }
    if (delay[j].length < chunk) chunk = delay[j].length;
    if (all[j].length < chunk) chunk = all[j].length;
  }
  if (chunk < kGroup) return false;
  // The six lines, the frame and the record must not share a byte.
  const void *at[2 * kChannels + 2];
  size_t bytes[2 * kChannels + 2];
  for (int j = 0; j < kChannels; ++j) {
    at[2 * j] = delay[j].first;
    bytes[2 * j] = sizeof(int16_t) * static_cast<size_t>(delay[j].length);
    at[2 * j + 1] = all[j].first;
    bytes[2 * j + 1] = sizeof(int16_t) * static_cast<size_t>(all[j].length);
  }
  at[6] = buf;
  bytes[6] = sizeof *buf * 2 * static_cast<size_t>(pairs);
  at[7] = &net;
  bytes[7] = sizeof net;
  for (int i = 0; i < 8; ++i) {
    for (int k = i + 1; k < 8; ++k) {
      if (!forms::disjoint(at[i], bytes[i], at[k], bytes[k])) return false;
    }
  }

  int16_t lpf[kChannels], h[kChannels];
  for (int j = 0; j < kChannels; ++j) {
    lpf[j] = net.lpf_out[j];
    h[j] = net.h_1[j];
  }
  for (int done = 0; done < pairs; done += chunk) {
    const int n = pairs - done < chunk ? pairs - done : chunk;
    for (int j = 0; j < kChannels; ++j) {
      read_ring(c.allpass_in[j], all[j], n);
      read_ring(c.oldest[j], delay[j], n);
    }
    // The damping low-passes: each pair's all-pass input is the previous
    // pair's low-pass output.
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < kChannels; ++j) {
        c.lowpassed[j][k] = lpf[j];
        const int16_t v = lo16(c.oldest[j][k] + h[j]);
        lpf[j] = lo16(mul_16x16(net.revb[j].a, v) >> 11);
        h[j] = lo16(mul_16x16(net.revb[j].b, v) >> 15);
      }
    }
    std::memcpy(c.frame_copy, buf + 2 * done, sizeof *buf * 2 * static_cast<size_t>(n));
    vector_pass<kFeed>(c, n, net.d, net.r);
    std::memcpy(buf + 2 * done, c.frame_copy, sizeof *buf * 2 * static_cast<size_t>(n));
    for (int j = 0; j < kChannels; ++j) {
      write_ring(all[j], c.allpass_out[j], n);
      write_ring(delay[j], c.newest[j], n);
    }
  }
  for (int j = 0; j < kChannels; ++j) {
    net.lpf_out[j] = lpf[j];
    net.h_1[j] = h[j];
    net.revb[j].DLpos = delay[j].first + delay[j].at;
    net.revb[j].Allpos = all[j].first + all[j].at;
  }
  return true;
}

}  // namespace

ONDRAVA_AVX2 void late_reverb_avx2(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed,
                                   Scratch &scratch) {
  const bool done = feed == LineFeed::kSaturated
                        ? run<LineFeed::kSaturated>(buf, pairs, *net, scratch.chunk)
                        : run<LineFeed::kPlainSum>(buf, pairs, *net, scratch.chunk);
  if (!done) late_reverb_portable(buf, pairs, net, feed, scratch);
}

}  // namespace ondrava::reverb
