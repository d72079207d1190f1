// The bass enhancement's private storage and constant records, visible to its
// own sources and the tests. Everything here is 0 or null at load.
#ifndef ONDRAVA_BASS_STATE_H
#define ONDRAVA_BASS_STATE_H

#include <cstdint>

#include "OndravaBE.h"
#include "bass_enhancement_alg.h"
#include "ondravacomp.h"

namespace ondrava::bass {

// ---- Coefficient records (bass_enhancement_alg.cpp), tuned at 44100 Hz ----

// One-pole low-passes (b, b, a) with the cut-off in the name.
extern const int16_t onepoleLpfCoeff_62Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_100Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_160Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_186Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_250Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_300Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_320Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_400Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_480Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_500Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_750Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_960Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_1200Hz_fixed[3];
extern const int16_t onepoleLpfCoeff_1500Hz_fixed[3];

// Micro-speaker resonators (c0, c1, c2).
extern const int16_t harmoicsExtractingBpfCoeff_250_750Hz_fixed[3];
extern const int16_t harmoicsExtractingBpfCoeff_320_960Hz_fixed[3];
extern const int16_t harmoicsExtractingBpfCoeff_400_1200Hz_fixed[3];
extern const int16_t harmoicsExtractingBpfCoeff_500_1500Hz_fixed[3];

// Mixed-mode sets: a one-pole low-pass and three resonators at 1 : 1.5 : 2.
#define ONDRAVA_BASS_MIXED_SET(f)                      \
  extern const int16_t k##f##HzLowPassFilter_fixed[3]; \
  extern const int16_t k##f##Hz1stFilter_fixed[3];     \
  extern const int16_t k##f##Hz2ndFilter_fixed[3];     \
  extern const int16_t k##f##Hz3rdFilter_fixed[3];
ONDRAVA_BASS_MIXED_SET(40)
ONDRAVA_BASS_MIXED_SET(60)
ONDRAVA_BASS_MIXED_SET(300)
ONDRAVA_BASS_MIXED_SET(400)
ONDRAVA_BASS_MIXED_SET(640)
ONDRAVA_BASS_MIXED_SET(1200)
ONDRAVA_BASS_MIXED_SET(1500)
ONDRAVA_BASS_MIXED_SET(1800)
#undef ONDRAVA_BASS_MIXED_SET

// ---- Filter states, which the mapping attaches and never clears ----

extern int32_t onepoleLpfMem1_fixed;  // rough low-pass
extern int32_t onepoleLpfMem2_fixed;  // bass-extracting low-pass
extern int16_t harmoicsExtractingBpfMem_fixed[4];
extern int16_t harmoicsExtractingBpfMem2_fixed[4];
extern int16_t harmoicsExtractingBpfMem3_fixed[4];

// ---- Kernel state shared by the three kernels (OndravaBE_arm9e.cpp) ----

struct BassStaticMem {
  int16_t FasdLevel_fixed;   // envelope of the signal that drives the gain
  int16_t Integrator_fixed;  // the level-dependent gain
  int32_t RoundErr;          // rounding error carried from one resonator output to the next
};
extern BassStaticMem BE_STATIC_MEM;

// The kernel numbers: 0 earphone, 1 micro speaker, 2 mixed.
inline constexpr int16_t kEarphone = 0;
inline constexpr int16_t kMicroSpeaker = 1;
inline constexpr int16_t kMixed = 2;

// True when `p` has the frame, its length and every record and state the
// kernel of `device_mode` reads; false for any other device mode.
bool kernel_ready(const BEMemStruct *p, int16_t device_mode);

// ---- The module (OndravaBE.cpp) ----

extern BEMemStruct stParameter;
extern BEMemStruct *pParameter;  // null until OndravaBEInit
extern CompMemStruct CompMem_BE;
extern int16_t BE_OutMode;  // -1 at load; OndravaBEInit leaves it alone

}  // namespace ondrava::bass

#endif  // ONDRAVA_BASS_STATE_H
