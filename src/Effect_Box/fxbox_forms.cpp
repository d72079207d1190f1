// The effect box's table of forms: the portable kernels, the AVX2 ones where
// the processor has them, and in a check build the comparison of the two on
// every call, in the pools of the delay line's scratch or, for the wah-wah,
// its own.
#include "fxbox_forms.h"

#include "forms_check.h"

namespace ondrava::fxbox {
namespace {

constexpr Forms kPortable = {"portable", modulated_delay_portable, band_pass_stereo_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, modulated_delay_avx2, band_pass_stereo_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::in_pieces;
using forms::check::Region;

// The LFO state, position and line stay in the caller's memory between pieces, so each piece
// starts where the one before it stopped.
void checked_modulated_delay(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                             int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly,
                             DelayScratch &scratch) {
  // Read only for its length: the vibrato's region covers its own 266 pairs, not the 2048 of the
  // line it shares with the chorus.
  const DelayEffect &e = kind == DelayKind::kFlangerDelay  ? kFlanger
                         : kind == DelayKind::kChorusDelay ? kChorus
                                                           : kVibrato;
  in_pieces(pairs, kCheckPiecePairs, [&](int done, int count) {
    const int16_t *piece_in = in + 2 * done;
    int16_t *piece_out = out + 2 * done;
    // Names what a kernel changes apart from the scratch. The largest case, 1024 pairs on the
    // chorus's line, takes 4096 + 14 + 8192 = 12302 bytes, exactly the size DelayScratch asks for
    // its pools, so a further region or a longer piece needs that size raised too.
    const Region r[] = {{piece_out, sizeof *out * 2 * static_cast<size_t>(count)},
                        {mod, sizeof *mod},
                        {slop, sizeof *slop},
                        {n, sizeof *n},
                        {pos, sizeof *pos},
                        {dly, sizeof *dly * 2 * static_cast<size_t>(e.length)}};
    compare(
        "modulated_delay", scratch.check, r, 6,
        [&] {
          // The kernel returns void; the comma operator gives the lambda an int result of 0.
          return kFast.modulated_delay(kind, piece_in, piece_out, count, mod, slop, n, pos, dly,
                                       scratch),
                 0;
        },
        [&] {
          return kPortable.modulated_delay(kind, piece_in, piece_out, count, mod, slop, n, pos, dly,
                                           scratch),
                 0;
        });
  });
}

// The wah-wah's pools.
forms::check::Pools<4 * kCheckPiecePairs + 2 * sizeof(sEqBuffer_fixed)> wah_pools;

void checked_band_pass_stereo(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                              int pairs, int16_t *out) {
  in_pieces(pairs, kCheckPiecePairs, [&](int done, int count) {
    const int16_t *piece_in = in + 2 * done;
    int16_t *piece_out = out + 2 * done;
    // Both channels' histories form one region because a call updates hist[0] and hist[1]. The
    // coefficients are only read and stay out.
    const Region r[] = {{piece_out, sizeof *out * 2 * static_cast<size_t>(count)},
                        {hist, sizeof *hist * 2}};
    compare(
        "band_pass_stereo", wah_pools, r, 2,
        [&] { return kFast.band_pass_stereo(piece_in, hist, coeff, count, piece_out), 0; },
        [&] { return kPortable.band_pass_stereo(piece_in, hist, coeff, count, piece_out), 0; });
  });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_modulated_delay,
                            checked_band_pass_stereo};
#endif

}  // namespace

// constinit sets the portable table before any dynamic initializer runs, so a kernel called that
// early still finds one.
constinit forms::Kernels<Forms> kernels{kPortable};
// Exists for its initializer, which makes the choice during start-up.
const bool kChosen = kernels.choose("effect box", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::fxbox
