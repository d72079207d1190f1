// Music clarity family: the module keeps its control block, refuses with 1
// a null buffer, a negative rate code and a frame length that is not a
// multiple of 4 from 4 to 8192, and runs no frame before Init or before its
// buffers and length are configured. The variants, the set-up and the
// kernels are exported too, on a caller's record and buffers. Lengths and
// codes are 16-bit parameters.
#include <ondrava/MC_arm9e.h>
#include <ondrava/MusicClarity.h>
#include <ondrava/OndravaMusicClarity.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interface.h"

namespace {

using namespace iface;

// Shared by most cases as both buffer size and expected write count. A replacement must stay a
// multiple of 4 no larger than 8192, or the frames expected to run would be refused.
constexpr int kFrame = 256;
// The header's own constant, so the expected codes follow the library's definition instead of a
// literal.
constexpr int kRefused = ONDRAVA_MC_REJECTED;

// Takes the length already narrowed to 16 bits, so 65544 arrives as 8 and passes, while 32768
// arrives as -32768 and fails. The sign test is needed because 0 and -4 also leave no remainder
// when divided by 4.
bool valid_frame(int16_t len) { return len > 0 && len <= 8192 && len % 4 == 0; }
// The values a call on `len` values needs and writes.
int frame_values(int16_t len) { return len > 0 ? len : 0; }

// Frame lengths: the shared list and the edges of the module's own rule.
std::vector<int> frame_lengths() {
  std::vector<int> all = lengths(8192);
  // 4 is the shortest valid length and 8188 the last one below the limit. 6 and 8190 are in range
  // but not multiples of 4, 8196 is a multiple but too long, and 65544 keeps only its low 16 bits,
  // which are 8.
  for (int len : {4, 6, 8188, 8190, 8196, 65536 + 8}) all.push_back(len);
  return all;
}

std::vector<int> rate_codes() {
  // A code is refused only when its low 16 bits are negative. So -32768 is refused, while INT_MIN,
  // whose low 16 bits are zero, arrives as 0 and is accepted; 32767 is the largest code the
  // parameter can carry.
  std::vector<int> all = {0, 1, 5, 6, 9, 32767, -32768, INT_MIN};
  for (int code : bad_codes(7, 1)) all.push_back(code);
  return all;
}

// Init and every setting valid: the full variant at 44100 Hz.
void set_up(int16_t *in, int16_t *out, int16_t len = kFrame, int16_t rate = 1) {
  // Init has to come first because it drops earlier settings; configuring before it would leave
  // the next frame refused. The return codes are ignored here, as the cases judge the calls that
  // follow.
  OndravaMC_Init();
  OndravaMC_Cfg_All(in, out, len, rate);
}

// A configured module, then `change`, then a frame on the same buffers.
Case after(std::string args, const std::function<int(Call &)> &change, int code, int exe = 0) {
  // The change is captured by value because the case runs long after this function has returned.
  // The default exe of 0 states that a frame still runs after the change, even a refused one,
  // since the settings made by set_up stay in force. A non-zero exe also drops the expected writes
  // to 0.
  return {.args = std::move(args),
          .in = kFrame,
          .out = kFrame,
          .run =
              [change](Call &c) {
                set_up(c.in(), c.out());
                // The change's code is taken in its own statement, so the frame that follows sees
                // its effect.
                const int r = change(c);
                return Codes{r, OndravaMC_Exe()};
              },
          .expect = {code, exe},
          .writes = exe == 0 ? kFrame : 0};
}

using Routine = int (*)(const int16_t *, int16_t *, stClarity_fixed *);

// A routine that takes a record, on a set-up record of `len` values.
Table record_table(const char *function, Routine routine, bool needs_filters) {
  Table t{function, {}};
  for (int len : frame_lengths()) {
    const int16_t n = narrow(len);
    const bool ok = valid_frame(n);
    // The buffers hold exactly the narrowed length, so a routine that ran past it would leave its
    // buffer. A negative length gets empty buffers: 32768 becomes -32768, which gives 0 values and
    // an expected refusal.
    t.cases.push_back({.args = arg16("inSamples", len),
                       .in = frame_values(n),
                       .out = frame_values(n),
                       .run =
                           [routine, n](Call &c) {
                             stClarity_fixed r;
                             initClarity_fixed(&r);
                             // The length is stored after the set-up call, so nothing the set-up
                             // writes can replace it. A caller of these routines has to fill it
                             // in, as they take no length argument.
                             r.inSamples = n;
                             return Codes{routine(c.in(), c.out(), &r)};
                           },
                       .expect = {ok ? 0 : kRefused},
                       .writes = ok ? n : 0});
  }
  // No input buffer is requested; the output pointer is passed twice. The routine must therefore
  // cope with reading values from the same place it writes, and still count as writing the full
  // 256.
  t.cases.push_back({.args = "input and output one buffer",
                     .out = kFrame,
                     .run =
                         [routine](Call &c) {
                           stClarity_fixed r;
                           initClarity_fixed(&r);
                           r.inSamples = kFrame;
                           return Codes{routine(c.out(), c.out(), &r)};
                         },
                     .expect = {0},
                     .writes = kFrame});
  // Here needs_filters decides the outcome. Routines tabled with true must notice that the zeroed
  // record was never set up and write nothing, while one tabled with false must run from the
  // length alone.
  t.cases.push_back({.args = "a zeroed record given a length but never set up",
                     .in = kFrame,
                     .out = kFrame,
                     .run =
                         [routine](Call &c) {
                           stClarity_fixed r{};
                           r.inSamples = kFrame;
                           return Codes{routine(c.in(), c.out(), &r)};
                         },
                     .expect = {needs_filters ? kRefused : 0},
                     .writes = needs_filters ? 0 : kFrame});
  // Each flag says whether that argument is real. A false buffer flag turns into a kNull size,
  // while the record flag is read inside the lambda, where the pointer is chosen.
  struct Null {
    const char *args;
    bool in, out, record;
  };
  for (const Null z :
       {Null{"input=NULL", false, true, true}, Null{"output=NULL", true, false, true},
        Null{"pClarity=NULL", true, true, false}}) {
    // The copy of z is captured because the loop variable is gone by the time the case runs. The
    // other two arguments stay valid, so the null one is the sole reason for the refusal.
    t.cases.push_back({.args = z.args,
                       .in = z.in ? kFrame : kNull,
                       .out = z.out ? kFrame : kNull,
                       .run =
                           [routine, z](Call &c) {
                             stClarity_fixed r;
                             initClarity_fixed(&r);
                             r.inSamples = kFrame;
                             return Codes{routine(c.in(), c.out(), z.record ? &r : nullptr)};
                           },
                       .expect = {kRefused}});
  }
  return t;
}

// Gives the call the exact signature of Routine, so record_table can take it as a function pointer
// like the others.
int eft_subroutine(const int16_t *in, int16_t *out, stClarity_fixed *r) {
  return musicClairityEft_fixed_subroutine(in, out, r);
}

// Builds the list in order from the module's own calls, through the set-up and variants on a
// caller's record, to the kernels. The module's settings outlast a case, so each case here that
// uses the module begins with Init, directly or through set_up. A new case that skipped it would
// depend on whichever case ran before.
std::vector<Table> tables() {
  std::vector<Table> all;

  // The two return codes are added so that a single expected 0 covers both calls; a refusal of 1
  // from either would show in the sum. The frame is refused because Init discarded the buffers and
  // length that set_up had given.
  all.push_back({"OndravaMC_Init",
                 {after(
                     "twice, then a frame needing configuration again",
                     [](Call &) { return OndravaMC_Init() + OndravaMC_Init(); }, 0, kRefused)}});

  // A pair with either pointer null is refused as a whole: the valid half is not taken, and the
  // frame still runs on the earlier buffers. The last case moves both pointers to the output
  // buffer, so that frame runs in place.
  all.push_back({"OndravaMC_Cfg_IO",
                 {after(
                      "pIn=NULL (the earlier buffers stay), then a frame",
                      [](Call &c) { return OndravaMC_Cfg_IO(nullptr, c.out()); }, kRefused),
                  after(
                      "pOut=NULL, then a frame",
                      [](Call &c) { return OndravaMC_Cfg_IO(c.in(), nullptr); }, kRefused),
                  after(
                      "both NULL, then a frame",
                      [](Call &) { return OndravaMC_Cfg_IO(nullptr, nullptr); }, kRefused),
                  after(
                      "pIn=pOut=out, then a frame",
                      [](Call &c) { return OndravaMC_Cfg_IO(c.out(), c.out()); }, 0)}});

  // A refused length keeps the earlier one, so the buffers hold whichever
  // length the frame then runs on.
  Table length{"OndravaMC_Cfg_FrmLen", {}};
  for (int len : frame_lengths()) {
    const int16_t n = narrow(len);
    const bool ok = valid_frame(n);
    // For a refused length such as 6 the frame runs at the 256 set earlier, so the buffers and the
    // expected writes are 256. For 65544 the accepted length is 8, and both are 8.
    const int values = ok ? n : kFrame;
    length.cases.push_back({.args = arg16("FrmLen", len) + ", then a frame",
                            .in = values,
                            .out = values,
                            .run =
                                [n](Call &c) {
                                  // This sets a length of 256 on buffers that may be shorter, for
                                  // example 4 values when n is 4. No frame runs until the next
                                  // call has replaced the length. The braces of Codes guarantee
                                  // left-to-right evaluation, so the length is set before the
                                  // frame.
                                  set_up(c.in(), c.out());
                                  return Codes{OndravaMC_Cfg_FrmLen(n), OndravaMC_Exe()};
                                },
                            .expect = {ok ? 0 : kRefused, 0},
                            .writes = values});
  }
  // A length is accepted without buffers, so the setters do not depend on each other's order. The
  // missing buffers are reported by the frame.
  length.cases.push_back({.args = "FrmLen=256 after Init only, then a frame (no buffers)",
                          .run =
                              [](Call &) {
                                OndravaMC_Init();
                                return Codes{OndravaMC_Cfg_FrmLen(kFrame), OndravaMC_Exe()};
                              },
                          .expect = {0, kRefused}});
  all.push_back(length);

  Table rate{"OndravaMC_Cfg_SampleRate", {}};
  for (int code : rate_codes()) {
    // The frame is expected to run for refused codes too, because a negative code leaves the rate
    // from set_up in place.
    rate.cases.push_back(after(
        arg16("SampleRate", code) + ", then a frame",
        [code](Call &) { return OndravaMC_Cfg_SampleRate(narrow(code)); },
        narrow(code) >= 0 ? 0 : kRefused));
  }
  all.push_back(rate);

  Table config{"OndravaMC_Cfg_All", {}};
  // Length and rate are kept as int so that a value such as 32768 can be listed as written and
  // narrowed only when the case is built.
  struct AllCase {
    const char *args;
    bool in, out;
    int len, rate;
  };
  // The first three rows are the accepted ones. Each later row breaks a single rule, so a refusal
  // points at that argument; 32768, for instance, fails because it narrows to -32768.
  const AllCase alls[] = {
      {"all valid, full variant", true, true, kFrame, 1},
      {"all valid, light variant", true, true, 8192, 0},
      {"SampleRate=32767", true, true, 4, 32767},
      {"pIn=NULL", false, true, kFrame, 1},
      {"pOut=NULL", true, false, kFrame, 1},
      {"FrmLen=0", true, true, 0, 1},
      {"FrmLen=6", true, true, 6, 0},
      {"FrmLen=8196", true, true, 8196, 0},
      {"FrmLen=32767", true, true, 32767, 1},
      {"FrmLen=32768", true, true, 32768, 1},
      {"SampleRate=-1", true, true, kFrame, -1},
      {"SampleRate=-32768", true, true, kFrame, -32768},
  };
  for (const AllCase &a : alls) {
    const int16_t n = narrow(a.len), r = narrow(a.rate);
    // The call takes all four settings or none. With SampleRate=-1 the buffers and length are
    // valid, and those two are enough for a frame, yet the frame must be refused, which shows that
    // nothing was stored.
    const bool ok = a.in && a.out && valid_frame(n) && r >= 0;
    config.cases.push_back({.args = std::string(a.args) + " after Init, then a frame",
                            .in = frame_values(n),
                            .out = frame_values(n),
                            .run =
                                [a, n, r](Call &c) {
                                  // Starting from a bare Init leaves no earlier settings for a
                                  // frame to fall back on, so a refused configuration makes both
                                  // codes a refusal.
                                  OndravaMC_Init();
                                  return Codes{OndravaMC_Cfg_All(a.in ? c.in() : nullptr,
                                                                 a.out ? c.out() : nullptr, n, r),
                                               OndravaMC_Exe()};
                                },
                            .expect = {ok ? 0 : kRefused, ok ? 0 : kRefused},
                            .writes = ok ? n : 0});
  }
  // 8200 is a multiple of 4 (2050 * 4), so only the upper limit rejects it. Unlike the cases
  // above, the module was already configured, and the frame runs at 256; had 8200 been stored, it
  // would run past the 256-value buffers.
  config.cases.push_back(after(
      "FrmLen=8200 on a configured module (the earlier settings stay)",
      [](Call &c) { return OndravaMC_Cfg_All(c.in(), c.out(), 8200, 0); }, kRefused));
  all.push_back(config);

  Table exe{"OndravaMC_Exe", {}};
  struct Partial {
    const char *args;
    bool io, length, rate;
  };
  // The second and third rows set a rate as well, so the missing length or missing buffers are the
  // only cause left for the refusal.
  for (const Partial p : {Partial{"after Init only", false, false, false},
                          Partial{"after Init and buffers", true, false, true},
                          Partial{"after Init and a length", false, true, true}}) {
    exe.cases.push_back({.args = p.args,
                         .in = kFrame,
                         .out = kFrame,
                         .run =
                             [p](Call &c) {
                               OndravaMC_Init();
                               if (p.io) OndravaMC_Cfg_IO(c.in(), c.out());
                               if (p.length) OndravaMC_Cfg_FrmLen(kFrame);
                               if (p.rate) OndravaMC_Cfg_SampleRate(1);
                               return Codes{OndravaMC_Exe()};
                             },
                         .expect = {kRefused}});
  }
  for (int code : {0, 1, 2, 6, 9}) {
    for (int len : {4, 1024, 8192}) {
      exe.cases.push_back({.args = arg("SampleRate", code) + ", " + arg("FrmLen", len),
                           .in = len,
                           .out = len,
                           .run =
                               [code, len](Call &c) {
                                 set_up(c.in(), c.out(), int16_t(len), int16_t(code));
                                 // Two frames run back to back, so the second starts from whatever
                                 // state the first left. Both write the same buffer, which is why
                                 // the expected count is len and not twice that.
                                 return Codes{OndravaMC_Exe(), OndravaMC_Exe()};
                               },
                           .expect = {0, 0},
                           .writes = len});
    }
  }
  all.push_back(exe);

  // The set-up on a caller's record.
  all.push_back({"initClarity_fixed",
                 {{.args = "pClarity=NULL",
                   .run = [](Call &) { return Codes{initClarity_fixed(nullptr)}; },
                   .expect = {kRefused}},
                  {.args = "a record of garbage, then the full variant on it",
                   .in = kFrame,
                   .out = kFrame,
                   .run =
                       [](Call &c) {
                         stClarity_fixed r;
                         // Filling the record with non-zero bytes means a field the set-up failed
                         // to write would hold garbage, where a zeroed record could hide the
                         // omission. The variant then runs on the result.
                         std::memset(&r, 0xA5, sizeof r);
                         const int code = initClarity_fixed(&r);
                         r.inSamples = kFrame;
                         return Codes{code, musicClairity_fixed(c.in(), c.out(), &r)};
                       },
                   .expect = {0, 0},
                   .writes = kFrame}}});

  // Only the null record is refused by this function. The loop below expects 0 for negative codes
  // too, unlike OndravaMC_Cfg_SampleRate, and then runs the boost to show that the record is still
  // usable after any of the listed codes.
  Table changed{"changedSamplingrate",
                {{.args = "pClarity=NULL",
                  .run = [](Call &) { return Codes{changedSamplingrate(1, nullptr)}; },
                  .expect = {kRefused}}}};
  for (int code : rate_codes()) {
    changed.cases.push_back({.args = arg16("sr", code) + ", then the boost",
                             .in = kFrame,
                             .out = kFrame,
                             .run =
                                 [code](Call &c) {
                                   stClarity_fixed r;
                                   initClarity_fixed(&r);
                                   r.inSamples = kFrame;
                                   return Codes{changedSamplingrate(narrow(code), &r),
                                                highBandBoost_fixed(c.in(), c.out(), &r)};
                                 },
                             .expect = {0, 0},
                             .writes = kFrame});
  }
  all.push_back(changed);

  all.push_back(record_table("musicClairity_fixed", musicClairity_fixed, true));
  all.push_back(record_table("musicClairityEft_fixed", musicClairityEft_fixed, true));
  all.push_back(record_table("genHighBandSignal_fixed", genHighBandSignal_fixed, true));
  all.push_back(record_table("highBandBoost_fixed", highBandBoost_fixed, true));
  // The only routine tabled with false: it runs on a record that was never set up. The one named
  // without the suffix, tabled above with true, refuses such a record.
  all.push_back(record_table("musicClairityEft_fixed_subroutine", eft_subroutine, false));

  // The kernels on plain buffers: counts are the caller's, so any count of
  // whole steps is processed and nothing below one step.
  const std::vector<int> counts = {INT_MIN, -32768, -1, 0, 1, 2, 3, 1023, 8192, 32767, 65536 + 4};

  // The filter works in steps of two values and ignores an odd one at the end: a count of 3 writes
  // 2 and 1023 writes 1022. A count of 1 holds no whole step and is refused, as are 0 and negative
  // counts.
  Table iir{"IIRFilter", {}};
  for (int count : counts) {
    const int16_t n = narrow(count);
    iir.cases.push_back({.args = arg16("count", count),
                         .in = frame_values(n),
                         .out = frame_values(n),
                         .run =
                             [n](Call &c) {
                               // The state starts at both ends of the 32-bit range, so the first
                               // steps work with the largest magnitudes the state can hold.
                               int32_t state[2] = {INT32_MAX, INT32_MIN};
                               return Codes{IIRFilter(c.in(), c.out(), c.readonly(5), state, n)};
                             },
                         .expect = {n >= 2 ? 0 : kRefused},
                         .writes = n >= 2 ? n / 2 * 2 : 0});
  }
  iir.cases.push_back({.args = "in=out",
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             int32_t state[2] = {0, 0};
                             return Codes{
                                 IIRFilter(c.out(), c.out(), c.readonly(5), state, kFrame)};
                           },
                       .expect = {0},
                       .writes = kFrame});
  // Each pass nulls one of the four pointers. The order of names has to match the comparisons in
  // the call, or a failure would be reported under the wrong argument.
  for (int which = 0; which < 4; ++which) {
    const char *names[] = {"in=NULL", "out=NULL", "coef=NULL", "state=NULL"};
    iir.cases.push_back({.args = names[which],
                         .in = kFrame,
                         .out = kFrame,
                         .run =
                             [which](Call &c) {
                               int32_t state[2] = {0, 0};
                               return Codes{IIRFilter(which == 0 ? nullptr : c.in(),
                                                      which == 1 ? nullptr : c.out(),
                                                      which == 2 ? nullptr : c.readonly(5),
                                                      which == 3 ? nullptr : state, kFrame)};
                             },
                         .expect = {kRefused}});
  }
  all.push_back(iir);

  // The rectified mix writes medium1 (the output here) and medium3 (a
  // working buffer); the mix of the high band writes the frame.
  Table rectify{"genHighBandSignal_subroutine_1", {}};
  Table mix{"genHighBandSignal_subroutine_2", {}};
  for (int count : counts) {
    const int16_t n = narrow(count);
    // Counted in int, so the doubled sizes below do not overflow: 32767 pairs need 65534 values.
    // INT_MIN narrows to 0 pairs and is refused, while 65540 narrows to 4.
    const int pairs = frame_values(n);
    rectify.cases.push_back(
        {.args = arg16("pairs", count),
         .out = pairs,
         .run =
             [n, pairs](Call &c) {
               return Codes{genHighBandSignal_subroutine_1(c.out(), c.readonly(pairs),
                                                           c.scratch(pairs), c.readonly(pairs), n)};
             },
         .expect = {pairs > 0 ? 0 : kRefused},
         .writes = pairs});
    // One pair is already a whole step here, so a count of 1 is accepted and writes 2 values,
    // where IIRFilter refuses the same count.
    mix.cases.push_back({.args = arg16("pairs", count),
                         .in = 2 * pairs,
                         .out = 2 * pairs,
                         .run =
                             [n, pairs](Call &c) {
                               return Codes{genHighBandSignal_subroutine_2(
                                   c.in(), c.out(), c.readonly(pairs), c.readonly(pairs), n)};
                             },
                         .expect = {pairs > 0 ? 0 : kRefused},
                         .writes = 2 * pairs});
  }
  for (int which = 0; which < 4; ++which) {
    rectify.cases.push_back(
        {.args = "buffer " + std::to_string(which + 1) + " NULL",
         .out = kFrame,
         .run =
             [which](Call &c) {
               // The array follows the kernel's parameter order, and one entry is nulled after the
               // buffers are obtained. The other three stay valid, and the case label counts from
               // 1.
               int16_t *b[4] = {c.out(), c.readonly(kFrame), c.scratch(kFrame), c.readonly(kFrame)};
               b[which] = nullptr;
               return Codes{genHighBandSignal_subroutine_1(b[0], b[1], b[2], b[3], kFrame)};
             },
         .expect = {kRefused}});
    mix.cases.push_back(
        {.args = "buffer " + std::to_string(which + 1) + " NULL",
         .in = 2 * kFrame,
         .out = 2 * kFrame,
         .run =
             [which](Call &c) {
               // The first two entries are the frame buffers of 2 * 256 values and the last two
               // hold 256 each, because the count is in pairs.
               int16_t *b[4] = {c.in(), c.out(), c.readonly(kFrame), c.readonly(kFrame)};
               b[which] = nullptr;
               return Codes{genHighBandSignal_subroutine_2(b[0], b[1], b[2], b[3], kFrame)};
             },
         .expect = {kRefused}});
  }
  all.push_back(rectify);
  all.push_back(mix);
  return all;
}

// The module as loaded: settings are taken, but no frame runs before Init.
std::vector<Table> before_init() {
  // These cases mean something only while nothing in the process has called Init, so they are kept
  // apart from tables(), whose cases call it. The settings return 0 even this early, and the frame
  // alone reports the missing Init.
  Table t{"the module before Init", {}};
  t.cases.push_back({.args = "OndravaMC_Exe() at load",
                     .run = [](Call &) { return Codes{OndravaMC_Exe()}; },
                     .expect = {kRefused}});
  t.cases.push_back(
      {.args = "OndravaMC_Cfg_All(in, out, 256, 1) at load, then a frame",
       .in = kFrame,
       .out = kFrame,
       .run =
           [](Call &c) {
             return Codes{OndravaMC_Cfg_All(c.in(), c.out(), kFrame, 1), OndravaMC_Exe()};
           },
       .expect = {0, kRefused}});
  t.cases.push_back({.args = "each setting alone at load, then a frame",
                     .in = kFrame,
                     .out = kFrame,
                     .run =
                         [](Call &c) {
                           // The four calls rely on the left-to-right order of a braced list: the
                           // frame must come last to show that complete settings do not replace
                           // Init.
                           return Codes{OndravaMC_Cfg_IO(c.in(), c.out()),
                                        OndravaMC_Cfg_FrmLen(kFrame), OndravaMC_Cfg_SampleRate(0),
                                        OndravaMC_Exe()};
                         },
                     .expect = {0, 0, 0, kRefused}});
  return {t};
}

std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  for (int code : {1, 0, 5, 9}) {
    // The start function takes the two pointers separately, so the same settings serve one shared
    // buffer or two. Init runs first to clear what an earlier entry left in the module.
    all.push_back({.settings = arg("SampleRate", code),
                   .frame = 512,
                   .start =
                       [code](int16_t *in, int16_t *out) {
                         OndravaMC_Init();
                         OndravaMC_Cfg_All(in, out, 512, int16_t(code));
                       },
                   .exe = OndravaMC_Exe});
  }
  return all;
}

// The walk's model: the stored buffers and length (0 while unset). Buffers
// handed over are always at least as long as the length the module keeps,
// since a refused length leaves the earlier one in force.
class ClarityWalker : public Walker {
 public:
  // Brings module and model to the same configured state. The model is cleared right after Init
  // because Init forgets the buffers and length; new_frame then sets both again.
  void start(Walk &w) override {
    w.call("OndravaMC_Init()", OndravaMC_Init, 0);
    buffers_ = false;
    len_ = 0;
    new_frame(w, kFrame);
    rate(w, 1);
  }

  void step(Walk &w) override {
    // Of the 100 roll values, 3 call Init alone, 2 restart, 12 change the frame, 3 pass null
    // buffers, 10 set a rate, 6 set everything at once, and the remaining 64 run a frame.
    const int roll = w.below(100);
    // Init without configuration, so frames are expected to be refused until later steps have
    // supplied both buffers and a length.
    if (roll < 3) {
      w.call("OndravaMC_Init()", OndravaMC_Init, 0);
      buffers_ = false;
      len_ = 0;
    } else if (roll < 5) {
      start(w);
    } else if (roll < 17) {
      new_frame(w, some_length(w));
    } else if (roll < 20) {
      // The model is left alone, since a refused pair keeps the earlier buffers.
      w.null_buffer("OndravaMC_Cfg_IO", OndravaMC_Cfg_IO, kRefused);
    } else if (roll < 30) {
      rate(w, narrow(w.code(11)));
    } else if (roll < 36) {
      const int16_t len = narrow(some_length(w)), r = narrow(w.code(11));
      const bool ok = valid_frame(len) && r >= 0;
      // Sized for the larger of the new and the kept length. If 1024 is in force and 6 is offered,
      // the call is refused and the next frame still runs at 1024, so buffers of 6 values would be
      // too short.
      w.new_buffers(std::max<int>(frame_values(len), len_));
      w.call(
          "OndravaMC_Cfg_All(in, out, " + std::to_string(len) + ", " + std::to_string(r) + ")",
          [&] { return OndravaMC_Cfg_All(w.in(), w.out(), len, r); }, ok ? 0 : kRefused);
      // A refused call stores no buffers either, so the module would still point at the previous
      // ones. The extra io call moves it over, which makes buffers_ true on both paths while len_
      // changes only on success.
      if (ok) {
        len_ = len;
      } else {
        io(w);  // the host moves the module to its new buffers
      }
      buffers_ = true;
    } else {
      // The rate is not part of the condition: after a bare Init followed by new_frame no rate has
      // been set, and the frame is still expected to run.
      const bool ok = buffers_ && len_ > 0;
      w.frame("OndravaMC_Exe()", OndravaMC_Exe, ok ? 0 : kRefused, ok ? len_ : 0);
    }
  }

 private:
  // Mostly whole frames of the module's own rule, sometimes anything.
  static int some_length(Walk &w) {
    // With a draw from 0 to 2047 this yields the multiples of 4 from 4 to 8192, so these lengths
    // are accepted.
    return w.chance(60) ? 4 * (1 + w.below(2048)) : w.length(8192);
  }
  void io(Walk &w) {
    w.call(
        "OndravaMC_Cfg_IO(in, out)", [&] { return OndravaMC_Cfg_IO(w.in(), w.out()); }, 0);
  }
  void new_frame(Walk &w, int len) {
    const int16_t n = narrow(len);
    // The new buffers must exist before io hands them over, and must cover len_ because an invalid
    // length leaves that one in force.
    w.new_buffers(std::max<int>(frame_values(n), len_));
    io(w);
    buffers_ = true;
    w.call(
        "OndravaMC_Cfg_FrmLen(" + std::to_string(n) + ")", [&] { return OndravaMC_Cfg_FrmLen(n); },
        valid_frame(n) ? 0 : kRefused);
    // Updated only for an accepted length. With 256 in force and 6 offered, the model stays at
    // 256, and later frames are expected to write 256 values.
    if (valid_frame(n)) len_ = n;
  }
  void rate(Walk &w, int16_t code) {
    w.call(
        "OndravaMC_Cfg_SampleRate(" + std::to_string(code) + ")",
        [&] { return OndravaMC_Cfg_SampleRate(code); }, code >= 0 ? 0 : kRefused);
  }

  // True once the module has been given buffers since the last Init.
  bool buffers_ = false;
  // The last accepted length, or 0 when none has been given since Init; also the lower bound for
  // the size of new buffers.
  int16_t len_ = 0;
};

// A namespace-scope object, so its constructor runs without being called from anywhere in this
// file. The cases for the time before Init are passed separately from the ordinary tables.
const Registrar kRegistered({.name = "Clarity",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<ClarityWalker>(); }});

}  // namespace
