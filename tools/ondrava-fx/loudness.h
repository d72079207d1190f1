// ondrava-fx: integrated loudness and true peak of a stereo stream (EBU R 128
// with libebur128), for the summary.
#pragma once

#include <cstdint>
#include <string>

namespace fx {

class Loudness {
 public:
  explicit Loudness(int rate_hz);
  ~Loudness();
  Loudness(const Loudness &) = delete;
  Loudness &operator=(const Loudness &) = delete;

  void add(const int16_t *stereo, long pairs);
  // Integrated loudness in LUFS; -inf when nothing passes the gates (silence
  // or less than 400 ms).
  double lufs() const;
  // The larger channel's true peak in dBTP (4 times oversampled below
  // 96 kHz); -inf for silence.
  double true_peak_db() const;

 private:
  void *state_ = nullptr;  // libebur128's state
};

// "-14.2 LUFS", "-inf LUFS"; "-0.3 dBTP".
std::string lufs_text(double lufs);
std::string dbtp_text(double db);

}  // namespace fx
