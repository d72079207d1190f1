// Reverb family: the module keeps its control block and refuses unknown rate
// codes and modes; the network set-up and kernel are exported too, on a
// caller's record. Settings are 16-bit parameters.
#include <ondrava/OndravaReverbFunc.h>
#include <ondrava/OndravaReverb_New.h>
#include <ondrava/reverb_new_arm9e.h>

#include "interface.h"

namespace {

using namespace iface;

// Counted in 16-bit values, not pairs: LateReverb takes kFrame / 2, or 128 pairs, and is expected
// to write all 256 values.
constexpr int kFrame = 256;

// Takes the 16-bit value the module sees, so callers narrow a wider test code first and judge the
// narrowed result.
bool valid_rate(int16_t code) { return code >= 0 && code <= 5; }
bool valid_mode(int16_t mode) { return mode >= 0 && mode <= 6; }

// What OndravaREVERB_Exe gives and writes, from the stored settings.
int exe_code(bool buffers, int16_t rate, int16_t mode, int16_t len) {
  // A negative rate or mode means none has been accepted since Init, and that refuses the frame
  // just as a missing buffer does.
  if (!buffers || rate < 0 || mode < 0) return -1;
  // Mode 0 passes with any length, even zero or negative; every other mode needs at least 2
  // values. Length 1 gives -1 in mode 3 but 0 in mode 0.
  return mode != 0 && len < 2 ? -1 : 0;
}
// A successful frame may still write nothing: mode 0 with length 0 or below returns 0, so the
// length has to be checked as well as the code.
int exe_writes(int code, int16_t len) { return code == 0 && len > 0 ? len : 0; }

// The parameters run length, mode, rate, while OndravaREVERBConfigAll wants rate, length, mode;
// keep the swap in mind when editing either call. The return codes are dropped, so callers must
// pass a rate and mode that are valid.
void set_up(int16_t *in, int16_t *out, int16_t len, int16_t mode = 2, int16_t rate = 0) {
  OndravaREVERBInit();
  OndravaREVERBConfigAll(in, out, rate, len, mode);
}

// A configured module (mode 2 at 48000 Hz), then `change`, then a frame.
Case after(std::string args, const std::function<int(Call &)> &change, int code, int exe = 0,
           bool copies = false) {
  // Two codes are expected, that of `change` and that of the frame after it. They are independent:
  // a refused setting gives -1 first, yet the frame still gives 0 because the setting from set_up
  // stays in force.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [change](Call &c) {
                set_up(c.in(), c.out(), kFrame);
                // Has to sit between the set-up and the frame, since the frame is what shows
                // whether the change was stored or ignored.
                const int r = change(c);
                return Codes{r, OndravaREVERB_Exe()};
              },
          .expect = {code, exe},
          .writes = exe == 0 ? kFrame : 0,
          .copies = copies};
}

std::vector<Table> tables() {
  std::vector<Table> all;

  // The two results are added so that one code covers both calls; a single -1 would turn the
  // expected 0 into -1. The frame then fails because Init drops the configuration made by set_up.
  all.push_back({"OndravaREVERBInit",
                 {after(
                     "twice, then a frame needing configuration again",
                     [](Call &) { return OndravaREVERBInit() + OndravaREVERBInit(); }, 0, -1)}});

  // A null pointer is accepted with 0 when it is stored, and the refusal comes only at the frame.
  // Either pointer alone is enough to cause it.
  all.push_back({"OndravaREVERBInOutConfig",
                 {after(
                      "InBuf=NULL, then a frame",
                      [](Call &c) { return OndravaREVERBInOutConfig(nullptr, c.out()); }, 0, -1),
                  after(
                      "OutBuf=NULL, then a frame",
                      [](Call &c) { return OndravaREVERBInOutConfig(c.in(), nullptr); }, 0, -1)}});

  Table rate{"OndravaREVERBSamplingRateConfig", {}};
  std::vector<int> rates = {0, 5, INT_MIN};
  for (int code : bad_codes(6, 2)) rates.push_back(code);
  for (int code : rates) {
    // The frame is expected to succeed for refused codes too, because rate 0 from set_up remains.
    // `code` is captured by value, as the case runs after this loop has ended.
    rate.cases.push_back(after(
        arg16("SamplingRate", code) + ", then a frame",
        [code](Call &) { return OndravaREVERBSamplingRateConfig(narrow(code)); },
        valid_rate(narrow(code)) ? 0 : -1));
  }
  all.push_back(rate);

  // The length setter is expected to return 0 for every length tried; a length too short for the
  // mode is refused later, by the frame.
  Table length{"OndravaREVERBFrameLengthConfig", {}};
  for (int len : lengths(kFrame)) {
    length.cases.push_back({.args = arg16("FrameLength", len),
                            .run =
                                [len](Call &) {
                                  OndravaREVERBInit();
                                  return Codes{OndravaREVERBFrameLengthConfig(narrow(len))};
                                },
                            .expect = {0}});
  }
  all.push_back(length);

  Table mode{"OndravaREVERBModeConfig", {}};
  // Mode 2 is already what set_up uses, and mode 5 gets its frames in the OndravaREVERB_Exe table
  // below.
  std::vector<int> modes = {0, 1, 3, 4, 6, INT_MIN};
  for (int m : bad_codes(7, 3)) modes.push_back(m);
  for (int m : modes) {
    // Copying is expected only if mode 0 was really accepted. After a refused mode the module is
    // still in mode 2, so its output isn't a copy.
    const bool ok = valid_mode(narrow(m));
    mode.cases.push_back(after(
        arg16("Mode", m) + ", then a frame",
        [m](Call &) { return OndravaREVERBModeConfig(narrow(m)); }, ok ? 0 : -1, 0,
        ok && narrow(m) == 0));
  }
  all.push_back(mode);

  Table config{"OndravaREVERBConfigAll", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    int rate, len, mode;
  };
  const AllCase alls[] = {
      {"all valid", true, true, 0, kFrame, 2},
      {"SamplingRate=7 (the rate stays unset)", true, true, 7, kFrame, 1},
      {"Mode=9 (the mode stays unset)", true, true, 0, kFrame, 9},
      {"InBuf=NULL", false, true, 0, kFrame, 1},
      {"FrameLength=1 in a room", true, true, 0, 1, 3},
      {"FrameLength=0 in mode 0", true, true, 0, 0, 0},
      {"FrameLength=32767 in a room", true, true, 5, 32767, 3},
  };
  for (const AllCase &a : alls) {
    const int16_t r = narrow(a.rate), m = narrow(a.mode), len = narrow(a.len);
    // Buffers and length play no part in this code: InBuf=NULL or FrameLength=1 still configures
    // with 0, and only the frame after it returns -1.
    const int code = valid_rate(r) && valid_mode(m) ? 0 : -1;
    // Unlike the cases built by `after`, these start from a bare Init, so a refused setting has no
    // earlier value to fall back on. SamplingRate=7 becomes -1 here, and exe_code then expects the
    // frame to fail.
    const int exe = exe_code(a.in && a.out, valid_rate(r) ? r : int16_t{-1},
                             valid_mode(m) ? m : int16_t{-1}, len);
    config.cases.push_back({.args = std::string(a.args) + " after Init, then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a, r, m, len](Call &c) {
                                  OndravaREVERBInit();
                                  // Elements of a braced list are evaluated left to right, so the
                                  // configuration is done before the frame runs.
                                  return Codes{
                                      OndravaREVERBConfigAll(a.in ? c.in() : nullptr,
                                                             a.out ? c.out() : nullptr, r, len, m),
                                      OndravaREVERB_Exe()};
                                },
                            .expect = {code, exe},
                            .writes = exe_writes(exe, len),
                            .copies = m == 0});
  }
  all.push_back(config);

  Table exe{"OndravaREVERB_Exe", {}};
  const char *steps[] = {"Init only", "+ buffers", "+ SamplingRate", "+ Mode (no length)"};
  // Each step keeps the earlier ones: n = 2 has buffers and a rate but no mode.
  for (int n = 0; n < 4; ++n) {
    exe.cases.push_back({.args = std::string("after ") + steps[n],
                         .in = kFrame,
                         .out = kFrame,
                         .run =
                             [n](Call &c) {
                               OndravaREVERBInit();
                               if (n >= 1) OndravaREVERBInOutConfig(c.in(), c.out());
                               if (n >= 2) OndravaREVERBSamplingRateConfig(0);
                               // Mode 1 matters here: by exe_code mode 0 would run with any
                               // length, so the missing length would not be noticed.
                               if (n >= 3) OndravaREVERBModeConfig(1);
                               return Codes{OndravaREVERB_Exe()};
                             },
                         .expect = {-1}});
  }
  for (int m : {0, 2, 5}) {
    for (int len : lengths(kFrame)) {
      // The call and the expectation share this narrowed length, while the buffers are sized from
      // the full `len`.
      const int16_t seen = narrow(len);
      const int code = exe_code(true, 0, int16_t(m), seen);
      exe.cases.push_back({.args = arg("Mode", m) + ", " + arg16("FrameLength", len),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [m, seen](Call &c) {
                                 set_up(c.in(), c.out(), seen, int16_t(m));
                                 return Codes{OndravaREVERB_Exe()};
                               },
                           .expect = {code},
                           .writes = exe_writes(code, seen),
                           .copies = m == 0});
    }
  }
  all.push_back(exe);

  // The set-up and the kernel on a caller's record: a record that was never
  // set up (here zeroed) is left alone by the kernel.
  Table setup{"Set_Late_Channel", {}};
  // No codes and no writes are expected; the case passes by returning without touching anything.
  setup.cases.push_back({.args = "Para=NULL",
                         .run =
                             [](Call &) {
                               Set_Late_Channel(nullptr, 1, 0);
                               return Codes{};
                             },
                         .expect = {}});
  struct ModeRate {
    int mode, fs;
  };
  for (const ModeRate mr :
       {ModeRate{-1, 0}, ModeRate{7, 0}, ModeRate{INT16_MIN, 0}, ModeRate{INT16_MAX, 0},
        ModeRate{1, -1}, ModeRate{1, 6}, ModeRate{1, INT16_MAX}, ModeRate{3, 0}, ModeRate{1, 5},
        ModeRate{6, 5}, ModeRate{0, 2}}) {
    // No code is compared for the set-up, so the kernel's writes tell the outcome: 256 values if
    // mode and rate were both accepted, none if either was refused and the record stayed unusable.
    const bool ok = valid_mode(int16_t(mr.mode)) && valid_rate(int16_t(mr.fs));
    setup.cases.push_back({.args = arg("mode", mr.mode) + ", " + arg("FS", mr.fs) +
                                   " on a zeroed record, then LateReverb on it",
                           .out = kFrame,
                           .run =
                               [mr](Call &c) {
                                 sRevbPara net{};
                                 Set_Late_Channel(&net, int16_t(mr.mode), int16_t(mr.fs));
                                 // Input and output are the same buffer, so the kernel is run in
                                 // place.
                                 LateReverb(c.out(), c.out(), kFrame / 2, &net);
                                 return Codes{};
                               },
                           .expect = {},
                           .writes = ok ? kFrame : 0});
  }
  all.push_back(setup);

  Table late{"LateReverb", {}};
  const auto late_case = [](std::string args, int n, bool buf, bool para, bool set_up_para) {
    // The guard keeps INT_MIN from being doubled, which would overflow. The count is not narrowed
    // either: 32769 pairs must give 65538 values.
    const int values = n > 0 ? 2 * n : 0;
    return Case{.args = std::move(args),
                .out = buf ? values : kNull,
                .run =
                    [=](Call &c) {
                      sRevbPara net{};
                      if (set_up_para) Set_Late_Channel(&net, 3, 0);
                      // The record is set up even when it is withheld, so in the Para=NULL case
                      // the null pointer is the only thing wrong.
                      LateReverb(c.out(), c.out(), n, para ? &net : nullptr);
                      return Codes{};
                    },
                .expect = {},
                .writes = buf && para && set_up_para ? values : 0};
  };
  late.cases.push_back(late_case("buf=NULL", 64, false, true, true));
  late.cases.push_back(late_case("Para=NULL", 64, true, false, true));
  late.cases.push_back(late_case("a zeroed record, never set up", 64, true, true, false));
  for (int n : {INT_MIN, -1, 0, 1, 511, 16384, 32767, 32769}) {
    late.cases.push_back(late_case(arg("n", n) + " pairs", n, true, true, true));
  }
  all.push_back(late);
  return all;
}

// The module as loaded, before any Init: every call is refused.
std::vector<Table> before_init() {
  Table t{"every function but Init", {}};
  const struct {
    const char *args;
    std::function<int(Call &)> call;
  } calls[] = {
      {"OndravaREVERBInOutConfig(in, out)",
       [](Call &c) { return OndravaREVERBInOutConfig(c.in(), c.out()); }},
      {"OndravaREVERBSamplingRateConfig(0)",
       [](Call &) { return OndravaREVERBSamplingRateConfig(0); }},
      {"OndravaREVERBFrameLengthConfig(256)",
       [](Call &) { return OndravaREVERBFrameLengthConfig(kFrame); }},
      {"OndravaREVERBModeConfig(1)", [](Call &) { return OndravaREVERBModeConfig(1); }},
      {"OndravaREVERBConfigAll(in, out, 0, 256, 1)",
       [](Call &c) { return OndravaREVERBConfigAll(c.in(), c.out(), 0, kFrame, 1); }},
      {"OndravaREVERB_Exe()", [](Call &) { return OndravaREVERB_Exe(); }},
  };
  for (const auto &call : calls) {
    // Copied out of `calls`, which is gone by the time the returned cases run.
    const auto f = call.call;
    t.cases.push_back({.args = std::string(call.args) + " at load",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [f](Call &c) {
                             // The second code shows that the refused call left nothing behind
                             // that would let a frame through.
                             return Codes{f(c), OndravaREVERB_Exe()};
                           },
                       .expect = {-1, -1}});
  }
  return {t};
}

std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  struct Setting {
    int rate, mode;
  };
  // Mode 0 is left out, as it only copies.
  for (const Setting s : {Setting{0, 1}, Setting{1, 2}, Setting{5, 3}, Setting{3, 4}}) {
    all.push_back({.settings = arg("rate", s.rate) + ", " + arg("mode", s.mode),
                   .frame = 512,
                   .start =
                       [s](int16_t *in, int16_t *out) {
                         OndravaREVERBInit();
                         // The length given here must match `.frame`. The result isn't checked, so
                         // the settings above have to be valid ones.
                         OndravaREVERBConfigAll(in, out, int16_t(s.rate), 512, int16_t(s.mode));
                       },
                   .exe = OndravaREVERB_Exe});
  }
  return all;
}

// The walk's model: the stored settings, -1 until a valid one is taken.
class ReverbWalker : public Walker {
 public:
  void start(Walk &w) override {
    w.call("OndravaREVERBInit()", OndravaREVERBInit, 0);
    in_ = out_ = false;
    // Mirrors Init: with these at -1, exe_code refuses a frame until the three calls below have
    // filled them in again.
    len_ = rate_ = mode_ = -1;
    new_frame(w, kFrame);
    rate(w, 0);
    mode(w, 1);
  }

  void step(Walk &w) override {
    // The limits are cumulative, so the order of the branches matters. If the roll is even over 0
    // to 99, about 3% restart, 38% change a setting and 59% run a frame.
    const int roll = w.below(100);
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      new_frame(w, w.length(kFrame));
    } else if (roll < 18) {
      // The result tells which pointer was null: true for the input, false for the output. One is
      // always missing afterwards, so frames are refused until new buffers are configured or the
      // walk restarts.
      const bool in = w.null_buffer("OndravaREVERBInOutConfig", OndravaREVERBInOutConfig, 0);
      in_ = !in;
      out_ = in;
    } else if (roll < 26) {
      rate(w, narrow(w.code(6)));
    } else if (roll < 36) {
      mode(w, narrow(w.code(7)));
    } else if (roll < 41) {
      const int len = w.length(kFrame);
      const int16_t r = narrow(w.code(6)), m = narrow(w.code(7));
      // Must come before the call, whose lambda reads the new pointers from `w`.
      w.new_buffers(len);
      w.call(
          "OndravaREVERBConfigAll(in, out, " + std::to_string(r) + ", " +
              std::to_string(narrow(len)) + ", " + std::to_string(m) + ")",
          [&] { return OndravaREVERBConfigAll(w.in(), w.out(), r, narrow(len), m); },
          valid_rate(r) && valid_mode(m) ? 0 : -1);
      // Buffers and length are taken even when the call returns -1, and rate and mode are each
      // judged alone. With rate 7 and mode 3 the old rate stays while mode 3 is stored.
      in_ = out_ = true;
      len_ = narrow(len);
      if (valid_rate(r)) rate_ = r;
      if (valid_mode(m)) mode_ = m;
    } else {
      // Once start has run, rate_ and mode_ hold valid values, so a refusal here comes from a null
      // buffer or from a length under 2 outside mode 0.
      const int code = exe_code(in_ && out_, rate_, mode_, len_);
      w.frame("OndravaREVERB_Exe()", OndravaREVERB_Exe, code, exe_writes(code, len_), mode_ == 0);
    }
  }

 private:
  void new_frame(Walk &w, int len) {
    w.new_buffers(len);
    w.call(
        "OndravaREVERBInOutConfig(in, out)",
        [&] { return OndravaREVERBInOutConfig(w.in(), w.out()); }, 0);
    // Expected to return 0 for any length; a bad one shows up only through len_ when a frame is
    // predicted.
    w.call(
        "OndravaREVERBFrameLengthConfig(" + std::to_string(narrow(len)) + ")",
        [&] { return OndravaREVERBFrameLengthConfig(narrow(len)); }, 0);
    in_ = out_ = true;
    len_ = narrow(len);
  }
  void rate(Walk &w, int16_t code) {
    w.call(
        "OndravaREVERBSamplingRateConfig(" + std::to_string(code) + ")",
        [&] { return OndravaREVERBSamplingRateConfig(code); }, valid_rate(code) ? 0 : -1);
    // A refused code leaves the previous rate in the model, as it does in the module.
    if (valid_rate(code)) rate_ = code;
  }
  void mode(Walk &w, int16_t m) {
    w.call(
        "OndravaREVERBModeConfig(" + std::to_string(m) + ")",
        [&] { return OndravaREVERBModeConfig(m); }, valid_mode(m) ? 0 : -1);
    if (valid_mode(m)) mode_ = m;
  }

  // These must change in step with the calls made through `w`; a setting made without updating
  // them would make later frame predictions wrong.
  bool in_ = false, out_ = false;
  int16_t len_ = -1, rate_ = -1, mode_ = -1;
};

// Constructed during static initialization, which is what registers the family. before_init is
// handed over apart from `tables` because its cases hold only while no Init has run. Each walker
// is a new object, so no model state carries over from one to the next.
const Registrar kRegistered({.name = "Reverb",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<ReverbWalker>(); }});

}  // namespace
