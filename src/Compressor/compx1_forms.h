// The forms of the compressor's two frame passes and the table through which
// compx1.cpp calls them. Each takes whole sample pairs; `pairs` may be 0. The
// fast forms write nothing but the frame and the state they are given (their
// work memory is on the stack), so every module's compressor runs them at
// once with any other.
#ifndef COMPX1_FORMS_H
#define COMPX1_FORMS_H

#include <cstdint>

#include "forms.h"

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

struct Forms {
  const char *form;
  int32_t (*follow_envelope)(const int16_t *buf, int pairs, int32_t *env, int16_t att, int16_t dec);
  void (*apply_gain)(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                     int32_t *gain, int16_t out_scale);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::comp

#endif  // COMPX1_FORMS_H
