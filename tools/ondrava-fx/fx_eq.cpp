// ondrava-fx eq: the 8-band equalizer with one of its preset curves or a user
// curve of whole-dB band gains, on a chosen output path.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect.h"
#include "ondravaeq8.h"

namespace {

// Named after the shape of their curves (--list shows the band gains).
const fx::NamedList kPresets{"--preset",
                             "presets",
                             {{"flat", 0, ""},
                              {"rock", 1, ""},
                              {"soft", 2, ""},
                              {"vocal", 3, ""},
                              {"bright", 4, ""},
                              {"bass", 5, ""},
                              {"smile", 6, ""},
                              {"warm", 7, ""},
                              {"mid", 8, ""},
                              {"treble", 9, ""},
                              {"presence", 10, ""},
                              {"loudness", 11, ""},
                              {"deep", 12, ""},
                              {"crisp", 13, ""},
                              {"scoop", 14, ""}}};

// Puts a plus sign before positive gains only, so 3, 0, -2 reads "+3 0 -2". It reads eight values
// from g, so the caller must pass at least that many.
std::string gains_text(const int16_t *g) {
  std::string s;
  for (int b = 0; b < 8; ++b)
    s += (b ? " " : "") + std::string(g[b] > 0 ? "+" : "") + std::to_string(g[b]);
  return s;
}

// A preset's band gains as the equalizer fills them in for an output path.
std::array<int16_t, 8> preset_gains(int preset, int output_path) {
  // A scratch block rather than an effect's eq_, so listing the presets cannot disturb a
  // configured equalizer. The output path is set first, so that it is in place when the preset's
  // gains are filled in.
  EQMemStruct block{};
  OndravaMp3EQInit(&block);
  OndravaMp3EQConfigModeOutput(&block, output_path);
  OndravaMp3EQConfigMode(&block, preset, nullptr);
  std::array<int16_t, 8> g{};
  for (int b = 0; b < 8; ++b) g[static_cast<size_t>(b)] = block.EQInfo[b];
  return g;
}

// The options land in preset_, gains_ and output_path_, and an empty gains_ is the sign that a
// preset is in use, in settings() as in start(). start() configures eq_ for the stream; process()
// then only points it at each frame's buffers and runs it, so start() has to come first.
class EqEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    auto *preset =
        fx::add_named(cmd, kPresets, preset_, "preset curve; flat passes the input unchanged");
    auto *gains = fx::add_wholes(
        cmd, "--gains", gains_, 8, -6, 6, "band gains", "dB",
        "user curve: eight band gains in whole dB from -6 to 6, lowest band first, as "
        "g0,...,g7; the bands are a low shelf at 125 Hz, peaks at 200, 500, 1000, 2000, "
        "4000 and 8000 Hz, and a high shelf at 12000 Hz");
    // With both options on one command line the parser refuses it. A user curve therefore leaves
    // preset_ at its default, and that value is ignored.
    preset->excludes(gains);
    fx::add_whole(cmd, "--output-path", output_path_, 0, 2, "output paths", "",
                  "output path: 1 allows bass boosts; 0 and 2 (any other path) give the presets "
                  "cut-only bass, and 0 also limits the user curve's two lowest bands to cuts");
    cmd.footer(
        "Bands: low shelf 125 Hz; peaks at 200, 500, 1000, 2000, 4000, 8000 Hz; high shelf "
        "12000 Hz.");
  }
  // Measured with tones: the +6 dB peak of each band, the shelves' 3 dB
  // points, and rock's -5 dB cut of the 500 Hz band.
  std::string rate_note() const override {
    // The factors are the running rate over the rate the tables were made for: 8000 / 44100 =
    // 0.18, 44100 / 32000 = 1.38, 32000 / 44100 = 0.73, 8000 / 32000 = 0.25. Rock's cut thus moves
    // from 502 Hz to 502 * 1.38 = 692 Hz. The text is fixed, so a change of tables needs new
    // numbers here.
    return "Where the bands sit depends on the rate (the +6 dB peaks, measured):\n"
           "  48000 Hz: 198, 498, 1001, 1992, 3906 and 7360 Hz; 44100 Hz: 198, 501, 996, 1983, "
           "3906 and 7287 Hz\n"
           "  lower rates move the upper bands down: 24000 Hz: 1943, 3698 and 6214 Hz for the "
           "2000, 4000 and 8000 Hz bands; 16000 Hz: 1896, 3381 and 5104 Hz\n"
           "  8000 Hz takes the 44100 Hz tables: every band sits at 0.18 times its frequency, "
           "the peaks at 36, 91, 181, 363, 709 and 1309 Hz, the shelves at half their gain near "
           "25 Hz and 1.65 kHz (139 Hz and 9.1 kHz at 44100 Hz)\n"
           "  rock (1) has tables of its own, and at 44100 Hz they are those of 32000 Hz: its "
           "bands sit 1.38 times higher than at 48000 Hz (the 500 Hz cut at 692 Hz, not 502); "
           "at 32000 Hz 0.73 times (367 Hz), at 8000 Hz 0.25 times (124 Hz)";
  }
  std::vector<fx::NamedList> lists() const override {
    // kPresets is constant and its descriptions are empty, so a copy gets them, worked out anew on
    // each call.
    fx::NamedList presets = kPresets;
    for (auto &p : presets.values) {
      // Path 0 stands for path 2 as well, as the presets are cut-only in the bass on both. The
      // second list of gains is shown only where it differs from path 1's.
      const auto boost = preset_gains(p.number, 1), cut = preset_gains(p.number, 0);
      p.about = gains_text(boost.data()) + " dB";
      if (cut != boost) p.about += " (other paths: " + gains_text(cut.data()) + ")";
    }
    return {presets};
  }
  std::string settings() const override {
    std::string s;
    if (gains_.empty()) {
      // The preset's number doubles as its index, which holds because kPresets runs from 0 to 14
      // without gaps: 1 finds "rock". A new preset must keep its number equal to its position.
      s = "preset " + kPresets.values[static_cast<size_t>(preset_)].name;
    } else {
      s = "gains";
      for (size_t b = 0; b < gains_.size(); ++b) s += (b ? "," : " ") + std::to_string(gains_[b]);
    }
    return s + ", path " + std::to_string(output_path_);
  }
  void start(const fx::StreamInfo &info) override {
    // Stays all zero for a preset. The second bound of the loop keeps the copy inside the eight
    // elements whatever the length of gains_.
    std::array<int16_t, 8> user{};
    for (size_t b = 0; b < gains_.size() && b < user.size(); ++b)
      user[b] = static_cast<int16_t>(gains_[b]);
    // Mode 15 selects the user curve; the presets end at 14, so the two cannot collide.
    const int mode = gains_.empty() ? preset_ : 15;
    // The set-up must succeed before the configuration is tried, and a non-zero code from either
    // ends in the exception. The buffers are null here because process() supplies them before each
    // run.
    if (OndravaMp3EQInit(&eq_) != 0 ||
        OndravaMp3EQConfigAll(&eq_, nullptr, nullptr, info.frame, info.rate_code, mode,
                              output_path_, 15, user.data()) != 0) {
      throw std::runtime_error("the equalizer refused its configuration");
    }
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaMp3EQConfigInBuf(&eq_, in);
    OndravaMp3EQConfigOutBuf(&eq_, out);
    const int code = OndravaMp3EQExe(&eq_);
    if (code != 0) {
      throw std::runtime_error("the equalizer refused the frame (code " + std::to_string(code) +
                               ")");
    }
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--preset", "rock"}, {"--preset", "smile"}, {"--gains", "6,3,0,-2,-3,0,3,6"}};
  }

 private:
  int preset_ = 1;
  std::vector<int> gains_;
  int output_path_ = 1;
  EQMemStruct eq_{};
};

}  // namespace

ONDRAVA_FX_REGISTER("eq", "8-band graphic equalizer: preset curves or a user curve", EqEffect);
