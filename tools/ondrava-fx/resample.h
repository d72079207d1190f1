// ondrava-fx --rate: a stereo stream converted to another rate with libsoxr
// at its very high quality (linear phase), before the effects.
#pragma once

#include <cstdint>
#include <vector>

struct soxr;

namespace fx {

class Resampler {
 public:
  Resampler(int from_hz, int to_hz);
  ~Resampler();
  Resampler(const Resampler &) = delete;
  Resampler &operator=(const Resampler &) = delete;

  // Converts `pairs` interleaved stereo pairs and appends what comes out to
  // `out`, interleaved, 1.0 for full scale. `pairs` = 0 ends the stream and
  // appends what the filter still holds.
  void convert(const int16_t *stereo, long pairs, std::vector<double> &out);

 private:
  soxr *soxr_ = nullptr;
  double ratio_;
  bool flushed_ = false;
};

}  // namespace fx
