// ondrava-fx --rate; see resample.h.
#include "resample.h"

#include <soxr.h>

#include <stdexcept>
#include <string>

namespace fx {

Resampler::Resampler(int from_hz, int to_hz) : ratio_(static_cast<double>(to_hz) / from_hz) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(from_hz, to_hz, 2, &error, &io, &quality, nullptr);
  if (error != nullptr) throw std::runtime_error(std::string("cannot convert the rate: ") + error);
}

Resampler::~Resampler() { soxr_delete(soxr_); }

void Resampler::convert(const int16_t *stereo, long pairs, std::vector<double> &out) {
  if (flushed_) return;
  // Room for what this input gives, and whatever the filter still held.
  const size_t room = static_cast<size_t>(pairs * ratio_) + 4096;
  const bool last = pairs == 0;
  size_t used = 0;
  for (;;) {
    const size_t at = out.size();
    out.resize(at + 2 * room);
    size_t in_done = 0, out_done = 0;
    const soxr_error_t error = soxr_process(soxr_, last ? nullptr : stereo + 2 * used,
                                            last ? 0 : static_cast<size_t>(pairs) - used, &in_done,
                                            out.data() + at, room, &out_done);
    if (error != nullptr) throw std::runtime_error(std::string("rate conversion: ") + error);
    out.resize(at + 2 * out_done);
    used += in_done;
    // Input is taken whole; at the end the filter empties over several calls.
    if (last ? out_done == 0 : used >= static_cast<size_t>(pairs)) break;
  }
  flushed_ = last;
}

}  // namespace fx
