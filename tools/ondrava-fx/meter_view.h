// ondrava-fx meter: the spectrum meter run over a stream as a player's
// display runs it, and the three ways of showing its bars: animated in a
// terminal, as a text table over time, and as a band-by-time picture.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ondravaglm.h"

namespace meter {

inline constexpr int kBands = ONDRAVA_GLM_BANDS;
inline constexpr int kMaxHeight = 16;
inline constexpr int kWindowPairs = 256;  // what one analysis reads

using Bars = std::array<int16_t, kBands>;

// Lower edge of band `band` (0 to 19, 19 meaning the top edge) in Hz at `rate_hz`.
double band_edge_hz(int band, int rate_hz);
// An edge in kHz in at most three characters: "0", ".17", "1.9", "13".
std::string khz_label(double hz);

// Runs OndravaGLMExe once per displayed frame. Frame f is shown at f /
// refresh_hz seconds of audio and analyses the 256 pairs that start there
// (padded with silence past the end of the stream).
class Meter {
 public:
  using Sink = std::function<void(size_t frame, double seconds, const Bars &bars)>;

  Meter(int rate_hz, double refresh_hz, Sink sink);
  // Interleaved stereo, `pairs` sample pairs, in stream order. The last
  // block may end in padding: a frame is analysed, and handed to the sink,
  // only once a later block or finish() shows what it reads.
  void feed(const int16_t *stereo, long pairs);
  // The stream held `stream_pairs` pairs (what was fed after them is
  // padding): analyses the frames that start before its end.
  void finish(long stream_pairs);

 private:
  long start_of(size_t frame) const;
  // Analyses the frames whose 256 pairs all lie before pair `end`.
  void analyse_through(long end);
  // One analysis of the 512 values at `window`, handed to the sink.
  void analyse(int16_t *window);

  int rate_hz_;
  double refresh_hz_;
  Sink sink_;
  GLMStruct glm_{};
  std::vector<int16_t> pending_;  // pairs from pending_start_ on
  long pending_start_ = 0;
  long received_ = 0;
  size_t next_ = 0;
};

// The whole run, kept for the picture.
struct Track {
  int rate_hz = 0;
  double refresh_hz = 0;
  std::vector<Bars> frames;
};

// Redraws the 19 bars in place at the audio's own pace: frame f appears
// f / refresh seconds after the first. The cursor is hidden while it runs
// and shown again when it ends, also on an interrupt. The picture fits the
// terminal as it is at each frame: narrower bars and fewer band labels on a
// narrow one, fewer rows (the heights scaled) on a low one, and only the
// title line where even that does not fit.
class TerminalBars {
 public:
  TerminalBars(std::FILE *out, const std::string &title, int rate_hz, double seconds);
  ~TerminalBars();
  void show(size_t frame, double at_seconds, const Bars &bars);
  TerminalBars(const TerminalBars &) = delete;
  TerminalBars &operator=(const TerminalBars &) = delete;

 private:
  std::FILE *out_;
  std::string title_;
  int rate_hz_;
  double seconds_;
  int drawn_lines_ = 0;  // lines of the last picture, to go back over
  std::chrono::steady_clock::time_point start_;
};

// One line per displayed frame: the time and the 19 heights, under a header
// giving each band's lower edge.
class TextTable {
 public:
  TextTable(std::FILE *out, const std::string &title, int rate_hz, double refresh_hz);
  void show(size_t frame, double at_seconds, const Bars &bars);

 private:
  std::FILE *out_;
};

struct PictureSize {
  int width = 1200;
  int height = 600;
};

// Draws the bar heights as a band-by-time heat map: bands from the bottom,
// labelled with their edges in Hz, time in seconds along the bottom, and a
// colour scale of the heights. Brighter is higher. Returns the PNG bytes.
std::string heat_map_png(const Track &track, const std::string &title, PictureSize size);

}  // namespace meter
