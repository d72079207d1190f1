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
#include "kernels.h"
#include "ondrava_fixed.h"

using namespace ondrava;

namespace {

constexpr int32_t magnitude(int16_t s) { return s < 0 ? -static_cast<int32_t>(s) : s; }

// One step per whole sample pair: a length below 2 processes nothing.
constexpr int pairs_of(int16_t len) { return len > 1 ? len / 2 : 0; }

}  // namespace

namespace ondrava::comp {

int32_t follow_envelope_portable(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                 int16_t dec) {
  int32_t e = *env;
  int32_t emax = 0;
  for (int i = 0; i < 2 * pairs; i += 2) {
    const int32_t ml = magnitude(buf[i]);
    const int32_t mr = magnitude(buf[i + 1]);
    const int32_t m = ml > mr ? ml : mr;
    const int32_t d = wrap_sub32(m, e);
    const int16_t f = d > 0 ? att : dec;
    // The low half of d enters as a signed value: a rise of exactly 32768
    // reads as -32768 and moves the envelope down.
    const int32_t p = mul_16x16(f, lo16(d));
    e = wrap_add32(e, round_hi16(sat_add32(p, p)));
    if (e > emax) {
      emax = e;
    }
  }
  *env = e;
  return emax;
}

void apply_gain_portable(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                         int32_t *gain, int16_t out_scale) {
  int32_t l = *gain;
  for (int i = 0; i < 2 * pairs; i += 2) {
    const int32_t d = wrap_sub32(target, l);
    const int16_t f = d > 0 ? att : dec;
    const int32_t h = mul_16x16(hi16(d), f);
    const int32_t u = sat_add32(h, h);
    const int32_t v = mul_16x16(lo16(d), f) >> 15;
    l = wrap_add32(wrap_add32(l, u), 2 * v);

    const int32_t w = mul_16x16(hi16(l), out_scale);
    const int16_t gq = round_hi16(sat_add32(w, w));
    for (int c = 0; c < 2; ++c) {
      int32_t y = mul_16x16(buf[i + c], gq);
      for (int k = 0; k < 4; ++k) {
        y = sat_add32(y, y);
      }
      buf[i + c] = round_hi16(sat_add32(y, y));
    }
  }
  *gain = l;
}

}  // namespace ondrava::comp

extern "C" int searchPeakCompGain(const int16_t *buf, int16_t len, int16_t *envPtr,
                                  const int16_t *curve, int16_t attEnv, int16_t decEnv) {
  if (buf == nullptr || envPtr == nullptr || curve == nullptr) {
    return 0;
  }
  int32_t e = *envPtr;
  const int32_t emax = kernels::active->follow_envelope(buf, pairs_of(len), &e, attEnv, decEnv);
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
  const int16_t fr = static_cast<int16_t>((x & 0xFFFF) >> 1);
  const int32_t a =
      mac_16x16(mul_16x16(fr, curve[k + 1]), curve[k], static_cast<int16_t>(32767 - fr));
  return sat_add32(a, a);
}

extern "C" int SimplifiedDRC_LinEnvBasedFrameByFrame2(int16_t *buf, int16_t len, int32_t G,
                                                      int16_t attGain, int16_t decGain,
                                                      int32_t *gainPtr, int16_t outScale) {
  if (buf == nullptr || gainPtr == nullptr) {
    return 0;
  }
  kernels::active->apply_gain(buf, pairs_of(len), G, attGain, decGain, gainPtr, outScale);
  return 0;
}
