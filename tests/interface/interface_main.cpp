// The interface test's driver: buffers with guards, the checks every case and
// walk step goes through, and the program that registers one test per table
// of every family (see interface.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "interface.h"
#include "stream.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__.
// Meeting both is harmless, as repeating an identical define is allowed.
#define IFACE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define IFACE_ASAN 1
#endif
#ifdef IFACE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#else
#include <unistd.h>
#endif

namespace iface {
namespace {

// ---- Naming the call that crashed ----

char g_current[512];

// Called before the library call it names, so the text is ready if that call crashes. A name
// longer than 511 characters is cut, and the text still ends in a null.
void set_current(const std::string &what) {
  std::snprintf(g_current, sizeof g_current, "%s", what.c_str());
}

#ifdef IFACE_ASAN
void report_current() { std::fprintf(stderr, "interface test: died in %s\n", g_current); }
void install_crash_report() { __sanitizer_set_death_callback(report_current); }
#else
// Output goes through write() from a plain array, as printf and allocation are not permitted in a
// signal handler.
void on_signal(int sig) {
  const char head[] = "interface test: crashed in ";
  ssize_t ignored = write(2, head, sizeof head - 1);
  ignored = write(2, g_current, std::strlen(g_current));
  ignored = write(2, "\n", 1);
  (void)ignored;
  // With the default action restored, raising the signal again ends the process with the signal it
  // first got, so the caller still sees a crash.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
void install_crash_report() {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_signal);
}
#endif

std::string show(const Codes &c) {
  std::ostringstream s;
  s << '{';
  for (size_t i = 0; i < c.size(); ++i) s << (i ? ", " : "") << c[i];
  s << '}';
  return s.str();
}

std::string join(const std::vector<std::string> &parts) {
  std::string s;
  for (const std::string &p : parts) s += (s.empty() ? "" : "; ") + p;
  return s;
}

// Registrars in other files run during static initialisation, in no fixed order between files; a
// list built on first use is ready for whichever comes first.
std::vector<Family> &registry() {
  static std::vector<Family> families;
  return families;
}

}  // namespace

// ---- Guarded ----

Guarded::Guarded(int values, uint32_t seed)
    : values_(values),
      // Each buffer its own guard word, so that a value copied from one
      // buffer's guard into another's is seen too.
      guard_(static_cast<int16_t>(0x7A5Cu + seed * 0x9E1u)),
      mem_(new int16_t[static_cast<size_t>(values) + 2 * kGuard]) {
  // The block is kGuard words, the values, then kGuard words again: 19 values take 51 words and
  // data() starts at word 16. Both guards are written before the poisoning below, which would
  // otherwise get these writes reported.
  std::fill(mem_.get(), mem_.get() + kGuard, guard_);
  std::fill(data() + values_, data() + values_ + kGuard, guard_);
  refill(seed);
#ifdef IFACE_ASAN
  ASAN_POISON_MEMORY_REGION(mem_.get(), kGuard * sizeof(int16_t));
  ASAN_POISON_MEMORY_REGION(data() + values_, kGuard * sizeof(int16_t));
#endif
}

Guarded::~Guarded() {
#ifdef IFACE_ASAN
  // Runs before mem_ is freed, so the allocator gets the block back without the poison. The final
  // 2 is the size of a value in bytes.
  ASAN_UNPOISON_MEMORY_REGION(mem_.get(), (static_cast<size_t>(values_) + 2 * kGuard) * 2);
#endif
}

void Guarded::refill(uint32_t seed) {
  pattern_.resize(static_cast<size_t>(values_));
  uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (int16_t &v : pattern_) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same pattern each
    // time. The upper 16 bits are taken because the low bits of such a generator repeat quickly.
    x = x * 1664525u + 1013904223u;
    v = static_cast<int16_t>(x >> 16);
  }
  std::copy(pattern_.begin(), pattern_.end(), data());
}

bool Guarded::guards_intact() const {
  // Under AddressSanitizer no access reaches the guards unreported.
#ifdef IFACE_ASAN
  return true;
#else
  const auto good = [this](const int16_t *p) {
    return std::all_of(p, p + kGuard, [this](int16_t v) { return v == guard_; });
  };
  return good(mem_.get()) && good(data() + values_);
#endif
}

bool Guarded::unchanged_from(int first) const {
  // Clamping lets a caller pass a count beyond the buffer; nothing is then left to compare and the
  // result is true. With first = 19 on 512 values, the last 493 are compared.
  first = std::clamp(first, 0, values_);
  return std::equal(pattern_.begin() + first, pattern_.end(), data() + first);
}

bool Guarded::halved(int count) const {
  count = std::clamp(count, 0, values_);
  // A shift and a division differ for odd negative values: -3 becomes -2 here, where -3 / 2 would
  // give -1.
  return std::equal(pattern_.begin(), pattern_.begin() + count, data(),
                    [](int16_t p, int16_t v) { return v == static_cast<int16_t>(p >> 1); }) &&
         unchanged_from(count);
}

// ---- Argument lists ----

std::vector<int> lengths(int limit) {
  const std::vector<int> all = {INT_MIN, -1,    0,     1,     1023,  limit,  limit + 2,
                                32767,   32768, 65535, 65536, 65538, INT_MAX};
  std::vector<int> out;
  for (int v : all) {
    // A limit can repeat a fixed entry, as 1023 does directly and 1021 through limit + 2; only the
    // first occurrence is kept.
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

// 65536 + valid turns into a valid code once cut to 16 bits, 65538 becoming 2, so it catches a
// module that narrows the code before checking it.
std::vector<int> bad_codes(int count, int valid) { return {-1, count, 65536 + valid, INT_MAX}; }

std::string arg(const char *name, int v) { return std::string(name) + "=" + std::to_string(v); }

std::string arg16(const char *name, int v) {
  std::string s = arg(name, v);
  if (narrow(v) != v) s += " (" + std::to_string(narrow(v)) + " as short)";
  return s;
}

// ---- Cases ----

int16_t *Call::readonly(int values) {
  // Seeds count up from 7000 here and from 8000 for scratch buffers, apart from the 1 and 2 of the
  // main pair. The returned pointer stays good when the vector grows, as each Guarded is held by a
  // unique_ptr.
  readonly_.push_back(std::make_unique<Guarded>(values, 7000u + uint32_t(readonly_.size())));
  return readonly_.back()->data();
}

int16_t *Call::scratch(int values) {
  scratch_.push_back(std::make_unique<Guarded>(values, 8000u + uint32_t(scratch_.size())));
  return scratch_.back()->data();
}

class Driver {
 public:
  // Runs one case; returns what went wrong, or nothing.
  static std::string run(const std::string &function, const Case &c) {
    const std::string name = function + "(" + c.args + ")";
    set_current(name);
    Call call;
    // Only kNull leaves the pointer null; a length of 0 still gets a real address between two
    // guards.
    if (c.in != kNull) call.in_ = std::make_unique<Guarded>(c.in, 1);
    if (c.out != kNull) call.out_ = std::make_unique<Guarded>(c.out, 2);
    const Codes got = c.run(call);

    std::vector<std::string> wrong;
    if (got != c.expect) wrong.push_back("codes " + show(got) + ", header says " + show(c.expect));
    std::vector<const Guarded *> all = {call.in_.get(), call.out_.get()};
    for (auto &g : call.readonly_) all.push_back(g.get());
    for (auto &g : call.scratch_) all.push_back(g.get());
    for (const Guarded *g : all) {
      if (g != nullptr && !g->guards_intact()) wrong.push_back("wrote outside a buffer");
    }
    // Halving excuses a changed input only if the case may write; with writes = 0 the input must
    // be untouched even when `halves` is set.
    if (call.in_ && c.halves && c.writes > 0) {
      if (!call.in_->halved(c.writes)) wrong.push_back("did not halve its input in place");
    } else if (call.in_ && !call.in_->unchanged_from(0)) {
      wrong.push_back("changed its input");
    }
    for (auto &g : call.readonly_) {
      if (!g->unchanged_from(0)) wrong.push_back("changed a read-only buffer");
    }
    if (c.writes == 0) {
      if (call.out_ && !call.out_->unchanged_from(0)) wrong.push_back("wrote its output");
      for (auto &g : call.scratch_) {
        if (!g->unchanged_from(0)) wrong.push_back("wrote its working buffer");
      }
    } else if (call.out_) {
      // The first c.writes values may hold anything unless `copies` is set, and scratch buffers
      // are judged by their guards alone once the call may write.
      if (!call.out_->unchanged_from(c.writes)) {
        wrong.push_back("wrote past output value " + std::to_string(c.writes));
      }
      if (c.copies && !(call.in_ && std::equal(call.out_->data(), call.out_->data() + c.writes,
                                               call.in_->pattern().begin()))) {
        wrong.push_back("output is not the input");
      }
    }
    // A crash outside a case is then not blamed on the last one.
    set_current("(between cases)");
    return wrong.empty() ? std::string() : name + ": " + join(wrong);
  }
};

// ---- Random walk ----

Walk::Walk(uint32_t seed) : rng_(seed), seed_(seed) { new_buffers(64); }
Walk::~Walk() = default;

// n must be above 0. The standard fixes mt19937's sequence, so a seed replays the same draws; one
// draw added or dropped shifts all the later ones.
int Walk::below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
bool Walk::chance(int percent) { return below(100) < percent; }

int Walk::length(int limit) {
  const int roll = below(100);
  // Three in four lengths are even, from 2 to 2048; one in ten is odd, from 1 to 127; the rest
  // come from the edge list.
  if (roll < 75) return 2 * (1 + below(1024));
  if (roll < 85) return 1 + 2 * below(64);
  const std::vector<int> edges = lengths(limit);
  return edges[static_cast<size_t>(below(static_cast<int>(edges.size())))];
}

int Walk::code(int count) {
  if (chance(80)) return below(count);
  const std::vector<int> bad = bad_codes(count, below(count));
  return bad[static_cast<size_t>(below(static_cast<int>(bad.size())))];
}

void Walk::new_buffers(int len) {
  // The input gets an odd seed and the output the next even one, 11 and 12 at step 5, so their
  // patterns start from different seeds. The old buffers are freed here, and pointers the module
  // still holds to them are stale.
  in_ = std::make_unique<Guarded>(held(len), uint32_t(2 * step_ + 1));
  out_ = std::make_unique<Guarded>(held(len), uint32_t(2 * step_ + 2));
}

bool Walk::fail(const std::string &what, const std::string &problem) {
  failed_ = true;
  std::string last;
  for (const std::string &t : trail_) last += "\n  " + t;
  ADD_FAILURE() << "seed " << seed_ << ", step " << step_ << ": " << what << ": " << problem
                << "; last calls:" << last;
  return false;
}

bool Walk::call(const std::string &what, const std::function<int()> &fn, int want) {
  // After a failure the model and the module may disagree, so later calls are not even made and
  // run_walk ends the walk.
  if (failed_) return false;
  ++step_;
  set_current("RandomWalk seed " + std::to_string(seed_) + " step " + std::to_string(step_) + ": " +
              what);
  const int got = fn();
  // Recorded before the code is judged, so a failing call is the last entry of the trail.
  trail_.push_back(what + " -> " + std::to_string(got));
  if (trail_.size() > 12) trail_.erase(trail_.begin());
  if (got == want) return true;
  return fail(what, "returned " + std::to_string(got) + ", header says " + std::to_string(want));
}

bool Walk::null_buffer(const std::string &function,
                       const std::function<int(int16_t *, int16_t *)> &config, int want) {
  const bool input = chance(50);
  call(
      function + (input ? "(NULL, out)" : "(in, NULL)"),
      [&] { return input ? config(nullptr, out()) : config(in(), nullptr); }, want);
  return input;
}

bool Walk::frame(const std::string &what, const std::function<int()> &fn, int want, int writes,
                 bool copies, bool halves) {
  // A wrong code ends the check here. Past this line the returned code equals `want`, so `want`
  // alone tells an accepted frame from a refused one.
  if (!call(what, fn, want)) return false;
  std::vector<std::string> wrong;
  if (!in_->guards_intact() || !out_->guards_intact()) wrong.push_back("wrote outside a buffer");
  if (halves && want >= 0 && writes > 0) {
    if (!in_->halved(writes)) wrong.push_back("did not halve its input in place");
  } else if (!in_->unchanged_from(0)) {
    wrong.push_back("changed its input");
  }
  if (want < 0 || writes == 0) {
    if (!out_->unchanged_from(0)) wrong.push_back("wrote its output");
  } else {
    if (!out_->unchanged_from(writes)) {
      wrong.push_back("wrote past output value " + std::to_string(writes));
    }
    if (copies && !std::equal(out_->data(), out_->data() + writes, in_->pattern().begin())) {
      wrong.push_back("output is not the input");
    }
  }
  if (!wrong.empty()) return fail(what, join(wrong));
  // Fresh contents let the next frame's writes show up again. The addresses stay the same, so the
  // module needs no new configuration.
  in_->refill(uint32_t(2 * step_ + 1));
  out_->refill(uint32_t(2 * step_ + 2));
  return true;
}

Registrar::Registrar(Family f) { registry().push_back(std::move(f)); }

namespace {

// ---- The program ----

// What the families' before-Init cases found, run once before any test.
std::map<std::string, std::vector<std::string>> g_before_init;

class BeforeInit : public ::testing::Environment {
 public:
  // GoogleTest calls this ahead of the first test. Problems are stored under the family's name for
  // its BeforeInit test to report, as no test is running yet.
  void SetUp() override {
    for (const Family &f : registry()) {
      if (!f.before_init) continue;
      std::vector<std::string> &found = g_before_init[f.name];
      for (const Table &t : f.before_init()) {
        for (const Case &c : t.cases) {
          std::string why = Driver::run(t.function, c);
          if (!why.empty()) found.push_back(why);
        }
      }
    }
  }
};

class Body : public ::testing::Test {
 public:
  explicit Body(std::function<void()> f) : f_(std::move(f)) {}
  void TestBody() override { f_(); }

 private:
  std::function<void()> f_;
};

void add(const std::string &suite, const std::string &test, std::function<void()> f) {
  ::testing::RegisterTest(suite.c_str(), test.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [f]() -> ::testing::Test * { return new Body(f); });
}

void run_in_place(const InPlace &p) {
  // Several frames are run because state carried from one to the next can make later ones differ
  // even if the first agrees.
  constexpr int kFrames = 6;
  const std::vector<int16_t> stream =
      ondrava_test::synthetic_stream(static_cast<size_t>(p.frame) * kFrames);
  std::vector<int16_t> separate, shared;
  std::vector<int16_t> in(static_cast<size_t>(p.frame)), out(in.size()), one(in.size());
  // start has to reset the module fully: it runs again before the in-place pass, and state left
  // over from this pass would show up as a difference.
  p.start(in.data(), out.data());
  for (int f = 0; f < kFrames; ++f) {
    std::copy_n(stream.begin() + f * p.frame, p.frame, in.begin());
    ASSERT_EQ(p.exe(), 0) << p.settings << ", separate buffers, frame " << f;
    separate.insert(separate.end(), out.begin(), out.end());
  }
  p.start(one.data(), one.data());
  for (int f = 0; f < kFrames; ++f) {
    std::copy_n(stream.begin() + f * p.frame, p.frame, one.begin());
    ASSERT_EQ(p.exe(), 0) << p.settings << ", in place, frame " << f;
    shared.insert(shared.end(), one.begin(), one.end());
  }
  // Both lists hold kFrames * p.frame values here, since a failed ASSERT_EQ has already returned.
  // The iterators are dereferenced only in the failure message, when they point at a real
  // mismatch.
  const auto diff = std::mismatch(separate.begin(), separate.end(), shared.begin());
  EXPECT_TRUE(diff.first == separate.end())
      << p.settings << ": in place differs from separate buffers first at value "
      << (diff.first - separate.begin()) << " (" << *diff.second << " against " << *diff.first
      << ")";
}

// The walk runs until kMaxSteps or the time budget, whichever comes first;
// ONDRAVA_WALK_SEED replays another seed.
void run_walk(const Family &f) {
  constexpr long kMaxSteps = 40000;
  constexpr auto kBudget = std::chrono::seconds(2);
  uint32_t seed = 0x5EED;
  // The name goes into the seed, so families walk differently while each repeats its own walk from
  // run to run.
  for (char ch : f.name) seed = seed * 31u + static_cast<uint8_t>(ch);
  // Base 0 accepts decimal as well as 0x hexadecimal. The seed then applies to every family's
  // walk.
  if (const char *s = std::getenv("ONDRAVA_WALK_SEED"))
    seed = uint32_t(std::strtoul(s, nullptr, 0));
  Walk w(seed);
  std::unique_ptr<Walker> walker = f.walker();
  walker->start(w);
  const auto until = std::chrono::steady_clock::now() + kBudget;
  long steps = 0;
  for (; steps < kMaxSteps && !w.failed(); ++steps) {
    // The clock is read once every 64 steps, so the walk can run on for up to 63 steps after the
    // budget is spent.
    if ((steps & 63) == 0 && std::chrono::steady_clock::now() > until) break;
    walker->step(w);
  }
  std::printf("%s walk: seed %u, %ld steps\n", f.name.c_str(), seed, steps);
}

}  // namespace
}  // namespace iface

int main(int argc, char **argv) {
  using namespace iface;
  ::testing::InitGoogleTest(&argc, argv);
  install_crash_report();
  std::vector<Family> &families = registry();
  // Registration order between files is not fixed; sorting by name settles the order of the suites
  // and of the before-Init runs.
  std::sort(families.begin(), families.end(),
            [](const Family &a, const Family &b) { return a.name < b.name; });
  ::testing::AddGlobalTestEnvironment(new BeforeInit);

  for (const Family &f : families) {
    const std::string suite = f.name + "Interface";
    if (f.before_init) {
      const std::string name = f.name;
      add(suite, "BeforeInit", [name] {
        for (const std::string &why : g_before_init[name]) ADD_FAILURE() << why;
      });
    }
    if (f.tables) {
      for (const Table &t : f.tables()) {
        // t is copied into the test, as the list it comes from is gone before RUN_ALL_TESTS
        // starts.
        add(suite, t.function, [t] {
          for (const Case &c : t.cases) {
            const std::string why = Driver::run(t.function, c);
            if (!why.empty()) ADD_FAILURE() << why;
          }
        });
      }
    }
    if (f.in_place) {
      // Only the function is kept, so the in-place list is built when the test runs, unlike the
      // tables, which are built during registration.
      const auto make = f.in_place;
      add(suite, "InPlace", [make] {
        for (const InPlace &p : make()) run_in_place(p);
      });
    }
    if (f.walker) {
      add(suite, "RandomWalk", [f] { run_walk(f); });
    }
  }
  return RUN_ALL_TESTS();
}
