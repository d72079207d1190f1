// Sizes of the movie mode's filters and work buffers, shared by its sources
// and the tests. The buffers limit the frames each path takes.
#ifndef ONDRAVA_MOVIE_LIMITS_H
#define ONDRAVA_MOVIE_LIMITS_H

#include <cstdint>

namespace ondrava::movie {

// Up/down-mix: 2048 sample pairs at the most.
inline constexpr int kFrontTaps = 32;
inline constexpr int kCentreTaps = 16;
inline constexpr int32_t kUpdownmixMaxValues = 4096;
inline constexpr int32_t kFrontStateValues = 4160;     // 31 history pairs + 2048 pairs
inline constexpr int32_t kCentreStateValues = 4128;    // 15 history values + 2048
inline constexpr int32_t kSurroundStateValues = 5568;  // 15 + the delay + the frame's pairs
inline constexpr int32_t kConvBufferValues = 4608;

// Deep bass: 1152 sample pairs at the most.
inline constexpr int32_t kDeepBassMaxValues = 2304;
inline constexpr int32_t kRoundingErrorCells = 5;

// Widening: 8192 values at the most.
inline constexpr int32_t kWideningMaxValues = 8192;
inline constexpr int kWideningTaps = 64;
inline constexpr int32_t kWideningStateValues = 8320;  // 63 history pairs + the frame
inline constexpr int32_t kProcBufferValues = 8200;     // 2 history values + the frame
inline constexpr int kSpeakerWideTableLength = 128;
inline constexpr int kCrossoverRows = 7;  // rate codes 0 to 6
inline constexpr int32_t kFiveTapStateValues = 16384;

}  // namespace ondrava::movie

#endif  // ONDRAVA_MOVIE_LIMITS_H
