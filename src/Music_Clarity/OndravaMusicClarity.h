/* Music clarity: the control block and the exported functions that
 * configure the module and run it over one stereo frame.
 *
 * A frame is halved into a private buffer for headroom; at 44100 Hz (rate
 * code 1) the full variant regenerates and boosts the high band, at every
 * other code the light variant widens and boosts; the module's compressor
 * then restores the level with an out-gain of 6 and keeps peaks below full
 * scale. There is no bypass. Settings take effect at once and keep every
 * filter and compressor state. */
#ifndef ONDRAVAMUSICCLARITY_H
#define ONDRAVAMUSICCLARITY_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The code of a refused call; 0 is success. */
#define ONDRAVA_MC_REJECTED 1
/* The largest frame, in values of both channels. */
#define ONDRAVA_MC_MAX_FRAME_LENGTH 8192

/* The control block. */
typedef struct {
  int16_t *pIn;       /* input frame, interleaved stereo, only read; not owned */
  int16_t *pOut;      /* output frame; not owned; may be pIn */
  int16_t FrmLen;     /* values per frame, both channels; 0 while unset */
  int16_t SampleRate; /* sampling-rate code; 0 after OndravaMC_Init */
} stClarity_API;

/* Resets the settings, the filter states and the compressor's gain and
 * envelope. The rate code reads 0 afterwards, but the boost is the 44100 Hz
 * one and the compressor keeps its rate factors until a rate is configured. */
ONDRAVA_API int OndravaMC_Init(void);
/* Refused when either pointer is null. */
ONDRAVA_API int OndravaMC_Cfg_IO(int16_t *pIn, int16_t *pOut);
/* Refused unless FrmLen is a multiple of 4 from 4 to ONDRAVA_MC_MAX_FRAME_LENGTH. */
ONDRAVA_API int OndravaMC_Cfg_FrmLen(int16_t FrmLen);
/* Refused when negative. Code 1 selects the full variant. Code 6 (8000 Hz)
 * takes the 44100 Hz boost; codes above 6 take the 44100 Hz boost and
 * compressor factors. */
ONDRAVA_API int OndravaMC_Cfg_SampleRate(int16_t SampleRate);
/* All four at once; refused, changing nothing, when any one is. */
ONDRAVA_API int OndravaMC_Cfg_All(int16_t *pIn, int16_t *pOut, int16_t FrmLen, int16_t SampleRate);
/* Processes one frame. Refused, touching nothing, before OndravaMC_Init or
 * until both buffers and a frame length are configured. The compressor's
 * rate factors come only with a rate code: in a freshly loaded library the
 * output is silent until one is configured. */
ONDRAVA_API int OndravaMC_Exe(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVAMUSICCLARITY_H */
