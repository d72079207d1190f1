// The work memory of the fast forms' FIR engines (x86/fir_avx2.h,
// arm/fir_neon.h) as plain arrays, so that every module that runs such a
// filter can keep its own in its state without the vector headers.
#ifndef ONDRAVA_FIR_WINDOW_H
#define ONDRAVA_FIR_WINDOW_H

#include <cstddef>
#include <cstdint>

namespace ondrava::forms {

namespace avx2 {

inline constexpr int kChunkPairs = 256;  // output pairs per chunk at most
inline constexpr int kBlock = 32;        // output pairs that advance together
inline constexpr int kMaxTaps = 128;
inline constexpr int kPairEntries = kChunkPairs + kBlock + kMaxTaps;

// One chunk's window as overlapping word pairs (entries past the window are
// zero).
struct PairWindow {
  alignas(32) int32_t a[kPairEntries];
  alignas(32) int32_t b[kPairEntries];
};

}  // namespace avx2

namespace neon {

inline constexpr int kChunkPairs = 256;  // output pairs per chunk at most
inline constexpr int kBlock = 8;         // output pairs that advance together

// One chunk's window for filters of up to kMaxTaps taps, split into its a
// and b values (entries past the window are zero).
template <int kMaxTaps>
struct SplitWindow {
  static constexpr size_t kEntries = static_cast<size_t>(kChunkPairs + kBlock + kMaxTaps);
  alignas(16) int16_t a[kEntries];
  alignas(16) int16_t b[kEntries];
};

}  // namespace neon

}  // namespace ondrava::forms

#endif  // ONDRAVA_FIR_WINDOW_H
