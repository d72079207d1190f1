// The three modulated-delay effects as constants of one kernel: the triangle
// LFO, the swept delay it gives, the fixed tap and the mix, and the values the
// init functions start them from. Shared by the kernels and the init functions.
#ifndef ONDRAVA_FXBOX_DELAY_H
#define ONDRAVA_FXBOX_DELAY_H

#include <cstdint>

#include "forms_check.h"

namespace ondrava::fxbox {

enum class Mix {
  kSwept,        // the swept tap alone (vibrato)
  kSweptAndTap,  // 0.7 swept + 0.7 fixed tap, no dry signal (flanger)
  kDrySweptTap,  // 0.3 swept + 0.7 dry + 0.5 fixed tap (chorus)
};

struct DelayEffect {
  int32_t period;  // counter value that reverses the LFO step
  int shift;       // the accumulator's shift before it is read as a 16-bit value
  int32_t base;    // delay at LFO value 0, pairs in 16.16
  int16_t depth;   // delay change per unit of LFO value, 16.16 (halved for the flanger)
  bool halve;      // the delay word is halved once more
  int16_t length;  // delay-line length, pairs
  int16_t tap;     // the fixed tap's distance, pairs; 0 for none
  Mix mix;
  // Start values.
  int32_t mod0, slop0;
  int16_t delay, width;  // recorded in the parameter record
};

// clang-format off
inline constexpr DelayEffect kFlanger = {
    .period = 131072, .shift = 2, .base = 89 * 65536, .depth = 176, .halve = true,
    .length = 512, .tap = 88, .mix = Mix::kSweptAndTap,
    .mod0 = -131068, .slop0 = 2, .delay = 88, .width = 88};
inline constexpr DelayEffect kChorus = {
    .period = 52429, .shift = 2, .base = 1765 * 65536, .depth = 106, .halve = false,
    .length = 2048, .tap = 1764, .mix = Mix::kDrySweptTap,
    .mod0 = -131072, .slop0 = 5, .delay = 1764, .width = 53};
inline constexpr DelayEffect kVibrato = {
    .period = 2048, .shift = 0, .base = 89 * 65536, .depth = 176, .halve = false,
    .length = 266, .tap = 0, .mix = Mix::kSwept,
    .mod0 = -16368, .slop0 = 16, .delay = 88, .width = 88};
// clang-format on

// Every LFO value gives a whole delay of 0 up to length - 1 pairs, so the
// read positions stay inside the line whatever the LFO state holds.
constexpr int32_t delay_word(const DelayEffect &e, int32_t lfo) {
  const int32_t r = e.base + e.depth * lfo;
  return e.halve ? r >> 1 : r;
}
constexpr bool delays_fit(const DelayEffect &e) {
  return delay_word(e, -32768) >= 0 && (delay_word(e, 32767) >> 16) < e.length && e.tap < e.length;
}
static_assert(delays_fit(kFlanger) && delays_fit(kChorus) && delays_fit(kVibrato));

inline constexpr int kFlangerLineValues = 2 * kFlanger.length;  // 512 pairs
inline constexpr int kVibratoLineValues = 2 * kChorus.length;   // 2048 pairs, also the vibrato's
static_assert(kVibrato.length <= kChorus.length);

// The work memory of the kernel's fast form for one delay line (and in a
// check build the comparison's pools, for pieces of kCheckPiecePairs pairs
// with the longest line): the flanger's line and the line that the chorus and
// the vibrato share each have their own, so that the flanger runs at once
// with either.
inline constexpr int kFastChunk = 256;  // pairs per chunk at most
inline constexpr int kCheckPiecePairs = 1024;
struct DelayScratch {
#if defined(ONDRAVA_FORMS_X86)
  // Per chunk: each pair's interpolation weights (older, newer) and the
  // line's pairs it reads, as 32-bit (left, right) words, and the chunk's
  // input and output (a run's last vector may fill up to seven entries past
  // the chunk).
  alignas(32) int32_t weights[kFastChunk + 8];
  alignas(32) int32_t older_pairs[kFastChunk + 8];
  alignas(32) int32_t newer_pairs[kFastChunk + 8];
  alignas(32) int32_t tap_pairs[kFastChunk + 8];
  alignas(32) int16_t chunk_in[2 * kFastChunk + 16];
  alignas(32) int16_t chunk_out[2 * kFastChunk + 16];
#endif
  forms::check::PoolsIfChecked<4 * kCheckPiecePairs + 3 * sizeof(int32_t) + sizeof(int16_t) +
                               sizeof(int16_t) * kVibratoLineValues>
      check;
};
extern DelayScratch flanger_scratch;
extern DelayScratch vibrato_line_scratch;  // the chorus's and the vibrato's

// The state an effect's kernel carries from frame to frame.
struct DelayState {
  int32_t &mod, &slop, &n;
  int16_t &pos;
};

// What every init function does: fills the record, clears the part of the
// line the effect uses and starts the LFO at the top of its first half-cycle.
template <class Record>
int start_delay(Record *rec, const DelayEffect &e, int16_t *line, DelayState s) {
  if (rec == nullptr) return -1;
  rec->delay = e.delay;
  rec->width = e.width;
  rec->delayLineLength = e.length;
  rec->delayLine = line;
  for (int i = 0; i < 2 * e.length; ++i) line[i] = 0;
  s.mod = e.mod0;
  s.slop = e.slop0;
  s.n = 1;
  s.pos = 0;
  return 0;
}

// An exe call runs only with buffers, at least one pair, and a record that
// one of the effect's init functions filled.
template <class Record>
bool can_run(const int16_t *in, const int16_t *out, int16_t pairs, const Record *rec,
             const int16_t *line) {
  return in != nullptr && out != nullptr && pairs > 0 && rec != nullptr && rec->delayLine == line;
}

}  // namespace ondrava::fxbox

#endif  // ONDRAVA_FXBOX_DELAY_H
