/* Deep-bass path of the movie mode: the channels mixed to mono, low-passed
 * by a one-pole filter (pole near 186 Hz, DC gain 0.707), two narrow bands
 * near 58 and 87 Hz picked out by coupled-form resonators, and their sum
 * multiplied by a gain that falls as its envelope rises, which adds
 * harmonics of the bass tones. The result is one bass value per sample pair,
 * to be added to both channels of the mix. Filter states, the envelope and
 * the work buffers live in the module's static storage. */
#ifndef ONDRAVA_WOOFERMIX_H
#define ONDRAVA_WOOFERMIX_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The deep-bass parameters. Pointers are null until the first setWooferPara. */
typedef struct {
  int32_t samplingRate;     /* the sampling-rate code as passed */
  int16_t precessedSamples; /* values per frame, both channels */
  int16_t *bassSignal;      /* the bass output, one value per sample pair (1152 values) */
  const int16_t *lpf;       /* low-pass {b, b, a}, Q15 */
  const int16_t *bpf1;      /* first resonator {g, r cos, r sin}, Q15: about 58 Hz */
  const int16_t *bpf2;      /* second resonator: about 87 Hz */
  const int16_t *bpf3;      /* third resonator, about 116 Hz; set, not used */
  int16_t *bpf1Mem;         /* first resonator memory, 4 values */
  int16_t *bpf2Mem;         /* second resonator memory */
  int16_t *bpf3Mem;         /* third resonator memory; set, not used */
  int32_t *lpfMem1;         /* low-pass state */
  int32_t *lpfMem2;         /* set, not used */
} sBassEnhancementPara_fixed;

/* Clears every filter state, the envelope, the error cells and the work
 * buffers (pParameter is not used). Returns 0. */
ONDRAVA_API int initWoofer(sBassEnhancementPara_fixed *pParameter);

/* Stores the frame length and the code, and points the record at the code's
 * tables (codes outside 0 to 5 get the 44100 Hz ones) and at the static
 * state. Returns 0; a null record is left alone. */
ONDRAVA_API int setWooferPara(sBassEnhancementPara_fixed *pParameter, int16_t precessedSamples,
                              int32_t samplingRate);

/* Computes the bass signal of one frame of precessedSamples values into
 * bassSignal, with the Q15 output gain. Does nothing for a null pointer, a
 * record with a null table or state pointer, or a frame length that is not an
 * even number from 2 to 2304. The record's pointers cannot be checked: a
 * record the host owns must start zeroed or be filled by setWooferPara. */
ONDRAVA_API void GetDeepBassOnly(const int16_t *inframe, int16_t gain,
                                 const sBassEnhancementPara_fixed *pParameter);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_WOOFERMIX_H */
