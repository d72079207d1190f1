// The kernels that come in more than one form, and the one table through
// which every module calls them.
//
// Each kernel has a portable form beside the module's other code, written
// from the fixed-point primitives, and may have fast forms for a processor
// family in the module's x86/ and arm/ folders (AVX2 on x86-64, NEON on
// AArch64). Every form gives the same samples and leaves the same state, bit
// for bit, for every input; a fast form hands any case it was not written for
// to the portable one. kernels.cpp, the one file that knows which forms exist,
// picks the table once, when the library is loaded, from what the processor
// reports. Modules never ask which form runs.
//
// Built with ONDRAVA_CHECK_KERNELS, every call runs the portable form as well,
// on copies of the buffers and state, and aborts with the kernel's name when
// the two disagree. Built with ONDRAVA_FORCE_PORTABLE, only the portable forms
// exist.
#ifndef ONDRAVA_KERNELS_H
#define ONDRAVA_KERNELS_H

#include <cstdint>

#include "MusicClarity.h"
#include "OndravaReverbFunc.h"
#include "crossfeed_fir.h"
#include "eq8_arm9e.h"
#include "fxbox_forms.h"

namespace ondrava::reverb {
enum class LineFeed;
}

namespace ondrava::kernels {

struct Table {
  const char *form;  // "portable", "avx2", "neon"; a check build adds "+check"

  // Compressor. follow_envelope runs the peak envelope over `pairs` sample
  // pairs from *env and returns the largest envelope value it reached (0 if
  // none was larger); apply_gain moves the smoothed gain *gain toward `target`
  // over `pairs` pairs and applies it in place.
  int32_t (*follow_envelope)(const int16_t *buf, int pairs, int32_t *env, int16_t att, int16_t dec);
  void (*apply_gain)(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                     int32_t *gain, int16_t out_scale);

  // Biquad cascade: `sections` sections (1 to 8), one after the other, in
  // place over both channels of `pairs` pairs. Section s has the coefficients
  // coef[s], the left history hist[s] and the right history hist[stride + s].
  void (*biquad_cascade)(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections);

  // Cross-feed FIR pair of 44, 64 or 128 taps over a frame of `len` values
  // (positive, even, at most crossfeed::kMaxFrameValues).
  void (*crossfeed)(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
                    int32_t len, int taps, crossfeed::DiffGain gain);

  // Late reverb network over `pairs` pairs (at least 1) of a set-up record.
  void (*late_reverb)(int16_t *buf, int pairs, sRevbPara *net, reverb::LineFeed feed);

  // Movie mode, up/down-mix: the 32-tap front pair over a frame of `len`
  // values, and a 16-tap filter over `pairs` values with `history` kept.
  void (*front_fir)(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);
  void (*mono_fir16)(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);

  // Effect box: a modulated-delay effect over `pairs` pairs (at least 1).
  void (*modulated_delay)(fxbox::DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                          int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);
  // Effect box: the wah-wah's band-pass over both channels of `pairs` pairs.
  void (*band_pass_stereo)(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                           int pairs, int16_t *out);

  // Spectrum view: the 256-point FFT's butterflies over its work array.
  void (*fft_stages)(int32_t *data);

  // Music clarity: the full variant's sections over one frame.
  void (*clarity_full)(const int16_t *input, int16_t *output, stClarity_fixed &c);
};

// The table in use: chosen at load, or the portable one while forced.
extern const Table *active;

// The portable table, and the fastest table this processor runs (the portable
// one where there is no other).
const Table &portable();
const Table &fastest();

// Forces the portable forms (true) or returns to the fastest (false). For the
// tests and benchmarks; not thread-safe, call it between frames.
void force_portable(bool on);

}  // namespace ondrava::kernels

#endif  // ONDRAVA_KERNELS_H
