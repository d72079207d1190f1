// The fuzz target: dispatches each input to one family's script.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_registry.h"

namespace fuzz {

std::vector<Family> &families() {
  static std::vector<Family> all;
  return all;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto &all = fuzz::families();
  if (all.empty() || size == 0) return 0;
  // Registration order depends on the link; sort once so the modulo choice is stable.
  static const bool sorted = [&] {
    std::sort(all.begin(), all.end(),
              [](const fuzz::Family &a, const fuzz::Family &b) { return a.tag < b.tag; });
    return true;
  }();
  (void)sorted;
  const auto it = std::find_if(all.begin(), all.end(), [&](const fuzz::Family &f) {
    return f.tag == static_cast<char>(data[0]);
  });
  const fuzz::Family &family = it != all.end() ? *it : all[data[0] % all.size()];
  fuzz::Input in(data + 1, size - 1);
  family.run(in);
  return 0;
}
