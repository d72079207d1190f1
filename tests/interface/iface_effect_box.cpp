// Effect box family: no control block; each effect's init function fills a
// record the host owns (the tremolo has none), its exe function takes the
// record and a frame counted in pairs, and the kernels are exported too, on
// the caller's state and delay line. Frame lengths are 16-bit pairs.
#include <ondrava/flange.h>
#include <ondrava/fxbox_arm9e.h>
#include <ondrava/tremolo.h>
#include <ondrava/vibrato.h>
#include <ondrava/whawha.h>

#include <cstring>
#include <memory>

#include "interface.h"

namespace {

using namespace iface;

constexpr int kPairs = 128;
constexpr int kValues = 2 * kPairs;

// The values of a frame of `pairs` pairs (as the 16-bit parameter reads it).
int values_of(int pairs) { return narrow(pairs) > 0 ? 2 * narrow(pairs) : 0; }

// Chorus and vibrato both work on vb, so whichever init ran last decides what it holds, and
// clearing vb leaves both effects without a filled record.
struct Records {
  sFlangeParameter fl{};
  sVibratoParameter vb{};
  sWhawhaParameter wah{1};
};

// One effect as a host drives it.
struct Effect {
  const char *init_name, *exe_name;
  bool needs_record;  // the exe function refuses a record its init did not fill
  int (*init)(Records &r, bool null_record);
  int (*exe)(Records &r, const int16_t *in, int16_t *out, int16_t pairs, bool null_record);
};

// The order matters: the references below index into this array, and the walker draws an entry
// with below(5) and knows the tremolo as kEffects[3]. Effects are told apart by address, so they
// must be passed by reference; a copy would fail tests such as &e == &kWah.
const Effect kEffects[] = {
    {"init_flange_para", "exe_lin_flange", true,
     [](Records &r, bool null) { return init_flange_para(null ? nullptr : &r.fl); },
     [](Records &r, const int16_t *in, int16_t *out, int16_t n, bool null) {
       return exe_lin_flange(in, out, n, null ? nullptr : &r.fl);
     }},
    {"init_chorus_para", "exe_chorus", true,
     [](Records &r, bool null) { return init_chorus_para(null ? nullptr : &r.vb); },
     [](Records &r, const int16_t *in, int16_t *out, int16_t n, bool null) {
       return exe_chorus(in, out, n, null ? nullptr : &r.vb);
     }},
    {"init_vibrato_para", "exe_lin_vibrato", true,
     [](Records &r, bool null) { return init_vibrato_para(null ? nullptr : &r.vb); },
     [](Records &r, const int16_t *in, int16_t *out, int16_t n, bool null) {
       return exe_lin_vibrato(in, out, n, null ? nullptr : &r.vb);
     }},
    {"init_tremolo", "exe_lin_tremolo", false, [](Records &, bool) { return init_tremolo(); },
     [](Records &, const int16_t *in, int16_t *out, int16_t n, bool) {
       return exe_lin_tremolo(in, out, n);
     }},
    {"init_whawha_para", "exe_whawha", false,
     [](Records &r, bool null) { return init_whawha_para(null ? nullptr : &r.wah); },
     [](Records &r, const int16_t *in, int16_t *out, int16_t n, bool null) {
       return exe_whawha(in, out, n, null ? nullptr : &r.wah);
     }},
};
const Effect &kFlange = kEffects[0];
const Effect &kVibrato = kEffects[2];
const Effect &kChorus = kEffects[1];
const Effect &kWah = kEffects[4];

// After the effect's init on a zeroed record, `change` (its own codes), then a frame.
Case after(const Effect &e, std::string args, const std::function<Codes(Records &)> &change,
           Codes expect, int pairs = kPairs) {
  const int16_t n = narrow(pairs);
  // The last expected code is the frame's, so expect must not be empty. It is read here because
  // expect is moved into the case before .writes is initialised.
  const bool runs = expect.back() == 0;
  return {.args = std::move(args),
          .in = values_of(pairs),
          .out = values_of(pairs),
          .run =
              [&e, change, n](Call &c) {
                // The first init's code is dropped: expect lists the codes of change, then the
                // frame's. A change that returns no codes leaves one entry, as in the length
                // cases.
                Records r;
                e.init(r, false);
                Codes got = change(r);
                got.push_back(e.exe(r, c.in(), c.out(), n, false));
                return got;
              },
          .expect = std::move(expect),
          .writes = runs ? values_of(pairs) : 0};
}

// On a zeroed record: `prepare` (its own codes), then a frame.
Case fresh(const Effect &e, std::string args, const std::function<Codes(Records &)> &prepare,
           Codes expect) {
  // As in after, the last code decides the writes, but no init runs here unless prepare calls one,
  // which is why before_init can use this builder.
  const bool runs = expect.back() == 0;
  return {.args = std::move(args),
          .in = kValues,
          .out = kValues,
          .run =
              [&e, prepare](Call &c) {
                Records r;
                Codes got = prepare(r);
                got.push_back(e.exe(r, c.in(), c.out(), kPairs, false));
                return got;
              },
          .expect = std::move(expect),
          .writes = runs ? kValues : 0};
}

void init_table(std::vector<Table> &all, const Effect &e) {
  Table t{e.init_name, {}};
  // after has already run init once, so the call in the lambda is the second; the two zeros are
  // its code and the frame's.
  t.cases.push_back(after(e, "twice, then a frame",
                          [&e](Records &r) { return Codes{e.init(r, false)}; }, {0, 0}));
  if (e.needs_record) {
    t.cases.push_back(fresh(e, "record=NULL, then a frame on a zeroed record",
                            [&e](Records &r) { return Codes{e.init(r, true)}; }, {-1, -1}));
    t.cases.push_back(fresh(e, "a record of garbage, then a frame",
                            [&e](Records &r) {
                              // Both records are filled, whichever one e uses, so a field that
                              // init left unset would reach the frame as 0xA5 bytes instead of
                              // zero.
                              std::memset(&r.fl, 0xA5, sizeof r.fl);
                              std::memset(&r.vb, 0xA5, sizeof r.vb);
                              return Codes{e.init(r, false)};
                            },
                            {0, 0}));
  } else if (&e == &kWah) {
    // Any code selects tables (44100 Hz outside 1..5); no record changes nothing.
    for (int code : {0, 1, 2, 3, 4, 5, 6, -1, 65536 + 2, INT_MAX, INT16_MIN}) {
      t.cases.push_back(after(e, arg16("SamplingRate", code) + ", then a frame",
                              [code](Records &r) {
                                // The code is stored narrowed to 16 bits: 65536 + 2 becomes 2 and
                                // INT_MAX becomes -1.
                                r.wah.SamplingRate = narrow(code);
                                return Codes{init_whawha_para(&r.wah)};
                              },
                              {0, 0}));
    }
    // The null call reports -1 but leaves the sweep of the earlier init in place, so the frame
    // still runs.
    t.cases.push_back(after(e, "whapara=NULL after an init, then a frame",
                            [](Records &) { return Codes{init_whawha_para(nullptr)}; }, {-1, 0}));
  }
  all.push_back(t);
}

void exe_table(std::vector<Table> &all, const Effect &e) {
  Table t{e.exe_name, {}};
  for (int len : lengths(kPairs)) {
    // The narrowed length decides the code: 65537 would become 1 pair and write 2 values, while
    // 32768 would become -32768 and be refused.
    t.cases.push_back(after(
        e, arg16("frameLength", len) + " pairs", [](Records &) { return Codes{}; },
        {narrow(len) > 0 ? 0 : -1}, len));
  }
  const auto frame_with = [&e](std::string args, bool in, bool out, bool null_record, int code) {
    return Case{.args = std::move(args),
                .in = kValues,
                .out = kValues,
                .run =
                    [&e, in, out, null_record](Call &c) {
                      Records r;
                      e.init(r, false);
                      return Codes{e.exe(r, in ? c.in() : nullptr, out ? c.out() : nullptr, kPairs,
                                         null_record)};
                    },
                .expect = {code},
                .writes = code == 0 ? kValues : 0};
  };
  t.cases.push_back(frame_with("inpcm=NULL", false, true, false, -1));
  t.cases.push_back(frame_with("outpcm=NULL", true, false, false, -1));
  // The tremolo has no record to leave out. The wah-wah runs on the sweep its init left and
  // accepts null; the other three refuse it.
  if (&e == &kWah || e.needs_record) {
    t.cases.push_back(frame_with("record=NULL", true, true, true, e.needs_record ? -1 : 0));
  }
  if (e.needs_record) {
    t.cases.push_back(after(e, "a zeroed record",
                            [](Records &r) {
                              // Clears the record that after has just initialised. The expected -1
                              // means the check goes by the record's content at the call, not by
                              // an earlier init.
                              r = Records{};
                              return Codes{};
                            },
                            {-1}));
    // A line of the host's is neither used nor touched.
    t.cases.push_back({.args = "a record pointing at another line",
                       .in = kValues,
                       .out = kValues,
                       .run =
                           [&e](Call &c) {
                             Records r;
                             e.init(r, false);
                             // Both records are redirected so that one lambda serves flange,
                             // chorus and vibrato. The memory is read-only, so the frame has to be
                             // refused before it writes to the line.
                             r.fl.delayLine = r.vb.delayLine = c.readonly(4096);
                             return Codes{e.exe(r, c.in(), c.out(), kPairs, false)};
                           },
                       .expect = {-1}});
  }
  if (&e == &kChorus || &e == &kVibrato) {
    // Both run on a record that either of their init functions filled.
    const Effect &other = &e == &kChorus ? kVibrato : kChorus;
    // e's own init runs first inside after, then the other one refills vb, so the frame works on
    // the other effect's values and must still succeed.
    t.cases.push_back(after(e, std::string("after ") + other.init_name,
                            [&other](Records &r) { return Codes{other.init(r, false)}; }, {0, 0}));
  }
  all.push_back(t);
}

// The kernels on the caller's state and line: lengths whose frames a host can
// hold, each null pointer, and states no init gives.
using DelayKernel = void (*)(const int16_t *, int16_t *, int, int32_t *, int32_t *, int32_t *,
                             int16_t *, int16_t *);

struct DelayState {
  int32_t mod = -131068, slop = 2, n = 1;
  int16_t pos = 0;
};

void kernel_table(std::vector<Table> &all, const char *name, DelayKernel k, int line_pairs) {
  Table t{name, {}};
  // nulls is a bit mask in the order of args below: 1 for in, 2 out, 4 mod, 8 slop, 16 n, 32 pos
  // and 64 for the line. One set bit is enough to expect no output.
  const auto kcase = [k, line_pairs](std::string args, int pairs, DelayState s, int nulls) {
    const int values = pairs > 0 ? 2 * pairs : 0;
    return Case{.args = std::move(args),
                .in = nulls & 1 ? kNull : values,
                .out = nulls & 2 ? kNull : values,
                .run =
                    [=](Call &c) mutable {
                      // The line holds exactly line_pairs pairs, so an index past its end leaves
                      // the memory given. The lambda is mutable because the kernel gets non-const
                      // pointers into its own copy of s.
                      int16_t *line = nulls & 64 ? nullptr : c.scratch(2 * line_pairs);
                      k(c.in(), c.out(), pairs, nulls & 4 ? nullptr : &s.mod,
                        nulls & 8 ? nullptr : &s.slop, nulls & 16 ? nullptr : &s.n,
                        nulls & 32 ? nullptr : &s.pos, line);
                      return Codes{};
                    },
                .expect = {},
                .writes = nulls == 0 ? values : 0};
  };
  // The kernels take an int count, so nothing is narrowed: INT_MIN, -1 and 0 write nothing, and
  // 32767 pairs write 65534 values.
  for (int n : {INT_MIN, -1, 0, 1, 1023, 32767}) t.cases.push_back(kcase(arg("len", n), n, {}, 0));
  const char *const args[] = {"in", "out", "mod", "slop", "n", "pos", "dly"};
  for (int i = 0; i < 7; ++i) {
    t.cases.push_back(kcase(std::string(args[i]) + "=NULL", kPairs, {}, 1 << i));
  }
  // Valid positions run from 0 to line_pairs - 1, so line_pairs itself is the first past the end.
  // The kernel must still write all 2046 values of the 1023 pairs and stay inside the line.
  for (int pos : {-1, line_pairs, INT16_MAX, INT16_MIN}) {
    t.cases.push_back(kcase(arg("*pos", pos), 1023, {.pos = int16_t(pos)}, 0));
  }
  t.cases.push_back(kcase("*mod, *slop, *n at the ends of their range", 1023,
                          {.mod = INT32_MAX, .slop = INT32_MIN, .n = INT32_MAX}, 0));
  all.push_back(t);
}

// Kept apart from kernel_table because this kernel takes no position or line, and its n is 16 bits
// wide, not 32.
void tremolo_kernel_table(std::vector<Table> &all) {
  Table t{"lin_tremolo_asm", {}};
  const auto tcase = [](std::string args, int pairs, int nulls) {
    const int values = pairs > 0 ? 2 * pairs : 0;
    return Case{.args = std::move(args),
                .in = nulls & 1 ? kNull : values,
                .out = nulls & 2 ? kNull : values,
                .run =
                    [=](Call &c) {
                      int32_t mod = INT32_MIN, slop = INT32_MIN;
                      int16_t n = INT16_MAX;
                      lin_tremolo_asm(c.in(), c.out(), pairs, nulls & 4 ? nullptr : &mod,
                                      nulls & 8 ? nullptr : &slop, nulls & 16 ? nullptr : &n);
                      return Codes{};
                    },
                .expect = {},
                .writes = nulls == 0 ? values : 0};
  };
  for (int n : {INT_MIN, -1, 0, 1, 1023, 32767}) t.cases.push_back(tcase(arg("len", n), n, 0));
  const char *const args[] = {"in", "out", "mod", "slop", "n"};
  for (int i = 0; i < 5; ++i)
    t.cases.push_back(tcase(std::string(args[i]) + "=NULL", kPairs, 1 << i));
  all.push_back(t);
}

void band_pass_table(std::vector<Table> &all) {
  Table t{"iir_whawha", {}};
  // One channel of `pairs` pairs: channel 0 writes up to value 2 * pairs - 2,
  // channel 1 up to 2 * pairs - 1.
  const auto bcase = [](std::string args, int pairs, int channel, int nulls) {
    // The mask follows args below, not the parameter order: 1 is in, 2 hist, 4 out and 8 coeff,
    // although iir_whawha takes out last.
    const int values = pairs > 0 ? 2 * pairs : 0;
    return Case{.args = std::move(args),
                .in = nulls & 1 ? kNull : values,
                .out = nulls & 4 ? kNull : values,
                .run =
                    [=](Call &c) {
                      sIIR_3tab_Buffer_fixed h;
                      std::memset(&h, 0xA5, sizeof h);
                      const int16_t *coeff = nulls & 8 ? nullptr : c.readonly(5);
                      int16_t *in = c.in(), *out = c.out();
                      // Moves to the channel's first value. A null pointer must stay null for its
                      // case, and a frame without values has no second one to step to.
                      if (values > 0 && in) in += channel;
                      if (values > 0 && out) out += channel;
                      // .writes is where the output ends, not how many values are written: one
                      // pair gives 2 - 1 + 0 = 1 for channel 0 and 2 for channel 1. The code is 0
                      // even for null pointers and lengths below 1.
                      return Codes{iir_whawha(in, nulls & 2 ? nullptr : &h, coeff, pairs, out)};
                    },
                .expect = {0},
                .writes = nulls == 0 && values > 0 ? values - 1 + channel : 0};
  };
  for (int n : {INT_MIN, -1, 0, 1, 1023, 32767}) {
    for (int ch = 0; ch < 2; ++ch) {
      t.cases.push_back(bcase(arg("len", n) + ", " + arg("channel", ch), n, ch, 0));
    }
  }
  const char *const args[] = {"in", "hist", "out", "coeff"};
  for (int i = 0; i < 4; ++i)
    t.cases.push_back(bcase(std::string(args[i]) + "=NULL", kPairs, 0, 1 << i));
  all.push_back(t);
}

std::vector<Table> tables() {
  std::vector<Table> all;
  for (const Effect &e : kEffects) {
    init_table(all, e);
    exe_table(all, e);
  }
  // The last argument is the length of the kernel's line in pairs. Too small a number here would
  // send a correct kernel past the end of the scratch line.
  kernel_table(all, "lin_flange_asm", lin_flange_asm, 512);
  kernel_table(all, "lin_chorus_asm", lin_chorus_asm, 2048);
  kernel_table(all, "lin_vibrato_asm", lin_vibrato_asm, 266);
  tremolo_kernel_table(all);
  band_pass_table(all);
  return all;
}

// As loaded: the delay effects refuse records no init filled, the wah-wah has
// no sweep yet, and the tremolo starts at the top of its swing.
std::vector<Table> before_init() {
  Table t{"every exe function", {}};
  const auto nothing = [](Records &) { return Codes{}; };
  for (const Effect &e : kEffects) {
    // The wah-wah is named separately because needs_record is false for it, yet without a sweep
    // its exe function returns -1. An init run earlier in the process would leave a sweep behind
    // and break this case.
    if (e.needs_record || &e == &kWah) {
      t.cases.push_back(
          fresh(e, std::string(e.exe_name) + " at load, on a zeroed record", nothing, {-1}));
    } else {
      t.cases.push_back(fresh(e, std::string(e.exe_name) + " at load", nothing, {0}));
    }
  }
  return {t};
}

std::vector<InPlace> in_place() {
  std::vector<InPlace> all;
  for (const Effect &e : kEffects) {
    struct Host {
      Records r;
      int16_t *in = nullptr, *out = nullptr;
    };
    // Shared by the two callbacks, which outlive this pass of the loop; each holds a reference and
    // keeps the record and pointers alive. start has to run before exe, which would otherwise pass
    // null buffers and an unfilled record.
    auto host = std::make_shared<Host>();
    all.push_back({.settings = e.exe_name,
                   .frame = 2 * 700,
                   .start =
                       [&e, host](int16_t *in, int16_t *out) {
                         host->in = in;
                         host->out = out;
                         e.init(host->r, false);
                       },
                   .exe = [&e, host] { return e.exe(host->r, host->in, host->out, 700, false); }});
  }
  return all;
}

// The walk's model: which records an init filled, and whether the wah-wah has
// a sweep. Frames are counted in pairs.
class EffectBoxWalker : public Walker {
 public:
  // Chorus and vibrato both fill vb, and the vibrato's init runs later, so its values remain. The
  // tremolo and the wah-wah have no flag because they are ready from here on.
  void start(Walk &w) override {
    r_ = Records{};
    for (const Effect &e : kEffects)
      w.call(
          e.init_name, [&] { return e.init(r_, false); }, 0);
    flange_ = vibrato_ = true;
    new_frame(w, kPairs);
  }

  void step(Walk &w) override {
    // Out of 100 rolls about 3 restart, 12 change the frame, 10 call an init, 3 clear a record, 4
    // pass a null buffer and 68 run a frame.
    const int roll = w.below(100);
    const Effect &e = kEffects[w.below(5)];
    if (roll < 3) {
      start(w);
    } else if (roll < 15) {
      new_frame(w, w.length(kPairs));
    } else if (roll < 25) {
      const bool null = w.chance(20);
      // kEffects[3] is the tremolo, whose init ignores the null flag and returns 0. A null init
      // changes no record, so flags set earlier stay as they are.
      w.call(
          std::string(e.init_name) + (null ? "(NULL)" : "(record)"),
          [&] { return e.init(r_, null); }, null && &e != &kEffects[3] ? -1 : 0);
      if (!null && &e == &kFlange) flange_ = true;
      if (!null && (&e == &kChorus || &e == &kVibrato)) vibrato_ = true;
    } else if (roll < 28) {
      // The host lets a record go (or never filled it).
      if (w.chance(50)) {
        r_.fl = {};
        flange_ = false;
      } else {
        r_.vb = {};
        vibrato_ = false;
      }
    } else if (roll < 32) {
      const bool in = w.chance(50);
      w.frame(
          std::string(e.exe_name) + (in ? "(NULL, out)" : "(in, NULL)"),
          [&] { return e.exe(r_, in ? nullptr : w.in(), in ? w.out() : nullptr, pairs_, false); },
          -1, 0);
    } else {
      // An effect that needs a record and is not the flange is chorus or vibrato, which share one
      // flag.
      const bool ready = &e == &kFlange ? flange_ : e.needs_record ? vibrato_ : true;
      const int code = ready && pairs_ > 0 ? 0 : -1;
      w.frame(
          std::string(e.exe_name) + "(in, out, " + std::to_string(pairs_) + ")",
          [&] { return e.exe(r_, w.in(), w.out(), pairs_, false); }, code,
          code == 0 ? values_of(pairs_) : 0);
    }
  }

 private:
  // Keeps the count as the exe functions receive it. The buffers follow the same narrowed value,
  // so a length that narrows to 0 or less gives buffers of 0 values.
  void new_frame(Walk &w, int pairs) {
    pairs_ = narrow(pairs);
    w.new_buffers(values_of(pairs));
  }

  Records r_;
  bool flange_ = false, vibrato_ = false;
  int16_t pairs_ = kPairs;
};

// Constructing this object at namespace scope is what adds the family. The walker entry is a
// factory, so a new walker begins with a fresh model.
const Registrar kRegistered({.name = "EffectBox",
                             .tables = tables,
                             .before_init = before_init,
                             .in_place = in_place,
                             .walker = [] { return std::make_unique<EffectBoxWalker>(); }});

}  // namespace
