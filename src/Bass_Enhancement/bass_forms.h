// The forms of the bass enhancement's mixed kernel (the one both output-mode
// presets run) and the family's table of them. The portable form is the
// kernel as OndravaBE_arm9e.cpp defines it; the AVX2 form gives the same
// samples and leaves the same state for every block and frame, and hands the
// blocks it was not written for to the portable one. Its work memory is on
// the stack: nothing it writes is shared with another family.
#ifndef ONDRAVA_BASS_FORMS_H
#define ONDRAVA_BASS_FORMS_H

#include "bass_enhancement_alg.h"
#include "forms.h"

namespace ondrava::bass {

void mixed_portable(BEMemStruct *p);
void mixed_avx2(BEMemStruct *p);

struct Forms {
  const char *form;
  void (*mixed)(BEMemStruct *p);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::bass

#endif  // ONDRAVA_BASS_FORMS_H
