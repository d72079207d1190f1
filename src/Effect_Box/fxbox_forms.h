// The forms of the modulated-delay kernel (the table in kernels.h chooses
// one), for arguments the exported kernels have accepted: buffers, records
// and at least one pair.
#ifndef ONDRAVA_FXBOX_FORMS_H
#define ONDRAVA_FXBOX_FORMS_H

#include <cstdint>

#include "eq8_arm9e.h"

namespace ondrava::fxbox {

enum class DelayKind { kFlangerDelay, kChorusDelay, kVibratoDelay };

// One effect's frame: the LFO, the line and the mix, with the state carried.
void modulated_delay_portable(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                              int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);
void modulated_delay_avx2(DelayKind kind, const int16_t *in, int16_t *out, int pairs, int32_t *mod,
                          int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);

// The wah-wah's band-pass over both channels of `pairs` pairs (at least 1),
// with the left history hist[0] and the right one hist[1].
void band_pass_stereo_portable(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                               int pairs, int16_t *out);
void band_pass_stereo_avx2(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                           int pairs, int16_t *out);

}  // namespace ondrava::fxbox

#endif  // ONDRAVA_FXBOX_FORMS_H
