/* Late reverb kernel: runs the three-channel network over one frame of
 * interleaved stereo samples, in place, adding the wet signal to the dry one
 * with the record's weights. */
#ifndef ONDRAVA_REVERB_NEW_ARM9E_H
#define ONDRAVA_REVERB_NEW_ARM9E_H

#include <stdint.h>

#include "OndravaReverbFunc.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* buf    I/O  n stereo pairs (2n values), read and overwritten in place
 * unused      not read; callers pass buf again
 * n      I    number of stereo pairs; below 1 processes nothing
 * Para   I/O  network set up by Set_Late_Channel; its positions, filter
 *             states and lines carry the tail to the next call
 * A null buffer or record, or a zeroed record that was never set up, is left
 * alone. The kernel follows the record's line pointers and tells a record
 * that was never set up only by their being null: a record the host owns must
 * be zeroed (static storage, or = {0}) or set up by Set_Late_Channel before
 * its first call. */
ONDRAVA_API void LateReverb(int16_t *buf, int16_t *unused, int n, sRevbPara *Para);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_REVERB_NEW_ARM9E_H */
