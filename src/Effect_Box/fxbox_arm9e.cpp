// Effect-box kernels.
//
// Modulated delay (flanger, chorus, vibrato): per pair the triangle LFO moves
// one step, the delay it gives is split into whole pairs and a Q15 fraction,
// the input pair is written to the line, and each channel reads the two pairs
// around the swept position, interpolated linearly, then mixes the result
// with the fixed tap and, for the chorus, the dry input.
//
// Scaling and overflow: the LFO accumulator, step and counter wrap in 32 bits.
// The delay word base + depth * lfo is positive and never wraps, and its whole
// part is always shorter than the line (fxbox_delay.h checks that for every
// LFO value). The interpolation sum is at most 32768 * 32767 in magnitude; it
// is doubled with saturation and its high half taken. The mixes' products sum
// to less than 2^31 in magnitude and are doubled with saturation before their
// high half is stored.
//
// Tremolo: gain (mod >> 1) in Q14, the product doubled twice with saturation.
//
// Wah-wah: the equalizer's section with a truncated output, its five products
// summed with wrapping, doubled with saturation and added doubled, with
// saturation, to the carried error; the output is 2 * y + 0.7 * x, doubled
// three times with saturation before its high half is taken.
#include "fxbox_arm9e.h"

#include <cstddef>

#include "fxbox_delay.h"
#include "fxbox_forms.h"
#include "ondrava_fixed.h"

using namespace ondrava;

namespace ondrava::fxbox {

namespace {

constexpr int16_t kPoint7 = 22937;  // 0.7
constexpr int16_t kPoint3 = 9830;   // 0.3
constexpr int16_t kHalf = 16384;    // 0.5
constexpr int16_t kQ15One = 32767;

// The high half of a saturated doubling.
inline int16_t doubled_hi(int32_t t) { return hi16(sat_add32(t, t)); }

template <const DelayEffect &E>
void modulated_delay(const int16_t *in, int16_t *out, int pairs, int32_t *mod_p, int32_t *slop_p,
                     int32_t *n_p, int16_t *pos_p, int16_t *dly) {
  constexpr int L = E.length;
  int32_t mod = *mod_p, slop = *slop_p, n = *n_p;
  int w = *pos_p;
  if (w < 0 || w >= L) w = 0;
  // Indices in size_t: 2 * pairs may not fit an int.
  for (size_t k = 0; k < static_cast<size_t>(pairs) * 2; k += 2) {
    if (n == E.period) {
      n = 0;
      slop = wrap_sub32(0, slop);
    }
    n = wrap_add32(n, 1);
    mod = wrap_add32(mod, slop);
    const int16_t lfo = lo16(mod >> E.shift);
    int32_t r = mac_16x16(E.base, E.depth, lfo);
    if constexpr (E.halve) r >>= 1;
    const int d = r >> 16;
    const int16_t frac = narrow_16((r - d * 65536) >> 1);
    const int16_t rest = narrow_16(kQ15One - frac);

    const int16_t x[2] = {in[k], in[k + 1]};
    dly[2 * w] = x[0];
    dly[2 * w + 1] = x[1];
    int newer = L - d + w;
    if (newer >= L) newer -= L;
    int older = newer + L - 1;
    if (older >= L) older -= L;
    int tap = w + (L - E.tap);
    if (tap >= L) tap -= L;
    if (++w == L) w = 0;
    const int16_t *const po = dly + 2 * older, *const pn = dly + 2 * newer,
                         *const pt = dly + 2 * tap;

    for (size_t ch = 0; ch < 2; ++ch) {
      int32_t t = mul_16x16(po[ch], frac);
      t = mac_16x16(t, pn[ch], rest);
      const int16_t v = doubled_hi(t);
      int16_t y = v;
      if constexpr (E.mix == Mix::kSweptAndTap) {
        y = doubled_hi(mac_16x16(mul_16x16(v, kPoint7), pt[ch], kPoint7));
      } else if constexpr (E.mix == Mix::kDrySweptTap) {
        int32_t u = mul_16x16(v, kPoint3);
        u = mac_16x16(u, x[ch], kPoint7);
        u = mac_16x16(u, pt[ch], kHalf);
        y = doubled_hi(u);
      }
      out[k + ch] = y;
    }
  }
  *mod_p = mod;
  *slop_p = slop;
  *n_p = n;
  *pos_p = narrow_16(w);
}

// Runs the modulated delay of one effect through the effect box's table of
// forms, with the scratch of the effect's line.
void delay_effect(DelayKind kind, const int16_t *in, int16_t *out, int pairs, int32_t *mod,
                  int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly, DelayScratch &scratch) {
  if (in == nullptr || out == nullptr || mod == nullptr || slop == nullptr || n == nullptr ||
      pos == nullptr || dly == nullptr || pairs < 1) {
    return;
  }
  kernels->modulated_delay(kind, in, out, pairs, mod, slop, n, pos, dly, scratch);
}

constexpr int16_t kTremoloPeriod = 2235;

void tremolo(const int16_t *in, int16_t *out, int pairs, int32_t *mod_p, int32_t *slop_p,
             int16_t *n_p) {
  if (in == nullptr || out == nullptr || mod_p == nullptr || slop_p == nullptr || n_p == nullptr ||
      pairs < 1) {
    return;
  }
  int32_t mod = *mod_p, slop = *slop_p;
  int16_t n = *n_p;
  for (size_t k = 0; k < static_cast<size_t>(pairs) * 2; k += 2) {
    if (n == kTremoloPeriod) {
      n = 0;
      slop = wrap_sub32(0, slop);
    }
    // A counter that a caller of the kernel set past the period counts on to
    // 32767 and wraps, as a 16-bit counter does, until it meets the period.
    n = wrap_16(n + 1);
    mod = wrap_add32(mod, slop);
    const int16_t g = lo16(mod >> 1);
    for (size_t ch = 0; ch < 2; ++ch) {
      int32_t p = mul_16x16(in[k + ch], g);
      p = sat_add32(p, p);
      out[k + ch] = doubled_hi(p);
    }
  }
  *mod_p = mod;
  *slop_p = slop;
  *n_p = n;
}

constexpr int16_t kDryIntoWah = 5734;  // 0.175, 0.7 after the output's fourfold scale

int band_pass(const int16_t *in, sIIR_3tab_Buffer_fixed *hist, const int16_t *c, int len,
              int16_t *out) {
  if (in == nullptr || hist == nullptr || c == nullptr || out == nullptr || len < 1) return 0;
  int16_t x1 = hist->x[0], x2 = hist->x[1], y1 = hist->y_hi[0], y2 = hist->y_hi[1];
  int32_t e = hist->roundErr;
  for (size_t n = 0; n < static_cast<size_t>(len) * 2; n += 2) {
    const int16_t x = in[n];
    int32_t a = mul_16x16(x, c[0]);
    a = mac_16x16(a, x1, c[1]);
    a = mac_16x16(a, x2, c[2]);
    a = mac_16x16(a, y1, c[3]);
    a = mac_16x16(a, y2, c[4]);
    const int32_t t = sat_dadd32(e, sat_add32(a, a));
    const int16_t y = hi16(t);
    e = wrap_sub32(t, wrap_shl32(y, 16));
    int32_t u = mac_16x16(mul_16x16(y, kHalf), x, kDryIntoWah);
    u = sat_add32(u, u);
    u = sat_add32(u, u);
    out[n] = doubled_hi(u);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  hist->x[0] = x1;
  hist->x[1] = x2;
  hist->y_hi[0] = y1;
  hist->y_hi[1] = y2;
  hist->roundErr = e;
  return 0;
}

}  // namespace

void band_pass_stereo_portable(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                               int pairs, int16_t *out) {
  band_pass(in, &hist[0], coeff, pairs, out);
  band_pass(in + 1, &hist[1], coeff, pairs, out + 1);
}

void modulated_delay_portable(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                              int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly,
                              DelayScratch & /*scratch*/) {
  switch (kind) {
    case DelayKind::kFlangerDelay:
      modulated_delay<kFlanger>(in, out, pairs, mod, slop, n, pos, dly);
      break;
    case DelayKind::kChorusDelay:
      modulated_delay<kChorus>(in, out, pairs, mod, slop, n, pos, dly);
      break;
    case DelayKind::kVibratoDelay:
      modulated_delay<kVibrato>(in, out, pairs, mod, slop, n, pos, dly);
      break;
  }
}

}  // namespace ondrava::fxbox

using namespace ondrava::fxbox;

extern "C" {

void lin_flange_asm(const int16_t *in, int16_t *out, int len, int32_t *mod, int32_t *slop,
                    int32_t *n, int16_t *pos, int16_t *dly) {
  delay_effect(DelayKind::kFlangerDelay, in, out, len, mod, slop, n, pos, dly, flanger_scratch);
}

void lin_chorus_asm(const int16_t *in, int16_t *out, int len, int32_t *mod, int32_t *slop,
                    int32_t *n, int16_t *pos, int16_t *dly) {
  delay_effect(DelayKind::kChorusDelay, in, out, len, mod, slop, n, pos, dly, vibrato_line_scratch);
}

void lin_vibrato_asm(const int16_t *in, int16_t *out, int len, int32_t *mod, int32_t *slop,
                     int32_t *n, int16_t *pos, int16_t *dly) {
  delay_effect(DelayKind::kVibratoDelay, in, out, len, mod, slop, n, pos, dly,
               vibrato_line_scratch);
}

void lin_tremolo_asm(const int16_t *in, int16_t *out, int len, int32_t *mod, int32_t *slop,
                     int16_t *n) {
  tremolo(in, out, len, mod, slop, n);
}

int iir_whawha(const int16_t *in, sIIR_3tab_Buffer_fixed *hist, const int16_t *coeff, int len,
               int16_t *out) {
  return band_pass(in, hist, coeff, len, out);
}

}  // extern "C"
