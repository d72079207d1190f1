// The cross-feed filter's table of forms: the portable filter, the AVX2 or
// NEON one where the processor has it, and in a check build the comparison of
// the two on every call, in the pools of the caller's scratch.
#include "crossfeed_forms.h"

#include "forms_check.h"

namespace ondrava::crossfeed {
namespace {

constexpr Forms kPortable = {"portable", run_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, run_avx2};
#elif defined(ONDRAVA_FORMS_NEON)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, run_neon};
#endif

#if defined(ONDRAVA_CHECKED_FORMS)
using forms::check::compare;
using forms::check::Region;

void checked_crossfeed(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                       int16_t *mid, int32_t len, int taps, DiffGain gain, Scratch &scratch) {
  const size_t values = static_cast<size_t>(working_values(taps, len));
  const Region r[] = {{frame, sizeof *frame * static_cast<size_t>(len)},
                      {mid, sizeof *mid * values}};
  compare(
      "crossfeed", scratch.check, r, 2,
      [&] { return kFast.crossfeed(frame, filter_d, filter_c, mid, len, taps, gain, scratch), 0; },
      [&] {
        return kPortable.crossfeed(frame, filter_d, filter_c, mid, len, taps, gain, scratch), 0;
      });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_crossfeed};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("crossfeed", ONDRAVA_FASTEST(kFast, kChecked));

}  // namespace ondrava::crossfeed
