// The equalizer's preset gain table and the user curve's all-zero flag.
#ifndef EQ8_PRESETS_H
#define EQ8_PRESETS_H

#include <cstdint>

inline constexpr int kEqPresetPlanes = 2;
inline constexpr int kEqPresetModes = 15;  // modes 0..14; the user curve (15) has no row
inline constexpr int kEqUserMode = 15;

// [plane][mode][band] in dB: plane 0 for output path 1, plane 1 for every
// other path, where the two lowest bands never boost.
extern const int16_t EQ8GLarray[kEqPresetPlanes][kEqPresetModes][8];

// 1 while the user curve was chosen with all eight gains 0; 0 at load.
extern int16_t IsAllZeroEQ;

#endif  // EQ8_PRESETS_H
