/* Late reverb kernel of the externalization's reverb copy: the reverb's
 * network, step for step, except that each delay line takes the plain sum of
 * the matrix output and the mono input, shifted right by 4, without the
 * 16-bit clamp (stored values from -3414 to 3413). While every such sum fits
 * 16 bits the output equals LateReverb's from the same record and input. */
#ifndef ONDRAVA_REVERB_EXT_ARM9E_H
#define ONDRAVA_REVERB_EXT_ARM9E_H

#include <stdint.h>

#include "OndravaReverbFunc.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* buf    I/O  n stereo pairs (2n values), read and overwritten in place
 * unused      not read; callers pass buf again
 * n      I    number of stereo pairs; below 1 processes nothing
 * Para   I/O  network set up by Set_Late_Channel_Ext; its positions, filter
 *             states and lines carry the tail to the next call
 * A null buffer or record, or a zeroed record that was never set up, is left
 * alone. The kernel follows the record's line pointers and tells a record
 * that was never set up only by their being null: a record the host owns must
 * be zeroed (static storage, or = {0}) or set up by Set_Late_Channel_Ext
 * before its first call. */
ONDRAVA_API void LateReverb_Ext(int16_t *buf, int16_t *unused, int n, sRevbPara *Para);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_REVERB_EXT_ARM9E_H */
