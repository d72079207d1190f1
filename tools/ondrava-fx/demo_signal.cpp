// The demo signal in integer arithmetic: phases are 32-bit turns, levels and
// envelopes Q30 (1.0 = 2^30), and products are taken in 64 bits.
#include "demo_signal.h"

namespace ondrava_demo {

namespace {

constexpr int64_t kOne = int64_t{1} << 30;

// sin(2 pi phase / 2^32) in Q30: the quadrant's odd Taylor polynomial of
// sin(pi x / 2) to x^9, within 4e-6 of the true value.
int64_t sine(uint32_t phase) {
  const uint32_t quadrant = phase >> 30;
  int64_t x = phase & (kOne - 1);
  if (quadrant & 1) x = kOne - x;
  const int64_t x2 = (x * x) >> 30;
  int64_t p = 172272;
  p = -5026995 + ((p * x2) >> 30);
  p = 85569306 + ((p * x2) >> 30);
  p = -693598668 + ((p * x2) >> 30);
  p = 1686629713 + ((p * x2) >> 30);
  const int64_t y = (p * x) >> 30;
  return quadrant & 2 ? -y : y;
}

// 2^f for a Q30 fraction f in [0, 1), in Q30 (Taylor polynomial to f^6).
int64_t exp2_fraction(int64_t f) {
  int64_t p = 165394;
  p = 1431680 + ((p * f) >> 30);
  p = 10327387 + ((p * f) >> 30);
  p = 59597083 + ((p * f) >> 30);
  p = 257941248 + ((p * f) >> 30);
  p = 744261118 + ((p * f) >> 30);
  return kOne + ((p * f) >> 30);
}

// log2(v) in Q30 for v >= 1, one bit per squaring of the mantissa.
int64_t log2_q30(uint32_t v) {
  int msb = 31;
  while ((v >> msb) == 0) --msb;
  int64_t result = int64_t{msb} << 30;
  uint64_t y = (uint64_t{v} << 30) >> msb;  // the mantissa, in [1, 2)
  for (int bit = 29; bit >= 0; --bit) {
    y = (y * y) >> 30;
    if (y >= (uint64_t{2} << 30)) {
      y >>= 1;
      result += int64_t{1} << bit;
    }
  }
  return result;
}

// exp(-per_second / rate) in Q30: the factor by which an envelope falls in
// one pair when it falls by e in 1 / per_second seconds.
int64_t decay(int per_second, int rate) {
  const int64_t x = (int64_t{per_second} << 30) / rate;
  const int64_t x2 = (x * x) >> 30, x3 = (x2 * x) >> 30;
  return kOne - x + x2 / 2 - x3 / 6;
}

// The phase step per pair of a tone of `micro_hz` millionths of a hertz.
uint32_t step_of(uint64_t micro_hz, int rate) {
  const uint64_t per_second = uint64_t(rate) * 1000000u;
  return static_cast<uint32_t>(((micro_hz << 32) + per_second / 2) / per_second);
}

int64_t scale(int64_t level, int64_t value) { return (level * value) >> 30; }

int16_t to16(int64_t x) {
  if (x > kOne) x = kOne;
  if (x < -kOne) x = -kOne;
  return static_cast<int16_t>((x * 32767 + (kOne >> 1)) >> 30);
}

}  // namespace

void start(Synth &s, int rate, int64_t pairs) {
  s = Synth{};
  s.rate = rate;
  s.pairs = pairs;
  // A major chord on A3 (millihertz), harmonics at 0.05 / h up to rate / 2.4;
  // the right channel 0.2 % sharp. Each voice starts at its own phase, 0.3 rad
  // apart on the left and 0.7 rad on the right.
  const int64_t voice_mhz[kChordVoices] = {220000, 277180, 329630, 440000};
  const uint32_t offset[2] = {205069583u, 478495693u};
  for (int h = 1; h <= kHarmonics; ++h) s.amplitude[h - 1] = 53687091 / h;
  for (int k = 0; k < kChordVoices; ++k) {
    for (int h = 1; h <= kHarmonics; ++h) {
      if (12 * voice_mhz[k] * h > int64_t{5000} * rate) break;
      const uint64_t mhz = static_cast<uint64_t>(voice_mhz[k] * h);
      for (int c = 0; c < 2; ++c) {
        s.step[c][k][h - 1] = step_of(mhz * (c == 0 ? 1000 : 1002), rate);
        s.phase[c][k][h - 1] = offset[c] * static_cast<uint32_t>(k);
      }
    }
  }
  // A kick every half second, gliding from 140 to 50 Hz, and a noise hat on
  // the off-beats.
  s.step_50hz = step_of(50000000, rate);
  s.step_90hz = step_of(90000000, rate);
  s.kick_decay = decay(18, rate);
  s.glide_decay = decay(30, rate);
  s.hat_decay = decay(60, rate);
  s.noise = 12345;
  // The sweep rises from 40 Hz to rate / 2.2 = 40 * 2^octaves.
  s.step_40hz = step_of(40000000, rate);
  s.sweep_octaves = log2_q30(static_cast<uint32_t>(rate)) - log2_q30(88);
  // A 660 Hz tone on the side signal, swelling and fading every 2 s.
  s.side_step = step_of(660000000, rate);
  s.swell_step = step_of(500000, rate);
}

void render(Synth &s, int16_t *out, int64_t count) {
  const int64_t beat = s.rate / 2;
  for (int64_t n = 0; n < count; ++n, ++s.at) {
    int64_t chord[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < kChordVoices; ++k) {
        for (int h = 0; h < kHarmonics; ++h) {
          if (s.step[c][k][h] == 0) continue;
          chord[c] += scale(s.amplitude[h], sine(s.phase[c][k][h]));
          s.phase[c][k][h] += s.step[c][k][h];
        }
      }
    }

    if (s.at % beat == 0) {
      s.kick_level = 483183821;  // 0.45
      s.kick_glide = kOne;
      s.kick_phase = 0;
    }
    const int64_t kick = scale(s.kick_level, sine(s.kick_phase));
    s.kick_phase += s.step_50hz + static_cast<uint32_t>(scale(s.kick_glide, int64_t{s.step_90hz}));
    s.kick_level = scale(s.kick_level, s.kick_decay);
    s.kick_glide = scale(s.kick_glide, s.glide_decay);

    if ((s.at + s.rate / 4) % beat == 0) s.hat_level = 85899346;  // 0.08
    s.noise = s.noise * 1664525u + 1013904223u;
    const int64_t white = (int64_t{s.noise >> 8} - (int64_t{1} << 23)) << 7;
    const int64_t hat = scale(s.hat_level, white);
    s.hat_level = scale(s.hat_level, s.hat_decay);

    const int64_t octaves = s.pairs > 0 ? s.sweep_octaves * s.at / s.pairs : 0;
    const uint64_t grown =
        uint64_t{s.step_40hz} * static_cast<uint64_t>(exp2_fraction(octaves & (kOne - 1)));
    s.sweep_phase += static_cast<uint32_t>(grown >> (30 - (octaves >> 30)));
    const int64_t sweep = scale(85899346, sine(s.sweep_phase));  // 0.08

    const int64_t swell = (kOne + sine(s.swell_phase)) / 2;
    const int64_t side = scale(scale(64424509, sine(s.side_phase)), swell);  // 0.06
    s.side_phase += s.side_step;
    s.swell_phase += s.swell_step;

    out[2 * n] = to16(chord[0] + kick + hat + sweep + side);
    out[2 * n + 1] = to16(chord[1] + kick + hat * 7 / 10 + sweep - side);
  }
}

}  // namespace ondrava_demo
