// Externalization: the control block's layout; the reverb copy and the
// 3D-stage copy against plain restatements and against their originals; the
// copy's tables and the filter responses heard through it; and the chain end
// to end: the gate, the stage settings, its compressor at out-gain 8, refused
// frames, and running beside the reverb and the 3D sound stage without
// disturbing either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Ondrava3DSoundTable.h"
#include "Ondrava3DSound_wide.h"
#include "OndravaReverbFunc_Ext.h"
#include "OndravaReverb_Ext.h"
#include "OndravaReverb_New.h"
#include "ondrava3dsound.h"
#include "ondrava3dsound_Ext.h"
#include "ondrava3dsound_Ext_arm9e.h"
#include "ondrava3dsound_Ext_table.h"
#include "ondrava3dsound_Ext_wide.h"
#include "ondravaExt.h"
#include "ondravaExt_state.h"
#include "ondravacomp.h"
#include "reverb_Ext_arm9e.h"
#include "reverb_ext_state.h"
#include "reverb_network.h"
#include "reverb_new_arm9e.h"
#include "reverb_reference.h"
#include "sound3d_ext_state.h"
#include "sound3d_state.h"
#include "stream.h"

// The control block as a C host sees it.
static_assert(std::is_standard_layout_v<OndravaExtMemStruct> &&
              std::is_trivially_copyable_v<OndravaExtMemStruct>);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtInBuf) == 0);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtOutBuf) == sizeof(void *));
static_assert(offsetof(OndravaExtMemStruct, OndravaExtFrameLength) == 2 * sizeof(void *));
static_assert(offsetof(OndravaExtMemStruct, OndravaExtSamplingRate) == 2 * sizeof(void *) + 2);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtMode) == 2 * sizeof(void *) + 4);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtOutType) == 2 * sizeof(void *) + 6);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtLevel) == 2 * sizeof(void *) + 8);
static_assert(offsetof(OndravaExtMemStruct, OndravaExtInitFlag) == 2 * sizeof(void *) + 10);
static_assert(sizeof(OndravaExtMemStruct) == (sizeof(void *) == 8 ? 32 : 20));

namespace {

namespace rx = ondrava::reverb_ext;
namespace x3 = ondrava::sound3d_ext;
namespace ext = ondrava::ext;
using Frame = std::vector<int16_t>;
using ondrava_test::clamp;
using ondrava_test::loud_stream;
using ondrava_test::low16;
using ondrava_test::synthetic_stream;
using ondrava_test::wrap32;

static_assert(sizeof rx::Delay_Buffer / sizeof rx::Delay_Buffer[0] == 12798);
static_assert(sizeof rx::ADelay_Buffer / sizeof rx::ADelay_Buffer[0] == 1222);
static_assert(sizeof x3::MidBuffer / sizeof x3::MidBuffer[0] == 8320);
static_assert(sizeof x3::filter_d / sizeof x3::filter_d[0] == 128);

// ---- The copies restated ----

// The reverb copy's weights by mode.
constexpr int16_t kDwExt[7] = {8192, 0, 8192, 0, 0, 0, 0};
constexpr int16_t kLwExt[7] = {0, 0, 4608, 0, 0, 0, 0};

// The chain's filter pair as tuned.
const int16_t kOldExtD[64] = {
    -4090, 14359, 11626, -7725, -597, -2523, -1087, 77,   -394, 697,  813,  967,  1031,
    973,   848,   639,   406,   158,  -106,  -278,  -714, -728, -809, -923, -573, -1416,
    1546,  1939,  -588,  262,   5,    176,   381,   383,  597,  692,  784,  826,  773,
    726,   675,   569,   462,   318,  202,   94,    -33,  -137, -192, -216, -228, -250,
    -269,  -247,  -184,  -121,  -90,  -55,   -41,   -8,   43,   60,   80,   65};
const int16_t kOldExtC[64] = {
    -4117, 14311, 11610, -7746, -613, -2507, -1100, 48,   -423, 687,  802,  962,   1031,
    978,   858,   644,   400,   140,  -72,   -374,  -334, -632, -788, -718, -1087, -133,
    -2911, -3128, -322,  -901,  -362, -293,  -287,  -88,  -158, -146, -172, -217,  -238,
    -266,  -286,  -306,  -321,  -345, -351,  -318,  -278, -233, -184, -125, -71,   -45,
    -19,   21,    48,    55,    72,   86,    89,    61,   56,   28,   0,    -17};

int64_t halve_toward_zero(int64_t x) { return x < 0 ? (x + 1) >> 1 : x >> 1; }
int64_t minus_3db(int64_t x) { return (x * 23197) >> 15; }

// The reverb copy's network: the reverb restatement with the copy's weights,
// the plain-sum line feed, and a set-up that keeps the low-pass states.
ondrava_test::RefNetwork ext_network() {
  ondrava_test::RefNetwork n;
  n.plain_feed = true;
  n.keep_filters = true;
  n.dw = kDwExt;
  n.lw = kLwExt;
  return n;
}

// A 64-tap cross-feed filter in signal terms, over the continuous stream of
// pairs since load: A_n = sum h_d[l] M_{n-l} and B_n = sum h_c[l] S_{n-l},
// each wrapped to 32 bits, divided by 32768 with rounding and clamped to half
// scale; left = A + B and right = A - B, clamped to 16 bits.
struct RefCrossfeed {
  std::vector<int64_t> m = std::vector<int64_t>(63, 0), s = std::vector<int64_t>(63, 0);

  void run(Frame &f, const int16_t *h_d, const int16_t *h_c) {
    for (size_t k = 0; k + 1 < f.size(); k += 2) {
      m.push_back(low16(f[k] + f[k + 1]));
      s.push_back(low16(f[k] - f[k + 1]));
      int64_t a = 0, b = 0;
      for (size_t l = 0; l < 64; ++l) {
        a += h_d[l] * m[m.size() - 1 - l];
        b += h_c[l] * s[s.size() - 1 - l];
      }
      const int64_t A = clamp((wrap32(a) + 16384) >> 15, -16384, 16384);
      const int64_t B = clamp((wrap32(b) + 16384) >> 15, -16384, 16384);
      f[k] = static_cast<int16_t>(clamp(A + B, -32768, 32767));
      f[k + 1] = static_cast<int16_t>(clamp(A - B, -32768, 32767));
    }
  }
};

// The chain restated: the reverb copy in mode 2 (set up again at every new
// valid rate code), -3 dB, the chain's filter, and a compressor block of its
// own at `out_gain` (the compressor has its own tests).
struct RefChain {
  ondrava_test::RefNetwork net = ext_network();
  RefCrossfeed fir;
  CompMemStruct comp{};
  int rate = -1;
  int out_gain = 8;

  RefChain() { OndravaCompInit(&comp); }
  Frame frame(const Frame &in, int code) {
    if (code >= 0 && code <= 5 && code != rate) {
      net.setup(2, code);
      rate = code;
    }
    Frame out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<int16_t>(halve_toward_zero(in[i]));
    net.run(out.data(), static_cast<int>(out.size() / 2));
    for (auto &v : out) v = static_cast<int16_t>(minus_3db(v));
    fir.run(out, kOldExtD, kOldExtC);
    OndravaCompConfigALL(&comp, out.data(), static_cast<int>(out.size()), code, out_gain);
    OndravaCompExe(&comp);
    return out;
  }
};

// Everything the chain and its stages keep, byte for byte.
std::vector<uint8_t> ext_state() {
  std::vector<uint8_t> v;
  const auto add = [&v](const auto &x) {
    const auto *p = reinterpret_cast<const uint8_t *>(&x);
    v.insert(v.end(), p, p + sizeof x);
  };
  add(ext::OndravaExtstr);
  add(ext::Compstr_Ext);
  add(rx::OndravaREVERBMemStr);
  add(rx::ReverbPara);
  add(rx::Delay_Buffer);
  add(rx::ADelay_Buffer);
  add(rx::reverb_init_flag);
  add(x3::S3Dstr);
  add(x3::Sound3Dstr);
  add(x3::filter_d);
  add(x3::filter_c);
  add(x3::MidBuffer);
  return v;
}

// The histories the inits leave alone, as they are at load.
void reset_to_load() {
  std::memset(&rx::ReverbPara, 0, sizeof rx::ReverbPara);
  rx::reverb_init_flag = 0;
  std::memset(x3::MidBuffer, 0, sizeof x3::MidBuffer);
  std::memset(x3::filter_d, 0, sizeof x3::filter_d);
  std::memset(x3::filter_c, 0, sizeof x3::filter_c);
  x3::Sound3Dstr = {};
  x3::S3Dstr.S3DSamplingRate = 0;
  ext::OndravaExtstr.OndravaExtSamplingRate = 0;
  std::memset(ondrava::sound3d::MidBuffer, 0, sizeof ondrava::sound3d::MidBuffer);
}

// A configuration call and whether it must raise a set-up flag.
struct FlagCall {
  const char *what;
  std::function<void()> call;
  int16_t flag;
};

// Each call after `reset`, which leaves `flag` at 0.
void expect_flags(const std::vector<FlagCall> &calls, const std::function<void()> &reset,
                  const int16_t &flag) {
  for (const FlagCall &c : calls) {
    reset();
    ASSERT_EQ(flag, 0) << c.what;
    c.call();
    EXPECT_EQ(flag, c.flag) << c.what;
  }
}

Frame slice(const Frame &s, size_t at, size_t n) {
  return Frame(s.begin() + static_cast<std::ptrdiff_t>(at),
               s.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// ---- As loaded ----

// Runs before any test here initialises a stage: the reverb copy refuses
// every call, the chain refuses its frame, and after init, buffers, frame
// length and rate code alone (mode and output type still -1, which count as
// on) frames are processed.
TEST(ExtLoad, NothingRunsBeforeInitAndModeAndOutputTypeStartOn) {
  ASSERT_EQ(rx::OndravaREVERBMem, nullptr);
  Frame in = loud_stream(2048, 2), out(2048 + 8, 0x5A5A);
  EXPECT_EQ(OndravaREVERBInOutConfig_Ext(in.data(), out.data()), -1);
  EXPECT_EQ(OndravaREVERBSamplingRateConfig_Ext(1), -1);
  EXPECT_EQ(OndravaREVERBFrameLengthConfig_Ext(2048), -1);
  EXPECT_EQ(OndravaREVERBModeConfig_Ext(2), -1);
  EXPECT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 2048, 2), -1);
  EXPECT_EQ(OndravaREVERB_Exe_Ext(), -1);
  EXPECT_EQ(rx::reverb_init_flag, 0);
  EXPECT_EQ(OndravaExtExe(), ONDRAVA_EXT_BAD_FRAME);
  EXPECT_EQ(x3::S3Dstr.S3DSamplingRate, 0);
  EXPECT_EQ(ext::OndravaExtstr.OndravaExtSamplingRate, 0);

  ASSERT_EQ(OndravaExtInit(), 0);
  OndravaExtInOutConfig(in.data(), out.data());
  OndravaExtFrameLengthConfig(2048);
  EXPECT_EQ(OndravaExtExe(), ONDRAVA_EXT_BAD_FRAME);  // no rate yet: the stages have no mode
  OndravaExtSamplingRateConfig(1);
  RefChain ref;
  for (int f = 0; f < 2; ++f) {
    ASSERT_EQ(OndravaExtExe(), 0);
    const Frame want = ref.frame(in, 1);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << f;
  }
  EXPECT_EQ(out[2048], 0x5A5A);
}

// ---- Tables ----

TEST(ExtTables, QuotedValues) {
  EXPECT_TRUE(std::equal(kOldExtD, kOldExtD + 64, newwide_oldext_coeff11direct_44k_q14_64tab));
  EXPECT_TRUE(std::equal(kOldExtC, kOldExtC + 64, newwide_oldext_coeff22cross_44k_q14_64tab));
  const int16_t head_d[] = {16, -54, -47, 42, 21735}, head_c[] = {-16, -112, -123, -51, 21660};
  EXPECT_TRUE(std::equal(head_d, head_d + 5, newwide_ext_coeff11direct_44k_q14_64tab));
  EXPECT_TRUE(std::equal(head_c, head_c + 5, newwide_ext_coeff22cross_44k_q14_64tab));
  EXPECT_EQ(sizeof newwide_ext_coeff11direct_44k_q14_64tab, 64 * sizeof(int16_t));
  EXPECT_EQ(sizeof newwide_oldext_coeff22cross_44k_q14_64tab, 64 * sizeof(int16_t));
}

// ---- The reverb copy ----

TEST(ExtReverbKernel, PlainSumFeedAtEveryRateAndLateReverbWhileTheSumFits) {
  for (int16_t fs = 0; fs < 6; ++fs) {
    SCOPED_TRACE(fs);
    std::memset(&rx::ReverbPara, 0, sizeof rx::ReverbPara);
    Set_Late_Channel_Ext(&rx::ReverbPara, 2, fs);
    ondrava_test::RefNetwork ref = ext_network();
    ref.setup(2, fs);
    const Frame input = loud_stream(2 * 8000, static_cast<uint32_t>(fs + 1));
    Frame got = input, want = input;
    for (int k = 0, n = 1; k < 8000; k += n, n = n * 3 % 1021 + 1) {
      LateReverb_Ext(got.data() + 2 * k, nullptr, std::min(n, 8000 - k), &rx::ReverbPara);
    }
    ref.run(want.data(), 8000);
    ASSERT_EQ(got, want);
    EXPECT_GT(ref.feed_past_16_bits, 0);
  }
  // From one record and one input the two kernels agree while every line
  // input fits 16 bits, and part once a full-scale burst arrives.
  for (const bool loud : {false, true}) {
    Set_Late_Channel_Ext(&rx::ReverbPara, 2, 1);
    Frame input = loud ? loud_stream(2 * 6000, 4) : synthetic_stream(2 * 6000, 3);
    if (!loud) {
      for (auto &v : input) v = static_cast<int16_t>(v / 4);
    }
    const sRevbPara record = rx::ReverbPara;
    const Frame lines(rx::Delay_Buffer, std::end(rx::Delay_Buffer));
    const Frame allpass(rx::ADelay_Buffer, std::end(rx::ADelay_Buffer));
    Frame copy = input, original = input;
    LateReverb_Ext(copy.data(), copy.data(), 6000, &rx::ReverbPara);
    rx::ReverbPara = record;
    std::copy(lines.begin(), lines.end(), rx::Delay_Buffer);
    std::copy(allpass.begin(), allpass.end(), rx::ADelay_Buffer);
    LateReverb(original.data(), original.data(), 6000, &rx::ReverbPara);
    EXPECT_EQ(copy == original, !loud);
  }
}

TEST(ExtReverbSetUp, OwnPoolsAndWeightsAndTheLowPassStatesKept) {
  namespace rv = ondrava::reverb;
  for (int16_t fs = 0; fs < 6; ++fs) {
    for (int16_t mode = 0; mode < 7; ++mode) {
      SCOPED_TRACE("rate " + std::to_string(fs) + " mode " + std::to_string(mode));
      std::fill(std::begin(rx::Delay_Buffer), std::end(rx::Delay_Buffer), int16_t{0x5A5A});
      std::fill(std::begin(rv::Delay_Buffer), std::end(rv::Delay_Buffer), int16_t{0x3C3C});
      sRevbPara p;
      std::memset(&p, 0x7B, sizeof p);
      Set_Late_Channel_Ext(&p, mode, fs);
      EXPECT_EQ(p.d, kDwExt[mode]);
      EXPECT_EQ(p.r, kLwExt[mode]);
      int16_t *line = rx::Delay_Buffer;
      int16_t *const tops[] = {p.top_d0, p.top_d1, p.top_d2};
      for (int j = 0; j < 3; ++j) {
        const int n = rv::DL[fs][mode][j];
        EXPECT_EQ(p.revb[j].DLline, line);
        EXPECT_EQ(p.revb[j].DLpos, line);
        EXPECT_EQ(tops[j], line + std::max(n - 1, 0));  // a line of length 0 is one slot
        EXPECT_EQ(p.revb[j].a, rv::RT60_A[fs][mode][j]);
        EXPECT_EQ(p.revb[j].b, rv::RT60_B[fs][mode][j]);
        EXPECT_TRUE(std::all_of(line, line + n, [](int16_t v) { return v == 0; }));
        line += n;
        EXPECT_GE(p.revb[j].Alline, rx::ADelay_Buffer);
        EXPECT_LT(p.revb[j].Alline, std::end(rx::ADelay_Buffer));
      }
      EXPECT_TRUE(
          std::all_of(line, std::end(rx::Delay_Buffer), [](int16_t v) { return v == 0x5A5A; }));
      EXPECT_TRUE(std::all_of(std::begin(rv::Delay_Buffer), std::end(rv::Delay_Buffer),
                              [](int16_t v) { return v == 0x3C3C; }));
      // The low-pass outputs and states, and the reserved fields, as they were.
      sRevbPara marked;
      std::memset(&marked, 0x7B, sizeof marked);
      EXPECT_EQ(std::memcmp(p.lpf_out, marked.lpf_out, sizeof p.lpf_out), 0);
      EXPECT_EQ(std::memcmp(p.h_1, marked.h_1, sizeof p.h_1), 0);
      EXPECT_EQ(std::memcmp(p.d_1, marked.d_1, sizeof p.d_1), 0);
      EXPECT_EQ(std::memcmp(p.t_1, marked.t_1, sizeof p.t_1), 0);
      EXPECT_EQ(std::memcmp(&p.revb[3], &marked.revb[3], sizeof p.revb[3]), 0);
    }
  }
  sRevbPara p;
  std::memset(&p, 0x11, sizeof p);
  const sRevbPara before = p;
  for (const auto &[mode, fs] : {std::pair<int16_t, int16_t>{7, 0}, {-1, 0}, {2, 6}, {2, -1}}) {
    Set_Late_Channel_Ext(&p, mode, fs);
  }
  Set_Late_Channel_Ext(nullptr, 2, 0);
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

class ExtReverb : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_to_load();
    ASSERT_EQ(OndravaREVERBInit_Ext(), 0);
  }
};

// Every mode at every rate in shuffled order, lengths from 2 to 1100 values
// (odd ones too), in place or not: the restated copy with the halving toward
// zero and no compressor. Mode changes set the network up again with the
// low-pass states it had.
TEST_F(ExtReverb, FramesFollowTheRestatementInEveryModeAndRate) {
  std::mt19937 rng(1616);
  std::vector<std::pair<int16_t, int16_t>> combos;
  for (int16_t fs = 0; fs < 6; ++fs)
    for (int16_t mode = 0; mode < 7; ++mode) combos.emplace_back(fs, mode);
  std::shuffle(combos.begin(), combos.end(), rng);
  ondrava_test::RefNetwork ref = ext_network();
  int ref_mode = -1, ref_rate = -1, setups_from_live_filters = 0;
  const Frame stream = loud_stream(400000, 16);
  size_t at = 0;
  const CompMemStruct reverb_comp = ondrava::reverb::REVERB_Compstr;
  for (const auto &[fs, mode] : combos) {
    SCOPED_TRACE("rate " + std::to_string(fs) + " mode " + std::to_string(mode));
    for (int f = 0; f < 3; ++f) {
      const size_t len = 2 + rng() % 1099;
      if (at + len > stream.size()) at = 0;
      const Frame in = slice(stream, at, len);
      at += len;
      Frame out(len + 8, 0x5A5A), in_copy = in;
      const bool in_place = rng() % 2 == 0;
      if (in_place) std::copy(in.begin(), in.end(), out.begin());
      ASSERT_EQ(OndravaREVERBConfigAll_Ext(in_place ? out.data() : in_copy.data(), out.data(), fs,
                                           static_cast<int16_t>(len), mode),
                0);
      if (fs != ref_rate || mode != ref_mode) {
        if (rx::ReverbPara.lpf_out[0] != 0) ++setups_from_live_filters;
        ref.setup(mode, fs);
        ref_rate = fs;
        ref_mode = mode;
      }
      Frame want = in;
      if (mode != 0) {
        for (auto &v : want) v = static_cast<int16_t>(halve_toward_zero(v));
        ref.run(want.data(), static_cast<int>(len / 2));
      }
      ASSERT_EQ(OndravaREVERB_Exe_Ext(), 0);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
      ASSERT_EQ(out[len], 0x5A5A);
      if (mode != 0 && mode != 2) {
        ASSERT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len / 2 * 2),
                                [](int16_t v) { return v == 0; }));
      }
    }
  }
  EXPECT_GT(setups_from_live_filters, 0);
  EXPECT_EQ(std::memcmp(&reverb_comp, &ondrava::reverb::REVERB_Compstr, sizeof reverb_comp), 0);
}

TEST_F(ExtReverb, HalvesTowardZeroWithNothingAfterIt) {
  // Before the first echo the output is the dry part alone: the halved input.
  Frame in = {-3, -3, 3, 5, -32768, 32767, -1, 1, -2, 2}, out(10);
  ASSERT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), 0, 10, 2), 0);
  ASSERT_EQ(OndravaREVERB_Exe_Ext(), 0);
  EXPECT_EQ(out, (Frame{-1, -1, 1, 2, -16384, 16383, 0, 0, -1, 1}));
}

TEST_F(ExtReverb, RefusedCallsTouchNothing) {
  Frame in(64, 1000), out(64 + 8, 0x5A5A);
  // Rejected settings change nothing.
  ASSERT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 64, 2), 0);
  EXPECT_EQ(OndravaREVERBSamplingRateConfig_Ext(6), -1);
  EXPECT_EQ(OndravaREVERBModeConfig_Ext(7), -1);
  EXPECT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), -1, 64, 2), -1);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBSamplingRate, 1);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBMode, 2);

  struct Case {
    const char *what;
    std::function<void()> configure;
  };
  const Case cases[] = {
      {"null input", [&] { OndravaREVERBInOutConfig_Ext(nullptr, out.data()); }},
      {"null output", [&] { OndravaREVERBInOutConfig_Ext(in.data(), nullptr); }},
      {"no rate",
       [&] {
         OndravaREVERBInit_Ext();
         OndravaREVERBInOutConfig_Ext(in.data(), out.data());
         OndravaREVERBFrameLengthConfig_Ext(64);
         OndravaREVERBModeConfig_Ext(2);
       }},
      {"no mode",
       [&] {
         OndravaREVERBInit_Ext();
         OndravaREVERBInOutConfig_Ext(in.data(), out.data());
         OndravaREVERBFrameLengthConfig_Ext(64);
         OndravaREVERBSamplingRateConfig_Ext(1);
       }},
      {"length 1", [&] { OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 1, 2); }},
      {"length 0", [&] { OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 0, 1); }},
      {"length -2", [&] { OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, -2, 2); }},
      {"length 8193", [&] { OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 8193, 2); }},
      {"length 32767", [&] { OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 32767, 3); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), 1, 64, 2), 0);
    ASSERT_EQ(OndravaREVERB_Exe_Ext(), 0);
    std::fill(out.begin(), out.end(), int16_t{0x5A5A});
    c.configure();
    const std::vector<uint8_t> before = ext_state();
    EXPECT_EQ(OndravaREVERB_Exe_Ext(), -1);
    EXPECT_TRUE(ext_state() == before);
    EXPECT_EQ(out, Frame(72, 0x5A5A));
  }
  // Bypass with no values copies nothing, and the pending set-up still runs.
  ASSERT_EQ(OndravaREVERBConfigAll_Ext(in.data(), out.data(), 2, 0, 0), 0);
  EXPECT_EQ(rx::reverb_init_flag, 1);
  EXPECT_EQ(OndravaREVERB_Exe_Ext(), 0);
  EXPECT_EQ(rx::reverb_init_flag, 0);
  EXPECT_EQ(out, Frame(72, 0x5A5A));
}

// ---- The 3D-stage copy ----

TEST(Ext3DSetUp, ModesPathsRatesAndTables) {
  enum Family { kOld, kNew, kSurround, kSpeaker };
  struct Case {
    int16_t mode, outpath, effective, taps;
    Family family;
  };
  const Case cases[] = {
      {1, 1, 1, 64, kOld},       {1, 2, 1, 64, kOld},      {1, -1, 1, 64, kOld},
      {1, 0, 4, 64, kSpeaker},   {2, 0, 2, 64, kNew},      {2, 1, 2, 64, kNew},
      {3, 0, 3, 44, kSurround},  {3, 1, 3, 44, kSurround}, {4, 1, 4, 64, kSpeaker},
      {4, 0, 4, 64, kSpeaker},   {0, 1, 0, 64, kSpeaker},  {5, 1, 5, 64, kSpeaker},
      {-1, 1, -1, 64, kSpeaker},
  };
  for (int16_t code = 0; code < 6; ++code) {
    // The 3D sound stage's own choice of its surround and speaker tables.
    sSoundModeParameter surround{}, speaker{};
    initEnhancedSoundMode(code, 64, 3, 1, &surround);
    initEnhancedSoundMode(code, 64, 4, 1, &speaker);
    for (const Case &c : cases) {
      SCOPED_TRACE("code " + std::to_string(code) + " mode " + std::to_string(c.mode) + " path " +
                   std::to_string(c.outpath));
      std::fill(std::begin(x3::filter_d), std::end(x3::filter_d), int16_t{777});
      sSoundModeParameter rec{};
      ASSERT_EQ(initEnhancedSoundMode_Ext(code, 512, c.mode, c.outpath, &rec), 0);
      EXPECT_EQ(rec.mode, c.effective);
      EXPECT_EQ(rec.firFiltLength, c.taps);
      EXPECT_EQ(rec.processingSamples, 512);
      EXPECT_EQ(rec.samplingRate, code);
      const int16_t *want_d[] = {newwide_oldext_coeff11direct_44k_q14_64tab,
                                 newwide_ext_coeff11direct_44k_q14_64tab, surround.FilterCoeff_d,
                                 speaker.FilterCoeff_d};
      const int16_t *want_c[] = {newwide_oldext_coeff22cross_44k_q14_64tab,
                                 newwide_ext_coeff22cross_44k_q14_64tab, surround.FilterCoeff_c,
                                 speaker.FilterCoeff_c};
      EXPECT_EQ(rec.FilterCoeff_d, want_d[c.family]);
      EXPECT_EQ(rec.FilterCoeff_c, want_c[c.family]);
      for (int i = 0; i < c.taps; ++i) {
        ASSERT_EQ(x3::filter_d[i], rec.FilterCoeff_d[c.taps - 1 - i]) << i;
        ASSERT_EQ(x3::filter_c[i], rec.FilterCoeff_c[c.taps - 1 - i]) << i;
      }
      EXPECT_EQ(x3::filter_d[c.taps], 777);
    }
  }
  // A code outside 0..5 keeps the pair chosen before, copied with the new
  // length; before any pair was chosen it copies nothing.
  sSoundModeParameter rec{};
  initEnhancedSoundMode_Ext(0, 64, 2, 1, &rec);
  initEnhancedSoundMode_Ext(6, 64, 3, 1, &rec);
  EXPECT_EQ(rec.FilterCoeff_d, newwide_ext_coeff11direct_44k_q14_64tab);
  EXPECT_EQ(rec.firFiltLength, 44);
  EXPECT_EQ(x3::filter_d[0], newwide_ext_coeff11direct_44k_q14_64tab[43]);
  sSoundModeParameter fresh{};
  std::fill(std::begin(x3::filter_c), std::end(x3::filter_c), int16_t{0});
  initEnhancedSoundMode_Ext(-1, 64, 1, 1, &fresh);
  EXPECT_EQ(fresh.FilterCoeff_d, nullptr);
  EXPECT_TRUE(std::all_of(std::begin(x3::filter_c), std::end(x3::filter_c),
                          [](int16_t v) { return v == 0; }));
  EXPECT_EQ(initEnhancedSoundMode_Ext(1, 64, 1, 1, nullptr), -1);
  EXPECT_EQ(execute_3D_Ext(nullptr, nullptr, nullptr), -1);
}

// From the same frame after the headroom step and the same history, the
// copy's surround mode gives the 3D sound stage's surround samples.
TEST(Ext3DSetUp, SurroundIsTheStagesSurround) {
  for (int16_t code = 0; code < 6; ++code) {
    SCOPED_TRACE(code);
    std::memset(x3::MidBuffer, 0, sizeof x3::MidBuffer);
    std::memset(ondrava::sound3d::MidBuffer, 0, sizeof ondrava::sound3d::MidBuffer);
    sSoundModeParameter mine{}, theirs{};
    initEnhancedSoundMode_Ext(code, 1024, 3, 1, &mine);
    initEnhancedSoundMode(code, 1024, 3, 1, &theirs);
    const Frame stream = loud_stream(3 * 1024, static_cast<uint32_t>(code + 20));
    for (size_t f = 0; f < 3; ++f) {
      Frame a = slice(stream, f * 1024, 1024);
      for (auto &v : a) v = static_cast<int16_t>(minus_3db(v));
      Frame b = a;
      execute_3D_Ext(a.data(), a.data(), &mine);
      execute_3D(b.data(), b.data(), &theirs);
      ASSERT_EQ(a, b) << "frame " << f;
    }
  }
}

class Ext3D : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_to_load();
    ASSERT_EQ(Ondrava3DInit_Ext(), 0);
  }
};

TEST_F(Ext3D, InitStateAndTheSetUpFlagRules) {
  Ondrava3DSamplingRateConfig_Ext(3);
  Ondrava3DInit_Ext();
  EXPECT_EQ(x3::S3Dstr.S3DSamplingRate, 3);
  EXPECT_EQ(x3::S3Dstr.S3DInBuf, nullptr);
  EXPECT_EQ(x3::S3Dstr.S3DOutBuf, nullptr);
  EXPECT_EQ(x3::S3Dstr.S3DFrameLength, -1);
  EXPECT_EQ(x3::S3Dstr.S3DMode, -1);
  EXPECT_EQ(x3::S3Dstr.S3DOutType, -1);
  EXPECT_EQ(x3::S3Dstr.S3DLevel, -1);
  EXPECT_EQ(x3::S3Dstr.S3DInitFlag, 1);
  Frame buf(32, 0);
  expect_flags(
      {
          {"same mode", [] { Ondrava3DModeConfig_Ext(3); }, 0},
          {"same rate", [] { Ondrava3DSamplingRateConfig_Ext(3); }, 0},
          {"same length", [] { Ondrava3DFrameLengthConfig_Ext(32); }, 0},
          {"same output", [] { Ondrava3DOutputModeConfig_Ext(1); }, 0},
          {"level", [] { Ondrava3DLevelConfig_Ext(99); }, 0},
          {"buffers", [&] { Ondrava3DInOutConfig_Ext(buf.data(), buf.data()); }, 0},
          {"same all", [&] { Ondrava3DConfigAll_Ext(3, 32, buf.data(), buf.data(), 3, 1, 7); }, 0},
          {"mode", [] { Ondrava3DModeConfig_Ext(2); }, 1},
          {"rate", [] { Ondrava3DSamplingRateConfig_Ext(4); }, 1},
          {"length", [] { Ondrava3DFrameLengthConfig_Ext(64); }, 1},
          {"output", [] { Ondrava3DOutputModeConfig_Ext(0); }, 1},
      },
      [&] {
        Ondrava3DConfigAll_Ext(3, 32, buf.data(), buf.data(), 3, 1, 0);
        Ondrava3DExe_Ext();
      },
      x3::S3Dstr.S3DInitFlag);
}

TEST_F(Ext3D, ScalesByMinus3dBWithNoCompressor) {
  Ondrava3DInit();
  Frame warm = synthetic_stream(1024), warm_out(1024);
  Ondrava3DConfigAll(1, 1024, warm.data(), warm_out.data(), 2, 1, 0);
  Ondrava3DExe();  // the 3D sound stage's compressor has state now
  const CompMemStruct comp = ondrava::sound3d::Compstr_3D;

  // A mode that filters nothing: the scaled frame itself, odd lengths too.
  Frame in = {32767, -32768, 1, -1, 2, -2, 0, 12345, -12345, 16384, -16384};
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) in.push_back(static_cast<int16_t>(rng() & 0xFFFF));
  Frame out(in.size() + 4, 0x5A5A);
  Ondrava3DConfigAll_Ext(1, static_cast<int16_t>(in.size()), in.data(), out.data(), 7, 1, 0);
  ASSERT_EQ(Ondrava3DExe_Ext(), 0);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], minus_3db(in[i])) << in[i];
  EXPECT_EQ(out[0], 23196);
  EXPECT_EQ(out[1], -23197);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], -1);
  EXPECT_EQ(out[in.size()], 0x5A5A);

  // Bypass is the input bit for bit; the level is stored and changes nothing.
  Ondrava3DModeConfig_Ext(0);
  Ondrava3DLevelConfig_Ext(99);
  ASSERT_EQ(Ondrava3DExe_Ext(), 0);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(x3::S3Dstr.S3DLevel, 99);

  // Refused: null buffers in any mode, lengths the 64- and 44-tap filters
  // cannot take in the filtering modes. Nothing is written.
  std::fill(out.begin(), out.end(), int16_t{0x5A5A});
  const Frame canary = out;
  for (int16_t mode : {0, 1, 7}) {
    Ondrava3DConfigAll_Ext(1, 64, nullptr, out.data(), mode, 1, 0);
    EXPECT_EQ(Ondrava3DExe_Ext(), ONDRAVA_3D_BAD_FRAME);
    Ondrava3DConfigAll_Ext(1, 64, in.data(), nullptr, mode, 1, 0);
    EXPECT_EQ(Ondrava3DExe_Ext(), ONDRAVA_3D_BAD_FRAME);
  }
  for (int16_t mode : {1, 2, 3, 4}) {
    for (int16_t len : {0, -2, 7, 8194, 32767}) {
      Ondrava3DConfigAll_Ext(1, len, in.data(), out.data(), mode, 0, 0);
      EXPECT_EQ(Ondrava3DExe_Ext(), ONDRAVA_3D_BAD_FRAME) << mode << " " << len;
    }
  }
  EXPECT_EQ(out, canary);
  EXPECT_EQ(std::memcmp(&comp, &ondrava::sound3d::Compstr_3D, sizeof comp), 0);
}

// The 64-tap modes and paths with rate changes between frames, a bypassed
// frame that leaves the history, in place and not: the scaled frame through
// the restated filter with the tables each setting chooses.
TEST_F(Ext3D, FramesFollowTheRestatement) {
  struct Step {
    int16_t code, mode, outpath, len;
  };
  const Step steps[] = {
      {1, 1, 1, 2048}, {1, 1, 1, 2048}, {0, 1, 1, 512},  {5, 1, 2, 1000},  {5, 2, 1, 1000},
      {5, 2, 0, 8192}, {3, 0, 1, 300},  {3, 4, 1, 1024}, {3, 1, 0, 1024},  {6, 1, 1, 700},
      {2, 1, 1, 64},   {4, 2, 1, 2},    {4, 2, 1, 126},  {4, 1, -1, 4000},
  };
  const Frame stream = loud_stream(40000, 33);
  RefCrossfeed ref;
  const int16_t *d = nullptr, *c = nullptr;
  size_t at = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const size_t len = static_cast<size_t>(s.len);
    const Frame in = slice(stream, at, len);
    at += len;
    Frame buf = in, out(len);
    const bool in_place = i % 2 == 1;
    Ondrava3DConfigAll_Ext(s.code, s.len, buf.data(), in_place ? buf.data() : out.data(), s.mode,
                           s.outpath, 0);
    ASSERT_EQ(Ondrava3DExe_Ext(), 0);
    if (s.code <= 5) {  // another code keeps the pair chosen before
      const int16_t effective = (s.mode == 1 && s.outpath == 0) ? int16_t{4} : s.mode;
      d = effective == 1   ? kOldExtD
          : effective == 2 ? newwide_ext_coeff11direct_44k_q14_64tab
                           : speakerWideCoeff_44k11;
      c = effective == 1   ? kOldExtC
          : effective == 2 ? newwide_ext_coeff22cross_44k_q14_64tab
                           : speakerWideCoeff_44k22;
    }
    Frame want = in;
    if (s.mode != 0) {
      for (auto &v : want) v = static_cast<int16_t>(minus_3db(v));
      ref.run(want, d, c);
    }
    ASSERT_EQ(in_place ? buf : out, want);
  }
}

TEST_F(Ext3D, OneFrameEqualsPieces) {
  const Frame input = synthetic_stream(6000, 8);
  Frame whole(6000), pieces(6000);
  Frame in = input;
  Ondrava3DConfigAll_Ext(2, 6000, in.data(), whole.data(), 1, 1, 0);
  ASSERT_EQ(Ondrava3DExe_Ext(), 0);
  SetUp();
  size_t at = 0;
  for (size_t len : {2u, 126u, 128u, 2048u, 744u, 2952u}) {
    Ondrava3DConfigAll_Ext(2, static_cast<int16_t>(len), in.data() + at, pieces.data() + at, 1, 1,
                           0);
    ASSERT_EQ(Ondrava3DExe_Ext(), 0);
    at += len;
  }
  ASSERT_EQ(at, 6000u);
  EXPECT_EQ(whole, pieces);
}

// ---- The filters as heard through the 3D-stage copy ----

class Ext3DSound : public Ext3D {
 protected:
  // The copy's output for `in`, from a silent history.
  Frame respond(int16_t code, int16_t mode, Frame in) {
    SetUp();
    Frame out(in.size());
    Ondrava3DConfigAll_Ext(code, static_cast<int16_t>(in.size()), in.data(), out.data(), mode, 1,
                           0);
    EXPECT_EQ(Ondrava3DExe_Ext(), 0);
    return out;
  }
  static Frame impulse(int16_t l, int16_t r) {
    Frame f(512, 0);
    f[0] = l;
    f[1] = r;
    return f;
  }
  static Frame step(int16_t l, int16_t r) {
    Frame f(512);
    for (size_t i = 0; i < f.size(); i += 2) f[i] = l, f[i + 1] = r;
    return f;
  }
  // Low-tone gains of the sum and difference filters, from the settled step
  // responses: a mid value of 8192 comes out as 8192 * sum / 2 on both
  // channels, a side value of 8192 as +-8192 * sum / 2.
  std::pair<double, double> sums(int16_t code, int16_t mode) {
    const Frame mid = respond(code, mode, step(11572, 11572));  // scaled to 8192
    const Frame side = respond(code, mode, step(11572, -11572));
    const double a = mid[510], b = (side[510] - side[511]) / 2.0;
    return {2 * a / 16384, 2 * b / 16384};
  }
};

// Mode 1 on the earphone output, the chain's filter: one design at every
// rate; a channel heard on the opposite side only from lag 19 on; low tones
// of the sum passed at about 1.20 and of the difference at about 0.
TEST_F(Ext3DSound, ChainFilterIsOneDesignWithItsCrossFeedFromLag19) {
  const Frame left_only = impulse(23144, 0);  // scaled to 16384: outputs in Q14 units
  const Frame at_44k = respond(1, 1, left_only);
  for (int16_t code = 0; code < 6; ++code) EXPECT_EQ(respond(code, 1, left_only), at_44k) << code;
  int early = 0, late = 0;  // the largest opposite-side output before lag 19, and from it
  for (size_t l = 0; l < 64; ++l) {
    int &peak = l < 19 ? early : late;
    peak = std::max(peak, std::abs(int{at_44k[2 * l + 1]}));
  }
  EXPECT_LE(early, 31);   // the two sets agree within 60 counts
  EXPECT_GE(late, 2000);  // lag 26: (1546 + 2911) / 2
  EXPECT_NEAR(at_44k[2 * 26 + 1], (1546 + 2911) / 2, 1);
  EXPECT_TRUE(std::all_of(at_44k.begin() + 128, at_44k.end(), [](int16_t v) { return v == 0; }));
  const auto [sum_d, sum_c] = sums(3, 1);
  EXPECT_NEAR(sum_d, 1.20, 0.01);
  EXPECT_NEAR(sum_c, 0.0, 0.01);
}

// Mode 2, the newwide_ext pair: the main tap of each set at lag 4, and low
// tones of the sum passed at about 1.54 and of the difference at about -0.42.
TEST_F(Ext3DSound, NewWideHasItsMainTapAtLag4) {
  for (const auto &[l, r] : {std::pair<int16_t, int16_t>{11572, 11572}, {11572, -11572}}) {
    const Frame out = respond(0, 2, impulse(l, r));
    std::vector<int> left(64);
    for (size_t i = 0; i < 64; ++i) left[i] = std::abs(out[2 * i]);
    EXPECT_EQ(std::max_element(left.begin(), left.end()) - left.begin(), 4) << r;
  }
  const auto [sum_d, sum_c] = sums(5, 2);
  EXPECT_NEAR(sum_d, 1.54, 0.01);
  EXPECT_NEAR(sum_c, -0.42, 0.01);
}

// ---- The chain ----

class ExtChain : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_to_load();
    ASSERT_EQ(OndravaExtInit(), 0);
  }
};

TEST_F(ExtChain, InitAndTheStageSettingsOfARateConfiguration) {
  OndravaExtSamplingRateConfig(3);
  OndravaExtConfigAll(nullptr, nullptr, 3, 64, 1, 1);
  ASSERT_EQ(OndravaExtInit(), 0);
  const OndravaExtMemStruct &m = ext::OndravaExtstr;
  EXPECT_EQ(m.OndravaExtInBuf, nullptr);
  EXPECT_EQ(m.OndravaExtOutBuf, nullptr);
  EXPECT_EQ(m.OndravaExtFrameLength, -1);
  EXPECT_EQ(m.OndravaExtSamplingRate, 3);
  EXPECT_EQ(m.OndravaExtMode, -1);
  EXPECT_EQ(m.OndravaExtOutType, -1);
  EXPECT_EQ(m.OndravaExtLevel, -1);
  EXPECT_EQ(m.OndravaExtInitFlag, 1);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBMode, -1);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBSamplingRate, -1);
  EXPECT_EQ(x3::S3Dstr.S3DMode, -1);
  EXPECT_EQ(x3::S3Dstr.S3DOutType, -1);
  EXPECT_EQ(x3::S3Dstr.S3DInitFlag, 1);
  EXPECT_EQ(ext::Compstr_Ext.CompOutGain, 6);
  EXPECT_EQ(ext::Compstr_Ext.stCompParameter.l_gain, 0);

  // Buffers and lengths reach every stage; the rate and the stage settings too.
  Frame in(64), out(64);
  OndravaExtInOutConfig(in.data(), out.data());
  OndravaExtFrameLengthConfig(64);
  OndravaExtSamplingRateConfig(4);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBInBuf, in.data());
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBOutBuf, out.data());
  EXPECT_EQ(x3::S3Dstr.S3DInBuf, out.data());
  EXPECT_EQ(x3::S3Dstr.S3DOutBuf, out.data());
  EXPECT_EQ(ext::Compstr_Ext.CompInOutBuf, out.data());
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBFrameLength, 64);
  EXPECT_EQ(x3::S3Dstr.S3DFrameLength, 64);
  EXPECT_EQ(ext::Compstr_Ext.CompFrameLength, 64);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBSamplingRate, 4);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBMode, 2);
  EXPECT_EQ(x3::S3Dstr.S3DSamplingRate, 4);
  EXPECT_EQ(x3::S3Dstr.S3DMode, 1);
  EXPECT_EQ(x3::S3Dstr.S3DOutType, 1);
  EXPECT_EQ(ext::Compstr_Ext.CompSamplingrate, 4);

  // The chain's flag: raised by a real change only.
  expect_flags(
      {
          {"same length", [] { OndravaExtFrameLengthConfig(64); }, 0},
          {"same rate", [] { OndravaExtSamplingRateConfig(4); }, 0},
          {"same mode", [] { OndravaExtModeConfig(1); }, 0},
          {"same type", [] { OndravaExtOutputModeConfig(1); }, 0},
          {"buffers", [&] { OndravaExtInOutConfig(out.data(), out.data()); }, 0},
          {"length", [] { OndravaExtFrameLengthConfig(32); }, 1},
          {"rate", [] { OndravaExtSamplingRateConfig(0); }, 1},
          {"mode", [] { OndravaExtModeConfig(2); }, 1},
          {"type", [] { OndravaExtOutputModeConfig(0); }, 1},
      },
      [&] {
        OndravaExtConfigAll(in.data(), out.data(), 4, 64, 1, 1);
        ext::OndravaExtstr.OndravaExtInitFlag = 0;  // nothing in the library clears it
      },
      ext::OndravaExtstr.OndravaExtInitFlag);
}

// Codes 0 to 6 with changes between frames, frame lengths up to 8192, in
// place and not, full-scale bursts: the restated chain, its compressor at
// out-gain 8 although ConfigAll set 10 and init 6. Changing the mode from 1 to
// 2 changes nothing.
TEST_F(ExtChain, FollowsTheRestatedChainAtEveryRate) {
  struct Step {
    int16_t code, len;
    bool config_all;
  };
  const Step steps[] = {
      {1, 2048, true}, {1, 2048, false}, {0, 512, false}, {0, 8192, true},
      {5, 1000, true}, {5, 2, false},    {2, 4096, true}, {3, 1500, true},
      {4, 2048, true}, {6, 2048, true},  {6, 640, false}, {1, 2048, true},
  };
  const Frame stream = loud_stream(60000, 44);
  RefChain ref;
  size_t at = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const size_t len = static_cast<size_t>(s.len);
    if (at + len > stream.size()) at = 0;
    const Frame in = slice(stream, at, len);
    at += len;
    Frame buf = in, out(len + 4, 0x5A5A);
    int16_t *src = i % 2 ? out.data() : buf.data();
    if (i % 2) std::copy(in.begin(), in.end(), out.begin());
    if (s.config_all) {
      OndravaExtConfigAll(src, out.data(), s.code, s.len, i == 4 ? 2 : 1, 1);
      EXPECT_EQ(ext::Compstr_Ext.CompOutGain, 10);
    } else {
      OndravaExtInOutConfig(src, out.data());
      OndravaExtFrameLengthConfig(s.len);
      OndravaExtSamplingRateConfig(s.code);
    }
    ASSERT_EQ(OndravaExtExe(), 0);
    EXPECT_EQ(ext::Compstr_Ext.CompOutGain, 8);
    EXPECT_EQ(x3::S3Dstr.S3DInitFlag, 0);
    EXPECT_EQ(rx::reverb_init_flag, 0);
    const Frame want = ref.frame(in, s.code);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
    ASSERT_EQ(out[len], 0x5A5A);
  }
  // The same frames levelled at out-gain 10 would differ.
  RefChain at_10;
  at_10.out_gain = 10;
  const Frame in = slice(stream, 0, 2048);
  RefChain at_8;
  EXPECT_NE(at_8.frame(in, 1), at_10.frame(in, 1));
}

// Mode 0 with any output type, output type 0 with any mode: the input bit
// for bit, every stage and the compressor frozen, and the frames after it as
// if the bypassed ones had not been.
TEST_F(ExtChain, BypassIsBitIdenticalWithEveryStateFrozen) {
  const Frame stream = loud_stream(2048 * 12, 5);
  RefChain ref;
  Frame out(2048 + 4, 0x5A5A);
  size_t at = 0;
  const auto next = [&] {
    Frame in = slice(stream, at, 2048);
    at += 2048;
    return in;
  };
  for (int f = 0; f < 2; ++f) {
    Frame in = next();
    OndravaExtConfigAll(in.data(), out.data(), 2, 2048, 1, 1);
    ASSERT_EQ(OndravaExtExe(), 0);
    ref.frame(in, 2);
  }
  for (const auto &[mode, type] :
       {std::pair<int16_t, int16_t>{0, 1}, {0, 0}, {0, -1}, {1, 0}, {2, 0}, {-1, 0}}) {
    SCOPED_TRACE(std::to_string(mode) + ", " + std::to_string(type));
    Frame in = next();
    OndravaExtConfigAll(in.data(), out.data(), 2, 2048, mode, type);
    const std::vector<uint8_t> before = ext_state();
    ASSERT_EQ(OndravaExtExe(), 0);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_TRUE(ext_state() == before);
  }
  // The gate copies any length the host gives: none, or an odd count.
  Frame in = next();
  OndravaExtConfigAll(in.data(), out.data(), 2, 0, 0, 1);
  std::fill(out.begin(), out.end(), int16_t{0x5A5A});
  EXPECT_EQ(OndravaExtExe(), 0);
  EXPECT_EQ(out, Frame(2052, 0x5A5A));
  OndravaExtConfigAll(in.data(), out.data(), 2, 7, 1, 0);
  EXPECT_EQ(OndravaExtExe(), 0);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 7, out.begin()));
  EXPECT_EQ(out[7], 0x5A5A);
  // Back on: the chain carries on from where it was.
  for (int f = 0; f < 2; ++f) {
    in = next();
    OndravaExtConfigAll(in.data(), out.data(), 2, 2048, 1, 1);
    ASSERT_EQ(OndravaExtExe(), 0);
    const Frame want = ref.frame(in, 2);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << f;
  }
}

// A host's direct change of a stage's setting lasts until the next rate
// configuration, which gives the stages their settings back even at the same
// code.
TEST_F(ExtChain, RateConfigurationRestoresTheStageSettings) {
  Frame in = synthetic_stream(1024, 9), out(1024);
  OndravaExtConfigAll(in.data(), out.data(), 1, 1024, 1, 1);
  ASSERT_EQ(OndravaExtExe(), 0);
  Ondrava3DModeConfig_Ext(3);
  Ondrava3DOutputModeConfig_Ext(0);
  OndravaREVERBModeConfig_Ext(1);
  ASSERT_EQ(OndravaExtExe(), 0);
  EXPECT_EQ(x3::Sound3Dstr.mode, 3);
  EXPECT_EQ(rx::ReverbPara.r, 0);
  OndravaExtSamplingRateConfig(1);
  EXPECT_EQ(x3::S3Dstr.S3DMode, 1);
  EXPECT_EQ(x3::S3Dstr.S3DOutType, 1);
  EXPECT_EQ(rx::OndravaREVERBMemStr.OndravaREVERBMode, 2);
  ASSERT_EQ(OndravaExtExe(), 0);
  EXPECT_EQ(x3::Sound3Dstr.mode, 1);
  EXPECT_EQ(x3::Sound3Dstr.FilterCoeff_d, newwide_oldext_coeff11direct_44k_q14_64tab);
  EXPECT_EQ(rx::ReverbPara.r, 4608);
}

// The chain, the 3D sound stage and the reverb each run and are configured
// between the others' frames; every one of them gives what it gives alone.
TEST_F(ExtChain, RunsBesideThe3DSoundStageAndTheReverb) {
  const Frame stream = loud_stream(2048 * 8, 12);
  constexpr int kFrames = 6;
  struct Outputs {
    std::vector<Frame> chain, s3d, reverb;
  };
  const auto run = [&](bool chain, bool s3d, bool reverb) {
    reset_to_load();
    Outputs o;
    if (s3d) Ondrava3DInit();
    if (reverb) OndravaREVERBInit();
    if (chain) OndravaExtInit();
    for (int f = 0; f < kFrames; ++f) {
      Frame in = slice(stream, size_t(f) * 2048, 2048);
      if (reverb) {
        Frame out(1500);
        OndravaREVERBConfigAll(in.data(), out.data(), 2, 1500, 3);
        EXPECT_EQ(OndravaREVERB_Exe(), 0);
        o.reverb.push_back(out);
      }
      if (chain) {
        Frame out(2048);
        OndravaExtConfigAll(in.data(), out.data(), 1, 2048, 1, 1);
        EXPECT_EQ(OndravaExtExe(), 0);
        o.chain.push_back(out);
      }
      if (s3d) {
        Frame out(1024);
        Ondrava3DConfigAll(0, 1024, in.data() + 1024, out.data(), 1, 1, 0);
        EXPECT_EQ(Ondrava3DExe(), 0);
        o.s3d.push_back(out);
      }
    }
    return o;
  };
  const Outputs together = run(true, true, true);
  EXPECT_EQ(together.chain, run(true, false, false).chain);
  EXPECT_EQ(together.s3d, run(false, true, false).s3d);
  EXPECT_EQ(together.reverb, run(false, false, true).reverb);
}

// Refused with the gate open: nothing written, no stage run, nothing kept
// changed; a bypass with a null buffer is refused too.
TEST_F(ExtChain, RefusedFramesWriteNothingAndRunNoStage) {
  Frame in = loud_stream(64, 3), out(64 + 8, 0x5A5A);
  struct Case {
    const char *what;
    std::function<void()> configure;
  };
  const Case cases[] = {
      {"null input", [&] { OndravaExtInOutConfig(nullptr, out.data()); }},
      {"null output", [&] { OndravaExtInOutConfig(in.data(), nullptr); }},
      {"bypass, null input",
       [&] {
         OndravaExtInOutConfig(nullptr, out.data());
         OndravaExtModeConfig(0);
       }},
      {"length 0", [] { OndravaExtFrameLengthConfig(0); }},
      {"length -2", [] { OndravaExtFrameLengthConfig(-2); }},
      {"odd length", [] { OndravaExtFrameLengthConfig(7); }},
      {"length 8194", [] { OndravaExtFrameLengthConfig(8194); }},
      {"length 32767", [] { OndravaExtFrameLengthConfig(32767); }},
      {"no rate since init",
       [&] {
         OndravaExtInit();
         OndravaExtInOutConfig(in.data(), out.data());
         OndravaExtFrameLengthConfig(64);
       }},
      {"only a rate the reverb has no tables for",
       [&] {
         OndravaExtInit();
         OndravaExtConfigAll(in.data(), out.data(), 6, 64, 1, 1);
       }},
      {"3D stage told an odd length", [] { Ondrava3DFrameLengthConfig_Ext(63); }},
      {"3D stage told an odd length with a filtering mode pending",
       [] {
         Ondrava3DModeConfig_Ext(7);
         ASSERT_EQ(OndravaExtExe(), 0);  // scaling only: any length would do
         Ondrava3DFrameLengthConfig_Ext(63);
         Ondrava3DModeConfig_Ext(1);
       }},
      {"odd length while the 3D stage filters nothing",
       [] {
         Ondrava3DModeConfig_Ext(7);
         OndravaExtFrameLengthConfig(7);
       }},
      {"3D stage mode set back to unset", [] { Ondrava3DModeConfig_Ext(-1); }},
      {"3D stage without buffers", [] { Ondrava3DInOutConfig_Ext(nullptr, nullptr); }},
      {"3D stage re-initialised", [] { Ondrava3DInit_Ext(); }},
      {"reverb stage told 9000 values", [] { OndravaREVERBFrameLengthConfig_Ext(9000); }},
      {"reverb stage re-initialised", [] { OndravaREVERBInit_Ext(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    OndravaExtConfigAll(in.data(), out.data(), 1, 64, 1, 1);
    ASSERT_EQ(OndravaExtExe(), 0);  // every stage has state now
    c.configure();
    std::fill(out.begin(), out.end(), int16_t{0x5A5A});
    const std::vector<uint8_t> before = ext_state();
    EXPECT_EQ(OndravaExtExe(), ONDRAVA_EXT_BAD_FRAME);
    EXPECT_TRUE(ext_state() == before);
    EXPECT_EQ(out, Frame(72, 0x5A5A));
  }
}

TEST(ExtDigest, MatchesCommittedValue) {
  reset_to_load();
  OndravaExtInit();
  const Frame stream = synthetic_stream(2048 * 40, 5);
  ondrava_test::Digest digest;
  Frame out(2048);
  size_t at = 0;
  int step = 0;
  // Codes 0..5 have tables; 6 keeps the reverb and filter of code 5.
  for (int16_t code = 0; code <= 6; ++code) {
    for (const auto &[mode, type] :
         {std::pair<int16_t, int16_t>{1, 1}, {2, 2}, {0, 1}, {1, 0}, {-1, -1}}) {
      const int16_t len = static_cast<int16_t>(step % 3 == 0 ? 2048 : step % 3 == 1 ? 512 : 1000);
      if (at + static_cast<size_t>(len) > stream.size()) at = 0;
      Frame in = slice(stream, at, static_cast<size_t>(len));
      at += static_cast<size_t>(len);
      const bool in_place = step % 2 == 1;
      if (in_place) std::copy(in.begin(), in.end(), out.begin());
      OndravaExtConfigAll(in_place ? out.data() : in.data(), out.data(), code, len, mode, type);
      EXPECT_EQ(OndravaExtExe(), 0);
      digest.add(out.data(), static_cast<size_t>(len));
      ++step;
    }
  }
  EXPECT_EQ(digest.value(), 0xf5afc81e35bcd1f4ull) << std::hex << digest.value();
}

}  // namespace
