// The forms of the compressor's two frame passes (the table in kernels.h
// chooses one). Each takes whole sample pairs; `pairs` may be 0.
#ifndef COMPX1_FORMS_H
#define COMPX1_FORMS_H

#include <cstdint>

namespace ondrava::comp {

// The peak envelope over `pairs` pairs, from and back into *env; returns the
// largest value the envelope took after a pair, or 0 if none was larger.
int32_t follow_envelope_portable(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                 int16_t dec);
int32_t follow_envelope_avx2(const int16_t *buf, int pairs, int32_t *env, int16_t att, int16_t dec);

// The smoothed gain *gain moved toward `target` once per pair, applied to both
// samples of the pair in place.
void apply_gain_portable(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                         int32_t *gain, int16_t out_scale);
void apply_gain_avx2(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                     int32_t *gain, int16_t out_scale);

}  // namespace ondrava::comp

#endif  // COMPX1_FORMS_H
