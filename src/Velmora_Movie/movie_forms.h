// The forms of the up/down-mix's FIR kernels (the table in kernels.h chooses
// one), for arguments the exported kernels have accepted.
#ifndef ONDRAVA_MOVIE_FORMS_H
#define ONDRAVA_MOVIE_FORMS_H

#include <cstdint>

namespace ondrava::movie {

// The front pair: the frame's (sum, difference) pairs appended to `state`
// after its 31 history pairs, the two 32-tap filters, round_hi16 of their
// saturated sum and difference, and the last 31 pairs kept.
void front_fir_portable(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                        const int16_t *diff_taps, int16_t *state, int32_t len);
void front_fir_avx2(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);
void front_fir_neon(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);

// The 16-tap filter over in[0], in[2], ... appended to `state` after its
// `history` values: lo16(sum >> shift) times the Q15 gain, rounded; the last
// `history` values kept.
void mono_fir16_portable(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                         int32_t pairs, int32_t history, int shift, int16_t gain);
void mono_fir16_avx2(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);
void mono_fir16_neon(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);

}  // namespace ondrava::movie

#endif  // ONDRAVA_MOVIE_FORMS_H
