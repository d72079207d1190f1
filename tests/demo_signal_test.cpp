// The demo signal that ondrava-fx writes and the audition page plays: the
// same samples on every processor and in every build, and the same whether
// it is rendered whole or in pieces (the page renders it a block at a time).
#include "demo_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stream.h"

namespace {

std::vector<int16_t> render(int rate, int64_t pairs, int64_t piece) {
  std::vector<int16_t> v(static_cast<size_t>(2 * pairs));
  ondrava_demo::Synth s;
  ondrava_demo::start(s, rate, pairs);
  for (int64_t at = 0; at < pairs; at += piece)
    ondrava_demo::render(s, v.data() + 2 * at, std::min(piece, pairs - at));
  return v;
}

TEST(DemoSignal, InPiecesAsWhole) {
  for (int rate : {48000, 22050, 8000}) {
    const int64_t pairs = rate;  // one second
    EXPECT_EQ(render(rate, pairs, 4096), render(rate, pairs, pairs)) << rate;
    EXPECT_EQ(render(rate, pairs, 1), render(rate, pairs, pairs)) << rate;
  }
}

TEST(DemoSignal, HoldsItsMaterial) {
  // At 48000 Hz: a kick every half second (its peak within the first 20 ms
  // of each beat), below full scale, and left and right apart (the side tone
  // and the detuned chord).
  const int rate = 48000;
  const std::vector<int16_t> v = render(rate, 6 * rate, 6 * rate);
  int peak = 0;
  long differ = 0;
  for (size_t i = 0; i < v.size(); i += 2) {
    peak = std::max({peak, std::abs(int{v[i]}), std::abs(int{v[i + 1]})});
    differ += v[i] != v[i + 1];
  }
  EXPECT_GT(peak, 16384);
  EXPECT_LT(peak, 32767);
  EXPECT_GT(differ, static_cast<long>(v.size() / 2) * 9 / 10);
  for (int beat = 0; beat < 12; ++beat) {
    const size_t from = static_cast<size_t>(beat) * rate / 2;
    int early = 0, late = 0;
    for (size_t p = from; p < from + rate / 2; ++p) {
      const int m = std::abs(int{v[2 * p]} + v[2 * p + 1]);
      (p < from + rate / 50 ? early : late) = std::max(p < from + rate / 50 ? early : late, m);
    }
    EXPECT_GT(early, late) << "beat " << beat;
  }
}

TEST(DemoSignalDigest, MatchesCommittedValue) {
  // Every rate the demo takes, a few seconds each: integer arithmetic only,
  // so one value for every processor and for the WebAssembly build.
  ondrava_test::Digest digest;
  for (int rate : {48000, 44100, 32000, 24000, 22050, 16000, 8000})
    digest.add(render(rate, 2 * rate, 2 * rate));
  EXPECT_EQ(digest.value(), 0xcc950807261a6dd3ull) << std::hex << digest.value();
}

}  // namespace
