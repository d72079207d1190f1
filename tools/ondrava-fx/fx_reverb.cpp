// ondrava-fx reverb: the room reverb, in one of its three rooms: 1 small
// (about 0.6 s of decay), 2 medium (0.9 s), 3 large (1.3 s), each louder and
// less damped than the one before.
#include <stdexcept>
#include <string>

#include "OndravaReverb_New.h"
#include "effect.h"

namespace {

class ReverbEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    cmd.add_option("--room", room_,
                   "room size: 1 small (dry 1.0, wet 0.7), 2 medium (0.8, 0.9), 3 large "
                   "(0.7, 1.0)")
        ->check(CLI::Range(1, 3))
        ->capture_default_str();
  }
  std::string settings() const override { return "room " + std::to_string(room_); }
  void start(const fx::StreamInfo &info) override {
    OndravaREVERBInit();
    if (OndravaREVERBConfigAll(nullptr, nullptr, static_cast<int16_t>(info.rate_code),
                               static_cast<int16_t>(info.frame),
                               static_cast<int16_t>(room_)) != 0) {
      throw std::runtime_error("the reverb has no tables for " + std::to_string(info.rate_hz) +
                               " Hz");
    }
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaREVERBInOutConfig(in, out);
    if (OndravaREVERB_Exe() != 0) throw std::runtime_error("the reverb refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--room", "1"}, {"--room", "2"}, {"--room", "3"}};
  }

 private:
  int room_ = 2;
};

}  // namespace

ONDRAVA_FX_REGISTER("reverb", "room reverb, three room sizes", ReverbEffect);
