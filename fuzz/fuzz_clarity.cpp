// Fuzz script of the music clarity family: configuration calls with any
// values (null buffers; zero, negative, odd, unaligned and oversized frame
// lengths; negative and unknown rate codes) and rate and length changes
// between frames, Init at any point, and direct calls of the variants, the
// set-up and the kernels. Every buffer the module was given stays alive
// until the script ends, and a frame runs only while the buffers the module
// holds are at least as long as its frame length (a host that breaks that
// breaks its own memory); an unconfigured module is called freely.
#include <ondrava/MC_arm9e.h>
#include <ondrava/MusicClarity.h>
#include <ondrava/OndravaMusicClarity.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "clarity_state.h"
#include "fuzz_registry.h"

namespace {

namespace mc = ondrava::clarity;

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// A frame length a host might pass: mostly whole frames, sometimes anything.
int16_t frame_length(fuzz::Input &in) {
  switch (in.range(0, 3)) {
    case 0:
      return short_of(in.any_int());
    case 1:
      return short_of(in.range(-8, 8200));
    default:
      return short_of(4 * in.range(1, 2048));
  }
}

class Buffers {
 public:
  // A buffer of n values (n at least 0) filled from the input; null when n is 0.
  int16_t *make(fuzz::Input &in, int n) {
    if (n <= 0) return nullptr;
    auto v = std::make_unique<std::vector<int16_t>>(in.samples(static_cast<size_t>(n)));
    int16_t *p = v->data();
    sizes_[p] = static_cast<size_t>(n);
    held_.push_back(std::move(v));
    return p;
  }
  size_t size_of(const int16_t *p) const {
    const auto it = sizes_.find(p);
    return it == sizes_.end() ? 0 : it->second;
  }

 private:
  std::vector<std::unique_ptr<std::vector<int16_t>>> held_;
  std::map<const int16_t *, size_t> sizes_;
};

void run_frame(const Buffers &buffers) {
  const stClarity_API &m = mc::Clarity_Mem;
  const bool configured =
      mc::clarity_initialised && m.pIn != nullptr && m.pOut != nullptr && m.FrmLen > 0;
  const auto len = static_cast<size_t>(m.FrmLen > 0 ? m.FrmLen : 0);
  if (configured && (buffers.size_of(m.pIn) < len || buffers.size_of(m.pOut) < len)) return;
  OndravaMC_Exe();
}

void run_clarity(fuzz::Input &in) {
  OndravaMC_Init();
  Buffers buffers;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 11)) {
      case 0:
        OndravaMC_Cfg_SampleRate(short_of(in.any_int()));
        break;
      case 1:
        OndravaMC_Cfg_FrmLen(frame_length(in));
        break;
      case 2:
        OndravaMC_Init();
        break;
      case 3: {
        int16_t *a = buffers.make(in, in.range(0, 9000));
        int16_t *b = in.byte() & 1 ? a : buffers.make(in, in.range(0, 9000));
        OndravaMC_Cfg_IO(a, b);
        break;
      }
      case 4: {
        // One section on its own: any coefficients, state and count.
        const int count = in.range(-3, 600);
        const std::vector<int16_t> coef = in.samples(5);
        int32_t state[2] = {in.any_int(), in.any_int()};
        int16_t *x = buffers.make(in, count);
        int16_t *y = in.byte() & 1 ? x : buffers.make(in, count);
        IIRFilter(x, y, in.byte() < 8 ? nullptr : coef.data(), state, short_of(count));
        break;
      }
      case 5: {
        const int pairs = in.range(-2, 600);
        int16_t *a = buffers.make(in, pairs), *b = buffers.make(in, pairs);
        int16_t *c = buffers.make(in, pairs), *d = buffers.make(in, pairs);
        if (in.byte() & 1) {
          genHighBandSignal_subroutine_1(a, b, c, d, short_of(pairs));
        } else {
          int16_t *frame = buffers.make(in, 2 * pairs);
          genHighBandSignal_subroutine_2(frame, in.byte() & 1 ? frame : buffers.make(in, 2 * pairs),
                                         a, b, short_of(pairs));
        }
        break;
      }
      case 6: {
        // The variants on a record of their own (set up, or left empty), or
        // on the module's, with any length; buffers of that length.
        stClarity_fixed own{};
        const uint8_t which = in.byte();
        if (which & 1) initClarity_fixed(&own);
        changedSamplingrate(short_of(in.any_int()), which & 2 ? &own : nullptr);
        stClarity_fixed *rec = which & 4 ? &mc::Clarity_Internal : &own;
        if (rec == &own) own.inSamples = frame_length(in);
        int16_t *x = buffers.make(in, rec->inSamples);
        int16_t *y = in.byte() & 1 ? x : buffers.make(in, rec->inSamples);
        switch (in.range(0, 4)) {
          case 0:
            musicClairity_fixed(x, y, rec);
            break;
          case 1:
            musicClairityEft_fixed(x, y, rec);
            break;
          case 2:
            genHighBandSignal_fixed(x, y, rec);
            break;
          case 3:
            highBandBoost_fixed(x, y, rec);
            break;
          default:
            musicClairityEft_fixed_subroutine(x, y, rec);
            break;
        }
        break;
      }
      case 7:
        run_frame(buffers);
        break;
      default: {
        // A new frame: buffers of the length asked for, all at once or one by one.
        const int16_t length = frame_length(in);
        int16_t *input = buffers.make(in, length);
        int16_t *output = in.byte() & 1 ? input : buffers.make(in, length);
        const int16_t rate = short_of(in.range(-2, 10));
        if (in.byte() & 1) {
          OndravaMC_Cfg_All(input, output, length, rate);
        } else {
          OndravaMC_Cfg_IO(input, output);
          OndravaMC_Cfg_FrmLen(length);
          if (in.byte() & 1) OndravaMC_Cfg_SampleRate(rate);
        }
        run_frame(buffers);
        break;
      }
    }
  }
  // The buffers go away with the script; the next one starts from Init.
  OndravaMC_Init();
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('M', "music clarity", run_clarity);
