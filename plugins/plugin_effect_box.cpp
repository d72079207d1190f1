// The effect box as plugins: ondrava-fx's flanger, chorus, vibrato, tremolo
// and wah-wah, which take no settings. The chorus and the vibrato run on one
// delay line of the library, so one of the two runs at a time.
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
constexpr const char *kDelayLine = "delay line of the chorus and vibrato";

void no_settings(const Stream &, const double *) {}

sFlangeParameter flanger;
sVibratoParameter chorus, vibrato;
sWhawhaParameter wahwah;

// Every field but the name, title, id, rates, init and process.
constexpr Family box(const char *name, const char *title, unsigned long id,
                     std::span<const int> rates, void (*init)(const Stream &),
                     int (*process)(int16_t *, int16_t *), const char *shared = nullptr) {
  return {.name = name,
          .title = title,
          .lv2_class = "ModulatorPlugin",
          .ladspa_id = id,
          .rates_hz = rates,
          .frame = kFrame,
          .controls = {},
          .init = init,
          .configure = no_settings,
          .process = process,
          .shared_state = shared};
}

const Family kFlanger = box(
    "flanger", "Ondrava flanger", 4780, kRates, [](const Stream &) { init_flange_para(&flanger); },
    [](int16_t *in, int16_t *out) { return exe_lin_flange(in, out, kPairs, &flanger); });
const Family kChorus = box(
    "chorus", "Ondrava chorus", 4781, kRates, [](const Stream &) { init_chorus_para(&chorus); },
    [](int16_t *in, int16_t *out) { return exe_chorus(in, out, kPairs, &chorus); }, kDelayLine);
const Family kVibrato = box(
    "vibrato", "Ondrava vibrato", 4782, kRates, [](const Stream &) { init_vibrato_para(&vibrato); },
    [](int16_t *in, int16_t *out) { return exe_lin_vibrato(in, out, kPairs, &vibrato); },
    kDelayLine);
const Family kTremolo = box(
    "tremolo", "Ondrava tremolo", 4783, kRates, [](const Stream &) { init_tremolo(); },
    [](int16_t *in, int16_t *out) { return exe_lin_tremolo(in, out, kPairs); });
const Family kWahWah = box(
    "wahwah", "Ondrava wah-wah", 4784, kWahWahRates,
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
