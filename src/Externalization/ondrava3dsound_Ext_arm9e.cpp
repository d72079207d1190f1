// Cross-feed FIR kernels of the externalization's 3D-stage copy: the 3D
// stage's one implementation, with the caller's arrays and working buffer and
// the copy's own scratch for the fast forms.
#include "ondrava3dsound_Ext_arm9e.h"

#include "crossfeed_fir.h"
#include "sound3d_ext_state.h"

using ondrava::crossfeed::DiffGain;

// The four kernels here differ only in tap count and difference gain. They share
// crossfeed_scratch, so calls must not overlap, even with separate working buffers. The working
// buffer's 126 extra values are 2 * (64 - 1): 63 past stereo pairs.
extern "C" void firFilteringFixed64tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                           int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 64, DiffGain::kUnity,
                          ondrava::sound3d_ext::crossfeed_scratch);
}

// The mode routines do not use this length. The static_assert on the copy's MidBuffer covers 64
// taps only, so a caller must provide for the 254 + len values itself.
extern "C" void firFilteringFixed128tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                            int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 128, DiffGain::kUnity,
                          ondrava::sound3d_ext::crossfeed_scratch);
}

extern "C" void firFilteringFixed44tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                           int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 44, DiffGain::kUnity,
                          ondrava::sound3d_ext::crossfeed_scratch);
}

// The tap count must stay equal to kSurroundTaps, the length the set-up gives mode 3.
extern "C" void firFiltering_Surround_Fixed_Ext(int16_t *frame, int16_t *filter_d,
                                                int16_t *filter_c, int16_t *MidBuffer,
                                                int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 44, DiffGain::kSurround,
                          ondrava::sound3d_ext::crossfeed_scratch);
}
