// Level-meter analysis: the 256-point FFT and the band levels.
#include "glm.h"

#include <bit>
#include <cstring>

#include "glm_forms.h"
#include "glm_state.h"
#include "ondrava_fixed.h"

namespace ondrava::glm {

alignas(int32_t) int16_t addr_exeGLM_signal[kFftPoints];
int32_t addr_FFT_DIT_BRI_data_img[1024];

namespace {

constexpr int kMaxLevel = 79;

// Real and imaginary word of complex element n of the work array.
inline int32_t &re(int n) { return addr_FFT_DIT_BRI_data_img[2 * n]; }
inline int32_t &im(int n) { return addr_FFT_DIT_BRI_data_img[2 * n + 1]; }

// floor(log2 E) for E > 0, else 0: a count of doublings.
inline int doublings(int32_t e) {
  return e > 0 ? 31 - std::countl_zero(static_cast<uint32_t>(e)) : 0;
}

// The coarse logarithmic level of a band's power sum, 0 to 79.
inline int16_t level_of(int32_t e) {
  const int v = 5 * ((10 * doublings(e) - 100) >> 3);
  return narrow_16(v < 0 ? 0 : (v > kMaxLevel ? kMaxLevel : v));
}

}  // namespace

// Radix-2 butterflies with twiddle factor cos - j sin. Each masked product
// doubled is the product truncated to 16 bits in the high half.
void fft_stage_portable(int32_t *data, int s) {
  const auto real = [data](int n) -> int32_t & { return data[2 * n]; };
  const auto imag = [data](int n) -> int32_t & { return data[2 * n + 1]; };
  const int h = 1 << s;
  const int q = (kFftPoints / 2) >> s;
  for (int g = 0; g < kFftPoints; g += 2 * h) {
    for (int t = 0; t < h; ++t) {
      const int a = g + t;
      const int b = a + h;
      const int16_t c = addr_twiddle_cos[t * q];
      const int16_t sn = addr_twiddle_sin[t * q];
      const int16_t br = hi16(real(b));
      const int16_t bi = hi16(imag(b));
      const int32_t tr = sat_add32(mul_16x16(br, c) & maskForMult, mul_16x16(bi, sn) & maskForMult);
      const int32_t ti = sat_sub32(mul_16x16(bi, c) & maskForMult, mul_16x16(br, sn) & maskForMult);
      const int32_t ar = real(a);
      const int32_t ai = imag(a);
      real(b) = sat_dsub32(ar, tr);
      real(a) = sat_dadd32(ar, tr);
      imag(b) = sat_dsub32(ai, ti);
      imag(a) = sat_dadd32(ai, ti);
    }
  }
}

void fft_stages_portable(int32_t *data) {
  for (int s = 0; s < kFftStages; ++s) fft_stage_portable(data, s);
}

namespace {

void transform(int16_t *x) {
  // Load, 8 bits of headroom, each sample in the high half of its real word.
  for (int n = 0; n < kFftPoints; ++n) {
    re(n) = wrap_shl32(x[n] >> 8, 16);
    im(n) = 0;
  }

  // Bit reversal with a reversed-carry counter; the imaginary words are all
  // zero here, so only the real words move.
  for (int i = 0, j = 0; i < kFftPoints; ++i) {
    if (j > i) {
      const int32_t t = re(i);
      re(i) = re(j);
      re(j) = t;
    }
    int m = kFftPoints / 2;
    while (m >= 1 && j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }

  glm::kernels->fft_stages(addr_FFT_DIT_BRI_data_img);

  // Store the high halves of the first 256 words: bins 0 to 127.
  for (int w = 0; w < kFftPoints; ++w) x[w] = hi16(addr_FFT_DIT_BRI_data_img[w]);
}

}  // namespace

bool band_table_ok(const int16_t *bandOrder, int numBands) {
  if (bandOrder == nullptr || numBands < 1 || numBands > kBins) return false;
  if (bandOrder[0] != 0) return false;
  for (int j = 0; j < numBands; ++j) {
    if (bandOrder[j + 1] <= bandOrder[j]) return false;
  }
  return bandOrder[numBands] <= kBins;
}

}  // namespace ondrava::glm

using namespace ondrava;
using namespace ondrava::glm;

extern "C" int FFT_DIT_BRI(int16_t *x) {
  if (x == nullptr) return -1;
  transform(x);
  return 0;
}

extern "C" int exeGLM(const int16_t *pcm, int16_t *out, const int16_t *bandOrder, int numBands) {
  if (pcm == nullptr || out == nullptr || !band_table_ok(bandOrder, numBands)) return -1;

  int16_t *signal = addr_exeGLM_signal;
  std::memmove(signal, pcm, sizeof addr_exeGLM_signal);
  transform(signal);

  // Bin k's power takes the place of its real and imaginary parts.
  for (int k = 0; k < kBins; ++k) {
    const int16_t r = signal[2 * k];
    const int16_t i = signal[2 * k + 1];
    const int32_t p = sat_add32(mul_16x16(r, r), mul_16x16(i, i));
    std::memcpy(signal + 2 * k, &p, sizeof p);
  }

  // The bands follow one another from bin 0.
  for (int j = 0; j < numBands; ++j) {
    int32_t e = 0;
    for (int k = bandOrder[j]; k < bandOrder[j + 1]; ++k) {
      int32_t p;
      std::memcpy(&p, signal + 2 * k, sizeof p);
      e = sat_add32(e, p);
    }
    out[j] = level_of(e);
  }
  return 0;
}
