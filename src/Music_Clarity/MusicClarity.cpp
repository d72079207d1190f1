// Music clarity: the filter tables, the work buffers and the order in which
// the variants run their filters over de-interleaved channels.
#include "MusicClarity.h"

#include <cstring>

#include "MC_arm9e.h"
#include "clarity_state.h"

namespace ondrava::clarity {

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
  const auto count = static_cast<int16_t>(pairs);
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
  const auto count = static_cast<int16_t>(pairs);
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
  genHighBandSignal_fixed(input, output, pClarity);
  highBandBoost_fixed(output, output, pClarity);
  return 0;
}

extern "C" int musicClairityEft_fixed(const int16_t *input, int16_t *output,
                                      stClarity_fixed *pClarity) {
  if (!usable(input, output, pClarity) || !has_boost(pClarity->filter)) {
    return ONDRAVA_MC_REJECTED;
  }
  musicClairityEft_fixed_subroutine(input, output, pClarity);
  highBandBoost_fixed(output, output, pClarity);
  return 0;
}
