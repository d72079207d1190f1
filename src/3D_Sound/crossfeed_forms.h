// The forms of the cross-feed FIR pair, for arguments crossfeed::run
// accepts, and the table through which it calls them. They give the same
// samples and leave the same working buffer; the fast forms write their work
// memory into the caller's scratch and nothing else of their own.
#ifndef ONDRAVA_CROSSFEED_FORMS_H
#define ONDRAVA_CROSSFEED_FORMS_H

#include <cstdint>

#include "crossfeed_fir.h"
#include "forms.h"

namespace ondrava::crossfeed {

void run_portable(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
                  int32_t len, int taps, DiffGain gain, Scratch &scratch);
void run_avx2(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
              int32_t len, int taps, DiffGain gain, Scratch &scratch);
void run_neon(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
              int32_t len, int taps, DiffGain gain, Scratch &scratch);

struct Forms {
  const char *form;
  void (*crossfeed)(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
                    int32_t len, int taps, DiffGain gain, Scratch &scratch);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::crossfeed

#endif  // ONDRAVA_CROSSFEED_FORMS_H
