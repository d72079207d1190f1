// ondrava-demo.wasm: the demo signal of `ondrava-fx demo` for the audition
// page, from the same source (tools/ondrava-fx/demo_signal.cpp), so that the
// page plays and renders the samples the tool writes as input.wav. The page
// provides the output buffer in the module's memory.
#include <cstdint>

#include "demo_signal.h"

namespace {
ondrava_demo::Synth synth;
}

extern "C" {

// Starts a signal of `pairs` sample pairs at `rate` Hz.
__attribute__((visibility("default"))) void ondrava_demo_start(int rate, int pairs) {
  ondrava_demo::start(synth, rate, pairs);
}

// Writes its next `pairs` pairs, interleaved, at `out`.
__attribute__((visibility("default"))) void ondrava_demo_render(int16_t *out, int pairs) {
  ondrava_demo::render(synth, out, pairs);
}
}
