// Music clarity: the filter tables, the work buffers and the order in which
// the variants run their filters over de-interleaved channels.
#include "MusicClarity.h"

#include <cstring>

#include "MC_arm9e.h"
#include "clarity_forms.h"
#include "clarity_state.h"
#include "clarity_steps.h"
#include "forms_util.h"
#include "ondrava_fixed.h"

namespace ondrava::clarity {

using ondrava::sat_16;

// b0, b1, b2, a1, a2 in Q14. Band-passes at 44100 Hz:
const int16_t bpfbase_fixed[kCoefficients] = {4442, 0, -4442, 12266, -7498};  // 5 to 10 kHz
const int16_t bpfll_fixed[kCoefficients] = {2921, 0, -2921, 16557, -10540};   // 5 to 8 kHz
const int16_t bpflh_fixed[kCoefficients] = {2055, 0, -2055, 8237, -12273};    // 8 to 10 kHz
const int16_t bpfall_fixed[kCoefficients] = {7001, 0, -7001, -13937, -2380};  // 10.5 to 20 kHz
const int16_t bpfhigh_fixed[kCoefficients] = {7592, 0, -7592, -12465, -1198};
const int16_t bpfhh_fixed[kCoefficients] = {3711, 0, -3711, -22133, -8960};
// Presence boost per rate: +5 dB at the peak (4.8 kHz at 48000 and 44100 Hz,
// down to 4.0 kHz at 16000 Hz), 0 dB at 0 Hz and at half the rate.
const int16_t boost_48k_fixed[kCoefficients] = {19293, -20398, 5998, 20398, -8907};
const int16_t boost_44k_fixed[kCoefficients] = {19446, -19291, 5451, 19291, -8514};
const int16_t boost_32k_fixed[kCoefficients] = {19998, -14361, 3481, 14361, -7096};
const int16_t boost_24k_fixed[kCoefficients] = {20390, -8993, 2080, 8993, -6087};
const int16_t boost_22k_fixed[kCoefficients] = {20476, -7270, 1776, 7270, -5868};
const int16_t boost_16k_fixed[kCoefficients] = {20633, -402, 1212, 402, -5462};

int16_t baseL[kMaxFrame];
int16_t baseR[kMaxFrame];
int16_t medium1[kMaxFrame];
int16_t medium2[kMaxFrame];
int16_t medium3[kMaxFrame];
int16_t medium4[kMaxFrame];

namespace {

constexpr const int16_t *kBoostByRate[] = {boost_48k_fixed, boost_44k_fixed, boost_32k_fixed,
                                           boost_24k_fixed, boost_22k_fixed, boost_16k_fixed};
constexpr int kBoostRates = static_cast<int>(sizeof kBoostByRate / sizeof kBoostByRate[0]);

// A routine runs only on buffers, a record with a frame length it accepts,
// and the tables it filters with.
bool usable(const void *input, const void *output, const stClarity_fixed *c) {
  return input != nullptr && output != nullptr && c != nullptr && valid_frame(c->inSamples);
}
bool has_boost(const stFilter_fixed &f) { return f.boost != nullptr; }
bool has_bands(const stFilter_fixed &f) {
  return f.base != nullptr && f.ll != nullptr && f.lh != nullptr && f.hl != nullptr;
}

void deinterleave(const int16_t *input, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    baseL[i] = input[2 * i];
    baseR[i] = input[2 * i + 1];
  }
}

Section section(const int16_t *coef, const int32_t *state) {
  return {coef[0], coef[1], coef[2], coef[3], coef[4], state[0], state[1]};
}

void keep(const Section &f, int32_t *state) {
  state[0] = f.s0;
  state[1] = f.s1;
}

// The variants below run every section of a frame sample by sample, with the
// same samples, states and work buffers as the routines that run one section
// over the whole frame after another. They need the frame's input and output
// to be the same buffer or apart, and the record apart from both.
bool interleavable(const int16_t *input, const int16_t *output, const stClarity_fixed *c) {
  const size_t bytes = sizeof *input * static_cast<size_t>(c->inSamples);
  return (input == output || forms::disjoint(input, bytes, output, bytes)) &&
         forms::disjoint(c, sizeof *c, input, bytes) &&
         forms::disjoint(c, sizeof *c, output, bytes);
}

}  // namespace

// The full variant: base band-pass twice, the two analysis bands, their
// rectified mix through the high band-pass, the mix with the side signal and
// the boost, for each pair in turn.
void full_variant_portable(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  const stFilter_fixed &f = c.filter;
  Section base_l = section(f.base, c.bufL.base), base2_l = section(f.base, c.bufL.base2);
  Section base_r = section(f.base, c.bufR.base), base2_r = section(f.base, c.bufR.base2);
  Section ll_l = section(f.ll, c.bufL.ll), lh_l = section(f.lh, c.bufL.lh);
  Section ll_r = section(f.ll, c.bufR.ll), lh_r = section(f.lh, c.bufR.lh);
  Section hl_l = section(f.hl, c.bufL.hl), hl_r = section(f.hl, c.bufR.hl);
  Section boost_l = section(f.boost, c.bufL.boost), boost_r = section(f.boost, c.bufR.boost);
  const int pairs = c.inSamples >> 1;
  for (int i = 0; i < pairs; ++i) {
    const int16_t left = input[2 * i], right = input[2 * i + 1];
    const int16_t band_l = base2_l.step(base_l.step(left));
    const int16_t band_r = base2_r.step(base_r.step(right));
    const int16_t upper_l = lh_l.step(band_l);
    const int16_t high_l = hl_l.step(rectified_mix(ll_l.step(band_l), upper_l));
    const int16_t upper_r = lh_r.step(band_r);
    const int16_t high_r = hl_r.step(rectified_mix(ll_r.step(band_r), upper_r));
    medium1[i] = high_l;
    medium2[i] = upper_l;
    medium3[i] = high_r;
    medium4[i] = upper_r;
    const int16_t side = quarter_side(left, right);
    const int16_t out_l = boost_l.step(sat_16(left + sat_16(high_l + side)));
    const int16_t out_r = boost_r.step(sat_16(right + sat_16(high_r - side)));
    baseL[i] = out_l;
    baseR[i] = out_r;
    output[2 * i] = out_l;
    output[2 * i + 1] = out_r;
  }
  keep(base_l, c.bufL.base);
  keep(base2_l, c.bufL.base2);
  keep(base_r, c.bufR.base);
  keep(base2_r, c.bufR.base2);
  keep(ll_l, c.bufL.ll);
  keep(lh_l, c.bufL.lh);
  keep(ll_r, c.bufR.ll);
  keep(lh_r, c.bufR.lh);
  keep(hl_l, c.bufL.hl);
  keep(hl_r, c.bufR.hl);
  keep(boost_l, c.bufL.boost);
  keep(boost_r, c.bufR.boost);
}

namespace {

// The light variant: the mix with the side signal and the boost.
void light_variant(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  Section boost_l = section(c.filter.boost, c.bufL.boost);
  Section boost_r = section(c.filter.boost, c.bufR.boost);
  const int pairs = c.inSamples >> 1;
  for (int i = 0; i < pairs; ++i) {
    const int16_t left = input[2 * i], right = input[2 * i + 1];
    const int16_t side = quarter_side(left, right);
    const int16_t out_l = boost_l.step(sat_16(left + side));
    const int16_t out_r = boost_r.step(sat_16(right - side));
    baseL[i] = out_l;
    baseR[i] = out_r;
    output[2 * i] = out_l;
    output[2 * i + 1] = out_r;
  }
  keep(boost_l, c.bufL.boost);
  keep(boost_r, c.bufR.boost);
}

}  // namespace

}  // namespace ondrava::clarity

using namespace ondrava::clarity;

extern "C" int initClarity_fixed(stClarity_fixed *pClarity) {
  if (pClarity == nullptr) return ONDRAVA_MC_REJECTED;
  pClarity->inSamples = 0;
  stFilter_fixed &f = pClarity->filter;
  f.base = bpfbase_fixed;
  f.high = bpfhigh_fixed;
  f.ll = bpfll_fixed;
  f.lh = bpflh_fixed;
  f.hl = bpfall_fixed;
  f.hh = bpfhh_fixed;
  f.boost = boost_44k_fixed;
  std::memset(&pClarity->bufL, 0, sizeof pClarity->bufL);
  std::memset(&pClarity->bufR, 0, sizeof pClarity->bufR);
  return 0;
}

extern "C" int changedSamplingrate(int16_t sr, stClarity_fixed *pClarity) {
  if (pClarity == nullptr) return ONDRAVA_MC_REJECTED;
  pClarity->filter.boost = (sr >= 0 && sr < kBoostRates) ? kBoostByRate[sr] : boost_44k_fixed;
  return 0;
}

extern "C" int highBandBoost_fixed(const int16_t *input, int16_t *output,
                                   stClarity_fixed *pClarity) {
  if (!usable(input, output, pClarity) || !has_boost(pClarity->filter)) {
    return ONDRAVA_MC_REJECTED;
  }
  const int pairs = pClarity->inSamples >> 1;
  const int16_t count = ondrava::narrow_16(pairs);
  deinterleave(input, pairs);
  IIRFilter(baseL, baseL, pClarity->filter.boost, pClarity->bufL.boost, count);
  IIRFilter(baseR, baseR, pClarity->filter.boost, pClarity->bufR.boost, count);
  for (int i = 0; i < pairs; ++i) {
    output[2 * i] = baseL[i];
    output[2 * i + 1] = baseR[i];
  }
  return 0;
}

extern "C" int genHighBandSignal_fixed(const int16_t *input, int16_t *output,
                                       stClarity_fixed *pClarity) {
  if (!usable(input, output, pClarity) || !has_bands(pClarity->filter)) {
    return ONDRAVA_MC_REJECTED;
  }
  const stFilter_fixed &f = pClarity->filter;
  stBuf_fixed &l = pClarity->bufL;
  stBuf_fixed &r = pClarity->bufR;
  const int pairs = pClarity->inSamples >> 1;
  const int16_t count = ondrava::narrow_16(pairs);
  deinterleave(input, pairs);
  // The upper mid-range of each channel, through the base band-pass twice.
  IIRFilter(baseL, baseL, f.base, l.base, count);
  IIRFilter(baseL, baseL, f.base, l.base2, count);
  IIRFilter(baseR, baseR, f.base, r.base, count);
  IIRFilter(baseR, baseR, f.base, r.base2, count);
  // Two analysis bands per channel, mixed and full-wave rectified: the
  // rectifier folds them into new components, mostly at twice their frequency.
  IIRFilter(baseL, medium1, f.ll, l.ll, count);
  IIRFilter(baseL, medium2, f.lh, l.lh, count);
  IIRFilter(baseR, medium3, f.ll, r.ll, count);
  IIRFilter(baseR, medium4, f.lh, r.lh, count);
  genHighBandSignal_subroutine_1(medium1, medium2, medium3, medium4, count);
  // Only the high band of the rectified signal is kept.
  IIRFilter(medium1, medium1, f.hl, l.hl, count);
  IIRFilter(medium3, medium3, f.hl, r.hl, count);
  genHighBandSignal_subroutine_2(input, output, medium1, medium3, count);
  return 0;
}

extern "C" int musicClairity_fixed(const int16_t *input, int16_t *output,
                                   stClarity_fixed *pClarity) {
  if (!usable(input, output, pClarity) || !has_bands(pClarity->filter) ||
      !has_boost(pClarity->filter)) {
    return ONDRAVA_MC_REJECTED;
  }
  if (interleavable(input, output, pClarity)) {
    ondrava::clarity::kernels->clarity_full(input, output, *pClarity);
    return 0;
  }
  genHighBandSignal_fixed(input, output, pClarity);
  highBandBoost_fixed(output, output, pClarity);
  return 0;
}

extern "C" int musicClairityEft_fixed(const int16_t *input, int16_t *output,
                                      stClarity_fixed *pClarity) {
  if (!usable(input, output, pClarity) || !has_boost(pClarity->filter)) {
    return ONDRAVA_MC_REJECTED;
  }
  if (interleavable(input, output, pClarity)) {
    light_variant(input, output, *pClarity);
    return 0;
  }
  musicClairityEft_fixed_subroutine(input, output, pClarity);
  highBandBoost_fixed(output, output, pClarity);
  return 0;
}
