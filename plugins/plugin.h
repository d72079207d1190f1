// Ondrava's audio plugins: one adapter (adapter.cpp) runs every effect family
// for a desktop host, as an LV2 plugin (lv2.cpp, with the description written
// by ttl.cpp) and as a LADSPA plugin (ladspa.cpp).
//
// A family joins with one file, plugins/plugin_<name>.cpp (the build picks it
// up), that describes it with a Family below and registers it with
//   ONDRAVA_PLUGIN(kFamily);
// It names the ondrava-fx effect it mirrors, the rates and the frame that
// effect takes, one Control per setting, and the library calls that
// ondrava-fx's effect makes: init, configuration with the current settings,
// one frame (or, for a meter, one measurement). The adapter does the rest: float blocks of any size
// to 16-bit frames and back through a FIFO, the latency and bypass ports, settings read at each
// frame, refusals through the host's log. Every instance runs on a private copy of the module
// (copies.h), so these calls see a library of their own, whatever else the host runs.
//
// The plugins keep the tool's names: the URI ends in the effect's name, a
// port's symbol is the option's name, and an enumeration's labels are the
// option's --list names. The description writer takes the labels from the
// tool and refuses a description whose ranges, defaults, rates or frame differ
// from the tool's, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ondrava::plugin {

// One setting, as one input control port: a whole number, or with `real` a
// number that the family scales as ondrava-fx does.
struct Control {
  const char *symbol;  // port symbol: the option's name with '_' for '-', or, for one
                       // of an option's comma-separated values, a name of its own
  const char *name;    // label for hosts
  const char *option;  // the ondrava-fx option it mirrors ("--output-path")
  int index = 0;       // which of the option's comma-separated values
  double min = 0, max = 0, def = 0;
  bool named = false;                 // takes the names of the option's --list: an enumeration
  const char *extra_label = nullptr;  // a label for `max` beyond the option's list
  bool real = false;                  // not rounded to a whole number
  const char *needs = nullptr;        // an option ondrava-fx wants beside this one ("--device")
  const char *unit = nullptr;         // LV2 unit name ("db"), if any
  const char *comment = nullptr;      // for hosts; without one, the option's help
  // For a whole number that the tool takes without names: a label for each
  // value from `min` on, which makes the port an enumeration for hosts.
  std::span<const char *const> labels = {};
  // Each of the option's names (not `extra_label`) is offered as a preset
  // that sets this port alone.
  bool presets = false;
};

// One output control port of a meter: a value the family writes per frame.
struct Meter {
  const char *symbol;
  const char *name;
  int min, max;
};

// What the adapter knows of the stream when it configures a family.
struct Stream {
  int rate_code;  // the library's sampling-rate code
  int frame;      // values per frame, both channels
};

struct Family {
  const char *name;       // the ondrava-fx effect: plugin label and the URI's last part
  const char *title;      // name in hosts' plugin lists
  const char *lv2_class;  // LV2 plugin class ("ReverbPlugin")
  // What the plugin does, for hosts, where the tool's one line does not do:
  // figures that follow the rate are given at 48000 Hz with how they scale.
  const char *description = nullptr;
  unsigned long ladspa_id;
  std::span<const int> rates_hz;  // the rates the effect takes
  int frame;  // values per frame: ondrava-fx's default frame (a meter's: the values it reads)
  std::span<const Control> controls;
  // Library calls, made from the audio thread at frame boundaries; none may
  // allocate, lock or do I/O. `settings` holds one value per control, each
  // within its range (and whole unless the control is real).
  void (*init)(const Stream &);                               // the module's Init
  void (*configure)(const Stream &, const double *settings);  // after init; when a setting changed
  int (*process)(int16_t *in, int16_t *out);  // one frame; non-zero: the module refused it
  // A meter instead: the audio passes through unchanged and at once;
  // `readings` times a second of audio, `measure` (in place of `process`)
  // reads the `frame` values that start that reading's share of the stream
  // and writes one value per meter into `values`, which go to the meters'
  // output ports.
  std::span<const Meter> meters = {};
  int (*measure)(int16_t *frame, int16_t *values) = nullptr;
  int readings = 0;
};

// The registered families, in name order; null past the last.
const Family *family(size_t index);

struct Registrar {
  explicit Registrar(const Family &family);
};

}  // namespace ondrava::plugin

#define ONDRAVA_PLUGIN_CAT2(a, b) a##b
#define ONDRAVA_PLUGIN_CAT(a, b) ONDRAVA_PLUGIN_CAT2(a, b)
#define ONDRAVA_PLUGIN(family)                                                            \
  static const ::ondrava::plugin::Registrar ONDRAVA_PLUGIN_CAT(ondrava_plugin_registrar_, \
                                                               __LINE__)(family)
