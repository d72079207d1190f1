// Bass enhancement family: the module keeps its control block, refuses only
// a bad output mode and frames it cannot process, and halves the host's input
// in place when it processes; the mapping functions and kernels are exported
// too, on a caller's block. Settings are 16-bit parameters.
//
// The kernels' filter, envelope and integrator states persist for the life of
// the library and no call resets them, so a second run of the same frames
// never gives the same samples: the family has no in-place table (its own
// tests compare in place with separate buffers against a restatement).
#include <ondrava/OndravaBE.h>
#include <ondrava/OndravaBE_arm9e.h>
#include <ondrava/bass_enhancement_alg.h>

#include <climits>

#include "interface.h"

namespace {

using namespace iface;

// The default frame length of the cases. Being a constant that fits in 16 bits, it can go straight
// into the int16_t parameters, while the lengths taken from lists pass through narrow() first.
constexpr int kFrame = 256;
constexpr int kLimit = 32767;  // the frame length is a 16-bit parameter

// The cast turns negative modes into large values, so one comparison rejects both ends: -1 becomes
// 65535, which is above 2, and only 0, 1 and 2 pass.
bool valid_out_mode(int16_t m) { return static_cast<uint16_t>(m) <= 2; }
bool has_kernel(int16_t device) { return device >= 0 && device <= 2; }

// Init, buffers, length and rate, and the output mode: a mode other than 0
// is always a change here, so it takes its preset and maps the mixed set of
// its profile (after which every record is mapped for good).
void set_up(int16_t *in, int16_t *out, int16_t len, int16_t out_mode = 1) {
  // Init has to come first, because before it the configuration calls return -1 (see before_init).
  // Return codes are dropped here, so a set-up that failed shows up only in the code of the frame
  // that follows.
  OndravaBEInit();
  OndravaBEConfigALL(in, out, 1, len, 0);
  if (out_mode != 0) OndravaBEOutModeConfig(out_mode);
}

// What a frame of a set-up module does: code, values written, and whether it
// halves the input (every processed frame does, also one refused for a device
// mode without a kernel, after which the compressor still ran).
struct Frame {
  // For a frame refused for its device mode, code is -1 while writes is still the whole frame
  // length, so a caller must not take a non-zero code to mean an untouched output.
  int code, writes;
  bool copies, halves;
};
Frame exe_frame(bool buffers, int16_t len, int16_t out_mode, int16_t device) {
  // The order of these three tests matters. Missing buffers or a length below 1 refuse the frame
  // in every output mode, so a null buffer in mode 0 gives -1 and not a copy.
  if (!buffers || len < 1) return {-1, 0, false, false};
  // Mode 0 is decided before the device mode is looked at: exe_frame(true, 256, 0, 3) is a plain
  // copy with code 0, although device mode 3 has no kernel.
  if (out_mode == 0) return {0, len, true, false};
  // Here the device mode changes only the code. For example, exe_frame(true, 256, 1, 3) gives code
  // -1 with 256 values written and the input halved, and device mode 2 gives the same with code 0.
  return {has_kernel(device) ? 0 : -1, len, false, true};
}

// A module set up in output mode 1, then `change`, then a frame.
Case after(std::string args, const std::function<int(Call &)> &change, int code,
           Frame frame = {0, kFrame, false, true}) {
  // The case expects two codes in the order they are produced, first that of `change`, then that
  // of the frame. The frame's expectation defaults to a fully processed frame, so callers pass one
  // only when `change` alters the outcome.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [change](Call &c) {
                // `change` is captured by copy because the lambda is kept in the returned case and
                // runs after the reference parameter of after() has gone out of scope.
                set_up(c.in(), c.out(), kFrame);
                const int r = change(c);
                return Codes{r, OndravaBEExe()};
              },
          .expect = {code, frame.code},
          .writes = frame.writes,
          .copies = frame.copies,
          .halves = frame.halves};
}

using Kernel = void (*)(BEMemStruct *);
using Mapper = int (*)(BEMemStruct *);

// A block of the caller's mapped with every record, on the case's buffers.
BEMemStruct mapped_block(Call &c, int16_t len) {
  // Zeroing comes first so that a record the mapping does not fill stays a null pointer. Device
  // mode and profile must be set before the mapping call, which takes its choice from them, while
  // buffers, length and gain are only needed by the kernel.
  BEMemStruct b{};
  b.DeviceMode = 2;
  b.Profile = 1;
  mapCoeff44k_fixed(&b);
  b.InBuf = c.in();
  b.OutBuf = c.out();
  b.FrameLength = len;
  b.Gain = 25000;
  return b;
}

// `resonant` says whether this kernel reads the fstBpf coefficients and memory. It is false for
// the earphone kernel, which is expected to run without them, and true for the other two.
Table kernel_table(const char *name, Kernel k, bool resonant) {
  Table t{name, {}};
  // The kernels return nothing, so their cases expect an empty list of codes and are judged by the
  // number of values written. With a null block the call only has to return.
  t.cases.push_back({.args = "p=NULL",
                     .run =
                         [k](Call &) {
                           k(nullptr);
                           return Codes{};
                         },
                     .expect = {}});
  struct Gap {
    const char *args;
    void (*make)(BEMemStruct &);
    bool read;  // the kernel reads what the gap takes away
  };
  // Each entry takes one pointer out of an otherwise complete block, so a refusal can be traced to
  // that pointer alone. The functions are captureless lambdas, which convert to the plain function
  // pointer in Gap.
  const Gap gaps[] = {
      {"InBuf=NULL", [](BEMemStruct &b) { b.InBuf = nullptr; }, true},
      {"OutBuf=NULL", [](BEMemStruct &b) { b.OutBuf = nullptr; }, true},
      {"roughOnepoleLpfCoeff=NULL", [](BEMemStruct &b) { b.roughOnepoleLpfCoeff = nullptr; }, true},
      {"bassExtractingFilterMem=NULL", [](BEMemStruct &b) { b.bassExtractingFilterMem = nullptr; },
       true},
      {"fstBpfCoeff=NULL", [](BEMemStruct &b) { b.fstBpfCoeff = nullptr; }, resonant},
      {"fstBpfMem=NULL", [](BEMemStruct &b) { b.fstBpfMem = nullptr; }, resonant},
  };
  // A missing pointer that the kernel reads must leave the output unwritten, and one that it does
  // not read must change nothing. Without fstBpfMem the earphone kernel therefore still writes 256
  // values, and the mixed kernel writes none.
  for (const Gap &g : gaps) {
    t.cases.push_back({.args = std::string(g.args) + " in a mapped block",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [k, g](Call &c) {
                             // The gap is made after mapped_block() has filled everything in,
                             // since mapping or assigning the buffers later would put the pointer
                             // back. Both k and g are copied, because the array and the loop
                             // variable are gone when the case runs.
                             BEMemStruct b = mapped_block(c, kFrame);
                             g.make(b);
                             k(&b);
                             return Codes{};
                           },
                       .expect = {},
                       .writes = g.read ? 0 : kFrame});
  }
  // The buffers are sized from the full int, but the kernel sees only the 16-bit value. A length
  // of 65538 arrives as 2 and gives two values, and one of 40000 arrives as -25536 and gives none,
  // just like zero.
  for (int len : lengths(kLimit)) {
    const int16_t seen = narrow(len);
    t.cases.push_back({.args = arg16("FrameLength", len) + " in a mapped block",
                       .in = held(len),
                       .out = held(len),
                       .run =
                           [k, seen](Call &c) {
                             BEMemStruct b = mapped_block(c, seen);
                             k(&b);
                             return Codes{};
                           },
                       .expect = {},
                       .writes = seen > 0 ? seen : 0});
  }
  // In place at kernel level: mapped_block() first sets InBuf to the case's input, and the line
  // after it replaces that with the output buffer before the kernel runs. The case therefore asks
  // for no input buffer.
  t.cases.push_back({.args = "InBuf=OutBuf",
                     .out = kFrame,
                     .run =
                         [k](Call &c) {
                           BEMemStruct b = mapped_block(c, kFrame);
                           b.InBuf = c.out();
                           k(&b);
                           return Codes{};
                         },
                     .expect = {},
                     .writes = kFrame});
  return t;
}

// A mapping function on a zeroed block of the caller's, then the kernel of
// the block's device mode (the earphone kernel for an unknown one), which
// runs only if the mapping gave it every record it reads.
Table mapper_table(const char *name, Mapper map, bool mixed) {
  // `mixed` says whether this rate has a set for device mode 2. Only the 44k and 48k mappers are
  // entered with true, so for the others the mixed settings must leave the kernel with nothing to
  // run on.
  Table t{name, {}};
  t.cases.push_back({.args = "pParameter=NULL",
                     .run = [map](Call &) { return Codes{map(nullptr)}; },
                     .expect = {-1}});
  // Indexed by device mode, so the order must stay earphone, micro speaker, mixed.
  const Kernel kernels[] = {OndravaBEearphoneExe, OndravaBEMicroSpkExe, OndravaBEMixedExe};
  struct Setting {
    int16_t device, profile;
  };
  // The pairs sit on both sides of each limit: profile 3 is the last for device mode 0 and 4 is
  // one too many, while device mode 2 takes 4 and stops at 5. Negative and extreme values cover
  // the unknown modes.
  for (const Setting s :
       {Setting{0, 0}, Setting{0, 3}, Setting{0, 4}, Setting{1, 2}, Setting{1, -1}, Setting{2, 4},
        Setting{2, 5}, Setting{3, 0}, Setting{-1, 1}, Setting{INT16_MIN, INT16_MAX}}) {
    const bool known = has_kernel(s.device);
    const int profiles = s.device == 2 ? 5 : 4;
    // All conditions must hold for output to appear. Setting{2, 4} runs with the 44k mapper
    // because 4 is below 5 and the rate has a mixed set. With the 32k mapper the same setting
    // writes nothing.
    const bool runs = known && s.profile >= 0 && s.profile < profiles && (s.device != 2 || mixed);
    t.cases.push_back({.args = arg("DeviceMode", s.device) + ", " + arg("Profile", s.profile) +
                               " on a zeroed block, then its kernel",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [=](Call &c) {
                             // The block must start zeroed: when the mapping chooses nothing, the
                             // record pointers stay null and the kernel declines to run. Stray
                             // values there would be followed as addresses.
                             BEMemStruct b{};
                             b.DeviceMode = s.device;
                             b.Profile = s.profile;
                             const int r = map(&b);
                             b.InBuf = c.in();
                             b.OutBuf = c.out();
                             b.FrameLength = kFrame;
                             // An unknown device mode would index outside the array, so it falls
                             // back to entry 0.
                             kernels[known ? s.device : 0](&b);
                             // The mapper's code is 0 for any block that is not null, even when no
                             // record was chosen. Only the count of written values tells a useful
                             // mapping from an empty one.
                             return Codes{r};
                           },
                       .expect = {0},
                       .writes = runs ? kFrame : 0});
  }
  return t;
}

std::vector<Table> tables() {
  std::vector<Table> all;

  all.push_back({"OndravaBEInit",
                 {after(
                     "twice: the settings and the mapping stay, the compressor has no buffer",
                     [](Call &) { return OndravaBEInit() + OndravaBEInit(); }, 0)}});

  // Null buffers are accepted when they are set and refused only by the frame, hence code 0
  // followed by -1. In the aliased case the module is handed the output buffer twice and never
  // processes the case's own input, so `halves` is false there.
  all.push_back(
      {"OndravaBEInOutBufConfig",
       {after("InBuf=NULL", [](Call &c) { return OndravaBEInOutBufConfig(nullptr, c.out()); }, 0,
              {-1, 0, false, false}),
        after("OutBuf=NULL", [](Call &c) { return OndravaBEInOutBufConfig(c.in(), nullptr); }, 0,
              {-1, 0, false, false}),
        after("InBuf=OutBuf", [](Call &c) { return OndravaBEInOutBufConfig(c.out(), c.out()); }, 0,
              {0, kFrame, false, false})}});

  // Settings that no function checks: every value is stored, and the frame
  // that follows is processed.
  struct Unchecked {
    const char *function;
    int (*call)(int16_t);
  };
  for (const Unchecked &u : {Unchecked{"OndravaBESamplingRateConfig", OndravaBESamplingRateConfig},
                             Unchecked{"OndravaBEProfileConfig", OndravaBEProfileConfig},
                             Unchecked{"OndravaBEInputGainConfig", OndravaBEInputGainConfig},
                             Unchecked{"OndravaBEGainConfig", OndravaBEGainConfig}}) {
    Table t{u.function, {}};
    // The list mixes small values around the table limits with ones that change when narrowed:
    // 65536 + 3 arrives as 3, INT_MIN as 0 and INT_MAX as -1. Whatever arrives, the records mapped
    // by set_up() keep the frame working.
    for (int v : {0, 1, 2, 4, 5, 6, 7, -1, 25000, 32767, 65536 + 3, INT_MIN, INT_MAX}) {
      const auto call = u.call;
      t.cases.push_back(after(
          arg16("value", v) + ", then OndravaBECoeffConfig and a frame",
          [call, v](Call &) { return call(narrow(v)) + OndravaBECoeffConfig(); }, 0));
    }
    all.push_back(t);
  }

  Table length{"OndravaBEFrameLengthConfig", {}};
  // Setting a length always succeeds, and a bad one is refused by the frame. The expectations use
  // output mode 1 and device mode 2, which is the state set_up() leaves behind.
  for (int len : lengths(kLimit)) {
    const int16_t seen = narrow(len);
    length.cases.push_back({.args = arg16("FrameLength", len) + ", then a frame",
                            .in = held(len),
                            .out = held(len),
                            .run =
                                [seen](Call &c) {
                                  // The module is set up for 256 samples although the case's
                                  // buffers may be shorter. No frame runs until the tested length
                                  // has replaced that one, so the order of these calls keeps the
                                  // access within the buffers.
                                  set_up(c.in(), c.out(), kFrame);
                                  return Codes{OndravaBEFrameLengthConfig(seen), OndravaBEExe()};
                                },
                            .expect = {0, exe_frame(true, seen, 1, 2).code},
                            .writes = exe_frame(true, seen, 1, 2).writes,
                            .halves = true});
  }
  all.push_back(length);

  Table device{"OndravaBEDeviceModeConfig", {}};
  // Device modes are stored unchecked, so the setting returns 0 even for 3 or -1, and the frame
  // then answers -1. After narrowing, 65536 + 1 is mode 1 and INT_MIN is mode 0, and both have a
  // kernel.
  for (int d : {0, 1, 2, 3, -1, 65536 + 1, INT16_MAX, INT_MIN}) {
    const int16_t seen = narrow(d);
    device.cases.push_back(after(
        arg16("DeviceMode", d) + ", then a frame on the filters chosen before",
        [seen](Call &) { return OndravaBEDeviceModeConfig(seen); }, 0,
        exe_frame(true, kFrame, 1, seen)));
    // The same modes with a new mapping in between. The mapping also returns 0 for a mode without
    // a kernel, so the expected frame is the same as above.
    device.cases.push_back(after(
        arg16("DeviceMode", d) + ", then OndravaBECoeffConfig and a frame",
        [seen](Call &) { return OndravaBEDeviceModeConfig(seen) + OndravaBECoeffConfig(); }, 0,
        exe_frame(true, kFrame, 1, seen)));
  }
  all.push_back(device);

  Table coeff{"OndravaBECoeffConfig", {}};
  // Profiles 0 and 3 lie inside the earphone tables, 4 and 9 outside. All four expect a processed
  // frame, because a mapping that chooses nothing leaves the earlier records in place. The
  // load-time table shows the opposite result when there are none yet.
  for (int p : {0, 3, 4, 9}) {
    coeff.cases.push_back(after(
        "earphone, " + arg("Profile", p) + ", then a frame",
        [p](Call &) {
          OndravaBEDeviceModeConfig(0);
          OndravaBEProfileConfig(int16_t(p));
          return OndravaBECoeffConfig();
        },
        0));
  }
  all.push_back(coeff);

  Table out_mode{"OndravaBEOutModeConfig", {}};
  for (int m : {0, 1, 2, 3, -1, 65535, 65536 + 2, INT16_MAX, INT16_MIN, INT_MIN, INT_MAX}) {
    const int16_t seen = narrow(m);
    const bool ok = valid_out_mode(seen);
    // A refused mode must leave mode 1 in force, so the frame is predicted from mode 1 and not
    // from the rejected value. After narrowing, 65535 is -1 and refused, 65536 + 2 is mode 2, and
    // INT_MIN is mode 0 and copies.
    out_mode.cases.push_back(after(
        arg16("OutMode", m) + " after mode 1, then a frame",
        [seen](Call &) { return OndravaBEOutModeConfig(seen); }, ok ? 0 : -1,
        exe_frame(true, kFrame, ok ? seen : int16_t{1}, 2)));
  }
  all.push_back(out_mode);

  Table config{"OndravaBEConfigALL", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    int rate, len, mode;
  };
  const AllCase alls[] = {
      {"all valid", true, true, 1, kFrame, 2},
      {"OutMode=7 (mode 1 stays)", true, true, 1, kFrame, 7},
      {"OutMode=-1 (mode 1 stays)", true, true, 0, kFrame, -1},
      {"OutMode=0", true, true, 1, kFrame, 0},
      {"SampleRate=9", true, true, 9, kFrame, 2},
      {"InBuf=NULL", false, true, 1, kFrame, 2},
      {"OutBuf=NULL", true, false, 1, kFrame, 0},
      {"FrameLength=1", true, true, 1, 1, 2},
      {"FrameLength=0", true, true, 1, 0, 0},
      {"FrameLength=32767", true, true, 6, 32767, 1},
      {"FrameLength=65538 (2 as short)", true, true, 1, 65538, 1},
  };
  for (const AllCase &a : alls) {
    // Unlike OndravaBEOutModeConfig, this call returns 0 even with an invalid output mode, a null
    // buffer or a zero length. The bad mode is ignored and the old one stays, and the other faults
    // come out in the frame's code.
    const int16_t m = narrow(a.mode), len = narrow(a.len);
    const Frame f = exe_frame(a.in && a.out, len, valid_out_mode(m) ? m : int16_t{1}, 2);
    config.cases.push_back({.args = std::string(a.args) + " in output mode 1, then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a, m, len](Call &c) {
                                  set_up(c.in(), c.out(), kFrame);
                                  return Codes{OndravaBEConfigALL(a.in ? c.in() : nullptr,
                                                                  a.out ? c.out() : nullptr,
                                                                  narrow(a.rate), len, m),
                                               OndravaBEExe()};
                                },
                            .expect = {0, f.code},
                            .writes = f.writes,
                            .copies = f.copies,
                            .halves = f.halves});
  }
  all.push_back(config);

  Table exe{"OndravaBEExe", {}};
  for (int m : {0, 1, 2}) {
    for (int len : lengths(kLimit)) {
      const int16_t seen = narrow(len);
      // set_up() maps for device mode 2 when the mode is 1 or 2, and mode 0 does not consult the
      // device mode, so passing 2 here is right for all three modes.
      const Frame f = exe_frame(true, seen, int16_t(m), 2);
      exe.cases.push_back({.args = arg("OutMode", m) + ", " + arg16("FrameLength", len),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [m, seen](Call &c) {
                                 set_up(c.in(), c.out(), seen, int16_t(m));
                                 return Codes{OndravaBEExe()};
                               },
                           .expect = {f.code},
                           .writes = f.writes,
                           .copies = f.copies,
                           .halves = f.halves});
    }
  }
  all.push_back(exe);

  all.push_back(mapper_table("mapCoeff44k_fixed", mapCoeff44k_fixed, true));
  all.push_back(mapper_table("mapCoeff48k_fixed", mapCoeff48k_fixed, true));
  all.push_back(mapper_table("mapCoeff32k_fixed", mapCoeff32k_fixed, false));
  all.push_back(mapper_table("mapCoeff24k_fixed", mapCoeff24k_fixed, false));
  all.push_back(mapper_table("mapCoeff22k_fixed", mapCoeff22k_fixed, false));
  all.push_back(mapper_table("mapCoeff16k_fixed", mapCoeff16k_fixed, false));
  all.push_back(kernel_table("OndravaBEearphoneExe", OndravaBEearphoneExe, false));
  all.push_back(kernel_table("OndravaBEMicroSpkExe", OndravaBEMicroSpkExe, true));
  all.push_back(kernel_table("OndravaBEMixedExe", OndravaBEMixedExe, true));
  return all;
}

// The module as loaded: every call but Init is refused; after Init the
// output mode is still unset, so frames are processed, but no filters have
// been chosen; a first mapping with a profile outside the tables chooses none.
std::vector<Table> before_init() {
  // The order of the cases in this table is part of the test. They share one module, and the
  // refusals at the top can only be seen until the first Init, after which that state does not
  // come back.
  Table t{"at load", {}};
  const struct {
    const char *args;
    std::function<int(Call &)> call;
  } calls[] = {
      {"OndravaBEInOutBufConfig(in, out)",
       [](Call &c) { return OndravaBEInOutBufConfig(c.in(), c.out()); }},
      {"OndravaBESamplingRateConfig(1)", [](Call &) { return OndravaBESamplingRateConfig(1); }},
      {"OndravaBEFrameLengthConfig(256)",
       [](Call &) { return OndravaBEFrameLengthConfig(kFrame); }},
      {"OndravaBEDeviceModeConfig(0)", [](Call &) { return OndravaBEDeviceModeConfig(0); }},
      {"OndravaBEProfileConfig(1)", [](Call &) { return OndravaBEProfileConfig(1); }},
      {"OndravaBEInputGainConfig(1)", [](Call &) { return OndravaBEInputGainConfig(1); }},
      {"OndravaBEGainConfig(1)", [](Call &) { return OndravaBEGainConfig(1); }},
      {"OndravaBECoeffConfig()", [](Call &) { return OndravaBECoeffConfig(); }},
      {"OndravaBEOutModeConfig(1)", [](Call &) { return OndravaBEOutModeConfig(1); }},
      {"OndravaBEConfigALL(in, out, 1, 256, 1)",
       [](Call &c) { return OndravaBEConfigALL(c.in(), c.out(), 1, kFrame, 1); }},
  };
  for (const auto &call : calls) {
    const auto f = call.call;
    t.cases.push_back({.args = std::string(call.args) + " before Init, then a frame",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [f](Call &c) {
                             // The elements of a braced list are evaluated from left to right, so
                             // the refused call runs before the frame. Both must give -1.
                             return Codes{f(c), OndravaBEExe()};
                           },
                       .expect = {-1, -1}});
  }
  const auto configured = [](Call &c) {
    return OndravaBEInit() + OndravaBEInOutBufConfig(c.in(), c.out()) +
           OndravaBEFrameLengthConfig(kFrame) + OndravaBESamplingRateConfig(1);
  };
  t.cases.push_back({.args = "Init and a frame, no output mode and no mapping",
                     .in = kFrame,
                     .out = kFrame,
                     .run =
                         [configured](Call &c) {
                           return Codes{configured(c), OndravaBEExe()};
                         },
                     .expect = {0, -1}});
  // This has to stay ahead of the OutMode=1 case. That one maps records which then remain, and a
  // profile outside the tables would no longer leave the module without filters. Here the mapping
  // reports 0 and only the frame fails.
  t.cases.push_back({.args = "Profile=7, OndravaBECoeffConfig, then a frame",
                     .in = kFrame,
                     .out = kFrame,
                     .run =
                         [configured](Call &c) {
                           return Codes{
                               configured(c) + OndravaBEProfileConfig(7) + OndravaBECoeffConfig(),
                               OndravaBEExe()};
                         },
                     .expect = {0, -1}});
  // Choosing mode 1 is enough to make frames work without a separate OndravaBECoeffConfig, because
  // the change of mode does the mapping. Profile 7 from the case before does not get in the way,
  // since the preset replaces it.
  t.cases.push_back({.args = "OutMode=1, then a frame",
                     .in = kFrame,
                     .out = kFrame,
                     .run =
                         [configured](Call &c) {
                           return Codes{configured(c) + OndravaBEOutModeConfig(1), OndravaBEExe()};
                         },
                     .expect = {0, 0},
                     .writes = kFrame,
                     .halves = true});
  return {t};
}

// The walk's model: the buffers, length, output mode and device mode the
// module holds; every record is mapped once start() has run.
class BassWalker : public Walker {
 public:
  void start(Walk &w) override {
    // step() also calls start() in mid-walk, when the module may hold any mode. Passing through
    // mode 0 makes the following mode 1 a real change, so the preset and the model's device mode 2
    // apply whatever came before.
    w.call("OndravaBEInit()", OndravaBEInit, 0);
    device_ = 2;
    new_frame(w, kFrame);
    w.call(
        "OndravaBESamplingRateConfig(1)", [] { return OndravaBESamplingRateConfig(1); }, 0);
    out_mode(w, 0);
    out_mode(w, 1);  // a change: the 60 set is mapped
  }

  void step(Walk &w) override {
    // Rolls from 50 up, half of the steps, run a frame; the rest change one part of the state.
    // Profile, gain and rate are called but not modelled, because no value of theirs alters a
    // frame's code or count.
    const int roll = w.below(100);
    if (roll < 2) {
      start(w);
    } else if (roll < 12) {
      new_frame(w, w.length(kLimit));
    } else if (roll < 15) {
      // Exactly one of the two flags ends up false. Frames are then expected to fail until new
      // buffers are given by new_frame(), OndravaBEConfigALL or a restart.
      const bool in = w.null_buffer("OndravaBEInOutBufConfig", OndravaBEInOutBufConfig, 0);
      in_ = !in;
      out_ = in;
    } else if (roll < 22) {
      out_mode(w, narrow(w.code(3)));
    } else if (roll < 30) {
      // Now and then a device mode without a kernel.
      const int16_t d = narrow(w.chance(85) ? w.below(3) : w.code(3));
      w.call(
          "OndravaBEDeviceModeConfig(" + std::to_string(d) + ")",
          [d] { return OndravaBEDeviceModeConfig(d); }, 0);
      // The model stores the value unchecked, as the module does. With a mode such as 3 the next
      // frame fails in output modes 1 and 2, but still copies in mode 0.
      device_ = d;
    } else if (roll < 36) {
      const int16_t p = narrow(w.code(5));
      w.call(
          "OndravaBEProfileConfig(" + std::to_string(p) + ")",
          [p] { return OndravaBEProfileConfig(p); }, 0);
    } else if (roll < 42) {
      w.call("OndravaBECoeffConfig()", OndravaBECoeffConfig, 0);
    } else if (roll < 46) {
      const int16_t g = narrow(w.below(65536));
      w.call(
          "OndravaBEGainConfig(" + std::to_string(g) + ")", [g] { return OndravaBEGainConfig(g); },
          0);
    } else if (roll < 50) {
      const int len = w.length(kLimit);
      const int16_t r = narrow(w.code(7)), m = narrow(w.code(3));
      // Fresh buffers of the right size must exist before the call, whose arguments are read from
      // the walk. The expected code is 0 even when m is invalid, and take_out_mode() then leaves
      // the modelled mode as it was.
      w.new_buffers(len);
      w.call(
          "OndravaBEConfigALL(in, out, " + std::to_string(r) + ", " + std::to_string(narrow(len)) +
              ", " + std::to_string(m) + ")",
          [&] { return OndravaBEConfigALL(w.in(), w.out(), r, narrow(len), m); }, 0);
      in_ = out_ = true;
      len_ = narrow(len);
      take_out_mode(m);
    } else {
      frame(w);
    }
  }

 private:
  void frame(Walk &w) {
    const Frame f = exe_frame(in_ && out_, len_, mode_, device_);
    // Complete frames and frames that write nothing can be checked in full. What remains is code
    // -1 with a positive count, such as 256 samples in mode 1 with device mode 3.
    if (f.code == 0 || f.writes == 0) {
      w.frame("OndravaBEExe()", OndravaBEExe, f.code, f.writes, f.copies, f.halves);
      return;
    }
    // Refused for its device mode after the compressor ran: only the code
    // is checked, and the host starts over with fresh buffers.
    w.call("OndravaBEExe() with a device mode without a kernel", OndravaBEExe, f.code);
    new_frame(w, len_);
  }
  void new_frame(Walk &w, int len) {
    // The buffers are replaced first, so that w.in() and w.out() already name the new pair when
    // the module is pointed at it. Both calls are needed before the next frame, or the module
    // would keep the old length with the new buffers.
    w.new_buffers(len);
    w.call(
        "OndravaBEInOutBufConfig(in, out)",
        [&] { return OndravaBEInOutBufConfig(w.in(), w.out()); }, 0);
    w.call(
        "OndravaBEFrameLengthConfig(" + std::to_string(narrow(len)) + ")",
        [&] { return OndravaBEFrameLengthConfig(narrow(len)); }, 0);
    in_ = out_ = true;
    len_ = narrow(len);
  }
  void out_mode(Walk &w, int16_t m) {
    w.call(
        "OndravaBEOutModeConfig(" + std::to_string(m) + ")",
        [m] { return OndravaBEOutModeConfig(m); }, valid_out_mode(m) ? 0 : -1);
    take_out_mode(m);
  }
  // A valid new mode is its preset: modes 1 and 2 select the mixed device mode.
  void take_out_mode(int16_t m) {
    // Choosing the mode already in force does nothing, so a device mode set by hand survives it.
    // From mode 1 with device mode 0, choosing 1 again keeps 0, choosing 2 brings back 2, and
    // choosing mode 0 keeps 0.
    if (!valid_out_mode(m) || m == mode_) return;
    mode_ = m;
    if (m != 0) device_ = 2;
  }

  bool in_ = false, out_ = false;
  // The initial mode -1 equals no valid mode, so the first mode chosen in start() counts as a
  // change.
  int16_t len_ = 0, mode_ = -1, device_ = 2;
};

// The load-time cases are handed over apart from the ordinary tables because nearly every case
// there calls Init, which would end the state they depend on.
const Registrar kRegistered({.name = "Bass",
                             .tables = tables,
                             .before_init = before_init,
                             .walker = [] { return std::make_unique<BassWalker>(); }});

}  // namespace
