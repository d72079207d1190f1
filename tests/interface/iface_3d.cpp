// 3D sound family: the module keeps its control block; the set-up, the
// dispatch and the kernels are exported too. Its settings are 16-bit
// parameters, so a C host's int arrives as its low 16 bits.
#include <ondrava/Ondrava3DSound_arm9e.h>
#include <ondrava/Ondrava3DSound_wide.h>
#include <ondrava/ondrava3dsound.h>

#include <algorithm>

#include "interface.h"
#include "stage_3d.h"

namespace {

using namespace iface;

constexpr int kFrame = 256;
constexpr int kLimit = 8192;  // longest frame the filters take

// 8192 passes; 8194 is too long, 255 is odd, and zero or a negative length fails the first test.
bool frame_ok(int len) { return len > 0 && len % 2 == 0 && len <= kLimit; }

// What Ondrava3DExe gives and writes for a set-up module, the length as the
// module holds it.
int exe_code(bool buffers, int mode, int16_t len) {
  // Missing buffers are refused before the mode is looked at, so even mode 0 reports a bad frame
  // without them.
  if (!buffers) return ONDRAVA_3D_BAD_FRAME;
  // The length is judged only when the mode filters. A length of 8194 is therefore refused in a
  // filtering mode, while mode 0 accepts it and returns 0.
  if (mode != 0 && stage_filters(mode) && !frame_ok(len)) return ONDRAVA_3D_BAD_FRAME;
  return 0;
}
// Success does not imply output: mode 0 with a length of -1 returns 0 and writes nothing.
int exe_writes(int code, int16_t len) { return code == 0 && len > 0 ? len : 0; }

// Init has to come first, because a frame run after it is refused until the module is configured
// again.
void set_up(int16_t *in, int16_t *out, int16_t len, int16_t mode = 1, int16_t path = 1) {
  Ondrava3DInit();
  Ondrava3DConfigAll(0, len, in, out, mode, path, 0);
}

// A configured module (widening on earphones), then `change`, then a frame.
Case after(std::string args, const std::function<int(Call &)> &change, int exe = 0) {
  // The lambda holds its own copy of `change`, since the case runs after this function has
  // returned. The setter is always expected to return 0, even for a bad value; a refusal shows
  // only in the second code, the frame's, and then nothing may be written.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [change](Call &c) {
                set_up(c.in(), c.out(), kFrame);
                const int r = change(c);
                return Codes{r, Ondrava3DExe()};
              },
          .expect = {0, exe},
          .writes = exe == 0 ? kFrame : 0};
}

// Builds the cases as data; the module is called only when a case's `run` is invoked. The lambdas
// that need a loop variable capture it by value for that reason, as the loops are over by then.
std::vector<Table> tables() {
  std::vector<Table> all;

  all.push_back(
      {"Ondrava3DInit",
       {after(
           "twice, then a frame needing configuration again",
           [](Call &) { return Ondrava3DInit() + Ondrava3DInit(); }, ONDRAVA_3D_BAD_FRAME)}});

  Table inout{"Ondrava3DInOutConfig", {}};
  inout.cases.push_back(after(
      "InBuf=NULL, then a frame", [](Call &c) { return Ondrava3DInOutConfig(nullptr, c.out()); },
      ONDRAVA_3D_BAD_FRAME));
  inout.cases.push_back(after(
      "OutBuf=NULL, then a frame", [](Call &c) { return Ondrava3DInOutConfig(c.in(), nullptr); },
      ONDRAVA_3D_BAD_FRAME));
  inout.cases.push_back(after(
      "both NULL in mode 0, then a frame",
      [](Call &) { return Ondrava3DModeConfig(0) + Ondrava3DInOutConfig(nullptr, nullptr); },
      ONDRAVA_3D_BAD_FRAME));
  all.push_back(inout);

  Table length{"Ondrava3DFrameLengthConfig", {}};
  // The setter accepts every length, bad ones included, and returns 0. What a bad length does to a
  // frame is covered in the Ondrava3DExe table below.
  for (int len : lengths(kLimit)) {
    length.cases.push_back(
        {.args = arg16("FrameLength", len),
         .run = [len](Call &) { return Codes{Ondrava3DFrameLengthConfig(narrow(len))}; },
         .expect = {0}});
  }
  all.push_back(length);

  Table rate{"Ondrava3DSamplingRateConfig", {}};
  // INT_MIN has zero low 16 bits, so it arrives as code 0. Codes past 5 are also expected to be
  // accepted, with the following frame still written in full.
  std::vector<int> rates = {0, 5, 6, INT_MIN};
  for (int code : bad_codes(6, 1)) rates.push_back(code);
  for (int code : rates) {
    rate.cases.push_back(after(arg16("SamplingRate", code) + ", then a frame", [code](Call &) {
      return Ondrava3DSamplingRateConfig(narrow(code));
    }));
  }
  all.push_back(rate);

  Table mode{"Ondrava3DModeConfig", {}};
  std::vector<int> modes = {0, 1, 2, 3, 4, INT_MIN};
  for (int m : bad_codes(5, 2)) modes.push_back(m);
  for (int m : modes) {
    Case c = after(arg16("Mode", m) + ", then a frame",
                   [m](Call &) { return Ondrava3DModeConfig(narrow(m)); });
    // Whether the frame is a copy is decided on the narrowed mode: INT_MIN arrives as 0 and must
    // copy the input just as a plain 0 does.
    c.copies = narrow(m) == 0;
    mode.cases.push_back(c);
  }
  all.push_back(mode);

  Table path{"Ondrava3DOutputModeConfig", {}};
  // After narrowing, 65536 and INT_MIN arrive as 0 and INT_MAX as -1, so the list checks that the
  // high bits are dropped as well as that values other than 0 and 1 are accepted.
  for (int v : {0, 1, -1, 2, 65536, INT_MAX, INT_MIN}) {
    path.cases.push_back(after(arg16("OutputMode", v) + ", then a frame",
                               [v](Call &) { return Ondrava3DOutputModeConfig(narrow(v)); }));
  }
  all.push_back(path);

  Table level{"Ondrava3DLevelConfig", {}};
  for (int v : {-1, INT16_MIN, INT16_MAX, INT_MAX}) {
    level.cases.push_back(after(arg16("Level", v) + ", then a frame",
                                [v](Call &) { return Ondrava3DLevelConfig(narrow(v)); }));
  }
  all.push_back(level);

  Table config{"Ondrava3DConfigAll", {}};
  struct AllCase {
    // A false `in` or `out` passes NULL for that buffer. The numbers stay int here and are
    // narrowed at the call, the way a host's int would be.
    const char *args;
    bool in, out;
    int len, mode, path;
  };
  const AllCase alls[] = {
      {"all valid", true, true, kFrame, 1, 1},
      {"speaker widening on the loudspeaker", true, true, kFrame, 1, 0},
      {"InBuf=NULL", false, true, kFrame, 1, 1},
      {"OutBuf=NULL", true, false, kFrame, 4, 1},
      {"FrameLength=8194", true, true, 8194, 3, 1},
      {"FrameLength=255", true, true, 255, 2, 1},
      {"FrameLength=8194 in mode 5", true, true, 8194, 5, 1},
  };
  for (const AllCase &a : alls) {
    // Mode 1 with output type 0 runs as mode 4, and other combinations keep their mode. The walker
    // and the Ondrava3DExe table apply the same mapping, so a change to it has to be made in all
    // three places.
    const int effective = a.mode == 1 && a.path == 0 ? 4 : a.mode;
    const int code = exe_code(a.in && a.out, effective, narrow(a.len));
    config.cases.push_back({.args = std::string(a.args) + ", then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a](Call &c) {
                                  Ondrava3DInit();
                                  // A braced list is evaluated from left to right, which
                                  // guarantees that the configuration happens before the frame.
                                  // The cases that list several calls in one Codes rely on this.
                                  return Codes{
                                      Ondrava3DConfigAll(0, narrow(a.len), a.in ? c.in() : nullptr,
                                                         a.out ? c.out() : nullptr, narrow(a.mode),
                                                         narrow(a.path), 0),
                                      Ondrava3DExe()};
                                },
                            .expect = {0, code},
                            .writes = exe_writes(code, narrow(a.len))});
  }
  all.push_back(config);

  Table exe{"Ondrava3DExe", {}};
  exe.cases.push_back({.args = "after Init only",
                       .run =
                           [](Call &) {
                             Ondrava3DInit();
                             return Codes{Ondrava3DExe()};
                           },
                       .expect = {ONDRAVA_3D_BAD_FRAME}});
  exe.cases.push_back({.args = "after Init and buffers only (no mode, no length: nothing to do)",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             Ondrava3DInit();
                             Ondrava3DInOutConfig(c.in(), c.out());
                             return Codes{Ondrava3DExe()};
                           },
                       .expect = {0}});
  struct ModePath {
    int mode, path;
  };
  // The pairs take in the copying mode, mode 1 on both output types, and modes 3 and 5, each
  // crossed with every length.
  for (const ModePath mp :
       {ModePath{0, 1}, ModePath{1, 1}, ModePath{1, 0}, ModePath{3, 1}, ModePath{5, 1}}) {
    const int effective = mp.mode == 1 && mp.path == 0 ? 4 : mp.mode;
    for (int len : lengths(kLimit)) {
      // Both the module and the prediction use the narrowed length. For example, 32768 arrives as
      // -32768: a filtering mode refuses it, while mode 0 returns 0 and writes nothing.
      const int16_t seen = narrow(len);
      const int code = exe_code(true, effective, seen);
      exe.cases.push_back({.args = arg("Mode", mp.mode) + ", " + arg("OutputMode", mp.path) + ", " +
                                   arg16("FrameLength", len),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [mp, seen](Call &c) {
                                 set_up(c.in(), c.out(), seen, int16_t(mp.mode), int16_t(mp.path));
                                 return Codes{Ondrava3DExe()};
                               },
                           .expect = {code},
                           .writes = exe_writes(code, seen),
                           .copies = mp.mode == 0});
    }
  }
  all.push_back(exe);

  // The set-up, dispatch and kernel functions get their cases from the shared stage tables, which
  // are appended to the same list. This call only binds them to this module's functions.
  add_stage_tables({.suffix = "",
                    .set_up = initEnhancedSoundMode,
                    .execute = execute_3D,
                    .widening = wideningMode,
                    .dynamic = dynamicMode,
                    .surround = surroundMode,
                    .speaker_wide = speakerWideMode,
                    .fir64 = firFilteringFixed64tab,
                    .fir128 = firFilteringFixed128tab,
                    .fir44 = firFilteringFixed44tab,
                    .fir_surround = firFiltering_Surround_Fixed},
                   all);
  return all;
}

// The module as loaded: no buffers, no length, mode unset, and a compressor
// that was never given its curve.
std::vector<Table> before_init() {
  // No case here may call Ondrava3DInit, or it would no longer test the state at load.
  Table exe{"Ondrava3DExe", {}};
  exe.cases.push_back(
      {.args = "at load", .run = [](Call &) { return Codes{Ondrava3DExe()}; }, .expect = {-1}});
  exe.cases.push_back({.args = "buffers only, at load (nothing to do)",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             return Codes{Ondrava3DInOutConfig(c.in(), c.out()), Ondrava3DExe()};
                           },
                       .expect = {0, 0}});
  exe.cases.push_back(
      {.args = "single setters without Init: filtered, not levelled",
       .in = kFrame,
       .out = kFrame,
       .run =
           [](Call &c) {
             // The five calls match the five expected codes by position, and the frame comes last
             // so that it sees all the settings.
             return Codes{Ondrava3DInOutConfig(c.in(), c.out()), Ondrava3DFrameLengthConfig(kFrame),
                          Ondrava3DModeConfig(2), Ondrava3DOutputModeConfig(1), Ondrava3DExe()};
           },
       .expect = {0, 0, 0, 0, 0},
       .writes = kFrame});
  return {exe};
}

std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  struct Setting {
    int rate, mode, path;
  };
  for (const Setting s : {Setting{0, 1, 1}, Setting{1, 2, 1}, Setting{2, 3, 1}, Setting{5, 4, 1},
                          Setting{3, 1, 0}, Setting{0, 5, 1}}) {
    // The frame of 512 must agree with the 512 used for the silence and for both configurations in
    // `start`.
    all.push_back({.settings = arg("rate", s.rate) + ", " + arg("mode", s.mode) + ", " +
                               arg("output type", s.path),
                   .frame = 512,
                   .start =
                       [s](int16_t *in, int16_t *out) {
                         // Init keeps the filter history: a frame of silence in
                         // the 64-tap mode clears it for every tap count.
                         std::fill_n(in, 512, int16_t{0});
                         // The warm-up uses mode 4 whatever the setting under test, so that each
                         // start has the same cleared history. The second Init then drops the
                         // warm-up's configuration before the real one is applied. `in` is left
                         // silent, so the samples have to be put there after `start`.
                         Ondrava3DInit();
                         Ondrava3DConfigAll(0, 512, in, out, 4, 1, 0);
                         Ondrava3DExe();
                         Ondrava3DInit();
                         Ondrava3DConfigAll(int16_t(s.rate), 512, in, out, int16_t(s.mode),
                                            int16_t(s.path), 0);
                       },
                   .exe = Ondrava3DExe});
  }
  return all;
}

// The walk's model: buffers, length, requested mode and output type.
class Sound3DWalker : public Walker {
 public:
  // Also runs in the middle of a walk, when `step` picks a restart, so it resets the model along
  // with the module. The helpers then make each setter call and update the matching field
  // together.
  void start(Walk &w) override {
    w.call("Ondrava3DInit()", Ondrava3DInit, 0);
    in_ = out_ = false;
    len_ = mode_ = path_ = -1;
    new_frame(w, kFrame);
    mode(w, 1);
    path(w, 1);
  }

  // Each roll picks one action, and 53 of the 100 values run a frame, so a changed setting is soon
  // checked. A branch that changes buffers, length, mode or output type must update the model too,
  // or later predictions go wrong. Rate and level have no field because the predicted code and
  // length do not depend on them.
  void step(Walk &w) override {
    const int roll = w.below(100);
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      new_frame(w, w.length(kLimit));
    } else if (roll < 18) {
      // One buffer is NULL and the other is given, so the two flags end up opposite. Frames are
      // then expected to fail until a new frame, a full configuration or a restart supplies both
      // buffers again.
      const bool in = w.null_buffer("Ondrava3DInOutConfig", Ondrava3DInOutConfig, 0);
      in_ = !in;
      out_ = in;
    } else if (roll < 25) {
      const int16_t code = narrow(w.code(7));
      w.call(
          "Ondrava3DSamplingRateConfig(" + std::to_string(code) + ")",
          [&] { return Ondrava3DSamplingRateConfig(code); }, 0);
    } else if (roll < 35) {
      mode(w, narrow(w.code(6)));
    } else if (roll < 40) {
      path(w, narrow(w.code(2)));
    } else if (roll < 42) {
      const int16_t v = narrow(w.code(100));
      w.call(
          "Ondrava3DLevelConfig(" + std::to_string(v) + ")",
          [&] { return Ondrava3DLevelConfig(v); }, 0);
    } else if (roll < 47) {
      const int len = w.length(kLimit);
      // The codes are drawn in separate declarations, which run in order. Drawn inside the call's
      // argument list, their order would be unspecified and the same walk could differ between
      // compilers.
      const int16_t code = narrow(w.code(7)), m = narrow(w.code(6)), p = narrow(w.code(2));
      // The buffers must be renewed before the call, which reads w.in() and w.out() to hand them
      // to the module.
      w.new_buffers(len);
      w.call(
          "Ondrava3DConfigAll(" + std::to_string(code) + ", " + std::to_string(narrow(len)) +
              ", in, out, " + std::to_string(m) + ", " + std::to_string(p) + ", 0)",
          [&] { return Ondrava3DConfigAll(code, narrow(len), w.in(), w.out(), m, p, 0); }, 0);
      in_ = out_ = true;
      len_ = narrow(len);
      mode_ = m;
      path_ = p;
    } else {
      // The model keeps the requested mode and works out the effective one at each frame, because
      // the output type may change later. Mode 1 runs as 4 while the output type is 0 and as 1
      // again once it is set back to 1, with no new mode call.
      const int effective = mode_ == 1 && path_ == 0 ? 4 : mode_;
      const int code = exe_code(in_ && out_, effective, len_);
      w.frame("Ondrava3DExe()", Ondrava3DExe, code, exe_writes(code, len_), mode_ == 0);
    }
  }

 private:
  // The new buffers are passed on before the length is set, and no frame runs between the two
  // calls, so the module never works on new buffers with the old length.
  void new_frame(Walk &w, int len) {
    w.new_buffers(len);
    w.call(
        "Ondrava3DInOutConfig(in, out)", [&] { return Ondrava3DInOutConfig(w.in(), w.out()); }, 0);
    w.call(
        "Ondrava3DFrameLengthConfig(" + std::to_string(narrow(len)) + ")",
        [&] { return Ondrava3DFrameLengthConfig(narrow(len)); }, 0);
    in_ = out_ = true;
    len_ = narrow(len);
  }
  void mode(Walk &w, int16_t m) {
    w.call(
        "Ondrava3DModeConfig(" + std::to_string(m) + ")", [&] { return Ondrava3DModeConfig(m); },
        0);
    // The mode is stored even when it is not a valid one, since the setter accepts any value and
    // it is the frame that shows the effect.
    mode_ = m;
  }
  void path(Walk &w, int16_t p) {
    w.call(
        "Ondrava3DOutputModeConfig(" + std::to_string(p) + ")",
        [&] { return Ondrava3DOutputModeConfig(p); }, 0);
    path_ = p;
  }

  bool in_ = false, out_ = false;
  // These are 16 bits wide like the module's parameters, so a test such as mode_ == 0 sees the
  // value that the module received. -1 stands for not yet set.
  int16_t len_ = -1, mode_ = -1, path_ = -1;
};

// The tables are passed as functions and built when asked for. The walker entry makes a new object
// at each call, so no model state carries over from an earlier walk.
const Registrar kRegistered({.name = "Sound3D",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<Sound3DWalker>(); }});

}  // namespace
