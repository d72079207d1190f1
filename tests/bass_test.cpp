// Bass enhancement: record layout, the mapping against the profile tables, the
// three kernels against a plain restatement in 64-bit arithmetic, measured
// acoustic behaviour (resonances, low-band removal, the level law), and the
// module end to end through its compressor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "OndravaBE.h"
#include "OndravaBE_arm9e.h"
#include "bass_enhancement_alg.h"
#include "bass_state.h"
#include "forms.h"
#include "ondravacomp.h"
#include "reference.h"
#include "stream.h"

// The control block as a C host sees it.
static_assert(std::is_standard_layout_v<BEMemStruct> && std::is_trivially_copyable_v<BEMemStruct>);
static_assert(offsetof(BEMemStruct, InBuf) == 0);
static_assert(offsetof(BEMemStruct, OutBuf) == sizeof(void *));
static_assert(offsetof(BEMemStruct, samplingRate) == 2 * sizeof(void *));
static_assert(offsetof(BEMemStruct, DeviceMode) == 2 * sizeof(void *) + 2);
static_assert(offsetof(BEMemStruct, FrameLength) == 2 * sizeof(void *) + 4);
static_assert(offsetof(BEMemStruct, InputGain) == 2 * sizeof(void *) + 6);
static_assert(offsetof(BEMemStruct, Gain) == 2 * sizeof(void *) + 8);
static_assert(offsetof(BEMemStruct, Profile) == 2 * sizeof(void *) + 10);
static_assert(offsetof(BEMemStruct, roughOnepoleLpfCoeff) == (sizeof(void *) == 8 ? 32 : 20));
static_assert(offsetof(BEMemStruct, bassExtractingLpfCoeff) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + sizeof(void *));
static_assert(offsetof(BEMemStruct, roughOnepoleFilterMem) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 2 * sizeof(void *));
static_assert(offsetof(BEMemStruct, bassExtractingFilterMem) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 3 * sizeof(void *));
static_assert(offsetof(BEMemStruct, fstBpfCoeff) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 4 * sizeof(void *));
static_assert(offsetof(BEMemStruct, scndBpfCoeff) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 5 * sizeof(void *));
static_assert(offsetof(BEMemStruct, thdBpfCoeff) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 6 * sizeof(void *));
static_assert(offsetof(BEMemStruct, fstBpfMem) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 7 * sizeof(void *));
static_assert(offsetof(BEMemStruct, scndBpfMem) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 8 * sizeof(void *));
static_assert(offsetof(BEMemStruct, thdBpfMem) ==
              offsetof(BEMemStruct, roughOnepoleLpfCoeff) + 9 * sizeof(void *));
static_assert(sizeof(BEMemStruct) == (sizeof(void *) == 8 ? 112 : 60));

namespace {

namespace bass = ondrava::bass;
using Frame = std::vector<int16_t>;
using Kernel = void (*)(BEMemStruct *);

// Everything the module keeps, back as the library was loaded.
void reset_to_load() {
  bass::BE_STATIC_MEM = {};
  bass::onepoleLpfMem1_fixed = 0;
  bass::onepoleLpfMem2_fixed = 0;
  for (int16_t *m : {bass::harmoicsExtractingBpfMem_fixed, bass::harmoicsExtractingBpfMem2_fixed,
                     bass::harmoicsExtractingBpfMem3_fixed}) {
    std::fill_n(m, 4, int16_t{0});
  }
  bass::stParameter = {};
  bass::pParameter = nullptr;
  bass::CompMem_BE = {};
  bass::BE_OutMode = -1;
  DeviceModeORProfileChangedFlag = 0;
}

// ---- The profile tables, as the module must map them ----

using bass::harmoicsExtractingBpfCoeff_250_750Hz_fixed;
using bass::harmoicsExtractingBpfCoeff_320_960Hz_fixed;
using bass::harmoicsExtractingBpfCoeff_400_1200Hz_fixed;
using bass::harmoicsExtractingBpfCoeff_500_1500Hz_fixed;
using bass::onepoleLpfCoeff_100Hz_fixed;
using bass::onepoleLpfCoeff_1200Hz_fixed;
using bass::onepoleLpfCoeff_1500Hz_fixed;
using bass::onepoleLpfCoeff_160Hz_fixed;
using bass::onepoleLpfCoeff_186Hz_fixed;
using bass::onepoleLpfCoeff_250Hz_fixed;
using bass::onepoleLpfCoeff_300Hz_fixed;
using bass::onepoleLpfCoeff_320Hz_fixed;
using bass::onepoleLpfCoeff_400Hz_fixed;
using bass::onepoleLpfCoeff_480Hz_fixed;
using bass::onepoleLpfCoeff_500Hz_fixed;
using bass::onepoleLpfCoeff_62Hz_fixed;
using bass::onepoleLpfCoeff_750Hz_fixed;
using bass::onepoleLpfCoeff_960Hz_fixed;

struct Set {
  int f;
  const int16_t *lp, *r1, *r2, *r3;
};
#define SET(f)                                                           \
  Set {                                                                  \
    f, bass::k##f##HzLowPassFilter_fixed, bass::k##f##Hz1stFilter_fixed, \
        bass::k##f##Hz2ndFilter_fixed, bass::k##f##Hz3rdFilter_fixed     \
  }
const Set kAllSets[] = {SET(40),  SET(60),   SET(300),  SET(400),
                        SET(640), SET(1200), SET(1500), SET(1800)};
#undef SET
const Set &set_of(int f) {
  return *std::find_if(std::begin(kAllSets), std::end(kAllSets),
                       [f](const Set &s) { return s.f == f; });
}

enum class Mapper { k44, k48, kNoMixed };

// What a mapping must leave in `b`, from the rules and tables of the profiles.
void expected_mapping(Mapper which, BEMemStruct &b) {
  const int16_t *const earphone[4][2] = {
      {onepoleLpfCoeff_186Hz_fixed, onepoleLpfCoeff_62Hz_fixed},
      {onepoleLpfCoeff_300Hz_fixed, onepoleLpfCoeff_100Hz_fixed},
      {onepoleLpfCoeff_480Hz_fixed, onepoleLpfCoeff_160Hz_fixed},
      {onepoleLpfCoeff_750Hz_fixed, onepoleLpfCoeff_250Hz_fixed}};
  const int16_t *const micro[4][3] = {{onepoleLpfCoeff_750Hz_fixed, onepoleLpfCoeff_250Hz_fixed,
                                       harmoicsExtractingBpfCoeff_250_750Hz_fixed},
                                      {onepoleLpfCoeff_960Hz_fixed, onepoleLpfCoeff_320Hz_fixed,
                                       harmoicsExtractingBpfCoeff_320_960Hz_fixed},
                                      {onepoleLpfCoeff_1200Hz_fixed, onepoleLpfCoeff_400Hz_fixed,
                                       harmoicsExtractingBpfCoeff_400_1200Hz_fixed},
                                      {onepoleLpfCoeff_1500Hz_fixed, onepoleLpfCoeff_500Hz_fixed,
                                       harmoicsExtractingBpfCoeff_500_1500Hz_fixed}};
  const int sets44[5] = {40, 60, 1200, 1500, 1800}, sets48[5] = {40, 60, 300, 400, 640};
  const int p = b.Profile;
  if (b.DeviceMode == 0 && p >= 0 && p < 4) {
    b.roughOnepoleLpfCoeff = earphone[p][0];
    b.bassExtractingLpfCoeff = earphone[p][1];
  } else if (b.DeviceMode == 1) {
    if (p >= 0 && p < 4) {
      b.roughOnepoleLpfCoeff = micro[p][0];
      b.bassExtractingLpfCoeff = micro[p][1];
      b.fstBpfCoeff = micro[p][2];
    }
    b.fstBpfMem = bass::harmoicsExtractingBpfMem_fixed;
  } else if (b.DeviceMode == 2 && which != Mapper::kNoMixed) {
    if (p >= 0 && p < 5) {
      const Set &s = set_of(which == Mapper::k44 ? sets44[p] : sets48[p]);
      b.roughOnepoleLpfCoeff = b.bassExtractingLpfCoeff = s.lp;
      b.fstBpfCoeff = s.r1;
      b.scndBpfCoeff = s.r2;
      b.thdBpfCoeff = s.r3;
    }
    b.fstBpfMem = bass::harmoicsExtractingBpfMem_fixed;
    b.scndBpfMem = bass::harmoicsExtractingBpfMem2_fixed;
    b.thdBpfMem = bass::harmoicsExtractingBpfMem3_fixed;
  }
  b.roughOnepoleFilterMem = &bass::onepoleLpfMem1_fixed;
  b.bassExtractingFilterMem = &bass::onepoleLpfMem2_fixed;
}

// The fields in which two blocks differ, by name (padding is not compared).
std::string differences(const BEMemStruct &a, const BEMemStruct &b) {
  std::string d;
  auto field = [&d](const char *name, bool same) {
    if (!same) d += std::string(d.empty() ? "" : " ") + name;
  };
#define ONDRAVA_FIELD(f) field(#f, a.f == b.f)
  ONDRAVA_FIELD(InBuf);
  ONDRAVA_FIELD(OutBuf);
  ONDRAVA_FIELD(samplingRate);
  ONDRAVA_FIELD(DeviceMode);
  ONDRAVA_FIELD(FrameLength);
  ONDRAVA_FIELD(InputGain);
  ONDRAVA_FIELD(Gain);
  ONDRAVA_FIELD(Profile);
  ONDRAVA_FIELD(roughOnepoleLpfCoeff);
  ONDRAVA_FIELD(bassExtractingLpfCoeff);
  ONDRAVA_FIELD(roughOnepoleFilterMem);
  ONDRAVA_FIELD(bassExtractingFilterMem);
  ONDRAVA_FIELD(fstBpfCoeff);
  ONDRAVA_FIELD(scndBpfCoeff);
  ONDRAVA_FIELD(thdBpfCoeff);
  ONDRAVA_FIELD(fstBpfMem);
  ONDRAVA_FIELD(scndBpfMem);
  ONDRAVA_FIELD(thdBpfMem);
#undef ONDRAVA_FIELD
  return d;
}

// ---- A plain restatement of the kernels, in 64-bit arithmetic ----

using ondrava_test::low16;
using ondrava_test::random_frame;
using ondrava_test::wrap32;

struct RefState {
  int64_t lp1 = 0, lp2 = 0;     // the two low-pass states (32 bit)
  int64_t res[3][4] = {};       // resonator states (16 bit each)
  int64_t fasd = 0, integ = 0;  // envelope and integrator (16 bit)
  int64_t err = 0;              // the shared rounding error (32 bit)
};

struct RefRecords {
  const int16_t *rough, *bass, *bpf[3];
};

int64_t ref_onepole(int64_t &m, const int16_t *c, int64_t x) {
  const int64_t p = wrap32(2 * x * c[0]);
  const int64_t y = wrap32(m + p + 32768) >> 16;
  m = wrap32(p + 2 * low16(y) * c[2]);
  return y;
}

int64_t ref_resonator(RefState &s, int i, const int16_t *c, int64_t x) {
  int64_t *M = s.res[i];
  int64_t acc = wrap32(low16(x) * c[0] - c[0] * M[1]);
  M[1] = M[0];
  M[0] = low16(x);
  acc = wrap32(acc + c[1] * M[2] - c[2] * M[3]);
  const int64_t t = wrap32(acc + 16384) >> 15;
  const int64_t t_old = M[2], v_old = M[3];
  M[2] = low16(t);
  const int64_t u = wrap32(2 * (v_old * c[1] + t_old * c[2]) - s.err);
  const int64_t v = wrap32(u + 32768) >> 16;
  M[3] = low16(v);
  s.err = wrap32(v * 65536 - u);
  return v;
}

int64_t ref_gain(RefState &s, int64_t e) {
  const int64_t a = e < 0 ? -e : e;
  const int64_t d = a - s.fasd;
  const int64_t level =
      d > 0 ? a - ((low16(d) * 29256 + 16384) >> 15) : a + ((low16(-d) * 32756 + 16384) >> 15);
  s.fasd = low16(level);
  const int64_t i = s.integ;
  const int64_t a1 = (low16(level) * i + 16384) >> 15;
  const int64_t a2 = (low16(a1) * low16(a1) + 512) >> 10;
  const int64_t a3 = (low16(a2) * i + 512) >> 10;
  const int64_t i_new = std::min<int64_t>(i + ((655 * low16(727 - a3) + 16384) >> 15), 32767);
  s.integ = low16(i_new);
  return wrap32(low16(i_new >> 1) * low16(e) * 64 + 32768) >> 16;
}

// kind 0 earphone, 1 micro speaker, 2 mixed.
void ref_kernel(int kind, RefState &s, const RefRecords &r, int64_t gain, const int16_t *in,
                int16_t *out, int len) {
  for (int k = 0; k + 1 < len; k += 2) {
    const int64_t xl = in[k], xr = in[k + 1];
    const int64_t mono = (xl + xr) >> 1;
    const int64_t y1 = ref_onepole(s.lp1, r.rough, mono);
    const int64_t y2 = ref_onepole(s.lp2, r.bass, low16(y1));
    int64_t w, sub;
    if (kind == 2) {
      int64_t e = 0;
      for (int i = 0; i < 3; ++i) e += ref_resonator(s, i, r.bpf[i], y2);
      w = ref_gain(s, e);
      sub = y1 >> 1;
    } else {
      const int64_t h = ref_gain(s, y2);
      w = kind == 1 ? ref_resonator(s, 0, r.bpf[0], h) : h;
      sub = y1;
    }
    const int64_t o = (low16(w) * gain + 16384) >> 15;
    out[k] = int16_t(low16(xl - sub - o));
    out[k + 1] = int16_t(low16(xr - sub - o));
  }
  if (len % 2 != 0) out[len - 1] = in[len - 1];
}

RefRecords records_of(const BEMemStruct &b) {
  return {b.roughOnepoleLpfCoeff,
          b.bassExtractingLpfCoeff,
          {b.fstBpfCoeff, b.scndBpfCoeff, b.thdBpfCoeff}};
}

// The library's kernel state equals the restatement's.
void expect_state(const RefState &s) {
  EXPECT_EQ(bass::onepoleLpfMem1_fixed, s.lp1);
  EXPECT_EQ(bass::onepoleLpfMem2_fixed, s.lp2);
  const int16_t *mems[3] = {bass::harmoicsExtractingBpfMem_fixed,
                            bass::harmoicsExtractingBpfMem2_fixed,
                            bass::harmoicsExtractingBpfMem3_fixed};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(mems[i][j], s.res[i][j]) << i << " " << j;
  EXPECT_EQ(bass::BE_STATIC_MEM.FasdLevel_fixed, s.fasd);
  EXPECT_EQ(bass::BE_STATIC_MEM.Integrator_fixed, s.integ);
  EXPECT_EQ(bass::BE_STATIC_MEM.RoundErr, s.err);
}

const Kernel kKernels[] = {OndravaBEearphoneExe, OndravaBEMicroSpkExe, OndravaBEMixedExe};

// A mono sine (left = right) or a side one (left = -right), `pairs` long.
Frame sine(double freq_hz, double amplitude, int pairs, bool side = false, double rate = 44100) {
  Frame f(size_t(2 * pairs));
  for (int n = 0; n < pairs; ++n) {
    const double v = std::round(amplitude * std::sin(2 * M_PI * freq_hz * n / rate));
    f[size_t(2 * n)] = int16_t(v);
    f[size_t(2 * n + 1)] = int16_t(side ? -v : v);
  }
  return f;
}

// Amplitude of the component at freq_hz in channel `ch` of pairs [from, to),
// over the whole periods that fit.
double amplitude_at(const Frame &f, int ch, double freq_hz, int from, int to, double rate = 44100) {
  const int periods = int((to - from) * freq_hz / rate);
  if (periods >= 1) to = from + int(std::lround(periods * rate / freq_hz));
  double re = 0, im = 0;
  for (int n = from; n < to; ++n) {
    const double w = 2 * M_PI * freq_hz * n / rate;
    re += f[size_t(2 * n + ch)] * std::cos(w);
    im += f[size_t(2 * n + ch)] * std::sin(w);
  }
  return 2 * std::hypot(re, im) / (to - from);
}

// Runs a kernel over `values` values in frames of at most 8192.
void run_frames(Kernel k, BEMemStruct &b, int16_t *in, int16_t *out, size_t values) {
  for (size_t at = 0; at < values; at += 8192) {
    b.InBuf = in + at;
    b.OutBuf = out + at;
    b.FrameLength = int16_t(std::min<size_t>(8192, values - at));
    k(&b);
  }
}

class BassKernel : public ::testing::Test {
 protected:
  void SetUp() override { reset_to_load(); }
};

// ---- Kernels ----

// Every device mode and profile of both mixed tables, switched between frames
// of random lengths (odd ones too), in place and not, with gains across the
// whole range and loud frames that wrap: one restated state follows them all.
TEST_F(BassKernel, EveryKernelAndProfileMatchesTheRestatementAcrossChanges) {
  std::mt19937 rng(611);
  RefState ref;
  BEMemStruct b{};
  const int16_t gains[] = {0, 25000, 32767, -32768, 8000, -12000};
  for (int f = 0; f < 160; ++f) {
    b.DeviceMode = int16_t(rng() % 3);
    b.Profile = int16_t(rng() % (b.DeviceMode == 2 ? 5 : 4));
    (rng() & 1 ? mapCoeff44k_fixed : mapCoeff48k_fixed)(&b);
    b.Gain = gains[rng() % std::size(gains)];
    const size_t len = 1 + rng() % 700;
    Frame in = random_frame(rng, len, f % 5 == 0 ? 0 : int(2 + rng() % 10));
    Frame want(len);
    ref_kernel(b.DeviceMode, ref, records_of(b), b.Gain, in.data(), want.data(), int(len));
    Frame out(len + 4, 0x5A5A);
    if (rng() & 1) {
      b.InBuf = b.OutBuf = in.data();
    } else {
      b.InBuf = in.data();
      b.OutBuf = out.data();
    }
    b.FrameLength = int16_t(len);
    kKernels[b.DeviceMode](&b);
    const Frame got(b.OutBuf, b.OutBuf + len);
    ASSERT_EQ(got, want) << "frame " << f << " mode " << b.DeviceMode << " profile " << b.Profile;
    if (b.OutBuf == out.data()) {
      ASSERT_EQ(out[len], 0x5A5A);
    }
  }
  expect_state(ref);
}

// The mixed kernel's forms (the portable one and the fastest this processor
// runs) from states anywhere in their range, not only where frames leave
// them: integrators near -32768 (whose 16-bit store can wrap) and at the
// limit, any rounding error, resonator and low-pass states, envelopes; the
// profiles' sets (which the fast form runs with constant coefficients),
// records of any values, the two low-passes different; lengths around the
// fast form's blocks, odd ones too, in place and not. Each against the
// restatement, samples and every state.
TEST_F(BassKernel, MixedFormsMatchTheRestatementFromAnyState) {
  std::mt19937 rng(2027);
  const auto any16 = [&] { return int16_t(rng() & 0xFFFF); };
  const int16_t *const sets[][4] = {{bass::k40HzLowPassFilter_fixed, bass::k40Hz1stFilter_fixed,
                                     bass::k40Hz2ndFilter_fixed, bass::k40Hz3rdFilter_fixed},
                                    {bass::k60HzLowPassFilter_fixed, bass::k60Hz1stFilter_fixed,
                                     bass::k60Hz2ndFilter_fixed, bass::k60Hz3rdFilter_fixed},
                                    {bass::k640HzLowPassFilter_fixed, bass::k640Hz1stFilter_fixed,
                                     bass::k640Hz2ndFilter_fixed, bass::k640Hz3rdFilter_fixed},
                                    {bass::k1800HzLowPassFilter_fixed, bass::k1800Hz1stFilter_fixed,
                                     bass::k1800Hz2ndFilter_fixed, bass::k1800Hz3rdFilter_fixed}};
  const int lengths[] = {1, 2, 3, 4, 5, 15, 16, 17, 127, 128, 129, 130, 131, 255, 256, 1000, 2049};
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "fastest");
    ondrava::forms::force_portable(portable);
    for (int run = 0; run < 400; ++run) {
      int16_t rec[4][3];
      const int16_t *rough, *bass_lp, *bands[3];
      const int kind = int(rng() % 4);
      if (kind < 2) {
        const auto &set = sets[rng() % std::size(sets)];
        rough = bass_lp = set[0];
        for (int i = 0; i < 3; ++i) bands[i] = set[1 + i];
      } else {
        for (auto &r : rec)
          for (auto &c : r) c = rng() % 8 == 0 ? int16_t(-32768) : any16();
        rough = rec[0];
        bass_lp = kind == 2 ? rec[0] : rec[3];
        for (int i = 0; i < 3; ++i) bands[i] = rec[1 + i];
      }
      BEMemStruct b{};
      b.roughOnepoleLpfCoeff = rough;
      b.bassExtractingLpfCoeff = bass_lp;
      b.fstBpfCoeff = bands[0];
      b.scndBpfCoeff = bands[1];
      b.thdBpfCoeff = bands[2];
      b.roughOnepoleFilterMem = &bass::onepoleLpfMem1_fixed;
      b.bassExtractingFilterMem = &bass::onepoleLpfMem2_fixed;
      b.fstBpfMem = bass::harmoicsExtractingBpfMem_fixed;
      b.scndBpfMem = bass::harmoicsExtractingBpfMem2_fixed;
      b.thdBpfMem = bass::harmoicsExtractingBpfMem3_fixed;
      b.Gain = rng() % 4 == 0 ? int16_t(-32768) : any16();

      RefState ref;
      ref.lp1 = bass::onepoleLpfMem1_fixed = int32_t(rng());
      ref.lp2 = bass::onepoleLpfMem2_fixed = int32_t(rng());
      int16_t *mems[3] = {b.fstBpfMem, b.scndBpfMem, b.thdBpfMem};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) ref.res[i][j] = mems[i][j] = any16();
      ref.fasd = bass::BE_STATIC_MEM.FasdLevel_fixed = any16();
      const int16_t integrators[] = {int16_t(-32768), int16_t(-32200), 32767, 32760, 0};
      ref.integ = bass::BE_STATIC_MEM.Integrator_fixed =
          rng() % 2 ? integrators[rng() % std::size(integrators)] : any16();
      ref.err = bass::BE_STATIC_MEM.RoundErr = int32_t(rng());

      const int len = lengths[rng() % std::size(lengths)];
      Frame in = random_frame(rng, size_t(len), run % 3 == 0 ? 0 : int(rng() % 12));
      if (run % 7 == 0) std::fill(in.begin(), in.end(), int16_t{0});  // the limit
      Frame want(static_cast<size_t>(len));
      ref_kernel(2, ref, {rough, bass_lp, {bands[0], bands[1], bands[2]}}, b.Gain, in.data(),
                 want.data(), len);
      Frame out(size_t(len) + 4, 0x5A5A);
      const bool in_place = rng() % 2 == 0;
      b.InBuf = in.data();
      b.OutBuf = in_place ? in.data() : out.data();
      b.FrameLength = int16_t(len);
      OndravaBEMixedExe(&b);
      ASSERT_EQ(Frame(b.OutBuf, b.OutBuf + len), want) << "run " << run << ", " << len;
      if (!in_place) {
        ASSERT_EQ(out[size_t(len)], 0x5A5A);
      }
      expect_state(ref);
      if (HasFailure()) FAIL() << "run " << run;
    }
  }
  ondrava::forms::force_portable(false);
}

TEST_F(BassKernel, WholeFrameEqualsPieces) {
  std::mt19937 rng(12);
  const Frame input = random_frame(rng, 6000, 3);
  for (int16_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    Frame whole(input.size()), pieces(input.size());
    BEMemStruct b{};
    b.DeviceMode = mode;
    b.Profile = 1;
    b.Gain = 20000;
    mapCoeff44k_fixed(&b);

    reset_to_load();
    b.InBuf = const_cast<int16_t *>(input.data());
    b.OutBuf = whole.data();
    b.FrameLength = int16_t(input.size());
    kKernels[mode](&b);
    const bass::BassStaticMem after_whole = bass::BE_STATIC_MEM;
    const int32_t lp1 = bass::onepoleLpfMem1_fixed, lp2 = bass::onepoleLpfMem2_fixed;

    reset_to_load();
    for (size_t at = 0; at < input.size();) {
      const size_t n = std::min(input.size() - at, size_t(2 * (1 + rng() % 300)));
      b.InBuf = const_cast<int16_t *>(input.data() + at);
      b.OutBuf = pieces.data() + at;
      b.FrameLength = int16_t(n);
      kKernels[mode](&b);
      at += n;
    }
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(std::memcmp(&after_whole, &bass::BE_STATIC_MEM, sizeof after_whole), 0);
    EXPECT_EQ(lp1, bass::onepoleLpfMem1_fixed);
    EXPECT_EQ(lp2, bass::onepoleLpfMem2_fixed);
  }
}

// From the state at load, silence stays silence while the integrator climbs by
// (655 * 727 + 16384) >> 15 = 15 per pair until it stops at 32767.
TEST_F(BassKernel, SilenceFromLoadStaysSilentWhileTheIntegratorClimbs) {
  for (int16_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    reset_to_load();
    BEMemStruct b{};
    b.DeviceMode = mode;
    b.Gain = 32767;
    mapCoeff44k_fixed(&b);
    Frame frame(2, 0);
    b.InBuf = b.OutBuf = frame.data();
    b.FrameLength = 2;
    for (int pair = 1; pair <= 2200; ++pair) {
      kKernels[mode](&b);
      ASSERT_EQ(bass::BE_STATIC_MEM.Integrator_fixed, std::min(15 * pair, 32767)) << pair;
      ASSERT_EQ(frame, Frame(2, 0)) << pair;
    }
    EXPECT_EQ(bass::BE_STATIC_MEM.FasdLevel_fixed, 0);
    EXPECT_EQ(bass::BE_STATIC_MEM.RoundErr, 0);
  }
}

// Where the band-pass of a resonator record peaks: c0 c2 (1 - z^-2) z^-2 /
// ((z - a)^2 + b^2) with a = c1 / 32768, b = c2 / 32768, poles at the angle
// atan2(c2, c1). The zeros at DC and Nyquist put the peak of these wide bands
// a few per cent above the angle.
double designed_peak_hz(const int16_t *rec) {
  const double a = rec[1] / 32768.0, b = rec[2] / 32768.0, angle = std::atan2(rec[2], rec[1]);
  double best = 0, at = 0;
  for (int i = 0; i <= 4000; ++i) {
    const double w = angle * (0.8 + i * 1e-4);
    const std::complex<double> z = std::polar(1.0, w);
    const double mag = std::abs((1.0 - 1.0 / (z * z)) / ((z - a) * (z - a) + b * b));
    if (mag > best) best = mag, at = w;
  }
  return at * 44100 / (2 * M_PI);
}

// Each resonator alone (the other two silent, a near-flat two-tap average in
// place of the low-passes), on a sine sweep: the steady-state peak of the
// enhancement. In every mixed set the second and third bands peak at 1.5 and
// 2 times the first, and each where its record's band-pass peaks.
TEST_F(BassKernel, MixedSetsResonateAtOneToOneAndAHalfToTwo) {
  const int16_t silent[3] = {0, 0, 0}, average[3] = {16384, 16384, 0};
  auto measured_peak_hz = [&](const int16_t *rec) {
    const double centre = designed_peak_hz(rec);
    const int settle = int(8 / (1 - std::hypot(rec[1], rec[2]) / 32768));
    std::vector<double> freqs, amps;
    for (int k = 0; k <= 30; ++k) {
      const double f = centre * (0.85 + 0.01 * k);
      const int period_pairs = int(std::lround(44100 / f));
      const int measure = period_pairs * std::max(3, 4000 / period_pairs);
      // Faded in over half the settling time, so that the gain follows the level.
      Frame in = sine(f, 3000, settle + measure);
      for (int n = 0; n < settle / 2; ++n) {
        for (int ch = 0; ch < 2; ++ch) {
          int16_t &v = in[size_t(2 * n + ch)];
          v = int16_t(std::lround(v * 2.0 * n / settle));
        }
      }
      Frame out[2];
      for (int pass = 0; pass < 2; ++pass) {
        reset_to_load();
        bass::BE_STATIC_MEM.Integrator_fixed = 32767;  // as after a stretch of silence
        int32_t lp1 = 0, lp2 = 0;
        int16_t m1[4] = {}, m2[4] = {}, m3[4] = {};
        BEMemStruct b{};
        b.roughOnepoleLpfCoeff = b.bassExtractingLpfCoeff = average;
        b.roughOnepoleFilterMem = &lp1;
        b.bassExtractingFilterMem = &lp2;
        b.fstBpfCoeff = rec;
        b.scndBpfCoeff = b.thdBpfCoeff = silent;
        b.fstBpfMem = m1;
        b.scndBpfMem = m2;
        b.thdBpfMem = m3;
        b.Gain = pass == 0 ? 0 : 32767;
        out[pass] = in;
        run_frames(OndravaBEMixedExe, b, out[pass].data(), out[pass].data(), in.size());
      }
      Frame enhancement(in.size());
      for (size_t i = 0; i < in.size(); ++i) enhancement[i] = int16_t(out[0][i] - out[1][i]);
      freqs.push_back(f);
      amps.push_back(amplitude_at(enhancement, 0, f, settle, settle + measure));
    }
    // Least-squares parabola through the points within 1 % of the largest.
    const double top = *std::max_element(amps.begin(), amps.end());
    double s[5] = {}, t[3] = {};
    for (size_t i = 0; i < amps.size(); ++i) {
      if (amps[i] < 0.99 * top) continue;
      const double x = freqs[i] / centre - 1;
      for (int p = 0; p < 5; ++p) s[p] += std::pow(x, p);
      for (int p = 0; p < 3; ++p) t[p] += amps[i] * std::pow(x, p);
    }
    // Normal equations for y = k0 + k1 x + k2 x^2, by Cramer's rule; the
    // vertex is at x = -k1 / (2 k2).
    auto det = [](const double(&c)[3][3]) {
      return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
             c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
             c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    };
    const double n[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    double n1[3][3], n2[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) n1[r][c] = n2[r][c] = n[r][c];
      n1[r][1] = n2[r][2] = t[r];
    }
    const double peak = centre * (1 - det(n1) / (2 * det(n2)));
    EXPECT_NEAR(peak / centre, 1.0, 0.015) << "designed peak " << centre << " Hz";
    return peak;
  };
  for (const Set &s : kAllSets) {
    SCOPED_TRACE("set " + std::to_string(s.f));
    const double f1 = measured_peak_hz(s.r1), f2 = measured_peak_hz(s.r2),
                 f3 = measured_peak_hz(s.r3);
    EXPECT_NEAR(f2 / f1, 1.5, 0.015);
    EXPECT_NEAR(f3 / f1, 2.0, 0.02);
  }
}

// Gain 0: the low band of the mono sum leaves (fully, or by half in the mixed
// kernel), high notes and side content stay, and the level-dependent gain,
// whatever its state, adds nothing.
TEST_F(BassKernel, GainZeroRemovesTheLowBandAndAddsNothing) {
  struct Case {
    int16_t mode, profile;
    double low_left;  // output / input at 20 Hz
  };
  const Case cases[] = {{0, 3, 0.0}, {1, 3, 0.0}, {2, 4, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    BEMemStruct b{};
    b.DeviceMode = c.mode;
    b.Profile = c.profile;
    mapCoeff44k_fixed(&b);
    auto run = [&](Frame in, int16_t integrator) {
      reset_to_load();
      bass::BE_STATIC_MEM.Integrator_fixed = integrator;
      bass::BE_STATIC_MEM.FasdLevel_fixed = 300;
      run_frames(kKernels[c.mode], b, in.data(), in.data(), in.size());
      return in;
    };
    const int pairs = 8820;
    const Frame low = sine(20, 8000, pairs), high = sine(12000, 8000, pairs),
                side = sine(100, 8000, pairs, true);
    const Frame low_out = run(low, 32767);
    EXPECT_EQ(low_out, run(low, 5));
    EXPECT_EQ(run(high, 32767), run(high, 5));
    EXPECT_NEAR(amplitude_at(low_out, 0, 20, 4410, pairs) / 8000, c.low_left, 0.04);
    EXPECT_NEAR(amplitude_at(run(high, 32767), 1, 12000, 4410, pairs) / 8000, 1.0, 0.05);
    const Frame side_out = run(side, 32767);
    EXPECT_TRUE(std::equal(side_out.begin(), side_out.end(), side.begin()));
  }
}

// Steady bass 20 dB louder gives an enhancement only 20/3 dB louder: the
// integrator holds level^2 * gain^3 constant. The enhancement is the
// difference between the output at gain 16384 and at gain 0 from one state.
TEST_F(BassKernel, EnhancementGrowsWithTheCubeRootOfTheBassLevel) {
  auto enhancement = [](int16_t mode, double amplitude) {
    reset_to_load();
    BEMemStruct b{};
    b.DeviceMode = mode;
    mapCoeff44k_fixed(&b);
    // A slow fade-in, so that the integrator follows the level, then steady.
    const int fade = 20000, hold = 8820;
    Frame in = sine(40, amplitude, fade + hold);
    for (int n = 0; n < fade; ++n)
      for (int ch = 0; ch < 2; ++ch)
        in[size_t(2 * n + ch)] = int16_t(std::lround(in[size_t(2 * n + ch)] * double(n) / fade));
    run_frames(kKernels[mode], b, in.data(), in.data(), size_t(2 * fade));
    // From here, once with the gain and once without.
    const bass::BassStaticMem mem = bass::BE_STATIC_MEM;
    const int32_t lp1 = bass::onepoleLpfMem1_fixed, lp2 = bass::onepoleLpfMem2_fixed;
    int16_t res[3][4];
    std::memcpy(res[0], bass::harmoicsExtractingBpfMem_fixed, 8);
    std::memcpy(res[1], bass::harmoicsExtractingBpfMem2_fixed, 8);
    std::memcpy(res[2], bass::harmoicsExtractingBpfMem3_fixed, 8);
    Frame with(in.begin() + 2 * fade, in.end()), without = with;
    for (int pass = 0; pass < 2; ++pass) {
      bass::BE_STATIC_MEM = mem;
      bass::onepoleLpfMem1_fixed = lp1;
      bass::onepoleLpfMem2_fixed = lp2;
      std::memcpy(bass::harmoicsExtractingBpfMem_fixed, res[0], 8);
      std::memcpy(bass::harmoicsExtractingBpfMem2_fixed, res[1], 8);
      std::memcpy(bass::harmoicsExtractingBpfMem3_fixed, res[2], 8);
      b.Gain = pass == 0 ? 16384 : 0;
      Frame &f = pass == 0 ? with : without;
      run_frames(kKernels[mode], b, f.data(), f.data(), f.size());
    }
    Frame diff(with.size());
    for (size_t i = 0; i < diff.size(); ++i) diff[i] = int16_t(without[i] - with[i]);
    return amplitude_at(diff, 0, 40, 0, hold);
  };
  for (int16_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    const double quiet = enhancement(mode, 600), loud = enhancement(mode, 6000);
    EXPECT_GT(quiet, 50);
    EXPECT_NEAR(20 * std::log10(loud / quiet), 20.0 / 3, 0.5) << quiet << " " << loud;
  }
}

TEST_F(BassKernel, OddLengthProcessesWholePairsAndCopiesTheLastValue) {
  std::mt19937 rng(3);
  const Frame input = random_frame(rng, 601, 2);
  for (int16_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    BEMemStruct b{};
    b.DeviceMode = mode;
    b.Gain = 30000;
    mapCoeff44k_fixed(&b);
    reset_to_load();
    Frame even(600);
    b.InBuf = const_cast<int16_t *>(input.data());
    b.OutBuf = even.data();
    b.FrameLength = 600;
    kKernels[mode](&b);
    const bass::BassStaticMem after_even = bass::BE_STATIC_MEM;

    reset_to_load();
    Frame odd(601 + 3, 0x5A5A);
    b.OutBuf = odd.data();
    b.FrameLength = 601;
    kKernels[mode](&b);
    EXPECT_TRUE(std::equal(even.begin(), even.end(), odd.begin()));
    EXPECT_EQ(odd[600], input[600]);
    EXPECT_EQ(odd[601], 0x5A5A);
    EXPECT_EQ(std::memcmp(&after_even, &bass::BE_STATIC_MEM, sizeof after_even), 0);
  }
}

TEST_F(BassKernel, UnusableBlocksTouchNothing) {
  Frame in(16, 1000), out(16, 77);
  int32_t lp1 = 5, lp2 = 6;
  int16_t mem[4] = {1, 2, 3, 4};
  BEMemStruct full{};
  full.InBuf = in.data();
  full.OutBuf = out.data();
  full.FrameLength = 16;
  full.Gain = 20000;
  full.roughOnepoleLpfCoeff = full.bassExtractingLpfCoeff = onepoleLpfCoeff_62Hz_fixed;
  full.fstBpfCoeff = full.scndBpfCoeff = full.thdBpfCoeff = bass::k40Hz1stFilter_fixed;
  full.roughOnepoleFilterMem = &lp1;
  full.bassExtractingFilterMem = &lp2;
  full.fstBpfMem = full.scndBpfMem = full.thdBpfMem = mem;
  bass::BE_STATIC_MEM = {100, 200, 300};

  // Each gap, with the first kernel that reads what it takes away.
  struct Gap {
    const char *what;
    int first_kernel;
    void (*make)(BEMemStruct &);
  };
  const Gap gaps[] = {
      {"InBuf", 0, [](BEMemStruct &b) { b.InBuf = nullptr; }},
      {"OutBuf", 0, [](BEMemStruct &b) { b.OutBuf = nullptr; }},
      {"length 0", 0, [](BEMemStruct &b) { b.FrameLength = 0; }},
      {"length -2", 0, [](BEMemStruct &b) { b.FrameLength = -2; }},
      {"rough", 0, [](BEMemStruct &b) { b.roughOnepoleLpfCoeff = nullptr; }},
      {"bass", 0, [](BEMemStruct &b) { b.bassExtractingLpfCoeff = nullptr; }},
      {"rough state", 0, [](BEMemStruct &b) { b.roughOnepoleFilterMem = nullptr; }},
      {"bass state", 0, [](BEMemStruct &b) { b.bassExtractingFilterMem = nullptr; }},
      {"fst", 1, [](BEMemStruct &b) { b.fstBpfCoeff = nullptr; }},
      {"fst state", 1, [](BEMemStruct &b) { b.fstBpfMem = nullptr; }},
      {"scnd", 2, [](BEMemStruct &b) { b.scndBpfCoeff = nullptr; }},
      {"scnd state", 2, [](BEMemStruct &b) { b.scndBpfMem = nullptr; }},
      {"thd", 2, [](BEMemStruct &b) { b.thdBpfCoeff = nullptr; }},
      {"thd state", 2, [](BEMemStruct &b) { b.thdBpfMem = nullptr; }},
  };
  for (const Gap &g : gaps) {
    for (int k = g.first_kernel; k < 3; ++k) {
      BEMemStruct b = full;
      g.make(b);
      kKernels[k](&b);
    }
  }
  for (Kernel k : kKernels) k(nullptr);
  EXPECT_EQ(out, Frame(16, 77));
  EXPECT_EQ(in, Frame(16, 1000));
  EXPECT_EQ(lp1, 5);
  EXPECT_EQ(lp2, 6);
  EXPECT_TRUE(mem[0] == 1 && mem[1] == 2 && mem[2] == 3 && mem[3] == 4);
  EXPECT_EQ(bass::BE_STATIC_MEM.FasdLevel_fixed, 100);
  EXPECT_EQ(bass::BE_STATIC_MEM.Integrator_fixed, 200);
  EXPECT_EQ(bass::BE_STATIC_MEM.RoundErr, 300);
  // The earphone kernel reads no resonator.
  BEMemStruct b = full;
  b.fstBpfCoeff = b.scndBpfCoeff = b.thdBpfCoeff = nullptr;
  b.fstBpfMem = b.scndBpfMem = b.thdBpfMem = nullptr;
  OndravaBEearphoneExe(&b);
  EXPECT_NE(out, Frame(16, 77));
}

// The one-pole records cut off at the frequency in their names at 44100 Hz:
// through the earphone kernel at gain 0 each is the rough low-pass, and the
// low band y1 is the input minus the output.
TEST_F(BassKernel, OnePoleRecordsCutOffAtTheirNamedFrequency) {
  const std::pair<double, const int16_t *> records[] = {
      {62, onepoleLpfCoeff_62Hz_fixed},     {100, onepoleLpfCoeff_100Hz_fixed},
      {160, onepoleLpfCoeff_160Hz_fixed},   {186, onepoleLpfCoeff_186Hz_fixed},
      {250, onepoleLpfCoeff_250Hz_fixed},   {300, onepoleLpfCoeff_300Hz_fixed},
      {320, onepoleLpfCoeff_320Hz_fixed},   {400, onepoleLpfCoeff_400Hz_fixed},
      {480, onepoleLpfCoeff_480Hz_fixed},   {500, onepoleLpfCoeff_500Hz_fixed},
      {750, onepoleLpfCoeff_750Hz_fixed},   {960, onepoleLpfCoeff_960Hz_fixed},
      {1200, onepoleLpfCoeff_1200Hz_fixed}, {1500, onepoleLpfCoeff_1500Hz_fixed},
  };
  for (const auto &record : records) {
    const double cutoff = record.first;  // a plain local: lambdas below capture it
    const int16_t *const rec = record.second;
    SCOPED_TRACE(cutoff);
    int32_t lp1 = 0, lp2 = 0;
    BEMemStruct b{};
    b.roughOnepoleLpfCoeff = rec;
    b.bassExtractingLpfCoeff = onepoleLpfCoeff_62Hz_fixed;
    b.roughOnepoleFilterMem = &lp1;
    b.bassExtractingFilterMem = &lp2;
    auto low_band_gain = [&](double f) {
      const int pairs = 17640;
      const Frame in = sine(f, 10000, pairs);
      Frame out(in.size());
      run_frames(OndravaBEearphoneExe, b, const_cast<int16_t *>(in.data()), out.data(), in.size());
      Frame y1(in.size());
      for (size_t i = 0; i < y1.size(); ++i) y1[i] = int16_t(in[i] - out[i]);
      return amplitude_at(y1, 0, f, pairs / 2, pairs) / 10000;
    };
    // A bilinear one-pole: |H| = 1 / sqrt(1 + (tan(w / 2) / tan(wc / 2))^2).
    auto bilinear = [&](double f) {
      const double r = std::tan(M_PI * f / 44100) / std::tan(M_PI * cutoff / 44100);
      return 1 / std::sqrt(1 + r * r);
    };
    for (double f : {cutoff / 4, cutoff, cutoff * 3}) {
      EXPECT_NEAR(low_band_gain(f) / bilinear(f), 1.0, 0.015) << f << " Hz";
    }
  }
}

// ---- Mapping ----

TEST(BassMapping, EveryVariantDeviceModeAndProfile) {
  const std::pair<Mapper, int (*)(BEMemStruct *)> variants[] = {
      {Mapper::k44, mapCoeff44k_fixed},      {Mapper::k48, mapCoeff48k_fixed},
      {Mapper::kNoMixed, mapCoeff32k_fixed}, {Mapper::kNoMixed, mapCoeff24k_fixed},
      {Mapper::kNoMixed, mapCoeff22k_fixed}, {Mapper::kNoMixed, mapCoeff16k_fixed},
  };
  // A block mapped before with stand-ins everywhere, so that every pointer the
  // mapping must keep is seen to be kept.
  static const int16_t stand_in_coeff[3] = {1, 2, 3};
  static int16_t stand_in_mem[4];
  static int32_t stand_in_lp;
  BEMemStruct before{};
  before.Gain = 77;
  before.InputGain = 88;
  before.roughOnepoleLpfCoeff = before.bassExtractingLpfCoeff = stand_in_coeff;
  before.fstBpfCoeff = before.scndBpfCoeff = before.thdBpfCoeff = stand_in_coeff;
  before.roughOnepoleFilterMem = before.bassExtractingFilterMem = &stand_in_lp;
  before.fstBpfMem = before.scndBpfMem = before.thdBpfMem = stand_in_mem;
  for (const auto &[which, fn] : variants) {
    for (int16_t mode : {0, 1, 2, 3, -1}) {
      for (int16_t profile : {0, 1, 2, 3, 4, 5, -1, 300}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " profile " + std::to_string(profile));
        BEMemStruct got = before, want = before;
        got.DeviceMode = want.DeviceMode = mode;
        got.Profile = want.Profile = profile;
        expected_mapping(which, want);
        EXPECT_EQ(fn(&got), 0);
        EXPECT_EQ(differences(got, want), "");
      }
    }
    EXPECT_EQ(fn(nullptr), -1);
  }
}

TEST(BassMapping, KeepsStatesAndEarlierRecords) {
  reset_to_load();
  // The first mapping with a profile outside the tables leaves every
  // coefficient pointer null, and no kernel then runs.
  BEMemStruct b{};
  b.DeviceMode = 2;
  b.Profile = 7;
  mapCoeff44k_fixed(&b);
  EXPECT_EQ(b.roughOnepoleLpfCoeff, nullptr);
  EXPECT_EQ(b.fstBpfCoeff, nullptr);
  EXPECT_EQ(b.fstBpfMem, bass::harmoicsExtractingBpfMem_fixed);
  EXPECT_FALSE(bass::kernel_ready(&b, 2));

  // Profile 5 after profile 1 keeps the 60 set.
  b.Profile = 1;
  mapCoeff44k_fixed(&b);
  b.Profile = 5;
  b.fstBpfMem = b.scndBpfMem = b.thdBpfMem = nullptr;
  mapCoeff44k_fixed(&b);
  EXPECT_EQ(b.roughOnepoleLpfCoeff, bass::k60HzLowPassFilter_fixed);
  EXPECT_EQ(b.thdBpfCoeff, bass::k60Hz3rdFilter_fixed);
  EXPECT_EQ(b.thdBpfMem, bass::harmoicsExtractingBpfMem3_fixed);

  // The earphone after the mixed mode: its two low-passes, the resonators left.
  b.DeviceMode = 0;
  b.Profile = 0;
  bass::onepoleLpfMem1_fixed = 1234;
  bass::harmoicsExtractingBpfMem2_fixed[3] = 99;
  mapCoeff44k_fixed(&b);
  EXPECT_EQ(b.roughOnepoleLpfCoeff, onepoleLpfCoeff_186Hz_fixed);
  EXPECT_EQ(b.bassExtractingLpfCoeff, onepoleLpfCoeff_62Hz_fixed);
  EXPECT_EQ(b.fstBpfCoeff, bass::k60Hz1stFilter_fixed);
  EXPECT_EQ(b.scndBpfMem, bass::harmoicsExtractingBpfMem2_fixed);
  // Nothing is cleared.
  EXPECT_EQ(bass::onepoleLpfMem1_fixed, 1234);
  EXPECT_EQ(bass::harmoicsExtractingBpfMem2_fixed[3], 99);
}

// ---- The module ----

class BassModule : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_to_load();
    ASSERT_EQ(OndravaBEInit(), 0);
  }
};

TEST_F(BassModule, InitSelectsTheMixedModeAndResetsTheCompressorOnly) {
  Frame buf(64);
  OndravaBEConfigALL(buf.data(), buf.data(), 3, 64, 1);
  OndravaBEDeviceModeConfig(0);
  OndravaBEGainConfig(1234);
  OndravaBEInputGainConfig(55);
  ASSERT_EQ(OndravaBEExe(), 0);
  const BEMemStruct before = bass::stParameter;
  ASSERT_EQ(DeviceModeORProfileChangedFlag, 1);

  ASSERT_EQ(OndravaBEInit(), 0);
  EXPECT_EQ(bass::pParameter, &bass::stParameter);
  BEMemStruct want = before;
  want.DeviceMode = 2;
  EXPECT_EQ(differences(bass::stParameter, want), "");
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 0);
  EXPECT_EQ(bass::BE_OutMode, 1);
  const CompMemStruct &c = bass::CompMem_BE;
  EXPECT_EQ(c.CompInOutBuf, nullptr);
  EXPECT_EQ(c.CompFrameLength, -1);
  EXPECT_EQ(c.CompSamplingrate, -1);
  EXPECT_EQ(c.CompOutGain, 6);
  EXPECT_EQ(c.stCompParameter.l_gain, 0);
  EXPECT_EQ(c.stCompParameter.env, 0);
}

TEST_F(BassModule, FlagFollowsDeviceModeAndProfileCalls) {
  OndravaBEProfileConfig(0);  // the stored profile is 0 already
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 0);
  OndravaBEProfileConfig(3);
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 1);
  OndravaBEInit();
  OndravaBEProfileConfig(3);
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 0);
  OndravaBEDeviceModeConfig(2);  // the same mode raises it too
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 1);
  OndravaBECoeffConfig();
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 1);
}

TEST_F(BassModule, OutputModesArePresetsMappedOnlyOnAChange) {
  for (int16_t bad : {3, -1, 32767, -32768}) {
    const BEMemStruct before = bass::stParameter;
    EXPECT_EQ(OndravaBEOutModeConfig(bad), -1) << bad;
    EXPECT_EQ(differences(before, bass::stParameter), "");
    EXPECT_EQ(bass::BE_OutMode, -1);
  }
  // Mode 0 from unset: no preset, but the filters are chosen.
  OndravaBEDeviceModeConfig(0);
  OndravaBEProfileConfig(2);
  EXPECT_EQ(OndravaBEOutModeConfig(0), 0);
  EXPECT_EQ(bass::stParameter.Gain, 0);
  EXPECT_EQ(bass::stParameter.DeviceMode, 0);
  EXPECT_EQ(bass::stParameter.roughOnepoleLpfCoeff, onepoleLpfCoeff_480Hz_fixed);

  struct Preset {
    int16_t mode;
    int set;
  };
  for (const Preset &p : {Preset{1, 60}, Preset{2, 1200}}) {
    EXPECT_EQ(OndravaBEOutModeConfig(p.mode), 0);
    EXPECT_EQ(bass::BE_OutMode, p.mode);
    EXPECT_EQ(bass::stParameter.Profile, p.mode);
    EXPECT_EQ(bass::stParameter.Gain, 25000);
    EXPECT_EQ(bass::stParameter.DeviceMode, 2);
    EXPECT_EQ(bass::stParameter.bassExtractingLpfCoeff, set_of(p.set).lp);
    EXPECT_EQ(bass::stParameter.thdBpfCoeff, set_of(p.set).r3);
    // The same mode again neither re-maps nor resets what the host chose since.
    OndravaBEGainConfig(9000);
    OndravaBEProfileConfig(4);
    OndravaBEDeviceModeConfig(1);
    const BEMemStruct chosen = bass::stParameter;
    EXPECT_EQ(OndravaBEOutModeConfig(p.mode), 0);
    EXPECT_EQ(differences(chosen, bass::stParameter), "");
  }
  // ConfigALL with a refused mode still returns 0 and keeps the mode.
  Frame buf(8);
  EXPECT_EQ(OndravaBEConfigALL(buf.data(), buf.data(), 1, 8, 7), 0);
  EXPECT_EQ(bass::BE_OutMode, 2);
  EXPECT_EQ(bass::stParameter.InBuf, buf.data());
  EXPECT_EQ(bass::CompMem_BE.CompInOutBuf, buf.data());
  EXPECT_EQ(bass::CompMem_BE.CompOutGain, 6);
  EXPECT_EQ(bass::CompMem_BE.CompFrameLength, 8);
}

TEST_F(BassModule, BypassCopiesAndLeavesTheInputAndTheCompressor) {
  const Frame stream = ondrava_test::synthetic_stream(4096);
  Frame in(stream.begin(), stream.begin() + 2048), out(2048);
  OndravaBEConfigALL(in.data(), out.data(), 1, 2048, 2);
  ASSERT_EQ(OndravaBEExe(), 0);  // a processed frame first, so that every state has moved
  OndravaBEOutModeConfig(0);
  const CompMemStruct comp = bass::CompMem_BE;
  const bass::BassStaticMem mem = bass::BE_STATIC_MEM;
  const int32_t lp1 = bass::onepoleLpfMem1_fixed;
  in.assign(stream.begin() + 2048, stream.end());
  const Frame original = in;
  ASSERT_EQ(OndravaBEExe(), 0);
  EXPECT_EQ(out, original);
  EXPECT_EQ(in, original);
  EXPECT_EQ(std::memcmp(&comp, &bass::CompMem_BE, sizeof comp), 0);
  EXPECT_EQ(std::memcmp(&mem, &bass::BE_STATIC_MEM, sizeof mem), 0);
  EXPECT_EQ(lp1, bass::onepoleLpfMem1_fixed);
}

// The module restated: the presets and mapping rules, the halving of the
// input in place, the restated kernels with one shared state, and a
// compressor block of its own at out-gain 8 (the compressor has its own tests).
struct ModuleModel {
  BEMemStruct block{};  // settings and mapped records; buffers unused
  int16_t out_mode = -1;
  RefState state;
  CompMemStruct comp{};

  ModuleModel() {
    OndravaCompInit(&comp);
    block.DeviceMode = 2;
  }
  void remap() { expected_mapping(Mapper::k44, block); }
  void output_mode(int16_t m) {
    if (uint16_t(m) > 2 || m == out_mode) return;
    out_mode = m;
    if (m != 0) {
      block.Profile = m;
      block.Gain = 25000;
      block.DeviceMode = 2;
    }
    remap();
  }
  // Returns the result code; the buffers change as the module must change
  // them (they may be one buffer).
  int frame(int16_t *in, int16_t *out, int len, int16_t rate) {
    if (out_mode == 0) {
      std::copy(in, in + len, out);
      return 0;
    }
    const int16_t mode = block.DeviceMode;
    const bool known = mode >= 0 && mode <= 2;
    const RefRecords r = records_of(block);
    const bool mapped = r.rough && r.bass && (mode < 1 || (r.bpf[0] && block.fstBpfMem)) &&
                        (mode < 2 || (r.bpf[1] && r.bpf[2] && block.scndBpfMem && block.thdBpfMem));
    if (known && !mapped) return -1;
    for (int i = 0; i < len; ++i) in[i] = int16_t(in[i] >> 1);
    if (known) ref_kernel(mode, state, r, block.Gain, in, out, len);
    OndravaCompConfigALL(&comp, out, len, rate, 8);
    OndravaCompExe(&comp);
    return known ? 0 : -1;
  }
};

TEST_F(BassModule, FramesFollowTheRestatementThroughEveryChange) {
  enum Op { kOut, kDevice, kProfile, kGain, kCoeff, kFrame, kOddFrame, kInPlace };
  struct Step {
    Op op;
    int16_t v = 0;
  };
  const Step steps[] =
      {
          {kOut, 1},       {kFrame},     {kFrame},       {kGain, 12000}, {kFrame},
          {kDevice, 0},    {kFrame},  // the earphone kernel on the mixed set's records
          {kCoeff},        {kFrame},     {kProfile, 3},  {kFrame},       {kCoeff},
          {kFrame},        {kDevice, 1}, {kCoeff},       {kFrame},       {kInPlace},
          {kProfile, 9},   {kCoeff},     {kFrame},  // profile 9 keeps profile 3's records
          {kOut, 0},       {kFrame},     {kOddFrame},    {kOut, 2},      {kFrame},
          {kOddFrame},     {kInPlace},   {kDevice, 5},   {kFrame},       {kDevice, -1},
          {kFrame},        {kDevice, 2}, {kProfile, 4},  {kCoeff},       {kFrame},
          {kGain, -32768}, {kFrame},     {kGain, 32767}, {kFrame},       {kOut, 2},
          {kFrame},        {kOut, -1},   {kFrame},       {kProfile, 0},  {kCoeff},
          {kGain, 0},      {kFrame},     {kDevice, 1},   {kFrame},  // micro speaker, mixed records
      };
  const int16_t rate = 1;
  const Frame stream = ondrava_test::synthetic_stream(2048 * 40, 5);
  ModuleModel model;
  Frame holder(16);
  ASSERT_EQ(OndravaBEConfigALL(holder.data(), holder.data(), rate, 16, 1), 0);
  model.output_mode(1);
  size_t at = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.op) {
      case kOut:
        OndravaBEOutModeConfig(s.v);
        model.output_mode(s.v);
        break;
      case kDevice:
        OndravaBEDeviceModeConfig(s.v);
        model.block.DeviceMode = s.v;
        break;
      case kProfile:
        OndravaBEProfileConfig(s.v);
        model.block.Profile = s.v;
        break;
      case kGain:
        OndravaBEGainConfig(s.v);
        model.block.Gain = s.v;
        break;
      case kCoeff:
        OndravaBECoeffConfig();
        model.remap();
        break;
      default: {
        const size_t len = s.op == kOddFrame ? 1023 : 2048;
        if (at + len > stream.size()) at = 0;
        Frame in(stream.begin() + long(at), stream.begin() + long(at + len));
        at += len;
        Frame out(len + 2, 0x5A5A);
        const bool in_place = s.op == kInPlace;
        if (in_place) std::copy(in.begin(), in.end(), out.begin());
        Frame model_in = in, model_out = out;
        OndravaBEInOutBufConfig(in_place ? out.data() : in.data(), out.data());
        OndravaBEFrameLengthConfig(int16_t(len));
        const int code = OndravaBEExe();
        const int want = model.frame(in_place ? model_out.data() : model_in.data(),
                                     model_out.data(), int(len), rate);
        ASSERT_EQ(code, want);
        ASSERT_EQ(out, model_out);
        ASSERT_EQ(in, model_in);
      }
    }
  }
  expect_state(model.state);
}

TEST_F(BassModule, RefusedFramesTouchNothing) {
  Frame in(64, 1000), out(64, 0x5A5A);
  // Init and buffers, but filters never chosen: the mixed mode has no records.
  OndravaBEInOutBufConfig(in.data(), out.data());
  OndravaBEFrameLengthConfig(64);
  EXPECT_EQ(OndravaBEExe(), -1);
  // A first mapping with a profile outside the tables maps no records either.
  OndravaBEProfileConfig(6);
  OndravaBECoeffConfig();
  EXPECT_EQ(OndravaBEExe(), -1);
  // The earphone mapped: the micro speaker still lacks its resonator.
  OndravaBEDeviceModeConfig(0);
  OndravaBEProfileConfig(1);
  OndravaBECoeffConfig();
  OndravaBEDeviceModeConfig(1);
  EXPECT_EQ(OndravaBEExe(), -1);
  EXPECT_EQ(in, Frame(64, 1000));
  EXPECT_EQ(out, Frame(64, 0x5A5A));
  EXPECT_EQ(bass::BE_STATIC_MEM.Integrator_fixed, 0);

  // One real frame, so that every state has moved; then frames that are refused.
  OndravaBEDeviceModeConfig(0);
  OndravaBEGainConfig(20000);
  Frame first = ondrava_test::synthetic_stream(64);
  OndravaBEInOutBufConfig(first.data(), first.data());
  ASSERT_EQ(OndravaBEExe(), 0);
  const sCompParameter comp = bass::CompMem_BE.stCompParameter;
  const bass::BassStaticMem mem = bass::BE_STATIC_MEM;
  const int32_t lp1 = bass::onepoleLpfMem1_fixed;
  OndravaBEInOutBufConfig(in.data(), out.data());
  for (int16_t len : {0, -1, -32768}) {
    OndravaBEFrameLengthConfig(len);
    EXPECT_EQ(OndravaBEExe(), -1) << len;
  }
  OndravaBEFrameLengthConfig(64);
  for (int16_t mode : {0, 1}) {
    OndravaBEOutModeConfig(mode);
    OndravaBEDeviceModeConfig(0);
    OndravaBEInOutBufConfig(nullptr, out.data());
    EXPECT_EQ(OndravaBEExe(), -1);
    OndravaBEInOutBufConfig(in.data(), nullptr);
    EXPECT_EQ(OndravaBEExe(), -1);
  }
  EXPECT_EQ(in, Frame(64, 1000));
  EXPECT_EQ(out, Frame(64, 0x5A5A));
  EXPECT_EQ(std::memcmp(&comp, &bass::CompMem_BE.stCompParameter, sizeof comp), 0);
  EXPECT_EQ(std::memcmp(&mem, &bass::BE_STATIC_MEM, sizeof mem), 0);
  EXPECT_EQ(lp1, bass::onepoleLpfMem1_fixed);
}

// A device mode without a kernel: the input is halved and the compressor runs
// over what the output buffer held.
TEST_F(BassModule, UnknownDeviceModeHalvesAndCompressesTheOldOutput) {
  Frame in(256, 3000), out(256);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(i * 97 - 12000);
  OndravaBEConfigALL(in.data(), out.data(), 0, 256, 1);
  OndravaBEDeviceModeConfig(3);
  Frame want = out;
  CompMemStruct comp{};
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, want.data(), 256, 0, 8);
  OndravaCompExe(&comp);
  EXPECT_EQ(OndravaBEExe(), -1);
  EXPECT_EQ(in, Frame(256, 1500));
  EXPECT_EQ(out, want);
  EXPECT_EQ(bass::CompMem_BE.CompOutGain, 8);
}

// Gain 0 through the whole module: a deep note nearly vanishes, a high one
// keeps its level through the compressor's make-up gain.
TEST_F(BassModule, GainZeroTakesTheLowBandOutOfTheModuleOutput) {
  auto level = [](double f) {
    reset_to_load();
    OndravaBEInit();
    const int pairs = 22050;
    Frame in = sine(f, 4000, pairs), out(in.size());
    OndravaBEConfigALL(nullptr, nullptr, 1, 2048, 1);
    OndravaBEDeviceModeConfig(0);
    OndravaBEProfileConfig(3);
    OndravaBECoeffConfig();
    OndravaBEGainConfig(0);
    for (int at = 0; at < 2 * pairs; at += 2048) {
      OndravaBEInOutBufConfig(in.data() + at, out.data() + at);
      OndravaBEFrameLengthConfig(int16_t(std::min(2048, 2 * pairs - at)));
      EXPECT_EQ(OndravaBEExe(), 0);
    }
    return amplitude_at(out, 0, f, pairs / 2, pairs) / 4000;
  };
  const double low = level(20), high = level(12000);
  EXPECT_LT(low / high, 0.05);
  // Halved, then 8 dB of make-up at -0.265 dB: 0.5 * 2.512 * 0.970.
  EXPECT_NEAR(high, 0.5 * 5144.0 / 2048 * 31783 / 32768, 0.05);
}

TEST(BassDigest, MatchesCommittedValue) {
  reset_to_load();
  OndravaBEInit();
  const Frame stream = ondrava_test::synthetic_stream(2048 * 48, 11);
  ondrava_test::Digest digest;
  size_t at = 0;
  int step = 0;
  for (int16_t out_mode : {1, 2, 0, 1}) {
    for (int16_t device : {2, 0, 1}) {
      for (int16_t profile = 0; profile <= 5; ++profile) {
        const int16_t len = int16_t(step % 3 == 0 ? 2048 : step % 3 == 1 ? 512 : 1001);
        if (at + size_t(len) > stream.size()) at = 0;
        Frame in(stream.begin() + long(at), stream.begin() + long(at) + len);
        Frame out(static_cast<size_t>(len));
        at += size_t(len);
        OndravaBEConfigALL(in.data(), out.data(), int16_t(step % 7), len, out_mode);
        OndravaBEDeviceModeConfig(device);
        OndravaBEProfileConfig(profile);
        if (step % 4 != 3) OndravaBECoeffConfig();
        OndravaBEGainConfig(int16_t(step * 2999 % 32768));
        EXPECT_EQ(OndravaBEExe(), 0);
        digest.add(in);
        digest.add(out);
        ++step;
      }
    }
  }
  EXPECT_EQ(digest.value(), 0x52ba0642ff136c93ull) << std::hex << digest.value();
}

}  // namespace
