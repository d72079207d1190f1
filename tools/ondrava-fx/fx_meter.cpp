// ondrava-fx meter: the 19-band spectrum meter over a file, as a player's
// display would run it: one analysis of the 256 sample pairs being played
// per displayed frame, --refresh frames per second of audio. The bars are
// animated at the audio's own pace on a terminal, listed as a table over
// time otherwise (or with --no-animate), and --png draws them as a
// band-by-time picture instead. The audio is only read.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "audio_io.h"
#include "effect.h"
#include "meter_view.h"

namespace {

// "1200x600" within the limits, or nothing.
std::optional<meter::PictureSize> parse_size(const std::string &s) {
  // Three conversions mean that nothing follows the height: "1200x600" gives 3, "1200x600p" gives
  // 4 and "1200x" only 2. %c takes any separator, hence the separate test for the x.
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return std::nullopt;
  // The limits themselves are allowed, and negative numbers fall out here too. The error text of
  // --png-size repeats these limits, so change both together.
  if (w < 320 || w > 8000 || h < 200 || h > 8000) return std::nullopt;
  return meter::PictureSize{w, h};
}

// start() picks the view and builds the meter with a callback, process() feeds it the audio, and
// the callback hands each displayed frame to whichever of the picture's track, the animation and
// the table are in use. finish() closes the stream and only then draws the picture.
class MeterEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_real(cmd, "--refresh", refresh_, 1, 100, "refresh rates", "frames per second",
                 "displayed frames per second of audio, one analysis each");
    cmd.add_flag("--no-animate", table_,
                 "print the bars as a table over time, also on a terminal (with --png: as well "
                 "as the picture)");
    auto *png = cmd.add_option("--png", png_,
                               "draw the bar heights over time into this PNG file (- for "
                               "standard output) instead of showing them");
    // The size is checked while the command line is parsed, and size_ changes only once it is
    // valid. The default given below is help text: without the option size_ keeps PictureSize's
    // own initial value, which that text has to match.
    cmd.add_option_function<std::string>(
           "--png-size",
           [this](const std::string &s) {
             const auto size = parse_size(s);
             if (!size)
               throw CLI::ValidationError("--png-size " + s +
                                          ": picture sizes are WIDTHxHEIGHT in pixels, from "
                                          "320x200 to 8000x8000");
             size_ = *size;
           },
           "size of the picture (with --png)")
        ->type_name("WxH")
        ->default_str("1200x600")
        ->needs(png);
  }
  bool frame_matters() const override { return false; }
  std::vector<std::string> extra_outputs() const override {
    if (png_.empty()) return {};
    return {png_};
  }
  bool writes_audio() const override { return false; }
  // Asks the same show() as start(), so the driver's bar is off exactly when the animated bars are
  // on.
  bool progress_bar(const fx::StreamInfo &info) const override {
    return show(info) != Show::animation;
  }
  std::string settings() const override {
    char s[64];
    std::snprintf(s, sizeof s, "%g refreshes per second", refresh_);
    return s + (png_.empty() ? std::string() : ", picture " + fx::io::display_name(png_, true));
  }

  void start(const fx::StreamInfo &info) override {
    // The picture and the table would be mixed in one stream. Without --no-animate there is no
    // clash, since show() then prints nothing beside a picture.
    if (png_ == "-" && table_ && info.report == stdout)
      throw fx::UsageError("--png - and --no-animate both want standard output");
    const std::string title = info.input_name.empty() ? "spectrum meter" : info.input_name;
    track_ = meter::Track{info.rate_hz, refresh_, {}};
    // A negative input_pairs gives a length of 0; otherwise 441000 pairs at 44100 Hz give 10 s.
    const double seconds =
        info.input_pairs >= 0 ? static_cast<double>(info.input_pairs) / info.rate_hz : 0;
    // Drops the views of an earlier start(), so that at most one of the two exists and the
    // callback can go by the pointers alone.
    animation_.reset();
    table_out_.reset();
    switch (show(info)) {
      case Show::animation:
        animation_ =
            std::make_unique<meter::TerminalBars>(info.report, title, info.rate_hz, seconds);
        break;
      case Show::table:
        table_out_ = std::make_unique<meter::TextTable>(info.report, title, info.rate_hz, refresh_);
        break;
      case Show::nothing:
        break;
    }
    // The callback captures this, so the meter must not outlive the effect, which owns it. With
    // --png the bars of the whole stream stay in memory until finish(): an hour at 25 refreshes
    // per second is 90000 entries.
    meter_ = std::make_unique<meter::Meter>(info.rate_hz, refresh_,
                                            [this](size_t f, double at, const meter::Bars &bars) {
                                              if (!png_.empty()) track_.frames.push_back(bars);
                                              if (animation_) animation_->show(f, at, bars);
                                              if (table_out_) table_out_->show(f, at, bars);
                                            });
    // info.frame counts the values of both channels, so 2048 values are 1024 pairs.
    frame_pairs_ = info.frame / 2;
    title_ = title;
  }
  void process(int16_t *in, int16_t *) override { meter_->feed(in, frame_pairs_); }
  void finish(const fx::StreamInfo &info) override {
    // The driver pads the last frame with silence: only the stream's own
    // pairs count, and the frames that start before its end.
    meter_->finish(info.pairs_read);
    // Only after the meter's finish(), which can still deliver frames to the callback. The picture
    // waits for the same reason: track_ is complete only now.
    animation_.reset();
    if (!png_.empty()) {
      char title[512];
      std::snprintf(title, sizeof title, "%s: %d Hz, %g refreshes per second", title_.c_str(),
                    info.rate_hz, refresh_);
      fx::io::write_file(png_, meter::heat_map_png(track_, title, size_));
    }
  }
  std::vector<std::vector<std::string>> demo_settings() const override { return {{}}; }

 private:
  enum class Show { animation, table, nothing };
  Show show(const fx::StreamInfo &info) const {
    // With --png text appears only if --no-animate asks for it. Without it, a report sent to a
    // pipe or a file gets the table, and a terminal the animation.
    if (!png_.empty()) return table_ ? Show::table : Show::nothing;
    return table_ || !isatty(fileno(info.report)) ? Show::table : Show::animation;
  }

  double refresh_ = 25;
  bool table_ = false;
  std::string png_;
  meter::PictureSize size_;
  meter::Track track_;
  std::string title_;
  long frame_pairs_ = 0;
  std::unique_ptr<meter::Meter> meter_;
  std::unique_ptr<meter::TerminalBars> animation_;
  std::unique_ptr<meter::TextTable> table_out_;
};

}  // namespace

ONDRAVA_FX_REGISTER("meter", "19-band spectrum meter: animated bars, a table or a picture",
                    MeterEffect);
