// output: src/Equalizer/eq_tables.cpp
// Generates the equalizer's twelve coefficient tables (25 gain rows of 8
// bands each, Q14) and writes them as a C++ source file to the path given, or
// to standard output.
//
// With fs the rate, f the band's design frequency, K = pi * f / fs (no
// pre-warping) and V = 10^(|g| / 20):
//   band 0, low shelf at 125 Hz, and band 7, high shelf at 12000 Hz: the
//     shelf designs below, scaled by 16384 and truncated toward zero;
//   bands 1 to 6, peaking sections at 200, 500, 1000, 2000, 4000, 8000 Hz
//     with the Q values of kQ: scaled by 16384 and rounded to nearest.
// The stored feedback words are the negated denominator terms (a1 = -16384 A1).
// Every boost row takes a1 and a2 (and, for the peaking bands, whose b1 equals
// -a1 by design, b1 too) from its table's 0 dB row, so a boost changes only
// the numerator. A word outside the signed 16-bit range is stored as 0.
// The 48000 Hz table keeps the 0, +6 and -6 dB rows of kFixedRows48k word for
// word; they are the reference rows of the design and the formulas come
// within one unit of them. The ROCK set is the plain set with the 44100 and
// 32000 Hz tables swapped; it is written as six references to the plain
// tables, not as copies.
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gen_output.h"

namespace {

using Word = long;
using Record = std::array<Word, 5>;  // b0, b1, b2, a1, a2
using Table = std::vector<Record>;   // 200 entries: (g + 12) * 8 + band

constexpr int kGainMin = -12, kGainMax = 12, kBands = 8;
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kFreq[kBands] = {125, 200, 500, 1000, 2000, 4000, 8000, 12000};
constexpr long double kQ[kBands] = {0, 0.7596L, 1.3296L, 1.4247L, 1.2825L, 1.1874L, 0.8787L, 0};

struct Rate {
  int hz;
  const char *name;
};
constexpr Rate kRates[] = {{48000, "48000"}, {44100, "44100"}, {32000, "32000"},
                           {24000, "24000"}, {22050, "22050"}, {16000, "16000"}};

// Rows of the 48000 Hz table kept as they stand: gain, then the eight bands.
struct FixedRow {
  int gain;
  Record band[kBands];
};
const FixedRow kFixedRows48k[] = {
    {0,
     {{16384, -32388, 16009, 32388, -16009},
      {16384, -32202, 15829, 32202, -15829},
      {16384, -31913, 15597, 31913, -15597},
      {16384, -31067, 14950, 31067, -14950},
      {16384, -28776, 13395, 28776, -13395},
      {16384, -23678, 10779, 23678, -10779},
      {16384, -12718, 5943, 12718, -5943},
      {16384, -4603, 3040, 4603, -3040}}},
    {6,
     {{16462, -32386, 15933, 32388, -16009},
      {16660, -32202, 15553, 32202, -15829},
      {16775, -31913, 15206, 31913, -15597},
      {17097, -31067, 14237, 31067, -14950},
      {17871, -28776, 11908, 28776, -13395},
      {19172, -23678, 7990, 23678, -10779},
      {21579, -12718, 747, 12718, -5943},
      {25114, -16559, 6266, 4603, -3040}}},
    {-6,
     {{16305, -32234, 15933, 32232, -15857},
      {16112, -31668, 15566, 31668, -15295},
      {16001, -31169, 15234, 31169, -14852},
      {15700, -29771, 14327, 29771, -13643},
      {15020, -26381, 12281, 26381, -10917},
      {14000, -20234, 9211, 20234, -6828},
      {12439, -9656, 4512, 9656, -567},
      {10688, -3002, 1983, 10802, -4087}}},
};

Word truncated(long double v) { return static_cast<Word>(v * 16384.0L); }
Word rounded(long double v) { return static_cast<Word>(std::llround(v * 16384.0L)); }

// The design formulas: transfer function (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2).
Record design(int band, int g, int fs) {
  const long double K = kPi * kFreq[band] / fs, K2 = K * K;
  const long double V = std::pow(10.0L, std::fabs(static_cast<long double>(g)) / 20.0L);
  const long double r2 = std::sqrt(2.0L), rv = std::sqrt(2.0L * V);
  long double B0, B1, B2, A1, A2;
  if (band >= 1 && band <= 6) {
    const long double q = kQ[band];
    if (g >= 0) {
      const long double D = 1 + K / q + K2;
      B0 = (1 + V * K / q + K2) / D;
      B1 = A1 = 2 * (K2 - 1) / D;
      B2 = (1 - V * K / q + K2) / D;
      A2 = (1 - K / q + K2) / D;
    } else {
      const long double D = 1 + V * K / q + K2;
      B0 = (1 + K / q + K2) / D;
      B1 = A1 = 2 * (K2 - 1) / D;
      B2 = (1 - K / q + K2) / D;
      A2 = (1 - V * K / q + K2) / D;
    }
    return {rounded(B0), rounded(B1), rounded(B2), -rounded(A1), -rounded(A2)};
  }
  if (band == 0) {
    if (g >= 0) {
      const long double D = 1 + r2 * K + K2;
      B0 = (1 + rv * K + V * K2) / D;
      B1 = 2 * (V * K2 - 1) / D;
      B2 = (1 - rv * K + V * K2) / D;
      A1 = 2 * (K2 - 1) / D;
      A2 = (1 - r2 * K + K2) / D;
    } else {
      const long double D = 1 + rv * K + V * K2;
      B0 = (1 + r2 * K + K2) / D;
      B1 = 2 * (K2 - 1) / D;
      B2 = (1 - r2 * K + K2) / D;
      A1 = 2 * (V * K2 - 1) / D;
      A2 = (1 - rv * K + V * K2) / D;
    }
  } else {
    if (g >= 0) {
      const long double D = 1 + r2 * K + K2;
      B0 = (V + rv * K + K2) / D;
      B1 = 2 * (K2 - V) / D;
      B2 = (V - rv * K + K2) / D;
      A1 = 2 * (K2 - 1) / D;
      A2 = (1 - r2 * K + K2) / D;
    } else {
      const long double D = V + rv * K + K2;
      B0 = (1 + r2 * K + K2) / D;
      B1 = 2 * (K2 - 1) / D;
      B2 = (1 - r2 * K + K2) / D;
      const long double rw = std::sqrt(2.0L / V);
      const long double E = 1 + rw * K + K2 / V;
      A1 = 2 * (K2 / V - 1) / E;
      A2 = (1 - rw * K + K2 / V) / E;
    }
  }
  return {truncated(B0), truncated(B1), truncated(B2), -truncated(A1), -truncated(A2)};
}

size_t entry(int g, int band) { return static_cast<size_t>((g - kGainMin) * kBands + band); }

Table plain_table(int fs) {
  Table t(entry(kGainMax, kBands - 1) + 1);
  for (int g = kGainMin; g <= kGainMax; ++g)
    for (int b = 0; b < kBands; ++b) t[entry(g, b)] = design(b, g, fs);
  if (fs == 48000) {
    for (const FixedRow &r : kFixedRows48k)
      for (int b = 0; b < kBands; ++b) t[entry(r.gain, b)] = r.band[b];
  }
  for (int g = 1; g <= kGainMax; ++g) {
    for (int b = 0; b < kBands; ++b) {
      Record &r = t[entry(g, b)];
      const Record &flat = t[entry(0, b)];
      r[3] = flat[3];
      r[4] = flat[4];
      if (b >= 1 && b <= 6) r[1] = -flat[3];
    }
  }
  for (Record &r : t)
    for (Word &w : r)
      if (w < -32768 || w > 32767) w = 0;
  return t;
}

void write_table(std::ostream &out, const std::string &name, const Table &t) {
  out << "const sEqFilterCoefficients_fixed " << name << "[kEqTableEntries] = {\n";
  for (int g = kGainMin; g <= kGainMax; ++g) {
    out << "    // " << (g > 0 ? "+" : "") << g << " dB\n";
    for (int b = 0; b < kBands; ++b) {
      const Record &r = t[entry(g, b)];
      out << "    row(" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << ", " << r[4]
          << "),\n";
    }
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<Table> plain;
  for (const Rate &r : kRates) plain.push_back(plain_table(r.hz));
  // The ROCK set moves the bands of 44100 Hz up and those of 32000 Hz down.
  const size_t rock_source[] = {0, 2, 1, 3, 4, 5};

  std::ostringstream out;
  out << "// Generated by tools/gen/gen_eq_tables.cpp; do not edit. Regenerate with\n"
         "//   gen_eq_tables src/Equalizer/eq_tables.cpp\n"
         "// Equalizer coefficient tables: per rate, 25 gain rows (-12 ... +12 dB) of 8 bands,\n"
         "// each entry b0, b1, b2, a1, a2 in Q14.\n"
         "#include \"eq_tables.h\"\n\n"
         "namespace {\n\n"
         "constexpr sEqFilterCoefficients_fixed row(int b0, int b1, int b2, int a1, int a2) {\n"
         "  return {static_cast<uint16_t>(b0), static_cast<uint16_t>(b1), "
         "static_cast<uint16_t>(b2),\n"
         "          static_cast<uint16_t>(a1), static_cast<uint16_t>(a2)};\n"
         "}\n\n"
         "}  // namespace\n\n"
         "// clang-format off\n";
  for (size_t i = 0; i < plain.size(); ++i)
    write_table(out, std::string("eqiircf_") + kRates[i].name + "_fixed", plain[i]);
  out << "// clang-format on\n\n"
         "// The ROCK set, used by preset 1 alone: the plain tables under names of their own,\n"
         "// those of 44100 and 32000 Hz swapped, so that preset 1 places its bands about\n"
         "// 1.38 times higher at 44100 Hz and as much lower at 32000 Hz.\n";
  for (size_t i = 0; i < plain.size(); ++i)
    out << "EqTable &eqiircf_" << kRates[i].name << "_fixed_ROCK = eqiircf_"
        << kRates[rock_source[i]].name << "_fixed;\n";

  return gen::write_output(argc, argv, out.str());
}
