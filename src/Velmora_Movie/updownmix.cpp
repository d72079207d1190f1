// Up/down-mix control: the per-rate settings, the centre and surround tables,
// the work buffers and the frame routine that runs the five kernels.
#include "updownmix.h"

#include "OndravaVLMV_arm9e.h"
#include "forms_util.h"
#include "movie_forms.h"
#include "movie_state.h"
#include "movie_tables.h"
#include "ondrava_fixed.h"

namespace ondrava::movie {

// Filter histories, carried from frame to frame.
int16_t fir_Front_buf[kFrontStateValues];
// Each history belongs to one filter and to the module, not to a record, so two streams run in
// turn through different records would mix their past samples here.
int16_t fir_Cent_buf[kCentreStateValues];
// Besides the 15 past samples of a 16-tap filter, this one has to hold the surround delay and the
// new half frame; updownmix_ready checks that the three fit.
int16_t fir_Sur_buf[kSurroundStateValues];

// Rewritten on every frame before they are read.
int16_t add_sub_buf[kUpdownmixMaxValues];
int16_t FrontOut[kUpdownmixMaxValues];
// Centre and surround carry one value per sample pair, so half the frame length is enough.
int16_t CenterOut[kUpdownmixMaxValues / 2];
int16_t RearOut[kUpdownmixMaxValues / 2];
// Reversed copies of the tables the record points at, made again for each frame.
int16_t Coeff1[kFrontTaps];
int16_t Coeff2[kFrontTaps];
int16_t CenterCoeff[kCentreTaps];
int16_t SurCoeff[kCentreTaps];

// Referenced by the record only.
int16_t gConvBufferstrm[kConvBufferValues];

namespace {

// Centre filters, Q15, time order. Every rate but 44100 Hz has the same one.
const int16_t centtFiltCoeff_48k[kCentreTaps] = {0,     16384, 3420,  -2823, 7033,  924,
                                                 -8164, -2661, -1739, -213,  -1454, -1651,
                                                 764,   1274,  -353,  -527};
const int16_t *const centtFiltCoeff_32k = centtFiltCoeff_48k;
const int16_t *const centtFiltCoeff_24k = centtFiltCoeff_48k;
const int16_t *const centtFiltCoeff_22k = centtFiltCoeff_48k;
const int16_t *const centtFiltCoeff_16k = centtFiltCoeff_48k;
const int16_t centtFiltCoeff[kCentreTaps] = {0,     16504, 3703,  -2543, 7320, 1264, -7903, -2524,
                                             -1638, -192,  -1454, -1683, 756,  1203, -320,  -566};

// Surround filters, Q15, time order: the 16 taps the filter reads.
const int16_t surFilterCoeff_44k[kCentreTaps] = {
    0, 32636, -77, -4750, -7178, 1430, -2021, 3339, 1184, -958, -772, -914, 56, -1320, 493, -1191};
const int16_t *const surFilterCoeff_48k = surFilterCoeff_44k;
const int16_t surFilterCoeff_32k[kCentreTaps] = {
    7219, 19912, -10836, -3775, -1885, 1957, 591, -1167, 191, -16, 749, 117, 342, 291, 315, 288};
const int16_t surFilterCoeff_24k[kCentreTaps] = {10297, 9230, -10623, 1164, 247, 245, -794,  791,
                                                 158,   377,  238,    372,  57,  331, -1369, -2125};
const int16_t surFilterCoeff_22k[kCentreTaps] = {
    10518, 6659, -9646, 2425, -370, -22, -196, 693, 136, 339, 351, 64, 294, -1677, -1902, -1306};
const int16_t surFilterCoeff_16k[kCentreTaps] = {9643, -337, -3531, 2098, -1406, 1194,
                                                 -192, 566,  132,   -384, -2173, -942,
                                                 28,   -282, -1447, -1708};

// The rows below are filled by position, so a change in the order of these fields must be made in
// every row too.
struct RateSettings {
  const int16_t *sum, *diff, *surround, *centre;
  // surdelay counts values of both channels, twice the delay in samples: at 44100 Hz 15 ms is
  // 661.5 samples, kept as 661 and stored as 1322.
  int16_t conv_length, crosstalk_delay, surdelay;
};

// Codes 0 to 5; the last row serves every other code. The surround delay,
// surdelay / 2 samples, is 15 ms rounded down at every rate.
const RateSettings kRateSettings[7] = {
    {frontFilterCoeffSum_48k, frontFilterCoeffDiff_48k, surFilterCoeff_48k, centtFiltCoeff_48k, 44,
     54, 1440},
    {frontFilterCoeffSum_44k, frontFilterCoeffDiff_44k, surFilterCoeff_44k, centtFiltCoeff, 16, 24,
     1322},
    {frontFilterCoeffSum_32k, frontFilterCoeffDiff_32k, surFilterCoeff_32k, centtFiltCoeff_32k, 44,
     36, 960},
    {frontFilterCoeffSum_24k, frontFilterCoeffDiff_24k, surFilterCoeff_24k, centtFiltCoeff_24k, 35,
     28, 720},
    {frontFilterCoeffSum_22k, frontFilterCoeffDiff_22k, surFilterCoeff_22k, centtFiltCoeff_22k, 32,
     26, 660},
    {frontFilterCoeffSum_16k, frontFilterCoeffDiff_16k, surFilterCoeff_16k, centtFiltCoeff_16k, 24,
     18, 480},
    {frontFilterCoeffSum_44k, frontFilterCoeffDiff_44k, surFilterCoeff_44k, centtFiltCoeff, 44, 50,
     1322},
};

constexpr int16_t kFrontGain = 20675;  // 0.631, -4 dB

// reversed[i] = table[n - 1 - i]: the kernels take their taps newest last.
void reverse_into(int16_t *reversed, const int16_t *table, int n) {
  // With n = 16, table[0] lands in reversed[15] and table[15] in reversed[0]. The two arrays must
  // not overlap, since early writes would replace values still to be read.
  for (int i = 0; i < n; ++i) reversed[i] = table[n - 1 - i];
}

}  // namespace

bool updownmix_ready(const sUpdownmixParameter &p, int32_t len) {
  if (p.frontFilterCoeffSum == nullptr || p.frontFilterCoeffDiff == nullptr ||
      p.surFilterCoeff == nullptr || p.centFiltCoeff == nullptr) {
    return false;
  }
  // The length counts both channels, so an odd one would leave half a pair. The upper bound keeps
  // the frame inside the static work buffers.
  if (len != p.processedSamples || len <= 0 || (len & 1) != 0 || len > kUpdownmixMaxValues) {
    return false;
  }
  // Past samples, delay and new samples must fit the surround history together: 4096 values at
  // 48000 Hz need 15 + 720 + 2048 = 2783 places. A negative delay is refused before it is used in
  // the sum.
  return p.surdelay >= 0 && kCentreTaps - 1 + (p.surdelay >> 1) + len / 2 <= kSurroundStateValues;
}

}  // namespace ondrava::movie

namespace ondrava::movie {

// The front pair scaled by 0.631, then merged. (The scaling comes after the
// centre and surround are filtered: they read add_sub_buf only.)
void gain_and_merge_portable(int16_t *out, int16_t *front, const int16_t *center,
                             const int16_t *rear, int32_t len, int16_t gain) {
  for (int32_t i = 0; i < len; ++i) {
    // Scales in place, so the unscaled front is gone afterwards. The shift rounds down: -1 stays
    // -1 while 1 becomes 0. With the gain used here, -32768 gives -20675, so the cast loses
    // nothing.
    front[i] = static_cast<int16_t>(mul_16x16(front[i], gain) >> 15);
  }
  MergeOutput(out, front, center, rear, len);
}

}  // namespace ondrava::movie

using namespace ondrava;
using namespace ondrava::movie;

// Makes the next frame start from silence. It touches no record, so the tables and the frame
// length still have to come from setUpdownmixPara.
extern "C" int initUpdownmix(void) {
  clear(fir_Front_buf);
  clear(fir_Cent_buf);
  clear(fir_Sur_buf);
  clear(Coeff1);
  clear(Coeff2);
  clear(CenterCoeff);
  clear(SurCoeff);
  clear(FrontOut);
  clear(add_sub_buf);
  clear(CenterOut);
  clear(RearOut);
  return 0;
}

// Only fills the record: the filter histories stay as they are, so after a change of rate the next
// frame still filters samples of the old one unless initUpdownmix is called. The length is stored
// unchecked and tested on each frame.
extern "C" int16_t setUpdownmixPara(sUpdownmixParameter *updownmixpara, int16_t stereofInputLength,
                                    int32_t samplingrate) {
  if (updownmixpara == nullptr) return 0;
  const bool known = samplingrate >= 0 && samplingrate <= 5;
  // Row 6 differs from row 1 only in the two recorded values, 44 and 50 instead of 16 and 24, so
  // an unknown code sounds like 44100 Hz.
  const RateSettings &r = kRateSettings[known ? samplingrate : 6];
  sUpdownmixParameter &p = *updownmixpara;
  p.processedSamples = stereofInputLength;
  // The code is kept even when unknown: 9 is stored as 9 while row 6 supplies the tables.
  p.samplingrate = samplingrate;
  p.convBuffer = gConvBufferstrm;
  // The record borrows these static tables; nothing is copied and nothing has to be freed.
  p.frontFilterCoeffSum = r.sum;
  p.frontFilterCoeffDiff = r.diff;
  p.surFilterCoeff = r.surround;
  p.centFiltCoeff = r.centre;
  p.convLength = r.conv_length;
  p.crosstalkDelay = r.crosstalk_delay;
  p.surdelay = r.surdelay;
  return 0;
}

extern "C" int16_t upDownmix00_7th(const int16_t *pin, int16_t *pout,
                                   const sUpdownmixParameter *updownmixpara, int16_t centgain,
                                   int16_t surgain) {
  if (pin == nullptr || pout == nullptr || updownmixpara == nullptr) return 0;
  const sUpdownmixParameter &p = *updownmixpara;
  const int32_t n = p.processedSamples;
  // A refused frame leaves pout and the histories untouched, and the return value is 0 just as for
  // a processed one.
  if (!updownmix_ready(p, n)) return 0;

  // Done on every frame because the caller may have pointed the record at other tables since the
  // last one.
  reverse_into(Coeff1, p.frontFilterCoeffSum, kFrontTaps);
  reverse_into(Coeff2, p.frontFilterCoeffDiff, kFrontTaps);
  reverse_into(CenterCoeff, p.centFiltCoeff, kCentreTaps);
  reverse_into(SurCoeff, p.surFilterCoeff, kCentreTaps);

  // pin is read in full here, before pout is written.
  Add_SubOut(pin, add_sub_buf, n);
  // All three filters read the same sum and difference values, and each carries its own history
  // on, so each must run exactly once per frame.
  firFilteringFixed32tab(add_sub_buf, FrontOut, Coeff1, Coeff2, fir_Front_buf, n);
  firFilteringFixed16tab(add_sub_buf, CenterOut, CenterCoeff, fir_Cent_buf, n, centgain);
  firFilteringFixed16tab_rear(add_sub_buf, RearOut, SurCoeff, fir_Sur_buf, n, surgain, p.surdelay);
  // For n = 1024 the output and the front pair take 2048 bytes each, the centre and the surround
  // 1024 each.
  const size_t bytes = sizeof *pout * static_cast<size_t>(n);
  // The work buffers are visible outside this source, so pout may lie in one of them; the selected
  // kernel runs only when it shares no byte with its three inputs.
  if (forms::disjoint(pout, bytes, FrontOut, bytes) &&
      forms::disjoint(pout, bytes, CenterOut, bytes / 2) &&
      forms::disjoint(pout, bytes, RearOut, bytes / 2)) {
    kernels->gain_and_merge(pout, FrontOut, CenterOut, RearOut, n, kFrontGain);
  } else {
    // On overlap the portable routine scales the whole front first and merges afterwards, whatever
    // kernel is selected.
    gain_and_merge_portable(pout, FrontOut, CenterOut, RearOut, n, kFrontGain);
  }
  return 0;
}
