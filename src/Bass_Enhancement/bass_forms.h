// The forms of the bass enhancement's mixed kernel (the one both output-mode
// presets run). The portable form is the kernel as OndravaBE_arm9e.cpp
// defines it; the fast form gives the same samples and leaves the same state
// for every block it accepts (mixed_ready), and hands any other call to the
// portable form.
#ifndef ONDRAVA_BASS_FORMS_H
#define ONDRAVA_BASS_FORMS_H

#include "bass_enhancement_alg.h"

namespace ondrava::bass {

void mixed_portable(BEMemStruct *p);
void mixed_avx2(BEMemStruct *p);

}  // namespace ondrava::bass

#endif  // ONDRAVA_BASS_FORMS_H
