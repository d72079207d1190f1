// ondrava-fx: running a chain of effects over a file, and over several files
// into a folder, several at once.
//
// A chain is one effect or several, each driven exactly as its own
// subcommand drives it: one Exe call per frame of its own length, the last
// frame padded with silence of which only the stream's own pairs go on, and
// its own tail. The steps run one after the other, frame by frame, in one
// process, and give the same samples as the pipe of the single commands.
//
// Before the first step: the part of the input asked for (--start,
// --duration), the rate conversion (--rate, libsoxr) and the input gain.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect.h"

namespace fx::run {

// A point in a file or a length, as sox's trim takes it: seconds ("12.5"),
// [h:]m:ss.s ("1:02.5"), or a count of sample pairs ("44100s").
struct Time {
  bool set = false;
  double seconds = 0;
  long long pairs = -1;  // a count of pairs; -1 when given in seconds
  std::string text;      // as given, for messages
  long long pairs_at(int rate_hz) const;
};
// Parses `s` into `t`; false when it is no time.
bool parse_time(const std::string &s, Time &t);

// One effect of a chain, configured by its options, with its frame length.
struct Step {
  const Registration *reg = nullptr;
  std::unique_ptr<Effect> effect;
  int frame = 0;
};

// What the command line asks of the run as a whole.
struct Options {
  std::string output_dir, format;
  double quality = -1;  // -1: the encoder's own
  bool strict = false, overwrite_input = false, quiet = false;
  int rate_hz = 0;  // --rate; 0 keeps the input's rate
  Time start, duration;
  double input_gain_db = 0;
  int jobs = 1;
};

// The rates every step of `chain` takes.
std::vector<int> chain_rates(const std::vector<Step> &chain);
// "eq", or "eq + reverb" for messages.
std::string chain_name(const std::vector<Step> &chain);

// What a run reports for the total of several.
struct Outcome {
  double seconds_in = 0;   // of the input read
  double seconds_out = 0;  // of the output written
};

// Runs `input` through `chain` into `output` (nothing for a chain that ends
// in an effect that writes no audio). Throws UsageError for what the command
// line got wrong, std::runtime_error for what went wrong on the way.
void run_one(std::vector<Step> &chain, const Options &opt, const std::string &input,
             const std::string &output, Outcome *outcome = nullptr);

// Runs one step over `pairs` sample pairs held in memory (the demo), frame by
// frame as run_one does, handing the output to `sink`. Returns the seconds
// spent inside the effect.
double run_memory(Step &step, const StreamInfo &info, const int16_t *stereo, long pairs,
                  const std::function<void(const int16_t *, long)> &sink);

// Runs each of `inputs` into opt.output_dir under its own name, each in a
// process of its own, opt.jobs at once; a file that fails stops none of the
// others. Prints a line per file and a total; returns the exit status (0
// when every file went through, else the highest status of those that did
// not). Throws UsageError, before anything is written, for names that clash
// or an output that would replace an input.
int run_many(std::vector<Step> &chain, const Options &opt, const std::vector<std::string> &inputs);

}  // namespace fx::run
