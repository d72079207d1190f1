// The bass enhancement's table of forms: the portable mixed kernel, the AVX2
// one where the processor has it, and in a check build the comparison of the
// two on every call, frame by frame in pieces (a frame in pieces gives the
// same samples and state as whole), with the pools on the stack.
#include "bass_forms.h"

#include "bass_state.h"
#include "forms_check.h"

namespace ondrava::bass {
namespace {

constexpr Forms kPortable = {"portable", mixed_portable};

#if defined(ONDRAVA_FORMS_X86)
constexpr Forms kFast = {"avx2", mixed_avx2};
#endif

#if defined(ONDRAVA_CHECKED_FORMS) && defined(ONDRAVA_FORMS_X86)
using forms::check::compare;
using forms::check::Pools;
using forms::check::Region;

constexpr int kPieceValues = 1024;

void checked_mixed(BEMemStruct *p) {
  if (!kernel_ready(p, kMixed)) {
    kFast.mixed(p);
    return;
  }
  Pools<2 * kPieceValues + 2 * sizeof(int32_t) + 12 * sizeof(int16_t) + sizeof BE_STATIC_MEM> pools;
  BEMemStruct piece = *p;
  for (int done = 0; done < p->FrameLength; done += kPieceValues) {
    const int n = p->FrameLength - done < kPieceValues ? p->FrameLength - done : kPieceValues;
    piece.InBuf = p->InBuf + done;
    piece.OutBuf = p->OutBuf + done;
    piece.FrameLength = static_cast<int16_t>(n);
    // (An input that is the output is restored with it.)
    const Region r[] = {{piece.OutBuf, sizeof(int16_t) * static_cast<size_t>(n)},
                        {p->roughOnepoleFilterMem, sizeof(int32_t)},
                        {p->bassExtractingFilterMem, sizeof(int32_t)},
                        {p->fstBpfMem, 4 * sizeof(int16_t)},
                        {p->scndBpfMem, 4 * sizeof(int16_t)},
                        {p->thdBpfMem, 4 * sizeof(int16_t)},
                        {&BE_STATIC_MEM, sizeof BE_STATIC_MEM}};
    compare(
        "bass_mixed", pools, r, 7, [&] { return kFast.mixed(&piece), 0; },
        [&] { return kPortable.mixed(&piece), 0; });
  }
}

constexpr Forms kChecked = {"avx2+check", checked_mixed};
#endif

}  // namespace

constinit forms::Kernels<Forms> kernels{kPortable};
const bool kChosen = kernels.choose("bass", ONDRAVA_FASTEST_X86(kFast, kChecked));

}  // namespace ondrava::bass
