// Cross-feed FIR kernels: the exported members of the family, each a thin
// wrapper around the one implementation with its tap count and difference
// gain, and the 3D stage's own scratch for the fast forms.
#include "Ondrava3DSound_arm9e.h"

#include <cstring>

#include "crossfeed_fir.h"
#include "crossfeed_forms.h"
#include "ondrava_fixed.h"
#include "sound3d_state.h"

namespace ondrava::crossfeed {
namespace {

// One 32-bit read of two adjacent 16-bit values; the lower index is the low half.
inline int32_t load_pair(const int16_t *p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return static_cast<int32_t>(w);
}

// 1.25 in Q14.
constexpr int16_t kSurroundGainQ14 = 20480;

template <DiffGain kGain>
inline int16_t difference_value(int16_t l, int16_t r) {
  const int16_t s = lo16(wrap_sub32(l, r));
  if constexpr (kGain == DiffGain::kUnity) {
    return s;
  } else {
    // 1.25 * s in Q15 with halves rounded up; each step saturates on its own.
    const int32_t p_q14 = mul_16x16(s, kSurroundGainQ14);
    return hi16(sat_dadd32(32768, sat_add32(p_q14, p_q14)));
  }
}

// Tap accumulator to Q15: two saturating doublings, a halving and rounding,
// so the result lies in [-16384, 16384].
inline int16_t scale_accumulator(int32_t acc) {
  int32_t x = sat_add32(acc, acc);
  x = sat_add32(x, x);
  return round_hi16(x >> 1);
}

template <int kTaps, DiffGain kGain>
void filter_frame(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
                  int32_t len) {
  static_assert(kTaps % 2 == 0, "the tap loop takes two taps per step");
  constexpr int32_t kHistory = 2 * (kTaps - 1);
  const int32_t pairs = len / 2;

  // Sum and difference of every pair of the frame, after the history.
  int16_t *current = mid + kHistory;
  for (int32_t k = 0; k < pairs; ++k) {
    const int16_t l = frame[2 * k];
    const int16_t r = frame[2 * k + 1];
    current[2 * k] = lo16(wrap_add32(l, r));
    current[2 * k + 1] = difference_value<kGain>(l, r);
  }

  // Output pair p reads the stored pairs p .. p + kTaps - 1.
  for (int32_t p = 0; p < pairs; ++p) {
    const int16_t *window = mid + 2 * p;
    int32_t acc_d = 0;
    int32_t acc_c = 0;
    for (int j = 0; j < kTaps; j += 2) {
      const int32_t pair0 = load_pair(window + 2 * j);  // sum, difference of pair j
      const int32_t pair1 = load_pair(window + 2 * j + 2);
      const int32_t taps_d = load_pair(filter_d + j);  // taps j, j + 1
      const int32_t taps_c = load_pair(filter_c + j);
      acc_d = mac_16x16(acc_d, lo16(pair0), lo16(taps_d));
      acc_c = mac_16x16(acc_c, hi16(pair0), lo16(taps_c));
      acc_d = mac_16x16(acc_d, lo16(pair1), hi16(taps_d));
      acc_c = mac_16x16(acc_c, hi16(pair1), hi16(taps_c));
    }
    const int32_t a_hi = wrap_shl32(scale_accumulator(acc_d), 16);
    const int32_t b_hi = wrap_shl32(scale_accumulator(acc_c), 16);
    frame[2 * p] = hi16(sat_add32(a_hi, b_hi));
    frame[2 * p + 1] = hi16(sat_sub32(a_hi, b_hi));
  }

  // The last kTaps - 1 pairs become the next call's history. The ranges
  // overlap when the frame is shorter than the history; copying upward from
  // the higher source keeps the newest pairs.
  for (int32_t i = 0; i < kHistory; i += 2) {
    mid[i] = mid[len + i];
    mid[i + 1] = mid[len + i + 1];
  }
}

}  // namespace

void run_portable(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
                  int32_t len, int taps, DiffGain gain, Scratch & /*scratch*/) {
  const bool surround = gain == DiffGain::kSurround;
  switch (taps) {
    case 44:
      if (surround) {
        filter_frame<44, DiffGain::kSurround>(frame, filter_d, filter_c, mid, len);
      } else {
        filter_frame<44, DiffGain::kUnity>(frame, filter_d, filter_c, mid, len);
      }
      break;
    case 64:
      if (surround) {
        filter_frame<64, DiffGain::kSurround>(frame, filter_d, filter_c, mid, len);
      } else {
        filter_frame<64, DiffGain::kUnity>(frame, filter_d, filter_c, mid, len);
      }
      break;
    case 128:
      if (surround) {
        filter_frame<128, DiffGain::kSurround>(frame, filter_d, filter_c, mid, len);
      } else {
        filter_frame<128, DiffGain::kUnity>(frame, filter_d, filter_c, mid, len);
      }
      break;
    default:
      break;
  }
}

void run(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
         int32_t len, int taps, DiffGain gain, Scratch &scratch) {
  if (frame == nullptr || filter_d == nullptr || filter_c == nullptr || mid == nullptr) return;
  if (!frame_length_ok(len)) return;
  if (taps != 44 && taps != 64 && taps != 128) return;
  kernels->crossfeed(frame, filter_d, filter_c, mid, len, taps, gain, scratch);
}

}  // namespace ondrava::crossfeed

using ondrava::crossfeed::DiffGain;

extern "C" void firFilteringFixed64tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                       int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 64, DiffGain::kUnity,
                          ondrava::sound3d::crossfeed_scratch);
}

extern "C" void firFilteringFixed128tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                        int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 128, DiffGain::kUnity,
                          ondrava::sound3d::crossfeed_scratch);
}

extern "C" void firFilteringFixed44tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                       int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 44, DiffGain::kUnity,
                          ondrava::sound3d::crossfeed_scratch);
}

extern "C" void firFiltering_Surround_Fixed(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                            int16_t *MidBuffer, int32_t len) {
  ondrava::crossfeed::run(frame, filter_d, filter_c, MidBuffer, len, 44, DiffGain::kSurround,
                          ondrava::sound3d::crossfeed_scratch);
}
