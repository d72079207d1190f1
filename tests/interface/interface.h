// The standing interface test: every exported function of every family,
// called as a careless host would call it.
//
// Adding a family: write tests/interface/iface_<family>.cpp (it is picked up
// by the build; nothing else changes) and register one Family at its end:
//
//   const iface::Registrar kRegistered({.name = "Bass", .tables = tables, ...});
//
// - tables: one Table per exported function, its cases from the shared lists
//   (lengths(), bad_codes()) plus the family's own. Each Case sets up what it
//   needs (Init first) on buffers of exactly the stated length and makes the
//   call under attack, then maybe a frame; the driver checks the codes against
//   the header's, the guard words around every buffer, that a call which may
//   write nothing left every buffer as filled, and that an accepted frame
//   wrote only the first `writes` output values and never its input (or, for
//   a case marked `halves`, halved just those values of it in place). The
//   tables are built before the as-loaded cases run: call the library only
//   inside run().
// - before_init (optional): cases run in order on the family as loaded, before
//   any test of the program; give each case that runs a frame its own buffers.
// - in_place (optional): settings under which the frame function, run with
//   input and output on one buffer, must give the samples of separate buffers.
// - walker (optional): a seeded random walk of configuration changes and
//   frames, each code checked against a small model of the header's contract.
//
// Tests appear as <name>Interface.<function>, <name>Interface.BeforeInit,
// <name>Interface.InPlace and <name>Interface.RandomWalk; a failure names the
// function and its arguments (the walk also its seed, step and last calls;
// ONDRAVA_WALK_SEED=<seed> replays a walk).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace iface {

// ---- Buffers ----

// A host buffer of exactly `values` 16-bit values between guard words, filled
// with a pseudo-random full-scale pattern. Under AddressSanitizer the guards
// are poisoned, so an access past either end is reported where it happens; in
// the plain build guards_intact() finds a write there afterwards.
class Guarded {
 public:
  Guarded(int values, uint32_t seed);
  ~Guarded();
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;

  int16_t *data() { return mem_.get() + kGuard; }
  const int16_t *data() const { return mem_.get() + kGuard; }
  int size() const { return values_; }
  // The pattern it was filled with.
  const std::vector<int16_t> &pattern() const { return pattern_; }
  void refill(uint32_t seed);

  bool guards_intact() const;
  // Values from `first` on still hold the pattern.
  bool unchanged_from(int first) const;
  // The first `count` values hold the pattern halved (an arithmetic shift),
  // the rest the pattern itself.
  bool halved(int count) const;

 private:
  static constexpr int kGuard = 16;
  int values_;
  int16_t guard_;
  std::unique_ptr<int16_t[]> mem_;
  std::vector<int16_t> pattern_;
};

// The values a host holds for a stated frame length: exactly that many, none
// for a length of 0 or less, and at most 65538 (the longest case) for more.
inline int held(long long len) {
  return len <= 0 ? 0 : static_cast<int>(len < 65538 ? len : 65538);
}

// ---- Argument lists ----

// Frame lengths for every table: INT_MIN, -1, 0, 1, an odd one, the family's
// limit and limit + 2, 32767, 32768, 65535, 65536, 65538, INT_MAX.
std::vector<int> lengths(int limit);
// Bad codes for a setting whose valid codes are 0 .. count - 1: -1, count
// (one past the last), 65536 + valid, INT_MAX.
std::vector<int> bad_codes(int count, int valid);

// How a C host's int reaches a 16-bit parameter.
inline int16_t narrow(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// "name=v", with the 16-bit value when a short parameter sees another one.
std::string arg(const char *name, int v);
std::string arg16(const char *name, int v);

// ---- Tables ----

using Codes = std::vector<int>;

// What a case's run() gets: its buffers, null where the case has none.
class Call {
 public:
  int16_t *in() { return in_ ? in_->data() : nullptr; }
  int16_t *out() { return out_ ? out_->data() : nullptr; }
  // Further exact buffers: read-only ones (tables, filter taps) must never
  // change; a scratch one (a working buffer) only when the call writes.
  int16_t *readonly(int values);
  int16_t *scratch(int values);

 private:
  friend class Driver;
  std::unique_ptr<Guarded> in_, out_;
  std::vector<std::unique_ptr<Guarded>> readonly_, scratch_;
};

inline constexpr int kNull = -1;  // no buffer: the call gets a null pointer

struct Case {
  std::string args = {};  // names the case: function(args)
  int in = kNull;         // values of the input buffer
  int out = kNull;        // values of the output buffer
  std::function<Codes(Call &)> run = {};
  Codes expect = {};    // the codes run() must see, in order
  int writes = 0;       // leading output values an accepted frame may change
  bool copies = false;  // ... and they equal the input (bypass)
  bool halves = false;  // the frame halves the first `writes` input values in place
};

struct Table {
  std::string function;
  std::vector<Case> cases;
};

// Frames under settings where in place must equal separate buffers.
struct InPlace {
  std::string settings;
  int frame;  // values per frame
  // Init and configure, with these buffers (the same one for in place).
  std::function<void(int16_t *in, int16_t *out)> start;
  std::function<int()> exe;  // one frame; must return 0
};

// ---- Random walk ----

// The walk's host: a seeded generator, its two buffers, and the checks.
class Walk {
 public:
  explicit Walk(uint32_t seed);
  ~Walk();

  int below(int n);  // uniform in 0 .. n - 1
  bool chance(int percent);
  // A frame length a host might configure: mostly short and even, sometimes
  // odd or one of lengths(limit).
  int length(int limit);
  // A code for a setting with `count` valid codes: mostly valid, sometimes bad.
  int code(int count);

  // New input and output buffers of held(len) values each; the family then
  // hands them to the module, as a host would.
  void new_buffers(int len);
  int16_t *in() { return in_->data(); }
  int16_t *out() { return out_->data(); }

  // Calls a family's two-buffer configuration with one of them null, the
  // other the walk's own; returns true if the input was the null one.
  bool null_buffer(const std::string &function,
                   const std::function<int(int16_t *, int16_t *)> &config, int want);
  // Makes one call and checks its code; false once the walk has failed.
  bool call(const std::string &what, const std::function<int()> &fn, int want);
  // Makes a frame call and checks its code, the guards, that a refused frame
  // (or one that may write nothing) left both buffers alone, and that an
  // accepted one wrote only its first `writes` output values (equal to the
  // input if `copies`) and not its input (or halved its first `writes` input
  // values in place if `halves`). The buffers are refilled afterwards.
  bool frame(const std::string &what, const std::function<int()> &fn, int want, int writes,
             bool copies = false, bool halves = false);
  bool failed() const { return failed_; }

 private:
  bool fail(const std::string &what, const std::string &problem);
  std::mt19937 rng_;
  uint32_t seed_;
  long step_ = 0;
  bool failed_ = false;
  std::vector<std::string> trail_;
  std::unique_ptr<Guarded> in_, out_;
};

class Walker {
 public:
  virtual ~Walker() = default;
  virtual void start(Walk &w) = 0;  // Init and a first valid configuration
  virtual void step(Walk &w) = 0;   // one configuration call or frame, checked
};

// ---- Families ----

struct Family {
  std::string name;
  std::function<std::vector<Table>()> tables = {};
  std::function<std::vector<Table>()> before_init = {};
  std::function<std::vector<InPlace>()> in_place = {};
  std::function<std::unique_ptr<Walker>()> walker = {};
};

struct Registrar {
  explicit Registrar(Family f);
};

}  // namespace iface
