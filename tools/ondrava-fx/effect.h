// ondrava-fx: the interface between the audition tool's driver (main.cpp)
// and the effects it knows.
//
// Adding an effect takes one file, tools/ondrava-fx/fx_<name>.cpp (the build
// picks it up): a class derived from fx::Effect that
//   - adds its options in add_options() with the helpers below, so that every
//     refusal names the option and what it takes, and returns the named
//     lists its options use from lists() (shown by `<effect> --list`);
//   - declares the rates it takes in rates() and its frame limits;
//   - drives the library exactly as a host would: init and configuration in
//     start(), one Exe call per frame in process();
// and registers itself with
//   ONDRAVA_FX_REGISTER("name", "one line for --help", TheClass);
// The driver does the rest: reading and writing files (audio_io.h), --frame,
// --list, refusing rates the effect does not take, the tail, the summary and
// the demo. Effects and settings keep their names everywhere the effects are
// offered, so choose them with care.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fx {

// The rates the library has codes for; a rate's code is its index.
inline constexpr std::array<int, 7> kRatesHz = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
// The library's code for `hz`, or -1.
int rate_code(int hz);
// "48000, 44100 or 32000 Hz".
std::string rates_text(const std::vector<int> &rates_hz);

// What the driver knows about the stream before it starts an effect.
struct StreamInfo {
  int rate_hz;                  // one of the effect's rates()
  int rate_code;                // the library's sampling-rate code for rate_hz
  int frame;                    // values per frame, both channels
  std::FILE *report;            // for tables an effect prints: standard output, or
                                // standard error when the audio goes to standard output
  std::string input_name = {};  // the input as messages name it
  long long input_pairs = -1;   // sample pairs the input promises; -1 when unknown
  long long pairs_read = -1;    // in finish(): the sample pairs the input held
};

// The named values of a setting: the option takes a name or its number.
struct NamedValue {
  std::string name;
  int number;
  std::string about;  // a few words for --list
};
struct NamedList {
  std::string option;  // "--preset"
  std::string title;   // "presets"
  std::vector<NamedValue> values;
};

// Option helpers. Each refuses, with a usage error naming the option, the
// value and what it takes, anything outside its range, for example
// "--gains 1.5: band gains are whole dB from -6 to 6". `what` is the plural
// of what the values are, `unit` their unit ("" for plain numbers).
CLI::Option *add_whole(CLI::App &cmd, const std::string &name, int &value, int lo, int hi,
                       const std::string &what, const std::string &unit, const std::string &help);
// Exactly `count` whole numbers separated by commas.
CLI::Option *add_wholes(CLI::App &cmd, const std::string &name, std::vector<int> &values,
                        size_t count, int lo, int hi, const std::string &what,
                        const std::string &unit, const std::string &help);
CLI::Option *add_real(CLI::App &cmd, const std::string &name, double &value, double lo, double hi,
                      const std::string &what, const std::string &unit, const std::string &help);
// A value of `list`, by name or by number. `list` must outlive the parse.
CLI::Option *add_named(CLI::App &cmd, const NamedList &list, int &value, const std::string &help);
// One of `rates_hz`, in Hz.
CLI::Option *add_rate(CLI::App &cmd, const std::string &name, int &hz,
                      const std::vector<int> &rates_hz, const std::string &help);
// Whichever of `candidates` is close enough to `word` to be what was meant,
// or "".
std::string nearest(const std::string &word, const std::vector<std::string> &candidates);
// What an option made by the helpers above takes, in a few words ("whole dB
// from -9 to 9", "small, medium or large"), or "" for other options.
std::string takes_text(const CLI::Option &opt);
// Lets `opt` be given without its value, which is then `implicit`
// (`reverb --tail` alone is --tail 10); its help shows the value as optional.
CLI::Option *value_optional(CLI::Option *opt, const std::string &implicit);
// The value an option made by value_optional() takes alone, or "".
std::string implicit_value(const CLI::Option &opt);

class Effect {
 public:
  virtual ~Effect() = default;

  // Adds the effect's options to its subcommand, bound to members.
  virtual void add_options(CLI::App &cmd) = 0;
  // The named lists the options take, for --list and the help.
  virtual std::vector<NamedList> lists() const { return {}; }
  // Rates the effect takes, in Hz; the driver refuses a file at any other.
  virtual std::vector<int> rates() const { return {kRatesHz.begin(), kRatesHz.end()}; }
  // Frame sizes this effect accepts, in values of both channels.
  virtual int default_frame() const { return 2048; }
  virtual int max_frame() const { return 8192; }
  virtual int frame_multiple() const { return 2; }
  // False when the frame length changes nothing the effect does (the meter
  // analyses at its own refresh rate): its subcommand then takes no --frame.
  virtual bool frame_matters() const { return true; }
  // False for an effect that only reads audio (a meter): its subcommand takes
  // no output file, and process() need not write `out`.
  virtual bool writes_audio() const { return true; }
  // False while the effect draws on the terminal itself (the meter's
  // animation), where a progress bar would break into its picture.
  virtual bool progress_bar(const StreamInfo &) const { return true; }
  // Longest tail in seconds to render after the input ends, on silence,
  // stopping once the output's level has fallen below -60 dBFS (or to the
  // steady residue of the fixed-point arithmetic; the driver says how); 0 =
  // none.
  virtual double tail_seconds() const { return 0; }
  // The current settings in a few words, for the summary and the demo table.
  virtual std::string settings() const = 0;
  // Initialises and configures the module for the stream. Throws
  // std::runtime_error with a one-line message when the module refuses.
  virtual void start(const StreamInfo &info) = 0;
  // Processes one frame of info.frame values: `in` holds the host's input,
  // `out` receives the effect's output. Throws std::runtime_error on a
  // refusal code.
  virtual void process(int16_t *in, int16_t *out) = 0;
  // After the last frame, for what an effect reports at the end. The last
  // frame was padded with silence after the input's pairs_read pairs.
  virtual void finish(const StreamInfo &) {}
  // Run when the command line names no files: prints what the options asked
  // for that needs no input (3d --print-response) and returns true, or
  // returns false when there is nothing to do without input.
  virtual bool report_without_files(std::FILE *) { return false; }
  // The same at the rate the command line's --rate gives (0 when it gives
  // none); the driver calls this one.
  virtual bool report_without_files(std::FILE *out, int /*rate_hz*/) {
    return report_without_files(out);
  }
  // Settings rendered by the demo, each as the option words a user would
  // type after the subcommand (for example {"--preset", "rock"}).
  virtual std::vector<std::vector<std::string>> demo_settings() const = 0;
  // Rates the demo renders each of those settings at as well as its own, for
  // an effect that works differently at some rate; such a file's name ends
  // in its rate (clarity-1-44100.wav), beside input-44100.wav.
  virtual std::vector<int> demo_rates() const { return {}; }
  // What the effect does differently at some of its rates, in lines of text
  // for its --help, its --list and `ondrava-fx list`; empty when it works the
  // same at every rate.
  virtual std::string rate_note() const { return ""; }
  // Files the effect writes besides its audio output (the meter's picture),
  // which the driver keeps from replacing an input as it does the output.
  virtual std::vector<std::string> extra_outputs() const { return {}; }
};

struct Registration {
  std::string name;         // subcommand name
  std::string description;  // one line for --help
  std::function<std::unique_ptr<Effect>()> make;
};

// All registered effects, in name order.
std::vector<Registration> registered();

struct Registrar {
  explicit Registrar(Registration r);
};

}  // namespace fx

#define ONDRAVA_FX_CAT2(a, b) a##b
#define ONDRAVA_FX_CAT(a, b) ONDRAVA_FX_CAT2(a, b)
// ONDRAVA_FX_REGISTER("eq", "8-band equalizer", EqEffect);
#define ONDRAVA_FX_REGISTER(name, description, type)                    \
  static const ::fx::Registrar ONDRAVA_FX_CAT(fx_registrar_, __LINE__)( \
      ::fx::Registration{name, description, [] { return std::make_unique<type>(); }})
