// The forms of the effect box's modulated-delay and wah-wah kernels, for
// arguments the exported kernels have accepted (buffers, records and at
// least one pair), and the effect box's table of them.
#ifndef ONDRAVA_FXBOX_FORMS_H
#define ONDRAVA_FXBOX_FORMS_H

#include <cstdint>

#include "eq8_arm9e.h"
#include "forms.h"
#include "fxbox_delay.h"

namespace ondrava::fxbox {

enum class DelayKind { kFlangerDelay, kChorusDelay, kVibratoDelay };

// One effect's frame: the LFO, the line and the mix, with the state carried,
// and the line's scratch for the fast form.
void modulated_delay_portable(DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                              int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly,
                              DelayScratch &scratch);
void modulated_delay_avx2(DelayKind kind, const int16_t *in, int16_t *out, int pairs, int32_t *mod,
                          int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly,
                          DelayScratch &scratch);

// The wah-wah's band-pass over both channels of `pairs` pairs (at least 1),
// with the left history hist[0] and the right one hist[1]. Only the wah-wah
// runs it; its fast form's work memory is on the stack.
void band_pass_stereo_portable(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                               int pairs, int16_t *out);
void band_pass_stereo_avx2(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                           int pairs, int16_t *out);

struct Forms {
  const char *form;
  void (*modulated_delay)(DelayKind kind, const int16_t *in, int16_t *out, int pairs, int32_t *mod,
                          int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly,
                          DelayScratch &scratch);
  void (*band_pass_stereo)(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                           int pairs, int16_t *out);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::fxbox

#endif  // ONDRAVA_FXBOX_FORMS_H
