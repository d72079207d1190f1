// Bass enhancement as the library was loaded: a program of its own, so that
// no other test has touched the module's static state.
#include <gtest/gtest.h>

#include <vector>

#include "OndravaBE.h"
#include "bass_state.h"

namespace {

namespace bass = ondrava::bass;

TEST(BassAtLoad, RefusedUntilInitThenNoKernelBeforeAMapping) {
  ASSERT_EQ(bass::pParameter, nullptr);
  ASSERT_EQ(bass::BE_OutMode, -1);
  ASSERT_EQ(DeviceModeORProfileChangedFlag, 0);
  ASSERT_EQ(bass::stParameter.roughOnepoleLpfCoeff, nullptr);
  ASSERT_EQ(bass::stParameter.Gain, 0);
  ASSERT_EQ(bass::BE_STATIC_MEM.Integrator_fixed, 0);

  std::vector<int16_t> in(64, 1000), out(64, 0x5A5A);
  EXPECT_EQ(OndravaBEInOutBufConfig(in.data(), out.data()), -1);
  EXPECT_EQ(OndravaBESamplingRateConfig(1), -1);
  EXPECT_EQ(OndravaBEFrameLengthConfig(64), -1);
  EXPECT_EQ(OndravaBEDeviceModeConfig(0), -1);
  EXPECT_EQ(OndravaBEProfileConfig(1), -1);
  EXPECT_EQ(OndravaBEInputGainConfig(1), -1);
  EXPECT_EQ(OndravaBEGainConfig(1), -1);
  EXPECT_EQ(OndravaBECoeffConfig(), -1);
  EXPECT_EQ(OndravaBEOutModeConfig(1), -1);
  EXPECT_EQ(OndravaBEConfigALL(in.data(), out.data(), 1, 64, 1), -1);
  EXPECT_EQ(OndravaBEExe(), -1);
  EXPECT_EQ(bass::BE_OutMode, -1);
  EXPECT_EQ(DeviceModeORProfileChangedFlag, 0);
  EXPECT_EQ(bass::stParameter.InBuf, nullptr);
  EXPECT_EQ(bass::stParameter.FrameLength, 0);
  EXPECT_EQ(bass::CompMem_BE.CompInOutBuf, nullptr);

  // After Init the output mode is still unset, so frames are processed, but
  // nothing has chosen the filters yet.
  ASSERT_EQ(OndravaBEInit(), 0);
  EXPECT_EQ(bass::BE_OutMode, -1);
  EXPECT_EQ(bass::stParameter.DeviceMode, 2);
  EXPECT_EQ(OndravaBEInOutBufConfig(in.data(), out.data()), 0);
  EXPECT_EQ(OndravaBESamplingRateConfig(1), 0);
  EXPECT_EQ(OndravaBEFrameLengthConfig(64), 0);
  EXPECT_EQ(OndravaBEExe(), -1);
  EXPECT_EQ(in, std::vector<int16_t>(64, 1000));
  EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A));

  // Profile 0 at load is the mixed 40 set; the gain at load is 0, so the
  // frame is the halved input less half its low band, levelled.
  EXPECT_EQ(OndravaBECoeffConfig(), 0);
  EXPECT_EQ(bass::stParameter.fstBpfCoeff, bass::k40Hz1stFilter_fixed);
  EXPECT_EQ(OndravaBEExe(), 0);
  EXPECT_EQ(in, std::vector<int16_t>(64, 500));
  EXPECT_NE(out, std::vector<int16_t>(64, 0x5A5A));
}

}  // namespace
