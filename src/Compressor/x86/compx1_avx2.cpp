#include "compx1_forms.h"
namespace ondrava::comp {
int32_t follow_envelope_avx2(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                             int16_t dec) {
  return follow_envelope_portable(buf, pairs, env, att, dec);
}
void apply_gain_avx2(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                     int32_t *gain, int16_t out_scale) {
  apply_gain_portable(buf, pairs, target, att, dec, gain, out_scale);
}
}  // namespace ondrava::comp
