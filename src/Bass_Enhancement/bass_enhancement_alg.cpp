// Bass filter records and the mapping functions that attach them, with the
// static filter states, to a control block.
#include "bass_enhancement_alg.h"

#include <cstddef>

#include "bass_state.h"

namespace ondrava::bass {

// Each record is Q15 with 2b + a just under 32768, which keeps the gain for a constant input near
// 1: here 2 * 144 + 32479 = 32767. A changed b needs a matching change of a. These const arrays
// have external linkage only because bass_state.h declares them extern.
const int16_t onepoleLpfCoeff_62Hz_fixed[3] = {144, 144, 32479};
const int16_t onepoleLpfCoeff_100Hz_fixed[3] = {231, 231, 32304};
const int16_t onepoleLpfCoeff_160Hz_fixed[3] = {369, 369, 32029};
const int16_t onepoleLpfCoeff_186Hz_fixed[3] = {428, 428, 31910};
const int16_t onepoleLpfCoeff_250Hz_fixed[3] = {573, 573, 31621};
const int16_t onepoleLpfCoeff_300Hz_fixed[3] = {685, 685, 31396};
const int16_t onepoleLpfCoeff_320Hz_fixed[3] = {730, 730, 31307};
const int16_t onepoleLpfCoeff_400Hz_fixed[3] = {908, 908, 30951};
const int16_t onepoleLpfCoeff_480Hz_fixed[3] = {1083, 1083, 30600};
const int16_t onepoleLpfCoeff_500Hz_fixed[3] = {1127, 1127, 30513};
const int16_t onepoleLpfCoeff_750Hz_fixed[3] = {1663, 1663, 29441};
const int16_t onepoleLpfCoeff_960Hz_fixed[3] = {2100, 2100, 28566};
const int16_t onepoleLpfCoeff_1200Hz_fixed[3] = {2586, 2586, 27595};
const int16_t onepoleLpfCoeff_1500Hz_fixed[3] = {3174, 3174, 26419};

// c1 and c2 rotate the state pair (t, v) on every sample pair. c1^2 + c2^2 must stay below 32768^2
// or the ringing would grow instead of dying out. c0 weights the input minus the input two pairs
// back, so a constant input adds nothing.
const int16_t harmoicsExtractingBpfCoeff_250_750Hz_fixed[3] = {23199, 31580, 1592};
const int16_t harmoicsExtractingBpfCoeff_320_960Hz_fixed[3] = {23218, 31240, 2017};
const int16_t harmoicsExtractingBpfCoeff_400_1200Hz_fixed[3] = {23246, 30848, 2493};
const int16_t harmoicsExtractingBpfCoeff_500_1500Hz_fixed[3] = {23288, 30352, 3070};

// The low-pass cuts off near 120 Hz at 44100 Hz, three times the number in the name. The AVX2
// kernel holds its own copies of the mixed sets and compares by value, so a set changed only here
// runs through its general path.
const int16_t k40HzLowPassFilter_fixed[3] = {277, 277, 32212};
const int16_t k40Hz1stFilter_fixed[3] = {11951, 32720, 180};
const int16_t k40Hz2ndFilter_fixed[3] = {10055, 32696, 270};
const int16_t k40Hz3rdFilter_fixed[3] = {8460, 32672, 360};

const int16_t k60HzLowPassFilter_fixed[3] = {414, 414, 31938};
const int16_t k60Hz1stFilter_fixed[3] = {11951, 32696, 270};
const int16_t k60Hz2ndFilter_fixed[3] = {10055, 32660, 405};
const int16_t k60Hz3rdFilter_fixed[3] = {8461, 32623, 540};

const int16_t k300HzLowPassFilter_fixed[3] = {1976, 1976, 28814};
const int16_t k300Hz1stFilter_fixed[3] = {11954, 32391, 1341};
const int16_t k300Hz2ndFilter_fixed[3] = {10062, 32184, 2000};
const int16_t k300Hz3rdFilter_fixed[3] = {8470, 31965, 2651};

const int16_t k400HzLowPassFilter_fixed[3] = {2586, 2586, 27595};
const int16_t k400Hz1stFilter_fixed[3] = {11957, 32255, 1781};
const int16_t k400Hz2ndFilter_fixed[3] = {10067, 31965, 2651};
const int16_t k400Hz3rdFilter_fixed[3] = {8479, 31653, 3507};

// The three resonators hold the same numbers as those of the 1500 set; only the low-pass differs.
const int16_t k640HzLowPassFilter_fixed[3] = {3964, 3964, 24839};
const int16_t k640Hz1stFilter_fixed[3] = {12381, 32118, 2143};
const int16_t k640Hz2ndFilter_fixed[3] = {10429, 31744, 3184};
const int16_t k640Hz3rdFilter_fixed[3] = {8789, 31339, 4203};

// Here the number in the name is the low-pass cut-off itself, so this record equals that of the
// 400 set, whose cut-off is 3 * 400 Hz.
const int16_t k1200HzLowPassFilter_fixed[3] = {2586, 2586, 27595};
const int16_t k1200Hz1stFilter_fixed[3] = {12377, 32258, 1721};
const int16_t k1200Hz2ndFilter_fixed[3] = {10422, 31972, 2562};
const int16_t k1200Hz3rdFilter_fixed[3] = {8777, 31666, 3389};

const int16_t k1500HzLowPassFilter_fixed[3] = {3174, 3174, 26419};
const int16_t k1500Hz1stFilter_fixed[3] = {12381, 32118, 2143};
const int16_t k1500Hz2ndFilter_fixed[3] = {10429, 31744, 3184};
const int16_t k1500Hz3rdFilter_fixed[3] = {8789, 31339, 4203};

const int16_t k1800HzLowPassFilter_fixed[3] = {3742, 3742, 25283};
const int16_t k1800Hz1stFilter_fixed[3] = {12386, 31972, 2562};
const int16_t k1800Hz2ndFilter_fixed[3] = {10439, 31505, 3798};
const int16_t k1800Hz3rdFilter_fixed[3] = {8803, 30994, 5002};

// Holds the 32-bit sum 2b * input + 2a * output that the next pair starts from, kept at full width
// so that its low bits are not lost between pairs.
int32_t onepoleLpfMem1_fixed = 0;
int32_t onepoleLpfMem2_fixed = 0;
// Serves both the micro speaker's resonator and the first mixed one, so a change between those
// modes carries its contents over.
int16_t harmoicsExtractingBpfMem_fixed[4] = {};
int16_t harmoicsExtractingBpfMem2_fixed[4] = {};
int16_t harmoicsExtractingBpfMem3_fixed[4] = {};

namespace {

// The two low-passes of the earphone and micro-speaker profiles, and the
// micro speaker's resonator.
struct SingleBandRow {
  const int16_t *rough, *bass, *bpf;
};

// Indexed by Profile. The null resonator is never copied into a block.
constexpr SingleBandRow kEarphoneRows[] = {
    {onepoleLpfCoeff_186Hz_fixed, onepoleLpfCoeff_62Hz_fixed, nullptr},
    {onepoleLpfCoeff_300Hz_fixed, onepoleLpfCoeff_100Hz_fixed, nullptr},
    {onepoleLpfCoeff_480Hz_fixed, onepoleLpfCoeff_160Hz_fixed, nullptr},
    {onepoleLpfCoeff_750Hz_fixed, onepoleLpfCoeff_250Hz_fixed, nullptr},
};

constexpr SingleBandRow kMicroSpeakerRows[] = {
    {onepoleLpfCoeff_750Hz_fixed, onepoleLpfCoeff_250Hz_fixed,
     harmoicsExtractingBpfCoeff_250_750Hz_fixed},
    {onepoleLpfCoeff_960Hz_fixed, onepoleLpfCoeff_320Hz_fixed,
     harmoicsExtractingBpfCoeff_320_960Hz_fixed},
    {onepoleLpfCoeff_1200Hz_fixed, onepoleLpfCoeff_400Hz_fixed,
     harmoicsExtractingBpfCoeff_400_1200Hz_fixed},
    {onepoleLpfCoeff_1500Hz_fixed, onepoleLpfCoeff_500Hz_fixed,
     harmoicsExtractingBpfCoeff_500_1500Hz_fixed},
};

// One low-pass field is enough because both low-pass pointers of the block are set from it.
struct MixedSet {
  const int16_t *lowpass, *first, *second, *third;
};

#define ONDRAVA_BASS_SET(f)                                                           \
  constexpr MixedSet kSet##f = {k##f##HzLowPassFilter_fixed, k##f##Hz1stFilter_fixed, \
                                k##f##Hz2ndFilter_fixed, k##f##Hz3rdFilter_fixed}
ONDRAVA_BASS_SET(40);
ONDRAVA_BASS_SET(60);
ONDRAVA_BASS_SET(300);
ONDRAVA_BASS_SET(400);
ONDRAVA_BASS_SET(640);
ONDRAVA_BASS_SET(1200);
ONDRAVA_BASS_SET(1500);
ONDRAVA_BASS_SET(1800);
#undef ONDRAVA_BASS_SET

// Sizes both tables and bounds the profile check. A table given fewer entries would still compile,
// with null pointers at its end that the mapping would dereference.
constexpr int kMixedProfiles = 5;
using MixedSets = const MixedSet *const[kMixedProfiles];
constexpr MixedSets kMixed44 = {&kSet40, &kSet60, &kSet1200, &kSet1500, &kSet1800};
constexpr MixedSets kMixed48 = {&kSet40, &kSet60, &kSet300, &kSet400, &kSet640};

// N comes from the table itself, so an added row widens the accepted range. With four rows,
// profiles -1 and 4 both give null.
template <size_t N>
const SingleBandRow *row_of(const SingleBandRow (&rows)[N], int16_t profile) {
  return profile >= 0 && static_cast<size_t>(profile) < N ? &rows[profile] : nullptr;
}

// The mapping shared by every variant; `mixed` is null where the variant has
// no mixed mode.
int map_coefficients(BEMemStruct *p, const MixedSets *mixed) {
  // The only failure reported: an unknown device mode or a profile out of range still returns 0.
  if (p == nullptr) return -1;
  switch (p->DeviceMode) {
    case kEarphone:
      if (const SingleBandRow *r = row_of(kEarphoneRows, p->Profile)) {
        p->roughOnepoleLpfCoeff = r->rough;
        p->bassExtractingLpfCoeff = r->bass;
      }
      // The resonator fields are left as they were, so a block that was mapped for another mode
      // keeps those pointers.
      break;
    case kMicroSpeaker:
      if (const SingleBandRow *r = row_of(kMicroSpeakerRows, p->Profile)) {
        p->roughOnepoleLpfCoeff = r->rough;
        p->bassExtractingLpfCoeff = r->bass;
        p->fstBpfCoeff = r->bpf;
      }
      // Outside the profile check, so the state is attached even when the coefficients are left
      // alone.
      p->fstBpfMem = harmoicsExtractingBpfMem_fixed;
      break;
    case kMixed:
      // Leaves only the switch: the low-pass states below are still attached, while the
      // coefficient pointers stay as found.
      if (mixed == nullptr) break;
      if (p->Profile >= 0 && p->Profile < kMixedProfiles) {
        // For example, profile 3 gives kSet1500 through kMixed44 but kSet400 through kMixed48.
        const MixedSet &s = *(*mixed)[p->Profile];
        // The same low-pass twice in series.
        p->roughOnepoleLpfCoeff = s.lowpass;
        // The AVX2 kernel's fast loop takes one record for both low-passes and hands a block whose
        // two records differ to the portable kernel.
        p->bassExtractingLpfCoeff = s.lowpass;
        p->fstBpfCoeff = s.first;
        p->scndBpfCoeff = s.second;
        p->thdBpfCoeff = s.third;
      }
      p->fstBpfMem = harmoicsExtractingBpfMem_fixed;
      p->scndBpfMem = harmoicsExtractingBpfMem2_fixed;
      p->thdBpfMem = harmoicsExtractingBpfMem3_fixed;
      break;
    default:
      break;
  }
  // Every mapped block points at these same statics, so blocks run in turn continue each other's
  // filter history. The block does not own them and must not free them.
  p->roughOnepoleFilterMem = &onepoleLpfMem1_fixed;
  p->bassExtractingFilterMem = &onepoleLpfMem2_fixed;
  return 0;
}

}  // namespace
}  // namespace ondrava::bass

namespace bass = ondrava::bass;

extern "C" int mapCoeff44k_fixed(BEMemStruct *pParameter) {
  return bass::map_coefficients(pParameter, &bass::kMixed44);
}

extern "C" int mapCoeff48k_fixed(BEMemStruct *pParameter) {
  return bass::map_coefficients(pParameter, &bass::kMixed48);
}

// With no mixed table, a zeroed block in device mode 2 gets 0 back but keeps null coefficient
// records, and the mixed kernel then does nothing with it.
extern "C" int mapCoeff32k_fixed(BEMemStruct *pParameter) {
  return bass::map_coefficients(pParameter, nullptr);
}

extern "C" int mapCoeff24k_fixed(BEMemStruct *pParameter) { return mapCoeff32k_fixed(pParameter); }

extern "C" int mapCoeff22k_fixed(BEMemStruct *pParameter) { return mapCoeff32k_fixed(pParameter); }

extern "C" int mapCoeff16k_fixed(BEMemStruct *pParameter) { return mapCoeff32k_fixed(pParameter); }
