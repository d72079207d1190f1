// Flanger: set-up and frame entry point over the modulated-delay kernel.
#include "flange.h"

#include "fxbox_arm9e.h"
#include "fxbox_delay.h"

using namespace ondrava::fxbox;

int32_t flange_mod_L = 0;
int32_t lin_slop_L = 0;
int32_t tf_L = 0;
int16_t deline_point_fla_L = 0;
int16_t frange_DlyBuf[kFlangerLineValues];

namespace ondrava::fxbox {
DelayScratch flanger_scratch;
}  // namespace ondrava::fxbox

int init_flange_para(sFlangeParameter *vibpara) {
  // DelayState holds references, so start_delay sets these four globals themselves: to -131068, 2,
  // 1 and 0.
  return start_delay(vibpara, kFlanger, frange_DlyBuf,
                     {flange_mod_L, lin_slop_L, tf_L, deline_point_fla_L});
}

int exe_lin_flange(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                   const sFlangeParameter *vibpara) {
  if (!can_run(inpcm, outpcm, frameLength, vibpara, frange_DlyBuf)) return -1;
  // The kernel advances the sweep and the write position through these pointers, so the next call
  // continues where this frame ended and frames must come in stream order.
  lin_flange_asm(inpcm, outpcm, frameLength, &flange_mod_L, &lin_slop_L, &tf_L, &deline_point_fla_L,
                 vibpara->delayLine);
  return 0;
}
