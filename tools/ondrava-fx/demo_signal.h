// The demo signal of `ondrava-fx demo` and of the audition page: a few
// seconds of stereo material that exercises every effect. A sustained chord
// with harmonics (slightly different voicing left and right), a kick-and-hat
// pulse train, a logarithmic sine sweep over the whole signal, and a
// side-only tone that is out of phase between the channels.
//
// It is built from integer arithmetic only, so that every processor and
// every build (the tool, and the page's WebAssembly module) writes the same
// samples. Needs nothing but <cstdint>.
#pragma once

#include <cstdint>

namespace ondrava_demo {

constexpr int kChordVoices = 4;
constexpr int kHarmonics = 4;

struct Synth {
  int rate = 0;
  int64_t pairs = 0;  // length of the whole signal, which the sweep spans
  int64_t at = 0;     // next pair to render
  // Chord oscillators, left and right, voice by harmonic; a zero increment
  // marks a harmonic left out at this rate.
  uint32_t phase[2][kChordVoices][kHarmonics] = {};
  uint32_t step[2][kChordVoices][kHarmonics] = {};
  int64_t amplitude[kHarmonics] = {};  // Q30
  uint32_t kick_phase = 0, step_50hz = 0, step_90hz = 0;
  int64_t kick_level = 0, kick_glide = 0, hat_level = 0;   // Q30 envelopes
  int64_t kick_decay = 0, glide_decay = 0, hat_decay = 0;  // Q30 factors per pair
  uint32_t noise = 0;
  uint32_t sweep_phase = 0, step_40hz = 0;
  int64_t sweep_octaves = 0;  // Q30
  uint32_t side_phase = 0, side_step = 0, swell_phase = 0, swell_step = 0;
};

// Sets up `s` for a signal of `pairs` sample pairs at `rate` Hz.
void start(Synth &s, int rate, int64_t pairs);
// Writes the next `count` pairs, interleaved left and right, to `out`.
void render(Synth &s, int16_t *out, int64_t count);

}  // namespace ondrava_demo
