// Tremolo: the LFO state and the frame entry point over the kernel.
#include "tremolo.h"

#include "fxbox_arm9e.h"

namespace {

constexpr int32_t kTopMod = 34406;  // gain 17203 / 16384 = 1.050
constexpr int32_t kFirstSlop = -10;

int32_t tremolo_mod = kTopMod;
int32_t tremolo_slop = kFirstSlop;
int16_t tremolo_n = 0;

}  // namespace

int init_tremolo(void) {
  tremolo_mod = kTopMod;
  tremolo_slop = kFirstSlop;
  tremolo_n = 0;
  return 0;
}

int exe_lin_tremolo(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength) {
  if (inpcm == nullptr || outpcm == nullptr || frameLength <= 0) return -1;
  lin_tremolo_asm(inpcm, outpcm, frameLength, &tremolo_mod, &tremolo_slop, &tremolo_n);
  return 0;
}
