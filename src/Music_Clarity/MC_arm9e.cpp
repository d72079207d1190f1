// Music clarity kernels. The section and the mixes step through their
// buffers in whole steps (two samples, or one stereo pair) and keep the
// coefficients and the state words in locals for the whole buffer.
#include "MC_arm9e.h"

#include "clarity_state.h"
#include "clarity_steps.h"
#include "ondrava_fixed.h"

using namespace ondrava;

namespace {

using ondrava::clarity::quarter_side;
using ondrava::clarity::rectified_mix;
using ondrava::clarity::Section;
using ondrava::clarity::valid_frame;

// Both samples of a step are read before either is written, so in may be the same buffer as out.
void iir_filter(const int16_t *in, int16_t *out, const int16_t *coef, int32_t *state, int count) {
  Section f{coef[0], coef[1], coef[2], coef[3], coef[4], state[0], state[1]};
  // A count of 5 gives 2 steps: samples 0 to 3 are filtered and sample 4 is neither read nor
  // written.
  const int steps = count >> 1;
  for (int k = 0; k < steps; ++k) {
    const int16_t x0 = in[2 * k];
    const int16_t x1 = in[2 * k + 1];
    // Each step updates s0 and s1, so x0 must go through the section before x1.
    const int16_t y0 = f.step(x0);
    const int16_t y1 = f.step(x1);
    out[2 * k] = y0;
    out[2 * k + 1] = y1;
  }
  // The caller's words are stale until here; without this write-back the next buffer would not
  // continue this one's recursion.
  state[0] = f.s0;
  state[1] = f.s1;
}

void rectify_bands(int16_t *medium1, const int16_t *medium2, int16_t *medium3,
                   const int16_t *medium4, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    // The shifts round towards minus infinity before the sign is dropped: 3 and 1 give 0 + 0 = 0,
    // but -3 and -1 give |-1 - 1| = 2.
    medium1[i] = rectified_mix(medium1[i], medium2[i]);
    medium3[i] = rectified_mix(medium3[i], medium4[i]);
  }
}

void mix_high_band(const int16_t *input, int16_t *output, const int16_t *highL,
                   const int16_t *highR, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    // The side signal needs both inputs, so they are loaded before the left output can overwrite
    // them in place.
    const int16_t left = input[2 * i];
    const int16_t right = input[2 * i + 1];
    const int16_t s = quarter_side(left, right);
    // The inner saturation affects the result: with left -1000, right -31764 and highL 30000, s is
    // 7691, the inner sum clips to 32767 and the output is 31767, where one final clip would give
    // 32767.
    output[2 * i] = sat_16(left + sat_16(highL[i] + s));
    output[2 * i + 1] = sat_16(right + sat_16(highR[i] - s));
  }
}

void mix_side(const int16_t *input, int16_t *output, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const int16_t left = input[2 * i];
    const int16_t right = input[2 * i + 1];
    const int16_t s = quarter_side(left, right);
    // Adding s here and subtracting it on the right keeps L + R unless a sum saturates: 1000 and
    // 200 give s = 200, then 1200 and 0.
    output[2 * i] = sat_16(left + s);
    output[2 * i + 1] = sat_16(right - s);
  }
}

}  // namespace

extern "C" int IIRFilter(const int16_t *in, int16_t *out, const int16_t *coef, int32_t *state,
                         int16_t count) {
  if (in == nullptr || out == nullptr || coef == nullptr || state == nullptr || count < 2) {
    return ONDRAVA_MC_REJECTED;
  }
  iir_filter(in, out, coef, state, count);
  return 0;
}

extern "C" int genHighBandSignal_subroutine_1(int16_t *medium1, const int16_t *medium2,
                                              int16_t *medium3, const int16_t *medium4,
                                              int16_t pairs) {
  // One pair is enough here, unlike IIRFilter, which needs two samples for a step.
  if (medium1 == nullptr || medium2 == nullptr || medium3 == nullptr || medium4 == nullptr ||
      pairs < 1) {
    return ONDRAVA_MC_REJECTED;
  }
  rectify_bands(medium1, medium2, medium3, medium4, pairs);
  return 0;
}

extern "C" int genHighBandSignal_subroutine_2(const int16_t *input, int16_t *output,
                                              const int16_t *highL, const int16_t *highR,
                                              int16_t pairs) {
  if (input == nullptr || output == nullptr || highL == nullptr || highR == nullptr || pairs < 1) {
    return ONDRAVA_MC_REJECTED;
  }
  mix_high_band(input, output, highL, highR, pairs);
  return 0;
}

extern "C" int musicClairityEft_fixed_subroutine(const int16_t *input, int16_t *output,
                                                 const stClarity_fixed *pClarity) {
  // The null test on pClarity must precede the read of inSamples.
  if (input == nullptr || output == nullptr || pClarity == nullptr ||
      !valid_frame(pClarity->inSamples)) {
    return ONDRAVA_MC_REJECTED;
  }
  // inSamples counts both channels, so 8192 values make 4096 pairs.
  mix_side(input, output, pClarity->inSamples >> 1);
  return 0;
}
