// Room reverb before OndravaREVERBInit has ever run: a program of its own, so
// that the module is still as the library was loaded.
#include <gtest/gtest.h>

#include <vector>

#include "OndravaReverb_New.h"
#include "reverb_network.h"

namespace {

using namespace ondrava::reverb;

TEST(ReverbBeforeInit, EveryCallIsRefusedAndTouchesNothing) {
  ASSERT_EQ(OndravaREVERBMem, nullptr);
  ASSERT_EQ(reverb_init_flag, 0);
  std::vector<int16_t> in(64, 1000), out(64, 0x5A5A);
  EXPECT_EQ(OndravaREVERBInOutConfig(in.data(), out.data()), -1);
  EXPECT_EQ(OndravaREVERBSamplingRateConfig(0), -1);
  EXPECT_EQ(OndravaREVERBFrameLengthConfig(64), -1);
  EXPECT_EQ(OndravaREVERBModeConfig(1), -1);
  EXPECT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 0, 64, 1), -1);
  EXPECT_EQ(OndravaREVERB_Exe(), -1);
  EXPECT_EQ(reverb_init_flag, 0);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBInBuf, nullptr);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBMode, -1);
  EXPECT_EQ(REVERB_Compstr.CompInOutBuf, nullptr);
  EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A));

  // After Init the same calls work.
  ASSERT_EQ(OndravaREVERBInit(), 0);
  EXPECT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 0, 64, 1), 0);
  EXPECT_EQ(reverb_init_flag, 1);
  EXPECT_EQ(OndravaREVERB_Exe(), 0);
}

}  // namespace
