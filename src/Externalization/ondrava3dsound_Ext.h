/* The externalization's 3D-stage copy: the 3D sound stage's interface on a
 * control block, set-up record, filter arrays and working buffer of its own,
 * for the externalization chain.
 *
 * A frame is scaled by 23197/32768 (-3.0 dB) into the output buffer and
 * filtered in place by the sound mode's cross-feed filter pair; there is no
 * compressor (the chain levels the result). Mode 0 copies the input
 * unchanged. A change of the frame length, rate code, mode or output type
 * marks the copy, and the filter set-up runs at the start of the next
 * Ondrava3DExe_Ext. The control block type and the refusal code are the 3D
 * sound stage's. */
#ifndef ONDRAVA3DSOUND_EXT_H
#define ONDRAVA3DSOUND_EXT_H

#include <stdint.h>

#include "ondrava3dsound.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The configuration functions return 0 and store any value. */
ONDRAVA_API int Ondrava3DInit_Ext(void);
ONDRAVA_API int Ondrava3DInOutConfig_Ext(int16_t *InBuf, int16_t *OutBuf);
ONDRAVA_API int Ondrava3DFrameLengthConfig_Ext(int16_t FrameLength);
ONDRAVA_API int Ondrava3DSamplingRateConfig_Ext(int16_t SamplingRate);
ONDRAVA_API int Ondrava3DModeConfig_Ext(int16_t Mode);
ONDRAVA_API int Ondrava3DOutputModeConfig_Ext(int16_t OutputMode);
ONDRAVA_API int Ondrava3DLevelConfig_Ext(int16_t Level);
ONDRAVA_API int Ondrava3DConfigAll_Ext(int16_t SamplingRate, int16_t FrameLength, int16_t *InBuf,
                                       int16_t *OutBuf, int16_t Mode, int16_t OutputMode,
                                       int16_t Level);

/* Processes one frame. Returns 0, or ONDRAVA_3D_BAD_FRAME without writing
 * any buffer (a pending set-up still runs) for a null buffer or, in a mode
 * that filters, a frame length that is not positive, odd, or above 8192. */
ONDRAVA_API int Ondrava3DExe_Ext(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_EXT_H */
