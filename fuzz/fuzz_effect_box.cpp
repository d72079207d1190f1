// Fuzz script of the effect box: every init and exe function in any order,
// vibrato and chorus in turn with and without the new effect's init, records
// never filled or pointing at another line, null buffers and records, zero and
// negative lengths, the exported LFO state and write positions set to any
// value, and direct calls of the kernels on the library's own delay lines.
// Frames run in buffers of their exact size, in place now and then.
#include <ondrava/flange.h>
#include <ondrava/fxbox_arm9e.h>
#include <ondrava/tremolo.h>
#include <ondrava/vibrato.h>
#include <ondrava/whawha.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void run_effect_box(fuzz::Input &in) {
  sFlangeParameter flange{};
  sVibratoParameter vibrato{};
  sWhawhaParameter wah{};
  int16_t host_line[64] = {};
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 9)) {
      case 0:
        init_flange_para(in.byte() < 16 ? nullptr : &flange);
        break;
      case 1:
        init_vibrato_para(in.byte() < 16 ? nullptr : &vibrato);
        break;
      case 2:
        init_chorus_para(in.byte() < 16 ? nullptr : &vibrato);
        break;
      case 3:
        init_tremolo();
        break;
      case 4:
        wah.SamplingRate = short_of(in.byte() < 200 ? in.range(-1, 7) : in.any_int());
        init_whawha_para(in.byte() < 16 ? nullptr : &wah);
        break;
      case 5: {
        // A record that no init filled, or one pointing at a line of the host's.
        const uint8_t how = in.byte();
        if (how < 32) flange = {};
        if (how >= 32 && how < 64) vibrato = {};
        if (how >= 64 && how < 80) flange.delayLine = host_line;
        if (how >= 80 && how < 96) vibrato.delayLine = host_line;
        break;
      }
      case 6: {
        // The exported state, as a careless host might leave it.
        const int v = in.any_int();
        switch (in.range(0, 5)) {
          case 0:
            deline_point_L = short_of(v);
            break;
          case 1:
            deline_point_fla_L = short_of(v);
            break;
          case 2:
            vibrato_mod_L = v;
            vibrato_slop_L = in.any_int();
            break;
          case 3:
            tn_L = v;
            break;
          case 4:
            flange_mod_L = v;
            lin_slop_L = in.any_int();
            break;
          default:
            tf_L = v;
            break;
        }
        break;
      }
      case 7: {
        // The kernels straight on the library's lines and state.
        const int pairs = in.range(-1, 400);
        std::vector<int16_t> frame = in.samples(pairs > 0 ? 2 * static_cast<size_t>(pairs) : 0);
        int16_t *f = frame.empty() ? nullptr : frame.data();
        switch (in.range(0, 2)) {
          case 0:
            lin_flange_asm(f, f, pairs, &flange_mod_L, &lin_slop_L, &tf_L, &deline_point_fla_L,
                           frange_DlyBuf);
            break;
          case 1:
            lin_chorus_asm(f, f, pairs, &vibrato_mod_L, &vibrato_slop_L, &tn_L, &deline_point_L,
                           vib_DlyBuf);
            break;
          default:
            lin_vibrato_asm(f, f, pairs, &vibrato_mod_L, &vibrato_slop_L, &tn_L, &deline_point_L,
                            vib_DlyBuf);
            break;
        }
        break;
      }
      default: {
        const int pairs = in.range(-2, 700);
        const size_t values = pairs > 0 ? 2 * static_cast<size_t>(pairs) : 0;
        std::vector<int16_t> input = in.samples(values), output(values, 0);
        const bool in_place = in.byte() & 1;
        if (in_place) output = input;
        const int16_t *src = in_place ? output.data() : input.data();
        int16_t *dst = output.data();
        if (values == 0 && in.byte() < 64) src = dst = nullptr;
        const int16_t n = short_of(pairs);
        const bool no_record = in.byte() < 12;
        switch (in.range(0, 4)) {
          case 0:
            exe_lin_flange(src, dst, n, no_record ? nullptr : &flange);
            break;
          case 1:
            exe_chorus(src, dst, n, no_record ? nullptr : &vibrato);
            break;
          case 2:
            exe_lin_vibrato(src, dst, n, no_record ? nullptr : &vibrato);
            break;
          case 3:
            exe_lin_tremolo(src, dst, n);
            break;
          default:
            exe_whawha(src, dst, n, no_record ? nullptr : &wah);
            break;
        }
        break;
      }
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('f', "effect box", run_effect_box);
