// The spectrum meter's table of forms: the portable butterflies, the AVX2
// ones where the processor has them, and in a check build the comparison of
// the two on every call, in the meter's own pools.
#include "glm_forms.h"

#include "forms_check.h"

namespace ondrava::glm {
namespace {

constexpr Forms kPortable = {"portable", fft_stages_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, fft_stages_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::Region;

forms::check::Pools<sizeof(int32_t) * 2 * kFftPoints> pools;

void checked_fft_stages(int32_t *data) {
  const Region r[] = {{data, sizeof *data * 2 * kFftPoints}};
  compare(
      "fft_stages", pools, r, 1, [&] { return kFast.fft_stages(data), 0; },
      [&] { return kPortable.fft_stages(data), 0; });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_fft_stages};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("spectrum", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::glm
