/* Wah-wah: each channel through a resonant band-pass whose centre steps once
 * per frame through a table of the rate, mixed with the dry signal (about
 * 2 * band-pass + 0.7 * dry). At 44100 Hz the resonance moves between about
 * 90 Hz and 1.9 kHz and one pass through the table takes 11 frames, so the
 * sweep speed follows the frame length.
 *
 * init_whawha_para selects the tables of the record's sampling-rate code and
 * clears the filters; exe_whawha then processes one frame per call. Frames
 * count sample pairs: a frame of n pairs reads and writes 2n interleaved
 * values. The filters and the sweep are one instance in the library. */
#ifndef ONDRAVA_WHAWHA_H
#define ONDRAVA_WHAWHA_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

typedef struct {
  int16_t SamplingRate; /* code: 1 = 44100, 2 = 32000, 3 = 24000, 4 = 22050, 5 = 16000 Hz;
                           0 and any other code take the 44100 Hz tables */
} sWhawhaParameter;

/* Per rate: {band-pass gain, pole term} in Q14, and the sweep of the first
 * feedback coefficient, one value per frame. The 48000 Hz pair is selected
 * by no code. */
ONDRAVA_API extern const int16_t bpf_coeff_48000_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_48000_vari[12];
ONDRAVA_API extern const int16_t bpf_coeff_44100_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_44100_vari[11];
ONDRAVA_API extern const int16_t bpf_coeff_32000_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_32000_vari[8];
ONDRAVA_API extern const int16_t bpf_coeff_24000_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_24000_vari[6];
ONDRAVA_API extern const int16_t bpf_coeff_22050_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_22050_vari[11];
ONDRAVA_API extern const int16_t bpf_coeff_16000_cons[2];
ONDRAVA_API extern const int16_t bpf_coeff_16000_vari[11];
/* Sweep lengths by rate code (code 0 uses entry 1). */
ONDRAVA_API extern const int16_t coeffn_array[6];

/* Returns 0; a null record returns -1 and changes nothing. */
ONDRAVA_API int init_whawha_para(const sWhawhaParameter *whapara);
/* Processes frameLength pairs from inpcm into outpcm (which may be inpcm);
 * whapara is not read and may be null. Returns 0, or -1 without touching
 * anything (the sweep included) when a buffer is null, frameLength is 0 or
 * less, or init_whawha_para has never run. */
ONDRAVA_API int exe_whawha(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
                           const sWhawhaParameter *whapara);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_WHAWHA_H */
