// The spectrum meter's table of forms for its FFT butterflies (glm_state.h
// declares the forms). Only the meter runs them; the fast form writes
// nothing but the meter's work array.
#ifndef GLM_FORMS_H
#define GLM_FORMS_H

#include <cstdint>

#include "forms.h"
#include "glm_state.h"

namespace ondrava::glm {

struct Forms {
  const char *form;
  void (*fft_stages)(int32_t *data);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::glm

#endif  // GLM_FORMS_H
