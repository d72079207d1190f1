// Effect box before any init function has run: a program of its own, so that
// the library's storage is as it was loaded.
#include <gtest/gtest.h>

#include <vector>

#include "flange.h"
#include "tremolo.h"
#include "vibrato.h"
#include "whawha.h"

namespace {

TEST(EffectBoxBeforeInit, DelayAndWahRefuseAndTheTremoloStartsAtItsTop) {
  std::vector<int16_t> in(64, 16384), out(64, 0x5A5A);
  // The wah-wah has no sweep yet: refused rather than divided by zero.
  EXPECT_EQ(exe_whawha(in.data(), out.data(), 32, nullptr), -1);
  // Records that no init filled.
  sFlangeParameter fl{};
  sVibratoParameter vb{};
  EXPECT_EQ(exe_lin_flange(in.data(), out.data(), 32, &fl), -1);
  EXPECT_EQ(exe_chorus(in.data(), out.data(), 32, &vb), -1);
  EXPECT_EQ(exe_lin_vibrato(in.data(), out.data(), 32, &vb), -1);
  EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A));
  EXPECT_EQ(flange_mod_L, 0);
  EXPECT_EQ(deline_point_L, 0);
  // The tremolo needs no init: its first pair is the top of the swing.
  EXPECT_EQ(exe_lin_tremolo(in.data(), out.data(), 32), 0);
  EXPECT_EQ(out[0], 17198);
  EXPECT_EQ(out[2], 17193);

  // After the inits the same calls run.
  const sWhawhaParameter p{1};
  ASSERT_EQ(init_whawha_para(&p), 0);
  EXPECT_EQ(exe_whawha(in.data(), out.data(), 32, nullptr), 0);
  ASSERT_EQ(init_flange_para(&fl), 0);
  EXPECT_EQ(exe_lin_flange(in.data(), out.data(), 32, &fl), 0);
  ASSERT_EQ(init_vibrato_para(&vb), 0);
  EXPECT_EQ(exe_lin_vibrato(in.data(), out.data(), 32, &vb), 0);
}

}  // namespace
