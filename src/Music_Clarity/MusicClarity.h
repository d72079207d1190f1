/* Music clarity effect: the filter records, the state of one instance, and
 * the routines that run either variant over one interleaved stereo frame.
 *
 * The full variant (used at 44100 Hz) builds a new high band from the upper
 * mid-range of each channel: a band-pass run twice, two analysis band-passes
 * mixed and full-wave rectified, and a high band-pass over the rectified
 * signal. It adds that band and a quarter of the side signal (L - R) to each
 * channel and applies the presence boost. The light variant (every other
 * rate) adds the quarter side signal and applies the presence boost chosen
 * for the rate: +5 dB near 4 to 5 kHz, 0 dB at 0 Hz and at half the rate.
 *
 * Every filter is one second-order section with Q14 coefficients b0, b1, b2,
 * a1, a2, the feedback terms added:
 *   y[n] = (b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2]) / 16384.
 *
 * A frame here is inSamples values, both channels counted: a multiple of 4
 * from 4 to 8192 (ONDRAVA_MC_MAX_FRAME_LENGTH in OndravaMusicClarity.h).
 * Every routine returns 0, or 1 (ONDRAVA_MC_REJECTED) when a pointer it needs
 * is null or inSamples is not such a length, in which case it changes
 * nothing.
 *
 * A record the host owns needs initClarity_fixed before anything else: the
 * routines follow its filter pointers, and a record in storage never cleared
 * holds garbage there that they cannot tell from a table. */
#ifndef ONDRAVA_MUSICCLARITY_H
#define ONDRAVA_MUSICCLARITY_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The coefficient sets in use, each five Q14 values b0, b1, b2, a1, a2. */
typedef struct {
  const int16_t *base;  /* band-pass near 7 kHz, run twice on each channel */
  const int16_t *high;  /* not used by the processing */
  const int16_t *ll;    /* lower analysis band, near 6.5 kHz */
  const int16_t *lh;    /* upper analysis band, near 9 kHz */
  const int16_t *hl;    /* high band-pass over the rectified signal, near 16.9 kHz */
  const int16_t *hh;    /* not used by the processing */
  const int16_t *boost; /* presence boost of the current rate */
} stFilter_fixed;

/* The filter states of one channel: the two state words (Q30) of each section. */
typedef struct {
  int32_t base[2];  /* first pass of the base band-pass */
  int32_t base2[2]; /* second pass of the base band-pass */
  int32_t base3[2]; /* not used */
  int32_t high[2];  /* not used */
  int32_t ll[2];
  int32_t lh[2];
  int32_t hl[2];
  int32_t hh[2]; /* not used */
  int32_t boost[2];
} stBuf_fixed;

/* One instance of the effect. */
typedef struct {
  int16_t inSamples; /* frame length in values, both channels counted */
  stFilter_fixed filter;
  stBuf_fixed bufL; /* left channel states */
  stBuf_fixed bufR; /* right channel states */
} stClarity_fixed;

/* Points the filters at their tables (the boost at the 44100 Hz one), sets
 * inSamples to 0 and clears every state word. */
ONDRAVA_API int initClarity_fixed(stClarity_fixed *pClarity);
/* Chooses the boost for a sampling-rate code: 0 48000, 1 44100, 2 32000,
 * 3 24000, 4 22050, 5 16000 Hz; any other code the 44100 Hz one. The states
 * are kept. */
ONDRAVA_API int changedSamplingrate(int16_t sr, stClarity_fixed *pClarity);

/* The two variants: input (only read) to output, inSamples values each. The
 * buffers may be the same. */
ONDRAVA_API int musicClairity_fixed(const int16_t *input, int16_t *output,
                                    stClarity_fixed *pClarity);
ONDRAVA_API int musicClairityEft_fixed(const int16_t *input, int16_t *output,
                                       stClarity_fixed *pClarity);

/* The full variant's generation and mixing, without the boost. */
ONDRAVA_API int genHighBandSignal_fixed(const int16_t *input, int16_t *output,
                                        stClarity_fixed *pClarity);
/* The boost filter on both channels. */
ONDRAVA_API int highBandBoost_fixed(const int16_t *input, int16_t *output,
                                    stClarity_fixed *pClarity);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_MUSICCLARITY_H */
