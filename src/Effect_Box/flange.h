/* Flanger: the input through a delay line whose read position sweeps between
 * 0.5 and 88.5 pairs behind it with a triangle of 262144 pairs (5.94 s at
 * 44100 Hz), mixed at 0.7 with a fixed tap 88 pairs back; no dry signal.
 *
 * init_flange_para fills the record, clears the delay line and starts the
 * sweep; exe_lin_flange then processes one frame per call. Frames count
 * sample pairs: a frame of n pairs reads and writes 2n interleaved values.
 * The delay line and the sweep are one instance in the library's storage. */
#ifndef ONDRAVA_FLANGE_H
#define ONDRAVA_FLANGE_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

typedef struct {
  int16_t delay;           /* fixed tap, pairs: 88 */
  int16_t width;           /* sweep depth, pairs: 88 */
  int16_t delayLineLength; /* pairs: 512 */
  int16_t *delayLine;      /* frange_DlyBuf once init_flange_para has run */
  int32_t samplingrate;    /* not used */
  int32_t modRate;         /* not used */
} sFlangeParameter;

/* The flanger's sweep and delay line. */
ONDRAVA_API extern int32_t flange_mod_L;        /* LFO accumulator */
ONDRAVA_API extern int32_t lin_slop_L;          /* LFO step */
ONDRAVA_API extern int32_t tf_L;                /* LFO counter */
ONDRAVA_API extern int16_t deline_point_fla_L;  /* write position, pairs */
ONDRAVA_API extern int16_t frange_DlyBuf[1024]; /* 512 interleaved pairs */

/* Returns 0; a null record returns -1 and changes nothing. */
ONDRAVA_API int init_flange_para(sFlangeParameter *vibpara);
/* Processes frameLength pairs from inpcm into outpcm (which may be inpcm).
 * Returns 0, or -1 without touching anything when a buffer or the record is
 * null, frameLength is 0 or less, or the record was not filled by
 * init_flange_para. */
ONDRAVA_API int exe_lin_flange(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                               const sFlangeParameter *vibpara);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_FLANGE_H */
