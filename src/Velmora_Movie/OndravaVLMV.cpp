// Movie mode control: configuration with the set-up rules, the frame function
// with its four paths, and the speaker-widening routines and tables.
#include "OndravaVLMV.h"

#include <cstring>

#include "OndravaVLMV_arm9e.h"
#include "movie_state.h"
#include "movie_tables.h"
#include "ondrava_fixed.h"

// ---- Exported tables and buffers ----

const int16_t fir_d_vlmv_spk[64] = {-3,  1783,  208, -2877, 1488,  3027,  -343, -990,  1331, 276,
                                    -37, -1495, 971, 3284,  -1034, -8432, 1877, 15918, 1608};
const int16_t fir_c_vlmv_spk[64] = {-75,  48,   1328, 845,  372,  728,  497,  3479,  3008, 3330,
                                    3326, 2484, 3302, 1505, 5328, 3573, 5440, 13179, 1505};
int16_t MidBuffer_VLMV_SPK[ondrava::movie::kWideningStateValues];
int16_t filter_d_VLMV[ondrava::movie::kWideningTaps];
int16_t filter_c_VLMV[ondrava::movie::kWideningTaps];

// One row per rate code 0 to 6, with the feedback words signed for adding. Row 0 passes a constant
// at 44 / (16384 - 31554 + 15215) = 44/45 of its level. The last two columns must stay equal to
// those of HPF_500Hz_vlmv, or the two bands no longer share their poles.
const int16_t LPF_vlmv[7][5] = {
    {11, 22, 11, 31554, -15215},    {13, 26, 13, 31447, -15116}, {24, 48, 24, 30949, -14662},
    {42, 84, 42, 30345, -14129},    {49, 98, 49, 30131, -13945}, {91, 182, 91, 29141, -13121},
    {329, 658, 329, 25575, -10509},
};
// At half the sampling rate row 0 gives (15789 + 31576 + 15789) / (16384 + 31554 + 15215),
// practically 1, while for a constant its numerator is only 2, so the low band is left to
// LPF_vlmv.
const int16_t HPF_500Hz_vlmv[7][5] = {
    {15789, -31576, 15789, 31554, -15215}, {15737, -31473, 15737, 31447, -15116},
    {15499, -30997, 15499, 30949, -14662}, {15215, -30428, 15215, 30345, -14129},
    {15115, -30230, 15115, 30131, -13945}, {14662, -29322, 14662, 29141, -13121},
    {13117, -26234, 13117, 25575, -10509},
};
// In rows 0 to 5, b0 + b1 + b2 is within 1 of 16384 - a1 - a2 (row 0: 5703 against 5702), so a
// constant signal passes at unity.
const int16_t AM_vlmv[7][5] = {
    {14241, -17271, 8733, 17271, -6589}, {14137, -15936, 8362, 15936, -6115},
    {13780, -9836, 7088, 9836, -4483},   {13583, -2605, 6384, 2605, -3583},
    {13568, -70, 6332, 70, -3516},       {13877, 11839, 7434, -11839, -4926},
    {27025, 31149, -11165, -31149, 524},
};
const int16_t kCoeff1_44k_VLMV[5] = {15612, -31945, 16350, 31943, -15579};
const int16_t kCoeff2_44k_VLMV[5] = {15505, -31939, 16462, 31943, -15579};
int16_t firFiltBuff2_VLMV[ondrava::movie::kFiveTapStateValues];

namespace ondrava::movie {

OndravaVLMVMemStruct OndravaVLMVstr;
CompMemStruct CompMem_VLMV;
crossfeed::Scratch widening_scratch;
CompMemStruct CompMem_VLMV2;
int16_t OutBuf_VLMV[kWideningMaxValues];
sUpdownmixParameter sUpdownmixParameter_Mem;
sBassEnhancementPara_fixed sBassEnhancementPara_fixed_Mem;
sSimpleSpkWideningPara sSimpleSpkWideningPara_para;
// Two carried values, then the scaled upper band of ExeSpkWidening. Records filled by
// OndravaVLMVInit or initSimpleSpkWidening point here, so they share one cross-feed history.
int16_t gsProcBuffer_VLMV[kProcBufferValues];
int16_t gsStateBuffer_VLMV[16];
int32_t glErrCompen_VLMV[4];
int16_t OutBuf_VLMV_LPF[kWideningMaxValues];
EQintStruct stEQinternal_vlmv;

namespace {

constexpr int kUpmixOutGain = 6;
constexpr int kWideningOutGain = 9;
constexpr int16_t kCentreGain = 16384;    // 0.5
constexpr int16_t kSurroundGain = 32767;  // 1.0
constexpr int16_t kBassGain = 32767;
constexpr int16_t kWidenerGain = 23198;   // 0.708
// Q14, unlike the Q15 gains above: 11468 / 16384 = 0.69995, hence the shift by 14 where it is
// applied.
constexpr int16_t kCrossfeedQ14 = 11468;  // 0.7

// The per-rate widening pairs of codes 0 to 5.
struct WidePair {
  const int16_t *sum, *diff;
};
// Indexed directly by the rate code, so the order of the rows is fixed: code 1 is 44100 Hz.
const WidePair kWidePairs[6] = {
    {speakerWideCoeff_48k11, speakerWideCoeff_48k22},
    {speakerWideCoeff_44k11, speakerWideCoeff_44k22},
    {speakerWideCoeff_32k11, speakerWideCoeff_32k22},
    {speakerWideCoeff_24k11, speakerWideCoeff_24k22},
    {speakerWideCoeff_22k11, speakerWideCoeff_22k22},
    {speakerWideCoeff_16k11, speakerWideCoeff_16k22},
};

void configure_both(int (*config)(CompMemStruct *, int), int value) {
  config(&CompMem_VLMV, value);
  config(&CompMem_VLMV2, value);
}

// Takes length and rate from the control block, so a caller must store the new value before
// calling.
void fill_rate_records() {
  setUpdownmixPara(&sUpdownmixParameter_Mem, OndravaVLMVstr.OndravaVLMVFrameLength,
                   OndravaVLMVstr.OndravaVLMVSamplingRate);
  setWooferPara(&sBassEnhancementPara_fixed_Mem, OndravaVLMVstr.OndravaVLMVFrameLength,
                OndravaVLMVstr.OndravaVLMVSamplingRate);
}

// The casts keep the bit pattern: -15215 becomes 50321, the same 16-bit word.
sEqFilterCoefficients_fixed section(const int16_t *row) {
  return {static_cast<uint16_t>(row[0]), static_cast<uint16_t>(row[1]),
          static_cast<uint16_t>(row[2]), static_cast<uint16_t>(row[3]),
          static_cast<uint16_t>(row[4])};
}

// The shift rounds towards minus infinity (-3 gives -2) and leaves a factor of 2 of headroom for
// the stage that follows.
int16_t halve(int16_t v) { return narrow_16(v >> 1); }

// Lets 0 and negative even lengths through; callers rule those out themselves.
bool even_up_to(int32_t n, int32_t max_values) { return (n & 1) == 0 && n <= max_values; }

}  // namespace
}  // namespace ondrava::movie

using namespace ondrava;
using namespace ondrava::movie;

extern "C" int OndravaVLMVInit(void) {
  // With length and rate at -1, the next configuration call sees a change and runs the set-up
  // again, even for the values that were in use before.
  OndravaVLMVstr.OndravaVLMVMode = -1;
  OndravaVLMVstr.OndravaVLMVFrameLength = -1;
  OndravaVLMVstr.OndravaVLMVSamplingRate = -1;
  OndravaVLMVstr.OndravaVLMVInBuf = nullptr;
  OndravaVLMVstr.OndravaVLMVOutBuf = nullptr;
  OndravaCompInit(&CompMem_VLMV);
  OndravaCompOutGainConfig(&CompMem_VLMV, kUpmixOutGain);
  OndravaCompInit(&CompMem_VLMV2);
  OndravaCompOutGainConfig(&CompMem_VLMV2, kUpmixOutGain);
  clear(filter_d_VLMV);
  clear(filter_c_VLMV);
  clear(MidBuffer_VLMV_SPK);
  initWoofer(&sBassEnhancementPara_fixed_Mem);
  initUpdownmix();
  clear(gsStateBuffer_VLMV);
  clear(glErrCompen_VLMV);
  clear(gsProcBuffer_VLMV);
  // ExeSpkWidening returns at once while procbuff is null, so the record becomes usable here; its
  // frame length arrives with OndravaVLMVFrameLengthConfig.
  sSimpleSpkWideningPara_para.procbuff = gsProcBuffer_VLMV;
  sSimpleSpkWideningPara_para.err_compen = glErrCompen_VLMV;
  sSimpleSpkWideningPara_para.state = gsStateBuffer_VLMV;
  return 0;
}

extern "C" int OndravaVLMVInOutConfig(int16_t *InBuf, int16_t *OutBuf) {
  OndravaVLMVstr.OndravaVLMVInBuf = InBuf;
  OndravaVLMVstr.OndravaVLMVOutBuf = OutBuf;
  // The compressors get the output buffer alone, because OndravaVLMVExe first writes the mixed
  // frame there and then runs the compressor on it.
  OndravaCompInoutConfig(&CompMem_VLMV, OutBuf);
  OndravaCompInoutConfig(&CompMem_VLMV2, OutBuf);
  return 0;
}

extern "C" int OndravaVLMVFrameLengthConfig(int16_t FrameLength) {
  if (FrameLength != OndravaVLMVstr.OndravaVLMVFrameLength) {
    OndravaVLMVstr.OndravaVLMVFrameLength = FrameLength;
    sSimpleSpkWideningPara_para.numofsamples = FrameLength;
    // While the rate is unset there is nothing to derive the records from; the first rate
    // configuration fills them with the length stored here.
    if (OndravaVLMVstr.OndravaVLMVSamplingRate >= 0) fill_rate_records();
  }
  // Passed on even when the length is unchanged, so the compressors follow each call.
  configure_both(OndravaCompFrameLengConfig, FrameLength);
  return 0;
}

extern "C" int OndravaVLMVSamplingRateConfig(int16_t SamplingRate) {
  if (SamplingRate != OndravaVLMVstr.OndravaVLMVSamplingRate) {
    // Stored before fill_rate_records, which reads it back from the control block.
    OndravaVLMVstr.OndravaVLMVSamplingRate = SamplingRate;
    fill_rate_records();
    sSimpleSpkWideningPara &w = sSimpleSpkWideningPara_para;
    w.coeff2 = kCoeff2_44k_VLMV;
    w.gain = kWidenerGain;
    w.samplingrate = 44100;
    w.coeff1 = kCoeff1_44k_VLMV;
    w.del = 2;
    if (SamplingRate >= 0 && SamplingRate <= 5) {
      const WidePair &pair = kWidePairs[SamplingRate];
      // Entry 0 takes tap 63 and entry 63 takes tap 0, which turns the tables into the reverse
      // time order of the cross-feed kernel.
      for (int i = 0; i < kWideningTaps; ++i) {
        filter_d_VLMV[i] = pair.sum[kWideningTaps - 1 - i];
        filter_c_VLMV[i] = pair.diff[kWideningTaps - 1 - i];
      }
    }
  }
  configure_both(OndravaCompSamplingRateConfig, OndravaVLMVstr.OndravaVLMVSamplingRate);
  return 0;
}

extern "C" int OndravaVLMVModeConfig(int16_t Mode) {
  OndravaVLMVstr.OndravaVLMVMode = Mode;
  return 0;
}

extern "C" int OndravaVLMVOutputModeConfig(int16_t OutputMode) {
  OndravaVLMVstr.OndravaVLMVOutputMode = OutputMode;
  return 0;
}

extern "C" int OndravaVLMVConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                    int16_t FrameLength, int16_t Mode, int16_t OutputMode) {
  OndravaVLMVInOutConfig(InBuf, OutBuf);
  // Length goes before rate: straight after OndravaVLMVInit the length call skips the set-up and
  // the rate call runs it once, with the right length. With the rate unchanged, the length call
  // does the refill.
  OndravaVLMVFrameLengthConfig(FrameLength);
  OndravaVLMVModeConfig(Mode);
  OndravaVLMVSamplingRateConfig(SamplingRate);
  OndravaVLMVOutputModeConfig(OutputMode);
  // Hands over the full set again with the 6 dB gain, since a widening frame may have left
  // CompMem_VLMV at 9 dB.
  OndravaCompConfigALL(&CompMem_VLMV, OutBuf, FrameLength, SamplingRate, kUpmixOutGain);
  OndravaCompConfigALL(&CompMem_VLMV2, OutBuf, FrameLength, SamplingRate, kUpmixOutGain);
  return 0;
}

extern "C" int OndravaVLMVExe(void) {
  const int32_t n = OndravaVLMVstr.OndravaVLMVFrameLength;
  const int16_t *in = OndravaVLMVstr.OndravaVLMVInBuf;
  int16_t *out = OndravaVLMVstr.OndravaVLMVOutBuf;
  // Tested before the bypass, so a null buffer is refused in every mode.
  if (n <= 0 || in == nullptr || out == nullptr) return ONDRAVA_VLMV_BAD_FRAME;

  // The bypass needs no set-up and no even length, and leaves the filter histories and the
  // compressor as they were.
  if (OndravaVLMVstr.OndravaVLMVMode <= 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
    return 0;
  }
  const uint16_t output_mode = static_cast<uint16_t>(OndravaVLMVstr.OndravaVLMVOutputMode);
  if (output_mode == 1) {
    // All conditions are tested before anything is written, so a refused frame leaves output and
    // filter histories untouched. The two ready tests compare against n because the records are
    // set up for one frame length.
    if (!even_up_to(n, kDeepBassMaxValues) || !updownmix_ready(sUpdownmixParameter_Mem, n) ||
        !deep_bass_ready(sBassEnhancementPara_fixed_Mem, n)) {
      return ONDRAVA_VLMV_BAD_FRAME;
    }
    // The bass path works on a halved copy, since the up/down-mix still needs the full-scale
    // input, which may be the same memory as out.
    for (int32_t i = 0; i < n; ++i) OutBuf_VLMV[i] = halve(in[i]);
    GetDeepBassOnly(OutBuf_VLMV, kBassGain, &sBassEnhancementPara_fixed_Mem);
    // The up/down-mix reads all of `in` before it writes `out`.
    upDownmix00_7th(in, out, &sUpdownmixParameter_Mem, kCentreGain, kSurroundGain);
    // Needs both earlier steps: bassSignal from GetDeepBassOnly and the finished mix in out, which
    // it scales and adds to in place.
    AddBassHarmonics(out, sBassEnhancementPara_fixed_Mem.bassSignal, n);
    // Set on each frame because both output modes share this compressor; after a widening frame
    // its gain would still be 9 dB.
    OndravaCompOutGainConfig(&CompMem_VLMV, kUpmixOutGain);
    OndravaCompExe(&CompMem_VLMV);
    return 0;
  }
  if (output_mode == 0) {
    // The widening taps are fixed, so this path asks for no rate or length set-up, only for a
    // frame that fits the buffers.
    if (!even_up_to(n, kWideningMaxValues)) return ONDRAVA_VLMV_BAD_FRAME;
    for (int32_t i = 0; i < n; ++i) out[i] = halve(in[i]);
    firFilteringFixed64tab_VLMV(out, fir_d_vlmv_spk, fir_c_vlmv_spk, MidBuffer_VLMV_SPK, n);
    OndravaCompOutGainConfig(&CompMem_VLMV, kWideningOutGain);
    OndravaCompExe(&CompMem_VLMV);
    return 0;
  }
  // Other output modes, negative ones included, end here and out keeps what it held.
  return 0;
}

// ---- The crossover widener and the 5-tap filter ----

extern "C" int initSimpleSpkWidening(sSimpleSpkWideningPara *para, int16_t precessedSamples,
                                     int32_t) {
  if (para == nullptr) return 0;
  para->procbuff = gsProcBuffer_VLMV;
  // The rate is a constant because coeff1 and coeff2 are the 44100 Hz sets; the unnamed third
  // argument has no effect.
  para->samplingrate = 44100;
  para->numofsamples = precessedSamples;
  para->coeff1 = kCoeff1_44k_VLMV;
  para->coeff2 = kCoeff2_44k_VLMV;
  para->gain = kWidenerGain;
  para->err_compen = glErrCompen_VLMV;
  para->del = 5;
  para->state = gsStateBuffer_VLMV;
  return 0;
}

extern "C" int16_t ExeSpkWidening(int16_t *pio, sSimpleSpkWideningPara *para) {
  if (pio == nullptr || para == nullptr || para->procbuff == nullptr) return 0;
  const int32_t length = para->numofsamples;
  if (length <= 0 || !even_up_to(length, kWideningMaxValues)) return 0;
  int16_t *procbuff = para->procbuff;

  // The rows follow the movie block's rate code, not para->samplingrate. An unset code of -1 takes
  // row 1, 44100 Hz.
  const int16_t code = OndravaVLMVstr.OndravaVLMVSamplingRate;
  const int row = code >= 0 && code < kCrossoverRows ? code : 1;
  const sEqFilterCoefficients_fixed low = section(LPF_vlmv[row]);
  const sEqFilterCoefficients_fixed high = section(HPF_500Hz_vlmv[row]);
  // The exported 8000 Hz row is unstable; its stable counterpart lifts 3.4 dB at 2700 Hz.
  const sEqFilterCoefficients_fixed presence = section(row == 6 ? kPresence8k : AM_vlmv[row]);
  // One history block serves the three filters; the band numbers 0, 1 and 2 passed below keep
  // low-pass, high-pass and presence apart and must stay distinct.
  sEqBuffer_fixed *hist = &stEQinternal_vlmv.psEQ8DataHistory_fixed[0][0];

  para->del = 1;
  // Both filters work in place, so the low band needs its own copy, taken before the high-pass
  // overwrites pio.
  std::memcpy(OutBuf_VLMV_LPF, pio, sizeof(int16_t) * size_t(length));
  iir_fixed2_VLMV(OutBuf_VLMV_LPF, hist, &low, 0, length);
  iir_fixed2_VLMV(pio, hist, &high, 1, length);
  // The upper band, scaled by 0.7 for the cross-feed after the two values
  // kept from the last frame; the frame's last pair is scaled next time.
  for (int32_t i = 0; i < length; ++i) procbuff[2 + i] = pio[i];
  // Scales the carried pair and all but the last new pair, so each value is scaled exactly once.
  // 10000 gives 10000 * 11468 >> 14 = 6999.
  for (int32_t i = 0; i < length; ++i) {
    procbuff[i] = narrow_16(mul_16x16(procbuff[i], kCrossfeedQ14) >> 14);
  }
  // procbuff runs one pair behind pio: at i = 4, procbuff[5] comes from pio[3], the right value of
  // the pair before. It is a copy, so results already written to pio do not feed back into the
  // cross-feed.
  for (int32_t i = 0; i < length; i += 2) {
    pio[i] = sat_16(pio[i] + OutBuf_VLMV_LPF[i] - procbuff[i + 1]);
    pio[i + 1] = sat_16(pio[i + 1] - procbuff[i] + OutBuf_VLMV_LPF[i + 1]);
  }
  // The last pair, still unscaled, becomes the history of the next frame. This must follow the
  // mixing loop, which reads the old pair at i = 0.
  procbuff[0] = procbuff[length];
  procbuff[1] = procbuff[length + 1];
  iir_fixed2_VLMV(pio, hist, &presence, 2, length);
  return 0;
}

extern "C" int16_t firFilteringFixed5tab(int16_t *stereoInput, int16_t *firFiltBuff,
                                         int16_t processingSamples) {
  constexpr int32_t kHistory = 8;  // 4 pairs
  // The taps add up to 16426, a gain of 1.0026, so a constant 32767 comes to 32850 and wraps to
  // -32686.
  constexpr int16_t kTaps[5] = {60, 1853, 12600, 1853, 60};
  const int32_t n = processingSamples;
  if (stereoInput == nullptr || firFiltBuff == nullptr || n <= 0 ||
      !even_up_to(n, kFiveTapStateValues - kHistory)) {
    return 0;
  }
  // The whole frame is copied behind the history first, so writing results into stereoInput cannot
  // disturb later sums.
  for (int32_t i = 0; i < n; ++i) firFiltBuff[kHistory + i] = stereoInput[i];
  for (int32_t i = 0; i < n; i += 2) {
    int32_t left = 0;
    int32_t right = 0;
    for (int j = 0; j < 5; ++j) {
      // j = 4 is the current pair and the centre tap at j = 2 lies two pairs back, so the output
      // lags by two pairs.
      left = mac_16x16(left, kTaps[j], firFiltBuff[i + 2 * j]);
      right = mac_16x16(right, kTaps[j], firFiltBuff[i + 1 + 2 * j]);
    }
    stereoInput[i] = lo16(left >> 14);
    stereoInput[i + 1] = lo16(right >> 14);
  }
  // Copying upwards from the higher source also works when the ranges overlap: with n = 2, entries
  // 2 to 9 move to 0 to 7.
  for (int32_t i = 0; i < kHistory; ++i) firFiltBuff[i] = firFiltBuff[n + i];
  return 0;
}
