// The music clarity's table of forms: the portable full variant, the AVX2
// one where the processor has it, and in a check build the comparison of the
// two on every call, in the clarity's own pools.
#include "clarity_forms.h"

#include "clarity_state.h"
#include "forms_check.h"

namespace ondrava::clarity {
namespace {

constexpr Forms kPortable = {"portable", full_variant_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, full_variant_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::Region;

// The longest frame, the two states and the six work buffers' halves that a
// frame fills.
forms::check::Pools<sizeof(int16_t) * kMaxFrame + 2 * sizeof(stBuf_fixed) +
                    6 * sizeof(int16_t) * (kMaxFrame / 2)>
    pools;

void checked_clarity_full(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  const size_t values = static_cast<size_t>(c.inSamples);
  const size_t pairs = values / 2;
  const Region r[] = {{output, sizeof *output * values},
                      {&c.bufL, sizeof c.bufL},
                      {&c.bufR, sizeof c.bufR},
                      {baseL, 2 * pairs},
                      {baseR, 2 * pairs},
                      {medium1, 2 * pairs},
                      {medium2, 2 * pairs},
                      {medium3, 2 * pairs},
                      {medium4, 2 * pairs}};
  // (An input that is the output is restored with it.)
  compare(
      "clarity_full", pools, r, 9, [&] { return kFast.clarity_full(input, output, c), 0; },
      [&] { return kPortable.clarity_full(input, output, c), 0; });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_clarity_full};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("clarity", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::clarity
