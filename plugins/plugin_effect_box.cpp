// The effect box as plugins: ondrava-fx's flanger, chorus, vibrato, tremolo
// and wah-wah, which take no settings. The chorus and the vibrato run on one
// delay line of the library; each instance has a library of its own, so both
// may run at once. Their delays and sweeps are counted in sample pairs: the
// descriptions give them at 48000 Hz.
#include "flange.h"
#include "plugin.h"
#include "tremolo.h"
#include "vibrato.h"
#include "whawha.h"

namespace {

using ondrava::plugin::Family;
using ondrava::plugin::Stream;

constexpr int kFrame = 2048;  // ondrava-fx's frame
constexpr int16_t kPairs = kFrame / 2;
constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
constexpr int kWahWahRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
// How the figures scale with the rate, for the descriptions.
#define ONDRAVA_SCALES                                                                   \
  " Counted in sample pairs, the delays and periods are given at 48000 Hz; at a rate r " \
  "they last 48000 / r times as long"

void no_settings(const Stream &, const double *) {}

sFlangeParameter flanger;
sVibratoParameter chorus, vibrato;
sWhawhaParameter wahwah;

// Every field but the name, title, class, description, id, rates, init and process.
constexpr Family box(const char *name, const char *title, const char *lv2_class,
                     const char *description, unsigned long id, std::span<const int> rates,
                     void (*init)(const Stream &), int (*process)(int16_t *, int16_t *)) {
  return {.name = name,
          .title = title,
          .lv2_class = lv2_class,
          .description = description,
          .ladspa_id = id,
          .rates_hz = rates,
          .frame = kFrame,
          .controls = {},
          .init = init,
          .configure = no_settings,
          .process = process};
}

const Family kFlanger = box(
    "flanger", "Ondrava flanger", "FlangerPlugin",
    "Flanger: a delay swept from 0 to 1.8 ms and back in 5.5 s, mixed with a fixed 1.8 ms tap "
    "and no dry sound." ONDRAVA_SCALES " (2.0 ms and 5.9 s at 44100 Hz).",
    4780, kRates, [](const Stream &) { init_flange_para(&flanger); },
    [](int16_t *in, int16_t *out) { return exe_lin_flange(in, out, kPairs, &flanger); });
const Family kChorus = box(
    "chorus", "Ondrava chorus", "ChorusPlugin",
    "Chorus: the dry sound, a delay swept between 35.7 and 37.9 ms and back in 2.2 s, and a "
    "fixed 36.8 ms tap." ONDRAVA_SCALES " (40 ms and 2.4 s at 44100 Hz).",
    4781, kRates, [](const Stream &) { init_chorus_para(&chorus); },
    [](int16_t *in, int16_t *out) { return exe_chorus(in, out, kPairs, &chorus); });
const Family kVibrato = box(
    "vibrato", "Ondrava vibrato", "ModulatorPlugin",
    "Vibrato: the sound through a delay swept from 0.9 to 2.8 ms and back 11.7 times a "
    "second." ONDRAVA_SCALES
    ", and the sweep comes r / 48000 times as often (10.8 times a "
    "second at 44100 Hz).",
    4782, kRates, [](const Stream &) { init_vibrato_para(&vibrato); },
    [](int16_t *in, int16_t *out) { return exe_lin_vibrato(in, out, kPairs, &vibrato); });
const Family kTremolo = box(
    "tremolo", "Ondrava tremolo", "ModulatorPlugin",
    "Tremolo: the level swinging between 0.37 and 1.05, 10.74 times a second at 48000 Hz. The "
    "swing is counted in sample pairs (4470 a swing), so it comes r / 48000 times as often at "
    "a rate r (9.87 times a second at 44100 Hz).",
    4783, kRates, [](const Stream &) { init_tremolo(); },
    [](int16_t *in, int16_t *out) { return exe_lin_tremolo(in, out, kPairs); });
const Family kWahWah = box(
    "wahwah", "Ondrava wah-wah", "ModulatorPlugin",
    "Wah-wah: a band-pass mixed with the dry sound, its centre stepped once a frame of 1024 "
    "sample pairs (21.3 ms at 48000 Hz, 48000 / r times as long at a rate r) through a table "
    "of the rate. At 44100 Hz the 11 steps sweep 90 Hz to 1.9 kHz; 48000 Hz runs the 44100 Hz "
    "table, which puts the band 9 % higher; 32000, 24000, 22050 and 16000 Hz have tables of "
    "their own.",
    4784, kWahWahRates,
    [](const Stream &s) {
      wahwah.SamplingRate = static_cast<int16_t>(s.rate_code);
      init_whawha_para(&wahwah);
    },
    [](int16_t *in, int16_t *out) { return exe_whawha(in, out, kPairs, &wahwah); });

}  // namespace

ONDRAVA_PLUGIN(kFlanger);
ONDRAVA_PLUGIN(kChorus);
ONDRAVA_PLUGIN(kVibrato);
ONDRAVA_PLUGIN(kTremolo);
ONDRAVA_PLUGIN(kWahWah);
