// The equalizer's table of forms: the portable cascade, the AVX2 or NEON
// wavefront where the processor has it, and in a check build the comparison
// of the two on every call, with the pools on the stack (every caller, the
// equalizer's frames and the movie mode's widening alike, has its own).
#include "eq8_forms.h"

#include "forms_check.h"

namespace ondrava::eq {
namespace {

constexpr Forms kPortable = {"portable", biquad_cascade_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, biquad_cascade_avx2};
#elif defined(ONDRAVA_FORMS_NEON)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, biquad_cascade_neon};
#endif

#if defined(ONDRAVA_CHECKED_FORMS)
using forms::check::compare;
using forms::check::in_pieces;
using forms::check::Pools;
using forms::check::Region;

constexpr int kPiecePairs = 256;

void checked_biquad_cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                            sEqBuffer_fixed *hist, int stride, int sections) {
  Pools<4 * kPiecePairs + 2 * sizeof(sEqBuffer_fixed) * kBands> pools;
  // (Section counts outside 1 to kBands write nothing.)
  const int counted = sections < 0 ? 0 : sections > kBands ? kBands : sections;
  const size_t bytes = sizeof(sEqBuffer_fixed) * static_cast<size_t>(counted);
  in_pieces(pairs, kPiecePairs, [&](int done, int n) {
    int16_t *piece = buf + 2 * done;
    const Region r[] = {
        {piece, sizeof *piece * 2 * static_cast<size_t>(n)}, {hist, bytes}, {hist + stride, bytes}};
    compare(
        "biquad_cascade", pools, r, 3,
        [&] { return kFast.biquad_cascade(piece, n, coef, hist, stride, sections), 0; },
        [&] { return kPortable.biquad_cascade(piece, n, coef, hist, stride, sections), 0; });
  });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_biquad_cascade};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("equalizer", ONDRAVA_FASTEST(kFast, kChecked));

}  // namespace ondrava::eq
