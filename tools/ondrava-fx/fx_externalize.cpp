// ondrava-fx externalize: the externalization, an earphone effect that moves
// the sound out of the head. A small room (full dry signal, wet weight
// 0.5625) on the input halved, then -3 dB and a 64-tap cross-feed filter by
// which each ear hears the other channel from the 19th sample on (0.43 ms at
// 44100 Hz; one design serves every rate), then 8 dB of make-up gain with
// peaks held below full scale. On the speaker output it
// passes the input through unchanged. --tail renders the room that rings on
// after the input ends.
#include <stdexcept>
#include <string>
#include <vector>

#include "effect.h"
#include "ondravaExt.h"

namespace {

const fx::NamedList kOutputs{"--output",
                             "outputs",
                             {{"speaker", 0, "the phone's loudspeaker: the input passes unchanged"},
                              {"earphone", 1, "earphones or headphones"}}};
// The room has no tables at 8000 Hz.
const std::vector<int> kRates = {48000, 44100, 32000, 24000, 22050, 16000};

class ExternalizeEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, kOutputs, output_, "output the sound is played on");
    fx::value_optional(
        fx::add_real(cmd, "--tail", tail_, 0, 600, "tail lengths", "seconds",
                     "after the input ends, keep the room until its level over 100 ms (RMS, "
                     "without its DC offset) falls below -60 dBFS, or stops falling below "
                     "-50 dBFS (the steady residue of the fixed-point arithmetic), for at most "
                     "this long (--tail alone: 10 s); without --tail the output ends with the "
                     "input"),
        "10");
  }
  std::vector<fx::NamedList> lists() const override { return {kOutputs}; }
  std::vector<int> rates() const override { return kRates; }
  double tail_seconds() const override { return tail_; }
  std::string rate_note() const override {
    return "The cross-feed is one 64-tap design at every rate, its response moving with the "
           "rate: each ear hears the other channel from the 19th sample on, 0.40 ms at "
           "48000 Hz, 0.43 ms at 44100, 0.59 ms at 32000, 0.79 ms at 24000, 0.86 ms at 22050 "
           "and 1.19 ms at 16000 Hz. The room has no tables for 8000 Hz";
  }
  std::string settings() const override {
    return kOutputs.values[static_cast<size_t>(output_)].name + " output";
  }
  void start(const fx::StreamInfo &info) override {
    OndravaExtInit();
    OndravaExtConfigAll(nullptr, nullptr, static_cast<int16_t>(info.rate_code),
                        static_cast<int16_t>(info.frame), 1, static_cast<int16_t>(output_));
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaExtInOutConfig(in, out);
    if (OndravaExtExe() != 0) throw std::runtime_error("the externalization refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--output", "earphone"}};
  }

 private:
  int output_ = 1;  // earphone
  double tail_ = 0;
};

}  // namespace

ONDRAVA_FX_REGISTER("externalize",
                    "externalization for earphones: a small room and cross-feed widening",
                    ExternalizeEffect);
