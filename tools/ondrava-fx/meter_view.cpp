// ondrava-fx meter: running the meter over a stream, and drawing its bars.
#include "meter_view.h"

#include <cairo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace meter {

namespace {

// Band edges in bins of the 256-point analysis, as the library sets them.
int edge_bin(int band) {
  static GLMStruct block = [] {
    GLMStruct b{};
    OndravaGLMInit(&b);
    return b;
  }();
  return block.bandOrder[band];
}

}  // namespace

double band_edge_hz(int band, int rate_hz) {
  return edge_bin(band) * static_cast<double>(rate_hz) / 256.0;
}

std::string khz_label(double hz) {
  char s[16];
  if (hz < 5) {
    std::snprintf(s, sizeof s, "0");
  } else if (hz < 995) {
    std::snprintf(s, sizeof s, "%.2f", hz / 1000);  // "0.17", shown as ".17"
    return s + 1;
  } else if (hz < 9950) {
    std::snprintf(s, sizeof s, "%.1f", hz / 1000);
  } else {
    std::snprintf(s, sizeof s, "%.0f", hz / 1000);
  }
  return s;
}

// ---- The meter over a stream ----

Meter::Meter(int rate_hz, double refresh_hz, Sink sink)
    : rate_hz_(rate_hz), refresh_hz_(refresh_hz), sink_(std::move(sink)) {
  OndravaGLMInit(&glm_);
}

long Meter::start_of(size_t frame) const {
  return static_cast<long>(std::floor(static_cast<double>(frame) * rate_hz_ / refresh_hz_));
}

void Meter::analyse(int16_t *window) {
  Bars bars;
  OndravaGLMIoConfig(&glm_, window, bars.data());
  if (OndravaGLMExe(&glm_) != 0) throw std::runtime_error("the spectrum meter refused a block");
  sink_(next_, static_cast<double>(next_) / refresh_hz_, bars);
  ++next_;
}

void Meter::analyse_through(long end) {
  for (long s = start_of(next_); s + kWindowPairs <= end; s = start_of(next_)) {
    analyse(pending_.data() + 2 * (s - pending_start_));
  }
  // Keep only what the next frame will read.
  const long keep_from = std::min(start_of(next_), received_);
  pending_.erase(pending_.begin(), pending_.begin() + 2 * (keep_from - pending_start_));
  pending_start_ = keep_from;
}

void Meter::feed(const int16_t *stereo, long pairs) {
  analyse_through(received_);
  pending_.insert(pending_.end(), stereo, stereo + 2 * pairs);
  received_ += pairs;
}

void Meter::finish(long stream_pairs) {
  const long end = std::min(stream_pairs, received_);
  analyse_through(end);
  if (start_of(next_) >= end) return;
  // From here pending_ starts at the next frame. What follows the stream is
  // silence, whatever was fed as padding.
  pending_.resize(static_cast<size_t>(2 * (end - pending_start_)));
  for (long s = start_of(next_); s < end; s = start_of(next_)) {
    const size_t from = static_cast<size_t>(2 * (s - pending_start_));
    pending_.resize(std::max(pending_.size(), from + 2 * kWindowPairs), 0);
    analyse(pending_.data() + from);
  }
}

// ---- Terminal ----

namespace {

constexpr int kColumn = 4;            // characters per bar, the gap included, where they fit
const char *const kBlock = "\u2588";  // one column wide

// Signals that end a run while the bars are drawn, and what they did before.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_action[std::size(kStopSignals)];
volatile std::sig_atomic_t cursor_hidden = 0;

void restore_actions() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &previous_action[i], nullptr);
  }
}

// Shows the cursor again, then lets the signal do what it did before.
extern "C" void show_cursor_and_reraise(int sig) {
  if (cursor_hidden) {
    static const char restore[] = "\033[0m\033[?25h\n";
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, restore, sizeof restore - 1);
  }
  restore_actions();
  std::raise(sig);
}

const char *row_colour(int row) {  // rows 1 to 16 from the bottom
  return row > 13 ? "\033[31m" : row > 9 ? "\033[33m" : "\033[32m";
}

}  // namespace

TerminalBars::TerminalBars(std::FILE *out, const std::string &title, int rate_hz, double seconds)
    : out_(out), title_(title), rate_hz_(rate_hz), seconds_(seconds) {
  std::fputs("\033[?25l", out_);
  std::fflush(out_);
  cursor_hidden = 1;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &previous_action[i]);
    if (previous_action[i].sa_handler == SIG_IGN) continue;  // nohup keeps its say
    struct sigaction sa {};
    sa.sa_handler = show_cursor_and_reraise;
    sigemptyset(&sa.sa_mask);
    sigaction(kStopSignals[i], &sa, nullptr);
  }
  start_ = std::chrono::steady_clock::now();
}

TerminalBars::~TerminalBars() {
  std::fputs("\033[0m\033[?25h", out_);
  std::fflush(out_);
  cursor_hidden = 0;
  restore_actions();
}

namespace {

// The terminal's size, or 80 x 24 when it does not say.
void terminal_size(std::FILE *out, int &columns, int &rows) {
  struct winsize ws {};
  const bool known = ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  columns = known ? ws.ws_col : 80;
  rows = known ? ws.ws_row : 24;
}

// `s` cut to at most `columns` characters (UTF-8 kept whole).
std::string fit(const std::string &s, int columns) {
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (seen++ == columns) return s.substr(0, i);
  }
  return s;
}

}  // namespace

void TerminalBars::show(size_t, double at_seconds, const Bars &bars) {
  std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::duration<double>(at_seconds)));
  int columns = 80, rows = 24;
  terminal_size(out_, columns, rows);
  // Every line stays short of the last column and the picture short of the
  // last row, so that the terminal neither wraps nor scrolls it.
  const int width = columns - 1;
  const int column = std::min(kColumn, width / kBands);  // characters per band
  const bool note = rows - 1 >= kMaxHeight + 3 && column == kColumn;
  const int bar_rows = std::min(kMaxHeight, rows - 1 - 2 - (note ? 1 : 0));
  const bool bars_fit = column >= 1 && bar_rows >= 1;

  // Each line clears what the last picture left on it, and the end what it
  // left below.
  const char *eol = "\033[K\n";
  std::string s = "\r";
  if (drawn_lines_ > 0) s += "\033[" + std::to_string(drawn_lines_) + "A";
  char line[160];
  std::snprintf(line, sizeof line, "  %5.1f / %.1f s", at_seconds, seconds_);
  s += fit(title_ + line, width) + eol;
  int lines = 1;
  if (bars_fit) {
    for (int row = bar_rows; row >= 1; --row) {
      // The heights 0 to 16 scaled to the rows there are.
      const int from = (row - 1) * kMaxHeight / bar_rows;
      s += row_colour(from + 1);
      for (int16_t h : bars) {
        const bool on = h > from;
        if (column > 1) s += " ";
        for (int c = 1; c < column; ++c) s += on ? kBlock : " ";
        if (column == 1) s += on ? kBlock : " ";
      }
      s += std::string("\033[0m") + eol;
      ++lines;
    }
    // Band labels, right-aligned under their bars, as many as fit apart.
    std::string labels;
    for (int j = 0; j < kBands; ++j) {
      const std::string label = khz_label(band_edge_hz(j, rate_hz_));
      const int end = (j + 1) * column;
      const int pad = end - static_cast<int>(label.size()) - static_cast<int>(labels.size());
      if (pad < 1 && !(labels.empty() && pad == 0)) continue;
      labels += std::string(static_cast<size_t>(pad), ' ') + label;
    }
    s += fit(labels, width) + eol;
    ++lines;
    if (note) {
      s += std::string("  kHz: the lower edge of each band") + eol;
      ++lines;
    }
  }
  s += "\033[J";
  std::fputs(s.c_str(), out_);
  std::fflush(out_);
  drawn_lines_ = lines;
}

// ---- Text table ----

TextTable::TextTable(std::FILE *out, const std::string &title, int rate_hz, double refresh_hz)
    : out_(out) {
  std::fprintf(out_, "# %s: %d Hz, %g refreshes per second, bar heights 0 to %d\n", title.c_str(),
               rate_hz, refresh_hz, kMaxHeight);
  std::fprintf(out_, "# %6s", "kHz");
  for (int j = 0; j < kBands; ++j) {
    std::fprintf(out_, " %3s", khz_label(band_edge_hz(j, rate_hz)).c_str());
  }
  std::fprintf(out_, "   (lower edge of each band)\n# %6s", "time s");
  for (int j = 0; j < kBands; ++j) {
    char band[8];
    std::snprintf(band, sizeof band, "b%d", j);
    std::fprintf(out_, " %3s", band);
  }
  std::fputc('\n', out_);
}

void TextTable::show(size_t, double at_seconds, const Bars &bars) {
  std::fprintf(out_, "%8.2f", at_seconds);
  for (int16_t h : bars) std::fprintf(out_, " %3d", h);
  std::fputc('\n', out_);
}

// ---- Picture ----

namespace {

constexpr double kQuarterTurn = 1.57079632679489661923;

struct Rgb {
  double r, g, b;
};

// Dark to bright: the luminance rises steadily along the scale, so the
// brightest cell is the highest bar.
Rgb height_colour(int h) {
  static const Rgb stops[] = {{0.04, 0.03, 0.12},
                              {0.30, 0.07, 0.45},
                              {0.75, 0.17, 0.33},
                              {0.98, 0.55, 0.10},
                              {0.99, 0.96, 0.60}};
  const double t = std::clamp(h, 0, kMaxHeight) * 4.0 / kMaxHeight;
  const int i = std::min(static_cast<int>(t), 3);
  const double f = t - i;
  const Rgb &a = stops[i], &b = stops[i + 1];
  return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

void set_colour(cairo_t *cr, const Rgb &c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The smallest tick step of 1, 2 or 5 times a power of ten that gives at
// most `most` steps over `span`.
double tick_step(double span, int most) {
  for (double decade = 1e-3;; decade *= 10) {
    for (double m : {1.0, 2.0, 5.0}) {
      if (span / (m * decade) <= most) return m * decade;
    }
  }
}

void text_at(cairo_t *cr, const std::string &s, double x, double y, double align_x,
             double align_y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.x_bearing - align_x * e.width, y - e.y_bearing - align_y * e.height);
  cairo_show_text(cr, s.c_str());
}

cairo_status_t append_png(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string heat_map_png(const Track &track, const std::string &title, PictureSize size) {
  cairo_surface_t *surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
  cairo_t *cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  const double left = 78, right = 96, top = 40, bottom = 52;
  const double x0 = left, y0 = top, w = size.width - left - right, h = size.height - top - bottom;
  const Rgb ink{0.15, 0.15, 0.15};

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Cells: one column per displayed frame, or, for more frames than pixels,
  // the highest bar of the frames that share a pixel column.
  const size_t frames = track.frames.size();
  const int columns = static_cast<int>(std::min<size_t>(frames, static_cast<size_t>(w)));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  set_colour(cr, height_colour(0));
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_fill(cr);
  for (int c = 0; c < columns; ++c) {
    const size_t f0 = frames * static_cast<size_t>(c) / static_cast<size_t>(columns);
    const size_t f1 = frames * static_cast<size_t>(c + 1) / static_cast<size_t>(columns);
    Bars top_bars{};
    for (size_t f = f0; f < f1; ++f) {
      for (int j = 0; j < kBands; ++j) {
        top_bars[j] = std::max(top_bars[j], track.frames[f][static_cast<size_t>(j)]);
      }
    }
    const double xa = std::round(x0 + w * c / columns), xb = std::round(x0 + w * (c + 1) / columns);
    for (int j = 0; j < kBands; ++j) {
      const double ya = std::round(y0 + h * (kBands - j - 1) / kBands);
      const double yb = std::round(y0 + h * (kBands - j) / kBands);
      set_colour(cr, height_colour(top_bars[static_cast<size_t>(j)]));
      cairo_rectangle(cr, xa, ya, xb - xa, yb - ya);
      cairo_fill(cr);
    }
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  // Frame, title and axes.
  set_colour(cr, ink);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x0 - 0.5, y0 - 0.5, w + 1, h + 1);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 14);
  text_at(cr, title, x0, 12, 0, 0);
  cairo_set_font_size(cr, 10);
  if (frames == 0) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    text_at(cr, "no audio", x0 + w / 2, y0 + h / 2, 0.5, 0.5);
    set_colour(cr, ink);
  }

  // Band edges in Hz on the left, a tick at every boundary between rows and
  // a label at every one that leaves the labels room.
  const int label_every = static_cast<int>(std::ceil(12.0 / (h / kBands)));
  for (int j = 0; j <= kBands; ++j) {
    const double y = std::round(y0 + h * (kBands - j) / kBands) + 0.5;
    cairo_move_to(cr, x0 - 5, y);
    cairo_line_to(cr, x0 - 1, y);
    cairo_stroke(cr);
    if (j % label_every != 0) continue;
    char label[24];
    std::snprintf(label, sizeof label, "%.0f", band_edge_hz(j, track.rate_hz));
    text_at(cr, label, x0 - 8, y, 1, 0.5);
  }
  cairo_save(cr);
  cairo_translate(cr, 14, y0 + h / 2);
  cairo_rotate(cr, -kQuarterTurn);
  cairo_set_font_size(cr, 12);
  text_at(cr, "band edges (Hz)", 0, 0, 0.5, 0.5);
  cairo_restore(cr);

  // Seconds along the bottom: each frame holds until the next refresh.
  const double span = frames > 0 ? static_cast<double>(frames) / track.refresh_hz : 1.0;
  const double step = tick_step(span, 10);
  for (int i = 0; i * step <= span + 1e-9; ++i) {
    const double x = std::round(x0 + w * (i * step) / span) + 0.5;
    cairo_move_to(cr, x, y0 + h + 1);
    cairo_line_to(cr, x, y0 + h + 5);
    cairo_stroke(cr);
    char label[24];
    std::snprintf(label, sizeof label, "%g", i * step);
    text_at(cr, label, x, y0 + h + 8, 0.5, 0);
  }
  cairo_set_font_size(cr, 12);
  text_at(cr, "time (s)", x0 + w / 2, size.height - 16, 0.5, 0);

  // Colour scale of the heights.
  const double lx = x0 + w + 24, lw = 16;
  cairo_set_font_size(cr, 10);
  for (int v = 0; v <= kMaxHeight; ++v) {
    const double ya = y0 + h * (kMaxHeight - v) / (kMaxHeight + 1);
    set_colour(cr, height_colour(v));
    cairo_rectangle(cr, lx, ya, lw, h / (kMaxHeight + 1) + 0.5);
    cairo_fill(cr);
    if (v % 4 == 0) {
      set_colour(cr, ink);
      text_at(cr, std::to_string(v), lx + lw + 5, ya + h / (kMaxHeight + 1) / 2, 0, 0.5);
    }
  }
  set_colour(cr, ink);
  cairo_rectangle(cr, lx - 0.5, y0 - 0.5, lw + 1, h + 1);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, lx + lw + 30, y0 + h / 2);
  cairo_rotate(cr, -kQuarterTurn);
  cairo_set_font_size(cr, 12);
  text_at(cr, "bar height", 0, 0, 0.5, 0.5);
  cairo_restore(cr);

  cairo_destroy(cr);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append_png, &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot draw the picture: ") +
                             cairo_status_to_string(status));
  }
  return png;
}

}  // namespace meter
