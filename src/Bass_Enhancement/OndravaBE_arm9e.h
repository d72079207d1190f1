/* Bass enhancement kernels, one per device mode.
 *
 * Each reads the interleaved stereo frame p->InBuf and writes p->OutBuf (the
 * two may be the same buffer), p->FrameLength values. Per sample pair it
 * low-passes the mono sum twice (a rough low-pass y1, then a bass-extracting
 * one y2), follows the level of a driving signal with a fast envelope, moves
 * a slow integrator that drives level^2 * gain^3 toward a constant (so quiet
 * bass is lifted strongly and loud bass less, the enhancement growing with
 * about the cube root of the level), and subtracts from both channels the
 * low band and the gained enhancement weighted by p->Gain (Q15):
 *   OndravaBEearphoneExe   drives the gain with y2; subtracts y1 and the gained y2
 *   OndravaBEMicroSpkExe   as the earphone kernel, with the gained y2 passed
 *                          through the resonator fstBpfCoeff
 *   OndravaBEMixedExe      splits y2 into three resonant bands and drives the
 *                          gain with their sum; subtracts y1 / 2 and the gained sum
 *
 * Scaling and overflow: every sum and difference is a plain 32-bit one that
 * wraps, and each output is the low 16 bits of its value: very loud input
 * wraps rather than saturates.
 *
 * State: the envelope, the integrator and one rounding error that every
 * resonator feeds to the next in the order they run are shared by all three
 * kernels and persist for the life of the library; the filter states are the
 * ones the block points at. A change of kernel continues from all of them.
 * The states are read at the start of a call and written back at its end, so
 * they must not overlap one another or the frame.
 *
 * An odd FrameLength: the whole pairs are processed and the last, unpaired
 * value is copied from InBuf to OutBuf. A null block, a null buffer, a
 * FrameLength below 1, or a null record or state pointer that the kernel
 * reads makes the call do nothing at all. */
#ifndef ONDRAVABE_ARM9E_H
#define ONDRAVABE_ARM9E_H

#include "bass_enhancement_alg.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

ONDRAVA_API void OndravaBEearphoneExe(BEMemStruct *p);
ONDRAVA_API void OndravaBEMicroSpkExe(BEMemStruct *p);
ONDRAVA_API void OndravaBEMixedExe(BEMemStruct *p);

ONDRAVA_END_DECLS

#endif /* ONDRAVABE_ARM9E_H */
