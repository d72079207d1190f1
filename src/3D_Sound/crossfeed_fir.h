// The one cross-feed FIR implementation behind every exported kernel name of
// the 3D stages. The exported kernels, and the copies that other modules
// export under their own names, are thin wrappers that pass their tap count
// and difference gain; the state lives entirely in the caller's working
// buffer, and the fast forms' work memory in the caller's Scratch.
#ifndef ONDRAVA_CROSSFEED_FIR_H
#define ONDRAVA_CROSSFEED_FIR_H

#include <cstddef>
#include <cstdint>

#include "fir_window.h"
#include "forms.h"
#include "forms_check.h"
#include "forms_util.h"

namespace ondrava::crossfeed {

// Longest frame the kernels accept, in values of both channels.
inline constexpr int32_t kMaxFrameValues = 8192;

// Gain applied to the difference value before filtering.
enum class DiffGain {
  kUnity,     // lo16(L - R)
  kSurround,  // lo16(L - R) * 1.25, rounded, saturated
};

// Working-buffer values a kernel with `taps` taps needs for a frame of `len` values.
constexpr int32_t working_values(int taps, int32_t len) { return 2 * (taps - 1) + len; }

// True for a length the kernels process: positive, even, at most kMaxFrameValues.
constexpr bool frame_length_ok(int32_t len) {
  return len > 0 && (len & 1) == 0 && len <= kMaxFrameValues;
}

inline constexpr int kMaxTaps = 128;

// The work memory of the fast forms for one module's frames (and in a check
// build the comparison's pools, for the longest frame with the most taps).
// Every module that runs the filter keeps its own, so that any two of them
// run at once.
struct Scratch {
#if defined(ONDRAVA_FORMS_X86)
  forms::avx2::PairWindow window;
#elif defined(ONDRAVA_FORMS_NEON)
  forms::neon::SplitWindow<kMaxTaps> window;
#endif
  forms::check::PoolsIfChecked<sizeof(int16_t) *
                               (kMaxFrameValues + working_values(kMaxTaps, kMaxFrameValues))>
      check;
};

// Filters `frame` (len values) in place with `taps` taps (44, 64 or 128),
// through the 3D stage's table of forms (crossfeed_forms.h), with the
// caller's scratch. Any other tap count, a null pointer or a length
// frame_length_ok rejects processes nothing.
void run(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
         int32_t len, int taps, DiffGain gain, Scratch &scratch);

// True when the frame, the working buffer and the two tap arrays share no
// byte: the fast forms, which reorder the reads and writes, need that (and
// run the portable form otherwise).
inline bool buffers_apart(const int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                          const int16_t *mid, int32_t len, int taps) {
  const size_t frame_bytes = sizeof *frame * static_cast<size_t>(len);
  const size_t mid_bytes = sizeof *mid * static_cast<size_t>(working_values(taps, len));
  const size_t tap_bytes = sizeof *filter_d * static_cast<size_t>(taps);
  using forms::disjoint;
  return disjoint(frame, frame_bytes, mid, mid_bytes) &&
         disjoint(filter_d, tap_bytes, frame, frame_bytes) &&
         disjoint(filter_c, tap_bytes, frame, frame_bytes) &&
         disjoint(filter_d, tap_bytes, mid, mid_bytes) &&
         disjoint(filter_c, tap_bytes, mid, mid_bytes);
}

}  // namespace ondrava::crossfeed

#endif  // ONDRAVA_CROSSFEED_FIR_H
