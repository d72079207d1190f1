// The adapter between a host's float blocks and a family's fixed 16-bit
// frames, shared by the LV2 and the LADSPA entry points. It runs inside a
// private copy of the module (copies.h), one copy per instance, so that the
// library calls of each instance reach a state that no other instance shares.
//
// Ports: 0 and 1 left and right in, 2 and 3 left and right out, then one
// input per Control of the family, in order, the bypass switch ("enabled", on
// by default; LV2 only, ladspa.cpp says why), one output per Meter, and last
// the latency (an output, in sample frames). Settings come first so that a
// host that hands out its arguments to the control ports in order, as sox
// does, gives them to the settings.
//
// Each block's samples are rounded to 16 bits (half away from zero, saturated
// to -32768..32767; NaN counts as 0) into the input half of a FIFO one frame
// long, while the output half gives back the previous frame's result as
// float (s / 32768, exact). When the frame is full the settings are read
// from the control ports (held to their ranges and, unless real, rounded
// half away from zero; NaN counts as the default), the family is
// reconfigured if any changed, and the library runs the frame. The output is
// therefore the library's, frame for frame as ondrava-fx runs it, delayed by
// one frame's sample pairs: the latency. Switched off, the plugin gives the
// rounded input delayed by the same latency (so switching keeps time, with a
// fade of kFadePairs pairs either way) while the library runs on, so that
// switching back continues the stream. A meter's audio passes through at once
// (latency 0); its meters update `readings` times a second of audio, each time
// from the frame's worth of pairs that starts that reading's share, as
// ondrava-fx meter reads them; switched off, its meters read 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin.h"

namespace ondrava::plugin {

inline constexpr uint32_t kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3;
inline constexpr uint32_t kFirstControl = 4;
inline constexpr uint32_t kFadePairs = 256;  // the bypass fade, in sample pairs

// The most families and ports per family the entry points make room for; the
// writer of the descriptions refuses more.
inline constexpr size_t kMaxFamilies = 24, kMaxPorts = 32;

// An LV2 plugin's URI is this and the family's name.
inline constexpr const char *kUriBase = "urn:ondrava:";

inline uint32_t enabled_port(const Family &f) {
  return kFirstControl + static_cast<uint32_t>(f.controls.size());
}
inline uint32_t first_meter(const Family &f) { return enabled_port(f) + 1; }
inline uint32_t latency_port(const Family &f) {
  return first_meter(f) + static_cast<uint32_t>(f.meters.size());
}
inline uint32_t port_count(const Family &f) { return latency_port(f) + 1; }
// In sample frames: one frame, or none for a meter.
inline uint32_t latency_of(const Family &f) {
  return f.measure != nullptr ? 0 : static_cast<uint32_t>(f.frame / 2);
}

// The library's code for a rate the family takes, or -1 (a refusal, with
// the reason in `why`).
int rate_code_for(const Family &f, double rate_hz, char *why, size_t why_size);

// The registered family of this name, or null.
const Family *family_named(const char *name);

// v rounded half away from zero, for v well inside the int range.
inline int round_half_away(double v) {
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);  // the conversion truncates towards zero
}

// A host sample in 16 bits: rounded half away from zero and saturated.
inline int16_t to_pcm(float x) {
  const double v = static_cast<double>(x) * 32768.0;  // exact
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  if (v != v) return 0;
  return static_cast<int16_t>(round_half_away(v));
}

inline float from_pcm(int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); }

class Instance {
 public:
  // A new instance of `family` at `rate_hz`, with its FIFO, or null with the
  // reason in `why` and errno set (EINVAL: a rate the family does not take;
  // ENOMEM).
  static Instance *create(const Family &family, double rate_hz, char *why, size_t why_size);
  ~Instance();
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  void connect(uint32_t port, float *data);
  // Back to the start of a stream: an empty FIFO and, at the first frame, the
  // module's Init and configuration.
  void activate();
  void run(uint32_t samples);

 private:
  Instance(const Family &family, int rate_hz, int rate_code);
  bool read_settings();  // true if any setting changed
  bool switched_on() const;
  void run_frame();
  void exchange(const float *in_l, const float *in_r, float *out_l, float *out_r, uint32_t n);
  void meter(const float *in_l, const float *in_r, float *out_l, float *out_r, uint32_t n);

  const Family &family_;
  Stream stream_;
  uint32_t pairs_;  // sample pairs per frame
  uint32_t hop_;    // a meter's sample pairs per reading
  uint32_t pos_ = 0;
  bool started_ = false;
  bool fresh_ = true;        // no block run since activation: the switch takes effect at once
  uint32_t dry_weight_ = 0;  // 0 (on) .. kFadePairs (off)
  float **ports_ = nullptr;
  double *settings_ = nullptr;
  int16_t *in_ = nullptr, *out_ = nullptr, *dry_ = nullptr;  // dry_: the previous frame's input
  int16_t *values_ = nullptr;                                // a meter's readings
};

}  // namespace ondrava::plugin
