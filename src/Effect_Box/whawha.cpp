// Wah-wah: the per-rate tables, the set-up and the frame entry point over the
// band-pass kernel.
#include "whawha.h"

#include "fxbox_arm9e.h"
#include "fxbox_forms.h"
#include "ondrava_fixed.h"
#include "whawha_state.h"

// Sets up and runs a two-channel band-pass whose first feedback coefficient moves one table entry
// per frame. init_whawha_para picks the tables for a rate code, builds the fixed coefficients and
// clears the history. exe_whawha then loads the current sweep value, advances the index and hands
// the frame to the kernel. Coefficients, filter history and sweep index are shared globals, so two
// interleaved streams would disturb each other.
const int16_t bpf_coeff_48000_cons[2] = {313, -15756};
const int16_t bpf_coeff_48000_vari[12] = {31564, 31273, 31151, 31273, 31563, 31865,
                                          32057, 32127, 32138, 32127, 32057, 0};
const int16_t bpf_coeff_44100_cons[2] = {340, -15702};
const int16_t bpf_coeff_44100_vari[11] = {31761, 31371, 31017, 30929, 31168, 31572,
                                          31902, 32052, 32083, 32076, 32004};
const int16_t bpf_coeff_32000_cons[2] = {464, -15455};
const int16_t bpf_coeff_32000_vari[8] = {31227, 30210, 29648, 30210, 31227, 31758, 31832, 31758};
const int16_t bpf_coeff_24000_cons[2] = {611, -15160};
const int16_t bpf_coeff_24000_vari[6] = {30469, 28184, 28184, 30469, 31492, 31492};
const int16_t bpf_coeff_22050_cons[2] = {663, -15057};
const int16_t bpf_coeff_22050_vari[11] = {30174, 27320, 27895, 30720, 31426, 31119,
                                          28709, 26977, 29402, 31300, 31404};
const int16_t bpf_coeff_16000_cons[2] = {663, -15057};
const int16_t bpf_coeff_16000_vari[11] = {30174, 27320, 27895, 30720, 31426, 31119,
                                          28709, 26977, 29402, 31300, 31404};
// Indexed by rate code; each count used must not exceed its sweep table's length, or exe_whawha
// reads past the end.
const int16_t coeffn_array[6] = {12, 11, 8, 6, 11, 11};

namespace ondrava::fxbox {

sIIR_3tab_Buffer_fixed stIIR_buf[2];
int16_t bandPassFilter[5];
const int16_t *bpf_coeff_vari_p = nullptr;
int16_t coeffMaxN = 0;
int16_t coeffn = 0;

namespace {

struct RateTables {
  const int16_t *cons, *vari;
  int16_t length;
};

// Codes 1 to 5 have tables of their own; 0 and every other code take 44100 Hz.
RateTables tables_for(int16_t code) {
  // Code 1 has no case because the default already returns its tables.
  switch (code) {
    case 2:
      return {bpf_coeff_32000_cons, bpf_coeff_32000_vari, coeffn_array[2]};
    case 3:
      return {bpf_coeff_24000_cons, bpf_coeff_24000_vari, coeffn_array[3]};
    case 4:
      return {bpf_coeff_22050_cons, bpf_coeff_22050_vari, coeffn_array[4]};
    case 5:
      return {bpf_coeff_16000_cons, bpf_coeff_16000_vari, coeffn_array[5]};
    default:
      return {bpf_coeff_44100_cons, bpf_coeff_44100_vari, coeffn_array[1]};
  }
}

}  // namespace

}  // namespace ondrava::fxbox

using namespace ondrava::fxbox;

int init_whawha_para(const sWhawhaParameter *whapara) {
  if (whapara == nullptr) return -1;
  const RateTables t = tables_for(whapara->SamplingRate);
  bpf_coeff_vari_p = t.vari;
  coeffMaxN = t.length;
  // The zeros sum to nothing, so DC is blocked: code 1 gives 340, 0, -340.
  bandPassFilter[0] = t.cons[0];
  bandPassFilter[1] = 0;
  bandPassFilter[2] = ondrava::narrow_16(-t.cons[0]);
  // Placeholder; exe_whawha overwrites it before the kernel runs.
  bandPassFilter[3] = 0;
  bandPassFilter[4] = t.cons[1];
  stIIR_buf[0] = sIIR_3tab_Buffer_fixed{};
  stIIR_buf[1] = sIIR_3tab_Buffer_fixed{};
  // Sweep lengths differ, so an old index of 10 would overrun a 6-entry table.
  coeffn = 0;
  return 0;
}

int exe_whawha(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength,
               const sWhawhaParameter * /*whapara*/) {
  // A positive coeffMaxN also implies a set table pointer and a nonzero divisor below.
  if (inpcm == nullptr || outpcm == nullptr || frameLength <= 0 || coeffMaxN <= 0) return -1;
  bandPassFilter[3] = bpf_coeff_vari_p[coeffn];
  // Advancing after the load makes the first frame use entry 0; with 11 entries, index 10 wraps to
  // 0.
  coeffn = ondrava::narrow_16((coeffn + 1) % coeffMaxN);
  // iir_whawha on each channel, both at once through the effect box's forms.
  ondrava::fxbox::kernels->band_pass_stereo(inpcm, stIIR_buf, bandPassFilter, frameLength, outpcm);
  return 0;
}
