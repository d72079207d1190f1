// A plain restatement of the reverb network in 64-bit arithmetic, for the
// tests of the reverb and of the externalization's copy of it: the network
// of every mode and rate, its set-up, and the two ways of feeding the delay
// lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "OndravaReverbtable.h"
#include "reference.h"
#include "stream.h"

namespace ondrava_test {

struct RefNetwork {
  // The pools are modelled as arrays with the lines at offsets, so that lines
  // of length 0 share their slot as they do in the library.
  std::vector<int64_t> pool = std::vector<int64_t>(12798), apool = std::vector<int64_t>(1222);
  int start[3]{}, top[3]{}, pos[3]{}, astart[3]{}, atop[3]{}, apos[3]{};
  int64_t a[3]{}, b[3]{}, d = 0, r = 0, lpf[3]{}, h[3]{};
  bool plain_feed = false;    // line input without the 16-bit clamp
  bool keep_filters = false;  // set-up leaves the low-pass outputs and states
  const int16_t *dw = ondrava::reverb::Dw, *lw = ondrava::reverb::Lw;  // weights by mode
  // How often the saturating and wrapping paths were taken.
  // (With the tables' gains the low-pass output cannot wrap: with line values
  // of at most 2048 in magnitude it stays below 27700.)
  int64_t out_saturated = 0, w_wrapped = 0, feed_past_16_bits = 0, lpf_wrapped = 0;

  void setup(int mode, int fs) {
    int p = 0, q = 0;
    for (int j = 0; j < 3; ++j) {
      const int n = ondrava::reverb::DL[fs][mode][j];
      start[j] = pos[j] = p;
      top[j] = p + n - 1;
      for (int i = 0; i < n; ++i) pool[static_cast<size_t>(p + i)] = 0;
      p += n;
      const int m = ondrava::reverb::ADL[fs][j];
      astart[j] = apos[j] = q;
      atop[j] = q + m - 1;
      for (int i = 0; i < m; ++i) apool[static_cast<size_t>(q + i)] = 0;
      q += m;
      a[j] = ondrava::reverb::RT60_A[fs][mode][j];
      b[j] = ondrava::reverb::RT60_B[fs][mode][j];
      if (!keep_filters) lpf[j] = h[j] = 0;
    }
    d = dw[mode];
    r = lw[mode];
  }

  int64_t out(int64_t acc) {
    const int64_t t = sat32(8 * acc);
    if (t != 8 * acc) ++out_saturated;
    return sat32(t + 32768) >> 16;
  }

  void run(int16_t *buf, int pairs) {
    for (int k = 0; k < pairs; ++k) {
      const int64_t L = buf[2 * k], R = buf[2 * k + 1];
      const int64_t mono = (L >> 1) + (R >> 1);
      int64_t y[3];
      for (int j = 0; j < 3; ++j) {
        const int64_t A = apool[static_cast<size_t>(apos[j])], x = lpf[j];
        y[j] = (A * 14336 - x * 12288) >> 15;
        const int64_t w = (A * 24576 + x * 16384) >> 15;
        if (low16(w) != w) ++w_wrapped;
        apool[static_cast<size_t>(apos[j]++)] = low16(w);
      }
      const int64_t wl = low16(y[0] + 2 * y[1]), wr = low16(-(y[0] + 2 * y[2]));
      buf[2 * k] = static_cast<int16_t>(out(wrap32(wl * r + L * d)));
      buf[2 * k + 1] = static_cast<int16_t>(out(wrap32(wr * r + R * d)));
      int64_t m[3];
      for (int i = 0; i < 3; ++i) {
        const int64_t others = y[(i + 1) % 3] + y[(i + 2) % 3];
        const int64_t diff = sat32(y[i] * 65536 - sat32(2 * sat32(others * 65536))) >> 16;
        m[i] = (diff * 21845) >> 15;
      }
      for (int j = 0; j < 3; ++j) {
        const int64_t v = low16(pool[static_cast<size_t>(pos[j])] + h[j]);
        if (low16((a[j] * v) >> 11) != (a[j] * v) >> 11) ++lpf_wrapped;
        lpf[j] = low16((a[j] * v) >> 11);
        h[j] = low16((b[j] * v) >> 15);
      }
      for (int j = 0; j < 3; ++j) {
        const int64_t sum = m[j] + mono;
        const int64_t s = plain_feed ? sum : clamp(sum, -32768, 32767);
        if (sum < -32768 || sum > 32767) ++feed_past_16_bits;
        pool[static_cast<size_t>(pos[j]++)] = low16(s >> 4);
        if (pos[j] > top[j]) pos[j] = start[j];
      }
      for (int j = 0; j < 3; ++j) {
        if (apos[j] > atop[j]) apos[j] = astart[j];
      }
    }
  }
};

// Test input: the synthetic stream, with bursts of a slow full-scale square
// wave mixed in; held full scale is what makes the all-pass values wrap.
inline std::vector<int16_t> loud_stream(size_t values, uint32_t seed) {
  std::vector<int16_t> v = ondrava_test::synthetic_stream(values, seed);
  std::mt19937 rng(seed);
  for (size_t i = 0; i + 1 < values; i += 2) {
    if ((i / 2) % 6000 < 2000) {
      const int16_t s = ((i / 2) / 700 % 2) ? int16_t{32767} : int16_t{-32768};
      v[i] = s;
      v[i + 1] = (rng() & 1) ? s : static_cast<int16_t>(-1 - s);
    }
  }
  return v;
}

}  // namespace ondrava_test
