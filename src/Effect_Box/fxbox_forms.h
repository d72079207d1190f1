// The forms of the modulated-delay kernel (the table in kernels.h chooses
// one), for arguments the exported kernels have accepted: buffers, records
// and at least one pair.
#ifndef ONDRAVA_FXBOX_FORMS_H
#define ONDRAVA_FXBOX_FORMS_H

#include <cstdint>

namespace ondrava::fxbox {

enum class DelayKind { kFlangerDelay, kChorusDelay, kVibratoDelay };

// One effect's frame: the LFO, the line and the mix, with the state carried.
void modulated_delay_portable(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                              int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);
void modulated_delay_avx2(DelayKind kind, const int16_t *in, int16_t *out, int pairs, int32_t *mod,
                          int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);

}  // namespace ondrava::fxbox

#endif  // ONDRAVA_FXBOX_FORMS_H
