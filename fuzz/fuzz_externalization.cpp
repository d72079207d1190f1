// Fuzz script of the externalization family: the chain's configuration with
// any values (null buffers, any frame length, rate code, mode and output
// type) between frames; the two stages' own exported functions called
// directly in between, so that the chain meets stages a host has changed
// under it; the copies' set-up routines and kernels on their own; and frames
// of the reverb and the 3D sound stage interleaved, so that the copies and
// their originals run side by side. Every buffer a stage may hold is one of
// two static buffers as long as any 16-bit frame length, so a stored pointer
// is never left dangling and no length a stage is told runs past it.
#include <ondrava/OndravaReverbFunc_Ext.h>
#include <ondrava/OndravaReverb_Ext.h>
#include <ondrava/OndravaReverb_New.h>
#include <ondrava/ondrava3dsound.h>
#include <ondrava/ondrava3dsound_Ext.h>
#include <ondrava/ondrava3dsound_Ext_arm9e.h>
#include <ondrava/ondrava3dsound_Ext_wide.h>
#include <ondrava/ondravaExt.h>
#include <ondrava/reverb_Ext_arm9e.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"
#include "reverb_ext_state.h"

namespace {

constexpr int kBufferValues = 32768;
int16_t g_in[kBufferValues];
int16_t g_out[kBufferValues];

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int16_t small(fuzz::Input &in, int lo, int hi) { return static_cast<int16_t>(in.range(lo, hi)); }

// One of the two buffers, or null now and then.
int16_t *buffer(fuzz::Input &in) {
  const uint8_t b = in.byte();
  return b < 16 ? nullptr : (b & 1) ? g_out : g_in;
}

// Fresh samples at the start of both buffers.
void fill(fuzz::Input &in, int values) {
  const size_t n = values > 0 ? static_cast<size_t>(values) : 0;
  const std::vector<int16_t> s = in.samples(n < 4096 ? n : 4096);
  for (size_t i = 0; i < s.size(); ++i) g_in[i] = g_out[i] = s[i];
}

void run_externalization(fuzz::Input &in) {
  OndravaExtInit();
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 15)) {
      case 0:
        OndravaExtModeConfig(small(in, -2, 3));
        break;
      case 1:
        OndravaExtOutputModeConfig(small(in, -2, 3));
        break;
      case 2:
        OndravaExtSamplingRateConfig(short_of(in.any_int()));
        break;
      case 3:
        OndravaExtInit();
        break;
      case 4: {
        const int16_t length = short_of(in.range(-4, 8200));
        fill(in, length);
        int16_t *src = buffer(in);
        int16_t *dst = in.byte() & 1 ? src : g_out;
        const int16_t rate = small(in, -1, 7), mode = small(in, -1, 3), type = small(in, -1, 2);
        OndravaExtConfigAll(src, dst, rate, length, mode, type);
        break;
      }
      case 5: {
        int16_t *src = buffer(in);
        OndravaExtInOutConfig(src, buffer(in));
        OndravaExtFrameLengthConfig(short_of(in.any_int()));
        break;
      }
      case 6:
        // The 3D-stage copy told something of its own.
        switch (in.range(0, 5)) {
          case 0:
            Ondrava3DModeConfig_Ext(small(in, -2, 7));
            break;
          case 1:
            Ondrava3DOutputModeConfig_Ext(small(in, -2, 2));
            break;
          case 2:
            Ondrava3DSamplingRateConfig_Ext(short_of(in.any_int()));
            break;
          case 3:
            Ondrava3DFrameLengthConfig_Ext(short_of(in.any_int()));
            break;
          case 4: {
            int16_t *src = buffer(in);
            Ondrava3DInOutConfig_Ext(src, buffer(in));
            break;
          }
          default:
            Ondrava3DInit_Ext();
            break;
        }
        break;
      case 7:
        // The reverb copy told something of its own.
        switch (in.range(0, 4)) {
          case 0:
            OndravaREVERBModeConfig_Ext(small(in, -2, 8));
            break;
          case 1:
            OndravaREVERBSamplingRateConfig_Ext(short_of(in.any_int()));
            break;
          case 2:
            OndravaREVERBFrameLengthConfig_Ext(short_of(in.any_int()));
            break;
          case 3: {
            int16_t *src = buffer(in);
            int16_t *dst = buffer(in);
            const int16_t rate = small(in, -1, 7), length = short_of(in.range(-4, 8200));
            OndravaREVERBConfigAll_Ext(src, dst, rate, length, small(in, -1, 7));
            break;
          }
          default:
            OndravaREVERBInit_Ext();
            break;
        }
        break;
      case 8:
        fill(in, in.range(0, 4096));
        Ondrava3DExe_Ext();
        break;
      case 9:
        fill(in, in.range(0, 4096));
        OndravaREVERB_Exe_Ext();
        break;
      case 10: {
        // A kernel on its own, with any length and a buffer sized for the longest frame.
        static int16_t mid[2 * 127 + 8192];
        std::vector<int16_t> taps_d = in.samples(128), taps_c = in.samples(128);
        const int32_t len = in.range(-4, 8200);
        std::vector<int16_t> frame = in.samples(len > 0 ? static_cast<size_t>(len) : 0);
        frame.resize(8200);
        using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);
        const Kernel kernels[] = {firFilteringFixed44tab_Ext, firFiltering_Surround_Fixed_Ext,
                                  firFilteringFixed64tab_Ext, firFilteringFixed128tab_Ext};
        kernels[in.range(0, 3)](frame.data(), taps_d.data(), taps_c.data(), mid, len);
        break;
      }
      case 11: {
        // The set-ups and the mode routines, on a record of their own and on the copy's.
        static sSoundModeParameter rec;
        std::vector<int16_t> frame = in.samples(64);
        const int16_t rate = short_of(in.any_int()), mode = small(in, -1, 6);
        initEnhancedSoundMode_Ext(rate, 64, mode, small(in, -1, 2), &rec);
        switch (in.range(0, 4)) {
          case 0:
            wideningMode_Ext(frame.data(), frame.data(), &rec);
            break;
          case 1:
            dynamicMode_Ext(frame.data(), frame.data(), &rec);
            break;
          case 2:
            surroundMode_Ext(frame.data(), frame.data(), &rec);
            break;
          case 3:
            speakerWideMode_Ext(frame.data(), frame.data(), &rec);
            break;
          default:
            execute_3D_Ext(frame.data(), frame.data(), &rec);
            break;
        }
        sRevbPara *para = in.byte() < 8 ? nullptr : &ondrava::reverb_ext::ReverbPara;
        const int16_t room = short_of(in.any_int());
        Set_Late_Channel_Ext(para, room, short_of(in.any_int()));
        const int pairs = in.range(-1, 300);
        std::vector<int16_t> buf = in.samples(pairs > 0 ? 2 * static_cast<size_t>(pairs) : 0);
        LateReverb_Ext(buf.empty() ? nullptr : buf.data(), nullptr, pairs,
                       &ondrava::reverb_ext::ReverbPara);
        break;
      }
      case 12: {
        // The originals, in their own buffers, between the chain's frames.
        static std::vector<int16_t> s3d(2048), rev(2048);
        const int16_t len = short_of(2 * in.range(1, 1024));
        const int16_t code = small(in, 0, 6), mode = small(in, 0, 4);
        Ondrava3DConfigAll(code, len, s3d.data(), s3d.data(), mode, small(in, 0, 1), 0);
        Ondrava3DExe();
        if (in.byte() & 1) OndravaREVERBInit();
        const int16_t rate = small(in, 0, 5);
        OndravaREVERBConfigAll(rev.data(), rev.data(), rate, len, small(in, 0, 6));
        OndravaREVERB_Exe();
        break;
      }
      default:
        fill(in, in.range(0, 4096));
        OndravaExtExe();
        break;
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('x', "externalization", run_externalization);
