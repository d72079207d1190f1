// Movie mode: record layouts; the up/down-mix, deep-bass and widening paths
// against a plain restatement in 64-bit arithmetic and against the quoted
// responses; the acoustic properties measured on the output (surround delay,
// resonator peaks, widening delay, crossover sections); the set-up rules and
// the module end to end through its compressor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Ondrava3DSound_arm9e.h"
#include "OndravaVLMV.h"
#include "OndravaVLMV_arm9e.h"
#include "eq8_arm9e.h"
#include "forms.h"
#include "movie_forms.h"
#include "movie_state.h"
#include "ondravacomp.h"
#include "reference.h"
#include "stream.h"
#include "updownmix.h"
#include "woofermix.h"

// Record layouts as a C host sees them.
constexpr size_t kP = sizeof(void *);
// The pointers come first and the 16-bit members follow without gaps, so offsets can be written as
// multiples of kP. With 8-byte pointers the frame length sits at 16, the mode at 20 and the record
// ends at 24; with 4-byte pointers these are 8, 12 and 16. Reordering or widening a member breaks
// callers built against the C layout, and these lines then stop the build.
static_assert(std::is_standard_layout_v<OndravaVLMVMemStruct>);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVInBuf) == 0);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVOutBuf) == kP);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVFrameLength) == 2 * kP);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVSamplingRate) == 2 * kP + 2);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVMode) == 2 * kP + 4);
static_assert(offsetof(OndravaVLMVMemStruct, OndravaVLMVOutputMode) == 2 * kP + 6);
static_assert(sizeof(OndravaVLMVMemStruct) == 2 * kP + 8);
static_assert(std::is_standard_layout_v<sUpdownmixParameter>);
static_assert(offsetof(sUpdownmixParameter, frontFilterCoeffSum) == 0);
static_assert(offsetof(sUpdownmixParameter, frontFilterCoeffDiff) == kP);
static_assert(offsetof(sUpdownmixParameter, surFilterCoeff) == 2 * kP);
static_assert(offsetof(sUpdownmixParameter, centFiltCoeff) == 3 * kP);
static_assert(offsetof(sUpdownmixParameter, lpfCoeff) == 4 * kP);
static_assert(offsetof(sUpdownmixParameter, convBuffer) == 5 * kP);
static_assert(offsetof(sUpdownmixParameter, filteredBuffer) == 6 * kP);
static_assert(offsetof(sUpdownmixParameter, lpfMem) == 7 * kP);
static_assert(offsetof(sUpdownmixParameter, convLength) == 8 * kP);
static_assert(offsetof(sUpdownmixParameter, processedSamples) == 8 * kP + 2);
static_assert(offsetof(sUpdownmixParameter, crosstalkDelay) == 8 * kP + 4);
static_assert(offsetof(sUpdownmixParameter, surdelay) == 8 * kP + 6);
static_assert(offsetof(sUpdownmixParameter, samplingrate) == 8 * kP + 8);
// The rate code ends 12 bytes after the eight pointers. With 4-byte pointers that is the size, 32
// + 12 = 44; with 8-byte pointers the 76 bytes are padded to 80 to keep the pointers aligned in an
// array, hence 16 instead of 12.
static_assert(sizeof(sUpdownmixParameter) == 8 * kP + (kP == 8 ? 16 : 12));
static_assert(std::is_standard_layout_v<sBassEnhancementPara_fixed>);
static_assert(offsetof(sBassEnhancementPara_fixed, samplingRate) == 0);
static_assert(offsetof(sBassEnhancementPara_fixed, precessedSamples) == 4);
static_assert(offsetof(sBassEnhancementPara_fixed, bassSignal) == 8);
static_assert(offsetof(sBassEnhancementPara_fixed, lpf) == 8 + kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf1) == 8 + 2 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf2) == 8 + 3 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf3) == 8 + 4 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf1Mem) == 8 + 5 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf2Mem) == 8 + 6 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, bpf3Mem) == 8 + 7 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, lpfMem1) == 8 + 8 * kP);
static_assert(offsetof(sBassEnhancementPara_fixed, lpfMem2) == 8 + 9 * kP);
static_assert(sizeof(sBassEnhancementPara_fixed) == 8 + 10 * kP);
static_assert(std::is_standard_layout_v<sSimpleSpkWideningPara>);
static_assert(offsetof(sSimpleSpkWideningPara, samplingrate) == 0);
static_assert(offsetof(sSimpleSpkWideningPara, numofsamples) == 4);
static_assert(offsetof(sSimpleSpkWideningPara, del) == 6);
static_assert(offsetof(sSimpleSpkWideningPara, gain) == 8);
// The gain starts at 8 and a pointer follows. On a 64-bit host that pointer must start on a
// multiple of 8, so it moves to 16, while on a 32-bit host it follows at 12. The later offsets
// inherit the difference.
static_assert(offsetof(sSimpleSpkWideningPara, state) == (kP == 8 ? 16 : 12));
static_assert(offsetof(sSimpleSpkWideningPara, coeff1) == (kP == 8 ? 24 : 16));
static_assert(offsetof(sSimpleSpkWideningPara, coeff2) == (kP == 8 ? 32 : 20));
static_assert(offsetof(sSimpleSpkWideningPara, procbuff) == (kP == 8 ? 40 : 24));
static_assert(offsetof(sSimpleSpkWideningPara, err_compen) == (kP == 8 ? 48 : 28));
static_assert(sizeof(sSimpleSpkWideningPara) == (kP == 8 ? 56 : 32));

namespace {

namespace mv = ondrava::movie;
using Frame = std::vector<int16_t>;
constexpr double kPi = 3.14159265358979323846;
// Indexed by rate code: 0 is 48000 Hz, 1 is 44100 Hz, down to 6 for 8000 Hz. The up/down-mix and
// the deep bass have tables for codes 0 to 5, so loops over those paths stop at 5; the crossover
// widener also has a row for 6.
constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};

// ---- Plain arithmetic for the restatements ----
using ondrava_test::clamp;
using ondrava_test::floor_div;
using ondrava_test::low16;
using ondrava_test::sat16;
using ondrava_test::sat32;
using ondrava_test::wrap32;
// A 32-bit value to Q15 with halves rounded up, saturating at the top.
int64_t rounded(int64_t a) { return floor_div(sat32(a + 32768), 65536); }
// y * g in Q15, rounded: (32768 + sat(2 y g)) >> 16.
int64_t q15(int64_t y, int64_t g) { return floor_div(sat32(32768 + sat32(2 * y * g)), 65536); }

using ondrava_test::random_frame;

// Amplitude of the component at `f` Hz of x[first], x[first + step], ...
double amplitude(const Frame &x, size_t first, size_t step, double f, int rate) {
  // Correlates the samples with a cosine and a sine and takes the length of the two sums, so the
  // phase of the component does not matter. A sine of peak 8000 over n samples gives about 8000 *
  // n / 2 in one sum, and the factor 2 / n turns that back into 8000. The result is close only
  // when the span covers many periods, and the range must not be empty.
  double re = 0, im = 0;
  size_t n = 0;
  // The time index n advances once per sample taken, not per array entry. With first 0 and step 2
  // the left channel of interleaved pairs is read, and `rate` remains the rate of one channel.
  for (size_t i = first; i < x.size(); i += step, ++n) {
    const double w = 2 * kPi * f * double(n) / rate;
    re += x[i] * std::cos(w);
    im += x[i] * std::sin(w);
  }
  return 2 * std::sqrt(re * re + im * im) / double(n);
}

// Builds interleaved pairs; the right channel stays zero unless right_too is set. A frequency of 0
// gives silence, not a constant, because the sine of 0 is 0. The peak must stay within 16 bits,
// since the rounded value is cast without saturation.
Frame stereo_sine(size_t pairs, double f, int rate, double amp, bool right_too) {
  Frame x(2 * pairs, 0);
  for (size_t n = 0; n < pairs; ++n) {
    const auto v = int16_t(std::lround(amp * std::sin(2 * kPi * f * double(n) / rate)));
    x[2 * n] = v;
    if (right_too) x[2 * n + 1] = v;
  }
  return x;
}

// ---- Up/down-mix, restated ----
// The front and centre filters see the whole stream of sum and difference
// values; the surround buffer is kept as the path describes it (15 + D history
// values, then the frame), since D changes with the rate.
struct RefUpmix {
  // The 31 leading zeros stand for the silence before the stream, so a 32-tap filter can look back
  // from the first pair: with one pair pushed the size is 32, the current index 31 and the oldest
  // read index 0. Both vectors grow with each frame, which makes the result independent of how the
  // stream is cut.
  std::vector<int64_t> sum = std::vector<int64_t>(31, 0), diff = std::vector<int64_t>(31, 0);
  std::vector<int64_t> sur_state = std::vector<int64_t>(mv::kSurroundStateValues, 0);

  // Takes taps and delay from the record the module's own set-up filled, so a wrong table would go
  // unnoticed here; the table tests cover that. What is restated is the arithmetic and the
  // histories. The differences must enter the surround buffer before the rear loop, and the rear
  // values must exist before the final merge.
  void frame(const Frame &in, Frame &out, const sUpdownmixParameter &p, int64_t centgain,
             int64_t surgain) {
    const size_t pairs = in.size() / 2;
    // The record gives the delay in interleaved values, two per pair. At 48000 Hz 1440 becomes 720
    // pairs, which is 15 ms; at 44100 Hz 1322 becomes 661.
    const int64_t d = p.surdelay >> 1;
    out.assign(in.size(), 0);
    std::vector<int64_t> rear(pairs);
    for (size_t k = 0; k < pairs; ++k) {
      // Each channel is halved before the two are combined, so the result fits 16 bits even at the
      // extremes: 16383 - (-16384) = 32767. The halving rounds down per channel, which differs
      // from halving the sum: left 1 and right 1 give 0 + 0 = 0, not 1.
      sum.push_back(floor_div(in[2 * k], 2) + floor_div(in[2 * k + 1], 2));
      diff.push_back(floor_div(in[2 * k], 2) - floor_div(in[2 * k + 1], 2));
      sur_state[size_t(15 + d) + k] = diff.back();
    }
    for (size_t k = 0; k < pairs; ++k) {
      int64_t a = 0;
      // The taps run backwards against a buffer stored oldest first. For pair k the newest value
      // read is at k + 15, while the pair itself was stored at 15 + D + k, so tap 0 meets the
      // difference from D pairs earlier. That offset is the whole of the surround delay.
      for (int j = 0; j < 16; ++j) a += sur_state[k + size_t(j)] * p.surFilterCoeff[15 - j];
      // The order of narrowing matters: the sum wraps to 32 bits, is shifted by 15, is cut to 16
      // bits without saturation, and only then meets the rounded gain. Saturating earlier would
      // give other values for loud input.
      rear[k] = q15(low16(floor_div(wrap32(a), 32768)), surgain);
    }
    // Keeps the last 15 + D values for the next frame. A short frame makes source and destination
    // overlap, so the copy has to run upwards: with one pair, each value moves down one place
    // before its old place is overwritten. It must follow the rear loop, which still reads the old
    // positions.
    for (int64_t i = 0; i < 15 + d; ++i) sur_state[size_t(i)] = sur_state[pairs + size_t(i)];
    for (size_t k = 0; k < pairs; ++k) {
      const size_t now = sum.size() - pairs + k;
      int64_t s = 0, df = 0, c = 0;
      for (size_t j = 0; j < 32; ++j) {
        s += p.frontFilterCoeffSum[j] * sum[now - j];
        df += p.frontFilterCoeffDiff[j] * diff[now - j];
      }
      for (size_t j = 0; j < 16; ++j) c += p.centFiltCoeff[j] * sum[now - j];
      // The sum and difference accumulators wrap separately, and after that their sum or
      // difference saturates. The front gain 20675 / 32768, about 0.631, is applied after rounding
      // to 16 bits and rounds down, so 10000 becomes 6309 and -10000 becomes -6310.
      s = wrap32(s);
      df = wrap32(df);
      const int64_t fl = floor_div(rounded(sat32(s + df)) * 20675, 32768);
      const int64_t fr = floor_div(rounded(sat32(s - df)) * 20675, 32768);
      // The centre is shifted by 16 where the surround is shifted by 15, so it loses a factor of
      // two before its gain. A gain of 16384 halves it once more.
      const int64_t cen = q15(low16(floor_div(wrap32(c), 65536)), centgain);
      out[2 * k] = int16_t(sat16(sat16(fl + cen) + rear[k]));
      out[2 * k + 1] = int16_t(sat16(sat16(fr + cen) - rear[k]));
    }
  }
};

// ---- Deep bass, restated ----
struct RefBass {
  // The low-pass carries two values from pair to pair and frame to frame. lp_state holds the
  // delayed part of the recursion at 65536 times the output scale; lp_err holds the fraction cut
  // off by rounding down, from 0 to 65535, which is added to the next value so that it is not
  // lost.
  int64_t lp_state = 0, lp_err = 0;
  // A two-state resonator that turns the pair (s1, s2) by a fixed angle and shrinks it slightly at
  // each step. The input enters as the difference between the current value and the one two steps
  // back, so a constant input drives nothing after two steps and only the ringing remains.
  struct Resonator {
    int64_t x1 = 0, x2 = 0, s1 = 0, s2 = 0, err = 0;
    int64_t step(int64_t x, const int16_t *k) {
      // Both new states are computed from the old s1 and s2, so a and b must be finished before
      // either state is overwritten. The input reaches s1 first and the output s2 one step later,
      // which is why the quoted step response starts with zeros.
      const int64_t a = wrap32(k[0] * x - k[0] * x2 + s1 * k[1] - s2 * k[2]);
      const int64_t b = wrap32(s2 * k[1] + s1 * k[2] - err);
      s1 = floor_div(sat32(32768 + sat32(2 * a)), 65536);
      s2 = floor_div(sat32(32768 + sat32(2 * b)), 65536);
      // Stores how far the rounded output lies above the exact sum, to be subtracted in the next
      // step. With b = 40000, s2 becomes 1 and err = 32768 - 40000 = -7232, so the next sum is
      // raised by the 7232 lost here. Only s2 has this correction; s1 is simply rounded.
      err = wrap32(s2 * 32768 - b);
      x2 = x1;
      x1 = x;
      return s2;
    }
  } r1, r2;
  int64_t env = 0;
  std::vector<int64_t> lp, b1, b2;  // the last frame's intermediate outputs

  // The bass signal of a halved frame.
  std::vector<int64_t> frame(const Frame &half, const sBassEnhancementPara_fixed &p, int64_t gain) {
    // Expects a frame that is already halved, as the module passes it, and returns one value per
    // pair. The mono mix halves each channel a second time, so equal channels of 8000 give 8000
    // and two full-scale channels still fit 16 bits.
    std::vector<int64_t> bass;
    lp.clear(), b1.clear(), b2.clear();
    for (size_t k = 0; k + 1 < half.size(); k += 2) {
      const int64_t m = floor_div(half[k], 2) + floor_div(half[k + 1], 2);
      // With equal first and second coefficients, one product serves the current and the previous
      // input, so lp_state reuses prod instead of multiplying by lpf[1]. The constant gain follows
      // from the table: at 44100 Hz (303 + 303) / (32768 - 31910) = 606 / 858, about 0.706.
      const int64_t prod = sat32(2 * m * p.lpf[0]);
      const int64_t t = sat32(wrap32(prod + lp_state) + lp_err);
      const int64_t y = floor_div(t, 65536);
      lp_err = t - y * 65536;
      lp_state = sat32(prod + sat32(2 * y * p.lpf[2]));
      lp.push_back(y);
      b1.push_back(r1.step(y, p.bpf1));
      b2.push_back(r2.step(y, p.bpf2));
      // The envelope follows the size of the resonator sum, quickly upwards and slowly downwards.
      // From 0 towards 1000 one step gives 1000 - 893 = 107. Falling covers 12 / 32768 of the gap,
      // and rounding cancels it when the gap is 1365 or less, so an envelope of 1000 stays at 1000
      // in silence.
      const int64_t v = b1.back() + b2.back(), neg = -v, mag = std::abs(v), d = mag - env;
      env = d > 0 ? mag - floor_div(sat32(32768 + sat32(2 * low16(d) * 29256)), 65536)
                  : mag + floor_div(sat32(32768 + sat32(2 * low16(-d) * 32756)), 65536);
      // The inverted sum is scaled by about 1.41 less 1.26 times the envelope, where an envelope
      // of 32768 would count as 1. Quiet bass is raised, loud bass is held back to roughly 0.15,
      // and this level-dependent gain bends the waveform. A resonator sum of 2 with a tiny
      // envelope gives floor(-46286 / 16384) = -3.
      const int64_t q = floor_div(sat32(32768 + sat32(2 * low16(env) * low16(neg))), 65536);
      const int64_t h = floor_div(wrap32(23143 * low16(neg) - 20626 * q), 16384);
      bass.push_back(q15(low16(h), gain));
    }
    // Within a frame the envelope may exceed 16 bits, because the sum of two resonators can reach
    // 65536 in size. Between frames it is stored narrow, so 40000 would continue as -25536. The
    // restatement has to do this at the same point, which makes the frame boundary matter for such
    // loud input.
    env = low16(env);  // stored as 16 bits between frames
    return bass;
  }
};

// ---- Widening (output mode 0), restated ----
struct RefWiden {
  // As in the up/down-mix, 63 zeros of silence let the 64-tap sums reach back from the very first
  // pair, and the vectors then hold the whole stream.
  std::vector<int64_t> m = std::vector<int64_t>(63, 0), s = std::vector<int64_t>(63, 0);
  void frame(Frame &f) {
    for (size_t k = 0; k + 1 < f.size(); k += 2) {
      // Sum and difference are cut to 16 bits without saturation. They fit when the caller has
      // halved the frame first, as the module does. Both are taken before the pair is overwritten,
      // since the frame is processed in place.
      m.push_back(low16(f[k] + f[k + 1]));
      s.push_back(low16(f[k] - f[k + 1]));
      int64_t a = 0, b = 0;
      for (size_t l = 0; l < 64; ++l) {  // lag l meets entry 63 - l
        // The tables are stored with the longest lag first. Only entries 0 to 18 are nonzero, and
        // entry 18 meets lag 63 - 18 = 45, so nothing of a pair appears before 45 pairs have
        // passed.
        a += fir_d_vlmv_spk[63 - l] * m[m.size() - 1 - l];
        b += fir_c_vlmv_spk[63 - l] * s[s.size() - 1 - l];
      }
      // Rounds to the nearest value and limits each part to 16384 in size before they are
      // combined. The sum can then pass the 16-bit range by no more than 1 at the top, 16384 +
      // 16384 = 32768, and sat16 catches that.
      const int64_t A = clamp(floor_div(wrap32(a) + 16384, 32768), -16384, 16384);
      const int64_t B = clamp(floor_div(wrap32(b) + 16384, 32768), -16384, 16384);
      f[k] = int16_t(sat16(A + B));
      f[k + 1] = int16_t(sat16(A - B));
    }
  }
};

// One biquad section of the equalizer's kind on one channel, restated.
struct RefBiquad {
  // Two past inputs, two past outputs and the rounding remainder of one channel. The coefficients
  // have 16384 as 1.0: a lone first coefficient of 16384 is scaled by four to 65536 times the
  // input, and the output equals the input. Feedback coefficients are added, so their signs are
  // already turned.
  int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0;
  int64_t step(int64_t x, const int16_t *c) {
    const int64_t acc = wrap32(x * c[0] + x1 * c[1] + x2 * c[2] + y1 * c[3] + y2 * c[4]);
    const int64_t t = sat32(e + sat32(2 * sat32(2 * acc)));
    const int64_t y = rounded(t);
    // The output is rounded to nearest, so the remainder carried to the next sample can be
    // negative. This is one of the two points where this section differs from the direct-form
    // kernel tested further down, which rounds down and saturates its remainder.
    e = wrap32(t - y * 65536);
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The crossover widener, restated; `presence` null leaves out the last section.
struct RefCrossover {
  // Each section keeps separate histories for left and right; sharing one would mix the channels.
  // prev_high adds the last high-band value of both channels, which has to survive from one frame
  // to the next.
  RefBiquad low[2], high[2], am[2];
  int64_t prev_high[2] = {0, 0};
  void frame(Frame &f, int row, const int16_t *presence) {
    for (size_t k = 0; k + 1 < f.size(); k += 2) {
      int64_t lb[2], hb[2];
      for (int ch = 0; ch < 2; ++ch) {
        lb[ch] = low[ch].step(f[k + size_t(ch)], LPF_vlmv[row]);
        hb[ch] = high[ch].step(f[k + size_t(ch)], HPF_500Hz_vlmv[row]);
      }
      // Each output is its own low and high band minus 0.7 of the other channel's high band one
      // pair earlier. A previous high value of 1000 on the right takes floor(1000 * 11468 / 16384)
      // = 699 off the left. The low band is not crossed, and saturation comes once, after the
      // whole sum.
      const int64_t left = sat16(hb[0] + lb[0] - floor_div(prev_high[1] * 11468, 16384));
      const int64_t right = sat16(hb[1] - floor_div(prev_high[0] * 11468, 16384) + lb[1]);
      // Stored only after both outputs are formed. Storing earlier would subtract the current high
      // band of the other channel instead of the previous one.
      prev_high[0] = hb[0], prev_high[1] = hb[1];
      f[k] = int16_t(presence ? am[0].step(left, presence) : left);
      f[k + 1] = int16_t(presence ? am[1].step(right, presence) : right);
    }
  }
};

// ---- Load ----

// Runs before any test here configures the module: the block as at load.
TEST(MovieLoad, NothingConfiguredAtLoad) {
  // These values come from static initialization, so the test has to run before anything else
  // configures the module. GoogleTest runs tests in order of definition by default; running them
  // shuffled would break the assumption.
  EXPECT_EQ(mv::OndravaVLMVstr.OndravaVLMVOutputMode, 0);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.frontFilterCoeffSum, nullptr);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.lpf, nullptr);
  EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);  // frame length 0
  // Output mode 1 before any rate configuration: refused, nothing written.
  Frame in(64, 1000), out(64, 7);
  OndravaVLMVInit();
  OndravaVLMVInOutConfig(in.data(), out.data());
  OndravaVLMVFrameLengthConfig(64);
  // The rate call is left out on purpose of the test: buffers, length and mode are valid, so the
  // refusal can be traced to the up/down-mix and bass records, whose tables are still null.
  // Switching the output mode alone then makes the same frame acceptable.
  OndravaVLMVModeConfig(1);
  OndravaVLMVOutputModeConfig(1);
  EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
  EXPECT_EQ(out, Frame(64, 7));
  // Widening needs no rate set-up.
  OndravaVLMVOutputModeConfig(0);
  EXPECT_EQ(OndravaVLMVExe(), 0);
}

// ---- Up/down-mix ----

TEST(MovieUpmix, SetUpFollowsTheRateTable) {
  struct Row {
    int32_t code;
    int16_t conv, crosstalk, surdelay;
    int16_t sum_head[4], diff_head[4];
  };
  // Codes outside 0 to 5 take the 44100 Hz filters and delay but not that row's other two numbers:
  // the conversion length is 44 instead of 16 and the crosstalk delay 50 instead of 24. The code
  // itself is stored as given, even 70000. The delays are twice the whole pairs in 15 ms: 22050 Hz
  // gives 330.75, cut to 330, so 660.
  const Row rows[] = {
      {0, 44, 54, 1440, {0, 27833, 7151, -1391}, {0, 27833, 7151, -1391}},
      {1, 16, 24, 1322, {0, 28311, 2087, 1894}, {0, 28311, 2087, 1894}},
      {2, 44, 36, 960, {6958, 18267, -487, -5114}, {6958, 18267, -487, -5114}},
      {3, 35, 28, 720, {7980, 13332, -6562, -5682}, {7980, 13332, -6562, -5682}},
      {4, 32, 26, 660, {8085, 11854, -8282, -3680}, {8085, 11854, -8282, -3674}},
      {5, 24, 18, 480, {8895, 4267, -8061, 453}, {8900, 4258, -8046, 428}},
      {6, 44, 50, 1322, {0, 28311, 2087, 1894}, {0, 28311, 2087, 1894}},
      {-1, 44, 50, 1322, {0, 28311, 2087, 1894}, {0, 28311, 2087, 1894}},
      {70000, 44, 50, 1322, {0, 28311, 2087, 1894}, {0, 28311, 2087, 1894}},
  };
  const int16_t sur[6][4] = {{0, 32636, -77, -4750},       {0, 32636, -77, -4750},
                             {7219, 19912, -10836, -3775}, {10297, 9230, -10623, 1164},
                             {10518, 6659, -9646, 2425},   {9643, -337, -3531, 2098}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.code);
    sUpdownmixParameter p{};
    EXPECT_EQ(setUpdownmixPara(&p, 512, r.code), 0);
    EXPECT_EQ(p.processedSamples, 512);
    EXPECT_EQ(p.samplingrate, r.code);
    EXPECT_EQ(p.convLength, r.conv);
    EXPECT_EQ(p.crosstalkDelay, r.crosstalk);
    EXPECT_EQ(p.surdelay, r.surdelay);
    EXPECT_EQ(p.convBuffer, mv::gConvBufferstrm);
    EXPECT_EQ(p.lpfCoeff, nullptr);
    EXPECT_EQ(p.filteredBuffer, nullptr);
    EXPECT_EQ(p.lpfMem, nullptr);
    // Maps the code to the row whose filters are expected. Only 44100 Hz has a centre filter of
    // its own, and codes 0 and 1 share the surround filter, which is why one comparison on `code`
    // is enough for the centre taps below.
    const int code = r.code >= 0 && r.code <= 5 ? r.code : 1;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p.frontFilterCoeffSum[i], r.sum_head[i]) << i;
      EXPECT_EQ(p.frontFilterCoeffDiff[i], r.diff_head[i]) << i;
      EXPECT_EQ(p.surFilterCoeff[i], sur[code][i]) << i;
    }
    EXPECT_EQ(p.centFiltCoeff[1], code == 1 ? 16504 : 16384);
    EXPECT_EQ(p.centFiltCoeff[15], code == 1 ? -566 : -527);
  }
  EXPECT_EQ(setUpdownmixPara(nullptr, 512, 1), 0);
}

// Quoted tables in full, and the shapes of the designed ones: how far the sum
// and difference filters agree, and the 16000 Hz pair's zero taps.
TEST(MovieUpmix, TablesKeepTheQuotedEntries) {
  sUpdownmixParameter p{};
  setUpdownmixPara(&p, 64, 1);
  const int16_t sum44[32] = {0,    28311, 2087, 1894, -4285, -12397, -1201, -3126, -890, -1910, 128,
                             3708, -1196, -342, 1605, 2306,  3853,   916,   624,   2091, 548,   190,
                             -252, -312,  609,  2292, 852,   633,    943,   710,   -842, -1433};
  const int16_t diff44_tail[7] = {-3308, -3013, -1608, -1993, -1384, -311, -14};
  const int16_t cent44[16] = {0,     16504, 3703,  -2543, 7320, 1264, -7903, -2524,
                              -1638, -192,  -1454, -1683, 756,  1203, -320,  -566};
  const int16_t sur44[16] = {0,    32636, -77,  -4750, -7178, 1430,  -2021, 3339,
                             1184, -958,  -772, -914,  56,    -1320, 493,   -1191};
  EXPECT_TRUE(std::equal(sum44, sum44 + 32, p.frontFilterCoeffSum));
  // At 44100 Hz the difference filter repeats the sum filter for its first 25 taps and departs in
  // the last seven, so it is checked as a shared head plus its own tail.
  EXPECT_TRUE(std::equal(sum44, sum44 + 25, p.frontFilterCoeffDiff));
  EXPECT_TRUE(std::equal(diff44_tail, diff44_tail + 7, p.frontFilterCoeffDiff + 25));
  EXPECT_TRUE(std::equal(cent44, cent44 + 16, p.centFiltCoeff));
  EXPECT_TRUE(std::equal(sur44, sur44 + 16, p.surFilterCoeff));
  const int16_t cent[16] = {0,     16384, 3420,  -2823, 7033, 924,  -8164, -2661,
                            -1739, -213,  -1454, -1651, 764,  1274, -353,  -527};
  const int16_t sur_rest[4][16] = {
      {7219, 19912, -10836, -3775, -1885, 1957, 591, -1167, 191, -16, 749, 117, 342, 291, 315, 288},
      {10297, 9230, -10623, 1164, 247, 245, -794, 791, 158, 377, 238, 372, 57, 331, -1369, -2125},
      {10518, 6659, -9646, 2425, -370, -22, -196, 693, 136, 339, 351, 64, 294, -1677, -1902, -1306},
      {9643, -337, -3531, 2098, -1406, 1194, -192, 566, 132, -384, -2173, -942, 28, -282, -1447,
       -1708}};
  // Leading taps where sum and difference agree; the next one differs.
  const int equal_prefix[6] = {17, 25, 18, 14, 3, 0};
  for (int code = 0; code <= 5; ++code) {
    SCOPED_TRACE(code);
    setUpdownmixPara(&p, 64, code);
    const int16_t *want_sur = code >= 2 ? sur_rest[code - 2] : sur44;
    EXPECT_TRUE(std::equal(want_sur, want_sur + 16, p.surFilterCoeff));
    EXPECT_TRUE(
        std::equal(code == 1 ? cent44 : cent, (code == 1 ? cent44 : cent) + 16, p.centFiltCoeff));
    // The first n taps must agree and tap n must differ, which fixes the exact length of the
    // shared part. For code 5 n is 0: the very first taps are 8895 and 8900. The largest n is 25,
    // so index n stays within the 32 taps.
    const int n = equal_prefix[code];
    EXPECT_TRUE(
        std::equal(p.frontFilterCoeffSum, p.frontFilterCoeffSum + n, p.frontFilterCoeffDiff));
    EXPECT_NE(p.frontFilterCoeffSum[n], p.frontFilterCoeffDiff[n]);
    if (code == 5) {
      for (int i = 24; i < 32; ++i) {
        EXPECT_EQ(p.frontFilterCoeffSum[i], 0) << i;
        EXPECT_EQ(p.frontFilterCoeffDiff[i], 0) << i;
      }
    }
  }
}

// Random streams at every rate in frames of varied lengths (shorter and longer
// than every history, down to one pair), with full-range gains, against the
// restatement.
TEST(MovieUpmix, MatchesTheRestatementAcrossRatesAndFrames) {
  std::mt19937 rng(14);
  for (int32_t code : {0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(code);
    // Clears the module's histories to match the fresh reference. After this neither side is reset
    // until the next rate, so each frame also checks what the frames before it left behind.
    initUpdownmix();
    RefUpmix ref;
    for (int f = 0; f < 10; ++f) {
      // One pair first, then 4096 values, the longest frame the path takes, then random even
      // lengths up to 1800. The surround history is up to 15 + 720 pairs, so the random lengths
      // fall on both sides of it and exercise the overlapping move.
      const size_t len = f == 0 ? 2 : f == 1 ? 4096 : 2 * (1 + rng() % 900);
      sUpdownmixParameter p{};
      setUpdownmixPara(&p, int16_t(len), code);
      const Frame in = random_frame(rng, len, int(rng() % 8));
      // A third of the frames use the gains the module itself passes, 16384 and 32767. The rest
      // are arbitrary 16-bit values, negative ones included, which invert the centre or the
      // surround.
      const int16_t cg = f % 3 == 0 ? int16_t(16384) : int16_t(rng());
      const int16_t sg = f % 3 == 0 ? int16_t(32767) : int16_t(rng());
      Frame out(len), want;
      upDownmix00_7th(in.data(), out.data(), &p, cg, sg);
      ref.frame(in, want, p, cg, sg);
      ASSERT_EQ(out, want) << "frame " << f << " len " << len;
    }
  }
}

// A rate change keeps the histories, so the surround buffer laid out for one
// delay is read with another; the frames still follow the path as described.
TEST(MovieUpmix, RateChangesKeepTheHistories) {
  std::mt19937 rng(3);
  initUpdownmix();
  RefUpmix ref;
  // Going from code 5 back to 0 lengthens the history from 255 to 735 values. Positions 255 to 734
  // then still hold differences written by the previous frame, and the path reads them as history.
  // The reference keeps one flat buffer for the same reason; a tidy delay line would give other
  // samples here.
  for (int32_t code : {1, 0, 5, 0, 3, 1, 4, 2}) {
    sUpdownmixParameter p{};
    setUpdownmixPara(&p, 1024, code);
    const Frame in = random_frame(rng, 1024, 2);
    Frame out(1024), want;
    upDownmix00_7th(in.data(), out.data(), &p, 16384, 32767);
    ref.frame(in, want, p, 16384, 32767);
    ASSERT_EQ(out, want) << "code " << code;
  }
}

// The second pair can be traced by hand. Sum and difference are both 8192 and tap 1 is 28311, so
// the left front is 7078, scaled to 4465. The centre is 16504 * 8192 / 65536 = 2063, halved and
// rounded to 1032. Left is 4465 + 1032 = 5497; on the right the front parts cancel and 1032
// remains.
TEST(MovieUpmix, QuotedImpulseResponseAt44100) {
  initUpdownmix();
  sUpdownmixParameter p{};
  setUpdownmixPara(&p, 16, 1);
  Frame in(16, 0), out(16, 0);
  in[0] = 16384;
  upDownmix00_7th(in.data(), out.data(), &p, 16384, 32767);
  const Frame want = {0,    0,   5497,  1032, 560,  231,  140,  -159,
                      -218, 458, -1877, 79,   -684, -494, -651, -158};
  EXPECT_EQ(out, want);
  // In place, from the same cleared state.
  initUpdownmix();
  // The histories were cleared again just before, and `in` still holds the impulse because the
  // first run wrote to another buffer. Equal results show that the inputs are taken before the
  // outputs overwrite them.
  upDownmix00_7th(in.data(), in.data(), &p, 16384, 32767);
  EXPECT_EQ(in, want);
}

// A left-only impulse: after the front and centre filters have rung out (32
// pairs), only the surround is left, added to the left output and subtracted
// from the right. It starts 15 ms late at every rate (pair D), one pair later
// where the surround filter's first tap is 0.
TEST(MovieUpmix, SurroundIsFifteenMillisecondsLateAtEveryRate) {
  for (int code = 0; code <= 5; ++code) {
    SCOPED_TRACE(kRates[code]);
    initUpdownmix();
    sUpdownmixParameter p{};
    setUpdownmixPara(&p, 2048, code);
    Frame in(2048, 0), out(2048);
    in[0] = 16384;
    upDownmix00_7th(in.data(), out.data(), &p, 16384, 32767);
    // Whole-number division drops the fraction as the set-up does, so 44100 Hz expects 661 and not
    // 661.5. The smallest delay, 240 pairs at 16000 Hz, is still well beyond the 32 pairs in which
    // the front filters ring, so the two parts cannot overlap.
    const int d = kRates[code] * 15 / 1000;
    EXPECT_EQ(p.surdelay / 2, d);
    int first = -1;
    for (int k = 32; k < 1024; ++k) {
      EXPECT_EQ(out[size_t(2 * k)], -out[size_t(2 * k + 1)]) << k;
      if (first < 0 && out[size_t(2 * k)] != 0) first = k;
    }
    EXPECT_EQ(first, code <= 1 ? d + 1 : d);
  }
}

TEST(MovieUpmix, MonoInputGivesEqualChannelsAndASilentSurround) {
  std::mt19937 rng(5);
  initUpdownmix();
  sUpdownmixParameter p{};
  setUpdownmixPara(&p, 2048, 0);
  // With equal channels the difference is exactly 0, so left and right get the same front value
  // and nothing enters the surround. Later frames are needed because a surround contribution from
  // the first one could appear up to 720 pairs later.
  for (int f = 0; f < 3; ++f) {
    Frame in = random_frame(rng, 2048, 1), out(2048);
    for (size_t k = 0; k < in.size(); k += 2) in[k + 1] = in[k];
    upDownmix00_7th(in.data(), out.data(), &p, 16384, 32767);
    for (size_t k = 0; k < out.size(); k += 2) ASSERT_EQ(out[k], out[k + 1]) << k;
    EXPECT_TRUE(std::all_of(mv::RearOut, mv::RearOut + 1024, [](int16_t v) { return v == 0; }));
  }
}

TEST(MovieUpmix, StreamInFramesOf2048Or512GivesTheSameOutput) {
  const Frame stream = ondrava_test::synthetic_stream(2048 * 6);
  Frame whole(stream.size()), pieces(stream.size());
  // Frames of 512 values hold 256 pairs, fewer than the surround history at this rate, while 2048
  // values hold more. Equal streams show that the histories carry over correctly in both cases.
  // The stream length is a multiple of both frame sizes, so no remainder is dropped.
  for (auto [frame, out] : {std::pair{2048, &whole}, std::pair{512, &pieces}}) {
    initUpdownmix();
    sUpdownmixParameter p{};
    setUpdownmixPara(&p, int16_t(frame), 1);
    for (size_t at = 0; at < stream.size(); at += size_t(frame)) {
      upDownmix00_7th(stream.data() + at, out->data() + at, &p, 16384, 32767);
    }
  }
  EXPECT_EQ(whole, pieces);
}

TEST(MovieUpmix, MergeSaturatesFrontPlusCentreFirst) {
  struct Case {
    int16_t fl, fr, c, s, left, right;
  };
  // The first case shows the order: 30000 + 3000 saturates to 32767, and the right output is then
  // 32767 - 3000 = 29767, not 30000. In the fourth case the surround is -32768; subtracting it
  // must happen in more than 16 bits, since its negation does not fit.
  const Case cases[] = {
      {30000, 30000, 3000, 3000, 32767, 29767},
      {30000, 30000, 3000, -3000, 29767, 32767},
      {-30000, -30000, -3000, 3000, -29768, -32768},
      {-32768, 32767, 0, -32768, -32768, 32767},
      {100, -100, 20, 5, 125, -85},
  };
  for (const Case &c : cases) {
    Frame out(2, 0);
    const int16_t front[2] = {c.fl, c.fr};
    MergeOutput(out.data(), front, &c.c, &c.s, 2);
    EXPECT_EQ(out, (Frame{c.left, c.right})) << c.fl << " " << c.c << " " << c.s;
  }
}

// ---- Deep bass ----

#if defined(ONDRAVA_FORMS_X86)
// The up/down-mix's last two steps in one fast pass: the front pair scaled by
// 0.631 and merged with centre and surround, on values across the whole
// range (every saturation of both sums), lengths around its sixteen values.
TEST(MovieUpmix, FastGainAndMergeMatchTheRestatement) {
  // The fast form needs processor support. If the best available kernels are the portable ones,
  // calling it directly could hit an illegal instruction, so the test is skipped.
  if (&mv::kernels.fastest() == &mv::kernels.portable()) {
    GTEST_SKIP() << "the processor runs only the portable forms";
  }
  std::mt19937 rng(20675);
  for (int32_t len : {2, 14, 16, 18, 30, 32, 34, 1000, 4096}) {
    for (int run = 0; run < 20; ++run) {
      const auto n = static_cast<size_t>(len);
      Frame front(n), centre(n / 2), rear(n / 2);
      for (auto *v : {&front, &centre, &rear}) {
        // About one value in five is placed at an end of the range. Purely random values would
        // seldom make the first sum saturate and then let the surround pull it back.
        for (auto &x : *v) x = rng() % 5 == 0 ? (rng() & 1 ? 32767 : -32768) : int16_t(rng());
      }
      Frame want(n), scaled(front);
      for (int32_t k = 0; k < len / 2; ++k) {
        const int64_t fl = floor_div(int64_t(front[size_t(2 * k)]) * 20675, 32768);
        const int64_t fr = floor_div(int64_t(front[size_t(2 * k + 1)]) * 20675, 32768);
        scaled[size_t(2 * k)] = int16_t(fl);
        scaled[size_t(2 * k + 1)] = int16_t(fr);
        want[size_t(2 * k)] = int16_t(sat16(sat16(fl + centre[size_t(k)]) + rear[size_t(k)]));
        want[size_t(2 * k + 1)] = int16_t(sat16(sat16(fr + centre[size_t(k)]) - rear[size_t(k)]));
      }
      Frame out(n + 2, 0x5A5A);
      // This form scales the front pairs in place before it merges them, so the test checks both
      // the output and the changed front buffer. Two extra output values hold a marker, and the
      // first of them reveals a write past the frame.
      mv::gain_and_merge_avx2(out.data(), front.data(), centre.data(), rear.data(), len, 20675);
      ASSERT_EQ(Frame(out.begin(), out.begin() + len), want) << len;
      ASSERT_EQ(front, scaled) << len;
      ASSERT_EQ(out[n], 0x5A5A);
    }
  }
}
#endif

// The first low-pass values follow from the table: 2 * 8000 * 303 = 4848000, divided by 65536 and
// rounded down, gives 73 with remainder 63872. Next, 4848000 twice, plus 2 * 73 * 31910, plus that
// remainder, is 14418732, which gives 220.
TEST(MovieBass, QuotedStepResponseAt44100) {
  sBassEnhancementPara_fixed p{};
  setWooferPara(&p, 128, 1);
  initWoofer(&p);
  const Frame half(128, 8000);
  GetDeepBassOnly(half.data(), 32767, &p);
  const int16_t lp[] = {73, 220, 362, 500, 635, 766, 894, 1019};
  const int16_t b1[] = {0, 0, 1, 3, 6, 9, 13, 19};
  const int16_t b2[] = {0, 0, 1, 4, 7, 11, 17, 23};
  const int16_t bass[] = {0, 0, -3, -10, -19, -29, -43, -60};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(mv::glpfout[k], lp[k]) << k;
    EXPECT_EQ(mv::gbpfout1[k], b1[k]) << k;
    EXPECT_EQ(mv::gbpfout2[k], b2[k]) << k;
    EXPECT_EQ(p.bassSignal[k], bass[k]) << k;
  }
  EXPECT_EQ(mv::gEnvLevel, 1758);
}

TEST(MovieBass, SetUpPointsAtTheRateTablesAndTheState) {
  const int16_t lpf[6][3] = {{279, 279, 31979}, {303, 303, 31910}, {416, 416, 31592},
                             {551, 551, 31209}, {599, 599, 31075}, {817, 817, 30457}};
  const int16_t bpf1[6][3] = {{12370, 32700, 248}, {12370, 32694, 270}, {12370, 32666, 372},
                              {12371, 32631, 495}, {12371, 32619, 539}, {12371, 32560, 741}};
  const int16_t bpf2[6][3] = {{10408, 32666, 372}, {10408, 32657, 404}, {10409, 32613, 557},
                              {10409, 32560, 741}, {10409, 32541, 806}, {10410, 32451, 1109}};
  const int16_t bpf3[6][3] = {{8758, 32631, 495}, {8758, 32619, 539},  {8758, 32560, 741},
                              {8759, 32488, 986}, {8759, 32462, 1073}, {8761, 32337, 1474}};
  for (int32_t code : {0, 1, 2, 3, 4, 5, 6, -1, 99}) {
    SCOPED_TRACE(code);
    sBassEnhancementPara_fixed p{};
    EXPECT_EQ(setWooferPara(&p, 1000, code), 0);
    const int c = code >= 0 && code <= 5 ? code : 1;
    EXPECT_EQ(p.samplingRate, code);
    EXPECT_EQ(p.precessedSamples, 1000);
    EXPECT_TRUE(std::equal(lpf[c], lpf[c] + 3, p.lpf));
    EXPECT_TRUE(std::equal(bpf1[c], bpf1[c] + 3, p.bpf1));
    EXPECT_TRUE(std::equal(bpf2[c], bpf2[c] + 3, p.bpf2));
    EXPECT_TRUE(std::equal(bpf3[c], bpf3[c] + 3, p.bpf3));
    // The record points at buffers shared by the whole module and owns none of them. Two records
    // filled by this set-up therefore use the same state and the same output, and a result must be
    // read before the next frame replaces it.
    EXPECT_EQ(p.bassSignal, mv::gWooferBuff);
    EXPECT_EQ(p.bpf1Mem, mv::bpfbuff1);
    EXPECT_EQ(p.bpf2Mem, mv::bpfbuff2);
    EXPECT_EQ(p.bpf3Mem, mv::bpfbuff3);
    EXPECT_EQ(p.lpfMem1, &mv::lpfBuff1);
    EXPECT_EQ(p.lpfMem2, &mv::lpfBuff2);
  }
  EXPECT_EQ(setWooferPara(nullptr, 16, 1), 0);
}

// Random and extreme streams at every rate, in frames of varied lengths: the
// bass signal, the intermediate outputs and the carried state.
TEST(MovieBass, MatchesTheRestatementAcrossRatesAndFrames) {
  std::mt19937 rng(58);
  for (int32_t code : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(code);
    sBassEnhancementPara_fixed p{};
    initWoofer(&p);
    RefBass ref;
    for (int f = 0; f < 12; ++f) {
      // One pair, then 2304 values, the longest frame this path takes, then random even lengths
      // between them.
      const size_t len = f == 0 ? 2 : f == 1 ? 2304 : 2 * (1 + rng() % 1152);
      setWooferPara(&p, int16_t(len), code);
      // Full-scale square bursts drive the resonators hard enough that the
      // generator's sums and envelope leave 16 bits.
      Frame half = random_frame(rng, len, f % 4 == 3 ? 0 : 1 + int(rng() % 6));
      if (f % 4 == 3) {
        // Runs of 400 values are 200 pairs, so the square wave repeats every 400 pairs: 120 Hz at
        // 48000 Hz and 40 Hz at 16000 Hz. It has to enter at full scale to reach the wrapping and
        // narrowing steps of the harmonic stage.
        for (size_t i = 0; i < len; ++i) half[i] = (i / 400) & 1 ? 32767 : -32768;
      }
      const int16_t gain = f % 2 ? int16_t(32767) : int16_t(rng());
      GetDeepBassOnly(half.data(), gain, &p);
      const std::vector<int64_t> want = ref.frame(half, p, gain);
      for (size_t k = 0; k < want.size(); ++k) {
        // The stages are compared in signal order, so the first failure names the stage where the
        // two sides part. A wrong low-pass value would otherwise surface as a wrong bass value
        // with no hint of its origin.
        ASSERT_EQ(mv::glpfout[k], ref.lp[k]) << "frame " << f << " pair " << k;
        ASSERT_EQ(mv::gbpfout1[k], ref.b1[k]) << "frame " << f << " pair " << k;
        ASSERT_EQ(mv::gbpfout2[k], ref.b2[k]) << "frame " << f << " pair " << k;
        ASSERT_EQ(p.bassSignal[k], want[k]) << "frame " << f << " pair " << k;
      }
      ASSERT_EQ(mv::gEnvLevel, ref.env);
      ASSERT_EQ(mv::lpfBuff1, ref.lp_state);
      ASSERT_EQ(mv::gRoundingError[0], ref.lp_err);
      ASSERT_EQ(mv::gRoundingError[1], ref.r1.err);
      ASSERT_EQ(mv::bpfbuff2[3], ref.r2.s2);
    }
  }
}

// Both forms of the path (the portable one and the fastest this processor
// runs) from states anywhere in their range: resonator states and errors that
// make the states saturate, input histories that differ between the two
// resonators, any low-pass state and envelope, the rates' records and records
// of other values; lengths around the fast form's blocks.
TEST(MovieBass, FormsMatchTheRestatementFromAnyState) {
  std::mt19937 rng(1152);
  const auto any16 = [&] { return int16_t(rng() & 0xFFFF); };
  const size_t lengths[] = {2, 4, 14, 16, 18, 126, 128, 130, 256, 258, 1000, 2304};
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "fastest");
    ondrava::forms::force_portable(portable);
    for (int run = 0; run < 300; ++run) {
      sBassEnhancementPara_fixed p{};
      initWoofer(&p);
      const size_t len = lengths[rng() % std::size(lengths)];
      setWooferPara(&p, int16_t(len), int32_t(rng() % 7));
      // The arrays are declared outside the branch because the record keeps pointers to them.
      // Declared inside, they would be gone by the time the path reads its coefficients.
      int16_t own[3][3];
      if (rng() % 5 == 0) {  // a record of other values
        for (auto &r : own)
          for (auto &c : r) c = any16();
        p.lpf = own[0];
        p.bpf1 = own[1];
        p.bpf2 = own[2];
      }
      RefBass ref;
      // The states are written after initWoofer, which would clear them, and reference and module
      // receive the same value in one assignment. Half of the low-pass remainders lie in 0 to
      // 65535, the range that rounding down leaves; the other half are arbitrary 32-bit values.
      ref.lp_state = mv::lpfBuff1 = int32_t(rng());
      ref.lp_err = mv::gRoundingError[0] = rng() % 2 ? int32_t(rng()) : int32_t(rng() % 65536);
      const bool wild = rng() % 3 == 0;  // states far outside what frames leave
      RefBass::Resonator *refs[2] = {&ref.r1, &ref.r2};
      int16_t *mems[2] = {mv::bpfbuff1, mv::bpfbuff2};
      const int16_t x1 = any16(), x2 = any16();
      for (int r = 0; r < 2; ++r) {
        // In normal running both resonators see the same low-pass output, so their input histories
        // agree. Breaking that now and then catches a form that loads one history and uses it for
        // both.
        const bool differ = rng() % 8 == 0;
        refs[r]->x1 = mems[r][0] = differ ? any16() : x1;
        refs[r]->x2 = mems[r][1] = differ ? any16() : x2;
        refs[r]->s1 = mems[r][2] = wild ? any16() : int16_t(rng() % 2001 - 1000);
        refs[r]->s2 = mems[r][3] = wild ? any16() : int16_t(rng() % 2001 - 1000);
        // Rounding to nearest leaves a remainder of about half of 32768 at most, hence the tame
        // range of -16384 to 16383. Wild values go far beyond it and force the wrapping
        // subtraction.
        refs[r]->err = mv::gRoundingError[1 + r] =
            wild ? int32_t(rng()) : int32_t(rng() % 32768) - 16384;
      }
      ref.env = mv::gEnvLevel = any16();
      Frame half = random_frame(rng, len, rng() % 3 == 0 ? 0 : 1 + int(rng() % 8));
      // A gain of -32768 is drawn often because it has a special case: times a value of -32768 the
      // doubled product is 2^31, which does not fit 32 bits and must saturate, giving 32767.
      const int16_t gain = rng() % 3 == 0 ? int16_t(-32768) : rng() % 2 ? int16_t(32767) : any16();
      GetDeepBassOnly(half.data(), gain, &p);
      const std::vector<int64_t> want = ref.frame(half, p, gain);
      for (size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(mv::glpfout[k], ref.lp[k]) << "run " << run << " pair " << k;
        ASSERT_EQ(mv::gbpfout1[k], ref.b1[k]) << "run " << run << " pair " << k;
        ASSERT_EQ(mv::gbpfout2[k], ref.b2[k]) << "run " << run << " pair " << k;
        ASSERT_EQ(p.bassSignal[k], want[k]) << "run " << run << " pair " << k;
      }
      ASSERT_EQ(mv::gEnvLevel, ref.env) << "run " << run;
      ASSERT_EQ(mv::lpfBuff1, ref.lp_state) << "run " << run;
      ASSERT_EQ(mv::gRoundingError[0], ref.lp_err) << "run " << run;
      for (int r = 0; r < 2; ++r) {
        // The complete state is compared, not just the output, since a wrong history or remainder
        // might show only in a following frame and each run here is a single frame.
        ASSERT_EQ(mems[r][0], refs[r]->x1) << "run " << run;
        ASSERT_EQ(mems[r][1], refs[r]->x2) << "run " << run;
        ASSERT_EQ(mems[r][2], refs[r]->s1) << "run " << run;
        ASSERT_EQ(mems[r][3], refs[r]->s2) << "run " << run;
        ASSERT_EQ(mv::gRoundingError[1 + r], refs[r]->err) << "run " << run;
      }
    }
  }
  ondrava::forms::force_portable(false);
}

TEST(MovieBass, SilenceKeepsEverythingAtZeroAndPiecesEqualTheWhole) {
  sBassEnhancementPara_fixed p{};
  initWoofer(&p);
  setWooferPara(&p, 2304, 3);
  const Frame zeros(2304, 0);
  GetDeepBassOnly(zeros.data(), 32767, &p);
  EXPECT_TRUE(
      std::all_of(mv::gWooferBuff, mv::gWooferBuff + 1152, [](int16_t v) { return v == 0; }));
  EXPECT_EQ(mv::lpfBuff1, 0);
  EXPECT_EQ(mv::gEnvLevel, 0);
  // Joining the two values with a bitwise or gives zero only when both are zero, so one check
  // covers both resonators.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mv::bpfbuff1[i] | mv::bpfbuff2[i], 0);
  for (int32_t e : mv::gRoundingError) EXPECT_EQ(e, 0);

  const Frame stream = ondrava_test::synthetic_stream(2304 * 4, 9);
  std::vector<int16_t> whole, pieces;
  for (auto [frame, out] : {std::pair{2304, &whole}, std::pair{256, &pieces}}) {
    initWoofer(&p);
    setWooferPara(&p, int16_t(frame), 1);
    for (size_t at = 0; at < stream.size(); at += size_t(frame)) {
      Frame half(stream.begin() + long(at), stream.begin() + long(at) + frame);
      // Halves the samples as the module does before it calls this path. The results are copied
      // out after each call because the next one writes to the same bass buffer.
      for (auto &v : half) v = int16_t(v >> 1);
      GetDeepBassOnly(half.data(), 32767, &p);
      out->insert(out->end(), p.bassSignal, p.bassSignal + frame / 2);
    }
  }
  EXPECT_EQ(whole, pieces);
}

// The two resonators of every rate ring near 58 and 87 Hz: a step into the
// deep-bass path reaches them through the low-pass as a short pulse, and
// their outputs then swing freely, one period between the first and third
// zero crossings. (The steady sine responses peak a little higher, near 60
// and 90 Hz: the band-pass numerator tilts them.) The low-pass has a DC gain
// of 0.707 and falls by 3 dB near its pole at 186 Hz.
TEST(MovieBass, ResonatorsNear58And87HzAndTheLowPass) {
  for (int code = 0; code <= 5; ++code) {
    const int rate = kRates[code];
    SCOPED_TRACE(rate);
    sBassEnhancementPara_fixed p{};
    initWoofer(&p);
    setWooferPara(&p, 2304, code);
    const Frame step(2304, 16000);
    std::vector<int16_t> b1, b2;
    for (int f = 0; f < 4; ++f) {
      GetDeepBassOnly(step.data(), 32767, &p);
      b1.insert(b1.end(), mv::gbpfout1, mv::gbpfout1 + 1152);
      b2.insert(b2.end(), mv::gbpfout2, mv::gbpfout2 + 1152);
    }
    // Estimates the frequency from one full period, between the first and third sign change. The
    // crossing is placed between samples on a straight line: 30 followed by -10 lies 0.75 of a
    // sample after the first. The divisor cannot be 0, as the two values differ in sign. Fewer
    // than three crossings return 0, which fails the comparison.
    auto ringing_hz = [&](const std::vector<int16_t> &y) {
      std::vector<double> crossings;  // interpolated, after the first few samples
      for (size_t n = 4; n < y.size() && crossings.size() < 3; ++n) {
        if ((y[n - 1] < 0) != (y[n] < 0)) {
          crossings.push_back(double(n - 1) + double(y[n - 1]) / double(y[n - 1] - y[n]));
        }
      }
      return crossings.size() == 3 ? rate / (crossings[2] - crossings[0]) : 0.0;
    };
    // The tables predict these figures. At 48000 Hz the first resonator turns by atan(248 /
    // 32700), about 0.00758 radians per sample, and 0.00758 * 48000 / (2 pi) is about 58 Hz. The
    // second turns by atan(372 / 32666), which gives 87 Hz.
    EXPECT_NEAR(ringing_hz(b1), 58.0, 0.5);
    EXPECT_NEAR(ringing_hz(b2), 87.0, 0.5);

    // Steady signals through the low-pass, 8 frames, the last 4 measured. The
    // mono mix halves each channel, so equal channels of 8000 give 8000.
    auto lowpass_gain = [&](double f) {
      // Clears what the previous probe left. The first four of the eight frames are discarded to
      // let the filter settle. A frequency of 0 needs the constant fill, since stereo_sine would
      // return silence for it, and its gain is read from the last sample instead of by
      // correlation.
      initWoofer(&p);
      Frame x = stereo_sine(8 * 1152, f, rate, 8000, true);
      if (f == 0) std::fill(x.begin(), x.end(), int16_t{8000});
      std::vector<int16_t> y;
      for (int i = 0; i < 8; ++i) {
        GetDeepBassOnly(x.data() + 2304 * i, 32767, &p);
        if (i >= 4) y.insert(y.end(), mv::glpfout, mv::glpfout + 1152);
      }
      return f == 0 ? double(y.back()) / 8000.0 : amplitude(y, 0, 1, f, rate) / 8000.0;
    };
    EXPECT_NEAR(lowpass_gain(0), 0.707, 0.003);
    EXPECT_NEAR(lowpass_gain(186) / lowpass_gain(0), 0.707, 0.03);
  }
}

TEST(MovieBass, AddBassHarmonicsScalesTheMixAndSaturates) {
  struct Case {
    int16_t in, bass, out;
  };
  // The mix is scaled by 26208 / 32768, about 0.8, rounded down, and then the bass is added with
  // saturation: 1000 becomes 799, plus 5 is 804, and -1 stays -1. One bass value serves both
  // channels of a pair, while the length counts both.
  const Case cases[] = {
      {32767, 10000, 32767}, {-32768, 0, -26208}, {-32768, -10000, -32768},
      {1000, 5, 804},        {-1, 0, -1},         {10000, -2000, 5998},
  };
  for (const Case &c : cases) {
    Frame io = {c.in, c.in};
    AddBassHarmonics(io.data(), &c.bass, 2);
    EXPECT_EQ(io, (Frame{c.out, c.out})) << c.in << " + " << c.bass;
  }
}

// ---- Kernels refuse what they cannot process ----

TEST(MovieKernels, BadLengthsAndPointersTouchNothing) {
  // The buffers hold different values, so a stray copy between them is visible as well as a plain
  // overwrite. Some lengths below are far beyond 6000; a kernel that accepted them would leave the
  // arrays, so the refusal has to come before the first access.
  std::vector<int16_t> a(6000, 111), b(6000, 222), c(6000, 333), d(6000, 444);
  std::vector<int32_t> w(8, 7);
  const auto a0 = a, b0 = b, c0 = c, d0 = d;
  const auto w0 = w;
  // Kernels over the caller's frames only: lengths that are not positive and even.
  for (int32_t len : {0, -2, -1, 3, 4095}) {
    Add_SubOut(a.data(), b.data(), len);
    MergeOutput(a.data(), b.data(), c.data(), d.data(), len);
    AddBassHarmonics(a.data(), b.data(), len);
    TransposedDirectFormIIOnetabFiltWithRoundingError(a.data(), b.data(), c.data(), &w[0], &w[1],
                                                      len);
    Directform2ndOrderIIRStereoFrameProc_VLMV(a.data(), len, b.data(), c.data(), w.data());
  }
  // Filters with a state buffer: also lengths their state would not hold.
  for (int32_t len : {0, -2, -1, 3, 4097, 4098, 1 << 20}) {
    firFilteringFixed32tab(a.data(), b.data(), c.data(), c.data(), d.data(), len);
    firFilteringFixed16tab(a.data(), b.data(), c.data(), d.data(), len, 32767);
    firFilteringFixed16tab_rear(a.data(), b.data(), c.data(), d.data(), len, 32767, 0);
  }
  for (int32_t len : {0, -2, 3, 8193, 8194, 1 << 20}) {
    firFilteringFixed64tab_VLMV(a.data(), b.data(), c.data(), d.data(), len);
  }
  for (int32_t len : {0, -1, -100}) {
    // These two kernels work on single samples, not pairs, so an odd length is valid and only zero
    // and negative lengths are tried.
    CoupledFormBandPassFiltWithRoundingError(a.data(), b.data(), c.data(), d.data(), &w[0], len);
    genHarmonicsSimpleMethod(a.data(), b.data(), c.data(), len, 32767, d.data());
  }
  // The surround state would not fit its buffer, or the delay is negative.
  firFilteringFixed16tab_rear(a.data(), b.data(), c.data(), d.data(), 4096, 32767, 7012);
  firFilteringFixed16tab_rear(a.data(), b.data(), c.data(), d.data(), 16, 32767, -2);
  for (int16_t len : {int16_t(0), int16_t(-2), int16_t(7), int16_t(16378), int16_t(32767)}) {
    firFilteringFixed5tab(a.data(), b.data(), len);
  }
  // Null pointers, with lengths that are otherwise fine.
  Add_SubOut(nullptr, b.data(), 16);
  Add_SubOut(a.data(), nullptr, 16);
  firFilteringFixed32tab(a.data(), b.data(), nullptr, c.data(), d.data(), 16);
  firFilteringFixed32tab(a.data(), b.data(), c.data(), c.data(), nullptr, 16);
  firFilteringFixed16tab(a.data(), nullptr, c.data(), d.data(), 16, 1);
  firFilteringFixed16tab_rear(a.data(), b.data(), nullptr, d.data(), 16, 1, 2);
  MergeOutput(a.data(), b.data(), nullptr, d.data(), 16);
  TransposedDirectFormIIOnetabFiltWithRoundingError(a.data(), b.data(), c.data(), nullptr, &w[1],
                                                    16);
  CoupledFormBandPassFiltWithRoundingError(a.data(), b.data(), c.data(), d.data(), nullptr, 8);
  genHarmonicsSimpleMethod(a.data(), b.data(), c.data(), 8, 1, nullptr);
  AddBassHarmonics(a.data(), nullptr, 16);
  Directform2ndOrderIIRStereoFrameProc_VLMV(a.data(), 16, b.data(), nullptr, w.data());
  firFilteringFixed5tab(a.data(), nullptr, 16);
  upDownmix00_7th(a.data(), b.data(), nullptr, 1, 1);
  GetDeepBassOnly(a.data(), 1, nullptr);
  ExeSpkWidening(a.data(), nullptr);
  // One comparison at the end covers the calls above. It holds only while every one of them
  // refuses its arguments, so a call that is expected to do work must not be added before it.
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  EXPECT_EQ(c, c0);
  EXPECT_EQ(d, d0);
  EXPECT_EQ(w, w0);
}

// A record with no tables, or with a length the paths cannot take, runs nothing.
TEST(MovieKernels, UnfilledRecordsRunNothing) {
  Frame in(64, 1000), out(64, 5);
  // A zeroed record has null tables and length 0. Afterwards the set-up fills in the tables, so
  // the lengths alone must cause the refusal. The set-up stores whatever length it is given; the
  // check is made in the path.
  sUpdownmixParameter up{};
  upDownmix00_7th(in.data(), out.data(), &up, 16384, 32767);
  for (int16_t len : {int16_t(0), int16_t(7), int16_t(4098), int16_t(-64)}) {
    setUpdownmixPara(&up, len, 1);
    upDownmix00_7th(in.data(), out.data(), &up, 16384, 32767);
  }
  EXPECT_EQ(out, Frame(64, 5));
  sBassEnhancementPara_fixed bass{};
  // Every byte becomes 0x55, so each 16-bit value reads 0x5555. Looking at the first one is enough
  // to notice a run, because the path fills the buffer from its start.
  std::memset(mv::gWooferBuff, 0x55, sizeof mv::gWooferBuff);
  GetDeepBassOnly(in.data(), 32767, &bass);
  for (int16_t len : {int16_t(0), int16_t(7), int16_t(2306), int16_t(-64)}) {
    setWooferPara(&bass, len, 1);
    GetDeepBassOnly(in.data(), 32767, &bass);
  }
  EXPECT_EQ(mv::gWooferBuff[0], 0x5555);
}

// ---- Widening ----

// The shared kernels under the movie mode's names: the same samples and state
// as the 3D stage's 64-tap kernel and the equalizer's section.
TEST(MovieWidening, SharedKernelsAreThe64TapAndTheBiquad) {
  std::mt19937 rng(64);
  std::vector<int16_t> fd(64), fc(64);
  for (auto &v : fd) v = int16_t(int16_t(rng()) >> 2);
  for (auto &v : fc) v = int16_t(int16_t(rng()) >> 2);
  // The buffer holds 63 pairs of history, 126 values, ahead of the longest frame of 2048 values.
  // Both kernels get their own copy, and its content is compared at the end too, since it is what
  // the next frame would start from.
  std::vector<int16_t> mid_a(126 + 2048, 0), mid_b = mid_a;
  sEqBuffer_fixed hist_a[2][8] = {}, hist_b[2][8] = {};
  // The record stores 16-bit patterns as unsigned, so negative coefficients are cast: -31473 is
  // held as 34063. The kernels must read them back as signed for the filter to keep its meaning.
  const sEqFilterCoefficients_fixed coef = {15737, uint16_t(-31473), 15737, 31447,
                                            uint16_t(-15116)};
  for (int f = 0; f < 6; ++f) {
    const size_t len = 2 * (1 + rng() % 1024);
    const Frame in = random_frame(rng, len, 1);
    Frame a = in, b = in;
    firFilteringFixed64tab_VLMV(a.data(), fd.data(), fc.data(), mid_a.data(), int32_t(len));
    firFilteringFixed64tab(b.data(), fd.data(), fc.data(), mid_b.data(), int32_t(len));
    ASSERT_EQ(a, b);
    EXPECT_EQ(iir_fixed2_VLMV(a.data(), &hist_a[0][0], &coef, 3, int(len)), 0);
    iir_fixed2(b.data(), &hist_b[0][0], &coef, 3, int(len));
    ASSERT_EQ(a, b);
  }
  // Compares the histories of all eight bands of both channels, though only band 3 was used. A
  // kernel that indexed another band would be found here even if its samples happened to agree.
  EXPECT_EQ(std::memcmp(hist_a, hist_b, sizeof hist_a), 0);
  EXPECT_EQ(mid_a, mid_b);
}

// The crossover widener against the restatement at every rate code (codes
// outside 0 to 6 take the 44100 Hz row); the 8000 Hz presence section is
// measured separately below.
TEST(MovieWidening, CrossoverWidenerMatchesTheRestatement) {
  std::mt19937 rng(410);
  for (int16_t code : {0, 1, 2, 3, 4, 5, 7, -1}) {
    SCOPED_TRACE(code);
    OndravaVLMVInit();
    OndravaVLMVSamplingRateConfig(code);
    // Clears the equalizer histories that the crossover sections run on, to match the fresh
    // reference. They belong to the module and not to `para`, so creating a new record does not
    // reset them.
    std::memset(&mv::stEQinternal_vlmv, 0, sizeof mv::stEQinternal_vlmv);
    const int row = code >= 0 && code <= 6 ? code : 1;
    RefCrossover ref;
    sSimpleSpkWideningPara para{};
    for (int f = 0; f < 6; ++f) {
      const size_t len = f == 0 ? 8192 : 2 * (1 + rng() % 1500);
      // The record is filled again before each frame, while the reference simply continues.
      // Agreement therefore also shows that this set-up leaves the filter histories alone.
      initSimpleSpkWidening(&para, int16_t(len), 12345);
      Frame io = random_frame(rng, len, int(rng() % 6)), want = io;
      if (f == 1) {
        // With the right input at zero, the right output consists of the crossed high band alone,
        // apart from what is left ringing from the first frame. That exposes a wrong sign or a
        // wrong one-pair delay.
        for (size_t i = 1; i < len; i += 2) io[i] = want[i] = 0;  // right silent
      }
      EXPECT_EQ(ExeSpkWidening(io.data(), &para), 0);
      ref.frame(want, row, AM_vlmv[row]);
      ASSERT_EQ(io, want) << "frame " << f;
      EXPECT_EQ(para.del, 1);
    }
  }
}

// The rate in the record is 44100, although the third argument here is 3; the module's own record
// shows the same after a configuration with another rate code. The buffers it names are shared by
// the module, as with the bass record.
TEST(MovieWidening, InitSimpleSpkWideningFillsTheRecord) {
  sSimpleSpkWideningPara para{};
  EXPECT_EQ(initSimpleSpkWidening(&para, 1024, 3), 0);
  EXPECT_EQ(para.procbuff, mv::gsProcBuffer_VLMV);
  EXPECT_EQ(para.samplingrate, 44100);
  EXPECT_EQ(para.numofsamples, 1024);
  EXPECT_EQ(para.coeff1, kCoeff1_44k_VLMV);
  EXPECT_EQ(para.coeff2, kCoeff2_44k_VLMV);
  EXPECT_EQ(para.gain, 23198);
  EXPECT_EQ(para.err_compen, mv::glErrCompen_VLMV);
  EXPECT_EQ(para.del, 5);
  EXPECT_EQ(para.state, mv::gsStateBuffer_VLMV);
  EXPECT_EQ(initSimpleSpkWidening(nullptr, 1024, 3), 0);
  const int16_t k1[] = {15612, -31945, 16350, 31943, -15579};
  const int16_t k2[] = {15505, -31939, 16462, 31943, -15579};
  EXPECT_TRUE(std::equal(k1, k1 + 5, kCoeff1_44k_VLMV));
  EXPECT_TRUE(std::equal(k2, k2 + 5, kCoeff2_44k_VLMV));
}

// Sine responses, measured on the widener's own outputs with the right channel
// silent: the low band (the copy the low-pass ran on) and the gain of the last
// section, the output over the restated output before that section.
TEST(MovieWidening, CrossoverSectionsMeasured) {
  struct Probe {
    double f, gain_db, tol_db;
  };
  for (int16_t code = 0; code <= 6; ++code) {
    const int rate = kRates[code];
    SCOPED_TRACE(rate);
    // At 8000 Hz nothing above 4000 Hz exists, so a probe at 5500 Hz would fold back to another
    // frequency. That rate is probed at its own peak of 2700 Hz and near both ends of its band
    // instead.
    const std::vector<Probe> presence =
        code == 6 ? std::vector<Probe>{{2700, 3.4, 0.1}, {100, 0, 0.05}, {3950, 0, 0.05}}
                  : std::vector<Probe>{{5500, -5, 0.1}, {200, 0, 0.05}};
    // Plays one second of sine through the widener and returns the gain of the last section in dB.
    // Dividing by the reference taken before that section removes the crossover and the crossfeed
    // from the figure. The reference runs over the stretch in one call, which is allowed because
    // its result does not depend on frame size.
    auto run = [&](double f, Frame *low_band) {
      OndravaVLMVInit();
      OndravaVLMVSamplingRateConfig(code);
      std::memset(&mv::stEQinternal_vlmv, 0, sizeof mv::stEQinternal_vlmv);
      sSimpleSpkWideningPara para{};
      initSimpleSpkWidening(&para, 4096, 0);
      const Frame x = stereo_sine(size_t(rate), f, rate, 8000, false);
      Frame y = x, before = x;
      RefCrossover ref;
      ref.frame(before, code, nullptr);
      if (low_band) low_band->clear();
      for (size_t at = 0; at + 4096 <= y.size(); at += 4096) {
        ExeSpkWidening(y.data() + at, &para);
        if (low_band)
          low_band->insert(low_band->end(), mv::OutBuf_VLMV_LPF, mv::OutBuf_VLMV_LPF + 4096);
      }
      // Skips the first quarter of a second while the filters settle, and stops at the last whole
      // frame, because the samples after it were not processed. At 48000 Hz 23 frames of 4096 fit
      // into 96000 values, so the end is 94208. Both limits are even, so index 0 of the tail is
      // still a left sample.
      const size_t settled = 2 * size_t(rate / 4), end = y.size() / 4096 * 4096;
      y.resize(end), before.resize(end);
      const Frame y_tail(y.begin() + long(settled), y.end());
      const Frame b_tail(before.begin() + long(settled), before.end());
      return 20 * std::log10(amplitude(y_tail, 0, 2, f, rate) / amplitude(b_tail, 0, 2, f, rate));
    };
    for (const Probe &p : presence) EXPECT_NEAR(run(p.f, nullptr), p.gain_db, p.tol_db) << p.f;
    // The low band: 3 dB down near 410 Hz against 40 Hz.
    Frame low;
    auto low_db = [&](double f) {
      // The second half of the collected band is measured, after settling. Its start is a multiple
      // of 2048, so the left channel keeps the even positions. The two levels are subtracted
      // afterwards, so the fixed 8000 cancels out.
      run(f, &low);
      const Frame tail(low.begin() + long(low.size() / 2), low.end());
      return 20 * std::log10(amplitude(tail, 0, 2, f, rate) / 8000.0);
    };
    EXPECT_NEAR(low_db(410) - low_db(40), -3.0, 0.3);
  }
}

// The exported 8000 Hz presence row diverges; the widener's own section at
// that rate keeps a full-scale input bounded and rings down to silence.
TEST(MovieWidening, FullScaleAt8000HzStaysBounded) {
  OndravaVLMVInit();
  OndravaVLMVSamplingRateConfig(6);
  std::memset(&mv::stEQinternal_vlmv, 0, sizeof mv::stEQinternal_vlmv);
  sSimpleSpkWideningPara para{};
  initSimpleSpkWidening(&para, 1600, 0);
  const sEqFilterCoefficients_fixed printed = {uint16_t(AM_vlmv[6][0]), uint16_t(AM_vlmv[6][1]),
                                               uint16_t(AM_vlmv[6][2]), uint16_t(AM_vlmv[6][3]),
                                               uint16_t(AM_vlmv[6][4])};
  sEqBuffer_fixed printed_hist[2][8] = {};
  std::mt19937 rng(8000);
  for (int f = 0; f < 20; ++f) {
    Frame io(1600);
    for (auto &v : io) v = (rng() & 1) ? 32767 : -32768;
    // Ten frames of full-scale noise, one second in all, are followed by ten of silence. The first
    // part tests that the output is bounded, the second that it dies away.
    if (f >= 10) std::fill(io.begin(), io.end(), int16_t{0});
    Frame with_printed = io;
    ExeSpkWidening(io.data(), &para);
    iir_fixed2(with_printed.data(), &printed_hist[0][0], &printed, 0, 1600);
    // The feedback of the exported row belongs to z^2 + 1.901 z - 0.032, with one root near -1.92.
    // That lies outside the unit circle, so its output keeps swinging between the limits without
    // input. The widener's section must be down to 2 or less; a value that small can remain
    // because the samples are rounded.
    if (f == 19) {
      for (int16_t v : io) ASSERT_LE(std::abs(v), 2);
      // The printed row is still at full scale long after its input stopped.
      EXPECT_GT(*std::max_element(with_printed.begin(), with_printed.end()), 30000);
    }
  }
}

TEST(MovieWidening, FiveTapFilter) {
  // The filter keeps four past pairs, 8 values, ahead of the frame. With a zero history the output
  // climbs over the first four pairs as more taps meet the constant input, and from the fifth pair
  // it shows the full tap sum: 1000 * 16426 / 16384, rounded down to 1002.
  std::vector<int16_t> state(8 + 16, 0);
  Frame io(16, 1000);
  EXPECT_EQ(firFilteringFixed5tab(io.data(), state.data(), 16), 0);
  const Frame head = {3, 3, 116, 116, 885, 885, 998, 998};  // the history is zero
  EXPECT_TRUE(std::equal(head.begin(), head.end(), io.begin()));
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(io[i], 1002) << i;
  // It wraps instead of saturating: (32767 * 16426) >> 14 = 32850.
  for (int f = 0; f < 2; ++f) {
    Frame loud(16, 32767);
    firFilteringFixed5tab(loud.data(), state.data(), 16);
    EXPECT_EQ(loud[15], -32686);
  }
  // The history carries: one frame of 16 equals two of 8.
  std::vector<int16_t> s1(24, 0), s2(24, 0);
  Frame whole = ondrava_test::synthetic_stream(16), halves = whole;
  firFilteringFixed5tab(whole.data(), s1.data(), 16);
  firFilteringFixed5tab(halves.data(), s2.data(), 8);
  firFilteringFixed5tab(halves.data() + 8, s2.data(), 8);
  EXPECT_EQ(whole, halves);
}

TEST(MovieWidening, DirectFormBiquad) {
  // c0 = 1.0 alone passes the frame through with no remainder.
  const int16_t identity[5] = {16384, 0, 0, 0, 0};
  // The 8 values are two past inputs and two past outputs for each channel, and err holds one
  // remainder per channel. The caller owns both, and they must be zero before the first frame.
  int16_t state[8] = {};
  int32_t err[2] = {};
  Frame io = ondrava_test::synthetic_stream(64), in = io;
  Directform2ndOrderIIRStereoFrameProc_VLMV(io.data(), 64, identity, state, err);
  EXPECT_EQ(io, in);
  EXPECT_EQ(err[0] | err[1], 0);
  // Against the restatement with the exported set, across frames.
  std::mt19937 rng(2);
  // The identity run left samples of its stream in the state, so it is cleared again to match the
  // reference. The remainders were just checked to be 0 and need no reset.
  std::memset(state, 0, sizeof state);
  struct Chan {
    int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0;
  } ch[2];
  for (int f = 0; f < 5; ++f) {
    const size_t len = 2 * (1 + rng() % 300);
    Frame x = random_frame(rng, len, 1 + int(rng() % 4)), want = x;
    Directform2ndOrderIIRStereoFrameProc_VLMV(x.data(), int32_t(len), kCoeff1_44k_VLMV, state, err);
    for (size_t i = 0; i < len; ++i) {
      Chan &c = ch[i & 1];
      const int16_t *k = kCoeff1_44k_VLMV;
      const int64_t acc =
          wrap32(c.y2 * k[4] + c.y1 * k[3] + c.x2 * k[2] + c.x1 * k[1] + want[i] * k[0]);
      // The doubled sums saturate first and the old remainder is added last. Rounding down then
      // leaves a remainder of 0 to 65535, unlike the rounding section above, which can leave a
      // negative one.
      const int64_t a = sat32(sat32(2 * sat32(2 * acc)) + c.e);
      c.x2 = c.x1, c.x1 = want[i], c.y2 = c.y1;
      c.y1 = floor_div(a, 65536);
      c.e = sat32(a - c.y1 * 65536);
      want[i] = int16_t(c.y1);
    }
    ASSERT_EQ(x, want) << "frame " << f;
  }
  EXPECT_EQ(err[1], ch[1].e);
}

// The rate configuration copies the code's widening pair, reversed, into the
// exported filters; codes outside 0 to 5 keep the pair before.
TEST(MovieWidening, RateConfigurationFillsTheWideningPairs) {
  OndravaVLMVInit();
  EXPECT_TRUE(std::all_of(filter_d_VLMV, filter_d_VLMV + 64, [](int16_t v) { return v == 0; }));
  // The first taps of the sum filters for codes 0, 1 and 5, written newest first. The exported
  // array holds them reversed, so tap j is looked up at 63 - j. The last list is longer because
  // that filter opens with zeros and ones that say little.
  const std::vector<int16_t> heads[3] = {
      {42, -132, 66, 217},
      {-291, -204, -137, -229},
      {0, 0, 0, -1, 1, -2, -25, 78, -151, 205, -468, 796, -1161, 1900, -3324, 9957, 8463, -15216}};
  const int16_t codes[3] = {0, 1, 5};
  for (int i = 0; i < 3; ++i) {
    OndravaVLMVSamplingRateConfig(codes[i]);
    for (size_t j = 0; j < heads[i].size(); ++j) EXPECT_EQ(filter_d_VLMV[63 - j], heads[i][j]) << j;
  }
  // Code 6 has no pair of its own, so the previous one must survive. Copies are needed because the
  // exported arrays are the ones the call could overwrite.
  int16_t kept_d[64], kept_c[64];
  std::copy(filter_d_VLMV, filter_d_VLMV + 64, kept_d);
  std::copy(filter_c_VLMV, filter_c_VLMV + 64, kept_c);
  OndravaVLMVSamplingRateConfig(6);
  EXPECT_TRUE(std::equal(kept_d, kept_d + 64, filter_d_VLMV));
  EXPECT_TRUE(std::equal(kept_c, kept_c + 64, filter_c_VLMV));
  // Every rate has a pair of its own (the sum and difference filters differ).
  for (int16_t code = 0; code <= 5; ++code) {
    OndravaVLMVSamplingRateConfig(code);
    EXPECT_FALSE(std::equal(filter_d_VLMV, filter_d_VLMV + 64, filter_c_VLMV)) << code;
  }
  OndravaVLMVInit();
  EXPECT_TRUE(std::all_of(filter_c_VLMV, filter_c_VLMV + 64, [](int16_t v) { return v == 0; }));
}

TEST(MovieWidening, ExportedTablesAsTheyRead) {
  const int16_t d[19] = {-3,  1783,  208, -2877, 1488,  3027,  -343, -990,  1331, 276,
                         -37, -1495, 971, 3284,  -1034, -8432, 1877, 15918, 1608};
  const int16_t c[19] = {-75,  48,   1328, 845,  372,  728,  497,  3479,  3008, 3330,
                         3326, 2484, 3302, 1505, 5328, 3573, 5440, 13179, 1505};
  // Both filters have 19 nonzero entries followed by zeros. As the convolution starts from the
  // longest lag, the zeros at the end of the table are the newest lags and form the delay of 45
  // pairs.
  EXPECT_TRUE(std::equal(d, d + 19, fir_d_vlmv_spk));
  EXPECT_TRUE(std::equal(c, c + 19, fir_c_vlmv_spk));
  EXPECT_TRUE(
      std::all_of(fir_d_vlmv_spk + 19, fir_d_vlmv_spk + 64, [](int16_t v) { return v == 0; }));
  EXPECT_TRUE(
      std::all_of(fir_c_vlmv_spk + 19, fir_c_vlmv_spk + 64, [](int16_t v) { return v == 0; }));
  const int16_t am6[5] = {27025, 31149, -11165, -31149, 524};
  EXPECT_TRUE(std::equal(am6, am6 + 5, AM_vlmv[6]));
  const int16_t lpf0[5] = {11, 22, 11, 31554, -15215},
                hpf6[5] = {13117, -26234, 13117, 25575, -10509};
  EXPECT_TRUE(std::equal(lpf0, lpf0 + 5, LPF_vlmv[0]));
  EXPECT_TRUE(std::equal(hpf6, hpf6 + 5, HPF_500Hz_vlmv[6]));
  const int16_t am4[5] = {13568, -70, 6332, 70, -3516};
  EXPECT_TRUE(std::equal(am4, am4 + 5, AM_vlmv[4]));
}

// ---- The module ----

// What the module must produce: halving, the restated paths with the tables
// the set-up chose, and a compressor block of its own.
struct ModuleModel {
  // The three paths keep separate histories, so switching the output mode resumes a path where it
  // last stopped. The compressor block is shared by both output modes and sees the frames of
  // either in the order they come.
  RefUpmix up;
  RefBass bass;
  RefWiden widen;
  CompMemStruct comp{};
  ModuleModel() {
    OndravaCompInit(&comp);
    OndravaCompOutGainConfig(&comp, 6);
  }
  Frame frame(const Frame &in, int16_t code, int16_t mode, int16_t output_mode) {
    Frame f = in;
    // Leaves before the compressor and the paths are touched. A bypassed frame therefore does not
    // advance any history, and the next processed frame continues from the one before it.
    if (mode <= 0) return f;
    // An empty result tells the caller that the module should succeed without writing any output.
    if (output_mode != 0 && output_mode != 1) return {};
    // The compressor keeps this pointer until it runs below. That works because f holds its final
    // size already: the later assignments have the same length and reuse the storage. Code that
    // resizes f between here and the run would leave the compressor with a dangling pointer.
    OndravaCompConfigALL(&comp, f.data(), int(f.size()), code, 6);
    Frame half = in;
    for (auto &v : half) v = int16_t(v >> 1);
    if (output_mode == 1) {
      sUpdownmixParameter p{};
      sBassEnhancementPara_fixed b{};
      setUpdownmixPara(&p, int16_t(in.size()), code);
      setWooferPara(&b, int16_t(in.size()), code);
      // The bass is derived from the halved frame but the up/down-mix takes the original one,
      // since it halves the channels itself. Passing the halved frame to both would lower the
      // front by another 6 dB.
      const std::vector<int64_t> bass_signal = bass.frame(half, b, 32767);
      up.frame(in, f, p, 16384, 32767);
      for (size_t k = 0; k < f.size(); ++k) {
        f[k] = int16_t(sat16(floor_div(f[k] * 26208, 32768) + bass_signal[k / 2]));
      }
    } else {
      f = half;
      widen.frame(f);
    }
    // The widening path runs the compressor with an out gain of 9 and the up/down-mix with 6. It
    // must be set again for each frame, because the configuration call above puts it back to 6.
    OndravaCompOutGainConfig(&comp, output_mode == 1 ? 6 : 9);
    OndravaCompExe(&comp);
    return f;
  }
};

class Movie : public ::testing::Test {
 protected:
  // Resets the stored settings and the signal histories, so each test starts from silence. The
  // output mode is not reset, and a test that depends on it has to set it.
  void SetUp() override { ASSERT_EQ(OndravaVLMVInit(), 0); }
};

TEST_F(Movie, InitStateAndConfiguration) {
  OndravaVLMVOutputModeConfig(5);
  OndravaVLMVInit();
  const OndravaVLMVMemStruct &s = mv::OndravaVLMVstr;
  EXPECT_EQ(s.OndravaVLMVInBuf, nullptr);
  EXPECT_EQ(s.OndravaVLMVOutBuf, nullptr);
  EXPECT_EQ(s.OndravaVLMVFrameLength, -1);
  EXPECT_EQ(s.OndravaVLMVSamplingRate, -1);
  EXPECT_EQ(s.OndravaVLMVMode, -1);
  EXPECT_EQ(s.OndravaVLMVOutputMode, 5);  // kept
  EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
  for (const CompMemStruct *c : {&mv::CompMem_VLMV, &mv::CompMem_VLMV2}) {
    EXPECT_EQ(c->CompOutGain, 6);
    EXPECT_EQ(c->CompFrameLength, -1);
    EXPECT_EQ(c->stCompParameter.l_gain, 0);
  }
  EXPECT_EQ(mv::sSimpleSpkWideningPara_para.procbuff, mv::gsProcBuffer_VLMV);
  EXPECT_EQ(mv::sSimpleSpkWideningPara_para.err_compen, mv::glErrCompen_VLMV);
  EXPECT_EQ(mv::sSimpleSpkWideningPara_para.state, mv::gsStateBuffer_VLMV);

  Frame in(1024), out(1024);
  // The arguments are input, output, rate code, frame length, mode and output mode. Rate code 3 is
  // 24000 Hz, hence the surround delay of 720 values, twice 360 pairs.
  EXPECT_EQ(OndravaVLMVConfigAll(in.data(), out.data(), 3, 1024, 1, 1), 0);
  EXPECT_EQ(s.OndravaVLMVInBuf, in.data());
  EXPECT_EQ(s.OndravaVLMVOutBuf, out.data());
  EXPECT_EQ(s.OndravaVLMVSamplingRate, 3);
  EXPECT_EQ(s.OndravaVLMVFrameLength, 1024);
  EXPECT_EQ(s.OndravaVLMVMode, 1);
  EXPECT_EQ(s.OndravaVLMVOutputMode, 1);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 1024);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.surdelay, 720);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.precessedSamples, 1024);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.samplingRate, 3);
  const sSimpleSpkWideningPara &w = mv::sSimpleSpkWideningPara_para;
  EXPECT_EQ(w.numofsamples, 1024);
  EXPECT_EQ(w.samplingrate, 44100);
  EXPECT_EQ(w.gain, 23198);
  EXPECT_EQ(w.del, 2);
  EXPECT_EQ(w.coeff1, kCoeff1_44k_VLMV);
  EXPECT_EQ(w.coeff2, kCoeff2_44k_VLMV);
  for (const CompMemStruct *c : {&mv::CompMem_VLMV, &mv::CompMem_VLMV2}) {
    // The compressor is pointed at the output buffer and works there in place, after the path has
    // written its result. The input pointer is not handed to it.
    EXPECT_EQ(c->CompInOutBuf, out.data());
    EXPECT_EQ(c->CompFrameLength, 1024);
    EXPECT_EQ(c->CompSamplingrate, 3);
    EXPECT_EQ(c->CompOutGain, 6);
  }
  // The out gain is 6 after configuration; a widening frame makes it 9.
  OndravaVLMVOutputModeConfig(0);
  EXPECT_EQ(OndravaVLMVExe(), 0);
  EXPECT_EQ(mv::CompMem_VLMV.CompOutGain, 9);
  EXPECT_EQ(mv::CompMem_VLMV2.CompOutGain, 6);
  EXPECT_EQ(mv::CompMem_VLMV2.stCompParameter.l_gain, 0);  // never run
}

TEST_F(Movie, SetUpRunsOnlyOnARealChange) {
  Frame buf(512);
  OndravaVLMVConfigAll(buf.data(), buf.data(), 1, 512, 1, 1);
  // Marks in the records show whether the set-up ran again.
  mv::sUpdownmixParameter_Mem.convLength = 999;
  mv::sBassEnhancementPara_fixed_Mem.samplingRate = 999;
  mv::CompMem_VLMV2.CompSamplingrate = 77;
  OndravaVLMVSamplingRateConfig(1);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.convLength, 999);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.samplingRate, 999);
  EXPECT_EQ(mv::CompMem_VLMV2.CompSamplingrate, 1);  // the compressors are reconfigured
  OndravaVLMVFrameLengthConfig(512);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.convLength, 999);
  OndravaVLMVFrameLengthConfig(256);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.convLength, 16);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 256);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.precessedSamples, 256);

  // Rate before length: the length call refills the records.
  OndravaVLMVInit();
  OndravaVLMVSamplingRateConfig(0);
  // The rate call fills the record with the length stored at that moment, which is still -1 after
  // initialization. The following length call has to refill it, so the two calls may come in
  // either order.
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, -1);
  OndravaVLMVFrameLengthConfig(400);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 400);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.surdelay, 1440);
  EXPECT_EQ(mv::sBassEnhancementPara_fixed_Mem.precessedSamples, 400);

  // No rate code stored: a length change leaves the records, and output mode 1
  // refuses the frame they were not set up for.
  OndravaVLMVInit();
  Frame in(300, 100), out(300, 9);
  OndravaVLMVInOutConfig(in.data(), out.data());
  OndravaVLMVFrameLengthConfig(300);
  OndravaVLMVModeConfig(1);
  OndravaVLMVOutputModeConfig(1);
  // The 400 comes from the part above: initialization forgets the settings but leaves this record.
  // The frame of 300 values no longer agrees with it, and the refusal prevents the path from
  // running with the wrong length.
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 400);
  EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
  EXPECT_EQ(out, Frame(300, 9));
  // A negative code is stored but is no rate code: the same.
  OndravaVLMVSamplingRateConfig(-3);
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 300);
  OndravaVLMVFrameLengthConfig(200);
  // The rate call stored 300, but a length call refills the records only for a rate code that is
  // not negative. With -3 stored they stay at 300 while the module's length is 200, and the
  // mismatch is refused again.
  EXPECT_EQ(mv::sUpdownmixParameter_Mem.processedSamples, 300);
  EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
  EXPECT_EQ(out, Frame(300, 9));
}

TEST_F(Movie, BypassAndOtherOutputModes) {
  const Frame in = ondrava_test::synthetic_stream(2048);
  Frame out(2048, 0);
  Frame src = in;
  OndravaVLMVConfigAll(src.data(), out.data(), 1, 2048, 1, 1);
  ASSERT_EQ(OndravaVLMVExe(), 0);  // a processed frame first, so the compressor has state
  const CompMemStruct before = mv::CompMem_VLMV;
  for (int16_t mode : {0, -1, -32768}) {
    for (int16_t output_mode : {0, 1, 2, -1}) {
      std::fill(out.begin(), out.end(), int16_t{5});
      OndravaVLMVModeConfig(mode);
      OndravaVLMVOutputModeConfig(output_mode);
      ASSERT_EQ(OndravaVLMVExe(), 0);
      EXPECT_EQ(out, in) << mode << " " << output_mode;
    }
  }
  // Bypass has no length limit of its own: it copies what it is told.
  Frame odd_out(9999, 0), odd_in(9999, 321);
  // An odd length far above both processing limits is accepted here, because bypass copies values
  // without regard to pairs and needs no history buffer.
  OndravaVLMVConfigAll(odd_in.data(), odd_out.data(), 1, 9999, 0, 1);
  EXPECT_EQ(OndravaVLMVExe(), 0);
  EXPECT_EQ(odd_out, odd_in);
  // Any other output mode, compared as unsigned 16 bit, writes nothing.
  OndravaVLMVConfigAll(src.data(), out.data(), 1, 2048, 1, 1);
  // 256 is among the values because a comparison of the low byte alone would take it for output
  // mode 0. Negative values become large when read as unsigned and match neither mode.
  for (int16_t output_mode : {2, -1, 256, -32768}) {
    std::fill(out.begin(), out.end(), int16_t{5});
    OndravaVLMVOutputModeConfig(output_mode);
    ASSERT_EQ(OndravaVLMVExe(), 0);
    EXPECT_EQ(out, Frame(2048, 5)) << output_mode;
  }
  // Only the compressor's parameter block is compared. The buffer pointer and length beside it are
  // rewritten by the configuration calls above, so comparing the whole structure would fail
  // without any frame having been compressed.
  EXPECT_EQ(std::memcmp(&before.stCompParameter, &mv::CompMem_VLMV.stCompParameter,
                        sizeof before.stCompParameter),
            0);
}

TEST_F(Movie, SilenceInGivesSilenceOutInBothModes) {
  for (int16_t output_mode : {1, 0}) {
    OndravaVLMVInit();
    Frame in(2048, 0), out(2048, 5);
    OndravaVLMVConfigAll(in.data(), out.data(), 0, 2048, 1, output_mode);
    for (int f = 0; f < 3; ++f) {
      ASSERT_EQ(OndravaVLMVExe(), 0);
      EXPECT_EQ(out, Frame(2048, 0)) << output_mode;
    }
  }
}

// Output mode 0 with one nonzero left sample: 45 silent pairs, then the response.
TEST_F(Movie, WidenedSignalIs45PairsLate) {
  for (int16_t code = 0; code <= 6; ++code) {
    OndravaVLMVInit();
    Frame in(512, 0), out(512);
    in[0] = 20000;
    OndravaVLMVConfigAll(in.data(), out.data(), code, 512, 1, 0);
    ASSERT_EQ(OndravaVLMVExe(), 0);
    // The first 90 values are 45 pairs. The sample of 20000 is halved to 10000, and at lag 45 the
    // taps are 1608 and 1505, giving 491 and 459. Before the compressor the left is 950 and the
    // right 32, so both channels start at pair 45. The result is the same for every code, as these
    // filters do not depend on the rate.
    for (size_t i = 0; i < 90; ++i) ASSERT_EQ(out[i], 0) << code << " " << i;
    EXPECT_NE(out[90], 0) << code;
    EXPECT_NE(out[91], 0) << code;
  }
}

// Both output modes, every rate, rate and length changes, switches between the
// paths (each resumes its own history) and bypass frames, in place and not,
// against the model.
TEST_F(Movie, FramesMatchTheModelAcrossSettingChanges) {
  struct Step {
    int16_t code, mode, output_mode, len;
    bool in_place;
  };
  // Besides the switches, the list includes one pair at a new rate, code 9 without tables of its
  // own, mode 2, which processes like mode 1, and an output mode that writes nothing. Lengths stay
  // within 2304 for output mode 1 and 8192 for output mode 0. The order matters, as each step
  // starts from the histories the earlier ones left.
  const Step steps[] = {
      {1, 1, 1, 2048, false}, {1, 1, 1, 2048, true},  {1, 1, 0, 2048, false},
      {1, 1, 1, 1000, false}, {0, 1, 0, 8192, false}, {0, 1, 1, 2304, true},
      {2, 1, 0, 4000, true},  {3, 1, 1, 512, false},  {3, 0, 1, 512, false},
      {4, 1, 0, 6, false},    {5, 1, 1, 2, false},    {5, 1, 1, 2048, false},
      {6, 1, 0, 1024, false}, {6, 1, 1, 1024, false}, {9, 1, 1, 1024, true},
      {1, 2, 0, 2048, false}, {1, 1, 0, 2048, false}, {1, 1, 2, 2048, false},
  };
  const Frame stream = ondrava_test::synthetic_stream(8192 * 4, 2);
  ModuleModel model;
  size_t at = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    if (at + size_t(s.len) > stream.size()) at = 0;
    Frame in(stream.begin() + long(at), stream.begin() + long(at) + s.len);
    at += size_t(s.len);
    Frame out(size_t(s.len), 3);
    Frame io = in;
    OndravaVLMVConfigAll(io.data(), s.in_place ? io.data() : out.data(), s.code, s.len, s.mode,
                         s.output_mode);
    ASSERT_EQ(OndravaVLMVExe(), 0);
    const Frame want = model.frame(in, s.code, s.mode, s.output_mode);
    const Frame &got = s.in_place ? io : out;
    // An empty model result means the output must be untouched. In place that is the input itself;
    // otherwise it is the fill value 3.
    if (want.empty()) {
      ASSERT_EQ(got, s.in_place ? in : Frame(size_t(s.len), 3));
    } else {
      ASSERT_EQ(got, want);
    }
  }
}

TEST_F(Movie, RefusedFramesWriteNothing) {
  Frame in(9000, 1000), out(9000, 0x5A5A);
  const Frame canary = out;
  // Null buffers, in every mode.
  for (int16_t mode : {0, 1}) {
    for (int16_t output_mode : {0, 1, 2}) {
      OndravaVLMVConfigAll(nullptr, out.data(), 1, 64, mode, output_mode);
      EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
      OndravaVLMVConfigAll(in.data(), nullptr, 1, 64, mode, output_mode);
      EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME);
    }
  }
  struct Case {
    int16_t output_mode, len;
  };
  // 4096 and 8192 are refused in output mode 1 although the up/down-mix alone takes 4096, because
  // the deep bass stops at 2304. An unknown output mode with length 0 is refused too, while with a
  // valid length it succeeds and writes nothing, so the length is checked first.
  const Case cases[] = {{1, 0},   {1, -1}, {1, 7},    {1, 2306}, {1, 4096}, {1, 8192},  {0, 0},
                        {0, -64}, {0, 9},  {0, 8194}, {0, 8200}, {2, 0},    {0, -32768}};
  for (const Case &c : cases) {
    OndravaVLMVConfigAll(in.data(), out.data(), 1, c.len, 1, c.output_mode);
    EXPECT_EQ(OndravaVLMVExe(), ONDRAVA_VLMV_BAD_FRAME) << c.output_mode << " " << c.len;
  }
  EXPECT_EQ(out, canary);
  // The limits themselves are taken.
  OndravaVLMVConfigAll(in.data(), out.data(), 1, 2304, 1, 1);
  EXPECT_EQ(OndravaVLMVExe(), 0);
  OndravaVLMVConfigAll(in.data(), out.data(), 1, 8192, 1, 0);
  EXPECT_EQ(OndravaVLMVExe(), 0);
  // The value just past the longest frame still holds its marker, so an accepted frame of 8192
  // stays within its length.
  EXPECT_EQ(out[8192], 0x5A5A);
}

TEST(MovieDigest, MatchesCommittedValue) {
  OndravaVLMVInit();
  // Initialization does not stand in for this: the crossover histories are cleared directly,
  // because earlier tests ran the widener and would otherwise influence the digest.
  std::memset(&mv::stEQinternal_vlmv, 0, sizeof mv::stEQinternal_vlmv);
  const Frame stream = ondrava_test::synthetic_stream(2304 * 40, 14);
  ondrava_test::Digest digest;
  size_t at = 0;
  int step = 0;
  for (int16_t code = 0; code <= 6; ++code) {
    for (int16_t output_mode : {1, 0, 1, 2}) {
      for (int16_t mode : {1, 0}) {
        // Three lengths rotate with the step counter. As there are eight steps per rate code, the
        // pairing of lengths with modes shifts from one code to the next.
        const int16_t len = int16_t(step % 3 == 0 ? 2304 : step % 3 == 1 ? 512 : 1000);
        if (at + size_t(len) > stream.size()) at = 0;
        // The output starts at zero in each step. Output mode 2 writes nothing when processing, so
        // its frames add known zeros to the digest instead of leftover memory.
        Frame in(stream.begin() + long(at), stream.begin() + long(at) + len), out(size_t(len), 0);
        at += size_t(len);
        OndravaVLMVConfigAll(in.data(), out.data(), code, len, mode, output_mode);
        EXPECT_EQ(OndravaVLMVExe(), 0);
        digest.add(out);
        ++step;
      }
    }
    // The crossover widener at the same code, on its own record.
    sSimpleSpkWideningPara para{};
    initSimpleSpkWidening(&para, 2304, 0);
    Frame io(stream.begin() + long(at % 2304), stream.begin() + long(at % 2304) + 2304);
    ExeSpkWidening(io.data(), &para);
    digest.add(io);
  }
  // The value depends on every output sample and on the order of the steps, since histories run
  // through the whole sequence. Changing a length, a mode or the order of the loops changes it
  // just as a different rounding in a kernel would.
  EXPECT_EQ(digest.value(), 0xfbbe4c6262d43e16ull) << std::hex << digest.value();
}

}  // namespace
