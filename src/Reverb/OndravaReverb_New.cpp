// Room reverb control: the configuration functions, the per-frame entry point
// and the network set-up.
//
// Settings hold -1 until configured; only a valid sampling-rate code (0..5) or
// mode (0..6) is stored, so the tables are indexed with stored values alone.
// A real change of either raises reverb_init_flag, and the next frame sets the
// network up again from silence before it runs, in every mode.
#include "OndravaReverb_New.h"

#include "OndravaReverbFunc.h"
#include "OndravaReverbtable.h"
#include "ondrava_fixed.h"
#include "ondravacomp.h"
#include "reverb_network.h"
#include "reverb_new_arm9e.h"

namespace ondrava::reverb {

// Starts unconfigured even before OndravaREVERBInit runs. The separate pointer below stays null
// until then, and the exported configuration and frame functions test it, not the block.
OndravaREVERBMemStruct OndravaREVERBMemStr = {nullptr, nullptr, -1, -1, -1};
OndravaREVERBMemStruct *OndravaREVERBMem = nullptr;
sRevbPara ReverbPara;
Scratch late_scratch;
// Nothing checks the set-up against these pool sizes, so in each table row the three line lengths
// must add up to no more than the pool holds.
int16_t Delay_Buffer[kDelayBufferSize];
int16_t ADelay_Buffer[kADelayBufferSize];
CompMemStruct REVERB_Compstr;
CompMemStruct *REVERB_CompMem = nullptr;
int16_t reverb_init_flag = 0;

namespace {

constexpr NetworkTables kTables = {DL, RT60_A, RT60_B, ADL, Dw, Lw};

constexpr bool validRate(int16_t code) { return code >= 0 && code < kRateCodes; }
constexpr bool validMode(int16_t mode) { return mode >= 0 && mode < kModes; }

// Lays `count` lines of the given lengths out from `pool`, each directly after
// the previous one, clears them and points each line's start and position at
// its first element. Returns the last element of each line; a line of length
// 0 is a one-slot line at its first element.
void layOut(int16_t *pool, const int16_t *lengths, int16_t *(&first)[kChannels],
            int16_t *(&last)[kChannels]) {
  // With lengths 3, 2 and 4 the lines start at offsets 0, 3 and 5 and end at 2, 4 and 8. Only the
  // elements the lines cover are cleared.
  int16_t *p = pool;
  for (int j = 0; j < kChannels; ++j) {
    const int n = lengths[j];
    first[j] = p;
    for (int i = 0; i < n; ++i) p[i] = 0;
    // Without the test for 0, the last element of an empty line would lie one before its first.
    // Since p does not advance for such a line, the next one starts at the same slot.
    last[j] = p + (n > 0 ? n - 1 : 0);
    p += n;
  }
}

}  // namespace

// Because -1 is no valid code or mode, the first valid setting after a reset counts as a change
// and raises the set-up flag.
void reset_settings(OndravaREVERBMemStruct &m) {
  m.OndravaREVERBInBuf = nullptr;
  m.OndravaREVERBOutBuf = nullptr;
  m.OndravaREVERBFrameLength = -1;
  m.OndravaREVERBSamplingRate = -1;
  m.OndravaREVERBMode = -1;
}

int configure_rate(OndravaREVERBMemStruct &m, int16_t code, int16_t &init_flag,
                   CompMemStruct *comp) {
  if (!validRate(code)) return -1;
  // Sending the stored code again returns 0 without raising the flag, so a caller may repeat its
  // settings on each frame and keep the reverb tail.
  if (code != m.OndravaREVERBSamplingRate) {
    m.OndravaREVERBSamplingRate = code;
    if (comp != nullptr) OndravaCompSamplingRateConfig(comp, code);
    init_flag = 1;
  }
  return 0;
}

int configure_mode(OndravaREVERBMemStruct &m, int16_t mode, int16_t &init_flag) {
  if (!validMode(mode)) return -1;
  if (mode != m.OndravaREVERBMode) {
    m.OndravaREVERBMode = mode;
    init_flag = 1;
  }
  return 0;
}

void set_up_network(sRevbPara &net, int mode, int fs, const NetworkTables &tables,
                    const NetworkPools &pools, FilterStates states) {
  int16_t *first[kChannels], *last[kChannels];
  layOut(pools.delay, tables.dl[fs][mode], first, last);
  for (int j = 0; j < kChannels; ++j) {
    net.revb[j].DLline = first[j];
    net.revb[j].DLpos = first[j];
  }
  net.top_d0 = last[0];
  net.top_d1 = last[1];
  net.top_d2 = last[2];

  // The delay pointers are already in the record, so first and last can be reused here. All-pass
  // lengths depend on the rate alone, delay lengths on rate and mode.
  layOut(pools.allpass, tables.adl[fs], first, last);
  for (int j = 0; j < kChannels; ++j) {
    net.revb[j].Alline = first[j];
    net.revb[j].Allpos = first[j];
  }
  net.top_a0 = last[0];
  net.top_a1 = last[1];
  net.top_a2 = last[2];

  net.d = tables.dw[mode];
  net.r = tables.lw[mode];
  for (int j = 0; j < kChannels; ++j) {
    net.revb[j].a = tables.rt60_a[fs][mode][j];
    net.revb[j].b = tables.rt60_b[fs][mode][j];
  }
  if (states == FilterStates::kClear) {
    for (int j = 0; j < 4; ++j) {
      net.lpf_out[j] = 0;
      net.h_1[j] = 0;
    }
    for (int j = 0; j < 2; ++j) {
      net.d_1[j] = 0;
      net.t_1[j] = 0;
    }
  }
}

}  // namespace ondrava::reverb

using namespace ondrava::reverb;

// Whatever record is passed, its lines start at the beginning of the module's own pools. Setting
// up a second record therefore clears the samples ReverbPara is working on.
extern "C" void Set_Late_Channel(sRevbPara *Para, int16_t mode, int16_t FS) {
  if (Para == nullptr || !validMode(mode) || !validRate(FS)) return;
  set_up_network(*Para, mode, FS, kTables, NetworkPools{Delay_Buffer, ADelay_Buffer},
                 FilterStates::kClear);
}

// Calling this again returns the module to its unconfigured state. The pools and the network
// record are not touched until the next set-up.
extern "C" int OndravaREVERBInit(void) {
  OndravaREVERBMem = &OndravaREVERBMemStr;
  reset_settings(*OndravaREVERBMem);
  REVERB_CompMem = &REVERB_Compstr;
  OndravaCompInit(REVERB_CompMem);
  OndravaCompOutGainConfig(REVERB_CompMem, kOutGain);
  return 0;
}

// Null buffers are stored as given and only refused when a frame runs. The compressor gets the
// output buffer alone, as it works in place there.
extern "C" int OndravaREVERBInOutConfig(int16_t *InBuf, int16_t *OutBuf) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBMem->OndravaREVERBInBuf = InBuf;
  OndravaREVERBMem->OndravaREVERBOutBuf = OutBuf;
  OndravaCompInoutConfig(REVERB_CompMem, OutBuf);
  return 0;
}

extern "C" int OndravaREVERBSamplingRateConfig(int16_t SamplingRate) {
  if (OndravaREVERBMem == nullptr) return -1;
  return configure_rate(*OndravaREVERBMem, SamplingRate, reverb_init_flag, REVERB_CompMem);
}

// The length is stored unchecked, because whether it is usable depends on the mode at the time a
// frame runs.
extern "C" int OndravaREVERBFrameLengthConfig(int16_t FrameLength) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBMem->OndravaREVERBFrameLength = FrameLength;
  OndravaCompFrameLengConfig(REVERB_CompMem, FrameLength);
  return 0;
}

extern "C" int OndravaREVERBModeConfig(int16_t Mode) {
  if (OndravaREVERBMem == nullptr) return -1;
  return configure_mode(*OndravaREVERBMem, Mode, reverb_init_flag);
}

// A rejected value does not stop the others: rate code 9 with mode 2 stores the buffers, the
// length and mode 2, keeps the old rate and returns -1.
extern "C" int OndravaREVERBConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                      int16_t FrameLength, int16_t Mode) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBInOutConfig(InBuf, OutBuf);
  const int rate = OndravaREVERBSamplingRateConfig(SamplingRate);
  OndravaREVERBFrameLengthConfig(FrameLength);
  const int mode = OndravaREVERBModeConfig(Mode);
  if (rate == 0) {
    OndravaCompConfigALL(REVERB_CompMem, OutBuf, FrameLength, SamplingRate, kOutGain);
  } else {
    // A rejected code leaves the compressor's rate as it was.
    OndravaCompInoutConfig(REVERB_CompMem, OutBuf);
    OndravaCompFrameLengConfig(REVERB_CompMem, FrameLength);
    OndravaCompOutGainConfig(REVERB_CompMem, kOutGain);
  }
  return (rate == 0 && mode == 0) ? 0 : -1;
}

extern "C" int OndravaREVERB_Exe(void) {
  const OndravaREVERBMemStruct *m = OndravaREVERBMem;
  if (m == nullptr) return -1;
  const int16_t *in = m->OndravaREVERBInBuf;
  int16_t *out = m->OndravaREVERBOutBuf;
  const int len = m->OndravaREVERBFrameLength;
  const int16_t mode = m->OndravaREVERBMode;
  const int16_t rate = m->OndravaREVERBSamplingRate;
  // These checks come before the flag is cleared, so a refused frame leaves a pending set-up for
  // the next accepted one.
  if (in == nullptr || out == nullptr || !validMode(mode) || !validRate(rate)) return -1;
  // The network needs at least one pair, and a length of 1 gives 1 >> 1 = 0. Bypass takes any
  // length and copies nothing for zero or below.
  if (mode != 0 && len < 2) return -1;

  if (reverb_init_flag != 0) {
    Set_Late_Channel(&ReverbPara, mode, rate);
    reverb_init_flag = 0;
  }

  if (mode == 0) {
    for (int i = 0; i < len; ++i) out[i] = in[i];
    return 0;
  }

  // Each value is read before its slot is written, so input and output may be the same buffer. The
  // shift rounds down, -3 becoming -2.
  for (int i = 0; i < len; ++i) out[i] = ondrava::narrow_16(in[i] >> 1);
  // The network counts stereo pairs, so 480 values are 240 pairs. It must finish before the
  // compressor, which reworks the same output buffer.
  LateReverb(out, out, len >> 1, &ReverbPara);
  OndravaCompExe(REVERB_CompMem);
  return 0;
}
