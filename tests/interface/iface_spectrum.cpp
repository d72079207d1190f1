// Spectrum view family: the host owns the block and points it at its PCM
// (512 values are read) and its 19 bar heights; the FFT and the band levels
// are exported too, on plain buffers and a caller's band table. The module
// writes only the bars and never the PCM.
#include <ondrava/glm.h>
#include <ondrava/ondravaglm.h>

#include <cstring>

#include "interface.h"

namespace {

using namespace iface;

constexpr int kPcm = 512;  // values one analysis reads
constexpr int kBars = ONDRAVA_GLM_BANDS;
constexpr int kPoints = 256;
// Nineteen bands need 20 edges: band j covers the bins from kEdges[j] up to, but not including,
// kEdges[j + 1]. Bands 0 to 8 hold one bin each, band 9 holds bins 9 and 10, and the last runs
// from 98 to 127.
const std::vector<int16_t> kEdges = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                     11, 14, 18, 23, 31, 42, 57, 76, 98, 128};

// The header's rule for a band table: numBands + 1 ascending edges from bin
// 0, at least one bin per band, up to bin 128.
bool table_ok(const int16_t *edges, int bands) {
  // The range of `bands` is settled before the loop indexes by it: the case claiming INT_MAX bands
  // has only 20 edges, so the loop would run off its table. At most 128 can pass, one band per
  // bin.
  if (edges == nullptr || bands < 1 || bands > 128 || edges[0] != 0) return false;
  for (int j = 0; j < bands; ++j) {
    // Equal edges fail too, as a band between them has no bins: {0, 5, 5, 9} stops at j = 1.
    if (edges[j + 1] <= edges[j]) return false;
  }
  // The loop has shown the edges to ascend, so the last is the largest and stands for the rest. It
  // may lie below 128.
  return edges[bands] <= 128;
}

// What a frame needs to be accepted, as the walk predicts it. Unlike in exeGLM's cases the count
// must be exactly kBars; testing that before table_ok also keeps its loop inside the block's
// bandOrder.
bool block_ok(const GLMStruct &b) {
  return b.pcm != nullptr && b.vslData != nullptr && b.numOfBand == kBars &&
         table_ok(b.bandOrder, b.numOfBand);
}

Case null_block(const std::function<int()> &call) {
  return {.args = "GLMst=NULL", .run = [call](Call &) { return Codes{call()}; }, .expect = {-1}};
}

// An initialised block on the case's buffers, then `change`, then a call.
Case after(std::string args, const std::function<int(GLMStruct &, Call &)> &change, int code,
           int exe) {
  return {.args = std::move(args),
          .in = kPcm,
          .out = kBars,
          .run =
              [change](Call &c) {
                // The block starts out valid and is local to the run, so a -1 from the frame is
                // down to `change` alone. `change` is captured by copy, since the case runs after
                // its builder has returned.
                GLMStruct b{};
                OndravaGLMInit(&b);
                OndravaGLMIoConfig(&b, c.in(), c.out());
                const int r = change(b, c);
                return Codes{r, OndravaGLMExe(&b)};
              },
          .expect = {code, exe},
          .writes = exe == 0 ? kBars : 0};
}

// Edge tables a host might hand over, with the number of bands it claims.
struct BandCase {
  const char *what;
  std::vector<int16_t> edges;
  int bands;
};

std::vector<BandCase> band_cases() {
  std::vector<int16_t> per_bin(129);
  // per_bin gets the 129 edges 0 to 128, hence 128 bands, the largest count that passes. past adds
  // the edge 129, so with 129 bands it breaks both the count limit and the last-edge limit though
  // it still ascends.
  for (size_t i = 0; i < per_bin.size(); ++i) per_bin[i] = int16_t(i);
  std::vector<int16_t> past = per_bin;
  past.push_back(129);
  return {
      {"the meter's 19 bands", kEdges, 19},
      {"one band of all 128 bins", {0, 128}, 1},
      {"one band per bin", per_bin, 128},
      {"129 bands, one past the bins", past, 129},
      {"numBands=0", kEdges, 0},
      {"numBands=-1", kEdges, -1},
      {"numBands=INT_MIN", kEdges, INT_MIN},
      {"numBands=INT_MAX", kEdges, INT_MAX},
      {"first edge 1", {1, 5, 9}, 2},
      {"first edge -1", {-1, 5, 9}, 2},
      {"a band of no bins", {0, 5, 5, 9}, 3},
      {"falling edges", {0, 9, 5}, 2},
      {"last edge 129", {0, 64, 129}, 2},
      {"last edge 32767", {0, 64, 32767}, 2},
      {"an edge of -32768", {0, -32768, 9}, 2},
  };
}

std::vector<Table> tables() {
  std::vector<Table> all;

  Table init{"OndravaGLMInit", {null_block([] { return OndravaGLMInit(nullptr); })}};
  init.cases.push_back({.args = "a block of garbage, then buffers and a call",
                        .in = kPcm,
                        .out = kBars,
                        .run =
                            [](Call &c) {
                              GLMStruct b;
                              std::memset(&b, 0xA5, sizeof b);
                              // A braced list is evaluated left to right, so Init, IoConfig and
                              // the frame run in the order their codes are expected.
                              return Codes{OndravaGLMInit(&b),
                                           OndravaGLMIoConfig(&b, c.in(), c.out()),
                                           OndravaGLMExe(&b)};
                            },
                        .expect = {0, 0, 0},
                        .writes = kBars});
  all.push_back(init);

  // IoConfig takes a null buffer with code 0; the refusal comes from the frame after it, which
  // must leave the bars alone. As after() has already set good buffers, a null also has to replace
  // the earlier pointer.
  all.push_back(
      {"OndravaGLMIoConfig",
       {null_block([] { return OndravaGLMIoConfig(nullptr, nullptr, nullptr); }),
        after(
            "pcmIn=NULL, then a call",
            [](GLMStruct &b, Call &c) { return OndravaGLMIoConfig(&b, nullptr, c.out()); }, 0, -1),
        after(
            "graphicOut=NULL, then a call",
            [](GLMStruct &b, Call &c) { return OndravaGLMIoConfig(&b, c.in(), nullptr); }, 0, -1),
        after(
            "both again, then a call",
            [](GLMStruct &b, Call &c) { return OndravaGLMIoConfig(&b, c.in(), c.out()); }, 0, 0)}});

  Table exe{"OndravaGLMExe", {null_block([] { return OndravaGLMExe(nullptr); })}};
  exe.cases.push_back({.args = "a zeroed block given buffers but never Init",
                       .in = kPcm,
                       .out = kBars,
                       .run =
                           [](Call &c) {
                             GLMStruct b{};
                             OndravaGLMIoConfig(&b, c.in(), c.out());
                             return Codes{OndravaGLMExe(&b)};
                           },
                       .expect = {-1}});
  exe.cases.push_back({.args = "Init but no buffers",
                       .run =
                           [](Call &) {
                             GLMStruct b{};
                             OndravaGLMInit(&b);
                             return Codes{OndravaGLMExe(&b)};
                           },
                       .expect = {-1}});
  // 19 is left out as the one valid count. 1 and 128 are refused here although exeGLM accepts them
  // with a fitting table, since the block must have exactly kBars bands.
  for (int n : {INT16_MIN, -1, 0, 1, 18, 20, 128, INT16_MAX}) {
    exe.cases.push_back(after(
        arg("numOfBand", n) + " after Init",
        [n](GLMStruct &b, Call &) {
          b.numOfBand = int16_t(n);
          return 0;
        },
        0, -1));
  }
  // Each pair spoils one edge of the meter's table. With edge 18 at 98, setting edge 19 to 98
  // empties the last band; with edge 4 at 4, setting edge 5 to 4 empties band 4.
  const struct {
    int at, value;
  } edges[] = {{0, 1}, {0, -1}, {19, 129}, {19, INT16_MAX}, {19, 98}, {5, 4}, {5, INT16_MIN}};
  for (const auto e : edges) {
    exe.cases.push_back(after(
        "bandOrder[" + std::to_string(e.at) + "]=" + std::to_string(e.value) + " after Init",
        [e](GLMStruct &b, Call &) {
          b.bandOrder[e.at] = int16_t(e.value);
          return 0;
        },
        0, -1));
  }
  exe.cases.push_back(after(
      "edges changed but still ascending from 0 to 128",
      [](GLMStruct &b, Call &) {
        // Band 17 now covers bins 76 to 126 and band 18 keeps only bin 127, which the table rule
        // still allows.
        b.bandOrder[18] = 127;
        return 0;
      },
      0, 0));
  exe.cases.push_back(after(
      "a second call on the same buffers", [](GLMStruct &b, Call &) { return OndravaGLMExe(&b); },
      0, 0));
  all.push_back(exe);

  Table levels{"exeGLM", {}};
  levels.cases.push_back(
      {.args = "pcm=NULL",
       .out = kBars,
       .run = [](Call &c) { return Codes{exeGLM(nullptr, c.out(), kEdges.data(), kBars)}; },
       .expect = {-1}});
  levels.cases.push_back(
      {.args = "out=NULL",
       .in = kPoints,
       .run = [](Call &c) { return Codes{exeGLM(c.in(), nullptr, kEdges.data(), kBars)}; },
       .expect = {-1}});
  levels.cases.push_back(
      {.args = "bandOrder=NULL",
       .in = kPoints,
       .out = kBars,
       .run = [](Call &c) { return Codes{exeGLM(c.in(), c.out(), nullptr, kBars)}; },
       .expect = {-1}});
  for (const BandCase &b : band_cases()) {
    const bool ok = table_ok(b.edges.data(), b.bands);
    // An accepted table gets an output of exactly its band count, so the guard words begin right
    // after the last level. A refused count such as -1 or INT_MAX cannot size a buffer, so kBars
    // is used instead.
    const int values = ok ? b.bands : kBars;
    // b is captured by copy, because the list it refers to is gone by the time the case runs.
    levels.cases.push_back(
        {.args = b.what,
         .in = kPoints,
         .out = values,
         .run = [b](Call &c) { return Codes{exeGLM(c.in(), c.out(), b.edges.data(), b.bands)}; },
         .expect = {ok ? 0 : -1},
         .writes = ok ? values : 0});
  }
  all.push_back(levels);

  // The transform works in place, so its buffer is passed as the output: the driver would report a
  // change to an input.
  all.push_back({"FFT_DIT_BRI",
                 {{.args = "x=NULL",
                   .run = [](Call &) { return Codes{FFT_DIT_BRI(nullptr)}; },
                   .expect = {-1}},
                  {.args = "256 values",
                   .out = kPoints,
                   .run = [](Call &c) { return Codes{FFT_DIT_BRI(c.out())}; },
                   .expect = {0},
                   .writes = kPoints}}});
  return all;
}

// As loaded: a zeroed block (a host's static one) is refused until Init;
// then the first analysis runs on the animation as it was at load.
std::vector<Table> before_init() {
  return {{"OndravaGLMExe",
           {{.args = "a zeroed block at load, then Init, buffers and a call",
             .in = kPcm,
             .out = kBars,
             .run =
                 [](Call &c) {
                   static GLMStruct b;
                   const int first = OndravaGLMExe(&b);
                   OndravaGLMIoConfig(&b, c.in(), c.out());
                   const int second = OndravaGLMExe(&b);
                   // The buffers are set before Init and not again after it, yet the last frame
                   // must succeed, so Init has to keep the pointers already in the block.
                   OndravaGLMInit(&b);
                   return Codes{first, second, OndravaGLMExe(&b)};
                 },
             .expect = {-1, -1, 0},
             .writes = kBars}}}};
}

// The walk's model: the block as the host has left it.
class SpectrumWalker : public Walker {
 public:
  void start(Walk &w) override {
    block_ = GLMStruct{};
    w.new_buffers(kPcm);
    w.call(
        "OndravaGLMInit(&b)", [&] { return OndravaGLMInit(&block_); }, 0);
    config(w);
  }

  void step(Walk &w) override {
    // About two steps in three are frames. block_ is both what the module works on and the model,
    // so a frame's code is predicted from its present fields without any history.
    const int roll = w.below(100);
    if (roll < 5) {
      w.call(
          "OndravaGLMInit(&b)", [&] { return OndravaGLMInit(&block_); }, 0);
    } else if (roll < 12) {
      // new_buffers frees the old pair while block_ still points at it, so config must follow
      // before the next frame.
      w.new_buffers(kPcm);
      config(w);
    } else if (roll < 16) {
      w.null_buffer(
          "OndravaGLMIoConfig",
          [&](int16_t *in, int16_t *out) { return OndravaGLMIoConfig(&block_, in, out); }, 0);
    } else if (roll < 22) {
      // Half the draws lie between -2 and 21, around the valid 19. The rest come from code(), cut
      // to 16 bits: 65536 + 19 becomes 19 again, and INT_MAX becomes -1.
      const int n = w.chance(50) ? w.below(24) - 2 : narrow(w.code(kBars + 1));
      block_.numOfBand = int16_t(n);
      // No library call is made; the dummy puts the assignment into the walk's trail, so a later
      // failure shows it.
      w.call(
          "b.numOfBand = " + std::to_string(n), [] { return 0; }, 0);
    } else if (roll < 30) {
      const int at = w.below(kBars + 1);
      const int v = w.chance(70) ? w.below(140) - 4 : narrow(w.below(65536));
      block_.bandOrder[at] = int16_t(v);
      w.call(
          "b.bandOrder[" + std::to_string(at) + "] = " + std::to_string(v), [] { return 0; }, 0);
    } else if (roll < 33) {
      w.call(
          "OndravaGLMExe(NULL)", [] { return OndravaGLMExe(nullptr); }, -1);
    } else {
      // The block points at the walk's current buffers or at none.
      const bool ok = block_ok(block_);
      w.frame(
          "OndravaGLMExe(&b)", [&] { return OndravaGLMExe(&block_); }, ok ? 0 : -1, ok ? kBars : 0);
    }
  }

 private:
  void config(Walk &w) {
    w.call(
        "OndravaGLMIoConfig(&b, in, out)",
        [&] { return OndravaGLMIoConfig(&block_, w.in(), w.out()); }, 0);
  }

  GLMStruct block_{};
};

const Registrar kRegistered({.name = "Spectrum",
                             .tables = tables,
                             .before_init = before_init,
                             .walker = [] { return std::make_unique<SpectrumWalker>(); }});

}  // namespace
