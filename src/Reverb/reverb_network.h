// Internals of the reverb shared by its control code, its kernel and the
// tests: the module's static state, the pool sizes, and the network set-up and
// kernel written once for every copy of the reverb. A copy with its own state
// and tables (the externalization's) calls the same two routines on its own
// record and pools.
#ifndef REVERB_NETWORK_H
#define REVERB_NETWORK_H

#include <cstdint>

#include "OndravaReverbFunc.h"
#include "OndravaReverb_New.h"
#include "OndravaReverbtable.h"
#include "forms.h"
#include "forms_check.h"
#include "ondravacomp.h"

namespace ondrava::reverb {

inline constexpr int kDelayBufferSize = 12798;
inline constexpr int kADelayBufferSize = 1222;
inline constexpr int16_t kOutGain = 6;

// ---- The kernel's work memory, one per copy of the reverb. ----
// The AVX2 form's chunks: the lines' samples read, the all-pass inputs from
// the low-passes, the new samples and the frame's pairs, kFastChunk pairs at
// a time (padded to whole vectors).
inline constexpr int kFastGroup = 16;
inline constexpr int kFastChunk = 128;
inline constexpr int kFastPadded = kFastChunk + kFastGroup;
struct ChunkScratch {
  alignas(32) int16_t allpass_in[kChannels][kFastPadded];
  alignas(32) int16_t oldest[kChannels][kFastPadded];
  alignas(32) int16_t lowpassed[kChannels][kFastPadded];
  alignas(32) int16_t allpass_out[kChannels][kFastPadded];
  alignas(32) int16_t newest[kChannels][kFastPadded];
  alignas(32) int16_t frame_copy[2 * kFastPadded];
};
// A check build compares the forms over pieces of this many pairs, with the
// record and lines laid out in pools of the sizes above.
inline constexpr int kCheckPiecePairs = 1024;
struct Scratch {
#if defined(ONDRAVA_FORMS_X86)
  ChunkScratch chunk;
#endif
  forms::check::PoolsIfChecked<4 * kCheckPiecePairs + sizeof(sRevbPara) +
                               sizeof(int16_t) * (kDelayBufferSize + kADelayBufferSize)>
      check;
};

// ---- Module state, one static instance. ----
extern OndravaREVERBMemStruct OndravaREVERBMemStr;
extern OndravaREVERBMemStruct *OndravaREVERBMem;  // null until OndravaREVERBInit
extern sRevbPara ReverbPara;
extern int16_t Delay_Buffer[kDelayBufferSize];
extern int16_t ADelay_Buffer[kADelayBufferSize];
extern CompMemStruct REVERB_Compstr;
extern CompMemStruct *REVERB_CompMem;  // null until OndravaREVERBInit
extern int16_t reverb_init_flag;       // 1: set the network up before the next frame
extern Scratch late_scratch;           // the kernel's work memory for this module

// ---- Configuration, for any copy's control block. ----
// Buffers null and every setting -1, as after init.
void reset_settings(OndravaREVERBMemStruct &m);
// A valid rate code (0..5) or mode (0..6) that differs from the stored one is
// stored and raises `init_flag`; a changed code also goes to `comp` where the
// copy has a compressor (null where it has none). Returns 0, or -1 for a
// value outside the tables, which changes nothing.
int configure_rate(OndravaREVERBMemStruct &m, int16_t code, int16_t &init_flag,
                   CompMemStruct *comp);
int configure_mode(OndravaREVERBMemStruct &m, int16_t mode, int16_t &init_flag);

// ---- Set-up, for any copy of the reverb. ----
struct NetworkTables {
  const int16_t (*dl)[kModes][kChannels];
  const int16_t (*rt60_a)[kModes][kChannels];
  const int16_t (*rt60_b)[kModes][kChannels];
  const int16_t (*adl)[kChannels];
  const int16_t *dw;
  const int16_t *lw;
};

struct NetworkPools {
  int16_t *delay;    // at least the longest mode's three delay lines
  int16_t *allpass;  // at least the three all-pass lines of any rate
};

enum class FilterStates { kClear, kKeep };

// Lays the lines of (mode, fs) out from the start of each pool, clears them,
// and loads the gains and weights. With kClear the low-pass outputs and states
// (and d_1, t_1) are cleared too; with kKeep they carry over. A line of length
// 0 is a one-slot line at its first element. mode and fs must be in range.
void set_up_network(sRevbPara &net, int mode, int fs, const NetworkTables &tables,
                    const NetworkPools &pools, FilterStates states);

// ---- Kernel, for any copy of the reverb. ----
// How the delay lines take their input s = m_j + mono: clamped to 16 bits
// before the >> 4 (this module), or shifted as the plain sum.
enum class LineFeed { kSaturated, kPlainSum };

// Runs `pairs` stereo pairs of `buf` through the network in place, through
// the reverb's table of forms (reverb_forms.h), with the copy's own scratch.
// The record must have been set up and pairs must be at least 1.
template <LineFeed kFeed>
void late_reverb(int16_t *buf, int pairs, sRevbPara &net, Scratch &scratch);

// True when every line pointer the kernel follows is set, as after a set-up.
bool network_set_up(const sRevbPara &net);

extern template void late_reverb<LineFeed::kSaturated>(int16_t *, int, sRevbPara &, Scratch &);
extern template void late_reverb<LineFeed::kPlainSum>(int16_t *, int, sRevbPara &, Scratch &);

}  // namespace ondrava::reverb

#endif  // REVERB_NETWORK_H
