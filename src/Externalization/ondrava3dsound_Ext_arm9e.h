/* Cross-feed FIR kernels of the externalization's 3D-stage copy. They are the
 * 3D sound stage's kernels under their own names, with the same arguments and
 * bit for bit the same results (see Ondrava3DSound_arm9e.h): a sum-channel
 * and a difference-channel FIR over one interleaved stereo frame in place,
 * the history carried in the caller's working buffer. A length that is not
 * positive, odd, or above 8192 values, or a null pointer, processes nothing
 * and leaves the frame and the working buffer untouched. */
#ifndef ONDRAVA3DSOUND_EXT_ARM9E_H
#define ONDRAVA3DSOUND_EXT_ARM9E_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* 64 taps; working buffer 126 + len values. */
ONDRAVA_API void firFilteringFixed64tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                            int16_t *MidBuffer, int32_t len);
/* 128 taps; working buffer 254 + len values. */
ONDRAVA_API void firFilteringFixed128tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                             int16_t *MidBuffer, int32_t len);
/* 44 taps; working buffer 86 + len values. */
ONDRAVA_API void firFilteringFixed44tab_Ext(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                            int16_t *MidBuffer, int32_t len);
/* 44 taps with the difference scaled by 1.25; working buffer 86 + len values. */
ONDRAVA_API void firFiltering_Surround_Fixed_Ext(int16_t *frame, int16_t *filter_d,
                                                 int16_t *filter_c, int16_t *MidBuffer,
                                                 int32_t len);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_EXT_ARM9E_H */
