/* The externalization's reverb copy: the reverb's interface on a state of its
 * own, for the externalization chain.
 *
 * In a processing mode a frame is halved into the output buffer, rounding
 * toward zero, and the late-reverb network runs over it in place; there is no
 * compressor (the chain levels the result). Mode 0 copies the input. Of the
 * rooms only mode 2 is audible here, full dry signal with a wet weight of
 * 0.5625; modes 1 and 3 to 6 give silence. A new sampling-rate code or mode
 * rebuilds the network at the start of the next frame; the damping low-passes
 * keep their state across such a rebuild. */
#ifndef ONDRAVAREVERB_EXT_H
#define ONDRAVAREVERB_EXT_H

#include <stdint.h>

#include "OndravaReverb_New.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Every function returns 0 unless stated. Called before OndravaREVERBInit_Ext,
 * every function other than OndravaREVERBInit_Ext returns -1 and does
 * nothing. */
ONDRAVA_API int OndravaREVERBInit_Ext(void);
ONDRAVA_API int OndravaREVERBInOutConfig_Ext(int16_t *InBuf, int16_t *OutBuf);
/* A code outside 0..5 returns -1 and changes nothing. */
ONDRAVA_API int OndravaREVERBSamplingRateConfig_Ext(int16_t SamplingRate);
ONDRAVA_API int OndravaREVERBFrameLengthConfig_Ext(int16_t FrameLength);
/* A mode outside 0..6 returns -1 and changes nothing. */
ONDRAVA_API int OndravaREVERBModeConfig_Ext(int16_t Mode);
/* Applies every valid setting; returns -1 if the code or the mode was rejected. */
ONDRAVA_API int OndravaREVERBConfigAll_Ext(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                           int16_t FrameLength, int16_t Mode);
/* Processes one frame. Returns -1, touching neither the buffers nor the
 * network, when a buffer is null, the mode or the rate code was never set, or
 * a processing mode has a frame of fewer than two or more than 8192 values. */
ONDRAVA_API int OndravaREVERB_Exe_Ext(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVAREVERB_EXT_H */
