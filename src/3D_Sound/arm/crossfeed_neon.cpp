#include "crossfeed_fir.h"
namespace ondrava::crossfeed {
void run_neon(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
              int32_t len, int taps, DiffGain gain) {
  run_portable(frame, filter_d, filter_c, mid, len, taps, gain);
}
}  // namespace ondrava::crossfeed
