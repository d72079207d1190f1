// Equalizer coefficient selection and the preset gain table.
#include "ondrava_mod.h"

#include "eq8_presets.h"

// clang-format off
const int16_t EQ8GLarray[kEqPresetPlanes][kEqPresetModes][8] = {
    {   // plane 0: output path 1
        {0, 0, 0, 0, 0, 0, 0, 0},
        {6, 0, -5, 0, 1, 2, 4, 4},
        {0, 3, 1, 0, -1, -1, -1, -1},
        {-6, 0, 0, 3, 4, 1, 1, 1},
        {0, 0, 0, 0, 1, 2, 2, 4},
        {6, 4, -1, -1, -1, -1, -1, 0},
        {7, 2, -6, -2, -1, 1, 3, 6},
        {4, 0, 0, 0, -1, -1, -2, 0},
        {0, -1, 4, 3, -1, 0, 0, 0},
        {-5, -1, 0, 0, 1, 2, 5, 5},
        {0, 0, 2, 2, 2, 2, 0, 0},
        {4, 0, 0, 0, 0, 0, 0, 4},
        {6, 1, 1, 0, -2, -2, -1, 0},
        {5, -1, -1, -1, 0, 1, 2, 4},
        {4, 1, 0, -1, -2, -3, 0, 5},
    },
    {   // plane 1: every other output path
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, -5, 0, 1, 2, 4, 4},
        {0, 0, 0, 0, -1, -1, -1, -1},
        {-6, 0, 0, 3, 4, 1, 1, 1},
        {0, 0, 0, 0, 1, 2, 2, 4},
        {0, 0, -1, -1, -1, -1, -1, 0},
        {0, 0, -6, -2, -1, 1, 3, 6},
        {0, 0, 0, 0, -1, -1, -2, 0},
        {0, -1, 4, 3, -1, 0, 0, 0},
        {-5, -1, 0, 0, 1, 2, 5, 5},
        {0, 0, 2, 2, 2, 2, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 4},
        {0, 0, 1, 0, -2, -2, -1, 0},
        {0, -1, -1, -1, 0, 1, 2, 4},
        {0, 0, 0, -1, -2, -3, 0, 5},
    },
};
// clang-format on

int16_t IsAllZeroEQ = 0;

namespace {

// Its value must match the length of EQInfo and of pEQ8FilterCoeff_fixed, as the loops below index
// both with it.
constexpr int kBands = 8;
// Largest gain in dB either way, and also the row of gain 0: rows 0 to 24 stand for -12 to +12, so
// a table holds 25 * 8 = 200 records.
constexpr int kGainLimit = 12;
constexpr int kRateCodes = 7;
// Table index per sampling-rate code: 48000, 44100, 32000, 24000, 22050,
// 16000 Hz, and 8000 Hz on the 44100 Hz table.
constexpr int kTableOfRate[kRateCodes] = {0, 1, 2, 3, 4, 5, 1};

}  // namespace

// Validates first and copies last, so a refused call leaves the previous coefficients whole. Only
// the coefficient half of stEQinternal is written; the histories stay, and the filters go on from
// their past samples.
extern "C" int ModCoeff(const EQMemStruct *EQMem, EQintStruct *stEQinternal,
                        const sEqFilterCoefficients_fixed *eqiircf_48000_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_44100_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_32000_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_24000_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_22050_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_16000_fixed,
                        const sEqFilterCoefficients_fixed *eqiircf_48000_fixed_ROCK,
                        const sEqFilterCoefficients_fixed *eqiircf_44100_fixed_ROCK,
                        const sEqFilterCoefficients_fixed *eqiircf_32000_fixed_ROCK,
                        const sEqFilterCoefficients_fixed *eqiircf_24000_fixed_ROCK,
                        const sEqFilterCoefficients_fixed *eqiircf_22050_fixed_ROCK,
                        const sEqFilterCoefficients_fixed *eqiircf_16000_fixed_ROCK) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_EQMEM;
  if (stEQinternal == nullptr) return ONDRAVA_EQ_ERR_NULL_INTERNAL;
  const int rate = EQMem->EQSampleRate;
  // Must come before kTableOfRate is indexed. A rate still at -1 ends here too.
  if (rate < 0 || rate >= kRateCodes) return ONDRAVA_EQ_ERR_RATE;
  for (int b = 0; b < kBands; ++b) {
    const int g = EQMem->EQInfo[b];
    // The code names the band: a gain of 13 in band 2 gives -7 - 2 = -9. The range also keeps the
    // copy below inside the table, from entry 0 (-12, band 0) to 199 (+12, band 7).
    if (g < -kGainLimit || g > kGainLimit) return ONDRAVA_EQ_ERR_GAIN_BAND0 - b;
  }
  const int mode = EQMem->EQMode;
  // Mode 15 is valid although the preset table has no row for it, because the gains are read from
  // EQInfo and the mode only picks the table set.
  if (mode < 0 || mode > kEqUserMode) return ONDRAVA_EQ_ERR_MODE;

  // The order here and in rock has to follow the indices in kTableOfRate.
  const sEqFilterCoefficients_fixed *const plain[] = {eqiircf_48000_fixed, eqiircf_44100_fixed,
                                                      eqiircf_32000_fixed, eqiircf_24000_fixed,
                                                      eqiircf_22050_fixed, eqiircf_16000_fixed};
  const sEqFilterCoefficients_fixed *const rock[] = {
      eqiircf_48000_fixed_ROCK, eqiircf_44100_fixed_ROCK, eqiircf_32000_fixed_ROCK,
      eqiircf_24000_fixed_ROCK, eqiircf_22050_fixed_ROCK, eqiircf_16000_fixed_ROCK};
  // Rate code 6 with mode 1 gives index 1 of rock, the 44100 Hz ROCK table.
  const sEqFilterCoefficients_fixed *table = (mode == 1 ? rock : plain)[kTableOfRate[rate]];
  // Only the chosen table is tested; a null one for another rate or set does not matter to this
  // call.
  if (table == nullptr) return ONDRAVA_EQ_ERR_NULL_TABLE;

  for (int b = 0; b < kBands; ++b) {
    // Rows go by gain and columns by band: +3 dB in band 2 is entry (3 + 12) * 8 + 2 = 122.
    stEQinternal->pEQ8FilterCoeff_fixed[b] = table[(EQMem->EQInfo[b] + kGainLimit) * kBands + b];
  }
  return ONDRAVA_EQ_OK;
}
