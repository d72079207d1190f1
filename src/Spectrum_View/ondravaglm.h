/* Spectrum view: the host's control block and the functions that turn the
 * music being played into 19 bar heights for a graphic display.
 *
 * Each OndravaGLMExe reads the first 256 stereo pairs of the host's PCM
 * buffer (whatever its frame length), mixes them to mono, measures 19 band
 * levels from 0 to 79 (see glm.h) and writes bar heights from 0 to 16. The
 * bands run from single FFT bins at the bottom (a bin is the sampling rate
 * divided by 256, 172 Hz at 44100 Hz) to bins 98 to 127 at the top, which
 * reach half the sampling rate. A bar jumps up at once when its level climbs
 * more than 5 steps above what it shows, and otherwise sinks by 3 steps (of
 * the 80 that make the 16 heights) per call; when no band's level changed
 * since the last call, every bar snaps to its level. The audio is only read,
 * never changed. The animation state is one static instance for the life of
 * the library; OndravaGLMInit does not clear it. */
#ifndef ONDRAVAGLM_H
#define ONDRAVAGLM_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Bands of the meter; the band edge table holds one entry more. */
#define ONDRAVA_GLM_BANDS 19

/* OndravaGLMExe's code for a call it refused. */
#define ONDRAVA_GLM_REFUSED (-1)

/* The host's control block. */
typedef struct {
  int16_t *pcm;          /* interleaved stereo; the first 512 values (256 pairs) are read */
  int16_t *vslData;      /* the host's 19 bar heights, written by OndravaGLMExe */
  int16_t bandOrder[20]; /* band edges in FFT bins, from OndravaGLMInit */
  int16_t numOfBand;     /* 19 after OndravaGLMInit */
} GLMStruct;

/* Sets numOfBand to 19 and the band edges 0, 1, ..., 9, 11, 14, 18, 23, 31,
 * 42, 57, 76, 98, 128. Returns 0, or -1 for a null block. */
ONDRAVA_API int OndravaGLMInit(GLMStruct *GLMst);

/* Points the block at the host's PCM (at least 512 values) and its 19 bar
 * heights. Returns 0, or -1 for a null block. */
ONDRAVA_API int OndravaGLMIoConfig(GLMStruct *GLMst, int16_t *pcmIn, int16_t *graphicOut);

/* One analysis: writes 19 bar heights, 0 to 16, into vslData. Returns 0,
 * or ONDRAVA_GLM_REFUSED, reading and writing nothing and keeping the
 * animation, for a null block, pcm or vslData, or a block whose numOfBand is
 * not 19 or whose band edges are not ascending from 0 to 128 at most (a
 * block that never went through OndravaGLMInit). */
ONDRAVA_API int OndravaGLMExe(GLMStruct *GLMst);

ONDRAVA_END_DECLS

#endif /* ONDRAVAGLM_H */
