// Output compressor kernels: peak-envelope follower with the curve lookup, and
// the smoothed gain stage.
//
// Scaling and overflow: the envelope moves by round_hi16 of a doubled Q15
// product and the curve position is 126 * envelope saturated to 32 bits. The
// gain state is Q27 and moves by plain (wrapping) 32-bit additions; the output
// is the sample times the Q11 gain, doubled five times with saturation at each
// step and rounded to 16 bits, so it saturates at -32768 and 32767.
#include "compx1.h"

#include "compx1_forms.h"
#include "compx1_step.h"
#include "ondrava_fixed.h"

using namespace ondrava;
using namespace ondrava::comp;

namespace {

// One step per whole sample pair: a length below 2 processes nothing.
constexpr int pairs_of(int16_t len) { return len > 1 ? len / 2 : 0; }

}  // namespace

namespace ondrava::comp {

int32_t follow_envelope_portable(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                 int16_t dec) {
  int32_t e = *env;
  int32_t emax = 0;
  for (int i = 0; i < 2 * pairs; i += 2) {
    e = envelope_step(e, pair_magnitude(buf[i], buf[i + 1]), att, dec);
    if (e > emax) emax = e;
  }
  *env = e;
  return emax;
}

// A step that leaves the gain where it was leaves it there for good: the
// target is the same for the whole frame. From then on the frame takes that
// one gain, without the steps.
void apply_gain_portable(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                         int32_t *gain, int16_t out_scale) {
  int32_t l = *gain;
  int i = 0;
  for (; i < 2 * pairs; i += 2) {
    const int32_t next = gain_step(l, target, att, dec);
    if (next == l) break;
    l = next;
    const int16_t gq = applied_gain(l, out_scale);
    buf[i] = gained_sample(buf[i], gq);
    buf[i + 1] = gained_sample(buf[i + 1], gq);
  }
  const int16_t rest = applied_gain(l, out_scale);
  for (; i < 2 * pairs; ++i) buf[i] = gained_sample(buf[i], rest);
  *gain = l;
}

}  // namespace ondrava::comp

extern "C" int searchPeakCompGain(const int16_t *buf, int16_t len, int16_t *envPtr,
                                  const int16_t *curve, int16_t attEnv, int16_t decEnv) {
  if (buf == nullptr || envPtr == nullptr || curve == nullptr) {
    return 0;
  }
  int32_t e = *envPtr;
  const int32_t emax = comp::kernels->follow_envelope(buf, pairs_of(len), &e, attEnv, decEnv);
  *envPtr = lo16(e);

  // Position on the curve in 1/65536 entry: 126 * envelope. An envelope whose
  // low half reads negative (only reachable with factors above one half) is
  // taken as the top of the curve, so the lookup stays inside the slice.
  int16_t peak = lo16(emax);
  if (peak < 0) {
    peak = INT16_MAX;
  }
  const int32_t q = mul_16x16(peak, 63);
  const int32_t x = sat_add32(q, q);
  const int32_t k = x >> 16;
  const int16_t fr = narrow_16((x & 0xFFFF) >> 1);
  const int32_t a = mac_16x16(mul_16x16(fr, curve[k + 1]), curve[k], narrow_16(32767 - fr));
  return sat_add32(a, a);
}

extern "C" int SimplifiedDRC_LinEnvBasedFrameByFrame2(int16_t *buf, int16_t len, int32_t G,
                                                      int16_t attGain, int16_t decGain,
                                                      int32_t *gainPtr, int16_t outScale) {
  if (buf == nullptr || gainPtr == nullptr) {
    return 0;
  }
  comp::kernels->apply_gain(buf, pairs_of(len), G, attGain, decGain, gainPtr, outScale);
  return 0;
}
