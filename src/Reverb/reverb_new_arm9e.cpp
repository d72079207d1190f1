// Late reverb kernel. Per stereo pair: three all-pass sections fed by the
// damping low-passes of the previous pair give the wet taps; the output pair
// mixes them with the dry input; a doubled Householder matrix mixes the three
// all-pass outputs back into the delay lines together with the mono input;
// the oldest delay-line samples pass the damping low-passes.
//
// Scaling and overflow: the all-pass sections keep their internal signal and
// output at half scale; their stored value w can exceed 16 bits at full scale
// and wraps on the store, as does the low-pass output (a * v) >> 11. The output
// pair is (wet * r + dry * d) in Q13, doubled three times with saturation and
// rounded to 16 bits. The matrix saturates its 32-bit sum and difference. The
// delay lines hold their input at 1/16 scale: the 16-bit-saturated sum, or in
// the plain-sum feed the unclamped sum, shifted right by 4. Every other
// intermediate fits its type, and every 16-bit store keeps the low 16 bits.
#include "reverb_new_arm9e.h"

#include "ondrava_fixed.h"
#include "reverb_forms.h"
#include "reverb_network.h"

using namespace ondrava;

namespace ondrava::reverb {

namespace {

constexpr int16_t kAllpassOut = 14336;    // 0.4375: line tap into the section output
constexpr int16_t kAllpassIn = -12288;    // -0.375: section input into its output
constexpr int16_t kAllpassFeed = 24576;   // 0.75: line tap into the stored value
constexpr int16_t kAllpassStore = 16384;  // 0.5: section input into the stored value
constexpr int16_t kTwoThirds = 21845;     // 0.6667: matrix scale

// Saturated 8 * acc, rounded to 16 bits.
inline int16_t outputSample(int32_t acc) {
  int32_t t = sat_add32(acc, acc);
  t = sat_add32(t, t);
  t = sat_add32(t, t);
  return round_hi16(t);
}

// (2/3) * (y_i - 2 * (y_j + y_k)), saturated in 32 bits along the way.
inline int16_t matrixRow(int16_t yi, int16_t yj, int16_t yk) {
  const int32_t others = sat_add32(wrap_shl32(yj, 16), wrap_shl32(yk, 16));
  const int16_t diff = hi16(sat_dsub32(wrap_shl32(yi, 16), others));
  return narrow_16(mul_16x16(diff, kTwoThirds) >> 15);
}

template <LineFeed kFeed>
void network(int16_t *buf, int pairs, sRevbPara &net) {
  int16_t *dlLine[kChannels], *dlPos[kChannels], *dlTop[kChannels];
  int16_t *apLine[kChannels], *apPos[kChannels], *apTop[kChannels];
  int16_t a[kChannels], b[kChannels];
  int16_t *const dTops[kChannels] = {net.top_d0, net.top_d1, net.top_d2};
  int16_t *const aTops[kChannels] = {net.top_a0, net.top_a1, net.top_a2};
  for (int j = 0; j < kChannels; ++j) {
    dlLine[j] = net.revb[j].DLline;
    dlPos[j] = net.revb[j].DLpos;
    dlTop[j] = dTops[j];
    apLine[j] = net.revb[j].Alline;
    apPos[j] = net.revb[j].Allpos;
    apTop[j] = aTops[j];
    a[j] = net.revb[j].a;
    b[j] = net.revb[j].b;
  }
  const int16_t dry = net.d;
  const int16_t wet = net.r;

  for (int k = 0; k < pairs; ++k) {
    const int16_t left = buf[2 * k];
    const int16_t right = buf[2 * k + 1];
    const int32_t mono = (left >> 1) + (right >> 1);

    // All-pass sections, fed by the low-pass outputs of the previous pair.
    int16_t y[kChannels];
    for (int j = 0; j < kChannels; ++j) {
      const int16_t tap = *apPos[j];
      const int16_t x = net.lpf_out[j];
      y[j] = narrow_16(mac_16x16(mul_16x16(tap, kAllpassOut), x, kAllpassIn) >> 15);
      const int32_t w = mac_16x16(mul_16x16(tap, kAllpassFeed), x, kAllpassStore) >> 15;
      *apPos[j]++ = lo16(w);
    }

    // Output pair: left = y0 + 2 y1, right = -(y0 + 2 y2), weighted with the dry input.
    const int16_t wl = lo16(y[0] + 2 * y[1]);
    const int16_t wr = lo16(-(y[0] + 2 * y[2]));
    buf[2 * k] = outputSample(mac_16x16(mul_16x16(wl, wet), left, dry));
    buf[2 * k + 1] = outputSample(mac_16x16(mul_16x16(wr, wet), right, dry));

    // Mixing matrix.
    const int16_t m[kChannels] = {matrixRow(y[0], y[1], y[2]), matrixRow(y[1], y[0], y[2]),
                                  matrixRow(y[2], y[0], y[1])};

    // Damping low-passes over the oldest delay-line samples, all read before
    // any line takes its new sample.
    for (int j = 0; j < kChannels; ++j) {
      const int16_t v = lo16(*dlPos[j] + net.h_1[j]);
      net.lpf_out[j] = lo16(mul_16x16(a[j], v) >> 11);
      net.h_1[j] = lo16(mul_16x16(b[j], v) >> 15);
    }

    // Delay-line input at 1/16 scale.
    for (int j = 0; j < kChannels; ++j) {
      int32_t s;
      if constexpr (kFeed == LineFeed::kSaturated) {
        s = sat_add32(wrap_shl32(m[j], 16), wrap_shl32(mono, 16)) >> 16;
      } else {
        s = m[j] + mono;
      }
      *dlPos[j]++ = lo16(s >> 4);
      if (dlPos[j] > dlTop[j]) dlPos[j] = dlLine[j];
    }

    for (int j = 0; j < kChannels; ++j) {
      if (apPos[j] > apTop[j]) apPos[j] = apLine[j];
    }
  }

  for (int j = 0; j < kChannels; ++j) {
    net.revb[j].DLpos = dlPos[j];
    net.revb[j].Allpos = apPos[j];
  }
}

}  // namespace

void late_reverb_portable(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed,
                          Scratch & /*scratch*/) {
  if (feed == LineFeed::kSaturated) {
    network<LineFeed::kSaturated>(buf, pairs, *net);
  } else {
    network<LineFeed::kPlainSum>(buf, pairs, *net);
  }
}

template <LineFeed kFeed>
void late_reverb(int16_t *buf, int pairs, sRevbPara &net, Scratch &scratch) {
  kernels->late_reverb(buf, pairs, &net, kFeed, scratch);
}

template void late_reverb<LineFeed::kSaturated>(int16_t *, int, sRevbPara &, Scratch &);
template void late_reverb<LineFeed::kPlainSum>(int16_t *, int, sRevbPara &, Scratch &);

bool network_set_up(const sRevbPara &net) {
  for (int j = 0; j < kChannels; ++j) {
    const sLatePara &c = net.revb[j];
    if (c.DLline == nullptr || c.DLpos == nullptr || c.Alline == nullptr || c.Allpos == nullptr) {
      return false;
    }
  }
  return net.top_d0 != nullptr && net.top_d1 != nullptr && net.top_d2 != nullptr &&
         net.top_a0 != nullptr && net.top_a1 != nullptr && net.top_a2 != nullptr;
}

}  // namespace ondrava::reverb

extern "C" void LateReverb(int16_t *buf, int16_t * /*unused*/, int n, sRevbPara *Para) {
  if (buf == nullptr || Para == nullptr || n < 1 || !reverb::network_set_up(*Para)) return;
  reverb::late_reverb<reverb::LineFeed::kSaturated>(buf, n, *Para, reverb::late_scratch);
}
