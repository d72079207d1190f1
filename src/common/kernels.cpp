// The kernel table: which forms exist in this build, what the processor runs,
// and, in a check build, the wrappers that compare every fast call with the
// portable form. This is the only file that asks which processor it is on.
#include "kernels.h"

#include <cstddef>
#include <cstring>

#include "clarity_forms.h"
#include "clarity_state.h"
#include "compx1_forms.h"
#include "crossfeed_fir.h"
#include "eq8_biquad.h"
#include "fxbox_delay.h"
#include "fxbox_forms.h"
#include "glm_state.h"
#include "movie_forms.h"
#include "movie_limits.h"
#include "reverb_network.h"

#if defined(ONDRAVA_CHECK_KERNELS)
#include <cstdio>
#include <cstdlib>
#endif

#if defined(ONDRAVA_FORMS_X86)
#include <cpuid.h>
#endif

namespace ondrava::kernels {
namespace {

// Being constexpr, this table is ready before any dynamic initialiser runs, so active can point at
// it from the start. The designated initialisers must stay in the member order of Table, and a
// kernel left out would become a null pointer rather than a compile error.
constexpr Table kPortable = {
    .form = "portable",
    .follow_envelope = comp::follow_envelope_portable,
    .apply_gain = comp::apply_gain_portable,
    .biquad_cascade = eq::biquad_cascade_portable,
    .crossfeed = crossfeed::run_portable,
    .late_reverb = reverb::late_reverb_portable,
    .front_fir = movie::front_fir_portable,
    .mono_fir16 = movie::mono_fir16_portable,
    .modulated_delay = fxbox::modulated_delay_portable,
    .band_pass_stereo = fxbox::band_pass_stereo_portable,
    .fft_stages = glm::fft_stages_portable,
    .clarity_full = clarity::full_variant_portable,
};

#if defined(ONDRAVA_FORMS_X86)
// Besides naming the form, this macro is the flag that a kFast table exists: the check build and
// choose() both test whether it is defined. It has to remain a string literal because it is joined
// to neighbouring literals in differs() and in kChecked.
#define ONDRAVA_FAST_FORM "avx2"
constexpr Table kFast = {
    .form = ONDRAVA_FAST_FORM,
    .follow_envelope = comp::follow_envelope_avx2,
    .apply_gain = comp::apply_gain_avx2,
    .biquad_cascade = eq::biquad_cascade_avx2,
    .crossfeed = crossfeed::run_avx2,
    .late_reverb = reverb::late_reverb_avx2,
    .front_fir = movie::front_fir_avx2,
    .mono_fir16 = movie::mono_fir16_avx2,
    .modulated_delay = fxbox::modulated_delay_avx2,
    .band_pass_stereo = fxbox::band_pass_stereo_avx2,
    .fft_stages = glm::fft_stages_avx2,
    .clarity_full = clarity::full_variant_avx2,
};

// AVX2 with the operating system saving the 256-bit registers.
bool processor_runs_fast_forms() {
  unsigned a, b, c, d;
  // __get_cpuid returns 0 when the processor does not report the leaf, and the output registers
  // then mean nothing, so both queries are tested before their bits are read.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  // This test must come before xgetbv, which raises an invalid-opcode fault unless the operating
  // system has set OSXSAVE.
  if ((c & kOsxsave) == 0 || (c & kAvx) == 0) return false;
  unsigned xcr0_lo, xcr0_hi;
  __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  (void)xcr0_hi;
  // Bit 1 covers the XMM state and bit 2 the upper YMM halves, and both are needed. A value of 7
  // passes because 7 & 6 is 6, while 3 fails because 3 & 6 is 2: without the YMM bit, 256-bit
  // instructions cannot be used.
  if ((xcr0_lo & 6u) != 6u) return false;  // XMM and YMM state
  // AVX2 is reported in EBX of leaf 7, subleaf 0, not in leaf 1. The call overwrites all four
  // registers, so the leaf 1 bits in c must have been used by now.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kAvx2 = 1u << 5;
  return (b & kAvx2) != 0;
}
#elif defined(ONDRAVA_FORMS_NEON)
#define ONDRAVA_FAST_FORM "neon"
// The FIRs and the biquad cascade have NEON forms; the other kernels keep
// their portable ones.
constexpr Table kFast = {
    .form = ONDRAVA_FAST_FORM,
    .follow_envelope = comp::follow_envelope_portable,
    .apply_gain = comp::apply_gain_portable,
    .biquad_cascade = eq::biquad_cascade_neon,
    .crossfeed = crossfeed::run_neon,
    .late_reverb = reverb::late_reverb_portable,
    .front_fir = movie::front_fir_neon,
    .mono_fir16 = movie::mono_fir16_neon,
    .modulated_delay = fxbox::modulated_delay_portable,
    .band_pass_stereo = fxbox::band_pass_stereo_portable,
    .fft_stages = glm::fft_stages_portable,
    .clarity_full = clarity::full_variant_portable,
};

// Every AArch64 core has NEON.
bool processor_runs_fast_forms() { return true; }
#endif

#if defined(ONDRAVA_FAST_FORM) && defined(ONDRAVA_CHECK_KERNELS)
// ---- Check build: each call runs the fast form, then, on the same memory
// restored to what it held before, the portable form, and compares every byte
// either may have written. Long frames are checked in pieces (every kernel
// gives the same result for a frame in pieces as whole).

constexpr int kPiecePairs = 4096;
// This is 131072 bytes for all regions of one call together. A full piece of 4096 stereo pairs
// takes 4096 * 2 * 2 = 16384 of them, which leaves 114688 for the state and delay lines compared
// alongside it.
constexpr size_t kPoolBytes = size_t{1} << 17;

struct Region {
  void *at;
  size_t bytes;
};

// All the checked wrappers share this one pair of pools, so only one comparison may be in progress
// at a time, and a run_fast or run_portable must not itself call compare.
unsigned char before[kPoolBytes];  // the regions as the call found them
unsigned char fast[kPoolBytes];    // the regions as the fast form left them

[[noreturn]] void differs(const char *kernel) {
  std::fputs("ondrava check build: the " ONDRAVA_FAST_FORM " form of ", stderr);
  std::fputs(kernel, stderr);
  std::fputs(" differs from the portable form\n", stderr);
  std::abort();
}

size_t total(const Region *r, int n) {
  size_t t = 0;
  for (int i = 0; i < n; ++i) t += r[i].bytes;
  return t;
}

// Packs the regions back to back in array order, with no lengths or markers stored. restore() and
// same() find each region again only by walking the same array in the same order. The pool's
// capacity is not tested here; compare() does that first.
void save(unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    std::memcpy(pool, r[i].at, r[i].bytes);
    pool += r[i].bytes;
  }
}

void restore(const unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    std::memcpy(r[i].at, pool, r[i].bytes);
    pool += r[i].bytes;
  }
}

// Compares the memory as it stands now, after the portable run, with the pool filled after the
// fast run. A region of zero bytes matches and does not advance the pool.
bool same(const unsigned char *pool, const Region *r, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::memcmp(r[i].at, pool, r[i].bytes) != 0) return false;
    pool += r[i].bytes;
  }
  return true;
}

// Runs run_fast, then run_portable on the restored regions, and aborts with
// `kernel` if the regions or the returned values differ. Regions too large for
// the pools run the fast form alone.
template <typename Fast, typename Portable>
void compare(const char *kernel, const Region *r, int n, Fast run_fast, Portable run_portable) {
  // The size test has to come before the first save, which would otherwise write past the pool.
  // The return value is dropped on this path, so a caller that needs it must capture it inside
  // run_fast, as checked_follow_envelope does.
  if (total(r, n) > kPoolBytes) {
    run_fast();
    return;
  }
  save(before, r, n);
  // The result is kept for comparison, so run_fast may not return void. Wrappers of void kernels
  // end their lambdas with ", 0", which makes the returned values equal and leaves the verdict to
  // the regions.
  const auto fast_result = run_fast();
  save(fast, r, n);
  // The portable form must start from the state the fast form saw; without this, in-place samples
  // would be processed twice and histories advanced twice. When compare() returns, memory holds
  // the portable form's output, which matches the fast one byte for byte.
  restore(before, r, n);
  const auto portable_result = run_portable();
  if (!(fast_result == portable_result) || !same(fast, r, n)) differs(kernel);
}

int32_t checked_follow_envelope(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                int16_t dec) {
  // Starting from 0 matches the kernel's own result when no envelope value is larger, and it is
  // also what a call with no pairs returns.
  int32_t emax = 0;
  for (int done = 0; done < pairs; done += kPiecePairs) {
    // The last piece takes what is left: 10000 pairs run as 4096, 4096 and 1808. The envelope
    // carries across pieces through *env, which is why the pieces must run in order.
    const int n = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    const int16_t *piece = buf + 2 * done;
    // The samples are only read, so the envelope is the sole region.
    const Region r[] = {{env, sizeof *env}};
    int32_t piece_max = 0;
    // Only the fast lambda stores piece_max, so the value is also there when compare() skips the
    // check; the portable result is just compared with it.
    compare(
        "follow_envelope", r, 1,
        [&] { return piece_max = kFast.follow_envelope(piece, n, env, att, dec); },
        [&] { return kPortable.follow_envelope(piece, n, env, att, dec); });
    if (piece_max > emax) emax = piece_max;
  }
  return emax;
}

void checked_apply_gain(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                        int32_t *gain, int16_t out_scale) {
  for (int done = 0; done < pairs; done += kPiecePairs) {
    const int n = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    int16_t *piece = buf + 2 * done;
    // *gain is both input and output: it has to be restored before the portable run, and it
    // carries the smoothed gain into the next piece.
    const Region r[] = {{piece, sizeof *piece * 2 * static_cast<size_t>(n)}, {gain, sizeof *gain}};
    compare(
        "apply_gain", r, 2,
        [&] { return kFast.apply_gain(piece, n, target, att, dec, gain, out_scale), 0; },
        [&] { return kPortable.apply_gain(piece, n, target, att, dec, gain, out_scale), 0; });
  }
}

void checked_biquad_cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                            sEqBuffer_fixed *hist, int stride, int sections) {
  for (int done = 0; done < pairs; done += kPiecePairs) {
    const int n = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    int16_t *piece = buf + 2 * done;
    // This is the size of one channel's histories. The left ones start at hist and the right ones
    // at hist + stride, so they are listed as two regions and any records between them are left
    // out of the comparison.
    const size_t bytes = sizeof(sEqBuffer_fixed) * static_cast<size_t>(sections);
    const Region r[] = {
        {piece, sizeof *piece * 2 * static_cast<size_t>(n)}, {hist, bytes}, {hist + stride, bytes}};
    compare(
        "biquad_cascade", r, 3,
        [&] { return kFast.biquad_cascade(piece, n, coef, hist, stride, sections), 0; },
        [&] { return kPortable.biquad_cascade(piece, n, coef, hist, stride, sections), 0; });
  }
}

void checked_crossfeed(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                       int16_t *mid, int32_t len, int taps, crossfeed::DiffGain gain) {
  // Unlike the wrappers that count pairs, this one takes the frame whole, and len counts single
  // values. The working buffer is compared too, over the length working_values() gives for this
  // tap count, so the forms must agree on its contents as well as on the samples.
  const size_t values = static_cast<size_t>(crossfeed::working_values(taps, len));
  const Region r[] = {{frame, sizeof *frame * static_cast<size_t>(len)},
                      {mid, sizeof *mid * values}};
  compare(
      "crossfeed", r, 2,
      [&] { return kFast.crossfeed(frame, filter_d, filter_c, mid, len, taps, gain), 0; },
      [&] { return kPortable.crossfeed(frame, filter_d, filter_c, mid, len, taps, gain), 0; });
}

// A line from its first to its last element, or nothing for a record whose
// line runs backwards (such a record is outside the kernel's contract).
Region line(int16_t *first, const int16_t *last) {
  // Here last points at the final element, not one past it, hence the + 1 below: a line from
  // element 0 to element 9 is 10 values, or 20 bytes. A missing or backwards line becomes an empty
  // region, which keeps the subtraction from turning into a huge size.
  if (first == nullptr || last == nullptr || last < first) return {first, 0};
  return {first, sizeof *first * static_cast<size_t>(last - first + 1)};
}

void checked_late_reverb(int16_t *buf, int pairs, sRevbPara *net, reverb::LineFeed feed) {
  for (int done = 0; done < pairs; done += kPiecePairs) {
    const int n = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    int16_t *piece = buf + 2 * done;
    // The list is rebuilt for each piece from the record's current pointers. The addresses are
    // copied into r before either form runs, so restoring goes to the right lines even though the
    // record itself is among the regions. A line added to the network needs an entry here and a
    // higher count in the call.
    const Region r[] = {{piece, sizeof *piece * 2 * static_cast<size_t>(n)},
                        {net, sizeof *net},
                        line(net->revb[0].DLline, net->top_d0),
                        line(net->revb[1].DLline, net->top_d1),
                        line(net->revb[2].DLline, net->top_d2),
                        line(net->revb[0].Alline, net->top_a0),
                        line(net->revb[1].Alline, net->top_a1),
                        line(net->revb[2].Alline, net->top_a2)};
    compare(
        "late_reverb", r, 8, [&] { return kFast.late_reverb(piece, n, net, feed), 0; },
        [&] { return kPortable.late_reverb(piece, n, net, feed), 0; });
  }
}

void checked_front_fir(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                       const int16_t *diff_taps, int16_t *state, int32_t len) {
  // The history is one value per channel for each tap but the last, so 32 taps give 2 * 31 = 62
  // values. The state region spans that history plus the new frame.
  constexpr size_t kHistory = 2 * (movie::kFrontTaps - 1);
  const Region r[] = {{out, sizeof *out * static_cast<size_t>(len)},
                      {state, sizeof *state * (kHistory + static_cast<size_t>(len))}};
  compare(
      "front_fir", r, 2,
      [&] { return kFast.front_fir(in, out, sum_taps, diff_taps, state, len), 0; },
      [&] { return kPortable.front_fir(in, out, sum_taps, diff_taps, state, len), 0; });
}

void checked_mono_fir16(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                        int32_t pairs, int32_t history, int shift, int16_t gain) {
  // Here pairs counts output values, one per pair, so it is not doubled. The state holds the kept
  // history followed by room for the frame: a history of 15 with 256 pairs makes 271 values.
  const Region r[] = {{out, sizeof *out * static_cast<size_t>(pairs)},
                      {state, sizeof *state * static_cast<size_t>(history + pairs)}};
  compare(
      "mono_fir16", r, 2,
      [&] { return kFast.mono_fir16(in, out, taps, state, pairs, history, shift, gain), 0; },
      [&] { return kPortable.mono_fir16(in, out, taps, state, pairs, history, shift, gain), 0; });
}

void checked_modulated_delay(fxbox::DelayKind kind, const int16_t *in, int16_t *out, int pairs,
                             int32_t *mod, int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly) {
  // The effect is looked up only for the length of its delay line, which sizes the dly region. Any
  // kind other than flanger or chorus is taken as vibrato, so a new kind needs its own case here.
  const fxbox::DelayEffect &e = kind == fxbox::DelayKind::kFlangerDelay  ? fxbox::kFlanger
                                : kind == fxbox::DelayKind::kChorusDelay ? fxbox::kChorus
                                                                         : fxbox::kVibrato;
  for (int done = 0; done < pairs; done += kPiecePairs) {
    // The piece length is called count because n is already the kernel's own state pointer, which
    // is saved and restored with the rest.
    const int count = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    const int16_t *piece_in = in + 2 * done;
    int16_t *piece_out = out + 2 * done;
    const Region r[] = {{piece_out, sizeof *out * 2 * static_cast<size_t>(count)},
                        {mod, sizeof *mod},
                        {slop, sizeof *slop},
                        {n, sizeof *n},
                        {pos, sizeof *pos},
                        {dly, sizeof *dly * 2 * static_cast<size_t>(e.length)}};
    compare(
        "modulated_delay", r, 6,
        [&] {
          return kFast.modulated_delay(kind, piece_in, piece_out, count, mod, slop, n, pos, dly), 0;
        },
        [&] {
          return kPortable.modulated_delay(kind, piece_in, piece_out, count, mod, slop, n, pos,
                                           dly),
                 0;
        });
  }
}

void checked_band_pass_stereo(const int16_t *in, sEqBuffer_fixed *hist, const int16_t *coeff,
                              int pairs, int16_t *out) {
  for (int done = 0; done < pairs; done += kPiecePairs) {
    const int count = pairs - done < kPiecePairs ? pairs - done : kPiecePairs;
    const int16_t *piece_in = in + 2 * done;
    int16_t *piece_out = out + 2 * done;
    // The two history records carry the filter from one piece to the next, so both are restored
    // before the portable run and compared after it.
    const Region r[] = {{piece_out, sizeof *out * 2 * static_cast<size_t>(count)},
                        {hist, sizeof *hist * 2}};
    compare(
        "band_pass_stereo", r, 2,
        [&] { return kFast.band_pass_stereo(piece_in, hist, coeff, count, piece_out), 0; },
        [&] { return kPortable.band_pass_stereo(piece_in, hist, coeff, count, piece_out), 0; });
  }
}

void checked_fft_stages(int32_t *data) {
  // The butterflies work in place on two 32-bit words per point, so the whole array is both input
  // and output: 256 points make 2048 bytes.
  const Region r[] = {{data, sizeof *data * 2 * glm::kFftPoints}};
  compare(
      "fft_stages", r, 1, [&] { return kFast.fft_stages(data), 0; },
      [&] { return kPortable.fft_stages(data), 0; });
}

void checked_clarity_full(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  // inSamples counts values over both channels, so the working arrays, at two bytes per pair, each
  // have half the output's bytes in use. Of c, only bufL and bufR are saved and compared; a form
  // that writes another field needs a region for it.
  const size_t values = static_cast<size_t>(c.inSamples);
  const size_t pairs = values / 2;
  const Region r[] = {{output, sizeof *output * values}, {&c.bufL, sizeof c.bufL},
                      {&c.bufR, sizeof c.bufR},          {clarity::baseL, 2 * pairs},
                      {clarity::baseR, 2 * pairs},       {clarity::medium1, 2 * pairs},
                      {clarity::medium2, 2 * pairs},     {clarity::medium3, 2 * pairs},
                      {clarity::medium4, 2 * pairs}};
  // (An input that is the output is restored with it.)
  compare(
      "clarity_full", r, 9, [&] { return kFast.clarity_full(input, output, c), 0; },
      [&] { return kPortable.clarity_full(input, output, c), 0; });
}

// Where kFast holds a portable entry, as several do in the NEON table, the wrapper compares the
// portable form with itself.
constexpr Table kChecked = {
    .form = ONDRAVA_FAST_FORM "+check",
    .follow_envelope = checked_follow_envelope,
    .apply_gain = checked_apply_gain,
    .biquad_cascade = checked_biquad_cascade,
    .crossfeed = checked_crossfeed,
    .late_reverb = checked_late_reverb,
    .front_fir = checked_front_fir,
    .mono_fir16 = checked_mono_fir16,
    .modulated_delay = checked_modulated_delay,
    .band_pass_stereo = checked_band_pass_stereo,
    .fft_stages = checked_fft_stages,
    .clarity_full = checked_clarity_full,
};
#endif

// The preprocessor settles which tables can be returned and the processor test picks among them at
// load. A build with no fast form goes straight to the portable table, and a check build never
// hands out kFast itself.
const Table *choose() {
#if defined(ONDRAVA_FAST_FORM)
  if (processor_runs_fast_forms()) {
#if defined(ONDRAVA_CHECK_KERNELS)
    return &kChecked;
#else
    return &kFast;
#endif
  }
#endif
  return &kPortable;
}

const Table *const kChosen = choose();

}  // namespace

// The portable table until the library's initialisation has chosen (no static
// initialiser elsewhere calls a kernel, but one that did would still work).
const Table *active = &kPortable;

namespace {
// The initialiser exists for its side effect, the assignment to active; the value true only gives
// the comma expression something to store. It must stay below kChosen, because dynamic
// initialisers in one file run in the order of their definitions.
const bool kActiveChosen = (active = kChosen, true);
}  // namespace

const Table &portable() { return kPortable; }
// This reports the choice made at load and is not affected by force_portable(), which changes
// active alone. In a check build the table returned is the checked one.
const Table &fastest() { return *kChosen; }

// Switching back needs no new processor test, since kChosen keeps its value. Only calls that read
// active afterwards see the change; a reference already taken to a table stays on that table.
void force_portable(bool on) { active = on ? &kPortable : kChosen; }

}  // namespace ondrava::kernels
