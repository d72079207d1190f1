/* Equalizer coefficient selection: copies, for each band, the ready-made
 * coefficient record of the band's gain from the table of the current rate. */
#ifndef ONDRAVA_MOD_H
#define ONDRAVA_MOD_H

#include <stdint.h>

#include "eq8_arm9e.h"
#include "ondrava_export.h"
#include "ondravaeq8.h"

ONDRAVA_BEGIN_DECLS

/* Results of ModCoeff, checked in this order. */
enum {
  ONDRAVA_EQ_ERR_NULL_EQMEM = -3,    /* the block is null */
  ONDRAVA_EQ_ERR_NULL_INTERNAL = -4, /* the internal state is null */
  ONDRAVA_EQ_ERR_RATE = -6,          /* EQSampleRate is not 0..6 */
  ONDRAVA_EQ_ERR_GAIN_BAND0 = -7,    /* EQInfo[b] outside -12..+12: -7 - b, first band decides */
  ONDRAVA_EQ_ERR_GAIN_BAND7 = -14,
  ONDRAVA_EQ_ERR_MODE = -15,     /* EQMode is not 0..15 */
  ONDRAVA_EQ_ERR_NULL_TABLE = -5 /* the table chosen for the rate and mode is null */
};

/* Reads EQSampleRate, EQInfo and EQMode of EQMem and writes the eight
 * pEQ8FilterCoeff_fixed records of stEQinternal: entry (EQInfo[b] + 12) * 8 + b
 * of the table of the rate (code 6 takes the 44100 Hz table), from the ROCK
 * set for mode 1 and the plain set otherwise. Each table has 200 entries.
 * Nothing is written unless every check passes. */
ONDRAVA_API int ModCoeff(const EQMemStruct *EQMem, EQintStruct *stEQinternal,
                         const sEqFilterCoefficients_fixed *eqiircf_48000_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_44100_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_32000_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_24000_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_22050_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_16000_fixed,
                         const sEqFilterCoefficients_fixed *eqiircf_48000_fixed_ROCK,
                         const sEqFilterCoefficients_fixed *eqiircf_44100_fixed_ROCK,
                         const sEqFilterCoefficients_fixed *eqiircf_32000_fixed_ROCK,
                         const sEqFilterCoefficients_fixed *eqiircf_24000_fixed_ROCK,
                         const sEqFilterCoefficients_fixed *eqiircf_22050_fixed_ROCK,
                         const sEqFilterCoefficients_fixed *eqiircf_16000_fixed_ROCK);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_MOD_H */
