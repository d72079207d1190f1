// The LADSPA entry point: the same plugins over the same adapter, labelled
// ondrava_<family> (a plain family name could be taken for one of the host's
// own effects: sox has a reverb), each port named by its LV2 symbol. There is
// no bypass port: LADSPA has no way to mark one, and hosts that set every
// control they are not given to 0 (ecasound) would switch the effect off; so
// the ports after the settings come one place earlier than in LV2. LADSPA
// has no enumerations: a named setting takes the number that `ondrava-fx
// <effect> --list` shows beside its name. Every control has a default hint:
// the one that gives the documented default, or, where none can, the nearest
// (default_hint). Refusals go to standard error, as LADSPA offers no log, and
// leave errno saying why.
#include <ladspa.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "adapter.h"
#include "copies.h"

namespace ondrava::plugin {
namespace {

struct Plugin {
  LADSPA_Descriptor descriptor;
  const Family *family;
  LADSPA_PortDescriptor kinds[kMaxPorts];
  const char *names[kMaxPorts];
  LADSPA_PortRangeHint hints[kMaxPorts];
  char label[48];
};

// The default hint that gives `c.def`, or the nearest where none does.
LADSPA_PortRangeHintDescriptor default_hint(const Control &c) {
  const double lo = c.min, hi = c.max;
  const struct {
    LADSPA_PortRangeHintDescriptor hint;
    double value;
  } choices[] = {
      {LADSPA_HINT_DEFAULT_MINIMUM, lo},
      {LADSPA_HINT_DEFAULT_MAXIMUM, hi},
      {LADSPA_HINT_DEFAULT_0, 0},
      {LADSPA_HINT_DEFAULT_1, 1},
      {LADSPA_HINT_DEFAULT_100, 100},
      {LADSPA_HINT_DEFAULT_440, 440},
      {LADSPA_HINT_DEFAULT_MIDDLE, 0.5 * lo + 0.5 * hi},
      {LADSPA_HINT_DEFAULT_LOW, 0.75 * lo + 0.25 * hi},
      {LADSPA_HINT_DEFAULT_HIGH, 0.25 * lo + 0.75 * hi},
  };
  const auto *best = &choices[0];
  for (const auto &choice : choices)
    if (choice.value >= lo && choice.value <= hi &&
        std::abs(choice.value - c.def) < std::abs(best->value - c.def))
      best = &choice;
  return best->hint;
}

PrivateInstance &of(LADSPA_Handle h) { return *static_cast<PrivateInstance *>(h); }

LADSPA_Handle instantiate(const LADSPA_Descriptor *d, unsigned long rate) {
  const Family &f = *reinterpret_cast<const Plugin *>(d)->family;
  char why[512];
  PrivateInstance *self = PrivateInstance::create(f, static_cast<double>(rate), why, sizeof why);
  if (self == nullptr) {
    const int error = errno;
    std::fprintf(stderr, "%s\n", why);
    errno = error;
  }
  return self;
}
// The adapter's port of a LADSPA port: the same, but for the bypass switch.
uint32_t adapter_port(const Family &f, unsigned long port) {
  const auto p = static_cast<uint32_t>(port > kMaxPorts ? kMaxPorts : port);
  return p < enabled_port(f) ? p : p + 1;
}

void connect_port(LADSPA_Handle h, unsigned long port, LADSPA_Data *data) {
  of(h).connect(adapter_port(of(h).family(), port), data);
}
void activate(LADSPA_Handle h) { of(h).activate(); }
void run(LADSPA_Handle h, unsigned long samples) {
  // A host's block fits 32 bits; a larger count is run in pieces.
  while (samples > 0) {
    const auto n = static_cast<uint32_t>(samples > 0xffffffffUL ? 0xffffffffUL : samples);
    of(h).run(n);
    samples -= n;
  }
}
void cleanup(LADSPA_Handle h) { delete &of(h); }

struct Plugins {
  Plugin list[kMaxFamilies];
  size_t count = 0;
  Plugins() {
    for (const Family *f; count < kMaxFamilies && (f = family(count)) != nullptr; ++count) {
      Plugin &p = list[count];
      p.family = f;
      std::snprintf(p.label, sizeof p.label, "ondrava_%s", f->name);
      const uint32_t ports = port_count(*f) - 1;
      if (ports > kMaxPorts) break;
      static const char *const kAudio[] = {"in_l", "in_r", "out_l", "out_r"};
      for (uint32_t i = 0; i < 4; ++i) {
        p.kinds[i] = LADSPA_PORT_AUDIO | (i < 2 ? LADSPA_PORT_INPUT : LADSPA_PORT_OUTPUT);
        p.names[i] = kAudio[i];
        p.hints[i] = {0, 0, 0};
      }
      for (size_t k = 0; k < f->controls.size(); ++k) {
        const Control &c = f->controls[k];
        const size_t i = kFirstControl + k;
        p.kinds[i] = LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT;
        p.names[i] = c.symbol;
        p.hints[i] = {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE |
                          (c.real ? 0 : LADSPA_HINT_INTEGER) | default_hint(c),
                      static_cast<LADSPA_Data>(c.min), static_cast<LADSPA_Data>(c.max)};
      }
      for (size_t k = 0; k < f->meters.size(); ++k) {
        const Meter &m = f->meters[k];
        const size_t i = first_meter(*f) - 1 + k;
        p.kinds[i] = LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT;
        p.names[i] = m.symbol;
        p.hints[i] = {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER,
                      static_cast<LADSPA_Data>(m.min), static_cast<LADSPA_Data>(m.max)};
      }
      // Hosts find the latency by this name. A default lets a host that wants
      // a value for every control port (sox without -l) leave it out.
      const uint32_t latency = latency_port(*f) - 1;
      p.kinds[latency] = LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT;
      p.names[latency] = "latency";
      p.hints[latency] = {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0,
                          0, 0};
      p.descriptor = {f->ladspa_id,
                      p.label,
                      LADSPA_PROPERTY_HARD_RT_CAPABLE,
                      f->title,
                      "Ondrava maintainers",
                      "see the Ondrava package",
                      ports,
                      p.kinds,
                      p.names,
                      p.hints,
                      nullptr,
                      instantiate,
                      connect_port,
                      activate,
                      run,
                      nullptr,
                      nullptr,
                      nullptr,
                      cleanup};
    }
  }
};

}  // namespace
}  // namespace ondrava::plugin

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor *ladspa_descriptor(
    unsigned long index) {
  static const ondrava::plugin::Plugins plugins;
  return index < plugins.count ? &plugins.list[index].descriptor : nullptr;
}
