// The effect box: flanger, chorus, vibrato, tremolo and wah-wah, which take
// no settings. Their frames count sample pairs, up to 32767 of them, and
// their parameter records are the host's, one per driver.
#include <ondrava/flange.h>
#include <ondrava/tremolo.h>
#include <ondrava/vibrato.h>
#include <ondrava/whawha.h>

#include <new>

#include "drive.h"

namespace ondrava::drive {
namespace {

struct Refusals {
  const char *set_up, *frame;
};

// A record's set-up, and one frame of `pairs` pairs over it.
template <class Rec, int (*Init)(Rec *),
          int (*Exe)(const int16_t *, int16_t *, int16_t, const Rec *)>
class Box final : public Driver {
 public:
  explicit Box(const Refusals &r) : refusals_(r) {}
  Outcome start(const Stream &s, const double *) override {
    pairs_ = static_cast<int16_t>(s.frame / 2);
    name_rate(rec_, s.rate_code);
    if (Init(&rec_) != 0) return {-1, refusals_.set_up};
    return {};
  }
  Outcome configure(const double *) override { return {}; }
  Outcome process(int16_t *in, int16_t *out) override {
    const int code = Exe(in, out, pairs_, &rec_);
    return code == 0 ? Outcome{} : Outcome{code, refusals_.frame};
  }

 private:
  // Only the wah-wah's record names the rate (its sweep's).
  static void name_rate(sWhawhaParameter &r, int code) {
    r.SamplingRate = static_cast<int16_t>(code);
  }
  template <class Other>
  static void name_rate(Other &, int) {}

  const Refusals &refusals_;
  Rec rec_{};
  int16_t pairs_ = 0;
};

// The tremolo keeps its state in the library; the wah-wah only reads its record.
struct NoRecord {};
int tremolo_init(NoRecord *) { return init_tremolo(); }
int tremolo_exe(const int16_t *in, int16_t *out, int16_t pairs, const NoRecord *) {
  return exe_lin_tremolo(in, out, pairs);
}
int wahwah_init(sWhawhaParameter *rec) { return init_whawha_para(rec); }

template <class B>
Driver *make_box(const Refusals &r) {
  return new (std::nothrow) B(r);
}

constexpr Refusals kFlangerRefusals{"the flanger refused its set-up",
                                    "the flanger refused the frame"};
constexpr Refusals kChorusRefusals{"the chorus refused its set-up", "the chorus refused the frame"};
constexpr Refusals kVibratoRefusals{"the vibrato refused its set-up",
                                    "the vibrato refused the frame"};
constexpr Refusals kTremoloRefusals{"the tremolo refused its set-up",
                                    "the tremolo refused the frame"};
constexpr Refusals kWahWahRefusals{"the wah-wah refused its set-up",
                                   "the wah-wah refused the frame"};

constexpr Family box(const char *name, std::span<const int> rates, Driver *(*make)()) {
  return {.name = name, .rates_hz = rates, .max_frame = 65534, .make = make};
}
const Family kFlanger = box("flanger", kEveryRate, [] {
  return make_box<Box<sFlangeParameter, init_flange_para, exe_lin_flange>>(kFlangerRefusals);
});
const Family kChorus = box("chorus", kEveryRate, [] {
  return make_box<Box<sVibratoParameter, init_chorus_para, exe_chorus>>(kChorusRefusals);
});
const Family kVibrato = box("vibrato", kEveryRate, [] {
  return make_box<Box<sVibratoParameter, init_vibrato_para, exe_lin_vibrato>>(kVibratoRefusals);
});
const Family kTremolo = box("tremolo", kEveryRate, [] {
  return make_box<Box<NoRecord, tremolo_init, tremolo_exe>>(kTremoloRefusals);
});
// No sweep for 8000 Hz.
const Family kWahWah = box("wahwah", kRatesTo16000, [] {
  return make_box<Box<sWhawhaParameter, wahwah_init, exe_whawha>>(kWahWahRefusals);
});
ONDRAVA_DRIVE_FAMILY(kFlanger);
ONDRAVA_DRIVE_FAMILY(kChorus);
ONDRAVA_DRIVE_FAMILY(kVibrato);
ONDRAVA_DRIVE_FAMILY(kTremolo);
ONDRAVA_DRIVE_FAMILY(kWahWah);

}  // namespace
}  // namespace ondrava::drive
