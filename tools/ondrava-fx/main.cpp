// ondrava-fx: runs the library's effects over audio files the way a host
// would, one Exe call per frame, to audition them.
//
//   ondrava-fx <effect> [effect options] [--frame N] INPUT OUTPUT
//   ondrava-fx <effect> --list
//   ondrava-fx info FILE
//   ondrava-fx demo [--out-dir DIR] [--rate HZ] [--seconds S]
//
// Reading and writing files is audio_io.h's; the effects are fx_*.cpp.
// Requested output (tables, lists, info) goes to standard output; the
// summary, progress, warnings and errors go to standard error, so that
// standard output can carry the audio ("-").
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_io.h"
#include "demo_signal.h"
#include "effect.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using fx::UsageError;

constexpr int kExitProcessing = 1;
constexpr int kExitUsage = 2;

// Output at or below this magnitude is below -60 dBFS (32768 / 1000 = 32.8).
constexpr int kQuietMagnitude = 32;

struct Stats {
  long long pairs = 0;       // output sample pairs
  long long tail_pairs = 0;  // of which rendered after the input ended
  int peak = 0;              // largest magnitude of any output sample
  long full_scale = 0;       // output samples at 32767 or -32768
  double wall = 0;           // time spent inside the effect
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

std::string seconds(long long pairs, int rate) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f s", static_cast<double>(pairs) / rate);
  return s;
}

std::string speed(const Stats &st, int rate) {
  char s[32];
  const double audio = static_cast<double>(st.pairs) / rate;
  std::snprintf(s, sizeof s, "%.0fx realtime", st.wall > 0 ? audio / st.wall : 0.0);
  return s;
}

// Progress on standard error, only for a terminal and only for long files of
// known length.
class Progress {
 public:
  Progress(long long total, int rate, bool quiet)
      : total_(total), shown_(!quiet && isatty(STDERR_FILENO) && total > 10LL * rate) {}
  void update(long long done) {
    if (!shown_) return;
    const int pct = static_cast<int>(100 * std::min(done, total_) / total_);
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
  long long total_;
  bool shown_;
  int last_ = -1;
};

// Runs `effect` over the interleaved stereo pairs that `fill` gives (fewer
// than asked only at the end), one frame at a time, and hands each output
// frame to `sink`. The last frame is padded with silence, of which only the
// tail is kept: up to `tail_max` pairs after the input, ending once the
// output has stayed below -60 dBFS for 100 ms.
template <class Fill, class Sink>
Stats run_frames(fx::Effect &effect, const fx::StreamInfo &info, long long tail_max,
                 Progress &progress, Fill fill, Sink sink) {
  effect.start(info);
  const long half = info.frame / 2;
  std::vector<int16_t> in(static_cast<size_t>(info.frame)), out(in.size());
  const long long quiet_needed = info.rate_hz / 10;
  long long quiet_run = 0;
  Stats stats;
  bool ended = false;
  while (!ended || (stats.tail_pairs < tail_max && quiet_run < quiet_needed)) {
    std::fill(in.begin(), in.end(), int16_t{0});
    const long got = ended ? 0 : fill(in.data(), half);
    ended = ended || got < half;
    if (got == 0 && tail_max == 0) break;
    const auto t0 = Clock::now();
    effect.process(in.data(), out.data());
    stats.wall += std::chrono::duration<double>(Clock::now() - t0).count();
    long keep = got;
    for (long j = 0; tail_max > 0 && j < half; ++j) {
      if (j >= got) {  // padding: tail, if wanted
        if (stats.tail_pairs == tail_max || quiet_run >= quiet_needed) break;
        ++stats.tail_pairs;
        ++keep;
      }
      const bool quiet = std::abs(out[static_cast<size_t>(2 * j)]) <= kQuietMagnitude &&
                         std::abs(out[static_cast<size_t>(2 * j + 1)]) <= kQuietMagnitude;
      quiet_run = quiet ? quiet_run + 1 : 0;
    }
    stats.take(out.data(), static_cast<size_t>(2 * keep));
    sink(out.data(), keep);
    stats.pairs += keep;
    progress.update(stats.pairs);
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

bool takes_rate(const fx::Effect &effect, int hz) {
  const auto rates = effect.rates();
  return fx::rate_code(hz) >= 0 && std::find(rates.begin(), rates.end(), hz) != rates.end();
}

// What the command line gave an effect's subcommand besides its own options.
struct FileJob {
  std::string input, output, format;
  int frame = 0;
  bool strict = false, overwrite_input = false, list = false;
};

void print_lists(const std::vector<fx::NamedList> &lists) {
  for (size_t k = 0; k < lists.size(); ++k) {
    const auto &list = lists[k];
    std::printf("%s%s (%s NAME or NUMBER):\n", k ? "\n" : "", list.title.c_str(),
                list.option.c_str());
    for (const auto &v : list.values)
      std::printf("  %3d  %-10s %s\n", v.number, v.name.c_str(), v.about.c_str());
  }
}

int run_effect(const fx::Registration &reg, fx::Effect &effect, const FileJob &job, bool quiet) {
  if (job.list) {
    print_lists(effect.lists());
    return 0;
  }
  const int frame = check_frame(effect, job.frame);
  const bool writes = effect.writes_audio();
  if (job.input.empty()) {
    if (effect.report_without_files(stdout)) return 0;
    throw UsageError(
        reg.name +
        (writes ? ": the input and output files are required" : ": the input file is required") +
        " (see " + reg.name + " --help)");
  }
  if (writes && job.output.empty())
    throw UsageError(reg.name + ": the output file is required (- for standard output)");
  const auto container = fx::io::container_for(job.output, job.format);
  if (writes && fx::io::same_file(job.input, job.output)) {
    if (!job.overwrite_input)
      throw UsageError(fx::io::display_name(job.output, true) +
                       ": is the input file; choose another output, or --overwrite-input to "
                       "replace the input");
    if (job.output == "-")
      throw UsageError(
          "standard output is the input file, which cannot be overwritten while "
          "it is read");
  }

  fx::io::Reader in(job.input);
  const auto &src = in.info();
  if (src.channels != 1 && src.channels != 2)
    throw std::runtime_error(in.name() + ": unsupported channel count " +
                             std::to_string(src.channels) + " (mono or stereo)");
  if (!takes_rate(effect, src.rate_hz))
    throw std::runtime_error(in.name() + ": " + std::to_string(src.rate_hz) + " Hz: " + reg.name +
                             " takes " + fx::rates_text(effect.rates()));
  const fx::StreamInfo info{.rate_hz = src.rate_hz,
                            .rate_code = fx::rate_code(src.rate_hz),
                            .frame = frame,
                            .report = writes && job.output == "-" ? stderr : stdout,
                            .input_name = in.name(),
                            .input_pairs = src.frames};
  const long long tail_max = std::llround(effect.tail_seconds() * src.rate_hz);
  std::optional<fx::io::Writer> out;
  if (writes) out.emplace(job.output, src.rate_hz, container, tail_max > 0 ? -1 : src.frames);

  Progress progress(src.frames, src.rate_hz, quiet || !effect.progress_bar(info));
  const Stats s = run_frames(
      effect, info, tail_max, progress,
      [&](int16_t *dst, long want) {
        long got = 0, n;
        while (got < want && (n = in.read_stereo(dst + 2 * got, want - got)) > 0) got += n;
        return got;
      },
      [&](const int16_t *p, long pairs) {
        if (out) out->write(p, pairs);
      });
  fx::StreamInfo done = info;
  done.pairs_read = in.pairs_read();
  effect.finish(done);
  const std::string shortfall = in.shortfall();
  if (!shortfall.empty()) {
    if (job.strict) throw std::runtime_error(in.name() + ": " + shortfall + " (--strict)");
    std::fprintf(stderr, "ondrava-fx: %s: %s\n", in.name().c_str(), shortfall.c_str());
  }
  if (out) out->commit();

  if (!quiet) {
    std::string what = seconds(in.pairs_read(), src.rate_hz);
    if (!shortfall.empty()) what += " read (" + shortfall.substr(0, shortfall.find(':')) + ")";
    if (s.tail_pairs > 0) what += " + " + seconds(s.tail_pairs, src.rate_hz) + " of tail";
    std::string line = in.name() + (writes ? " -> " + fx::io::display_name(job.output, true) : "") +
                       ": " + effect.settings() + ", " + what;
    if (writes)
      line +=
          ", peak " + dbfs(s.peak) + ", " + std::to_string(s.full_scale) + " samples at full scale";
    std::fprintf(stderr, "%s, %s\n", line.c_str(), speed(s, src.rate_hz).c_str());
  }
  return 0;
}

int run_info(const std::string &path) {
  fx::io::Reader in(path);
  const auto &i = in.info();
  std::printf("%s\n  format:   %s\n  rate:     %d Hz\n  channels: %d%s\n", in.name().c_str(),
              i.format.c_str(), i.rate_hz, i.channels,
              i.channels == 1   ? " (mono)"
              : i.channels == 2 ? " (stereo)"
                                : "");
  const auto length = [&](long long pairs) {
    const long long centis = std::llround(100.0 * static_cast<double>(pairs) / i.rate_hz);
    char s[64];
    std::snprintf(s, sizeof s, "%lld:%02lld.%02lld (%lld sample pairs)", centis / 6000,
                  centis / 100 % 60, centis % 100, pairs);
    return std::string(s);
  };
  if (i.frames < 0)
    std::printf("  length:   unknown\n");
  else if (i.held >= 0 && i.held < i.frames)
    std::printf("  length:   %s by its header, truncated to %s\n", length(i.frames).c_str(),
                length(i.held).c_str());
  else
    std::printf("  length:   %s\n", length(i.frames).c_str());
  std::string takers;
  for (const auto &reg : fx::registered()) {
    if (takes_rate(*reg.make(), i.rate_hz)) takers += (takers.empty() ? "" : ", ") + reg.name;
  }
  if (i.channels != 1 && i.channels != 2)
    takers = "none (mono or stereo only)";
  else if (takers.empty())
    takers = "none at " + std::to_string(i.rate_hz) + " Hz";
  std::printf("  effects:  %s\n", takers.c_str());
  return 0;
}

// The demo signal (demo_signal.h), `seconds` long at `rate` Hz.
std::vector<int16_t> demo_signal(int rate, double seconds) {
  const long n = static_cast<long>(seconds * rate);
  std::vector<int16_t> v(static_cast<size_t>(2 * n));
  ondrava_demo::Synth synth;
  ondrava_demo::start(synth, rate, n);
  ondrava_demo::render(synth, v.data(), n);
  return v;
}

std::string join(const std::vector<std::string> &words, const std::string &gap = " ") {
  std::string s;
  for (const auto &w : words) s += (s.empty() ? "" : gap) + w;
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

// A report kept in memory: a stream for an effect to print to, and its text.
class MemoryReport {
 public:
  MemoryReport() : file_(open_memstream(&text_, &size_)) {
    if (file_ == nullptr) throw std::runtime_error("cannot keep a report in memory");
  }
  ~MemoryReport() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  MemoryReport(const MemoryReport &) = delete;
  MemoryReport &operator=(const MemoryReport &) = delete;
  std::FILE *file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char *text_ = nullptr;
  size_t size_ = 0;
  std::FILE *file_;
};

struct DemoOptions {
  std::string out_dir = "ondrava-demo";
  int rate = 48000;
  double seconds = 6.0;
};

int run_demo(const DemoOptions &opt) {
  std::error_code ec;
  fs::create_directories(opt.out_dir, ec);
  if (ec) throw std::runtime_error(opt.out_dir + ": cannot create: " + ec.message());

  // The demo signal at each rate rendered, written as input.wav at the
  // demo's own rate and as input-<rate>.wav at any other.
  std::map<int, std::vector<int16_t>> signals;
  const auto dry_name = [&](int rate) {
    const std::string name =
        rate == opt.rate ? "input.wav" : "input-" + std::to_string(rate) + ".wav";
    return (fs::path(opt.out_dir) / name).string();
  };
  const auto signal_at = [&](int rate) -> const std::vector<int16_t> & {
    auto it = signals.find(rate);
    if (it != signals.end()) return it->second;
    it = signals.emplace(rate, demo_signal(rate, opt.seconds)).first;
    const long pairs = static_cast<long>(it->second.size() / 2);
    fx::io::Writer dry(dry_name(rate), rate, fx::io::Container::wav, pairs);
    dry.write(it->second.data(), pairs);
    dry.commit();
    return it->second;
  };
  signal_at(opt.rate);

  const char *row = "%-12s %-32s %-34s %11s %10s %16s\n";
  std::printf(row, "effect", "settings", "file", "peak", "full scale", "speed");
  int failures = 0;
  for (const auto &reg : fx::registered()) {
    const auto first = reg.make();
    const auto demos = first->demo_settings();
    std::vector<int> rates = {opt.rate};
    for (int r : first->demo_rates()) {
      if (std::find(rates.begin(), rates.end(), r) == rates.end()) rates.push_back(r);
    }
    for (size_t k = 0; k < demos.size(); ++k) {
      for (const int rate : rates) {
        const std::string stem = reg.name + "-" + std::to_string(k + 1);
        const fs::path target =
            fs::path(opt.out_dir) /
            (rate == opt.rate ? stem + ".wav" : stem + "-" + std::to_string(rate) + ".wav");
        try {
          auto effect = configured(reg, demos[k]);
          if (!takes_rate(*effect, rate)) {
            std::fprintf(stderr, "ondrava-fx: demo %s %s: skipped: %s takes %s\n", reg.name.c_str(),
                         join(demos[k]).c_str(), reg.name.c_str(),
                         fx::rates_text(effect->rates()).c_str());
            continue;
          }
          const std::vector<int16_t> &signal = signal_at(rate);
          const long pairs = static_cast<long>(signal.size() / 2);
          const bool writes = effect->writes_audio();
          // What an effect that writes no audio reports goes to a text file of its own.
          std::optional<MemoryReport> report;
          if (!writes) report.emplace();
          const fs::path shown = writes ? target : fs::path(target).replace_extension(".txt");
          fx::StreamInfo info{.rate_hz = rate,
                              .rate_code = fx::rate_code(rate),
                              .frame = effect->default_frame(),
                              .report = report ? report->file() : stdout,
                              .input_name = dry_name(rate),
                              .input_pairs = pairs};
          std::optional<fx::io::Writer> writer;
          if (writes) writer.emplace(target.string(), rate, fx::io::Container::wav, -1);
          long pos = 0;
          auto fill = [&](int16_t *dst, long want) {
            want = std::min(want, pairs - pos);
            std::copy_n(signal.begin() + 2 * pos, 2 * want, dst);
            pos += want;
            return want;
          };
          Progress progress(pairs, rate, true);
          const Stats s =
              run_frames(*effect, info, 0, progress, fill, [&](const int16_t *p, long n) {
                if (writer) writer->write(p, n);
              });
          info.pairs_read = pairs;
          effect->finish(info);
          if (writer) writer->commit();
          if (report) fx::io::write_file(shown.string(), report->text());
          std::printf(row, reg.name.c_str(), effect->settings().c_str(), shown.string().c_str(),
                      writes ? dbfs(s.peak).c_str() : "",
                      writes ? std::to_string(s.full_scale).c_str() : "", speed(s, rate).c_str());
        } catch (const std::exception &e) {
          ++failures;
          std::fprintf(stderr, "ondrava-fx: demo %s %s: %s\n", reg.name.c_str(),
                       join(demos[k]).c_str(), e.what());
        }
      }
    }
  }
  return failures ? kExitProcessing : 0;
}

bool is_option_word(const std::string &w) {
  if (w.size() < 2 || w[0] != '-') return false;
  return w[1] == '-' ? w.size() > 2 : std::isalpha(static_cast<unsigned char>(w[1])) != 0;
}

bool is_number(const std::string &w) {
  char *end = nullptr;
  std::strtod(w.c_str(), &end);
  return !w.empty() && end == w.c_str() + w.size();
}

std::vector<std::string> option_names(const CLI::App &cmd) {
  std::vector<std::string> names;
  for (const CLI::Option *o : cmd.get_options()) {
    for (const auto &n : o->get_lnames()) names.push_back("--" + n);
    for (const auto &n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// Checks the words before CLI11 sees them: an unknown option is refused with
// the nearest known one, and an option whose value may be left out (expected
// 0 or 1 values) takes the next word only if it is a number, so that
// `reverb --tail in.wav out.wav` keeps its files.
std::vector<std::string> prepare_args(CLI::App &app, std::vector<std::string> args) {
  size_t i = 1;
  while (i < args.size() && is_option_word(args[i])) ++i;  // the tool's own options
  if (i >= args.size()) return args;
  CLI::App *cmd = nullptr;
  std::vector<std::string> commands;
  for (CLI::App *c : app.get_subcommands([](CLI::App *) { return true; })) {
    commands.push_back(c->get_name());
    if (c->get_name() == args[i]) cmd = c;
  }
  if (cmd == nullptr) {
    const std::string near = fx::nearest(args[i], commands);
    throw UsageError(args[i] + ": no such effect or command" +
                     (near.empty() ? "" : "; did you mean " + near + "?") + " (" +
                     join(commands, ", ") + ")");
  }
  for (size_t k = 1; k < args.size(); ++k) {
    if (args[k] == "--") break;
    if (k == i || !is_option_word(args[k])) continue;
    const std::string name = args[k].substr(0, args[k].find('='));
    const CLI::App *owner = k < i ? &app : cmd;
    const CLI::Option *opt = owner->get_option_no_throw(name);
    if (opt == nullptr && owner != &app) opt = app.get_option_no_throw(name);
    if (opt == nullptr) {
      const std::string near = fx::nearest(name, option_names(*owner));
      throw UsageError("unknown option " + name +
                       (near.empty() ? "" : "; did you mean " + near + "?") + " (see " +
                       (owner == &app ? std::string("--help") : cmd->get_name() + " --help") + ")");
    }
    if (opt->get_expected_min() == 0 && opt->get_expected_max() == 1 && name == args[k] &&
        (k + 1 >= args.size() || !is_number(args[k + 1])))
      args[k] = name + "=" + opt->get_default_str();
  }
  return args;
}

}  // namespace

int main(int argc, char **argv) {
  fx::io::install_signal_cleanup();
  CLI::App app("Runs the Ondrava sound effects over audio files, frame by frame as a host does.",
               "ondrava-fx");
  app.require_subcommand(1);
  app.fallthrough();
  app.set_version_flag("--version", "ondrava-fx " ONDRAVA_VERSION);
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "no summary line or progress bar");

  const auto effects = fx::registered();
  std::vector<std::unique_ptr<fx::Effect>> instances;
  std::vector<FileJob> jobs(effects.size());
  std::vector<CLI::App *> commands;
  for (size_t i = 0; i < effects.size(); ++i) {
    instances.push_back(effects[i].make());
    fx::Effect &effect = *instances.back();
    FileJob &job = jobs[i];
    CLI::App *cmd = app.add_subcommand(effects[i].name, effects[i].description);
    effect.add_options(*cmd);
    if (!effect.lists().empty())
      cmd->add_flag("--list", job.list, "list the named settings with their numbers");
    cmd->add_option("--frame", job.frame,
                    "values per frame, both channels (default " +
                        std::to_string(effect.default_frame()) + ", up to " +
                        std::to_string(effect.max_frame()) + ")");
    cmd->add_flag("--strict", job.strict,
                  "fail (exit 1, no output) when the input holds less than its header promises");
    const std::string input_help =
        "audio file to process (WAV, FLAC, AIFF, ... in any sample format, mono or stereo; "
        "- reads standard input)";
    cmd->add_option("input", job.input, input_help);
    if (effect.writes_audio()) {
      cmd->add_option("--format", job.format,
                      "output format: wav, flac, aiff or w64 (default: from the output's "
                      "extension, else wav)");
      cmd->add_flag("--overwrite-input", job.overwrite_input,
                    "allow the output to replace the input file");
      cmd->add_option("output", job.output,
                      "16-bit stereo file to write, in the format its extension names; - writes "
                      "WAV to standard output");
    }
    const std::string footer = cmd->get_footer();
    cmd->footer((footer.empty() ? "" : footer + "\n") + "Takes " + fx::rates_text(effect.rates()) +
                ".");
    commands.push_back(cmd);
  }
  DemoOptions demo;
  CLI::App *demo_cmd =
      app.add_subcommand("demo", "render a built-in demo signal through every effect");
  demo_cmd->add_option("--out-dir", demo.out_dir, "folder for the rendered files")
      ->capture_default_str();
  fx::add_rate(*demo_cmd, "--rate", demo.rate, {fx::kRatesHz.begin(), fx::kRatesHz.end()},
               "sampling rate of the demo signal");
  fx::add_real(*demo_cmd, "--seconds", demo.seconds, 0.1, 600, "demo lengths", "seconds",
               "length of the demo signal");
  std::string info_path;
  CLI::App *info_cmd = app.add_subcommand(
      "info", "show a file's rate, channels, length and format, and which effects take it");
  info_cmd->add_option("file", info_path, "audio file (- reads standard input)")->required();

  try {
    std::vector<std::string> args = prepare_args(app, std::vector<std::string>(argv, argv + argc));
    args.erase(args.begin());
    std::reverse(args.begin(), args.end());  // CLI11 parses a reversed list
    app.parse(args);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ValidationError &e) {  // the option helpers' messages are whole
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitUsage;
  } catch (const CLI::ParseError &e) {
    std::fprintf(stderr, "ondrava-fx: %s (see --help)\n", e.what());
    return kExitUsage;
  } catch (const UsageError &e) {
    std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
    return kExitUsage;
  }

  try {
    if (demo_cmd->parsed()) return run_demo(demo);
    if (info_cmd->parsed()) return run_info(info_path);
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i]->parsed()) return run_effect(effects[i], *instances[i], jobs[i], quiet);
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
