// Constant tables of the reverb network, indexed by sampling-rate code FS
// (0 = 48000, 1 = 44100, 2 = 32000, 3 = 24000, 4 = 22050, 5 = 16000 Hz), by
// mode (0 bypass, 1..3 rooms, 4..6 silence) and by network channel j.
#ifndef ONDRAVAREVERBTABLE_H
#define ONDRAVAREVERBTABLE_H

#include <cstdint>

namespace ondrava::reverb {

inline constexpr int kRateCodes = 6;
inline constexpr int kModes = 7;
inline constexpr int kChannels = 3;

// Delay-line lengths in samples, [FS][mode][j]; 0 in modes 4..6.
extern const int16_t DL[kRateCodes][kModes][kChannels];
// Damping low-pass gain a, [FS][mode][j]; 0 in modes 4..6.
extern const int16_t RT60_A[kRateCodes][kModes][kChannels];
// Damping low-pass recursive coefficient b, Q15, [FS][mode][j]; 0 in modes 4..6.
extern const int16_t RT60_B[kRateCodes][kModes][kChannels];
// All-pass line lengths in samples, [FS][j], for every mode.
extern const int16_t ADL[kRateCodes][kChannels];
// Dry and wet weights, Q13, [mode].
extern const int16_t Dw[kModes];
extern const int16_t Lw[kModes];
// All-pass gains of the three sections, Q15: 0.375 and 0.4375. The kernel
// builds them in as constants.
extern const int16_t AGAIN[kChannels];
extern const int16_t AGAIN_TMP[kChannels];

}  // namespace ondrava::reverb

#endif  // ONDRAVAREVERBTABLE_H
