/* Vibrato and chorus: one delay line and one triangle LFO that the two share,
 * so only one of them runs at a time, after its own init function.
 *
 * Vibrato: the swept tap alone, 45 to 133 pairs behind the input, with a
 * triangle of 4096 pairs (92.9 ms at 44100 Hz). Chorus: the dry input at 0.7,
 * a tap swept between 1712 and 1818 pairs at 0.3 (a triangle of 104858
 * pairs, 2.38 s) and a fixed tap 1764 pairs back at 0.5.
 *
 * Frames count sample pairs: a frame of n pairs reads and writes 2n
 * interleaved values. */
#ifndef ONDRAVA_VIBRATO_H
#define ONDRAVA_VIBRATO_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

typedef struct {
  int16_t delay;           /* 88 (vibrato) or 1764 (chorus), pairs */
  int16_t width;           /* sweep depth: 88 or 53 pairs */
  int16_t delayLineLength; /* pairs: 266 or 2048 */
  int16_t *delayLine_L;    /* not used */
  int16_t *delayLine_R;    /* not used */
  int16_t *delayLine;      /* vib_DlyBuf once an init function has run */
  int32_t samplingrate;    /* not used */
  int32_t modFreq;         /* not used */
} sVibratoParameter;

/* The shared sweep and delay line. */
ONDRAVA_API extern int32_t vibrato_mod_L;    /* LFO accumulator */
ONDRAVA_API extern int32_t vibrato_slop_L;   /* LFO step */
ONDRAVA_API extern int32_t tn_L;             /* LFO counter */
ONDRAVA_API extern int16_t deline_point_L;   /* write position, pairs */
ONDRAVA_API extern int16_t vib_DlyBuf[4096]; /* 2048 interleaved pairs */

/* Each returns 0; a null record returns -1 and changes nothing. */
ONDRAVA_API int init_vibrato_para(sVibratoParameter *vibpara);
ONDRAVA_API int init_chorus_para(sVibratoParameter *vibpara);
/* Process frameLength pairs from inpcm into outpcm (which may be inpcm).
 * Return 0, or -1 without touching anything when a buffer or the record is
 * null, frameLength is 0 or less, or the record was not filled by one of the
 * init functions above. */
ONDRAVA_API int exe_lin_vibrato(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                                const sVibratoParameter *vibpara);
ONDRAVA_API int exe_chorus(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                           const sVibratoParameter *vibpara);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_VIBRATO_H */
