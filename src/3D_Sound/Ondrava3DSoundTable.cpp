// Speaker-widening coefficient tables: one design, the same at every rate.
// Entries 0..63 are the taps; entries 64..127 are never read and stay zero.
// The widening, dynamic and surround tables are in Ondrava3DSoundTable_designed.cpp.
#include "Ondrava3DSoundTable.h"

// clang-format off
#define ONDRAVA_SPEAKER_WIDE_11                                                                  \
  -117,  -117,  -117,  -117,  -117,  -117,  -117,  -115,  -117,  -117,  -117,  -117,  -115,  -117, \
  -117,  -117,  -117,  -117,  -114,  -117,  -118,  -115,  -118,  -118,  -120,  -117,  -121,  -118, \
  -128,  -104,  -277,  -312,   -15,   -22,   -28,    -2,   -70,   -59,    25,     4,  -108,   -73, \
  -182,   111,   -28,   -16,  -111,  -117,   158,  -313, -6208, -8308,  1982, 15375, 19935,  1505, \
 -11724, -8239,    72,  4589,  2077,  3426,  -654, -4134

#define ONDRAVA_SPEAKER_WIDE_22                                                                  \
   149,   148,   149,   149,   149,   148,   149,   149,   149,   148,   149,   149,   149,   149, \
   149,   148,   148,   148,   151,   152,   154,   156,   156,   162,   164,   166,   171,   172, \
   173,   183,   139,    -4,  -115,  -179,  -132,  -103,  -210,  -139,   -29,    36,   221,   149, \
   -35,   111,    50,   142,   383,    97,   332,   537, -4855,-15723,-20724,-15761, -2606, 10103, \
  9328,   698, -4225, -3450, -1194,  1233,  3313,  1877
// clang-format on

#define ONDRAVA_SPEAKER_WIDE_AT(tag)                                                              \
  const int16_t speakerWideCoeff_##tag##11 [kSpeakerWideTableLength] = {ONDRAVA_SPEAKER_WIDE_11}; \
  const int16_t speakerWideCoeff_##tag##22 [kSpeakerWideTableLength] = {ONDRAVA_SPEAKER_WIDE_22};

ONDRAVA_SPEAKER_WIDE_AT(48k)
ONDRAVA_SPEAKER_WIDE_AT(44k)
ONDRAVA_SPEAKER_WIDE_AT(32k)
ONDRAVA_SPEAKER_WIDE_AT(24k)
ONDRAVA_SPEAKER_WIDE_AT(22k)
ONDRAVA_SPEAKER_WIDE_AT(16k)
