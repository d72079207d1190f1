// The adapter of adapter.h and the families' registry.
#include "adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace ondrava::plugin {
namespace {

// Registered at load time, before any host call; kept in name order.
struct Entry {
  const Family *family;
  std::atomic<bool> running;  // the library's one instance of the family is in use
};
Entry g_entries[kMaxFamilies];
size_t g_count = 0;

// The slot of the family, or of the first family that runs on its state.
std::atomic<bool> *slot_of(const Family &f) {
  for (size_t i = 0; i < g_count; ++i) {
    const Family &e = *g_entries[i].family;
    if (&e == &f || (f.shared_state != nullptr && e.shared_state != nullptr &&
                     std::strcmp(e.shared_state, f.shared_state) == 0))
      return &g_entries[i].running;
  }
  return nullptr;
}

int rate_code(double hz) {
  // The library's codes, in code order.
  static constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
  for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i)
    if (hz == kRates[i]) return i;
  return -1;
}

bool takes(const Family &f, double hz) {
  return std::find(f.rates_hz.begin(), f.rates_hz.end(), hz) != f.rates_hz.end() &&
         rate_code(hz) >= 0;
}

void rates_text(const Family &f, char *s, size_t n) {
  size_t used = 0;
  s[0] = '\0';
  for (size_t i = 0; i < f.rates_hz.size() && used < n; ++i) {
    const char *gap = i == 0 ? "" : i + 1 == f.rates_hz.size() ? " or " : ", ";
    const int w = std::snprintf(s + used, n - used, "%s%d", gap, f.rates_hz[i]);
    if (w < 0) break;
    used += static_cast<size_t>(w);
  }
}

}  // namespace

Registrar::Registrar(const Family &f) {
  if (g_count == kMaxFamilies) return;
  size_t at = g_count;
  while (at > 0 && std::strcmp(g_entries[at - 1].family->name, f.name) > 0) {
    g_entries[at].family = g_entries[at - 1].family;
    --at;
  }
  g_entries[at].family = &f;
  ++g_count;
}

const Family *family(size_t index) { return index < g_count ? g_entries[index].family : nullptr; }

Instance *Instance::create(const Family &f, double rate_hz, char *why, size_t why_size) {
  if (!takes(f, rate_hz)) {
    char rates[128];
    rates_text(f, rates, sizeof rates);
    std::snprintf(why, why_size, "ondrava %s: %g Hz: the %s plugin takes %s Hz", f.name, rate_hz,
                  f.name, rates);
    return nullptr;
  }
  std::atomic<bool> *slot = slot_of(f);
  if (slot == nullptr || slot->exchange(true)) {
    if (f.shared_state != nullptr)
      std::snprintf(why, why_size,
                    "ondrava %s: already running in this process: the library keeps one %s, "
                    "so one plugin on it can run at a time",
                    f.name, f.shared_state);
    else
      std::snprintf(why, why_size,
                    "ondrava %s: already running in this process: the library keeps one %s, so "
                    "one %s plugin can run at a time",
                    f.name, f.name, f.name);
    return nullptr;
  }
  auto *self = new (std::nothrow) Instance(f, rate_code(rate_hz), slot);
  if (self == nullptr || self->ports_ == nullptr || self->settings_ == nullptr ||
      self->in_ == nullptr || self->out_ == nullptr) {
    delete self;
    if (self == nullptr) slot->store(false);
    std::snprintf(why, why_size, "ondrava %s: out of memory", f.name);
    return nullptr;
  }
  return self;
}

Instance::Instance(const Family &f, int rate_code, std::atomic<bool> *slot)
    : family_(f),
      slot_(slot),
      stream_{rate_code, f.frame},
      pairs_(static_cast<uint32_t>(f.frame / 2)),
      ports_(new (std::nothrow) float *[port_count(f)]()),
      settings_(new (std::nothrow) double[f.controls.size() + 1]()),
      in_(new (std::nothrow) int16_t[static_cast<size_t>(f.frame)]),
      out_(new (std::nothrow) int16_t[std::max(static_cast<size_t>(f.frame), f.meters.size())]) {
  activate();
}

Instance::~Instance() {
  delete[] ports_;
  delete[] settings_;
  delete[] in_;
  delete[] out_;
  slot_->store(false);
}

void Instance::connect(uint32_t port, float *data) {
  if (port < port_count(family_)) ports_[port] = data;
}

void Instance::activate() {
  pos_ = 0;
  started_ = false;
  if (in_ != nullptr) std::fill_n(in_, family_.frame, int16_t{0});
  if (out_ != nullptr)
    std::fill_n(out_, std::max(static_cast<size_t>(family_.frame), family_.meters.size()),
                int16_t{0});
}

bool Instance::read_settings() {
  bool changed = false;
  for (size_t k = 0; k < family_.controls.size(); ++k) {
    const Control &c = family_.controls[k];
    const float *port = ports_[kFirstControl + k];
    const double v = port != nullptr ? static_cast<double>(*port) : c.def;
    double s = c.def;
    if (v <= c.min)
      s = c.min;
    else if (v >= c.max)
      s = c.max;
    else if (v == v)
      s = c.real ? v : round_half_away(v);
    changed = changed || s != settings_[k];
    settings_[k] = s;
  }
  return changed;
}

void Instance::run_frame() {
  const bool changed = read_settings();
  if (!started_) {
    family_.init(stream_);
    family_.configure(stream_, settings_);
    started_ = true;
  } else if (changed) {
    family_.configure(stream_, settings_);
  }
  if (family_.measure != nullptr) {
    if (family_.measure(in_, out_) != 0) std::fill_n(out_, family_.meters.size(), int16_t{0});
  } else if (family_.process(in_, out_) != 0) {
    std::fill_n(out_, family_.frame, int16_t{0});
  }
}

// The FIFO: the block's input into the frame being filled, the previous
// frame's output at the same places out.
void Instance::exchange(const float *in_l, const float *in_r, float *out_l, float *out_r,
                        uint32_t n) {
  int16_t *in = in_ + 2 * pos_;
  const int16_t *out = out_ + 2 * pos_;
  for (uint32_t i = 0; i < n; ++i) {
    // Both inputs before either output: the host may process in place.
    const int16_t l = to_pcm(in_l[i]), r = to_pcm(in_r[i]);
    out_l[i] = from_pcm(out[2 * i]);
    out_r[i] = from_pcm(out[2 * i + 1]);
    in[2 * i] = l;
    in[2 * i + 1] = r;
  }
}

void Instance::pass_through(const float *in_l, const float *in_r, float *out_l, float *out_r,
                            uint32_t n) {
  int16_t *in = in_ + 2 * pos_;
  for (uint32_t i = 0; i < n; ++i) {
    in[2 * i] = to_pcm(in_l[i]);
    in[2 * i + 1] = to_pcm(in_r[i]);
    out_l[i] = in_l[i];
    out_r[i] = in_r[i];
  }
}

void Instance::run(uint32_t samples) {
  if (float *port = ports_[latency_port(family_)]) *port = static_cast<float>(latency());
  const float *in_l = ports_[kInLeft], *in_r = ports_[kInRight];
  float *out_l = ports_[kOutLeft], *out_r = ports_[kOutRight];
  if (in_l == nullptr || in_r == nullptr || out_l == nullptr || out_r == nullptr) return;
  for (uint32_t done = 0; done < samples;) {
    const uint32_t n = std::min(samples - done, pairs_ - pos_);
    if (family_.measure != nullptr)
      pass_through(in_l + done, in_r + done, out_l + done, out_r + done, n);
    else
      exchange(in_l + done, in_r + done, out_l + done, out_r + done, n);
    done += n;
    pos_ += n;
    if (pos_ == pairs_) {
      run_frame();
      pos_ = 0;
    }
  }
  for (size_t m = 0; m < family_.meters.size(); ++m)
    if (float *port = ports_[first_meter(family_) + m]) *port = out_[m];
}

}  // namespace ondrava::plugin
