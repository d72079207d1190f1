// The compressor's table of forms: the portable passes, the AVX2 ones where
// the processor has them, and in a check build the comparison of the two on
// every call (with the comparison's pools on the stack: each call, from any
// module, has its own).
#include "compx1_forms.h"

#include "forms_check.h"

namespace ondrava::comp {
namespace {

constexpr Forms kPortable = {"portable", follow_envelope_portable, apply_gain_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {"avx2", follow_envelope_avx2, apply_gain_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::in_pieces;
using forms::check::Pools;
using forms::check::Region;

// The gain is checked over pieces of this many pairs (a frame in pieces gives
// the same samples as whole).
constexpr int kPiecePairs = 256;

int32_t checked_follow_envelope(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                int16_t dec) {
  Pools<sizeof *env> pools;
  const Region r[] = {{env, sizeof *env}};
  return compare(
      "follow_envelope", pools, r, 1,
      [&] { return kFast.follow_envelope(buf, pairs, env, att, dec); },
      [&] { return kPortable.follow_envelope(buf, pairs, env, att, dec); });
}

void checked_apply_gain(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                        int32_t *gain, int16_t out_scale) {
  Pools<4 * kPiecePairs + sizeof *gain> pools;
  in_pieces(pairs, kPiecePairs, [&](int done, int n) {
    int16_t *piece = buf + 2 * done;
    const Region r[] = {{piece, sizeof *piece * 2 * static_cast<size_t>(n)}, {gain, sizeof *gain}};
    compare(
        "apply_gain", pools, r, 2,
        [&] { return kFast.apply_gain(piece, n, target, att, dec, gain, out_scale), 0; },
        [&] { return kPortable.apply_gain(piece, n, target, att, dec, gain, out_scale), 0; });
  });
}

constexpr Forms kChecked = {"avx2+check", checked_follow_envelope, checked_apply_gain};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("compressor", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::comp
