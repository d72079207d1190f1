// The wah-wah's private storage, visible to its own sources and the tests.
#ifndef ONDRAVA_WHAWHA_STATE_H
#define ONDRAVA_WHAWHA_STATE_H

#include <cstdint>

#include "fxbox_arm9e.h"

namespace ondrava::fxbox {

// Left and right band-pass history.
extern sIIR_3tab_Buffer_fixed stIIR_buf[2];
// The current section: b0, b1, b2, a1 (the sweep value), a2.
extern int16_t bandPassFilter[5];
// The selected sweep, its length (0 until init_whawha_para) and the next index.
extern const int16_t *bpf_coeff_vari_p;
extern int16_t coeffMaxN;
extern int16_t coeffn;

}  // namespace ondrava::fxbox

#endif  // ONDRAVA_WHAWHA_STATE_H
