// Externalization family: the chain keeps its control block and hands its
// settings to its two stages, the externalization's copies of the reverb and
// of the 3D sound stage. The copies' own functions, set-up routines and
// kernels are exported too and checked here as well. Settings are 16-bit
// parameters, so a C host's int arrives as its low 16 bits.
#include <algorithm>

#include "OndravaReverbFunc_Ext.h"
#include "OndravaReverb_Ext.h"
#include "interface.h"
#include "ondrava3dsound_Ext.h"
#include "ondrava3dsound_Ext_arm9e.h"
#include "ondrava3dsound_Ext_wide.h"
#include "ondravaExt.h"
#include "reverb_Ext_arm9e.h"

namespace {

using namespace iface;

// An even length well under kLimit, so frame_ok takes it. Cases that test something other than the
// length use it, which leaves the setting under test as the only reason a frame can be refused.
constexpr int kFrame = 256;
constexpr int kLimit = 8192;  // longest frame the chain and its stages take
constexpr int kBad = ONDRAVA_EXT_BAD_FRAME;

// The length rule shared by the chain and the 3D copy once a filter runs: 8192 passes, while 0,
// 255 and 8194 fail. The reverb copy has a looser rule of its own in reverb_code, which lets odd
// lengths through.
bool frame_ok(int len) { return len > 0 && len % 2 == 0 && len <= kLimit; }
// Samples a frame should write, taken from the narrowed length. The second test matters in bypass,
// where a frame may return 0 with a stored length of 0 or below: code 0 with length -2 still means
// no writes.
int writes_of(int code, int16_t len) { return code == 0 && len > 0 ? len : 0; }
// Expects a code already narrowed. 65537 arrives as 1 and INT_MIN as 0, both valid, while INT_MAX
// arrives as -1 and is not.
bool valid_rate(int16_t code) { return code >= 0 && code <= 5; }
bool valid_room(int16_t mode) { return mode >= 0 && mode <= 6; }

// One configurable member of the family (the chain or a copy): its set-up
// with buffers, a length and a mode (every other setting valid), its frame
// function, the code that frame gives for a mode and a length as the member
// holds them, and the mode a configured member runs in.
struct Member {
  // Has to run the member's init before configuring, so that a case does not inherit settings from
  // the one before it. The three members below all do.
  void (*set_up)(int16_t *in, int16_t *out, int16_t len, int16_t mode);
  // Takes no arguments: the frame works from what set_up and later setters stored, so the buffers
  // must still be alive when it is called.
  int (*exe)();
  // A model of the expected answer, worked out from the rules without calling the code under test.
  // It assumes both buffers and a valid rate are in place.
  int (*code)(int16_t mode, int16_t len);
  int16_t mode;
};

// A configured member, then `change` (which must give `change_code`), then a
// frame, which must give `exe_code`.
Case after(const Member &m, std::string args, const std::function<int(Call &)> &change,
           int change_code, int exe_code, bool copies = false) {
  // The lambda holds copies of the member and of `change`, because the case runs after this
  // function has returned and a captured reference would dangle.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [m, change](Call &c) {
                // Each run configures from scratch, so a case gives the same result wherever it
                // stands in its table.
                m.set_up(c.in(), c.out(), kFrame, m.mode);
                // The change's code is kept apart from the frame's, so a setter that accepts a
                // value which the next frame then refuses shows up as two different codes.
                const int r = change(c);
                return Codes{r, m.exe()};
              },
          .expect = {change_code, exe_code},
          .writes = exe_code == 0 ? kFrame : 0,
          .copies = copies};
}

// A configured member told each of lengths() on buffers of that length, then a frame.
Table length_table(const Member &m, const char *function, int (*config)(int16_t)) {
  // The member is first configured with kFrame and only then told the new length through `config`.
  // This checks that the setter alone replaces the stored length; add_frames passes the length
  // through the set-up instead.
  Table t{function, {}};
  for (int len : lengths(kLimit)) {
    // The expectation has to follow the value the callee receives. A host's 65538 arrives as 2, a
    // valid even length, so that case expects a processed frame of 2 samples and not a refusal.
    const int16_t seen = narrow(len);
    const int code = m.code(m.mode, seen);
    t.cases.push_back({.args = arg16("FrameLength", len) + " on buffers of that length",
                       .in = held(len),
                       .out = held(len),
                       .run =
                           [m, config, seen](Call &c) {
                             m.set_up(c.in(), c.out(), kFrame, m.mode);
                             // Values in braces are evaluated left to right, so the setter is sure
                             // to run before the frame. The same rule orders the other Codes{...}
                             // lists that hold two calls.
                             return Codes{config(seen), m.exe()};
                           },
                       .expect = {0, code},
                       .writes = writes_of(code, seen)});
  }
  return t;
}

// Frames of every length of lengths() in each of `modes` (mode 0 copies).
void add_frames(const Member &m, Table &t, std::initializer_list<int> modes) {
  // Crosses every mode with every length. The expected code comes from m.code, so the same loop
  // serves members with different length rules: the reverb copy takes 255 in a room, while the
  // chain refuses it when on.
  for (const int mode : modes) {
    for (int len : lengths(kLimit)) {
      const int16_t seen = narrow(len);
      const int code = m.code(int16_t(mode), seen);
      t.cases.push_back({.args = arg("Mode", mode) + ", " + arg16("FrameLength", len),
                         .in = held(len),
                         .out = held(len),
                         .run =
                             [m, mode, seen](Call &c) {
                               // The length goes in already narrowed, the same value the expected
                               // code and the write count were worked out from.
                               m.set_up(c.in(), c.out(), seen, int16_t(mode));
                               return Codes{m.exe()};
                             },
                         .expect = {code},
                         .writes = writes_of(code, seen),
                         .copies = mode == 0});
    }
  }
}

// ---- The chain ----

// What OndravaExtExe gives: bypassed (mode or output type 0) it copies when
// it has buffers; on, it needs buffers, a rate code its reverb took since
// init, and a length its filter takes.
int chain_code(bool buffers, bool on, bool rate, int16_t len) {
  // Bypass is decided first, so neither the rate nor the length can refuse a bypassed frame:
  // buffers with length 255 give 0 when off and kBad when on. Missing buffers are refused in both
  // states.
  if (!on) return buffers ? 0 : kBad;
  return buffers && rate && frame_ok(len) ? 0 : kBad;
}

// The chain at 44100 Hz on the earphone output.
const Member kChain = {
    .set_up =
        [](int16_t *in, int16_t *out, int16_t len, int16_t mode) {
          // Init comes first because the reverb keeps an earlier rate code until then. Without it,
          // a case that expects no rate could pass or fail on what ran before. The 1 after the
          // buffers is the rate code, the last 1 the output type.
          OndravaExtInit();
          OndravaExtConfigAll(in, out, 1, len, mode, 1);
        },
    .exe = OndravaExtExe,
    .code = [](int16_t mode, int16_t len) { return chain_code(true, mode != 0, true, len); },
    .mode = 1};

// The change is expected to return 0 whatever value it is given, since the chain's setters report
// no bad setting themselves. A length of 255 is accepted with 0, and the frame after it gives
// kBad.
Case chain_after(std::string args, const std::function<int(Call &)> &change, int exe = 0,
                 bool copies = false) {
  return after(kChain, std::move(args), change, 0, exe, copies);
}

// Builds one table for each exported chain function. The cases begin from an init, directly or
// through kChain, so none relies on the order of the tables.
void chain_tables(std::vector<Table> &all) {
  // The two codes are added so that one number covers both calls, 0 when both succeed. The frame
  // is then refused because init drops the buffers and the rate that the set-up had given.
  all.push_back({"OndravaExtInit",
                 {chain_after(
                     "twice, then a frame needing configuration again",
                     [](Call &) { return OndravaExtInit() + OndravaExtInit(); }, kBad)}});

  // Each pointer is dropped alone, then both in mode 0. The last case shows that bypass does not
  // excuse missing buffers, since a copy needs them as much as processing does.
  all.push_back({"OndravaExtInOutConfig",
                 {chain_after(
                      "InBuf=NULL, then a frame",
                      [](Call &c) { return OndravaExtInOutConfig(nullptr, c.out()); }, kBad),
                  chain_after(
                      "OutBuf=NULL, then a frame",
                      [](Call &c) { return OndravaExtInOutConfig(c.in(), nullptr); }, kBad),
                  chain_after(
                      "both NULL in mode 0, then a frame",
                      [](Call &) {
                        // C++ does not fix which operand of + runs first. That is harmless here,
                        // as both orders end with mode 0 and no buffers.
                        return OndravaExtModeConfig(0) + OndravaExtInOutConfig(nullptr, nullptr);
                      },
                      kBad)}});

  all.push_back(length_table(kChain, "OndravaExtFrameLengthConfig", OndravaExtFrameLengthConfig));

  // The reverb keeps the code it had for one it has no tables for; after
  // init there is none, and the frame is refused.
  Table rate{"OndravaExtSamplingRateConfig", {}};
  // 0 and 5 are the ends of the valid range and 6 is the first code past it. INT_MIN looks invalid
  // but its low 16 bits are 0, so it is expected to work as code 0.
  std::vector<int> rates = {0, 5, 6, INT_MIN};
  for (int code : bad_codes(6, 1)) rates.push_back(code);
  for (int code : rates) {
    // The set-up has already given a valid rate, so this frame succeeds for good and bad codes
    // alike: a refused code must leave the earlier one in force.
    rate.cases.push_back(
        chain_after(arg16("SamplingRate", code) + ", then a frame",
                    [code](Call &) { return OndravaExtSamplingRateConfig(narrow(code)); }));
    // With no earlier rate to fall back on, the code alone decides the frame: INT_MIN narrows to 0
    // and gives 0, while 6 gives kBad.
    const int exe = valid_rate(narrow(code)) ? 0 : kBad;
    rate.cases.push_back(
        {.args = arg16("SamplingRate", code) + " as the first since Init",
         .in = kFrame,
         .out = kFrame,
         .run =
             [code](Call &c) {
               // Configured by hand, because kChain's set-up would supply a rate. Mode and output
               // type stay as init leaves them, which counts as on, so the missing rate is not
               // hidden by a bypass.
               OndravaExtInit();
               OndravaExtInOutConfig(c.in(), c.out());
               OndravaExtFrameLengthConfig(kFrame);
               return Codes{OndravaExtSamplingRateConfig(narrow(code)), OndravaExtExe()};
             },
         .expect = {0, exe},
         .writes = writes_of(exe, kFrame)});
  }
  all.push_back(rate);

  // One loop serves both setters because either setting at 0 bypasses the chain, and the two
  // tables differ only in the function called.
  for (const bool mode : {true, false}) {
    Table t{mode ? "OndravaExtModeConfig" : "OndravaExtOutputModeConfig", {}};
    for (int v : {0, 1, 2, -1, 65536, INT_MAX, INT_MIN}) {
      // The last argument marks the frame as a copy when the narrowed value is 0. That covers
      // 65536 and INT_MIN as well as 0, while INT_MAX narrows to -1 and leaves the chain on.
      t.cases.push_back(chain_after(
          arg16(mode ? "Mode" : "OutputMode", v) + ", then a frame",
          [mode, v](Call &) {
            return mode ? OndravaExtModeConfig(narrow(v)) : OndravaExtOutputModeConfig(narrow(v));
          },
          0, narrow(v) == 0));
    }
    all.push_back(t);
  }

  Table config{"OndravaExtConfigAll", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    int rate, len, mode, type;
  };
  // Most rows break one setting of a valid call. 65538 narrows to 2 and is processed as two
  // samples, and 32767, though odd and over the limit, is copied whole because bypass ignores the
  // length rule.
  const AllCase alls[] = {
      {"all valid", true, true, 1, kFrame, 1, 1},
      {"loudspeaker output (bypass)", true, true, 1, kFrame, 1, 0},
      {"InBuf=NULL", false, true, 0, kFrame, 1, 1},
      {"OutBuf=NULL in bypass", true, false, 0, kFrame, 0, 1},
      {"SamplingRate=6, no tables", true, true, 6, kFrame, 1, 1},
      {"FrameLength=8194", true, true, 2, 8194, 1, 1},
      {"FrameLength=255", true, true, 3, 255, 2, 1},
      {"FrameLength=32767 in bypass", true, true, 4, 32767, 0, 0},
      {"FrameLength=65538", true, true, 5, 65538, 1, 1},
  };
  for (const AllCase &a : alls) {
    const int16_t len = narrow(a.len);
    // The rate is judged as the first since init, so code 6 leaves the reverb with no tables and
    // the frame is refused. With a rate set earlier the same call would leave the chain running.
    const int code =
        chain_code(a.in && a.out, a.mode != 0 && a.type != 0, valid_rate(narrow(a.rate)), len);
    config.cases.push_back({.args = std::string(a.args) + " after Init, then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a, len](Call &c) {
                                  // Needed so that a rate taken by an earlier row does not carry
                                  // over and let the SamplingRate=6 row through.
                                  OndravaExtInit();
                                  return Codes{
                                      OndravaExtConfigAll(a.in ? c.in() : nullptr,
                                                          a.out ? c.out() : nullptr, narrow(a.rate),
                                                          len, narrow(a.mode), narrow(a.type)),
                                      OndravaExtExe()};
                                },
                            .expect = {0, code},
                            .writes = writes_of(code, len),
                            .copies = a.mode == 0 || a.type == 0});
  }
  all.push_back(config);

  Table exe{"OndravaExtExe", {}};
  // No buffers are asked for, since the frame should be refused before it touches any.
  exe.cases.push_back({.args = "after Init only",
                       .run =
                           [](Call &) {
                             OndravaExtInit();
                             return Codes{OndravaExtExe()};
                           },
                       .expect = {kBad}});
  exe.cases.push_back(
      {.args = "after Init, buffers and length only (no rate: the stages are unset)",
       .in = kFrame,
       .out = kFrame,
       .run =
           [](Call &c) {
             // The chain is on with buffers and a valid length, which leaves the missing rate as
             // the only cause of the refusal. The stages have not been configured at this point.
             OndravaExtInit();
             OndravaExtInOutConfig(c.in(), c.out());
             OndravaExtFrameLengthConfig(kFrame);
             return Codes{OndravaExtExe()};
           },
       .expect = {kBad}});
  add_frames(kChain, exe, {1, 0});
  // The stages changed directly under a running chain.
  exe.cases.push_back(chain_after(
      "3D stage told an odd length", [](Call &) { return Ondrava3DFrameLengthConfig_Ext(255); },
      kBad));
  // The chain's own control block still looks complete after this, so the refusal has to come from
  // the stage and be passed on through OndravaExtExe's code. The reverb case after it checks the
  // same for the other stage.
  exe.cases.push_back(chain_after(
      "3D stage re-initialised", [](Call &) { return Ondrava3DInit_Ext(); }, kBad));
  exe.cases.push_back(chain_after(
      "reverb stage re-initialised", [](Call &) { return OndravaREVERBInit_Ext(); }, kBad));
  // Room 5 is a valid mode for the reverb, so the default expectation of code 0 and a full 256
  // samples written still holds.
  exe.cases.push_back(chain_after("reverb stage in a silent room",
                                  [](Call &) { return OndravaREVERBModeConfig_Ext(5); }));
  all.push_back(exe);
}

// ---- The 3D-stage copy ----

// Effective modes that run a filter (mode 1 on the loudspeaker is 4).
bool filters(int mode) { return mode >= 1 && mode <= 4; }

// What Ondrava3DExe_Ext gives for a set-up copy, the length as it holds it.
int s3d_code(bool buffers, int effective, int16_t len) {
  // Missing buffers are refused in every mode, including those that run no filter.
  if (!buffers) return ONDRAVA_3D_BAD_FRAME;
  // The length matters only when a filter runs: 8194 is refused in mode 3 but gives 0 in mode 5.
  // In the latter case the whole 8194 samples are expected to be written.
  return effective != 0 && filters(effective) && !frame_ok(len) ? ONDRAVA_3D_BAD_FRAME : 0;
}

// Output path 1 is fixed here, so mode 1 stays 1 and is not turned into 4. That is why k3D can
// hand the mode to s3d_code as the effective one.
void s3d_set_up(int16_t *in, int16_t *out, int16_t len, int16_t mode) {
  Ondrava3DInit_Ext();
  // The order differs from the chain's call: rate and length come before the buffers, then mode,
  // output path and level. Buffers and numbers cannot be swapped unnoticed, but the 16-bit
  // settings can.
  Ondrava3DConfigAll_Ext(0, len, in, out, mode, 1, 0);
}

// The 3D copy at 48000 Hz on the earphone output, in the chain's mode 1.
const Member k3D = {.set_up = s3d_set_up,
                    .exe = Ondrava3DExe_Ext,
                    .code = [](int16_t mode, int16_t len) { return s3d_code(true, mode, len); },
                    .mode = 1};

// As with the chain, the setters are expected to return 0 for any value, and only the frame
// reports a combination it cannot run.
Case s3d_after(std::string args, const std::function<int(Call &)> &change, int exe = 0,
               bool copies = false) {
  return after(k3D, std::move(args), change, 0, exe, copies);
}

using ModeRoutine = void (*)(int16_t *, int16_t *, sSoundModeParameter *);
using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

// A mode routine (or the dispatch) over a record set up for `mode` with
// processingSamples from lengths(); the input is not read, so it is null.
Table routine_table(const char *name,
                    const std::function<int(sSoundModeParameter *, int16_t *)> &call, int mode,
                    int null_code) {
  // The null-record case comes first. Its code depends on the caller: the dispatch reports -1,
  // while the mode routines return nothing and are wrapped to give 0.
  Table t{name,
          {{.args = "sound_ptr=NULL",
            .out = kFrame,
            .run = [call](Call &c) { return Codes{call(nullptr, c.out())}; },
            .expect = {null_code}}}};
  for (int len : lengths(kLimit)) {
    const int16_t seen = narrow(len);
    // A bad length is not reported here: the call still gives 0 and the untouched output is the
    // only sign. For 255 the expectation is therefore code 0 with no writes, where
    // Ondrava3DExe_Ext would return an error.
    t.cases.push_back({.args = arg16("processingSamples", len),
                       .out = held(len),
                       .run =
                           [call, mode, seen](Call &c) {
                             // Braces zero the whole record before the set-up sees it, and a new
                             // one for each run keeps one length's settings out of the next.
                             sSoundModeParameter rec{};
                             initEnhancedSoundMode_Ext(0, seen, int16_t(mode), 1, &rec);
                             return Codes{call(&rec, c.out())};
                           },
                       .expect = {0},
                       .writes = frame_ok(seen) ? seen : 0});
  }
  return t;
}

// A kernel with taps and a working buffer of exactly the sizes its header
// gives, and with each pointer null in turn.
Table kernel_table(const char *name, Kernel k, int taps) {
  // Past values kept ahead of the frame in the working buffer: 64 taps give 2 * 63 = 126, so a
  // frame of 256 needs 126 + 256 = 382 values.
  const int history = 2 * (taps - 1);
  Table t{name, {}};
  for (int which = 0; which < 4; ++which) {
    const char *nulls[] = {"frame=NULL", "filter_d=NULL", "filter_c=NULL", "MidBuffer=NULL"};
    t.cases.push_back({.args = nulls[which], .out = kFrame, .run = [=](Call &c) {
                         // All four buffers are made at full size before one pointer is cleared.
                         // The null is then the only fault in the call, and no writes are expected
                         // in any of the four cases.
                         int16_t *p[4] = {c.out(), c.readonly(taps), c.readonly(taps),
                                          c.scratch(history + kFrame)};
                         p[which] = nullptr;
                         k(p[0], p[1], p[2], p[3], kFrame);
                         return Codes{};
                       }});
  }
  for (int len : lengths(kLimit)) {
    // The kernels take a 32-bit length, so nothing is narrowed here. 65538 would be judged as
    // itself and write nothing, where a 16-bit setter would see 2.
    t.cases.push_back({.args = arg("len", len),
                       .out = held(len),
                       .run =
                           [=](Call &c) {
                             // The working buffer grows with the frame, so its end lies exactly
                             // where the kernel's last value should go. The kernel returns
                             // nothing, hence the empty code list.
                             k(c.out(), c.readonly(taps), c.readonly(taps),
                               c.scratch(history + held(len)), len);
                             return Codes{};
                           },
                       .writes = frame_ok(len) ? len : 0});
  }
  return t;
}

// Works from the outside in: the configured copy first, then the record set-up, the dispatch and
// mode routines on records of their own, and last the bare kernels.
void s3d_tables(std::vector<Table> &all) {
  all.push_back({"Ondrava3DInit_Ext",
                 {s3d_after(
                     "twice, then a frame needing configuration again",
                     [](Call &) { return Ondrava3DInit_Ext() + Ondrava3DInit_Ext(); },
                     ONDRAVA_3D_BAD_FRAME)}});
  // The second case switches to mode 0 as well, to show that even a plain copy is refused when the
  // output buffer is missing.
  all.push_back({"Ondrava3DInOutConfig_Ext",
                 {s3d_after(
                      "InBuf=NULL, then a frame",
                      [](Call &c) { return Ondrava3DInOutConfig_Ext(nullptr, c.out()); },
                      ONDRAVA_3D_BAD_FRAME),
                  s3d_after(
                      "OutBuf=NULL in mode 0, then a frame",
                      [](Call &c) {
                        return Ondrava3DModeConfig_Ext(0) +
                               Ondrava3DInOutConfig_Ext(c.in(), nullptr);
                      },
                      ONDRAVA_3D_BAD_FRAME)}});

  // Settings that any value may take; each then a frame of the valid length.
  const struct {
    const char *function, *param;
    std::vector<int> values;
    int (*call)(int16_t);
  } settings[] = {
      {"Ondrava3DSamplingRateConfig_Ext",
       "SamplingRate",
       {0, 5, 6, -1, 65536, INT_MAX, INT_MIN},
       Ondrava3DSamplingRateConfig_Ext},
      {"Ondrava3DModeConfig_Ext",
       "Mode",
       {0, 1, 2, 3, 4, 5, -1, 65536, INT_MIN},
       Ondrava3DModeConfig_Ext},
      {"Ondrava3DOutputModeConfig_Ext",
       "OutputMode",
       {0, 1, -1, 2, 65536, INT_MAX},
       Ondrava3DOutputModeConfig_Ext},
      {"Ondrava3DLevelConfig_Ext",
       "Level",
       {-1, INT16_MIN, INT16_MAX, INT_MAX},
       Ondrava3DLevelConfig_Ext},
  };
  // The frame after each setting uses kFrame, a length valid in every mode, so the expected code
  // is 0 throughout even for modes such as 5 or -1 that select no filter.
  for (const auto &s : settings) {
    Table t{s.function, {}};
    // Only a zero mode turns the frame into a copy. A zero rate or output mode leaves mode 1
    // filtering, so the flag keeps those rows from being marked as copies.
    const bool mode = std::string(s.param) == "Mode";
    for (int v : s.values) {
      // Copied out because `settings` is local to this function: a lambda that reached through `s`
      // would read a dead array when the case runs later.
      const auto call = s.call;
      t.cases.push_back(s3d_after(
          arg16(s.param, v) + ", then a frame", [call, v](Call &) { return call(narrow(v)); }, 0,
          mode && narrow(v) == 0));
    }
    all.push_back(t);
  }

  all.push_back(
      length_table(k3D, "Ondrava3DFrameLengthConfig_Ext", Ondrava3DFrameLengthConfig_Ext));

  Table config{"Ondrava3DConfigAll_Ext", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    int len, mode, path;
  };
  // The last row is the contrast to the 8194 row above it: the same length is refused in mode 3,
  // and accepted in mode 5 because no filter runs.
  const AllCase alls[] = {
      {"all valid", true, true, kFrame, 1, 1},
      {"speaker widening on the loudspeaker", true, true, kFrame, 1, 0},
      {"InBuf=NULL", false, true, kFrame, 2, 1},
      {"FrameLength=8194", true, true, 8194, 3, 1},
      {"FrameLength=255", true, true, 255, 4, 1},
      {"FrameLength=8194 in mode 5", true, true, 8194, 5, 1},
  };
  for (const AllCase &a : alls) {
    // The length rule applies to the mode that actually runs. Mode 1 on path 0 becomes 4, which
    // also filters, so an odd length would be refused on either path.
    const int effective = a.mode == 1 && a.path == 0 ? 4 : a.mode;
    const int code = s3d_code(a.in && a.out, effective, narrow(a.len));
    config.cases.push_back(
        {.args = std::string(a.args) + ", then a frame",
         .in = held(a.len),
         .out = held(a.len),
         .run =
             [a](Call &c) {
               Ondrava3DInit_Ext();
               return Codes{Ondrava3DConfigAll_Ext(0, narrow(a.len), a.in ? c.in() : nullptr,
                                                   a.out ? c.out() : nullptr, narrow(a.mode),
                                                   narrow(a.path), 0),
                            Ondrava3DExe_Ext()};
             },
         .expect = {0, code},
         .writes = writes_of(code, narrow(a.len))});
  }
  all.push_back(config);

  Table exe{"Ondrava3DExe_Ext", {}};
  exe.cases.push_back({.args = "after Init only",
                       .run =
                           [](Call &) {
                             Ondrava3DInit_Ext();
                             return Codes{Ondrava3DExe_Ext()};
                           },
                       .expect = {ONDRAVA_3D_BAD_FRAME}});
  // Mode 0 copies, 1 to 3 filter and so apply the length rule, and 7 stands for values outside the
  // known modes, where each length gives 0.
  add_frames(k3D, exe, {0, 1, 2, 3, 7});
  all.push_back(exe);

  Table setup{"initEnhancedSoundMode_Ext", {}};
  setup.cases.push_back(
      {.args = "sound_ptr=NULL",
       .run = [](Call &) { return Codes{initEnhancedSoundMode_Ext(0, kFrame, 1, 1, nullptr)}; },
       .expect = {-1}});
  // A code outside 0..5 copies taps through the record's table pointers when
  // a table was selected before, so the header asks for a record that starts
  // zeroed (never one left as the host's memory happened to be).
  for (int r : {6, 7, -1, INT16_MIN, INT16_MAX}) {
    // Every bad rate is crossed with filtering modes and with 0 and 5, which run none, so both the
    // table copying and the plain path meet a code that selects no tables.
    for (int m : {1, 2, 3, 0, 5}) {
      setup.cases.push_back(
          {.args =
               arg("samplingRate", r) + ", " + arg("mode", m) + " on a zeroed record, then a frame",
           .out = kFrame,
           .run =
               [r, m](Call &c) {
                 // The braces make the record's table pointers null. A plain declaration would
                 // leave them indeterminate, and the set-up at a bad code could then copy from
                 // anywhere.
                 sSoundModeParameter rec{};
                 // The set-up and then the dispatch work on the same record. In modes 0 and 5 the
                 // dispatch gives 0 and writes nothing; the copying seen in mode 0 belongs to
                 // Ondrava3DExe_Ext, not to this call.
                 return Codes{initEnhancedSoundMode_Ext(int16_t(r), kFrame, int16_t(m), 1, &rec),
                              execute_3D_Ext(nullptr, c.out(), &rec)};
               },
           .expect = {0, 0},
           .writes = filters(m) ? kFrame : 0});
    }
  }
  for (int m : {1, 2, 3, 0}) {
    setup.cases.push_back({.args = arg("samplingRate", 7) + ", " + arg("mode", m) +
                                   " after a set-up at code 0 (the tables kept), then a frame",
                           .out = kFrame,
                           .run =
                               [m](Call &c) {
                                 // The record is set up twice on purpose: code 0 selects the
                                 // tables, then code 7 selects none and has to work with those
                                 // already there. A fresh record for the second call would only
                                 // repeat the cases above.
                                 sSoundModeParameter rec{};
                                 initEnhancedSoundMode_Ext(0, kFrame, int16_t(m), 1, &rec);
                                 return Codes{
                                     initEnhancedSoundMode_Ext(7, kFrame, int16_t(m), 1, &rec),
                                     execute_3D_Ext(nullptr, c.out(), &rec)};
                               },
                           .expect = {0, 0},
                           .writes = filters(m) ? kFrame : 0});
  }
  all.push_back(setup);

  all.push_back(routine_table(
      "execute_3D_Ext",
      [](sSoundModeParameter *r, int16_t *out) { return execute_3D_Ext(nullptr, out, r); }, 1, -1));
  // Each routine is paired with the mode its record must be set up for, so that the record holds
  // the taps that routine runs with.
  const struct {
    const char *name;
    ModeRoutine f;
    int mode;
  } routines[] = {{"wideningMode_Ext", wideningMode_Ext, 1},
                  {"dynamicMode_Ext", dynamicMode_Ext, 2},
                  {"surroundMode_Ext", surroundMode_Ext, 3},
                  {"speakerWideMode_Ext", speakerWideMode_Ext, 4}};
  for (const auto &r : routines) {
    const ModeRoutine f = r.f;
    // The wrapper gives the void routines the int result routine_table expects. It returns 0 even
    // for a null record, which is why null_code is 0 here and -1 for the dispatch. `f` is held by
    // value since `routines` does not outlive this function.
    all.push_back(routine_table(
        r.name,
        [f](sSoundModeParameter *rec, int16_t *out) {
          f(nullptr, out, rec);
          return 0;
        },
        r.mode, 0));
  }
  // The number sizes both coefficient arrays and, through the history, the working buffer. It must
  // equal the taps the kernel reads: a smaller one makes the kernel overrun, a larger one no
  // longer tests the exact size.
  all.push_back(kernel_table("firFilteringFixed64tab_Ext", firFilteringFixed64tab_Ext, 64));
  all.push_back(kernel_table("firFilteringFixed128tab_Ext", firFilteringFixed128tab_Ext, 128));
  all.push_back(kernel_table("firFilteringFixed44tab_Ext", firFilteringFixed44tab_Ext, 44));
  all.push_back(
      kernel_table("firFiltering_Surround_Fixed_Ext", firFiltering_Surround_Fixed_Ext, 44));
}

// ---- The reverb copy ----

// What OndravaREVERB_Exe_Ext gives from its stored settings.
int reverb_code(bool buffers, int16_t rate, int16_t mode, int16_t len) {
  // A negative rate or mode means the setting was not accepted since init, which blocks the frame
  // even when the mode would only copy.
  if (!buffers || rate < 0 || mode < 0) return -1;
  // Odd lengths are allowed here, unlike in frame_ok: 255 gives 0 in a room, while 1 and 8193 give
  // -1. In mode 0 the length is not judged, so 0 and 32767 both give 0.
  return mode != 0 && (len < 2 || len > kLimit) ? -1 : 0;
}

void reverb_set_up(int16_t *in, int16_t *out, int16_t len, int16_t mode) {
  // Required before anything else, as the reverb copy answers -1 to its set-up calls until its
  // init has run.
  OndravaREVERBInit_Ext();
  OndravaREVERBConfigAll_Ext(in, out, 0, len, mode);
}

// The reverb copy at 48000 Hz in the chain's room, mode 2.
const Member kReverb = {
    .set_up = reverb_set_up,
    .exe = OndravaREVERB_Exe_Ext,
    .code = [](int16_t mode, int16_t len) { return reverb_code(true, 0, mode, len); },
    .mode = 2};

void reverb_tables(std::vector<Table> &all) {
  // Hides the function of the same name and fixes the member to kReverb. It also takes an expected
  // setter code, because this copy's rate and mode setters report bad values where the chain and
  // the 3D copy return 0.
  const auto after = [](std::string args, const std::function<int(Call &)> &change, int code,
                        int exe = 0, bool copies = false) {
    // The leading :: is needed, since a plain `after` would name the lambda being defined.
    return ::after(kReverb, std::move(args), change, code, exe, copies);
  };
  all.push_back(
      {"OndravaREVERBInit_Ext",
       {after(
           "twice, then a frame needing configuration again",
           [](Call &) { return OndravaREVERBInit_Ext() + OndravaREVERBInit_Ext(); }, 0, -1)}});
  all.push_back(
      {"OndravaREVERBInOutConfig_Ext",
       {after(
            "InBuf=NULL, then a frame",
            [](Call &c) { return OndravaREVERBInOutConfig_Ext(nullptr, c.out()); }, 0, -1),
        after(
            "OutBuf=NULL, then a frame",
            [](Call &c) { return OndravaREVERBInOutConfig_Ext(c.in(), nullptr); }, 0, -1)}});

  Table rate{"OndravaREVERBSamplingRateConfig_Ext", {}};
  for (int code : {0, 5, 6, -1, 65537, INT_MAX, INT_MIN}) {
    // The frame is expected to succeed even when the setter gives -1, because a refused code
    // leaves rate 0 from the set-up in place. 65537 narrows to 1 and is accepted.
    rate.cases.push_back(after(
        arg16("SamplingRate", code) + ", then a frame",
        [code](Call &) { return OndravaREVERBSamplingRateConfig_Ext(narrow(code)); },
        valid_rate(narrow(code)) ? 0 : -1));
  }
  all.push_back(rate);

  Table mode{"OndravaREVERBModeConfig_Ext", {}};
  for (int m : {0, 1, 2, 6, 7, -1, 65538, INT_MIN}) {
    // Judged after narrowing: 65538 becomes room 2 and INT_MIN becomes 0, so both are accepted. 7
    // and -1 are refused and the frame runs on in room 2.
    const bool ok = valid_room(narrow(m));
    mode.cases.push_back(after(
        arg16("Mode", m) + ", then a frame",
        [m](Call &) { return OndravaREVERBModeConfig_Ext(narrow(m)); }, ok ? 0 : -1, 0,
        ok && narrow(m) == 0));
  }
  all.push_back(mode);

  all.push_back(length_table(kReverb, "OndravaREVERBFrameLengthConfig_Ext",
                             OndravaREVERBFrameLengthConfig_Ext));

  Table config{"OndravaREVERBConfigAll_Ext", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    int rate, len, mode;
  };
  // Each row starts from init, so a refused rate or mode has no earlier value behind it and the
  // frame fails too. The mode 0 rows use lengths a room would refuse, to show that a copy does not
  // judge them.
  const AllCase alls[] = {
      {"all valid", true, true, 0, kFrame, 2},
      {"SamplingRate=7 (the rate stays unset)", true, true, 7, kFrame, 2},
      {"Mode=9 (the mode stays unset)", true, true, 0, kFrame, 9},
      {"OutBuf=NULL", true, false, 0, kFrame, 1},
      {"FrameLength=1 in a room", true, true, 0, 1, 2},
      {"FrameLength=0 in mode 0", true, true, 0, 0, 0},
      {"FrameLength=8193 in a room", true, true, 5, 8193, 2},
      {"FrameLength=32767 in mode 0", true, true, 5, 32767, 0},
  };
  for (const AllCase &a : alls) {
    const int16_t r = narrow(a.rate), m = narrow(a.mode), len = narrow(a.len);
    // Only the rate and the mode affect this code. A null buffer or a bad length is stored with
    // code 0 and comes to light in the frame: the OutBuf=NULL row expects {0, -1}.
    const int code = valid_rate(r) && valid_room(m) ? 0 : -1;
    // A refused setting is modelled as the -1 that init leaves. With rate 7 that makes reverb_code
    // return -1 although the buffers, length and mode are all good.
    const int exe = reverb_code(a.in && a.out, valid_rate(r) ? r : int16_t{-1},
                                valid_room(m) ? m : int16_t{-1}, len);
    config.cases.push_back({.args = std::string(a.args) + " after Init, then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a, r, m, len](Call &c) {
                                  OndravaREVERBInit_Ext();
                                  return Codes{OndravaREVERBConfigAll_Ext(a.in ? c.in() : nullptr,
                                                                          a.out ? c.out() : nullptr,
                                                                          r, len, m),
                                               OndravaREVERB_Exe_Ext()};
                                },
                            .expect = {code, exe},
                            .writes = writes_of(exe, len),
                            .copies = m == 0});
  }
  all.push_back(config);

  Table exe{"OndravaREVERB_Exe_Ext", {}};
  add_frames(kReverb, exe, {0, 2, 1});
  all.push_back(exe);

  Table setup{"Set_Late_Channel_Ext", {}};
  // The function returns nothing, so this case checks only that a null record does no harm, with
  // no codes to compare.
  setup.cases.push_back({.args = "Para=NULL", .run = [](Call &) {
                           Set_Late_Channel_Ext(nullptr, 2, 0);
                           return Codes{};
                         }});
  // The first five pairs have one argument out of range, the other staying valid. The last three
  // are accepted, among them the highest rate, the highest room and mode 0.
  for (const auto &[m, fs] : {std::pair<int, int>{-1, 0},
                              {7, 0},
                              {INT16_MAX, 0},
                              {2, -1},
                              {2, 6},
                              {2, 5},
                              {0, 1},
                              {6, 3}}) {
    // A refused set-up must leave the record zeroed, and LateReverb_Ext then writes nothing. Mode
    // 0 counts as a valid room at this level and writes the full frame, since the copying in mode
    // 0 happens in the frame function.
    const bool ok = valid_room(int16_t(m)) && valid_rate(int16_t(fs));
    setup.cases.push_back({.args = arg("mode", m) + ", " + arg("FS", fs) +
                                   " on a zeroed record, then LateReverb_Ext on it",
                           .out = kFrame,
                           .run =
                               [m, fs](Call &c) {
                                 sRevbPara net{};
                                 Set_Late_Channel_Ext(&net, int16_t(m), int16_t(fs));
                                 // The count is in pairs, so kFrame / 2 = 128 pairs cover the 256
                                 // values of the output.
                                 LateReverb_Ext(c.out(), c.out(), kFrame / 2, &net);
                                 return Codes{};
                               },
                           .writes = ok ? kFrame : 0});
  }
  all.push_back(setup);

  Table late{"LateReverb_Ext", {}};
  // The flags choose which of the three needs is missing: the buffer, the record pointer or the
  // set-up. Writes are expected only when all three are present.
  const auto late_case = [](std::string args, int n, bool buf, bool para, bool set_up_para) {
    // Testing the sign first keeps INT_MIN from being doubled, which would overflow. 511 pairs
    // give 1022 values.
    const int values = n > 0 ? 2 * n : 0;
    return Case{.args = std::move(args),
                .out = buf ? values : kNull,
                .run =
                    [=](Call &c) {
                      sRevbPara net{};
                      if (set_up_para) Set_Late_Channel_Ext(&net, 2, 0);
                      // The second pointer is null in every case here, while the table above
                      // passes the buffer: the expected writes do not depend on it.
                      LateReverb_Ext(c.out(), nullptr, n, para ? &net : nullptr);
                      return Codes{};
                    },
                .writes = buf && para && set_up_para ? values : 0};
  };
  late.cases.push_back(late_case("buf=NULL", 64, false, true, true));
  late.cases.push_back(late_case("Para=NULL", 64, true, false, true));
  // The kernel follows the record's line pointers: a record the host owns
  // starts zeroed, and one that was never set up is left alone.
  late.cases.push_back(late_case("a zeroed record, never set up", 64, true, true, false));
  // The count is a full int with neither the 16-bit narrowing nor the 8192 limit of the frame
  // functions: 32769 pairs are expected to write all 65538 values.
  for (int n : {INT_MIN, -1, 0, 1, 511, 16384, 32769}) {
    late.cases.push_back(late_case(arg("n", n) + " pairs", n, true, true, true));
  }
  all.push_back(late);
}

std::vector<Table> tables() {
  std::vector<Table> all;
  chain_tables(all);
  s3d_tables(all);
  reverb_tables(all);
  return all;
}

// As loaded: the reverb copy refuses every call before its init, so the
// chain refuses its frames too; the 3D copy has no buffers.
std::vector<Table> before_init() {
  // None of these calls may run an init. Once one has, the copy accepts its settings for the rest
  // of the process and the refusals listed here can no longer be seen.
  Table t{"as loaded", {}};
  const struct {
    const char *args;
    std::function<int(Call &)> call;
    int code;
  } calls[] = {
      {"OndravaREVERBInOutConfig_Ext(in, out)",
       [](Call &c) { return OndravaREVERBInOutConfig_Ext(c.in(), c.out()); }, -1},
      {"OndravaREVERBSamplingRateConfig_Ext(0)",
       [](Call &) { return OndravaREVERBSamplingRateConfig_Ext(0); }, -1},
      {"OndravaREVERBFrameLengthConfig_Ext(256)",
       [](Call &) { return OndravaREVERBFrameLengthConfig_Ext(kFrame); }, -1},
      {"OndravaREVERBModeConfig_Ext(2)", [](Call &) { return OndravaREVERBModeConfig_Ext(2); }, -1},
      {"OndravaREVERBConfigAll_Ext(in, out, 0, 256, 2)",
       [](Call &c) { return OndravaREVERBConfigAll_Ext(c.in(), c.out(), 0, kFrame, 2); }, -1},
      {"OndravaREVERB_Exe_Ext()", [](Call &) { return OndravaREVERB_Exe_Ext(); }, -1},
      {"Ondrava3DExe_Ext()", [](Call &) { return Ondrava3DExe_Ext(); }, ONDRAVA_3D_BAD_FRAME},
      {"OndravaExtExe()", [](Call &) { return OndravaExtExe(); }, kBad},
      {"the chain's buffers, length and rate without Init, then OndravaExtExe()",
       [](Call &c) {
         // The three setter codes are dropped because only the frame's refusal matters. The chain
         // itself has everything it needs, but its reverb refused the rate for want of an init.
         OndravaExtInOutConfig(c.in(), c.out());
         OndravaExtFrameLengthConfig(kFrame);
         OndravaExtSamplingRateConfig(1);
         return OndravaExtExe();
       },
       kBad},
  };
  for (const auto &call : calls) {
    // The callable is copied, since `calls` is gone by the time the cases run. No writes are
    // declared, so the output must stay untouched.
    const auto f = call.call;
    t.cases.push_back({.args = call.args,
                       .in = kFrame,
                       .out = kFrame,
                       .run = [f](Call &c) { return Codes{f(c)}; },
                       .expect = {call.code}});
  }
  return {t};
}

// An in-place run can be compared with a separate-buffer run only if both start from the same
// filter state. Each start function therefore runs a clearing frame and then sets the member up
// again for the real test.
std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  // The inits leave the histories: a frame in the reverb's silent room
  // (gains 0) clears its low-pass states, and a frame of silence through the
  // 64-tap filter clears the filter history.
  for (const int rate : {0, 1, 5}) {
    all.push_back({.settings = "chain, " + arg("rate", rate),
                   .frame = 512,
                   .start =
                       [rate](int16_t *in, int16_t *out) {
                         // Silence is needed for the filter history, which takes in the samples
                         // that pass through. 512 of them are more than the 126 history values of
                         // a 64-tap kernel.
                         std::fill_n(in, 512, int16_t{0});
                         OndravaExtInit();
                         OndravaExtConfigAll(in, out, 0, 512, 1, 1);
                         // Has to follow the init, which drops the reverb's settings, and come
                         // before the frame that does the clearing.
                         OndravaREVERBModeConfig_Ext(4);
                         OndravaExtExe();
                         // This second init removes the silent room but keeps the cleared
                         // histories. Only now does the rate under test go in; the clearing frame
                         // always ran at code 0.
                         OndravaExtInit();
                         OndravaExtConfigAll(in, out, int16_t(rate), 512, 1, 1);
                       },
                   .exe = OndravaExtExe});
  }
  for (const int mode : {1, 2, 3, 4}) {
    all.push_back({.settings = "3D copy, " + arg("mode", mode),
                   .frame = 512,
                   .start =
                       [mode](int16_t *in, int16_t *out) {
                         std::fill_n(in, 512, int16_t{0});
                         // The clearing frame runs in mode 4 whichever mode is tested. The set-up
                         // after it changes the settings without disturbing the cleared history.
                         s3d_set_up(in, out, 512, 4);
                         Ondrava3DExe_Ext();
                         s3d_set_up(in, out, 512, int16_t(mode));
                       },
                   .exe = Ondrava3DExe_Ext});
  }
  all.push_back({.settings = "reverb copy, mode 2",
                 .frame = 512,
                 .start =
                     [](int16_t *in, int16_t *out) {
                       // The input is not zeroed as it is for the others: this copy has no filter
                       // stage behind it, and the silent room's zero gains keep the input out of
                       // the low-pass states.
                       reverb_set_up(in, out, 512, 4);
                       OndravaREVERB_Exe_Ext();
                       reverb_set_up(in, out, 512, 2);
                     },
                 .exe = OndravaREVERB_Exe_Ext});
  return all;
}

// The walk's model of the chain: buffers, length, mode, output type, and
// whether its reverb took a rate code since init.
class ExtWalker : public Walker {
 public:
  // Brings the chain and the model to the same known state, then adds buffers, a length and a rate
  // so that frames can succeed from the first step on.
  void start(Walk &w) override {
    w.call("OndravaExtInit()", OndravaExtInit, 0);
    // The model forgets what init forgets. Mode and type become -1, which is not 0 and so counts
    // as on, matching a chain that processes after init without either being set.
    in_ = out_ = rate_ = false;
    len_ = mode_ = type_ = -1;
    new_frame(w, kFrame);
    rate(w, 0);
  }

  // Weights out of 100: 3 restart, 12 new buffers, 3 a null buffer, 7 a rate, 7 a mode, 5 an
  // output type, 5 the full configuration, and the remaining 58 run a frame, so most changes are
  // soon followed by a check.
  void step(Walk &w) override {
    const int roll = w.below(100);
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      new_frame(w, w.length(kLimit));
    } else if (roll < 18) {
      // The helper returns whether the input was the null one. The model therefore has exactly one
      // buffer missing, and frames are refused, bypassed or not, until new buffers arrive.
      const bool in = w.null_buffer("OndravaExtInOutConfig", OndravaExtInOutConfig, 0);
      in_ = !in;
      out_ = in;
    } else if (roll < 25) {
      // Narrowed once, before the call, so that the chain and the model judge the same value.
      rate(w, narrow(w.code(7)));
    } else if (roll < 32) {
      const int16_t m = narrow(w.code(3));
      w.call(
          "OndravaExtModeConfig(" + std::to_string(m) + ")",
          [&] { return OndravaExtModeConfig(m); }, 0);
      // Stored without a range check because the chain tells only 0 from the rest: -1 and 2 both
      // keep it on.
      mode_ = m;
    } else if (roll < 37) {
      const int16_t t = narrow(w.code(2));
      w.call(
          "OndravaExtOutputModeConfig(" + std::to_string(t) + ")",
          [&] { return OndravaExtOutputModeConfig(t); }, 0);
      type_ = t;
    } else if (roll < 42) {
      const int len = w.length(kLimit);
      const int16_t code = narrow(w.code(7)), m = narrow(w.code(3)), t = narrow(w.code(2));
      // Must come before the call, since the lambda asks the walk for its current buffers when it
      // runs.
      w.new_buffers(len);
      w.call(
          "OndravaExtConfigAll(in, out, " + std::to_string(code) + ", " +
              std::to_string(narrow(len)) + ", " + std::to_string(m) + ", " + std::to_string(t) +
              ")",
          [&] { return OndravaExtConfigAll(w.in(), w.out(), code, narrow(len), m, t); }, 0);
      in_ = out_ = true;
      len_ = narrow(len);
      mode_ = m;
      type_ = t;
      // A bad code leaves an earlier good one working, so this flag can only turn true here; start
      // is what clears it.
      rate_ = rate_ || valid_rate(code);
    } else {
      // Worked out from the stored settings at each frame, because mode and output type change
      // separately and either one at 0 is enough to bypass.
      const bool on = mode_ != 0 && type_ != 0;
      const int code = chain_code(in_ && out_, on, rate_, len_);
      // In bypass with a length of 0 or below the model expects code 0 and no writes. The last
      // argument says that whatever is written must equal the input.
      w.frame("OndravaExtExe()", OndravaExtExe, code, writes_of(code, len_), !on);
    }
  }

 private:
  // Buffers and length change together, so the length the chain holds fits the buffers it was
  // given. Setting a longer length alone could send the next frame past their end.
  void new_frame(Walk &w, int len) {
    w.new_buffers(len);
    w.call(
        "OndravaExtInOutConfig(in, out)", [&] { return OndravaExtInOutConfig(w.in(), w.out()); },
        0);
    w.call(
        "OndravaExtFrameLengthConfig(" + std::to_string(narrow(len)) + ")",
        [&] { return OndravaExtFrameLengthConfig(narrow(len)); }, 0);
    in_ = out_ = true;
    len_ = narrow(len);
  }
  // Shared by start and step, so the sticky rule for the rate stays in one place for single calls;
  // the full configuration repeats it.
  void rate(Walk &w, int16_t code) {
    w.call(
        "OndravaExtSamplingRateConfig(" + std::to_string(code) + ")",
        [&] { return OndravaExtSamplingRateConfig(code); }, 0);
    rate_ = rate_ || valid_rate(code);
  }

  bool in_ = false, out_ = false, rate_ = false;
  int16_t len_ = -1, mode_ = -1, type_ = -1;
};

// Nothing refers to this object by name: its constructor does the work when the program starts.
// The tables are handed over as functions, so cases are built only when asked for, and each walker
// request gets a new model.
const Registrar kRegistered({.name = "Externalization",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<ExtWalker>(); }});

}  // namespace
