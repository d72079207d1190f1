/* Up/down-mix of the movie mode: a stereo frame split into sum and
 * difference, three virtual paths built from them (a front pair through two
 * 32-tap FIRs, a centre through a 16-tap FIR on the sum, a surround through a
 * 16-tap FIR on the difference 15 ms later) and folded back into two
 * channels: left = front left + centre + surround, right = front right +
 * centre - surround. Coefficients and delays are chosen per sampling-rate
 * code; the filter histories live in the module's static storage. */
#ifndef ONDRAVA_UPDOWNMIX_H
#define ONDRAVA_UPDOWNMIX_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The up/down-mix parameters. Table pointers are null until the first
 * setUpdownmixPara. */
typedef struct {
  const int16_t *frontFilterCoeffSum;  /* front filter of the sum, Q15, time order, 32 taps */
  const int16_t *frontFilterCoeffDiff; /* front filter of the difference, likewise */
  const int16_t *surFilterCoeff;       /* surround filter, Q15, time order, 16 taps */
  const int16_t *centFiltCoeff;        /* centre filter, Q15, time order, 16 taps */
  const int16_t *lpfCoeff;             /* not used; stays null */
  int16_t *convBuffer;                 /* set to a 4608-value buffer; not used */
  int16_t *filteredBuffer;             /* not used; stays null */
  int32_t *lpfMem;                     /* not used; stays null */
  int16_t convLength;                  /* nominal filter length of the rate; recorded only */
  int16_t processedSamples;            /* values per frame, both channels */
  int16_t crosstalkDelay;              /* recorded only */
  int16_t surdelay;                    /* twice the surround delay in samples */
  int32_t samplingrate;                /* the sampling-rate code as passed */
} sUpdownmixParameter;

/* Clears every filter history and work buffer. Returns 0. */
ONDRAVA_API int initUpdownmix(void);

/* Sets the frame length, the code and the code's tables and delays (codes
 * outside 0 to 5 get the 44100 Hz tables). Returns 0; a null record is left
 * alone. */
ONDRAVA_API int16_t setUpdownmixPara(sUpdownmixParameter *updownmixpara, int16_t stereofInputLength,
                                     int32_t samplingrate);

/* Up/down-mixes one frame of processedSamples values from pin into pout (the
 * two may be the same buffer). centgain and surgain are the Q15 gains of the
 * centre and surround paths. Returns 0; does nothing for a null pointer, a
 * record with a null table, or a frame length that is not an even number
 * from 2 to 4096. The tables are read through the record's pointers, which
 * cannot be checked: a record the host owns must start zeroed (static
 * storage, or = {0}) or be filled by setUpdownmixPara. */
ONDRAVA_API int16_t upDownmix00_7th(const int16_t *pin, int16_t *pout,
                                    const sUpdownmixParameter *updownmixpara, int16_t centgain,
                                    int16_t surgain);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_UPDOWNMIX_H */
