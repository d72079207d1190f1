// The movie mode's designed coefficient tables (written by the generators in
// tools/gen/), visible to its own sources and the tests only.
#ifndef ONDRAVA_MOVIE_TABLES_H
#define ONDRAVA_MOVIE_TABLES_H

#include <cstdint>

#include "movie_limits.h"

namespace ondrava::movie {

// Front filters of the up/down-mix, Q15, time order (gen_movie_front).
inline constexpr int kFrontTableLength = kFrontTaps;
#define ONDRAVA_MOVIE_FRONT_PAIR(tag)                                \
  extern const int16_t frontFilterCoeffSum_##tag[kFrontTableLength]; \
  extern const int16_t frontFilterCoeffDiff_##tag[kFrontTableLength];
ONDRAVA_MOVIE_FRONT_PAIR(48k)
ONDRAVA_MOVIE_FRONT_PAIR(44k)
ONDRAVA_MOVIE_FRONT_PAIR(32k)
ONDRAVA_MOVIE_FRONT_PAIR(24k)
ONDRAVA_MOVIE_FRONT_PAIR(22k)
ONDRAVA_MOVIE_FRONT_PAIR(16k)
#undef ONDRAVA_MOVIE_FRONT_PAIR

// Per-rate widening pairs, Q14, time order, 64 taps and a zero tail; 11
// filters the sum, 22 the difference (gen_movie_widening).
#define ONDRAVA_MOVIE_WIDE_PAIR(tag)                                         \
  extern const int16_t speakerWideCoeff_##tag##11 [kSpeakerWideTableLength]; \
  extern const int16_t speakerWideCoeff_##tag##22 [kSpeakerWideTableLength];
ONDRAVA_MOVIE_WIDE_PAIR(48k)
ONDRAVA_MOVIE_WIDE_PAIR(44k)
ONDRAVA_MOVIE_WIDE_PAIR(32k)
ONDRAVA_MOVIE_WIDE_PAIR(24k)
ONDRAVA_MOVIE_WIDE_PAIR(22k)
ONDRAVA_MOVIE_WIDE_PAIR(16k)
#undef ONDRAVA_MOVIE_WIDE_PAIR

// The crossover's 8000 Hz presence section, b0, b1, b2, a1, a2 in Q14
// (gen_movie_widening): +3.4 dB at 2700 Hz.
extern const int16_t kPresence8k[5];

}  // namespace ondrava::movie

#endif  // ONDRAVA_MOVIE_TABLES_H
