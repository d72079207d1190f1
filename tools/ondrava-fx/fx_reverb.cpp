// ondrava-fx reverb: the room reverb, in one of its three rooms, each larger,
// louder and less damped than the one before. --tail renders the reverb that
// rings on after the input ends.
#include <stdexcept>
#include <string>
#include <vector>

#include "OndravaReverb_New.h"
#include "effect.h"

namespace {

const fx::NamedList kRooms{
    "--room",
    "rooms",
    {{"small", 1, "about 0.6 s of decay (0.7 s at 44100 Hz); dry 1.0, wet 0.7"},
     {"medium", 2, "about 0.9 s (1.0 s at 44100 Hz); dry 0.8, wet 0.9"},
     {"large", 3, "about 1.3 s; dry 0.7, wet 1.0"}}};
// 8000 Hz is left out because the rooms have no tables for it; rate_note() says so too.
const std::vector<int> kRates = {48000, 44100, 32000, 24000, 22050, 16000};

// The reverb's calls take no state pointer, so its state lies behind them and not in this object,
// which holds only the options. start() sets that state up again for each stream, and process()
// relies on it.
class ReverbEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, kRooms, room_, "room size");
    // Three cases: no --tail leaves tail_ at 0, a bare --tail counts as 10, and a given number is
    // taken as seconds.
    fx::value_optional(
        fx::add_real(cmd, "--tail", tail_, 0, 600, "tail lengths", "seconds",
                     "after the input ends, keep the reverb until its level over 100 ms (RMS, "
                     "without its DC offset) falls below -60 dBFS, or stops falling below "
                     "-50 dBFS (the steady residue of the fixed-point arithmetic), for at most "
                     "this long (--tail alone: 10 s); without --tail the output ends with the "
                     "input"),
        "10");
  }
  std::vector<fx::NamedList> lists() const override { return {kRooms}; }
  std::vector<int> rates() const override { return kRates; }
  double tail_seconds() const override { return tail_; }
  std::string rate_note() const override {
    return "The rooms' delays follow the rate, and 44100 Hz has damping of its own: there the "
           "small and medium rooms decay by 60 dB in about 0.7 and 1.0 s, at the other rates in "
           "0.6 and 0.9 s (the large room in 1.3 s at every rate). No tables for 8000 Hz";
  }
  std::string settings() const override {
    // The rooms are numbered from 1 but indexed from 0: room 2 is entry 1, "medium". The numbers
    // must stay consecutive and in list order.
    return "room " + kRooms.values[static_cast<size_t>(room_ - 1)].name;
  }
  void start(const fx::StreamInfo &info) override {
    // Set up first, then configured. The buffers are null until process() passes in those of the
    // frame, which it must do before each run.
    OndravaREVERBInit();
    if (OndravaREVERBConfigAll(nullptr, nullptr, static_cast<int16_t>(info.rate_code),
                               static_cast<int16_t>(info.frame),
                               static_cast<int16_t>(room_)) != 0) {
      throw std::runtime_error("the reverb refused its configuration");
    }
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaREVERBInOutConfig(in, out);
    if (OndravaREVERB_Exe() != 0) throw std::runtime_error("the reverb refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--room", "small"}, {"--room", "medium"}, {"--room", "large"}};
  }

 private:
  int room_ = 2;
  double tail_ = 0;
};

}  // namespace

ONDRAVA_FX_REGISTER("reverb", "room reverb, three room sizes", ReverbEffect);
