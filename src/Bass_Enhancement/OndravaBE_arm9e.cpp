// Bass enhancement kernels: the two one-pole low-passes, the envelope and
// integrator that make the level-dependent gain, the coupled-form resonators
// and the output stage, composed per device mode.
//
// Every sum is a plain 32-bit one that wraps (wrap_add32 and friends where a
// sum can leave 32 bits; the envelope and integrator sums are bounded), every
// shift right is arithmetic, and every 16-bit store keeps the low 16 bits.
#include "OndravaBE_arm9e.h"

#include "bass_forms.h"
#include "bass_state.h"
#include "ondrava_fixed.h"

namespace ondrava::bass {

BassStaticMem BE_STATIC_MEM = {0, 0, 0};

namespace {

// Envelope: a louder input closes 1 - 29256/32768 of the distance per
// sample, a quieter one 1 - 32756/32768.
constexpr int16_t KATTACK_44K = 29256;
constexpr int16_t KDECAY_44K = 32756;
// Integrator: target of level^2 * I^3 (in the loop's scaling), loop gain
// (Q15) and upper limit; there is no lower limit.
constexpr int32_t KINTERGRATION_CONSTANT = 727;
constexpr int16_t KFEEDBACK_CONSTANT = 655;
constexpr int32_t KINTERGRATION_LIMIT = 32767;

// y[n] = (b x[n] + b x[n-1] + a y[n-1]) / 32768, rounded, in the form
// y = (m + 2bx + 32768) >> 16, m = 2bx + 2ay. Element 1 of the record is b
// again and is not read.
struct OnePole {
  int16_t b, a;
  int32_t m;

  OnePole(const int16_t *coeff, int32_t state) : b(coeff[0]), a(coeff[2]), m(state) {}

  int16_t step(int16_t x) {
    const int32_t p = wrap_shl32(mul_16x16(x, b), 1);
    const int16_t y = hi16(wrap_add32(wrap_add32(m, p), 32768));
    m = wrap_add32(p, wrap_shl32(mul_16x16(y, a), 1));
    return y;
  }
};

// Coupled-form band-pass: the pair (t, v) is rotated by atan2(c2, c1) and
// scaled by sqrt(c1^2 + c2^2) / 32768 each sample, and excited by
// c0 (x[n] - x[n-2]). Only v carries error feedback, through the one
// rounding error that all resonators share.
struct Resonator {
  int16_t c0, c1, c2;
  int16_t x1, x2, t, v;  // state [0] previous input, [1] two back, [2] t, [3] v

  Resonator(const int16_t *coeff, const int16_t *state)
      : c0(coeff[0]),
        c1(coeff[1]),
        c2(coeff[2]),
        x1(state[0]),
        x2(state[1]),
        t(state[2]),
        v(state[3]) {}

  void store(int16_t *state) const {
    state[0] = x1;
    state[1] = x2;
    state[2] = t;
    state[3] = v;
  }

  int16_t step(int32_t x, int32_t &round_err) {
    const int16_t xs = lo16(x);
    int32_t acc = wrap_sub32(mul_16x16(xs, c0), mul_16x16(c0, x2));
    x2 = x1;
    x1 = xs;
    acc = wrap_sub32(wrap_add32(acc, mul_16x16(c1, t)), mul_16x16(c2, v));
    const int16_t t_old = t, v_old = v;
    t = lo16(wrap_add32(acc, 16384) >> 15);
    const int32_t u = wrap_sub32(
        wrap_shl32(wrap_add32(mul_16x16(v_old, c1), mul_16x16(t_old, c2)), 1), round_err);
    v = hi16(wrap_add32(u, 32768));
    round_err = wrap_sub32(wrap_shl32(v, 16), u);
    return v;
  }
};

// The fast envelope of the driving signal e and the integrator that is the
// gain; step() returns the gained signal h = I e / 2048, rounded.
struct LevelGain {
  int16_t level, integrator;

  int32_t step(int32_t e) {
    const int32_t magnitude = e < 0 ? -e : e;
    const int32_t d = magnitude - level;
    const int32_t lv = d > 0 ? magnitude - ((mul_16x16(lo16(d), KATTACK_44K) + 16384) >> 15)
                             : magnitude + ((mul_16x16(lo16(-d), KDECAY_44K) + 16384) >> 15);
    level = lo16(lv);

    const int16_t i_old = integrator;
    const int32_t a1 = (mul_16x16(level, i_old) + 16384) >> 15;
    const int32_t a2 = (mul_16x16(lo16(a1), lo16(a1)) + 512) >> 10;
    const int32_t a3 = (mul_16x16(lo16(a2), i_old) + 512) >> 10;
    int32_t i_new =
        i_old + ((mul_16x16(KFEEDBACK_CONSTANT, lo16(KINTERGRATION_CONSTANT - a3)) + 16384) >> 15);
    if (i_new > KINTERGRATION_LIMIT) i_new = KINTERGRATION_LIMIT;
    integrator = lo16(i_new);

    // The gain of this sample, before its 16-bit store.
    const int32_t g = wrap_shl32(mul_16x16(lo16(i_new >> 1), lo16(e)), 6);
    return wrap_add32(g, 32768) >> 16;
  }
};

// x - s - o with o the enhancement w weighted by the Q15 gain; stored as the
// low 16 bits.
inline int16_t output(int16_t x, int32_t s, int32_t w, int16_t gain) {
  const int32_t o = (mul_16x16(lo16(w), gain) + 16384) >> 15;
  return lo16(wrap_sub32(wrap_sub32(x, s), o));
}

template <int16_t Kind>
void run_kernel(BEMemStruct *p) {
  if (!kernel_ready(p, Kind)) return;
  const int16_t *in = p->InBuf;
  int16_t *out = p->OutBuf;
  const int len = p->FrameLength;
  const int16_t gain = p->Gain;

  OnePole rough(p->roughOnepoleLpfCoeff, *p->roughOnepoleFilterMem);
  OnePole bass(p->bassExtractingLpfCoeff, *p->bassExtractingFilterMem);
  LevelGain level_gain{BE_STATIC_MEM.FasdLevel_fixed, BE_STATIC_MEM.Integrator_fixed};
  int32_t round_err = BE_STATIC_MEM.RoundErr;
  // Only the micro-speaker and mixed kernels read resonator records.
  const int16_t kUnused[4] = {};
  Resonator r1(Kind != kEarphone ? p->fstBpfCoeff : kUnused,
               Kind != kEarphone ? p->fstBpfMem : kUnused);
  Resonator r2(Kind == kMixed ? p->scndBpfCoeff : kUnused,
               Kind == kMixed ? p->scndBpfMem : kUnused);
  Resonator r3(Kind == kMixed ? p->thdBpfCoeff : kUnused, Kind == kMixed ? p->thdBpfMem : kUnused);

  for (int k = 0; k + 1 < len; k += 2) {
    const int16_t x_l = in[k], x_r = in[k + 1];
    const int16_t mono = narrow_16((x_l + x_r) >> 1);
    const int16_t y1 = rough.step(mono);
    const int16_t y2 = bass.step(y1);
    int32_t w, s;
    if constexpr (Kind == kMixed) {
      // Three bands of the bass, in this order for the shared rounding error.
      int32_t e = r1.step(y2, round_err);
      e += r2.step(y2, round_err);
      e += r3.step(y2, round_err);
      w = level_gain.step(e);
      s = y1 >> 1;
    } else {
      const int32_t h = level_gain.step(y2);
      w = Kind == kMicroSpeaker ? r1.step(h, round_err) : h;
      s = y1;
    }
    out[k] = output(x_l, s, w, gain);
    out[k + 1] = output(x_r, s, w, gain);
  }
  if (len % 2 != 0) out[len - 1] = in[len - 1];

  *p->roughOnepoleFilterMem = rough.m;
  *p->bassExtractingFilterMem = bass.m;
  BE_STATIC_MEM.FasdLevel_fixed = level_gain.level;
  BE_STATIC_MEM.Integrator_fixed = level_gain.integrator;
  BE_STATIC_MEM.RoundErr = round_err;
  if constexpr (Kind != kEarphone) r1.store(p->fstBpfMem);
  if constexpr (Kind == kMixed) {
    r2.store(p->scndBpfMem);
    r3.store(p->thdBpfMem);
  }
}

}  // namespace

void mixed_portable(BEMemStruct *p) { run_kernel<kMixed>(p); }

bool kernel_ready(const BEMemStruct *p, int16_t device_mode) {
  if (p == nullptr || p->InBuf == nullptr || p->OutBuf == nullptr || p->FrameLength < 1 ||
      p->roughOnepoleLpfCoeff == nullptr || p->bassExtractingLpfCoeff == nullptr ||
      p->roughOnepoleFilterMem == nullptr || p->bassExtractingFilterMem == nullptr) {
    return false;
  }
  switch (device_mode) {
    case kEarphone:
      return true;
    case kMicroSpeaker:
      return p->fstBpfCoeff != nullptr && p->fstBpfMem != nullptr;
    case kMixed:
      return p->fstBpfCoeff != nullptr && p->fstBpfMem != nullptr && p->scndBpfCoeff != nullptr &&
             p->scndBpfMem != nullptr && p->thdBpfCoeff != nullptr && p->thdBpfMem != nullptr;
    default:
      return false;
  }
}

}  // namespace ondrava::bass

using namespace ondrava::bass;

extern "C" void OndravaBEearphoneExe(BEMemStruct *p) { run_kernel<kEarphone>(p); }

extern "C" void OndravaBEMicroSpkExe(BEMemStruct *p) { run_kernel<kMicroSpeaker>(p); }

extern "C" void OndravaBEMixedExe(BEMemStruct *p) { kernels->mixed(p); }
