// ondrava-fx: running chains of effects over files; see run.h.
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "audio_io.h"
#include "loudness.h"
#include "resample.h"

namespace fx::run {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Sink = std::function<void(const int16_t *, long)>;

std::string seconds_text(long long pairs, int rate) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f s", static_cast<double>(pairs) / rate);
  return s;
}

// A peak of 0 has no logarithm, so it gets its own text. Anything above -0.05 dB is printed as
// 0.0: a peak of 32767 is about -0.0003 dB, which would otherwise read "-0.0".
std::string dbfs(int peak) {
  if (peak == 0) return "-inf dBFS";
  char s[32];
  const double db = 20.0 * std::log10(peak / 32768.0);
  std::snprintf(s, sizeof s, "%.1f dBFS", db > -0.05 ? 0.0 : db);
  return s;
}

// "1 sample", "2 samples".
std::string count_of(long long n, const std::string &what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "1:02.50" for a position in the input.
std::string clock_text(long long pairs, int rate) {
  // Rounding to hundredths comes before the split into fields, so a carry reaches the minutes:
  // 59.999 s is 6000 hundredths and reads 1:00.00, not 0:60.00.
  const long long centis = std::llround(100.0 * static_cast<double>(pairs) / rate);
  char s[48];
  std::snprintf(s, sizeof s, "%lld:%02lld.%02lld", centis / 6000, centis / 100 % 60, centis % 100);
  return s;
}

// Progress on standard error, only for a terminal and only for long files of
// known length. clear() erases the bar before anything else is printed.
class Progress {
 public:
  // An unknown length comes as -1 and fails the ten-second test, so wherever the bar is shown
  // total_ is above zero and update() can divide by it.
  Progress(long long total, int rate, bool quiet)
      : total_(total), shown_(!quiet && total > 10LL * rate && isatty(STDERR_FILENO)) {}
  void update(long long done) {
    if (!shown_) return;
    // A tail can take the output past the expected total; the bar then stays at 100%.
    const int pct = static_cast<int>(100 * std::min(done, total_) / total_);
    // Redraws only when the whole percentage changes, however often blocks arrive.
    if (pct == last_) return;
    last_ = pct;
    const int width = 40, fill = pct * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(fill), '#').c_str(),
                 std::string(static_cast<size_t>(width - fill), ' ').c_str(), pct);
    std::fflush(stderr);
  }
  // Also ends the display for good: shown_ goes false, so later updates print nothing and the
  // destructor's second call has no bar to erase.
  void clear() {
    if (shown_ && last_ >= 0) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    last_ = -1;
    shown_ = false;
  }
  // When an exception leaves run_one, unwinding erases the bar before the handler prints its
  // message.
  ~Progress() { clear(); }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

 private:
  long long total_;
  bool shown_;
  int last_ = -1;
};

// When a tail has ended: once the output's level over the last 100 ms (each
// channel's RMS about its own mean there, so that a DC offset counts for
// nothing) is below -60 dBFS; or once it is below -50 dBFS and has not
// fallen by 3 dB over the last half second. That is the steady residue the
// fixed-point arithmetic of a feedback network leaves (near -60 dBFS in the
// reverb's large room), which never decays; the rooms themselves fall by
// 60 dB in at most 1.3 s.
class TailEnd {
 public:
  // At 48000 Hz the window is 4800 pairs and a level is stored every 480. The ring holds the
  // window's samples interleaved, two to a pair.
  explicit TailEnd(int rate_hz)
      : window_(std::max(1, rate_hz / 10)),
        step_(std::max(1, rate_hz / 100)),
        ring_(2 * static_cast<size_t>(window_)) {}
  // Takes one output pair at constant cost: the new sample enters the running sums and the one it
  // replaces in the ring, a window older, leaves them. The sums therefore always match the ring's
  // contents.
  void observe(const int16_t *pair) {
    const size_t at = 2 * static_cast<size_t>(count_ % window_);
    for (size_t ch = 0; ch < 2; ++ch) {
      const long long v = pair[ch], old = ring_[at + ch];
      sum_[ch] += v - old;
      squares_[ch] += v * v - old * old;
      ring_[at + ch] = static_cast<int16_t>(v);
    }
    ++count_;
    if (count_ % step_ == 0) {
      levels_[static_cast<size_t>(count_ / step_ % kHistory)] = level_db();
      ++levels_kept_;
    }
  }
  // Works from the level as of the latest pair, not the latest stored one. Before anything loud
  // has been observed the window is silence, so the answer is true at once.
  bool ended() const {
    const double now = level_db();
    if (now < kQuietDb) return true;
    // The comparison over half a second needs a full history; until then only the -60 dBFS test
    // can end the tail.
    if (levels_kept_ < kHistory) return false;
    // The slot after the newest is the oldest. With 100 levels stored the newest is in slot 100 %
    // 51 = 49, and slot 50 holds level number 50, taken 50 steps or half a second earlier.
    const double before = levels_[static_cast<size_t>((count_ / step_ + 1) % kHistory)];
    return now < kResidueDb && now > before - kFallDb;
  }

 private:
  static constexpr long long kHistory = 51;  // levels 10 ms apart over half a second
  static constexpr double kQuietDb = -60, kResidueDb = -50, kFallDb = 3;
  // The larger channel's RMS about its mean over the window, in dBFS.
  double level_db() const {
    // The variance is (w * squares - sum^2) / w^2. A constant 1000 over 4800 pairs gives 4800 *
    // 4.8e9 - (4.8e6)^2 = 0, which is how a DC offset drops out.
    const double w = static_cast<double>(window_);
    double worst = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
      // The window starts out as silence; w * squares - sum^2 is exact in 64 bits.
      const long long spread = window_ * squares_[ch] - sum_[ch] * sum_[ch];
      worst = std::max(worst, static_cast<double>(spread) / (w * w));
    }
    // The value is a power, hence 10 and not 20 times the logarithm. No spread at all gives minus
    // infinity, which ended() takes as quiet.
    return worst > 0 ? 10 * std::log10(worst / (32768.0 * 32768.0)) : -INFINITY;
  }

  // In pairs. Declared ahead of ring_, whose size is computed from window_ during construction.
  long long window_, step_;
  std::vector<int16_t> ring_;
  // Both only grow; the positions in ring_ and levels_ are their remainders.
  long long count_ = 0, levels_kept_ = 0;
  std::array<long long, 2> sum_{}, squares_{};
  std::array<double, kHistory> levels_{};
};

// One step of a chain: its effect, frames of its own length, and its tail.
class Stage {
 public:
  // Keeps a reference to the step's effect, so the step must outlive the stage. info.frame counts
  // single samples, so a frame holds half as many pairs.
  Stage(Step &step, const StreamInfo &info, Sink sink)
      : effect_(*step.effect),
        info_(info),
        half_(info.frame / 2),
        in_(static_cast<size_t>(info.frame)),
        out_(in_.size()),
        tail_max_(std::llround(effect_.tail_seconds() * info.rate_hz)),
        sink_(std::move(sink)) {
    // The detector exists only for an effect with a tail; emit() and tail_over() rely on that.
    if (tail_max_ > 0) tail_end_.emplace(info.rate_hz);
  }
  void start() { effect_.start(info_); }
  // Cuts blocks of any length into the effect's frames and keeps the rest for the next call. With
  // frames of 256 pairs, a push of 600 processes two frames and leaves 88 pairs in in_.
  void push(const int16_t *p, long pairs) {
    while (pairs > 0) {
      const long take = std::min(pairs, half_ - fill_);
      std::copy_n(p, 2 * take, in_.begin() + 2 * fill_);
      fill_ += take;
      received_ += take;
      p += 2 * take;
      pairs -= take;
      if (fill_ == half_) {
        process();
        emit(0, half_);
        fill_ = 0;
      }
    }
  }
  // After the last pair: the last frame, padded with silence, then the tail.
  void end() {
    // Without a tail, an empty buffer means nothing is owed. With one, a frame of pure silence is
    // processed even when the input ended on a frame boundary, to bring out the start of the tail.
    if (fill_ > 0 || tail_max_ > 0) {
      std::fill(in_.begin() + 2 * fill_, in_.end(), int16_t{0});
      process();
      // Only the pairs that answer real input go out here; what the effect made of the padding
      // belongs to the tail and is counted as such below.
      emit(0, fill_);
      // The tail: the padding of that frame, then frames of silence.
      for (long from = fill_; tail_max_ > 0;) {
        // Walks the frame pair by pair, so the tail can stop inside a frame at the very pair where
        // the limit or the detector says so.
        long j = from;
        for (; j < half_ && !tail_over(); ++j) {
          tail_end_->observe(out_.data() + 2 * j);
          ++tail_pairs_;
        }
        // Goes straight to the sink and not through emit(), which would show the detector the same
        // pairs twice.
        if (j > from) sink_(out_.data() + 2 * from, j - from);
        // The second test catches a tail that ends exactly with the frame, which saves processing
        // another one.
        if (j < half_ || tail_over()) break;
        std::fill(in_.begin(), in_.end(), int16_t{0});
        process();
        from = 0;
      }
      fill_ = 0;
    }
    // The effect is told how many pairs this stage received. For a later step that includes the
    // tails of the steps before it, since they arrive through push().
    StreamInfo done = info_;
    done.pairs_read = received_;
    effect_.finish(done);
  }
  long long tail_pairs() const { return tail_pairs_; }
  double wall() const { return wall_; }
  std::string settings() const { return effect_.settings(); }

 private:
  // Times the effect alone. The sink, which may run the following stages, is called outside this
  // span, so the wall times of several stages can be added without counting anything twice.
  void process() {
    const auto t0 = Clock::now();
    effect_.process(in_.data(), out_.data());
    wall_ += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  void emit(long from, long pairs) {
    if (pairs <= 0) return;
    // The detector also follows the ordinary output, so that at the start of the tail its window
    // already holds the sound that leads into it.
    if (tail_end_)
      for (long j = from; j < from + pairs; ++j) tail_end_->observe(out_.data() + 2 * j);
    sink_(out_.data() + 2 * from, pairs);
  }
  // The order matters: with no tail both counts are 0, the first test is true and the empty
  // tail_end_ is not touched.
  bool tail_over() const { return tail_pairs_ >= tail_max_ || tail_end_->ended(); }

  Effect &effect_;
  StreamInfo info_;
  long half_;
  std::vector<int16_t> in_, out_;
  // Pairs waiting in in_, below half_ between calls.
  long fill_ = 0;
  long long received_ = 0, tail_max_, tail_pairs_ = 0;
  std::optional<TailEnd> tail_end_;
  Sink sink_;
  double wall_ = 0;
};

// 16 bits from a value in 16-bit units, rounded to nearest (halves upward)
// and clipped; counts what was clipped.
int16_t round_to_16(double v, long long &clipped) {
  // 2.5 becomes 3 and -2.5 becomes -2. 32767.4 still rounds to 32767 and is not counted, while
  // 32767.5 rounds to 32768 and is clipped.
  const double r = std::floor(v + 0.5);
  if (r > 32767 || r < -32768) {
    ++clipped;
    return static_cast<int16_t>(r > 0 ? 32767 : -32768);
  }
  return static_cast<int16_t>(r);
}

// What the first step takes: the input's part asked for, converted to the
// effects' rate, with the input gain.
class Source {
 public:
  // The gain is an amplitude factor: -6 dB gives about 0.501. `limit` counts pairs at the input's
  // own rate, before conversion, and -1 means no limit.
  Source(io::Reader &in, long long limit, int to_hz, double gain_db)
      : in_(in), left_(limit), gain_(std::pow(10.0, gain_db / 20.0)), scaled_(gain_db != 0) {
    if (to_hz != in.info().rate_hz) resampler_.emplace(in.info().rate_hz, to_hz);
  }
  // Up to `want` pairs; fewer only at the end.
  long pull(int16_t *dst, long want) {
    if (!resampler_) {
      const long got = read(dst, want);
      // With a gain of 0 dB and no conversion the samples pass through unchanged, with no rounding
      // step.
      if (scaled_)
        for (long i = 0; i < 2 * got; ++i) dst[i] = round_to_16(dst[i] * gain_, clipped_);
      return got;
    }
    // Converts chunk by chunk until the request can be met or the input is used up. used_ does not
    // exceed the size of converted_, so the unsigned difference cannot wrap.
    while (converted_.size() - used_ < 2 * static_cast<size_t>(want) && !drained_) {
      // Drops what was already handed out before more is appended, so the buffer does not grow
      // with the length of the file.
      converted_.erase(converted_.begin(), converted_.begin() + static_cast<long>(used_));
      used_ = 0;
      chunk_.resize(2 * kChunk);
      const long got = read(chunk_.data(), kChunk);
      resampler_->convert(chunk_.data(), got, converted_);
      // read() comes back short only at the end, so this is the moment to flush the filter. If the
      // input ends on a chunk boundary, got is 0 and the convert() above has already ended the
      // stream; the second call then returns at once.
      if (got < kChunk) {
        resampler_->convert(nullptr, 0, converted_);
        drained_ = true;
      }
    }
    const long got = static_cast<long>(std::min<size_t>(want, (converted_.size() - used_) / 2));
    // Scale, gain and rounding are one step, so a converted sample is rounded once. Values the
    // filter pushed beyond full scale are clipped and counted here.
    for (long i = 0; i < 2 * got; ++i)
      dst[i] = round_to_16(converted_[used_ + static_cast<size_t>(i)] * 32768.0 * gain_, clipped_);
    used_ += 2 * static_cast<size_t>(got);
    return got;
  }
  long long clipped() const { return clipped_; }
  bool converting() const { return resampler_.has_value(); }

 private:
  static constexpr long kChunk = 4096;
  long read(int16_t *dst, long want) {
    // The limit is applied before reading, so pairs past it are not taken from the reader.
    if (left_ >= 0) want = static_cast<long>(std::min<long long>(want, left_));
    // Repeats short reads until the request is met, which lets pull() and its callers take a short
    // count as the end of the input.
    long got = 0, n;
    while (got < want && (n = in_.read_stereo(dst + 2 * got, want - got)) > 0) got += n;
    if (left_ >= 0) left_ -= got;
    return got;
  }

  io::Reader &in_;
  long long left_;  // pairs still to read; -1 to the end
  double gain_;
  bool scaled_;
  long long clipped_ = 0;
  std::optional<Resampler> resampler_;
  std::vector<int16_t> chunk_;
  // Converted samples, interleaved, with 1.0 for full scale; the first used_ of them, counted
  // singly, have been handed out.
  std::vector<double> converted_;
  size_t used_ = 0;
  // Set once the filter has been flushed; after that only what is left in converted_ remains.
  bool drained_ = false;
};

bool takes(const std::vector<int> &rates, int hz) {
  return rate_code(hz) >= 0 && std::find(rates.begin(), rates.end(), hz) != rates.end();
}

// The rate of `rates` nearest `hz` (the higher of two as near).
int nearest_rate(const std::vector<int> &rates, int hz) {
  // `rates` must not be empty.
  int best = rates.front();
  for (int r : rates) {
    const long d = std::labs(static_cast<long>(r) - hz),
               b = std::labs(static_cast<long>(best) - hz);
    // For 40000 Hz between 32000 and 48000 both are 8000 away, and 48000 wins.
    if (d < b || (d == b && r > best)) best = r;
  }
  return best;
}

// The output's own and other files as the input: refused unless asked for.
void check_not_input(const std::string &input, const std::string &output, bool allowed,
                     const std::string &what) {
  // For an effect's extra files `allowed` is false, so permission to replace the input does not
  // extend to them.
  if (!io::same_file(input, output)) return;
  if (!allowed)
    throw UsageError(io::display_name(output, true) + ": is the input file; choose another " +
                     what +
                     (what == "output" ? ", or --overwrite-input to replace the input" : ""));
  // Reached when replacing the input is allowed: standard output is refused even then.
  if (output == "-")
    throw UsageError(
        "standard output is the input file, which cannot be overwritten while it is read");
}

}  // namespace

// A count of pairs holds at whatever rate; only a time in seconds depends on it. 1.5 s at 44100 Hz
// is 66150 pairs.
long long Time::pairs_at(int rate_hz) const {
  return pairs >= 0 ? pairs : std::llround(seconds * rate_hz);
}

// Accepts a count of pairs, such as 48000s, or a time in seconds, minutes or hours. `t` is written
// only on success, so a refused text leaves the caller's value as it was.
bool parse_time(const std::string &s, Time &t) {
  if (s.empty()) return false;
  Time r;
  r.set = true;
  r.text = s;
  if (s.back() == 's' && s.size() > 1 &&
      std::all_of(s.begin(), s.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
    // strtoll stops at the final s. A text such as 1.5s is not all digits, falls through to the
    // fields below and is refused there for its letter.
    r.pairs = std::strtoll(s.c_str(), nullptr, 10);
    t = r;
    return true;
  }
  // [[h:]m:]s.s, each field after the first below 60.
  double total = 0;
  size_t start = 0;
  int fields = 0;
  for (;;) {
    const size_t colon = s.find(':', start);
    // In the last field colon is npos; the length is then huge and substr cuts it at the end of
    // the text.
    const std::string field = s.substr(start, colon - start);
    const bool last = colon == std::string::npos;
    // The character test comes first because strtod would also take signs, exponents, hexadecimal
    // and words such as inf.
    if (field.empty() ||
        field.find_first_not_of(last ? "0123456789." : "0123456789") != std::string::npos)
      return false;
    char *end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // Refuses what passes the character test but is no number, such as 1.2.3, where strtod stops
    // at the second point.
    if (end != field.c_str() + field.size()) return false;
    // The first field is free of the limit, so 90:00 is valid and means 5400 s.
    if (fields > 0 && v >= 60) return false;
    // 1:02:03.5 runs through 1, 62 and 3723.5.
    total = total * 60 + v;
    ++fields;
    if (last) break;
    if (fields == 3) return false;
    start = colon + 1;
  }
  r.seconds = total;
  t = r;
  return true;
}

std::vector<int> chain_rates(const std::vector<Step> &chain) {
  // Starts from all known rates and strikes out what a step does not take. The order is kept, and
  // the result is empty when the steps have no rate in common.
  std::vector<int> rates(kRatesHz.begin(), kRatesHz.end());
  for (const Step &s : chain) {
    const auto own = s.effect->rates();
    std::erase_if(rates, [&](int r) { return std::find(own.begin(), own.end(), r) == own.end(); });
  }
  return rates;
}

std::string chain_name(const std::vector<Step> &chain) {
  std::string s;
  for (const Step &step : chain) s += (s.empty() ? "" : " + ") + step.reg->name;
  return s;
}

// Runs one file through the chain: names are checked first, then the input's format and range,
// then the stages are linked and fed. Errors are thrown, and the output is committed only after
// the last of the checks, so a run that fails before that leaves it uncommitted. `outcome` may be
// null.
void run_one(std::vector<Step> &chain, const Options &opt, const std::string &input,
             const std::string &output, Outcome *outcome) {
  Effect &last = *chain.back().effect;
  // The last step alone decides whether audio is written; a chain that ends in a reader such as
  // the meter needs no output name.
  const bool writes = last.writes_audio();
  io::Container container = io::Container::wav;
  if (writes) {
    if (output.empty()) throw UsageError("the output file is required (- for standard output)");
    container = io::container_for(output, opt.format);
    if (opt.quality >= 0 && !io::is_lossy(container))
      throw UsageError(std::string("--quality: ") + io::container_word(container) +
                       " is lossless; --quality is for ogg, opus and mp3");
    check_not_input(input, output, opt.overwrite_input, "output");
  }
  for (const Step &s : chain)
    for (const std::string &extra : s.effect->extra_outputs())
      check_not_input(input, extra, false, "file");

  io::Reader in(input);
  const io::InputInfo &src = in.info();
  if (src.channels != 1 && src.channels != 2)
    throw std::runtime_error(in.name() + ": unsupported channel count " +
                             std::to_string(src.channels) + " (mono or stereo)");
  const std::vector<int> rates = chain_rates(chain);
  const int rate = opt.rate_hz > 0 ? opt.rate_hz : src.rate_hz;
  if (opt.rate_hz == 0 && !takes(rates, rate)) {
    std::string why = in.name() + ": " + std::to_string(src.rate_hz) + " Hz: " + chain_name(chain) +
                      (chain.size() > 1 ? " take " : " takes ") + rates_text(rates);
    if (!rates.empty())
      why += "; --rate " + std::to_string(nearest_rate(rates, src.rate_hz)) +
             " converts to the nearest";
    throw std::runtime_error(why);
  }
  if (writes && io::writable_rates(container, {rate}).empty())
    throw UsageError(io::display_name(output, true) + ": Opus takes 48000, 24000, 16000 or " +
                     "8000 Hz, not " + std::to_string(rate) + "; --rate " +
                     std::to_string(nearest_rate(io::writable_rates(container, rates), rate)) +
                     " converts");

  // The part of the input asked for, checked against what a file holds
  // before anything is written.
  const long long start = opt.start.set ? opt.start.pairs_at(src.rate_hz) : 0;
  // Start and duration are positions in the input, so they are counted at its own rate even when
  // it is converted.
  const long long limit = opt.duration.set ? opt.duration.pairs_at(src.rate_hz) : -1;
  const long long held = src.held;
  // Only possible when the amount held is known; otherwise skip_to() below finds the end by
  // failing to reach the start.
  if (start > 0 && held >= 0 && start >= held)
    throw std::runtime_error("--start " + opt.start.text + ": " + in.name() + " ends at " +
                             clock_text(held, src.rate_hz));
  if (opt.strict && held >= 0 && src.frames > held) {
    // A truncated file is refused only if the part asked for reaches the gap. With 1000000 pairs
    // promised, 600000 held and a duration of 500000 from the start, the run goes ahead.
    const long long needed = limit < 0 ? src.frames : std::min(src.frames, start + limit);
    if (needed > held)
      throw std::runtime_error(
          in.name() + ": truncated: the header promises " + std::to_string(src.frames) +
          " sample pairs (" + seconds_text(src.frames, src.rate_hz) + "), the file holds " +
          std::to_string(held) + " (" + seconds_text(held, src.rate_hz) + ") (--strict)");
  }
  if (!in.skip_to(start))
    throw std::runtime_error("--start " + opt.start.text + ": " + in.name() + " ends at " +
                             clock_text(in.pairs_read(), src.rate_hz));

  // The length ahead, where it is known: what a stream's header says.
  const bool converting = rate != src.rate_hz;
  const bool tails = std::any_of(chain.begin(), chain.end(),
                                 [](const Step &s) { return s.effect->tail_seconds() > 0; });
  long long ahead = held >= 0 ? held : src.frames;
  if (ahead >= 0) {
    ahead = std::max(0LL, ahead - start);
    if (limit >= 0) ahead = std::min(ahead, limit);
  }
  // An estimate for the bar and for the effects: 441000 pairs at 44100 Hz become 480000 at 48000.
  // -1 stays the mark for an unknown length.
  const long long ahead_at_rate =
      ahead < 0    ? -1
      : converting ? std::llround(static_cast<double>(ahead) * rate / src.rate_hz)
                   : ahead;

  // With audio on standard output, the effects' reports move to standard error so that they do not
  // mix with the samples.
  std::FILE *report = writes && output == "-" ? stderr : stdout;
  std::optional<io::Writer> out;
  // The writer gets a length only when output and input match pair for pair. After a conversion
  // the count is only an estimate, and a tail ends where its level says.
  if (writes) out.emplace(output, rate, container, converting || tails ? -1 : ahead, opt.quality);

  Progress progress(ahead_at_rate, rate,
                    opt.quiet || !last.progress_bar(StreamInfo{.rate_hz = rate,
                                                               .rate_code = rate_code(rate),
                                                               .frame = chain.back().frame,
                                                               .report = report}));
  // loud_in measures what the first step receives, after conversion and input gain.
  Loudness loud_in(rate), loud_out(rate);
  long long peak = 0, full_scale = 0, written = 0;
  std::vector<std::unique_ptr<Stage>> stages(chain.size());
  // Built from last to first, because each sink needs a pointer to the stage that follows. The
  // stages live behind unique_ptr, so those pointers stay good.
  for (size_t k = chain.size(); k-- > 0;) {
    Sink sink;
    if (k + 1 < chain.size()) {
      Stage *next = stages[k + 1].get();
      // What an effect that writes no audio (the meter) reads, for the summary.
      const bool into_reader = !writes && k + 2 == chain.size();
      // `next` and `into_reader` belong to this turn of the loop and are captured by value;
      // loud_out outlives the stages' work and is captured by reference.
      sink = [next, into_reader, &loud_out](const int16_t *p, long n) {
        if (into_reader) loud_out.add(p, n);
        next->push(p, n);
      };
    } else {
      sink = [&](const int16_t *p, long n) {
        if (!writes) return;
        for (long i = 0; i < 2 * n; ++i) {
          // Widened to int first, since the magnitude of -32768 does not fit 16 bits. The peak can
          // thus reach 32768, exactly 0 dBFS.
          peak = std::max<long long>(peak, std::abs(static_cast<int>(p[i])));
          if (p[i] == 32767 || p[i] == -32768) ++full_scale;
        }
        loud_out.add(p, n);
        out->write(p, n);
        written += n;
        progress.update(written);
      };
    }
    const StreamInfo info{.rate_hz = rate,
                          .rate_code = rate_code(rate),
                          .frame = chain[k].frame,
                          .report = report,
                          .input_name = in.name(),
                          .input_pairs = ahead_at_rate};
    stages[k] = std::make_unique<Stage>(chain[k], info, std::move(sink));
  }
  // All stages start before any audio moves, because a single push into the first can run through
  // the whole chain.
  for (auto &s : stages) s->start();

  Source source(in, limit, rate, opt.input_gain_db);
  std::vector<int16_t> chunk(2 * 4096);
  long long fed = 0;
  // A pull shorter than 4096 marks the end. An input that is an exact multiple costs one more turn
  // with got at 0, which push() ignores.
  for (long got = 4096; got == 4096;) {
    got = source.pull(chunk.data(), 4096);
    loud_in.add(chunk.data(), got);
    stages.front()->push(chunk.data(), got);
    fed += got;
    if (!writes) progress.update(fed);
  }
  // From first to last: ending a stage pushes its remaining frame and tail into the next, which
  // must still be open to take them.
  for (auto &s : stages) s->end();
  progress.clear();

  // Asked only now, when the input has been read. Under --strict the throw comes before commit().
  const std::string shortfall = in.shortfall();
  if (!shortfall.empty()) {
    if (opt.strict) throw std::runtime_error(in.name() + ": " + shortfall + " (--strict)");
    std::fprintf(stderr, "ondrava-fx: %s: %s\n", in.name().c_str(), shortfall.c_str());
  }
  if (out) out->commit();

  const std::string out_name = io::display_name(output, true);
  // Without a positive gain, clipping in a converted file comes from the filter's overshoot near
  // full scale, so the message names the conversion; otherwise it names the gain.
  if (source.clipped() > 0)
    std::fprintf(
        stderr, "ondrava-fx: %s: %s clipped by %s before the effect%s\n", in.name().c_str(),
        count_of(source.clipped(), "sample").c_str(),
        source.converting() && opt.input_gain_db <= 0 ? "the rate conversion" : "--input-gain",
        opt.input_gain_db <= 0 ? " (--input-gain -1 leaves headroom)" : "");
  if (full_scale > 0)
    std::fprintf(stderr,
                 "ondrava-fx: %s: %s at full scale (clipping); a negative --input-gain "
                 "leaves headroom\n",
                 out_name.c_str(), count_of(full_scale, "sample").c_str());

  long long tail = 0;
  double wall = 0;
  std::string settings;
  for (const auto &s : stages) {
    tail += s->tail_pairs();
    wall += s->wall();
    settings += (settings.empty() ? "" : " + ") + s->settings();
  }
  // Filled in before the quiet return below, so run_many gets its figures either way.
  if (outcome != nullptr) {
    outcome->seconds_in = static_cast<double>(in.pairs_read()) / src.rate_hz;
    outcome->seconds_out = static_cast<double>(written) / rate;
  }
  if (opt.quiet) return;
  std::string what = seconds_text(in.pairs_read(), src.rate_hz);
  if (!shortfall.empty()) what += " read (" + shortfall.substr(0, shortfall.find(':')) + ")";
  std::string from;
  if (start > 0) from = "from " + clock_text(start, src.rate_hz);
  if (converting)
    from += (from.empty() ? "" : ", ") + std::to_string(src.rate_hz) + " -> " +
            std::to_string(rate) + " Hz";
  if (opt.input_gain_db != 0) {
    char g[32];
    std::snprintf(g, sizeof g, "%+.1f dB", opt.input_gain_db);
    from += (from.empty() ? "" : ", ") + std::string(g);
  }
  if (!from.empty()) what += " (" + from + ")";
  if (tail > 0) what += " + " + seconds_text(tail, rate) + " of tail";
  std::string line = in.name() + (writes ? " -> " + out_name : "") + ": " + settings + ", " + what;
  if (writes) {
    line += ", " + lufs_text(loud_in.lufs()) + " -> " + lufs_text(loud_out.lufs()) +
            ", true peak " + dbtp_text(loud_in.true_peak_db()) + " -> " +
            dbtp_text(loud_out.true_peak_db()) + ", peak " + dbfs(static_cast<int>(peak)) + ", " +
            count_of(full_scale, "sample") + " at full scale";
  } else {
    // With several steps, the sink in front of the last one filled loud_out; a single step read
    // the source directly, which loud_in measured.
    const Loudness &read = chain.size() > 1 ? loud_out : loud_in;  // what the last step read
    line += ", " + lufs_text(read.lufs()) + ", true peak " + dbtp_text(read.true_peak_db());
  }
  char speed[48];
  // Output audio, tail included, against the time spent inside the effects; reading, converting
  // and writing are not in the figure.
  const double audio = static_cast<double>(writes ? written : fed) / rate;
  std::snprintf(speed, sizeof speed, "%.0fx realtime", wall > 0 ? audio / wall : 0.0);
  std::fprintf(stderr, "%s, %s\n", line.c_str(), speed);
}

// Runs one step over samples in memory, tail included, and returns the seconds spent in the
// effect. The sink is given pointers into the stage's own buffer, which the next frame overwrites,
// so it must use or copy the samples before it returns.
double run_memory(Step &step, const StreamInfo &info, const int16_t *stereo, long pairs,
                  const std::function<void(const int16_t *, long)> &sink) {
  Stage stage(step, info, sink);
  stage.start();
  stage.push(stereo, pairs);
  stage.end();
  return stage.wall();
}

// ---- Several files

namespace {

// The children running, for a signal to reach them as well.
constexpr int kMaxJobs = 256;
// Process numbers by slot, 0 for a free one. A fixed global array, because the signal handler can
// walk it without locks or allocation.
volatile pid_t g_children[kMaxJobs];

// Passes the signal on and leaves with the shell's convention for a signal, 130 for SIGINT. _exit
// is used because exit() may not be called from a handler.
extern "C" void stop_children_and_exit(int sig) {
  for (volatile pid_t &pid : g_children)
    if (pid > 0) kill(pid, sig);
  _exit(128 + sig);
}

void forward_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal already ignored stays ignored, as SIGHUP is under nohup.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = stop_children_and_exit;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// `index` is the place in the inputs and in the shared results; `slot` is the place in g_children,
// which is reused as children end.
struct Child {
  pid_t pid = -1;
  size_t index = 0;
  int slot = 0;
  int out_fd = -1, err_fd = -1;  // when their output is gathered
  std::string out, err;
};

// What each child reports back, in memory the parent shares.
struct Shared {
  // The child writes the outcome, the parent the status. After fork ordinary memory is separate,
  // so an outcome stored there would not reach the parent.
  Outcome outcome;
  int status;
};

// Reads once per call, since poll() promises only that one read will not block. End of file or a
// real error closes the descriptor and sets it to -1, which wait_one() takes as finished; an
// interrupted read is tried again next round.
void drain(int &fd, std::string &into) {
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

// Runs each input in a process of its own, at most `jobs` at a time. Each child has its own copy
// of the chain, so no effect carries state from one file to the next. Returns the highest exit
// status: 0 if all went well, 1 or 2 for a failed run, 128 plus the signal for a killed one.
int run_many(std::vector<Step> &chain, const Options &opt, const std::vector<std::string> &inputs) {
  if (inputs.empty()) throw UsageError("--output-dir: the input files are required");
  const fs::path dir = opt.output_dir;
  std::vector<std::string> outputs;
  std::map<std::string, std::string> taken;  // output -> the input that goes there
  for (const std::string &input : inputs) {
    if (input == "-")
      throw UsageError("--output-dir: standard input has no name to write under; name the files");
    fs::path name = fs::path(input).filename();
    if (name.empty() || name == "." || name == "..")
      throw UsageError(input + ": no file name to write under in " + opt.output_dir);
    io::Container c;
    if (!opt.format.empty()) {
      // With one format for all, song.wav and song.flac get the same output name; the map below
      // catches that.
      name.replace_extension(io::container_extension(io::container_for("", opt.format)));
    } else if (!io::container_of_extension(input, c)) {
      throw UsageError(input + ": no output format for " +
                       (name.has_extension() ? name.extension().string() : "a name without one") +
                       " (--format chooses one for the outputs)");
    }
    const std::string output = (dir / name).string();
    // emplace leaves an existing entry alone, so it->second is still the earlier input when two
    // collide.
    const auto [it, fresh] = taken.emplace(output, input);
    if (!fresh)
      throw UsageError(it->second + " and " + input + " would both be written to " + output +
                       "; nothing was written");
    if (!opt.overwrite_input && io::same_file(input, output))
      throw UsageError(output +
                       ": is the input file; choose another --output-dir, or "
                       "--overwrite-input to replace the inputs");
    outputs.push_back(output);
  }
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
    throw UsageError("--output-dir " + opt.output_dir + ": is not a folder");
  fs::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error("--output-dir " + opt.output_dir + ": cannot create: " + ec.message());

  // The upper bound is the size of g_children.
  const size_t jobs = static_cast<size_t>(std::clamp(opt.jobs, 1, kMaxJobs));
  // Gathered children write to pipes, so Progress finds no terminal there and draws no bar.
  const bool gather = jobs > 1;  // several at once: each file's lines together
  // Mapped before the first fork so that all children share it. The length is not zero, because an
  // empty list was refused at the top.
  void *mem = mmap(nullptr, sizeof(Shared) * inputs.size(), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) throw std::runtime_error("cannot share memory with the file runs");
  auto *shared = static_cast<Shared *>(mem);
  for (size_t i = 0; i < inputs.size(); ++i) shared[i] = Shared{{}, -1};
  forward_signals();

  const auto t0 = Clock::now();
  std::vector<Child> running;
  std::vector<int> free_slots;
  // Pushed in descending order so that slot 0 is taken first. There are as many slots as jobs, so
  // one is free whenever fewer are running.
  for (int s = static_cast<int>(jobs); s-- > 0;) free_slots.push_back(s);
  int worst = 0;
  size_t failed = 0;
  const auto finish = [&](Child &c) {
    int st = 0;
    while (waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
    }
    // Cleared once the child is reaped, because the system may then give its number to another
    // process, which must not get our signals.
    g_children[c.slot] = 0;
    free_slots.push_back(c.slot);
    // A child's text is printed in one piece when it ends, so files appear in the order they
    // finish, not the order they were named.
    std::fputs(c.out.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(c.err.c_str(), stderr);
    const int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    shared[c.index].status = status;
    if (status != 0) {
      ++failed;
      worst = std::max(worst, status);
    }
  };
  // Waits for one child to end (gathering what the others print meanwhile).
  const auto wait_one = [&] {
    for (;;) {
      // One at a time there is nothing to gather, so waiting on the only child is enough.
      if (!gather) {
        finish(running.front());
        running.erase(running.begin());
        return;
      }
      // Both pipes at their end means the child has closed its side, so the waitpid() in finish()
      // has little left to wait for.
      for (size_t k = 0; k < running.size(); ++k) {
        if (running[k].out_fd < 0 && running[k].err_fd < 0) {
          finish(running[k]);
          running.erase(running.begin() + static_cast<long>(k));
          return;
        }
      }
      // Rebuilt each round, since descriptors close as children end. The pointers in `where` hold
      // because `running` does not change during the round.
      std::vector<pollfd> fds;
      std::vector<std::pair<int *, std::string *>> where;
      for (Child &c : running) {
        if (c.out_fd >= 0) {
          fds.push_back({c.out_fd, POLLIN, 0});
          where.emplace_back(&c.out_fd, &c.out);
        }
        if (c.err_fd >= 0) {
          fds.push_back({c.err_fd, POLLIN, 0});
          where.emplace_back(&c.err_fd, &c.err);
        }
      }
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
        throw std::runtime_error("cannot follow the file runs");
      // Any event counts, not only POLLIN: a hang-up may come alone, and the read in drain() then
      // finds the end. After an interrupted poll revents is still 0 everywhere.
      for (size_t k = 0; k < fds.size(); ++k)
        if (fds[k].revents != 0) drain(*where[k].first, *where[k].second);
    }
  };

  for (size_t i = 0; i < inputs.size(); ++i) {
    if (running.size() == jobs) wait_one();
    Child c;
    c.index = i;
    c.slot = free_slots.back();
    free_slots.pop_back();
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if (gather && (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0))
      throw std::runtime_error("cannot start the file runs");
    // Text still in the stdio buffers would be copied by fork and printed by both processes.
    std::fflush(nullptr);
    c.pid = fork();
    if (c.pid < 0) throw std::runtime_error("cannot start the file runs");
    if (c.pid == 0) {
      io::install_signal_cleanup();  // the child's own temporary files
      if (gather) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
      }
      int status = 0;
      // No exception may leave this block, or the child would go on running the parent's code.
      try {
        Options one = opt;
        one.output_dir.clear();
        run_one(chain, one, inputs[i], outputs[i], &shared[i].outcome);
      } catch (const UsageError &e) {
        std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
        status = 2;
      } catch (const std::exception &e) {
        std::fprintf(stderr, "ondrava-fx: %s\n", e.what());
        status = 1;
      }
      // _exit skips the stdio flush, so it is done by hand; it also skips the exit handlers and
      // destructors inherited from the parent.
      std::fflush(nullptr);
      _exit(status);
    }
    g_children[c.slot] = c.pid;
    if (gather) {
      // The parent must drop its copies of the write ends: while one is open, here or inherited by
      // a later child, the pipe does not reach its end and wait_one() would wait forever.
      close(out_pipe[1]);
      close(err_pipe[1]);
      c.out_fd = out_pipe[0];
      c.err_fd = err_pipe[0];
    }
    running.push_back(std::move(c));
  }
  while (!running.empty()) wait_one();

  if (!opt.quiet) {
    double in_s = 0;
    // Only successful files count towards the audio total.
    for (size_t i = 0; i < inputs.size(); ++i)
      if (shared[i].status == 0) in_s += shared[i].outcome.seconds_in;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fprintf(stderr,
                 "ondrava-fx: %s into %s: %zu written, %zu failed; %.2f s of audio in "
                 "%.2f s (%zu at once)\n",
                 count_of(static_cast<long long>(inputs.size()), "file").c_str(),
                 opt.output_dir.c_str(), inputs.size() - failed, failed, in_s, wall, jobs);
  }
  munmap(mem, sizeof(Shared) * inputs.size());
  return worst;
}

}  // namespace fx::run
