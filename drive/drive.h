// The driving layer: how a host runs each effect family of the library, in
// one place for every program that runs them. The audition tool
// (tools/ondrava-fx) and the plugins (plugins/) drive the library only
// through it, and the audition page's mirror (web/host.js) takes its lists
// from what it describes (web/families.js, written by gen_web_families).
//
// A family here is what a host needs to know and do to run an effect:
//   - the rates it takes, the frames it takes, its settings with their
//     ranges, defaults and value names, and a few words on each named value
//     (one Setting per value a host sets);
//   - a Driver that makes the library's calls in the module's order: start()
//     (Init and the whole configuration for a stream), configure() (new
//     settings between two frames, as a host changes them while the music
//     plays) and process() (one frame).
// It keeps the records a host owns (the equalizer's and the compressor's
// blocks, the effect box's parameter records) in the Driver, so that two
// drivers of such a family are two independent effects.
//
// Adding a family takes one file, drive/<family>.cpp (the build picks it
// up): its Settings, its Driver and
//   ONDRAVA_DRIVE_FAMILY(kFamily);
// Built into each program that drives the library, and into the plugin
// module, so that each private copy of the module has a driving layer of its
// own; it is no part of libondrava. It includes only the library's public
// headers. No exceptions, and no allocation, lock or I/O in a Driver's
// calls: the plugins make them on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ondrava::drive {

// The rates the library has codes for; a rate's code is its index.
inline constexpr int kRatesHz[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
inline constexpr std::span<const int> kEveryRate{kRatesHz};
// For the families that have no tables for 8000 Hz.
inline constexpr std::span<const int> kRatesTo16000{kRatesHz, 6};

// The library's code for `hz`, or -1.
int rate_code(double hz);

// A named value of a setting, and a few words on what it does for the
// tool's --list and the page (none where the tool works them out, as the
// equalizer's presets' band gains).
struct Name {
  const char *name;
  int number;
  const char *about = nullptr;
};

// One value a host sets. Settings with the same key are the values of one
// setting in order (the equalizer's eight band gains).
struct Setting {
  const char *key;  // the tool's option without its dashes, the page's key
  int index = 0;    // which of the key's values
  double min = 0, max = 0, def = 0;
  bool real = false;                 // any number in the range, not only whole ones
  std::span<const Name> names = {};  // a named setting's values
  // For a named setting whose `max` is none of `names`: the name of that
  // value, under which the settings marked `under_other` apply instead (the
  // equalizer's user curve, the bass enhancement's device settings).
  const char *other = nullptr;
  bool under_other = false;
};

// Frames up to `max_frame` values while the setting at `setting` holds `value`.
struct FrameLimit {
  int setting;
  int value;
  int max_frame;
};

// A stream as a family runs it.
struct Stream {
  int rate_hz;
  int rate_code;
  int frame;  // values per frame, both channels
};

// What a call gives: 0, or the module's refusal code and what it refused.
struct Outcome {
  int code = 0;
  const char *refused = nullptr;  // "the reverb refused its configuration"
  bool with_code = false;         // the code says why (the equalizer's)
  bool ok() const { return refused == nullptr; }
};

// One running effect. `values` holds one value per Setting of the family,
// each within its range (and whole unless the setting is real).
class Driver {
 public:
  virtual ~Driver();
  // Init and the configuration for `stream`, in the module's order.
  virtual Outcome start(const Stream &stream, const double *values) = 0;
  // New settings after start(), between two frames.
  virtual Outcome configure(const double *values) = 0;
  // One frame of stream.frame values from `in` into `out`; the module may
  // write to `in` (the bass enhancement halves it in place). A meter reads
  // `in` and writes its readings into `out`.
  virtual Outcome process(int16_t *in, int16_t *out) = 0;
};

// What a meter adds: it reads audio and writes readings, not audio.
struct Meter {
  int outputs;   // values per reading (the bars)
  int maximum;   // the largest a value reaches
  int readings;  // readings per second of audio, by default
  // The lower edge of band `band` (the band count: the top edge), in bins of
  // rate / 256.
  int (*edge_bin)(int band);
};

struct Family {
  const char *name;  // the tool's effect and the plugin's name
  std::span<const int> rates_hz;
  std::span<const Setting> settings = {};
  int default_frame = 2048;  // values per frame (a meter's: what one reading reads)
  int max_frame = 8192;
  int frame_multiple = 2;
  std::span<const FrameLimit> frame_limits = {};
  const Meter *meter = nullptr;
  Driver *(*make)() = nullptr;  // a new driver, or null when out of memory
};

// The registered families, in name order; null past the last.
const Family *family(size_t index);
const Family *family_named(const char *name);

// The longest frame `f` takes under `values`.
int max_frame(const Family &f, const double *values);
// What a host's `v` becomes for `s`: held to the range and, unless real,
// rounded half away from zero; NaN gives the default.
double held(const Setting &s, double v);

struct Registrar {
  explicit Registrar(const Family &f);
};

}  // namespace ondrava::drive

#define ONDRAVA_DRIVE_CAT2(a, b) a##b
#define ONDRAVA_DRIVE_CAT(a, b) ONDRAVA_DRIVE_CAT2(a, b)
#define ONDRAVA_DRIVE_FAMILY(family)                                                   \
  static const ::ondrava::drive::Registrar ONDRAVA_DRIVE_CAT(ondrava_drive_registrar_, \
                                                             __LINE__)(family)
