// ondrava-fx flanger, chorus, vibrato, tremolo, wahwah: the effect box. Its
// effects have no settings of their own: the delays, depths and LFO periods
// are fixed numbers of sample pairs, so they scale with the file's rate, and
// the summary gives them at that rate. The wah-wah's band-pass steps through
// its sweep once per frame, so --frame sets its speed.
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

 protected:
  explicit BoxEffect(const char *name) : name_(name) {}
  virtual int init() = 0;
  virtual int exe(const int16_t *in, int16_t *out) = 0;
  // Pairs in milliseconds and seconds at the stream's rate.
  double ms(double pairs) const { return 1000.0 * pairs / rate_hz_; }
  double s(double pairs) const { return pairs / rate_hz_; }

  const char *name_;
  int rate_hz_ = 44100;   // until start()
  int16_t pairs_ = 1024;  // the default frame, until start()
};

class FlangerEffect : public BoxEffect {
 public:
  FlangerEffect() : BoxEffect("the flanger") {}
  std::string settings() const override {
    return format("delay %.2f-%.2f ms, every %.2f s", ms(0.5), ms(88.5), s(262144));
  }

 private:
  int init() override { return init_flange_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override {
    return exe_lin_flange(in, out, pairs_, &rec_);
  }
  sFlangeParameter rec_{};
};

class ChorusEffect : public BoxEffect {
 public:
  ChorusEffect() : BoxEffect("the chorus") {}
  std::string settings() const override {
    return format("delay %.1f-%.1f ms, every %.2f s", ms(1712), ms(1818), s(104858));
  }

 private:
  int init() override { return init_chorus_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override { return exe_chorus(in, out, pairs_, &rec_); }
  sVibratoParameter rec_{};
};

class VibratoEffect : public BoxEffect {
 public:
  VibratoEffect() : BoxEffect("the vibrato") {}
  std::string settings() const override {
    return format("delay %.2f-%.2f ms, %.1f Hz", ms(45), ms(133), 1.0 / s(4096));
  }

 private:
  int init() override { return init_vibrato_para(&rec_); }
  int exe(const int16_t *in, int16_t *out) override {
    return exe_lin_vibrato(in, out, pairs_, &rec_);
  }
  sVibratoParameter rec_{};
};

class TremoloEffect : public BoxEffect {
 public:
  TremoloEffect() : BoxEffect("the tremolo") {}
  std::string settings() const override {
    return format("gain %.3f-%.3f, %.2f Hz", 0.368, 1.050, 1.0 / s(4470));
  }

 private:
  int init() override { return init_tremolo(); }
  int exe(const int16_t *in, int16_t *out) override { return exe_lin_tremolo(in, out, pairs_); }
};

// The wah-wah's tables by rate: its own from 44100 to 16000 Hz, the 44100 Hz
// ones at 48000 Hz (the resonance sits 9 % higher there); none for 8000 Hz.
class WahWahEffect : public BoxEffect {
 public:
  WahWahEffect() : BoxEffect("the wah-wah") {}
  std::vector<int> rates() const override { return {48000, 44100, 32000, 24000, 22050, 16000}; }
  std::string settings() const override {
    const double steps = coeffn_array[code_ == 0 ? 1 : code_];
    return format("%.0f steps, one per %.0f ms frame", steps, ms(pairs_), 0);
  }

 private:
  int init() override {
    code_ = static_cast<int16_t>(fx::rate_code(rate_hz_));
    rec_.SamplingRate = code_;
    return init_whawha_para(&rec_);
  }
  int exe(const int16_t *in, int16_t *out) override { return exe_whawha(in, out, pairs_, &rec_); }
  sWhawhaParameter rec_{1};
  int16_t code_ = 1;
};

}  // namespace

// The descriptions give the times at 44100 Hz.
ONDRAVA_FX_REGISTER("flanger",
                    "flanger: a delay swept from 0 to 2 ms and back in 5.9 s, and a 2 ms tap",
                    FlangerEffect);
ONDRAVA_FX_REGISTER("chorus",
                    "chorus: the dry sound, a delay swept around 40 ms in 2.4 s, a 40 ms tap",
                    ChorusEffect);
ONDRAVA_FX_REGISTER("vibrato", "vibrato: a delay swept from 1 to 3 ms and back 10.8 times a second",
                    VibratoEffect);
ONDRAVA_FX_REGISTER("tremolo",
                    "tremolo: the level swinging between 0.37 and 1.05, 9.9 times a second",
                    TremoloEffect);
ONDRAVA_FX_REGISTER("wahwah", "wah-wah: a band-pass swept over 90 Hz to 1.9 kHz, a step per frame",
                    WahWahEffect);
