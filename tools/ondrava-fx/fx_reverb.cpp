// ondrava-fx reverb: the room reverb, in one of its three rooms, each larger,
// louder and less damped than the one before. --tail renders the reverb that
// rings on after the input ends.
#include <string>
#include <vector>

#include "effect.h"

namespace {

class ReverbEffect : public fx::Driven {
 public:
  ReverbEffect() : fx::Driven("reverb") {}
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, rooms_, room_, "room size");
    fx::value_optional(
        fx::add_real(cmd, "--tail", tail_, 0, 600, "tail lengths", "seconds",
                     "after the input ends, keep the reverb until its level over 100 ms (RMS, "
                     "without its DC offset) falls below -60 dBFS, or stops falling below "
                     "-50 dBFS (the steady residue of the fixed-point arithmetic), for at most "
                     "this long (--tail alone: 10 s); without --tail the output ends with the "
                     "input"),
        "10");
  }
  std::vector<fx::NamedList> lists() const override { return {rooms_}; }
  double tail_seconds() const override { return tail_; }
  std::string rate_note() const override {
    return "The rooms' delays follow the rate, and 44100 Hz has damping of its own: there the "
           "small and medium rooms decay by 60 dB in about 0.7 and 1.0 s, at the other rates in "
           "0.6 and 0.9 s (the large room in 1.3 s at every rate). No tables for 8000 Hz";
  }
  std::string settings() const override {
    return "room " + rooms_.values[static_cast<size_t>(room_ - 1)].name;
  }
  std::vector<double> values() const override { return {static_cast<double>(room_)}; }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--room", "small"}, {"--room", "medium"}, {"--room", "large"}};
  }

 private:
  const fx::NamedList rooms_ = named("room", "rooms");
  int room_ = whole_default("room");
  double tail_ = 0;
};

}  // namespace

ONDRAVA_FX_REGISTER("reverb", "room reverb, three room sizes", ReverbEffect);
