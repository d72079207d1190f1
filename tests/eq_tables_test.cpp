// Equalizer coefficient tables: the quoted reference rows word for word, the
// structural rules (identity rows, boost feedback words, the ROCK swap), and
// the measured responses of the committed rows in double precision.
#include "eq_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <string>

namespace {

using Table = const sEqFilterCoefficients_fixed *;
using Words = std::array<int, 5>;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRateHz[6] = {48000, 44100, 32000, 24000, 22050, 16000};
const Table kPlain[6] = {eqiircf_48000_fixed, eqiircf_44100_fixed, eqiircf_32000_fixed,
                         eqiircf_24000_fixed, eqiircf_22050_fixed, eqiircf_16000_fixed};
const Table kRock[6] = {eqiircf_48000_fixed_ROCK, eqiircf_44100_fixed_ROCK,
                        eqiircf_32000_fixed_ROCK, eqiircf_24000_fixed_ROCK,
                        eqiircf_22050_fixed_ROCK, eqiircf_16000_fixed_ROCK};

const sEqFilterCoefficients_fixed &at(Table t, int gain, int band) {
  return t[(gain + 12) * 8 + band];
}
Words words(const sEqFilterCoefficients_fixed &c) {
  return {static_cast<int16_t>(c.b0), static_cast<int16_t>(c.b1), static_cast<int16_t>(c.b2),
          static_cast<int16_t>(c.a1), static_cast<int16_t>(c.a2)};
}

// |H| in dB at f, for y = (b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2) / 16384.
double gain_db(const sEqFilterCoefficients_fixed &c, double f, double fs) {
  const Words w = words(c);
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs), z2 = z1 * z1;
  const Complex num = (double(w[0]) + double(w[1]) * z1 + double(w[2]) * z2) / 16384.0;
  const Complex den = 1.0 - (double(w[3]) * z1 + double(w[4]) * z2) / 16384.0;
  return 20 * std::log10(std::abs(num / den));
}

// Frequency of the largest gain, to 0.01 Hz.
double peak_hz(const sEqFilterCoefficients_fixed &c, double fs) {
  double best = 10, best_db = gain_db(c, best, fs);
  for (double step : {1.0, 0.01}) {
    const double lo = step == 1.0 ? 10 : best - 1, hi = step == 1.0 ? fs / 2 : best + 1;
    for (double f = lo; f < hi; f += step) {
      const double g = gain_db(c, f, fs);
      if (g > best_db) best_db = g, best = f;
    }
  }
  return best;
}

// Where a shelf's gain crosses 3 dB, by bisection: band 0 falls through it
// as the frequency rises, band 7 rises through it.
double half_gain_hz(const sEqFilterCoefficients_fixed &c, double fs) {
  const bool rising = gain_db(c, fs / 2, fs) > gain_db(c, 1, fs);
  double lo = 1, hi = fs / 2;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    ((gain_db(c, mid, fs) > 3.0) == rising ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

// The largest deviation from 0 dB on a log-spaced grid from 20 Hz to fs / 2.
double extreme_db(const sEqFilterCoefficients_fixed &c, double fs) {
  double extreme = 0;
  const double ratio = std::pow(fs / 2 / 20, 1.0 / 4000);
  for (double f = 20; f < fs / 2; f *= ratio) {
    const double v = gain_db(c, f, fs);
    if (std::fabs(v) > std::fabs(extreme)) extreme = v;
  }
  return extreme;
}

TEST(EqTables, QuotedRowsAt48000HzHoldWordForWord) {
  struct Row {
    int gain, band;
    Words w;
  };
  const Row rows[] = {
      {0, 0, {16384, -32388, 16009, 32388, -16009}},
      {6, 0, {16462, -32386, 15933, 32388, -16009}},
      {-6, 0, {16305, -32234, 15933, 32232, -15857}},
      {0, 1, {16384, -32202, 15829, 32202, -15829}},
      {6, 1, {16660, -32202, 15553, 32202, -15829}},
      {-6, 1, {16112, -31668, 15566, 31668, -15295}},
      {0, 2, {16384, -31913, 15597, 31913, -15597}},
      {6, 2, {16775, -31913, 15206, 31913, -15597}},
      {-6, 2, {16001, -31169, 15234, 31169, -14852}},
      {0, 3, {16384, -31067, 14950, 31067, -14950}},
      {6, 3, {17097, -31067, 14237, 31067, -14950}},
      {-6, 3, {15700, -29771, 14327, 29771, -13643}},
      {0, 4, {16384, -28776, 13395, 28776, -13395}},
      {6, 4, {17871, -28776, 11908, 28776, -13395}},
      {-6, 4, {15020, -26381, 12281, 26381, -10917}},
      {0, 5, {16384, -23678, 10779, 23678, -10779}},
      {6, 5, {19172, -23678, 7990, 23678, -10779}},
      {-6, 5, {14000, -20234, 9211, 20234, -6828}},
      {0, 6, {16384, -12718, 5943, 12718, -5943}},
      {6, 6, {21579, -12718, 747, 12718, -5943}},
      {-6, 6, {12439, -9656, 4512, 9656, -567}},
      {0, 7, {16384, -4603, 3040, 4603, -3040}},
      {6, 7, {25114, -16559, 6266, 4603, -3040}},
      {-6, 7, {10688, -3002, 1983, 10802, -4087}},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(words(at(eqiircf_48000_fixed, r.gain, r.band)), r.w)
        << "gain " << r.gain << " band " << r.band;
  }
  // Entries 96, 144 and 48 are the first of the 0, +6 and -6 dB rows.
  EXPECT_EQ(&at(eqiircf_48000_fixed, 0, 0), &eqiircf_48000_fixed[96]);
  EXPECT_EQ(&at(eqiircf_48000_fixed, 6, 0), &eqiircf_48000_fixed[144]);
  EXPECT_EQ(&at(eqiircf_48000_fixed, -6, 0), &eqiircf_48000_fixed[48]);
}

TEST(EqTables, ZeroDbRowsAreIdentitiesAndBoostsKeepTheirFeedbackWords) {
  for (int set = 0; set < 2; ++set) {
    for (int r = 0; r < 6; ++r) {
      const Table t = (set == 0 ? kPlain : kRock)[r];
      for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(std::string(set ? "ROCK " : "plain ") + std::to_string(kRateHz[r]) + " band " +
                     std::to_string(b));
        const Words flat = words(at(t, 0, b));
        EXPECT_EQ(flat[0], 16384);
        EXPECT_EQ(flat[1], -flat[3]);
        EXPECT_EQ(flat[2], -flat[4]);
        for (int g = 1; g <= 12; ++g) {
          const Words w = words(at(t, g, b));
          EXPECT_EQ(w[3], flat[3]) << g;
          EXPECT_EQ(w[4], flat[4]) << g;
        }
        // Cuts move the feedback words of the peaking bands' second pole term.
        if (b >= 1 && b <= 6) {
          EXPECT_NE(words(at(t, -6, b))[4], flat[4]);
        }
      }
    }
  }
}

TEST(EqTables, RockSetSwaps44100And32000AndEqualsTheRestUpToPlus9dB) {
  const int source[6] = {0, 2, 1, 3, 4, 5};
  for (int r = 0; r < 6; ++r) {
    for (int g = -12; g <= 9; ++g) {
      for (int b = 0; b < 8; ++b) {
        ASSERT_EQ(words(at(kRock[r], g, b)), words(at(kPlain[source[r]], g, b)))
            << kRateHz[r] << " Hz, gain " << g << ", band " << b;
      }
    }
  }
  // Preset 1 at 44100 Hz: band 0 at +6 dB is entry 144 of the 32000 Hz table.
  EXPECT_EQ(words(eqiircf_44100_fixed_ROCK[144]), words(eqiircf_32000_fixed[144]));
  EXPECT_NE(words(eqiircf_44100_fixed_ROCK[144]), words(eqiircf_44100_fixed[144]));
}

TEST(EqTables, PeaksAtPlus6dBSitAtTheStatedFrequencies) {
  // The quoted rows themselves peak up to 0.45 % below these (7370 Hz for 7403).
  const double stated[7] = {0, 200, 499, 1002, 1991, 3916, 7403};
  for (int b = 1; b <= 6; ++b) {
    const double f = peak_hz(at(eqiircf_48000_fixed, 6, b), 48000);
    EXPECT_NEAR(f, stated[b], stated[b] * 0.005) << "band " << b;
    EXPECT_NEAR(gain_db(at(eqiircf_48000_fixed, 6, b), f, 48000), 6.0, 0.02) << "band " << b;
  }
  // Without pre-warping the top peaking band lands lower at low rates.
  EXPECT_NEAR(peak_hz(at(eqiircf_16000_fixed, 6, 6), 16000), 5123, 5123 * 0.005);
  // Preset 1 at 44100 Hz runs the 32000 Hz designs: bands about 1.38 times higher.
  const double rock[7] = {0, 279, 688, 1374, 2720, 5257, 9344};
  for (int b = 1; b <= 6; ++b) {
    EXPECT_NEAR(peak_hz(at(eqiircf_44100_fixed_ROCK, 6, b), 44100), rock[b], rock[b] * 0.01)
        << "band " << b;
  }
}

TEST(EqTables, ShelvesReachHalfTheirGainWhereStated) {
  double previous_top = 1e9;
  for (int r = 0; r < 6; ++r) {
    const double fs = kRateHz[r];
    SCOPED_TRACE(kRateHz[r]);
    EXPECT_NEAR(half_gain_hz(at(kPlain[r], 6, 0), fs), 150, 150 * 0.05);
    const double top = half_gain_hz(at(kPlain[r], 6, 7), fs);
    EXPECT_LT(top, previous_top);
    previous_top = top;
    EXPECT_NEAR(gain_db(at(kPlain[r], 6, 7), fs / 2, fs), 6.0, 0.01);
  }
  EXPECT_NEAR(half_gain_hz(at(eqiircf_48000_fixed, 6, 7), 48000), 8900, 89);
  EXPECT_NEAR(half_gain_hz(at(eqiircf_16000_fixed, 6, 7), 16000), 5600, 56);
}

TEST(EqTables, SelectableRowsAreStableAndGiveTheirGain) {
  // Rows -6 ... +7 dB, the ones the presets and the user curve reach. Band 0's
  // truncated words sit so close to z = 1 that its lowest octave is off by a
  // few dB (the quoted +6 dB row has 5.1 dB at DC); above that it follows g.
  for (int r = 0; r < 6; ++r) {
    const double fs = kRateHz[r];
    for (int g = -6; g <= 7; ++g) {
      for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(std::to_string(kRateHz[r]) + " Hz, gain " + std::to_string(g) + ", band " +
                     std::to_string(b));
        const Words w = words(at(kPlain[r], g, b));
        const double a1 = w[3] / 16384.0, a2 = w[4] / 16384.0;
        EXPECT_LT(-a2, 1.0);
        EXPECT_LT(std::fabs(a1), 1.0 - a2);
        EXPECT_NE(w[0], 0);
        if (b >= 1 && b <= 6) {
          EXPECT_NEAR(extreme_db(at(kPlain[r], g, b), fs), g, 0.15);
        } else if (b == 7) {
          EXPECT_NEAR(gain_db(at(kPlain[r], g, b), fs / 2, fs), g, 0.01);
        } else {
          const double low = gain_db(at(kPlain[r], g, b), 40, fs);
          EXPECT_NEAR(low, g, 3.5);
          if (g != 0) {
            EXPECT_EQ(low > 0, g > 0);
          }
          EXPECT_NEAR(gain_db(at(kPlain[r], g, b), 2000, fs), 0.0, 0.2);
        }
      }
    }
  }
}

TEST(EqTables, WordsThatDoNotFitSixteenBitsHoldZero) {
  // The high shelf's b0 leaves the range from +10 dB at 48000 and 44100 Hz.
  for (Table t : {eqiircf_48000_fixed, eqiircf_44100_fixed}) {
    EXPECT_NE(words(at(t, 9, 7))[0], 0);
    for (int g = 10; g <= 12; ++g) EXPECT_EQ(words(at(t, g, 7))[0], 0) << g;
  }
  EXPECT_EQ(words(at(eqiircf_32000_fixed, 12, 7))[0], 0);
  EXPECT_EQ(words(at(eqiircf_16000_fixed, 12, 6))[0], 0);
  EXPECT_NE(words(at(eqiircf_16000_fixed, 11, 6))[0], 0);
}

}  // namespace
