// Biquad cascade, NEON form: a wavefront over every section and channel.
//
// The layout and the schedule are those of the AVX2 form (x86/eq8_avx2.cpp):
// each of the 2 x S chains has a 32-bit lane, four sections of one channel to
// a register; at step t the lane of section s works on sample t - 2s and
// takes its input from the neighbouring lane's output of two steps before.
// NEON has the saturating 32-bit additions of the scalar step, so every step
// is the portable one, operation for operation, on four lanes.
#include <arm_neon.h>

#include <cstring>

#include "eq8_forms.h"
#include "forms_util.h"
#include "ondrava_fixed.h"

namespace ondrava::eq {
namespace {

struct Lanes {
  int32x4_t x1, x2, y1, y2, e;
};

struct Coefficients {
  int32x4_t b0, b1, b2, a1, a2;
};

// One step of four lanes for their inputs x.
inline void step(Lanes &s, int32x4_t x, const Coefficients &c) {
  int32x4_t a = vmulq_s32(x, c.b0);
  a = vmlaq_s32(a, s.x1, c.b1);
  a = vmlaq_s32(a, s.x2, c.b2);
  a = vmlaq_s32(a, s.y1, c.a1);
  a = vmlaq_s32(a, s.y2, c.a2);
  a = vqaddq_s32(a, a);
  const int32x4_t t = vqaddq_s32(s.e, vqaddq_s32(a, a));
  const int32x4_t y = vshrq_n_s32(vqaddq_s32(t, vdupq_n_s32(32768)), 16);
  s.e = vsubq_s32(t, vshlq_n_s32(y, 16));
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
}

inline void hold(Lanes &s, const Lanes &before, uint32x4_t held) {
  s.x1 = vbslq_s32(held, before.x1, s.x1);
  s.x2 = vbslq_s32(held, before.x2, s.x2);
  s.y1 = vbslq_s32(held, before.y1, s.y1);
  s.y2 = vbslq_s32(held, before.y2, s.y2);
  s.e = vbslq_s32(held, before.e, s.e);
}

template <int kSections>
struct Wavefront {
  static constexpr size_t kRegs = (kSections + 3) / 4;  // per channel
  static constexpr int kDelay = 2 * (kSections - 1);
  static constexpr int kLast = kSections - 1;
  static constexpr size_t kOutReg = kLast / 4;
  static constexpr int kOutLane = kLast % 4;

  Coefficients c[kRegs];
  Lanes s[2][kRegs];
  int32x4_t made1[2][kRegs], made2[2][kRegs];  // outputs one and two steps ago
  int32x4_t doubled_section[kRegs];            // 2 s of each lane

  void load(const sEqFilterCoefficients_fixed *coef, const sEqBuffer_fixed *hist, int stride) {
    for (size_t r = 0; r < kRegs; ++r) {
      int32_t b0[4], b1[4], b2[4], a1[4], a2[4], sec[4];
      int32_t x1[2][4], x2[2][4], y1[2][4], y2[2][4], e[2][4];
      for (int j = 0; j < 4; ++j) {
        const int sc = 4 * static_cast<int>(r) + j;
        sec[j] = 2 * sc;
        const bool used = sc < kSections;
        const sEqFilterCoefficients_fixed k = used ? coef[sc] : sEqFilterCoefficients_fixed{};
        b0[j] = wrap_16(k.b0);
        b1[j] = wrap_16(k.b1);
        b2[j] = wrap_16(k.b2);
        a1[j] = wrap_16(k.a1);
        a2[j] = wrap_16(k.a2);
        for (int ch = 0; ch < 2; ++ch) {
          const sEqBuffer_fixed h = used ? hist[ch * stride + sc] : sEqBuffer_fixed{};
          x1[ch][j] = h.x[0];
          x2[ch][j] = h.x[1];
          y1[ch][j] = h.y_hi[0];
          y2[ch][j] = h.y_hi[1];
          e[ch][j] = h.roundErr;
        }
      }
      c[r] = {vld1q_s32(b0), vld1q_s32(b1), vld1q_s32(b2), vld1q_s32(a1), vld1q_s32(a2)};
      doubled_section[r] = vld1q_s32(sec);
      for (int ch = 0; ch < 2; ++ch) {
        s[ch][r] = {vld1q_s32(x1[ch]), vld1q_s32(x2[ch]), vld1q_s32(y1[ch]), vld1q_s32(y2[ch]),
                    vld1q_s32(e[ch])};
        made1[ch][r] = s[ch][r].y1;
        made2[ch][r] = s[ch][r].y2;
      }
    }
  }

  void store(sEqBuffer_fixed *hist, int stride) const {
    for (size_t r = 0; r < kRegs; ++r) {
      for (int ch = 0; ch < 2; ++ch) {
        int32_t x1[4], x2[4], y1[4], y2[4], e[4];
        vst1q_s32(x1, s[ch][r].x1);
        vst1q_s32(x2, s[ch][r].x2);
        vst1q_s32(y1, s[ch][r].y1);
        vst1q_s32(y2, s[ch][r].y2);
        vst1q_s32(e, s[ch][r].e);
        for (int j = 0; j < 4; ++j) {
          const int sc = 4 * static_cast<int>(r) + j;
          if (sc >= kSections) continue;
          sEqBuffer_fixed &h = hist[ch * stride + sc];
          h.x[0] = narrow_16(x1[j]);
          h.x[1] = narrow_16(x2[j]);
          h.y_hi[0] = narrow_16(y1[j]);
          h.y_hi[1] = narrow_16(y2[j]);
          h.roundErr = e[j];
        }
      }
    }
  }

  // Step t with the frame's pair for sample t; with `edges`, lanes whose
  // sample t - 2 s lies outside the frame are held. Writes the output pair.
  void advance(int t, const int16_t *input_pair, int pairs, bool edges, int16_t *output_pair) {
    for (int ch = 0; ch < 2; ++ch) {
      int32x4_t x[kRegs];
      x[0] = vextq_s32(vdupq_n_s32(input_pair[ch]), made2[ch][0], 3);
      if constexpr (kRegs > 1) x[1] = vextq_s32(made2[ch][0], made2[ch][1], 3);
      for (size_t r = 0; r < kRegs; ++r) {
        const Lanes before = s[ch][r];
        step(s[ch][r], x[r], c[r]);
        made2[ch][r] = made1[ch][r];
        made1[ch][r] = s[ch][r].y1;
        if (edges) {
          const int32x4_t n = vsubq_s32(vdupq_n_s32(t), doubled_section[r]);
          const uint32x4_t held =
              vorrq_u32(vcltq_s32(n, vdupq_n_s32(0)), vcgtq_s32(n, vdupq_n_s32(pairs - 1)));
          hold(s[ch][r], before, held);
        }
      }
      output_pair[ch] = narrow_16(vgetq_lane_s32(made1[ch][kOutReg], kOutLane));
    }
  }
};

const int16_t zero_pair[2] = {0, 0};

template <int kSections>
void cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
             sEqBuffer_fixed *hist, int stride) {
  using W = Wavefront<kSections>;
  W w;
  w.load(coef, hist, stride);
  // Step t reads sample t and writes the outputs of sample t - kDelay, which
  // it has read before.
  const int steps = pairs + W::kDelay;
  int16_t discard[2];
  for (int t = 0; t < steps; ++t) {
    const bool edges = t < W::kDelay || t >= pairs;
    const int16_t *in = t < pairs ? buf + 2 * t : zero_pair;
    int16_t *out = t >= W::kDelay ? buf + 2 * (t - W::kDelay) : discard;
    w.advance(t, in, pairs, edges, out);
  }
  // Every lane is now held at the state after its last sample.
  w.store(hist, stride);
}

}  // namespace

void biquad_cascade_neon(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections) {
  if (pairs <= 0 || sections < 1 || sections > kBands) return;
  // The equalizer runs eight sections, the single-section kernels one; other
  // counts, which no module runs, keep the portable form.
  forms::fast_or_portable<1, kBands>(
      cascade_apart(buf, pairs, coef, hist, stride, sections), sections,
      [&]<int kSections>() { cascade<kSections>(buf, pairs, coef, hist, stride); },
      [&] { biquad_cascade_portable(buf, pairs, coef, hist, stride, sections); });
}

}  // namespace ondrava::eq
