// Reads a fuzzer's bytes as a script of calls: small integers for settings and
// frame lengths, and samples for frames. When the bytes run out, every read
// returns zero, so any input is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  // A value in [lo, hi], taken from one or two bytes.
  int range(int lo, int hi) {
    const unsigned span = static_cast<unsigned>(hi - lo) + 1u;
    unsigned v = byte();
    if (span > 256u) v = (v << 8) | byte();
    return lo + static_cast<int>(v % span);
  }

  // Any int, edges favoured: a settings value a careless host might pass.
  int any_int() {
    static constexpr int kEdges[] = {
        0, 1, -1, 2, 6, 7, 8, 17, 18, 255, 32767, -32768, 65536, 2147483647, -2147483647 - 1};
    const uint8_t sel = byte();
    if (sel < 128) return kEdges[sel % (sizeof kEdges / sizeof kEdges[0])];
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return static_cast<int>(v);
  }

  int16_t sample() {
    const uint16_t v = static_cast<uint16_t>((byte() << 8) | byte());
    return static_cast<int16_t>(v);
  }

  // `count` samples; a loud or silent stretch now and then, as in real audio.
  std::vector<int16_t> samples(size_t count) {
    std::vector<int16_t> v(count);
    const uint8_t kind = byte();
    for (size_t i = 0; i < count; ++i) {
      switch (kind % 4) {
        case 0:
          v[i] = sample();
          break;
        case 1:
          v[i] = (i & 2) ? int16_t{32767} : int16_t{-32768};
          break;
        case 2:
          v[i] = 0;
          break;
        default:
          v[i] = static_cast<int16_t>(sample() / 16);
          break;
      }
    }
    return v;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
