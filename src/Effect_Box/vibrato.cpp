// Vibrato and chorus: set-up and frame entry points over the modulated-delay
// kernels. The two effects share the delay line and the LFO state; each init
// function sets them up for its own effect.
#include "vibrato.h"

#include "fxbox_arm9e.h"
#include "fxbox_delay.h"

using namespace ondrava::fxbox;

int32_t vibrato_mod_L = 0;
int32_t vibrato_slop_L = 0;
int32_t tn_L = 0;
int16_t deline_point_L = 0;
int16_t vib_DlyBuf[kVibratoLineValues];

namespace ondrava::fxbox {
DelayScratch vibrato_line_scratch;
}  // namespace ondrava::fxbox

namespace {

DelayState shared() { return {vibrato_mod_L, vibrato_slop_L, tn_L, deline_point_L}; }

// Either effect's frame: its kernel over the shared state.
template <auto kKernel>
int run(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
        const sVibratoParameter *vibpara) {
  if (!can_run(inpcm, outpcm, frameLength, vibpara, vib_DlyBuf)) return -1;
  kKernel(inpcm, outpcm, frameLength, &vibrato_mod_L, &vibrato_slop_L, &tn_L, &deline_point_L,
          vibpara->delayLine);
  return 0;
}

}  // namespace

int init_vibrato_para(sVibratoParameter *vibpara) {
  return start_delay(vibpara, kVibrato, vib_DlyBuf, shared());
}

int init_chorus_para(sVibratoParameter *vibpara) {
  return start_delay(vibpara, kChorus, vib_DlyBuf, shared());
}

int exe_lin_vibrato(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                    const sVibratoParameter *vibpara) {
  return run<lin_vibrato_asm>(inpcm, outpcm, frameLength, vibpara);
}

int exe_chorus(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
               const sVibratoParameter *vibpara) {
  return run<lin_chorus_asm>(inpcm, outpcm, frameLength, vibpara);
}
