// Movie-mode family: the module keeps its control block and its up/down-mix
// and deep-bass records; the set-up routines, the path routines, the widener
// and every kernel are exported too. Settings are 16-bit parameters.
#include <ondrava/OndravaVLMV.h>
#include <ondrava/OndravaVLMV_arm9e.h>
#include <ondrava/updownmix.h>
#include <ondrava/woofermix.h>

#include <climits>

#include "interface.h"

namespace {

using namespace iface;

// Common frame length, counted in stereo values, for cases that test something other than length.
// It is even and below the three upper limits that follow it, so a refusal in such a case comes
// from the setting under test.
constexpr int kFrame = 256;
constexpr int kUpmixLimit = 2304;     // output mode 1: the deep-bass buffers
constexpr int kWideningLimit = 8192;  // output mode 0: the widening state
constexpr int kPathLimit = 4096;      // the up/down-mix routine and kernels
constexpr int kBassLimit = 2304;      // the deep-bass routine

// An accepted stereo length is positive, even because left and right values alternate, and no
// higher than the limit. With 2304 as the limit, 2304 passes while 2306, 255, 0 and -2 fail.
bool even_up_to(int len, int limit) { return len > 0 && len % 2 == 0 && len <= limit; }

// The module's contract, as the header states it: what OndravaVLMVExe gives
// and writes. The up/down-mix and deep-bass records follow the set-up rules:
// a real rate change fills them with the stored length, a real length change
// refills them while a rate code of 0 or more is stored, OndravaVLMVInit keeps
// them.
struct Model {
  // Whether the module holds a non-null input and output pointer. The model needs presence alone,
  // since a missing buffer refuses the frame whatever the other settings are.
  bool in = false, out = false;
  // The defaults for length, rate and mode equal what init() stores, so a fresh Model can stand
  // for a module just after Init. Output mode is different: init() leaves it as it was, so a
  // caller must set it before relying on it.
  int16_t len = -1, rate = -1, mode = -1, output_mode = 0;
  // Read together with records_len: the up/down-mix needs filled records whose length is the
  // current one. Records filled for 256 do not serve a frame of 128.
  bool records = false;
  int16_t records_len = 0;

  // Clears the buffers and puts length, rate and mode at -1, but keeps output_mode, records and
  // records_len. Because -1 now counts as the stored value, a later length or rate of -1 is no
  // change and fills nothing.
  void init() {
    in = out = false;
    len = rate = mode = -1;
  }
  // Repeating the stored length does nothing. A new one is stored first, then reaches the records
  // if a rate is known: with rate 1, going from 256 to 128 makes records_len 128, but with rate -1
  // it stays 256 and output mode 1 then refuses the frame.
  void frame_length(int16_t l) {
    if (l == len) return;
    len = l;
    if (rate >= 0) records = true, records_len = l;
  }
  // Unlike frame_length, this has no sign test: a changed code fills the records even when it is
  // negative. It uses whatever length is stored, so after Init with no length set, records_len
  // becomes -1 and stays so until another refill.
  void sampling_rate(int16_t c) {
    if (c == rate) return;
    rate = c;
    records = true;
    records_len = len;
  }
  // The length goes before the rate. After Init the length call finds rate -1 and fills nothing,
  // then the rate call fills the records with the new length. When the rate is already stored, the
  // length call does the refill. With the two swapped, a change to a negative rate would leave the
  // records at the old length.
  void config_all(bool i, bool o, int16_t c, int16_t l, int16_t m, int16_t om) {
    in = i, out = o;
    frame_length(l);
    mode = m;
    sampling_rate(c);
    output_mode = om;
  }
  // The order of the tests is part of the contract. Length and buffers are checked even in bypass;
  // bypass then accepts any positive length, so 9999 gives 0; after that the output mode chooses
  // the length limit. Up/down-mix also needs current records, while widening does not look at
  // them.
  int code() const {
    if (len <= 0 || !in || !out) return ONDRAVA_VLMV_BAD_FRAME;
    if (mode <= 0) return 0;
    // Compared as unsigned, -1 becomes 65535 and so is neither 0 nor 1. It falls through to the
    // last return, where the frame is accepted without processing.
    const auto om = static_cast<uint16_t>(output_mode);
    if (om == 1) {
      return even_up_to(len, kUpmixLimit) && records && records_len == len ? 0
                                                                           : ONDRAVA_VLMV_BAD_FRAME;
    }
    if (om == 0) return even_up_to(len, kWideningLimit) ? 0 : ONDRAVA_VLMV_BAD_FRAME;
    return 0;
  }
  // A return code of 0 does not mean output was written. With mode 1 and output mode 2 the frame
  // gives 0 and writes nothing, while mode 0 with output mode 2 is bypass and writes len values.
  int writes() const {
    const auto om = static_cast<uint16_t>(output_mode);
    return code() == 0 && (mode <= 0 || om <= 1) ? len : 0;
  }
  // In bypass the output is expected to be a copy of the input. This reads the mode alone, so it
  // says something about the output only when writes() is above 0.
  bool copies() const { return mode <= 0; }
};

// Init and a whole configuration, the model alongside.
void set_up(Model &m, int16_t *in, int16_t *out, int16_t len, int16_t mode, int16_t output_mode,
            int16_t rate = 1) {
  // Init first, so that the length and rate that follow count as real changes and the records are
  // filled again for this case. The model takes the same two steps, and with them the same
  // arguments.
  OndravaVLMVInit();
  m.init();
  OndravaVLMVConfigAll(in, out, rate, len, mode, output_mode);
  m.config_all(in != nullptr, out != nullptr, rate, len, mode, output_mode);
}

// A configured module (up/down-mix at 44100 Hz unless said), then `change`,
// then a frame, with the model's expectation.
Case after(std::string args, const std::function<int(Call &)> &change,
           const std::function<void(Model &)> &model_change, int16_t output_mode = 1,
           int values = kFrame) {
  // The expectation is worked out while the table is built, from a model that gets the same
  // starting configuration as the module will. model_change must therefore mirror change exactly,
  // or the case expects the wrong frame.
  Model m;
  m.config_all(true, true, 1, kFrame, 1, output_mode);
  model_change(m);
  return {.args = std::move(args),
          .in = values,
          .out = values,
          .run =
              [change, output_mode](Call &c) {
                Model scratch;
                // The model filled here is thrown away, because the expected code is already in
                // the case. The configuration uses kFrame even when the buffers hold another
                // number of values; no frame runs until change has been applied.
                set_up(scratch, c.in(), c.out(), kFrame, 1, output_mode);
                const int r = change(c);
                // Gives two codes in order, the setter's and the frame's. The setter is expected
                // to give 0 even for a value that makes the frame fail, so a bad setting shows up
                // in the second code.
                return Codes{r, OndravaVLMVExe()};
              },
          .expect = {0, m.code()},
          .writes = m.writes(),
          .copies = m.copies()};
}

std::vector<Table> control_tables() {
  std::vector<Table> all;

  // The two return codes are added to fit the single slot that after() has for the change. One
  // init() in the model is enough, since a second one alters nothing, and the frame is refused for
  // its length of -1 and its missing buffers.
  all.push_back({"OndravaVLMVInit",
                 {after(
                     "twice, then a frame needing configuration again",
                     [](Call &) { return OndravaVLMVInit() + OndravaVLMVInit(); },
                     [](Model &m) { m.init(); })}});

  all.push_back({"OndravaVLMVInOutConfig",
                 {after(
                      "InBuf=NULL, then a frame",
                      [](Call &c) { return OndravaVLMVInOutConfig(nullptr, c.out()); },
                      [](Model &m) { m.in = false; }),
                  after(
                      "OutBuf=NULL, then a frame",
                      [](Call &c) { return OndravaVLMVInOutConfig(c.in(), nullptr); },
                      [](Model &m) { m.out = false; }),
                  after(
                      "both NULL in bypass, then a frame",
                      [](Call &) {
                        // Bypass would accept the length, so the refusal here comes from the null
                        // buffers alone and shows that they are tested before the mode.
                        return OndravaVLMVModeConfig(0) + OndravaVLMVInOutConfig(nullptr, nullptr);
                      },
                      [](Model &m) { m.mode = 0, m.in = m.out = false; })}});

  // A new length on buffers of that length, in both output modes.
  Table length{"OndravaVLMVFrameLengthConfig", {}};
  // Output mode 1 tries lengths around 2304 and output mode 0 around 8192. With rate 1 stored, a
  // changed length refills the records, so in mode 1 the outcome rests on the length itself and
  // not on stale records.
  for (int16_t om : {1, 0}) {
    for (int len : lengths(om == 1 ? kUpmixLimit : kWideningLimit)) {
      const int16_t seen = narrow(len);
      // The buffers are sized by held(len), while the module and the model both get the 16-bit
      // value in seen. Giving them different values would make the prediction describe another
      // call.
      length.cases.push_back(after(
          arg16("FrameLength", len) + " in output mode " + std::to_string(om) + ", then a frame",
          [seen](Call &) { return OndravaVLMVFrameLengthConfig(seen); },
          [seen](Model &m) { m.frame_length(seen); }, om, held(len)));
    }
  }
  // After Init no rate code is stored: a new length leaves the records as
  // they were, and the up/down-mix refuses the frame they were not set up for.
  length.cases.push_back({.args = "FrameLength=128 after Init with no rate, then a frame",
                          .in = 128,
                          .out = 128,
                          .run =
                              [](Call &c) {
                                Model scratch;
                                // Fills the records for 256 values with rate 1 and leaves output
                                // mode 1 stored. The rest of the case depends on both surviving
                                // the Init that follows.
                                set_up(scratch, c.in(), c.out(), kFrame, 1, 1);
                                // Forgets the rate, so the later length of 128 is stored without a
                                // refill and the records still say 256. Output mode is not set
                                // again: had Init put it back to 0, the frame would go to the
                                // widener, which takes 128, and the last code would be 0.
                                OndravaVLMVInit();
                                return Codes{OndravaVLMVInOutConfig(c.in(), c.out()),
                                             OndravaVLMVFrameLengthConfig(128),
                                             OndravaVLMVModeConfig(1), OndravaVLMVExe()};
                              },
                          .expect = {0, 0, 0, ONDRAVA_VLMV_BAD_FRAME}});
  all.push_back(length);

  Table rate{"OndravaVLMVSamplingRateConfig", {}};
  // In the model no rate code can make a frame fail. A changed code refills the records with
  // length 256 and the starting code 1 leaves the existing ones, so each case expects code 0 and
  // 256 values in both output modes.
  std::vector<int> rates = {0, 1, 5, 6, 7, INT_MIN};
  for (int code : bad_codes(6, 3)) rates.push_back(code);
  for (int16_t om : {1, 0}) {
    for (int code : rates) {
      const int16_t seen = narrow(code);
      rate.cases.push_back(after(
          arg16("SamplingRate", code) + " in output mode " + std::to_string(om) + ", then a frame",
          [seen](Call &) { return OndravaVLMVSamplingRateConfig(seen); },
          [seen](Model &m) { m.sampling_rate(seen); }, om));
    }
  }
  all.push_back(rate);

  Table mode{"OndravaVLMVModeConfig", {}};
  // The sign of the 16-bit mode decides: 0 and below is bypass with a copy, above 0 is processing.
  // Both write the full 256 values here, so what tells them apart is the copies flag.
  for (int v : {0, 1, 2, -1, INT16_MIN, INT16_MAX, 65536, 65537, INT_MAX, INT_MIN}) {
    const int16_t seen = narrow(v);
    mode.cases.push_back(after(
        arg16("Mode", v) + ", then a frame", [seen](Call &) { return OndravaVLMVModeConfig(seen); },
        [seen](Model &m) { m.mode = seen; }));
  }
  all.push_back(mode);

  Table output{"OndravaVLMVOutputModeConfig", {}};
  // The output mode is not limited to known values. 0 and 1 write 256 values, but -1, 2 and
  // INT16_MIN give code 0 with nothing written, because processing is on and there is no bypass to
  // copy the frame.
  for (int v : {0, 1, 2, -1, INT16_MIN, 65536, 65537, INT_MAX, INT_MIN}) {
    const int16_t seen = narrow(v);
    output.cases.push_back(after(
        arg16("OutputMode", v) + ", then a frame",
        [seen](Call &) { return OndravaVLMVOutputModeConfig(seen); },
        [seen](Model &m) { m.output_mode = seen; }));
  }
  all.push_back(output);

  Table config{"OndravaVLMVConfigAll", {}};
  struct AllCase {
    const char *args;
    bool in, out;
    // Kept as int so that a row can hold a value wider than the 16-bit parameters; narrow() is
    // applied alike for the model and for the call.
    int rate, len, mode, output_mode;
  };
  const AllCase alls[] = {
      {"all valid", true, true, 1, kFrame, 1, 1},
      {"widening", true, true, 0, kFrame, 1, 0},
      {"InBuf=NULL", false, true, 1, kFrame, 1, 1},
      {"OutBuf=NULL", true, false, 1, kFrame, 1, 0},
      {"FrameLength=2304", true, true, 0, 2304, 1, 1},
      {"FrameLength=2306", true, true, 0, 2306, 1, 1},
      {"FrameLength=8192 widening", true, true, 5, 8192, 1, 0},
      {"FrameLength=8194 widening", true, true, 5, 8194, 1, 0},
      {"FrameLength=255", true, true, 1, 255, 1, 1},
      {"FrameLength=255 widening", true, true, 1, 255, 1, 0},
      {"FrameLength=9999 in bypass", true, true, 1, 9999, 0, 1},
      {"FrameLength=0", true, true, 1, 0, 1, 1},
      {"SamplingRate=9", true, true, 9, kFrame, 1, 1},
      {"SamplingRate=6", true, true, 6, kFrame, 1, 1},
      {"OutputMode=2", true, true, 1, kFrame, 1, 2},
      {"OutputMode=-1", true, true, 1, kFrame, 1, -1},
  };
  // A fresh model matches the module after Init except for the records, which Init keeps from
  // earlier cases. That makes no difference here, because no row has rate -1: the rate call is a
  // real change in each row and fills the records again with the row's length.
  for (const AllCase &a : alls) {
    Model m;
    m.config_all(a.in, a.out, narrow(a.rate), narrow(a.len), narrow(a.mode), narrow(a.output_mode));
    config.cases.push_back(
        {.args = std::string(a.args) + " after Init, then a frame",
         .in = held(a.len),
         .out = held(a.len),
         .run =
             [a](Call &c) {
               OndravaVLMVInit();
               return Codes{OndravaVLMVConfigAll(a.in ? c.in() : nullptr, a.out ? c.out() : nullptr,
                                                 narrow(a.rate), narrow(a.len), narrow(a.mode),
                                                 narrow(a.output_mode)),
                            OndravaVLMVExe()};
             },
         .expect = {0, m.code()},
         .writes = m.writes(),
         .copies = m.copies()});
  }
  all.push_back(config);

  Table exe{"OndravaVLMVExe", {}};
  exe.cases.push_back({.args = "after Init only",
                       .run =
                           [](Call &) {
                             OndravaVLMVInit();
                             return Codes{OndravaVLMVExe()};
                           },
                       .expect = {ONDRAVA_VLMV_BAD_FRAME}});
  struct Modes {
    int mode, output_mode, limit;
  };
  // The limit chooses which lengths are tried, not which are accepted. Modes 0,1 (bypass) and 2,2
  // (no processing) take any positive length, so an odd length or one above 8192 is expected to
  // give 0 there, while the first two pairs refuse it.
  for (const Modes md : {Modes{1, 1, kUpmixLimit}, Modes{1, 0, kWideningLimit},
                         Modes{0, 1, kWideningLimit}, Modes{2, 2, kWideningLimit}}) {
    for (int len : lengths(md.limit)) {
      const int16_t seen = narrow(len);
      Model m;
      // Uses rate 0, which still differs from the -1 left by Init, so the records get filled with
      // the tested length. For a length of -1 the stored value does not change, and the frame is
      // refused because the length is not positive.
      m.config_all(true, true, 0, seen, int16_t(md.mode), int16_t(md.output_mode));
      exe.cases.push_back({.args = arg("Mode", md.mode) + ", " + arg("OutputMode", md.output_mode) +
                                   ", " + arg16("FrameLength", len),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [md, seen](Call &c) {
                                 Model scratch;
                                 set_up(scratch, c.in(), c.out(), seen, int16_t(md.mode),
                                        int16_t(md.output_mode), 0);
                                 return Codes{OndravaVLMVExe()};
                               },
                           .expect = {m.code()},
                           .writes = m.writes(),
                           .copies = m.copies()});
    }
  }
  all.push_back(exe);
  return all;
}

// ---- The path routines, the widener and the kernels ----

void updownmix_tables(std::vector<Table> &all) {
  all.push_back(
      {"initUpdownmix",
       {{.args = "", .run = [](Call &) { return Codes{initUpdownmix()}; }, .expect = {0}}}});
  Table set{"setUpdownmixPara", {}};
  set.cases.push_back({.args = "updownmixpara=NULL",
                       .run = [](Call &) { return Codes{setUpdownmixPara(nullptr, kFrame, 1)}; },
                       .expect = {0}});
  // The set-up routine is expected to give 0 for codes far outside the usual ones as well, so its
  // return value does not tell a caller whether the code was known.
  for (int code : {0, 5, 6, -1, INT_MAX, INT_MIN}) {
    set.cases.push_back({.args = arg("samplingrate", code),
                         .run =
                             [code](Call &) {
                               sUpdownmixParameter p{};
                               return Codes{setUpdownmixPara(&p, kFrame, code)};
                             },
                         .expect = {0}});
  }
  all.push_back(set);

  Table mix{"upDownmix00_7th", {}};
  mix.cases.push_back(
      {.args = "updownmixpara=NULL",
       .in = kFrame,
       .out = kFrame,
       .run =
           [](Call &c) { return Codes{upDownmix00_7th(c.in(), c.out(), nullptr, 16384, 32767)}; },
       .expect = {0}});
  // The record is zeroed and never set up, so it carries a length of 0. The routine still gives 0,
  // as it does when it mixes, so the return code cannot tell the two apart.
  mix.cases.push_back({.args = "a zeroed record",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             sUpdownmixParameter p{};
                             return Codes{upDownmix00_7th(c.in(), c.out(), &p, 16384, 32767)};
                           },
                       .expect = {0}});
  for (int which = 0; which < 2; ++which) {
    mix.cases.push_back({.args = which == 0 ? "pin=NULL" : "pout=NULL",
                         .in = kFrame,
                         .out = kFrame,
                         .run =
                             [which](Call &c) {
                               sUpdownmixParameter p{};
                               // Sets the record up fully with a good length, which leaves the
                               // null buffer as the one thing wrong with the call.
                               setUpdownmixPara(&p, kFrame, 1);
                               return Codes{upDownmix00_7th(which == 0 ? nullptr : c.in(),
                                                            which == 1 ? nullptr : c.out(), &p,
                                                            16384, 32767)};
                             },
                         .expect = {0}});
  }
  // The length reaches the mixer through the record, not as an argument. This routine takes up to
  // 4096 values where the module stops at 2304, so a length of 4096 is mixed here but refused by
  // OndravaVLMVExe in output mode 1. Refused lengths also give 0, so the written count carries the
  // expectation.
  for (int len : lengths(kPathLimit)) {
    const int16_t seen = narrow(len);
    for (int code : {0, 1, 5, 9}) {
      mix.cases.push_back({.args = arg16("stereofInputLength", len) + ", " + arg("code", code),
                           .in = held(len),
                           .out = held(len),
                           .run =
                               [seen, code](Call &c) {
                                 sUpdownmixParameter p{};
                                 setUpdownmixPara(&p, seen, code);
                                 return Codes{
                                     upDownmix00_7th(c.in(), c.out(), &p, INT16_MIN, INT16_MAX)};
                               },
                           .expect = {0},
                           .writes = even_up_to(seen, kPathLimit) ? seen : 0});
    }
  }
  all.push_back(mix);
}

void deep_bass_tables(std::vector<Table> &all) {
  all.push_back({"initWoofer",
                 {{.args = "pParameter=NULL",
                   .run = [](Call &) { return Codes{initWoofer(nullptr)}; },
                   .expect = {0}}}});
  Table set{"setWooferPara", {}};
  set.cases.push_back({.args = "pParameter=NULL",
                       .run = [](Call &) { return Codes{setWooferPara(nullptr, kFrame, 1)}; },
                       .expect = {0}});
  // As with the up/down-mix record, the expected result is 0 for in-range and extreme codes alike.
  for (int code : {0, 5, 6, -1, INT_MAX, INT_MIN}) {
    set.cases.push_back({.args = arg("samplingRate", code),
                         .run =
                             [code](Call &) {
                               sBassEnhancementPara_fixed p{};
                               return Codes{setWooferPara(&p, kFrame, code)};
                             },
                         .expect = {0}});
  }
  all.push_back(set);

  // The bass signal goes to the module's own buffer; the frame is only read.
  Table bass{"GetDeepBassOnly", {}};
  bass.cases.push_back({.args = "pParameter=NULL",
                        .in = kFrame,
                        .run =
                            [](Call &c) {
                              GetDeepBassOnly(c.in(), 32767, nullptr);
                              return Codes{};
                            },
                        .expect = {}});
  bass.cases.push_back({.args = "a zeroed record",
                        .in = kFrame,
                        .run =
                            [](Call &c) {
                              sBassEnhancementPara_fixed p{};
                              GetDeepBassOnly(c.in(), 32767, &p);
                              return Codes{};
                            },
                        .expect = {}});
  // The length is stored by setWooferPara and read back from the record. GetDeepBassOnly returns
  // nothing and has no output buffer in the case, so there is no code or count to expect, whether
  // the length is accepted or not.
  for (int len : lengths(kBassLimit)) {
    const int16_t seen = narrow(len);
    bass.cases.push_back({.args = arg16("precessedSamples", len),
                          .in = held(len),
                          .run =
                              [seen](Call &c) {
                                sBassEnhancementPara_fixed p{};
                                setWooferPara(&p, seen, 0);
                                GetDeepBassOnly(c.in(), INT16_MIN, &p);
                                return Codes{};
                              },
                          .expect = {}});
  }
  all.push_back(bass);
}

void widener_tables(std::vector<Table> &all) {
  Table init{"initSimpleSpkWidening", {}};
  init.cases.push_back(
      {.args = "para=NULL",
       .run = [](Call &) { return Codes{initSimpleSpkWidening(nullptr, kFrame, 44100)}; },
       .expect = {0}});
  all.push_back(init);

  Table exe{"ExeSpkWidening", {}};
  exe.cases.push_back({.args = "para=NULL",
                       .out = kFrame,
                       .run = [](Call &c) { return Codes{ExeSpkWidening(c.out(), nullptr)}; },
                       .expect = {0}});
  // The record is initialised with a good length first, so that the null frame pointer is what the
  // widener has to refuse.
  exe.cases.push_back({.args = "pio=NULL",
                       .run =
                           [](Call &) {
                             sSimpleSpkWideningPara p{};
                             initSimpleSpkWidening(&p, kFrame, 0);
                             return Codes{ExeSpkWidening(nullptr, &p)};
                           },
                       .expect = {0}});
  exe.cases.push_back({.args = "a zeroed record (procbuff NULL)",
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             sSimpleSpkWideningPara p{};
                             // With an acceptable length in place, a length test cannot end the
                             // call early, and the null procbuff is what has to stop it.
                             p.numofsamples = kFrame;
                             return Codes{ExeSpkWidening(c.out(), &p)};
                           },
                       .expect = {0}});
  // Any stored rate code picks a crossover row, or the 44100 Hz one.
  for (int code : {-1, 0, 6, 7, INT16_MIN}) {
    for (int len : lengths(kWideningLimit)) {
      const int16_t seen = narrow(len);
      exe.cases.push_back(
          {.args = arg16("numofsamples", len) + ", module rate code " + std::to_string(code),
           .out = held(len),
           .run =
               [seen, code](Call &c) {
                 // The widener takes its rate code from the module's control block, not from the
                 // record, so the code is stored through the module first. Init makes the starting
                 // state the same for each case; with code -1 the setter then changes nothing.
                 OndravaVLMVInit();
                 OndravaVLMVSamplingRateConfig(int16_t(code));
                 sSimpleSpkWideningPara p{};
                 initSimpleSpkWidening(&p, seen, 0);
                 return Codes{ExeSpkWidening(c.out(), &p)};
               },
           .expect = {0},
           .writes = even_up_to(seen, kWideningLimit) ? seen : 0});
    }
  }
  all.push_back(exe);

  Table five{"firFilteringFixed5tab", {}};
  five.cases.push_back(
      {.args = "firFiltBuff=NULL",
       .out = kFrame,
       .run = [](Call &c) { return Codes{firFilteringFixed5tab(c.out(), nullptr, kFrame)}; },
       .expect = {0}});
  // The work buffer holds the frame plus 8 values: four earlier ones for each of two channels, as
  // five coefficients need. At the highest length, 16376, that makes 16384 values.
  for (int len : lengths(16376)) {
    const int16_t seen = narrow(len);
    five.cases.push_back({.args = arg16("processingSamples", len),
                          .out = held(len),
                          .run =
                              [seen, len](Call &c) {
                                return Codes{
                                    firFilteringFixed5tab(c.out(), c.scratch(8 + held(len)), seen)};
                              },
                          .expect = {0},
                          .writes = even_up_to(seen, 16376) ? seen : 0});
  }
  all.push_back(five);
}

// A kernel's table: one case with each pointer null, then every length. The
// runner gets the length and its Call, and says nothing: its buffers carry
// the checks.
struct KernelCall {
  const char *name;
  // Counts the pointers that run passes through unless(), and sets how many null cases are built.
  // State cells passed straight from words are left out, so the count can be lower than the
  // kernel's own number of pointers.
  int pointers;                               // how many pointer arguments
  std::function<void(Call &, int, int)> run;  // (call, len, pointer made null or -1)
  // Holds the real acceptance rule: it gives 0 for a length the kernel must refuse. For a kernel
  // without a limit it is built with INT_MAX.
  std::function<int(int)> writes;             // output values an accepted len writes
  // Gives the size of the output buffer, which is separate from what gets written. A kernel that
  // turns stereo into mono needs 128 values for a length of 256.
  std::function<int(int)> out_values;         // output buffer for len
  bool any_length;                            // no limit: skip lengths a host cannot hold
  // Chooses the lengths to try. The acceptance test is in writes, so for a kernel with no limit
  // this number does not mean that longer input is refused.
  int limit;
};

// The case lambdas copy k, since they run after the array in kernel_tables() has gone. Lengths are
// passed as full ints here, without the 16-bit narrowing that the module's setters need.
Table kernel_table(const KernelCall &k) {
  Table t{k.name, {}};
  // which counts from 0 to match the indexes given to unless(), while the label counts from 1. No
  // written count is set, as a null pointer is expected to leave the output alone.
  for (int which = 0; which < k.pointers; ++which) {
    t.cases.push_back({.args = "pointer " + std::to_string(which + 1) + " NULL",
                       .in = kFrame,
                       .out = k.out_values(kFrame),
                       .run =
                           [k, which](Call &c) {
                             k.run(c, kFrame, which);
                             return Codes{};
                           },
                       .expect = {}});
  }
  for (int len : lengths(k.limit)) {
    // A kernel without a limit would really process such a length and run past the buffer. A
    // kernel with a limit must refuse it, so there the case stays in, with a buffer shorter than
    // the length.
    if (k.any_length && len > held(len)) continue;
    t.cases.push_back({.args = arg("len", len),
                       .in = held(len),
                       .out = k.out_values(held(len)),
                       .run =
                           [k, len](Call &c) {
                             k.run(c, len, -1);
                             return Codes{};
                           },
                       .expect = {},
                       .writes = k.writes(len)});
  }
  return t;
}

// Turns one chosen pointer into null. Indexes start at 0, so which = -1 matches none and all
// pointers go through. The argument p is evaluated before the call, so the guarded buffer is
// requested even when null is passed in its place.
template <typename T>
T *unless(int which, int index, T *p) {
  return which == index ? nullptr : p;
}

std::vector<Table> kernel_tables() {
  std::vector<Table> all;
  // Each of these helpers returns a function that holds its own copy of the limit, because it is
  // called after the helper has returned. frame expects as many values as it was given.
  const auto frame = [](int limit) {
    return [limit](int len) { return even_up_to(len, limit) ? len : 0; };
  };
  // For stereo input with mono output: the length must be even and half as many values are
  // written, so 256 gives 128 and 255 gives 0.
  const auto half = [](int limit) {
    return [limit](int len) { return even_up_to(len, limit) ? len / 2 : 0; };
  };
  const auto same = [](int n) { return n; };
  const auto halved = [](int n) { return n / 2; };
  // For kernels that count one channel, where an odd length is valid: 255 writes 255 values.
  const auto mono = [](int limit) {
    return [limit](int len) { return len > 0 && len <= limit ? len : 0; };
  };
  // Static because the lambdas use it without capturing it and run after this function has
  // returned. Nothing resets it between cases, and words[2] is passed to two different kernels, so
  // contents carry over and no case may depend on a starting value.
  static int32_t words[4];  // 32-bit state and error cells; not guarded

  const KernelCall kernels[] = {
      {"Add_SubOut", 2,
       [](Call &c, int len, int w) {
         Add_SubOut(unless(w, 0, c.in()), unless(w, 1, c.out()), len);
       },
       frame(INT_MAX), same, true, kPathLimit},
      {"firFilteringFixed32tab", 5,
       [](Call &c, int len, int w) {
         // The work buffer holds the frame plus 62 values: 32 coefficients need 31 earlier values
         // for each of two channels. With 256 values that is 318.
         firFilteringFixed32tab(unless(w, 0, c.in()), unless(w, 1, c.out()),
                                unless(w, 2, c.readonly(32)), unless(w, 3, c.readonly(32)),
                                unless(w, 4, c.scratch(62 + held(len))), len);
       },
       frame(kPathLimit), same, false, kPathLimit},
      {"firFilteringFixed16tab", 4,
       [](Call &c, int len, int w) {
         // This filter works on one channel made from the stereo frame, so its buffer has 15
         // earlier values plus half the length: 143 for a length of 256.
         firFilteringFixed16tab(unless(w, 0, c.in()), unless(w, 1, c.out()),
                                unless(w, 2, c.readonly(16)),
                                unless(w, 3, c.scratch(15 + held(len) / 2)), len, INT16_MAX);
       },
       half(kPathLimit), halved, false, kPathLimit},
      {"firFilteringFixed16tab_rear", 4,
       [](Call &c, int len, int w) {
         // The extra 720 is half of the 1440 passed as the last argument, just as the frame takes
         // half of len. For 256 values the buffer is 15 + 720 + 128 = 863, and changing the 1440
         // means changing the 720 with it.
         firFilteringFixed16tab_rear(
             unless(w, 0, c.in()), unless(w, 1, c.out()), unless(w, 2, c.readonly(16)),
             unless(w, 3, c.scratch(15 + 720 + held(len) / 2)), len, INT16_MIN, 1440);
       },
       half(kPathLimit), halved, false, kPathLimit},
      {"MergeOutput", 4,
       [](Call &c, int len, int w) {
         const int n = held(len);
         // The output comes first in the argument list, so pointer 0 is the output here. The two
         // read-only inputs are single channels of n / 2 values each, 128 apiece for a stereo
         // frame of 256.
         MergeOutput(unless(w, 0, c.out()), unless(w, 1, c.in()), unless(w, 2, c.readonly(n / 2)),
                     unless(w, 3, c.readonly(n / 2)), len);
       },
       frame(INT_MAX), same, true, kPathLimit},
      {"TransposedDirectFormIIOnetabFiltWithRoundingError", 3,
       [](Call &c, int len, int w) {
         TransposedDirectFormIIOnetabFiltWithRoundingError(
             unless(w, 0, c.in()), unless(w, 1, c.out()), unless(w, 2, c.readonly(3)), &words[0],
             &words[1], len);
       },
       half(INT_MAX), halved, true, kBassLimit},
      {"CoupledFormBandPassFiltWithRoundingError", 4,
       [](Call &c, int len, int w) {
         // Runs on one channel, so its lengths are tried around 1152, half of the stereo deep-bass
         // limit of 2304, and odd ones are accepted.
         CoupledFormBandPassFiltWithRoundingError(unless(w, 0, c.in()), unless(w, 1, c.out()),
                                                  unless(w, 2, c.readonly(3)),
                                                  unless(w, 3, c.scratch(4)), &words[2], len);
       },
       mono(INT_MAX), same, true, kBassLimit / 2},
      {"genHarmonicsSimpleMethod", 4,
       [](Call &c, int len, int w) {
         genHarmonicsSimpleMethod(unless(w, 0, c.out()), unless(w, 1, c.in()),
                                  unless(w, 2, c.readonly(held(len))), len, INT16_MAX,
                                  unless(w, 3, c.scratch(1)));
       },
       mono(INT_MAX), same, true, kBassLimit / 2},
      {"AddBassHarmonics", 2,
       [](Call &c, int len, int w) {
         // The first buffer is stereo and the second holds one channel, hence half as many values.
         // Both channels of a pair draw on the same single value's place, so the length must be
         // even.
         AddBassHarmonics(unless(w, 0, c.out()), unless(w, 1, c.readonly(held(len) / 2)), len);
       },
       frame(INT_MAX), same, true, kBassLimit},
      {"firFilteringFixed64tab_VLMV", 4,
       [](Call &c, int len, int w) {
         // The same layout as the 32-coefficient filter: 64 coefficients need 63 earlier values
         // for each of two channels, which gives the 126 in front of the frame.
         firFilteringFixed64tab_VLMV(unless(w, 0, c.out()), unless(w, 1, c.readonly(64)),
                                     unless(w, 2, c.readonly(64)),
                                     unless(w, 3, c.scratch(126 + held(len))), len);
       },
       frame(kWideningLimit), same, false, kWideningLimit},
      {"Directform2ndOrderIIRStereoFrameProc_VLMV", 3,
       [](Call &c, int len, int w) {
         // The length is the second argument here, but the indexes given to unless() count
         // pointers alone, so the coefficients are still pointer 1.
         Directform2ndOrderIIRStereoFrameProc_VLMV(unless(w, 0, c.out()), len,
                                                   unless(w, 1, c.readonly(5)),
                                                   unless(w, 2, c.scratch(8)), &words[2]);
       },
       frame(INT_MAX), same, true, kWideningLimit},
  };
  for (const KernelCall &k : kernels) all.push_back(kernel_table(k));

  // The equalizer's section under the movie mode's name: any length its
  // caller's buffer holds, an odd last value left; a band outside 0 to 7
  // filters nothing.
  static const sEqFilterCoefficients_fixed kHighPass = {15737, 33799, 15737, 31447, 50420};
  // Builds a run function for one band, so that the good band and the bad ones share the same
  // call. The coefficients are static and therefore need no capture.
  const auto section = [](int band) {
    return [band](Call &c, int len, int w) {
      // A fresh zeroed history on each call, two channels by eight bands, passed as a pointer to
      // its first element. It covers bands 0 to 7, which is why any other band must be stopped
      // before the history is indexed.
      sEqBuffer_fixed hist[2][8] = {};
      iir_fixed2_VLMV(unless(w, 0, c.out()), unless(w, 1, &hist[0][0]), unless(w, 2, &kHighPass),
                      band, len);
    };
  };
  // Rounds down to whole stereo pairs by clearing the lowest bit: 7 writes 6 values and leaves the
  // seventh, while 1, 0 and negative lengths write nothing.
  const auto pairs_of = [](int len) { return len >= 2 ? (len & ~1) : 0; };
  Table iir =
      kernel_table({"iir_fixed2_VLMV", 3, section(2), pairs_of, same, true, kWideningLimit});
  // Covers one below the range, one above it and the largest int. The pointers and length are
  // good, and no written values are listed, so the frame must stay as it was.
  for (int band : {-1, 8, INT_MAX}) {
    const auto run = section(band);
    iir.cases.push_back({.args = arg("band", band),
                         .out = kFrame,
                         .run =
                             [run](Call &c) {
                               run(c, kFrame, -1);
                               return Codes{};
                             },
                         .expect = {}});
  }
  all.push_back(iir);
  return all;
}

std::vector<Table> tables() {
  std::vector<Table> all = control_tables();
  updownmix_tables(all);
  deep_bass_tables(all);
  widener_tables(all);
  for (Table &t : kernel_tables()) all.push_back(std::move(t));
  return all;
}

// The module as loaded: the block is all zero (length 0, rate code 0, mode 0,
// output mode 0) and neither record is filled.
std::vector<Table> before_init() {
  // The cases share one table because they build on each other's state without an Init between
  // them. The expected codes are written by hand: a default Model starts with length and rate -1,
  // while the loaded block has 0 for both.
  Table exe{"OndravaVLMVExe", {}};
  exe.cases.push_back(
      {.args = "at load", .run = [](Call &) { return Codes{OndravaVLMVExe()}; }, .expect = {-1}});
  exe.cases.push_back(
      {.args = "buffers only, at load (length 0)",
       .in = kFrame,
       .out = kFrame,
       .run =
           [](Call &c) {
             return Codes{OndravaVLMVInOutConfig(c.in(), c.out()), OndravaVLMVExe()};
           },
       .expect = {0, -1}});
  // The length goes from 0 to 256, a real change, and the loaded rate code 0 is not negative, so
  // the records are filled with 256 on the way. Widening does not need them, but the next case
  // does.
  exe.cases.push_back({.args = "single setters without Init, output mode 0 as loaded",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             return Codes{OndravaVLMVInOutConfig(c.in(), c.out()),
                                          OndravaVLMVFrameLengthConfig(kFrame),
                                          OndravaVLMVModeConfig(1), OndravaVLMVExe()};
                           },
                       .expect = {0, 0, 0, 0},
                       .writes = kFrame});
  // The rate code 0 held at load made the length call fill the records.
  exe.cases.push_back({.args = "then output mode 1",
                       .in = kFrame,
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             return Codes{OndravaVLMVInOutConfig(c.in(), c.out()),
                                          OndravaVLMVOutputModeConfig(1), OndravaVLMVExe()};
                           },
                       .expect = {0, 0, 0},
                       .writes = kFrame});
  // The order of the cases must be kept: the last one sets neither length nor mode and uses the
  // 256 and the 1 left by the case before it.
  return {exe};
}

std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  struct Setting {
    int rate, output_mode;
  };
  // Four rate codes go through the up/down-mix and two through the widener. The frame of 512 is
  // even and within both limits, so each setting really processes the frame.
  for (const Setting s :
       {Setting{1, 1}, Setting{0, 1}, Setting{5, 1}, Setting{6, 1}, Setting{1, 0}, Setting{4, 0}}) {
    all.push_back({.settings = arg("rate", s.rate) + ", " + arg("output mode", s.output_mode),
                   .frame = 512,
                   .start =
                       [s](int16_t *in, int16_t *out) {
                         // Init clears what the previous setting left, so ConfigAll makes a real
                         // rate change and fills the records for the 512 values again.
                         OndravaVLMVInit();
                         OndravaVLMVConfigAll(in, out, int16_t(s.rate), 512, 1,
                                              int16_t(s.output_mode));
                       },
                   .exe = OndravaVLMVExe});
  }
  return all;
}

// The walk's host: buffers, settings and the model beside the module.
class MovieWalker : public Walker {
 public:
  // Brings module and model to a common known state. Init keeps the output mode and the records,
  // so both are set afterwards: the output mode directly, the records through the rate.
  void start(Walk &w) override {
    w_ = &w;
    w.call("OndravaVLMVInit()", OndravaVLMVInit, 0);
    m_.init();
    new_frame(w, kFrame);
    set("OndravaVLMVModeConfig", OndravaVLMVModeConfig, 1, m_.mode);
    set("OndravaVLMVOutputModeConfig", OndravaVLMVOutputModeConfig, 1, m_.output_mode);
    // Comes after the length on purpose. The length call finds no rate after Init and fills
    // nothing; this change from -1 to 1 then fills the records with 256.
    rate(w, 1);
  }

  // Takes one random action and keeps the model in step. Out of 100 rolls, 3 restart, 12 change
  // buffers and length, 3 set a null buffer, 7 the rate, 7 the mode, 8 the output mode, 5 the
  // whole configuration, and the remaining 55 run a frame.
  void step(Walk &w) override {
    w_ = &w;
    const int roll = w.below(100);
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      // Lengths go up to the widening limit whatever the output mode is. In output mode 1 those
      // above 2304 are therefore predicted as refusals.
      new_frame(w, w.length(kWideningLimit));
    } else if (roll < 18) {
      const bool in = w.null_buffer("OndravaVLMVInOutConfig", OndravaVLMVInOutConfig, 0);
      // The returned flag says which side was made null: true for the input, false for the output.
      // Exactly one buffer remains, so processing and bypass both fail until new buffers are set.
      m_.in = !in;
      m_.out = in;
    } else if (roll < 25) {
      rate(w, narrow(w.code(8)));
    } else if (roll < 32) {
      set("OndravaVLMVModeConfig", OndravaVLMVModeConfig, narrow(w.code(2)), m_.mode);
    } else if (roll < 40) {
      set("OndravaVLMVOutputModeConfig", OndravaVLMVOutputModeConfig, narrow(w.code(3)),
          m_.output_mode);
    } else if (roll < 45) {
      const int len = w.length(kWideningLimit);
      const int16_t code = narrow(w.code(7)), mode = narrow(w.code(2));
      const int16_t om = narrow(w.code(3));
      // The buffers must be renewed before the call, because the lambda reads w.in() and w.out()
      // when it runs and the module would otherwise get the new length with the old buffers.
      w.new_buffers(len);
      w.call(
          "OndravaVLMVConfigAll(in, out, " + std::to_string(code) + ", " +
              std::to_string(narrow(len)) + ", " + std::to_string(mode) + ", " +
              std::to_string(om) + ")",
          [&] { return OndravaVLMVConfigAll(w.in(), w.out(), code, narrow(len), mode, om); }, 0);
      m_.config_all(true, true, code, narrow(len), mode, om);
    } else {
      // The prediction is taken from the model as it stands, and the model is not updated
      // afterwards: running a frame changes none of the settings it tracks.
      w.frame("OndravaVLMVExe()", OndravaVLMVExe, m_.code(), m_.writes(), m_.copies());
    }
  }

 private:
  // Buffers and length change as a pair, with no frame in between. After the first call the module
  // has the new buffers but still the old length, which may be longer than they are.
  void new_frame(Walk &w, int len) {
    w.new_buffers(len);
    w.call(
        "OndravaVLMVInOutConfig(in, out)", [&] { return OndravaVLMVInOutConfig(w.in(), w.out()); },
        0);
    w.call(
        "OndravaVLMVFrameLengthConfig(" + std::to_string(narrow(len)) + ")",
        [&] { return OndravaVLMVFrameLengthConfig(narrow(len)); }, 0);
    m_.in = m_.out = true;
    m_.frame_length(narrow(len));
  }
  void rate(Walk &w, int16_t code) {
    w.call(
        "OndravaVLMVSamplingRateConfig(" + std::to_string(code) + ")",
        [&] { return OndravaVLMVSamplingRateConfig(code); }, 0);
    m_.sampling_rate(code);
  }
  // Fits settings for which storing the value is the whole effect, such as the two modes. Length
  // and rate can also refill the records, so they go through the model's own methods instead.
  void set(const char *name, int (*fn)(int16_t), int16_t v, int16_t &field) {
    w_->call(
        std::string(name) + "(" + std::to_string(v) + ")", [&] { return fn(v); }, 0);
    field = v;
  }

  // Lives for the whole walk and gathers the effect of each earlier step. A module call added
  // without its matching update here would make later predictions wrong.
  Model m_;
  // Set at the top of start() and step(), because set() has no Walk parameter and would otherwise
  // call through null.
  Walk *w_ = nullptr;
};

// Constructed during static initialisation. It receives the functions themselves, so no table is
// built in this expression, and the walker entry makes a new MovieWalker with its own fresh model
// at each call.
const Registrar kRegistered({.name = "Movie",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<MovieWalker>(); }});

}  // namespace
