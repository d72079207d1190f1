// The reverb's table of forms: the portable network, the AVX2 one where the
// processor has it, and in a check build the comparison of the two on every
// call, in the pools of the caller's scratch.
#include "reverb_forms.h"

#include "forms_check.h"

namespace ondrava::reverb {
namespace {

constexpr Forms kPortable = {"portable", late_reverb_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {ONDRAVA_FAST_FORM_NAME, late_reverb_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::in_pieces;
using forms::check::Region;

// A line from its first to its last element, or nothing for a record whose
// line runs backwards (such a record is outside the kernel's contract).
Region line(int16_t *first, const int16_t *last) {
  if (first == nullptr || last == nullptr || last < first) return {first, 0};
  return {first, sizeof *first * static_cast<size_t>(last - first + 1)};
}

void checked_late_reverb(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed, Scratch &scratch) {
  in_pieces(pairs, kCheckPiecePairs, [&](int done, int n) {
    int16_t *piece = buf + 2 * done;
    const Region r[] = {{piece, sizeof *piece * 2 * static_cast<size_t>(n)},
                        {net, sizeof *net},
                        line(net->revb[0].DLline, net->top_d0),
                        line(net->revb[1].DLline, net->top_d1),
                        line(net->revb[2].DLline, net->top_d2),
                        line(net->revb[0].Alline, net->top_a0),
                        line(net->revb[1].Alline, net->top_a1),
                        line(net->revb[2].Alline, net->top_a2)};
    compare(
        "late_reverb", scratch.check, r, 8,
        [&] { return kFast.late_reverb(piece, n, net, feed, scratch), 0; },
        [&] { return kPortable.late_reverb(piece, n, net, feed, scratch), 0; });
  });
}

constexpr Forms kChecked = {ONDRAVA_FAST_FORM_NAME "+check", checked_late_reverb};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("reverb", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::reverb
