// Shared test material: a fixed synthetic stereo stream, and a digest of
// output samples that is the same on every processor. The digest tests of the
// modules run a few frames of this stream with settings changed between frames
// and compare the digest of everything they wrote with a committed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace ondrava_test {

// Interleaved stereo, `values` long: two detuned square-ish tones, a decaying
// click every 1500 pairs, a slow level ramp and a full-scale burst near the
// end, built from integer arithmetic only.
inline std::vector<int16_t> synthetic_stream(size_t values, uint32_t seed = 1) {
  std::vector<int16_t> v(values);
  uint32_t rng = seed * 2654435761u + 1u;
  uint32_t phase_l = 0, phase_r = 0;
  for (size_t i = 0; i + 1 < values; i += 2) {
    const size_t pair = i / 2;
    rng = rng * 1103515245u + 12345u;
    phase_l += 38000000u;
    phase_r += 39100000u;
    const int32_t tone_l = (phase_l >> 31) ? 6000 : -6000;
    const int32_t tone_r = static_cast<int32_t>(phase_r >> 18) - 8192;
    const int32_t click_age = static_cast<int32_t>(pair % 1500);
    const int32_t click = click_age < 64 ? (20000 >> (click_age / 8)) : 0;
    const int32_t noise = static_cast<int32_t>(rng >> 20) - 2048;
    const int32_t ramp = static_cast<int32_t>(pair % 4096);
    int32_t l = (tone_l * ramp) / 4096 + click + noise;
    int32_t r = (tone_r * (4096 - ramp)) / 4096 - click + noise / 2;
    if (values - i < 400) l = r = (pair & 1) ? 32767 : -32768;
    v[i] = static_cast<int16_t>(l < -32768 ? -32768 : l > 32767 ? 32767 : l);
    v[i + 1] = static_cast<int16_t>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
  }
  return v;
}

// `values` random samples, arithmetically shifted right by `shift` (0 for
// full range), with a full-scale value (either sign) about every
// `full_scale_every`th.
inline std::vector<int16_t> random_frame(std::mt19937 &rng, size_t values, int shift,
                                         uint32_t full_scale_every = 97) {
  std::vector<int16_t> f(values);
  for (auto &v : f) {
    v = static_cast<int16_t>(static_cast<int16_t>(rng() & 0xFFFF) >> shift);
    if (rng() % full_scale_every == 0) v = (rng() & 1) ? int16_t{32767} : int16_t{-32768};
  }
  return f;
}

// 64-bit FNV-1a over the samples as little-endian 16-bit words.
class Digest {
 public:
  void add(const int16_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const uint16_t w = static_cast<uint16_t>(p[i]);
      byte(static_cast<uint8_t>(w & 0xff));
      byte(static_cast<uint8_t>(w >> 8));
    }
  }
  void add(const std::vector<int16_t> &v) { add(v.data(), v.size()); }
  uint64_t value() const { return h_; }

 private:
  void byte(uint8_t b) {
    h_ ^= b;
    h_ *= 1099511628211ull;
  }
  uint64_t h_ = 14695981039346656037ull;
};

}  // namespace ondrava_test
