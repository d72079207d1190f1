/* Bass enhancement: the control block and the functions that attach its
 * filter records and filter states for a device mode and a profile.
 *
 * The bass kernels reach every filter through the pointer fields of the
 * block. A mapping function picks constant coefficient records by DeviceMode
 * (0 earphone, 1 micro speaker, 2 mixed) and Profile, and points the state
 * fields at the module's static filter states. It only assigns pointers: it
 * never clears a state, so a new profile continues from the filters' present
 * state, and for a profile outside the device mode's table it keeps the
 * coefficient pointers it finds (null in a block that was never mapped).
 *
 * All records are tuned at 44100 Hz and serve every rate; the module maps
 * with mapCoeff44k_fixed alone. */
#ifndef ONDRAVA_BASS_ENHANCEMENT_ALG_H
#define ONDRAVA_BASS_ENHANCEMENT_ALG_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The control block. Coefficient records are int16[3]: one-pole low-passes
 * as (b, b, a), resonators as (c0, c1, c2). */
typedef struct {
  int16_t *InBuf;       /* caller's input frame; a processed frame halves it in place */
  int16_t *OutBuf;      /* caller's output frame, also the compressor's buffer */
  int16_t samplingRate; /* sampling-rate code, passed on to the compressor */
  int16_t DeviceMode;   /* 0 earphone, 1 micro speaker, 2 mixed */
  int16_t FrameLength;  /* values per frame, both channels */
  int16_t InputGain;    /* stored only */
  int16_t Gain;         /* weight of the enhancement signal, Q15 */
  int16_t Profile;      /* 0..3 earphone and micro speaker, 0..4 mixed */
  const int16_t *roughOnepoleLpfCoeff;   /* low-pass taking the low band out of the mono sum */
  const int16_t *bassExtractingLpfCoeff; /* second low-pass, giving the bass that drives the gain */
  int32_t *roughOnepoleFilterMem;        /* state of the rough low-pass */
  int32_t *bassExtractingFilterMem;      /* state of the bass-extracting low-pass */
  const int16_t *fstBpfCoeff;            /* first resonator (micro speaker and mixed) */
  const int16_t *scndBpfCoeff;           /* second resonator (mixed) */
  const int16_t *thdBpfCoeff;            /* third resonator (mixed) */
  int16_t *fstBpfMem; /* resonator states, int16[4]: previous input, input two back, t, v */
  int16_t *scndBpfMem;
  int16_t *thdBpfMem;
} BEMemStruct;

/* Each returns 0, or -1 for a null block.
 *   earphone, profiles 0..3:      low-passes 186/62, 300/100, 480/160, 750/250 Hz
 *   micro speaker, profiles 0..3: low-passes 750/250, 960/320, 1200/400, 1500/500 Hz and
 *                                 the matching resonator; its state is always attached
 *   mixed, profiles 0..4:         the sets 40, 60, 1200, 1500, 1800: one low-pass run twice and
 *                                 three resonators at 1 : 1.5 : 2; the three resonator states
 *                                 are always attached
 * Every device mode, known or not, gets the two low-pass states. */
ONDRAVA_API int mapCoeff44k_fixed(BEMemStruct *pParameter);
/* As mapCoeff44k_fixed, but mixed profiles 2, 3, 4 take the sets 300, 400, 640. */
ONDRAVA_API int mapCoeff48k_fixed(BEMemStruct *pParameter);
/* As mapCoeff44k_fixed without the mixed mode: device mode 2 gets the two
 * low-pass states and nothing else. The four are the same function. */
ONDRAVA_API int mapCoeff32k_fixed(BEMemStruct *pParameter);
ONDRAVA_API int mapCoeff24k_fixed(BEMemStruct *pParameter);
ONDRAVA_API int mapCoeff22k_fixed(BEMemStruct *pParameter);
ONDRAVA_API int mapCoeff16k_fixed(BEMemStruct *pParameter);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_BASS_ENHANCEMENT_ALG_H */
