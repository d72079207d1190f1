// The fuzz driver's families. Each fuzz_<family>.cpp registers one function
// that reads the rest of the input as a script of calls into that family's
// exported functions. The input's first byte picks the family: the family
// whose tag it is, or else the byte modulo the number of families.
#pragma once

#include <vector>

#include "fuzz_input.h"

namespace fuzz {

struct Family {
  char tag;  // first byte of inputs meant for this family; also the seed files' first byte
  const char *name;
  void (*run)(Input &in);
};

std::vector<Family> &families();

struct Registrar {
  explicit Registrar(Family f) { families().push_back(f); }
};

}  // namespace fuzz

#define ONDRAVA_FUZZ_CAT2(a, b) a##b
#define ONDRAVA_FUZZ_CAT(a, b) ONDRAVA_FUZZ_CAT2(a, b)
// ONDRAVA_FUZZ_FAMILY('e', "eq", run_eq);
#define ONDRAVA_FUZZ_FAMILY(tag, name, fn)                      \
  static const ::fuzz::Registrar ONDRAVA_FUZZ_CAT(fuzz_family_, \
                                                  __LINE__)(::fuzz::Family{tag, name, fn})
