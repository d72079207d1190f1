/* Room reverb: the control block and the exported functions that configure
 * the module and run it over one stereo frame.
 *
 * In a room mode a frame is halved into the output buffer for headroom, the
 * late-reverb network runs over it in place, and the module's compressor
 * restores the level with an out-gain of 6 and limits peaks. Mode 0 copies
 * the input unchanged. A new sampling-rate code or mode rebuilds the network,
 * from silence, at the start of the next frame. */
#ifndef ONDRAVAREVERB_NEW_H
#define ONDRAVAREVERB_NEW_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Control block. */
typedef struct {
  int16_t *OndravaREVERBInBuf;  /* caller's input frame; null until configured */
  int16_t *OndravaREVERBOutBuf; /* caller's output frame, compressed in place; may be the input */
  int16_t OndravaREVERBFrameLength;  /* values per frame, both channels; -1 until configured */
  int16_t OndravaREVERBSamplingRate; /* sampling-rate code 0..5; -1 until configured */
  int16_t
      OndravaREVERBMode; /* 0 bypass, 1..3 small/medium/large room, 4..6 silence; -1 until set */
} OndravaREVERBMemStruct;

/* Every function returns 0 unless stated. Called before OndravaREVERBInit,
 * every function other than OndravaREVERBInit returns -1 and does nothing. */
ONDRAVA_API int OndravaREVERBInit(void);
ONDRAVA_API int OndravaREVERBInOutConfig(int16_t *InBuf, int16_t *OutBuf);
/* A code outside 0..5 returns -1 and changes nothing. */
ONDRAVA_API int OndravaREVERBSamplingRateConfig(int16_t SamplingRate);
ONDRAVA_API int OndravaREVERBFrameLengthConfig(int16_t FrameLength);
/* A mode outside 0..6 returns -1 and changes nothing. */
ONDRAVA_API int OndravaREVERBModeConfig(int16_t Mode);
/* Applies every valid setting; returns -1 if the code or the mode was rejected. */
ONDRAVA_API int OndravaREVERBConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                       int16_t FrameLength, int16_t Mode);
/* Processes one frame. Returns -1, touching neither the buffers nor the
 * network, when a buffer is null, the mode or the rate code was never set, or
 * a room mode has a frame of fewer than two values. */
ONDRAVA_API int OndravaREVERB_Exe(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVAREVERB_NEW_H */
