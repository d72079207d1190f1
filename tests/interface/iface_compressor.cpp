// Compressor family: the host owns the block and passes it to every call; the
// two kernels take plain buffers. Lengths and codes count by their low 16 bits.
#include <ondrava/compx1.h>
#include <ondrava/ondravacomp.h>

#include <cstring>

#include "interface.h"

namespace {

using namespace iface;

// An even length, so a frame of it is written in full; an odd one would lose its last value.
constexpr int kFrame = 256;

// A block set up in the order the header asks for: Init, out-gain, rate, then
// the buffer and the length.
void set_up(CompMemStruct &b, int16_t *buf, int len) {
  // The codes are ignored because the cases check the calls that come after. A null buf is allowed
  // and gives a block that lacks only its buffer.
  OndravaCompInit(&b);
  OndravaCompOutGainConfig(&b, 6);
  OndravaCompSamplingRateConfig(&b, 0);
  OndravaCompInoutConfig(&b, buf);
  OndravaCompFrameLengConfig(&b, len);
}

// A frame of `len` values, as the block keeps it: whole pairs of the low 16 bits.
int exe_code(int len) { return narrow(len) > 0 ? 0 : -1; }
// Clearing the lowest bit drops an unpaired last value: 5 gives 4, and 65538 narrows to 2 and
// gives 2. A length of 1 is a success that writes nothing, while 32768 narrows to -32768 and is
// refused.
int exe_writes(int len) { return narrow(len) > 0 ? (narrow(len) & ~1) : 0; }

// Holds the shared rule that a null block returns -1. The call takes no buffers from the harness,
// so the wrapped lambda needs no arguments.
Case null_block(const std::function<int()> &call) {
  return {.args = "CompMem=NULL", .run = [call](Call &) { return Codes{call()}; }, .expect = {-1}};
}

// Runs one frame on a set-up block after `change`, which returns its own code.
Case after(std::string args, const std::function<int(CompMemStruct &)> &change) {
  // Expects success from both the change and the frame, because the setters accept any code given
  // here. Callers whose change removes something the frame needs must overwrite expect and writes
  // on the case.
  return {.args = std::move(args),
          .out = kFrame,
          .run =
              [change](Call &c) {
                CompMemStruct b{};
                set_up(b, c.out(), kFrame);
                // Stored first so that the change is complete before the frame runs on the same
                // block.
                const int r = change(b);
                return Codes{r, OndravaCompExe(&b)};
              },
          .expect = {0, 0},
          .writes = kFrame};
}

// Builds one table per function. The state lives in the block, and each case makes its own, so
// cases do not influence each other and their order is free.
std::vector<Table> tables() {
  std::vector<Table> all;

  Table init{"OndravaCompInit", {null_block([] { return OndravaCompInit(nullptr); })}};
  init.cases.push_back(
      {.args = "a block of garbage, then out-gain, rate, buffer and length, and a frame",
       .out = kFrame,
       .run =
           [](Call &c) {
             CompMemStruct b;
             std::memset(&b, 0xA5, sizeof b);
             // The block starts as garbage, so Init has to make it usable without relying on
             // zeroed memory. The six calls run in this order because a braced list is evaluated
             // from left to right.
             return Codes{OndravaCompInit(&b),
                          OndravaCompOutGainConfig(&b, 6),
                          OndravaCompSamplingRateConfig(&b, 0),
                          OndravaCompInoutConfig(&b, c.out()),
                          OndravaCompFrameLengConfig(&b, kFrame),
                          OndravaCompExe(&b)};
           },
       .expect = {0, 0, 0, 0, 0, 0},
       .writes = kFrame});
  all.push_back(init);

  Table inout{"OndravaCompInoutConfig",
              {null_block([] { return OndravaCompInoutConfig(nullptr, nullptr); })}};
  inout.cases.push_back(after("pinoutbuf=NULL, then a frame", [](CompMemStruct &b) {
    return OndravaCompInoutConfig(&b, nullptr);
  }));
  // The setter accepts a null buffer and returns 0; it is the frame that fails with -1 and writes
  // nothing. Both overrides must directly follow the push, since they change the last case in the
  // table.
  inout.cases.back().expect = {0, -1};
  inout.cases.back().writes = 0;
  all.push_back(inout);

  Table length{"OndravaCompFrameLengConfig",
               {null_block([] { return OndravaCompFrameLengConfig(nullptr, kFrame); })}};
  for (int len : lengths(32766)) {
    // The setter returns 0 for each length, including those that no frame can run on. Their effect
    // shows only in OndravaCompExe, whose table walks the same list, so no buffer is needed here.
    length.cases.push_back({.args = arg("Frame_Length", len),
                            .run =
                                [len](Call &) {
                                  CompMemStruct b{};
                                  OndravaCompInit(&b);
                                  return Codes{OndravaCompFrameLengConfig(&b, len)};
                                },
                            .expect = {0}});
  }
  all.push_back(length);

  Table rate{"OndravaCompSamplingRateConfig",
             {null_block([] { return OndravaCompSamplingRateConfig(nullptr, 0); })}};
  // Codes outside the usual ones are included on purpose: each must still return 0 and leave a
  // block whose next frame writes its full 256 values.
  std::vector<int> codes = {0, 1, 2, 3, 4, 5, 6, INT_MIN};
  for (int code : bad_codes(7, 3)) codes.push_back(code);
  for (int code : codes) {
    rate.cases.push_back(
        after(arg("Sampling_rate", code) + ", then a frame",
              [code](CompMemStruct &b) { return OndravaCompSamplingRateConfig(&b, code); }));
  }
  all.push_back(rate);

  Table gain{"OndravaCompOutGainConfig",
             {null_block([] { return OndravaCompOutGainConfig(nullptr, 6); })}};
  // Values on both sides of -9 and 9, and the extremes of int, are expected to be accepted without
  // disturbing the frame. 65542 has the low 16 bits of 6.
  for (int g : {-9, -1, 0, 9, -10, 10, -32768, 65536 + 6, INT_MAX, INT_MIN}) {
    gain.cases.push_back(after(arg("OutGain", g) + ", then a frame",
                               [g](CompMemStruct &b) { return OndravaCompOutGainConfig(&b, g); }));
  }
  all.push_back(gain);

  Table config{"OndravaCompConfigALL",
               {null_block([] { return OndravaCompConfigALL(nullptr, nullptr, kFrame, 0, 6); })}};
  // One call replaces the whole set-up, Init included, so the block is only zeroed. Its own code
  // is 0 for each length: 32768 narrows to -32768 and is refused by the frame, and 65538 runs as a
  // frame of 2.
  for (int len : {kFrame, 32768, 65538}) {
    config.cases.push_back(
        {.args = arg("Frame_Length", len) + " on a zeroed block never given Init, then a frame",
         .out = held(len),
         .run =
             [len](Call &c) {
               CompMemStruct b{};
               return Codes{OndravaCompConfigALL(&b, c.out(), len, 0, 6), OndravaCompExe(&b)};
             },
         .expect = {0, exe_code(len)},
         .writes = exe_writes(len)});
  }
  config.cases.push_back(after("pinoutbuf=NULL, then a frame", [](CompMemStruct &b) {
    return OndravaCompConfigALL(&b, nullptr, kFrame, 0, 6);
  }));
  // As with the single setter, the null buffer is taken and reported only by the frame. The
  // earlier buffer from set_up is therefore replaced, not kept.
  config.cases.back().expect = {0, -1};
  config.cases.back().writes = 0;
  all.push_back(config);

  Table exe{"OndravaCompExe", {null_block([] { return OndravaCompExe(nullptr); })}};
  exe.cases.push_back({.args = "a zeroed block never given Init",
                       .run =
                           [](Call &) {
                             CompMemStruct b{};
                             return Codes{OndravaCompExe(&b)};
                           },
                       .expect = {-1}});
  // The buffer and length are valid here, so the -1 comes from the missing curve.
  // OndravaCompOutGainConfig is the call that supplies it, which is why set_up makes that call
  // too.
  exe.cases.push_back({.args = "Init, buffer and length but no out-gain (no curve)",
                       .out = kFrame,
                       .run =
                           [](Call &c) {
                             CompMemStruct b{};
                             OndravaCompInit(&b);
                             OndravaCompInoutConfig(&b, c.out());
                             OndravaCompFrameLengConfig(&b, kFrame);
                             return Codes{OndravaCompExe(&b)};
                           },
                       .expect = {-1}});
  // set_up passes the null on to the buffer setter, leaving the buffer as the only thing missing.
  exe.cases.push_back({.args = "Init, out-gain, rate and length but no buffer",
                       .run =
                           [](Call &) {
                             CompMemStruct b{};
                             set_up(b, nullptr, kFrame);
                             return Codes{OndravaCompExe(&b)};
                           },
                       .expect = {-1}});
  // The expected code and write count follow the narrowed length, so a length that is odd, zero,
  // negative or beyond 16 bits is judged by the same two helpers.
  for (int len : lengths(32766)) {
    exe.cases.push_back({.args = arg("CompFrameLength from", len),
                         .out = held(len),
                         .run =
                             [len](Call &c) {
                               CompMemStruct b{};
                               set_up(b, c.out(), len);
                               return Codes{OndravaCompExe(&b)};
                             },
                         .expect = {exe_code(len)},
                         .writes = exe_writes(len)});
  }
  all.push_back(exe);

  // The kernels: the envelope and the gain are the caller's; the curve slice
  // is exactly 64 entries, so a lookup past its end is seen.
  Table search{"searchPeakCompGain", {}};
  // The kernels report a null pointer with 0, not with the -1 used by the functions that take a
  // block.
  search.cases.push_back({.args = "buf=NULL",
                          .run =
                              [](Call &c) {
                                int16_t env = 0;
                                return Codes{
                                    searchPeakCompGain(nullptr, 64, &env, c.readonly(64), 1311, 2)};
                              },
                          .expect = {0}});
  search.cases.push_back(
      {.args = "envPtr=NULL",
       .in = 64,
       .run =
           [](Call &c) {
             return Codes{searchPeakCompGain(c.in(), 64, nullptr, c.readonly(64), 1311, 2)};
           },
       .expect = {0}});
  search.cases.push_back({.args = "curve=NULL",
                          .in = 64,
                          .run =
                              [](Call &c) {
                                int16_t env = 0;
                                return Codes{
                                    searchPeakCompGain(c.in(), 64, &env, nullptr, 1311, 2)};
                              },
                          .expect = {0}});
  for (int len : lengths(32766)) {
    search.cases.push_back({.args = arg16("len", len),
                            .in = held(len),
                            .run =
                                [len](Call &c) {
                                  int16_t env = 0;
                                  // The result depends on the samples, so it is dropped and an
                                  // empty code list is expected. What these cases check is that
                                  // the call stays within its input and the 64 curve entries for
                                  // each length.
                                  searchPeakCompGain(c.in(), narrow(len), &env, c.readonly(64),
                                                     1311, 2);
                                  return Codes{};
                                },
                            .expect = {}});
  }
  // Both ends of the 16-bit range and the middle value 16384 serve as factors. With the envelope
  // starting at its maximum as well, the products are as large as the types allow.
  for (int f : {32767, -32768, 16384}) {
    search.cases.push_back(
        {.args = arg("attEnv", f) + ", " + arg("decEnv", f) + ", envelope starting at 32767",
         .in = 4096,
         .run =
             [f](Call &c) {
               int16_t env = 32767;
               searchPeakCompGain(c.in(), 4096, &env, c.readonly(64), int16_t(f), int16_t(f));
               return Codes{};
             },
         .expect = {}});
  }
  all.push_back(search);

  Table drc{"SimplifiedDRC_LinEnvBasedFrameByFrame2", {}};
  // A null pointer yields 0, the same code as a successful run, so for this kernel the code alone
  // does not tell the two apart; the write count does.
  drc.cases.push_back({.args = "buf=NULL",
                       .run =
                           [](Call &) {
                             int32_t g = 0;
                             return Codes{SimplifiedDRC_LinEnvBasedFrameByFrame2(
                                 nullptr, 64, 1 << 27, 271, 68, &g, 31783)};
                           },
                       .expect = {0}});
  drc.cases.push_back({.args = "gainPtr=NULL",
                       .out = 64,
                       .run =
                           [](Call &c) {
                             return Codes{SimplifiedDRC_LinEnvBasedFrameByFrame2(
                                 c.out(), 64, 1 << 27, 271, 68, nullptr, 31783)};
                           },
                       .expect = {0}});
  for (int len : lengths(32766)) {
    // The kernel returns 0 even for lengths that are zero or negative, where OndravaCompExe
    // returns -1. The write count follows the same pair rule, so 5 values in give 4 written.
    drc.cases.push_back({.args = arg16("len", len),
                         .out = held(len),
                         .run =
                             [len](Call &c) {
                               int32_t g = 0;
                               return Codes{SimplifiedDRC_LinEnvBasedFrameByFrame2(
                                   c.out(), narrow(len), 1 << 27, 271, 68, &g, 31783)};
                             },
                         .expect = {0},
                         .writes = exe_writes(len)});
  }
  for (int32_t target : {INT32_MIN, INT32_MAX}) {
    drc.cases.push_back({.args = arg("G", target) + ", factors 32767, gain starting at -G",
                         .out = kFrame,
                         .run =
                             [target](Call &c) {
                               // The gain starts at the opposite end of the range from its target.
                               // INT32_MIN has no positive counterpart in 32 bits, so INT32_MAX is
                               // used for it. The distance between the two is 4294967295, which
                               // does not fit in 32 bits.
                               int32_t g = target == INT32_MIN ? INT32_MAX : INT32_MIN;
                               return Codes{SimplifiedDRC_LinEnvBasedFrameByFrame2(
                                   c.out(), kFrame, target, 32767, 32767, &g, 32767)};
                             },
                         .expect = {0},
                         .writes = kFrame});
  }
  all.push_back(drc);
  return all;
}

// The walk's model: what OndravaCompExe needs from the block.
class CompressorWalker : public Walker {
 public:
  // Zeroes the block as well as calling Init, so nothing from an earlier walk remains. The
  // out-gain call gives the curve, and frame_length supplies the buffer and length, after which
  // the model expects frames to run.
  void start(Walk &w) override {
    block_ = CompMemStruct{};
    w.call(
        "OndravaCompInit(&b)", [&] { return OndravaCompInit(&block_); }, 0);
    w.call(
        "OndravaCompOutGainConfig(&b, 6)", [&] { return OndravaCompOutGainConfig(&block_, 6); }, 0);
    curve_ = true;
    w.call(
        "OndravaCompSamplingRateConfig(&b, 0)",
        [&] { return OndravaCompSamplingRateConfig(&block_, 0); }, 0);
    frame_length(w, kFrame);
  }

  void step(Walk &w) override {
    // Of the 100 roll values, 5 call Init, 3 pass a null block, 12 change the frame, 3 remove the
    // buffer, 7 set the rate, 7 set the gain, 5 configure everything, and the remaining 58 run a
    // frame.
    const int roll = w.below(100);
    if (roll < 5) {
      w.call(
          "OndravaCompInit(&b)", [&] { return OndravaCompInit(&block_); }, 0);
      // Init forgets the buffer and the length but the model keeps curve_ as it was: a curve made
      // earlier still counts after Init, so new buffers and a length are enough to run again.
      buffer_ = false;
      length_ = -1;
    } else if (roll < 8) {
      // The names must stay in step with the switch, whose default covers pick 3. The block itself
      // is not touched, so the model does not change.
      const int pick = w.below(4);
      const char *names[] = {"Init", "OutGainConfig", "SamplingRateConfig", "FrameLengConfig"};
      w.call(
          std::string("OndravaComp") + names[pick] + "(NULL, ...)",
          [&] {
            switch (pick) {
              case 0:
                return OndravaCompInit(nullptr);
              case 1:
                return OndravaCompOutGainConfig(nullptr, 6);
              case 2:
                return OndravaCompSamplingRateConfig(nullptr, 0);
              default:
                return OndravaCompFrameLengConfig(nullptr, 2);
            }
          },
          -1);
    } else if (roll < 20) {
      frame_length(w, w.length(32766));
    } else if (roll < 23) {
      w.call(
          "OndravaCompInoutConfig(&b, NULL)",
          [&] { return OndravaCompInoutConfig(&block_, nullptr); }, 0);
      // The call succeeds, yet frames are refused from here on until a buffer is given again; the
      // length stays in force.
      buffer_ = false;
    } else if (roll < 30) {
      const int code = w.code(7);
      w.call(
          "OndravaCompSamplingRateConfig(&b, " + std::to_string(code) + ")",
          [&] { return OndravaCompSamplingRateConfig(&block_, code); }, 0);
    } else if (roll < 37) {
      // Shifts the drawn code so that 0 to 18 becomes -9 to 9. Other draws are also expected to
      // return 0.
      const int g = w.code(19) - 9;
      w.call(
          "OndravaCompOutGainConfig(&b, " + std::to_string(g) + ")",
          [&] { return OndravaCompOutGainConfig(&block_, g); }, 0);
      curve_ = true;
    } else if (roll < 42) {
      const int len = w.length(32766);
      // The new buffers must exist before the call, since w.out() is read when the lambda runs.
      // The call sets buffer, length and curve together, so the three model fields are updated
      // without a condition.
      w.new_buffers(len);
      w.call(
          "OndravaCompConfigALL(&b, buf, " + std::to_string(len) + ", 0, 6)",
          [&] { return OndravaCompConfigALL(&block_, w.out(), len, 0, 6); }, 0);
      buffer_ = true;
      length_ = narrow(len);
      curve_ = true;
    } else {
      // A frame needs these three and nothing else; the rate plays no part. A kept length of 1
      // still expects code 0, with 0 values written.
      const bool ok = buffer_ && length_ > 0 && curve_;
      w.frame(
          "OndravaCompExe(&b)", [&] { return OndravaCompExe(&block_); }, ok ? 0 : -1,
          ok ? (length_ & ~1) : 0);
    }
  }

 private:
  void frame_length(Walk &w, int len) {
    // Allocated before the buffer is handed over, so the block points at memory made for the new
    // length by the time any frame runs.
    w.new_buffers(len);
    w.call(
        "OndravaCompInoutConfig(&b, buf)", [&] { return OndravaCompInoutConfig(&block_, w.out()); },
        0);
    w.call(
        "OndravaCompFrameLengConfig(&b, " + std::to_string(len) + ")",
        [&] { return OndravaCompFrameLengConfig(&block_, len); }, 0);
    buffer_ = true;
    // Set without a check because the setter accepts any length. A zero or negative one simply
    // makes the next frame expect -1.
    length_ = narrow(len);
  }

  // One block lives through the whole walk, so the effects of earlier steps carry over into later
  // frames.
  CompMemStruct block_{};
  bool buffer_ = false, curve_ = false;
  // Any value that is not positive means no frame can run; -1 is the one used for a length that
  // has not been set.
  int16_t length_ = -1;
};

// No before_init or in_place list is given: the state comes with each call in the caller's block,
// and a frame is processed within its single buffer.
const Registrar kRegistered({.name = "Compressor", .tables = tables, .walker = [] {
                               return std::make_unique<CompressorWalker>();
                             }});

}  // namespace
