/* Externalization: an earphone effect that moves the sound out of the head.
 *
 * A chain of three stages, each with state of its own: the externalization's
 * reverb copy adds a small room (its mode 2) to the input halved toward zero;
 * its 3D-stage copy scales the result by -3 dB and runs a 64-tap cross-feed
 * widening filter (its mode 1, earphone output); and the chain's compressor
 * adds 8 dB of make-up gain and keeps peaks below full scale. The chain's mode
 * and output type only switch it on or off: mode 0 or output type 0 (the
 * loudspeaker) copy the input unchanged. The stages get their fixed settings
 * at every sampling-rate configuration. */
#ifndef ONDRAVAEXT_H
#define ONDRAVAEXT_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* OndravaExtExe's code for a frame it refused. */
#define ONDRAVA_EXT_BAD_FRAME (-1)

/* The control block. */
typedef struct {
  int16_t *OndravaExtInBuf;       /* input frame, interleaved stereo; not owned; null while unset */
  int16_t *OndravaExtOutBuf;      /* output and working buffer; not owned; null while unset */
  int16_t OndravaExtFrameLength;  /* values per frame, both channels; -1 while unset */
  int16_t OndravaExtSamplingRate; /* sampling-rate code; 0 at load, kept by OndravaExtInit */
  int16_t OndravaExtMode;         /* 0 bypass, any other value on; -1 while unset */
  int16_t OndravaExtOutType;      /* 0 loudspeaker (bypass), other values earphone; -1 unset */
  int16_t OndravaExtLevel;        /* -1 after OndravaExtInit; not read */
  int16_t OndravaExtInitFlag;     /* 1 after init and setting changes; not read */
} OndravaExtMemStruct;

/* The configuration functions return 0 and store any value. */
ONDRAVA_API int OndravaExtInit(void);
ONDRAVA_API int OndravaExtInOutConfig(int16_t *InBuf, int16_t *OutBuf);
ONDRAVA_API int OndravaExtFrameLengthConfig(int16_t FrameLength);
/* Also gives the stages their settings: the reverb mode 2, the 3D stage mode
 * 1 on the earphone output. */
ONDRAVA_API int OndravaExtSamplingRateConfig(int16_t SamplingRate);
ONDRAVA_API int OndravaExtModeConfig(int16_t Mode);
ONDRAVA_API int OndravaExtOutputModeConfig(int16_t OutputMode);
ONDRAVA_API int OndravaExtConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                    int16_t FrameLength, int16_t Mode, int16_t OutputMode);

/* Processes one frame. Bypassed (mode 0 or output type 0), it copies the
 * frame and returns 0, or ONDRAVA_EXT_BAD_FRAME for a null buffer. Otherwise
 * it returns ONDRAVA_EXT_BAD_FRAME, writing nothing and running no stage, for
 * a null buffer, a frame length that is not positive, odd, or above 8192, or
 * a stage that would refuse its frame (its rate code or mode never set, or
 * set directly to values it cannot process). */
ONDRAVA_API int OndravaExtExe(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVAEXT_H */
