// The plugin module of the build tree loaded as a host loads it, and driven
// through its LV2 and LADSPA entry points: the output must be the library's,
// run frame by frame from the start of the stream as ondrava-fx runs it, one
// frame later, for any sizes of host block; settings take effect at the next
// frame; any number of instances of one effect run side by side, each on its
// own state, also on several threads at once; the bypass switch gives the
// input with the same delay; rates the module has no code for are refused.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <barrier>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ondravaeq8.h"
#include "ondravaglm.h"
#include "ondravaglm_state.h"

namespace {

// The module, loaded once for the whole program, as a host would.
struct Module {
  void *handle = dlopen(ONDRAVA_PLUGIN_MODULE, RTLD_NOW | RTLD_LOCAL);
  const LV2_Descriptor *(*lv2)(uint32_t) = nullptr;
  const LADSPA_Descriptor *(*ladspa)(unsigned long) = nullptr;
  Module() {
    if (handle == nullptr) return;
    lv2 = reinterpret_cast<decltype(lv2)>(dlsym(handle, "lv2_descriptor"));
    ladspa = reinterpret_cast<decltype(ladspa)>(dlsym(handle, "ladspa_descriptor"));
  }
};
const Module &module() {
  static const Module m;
  return m;
}
const LV2_Descriptor *lv2_descriptor(uint32_t index) {
  return module().lv2 != nullptr ? module().lv2(index) : nullptr;
}
const LADSPA_Descriptor *ladspa_descriptor(unsigned long index) {
  return module().ladspa != nullptr ? module().ladspa(index) : nullptr;
}

TEST(PluginModule, Loads) {
  ASSERT_NE(module().handle, nullptr) << dlerror();
  EXPECT_NE(module().lv2, nullptr);
  EXPECT_NE(module().ladspa, nullptr);
}

constexpr int kFrame = 2048, kPairs = kFrame / 2;  // the equalizer's frame
constexpr uint32_t kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3;
// Equalizer ports: audio 0-3, preset, g0..g7, output path, enabled, latency.
constexpr uint32_t kPreset = 4, kGain0 = 5, kOutputPath = 13, kEqEnabled = 14, kEqLatency = 15,
                   kEqPorts = 16;

// The host's log: keeps each message in the vector that is its handle.
int keep_vlog(LV2_Log_Handle handle, LV2_URID, const char *fmt, va_list args) {
  char text[512];
  const int n = std::vsnprintf(text, sizeof text, fmt, args);
  static_cast<std::vector<std::string> *>(handle)->push_back(text);
  return n;
}
int keep_log(LV2_Log_Handle handle, LV2_URID type, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = keep_vlog(handle, type, fmt, args);
  va_end(args);
  return n;
}

// A loaded plugin with its ports, as a host holds it.
class Host {
 public:
  // The LV2 plugin `uri`, with a log that keeps what the plugin says.
  static Host lv2(const std::string &uri, double rate, std::vector<std::string> *log = nullptr) {
    Host h;
    for (uint32_t i = 0; const LV2_Descriptor *d = lv2_descriptor(i); ++i) {
      if (uri != d->URI) continue;
      static LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char *u) -> LV2_URID {
                                return std::strcmp(u, LV2_LOG__Error) == 0 ? 1 : 2;
                              }};
      LV2_Log_Log log_feature{log, keep_log, keep_vlog};
      const LV2_Feature map_f{LV2_URID__map, &map}, log_f{LV2_LOG__log, &log_feature};
      const LV2_Feature *features[] = {&map_f, &log_f, nullptr};
      h.bind(d, d->instantiate(d, rate, "", log != nullptr ? features : nullptr));
    }
    return h;
  }
  static Host ladspa(const std::string &label, unsigned long rate) {
    Host h;
    for (unsigned long i = 0; const LADSPA_Descriptor *d = ladspa_descriptor(i); ++i) {
      if (label != d->Label) continue;
      h.bind(d, d->instantiate(d, rate));
    }
    return h;
  }
  Host(Host &&o) noexcept { *this = std::move(o); }
  Host &operator=(Host &&o) noexcept {
    std::swap(connect_, o.connect_);
    std::swap(activate_, o.activate_);
    std::swap(run_, o.run_);
    std::swap(cleanup_, o.cleanup_);
    return *this;
  }
  ~Host() { close(); }
  void close() {
    if (cleanup_) cleanup_();
    connect_ = nullptr;
    activate_ = nullptr;
    run_ = nullptr;
    cleanup_ = nullptr;
  }
  explicit operator bool() const { return static_cast<bool>(run_); }

  // Connects `controls` to ports 4.., sized to the plugin's ports; then
  // activates.
  void start(std::vector<float> &controls) {
    for (uint32_t p = 0; p < controls.size(); ++p) connect_(4 + p, &controls[p]);
    activate_();
  }
  // Runs one block of `n` pairs from `in` (interleaved float) and appends the
  // output, as 16-bit values.
  void block(const float *in, uint32_t n, std::vector<int16_t> &out) {
    std::vector<float> l(n), r(n), ol(n), orr(n);
    for (uint32_t i = 0; i < n; ++i) {
      l[i] = in[2 * i];
      r[i] = in[2 * i + 1];
    }
    connect_(0, l.data());
    connect_(1, r.data());
    connect_(2, ol.data());
    connect_(3, orr.data());
    run_(n);
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(to16(ol[i]));
      out.push_back(to16(orr[i]));
    }
  }
  // The whole of `in` in blocks of `sizes`, repeated.
  std::vector<int16_t> stream(const std::vector<float> &in, const std::vector<uint32_t> &sizes) {
    std::vector<int16_t> out;
    const uint32_t pairs = static_cast<uint32_t>(in.size() / 2);
    for (uint32_t at = 0, k = 0; at < pairs; ++k) {
      const uint32_t n = std::min(sizes[k % sizes.size()], pairs - at);
      block(&in[2 * at], n, out);
      at += n;
    }
    return out;
  }

 private:
  Host() = default;
  // An LV2 or a LADSPA instance, or nothing for a refused one.
  template <class Descriptor>
  void bind(const Descriptor *d, void *handle) {
    if (handle == nullptr) return;
    connect_ = [d, handle](uint32_t p, float *data) { d->connect_port(handle, p, data); };
    activate_ = [d, handle] { d->activate(handle); };
    run_ = [d, handle](uint32_t n) { d->run(handle, n); };
    cleanup_ = [d, handle] { d->cleanup(handle); };
  }
  static int16_t to16(float x) {
    const float v = x * 32768.0f;
    EXPECT_EQ(v, std::floor(v)) << "an output sample that is not a 16-bit value";
    return static_cast<int16_t>(v);
  }
  std::function<void(uint32_t, float *)> connect_;
  std::function<void()> activate_;
  std::function<void(uint32_t)> run_;
  std::function<void()> cleanup_;
};

// Stereo test material: chords, a sweep of levels up to full scale and
// noise, as 16-bit values.
std::vector<int16_t> material(int pairs) {
  std::vector<int16_t> v(static_cast<size_t>(2 * pairs));
  uint32_t rng = 1;
  for (int i = 0; i < pairs; ++i) {
    rng = rng * 1664525u + 1013904223u;
    const double level = 0.2 + 0.8 * (i % 9000) / 9000.0;
    const double l = level * (0.5 * std::sin(i * 0.031) + 0.3 * std::sin(i * 0.0071)) +
                     0.15 * ((rng >> 9) / 4194304.0 - 1.0);
    const double r = level * 0.7 * std::sin(i * 0.047 + 1.0) + 0.1 * ((rng >> 20) / 2048.0 - 1.0);
    v[2 * static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(std::clamp(l, -1.0, 1.0) * 32767));
    v[2 * static_cast<size_t>(i) + 1] =
        static_cast<int16_t>(std::lround(std::clamp(r, -1.0, 1.0) * 32767));
  }
  return v;
}

std::vector<float> as_float(const std::vector<int16_t> &v) {
  std::vector<float> f(v.size());
  for (size_t i = 0; i < v.size(); ++i) f[i] = static_cast<float>(v[i]) / 32768.0f;
  return f;
}

// The equalizer run over `in` as ondrava-fx runs it: init, configuration, one
// call per whole frame from the start (a partial last frame is not needed:
// the plugin's output ends a frame earlier). `preset_at(k)` gives frame k's
// preset; a change reconfigures before that frame.
std::vector<int16_t> reference_eq(const std::vector<int16_t> &in, int rate_code,
                                  const std::function<int(int)> &preset_at,
                                  std::vector<int16_t> gains = std::vector<int16_t>(8),
                                  int output_path = 1) {
  static EQMemStruct eq;
  OndravaMp3EQInit(&eq);
  std::vector<int16_t> out(in.size()), frame_in(kFrame);
  int preset = -1;
  for (size_t k = 0; (k + 1) * kFrame <= in.size(); ++k) {
    if (preset_at(static_cast<int>(k)) != preset) {
      preset = preset_at(static_cast<int>(k));
      OndravaMp3EQConfigAll(&eq, nullptr, nullptr, kFrame, rate_code, preset, output_path, 15,
                            gains.data());
    }
    std::copy_n(in.begin() + static_cast<long>(k * kFrame), kFrame, frame_in.begin());
    OndravaMp3EQConfigInBuf(&eq, frame_in.data());
    OndravaMp3EQConfigOutBuf(&eq, out.data() + k * kFrame);
    EXPECT_EQ(OndravaMp3EQExe(&eq), 0);
  }
  return out;
}

// What the plugin must give for a stream of `pairs`: one frame of silence,
// then the reference.
std::vector<int16_t> delayed(const std::vector<int16_t> &reference) {
  std::vector<int16_t> v(kFrame, 0);
  v.insert(v.end(), reference.begin(), reference.end() - kFrame);
  return v;
}

std::vector<float> eq_controls(int preset, const std::vector<int> &gains = {}, int path = 1) {
  std::vector<float> c(kEqPorts - 4, 0.0f);
  c[kPreset - 4] = static_cast<float>(preset);
  c[kEqEnabled - 4] = 1.0f;
  for (size_t b = 0; b < gains.size(); ++b) c[kGain0 - 4 + b] = static_cast<float>(gains[b]);
  c[kOutputPath - 4] = static_cast<float>(path);
  return c;
}

struct StreamCase {
  const char *what;
  double rate;
  int rate_code;
  std::vector<uint32_t> blocks;
};

class PluginStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PluginStream, IsTheLibraryOneFrameLater) {
  const StreamCase &c = GetParam();
  const auto in = material(5 * kPairs + 333);
  const auto want =
      delayed(reference_eq(in, c.rate_code, [](int) { return 15; }, {6, 3, 0, -2, -3, 0, 3, 6}));
  Host h = Host::lv2("urn:ondrava:eq", c.rate);
  ASSERT_TRUE(h);
  auto controls = eq_controls(15, {6, 3, 0, -2, -3, 0, 3, 6});
  h.start(controls);
  EXPECT_EQ(h.stream(as_float(in), c.blocks), want);
  EXPECT_EQ(controls[kEqLatency - 4], static_cast<float>(kPairs)) << "the latency port";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PluginStream,
    ::testing::Values(StreamCase{"block64_48k", 48000, 0, {64}},
                      StreamCase{"block1000_44k", 44100, 1, {1000}},
                      StreamCase{"block4096_48k", 48000, 0, {4096}},
                      // Empty and single-pair blocks, and one across two frames.
                      StreamCase{"ragged_44k", 44100, 1, {0, 1, 1023, 0, 2047, 7, 3000, 1}}),
    [](const auto &p) { return std::string(p.param.what); });

TEST(PluginSettings, ChangeTakesEffectAtTheNextFrame) {
  const auto in = material(6 * kPairs);
  const std::vector<float> x = as_float(in);
  // Rock until a change in the middle of frame 2 (pair 2.5 frames in), then bass:
  // frame 2 completes after the change, so it is the first in bass.
  const uint32_t change = 2 * kPairs + kPairs / 2;
  const auto want = delayed(reference_eq(in, 0, [](int k) { return k < 2 ? 1 : 5; }));
  Host h = Host::lv2("urn:ondrava:eq", 48000);
  ASSERT_TRUE(h);
  auto controls = eq_controls(1);
  h.start(controls);
  std::vector<int16_t> out;
  h.block(x.data(), change, out);
  controls[kPreset - 4] = 5;
  h.block(&x[2 * change], static_cast<uint32_t>(in.size() / 2) - change, out);
  EXPECT_EQ(out, want);
}

// Out-of-range and fractional settings are held to the range and rounded half
// away from zero; NaN counts as the default (rock). Through LADSPA.
TEST(PluginSettings, HeldToTheirRangeAndRounded) {
  const auto in = material(3 * kPairs);
  const struct {
    float preset;
    int as;
  } cases[] = {{-3.0f, 0},
               {99.0f, 15},
               {4.5f, 5},
               {4.49f, 4},
               {std::numeric_limits<float>::quiet_NaN(), 1},
               {-std::numeric_limits<float>::infinity(), 0}};
  for (const auto &c : cases) {
    Host h = Host::ladspa("ondrava_eq", 48000);
    ASSERT_TRUE(h);
    auto controls = eq_controls(0, {2, 0, 0, 0, 0, 0, 0, -2});
    controls[kPreset - 4] = c.preset;
    h.start(controls);
    const int as = c.as;
    EXPECT_EQ(h.stream(as_float(in), {777}),
              delayed(reference_eq(in, 0, [as](int) { return as; }, {2, 0, 0, 0, 0, 0, 0, -2})))
        << "preset " << c.preset << " runs as " << c.as;
  }
}

// Samples go to 16 bits rounded half away from zero and saturated, NaN as 0;
// the flat preset passes them through unchanged.
TEST(PluginSamples, RoundedAndSaturated) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    int16_t as;
  } cases[] = {{0.5f / 32768, 1},
               {-0.5f / 32768, -1},
               {0.49f / 32768, 0},
               {-0.49f / 32768, 0},
               {100.5f / 32768, 101},
               {-100.5f / 32768, -101},
               {32766.5f / 32768, 32767},
               {-32767.5f / 32768, -32768},
               {1.0f, 32767},
               {-1.0f, -32768},
               {7.0f, 32767},
               {kInf, 32767},
               {-kInf, -32768},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::denorm_min(), 0}};
  std::vector<float> in(2 * 2 * kPairs, 0.0f);
  for (size_t i = 0; i < std::size(cases); ++i) in[2 * i] = cases[i].in;
  Host h = Host::lv2("urn:ondrava:eq", 48000);
  ASSERT_TRUE(h);
  auto controls = eq_controls(0);
  h.start(controls);
  const auto out = h.stream(in, {kPairs});
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(out[kFrame + 2 * i], cases[i].as) << "in " << cases[i].in;
}

// Sixteen equalizers in one process, half through LV2 and half through
// LADSPA, each on its own curve, fed in turns in blocks of different sizes:
// each gives the library's output for its curve alone.
TEST(PluginInstances, SixteenOfOneEffectEachOnItsOwnState) {
  constexpr int kCount = 16;
  const auto in = material(6 * kPairs + 100);
  const auto x = as_float(in);
  const std::vector<int> user{6, 3, 0, -2, -3, 0, 3, 6};
  std::vector<Host> hosts;
  std::vector<std::vector<float>> controls;
  hosts.reserve(kCount);
  controls.reserve(kCount);
  for (int k = 0; k < kCount; ++k) {
    hosts.push_back(k % 2 ? Host::ladspa("ondrava_eq", 48000) : Host::lv2("urn:ondrava:eq", 48000));
    ASSERT_TRUE(hosts.back()) << "instance " << k;
    controls.push_back(k < 15 ? eq_controls(k) : eq_controls(15, user));
    hosts.back().start(controls.back());
  }
  std::vector<std::vector<int16_t>> out(kCount);
  const uint32_t pairs = static_cast<uint32_t>(in.size() / 2);
  std::vector<uint32_t> at(kCount, 0);
  for (bool more = true; more;) {
    more = false;
    for (int k = 0; k < kCount; ++k) {
      const uint32_t n = std::min<uint32_t>(97 + 61 * static_cast<uint32_t>(k), pairs - at[k]);
      if (n == 0) continue;
      hosts[k].block(&x[2 * at[k]], n, out[k]);
      at[k] += n;
      more = true;
    }
  }
  for (int k = 0; k < kCount; ++k) {
    const std::vector<int16_t> gains =
        k < 15 ? std::vector<int16_t>(8) : std::vector<int16_t>(user.begin(), user.end());
    EXPECT_EQ(out[k], delayed(reference_eq(
                          in, 0, [k](int) { return std::min(k, 15); }, gains)))
        << "instance " << k;
  }
}

// Instances of different effects and of the same effect (also the chorus and
// the vibrato, which share a delay line in the library) run on threads of
// their own at once, each giving what it gives alone.
TEST(PluginInstances, SameAndDifferentEffectsOnThreadsAtOnce) {
  const auto in = material(40 * kPairs + 17);
  const auto x = as_float(in);
  struct Run {
    const char *uri;
    float first;  // the first control's value, if it has one
    std::vector<int16_t> alone, together;
  };
  std::vector<Run> runs{{"urn:ondrava:eq", 1, {}, {}},     {"urn:ondrava:eq", 5, {}, {}},
                        {"urn:ondrava:reverb", 3, {}, {}}, {"urn:ondrava:3d", 3, {}, {}},
                        {"urn:ondrava:chorus", 1, {}, {}}, {"urn:ondrava:vibrato", 1, {}, {}},
                        {"urn:ondrava:3d", 2, {}, {}}};
  const auto open = [](const Run &r, std::vector<float> &controls) {
    Host h = Host::lv2(r.uri, 44100);
    controls.assign(8, 1.0f);  // every port up to the latency: on, and the first setting
    controls[0] = r.first;
    if (h) h.start(controls);
    return h;
  };
  for (Run &r : runs) {
    std::vector<float> controls;
    Host h = open(r, controls);
    ASSERT_TRUE(h) << r.uri;
    r.alone = h.stream(x, {333, 1024, 5000});
  }
  std::vector<Host> hosts;
  std::vector<std::vector<float>> controls(runs.size());
  for (size_t k = 0; k < runs.size(); ++k) hosts.push_back(open(runs[k], controls[k]));
  std::barrier start(static_cast<std::ptrdiff_t>(runs.size()));
  std::vector<std::thread> threads;
  for (size_t k = 0; k < runs.size(); ++k)
    threads.emplace_back([&, k] {
      start.arrive_and_wait();
      runs[k].together = hosts[k].stream(x, {64 + 13 * static_cast<uint32_t>(k)});
    });
  for (auto &t : threads) t.join();
  for (const Run &r : runs) EXPECT_EQ(r.together, r.alone) << r.uri << " " << r.first;
  EXPECT_EQ(runs[0].alone, delayed(reference_eq(in, 1, [](int) { return 1; })));
  EXPECT_NE(runs[4].alone, runs[5].alone) << "the chorus is not the vibrato";
}

// Switched off, the output is the input rounded to 16 bits, one frame later
// like the effect's; a switch fades between the two over kFade pairs.
TEST(PluginBypass, OffGivesTheInputWithTheSameDelay) {
  constexpr size_t kFade = 256;
  const auto in = material(5 * kPairs);
  const auto x = as_float(in);
  const auto wet = delayed(reference_eq(in, 0, [](int) { return 1; }));
  const auto dry = delayed(in);
  {
    Host h = Host::lv2("urn:ondrava:eq", 48000);
    ASSERT_TRUE(h);
    auto controls = eq_controls(1);
    controls[kEqEnabled - 4] = 0;
    h.start(controls);
    EXPECT_EQ(h.stream(x, {700}), dry);
  }
  Host h = Host::lv2("urn:ondrava:eq", 48000);
  ASSERT_TRUE(h);
  auto controls = eq_controls(1);
  h.start(controls);
  std::vector<int16_t> out;
  const uint32_t off = 2 * kPairs + 300, on = 4 * kPairs;
  h.block(x.data(), off, out);
  controls[kEqEnabled - 4] = 0;
  h.block(&x[2 * off], on - off, out);
  controls[kEqEnabled - 4] = 1;
  h.block(&x[2 * on], kPairs, out);
  ASSERT_EQ(out.size(), wet.size());
  const auto span = [](const std::vector<int16_t> &v, size_t from, size_t to) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(2 * from),
                                v.begin() + static_cast<long>(2 * to));
  };
  EXPECT_EQ(span(out, 0, off), span(wet, 0, off));
  EXPECT_EQ(span(out, off + kFade, on), span(dry, off + kFade, on)) << "off";
  EXPECT_EQ(span(out, on + kFade, 5 * kPairs), span(wet, on + kFade, 5 * kPairs))
      << "on again: the library ran on meanwhile";
  for (size_t i = 2 * off; i < 2 * (off + kFade); ++i)
    EXPECT_TRUE(out[i] >= std::min(wet[i], dry[i]) && out[i] <= std::max(wet[i], dry[i])) << i;
}

// Whatever the host leaves unconnected: no crash; an unconnected input is
// silence, unconnected settings are the defaults (rock, on).
TEST(PluginPorts, UnconnectedPortsAndNullBuffers) {
  const auto in = material(3 * kPairs);
  const auto x = as_float(in);
  for (const char *uri : {"urn:ondrava:eq", "urn:ondrava:meter", "urn:ondrava:bass"}) {
    const LV2_Descriptor *d = nullptr;
    for (uint32_t i = 0; (d = lv2_descriptor(i)) != nullptr && uri != std::string(d->URI);) ++i;
    ASSERT_NE(d, nullptr) << uri;
    LV2_Handle h = d->instantiate(d, 48000, "", nullptr);
    ASSERT_NE(h, nullptr) << uri;
    d->activate(h);
    d->run(h, 3000);  // nothing connected
    std::vector<float> l(3000, 0.5f), r(3000, 0.5f);
    d->connect_port(h, kOutLeft, l.data());
    d->connect_port(h, kOutRight, r.data());
    d->run(h, 3000);  // no inputs: silence in
    EXPECT_EQ(l, std::vector<float>(3000, 0.0f)) << uri;
    d->connect_port(h, kOutLeft, nullptr);
    d->connect_port(h, kOutRight, nullptr);
    d->connect_port(h, kInLeft, l.data());
    d->run(h, 3000);  // one input, no outputs
    d->cleanup(h);
  }
  Host h = Host::lv2("urn:ondrava:eq", 48000);
  ASSERT_TRUE(h);
  std::vector<float> none;
  h.start(none);
  EXPECT_EQ(h.stream(x, {1000}), delayed(reference_eq(in, 0, [](int) { return 1; })));
}

TEST(PluginInstances, RatesWithoutTablesAreRefused) {
  std::vector<std::string> log;
  for (double rate : {8000.0, 96000.0, 44100.5}) {
    EXPECT_FALSE(Host::lv2("urn:ondrava:reverb", rate, &log)) << rate;
  }
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("8000 Hz: the reverb plugin takes 48000, 44100, 32000, 24000, 22050 or "
                        "16000 Hz"),
            std::string::npos)
      << log[0];
  EXPECT_TRUE(Host::lv2("urn:ondrava:eq", 8000)) << "the equalizer takes 8000 Hz";
  errno = 0;
  const LADSPA_Descriptor *d = nullptr;
  for (unsigned long i = 0; (d = ladspa_descriptor(i)) != nullptr;) {
    if (std::string(d->Label) == "ondrava_reverb") break;
    ++i;
  }
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->instantiate(d, 8000), nullptr);
  EXPECT_EQ(errno, EINVAL) << "the reason for the host";
}

// The meter passes the audio through at once and its bars follow a sine's
// band: the tallest bar climbs with the frequency.
TEST(PluginMeter, PassesTheAudioAndItsBarsFollowTheSine) {
  constexpr uint32_t kBars = 19, kMeterPorts = 4 + 1 + kBars + 1;
  Host h = Host::lv2("urn:ondrava:meter", 44100);
  ASSERT_TRUE(h);
  std::vector<float> ports(kMeterPorts - 4, -1.0f);
  ports[0] = 1;  // on
  h.start(ports);
  int last_tallest = -1;
  for (double hz : {300.0, 2000.0, 12000.0}) {
    std::vector<int16_t> in(2 * 4096);
    for (size_t i = 0; i < in.size() / 2; ++i)
      in[2 * i] = in[2 * i + 1] =
          static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * hz * i / 44100)));
    const auto x = as_float(in);
    std::vector<int16_t> out;
    h.block(x.data(), 4096, out);
    EXPECT_EQ(out, in) << "the audio at " << hz << " Hz, unchanged and not delayed";
    const auto tallest =
        std::max_element(ports.begin() + 1, ports.begin() + 1 + kBars) - ports.begin() - 1;
    EXPECT_GT(ports[1 + static_cast<size_t>(tallest)], 8) << hz << " Hz";
    EXPECT_GT(tallest, last_tallest) << hz << " Hz";
    last_tallest = static_cast<int>(tallest);
  }
  EXPECT_EQ(ports[1 + kBars], 0.0f) << "no latency";
}

// 25 readings a second of audio at every rate, as ondrava-fx meter makes
// them: reading f from the 256 pairs at f * rate / 25, each as the library
// gives it, on the port once its pairs are in.
TEST(PluginMeter, TwentyFiveReadingsASecondAtEveryRate) {
  constexpr uint32_t kBars = 19, kWindow = 256;
  for (const int rate : {8000, 22050, 48000}) {
    const uint32_t hop = static_cast<uint32_t>(rate / 25), pairs = 2 * static_cast<uint32_t>(rate);
    std::vector<int16_t> in(2 * pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
      const double hz = 200.0 * (1 + (i / 3000) % 7);
      in[2 * i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
      in[2 * i + 1] = static_cast<int16_t>(in[2 * i] / 2);
    }
    // The readings, from the library, started as a fresh library starts (its
    // bars keep what the last stream left, and the plugin's instance starts on
    // a fresh copy).
    std::fill(std::begin(ondrava::glm::GLMRealOld), std::end(ondrava::glm::GLMRealOld), 0);
    std::fill(std::begin(ondrava::glm::GLMViewOld), std::end(ondrava::glm::GLMViewOld), 0);
    static GLMStruct glm;
    OndravaGLMInit(&glm);
    std::vector<std::vector<float>> readings;
    for (uint32_t start = 0; start + kWindow <= pairs; start += hop) {
      std::vector<int16_t> window(in.begin() + 2 * start, in.begin() + 2 * (start + kWindow));
      int16_t bars[kBars];
      OndravaGLMIoConfig(&glm, window.data(), bars);
      ASSERT_EQ(OndravaGLMExe(&glm), 0);
      readings.emplace_back(bars, bars + kBars);
    }
    Host h = Host::lv2("urn:ondrava:meter", rate);
    ASSERT_TRUE(h) << rate;
    std::vector<float> ports(kBars + 2, -1.0f);  // enabled, the bars, the latency
    ports[0] = 1;
    h.start(ports);
    const auto x = as_float(in);
    std::vector<int16_t> out;
    size_t compared = 0;
    for (uint32_t at = 0; at < pairs; at += 100) {
      const uint32_t n = std::min(100u, pairs - at);
      h.block(&x[2 * at], n, out);
      const uint32_t fed = at + n;
      if (fed < kWindow) continue;
      const size_t f = (fed - kWindow) / hop;  // the latest reading whose pairs are all in
      EXPECT_EQ(std::vector<float>(ports.begin() + 1, ports.begin() + 1 + kBars), readings[f])
          << rate << " Hz, reading " << f;
      compared = std::max(compared, f + 1);
    }
    EXPECT_EQ(compared, readings.size()) << rate << " Hz: 25 readings a second";
    EXPECT_EQ(readings.size(), 50u) << rate;
  }
}

}  // namespace
