// The forms of the up/down-mix's FIR kernels, for arguments the exported
// kernels have accepted, and the movie mode's table of them. Only the movie
// mode runs these filters: their fast forms' work memory is its own.
#ifndef ONDRAVA_MOVIE_FORMS_H
#define ONDRAVA_MOVIE_FORMS_H

#include <cstddef>
#include <cstdint>

#include "forms.h"
#include "forms_util.h"
#include "movie_limits.h"
#include "woofermix.h"

namespace ondrava::movie {

// The front pair: the frame's (sum, difference) pairs appended to `state`
// after its 31 history pairs, the two 32-tap filters, round_hi16 of their
// saturated sum and difference, and the last 31 pairs kept.
void front_fir_portable(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                        const int16_t *diff_taps, int16_t *state, int32_t len);
void front_fir_avx2(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);
void front_fir_neon(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);

// The 16-tap filter over in[0], in[2], ... appended to `state` after its
// `history` values: lo16(sum >> shift) times the Q15 gain, rounded; the last
// `history` values kept.
void mono_fir16_portable(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                         int32_t pairs, int32_t history, int shift, int16_t gain);
void mono_fir16_avx2(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);
void mono_fir16_neon(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);

// True when the buffers of the front pair share no byte (`in` and the
// output, the state, the taps), and likewise those of a 16-tap filter, whose
// history must hold at least its 15 values: the fast forms need that (and
// run the portable form otherwise).
inline bool front_apart(const int16_t *in, const int16_t *out, const int16_t *sum_taps,
                        const int16_t *diff_taps, const int16_t *state, int32_t len) {
  using forms::disjoint;
  const size_t frame = sizeof *in * static_cast<size_t>(len);
  const size_t state_bytes = sizeof *state * static_cast<size_t>(2 * (kFrontTaps - 1) + len);
  const size_t tap_bytes = sizeof *sum_taps * kFrontTaps;
  return disjoint(in, frame, state, state_bytes) && disjoint(out, frame, state, state_bytes) &&
         disjoint(in, frame, out, frame) && disjoint(sum_taps, tap_bytes, out, frame) &&
         disjoint(diff_taps, tap_bytes, out, frame) &&
         disjoint(sum_taps, tap_bytes, state, state_bytes) &&
         disjoint(diff_taps, tap_bytes, state, state_bytes);
}

inline bool mono_apart(const int16_t *in, const int16_t *out, const int16_t *taps,
                       const int16_t *state, int32_t pairs, int32_t history) {
  using forms::disjoint;
  const size_t in_bytes = sizeof *in * static_cast<size_t>(2 * pairs - 1);
  const size_t out_bytes = sizeof *out * static_cast<size_t>(pairs);
  const size_t state_bytes = sizeof *state * static_cast<size_t>(history + pairs);
  const size_t tap_bytes = sizeof *taps * kCentreTaps;
  return history >= kCentreTaps - 1 && disjoint(in, in_bytes, state, state_bytes) &&
         disjoint(out, out_bytes, state, state_bytes) && disjoint(in, in_bytes, out, out_bytes) &&
         disjoint(taps, tap_bytes, out, out_bytes) && disjoint(taps, tap_bytes, state, state_bytes);
}

// The up/down-mix's last two steps: the front pair's len values scaled by
// gain ((v gain) >> 15, in place), then MergeOutput of them with the centre
// and surround into `out`, which meets none of the three.
void gain_and_merge_portable(int16_t *out, int16_t *front, const int16_t *center,
                             const int16_t *rear, int32_t len, int16_t gain);
void gain_and_merge_avx2(int16_t *out, int16_t *front, const int16_t *center, const int16_t *rear,
                         int32_t len, int16_t gain);

// The deep-bass path's four stages over `pairs` pairs of the halved frame,
// sample by sample, into the path's work buffers and the record's bass
// signal, for a record that deep_bass_ready accepts and whose buffers and
// states meet neither one another nor the path's work buffers. The AVX2 form
// runs the frames it was written for itself (deep_bass_quick, which returns
// false having changed no state for any other) and hands the rest to the
// portable one.
void deep_bass_portable(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                        int32_t pairs);
void deep_bass_avx2(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                    int32_t pairs);
bool deep_bass_quick(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                     int32_t pairs);

struct Forms {
  const char *form;
  void (*front_fir)(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len);
  void (*mono_fir16)(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain);
  void (*gain_and_merge)(int16_t *out, int16_t *front, const int16_t *center, const int16_t *rear,
                         int32_t len, int16_t gain);
  void (*deep_bass)(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                    int32_t pairs);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::movie

#endif  // ONDRAVA_MOVIE_FORMS_H
