// The movie mode's table of forms for the up/down-mix filters: the portable
// filters, the AVX2 or NEON ones where the processor has them, and in a check
// build the comparison of the two on every call, in the movie mode's own
// pools.
#include "movie_forms.h"

#include "forms_check.h"
#include "movie_state.h"

namespace ondrava::movie {
namespace {

constexpr Forms kPortable = {"portable", front_fir_portable, mono_fir16_portable,
                             gain_and_merge_portable, deep_bass_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, front_fir_avx2, mono_fir16_avx2,
                         gain_and_merge_avx2, deep_bass_avx2};
#elif defined(ONDRAVA_FORMS_NEON)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, front_fir_neon, mono_fir16_neon,
                         gain_and_merge_portable, deep_bass_portable};
#endif

#if defined(ONDRAVA_CHECKED_FORMS)
using forms::check::compare;
using forms::check::Region;

constexpr size_t kHistory = 2 * (kFrontTaps - 1);
// The longest front frame with its state, or the longest 16-tap frame with
// the surround's state, whichever is larger.
constexpr size_t kFrontBytes = sizeof(int16_t) * (2 * kUpdownmixMaxValues + kHistory);
constexpr size_t kMonoBytes = sizeof(int16_t) * (kUpdownmixMaxValues / 2 + kSurroundStateValues);
// (The deep bass's regions, four buffers of 1152 values and its states, and
// the merge's, two frames of 4096 values, fit the front's.)
forms::check::Pools<(kFrontBytes > kMonoBytes ? kFrontBytes : kMonoBytes)> pools;
static_assert(sizeof pools.before >= 4 * 2 * (kDeepBassMaxValues / 2) + 64 &&
              sizeof pools.before >= 2 * 2 * kUpdownmixMaxValues);

void checked_front_fir(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                       const int16_t *diff_taps, int16_t *state, int32_t len) {
  const Region r[] = {{out, sizeof *out * static_cast<size_t>(len)},
                      {state, sizeof *state * (kHistory + static_cast<size_t>(len))}};
  compare(
      "front_fir", pools, r, 2,
      [&] { return kFast.front_fir(in, out, sum_taps, diff_taps, state, len), 0; },
      [&] { return kPortable.front_fir(in, out, sum_taps, diff_taps, state, len), 0; });
}

void checked_mono_fir16(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                        int32_t pairs, int32_t history, int shift, int16_t gain) {
  const Region r[] = {{out, sizeof *out * static_cast<size_t>(pairs)},
                      {state, sizeof *state * static_cast<size_t>(history + pairs)}};
  compare(
      "mono_fir16", pools, r, 2,
      [&] { return kFast.mono_fir16(in, out, taps, state, pairs, history, shift, gain), 0; },
      [&] { return kPortable.mono_fir16(in, out, taps, state, pairs, history, shift, gain), 0; });
}

void checked_gain_and_merge(int16_t *out, int16_t *front, const int16_t *center,
                            const int16_t *rear, int32_t len, int16_t gain) {
  const size_t bytes = sizeof *out * static_cast<size_t>(len);
  const Region r[] = {{out, bytes}, {front, bytes}};
  compare(
      "gain_and_merge", pools, r, 2,
      [&] { return kFast.gain_and_merge(out, front, center, rear, len, gain), 0; },
      [&] { return kPortable.gain_and_merge(out, front, center, rear, len, gain), 0; });
}

void checked_deep_bass(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                       int32_t pairs) {
  const size_t bytes = sizeof(int16_t) * static_cast<size_t>(pairs);
  const Region r[] = {{glpfout, bytes},
                      {gbpfout1, bytes},
                      {gbpfout2, bytes},
                      {p.bassSignal, bytes},
                      {p.lpfMem1, sizeof *p.lpfMem1},
                      {gRoundingError, sizeof gRoundingError},
                      {p.bpf1Mem, 4 * sizeof *p.bpf1Mem},
                      {p.bpf2Mem, 4 * sizeof *p.bpf2Mem},
                      {&gEnvLevel, sizeof gEnvLevel}};
  compare(
      "deep_bass", pools, r, 9, [&] { return kFast.deep_bass(inframe, gain, p, pairs), 0; },
      [&] { return kPortable.deep_bass(inframe, gain, p, pairs), 0; });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_front_fir, checked_mono_fir16,
                            checked_gain_and_merge, checked_deep_bass};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("movie", ONDRAVA_FASTEST(kFast, kChecked));

}  // namespace ondrava::movie
