// The tables of stage_3d.h.
#include "stage_3d.h"

#include <functional>
#include <string>

namespace iface {
namespace {

// Builds tables of interface cases for one 3D stage, working through the function pointers in a
// Stage3D so that the same code serves either name suffix. The builders run nothing themselves:
// each case stores a closure that makes its own record or buffers and calls the stage when it is
// run, next to the codes and the number of written values expected of it. Set-up comes first
// within a closure, since the dispatch and mode routines work from the record it fills.
constexpr int kFrame = 256;
constexpr int kLimit = 8192;  // longest frame the filters take

// Decides whether a length should produce output: 2 and 8192 pass, while 0, negative, odd (7) and
// longer (8194) lengths mean zero values written.
bool frame_ok(int len) { return len > 0 && len % 2 == 0 && len <= kLimit; }

std::string named(const Stage3D &s, const char *name) { return std::string(name) + s.suffix; }

// A code outside 0..5 selects no tables and keeps the record's: on a zeroed
// record there are none (the dispatch filters with empty taps), after a
// set-up at code 0 the ones chosen there. Keeping them copies taps through
// the record's table pointers, so the header asks for a record that starts
// zeroed (never one left as the host's memory happened to be).
Table set_up_table(const Stage3D &s) {
  // The closures capture copies of these pointers, so the finished table does not depend on the
  // lifetime of s.
  const auto set_up = s.set_up;
  const auto execute = s.execute;
  Table t{named(s, "initEnhancedSoundMode"),
          {{.args = "sound_ptr=NULL",
            .run = [set_up](Call &) { return Codes{set_up(0, kFrame, 1, 1, nullptr)}; },
            .expect = {-1}}}};
  // 6 and -1 sit just outside the valid codes 0..5, and the two extremes cover the ends of the
  // 16-bit parameter.
  for (int r : {6, 7, -1, INT16_MIN, INT16_MAX}) {
    for (int m : {1, 2, 3, 4, 0, 5, -1}) {
      t.cases.push_back({.args = arg("samplingRate", r) + ", " + arg("mode", m) +
                                 " on a zeroed record, then a frame",
                         .out = kFrame,
                         .run =
                             [=](Call &c) {
                               sSoundModeParameter rec{};
                               // Braces evaluate their elements left to right, so the set-up is
                               // sure to run before the frame; as arguments in parentheses the
                               // order would be open.
                               return Codes{set_up(int16_t(r), kFrame, int16_t(m), 1, &rec),
                                            execute(nullptr, c.out(), &rec)};
                             },
                         .expect = {0, 0},
                         .writes = stage_filters(m) ? kFrame : 0});
    }
  }
  for (int m : {1, 2, 3, 4, 0}) {
    t.cases.push_back({.args = arg("samplingRate", 7) + ", " + arg("mode", m) +
                               " after a set-up at code 0 (the tables kept), then a frame",
                       .out = kFrame,
                       .run =
                           [=](Call &c) {
                             sSoundModeParameter rec{};
                             // This return code is dropped; only the second set-up's code and the
                             // dispatch's are compared with expect.
                             set_up(0, kFrame, int16_t(m), 1, &rec);
                             return Codes{set_up(7, kFrame, int16_t(m), 1, &rec),
                                          execute(nullptr, c.out(), &rec)};
                           },
                       .expect = {0, 0},
                       .writes = stage_filters(m) ? kFrame : 0});
  }
  return t;
}

// A mode routine (or the dispatch) over a record set up for `mode` with
// processingSamples `len`; the input is not read, so it is null.
Table routine_table(const Stage3D &s, const std::string &name,
                    const std::function<int(sSoundModeParameter *, int16_t *)> &call, int mode,
                    int null_code) {
  // null_code differs by caller: -1 for the dispatch, 0 for the mode routines, whose wrapper
  // supplies the 0 itself.
  Table t{name,
          {{.args = "sound_ptr=NULL",
            .out = kFrame,
            .run = [call](Call &c) { return Codes{call(nullptr, c.out())}; },
            .expect = {null_code}}}};
  const auto set_up = s.set_up;
  for (int len : lengths(kLimit)) {
    // The set-up takes a 16-bit count, so the expected writes follow the narrowed value the
    // routine sees, not len.
    const int16_t seen = narrow(len);
    t.cases.push_back({.args = arg16("processingSamples", len),
                       .out = held(len),
                       .run =
                           [call, set_up, mode, seen](Call &c) {
                             sSoundModeParameter rec{};
                             // Rate code 0 is one that selects tables, so the length alone decides
                             // whether this case writes.
                             set_up(0, seen, int16_t(mode), 1, &rec);
                             return Codes{call(&rec, c.out())};
                           },
                       .expect = {0},
                       .writes = frame_ok(seen) ? seen : 0});
  }
  return t;
}

Table kernel_table(const std::string &name, FirKernel k, int taps) {
  Table t{name, {}};
  // Samples come in stereo pairs, so the taps - 1 earlier pairs take two values each: 126 for 64
  // taps, 254 for 128, 86 for 44.
  const int history = 2 * (taps - 1);
  const char *nulls[] = {"frame=NULL", "filter_d=NULL", "filter_c=NULL", "MidBuffer=NULL"};
  // which indexes both nulls and p, so the two must keep the kernel's parameter order.
  for (int which = 0; which < 4; ++which) {
    t.cases.push_back({.args = nulls[which],
                       .out = kFrame,
                       .run =
                           [=](Call &c) {
                             int16_t *p[4] = {c.out(), c.readonly(taps), c.readonly(taps),
                                              c.scratch(history + kFrame)};
                             p[which] = nullptr;
                             k(p[0], p[1], p[2], p[3], kFrame);
                             // The kernels return void, so there are no codes to compare.
                             return Codes{};
                           },
                       .expect = {}});
  }
  for (int len : lengths(kLimit)) {
    t.cases.push_back({.args = arg("len", len),
                       .out = held(len),
                       .run =
                           [=](Call &c) {
                             // The working buffer holds the history and then the frame: 126 + 256
                             // = 382 values if held(len) is 256 at 64 taps.
                             k(c.out(), c.readonly(taps), c.readonly(taps),
                               c.scratch(history + held(len)), len);
                             return Codes{};
                           },
                       .expect = {},
                       .writes = frame_ok(len) ? len : 0});
  }
  return t;
}

}  // namespace

void add_stage_tables(const Stage3D &s, std::vector<Table> &all) {
  all.push_back(set_up_table(s));
  const auto execute = s.execute;
  all.push_back(routine_table(
      s, named(s, "execute_3D"),
      [execute](sSoundModeParameter *r, int16_t *out) { return execute(nullptr, out, r); }, 1, -1));
  // Each routine is paired with the mode its record is set up for.
  const struct {
    const char *name;
    ModeRoutine f;
    int mode;
  } routines[] = {{"wideningMode", s.widening, 1},
                  {"dynamicMode", s.dynamic, 2},
                  {"surroundMode", s.surround, 3},
                  {"speakerWideMode", s.speaker_wide, 4}};
  for (const auto &r : routines) {
    // Copied by value because the closure outlives this function's local array.
    const ModeRoutine f = r.f;
    all.push_back(routine_table(
        s, named(s, r.name),
        [f](sSoundModeParameter *rec, int16_t *out) {
          f(nullptr, out, rec);
          return 0;
        },
        r.mode, 0));
  }
  all.push_back(kernel_table(named(s, "firFilteringFixed64tab"), s.fir64, 64));
  all.push_back(kernel_table(named(s, "firFilteringFixed128tab"), s.fir128, 128));
  all.push_back(kernel_table(named(s, "firFilteringFixed44tab"), s.fir44, 44));
  // The tap count sizes both the coefficient arrays and the history, so it must match the kernel;
  // this one takes 44, like fir44.
  all.push_back(kernel_table(named(s, "firFiltering_Surround_Fixed"), s.fir_surround, 44));
}

}  // namespace iface
