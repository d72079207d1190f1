// Movie-mode kernels. Scaling and overflow, per kernel:
//   up/down-mix  the channels are halved before they are added, so sum and
//                difference always fit; the FIR accumulators wrap at 32 bits
//                and are brought to 16 bits by rounding (front), truncation
//                (centre, surround) or a saturated Q15 gain.
//   deep bass    the low-pass doubles its product with saturation and carries
//                its truncation error; the resonator rounds its two states
//                with saturation and feeds back the second state's error; the
//                harmonic generator lets its sums wrap to 16 bits where they
//                enter a product.
//   widening     the cross-feed and biquad kernels are the 3D stage's and the
//                equalizer's own implementations.
#include "OndravaVLMV_arm9e.h"

#include "crossfeed_fir.h"
#include "deep_bass_steps.h"
#include "eq8_biquad.h"
#include "movie_forms.h"
#include "movie_limits.h"
#include "movie_state.h"
#include "ondrava_fixed.h"

using namespace ondrava;
using namespace ondrava::movie;

namespace {

// A frame length the kernels take: positive, even, at most `max_values`.
bool frame_ok(int32_t len, int32_t max_values) {
  // Callers pass INT32_MAX where no buffer of fixed size limits the length.
  return len > 0 && (len & 1) == 0 && len <= max_values;
}

// The 16-tap FIR at `window` (oldest value first, taps in reverse time
// order): the wrapped sum of window[j] * taps[j].
int32_t fir16(const int16_t *window, const int16_t *taps) {
  // No guard bits: the sum wraps at 32 bits, so the taps must keep it in range.
  int32_t acc = 0;
  for (int j = 0; j < kCentreTaps; ++j) acc = mac_16x16(acc, window[j], taps[j]);
  return acc;
}

}  // namespace

namespace ondrava::movie {

void mono_fir16_portable(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                         int32_t pairs, int32_t history, int shift, int16_t gain) {
  // Takes every second value, so the caller picks the channel through the start address. The input
  // is fully read before out is written.
  for (int32_t k = 0; k < pairs; ++k) state[history + k] = in[2 * k];
  for (int32_t k = 0; k < pairs; ++k) {
    // The window for output k covers state[k] to state[k + 15], while the current value sits at
    // state[history + k]. A history of 15 means no extra delay; a history of 65 puts the window's
    // newest value 50 pairs back. A shift of 16 always fits 16 bits; a shift of 15 can exceed
    // them, and lo16 then wraps.
    const int16_t y = lo16(fir16(state + k, taps) >> shift);
    out[k] = q15_gain(y, gain);
  }
  // Upward copy from the higher source: the newest values survive overlap.
  for (int32_t i = 0; i < history; ++i) state[i] = state[pairs + i];
}

void front_fir_portable(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                        const int16_t *diff_taps, int16_t *state, int32_t len) {
  constexpr int32_t kHistory = 2 * (kFrontTaps - 1);
  // The state keeps sum and difference interleaved, as Add_SubOut writes them, so a pair's two
  // values stay side by side.
  for (int32_t i = 0; i < len; ++i) state[kHistory + i] = in[i];
  for (int32_t k = 0; k < len / 2; ++k) {
    const int16_t *window = state + 2 * k;
    int32_t s = 0;
    int32_t d = 0;
    for (int j = 0; j < kFrontTaps; ++j) {
      s = mac_16x16(s, window[2 * j], sum_taps[j]);
      d = mac_16x16(d, window[2 * j + 1], diff_taps[j]);
    }
    // Adding and subtracting the filtered sum and difference restores left and right: 1000 and 600
    // enter as 800 and 200, and with equal unity filters leave as 1000 and 600. Differing taps are
    // what creates cross-feed. Both steps saturate before the rounding to the high half.
    out[2 * k] = round_hi16(sat_add32(s, d));
    out[2 * k + 1] = round_hi16(sat_sub32(s, d));
  }
  // Keeps the newest pairs for the next frame; the ascending order stays correct when the frame is
  // shorter than the history.
  for (int32_t i = 0; i < kHistory; ++i) state[i] = state[len + i];
}

}  // namespace ondrava::movie

// ---- Up/down-mix ----

extern "C" void Add_SubOut(const int16_t *in, int16_t *out, int32_t len) {
  if (in == nullptr || out == nullptr || !frame_ok(len, INT32_MAX)) return;
  for (int32_t i = 0; i < len; i += 2) {
    // Halving first bounds both results: two values of -32768 give -16384 - 16384 = -32768, and
    // 32767 against -32768 gives 16383 + 16384 = 32767. Both inputs are read before either output
    // is written, so in and out may be equal.
    const int16_t l = narrow_16(in[i] >> 1);
    const int16_t r = narrow_16(in[i + 1] >> 1);
    out[i] = narrow_16(l + r);
    out[i + 1] = narrow_16(l - r);
  }
}

extern "C" void firFilteringFixed32tab(const int16_t *in, int16_t *out, const int16_t *sumCoeff,
                                       const int16_t *diffCoeff, int16_t *state, int32_t len) {
  if (in == nullptr || out == nullptr || sumCoeff == nullptr || diffCoeff == nullptr ||
      state == nullptr || !frame_ok(len, kUpdownmixMaxValues)) {
    return;
  }
  // The argument checks belong in this wrapper, as the portable kernel makes none.
  movie::kernels->front_fir(in, out, sumCoeff, diffCoeff, state, len);
}

extern "C" void firFilteringFixed16tab(const int16_t *in, int16_t *out, const int16_t *coeff,
                                       int16_t *state, int32_t len, int16_t gain) {
  if (in == nullptr || out == nullptr || coeff == nullptr || state == nullptr ||
      !frame_ok(len, kUpdownmixMaxValues)) {
    return;
  }
  // Filters the even entries, the sum channel of Add_SubOut. The shift of 16 gives half the level
  // that the rear path's 15 would give for the same taps.
  movie::kernels->mono_fir16(in, out, coeff, state, len / 2, kCentreTaps - 1, 16, gain);
}

extern "C" void firFilteringFixed16tab_rear(const int16_t *in, int16_t *out, const int16_t *coeff,
                                            int16_t *state, int32_t len, int16_t gain,
                                            int16_t delay) {
  if (in == nullptr || out == nullptr || coeff == nullptr || state == nullptr ||
      !frame_ok(len, kUpdownmixMaxValues) || delay < 0) {
    return;
  }
  // The delay counts values of both channels, so half of it is the delay in pairs: 100 gives a
  // history of 15 + 50 = 65.
  const int32_t history = kCentreTaps - 1 + (delay >> 1);
  // The state must hold the history and the new pairs together; a longer delay therefore leaves
  // room for fewer pairs per frame.
  if (history + len / 2 > kSurroundStateValues) return;
  // Starting at in + 1 selects the odd entries, the difference channel of Add_SubOut.
  movie::kernels->mono_fir16(in + 1, out, coeff, state, len / 2, history, 15, gain);
}

extern "C" void MergeOutput(int16_t *out, const int16_t *front, const int16_t *center,
                            const int16_t *rear, int32_t len) {
  if (out == nullptr || front == nullptr || center == nullptr || rear == nullptr ||
      !frame_ok(len, INT32_MAX)) {
    return;
  }
  for (int32_t k = 0; k < len / 2; ++k) {
    const int16_t c = center[k];
    const int16_t s = rear[k];
    // The surround enters with opposite signs, after a first clamp. With front 30000, centre 10000
    // and rear 5000, left stays at 32767 and right becomes 32767 - 5000 = 27767; a single clamp at
    // the end would give 32767 for both.
    out[2 * k] = sat_16(sat_16(front[2 * k] + c) + s);
    out[2 * k + 1] = sat_16(sat_16(front[2 * k + 1] + c) - s);
  }
}

// ---- Deep bass ----

extern "C" void TransposedDirectFormIIOnetabFiltWithRoundingError(const int16_t *in, int16_t *out,
                                                                  const int16_t *coeff,
                                                                  int32_t *mem, int32_t *err,
                                                                  int32_t len) {
  if (in == nullptr || out == nullptr || coeff == nullptr || mem == nullptr || err == nullptr ||
      !frame_ok(len, INT32_MAX)) {
    return;
  }
  DeepLowPass f(coeff, *mem, *err);
  // len counts stereo values but out receives one mono value per pair. The filter runs on local
  // copies of state and error, which are written back after the loop so the next frame continues
  // without a break.
  for (int32_t k = 0; k < len / 2; ++k) out[k] = f.step(in[2 * k], in[2 * k + 1]);
  *mem = f.s;
  *err = f.e;
}

extern "C" void CoupledFormBandPassFiltWithRoundingError(const int16_t *in, int16_t *out,
                                                         const int16_t *coeff, int16_t *mem,
                                                         int32_t *err, int32_t len) {
  if (in == nullptr || out == nullptr || coeff == nullptr || mem == nullptr || err == nullptr ||
      len <= 0) {
    return;
  }
  // Here len counts mono values, so odd lengths are accepted, unlike in the low-pass before it.
  DeepBandPass f(coeff, mem, *err);
  for (int32_t k = 0; k < len; ++k) out[k] = f.step(in[k]);
  f.store(mem, err);
}

extern "C" void genHarmonicsSimpleMethod(int16_t *out, const int16_t *in1, const int16_t *in2,
                                         int32_t len, int16_t gain, int16_t *envPtr) {
  if (out == nullptr || in1 == nullptr || in2 == nullptr || envPtr == nullptr || len <= 0) return;
  // The envelope is loaded from the caller and its low 16 bits are stored back at the end, so it
  // runs on across frames.
  Harmonics h{*envPtr, gain};
  for (int32_t k = 0; k < len; ++k) out[k] = h.step(in1[k], in2[k]);
  *envPtr = lo16(h.env);
}

extern "C" void AddBassHarmonics(int16_t *io, const int16_t *bass, int32_t len) {
  if (io == nullptr || bass == nullptr || !frame_ok(len, INT32_MAX)) return;
  // Scaling first makes room for the bass: 32767 becomes 26207, leaving 6560 before the sum is
  // clamped.
  constexpr int16_t kMixGain = 26208;  // 0.8 in Q15
  for (int32_t k = 0; k < len / 2; ++k) {
    const int16_t b = bass[k];
    for (int ch = 0; ch < 2; ++ch) {
      int16_t &v = io[2 * k + ch];
      v = sat_16((mul_16x16(v, kMixGain) >> 15) + b);
    }
  }
}

// ---- Widening ----

extern "C" void firFilteringFixed64tab_VLMV(int16_t *frame, const int16_t *filter_d,
                                            const int16_t *filter_c, int16_t *MidBuffer,
                                            int32_t len) {
  // Each call uses the same static scratch, so two calls must not run at the same time. Nothing is
  // checked here; OndravaVLMVExe has tested the length beforehand.
  crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 64, crossfeed::DiffGain::kUnity,
                 widening_scratch);
}

extern "C" int iir_fixed2_VLMV(int16_t *buf, sEqBuffer_fixed *hist,
                               const sEqFilterCoefficients_fixed *coef, int band, int len) {
  // band selects the history within hist, so filters that share one hist need different numbers.
  return eq::biquad_stereo(buf, hist, coef, band, len);
}

extern "C" void Directform2ndOrderIIRStereoFrameProc_VLMV(int16_t *io, int32_t len,
                                                          const int16_t *coeff, int16_t *state,
                                                          int32_t *err) {
  if (io == nullptr || coeff == nullptr || state == nullptr || err == nullptr ||
      !frame_ok(len, INT32_MAX)) {
    return;
  }
  for (int ch = 0; ch < 2; ++ch) {
    // Each channel owns four state words, the last two inputs and then the last two outputs, and
    // one error word.
    int16_t *st = state + 4 * ch;
    int16_t x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
    int32_t e = err[ch];
    for (int32_t i = ch; i < len; i += 2) {
      const int16_t x = io[i];
      // The products are summed in Q14 with wrapping; the two saturating doublings then bring the
      // result to the high half, where hi16 reads it.
      int32_t a = mul_16x16(y2, coeff[4]);
      a = mac_16x16(a, y1, coeff[3]);
      a = mac_16x16(a, x2, coeff[2]);
      a = mac_16x16(a, x1, coeff[1]);
      a = mac_16x16(a, x, coeff[0]);
      a = sat_add32(a, a);
      a = sat_add32(a, a);
      // The older value must be moved before the newer one replaces it, as with y2 and y1 below.
      x2 = x1;
      x1 = x;
      y2 = y1;
      // The error is on the final scale, so it joins after the doublings. With x = 1000, c0 =
      // 15612 and no history, a is 62448000: the output is 952, and the remainder 57728 is added
      // to the next sample instead of being lost.
      a = sat_add32(a, e);
      y1 = hi16(a);  // truncated; the remainder is 0 to 65535
      e = sat_sub32(a, wrap_shl32(y1, 16));
      io[i] = y1;
    }
    st[0] = x1;
    st[1] = x2;
    st[2] = y1;
    st[3] = y2;
    err[ch] = e;
  }
}
