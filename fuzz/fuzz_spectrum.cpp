// Fuzz script of the spectrum-view family: meter calls over arbitrary
// blocks, with null, forgotten and damaged blocks (no Init, no buffers, band
// counts and edges a host might corrupt), and direct calls of the FFT and of
// the band levels with arbitrary band tables. Every buffer is of its exact
// size: 512 values for the meter, 256 for the analysis.
#include <ondrava/glm.h>
#include <ondrava/ondravaglm.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void run_spectrum(fuzz::Input &in) {
  GLMStruct meter{};
  std::vector<int16_t> pcm(512), bars(ONDRAVA_GLM_BANDS);
  if (in.byte() & 1) OndravaGLMInit(&meter);
  for (int step = 0; step < 48 && !in.empty(); ++step) {
    switch (in.range(0, 9)) {
      case 0:
        OndravaGLMInit(in.byte() < 16 ? nullptr : &meter);
        break;
      case 1:
        meter.numOfBand = short_of(in.range(-2, 21));
        break;
      case 2:
        meter.bandOrder[in.range(0, 19)] = short_of(in.any_int());
        break;
      case 3:
        OndravaGLMIoConfig(&meter, in.byte() & 1 ? nullptr : pcm.data(),
                           in.byte() & 1 ? nullptr : bars.data());
        break;
      case 4: {
        std::vector<int16_t> x = in.samples(256);
        FFT_DIT_BRI(in.byte() < 8 ? nullptr : x.data());
        break;
      }
      case 5: {
        // An arbitrary table of up to 130 bands, the levels sized by its count.
        const int count = in.range(-1, 130);
        std::vector<int16_t> edges(count > 0 ? static_cast<size_t>(count) + 1 : 1);
        int at = in.byte() < 32 ? in.range(-3, 3) : 0;
        for (int16_t &e : edges) {
          e = short_of(at);
          at += in.range(-1, 40);
        }
        const std::vector<int16_t> block = in.samples(256);
        std::vector<int16_t> out(edges.size());
        exeGLM(block.data(), out.data(), edges.data(), count);
        break;
      }
      case 6:
        // Whatever the block holds now: perhaps no Init, null buffers or damaged bands.
        OndravaGLMExe(in.byte() < 8 ? nullptr : &meter);
        break;
      default: {
        const std::vector<int16_t> block = in.samples(pcm.size());
        pcm.assign(block.begin(), block.end());
        OndravaGLMIoConfig(&meter, pcm.data(), bars.data());
        OndravaGLMExe(&meter);
        break;
      }
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('g', "spectrum", run_spectrum);
