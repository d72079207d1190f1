// The forms of the music clarity's full variant over one frame, and the
// clarity's table of them: the same samples, states and work buffers as its
// sections run one after another. For a record whose frame length is valid,
// with the frame's input and output the same buffer or apart. Only the
// clarity runs them; the fast form's work memory is on the stack.
#ifndef ONDRAVA_CLARITY_FORMS_H
#define ONDRAVA_CLARITY_FORMS_H

#include <cstdint>

#include "MusicClarity.h"
#include "forms.h"

namespace ondrava::clarity {

void full_variant_portable(const int16_t *input, int16_t *output, stClarity_fixed &c);
void full_variant_avx2(const int16_t *input, int16_t *output, stClarity_fixed &c);

struct Forms {
  const char *form;
  void (*clarity_full)(const int16_t *input, int16_t *output, stClarity_fixed &c);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::clarity

#endif  // ONDRAVA_CLARITY_FORMS_H
