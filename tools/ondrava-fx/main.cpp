// ondrava-fx: runs the library's effects over audio files the way a host
// would, one Exe call per frame, to audition them.
//
//   ondrava-fx <effect> [effect options] [--frame N] INPUT OUTPUT
//   ondrava-fx demo [--out-dir DIR] [--rate HZ] [--seconds S]
//
// Input is anything libsndfile reads, mono or stereo, at a rate the library
// has a code for; output is 16-bit stereo WAV at the input's rate, written
// beside the target and renamed into place when complete.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect.h"

namespace fx {

std::vector<Registration> &registry() {
  static std::vector<Registration> effects;
  return effects;
}

}  // namespace fx

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kExitProcessing = 1;
constexpr int kExitUsage = 2;

// A failure the user caused on the command line (exit 2) rather than while
// processing (exit 1).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int rate_code(int hz) {
  static const int rates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
  for (int i = 0; i < 7; ++i)
    if (rates[i] == hz) return i;
  return -1;
}

struct Stats {
  double seconds = 0;   // audio duration
  int peak = 0;         // largest magnitude of any output sample
  long full_scale = 0;  // output samples at 32767 or -32768
  double wall = 0;      // time spent inside the effect
  double realtime() const { return wall > 0 ? seconds / wall : 0; }
  void take(const int16_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const int m = std::abs(static_cast<int>(p[i]));
      peak = std::max(peak, m);
      if (p[i] == 32767 || p[i] == -32768) ++full_scale;
    }
  }
};

std::string dbfs(int peak) {
  if (peak == 0) return "-inf dBFS";
  char s[32];
  const double db = 20.0 * std::log10(peak / 32768.0);
  std::snprintf(s, sizeof s, "%.1f dBFS", db > -0.05 ? 0.0 : db);
  return s;
}

std::string format_speed(double x) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0fx realtime", x);
  return s;
}

// Progress on standard error, only for a terminal and only for long files.
class Progress {
 public:
  Progress(long total, int rate)
      : total_(total), shown_(isatty(STDERR_FILENO) && total > 10L * rate) {}
  void update(long done) {
    if (!shown_) return;
    const int pct = static_cast<int>(100 * done / total_);
    if (pct == last_) return;
    last_ = pct;
    const int width = 40, fill = pct * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(fill), '#').c_str(),
                 std::string(static_cast<size_t>(width - fill), ' ').c_str(), pct);
    std::fflush(stderr);
  }
  ~Progress() {
    if (shown_ && last_ >= 0) std::fprintf(stderr, "\r%*s\r", 48, "");
  }

 private:
  long total_;
  bool shown_;
  int last_ = -1;
};

// A 16-bit stereo WAV written to a temporary file beside the target; commit()
// renames it into place, and destruction without commit removes it.
class WavWriter {
 public:
  WavWriter(const fs::path &target, int rate) : target_(target) {
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    temp_ = dir / ("." + target.filename().string() + ".part-" + std::to_string(getpid()));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(temp_.c_str(), SFM_WRITE, &info);
    if (!file_)
      throw std::runtime_error(target.string() + ": cannot write: " + sf_strerror(nullptr));
  }
  void write(const int16_t *p, sf_count_t pairs) {
    if (sf_writef_short(file_, p, pairs) != pairs)
      throw std::runtime_error(target_.string() + ": write failed: " + sf_strerror(file_));
  }
  void commit() {
    const int rc = sf_close(file_);
    file_ = nullptr;
    if (rc != 0) throw std::runtime_error(target_.string() + ": write failed");
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) throw std::runtime_error(target_.string() + ": cannot write: " + ec.message());
    committed_ = true;
  }
  ~WavWriter() {
    if (file_) sf_close(file_);
    if (!committed_) {
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  WavWriter(const WavWriter &) = delete;
  WavWriter &operator=(const WavWriter &) = delete;

 private:
  fs::path target_, temp_;
  SNDFILE *file_ = nullptr;
  bool committed_ = false;
};

// Runs `effect` over interleaved stereo `pairs` read by `fill`, one frame at a
// time, and hands each output frame to `sink`. The last frame is padded with
// silence; only the real samples reach the sink.
template <class Fill, class Sink>
Stats run_frames(fx::Effect &effect, const fx::StreamInfo &info, long total_pairs, Fill fill,
                 Sink sink) {
  effect.start(info);
  const size_t frame = static_cast<size_t>(info.frame);
  std::vector<int16_t> in(frame), out(frame);
  Stats stats;
  stats.seconds = static_cast<double>(total_pairs) / info.rate_hz;
  Progress progress(total_pairs, info.rate_hz);
  long done = 0;
  while (done < total_pairs) {
    std::fill(in.begin(), in.end(), int16_t{0});
    const long want = std::min<long>(static_cast<long>(frame / 2), total_pairs - done);
    const long got = fill(in.data(), want);
    if (got <= 0) break;
    const auto t0 = Clock::now();
    effect.process(in.data(), out.data());
    stats.wall += std::chrono::duration<double>(Clock::now() - t0).count();
    stats.take(out.data(), static_cast<size_t>(got) * 2);
    sink(out.data(), got);
    done += got;
    progress.update(done);
  }
  return stats;
}

int check_frame(const fx::Effect &effect, int frame) {
  if (frame == 0) frame = effect.default_frame();
  const int multiple = effect.frame_multiple();
  if (frame < multiple || frame > effect.max_frame() || frame % multiple != 0)
    throw UsageError("--frame " + std::to_string(frame) + ": must be a multiple of " +
                     std::to_string(multiple) + " from " + std::to_string(multiple) + " to " +
                     std::to_string(effect.max_frame()) + " values (both channels)");
  return frame;
}

struct FileJob {
  std::string input, output;
  int frame = 0;
};

Stats process_file(fx::Effect &effect, const FileJob &job) {
  SF_INFO in_info{};
  SNDFILE *raw = sf_open(job.input.c_str(), SFM_READ, &in_info);
  if (!raw) throw std::runtime_error(job.input + ": cannot read: " + sf_strerror(nullptr));
  std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> in(raw, sf_close);
  const int code = rate_code(in_info.samplerate);
  if (code < 0)
    throw std::runtime_error(job.input + ": unsupported sampling rate " +
                             std::to_string(in_info.samplerate) +
                             " Hz (48000, 44100, 32000, 24000, 22050, 16000 or 8000)");
  if (in_info.channels != 1 && in_info.channels != 2)
    throw std::runtime_error(job.input + ": unsupported channel count " +
                             std::to_string(in_info.channels) + " (mono or stereo)");
  // Floating-point sources clip at full scale instead of wrapping.
  sf_command(in.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  const fx::StreamInfo info{in_info.samplerate, code, check_frame(effect, job.frame)};
  WavWriter writer(job.output, in_info.samplerate);
  const bool mono = in_info.channels == 1;
  std::vector<int16_t> mono_buf;
  auto fill = [&](int16_t *dst, long pairs) -> long {
    if (!mono) return static_cast<long>(sf_readf_short(in.get(), dst, pairs));
    mono_buf.resize(static_cast<size_t>(pairs));
    const long got = static_cast<long>(sf_readf_short(in.get(), mono_buf.data(), pairs));
    for (long i = 0; i < got; ++i) dst[2 * i] = dst[2 * i + 1] = mono_buf[static_cast<size_t>(i)];
    return got;
  };
  Stats stats = run_frames(effect, info, static_cast<long>(in_info.frames), fill,
                           [&](const int16_t *p, long pairs) { writer.write(p, pairs); });
  writer.commit();
  return stats;
}

// The demo signal: a few seconds of stereo material that exercises every
// effect. A sustained chord with harmonics (slightly different voicing left
// and right), a kick-and-hat pulse train, a slow sine sweep, and a side-only
// pad that is out of phase between the channels.
std::vector<int16_t> demo_signal(int rate, double seconds) {
  const long n = static_cast<long>(seconds * rate);
  std::vector<int16_t> v(static_cast<size_t>(2 * n));
  const double two_pi = 6.283185307179586;
  const double chord[] = {220.0, 277.18, 329.63, 440.0};
  double sweep_phase = 0;
  uint32_t rng = 12345;
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    double l = 0, r = 0;
    for (int k = 0; k < 4; ++k) {
      const double f = chord[k];
      for (int h = 1; h <= 4; ++h) {
        if (f * h > rate / 2.4) break;
        const double a = 0.05 / h;
        l += a * std::sin(two_pi * f * h * t + 0.3 * k);
        r += a * std::sin(two_pi * f * h * 1.002 * t + 0.7 * k);
      }
    }
    // Kick every half second, a noise hat on the off-beats.
    const double beat = std::fmod(t, 0.5);
    const double kick = 0.45 * std::exp(-beat * 18.0) *
                        std::sin(two_pi * (50.0 + 90.0 * std::exp(-beat * 30.0)) * beat);
    rng = rng * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(rng >> 8) / 8388608.0) - 1.0;
    const double off = std::fmod(t + 0.25, 0.5);
    const double hat = 0.08 * std::exp(-off * 60.0) * noise;
    // Logarithmic sweep 40 Hz .. rate/2.2 over the whole signal.
    const double f_sweep = 40.0 * std::pow(rate / 2.2 / 40.0, t / seconds);
    sweep_phase += two_pi * f_sweep / rate;
    const double sweep = 0.08 * std::sin(sweep_phase);
    const double side =
        0.06 * std::sin(two_pi * 660.0 * t) * (0.5 + 0.5 * std::sin(two_pi * 0.5 * t));
    l += kick + hat + sweep + side;
    r += kick + 0.7 * hat + sweep - side;
    const auto to16 = [](double x) {
      return static_cast<int16_t>(std::lrint(std::clamp(x, -1.0, 1.0) * 32767.0));
    };
    v[static_cast<size_t>(2 * i)] = to16(l);
    v[static_cast<size_t>(2 * i + 1)] = to16(r);
  }
  return v;
}

std::string join(const std::vector<std::string> &words) {
  std::string s;
  for (const auto &w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Makes an effect configured by option words, as if typed after its name.
std::unique_ptr<fx::Effect> configured(const fx::Registration &reg,
                                       const std::vector<std::string> &words) {
  auto effect = reg.make();
  CLI::App app(reg.description, reg.name);
  effect->add_options(app);
  std::vector<std::string> args(words.rbegin(), words.rend());  // CLI11 parses a reversed list
  app.parse(args);
  return effect;
}

struct DemoOptions {
  std::string out_dir = "ondrava-demo";
  int rate = 48000;
  double seconds = 6.0;
};

int run_demo(const DemoOptions &opt) {
  const int code = rate_code(opt.rate);
  if (code < 0) throw UsageError("--rate " + std::to_string(opt.rate) + ": no sampling-rate code");
  std::error_code ec;
  fs::create_directories(opt.out_dir, ec);
  if (ec) throw std::runtime_error(opt.out_dir + ": cannot create: " + ec.message());

  const std::vector<int16_t> signal = demo_signal(opt.rate, opt.seconds);
  const long pairs = static_cast<long>(signal.size() / 2);
  {
    WavWriter dry(fs::path(opt.out_dir) / "input.wav", opt.rate);
    dry.write(signal.data(), pairs);
    dry.commit();
  }
  std::printf("%-12s %-34s %-34s %11s %18s\n", "effect", "settings", "file", "peak", "speed");
  int failures = 0;
  auto effects = fx::registry();
  std::sort(effects.begin(), effects.end(),
            [](const auto &a, const auto &b) { return a.name < b.name; });
  for (const auto &reg : effects) {
    const auto demos = reg.make()->demo_settings();
    for (size_t k = 0; k < demos.size(); ++k) {
      const std::string name = reg.name + "-" + std::to_string(k + 1) + ".wav";
      const fs::path target = fs::path(opt.out_dir) / name;
      try {
        auto effect = configured(reg, demos[k]);
        const fx::StreamInfo info{opt.rate, code, effect->default_frame()};
        WavWriter writer(target, opt.rate);
        long pos = 0;
        auto fill = [&](int16_t *dst, long want) {
          std::copy_n(signal.begin() + 2 * pos, 2 * want, dst);
          pos += want;
          return want;
        };
        const Stats s = run_frames(*effect, info, pairs, fill,
                                   [&](const int16_t *p, long n) { writer.write(p, n); });
        writer.commit();
        std::printf("%-12s %-34s %-34s %11s %18s\n", reg.name.c_str(), effect->settings().c_str(),
                    target.string().c_str(), dbfs(s.peak).c_str(),
                    format_speed(s.realtime()).c_str());
      } catch (const std::exception &e) {
        ++failures;
        std::fprintf(stderr, "ondrava-fx: demo %s %s: %s\n", reg.name.c_str(),
                     join(demos[k]).c_str(), e.what());
      }
    }
  }
  return failures ? kExitProcessing : 0;
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app("Runs the Ondrava sound effects over audio files, frame by frame as a host does.",
               "ondrava-fx");
  app.require_subcommand(1);

  auto effects = fx::registry();
  std::sort(effects.begin(), effects.end(),
            [](const auto &a, const auto &b) { return a.name < b.name; });
  std::vector<std::unique_ptr<fx::Effect>> instances;
  std::vector<FileJob> jobs(effects.size());
  std::vector<CLI::App *> commands;
  for (size_t i = 0; i < effects.size(); ++i) {
    instances.push_back(effects[i].make());
    CLI::App *cmd = app.add_subcommand(effects[i].name, effects[i].description);
    instances.back()->add_options(*cmd);
    cmd->add_option("--frame", jobs[i].frame,
                    "values per frame, both channels (default: the effect's usual frame)");
    cmd->add_option("input", jobs[i].input, "audio file to process (WAV, FLAC, AIFF, ...)")
        ->required();
    cmd->add_option("output", jobs[i].output, "16-bit stereo WAV to write")->required();
    commands.push_back(cmd);
  }
  DemoOptions demo;
  CLI::App *demo_cmd =
      app.add_subcommand("demo", "render a built-in demo signal through every effect");
  demo_cmd->add_option("--out-dir", demo.out_dir, "folder for the rendered files")
      ->capture_default_str();
  demo_cmd->add_option("--rate", demo.rate, "sampling rate of the demo signal in Hz")
      ->capture_default_str();
  demo_cmd->add_option("--seconds", demo.seconds, "length of the demo signal")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();

  std::string known;
  bool listed = false;
  for (const auto *cmd : app.get_subcommands([](CLI::App *) { return true; })) {
    known += (known.empty() ? "" : ", ") + cmd->get_name();
    listed = listed || (argc > 1 && cmd->get_name() == argv[1]);
  }
  if (argc > 1 && argv[1][0] != '-' && !listed) {
    std::fprintf(stderr, "ondrava-fx: %s: no such effect (%s)\n", argv[1], known.c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::fprintf(stderr, "ondrava-fx: %s (see --help)\n", e.what());
    return kExitUsage;
  }

  try {
    if (demo_cmd->parsed()) return run_demo(demo);
    for (size_t i = 0; i < commands.size(); ++i) {
      if (!commands[i]->parsed()) continue;
      const Stats s = process_file(*instances[i], jobs[i]);
      std::printf("%s -> %s: %s, %.2f s, peak %s, %ld samples at full scale, %s\n",
                  jobs[i].input.c_str(), jobs[i].output.c_str(), instances[i]->settings().c_str(),
                  s.seconds, dbfs(s.peak).c_str(), s.full_scale,
                  format_speed(s.realtime()).c_str());
      return 0;
    }
  } catch (const UsageError &e) {
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitProcessing;
  }
  return kExitUsage;
}
