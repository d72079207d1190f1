// The adapter of adapter.h and the families' registry.
#include "adapter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace ondrava::plugin {
namespace {

// Registered at load time, before any host call; kept in name order.
const Family *g_families[kMaxFamilies];
// Constant-initialised, so it is already zero when a Registrar in another source file runs,
// whatever order the static objects are built in.
size_t g_count = 0;

// The match is exact and the position is the code: 44100.0 gives 1, while 44100.5 or NaN gives -1.
int library_rate_code(double hz) {
  // The library's codes, in code order.
  static constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
  for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i)
    if (hz == kRates[i]) return i;
  return -1;
}

// Three rates read as "48000, 44100 or 32000". `n` must be at least 1, since the terminator is
// written before anything else.
void rates_text(const Family &f, char *s, size_t n) {
  size_t used = 0;
  s[0] = '\0';
  for (size_t i = 0; i < f.rates_hz.size() && used < n; ++i) {
    const char *gap = i == 0 ? "" : i + 1 == f.rates_hz.size() ? " or " : ", ";
    const int w = std::snprintf(s + used, n - used, "%s%d", gap, f.rates_hz[i]);
    if (w < 0) break;
    // snprintf returns the length it wanted, not what fitted, so a cut-off text pushes `used` to
    // `n` or beyond and ends the loop before `n - used` can wrap.
    used += static_cast<size_t>(w);
  }
}

// The input sample at `i` of a channel the host may have left unconnected.
inline int16_t sample(const float *channel, uint32_t i) {
  return channel != nullptr ? to_pcm(channel[i]) : int16_t{0};
}

}  // namespace

// Insertion sort by name. Only the address is kept, so `f` must outlive the registry; a family
// arriving when the table is full is left out.
Registrar::Registrar(const Family &f) {
  if (g_count == kMaxFamilies) return;
  size_t at = g_count;
  while (at > 0 && std::strcmp(g_families[at - 1]->name, f.name) > 0) {
    g_families[at] = g_families[at - 1];
    --at;
  }
  g_families[at] = &f;
  ++g_count;
}

const Family *family(size_t index) { return index < g_count ? g_families[index] : nullptr; }

const Family *family_named(const char *name) {
  for (size_t i = 0; i < g_count; ++i)
    if (std::strcmp(g_families[i]->name, name) == 0) return g_families[i];
  return nullptr;
}

// A rate has to pass twice: the library needs a code for it and the family has to list it. `why`
// and errno are written only on failure.
int rate_code_for(const Family &f, double rate_hz, char *why, size_t why_size) {
  const int code = library_rate_code(rate_hz);
  if (code >= 0 && std::find(f.rates_hz.begin(), f.rates_hz.end(), rate_hz) != f.rates_hz.end())
    return code;
  char rates[128];
  rates_text(f, rates, sizeof rates);
  std::snprintf(why, why_size, "ondrava %s: %g Hz: the %s plugin takes %s Hz", f.name, rate_hz,
                f.name, rates);
  errno = EINVAL;
  return -1;
}

Instance *Instance::create(const Family &f, double rate_hz, char *why, size_t why_size) {
  const int code = rate_code_for(f, rate_hz, why, why_size);
  if (code < 0) return nullptr;
  auto *self = new (std::nothrow) Instance(f, static_cast<int>(rate_hz), code);
  // No allocation in the constructor throws, so a failed one shows up here as a null member. The
  // destructor copes with a half-built object because delete[] ignores null.
  if (self == nullptr || self->ports_ == nullptr || self->settings_ == nullptr ||
      self->in_ == nullptr || self->out_ == nullptr || self->dry_ == nullptr ||
      self->values_ == nullptr) {
    delete self;
    std::snprintf(why, why_size, "ondrava %s: out of memory", f.name);
    errno = ENOMEM;
    return nullptr;
  }
  return self;
}

Instance::Instance(const Family &f, int rate_hz, int rate_code)
    : family_(f),
      stream_{rate_code, f.frame},
      pairs_(static_cast<uint32_t>(f.frame / 2)),
      hop_(f.readings > 0 ? static_cast<uint32_t>(rate_hz / f.readings) : 0),
      ports_(new (std::nothrow) float *[port_count(f)]()),
      settings_(new (std::nothrow) double[f.controls.size() + 1]()),
      in_(new (std::nothrow) int16_t[static_cast<size_t>(f.frame)]),
      out_(new (std::nothrow) int16_t[static_cast<size_t>(f.frame)]),
      dry_(new (std::nothrow) int16_t[static_cast<size_t>(f.frame)]),
      values_(new (std::nothrow) int16_t[f.meters.size() + 1]) {
  // Gives the sample buffers and meter values, allocated uninitialised, their first contents; it
  // also runs when some of them are null.
  activate();
}

Instance::~Instance() {
  delete[] ports_;
  delete[] settings_;
  delete[] in_;
  delete[] out_;
  delete[] dry_;
  delete[] values_;
}

void Instance::connect(uint32_t port, float *data) {
  if (ports_ != nullptr && port < port_count(family_)) ports_[port] = data;
}

// Ports and settings survive. Clearing `started_` makes the next frame call init and configure
// again, and `fresh_` lets the next run set the fade weight afresh.
void Instance::activate() {
  pos_ = 0;
  started_ = false;
  fresh_ = true;
  const auto frame = static_cast<size_t>(family_.frame);
  for (int16_t *b : {in_, out_, dry_})
    if (b != nullptr) std::fill_n(b, frame, int16_t{0});
  if (values_ != nullptr) std::fill_n(values_, family_.meters.size() + 1, int16_t{0});
}

bool Instance::read_settings() {
  bool changed = false;
  for (size_t k = 0; k < family_.controls.size(); ++k) {
    const Control &c = family_.controls[k];
    const float *port = ports_[kFirstControl + k];
    const double v = port != nullptr ? static_cast<double>(*port) : c.def;
    double s = c.def;
    // NaN fails all three tests and so leaves the default in place; infinities are clamped by the
    // first two.
    if (v <= c.min)
      s = c.min;
    else if (v >= c.max)
      s = c.max;
    else if (v == v)
      s = c.real ? v : round_half_away(v);
    // Compared after clamping and rounding, so a port moving within one rounding step does not
    // cause a configure call.
    changed = changed || s != settings_[k];
    settings_[k] = s;
  }
  return changed;
}

// Off below one half; unconnected or NaN counts as on.
bool Instance::switched_on() const {
  const float *port = ports_[enabled_port(family_)];
  return port == nullptr || !(*port < 0.5f);
}

void Instance::run_frame() {
  const bool changed = read_settings();
  // Tested apart from `changed`: settings start as zeros, so controls that are all zero would
  // report no change and the module would never be configured.
  if (!started_) {
    family_.init(stream_);
    family_.configure(stream_, settings_);
    started_ = true;
  } else if (changed) {
    family_.configure(stream_, settings_);
  }
  if (family_.measure != nullptr) {
    if (family_.measure(in_, values_) != 0) std::fill_n(values_, family_.meters.size(), int16_t{0});
    return;
  }
  std::copy_n(in_, family_.frame, dry_);  // the module may write to its input
  if (family_.process(in_, out_) != 0) std::fill_n(out_, family_.frame, int16_t{0});
}

// The FIFO: the block's input into the frame being filled, the previous
// frame's output (or, switched off, its input) at the same places out.
void Instance::exchange(const float *in_l, const float *in_r, float *out_l, float *out_r,
                        uint32_t n) {
  // The caller keeps `pos_ + n` within `pairs_`; offsets are doubled because left and right are
  // interleaved.
  int16_t *in = in_ + 2 * pos_;
  const int16_t *wet = out_ + 2 * pos_, *dry = dry_ + 2 * pos_;
  const uint32_t target = switched_on() ? 0 : kFadePairs;
  for (uint32_t i = 0; i < n; ++i) {
    // Both inputs before either output: the host may process in place.
    const int16_t l = sample(in_l, i), r = sample(in_r, i);
    // One step per pair, so a full switch takes 256 pairs, and a toggle halfway turns back from
    // the current weight. Adding -1u wraps round to subtract one.
    if (dry_weight_ != target) dry_weight_ += dry_weight_ < target ? 1 : -1u;
    const auto mix = [&](int k) {
      const int32_t w = static_cast<int32_t>(dry_weight_);
      // With wet 1000, dry 200 and w 64: (1000 * 192 + 200 * 64 + 128) >> 8 = 800. Weights 0 and
      // 256 return wet and dry exactly, and the result stays between the two, so the cast cannot
      // overflow.
      return static_cast<int16_t>(
          (wet[k] * (static_cast<int32_t>(kFadePairs) - w) + dry[k] * w + 128) >> 8);
    };
    static_assert(kFadePairs == 256, "the mix divides by a shift");
    if (out_l != nullptr) out_l[i] = from_pcm(mix(2 * static_cast<int>(i)));
    if (out_r != nullptr) out_r[i] = from_pcm(mix(2 * static_cast<int>(i) + 1));
    in[2 * i] = l;
    in[2 * i + 1] = r;
  }
}

// A meter's block: the audio out unchanged, the pairs of the current reading
// collected; a reading made once they are all in.
void Instance::meter(const float *in_l, const float *in_r, float *out_l, float *out_r, uint32_t n) {
  const bool on = switched_on();
  for (uint32_t i = 0; i < n; ++i) {
    const float l = in_l != nullptr ? in_l[i] : 0.0f, r = in_r != nullptr ? in_r[i] : 0.0f;
    if (out_l != nullptr) out_l[i] = l;
    if (out_r != nullptr) out_r[i] = r;
    // `pos_` runs on to `hop_`, and pairs after the first `pairs_` pass through uncollected. With
    // a hop of 1600 and 256 pairs, 1344 are skipped. A hop below `pairs_` would restart the count
    // before any reading.
    if (pos_ < pairs_) {
      in_[2 * pos_] = to_pcm(l);
      in_[2 * pos_ + 1] = to_pcm(r);
    }
    if (++pos_ == pairs_) {
      if (on)
        run_frame();
      else
        std::fill_n(values_, family_.meters.size(), int16_t{0});
    }
    if (pos_ == hop_) pos_ = 0;
  }
}

void Instance::run(uint32_t samples) {
  if (float *port = ports_[latency_port(family_)]) *port = static_cast<float>(latency_of(family_));
  const float *in_l = ports_[kInLeft], *in_r = ports_[kInRight];
  float *out_l = ports_[kOutLeft], *out_r = ports_[kOutRight];
  if (fresh_) {
    // The first block after activation starts at its final weight instead of fading in from an old
    // one.
    dry_weight_ = switched_on() ? 0 : kFadePairs;
    fresh_ = false;
  }
  // Keeps an unconnected port null instead of offsetting a null pointer, so the later null checks
  // still work.
  const auto at = [](auto *p, uint32_t k) { return p != nullptr ? p + k : p; };
  if (family_.measure != nullptr) {
    meter(in_l, in_r, out_l, out_r, samples);
  } else {
    for (uint32_t done = 0; done < samples;) {
      // Stops at the frame's end. With 256 pairs, `pos_` at 200 and 128 samples, the passes take
      // 56 and then 72.
      const uint32_t n = std::min(samples - done, pairs_ - pos_);
      exchange(at(in_l, done), at(in_r, done), at(out_l, done), at(out_r, done), n);
      done += n;
      pos_ += n;
      if (pos_ == pairs_) {
        // Runs even when switched off, so the module's state follows the input and `out_` is ready
        // to fade back in.
        run_frame();
        pos_ = 0;
      }
    }
  }
  // Written every block, so the ports hold the last reading until the next one.
  for (size_t m = 0; m < family_.meters.size(); ++m)
    if (float *port = ports_[first_meter(family_) + m]) *port = values_[m];
}

}  // namespace ondrava::plugin
