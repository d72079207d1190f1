// The Driver of a module that keeps its own control block: Init, the whole
// configuration in one call (again at each change of settings), and per
// frame the buffers and Exe. For the driving layer's families only.
#pragma once

#include <new>

#include "drive.h"

namespace ondrava::drive {

struct Module {
  int (*init)();
  // The whole configuration for `s` under `values`; a refusal, or {}.
  Outcome (*configure)(const Stream &s, const double *values);
  int (*buffers)(int16_t *in, int16_t *out);
  int (*exe)();
  const char *refused_frame;  // "the reverb refused the frame"
};

template <const Module &M>
class ModuleDriver final : public Driver {
 public:
  static Driver *make() { return new (std::nothrow) ModuleDriver; }
  Outcome start(const Stream &s, const double *values) override {
    stream_ = s;
    M.init();
    return configure(values);
  }
  Outcome configure(const double *values) override { return M.configure(stream_, values); }
  Outcome process(int16_t *in, int16_t *out) override {
    int code = M.buffers(in, out);
    if (code == 0) code = M.exe();
    return code == 0 ? Outcome{} : Outcome{code, M.refused_frame};
  }

 private:
  Stream stream_{};
};

// A value of the settings as a module's 16-bit parameter.
inline int16_t short_of(double v) { return static_cast<int16_t>(v); }

}  // namespace ondrava::drive
