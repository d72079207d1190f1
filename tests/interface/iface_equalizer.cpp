// Equalizer family: the host's block goes to every call, but frames run from
// the module's own copy of the settings.
#include <ondrava/eq8_arm9e.h>
#include <ondrava/ondrava_mod.h>
#include <ondrava/ondravaeq8.h>

#include <array>
#include <cstring>

#include "interface.h"

namespace {

using namespace iface;

constexpr int kFrame = 256;
using Gains = std::array<int16_t, 8>;
// All within -6..6, with both ends present. set_up passes them with any mode, though mode 15 is
// the one that cannot do without them.
const Gains kUserGains = {3, -2, 0, 1, 6, -6, 2, 1};

// Init and the single setters, as a host configures the module.
void set_up(EQMemStruct &b, int16_t *in, int16_t *out, int len, int mode = 3, int rate = 0) {
  // Init comes first because it puts length, rate, mode and buffers back to unset and would undo
  // setters called before it. The codes are dropped here; a setter that fails shows up as a wrong
  // code from the frame that follows.
  OndravaMp3EQInit(&b);
  OndravaMp3EQConfigInBuf(&b, in);
  OndravaMp3EQConfigOutBuf(&b, out);
  OndravaMp3EQConfigPCMNum(&b, len);
  OndravaMp3EQConfigSampleRate(&b, rate);
  OndravaMp3EQConfigModeOutput(&b, 1);
  OndravaMp3EQConfigMode(&b, mode, kUserGains.data());
}

// A configured module's frame of `len` values.
int exe_code(int len) {
  return len <= 0 ? ONDRAVA_EQ_ERR_FRAME_LENGTH
                  : (len > ONDRAVA_EQ_MAX_FRAME_LENGTH ? ONDRAVA_EQ_ERR_FRAME_TOO_LONG : 0);
}

Case null_block(const std::function<int()> &call) {
  return {.args = "EQMem=NULL", .run = [call](Call &) { return Codes{call()}; }, .expect = {-1}};
}

// A configured module, then `change` (its own code), then a frame.
Case after(std::string args, const std::function<int(EQMemStruct &, Call &)> &change, int exe = 0,
           bool copies = false) {
  // The expected codes are 0 for change, then exe for the frame. A setter that is itself meant to
  // fail needs its expect replaced afterwards, as the Mode cases do. copies marks frames whose
  // output should equal the input.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [change](Call &c) {
                EQMemStruct b{};
                set_up(b, c.in(), c.out(), kFrame);
                const int r = change(b, c);
                return Codes{r, OndravaMp3EQExe(&b)};
              },
          .expect = {0, exe},
          .writes = exe == 0 ? kFrame : 0,
          .copies = copies};
}

// ModCoeff with tables of exactly 200 records each, one of them maybe null.
int mod_coeff(const EQMemStruct *m, bool state, int null_table = -1) {
  // The index is the table's position in ModCoeff's argument list after the state, so null_table =
  // 2 leaves out the third table and -1 leaves out none. The vectors own the records until the
  // call returns.
  std::vector<std::vector<sEqFilterCoefficients_fixed>> t(
      12, std::vector<sEqFilterCoefficients_fixed>(200));
  const sEqFilterCoefficients_fixed *p[12];
  for (int i = 0; i < 12; ++i) p[i] = i == null_table ? nullptr : t[size_t(i)].data();
  EQintStruct s{};
  return ModCoeff(m, state ? &s : nullptr, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                  p[9], p[10], p[11]);
}

EQMemStruct settings(int rate, int mode, int16_t gain = 0, int band = 0) {
  EQMemStruct m{};
  m.EQSampleRate = rate;
  m.EQMode = mode;
  m.EQInfo[band] = gain;
  return m;
}

std::vector<Table> tables() {
  std::vector<Table> all;

  Table init{"OndravaMp3EQInit", {null_block([] { return OndravaMp3EQInit(nullptr); })}};
  init.cases.push_back({.args = "a block of garbage, then the setters and a frame",
                        .in = kFrame,
                        .out = kFrame,
                        .run =
                            [](Call &c) {
                              // Filled with 0xA5 before Init, so the sequence has to work whatever
                              // the block held; a zeroed block would hide a member that Init and
                              // the setters leave unset.
                              EQMemStruct b;
                              std::memset(&b, 0xA5, sizeof b);
                              set_up(b, c.in(), c.out(), kFrame);
                              return Codes{OndravaMp3EQExe(&b)};
                            },
                        .expect = {0},
                        .writes = kFrame});
  all.push_back(init);

  Table inbuf{"OndravaMp3EQConfigInBuf",
              {null_block([] { return OndravaMp3EQConfigInBuf(nullptr, nullptr); })}};
  // The setter accepts NULL and returns 0; the missing buffer is reported by the frame.
  inbuf.cases.push_back(after(
      "pinbuf=NULL, then a frame",
      [](EQMemStruct &b, Call &) { return OndravaMp3EQConfigInBuf(&b, nullptr); },
      ONDRAVA_EQ_ERR_NULL_BUFFER));
  all.push_back(inbuf);

  Table outbuf{"OndravaMp3EQConfigOutBuf",
               {null_block([] { return OndravaMp3EQConfigOutBuf(nullptr, nullptr); })}};
  // The input from set_up is still in place, so one missing buffer must be enough for the error.
  outbuf.cases.push_back(after(
      "poutbuf=NULL, then a frame",
      [](EQMemStruct &b, Call &) { return OndravaMp3EQConfigOutBuf(&b, nullptr); },
      ONDRAVA_EQ_ERR_NULL_BUFFER));
  all.push_back(outbuf);

  Table pcm{"OndravaMp3EQConfigPCMNum",
            {null_block([] { return OndravaMp3EQConfigPCMNum(nullptr, kFrame); })}};
  for (int len : lengths(ONDRAVA_EQ_MAX_FRAME_LENGTH)) {
    const int code = exe_code(len);
    pcm.cases.push_back({.args = arg("PCMNum", len) + ", then a frame",
                         .in = held(len),
                         .out = held(len),
                         .run =
                             [len](Call &c) {
                               EQMemStruct b{};
                               // kFrame is a first length that the setter under test replaces
                               // before a frame runs, so no frame uses it on buffers sized for
                               // len.
                               set_up(b, c.in(), c.out(), kFrame);
                               // The elements of a braced list are evaluated left to right, so the
                               // setter runs before the frame.
                               return Codes{OndravaMp3EQConfigPCMNum(&b, len), OndravaMp3EQExe(&b)};
                             },
                         .expect = {0, code},
                         .writes = code == 0 ? len : 0});
  }
  all.push_back(pcm);

  Table rate{"OndravaMp3EQConfigSampleRate",
             {null_block([] { return OndravaMp3EQConfigSampleRate(nullptr, 0); })}};
  std::vector<int> rates = {0, 1, 2, 3, 4, 5, 6, INT_MIN};
  for (int code : bad_codes(7, 3)) rates.push_back(code);
  for (int code : rates) {
    // The setter returns 0 for any code and the frame judges it: 0 to 6 run, -1 is the unset value
    // and reports no rate, and others such as 7 or INT_MIN report a bad rate.
    const int exe =
        code == -1 ? ONDRAVA_EQ_ERR_NO_RATE : (code >= 0 && code <= 6 ? 0 : ONDRAVA_EQ_ERR_RATE);
    rate.cases.push_back(after(
        arg("sampleRate", code) + ", then a frame",
        [code](EQMemStruct &b, Call &) { return OndravaMp3EQConfigSampleRate(&b, code); }, exe));
  }
  all.push_back(rate);

  Table path{"OndravaMp3EQConfigModeOutput",
             {null_block([] { return OndravaMp3EQConfigModeOutput(nullptr, 1); })}};
  // Any value is taken and the frame runs all the same. 65536 + 1 is a value that would equal 1 if
  // it were cut to 16 bits.
  for (int v : {-1, 0, 2, 65536 + 1, INT_MAX, INT_MIN}) {
    path.cases.push_back(
        after(arg("ModeOutput", v) + ", then a frame",
              [v](EQMemStruct &b, Call &) { return OndravaMp3EQConfigModeOutput(&b, v); }));
  }
  all.push_back(path);

  Table maxmode{"OndravaMp3EQConfigMaxMode",
                {null_block([] { return OndravaMp3EQConfigMaxMode(nullptr, 1); })}};
  for (int v : {INT_MIN, -1, INT_MAX}) {
    maxmode.cases.push_back(
        after(arg("MaxMode", v) + ", then a frame",
              [v](EQMemStruct &b, Call &) { return OndravaMp3EQConfigMaxMode(&b, v); }));
  }
  all.push_back(maxmode);

  Table mode{"OndravaMp3EQConfigMode",
             {null_block([] { return OndravaMp3EQConfigMode(nullptr, 3, nullptr); })}};
  for (int m = 0; m <= 15; ++m) {
    // c.readonly(8) supplies eight gains, so reading a ninth leaves the memory given. Among these
    // modes, 0 is the one whose frame is a copy of the input.
    mode.cases.push_back(after(
        arg("Mode", m) + " (eight gains of any value), then a frame",
        [m](EQMemStruct &b, Call &c) { return OndravaMp3EQConfigMode(&b, m, c.readonly(8)); }, 0,
        m == 0));
  }
  std::vector<int> bad_modes = bad_codes(16, 3);
  bad_modes.push_back(INT_MIN);
  for (int m : bad_modes) {
    mode.cases.push_back(after(
        arg("Mode", m) + ", then a frame (the mode before stays)",
        [m](EQMemStruct &b, Call &) { return OndravaMp3EQConfigMode(&b, m, kUserGains.data()); }));
    // after put 0 as the first code, but the refused mode returns -1. The second code stays 0 and
    // the frame is written in full, because mode 3 from set_up is still in force.
    mode.cases.back().expect = {-1, 0};
  }
  // Mode 15 takes its gains from the caller, so NULL is refused here, while mode 3 accepts it in
  // the Exe cases below.
  mode.cases.push_back(
      after("Mode=15, EQ_info=NULL, then a frame (the mode before stays)",
            [](EQMemStruct &b, Call &) { return OndravaMp3EQConfigMode(&b, 15, nullptr); }));
  mode.cases.back().expect = {-1, 0};
  mode.cases.push_back(
      after("Mode=15, gains far outside -6..6, then a frame", [](EQMemStruct &b, Call &) {
        // ModCoeff called directly refuses a gain of 13, whereas through the setter these values
        // must give 0 and a full frame.
        const Gains g = {INT16_MIN, INT16_MAX, 13, -13, 100, -100, 7, -7};
        return OndravaMp3EQConfigMode(&b, 15, g.data());
      }));
  mode.cases.push_back(after(
      "Mode=15, all gains 0, then a frame (a copy)",
      [](EQMemStruct &b, Call &) {
        const Gains g{};
        return OndravaMp3EQConfigMode(&b, 15, g.data());
      },
      0, true));
  all.push_back(mode);

  Table config{"OndravaMp3EQConfigAll", {null_block([] {
                 return OndravaMp3EQConfigAll(nullptr, nullptr, nullptr, kFrame, 0, 3, 1, 0,
                                              nullptr);
               })}};
  // One row per call of OndravaMp3EQConfigAll. buffers and gains pass NULL when false, and exe is
  // the code of the frame; the call itself is expected to return 0 in all rows, bad values
  // included.
  struct AllCase {
    const char *args;
    bool buffers;
    int len, rate, mode;
    bool gains;
    int exe;
  };
  // Both bad modes end in ONDRAVA_EQ_ERR_MODE instead of falling back, because after Init there is
  // no earlier mode to keep.
  const AllCase alls[] = {
      {"all valid", true, kFrame, 0, 3, true, 0},
      {"EQ_mode=16", true, kFrame, 0, 16, true, ONDRAVA_EQ_ERR_MODE},
      {"EQ_mode=15, EQ_info=NULL", true, kFrame, 0, 15, false, ONDRAVA_EQ_ERR_MODE},
      {"sampleRate=7", true, kFrame, 7, 3, true, ONDRAVA_EQ_ERR_RATE},
      {"sampleRate=65536", true, kFrame, 65536, 3, true, ONDRAVA_EQ_ERR_RATE},
      {"len=0", true, 0, 0, 3, true, ONDRAVA_EQ_ERR_FRAME_LENGTH},
      {"len=32768", true, 32768, 0, 3, true, ONDRAVA_EQ_ERR_FRAME_TOO_LONG},
      {"pinbuf=poutbuf=NULL", false, kFrame, 0, 3, true, ONDRAVA_EQ_ERR_NULL_BUFFER},
  };
  for (const AllCase &a : alls) {
    config.cases.push_back({.args = std::string(a.args) + " after Init, then a frame",
                            .in = held(a.len),
                            .out = held(a.len),
                            .run =
                                [a](Call &c) {
                                  EQMemStruct b{};
                                  OndravaMp3EQInit(&b);
                                  const int r = OndravaMp3EQConfigAll(
                                      &b, a.buffers ? c.in() : nullptr,
                                      a.buffers ? c.out() : nullptr, a.len, a.rate, a.mode, 1, 0,
                                      a.gains ? kUserGains.data() : nullptr);
                                  return Codes{r, OndravaMp3EQExe(&b)};
                                },
                            .expect = {0, a.exe},
                            .writes = a.exe == 0 ? a.len : 0});
  }
  all.push_back(config);

  Table exe{"OndravaMp3EQExe", {null_block([] { return OndravaMp3EQExe(nullptr); })}};
  // Before configuration, one setter more each time.
  const int before[] = {ONDRAVA_EQ_ERR_FRAME_LENGTH, ONDRAVA_EQ_ERR_NO_RATE,
                        ONDRAVA_EQ_ERR_MODE,         ONDRAVA_EQ_ERR_NULL_BUFFER,
                        ONDRAVA_EQ_ERR_NULL_BUFFER,  0};
  const char *steps[] = {"Init only", "+ PCMNum", "+ sampleRate", "+ Mode", "+ InBuf", "+ OutBuf"};
  for (int n = 0; n < 6; ++n) {
    exe.cases.push_back({.args = std::string("after ") + steps[n],
                         .in = kFrame,
                         .out = kFrame,
                         .run =
                             [n](Call &c) {
                               EQMemStruct b{};
                               OndravaMp3EQInit(&b);
                               if (n >= 1) OndravaMp3EQConfigPCMNum(&b, kFrame);
                               if (n >= 2) OndravaMp3EQConfigSampleRate(&b, 0);
                               if (n >= 3) OndravaMp3EQConfigMode(&b, 3, nullptr);
                               if (n >= 4) OndravaMp3EQConfigInBuf(&b, c.in());
                               if (n >= 5) OndravaMp3EQConfigOutBuf(&b, c.out());
                               return Codes{OndravaMp3EQExe(&b)};
                             },
                         .expect = {before[n]},
                         .writes = before[n] == 0 ? kFrame : 0});
  }
  // Mode 0 copies instead of filtering, and it must keep the same length limits and codes as mode
  // 3.
  for (int m : {3, 0}) {
    for (int len : lengths(ONDRAVA_EQ_MAX_FRAME_LENGTH)) {
      const int code = exe_code(len);
      exe.cases.push_back({.args = arg("Mode", m) + ", " + arg("EQPCMNum", len),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [m, len](Call &c) {
                                 EQMemStruct b{};
                                 set_up(b, c.in(), c.out(), len, m);
                                 return Codes{OndravaMp3EQExe(&b)};
                               },
                           .expect = {code},
                           .writes = code == 0 ? len : 0,
                           .copies = m == 0});
    }
  }
  all.push_back(exe);

  Table mod{"ModCoeff", {}};
  // block and state choose between a real pointer and NULL, null_table is the index of a table to
  // leave out, and expect is the code of ModCoeff itself.
  struct ModCase {
    std::string args;
    EQMemStruct m;
    bool block, state;
    int null_table, expect;
  };
  // Each of these rows has one thing wrong, so its code points to one check. Gain errors differ by
  // band. The two table rows leave out the table that their rate and mode select: index 2 for rate
  // 2 in mode 3, index 7 for rate 6 in mode 1.
  std::vector<ModCase> mods = {
      {"EQMem=NULL", settings(0, 3), false, true, -1, ONDRAVA_EQ_ERR_NULL_EQMEM},
      {"stEQinternal=NULL", settings(0, 3), true, false, -1, ONDRAVA_EQ_ERR_NULL_INTERNAL},
      {"EQInfo[0]=13", settings(0, 3, 13, 0), true, true, -1, ONDRAVA_EQ_ERR_GAIN_BAND0},
      {"EQInfo[7]=-13", settings(0, 3, -13, 7), true, true, -1, ONDRAVA_EQ_ERR_GAIN_BAND7},
      {"EQInfo[3]=-32768", settings(0, 3, INT16_MIN, 3), true, true, -1, -10},
      {"plain 32000 Hz table NULL", settings(2, 3), true, true, 2, ONDRAVA_EQ_ERR_NULL_TABLE},
      {"ROCK 44100 Hz table NULL, EQMode=1, rate 6", settings(6, 1), true, true, 7,
       ONDRAVA_EQ_ERR_NULL_TABLE},
  };
  std::vector<int> mod_rates = bad_codes(7, 3);
  mod_rates.push_back(INT_MIN);
  for (int r : mod_rates)
    mods.push_back({arg("EQSampleRate", r), settings(r, 3), true, true, -1, ONDRAVA_EQ_ERR_RATE});
  for (int m : bad_codes(16, 1))
    mods.push_back({arg("EQMode", m), settings(0, m), true, true, -1, ONDRAVA_EQ_ERR_MODE});
  // The last entries of the tables: every band at +12 dB, and at -12 dB.
  for (int16_t g : {int16_t{12}, int16_t{-12}}) {
    for (int r : {0, 6}) {
      // Rate 6 goes with mode 1, the pair that selects table 7 above; rate 0 goes with mode 15. A
      // gain of 12 is the last one accepted, as 13 and -13 are refused above.
      EQMemStruct m = settings(r, r == 6 ? 1 : 15);
      for (int16_t &v : m.EQInfo) v = g;
      mods.push_back({arg("every EQInfo", g) + ", " + arg("EQSampleRate", r), m, true, true, -1,
                      ONDRAVA_EQ_OK});
    }
  }
  for (const ModCase &mc : mods) {
    mod.cases.push_back({.args = mc.args,
                         .run =
                             [mc](Call &) {
                               // The pointer goes to the copy of the row held by the lambda, so it
                               // stays valid after mods is gone.
                               return Codes{
                                   mod_coeff(mc.block ? &mc.m : nullptr, mc.state, mc.null_table)};
                             },
                         .expect = {mc.expect}});
  }
  all.push_back(mod);

  // The kernel, on a caller's history of exactly [2][8] records.
  Table iir{"iir_fixed2", {}};
  // The kernel filters in place, so a case has an output buffer and no input. The code is 0 even
  // for calls that do nothing, which leaves the writes to tell them apart.
  const auto iir_case = [](std::string args, int len, bool buf, bool hist, bool coef, int band,
                           int writes) {
    return Case{.args = std::move(args),
                .out = buf ? held(len) : kNull,
                .run =
                    [=](Call &c) {
                      std::vector<sEqBuffer_fixed> h(16);
                      const sEqFilterCoefficients_fixed k = {20000, 40000, 9000, 30000, 50000};
                      return Codes{iir_fixed2(c.out(), hist ? h.data() : nullptr,
                                              coef ? &k : nullptr, band, len)};
                    },
                .expect = {0},
                .writes = writes};
  };
  iir.cases.push_back(iir_case("buf=NULL", kFrame, false, true, true, 0, 0));
  iir.cases.push_back(iir_case("hist=NULL", kFrame, true, false, true, 0, 0));
  iir.cases.push_back(iir_case("coef=NULL", kFrame, true, true, false, 0, 0));
  // Bands outside 0..7 must leave the buffer alone. 65536 would pass for band 0 if it were cut to
  // 16 bits.
  for (int band : {-1, 8, 65536, INT_MAX, INT_MIN})
    iir.cases.push_back(iir_case(arg("band", band), kFrame, true, true, true, band, 0));
  // The kernel takes any length its caller's buffer holds: a longer one than
  // the case can hold (INT_MAX) is not a case.
  for (int len : lengths(ONDRAVA_EQ_MAX_FRAME_LENGTH)) {
    if (len > held(len)) continue;
    // The kernel works on pairs, so an odd last value stays as it was: 257 gives 256 writes and 1
    // gives none. Lengths above the module's frame limit run here too if the buffer holds them.
    iir.cases.push_back(iir_case(arg("len", len) + ", band 7", len, true, true, true, 7,
                                 len >= 2 ? (len & ~1) : 0));
  }
  all.push_back(iir);
  return all;
}

// The module as loaded: its copy of the settings is all zero (rate 0, mode 0).
std::vector<Table> before_init() {
  Table exe{"OndravaMp3EQExe", {}};
  exe.cases.push_back({.args = "a zeroed block, at load",
                       .run =
                           [](Call &) {
                             EQMemStruct b{};
                             return Codes{OndravaMp3EQExe(&b)};
                           },
                       .expect = {ONDRAVA_EQ_ERR_FRAME_LENGTH}});
  // Without Init the rate and mode are 0, both valid, so the first complaint after the length is
  // about the buffers. After Init the same calls would give ONDRAVA_EQ_ERR_NO_RATE.
  exe.cases.push_back(
      {.args = "PCMNum only, at load",
       .run =
           [](Call &) {
             EQMemStruct b{};
             return Codes{OndravaMp3EQConfigPCMNum(&b, kFrame), OndravaMp3EQExe(&b)};
           },
       .expect = {0, ONDRAVA_EQ_ERR_NULL_BUFFER}});
  exe.cases.push_back({.args = "buffers and PCMNum, at load: a copy",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             // Mode 0 is the copying mode, so the output equals the input although
                             // no mode was set. The braced list runs the setters in the order
                             // written, with the frame last.
                             EQMemStruct b{};
                             return Codes{OndravaMp3EQConfigInBuf(&b, c.in()),
                                          OndravaMp3EQConfigOutBuf(&b, c.out()),
                                          OndravaMp3EQConfigPCMNum(&b, kFrame),
                                          OndravaMp3EQExe(&b)};
                           },
                       .expect = {0, 0, 0, 0},
                       .writes = kFrame,
                       .copies = true});
  return {exe};
}

std::vector<InPlace> in_place() {
  // Static because the callbacks use it after this function returns. All four settings share it,
  // so a setting's start must run before its own frames and replaces the setting before it.
  static EQMemStruct block;
  std::vector<InPlace> all;
  struct Setting {
    int rate, mode, path;
  };
  for (const Setting s :
       {Setting{0, 3, 1}, Setting{1, 6, 1}, Setting{5, 15, 0}, Setting{6, 1, 1}}) {
    all.push_back(
        {.settings = arg("rate", s.rate) + ", " + arg("mode", s.mode) + ", " + arg("path", s.path),
         .frame = 512,
         .start =
             [s](int16_t *in, int16_t *out) {
               OndravaMp3EQInit(&block);
               OndravaMp3EQConfigAll(&block, in, out, 512, s.rate, s.mode, s.path, 0,
                                     kUserGains.data());
             },
         .exe = [] { return OndravaMp3EQExe(&block); }});
  }
  return all;
}

// The walk's model of what the codes depend on: the host's block and the
// module's copy (they part where OndravaMp3EQConfigAll sets the copy alone),
// and whether the coefficients are stale.
class EqualizerWalker : public Walker {
 public:
  // No mode is set here, so frames are expected to give ONDRAVA_EQ_ERR_MODE until step sets a
  // valid one: sample_rate moves the rate from -1 to 0 and marks the coefficients stale, while the
  // mode stays -1.
  void start(Walk &w) override {
    w.call(
        "OndravaMp3EQInit(&b)", [&] { return OndravaMp3EQInit(&block_); }, 0);
    host_ = mod_ = Settings{};
    stale_ = -1;
    w.call(
        "OndravaMp3EQConfigModeOutput(&b, 1)",
        [&] { return OndravaMp3EQConfigModeOutput(&block_, 1); }, 0);
    mod_.path = 1;
    sample_rate(w, 0);
    new_frame(w, kFrame);
  }

  void step(Walk &w) override {
    // Out of 100 rolls about 3 restart, 12 change the frame, 3 drop a buffer, 8 set the rate, 4
    // the path, 12 the mode, 5 set all at once, 2 pass a null block and 51 run a frame.
    const int roll = w.below(100);
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      new_frame(w, w.length(ONDRAVA_EQ_MAX_FRAME_LENGTH));
    } else if (roll < 18) {
      const bool in = w.chance(50);
      w.call(
          in ? "OndravaMp3EQConfigInBuf(&b, NULL)" : "OndravaMp3EQConfigOutBuf(&b, NULL)",
          [&] {
            return in ? OndravaMp3EQConfigInBuf(&block_, nullptr)
                      : OndravaMp3EQConfigOutBuf(&block_, nullptr);
          },
          0);
      if (in) {
        host_.in = mod_.in = false;
      } else {
        host_.out = mod_.out = false;
      }
    } else if (roll < 26) {
      sample_rate(w, w.code(7));
    } else if (roll < 30) {
      const int v = w.below(3) - 1;
      w.call(
          "OndravaMp3EQConfigModeOutput(&b, " + std::to_string(v) + ")",
          [&] { return OndravaMp3EQConfigModeOutput(&block_, v); }, 0);
      // A path equal to the module's present one changes nothing, so the coefficients do not
      // become stale.
      if (v != mod_.path) {
        host_.path = mod_.path = v;
        stale_ = 1;
      }
    } else if (roll < 42) {
      const int m = w.code(16);
      const bool gains = !w.chance(5);
      const bool ok = m >= 0 && m <= 15 && (m != 15 || gains);
      w.call(
          "OndravaMp3EQConfigMode(&b, " + std::to_string(m) + (gains ? ", gains)" : ", NULL)"),
          [&] { return OndravaMp3EQConfigMode(&block_, m, gains ? gains_.data() : nullptr); },
          ok ? 0 : -1);
      // Repeating a mode changes nothing, except for 15, whose gains may differ from last time and
      // so call for new coefficients.
      if (ok && (m != mod_.mode || m == 15)) {
        host_.mode = mod_.mode = m;
        stale_ = 1;
      }
      // New gains from -8 to 8 for the next call, drawn after this one has used the old set. They
      // may pass the ends of -6..6, which the module has to accept.
      for (int16_t &g : gains_) g = static_cast<int16_t>(w.below(17) - 8);
    } else if (roll < 47) {
      config_all(w);
    } else if (roll < 49) {
      w.call(
          "OndravaMp3EQExe(NULL)", [] { return OndravaMp3EQExe(nullptr); }, -1);
    } else {
      exe(w);
    }
  }

 private:
  // Used for both the host's block and the module's copy. -1 means not set since Init, which a
  // frame reports as a length, rate or mode error.
  struct Settings {
    int pcm = -1, rate = -1, mode = -1, path = 1;
    bool in = false, out = false;
  };

  void sample_rate(Walk &w, int code) {
    w.call(
        "OndravaMp3EQConfigSampleRate(&b, " + std::to_string(code) + ")",
        [&] { return OndravaMp3EQConfigSampleRate(&block_, code); }, 0);
    // The comparison is with the host's rate, not the module's. If config_all moved the module
    // from 0 to 5, the host still has 0, so setting 0 again changes nothing and frames stay at 5;
    // setting 5 updates both.
    if (code != host_.rate) {
      host_.rate = mod_.rate = code;
      stale_ = 1;
    }
  }

  void new_frame(Walk &w, int len) {
    w.new_buffers(len);
    w.call(
        "OndravaMp3EQConfigInBuf(&b, in)", [&] { return OndravaMp3EQConfigInBuf(&block_, w.in()); },
        0);
    w.call(
        "OndravaMp3EQConfigOutBuf(&b, out)",
        [&] { return OndravaMp3EQConfigOutBuf(&block_, w.out()); }, 0);
    w.call(
        "OndravaMp3EQConfigPCMNum(&b, " + std::to_string(len) + ")",
        [&] { return OndravaMp3EQConfigPCMNum(&block_, len); }, 0);
    // Buffers and length do not enter the coefficients, so stale_ is left alone.
    host_.in = host_.out = mod_.in = mod_.out = true;
    host_.pcm = mod_.pcm = len;
  }

  // Buffers, length and rate, path and mode into the module's copy.
  void config_all(Walk &w) {
    const int len = w.length(ONDRAVA_EQ_MAX_FRAME_LENGTH);
    const int rate = w.code(7), mode = w.code(16), path = w.below(3) - 1;
    w.new_buffers(len);
    w.call(
        "OndravaMp3EQConfigAll(&b, in, out, " + std::to_string(len) + ", " + std::to_string(rate) +
            ", " + std::to_string(mode) + ", " + std::to_string(path) + ", 0, gains)",
        [&] {
          return OndravaMp3EQConfigAll(&block_, w.in(), w.out(), len, rate, mode, path, 0,
                                       gains_.data());
        },
        0);
    host_.in = host_.out = mod_.in = mod_.out = true;
    host_.pcm = mod_.pcm = len;
    // Rate, path and mode go to mod_ alone here, while buffers and length above go to both. A bad
    // rate is stored and reported by a later frame.
    if (rate != mod_.rate) {
      mod_.rate = rate;
      stale_ = 1;
    }
    if (path != mod_.path) {
      mod_.path = path;
      stale_ = 1;
    }
    // A bad mode is dropped, so the previous one stays in force, or none if there was none. Mode
    // 15 counts as a change even when repeated, because of its gains.
    if (mode >= 0 && mode <= 15 && (mode != mod_.mode || mode == 15)) {
      mod_.mode = mode;
      stale_ = 1;
    }
  }

  void exe(Walk &w) {
    // The order of these tests is the order in which the module reports errors, so with several
    // settings wrong the first match decides.
    int want = 0;
    if (host_.pcm <= 0) {
      want = ONDRAVA_EQ_ERR_FRAME_LENGTH;
    } else if (mod_.pcm > ONDRAVA_EQ_MAX_FRAME_LENGTH) {
      want = ONDRAVA_EQ_ERR_FRAME_TOO_LONG;
    } else if (mod_.rate == -1) {
      want = ONDRAVA_EQ_ERR_NO_RATE;
    } else if (stale_ == 1 && (mod_.rate < 0 || mod_.rate > 6)) {
      // Rate and mode are checked while the coefficients are stale, as that is when they are used.
      // stale_ stays 1 after the error, so later frames repeat it until the setting is corrected.
      want = ONDRAVA_EQ_ERR_RATE;
    } else if (stale_ == 1 && (mod_.mode < 0 || mod_.mode > 15)) {
      want = ONDRAVA_EQ_ERR_MODE;
    } else {
      // The flag is cleared before the buffers are checked, so a frame that fails for a null
      // buffer still counts as having made the coefficients, and the next frame does not need to.
      if (stale_ == 1) stale_ = 0;
      if (!mod_.in || !mod_.out) want = ONDRAVA_EQ_ERR_NULL_BUFFER;
    }
    w.frame(
        "OndravaMp3EQExe(&b)", [&] { return OndravaMp3EQExe(&block_); }, want,
        want == 0 ? mod_.pcm : 0, mod_.mode == 0);
  }

  EQMemStruct block_{};
  Settings host_, mod_;
  // -1 after Init with nothing changed yet, 1 when a changed setting calls for new coefficients, 0
  // once a frame has made them.
  int stale_ = -1;
  Gains gains_ = kUserGains;
};

// A new walker brings a new model, but the module's own copy of the settings outlives it, so start
// has to begin with Init to bring the two back in step.
const Registrar kRegistered({.name = "Equalizer",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<EqualizerWalker>(); }});

}  // namespace
