// The families' tables of forms: the fastest forms this processor runs against
// the portable forms, on inputs chosen to reach every saturation, wrap and edge
// of each kernel (full-scale and random coefficients, histories and states
// far outside what a module leaves, every length around the forms' block
// sizes), comparing every sample and every byte of state. The portable forms
// themselves are checked against restatements and digests in each module's
// own test; the registry's switch that forces them is checked here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MusicClarity.h"
#include "OndravaReverbtable.h"
#include "clarity_forms.h"
#include "clarity_state.h"
#include "compx1_curve.h"
#include "compx1_forms.h"
#include "crossfeed_forms.h"
#include "eq8_forms.h"
#include "eq_tables.h"
#include "forms.h"
#include "fxbox_forms.h"
#include "glm_forms.h"
#include "movie_forms.h"
#include "ondravacomp.h"
#include "reverb_forms.h"
#include "reverb_network.h"

namespace {

// Within each test, fast() and portable() are the tables of the family
// whose kernels it checks.
#define FAMILY(kernels)                                                        \
  const auto fast = []() -> const auto & { return (kernels).fastest(); };      \
  const auto portable = []() -> const auto & { return (kernels).portable(); }; \
  if (&fast() == &portable())                                                  \
  GTEST_SKIP() << "this build or processor runs only the portable forms "      \
                  "of these kernels"

int16_t any16(std::mt19937 &rng) { return static_cast<int16_t>(rng()); }

// Samples of one of several characters: full-scale noise, quiet noise,
// alternating extremes, a loud tone, silence.
std::vector<int16_t> signal(std::mt19937 &rng, size_t values, int kind) {
  std::vector<int16_t> v(values);
  for (size_t i = 0; i < values; ++i) {
    switch (kind % 5) {
      case 0:
        v[i] = any16(rng);
        break;
      case 1:
        v[i] = static_cast<int16_t>(static_cast<int>(rng() % 2001) - 1000);
        break;
      case 2:
        v[i] = (i / 2) % 2 ? int16_t{32767} : int16_t{-32768};
        break;
      case 3:
        v[i] = static_cast<int16_t>(((i * 2654435761u) >> 20) % 30000 - 15000);
        break;
      default:
        v[i] = 0;
        break;
    }
  }
  return v;
}

// ---- Compressor ----

TEST(KernelForms, CompressorEnvelopeAgrees) {
  FAMILY(ondrava::comp::kernels);
  std::mt19937 rng(1);
  // (With a fast attack and decay that the 16-bit blocks still take, some
  // blocks of loud noise are still changing after their rounds and go to the
  // portable steps, and the next block must start from where those left it.)
  const int16_t factors[][2] = {{1311, 2}, {6554, 14},      {32767, 32767}, {-32768, 5},
                                {0, 0},    {16384, -32768}, {-1, 1},        {16383, 12000}};
  for (int pairs : {0, 1, 7, 31, 32, 33, 64, 100, 1024, 5000}) {
    for (int kind = 0; kind < 5; ++kind) {
      for (const auto &f : factors) {
        const auto buf = signal(rng, 2 * static_cast<size_t>(pairs), kind);
        const int32_t start = rng() % 3 == 0 ? any16(rng) : static_cast<int32_t>(rng() % 20000);
        int32_t e_fast = start, e_portable = start;
        const int32_t max_fast = fast().follow_envelope(buf.data(), pairs, &e_fast, f[0], f[1]);
        const int32_t max_portable =
            portable().follow_envelope(buf.data(), pairs, &e_portable, f[0], f[1]);
        ASSERT_EQ(max_fast, max_portable) << pairs << " pairs, kind " << kind << ", " << f[0];
        ASSERT_EQ(e_fast, e_portable) << pairs << " pairs, kind " << kind << ", " << f[0];
      }
    }
  }
  // Rises of 32768 and more read as falls: a run of -32768 sinks the envelope
  // to just above -32768, and from -32768 itself a silent pair (a rise of
  // exactly 32768) takes it below -32768 and on down.
  std::vector<int16_t> sinking(2 * 3000, int16_t{-32768});
  for (size_t i = 2 * 1000; i < sinking.size(); ++i) sinking[i] = static_cast<int16_t>(i % 7);
  for (int32_t start : {0, -100, -16384, -16385, -20000, -32768, 32767}) {
    for (const auto &f : factors) {
      int32_t e_fast = start, e_portable = start;
      const int32_t max_fast = fast().follow_envelope(sinking.data(), 3000, &e_fast, f[0], f[1]);
      const int32_t max_portable =
          portable().follow_envelope(sinking.data(), 3000, &e_portable, f[0], f[1]);
      ASSERT_EQ(max_fast, max_portable) << "from " << start << ", " << f[0];
      ASSERT_EQ(e_fast, e_portable) << "from " << start << ", " << f[0];
    }
  }
}

TEST(KernelForms, CompressorGainAgrees) {
  FAMILY(ondrava::comp::kernels);
  std::mt19937 rng(2);
  const int16_t factors[][2] = {{271, 68},     {1560, 405}, {32767, 32767}, {-32768, 68},
                                {271, -32768}, {0, 0},      {-300, 300}};
  const int32_t targets[] = {0, 1, -1, 268402688, INT32_MAX, INT32_MIN, 150000000, -5};
  for (int pairs : {0, 1, 7, 8, 9, 100, 1024, 5000}) {
    for (const auto &f : factors) {
      for (int32_t target : targets) {
        const auto input = signal(rng, 2 * static_cast<size_t>(pairs), static_cast<int>(rng()));
        auto out_fast = input, out_portable = input;
        // Half the runs start near the target, where the gain comes to rest
        // within the frame (or at once) and the fast form holds it there.
        const int32_t start =
            rng() % 2 ? static_cast<int32_t>(rng())
                      : static_cast<int32_t>(static_cast<uint32_t>(target) + rng() % 4001 - 2000);
        int32_t g_fast = start, g_portable = start;
        // (A scale of -32768 with a gain whose high half is -32768 is the one
        // product the fast form's rounding multiply cannot take.)
        const int16_t scale = rng() % 4 == 0   ? int16_t{-32768}
                              : rng() % 2 == 0 ? int16_t{31783}
                                               : any16(rng);
        fast().apply_gain(out_fast.data(), pairs, target, f[0], f[1], &g_fast, scale);
        portable().apply_gain(out_portable.data(), pairs, target, f[0], f[1], &g_portable, scale);
        ASSERT_EQ(out_fast, out_portable) << pairs << " pairs, target " << target;
        ASSERT_EQ(g_fast, g_portable) << pairs << " pairs, target " << target;
      }
    }
  }
}

// ---- Biquad cascade ----

bool same(const sEqBuffer_fixed &a, const sEqBuffer_fixed &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(KernelForms, BiquadCascadeAgrees) {
  FAMILY(ondrava::eq::kernels);
  std::mt19937 rng(3);
  for (int sections = 1; sections <= 8; ++sections) {
    for (int pairs : {1, 2, 13, 14, 15, 31, 32, 33, 46, 64, 65, 200, 1024}) {
      for (int kind = 0; kind < 8; ++kind) {
        // Equalizer bands (no saturation, the quick path), random full-range
        // coefficients (saturation everywhere), and the identity.
        std::vector<sEqFilterCoefficients_fixed> coef(static_cast<size_t>(sections));
        for (int s = 0; s < sections; ++s) {
          auto &c = coef[static_cast<size_t>(s)];
          if (kind < 3) {
            c = eqiircf_48000_fixed[static_cast<size_t>(((s * 5 + kind * 7) % 13) * 8 + s)];
          } else if (kind < 6) {
            c = {static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                 static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                 static_cast<uint16_t>(rng())};
          } else {
            c = {16384, 0, 0, 0, 0};
          }
        }
        // Histories: cleared, random within 16 bits, or any 32-bit error.
        const int stride = 8 + static_cast<int>(rng() % 3);
        std::vector<sEqBuffer_fixed> hist(static_cast<size_t>(2 * stride));
        for (auto &h : hist) {
          if (kind % 3 == 0) continue;
          h = {{any16(rng), any16(rng)},
               {any16(rng), any16(rng)},
               kind % 3 == 1 ? static_cast<int32_t>(rng() % 65536) - 32768
                             : static_cast<int32_t>(rng())};
        }
        const auto input = signal(rng, 2 * static_cast<size_t>(pairs), kind);
        auto buf_fast = input, buf_portable = input;
        auto hist_fast = hist, hist_portable = hist;
        fast().biquad_cascade(buf_fast.data(), pairs, coef.data(), hist_fast.data(), stride,
                              sections);
        portable().biquad_cascade(buf_portable.data(), pairs, coef.data(), hist_portable.data(),
                                  stride, sections);
        const std::string where = std::to_string(sections) + " sections, " + std::to_string(pairs) +
                                  " pairs, kind " + std::to_string(kind);
        ASSERT_EQ(buf_fast, buf_portable) << where;
        for (size_t i = 0; i < hist.size(); ++i) {
          ASSERT_TRUE(same(hist_fast[i], hist_portable[i])) << where << ", history " << i;
        }
      }
    }
  }
}

// ---- Cross-feed FIRs ----

TEST(KernelForms, CrossfeedAgrees) {
  FAMILY(ondrava::crossfeed::kernels);
  using ondrava::crossfeed::DiffGain;
  static ondrava::crossfeed::Scratch scratch;
  std::mt19937 rng(4);
  for (int taps : {44, 64, 128}) {
    for (DiffGain gain : {DiffGain::kUnity, DiffGain::kSurround}) {
      for (int32_t len : {2, 8, 14, 86, 126, 254, 256, 510, 512, 514, 2048, 8192}) {
        for (int kind = 0; kind < 4; ++kind) {
          std::vector<int16_t> fd(static_cast<size_t>(taps)), fc(fd.size());
          for (size_t j = 0; j < fd.size(); ++j) {
            // Full-range taps reach the accumulators' saturation.
            fd[j] = kind == 0 ? any16(rng) : static_cast<int16_t>(rng() % 4001) - 2000;
            fc[j] = kind == 0 ? any16(rng) : static_cast<int16_t>(rng() % 4001) - 2000;
          }
          const size_t values = static_cast<size_t>(2 * (taps - 1) + len);
          std::vector<int16_t> mid(values);
          for (auto &v : mid) v = any16(rng);
          const auto input = signal(rng, static_cast<size_t>(len), kind);
          auto frame_fast = input, frame_portable = input;
          auto mid_fast = mid, mid_portable = mid;
          fast().crossfeed(frame_fast.data(), fd.data(), fc.data(), mid_fast.data(), len, taps,
                           gain, scratch);
          portable().crossfeed(frame_portable.data(), fd.data(), fc.data(), mid_portable.data(),
                               len, taps, gain, scratch);
          const std::string where = std::to_string(taps) + " taps, " + std::to_string(len) +
                                    " values, kind " + std::to_string(kind);
          ASSERT_EQ(frame_fast, frame_portable) << where;
          ASSERT_EQ(mid_fast, mid_portable) << where;
        }
      }
    }
  }
}

// ---- Late reverb ----

// A network of the module's layout over pools of its own, with its lines,
// positions and filter states scrambled.
struct Network {
  sRevbPara net{};
  std::vector<int16_t> delay, allpass;

  Network(int mode, int fs, std::mt19937 &rng, bool scramble)
      : delay(ondrava::reverb::kDelayBufferSize), allpass(ondrava::reverb::kADelayBufferSize) {
    using namespace ondrava::reverb;
    const NetworkTables tables = {DL, RT60_A, RT60_B, ADL, Dw, Lw};
    set_up_network(net, mode, fs, tables, NetworkPools{delay.data(), allpass.data()},
                   FilterStates::kClear);
    if (!scramble) return;
    for (auto &v : delay) v = static_cast<int16_t>(static_cast<int>(rng() % 4096) - 2048);
    for (auto &v : allpass) v = static_cast<int16_t>(rng());
    int16_t *const dtop[3] = {net.top_d0, net.top_d1, net.top_d2};
    int16_t *const atop[3] = {net.top_a0, net.top_a1, net.top_a2};
    for (int j = 0; j < 3; ++j) {
      net.revb[j].DLpos = net.revb[j].DLline + rng() % (dtop[j] - net.revb[j].DLline + 1);
      net.revb[j].Allpos = net.revb[j].Alline + rng() % (atop[j] - net.revb[j].Alline + 1);
      net.lpf_out[j] = static_cast<int16_t>(rng());
      net.h_1[j] = static_cast<int16_t>(rng());
    }
  }
  Network(const Network &o) : net(o.net), delay(o.delay), allpass(o.allpass) { rebase(o); }

  // Points the copy's lines into its own pools.
  void rebase(const Network &o) {
    const auto moved = [&](int16_t *p) -> int16_t * {
      const int16_t *d0 = o.delay.data(), *a0 = o.allpass.data();
      if (p >= d0 && p < d0 + o.delay.size()) return delay.data() + (p - d0);
      return allpass.data() + (p - a0);
    };
    for (int j = 0; j < 3; ++j) {
      net.revb[j].DLline = moved(net.revb[j].DLline);
      net.revb[j].DLpos = moved(net.revb[j].DLpos);
      net.revb[j].Alline = moved(net.revb[j].Alline);
      net.revb[j].Allpos = moved(net.revb[j].Allpos);
    }
    net.top_d0 = moved(net.top_d0);
    net.top_d1 = moved(net.top_d1);
    net.top_d2 = moved(net.top_d2);
    net.top_a0 = moved(net.top_a0);
    net.top_a1 = moved(net.top_a1);
    net.top_a2 = moved(net.top_a2);
  }

  // Everything the kernel may change: lines, positions (as offsets), states.
  std::vector<int64_t> state() const {
    std::vector<int64_t> s(delay.begin(), delay.end());
    s.insert(s.end(), allpass.begin(), allpass.end());
    for (int j = 0; j < 3; ++j) {
      s.push_back(net.revb[j].DLpos - delay.data());
      s.push_back(net.revb[j].Allpos - allpass.data());
      s.push_back(net.lpf_out[j]);
      s.push_back(net.h_1[j]);
    }
    return s;
  }
};

TEST(KernelForms, LateReverbAgrees) {
  FAMILY(ondrava::reverb::kernels);
  using ondrava::reverb::LineFeed;
  static ondrava::reverb::Scratch scratch;
  std::mt19937 rng(5);
  for (int fs = 0; fs < ondrava::reverb::kRateCodes; ++fs) {
    for (int mode : {1, 2, 3, 4}) {
      for (LineFeed feed : {LineFeed::kSaturated, LineFeed::kPlainSum}) {
        for (int pairs : {1, 2, 82, 83, 84, 247, 248, 500, 1024, 3000}) {
          const int kind = static_cast<int>(rng() % 5);
          Network a(mode, fs, rng, kind != 4);
          Network b(a);
          const auto input = signal(rng, 2 * static_cast<size_t>(pairs), kind);
          auto buf_fast = input, buf_portable = input;
          fast().late_reverb(buf_fast.data(), pairs, &a.net, feed, scratch);
          portable().late_reverb(buf_portable.data(), pairs, &b.net, feed, scratch);
          const std::string where = "rate " + std::to_string(fs) + ", mode " +
                                    std::to_string(mode) + ", " + std::to_string(pairs) +
                                    " pairs, kind " + std::to_string(kind);
          ASSERT_EQ(buf_fast, buf_portable) << where;
          ASSERT_EQ(a.state(), b.state()) << where;
        }
      }
    }
  }
}

#if defined(ONDRAVA_CHECK_KERNELS)
// The check build keeps its copies in pools sized for every record the
// library lays out; a call that would need more aborts rather than running
// the fast form unchecked.
TEST(KernelFormsDeathTest, ACheckedCallThatOutgrowsItsPoolsAborts) {
  FAMILY(ondrava::reverb::kernels);
  (void)portable;
  using ondrava::reverb::kADelayBufferSize;
  using ondrava::reverb::kDelayBufferSize;
  static ondrava::reverb::Scratch scratch;
  std::vector<int16_t> line(2 * (kDelayBufferSize + kADelayBufferSize));
  int16_t *const first = line.data(), *const last = line.data() + line.size() - 1;
  sRevbPara net{};
  for (auto &c : net.revb) c.DLline = c.DLpos = c.Alline = c.Allpos = first;
  net.top_d0 = net.top_d1 = net.top_d2 = net.top_a0 = net.top_a1 = net.top_a2 = last;
  std::vector<int16_t> buf(32);
  EXPECT_DEATH(
      fast().late_reverb(buf.data(), 16, &net, ondrava::reverb::LineFeed::kSaturated, scratch),
      "outgrows its comparison pools");
}
#endif

// ---- Movie mode, up/down-mix ----

TEST(KernelForms, MovieFrontAgrees) {
  FAMILY(ondrava::movie::kernels);
  constexpr int kHistory = 62;
  std::mt19937 rng(6);
  for (int32_t len : {2, 8, 30, 62, 64, 66, 510, 512, 2048, 4096}) {
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<int16_t> sum_taps(32), diff_taps(32);
      for (size_t j = 0; j < 32; ++j) {
        // Full-range taps make the sum and difference saturate.
        sum_taps[j] = kind < 2 ? any16(rng) : static_cast<int16_t>(rng() % 20001) - 10000;
        diff_taps[j] = kind < 2 ? any16(rng) : static_cast<int16_t>(rng() % 20001) - 10000;
      }
      const auto in = signal(rng, static_cast<size_t>(len), kind);
      std::vector<int16_t> state(kHistory + static_cast<size_t>(len));
      for (auto &v : state) v = any16(rng);
      std::vector<int16_t> out_fast(static_cast<size_t>(len)), out_portable(out_fast.size());
      auto state_fast = state, state_portable = state;
      fast().front_fir(in.data(), out_fast.data(), sum_taps.data(), diff_taps.data(),
                       state_fast.data(), len);
      portable().front_fir(in.data(), out_portable.data(), sum_taps.data(), diff_taps.data(),
                           state_portable.data(), len);
      ASSERT_EQ(out_fast, out_portable) << len << " values, kind " << kind;
      ASSERT_EQ(state_fast, state_portable) << len << " values, kind " << kind;
    }
  }
}

TEST(KernelForms, MovieSixteenTapsAgree) {
  FAMILY(ondrava::movie::kernels);
  std::mt19937 rng(7);
  // The centre (15 values of history, >> 16) and the surround (15 + a delay, >> 15).
  const struct {
    int32_t history;
    int shift;
  } filters[] = {{15, 16}, {15 + 720, 15}, {15 + 240, 15}, {15 + 3, 16}};
  for (const auto &f : filters) {
    for (int32_t pairs : {1, 2, 7, 31, 32, 33, 255, 256, 257, 1024, 2048}) {
      const int kind = static_cast<int>(rng() % 5);
      std::vector<int16_t> taps(16);
      for (auto &t : taps) t = any16(rng);
      const auto in = signal(rng, 2 * static_cast<size_t>(pairs), kind);
      std::vector<int16_t> state(static_cast<size_t>(f.history + pairs));
      for (auto &v : state) v = any16(rng);
      const int16_t gain = rng() % 3 == 0 ? int16_t{-32768} : any16(rng);
      std::vector<int16_t> out_fast(static_cast<size_t>(pairs)), out_portable(out_fast.size());
      auto state_fast = state, state_portable = state;
      fast().mono_fir16(in.data() + 1, out_fast.data(), taps.data(), state_fast.data(), pairs,
                        f.history, f.shift, gain);
      portable().mono_fir16(in.data() + 1, out_portable.data(), taps.data(), state_portable.data(),
                            pairs, f.history, f.shift, gain);
      ASSERT_EQ(out_fast, out_portable) << pairs << " pairs, history " << f.history;
      ASSERT_EQ(state_fast, state_portable) << pairs << " pairs, history " << f.history;
    }
  }
}

// ---- Effect box ----

TEST(KernelForms, ModulatedDelaysAgree) {
  FAMILY(ondrava::fxbox::kernels);
  using ondrava::fxbox::DelayKind;
  static ondrava::fxbox::DelayScratch scratch;
  std::mt19937 rng(8);
  for (DelayKind kind :
       {DelayKind::kFlangerDelay, DelayKind::kChorusDelay, DelayKind::kVibratoDelay}) {
    for (int pairs : {1, 5, 8, 87, 88, 89, 228, 229, 230, 256, 1024, 3000}) {
      const int kind_of_signal = static_cast<int>(rng() % 5);
      // The line full of any values; the LFO anywhere in its cycle, the
      // counter near its turn, the position anywhere (or outside the line).
      std::vector<int16_t> line(4096);
      for (auto &v : line) v = any16(rng);
      // (Every few cases the words at the ends of their range.)
      const bool ends = rng() % 4 == 0;
      int32_t mod = ends ? INT32_MAX : static_cast<int32_t>(rng() % 262144) - 131072;
      int32_t slop = ends ? INT32_MIN : (rng() % 2 ? 5 : -16);
      int32_t n = ends ? INT32_MAX - static_cast<int32_t>(rng() % 2000)
                       : static_cast<int32_t>(rng() % 60000);
      int16_t pos = static_cast<int16_t>(rng() % 2100) - 20;
      const auto in = signal(rng, 2 * static_cast<size_t>(pairs), kind_of_signal);
      std::vector<int16_t> out_fast(in.size()), out_portable(in.size());
      auto line_fast = line, line_portable = line;
      int32_t mod_f = mod, slop_f = slop, n_f = n, mod_p = mod, slop_p = slop, n_p = n;
      int16_t pos_f = pos, pos_p = pos;
      fast().modulated_delay(kind, in.data(), out_fast.data(), pairs, &mod_f, &slop_f, &n_f, &pos_f,
                             line_fast.data(), scratch);
      portable().modulated_delay(kind, in.data(), out_portable.data(), pairs, &mod_p, &slop_p, &n_p,
                                 &pos_p, line_portable.data(), scratch);
      const std::string where = "kind " + std::to_string(static_cast<int>(kind)) + ", " +
                                std::to_string(pairs) + " pairs";
      ASSERT_EQ(out_fast, out_portable) << where;
      ASSERT_EQ(line_fast, line_portable) << where;
      ASSERT_EQ(mod_f, mod_p) << where;
      ASSERT_EQ(slop_f, slop_p) << where;
      ASSERT_EQ(n_f, n_p) << where;
      ASSERT_EQ(pos_f, pos_p) << where;
    }
  }
}

TEST(KernelForms, WahWahBandPassAgrees) {
  FAMILY(ondrava::fxbox::kernels);
  std::mt19937 rng(9);
  for (int pairs : {1, 2, 31, 100, 127, 128, 129, 300, 1024}) {
    for (int kind = 0; kind < 6; ++kind) {
      // The wah-wah's own band-passes, and any coefficients (saturation).
      int16_t c[5] = {2000, 0, -2000, static_cast<int16_t>(20000 + rng() % 12000), -14000};
      if (kind >= 3) {
        for (auto &v : c) v = any16(rng);
      }
      sEqBuffer_fixed hist[2] = {};
      if (kind % 3 != 0) {
        for (auto &h : hist) {
          h = {{any16(rng), any16(rng)},
               {any16(rng), any16(rng)},
               kind % 3 == 1 ? static_cast<int32_t>(rng() % 65536) : static_cast<int32_t>(rng())};
        }
      }
      const auto in = signal(rng, 2 * static_cast<size_t>(pairs), kind);
      std::vector<int16_t> out_fast(in.size()), out_portable(in.size());
      sEqBuffer_fixed hist_fast[2] = {hist[0], hist[1]}, hist_portable[2] = {hist[0], hist[1]};
      fast().band_pass_stereo(in.data(), hist_fast, c, pairs, out_fast.data());
      portable().band_pass_stereo(in.data(), hist_portable, c, pairs, out_portable.data());
      ASSERT_EQ(out_fast, out_portable) << pairs << " pairs, kind " << kind;
      for (int ch = 0; ch < 2; ++ch) {
        ASSERT_TRUE(same(hist_fast[ch], hist_portable[ch])) << pairs << " pairs, kind " << kind;
      }
    }
  }
}

// ---- Music clarity ----

TEST(KernelForms, ClarityFullVariantAgrees) {
  FAMILY(ondrava::clarity::kernels);
  namespace mc = ondrava::clarity;
  std::mt19937 rng(11);
  const auto buffers = [] {
    std::vector<int16_t> all;
    for (const int16_t *b :
         {mc::baseL, mc::baseR, mc::medium1, mc::medium2, mc::medium3, mc::medium4}) {
      all.insert(all.end(), b, b + mc::kMaxFrame);
    }
    return all;
  };
  for (int16_t values :
       {int16_t{4}, int16_t{8}, int16_t{12}, int16_t{64}, int16_t{2048}, int16_t{8192}}) {
    for (int kind = 0; kind < 6; ++kind) {
      stClarity_fixed c;
      initClarity_fixed(&c);
      c.inSamples = values;
      // States cleared, moderate, or any words (saturation in every step).
      if (kind > 1) {
        for (stBuf_fixed *b : {&c.bufL, &c.bufR}) {
          int32_t *w = &b->base[0];
          for (size_t i = 0; i < sizeof *b / sizeof *w; ++i) {
            w[i] = kind < 4 ? static_cast<int32_t>(rng() % 2000001) - 1000000
                            : static_cast<int32_t>(rng());
          }
        }
      }
      const auto input = signal(rng, static_cast<size_t>(values), kind);
      const bool in_place = kind % 2 == 1;
      stClarity_fixed c_fast = c, c_portable = c;
      auto out_fast = input, out_portable = input;
      std::vector<int16_t> separate(input.size());
      fast().clarity_full(in_place ? out_fast.data() : input.data(),
                          in_place ? out_fast.data() : separate.data(), c_fast);
      if (!in_place) out_fast = separate;
      const auto buffers_fast = buffers();
      portable().clarity_full(in_place ? out_portable.data() : input.data(),
                              in_place ? out_portable.data() : separate.data(), c_portable);
      if (!in_place) out_portable = separate;
      const std::string where = std::to_string(values) + " values, kind " + std::to_string(kind);
      ASSERT_EQ(out_fast, out_portable) << where;
      ASSERT_EQ(std::memcmp(&c_fast, &c_portable, sizeof c_fast), 0) << where;
      ASSERT_EQ(buffers_fast, buffers()) << where;
    }
  }
}

// ---- Spectrum view ----

TEST(KernelForms, FftButterfliesAgree) {
  FAMILY(ondrava::glm::kernels);
  std::mt19937 rng(10);
  for (int kind = 0; kind < 8; ++kind) {
    // Any words (saturation in every stage), quiet ones, and the meter's own
    // loading: a sample with 8 bits of headroom in the high half, no imaginary part.
    std::vector<int32_t> data(2 * 256);
    for (size_t i = 0; i < data.size(); ++i) {
      switch (kind % 4) {
        case 0:
          data[i] = static_cast<int32_t>(rng());
          break;
        case 1:
          data[i] = static_cast<int32_t>(rng() % 2001) - 1000;
          break;
        case 2:
          data[i] = i % 2 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(any16(rng) >> 8) << 16);
          break;
        default:
          data[i] = i % 2 ? INT32_MIN : INT32_MAX;
          break;
      }
    }
    auto fast_data = data, portable_data = data;
    fast().fft_stages(fast_data.data());
    portable().fft_stages(portable_data.data());
    ASSERT_EQ(fast_data, portable_data) << "kind " << kind;
  }
}

// ---- The registry ----

TEST(KernelTable, ForcingPortableSwitchesEveryFamilyAndBack) {
  int families = 0;
  ondrava::forms::force_portable(true);
  ondrava::forms::for_each_family([&](const char *family, const char *form) {
    ++families;
    EXPECT_STREQ(form, "portable") << family;
  });
  EXPECT_EQ(families, 8);  // every family with forms is linked into this test
  EXPECT_EQ(ondrava::comp::kernels.operator->(), &ondrava::comp::kernels.portable());
  ondrava::forms::force_portable(false);
  EXPECT_EQ(ondrava::comp::kernels.operator->(), &ondrava::comp::kernels.fastest());
  EXPECT_EQ(ondrava::crossfeed::kernels.operator->(), &ondrava::crossfeed::kernels.fastest());
}

// Each family's forms after load: its fast forms where the build and the
// processor have them (the families without a NEON form keep the portable
// one on AArch64).
TEST(KernelTable, FastFormsWhereTheBuildHasThem) {
  const std::string neon_families = "equalizer crossfeed movie";
  ondrava::forms::for_each_family([&](const char *family, const char *form_name) {
    const std::string form = form_name;
#if defined(ONDRAVA_FORCE_PORTABLE)
    EXPECT_EQ(form, "portable") << family;
#elif defined(__aarch64__)
    if (neon_families.find(family) != std::string::npos) {
      EXPECT_EQ(form.substr(0, 4), "neon") << family;
    } else {
      EXPECT_EQ(form, "portable") << family;
    }
#elif defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      EXPECT_EQ(form.substr(0, 4), "avx2") << family;
    } else {
      EXPECT_EQ(form, "portable") << family;
    }
#else
    EXPECT_EQ(form, "portable") << family;
#endif
  });
}

}  // namespace
