// Ondrava's audio plugins: one adapter (adapter.cpp) runs every effect family
// for a desktop host, as an LV2 plugin (lv2.cpp, with the description written
// by ttl.cpp) and as a LADSPA plugin (ladspa.cpp).
//
// A family joins with one file, plugins/plugin_<name>.cpp (the build picks it
// up), that describes it with a Family below and registers it with
//   ONDRAVA_PLUGIN(kFamily);
// It names the driving layer's family (drive/drive.h), which is also the
// ondrava-fx effect it mirrors, and gives what hosts see of it: a title, a
// class, one Control (a port) per setting of the family, and a meter's output
// ports. The rates, the frame, the settings' ranges and defaults and the
// library's calls are the driving layer's. The adapter does the rest: float
// blocks of any size to 16-bit frames and back through a FIFO, the latency and
// bypass ports, settings read at each frame, refusals through the host's log.
// Every instance runs on a private copy of the module (copies.h), so its
// driver sees a library of its own, whatever else the host runs.
//
// The plugins keep the tool's names: the URI ends in the effect's name, a
// port's symbol is the option's name, and an enumeration's labels are the
// option's --list names. The description writer takes the labels from the
// tool and refuses a description whose ports, ranges or defaults differ
// from the tool's options, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drive.h"

namespace ondrava::plugin {

// One setting of the driving layer's family, as one input control port.
struct Control {
  const char *symbol;             // port symbol: the option's name with '_' for '-', or, for one
                                  // of an option's comma-separated values, a name of its own
  const char *name;               // label for hosts
  const char *needs = nullptr;    // an option ondrava-fx wants beside this one ("--device")
  const char *unit = nullptr;     // LV2 unit name ("db"), if any
  const char *comment = nullptr;  // for hosts; without one, the option's help
  // For a whole number that the tool takes without names: a label for each
  // value from the minimum on, which makes the port an enumeration for hosts.
  std::span<const char *const> labels = {};
  // Each of the option's names (not the setting's `other`) is offered as a
  // preset that sets this port alone.
  bool presets = false;
};

// One output control port of a meter: one value of its readings.
struct Meter {
  const char *symbol;
  const char *name;
};

struct Family {
  const char *name;       // the driving layer's family and the ondrava-fx effect: plugin
                          // label and the URI's last part
  const char *title;      // name in hosts' plugin lists
  const char *lv2_class;  // LV2 plugin class ("ReverbPlugin")
  // What the plugin does, for hosts, where the tool's one line does not do:
  // figures that follow the rate are given at 48000 Hz with how they scale.
  const char *description = nullptr;
  unsigned long ladspa_id;
  std::span<const Control> controls = {};  // one per setting, in the family's order
  // A meter's: one per value of its readings, which go to these output ports
  // while the audio passes through unchanged and at once.
  std::span<const Meter> meters = {};
};

// The driving layer's family of `f`, or null (the description writer refuses
// such a plugin, and the adapter makes no instance of it).
const drive::Family *driven(const Family &f);

// The registered families, in name order; null past the last.
const Family *family(size_t index);

struct Registrar {
  explicit Registrar(const Family &family);
};

}  // namespace ondrava::plugin

#define ONDRAVA_PLUGIN(family)                                                           \
  static const ::ondrava::plugin::Registrar ONDRAVA_DRIVE_CAT(ondrava_plugin_registrar_, \
                                                              __LINE__)(family)
