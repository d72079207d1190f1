// ondrava-fx: the interface between the audition tool's driver and the
// effects it knows. Each effect lives in its own fx_<family>.cpp, registers
// itself with ONDRAVA_FX_REGISTER, and drives the library exactly as a host
// would: init and configuration in start(), one Exe call per frame.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fx {

// What the driver knows about the stream before it starts an effect.
struct StreamInfo {
  int rate_hz;    // 48000, 44100, 32000, 24000, 22050, 16000 or 8000
  int rate_code;  // the library's sampling-rate code for rate_hz (0..6)
  int frame;      // values per frame, both channels (even)
};

class Effect {
 public:
  virtual ~Effect() = default;

  // Adds the effect's options to its subcommand, bound to members.
  virtual void add_options(CLI::App &cmd) = 0;
  // Frame sizes this effect accepts, in values of both channels.
  virtual int default_frame() const { return 2048; }
  virtual int max_frame() const { return 8192; }
  virtual int frame_multiple() const { return 2; }
  // The current settings in a few words, for the summary and the demo table.
  virtual std::string settings() const = 0;
  // Initialises and configures the module for the stream. Throws
  // std::runtime_error with a one-line message when the module refuses.
  virtual void start(const StreamInfo &info) = 0;
  // Processes one frame of info.frame values: `in` holds the host's input,
  // `out` receives the effect's output. Throws std::runtime_error on a
  // refusal code.
  virtual void process(int16_t *in, int16_t *out) = 0;
  // Settings rendered by the demo, each as the option words a user would
  // type after the subcommand (for example {"--preset", "3"}).
  virtual std::vector<std::vector<std::string>> demo_settings() const = 0;
  // Optional extra output for `ondrava-fx <effect> --describe`-like needs:
  // effects may add their own flags in add_options and print in start().
};

struct Registration {
  std::string name;         // subcommand name
  std::string description;  // one line for --help
  std::function<std::unique_ptr<Effect>()> make;
};

// All registered effects, in name order.
std::vector<Registration> &registry();

struct Registrar {
  explicit Registrar(Registration r) { registry().push_back(std::move(r)); }
};

}  // namespace fx

#define ONDRAVA_FX_CAT2(a, b) a##b
#define ONDRAVA_FX_CAT(a, b) ONDRAVA_FX_CAT2(a, b)
// ONDRAVA_FX_REGISTER("eq", "8-band equalizer", EqEffect);
#define ONDRAVA_FX_REGISTER(name, description, type)                    \
  static const ::fx::Registrar ONDRAVA_FX_CAT(fx_registrar_, __LINE__)( \
      ::fx::Registration{name, description, [] { return std::make_unique<type>(); }})
