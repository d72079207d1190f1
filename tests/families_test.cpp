// Independent families: any two different effects run at once on two threads
// and each gives the samples it gives alone.
//
// Every family keeps its state in static storage of its own, so a host may
// run two different families on two threads without a lock. This test runs
// every pair of units at once, each on its own thread from a common start,
// each repeating a programme of a few hundred frames of several lengths with
// setting changes between frames, and requires every frame of each thread to
// equal, bit for bit, what the unit's programme gives on one thread alone.
// Chorus and vibrato share their delay line and LFO by design, so they count
// as one unit.
//
// Several families keep state that no call resets (the bass enhancement's
// filters, for one), so every run starts from the library as loaded: each
// reference run and each pair runs in a child process of its own. The number
// of repetitions of each unit is chosen from its own speed, so that the two
// threads of a pair overlap for most of the run.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "OndravaBE.h"
#include "OndravaMusicClarity.h"
#include "OndravaReverb_New.h"
#include "OndravaVLMV.h"
#include "flange.h"
#include "forms.h"
#include "ondrava3dsound.h"
#include "ondravaExt.h"
#include "ondravacomp.h"
#include "ondravaeq8.h"
#include "ondravaglm.h"
#include "stream.h"
#include "tremolo.h"
#include "vibrato.h"
#include "whawha.h"

namespace {

using ondrava_test::Digest;

// Frames of one programme: kMostFrames, or fewer where the slowest unit
// would take more than kProgrammeSeconds over them (under an emulator).
constexpr int kMostFrames = 240;
constexpr int kFewestFrames = 60;
constexpr double kProgrammeSeconds = 0.12;
int programme_frames = kMostFrames;
constexpr int kMaxValues = 4096;  // the longest frame
constexpr int kMaxRepeats = 48;   // repetitions of the fastest unit at the most
constexpr size_t kStreamValues = size_t{1} << 17;

// Frame lengths in values of both channels, in turn: multiples of 4 (the
// clarity's rule), long and short, around the fast forms' block sizes.
constexpr int kLengths[] = {2048, 512, 4096, 64, 1152, 256, 2304, 8, 1028, 3000};

// What one thread of a unit works with: its own buffers, and the digest of
// every frame it wrote.
class Run {
 public:
  explicit Run(const std::vector<int16_t> &stream)
      : stream_(stream), in_(kMaxValues), out_(kMaxValues) {}

  int frame() const { return frame_; }
  // The frame's length, at most `limit` values.
  int16_t length(int limit = kMaxValues) const {
    return static_cast<int16_t>(std::min(kLengths[frame_ % std::size(kLengths)], limit));
  }
  int16_t *in() { return in_.data(); }
  int16_t *out() { return out_.data(); }

  // Fills the input for this frame (a stretch of the stream that moves on).
  void fill(int values) {
    const size_t from = (static_cast<size_t>(frame_) * 7919u * 2u) % (kStreamValues - kMaxValues);
    std::copy_n(stream_.begin() + static_cast<std::ptrdiff_t>(from), values, in_.begin());
    std::fill_n(out_.begin(), values, int16_t{0x5A5A});
  }
  // Records what the frame wrote (`values` of the output) and its result.
  void record(int values, int result) {
    Digest d;
    d.add(out_.data(), static_cast<size_t>(values));
    const int16_t code[2] = {static_cast<int16_t>(result), static_cast<int16_t>(result >> 16)};
    d.add(code, 2);
    digests.push_back(d.value());
    ++frame_;
  }
  void start_programme() { frame_ = 0; }

  std::vector<uint64_t> digests;

 private:
  const std::vector<int16_t> &stream_;
  std::vector<int16_t> in_, out_;
  int frame_ = 0;
};

// ---- The units' programmes: init, settings, frames, as a host runs them ----

void compressor(Run &r) {
  CompMemStruct c{};
  OndravaCompInit(&c);
  const int gains[] = {6, -3, 9, 1};
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 40 == 0) {
      OndravaCompSamplingRateConfig(&c, (f / 40) % 7);
      OndravaCompOutGainConfig(&c, gains[(f / 40) % 4]);
    }
    const int16_t len = r.length();
    r.fill(len);
    std::copy_n(r.in(), len, r.out());
    OndravaCompFrameLengConfig(&c, len);
    OndravaCompInoutConfig(&c, r.out());
    r.record(len, OndravaCompExe(&c));
  }
}

void equalizer(Run &r) {
  EQMemStruct eq{};
  OndravaMp3EQInit(&eq);
  OndravaMp3EQConfigAll(&eq, r.in(), r.out(), r.length(), 0, 3, 1, 15, nullptr);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 30 == 29) OndravaMp3EQConfigMode(&eq, 1 + (f / 30) % 14, nullptr);
    if (f % 70 == 69) OndravaMp3EQConfigSampleRate(&eq, (f / 70) % 7);
    const int16_t len = r.length();
    r.fill(len);
    OndravaMp3EQConfigPCMNum(&eq, len);
    r.record(len, OndravaMp3EQExe(&eq));
  }
}

void sound3d(Run &r) {
  Ondrava3DInit();
  Ondrava3DConfigAll(0, r.length(), r.in(), r.out(), 1, 1, 0);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 30 == 29) Ondrava3DModeConfig(static_cast<int16_t>(1 + (f / 30) % 4));
    if (f % 50 == 49) Ondrava3DOutputModeConfig(static_cast<int16_t>((f / 50) % 2));
    if (f % 80 == 79) Ondrava3DSamplingRateConfig(static_cast<int16_t>((f / 80) % 6));
    const int16_t len = r.length();
    r.fill(len);
    Ondrava3DFrameLengthConfig(len);
    r.record(len, Ondrava3DExe());
  }
}

void bass(Run &r) {
  OndravaBEInit();
  OndravaBEConfigALL(r.in(), r.out(), 1, r.length(), 1);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 40 == 39) OndravaBEOutModeConfig(static_cast<int16_t>(1 + (f / 40) % 2));
    if (f % 60 == 59) {
      OndravaBEDeviceModeConfig(static_cast<int16_t>((f / 60) % 3));
      OndravaBEProfileConfig(static_cast<int16_t>((f / 60) % 3));
      OndravaBEGainConfig(static_cast<int16_t>(12000 + 5000 * ((f / 60) % 3)));
      OndravaBECoeffConfig();
    }
    const int16_t len = r.length();
    r.fill(len);
    OndravaBEFrameLengthConfig(len);
    r.record(len, OndravaBEExe());
  }
}

void clarity(Run &r) {
  OndravaMC_Init();
  OndravaMC_Cfg_All(r.in(), r.out(), r.length(), 1);
  for (int f = 0; f < programme_frames; ++f) {
    // Mostly the full variant (rate code 1), which has the fast form.
    if (f % 50 == 49) OndravaMC_Cfg_SampleRate(static_cast<int16_t>((f / 50) % 3 == 1 ? 0 : 1));
    const int16_t len = r.length();
    r.fill(len);
    OndravaMC_Cfg_FrmLen(len);
    r.record(len, OndravaMC_Exe());
  }
}

void reverb(Run &r) {
  OndravaREVERBInit();
  OndravaREVERBConfigAll(r.in(), r.out(), 0, r.length(), 1);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 40 == 39) OndravaREVERBModeConfig(static_cast<int16_t>(1 + (f / 40) % 3));
    if (f % 90 == 89) OndravaREVERBSamplingRateConfig(static_cast<int16_t>((f / 90) % 6));
    const int16_t len = r.length();
    r.fill(len);
    OndravaREVERBFrameLengthConfig(len);
    r.record(len, OndravaREVERB_Exe());
  }
}

void externalization(Run &r) {
  OndravaExtInit();
  OndravaExtConfigAll(r.in(), r.out(), 0, r.length(), 1, 1);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 60 == 59) OndravaExtSamplingRateConfig(static_cast<int16_t>((f / 60) % 6));
    const int16_t len = r.length();
    r.fill(len);
    OndravaExtFrameLengthConfig(len);
    r.record(len, OndravaExtExe());
  }
}

void movie(Run &r) {
  OndravaVLMVInit();
  OndravaVLMVConfigAll(r.in(), r.out(), 0, r.length(2304), 1, 1);
  int16_t output = 1;
  for (int f = 0; f < programme_frames; ++f) {
    // The up/down-mix (frames up to 2304 values) and the widening in turn.
    if (f % 40 == 39) {
      output = static_cast<int16_t>(1 - output);
      OndravaVLMVOutputModeConfig(output);
    }
    if (f % 100 == 99) OndravaVLMVSamplingRateConfig(static_cast<int16_t>((f / 100) % 7));
    const int16_t len = r.length(output == 1 ? 2304 : kMaxValues);
    r.fill(len);
    OndravaVLMVFrameLengthConfig(len);
    r.record(len, OndravaVLMVExe());
  }
}

void flanger(Run &r) {
  sFlangeParameter p{};
  init_flange_para(&p);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 100 == 99) init_flange_para(&p);
    const int16_t len = r.length();
    r.fill(len);
    r.record(len, exe_lin_flange(r.in(), r.out(), static_cast<int16_t>(len / 2), &p));
  }
}

void chorus_and_vibrato(Run &r) {
  sVibratoParameter p{};
  bool chorus = true;
  init_chorus_para(&p);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 60 == 59) {
      chorus = !chorus;
      if (chorus) {
        init_chorus_para(&p);
      } else {
        init_vibrato_para(&p);
      }
    }
    const int16_t len = r.length();
    r.fill(len);
    const int16_t pairs = static_cast<int16_t>(len / 2);
    r.record(len, chorus ? exe_chorus(r.in(), r.out(), pairs, &p)
                         : exe_lin_vibrato(r.in(), r.out(), pairs, &p));
  }
}

void tremolo(Run &r) {
  init_tremolo();
  for (int f = 0; f < programme_frames; ++f) {
    const int16_t len = r.length();
    r.fill(len);
    r.record(len, exe_lin_tremolo(r.in(), r.out(), static_cast<int16_t>(len / 2)));
  }
}

void wahwah(Run &r) {
  sWhawhaParameter p{};
  p.SamplingRate = 1;
  init_whawha_para(&p);
  for (int f = 0; f < programme_frames; ++f) {
    if (f % 70 == 69) {
      p.SamplingRate = static_cast<int16_t>(1 + (f / 70) % 5);
      init_whawha_para(&p);
    }
    const int16_t len = r.length();
    r.fill(len);
    r.record(len, exe_whawha(r.in(), r.out(), static_cast<int16_t>(len / 2), &p));
  }
}

void spectrum(Run &r) {
  GLMStruct g{};
  OndravaGLMInit(&g);
  OndravaGLMIoConfig(&g, r.in(), r.out());
  for (int f = 0; f < programme_frames; ++f) {
    r.fill(512);  // one analysis of 256 pairs
    r.record(ONDRAVA_GLM_BANDS, OndravaGLMExe(&g));
  }
}

struct Unit {
  const char *name;
  void (*programme)(Run &);
};

constexpr Unit kUnits[] = {
    {"compressor", compressor},
    {"equalizer", equalizer},
    {"3d", sound3d},
    {"bass", bass},
    {"clarity", clarity},
    {"reverb", reverb},
    {"externalization", externalization},
    {"movie", movie},
    {"flanger", flanger},
    {"chorus+vibrato", chorus_and_vibrato},
    {"tremolo", tremolo},
    {"wahwah", wahwah},
    {"spectrum", spectrum},
};
constexpr int kUnitCount = static_cast<int>(std::size(kUnits));

const std::vector<int16_t> &stream() {
  static const std::vector<int16_t> s = ondrava_test::synthetic_stream(kStreamValues, 23);
  return s;
}

// Runs `repeats` programmes of a unit; the digests of every frame.
std::vector<uint64_t> run_unit(const Unit &u, int repeats) {
  Run r(stream());
  r.digests.reserve(static_cast<size_t>(repeats * programme_frames));
  for (int i = 0; i < repeats; ++i) {
    r.start_programme();
    u.programme(r);
  }
  return std::move(r.digests);
}

// Memory shared with the child processes.
template <class T>
T *shared(size_t count) {
  void *p =
      mmap(nullptr, sizeof(T) * count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return static_cast<T *>(p);
}

// Runs `child` in a process of its own from the library as loaded; true
// when it finished normally with status 0.
template <class F>
bool in_child(F child) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct PairResult {
  int64_t wrong[2];  // frames that differ from the unit alone, per thread
  int64_t frames[2];
};

TEST(Families, AnyTwoRunAtOnceOnTwoThreadsWithTheirOwnSamples) {
  // Which forms this build and processor run, family by family.
  std::string forms;
  ondrava::forms::for_each_family([&](const char *family, const char *form) {
    forms += std::string(forms.empty() ? "" : ", ") + family + " " + form;
  });
  std::printf("forms: %s\n", forms.c_str());
  stream();

  // Each unit alone: the time of a short programme, which sets the length
  // of the programmes and each unit's repetitions (the slowest runs two),
  // then the frames of those repetitions.
  double *seconds = shared<double>(kUnitCount);
  ASSERT_NE(seconds, nullptr);
  programme_frames = kFewestFrames;
  for (int u = 0; u < kUnitCount; ++u) {
    ASSERT_TRUE(in_child([&] {
      const auto t0 = std::chrono::steady_clock::now();
      run_unit(kUnits[u], 1);
      seconds[u] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    })) << kUnits[u].name
        << " alone";
  }
  const double slowest = *std::max_element(seconds, seconds + kUnitCount);
  programme_frames = std::clamp(static_cast<int>(kProgrammeSeconds / slowest * kFewestFrames),
                                kFewestFrames, kMostFrames);
  int repeats[kUnitCount];
  for (int u = 0; u < kUnitCount; ++u) {
    const double n = 2 * slowest / std::max(seconds[u], 1e-9);
    repeats[u] = std::clamp(static_cast<int>(n + 0.5), 2, kMaxRepeats);
  }
  std::printf("%d frames a programme\n", programme_frames);
  const size_t per_unit = static_cast<size_t>(kMaxRepeats * programme_frames);
  uint64_t *alone = shared<uint64_t>(per_unit * kUnitCount);
  ASSERT_NE(alone, nullptr);
  for (int u = 0; u < kUnitCount; ++u) {
    ASSERT_TRUE(in_child([&] {
      const auto d = run_unit(kUnits[u], repeats[u]);
      std::copy(d.begin(), d.end(), alone + per_unit * static_cast<size_t>(u));
    })) << kUnits[u].name
        << " alone";
  }

  // Every pair at once.
  PairResult *result = shared<PairResult>(1);
  ASSERT_NE(result, nullptr);
  std::vector<std::string> failures;
  int pairs = 0;
  for (int a = 0; a < kUnitCount; ++a) {
    for (int b = a + 1; b < kUnitCount; ++b) {
      ++pairs;
      *result = {};
      const bool finished = in_child([&] {
        std::atomic<int> waiting{2};
        const int unit[2] = {a, b};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t) {
          threads[t] = std::thread([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            const int u = unit[t];
            const auto d = run_unit(kUnits[u], repeats[u]);
            const uint64_t *expected = alone + per_unit * static_cast<size_t>(u);
            int64_t wrong = 0;
            for (size_t i = 0; i < d.size(); ++i) wrong += d[i] != expected[i];
            result->wrong[t] = wrong;
            result->frames[t] = static_cast<int64_t>(d.size());
          });
        }
        for (auto &th : threads) th.join();
      });
      const std::string name = std::string(kUnits[a].name) + " + " + kUnits[b].name;
      if (!finished) {
        failures.push_back(name + ": the child process failed");
      } else if (result->wrong[0] != 0 || result->wrong[1] != 0) {
        failures.push_back(name + ": " + std::to_string(result->wrong[0]) + " of " +
                           std::to_string(result->frames[0]) + " and " +
                           std::to_string(result->wrong[1]) + " of " +
                           std::to_string(result->frames[1]) + " frames differ");
      }
    }
  }
  std::string list;
  for (const auto &f : failures) list += "  " + f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << pairs << " pairs differ:\n" << list;
}

}  // namespace
