// The forms of the late-reverb network, for the arguments late_reverb
// takes, and the reverb's table of them. They give the same samples and
// leave the same record and lines; the fast form's work memory is the
// caller's scratch.
#ifndef REVERB_FORMS_H
#define REVERB_FORMS_H

#include <cstdint>

#include "forms.h"
#include "reverb_network.h"

namespace ondrava::reverb {

void late_reverb_portable(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed, Scratch &scratch);
void late_reverb_avx2(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed, Scratch &scratch);

struct Forms {
  const char *form;
  void (*late_reverb)(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed, Scratch &scratch);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::reverb

#endif  // REVERB_FORMS_H
