// Modulated delay (flanger, chorus, vibrato), AVX2 form.
//
// The line holds the input only, so over a chunk of pairs short enough that
// no pair of the chunk overwrites a slot that an earlier pair of the chunk
// still reads (shorter than the line less its longest read distance), the
// chunk can be run in passes: the LFO and the swept delay of every pair; the
// chunk's input into the line; the three slots each pair reads (the two
// around the swept position and the fixed tap), copied out; and the
// interpolation and the mix, eight pairs at a time. Neither the interpolation
// sum (at most 32768 * 32767 in magnitude) nor the mixes' sums (below 2^31)
// can overflow, so the saturated doublings and high halves of the portable
// form are a shift, and a 16-bit saturation where the doubled mix can leave
// 32 bits.
#include <immintrin.h>

#include <cstring>

#include "forms_util.h"
#include "fxbox_delay.h"
#include "fxbox_forms.h"
#include "ondrava_fixed.h"

namespace ondrava::fxbox {
namespace {

constexpr int kMaxChunk = kFastChunk;

// The longest distance behind the pair's own slot that a pair reads.
constexpr int longest_read(const DelayEffect &e) {
  const int swept = (delay_word(e, 32767) >> 16) + 1;
  return e.mix == Mix::kSwept || swept > e.tap ? swept : e.tap;
}

template <const DelayEffect &E>
constexpr int kChunk = E.length - longest_read(E) < kMaxChunk ? E.length - longest_read(E)
                                                              : kMaxChunk;

// The chunk's arrays are the line's scratch (DelayScratch, fxbox_delay.h).

constexpr int16_t kPoint7 = 22937;  // 0.7
constexpr int16_t kPoint3 = 9830;   // 0.3
constexpr int16_t kHalf = 16384;    // 0.5

ONDRAVA_AVX2 inline __m256i load(const void *p) {
  return _mm256_load_si256(static_cast<const __m256i *>(p));
}

ONDRAVA_AVX2 inline __m256i words(int16_t a, int16_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(
      static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// Eight pairs from k: the samples in the order unpacklo / unpackhi give
// (pairs 0, 1 | 4, 5 and 2, 3 | 6, 7, left and right), one per 32-bit lane;
// packs_epi32 of the two halves restores the pairs' order.
template <const DelayEffect &E>
ONDRAVA_AVX2 inline void eight_pairs(DelayScratch &c, int k) {
  const __m256i po = load(c.older_pairs + k), pn = load(c.newer_pairs + k);
  const __m256i w = load(c.weights + k);
  const __m256i zero = _mm256_setzero_si256();
  __m256i y[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i on = half == 0 ? _mm256_unpacklo_epi16(po, pn) : _mm256_unpackhi_epi16(po, pn);
    const __m256i ww = half == 0 ? _mm256_unpacklo_epi32(w, w) : _mm256_unpackhi_epi32(w, w);
    // The swept tap: hi16(sat(2 t)) = t >> 15, t = older * frac + newer * (32767 - frac).
    const __m256i v = _mm256_srai_epi32(_mm256_madd_epi16(on, ww), 15);
    if constexpr (E.mix == Mix::kSwept) {
      y[half] = v;
    } else {
      const __m256i pt = load(c.tap_pairs + k);
      const __m256i tap_hi =
          half == 0 ? _mm256_unpacklo_epi16(zero, pt) : _mm256_unpackhi_epi16(zero, pt);
      __m256i u = _mm256_blend_epi16(v, tap_hi, 0xAA);  // (swept, tap) words
      if constexpr (E.mix == Mix::kSweptAndTap) {
        u = _mm256_madd_epi16(u, words(kPoint7, kPoint7));
      } else {
        const __m256i dry = load(c.chunk_in + 2 * k);
        const __m256i dry_hi =
            half == 0 ? _mm256_unpacklo_epi16(zero, dry) : _mm256_unpackhi_epi16(zero, dry);
        const __m256i vd = _mm256_blend_epi16(v, dry_hi, 0xAA);  // (swept, dry) words
        u = _mm256_add_epi32(_mm256_madd_epi16(vd, words(kPoint3, kPoint7)),
                             _mm256_madd_epi16(_mm256_srli_epi32(tap_hi, 16), words(kHalf, 0)));
      }
      // hi16(sat(2 u)): u >> 15, saturated by the pack.
      y[half] = _mm256_srai_epi32(u, 15);
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i *>(c.chunk_out + 2 * k),
                     _mm256_packs_epi32(y[0], y[1]));
}

// The pairs `count` from `first` written into the line of `length` pairs
// from slot `at`, wrapping.
void write_line(int16_t *dly, int length, int at, const int16_t *first, int count) {
  const int head = length - at < count ? length - at : count;
  std::memcpy(dly + 2 * at, first, sizeof *first * 2 * static_cast<size_t>(head));
  if (count > head) {
    std::memcpy(dly, first + 2 * head, sizeof *first * 2 * static_cast<size_t>(count - head));
  }
}

// x + length where x < 0: a slot number brought back into the line.
ONDRAVA_AVX2 inline __m256i wrapped(__m256i x, __m256i length) {
  return _mm256_add_epi32(x, _mm256_and_si256(_mm256_srai_epi32(x, 31), length));
}

// Pairs j .. j + 7 of a run of the LFO with one step: their c.weights and the
// two pairs around the swept position, into the chunk's arrays from k. `mod` is the
// accumulator before pair j, `own` the slots the pairs were written to.
template <const DelayEffect &E>
ONDRAVA_AVX2 inline void sweep_eight(DelayScratch &c, int k, __m256i mod, __m256i own,
                                     const int16_t *dly) {
  const __m256i length = _mm256_set1_epi32(E.length);
  const __m256i lfo = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_srai_epi32(mod, E.shift), 16), 16);
  __m256i r = _mm256_add_epi32(_mm256_set1_epi32(E.base),
                               _mm256_mullo_epi32(lfo, _mm256_set1_epi32(E.depth)));
  if constexpr (E.halve) r = _mm256_srai_epi32(r, 1);
  const __m256i d = _mm256_srai_epi32(r, 16);
  const __m256i frac = _mm256_srli_epi32(_mm256_and_si256(r, _mm256_set1_epi32(0xFFFF)), 1);
  _mm256_storeu_si256(
      reinterpret_cast<__m256i *>(c.weights + k),
      _mm256_or_si256(frac,
                      _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(32767), frac), 16)));
  const int *line = reinterpret_cast<const int *>(dly);
  const __m256i newer = wrapped(_mm256_sub_epi32(own, d), length);
  const __m256i older = wrapped(_mm256_sub_epi32(newer, _mm256_set1_epi32(1)), length);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.newer_pairs + k),
                      _mm256_i32gather_epi32(line, newer, 4));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(c.older_pairs + k),
                      _mm256_i32gather_epi32(line, older, 4));
}

template <const DelayEffect &E>
ONDRAVA_AVX2 void run(const int16_t *in, int16_t *out, int pairs, int32_t *mod_p, int32_t *slop_p,
                      int32_t *n_p, int16_t *pos_p, int16_t *dly, DelayScratch &c) {
  constexpr int L = E.length;
  constexpr int C = kChunk<E>;
  static_assert(C >= 8, "chunks of at least one vector");
  int32_t mod = *mod_p, slop = *slop_p, n = *n_p;
  int w = *pos_p;
  if (w < 0 || w >= L) w = 0;
  const __m256i steps = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int done = 0; done < pairs; done += C) {
    const int count = pairs - done < C ? pairs - done : C;
    std::memcpy(c.chunk_in, in + 2 * done, sizeof *in * 2 * static_cast<size_t>(count));
    // Every read of the chunk sees the chunk's own input where it reaches it.
    write_line(dly, L, w, c.chunk_in, count);
    // The fixed tap is E.tap pairs behind each pair's own slot: one stretch
    // of the line.
    if constexpr (E.mix != Mix::kSwept) {
      const int from = w - E.tap < 0 ? w - E.tap + L : w - E.tap;
      const int head = L - from < count ? L - from : count;
      std::memcpy(c.tap_pairs, dly + 2 * from, sizeof *c.tap_pairs * static_cast<size_t>(head));
      if (count > head) {
        std::memcpy(c.tap_pairs + head, dly,
                    sizeof *c.tap_pairs * static_cast<size_t>(count - head));
      }
    }
    // Runs of pairs between the LFO's turns: pair j of a run has the
    // accumulator mod + (j + 1) slop and the counter n + j before its step.
    for (int k = 0; k < count;) {
      if (n == E.period) {
        n = 0;
        slop = wrap_sub32(0, slop);
      }
      // The counter reaches the turn after period - n more pairs (never, for a
      // counter past it, until it wraps).
      int run_pairs = count - k;
      const int64_t to_turn = int64_t{E.period} - n;
      if (to_turn > 0 && to_turn < run_pairs) run_pairs = static_cast<int>(to_turn);
      const __m256i slope = _mm256_set1_epi32(slop);
      for (int j = 0; j < run_pairs; j += 8) {
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(j), steps);
        const __m256i m = _mm256_add_epi32(_mm256_set1_epi32(mod), _mm256_mullo_epi32(at, slope));
        __m256i own = _mm256_add_epi32(_mm256_set1_epi32(w + k + j), lanes);
        own =
            _mm256_sub_epi32(own, _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(L), own),
                                                      _mm256_set1_epi32(L)));
        sweep_eight<E>(c, k + j, m, own, dly);
      }
      mod = wrap_add32(mod, static_cast<int32_t>(static_cast<uint32_t>(slop) *
                                                 static_cast<uint32_t>(run_pairs)));
      n = wrap_add32(n, run_pairs);
      k += run_pairs;
    }
    for (int k = 0; k < count; k += 8) eight_pairs<E>(c, k);
    std::memcpy(out + 2 * done, c.chunk_out, sizeof *out * 2 * static_cast<size_t>(count));
    w = (w + count) % L;
  }
  *mod_p = mod;
  *slop_p = slop;
  *n_p = n;
  *pos_p = narrow_16(w);
}

// ---- The wah-wah's band-pass, both channels in one register ----
//
// The section of the equalizer with a truncated output: while |A| stays
// below 2^29 - 65536 and the error within 16 bits nothing saturates, and with
// X = e + 65536 y(n-1) (the previous t itself) the step is
// X' = (X & 0xFFFF) + 4A, the product a1 y(n-1) one vpmaddwd of X with
// (0, a1). Blocks of 128 pairs run so; a block whose sums went out of range
// runs again in the portable form.

constexpr int kWahBlock = 128;
constexpr int16_t kWahHalf = 16384;
constexpr int16_t kDryIntoWah = 5734;
constexpr int32_t kWahLimit = (1 << 29) - 65537;

ONDRAVA_AVX2 inline __m128i words128(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int32_t>(
      static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// One block of quick steps; false, with nothing written, if it did not hold.
ONDRAVA_AVX2 bool wah_block(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *c, int count,
                            int16_t *out_block) {
  for (int ch = 0; ch < 2; ++ch) {
    if (hist[ch].roundErr < 0 || hist[ch].roundErr > 65535) return false;
  }
  const __m128i b0b1 = words128(c[0], c[1]), b2a2 = words128(c[2], c[4]), a1 = words128(0, c[3]);
  const __m128i out_k = words128(kWahHalf, kDryIntoWah);
  const __m128i low = _mm_set1_epi32(0xFFFF);
  // Lanes 0 and 1: left and right.
  __m128i x1 = _mm_setr_epi32(hist[0].x[0], hist[1].x[0], 0, 0);
  __m128i x2 = _mm_setr_epi32(hist[0].x[1], hist[1].x[1], 0, 0);
  __m128i y2 = _mm_setr_epi32(hist[0].y_hi[1], hist[1].y_hi[1], 0, 0);
  __m128i big_x =
      _mm_setr_epi32(static_cast<int32_t>(static_cast<uint32_t>(hist[0].roundErr) +
                                          (static_cast<uint32_t>(hist[0].y_hi[0]) << 16)),
                     static_cast<int32_t>(static_cast<uint32_t>(hist[1].roundErr) +
                                          (static_cast<uint32_t>(hist[1].y_hi[0]) << 16)),
                     0, 0);
  __m128i largest = _mm_setzero_si128();
  for (int k = 0; k < count; ++k) {
    int32_t pair;
    std::memcpy(&pair, in + 2 * k, sizeof pair);
    const __m128i x = _mm_cvtepi16_epi32(_mm_cvtsi32_si128(pair));
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_blend_epi16(x, _mm_slli_epi32(x1, 16), 0xAA), b0b1),
                      _mm_madd_epi16(_mm_blend_epi16(x2, _mm_slli_epi32(y2, 16), 0xAA), b2a2)),
        _mm_madd_epi16(big_x, a1));
    largest = _mm_max_epu32(largest, _mm_abs_epi32(sum));
    y2 = _mm_srai_epi32(big_x, 16);
    big_x = _mm_add_epi32(_mm_and_si128(big_x, low), _mm_slli_epi32(sum, 2));
    const __m128i y = _mm_srai_epi32(big_x, 16);
    // 2 y + 0.7 x: (y / 2 + 0.175 x) doubled three times, saturated, high half.
    const __m128i u = _mm_madd_epi16(_mm_blend_epi16(y, _mm_slli_epi32(x, 16), 0xAA), out_k);
    const int32_t both = _mm_cvtsi128_si32(_mm_packs_epi32(_mm_srai_epi32(u, 13), u));
    std::memcpy(out_block + 2 * k, &both, sizeof both);
    x2 = x1;
    x1 = x;
  }
  const __m128i limit = _mm_set1_epi32(kWahLimit);
  const __m128i beyond = _mm_xor_si128(_mm_max_epu32(largest, limit), limit);
  if (!_mm_testz_si128(beyond, beyond)) return false;
  alignas(16) int32_t v[4];
  for (int ch = 0; ch < 2; ++ch) {
    _mm_store_si128(reinterpret_cast<__m128i *>(v), x1);
    hist[ch].x[0] = narrow_16(v[ch]);
    _mm_store_si128(reinterpret_cast<__m128i *>(v), x2);
    hist[ch].x[1] = narrow_16(v[ch]);
    _mm_store_si128(reinterpret_cast<__m128i *>(v), y2);
    hist[ch].y_hi[1] = narrow_16(v[ch]);
    _mm_store_si128(reinterpret_cast<__m128i *>(v), big_x);
    hist[ch].y_hi[0] = narrow_16(v[ch] >> 16);
    hist[ch].roundErr = v[ch] & 0xFFFF;
  }
  return true;
}

}  // namespace

ONDRAVA_AVX2 void band_pass_stereo_avx2(const int16_t *in, sEqBuffer_fixed *hist,
                                        const int16_t *coeff, int pairs, int16_t *out) {
  using forms::disjoint;
  const size_t frame = sizeof *in * 2 * static_cast<size_t>(pairs);
  if (!(in == out || disjoint(in, frame, out, frame)) ||
      !disjoint(hist, 2 * sizeof *hist, out, frame) ||
      !disjoint(coeff, 5 * sizeof *coeff, out, frame)) {
    band_pass_stereo_portable(in, hist, coeff, pairs, out);
    return;
  }
  alignas(16) int16_t block_out[2 * kWahBlock];
  for (int done = 0; done < pairs; done += kWahBlock) {
    const int count = pairs - done < kWahBlock ? pairs - done : kWahBlock;
    if (wah_block(in + 2 * done, hist, coeff, count, block_out)) {
      std::memcpy(out + 2 * done, block_out, sizeof *out * 2 * static_cast<size_t>(count));
    } else {
      band_pass_stereo_portable(in + 2 * done, hist, coeff, count, out + 2 * done);
    }
  }
}

ONDRAVA_AVX2 void modulated_delay_avx2(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                                       int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos,
                                       int16_t *dly, DelayScratch &scratch) {
  const DelayEffect &e = kind == DelayKind::kFlangerDelay  ? kFlanger
                         : kind == DelayKind::kChorusDelay ? kChorus
                                                           : kVibrato;
  // The line, the frame's input and output and the state words apart, or
  // the output the input itself (each pair is read before it is written).
  const size_t frame = sizeof *in * 2 * static_cast<size_t>(pairs);
  const size_t line = sizeof *dly * 2 * static_cast<size_t>(e.length);
  using forms::disjoint;
  const bool apart =
      (in == out || disjoint(in, frame, out, frame)) && disjoint(in, frame, dly, line) &&
      disjoint(out, frame, dly, line) && disjoint(mod, sizeof *mod, dly, line) &&
      disjoint(slop, sizeof *slop, dly, line) && disjoint(n, sizeof *n, dly, line) &&
      disjoint(pos, sizeof *pos, dly, line) && disjoint(mod, sizeof *mod, out, frame) &&
      disjoint(slop, sizeof *slop, out, frame) && disjoint(n, sizeof *n, out, frame) &&
      disjoint(pos, sizeof *pos, out, frame);
  constexpr int kFlangerKind = static_cast<int>(DelayKind::kFlangerDelay);
  constexpr int kChorusKind = static_cast<int>(DelayKind::kChorusDelay);
  constexpr int kVibratoKind = static_cast<int>(DelayKind::kVibratoDelay);
  forms::fast_or_portable<kFlangerKind, kChorusKind, kVibratoKind>(
      apart, static_cast<int>(kind),
      [&]<int kKind>() {
        constexpr const DelayEffect &kEffect = kKind == kFlangerKind  ? kFlanger
                                               : kKind == kChorusKind ? kChorus
                                                                      : kVibrato;
        run<kEffect>(in, out, pairs, mod, slop, n, pos, dly, scratch);
      },
      [&] { modulated_delay_portable(kind, in, out, pairs, mod, slop, n, pos, dly, scratch); });
}

}  // namespace ondrava::fxbox
