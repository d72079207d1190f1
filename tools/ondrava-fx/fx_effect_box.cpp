// ondrava-fx flanger, chorus, vibrato, tremolo, wahwah: the effect box. Its
// effects have no settings of their own: the delays, depths and LFO periods
// are fixed numbers of sample pairs, so they scale with the file's rate; the
// summary gives them at that rate, the help and --list at every rate. The
// wah-wah's band-pass steps through its sweep once per frame, so --frame sets
// its speed, and each rate has its own sweep.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect.h"
#include "flange.h"
#include "tremolo.h"
#include "vibrato.h"
#include "whawha.h"

namespace {

std::string format(const char *fmt, double a, double b, double c) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

// The effect box's frames count pairs, up to 32767 of them.
class BoxEffect : public fx::Effect {
 public:
  void add_options(CLI::App &) override {}
  int max_frame() const override { return 65534; }
  void start(const fx::StreamInfo &info) override {
    rate_hz_ = info.rate_hz;
    pairs_ = static_cast<int16_t>(info.frame / 2);
    if (init() != 0) throw std::runtime_error(std::string(name_) + " refused its set-up");
  }
  void process(int16_t *in, int16_t *out) override {
    if (exe(in, out) != 0) throw std::runtime_error(std::string(name_) + " refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override { return {{}}; }
  std::string settings() const override { return at(rate_hz_); }
  std::string rate_note() const override {
    std::string note = note_title();
    for (int r : rates()) {
      char line[32];
      std::snprintf(line, sizeof line, "\n  %5d Hz: ", r);
      note += line + at(r);
    }
    return note;
  }

 protected:
  explicit BoxEffect(const char *name) : name_(name) {}
  virtual int init() = 0;
  virtual int exe(const int16_t *in, int16_t *out) = 0;
  // The settings in a few words at `rate_hz`.
  virtual std::string at(int rate_hz) const = 0;
  virtual std::string note_title() const {
    return "Fixed in sample pairs, the times scale with the rate:";
  }
  // Pairs in milliseconds and seconds at a rate.
  static double ms(double pairs, int rate_hz) { return 1000.0 * pairs / rate_hz; }
  static double s(double pairs, int rate_hz) { return pairs / rate_hz; }

  const char *name_;
  int rate_hz_ = 44100;   // until start()
  int16_t pairs_ = 1024;  // the default frame, until start()
};

class FlangerEffect : public BoxEffect {
 public:
  FlangerEffect() : BoxEffect("the flanger") {}

 private:
  std::string at(int r) const override {
    return format("delay %.2f-%.2f ms, every %.2f s", ms(0.5, r), ms(88.5, r), s(262144, r)) +
           format(", a tap at %.2f ms", ms(88, r), 0, 0);
  }
  int init() override { return init_flange_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override {
    return exe_lin_flange(in, out, pairs_, &rec_);
  }
  sFlangeParameter rec_{};
};

class ChorusEffect : public BoxEffect {
 public:
  ChorusEffect() : BoxEffect("the chorus") {}

 private:
  std::string at(int r) const override {
    return format("delay %.1f-%.1f ms, every %.2f s", ms(1712, r), ms(1818, r), s(104858, r)) +
           format(", a tap at %.1f ms", ms(1764, r), 0, 0);
  }
  int init() override { return init_chorus_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override { return exe_chorus(in, out, pairs_, &rec_); }
  sVibratoParameter rec_{};
};

class VibratoEffect : public BoxEffect {
 public:
  VibratoEffect() : BoxEffect("the vibrato") {}

 private:
  std::string at(int r) const override {
    return format("delay %.2f-%.2f ms, %.1f Hz", ms(45, r), ms(133, r), 1.0 / s(4096, r));
  }
  int init() override { return init_vibrato_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override {
    return exe_lin_vibrato(in, out, pairs_, &rec_);
  }
  sVibratoParameter rec_{};
};

class TremoloEffect : public BoxEffect {
 public:
  TremoloEffect() : BoxEffect("the tremolo") {}

 private:
  std::string at(int r) const override {
    return format("gain %.3f-%.3f, %.2f Hz", 0.368, 1.050, 1.0 / s(4470, r));
  }
  int init() override { return init_tremolo(); }
  int exe(const int16_t *in, int16_t *out) override { return exe_lin_tremolo(in, out, pairs_); }
};

// The wah-wah's tables by rate: its own from 44100 to 22050 Hz, the 44100 Hz
// ones at 48000 Hz (the resonance sits 9 % higher there) and the 22050 Hz
// ones at 16000 Hz (0.73 times as high); none for 8000 Hz.
struct Sweep {
  const int16_t *cons, *vari;
  int steps;
};
Sweep sweep_at(int rate_hz) {
  switch (rate_hz) {
    case 32000:
      return {bpf_coeff_32000_cons, bpf_coeff_32000_vari, coeffn_array[2]};
    case 24000:
      return {bpf_coeff_24000_cons, bpf_coeff_24000_vari, coeffn_array[3]};
    case 22050:
      return {bpf_coeff_22050_cons, bpf_coeff_22050_vari, coeffn_array[4]};
    case 16000:
      return {bpf_coeff_16000_cons, bpf_coeff_16000_vari, coeffn_array[5]};
    default:
      return {bpf_coeff_44100_cons, bpf_coeff_44100_vari, coeffn_array[1]};
  }
}

class WahWahEffect : public BoxEffect {
 public:
  WahWahEffect() : BoxEffect("the wah-wah") {}
  std::vector<int> rates() const override { return {48000, 44100, 32000, 24000, 22050, 16000}; }

 private:
  std::string note_title() const override {
    return "Each rate has a sweep of its own (48000 Hz the 44100 Hz one, 16000 Hz the 22050 Hz "
           "one), a step per frame (here of the default " +
           std::to_string(default_frame() / 2) + " pairs):";
  }
  // The sweep's steps, the frame's length and the lowest and highest
  // resonance at `r`: the angle of the band-pass's poles at each step.
  std::string at(int r) const override {
    const Sweep sw = sweep_at(r);
    const double radius = std::sqrt(-sw.cons[1] / 16384.0);
    double lo = r, hi = 0;
    for (int k = 0; k < sw.steps; ++k) {
      const double c = sw.vari[k] / (2 * 16384.0 * radius);
      if (c > 1) continue;  // a step without resonance
      const double f = std::acos(c) * r / (2 * M_PI);
      lo = std::min(lo, f);
      hi = std::max(hi, f);
    }
    return format("%.0f steps, one per %.0f ms frame, ", sw.steps, ms(pairs_, r), 0) +
           format("resonance %.0f Hz to %.2f kHz", lo, hi / 1000, 0);
  }
  int init() override {
    rec_.SamplingRate = static_cast<int16_t>(fx::rate_code(rate_hz_));
    return init_whawha_para(&rec_);
  }
  int exe(const int16_t *in, int16_t *out) override { return exe_whawha(in, out, pairs_, &rec_); }
  sWhawhaParameter rec_{1};
};

}  // namespace

// The descriptions give the times at 44100 Hz; rate_note() at every rate.
ONDRAVA_FX_REGISTER("flanger",
                    "flanger: a delay swept from 0 to 2 ms and back in 5.9 s, and a 2 ms tap "
                    "(at 44100 Hz)",
                    FlangerEffect);
ONDRAVA_FX_REGISTER("chorus",
                    "chorus: the dry sound, a delay swept around 40 ms in 2.4 s, a 40 ms tap (at "
                    "44100 Hz)",
                    ChorusEffect);
ONDRAVA_FX_REGISTER("vibrato",
                    "vibrato: a delay swept from 1 to 3 ms and back 10.8 times a second (at "
                    "44100 Hz)",
                    VibratoEffect);
ONDRAVA_FX_REGISTER("tremolo",
                    "tremolo: the level swinging between 0.37 and 1.05, 9.9 times a second (at "
                    "44100 Hz)",
                    TremoloEffect);
ONDRAVA_FX_REGISTER("wahwah",
                    "wah-wah: a band-pass swept over 90 Hz to 1.9 kHz, a step per frame (at "
                    "44100 Hz)",
                    WahWahEffect);
