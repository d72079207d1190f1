/* Output compressor: the control block every effect module embeds and the
 * exported functions that configure it and run it over one stereo frame.
 *
 * A frame is interleaved stereo 16-bit PCM processed in place; its length
 * counts the values of both channels. The compressor follows the frame's peak
 * envelope, looks a target gain up in the gain curve chosen by the out-gain
 * setting, and moves a smoothed gain toward it once per sample pair.
 * Out-gains 1..9 add that many dB and hold loud passages about 0.5 dB below
 * full scale, -9..-1 add nothing and hold them that far below full scale, but
 * only once the envelope has settled: the gain follows the envelope frame by
 * frame, so a transient within a frame, or the first frames of a loud passage,
 * can still reach full scale (or pass a negative out-gain's limit).
 *
 * The block keeps the frame length, the rate code and the out-gain in 16 bits:
 * each is taken as the low 16 bits of the int passed. A frame length of 32768
 * reads as -32768 and the frame is refused; 65538 reads as 2 and only two
 * values are processed. One call therefore takes at most 32767 values, and a
 * module that hands its frame to the compressor refuses longer frames itself.
 *
 * A block the host owns needs, before its first OndravaCompExe,
 * OndravaCompInit, then OndravaCompOutGainConfig, then
 * OndravaCompSamplingRateConfig, in that order (or OndravaCompConfigALL after
 * OndravaCompInit), and a buffer and a length. OndravaCompInit leaves the
 * curve pointer and the rate factors as they were: in a zeroed block (static
 * storage) the curve is null and OndravaCompExe refuses the frame, but in
 * storage that was never cleared they are garbage that OndravaCompExe cannot
 * tell from a curve and follows. */
#ifndef ONDRAVACOMP_H
#define ONDRAVACOMP_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Compressor state and per-rate parameters. */
typedef struct {
  int32_t l_gain;                    /* smoothed gain, Q27; 0 after init, so frames fade in */
  int16_t env;                       /* peak envelope, linear, full scale 32767 */
  int16_t compBoostCut;              /* copy of the out-gain setting (low 16 bits) */
  int16_t attEnvDetFactor;           /* Q15 envelope weight toward a larger peak */
  int16_t decEnvDetFactor;           /* Q15 envelope weight toward a smaller peak */
  int16_t attCompGainFactor;         /* Q15 gain weight while the target is above the gain */
  int16_t decCompGainFactor;         /* Q15 gain weight while the target is at or below it */
  const int16_t *spEnvBasedDRCCurve; /* first entry of the selected 64-entry curve slice */
} sCompParameter;

/* Compressor block. */
typedef struct {
  int16_t *CompInOutBuf;    /* frame processed in place; not owned */
  int16_t CompFrameLength;  /* values in the frame, both channels; -1 while unset */
  int16_t CompSamplingrate; /* sampling-rate code (low 16 bits); -1 while unset */
  int16_t CompOutGain;      /* out-gain setting (low 16 bits); -1 while unset */
  sCompParameter stCompParameter;
} CompMemStruct;

/* Every function returns 0, or -1 for a null block. */
/* Unconfigured: no buffer, length and codes -1, gain and envelope 0. */
ONDRAVA_API int OndravaCompInit(CompMemStruct *CompMem);
ONDRAVA_API int OndravaCompInoutConfig(CompMemStruct *CompMem, int16_t *pinoutbuf);
/* Keeps the low 16 bits of the length. */
ONDRAVA_API int OndravaCompFrameLengConfig(CompMemStruct *CompMem, int Frame_Length);
/* The low 16 bits select the rate factors; codes other than 0..6 take the
 * 44100 Hz ones. */
ONDRAVA_API int OndravaCompSamplingRateConfig(CompMemStruct *CompMem, int Sampling_rate);
/* The low 16 bits select the curve: -9..-1 limit, 1..9 make-up gain, any
 * other value as 1. */
ONDRAVA_API int OndravaCompOutGainConfig(CompMemStruct *CompMem, int OutGain);
ONDRAVA_API int OndravaCompConfigALL(CompMemStruct *CompMem, int16_t *pinoutbuf, int Frame_Length,
                                     int Sampling_rate, int OutGain);
/* Runs one frame in place, whole pairs only (an odd last value is left).
 * Returns -1 and touches nothing when the block, its buffer or its curve is
 * null, or its frame length (low 16 bits) is not positive. */
ONDRAVA_API int OndravaCompExe(CompMemStruct *CompMem);

ONDRAVA_END_DECLS

#endif /* ONDRAVACOMP_H */
